/*
 * Checks the tables a workbook shares between its sheets: strings, fonts, number formats, cell
 * formats, colours, styles and pictures. Registering an item returns its index, an equal item
 * returns the same index again, and cells, fonts and formats refer to each other by these numbers,
 * so what is referred to is registered first. Several tests build one workbook in two ways, such
 * as page by page or merged from separate books, live or serialized, gathered or streamed, and
 * demand equal bytes. Others read records directly or have xlrd read the saved file.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <algorithm>
#include <functional>
#include <thread>

#include "BiffTestSupport.h"
#include "export/biff/vlxBIFFSheet.h"
#include "export/biff/vlxBIFFWorkbook.h"
#include "export/biff/vlxCbff.h"
#include "platform/base/Streams.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Types of the records in the workbook's global part that the tests look up.
constexpr uint16_t SstId = 0x00FC;
constexpr uint16_t WorkbookBoundSheetId = 0x0085;
constexpr uint16_t DrawingGroupId = 0x00EB;
constexpr uint16_t SupBookId = 0x01AE;
constexpr uint16_t ExternSheetId = 0x0017;
constexpr uint16_t WorkbookFilePassId = 0x002F;

// Height is in twentieths of a point, so 200 is 10 points; weight 400 is normal and 700 bold.
// Color is a palette index as AddColor returns it, not a colour value.
std::unique_ptr<TBiffFont> font(const QString& Name, int Height, uint16_t Weight = 400, uint16_t Color = 0)
{
  auto f = std::make_unique<TBiffFont>();
  f->Name = Name;
  f->Data.Height = Height;
  f->Data.Weight = Weight;
  f->Data.Color = Color;
  return f;
}

// Font and Format are indexes that AddFont and AddFormat returned earlier.
std::unique_ptr<TBiffXF> xf(int Font, int Format, TBiffXFHAlign Align = xfhaLeft)
{
  auto x = std::make_unique<TBiffXF>();
  x->Data.Font = uint16_t(Font);
  x->Data.Format = uint16_t(Format);
  x->Data.HAlign = Align;
  return x;
}

// Registers what a converted page would and fills its sheet; page 1 uses
// some of page 0's colours, fonts and strings and new ones.
void fillPage(TBiffWorkbook& Formats, TBiffSheet& Sheet, int Page)
{
  // The order follows the references: colours before the fonts that name them, fonts and number
  // format before the cell formats, and those before the cells. The first colour differs between
  // the pages, while 0x123456 is the same on both.
  const int colour = Formats.AddColor(Page == 0 ? 0x0000FF : 0x00FF00);
  const int shared = Formats.AddColor(0x123456);
  const int bold = Formats.AddFont(font(Page == 0 ? "Arial" : "Courier New", 200, 700, uint16_t(colour)));
  const int plain = Formats.AddFont(font("Times New Roman", 240, 400, uint16_t(shared)));
  const int format = Formats.AddFormat(Page == 0 ? QStringLiteral("0.00%") : QStringLiteral("#,##0.000"));
  auto framed = xf(bold, format);
  framed->Data.B = {lsThin, uint8_t(shared)};
  framed->Data.Patt = 1;
  framed->Data.PattColor = uint8_t(colour);
  framed->Data.PattBgColor = 65;
  const int first = Formats.AddXF(std::move(framed));
  // Built from the shared font, so both pages ask for the same cell format and it must be stored
  // once.
  const int second = Formats.AddXF(xf(plain, 0, xfhaRight));
  auto rich = std::make_unique<TBiffUCS>(QStringLiteral("rich %1").arg(Page), true);
  // Runs hold font indexes inside the string itself, so a string has to be renumbered too when its
  // page moves to another workbook.
  rich->AddFormat(0, uint16_t(bold));
  rich->AddFormat(2, uint16_t(plain));
  Sheet.AddCell(std::make_unique<TBiffTextCell>(0, 0, Formats.AddString(QStringLiteral("page %1").arg(Page)), first));
  Sheet.AddCell(std::make_unique<TBiffTextCell>(0, 1, Formats.AddString(QStringLiteral("every page")), second));
  Sheet.AddCell(std::make_unique<TBiffTextCell>(1, 0, Formats.AddString(std::move(rich)), second));
  Sheet.AddCell(std::make_unique<TBiffNumberCell>(1, 1, 0.5, first));
  Sheet.AddCell(std::make_unique<TBiffCell>(2, 0, second));
}

QJsonObject readBook(TBiffWorkbook& Book)
{
  // The folder can go when this returns, because readJson has parsed the script's output by then.
  QTemporaryDir dir;
  return readJson("xls_read.py", {saveWorkbook(biffStream(Book), dir)});
}

}  // namespace

TEST(BiffWorkbook, SharedStringsAreStoredOnce)
{
  TBiffWorkbook book;
  auto sheet = std::make_unique<TBiffSheet>(&book);
  const int first = book.AddString(QStringLiteral("abc"));
  const int second = book.AddString(QStringLiteral("abc"));
  const int other = book.AddString(QStringLiteral("abd"));
  // Indexes start at 0 in order of first use, and the repeated text gets the index it already has.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(other, 1);
  sheet->AddCell(std::make_unique<TBiffTextCell>(0, 0, first));
  sheet->AddCell(std::make_unique<TBiffTextCell>(1, 0, second));
  sheet->AddCell(std::make_unique<TBiffTextCell>(2, 0, other));
  book.AddSheet(std::move(sheet));
  // Counts the calls of AddString, repeats included, which here matches the three text cells.
  EXPECT_EQ(book.StringsCount(), 3);
  const auto sst = biffRecords(biffStream(book), SstId);
  ASSERT_EQ(sst.size(), 1u);
  EXPECT_EQ(le32(sst[0].body, 0), 3u);  // text cells
  EXPECT_EQ(le32(sst[0].body, 4), 2u);  // strings

  const QJsonObject read = readBook(book);
  EXPECT_EQ(read["sst"].toArray(), QJsonArray({"abc", "abd"}));
  const QJsonArray cells = read["sheets"][0]["cells"].toArray();
  EXPECT_EQ(cells[0][3].toString(), "abc");
  EXPECT_EQ(cells[1][3].toString(), "abc");
  EXPECT_EQ(cells[2][3].toString(), "abd");
}

// Pages converted each into a workbook of its own and adopted in page
// order give the workbook that takes the pages one after the other: the
// same colours, fonts, number formats, cell formats and strings (runs
// naming fonts too), numbered alike, in sheets kept as cells or already
// serialized.
TEST(BiffWorkbook, PagesConvertedApartAndAdoptedInOrderGiveTheSameStream)
{
  TBiffWorkbook direct;
  for (int page = 0; page < 2; ++page) {
    auto sheet = std::make_unique<TBiffSheet>(&direct);
    fillPage(direct, *sheet, page);
    direct.AddSheet(std::move(sheet));
  }
  TBiffWorkbook adopted;
  for (int page = 0; page < 2; ++page) {
    // A book per page, so the indexes in the cells start over each time and mean nothing in the
    // adopted workbook until they are translated.
    TBiffWorkbook own;
    auto sheet = std::make_unique<TBiffSheet>(&adopted);
    fillPage(own, *sheet, page);
    // The second sheet is turned into finished records first, so Renumber has to change indexes
    // inside written bytes and not just in cell objects.
    if (page == 1) sheet->Serialize();
    // Adopt copies the page's items into the shared tables and returns how the old numbers map to
    // new ones. Without Renumber the cells of page 1 would point at entries of page 0.
    sheet->Renumber(adopted.Adopt(own));
    adopted.AddSheet(std::move(sheet));
  }
  // Four fonts are there from the start; Arial, Times New Roman and Courier New join them, Times
  // being used by both pages. Likewise 16 cell formats stand at the start, and of the four
  // registered two are equal, which leaves 3.
  EXPECT_EQ(adopted.FontsCount(), 4 + 3);
  EXPECT_EQ(adopted.XFsCount(), 16 + 3);
  EXPECT_EQ(biffStream(adopted), biffStream(direct));
}

// The table's records hold exactly what writing its strings one by one
// gives, across many CONTINUE records (short strings gathered, long ones
// split, 16-bit ones, runs), and xlrd reads every string back.
TEST(BiffWorkbook, SharedStringTableAcrossContinueRecords)
{
  TBiffWorkbook book;
  auto sheet = std::make_unique<TBiffSheet>(&book);
  std::vector<std::unique_ptr<TBiffUCS>> expected;
  QStringList texts;
  // Runs of strings of one length, each length in turn, so that strings
  // of every size meet the end of a record at every distance.
  constexpr int Count = 12000;
  // The length grows by one every 1000 strings: i = 0 gives 4 characters, i = 11999 gives 15. The
  // number in base 36, padded with zeros, keeps the texts different from each other.
  for (int i = 0; i < Count; ++i) {
    QString text = i == 1500 ? QString(10000, QChar('l'))
                             : QString::number(i, 36).rightJustified(4 + i / 1000, QChar('0'));
    // Makes this string 16-bit while its neighbours stay 8-bit, so both widths occur in one table.
    if (i % 1001 == 0) text += QChar(0x0416);
    auto string = std::make_unique<TBiffUCS>(text, true);
    if (i % 997 == 0) string->AddFormat(1, 5);
    // AddString takes the first object away, so an equal one is kept for writing the reference.
    auto copy = std::make_unique<TBiffUCS>(text, true);
    if (i % 997 == 0) copy->AddFormat(1, 5);
    // An index equal to i also shows that no two of the strings were taken for the same.
    EXPECT_EQ(book.AddString(std::move(string)), i);
    sheet->AddCell(std::make_unique<TBiffTextCell>(i, 0, i));
    expected.push_back(std::move(copy));
    texts << text;
  }
  // The same characters with other runs are a string of their own.
  auto rich = std::make_unique<TBiffUCS>(texts[1], true);
  rich->AddFormat(0, 6);
  EXPECT_EQ(book.AddString(std::move(rich)), Count);
  expected.push_back(std::make_unique<TBiffUCS>(texts[1], true));
  expected.back()->AddFormat(0, 6);
  texts << texts[1];
  book.AddSheet(std::move(sheet));

  TBiffStream reference(false);
  TBiffRecord sst = reference.Add(SstId);
  // The first counter is the number of text cells, 12000. The second counts the strings, one more,
  // because no cell uses the last one.
  sst.WriteConst(Count, 4);
  sst.WriteConst(Count + 1, 4);
  // Writes the strings in index order with the plain method, which splits records as it goes; the
  // workbook's table must come out the same.
  for (const auto& string : expected)
    string->Flush(reference);
  TMemoryStream out;
  reference.SaveToStream(out);
  const QByteArray bytes = out.Bytes();

  const QByteArray stream = biffStream(book);
  // Twelve bytes are the record header and both counters, enough to find the table inside the
  // whole stream.
  const int from = stream.indexOf(bytes.left(12));
  ASSERT_GE(from, 0);
  EXPECT_GT(biffRecords(bytes).size(), 10u);
  // The length taken spans the CONTINUE records too, so their headers and split points are
  // compared as well.
  EXPECT_EQ(stream.mid(from, bytes.size()), bytes);

  QTemporaryDir dir;
  const QJsonObject read = readJson("xls_read.py", {saveWorkbook(stream, dir)});
  EXPECT_EQ(read["sst"].toArray(), QJsonArray::fromStringList(texts));
}

TEST(BiffWorkbook, FontsXFsFormatsAndColoursAsXlrdReadsThem)
{
  TBiffWorkbook book;
  const int red = book.AddColor(0x0000FF);
  // Palette entries that can be set start at index 8, and asking for the same colour again gives
  // the same index.
  EXPECT_EQ(red, 8);
  EXPECT_EQ(book.AddColor(0x0000FF), 8);
  EXPECT_EQ(book.AddColor(0x00FFFF), 9);  // the fixed yellow (5) is not searched
  const int arial = book.AddFont(font("Arial", 200, 700, uint16_t(red)));
  const int times = book.AddFont(font("Times New Roman", 300));
  // Four fonts exist at first, yet the next one is number 5: the file format leaves out font index
  // 4. So the count is 6 while the highest index is 6 too.
  EXPECT_EQ(arial, 5);
  EXPECT_EQ(times, 6);
  EXPECT_EQ(book.AddFont(font("Arial", 200, 700, uint16_t(red))), 5);
  EXPECT_EQ(book.FontsCount(), 6);
  // An empty format is the general one, index 0, and adds nothing; formats of one's own are
  // numbered from 164.
  EXPECT_EQ(book.AddFormat(QString()), 0);
  const int percent = book.AddFormat(QStringLiteral("0.00%"));
  EXPECT_EQ(percent, 164);
  EXPECT_EQ(book.AddFormat(QStringLiteral("0.00%")), 164);
  EXPECT_EQ(book.AddFormat(QStringLiteral("#,##0.000")), 165);
  try {
    // Asking for a fixed number that is taken must throw, as a second format under 164 would
    // change the cells that use the first.
    book.AddFormat(QStringLiteral("0.0"), 164);
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "Format #164 already exists");
  }
  const int boldRed = book.AddXF(xf(arial, percent, xfhaRight));
  const int plain = book.AddXF(xf(times, 0));
  // The first cell format after the 16 that a workbook starts with.
  EXPECT_EQ(boldRed, 16);
  EXPECT_EQ(plain, 17);
  EXPECT_EQ(book.AddXF(xf(arial, percent, xfhaRight)), 16);
  EXPECT_EQ(book.XFsCount(), 18);

  auto sheet = std::make_unique<TBiffSheet>(&book);
  sheet->AddCell(std::make_unique<TBiffNumberCell>(0, 0, 0.25, boldRed));
  sheet->AddCell(std::make_unique<TBiffTextCell>(0, 1, book.AddString("x"), plain));
  book.AddSheet(std::move(sheet));

  const QJsonObject read = readBook(book);
  const QJsonArray cells = read["sheets"][0]["cells"].toArray();
  // Element 4 of a cell is its cell format index, element 3 its value.
  EXPECT_EQ(cells[0][4].toInt(), 16);
  EXPECT_EQ(cells[1][4].toInt(), 17);
  const QJsonObject x16 = read["xfs"][16].toObject();
  EXPECT_EQ(x16["font"].toInt(), 5);
  EXPECT_EQ(x16["format"].toInt(), 164);
  // 3 is the file's code for right alignment.
  EXPECT_EQ(x16["halign"].toInt(), 3);
  const QJsonObject f5 = read["fonts"][5].toObject();
  EXPECT_EQ(f5["name"].toString(), "Arial");
  EXPECT_EQ(f5["height"].toInt(), 200);
  EXPECT_EQ(f5["weight"].toInt(), 700);
  EXPECT_EQ(f5["colour"].toInt(), 8);
  EXPECT_EQ(read["fonts"][6]["name"].toString(), "Times New Roman");
  EXPECT_EQ(read["formats"]["164"].toString(), "0.00%");
  EXPECT_EQ(read["formats"]["165"].toString(), "#,##0.000");
  // Colours are given with red in the lowest byte, so 0x0000FF reads back as 255, 0, 0.
  EXPECT_EQ(read["palette"]["8"].toArray(), QJsonArray({255, 0, 0}));
  EXPECT_EQ(read["encoding"].toString(), "utf_16_le");
}

TEST(BiffWorkbook, PaletteFillsUpThenGivesTheNearestColour)
{
  TBiffWorkbook book;
  EXPECT_EQ(book.AddColor(0x000000), 8);  // black is not matched with the fixed entry 0
  // Black took index 8, and these 55 greys fill 9 to 63, the last of the 56 entries that can be
  // set.
  for (int i = 9; i < 64; ++i)
    EXPECT_EQ(book.AddColor(0x010101 * i), i);
  // Full: the nearest by the byte-wise distance.
  EXPECT_EQ(book.AddColor(0x0A0A0B), 10);
  EXPECT_EQ(book.PaletteEntry(10), 0x0A0A0Au);
}

TEST(BiffWorkbook, OptionalGlobalsRecords)
{
  TBiffWorkbook bare;
  bare.AddSheet(std::make_unique<TBiffSheet>(&bare));
  const QByteArray plain = biffStream(bare);
  // A workbook without text, pictures, links or password writes none of these records.
  for (uint16_t id : {SstId, DrawingGroupId, SupBookId, ExternSheetId, WorkbookFilePassId})
    EXPECT_TRUE(biffRecords(plain, id).empty()) << std::hex << id;

  TBiffWorkbook linked;
  linked.AddSheet(std::make_unique<TBiffSheet>(&linked));
  // The call alone brings in both link records, even when no reference is added.
  linked.LinkTable();
  const QByteArray withLinks = biffStream(linked);
  const auto supbook = biffRecords(withLinks, SupBookId);
  ASSERT_EQ(supbook.size(), 1u);
  // One sheet, then the mark 0x0401, which says that the references point into this same workbook.
  EXPECT_EQ(supbook[0].body, QByteArray::fromHex("01000104"));
  const auto externs = biffRecords(withLinks, ExternSheetId);
  ASSERT_EQ(externs.size(), 1u);
  EXPECT_EQ(externs[0].body, QByteArray::fromHex("0000"));
}

TEST(BiffWorkbook, BoundSheetPositionsPointAtTheSheets)
{
  TBiffWorkbook book;
  for (const char* name : {"First", "Second"}) {
    auto sheet = std::make_unique<TBiffSheet>(&book);
    sheet->Name = name;
    sheet->AddCell(std::make_unique<TBiffNumberCell>(0, 0, 1));
    book.AddSheet(std::move(sheet));
  }
  const QByteArray stream = biffStream(book);
  const auto all = biffRecords(stream);
  qsizetype globalsEnd = 0;
  for (const TRecordInfo& r : all)
    if (r.id == biffEOF) {
      // EOF has no body, so the global part ends right after its 4-byte header, and the first
      // sheet starts there.
      globalsEnd = r.offset + 4;
      break;
    }
  const auto bounds = biffRecords(stream, WorkbookBoundSheetId);
  ASSERT_EQ(bounds.size(), 2u);
  EXPECT_EQ(le32(bounds[0].body, 0), uint32_t(globalsEnd));
  for (const TRecordInfo& b : bounds) {
    // The position is an offset from the start of the workbook stream, which is why it can be used
    // directly on these bytes.
    const qsizetype at = le32(b.body, 0);
    EXPECT_EQ(le16(stream, at), biffBOF);
    // Four bytes of header and two of version stand before the kind of the substream.
    EXPECT_EQ(le16(stream, at + 6), biffBOFWorksheet);
  }
  // After the position come two bytes for a visible worksheet, the name's length 6, the option
  // byte for 8-bit text and the name.
  EXPECT_EQ(bounds[1].body.mid(4), QByteArray::fromHex("0000"
                                                       "06"
                                                       "00") +
                                       "Second");
}

TEST(BiffWorkbook, ThreadsRegisterAtTheSameTime)
{
  TBiffWorkbook book;
  std::vector<std::thread> threads;
  // Each thread fills its own vectors, so the workbook is all that the threads share while they
  // run.
  std::vector<std::vector<int>> strings(4), fonts(4), xfs(4), colours(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // 300 rounds repeat 50 strings, 10 fonts, 7 cell formats and 20 colours, so the threads keep
      // meeting on the same new entries.
      for (int i = 0; i < 300; ++i) {
        strings[size_t(t)].push_back(book.AddString(QStringLiteral("s%1").arg(i % 50)));
        fonts[size_t(t)].push_back(book.AddFont(font("Arial", 200 + 20 * (i % 10))));
        xfs[size_t(t)].push_back(book.AddXF(xf(5, i % 7)));
        colours[size_t(t)].push_back(book.AddColor(0x000100 * (i % 20)));
        book.AddFormat(QStringLiteral("0.%1").arg(QString(i % 5 + 1, '0')));
      }
    });
  // The vectors are read after this point, so all threads must have ended.
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(book.FontsCount(), 4 + 10);
  EXPECT_EQ(book.XFsCount(), 16 + 7);
  for (int t = 1; t < 4; ++t) {
    // Which thread registers an item first changes from run to run, but round i must give the same
    // index in all four threads.
    EXPECT_EQ(strings[size_t(t)], strings[0]);
    EXPECT_EQ(fonts[size_t(t)], fonts[0]);
    EXPECT_EQ(xfs[size_t(t)], xfs[0]);
    EXPECT_EQ(colours[size_t(t)], colours[0]);
  }
  // 50 different strings have the indexes 0 to 49; a higher one would mean that a string was
  // stored twice.
  EXPECT_EQ(*std::max_element(strings[0].begin(), strings[0].end()), 49);
}

TEST(BiffWorkbook, StylesPicturesAndTextWidths)
{
  TBiffWorkbook book;
  auto style = std::make_unique<TBiffStyle>();
  style->XF = 16;
  style->Name = QStringLiteral("Heading");
  // Index 0 belongs to the Normal style, which the workbook writes by itself.
  EXPECT_EQ(book.AddStyle(std::move(style)), 1);
  EXPECT_EQ(book.AddMetafile(QByteArray(300, 'm'), 40, 20), 0);
  EXPECT_EQ(book.AddBitmap(escherBlipPNG, QByteArray(50, 'p')), 1);
  // The same metafile again gives the first image back and raises its use count to 2.
  EXPECT_EQ(book.AddMetafile(QByteArray(300, 'm'), 40, 20), 0);
  EXPECT_EQ(book.Escher().Image(0)->RefCount, 2);
  EXPECT_EQ(book.Escher().Image(0)->Pict().Kind, escherBlipEMF);
  const auto styles = biffRecords(biffStream(book), 0x0293);
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[0].body, QByteArray::fromHex("008000FF"));  // Normal: XF 0, built-in 0, no level
  // Cell format 16, then the name's length 7 in two bytes and the option byte for 8-bit text. A
  // style with a name carries no built-in number.
  EXPECT_EQ(styles[1].body, QByteArray::fromHex("1000"
                                                "070000") +
                                "Heading");

  TBiffFont plain;
  TBiffFont big;
  big.Data.Height = 480;
  TBiffFont bold;
  bold.Data.Weight = 700;
  const int width = plain.StrWidth(QStringLiteral("Hello, world"));
  EXPECT_GT(width, 20);
  // Widths are compared with each other instead of with fixed values: a larger or bolder font has
  // to make the same text wider.
  EXPECT_GT(big.StrWidth(QStringLiteral("Hello, world")), width * 3 / 2);
  EXPECT_GT(bold.StrWidth(QStringLiteral("Hello, world")), width);
  EXPECT_EQ(plain.StrWidth(QString()), 0);
}

// A sheet written ahead into memory of its own (as the export's workers do)
// gives the same workbook stream, plain and encrypted, byte for byte, and
// xlrd reads it.
TEST(BiffWorkbook, SheetsWrittenAheadGiveTheSameStream)
{
  for (const QString& password : {QString(), QStringLiteral("secret")}) {
    SCOPED_TRACE(password.toStdString());
    TBiffWorkbook book;
    for (int s = 0; s < 3; ++s) {
      auto sheet = std::make_unique<TBiffSheet>(&book);
      sheet->Name = QStringLiteral("Sheet %1").arg(s);
      // More rows than one row block, so the blocks' offsets are written.
      for (int r = 0; r < 100; ++r) {
        sheet->AddCell(std::make_unique<TBiffNumberCell>(r, 0, r + s * 0.5));
        sheet->AddCell(
            std::make_unique<TBiffTextCell>(r, 2, book.AddString(QStringLiteral("t%1-%2").arg(s).arg(r))));
      }
      sheet->SetColWidth(1, 4000);
      sheet->SetRowHeight(3, 600);
      sheet->MergeCells(TBiffRange{2, 5, 3, 6});
      sheet->AddPageBreak(50);
      book.AddSheet(std::move(sheet));
    }
    // Set before the first flush, so that the live and the serialized form are both encrypted.
    if (!password.isEmpty()) book.SetPassword(password);
    // Has to be taken first, because Serialize gives up the cells and cannot be undone here.
    // Comparing the encrypted streams also requires that two flushes of one book encrypt alike.
    const QByteArray live = biffStream(book);
    for (int s = 0; s < book.SheetsCount(); ++s) {
      book.Sheet(s)->Serialize();
      EXPECT_TRUE(book.Sheet(s)->Serialized());
      // The rows are gone and just their records remain, so the sheet can no longer be changed by
      // way of its cells.
      EXPECT_EQ(book.Sheet(s)->RowsCount(), 0);
    }
    EXPECT_EQ(biffStream(book), live);
  }
  TBiffWorkbook book;
  auto sheet = std::make_unique<TBiffSheet>(&book);
  sheet->AddCell(std::make_unique<TBiffTextCell>(1, 1, book.AddString(QStringLiteral("ahead"))));
  // Serialized before it joins the book: the string index from AddString is already final and is
  // written as it is.
  sheet->Serialize();
  book.AddSheet(std::move(sheet));
  const QJsonArray cells = readBook(book)["sheets"].toArray()[0].toObject()["cells"].toArray();
  ASSERT_EQ(cells.size(), 1);
  EXPECT_EQ(cells[0].toArray()[3].toString(), QStringLiteral("ahead"));
}

// The workbook stream written from the sheets' records as the file is
// written gives the file the gathered stream gives, plain and encrypted,
// its globals cached or not, a sheet with a picture among them; each sheet's
// records are freed once written.
TEST(BiffWorkbook, StreamWrittenFromTheSheetsGivesTheSameFile)
{
  // Packs a workbook stream filled by the caller, followed by a second stream, so the comparison
  // covers the rest of the compound file and not the workbook alone.
  const auto file = [](const std::function<void(TCbffDir&)>& Fill) {
    TCbffDocument doc;
    Fill(*doc.Root()->Add(QStringLiteral("Workbook")));
    doc.Root()->Add(QStringLiteral("Other"))->Stream().WriteBytes(QByteArray(700, 'o'));
    TMemoryStream bytes;
    doc.Flush(bytes);
    return bytes.Bytes();
  };
  for (const QString& password : {QString(), QStringLiteral("secret")}) {
    for (bool cached : {false, true}) {
      SCOPED_TRACE(password.toStdString() + (cached ? " cached" : ""));
      // A new book for each combination, since writing from the sheets uses up their records.
      TBiffWorkbook book;
      for (int s = 0; s < 3; ++s) {
        auto sheet = std::make_unique<TBiffSheet>(&book);
        sheet->Name = QStringLiteral("Sheet %1").arg(s);
        for (int r = 0; r < 700; ++r) {
          sheet->AddCell(std::make_unique<TBiffNumberCell>(r, 0, r + s * 0.25));
          sheet->AddCell(std::make_unique<TBiffTextCell>(r, 1, book.AddString(QStringLiteral("t%1").arg(r))));
        }
        if (s == 1) {
          TEscherShape* shape = sheet->AddDrawing();
          shape->Image = book.AddMetafile(QByteArray(300, 'm'), 40, 20);
          shape->Pos = {3, 1, 5, 4, 0, 0, 0, 0};
        }
        // Sheets 0 and 2 are finished records, sheet 1 with the picture is still cells, so one
        // stream has to mix both kinds.
        if (s != 1) sheet->Serialize();
        book.AddSheet(std::move(sheet));
      }
      if (!password.isEmpty()) book.SetPassword(password);
      // Gathered first, as the sheets still have their records at this point; after WriteTo there
      // would be nothing left to compare with.
      const QByteArray gathered = biffStream(book, cached);
      const QByteArray expected = file([&](TCbffDir& Dir) { Dir.Stream().WriteBytes(gathered); });

      TBiffBookStream stream(book, cached);
      // The length must be known before anything is written, because SetSource below is given it
      // together with the function that delivers the bytes.
      EXPECT_EQ(stream.Size(), gathered.size());
      EXPECT_EQ(file([&](TCbffDir& Dir) {
                  // Both functions hold stream by reference, so it has to outlive the call that
                  // writes the file.
                  Dir.SetSource(stream.Size(), [&](TStream& Target) { stream.WriteTo(Target); });
                }),
                expected);
      for (int s = 0; s < book.SheetsCount(); ++s)
        EXPECT_TRUE(book.Sheet(s)->Records().isEmpty());
    }
  }
}
