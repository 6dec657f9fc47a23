/*
 * Converts one range of the report matrix into a worksheet. vlxConvertPage runs a
 * TvlxBiffConverter, whose GetSheet first clips the range to the room a sheet has, then fills
 * cells, column widths, row heights and pictures in that order, each phase able to stop the ones
 * after it. The phases share Options, which GetSheet changes as it goes, Extent, which reports
 * what was done or left out, and FPictureRows. TvlxBiffStyles turns matrix styles into XF numbers
 * and caches them for the length of one conversion. Two further functions make sheet names valid
 * and unique.
 */
#include "export/biff/vlxBiffConverter.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/vlxContracts.h"
#include "core/vlxDrawText.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "export/biff/vlxBIFFFormula.h"
#include "export/biff/vlxBIFFSheet.h"
#include "export/biff/vlxBIFFWorkbook.h"
#include "export/biff/vlxEscher.h"
#include "export/vlxExportMatrix.h"
#include "export/vlxImageConverter.h"
#include "export/vlxNumberText.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

namespace {

// The workbook's default cell format.
constexpr int DefaultCellXF = 15;
// Built-in number formats: "0.00" and "m/d/yy h:mm".
constexpr int NumericFormat = 2;
constexpr int DateTimeFormat = 22;
// The system window background, as a pattern background colour.
constexpr int WindowBackground = 65;
// The columns and rows of a sheet a conversion fills.
constexpr int MaxColumns = 255;
constexpr int MaxRows = 65535;
// The widest column, in 1/256 of a character, and the tallest row, 409.5
// points in twips.
constexpr int MaxColumnWidth = 255 * 256;
constexpr int MaxRowHeight = 8190;

// A metafile with no width or no height counts as no picture. MakeCell also uses the answer to
// leave the background fill out of cells that hold a picture.
bool HasPicture(const TvlxIEMObject& Obj)
{
  return Obj.Metafile() && Obj.Metafile()->Width() != 0 && Obj.Metafile()->Height() != 0;
}

// The distances between grid lines First .. First+Count (the last one
// beyond the recorded lines reaches Edge), and their sum in Total.
template <class Line>
std::vector<Extended> Gaps(int First, int Count, int LineCount, Line LineAt, Extended Edge, Extended& Total)
{
  std::vector<Extended> gaps(static_cast<size_t>(Count));
  Total = 0;
  for (int k = 0; k < Count; ++k) {
    const int i = First + k;
    const Extended next = i + 1 < LineCount ? LineAt(i + 1) : Edge;
    gaps[size_t(k)] = next - LineAt(i);
    Total += gaps[size_t(k)];
  }
  return gaps;
}

// The memo's lines joined by CR LF, one final CR LF removed.
QString CellText(const TvlxIEMObject& Obj)
{
  QString text = Obj.Memo().Text();
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  return text;
}

}  // namespace

// ----------------------------------------------------------- TvlxBiffStyles

TvlxBiffStyles::TvlxBiffStyles(int StylesCount, TBiffWorkbook* Workbook, int TSW)
    : FCache(size_t(std::max(0, StylesCount)) * 4, -1), FWorkbook(Workbook), FTSW(TSW)
{
}

// Each style has four slots, one for each mix of background and direction: style 3 with a
// background and right to left is 3 * 4 + 1 + 2 = 15. An index outside the cache throws, so the
// callers can index FCache without a test of their own.
int TvlxBiffStyles::Key(int StyleIndex, bool Background, bool RTL) const
{
  if (StyleIndex < 0 || size_t(StyleIndex) * 4 >= FCache.size())
    throw Exception(QStringLiteral("StyleIndex is out of bounds"));
  return StyleIndex * 4 + (Background ? 1 : 0) + (RTL ? 2 : 0);
}

// Gives -1 for a combination that AddStyle has not filed yet.
int TvlxBiffStyles::GetStyle(int StyleIndex, bool Background, bool RTL) const
{
  return FCache[size_t(Key(StyleIndex, Background, RTL))];
}

// The cache goes by the index and the two flags and does not look at Style again, so an index must
// stand for the same style throughout one conversion. A null style is cached as the default
// format.
int TvlxBiffStyles::AddStyle(int StyleIndex, const TvlxIEMStyle* Style, bool Background, bool RTL)
{
  const size_t key = size_t(Key(StyleIndex, Background, RTL));
  if (FCache[key] >= 0) return FCache[key];
  if (!Style) return FCache[key] = DefaultCellXF;
  auto xf = std::make_unique<TBiffXF>();
  MakeFormat(*Style, Background, RTL, xf->Data);
  return FCache[key] = FWorkbook->AddXF(std::move(xf));
}

// The format code is part of the key, because values of one matrix style may need different codes
// and then need an XF each. These XFs stay in a cache of their own, so the text cells of the same
// style keep the XF from AddStyle.
int TvlxBiffStyles::AddValueStyle(int StyleIndex, const TvlxIEMStyle* Style, bool Background, bool RTL,
                                  const QString& Code)
{
  if (!Style) return AddStyle(StyleIndex, Style, Background, RTL);
  const std::pair<int, QString> key(Key(StyleIndex, Background, RTL), Code);
  if (const auto found = FValueCache.constFind(key); found != FValueCache.cend()) return *found;
  auto xf = std::make_unique<TBiffXF>();
  MakeFormat(*Style, Background, RTL, xf->Data);
  // This must follow MakeFormat, which sets Format from the style's own display format.
  xf->Data.Format = uint16_t(FWorkbook->AddFormat(Code));
  // A value is one line; where its column is narrower than its object (the
  // grid merges lines closer than the export's inaccuracy) it shrinks to
  // fit instead of showing "###".
  xf->Data.WordWrap = false;
  xf->Data.Shrink = true;
  const int index = FWorkbook->AddXF(std::move(xf));
  FValueCache.insert(key, index);
  return index;
}

// BIFF stores 1 to 90 degrees as they are and -1 to -90 as 91 to 180. The angle is first brought
// into -179 to 180: 270 becomes -90 and is stored as 180, and -45 becomes 315, then -45 again,
// stored as 135. Steeper angles, such as 120, have no code and give unrotated text.
uint8_t TvlxBiffStyles::Rotation(int Degrees)
{
  if (Degrees == 0) return 0;
  int angle = Degrees % 360;
  if (angle < 0) angle += 360;
  if (angle > 180) angle -= 360;
  if (angle >= 1 && angle <= 90) return uint8_t(angle);
  if (angle >= -90 && angle <= -1) return uint8_t(90 - angle);
  return 0;
}

// BIFF has no free line width, so the width picks among the weights a style comes in: a solid line
// of 1 is thin, of 1.5 medium and of 2.5 thick. Dotted, double, hair and square lines ignore the
// width.
int TvlxBiffStyles::LineStyle(int FrameStyle, double w)
{
  switch (TvlxFrameStyle(FrameStyle)) {
    case fsSolid:
      return w >= 2.5 ? lsThick : w >= 1.5 ? lsMedium : lsThin;
    case fsDash:
      return w >= 1.5 ? lsMediumDashed : lsDashed;
    case fsDot:
      return lsDotted;
    case fsDashDot:
      return w >= 1.5 ? lsMediumDashDotted : lsThinDashDotted;
    case fsDashDotDot:
      return w >= 1.5 ? lsMediumDashDotDotted : lsThinDashDotDotted;
    case fsDouble:
      return lsDouble;
    case fsAltDot:
      return lsHair;
    case fsSquare:
      return lsThin;
  }
  // Reached when FrameStyle holds a number outside the enumeration, which the cast above lets
  // through.
  return lsThin;
}

// Translates a display format into a number format of the workbook. A text that does not start
// with a percent sign is taken to be a spreadsheet format already and is filed unchanged.
// Style.DisplayFormat must be set, as it is read without a test.
int TvlxBiffStyles::NumberFormat(const TvlxIEMStyle& Style)
{
  const TvlxFormat& format = *Style.DisplayFormat;
  const QString& text = format.FormatStr();
  if (text.isEmpty()) {
    // A date without a format string shows as date and time, in a format
    // every reader has built in.
    if (format.Kind() == fkNumeric) return NumericFormat;
    if (format.Kind() == fkDateTime) return DateTimeFormat;
    return 0;
  }
  if (!text.startsWith(u'%')) return FWorkbook->AddFormat(text);
  const std::optional<int> places = vlxFormatStrDecimals(text);
  // Without a usable count of decimals, or with more than 30, the text is filed as it stands.
  if (!places || *places > 30) return FWorkbook->AddFormat(text);
  const int decimals = *places;
  // Two decimals give "0.00" here and "#,##0.00" below; no decimals give "0" and "#,##0".
  const QString zero = decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, u'0');
  const QString grouped = QStringLiteral("#,##") + zero;
  switch (text.back().unicode()) {
    case 'd':
      return FWorkbook->AddFormat(QStringLiteral("#.") + QString(decimals, u'#'));
    case 'f':
      return FWorkbook->AddFormat(zero);
    case 'g':
      return 0;
    case 'n':
      return FWorkbook->AddFormat(grouped);
    // The place of the currency sign follows the regional settings at the time of the export. With
    // "$" and two decimals, formats 0 to 3 give "$#,##0.00", "#,##0.00$", "$ #,##0.00" and
    // "#,##0.00 $".
    case 'm': {
      const QString currency = FormatSettings().CurrencyString;
      switch (FormatSettings().CurrencyFormat) {
        case 0:
          return FWorkbook->AddFormat(currency + grouped);
        case 1:
          return FWorkbook->AddFormat(grouped + currency);
        case 2:
          return FWorkbook->AddFormat(currency + u' ' + grouped);
        default:
          return FWorkbook->AddFormat(grouped + u' ' + currency);
      }
    }
    default:
      return FWorkbook->AddFormat(text);
  }
}

// Files the font in the workbook and returns its BIFF number; no font means font 0. RichString
// calls this too, for the fonts of its runs.
int TvlxBiffStyles::CreateFont(const TFont* f)
{
  if (!f) return 0;
  auto font = std::make_unique<TBiffFont>();
  TBiffFontData& d = font->Data;
  // A TFont height is negative when it measures the characters, hence the sign change: -16 pixels
  // at 96 per inch is 240 twentieths of a point, which is 12 points.
  d.Height = -MulDiv(f->Height(), 1440, f->PixelsPerInch());
  d.Options = uint16_t((f->HasStyle(fsItalic) ? 0x0002 : 0) | (f->HasStyle(fsStrikeOut) ? 0x0008 : 0));
  d.Color = uint16_t(FWorkbook->AddColor(f->Color()));
  d.Weight = f->HasStyle(fsBold) ? 700 : 400;
  d.Underline = f->HasStyle(fsUnderline) ? 1 : 0;
  d.Family = f->Pitch() == fpFixed ? ffModern : ffNone;
  d.Charset = uint8_t(f->Charset());
  font->Name = f->Name();
  return FWorkbook->AddFont(std::move(font));
}

// Fills the XF data from a matrix style. It also files the colours, font and number format in
// FWorkbook, as the XF holds just their numbers. AddStyle and AddValueStyle cache the outcome, so
// this work is not repeated for each cell.
void TvlxBiffStyles::MakeFormat(const TvlxIEMStyle& s, bool Background, bool RTL, TBiffXfData& d)
{
  d.Prot = 1;
  d.Parent = 0;
  switch (s.HAlign) {
    case haLeft:
      d.HAlign = xfhaLeft;
      break;
    case haRight:
      d.HAlign = xfhaRight;
      break;
    case haCenter:
      d.HAlign = xfhaCentered;
      break;
    case haBlock:
      d.HAlign = xfhaJustified;
      break;
  }
  d.VAlign = s.VAlign == vaBottom ? xfvaBottom : s.VAlign == vaCenter ? xfvaCentered : xfvaTop;
  d.Direction = RTL ? xftdRTL : xftdLTR;
  d.WordWrap = s.WordWrap;
  d.Rotation = Rotation(s.Rotation);
  d.Indent = 0;
  // The gap goes from millimetres to pixels at 96 per inch and then to units of FTSW: 5 mm is
  // about 18.9 pixels, which is 2 units when FTSW is 8. The test of FTSW also keeps the division
  // from a zero.
  if (s.HAlign == haLeft && s.ParagraphGap > 1 && FTSW > 0)
    d.Indent = uint8_t(vlxRound(s.ParagraphGap / 25.4 * 96 / FTSW) & 7);

  TBiffLine line;
  line.Color = uint8_t(FWorkbook->AddColor(s.FrameColor));
  // A frame of practically no width gets no line, even on the sides that FrameTyp names.
  line.Style = s.FrameWidth <= 0.000001 ? lsNone : TBiffLineStyle(LineStyle(s.FrameStyle, s.FrameWidth));
  const TBiffLine none;
  d.L = s.FrameTyp.Contains(ftLeft) ? line : none;
  d.T = s.FrameTyp.Contains(ftTop) ? line : none;
  d.R = s.FrameTyp.Contains(ftRight) ? line : none;
  d.B = s.FrameTyp.Contains(ftBottom) ? line : none;

  d.Patt = 0;
  // Pattern 0 leaves the cell unfilled, which is what a picture cell or a style without a colour
  // gets. Brushes that are not hatched become pattern 1, a solid fill.
  if (Background && s.Color != clNone) {
    switch (s.BrushStyle) {
      case bsHorizontal:
        d.Patt = 11;
        break;
      case bsVertical:
        d.Patt = 12;
        break;
      case bsFDiagonal:
        d.Patt = 13;
        break;
      case bsBDiagonal:
        d.Patt = 14;
        break;
      case bsCross:
        d.Patt = 15;
        break;
      case bsDiagCross:
        d.Patt = 16;
        break;
      default:
        d.Patt = 1;
        break;
    }
  }
  // Without a colour there is nothing to fill with: the window background.
  const int color = s.Color != clNone ? FWorkbook->AddColor(s.Color) : WindowBackground;
  // A solid fill is painted in the pattern colour, so the style's colour goes there. In a hatched
  // one the pattern colour draws the lines, here black, and the style's colour lies behind them.
  if (d.Patt == 1) {
    d.PattColor = uint8_t(color);
    d.PattBgColor = WindowBackground;
  } else {
    d.PattBgColor = uint8_t(color);
    d.PattColor = uint8_t(FWorkbook->AddColor(clBlack));
  }
  d.Format = uint16_t(NumberFormat(s));
  d.Font = uint16_t(CreateFont(s.Font.get()));
  d.UsedAttrs = 63;
}

// -------------------------------------------------------- TvlxBiffConverter

TvlxBiffConverter::TvlxBiffConverter(const TvlxBiffPageOptions& AOptions, bool AShowProgress)
    : Options(AOptions), ShowProgress(AShowProgress)
{
}

TvlxBiffConverter::~TvlxBiffConverter() = default;

// The order of the steps matters: the range is clipped before the picture rows are found, and both
// before the phases, which read Options.Size and FPictureRows. A cancelled conversion still
// returns the sheet, filled as far as it got, with Extent.Cancelled set.
std::unique_ptr<TBiffSheet> TvlxBiffConverter::GetSheet()
{
  TvlxBiffPageOptions& o = Options;
  TvlxIEMatrix& matrix = *o.Matrix;
  auto sheet = std::make_unique<TBiffSheet>(o.WorkBook);

  // Name, view and page set-up.
  sheet->Name = vlxBiffSheetName(!o.Page.Name.isEmpty()
                                     ? o.Page.Name
                                     : vlxResourceText(QStringLiteral("9154"), QStringLiteral("Page")) +
                                           u' ' + QString::number(o.PageId + 1));
  // Bit 1 of the view options shows the grid lines; the other bits stay as they were.
  if (!o.GridLines) sheet->View.Options &= uint16_t(~2);
  // The page margins are in millimetres, those of the sheet in inches.
  sheet->Margin = {o.Page.LeftMargin / 25.4, o.Page.TopMargin / 25.4, o.Page.RightMargin / 25.4,
                   o.Page.BottomMargin / 25.4};
  sheet->PageSetup.Orient = o.Page.Orientation == poLandscape ? bpoLandscape : bpoPortrait;
  // A paper number outside 1 to 117 is replaced by 9, the Windows number of A4.
  sheet->PageSetup.Size = o.Page.PaperSize >= 1 && o.Page.PaperSize <= 117 ? o.Page.PaperSize : 9;
  sheet->PageSetup.Copies = o.Page.PageCount;

  // The range converted.
  o.Source.X = std::max(0, o.Source.X);
  o.Source.Y = std::max(0, o.Source.Y);
  o.Dest.X = std::max(0, o.Dest.X);
  o.Dest.Y = std::max(0, o.Dest.Y);
  // The shift comes before the size is clipped, so the added row and column count against the
  // sheet's room.
  if (o.Surr) {
    ++o.Dest.X;
    ++o.Dest.Y;
  }
  // What the sheet has no room for is not cut silently: the caller learns
  // it from the extent.
  const int columns = std::max(0, matrix.Width() - 1 - o.Source.X);
  const int rows = std::max(0, matrix.Height() - 1 - o.Source.Y);
  // A size of 0 asks for everything from Source to the end of the matrix; a larger size than that
  // is cut to it.
  const int wantedColumns = o.Size.X == 0 ? columns : std::min(o.Size.X, columns);
  const int wantedRows = o.Size.Y == 0 ? rows : std::min(o.Size.Y, rows);
  // With Dest.X at 5 and 300 columns wanted, 250 fit and Extent reports 50 left out. A start
  // beyond the last column gives a size of 0, not a negative one.
  o.Size.X = std::clamp(MaxColumns - o.Dest.X, 0, wantedColumns);
  o.Size.Y = std::clamp(MaxRows - o.Dest.Y, 0, wantedRows);
  Extent = {o.Size.Y, o.Size.X, wantedRows - o.Size.Y, wantedColumns - o.Size.X, o.PageId, false, {}};
  // A picture goes to the sheet that holds its top left cell, whole: one
  // that reaches into the next chunk or the next sheet of a long page keeps
  // its rows here, as far as the sheet has room.
  FPictureRows = 0;
  // FPictureRows becomes the number of rows below the range that its pictures reach: when the
  // range ends before matrix row 100 and a picture ends before row 104, it is 4. SetRowHeights
  // sizes these rows too, so that the picture keeps its height.
  if (o.Pictures) {
    std::vector<int> all;
    TRect cells;
    for (int index : PictureObjects(all))
      if (PlacesPicture(index, cells))
        FPictureRows = std::max(FPictureRows, cells.Bottom - (o.Source.Y + o.Size.Y));
    FPictureRows = std::clamp(FPictureRows, 0, MaxRows - o.Dest.Y - o.Size.Y);
  }

  try {
    TvlxBiffStyles styles(matrix.StylesCount(), Formats(), o.TSW);
    // Each phase returns false when the user cancels, and the short circuit then skips the phases
    // after it.
    Extent.Cancelled = !(ExportCells(*sheet, styles) && SetColumnWidths(*sheet) && SetRowHeights(*sheet) &&
                         (!o.Pictures || ExportPictures(*sheet)));
  } catch (...) {
    // The progress display is closed before the exception leaves, so it does not outlast the
    // failed phase.
    EndPhase();
    throw;
  }
  EndPhase();
  // ExportCells moves PageId on at page breaks, so the caller gets the page that the range ended
  // on and can go on from there.
  Extent.PageId = o.PageId;
  return sheet;
}

// Begins a phase of Count steps that ticks once in Every steps. The display is told Count / Every
// ticks, the number Step makes: 300 rows at 128 give 2. Without progress FProgress stays empty,
// and Step then neither ticks nor cancels.
void TvlxBiffConverter::StartPhase(const char* Key, const char* English, int Count, int Every)
{
  EndPhase();
  FEvery = Every;
  FSteps = 0;
  if (!ShowProgress || !vlxProgressFactory()) return;
  FProgress.reset(vlxProgressFactory()(nullptr));
  if (FProgress)
    FProgress->Execute(Count / Every, vlxResourceText(QLatin1String(Key), QLatin1String(English)), true,
                       true);
}

bool TvlxBiffConverter::Step()
{
  if (!FProgress) return true;
  if (++FSteps % FEvery == 0) FProgress->Tick();
  // Cancelling is asked for at each step, not just at the ticks, so the loops stop promptly.
  return !FProgress->Terminated();
}

// May be called with no phase open, as StartPhase does before the first one.
void TvlxBiffConverter::EndPhase()
{
  FProgress.reset();
}

// Walks the range row by row, adding page breaks, cells and merged ranges. Returns false when
// cancelled, with the rows done so far left in the sheet.
bool TvlxBiffConverter::ExportCells(TBiffSheet& Sheet, TvlxBiffStyles& Styles)
{
  TvlxBiffPageOptions& o = Options;
  TvlxIEMatrix& matrix = *o.Matrix;
  StartPhase("BiffCell", "Exporting cells", o.Size.Y, 128);
  const int lastCol = o.Dest.X + o.Size.X - 1;
  const int lastRow = o.Dest.Y + o.Size.Y - 1;
  for (int r = 0; r < o.Size.Y; ++r) {
    const int row = o.Dest.Y + r;
    // No break after the last page's end: GetPageBreak is 0 beyond it.
    if (o.PageBreaks && o.PageId < matrix.PagesCount() - 1 &&
        matrix.GetPageBreak(o.PageId) < matrix.GetYPosById(o.Source.Y + r)) {
      // A sheet that goes on from the one before needs no break at its top.
      if (r > 0) Sheet.AddPageBreak(row);
      // The page advances even when the break at the top is left out; otherwise the next row would
      // be tested against the old page's end and get the break instead.
      ++o.PageId;
    }
    for (int c = 0; c < o.Size.X; ++c) {
      const int index = matrix.GetCell(o.Source.X + c, o.Source.Y + r);
      // A negative index marks a grid cell that no object covers; nothing is written for it.
      if (index < 0) continue;
      TvlxIEMObject* obj = matrix.GetObjectById(index);
      if (!obj) continue;
      // Counter tells how many cells of the object have been reached. MakeCell puts the content
      // into the first and just the format into the others, and the merge below is made once, at
      // the first. It must be 0 before the object's first cell is converted.
      ++obj->Counter;
      Sheet.AddCell(MakeCell(*obj, row, o.Dest.X + c, Styles));
      if (obj->Counter == 1) {
        int x = 0, y = 0, dx = 1, dy = 1;
        matrix.GetObjectPos(index, x, y, dx, dy);
        TBiffRange range;
        // Matrix positions become sheet positions: an object at column 4 spanning 3, with Source.X
        // 2 and Dest.X 1, takes columns 3 to 5.
        range.Left = x - o.Source.X + o.Dest.X;
        range.Top = y - o.Source.Y + o.Dest.Y;
        // An object reaching past the converted range merges what is in it.
        range.Right = std::min(range.Left + dx - 1, lastCol);
        range.Bottom = std::min(range.Top + dy - 1, lastRow);
        Sheet.MergeCells(range);
      }
    }
    if (!Step()) return false;
  }
  return true;
}

// Picks the kind of cell in a fixed order: a blank for the further cells of an object, then a
// formula, tagged text, a number or date, an empty cell and last plain text. Obj.Counter must
// already include this cell.
std::unique_ptr<TBiffCell> TvlxBiffConverter::MakeCell(TvlxIEMObject& Obj, int Row, int Col,
                                                       TvlxBiffStyles& Styles)
{
  const int xf = Styles.AddStyle(Obj.StyleIndex, Obj.Style, !HasPicture(Obj), Obj.RTL);
  // The further cells of a merged object carry its format, so that borders and fill reach across
  // the whole range.
  if (Obj.Counter >= 2) return std::make_unique<TBiffCell>(Row, Col, xf);
  QString text = CellText(Obj);
  if (Options.Formulas && text.startsWith(u'=')) {
    try {
      TBiffFormulaCompiler compiler;
      // Sheet references go to the link table of Options.WorkBook, while strings are filed in the
      // workbook Formats() gives.
      compiler.SetLinkTable(&Options.WorkBook->LinkTable());
      compiler.SetFormula(text.mid(1));
      return std::make_unique<TBiffFormulaCell>(Row, Col, compiler.Bytes(), xf);
    } catch (const Exception&) {
      // A formula that does not compile stays the text typed.
    }
  }
  // This comes before the value test, so text with tags stays text even when it reads as a number.
  if (Obj.HTMLTags) return std::make_unique<TBiffTextCell>(Row, Col, RichString(Obj, Styles), xf);
  if (const std::optional<TvlxCellValue> value =
          vlxCellValue(text, Obj.Style ? Obj.Style->DisplayFormat.get() : nullptr))
    return std::make_unique<TBiffNumberCell>(Row, Col, value->Value,
                                             Styles.AddValueStyle(Obj.StyleIndex, Obj.Style, !HasPicture(Obj),
                                                                  Obj.RTL, vlxNumberFormatCode(*value)));
  if (text.isEmpty()) return std::make_unique<TBiffCell>(Row, Col, xf);
  // A cell breaks its lines with a line feed alone. The string must be stripped before AddString,
  // which files it as given and looks for an equal one.
  BiffStripCR(text);
  const int index = Formats()->AddString(text);
  return std::make_unique<TBiffTextCell>(Row, Col, index, xf);
}

// Builds a shared string whose runs follow the HTML tags of the memo and returns its index. The
// tag list yields one record for each visible character, with its style, colour and position in
// the source line.
int TvlxBiffConverter::RichString(TvlxIEMObject& Obj, TvlxBiffStyles& Styles)
{
  const TFont* base = Obj.Style ? Obj.Style->Font.get() : nullptr;
  TvlxHTMLTagsList tags;
  tags.SetAllowTags(true);
  tags.SetDefaults(base ? base->Color() : clBlack, base ? base->Size() : 10,
                   base ? base->Style() : TFontStyles());
  auto string = std::make_unique<TBiffUCS>();
  QString text;
  const TStringList& memo = Obj.Memo();
  bool first = true;
  TFontStyles style;
  TColor color = clBlack;
  for (int i = 0; i < memo.Count(); ++i) {
    const QString source = memo.Strings(i) + QStringLiteral("\r\n");
    // Expansion works on a copy, because the positions in the records refer to the line with its
    // tags still in place; the characters are therefore read from source.
    QString line = source;
    tags.NewLine();
    tags.ExpandHTMLTags(line);
    TvlxHTMLTags* records = tags.Last();
    for (int k = 0; records && k < records->Count(); ++k) {
      const TvlxHTMLTag* tag = records->GetItem(k);
      const int position = tag->Position - 1;
      // Positions count from 1 in the records and from 0 here. Carriage returns are dropped, which
      // leaves the line feed as the line break.
      if (position < 0 || position >= source.size() || source[position] == u'\r') continue;
      // A run starts where style or colour changes, and at the first character, so that the text
      // has a font from its start. Plain "A", bold "BC" and plain "D" give runs at 0, 1 and 3.
      if (first || tag->Style != style || tag->Color != color) {
        first = false;
        style = tag->Style;
        color = tag->Color;
        TFont font;
        // The run's font starts as a copy of the object's font, so name and size stay and just
        // style and colour differ.
        if (base) font.Assign(const_cast<TFont*>(base));
        font.SetStyle(style);
        font.SetColor(color);
        // The length of the text so far is the position of the character about to be added, so the
        // run must be filed before the append.
        string->AddFormat(uint16_t(text.size()), uint16_t(Styles.CreateFont(&font)));
      }
      text += source[position];
    }
  }
  // Each memo line was given a line break above; the last one is removed, or the cell would end in
  // an empty line.
  if (text.endsWith(QStringLiteral("\r\n")))
    text.chop(2);
  else if (text.endsWith(u'\n'))
    text.chop(1);
  string->SetData(text);
  string->Len16 = true;
  return Formats()->AddString(std::move(string));
}

// Sets the widths from the distances between the matrix's vertical lines, which are in pixels at
// 96 per inch. The last column may end at the right margin of the paper when no line closes it.
bool TvlxBiffConverter::SetColumnWidths(TBiffSheet& Sheet)
{
  TvlxBiffPageOptions& o = Options;
  TvlxIEMatrix& matrix = *o.Matrix;
  StartPhase("BiffCol", "Resizing columns", o.Size.X, 100);
  Extended total = 0;
  const std::vector<Extended> gaps = Gaps(
      o.Source.X, o.Size.X, matrix.XPosCount(), [&matrix](int i) { return matrix.GetXPosById(i); },
      (o.Page.PaperWidth - o.Page.RightMargin) / 25.4 * 96, total);
  Extended factor = 1;
  // Fitting only ever shrinks. One pixel is added for each column: 800 pixels in all are about
  // 211.7 mm, and a printable width of 190 mm then gives a factor of about 0.9.
  if (o.FitPages) {
    const Extended printable = o.Page.PaperWidth - (o.Page.LeftMargin + o.Page.RightMargin);
    const Extended d = (o.Size.X + total) / 96 * 25.4;
    if (d > 0) factor = std::min<Extended>(1, printable / d);
  }
  const int zcw = o.ZCW > 0 ? o.ZCW : 7;
  for (int c = 0; c < o.Size.X; ++c) {
    // A gap of 100 pixels with a zcw of 7 gives 100 * 24576 / 504, or 4876 units of 1/256 of a
    // character, about 19 characters. A negative gap counts as 0.
    const Extended width = std::max<Extended>(0, vlxRound(gaps[size_t(c)] * 24576 / (zcw * 72)));
    // A column is at most 255 characters wide.
    Sheet.SetColWidth(o.Dest.X + c, std::min(MaxColumnWidth, vlxRound(width * factor)));
    if (!Step()) return false;
  }
  return true;
}

// Works as SetColumnWidths does, but also covers the rows that pictures reach below the range,
// which hold no cells.
bool TvlxBiffConverter::SetRowHeights(TBiffSheet& Sheet)
{
  TvlxBiffPageOptions& o = Options;
  TvlxIEMatrix& matrix = *o.Matrix;
  const int rows = o.Size.Y + FPictureRows;
  StartPhase("BiffRow", "Resizing rows", rows, 100);
  Extended total = 0;
  const std::vector<Extended> gaps = Gaps(
      o.Source.Y, rows, matrix.YPosCount(), [&matrix](int i) { return matrix.GetYPosById(i); },
      (o.Page.PaperHeight - o.Page.BottomMargin - o.Page.TopMargin) / 25.4 * 96, total);
  // Pages are fitted by the rows the sheet took.
  if (FPictureRows > 0) total = std::accumulate(gaps.begin(), gaps.begin() + o.Size.Y, Extended(0));
  Extended k = 1;
  // With page breaks the sheet is already divided into pages, so the heights are not fitted to a
  // single one.
  if (o.FitPages && !o.PageBreaks) {
    const Extended h = (total + 2 + o.Size.Y) / 96 * 25.4;
    k = h > 0 ? std::min<Extended>(1, (o.Page.PaperHeight - (o.Page.TopMargin + o.Page.BottomMargin)) / h)
              : 0;
  }
  for (int r = 0; r < rows; ++r) {
    // A pixel at 96 per inch is 15 twips, so a row of 20 pixels is 300 twips, or 15 points, before
    // RHScale and k are applied.
    const Extended height = std::max(0, 15 * vlxRound(gaps[size_t(r)]));
    Sheet.SetRowHeight(o.Dest.Y + r, std::min(MaxRowHeight, vlxRound(height * o.RHScale * k)));
    if (!Step()) return false;
  }
  return true;
}

// Gives the objects to look at for pictures: the caller's list when there is one, else the numbers
// of all objects, built in All. The result may refer to All, which must therefore live as long as
// it is used.
const std::vector<int>& TvlxBiffConverter::PictureObjects(std::vector<int>& All) const
{
  if (Options.Images) return *Options.Images;
  All.resize(size_t(Options.Matrix->ObjectsCount()));
  for (size_t i = 0; i < All.size(); ++i)
    All[i] = int(i);
  return All;
}

// Tells whether the picture's top left cell lies in the clipped range, so adjoining ranges do not
// both place it. Cells receives the matrix cells it covers, Right and Bottom being one past the
// last: column 2 spanning 3 gives 2 to 5.
bool TvlxBiffConverter::PlacesPicture(int Index, TRect& Cells) const
{
  const TvlxBiffPageOptions& o = Options;
  TvlxIEMObject* obj = o.Matrix->GetObjectById(Index);
  if (!obj || !HasPicture(*obj)) return false;
  int x = 0, y = 0, dx = 1, dy = 1;
  o.Matrix->GetObjectPos(Index, x, y, dx, dy);
  Cells = TRect{x, y, x + dx, y + dy};
  return x >= o.Source.X && x < o.Source.X + o.Size.X && y >= o.Source.Y && y < o.Source.Y + o.Size.Y;
}

// Saves each picture of the range as PNG and anchors it to its cells. A picture that cannot be
// made is noted in Extent and does not end the export.
bool TvlxBiffConverter::ExportPictures(TBiffSheet& Sheet)
{
  TvlxBiffPageOptions& o = Options;
  std::vector<int> all;
  const std::vector<int>& images = PictureObjects(all);
  StartPhase("BiffImg", "Exporting pictures", int(images.size()), 128);
  for (int index : images) {
    TRect cells;
    if (PlacesPicture(index, cells)) {
      const int left = cells.Left - o.Source.X + o.Dest.X;
      const int top = cells.Top - o.Source.Y + o.Dest.Y;
      TMemoryStream png;
      try {
        vlxSaveGraphicToStream(o.Matrix->GetObjectById(index)->Metafile(), png, gpPNG);
      } catch (const Exception& e) {
        // A picture too large to be made is named; the sheet keeps the rest.
        Extent.PicturesLeftOut
            << QStringLiteral("the picture at %1: %2").arg(vlxBiffCellName(top, left), e.Message());
        // The picture left out still counts as a step, which keeps the progress right and lets the
        // user cancel here too.
        if (!Step()) return false;
        continue;
      }
      const QByteArray bytes(static_cast<const char*>(png.Memory()), qsizetype(png.Size()));
      TEscherShapePos pos;
      // Where the sheet ends first, the picture ends with it.
      pos.Left = uint16_t(left);
      pos.Top = uint16_t(top);
      // A picture starting at column 250 and 10 columns wide would end at 260 and is held to 255.
      pos.Right = uint16_t(std::min(left + cells.Width(), MaxColumns));
      pos.Bottom = uint16_t(std::min(top + cells.Height(), MaxRows));
      // A page converted into a workbook of its own places its pictures
      // when that workbook is adopted.
      if (o.PageBook)
        Sheet.KeepPicture(bytes, pos);
      else
        Sheet.AddPicture(bytes, pos);
    }
    if (!Step()) return false;
  }
  return true;
}

// The converter works on its own copy of Options, so clipping and page counting do not reach the
// caller's; the results come back through Extent, which may be null. After an exception Extent is
// left untouched.
std::unique_ptr<TBiffSheet> vlxConvertPage(const TvlxBiffPageOptions& Options, bool ShowProgress,
                                           TvlxBiffExtent* Extent)
{
  TvlxBiffConverter converter(Options, ShowProgress);
  std::unique_ptr<TBiffSheet> sheet = converter.GetSheet();
  if (Extent) *Extent = converter.Extent;
  return sheet;
}

// Makes a name Excel accepts: the characters it forbids become underscores, the length is cut to
// 31, and an empty name becomes an underscore. The result may still equal another sheet's name,
// which vlxBiffUniqueSheetName settles.
QString vlxBiffSheetName(const QString& Name)
{
  QString name = Name;
  for (QChar& c : name)
    if (QStringLiteral("[]:*?/\\").contains(c)) c = u'_';
  name = name.left(31);
  if (name.isEmpty()) name = QStringLiteral("_");
  return name;
}

// Compares with the sheets the workbook has at this moment and reserves nothing, so the sheet must
// be added before the next name is asked for.
QString vlxBiffUniqueSheetName(TBiffWorkbook& Workbook, const QString& Name)
{
  QSet<QString> names;
  for (int i = 0; i < Workbook.SheetsCount(); ++i)
    names.insert(Workbook.Sheet(i)->Name.toUpper());
  return vlxBiffUniqueSheetName(names, Name);
}

// Names are compared without regard to case, so Taken must hold them in upper case. A free name is
// returned unchanged, hence it should already be within 31 characters.
QString vlxBiffUniqueSheetName(const QSet<QString>& Taken, const QString& Name)
{
  QString name = Name;
  for (int n = 2; Taken.contains(name.toUpper()); ++n) {
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    // The suffix is put on the original Name, so suffixes do not pile up. For " (2)" a name of 31
    // characters is cut to 27, which keeps the whole at 31.
    name = Name.left(31 - suffix.size()) + suffix;
  }
  return name;
}

}  // namespace velmora
