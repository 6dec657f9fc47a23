// The script engine as the rest of the system sees it: TzsScript with its
// table of named items (variables, constants, types, enumeration values,
// native classes, native functions, script procedures, binding modules), the
// item classes, the binding contract (TzsRTTIModule, the process-wide list of
// binding module classes, the callback types) and the program builder seam.
//
// Object references in Variants are handles from the process-wide handle
// table (platform/base/ObjectHandles.h): a callback's Instance is always a live
// object, and a script value naming a freed object raises EInvalidPointer
// where it is used instead of reaching freed memory.
//
// A bare class name evaluates to a class reference (a TzsClassReference
// object owned by the class item), never to an object whose construction has
// not run. A constructor callback receives that reference as Instance and
// asks zsConstructedClass(Instance) which class the script named.
//
// A binding module declares into the script in its constructor and answers
// in its callbacks by the registering class and the upper-case member name:
//
//   class TzsIniRTTI : public TzsRTTIModule {
//     VELMORA_CLASS(TzsIniRTTI, TzsRTTIModule)
//    public:
//     explicit TzsIniRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
//     {
//       TzsClassVariable* c = AScript->AddClass(TIniFile::StaticClass(), "TObject");
//       c->AddConstructor("constructor Create(const FileName: String)",
//                         TzsCallMethodEvent(this, &TzsIniRTTI::CallMethod));
//       c->AddMethod("function ReadString(const Section, Ident, Default: String): String",
//                    TzsCallMethodEvent(this, &TzsIniRTTI::CallMethod));
//     }
//    private:
//     Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, Variant& Params);
//   };
//
// The library's ordered start-up calls zsStartScriptEngine() and then
// zsRegisterBindingModule<...>() for each module in unit order.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Method.h"
#include "platform/base/Object.h"
#include "platform/base/Variant.h"
#include "script/zs_ilparser.h"
#include "script/zs_typeutils.h"

namespace velmora {

class TStream;
class TzsScript;
class TzsStatement;
class TzsCustomHelper;
class TzsPropertyHelper;
class TzsMethodHelper;
class TzsDesignator;
class TzsProcVariable;
class TzsClassVariable;
class TzsXMLItem;
class TzsILParser;
class TPropInfo;

// The owner mark of registered items (see TzsScript::AddedBy): whoever
// registered them. zsBindingsMark() marks what binding modules registered.
using TzsOwnerMark = const void*;
TzsOwnerMark zsBindingsMark();

// --- binding callbacks ----------------------------------------------------
// Instance: the object the member is used on (none for global functions);
// ClassType: the class under which the member was registered (none for
// global functions); names arrive in upper case, index properties with
// ".GET" / ".SET" appended.
using TzsGetValueEvent = TMethodPtr<Variant(TObject* Instance, TClass ClassType, const QString& PropName)>;
using TzsSetValueEvent =
    TMethodPtr<void(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value)>;
using TzsGetValueNewEvent = TMethodPtr<Variant(TObject* Instance, TClass ClassType, const QString& PropName,
                                               TzsPropertyHelper* Caller)>;
using TzsSetValueNewEvent = TMethodPtr<void(TObject* Instance, TClass ClassType, const QString& PropName,
                                            const Variant& Value, TzsPropertyHelper* Caller)>;
// Params: a variant array with one element per declared parameter (one more,
// the assigned value, for ".SET"); not an array when there are none. Elements
// of var parameters written by the callback go back to the script.
using TzsCallMethodEvent =
    TMethodPtr<Variant(TObject* Instance, TClass ClassType, const QString& MethodName, Variant& Params)>;
using TzsCallMethodNewEvent = TMethodPtr<Variant(TObject* Instance, TClass ClassType,
                                                 const QString& MethodName, TzsMethodHelper* Caller)>;
using TzsRunLineEvent =
    TMethodPtr<void(TzsScript* Sender, const QString& UnitName, const QString& SourcePos)>;
using TzsGetUnitEvent = TMethodPtr<void(TzsScript* Sender, const QString& UnitName, QString& UnitText)>;
using TzsPulseEvent = TMethodPtr<void(TzsScript* Sender)>;
using TzsGetVariableValueEvent =
    TMethodPtr<Variant(const QString& VarName, TzsVarType VarTyp, const Variant& OldValue)>;

// --- item lists -------------------------------------------------------------

// A list of objects it owns (entries may be empty).
class TzsItemList : public TObject {
  VELMORA_CLASS(TzsItemList, TObject)

 public:
  TzsItemList() = default;
  ~TzsItemList() override;

  // Frees every item, then empties the list.
  virtual void Clear();
  void Add(TObject* Item) { FItems.push_back(Item); }
  // Takes the item out without freeing it.
  void Remove(TObject* Item);
  int Count() const { return int(FItems.size()); }
  TObject* Items(int Index) const { return FItems[size_t(Index)]; }

 protected:
  void FreeItems();

  std::vector<TObject*> FItems;
};

class TzsParamItem;

// Parent chains of scripts are built by code; walks along them stop after
// this many steps, so a cycle cannot make a lookup endless.
inline constexpr int kMaxParentDepth = 1000;

// What an item is, for the run-time paths that branch on it without a cast.
enum class TzsItemKind : quint8 {
  Other,
  Storage,  // a variable or parameter whose stored value is the value
  Procedure,
  Helper,
  Designator,
};

// The base of every named script item; its own items are its parameters.
class TzsCustomVariable : public TzsItemList {
  VELMORA_CLASS(TzsCustomVariable, TzsItemList)

 public:
  TzsCustomVariable() : TzsCustomVariable(QString(), fvtVariant, QString()) {}
  TzsCustomVariable(const QString& AName, TzsVarType ATyp, const QString& ATypeName);

  // The value; reading a procedure or a method calls it.
  virtual Variant Value();
  // Assigns the value; read-only items ignore it.
  virtual void SetValue(const Variant& AValue);
  // The stored value itself, bypassing hooks, calls and the read-only flag
  // (loop counters, saving the locals of a recursive call).
  virtual Variant StoredValue() const { return FValue; }
  virtual void SetStoredValue(const Variant& AValue) { FValue = AValue; }
  // Address of the stored value.
  Variant* PValue() { return &FValue; }

  const QString& Name() const { return FName; }
  const QString& UppercaseName() const { return FUppercaseName; }
  TzsVarType Typ() const { return FTyp; }
  void SetTyp(TzsVarType Value) { FTyp = Value; }
  const QString& TypeName() const { return FTypeName; }
  void SetTypeName(const QString& Value) { FTypeName = Value; }
  TzsTypeRec TypeRec() const { return {FTyp, FTypeName}; }
  // "Integer", "Boolean", "Extended", "Char", "String", "Array", "Int64";
  // the type name for classes and enumerations; "Variant" otherwise.
  QString GetFullTypeName() const;

  TzsOwnerMark AddedBy() const { return FAddedBy; }
  void SetAddedBy(TzsOwnerMark Value) { FAddedBy = Value; }
  bool IsMacro() const { return FIsMacro; }
  void SetIsMacro(bool Value) { FIsMacro = Value; }
  bool IsReadOnly() const { return FIsReadOnly; }
  void SetIsReadOnly(bool Value) { FIsReadOnly = Value; }
  bool NeedResult() const { return FNeedResult; }
  void SetNeedResult(bool Value) { FNeedResult = Value; }
  TzsItemKind ItemKind() const { return FItemKind; }
  TzsCustomVariable* RefItem() const { return FRefItem; }
  void SetRefItem(TzsCustomVariable* Value) { FRefItem = Value; }
  const QString& SourcePos() const { return FSourcePos; }
  void SetSourcePos(const QString& Value) { FSourcePos = Value; }
  const QString& SourceUnit() const { return FSourceUnit; }
  void SetSourceUnit(const QString& Value) { FSourceUnit = Value; }
  TzsGetVariableValueEvent OnGetVarValue() const { return FOnGetVarValue; }
  void SetOnGetVarValue(TzsGetVariableValueEvent Value) { FOnGetVarValue = Value; }

  int ParamCount() const { return Count(); }
  TzsParamItem* Params(int Index) const;
  void AddParam(TzsParamItem* Param);
  int GetNumberOfRequiredParams() const;
  // Moves the parameters of `Source` into this item (Source keeps none).
  void TakeParams(TzsCustomVariable& Source);

 protected:
  TzsOwnerMark FAddedBy = nullptr;
  bool FIsMacro = false;
  bool FIsReadOnly = false;
  QString FName;
  bool FNeedResult = true;
  TzsCustomVariable* FRefItem = nullptr;
  QString FSourcePos;
  QString FSourceUnit;
  TzsVarType FTyp;
  QString FTypeName;
  QString FUppercaseName;
  Variant FValue;
  TzsGetVariableValueEvent FOnGetVarValue;
  TzsItemKind FItemKind = TzsItemKind::Other;
};

// A variable or constant: assignments convert to the static type.
class TzsVariable : public TzsCustomVariable {
  VELMORA_CLASS(TzsVariable, TzsCustomVariable)

 public:
  TzsVariable(const QString& AName, TzsVarType ATyp, const QString& ATypeName);
  Variant Value() override;
  void SetValue(const Variant& AValue) override;
};

// A type name.
class TzsTypeVariable : public TzsCustomVariable {
  VELMORA_CLASS(TzsTypeVariable, TzsCustomVariable)

 public:
  using TzsCustomVariable::TzsCustomVariable;
};

// A string variable kept as a native string so single characters can be
// read and changed in place.
class TzsStringVariable : public TzsVariable {
  VELMORA_CLASS(TzsStringVariable, TzsVariable)

 public:
  TzsStringVariable(const QString& AName, TzsVarType ATyp, const QString& ATypeName);
  Variant Value() override;
  // Stores the value's text; ignores the read-only flag.
  void SetValue(const Variant& AValue) override;
  Variant StoredValue() const override { return FStr; }
  void SetStoredValue(const Variant& AValue) override { FStr = VarToStr(AValue); }
  QString& Str() { return FStr; }

 private:
  QString FStr;
};

// A parameter of a function, method or procedure.
class TzsParamItem : public TzsCustomVariable {
  VELMORA_CLASS(TzsParamItem, TzsCustomVariable)

 public:
  TzsParamItem(const QString& AName, TzsVarType ATyp, const QString& ATypeName, bool AIsOptional,
               bool AIsVarParam);
  const Variant& DefValue() const { return FDefValue; }
  void SetDefValue(const Variant& Value) { FDefValue = Value; }
  bool IsOptional() const { return FIsOptional; }
  void SetIsOptional(bool Value) { FIsOptional = Value; }
  bool IsVarParam() const { return FIsVarParam; }

 private:
  Variant FDefValue = Variant::Null();
  bool FIsOptional;
  bool FIsVarParam;
};

// The base of expressions: evaluates to a value; designators that can be
// written also take assignments (var arguments write through them).
class TzsCustomExpression : public TzsCustomVariable {
  VELMORA_CLASS(TzsCustomExpression, TzsCustomVariable)

 public:
  using TzsCustomVariable::TzsCustomVariable;
  // The expression's source text (what a macro function receives).
  const QString& Source() const { return FSource; }
  void SetSource(const QString& Value) { FSource = Value; }

 private:
  QString FSource;
};

// A statement and at the same time a block: its own items are child
// statements. The base class runs its children as a block; each statement
// kind overrides Execute.
class TzsStatement : public TzsItemList {
  VELMORA_CLASS(TzsStatement, TzsItemList)

 public:
  TzsStatement(TzsScript* AProgram, const QString& AUnitName, const QString& ASourcePos);
  // Runs the children in order, stopping when the script is terminated
  // (checked before each child) or a child set break, continue or exit.
  virtual void Execute();

  TzsScript* Program() const { return FProgram; }
  const QString& SourcePos() const { return FSourcePos; }
  const QString& UnitName() const { return FUnitName; }
  TzsStatement* Statements(int Index) const { return static_cast<TzsStatement*>(Items(Index)); }

 protected:
  TzsScript* FProgram;
  QString FSourcePos;
  QString FUnitName;
};

// The most bytes one string, array or memory stream that a script makes may
// take; process-wide, 256 MiB unless set. A script asking for more gets an
// EOutOfMemory error ("Out of memory") at once, before anything is
// allocated, so that a script cannot exhaust the host's memory.
qint64 zsMaxScriptAllocation();
void zsSetMaxScriptAllocation(qint64 Bytes);
// Raises EOutOfMemory when `Bytes` (negative: more than any bound) is over
// the bound.
void zsCheckScriptAllocation(qint64 Bytes);
// The same for a text of `Length` UTF-16 units.
void zsCheckScriptText(qint64 Length);
// l + r for a script: two texts are joined only within the bound.
Variant zsCheckedSum(const Variant& l, const Variant& r);

// Raised when script procedures nest deeper than TzsProcVariable::kMaxCallDepth
// (endless recursion in a script), before the native stack runs out.
VELMORA_DECLARE_EXCEPTION(EzsStackOverflow, Exception)

// A script procedure or function with its own local script.
class TzsProcVariable : public TzsCustomVariable {
  VELMORA_CLASS(TzsProcVariable, TzsCustomVariable)

 public:
  // Script calls nested at most this deep on one thread (each level takes
  // a few kilobytes of native stack through statements and expressions).
  static constexpr int kMaxCallDepth = 512;

  TzsProcVariable(const QString& AName, TzsVarType ATyp, const QString& ATypeName, TzsScript* AParent,
                  bool AIsFunc);
  ~TzsProcVariable() override;

  // Runs the body (the caller assigned the parameters); a function's value
  // is its "Result", a procedure's Null.
  Variant Value() override;
  // A procedure takes no assignments.
  void SetValue(const Variant&) override {}

  bool Executing() const { return FExecuting; }
  bool IsFunc() const { return FIsFunc; }
  TzsScript* Prog() const { return FProgram; }

 private:
  bool FExecuting = false;
  bool FIsFunc;
  TzsScript* FProgram;
};

// What a bare class name evaluates to: a reference to the class, owned by
// its class item. Constructor callbacks receive it as Instance.
class TzsClassReference : public TObject {
  VELMORA_CLASS(TzsClassReference, TObject)

 public:
  TzsClassReference() = default;
  explicit TzsClassReference(TClass AClass) : FClassRef(AClass) {}
  TClass ClassRef() const { return FClassRef; }

 private:
  TClass FClassRef = nullptr;
};

// The class a constructor callback is to create: the class that the script
// named when Instance is a class reference, none otherwise.
TClass zsConstructedClass(const TObject* Instance);

class TzsCustomEvent;
// Creates the event adapter of one native event signature for an object and
// a script procedure.
using TzsEventClass = TzsCustomEvent* (*)(TObject* AObject, TzsProcVariable* AHandler);

// A native class made visible to scripts, with its members (helpers).
class TzsClassVariable : public TzsCustomVariable {
  VELMORA_CLASS(TzsClassVariable, TzsCustomVariable)

 public:
  TzsClassVariable(TClass AClass, const QString& AAncestor, TzsScript* AProgram);
  ~TzsClassVariable() override;

  // The type-cast form (one value given) returns the value; otherwise a
  // reference to the class.
  Variant Value() override;
  void SetValue(const Variant&) override {}

  const QString& Ancestor() const { return FAncestor; }
  TClass ClassRef() const { return FClassRef; }
  TzsCustomHelper* DefProperty() const { return FDefProperty; }
  void SetDefProperty(TzsCustomHelper* Value) { FDefProperty = Value; }
  int MembersCount() const { return FMembers.Count(); }
  TzsCustomHelper* Members(int Index) const;
  TzsScript* Prog() const { return FProgram; }

  // Registration (the binding contract).
  TzsMethodHelper* AddMethod(const QString& Syntax, TzsCallMethodNewEvent CallEvent);
  TzsMethodHelper* AddMethod(const QString& Syntax, TzsCallMethodEvent CallEvent);
  TzsMethodHelper* AddConstructor(const QString& Syntax, TzsCallMethodNewEvent CallEvent);
  TzsMethodHelper* AddConstructor(const QString& Syntax, TzsCallMethodEvent CallEvent);
  TzsPropertyHelper* AddProperty(const QString& Name, const QString& Typ, TzsGetValueEvent GetEvent,
                                 TzsSetValueEvent SetEvent = {});
  TzsPropertyHelper* AddPropertyEx(const QString& Name, const QString& Typ, TzsGetValueNewEvent GetEvent,
                                   TzsSetValueNewEvent SetEvent = {});
  TzsMethodHelper* AddIndexProperty(const QString& Name, const QString& Params, const QString& Typ,
                                    TzsCallMethodNewEvent CallEvent, bool AReadOnly = false);
  TzsMethodHelper* AddIndexProperty(const QString& Name, const QString& Params, const QString& Typ,
                                    TzsCallMethodEvent CallEvent, bool AReadOnly = false);
  TzsMethodHelper* AddDefaultProperty(const QString& Name, const QString& Params, const QString& Typ,
                                      TzsCallMethodNewEvent CallEvent, bool AReadOnly = false);
  TzsMethodHelper* AddDefaultProperty(const QString& Name, const QString& Params, const QString& Typ,
                                      TzsCallMethodEvent CallEvent, bool AReadOnly = false);
  void AddEvent(const QString& Name, TzsEventClass AEvent);
  void AddComponent(TComponent* Component);

  // The first member of that name (registration order), else the ancestors'.
  TzsCustomHelper* Find(const QString& Name) const;

 private:
  void AddMember(TzsCustomHelper* Member);
  void AddPublishedProperties();
  QString IndexSyntax(const QString& Name, const QString& Params, const QString& Typ) const;
  TzsMethodHelper* MarkIndex(TzsMethodHelper* Method, bool AReadOnly);

  QString FAncestor;
  TClass FClassRef;
  TzsCustomHelper* FDefProperty = nullptr;
  TzsItemList FMembers;
  std::unordered_map<QString, TzsCustomHelper*, TNameHash, TNameEqual> FMemberIndex;
  TzsScript* FProgram;
  std::unique_ptr<TzsClassReference, TObjectFree> FReference;
  Variant FReferenceValue;
};

// The base of event adapters: holds the native object and the script
// procedure; concrete adapters (one per native event signature) provide the
// native handler. An adapter that is freed while its object still holds its
// handler clears that event property, so the object never calls a freed
// adapter.
class TzsCustomEvent : public TObject {
  VELMORA_CLASS(TzsCustomEvent, TObject)

 public:
  TzsCustomEvent(TObject* AObject, TzsProcVariable* AHandler);
  ~TzsCustomEvent() override;
  // The native handler bound to this adapter, as the event property takes it.
  virtual TMethod GetMethod() = 0;
  TzsProcVariable* Handler() const { return FHandler; }
  // The handler while it exists; none once it has been freed.
  TzsProcVariable* LiveHandler() const;
  TObject* Instance() const { return FInstance; }

  // Runs the procedure with the event's arguments (argument I goes to
  // parameter I); nothing when the procedure is running already. A
  // procedure that declares more parameters than the event passes raises.
  void InvokeHandler(std::span<const TzsConst> Args);
  // Records that the event property `Prop` of the instance now holds `Method`.
  void Bind(const TPropInfo* Prop, const TMethod& Method);
  // The event property given to Bind (none before).
  const TPropInfo* BoundProp() const { return FBoundProp; }
  // True while the adapter runs its procedure (it must not be freed then).
  bool Running() const { return FRunning > 0; }

 protected:
  // Runs the procedure, counted for Running.
  void RunHandler();

  TzsProcVariable* FHandler;
  TObject* FInstance;
  int FRunning = 0;

 private:
  qint64 FInstanceHandle;
  qint64 FHandlerHandle;
  const TPropInfo* FBoundProp = nullptr;
  TMethod FBoundMethod;
};

// A binding module: its constructor declares types, constants,
// enumerations, functions and classes into the script.
class TzsRTTIModule : public TObject {
  VELMORA_CLASS(TzsRTTIModule, TObject)

 public:
  explicit TzsRTTIModule(TzsScript* AScript) : FScript(AScript) {}
  TzsScript* Script() const { return FScript; }

 private:
  TzsScript* FScript;
};

// A binding module class: its name and how to create it for a script.
struct TzsRTTIModuleClass {
  QString Name;
  TzsRTTIModule* (*Create)(TzsScript* AScript) = nullptr;
  bool operator==(const TzsRTTIModuleClass& other) const { return Create == other.Create; }
};
template <class T>
TzsRTTIModuleClass zsModuleClassOf()
{
  return {T::StaticClass()->ClassName(), [](TzsScript* AScript) -> TzsRTTIModule* { return new T(AScript); }};
}

// The process-wide list of binding module classes, in registration order.
// Modules are instantiated for a script in this order, so the library's
// start-up registers them in the order of their units: system functions,
// ini files, platform classes, dialogs, graphics, forms and controls, report
// object model, then the additional objects and database families.
class TzsBindingModuleList {
 public:
  // Appends the class (nothing when it is listed already).
  void Add(const TzsRTTIModuleClass& AClass);
  void Remove(const TzsRTTIModuleClass& AClass);
  int Count() const { return int(FItems.size()); }
  const TzsRTTIModuleClass& Items(int Index) const { return FItems[size_t(Index)]; }

 private:
  std::vector<TzsRTTIModuleClass> FItems;
};

// The module list; nullptr after zsFinalizeScriptEngine.
TzsBindingModuleList* zsBindingModuleClasses();
// Registration entries for the library's ordered start-up and shutdown.
void zsRegisterBindingModule(const TzsRTTIModuleClass& AClass);
void zsUnregisterBindingModule(const TzsRTTIModuleClass& AClass);
template <class T>
void zsRegisterBindingModule()
{
  zsRegisterBindingModule(zsModuleClassOf<T>());
}
// A script that has run AddRTTI, created on first use; others take it as
// parent to see every binding. nullptr after zsFinalizeScriptEngine.
TzsScript* zsGlobalBindingsScript();
// Start-up of the script engine, the first step of the library's ordered
// start-up: registers the four dialects and creates the module list. The
// binding units' modules are registered right after it, in unit order.
void zsStartScriptEngine();
// Shutdown: frees the global bindings script, then the module list; later
// calls of the two functions above give nullptr.
void zsFinalizeScriptEngine();

// The program builder seam: the builder (which turns the intermediate form
// into run-time items) registers its implementation at start-up; TzsScript
// translates the source with TzsILParser and hands the result over.
class TzsProgramBuilder {
 public:
  virtual ~TzsProgramBuilder();
  // Builds the program held in Parser.ILScript() into Script. A build error
  // fills Script's ErrorMsg, ErrorPos and ErrorUnit instead of raising.
  virtual void BuildProgram(TzsScript& Script, TzsILParser& Parser) = 0;
  // Builds, in the designator's script, a designator from the element the
  // designator kept for late binding.
  virtual std::unique_ptr<TzsDesignator> BuildLateDesignator(TzsDesignator& Waiting) = 0;
};
// Installs the builder (replacing any before); nullptr removes it.
void zsSetProgramBuilder(std::unique_ptr<TzsProgramBuilder> Builder);
// The installed builder; raises EInvalidOperation when none is installed.
TzsProgramBuilder& zsProgramBuilder();

// The script engine: a name table, source lines and dialect, the compiled
// main block and an optional parent whose items it sees.
class TzsScript : public TComponent, public TzsCompileHost {
  VELMORA_CLASS(TzsScript, TComponent)

 public:
  explicit TzsScript(TComponent* AOwner);
  ~TzsScript() override;

  // --- the name table ---
  // Inserts the item (owned) under the name; it hides earlier items of the
  // name. A TzsCustomVariable takes the script's AddedBy.
  void Add(const QString& Name, TObject* Item);
  // Takes the item out without freeing it.
  void Remove(TObject* Item);
  int Count() const { return int(FItems.size()); }
  // Entry `Index` in insertion order.
  TObject* ItemAt(int Index) const { return FItems[size_t(Index)].Item; }
  const QString& NameAt(int Index) const { return FItems[size_t(Index)].Name; }
  // Entries in name order (repeated names: the later added first).
  std::vector<std::pair<QString, TObject*>> SortedItems() const;
  // This script, then its parents.
  TzsCustomVariable* Find(const QString& Name) const;
  TzsCustomVariable* FindLocal(const QString& Name) const;
  TzsClassVariable* FindClass(const QString& Name) const;
  // Frees everything but binding modules and their items; empties the main
  // block, the code lines and the error fields. Lines stay.
  void Clear();
  void ClearItems(TzsOwnerMark Owner);
  void RemoveItems(TzsOwnerMark Owner);

  // --- compiling and running ---
  // Translates Lines in SyntaxType and builds the program; false with
  // ErrorMsg, ErrorPos and ErrorUnit set on a syntax or build error. An
  // unregistered dialect raises.
  bool Compile();
  void Execute();
  bool Run();
  bool GetILCode(TStream& Stream);
  bool SetILCode(TStream& Stream);
  Variant CallFunction(const QString& Name, const Variant& Params);
  Variant CallFunction1(const QString& Name, Variant& Params);
  Variant CallFunction2(TzsProcVariable* Func, const Variant& Params);
  // The value of one expression in the script's dialect; a text that does
  // not compile gives its error text and sets EvaluteRiseError.
  Variant Evaluate(const QString& Expression);
  // Stops the running script before its next statement or loop iteration.
  // Another thread may call it while the script runs (the host's watchdog).
  void Terminate();

  // --- registration ---
  virtual void AddType(const QString& TypeName, TzsVarType ParentType);
  virtual TzsClassVariable* AddClass(TClass AClass, const QString& Ancestor);
  virtual void AddConst(const QString& Name, const QString& Typ, const Variant& Value);
  virtual void AddEnum(const QString& Typ, const QString& Names);
  virtual void AddEnumSet(const QString& Typ, const QString& Names);
  virtual void AddComponent(TComponent* Form);
  virtual void AddForm(TComponent* Form) { AddComponent(Form); }
  virtual TzsMethodHelper* AddMethod(const QString& Syntax, TzsCallMethodNewEvent CallEvent,
                                     const QString& Category = QString(),
                                     const QString& Description = QString());
  virtual TzsMethodHelper* AddMethod(const QString& Syntax, TzsCallMethodEvent CallEvent,
                                     const QString& Category = QString(),
                                     const QString& Description = QString());
  virtual void AddObject(const QString& Name, TObject* Obj);
  virtual void AddVariable(const QString& Name, const QString& Typ, const Variant& Value);
  void AddRTTI();
  void ClearRTTI();
  bool HasRTTI() const { return FBindings; }

  // --- debugging ---
  void AddCodeLine(const QString& UnitName, const QString& APos);
  bool IsExecutableLine(int LineN, const QString& UnitName = QString()) const;
  void RunLine(const QString& UnitName, const QString& SourcePos);
  Variant GetVariableValue(const QString& Name) const;
  void SetVariableValue(const QString& Name, const Variant& Value);

  // --- properties ---
  TzsOwnerMark AddedBy() const { return FAddedBy; }
  void SetAddedBy(TzsOwnerMark Value) { FAddedBy = Value; }
  bool BreakCalled() const { return FBreakCalled; }
  void SetBreakCalled(bool Value) { FBreakCalled = Value; }
  bool ContinueCalled() const { return FContinueCalled; }
  void SetContinueCalled(bool Value) { FContinueCalled = Value; }
  bool ExitCalled() const { return FExitCalled.load(std::memory_order_relaxed); }
  void SetExitCalled(bool Value) { FExitCalled.store(Value, std::memory_order_relaxed); }
  bool Terminated() const { return FTerminated.load(std::memory_order_relaxed); }
  void SetTerminated(bool Value) { FTerminated.store(Value, std::memory_order_relaxed); }
  QString ErrorMsg() const override { return FErrorMsg; }
  void SetErrorMsg(const QString& Value) override { FErrorMsg = Value; }
  QString ErrorPos() const override { return FErrorPos; }
  void SetErrorPos(const QString& Value) override { FErrorPos = Value; }
  QString ErrorUnit() const override { return FErrorUnit; }
  void SetErrorUnit(const QString& Value) override { FErrorUnit = Value; }
  bool ExtendedCharset() const override { return FExtendedCharset; }
  void SetExtendedCharset(bool Value) { FExtendedCharset = Value; }
  bool IsRunning() const { return FIsRunning; }
  void SetIsRunning(bool Value) { FIsRunning = Value; }
  const QStringList& Lines() const { return FLines; }
  // The lines as one text, each ended by CR LF.
  QString Text() const;
  void SetLines(const QStringList& Value) { FLines = Value; }
  QStringList& Macros() { return FMacros; }
  bool MainProg() const { return FMainProg; }
  void SetMainProg(bool Value) { FMainProg = Value; }
  TzsGetUnitEvent OnGetILUnit() const { return FOnGetILUnit; }
  void SetOnGetILUnit(TzsGetUnitEvent Value) { FOnGetILUnit = Value; }
  TzsGetUnitEvent OnGetUnit() const { return FOnGetUnit; }
  void SetOnGetUnit(TzsGetUnitEvent Value) { FOnGetUnit = Value; }
  TzsRunLineEvent OnRunLine() const { return FOnRunLine; }
  void SetOnRunLine(TzsRunLineEvent Value) { FOnRunLine = Value; }
  // Runs at most every kPulseInterval of run time while this script, or a
  // local script below it, runs statements: the owner shows progress and may
  // stop the run (Terminate) even in a loop that never ends.
  static constexpr std::chrono::milliseconds kPulseInterval{100};
  TzsPulseEvent OnPulse() const { return FOnPulse; }
  void SetOnPulse(TzsPulseEvent Value) { FOnPulse = Value; }
  TzsGetVariableValueEvent OnGetVarValue() const { return FOnGetVarValue; }
  void SetOnGetVarValue(TzsGetVariableValueEvent Value) { FOnGetVarValue = Value; }
  TzsScript* Parent() const { return FParent; }
  void SetParent(TzsScript* Value) { FParent = Value; }
  TzsScript* ProgRunning() const { return FProgRunning; }
  void SetProgRunning(TzsScript* Value) { FProgRunning = Value; }
  TzsStatement* Statement() const { return FStatement.get(); }
  const QString& SyntaxType() const { return FSyntaxType; }
  void SetSyntaxType(const QString& Value) { FSyntaxType = Value; }
  QStringList IncludePath() const override { return FIncludePath; }
  void SetIncludePath(const QStringList& Value) { FIncludePath = Value; }
  // The source of a used unit from OnGetUnit; false when it is not assigned.
  bool GetUnit(const QString& UnitName, QString& Text) override;
  bool UseClassLateBinding() const { return FUseClassLateBinding; }
  void SetUseClassLateBinding(bool Value) { FUseClassLateBinding = Value; }
  bool EvaluteRiseError() const { return FEvaluteRiseError; }
  // The first script from this one up the parent chain that is a main
  // program, or this one when there is none.
  TzsScript* FindMainProg();

 private:
  struct TEntry {
    QString Name;
    TObject* Item;
  };

  // Frees (from the last entry to the first) every entry for which `doomed` holds.
  template <class Pred>
  void FreeEntries(Pred doomed);
  void ResetProgram();
  Variant CallProc(TzsProcVariable* Func, const Variant* Params, Variant* Back);

  TzsOwnerMark FAddedBy = nullptr;
  bool FBreakCalled = false;
  bool FContinueCalled = false;
  // Terminate may come from another thread while the script runs: the two
  // flags it sets are atomic, and every statement and loop iteration reads
  // them.
  std::atomic<bool> FExitCalled = false;
  QString FErrorMsg;
  QString FErrorPos;
  QString FErrorUnit;
  bool FExtendedCharset = false;
  // Entries in insertion order and, per name, the entries of that name
  // (the last added last); lookups are hashed.
  std::vector<TEntry> FItems;
  std::unordered_map<QString, std::vector<TObject*>, TNameHash, TNameEqual> FIndex;
  bool FIsRunning = false;
  QStringList FLines;
  QStringList FMacros;
  bool FMainProg = false;
  TzsGetUnitEvent FOnGetILUnit;
  TzsGetUnitEvent FOnGetUnit;
  TzsRunLineEvent FOnRunLine;
  TzsPulseEvent FOnPulse;
  // Statements since the clock was last read, and when the pulse last ran.
  unsigned FPulseCount = 0;
  std::chrono::steady_clock::time_point FLastPulse;
  TzsGetVariableValueEvent FOnGetVarValue;
  TzsScript* FParent = nullptr;
  TzsScript* FProgRunning = nullptr;
  bool FBindings = false;
  std::unique_ptr<TzsStatement, TObjectFree> FStatement;
  QString FSyntaxType;
  std::atomic<bool> FTerminated = false;
  std::map<QString, std::set<int>> FUnitLines;
  QStringList FIncludePath;
  bool FUseClassLateBinding = false;
  bool FEvaluteRiseError = false;
};

}  // namespace velmora
