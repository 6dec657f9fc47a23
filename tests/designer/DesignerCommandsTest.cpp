// The designer window's file and page commands: a new report's layout as
// xmllint reads the saved template, the recent files in the File menu and
// in the settings store (read back by python's configparser), new dialog
// pages and the Delete Page state, each command one undo step.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "DesignerWindowFixture.h"
#include "core/vlxBands.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStartup.h"
#include "core/vlxStyles.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerCommands.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerKeys.h"
#include "designer/vlxDesignerSearch.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxFormatToolbars.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxScriptSyntax.h"
#include "designer/vlxSyntaxMemo.h"
#include "designer/vlxUndoBuffer.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/vlxCtrls.h"
#include "preview/vlxFontComboBox.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// These tests drive Form, Report and Dir from the base fixture. The helpers look at results from
// outside the commands: a saved template goes through an external XML tool, and the menu is read
// entry by entry.
class DesignerCommands : public DesignerWindowFixture {
 protected:
  // A template file of the current report under Name.
  QString SaveCopy(const QString& Name)
  {
    const QString path = Dir.filePath(Name);
    Report->SaveToFile(path);
    return path;
  }

  // What xmllint finds for an XPath expression in a saved template.
  static QString XPath(const QString& File, const QString& Expr)
  {
    const ToolResult r = runTool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), Expr, File});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
  }

  // Recent entries share the File menu with its other commands, so they are told apart by their
  // tag. The captions come back in menu order, and the tests compare them with full file paths.
  QStringList RecentMenu() const
  {
    QStringList names;
    for (int i = 0; i < Form->FileMenu()->Count(); ++i)
      if (Form->FileMenu()->Items(i)->Tag() == TvlxDesignerForm::RecentFileTag)
        names << Form->FileMenu()->Items(i)->Caption();
    return names;
  }
};

// Runs once per unit on the same form. The first pass must leave the report unmodified, as checked
// below, or the second New Report would stop to ask about saving.
TEST_F(DesignerCommands, NewReportSavesItsBandsAndThePageNumberMemoInCentimetresAndInches)
{
  struct Case {
    TvlxDesignerUnits Units;
    // In pixels, 6 mm * 3.77953 is about 22.68, and 0.3 inch * 96 is 28.8.
    double BandHeight;
  };
  // 6 mm and 0.3 inch in report pixels.
  for (const Case& c : {Case{duCM, 6 * 3.77953}, Case{duInches, 0.3 * 96}}) {
    SCOPED_TRACE(int(c.Units));
    Form->SetChosenUnits(c.Units);
    Form->NewReportCmd();
    EXPECT_FALSE(Form->Modified());
    EXPECT_TRUE(Report->FileName().isEmpty());
    const QString file = SaveCopy(QStringLiteral("new.vl3"));
    const double b = Form->Workspace()->Controller()->BandHeader();
    auto number = [&](const QString& Expr) {
      return XPath(file, QStringLiteral("number(") + Expr + ")").toDouble();
    };
    const QString page = QStringLiteral("//TvlxReportPage[@Name='Page1']");
    // Three bands, the page number on the page footer.
    EXPECT_EQ(XPath(file, "count(" + page + "/*)"), QStringLiteral("3"));
    // The bands in this order, a band header apart at least (the workspace
    // then places them).
    const double title = number(page + "/TvlxReportTitle[@Name='ReportTitle1']/@Top");
    const double data = number(page + "/TvlxMasterData[@Name='MasterData1']/@Top");
    const double footer = number(page + "/TvlxPageFooter[@Name='PageFooter1']/@Top");
    // The positions are lower bounds with a small tolerance for rounding in the saved text, since
    // the workspace may push bands further down. In centimetres the data band must start at least
    // 22.68 pixels plus one band header below the title's top.
    EXPECT_GE(title, b - 1e-3);
    EXPECT_GE(data, title + c.BandHeight + b - 1e-3);
    EXPECT_GE(footer, data + c.BandHeight + b - 1e-3);
    // The height, unlike the position, is exact: all three bands get the height of the chosen
    // unit.
    for (const char* band : {"TvlxReportTitle", "TvlxMasterData", "TvlxPageFooter"})
      EXPECT_NEAR(number(page + "/" + band + "/@Height"), c.BandHeight, 1e-3) << band;
    const QString memo = page + "/TvlxPageFooter/TvlxMemoView[@Name='Memo1']";
    EXPECT_EQ(XPath(file, "string(" + memo + "/@HAlign)"), QStringLiteral("haRight"));
    EXPECT_EQ(XPath(file, "string(" + memo + "/@Text)"), QStringLiteral("[Page#]"));
    // A4 with 10 mm margins: 2 cm wide, ending at the printable width (190 mm).
    EXPECT_NEAR(number(memo + "/@Left"), 170 * 3.77953, 1e-3);
    // Left is 170 * 3.77953, about 642.5, and the right edge is 190 * 3.77953, about 718.1, which
    // leaves 20 mm for the width. The inch pass expects the same figures, so the memo's size does
    // not follow the chosen unit as the band height does.
    EXPECT_NEAR(number(memo + "/@Left") + number(memo + "/@Width"), 190 * 3.77953, 1e-3);
    EXPECT_NEAR(number(memo + "/@Height"), 5 * 3.77953, 1e-3);
    // At the footer's top.
    EXPECT_NEAR(number(memo + "/@Top"), 0, 1e-3);
  }
}

// Both answers to the save question are tried on one report. Cancel must keep the XML and the
// modified state, while No goes on and drops the changes.
TEST_F(DesignerCommands, NewReportOnAModifiedReportAnsweredCancelChangesNothing)
{
  ScriptedUI ui;
  // The extra page makes the report modified, which is what brings up the question. It also gives
  // the report a third page whose loss can be seen later.
  Form->NewPageCmd();
  const QByteArray before = Xml();
  // The answer has to be queued before the command runs, because the command asks its question
  // while it is running.
  ui->PushResult(mrCancel);
  Form->NewReportCmd();
  EXPECT_EQ(Xml(), before);
  EXPECT_TRUE(Form->Modified());
  ui->PushResult(mrNo);
  Form->NewReportCmd();
  EXPECT_NE(Report->FindObject(QStringLiteral("ReportTitle1")), nullptr);
  // The blank report has two pages and the added one made three, so two here means the old pages
  // were replaced and not added to.
  EXPECT_EQ(Report->PagesCount(), 2);
}

// Follows the list through overflow, reopening, a click in the menu and the settings file. Each
// part builds on the order the one before it left.
TEST_F(DesignerCommands, RecentFilesKeepEightMoveAReopenedFileToTheTopAndReachTheSettings)
{
  QStringList files;
  // Nine files are one more than the list holds, so the last load has to push one out.
  for (int i = 1; i <= 9; ++i)
    files << SaveCopy(QStringLiteral("r%1.vl3").arg(i));
  for (const QString& f : files)
    ASSERT_TRUE(Form->LoadFile(f, false));
  // The ninth drops the first; the menu shows the newest first.
  ASSERT_EQ(Form->RecentFiles()->Count(), 8);
  // Counting from 8 down to 1 leaves out files[0], the oldest, which the ninth load pushed out.
  QStringList newestFirst;
  for (int i = 8; i >= 1; --i)
    newestFirst << files[i];
  EXPECT_EQ(RecentMenu(), newestFirst);
  // files[3] is already listed, so it has to move and not be added again: still eight entries,
  // with this path among them once.
  ASSERT_TRUE(Form->LoadFile(files[3], false));
  EXPECT_EQ(RecentMenu().first(), files[3]);
  EXPECT_EQ(RecentMenu().size(), 8);
  EXPECT_EQ(RecentMenu().count(files[3]), 1);

  // Clicking an entry opens it.
  for (int i = 0; i < Form->FileMenu()->Count(); ++i)
    if (Form->FileMenu()->Items(i)->Caption() == files[5]) Form->FileMenu()->Items(i)->Click();
  EXPECT_EQ(Report->FileName(), files[5]);
  // Before the click files[5] stood fifth, after files[3], files[8], files[7] and files[6].
  // Opening from the menu has to move it up just as LoadFile does.
  EXPECT_EQ(RecentMenu().first(), files[5]);

  Form->SaveState();
  // The script switches off two configparser habits that would spoil the comparison:
  // interpolation, which gives percent signs a meaning, and the lowercasing of key names. It then
  // strips the quotes and splits the value at the commas, one path to a line.
  const QString script =
      QStringLiteral(
          "import configparser,sys\n"
          "c=configparser.ConfigParser(interpolation=None)\nc.optionxform=str\nc.read(sys.argv[1])\n"
          "print('\\n'.join(c['%1']['RecentFiles'].strip('\"').split(',')))\n")
          .arg(TvlxDesignerForm::SettingsSection());
  const ToolResult r = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, Report->IniFile()});
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  QStringList stored = QString::fromUtf8(r.out).trimmed().split(QLatin1Char('\n'));
  // The settings keep the oldest file first and the menu shows the newest first, so one of the two
  // has to be turned round before they are compared.
  std::reverse(stored.begin(), stored.end());
  EXPECT_EQ(stored, RecentMenu());
}

// The restriction hides the menu entries but must not stop the bookkeeping. The loaded file is
// therefore missing from the menu and still counted in the list.
TEST_F(DesignerCommands, WithoutRecentFilesShownTheListIsStillKept)
{
  TvlxDesigner designer(nullptr);
  // The form is not given this designer directly. Its restrictions reach the form through the
  // report they share.
  designer.SetReport(Report.get());
  designer.Restrictions = {drDontShowRecentFiles};
  const QString file = SaveCopy(QStringLiteral("a.vl3"));
  ASSERT_TRUE(Form->LoadFile(file, false));
  EXPECT_TRUE(RecentMenu().isEmpty());
  EXPECT_EQ(Form->RecentFiles()->Count(), 1);
}

// Checks two separate guards for each command: its controls are disabled, and a direct call does
// nothing. The direct call matters because code can reach a command without going through a menu
// entry or button.
TEST_F(DesignerCommands, ARestrictedCommandIsDisabledAndDoesNothingWhenCalled)
{
  ScriptedUI ui;
  const QString file = SaveCopy(QStringLiteral("r.vl3"));
  ASSERT_TRUE(Form->LoadFile(file, false));
  TvlxDesigner designer(nullptr);
  designer.SetReport(Report.get());
  struct Case {
    TvlxDesignerRestriction Op;
    std::vector<int> Ids;  // menu entries and tool buttons by text id
    std::function<void()> Call;
  };
  // Each row pairs a restriction with the text ids of its controls and the call to try. New Page
  // and New Dialog share one restriction but have their own rows, so both calls are tested.
  const Case cases[] = {
      {drDontCreateReport, {2418, 2419, 2350}, [&] { Form->NewReportCmd(); }},
      {drDontCreatePage, {2420, 2354}, [&] { Form->NewPageCmd(); }},
      {drDontCreatePage, {2421, 2355}, [&] { Form->NewDialogCmd(); }},
      {drDontLoadReport, {2422, 2351}, [&] { Form->OpenCmd(); }},
      {drDontSaveReport, {2423, 2352}, [&] { Form->SaveCmd(); }},
      {drDontSaveReport, {2424}, [&] { Form->SaveAsCmd(); }},
      {drDontPreviewReport, {2427, 2353}, [&] { Form->PreviewCmd(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Ids.front());
    designer.Restrictions = {c.Op};
    // On a modified report Save has something to write and New Report would ask its question. If
    // nothing happens here, it is because of the restriction and not because there was nothing to
    // do.
    Form->SetModified(true);
    for (int id : c.Ids)
      EXPECT_FALSE(Form->CommandEnabled(id)) << id;
    const QByteArray before = Xml();
    const int pages = Report->PagesCount(), undo = Form->UndoBuffer()->UndoCount();
    // The number of requests is taken before the call, so that a dialog opened by this row is
    // noticed whatever earlier rows did.
    const qsizetype asked = ui->Requests().size();
    c.Call();
    // No dialog, no question, no change.
    EXPECT_EQ(ui->Requests().size(), asked);
    EXPECT_EQ(Xml(), before);
    EXPECT_EQ(Report->PagesCount(), pages);
    EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo);
    EXPECT_TRUE(Form->Modified());
    // The counter-check: with the restriction lifted the same ids must be enabled, which shows
    // that they were not disabled for some other reason.
    designer.Restrictions = {};
    Form->SetModified(true);
    for (int id : c.Ids)
      EXPECT_TRUE(Form->CommandEnabled(id)) << id;
  }
}

// The old script must not survive in the editor or in the report, so both are compared with the
// empty script that the language helper produces.
TEST_F(DesignerCommands, NewReportStartsWithTheEmptyScriptOfItsLanguage)
{
  Form->CodeWindow()->Lines()->SetText(QStringLiteral("begin\n  ShowMessage('old');\nend."));
  // Clearing the modified state lets New Report run without its save question, for which this test
  // has no answer queued.
  Form->SetModified(false);
  Form->NewReportCmd();
  TStringList empty;
  vlxEmptyScript(empty, QStringLiteral("PascalScript"));
  EXPECT_EQ(Form->CodeWindow()->Lines()->Text(), empty.Text());
  EXPECT_EQ(Report->ScriptText()->Text(), empty.Text());
}

// Two pages are the least a report may keep here, so deletion becomes possible with the third.
// Creating and then deleting a dialog page gives two undo steps, which are taken back one at a
// time.
TEST_F(DesignerCommands, DeletePageNeedsAThirdPageAndEachPageCommandIsOneUndoStep)
{
  EXPECT_EQ(Report->PagesCount(), 2);
  EXPECT_FALSE(Form->CanDeletePage());
  const QByteArray start = Xml();
  Form->NewDialogCmd();
  ASSERT_EQ(Report->PagesCount(), 3);
  // The cast checks the type as well as the count: a report page in this place would give null and
  // stop the test.
  auto* dialog = dynamic_cast<TvlxDialogPage*>(Report->Pages(2));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Form->Page(), dialog);
  EXPECT_EQ(dialog->Left(), 265);
  EXPECT_EQ(dialog->Top(), 150);
  EXPECT_EQ(dialog->Width(), 300);
  EXPECT_EQ(dialog->Height(), 200);
  EXPECT_TRUE(Form->CanDeletePage());
  // This snapshot lies between the two steps. The first Undo must bring the dialog back exactly,
  // and the second must remove it again.
  const QByteArray withDialog = Xml();
  Form->DeletePageCmd();
  EXPECT_EQ(Report->PagesCount(), 2);
  Form->UndoCmd();
  EXPECT_EQ(Xml(), withDialog);
  Form->UndoCmd();
  EXPECT_EQ(Xml(), start);
}

}  // namespace

namespace {

// Clicks the real button and not a command method, so the path from the tool bar to the selected
// memos is covered too.
TEST_F(DesignerCommands, AnAlignmentButtonIsOneUndoStepAndTheBarHasTwelve)
{
  EXPECT_EQ(Form->AlignTB()->ButtonCount(), 12);
  auto* band = Report->FindObject(QStringLiteral("MasterData1"));
  // The blank report has no such band, so the lookup is made again after New Report has created
  // it.
  ASSERT_EQ(band, nullptr);
  Form->NewReportCmd();
  band = Report->FindObject(QStringLiteral("MasterData1"));
  auto* a = new TvlxMemoView(band);
  a->SetBounds(10, 0, 50, 10);
  auto* b = new TvlxMemoView(band);
  b->SetBounds(90, 0, 50, 10);
  // The memos were created directly in the band, so the form has to reload its pages to take them
  // in. Index 1 is the report page that holds the bands.
  Form->ReloadPages(1);
  // Puts the hand-made memos into the undo history. Without this step Undo would have no state
  // with both memos to come back to.
  Form->SetModified(true);
  const QByteArray before = Xml();
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(a);
  Form->SelectedObjects()->Add(b);
  Form->AlignTB()->Buttons(0)->Click();  // Align Left Edges
  // b moves from 90 to 10, the left edge of a, which is both the first selected and the leftmost
  // memo.
  EXPECT_DOUBLE_EQ(b->Left(), 10);
  Form->UndoCmd();
  EXPECT_EQ(Xml(), before);
}

}  // namespace

namespace {

// Adds three named memos, already selected, to the data band of a new report, so a test can go
// straight to a formatting command.
class DesignerFormatting : public DesignerCommands {
 protected:
  // The memos lie side by side at left positions 10, 110 and 210, each 50 wide and 10 high. They
  // are selected after the reload, in the order M0, M1, M2.
  void SetUp() override
  {
    DesignerCommands::SetUp();
    Form->NewReportCmd();
    auto* band = Report->FindObject(QStringLiteral("MasterData1"));
    for (int i = 0; i < 3; ++i) {
      auto* memo = new TvlxMemoView(band);
      memo->SetName(QStringLiteral("M%1").arg(i));
      memo->SetBounds(10 + 100 * i, 0, 50, 10);
      // The style name is there so that tests can see it go: a formatting command clears it on the
      // memos it changes.
      memo->SetStyle(QStringLiteral("Title"));
    }
    Form->ReloadPages(1);
    Form->SelectedObjects()->Clear();
    for (int i = 0; i < 3; ++i)
      Form->SelectedObjects()->Add(M(i));
  }
  // Looks the memo up by name on each call instead of keeping a pointer, because Cut removes
  // objects and Undo may put new ones in their place. The result is null once the memo is gone,
  // and the cut test relies on that.
  TvlxMemoView* M(int i)
  {
    return static_cast<TvlxMemoView*>(Report->FindObject(QStringLiteral("M%1").arg(i)));
  }
};

// The restricted memo stands in the middle of the selection, so the command has to step over it
// and still reach the one behind it.
TEST_F(DesignerFormatting, BoldReachesTheMemosThatMayBeModifiedInOneUndoStep)
{
  M(1)->SetRestrictions({rfDontModify});
  // Comes after the restriction is set, so that the state Undo returns to includes it.
  Form->SetModified(true);
  const QByteArray before = Xml();
  TvlxFormatValue bold;
  bold.Down = true;
  ASSERT_TRUE(Form->FormatCmd(2, bold));
  EXPECT_TRUE(M(0)->Font()->HasStyle(fsBold));
  EXPECT_FALSE(M(1)->Font()->HasStyle(fsBold));
  EXPECT_TRUE(M(2)->Font()->HasStyle(fsBold));
  // Direct formatting takes a memo out of its style, so the name is cleared. The skipped memo
  // keeps its name, since nothing about it changed.
  EXPECT_TRUE(M(0)->Style().isEmpty());
  EXPECT_EQ(M(1)->Style(), QStringLiteral("Title"));
  Form->UndoCmd();
  EXPECT_EQ(Xml(), before);
}

TEST_F(DesignerFormatting, SaveAndUndoFollowAFormattingCommandAtOnce)
{
  // With a file name already set, the save below has no need to ask for one.
  Report->SetFileName(Dir.filePath(QStringLiteral("f.vl3")));
  ASSERT_TRUE(Form->SaveFile(false, false));
  EXPECT_FALSE(Form->SaveEnabled());
  TvlxFormatValue bold;
  bold.Down = true;
  ASSERT_TRUE(Form->FormatCmd(2, bold));
  // Asked straight after the command, with no reload or selection change between, so the command
  // itself must bring these states up to date.
  EXPECT_TRUE(Form->SaveEnabled());
  EXPECT_TRUE(Form->CommandEnabled(2405));
}

// The page is a selected object too, but it cannot be cut. The command must notice that nothing is
// left to remove before it records an undo step.
TEST_F(DesignerFormatting, CutWithOnlyThePageSelectedIsNoStepAndCutIsOneStep)
{
  Form->SetModified(true);
  const int undo = Form->UndoBuffer()->UndoCount();
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Form->Page());
  Form->CutCmd();
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo);
  EXPECT_NE(M(0), nullptr);
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(M(0));
  Form->CutCmd();
  EXPECT_EQ(M(0), nullptr);
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo + 1);
  Form->UndoCmd();
  EXPECT_NE(M(0), nullptr);
}

// Three memos are selected, so a command that checked its text too late could change some of them
// before throwing. Comparing the whole XML would show that.
TEST_F(DesignerFormatting, ABadSizeOrWidthChangesNothingAndIsNoModification)
{
  // Fault mended: the first objects used to keep a change the command
  // then failed to finish.
  Form->SetModified(true);
  const QByteArray before = Xml();
  const int undo = Form->UndoBuffer()->UndoCount();
  // Tag 1 takes a font size, which "12x" is not, and tag 29 a frame width, which "wide" is not.
  for (const auto& [tag, text] : {std::pair{1, "12x"}, {29, "wide"}}) {
    TvlxFormatValue value;
    value.Text = QString::fromLatin1(text);
    EXPECT_THROW(Form->FormatCmd(tag, value), Exception) << tag;
    EXPECT_EQ(Xml(), before) << tag;
    EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo);
  }
  TvlxFormatValue width;
  // Surrounding spaces are dropped and a comma counts as the decimal sign, so this text means 1.5.
  // The last memo is the one checked, to show that the whole selection was reached.
  width.Text = QStringLiteral(" 1,5 ");
  ASSERT_TRUE(Form->FormatCmd(29, width));
  EXPECT_DOUBLE_EQ(M(2)->Frame()->Width(), 1.5);
}

// Covers two results of formatting: the geometry of the selected memos, and the remembered format
// that later memos start with.
TEST_F(DesignerFormatting, FitToGridRoundsAndANewMemoTakesTheLastFormat)
{
  M(0)->SetBounds(9, 1, 3, 1);
  M(1)->SetBounds(13, 0, 1, 6);
  TvlxFormatValue grid;
  // On a grid of 4, a left of 9 goes to 8, a width of 3 to 4 and a height of 6 to 8. A size of 1
  // would round to 0, but it becomes 4, so an object keeps at least one grid cell.
  grid.GridX = grid.GridY = 4;
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(M(0));
  Form->SelectedObjects()->Add(M(1));
  ASSERT_TRUE(Form->FormatCmd(31, grid));
  EXPECT_DOUBLE_EQ(M(0)->Left(), 8);
  EXPECT_DOUBLE_EQ(M(0)->Width(), 4);
  EXPECT_DOUBLE_EQ(M(0)->Height(), 4);
  EXPECT_DOUBLE_EQ(M(1)->Width(), 4);
  EXPECT_DOUBLE_EQ(M(1)->Height(), 8);

  // One value serves all three commands: Down stays true for bold and right alignment, and the
  // colour is added before tag 5 uses it.
  TvlxFormatValue value;
  value.Down = true;
  Form->FormatCmd(2, value);
  value.Color = clRed;
  Form->FormatCmd(5, value);
  Form->FormatCmd(9, value);  // right
  // This memo has no parent and was never selected, so its bold, red and right alignment can come
  // from the sample format alone.
  TvlxMemoView fresh(nullptr);
  Form->SampleFormat()->ApplySample(&fresh);
  EXPECT_TRUE(fresh.Font()->HasStyle(fsBold));
  EXPECT_EQ(fresh.Font()->Color(), clRed);
  EXPECT_EQ(fresh.HAlign(), haRight);
}

}  // namespace

namespace {

// The text and frame tool bars over the three memos of the formatting
// fixture, driven through their own controls.
class DesignerToolbars : public DesignerFormatting {
 protected:
  // The base class gave the memos the style name before this style was added. The style is created
  // here, and the name is set again so that its size of 14 reaches them.
  void SetUp() override
  {
    DesignerFormatting::SetUp();
    TvlxStyleItem* title = Report->Styles()->Add();
    title->SetName(QStringLiteral("Title"));
    title->Font()->SetSize(14);
    // The memos take the style's look as a loaded template gives it them.
    for (int i = 0; i < 3; ++i)
      M(i)->SetStyle(QStringLiteral("Title"));
    Form->SetModified(true);
  }
  TvlxFormatToolbars* Bars() const { return Form->FormatToolbars(); }
  // Buttons are found by the same tag numbers that FormatCmd takes, for example 2 for bold and 20
  // for the top frame line.
  TToolButton* B(int Tag) const { return Bars()->Button(Tag); }
  void SelectMemos(std::initializer_list<int> Indexes)
  {
    Form->SelectedObjects()->Clear();
    for (int i : Indexes)
      Form->SelectedObjects()->Add(M(i));
    // Changing the list of selected objects does not by itself refresh the bars. This call tells
    // the form about the new selection, and the checks on buttons and boxes depend on it.
    Form->Workspace()->Controller()->SelectionChanged();
  }
};

// The bars reflect a single memo in full. With two selected they show no values, but the buttons
// stay enabled so that the pair can still be formatted.
TEST_F(DesignerToolbars, OneMemoShowsItsFontStyleAndAlignmentAndTwoEmptyTheBoxesAndReleaseTheButtons)
{
  // These setters work on the memo directly and not through a command, so the style name stays and
  // the style box still shows it.
  M(0)->Font()->SetStyle({fsBold});
  M(0)->SetHAlign(haRight);
  M(0)->SetVAlign(vaBottom);
  M(0)->Frame()->SetTyp({ftTop, ftLeft});
  M(0)->Frame()->SetWidth(1.5);
  SelectMemos({0});
  EXPECT_EQ(Bars()->StyleBox()->Text(), QStringLiteral("Title"));
  EXPECT_EQ(Bars()->FontNameBox()->Text(), M(0)->Font()->Name());
  EXPECT_EQ(Bars()->FontSizeBox()->Text(), QString::number(M(0)->Font()->Size()));
  EXPECT_EQ(Bars()->FrameWidthBox()->Text(), FloatToStr(1.5));
  struct Case {
    int Tag;
    bool Down;
  };
  // The pressed buttons match what was set above: 2 for bold, 9 for right, 13 for bottom, 20 and
  // 22 for the top and left lines. The others must be up.
  for (const Case& c : {Case{2, true},
                        {3, false},
                        {4, false},
                        {7, false},
                        {9, true},
                        {11, false},
                        {13, true},
                        {20, true},
                        {21, false},
                        {22, true},
                        {23, false},
                        {32, false}})
    EXPECT_EQ(B(c.Tag)->Down(), c.Down) << c.Tag;

  // Both memos have the same font name and size from their style, and still the boxes are emptied.
  // What counts is the number of selected objects, not whether their values agree.
  SelectMemos({0, 1});
  EXPECT_TRUE(Bars()->FontNameBox()->Text().isEmpty());
  EXPECT_TRUE(Bars()->FontSizeBox()->Text().isEmpty());
  EXPECT_TRUE(Bars()->FrameWidthBox()->Text().isEmpty());
  for (int tag : {2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 20, 21, 22, 23, 32}) {
    EXPECT_FALSE(B(tag)->Down()) << tag;
    EXPECT_TRUE(B(tag)->Enabled()) << tag;
  }
}

// Each formatting button shows a picture of its own in a button of the bar's
// width and keeps its name as its hint (the text no longer runs out of it).
TEST_F(DesignerToolbars, EveryButtonShowsAPictureOfItsOwn)
{
  // Holds the pictures met so far. Each new one is compared with all of them, so a picture used
  // twice fails at the second button.
  std::vector<QImage> seen;
  for (int tag : {2, 3, 4, 5, 100, 30, 7, 8, 9, 10, 11, 12, 13, 43, 20, 21, 22, 23, 24, 25, 32, 26, 27, 28}) {
    TToolButton* b = B(tag);
    ASSERT_NE(b, nullptr) << tag;
    EXPECT_FALSE(b->Image().isNull()) << tag;
    EXPECT_FALSE(b->ShowCaption()) << tag;
    EXPECT_FALSE(b->Hint().isEmpty()) << tag;
    EXPECT_EQ(b->Width(), static_cast<TToolBar*>(b->Parent())->ButtonWidth()) << tag;
    for (const QImage& other : seen)
      EXPECT_NE(b->Image(), other) << tag;
    seen.push_back(b->Image());
  }
}

// The standard bar's and the alignment palette's buttons too: a picture of
// their own, no text, the bar's button width; the standard bar fits the
// width its default layout gives it.
TEST_F(DesignerToolbars, StandardAndAlignmentButtonsShowPicturesOfTheirOwn)
{
  // One list serves both bars, so a picture shared between the standard bar and the alignment
  // palette fails as well.
  std::vector<QImage> seen;
  for (TToolBar* bar : {Form->StandardTB(), Form->AlignTB()}) {
    for (int i = 0; i < bar->ButtonCount(); ++i) {
      TToolButton* b = bar->Buttons(i);
      if (b->IsSeparator()) continue;
      EXPECT_FALSE(b->Image().isNull()) << b->Hint().toStdString();
      EXPECT_FALSE(b->ShowCaption()) << b->Hint().toStdString();
      EXPECT_FALSE(b->Hint().isEmpty());
      EXPECT_EQ(b->Width(), bar->ButtonWidth()) << b->Hint().toStdString();
      for (const QImage& other : seen)
        EXPECT_NE(b->Image(), other) << b->Hint().toStdString();
      seen.push_back(b->Image());
    }
  }
  // Fixes the number of buttons looked at over both bars, separators left out. A bar that came up
  // short could otherwise pass with fewer checks.
  EXPECT_EQ(seen.size(), 31u);
  int right = 0;
  // Goes over all controls on the bar and not just its buttons, because anything placed further
  // right would also need room.
  for (int i = 0; i < Form->StandardTB()->ControlCount(); ++i) {
    TControl* c = Form->StandardTB()->Controls(i);
    right = std::max(right, c->Left() + c->Width());
  }
  EXPECT_LE(right, 576);
}

// Repeats the bold rule through the button itself, then follows one memo as it leaves its style,
// takes it up again and drops it from the box.
TEST_F(DesignerToolbars, AFrameLineClearsTheStyleAndTheBoldButtonSkipsARestrictedMemoInOneUndoStep)
{
  M(1)->SetRestrictions({rfDontModify});
  Form->SetModified(true);
  SelectMemos({0, 1, 2});
  const QByteArray before = Xml();
  B(2)->Click();
  EXPECT_TRUE(M(0)->Font()->HasStyle(fsBold));
  EXPECT_FALSE(M(1)->Font()->HasStyle(fsBold));
  EXPECT_TRUE(M(2)->Font()->HasStyle(fsBold));
  Form->UndoCmd();
  EXPECT_EQ(Xml(), before);

  SelectMemos({2});
  EXPECT_EQ(Bars()->StyleBox()->Text(), QStringLiteral("Title"));
  B(20)->Click();
  EXPECT_TRUE(M(2)->Frame()->Typ().Contains(ftTop));
  EXPECT_TRUE(M(2)->Style().isEmpty());
  EXPECT_EQ(Bars()->StyleBox()->Text(), vlxGlobalResources().Get(QStringLiteral("dsNoStyle")));
  // Choosing the style again in the box applies it.
  Bars()->StyleBox()->SetItemIndex(1);
  // Setting the index stands for the user's choice in the list, and this call applies it to the
  // selection under the style box's tag. Index 1 is the one style of the report and index 0 is the
  // entry for no style.
  Bars()->BoxApplied(33);
  EXPECT_EQ(M(2)->Style(), QStringLiteral("Title"));
  EXPECT_EQ(M(2)->Font()->Size(), 14);
  Bars()->StyleBox()->SetItemIndex(0);
  Bars()->BoxApplied(33);
  EXPECT_TRUE(M(2)->Style().isEmpty());
}

// Tags not covered by the tests above, called through FormatCmd with the values that a menu or
// dialog would supply.
TEST_F(DesignerToolbars, TheRemainingTagsReachTheirObjects)
{
  SelectMemos({0, 2});
  TvlxFormatValue rotation;
  rotation.Rotation = 90;
  ASSERT_TRUE(Form->FormatCmd(30, rotation));
  EXPECT_EQ(M(0)->Rotation(), 90);
  EXPECT_EQ(M(2)->Rotation(), 90);

  // The font button: a chosen font reaches both; a cancelled dialog still
  // counts as one modification and changes nothing.
  TFont chosen;
  chosen.SetName(QStringLiteral("DejaVu Serif"));
  chosen.SetSize(17);
  TvlxFormatValue font;
  // The value holds just a pointer, so the chosen font has to live until the command returns.
  font.Font = &chosen;
  ASSERT_TRUE(Form->FormatCmd(43, font));
  EXPECT_EQ(M(0)->Font()->Size(), 17);
  EXPECT_EQ(M(2)->Font()->Name(), QStringLiteral("DejaVu Serif"));
  const int undo = Form->UndoBuffer()->UndoCount();
  // An empty value has no font in it, which stands for the cancelled dialog. The undo count still
  // goes up by one.
  ASSERT_TRUE(Form->FormatCmd(43, TvlxFormatValue{}));
  EXPECT_EQ(M(0)->Font()->Size(), 17);
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo + 1);

  // Fill colour reaches the report page as well.
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Form->Page());
  TvlxFormatValue fill;
  fill.Color = clYellow;
  ASSERT_TRUE(Form->FormatCmd(26, fill));
  EXPECT_EQ(static_cast<TvlxReportPage*>(Form->Page())->Color(), clYellow);
}

// The font menu of a dot-matrix memo works bit by bit: one click sets a style and the next one
// clears it. The check mark has to agree with the memo after both.
TEST_F(DesignerToolbars, TheDotMatrixEntriesToggleTheirBitAndFollowTheSelection)
{
  auto* page = new TvlxDMPPage(Report.get());
  page->SetName(QStringLiteral("Dots"));
  auto* memo = new TvlxDMPMemoView(page);
  memo->SetName(QStringLiteral("DotsMemo"));
  // The new page was added last, so its index is one less than the page count.
  Form->ReloadPages(Report->PagesCount() - 1);
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(memo);
  Form->Workspace()->Controller()->SelectionChanged();
  // On a dot-matrix page the font boxes are off, the font button on.
  EXPECT_FALSE(Bars()->FontNameBox()->Enabled());
  EXPECT_FALSE(B(2)->Enabled());
  EXPECT_TRUE(B(43)->Enabled());
  EXPECT_FALSE(B(27)->Enabled());
  struct Case {
    int Tag;
    TvlxDMPFontStyle Bit;
  };
  for (const Case& c : {Case{34, fsxBold}, {38, fsxSubScript}, {42, fsx15cpi}}) {
    // The menu entries follow the tags from 34 on, so tag 34 is entry 0, tag 38 is entry 4 and tag
    // 42 is entry 8.
    TMenuItem* entry = Bars()->DMPFontMenu()->Items()->Items(c.Tag - 34);
    EXPECT_FALSE(entry->Checked()) << c.Tag;
    entry->Click();
    EXPECT_TRUE(memo->FontStyle().Contains(c.Bit)) << c.Tag;
    EXPECT_TRUE(entry->Checked()) << c.Tag;
    entry->Click();
    EXPECT_FALSE(memo->FontStyle().Contains(c.Bit)) << c.Tag;
  }
}

TEST_F(DesignerToolbars, OnTheCodeTabEveryFormattingControlIsOff)
{
  // Leaves the page with the memos for the script editor, where there is no object to format.
  Form->SwitchToCodeWindow();
  for (int tag : {2, 3, 4, 5, 7, 13, 20, 24, 25, 26, 27, 28, 32, 43})
    EXPECT_FALSE(B(tag)->Enabled()) << tag;
  EXPECT_FALSE(Bars()->StyleBox()->Enabled());
  EXPECT_FALSE(Bars()->FrameWidthBox()->Enabled());
}

}  // namespace

namespace {

using DesignerEditCommands = DesignerFormatting;

// Grouping has to find a free number, treat the members as one when one is selected, and leave no
// undo step when there is nothing to group.
TEST_F(DesignerEditCommands, GroupTakesTheFirstFreeNumberSelectsTheWholeGroupAndIsOneUndoStep)
{
  M(1)->SetGroupIndex(1);
  auto* other = new TvlxMemoView(M(0)->Parent());
  other->SetName(QStringLiteral("Other"));
  // Numbers 1 and 3 are now taken, so the first free one is 2, in the gap. Taking the highest
  // number plus one would give 4 and fail.
  other->SetGroupIndex(3);
  Form->ReloadPages(1);
  Form->SetModified(true);
  const QByteArray before = Xml();
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(M(0));
  Form->SelectedObjects()->Add(M(2));
  Form->Workspace()->Controller()->SelectionChanged();
  EXPECT_TRUE(Form->CommandEnabled(2410));
  Form->GroupCmd();
  EXPECT_EQ(M(0)->GroupIndex(), 2);
  EXPECT_EQ(M(2)->GroupIndex(), 2);
  // Selecting one member selects both.
  Form->Workspace()->Controller()->SelectOnly(M(2));
  // SelectOnly leaves one memo selected, and the notification then widens the selection to the
  // rest of its group, which makes two.
  Form->Workspace()->Controller()->SelectionChanged();
  EXPECT_EQ(Form->SelectedObjects()->Count(), 2);
  Form->UndoCmd();
  EXPECT_EQ(Xml(), before);

  // The page alone: nothing to group, no modification.
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Form->Page());
  Form->Workspace()->Controller()->SelectionChanged();
  EXPECT_FALSE(Form->CommandEnabled(2410));
  EXPECT_FALSE(Form->CommandEnabled(2412));
  EXPECT_FALSE(Form->CommandEnabled(2416));
  const int undo = Form->UndoBuffer()->UndoCount();
  Form->GroupCmd();
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo);
}

// Front is the end of the parent's list of children and back is its start. M1 stays selected
// through the first command to show that its restriction holds.
TEST_F(DesignerEditCommands, FrontAndBackReorderTheParentsChildrenAndSkipObjectsThatMayNotMove)
{
  // The order of the three memos among their parent's children.
  TvlxComponent* parent = M(0)->Parent();
  // Keeps the two-letter names that begin with M, which are the three test memos. A longer name
  // such as Memo1 is left out, so other children cannot disturb the comparison.
  auto order = [](TvlxComponent* Parent) {
    QStringList list;
    for (TvlxComponent* c : Parent->Objects())
      if (c->Name().startsWith(QLatin1Char('M')) && c->Name().size() == 2) list << c->Name();
    return list;
  };
  auto names = [&] { return order(parent); };
  M(1)->SetRestrictions({rfDontMove});
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(M(0));
  Form->SelectedObjects()->Add(M(1));
  Form->BringToFrontCmd();
  // From M0, M1, M2 the command takes M0 to the end. M1 was selected as well but may not move, so
  // it is first now because M0 has left and not by a move of its own.
  EXPECT_EQ(names(), (QStringList{"M1", "M2", "M0"}));
  // The lists are rebuilt with the page selected.
  EXPECT_EQ(Form->SelectedObjects()->Items(0), Form->Page());
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(M(0));
  Form->SendToBackCmd();
  EXPECT_EQ(names(), (QStringList{"M0", "M1", "M2"}));
  // The saved template keeps the order.
  TvlxReport copy(nullptr);
  TMemoryStream stream;
  Report->SaveToStream(stream);
  // Writing leaves the stream at its end, so it has to be rewound or the load would find nothing
  // to read.
  stream.SetPosition(0);
  copy.LoadFromStream(stream);
  EXPECT_EQ(order(copy.FindObject(parent->Name())), names());
}

// The search visits the memos in order and does not start over: after M1 the next call finds
// nothing, says so in one message and returns false.
TEST_F(DesignerEditCommands, FindSelectsTheNextMemoAndSaysWhenThereIsNone)
{
  M(0)->SetText(QStringLiteral("Total"));
  M(1)->SetText(QStringLiteral("Grand total"));
  M(2)->SetText(QStringLiteral("Count"));
  ScriptedUI ui;
  EXPECT_FALSE(Form->CommandEnabled(2381));
  // Start already looks for the first match, so M0 is selected without a call to FindNext. The
  // third argument asks for matching case: it is off here, so TOTAL finds "Total", and on in the
  // last search below.
  Form->Search()->Start(QStringLiteral("TOTAL"), QString(), false, false, true);
  EXPECT_TRUE(Form->CommandEnabled(2381));
  ASSERT_EQ(Form->SelectedObjects()->Count(), 1);
  EXPECT_EQ(Form->SelectedObjects()->Items(0), M(0));
  ASSERT_TRUE(Form->Search()->FindNext());
  EXPECT_EQ(Form->SelectedObjects()->Items(0), M(1));
  EXPECT_TRUE(ui->Requests().isEmpty());
  EXPECT_FALSE(Form->Search()->FindNext());
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].Text, QStringLiteral("Text 'TOTAL' not found"));
  // Case-sensitive: only the memo that has the text as written.
  Form->Search()->Start(QStringLiteral("total"), QString(), true, false, true);
  EXPECT_EQ(Form->SelectedObjects()->Items(0), M(1));
}

// A whole memo is the unit of each answer and each undo step, even though every memo here holds
// the word twice.
TEST_F(DesignerEditCommands, ReplaceAsksUntilAllThenReplacesEveryLaterMatchEachOneAnUndoStep)
{
  for (int i = 0; i < 3; ++i)
    M(i)->SetText(QStringLiteral("old and Old %1").arg(i));
  Form->SetModified(true);
  const int undo = Form->UndoBuffer()->UndoCount();
  ScriptedUI ui;
  // No skips M0 with both its matches. All is then given at M1 and covers M2 without a further
  // question, which makes two questions for three memos.
  ui->PushResult(mrNo);
  ui->PushResult(mrAll);
  Form->Search()->Start(QStringLiteral("old"), QStringLiteral("new"), false, true, true);
  EXPECT_EQ(M(0)->Text().trimmed(), QStringLiteral("old and Old 0"));
  Form->Search()->FindNext();
  EXPECT_EQ(M(1)->Text().trimmed(), QStringLiteral("new and new 1"));
  EXPECT_EQ(M(2)->Text().trimmed(), QStringLiteral("new and new 2"));
  ASSERT_EQ(ui->Requests().size(), 2);
  EXPECT_EQ(ui->Requests()[0].Text, QStringLiteral("Replace this occurence of 'old'?"));
  // Two memos were changed, so there are two steps, although four words were replaced. One Undo
  // therefore brings back M2 alone.
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo + 2);
  Form->UndoCmd();
  EXPECT_EQ(static_cast<TvlxMemoView*>(Report->FindObject("M2"))->Text().trimmed(),
            QStringLiteral("old and Old 2"));
}

// In the script each match is replaced and recorded by itself, unlike a memo, which is handled as
// a whole.
TEST_F(DesignerEditCommands, ReplaceAllOnTheCodeTabReplacesEveryLaterMatch)
{
  Form->CodeWindow()->Lines()->SetText(QStringLiteral("a := 1;\nb := a + a;\n"));
  Form->SwitchToCodeWindow();
  // Puts the caret at the start of the second line. The search runs from there, so the "a" in the
  // first line stays as it is.
  Form->CodeWindow()->SetPos(1, 2);
  const int undo = Form->UndoBuffer()->UndoCount();
  ScriptedUI ui;
  ui->PushResult(mrAll);
  Form->Search()->Start(QStringLiteral("a"), QStringLiteral("x"), true, true, false);
  // The text was set with plain line feeds, but the list joins its lines with CR LF when it is
  // read back.
  EXPECT_EQ(Form->CodeWindow()->Lines()->Text(), QStringLiteral("a := 1;\r\nb := x + x;\r\n"));
  EXPECT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo + 2);
}

// A handler on the designer takes the place of the folder search. Without one, the list holds the
// template files found in the folder with their full paths.
TEST_F(DesignerEditCommands, TheTemplateListIsTheHostsOrTheTemplateFolders)
{
  QDir(Dir.path()).mkdir(QStringLiteral("templates"));
  const QString folder = Dir.filePath(QStringLiteral("templates"));
  // The third file holds the same report under another extension, so it is the name and not the
  // content that keeps it out of the list.
  for (const char* name : {"a.vl3", "b.vl3", "c.txt"})
    Report->SaveToFile(folder + QLatin1Char('/') + QString::fromLatin1(name));
  Form->TemplatePath = folder;
  TStringList list;
  Form->GetTemplateList(&list);
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.Strings(i);
  // Sorted so that the check does not depend on the order in which the folder is read.
  names.sort();
  EXPECT_EQ(names, (QStringList{folder + "/a.vl3", folder + "/b.vl3"}));

  struct Host {
    void Fill(TStrings* List) { List->Add(QStringLiteral("host.vl3")); }
  } host;
  TvlxDesigner designer(nullptr);
  designer.SetReport(Report.get());
  designer.OnGetTemplateList = TvlxDesigner::TvlxGetTemplateListEvent(&host, &Host::Fill);
  Form->GetTemplateList(&list);
  // The list still held two paths from the first call, so a count of one also shows that it is
  // cleared before the host fills it.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Strings(0), QStringLiteral("host.vl3"));
  // An empty path is the program's folder.
  EXPECT_EQ(vlxTemplateFolder(QString()), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

// Tab 0 is the code and tab 1 the data page, so a page's tab number is its index in the report
// plus one. Pages may not be dropped on those two tabs.
TEST_F(DesignerEditCommands, ADraggedTabMovesItsPageButNotOntoTheCodeOrDataTab)
{
  Form->NewPageCmd();
  Form->NewDialogCmd();
  ASSERT_EQ(Report->PagesCount(), 4);
  TvlxComponent* dialog = Report->Pages(3);
  const QByteArray before = Xml();
  for (int to : {0, 1}) {
    Form->TabMoved(4, to);
    EXPECT_EQ(Xml(), before) << to;
  }
  // Tab 4 is Pages(3), the dialog. Dropped on tab 2 it becomes Pages(1), and the new order, the
  // tab caption and the current page must all agree.
  Form->TabMoved(4, 2);
  EXPECT_EQ(Report->Pages(1), dialog);
  EXPECT_EQ(Form->Tabs()->Tabs(2), dialog->Name());
  EXPECT_EQ(Form->Page(), dialog);
  EXPECT_TRUE(Form->Modified());
  Form->UndoCmd();
  EXPECT_EQ(Xml(), before);
}

// The shortcut must respect the same restriction as the other ways to the script. The current page
// tells the two outcomes apart, since it is null while the code tab is shown.
TEST_F(DesignerEditCommands, CtrlEShowsTheCodeTabOnlyWhenTheScriptMayBeEdited)
{
  TvlxDesigner designer(nullptr);
  designer.SetReport(Report.get());
  designer.Restrictions = {drDontEditReportScript};
  quint16 key = 'E';
  vlxDesignerKeys(Form, key, TShiftState{ssCtrl});
  EXPECT_NE(Form->Page(), nullptr);
  designer.Restrictions = {};
  // The key is set again before the second call, so that the result does not depend on what the
  // handler left in the variable.
  key = 'E';
  vlxDesignerKeys(Form, key, TShiftState{ssCtrl});
  EXPECT_EQ(Form->Page(), nullptr);
}

}  // namespace
