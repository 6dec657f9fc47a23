#include <gtest/gtest.h>

#include "core/vlxMemo.h"
#include "export/vlxExportCSV.h"
#include "export/vlxExportStrings.h"
#include "platform/base/Streams.h"
#include "tests/support/TestSupport.h"

using namespace velmora;

namespace {

struct CsvPage {
  std::vector<std::unique_ptr<TvlxMemoView>> Views;
  TvlxMemoView* Memo(Extended left, Extended top, Extended width, Extended height, const QString& text)
  {
    Views.push_back(std::make_unique<TvlxMemoView>(nullptr));
    TvlxMemoView* view = Views.back().get();
    view->SetBounds(left, top, width, height);
    view->SetText(text);
    return view;
  }
};

QByteArray exportCsv(TvlxCSVExport& filter, const CsvPage& page)
{
  TMemoryStream out;
  filter.Stream = &out;
  EXPECT_TRUE(filter.Start());
  filter.StartPage(nullptr, 0);
  for (const auto& view : page.Views)
    filter.ExportObject(view.get());
  filter.FinishPage(nullptr, 0);
  filter.Finish();
  filter.Stream = nullptr;
  return out.Bytes();
}

// The rows python's csv module reads from UTF-8 CSV bytes, as JSON.
std::string pythonRows(const QByteArray& Csv)
{
  const test::ToolResult result = test::runTool(
      "python3",
      {"-c",
       "import csv,sys,json; print(json.dumps(list(csv.reader(sys.stdin.buffer.read().decode('utf-8')"
       ".splitlines(True)))))"},
      Csv);
  EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
  return QString::fromUtf8(result.out).trimmed().toStdString();
}

// A row A | B (two columns) | C;D, and a row below that splits B's columns.
CsvPage spanningPage()
{
  CsvPage page;
  page.Memo(0, 0, 100, 20, "A");
  page.Memo(100, 0, 200, 20, "B");
  page.Memo(300, 0, 100, 20, "C;D");
  page.Memo(200, 20, 100, 20, "E");
  return page;
}

TEST(CSVExport, SpanningObjectKeepsTheColumnsAligned)
{
  struct Case {
    const char* Separator;
    QByteArray Expected;
  };
  // E stands in the third column: the empty cells before and after it are
  // empty fields.
  const Case cases[] = {
      {";", "A;B;;\"C;D\"\r\n;;E;\r\n"},
      {"||", "A||B||||C;D\r\n||||E||\r\n"},  // the whole separator after every field
  };
  for (const Case& c : cases) {
    TvlxCSVExport filter(nullptr);
    filter.SetSeparator(QString::fromLatin1(c.Separator));
    const CsvPage page = spanningPage();
    EXPECT_EQ(exportCsv(filter, page), c.Expected) << c.Separator;
  }
}

TEST(CSVExport, FieldEncoding)
{
  struct Case {
    bool NoSysSymbols, ForcedQuotes;
    QByteArray Text, Field;
  };
  const Case cases[] = {
      // A line break is a blank between words, never nothing.
      {true, false, "x\r\ny\r\n", "x y;"},
      {true, false, "wrap \r\nhere\nand\rthere", "wrap here and there;"},
      {false, false, "x\r\ny\r\n", "\"x\r\ny\";"},
      {true, false, "say \"hi\"", "\"say \"\"hi\"\"\";"},
      {true, true, "plain", "\"plain\";"},
      {true, true, "", ";"},
      {true, false, "a;b", "\"a;b\";"},
      {false, false, "tab\there", "\"tab\there\";"},
  };
  for (const Case& c : cases) {
    TvlxCSVExport filter(nullptr);
    filter.SetSeparator(QStringLiteral(";"));
    filter.SetNoSysSymbols(c.NoSysSymbols);
    filter.SetForcedQuotes(c.ForcedQuotes);
    EXPECT_EQ(filter.EncodeField(c.Text), c.Field) << c.Text.toStdString();
  }
}

TEST(CSVExport, PythonReadsTheRowsBack)
{
  if (!test::haveTool("python3")) GTEST_SKIP() << "python3 missing";
  TvlxCSVExport filter(nullptr);
  filter.SetSeparator(QStringLiteral(","));
  filter.SetNoSysSymbols(false);
  // Bytes in the library's ANSI code page (UTF-8 unless the host sets one).
  CsvPage page;
  page.Memo(0, 0, 200, 20, QStringLiteral("Name, first"));
  page.Memo(200, 0, 200, 20, QStringLiteral("He said \"yes\""));
  page.Memo(0, 20, 200, 40, QStringLiteral("two\r\nlines"));
  page.Memo(200, 20, 200, 40, QStringLiteral("Grüße"));
  EXPECT_EQ(pythonRows(exportCsv(filter, page)),
            R"([["Name, first", "He said \"yes\""], ["two\r\nlines", "Gr\u00fc\u00dfe"]])");
}

// A row whose left cells are empty keeps its values in their columns, as
// python's csv module reads them; a row no object reaches is an empty line.
TEST(CSVExport, EmptyCellsAreEmptyFields)
{
  if (!test::haveTool("python3")) GTEST_SKIP() << "python3 missing";
  TvlxCSVExport filter(nullptr);
  filter.SetSeparator(QStringLiteral(","));
  CsvPage page;
  page.Memo(0, 0, 100, 20, QStringLiteral("Name"));
  page.Memo(100, 0, 100, 20, QStringLiteral("City"));
  page.Memo(200, 0, 100, 20, QStringLiteral("Total"));
  page.Memo(200, 20, 100, 20, QStringLiteral("17"));
  page.Memo(100, 40, 100, 20, QStringLiteral("Paris"));
  page.Memo(0, 80, 100, 20, QStringLiteral("Ann"));
  EXPECT_EQ(pythonRows(exportCsv(filter, page)),
            R"([["Name", "City", "Total"], ["", "", "17"], ["", "Paris", ""], [], ["Ann", "", ""]])");
}

TEST(CSVExport, DescriptionAndDefaults)
{
  vlxExportStringsStartup();
  TvlxCSVExport filter(nullptr);
  EXPECT_EQ(filter.GetDescription(), QStringLiteral("CSV file"));
  EXPECT_EQ(filter.DefaultExt, QStringLiteral(".csv"));
  EXPECT_EQ(filter.FilterDesc, QStringLiteral("CSV file (*.csv)|*.csv"));
  EXPECT_TRUE(filter.NoSysSymbols());
  EXPECT_FALSE(filter.ForcedQuotes());
  EXPECT_FALSE(filter.Start());  // neither a file name nor a stream
}

}  // namespace
