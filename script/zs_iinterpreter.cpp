/*
 * Holds the runtime side of the script interpreter: the table of named items a script sees, the
 * variables, procedures and class bindings stored in it, and the engine-wide state behind them.
 * Source text passes through Compile, where the parser makes an intermediate script and the
 * installed program builder fills in the script from it; Execute then walks the statement tree. A
 * procedure owns a local script whose parent is the enclosing one, so lookups climb the parent
 * chain. Variables carry the mark of whoever added them, which lets bindings and one owner's items
 * be freed separately. A program builder must be installed before a compile reaches the building
 * step.
 */
#include "script/zs_iinterpreter.h"

#include <algorithm>

#include "platform/base/Exceptions.h"
#include "platform/base/Finally.h"
#include "platform/base/ObjectHandles.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TypInfo.h"
#include "script/zs_builder.h"
#include "script/zs_designators.h"
#include "script/zs_languages.h"
#include "script/zs_xml.h"

namespace velmora {

namespace {

// Only the address matters, as a tag that differs from the mark of other owners; the value is
// never read.
const char kBindingsMark = 0;

}  // namespace

TzsOwnerMark zsBindingsMark()
{
  return &kBindingsMark;
}

// --- TzsItemList ----------------------------------------------------------------

TzsItemList::~TzsItemList()
{
  FreeItems();
}

void TzsItemList::Clear()
{
  FreeItems();
}

void TzsItemList::FreeItems()
{
  // The list is emptied before the first item is freed, so a destructor that looks back into it
  // finds no half-freed entries.
  std::vector<TObject*> doomed;
  doomed.swap(FItems);
  for (TObject* item : doomed)
    if (item) item->Free();
}

// Takes the item out without freeing it, so the caller becomes responsible for it. Only the first
// occurrence goes, and an unknown item is ignored.
void TzsItemList::Remove(TObject* Item)
{
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it != FItems.end()) FItems.erase(it);
}

// --- TzsCustomVariable ------------------------------------------------------------

TzsCustomVariable::TzsCustomVariable(const QString& AName, TzsVarType ATyp, const QString& ATypeName)
    : FName(AName), FTyp(ATyp), FTypeName(ATypeName), FUppercaseName(NameKey(AName)), FValue(Variant::Null())
{
}

Variant TzsCustomVariable::Value()
{
  return FValue;
}

void TzsCustomVariable::SetValue(const Variant& AValue)
{
  // A write to a read-only item is dropped silently; the caller gets no error.
  if (!FIsReadOnly) FValue = AValue;
}

QString TzsCustomVariable::GetFullTypeName() const
{
  switch (FTyp) {
    case fvtInt:
      return QStringLiteral("Integer");
    case fvtBool:
      return QStringLiteral("Boolean");
    case fvtFloat:
      return QStringLiteral("Extended");
    case fvtChar:
      return QStringLiteral("Char");
    case fvtString:
      return QStringLiteral("String");
    case fvtArray:
      return QStringLiteral("Array");
    case fvtInt64:
      return QStringLiteral("Int64");
    case fvtClass:
    // Classes and enumerations share one type tag each, so only the declared name tells them
    // apart.
    case fvtEnum:
      return FTypeName;
    case fvtVariant:
    case fvtConstructor:
      break;
  }
  return QStringLiteral("Variant");
}

TzsParamItem* TzsCustomVariable::Params(int Index) const
{
  // The cast is unchecked: the items of a variable have to be parameters, which AddParam ensures
  // by its argument type.
  return static_cast<TzsParamItem*>(Items(Index));
}

void TzsCustomVariable::AddParam(TzsParamItem* Param)
{
  Add(Param);
}

int TzsCustomVariable::GetNumberOfRequiredParams() const
{
  // Counts the parameters that are not optional wherever they stand in the list, not just those
  // before the first optional one.
  int result = 0;
  for (int i = 0; i < ParamCount(); ++i)
    if (!Params(i)->IsOptional()) ++result;
  return result;
}

// Moves the parameters with their ownership: the own ones are freed first, then the swap leaves
// Source empty. Source must be another item, since passing this one would free the parameters it
// is meant to keep.
void TzsCustomVariable::TakeParams(TzsCustomVariable& Source)
{
  FreeItems();
  FItems.swap(Source.FItems);
}

// --- variables ----------------------------------------------------------------------

TzsVariable::TzsVariable(const QString& AName, TzsVarType ATyp, const QString& ATypeName)
    : TzsCustomVariable(AName, ATyp, ATypeName)
{
  FItemKind = TzsItemKind::Storage;
}

Variant TzsVariable::Value()
{
  // The hook sees the name, type and stored value and may replace the result. Null from it means
  // "no replacement", so the stored value is used.
  if (FOnGetVarValue) {
    Variant hooked = FOnGetVarValue(FName, FTyp, FValue);
    if (!hooked.IsNull()) return hooked;
  }
  return FValue;
}

void TzsVariable::SetValue(const Variant& AValue)
{
  if (FIsReadOnly) return;
  // The value is converted to the declared type on writing, so later reads need no conversion. If
  // a conversion throws, the assignment has not happened and the old value stays.
  switch (FTyp) {
    case fvtInt:
      FValue = AValue.AsType(varInteger);
      break;
    case fvtBool:
      FValue = AValue.AsType(varBoolean);
      break;
    case fvtFloat:
      FValue = AValue.AsType(varDouble);
      break;
    case fvtString:
      FValue = AValue.AsType(varUString);
      break;
    case fvtInt64:
      FValue = AValue.AsType(varInt64);
      break;
    // Chars, classes, enumerations, arrays and variants are stored as given.
    default:
      FValue = AValue;
  }
}

TzsStringVariable::TzsStringVariable(const QString& AName, TzsVarType ATyp, const QString& ATypeName)
    : TzsVariable(AName, ATyp, ATypeName)
{
  // The text lives in FStr and not in FValue, so this variable does not keep the Storage kind its
  // base constructor has just set.
  FItemKind = TzsItemKind::Other;
}

Variant TzsStringVariable::Value()
{
  if (FOnGetVarValue) {
    Variant hooked = FOnGetVarValue(FName, FTyp, FStr);
    if (!hooked.IsNull()) return hooked;
  }
  return FStr;
}

void TzsStringVariable::SetValue(const Variant& AValue)
{
  FStr = VarToStr(AValue);
}

TzsParamItem::TzsParamItem(const QString& AName, TzsVarType ATyp, const QString& ATypeName, bool AIsOptional,
                           bool AIsVarParam)
    : TzsCustomVariable(AName, ATyp, ATypeName), FIsOptional(AIsOptional), FIsVarParam(AIsVarParam)
{
  FItemKind = TzsItemKind::Storage;
}

// --- allocation bound -----------------------------------------------------------------

namespace {
// 256 shifted left by 20 is 268435456 bytes. The value is atomic so that one thread can change it
// while another checks it; relaxed order is enough because no other data is published with it.
std::atomic<qint64> gMaxScriptAllocation = qint64(256) << 20;
}  // namespace

qint64 zsMaxScriptAllocation()
{
  return gMaxScriptAllocation.load(std::memory_order_relaxed);
}

void zsSetMaxScriptAllocation(qint64 Bytes)
{
  // Zero or a negative limit becomes one byte; it does not switch the check off.
  gMaxScriptAllocation.store(std::max<qint64>(Bytes, 1), std::memory_order_relaxed);
}

void zsCheckScriptAllocation(qint64 Bytes)
{
  // A negative size counts as too large, which lets callers pass -1 for a size they could not
  // compute.
  if (Bytes < 0 || Bytes > zsMaxScriptAllocation()) throw EOutOfMemory(QStringLiteral("Out of memory"));
}

void zsCheckScriptText(qint64 Length)
{
  // A UTF-16 character takes two bytes. Lengths beyond 2^61 are turned into -1 before the
  // multiplication could overflow. With the initial limit, 134217728 characters make exactly
  // 268435456 bytes and pass; one more throws.
  zsCheckScriptAllocation(Length < 0 || Length > (qint64(1) << 61) ? -1 : Length * 2);
}

Variant zsCheckedSum(const Variant& l, const Variant& r)
{
  // The check comes before the addition, so an oversized string is refused without being built.
  // Only the sum of two strings is measured; other operand pairs go straight to the variant
  // operator.
  if (l.IsString() && r.IsString()) zsCheckScriptText(qint64(l.AsString().size()) + r.AsString().size());
  return l + r;
}

// --- statements ---------------------------------------------------------------------

TzsStatement::TzsStatement(TzsScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : FProgram(AProgram), FSourcePos(ASourcePos), FUnitName(AUnitName)
{
}

// Runs the children in order. Termination is tested before a child starts, while break, continue
// and exit are tested after it has run. The flags are left set here, so the enclosing statements
// see them and stop as well.
void TzsStatement::Execute()
{
  for (TObject* child : FItems) {
    if (FProgram->Terminated()) break;
    static_cast<TzsStatement*>(child)->Execute();
    if (FProgram->BreakCalled() || FProgram->ContinueCalled() || FProgram->ExitCalled()) break;
  }
}

// --- procedures -----------------------------------------------------------------------

TzsProcVariable::TzsProcVariable(const QString& AName, TzsVarType ATyp, const QString& ATypeName,
                                 TzsScript* AParent, bool AIsFunc)
    : TzsCustomVariable(AName, ATyp, ATypeName), FIsFunc(AIsFunc), FProgram(new TzsScript(nullptr))
{
  FItemKind = TzsItemKind::Procedure;
  // Keeps a plain assignment to the procedure's name from changing anything, as the inherited
  // SetValue ignores read-only items.
  FIsReadOnly = true;
  FProgram->SetParent(AParent);
  if (AParent) FProgram->SetUseClassLateBinding(AParent->UseClassLateBinding());
  if (AIsFunc) {
    // The Result variable sits in the local script's table, so the body finds it by name and the
    // local script frees it. FRefItem is only a shortcut to it.
    auto* result = new TzsVariable(QStringLiteral("Result"), ATyp, ATypeName);
    FProgram->Add(result->Name(), result);
    FRefItem = result;
  }
}

TzsProcVariable::~TzsProcVariable()
{
  // The parameters belong to this item, not to the local script's table.
  for (TObject* param : FItems)
    FProgram->Remove(param);
  // Frees the local variables and Result. The parameters, just taken out of the table, are left
  // for the item list's own destructor, so they are not freed twice.
  FProgram->Free();
}

namespace {
// Counted per thread and across all procedures, because nested calls use up the stack of the
// thread they run on.
thread_local int gCallDepth = 0;
}  // namespace

// Reading a procedure's value is what calls it. The parameters must have been set beforehand; the
// body runs in the local script, and a function's answer is then read from its Result variable.
// Procedures give Null.
Variant TzsProcVariable::Value()
{
  // Tested before the counter goes up, so the throw leaves the depth balanced.
  if (gCallDepth >= kMaxCallDepth)
    throw EzsStackOverflow(QStringLiteral("Stack overflow: script calls nested deeper than %1 levels in %2")
                               .arg(kMaxCallDepth)
                               .arg(FName));
  ++gCallDepth;
  TFinally leave([] { --gCallDepth; });
  // True when this is an inner call of a recursion. The old state is put back at the end, so the
  // outer call still counts as running.
  const bool wasExecuting = FExecuting;
  FExecuting = true;
  // Clears the result of the previous call, so a body that never assigns Result does not return an
  // old value. Setting the stored value directly skips the conversion to the declared type.
  if (FIsFunc && FRefItem) FRefItem->SetStoredValue(Variant());
  TzsScript* main = nullptr;
  int depth = 0;
  // Looks for the nearest script marked as a main program. The depth bound ends the walk even if
  // the parent links form a loop.
  for (TzsScript* s = FProgram; s && depth < kMaxParentDepth; s = s->Parent(), ++depth)
    if (s->MainProg()) {
      main = s;
      break;
    }
  // The main script remembers which local script is running, so Evaluate can resolve names in that
  // scope. The previous one is kept and restored, because calls nest.
  TzsScript* previousRunning = main ? main->ProgRunning() : nullptr;
  if (main) main->SetProgRunning(FProgram);
  FProgram->SetExitCalled(false);
  FProgram->SetTerminated(false);
  FProgram->SetIsRunning(true);
  {
    // Runs on exceptions too. If the inner call of a recursion is terminated, wasExecuting is true
    // and the flags stay set, so the outer call's statements stop; the outermost call has
    // wasExecuting false and clears them for the next call.
    TFinally restore([&] {
      // The outer calls of a recursion run in the same local script: a
      // termination stays for them to stop too.
      const bool stopped = wasExecuting && FProgram->Terminated();
      FProgram->SetExitCalled(stopped);
      FProgram->SetTerminated(stopped);
      FProgram->SetIsRunning(wasExecuting);
      if (main) main->SetProgRunning(previousRunning);
      FExecuting = wasExecuting;
    });
    FProgram->Statement()->Execute();
  }
  if (FIsFunc && FRefItem) return FRefItem->Value();
  return Variant::Null();
}

// --- classes --------------------------------------------------------------------------

TClass zsConstructedClass(const TObject* Instance)
{
  // Gives null for an ordinary object, which separates a real instance from the class reference
  // that TzsClassVariable::Value hands out.
  const auto* reference = dynamic_cast<const TzsClassReference*>(Instance);
  return reference ? reference->ClassRef() : nullptr;
}

TzsClassVariable::TzsClassVariable(TClass AClass, const QString& AAncestor, TzsScript* AProgram)
    : TzsCustomVariable(AClass->ClassName(), fvtClass, AClass->ClassName()),
      FAncestor(AAncestor),
      FClassRef(AClass),
      FProgram(AProgram),
      FReference(new TzsClassReference(AClass)),
      FReferenceValue(FReference.get())
{
  AddPublishedProperties();
  // Parameter 0 is the slot for a type cast through the class name. It is optional, so the bare
  // name is valid as well.
  AddParam(new TzsParamItem(QString(), fvtVariant, QString(), true, false));
}

TzsClassVariable::~TzsClassVariable() = default;

// The class name alone yields the class reference; with a cast argument in parameter 0 it yields
// that argument. The slot is emptied on reading, so the next bare use of the name does not return
// the old argument. A Null argument is treated like no argument.
Variant TzsClassVariable::Value()
{
  TzsParamItem* cast = Params(0);
  Variant given = cast->StoredValue();
  if (given.IsNull()) return FReferenceValue;
  cast->SetStoredValue(Variant::Null());
  return given;
}

TzsCustomHelper* TzsClassVariable::Members(int Index) const
{
  return static_cast<TzsCustomHelper*>(FMembers.Items(Index));
}

void TzsClassVariable::AddMember(TzsCustomHelper* Member)
{
  FMembers.Add(Member);
  // The first member of a name stays in the index, and a later one is only appended to the list.
  // Published properties are added in the constructor, so they win over members bound afterwards.
  FMemberIndex.try_emplace(Member->Name(), Member);
}

void TzsClassVariable::AddPublishedProperties()
{
  std::vector<const TPropInfo*> props;
  // Method (event) properties are left out: a binding module binds them to
  // script procedures with AddEvent, which a published member of the same
  // name would hide.
  for (const auto& prop : GetPropList(FClassRef))
    if (prop->Kind() != tkMethod) props.push_back(prop.get());
  std::stable_sort(props.begin(), props.end(), [](const TPropInfo* a, const TPropInfo* b) {
    return NameKey(a->Name()) < NameKey(b->Name());
  });
  for (const TPropInfo* prop : props) {
    // Ordinal kinds without a case of their own, such as integers, keep this type.
    TzsVarType typ = fvtInt;
    QString typeName;
    switch (prop->Kind()) {
      case tkChar:
      case tkWChar:
        typ = fvtChar;
        break;
      case tkEnumeration:
        // Type information describes booleans as an enumeration, so they have to be picked out
        // here.
        typ = prop->PropType()->IsBoolean() ? fvtBool : fvtEnum;
        typeName = prop->TypeName();
        break;
      case tkFloat:
        typ = fvtFloat;
        break;
      case tkString:
      case tkLString:
      case tkWString:
      case tkUString:
        typ = fvtString;
        break;
      case tkSet:
        // A set is handled like an enumeration value, which matches AddEnumSet, where the members
        // are bit masks.
        typ = fvtEnum;
        typeName = prop->TypeName();
        break;
      case tkClass:
        typ = fvtClass;
        // The real class name is preferred, because classes are registered and looked up under
        // ClassName. The declared type name serves when no class is available.
        typeName =
            prop->PropType()->ClassType() ? prop->PropType()->ClassType()->ClassName() : prop->TypeName();
        break;
      case tkVariant:
        typ = fvtVariant;
        break;
      case tkInt64:
        typ = fvtInt64;
        break;
      default:
        break;
    }
    auto* helper = new TzsPropertyHelper(prop->Name(), typ, typeName, FClassRef, true);
    helper->SetIsReadOnly(!prop->IsWritable());
    AddMember(helper);
  }
}

// The class owns the helper; the returned pointer is for further setup only. The member's name
// comes from the helper built from Syntax.
TzsMethodHelper* TzsClassVariable::AddMethod(const QString& Syntax, TzsCallMethodNewEvent CallEvent)
{
  auto* helper = new TzsMethodHelper(Syntax, FProgram, FClassRef);
  helper->SetOnCallNew(CallEvent);
  AddMember(helper);
  return helper;
}

TzsMethodHelper* TzsClassVariable::AddMethod(const QString& Syntax, TzsCallMethodEvent CallEvent)
{
  auto* helper = new TzsMethodHelper(Syntax, FProgram, FClassRef);
  helper->SetOnCall(CallEvent);
  AddMember(helper);
  return helper;
}

namespace {

// "constructor Create(AOwner: TComponent)" → "function Create(AOwner: TComponent): Constructor"
QString ConstructorSyntax(const QString& Syntax)
{
  const QString text = Syntax.trimmed();
  // Drops the first word, whatever it is, and keeps the rest. For "constructor Create;" the scan
  // stops at 11, leaving "Create;", and the result is "function Create: Constructor".
  qsizetype end = 0;
  while (end < text.size() && (text[end].isLetterOrNumber() || text[end] == u'_'))
    ++end;
  QString rest = text.mid(end).trimmed();
  // Closing semicolons have to go, or the appended result type would stand after the end of the
  // declaration.
  while (rest.endsWith(u';'))
    rest.chop(1);
  return QStringLiteral("function ") + rest + QStringLiteral(": Constructor");
}

}  // namespace

TzsMethodHelper* TzsClassVariable::AddConstructor(const QString& Syntax, TzsCallMethodNewEvent CallEvent)
{
  return AddMethod(ConstructorSyntax(Syntax), CallEvent);
}

TzsMethodHelper* TzsClassVariable::AddConstructor(const QString& Syntax, TzsCallMethodEvent CallEvent)
{
  return AddMethod(ConstructorSyntax(Syntax), CallEvent);
}

TzsPropertyHelper* TzsClassVariable::AddProperty(const QString& Name, const QString& Typ,
                                                 TzsGetValueEvent GetEvent, TzsSetValueEvent SetEvent)
{
  auto* helper = new TzsPropertyHelper(Name, zsVarTypeByName(Typ, FProgram), Typ, FClassRef, false);
  helper->SetOnGetValue(GetEvent);
  helper->SetOnSetValue(SetEvent);
  // Without a setter event the property is read-only.
  helper->SetIsReadOnly(!SetEvent.Assigned());
  AddMember(helper);
  return helper;
}

TzsPropertyHelper* TzsClassVariable::AddPropertyEx(const QString& Name, const QString& Typ,
                                                   TzsGetValueNewEvent GetEvent, TzsSetValueNewEvent SetEvent)
{
  auto* helper = new TzsPropertyHelper(Name, zsVarTypeByName(Typ, FProgram), Typ, FClassRef, false);
  helper->SetOnGetValueNew(GetEvent);
  helper->SetOnSetValueNew(SetEvent);
  helper->SetIsReadOnly(!SetEvent.Assigned());
  AddMember(helper);
  return helper;
}

// Builds a function declaration from a bare list of types, naming the parameters by position.
// "Items" with "Integer, String" and type "Variant" gives "function Items(p0: Integer; p1:
// String): Variant". A blank list gives a declaration without parentheses.
QString TzsClassVariable::IndexSyntax(const QString& Name, const QString& Params, const QString& Typ) const
{
  if (Params.trimmed().isEmpty()) return QStringLiteral("function ") + Name + QStringLiteral(": ") + Typ;
  QString syntax = QStringLiteral("function ") + Name + u'(';
  const QStringList types = Params.split(u',');
  for (qsizetype i = 0; i < types.size(); ++i) {
    if (i > 0) syntax += QStringLiteral("; ");
    syntax += QStringLiteral("p%1: %2").arg(i).arg(types[i].trimmed());
  }
  return syntax + QStringLiteral("): ") + Typ;
}

TzsMethodHelper* TzsClassVariable::MarkIndex(TzsMethodHelper* Method, bool AReadOnly)
{
  Method->SetIsReadOnly(AReadOnly);
  Method->SetIndexMethod(true);
  return Method;
}

TzsMethodHelper* TzsClassVariable::AddIndexProperty(const QString& Name, const QString& Params,
                                                    const QString& Typ, TzsCallMethodNewEvent CallEvent,
                                                    bool AReadOnly)
{
  return MarkIndex(AddMethod(IndexSyntax(Name, Params, Typ), CallEvent), AReadOnly);
}

TzsMethodHelper* TzsClassVariable::AddIndexProperty(const QString& Name, const QString& Params,
                                                    const QString& Typ, TzsCallMethodEvent CallEvent,
                                                    bool AReadOnly)
{
  return MarkIndex(AddMethod(IndexSyntax(Name, Params, Typ), CallEvent), AReadOnly);
}

TzsMethodHelper* TzsClassVariable::AddDefaultProperty(const QString& Name, const QString& Params,
                                                      const QString& Typ, TzsCallMethodNewEvent CallEvent,
                                                      bool AReadOnly)
{
  FDefProperty = AddIndexProperty(Name, Params, Typ, CallEvent, AReadOnly);
  // The cast holds because the line above has just stored a method helper.
  return static_cast<TzsMethodHelper*>(FDefProperty);
}

TzsMethodHelper* TzsClassVariable::AddDefaultProperty(const QString& Name, const QString& Params,
                                                      const QString& Typ, TzsCallMethodEvent CallEvent,
                                                      bool AReadOnly)
{
  FDefProperty = AddIndexProperty(Name, Params, Typ, CallEvent, AReadOnly);
  return static_cast<TzsMethodHelper*>(FDefProperty);
}

void TzsClassVariable::AddEvent(const QString& Name, TzsEventClass AEvent)
{
  AddMember(new TzsEventHelper(Name, FClassRef, AEvent));
}

void TzsClassVariable::AddComponent(TComponent* Component)
{
  AddMember(new TzsComponentHelper(Component));
}

// Searches the class's own members and then its ancestors, which are found by name through the
// script at each step. An ancestor not registered there ends the search with null.
TzsCustomHelper* TzsClassVariable::Find(const QString& Name) const
{
  const TzsClassVariable* cls = this;
  for (int depth = 0; cls && depth < kMaxParentDepth; ++depth) {
    auto it = cls->FMemberIndex.find(Name);
    if (it != cls->FMemberIndex.end()) return it->second;
    if (cls->FAncestor.isEmpty() || !cls->FProgram) return nullptr;
    const TzsClassVariable* ancestor = cls->FProgram->FindClass(cls->FAncestor);
    // A class whose ancestor name leads back to itself would repeat the same lookup. Longer loops
    // are ended by the depth bound.
    if (ancestor == cls) return nullptr;
    cls = ancestor;
  }
  return nullptr;
}

// --- event adapters ---------------------------------------------------------------------

TzsCustomEvent::TzsCustomEvent(TObject* AObject, TzsProcVariable* AHandler)
    : FHandler(AHandler),
      FInstance(AObject),
      FInstanceHandle(ObjectToHandle(AObject)),
      FHandlerHandle(ObjectToHandle(AHandler))
{
}

// Goes through the handle instead of trusting the raw pointer, since the procedure may have been
// freed while the adapter lived on. Null means the handler is gone.
TzsProcVariable* TzsCustomEvent::LiveHandler() const
{
  return TryHandleToObject(FHandlerHandle) == FHandler ? FHandler : nullptr;
}

TzsCustomEvent::~TzsCustomEvent()
{
  if (!FBoundProp) return;
  // The object may have been freed before the adapter, so it is reached through its handle. The
  // property is reset only if it still holds the method recorded by Bind; a handler assigned later
  // by someone else is left alone.
  TObject* instance = TryHandleToObject(FInstanceHandle);
  if (instance && GetMethodProp(instance, FBoundProp) == FBoundMethod)
    SetMethodProp(instance, FBoundProp, TMethod());
}

// Only records what was bound, for the destructor to undo. Setting the property itself is up to
// the caller.
void TzsCustomEvent::Bind(const TPropInfo* Prop, const TMethod& Method)
{
  FBoundProp = Prop;
  FBoundMethod = Method;
}

void TzsCustomEvent::InvokeHandler(std::span<const TzsConst> Args)
{
  // An event raised while its handler is still running is dropped, so a handler that triggers its
  // own event does not recurse.
  if (!FHandler || FHandler->Executing()) return;
  const int count = FHandler->ParamCount();
  // A handler may declare fewer parameters than the event passes: with two arguments and one
  // parameter it gets the first. Declaring more is an error, because there would be no value for
  // them.
  if (count > int(Args.size()))
    throw EInvalidOperation(QStringLiteral("Event handler %1 declares %2 parameters; the event passes %3")
                                .arg(FHandler->Name())
                                .arg(count)
                                .arg(Args.size()));
  for (int i = 0; i < count; ++i)
    FHandler->Params(i)->SetValue(zsConstToVariant(Args[size_t(i)]));
  RunHandler();
}

void TzsCustomEvent::RunHandler()
{
  // A count, not a flag, so nested runs balance. It is lowered on exceptions too.
  ++FRunning;
  TFinally done([this] { --FRunning; });
  FHandler->Value();
}

// --- module list, global script, program builder --------------------------------------

namespace {

struct TEngineState {
  std::unique_ptr<TzsBindingModuleList> Modules;
  std::unique_ptr<TzsScript, TObjectFree> GlobalScript;
  std::unique_ptr<TzsProgramBuilder> Builder;
  // Once set, the module list and the global script are no longer handed out or created anew until
  // the engine is started again.
  bool Finalized = false;
};

TEngineState& Engine()
{
  // Never destroyed: static destruction would free the global script after
  // class information it refers to. The library's shutdown frees the
  // contents through zsFinalizeScriptEngine.
  static TEngineState* state = new TEngineState;
  return *state;
}

}  // namespace

void TzsBindingModuleList::Add(const TzsRTTIModuleClass& AClass)
{
  // A class registered twice is kept once, so AddRTTI does not create its module twice. The order
  // of registration is the order of creation.
  if (std::find(FItems.begin(), FItems.end(), AClass) == FItems.end()) FItems.push_back(AClass);
}

void TzsBindingModuleList::Remove(const TzsRTTIModuleClass& AClass)
{
  FItems.erase(std::remove(FItems.begin(), FItems.end(), AClass), FItems.end());
}

// Creates the list on first use. After finalization it returns null, and the register and
// unregister functions then do nothing, so late calls during shutdown do not bring the list back.
TzsBindingModuleList* zsBindingModuleClasses()
{
  TEngineState& engine = Engine();
  if (engine.Finalized) return nullptr;
  if (!engine.Modules) engine.Modules = std::make_unique<TzsBindingModuleList>();
  return engine.Modules.get();
}

void zsRegisterBindingModule(const TzsRTTIModuleClass& AClass)
{
  if (TzsBindingModuleList* list = zsBindingModuleClasses()) list->Add(AClass);
}

void zsUnregisterBindingModule(const TzsRTTIModuleClass& AClass)
{
  if (TzsBindingModuleList* list = zsBindingModuleClasses()) list->Remove(AClass);
}

TzsScript* zsGlobalBindingsScript()
{
  TEngineState& engine = Engine();
  if (engine.Finalized) return nullptr;
  if (!engine.GlobalScript) {
    // The script is stored only after its bindings are complete. If a module throws, the
    // half-built script is freed and the next call starts over.
    std::unique_ptr<TzsScript, TObjectFree> script(new TzsScript(nullptr));
    script->AddRTTI();
    engine.GlobalScript = std::move(script);
  }
  return engine.GlobalScript.get();
}

void zsStartScriptEngine()
{
  // Must come first: while the flag is set, zsBindingModuleClasses returns null and creates no
  // list.
  Engine().Finalized = false;
  zsRegisterStandardLanguages();
  zsBindingModuleClasses();
  zsInstallProgramBuilder();
}

void zsFinalizeScriptEngine()
{
  TEngineState& engine = Engine();
  // The global script goes first, while the module list still exists, and the flag is set last, so
  // module code run by this release can still reach the list.
  engine.GlobalScript.reset();
  engine.Modules.reset();
  engine.Builder.reset();
  engine.Finalized = true;
}

TzsProgramBuilder::~TzsProgramBuilder() = default;

void zsSetProgramBuilder(std::unique_ptr<TzsProgramBuilder> Builder)
{
  Engine().Builder = std::move(Builder);
}

TzsProgramBuilder& zsProgramBuilder()
{
  TzsProgramBuilder* builder = Engine().Builder.get();
  if (!builder) throw EInvalidOperation(QStringLiteral("No script program builder is installed"));
  return *builder;
}

// --- TzsScript: name table ---------------------------------------------------------------

TzsScript::TzsScript(TComponent* AOwner)
    : TComponent(AOwner),
      FStatement(new TzsStatement(this, QString(), QString())),
      FSyntaxType(QStringLiteral("PascalScript")),
      FIncludePath{QString()}
{
}

TzsScript::~TzsScript()
{
  // Program items are freed before the bindings they may have been built on; the final pass takes
  // whatever is still in the table.
  Clear();
  ClearRTTI();
  FreeEntries([](TObject*) { return true; });
}

// The table takes ownership of the item. A name may be added repeatedly; the newest entry is the
// one found. Variables are stamped with the current owner mark, which later decides which clearing
// call frees them.
void TzsScript::Add(const QString& Name, TObject* Item)
{
  if (auto* variable = dynamic_cast<TzsCustomVariable*>(Item)) variable->SetAddedBy(FAddedBy);
  FItems.push_back({Name, Item});
  FIndex[Name].push_back(Item);
}

// Takes out the newest entry of the item without freeing it. The list and the index are updated
// together, as lookups use only the index.
void TzsScript::Remove(TObject* Item)
{
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
    if (it->Item != Item) continue;
    auto found = FIndex.find(it->Name);
    if (found != FIndex.end()) {
      auto& entries = found->second;
      auto pos = std::find(entries.rbegin(), entries.rend(), Item);
      // The base of a reverse iterator points one element further on, so it is advanced first to
      // erase the element that was found.
      if (pos != entries.rend()) entries.erase(std::next(pos).base());
      if (entries.empty()) FIndex.erase(found);
    }
    FItems.erase(std::next(it).base());
    return;
  }
}

std::vector<std::pair<QString, TObject*>> TzsScript::SortedItems() const
{
  // Adding A, then B, then A again gives the second A, the first A and B.
  std::vector<std::pair<QString, TObject*>> result;
  result.reserve(FItems.size());
  // Later additions of a name come first: collect newest first, then sort stably.
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    result.emplace_back(it->Name, it->Item);
  std::stable_sort(result.begin(), result.end(),
                   [](const auto& a, const auto& b) { return NameKey(a.first) < NameKey(b.first); });
  return result;
}

TzsCustomVariable* TzsScript::FindLocal(const QString& Name) const
{
  auto it = FIndex.find(Name);
  if (it == FIndex.end() || it->second.empty()) return nullptr;
  // Only the newest entry of the name is considered. If it is not a variable, the result is null
  // even when an older entry is one.
  return dynamic_cast<TzsCustomVariable*>(it->second.back());
}

// The nearest scope wins, so a local name hides the same name in a parent script.
TzsCustomVariable* TzsScript::Find(const QString& Name) const
{
  int depth = 0;
  for (const TzsScript* s = this; s && depth < kMaxParentDepth; s = s->FParent, ++depth)
    if (TzsCustomVariable* item = s->FindLocal(Name)) return item;
  return nullptr;
}

TzsClassVariable* TzsScript::FindClass(const QString& Name) const
{
  // A nearer item of the same name that is not a class hides the class, and the result is null.
  return dynamic_cast<TzsClassVariable*>(Find(Name));
}

// Removes and frees the entries the predicate picks. The list and index are made consistent before
// the first item is freed, so destructors that look into the table do not meet freed items.
template <class Pred>
void TzsScript::FreeEntries(Pred doomed)
{
  // Decide first: the table must stay untouched when nothing goes.
  std::vector<bool> goes(FItems.size());
  bool any = false;
  // The non-short-circuit operator matters: the predicate has to be asked for each entry to fill
  // in its decision.
  for (size_t i = 0; i < FItems.size(); ++i)
    any |= (goes[i] = doomed(FItems[i].Item));
  if (!any) return;
  std::vector<TObject*> freed;
  std::vector<TEntry> kept;
  kept.reserve(FItems.size());
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (goes[i])
      freed.push_back(FItems[i].Item);
    else
      kept.push_back(std::move(FItems[i]));
  }
  FItems.swap(kept);
  // Rebuilt in list order, which keeps the newest entry of a name at the back, where FindLocal
  // expects it.
  FIndex.clear();
  for (const TEntry& entry : FItems)
    FIndex[entry.Name].push_back(entry.Item);
  // Freed newest first, so later items go before the earlier ones they may refer to.
  for (auto it = freed.rbegin(); it != freed.rend(); ++it)
    (*it)->Free();
}

void TzsScript::ResetProgram()
{
  FStatement->Clear();
  FUnitLines.clear();
}

void TzsScript::Clear()
{
  // Keeps the binding modules and the variables they added. Modules are not variables and carry no
  // mark, so they need a test of their own; other non-variables, event adapters included, are
  // freed.
  FreeEntries([](TObject* item) {
    if (dynamic_cast<TzsRTTIModule*>(item)) return false;
    auto* variable = dynamic_cast<TzsCustomVariable*>(item);
    return !variable || variable->AddedBy() != zsBindingsMark();
  });
  ResetProgram();
  FErrorPos.clear();
  FErrorMsg.clear();
  FErrorUnit.clear();
}

void TzsScript::ClearItems(TzsOwnerMark Owner)
{
  RemoveItems(Owner);
  ResetProgram();
}

// Unlike ClearItems, this leaves the statements and the recorded code lines in place.
void TzsScript::RemoveItems(TzsOwnerMark Owner)
{
  FreeEntries([Owner](TObject* item) {
    // An event adapter goes with its handler; kept, it would stay bound to
    // the object, one more with every preparation.
    if (auto* adapter = dynamic_cast<TzsCustomEvent*>(item)) {
      TzsProcVariable* handler = adapter->LiveHandler();
      // An adapter whose handler no longer exists is dropped too, whoever owned the handler.
      return !handler || handler->AddedBy() == Owner;
    }
    auto* variable = dynamic_cast<TzsCustomVariable*>(item);
    return variable && variable->AddedBy() == Owner;
  });
}

// --- TzsScript: bindings ---------------------------------------------------------------------

void TzsScript::AddRTTI()
{
  // Bindings are added once; ClearRTTI has to run before they can be added again.
  if (FBindings) return;
  TzsBindingModuleList* modules = zsBindingModuleClasses();
  const TzsOwnerMark previous = FAddedBy;
  // Everything the modules register while being created gets the bindings mark, which is how Clear
  // knows to keep it. The previous mark returns even if a module throws.
  FAddedBy = zsBindingsMark();
  TFinally restore([&] { FAddedBy = previous; });
  // Set before the modules are created, so a nested call from one of them returns at once.
  FBindings = true;
  if (!modules) return;
  for (int i = 0; i < modules->Count(); ++i)
    Add(QString(), modules->Items(i).Create(this));
}

void TzsScript::ClearRTTI()
{
  FreeEntries([](TObject* item) {
    if (dynamic_cast<TzsRTTIModule*>(item)) return true;
    auto* variable = dynamic_cast<TzsCustomVariable*>(item);
    return variable && variable->AddedBy() == zsBindingsMark();
  });
  FBindings = false;
}

// --- TzsScript: registration ------------------------------------------------------------------

void TzsScript::AddType(const QString& TypeName, TzsVarType ParentType)
{
  // A name visible here or in a parent script is left as it is. AddConst and AddVariable follow
  // the same rule.
  if (Find(TypeName)) return;
  Add(TypeName, new TzsTypeVariable(TypeName, ParentType, TypeName));
}

TzsClassVariable* TzsScript::AddClass(TClass AClass, const QString& Ancestor)
{
  // Returns null also when the name is already visible, so callers must check the result before
  // adding members.
  if (!AClass || Find(AClass->ClassName())) return nullptr;
  auto* cls = new TzsClassVariable(AClass, Ancestor, this);
  Add(cls->Name(), cls);
  // The default property is copied once, at this point. The ancestor must already be registered
  // with its default property for the new class to inherit it.
  if (const TzsClassVariable* ancestor = FindClass(Ancestor)) cls->SetDefProperty(ancestor->DefProperty());
  return cls;
}

void TzsScript::AddConst(const QString& Name, const QString& Typ, const Variant& Value)
{
  if (Find(Name)) return;
  auto* constant = new TzsVariable(Name, zsVarTypeByName(Typ, this), Typ);
  // Converting the value may throw; until the table takes over, the guard frees the constant.
  std::unique_ptr<TzsVariable, TObjectFree> guard(constant);
  constant->SetValue(Value);
  // Must follow SetValue, which ignores writes to a read-only item.
  constant->SetIsReadOnly(true);
  Add(Name, guard.release());
}

void TzsScript::AddEnum(const QString& Typ, const QString& Names)
{
  Add(Typ, new TzsVariable(Typ, fvtEnum, Typ));
  int n = 0;
  for (const QString& part : Names.split(u',')) {
    const QString name = part.trimmed();
    auto* value = new TzsVariable(name, fvtEnum, Typ);
    // Members are numbered from zero in the order given: "a, b, c" become 0, 1 and 2.
    value->SetValue(Variant(qint32(n++)));
    value->SetIsReadOnly(true);
    Add(name, value);
  }
}

void TzsScript::AddEnumSet(const QString& Typ, const QString& Names)
{
  Add(Typ, new TzsVariable(Typ, fvtEnum, Typ));
  int n = 0;
  for (const QString& part : Names.split(u',')) {
    const QString name = part.trimmed();
    auto* value = new TzsVariable(name, fvtEnum, Typ);
    // Members become single bits: "a, b, c" give 1, 2 and 4. The shift is done unsigned and its
    // count kept within 0 to 31, so the 32nd member can use the sign bit without undefined
    // behaviour.
    value->SetValue(Variant(qint32(quint32(1) << (n++ & 31))));
    value->SetIsReadOnly(true);
    Add(name, value);
  }
}

void TzsScript::AddComponent(TComponent* Form)
{
  if (!Form) return;
  TzsClassVariable* cls = FindClass(Form->ClassName());
  if (!cls) {
    QString ancestor;
    // A class not yet registered is bound only if it descends from one of these three; otherwise
    // the call adds nothing.
    if (Form->ClassType()->InheritsFrom(u"TForm"))
      ancestor = QStringLiteral("TForm");
    else if (Form->ClassType()->InheritsFrom(u"TDataModule"))
      ancestor = QStringLiteral("TDataModule");
    else if (Form->ClassType()->InheritsFrom(u"TFrame"))
      ancestor = QStringLiteral("TFrame");
    else
      return;
    cls = AddClass(Form->ClassType(), ancestor);
    // AddClass refuses when something other than a class already uses the name, which the
    // FindClass above does not report.
    if (!cls) return;
  }
  for (int i = 0; i < Form->ComponentCount(); ++i)
    cls->AddComponent(Form->Components(i));
  AddObject(Form->Name(), Form);
}

TzsMethodHelper* TzsScript::AddMethod(const QString& Syntax, TzsCallMethodNewEvent CallEvent,
                                      const QString& Category, const QString& Description)
{
  // There is no check for an existing name here, so a new method hides an older one of the same
  // name.
  auto* helper = new TzsMethodHelper(Syntax, this);
  helper->SetOnCallNew(CallEvent);
  helper->SetCategory(Category);
  helper->SetDescription(Description.isEmpty() ? helper->Name() : Description);
  Add(helper->Name(), helper);
  return helper;
}

TzsMethodHelper* TzsScript::AddMethod(const QString& Syntax, TzsCallMethodEvent CallEvent,
                                      const QString& Category, const QString& Description)
{
  auto* helper = new TzsMethodHelper(Syntax, this);
  helper->SetOnCall(CallEvent);
  helper->SetCategory(Category);
  helper->SetDescription(Description.isEmpty() ? helper->Name() : Description);
  Add(helper->Name(), helper);
  return helper;
}

void TzsScript::AddObject(const QString& Name, TObject* Obj)
{
  // A null object is still registered, with TObject as its type, so scripts can name it.
  AddVariable(Name, Obj ? Obj->ClassName() : QStringLiteral("TObject"), Variant(Obj));
}

void TzsScript::AddVariable(const QString& Name, const QString& Typ, const Variant& Value)
{
  // An existing variable keeps its value; SetVariableValue is the way to change it.
  if (Find(Name)) return;
  auto* variable = new TzsVariable(Name, zsVarTypeByName(Typ, this), Typ);
  std::unique_ptr<TzsVariable, TObjectFree> guard(variable);
  // The variable receives the hook the script has at this moment. Hooks act on reads only, so the
  // order relative to SetValue does not matter.
  variable->SetOnGetVarValue(FOnGetVarValue);
  variable->SetValue(Value);
  Add(Name, guard.release());
}

// --- TzsScript: compiling and running -------------------------------------------------------

QString TzsScript::Text() const
{
  QString text;
  for (const QString& line : FLines)
    text += line + QStringLiteral("\r\n");
  return text;
}

bool TzsScript::GetUnit(const QString& UnitName, QString& Text)
{
  if (!FOnGetUnit) return false;
  FOnGetUnit(this, UnitName, Text);
  // True means that a handler was asked, not that it supplied any text.
  return true;
}

bool TzsScript::Compile()
{
  FErrorMsg.clear();
  TzsILParser parser(this);
  parser.SelectLanguage(FSyntaxType);
  // Success is judged by the error message being empty, not by the parser's result alone. The
  // error position is cleared only on success.
  if (parser.MakeILScript(Text())) zsProgramBuilder().BuildProgram(*this, parser);
  if (!FErrorMsg.isEmpty()) return false;
  FErrorPos.clear();
  return true;
}

void TzsScript::Execute()
{
  FExitCalled = false;
  FTerminated = false;
  FIsRunning = true;
  // Stays set after the run, unlike the flags below, so procedures called later still find this
  // script as their main program.
  FMainProg = true;
  TFinally restore([this] {
    FExitCalled = false;
    FTerminated = false;
    FIsRunning = false;
  });
  FStatement->Execute();
}

bool TzsScript::Run()
{
  const bool compiled = Compile();
  if (compiled) Execute();
  return compiled;
}

bool TzsScript::GetILCode(TStream& Stream)
{
  // Stops after parsing: the intermediate script is written out and no program is built from it.
  TzsILParser parser(this);
  parser.SelectLanguage(FSyntaxType);
  if (!parser.MakeILScript(Text())) return false;
  parser.ILScript()->SaveToStream(Stream);
  return true;
}

bool TzsScript::SetILCode(TStream& Stream)
{
  FErrorMsg.clear();
  TzsILParser parser(this);
  // A stream that cannot be read becomes an error message and a false result. Exceptions from the
  // build step are outside this block and reach the caller.
  try {
    parser.ILScript()->LoadFromStream(Stream);
  } catch (const Exception& e) {
    FErrorMsg = e.Message();
    return false;
  }
  zsProgramBuilder().BuildProgram(*this, parser);
  if (!FErrorMsg.isEmpty()) return false;
  FErrorPos.clear();
  return true;
}

Variant TzsScript::CallProc(TzsProcVariable* Func, const Variant* Params, Variant* Back)
{
  if (!Func) return Variant::Null();
  // Exactly one source is needed: Back when the parameters are to be returned, otherwise Params,
  // which must then not be null.
  const Variant& args = Back ? *Back : *Params;
  int low = 0;
  // This empty range makes both loops do nothing when the arguments are not a one-dimensional
  // array; the parameters then keep the values they had.
  int high = -1;
  if (args.IsArray() && args.DimCount() == 1) {
    low = args.LowBound(1);
    high = args.HighBound(1);
    for (int i = low; i <= high; ++i) {
      // Positions count from the array's lower bound, so bounds 1 to 3 fill parameters 0 to 2. Too
      // many arguments throw; with too few, the remaining parameters keep their earlier values.
      if (i - low >= Func->ParamCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i - low));
      Func->Params(i - low)->SetValue(args.GetElement({i}));
    }
  }
  Variant result = Func->Value();
  // Writes back the parameters that have an array element, whether or not they were declared as
  // var parameters.
  if (Back && Back->IsArray() && Back->DimCount() == 1)
    for (int i = low; i <= high && i - low < Func->ParamCount(); ++i)
      Back->SetElement({i}, Func->Params(i - low)->Value());
  return result;
}

Variant TzsScript::CallFunction(const QString& Name, const Variant& Params)
{
  // Looks only in this script's own table, not in its parents. An unknown name, or one that is not
  // a procedure, gives Null and no error.
  return CallProc(dynamic_cast<TzsProcVariable*>(FindLocal(Name)), &Params, nullptr);
}

Variant TzsScript::CallFunction1(const QString& Name, Variant& Params)
{
  return CallProc(dynamic_cast<TzsProcVariable*>(FindLocal(Name)), nullptr, &Params);
}

Variant TzsScript::CallFunction2(TzsProcVariable* Func, const Variant& Params)
{
  return CallProc(Func, &Params, nullptr);
}

namespace {

QString EvaluateWrapper(const QString& dialect, const QString& expression)
{
  // The expression becomes the body of a function in the script's own dialect, followed by an
  // empty main block where the dialect's text has one. In PascalScript, "a + 1" becomes "function
  // zsEvaluateFUNC: Variant; begin Result := a + 1 end; begin end."
  if (dialect.compare(QLatin1String("C++Script"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("Variant zsEvaluateFUNC() { return ") + expression + QStringLiteral("; } {}");
  if (dialect.compare(QLatin1String("BasicScript"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("function zsEvaluateFUNC\r\nreturn ") + expression +
           QStringLiteral("\r\nend function");
  if (dialect.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0)
    return QStringLiteral("function zsEvaluateFUNC() { return (") + expression + QStringLiteral("); }");
  // "PascalScript", and any other dialect, which has no wrapper of its own.
  return QStringLiteral("function zsEvaluateFUNC: Variant; begin Result := ") + expression +
         QStringLiteral(" end; begin end.");
}

bool HasBindings(const TzsScript* script)
{
  int depth = 0;
  for (; script && depth < kMaxParentDepth; script = script->Parent(), ++depth)
    if (script->HasRTTI()) return true;
  return false;
}

}  // namespace

Variant TzsScript::Evaluate(const QString& Expression)
{
  FEvaluteRiseError = false;
  // While a procedure runs, its local script is the scope, so the expression can use parameters
  // and local variables.
  TzsScript* program = FProgRunning ? FProgRunning : this;
  const TzsRunLineEvent runLine = FOnRunLine;
  // The temporary script reaches this one through its parents, so its lines would be reported here
  // as well. The handler is taken away for the evaluation and put back afterwards, even on an
  // exception.
  FOnRunLine = {};
  TFinally restore([this, runLine] { FOnRunLine = runLine; });

  std::unique_ptr<TzsScript, TObjectFree> temp(new TzsScript(nullptr));
  // The bindings are visible through the parent when it (or its parent) has them.
  if (!HasBindings(program)) temp->AddRTTI();
  // Set only after the bindings are added, because registration skips names already visible
  // through a parent.
  temp->SetParent(program);
  temp->SetOnGetVarValue(program->OnGetVarValue());
  temp->SetSyntaxType(FSyntaxType);
  temp->SetExtendedCharset(FExtendedCharset);
  temp->SetLines(QStringList{EvaluateWrapper(FSyntaxType, Expression)});
  if (!temp->Compile()) {
    // The error text is returned like a normal result; this flag is what tells the two apart.
    FEvaluteRiseError = true;
    return temp->ErrorMsg();
  }
  return temp->CallFunction(QStringLiteral("zsEvaluateFUNC"), Variant::Null());
}

void TzsScript::Terminate()
{
  FExitCalled = true;
  FTerminated = true;
  // The flags are per script, so the request is passed down to the local scripts of the
  // procedures, and from there to nested ones. It does not travel up to the parents.
  for (const TEntry& entry : FItems)
    if (auto* proc = dynamic_cast<TzsProcVariable*>(entry.Item))
      if (proc->Prog() != this) proc->Prog()->Terminate();
}

// --- TzsScript: debugging --------------------------------------------------------------------

void TzsScript::AddCodeLine(const QString& UnitName, const QString& APos)
{
  const qsizetype colon = APos.indexOf(u':');
  bool ok = false;
  const int line = (colon < 0 ? APos : APos.left(colon)).toInt(&ok);
  if (ok) FUnitLines[UnitName].insert(line);
}

bool TzsScript::IsExecutableLine(int LineN, const QString& UnitName) const
{
  // Uses find, so asking about an unknown unit adds no entry and the answer is false.
  auto it = FUnitLines.find(UnitName);
  return it != FUnitLines.end() && it->second.count(LineN) > 0;
}

// Climbs from the running script to the nearest one with a line handler and the nearest one with a
// pulse handler, which may be different scripts. The line handler receives the script that ran the
// statement, not the one holding the handler.
void TzsScript::RunLine(const QString& UnitName, const QString& SourcePos)
{
  bool lineReported = false, pulsed = false;
  int depth = 0;
  for (TzsScript* s = this; s && depth < kMaxParentDepth && !(lineReported && pulsed);
       s = s->FParent, ++depth) {
    if (s->FOnRunLine && !lineReported) {
      s->FOnRunLine(this, UnitName, SourcePos);
      lineReported = true;
    }
    if (s->FOnPulse && !pulsed) {
      // Set before the count and time checks, so a parent's pulse handler does not step in when
      // the nearest one is not due.
      pulsed = true;
      // The clock is read every 64 statements only.
      if (++s->FPulseCount % 64 != 0) continue;
      const auto now = std::chrono::steady_clock::now();
      // Leaving with continue, here and above, keeps the climb going, as a parent may still have
      // to report the line.
      if (now - s->FLastPulse < kPulseInterval) continue;
      s->FLastPulse = now;
      s->FOnPulse(s);
    }
  }
}

Variant TzsScript::GetVariableValue(const QString& Name) const
{
  TzsCustomVariable* item = Find(Name);
  // Reading a procedure by name runs it, because its Value is the call. An unknown name gives
  // Null.
  return item ? item->Value() : Variant::Null();
}

void TzsScript::SetVariableValue(const QString& Name, const Variant& Value)
{
  // Writes to the nearest item of that name, even one in a parent script; a read-only item stays
  // unchanged without an error. Only an unknown name creates a new variable, in this script.
  if (TzsCustomVariable* item = Find(Name))
    item->SetValue(Value);
  else
    AddVariable(Name, QStringLiteral("Variant"), Value);
}

TzsScript* TzsScript::FindMainProg()
{
  int depth = 0;
  for (TzsScript* s = this; s && depth < kMaxParentDepth; s = s->FParent, ++depth)
    if (s->FMainProg) return s;
  // Before the first Execute no script in the chain is marked, and the script itself serves as the
  // main program.
  return this;
}

}  // namespace velmora
