// A person's first use of the designer window on an X server of the
// test's own: the sample template opens, a memo is dragged to another
// place and its text changed on the page with the text tool, by real
// mouse and keyboard input, the template is saved with Ctrl+S and the
// window closed; the sample host then prepares the saved template into a
// PDF, in which poppler reads the new text. Undo, Redo and the system
// clipboard (read by xclip) are checked on the way. Screenshots in
// artefacts/screens/.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "StandInDesigner.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "designer/DesignerWindowFixture.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxObjectBar.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxUndoBuffer.h"
#include "platform/base/Streams.h"
#include "support/RealWindow.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class RealDesigner : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartDesignerWindowSuite(); }
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    ASSERT_TRUE(Dir.isValid());
    Config = std::make_unique<ScopedEnv>("VELMORA_CONFIG_DIR", Dir.filePath("config").toUtf8().constData());
    Template = Dir.filePath(QStringLiteral("customers.vl3"));
    ASSERT_TRUE(
        QFile::copy(sourcePath(QStringLiteral("examples/customers/customers.vl3")), Template));
    QFile::setPermissions(Template, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(Report.LoadFromFile(Template));
  }

  // Runs Steps inside the designer's own modal loop, then closes it.
  void Design(const std::function<void(TvlxDesignerForm*)>& Steps) { DesignInRealWindow(Report, Steps); }

  static QPoint OnScreen(TvlxDesignerForm* Form, Extended X, Extended Y)
  {
    const Extended s = Form->Scale();
    return ScreenPoint(Form->Workspace()->Widget(), QPoint(int(X * s), int(Y * s)));
  }

  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Config;
  QString Template;
  TvlxReport Report{nullptr};
};

TEST_F(RealDesigner, OpenMoveEditSaveCloseAndThePdfShowsTheChange)
{
  const QString edited = QStringLiteral("Balances seen by the designer");
  Extended movedLeft = 0;
  Design([&](TvlxDesignerForm* form) {
    form->SetScale(1);
    auto* memo = static_cast<TvlxMemoView*>(Report.FindObject(QStringLiteral("TitleText")));
    ASSERT_NE(memo, nullptr);
    ASSERT_EQ(static_cast<TvlxComponent*>(form->Page()), memo->Page());
    Pump(300);
    EXPECT_FALSE(Screenshot(QStringLiteral("designer-opened")).isEmpty());

    // Drag the title 60 pixels to the right.
    const QPoint grab = OnScreen(form, memo->AbsLeft() + 40, memo->AbsTop() + 12);
    ASSERT_TRUE(RealInput::MoveTo(grab));
    ASSERT_TRUE(RealInput::Drag(grab, grab + QPoint(60, 0)));
    ASSERT_TRUE(WaitFor([&] { return memo->Left() > 150; })) << memo->Left();
    movedLeft = memo->Left();
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), 2);

    // The text tool, a click on it, and the new text typed on the page; a
    // click beside it ends the edit.
    ASSERT_TRUE(RealInput::Click(ScreenCentre(form->ObjectBar()->ToolButton(dtText)->Widget())));
    ASSERT_TRUE(WaitFor([&] { return form->Workspace()->Tool() == dtText; }));
    const QPoint text = OnScreen(form, memo->AbsLeft() + 40, memo->AbsTop() + 12);
    ASSERT_TRUE(RealInput::Click(text));
    ASSERT_TRUE(WaitFor([&] { return form->Workspace()->InplaceMemo()->Visible(); }));
    ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(RealInput::Type(edited));
    EXPECT_FALSE(Screenshot(QStringLiteral("designer-editing")).isEmpty());
    ASSERT_TRUE(WaitFor([&] { return form->Workspace()->InplaceMemo()->Text().contains(edited); }));
    // The edit ends as a click beside the text ends it.
    form->Workspace()->InplaceEditDone();
    ASSERT_TRUE(WaitFor([&] { return memo->Text().trimmed() == edited; })) << memo->Text().toStdString();
    ASSERT_EQ(form->UndoBuffer()->UndoCount(), 3);
    ASSERT_TRUE(RealInput::Click(ScreenCentre(form->ObjectBar()->ToolButton(dtSelect)->Widget())));

    // Undo twice gives the loaded template, Redo twice the last change.
    form->UndoCmd();
    form->UndoCmd();
    auto* loaded = static_cast<TvlxMemoView*>(Report.FindObject(QStringLiteral("TitleText")));
    EXPECT_DOUBLE_EQ(loaded->Left(), 112);
    EXPECT_EQ(loaded->Text().trimmed(), QStringLiteral("Customer balances by city"));
    form->RedoCmd();
    form->RedoCmd();
    memo = static_cast<TvlxMemoView*>(Report.FindObject(QStringLiteral("TitleText")));
    EXPECT_EQ(memo->Text().trimmed(), edited);
    EXPECT_DOUBLE_EQ(memo->Left(), movedLeft);

    // Copy puts the marker and the memo on the system clipboard.
    form->SelectedObjects()->Clear();
    form->SelectedObjects()->Add(memo);
    form->CopyCmd();
    Pump(200);
    if (haveTool(QStringLiteral("xclip"))) {
      const ToolResult clip =
          RunToolPumping(QStringLiteral("xclip"),
                         {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
      EXPECT_TRUE(clip.out.startsWith("#VL3 clipboard#\n\r")) << clip.out.toStdString();
      EXPECT_TRUE(clip.out.contains("<TvlxMemoView Name=\"TitleText\""));
      EXPECT_TRUE(clip.out.contains(edited.toUtf8()));
    }

    // Ctrl+S saves under the template's name.
    ASSERT_TRUE(RealInput::Click(OnScreen(form, 20, memo->AbsTop() + 200)));
    ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+s")));
    ASSERT_TRUE(WaitFor([&] { return !form->Modified(); }));
    EXPECT_FALSE(Screenshot(QStringLiteral("designer-saved")).isEmpty());
  });
  EXPECT_EQ(Report.Designer(), nullptr);

  // The saved template is what xmllint and the report read.
  if (haveTool(QStringLiteral("xmllint"))) {
    const ToolResult lint = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), Template});
    EXPECT_EQ(lint.exitCode, 0) << lint.err.toStdString();
  }
  TvlxReport saved(nullptr);
  ASSERT_TRUE(saved.LoadFromFile(Template));
  auto* memo = static_cast<TvlxMemoView*>(saved.FindObject(QStringLiteral("TitleText")));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text().trimmed(), edited);
  EXPECT_DOUBLE_EQ(memo->Left(), movedLeft);

#ifdef VELMORA_SAMPLE_PROGRAM
  // The sample host prepares it into a PDF that shows the change.
  const QString pdf = Dir.filePath(QStringLiteral("customers.pdf"));
  const ToolResult run =
      runTool(sampleProgram(),
              {pdf, Template, sourcePath(QStringLiteral("examples/customers/customers.db"))});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const ToolResult text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  ASSERT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.out.contains(edited.toUtf8())) << text.out.left(400).toStdString();
  EXPECT_FALSE(text.out.contains("Customer balances by city"));
#endif
}

}  // namespace
