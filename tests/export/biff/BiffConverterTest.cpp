// The page converter and the style mapper: matrices built from memos become
// sheets of a workbook that xlrd (cells, merges, formats) and LibreOffice
// (computed formulas) read back.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "BiffTestSupport.h"
#include "core/vlxContracts.h"
#include "core/vlxMemo.h"
#include "core/vlxView.h"
#include "export/biff/vlxBIFFSheet.h"
#include "export/biff/vlxBIFFWorkbook.h"
#include "export/biff/vlxBiffConverter.h"
#include "export/vlxExportMatrix.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Pictures.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A matrix of memos converted into one sheet of a workbook.
struct TConversion {
  std::vector<std::unique_ptr<TvlxMemoView>> Views;
  TvlxIEMatrix Matrix;
  TBiffWorkbook Book;
  QTemporaryDir Dir;

  TConversion() { Matrix.ShowProgress = false; }
  std::vector<TvlxView*> Others;

  TvlxMemoView* Add(Extended Left, Extended Top, Extended Width, Extended Height, const QString& Text)
  {
    Views.push_back(std::make_unique<TvlxMemoView>(nullptr));
    TvlxMemoView* view = Views.back().get();
    view->SetBounds(Left, Top, Width, Height);
    view->SetText(Text);
    return view;
  }

  // Picture shows 40 × 30 pixels of blue at the top left, among Others.
  void AddPicture(TvlxPictureView& Picture)
  {
    Matrix.EMFPictures = true;
    Picture.SetBounds(0, 0, 40, 30);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 200));
    TBitmap bitmap;
    bitmap.SetImage(image);
    Picture.Picture()->Assign(&bitmap);
    Others.push_back(&Picture);
  }

  // Adds the memos (and Others), converts, writes the workbook; its path.
  QString Convert(const std::function<void(TvlxBiffPageOptions&)>& Tweak = {})
  {
    for (const auto& view : Views)
      Matrix.AddObject(view.get());
    for (TvlxView* view : Others)
      Matrix.AddObject(view);
    Matrix.Prepare();
    TvlxBiffPageOptions o;
    o.Matrix = &Matrix;
    o.WorkBook = &Book;
    o.ZCW = 7;
    o.TSW = 9;
    o.Page.PaperWidth = 210;
    o.Page.PaperHeight = 297;
    o.Page.LeftMargin = o.Page.RightMargin = o.Page.TopMargin = o.Page.BottomMargin = 10;
    if (Tweak) Tweak(o);
    o.PageBook = Own;
    std::unique_ptr<TBiffSheet> sheet = vlxConvertPage(o, false, &Extent);
    if (Own) {
      sheet->Serialize();
      sheet->Renumber(Book.Adopt(*Own));
      PicturesBeforePlacing = Book.Escher().ImageCount();
      sheet->PlacePictures();
    }
    Book.AddSheet(std::move(sheet));
    return saveWorkbook(biffStream(Book), Dir);
  }

  // Set: the page is converted into this workbook of its own, which Book
  // then adopts, as the export's workers' pages are.
  TBiffWorkbook* Own = nullptr;
  int PicturesBeforePlacing = -1;

  TvlxBiffExtent Extent;  // of the last conversion

  QJsonObject Read(const QString& Path) { return readJson(QStringLiteral("xls_read.py"), {Path}); }
};

QJsonObject firstSheet(const QJsonObject& Book)
{
  return Book["sheets"].toArray()[0].toObject();
}

// The cell [row, column, type, value, xf] at a place; an empty array when
// xlrd has no cell there.
QJsonArray cellAt(const QJsonObject& Sheet, int Row, int Col)
{
  for (const QJsonValue& v : Sheet["cells"].toArray()) {
    const QJsonArray cell = v.toArray();
    if (cell[0].toInt() == Row && cell[1].toInt() == Col) return cell;
  }
  return {};
}

constexpr int XL_CELL_TEXT = 1;
constexpr int XL_CELL_NUMBER = 2;
constexpr int XL_CELL_BLANK = 6;

}  // namespace

TEST(BiffStyles, RotationAndLineStyles)
{
  const struct {
    int Degrees;
    int Expected;
  } rotations[] = {{0, 0},     {270, 180}, {45, 45},   {90, 90},   {135, 0},
                   {-30, 120}, {-90, 180}, {630, 180}, {-450, 180}};
  for (const auto& c : rotations)
    EXPECT_EQ(TvlxBiffStyles::Rotation(c.Degrees), c.Expected) << c.Degrees;

  const struct {
    TvlxFrameStyle Style;
    double Width;
    TBiffLineStyle Expected;
  } lines[] = {{fsSolid, 1, lsThin},
               {fsSolid, 1.5, lsMedium},
               {fsSolid, 2, lsMedium},
               {fsSolid, 2.5, lsThick},
               {fsDash, 1, lsDashed},
               {fsDash, 1.5, lsMediumDashed},
               {fsDot, 3, lsDotted},
               {fsDashDot, 1, lsThinDashDotted},
               {fsDashDot, 2, lsMediumDashDotted},
               {fsDashDotDot, 1, lsThinDashDotDotted},
               {fsDashDotDot, 2, lsMediumDashDotDotted},
               {fsDouble, 1, lsDouble},
               {fsAltDot, 1, lsHair},
               {fsSquare, 5, lsThin}};
  for (const auto& c : lines)
    EXPECT_EQ(TvlxBiffStyles::LineStyle(c.Style, c.Width), c.Expected) << int(c.Style) << " " << c.Width;
}

TEST(BiffStyles, StyleIndexOutsideTheMatrixRaises)
{
  TBiffWorkbook book;
  TvlxBiffStyles styles(2, &book, 9);
  EXPECT_EQ(styles.GetStyle(1, true, false), -1);
  for (int index : {-1, 2})
    try {
      styles.GetStyle(index, false, false);
      ADD_FAILURE() << index;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("StyleIndex is out of bounds"));
    }
}

// Formats as xlrd reads them: borders, rotation, indent, number format and
// the fill of a style with and without a picture.
TEST(BiffStyles, XlrdReadsTheFormatsMadeFromStyles)
{
  struct TCase {
    const char* Name;
    std::function<void(TvlxMemoView&)> Setup;
    std::function<void(const QJsonObject& Xf, const QJsonObject& Book)> Check;
  };
  const auto borders = [](int Expected) {
    return [Expected](const QJsonObject& xf, const QJsonObject&) {
      EXPECT_EQ(xf["borders"].toArray(), (QJsonArray{Expected, Expected, Expected, Expected}));
    };
  };
  const auto framed = [](double Width) {
    return [Width](TvlxMemoView& m) {
      m.Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
      m.Frame()->SetWidth(Width);
    };
  };
  const std::vector<TCase> cases = {
      {"frame 2", framed(2), borders(2)},
      {"frame 1.5", framed(1.5), borders(2)},
      {"frame 1", framed(1), borders(1)},
      {"rotation 270", [](TvlxMemoView& m) { m.SetRotation(270); },
       [](const QJsonObject& xf, const QJsonObject&) { EXPECT_EQ(xf["rotation"].toInt(), 180); }},
      {"rotation 45", [](TvlxMemoView& m) { m.SetRotation(45); },
       [](const QJsonObject& xf, const QJsonObject&) { EXPECT_EQ(xf["rotation"].toInt(), 45); }},
      {"grouped number",
       [](TvlxMemoView& m) {
         m.DisplayFormat()->SetKind(fkNumeric);
         m.DisplayFormat()->SetFormatStr(QStringLiteral("%2.2n"));
       },
       [](const QJsonObject& xf, const QJsonObject& book) {
         EXPECT_EQ(book["formats"].toObject()[QString::number(xf["format"].toInt())].toString(),
                   QStringLiteral("#,##0.00"));
       }},
      {"date without format", [](TvlxMemoView& m) { m.DisplayFormat()->SetKind(fkDateTime); },
       [](const QJsonObject& xf, const QJsonObject& book) {
         // A format every reader knows.
         EXPECT_EQ(xf["format"].toInt(), 22);
         EXPECT_TRUE(book["formats"].toObject().contains(QStringLiteral("22")));
       }},
      {"small paragraph gap", [](TvlxMemoView& m) { m.SetParagraphGap(1); },
       [](const QJsonObject& xf, const QJsonObject&) { EXPECT_EQ(xf["indent"].toInt(), 0); }},
      // 10 mm in units of three blanks of 9 pixels.
      {"paragraph gap", [](TvlxMemoView& m) { m.SetParagraphGap(10); },
       [](const QJsonObject& xf, const QJsonObject&) { EXPECT_EQ(xf["indent"].toInt(), 4); }},
      // Only the low three bits are kept, so the indent never exceeds 7.
      {"wide paragraph gap", [](TvlxMemoView& m) { m.SetParagraphGap(500); },
       [](const QJsonObject& xf, const QJsonObject&) { EXPECT_EQ(xf["indent"].toInt(), 210 & 7); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TConversion conversion;
    TvlxMemoView* memo = conversion.Add(0, 0, 100, 20, QStringLiteral("text"));
    memo->SetColor(clYellow);
    c.Setup(*memo);
    const QJsonObject book = conversion.Read(conversion.Convert());
    const QJsonArray cell = cellAt(firstSheet(book), 0, 0);
    ASSERT_FALSE(cell.isEmpty());
    const QJsonObject xf = book["xfs"].toArray()[cell[4].toInt()].toObject();
    c.Check(xf, book);
    EXPECT_EQ(xf["pattern"].toInt(), 1);  // the yellow fill
  }
}

TEST(BiffStyles, OneStyleWithAndWithoutAPictureGivesTwoFormats)
{
  TBiffWorkbook book;
  TvlxIEMStyle style;
  style.Color = clYellow;
  TvlxBiffStyles styles(1, &book, 9);
  const int filled = styles.AddStyle(0, &style, true, false);
  const int plain = styles.AddStyle(0, &style, false, false);
  EXPECT_NE(filled, plain);
  EXPECT_EQ(styles.AddStyle(0, &style, true, false), filled);
  EXPECT_EQ(styles.GetStyle(0, false, false), plain);
}

TEST(BiffConverter, ThreeHundredColumnsFill255AndTheRestIsCounted)
{
  TConversion conversion;
  for (int c = 0; c < 300; ++c)
    conversion.Add(c * 10, 0, 10, 20, QString::number(c));
  const QJsonObject sheet = firstSheet(conversion.Read(conversion.Convert()));
  EXPECT_EQ(sheet["ncols"].toInt(), 255);
  // The text "254" is a number cell.
  EXPECT_EQ(cellAt(sheet, 0, 254)[3].toDouble(), 254);
  // The rest is counted, for the export to name.
  EXPECT_EQ(conversion.Extent.Columns, 255);
  EXPECT_EQ(conversion.Extent.ColumnsLeft, 45);
  EXPECT_EQ(conversion.Extent.RowsLeft, 0);
}

TEST(BiffConverter, AnObjectOverSeveralCellsIsMergedOnce)
{
  TConversion conversion;
  conversion.Add(0, 0, 300, 40, QStringLiteral("wide"));
  // Grid lines at 100, 200 (below) and 20 (beside).
  conversion.Add(0, 40, 100, 20, QStringLiteral("a"));
  conversion.Add(100, 40, 100, 20, QStringLiteral("b"));
  conversion.Add(200, 40, 100, 20, QStringLiteral("c"));
  conversion.Add(300, 0, 50, 20, QStringLiteral("d"));
  conversion.Add(300, 20, 50, 20, QStringLiteral("e"));
  const QJsonObject sheet = firstSheet(conversion.Read(conversion.Convert()));
  EXPECT_EQ(sheet["merged"].toArray(), (QJsonArray{QJsonValue(QJsonArray{0, 2, 0, 3})}));
  const QJsonArray first = cellAt(sheet, 0, 0);
  EXPECT_EQ(first[3].toString(), QStringLiteral("wide"));
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      if (r == 0 && c == 0) continue;
      const QJsonArray blank = cellAt(sheet, r, c);
      ASSERT_FALSE(blank.isEmpty()) << r << " " << c;
      EXPECT_EQ(blank[2].toInt(), XL_CELL_BLANK);
      EXPECT_EQ(blank[4], first[4]);
    }
  EXPECT_EQ(cellAt(sheet, 2, 1)[3].toString(), QStringLiteral("b"));
}

// Values become number cells whose format shows the report's text; texts
// that only look like numbers stay text.
TEST(BiffConverter, ValuesBecomeNumberCellsShownAsInTheReport)
{
  const struct {
    const char* Text;
    bool Numeric;  // in a number format with "," decimals and "." thousands
    std::optional<double> Value;
    const char* Format;
  } cases[] = {
      {"-1.234,5", true, -1234.5, "#,##0.0"},
      {"(12)", true, -12, "0;\"(\"0\")\""},
      {"50%", false, 0.5, "0%"},
      {"3", false, 3, "0"},
      {"$1,234.50", false, 1234.5, "\"$\"#,##0.00"},
      {"00123", false, std::nullopt, ""},
      {"12 kg", false, std::nullopt, ""},
      {"1E5", false, std::nullopt, ""},
  };
  TConversion conversion;
  int row = 0;
  for (const auto& c : cases) {
    TvlxMemoView* memo = conversion.Add(0, row++ * 20, 100, 20, QString::fromUtf8(c.Text));
    if (!c.Numeric) continue;
    memo->DisplayFormat()->SetKind(fkNumeric);
    memo->DisplayFormat()->SetDecimalSeparator(QStringLiteral(","));
    memo->DisplayFormat()->SetThousandSeparator(QStringLiteral("."));
  }
  const QJsonObject book = conversion.Read(conversion.Convert());
  const QJsonObject sheet = firstSheet(book);
  row = 0;
  for (const auto& c : cases) {
    const QJsonArray cell = cellAt(sheet, row++, 0);
    if (!c.Value) {
      EXPECT_EQ(cell[2].toInt(), XL_CELL_TEXT) << c.Text;
      EXPECT_EQ(cell[3].toString(), QString::fromUtf8(c.Text));
      continue;
    }
    EXPECT_EQ(cell[2].toInt(), XL_CELL_NUMBER) << c.Text;
    EXPECT_EQ(cell[3].toDouble(), *c.Value) << c.Text;
    const int format = book["xfs"].toArray()[cell[4].toInt()].toObject()["format"].toInt();
    EXPECT_EQ(book["formats"].toObject()[QString::number(format)].toString(), QString::fromUtf8(c.Format))
        << c.Text;
  }
}

// With Formulas a valid formula is computed by LibreOffice; one that does
// not compile stays the text typed; without Formulas every text is text.
TEST(BiffConverter, FormulasOnlyWhenAskedFor)
{
  for (bool formulas : {true, false}) {
    SCOPED_TRACE(formulas);
    TConversion conversion;
    conversion.Add(0, 0, 100, 20, QStringLiteral("=SUM(1,2)"));
    conversion.Add(100, 0, 100, 20, QStringLiteral("=SUM(1,"));
    const QString path = conversion.Convert([formulas](TvlxBiffPageOptions& o) { o.Formulas = formulas; });
    const QByteArray csv = convertWithLibreOffice(
        path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), conversion.Dir);
    EXPECT_EQ(csv, formulas ? QByteArray("3,\"=SUM(1,\"\n") : QByteArray("\"=SUM(1,2)\",\"=SUM(1,\"\n"));
  }
}

TEST(BiffConverter, ColumnsFitThePrintableWidth)
{
  for (Extended width : {100.0, 600.0}) {
    TConversion conversion;
    conversion.Add(0, 0, width, 20, QStringLiteral("x"));
    conversion.Add(width, 0, width, 20, QStringLiteral("y"));
    const QJsonObject plain = firstSheet(conversion.Read(conversion.Convert()));
    TConversion fitted;
    fitted.Add(0, 0, width, 20, QStringLiteral("x"));
    fitted.Add(width, 0, width, 20, QStringLiteral("y"));
    const QJsonObject fit =
        firstSheet(fitted.Read(fitted.Convert([](TvlxBiffPageOptions& o) { o.FitPages = true; })));
    const int before = plain["colwidths"].toObject()["0"].toInt();
    const int after = fit["colwidths"].toObject()["0"].toInt();
    // 2 x 100 pixels fit the 190 mm; 2 x 600 pixels are narrowed to them.
    if (width < 300)
      EXPECT_EQ(after, before);
    else
      EXPECT_LT(after, before * 0.7);
  }
}

// Rows shrink to the printable height with FitPages, but not when the sheet
// keeps page breaks (the rows then run over several printed pages anyway).
TEST(BiffConverter, RowsFitThePrintableHeightWithoutPageBreaks)
{
  const auto rowHeight = [](bool Fit, bool PageBreaks) {
    TConversion conversion;
    for (int r = 0; r < 3; ++r)
      conversion.Add(0, r * 500, 100, 500, QStringLiteral("x"));
    const QJsonObject sheet = firstSheet(conversion.Read(conversion.Convert([&](TvlxBiffPageOptions& o) {
      o.FitPages = Fit;
      o.PageBreaks = PageBreaks;
    })));
    return sheet["rowheights"].toObject()["0"].toInt();
  };
  // 500 pixels are 7,500 twips; three rows and their 2 + 3 pixels of lines
  // are 398 mm against the printable 277 mm of A4.
  const int plain = rowHeight(false, false);
  EXPECT_EQ(plain, 7500);
  EXPECT_EQ(rowHeight(true, false), qRound(7500 * 277 / (1505 / 96.0 * 25.4)));
  EXPECT_EQ(rowHeight(true, true), plain);
}

namespace {

// A progress window whose Cancel is pressed at its first tick; it counts
// the windows opened and their messages.
class CancellingProgress : public TvlxCustomProgress {
 public:
  explicit CancellingProgress(QStringList& Opened) : TvlxCustomProgress(nullptr), FOpened(Opened) {}
  void Execute(int, const QString& Msg, bool, bool) override { FOpened << Msg; }
  void Tick() override { FTerminated = true; }
  bool Terminated() const override { return FTerminated; }

 private:
  QStringList& FOpened;
  bool FTerminated = false;
};

}  // namespace

// Cancel in the cells phase ends the conversion: the rows converted so far
// are kept, and no later phase opens its window.
TEST(BiffConverter, CancelKeepsTheRowsConvertedSoFar)
{
  QStringList opened;
  const TvlxProgressFactory previous =
      vlxSetProgressFactory([&opened](TComponent*) { return new CancellingProgress(opened); });
  TConversion conversion;
  for (int r = 0; r < 300; ++r)
    conversion.Add(0, r * 20, 100, 20, QString::number(r));
  for (const auto& view : conversion.Views)
    conversion.Matrix.AddObject(view.get());
  conversion.Matrix.Prepare();
  TvlxBiffPageOptions o;
  o.Matrix = &conversion.Matrix;
  o.WorkBook = &conversion.Book;
  std::unique_ptr<TBiffSheet> sheet = vlxConvertPage(o, true);
  vlxSetProgressFactory(previous);

  EXPECT_EQ(opened, QStringList{QStringLiteral("Exporting cells")});
  conversion.Book.AddSheet(std::move(sheet));
  const QJsonObject read =
      firstSheet(conversion.Read(saveWorkbook(biffStream(conversion.Book), conversion.Dir)));
  // The window ticks once every 128 rows: rows 0 to 127 are in the sheet.
  EXPECT_EQ(read["nrows"].toInt(), 128);
}

TEST(BiffConverter, SheetNamesAreValidAndUnique)
{
  const struct {
    const char* Name;
    const char* Expected;
  } cases[] = {{"Page 0", "Page 0"},
               {"a[b]c:d*e?f/g\\h", "a_b_c_d_e_f_g_h"},
               {"", "_"},
               {"A name that is far longer than thirty-one characters", "A name that is far longer than "}};
  for (const auto& c : cases)
    EXPECT_EQ(vlxBiffSheetName(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Expected)) << c.Name;

  TBiffWorkbook book;
  for (const char* name : {"Page 0", "page 0 (2)", "A name of exactly thirty-one ch"}) {
    auto sheet = std::make_unique<TBiffSheet>(&book);
    sheet->Name = QString::fromUtf8(name);
    book.AddSheet(std::move(sheet));
  }
  EXPECT_EQ(vlxBiffUniqueSheetName(book, QStringLiteral("Page 1")), QStringLiteral("Page 1"));
  EXPECT_EQ(vlxBiffUniqueSheetName(book, QStringLiteral("PAGE 0")), QStringLiteral("PAGE 0 (3)"));
  EXPECT_EQ(vlxBiffUniqueSheetName(book, QStringLiteral("A name of exactly thirty-one ch")),
            QStringLiteral("A name of exactly thirty-on (2)"));
}

// A page converted into a workbook of its own (as on a worker) and adopted
// gives the stream of a page converted into the workbook itself: its
// strings, formats and picture (placed only once the sheet is adopted).
TEST(BiffConverter, APageConvertedApartGivesTheSameStreamOnceAdopted)
{
  QByteArray streams[2];
  for (bool apart : {false, true}) {
    SCOPED_TRACE(apart);
    TConversion conversion;
    TBiffWorkbook own;
    if (apart) conversion.Own = &own;
    TvlxPictureView picture(nullptr);
    conversion.AddPicture(picture);
    conversion.Add(40, 0, 100, 30, QStringLiteral("beside"))->Font()->SetColor(clRed);
    TvlxMemoView* amount = conversion.Add(140, 0, 60, 30, QStringLiteral("1,234.50"));
    amount->DisplayFormat()->SetKind(fkNumeric);
    amount->DisplayFormat()->SetFormatStr(QStringLiteral("%2.2n"));
    conversion.Add(0, 30, 100, 20, QStringLiteral("below"))->SetColor(clYellow);
    conversion.Convert([](TvlxBiffPageOptions& o) { o.Pictures = true; });
    // Apart, the picture waits for the sheet to be adopted.
    EXPECT_EQ(conversion.PicturesBeforePlacing, apart ? 0 : -1);
    EXPECT_EQ(conversion.Book.Escher().ImageCount(), 1);
    streams[apart ? 1 : 0] = biffStream(conversion.Book);
  }
  EXPECT_EQ(streams[1], streams[0]);
}

// A picture object is drawn into a PNG picture of the workbook's drawing
// layer, anchored on its cells; with Pictures off nothing is placed.
TEST(BiffConverter, PicturesArePlacedAsPng)
{
  for (bool pictures : {true, false}) {
    SCOPED_TRACE(pictures);
    TConversion conversion;
    TvlxPictureView picture(nullptr);
    conversion.AddPicture(picture);
    conversion.Add(40, 0, 100, 30, QStringLiteral("beside"));
    const QString path = conversion.Convert([pictures](TvlxBiffPageOptions& o) { o.Pictures = pictures; });
    EXPECT_EQ(conversion.Book.Escher().ImageCount(), pictures ? 1 : 0);
    const QByteArray stream = biffStream(conversion.Book);
    EXPECT_EQ(stream.contains("\x89PNG\r\n"), pictures);
    if (!pictures) continue;
    // LibreOffice shows the picture: its PDF of the sheet holds a 40 x 30 image.
    convertWithLibreOffice(path, QStringLiteral("pdf"), conversion.Dir);
    const QString pdf = conversion.Dir.filePath("converted/") + QFileInfo(path).completeBaseName() + ".pdf";
    const ToolResult list = runTool(QStringLiteral("pdfimages"), {"-list", pdf});
    EXPECT_TRUE(
        QString::fromUtf8(list.out).contains(QRegularExpression(QStringLiteral("image\\s+40\\s+30\\s"))))
        << list.out.constData();
  }
}
