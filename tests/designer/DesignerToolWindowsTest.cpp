// The designer window's data tree and report tree as tool windows: docked
// where a first start puts them, shown and hidden from the View menu and
// kept so in the settings, the report tree's selection in step with the
// window's both ways, data-tree entries inserted into the code editor by a
// double-click or a drop and dropped on a page as bound memos; the data
// tree embedded in the expression and variables editors; the watch list
// kept in the settings store.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWindow>
#include <string>

#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxVariables.h"
#include "designer/DesignerReportFixture.h"
#include "designer/ScriptedReportSupport.h"
#include "designer/vlxCodePage.h"
#include "designer/vlxDataEditors.h"
#include "designer/vlxDataTree.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerInsp.h"
#include "designer/vlxDesignerToolWindows.h"
#include "designer/vlxMemoEditors.h"
#include "designer/vlxReportTree.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxSyntaxMemo.h"
#include "designer/vlxWatchForm.h"
#include "platform/base/IniFiles.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/StdCtrls.h"
#include "preview/vlxDock.h"
#include "support/ModalDialog.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Sends a drag of the tree's item data (what a tree view's own drag
// carries) over Target and drops it at At; true when the drop was taken.
bool ToolWindowsDrop(QWidget* Target, const QPoint& At)
{
  QMimeData data;
  data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
  QDragEnterEvent enter(At, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(At), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Target, &drop);
  return drop.isAccepted();
}

QWidget* ToolWindowsDropTarget(TWinControl* Control)
{
  QWidget* w = Control->Widget();
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) w = area->viewport();
  return w;
}

class DesignerToolWindows : public ScriptedDesignerFixture {
 protected:
  void AddObjects() override
  {
    Report->SetIniFile(Dir.filePath(QStringLiteral("designer.ini")));
    Band = new TvlxMasterData(Page);
    Band->SetName(QStringLiteral("MasterData1"));
    Band->SetBounds(0, 20, 700, 40);
    auto* ds = new TvlxUserDataSet(Report.get());
    ds->SetName(QStringLiteral("UserDataSet1"));
    ds->SetUserName(QStringLiteral("Customers"));
    ds->Fields()->SetText(QStringLiteral("Name\r\nCity"));
    Report->DataSets()->Add(ds);
    Band->SetDataSet(ds);
    TvlxDataTreeForm::CollapsedDatasets().clear();
  }

  // Writes the settings as closing does and frees the window.
  void Close() override
  {
    if (Form) Form->SaveState();
    ScriptedDesignerFixture::Close();
  }

  // Selects the field node "Customers.Name" of the window's data tree.
  void SelectNameField(TvlxDataTreeForm* Tree)
  {
    Tree->ShowTab(0);
    TTreeNode* root = Tree->DataTree->GetFirstNode();
    ASSERT_NE(root, nullptr);
    Tree->DataTree->SetSelected(root->Item(0)->Item(0));
    ASSERT_EQ(Tree->GetFieldName(), QStringLiteral("<Customers.\"Name\">"));
  }

  TvlxMasterData* Band = nullptr;
};

TEST_F(DesignerToolWindows, AFirstStartDocksTheDataTreeRightAndTheReportTreeUnderTheInspector)
{
  auto* memo = new TvlxMemoView(Band);
  memo->SetName(QStringLiteral("Memo1"));
  memo->SetBounds(10, 5, 100, 20);
  Open();
  EXPECT_EQ(Form->DataTree()->Parent()->Name(), QStringLiteral("RightDockSite"));
  EXPECT_EQ(Form->ReportTree()->Parent()->Name(), QStringLiteral("LeftDockSite2"));
  EXPECT_TRUE(Form->DataTree()->Visible());
  EXPECT_TRUE(Form->ReportTree()->Visible());
  // The inspector shows from the start, above the report tree.
  TControl* inspector = Form->Inspector()->InspectorWindow();
  EXPECT_TRUE(inspector->Visible());
  EXPECT_EQ(inspector->Parent()->Name(), QStringLiteral("LeftDockSite2"));
  EXPECT_LT(inspector->Top(), Form->ReportTree()->Top());
  // The report tree lists an object under its band.
  ASSERT_NE(Form->ReportTree()->NodeOf(memo), nullptr);
  EXPECT_EQ(Form->ReportTree()->NodeOf(memo)->Parent(), Form->ReportTree()->NodeOf(Band));
  // The data tree shows its check boxes and lists the report's dataset.
  EXPECT_TRUE(Form->DataTree()->CBPanel->Visible());
  ASSERT_NE(Form->DataTree()->DataTree->GetFirstNode(), nullptr);
  EXPECT_EQ(Form->DataTree()->DataTree->GetFirstNode()->Item(0)->Text(), QStringLiteral("Customers"));
  EXPECT_NE(Form->ReportTree()->NodeOf(Band), nullptr);
  EXPECT_TRUE(Form->ToolWindows()->DataTreeMI()->Checked());
  EXPECT_TRUE(Form->ToolWindows()->ReportTreeMI()->Checked());
  EXPECT_GE(Form->ViewMenu()->IndexOf(Form->ToolWindows()->DataTreeMI()), 0);
  // The tool windows' colour reaches both trees.
  Form->SetToolsColor(clInfoBk);
  EXPECT_EQ(Form->DataTree()->DataTree->Color(), clInfoBk);
  EXPECT_EQ(Form->ReportTree()->Tree->Color(), clInfoBk);
}

TEST_F(DesignerToolWindows, TheViewMenuHidesAndShowsAToolWindowAndTheNextWindowKeepsIt)
{
  Open();
  auto* site = static_cast<TvlxDockSite*>(Form->DataTree()->Parent());
  const int width = Form->DataTree()->Width();
  ASSERT_GT(width, 0);
  Form->ToolWindows()->DataTreeMI()->Click();
  EXPECT_FALSE(Form->DataTree()->Visible());
  EXPECT_FALSE(Form->ToolWindows()->DataTreeMI()->Checked());
  EXPECT_EQ(site->SavedSize(), width);
  Form->ToolWindows()->DataTreeMI()->Click();
  EXPECT_TRUE(Form->DataTree()->Visible());
  EXPECT_TRUE(Form->ToolWindows()->DataTreeMI()->Checked());
  EXPECT_EQ(site->Width(), width);
  // Hidden when the window closes: hidden when the next one opens.
  Form->ToolWindows()->ReportTreeMI()->Click();
  Close();
  Open();
  EXPECT_FALSE(Form->ReportTree()->Visible());
  EXPECT_FALSE(Form->ToolWindows()->ReportTreeMI()->Checked());
  EXPECT_TRUE(Form->DataTree()->Visible());
  EXPECT_EQ(Form->ReportTree()->Parent()->Name(), QStringLiteral("LeftDockSite2"));
}

// A tool window taken out of its dock site stays above the designer window
// (a tool window whose transient parent is the designer), not above other
// programs.
TEST_F(DesignerToolWindows, AFloatingToolWindowStaysAboveTheDesignerWindow)
{
  Open();
  TControl* windows[] = {Form->DataTree(), Form->ReportTree(), Form->Inspector()->InspectorWindow(),
                         Form->CodePage()->WatchForm()};
  for (TControl* window : windows) {
    SCOPED_TRACE(window->Name().toStdString());
    window->SetParent(nullptr);
    window->SetVisible(true);
    QWidget* w = window->Widget();
    ASSERT_TRUE(w->isWindow());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowType(), Qt::Tool);
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_EQ(w->windowHandle()->transientParent(), Form->Widget()->windowHandle());
  }
  // So a floating tool bar.
  auto* bar = static_cast<TToolBar*>(Form->FindComponent(QStringLiteral("TextTB")));
  ASSERT_NE(bar, nullptr);
  bar->ManualFloat(TRect{10, 10, 300, 37});
  ASSERT_TRUE(bar->Widget()->isVisible());
  // Hidden and shown again through the control, it comes back as its window.
  bar->SetVisible(false);
  EXPECT_FALSE(bar->Widget()->isVisible());
  bar->SetVisible(true);
  ASSERT_TRUE(bar->Widget()->isVisible());
  EXPECT_EQ(bar->Widget()->windowType(), Qt::Tool);
  ASSERT_NE(bar->Widget()->windowHandle(), nullptr);
  EXPECT_EQ(bar->Widget()->windowHandle()->transientParent(), Form->Widget()->windowHandle());
}

// The dock sites' layout is stored while every tool window keeps its own
// name: a data tree docked elsewhere comes back there; a renamed one stops
// the dock sites from being stored.
TEST_F(DesignerToolWindows, TheDockSitesKeepADockedDataTreeUnlessAToolWindowWasRenamed)
{
  Open();
  auto* left = static_cast<TvlxDockSite*>(Form->FindComponent(QStringLiteral("LeftDockSite1")));
  ASSERT_NE(left, nullptr);
  ASSERT_TRUE(left->DockDrop(Form->DataTree()));
  left->SetWidth(180);
  Close();
  {
    TIniFile ini(Report->IniFile());
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Dock4.LeftDockSite1")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Form4.TvlxDataTreeForm"), QStringLiteral("Dock4"), QString()),
              QStringLiteral("LeftDockSite1"));
  }
  Open();
  EXPECT_EQ(Form->DataTree()->Parent()->Name(), QStringLiteral("LeftDockSite1"));
  EXPECT_EQ(Form->DataTree()->Parent()->Width(), 180);
  Close();

  for (const char* renamed : {"data tree", "report tree", "watch list"}) {
    SCOPED_TRACE(renamed);
    QFile::remove(Report->IniFile());
    Open();
    TControl* window = std::string(renamed) == "data tree"     ? static_cast<TControl*>(Form->DataTree())
                       : std::string(renamed) == "report tree" ? static_cast<TControl*>(Form->ReportTree())
                                                               : Form->CodePage()->WatchForm();
    window->SetName(QStringLiteral("RenamedToolWindow"));
    Close();
    TIniFile ini(Report->IniFile());
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Dock4.LeftDockSite2")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Dock4.RightDockSite")));
  }
}

// The docked tool bars of a first start show every button: a restored
// width never cuts a bar's last buttons.
TEST_F(DesignerToolWindows, TheDockedToolBarsShowAllTheirButtons)
{
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "restored");
    Open();
    for (const char* name : {"StandardTB", "TextTB", "FrameTB"}) {
      SCOPED_TRACE(name);
      auto* bar = static_cast<TToolBar*>(Form->FindComponent(QString::fromLatin1(name)));
      ASSERT_NE(bar, nullptr);
      int right = 0;
      for (int i = 0; i < bar->ControlCount(); ++i)
        if (bar->Controls(i)->Visible())
          right = std::max(right, bar->Controls(i)->Left() + bar->Controls(i)->Width());
      EXPECT_LE(right, bar->ClientWidth());
    }
    Close();
  }
}

TEST_F(DesignerToolWindows, TheReportTreeAndTheWindowKeepOneSelection)
{
  auto* other = new TvlxReportPage(Report.get());
  other->SetName(QStringLiteral("Page2"));
  Open();
  Form->SetPage(Page);
  // The workspace's selection shows in the report tree.
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Band);
  Form->Workspace()->Controller()->OnSelectionChanged(Form->Workspace());
  EXPECT_EQ(Form->ReportTree()->Tree->Selected(), Form->ReportTree()->NodeOf(Band));
  // Choosing a node selects its object alone.
  TvlxReportTreeForm* tree = Form->ReportTree();
  Q_EMIT tree->Tree->TreeWidget()->itemClicked(tree->NodeOf(Page)->TreeItem(), 0);
  ASSERT_EQ(Form->SelectedObjects()->Count(), 1);
  EXPECT_EQ(Form->SelectedObjects()->Items(0), Page);
  // An object on another page shows that page and stays selected.
  Q_EMIT tree->Tree->TreeWidget()->itemClicked(tree->NodeOf(other)->TreeItem(), 0);
  EXPECT_EQ(Form->Page(), other);
  ASSERT_GE(Form->SelectedObjects()->Count(), 1);
  EXPECT_EQ(Form->SelectedObjects()->Items(0), other);
  EXPECT_EQ(tree->Tree->Selected(), tree->NodeOf(other));
}

TEST_F(DesignerToolWindows, ADoubleClickOrADropOnTheCodePageInsertsTheFieldAtTheCaret)
{
  Open();
  Form->SwitchToCodeWindow();
  TStringList code;
  code.SetText(QStringLiteral("begin\n  x := ;\nend."));
  Form->CodeWindow()->SetLines(&code);
  SelectNameField(Form->DataTree());
  struct Case {
    const char* Name;
    bool Drop;
  };
  for (const Case c : {Case{"double-click", false}, Case{"drop", true}}) {
    SCOPED_TRACE(c.Name);
    Form->CodeWindow()->SetPos(8, 2);
    if (c.Drop) {
      ASSERT_TRUE(ToolWindowsDrop(ToolWindowsDropTarget(Form->CodeWindow()), QPoint(40, 20)));
    } else {
      QTreeWidget* w = Form->DataTree()->DataTree->TreeWidget();
      Q_EMIT w->itemDoubleClicked(w->currentItem(), 0);
    }
    EXPECT_EQ(Form->CodeWindow()->Lines()->Strings(1), QStringLiteral("  x := <Customers.\"Name\">;"));
    Form->CodeWindow()->Lines()->SetStrings(1, QStringLiteral("  x := ;"));
  }
  // Nothing insertable selected: the drop is refused.
  Form->DataTree()->DataTree->SetSelected(Form->DataTree()->DataTree->GetFirstNode());
  EXPECT_FALSE(ToolWindowsDrop(ToolWindowsDropTarget(Form->CodeWindow()), QPoint(40, 20)));
}

TEST_F(DesignerToolWindows, AFieldDroppedOnTheReportPageBecomesABoundMemo)
{
  Open();
  Form->SetPage(Page);
  Form->SetModified(false);
  SelectNameField(Form->DataTree());
  Form->DataTree()->InsCaptionCB->SetChecked(false);
  ASSERT_TRUE(ToolWindowsDrop(ToolWindowsDropTarget(Form->Workspace()), QPoint(120, 60)));
  ASSERT_EQ(Form->SelectedObjects()->Count(), 1);
  auto* memo = dynamic_cast<TvlxMemoView*>(static_cast<TObject*>(Form->SelectedObjects()->Items(0)));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->DataField(), QStringLiteral("Name"));
  EXPECT_EQ(memo->DataSet(), Band->DataSet());
  EXPECT_TRUE(Form->Modified());
  // The data tree's double-click on a page of a report without datasets
  // opens the report's data; with datasets it changes nothing.
  const int objects = Form->Objects()->Count();
  QTreeWidget* w = Form->DataTree()->DataTree->TreeWidget();
  Q_EMIT w->itemDoubleClicked(w->currentItem(), 0);
  EXPECT_EQ(Form->Objects()->Count(), objects);
}

TEST_F(DesignerToolWindows, ADoubleClickOnTheEmptyDataTabOfAPageOpensTheReportsData)
{
  Band->SetDataSet(nullptr);
  Report->DataSets()->Clear();
  Open();
  Form->SetPage(Page);
  ASSERT_TRUE(Form->DataTree()->NoDataPn->Visible());
  bool shown = false;
  WhenDialogShows<TvlxReportDataForm>([](TvlxReportDataForm&) {}, mrCancel, shown);
  Form->DataTree()->NoDataL->OnDblClick()(Form->DataTree()->NoDataL);
  EXPECT_TRUE(shown);
  // On another tab the same double-click opens nothing.
  Form->DataTree()->ShowTab(1);
  WhenDialogShows<TvlxReportDataForm>([](TvlxReportDataForm&) {}, mrCancel, shown);
  Form->DataTree()->NoDataL->OnDblClick()(Form->DataTree()->NoDataL);
  QApplication::processEvents();
  EXPECT_FALSE(shown);
}

TEST_F(DesignerToolWindows, TheWatchListIsKeptInTheSettingsInEitherStore)
{
  struct Case {
    const char* Name;
    QString Store;
  };
  const Case cases[] = {{"ini file", Dir.filePath(QStringLiteral("watch.ini"))},
                        {"registry", QStringLiteral("\\Software\\VelmoraWatchTest")}};
  const QStringList watches{QStringLiteral("a"), QStringLiteral("Max(a, b)"), QStringLiteral("'x y'")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Report->SetIniFile(c.Store);
    Open();
    TStringList* list = Form->CodePage()->WatchForm()->Watches();
    list->Clear();
    for (const QString& w : watches)
      list->AddObject(w, reinterpret_cast<TObject*>(intptr_t(w == QStringLiteral("a") ? 0 : 1)));
    Close();
    {
      const std::unique_ptr<TCustomIniFile> ini(Report->GetIniFile());
      const QString stored =
          ini->ReadString(TvlxDesignerForm::SettingsSection(), QStringLiteral("WatchList"), {});
      EXPECT_FALSE(stored.isEmpty());
    }
    Open();
    TvlxWatchForm* watch = Form->CodePage()->WatchForm();
    ASSERT_EQ(watch->Watches()->Count(), watches.size());
    for (int i = 0; i < watches.size(); ++i) {
      EXPECT_EQ(watch->Watches()->Strings(i), watches[i]);
      // Restored watches are enabled and evaluated again.
      EXPECT_EQ(reinterpret_cast<intptr_t>(watch->Watches()->Objects(i)), 1);
    }
    EXPECT_EQ(watch->WatchLB->Items()->Strings(1), QStringLiteral("Max(a, b): not accessible"));
    Close();
  }
}

TEST_F(DesignerToolWindows, TheExpressionEditorsDataTreeInsertsAtTheCaret)
{
  Report->Variables()->Add()->SetName(QStringLiteral(" Cat"));
  Report->Variables()->AddVariable(QStringLiteral("Cat"), QStringLiteral("Rate"), QStringLiteral("1"));
  Open();
  bool shown = false;
  WhenDialogShows<TvlxExprEditorForm>(
      [this](TvlxExprEditorForm& f) {
        ASSERT_NE(f.DataTree(), nullptr);
        EXPECT_EQ(f.DataTree()->DataPn->Parent(), f.Panel);
        SelectNameField(f.DataTree());
        f.ExprMemo->SetSelStart(f.ExprMemo->Text().size());
        QTreeWidget* w = f.DataTree()->DataTree->TreeWidget();
        Q_EMIT w->itemDoubleClicked(w->currentItem(), 0);
        // A variable inserts its name in angle brackets.
        f.DataTree()->ShowTab(1);
        TTreeNode* root = f.DataTree()->VariablesTree->GetFirstNode();
        f.DataTree()->VariablesTree->SetSelected(root->Item(0)->Item(0));
        f.ExprMemo->SetSelText(QStringLiteral(" + "));
        QTreeWidget* v = f.DataTree()->VariablesTree->TreeWidget();
        Q_EMIT v->itemDoubleClicked(v->currentItem(), 0);
        // A drag from the tree dropped on the expression inserts as well.
        f.ExprMemo->SetSelText(QStringLiteral(" + "));
        EXPECT_TRUE(ToolWindowsDrop(ToolWindowsDropTarget(f.ExprMemo), QPoint(5, 5)));
      },
      mrOk, shown);
  EXPECT_EQ(Form->InsertExpression(QStringLiteral("1 + ")),
            QStringLiteral("1 + <Customers.\"Name\"> + <Rate> + <Rate>"));
  EXPECT_TRUE(shown);
  // The next opening shows the tab the last one left.
  int tab = -1;
  WhenDialogShows<TvlxExprEditorForm>([&tab](TvlxExprEditorForm& f) { tab = f.DataTree()->GetActivePage(); },
                                      mrCancel, shown);
  Form->InsertExpression(QString());
  EXPECT_EQ(tab, 1);
}

TEST_F(DesignerToolWindows, TheVariablesEditorEmbedsTheDataTreeAndKeepsItsSplitters)
{
  Report->Variables()->Add()->SetName(QStringLiteral(" Cat"));
  Report->Variables()->AddVariable(QStringLiteral("Cat"), QStringLiteral("Rate"), QStringLiteral("1"));
  Open();
  bool shown = false;
  WhenDialogShows<TvlxVarEditorForm>(
      [this](TvlxVarEditorForm& f) {
        // The defaults: the memo 76 high, the data tree 400 wide.
        EXPECT_EQ(f.ExprMemo->Height(), 76);
        EXPECT_EQ(f.Panel->Width(), 400);
        EXPECT_EQ(f.DataTree()->DataPn->Parent(), f.Panel);
        f.Select(f.Root()->Item(0)->Item(0));
        f.ExprMemo->SetSelStart(f.ExprMemo->Text().size());
        f.ExprMemo->SetSelText(QStringLiteral(" * "));
        SelectNameField(f.DataTree());
        QTreeWidget* w = f.DataTree()->DataTree->TreeWidget();
        Q_EMIT w->itemDoubleClicked(w->currentItem(), 0);
        f.ExprMemo->SetHeight(90);
        f.Panel->SetWidth(250);
      },
      mrOk, shown);
  Form->VariablesCmd();
  ASSERT_TRUE(shown);
  EXPECT_EQ(Report->Variables()->Variables(QStringLiteral("Rate")).AsString(),
            QStringLiteral("1 * <Customers.\"Name\">"));
  {
    const std::unique_ptr<TCustomIniFile> ini(Report->GetIniFile());
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Form4.TvlxVarEditorForm"), QStringLiteral("Split1Pos"), 0),
              90);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Form4.TvlxVarEditorForm"), QStringLiteral("Split2Pos"), 0),
              250);
  }
  int height = 0, width = 0;
  WhenDialogShows<TvlxVarEditorForm>(
      [&](TvlxVarEditorForm& f) {
        height = f.ExprMemo->Height();
        width = f.Panel->Width();
      },
      mrCancel, shown);
  Form->VariablesCmd();
  EXPECT_EQ(height, 90);
  EXPECT_EQ(width, 250);
}

}  // namespace
