/*
 * Evaluates and assigns designators, the chains of names, members, calls and indexes a script
 * uses, by walking their elements at run time. Each element's value becomes the parent on which
 * the next one works. Helpers carry this over to properties, methods, events, array elements and
 * string characters, and get their parent, script and parameter values set just before use. Since
 * that state sits in shared helper and parameter objects, nested calls must save and restore it.
 * Short common forms have designator classes of their own that skip the walk, using references
 * that Finalize prepares.
 */
#include "script/zs_designators.h"

#include <algorithm>

#include "platform/base/Exceptions.h"
#include "platform/base/Finally.h"
#include "script/zs_languages.h"

namespace velmora {

namespace {

// Argument values of one call: on the stack for the usual few arguments.
class TArgBuffer {
 public:
  // Up to 8 values use the local array, so an ordinary call allocates nothing; a count of 9 moves
  // to the vector. FData may point into the object itself, so a buffer has to stay where it was
  // constructed.
  explicit TArgBuffer(int count)
  {
    if (count > int(std::size(FLocal))) {
      FHeap.resize(size_t(count));
      FData = FHeap.data();
    }
  }
  Variant& operator[](int index) { return FData[index]; }

 private:
  Variant FLocal[8];
  std::vector<Variant> FHeap;
  Variant* FData = FLocal;
};

// A 1-based character index into `text`; ERangeError outside it.
int CheckedCharIndex(const QString& text, const Variant& index)
{
  // For a text of length 3, indexes 1 to 3 pass while 0 and 4 raise; an empty text rejects every
  // index. Callers subtract 1 to get the QString position.
  const qint32 i = index.AsInteger();
  if (i < 1 || i > text.size())
    throw ERangeError(QStringLiteral("String index %1 out of range (length %2)").arg(i).arg(text.size()));
  return i;
}

// Keeps the first character and drops the rest, so assigning "xyz" to a character stores "x".
// Empty text raises, as there is no character to take.
QChar FirstChar(const Variant& value)
{
  const QString text = VarToStr(value);
  if (text.isEmpty()) throw EConvertError(QStringLiteral("Cannot assign an empty text to a character"));
  return text[0];
}

// The object a member is used on. A class reference (what a bare class name
// gives) stands for an object only where a constructor is called on it;
// any other member would hand the callback an object of the wrong class.
TObject* MemberInstance(const Variant& parent, const QString& member, bool constructor)
{
  // A null object passes through unchanged; callers that need an instance have to test for it
  // themselves.
  TObject* instance = parent.AsObject();
  if (!constructor && instance && instance->ClassType() == TzsClassReference::StaticClass())
    throw EInvalidOperation(QStringLiteral("Member %1 needs an object, not a class").arg(member));
  return instance;
}

}  // namespace

// --- helpers ------------------------------------------------------------------------------

TzsCustomHelper::TzsCustomHelper(const QString& AName, TzsVarType ATyp, const QString& ATypeName)
    : TzsCustomVariable(AName, ATyp, ATypeName)
{
  // WalkChain casts statically to TzsCustomHelper on the strength of this kind, so an item of any
  // other class must not carry it.
  FItemKind = TzsItemKind::Helper;
}

TzsPropertyHelper::TzsPropertyHelper(const QString& AName, TzsVarType ATyp, const QString& ATypeName,
                                     TClass AClassRef, bool AIsPublished)
    : TzsCustomHelper(AName, ATyp, ATypeName), FClassRef(AClassRef), FIsPublished(AIsPublished)
{
}

// Remembers the lookup for the last class seen, so a loop over objects of one class searches the
// type information once. A failed lookup is remembered too, as null. Instance must not be null.
const TPropInfo* TzsPropertyHelper::PublishedProp(const TObject* Instance)
{
  const TClass cls = Instance->ClassType();
  if (cls != FCachedClass) {
    FCachedProp = GetPropInfo(cls, FName);
    FCachedClass = cls;
  }
  return FCachedProp;
}

// A published property is read through type information when there is an object; otherwise the
// callbacks get their turn, the older form first. If nothing supplies a value, the result stays
// Null, or becomes False for a Boolean property.
Variant TzsPropertyHelper::Value()
{
  Variant result = Variant::Null();
  TObject* instance = MemberInstance(FParentValue, FName, false);
  if (FIsPublished && instance) {
    if (const TPropInfo* prop = PublishedProp(instance)) {
      switch (prop->Kind()) {
        case tkInteger:
        case tkEnumeration:
        case tkSet:
          result = Variant(qint32(GetOrdProp(instance, prop)));
          break;
        case tkClass:
          result = Variant(GetObjectProp(instance, prop));
          break;
        case tkChar:
        case tkWChar:
          result = Variant(QChar(char16_t(GetOrdProp(instance, prop))));
          break;
        case tkFloat:
          result = Variant(GetFloatProp(instance, prop));
          break;
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
          result = Variant(GetStrProp(instance, prop));
          break;
        case tkVariant:
          result = GetVariantProp(instance, prop);
          break;
        case tkInt64:
          result = Variant(qint64(GetInt64Prop(instance, prop)));
          break;
        // Kinds not listed, such as method properties, read as Null.
        default:
          break;
      }
    }
  } else if (FOnGetValue) {
    result = FOnGetValue(instance, FClassRef, FUppercaseName);
  } else if (FOnGetValueNew) {
    result = FOnGetValueNew(instance, FClassRef, FUppercaseName, this);
  }
  // Published Booleans arrive as ordinals from the branch above. They are turned into real
  // Booleans here: 1 gives True, while 0, Null and an empty value give False.
  if (FTyp == fvtBool && !result.IsBoolean())
    result = Variant(!result.IsNull() && !result.IsEmpty() && result != Variant(0));
  return result;
}

void TzsPropertyHelper::SetValue(const Variant& AValue)
{
  // Assigning a read-only property is ignored without an error.
  if (FIsReadOnly) return;
  TObject* instance = MemberInstance(FParentValue, FName, false);
  if (FIsPublished) {
    if (!instance) throw EInvalidOperation(QStringLiteral("Cannot assign property %1: no object").arg(FName));
    const TPropInfo* prop = PublishedProp(instance);
    // A published property that the object's actual class lacks is skipped silently, whereas a
    // missing object raises.
    if (!prop) return;
    switch (prop->Kind()) {
      case tkInteger:
      case tkEnumeration:
        // Boolean properties are enumerations in the type information, so the value is first
        // reduced to 0 or 1 instead of being stored as an arbitrary integer.
        SetOrdProp(instance, prop, FTyp == fvtBool ? (AValue.AsBoolean() ? 1 : 0) : AValue.AsInteger());
        break;
      case tkSet:
        // The bits, or a set constructor's members ([ePrint, eCopy]).
        SetOrdProp(instance, prop, VariantToSet(prop->PropType(), AValue));
        break;
      case tkClass:
        SetObjectProp(instance, prop, AValue.AsObject());
        break;
      case tkChar:
      case tkWChar:
        SetOrdProp(instance, prop, FirstChar(AValue).unicode());
        break;
      case tkFloat:
        SetFloatProp(instance, prop, AValue.AsDouble());
        break;
      case tkString:
      case tkLString:
      case tkWString:
      case tkUString:
        SetStrProp(instance, prop, VarToStr(AValue));
        break;
      case tkVariant:
        SetVariantProp(instance, prop, AValue);
        break;
      case tkInt64:
        SetInt64Prop(instance, prop, AValue.AsInt64());
        break;
      default:
        break;
    }
  } else if (FOnSetValue) {
    FOnSetValue(instance, FClassRef, FUppercaseName, AValue);
  } else if (FOnSetValueNew) {
    FOnSetValueNew(instance, FClassRef, FUppercaseName, AValue, this);
  }
}

// Builds the helper from one declaration text: the text is parsed into a temporary variable, whose
// name, type and macro flag are copied and whose parameters are taken over before it is destroyed.
TzsMethodHelper::TzsMethodHelper(const QString& ASyntax, const TzsScript* AScript, TClass AClassRef)
    : TzsCustomHelper(QString(), fvtVariant, QString()), FClassRef(AClassRef), FSyntax(ASyntax)
{
  std::unique_ptr<TzsCustomVariable> declaration = zsReadDeclaration(ASyntax, AScript);
  FName = declaration->Name();
  FUppercaseName = NameKey(FName);
  FTyp = declaration->Typ();
  FTypeName = declaration->TypeName();
  FIsMacro = declaration->IsMacro();
  TakeParams(*declaration);
  // SetValue returns at once while this is set. A writable indexed member therefore needs the flag
  // cleared as well as SetIndexMethod(true).
  FIsReadOnly = true;
  FGetName = FUppercaseName;
  FSetName = FUppercaseName + QStringLiteral(".SET");
}

// Lets a callback tell reading from writing: an indexed member is called with the suffix .GET or
// .SET, a plain method with its bare name key.
void TzsMethodHelper::SetIndexMethod(bool Value)
{
  FIndexMethod = Value;
  FGetName = Value ? FUppercaseName + QStringLiteral(".GET") : FUppercaseName;
}

TObject* TzsMethodHelper::Instance() const
{
  // Without a parent value, as for a routine that belongs to no object, the callback receives a
  // null instance.
  if (FParentValue.IsNull()) return nullptr;
  // A constructor is recognised by its type or by its type name, and only then may the parent be a
  // class reference.
  const bool constructor =
      FTyp == fvtConstructor || FTypeName.compare(QLatin1String("Constructor"), Qt::CaseInsensitive) == 0;
  return MemberInstance(FParentValue, FName, constructor);
}

// Every call works on arguments of its own: a callback that calls this
// member again (directly or through script code) sets the parameters for the
// inner call, so the outer call keeps a copy of its arguments and puts them
// back into the parameters when it returns.
struct TzsMethodHelper::TCallFrame {
  std::vector<Variant> Args;
  Variant AssignValue = Variant::Null();
};

std::vector<Variant> TzsMethodHelper::StoredArgs() const
{
  std::vector<Variant> args;
  args.reserve(size_t(ParamCount()));
  for (int i = 0; i < ParamCount(); ++i)
    args.push_back(Params(i)->StoredValue());
  return args;
}

void TzsMethodHelper::RestoreArgs(const std::vector<Variant>& Args)
{
  for (int i = 0; i < ParamCount() && i < int(Args.size()); ++i)
    Params(i)->SetStoredValue(Args[size_t(i)]);
}

// Publishes the call's arguments as the top frame, where ArgValue and SetArgValue find them while
// the callback runs. FFrames holds a pointer to a local, so the frame must be popped before this
// method is left, also when the callback raises.
Variant TzsMethodHelper::CallNew(const QString& Name, const Variant& AssignValue)
{
  TCallFrame frame{StoredArgs(), AssignValue};
  FFrames.push_back(&frame);
  TFinally pop([this, &frame] {
    FFrames.pop_back();
    // The frame's arguments include what SetArgValue wrote, so results for var parameters survive
    // the restore and WalkChain can read them afterwards.
    RestoreArgs(frame.Args);
  });
  return FOnCallNew(Instance(), FClassRef, Name, this);
}

// The array form of callback gets its arguments as a variant array from 0 to n - 1, or an empty
// variant when there are no parameters. The newer form gets this helper and asks for arguments
// through ArgValue. With neither installed the result is 0.
Variant TzsMethodHelper::Value()
{
  if (FOnCall) {
    const int n = ParamCount();
    const std::vector<Variant> stored = StoredArgs();
    Variant args = n > 0 ? VarArrayCreate({0, n - 1}, varVariant) : Variant();
    for (int i = 0; i < n; ++i)
      args.SetElement({i}, Params(i)->Value());
    Variant result;
    {
      // The inner block ends the restore before the var parameters are written below; restoring
      // later would overwrite their results with the old arguments.
      TFinally restore([this, &stored] { RestoreArgs(stored); });
      result = FOnCall(Instance(), FClassRef, FGetName, args);
    }
    // The callback may have replaced the array, so its shape and upper bound are checked again
    // before var results are copied out.
    if (args.IsArray() && args.DimCount() == 1)
      for (int i = 0; i < n && i <= args.HighBound(1); ++i)
        if (Params(i)->IsVarParam()) Params(i)->SetValue(args.GetElement({i}));
    return result;
  }
  if (FOnCallNew) return CallNew(FGetName, Variant::Null());
  return Variant(0);
}

void TzsMethodHelper::SetValue(const Variant& AValue)
{
  if (!FIndexMethod || FIsReadOnly) return;
  if (FOnCall) {
    const int n = ParamCount();
    const std::vector<Variant> stored = StoredArgs();
    // One slot more than there are parameters: with two indexes, elements 0 and 1 hold them and
    // element 2 holds the assigned value.
    Variant params = VarArrayCreate({0, n}, varVariant);
    for (int i = 0; i < n; ++i)
      params.SetElement({i}, Params(i)->Value());
    params.SetElement({n}, AValue);
    TFinally restore([this, &stored] { RestoreArgs(stored); });
    FOnCall(Instance(), FClassRef, FSetName, params);
  } else if (FOnCallNew) {
    CallNew(FSetName, AValue);
  }
}

Variant TzsMethodHelper::ArgValue(int N)
{
  TCallFrame* frame = FFrames.empty() ? nullptr : FFrames.back();
  // The position just past the last parameter stands for the assigned value. With two parameters,
  // ArgValue(2) returns it during an assignment and Null during a read.
  if (N == ParamCount()) return frame ? frame->AssignValue : Variant::Null();
  if (N < 0 || N > ParamCount()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(N));
  // Outside a CallNew call there is no frame, so the parameter itself is read.
  return frame ? frame->Args[size_t(N)] : Params(N)->Value();
}

void TzsMethodHelper::SetArgValue(int N, const Variant& AValue)
{
  if (N < 0 || N >= ParamCount()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(N));
  Params(N)->SetValue(AValue);
  // The frame is updated as well, since it is copied back into the parameters on return and would
  // otherwise undo this change.
  if (!FFrames.empty()) FFrames.back()->Args[size_t(N)] = Params(N)->StoredValue();
}

TzsComponentHelper::TzsComponentHelper(TComponent* AComponent)
    : TzsCustomHelper(AComponent->Name(), fvtClass, AComponent->ClassName()), FComponentValue(AComponent)
{
  FIsReadOnly = true;
}

TComponent* TzsComponentHelper::Component() const
{
  return static_cast<TComponent*>(FComponentValue.AsObject());
}

TzsEventHelper::TzsEventHelper(const QString& AName, TClass AClassRef, TzsEventClass AEvent)
    : TzsCustomHelper(AName, fvtString, QString()), FClassRef(AClassRef), FEvent(AEvent)
{
}

// Takes the name of a script procedure, or "0" to clear the event. The procedure is wrapped in an
// adapter object whose method is then stored in the object's event property.
void TzsEventHelper::SetValue(const Variant& AValue)
{
  TObject* instance = MemberInstance(FParentValue, FName, false);
  if (!instance) throw EInvalidOperation(QStringLiteral("Cannot assign event %1: no object").arg(FName));
  const TPropInfo* prop = GetPropInfo(instance, FName);
  const QString text = VarToStr(AValue);
  if (text == QLatin1String("0")) {
    if (prop && prop->Kind() == tkMethod) {
      // The property is emptied first, so that it does not refer to an adapter freed on the next
      // line.
      SetMethodProp(instance, prop, TMethod());
      ReleaseAdapters(instance, prop);
    }
    return;
  }
  // The name is looked up in the script that WalkChain set on this helper; an unknown name, or one
  // that is not a procedure, raises.
  auto* handler = dynamic_cast<TzsProcVariable*>(FProgram ? FProgram->Find(text) : nullptr);
  if (!handler) throw Exception(zsMessage(TzsMessage::SEventError));
  if (!FEvent) return;
  // Re-assigning an event replaces its adapter; kept, a handler that assigns
  // an event on every call would add one adapter per call.
  if (prop && prop->Kind() == tkMethod) ReleaseAdapters(instance, prop);
  TzsCustomEvent* adapter = FEvent(instance, handler);
  // Adding the adapter to the script ties its lifetime to it and lets ReleaseAdapters find it
  // again.
  FProgram->Add(QString(), adapter);
  if (prop && prop->Kind() == tkMethod) {
    const TMethod method = adapter->GetMethod();
    SetMethodProp(instance, prop, method);
    // Records the property on the adapter; ReleaseAdapters matches on it, so an unbound adapter
    // would not be found at the next assignment.
    adapter->Bind(prop, method);
  }
}

void TzsEventHelper::ReleaseAdapters(TObject* Instance, const TPropInfo* Prop)
{
  // The adapters bound to this event by this script or the scripts it sees.
  // One that is running its procedure now stays (it goes with its script).
  int depth = 0;
  for (TzsScript* script = FProgram; script && depth < kMaxParentDepth; script = script->Parent(), ++depth) {
    // Collected first and removed afterwards, because removing during the scan would shift the
    // items still to be visited.
    std::vector<TzsCustomEvent*> doomed;
    for (int i = 0; i < script->Count(); ++i) {
      auto* adapter = dynamic_cast<TzsCustomEvent*>(script->ItemAt(i));
      if (adapter && adapter->Instance() == Instance && adapter->BoundProp() == Prop && !adapter->Running())
        doomed.push_back(adapter);
    }
    for (TzsCustomEvent* adapter : doomed) {
      script->Remove(adapter);
      adapter->Free();
    }
  }
}

TzsArrayHelper::TzsArrayHelper(const QString& AName, int DimCount, TzsVarType ATyp, const QString& ATypeName)
    : TzsCustomHelper(AName, ATyp, ATypeName)
{
  // A negative DimCount means the number of dimensions is open: one required index and two
  // optional ones that default to 0, so one helper serves one, two or three indexes.
  const int count = DimCount < 0 ? 3 : DimCount;
  for (int i = 0; i < count; ++i) {
    const bool optional = DimCount < 0 && i > 0;
    auto* param = new TzsParamItem(QString(), fvtInt, QString(), optional, false);
    if (optional) param->SetDefValue(Variant(0));
    AddParam(param);
  }
}

// Fills at most `dims` indexes and returns how many the parameters could supply. Callers give up
// when that is fewer than the array has, as with a one-parameter helper on a two-dimensional
// array.
int TzsArrayHelper::Indices(int (&indices)[3], int dims)
{
  const int n = std::min(dims, ParamCount());
  for (int i = 0; i < n; ++i)
    indices[i] = Params(i)->Value().AsInteger();
  return n;
}

Variant TzsArrayHelper::Value()
{
  // An array held by a variable is read in place through its storage; one that came from
  // elsewhere, such as a function result, is taken from the parent value.
  const Variant& stored =
      FParentRef && FParentRef->ItemKind() == TzsItemKind::Storage ? *FParentRef->PValue() : FParentValue;
  const int dims = stored.DimCount();
  if (dims < 1 || dims > 3) return Variant::Null();
  int indices[3] = {0, 0, 0};
  if (Indices(indices, dims) < dims) return Variant::Null();
  return stored.GetElement(std::span<const int>(indices, size_t(dims)));
}

void TzsArrayHelper::SetValue(const Variant& AValue)
{
  // Only an array in a variable's storage can be changed. For any other parent the assignment is
  // ignored.
  if (!FParentRef || FParentRef->ItemKind() != TzsItemKind::Storage) return;
  // Must stay a reference: the element is set in the variable's own array, not in a copy.
  Variant& stored = *FParentRef->PValue();
  const int dims = stored.DimCount();
  if (dims < 1 || dims > 3) return;
  int indices[3] = {0, 0, 0};
  if (Indices(indices, dims) < dims) return;
  stored.SetElement(std::span<const int>(indices, size_t(dims)), AValue);
}

TzsStringHelper::TzsStringHelper(const QString& AName) : TzsCustomHelper(AName, fvtChar, QString())
{
  AddParam(new TzsParamItem(QStringLiteral("Index"), fvtInt, QString(), false, false));
}

Variant TzsStringHelper::Value()
{
  const QString text = VarToStr(FParentValue);
  return Variant(text[CheckedCharIndex(text, Params(0)->Value()) - 1]);
}

void TzsStringHelper::SetValue(const Variant& AValue)
{
  QString text = VarToStr(FParentValue);
  const int index = CheckedCharIndex(text, Params(0)->Value());
  text[index - 1] = FirstChar(AValue);
  // The change was made on a copy of the text, so it takes effect only by assigning the whole text
  // back to the parent.
  if (FParentRef) FParentRef->SetValue(text);
}

// --- designators ------------------------------------------------------------------------------

void TzsDesignatorItem::AddArg(TzsCustomExpression* Arg)
{
  Add(Arg);
}

TzsDesignator::TzsDesignator(TzsScript* AProgram)
    : TzsCustomVariable(QString(), fvtInt, QString()), FMainProg(AProgram->FindMainProg()), FProgram(AProgram)
{
  FItemKind = TzsItemKind::Designator;
  AProgram->SetUseClassLateBinding(FMainProg->UseClassLateBinding());
}

TzsDesignatorItem* TzsDesignator::AddElement(TzsCustomVariable* ARef, const QString& ASourcePos)
{
  auto* element = new TzsDesignatorItem(ARef, ASourcePos);
  Add(element);
  return element;
}

// To be called once the elements are complete. Takes type and write access from the last element,
// then recognises the short forms and fills the references their designator classes rely on.
void TzsDesignator::Finalize()
{
  const int n = Count();
  if (n == 0) return;
  TzsCustomVariable* last = Elements(n - 1)->Ref();
  if (!last) return;
  FTyp = last->Typ();
  FTypeName = last->TypeName();
  // A constructor call yields an object, whose class name comes from the element before it:
  // TList.Create gets type fvtClass and type name TList.
  if (FTyp == fvtConstructor) {
    FTyp = fvtClass;
    TzsCustomVariable* before = n > 1 ? Elements(n - 2)->Ref() : nullptr;
    FTypeName = before ? before->TypeName() : QString();
  }
  FIsReadOnly = last->IsReadOnly();

  FKind = dkOther;
  auto* first = dynamic_cast<TzsVariable*>(Elements(0)->Ref());
  if (!first) return;
  if (n == 1) {
    FKind = dkVariable;
    // The argument count ensures that Args(0) exists and tells an index such as s[2] from a member
    // without arguments.
    FRefItem = first;
  } else if (n == 2 && dynamic_cast<TzsStringVariable*>(first) && Elements(1)->Count() > 0) {
    FKind = dkStringArray;
    FRefItem = first;
    FRef1 = Elements(1)->Args(0);
  } else if (n == 2 && first->Typ() == fvtArray && first->RefItem() &&
             first->RefItem()->ItemKind() == TzsItemKind::Helper) {
    FKind = dkArray;
    FRefItem = first;
    FRef1 = first->RefItem();
    FRef2 = Elements(1);
  }
}

// Takes over the result of a late build. The elements are swapped, not copied, so FRef1 and FRef2,
// which may point at those elements and their arguments, remain valid after the donor is gone.
void TzsDesignator::Borrow(TzsDesignator& ADesignator)
{
  FItems.swap(ADesignator.FItems);
  FKind = ADesignator.FKind;
  FRef1 = ADesignator.FRef1;
  FRef2 = ADesignator.FRef2;
  FTyp = ADesignator.FTyp;
  FTypeName = ADesignator.FTypeName;
  FIsReadOnly = ADesignator.FIsReadOnly;
  FRefItem = ADesignator.FRefItem;
}

// Binds on first use and then drops the source, so later uses go straight to the elements. If the
// build raises, the source stays and the next use tries again.
void TzsDesignator::BindLate()
{
  if (!FLateBindingXmlSource) return;
  std::unique_ptr<TzsDesignator> built = zsProgramBuilder().BuildLateDesignator(*this);
  Borrow(*built);
  FLateBindingXmlSource.reset();
}

Variant TzsDesignator::Value()
{
  BindLate();
  return WalkChain(nullptr);
}

void TzsDesignator::SetValue(const Variant& AValue)
{
  BindLate();
  WalkChain(&AValue);
}

// Reads every element in turn; with AssignValue given, the last one is assigned instead of read.
// For a.Items[2].Name := 'x', a and Items are read and only Name receives SetValue.
Variant TzsDesignator::WalkChain(const Variant* AssignValue)
{
  Variant value = Variant::Null();
  TzsCustomVariable* ref = nullptr;
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    TzsDesignatorItem* element = Elements(i);
    TzsCustomVariable* item = element->Ref();
    const bool last = i == n - 1;
    if (!item) throw EInvalidOperation(QStringLiteral("Designator element without an item"));

    // A nested designator evaluates its own chain, arguments included, so none of the preparation
    // below applies to it.
    if (item->ItemKind() == TzsItemKind::Designator) {
      ref = item;
      if (last && AssignValue)
        item->SetValue(*AssignValue);
      else
        value = item->Value();
      continue;
    }

    // A recursive call: keep the caller's locals and restore them afterwards.
    std::vector<std::pair<TzsCustomVariable*, Variant>> saved;
    if (item->ItemKind() == TzsItemKind::Procedure && static_cast<TzsProcVariable*>(item)->Executing()) {
      TzsScript* local = static_cast<TzsProcVariable*>(item)->Prog();
      for (int k = 0; k < local->Count(); ++k)
        if (auto* variable = dynamic_cast<TzsCustomVariable*>(local->ItemAt(k)))
          if (dynamic_cast<TzsVariable*>(variable) || dynamic_cast<TzsParamItem*>(variable))
            saved.emplace_back(variable, variable->StoredValue());
      for (int k = 0; k < item->ParamCount(); ++k)
        saved.emplace_back(item->Params(k), item->Params(k)->StoredValue());
    }
    // Runs explicitly before var results are handed back, and again from TFinally in case
    // something raised earlier. Clearing the list makes the second run do nothing.
    auto restoreLocals = [&saved] {
      for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        it->first->SetStoredValue(it->second);
      saved.clear();
    };
    TFinally restore(restoreLocals);

    // Parameters beyond the arguments supplied are left as they are, and surplus arguments are not
    // evaluated.
    const int argCount = std::min(item->ParamCount(), element->Count());
    if (argCount > 0) {
      // All arguments are evaluated before any parameter is set, because an argument may call the
      // same routine. In f(1, f(2, 3)), storing 1 at once would let the inner call overwrite it
      // with 2.
      TArgBuffer args(argCount);
      for (int k = 0; k < argCount; ++k) {
        TzsCustomExpression* arg = element->Args(k);
        if (!arg)
          args[k] = Variant::Null();
        else
          args[k] = item->IsMacro() ? Variant(arg->Source()) : arg->Value();
      }
      for (int k = 0; k < argCount; ++k)
        item->Params(k)->SetValue(args[k]);
    }

    // The helper works on the element before it: `ref` allows writing back to it, `value` is what
    // it returned. Both are null for the first element.
    if (item->ItemKind() == TzsItemKind::Helper) {
      auto* helper = static_cast<TzsCustomHelper*>(item);
      helper->SetParentRef(ref);
      helper->SetParentValue(value);
      helper->SetProg(FProgram);
    }
    ref = item;
    if (last && AssignValue) {
      item->SetValue(*AssignValue);
    } else {
      // Inner elements must deliver a result, as the next element works on it; only the last may
      // go without one.
      item->SetNeedResult(last ? FNeedResult : true);
      value = item->Value();
    }
    // Var arguments take what the routine left once the caller's locals are
    // back; restored afterwards, a recursive call's results would be lost.
    std::vector<std::pair<TzsCustomExpression*, Variant>> varResults;
    for (int k = 0; k < argCount; ++k) {
      TzsParamItem* param = item->Params(k);
      if (param->IsVarParam() && element->Args(k)) varResults.emplace_back(element->Args(k), param->Value());
    }
    restoreLocals();
    for (const auto& [arg, result] : varResults)
      arg->SetValue(result);
  }
  return value;
}

// Goes straight to the variable, without walking or late binding, so FRefItem must have been set
// by Finalize.
Variant TzsVariableDesignator::Value()
{
  return FRefItem->Value();
}

void TzsVariableDesignator::SetValue(const Variant& AValue)
{
  FRefItem->SetValue(AValue);
}

Variant TzsStringDesignator::Value()
{
  const QString text = VarToStr(FRefItem->Value());
  return Variant(text[CheckedCharIndex(text, FRef1->Value()) - 1]);
}

void TzsStringDesignator::SetValue(const Variant& AValue)
{
  // Edits the variable's own text in place. The cast relies on Finalize having chosen this form
  // only for a TzsStringVariable.
  QString& text = static_cast<TzsStringVariable*>(FRefItem)->Str();
  const int index = CheckedCharIndex(text, FRef1->Value());
  text[index - 1] = FirstChar(AValue);
}

TzsCustomHelper* TzsArrayDesignator::PrepareHelper()
{
  auto* helper = static_cast<TzsCustomHelper*>(FRef1);
  helper->SetParentRef(FRefItem);
  // The array is reached through the parent reference, so handing over its value would be
  // needless; Null also clears what an earlier use left behind.
  helper->SetParentValue(Variant::Null());
  helper->SetProg(FProgram);
  const int n = std::min(helper->ParamCount(), FRef2->Count());
  for (int i = 0; i < n; ++i)
    helper->Params(i)->SetValue(Variant(FRef2->Args(i)->Value().AsInteger()));
  return helper;
}

Variant TzsArrayDesignator::Value()
{
  return PrepareHelper()->Value();
}

void TzsArrayDesignator::SetValue(const Variant& AValue)
{
  PrepareHelper()->SetValue(AValue);
}

// --- sets -------------------------------------------------------------------------------------

Variant TzsSetExpression::Value()
{
  // A missing entry marks a range and becomes Null: [1, 3..5] is held as 1, 3, none, 5 and yields
  // four elements. An empty set gives the bounds 0 to -1.
  const int n = Count();
  Variant result = VarArrayCreate({0, n - 1}, varVariant);
  for (int i = 0; i < n; ++i) {
    auto* entry = static_cast<TzsCustomVariable*>(Items(i));
    result.SetElement({i}, entry ? entry->Value() : Variant::Null());
  }
  return result;
}

// Tests membership, with both ends of a range included. For 4 in [1, 3..5], entry 1 is compared
// and fails, then 3, none, 5 is recognised as a range and matches.
bool TzsSetExpression::Check(const Variant& AValue)
{
  const int n = Count();
  auto entry = [this](int i) { return static_cast<TzsCustomVariable*>(Items(i)); };
  for (int i = 0; i < n;) {
    TzsCustomVariable* e = entry(i);
    if (e && i + 2 < n && !entry(i + 1) && entry(i + 2)) {
      if (AValue >= e->Value() && AValue <= entry(i + 2)->Value()) return true;
      // Skips start, marker and end together, so the end is not compared again as a single value.
      // A reversed range such as 5..3 therefore matches nothing.
      i += 3;
      continue;
    }
    if (e && AValue == e->Value()) return true;
    ++i;
  }
  return false;
}

}  // namespace velmora
