// Cross-tabs through the whole road a host takes: a template with a
// database cross-tab over the host's records, and one a script fills in
// its OnBeforePrint, prepared and exported as PDF; pdftotext reads the
// cells and totals back.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "adapter/HostErrors.h"
#include "core/vlxRegistries.h"
#include "objects/cross/design/vlxCrossEditor.h"
#include "objects/cross/vlxCrossView.h"
#include "support/TestSupport.h"
#include "velmora.h"

namespace {

// The text of the PDF the instance exports, laid out as on the page.
QString ExportedText(VlInstance* vl)
{
  // The folder and the PDF in it vanish when the function returns, so the text has to be read back
  // before that; callers get only the string.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("cross.pdf"));
  // The single quotes belong to the value: SetProperty gets the path as a quoted string, while the
  // False below goes bare.
  const QByteArray value = ("'" + file + "'").toUtf8();
  // A function that returns a value cannot use ASSERT, so the checks here are EXPECT: a failed
  // step is recorded, the rest still runs, and the caller may get an empty text.
  EXPECT_EQ(SetProperty(vl, "PDFExport", "FileName", value.constData()), 1);
  EXPECT_EQ(SetProperty(vl, "PDFExport", "ShowDialog", "False"), 1);
  EXPECT_EQ(DoExport(vl, "PDFEXPORT"), 1);
  EXPECT_EQ(Errors(vl), "");
  // With -layout the cells of one table row stay side by side on one line, which the callers'
  // patterns rely on; the last argument sends the text to standard output. pdftotext ends a page
  // with a form feed, by which the wide-table test splits the pages.
  const velmora::test::ToolResult text = velmora::test::runTool(
      QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
  EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
  return QString::fromUtf8(text.out);
}

// The table: a heading line, one line per region, the grand-total line.
void ExpectSalesTable(const QString& Text)
{
  // Both sources of the table hold the same five amounts, so one set of lines serves both. South
  // has 5 and 7 for 2020, which gives 12; the 2020 column is 10 + 12 = 22, the 2021 column 20 + 1
  // = 21, and the corner 22 + 21 = 43. The \s+ leaves the width of the gaps open.
  const char* const lines[] = {
      R"(2020\s+2021\s+Grand Total)",
      R"(North\s+10\s+20\s+30)",
      R"(South\s+12\s+1\s+13)",
      R"(Grand Total\s+22\s+21\s+43)",
  };
  for (const char* line : lines)
    EXPECT_TRUE(Text.contains(QRegularExpression(QString::fromLatin1(line)))) << line << "\n"
                                                                              << Text.toStdString();
}

// The dataset and field names must match those SalesInstance creates.
// FieldNamesOfTheDatabaseCrossTab searches for the row and column attributes as one piece of text,
// so their order and spacing have to stay in step with that test.
const char* const DBTemplate = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxReportTitle Name="Title1" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Caption" Width="300" Height="20" Text="Sales by region"/>
    </TvlxReportTitle>
    <TvlxReportSummary Name="Summary1" Top="60" Width="700" Height="40">
      <TvlxDBCrossView Name="Cross1" Width="400" Height="40" DataSetName="SALES" RowFields.Text="REGION" ColumnFields.Text="YEAR" CellFields.Text="AMOUNT"/>
    </TvlxReportSummary>
  </TvlxReportPage>
</TvlxReport>
)";

// The script adds the same amounts as SalesInstance, South 2020 again in two parts, so that cfSum
// has something to add up. SizeEventsOfTheScriptHideAColumnOrARow edits this source by text: it
// looks for the OnBeforePrint attribute and for the empty main block at the end of the script, and
// both must stay there as they are written.
const char* const ScriptTemplate = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport ScriptText.Text="procedure Cross1OnBeforePrint(Sender: TObject);&#13;&#10;begin&#13;&#10;  Cross1.ClearBeforePrint := True;&#13;&#10;  Cross1.CellFunctions[0] := cfSum;&#13;&#10;  Cross1.AddValue(['North'], [2020], [10]);&#13;&#10;  Cross1.AddValue(['North'], [2021], [20]);&#13;&#10;  Cross1.AddValue(['South'], [2020], [5]);&#13;&#10;  Cross1.AddValue(['South'], [2020], [7]);&#13;&#10;  Cross1.AddValue(['South'], [2021], [1]);&#13;&#10;end;&#13;&#10;&#13;&#10;begin&#13;&#10;end.">
  <TvlxReportPage Name="Page1">
    <TvlxReportSummary Name="Summary1" Top="60" Width="700" Height="60">
      <TvlxCrossView Name="Cross1" Width="400" Height="40" OnBeforePrint="Cross1OnBeforePrint"/>
      <TvlxMemoView Name="Counts" Top="40" Width="300" Height="20" Text="[Cross1.ColCount] columns, [Cross1.RowCount] rows"/>
    </TvlxReportSummary>
  </TvlxReportPage>
</TvlxReport>
)";

}  // namespace

// An instance with the host's dataset SALES: region, year and amount.
static VlInstance* SalesInstance(int32_t Handle)
{
  // Handle picks the slot in the instance table, 0 to 9999. The caller owns the instance and ends
  // it with Destroy.
  VlInstance* vl = Init(nullptr, Handle, 0);
  const int32_t ds = AddVlDataSet(vl, "SALES");
  // Type 5 is a text field, here of size 20, and type 2 a floating-point one, which is why the
  // year and the amount are passed with AddDataD below. Fields have to be added before
  // SetDBComplete, after which AddVlField is refused.
  AddVlField(vl, ds, "REGION", 5, 20);
  AddVlField(vl, ds, "YEAR", 2, 0);
  AddVlField(vl, ds, "AMOUNT", 2, 0);
  // The records are out of order on purpose of the expected table: North must still come before
  // South and 2020 before 2021, and the two South 2020 records must fall into one cell.
  const struct {
    const char* Region;
    double Year;
    double Amount;
  } records[] = {
      {"South", 2021, 1}, {"North", 2020, 10}, {"South", 2020, 5}, {"North", 2021, 20}, {"South", 2020, 7}};
  for (const auto& r : records) {
    // The AddData calls name no record; they fill the one added last, so this call has to come
    // first.
    AddVlRecord(vl, ds);
    AddDataC(vl, ds, "REGION", r.Region);
    AddDataD(vl, ds, "YEAR", r.Year);
    AddDataD(vl, ds, "AMOUNT", r.Amount);
  }
  SetDBComplete(vl, ds);
  return vl;
}

// Takes the plain path with no script: host records, template, prepared report, PDF. The template
// names no cell function, so the expected 12 for South 2020 also pins down that amounts are summed
// by default.
TEST(CrossTabReport, DatabaseCrossTabOverHostRecords)
{
  VlInstance* vl = SalesInstance(31);
  ASSERT_EQ(LoadFromString(vl, DBTemplate), 1);
  EXPECT_EQ(Errors(vl), "");
  ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
  const QString text = ExportedText(vl);
  EXPECT_TRUE(text.contains(QStringLiteral("Sales by region")));
  ExpectSalesTable(text);
  // The table comes below the title.
  EXPECT_LT(text.indexOf(QStringLiteral("Sales by region")), text.indexOf(QStringLiteral("North")));
  Destroy(vl);
}

// Runs the database template with other row and column fields put in. Lines are patterns that must
// be found in the exported text, Absent are plain pieces that must not occur anywhere in it.
// Turned round, the row for 2020 reads 10, 12 and 22, which was the 2020 column before.
TEST(CrossTabReport, FieldNamesOfTheDatabaseCrossTab)
{
  const struct {
    const char* What;
    const char* Fields;  // in place of the row and column fields
    std::vector<const char*> Lines;
    std::vector<const char*> Absent;
  } cases[] = {
      // The row "field" is an expression evaluated for every record (the
      // year through a field reference): the table turns round.
      {"a name that is no field",
       R"(RowFields.Text="SALES.&quot;YEAR&quot;" ColumnFields.Text="REGION")",
       {R"(North\s+South\s+Grand Total)", R"(2020\s+10\s+12\s+22)", R"(2021\s+20\s+1\s+21)",
        R"(Grand Total\s+30\s+13\s+43)"},
       {}},
      // Two row fields for one row level: nothing is filled, the report
      // goes on with an empty table.
      {"more fields than levels",
       R"(RowFields.Text="REGION&#13;&#10;YEAR" ColumnFields.Text="YEAR")",
       {"Sales by region"},
       {"North", "South", "43"}},
  };
  int32_t handle = 34;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    QString source = QString::fromUtf8(DBTemplate);
    // QString::replace changes nothing when the text is not found; the template would then run
    // with its own fields and the expectations of the case would fail.
    source.replace(QStringLiteral(R"(RowFields.Text="REGION" ColumnFields.Text="YEAR")"),
                   QString::fromUtf8(c.Fields));
    VlInstance* vl = SalesInstance(handle++);
    ASSERT_EQ(LoadFromString(vl, source.toUtf8().constData()), 1);
    ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
    const QString text = ExportedText(vl);
    for (const char* line : c.Lines)
      EXPECT_TRUE(text.contains(QRegularExpression(QString::fromLatin1(line)))) << line << "\n"
                                                                                << text.toStdString();
    for (const char* value : c.Absent)
      EXPECT_FALSE(text.contains(QString::fromLatin1(value))) << value << "\n" << text.toStdString();
    Destroy(vl);
  }
}

// Needs no dataset, since the values come from the script while the report is being prepared. The
// expected 3 columns and 3 rows fit two years and two regions, with a grand total on either side.
TEST(CrossTabReport, ScriptFillsTheCrossTabInOnBeforePrint)
{
  VlInstance* vl = Init(nullptr, 32, 0);
  ASSERT_NE(vl, nullptr);
  ASSERT_EQ(LoadFromString(vl, ScriptTemplate), 1);
  EXPECT_EQ(Errors(vl), "");
  ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
  const QString text = ExportedText(vl);
  ExpectSalesTable(text);
  // Objects printed after the cross-tab read its matrix, below the table.
  EXPECT_TRUE(text.contains(QStringLiteral("3 columns, 3 rows"))) << text.toStdString();
  // Grand Total also stands in the heading line, so the last occurrence is taken: that is the
  // bottom row, and the memo has to come after it.
  EXPECT_LT(text.lastIndexOf(QStringLiteral("Grand Total")), text.indexOf(QStringLiteral("3 columns")));
  Destroy(vl);
}

TEST(CrossTabReport, SizeEventsOfTheScriptHideAColumnOrARow)
{
  // The script's procedures get the width or the height by reference: 0
  // hides the first column or the second row, whose cells then print
  // nothing; the totals still count them.
  const struct {
    // Event is the attribute added to the cross-tab and Procedure the script code it names. With
    // column 0 at width 0, North reads 20 and 30: the hidden 10 is still in the total. With row 1
    // at height 0, the bottom line keeps 22, 21 and 43 although South is gone.
    const char* Event;
    const char* Procedure;
    std::vector<const char*> Lines;
    const char* Hidden;
  } cases[] = {
      {"OnCalcWidth=\"Cross1CalcSize\"",
       "procedure Cross1CalcSize(ColumnIndex: Integer; ColumnValues: Variant; var Width: Extended);"
       "&#13;&#10;begin&#13;&#10;  if ColumnIndex = 0 then Width := 0;&#13;&#10;end;",
       {R"(North\s+20\s+30)", R"(Grand Total\s+21\s+43)"},
       "2020"},
      {"OnCalcHeight=\"Cross1CalcSize\"",
       "procedure Cross1CalcSize(RowIndex: Integer; RowValues: Variant; var Height: Extended);"
       "&#13;&#10;begin&#13;&#10;  if RowIndex = 1 then Height := 0;&#13;&#10;end;",
       {R"(North\s+10\s+20\s+30)", R"(Grand Total\s+22\s+21\s+43)"},
       "South"},
  };
  int32_t handle = 33;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Event);
    QString source = QString::fromUtf8(ScriptTemplate);
    source.replace(QStringLiteral("OnBeforePrint=\"Cross1OnBeforePrint\""),
                   QStringLiteral("OnBeforePrint=\"Cross1OnBeforePrint\" ") + QString::fromUtf8(c.Event));
    // The new procedure has to stand before the main block, so the block is replaced by the
    // procedure followed by the same block. The procedure lands inside an XML attribute, hence its
    // line breaks are written as character references.
    source.replace(QStringLiteral("&#13;&#10;begin&#13;&#10;end."),
                   QStringLiteral("&#13;&#10;") + QString::fromUtf8(c.Procedure) +
                       QStringLiteral("&#13;&#10;&#13;&#10;begin&#13;&#10;end."));
    VlInstance* vl = Init(nullptr, handle++, 0);
    ASSERT_NE(vl, nullptr);
    ASSERT_EQ(LoadFromString(vl, source.toUtf8().constData()), 1);
    ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
    const QString text = ExportedText(vl);
    for (const char* line : c.Lines)
      EXPECT_TRUE(text.contains(QRegularExpression(QString::fromLatin1(line)))) << line << "\n"
                                                                                << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromLatin1(c.Hidden))) << text.toStdString();
    Destroy(vl);
  }
}

// Checks where the table breaks and what the second piece repeats. At 90 units a column, the row
// header and six columns take 630 of the 718 units; a seventh column would need 720, so C17 starts
// the next page. The names begin at C11 so that sorting them as text keeps the order of the
// numbers.
TEST(CrossTabReport, AWideTableGoesOnAsASecondPieceWithTheRowHeaderAgain)
{
  // Rows North and South by eleven columns C11 .. C21, each 90 wide: with
  // the row header about one and a half pages of 718 units.
  const char* const source = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport ScriptText.Text="procedure Cross1OnBeforePrint(Sender: TObject);&#13;&#10;var i: Integer;&#13;&#10;begin&#13;&#10;  for i := 1 to 11 do&#13;&#10;  begin&#13;&#10;    Cross1.AddValue(['North'], ['C' + IntToStr(i + 10)], [i]);&#13;&#10;    Cross1.AddValue(['South'], ['C' + IntToStr(i + 10)], [100 + i]);&#13;&#10;  end;&#13;&#10;end;&#13;&#10;&#13;&#10;begin&#13;&#10;end.">
  <TvlxReportPage Name="Page1" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TvlxReportSummary Name="Summary1" Top="60" Width="700" Height="40">
      <TvlxCrossView Name="Cross1" Width="400" Height="40" MinWidth="90" MaxWidth="90" OnBeforePrint="Cross1OnBeforePrint"/>
    </TvlxReportSummary>
  </TvlxReportPage>
</TvlxReport>
)";
  VlInstance* vl = Init(nullptr, 35, 0);
  ASSERT_EQ(LoadFromString(vl, source), 1);
  ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
  // The form feed after the last page would leave an empty entry, which SkipEmptyParts drops. The
  // size is asserted because the lines below index pages 0 and 1.
  const QStringList pages = ExportedText(vl).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 2);
  // The closing \s*$ shows that no further cell follows on the line, and the leading ^\s* that the
  // row header opens the second piece. North adds up 1 to 11, which is 66; South is 100 more in
  // eleven columns, 1166; together they make 1232.
  const struct {
    int Page;
    const char* Line;
  } lines[] = {
      {0, R"(C11\s+C12\s+C13\s+C14\s+C15\s+C16\s*$)"},
      {0, R"(North\s+1\s+2\s+3\s+4\s+5\s+6\s*$)"},
      {0, R"(South\s+101\s+102\s+103\s+104\s+105\s+106\s*$)"},
      {1, R"(C17\s+C18\s+C19\s+C20\s+C21\s+Grand Total\s*$)"},
      {1, R"(^\s*North\s+7\s+8\s+9\s+10\s+11\s+66\s*$)"},
      {1, R"(^\s*South\s+107\s+108\s+109\s+110\s+111\s+1166\s*$)"},
      {1, R"(^\s*Grand Total\s+114\s+116\s+118\s+120\s+122\s+1232\s*$)"},
  };
  for (const auto& l : lines) {
    // Without MultilineOption, ^ and $ would match only at the ends of the whole page text instead
    // of at its lines.
    const QRegularExpression line(QString::fromLatin1(l.Line), QRegularExpression::MultilineOption);
    EXPECT_TRUE(pages[l.Page].contains(line)) << l.Line << "\n" << pages[l.Page].toStdString();
  }
  EXPECT_FALSE(pages[0].contains(QStringLiteral("C17")));
  Destroy(vl);
}

// Looks up each cross-tab class by exact comparison, so an entry for one does not count for the
// other. The count must be 1: a missing entry gives 0 and a double registration 2, and both fail.
TEST(CrossTabReport, TheLibraryRegistersTheEditorOfBothCrossTabs)
{
  VlInstance* vl = Init(nullptr, 36, 0);
  ASSERT_NE(vl, nullptr);
  for (velmora::TClass c : {velmora::TvlxCrossView::StaticClass(), velmora::TvlxDBCrossView::StaticClass()}) {
    int found = 0;
    velmora::TvlxComponentEditorCollection* editors = velmora::vlxComponentEditorRegistry();
    for (int i = 0; i < editors->Count(); ++i)
      found += editors->GetItem(i)->ComponentClass == c &&
               editors->GetItem(i)->ComponentEditor == velmora::TvlxCrossEditor::StaticClass();
    EXPECT_EQ(found, 1) << c->ClassName().toStdString();
  }
  Destroy(vl);
}
