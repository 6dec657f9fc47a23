// The page workspace as a control, offscreen: the paper panel's place,
// size and painting around the workspace, and the in-place editor of memo
// texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "WorkspaceFixture.h"
#include "designer/vlxDesignerWorkspace.h"
#include "platform/graphics/Colors.h"
#include "platform/widgets/Forms.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Tests the page workspace as a widget on a form: how the scale places the paper and the
// workspace, how the memo editor opens and ends, and which pixels the paper panel paints. SetUp
// hands the workspace's own controller to Attach, so Add puts objects on its page and Modified
// counts its changes. Attach also sets the page of 794 × 1123 pixels with margins of 38 that the
// scale test relies on.
class WorkspaceControl : public WorkspaceFixture {
 protected:
  void SetUp() override
  {
    WorkspaceFixture::SetUp();
    Workspace = new TvlxDesignerWorkspace(&Form);
    Workspace->SetParent(&Form);
    Workspace->SetOrigin({10, 10});
    Attach(*Workspace->Controller());
  }

  TForm Form{nullptr};
  TvlxDesignerWorkspace* Workspace = nullptr;
};

TEST_F(WorkspaceControl, PaperAndWorkspaceFollowTheScale)
{
  for (Extended scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Workspace->SetScale(scale);
    TMarginsPanel* paper = Workspace->MarginsPanel();
    // The origin is in screen pixels and does not scale: 10 at both scales.
    EXPECT_EQ(paper->Left(), 10);
    EXPECT_EQ(paper->Width(), int(794 * scale));
    EXPECT_EQ(paper->Height(), int(1123 * scale));
    // The workspace lies on the paper inside the margins.
    EXPECT_EQ(Workspace->Left(), 10 + int(38 * scale));
    // 75 is one less than the two 38-pixel margins together, so the width is 719 at scale 1 and
    // 1438 at scale 2.
    EXPECT_EQ(Workspace->Width(), int(794 * scale) - int(75 * scale));
  }
}

TEST_F(WorkspaceControl, InplaceEditorDropsTheFinalLineBreakAndEscapeKeepsTheMemo)
{
  auto* memo = Add<TvlxMemoView>(Page, 20, 30, 100, 40);
  memo->SetText(QStringLiteral("Hello\r\n"));
  const QString original = memo->Text();
  Workspace->SetScale(2);
  Workspace->InplaceEdit(memo);
  TInplaceMemo* editor = Workspace->InplaceMemo();
  EXPECT_TRUE(editor->Visible());
  EXPECT_EQ(editor->Text(), QStringLiteral("Hello"));
  // Place and size are the memo's at scale 2, with one pixel more each way: 100 * 2 + 1 = 201 and
  // 40 * 2 + 1 = 81.
  EXPECT_EQ(editor->Left(), 40);
  EXPECT_EQ(editor->Top(), 60);
  EXPECT_EQ(editor->Width(), 201);
  EXPECT_EQ(editor->Height(), 81);

  editor->SetText(QStringLiteral("Changed"));
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(editor->Widget(), &escape);
  EXPECT_FALSE(editor->Visible());
  EXPECT_EQ(memo->Text(), original);
  EXPECT_EQ(Modified, 0);

  // An edit that ends otherwise gives the memo its text, once.
  Workspace->InplaceEdit(memo);
  // The pointer from the first edit is used again, so the editor must outlive the end of an edit.
  editor->SetText(QStringLiteral("Bye"));
  editor->SetModified(true);
  editor->EditDone();
  // trimmed() allows for a line break at the end of the memo's text.
  EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Bye"));
  EXPECT_EQ(Modified, 1);
  EXPECT_FALSE(editor->Visible());
}

TEST_F(WorkspaceControl, PaperPanelPaintsItsEdgeAndDottedMargins)
{
  struct Case {
    Extended Scale;
    // Each line lies one pixel outside the printable area: at scale 1, L = 20 - 1 and R = 200 - 30
    // + 1.
    int L, T, R, B;  // the margin line's columns and rows
  };
  // A 200 × 150 paper with margins 20, 10, 30 and 15 report pixels.
  for (const Case& c : {Case{1, 19, 9, 171, 136}, Case{2, 39, 19, 341, 271}}) {
    SCOPED_TRACE(c.Scale);
    Workspace->SetPageDimensions(200, 150, TRect{20, 10, 30, 15});
    Workspace->SetScale(c.Scale);
    TMarginsPanel* paper = Workspace->MarginsPanel();
    const int w = paper->Width(), h = paper->Height();
    ASSERT_EQ(w, int(200 * c.Scale));
    const QImage shot = paper->Widget()->grab().toImage();
    // On a screen with a device pixel ratio other than 1 the image would be larger than the widget
    // and every coordinate below would miss.
    ASSERT_EQ(shot.width(), w);
    auto at = [&](int X, int Y) { return QColorToColor(shot.pixelColor(X, Y)); };
    // The edge: dark grey all round, the two far corners lighter.
    EXPECT_EQ(at(0, 0), TColor(0x505050));
    EXPECT_EQ(at(w / 2, 0), TColor(0x505050));
    EXPECT_EQ(at(0, h / 2), TColor(0x505050));
    EXPECT_EQ(at(w - 1, h / 2), TColor(0x505050));
    EXPECT_EQ(at(w / 2, h - 1), TColor(0x505050));
    EXPECT_EQ(at(w - 1, h - 1), TColor(0x505050));
    EXPECT_EQ(at(0, h - 1), TColor(0x808080));
    EXPECT_EQ(at(w - 1, 0), TColor(0x808080));
    // Inside, the panel's colour; the margins dotted in silver on their
    // four lines only.
    const TColor inside = at(5, 5);
    EXPECT_EQ(inside, QColorToColor(ColorToQColor(clWindow)));
    auto silver = [&](int X0, int Y0, int X1, int Y1) {
      int count = 0;
      for (int x = X0; x <= X1; ++x)
        for (int y = Y0; y <= Y1; ++y)
          if (at(x, y) == clSilver) ++count;
      return count;
    };
    const int height = c.B - c.T, width = c.R - c.L;
    // The ranges stop two pixels short of the corners so that the crossing lines are not counted.
    // At scale 1 the left line has 124 pixels to look at; a solid one would give 124, over the
    // limit of 127 - 4 = 123.
    for (const auto& [what, count, length] :
         {std::tuple{"left", silver(c.L, c.T + 2, c.L, c.B - 2), height},
          std::tuple{"right", silver(c.R, c.T + 2, c.R, c.B - 2), height},
          std::tuple{"top", silver(c.L + 2, c.T, c.R - 2, c.T), width},
          std::tuple{"bottom", silver(c.L + 2, c.B, c.R - 2, c.B), width}}) {
      SCOPED_TRACE(what);
      EXPECT_GT(count, length / 4);
      EXPECT_LT(count, length - 4);  // dotted, not solid
    }
    EXPECT_EQ(silver(c.L - 1, c.T + 2, c.L - 1, c.B - 2), 0);
    EXPECT_EQ(silver(c.L + 1, c.T + 2, c.L + 1, c.B - 2), 0);
    EXPECT_EQ(silver(c.L + 2, c.T - 1, c.R - 2, c.T - 1), 0);
    EXPECT_EQ(silver(c.L + 2, c.B + 1, c.R - 2, c.B + 1), 0);
  }
}

}  // namespace
