// The contract bases, their factories, and the expression cache.
#include <gtest/gtest.h>

#include "ReportFacadeSupport.h"
#include "core/vlxContracts.h"
#include "core/vlxCrypt.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "platform/base/Exceptions.h"
#include "script/zs_iinterpreter.h"

using namespace velmora;

namespace {

// Adds nothing of its own; each test builds a fresh cache over the MainScript() supplied by
// test::ScriptedTest, so numbering starts again in every cache.
class ExpressionCacheTest : public test::ScriptedTest {};

TEST_F(ExpressionCacheTest, CompilesEachTextOnceAndNumbersFromZero)
{
  TzsScript& main = MainScript();
  TvlxExpressionCache cache(&main);
  QString error;
  EXPECT_EQ(cache.Calc("1 + 2", error, nullptr).AsInteger(), 3);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(cache.Calc("'a' + 'b'", error, nullptr).AsString(), "ab");
  ASSERT_EQ(cache.Expressions()->Count(), 2);
  // The name of a compiled function ends in the zero-based position of its text, so two cached
  // texts give vl3f0 and vl3f1. They are looked up in the cache's own script, not in the main one.
  EXPECT_NE(cache.Script()->FindLocal("vl3f0"), nullptr);
  EXPECT_NE(cache.Script()->FindLocal("vl3f1"), nullptr);
  // The same text again reuses its function.
  EXPECT_EQ(cache.Calc("1 + 2", error, nullptr).AsInteger(), 3);
  EXPECT_EQ(cache.Expressions()->Count(), 2);
  // Letter case does not count by default.
  EXPECT_EQ(cache.Calc("'A' + 'b'", error, nullptr).AsString(), "ab");
  // The result above is "ab" and not "Ab": the text differs from 'a' + 'b' only in case, so the
  // function compiled earlier is run, its literal included.
  EXPECT_EQ(cache.Expressions()->Count(), 2);
  // Clearing has to drop the compiled functions as well as the list, because the next text is
  // numbered from zero again and takes the name vl3f0.
  cache.Clear();
  EXPECT_EQ(cache.Expressions()->Count(), 0);
  EXPECT_EQ(cache.Calc("5 * 5", error, nullptr).AsInteger(), 25);
  EXPECT_NE(cache.Script()->FindLocal("vl3f0"), nullptr);
}

TEST_F(ExpressionCacheTest, CaseSensitiveKeepsTextsApart)
{
  TvlxExpressionCache cache(&MainScript());
  // Set before the first Calc, so both texts below are looked up under the same rule and get an
  // entry each.
  cache.SetCaseSensitive(true);
  QString error;
  cache.Calc("'A'", error, nullptr);
  cache.Calc("'a'", error, nullptr);
  EXPECT_EQ(cache.Expressions()->Count(), 2);
}

TEST_F(ExpressionCacheTest, BadExpressionGivesErrorAndIsCompiledAgain)
{
  TvlxExpressionCache cache(&MainScript());
  QString error;
  // A text that does not compile yields Null and a message that quotes it. It must leave neither a
  // list entry nor a function behind, or the numbering of later texts would shift.
  const Variant v = cache.Calc("1 +", error, nullptr);
  EXPECT_TRUE(v.IsNull());
  EXPECT_TRUE(error.startsWith("Error in expression '1 +': ")) << error.toStdString();
  EXPECT_EQ(cache.Expressions()->Count(), 0);
  EXPECT_EQ(cache.Script()->FindLocal("vl3f0"), nullptr);
  QString again;
  cache.Calc("1 +", again, nullptr);
  // The second attempt has to fail with the very same words, so nothing left over from the first
  // may show up in the message.
  EXPECT_EQ(again, error);
  // The next good text still gets the first number.
  EXPECT_EQ(cache.Calc("7", error, nullptr).AsInteger(), 7);
  EXPECT_NE(cache.Script()->FindLocal("vl3f0"), nullptr);
}

TEST_F(ExpressionCacheTest, SeesTheNamesOfTheMainScript)
{
  TzsScript& main = MainScript();
  // The variable lives only in the main script. The cache compiles into a script of its own and
  // still has to resolve the name, giving 41 + 1 = 42.
  main.AddVariable("Answer", "Integer", 41);
  TvlxExpressionCache cache(&main);
  QString error;
  EXPECT_EQ(cache.Calc("Answer + 1", error, nullptr).AsInteger(), 42) << error.toStdString();
  // Evaluating an expression must leave the main script able to report its main program.
  EXPECT_TRUE(main.MainProg());
}

TEST_F(ExpressionCacheTest, RunTimeErrorComesBackAsMessage)
{
  TvlxExpressionCache cache(&MainScript());
  QString error;
  // This text compiles and fails only when it runs. Calc must not let the exception out; it comes
  // back through the error argument.
  cache.Calc("StrToInt('x')", error, nullptr);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(MainScript().MainProg());
}

TEST_F(ExpressionCacheTest, EveryDialectCompiles)
{
  struct Case {
    const char* language;
    const char* expr;
  };
  // Each dialect gets a new cache, with the language chosen before the first Calc, so no function
  // compiled under another dialect can answer.
  for (const Case& c : {Case{"PascalScript", "6 * 7"}, Case{"C++Script", "6 * 7"},
                        Case{"BasicScript", "6 * 7"}, Case{"JScript", "6 * 7"}}) {
    TvlxExpressionCache cache(&MainScript());
    cache.SetScriptLanguage(c.language);
    QString error;
    EXPECT_EQ(cache.Calc(c.expr, error, nullptr).AsInteger(), 42)
        << c.language << ": " << error.toStdString();
  }
  TvlxExpressionCache cache(&MainScript());
  cache.SetScriptLanguage("NoSuchScript");
  QString error;
  // An unknown language is not treated like a bad expression: Calc raises instead of filling in
  // the error text.
  EXPECT_ANY_THROW(cache.Calc("1", error, nullptr));
}

TEST(ContractsTest, ExportFilterRegistration)
{
  // The registry is shared by the whole process, so the checks compare with the count found here
  // and not with zero.
  const int before = vlxExportFilterRegistry()->Count();
  {
    TvlxCustomExportFilter registered(nullptr);
    // Construction alone registers the filter, and leaving the block takes it out again.
    EXPECT_EQ(vlxExportFilterRegistry()->Count(), before + 1);
    EXPECT_TRUE(registered.ShowDialog());
    EXPECT_TRUE(registered.UseFileCache());
    EXPECT_TRUE(registered.ShowProgress());
    EXPECT_FALSE(registered.OverwritePrompt());
    EXPECT_FALSE(registered.SlaveExport);
    EXPECT_EQ(registered.GetDescription(), QString());
    EXPECT_TRUE(registered.Start());
    // The base answers the simple queries with defaults, but exporting an object has no default
    // and raises.
    EXPECT_THROW(registered.ExportObject(nullptr), EAbstractError);
  }
  EXPECT_EQ(vlxExportFilterRegistry()->Count(), before);
  // The second way to create a filter skips registration, so the count stays the same while the
  // object is alive.
  std::unique_ptr<TvlxCustomExportFilter, TObjectFree> loose(TvlxCustomExportFilter::CreateNoRegister());
  EXPECT_TRUE(loose->NoRegister());
  EXPECT_EQ(vlxExportFilterRegistry()->Count(), before);
}

TEST(ContractsTest, EngineBaseStopsTheReportAndAbstractOperationsRaise)
{
  TvlxReport report(nullptr);
  TvlxCustomEngine engine(&report);
  EXPECT_EQ(engine.Report(), &report);
  ASSERT_NE(engine.NotifyList(), nullptr);
  engine.StopReport();
  // The engine keeps no separate stop state visible here: stopping it shows up as the terminated
  // flag of the report it was built with.
  EXPECT_TRUE(report.Terminated());
  EXPECT_THROW(engine.Run(), EAbstractError);
  EXPECT_THROW(engine.FreeSpace(), EAbstractError);
  // Called without an expectation because, unlike Run and FreeSpace, it has to return normally in
  // the base class.
  engine.BreakAllKeep();
}

TEST(ContractsTest, PreviewPagesCreateTheirOutlineThroughTheFactory)
{
  TvlxReport report(nullptr);
  {
    TvlxCustomPreviewPages pages(&report);
    // With no outline factory installed the pages have no outline, so callers must be ready for
    // null.
    EXPECT_EQ(pages.Outline(), nullptr);
    EXPECT_THROW(pages.Count(), EAbstractError);
  }
  // The setter returns the previous factory. It is put back at the end because the setting is
  // global and would otherwise reach later tests.
  auto old = vlxSetOutlineFactory([](TvlxCustomPreviewPages* p) { return new TvlxCustomOutline(p); });
  {
    TvlxCustomPreviewPages pages(&report);
    ASSERT_NE(pages.Outline(), nullptr);
    EXPECT_EQ(pages.Outline()->PreviewPages, &pages);
  }
  vlxSetOutlineFactory(old);
}

TEST(ContractsTest, DesignerAndWizardBases)
{
  TvlxReport report(nullptr);
  // Created on the heap because it is released through Free below; the wizard made from it is not
  // freed separately.
  auto* designer = new TvlxCustomDesigner(nullptr, &report, false);
  EXPECT_EQ(designer->Report(), &report);
  designer->SetModified(true);
  // The modified state set on the designer is visible on the report itself.
  EXPECT_TRUE(report.Modified());
  auto* wizard = new TvlxCustomWizard(designer);
  EXPECT_EQ(wizard->Designer, designer);
  EXPECT_EQ(wizard->Report, &report);
  EXPECT_THROW(wizard->Execute(), EAbstractError);
  designer->Free();  // frees the wizard it owns
}

TEST(ContractsTest, DesignerSettingsForAReport)
{
  TvlxReport first(nullptr), second(nullptr);
  // Holds only while no other settings component is alive in the process.
  EXPECT_EQ(vlxDesignerSettingsFor(&first), nullptr);
  auto* general = new TvlxCustomDesignerSettings(nullptr);
  // The most recently created component is the active one for every report.
  EXPECT_EQ(vlxDesignerSettingsFor(&first), general);
  auto* later = new TvlxCustomDesignerSettings(nullptr);
  EXPECT_EQ(vlxDesignerSettingsFor(&second), later);
  // Destroying the active one leaves none active, not the earlier one.
  later->Free();
  EXPECT_EQ(vlxDesignerSettingsFor(&first), nullptr);
  // One bound to a report serves that report only.
  auto* own = new TvlxCustomDesignerSettings(nullptr);
  // Binding takes the component out of the general role it got when created, which is why the
  // second report finds nothing below.
  own->SetReport(&first);
  EXPECT_EQ(vlxDesignerSettingsFor(&first), own);
  EXPECT_EQ(vlxDesignerSettingsFor(&second), nullptr);
  auto* general2 = new TvlxCustomDesignerSettings(nullptr);
  // A component bound to the report wins over a newer general one.
  EXPECT_EQ(vlxDesignerSettingsFor(&first), own);
  EXPECT_EQ(vlxDesignerSettingsFor(&second), general2);
  general2->Free();
  own->Free();
  general->Free();
  EXPECT_EQ(vlxDesignerSettingsFor(&first), nullptr);
}

TEST(ContractsTest, LastCrypterCreatedWins)
{
  {
    TvlxCrypt crypt(nullptr);
  }
  // The crypter is already gone here. What is recorded is its class, not the instance, so the
  // answer outlives the object.
  EXPECT_EQ(vlxCrypterClass(), TvlxCrypt::StaticClass());
}

}  // namespace
