// Check boxes in PDF files draw the marks the canvas draws: every style,
// checked and unchecked, rendered by poppler at 96 dpi and compared pixel
// by pixel with the same check box drawn on a bitmap.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "core/vlxPages.h"
#include "export/pdf/vlxExportPDF.h"
#include "objects/checkbox/vlxCheckBox.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::haveTool;
using velmora::test::runTool;

namespace {

constexpr int kSize = 120;

// The check box on a page without margins, written as PDF and rendered by
// poppler at 96 dpi times Zoom, anti-aliased when Zoom is above 1: the top
// left kSize x kSize pixels (times Zoom).
QImage RenderedByPoppler(TvlxCheckBoxView& Box, const QTemporaryDir& Dir, int Zoom = 1)
{
  TMemoryStream stream;
  TvlxPDFExport filter(nullptr);
  filter.Stream = &stream;
  EXPECT_TRUE(filter.Start());
  TvlxReportPage page(nullptr);
  page.SetLeftMargin(0);
  page.SetTopMargin(0);
  filter.StartPage(&page, 0);
  filter.ExportObject(&Box);
  filter.FinishPage(&page, 0);
  filter.Finish();
  const QString pdf = Dir.filePath(QStringLiteral("box.pdf"));
  SaveFileAtomic(pdf, stream.Bytes());
  const QString aa = Zoom > 1 ? QStringLiteral("yes") : QStringLiteral("no");
  const QString size = QString::number(kSize * Zoom);
  const auto r =
      runTool(QStringLiteral("pdftoppm"),
              {"-r", QString::number(96 * Zoom), "-aa", aa, "-aaVector", aa, "-x", "0", "-y", "0", "-W", size,
               "-H", size, "-png", "-singlefile", pdf, Dir.filePath(QStringLiteral("box"))});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QImage(Dir.filePath(QStringLiteral("box.png")));
}

QImage DrawnOnCanvas(TvlxCheckBoxView& Box)
{
  TBitmap bitmap;
  bitmap.SetSize(kSize, kSize);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect({0, 0, kSize, kSize});
  Box.Draw(bitmap.Canvas(), 1, 1, 0, 0);
  bitmap.Canvas()->ReleaseHandle();
  return bitmap.Image();
}

bool Dark(const QImage& Image, int X, int Y)
{
  return X >= 0 && Y >= 0 && X < kSize && Y < kSize && qGray(Image.pixel(X, Y)) < 128;
}

// The dark pixels of A with no dark pixel of B at most one pixel away.
int StrayPixels(const QImage& A, const QImage& B)
{
  int stray = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (!Dark(A, x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx)
          near = Dark(B, x + dx, y + dy);
      stray += !near;
    }
  return stray;
}

// The ink of a picture in pixels of 96 dpi: each pixel counts as dark as it
// is, Zoom x Zoom of them to a pixel.
double Ink(const QImage& Image, int Zoom = 1)
{
  double ink = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      ink += (255 - qGray(Image.pixel(x, y))) / 255.0;
  return ink / (Zoom * Zoom);
}

}  // namespace

// Every mark lies where the canvas draws it (rendered without anti-aliasing,
// which widens slanted strokes: no pixel of either further than one pixel
// from the other's, but for a few at the square ends of slanted strokes)
// and has its weight (the ink rendered smoothly at four times the
// resolution within a tenth of the canvas's pixels).
TEST(PDFCheckBox, MarksMatchTheCanvas)
{
  if (!haveTool(QStringLiteral("pdftoppm"))) GTEST_SKIP();
  struct Case {
    const char* Name;
    bool Checked;
    TvlxCheckStyle Check;
    TvlxUncheckStyle Uncheck;
    int FrameWidth;
  };
  const Case cases[] = {
      {"plus", true, csPlus, usEmpty, 1},
      {"thick plus", true, csPlus, usEmpty, 4},
      {"line cross", true, csLineCross, usEmpty, 1},
      {"thick line cross", true, csLineCross, usEmpty, 3},
      {"minus", false, csPlus, usMinus, 2},
      {"unchecked line cross", false, csCross, usLineCross, 1},
      {"empty", false, csCross, usEmpty, 1},
      {"cross", true, csCross, usEmpty, 1},
      {"check", true, csCheck, usEmpty, 1},
      {"unchecked cross", false, csCheck, usCross, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    TvlxCheckBoxView box(nullptr);
    box.SetBounds(20, 10, 80, 90);
    box.SetChecked(c.Checked);
    box.SetCheckStyle(c.Check);
    box.SetUncheckStyle(c.Uncheck);
    box.Frame()->SetWidth(c.FrameWidth);
    const QImage canvas = DrawnOnCanvas(box);
    const QImage pdf = RenderedByPoppler(box, dir);
    ASSERT_EQ(pdf.size(), QSize(kSize, kSize));
    EXPECT_EQ(StrayPixels(canvas, pdf), 0);
    EXPECT_LE(StrayPixels(pdf, canvas), 4);
    const double drawn = Ink(canvas), written = Ink(RenderedByPoppler(box, dir, 4), 4);
    if (drawn == 0) {
      EXPECT_LT(written, 1);
      continue;
    }
    EXPECT_GT(drawn, 40);
    EXPECT_NEAR(written / drawn, 1.0, 0.1) << written << " vs " << drawn;
  }
}

// The check colour, the background and the frame are the view's.
TEST(PDFCheckBox, ColoursAndFrameAreTheViews)
{
  if (!haveTool(QStringLiteral("pdftoppm"))) GTEST_SKIP();
  QTemporaryDir dir;
  TvlxCheckBoxView box(nullptr);
  box.SetBounds(20, 10, 80, 90);
  box.SetCheckStyle(csPlus);
  box.SetCheckColor(clRed);
  box.SetColor(clYellow);
  box.Frame()->SetTyp(TvlxFrameTypes({ftLeft, ftRight, ftTop, ftBottom}));
  box.Frame()->SetColor(clBlue);
  const QImage pdf = RenderedByPoppler(box, dir);
  EXPECT_EQ(pdf.pixel(60, 55), qRgb(255, 0, 0));    // the plus
  EXPECT_EQ(pdf.pixel(40, 30), qRgb(255, 255, 0));  // the background
  EXPECT_EQ(pdf.pixel(20, 60), qRgb(0, 0, 255));    // the left side of the frame
  EXPECT_EQ(pdf.pixel(10, 60), qRgb(255, 255, 255));
}
