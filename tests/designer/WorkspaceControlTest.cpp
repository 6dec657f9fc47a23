// The page workspace as a control, offscreen: the paper panel's place and
// size around the workspace, and the in-place editor of memo texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "WorkspaceFixture.h"
#include "designer/vlxDesignerWorkspace.h"
#include "platform/widgets/Forms.h"

using namespace velmora;
using namespace velmora::test;

namespace {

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
    EXPECT_EQ(paper->Left(), 10);
    EXPECT_EQ(paper->Width(), int(794 * scale));
    EXPECT_EQ(paper->Height(), int(1123 * scale));
    // The workspace lies on the paper inside the margins.
    EXPECT_EQ(Workspace->Left(), 10 + int(38 * scale));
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
  editor->SetText(QStringLiteral("Bye"));
  editor->SetModified(true);
  editor->EditDone();
  EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Bye"));
  EXPECT_EQ(Modified, 1);
  EXPECT_FALSE(editor->Visible());
}

}  // namespace
