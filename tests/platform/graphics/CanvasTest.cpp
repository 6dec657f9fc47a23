/*
 * Draws on small in-memory bitmaps through their canvas and checks the outcome by reading pixels
 * back, comparing whole images, or letting ImageMagick read the saved file. The drawing tests set
 * pen, brush or clip first, draw, and then probe pixels on both sides of an edge, since right and
 * bottom edges and line ends are exclusive. The text tests compare the canvas's whole-pixel
 * measurements with advances that Qt's raw fonts give for the same face and pixel size.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRawFont>
#include <QTemporaryDir>

#include "platform/base/Rounding.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/FontResolver.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

namespace {

// Nothing is painted here: the white comes from SetSize itself, and the tests that expect clWhite
// beside their shapes rely on that.
std::unique_ptr<TBitmap> WhiteBitmap(int w, int h)
{
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(w, h);
  return bitmap;
}

// ImageMagick's reading of one pixel of a file, as "srgb(r,g,b)".
QString PixelOf(const QString& file, int x, int y)
{
  // The exit code is not looked at: if the tool fails, its output does not match and the caller's
  // comparison fails instead. For x 15 and y 12 the format becomes %[pixel:p{15,12}].
  const auto r =
      runTool(QStringLiteral("identify"),
              {QStringLiteral("-format"), QStringLiteral("%[pixel:p{%1,%2}]").arg(x).arg(y), file});
  return QString::fromUtf8(r.out).trimmed();
}

}  // namespace

TEST(Canvas, RectangleCoversLeftTopButNotRightBottomAndSavesAsBmp)
{
  auto bitmap = WhiteBitmap(100, 50);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Pen()->SetColor(clBlue);
  canvas->Brush()->SetColor(clRed);
  // Columns 10 to 29 and rows 10 to 19 are covered, so the one-pixel border ends at (29, 19) and
  // the brush fills what lies within it.
  canvas->Rectangle(10, 10, 30, 20);
  EXPECT_EQ(canvas->Pixels(10, 10), clBlue);   // border
  EXPECT_EQ(canvas->Pixels(29, 19), clBlue);   // last covered pixel
  EXPECT_EQ(canvas->Pixels(30, 15), clWhite);  // right edge excluded
  EXPECT_EQ(canvas->Pixels(15, 20), clWhite);  // bottom edge excluded
  EXPECT_EQ(canvas->Pixels(15, 15), clRed);    // inside

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("r.bmp"));
  bitmap->SaveToFile(file);
  const auto info =
      runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), file});
  EXPECT_EQ(QString::fromUtf8(info.out), QStringLiteral("BMP3 100x50"));  // a BITMAPINFOHEADER file
  // A red pixel and a blue one are both read from the file, so swapped colour channels would show.
  EXPECT_EQ(PixelOf(file, 15, 15), QStringLiteral("srgb(255,0,0)"));
  EXPECT_EQ(PixelOf(file, 10, 12), QStringLiteral("srgb(0,0,255)"));
  EXPECT_EQ(PixelOf(file, 30, 15), QStringLiteral("srgb(255,255,255)"));
}

TEST(Canvas, FillRectAndLineToLeaveTheirEndsOut)
{
  auto bitmap = WhiteBitmap(20, 20);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Brush()->SetColor(clLime);
  canvas->FillRect(Rect(2, 2, 5, 5));
  EXPECT_EQ(canvas->Pixels(4, 4), clLime);
  EXPECT_EQ(canvas->Pixels(5, 4), clWhite);
  // The pen is still the default black. The line covers x 0 to 9, yet the pen position moves on to
  // (10, 10), so a following LineTo would start at the pixel left out here.
  canvas->MoveTo(0, 10);
  canvas->LineTo(10, 10);
  EXPECT_EQ(canvas->Pixels(9, 10), clBlack);
  EXPECT_EQ(canvas->Pixels(10, 10), clWhite);
  EXPECT_EQ(canvas->PenPos(), Point(10, 10));
}

TEST(Canvas, XorLineDrawnTwiceRestoresThePixels)
{
  auto bitmap = WhiteBitmap(40, 40);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Brush()->SetColor(clYellow);
  canvas->FillRect(Rect(0, 0, 20, 40));
  // The snapshot needs pixels of its own, so that drawing on the bitmap afterwards cannot change
  // what it is compared with.
  const QImage before = bitmap->Image().copy();
  canvas->Pen()->SetMode(pmXor);
  // Xor with white flips all colour bits: yellow (255,255,0) turns blue (0,0,255) and white turns
  // black, and a second pass flips them back. The line crosses both halves of the bitmap.
  canvas->Pen()->SetColor(clWhite);
  for (int pass = 0; pass < 2; ++pass) {
    // The previous LineTo left the pen at (39, 30), so the second pass has to return to the start
    // to cover the same pixels.
    canvas->MoveTo(0, 5);
    canvas->LineTo(39, 30);
    // Without this check a line that draws nothing would pass the final comparison.
    if (pass == 0) {
      EXPECT_NE(bitmap->Image(), before);
    }
  }
  EXPECT_EQ(bitmap->Image(), before);
}

TEST(Canvas, HatchBrushLeavesTheBackgroundUntouched)
{
  auto bitmap = WhiteBitmap(16, 16);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Brush()->SetColor(clRed);
  canvas->Brush()->SetStyle(bsHorizontal);
  canvas->FillRect(Rect(0, 0, 16, 16));
  // One column is sampled from top to bottom. Red and white must add up to all 16 rows, which
  // rules out blended shades, and white must outnumber red, as the gaps are wider than the hatch
  // lines.
  int red = 0, white = 0;
  for (int y = 0; y < 16; ++y) {
    const TColor c = canvas->Pixels(3, y);
    red += c == clRed;
    white += c == clWhite;
  }
  EXPECT_EQ(red + white, 16);
  EXPECT_GT(red, 0);
  EXPECT_GT(white, red);
  // Every row is either all hatch or all background for horizontal lines.
  for (int y = 0; y < 16; ++y)
    EXPECT_EQ(canvas->Pixels(0, y), canvas->Pixels(15, y)) << y;
}

TEST(Canvas, ClipStateNestsAndSurvivesReadingThePixels)
{
  auto bitmap = WhiteBitmap(20, 20);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Brush()->SetColor(clRed);
  canvas->SaveState();
  canvas->IntersectClipRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(canvas->Pixels(0, 0), clWhite);  // reading closes the painter
  // The fill asks for the whole bitmap but may reach just columns and rows 0 to 9, because the
  // clip set before the pixel was read must still hold.
  canvas->FillRect(Rect(0, 0, 20, 20));
  canvas->RestoreState();
  EXPECT_EQ(canvas->Pixels(9, 9), clRed);
  EXPECT_EQ(canvas->Pixels(10, 10), clWhite);
  // A new colour tells this fill from the clipped one: blue at (19, 19) shows that RestoreState
  // removed the clip.
  canvas->Brush()->SetColor(clBlue);
  canvas->FillRect(Rect(0, 0, 20, 20));
  EXPECT_EQ(canvas->Pixels(19, 19), clBlue);
}

TEST(Canvas, TextWidthIsTheSumOfTheFontsAdvances)
{
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Font()->SetName(QStringLiteral("Arial"));
  canvas->Font()->SetSize(10);
  // 10 points at 96 dpi are 10 * 96 / 72 = 13.33 pixels, rounded to 13. The negative sign marks a
  // height given as the em size, which is why the raw font below is made with 13.
  EXPECT_EQ(canvas->Font()->Height(), -13);

  const QString text = QStringLiteral("Hello World");
  const QRawFont raw = RawFontFor(QStringLiteral("Arial"), false, false, 13);
  const auto advances =
      raw.advancesForGlyphIndexes(raw.glyphIndexesForString(text), QRawFont::UseDesignMetrics);
  // Each advance is rounded before it is added. Rounding the sum instead could give another width,
  // because the fractions would build up across the characters.
  int expected = 0;
  for (const QPointF& a : advances)
    expected += int(std::lround(a.x()));
  EXPECT_EQ(canvas->TextWidth(text), expected);

  // The extents are running totals, one for each character, so the last equals the width of the
  // whole text.
  const std::vector<int> extents = canvas->TextExtents(text);
  ASSERT_EQ(extents.size(), size_t(text.size()));
  EXPECT_EQ(extents.back(), canvas->TextWidth(text));

  // Measuring at 600 dpi and scaling back stays within a pixel per character
  // of the 96 dpi measurement.
  const int screen = canvas->TextWidth(text);
  // 10 points at 600 dpi are 83.33 pixels, so the height becomes -83. Dividing by 600 / 96 = 6.25
  // brings the width back to screen pixels; the tolerance is the text length, 11.
  canvas->Font()->SetHeight(-int(std::lround(10 * 600.0 / 72)));
  const double layout = canvas->TextWidth(text) / 6.25;
  EXPECT_NEAR(layout, screen, text.size());
}

// Latin text is measured character by character from a cache per font and
// size; its advances equal those measured with the whole string's glyphs.
TEST(Canvas, LatinAdvancesMatchTheWholeStringsGlyphs)
{
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  TCanvas* canvas = bitmap.Canvas();
  // The text holds pairs a font might join into ligatures, accented letters, a no-break space and
  // a tab, all at or below U+00FF so that it stays on the cached path.
  const QString latin = QStringLiteral("Wafer fi ffl \u00e9\u00df\u00a0\t x");
  for (const char* face : {"Arial", "Times New Roman", "DejaVu Sans"}) {
    for (const int size : {8, 10, 13}) {
      for (const bool bold : {false, true}) {
        canvas->Font()->SetName(QString::fromLatin1(face));
        canvas->Font()->SetSize(size);
        canvas->Font()->SetStyle(bold ? TFontStyles{fsBold} : TFontStyles{});
        const double em = -canvas->Font()->Height();
        const QRawFont raw = RawFontFor(QString::fromLatin1(face), bold, false, em);
        const auto design =
            raw.advancesForGlyphIndexes(raw.glyphIndexesForString(latin), QRawFont::UseDesignMetrics);
        // The loop below compares by index, so the raw font must give one glyph for each
        // character; a merged glyph would shift all later ones.
        ASSERT_EQ(design.size(), latin.size());
        for (int pass = 0; pass < 2; ++pass) {  // filling the cache, then from it
          const std::vector<int> advances = canvas->CharAdvances(latin);
          ASSERT_EQ(advances.size(), size_t(latin.size()));
          for (qsizetype i = 0; i < latin.size(); ++i)
            EXPECT_EQ(advances[size_t(i)], int(RoundHalfEven(design[i].x()))) << face << size << bold << i;
        }
        // A string with a character above U+00FF takes the whole-string path.
        const std::vector<int> mixed = canvas->CharAdvances(latin + QChar(0x0416));
        // The last entry belongs to the appended letter and is dropped; the rest must equal what
        // the cached path gives for the Latin text alone.
        EXPECT_EQ(std::vector<int>(mixed.begin(), mixed.end() - 1), canvas->CharAdvances(latin)) << face;
      }
    }
  }
}

TEST(Canvas, TextOutDrawsInsideItsMeasuredCell)
{
  auto bitmap = WhiteBitmap(200, 40);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Font()->SetName(QStringLiteral("Arial"));
  canvas->Font()->SetSize(12);
  canvas->Font()->SetColor(clBlack);
  // With a clear brush no background is painted behind the text, so the non-white pixels counted
  // below are ink.
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(10, 5, QStringLiteral("Wide text"));
  const int w = canvas->TextWidth(QStringLiteral("Wide text"));
  const int h = canvas->TextHeight(QStringLiteral("Wide text"));
  const QImage& image = bitmap->Image();
  int inside = 0, outside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == qRgb(255, 255, 255)) continue;
      // Anti-aliasing may reach one pixel past the cell.
      (x >= 9 && x <= 10 + w && y >= 4 && y <= 5 + h ? inside : outside)++;
    }
  // Some ink is required, or a TextOut that draws nothing would satisfy the check for stray
  // pixels.
  EXPECT_GT(inside, 50);
  EXPECT_EQ(outside, 0);
}
