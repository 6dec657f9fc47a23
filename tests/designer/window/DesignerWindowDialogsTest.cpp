// The real designer window on an X server of the test's own, driven with
// real mouse and keyboard input: a double click on a data band or a
// picture or a memo runs the object's component editor, and the Report
// menu's Variables entry opens the variables editor. Each confirmed change is one undo state.
// Screenshots in artefacts/screens/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "ModalWatch.h"
#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStartup.h"
#include "core/vlxVariables.h"
#include "core/vlxView.h"
#include "designer/vlxDataEditors.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerCompEditors.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxMemoEditors.h"
#include "designer/vlxPageEditor.h"
#include "designer/vlxPictureEditor.h"
#include "designer/vlxReportEditor.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxUndoBuffer.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "support/RealWindow.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Drives the real designer window and the dialogs it opens with real mouse and keyboard input, and
// checks what each confirmed dialog leaves in the report. SetUp builds a fresh in-memory report
// for each test, and Design runs the test's steps inside the window's modal loop. A step that
// opens a dialog first arms a watcher, because the dialog runs a loop of its own and its callback
// has to press the buttons from within. The step then waits until the callback has run and the
// designer is the active modal widget again. Only after that are the report and the undo count
// compared with the state before.
class RealDesignerDialogs : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so these registrations are shared, while googletest constructs
  // a new fixture, and with it a new report, for each test.
  static void SetUpTestSuite()
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    vlxDesignerStringsStartup();
    vlxDesignerStartup();
  }
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    ASSERT_TRUE(Dir.isValid());
    // Set before Design opens the window, so the configuration directory named by the variable
    // lies inside this test's temporary directory.
    Config = std::make_unique<ScopedEnv>("VELMORA_CONFIG_DIR", Dir.filePath("config").toUtf8().constData());
    vlxRegisterDesignerComponentEditors();
    auto* data = new TvlxDataPage(&Report);
    data->SetName(QStringLiteral("Data"));
    auto* page = new TvlxReportPage(&Report);
    page->SetName(QStringLiteral("Page1"));
    Band = new TvlxMasterData(page);
    Band->SetName(QStringLiteral("MasterData1"));
    // The positions leave free space to click on. In the band's own coordinates the memo covers x
    // 60 to 220 and y 20 to 50, the picture x 300 to 380 and y 20 to 100. Changing these bounds
    // can move the tests' click points onto another object.
    Band->SetBounds(0, 100, 700, 160);
    Memo = new TvlxMemoView(Band);
    Memo->SetName(QStringLiteral("Memo1"));
    Memo->SetBounds(60, 20, 160, 30);
    Memo->SetText(QStringLiteral("Customer"));
    Picture = new TvlxPictureView(Band);
    Picture->SetName(QStringLiteral("Picture1"));
    Picture->SetBounds(300, 20, 80, 80);
    Customers = new TvlxUserDataSet(data);
    Customers->SetName(QStringLiteral("Customers"));
    Customers->SetUserName(QStringLiteral("Customers"));
    Report.DataSets()->Add(Customers);
  }

  // Runs Steps inside the designer's own modal loop, then closes it
  // without asking to save.
  void Design(const std::function<void(TvlxDesignerForm*)>& Steps)
  {
    // Queued before DesignReport is called, because that call blocks until the window closes. The
    // timer fires once the modal loop processes events, and the captured references stay valid
    // since this function has not returned yet.
    QTimer::singleShot(0, [&] {
      auto* form = dynamic_cast<TvlxDesignerForm*>(Report.Designer());
      if (!form) return;
      if (WaitExposed(form->Widget())) {
        // At scale 1 a page coordinate equals a widget pixel, which the drop positions in the
        // guide test rely on.
        form->SetScale(1);
        Pump(200);
        Steps(form);
      }
      // A failed ASSERT inside Steps returns only from that function, so control still arrives
      // here. Without the Close the modal loop would go on and DesignReport would not return.
      form->SetModified(false);
      form->Close();
    });
    Report.DesignReport(true, false);
  }

  static QPoint OnScreen(TvlxDesignerForm* Form, Extended X, Extended Y)
  {
    // Page coordinates are scaled first and then cut to whole pixels: at scale 1.5, X = 21 gives
    // 31.5 and so pixel 31.
    const Extended s = Form->Scale();
    return ScreenPoint(Form->Workspace()->Widget(), QPoint(int(X * s), int(Y * s)));
  }

  // Looks the object up again by name, so a check made after an editor, Undo or Redo reads the
  // object now in the report and does not depend on a pointer kept from SetUp.
  TvlxComponent* Find(const char* Name) { return Report.FindObject(QString::fromLatin1(Name)); }

  // Members are destroyed in reverse order: the report goes first, then the environment setting,
  // and the directory last, so the directory outlives both of its users.
  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Config;
  TvlxReport Report{nullptr};
  TvlxMasterData* Band = nullptr;
  TvlxMemoView* Memo = nullptr;
  TvlxPictureView* Picture = nullptr;
  TvlxUserDataSet* Customers = nullptr;
};

TEST_F(RealDesignerDialogs, DoubleClickOnADataBandRunsTheDataBandEditor)
{
  int states = 0;
  Design([&](TvlxDesignerForm* form) {
    QTimer watcher;
    bool ran = false;
    WhenShown<TvlxDataBandEditorForm>(
        watcher,
        [](TvlxDataBandEditorForm& f) {
          QListWidget* list = f.DatasetsLB->ListWidget();
          // Row 1 must exist, since it is the one chosen. It stands for Customers, the one dataset
          // SetUp adds, as the check on the band's DataSet shows.
          ASSERT_GE(list->count(), 2);
          RealInput::Click(ScreenPoint(list->viewport(), list->visualItemRect(list->item(1)).center()));
          // OK is pressed only once the click has reached the list; otherwise the old selection
          // could be confirmed.
          WaitFor([&] { return f.DatasetsLB->ItemIndex() == 1; });
          Screenshot(QStringLiteral("designer-window-databand"));
          RealInput::Click(ScreenCentre(f.OkB->Widget()));
        },
        ran);
    // Undo states are counted relative to this value, so the test does not depend on how many
    // states opening the window creates.
    states = form->UndoBuffer()->UndoCount();
    // The point (260, 120) within the band lies between memo and picture and below both, so the
    // band itself receives the double click.
    ASSERT_TRUE(RealInput::DoubleClick(OnScreen(form, Band->AbsLeft() + 260, Band->AbsTop() + 120)));
    // Both conditions are needed: the first shows that the callback has been reached, the second
    // that the dialog has gone and its result can be read.
    ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == form->Widget(); }));
    auto* band = static_cast<TvlxDataBand*>(Find("MasterData1"));
    EXPECT_EQ(band->DataSet(), Find("Customers"));
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), states + 1);
  });
}

TEST_F(RealDesignerDialogs, DoubleClickOnAPictureRunsThePictureEditorAndUndoRedoKeepThePicture)
{
  Design([&](TvlxDesignerForm* form) {
    QTimer watcher;
    bool ran = false;
    WhenShown<TvlxPictureEditorForm>(
        watcher,
        [](TvlxPictureEditorForm& f) {
          // The bitmap is sized directly in the editor's image, which avoids a file dialog. A
          // width of 30 is easily told from the 0 of an empty picture.
          TBitmap* bitmap = f.Image->Picture()->Bitmap();
          bitmap->SetWidth(30);
          bitmap->SetHeight(20);
          Screenshot(QStringLiteral("designer-window-picture"));
          RealInput::Click(ScreenCentre(f.OkB->Widget()));
        },
        ran);
    const int states = form->UndoBuffer()->UndoCount();
    ASSERT_TRUE(RealInput::DoubleClick(OnScreen(form, Picture->AbsLeft() + 40, Picture->AbsTop() + 40)));
    ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == form->Widget(); }));
    // A function and not a stored pointer, because Undo and Redo come between the checks and each
    // check must find the current object.
    auto picture = [&] { return static_cast<TvlxPictureView*>(Find("Picture1")); };
    EXPECT_EQ(picture()->Picture()->Width(), 30);
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), states + 1);
    form->UndoCmd();
    EXPECT_EQ(picture()->Picture()->Width(), 0);
    form->RedoCmd();
    EXPECT_EQ(picture()->Picture()->Width(), 30);
  });
}

TEST_F(RealDesignerDialogs, DoubleClickOnAMemoRunsTheMemoEditor)
{
  const QString edited = QStringLiteral("Company");
  Design([&](TvlxDesignerForm* form) {
    const int states = form->UndoBuffer()->UndoCount();
    QTimer watcher;
    bool ran = false;
    WhenShown<TvlxMemoEditorForm>(
        watcher,
        [&](TvlxMemoEditorForm& f) {
          RealInput::Click(ScreenCentre(f.Memo->Widget()));
          // Keys go to the focused control, so typing must wait for the focus. Ctrl+A then selects
          // the old text, and the new text replaces it.
          WaitFor([&] { return f.Memo->Focused(); });
          RealInput::Key(QStringLiteral("ctrl+a"));
          RealInput::Type(edited);
          Screenshot(QStringLiteral("designer-window-memo-editor"));
          RealInput::Click(ScreenCentre(f.OkB->Widget()));
        },
        ran);
    ASSERT_TRUE(RealInput::DoubleClick(OnScreen(form, Memo->AbsLeft() + 40, Memo->AbsTop() + 12)));
    ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == form->Widget(); }, 15000));
    auto* memo = static_cast<TvlxMemoView*>(Find("Memo1"));
    EXPECT_EQ(memo->Text().trimmed(), edited);
    // A double click begins with a single click, so this checks that the in-place editor was not
    // left open along with the dialog.
    EXPECT_FALSE(form->Workspace()->InplaceMemo()->Visible());
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), states + 1);
  });
}

TEST_F(RealDesignerDialogs, ReportMenuVariablesOpensTheVariablesEditor)
{
  Design([&](TvlxDesignerForm* form) {
    QTimer watcher;
    bool ran = false;
    WhenShown<TvlxVarEditorForm>(
        watcher,
        [](TvlxVarEditorForm& f) {
          RealInput::Click(ScreenCentre(f.NewCategoryB->Widget()));
          WaitFor([&] { return f.Variables()->Count() == 1; });
          // Edit renames the new category in place, in the tree.
          RealInput::Click(ScreenCentre(f.EditB->Widget()));
          // Text typed before the in-place edit has begun would not reach the category's name.
          if (!WaitFor([&] { return f.Editing(); })) return;
          Pump(200);
          RealInput::Type(QStringLiteral("Totals"));
          Pump(200);
          Screenshot(QStringLiteral("designer-window-variables"));
          RealInput::Key(QStringLiteral("Return"));
          // The new name must be accepted before OK is clicked, so the dialog does not close in
          // the middle of an edit.
          WaitFor([&] { return !f.Editing(); });
          RealInput::Click(ScreenCentre(f.OkB->Widget()));
        },
        ran);
    const int states = form->UndoBuffer()->UndoCount();
    auto* bar = form->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* report = nullptr;
    for (QAction* a : bar->actions())
      if (a->text() == QStringLiteral("Report")) report = a;
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(RealInput::Click(ScreenPoint(bar, bar->actionGeometry(report).center())));
    QMenu* menu = report->menu();
    // The entry's rectangle is used for the click below, so the menu has to be on screen and
    // filled first.
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible() && !menu->actions().isEmpty(); }));
    QAction* variables = nullptr;
    // text() returns a copy, so removing the accelerator mark for the comparison leaves the menu
    // entry itself unchanged.
    for (QAction* a : menu->actions())
      if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Variables...")) variables = a;
    ASSERT_NE(variables, nullptr);
    Screenshot(QStringLiteral("designer-window-report-menu"));
    ASSERT_TRUE(RealInput::Click(ScreenPoint(menu, menu->actionGeometry(variables).center())));
    ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == form->Widget(); }));
    ASSERT_EQ(Report.Variables()->Count(), 1);
    // A category is kept in the same list as variables, its name starting with a space: the typed
    // "Totals" is stored as " Totals".
    EXPECT_EQ(Report.Variables()->Items(0)->Name(), QStringLiteral(" Totals"));
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), states + 1);
  });
}

// On the report settings' Inheritance tab Enter in its list does not close
// the dialog (OK is not its default button there); in the copies box of the
// first tab it does.
TEST_F(RealDesignerDialogs, EnterOnTheInheritanceTabKeepsTheReportSettingsOpen)
{
  // Both start as false and are checked after the window has closed, so steps that stop early make
  // the test fail.
  bool stayed = false, closedByEnter = false;
  Design([&](TvlxDesignerForm* form) {
    QTimer watcher;
    bool ran = false;
    WhenShown<TvlxReportEditorForm>(
        watcher,
        [&](TvlxReportEditorForm& f) {
          QTabBar* tabs = f.Pages->Widget()->findChild<QTabBar*>();
          ASSERT_NE(tabs, nullptr);
          RealInput::Click(ScreenPoint(tabs, tabs->tabRect(1).center()));
          ASSERT_TRUE(WaitFor([&] { return f.Pages->ActivePageIndex() == 1; }));
          RealInput::Click(ScreenCentre(f.InheritLV->Widget()));
          ASSERT_TRUE(WaitFor([&] { return f.InheritLV->Focused(); }));
          RealInput::Key(QStringLiteral("Return"));
          // That nothing happens cannot be waited for as a condition, so the dialog gets a fixed
          // time in which a wrong close would show.
          Pump(500);
          stayed = f.ModalResult() == mrNone && f.Widget()->isVisible();
          Screenshot(QStringLiteral("designer-window-report-inheritance"));
          RealInput::Click(ScreenPoint(tabs, tabs->tabRect(0).center()));
          ASSERT_TRUE(WaitFor([&] { return f.Pages->ActivePageIndex() == 0; }));
          RealInput::Click(ScreenCentre(f.CopiesE->Widget()));
          ASSERT_TRUE(WaitFor([&] { return f.CopiesE->Focused(); }));
          RealInput::Key(QStringLiteral("Return"));
          // No click on OK follows: the Enter key alone has to set the result.
          closedByEnter = WaitFor([&] { return f.ModalResult() == mrOk; });
        },
        ran);
    // Posted through the event loop, so that the command's modal dialog does not hold up these
    // steps and the wait below is already running when it opens.
    QTimer::singleShot(0, [form] { form->ReportOptionsCmd(); });
    ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == form->Widget(); }, 20000));
  });
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(closedByEnter);
}

// A right click on the page tabs opens their pop-up with New Page, New
// Dialog, Delete Page and Page Settings; New Page there adds a page. Under
// the page restriction its New entries are disabled.
TEST_F(RealDesignerDialogs, RightClickOnThePageTabsOpensTheirPopup)
{
  Design([&](TvlxDesignerForm* form) {
    QTabBar* bar = form->Tabs()->TabBar();
    const int pages = Report.PagesCount();
    QStringList entries;
    QTimer poll;
    // The pop-up is a menu and not a dialog, so a timer of its own looks for the application's
    // active pop-up.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->isVisible()) return;
      // Stopped first, because Pump below processes events: another tick would collect the entries
      // a second time and click again.
      poll.stop();
      QAction* newPage = nullptr;
      for (QAction* action : menu->actions()) {
        entries << action->text();
        if (action->text() == vlxTextById(2420)) newPage = action;
      }
      Pump(200);
      Screenshot(QStringLiteral("designer-window-tab-popup"));
      // Either branch ends the pop-up, so a missing entry shows up as a failed check and does not
      // leave the menu open.
      if (newPage)
        RealInput::Click(ScreenPoint(menu, menu->actionGeometry(newPage).center()));
      else
        menu->close();
    });
    poll.start(100);
    ASSERT_TRUE(RealInput::Click(ScreenPoint(bar, bar->tabRect(bar->count() - 1).center()), 3));
    ASSERT_TRUE(WaitFor([&] { return Report.PagesCount() == pages + 1; }));
    // The order counts as well, because the checks further down address the entries by index.
    EXPECT_EQ(entries,
              (QStringList{vlxTextById(2420), vlxTextById(2421), vlxTextById(2413), vlxTextById(2426)}));
    EXPECT_TRUE(form->Modified());

    TvlxDesigner designer(nullptr);
    designer.SetReport(&Report);
    designer.Restrictions = {drDontCreatePage};
    // The flag is already true here. The call stands after the restriction is set and before the
    // entries' enabled state is read, so keep that order.
    form->SetModified(true);
    TMenuItem* items = form->TabPopup()->Items();
    EXPECT_FALSE(items->Items(0)->Enabled());
    EXPECT_FALSE(items->Items(1)->Enabled());
    EXPECT_TRUE(items->Items(3)->Enabled());
  });
}

// Guides come out of the rulers: dragged from the top ruler and dropped on
// the page, a horizontal guide at the drop point; from the left ruler a
// vertical one. Dropped outside the page, none.
TEST_F(RealDesignerDialogs, GuidesAreDraggedOutOfTheRulers)
{
  Design([&](TvlxDesignerForm* form) {
    form->SetShowGuides(true);
    // With grid alignment on, a dropped guide could snap to a grid line and miss the one-unit
    // tolerance checked below.
    form->SetGridAlign(false);
    auto* page = static_cast<TvlxReportPage*>(Band->Parent());
    const QPoint top = ScreenCentre(form->TopRuler()->Widget());
    // Forty pixels above the ruler's centre is outside the page, so this drag must leave the list
    // empty.
    ASSERT_TRUE(RealInput::Drag(top, top + QPoint(0, -40)));
    Pump(200);
    EXPECT_EQ(page->HGuides()->Count(), 0);
    ASSERT_TRUE(RealInput::Drag(top, OnScreen(form, 200, 300), 1, 12));
    ASSERT_TRUE(WaitFor([&] { return page->HGuides()->Count() == 1; }));
    // Guides are stored as text in page coordinates. At scale 1 a drop at y = 300 must read back
    // as 299 to 301.
    EXPECT_NEAR(page->HGuides()->Strings(0).toDouble(), 300, 1);
    const QPoint left = ScreenCentre(form->LeftRuler()->Widget());
    ASSERT_TRUE(RealInput::Drag(left, OnScreen(form, 250, 200), 1, 12));
    ASSERT_TRUE(WaitFor([&] { return page->VGuides()->Count() == 1; }));
    EXPECT_NEAR(page->VGuides()->Strings(0).toDouble(), 250, 1);
    // The drag from the left ruler must not have added a horizontal guide as well.
    EXPECT_EQ(page->HGuides()->Count(), 1);
    EXPECT_TRUE(form->Modified());
    Pump(200);
    Screenshot(QStringLiteral("designer-window-ruler-guides"));
  });
}

TEST_F(RealDesignerDialogs, PageSettingsButtonTurnsThePage)
{
  Design([&](TvlxDesignerForm* form) {
    QTimer watcher;
    bool ran = false;
    WhenShown<TvlxPageEditorForm>(
        watcher,
        [](TvlxPageEditorForm& f) {
          RealInput::Click(ScreenPoint(f.LandscapeRB->Widget(), QPoint(8, f.LandscapeRB->Height() / 2)));
          WaitFor([&] { return f.LandscapeRB->Checked(); });
          // Turning the page keeps the paper chosen.
          EXPECT_GE(f.SizeCB->ItemIndex(), 0);
          EXPECT_FALSE(f.SizeCB->Text().isEmpty());
          Screenshot(QStringLiteral("designer-window-page-settings"));
          RealInput::Click(ScreenCentre(f.OkB->Widget()));
        },
        ran);
    TToolButton* button = nullptr;
    // The button is found by its tag, so the test does not depend on its position in the bar or on
    // its caption.
    for (int i = 0; i < form->StandardTB()->ButtonCount(); ++i)
      if (form->StandardTB()->Buttons(i)->Tag() == 2357) button = form->StandardTB()->Buttons(i);
    ASSERT_NE(button, nullptr);
    const int states = form->UndoBuffer()->UndoCount();
    // Kept as a number before the dialog opens, because the page is looked up anew afterwards.
    const int paper = static_cast<TvlxReportPage*>(Find("Page1"))->PaperSize();
    // The bar is narrower than its captioned buttons: the button's left end shows.
    ASSERT_TRUE(RealInput::Click(ScreenPoint(button->Widget(), QPoint(8, button->Height() / 2))));
    ASSERT_TRUE(WaitFor([&] { return ran && QApplication::activeModalWidget() == form->Widget(); }));
    auto* page = static_cast<TvlxReportPage*>(Find("Page1"));
    EXPECT_EQ(page->Orientation(), poLandscape);
    EXPECT_EQ(page->PaperSize(), paper);
    // The dimensions must really have turned, not just the orientation property.
    EXPECT_GT(page->PaperWidth(), page->PaperHeight());
    EXPECT_EQ(form->UndoBuffer()->UndoCount(), states + 1);
  });
}

}  // namespace
