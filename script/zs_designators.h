// Designators and member access: the chains through which scripts read,
// assign and call variables, characters of strings, elements of arrays and
// the members of native objects, and the helpers that are those members
// (published and bound properties, bound methods and index properties,
// components of forms, native events, array and string indexing). Set
// constructors with ranges live here too.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/base/TypInfo.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_xml.h"

namespace velmora {

// --- helpers ------------------------------------------------------------------

// A native member or built-in accessor. The running designator sets the
// element before it (ParentRef), that element's value (ParentValue, usually
// the object) and its own script (Prog) right before it reads or assigns.
class TzsCustomHelper : public TzsCustomVariable {
  VELMORA_CLASS(TzsCustomHelper, TzsCustomVariable)

 public:
  TzsCustomHelper(const QString& AName, TzsVarType ATyp, const QString& ATypeName);

  TzsCustomVariable* ParentRef() const { return FParentRef; }
  void SetParentRef(TzsCustomVariable* Value) { FParentRef = Value; }
  const Variant& ParentValue() const { return FParentValue; }
  void SetParentValue(const Variant& Value) { FParentValue = Value; }
  TzsScript* Prog() const { return FProgram; }
  void SetProg(TzsScript* Value) { FProgram = Value; }

 protected:
  TzsCustomVariable* FParentRef = nullptr;
  Variant FParentValue;
  TzsScript* FProgram = nullptr;
};

// A property: a published property of the instance's class, or one served
// by the binding module's callbacks.
class TzsPropertyHelper : public TzsCustomHelper {
  VELMORA_CLASS(TzsPropertyHelper, TzsCustomHelper)

 public:
  TzsPropertyHelper(const QString& AName, TzsVarType ATyp, const QString& ATypeName, TClass AClassRef,
                    bool AIsPublished);
  Variant Value() override;
  void SetValue(const Variant& AValue) override;

  TClass ClassRef() const { return FClassRef; }
  bool IsPublished() const { return FIsPublished; }
  TzsGetValueEvent OnGetValue() const { return FOnGetValue; }
  void SetOnGetValue(TzsGetValueEvent Value) { FOnGetValue = Value; }
  TzsSetValueEvent OnSetValue() const { return FOnSetValue; }
  void SetOnSetValue(TzsSetValueEvent Value) { FOnSetValue = Value; }
  TzsGetValueNewEvent OnGetValueNew() const { return FOnGetValueNew; }
  void SetOnGetValueNew(TzsGetValueNewEvent Value) { FOnGetValueNew = Value; }
  TzsSetValueNewEvent OnSetValueNew() const { return FOnSetValueNew; }
  void SetOnSetValueNew(TzsSetValueNewEvent Value) { FOnSetValueNew = Value; }

 private:
  // The published property of the instance's class (cached per class).
  const TPropInfo* PublishedProp(const TObject* Instance);

  TClass FClassRef;
  bool FIsPublished;
  TzsGetValueEvent FOnGetValue;
  TzsSetValueEvent FOnSetValue;
  TzsGetValueNewEvent FOnGetValueNew;
  TzsSetValueNewEvent FOnSetValueNew;
  TClass FCachedClass = nullptr;
  const TPropInfo* FCachedProp = nullptr;
};

// A function or method served by a callback; index properties are method
// helpers flagged IndexMethod (read as NAME.GET, assigned as NAME.SET).
class TzsMethodHelper : public TzsCustomHelper {
  VELMORA_CLASS(TzsMethodHelper, TzsCustomHelper)

 public:
  // From a declaration text (read in the context of `AScript`).
  TzsMethodHelper(const QString& ASyntax, const TzsScript* AScript, TClass AClassRef = nullptr);
  // Reading calls the member.
  Variant Value() override;
  // Only index methods take assignments (the ".SET" call).
  void SetValue(const Variant& AValue) override;

  // Argument N of the running call; N = ParamCount() gives the value being
  // assigned in a ".SET" call.
  Variant ArgValue(int N);
  void SetArgValue(int N, const Variant& AValue);

  const QString& Category() const { return FCategory; }
  void SetCategory(const QString& Value) { FCategory = Value; }
  TClass ClassRef() const { return FClassRef; }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& Value) { FDescription = Value; }
  bool IndexMethod() const { return FIndexMethod; }
  void SetIndexMethod(bool Value);
  const QString& Syntax() const { return FSyntax; }
  TzsCallMethodEvent OnCall() const { return FOnCall; }
  void SetOnCall(TzsCallMethodEvent Value) { FOnCall = Value; }
  TzsCallMethodNewEvent OnCallNew() const { return FOnCallNew; }
  void SetOnCallNew(TzsCallMethodNewEvent Value) { FOnCallNew = Value; }

 private:
  TObject* Instance() const;
  struct TCallFrame;
  std::vector<Variant> StoredArgs() const;
  void RestoreArgs(const std::vector<Variant>& Args);
  // A call of the helper-form callback with a frame of its own.
  Variant CallNew(const QString& Name, const Variant& AssignValue);

  QString FCategory;
  TClass FClassRef;
  QString FDescription;
  bool FIndexMethod = false;
  TzsCallMethodEvent FOnCall;
  TzsCallMethodNewEvent FOnCallNew;
  QString FSyntax;
  // The frames of the calls running now, innermost last.
  std::vector<TCallFrame*> FFrames;
  // The names the callbacks receive: plain, with ".GET" and with ".SET".
  QString FGetName;
  QString FSetName;
};

// An owned component of a form, as a member of the form's class.
class TzsComponentHelper : public TzsCustomHelper {
  VELMORA_CLASS(TzsComponentHelper, TzsCustomHelper)

 public:
  explicit TzsComponentHelper(TComponent* AComponent);
  Variant Value() override { return FComponentValue; }
  void SetValue(const Variant&) override {}
  // The component; EInvalidPointer once it has been freed.
  TComponent* Component() const;

 private:
  Variant FComponentValue;
};

// A native event property; assigning a procedure name binds the procedure
// through a new adapter, assigning "0" clears the event.
class TzsEventHelper : public TzsCustomHelper {
  VELMORA_CLASS(TzsEventHelper, TzsCustomHelper)

 public:
  TzsEventHelper(const QString& AName, TClass AClassRef, TzsEventClass AEvent);
  Variant Value() override { return QString(); }
  void SetValue(const Variant& AValue) override;
  TClass ClassRef() const { return FClassRef; }
  TzsEventClass Event() const { return FEvent; }

 private:
  // Frees the adapters bound to the event property Prop of Instance.
  void ReleaseAdapters(TObject* Instance, const TPropInfo* Prop);

  TClass FClassRef;
  TzsEventClass FEvent;
};

// Indexes the variant array stored in the parent reference's variable
// (up to three dimensions).
class TzsArrayHelper : public TzsCustomHelper {
  VELMORA_CLASS(TzsArrayHelper, TzsCustomHelper)

 public:
  // DimCount -1: three integer parameters of which only the first is required.
  TzsArrayHelper(const QString& AName, int DimCount, TzsVarType ATyp, const QString& ATypeName);
  Variant Value() override;
  void SetValue(const Variant& AValue) override;

 private:
  int Indices(int (&indices)[3], int dims);
};

// Indexes the characters of the parent value's text (1-based).
class TzsStringHelper : public TzsCustomHelper {
  VELMORA_CLASS(TzsStringHelper, TzsCustomHelper)

 public:
  explicit TzsStringHelper(const QString& AName);
  Variant Value() override;
  void SetValue(const Variant& AValue) override;
};

// --- designators --------------------------------------------------------------

// One element of a designator: the item it names and the argument
// expressions for that item's parameters (its own items).
class TzsDesignatorItem : public TzsItemList {
  VELMORA_CLASS(TzsDesignatorItem, TzsItemList)

 public:
  TzsDesignatorItem() = default;
  TzsDesignatorItem(TzsCustomVariable* ARef, const QString& ASourcePos) : FRef(ARef), FSourcePos(ASourcePos)
  {
  }
  TzsCustomExpression* Args(int Index) const { return static_cast<TzsCustomExpression*>(Items(Index)); }
  void AddArg(TzsCustomExpression* Arg);

  bool Flag() const { return FFlag; }
  void SetFlag(bool Value) { FFlag = Value; }
  TzsCustomVariable* Ref() const { return FRef; }
  void SetRef(TzsCustomVariable* Value) { FRef = Value; }
  const QString& SourcePos() const { return FSourcePos; }
  void SetSourcePos(const QString& Value) { FSourcePos = Value; }

 private:
  bool FFlag = false;
  TzsCustomVariable* FRef = nullptr;
  QString FSourcePos;
};

enum TzsDesignatorKind { dkOther, dkVariable, dkStringArray, dkArray };

// A chain of member accesses and calls, walked from left to right.
class TzsDesignator : public TzsCustomVariable {
  VELMORA_CLASS(TzsDesignator, TzsCustomVariable)

 public:
  explicit TzsDesignator(TzsScript* AProgram);

  Variant Value() override;
  void SetValue(const Variant& AValue) override;

  TzsDesignatorItem* Elements(int Index) const { return static_cast<TzsDesignatorItem*>(Items(Index)); }
  TzsDesignatorItem* AddElement(TzsCustomVariable* ARef, const QString& ASourcePos = QString());
  // Derives the static type, read-only flag and kind from the elements.
  void Finalize();
  // Exchanges the element lists and takes over kind, references, type,
  // read-only flag and RefItem of `ADesignator`.
  void Borrow(TzsDesignator& ADesignator);

  TzsDesignatorKind Kind() const { return FKind; }
  TzsScript* MainProg() const { return FMainProg; }
  TzsScript* Prog() const { return FProgram; }
  TzsCustomVariable* Ref1() const { return FRef1; }
  TzsDesignatorItem* Ref2() const { return FRef2; }
  // The intermediate-form element kept for late binding (owned); none once built.
  TzsXMLItem* LateBindingXmlSource() const { return FLateBindingXmlSource.get(); }
  void SetLateBindingXmlSource(std::unique_ptr<TzsXMLItem, TObjectFree> Value)
  {
    FLateBindingXmlSource = std::move(Value);
  }

 protected:
  // Builds the chain kept for late binding (first use only).
  void BindLate();
  Variant WalkChain(const Variant* AssignValue);

  TzsDesignatorKind FKind = dkOther;
  TzsScript* FMainProg;
  TzsScript* FProgram;
  TzsCustomVariable* FRef1 = nullptr;
  TzsDesignatorItem* FRef2 = nullptr;
  std::unique_ptr<TzsXMLItem, TObjectFree> FLateBindingXmlSource;
};

// A designator naming one variable.
class TzsVariableDesignator : public TzsDesignator {
  VELMORA_CLASS(TzsVariableDesignator, TzsDesignator)

 public:
  using TzsDesignator::TzsDesignator;
  Variant Value() override;
  void SetValue(const Variant& AValue) override;
};

// A character of a string variable.
class TzsStringDesignator : public TzsDesignator {
  VELMORA_CLASS(TzsStringDesignator, TzsDesignator)

 public:
  using TzsDesignator::TzsDesignator;
  Variant Value() override;
  void SetValue(const Variant& AValue) override;

 private:
  int CheckedIndex(const QString& text);
};

// An element of a declared array variable.
class TzsArrayDesignator : public TzsDesignator {
  VELMORA_CLASS(TzsArrayDesignator, TzsDesignator)

 public:
  using TzsDesignator::TzsDesignator;
  Variant Value() override;
  void SetValue(const Variant& AValue) override;

 private:
  TzsCustomHelper* PrepareHelper();
};

// A set constructor: expressions, an empty entry between two of them
// making them the bounds of a range.
class TzsSetExpression : public TzsCustomVariable {
  VELMORA_CLASS(TzsSetExpression, TzsCustomVariable)

 public:
  TzsSetExpression() : TzsCustomVariable(QString(), fvtVariant, QString()) {}
  // An expression, or nullptr for the range mark.
  void AddEntry(TzsCustomExpression* Entry) { Add(Entry); }
  // A variant array: each entry's value, Null for a range mark.
  Variant Value() override;
  bool Check(const Variant& AValue);
};

}  // namespace velmora
