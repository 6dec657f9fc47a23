// The report-page workspace in a real window on an X server of the test's
// own: a memo dragged from one band to another and resized by its handle
// with real mouse input, then both steps undone; screenshots before, after
// and undone in artefacts/screens/.
#include <gtest/gtest.h>

#include "StandInDesigner.h"
#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxReportWorkspace.h"
#include "platform/base/Streams.h"
#include "platform/widgets/Forms.h"
#include "support/RealWindow.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A stand-in for the designer window: the workspace in its scroll box, the
// window's object lists, and an undo history of template snapshots taken at
// every modification the workspace reports.
class DesignerWindow : public StandInWorkspaceDesigner {
 public:
  DesignerWindow()
  {
    FForm.SetCaption(QStringLiteral("Workspace"));
    FForm.SetBounds(40, 40, 640, 480);
    auto* box = new TvlxScrollBox(&FForm);
    box->SetParent(&FForm);
    box->SetAlign(alClient);
    Workspace = new TDesignerWorkspace(&FForm, this);
    Workspace->SetParent(box);
    Workspace->SetOrigin({10, 10});
    TvlxWorkspaceController* w = Workspace->Controller();
    w->SetObjects(&Objects);
    w->SetSelectedObjects(&Selection);
    w->SetGridAlign(false);
    w->SetFreeBandsPlacement(true);
    w->SetShowBandCaptions(true);
    w->OnModify = TNotifyEvent(this, &DesignerWindow::Modify);

    auto* page = new TvlxReportPage(&Report);
    auto* from = new TvlxMasterData(page);
    from->SetName(QStringLiteral("From"));
    from->SetBounds(0, 30, 500, 80);
    auto* to = new TvlxMasterData(page);
    to->SetName(QStringLiteral("To"));
    to->SetBounds(0, 150, 500, 80);
    auto* memo = new TvlxMemoView(page);
    memo->SetName(QStringLiteral("Moved"));
    memo->SetBounds(40, 50, 120, 30);
    memo->SetColor(clYellow);
    History.push_back(Snapshot());
    Show();
    FForm.Show();
  }

  // The page of the report as it is now, in the workspace.
  void Show()
  {
    TvlxReportPage* page = nullptr;
    for (TvlxComponent* c : Report.Objects())
      if (!page) page = dynamic_cast<TvlxReportPage*>(c);
    TvlxWorkspaceController* w = Workspace->Controller();
    w->SetPage(page);
    Objects.Clear();
    for (TvlxComponent* c : page->AllObjects())
      Objects.Add(c);
    Selection.Clear();
    Selection.Add(page);
    Workspace->SetPageDimensions(794, 1123, TRect{38, 38, 38, 38});
    Workspace->Invalidate();
  }

  QByteArray Snapshot()
  {
    TMemoryStream stream;
    Report.SaveToStream(stream);
    return QByteArray(stream.Memory(), int(stream.Size()));
  }
  void Modify(TObject*) { History.push_back(Snapshot()); }
  void Undo()
  {
    History.pop_back();
    TMemoryStream stream;
    stream.Write(History.back().constData(), History.back().size());
    stream.SetPosition(0);
    Report.LoadFromStream(stream);
    Show();
  }

  TvlxMemoView* Memo() const
  {
    return static_cast<TvlxMemoView*>(Report.FindObject(QStringLiteral("Moved")));
  }
  TvlxComponent* Band(const char* Name) const { return Report.FindObject(QString::fromLatin1(Name)); }

  TForm FForm{nullptr};
  TvlxReport Report;
  TList Objects;
  TList Selection;
  std::vector<QByteArray> History;
};

class RealWorkspace : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
  }
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    W = std::make_unique<DesignerWindow>();
    ASSERT_TRUE(WaitExposed(W->FForm.Widget()));
  }
  void TearDown() override { W.reset(); }

  // Whether the screen shows Color at a point (within a few seconds).
  static bool Shows(QPoint Global, const QColor& Color)
  {
    return WaitFor([&] { return ScreenPixel(Global) == Color; });
  }

  std::unique_ptr<DesignerWindow> W;
};

TEST_F(RealWorkspace, MemoDraggedToAnotherBandResizedAndUndone)
{
  const QColor yellow(0xFF, 0xFF, 0x00), white(0xFF, 0xFF, 0xFF);
  TvlxMemoView* memo = W->Memo();
  ASSERT_EQ(memo->Parent(), W->Band("From"));
  EXPECT_TRUE(Shows(W->OnScreen(100, 65), yellow));
  EXPECT_FALSE(Screenshot(QStringLiteral("workspace-before")).isEmpty());

  // Grab the memo in its middle and drop it 120 pixels lower, in the other band.
  ASSERT_TRUE(RealInput::MoveTo(W->OnScreen(100, 65)));
  ASSERT_TRUE(RealInput::Drag(W->OnScreen(100, 65), W->OnScreen(100, 185)));
  ASSERT_TRUE(WaitFor([&] { return memo->Parent() == W->Band("To"); }));
  EXPECT_DOUBLE_EQ(memo->AbsTop(), 170);
  EXPECT_DOUBLE_EQ(memo->Left(), 40);
  EXPECT_TRUE(Shows(W->OnScreen(100, 185), yellow));
  EXPECT_TRUE(Shows(W->OnScreen(100, 65), white));

  // The right handle: 60 pixels wider.
  ASSERT_TRUE(RealInput::MoveTo(W->OnScreen(160, 185)));
  ASSERT_TRUE(
      WaitFor([&] { return W->Workspace->Controller()->CursorType() == TvlxWorkspaceController::ct5; }));
  ASSERT_TRUE(RealInput::Drag(W->OnScreen(160, 185), W->OnScreen(220, 185)));
  ASSERT_TRUE(WaitFor([&] { return !W->Workspace->Controller()->IsMouseDown(); }));
  EXPECT_DOUBLE_EQ(memo->Width(), 180);
  EXPECT_TRUE(Shows(W->OnScreen(200, 175), yellow));
  EXPECT_FALSE(Screenshot(QStringLiteral("workspace-after")).isEmpty());
  // One snapshot a gesture.
  ASSERT_EQ(W->History.size(), 3u);

  W->Undo();
  EXPECT_DOUBLE_EQ(W->Memo()->Width(), 120);
  EXPECT_EQ(W->Memo()->Parent(), W->Band("To"));
  W->Undo();
  memo = W->Memo();
  EXPECT_EQ(memo->Parent(), W->Band("From"));
  EXPECT_DOUBLE_EQ(memo->AbsTop(), 50);
  EXPECT_TRUE(Shows(W->OnScreen(100, 65), yellow));
  EXPECT_TRUE(Shows(W->OnScreen(100, 185), white));
  EXPECT_FALSE(Screenshot(QStringLiteral("workspace-undone")).isEmpty());
}

}  // namespace
