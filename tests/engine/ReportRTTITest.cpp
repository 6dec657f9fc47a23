// The object model's script binding: a template's script in each dialect
// reads and writes memos, constants, global variables and styles through it;
// a running report cannot be cleared or reloaded by its own script.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "core/vlxStyles.h"
#include "core/vlxUtils.h"
#include "core/vlxVariables.h"
#include "engine/vlxEngine.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxReportRTTI.h"
#include "platform/base/CodePages.h"
#include "platform/base/Exceptions.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_languages.h"

using namespace velmora;

namespace {

// An engine that only counts the pages a script asks for.
class CountingEngine : public TvlxCustomEngine {
  VELMORA_CLASS(CountingEngine, TvlxCustomEngine)

 public:
  explicit CountingEngine(TvlxReport* AReport) : TvlxCustomEngine(AReport) {}
  // Nothing is laid out here; a call leaves its trace in the counter alone, so a test can tell
  // that the script's Engine.NewPage reached the engine the factory supplied.
  void NewPage() override { ++Pages; }
  bool Run() override { return true; }
  // Static, because the report obtains its engine through the factory and the tests keep no
  // pointer to it. The count therefore outlives each engine, and SetUp has to set it back to zero.
  static inline int Pages = 0;
};

// Gives each test a fresh report with one page, six memos and one style, all reachable from
// scripts by name. SetUp and TearDown mirror each other: the bindings and the engine factory are
// process-wide, so whatever a test installs has to be taken back before the next one.
class ReportRTTI : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The static initialiser runs once per process, so the languages are registered a single time
    // however many tests use the fixture. The two binding registrations below run for each test
    // instead, because TearDown undoes them.
    static const bool languages = [] {
      zsRegisterStandardLanguages();
      return true;
    }();
    (void)languages;
    zsInstallProgramBuilder();
    zsRegisterLibraryBindings();
    vlxRegisterReportBindings();
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxPreparedPagesStartup();
    CountingEngine::Pages = 0;
    // The previous factory is kept for TearDown. The replacement is in place before the report is
    // built, so an engine the report asks for at any later moment is a counting one.
    FOldEngine = vlxSetEngineFactory([](TvlxReport* r) { return new CountingEngine(r); });

    report = std::make_unique<TvlxReport>(nullptr);
    // Silent mode suits an unattended run; the tests read what went wrong from the report's error
    // list instead.
    report->EngineOptions()->SetNewSilentMode(simSilent);
    auto* page = new TvlxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    // Scripts address these objects by name. Memo1 holds the input text, and MemoA to MemoE
    // receive the results that the tests compare.
    for (const char* name : {"Memo1", "MemoA", "MemoB", "MemoC", "MemoD", "MemoE"}) {
      auto* memo = new TvlxMemoView(page);
      memo->SetName(QString::fromLatin1(name));
    }
    Memo(QStringLiteral("Memo1"))->SetText(QStringLiteral("hello"));
    // The single style sits at index 0, which is where the scripts look for it through
    // Report.Styles.Items[0].
    report->Styles()->Add()->SetName(QStringLiteral("Heading"));
  }
  // The report goes first, while its bindings and the factory are still registered; the
  // process-wide registrations are withdrawn after nothing of this test uses them any more.
  void TearDown() override
  {
    report.reset();
    vlxSetEngineFactory(FOldEngine);
    vlxUnregisterReportBindings();
    zsUnregisterLibraryBindings();
  }
  // Looks the memo up again on each call instead of caching a pointer, because preparing a report
  // replaces its template objects. An unknown name, or an object of another class, gives null, and
  // the callers dereference the result directly, so the name has to exist.
  TvlxMemoView* Memo(const QString& name) { return dynamic_cast<TvlxMemoView*>(report->FindObject(name)); }
  // A memo's text without the line end of its last line.
  QString Text(const QString& name)
  {
    // Just one trailing CR LF is cut. Line ends inside the text stay, which is why a two-line
    // result is compared as "null\r\n5".
    QString text = Memo(name)->Text();
    if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
    return text;
  }
  // Runs the template's script; false with the report's errors on a compile error.
  void Run(const QString& language, const QString& code)
  {
    // The language is set before PrepareScript, which compiles the text in whichever dialect is
    // selected at that moment.
    report->SetScriptLanguage(language);
    report->ScriptText()->SetText(code);
    // A fatal assertion leaves this helper but not the test that called it: the script is then not
    // executed, and the caller goes on to its own checks.
    ASSERT_TRUE(report->PrepareScript())
        << language.toStdString() << ": " << report->Errors()->Text().toStdString();
    report->Script()->Execute();
  }

  // Released explicitly in TearDown rather than by the fixture's destructor, so that it is gone
  // before the bindings are. A test may also replace it with a report of its own.
  std::unique_ptr<TvlxReport> report;

 private:
  TvlxEngineFactory FOldEngine;
};

// Runs one program, written in four dialects, against one set of expectations. The programs differ
// in syntax only, so a failure in a single dialect points at that language and a failure in all
// four at the shared binding.
TEST_F(ReportRTTI, TemplateScriptsOfEveryDialectWorkThroughTheBinding)
{
  struct Case {
    const char* language;
    const char* code;
  };
  // Each program leaves one result per memo: inch constants in MemoA, date parts in MemoB, a
  // global variable before and after its first assignment in MemoC, the style list in MemoD and an
  // anchor lookup in MemoE. The last statement asks the engine for a page.
  const Case cases[] = {
      {"PascalScript",
       "begin\n"
       "  MemoA.Text := FloatToStr(vl1in) + ' ' + FloatToStr(vl01in);\n"
       "  MemoB.Text := IntToStr(MonthOf(EncodeDate(2024, 3, 1))) + IntToStr(YearOf(EncodeDate(2024, 3, 1))) "
       "+\n"
       "    IntToStr(DayOf(EncodeDate(2024, 3, 1)));\n"
       "  if VarType(vlxGlobalVariables['Fresh']) = varNull then MemoC.Text := 'null';\n"
       "  vlxGlobalVariables['Fresh'] := 5;\n"
       "  MemoC.Text := MemoC.Text + VarToStr(vlxGlobalVariables['Fresh']);\n"
       "  Report.Styles.Items[0] := nil;\n"
       "  MemoD.Text := Memo1.Text + '!' + Report.Styles.Items[0].Name;\n"
       "  MemoE.Text := IntToStr(Engine.GetAnchorPage('nowhere'));\n"
       "  Engine.NewPage;\n"
       "end."},
      {"C++Script",
       "{\n"
       "  MemoA.Text = FloatToStr(vl1in) + \" \" + FloatToStr(vl01in);\n"
       "  MemoB.Text = IntToStr(MonthOf(EncodeDate(2024, 3, 1))) + IntToStr(YearOf(EncodeDate(2024, 3, 1))) "
       "+\n"
       "    IntToStr(DayOf(EncodeDate(2024, 3, 1)));\n"
       "  if (VarType(vlxGlobalVariables[\"Fresh\"]) == varNull) MemoC.Text = \"null\";\n"
       "  vlxGlobalVariables[\"Fresh\"] = 5;\n"
       "  MemoC.Text = MemoC.Text + VarToStr(vlxGlobalVariables[\"Fresh\"]);\n"
       "  Report.Styles.Items[0] = nil;\n"
       "  MemoD.Text = Memo1.Text + \"!\" + Report.Styles.Items[0].Name;\n"
       "  MemoE.Text = IntToStr(Engine.GetAnchorPage(\"nowhere\"));\n"
       "  Engine.NewPage;\n"
       "}"},
      {"BasicScript",
       "MemoA.Text = FloatToStr(vl1in) & \" \" & FloatToStr(vl01in)\n"
       "MemoB.Text = IntToStr(MonthOf(EncodeDate(2024, 3, 1))) & IntToStr(YearOf(EncodeDate(2024, 3, 1))) & "
       "IntToStr(DayOf(EncodeDate(2024, 3, 1)))\n"
       "If VarType(vlxGlobalVariables[\"Fresh\"]) = varNull Then\n"
       "  MemoC.Text = \"null\"\n"
       "End If\n"
       "vlxGlobalVariables[\"Fresh\"] = 5\n"
       "MemoC.Text = MemoC.Text & VarToStr(vlxGlobalVariables[\"Fresh\"])\n"
       "Report.Styles.Items[0] = nil\n"
       "MemoD.Text = Memo1.Text & \"!\" & Report.Styles.Items[0].Name\n"
       "MemoE.Text = IntToStr(Engine.GetAnchorPage(\"nowhere\"))\n"
       "Engine.NewPage\n"},
      {"JScript",
       "MemoA.Text = FloatToStr(vl1in) + \" \" + FloatToStr(vl01in);\n"
       "MemoB.Text = IntToStr(MonthOf(EncodeDate(2024, 3, 1))) + IntToStr(YearOf(EncodeDate(2024, 3, 1))) +\n"
       "  IntToStr(DayOf(EncodeDate(2024, 3, 1)));\n"
       "if (VarType(vlxGlobalVariables[\"Fresh\"]) == varNull) MemoC.Text = \"null\";\n"
       "vlxGlobalVariables[\"Fresh\"] = 5;\n"
       "MemoC.Text = MemoC.Text + VarToStr(vlxGlobalVariables[\"Fresh\"]);\n"
       "Report.Styles.Items[0] = nil;\n"
       "MemoD.Text = Memo1.Text + \"!\" + Report.Styles.Items[0].Name;\n"
       "MemoE.Text = IntToStr(Engine.GetAnchorPage(\"nowhere\"));\n"
       "Engine.NewPage;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // Global variables outlive a script run. Without this, the second dialect would find the 5
    // stored by the first, VarType would not be varNull, and MemoC would lack its "null" line.
    vlxGlobalVariables().DeleteVariable(QStringLiteral("Fresh"));
    // Emptied so that a result left by the previous dialect cannot satisfy the checks of this one.
    for (const char* name : {"MemoA", "MemoB", "MemoC", "MemoD", "MemoE"})
      Memo(QString::fromLatin1(name))->SetText(QString());
    // The address is remembered, not just the name, so the check after the run can tell the same
    // style object from a new one with an equal name.
    TvlxStyleItem* style = report->Styles()->GetItem(0);
    // The counter keeps growing from dialect to dialect, so the check after the run compares the
    // difference and not the total.
    const int pages = CountingEngine::Pages;

    Run(QString::fromLatin1(c.language), QString::fromLatin1(c.code));

    // An inch is 96 pixels and a tenth of it 9.6; the script joins the two with a blank.
    EXPECT_EQ(Text("MemoA"), QStringLiteral("96 9.6"));
    // The parts are joined as strings, not added: month "3", year "2024" and day "1" give
    // "320241".
    EXPECT_EQ(Text("MemoB"), QStringLiteral("320241"));
    // A memo's Text ends its lines with CR LF.
    EXPECT_EQ(Text("MemoC"), QStringLiteral("null\r\n5"));
    // Reads the variable from C++, which shows that the script wrote into the same global list and
    // not into a copy of its own.
    EXPECT_EQ(vlxGlobalVariables().Variables(QStringLiteral("Fresh")).AsInteger(), 5);
    // Writing into Items changed nothing.
    EXPECT_EQ(Text("MemoD"), QStringLiteral("hello\r\n!Heading"));
    EXPECT_EQ(report->Styles()->Count(), 1);
    EXPECT_EQ(report->Styles()->GetItem(0), style);
    // An anchor never added is on page 1.
    EXPECT_EQ(Text("MemoE"), QStringLiteral("1"));
    EXPECT_EQ(CountingEngine::Pages, pages + 1);
  }
  // Leaves the process-wide list without this test's variable for the tests that follow.
  vlxGlobalVariables().DeleteVariable(QStringLiteral("Fresh"));
}

// Evaluates named constants one at a time, then runs a script that uses members a memo inherits
// from its base class.
TEST_F(ReportRTTI, ConstantsSetsAndInheritedMembers)
{
  TzsScript* s = report->Script();
  struct Case {
    const char* expr;
    // Integer and fractional constants share one column, because each result is read with
    // AsDouble.
    double value;
  } const cases[] = {
      {"vl1cm", 37.7953},
      {"vl01cm", 3.77953},
      {"vl1CharX", 9.6},
      {"vl1CharY", 17},
      {"clTransparent", 536870911},
      {"crHand", 150},
      {"crFormat", 152},
      // The preview buttons have the bits of the preview options' set.
      {"pbPrint", 1},
      {"pbOutline", 64},
      {"pbTree", 64},
      {"pbExportQuick", 2048},
      {"pbNoEmail", 16384},
      {"smMaxHeight", 2},
      {"ftBottom", 8},
      {"rfDontDelete", 8},
      {"skDiagonal2", 6},
      {"fsx15cpi", 256},
      {"reCount", 2},
      {"fkBoolean", 3},
  };
  // The comparison allows a few units in the last place, no more. So vl1cm has to be the rounded
  // 37.7953 itself: 96 / 2.54 is 37.79527..., which would fail.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(s->Evaluate(QString::fromLatin1(c.expr)).AsDouble(), c.value) << c.expr;

  // SetBounds is declared on TvlxComponent and works on a memo; Objects and
  // Parent come from the same class.
  Run(QStringLiteral("PascalScript"),
      QStringLiteral("begin\n"
                     "  MemoA.SetBounds(10, 20, 30, 40);\n"
                     "  MemoB.Text := IntToStr(Page1.Objects.Count) + ' ' + MemoA.Parent.Name + ' ' +\n"
                     "    FloatToStr(MemoA.AbsTop);\n"
                     "  MemoC.Lines := Memo1.Lines;\n"
                     "  MemoD.Text := MemoC.Lines[0] + IntToStr(MemoC.Lines.Count);\n"
                     "end."));
  // The arguments of SetBounds are left, top, width and height, so 10 and 40 are the first and the
  // last of them.
  EXPECT_DOUBLE_EQ(Memo("MemoA")->Left(), 10);
  EXPECT_DOUBLE_EQ(Memo("MemoA")->Height(), 40);
  // Six is the number of memos SetUp put on the page. The memo lies directly on Page1, so its
  // absolute top equals the 20 given to SetBounds.
  EXPECT_EQ(Text("MemoB"), QStringLiteral("6 Page1 20"));
  // Lines is indexed from 0, and a single line carries no line end: "hello" followed by the count
  // 1 gives "hello1".
  EXPECT_EQ(Text("MemoD"), QStringLiteral("hello1"));
}

// Tries each call that would destroy or replace the template from within that template's own
// script, then makes the same kind of call from a script that does not belong to the report.
TEST_F(ReportRTTI, ARunningReportCannotBeClearedOrReloadedByItsScript)
{
  // The file does not exist, yet the expected message is the one about the running report: the
  // refusal has to come before any attempt to open it.
  for (const char* call : {"Report.Clear", "Report.LoadFromFile('missing.vl3')", "Report.ShowReport",
                           "Report.LoadFromStream(TMemoryStream.Create)"}) {
    SCOPED_TRACE(call);
    report->SetScriptLanguage(QStringLiteral("PascalScript"));
    report->ScriptText()->SetText(QStringLiteral("begin\n  %1;\nend.").arg(QLatin1String(call)));
    // Compilation must succeed, as the calls are refused at run time and not by the compiler.
    ASSERT_TRUE(report->PrepareScript()) << report->Errors()->Text().toStdString();
    // When a script is executed directly, the error travels out of Execute as an exception; it
    // does not end up in the error list.
    try {
      report->Script()->Execute();
      // Reached when the call was let through. Without this line such a run would end without any
      // failure.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("while the report is running")))
          << e.Message().toStdString();
    }
    // The input memo can still be found and still has its text, so the refused call did not empty
    // the template first.
    EXPECT_EQ(Text("Memo1"), QStringLiteral("hello"));
  }

  // Another script may load into a report that is not running: a missing
  // file gives false and leaves the report empty.
  TzsScript other(nullptr);
  // This script reaches the report as a plain object named Target; it is not the report's own
  // script, so the report does not count as running.
  other.AddRTTI();
  other.AddObject(QStringLiteral("Target"), report.get());
  EXPECT_FALSE(other.Evaluate(QStringLiteral("Target.LoadFromFile('missing.vl3')")).AsBoolean());
  // A load clears the template before it reads, so the page from SetUp is gone although nothing
  // was read in its place.
  EXPECT_EQ(report->PagesCount(), 0);
}

// Lets a script create and free its own lists, walk a dataset and fill a memo, with no report
// involved; afterwards it checks how text of different kinds arrives in a memo.
TEST_F(ReportRTTI, ScriptMadeListsDataSetsAndByteText)
{
  TvlxUserDataSet ds(nullptr);
  // These two lines bound the dataset to three records, so the script's loop ends with n = 3.
  ds.SetRangeEnd(reCount);
  ds.SetRangeEndCount(3);
  TvlxMemoView memo(nullptr);
  // The charset chooses the code page for 8-bit text. Under the Cyrillic one, the bytes CF F0 E8
  // E2 E5 F2 read as the six letters of "Привет".
  memo.Font()->SetCharset(RUSSIAN_CHARSET);
  // Declared after the dataset and the memo, so it is destroyed before the objects it refers to.
  TzsScript s(nullptr);
  s.AddRTTI();
  s.AddObject(QStringLiteral("DS"), &ds);
  s.AddObject(QStringLiteral("M"), &memo);
  // Bytes of an 8-bit string in the Cyrillic code page.
  s.AddVariable(QStringLiteral("Bytes"), QStringLiteral("Variant"),
                Variant::FromAnsiString(QString::fromLatin1("\xCF\xF0\xE8\xE2\xE5\xF2")));
  // L ends as "one", "zwei", and M.Lines := L copies those lines. The line added to the memo
  // afterwards does not appear in L, whose count stays 2, and freeing L leaves the memo's text
  // alone.
  s.SetLines(QStringList{
      "var L: TWideStrings; V: TvlxVariables; A: TvlxArray; n: Integer;", "begin",
      "  DS.Open; DS.First; n := 0;", "  while not DS.Eof do begin n := n + 1; DS.Next; end;",
      "  L := TWideStrings.Create;", "  L.Add('one'); L.Add('two'); L[1] := 'zwei';",
      "  V := TvlxVariables.Create;", "  V['x'] := 7;", "  A := TvlxArray.Create;", "  A[5] := 'five';",
      "  M.Lines := L;",
      "  M.Lines.Add(IntToStr(n) + ' ' + IntToStr(DS.RecNo) + ' ' + VarToStr(V['x']) + ' ' + A[5] + ' ' +",
      "    IntToStr(L.Count) + ' ' + IntToStr(DS.FieldType['any']));", "  L.Free; V.Free; A.Free;", "end."});
  ASSERT_TRUE(s.Compile()) << s.ErrorMsg().toStdString() << " " << s.ErrorPos().toStdString();
  s.Execute();
  // Two lines copied from L plus the one added through M.Lines, which shows that M.Lines refers to
  // the memo's own list.
  EXPECT_EQ(memo.Lines()->Count(), 3);
  EXPECT_EQ(memo.Lines()->Strings(1), QStringLiteral("zwei"));
  // Record number and field type as the dataset itself answers them.
  EXPECT_EQ(memo.Lines()->Strings(2),
            QStringLiteral("3 %1 7 five 2 %2").arg(ds.RecNo()).arg(int(ds.FieldType(QStringLiteral("any")))));

  // A byte string goes through the font's code page; other text stays as it is.
  s.SetLines(QStringList{"begin M.Text := Bytes; end."});
  // Setting new lines replaces the program only. The objects and the variable Bytes registered
  // above stay known, so the next program can use them without being told again.
  ASSERT_TRUE(s.Compile()) << s.ErrorMsg().toStdString();
  s.Execute();
  EXPECT_EQ(memo.Text(), QStringLiteral("Привет\r\n"));
  s.SetLines(QStringList{"begin M.Text := 'Ab'; end."});
  ASSERT_TRUE(s.Compile());
  s.Execute();
  EXPECT_EQ(memo.Text(), QStringLiteral("Ab\r\n"));
}

// Prints a real page and calls the engine from an event handler in each dialect, once without a
// page request for comparison and once with it.
TEST_F(ReportRTTI, EngineNewPageFromEveryDialect)
{
  // The report's own engine this time.
  const TvlxEngineFactory counting = vlxSetEngineFactory([](TvlxReport* r) { return new TvlxEngine(r); });
  // Replaces the fixture's report with one built under the factory just set, so its engine really
  // produces pages.
  report = std::make_unique<TvlxReport>(nullptr);
  report->EngineOptions()->SetNewSilentMode(simSilent);
  auto* page = new TvlxReportPage(report.get());
  page->SetName(QStringLiteral("Page1"));
  auto* title = new TvlxReportTitle(page);
  title->SetName(QStringLiteral("Title1"));
  title->SetHeight(20);
  auto* memo = new TvlxMemoView(title);
  memo->SetName(QStringLiteral("Memo1"));
  memo->SetBounds(0, 0, 100, 20);
  // The event is bound by procedure name, so the script in each dialect has to define TitleAfter.
  title->SetOnAfterPrint(QStringLiteral("TitleAfter"));
  struct Case {
    const char* language;
    const char* code;
  } const cases[] = {
      {"PascalScript",
       "procedure TitleAfter(Sender: TvlxComponent);\n"
       "begin\n  Engine.NewPage;\n  vlxGlobalVariables['AnchorPage'] := Engine.GetAnchorPage('none');\nend;\n"
       "begin\nend."},
      {"C++Script",
       "void TitleAfter(TvlxComponent Sender)\n"
       "{\n  Engine.NewPage;\n  vlxGlobalVariables[\"AnchorPage\"] = Engine.GetAnchorPage(\"none\");\n}\n"
       "{\n}"},
      {"BasicScript",
       "Sub TitleAfter(Sender)\n  Engine.NewPage\n  vlxGlobalVariables[\"AnchorPage\"] = "
       "Engine.GetAnchorPage(\"none\")\nEnd Sub\n"},
      {"JScript",
       "function TitleAfter(Sender)\n"
       "{\n  Engine.NewPage;\n  vlxGlobalVariables[\"AnchorPage\"] = Engine.GetAnchorPage(\"none\");\n}\n"},
  };
  // The run without a new page comes first and sets the baseline of one page; the second page in
  // the other run can then come from the script's call alone.
  for (const bool withNewPage : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.language);
      report->SetScriptLanguage(QString::fromLatin1(c.language));
      QString code = QString::fromLatin1(c.code);
      // Swaps the call for a harmless use of the engine, so the handler still runs and still
      // writes AnchorPage.
      if (!withNewPage) code.replace(QStringLiteral("Engine.NewPage"), QStringLiteral("Engine.FreeSpace"));
      report->ScriptText()->SetText(code);
      ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
      // The title prints on the first page and its handler opens another, so two pages are
      // expected with the call and one without.
      EXPECT_EQ(report->PreviewPages()->Count(), withNewPage ? 2 : 1);
      // An anchor never added is on page 1.
      EXPECT_EQ(vlxGlobalVariables().Variables(QStringLiteral("AnchorPage")).AsInteger(), 1);
      // Removed after each run, so that the next one has to write the value itself.
      vlxGlobalVariables().DeleteVariable(QStringLiteral("AnchorPage"));
    }

  // A handler that clears its own report while the engine runs gets an error;
  // the template and the pages so far stay.
  report->SetScriptLanguage(QStringLiteral("PascalScript"));
  // A preparation restores the template afterwards: its objects are new ones.
  dynamic_cast<TvlxReportComponent*>(report->FindObject(QStringLiteral("Title1")))
      ->SetOnAfterPrint(QString());
  // Looked up afresh for the same reason as the title. This handler runs while the memo is being
  // printed, that is, in the middle of the engine's work.
  Memo(QStringLiteral("Memo1"))->SetOnBeforePrint(QStringLiteral("MemoBefore"));
  report->ScriptText()->SetText(QStringLiteral(
      "procedure MemoBefore(Sender: TvlxComponent);\nbegin\n  Report.Clear;\nend;\nbegin\nend."));
  // The result is not checked here; what matters is the message left in the error list.
  report->PrepareReport();
  // Unlike a script executed directly, an error raised in an event handler during preparation is
  // recorded in the report's list and does not reach the caller as an exception.
  EXPECT_TRUE(report->Errors()->Text().contains(QStringLiteral("while the report is running")))
      << report->Errors()->Text().toStdString();
  EXPECT_NE(report->FindObject(QStringLiteral("Page1")), nullptr);
  EXPECT_NE(report->FindObject(QStringLiteral("Title1")), nullptr);
  // Puts the counting factory back, so that TearDown finds the state SetUp made and restores the
  // one from before it.
  vlxSetEngineFactory(counting);
}

}  // namespace
