/*
 * Fills sheets with cells, merges, widths, breaks and pictures, then checks both what the sheet
 * object holds and the records it writes. The record tests take the bytes of biffStream, cut them
 * up with biffRecords and compare sizes and bodies with values worked out by hand; two tests go on
 * to a saved file that xlrd or LibreOffice must read. Strings and pictures are registered in the
 * workbook first, because cells and shapes carry what it returns for them. A filled sheet is moved
 * into the workbook before the stream is written.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>

#include "BiffTestSupport.h"
#include "export/biff/vlxBIFFSheet.h"
#include "export/biff/vlxBIFFWorkbook.h"
#include "export/biff/vlxEscher.h"
#include "platform/base/Streams.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Record types as they stand in the first two bytes of a record, low byte first.
constexpr uint16_t RowId = 0x0208;
constexpr uint16_t DbCellId = 0x00D7;
constexpr uint16_t DimensionsId = 0x0200;
constexpr uint16_t MergeCellsId = 0x00E5;
constexpr uint16_t ColInfoId = 0x007D;
constexpr uint16_t BlankId = 0x0201;

// The workbook's stream with one sheet filled by Fill.
QByteArray oneSheet(const std::function<void(TBiffWorkbook&, TBiffSheet&)>& Fill)
{
  // Fill runs while this function still owns the sheet. AddSheet takes the pointer over, so sheet
  // must not be used after the move.
  TBiffWorkbook book;
  auto sheet = std::make_unique<TBiffSheet>(&book);
  Fill(book, *sheet);
  book.AddSheet(std::move(sheet));
  return biffStream(book);
}

// The value of each cell is its own row number, and all of them go to column 0.
void addNumbers(TBiffSheet& Sheet, std::initializer_list<int> Rows)
{
  for (int row : Rows)
    Sheet.AddCell(std::make_unique<TBiffNumberCell>(row, 0, row));
}

// Comma-separated, double quotes, UTF-8.
const QString CsvUtf8 = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76");

QByteArray pngPicture(QColor Colour)
{
  // Two colours give two different byte arrays and one colour gives the same bytes again, which is
  // what the image count in the LibreOffice test relies on.
  QImage image(16, 8, QImage::Format_RGB32);
  image.fill(Colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

TEST(BiffSheet, RowBlocksEndWithDbCell)
{
  // A block covers 32 row numbers, missing rows included. Rows 0, 1, 40 and 41 fall into 0..31 and
  // 32..63 and give blocks of 2 and 2; rows 0, 31 and 32 give 2 and 1.
  struct Case {
    std::initializer_list<int> rows;
    std::vector<int> blocks;  // rows per block
  };
  for (const Case& c :
       {Case{{0, 1, 40, 41}, {2, 2}}, Case{{0, 31}, {2}}, Case{{0, 31, 32}, {2, 1}}, Case{{5}, {1}}}) {
    const QByteArray stream = oneSheet([&](TBiffWorkbook&, TBiffSheet& s) { addNumbers(s, c.rows); });
    std::vector<int> blocks;
    std::vector<qsizetype> rowOffsets;  // ROW records since the last DBCELL
    for (const TRecordInfo& r : biffRecords(stream)) {
      if (r.id == RowId) rowOffsets.push_back(r.offset);
      if (r.id != DbCellId) continue;
      // front() below needs at least one ROW record, so a DBCELL that closes no rows ends the test
      // here.
      ASSERT_FALSE(rowOffsets.empty());
      // The DBCELL points back at its block's first ROW record and has an
      // entry per row.
      EXPECT_EQ(le32(r.body, 0), uint32_t(r.offset - rowOffsets.front()));
      // Four bytes hold the distance back and two more go to each row, so a block of two rows has
      // a body of 8 bytes.
      EXPECT_EQ(r.size, 4 + 2 * int(rowOffsets.size()));
      blocks.push_back(int(rowOffsets.size()));
      // The next DBCELL is measured from the first ROW of its own block.
      rowOffsets.clear();
    }
    EXPECT_EQ(blocks, c.blocks);
  }
}

TEST(BiffSheet, CellsAreFiledInRowOrder)
{
  // Cells arrive for rows 10, 2, 10, 10. Row(i) counts the rows that exist in ascending order, so
  // Row(1) is row 10 and not row 1.
  TBiffWorkbook book;
  TBiffSheet sheet(&book);
  sheet.AddCell(std::make_unique<TBiffNumberCell>(10, 3, 1));
  sheet.AddCell(std::make_unique<TBiffNumberCell>(2, 1, 2));
  sheet.AddCell(std::make_unique<TBiffNumberCell>(10, 5, 3));
  sheet.AddCell(std::make_unique<TBiffNumberCell>(10, 1, 4));
  ASSERT_EQ(sheet.RowsCount(), 2);
  EXPECT_EQ(sheet.Row(0)->Row, 2);
  EXPECT_EQ(sheet.Row(1)->Row, 10);
  // Columns came in as 3, 5, 1, so the first column has to move down after it was set.
  EXPECT_EQ(sheet.Row(1)->FirstCol, 1);
  EXPECT_EQ(sheet.Row(1)->LastCol, 5);
  EXPECT_EQ(sheet.Row(1)->Cells.size(), 3u);
  EXPECT_EQ(sheet.Bounds.FirstRow, 2);
  EXPECT_EQ(sheet.Bounds.LastRow, 10);
  EXPECT_EQ(sheet.Bounds.FirstCol, 1);
  EXPECT_EQ(sheet.Bounds.LastCol, 5);
  // Row 7 has no cells yet. Setting its height creates it in sorted place between 2 and 10, with
  // one blank cell in column 0 to carry it.
  sheet.SetRowHeight(7, 500);
  ASSERT_EQ(sheet.RowsCount(), 3);
  EXPECT_EQ(sheet.Row(1)->Row, 7);
  EXPECT_EQ(sheet.Row(1)->Height, 500);
  EXPECT_EQ(sheet.Row(1)->Cells.size(), 1u);
  EXPECT_EQ(sheet.Row(1)->Cells[0]->Col, 0);
  // Row 10 exists already, so just its height changes and no blank cell joins its three.
  sheet.SetRowHeight(10, 300);
  EXPECT_EQ(sheet.Row(2)->Height, 300);
  EXPECT_EQ(sheet.Row(2)->Cells.size(), 3u);
}

TEST(BiffSheet, EmptySheetAndRecordLayouts)
{
  const QByteArray empty = oneSheet([](TBiffWorkbook&, TBiffSheet&) {});
  const auto dims = biffRecords(empty, DimensionsId);
  ASSERT_EQ(dims.size(), 1u);
  // DIMENSIONS is written for a sheet without cells too, with an all-zero body, while the row
  // records are left out.
  EXPECT_EQ(dims[0].body, QByteArray(14, '\0'));
  EXPECT_TRUE(biffRecords(empty, RowId).empty());
  EXPECT_TRUE(biffRecords(empty, DbCellId).empty());

  const QByteArray stream = oneSheet([](TBiffWorkbook&, TBiffSheet& s) {
    auto info = std::make_unique<TBiffColInfo>();
    // First and Last are both inclusive: the same number in both describes one column.
    info->First = info->Last = 3;
    info->Hidden = true;
    info->Collapsed = true;
    info->Outline = 2;
    info->Width = 1000;
    s.AddColInfo(std::move(info));
    s.SetRowHeight(4, 600);
  });
  const auto cols = biffRecords(stream, ColInfoId);
  ASSERT_EQ(cols.size(), 1u);
  // The options word joins three settings: 0x0001 for hidden, outline level 2 shifted to 0x0200,
  // and 0x1000 for collapsed, together 0x1201.
  EXPECT_EQ(le16(cols[0].body, 8), 0x1201);
  const auto blanks = biffRecords(stream, BlankId);
  ASSERT_EQ(blanks.size(), 1u);
  // The blank cell that SetRowHeight put in: row 4, column 0, cell format 15, each as two bytes
  // with the low one first.
  EXPECT_EQ(blanks[0].body, QByteArray::fromHex("040000000F00"));
  const auto rows = biffRecords(stream, RowId);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(le16(rows[0].body, 6), 600);
  // The low word 0x0140 holds 0x0040, a height set by hand, and 0x0100, a bit that is set in ROW
  // records; the high word is cell format 15.
  EXPECT_EQ(le32(rows[0].body, 12), 0x000F0140u);
}

TEST(BiffSheet, CellsPastTheLimitsAreRefusedNotTruncated)
{
  TBiffWorkbook book;
  TBiffSheet sheet(&book);
  sheet.Name = "Data";
  sheet.AddCell(std::make_unique<TBiffNumberCell>(0, 0, 1));
  // Rows and columns are passed from 0 but named from 1 in the message, so row 65536 is reported
  // as 65537. When both are too large, as in the last case, the message names the row limit.
  struct Case {
    int row;
    int col;
    const char* message;
  };
  for (const Case& c :
       {Case{65536, 0,
             "Sheet \"Data\": the cell in row 65537, column 1 lies past the last row of a sheet (65,536)"},
        Case{3, 256,
             "Sheet \"Data\": the cell in row 4, column 257 lies past the last column of a sheet (256)"},
        Case{70000, 300,
             "Sheet \"Data\": the cell in row 70001, column 301 lies past the last row of a sheet "
             "(65,536)"}}) {
    try {
      sheet.AddCell(std::make_unique<TBiffNumberCell>(c.row, c.col, 2));
      // Reached if AddCell accepts the cell; without it a missing exception would go unnoticed.
      ADD_FAILURE() << "accepted row " << c.row << " column " << c.col;
    } catch (const EBiffSheetLimit& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // A range is given as first column, first row, last column, last row, so here just the last row
  // is one too many.
  EXPECT_THROW(sheet.MergeCells({0, 65535, 1, 65536}), EBiffSheetLimit);
  EXPECT_THROW(sheet.AddPageBreak(65536), EBiffSheetLimit);
  // Nothing of them reached the sheet: the first cell is still alone.
  ASSERT_EQ(sheet.RowsCount(), 1);
  // The refusal has to come before anything is stored: neither a cell nor wider bounds may remain
  // from the attempts.
  EXPECT_EQ(sheet.Row(0)->Cells.size(), 1u);
  EXPECT_EQ(sheet.Bounds.LastRow, 0);
  EXPECT_EQ(sheet.Bounds.LastCol, 0);
  // The last row and column themselves are fine.
  sheet.AddCell(std::make_unique<TBiffNumberCell>(65535, 255, 3));
  EXPECT_EQ(sheet.LastRowIndex(), 65535);
}

TEST(BiffSheet, XlrdReadsMergesWidthsHeightsAndBreaks)
{
  TBiffWorkbook book;
  auto sheet = std::make_unique<TBiffSheet>(&book);
  // 2000 merges are more than one MERGECELLS record takes, so the list must be divided: 1026 in
  // the first record and 974 in the second.
  for (int i = 0; i < 2000; ++i) {
    sheet->AddCell(std::make_unique<TBiffNumberCell>(i, 0, i));
    sheet->MergeCells({0, i, 1, i});
  }
  sheet->MergeCells({5, 5, 5, 5});  // a single cell: ignored
  sheet->SetColWidth(0, 5000);
  sheet->SetColWidth(2, 300);
  sheet->SetColWidth(255, 300);  // ignored
  sheet->SetRowHeight(3, 720);
  sheet->AddPageBreak(10);
  sheet->AddPageBreak(20);
  book.AddSheet(std::move(sheet));
  const QByteArray stream = biffStream(book);
  const auto merges = biffRecords(stream, MergeCellsId);
  ASSERT_EQ(merges.size(), 2u);
  // The first two bytes of the body count the ranges in this record, not in the whole sheet.
  EXPECT_EQ(le16(merges[0].body, 0), 1026);
  EXPECT_EQ(le16(merges[1].body, 0), 974);

  QTemporaryDir dir;
  const QJsonObject result = readJson("xls_read.py", {saveWorkbook(stream, dir)});
  const QJsonObject first = result["sheets"][0].toObject();
  EXPECT_EQ(first["nrows"].toInt(), 2000);
  const QJsonArray merged = first["merged"].toArray();
  ASSERT_EQ(merged.size(), 2000);
  EXPECT_EQ(merged[7].toArray(), QJsonArray({7, 8, 0, 2}));  // rows 7..7, columns 0..1, half-open
  // Column 1 never got a width and column 255 was refused, so neither may appear here.
  EXPECT_EQ(first["colwidths"].toObject(), QJsonObject({{"0", 5000}, {"2", 300}}));
  EXPECT_EQ(first["rowheights"]["3"].toInt(), 720);
  const QJsonArray breaks = first["hbreaks"].toArray();
  ASSERT_EQ(breaks.size(), 2);
  // A break is read as the row, then the first and last column it spans.
  EXPECT_EQ(breaks[0].toArray(), QJsonArray({10, 0, 254}));
  EXPECT_EQ(breaks[1].toArray(), QJsonArray({20, 0, 254}));
}

// LibreOffice opens the file as it is (a file it had to repair would not
// convert this way) and shows the values, computed formulas and pictures.
TEST(BiffSheet, LibreOfficeConvertsTheWorkbook)
{
  if (!haveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
  TBiffWorkbook book;
  // Kept outside the loop so that both sheets register the very same bytes.
  const QByteArray red = pngPicture(Qt::red);
  for (int s = 0; s < 2; ++s) {
    auto sheet = std::make_unique<TBiffSheet>(&book);
    sheet->Name = QStringLiteral("Page %1").arg(s + 1);
    // A text cell holds no text of its own, just the index AddString gives for the shared string
    // table.
    sheet->AddCell(std::make_unique<TBiffTextCell>(0, 0, book.AddString(QStringLiteral("Name"))));
    sheet->AddCell(std::make_unique<TBiffTextCell>(0, 1, book.AddString(QStringLiteral("Value"))));
    sheet->AddCell(std::make_unique<TBiffTextCell>(1, 0, book.AddString(QStringLiteral("Åsa \"quoted\""))));
    sheet->AddCell(std::make_unique<TBiffNumberCell>(1, 1, 2.5));
    sheet->AddCell(std::make_unique<TBiffTextCell>(2, 0, book.AddString(QStringLiteral("Ωmega"))));
    sheet->AddCell(std::make_unique<TBiffNumberCell>(2, 1, 4));
    // =SUM(B2:B3): the area, then SUM with one argument.
    sheet->AddCell(std::make_unique<TBiffFormulaCell>(3, 1,
                                                      QByteArray::fromHex("25"
                                                                          "0100"
                                                                          "0200"
                                                                          "01C0"
                                                                          "01C0"
                                                                          "42"
                                                                          "01"
                                                                          "0400")));
    sheet->MergeCells({0, 4, 1, 4});
    sheet->AddCell(std::make_unique<TBiffTextCell>(4, 0, book.AddString(QStringLiteral("merged"))));
    TEscherShape* shape = sheet->AddDrawing();
    // The first sheet shows red twice, the second blue and red: four shapes on two stored images,
    // since equal bytes are stored once.
    shape->Image = book.AddBitmap(escherBlipPNG, s == 0 ? red : pngPicture(Qt::blue));
    shape->Pos = {3, 1, 5, 4, 0, 0, 0, 0};
    TEscherShape* again = sheet->AddDrawing();
    again->Image = book.AddBitmap(escherBlipPNG, red);
    again->Pos = {6, 1, 7, 3, 0, 0, 0, 0};
    book.AddSheet(std::move(sheet));
  }
  EXPECT_EQ(book.Escher().ImageCount(), 2);
  QTemporaryDir dir;
  const QString path = saveWorkbook(biffStream(book), dir);

  const QByteArray csv = convertWithLibreOffice(path, CsvUtf8, dir);
  // The formula cell is written with a cached result of 0.0, so 6.5 (2.5 + 4) proves that
  // LibreOffice computed it. The CSV holds the first sheet alone, and the covered half of the
  // merged cell comes out empty.
  EXPECT_EQ(csv, "Name,Value\n\"Åsa \"\"quoted\"\"\",2.5\nΩmega,4\n,6.5\nmerged,\n");

  const QByteArray fods = convertWithLibreOffice(path, "fods", dir);
  EXPECT_TRUE(fods.contains("table:name=\"Page 1\""));
  EXPECT_TRUE(fods.contains("table:name=\"Page 2\""));
  // One formula and one merge per sheet, hence 2 of each over the two sheets; the pictures below
  // count once per shape.
  EXPECT_EQ(fods.count("table:formula=\"of:=SUM([.B2:.B3])\""), 2);
  EXPECT_EQ(fods.count("table:number-columns-spanned=\"2\""), 2);
  EXPECT_EQ(fods.count("<draw:image"), 4) << fods.left(200).constData();
}

TEST(BiffSheet, CellRecords)
{
  struct Case {
    // A function that makes the cell, because an initializer list copies its elements and a
    // unique_ptr cannot be copied.
    std::function<std::unique_ptr<TBiffCell>()> make;
    uint16_t id;
    QByteArray body;
  };
  // Each body starts with row 1, column 2 and the cell format: 0x14 is the 20 passed in, 0x0F the
  // 15 used when none is given. Then comes the content, such as 1.5 as an eight-byte double,
  // string index 7, or the formula's three bytes behind their length.
  const QList<Case> cases = {
      {[] { return std::make_unique<TBiffCell>(1, 2, 20); }, 0x0201, QByteArray::fromHex("010002001400")},
      {[] { return std::make_unique<TBiffNumberCell>(1, 2, 1.5); }, 0x0203,
       QByteArray::fromHex("010002000F00"
                           "000000000000F83F")},
      {[] { return std::make_unique<TBiffTextCell>(1, 2, 7); }, 0x00FD,
       QByteArray::fromHex("010002000F00"
                           "07000000")},
      // The cached result 0.0, and the flags that make readers compute it.
      {[] { return std::make_unique<TBiffFormulaCell>(1, 2, QByteArray::fromHex("1E0500")); }, 0x0006,
       QByteArray::fromHex("010002000F00"
                           "0000000000000000"
                           "0300"
                           "00000000"
                           "0300"
                           "1E0500")},
  };
  for (const Case& c : cases) {
    TBiffStream stream(false);
    c.make()->Flush(stream);
    const auto records = biffRecords([&] {
      TMemoryStream out;
      stream.SaveToStream(out);
      return out.Bytes();
    }());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, c.id);
    // Compared as hex text so that a failure prints readable bytes.
    EXPECT_EQ(records[0].body.toHex(), c.body.toHex());
  }
}
