// The report wizard's build over a real SQLite database: the dataset a host
// holds, the fields chosen, Finish, then prepared and exported as PDF and
// read back with pdftotext; the dialog itself driven offscreen through its
// five steps.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "adapter/vlxLibrary.h"
#include "core/vlxBands.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxStyles.h"
#include "data/WizardReportChecks.h"
#include "data/vlxADOComponents.h"
#include "data/vlxDBXComponents.h"
#include "designer/vlxStdWizard.h"
#include "export/pdf/vlxExportPDF.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "support/TestSupport.h"

namespace velmora::test {
namespace {

// Builds reports through the wizard's own entry points and checks the bands, memos, styles and
// exported text that result. The fixture gives a test its own twelve-row SQLite file, connection,
// query and report. A test then clears the report with vlxWizardNewReport, fills a
// TvlxWizardChoice, passes both to vlxBuildWizardReport and reads the outcome back through Band,
// Memos or ExportText. That order matters, because the build works on the page the clearing left.
// The constant is the number of pixels in a centimetre at 96 per inch, 96 / 2.54 = 37.7953,
// rounded, so lengths are compared with a tolerance.
constexpr Extended Cm = 37.7953;

// Members are destroyed in reverse order of declaration: Report goes before Holder, which owns the
// connection and queries, and Dir removes the database file last. Keep that order when adding
// members.
class WizardReportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vlxLibraryStartup(); }

  // A failed ASSERT here makes googletest skip the test body, so the tests can rely on Database
  // and Query being set.
  void SetUp() override
  {
    ASSERT_TRUE(Dir.isValid());
    const QString file = Dir.filePath(QStringLiteral("customers.db"));
    QByteArray script =
        "create table customers(Company varchar(30), Address varchar(40), City varchar(20));\n";
    // Two-digit padding makes text order equal number order, so "Company 02" sorts before "Company
    // 10". The remainder spreads the rows over three cities of four rows: i = 7 gives 'Company
    // 07', '07 Harbour Road', 'City 1'. Ordered by company, the cities therefore alternate, which
    // is what makes the grouping tests meaningful.
    for (int i = 1; i <= 12; ++i)
      script += QStringLiteral("insert into customers values('Company %1', '%1 Harbour Road', 'City %2');\n")
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .arg(i % 3)
                    .toUtf8();
    ASSERT_EQ(runTool(QStringLiteral("sqlite3"), {file}, script).exitCode, 0);
    // The host's database and query: outside the report, which the wizard clears.
    Database = new TvlxDBXDatabase(&Holder);
    Database->SetDriverName(QStringLiteral("QSQLITE"));
    TStringList params;
    params.Add(QStringLiteral("Database=") + file);
    Database->SetParams(&params);
    Query = new TvlxDBXQuery(&Holder);
    // This is the name that expressions and the dialog use: the group condition below is expected
    // as Customers."City", and the dialog's list shows "Customers".
    Query->SetUserName(QStringLiteral("Customers"));
    Query->SetDatabase(Database);
    TStringList sql;
    sql.SetText(QStringLiteral("select * from customers order by Company"));
    Query->SetSQL(&sql);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
  }

  // Repeated calls in one test write to the same path, so a later export replaces the earlier one;
  // the returned text is independent of the file.
  QString ExportText() { return WizardPdfText(Report, Dir.filePath(QStringLiteral("out.pdf"))); }

  // The memos of a band, in creation order.
  static std::vector<TvlxCustomMemoView*> Memos(TvlxComponent* Band)
  {
    std::vector<TvlxCustomMemoView*> memos;
    // The cast skips objects that are not memos. The header line is itself a memo and comes first
    // on a page header, so captions start at index 1 there, except on a dot-matrix page, which has
    // no such line.
    for (TvlxComponent* o : Band->Objects())
      if (auto* m = dynamic_cast<TvlxCustomMemoView*>(o)) memos.push_back(m);
    return memos;
  }

  // Page 1 is taken to be the report page without a check. The result is null when the page has no
  // band of that class, and Memos dereferences its argument, so pass it only bands that must
  // exist.
  TvlxBand* Band(TClass Class) { return static_cast<TvlxReportPage*>(Report.Pages(1))->FindBand(Class); }

  QTemporaryDir Dir;
  TComponent Holder{nullptr};
  TvlxReport Report{nullptr};
  TvlxDBXDatabase* Database = nullptr;
  TvlxDBXQuery* Query = nullptr;
  TvlxStyleSheet Sheet;
};

TEST_F(WizardReportTest, TabularReportPrintsEveryRow)
{
  vlxBuiltInWizardStyleSheet(Sheet);
  vlxWizardNewReport(&Report, false);
  TvlxWizardChoice choice;
  choice.DataSet = Query;
  // City is left out on purpose; the check that "City 1" is missing from the text depends on it.
  choice.Fields = {QStringLiteral("Company"), QStringLiteral("Address")};
  choice.Style = Sheet.GetItem(0);
  vlxBuildWizardReport(&Report, choice);

  const QString text = ExportText();
  EXPECT_TRUE(text.contains(QStringLiteral("Report"))) << text.toStdString();
  // The gap between columns in extracted text varies, so the pattern accepts any run of white
  // space.
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Company\\s+Address")))) << text.toStdString();
  for (int i = 1; i <= 12; ++i) {
    // The padding repeats that of SetUp. For i = 7 the pattern becomes "Company 07\s+07 Harbour
    // Road", which ties the address to its own company instead of finding the two values
    // separately.
    const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Company %1\\s+%1 Harbour Road").arg(n))))
        << n.toStdString() << "\n"
        << text.toStdString();
  }
  EXPECT_TRUE(text.contains(QStringLiteral("Page 1"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("City 1")));
  // The memos took the first set's styles.
  EXPECT_EQ(Report.Styles()->Count(), 6);
  // Index 0 is the header line, so index 1 is the first caption.
  EXPECT_EQ(Memos(Band(TvlxPageHeader::StaticClass()))[1]->Style(), QStringLiteral("Header"));
}

TEST_F(WizardReportTest, FitWidthAddsUpToThePrintableWidth)
{
  vlxBuiltInWizardStyleSheet(Sheet);
  for (const bool landscape : {false, true}) {
    vlxWizardNewReport(&Report, false);
    // The page is fetched after the clearing and before the build, but its paper width and margins
    // are read afterwards, so the landscape pass measures the turned page.
    auto* page = static_cast<TvlxReportPage*>(Report.Pages(1));
    TvlxWizardChoice choice;
    choice.DataSet = Query;
    choice.Fields = {QStringLiteral("Company"), QStringLiteral("Address"), QStringLiteral("City")};
    choice.Landscape = landscape;
    choice.Style = Sheet.GetItem(1);
    // Wide data: the display widths exceed the page, so fitting shrinks them.
    vlxBuildWizardReport(&Report, choice);
    // Paper sizes are in millimetres and memo widths in pixels: a printable width of 190 mm would
    // give 190 * 96 / 25.4 = 718.11.
    const Extended pw = (page->PaperWidth() - page->LeftMargin() - page->RightMargin()) * 96 / 25.4;
    Extended sum = 0;
    // The column widths have to add up to the printable width. The tolerance of 0.01 absorbs what
    // the scaling of single columns loses.
    for (TvlxCustomMemoView* m : Memos(Band(TvlxMasterData::StaticClass())))
      sum += m->Width();
    EXPECT_NEAR(sum, pw, 0.01) << landscape;
  }
  // Captions wider than the page, fit off: further rows 0.6 cm and 0.5 cm apart.
  vlxWizardNewReport(&Report, false);
  TvlxWizardChoice wide;
  wide.DataSet = Query;
  // The same field twenty times is a legal choice and makes the captions far too wide for one row.
  for (int i = 0; i < 20; ++i)
    wide.Fields << QStringLiteral("Address");
  wide.FitWidth = false;
  vlxBuildWizardReport(&Report, wide);
  const auto captions = Memos(Band(TvlxPageHeader::StaticClass()));
  // With the header line counted, more than two memos means at least two captions, so there is
  // something to wrap.
  ASSERT_GT(captions.size(), 2u);
  Extended lastTop = 0;
  // The largest top belongs to the last caption row, whatever order the memos were created in.
  for (TvlxCustomMemoView* m : captions)
    lastTop = std::max(lastTop, m->Top());
  EXPECT_GT(lastTop, 0);
  // The last row must start at a whole multiple of 0.6 cm, which is 22.677 pixels.
  EXPECT_NEAR(std::fmod(lastTop, 0.6 * Cm), 0, 1e-6);
  // The band ends one row below the top of the last one: a second row at 22.677 gives a height of
  // 45.354.
  EXPECT_NEAR(Band(TvlxPageHeader::StaticClass())->Height(), lastTop + 0.6 * Cm, 1e-6);
}

TEST_F(WizardReportTest, GroupsColumnarAndNoDataset)
{
  // Every chosen field a group: no data memos, only the header line.
  vlxWizardNewReport(&Report, false);
  TvlxWizardChoice choice;
  choice.DataSet = Query;
  choice.Fields = {QStringLiteral("City")};
  choice.Groups = {QStringLiteral("City")};
  vlxBuildWizardReport(&Report, choice);
  EXPECT_TRUE(Memos(Band(TvlxMasterData::StaticClass())).empty());
  EXPECT_EQ(Memos(Band(TvlxPageHeader::StaticClass())).size(), 1u);
  auto* group = static_cast<TvlxGroupHeader*>(Band(TvlxGroupHeader::StaticClass()));
  ASSERT_TRUE(group);
  // The field name is quoted and prefixed with the data set's user name, not its component name.
  EXPECT_EQ(group->Condition(), QStringLiteral("Customers.\"City\""));
  EXPECT_TRUE(Band(TvlxGroupFooter::StaticClass()));

  // Columnar: a caption and a value per field, one empty row after each record.
  vlxWizardNewReport(&Report, false);
  // The choice is reused, so the groups of the first part must be emptied or the columnar build
  // would group as well.
  choice.Groups.clear();
  choice.Fields = {QStringLiteral("Company"), QStringLiteral("City")};
  choice.Tabular = false;
  vlxBuildWizardReport(&Report, choice);
  EXPECT_FALSE(Band(TvlxPageHeader::StaticClass()));
  const auto memos = Memos(Band(TvlxMasterData::StaticClass()));
  // Two fields give four memos, in the order caption, value, caption, value. Index 0 is thus the
  // Company caption and index 3 the City value.
  ASSERT_EQ(memos.size(), 4u);
  EXPECT_EQ(memos[0]->Text().trimmed(), QStringLiteral("Company"));
  EXPECT_EQ(memos[3]->DataField(), QStringLiteral("City"));
  // Two field rows and the empty one, at 0.5 cm apiece, make 1.5 cm.
  EXPECT_NEAR(Band(TvlxMasterData::StaticClass())->Height(), 1.5 * Cm, 1e-6);
  const QString text = ExportText();
  // In this layout the caption stands directly before its value, so "Company" is followed by
  // "Company 07" instead of by another caption.
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Company\\s+Company 07"))))
      << text.toStdString();

  // No dataset: title, header line, an empty data band and the footer.
  vlxWizardNewReport(&Report, false);
  vlxBuildWizardReport(&Report, TvlxWizardChoice{});
  // The data set of the previous build must not linger in the report's list.
  EXPECT_EQ(Report.DataSets()->Count(), 0);
  EXPECT_TRUE(Memos(Band(TvlxMasterData::StaticClass())).empty());
  EXPECT_EQ(Memos(Band(TvlxPageFooter::StaticClass())).size(), 3u);
}

// The sample's customers grouped by city, from a table and from a query in
// the database's own order: each city heads its customers once, every
// value is shown whole, the balances stand right-aligned with two
// decimals, and the footer's time is a time (no 1899 date).
TEST_F(WizardReportTest, GroupedSampleDataIsOrderedAlignedAndWhole)
{
  // The sample comes from the source tree, not from the temporary directory, so the connection
  // made in SetUp is pointed at another file.
  const QString sample = sourcePath(QStringLiteral("examples/customers/customers.db"));
  TStringList params;
  params.Add(QStringLiteral("Database=") + sample);
  Database->SetParams(&params);
  auto* table = new TvlxDBXTable(&Holder);
  table->SetUserName(QStringLiteral("Customers"));
  table->SetDatabase(Database);
  table->SetTableName(QStringLiteral("customers"));
  TStringList sql;
  // Without an ORDER BY the rows arrive in the database's own order, and customers of one city
  // come together only if the build orders the query.
  sql.SetText(QStringLiteral("select * from customers"));
  Query->SetSQL(&sql);
  // The same table through ODBC's SQLite driver.
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("ODBCSYSINI"))
      << "no ODBC configuration: run the tests through scripts/test.sh";
  auto* ado = new TvlxADODatabase(&Holder);
  ado->SetDatabaseName(QStringLiteral("Driver=SQLite3;Database=") + sample);
  ado->SetLoginPrompt(false);
  auto* adoTable = new TvlxADOTable(&Holder);
  adoTable->SetUserName(QStringLiteral("Customers"));
  adoTable->SetDatabase(ado);
  adoTable->SetTableName(QStringLiteral("customers"));
  vlxBuiltInWizardStyleSheet(Sheet);
  // The list type is spelled out because the three pointers have different classes, and a plain
  // braced list would not deduce a common one.
  for (TvlxCustomDBDataSet* dataset : std::initializer_list<TvlxCustomDBDataSet*>{table, Query, adoTable}) {
    SCOPED_TRACE(dataset->ClassName().toStdString());
    vlxWizardNewReport(&Report, false);
    TvlxWizardChoice choice;
    choice.DataSet = dataset;
    choice.Fields = {QStringLiteral("name"), QStringLiteral("city"), QStringLiteral("balance"),
                     QStringLiteral("since")};
    choice.Groups = {QStringLiteral("city")};
    choice.Style = Sheet.GetItem(0);
    vlxBuildWizardReport(&Report, choice);
    // Every value fits its column.
    for (TvlxCustomMemoView* memo : Memos(Band(TvlxMasterData::StaticClass()))) {
      // The column's values are fetched with the sqlite3 tool, independently of the data set under
      // test, and measured one by one in the memo that will print them.
      const ToolResult values =
          runTool(QStringLiteral("sqlite3"),
                  {sample, QStringLiteral("select %1 from customers").arg(memo->DataField())});
      for (const QString& value :
           QString::fromUtf8(values.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Numeric memos print two decimals, so that form is measured: 12.5 is tried as "12.50",
        // which is wider.
        memo->SetText(memo->DisplayFormat()->Kind() == fkNumeric ? QString::number(value.toDouble(), 'f', 2)
                                                                 : value);
        EXPECT_LE(memo->CalcWidth(), memo->Width()) << value.toStdString();
      }
      // The measured value must not stay behind as the memo's fixed text when the report is
      // exported next.
      memo->SetText(QString());
    }
    const QString text = ExportText();
    // The footer's time needs hours, minutes and seconds, for example 9:05:30.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b\\d{1,2}:\\d\\d:\\d\\d\\b"))))
        << text.toStdString();
    ExpectSampleGroupedByCity(text, sample);
  }
}

// Grouping a query puts the group fields first in its ORDER BY; a statement
// whose order no addition can change is left as it is.
TEST_F(WizardReportTest, QueriesAreOrderedByTheirGroupFields)
{
  // The cases cover appending a clause, putting group fields before an existing order, and not
  // repeating a field that already leads. After a trailing "--" comment the clause must start on a
  // new line, or it would become part of the comment. A name with a space is quoted. A LIMIT or an
  // order inside a subquery makes OrderBy return false and leave the text alone.
  const struct {
    const char* Sql;
    QStringList Fields;
    bool Ordered;
    const char* Result;
  } cases[] = {
      {"select * from customers", {"City"}, true, "select * from customers\nORDER BY City"},
      {"select * from customers order by Company;\n",
       {"City", "Address"},
       true,
       "select * from customers order by City, Address, Company"},
      {"select * from customers ORDER BY City, Company",
       {"City"},
       true,
       "select * from customers ORDER BY City, Company"},
      {"select * from customers -- all\n",
       {"my city"},
       true,
       "select * from customers -- all\nORDER BY \"my city\""},
      {"select * from customers limit 5", {"City"}, false, "select * from customers limit 5"},
      {"select * from (select * from customers order by Company) c",
       {"City"},
       false,
       "select * from (select * from customers order by Company) c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    TStringList sql;
    sql.SetText(QString::fromUtf8(c.Sql));
    Query->SetSQL(&sql);
    EXPECT_EQ(Query->OrderBy(c.Fields), c.Ordered);
    // Line breaks are normalised and the final one is trimmed, because the string list's text uses
    // CRLF and ends with a break.
    EXPECT_EQ(Query->SQL()->Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(),
              QString::fromUtf8(c.Result));
  }
  // Ordered by the group, the query still runs.
  TStringList sql;
  sql.SetText(QStringLiteral("select * from customers order by Company"));
  Query->SetSQL(&sql);
  ASSERT_TRUE(Query->OrderBy({QStringLiteral("City")}));
  Query->SetActive(true);
  QStringList cities;
  for (Query->First(); !Query->Eof(); Query->Next())
    cities << Query->Value(QStringLiteral("City")).AsString();
  QStringList sorted = cities;
  std::stable_sort(sorted.begin(), sorted.end());
  // The row count is checked too, since an empty or shortened list could also be in order. The
  // expected cities are four rows each of City 0, City 1 and City 2.
  EXPECT_EQ(cities.size(), 12);
  EXPECT_EQ(cities, sorted);
}

TEST_F(WizardReportTest, DotMatrixHasNoStyles)
{
  vlxWizardNewReport(&Report, true);
  TvlxWizardChoice choice;
  choice.DataSet = Query;
  choice.Fields = {QStringLiteral("Company")};
  // Both the argument of vlxWizardNewReport and this flag are set, so page and memos are both of
  // the dot-matrix kind.
  choice.DotMatrix = true;
  vlxBuildWizardReport(&Report, choice);
  EXPECT_TRUE(Report.DotMatrixReport());
  EXPECT_TRUE(dynamic_cast<TvlxDMPPage*>(Report.Pages(1)));
  EXPECT_EQ(Report.Styles()->Count(), 0);
  // The header line is gone; the caption stays, a dot-matrix memo.
  const auto captions = Memos(Band(TvlxPageHeader::StaticClass()));
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_TRUE(dynamic_cast<TvlxDMPMemoView*>(captions[0]));
}

TEST_F(WizardReportTest, DialogStepsAndFinish)
{
  // The four report wizards are registered in their order, then the
  // database wizards.
  TvlxWizardCollection* wizards = vlxWizardRegistry();
  QStringList names;
  for (int i = 0; i < wizards->Count(); ++i)
    names << wizards->GetItem(i)->ClassRef->ClassName();
  EXPECT_EQ(names,
            (QStringList{"TvlxStdWizard", "TvlxStdEmptyWizard", "TvlxDotMatrixWizard", "TvlxDMPEmptyWizard",
                         "TvlxDBConnWizard", "TvlxDBTableWizard", "TvlxDBQueryWizard"}));

  TvlxStdWizardForm form(nullptr, nullptr, &Report, false);
  form.Show();
  ASSERT_EQ(form.DatasetsCB->Items()->Count(), 1);
  EXPECT_EQ(form.DatasetsCB->Text(), QStringLiteral("Customers"));
  EXPECT_EQ(form.FieldsLB->Count(), 3);
  EXPECT_EQ(form.StyleLB->Count(), 4);
  EXPECT_FALSE(form.BackB->Enabled());
  form.NextB->Click();
  EXPECT_EQ(form.Pages->ActivePage(), form.FieldsTab);
  form.AddAllFieldsB->Click();
  EXPECT_EQ(form.SelectedFieldsLB->Count(), 3);
  // The fields offered for grouping are the selected ones, so this list follows the previous
  // step's choice.
  EXPECT_EQ(form.AvailableFieldsLB->Count(), 3);
  // Adding all fields may leave a selection behind; clearing it first ensures that Remove acts on
  // index 2 alone.
  form.SelectedFieldsLB->ClearSelection();
  form.SelectedFieldsLB->SetSelected(2, true);
  form.RemoveFieldB->Click();  // City goes back
  EXPECT_EQ(form.FieldsLB->Count(), 1);
  form.NextB->Click();
  form.AvailableFieldsLB->SetItemIndex(0);
  form.AddGroupB->Click();
  EXPECT_EQ(form.GroupsLB->Count(), 1);
  // Changing the chosen fields empties the groups.
  form.FieldDownB->Click();
  EXPECT_EQ(form.GroupsLB->Count(), 0);
  // Two steps lead from the groups past the layout to the styles, the last page, where Next has
  // nowhere to go.
  form.NextB->Click();
  form.NextB->Click();
  EXPECT_EQ(form.Pages->ActivePage(), form.StyleTab);
  EXPECT_FALSE(form.NextB->Enabled());
  // Index 3 is the last of the four style sets; its black title colour, checked below, shows that
  // Finish used this choice and not the first set.
  form.StyleLB->SetItemIndex(3);
  form.FinishB->Click();
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_EQ(Report.Styles()->Find(QStringLiteral("Title"))->Color(), TColor(0));
  const QString text = ExportText();
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Company 01\\s+01 Harbour Road"))))
      << text.toStdString();

  TvlxStdWizardForm dmp(nullptr, nullptr, &Report, true);
  dmp.Show();
  // One page fewer than in the ordinary wizard, so index 3 is the last.
  EXPECT_EQ(dmp.Pages->PageCount(), 4);
  dmp.Pages->SetActivePageIndex(3);
  dmp.NextB->Click();
  EXPECT_FALSE(dmp.NextB->Enabled());
}

}  // namespace
}  // namespace velmora::test
