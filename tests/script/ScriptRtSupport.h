// Test scaffolding for the run-time model: small expressions and statements
// (the real ones come from the program builder), a reflected test class and
// a binding module that serves it.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>

#include "platform/base/Component.h"
#include "platform/base/TypInfo.h"
#include "script/zs_designators.h"
#include "script/zs_iinterpreter.h"

namespace zstest {

using namespace velmora;

// A constant with a source text.
class TConstExpr : public TzsCustomExpression {
 public:
  explicit TConstExpr(const Variant& value, const QString& source = QString())
      : TzsCustomExpression(QString(), fvtVariant, QString())
  {
    FValue = value;
    SetSource(source);
  }
};

// An expression computed by a function; assignments go to `set` when given.
class TFuncExpr : public TzsCustomExpression {
 public:
  explicit TFuncExpr(std::function<Variant()> get, std::function<void(const Variant&)> set = {})
      : TzsCustomExpression(QString(), fvtVariant, QString()), FGet(std::move(get)), FSet(std::move(set))
  {
  }
  Variant Value() override { return FGet(); }
  void SetValue(const Variant& v) override
  {
    if (FSet) FSet(v);
  }

 private:
  std::function<Variant()> FGet;
  std::function<void(const Variant&)> FSet;
};

// A designator used as an expression: reads it, and writes through it.
class TDesignatorExpr : public TzsCustomExpression {
 public:
  explicit TDesignatorExpr(TzsDesignator* designator)
      : TzsCustomExpression(QString(), fvtVariant, QString()), FDesignator(designator)
  {
  }
  ~TDesignatorExpr() override { FDesignator->Free(); }
  Variant Value() override { return FDesignator->Value(); }
  void SetValue(const Variant& v) override { FDesignator->SetValue(v); }

 private:
  TzsDesignator* FDesignator;
};

// A statement that runs a function (reports its line first, as statements do).
class TLambdaStmt : public TzsStatement {
 public:
  TLambdaStmt(TzsScript* program, std::function<void()> body, const QString& pos = QStringLiteral("1:1"))
      : TzsStatement(program, QString(), pos), FBody(std::move(body))
  {
  }
  void Execute() override
  {
    FProgram->RunLine(FUnitName, FSourcePos);
    if (FProgram->Terminated()) return;
    FBody();
  }

 private:
  std::function<void()> FBody;
};

// A designator over `items`, finalized; a variable designator when its kind says so.
TzsDesignator* MakeDesignator(TzsScript* script, std::initializer_list<TzsCustomVariable*> items,
                              std::initializer_list<Variant> lastArgs = {});
std::unique_ptr<TzsDesignator, TObjectFree> Designator(TzsScript* script,
                                                       std::initializer_list<TzsCustomVariable*> items);
// The same with constant arguments for the last element, added before finalizing.
std::unique_ptr<TzsDesignator, TObjectFree> Designator(TzsScript* script,
                                                       std::initializer_list<TzsCustomVariable*> items,
                                                       std::initializer_list<Variant> lastArgs);

// A script procedure with parameters named `params` (by-reference when the
// name starts with "var "), body `body` and, for a function, a "Result".
TzsProcVariable* AddProc(TzsScript* script, const QString& name, const QStringList& params, bool isFunc,
                         std::function<void(TzsProcVariable*)> body);

VELMORA_ENUM(TZsShade, shLight, shDark, shDeep)
VELMORA_SET(TZsShades, TZsShade)

// The reflected test class.
class TZsWidget : public TComponent {
  VELMORA_CLASS(TZsWidget, TComponent)

 public:
  explicit TZsWidget(TComponent* AOwner) : TComponent(AOwner) {}
  static void DeclareProperties(TPublisher& P);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& v) { FCaption = v; }
  qint32 Count() const { return FCount; }
  void SetCount(qint32 v) { FCount = v; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  double Ratio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  QChar Letter() const { return FLetter; }
  void SetLetter(QChar v) { FLetter = v; }
  qint64 Big() const { return FBig; }
  void SetBig(qint64 v) { FBig = v; }
  Variant Data() const { return FData; }
  void SetData(const Variant& v) { FData = v; }
  TZsShade Shade() const { return FShade; }
  void SetShade(TZsShade v) { FShade = v; }
  TZsShades Shades() const { return FShades; }
  void SetShades(TZsShades v) { FShades = v; }
  TZsWidget* Buddy() const { return FBuddy; }
  void SetBuddy(TZsWidget* v) { FBuddy = v; }
  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent v) { FOnChange = v; }
  qint32 Serial() const { return 77; }

  QStringList FItems{"zero", "one", "two"};

 private:
  QString FCaption;
  qint32 FCount = 0;
  bool FVisible = true;
  double FRatio = 0;
  QChar FLetter = u'a';
  qint64 FBig = 0;
  Variant FData;
  TZsShade FShade = shLight;
  TZsShades FShades;
  TZsWidget* FBuddy = nullptr;
  TNotifyEvent FOnChange;
};

class TZsGadget : public TZsWidget {
  VELMORA_CLASS(TZsGadget, TZsWidget)

 public:
  using TZsWidget::TZsWidget;
};

// A class whose name makes it a form for AddComponent.
class TForm : public TComponent {
  VELMORA_CLASS(TForm, TComponent)

 public:
  using TComponent::TComponent;
};
class TZsForm : public TForm {
  VELMORA_CLASS(TZsForm, TForm)

 public:
  using TForm::TForm;
};

// Event adapter for TNotifyEvent properties.
class TZsNotifyAdapter : public TzsCustomEvent {
 public:
  using TzsCustomEvent::TzsCustomEvent;
  static TzsCustomEvent* Make(TObject* object, TzsProcVariable* handler)
  {
    return new TZsNotifyAdapter(object, handler);
  }
  TMethod GetMethod() override { return TNotifyEvent(this, &TZsNotifyAdapter::DoEvent).Method(); }
  void DoEvent(TObject* Sender)
  {
    const TzsConst args[] = {TzsConst::ObjectRef(Sender)};
    InvokeHandler(args);
  }
};

// What the test module's callbacks saw.
struct TCallLog {
  QStringList Names;
  std::vector<Variant> Params;  // the Params argument (parameter form) or the set value (helper form)
  std::vector<bool> NeedResult;
  void Clear()
  {
    Names.clear();
    Params.clear();
    NeedResult.clear();
  }
};
TCallLog& CallLog();

// Declares basic types, TObject (with constructor Create and Free), TZsWidget
// (methods, index and default properties, a bound Boolean property, an
// event) and TZsGadget, the global functions Twice and macro Quote, and an
// enumeration.
class TZsTestModule : public TzsRTTIModule {
  VELMORA_CLASS(TZsTestModule, TzsRTTIModule)

 public:
  explicit TZsTestModule(TzsScript* AScript);

 private:
  Variant CallParams(TObject* Instance, TClass ClassType, const QString& Name, Variant& Params);
  Variant CallHelper(TObject* Instance, TClass ClassType, const QString& Name, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& Name);
  void SetProp(TObject* Instance, TClass ClassType, const QString& Name, const Variant& Value);
};

// Registers TZsTestModule for the lifetime of the object.
class TModuleRegistration {
 public:
  TModuleRegistration() { zsRegisterBindingModule<TZsTestModule>(); }
  ~TModuleRegistration() { zsUnregisterBindingModule(zsModuleClassOf<TZsTestModule>()); }
};

}  // namespace zstest
