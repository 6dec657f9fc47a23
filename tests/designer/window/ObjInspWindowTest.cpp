// The object inspector in a real window on an X server of the test's own,
// docked beside the report-page workspace in a stand-in for the designer
// window with a code page under both: a memo selected with a real click,
// a new Left typed into the inspector moves it, a bad value shows the
// error box and brings the old text back, and a double click on an empty
// event row lands in its new handler on the code page. Screenshots in
// artefacts/screens/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "StandInDesigner.h"
#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "designer/vlxDesignerCompEditors.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxDesignerPropEditors.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxEditorHost.h"
#include "designer/vlxObjInsp.h"
#include "designer/vlxPropertyStrings.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxScriptSyntax.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/QtUIServices.h"
#include "platform/widgets/StdCtrls.h"
#include "support/RealWindow.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A stand-in for the designer window: the workspace, the inspector docked
// at its right, the code page (the report's script) at the bottom.
class InspectorHost : public TvlxCustomDesigner,
                      public TvlxReportEditorHost,
                      public StandInWorkspaceDesigner {
  VELMORA_CLASS(InspectorHost, TvlxCustomDesigner)

 public:
  explicit InspectorHost(TvlxReport* AReport)
      : TvlxCustomDesigner(nullptr, AReport, false), TvlxReportEditorHost(AReport)
  {
    SetCaption(QStringLiteral("Inspector"));
    SetBounds(20, 20, 1000, 900);
    SetDesignerUnits(duPixels);
    OnShowCode = TvlxShowCodeEvent(this, &InspectorHost::ShowCode);

    CodePage = new TMemo(this);
    CodePage->SetParent(this);
    CodePage->SetAlign(alBottom);
    CodePage->SetHeight(150);
    Inspector = DockInspectorAndWorkspace(this);
    Inspector->OnModify = TNotifyEvent(this, &InspectorHost::InspectorModified);
    TvlxWorkspaceController* w = Workspace->Controller();
    w->OnSelectionChanged = TNotifyEvent(this, &InspectorHost::SelectionChanged);
    w->OnModify = TNotifyEvent(this, &InspectorHost::WorkspaceModified);

    auto* page = new TvlxReportPage(AReport);
    page->SetName(QStringLiteral("Page1"));
    auto* band = new TvlxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 30, 500, 200);
    Memo = new TvlxMemoView(band);
    Memo->SetName(QStringLiteral("Memo1"));
    Memo->SetBounds(40, 50, 120, 30);
    Memo->SetColor(clYellow);
    vlxEmptyScript(*AReport->ScriptText(), AReport->ScriptLanguage());
    w->SetPage(page);
    for (TvlxComponent* c : page->AllObjects())
      Objects()->Add(c);
    SelectedObjects()->Add(page);
    Workspace->SetPageDimensions(794, 1123, TRect{38, 38, 38, 38});
    ShowCode(0, 0);
    Inspector->SetObjects(Objects());
    Inspector->SetSelectedObjects(SelectedObjects());
    Inspector->Show();
  }

  void SelectionChanged(TObject*) { Inspector->SetSelectedObjects(SelectedObjects()); }
  void WorkspaceModified(TObject*) { Inspector->UpdateProperties(); }
  void InspectorModified(TObject*)
  {
    ++Modifications;
    Workspace->Invalidate();
  }
  // The code page shows the script with the caret at the line and column.
  void ShowCode(int Line, int Column)
  {
    CodePage->Lines()->Assign(ScriptCode());
    int at = 0;
    for (int i = 0; i + 1 < Line && i < ScriptCode()->Count(); ++i)
      at += int(ScriptCode()->Strings(i).size()) + 1;
    if (Line > 0) CodePage->SetSelStart(at + Column - 1);
    CodePage->SetSelLength(0);
  }
  // The 1-based line of the caret on the code page.
  int CaretLine() const
  {
    int at = CodePage->SelStart();
    for (int i = 0; i < CodePage->Lines()->Count(); ++i) {
      const int length = int(CodePage->Lines()->Strings(i).size()) + 1;
      if (at < length) return i + 1;
      at -= length;
    }
    return CodePage->Lines()->Count();
  }

  QPoint RowOnScreen(const QString& Name) { return InspectorRowOnScreen(Inspector, Name); }

  TMemo* CodePage = nullptr;
  TvlxObjectInspector* Inspector = nullptr;
  TvlxMemoView* Memo = nullptr;
  int Modifications = 0;
};

class RealInspector : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartInspectorSuite(); }
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    RegisterInspectorEditors();
    FPrevious = SetUIServices(std::make_unique<QtUIServices>());
    Host = new InspectorHost(&Report);
    Host->Show();
    ASSERT_TRUE(WaitExposed(Host->Widget()));
  }
  void TearDown() override
  {
    if (Host) Host->Free();
    SetUIServices(std::move(FPrevious));
  }

  static bool Shows(QPoint Global, const QColor& Color)
  {
    return WaitFor([&] { return ScreenPixel(Global) == Color; });
  }

  TvlxReport Report;
  InspectorHost* Host = nullptr;
  std::unique_ptr<UIServices> FPrevious;
};

TEST_F(RealInspector, TypedValuesMoveTheMemoBadOnesComeBackAndEventsLandInTheirHandler)
{
  const QColor yellow(0xFF, 0xFF, 0x00), white(0xFF, 0xFF, 0xFF);
  TvlxMemoView* memo = Host->Memo;
  EXPECT_TRUE(Shows(Host->OnScreen(100, 95), yellow));

  // A real click on the memo selects it; the inspector shows its rows.
  ASSERT_TRUE(RealInput::Click(Host->OnScreen(100, 95)));
  ASSERT_TRUE(
      WaitFor([&] { return Host->Inspector->ObjectsCB->Text() == QStringLiteral("Memo1: TvlxMemoView"); }));
  Screenshot(QStringLiteral("inspector-selected"));

  // The Left row, a new value typed, Enter: the memo moves.
  ASSERT_TRUE(RealInput::Click(Host->RowOnScreen(QStringLiteral("Left"))));
  ASSERT_TRUE(WaitFor([&] { return Host->Inspector->Model()->PropertyCaption() == QStringLiteral("Left"); }));
  ASSERT_TRUE(WaitFor([&] { return Host->Inspector->Edit1->Focused(); }));
  EXPECT_EQ(Host->Inspector->Edit1->Text(), QStringLiteral("40"));
  ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+a")));
  ASSERT_TRUE(RealInput::Type(QStringLiteral("300")));
  ASSERT_TRUE(RealInput::Key(QStringLiteral("Return")));
  ASSERT_TRUE(WaitFor([&] { return memo->Left() == 300; }));
  EXPECT_TRUE(Shows(Host->OnScreen(360, 95), yellow));
  EXPECT_TRUE(Shows(Host->OnScreen(100, 95), white));
  Screenshot(QStringLiteral("inspector-moved"));

  // A bad value: the error box says why; closed with Enter, the old text is back.
  // A watcher that runs inside the box's own event loop closes it.
  QString shown;
  QTimer watcher;
  watcher.setInterval(100);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible()) return;
    watcher.stop();
    Pump(200);
    if (auto* form = dynamic_cast<TWinControl*>(TControl::FromWidget(box)))
      for (int i = 0; i < form->ControlCount(); ++i)
        if (auto* label = dynamic_cast<TCustomLabel*>(form->Controls(i))) shown += label->Caption();
    Screenshot(QStringLiteral("inspector-error"));
    RealInput::Key(QStringLiteral("Return"));
  });
  watcher.start();
  ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+a")));
  ASSERT_TRUE(RealInput::Type(QStringLiteral("3x0")));
  ASSERT_TRUE(RealInput::Key(QStringLiteral("Return")));
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == nullptr && !shown.isEmpty(); }));
  EXPECT_TRUE(shown.contains(QStringLiteral("3x0"))) << shown.toStdString();
  EXPECT_TRUE(WaitFor([&] { return Host->Inspector->Edit1->Text() == QStringLiteral("300"); }));
  EXPECT_DOUBLE_EQ(memo->Left(), 300);
  EXPECT_EQ(Host->Modifications, 1);

  // The Events tab; a double click on the empty OnBeforePrint row's value
  // creates the handler and shows it on the code page, caret in its body.
  Host->Inspector->SetTab(1);
  ASSERT_TRUE(RealInput::Click(Host->RowOnScreen(QStringLiteral("OnBeforePrint"))));
  ASSERT_TRUE(WaitFor(
      [&] { return Host->Inspector->Model()->PropertyCaption() == QStringLiteral("OnBeforePrint"); }));
  ASSERT_TRUE(RealInput::DoubleClick(ScreenCentre(Host->Inspector->Edit1->Widget())));
  ASSERT_TRUE(WaitFor([&] { return memo->OnBeforePrint() == QStringLiteral("Memo1OnBeforePrint"); }));
  EXPECT_TRUE(Host->CodePage->Text().startsWith(
      QStringLiteral("procedure Memo1OnBeforePrint(Sender: TvlxComponent);")));
  EXPECT_EQ(Host->CaretLine(), 3);
  EXPECT_EQ(Host->Inspector->Edit1->Text(), QStringLiteral("Memo1OnBeforePrint"));
  Screenshot(QStringLiteral("inspector-event"));
}

TEST_F(RealInspector, TheWheelScrollsOneRowAndTruncatedNamesShowWhole)
{
  TvlxObjectInspector* inspector = Host->Inspector;
  Host->SelectedObjects()->Clear();
  Host->SelectedObjects()->Add(Host->Memo);
  inspector->SetSelectedObjects(Host->SelectedObjects());
  inspector->SetSplitterPos(40);
  const int h = inspector->Model()->RowHeight();
  ASSERT_GT(inspector->Model()->RowCount() * h, inspector->Box->ClientHeight() + 2 * h);
  inspector->Box->VertScrollBar()->SetPosition(0);
  Pump(200);

  // One notch of the real wheel (X button 5: down, 4: up) over the grid.
  const QPoint grid = ScreenPoint(inspector->PB->Widget(), QPoint(100, 3 * h));
  ASSERT_TRUE(RealInput::Click(grid, 5));
  ASSERT_TRUE(WaitFor([&] { return inspector->Box->VertScrollBar()->Position() == h; }))
      << inspector->Box->VertScrollBar()->Position();
  ASSERT_TRUE(RealInput::Click(grid, 4));
  ASSERT_TRUE(WaitFor([&] { return inspector->Box->VertScrollBar()->Position() == 0; }));

  // The pointer over a name wider than its column shows it whole.
  const int row = inspector->Model()->FindRow(QStringLiteral("BrushStyle"));
  ASSERT_GE(row, 0);
  ASSERT_TRUE(RealInput::MoveTo(ScreenPoint(inspector->PB->Widget(), QPoint(20, row * h + h / 2))));
  ASSERT_TRUE(WaitFor([&] { return inspector->HintWindow()->isVisible(); }));
  EXPECT_EQ(inspector->HintWindow()->text(), QStringLiteral("BrushStyle"));
  Screenshot(QStringLiteral("inspector-hint"));
  // Leaving it hides the hint.
  ASSERT_TRUE(RealInput::MoveTo(ScreenPoint(inspector->PB->Widget(), QPoint(5, row * h + h / 2))));
  EXPECT_TRUE(WaitFor([&] { return !inspector->HintWindow()->isVisible(); }));
}

}  // namespace
