// The editor dialogs in real windows on an X server of the test's own,
// opened the way a person opens them: a real double click on an object of
// the report-page workspace (its component editor) or on a row of the
// object inspector (its property editor) in a stand-in for the designer
// window that serves the dialogs through vlxRunEditorDialog; a value
// changed with real input, OK clicked, the template checked. Screenshots
// in artefacts/screens/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "ModalWatch.h"
#include "StandInDesigner.h"
#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "designer/vlxDataEditors.h"
#include "designer/vlxDesignerCompEditors.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxDesignerPropEditors.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxEditorDialogs.h"
#include "designer/vlxEditorHost.h"
#include "designer/vlxMemoEditors.h"
#include "designer/vlxObjInsp.h"
#include "designer/vlxPropertyStrings.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxScriptSyntax.h"
#include "designer/vlxStyleEditors.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/QtUIServices.h"
#include "support/RealWindow.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The workspace with a group header, a data band holding a memo, and the
// inspector beside it; a double click runs the object's component editor.
class EditorsHost : public TvlxCustomDesigner, public TvlxReportEditorHost, public StandInWorkspaceDesigner {
  VELMORA_CLASS(EditorsHost, TvlxCustomDesigner)

 public:
  // Builds the whole scene in one go. Inspector has to be set before the workspace handlers are
  // bound, since SelectionChanged uses it without a null check, and the inspector gets its objects
  // only after the page is filled.
  explicit EditorsHost(TvlxReport* AReport)
      : TvlxCustomDesigner(nullptr, AReport, false), TvlxReportEditorHost(AReport)
  {
    SetCaption(QStringLiteral("Editors"));
    SetBounds(20, 20, 1000, 760);
    SetDesignerUnits(duPixels);
    // Dialogs asked for through this event arrive in EditorDialog below, which runs them and
    // counts the confirmed ones.
    OnEditorDialog = TvlxEditorDialogEvent(this, &EditorsHost::EditorDialog);
    Inspector = DockInspectorAndWorkspace(this);
    TvlxWorkspaceController* w = Workspace->Controller();
    w->OnSelectionChanged = TNotifyEvent(this, &EditorsHost::SelectionChanged);
    w->OnEdit = TNotifyEvent(this, &EditorsHost::WorkspaceEdit);

    auto* page = new TvlxReportPage(AReport);
    page->SetName(QStringLiteral("Page1"));
    Group = new TvlxGroupHeader(page);
    Group->SetName(QStringLiteral("GroupHeader1"));
    Group->SetBounds(0, 30, 500, 60);
    Band = new TvlxMasterData(page);
    Band->SetName(QStringLiteral("MasterData1"));
    Band->SetBounds(0, 120, 500, 200);
    Memo = new TvlxMemoView(Band);
    Memo->SetName(QStringLiteral("Memo1"));
    // Relative to the band, so on the page the memo covers x 40 to 160 and y 120 + 20 = 140 to
    // 170. The tests aim at its middle, (100, 155); a change to these bounds must be carried over
    // to their click points.
    Memo->SetBounds(40, 20, 120, 30);
    Memo->SetColor(clYellow);
    w->SetPage(page);
    for (TvlxComponent* c : page->AllObjects())
      Objects()->Add(c);
    // The page is the first selection, so a test that needs the memo in the inspector must click
    // it and wait for the change.
    SelectedObjects()->Add(page);
    Workspace->SetPageDimensions(794, 1123, TRect{38, 38, 38, 38});
    Inspector->SetObjects(Objects());
    Inspector->SetSelectedObjects(SelectedObjects());
    Inspector->Show();
  }

  // Hands the dialog's outcome back to the editor that asked for it.
  bool EditorDialog(TvlxEditorDialog Dialog, TPersistent* Subject)
  {
    const bool confirmed = vlxRunEditorDialog(this, Dialog, Subject);
    // The bool adds 1 for a confirmed dialog and 0 for a cancelled one.
    Modifications += confirmed;
    return confirmed;
  }
  void SelectionChanged(TObject*) { Inspector->SetSelectedObjects(SelectedObjects()); }
  // Edits the first selected object, so the selection must not be empty. The first click of a
  // double click has already replaced the initial page selection with the object under the
  // pointer.
  void WorkspaceEdit(TObject*)
  {
    auto* object = static_cast<TvlxComponent*>(static_cast<TObject*>(SelectedObjects()->Items(0)));
    TvlxComponentEditor* editor = vlxComponentEditorRegistry()->GetComponentEditor(object, this, nullptr);
    // An object without a registered component editor is left alone.
    if (!editor) return;
    if (editor->Edit()) Workspace->Invalidate();
    // The caller owns the editor the registry returned and frees it whether or not Edit changed
    // anything.
    editor->Free();
  }

  QPoint RowOnScreen(const QString& Name) { return InspectorRowOnScreen(Inspector, Name); }

  TvlxObjectInspector* Inspector = nullptr;
  TvlxGroupHeader* Group = nullptr;
  TvlxMasterData* Band = nullptr;
  TvlxMemoView* Memo = nullptr;
  // Counts confirmed dialogs, not changed properties: a new data set and a new record count under
  // one OK make 1.
  int Modifications = 0;
};

// Each test gets a fresh report with one data set and a shown EditorsHost. Real dialogs need
// QtUIServices, so the services found at the start are kept in FPrevious and put back at the end.
class RealEditors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartInspectorSuite(); }
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    RegisterInspectorEditors();
    FPrevious = SetUIServices(std::make_unique<QtUIServices>());
    Customers = new TvlxUserDataSet(&Report);
    Customers->SetName(QStringLiteral("Customers"));
    Customers->SetUserName(QStringLiteral("Customers"));
    Customers->Fields()->Add(QStringLiteral("City"));
    // Listed in the report, the data set becomes a choice in the data band editor, where the tests
    // pick it as entry 1.
    Report.DataSets()->Add(Customers);
    Host = new EditorsHost(&Report);
    Host->Show();
    // Real input goes to screen positions, so the window must be on the screen before the first
    // click.
    ASSERT_TRUE(WaitExposed(Host->Widget()));
  }
  void TearDown() override
  {
    // TearDown runs even when an assertion ended SetUp early, and Host is still null then. The
    // host goes first, while the services it ran with and the report it points to still exist.
    if (Host) Host->Free();
    SetUIServices(std::move(FPrevious));
  }

  TvlxReport Report;
  TvlxUserDataSet* Customers = nullptr;
  EditorsHost* Host = nullptr;
  std::unique_ptr<UIServices> FPrevious;
};

TEST_F(RealEditors, MemoEditorTakesTypedText)
{
  QTimer watcher;
  bool ran = false;
  // Armed before the double click, because the dialog runs its own modal loop and the steps can
  // only run from a timer inside it.
  WhenShown<TvlxMemoEditorForm>(
      watcher,
      [](TvlxMemoEditorForm& f) {
        RealInput::Click(ScreenCentre(f.Memo->Widget()));
        // Keys go to the focused control, so typing waits until the click has moved the focus;
        // Ctrl+A then makes the new text replace the old.
        EXPECT_TRUE(WaitFor([&] { return f.Memo->Focused(); }));
        RealInput::Key(QStringLiteral("ctrl+a"));
        RealInput::Type(QStringLiteral("Total"));
        Screenshot(QStringLiteral("editors-memo"));
        RealInput::Click(ScreenCentre(f.OkB->Widget()));
      },
      ran);
  ASSERT_TRUE(RealInput::DoubleClick(Host->OnScreen(100, 155)));
  // WhenShown sets ran before the steps run, so ran alone does not mean the dialog is finished;
  // the second condition waits for it to close.
  ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == nullptr; }));
  EXPECT_EQ(Host->Memo->Text().trimmed(), QStringLiteral("Total"));
  EXPECT_EQ(Host->Modifications, 1);
}

TEST_F(RealEditors, DataBandEditorTakesTheClickedDataset)
{
  QTimer watcher;
  bool ran = false;
  WhenShown<TvlxDataBandEditorForm>(
      watcher,
      [](TvlxDataBandEditorForm& f) {
        QListWidget* list = f.DatasetsLB->ListWidget();
        // visualItemRect answers in viewport coordinates, hence the viewport and not the list
        // widget in the click below.
        const QRect entry = list->visualItemRect(list->item(1));
        RealInput::Click(ScreenPoint(list->viewport(), entry.center()));
        WaitFor([&] { return f.DatasetsLB->ItemIndex() == 1; });
        Screenshot(QStringLiteral("editors-databand"));
        RealInput::Click(ScreenCentre(f.OkB->Widget()));
      },
      ran);
  // Inside the band (y 120 to 320) but right of the memo, which ends at x 160, so the band's
  // editor opens and not the memo's.
  ASSERT_TRUE(RealInput::DoubleClick(Host->OnScreen(400, 250)));
  ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == nullptr; }));
  EXPECT_EQ(Host->Band->DataSet(), Customers);
  EXPECT_EQ(Host->Band->RowCount(), 0);
}

TEST_F(RealEditors, BadRecordCountChangesNothingAndTheFixedOneIsOneModification)
{
  // Set directly, not through a dialog, so Modifications is still 0 when the editor opens.
  Host->Band->SetRowCount(5);
  QTimer watcher;
  bool ran = false;
  bool unchanged = false;
  WhenShown<TvlxDataBandEditorForm>(
      watcher,
      [this, &unchanged](TvlxDataBandEditorForm& f) {
        QListWidget* list = f.DatasetsLB->ListWidget();
        RealInput::Click(ScreenPoint(list->viewport(), list->visualItemRect(list->item(1)).center()));
        RealInput::Click(ScreenCentre(f.RecordsE->Widget()));
        RealInput::Key(QStringLiteral("ctrl+a"));
        RealInput::Type(QStringLiteral("many"));
        // The error box that OK brings up is closed with Enter from its own loop.
        QTimer boxWatcher;
        boxWatcher.setInterval(100);
        QObject::connect(&boxWatcher, &QTimer::timeout, [&boxWatcher, &f] {
          QWidget* box = QApplication::activeModalWidget();
          // Until the error box appears, the active modal widget is the editor itself, which must
          // not get the Enter.
          if (!box || box == f.Widget() || !box->isVisible()) return;
          // Stopped before pumping, or the timer could fire again meanwhile and send a second
          // Enter.
          boxWatcher.stop();
          Pump(200);
          Screenshot(QStringLiteral("editors-databand-error"));
          RealInput::Key(QStringLiteral("Return"));
        });
        boxWatcher.start();
        RealInput::Click(ScreenCentre(f.OkB->Widget()));
        // Both conditions count: before the box appears the editor is already the active modal
        // widget, and once the watcher has stopped the box is still open for a moment.
        WaitFor([&] { return !boxWatcher.isActive() && QApplication::activeModalWidget() == f.Widget(); });
        // Checked while the editor is still open: the data set clicked earlier must not have been
        // applied on its own when the count was refused.
        unchanged = f.Widget()->isVisible() && Host->Band->DataSet() == nullptr &&
                    Host->Band->RowCount() == 5 && Host->Modifications == 0;
        RealInput::Click(ScreenCentre(f.RecordsE->Widget()));
        RealInput::Key(QStringLiteral("ctrl+a"));
        RealInput::Type(QStringLiteral("7"));
        RealInput::Click(ScreenCentre(f.OkB->Widget()));
      },
      ran);
  ASSERT_TRUE(RealInput::DoubleClick(Host->OnScreen(400, 250)));
  ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == nullptr; }, 15000));
  EXPECT_TRUE(unchanged);
  EXPECT_EQ(Host->Band->DataSet(), Customers);
  EXPECT_EQ(Host->Band->RowCount(), 7);
  // The refused OK does not count, since the dialog stayed open and vlxRunEditorDialog returned
  // only once.
  EXPECT_EQ(Host->Modifications, 1);
}

TEST_F(RealEditors, GroupEditorTakesTheClickedOption)
{
  QTimer watcher;
  bool ran = false;
  WhenShown<TvlxGroupEditorForm>(
      watcher,
      [](TvlxGroupEditorForm& f) {
        RealInput::Click(ScreenPoint(f.StartNewPageCB->Widget(), QPoint(8, 8)));
        WaitFor([&] { return f.StartNewPageCB->Checked(); });
        Screenshot(QStringLiteral("editors-group"));
        RealInput::Click(ScreenCentre(f.OkB->Widget()));
      },
      ran);
  // Halfway down the group header, which spans y 30 to 90.
  ASSERT_TRUE(RealInput::DoubleClick(Host->OnScreen(400, 60)));
  ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == nullptr; }));
  EXPECT_TRUE(Host->Group->StartNewPage());
  // The host sets no condition and the steps touch only the check box, so this text does not come
  // from the test's input.
  EXPECT_EQ(Host->Group->Condition(), QStringLiteral(R"(Customers."")"));
}

TEST_F(RealEditors, FrameEditorFromTheInspectorDrawsAllSides)
{
  ASSERT_TRUE(RealInput::Click(Host->OnScreen(100, 155)));
  // The inspector must have switched from the page to the memo first, or the Frame row would be
  // looked up among the page's properties.
  ASSERT_TRUE(
      WaitFor([&] { return Host->Inspector->ObjectsCB->Text() == QStringLiteral("Memo1: TvlxMemoView"); }));
  ASSERT_TRUE(RealInput::Click(Host->RowOnScreen(QStringLiteral("Frame"))));
  ASSERT_TRUE(
      WaitFor([&] { return Host->Inspector->Model()->PropertyCaption() == QStringLiteral("Frame"); }));
  QTimer watcher;
  bool ran = false;
  WhenShown<TvlxFrameEditorForm>(
      watcher,
      [](TvlxFrameEditorForm& f) {
        RealInput::Click(ScreenCentre(f.FrameAllB->Widget()));
        // The top button going down shows that the click on the all-sides button took effect
        // before OK is pressed.
        WaitFor([&] { return f.FrameTopB->Down(); });
        Screenshot(QStringLiteral("editors-frame"));
        RealInput::Click(ScreenCentre(f.OkB->Widget()));
      },
      ran);
  // Edit1 serves whichever row is current, which is why the test waited for the Frame caption
  // before this double click.
  ASSERT_TRUE(RealInput::DoubleClick(ScreenCentre(Host->Inspector->Edit1->Widget())));
  ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == nullptr; }));
  EXPECT_EQ(Host->Memo->Frame()->Typ(), (TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
}

}  // namespace
