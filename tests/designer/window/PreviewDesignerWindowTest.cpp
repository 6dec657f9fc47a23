// The preview's Edit and Show template commands against the real designer
// window, on an X server of the test's own and with real input: Edit opens
// the designer on a flat copy of the shown page, a memo's text typed on
// that page replaces the prepared page; Show template opens the template
// the pages came from, whose objects the designer may not delete.
// Screenshots in artefacts/screens/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "StandInDesigner.h"
#include "core/vlxMemo.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxObjectBar.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxUndoBuffer.h"
#include "platform/base/UIServices.h"
#include "preview/PreviewTestSupport.h"
#include "support/RealWindow.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The designer window that runs its own modal loop now, if any.
TvlxDesignerForm* ModalDesigner()
{
  QWidget* modal = QApplication::activeModalWidget();
  return modal ? dynamic_cast<TvlxDesignerForm*>(TControl::FromWidget(modal)) : nullptr;
}

// The memo of a page (the first one).
TvlxMemoView* PageMemo(TvlxComponent* Page)
{
  for (TvlxComponent* c : Page->AllObjects())
    if (auto* memo = dynamic_cast<TvlxMemoView*>(c)) return memo;
  return nullptr;
}

QString PreparedText(TvlxPreviewPages* Pages, int Index)
{
  TvlxComponent* page = Pages->GetPage(Index);
  TvlxMemoView* memo = page ? PageMemo(page) : nullptr;
  return memo ? memo->Text().trimmed() : QString();
}

class RealPreviewDesigner : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartDesignerWindowSuite(); }
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    Window.report->PreviewOptions()->SetAllowEdit(true);
    Window.open({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    Window.form->SetBounds(40, 40, 900, 700);
    Window.form->Show();
    ASSERT_TRUE(WaitExposed(Window.form->Widget()));
  }

  // Runs Steps in the designer window once it shows (inside its modal
  // loop), then closes it; Open is the real input that opens it.
  bool InDesigner(const std::function<bool()>& Open, const std::function<void(TvlxDesignerForm*)>& Steps)
  {
    bool ran = false;
    QTimer watcher;
    watcher.setInterval(100);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      TvlxDesignerForm* form = ModalDesigner();
      if (!form || ran) return;
      ran = true;
      watcher.stop();
      if (WaitExposed(form->Widget())) {
        Pump(300);
        Steps(form);
      }
      form->Close();
    });
    watcher.start();
    if (!Open()) return false;
    return WaitFor([&] { return ran && !ModalDesigner(); }, 20000);
  }

  static QPoint OnScreen(TvlxDesignerForm* Form, Extended X, Extended Y)
  {
    const Extended s = Form->Scale();
    return ScreenPoint(Form->Workspace()->Widget(), QPoint(int(X * s), int(Y * s)));
  }

  PreviewWindow Window;
};

TEST_F(RealPreviewDesigner, EditChangesThePreparedPageThroughTheDesignersWindow)
{
  Window.preview()->SetPageNo(2);
  ScriptedUI ui;
  ui->PushResult(mrYes);  // keep the changes of the page
  bool preview = false;
  ASSERT_TRUE(InDesigner(
      [&] { return RealInput::Click(ScreenCentre(Window.form->DesignerB()->Widget())); },
      [&](TvlxDesignerForm* form) {
        preview = form->IsPreviewDesigner();
        form->SetScale(1);
        TvlxMemoView* memo = PageMemo(form->Page());
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("two"));
        EXPECT_FALSE(Screenshot(QStringLiteral("preview-edit-opened")).isEmpty());
        // The text typed on the page in place, with the text tool.
        ASSERT_TRUE(RealInput::Click(ScreenCentre(form->ObjectBar()->ToolButton(dtText)->Widget())));
        ASSERT_TRUE(WaitFor([&] { return form->Workspace()->Tool() == dtText; }));
        ASSERT_TRUE(RealInput::Click(OnScreen(form, memo->AbsLeft() + 20, memo->AbsTop() + 10)));
        ASSERT_TRUE(WaitFor([&] { return form->Workspace()->InplaceMemo()->Visible(); }));
        ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(RealInput::Type(QStringLiteral("edited")));
        ASSERT_TRUE(
            WaitFor([&] { return form->Workspace()->InplaceMemo()->Text() == QStringLiteral("edited"); }));
        form->Workspace()->InplaceEditDone();
        ASSERT_TRUE(WaitFor([&] { return memo->Text().trimmed() == QStringLiteral("edited"); }));
        EXPECT_TRUE(form->Modified());
        EXPECT_FALSE(Screenshot(QStringLiteral("preview-edit-typed")).isEmpty());
      }));
  EXPECT_TRUE(preview);
  // The edited page replaces page 2; the others and the template stay.
  TvlxPreviewPages* pages = Window.pages();
  EXPECT_EQ(PreparedText(pages, 1), QStringLiteral("edited"));
  EXPECT_EQ(PreparedText(pages, 0), QStringLiteral("one"));
  EXPECT_EQ(PreparedText(pages, 2), QStringLiteral("three"));
  EXPECT_EQ(Window.memo->Parent(), Window.band);
  EXPECT_EQ(Window.report->Designer(), nullptr);
  Pump(300);
  EXPECT_FALSE(Screenshot(QStringLiteral("preview-edit-after")).isEmpty());
}

TEST_F(RealPreviewDesigner, ShowTemplateKeepsTheLentObjectsFromBeingDeleted)
{
  TvlxComponent* source = Window.pages()->SourcePage(0);
  TvlxMemoView* sourceMemo = PageMemo(source);
  ASSERT_NE(sourceMemo, nullptr);
  // The hidden menu of the Edit button opens with the right button; its
  // item is chosen with the keyboard.
  QTimer menuWatcher;
  menuWatcher.setInterval(100);
  QObject::connect(&menuWatcher, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible()) return;
    menuWatcher.stop();
    Pump(200);
    RealInput::Key(QStringLiteral("Down"));
    RealInput::Key(QStringLiteral("Return"));
  });
  menuWatcher.start();
  // Delete counts as a change even when nothing could go: closing asks,
  // and the answer is not to save.
  ScriptedUI ui;
  ui->PushResult(mrNo);
  bool reachedTemplate = false;
  ASSERT_TRUE(InDesigner(
      [&] { return RealInput::Click(ScreenCentre(Window.form->DesignerB()->Widget()), 3); },
      [&](TvlxDesignerForm* form) {
        EXPECT_FALSE(form->IsPreviewDesigner());
        form->SetScale(1);
        TvlxMemoView* memo = PageMemo(form->Page());
        ASSERT_EQ(memo, sourceMemo);
        reachedTemplate = true;
        EXPECT_FALSE(form->CanDeletePage());
        // A real click selects the memo; Delete leaves it where it is.
        ASSERT_TRUE(RealInput::Click(OnScreen(form, memo->AbsLeft() + 20, memo->AbsTop() + 10)));
        ASSERT_TRUE(WaitFor([&] {
          return form->SelectedObjects()->Count() == 1 && form->SelectedObjects()->Items(0) == memo;
        }));
        TvlxComponent* band = memo->Parent();
        ASSERT_TRUE(RealInput::Key(QStringLiteral("Delete")));
        Pump(300);
        EXPECT_EQ(memo->Parent(), band);
        EXPECT_EQ(PageMemo(form->Page()), memo);
        EXPECT_FALSE(Screenshot(QStringLiteral("preview-template")).isEmpty());
      }));
  EXPECT_TRUE(reachedTemplate);
  // The store keeps its page whole and the prepared pages draw from it.
  EXPECT_EQ(Window.pages()->SourcePage(0), source);
  EXPECT_EQ(source->Parent(), nullptr);
  EXPECT_EQ(PageMemo(source), sourceMemo);
  EXPECT_FALSE(sourceMemo->Restrictions().Contains(rfDontDelete));
  EXPECT_EQ(PreparedText(Window.pages(), 1), QStringLiteral("two"));
}

}  // namespace
