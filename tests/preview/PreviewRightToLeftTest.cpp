// A right-to-left interface mirrors the preview window and the preview
// control: tool bar from the right, side panel at the right edge, the
// workspace left of it. A report that asks for right-to-left pages moves
// the side panel alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <memory>

#include "PreviewTestSupport.h"
#include "preview/vlxPreviewForm.h"

using namespace velmora;
using velmora::test::PreparedReport;

namespace {

// The interface's direction for the length of a test.
struct Direction {
  explicit Direction(Qt::LayoutDirection D) : previous(QGuiApplication::layoutDirection())
  {
    QGuiApplication::setLayoutDirection(D);
  }
  ~Direction() { QGuiApplication::setLayoutDirection(previous); }
  Qt::LayoutDirection previous;
};

struct RightToLeftWindowed : test::PreviewWindow {
  explicit RightToLeftWindowed(bool RTLPreview = false)
  {
    report->PreviewOptions()->SetOutlineVisible(true);
    report->PreviewOptions()->SetRTLPreview(RTLPreview);
    open({QStringLiteral("one"), QStringLiteral("two")});
  }
};

// Where the side panel, the splitter and the workspace stand in the control.
struct Sides {
  int outlineLeft, outlineRight, splitterLeft, workspaceLeft, workspaceRight;
};

Sides SidesOf(TvlxPreview* P)
{
  return {P->OutlineTree()->Left(), P->OutlineTree()->Left() + P->OutlineTree()->Width(),
          P->Splitter()->Left(), P->Workspace()->Left(), P->Workspace()->Left() + P->Workspace()->Width()};
}

}  // namespace

TEST(PreviewRightToLeft, TheWindowAndItsPreviewAreMirrored)
{
  RightToLeftWindowed ltr;
  Direction rtlInterface(Qt::RightToLeft);
  RightToLeftWindowed rtl;
  EXPECT_FALSE(ltr.preview()->Mirrored());
  EXPECT_TRUE(rtl.preview()->Mirrored());

  // Tool bar: every control at its mirrored place; Print now at the right,
  // Close at the left.
  TToolBar* bar = rtl.form->ToolBar();
  ASSERT_EQ(bar->ClientWidth(), ltr.form->ToolBar()->ClientWidth());
  const int width = bar->ClientWidth();
  for (int i = 0; i < bar->ControlCount(); ++i) {
    TControl* mirrored = bar->Controls(i);
    TControl* plain = ltr.form->ToolBar()->Controls(i);
    if (!plain->Visible()) continue;
    EXPECT_EQ(mirrored->Left(), width - plain->Left() - plain->Width()) << i;
    EXPECT_EQ(mirrored->Top(), plain->Top()) << i;
  }
  EXPECT_GT(rtl.form->PrintB()->Left(), rtl.form->CancelB()->Left());
  EXPECT_LT(ltr.form->PrintB()->Left(), ltr.form->CancelB()->Left());

  // Outline at the right edge, splitter left of it, workspace left of that.
  const Sides l = SidesOf(ltr.preview());
  const Sides r = SidesOf(rtl.preview());
  const int client = rtl.preview()->ClientWidth();
  ASSERT_TRUE(rtl.preview()->OutlineVisible());
  EXPECT_EQ(l.outlineLeft, 0);
  EXPECT_EQ(l.workspaceLeft, l.outlineRight + rtl.preview()->Splitter()->Width());
  EXPECT_EQ(r.outlineRight, client);
  EXPECT_EQ(r.splitterLeft + rtl.preview()->Splitter()->Width(), r.outlineLeft);
  EXPECT_EQ(r.workspaceLeft, 0);
  EXPECT_EQ(r.workspaceRight, r.splitterLeft);
  EXPECT_EQ(r.workspaceRight - r.workspaceLeft, l.workspaceRight - l.workspaceLeft);

  // Showing the window again does not turn it back, nor do the panel buttons.
  rtl.form->Init();
  rtl.preview()->SetThumbnailVisible(true);
  EXPECT_EQ(rtl.preview()->Thumbnail()->Left() + rtl.preview()->Thumbnail()->Width(), client);
  rtl.preview()->SetOutlineVisible(true);
  const Sides again = SidesOf(rtl.preview());
  EXPECT_EQ(again.outlineRight, client);
  EXPECT_EQ(again.workspaceLeft, 0);
  // The grouped panel buttons follow: only the outline's is down.
  EXPECT_TRUE(rtl.form->OutlineB()->Down());
  EXPECT_FALSE(rtl.form->ThumbB()->Down());
  EXPECT_GT(rtl.form->PrintB()->Left(), rtl.form->CancelB()->Left());

  // A picture of the mirrored window for a reviewer (build folder, artefacts/).
  rtl.form->Show();
  Application()->ProcessMessages();
  const QImage image = rtl.form->Widget()->grab().toImage();
  ASSERT_FALSE(image.isNull());
  QDir().mkpath(QStringLiteral("artefacts"));
  EXPECT_TRUE(image.save(QDir::current().filePath(QStringLiteral("artefacts/preview_rtl.png")), "PNG"));
}

TEST(PreviewRightToLeft, AControlOutsideThePreviewWindowMirrorsItself)
{
  PreparedReport p;
  p.run({QStringLiteral("one")});
  p.report->PreviewOptions()->SetOutlineVisible(true);
  Direction rtlInterface(Qt::RightToLeft);
  TForm* window = nullptr;
  TvlxPreview* preview = test::PreviewInWindow(window);
  std::unique_ptr<TForm, TObjectFree> host(window);
  p.report->SetPreview(preview);
  EXPECT_TRUE(preview->Mirrored());
  const Sides s = SidesOf(preview);
  EXPECT_EQ(s.outlineRight, preview->ClientWidth());
  EXPECT_EQ(s.workspaceLeft, 0);
  p.report->SetPreview(nullptr);
}

TEST(PreviewRightToLeft, RightToLeftPagesMoveOnlyTheSidePanel)
{
  RightToLeftWindowed plain;
  RightToLeftWindowed pages(true);
  EXPECT_FALSE(pages.preview()->Mirrored());
  EXPECT_TRUE(pages.preview()->Workspace()->RTLLanguage());
  // The tool bar keeps its order; the outline goes to the right.
  EXPECT_EQ(pages.form->PrintB()->Left(), plain.form->PrintB()->Left());
  const Sides s = SidesOf(pages.preview());
  EXPECT_EQ(s.outlineRight, pages.preview()->ClientWidth());
  EXPECT_EQ(s.workspaceLeft, 0);
}

TEST(PreviewRightToLeft, AControlShownAgainFollowsTheInterfaceBackToLeftToRight)
{
  PreparedReport p;
  p.run({QStringLiteral("one")});
  p.report->PreviewOptions()->SetOutlineVisible(true);
  TForm* window = nullptr;
  std::unique_ptr<TForm, TObjectFree> host;
  TvlxPreview* preview = nullptr;
  {
    Direction rtlInterface(Qt::RightToLeft);
    preview = test::PreviewInWindow(window);
    host.reset(window);
    p.report->SetPreview(preview);
    ASSERT_TRUE(preview->Mirrored());
    ASSERT_EQ(SidesOf(preview).outlineRight, preview->ClientWidth());
  }
  // The host went back to a left-to-right language and shows the report
  // again: the control is no longer mirrored, the outline at the left.
  ASSERT_FALSE(QGuiApplication::isRightToLeft());
  p.report->ShowPreparedReport();
  EXPECT_FALSE(preview->Mirrored());
  const Sides s = SidesOf(preview);
  EXPECT_EQ(s.outlineLeft, 0);
  EXPECT_EQ(s.workspaceRight, preview->ClientWidth());
  // And right to left again, once.
  Direction rtlAgain(Qt::RightToLeft);
  p.report->ShowPreparedReport();
  p.report->ShowPreparedReport();
  EXPECT_TRUE(preview->Mirrored());
  EXPECT_EQ(SidesOf(preview).outlineRight, preview->ClientWidth());
  EXPECT_EQ(SidesOf(preview).workspaceLeft, 0);
  p.report->SetPreview(nullptr);
}

TEST(PreviewRightToLeft, AWindowShownAgainFollowsTheInterfaceBackToLeftToRight)
{
  std::unique_ptr<RightToLeftWindowed> w;
  {
    Direction rtlInterface(Qt::RightToLeft);
    w = std::make_unique<RightToLeftWindowed>();
    ASSERT_TRUE(w->preview()->Mirrored());
  }
  // The report shows its open window again: its control is set up anew.
  w->preview()->Init();
  EXPECT_FALSE(w->preview()->Mirrored());
  EXPECT_EQ(SidesOf(w->preview()).outlineLeft, 0);
  w->form->Init();
  EXPECT_LT(w->form->PrintB()->Left(), w->form->CancelB()->Left());
  EXPECT_EQ(SidesOf(w->preview()).outlineLeft, 0);
}
