// Lifetimes between a script and the host: event handlers bound to native
// objects, items removed by owner mark, objects a script frees.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/TypInfo.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_designators.h"
#include "script/zs_ievents.h"

using namespace velmora;

namespace {

// A native object with a notify event.
class TClickTarget : public TComponent {
  VELMORA_CLASS(TClickTarget, TComponent)

 public:
  explicit TClickTarget(TComponent* AOwner) : TComponent(AOwner) {}
  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(OnClick); }
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent v) { FOnClick = v; }
  void Click()
  {
    if (FOnClick) FOnClick(this);
  }

 private:
  TNotifyEvent FOnClick;
};

class TOwnershipModule : public TzsRTTIModule {
  VELMORA_CLASS(TOwnershipModule, TzsRTTIModule)

 public:
  explicit TOwnershipModule(TzsScript* AScript) : TzsRTTIModule(AScript)
  {
    // Scripts report back only through this Print: it appends its argument as text to Output,
    // which the tests join and compare.
    AScript->AddMethod("procedure Print(V: Variant)", TzsCallMethodNewEvent(this, &TOwnershipModule::Call));
    if (TzsClassVariable* c = AScript->AddClass(TClickTarget::StaticClass(), "TComponent"))
      c->AddEvent("OnClick", &TzsNotifyEvent::Make);
  }
  static QStringList& Output()
  {
    // The list is static, so it outlives each module and script; SetUp clears it so that one test
    // does not see the lines of another.
    static QStringList lines;
    return lines;
  }

 private:
  Variant Call(TObject*, TClass, const QString&, TzsMethodHelper* Caller)
  {
    Output() << VarToStr(Caller->ArgValue(0));
    return Variant::Null();
  }
};

class ScriptOwnership : public ::testing::Test {
 protected:
  void SetUp() override
  {
    test::RegisterDialects();
    zsInstallProgramBuilder();
    zsRegisterLibraryBindings();
    // The module class is registered before AddRTTI is called on the new script, so that Print and
    // TClickTarget are known when the test text compiles.
    zsRegisterBindingModule<TOwnershipModule>();
    TOwnershipModule::Output().clear();
    FScript = new TzsScript(nullptr);
    FScript->AddRTTI();
  }
  void TearDown() override
  {
    // The script goes first, while the bindings and the program builder it was set up with are
    // still registered.
    FreeAndNil(FScript);
    zsUnregisterBindingModule(zsModuleClassOf<TOwnershipModule>());
    zsUnregisterLibraryBindings();
    zsSetProgramBuilder(nullptr);
  }
  // Registers, compiles and runs under the owner mark, as a report prepares.
  bool Prepare(const void* owner, TClickTarget& target, const QString& text)
  {
    // The mark is in force for both AddObject and Compile, so Target and the procedures of the
    // text belong to the owner. It is reset before Execute, also when compiling fails.
    FScript->SetAddedBy(owner);
    FScript->AddObject("Target", &target);
    FScript->SetLines(text.split('\n'));
    const bool compiled = FScript->Compile();
    FScript->SetAddedBy(nullptr);
    if (compiled) FScript->Execute();
    return compiled;
  }

  TzsScript* FScript = nullptr;
};

// The main body only binds the handler. Nothing is printed until Click fires the event.
const char kHandlerScript[] =
    "procedure Clicked(Sender: TObject);\nbegin\n  Print('clicked');\nend;\n"
    "begin\n  Target.OnClick := 'Clicked';\nend.";

}  // namespace

TEST_F(ScriptOwnership, ClearingTheOwnersItemsUnbindsTheirEventHandlers)
{
  // Only the address of this variable matters; it serves as the owner mark.
  const char owner = 0;
  TClickTarget target(nullptr);
  // The second round adds Target and Clicked again under the same names, which shows that
  // ClearItems left nothing behind to block them.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Prepare(&owner, target, kHandlerScript)) << FScript->ErrorMsg().toStdString();
    target.Click();
    EXPECT_EQ(TOwnershipModule::Output().join('|').toStdString(), "clicked");
    TOwnershipModule::Output().clear();
    // The handler procedure goes; the object must not call it any more.
    FScript->ClearItems(&owner);
    EXPECT_FALSE(target.OnClick());
    target.Click();
    EXPECT_TRUE(TOwnershipModule::Output().isEmpty());
  }
}

TEST_F(ScriptOwnership, FreedObjectsFailedCallsAndEvaluateLeaveTheScriptUsable)
{
  TClickTarget target(nullptr);
  ASSERT_TRUE(
      Prepare(nullptr, target,
              "var L: TStringList;\nprocedure P(s: String);\nbegin\n  s[1] := 'X';\n  Print(s);\nend;\n"
              "function G(n: Integer): Integer;\nvar k: Integer;\nbegin\n  k := n * 2;\n  if n = 3 then "
              "StrToInt('q');\n  Result := k;\nend;\n"
              "begin\n  L := TStringList.Create;\n  L.Free;\n  try\n    L.Add('x');\n  except\n    "
              "Print(ExceptionClassName);\n  end;\n  P('abc');\nend."))
      << FScript->ErrorMsg().toStdString();
  // Add on the freed list raises EInvalidPointer, which the script catches; P then replaces
  // character 1 of 'abc', giving Xbc.
  EXPECT_EQ(TOwnershipModule::Output().join('|').toStdString(), "EInvalidPointer|Xbc");
  // With n = 3, StrToInt('q') raises inside G and the exception reaches the host. The next call
  // must still work: 4 * 2 = 8.
  EXPECT_THROW(FScript->CallFunction("G", VarArrayOf({3})), Exception);
  EXPECT_EQ(FScript->CallFunction("G", VarArrayOf({4})).AsInteger(), 8);
  EXPECT_EQ(FScript->Evaluate("G(5) + 1").AsInteger(), 11);
  EXPECT_THROW(FScript->Evaluate("G(3)"), Exception);
  EXPECT_EQ(FScript->Evaluate("G(1)").AsInteger(), 2);
  // Text that does not compile is reported differently from a run-time failure: Evaluate returns a
  // string and sets the error flag instead of throwing.
  EXPECT_TRUE(FScript->Evaluate("1 +").IsString());
  EXPECT_TRUE(FScript->EvaluteRiseError());
  FScript->Clear();
  // Library functions still resolve after Clear; Copy counts from 1, so one character at position
  // 2 is b.
  EXPECT_EQ(FScript->Evaluate("Copy('abc', 2, 1)").AsString().toStdString(), "b");
}
