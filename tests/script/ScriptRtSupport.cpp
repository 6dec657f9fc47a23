/*
 * Builds run-time script objects by hand, without compiling text, and serves the bindings that
 * tests call through them. Designators and procedures are assembled from variables, constants and
 * C++ lambdas. The module's constructor declares types, classes and functions on a script and
 * points them at four callbacks, which pick their action by class and upper-case name. The
 * callbacks append what they receive to one shared log, so a test can check both the result and
 * the route a call took.
 */
#include "ScriptRtSupport.h"

namespace zstest {

// Builds a plain designator first, because the class to return depends on the Kind read after
// Finalize. For the typed kinds a second object borrows the contents of the first, which is then
// freed. The caller owns the result.
TzsDesignator* MakeDesignator(TzsScript* script, std::initializer_list<TzsCustomVariable*> items,
                              std::initializer_list<Variant> lastArgs)
{
  auto* d = new TzsDesignator(script);
  for (TzsCustomVariable* item : items)
    d->AddElement(item);
  // Arguments go to the last element, so a non-empty lastArgs needs at least one item.
  for (const Variant& arg : lastArgs)
    d->Elements(d->Count() - 1)->AddArg(new TConstExpr(arg));
  d->Finalize();
  TzsDesignator* typed = nullptr;
  switch (d->Kind()) {
    case dkVariable:
      typed = new TzsVariableDesignator(script);
      break;
    case dkStringArray:
      typed = new TzsStringDesignator(script);
      break;
    case dkArray:
      typed = new TzsArrayDesignator(script);
      break;
    // No special class is needed for this kind, so the plain designator itself is returned and
    // must not be freed here.
    case dkOther:
      return d;
  }
  typed->Borrow(*d);
  d->Free();
  return typed;
}

std::unique_ptr<TzsDesignator, TObjectFree> Designator(TzsScript* script,
                                                       std::initializer_list<TzsCustomVariable*> items)
{
  return std::unique_ptr<TzsDesignator, TObjectFree>(MakeDesignator(script, items));
}

std::unique_ptr<TzsDesignator, TObjectFree> Designator(TzsScript* script,
                                                       std::initializer_list<TzsCustomVariable*> items,
                                                       std::initializer_list<Variant> lastArgs)
{
  return std::unique_ptr<TzsDesignator, TObjectFree>(MakeDesignator(script, items, lastArgs));
}

TzsProcVariable* AddProc(TzsScript* script, const QString& name, const QStringList& params, bool isFunc,
                         std::function<void(TzsProcVariable*)> body)
{
  auto* proc = new TzsProcVariable(name, isFunc ? fvtVariant : fvtInt, QString(), script, isFunc);
  // The name is taken by value because the prefix is cut off: "var x" becomes "x", passed by
  // reference.
  for (QString param : params) {
    const bool byRef = param.startsWith("var ");
    if (byRef) param = param.mid(4);
    auto* item = new TzsParamItem(param, fvtVariant, QString(), false, byRef);
    proc->AddParam(item);
    // The same item is both the parameter and a variable of the procedure's program, so the body
    // can find the argument by name.
    proc->Prog()->Add(param, item);
  }
  // The statement keeps its own copy of body and hands it the procedure, giving access to
  // parameters and result at each run.
  proc->Prog()->Statement()->Add(new TLambdaStmt(proc->Prog(), [proc, body] { body(proc); }));
  script->Add(name, proc);
  return proc;
}

void TZsWidget::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Caption);
  VELMORA_PROP(Count);
  VELMORA_PROP(Visible);
  VELMORA_PROP(Ratio);
  VELMORA_PROP(Letter);
  VELMORA_PROP(Big);
  VELMORA_PROP(Data);
  VELMORA_PROP(Shade);
  VELMORA_PROP(Shades);
  VELMORA_PROP(Buddy);
  VELMORA_PROP(OnChange);
  VELMORA_PROP_READONLY(Serial);
}

// One log serves every module instance and is only appended to here, so a test must clear it
// before counting entries.
TCallLog& CallLog()
{
  static TCallLog log;
  return log;
}

// Basic types are declared before the signatures that name them, and TObject before the classes
// that derive from it.
TZsTestModule::TZsTestModule(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  s->AddType("Integer", fvtInt);
  s->AddType("String", fvtString);
  s->AddType("Boolean", fvtBool);
  s->AddType("Variant", fvtVariant);
  s->AddType("Extended", fvtFloat);
  s->AddType("Constructor", fvtConstructor);
  s->AddConst("True", "Boolean", Variant(true));
  s->AddEnum("TZsShade", "shLight, shDark, shDeep");

  TzsClassVariable* object = s->AddClass(TObject::StaticClass(), QString());
  object->AddConstructor("constructor Create", TzsCallMethodNewEvent(this, &TZsTestModule::CallHelper));
  object->AddMethod("procedure Free", TzsCallMethodNewEvent(this, &TZsTestModule::CallHelper));

  TzsClassVariable* widget = s->AddClass(TZsWidget::StaticClass(), "TObject");
  widget->AddMethod("function Sum(a, b: Integer): Integer",
                    TzsCallMethodEvent(this, &TZsTestModule::CallParams));
  widget->AddMethod("procedure Swap(var a, b: Integer)",
                    TzsCallMethodEvent(this, &TZsTestModule::CallParams));
  widget->AddMethod("procedure Ping", TzsCallMethodEvent(this, &TZsTestModule::CallParams));
  widget->AddMethod("procedure Bump(var a: Integer)",
                    TzsCallMethodNewEvent(this, &TZsTestModule::CallHelper));
  widget->AddMethod("function Probe: Integer", TzsCallMethodNewEvent(this, &TZsTestModule::CallHelper));
  // An empty event is passed on purpose: this method is declared but has no callback behind it.
  widget->AddMethod("function Silent: Integer", TzsCallMethodNewEvent());
  widget->AddDefaultProperty("Items", "Integer", "String",
                             TzsCallMethodEvent(this, &TZsTestModule::CallParams));
  widget->AddIndexProperty("Cells", "Integer, Integer", "Variant",
                           TzsCallMethodNewEvent(this, &TZsTestModule::CallHelper));
  // CallHelper has no branch for Fixed, so a call that reaches it is logged and returns 0.
  widget->AddIndexProperty("Fixed", "Integer", "Integer",
                           TzsCallMethodNewEvent(this, &TZsTestModule::CallHelper), true);
  widget->AddProperty("Flag", "Boolean", TzsGetValueEvent(this, &TZsTestModule::GetProp));
  widget->AddProperty("Note", "String", TzsGetValueEvent(this, &TZsTestModule::GetProp),
                      TzsSetValueEvent(this, &TZsTestModule::SetProp));
  // Loses against the published property of the same name.
  widget->AddProperty("Caption", "Integer", TzsGetValueEvent(this, &TZsTestModule::GetProp));
  widget->AddEvent("OnChange", &TZsNotifyAdapter::Make);

  s->AddClass(TZsGadget::StaticClass(), "TZsWidget");
  s->AddMethod("function Twice(x: Integer): Integer", TzsCallMethodEvent(this, &TZsTestModule::CallParams),
               "Math");
  s->AddMethod("macrofunction Quote(Expr: Variant): String",
               TzsCallMethodNewEvent(this, &TZsTestModule::CallHelper), "Other", "Quotes its argument");
}

// Parameter form: arguments arrive as one array, and by-reference results go back by writing into
// it. An unmatched name returns 0.
Variant TZsTestModule::CallParams(TObject* Instance, TClass ClassType, const QString& Name, Variant& Params)
{
  Variant result = Variant(0);
  CallLog().Names << Name;
  CallLog().Params.push_back(Params);
  // Instance may be null for a global function such as Twice; the cast pointer is used only in the
  // widget branches.
  auto* widget = static_cast<TZsWidget*>(Instance);
  if (ClassType == TZsWidget::StaticClass()) {
    if (Name == "SUM") {
      result = Params.GetElement({0}) + Params.GetElement({1});
    } else if (Name == "SWAP") {
      // The first value is saved before it is overwritten: (1, 2) becomes (2, 1).
      const Variant a = Params.GetElement({0});
      Params.SetElement({0}, Params.GetElement({1}));
      Params.SetElement({1}, a);
    } else if (Name == "ITEMS.GET") {
      // An index outside the list reads as an empty string, whereas the write below needs an index
      // that exists.
      result = widget->FItems.value(Params.GetElement({0}).AsInteger());
    } else if (Name == "ITEMS.SET") {
      widget->FItems[Params.GetElement({0}).AsInteger()] = Params.GetElement({1}).AsString();
    }
  } else if (!ClassType && Name == "TWICE") {
    result = Params.GetElement({0}) * Variant(2);
  }
  return result;
}

// Helper form: arguments are read and written one by one through Caller, which also tells whether
// the result is wanted.
Variant TZsTestModule::CallHelper(TObject* Instance, TClass ClassType, const QString& Name,
                                  TzsMethodHelper* Caller)
{
  Variant result = Variant(0);
  CallLog().Names << Name;
  CallLog().NeedResult.push_back(Caller->NeedResult());
  if (ClassType == TObject::StaticClass()) {
    if (Name == "CREATE") {
      // A class found here means a new object is to be made, without an owner. Otherwise Create
      // was called on an existing object, which is returned as it is.
      TClass named = zsConstructedClass(Instance);
      result = named ? Variant(named->Create(nullptr)) : Variant(Instance);
    } else if (Name == "FREE") {
      // Instance must not be touched after this; only the default 0 is returned.
      Instance->Free();
    }
  } else if (ClassType == TZsWidget::StaticClass()) {
    if (Name == "BUMP") {
      Caller->SetArgValue(0, Caller->ArgValue(0) + Variant(1));
    } else if (Name == "PROBE") {
      result = Variant(41);
    } else if (Name == "CELLS.GET") {
      // Both indexes show in the result: Cells[3, 4] reads as 34.
      result = Caller->ArgValue(0) * Variant(10) + Caller->ArgValue(1);
    } else if (Name == "CELLS.SET") {
      // The new value follows the two indexes, hence argument 2.
      CallLog().Params.push_back(Caller->ArgValue(2));
    }
  } else if (!ClassType && Name == "QUOTE") {
    result = QString("<" + Caller->ArgValue(0).AsString() + ">");
  }
  return result;
}

Variant TZsTestModule::GetProp(TObject* Instance, TClass, const QString& Name)
{
  CallLog().Names << Name;
  // Flag is declared Boolean but gets the number 5, so a test can see how the value is converted.
  if (Name == "FLAG") return Variant(5);
  // Note is stored in Caption: writing "x" through SetProp reads back as "x!".
  if (Name == "NOTE") return static_cast<TZsWidget*>(Instance)->Caption() + "!";
  return Variant(0);
}

void TZsTestModule::SetProp(TObject* Instance, TClass, const QString& Name, const Variant& Value)
{
  CallLog().Names << Name;
  if (Name == "NOTE") static_cast<TZsWidget*>(Instance)->SetCaption(Value.AsString());
}

}  // namespace zstest
