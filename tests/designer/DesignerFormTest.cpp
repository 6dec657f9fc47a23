// The designer window on the offscreen platform: its pages and object
// lists, the modification and selection flow, the undo history, the
// designer clipboard, units and zoom, the settings store, saving and
// closing with the user's and the host's answers, and the designer
// components of several reports.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QRectF>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "core/vlxBands.h"
#include "core/vlxDialogControl.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStartup.h"
#include "designer/DesignerReportFixture.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerClipboard.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerInsp.h"
#include "designer/vlxDesignerStatusBar.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxEditorHost.h"
#include "designer/vlxLanguageMenu.h"
#include "designer/vlxObjInsp.h"
#include "designer/vlxPropertyStrings.h"
#include "designer/vlxSyntaxMemo.h"
#include "designer/vlxUndoBuffer.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Finally.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Registry.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/vlxCtrls.h"
#include "preview/vlxDock.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A database connection that remembers whether it was ever opened.
class TTestDatabase : public TvlxCustomDatabase {
  VELMORA_CLASS(TTestDatabase, TvlxCustomDatabase)

 public:
  // The object is built closed, so a Connected value met while pasting has to go through
  // SetConnected to open it.
  explicit TTestDatabase(TComponent* AOwner) : TvlxCustomDatabase(AOwner) {}
  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Connected).Default(false); }
  // Opening is recorded in the static EverConnected, and closing doesn't clear it. A test can
  // therefore tell a database that was opened and closed again from one that stayed closed.
  void SetConnected(bool Value) override
  {
    FConnected = Value;
    if (Value) EverConnected = true;
  }
  bool Connected() const override { return FConnected; }
  // Shared by all instances and kept after they are freed, so a test has to reset it to false
  // before the step it wants to watch.
  static inline bool EverConnected = false;

 private:
  bool FConnected = false;
};

// An inspector that counts what the window asks of it.
class TCountingInspector : public TPanel, public TvlxDesignerInspector {
 public:
  explicit TCountingInspector(TComponent* AOwner) : TPanel(AOwner)
  {
    SetName(QStringLiteral("vlxObjectInspector"));
  }
  TControl* InspectorWindow() override { return this; }
  void SetObjects(TList*, TList*) override {}
  // Keeps the first callback, through which a test can report a change as if the user had edited a
  // property. The second callback is ignored.
  void SetEvents(const TNotifyEvent& AOnModify, const TNotifyEvent&) override { OnModify = AOnModify; }
  void UpdateProperties() override { ++Updates; }
  void DisableUpdate() override {}
  void EnableUpdate() override {}
  void CommitEdit() override { ++Commits; }
  TNotifyEvent OnModify;
  int Updates = 0;
  int Commits = 0;
};

// Writes the whole report to memory, so that two states can be compared byte for byte. An equal
// result means that everything the template stores is equal, not just the property a test has
// touched.
QByteArray Xml(TvlxReport& Report)
{
  TMemoryStream stream;
  Report.SaveToStream(stream);
  return stream.Bytes();
}

class DesignerForm : public BandDesignerFixture {
 protected:
  // Runs once before the first test of the suite. TTestDatabase must be registered here because
  // the paste test names it only as an XML element, and the class has to be found by that name.
  static void SetUpTestSuite()
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxDesignerStringsStartup();
    RegisterClass(TTestDatabase::StaticClass());
    vlxDesignerStartup();
  }

  // "Hello" is the text of the first undo state. The undo tests expect it back, and the pasting
  // test expects it in the copy.
  void AddObjects() override { Memo->SetText(QStringLiteral("Hello")); }

  QString SavePath() const { return Dir.filePath(QStringLiteral("saved.vl3")); }
};

// With no pages left, opening the window supplies a data page at index 0 and a report page at
// index 1, and shows the latter. The code tab comes first, so a page's tab is its index plus one:
// Page1 at index 1 is tab 2.
TEST_F(DesignerForm, AReportWithoutPagesGainsADataPageAndPage1)
{
  Report->Clear();
  Open();
  ASSERT_EQ(Report->PagesCount(), 2);
  EXPECT_EQ(Report->Pages(0)->Name(), QStringLiteral("Data"));
  EXPECT_EQ(Report->Pages(1)->Name(), QStringLiteral("Page1"));
  EXPECT_EQ(Form->Page(), Report->Pages(1));
  EXPECT_EQ(Form->Tabs()->Count(), 3);
  EXPECT_EQ(Form->Tabs()->Tabs(0), QStringLiteral("Code"));
  EXPECT_EQ(Form->Tabs()->Tabs(1), QStringLiteral("Data"));
  EXPECT_EQ(Form->Tabs()->TabIndex(), 2);
  EXPECT_FALSE(Form->Modified());
  // The state at opening is itself an entry in the history, so an untouched window counts 1 and
  // each later change adds one.
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), 1);
}

TEST_F(DesignerForm, ReloadPagesShowsTheAskedPageOrTheFirst)
{
  // Created before the window opens and left without a name, this page has index 2 and so tab 3,
  // whose caption is made up from its position.
  auto* unnamed = new TvlxReportPage(Report.get());
  Open();
  EXPECT_EQ(Form->Tabs()->Tabs(3), QStringLiteral("Page3"));
  (void)unnamed;
  // Only three pages exist, so index 5 is out of range and falls back to page 0. The -1 below is
  // no error: it means the code tab, where no page is shown.
  Form->ReloadPages(5);
  EXPECT_EQ(Form->Page(), Report->Pages(0));
  Form->ReloadPages(-1);
  EXPECT_EQ(Form->Page(), nullptr);
  Form->ReloadPages(2);
  EXPECT_EQ(Form->Page(), Report->Pages(2));
  // The object lists: the page's objects, the report, the page; the page selected.
  Form->ReloadPages(1);
  // The page's two objects come first, then the report and the page itself, which makes four. Code
  // that walks this list meets the report and the page as well as the objects on the page.
  ASSERT_EQ(Form->Objects()->Count(), 4);
  EXPECT_EQ(Form->Objects()->Items(0), Band);
  EXPECT_EQ(Form->Objects()->Items(1), Memo);
  EXPECT_EQ(Form->Objects()->Items(2), Report.get());
  EXPECT_EQ(Form->Objects()->Items(3), Page);
  ASSERT_EQ(Form->SelectedObjects()->Count(), 1);
  EXPECT_EQ(Form->SelectedObjects()->Items(0), Page);
}

TEST_F(DesignerForm, LoadTwoChangesUndoTwiceGivesTheLoadedStateRedoTheLast)
{
  Open();
  const QByteArray loaded = Xml(*Report);
  // Finds the memo by name at each call instead of keeping a pointer, since undo and redo load a
  // stored state into the report and the objects may be built anew.
  auto memo = [this] { return static_cast<TvlxMemoView*>(Report->FindObject(QStringLiteral("Memo1"))); };
  memo()->SetLeft(60);
  // Each SetModified(true) stores one state. With the state from opening there are three after the
  // second change, so two undos reach the first one and two redos return to the third.
  Form->SetModified(true);
  memo()->SetText(QStringLiteral("Changed"));
  Form->SetModified(true);
  const QByteArray last = Xml(*Report);
  EXPECT_TRUE(Form->SaveEnabled());
  Form->UndoCmd();
  Form->UndoCmd();
  EXPECT_EQ(Xml(*Report), loaded);
  EXPECT_EQ(memo()->Text().trimmed(), QStringLiteral("Hello"));
  Form->RedoCmd();
  Form->RedoCmd();
  EXPECT_EQ(Xml(*Report), last);
  EXPECT_EQ(memo()->Text().trimmed(), QStringLiteral("Changed"));
  // A new change forgets what could be redone.
  Form->UndoCmd();
  // After one undo there is one state to redo. Reporting a change at this point starts a new
  // branch, so that state is dropped and the count is 0.
  Form->SetModified(true);
  EXPECT_EQ(Form->UndoBuffer()->RedoCount(), 0);
}

// Works on the buffer without a window, and so does its own registration instead of relying on the
// form suite's setup.
TEST(UndoBuffer, HistoryIsBoundedByBytesKeepingTheTwoNewestStates)
{
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  TvlxReport report(nullptr);
  auto* page = new TvlxReportPage(&report);
  auto* memo = new TvlxMemoView(page);
  memo->SetName(QStringLiteral("Memo1"));
  TvlxUndoBuffer buffer;
  buffer.AddUndo(&report);
  // The size of a single stored state is measured, not assumed, so the limit below still fits when
  // the template format grows.
  const std::int64_t one = buffer.Bytes();
  // Room for three and a half states: three fit and a fourth doesn't. The spare half absorbs the
  // few bytes by which a state with a digit as text is larger than the first one with no text.
  buffer.SetMaxBytes(one * 3 + one / 2);
  for (int i = 0; i < 10; ++i) {
    memo->SetText(QString::number(i));
    buffer.AddUndo(&report);
  }
  EXPECT_LE(buffer.Bytes(), buffer.MaxBytes());
  // Eleven states were added, the first one and ten from the loop. The oldest are dropped until
  // the total fits, which leaves three.
  EXPECT_EQ(buffer.UndoCount(), 3);
  // Undo still reaches the state before the newest.
  buffer.GetUndo(&report);
  memo = static_cast<TvlxMemoView*>(report.FindObject(QStringLiteral("Memo1")));
  EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("8"));
  // The smallest bound keeps the two newest states.
  buffer.SetMaxBytes(1);
  EXPECT_EQ(buffer.UndoCount(), 2);
}

TEST_F(DesignerForm, TheObjectInspectorDocksAndEditsTheSelectionAndTheEditorsFindTheWindowAsTheirHost)
{
  Open();
  auto* inspector = dynamic_cast<TvlxObjectInspector*>(Form->Inspector());
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(inspector->Parent(), static_cast<TWinControl*>(Form->LeftDockSite2()));
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Memo);
  // Changing the selection list alone tells nobody. The handler is called by hand, as the
  // workspace does after a click, and passes the new selection on to the inspector.
  Form->Workspace()->Controller()->OnSelectionChanged(Form->Workspace());
  ASSERT_EQ(inspector->SelectedObjects()->Count(), 1);
  // A value typed into the inspector reaches the memo and is one undo step.
  const int undoBefore = Form->UndoBuffer()->UndoCount();
  const int row = inspector->Model()->FindRow(QStringLiteral("Left"));
  ASSERT_GE(row, 0);
  inspector->SetItemIndex(row);
  inspector->Edit1->SetText(QStringLiteral("2"));
  // The text was set by code, so the edit is marked as modified by hand, as typing would do,
  // before the commit is asked for.
  inspector->Edit1->SetModified(true);
  inspector->CommitEdit();
  // Asks only that Left is no longer 20. The typed 2 is a value in the window's units, and its
  // pixel equivalent isn't checked here.
  EXPECT_NE(Memo->Left(), 20);
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undoBefore + 1);

  TvlxEditorHost* host = vlxEditorHost(Form);
  ASSERT_EQ(host, static_cast<TvlxEditorHost*>(Form));
  EXPECT_EQ(host->DesignerUnits(), Form->Units());
  host->ScriptCode()->SetText(QStringLiteral("begin\n  x := 1;\nend."));
  // The line comes first and the column second, the reverse of the X and Y order in which GetPos
  // gives the caret back. Showing code also leaves the page, so Page() is null until ShowPage.
  host->ShowCodeAt(2, 3);
  EXPECT_EQ(Form->Page(), nullptr);
  // The caret on line 2, column 3.
  EXPECT_EQ(Form->CodeWindow()->GetPos().X, 3);
  EXPECT_EQ(Form->CodeWindow()->GetPos().Y, 2);
  // The code's lines, without line-break characters.
  EXPECT_EQ(Form->Code(),
            (QStringList{QStringLiteral("begin"), QStringLiteral("  x := 1;"), QStringLiteral("end.")}));
  host->ShowPage(Page);
  EXPECT_EQ(Form->Page(), Page);
}

// A change has to refresh the other side and not the side that reported it. The test plays both
// senders by calling their modification handlers directly and counts the refreshes that reach the
// inspector.
TEST_F(DesignerForm, AChangeReportedByTheWorkspaceRefreshesTheInspectorNotTheWorkspaceAndViceVersa)
{
  TCountingInspector* inspector = nullptr;
  // The factory is global and this one writes to a local variable by reference, so the previous
  // factory is kept and put back as soon as the window has been built.
  const TvlxInspectorFactory previous = vlxSetInspectorFactory([&](TvlxDesignerForm* Designer) {
    inspector = new TCountingInspector(Designer);
    return inspector;
  });
  Open();
  vlxSetInspectorFactory(previous);
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(Form->Inspector(), inspector);
  EXPECT_EQ(inspector->Parent(), static_cast<TWinControl*>(Form->LeftDockSite2()));
  // Building the window may already have asked for updates, so the count starts again at zero
  // before each step.
  inspector->Updates = 0;
  Form->Workspace()->Controller()->OnModify(Form->Workspace());
  EXPECT_EQ(inspector->Updates, 1);
  // The sender is remembered only while the change is being handled. If it stayed set, the next
  // change could be taken for one from the same sender.
  EXPECT_EQ(Form->ModifiedBy(), nullptr);
  inspector->Updates = 0;
  inspector->OnModify(inspector);
  EXPECT_EQ(inspector->Updates, 0);
  // One state from opening and one for each of the two reported changes: both senders feed the
  // same history.
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), 3);
  // Renaming the shown page in the inspector shows the name on its tab.
  Page->SetName(QStringLiteral("Invoice"));
  // The page has index 1 and its tab index 2. The caption follows only once the change is
  // reported, as SetName alone doesn't go through the window.
  inspector->OnModify(inspector);
  EXPECT_EQ(Form->Tabs()->Tabs(2), QStringLiteral("Invoice"));
}

// ---- the clipboard ------------------------------------------------------------------------

TEST_F(DesignerForm, CopyingABandCopiesItsObjectsUnlessOneIsSelected)
{
  Open();
  // The band holds the memo (whatever the layout of the bands made of it).
  Memo->SetParent(Band);
  Memo->SetTop(10);
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Band);
  QString text = Form->Clipboard()->CopyText();
  // The marker ends with a line feed followed by a carriage return, in that order. Text written by
  // hand for PasteText has to start with the same characters.
  ASSERT_TRUE(text.startsWith(QStringLiteral("#VL3 clipboard#\n\r")));
  EXPECT_TRUE(text.contains(QStringLiteral("<TvlxMasterData Name=\"MasterData1\""))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("<TvlxMemoView Name=\"Memo1\"")));
  // Relative to the selection's top-left.
  EXPECT_TRUE(text.contains(QStringLiteral("Top=\"10\""))) << text.toStdString();

  auto* other = new TvlxMemoView(Band);
  other->SetName(QStringLiteral("Memo2"));
  // The memo was created behind the window's back, so it is entered in the object list by hand
  // before it is selected.
  Form->Objects()->Add(other);
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Band);
  Form->SelectedObjects()->Add(other);
  text = Form->Clipboard()->CopyText();
  EXPECT_FALSE(text.contains(QStringLiteral("Name=\"Memo1\"")));
  EXPECT_TRUE(text.contains(QStringLiteral("Name=\"Memo2\"")));
}

// One copied text is pasted twice: first while its source still exists, then after the source has
// been freed. This shows that the name is decided when pasting and not when copying.
TEST_F(DesignerForm, PastedObjectsKeepFreeNamesLoseTheirGroupAndFollowThePageKind)
{
  Open();
  Memo->SetGroupIndex(3);
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Memo);
  const QString text = Form->Clipboard()->CopyText();

  // Copy and paste: a new name; the group is gone.
  std::vector<TvlxComponent*> pasted = Form->Clipboard()->PasteText(text);
  ASSERT_EQ(pasted.size(), 1u);
  // Memo1 is still on the page, so the copy gets the next free name, Memo2.
  EXPECT_EQ(pasted[0]->Name(), QStringLiteral("Memo2"));
  EXPECT_EQ(pasted[0]->GroupIndex(), 0);
  EXPECT_EQ(static_cast<TvlxMemoView*>(pasted[0])->Text().trimmed(), QStringLiteral("Hello"));
  EXPECT_EQ(pasted[0]->Parent(), Page);
  // Cut and paste: the name stays.
  Memo->Free();
  pasted = Form->Clipboard()->PasteText(text);
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted[0]->Name(), QStringLiteral("Memo1"));

  // A memo on a dialog page, a dialog control on a report page: nothing.
  auto* dialog = new TvlxDialogPage(Report.get());
  dialog->SetName(QStringLiteral("Dialog1"));
  // The dialog page was added last, so its index is the page count minus one.
  Form->ReloadPages(Report->PagesCount() - 1);
  EXPECT_TRUE(Form->Clipboard()->PasteText(text).empty());
  Form->ReloadPages(1);
  const QString control = QStringLiteral("#VL3 clipboard#\n\r<TvlxButtonControl Name=\"B\" Left=\"1\"/>");
  // Checked only if the class is registered. Otherwise the paste would come out empty for want of
  // the class and would say nothing about the page kind.
  if (GetClass(QStringLiteral("TvlxButtonControl"))) {
    EXPECT_TRUE(Form->Clipboard()->PasteText(control).empty());
  }
}

// The page already has a page header when the text arrives, so the pasted one is refused. The
// refusal concerns that object alone, and the memo after it is still created under its own name.
TEST_F(DesignerForm, ASecondPageHeaderIsDroppedTheOtherObjectsArePasted)
{
  auto* header = new TvlxPageHeader(Page);
  header->SetName(QStringLiteral("PageHeader1"));
  header->SetBounds(0, 0, 700, 20);
  Open();
  const QString text = QStringLiteral(
      "#VL3 clipboard#\n\r<TvlxPageHeader Name=\"PageHeader1\" Height=\"20\"/>"
      "<TvlxMemoView Name=\"Memo9\" Left=\"5\" Top=\"5\" Width=\"50\" Height=\"10\"/>");
  const std::vector<TvlxComponent*> pasted = Form->Clipboard()->PasteText(text);
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(pasted[0]->Name(), QStringLiteral("Memo9"));
}

TEST_F(DesignerForm, TextFromOutsideBuildsOnlyReportObjectsAndDatabasesArriveClosed)
{
  Open();
  const int pages = Report->PagesCount();
  // A page, a report and a class that is no report object make nothing.
  for (const char* element : {"<TvlxReportPage Name=\"P\"/>", "<TvlxReport Name=\"R\"/>",
                              "<TStringList Name=\"S\"/>", "<TvlxNoSuchClass Name=\"X\"/>"}) {
    const QString text = QStringLiteral("#VL3 clipboard#\n\r") + QString::fromLatin1(element);
    EXPECT_TRUE(Form->Clipboard()->PasteText(text).empty()) << element;
  }
  // An empty result only says that no object was handed back. The page count also shows that the
  // page element didn't add a page to the report on the way.
  EXPECT_EQ(Report->PagesCount(), pages);

  // Page 0 is the data page, and the database is pasted there. The cast makes sure of this before
  // the paste is judged.
  Form->ReloadPages(0);
  ASSERT_TRUE(dynamic_cast<TvlxDataPage*>(Form->Page()));
  // The flag is static and may be left over from an earlier object, so it is cleared just before
  // the paste.
  TTestDatabase::EverConnected = false;
  const std::vector<TvlxComponent*> pasted = Form->Clipboard()->PasteText(
      QStringLiteral("#VL3 clipboard#\n\r<TTestDatabase Name=\"DB\" Connected=\"True\"/>"));
  ASSERT_EQ(pasted.size(), 1u);
  // The text asks for Connected="True". Looking only at the final state would miss a connection
  // that was opened while loading and closed afterwards, so both are checked.
  EXPECT_FALSE(TTestDatabase::EverConnected);
  EXPECT_FALSE(static_cast<TTestDatabase*>(pasted[0])->Connected());
}

TEST_F(DesignerForm, PasteAvailableOnlyForTheMarker)
{
  Open();
  // The clipboard belongs to the whole application. Filling it with plain text first keeps the
  // result independent of what an earlier test left there.
  QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
  EXPECT_FALSE(Form->Clipboard()->PasteAvailable());
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Memo);
  Form->CopyCmd();
  EXPECT_TRUE(Form->Clipboard()->PasteAvailable());
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("Name=\"Memo1\"")));
}

// ---- units and zoom -----------------------------------------------------------------------

TEST(DesignerUnits, ConversionsSizesZoomAndRulers)
{
  // Each row gives the same length in millimetres and in the unit: 25 mm are 2.5 cm, and 25.4 mm
  // are 1 inch, 96 pixels or 10 characters across.
  const struct {
    TvlxDesignerUnits Units;
    Extended mm, Value;
  } cases[] = {{duCM, 25, 2.5}, {duInches, 25.4, 1}, {duPixels, 25.4, 96}, {duChars, 25.4, 10}};
  for (const auto& c : cases) {
    EXPECT_NEAR(vlxMmToUnits(c.Units, c.mm), c.Value, 1e-9) << int(c.Units);
    if (c.Units != duChars) {
      EXPECT_NEAR(vlxUnitsToMm(c.Units, c.Value), c.mm, 1e-9);
    }
  }
  // The third argument chooses the direction: true, the default, counts columns at 10 per inch,
  // and false counts lines at 6 per inch.
  EXPECT_NEAR(vlxMmToUnits(duChars, 25.4, false), 6, 1e-9);
  // The editors count fractions of character cells, the window whole cells.
  EXPECT_NEAR(vlxMmToUnits(duChars, 30, true, false), 30 / 25.4 * 10, 1e-9);
  EXPECT_NEAR(vlxMmToUnits(duChars, 30), 12, 1e-9);
  EXPECT_NEAR(vlxUnitsToMm(duChars, 1.5, false, false), 1.5 * 17 * 25.4 / 96, 1e-9);
  EXPECT_NEAR(vlxUnitsToMm(duChars, 1.5, false), 2 * 17 * 25.4 / 96, 1e-9);
  EXPECT_NEAR(vlxDefaultObjectSize(duPixels).X, 80, 1e-9);
  EXPECT_NEAR(vlxDefaultObjectSize(duChars).Y, 17, 1e-9);

  bool empty = false;
  // Blanks and the percent sign are stripped before the number is read, and a comma serves as the
  // decimal point too. If nothing remains, the flag is set and no exception is raised; other text
  // that is no number throws.
  EXPECT_DOUBLE_EQ(vlxParseZoomText(QStringLiteral(" 150 % "), empty), 150);
  EXPECT_FALSE(empty);
  EXPECT_DOUBLE_EQ(vlxParseZoomText(QStringLiteral("37,5%"), empty), 37.5);
  vlxParseZoomText(QStringLiteral(" % "), empty);
  EXPECT_TRUE(empty);
  EXPECT_THROW(vlxParseZoomText(QStringLiteral("big"), empty), EConvertError);
  EXPECT_EQ(vlxZoomText(1.5), QStringLiteral("150%"));
  // A step lands on a tenth: down from 0.32 gives 0.3, not 0.22. A wheel value of 2 moves 1 to 1.1
  // and not to 1.2, so its size adds no further steps.
  EXPECT_DOUBLE_EQ(vlxWheelScale(0.32, -1), 0.3);
  EXPECT_DOUBLE_EQ(vlxWheelScale(1, 2), 1.1);
  // Zero and negative scales fall back to 1 instead of to a smallest scale, while 50 is cut to the
  // upper limit of 20.
  EXPECT_DOUBLE_EQ(vlxLimitScale(0), 1);
  EXPECT_DOUBLE_EQ(vlxLimitScale(-2), 1);
  EXPECT_DOUBLE_EQ(vlxLimitScale(50), 20);

  // With the page origin inside the view the rulers shift with it: the top ruler goes to 30 + 10 +
  // 2 = 42, the left one to 10 + 2 = 12, and they start at 0.
  const TvlxRulerPlacement inside = vlxRulerPlacement(30, 10, 10);
  EXPECT_EQ(inside.TopOffset, 42);
  EXPECT_EQ(inside.TopStart, 0);
  EXPECT_EQ(inside.LeftOffset, 12);
  // With the origin scrolled out of view the rulers stop at 30 + 2 = 32 and 2, and the hidden
  // part, 50 and 20, becomes the value they start from.
  const TvlxRulerPlacement scrolled = vlxRulerPlacement(30, -50, -20);
  EXPECT_EQ(scrolled.TopOffset, 32);
  EXPECT_EQ(scrolled.TopStart, 50);
  EXPECT_EQ(scrolled.LeftOffset, 2);
  EXPECT_EQ(scrolled.LeftStart, 20);

  // The three texts are position, size and scale factors, and one that doesn't apply is empty.
  // Setting the last flag drops the size; in the scaling case 1.5 and 2 become percentages in the
  // third text.
  EXPECT_EQ(vlxCoordinateTexts(duPixels, {10, 20, 30, 40}, false, false, false),
            (QStringList{QStringLiteral("10.00; 20.00"), QStringLiteral("30.00; 40.00"), QString()}));
  EXPECT_EQ(vlxCoordinateTexts(duPixels, {10, 20, 30, 40}, false, false, true),
            (QStringList{QStringLiteral("10.00; 20.00"), QString(), QString()}));
  EXPECT_EQ(vlxCoordinateTexts(duCM, {96, 96, 1.5, 2}, true, true, false)[2],
            QStringLiteral("%150.00; %200.00"));
}

TEST_F(DesignerForm, ZoomBoxAndWheelSetTheScale)
{
  Open();
  // One call has to keep three things together: the window's scale, the text in the zoom box and
  // the scale of the workspace.
  Form->ZoomBoxApply(QStringLiteral(" 150 % "));
  EXPECT_DOUBLE_EQ(Form->Scale(), 1.5);
  EXPECT_EQ(Form->ScaleCB()->Text(), QStringLiteral("150%"));
  EXPECT_DOUBLE_EQ(Form->Workspace()->Scale(), 1.5);
  // Unreadable text throws before anything is changed, so the scale is still 1.5 afterwards.
  EXPECT_THROW(Form->ZoomBoxApply(QStringLiteral("many")), EConvertError);
  EXPECT_DOUBLE_EQ(Form->Scale(), 1.5);
  Form->SetScale(0.32);
  Form->WheelZoom(-1);
  EXPECT_DOUBLE_EQ(Form->Scale(), 0.3);
}

// The units in effect depend on the page shown: characters on a dot-matrix page and pixels on the
// data page. The user's choice is kept apart from them, so inches return with the ordinary report
// page.
TEST_F(DesignerForm, ADotMatrixPageShowsCharactersAndTheChosenUnitsReturn)
{
  auto* dmp = new TvlxDMPPage(Report.get());
  dmp->SetName(QStringLiteral("Dots"));
  Open();
  Form->SetChosenUnits(duInches);
  Form->ReloadPages(2);
  EXPECT_EQ(Form->Units(), duChars);
  Form->ReloadPages(0);
  EXPECT_EQ(Form->Units(), duPixels);
  Form->ReloadPages(1);
  EXPECT_EQ(Form->Units(), duInches);
  EXPECT_EQ(Form->StatusBar()->Panels(0)->Text(), QStringLiteral("Inches"));
}

// ---- settings ------------------------------------------------------------------------------

TEST_F(DesignerForm, AnEmptyStoreGivesTheDefaultLayout)
{
  Open();
  EXPECT_TRUE(Form->StandardTB()->Visible());
  EXPECT_DOUBLE_EQ(Form->Scale(), 1);
  EXPECT_TRUE(Form->ShowGrid());
  EXPECT_TRUE(Form->ShowRulers());
  EXPECT_TRUE(Form->EditAfterInsert);
  EXPECT_EQ(Form->WindowState(), wsMaximized);
  // The same 0.1 is expected in the next test when the store holds 0 for this grid.
  EXPECT_DOUBLE_EQ(Form->GridSize(1), 0.1);
  EXPECT_DOUBLE_EQ(Form->GridSize(3), 4);
}

TEST_F(DesignerForm, SettingsRoundTripABlackWorkspaceAndAZeroGrid)
{
  Open();
  // Black is the number 0, the value most easily mistaken for a missing entry. The read below uses
  // -1 as its default to tell the two apart.
  Form->SetWorkspaceColor(0);
  Form->SetScale(2);
  Form->SetChosenUnits(duPixels);
  Form->SetShowGrid(false);
  Form->SaveState();
  std::unique_ptr<TCustomIniFile> ini(Report->GetIniFile());
  EXPECT_EQ(ini->ReadInteger(TvlxDesignerForm::SettingsSection(), QStringLiteral("WorkspaceColor"), -1), 0);
  // A zero grid is written straight into the store, since the point is how RestoreState treats it.
  // UpdateFile writes it out so that it is there to be read.
  ini->WriteFloat(TvlxDesignerForm::SettingsSection(), QStringLiteral("Grid1"), 0);
  ini->UpdateFile();
  // The window is moved away from the saved values first; otherwise RestoreState could do nothing
  // and the checks would still pass.
  Form->SetScale(1);
  Form->SetWorkspaceColor(clWhite);
  Form->RestoreState(false, false);
  // A black workspace is a colour like any other: the settings hold.
  EXPECT_EQ(Form->WorkspaceColor(), 0);
  EXPECT_DOUBLE_EQ(Form->Scale(), 2);
  EXPECT_EQ(Form->ChosenUnits(), duPixels);
  EXPECT_FALSE(Form->ShowGrid());
  // Unlike the black colour, a grid of 0 is not taken over and the default of 0.1 stays.
  EXPECT_DOUBLE_EQ(Form->GridSize(1), 0.1);
  // The preview's page settings read the same key.
  EXPECT_EQ(ini->ReadInteger(TvlxDesignerForm::SettingsSection(), QStringLiteral("Units"), -1), 2);
}

TEST_F(DesignerForm, TheInspectorsLayoutAndTheDockSitesGoWithTheSettings)
{
  Open();
  auto* inspector = dynamic_cast<TvlxObjectInspector*>(Form->Inspector());
  ASSERT_NE(inspector, nullptr);
  // The default layout's boundary leaves room for the names (never less
  // than the classic 75 pixels).
  EXPECT_EQ(inspector->SplitterPos(), inspector->DefaultFit().SplitPos);
  EXPECT_GT(inspector->SplitterPos(), 75);
  // Two different values, so that mixing up the two splitters' keys would show.
  inspector->SetSplitterPos(70);
  inspector->SetSplitter1Pos(80);
  Form->SaveState();
  std::unique_ptr<TCustomIniFile> ini(Report->GetIniFile());
  const QString s = TvlxObjectInspector::LayoutSection();
  EXPECT_EQ(ini->ReadInteger(s, QStringLiteral("SplitPos"), -1), 70);
  EXPECT_EQ(ini->ReadInteger(s, QStringLiteral("Split1Pos"), -1), 80);
  // The real inspector carries its own name, so the dock sites are stored.
  EXPECT_TRUE(ini->ValueExists(QStringLiteral("Dock4.LeftDockSite2"), QStringLiteral("Data2005")));
  // Both splitters are moved and the inspector is hidden, so that the values found after
  // RestoreState can only come from the store.
  inspector->SetSplitterPos(50);
  inspector->SetSplitter1Pos(30);
  inspector->SetVisible(false);
  Form->RestoreState(false, false);
  EXPECT_EQ(inspector->SplitterPos(), 70);
  EXPECT_EQ(inspector->Splitter1Pos(), 80);
  // The inspector comes back shown and docked where it was.
  EXPECT_TRUE(inspector->Visible());
  ASSERT_NE(inspector->Parent(), nullptr);
  EXPECT_EQ(inspector->Parent()->Name(), QStringLiteral("LeftDockSite2"));
}

// The built-in texts again after a test that switched the language.
struct DesignerEnglishTexts {
  // As a destructor this also runs when a failed ASSERT leaves the test early. The texts are
  // global, and without it later tests that compare English captions would fail. The built-in
  // documents are added after English has been chosen.
  ~DesignerEnglishTexts()
  {
    vlxChooseLanguage(QStringLiteral("English"));
    vlxGlobalResources().AddXML(vlxDesignerStringsDocument());
    vlxGlobalResources().AddXML(vlxPropertyStringsDocument());
  }
};

TEST_F(DesignerForm, TheLanguageMenuSwitchesTheInterfaceTextsAndStoresTheChoice)
{
  const DesignerEnglishTexts english;
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(vlxLanguageKey(), true));
    // Written in lower case on purpose of the check below, while the menu shows "French". The
    // registry object ends with its block, before the window opens.
    registry.WriteString(QStringLiteral("Language"), QStringLiteral("french"));
  }
  Open();
  TMenuItem* languages = nullptr;
  // The item is found by its tag, which doesn't change with the language as a caption can.
  for (int i = 0; i < Form->ViewMenu()->Count(); ++i)
    if (Form->ViewMenu()->Items(i)->Tag() == 2475) languages = Form->ViewMenu()->Items(i);
  ASSERT_NE(languages, nullptr);
  EXPECT_EQ(languages->Caption(), QStringLiteral("Language"));
  TMenuItem *french = nullptr, *englishItem = nullptr;
  for (int i = 0; i < languages->Count(); ++i) {
    TMenuItem* item = languages->Items(i);
    // The stored language is checked, ignoring case; no other.
    EXPECT_EQ(item->Checked(), item->Caption() == QStringLiteral("French")) << item->Caption().toStdString();
    if (item->Caption() == QStringLiteral("French")) french = item;
    if (item->Caption() == QStringLiteral("English")) englishItem = item;
  }
  ASSERT_NE(french, nullptr);
  ASSERT_NE(englishItem, nullptr);
  // Opening with French stored checks its menu item but doesn't load its texts. Those change only
  // when an item is clicked.
  EXPECT_EQ(Form->StatusBar()->Panels(0)->Text(), QStringLiteral("Centimeters"));

  englishItem->Click();
  EXPECT_TRUE(englishItem->Checked());
  EXPECT_FALSE(french->Checked());
  french->Click();
  EXPECT_TRUE(french->Checked());
  EXPECT_FALSE(englishItem->Checked());
  // The status bar changes at once, without reopening the window, and the choice is stored under
  // the menu's spelling, "French".
  EXPECT_EQ(Form->StatusBar()->Panels(0)->Text(), QString::fromUtf8("Centim\xC3\xA8tres"));
  EXPECT_EQ(vlxStoredLanguage(), QStringLiteral("French"));
  englishItem->Click();
  EXPECT_EQ(Form->StatusBar()->Panels(0)->Text(), QStringLiteral("Centimeters"));
  EXPECT_EQ(vlxStoredLanguage(), QStringLiteral("English"));
}

// Paints the bar offscreen and judges it by its pixels: dark ones stand for text, and the images
// are compared point by point with their sources.
TEST(DesignerStatusBar, TheCoordinatePanelDrawsItsTextsBesideTheirImages)
{
  TvlxDesignerStatusBar bar(nullptr);
  for (int width : {75, 230, 50})
    bar.AddPanel()->SetWidth(width);
  bar.SetBounds(0, 0, 400, 22);
  bar.Panels(1)->SetText(QStringLiteral("the panel's own text is drawn over"));
  const TRect r = bar.CoordinatePanelRect();
  // The first panel is 75 pixels wide, and the coordinate panel begins one pixel after it.
  EXPECT_EQ(r.Left, 76);
  // Counts the pixels of a column range, relative to the whole bar, that are darker than 100 of
  // 255. The right border isn't included.
  auto dark = [&](const QImage& Shot, int Left, int Right) {
    int count = 0;
    for (int x = Left; x < Right; ++x)
      for (int y = r.Top; y < r.Bottom; ++y)
        if (qGray(Shot.pixel(x, y)) < 100) ++count;
    return count;
  };
  // Nothing to show: the panel is bare.
  bar.SetCoordinates({QString(), QString(), QString()});
  QImage shot = bar.Widget()->grab().toImage();
  // The panel has a text of its own at this point, so a count of zero also proves that this text
  // isn't visible.
  EXPECT_EQ(dark(shot, r.Left, r.Right), 0);

  // Position and size: each text at its place, its image before it.
  bar.SetCoordinates({QStringLiteral("1.00; 2.00"), QStringLiteral("3.00; 4.00"), QString()});
  shot = bar.Widget()->grab().toImage();
  EXPECT_GT(dark(shot, r.Left + 20, r.Left + 100), 10);
  EXPECT_GT(dark(shot, r.Left + 130, r.Right), 10);
  // The strip just before the second image at 110 must be empty, or the position text would run
  // into the size.
  EXPECT_EQ(dark(shot, r.Left + 100, r.Left + 108), 0);
  const TvlxImageList& images = vlxGlobalResources().MainButtonImages();
  // Image 63 is read below, so there must be at least 64 of them.
  ASSERT_GT(images.Count(), 63);
  for (const auto& [index, x] : {std::pair{62, 2}, std::pair{63, 110}}) {
    SCOPED_TRACE(index);
    const QImage& image = images.Image(index);
    int same = 0, opaque = 0;
    // The images are drawn one pixel above the panel, so their row 0 lies outside it and is
    // skipped, as are rows below the lower edge.
    for (int iy = 1; iy < image.height() && r.Top - 1 + iy < r.Bottom; ++iy)
      for (int ix = 0; ix < image.width(); ++ix) {
        // Where the image is transparent the panel's background shows through, so only fully
        // opaque pixels can be compared.
        if (qAlpha(image.pixel(ix, iy)) < 255) continue;
        ++opaque;
        if ((shot.pixel(r.Left + x + ix, r.Top - 1 + iy) & 0xFFFFFF) == (image.pixel(ix, iy) & 0xFFFFFF))
          ++same;
      }
    // Without a minimum, an image that is blank would match with 0 of 0 pixels.
    EXPECT_GT(opaque, 20);
    EXPECT_EQ(same, opaque);
  }
  // Scaling: the position and the scale factors at 110.
  bar.SetCoordinates({QStringLiteral("1.00; 2.00"), QString(), QStringLiteral("%150.00; %100.00")});
  shot = bar.Widget()->grab().toImage();
  EXPECT_GT(dark(shot, r.Left + 110, r.Right), 10);
  EXPECT_EQ(dark(shot, r.Left + 100, r.Left + 108), 0);
}

// ---- saving and closing ---------------------------------------------------------------------

TEST_F(DesignerForm, CloseQueryNoYesAndCancel)
{
  ScriptedUI ui;
  Open();
  Memo->SetText(QStringLiteral("Edited"));
  Form->SetModified(true);
  // Cancel keeps the window open.
  ui->PushResult(mrCancel);
  EXPECT_FALSE(Form->CloseQuery());
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].Text, QStringLiteral("Save changes to  Untitled.vl3?"));
  // Yes saves (the save dialog names the file); xmllint reads the template.
  ui->PushResult(mrYes);
  ui->PushFiles({SavePath()});
  EXPECT_TRUE(Form->CloseQuery());
  // Saving on the way out leaves Modified true, whereas answering No below ends with false.
  EXPECT_TRUE(Form->Modified());
  ASSERT_TRUE(QFile::exists(SavePath()));
  if (haveTool(QStringLiteral("xmllint"))) {
    const ToolResult r = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), SavePath()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  }
  // The file is loaded into a separate report, so the check sees what was written and not what the
  // window still holds.
  TvlxReport saved(nullptr);
  ASSERT_TRUE(saved.LoadFromFile(SavePath()));
  auto* memo = static_cast<TvlxMemoView*>(saved.FindObject(QStringLiteral("Memo1")));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Edited"));
  // No: the report's Modified ends False.
  Form->SetModified(true);
  ui->PushResult(mrNo);
  EXPECT_TRUE(Form->CloseQuery());
  EXPECT_FALSE(Form->Modified());
}

// Two passes: the first turns the question off, the second leaves it on but forbids saving. Either
// is enough to close without asking, and unlike the answer No, both leave Modified true.
TEST_F(DesignerForm, WithoutCloseQueryOrSavingAModifiedReportClosesWithoutAQuestion)
{
  ScriptedUI ui;
  TvlxDesigner designer(nullptr);
  designer.SetReport(Report.get());
  for (int c = 0; c < 2; ++c) {
    designer.CloseQuery = c != 0;
    designer.Restrictions = c == 0 ? TvlxDesignerRestrictions{} : TvlxDesignerRestrictions{drDontSaveReport};
    Open();
    Form->SetModified(true);
    EXPECT_TRUE(Form->CloseQuery());
    EXPECT_TRUE(Form->Modified());
    // The report lets go of the window before it is deleted, and Form is cleared so that no stale
    // pointer is left for the next pass.
    Report->SetDesigner(nullptr);
    delete Form;
    Form = nullptr;
  }
  EXPECT_TRUE(ui->Requests().empty());
}

TEST_F(DesignerForm, AHostThatRefusesToSaveKeepsTheWindowOpen)
{
  ScriptedUI ui;
  TvlxDesigner designer(nullptr);
  designer.SetReport(Report.get());
  struct THost {
    bool Answer = false;
    int Calls = 0;
    // The comma counts the call first and then returns the current Answer, so refused calls are
    // counted too.
    bool Save(TvlxReport*, bool) { return ++Calls, Answer; }
  } host;
  designer.OnSaveReport = TvlxCustomDesignerSettings::TvlxSaveReportEvent(&host, &THost::Save);
  Open();
  Form->SetModified(true);
  EXPECT_FALSE(Form->SaveFile(false, true));
  EXPECT_TRUE(Form->Modified());
  ui->PushResult(mrYes);
  // Yes alone doesn't close the window: the host's refusal makes the save fail, and CloseQuery
  // passes that on. This is the host's second call, after the direct SaveFile above.
  EXPECT_FALSE(Form->CloseQuery());
  EXPECT_EQ(host.Calls, 2);
  host.Answer = true;
  ui->PushResult(mrYes);
  EXPECT_TRUE(Form->CloseQuery());
}

TEST_F(DesignerForm, AFailedLoadIsShownAndKeepsTheReport)
{
  ScriptedUI ui;
  Open();
  const QString broken = Dir.filePath(QStringLiteral("broken.vl3"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The XML breaks off inside a tag, so the error appears only after reading has begun. The report
  // must still have its memo and the window a page afterwards.
  file.write("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TvlxReport><TvlxReportPage");
  file.close();
  EXPECT_FALSE(Form->LoadFile(broken, false));
  ASSERT_FALSE(ui->Requests().isEmpty());
  EXPECT_EQ(ui->Requests().back().Kind, ScriptedUIServices::ukMessageDlg);
  EXPECT_NE(Report->FindObject(QStringLiteral("Memo1")), nullptr);
  EXPECT_NE(Form->Page(), nullptr);
  // A file that is not there is named.
  EXPECT_FALSE(Form->LoadFile(Dir.filePath(QStringLiteral("missing.vl3")), false));
  EXPECT_TRUE(ui->Requests().back().Text.contains(QStringLiteral("missing.vl3")));
  EXPECT_NE(Report->FindObject(QStringLiteral("Memo1")), nullptr);
}

TEST_F(DesignerForm, TheModalDesignerOfAReportReturnsItsModifiedFlag)
{
  ScriptedUI ui;
  // DesignReport doesn't return until the window is closed, so the steps are scheduled beforehand
  // and run from its event loop.
  QTimer::singleShot(50, [this, &ui] {
    auto* form = dynamic_cast<TvlxDesignerForm*>(Report->Designer());
    ASSERT_NE(form, nullptr);
    form->SetModified(true);
    // The answer is queued before Close, which asks the question because of the change just
    // reported.
    ui->PushResult(mrNo);
    form->Close();
  });
  Report->DesignReport(true, false);
  EXPECT_EQ(Report->Designer(), nullptr);
  EXPECT_FALSE(Report->Modified());
}

// ---- designer components ---------------------------------------------------------------------

TEST_F(DesignerForm, EachReportFollowsItsOwnDesignerComponent)
{
  TvlxDesigner host(nullptr);
  // Left without a report, this component serves every report that has none of its own.
  host.Restrictions = {drDontInsertObject};
  TvlxReport other(nullptr);
  {
    TvlxDesigner mine(nullptr);
    mine.SetReport(Report.get());
    mine.Restrictions = {drDontDeletePage};
    // Binding gives the activity back: the host's component serves the rest.
    EXPECT_EQ(vlxDesignerFor(&other), &host);
    EXPECT_EQ(vlxDesignerFor(Report.get()), &mine);
    EXPECT_FALSE(vlxCheckOp(Report.get(), drDontDeletePage));
    // The report's own component replaces the host's restrictions and doesn't add to them:
    // inserting is allowed here although the host forbids it.
    EXPECT_TRUE(vlxCheckOp(Report.get(), drDontInsertObject));
    EXPECT_FALSE(vlxCheckOp(&other, drDontInsertObject));
  }
  // Destroying one report's component leaves the others working.
  EXPECT_EQ(vlxDesignerFor(&other), &host);
  EXPECT_EQ(vlxDesignerFor(Report.get()), &host);
  // A later unbound component is the active one; destroying it leaves none.
  {
    TvlxDesigner later(nullptr);
    EXPECT_EQ(vlxDesignerFor(&other), &later);
  }
  // The activity isn't handed back to the earlier component: host still exists, yet no component
  // serves the report now.
  EXPECT_EQ(vlxDesignerFor(&other), nullptr);
}

TEST_F(DesignerForm, APreviewDesignerIsRestrictedAndKeepsItsTabs)
{
  Open(true);
  EXPECT_FALSE(Form->CheckOp(drDontDeletePage));
  EXPECT_FALSE(Form->CheckOp(drDontCreateReport));
  EXPECT_TRUE(Form->CheckOp(drDontInsertObject));
  const TvlxComponent* shown = Form->Page();
  // Tab 0 would show the code. The click is ignored and the shown page stays.
  Form->TabClick(0);
  EXPECT_EQ(Form->Page(), shown);
  // Its snapshots hold the page.
  Memo->SetText(QStringLiteral("x"));
  Form->SetModified(true);
  Form->UndoCmd();
  auto* memo = static_cast<TvlxMemoView*>(Report->FindObject(QStringLiteral("Memo1")));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Hello"));
}

}  // namespace

// Every named object of a report's pages with its place and size.
QMap<QString, QRectF> Geometry(TvlxReport& Report)
{
  QMap<QString, QRectF> result;
  // Works on a copy of the object list. Only objects on report pages are taken, and the pages
  // themselves are left out. The name is the key, so names must be unique for a comparison to
  // cover every object.
  for (TvlxComponent* c : std::vector<TvlxComponent*>(Report.AllObjects()))
    if (dynamic_cast<TvlxReportPage*>(c->Page()) && c->Page() != c)
      result.insert(c->Name(), QRectF(c->Left(), c->Top(), c->Width(), c->Height()));
  return result;
}

TEST_F(DesignerForm, AnUnchangedTemplateSavesAndClosesWithItsOwnGeometry)
{
  const QString file = Dir.filePath(QStringLiteral("customers.vl3"));
  ASSERT_TRUE(QFile::copy(sourcePath(QStringLiteral("examples/customers/customers.vl3")), file));
  // The copy takes over the permissions of its source, which may be read-only, and the test saves
  // to this file.
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(Report->LoadFromFile(file));
  const QMap<QString, QRectF> loaded = Geometry(*Report);
  // Set at the very end of the callback. A failed ASSERT in there leaves only the callback, so
  // this flag tells whether all its checks were reached.
  bool checked = false;
  QTimer::singleShot(50, [&] {
    auto* form = dynamic_cast<TvlxDesignerForm*>(Report->Designer());
    ASSERT_NE(form, nullptr);
    // Closes the window on every way out of the callback. If an ASSERT returned early without it,
    // DesignReport would go on waiting.
    const TFinally close([form] { form->Close(); });
    // Shown and painted, the page's bands are laid out under their captions.
    form->Workspace()->Widget()->grab();
    EXPECT_FALSE(form->Modified());
    const Extended shownTop = Report->FindObject(QStringLiteral("ReportTitle1"))->Top();
    // The template has the title at 16. A different value proves that the layout has really moved
    // the bands, without which the comparison after saving would show nothing.
    EXPECT_NE(shownTop, 16);
    // Saved unchanged, the file holds the template's own geometry; the
    // window goes on showing its layout.
    ASSERT_TRUE(form->SaveFile(false, false));
    EXPECT_FALSE(form->Modified());
    TvlxReport saved(nullptr);
    ASSERT_TRUE(saved.LoadFromFile(file));
    EXPECT_EQ(Geometry(saved), loaded);
    EXPECT_EQ(Report->FindObject(QStringLiteral("ReportTitle1"))->Top(), shownTop);
    checked = true;
  });
  Report->DesignReport(true, false);
  EXPECT_TRUE(checked);
  // Closed unchanged, the host's report is as it came.
  EXPECT_EQ(Geometry(*Report), loaded);
  EXPECT_FALSE(Report->Modified());
}

// The counterpart of the test before: as soon as a change is reported, the positions laid out on
// screen become the report's own, in the file as well as in the report after closing.
TEST_F(DesignerForm, AfterAChangeTheLayoutTheUserSawIsSaved)
{
  const QString file = Dir.filePath(QStringLiteral("customers.vl3"));
  ASSERT_TRUE(QFile::copy(sourcePath(QStringLiteral("examples/customers/customers.vl3")), file));
  QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(Report->LoadFromFile(file));
  Open();
  Report->FindObject(QStringLiteral("TitleText"))->SetLeft(120);
  Form->SetModified(true);
  // Taken after SetModified, so it holds both the moved title and the layout the window has given
  // the bands.
  const QMap<QString, QRectF> shown = Geometry(*Report);
  ASSERT_TRUE(Form->SaveFile(false, false));
  TvlxReport saved(nullptr);
  ASSERT_TRUE(saved.LoadFromFile(file));
  EXPECT_EQ(Geometry(saved), shown);
  Close();
  EXPECT_EQ(Geometry(*Report), shown);
}
