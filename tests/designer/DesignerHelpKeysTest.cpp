// The designer window's Help menu (the help topic of what is shown, the
// About box) and the key gate of the data page and dialog pages: keys
// typed while no text box has the focus reach the workspace first, keys
// typed into the inspector's edit box stay there.
// Keys are sent as Qt key events to the widget that has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <functional>

#include "DesignerWindowFixture.h"
#include "core/vlxDataSet.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "designer/vlxAbout.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerInsp.h"
#include "designer/vlxObjInsp.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxUndoBuffer.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class DesignerHelpKeys : public DesignerWindowFixture {
 protected:
  void SetUp() override
  {
    DesignerWindowFixture::SetUp();
    Form->NewReportCmd();
    QApplication::setActiveWindow(Form->Widget());
  }

  // A key pressed and released as the window system delivers it: to the
  // focused widget, or to the active window when nothing has the focus.
  void Type(int QtKey, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
  {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Form->Widget();
    QKeyEvent press(QEvent::KeyPress, QtKey, Modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, QtKey, Modifiers);
    QApplication::sendEvent(target, &release);
  }

  // A dataset at 40, 40 on the page with index PageIndex, shown and
  // selected alone, with the focus on the window itself (as after a click
  // on the workspace of such a page).
  TvlxUserDataSet* SelectedDataSet(int PageIndex)
  {
    auto* ds = new TvlxUserDataSet(Report->Pages(PageIndex));
    ds->SetName(QStringLiteral("HelpKeysData"));
    ds->SetBounds(40, 40, 28, 28);
    Form->ReloadPages(PageIndex);
    Form->Workspace()->Controller()->SelectOnly(ds);
    Form->SetActiveControl(nullptr);
    Form->Widget()->setFocus();
    return ds;
  }

  QStringList HelpOpened(const ScriptedUI& ui) const
  {
    QStringList targets;
    for (const auto& r : ui->Requests())
      if (r.Kind == ScriptedUIServices::ukShellOpen) targets << r.Text;
    return targets;
  }
};

TEST_F(DesignerHelpKeys, TheHelpMenuHoldsHelpContentsAndAbout)
{
  ASSERT_EQ(Form->HelpMenu()->Count(), 2);
  EXPECT_EQ(Form->HelpMenu()->Items(0)->Tag(), 2402);
  // The menu shows the key of a command that has one.
  EXPECT_EQ(Form->HelpMenu()->Items(0)->Caption(), vlxTextById(2402) + QStringLiteral("\tF1"));
  EXPECT_EQ(Form->HelpMenu()->Items(1)->Tag(), 2403);
  EXPECT_EQ(Form->HelpMenu()->Items(1)->Caption(), vlxTextById(2403));
  QStringList keys;
  for (int i = 0; i < Form->FileMenu()->Count(); ++i)
    if (Form->FileMenu()->Items(i)->Tag() == 2423 || Form->FileMenu()->Items(i)->Tag() == 2427)
      keys << Form->FileMenu()->Items(i)->Caption();
  EXPECT_EQ(keys, QStringList({vlxTextById(2423) + QStringLiteral("\tCtrl+S"),
                               vlxTextById(2427) + QStringLiteral("\tCtrl+P")}));
}

TEST_F(DesignerHelpKeys, HelpContentsOpensTheTopicOfWhatIsShown)
{
  struct Case {
    const char* Shown;
    std::function<void()> Show;
    const char* Page;
  };
  Form->NewDialogCmd();
  const Case cases[] = {
      {"report page", [&] { Form->ReloadPages(1); }, "Designer.htm"},
      {"code tab", [&] { Form->SwitchToCodeWindow(); }, "Script.htm"},
      {"dialog page", [&] { Form->ReloadPages(2); }, "Dialogue_forms.htm"},
      {"dataset on the data page", [&] { SelectedDataSet(0); }, "Data_access_components.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown);
    c.Show();
    ScriptedUI ui;
    // The menu entry and F1 open the same topic of the help file.
    Form->HelpMenu()->Items(0)->Click();
    Type(Qt::Key_F1);
    const QString expected = vlxGlobalResources().HelpPath(QString()) + QStringLiteral("::/") + c.Page;
    EXPECT_EQ(HelpOpened(ui), QStringList({expected, expected}));
  }
}

TEST_F(DesignerHelpKeys, AboutShowsTheVersionBox)
{
  QString version;
  QTimer::singleShot(0, [&] {
    auto* about = dynamic_cast<TvlxAboutForm*>(TControl::FromWidget(QApplication::activeModalWidget()));
    if (!about) return;
    version = about->Label2->Caption();
    about->Button1->Click();
  });
  Form->HelpMenu()->Items(1)->Click();
  EXPECT_FALSE(version.isEmpty());
  EXPECT_EQ(version, TvlxAboutForm(nullptr).Label2->Caption());
}

TEST_F(DesignerHelpKeys, OnADialogPageKeysReachTheWorkspaceFirstUnlessATextBoxHasTheFocus)
{
  Form->NewDialogCmd();
  TvlxUserDataSet* ds = SelectedDataSet(2);
  const int undo = Form->UndoBuffer()->UndoCount();
  Type(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(ds->Left(), 41);
  Type(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_GT(ds->Height(), 28);
  // Each key is one modification.
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo + 2);

  // In the inspector's edit box the key is the box's.
  auto* inspector = dynamic_cast<TvlxObjectInspector*>(Form->Inspector()->InspectorWindow());
  ASSERT_NE(inspector, nullptr);
  inspector->SetItemIndex(0);
  inspector->Edit1->Widget()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), inspector->Edit1->Widget());
  Type(Qt::Key_Right, Qt::ControlModifier);
  Type(Qt::Key_Delete);
  EXPECT_EQ(ds->Left(), 41);
  EXPECT_EQ(Report->FindObject(QStringLiteral("HelpKeysData")), ds);
}

TEST_F(DesignerHelpKeys, OnTheDataPageDeleteRemovesTheSelectedDatasetInOneUndoStep)
{
  SelectedDataSet(0);
  Form->SetModified(true);
  const QByteArray before = Xml();
  Type(Qt::Key_Delete);
  EXPECT_EQ(Report->FindObject(QStringLiteral("HelpKeysData")), nullptr);
  EXPECT_TRUE(Form->Modified());
  Form->UndoCmd();
  EXPECT_EQ(Xml(), before);
}

}  // namespace
