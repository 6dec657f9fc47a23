// The band and data editors: the variables editor over its copy (categories,
// the List round-trip, variable files), the group, data band, report-data
// and aliases editors, each run modally.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "EditorDialogFixture.h"
#include "core/vlxVariables.h"
#include "designer/vlxDataEditors.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Registry.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A database dataset whose fields the test sets; like the real ones it
// lists its aliases while it has any.
class FieldsDataSet : public TvlxCustomDBDataSet {
  VELMORA_CLASS(FieldsDataSet, TvlxCustomDBDataSet)

 public:
  using TvlxCustomDBDataSet::TvlxCustomDBDataSet;
  // With aliases the list holds the part after the equals sign and leaves out entries that start
  // with a minus: "NAME=Customer" and "-CITY=Town" give just Customer. Without aliases it holds
  // the plain field names.
  void GetFieldList(TStrings& List) override
  {
    List.Clear();
    if (FieldAliases()->Count()) {
      for (int i = 0; i < FieldAliases()->Count(); ++i)
        if (!FieldAliases()->Strings(i).startsWith(QLatin1Char('-')))
          List.Add(FieldAliases()->Strings(i).section(QLatin1Char('='), 1));
      return;
    }
    List.Assign(FFields);
  }
  // Replaces the field names and leaves the aliases alone, so a test can make the two disagree, as
  // when a table has changed since its aliases were stored.
  void SetFieldNames(const QStringList& Names)
  {
    FFields->Clear();
    for (const QString& name : Names)
      FFields->Add(name);
  }
};

// Returns the names in stored order and unchanged, so a category can be told from a variable by
// its leading blank.
QStringList Names(const TvlxVariables& Variables)
{
  QStringList names;
  for (int i = 0; i < Variables.Count(); ++i)
    names << Variables.Items(i)->Name();
  return names;
}

QStringList Lines(TStrings* Strings)
{
  QStringList lines;
  for (int i = 0; i < Strings->Count(); ++i)
    lines << Strings->Strings(i);
  return lines;
}

class DataEditors : public EditorDialogFixture {};

TEST(DataEditorLists, VariablesFromLines)
{
  TvlxVariables source;
  source.Add()->SetName(QStringLiteral(" Totals"));
  TvlxVariable* sum = source.Add();
  sum->SetName(QStringLiteral("Sum"));
  sum->SetValue(QStringLiteral("[SUM(X)]"));
  // The two notations are opposites. In the lines a category starts at the margin and its
  // variables are indented; in the stored names the category carries the blank. So "Totals", "
  // Sum" becomes " Totals", "Sum". An indented line with no category before it, as in the last
  // case, still gives a variable.
  const struct {
    QStringList Lines;
    QStringList Names;
  } cases[] = {
      // A line without a blank followed by one with a blank: a category with one variable.
      {{"Totals", " Sum"}, {" Totals", "Sum"}},
      // Two equal indented lines give one variable; blank lines are skipped.
      {{"Cat", " A", "", "   ", " A"}, {" Cat", "A"}},
      {{" Lonely"}, {"Lonely"}},
  };
  for (const auto& c : cases) {
    TvlxVariables rebuilt;
    vlxVariablesFromLines(c.Lines, source, rebuilt);
    EXPECT_EQ(Names(rebuilt), c.Names) << c.Lines.join('|').toStdString();
  }
  TvlxVariables rebuilt;
  // The lines carry names alone, so values are looked up by name in source: Sum gets its
  // expression back, and New, which source does not have, starts empty.
  vlxVariablesFromLines({"Totals", " Sum", " New"}, source, rebuilt);
  EXPECT_EQ(rebuilt.Variables(QStringLiteral("Sum")).AsString(), QStringLiteral("[SUM(X)]"));
  EXPECT_EQ(rebuilt.Variables(QStringLiteral("New")).AsString(), QString());
  EXPECT_EQ(vlxVariablesToLines(source), (QStringList{"Totals", " Sum"}));
}

TEST(DataEditorLists, AliasesUpdateKeepsSurvivingAliases)
{
  // A line is field, equals sign, alias, and a leading minus marks an unchecked entry. The entries
  // below put the alias first, then the field, then the check mark.
  const QStringList aliases{"Name=Customer", "-City=Town", "Gone=Old"};
  const std::vector<TvlxAliasEntry> expected{
      {"Customer", "Name", true}, {"City", "City", true}, {"Zip", "Zip", true}};
  // Name keeps its alias Customer. City was unchecked, so it comes back checked under its own name
  // and Town is lost. Gone is no longer a field and drops out, and Zip is new and named after
  // itself.
  EXPECT_EQ(vlxUpdatedAliasEntries(aliases, {"Name", "City", "Zip"}), expected);
  const std::vector<TvlxAliasEntry> shown{
      {"Customer", "Name", true}, {"Town", "City", false}, {"Old", "Gone", true}};
  EXPECT_EQ(vlxAliasEntries(aliases), shown);
  // Plain reading keeps the unchecked entry and its alias, so turning the entries back into lines
  // gives the starting list again.
  EXPECT_EQ(vlxAliasLines(shown), aliases);
}

TEST_F(DataEditors, NewCategoriesAndVariablesAreNumbered)
{
  TvlxVarEditorForm form(Designer, Designer);
  RunDialog<TvlxVarEditorForm>(form, [](TvlxVarEditorForm& f) {
    EXPECT_EQ(f.Root()->Text(), QStringLiteral("(no variables defined)"));
    // With nothing yet, a new variable has no category to go to.
    f.NewVarB->Click();
    EXPECT_EQ(f.Variables()->Count(), 0);
    f.NewCategoryB->Click();
    f.NewCategoryB->Click();
    EXPECT_EQ(f.Root()->Text(), QStringLiteral("Variables"));
    ASSERT_EQ(f.Root()->Count(), 2);
    EXPECT_EQ(f.Root()->Item(1)->Text(), QStringLiteral("New Category2"));
    // A new variable goes into the selected category, so the first one is selected to show that it
    // does not simply land at the end.
    f.Select(f.Root()->Item(0));
    f.NewVarB->Click();
    // Nothing is selected after this text is set, so closing with OK has to store the expression
    // still being edited.
    f.ExprMemo->SetText(QStringLiteral("1 + 2"));
  });
  // The variable sits directly after its category and before the second one: in this flat list,
  // position decides which category a variable belongs to.
  EXPECT_EQ(Names(*Report.Variables()), (QStringList{" New Category1", "New Variable1", " New Category2"}));
  EXPECT_EQ(Report.Variables()->Variables(QStringLiteral("New Variable1")).AsString(),
            QStringLiteral("1 + 2"));
}

TEST_F(DataEditors, CancelLeavesTheReportsVariables)
{
  Report.Variables()->Add()->SetName(QStringLiteral(" Cat"));
  TvlxVarEditorForm form(Designer, Designer);
  RunDialog<TvlxVarEditorForm>(
      form, [](TvlxVarEditorForm& f) { f.NewCategoryB->Click(); }, mrCancel);
  // The form edits a copy of the variables, so the category added before Cancel never reaches the
  // report.
  EXPECT_EQ(Names(*Report.Variables()), QStringList{" Cat"});
}

// Types Text into the open in-place edit of a tree and presses Enter.
void DataEditorsTypeInPlace(TTreeView* Tree, const QString& Text)
{
  QLineEdit* editor = nullptr;
  // The viewport may still hold line edits from earlier edits that are closed but not yet
  // destroyed, so the visible one is taken.
  for (QLineEdit* e : Tree->TreeWidget()->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) editor = e;
  // A failed ASSERT leaves this helper only; the caller's checks still run.
  ASSERT_NE(editor, nullptr) << "no edit open";
  editor->setText(Text);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  // The view commits the edit from its event queue.
  QApplication::processEvents();
}

TEST_F(DataEditors, RenameInPlaceToATakenNameIsRefused)
{
  Report.Variables()->Add()->SetName(QStringLiteral(" Cat"));
  // The category is given here without the blank its stored name begins with.
  Report.Variables()->AddVariable(QStringLiteral("Cat"), QStringLiteral("A"), QStringLiteral("1"));
  Report.Variables()->AddVariable(QStringLiteral("Cat"), QStringLiteral("B"), QStringLiteral("2"));
  // Queued before the dialog runs, because the box opens while the Enter key is still being
  // handled.
  UI->PushResult(IDOK);  // the error box
  TvlxVarEditorForm form(Designer, Designer);
  RunDialog<TvlxVarEditorForm>(form, [](TvlxVarEditorForm& f) {
    TTreeNode* b = f.Root()->Item(0)->Item(1);
    f.Select(b);
    f.EditB->Click();
    EXPECT_TRUE(f.Editing());
    DataEditorsTypeInPlace(f.VarTree, QStringLiteral("A"));
    // The refused name closes the edit and restores the old text, so the user has to start a new
    // edit to try again.
    EXPECT_EQ(b->Text(), QStringLiteral("B"));
    EXPECT_FALSE(f.Editing());
    f.EditB->Click();
    DataEditorsTypeInPlace(f.VarTree, QStringLiteral("C"));
    EXPECT_EQ(b->Text(), QStringLiteral("C"));
    // A category is renamed the same way; the root never.
    TTreeNode* cat = f.Root()->Item(0);
    f.Select(cat);
    f.EditB->Click();
    DataEditorsTypeInPlace(f.VarTree, QStringLiteral("Totals"));
    EXPECT_EQ(cat->Text(), QStringLiteral("Totals"));
    f.Select(f.Root());
    f.EditB->Click();
    EXPECT_FALSE(f.Editing());
  });
  EXPECT_EQ(Names(*Report.Variables()), (QStringList{" Totals", "A", "C"}));
  // Renaming changes the name alone; the value 2 that B had is now found under C.
  EXPECT_EQ(Report.Variables()->Variables(QStringLiteral("C")).AsString(), QStringLiteral("2"));
  // One box in all: neither the accepted renames nor the attempt on the root asked anything.
  ASSERT_EQ(UI->Requests().size(), 1);
  EXPECT_EQ(UI->Requests()[0].Kind, ScriptedUIServices::ukMessageBox);
  EXPECT_EQ(UI->Requests()[0].Text, QStringLiteral("Duplicate name"));
}

TEST_F(DataEditors, ListEditorRebuildsTheVariables)
{
  Report.Variables()->Add()->SetName(QStringLiteral(" Cat"));
  Report.Variables()->AddVariable(QStringLiteral("Cat"), QStringLiteral("A"), QStringLiteral("[X]"));
  TvlxVarEditorForm form(Designer, Designer);
  RunDialog<TvlxVarEditorForm>(form, [](TvlxVarEditorForm& f) {
    bool shown = false;
    // Set up before the button is clicked, as the click returns only after the inner dialog has
    // closed.
    WhenDialogShows<TvlxStringsEditorForm>(
        [](TvlxStringsEditorForm& lines) {
          EXPECT_EQ(lines.Memo->Text(), QStringLiteral("Cat\r\n A"));
          // Adds a category before Cat and lists A twice. The rebuilt list follows the order of
          // these lines, keeps one A, and takes its value from the variables as they were.
          lines.Memo->SetText(QStringLiteral("Other\r\n B\r\nCat\r\n A\r\n A"));
        },
        mrOk, shown);
    f.EditListB->Click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(f.Root()->Count(), 2);
  });
  EXPECT_EQ(Names(*Report.Variables()), (QStringList{" Other", "B", " Cat", "A"}));
  EXPECT_EQ(Report.Variables()->Variables(QStringLiteral("A")).AsString(), QStringLiteral("[X]"));
}

TEST_F(DataEditors, VariableFilesRoundTrip)
{
  QTemporaryDir dir;
  // The name has no extension on purpose: saving adds .vd3, which the check for the file relies
  // on.
  const QString file = dir.filePath(QStringLiteral("vars"));
  Report.Variables()->Add()->SetName(QStringLiteral(" Cat"));
  Report.Variables()->AddVariable(QStringLiteral("Cat"), QStringLiteral("A"), QStringLiteral("[X]"));
  UI->PushFiles({file});
  TvlxVarEditorForm saving(Designer, Designer);
  // Closed with Cancel, yet the file exists: saving writes it at once and does not wait for OK.
  RunDialog<TvlxVarEditorForm>(
      saving, [](TvlxVarEditorForm& f) { f.SaveB->Click(); }, mrCancel);
  ASSERT_TRUE(QFile::exists(file + QStringLiteral(".vd3")));
  EXPECT_EQ(UI->Requests()[0].FileParams.Filter, QStringLiteral("Dictionary (*.vd3)|*.vd3"));

  // Emptied so that what is found after loading can come only from the file.
  Report.Variables()->Clear();
  UI->PushFiles({file + QStringLiteral(".vd3")});
  TvlxVarEditorForm loading(Designer, Designer);
  // Loading fills the form's copy, and OK then hands it to the report.
  RunDialog<TvlxVarEditorForm>(loading, [](TvlxVarEditorForm& f) { f.LoadB->Click(); });
  EXPECT_EQ(Names(*Report.Variables()), (QStringList{" Cat", "A"}));
  EXPECT_EQ(Report.Variables()->Variables(QStringLiteral("A")).AsString(), QStringLiteral("[X]"));
}

TEST_F(DataEditors, GroupEditorOpensInTheConditionsMode)
{
  // The field mode is chosen for an empty condition or for exactly one field of a known dataset. A
  // field inside a longer expression, or one of a dataset that is not found, opens in the
  // expression mode.
  const struct {
    const char* Condition;
    bool DataField;
  } cases[] = {
      {"", true},
      {R"(Customers."City")", true},
      {R"(<Customers."City"> + "x")", false},
      {"Unknown.\"F\"", false},
  };
  for (const auto& c : cases) {
    auto* group = new TvlxGroupHeader(Page);
    group->SetCondition(QString::fromUtf8(c.Condition));
    TvlxGroupEditorForm form(Designer, Designer);
    form.GroupHeader = group;
    bool dataField = false;
    RunDialog<TvlxGroupEditorForm>(
        form, [&dataField](TvlxGroupEditorForm& f) { dataField = f.DataFieldRB->Checked(); }, mrCancel);
    EXPECT_EQ(dataField, c.DataField) << c.Condition;
    // The dialog was cancelled, so working out the mode must not have rewritten the condition.
    EXPECT_EQ(group->Condition(), QString::fromUtf8(c.Condition));
  }
}

TEST_F(DataEditors, GroupEditorWritesTheBandOnOk)
{
  auto* group = new TvlxGroupHeader(Page);
  // Any outline text ticks the outline box when the form opens; the text itself is not kept, and
  // OK replaces it with the condition.
  group->SetOutlineText(QStringLiteral("old"));
  TvlxGroupEditorForm form(Designer, Designer);
  form.GroupHeader = group;
  RunDialog<TvlxGroupEditorForm>(form, [](TvlxGroupEditorForm& f) {
    EXPECT_TRUE(f.OutlineCB->Checked());
    EXPECT_EQ(f.DataSetCB->Text(), QStringLiteral("Customers"));
    // The field is given by its bare name. OK joins it with the dataset shown, so Customers and
    // City become Customers."City".
    f.DataFieldCB->SetText(QStringLiteral("City"));
    f.StartNewPageCB->SetChecked(true);
  });
  EXPECT_EQ(group->Condition(), QStringLiteral(R"(Customers."City")"));
  EXPECT_EQ(group->OutlineText(), group->Condition());
  EXPECT_TRUE(group->StartNewPage());

  // This is what the designer hands back when the form asks for an expression, so it is set before
  // the second dialog runs.
  Designer->Answer = QStringLiteral("[Page#] div 10");
  TvlxGroupEditorForm again(Designer, Designer);
  again.GroupHeader = group;
  RunDialog<TvlxGroupEditorForm>(again, [](TvlxGroupEditorForm& f) {
    f.ExpressionRB->SetChecked(true);
    f.ModeClick(&f);
    f.ExpressionEButtonClick(&f);
    // Clearing the box empties the outline text on OK, although the first dialog had filled it.
    f.OutlineCB->SetChecked(false);
  });
  EXPECT_EQ(group->Condition(), QStringLiteral("[Page#] div 10"));
  EXPECT_EQ(group->OutlineText(), QString());
}

TEST_F(DataEditors, DataBandEditorRecordCount)
{
  Band->SetRowCount(5);
  TvlxDataBandEditorForm form(Designer);
  form.DataBand = Band;
  RunDialog<TvlxDataBandEditorForm>(form, [](TvlxDataBandEditorForm& f) {
    // The entry for no dataset takes index 0, so the datasets start at index 1.
    EXPECT_EQ(f.DatasetsLB->Items()->Strings(0), QStringLiteral("[not assigned]"));
    EXPECT_EQ(f.DatasetsLB->ItemIndex(), 0);
    f.DatasetsLB->SetItemIndex(0);
    f.DatasetsLBClick(&f);
    // Choosing "no dataset" again keeps the band's own count, whereas choosing a dataset resets
    // the count to 0, as the next step shows.
    EXPECT_EQ(f.RecordsE->Text(), QStringLiteral("5"));
    f.DatasetsLB->SetItemIndex(1);
    f.DatasetsLBClick(&f);
    EXPECT_EQ(f.RecordsE->Text(), QStringLiteral("0"));
  });
  EXPECT_EQ(Band->DataSet(), Customers);
  EXPECT_EQ(Band->RowCount(), 0);
}

TEST_F(DataEditors, BadRecordCountChangesNothing)
{
  Band->SetRowCount(5);
  TvlxDataBandEditorForm form(Designer);
  form.DataBand = Band;
  RunDialog<TvlxDataBandEditorForm>(form, [](TvlxDataBandEditorForm& f) {
    // The click handler is not called here, so the count field is not reset and the bad text set
    // next is what OK has to read.
    f.DatasetsLB->SetItemIndex(1);
    f.RecordsE->SetText(QStringLiteral("many"));
    EXPECT_TRUE(OkRefused(f));
    // Still open, band untouched: then a valid count.
    EXPECT_EQ(f.DataBand->DataSet(), nullptr);
    // Dataset and count are checked together: the count has to be read before either is written,
    // or a refused OK would leave the band with the new dataset and the old count.
    EXPECT_EQ(f.DataBand->RowCount(), 5);
    f.RecordsE->SetText(QStringLiteral("7"));
  });
  EXPECT_EQ(Band->DataSet(), Customers);
  // A count typed after a dataset was chosen is kept, so 7 is stored along with Customers.
  EXPECT_EQ(Band->RowCount(), 7);
  ASSERT_EQ(UI->Requests().size(), 1);
  EXPECT_EQ(UI->Requests()[0].Kind, ScriptedUIServices::ukMessageBox);
}

TEST_F(DataEditors, ReportDataChoosesTheDatasets)
{
  auto* orders = new TvlxUserDataSet(&Report);
  orders->SetName(QStringLiteral("Orders"));
  orders->SetUserName(QStringLiteral("Orders"));
  Report.EnabledDataSets()->Add(Customers);
  Report.EnabledDataSets()->Add(orders);
  // The last argument picks the mode: false lists the enabled datasets with check marks, true
  // lists the stored connections.
  TvlxReportDataForm form(Designer, &Report, false);
  RunDialog<TvlxReportDataForm>(form, [](TvlxReportDataForm& f) {
    EXPECT_EQ(f.Caption(), QStringLiteral("Select Report Datasets"));
    ASSERT_EQ(f.DatasetsLB->Count(), 2);
    EXPECT_EQ(f.DatasetsLB->Items()->Strings(1), QStringLiteral("Orders"));
    // Checked at the start because the report already uses Customers. Unchecking it and checking
    // Orders swaps the two on OK.
    EXPECT_TRUE(f.DatasetsLB->Checked(0));
    f.DatasetsLB->SetChecked(0, false);
    f.DatasetsLB->SetChecked(1, true);
  });
  ASSERT_EQ(Report.DataSets()->Count(), 1);
  EXPECT_EQ(Report.DataSets()->GetItem(0)->DataSet(), orders);
}

TEST_F(DataEditors, StandaloneOffersOneStoredConnection)
{
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKey(TvlxReportOptions::ConnectionsKey(), true));
  registry.WriteString(QStringLiteral("Sales"), QStringLiteral("Provider=x"));
  registry.WriteString(QStringLiteral("Stock"), QStringLiteral("Provider=y"));
  registry.CloseKey();
  // Spelled in lower case while the stored name is Sales: the name is matched without regard to
  // case.
  Report.ReportOptions()->SetConnectionName(QStringLiteral("sales"));
  TvlxReportDataForm form(Designer, &Report, true);
  RunDialog<TvlxReportDataForm>(form, [](TvlxReportDataForm& f) {
    EXPECT_EQ(f.Caption(), QStringLiteral("Connections"));
    ASSERT_EQ(f.DatasetsLB->Count(), 2);
    EXPECT_TRUE(f.DatasetsLB->Checked(0));
    // Checking a second connection unchecks the first, either way round.
    f.DatasetsLB->SetChecked(1, true);
    f.DatasetsLBClickCheck(&f);
    EXPECT_FALSE(f.DatasetsLB->Checked(0));
    f.DatasetsLB->SetChecked(0, true);
    f.DatasetsLBClickCheck(&f);
    EXPECT_FALSE(f.DatasetsLB->Checked(1));
    // From here both entries are cleared one after the other. The handler must allow a list with
    // nothing checked and not put a check mark back.
    f.DatasetsLB->SetChecked(0, false);
    f.DatasetsLBClickCheck(&f);
    f.DatasetsLB->SetChecked(1, true);
    f.DatasetsLBClickCheck(&f);
    f.DatasetsLB->SetChecked(1, false);
    f.DatasetsLBClickCheck(&f);
  });
  // OK with none checked clears the connection name.
  EXPECT_EQ(Report.ReportOptions()->ConnectionName(), QString());
}

TEST_F(DataEditors, AliasesEditorUpdateAndOk)
{
  auto* table = new FieldsDataSet(&Report);
  table->SetUserName(QStringLiteral("Table"));
  table->SetFieldNames({"CITY", "NAME"});
  table->FieldAliases()->Add(QStringLiteral("NAME=Customer"));
  table->FieldAliases()->Add(QStringLiteral("GONE=Old"));
  // ZIP is added after the aliases were stored, and GONE has an alias but is not a field, so the
  // update has one entry to add and one to drop.
  table->SetFieldNames({"CITY", "NAME", "ZIP"});
  TvlxAliasesEditorForm form(Designer);
  form.DataSet = table;
  RunDialog<TvlxAliasesEditorForm>(form, [](TvlxAliasesEditorForm& f) {
    EXPECT_EQ(f.DSAliasE->Text(), QStringLiteral("Table"));
    // Before the update the form shows the stored aliases, NAME and GONE, and not the fields of
    // the dataset.
    EXPECT_EQ(f.AliasCount(), 2);
    f.UpdateB->Click();
    // The entries now follow the dataset's fields: CITY under its own name, NAME still as
    // Customer, and ZIP under its own name. GONE has dropped out.
    ASSERT_EQ(f.AliasCount(), 3);
    // Two columns under their headings: the alias, then the field.
    QTreeWidget* list = f.AliasesLV->TreeWidget();
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("User name"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Original name"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Customer"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("NAME"));
    // An alias is edited in place; edited to empty it becomes the field
    // name again.
    f.SetAliasIndex(0);
    f.EditAlias();
    EXPECT_TRUE(f.Editing());
    DataEditorsTypeInPlace(f.AliasesLV, QStringLiteral("Town"));
    EXPECT_FALSE(f.Editing());
    f.SetAliasIndex(1);
    f.EditAlias();
    DataEditorsTypeInPlace(f.AliasesLV, QString());
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("NAME"));
    // The unchecked entry is kept in the list and stored with a leading minus, so ZIP ends up as
    // "-ZIP=ZIP".
    f.SetAliasChecked(2, false);
    f.DSAliasE->SetText(QStringLiteral("Clients"));
  });
  EXPECT_EQ(table->UserName(), QStringLiteral("Clients"));
  // Aliases equal to their field are written out too, as in "NAME=NAME", so each field of the
  // dataset has a line.
  EXPECT_EQ(Lines(table->FieldAliases()), (QStringList{"CITY=Town", "NAME=NAME", "-ZIP=ZIP"}));
}

TEST_F(DataEditors, BlankDatasetAliasWritesNothing)
{
  auto* table = new FieldsDataSet(&Report);
  table->SetUserName(QStringLiteral("Table"));
  table->SetFieldNames({"A", "B"});
  table->FieldAliases()->Add(QStringLiteral("A=First"));
  TvlxAliasesEditorForm form(Designer);
  form.DataSet = table;
  RunDialog<TvlxAliasesEditorForm>(
      form,
      [](TvlxAliasesEditorForm& f) {
        // Resetting changes the form's entries only, so the stored alias First can still be found
        // after the refused OK.
        f.ResetB->Click();
        // A name made of blanks counts as empty. It is checked before anything is written, so
        // neither the name nor the aliases change.
        f.DSAliasE->SetText(QStringLiteral("  "));
        EXPECT_TRUE(OkRefused(f));
        EXPECT_EQ(f.DataSet->UserName(), QStringLiteral("Table"));
        EXPECT_EQ(Lines(f.DataSet->FieldAliases()), QStringList{"A=First"});
      },
      mrCancel);
  EXPECT_EQ(Lines(table->FieldAliases()), QStringList{"A=First"});
  ASSERT_EQ(UI->Requests().size(), 1);
  EXPECT_EQ(UI->Requests()[0].Text, QStringLiteral("Invalid property value"));
}

}  // namespace
