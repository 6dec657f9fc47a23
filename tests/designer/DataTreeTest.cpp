// The data tree (datasets and fields, variables, functions, classes, and
// the texts their entries insert) and the report tree (the object hierarchy
// in step with the designer's selection).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxVariables.h"
#include "designer/DesignerReportFixture.h"
#include "designer/ScriptedReportSupport.h"
#include "designer/vlxDataEditors.h"
#include "designer/vlxDataTree.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxReportTree.h"
#include "platform/base/Exceptions.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A dataset whose field list cannot be read.
class TDataTreeBrokenDataSet : public TvlxUserDataSet {
  VELMORA_CLASS(TDataTreeBrokenDataSet, TvlxUserDataSet)

 public:
  using TvlxUserDataSet::TvlxUserDataSet;
  // Stands in for a database that cannot be reached. The tree has to catch this for one dataset
  // and go on with the others.
  void GetFieldList(TStrings&) override { throw Exception(QStringLiteral("no connection")); }
};

// A null node gives an empty list, so a missing node shows up as a failed comparison and not as a
// crash.
QStringList DataTreeChildren(const TTreeNode* Node)
{
  QStringList texts;
  for (int i = 0; Node && i < Node->Count(); ++i)
    texts << Node->Item(i)->Text();
  return texts;
}

// Searches the node itself and then its children in order, depth first, and returns the first
// match or null. A text that ends in an opening bracket matches the start of a node's text, so
// "Copy(" finds the function without its full declaration.
TTreeNode* DataTreeFind(TTreeNode* Node, const QString& Text)
{
  if (!Node) return nullptr;
  if (Node->Text() == Text || (Text.endsWith(QLatin1Char('(')) && Node->Text().startsWith(Text))) return Node;
  for (int i = 0; i < Node->Count(); ++i)
    if (TTreeNode* found = DataTreeFind(Node->Item(i), Text)) return found;
  return nullptr;
}

// Gives the report one band with one memo and no dataset, so each test adds the datasets it needs.
class DataTreeForms : public ScriptedDesignerFixture {
 protected:
  void AddObjects() override
  {
    Band = new TvlxMasterData(Page);
    Band->SetName(QStringLiteral("MasterData1"));
    auto* memo = new TvlxMemoView(Band);
    memo->SetName(QStringLiteral("Memo1"));
    // The list of collapsed datasets outlives the windows, so it is emptied here to keep one
    // test's choice from reaching the next.
    TvlxDataTreeForm::CollapsedDatasets().clear();
  }

  // The caller creates the dataset, which lets it pick the class and the owner. Fields holds one
  // name per line, and the same pointer is returned.
  TvlxUserDataSet* AddDataSet(TvlxUserDataSet* ds, const char* Name, const char* Alias, const char* Fields)
  {
    ds->SetName(QString::fromLatin1(Name));
    ds->SetUserName(QString::fromLatin1(Alias));
    ds->Fields()->SetText(QString::fromLatin1(Fields));
    Report->DataSets()->Add(ds);
    return ds;
  }

  TvlxMasterData* Band = nullptr;
};

TEST(DataTreeTexts, FunctionInsertTexts)
{
  struct Case {
    const char* Declaration;
    const char* Text;
  };
  // The text holds one comma fewer than there are parameters. In Copy, "from, count" share a type
  // but count as two, which makes three parameters and two commas. A parameter with a default
  // counts as well, and a function without parameters gets no brackets.
  const Case cases[] = {{"Copy(s: String; from, count: Integer): String", "Copy(,,)"},
                        {"IntToStr(i: Integer): String", "IntToStr()"},
                        {"Date: TDateTime", "Date"},
                        {"Inc(var i: Integer; incr: Integer = 1)", "Inc(,)"}};
  for (const Case& c : cases)
    EXPECT_EQ(vlxFunctionInsertText(QString::fromLatin1(c.Declaration)), QString::fromLatin1(c.Text))
        << c.Declaration;
}

// A dataset destroyed while the report still lists it (deleted by its host,
// or going out of scope) leaves neither the data tree nor the Data dialog
// with an entry of it.
TEST_F(DataTreeForms, ADeletedListedDatasetLeavesTheTreeAndTheDataDialog)
{
  AddDataSet(new TvlxUserDataSet(Report.get()), "UserDataSet1", "Customers", "Name");
  // Created without an owner, as a host program would do it, so the test itself can delete it
  // below.
  auto* gone = AddDataSet(new TvlxUserDataSet(nullptr), "HostOrders", "Orders", "Number");
  // Listed here as well because the Data dialog takes its entries from the enabled datasets, while
  // the tree reads the report's own list.
  Report->EnabledDataSets()->Add(gone);
  TvlxDataTreeForm tree(nullptr);
  tree.SetReport(Report.get());
  tree.UpdateItems();
  ASSERT_NE(tree.DataTree->GetFirstNode(), nullptr);
  EXPECT_EQ(DataTreeChildren(tree.DataTree->GetFirstNode()), (QStringList{"Customers", "Orders"}));
  // Nobody takes it out of either list by hand. The refreshed tree and the dialog below must both
  // manage without it.
  delete gone;
  tree.UpdateItems();
  ASSERT_NE(tree.DataTree->GetFirstNode(), nullptr);
  EXPECT_EQ(DataTreeChildren(tree.DataTree->GetFirstNode()), (QStringList{"Customers"}));

  Report->EnabledDataSets()->Add(
      static_cast<TvlxDataSet*>(Report->FindObject(QStringLiteral("UserDataSet1"))));
  TvlxReportDataForm dialog(nullptr, Report.get(), false);
  // The handler is called directly, which fills the list without opening a modal window.
  dialog.FormShow(nullptr);
  ASSERT_EQ(dialog.DatasetsLB->Count(), 1);
  EXPECT_EQ(dialog.DatasetsLB->Items()->Strings(0), QStringLiteral("Customers"));
  // The size the user gave it comes back the next time, with the list
  // filling it.
  dialog.SetBounds(dialog.Left(), dialog.Top(), 420, 380);
  // Hiding is what stores the size. It is read back by another form object, so it must be kept
  // outside the first one.
  dialog.FormHide(nullptr);
  TvlxReportDataForm again(nullptr, Report.get(), false);
  again.FormShow(nullptr);
  EXPECT_EQ(again.Width(), 420);
  EXPECT_EQ(again.Height(), 380);
  EXPECT_EQ(again.DatasetsLB->Width(), again.ClientWidth() - 8);
}

TEST_F(DataTreeForms, AReportWithoutDatasetsShowsTheNoDataText)
{
  TvlxDataTreeForm tree(nullptr);
  tree.SetReport(Report.get());
  tree.UpdateItems();
  EXPECT_TRUE(tree.NoDataPn->Visible());
  // Not even the root node is created, so code that reads the first node must expect null here.
  EXPECT_EQ(tree.DataTree->TopCount(), 0);
  EXPECT_TRUE(tree.NoDataL->Caption().startsWith(QStringLiteral("No data available")))
      << tree.NoDataL->Caption().toStdString();
}

TEST_F(DataTreeForms, DatasetsFieldsSortingAndTheirInsertTexts)
{
  // The names are in neither alphabetical order nor its reverse, so the report's order and the
  // sorted order cannot be confused.
  AddDataSet(new TvlxUserDataSet(Report.get()), "UserDataSet1", "Customers", "Name\r\nCity\r\nAge");
  AddDataSet(new TDataTreeBrokenDataSet(Report.get()), "UserDataSet2", "Broken", "X");
  AddDataSet(new TvlxUserDataSet(Report.get()), "UserDataSet3", "Accounts", "B\r\nA");
  TvlxDataTreeForm tree(nullptr);
  tree.SetReport(Report.get());
  tree.UpdateItems();
  EXPECT_FALSE(tree.NoDataPn->Visible());
  TTreeNode* root = tree.DataTree->GetFirstNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Text(), QStringLiteral("Data"));
  // The report's order; the dataset that cannot list its fields stays, empty.
  EXPECT_EQ(DataTreeChildren(root), (QStringList{"Customers", "Broken", "Accounts"}));
  EXPECT_EQ(DataTreeChildren(root->Item(0)), (QStringList{"Name", "City", "Age"}));
  EXPECT_EQ(root->Item(1)->Count(), 0);
  // A field inserts its dataset and name; a dataset node nothing.
  tree.DataTree->SetSelected(root->Item(0)->Item(0));
  // The dataset appears under its alias Customers and not under its name UserDataSet1, with the
  // field in quotes and angle brackets around the whole.
  EXPECT_EQ(tree.GetFieldName(), QStringLiteral("<Customers.\"Name\">"));
  tree.DataTree->SetSelected(root->Item(1));
  EXPECT_EQ(tree.GetFieldName(), QString());
  // Sorted by name: datasets and fields.
  tree.SortCB->SetChecked(true);
  // Changing the sorting rebuilds the tree at once, so the root is fetched again and not reused
  // from before.
  root = tree.DataTree->GetFirstNode();
  EXPECT_EQ(DataTreeChildren(root), (QStringList{"Accounts", "Broken", "Customers"}));
  // Customers is now last, at index 2, and its fields are sorted too.
  EXPECT_EQ(DataTreeChildren(root->Item(2)), (QStringList{"Age", "City", "Name"}));
}

TEST_F(DataTreeForms, ACollapsedDatasetStaysCollapsedInTheNextWindowATailAliasDoesNot)
{
  AddDataSet(new TvlxUserDataSet(Report.get()), "UserDataSet1", "Orders", "N");
  // This alias is the tail of the first one. A plain search for "ders," in the stored text
  // "Orders," would find it and wrongly collapse this dataset as well.
  AddDataSet(new TvlxUserDataSet(Report.get()), "UserDataSet2", "ders", "N");
  {
    // The designer's own data tree, which goes with the designer.
    TvlxDesignerForm designer(nullptr, Report.get(), false);
    TvlxDataTreeForm& tree = *designer.DataTree();
    tree.UpdateItems();
    // The choice is stored when the designer goes at the end of this block, so the list is checked
    // after it.
    tree.DataTree->GetFirstNode()->Item(0)->SetExpanded(false);
  }
  EXPECT_EQ(TvlxDataTreeForm::CollapsedDatasets(), QStringLiteral("Orders,"));
  TvlxDataTreeForm tree(nullptr);
  tree.SetReport(Report.get());
  tree.UpdateItems();
  TTreeNode* root = tree.DataTree->GetFirstNode();
  EXPECT_FALSE(root->Item(0)->Expanded());
  EXPECT_TRUE(root->Item(1)->Expanded());
}

TEST_F(DataTreeForms, VariablesFunctionsAndClassesInsertWhatTheyShould)
{
  // The leading blank makes this a category, so the variable added next belongs to it. The tree
  // shows the name without the blank.
  Report->Variables()->Add()->SetName(QStringLiteral(" Totals"));
  Report->Variables()->Add()->SetName(QStringLiteral("Sum1"));
  TvlxDataTreeForm tree(nullptr);
  tree.SetReport(Report.get());
  tree.UpdateItems();
  // GetFieldName answers for the tree on the active tab, so the tab is changed before a node is
  // selected.
  tree.ShowTab(1);
  TTreeNode* root = tree.VariablesTree->GetFirstNode();
  ASSERT_NE(root, nullptr);
  // The report's own categories come first and the system variables follow them.
  EXPECT_EQ(DataTreeChildren(root), (QStringList{"Totals", "System variables"}));
  EXPECT_EQ(DataTreeChildren(root->Item(1)).size(), 9);
  tree.VariablesTree->SetSelected(root->Item(0)->Item(0));
  EXPECT_EQ(tree.GetFieldName(), QStringLiteral("<Sum1>"));
  tree.VariablesTree->SetSelected(DataTreeFind(root, QStringLiteral("Page#")));
  EXPECT_EQ(tree.GetFieldName(), QStringLiteral("<Page#>"));

  tree.ShowTab(2);
  TTreeNode* functions = tree.FunctionsTree->GetFirstNode();
  ASSERT_NE(functions, nullptr);
  EXPECT_EQ(functions->Text(), QStringLiteral("Functions"));
  TTreeNode* copy = DataTreeFind(functions, QStringLiteral("Copy("));
  ASSERT_NE(copy, nullptr);
  tree.FunctionsTree->SetSelected(copy);
  EXPECT_EQ(tree.GetFieldName(), QStringLiteral("Copy(,,)"));
  // A category inserts nothing.
  tree.FunctionsTree->SetSelected(copy->Parent());
  EXPECT_EQ(tree.GetFieldName(), QString());

  tree.ShowTab(3);
  TTreeNode* classes = tree.ClassesTree->GetFirstNode();
  ASSERT_NE(classes, nullptr);
  ASSERT_GT(classes->Count(), 0);
  TTreeNode* cls = classes->Item(0);
  // A class starts with one placeholder child, which makes it expandable. Its members replace the
  // placeholder when it is first opened, so the child is read again after expanding.
  EXPECT_EQ(DataTreeChildren(cls), QStringList{QStringLiteral("more...")});
  cls->SetExpanded(true);
  EXPECT_NE(cls->Item(0)->Text(), QStringLiteral("more..."));
  // A class member inserts nothing.
  tree.ClassesTree->SetSelected(cls->Item(0));
  EXPECT_EQ(tree.GetFieldName(), QString());
}

TEST_F(DataTreeForms, TheEmbeddedTreeLivesInItsParent)
{
  AddDataSet(new TvlxUserDataSet(Report.get()), "UserDataSet1", "Customers", "Name");
  TForm editor(nullptr);
  editor.SetBounds(0, 0, 300, 300);
  // The editor owns the panel, so it is freed with the editor when the test ends.
  auto* panel = new TPanel(&editor);
  panel->SetParent(&editor);
  panel->SetBounds(0, 0, 200, 250);
  TvlxDataTreeForm* tree = vlxEmbedDataTree(&editor, panel, Report.get());
  // Embedding moves the content panel out of its own form and into the given parent. The tree
  // comes filled, as the field is selected below without a call to UpdateItems.
  EXPECT_EQ(tree->DataPn->Parent(), panel);
  EXPECT_EQ(tree->DataPn->Top(), 21);
  EXPECT_EQ(tree->DataPn->Width(), 200);
  // The content starts at 21 and takes the rest of the panel, so 229 of its 250 are left.
  EXPECT_EQ(tree->DataPn->Height(), 250 - 21);
  tree->DataTree->SetSelected(tree->DataTree->GetFirstNode()->Item(0)->Item(0));
  EXPECT_EQ(tree->GetFieldName(), QStringLiteral("<Customers.\"Name\">"));
}

TEST_F(DataTreeForms, TheEditorsKeepTheTabAndTheTopNodeBetweenTwoOpenings)
{
  QString fields;
  // The 60 fields, F00 to F59, make the tree longer than its panel; a short tree could not scroll
  // to node 20.
  for (int i = 0; i < 60; ++i)
    fields += QStringLiteral("F%1\r\n").arg(i, 2, 10, QLatin1Char('0'));
  AddDataSet(new TvlxUserDataSet(Report.get()), "UserDataSet1", "Customers", fields.toLatin1().constData());
  // Holds the position between the two openings: X is the tab and Y the node at the top of the
  // tree.
  TPoint kept{};
  for (int opening = 0; opening < 2; ++opening) {
    TForm editor(nullptr);
    editor.SetBounds(0, 0, 300, 300);
    auto* panel = new TPanel(&editor);
    panel->SetParent(&editor);
    panel->SetBounds(0, 0, 200, 250);
    TvlxDataTreeForm* tree = vlxEmbedDataTree(&editor, panel, Report.get());
    editor.Show();
    // The window is shown and its messages handled first, so the tree has its real size before it
    // is asked to scroll.
    Application()->ProcessMessages();
    if (opening == 0) {
      EXPECT_EQ(tree->GetLastPosition(), (TPoint{0, 0}));
      tree->SetLastPosition(TPoint{0, 20});
      Application()->ProcessMessages();
      kept = tree->GetLastPosition();
      EXPECT_EQ(kept, (TPoint{0, 20}));
    } else {
      // This is a new form with a new tree, so the position read from the first one must be enough
      // to restore the view.
      tree->SetLastPosition(kept);
      Application()->ProcessMessages();
      EXPECT_EQ(tree->GetLastPosition(), kept);
      // The tab is kept too.
      tree->SetLastPosition(TPoint{1, 0});
      EXPECT_EQ(tree->GetActivePage(), 1);
    }
  }
}

TEST_F(DataTreeForms, TheReportTreeFollowsAndSetsTheDesignersSelection)
{
  TvlxDesignerForm designer(nullptr, Report.get(), false);
  TvlxReportTreeForm& tree = *designer.ReportTree();
  tree.UpdateItems();
  TTreeNode* root = tree.Tree->GetFirstNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Text(), QStringLiteral("Report"));
  EXPECT_EQ(root->ImageIndex(), 34);
  EXPECT_EQ(DataTreeChildren(root), (QStringList{"Data", "Page1"}));
  EXPECT_EQ(DataTreeChildren(root->Item(1)), QStringList{"MasterData1"});
  EXPECT_EQ(tree.NodeOf(Band)->ImageIndex(), 40);
  // The designer's selection selects its node without an event.
  int events = 0;
  struct TCounter {
    int* Count;
    void Changed(TObject*) { ++*Count; }
  } counter{&events};
  tree.OnSelectionChanged = TNotifyEvent(&counter, &TCounter::Changed);
  // The selection is changed behind the tree's back, and UpdateSelection brings the tree in line.
  // It must not raise the event, or following the designer would look like a choice made by the
  // user.
  designer.SelectedObjects()->Clear();
  designer.SelectedObjects()->Add(Band);
  tree.UpdateSelection();
  EXPECT_EQ(tree.Tree->Selected(), tree.NodeOf(Band));
  EXPECT_EQ(events, 0);
  // Choosing the report's node makes the report the only selected object.
  Q_EMIT tree.Tree->TreeWidget()->itemClicked(root->TreeItem(), 0);
  EXPECT_EQ(events, 1);
  ASSERT_EQ(designer.SelectedObjects()->Count(), 1);
  EXPECT_EQ(designer.SelectedObjects()->Items(0), Report.get());
}

TEST_F(DataTreeForms, DeleteInTheReportTreeDeletesTheChosenObjectThroughTheWorkspace)
{
  TvlxDesignerForm designer(nullptr, Report.get(), false);
  // Page1, which holds the memo, comes second after Data in the tree. It is made the current page
  // before the memo is deleted.
  designer.ReloadPages(1);
  TvlxReportTreeForm& tree = *designer.ReportTree();
  tree.UpdateItems();
  TTreeNode* memo = DataTreeFind(tree.Tree->GetFirstNode(), QStringLiteral("Memo1"));
  ASSERT_NE(memo, nullptr);
  tree.Tree->SetSelected(memo);
  // Selecting the node in code does not stand for a click. The click passes the memo on to the
  // designer's selection, which the Delete key then acts on.
  Q_EMIT tree.Tree->TreeWidget()->itemClicked(memo->TreeItem(), 0);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(tree.Tree->TreeWidget(), &press);
  // The memo and its node are looked up by name again, because the pointer held from before the
  // deletion may no longer be valid.
  EXPECT_EQ(Report->FindObject(QStringLiteral("Memo1")), nullptr);
  // UpdateItems is not called here, so the deletion itself must have refreshed the tree.
  EXPECT_EQ(DataTreeFind(tree.Tree->GetFirstNode(), QStringLiteral("Memo1")), nullptr);
  EXPECT_TRUE(designer.Modified());
}

}  // namespace
