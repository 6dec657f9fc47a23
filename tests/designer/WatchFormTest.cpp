// The watch list and the evaluate window on a compiled, executed script.
#include <gtest/gtest.h>

#include "designer/vlxWatchForm.h"
#include "platform/widgets/StdCtrls.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_isysrtti.h"
#include "script/zs_languages.h"
#include "support/ScriptedUI.h"

using namespace velmora;

namespace {

// Checks how expressions are evaluated and shown against a small script that has really been
// compiled and run. Before each test the fixture builds the script, which leaves s as 'ab' and n
// as 7, and the tests read these through the value function, the evaluate window and the watch
// list. Without a script, or when it is not running, the result is "not accessible".
class WatchFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    // The languages, the program builder and the system functions are registered once for the
    // suite, before any script compiles.
    zsRegisterStandardLanguages();
    zsInstallProgramBuilder();
    zsRegisterBindingModule<TzsSysFunctions>();
  }
  void SetUp() override
  {
    Script.AddRTTI();
    Script.SetSyntaxType(QStringLiteral("PascalScript"));
    Script.SetLines({QStringLiteral("var s: String; n: Integer;"), QStringLiteral("begin"),
                     QStringLiteral("  s := 'ab'; n := 7;"), QStringLiteral("end.")});
    ASSERT_TRUE(Script.Compile()) << Script.ErrorMsg().toStdString();
    Script.Execute();
  }

  TzsScript Script{nullptr};
};

TEST_F(WatchFormTest, ValueTexts)
{
  struct Case {
    const char* Expression;
    const char* Text;
  };
  // Strings come back in quotes, Booleans and Null as words, and n + 1 gives 8 because the script
  // left 7 in n.
  const Case cases[] = {{"1=1", "True"}, {"1=2", "False"}, {"s", "'ab'"}, {"n + 1", "8"}, {"Null", "Null"}};
  for (const Case& c : cases)
    EXPECT_EQ(vlxWatchValueText(&Script, true, QString::fromLatin1(c.Expression)),
              QString::fromLatin1(c.Text))
        << c.Expression;
  // The flag says whether the script is running. False blocks access even though the script holds
  // a value.
  EXPECT_EQ(vlxWatchValueText(&Script, false, QStringLiteral("n")), QStringLiteral("not accessible"));
  EXPECT_EQ(vlxWatchValueText(nullptr, true, QStringLiteral("n")), QStringLiteral("not accessible"));
  // A text that does not compile shows the compiler's message in quotes.
  const QString error = vlxWatchValueText(&Script, true, QStringLiteral("n +"));
  EXPECT_TRUE(error.startsWith(u'\'') && error.endsWith(u'\'')) << error.toStdString();
}

TEST_F(WatchFormTest, EvaluateShowsTheResultAndSelectsTheExpression)
{
  TvlxEvaluateForm form(nullptr);
  form.SetScript(&Script);
  form.ExpressionE->SetText(QStringLiteral("1=1"));
  form.Evaluate();
  // Trimmed because the text of a line list ends with a line break.
  EXPECT_EQ(form.ResultM->Lines()->Text().trimmed(), QStringLiteral("True"));
  EXPECT_EQ(form.ExpressionE->SelText(), QStringLiteral("1=1"));
  form.SetScript(nullptr);
  form.Evaluate();
  EXPECT_EQ(form.ResultM->Lines()->Text().trimmed(), QStringLiteral("not accessible"));
  form.SetIsWatch(true);
  EXPECT_FALSE(form.ResultM->Visible());
  // Watch mode hides the result and shrinks the form to 4 pixels below the OK button.
  EXPECT_EQ(form.ClientHeight(), form.OkB->Top() + form.OkB->Height() + 4);
}

TEST_F(WatchFormTest, WatchListShowsValuesOnlyWhileRunning)
{
  TvlxWatchForm form(nullptr);
  // The object slot holds a number, not an object: 1 is an enabled watch, 0 a disabled one.
  form.Watches()->AddObject(QStringLiteral("n"), reinterpret_cast<TObject*>(intptr_t(1)));
  form.Watches()->AddObject(QStringLiteral("s"), reinterpret_cast<TObject*>(intptr_t(0)));
  form.UpdateWatches();
  EXPECT_EQ(form.WatchLB->Items()->Strings(0), QStringLiteral("n: not accessible"));
  EXPECT_EQ(form.WatchLB->Items()->Strings(1), QStringLiteral("s: disabled"));
  EXPECT_TRUE(form.WatchLB->Checked(0));
  EXPECT_FALSE(form.WatchLB->Checked(1));
  form.SetScript(&Script);
  form.SetScriptRunning(true);
  form.UpdateWatches();
  EXPECT_EQ(form.WatchLB->Items()->Strings(0), QStringLiteral("n: 7"));
  // A disabled watch is not evaluated even while the script runs.
  EXPECT_EQ(form.WatchLB->Items()->Strings(1), QStringLiteral("s: disabled"));
  form.WatchLB->SetItemIndex(0);
  form.DeleteWatch();
  EXPECT_EQ(form.Watches()->Count(), 1);
  EXPECT_FALSE(form.CloseQuery());
}

TEST_F(WatchFormTest, F1OpensTheWatchListsHelpTopic)
{
  velmora::test::ScriptedUI ui;
  TvlxWatchForm form(nullptr);
  quint16 key = VK_F1;
  form.KeyDown(key, TShiftState());
  // The key is passed by reference, and 0 marks it as handled.
  EXPECT_EQ(key, 0);
  ASSERT_FALSE(ui->Requests().isEmpty());
  EXPECT_EQ(ui->Requests().back().Kind, ScriptedUIServices::ukShellOpen);
}

}  // namespace
