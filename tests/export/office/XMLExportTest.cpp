// The Excel XML export through the export driver: the workbook xmllint
// reads, LibreOffice converts (numbers stay numbers), worksheets of a fixed
// number of rows, escaped texts and the number cells a text makes.
#include <gtest/gtest.h>

#include "OfficeTestSupport.h"
#include "core/vlxView.h"
#include "export/office/vlxExportXML.h"
#include "export/office/vlxExportXMLDialog.h"
#include "export/vlxExportStrings.h"
#include "platform/base/Files.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ModalDialog.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Left edge, width and height are fixed, so callers must give tops at least 20 apart to keep the
// memos from overlapping. Decimal sets the separator the text is written with, not the one
// expected in the file: with "," the text "-1 234,56" has to come out as -1234.56.
TvlxMemoView* NumberMemo(TvlxBand* Band, const QString& Name, Extended Top, const QString& Text,
                         const char* Decimal)
{
  TvlxMemoView* memo = AddMemo(Band, Name, 220, Top, 100, 20, Text);
  memo->DisplayFormat()->SetKind(fkNumeric);
  memo->DisplayFormat()->SetDecimalSeparator(QString::fromLatin1(Decimal));
  memo->DisplayFormat()->SetFormatStr(QStringLiteral("%2.2n"));
  return memo;
}

}  // namespace

TEST(XMLExport, WorkbookReadByXmllintAndLibreOffice)
{
  TOfficeReport r(2, [](TvlxBand* Band, int Page) {
    AddMemo(Band, "Name", 0, 0, 200, 20, QStringLiteral("A & B <page %1>").arg(Page + 1))
        ->Font()
        ->SetName(QStringLiteral("Sans & Serif"));
    NumberMemo(Band, "Amount", 0, QStringLiteral("-1 234,56"), ",");
    AddMemo(Band, "Lines", 0, 30, 200, 40, QStringLiteral("first\nsecond"));
  });
  r.report.ReportOptions()->SetName(QStringLiteral("Sales & \"Costs\""));
  r.report.ReportOptions()->SetAuthor(QStringLiteral("<Ann>"));
  TvlxXMLExport filter(nullptr);
  filter.SetSplit(ssRPages);
  filter.SetCreator(QStringLiteral("Smith & Sons"));
  // ASSERT rather than EXPECT, because everything below reads the file this call writes.
  ASSERT_TRUE(r.Export(filter, "book.xls"));
  const QByteArray book = LoadFileBytes(r.Path("book.xls"));
  EXPECT_EQ(XmlLintErrors(book), QByteArray()) << book.left(3000).constData();
  // Compared from the first byte, CRLF line ends included. The mso-application instruction is what
  // lets Windows open a plain XML file in Excel.
  EXPECT_TRUE(book.startsWith("<?xml version=\"1.0\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"));
  EXPECT_TRUE(book.contains("<Title>Sales &amp; &quot;Costs&quot;</Title>"));
  EXPECT_TRUE(book.contains("<Author>&lt;Ann&gt;</Author>"));
  EXPECT_TRUE(book.contains("ss:FontName=\"Sans &amp; Serif\""));
  // Both pages come from Page1: one worksheet of that name.
  EXPECT_TRUE(book.contains("<Worksheet ss:Name=\"Page1\">"));
  EXPECT_TRUE(book.contains("<?vl-application created=\"Smith &amp; Sons\"?>"));
  EXPECT_TRUE(book.contains("<Data ss:Type=\"Number\">-1234.56</Data>"));
  EXPECT_TRUE(book.contains("<Data ss:Type=\"String\">first&#10;second</Data>"));
  // The workbook's elements are in a namespace, so an unprefixed name in XPath would match
  // nothing. The queries compare local-name() instead.
  EXPECT_EQ(XPath(book, "count(//*[local-name()='Worksheet'])"), "1");

  // The skip comes only here, so the checks on the raw XML above have already run on a machine
  // without LibreOffice.
  if (!haveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
  const QByteArray fods = convertWithLibreOffice(r.Path("book.xls"), "fods", r.Dir);
  // The predicate takes cells that show -1234.56 or carry a value attribute. string() then reduces
  // the matches to the first one in document order.
  const QByteArray value = XPath(
      fods,
      "string(//*[local-name()='table-cell'][*[local-name()='p']='-1234.56' or @*[local-name()='value']]"
      "/@*[local-name()='value-type'])");
  EXPECT_EQ(value, "float") << fods.left(2000).constData();
  // Reads the stored value, which always has a decimal point, while the text shown in the cell can
  // follow the locale.
  EXPECT_EQ(XPath(fods,
                  "string((//*[local-name()='table-cell'][@*[local-name()='value-type']='float'])[1]"
                  "/@*[local-name()='value'])"),
            "-1234.56");
}

// A worksheet every 50 rows: 120 rows give sheets of 50, 50 and 20, each
// but the last ending with a row break at row 50.
TEST(XMLExport, RowsCountGivesSheetsOfThatManyRows)
{
  // Each page holds 40 memos of height 20, which fill 800 exactly, and 3 pages of 40 make the 120
  // rows.
  TOfficeReport r(
      3,
      [](TvlxBand* Band, int Page) {
        for (int i = 0; i < 40; ++i)
          AddMemo(Band, QStringLiteral("M%1").arg(i), 0, i * 20, 200, 20,
                  QStringLiteral("p%1 r%2").arg(Page).arg(i));
      },
      800);
  TvlxXMLExport filter(nullptr);
  filter.SetEmptyLines(false);
  filter.SetRowsCount(50);
  // No split mode was set: a row count above zero selects ssRowsCount by itself, and zero, further
  // down, returns it to ssNotSplit.
  EXPECT_EQ(filter.Split(), ssRowsCount);
  ASSERT_TRUE(r.Export(filter, "rows.xls"));
  const QByteArray book = LoadFileBytes(r.Path("rows.xls"));
  EXPECT_EQ(XmlLintErrors(book), QByteArray());
  EXPECT_EQ(XPath(book, "count(//*[local-name()='Worksheet'])"), "3");
  // Spelling out std::pair in the first element fixes the type of the list, so the others can be
  // bare braces. XPath counts positions from 1, and only Row elements that hold a Cell are
  // counted.
  for (const auto& [sheet, rows] : {std::pair{1, 50}, {2, 50}, {3, 20}})
    EXPECT_EQ(
        XPath(book, QStringLiteral("count((//*[local-name()='Worksheet'])[%1]//*[local-name()='Row' and "
                                   "*[local-name()='Cell']])")
                        .arg(sheet)),
        QByteArray::number(rows))
        << sheet;
  // Names are unique in a workbook.
  EXPECT_EQ(XPath(book,
                  "count(//*[local-name()='Worksheet'][@*[local-name()='Name']="
                  "preceding::*[local-name()='Worksheet']/@*[local-name()='Name']])"),
            "0");
  filter.SetRowsCount(0);
  EXPECT_EQ(filter.Split(), ssNotSplit);
}

// A cell is a number only when its whole text is one number: never an
// empty or partial Number.
TEST(XMLExport, NumberCellsOnlyForWholeNumbers)
{
  // The near misses matter most: a lone sign, a unit after the number, a second decimal separator,
  // and digits outside ASCII. U+0130 and U+0132 have the low bytes 0x30 and 0x32, so code that cut
  // characters to bytes would read "02". A no-break space between digits and blanks around the
  // number are dropped.
  const struct {
    const char* Text;
    const char* Data;
  } cases[] = {{"", "<Data ss:Type=\"String\"></Data>"},
               {"-", "<Data ss:Type=\"String\">-</Data>"},
               {"12 kg", "<Data ss:Type=\"String\">12 kg</Data>"},
               {"1,5,5", "<Data ss:Type=\"String\">1,5,5</Data>"},
               {"\u0660\u0661", "<Data ss:Type=\"String\">\u0660\u0661</Data>"},
               {"\u0130\u0132", "<Data ss:Type=\"String\">\u0130\u0132</Data>"},
               {"1\u00A0234,5", "<Data ss:Type=\"Number\">1234.5</Data>"},
               {" 42 ", "<Data ss:Type=\"Number\">42</Data>"}};
  TOfficeReport r(
      1,
      [&](TvlxBand* Band, int) {
        // The index gives each memo a unique name and its own row: eight cases at steps of 20 end
        // at 160, inside the height of 200.
        int i = 0;
        for (const auto& c : cases) {
          NumberMemo(Band, QStringLiteral("N%1").arg(i), i * 20, QString::fromUtf8(c.Text), ",");
          ++i;
        }
      },
      200);
  TvlxXMLExport filter(nullptr);
  ASSERT_TRUE(r.Export(filter, "numbers.xls"));
  const QString book = QString::fromUtf8(LoadFileBytes(r.Path("numbers.xls")));
  // The expected strings include both tags, so "-" cannot match inside a longer text. Only
  // presence is checked, not which cell holds it.
  for (const auto& c : cases)
    EXPECT_TRUE(book.contains(QString::fromUtf8(c.Data))) << c.Text;
  EXPECT_FALSE(book.contains("<Data ss:Type=\"Number\"></Data>"));
}

TEST(XMLExport, NumberFormats)
{
  // The digit after the point sets the number of zeros: "%2.3n" gives three, "%2.0n" none and no
  // point either. The n and m kinds group thousands, f does not, and the width in "%8.2f" has no
  // effect. "%2.2n" gives an empty result just as an empty format does, and "%d" gets two
  // decimals.
  const struct {
    const char* Format;
    const char* Expected;
  } cases[] = {{"%2.2n", ""},         {"%2.3n", "#,##0.000"}, {"%8.2f", "0.00"}, {"%g", "0.##"},
               {"%2.2m", "#,##0.00"}, {"%2.0n", "#,##0"},     {"", ""},          {"%d", "#,##0.00"}};
  for (const auto& c : cases)
    EXPECT_EQ(TvlxXMLExport::NumberFormat(QString::fromLatin1(c.Format)), QString::fromLatin1(c.Expected))
        << c.Format;
}

TEST(XMLExport, NoFileNameNoExport)
{
  TvlxXMLExport filter(nullptr);
  EXPECT_FALSE(filter.Start());
}

TEST(XMLExportDialog, OptionsRoundTrip)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxXMLExport filter(nullptr);
  // This also selects ssRowsCount, so the dialog must open with RowsCountRB checked, the 1 in the
  // "100" expected below.
  filter.SetRowsCount(25);
  filter.SetWysiwyg(false);
  // Queued beforehand because ShowModal does not return until the dialogs are done.
  ui->Push(SaveAs(QStringLiteral("/tmp/chosen.xls")));
  bool shown = false;
  QString seen;
  // The callback runs while the dialog is open: it first records the initial state, then changes
  // the controls. The dialog then closes with mrOk.
  WhenDialogShows<TvlxXMLExportDialog>(
      [&](TvlxXMLExportDialog& d) {
        // The first arg call fills %1 and %2 together, and each later one fills the lowest marker
        // left. The three check states become adjacent digits, 0 or 1.
        seen = QStringLiteral("%1|%2|%3%4%5|%6")
                   .arg(d.Caption(), d.RowsCountE->Text())
                   .arg(d.RowsCountRB->Checked())
                   .arg(d.WCB->Checked())
                   .arg(d.ContinuousCB->Checked())
                   .arg(d.SplitToSheetGB->Caption());
        d.RPagesRB->SetChecked(true);
        d.ContinuousCB->SetChecked(true);
      },
      mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  EXPECT_EQ(seen, QStringLiteral("Export to Excel|25|100|Split To Sheet")) << seen.toStdString();
  EXPECT_EQ(filter.Split(), ssRPages);
  // Choosing another split mode in the dialog keeps the row count, although setting a count in
  // code changes the mode.
  EXPECT_EQ(filter.RowsCount(), 25);
  EXPECT_FALSE(filter.EmptyLines());
  EXPECT_TRUE(filter.SuppressPageHeadersFooters);
  EXPECT_FALSE(filter.ExportPageBreaks());
  EXPECT_EQ(filter.FileName(), QStringLiteral("/tmp/chosen.xls"));
}
