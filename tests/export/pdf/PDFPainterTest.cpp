/*
 * Checks PDF drawing in two ways: by the exact operator text the painter returns for colours,
 * dashes, points, frames and arrows, and by the pixels seen when an exported page is rendered with
 * pdftoppm. The text tests call the painter directly and compare whole strings, so number format
 * and operator order both count. The rendering tests take an export filter through Start,
 * StartPage, FinishPage and Finish, exporting any objects while the page is open, and sample the
 * picture afterwards. They are skipped where pdftoppm is not installed.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "core/vlxPages.h"
#include "core/vlxView.h"
#include "export/pdf/vlxExportPDF.h"
#include "export/pdf/vlxPDFPainter.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

TEST(PDFPainter, ColoursAndComponents)
{
  TvlxPDFPainter painter;
  EXPECT_EQ(painter.PdfColor(0), "0 0 0");
  EXPECT_EQ(painter.PdfColor(0xFFFFFF), "1 1 1");
  EXPECT_EQ(painter.PdfColor(0x80FF00), "0.00 1.00 0.50");  // red is the lowest byte
  // The same colour asked for again on the same painter has to give the same text.
  EXPECT_EQ(painter.PdfColor(0x80FF00), "0.00 1.00 0.50");
  // A full component is written as 1 here. 0x0A gives 0.03 although 10 / 255 is 0.039, so the
  // digits are cut, not rounded.
  EXPECT_EQ(TvlxPDFPainter::PdfColorComponents(0x800AFF), "1 0.03 0.50");
  EXPECT_EQ(TvlxPDFPainter::PdfColorComponents(0), "0 0 0");
}

TEST(PDFPainter, DashLines)
{
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsSolid, 2), "[] 0 d");
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsDash, 1), "[6.00 ] 0 d");
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsDot, 1), "[2.00 6.00 ] 0 d");
  // Dashes, dots and gaps scale with the line width: at 0.5 a dash is 6 * 0.5 = 3, a dot 2 * 0.5 =
  // 1 and a gap 3.
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsDashDot, 0.5), "[3.00 3.00 1.00 3.00 ] 0 d");
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsDashDotDot, 1), "[6.00 6.00 2.00 6.00 2.00 6.00 ] 0 d");
  // A double line is made of undashed strokes, so it gets the same empty array as a solid one.
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsDouble, 3), "[] 0 d");
}

TEST(PDFPainter, CoordinatesAndFrames)
{
  TvlxPDFPainter painter;
  painter.SetPage(800, 0.5, 0.25);
  // Pixels become points at 0.75 and y is turned upwards: 100 * 0.75 + 0.5 = 75.50 and 800 - 200 *
  // 0.75 - 0.25 = 649.75.
  EXPECT_EQ(painter.Point(100, 200), "75.50 649.75");
  TvlxFrame frame;
  EXPECT_TRUE(painter.Frame(frame, 0, 0, 10, 10).isEmpty());  // no side
  frame.SetTyp(TvlxFrameTypes{ftTop, ftLeft});
  // Sides are set now, but without a colour the frame still has to write nothing.
  frame.SetColor(clNone);
  EXPECT_TRUE(painter.Frame(frame, 0, 0, 10, 10).isEmpty());
  frame.SetColor(0x0000FF);
  // A colour of its own for one side makes the output switch from red to black between the two
  // lines.
  frame.LeftLine()->SetColor(0);
  const QByteArray out = painter.Frame(frame, 0, 0, 100, 40);
  // The top line comes before the left one. It ends at 100 * 0.75 + 0.5 = 75.50; the left line
  // drops 40 * 0.75 = 30 points, from 799.75 to 769.75.
  EXPECT_EQ(
      out,
      "1.00 0.00 0.00 RG\r\n1.00 0.00 0.00 RG\r\n[] 0 d\r\n0.75 w\r\n0.50 799.75 m\r\n75.50 799.75 l\r\nS\r\n"
      "0 0 0 RG\r\n[] 0 d\r\n0.75 w\r\n0.50 799.75 m\r\n0.50 769.75 l\r\nS\r\n");
}

// The page colour fills the area inside the margins.
TEST(PDFPainter, PageBackgroundFillsThePrintableArea)
{
  if (!velmora::test::haveTool("pdftoppm")) GTEST_SKIP();
  QTemporaryDir dir;
  TvlxPDFExport filter(nullptr);
  filter.SetFileName(dir.filePath("bg.pdf"));
  ASSERT_TRUE(filter.Start());
  TvlxReportPage page(nullptr);
  page.SetLeftMargin(20);
  page.SetTopMargin(20);
  page.SetRightMargin(20);
  page.SetBottomMargin(20);
  page.SetColor(0x00FF00);  // green
  filter.StartPage(&page, 0);
  filter.FinishPage(&page, 0);
  filter.Finish();
  // At 96 dpi the 20 mm margin is about 75 pixels wide (20 / 25.4 * 96), so samples 5 pixels from
  // a corner fall well inside it.
  const auto r =
      runTool("pdftoppm", {"-r", "96", "-png", "-singlefile", dir.filePath("bg.pdf"), dir.filePath("bg")});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  const QImage image(dir.filePath("bg.png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 255, 255));  // inside the 20 mm margin
  EXPECT_EQ(image.pixelColor(image.width() - 5, image.height() - 5), QColor(255, 255, 255));
}

// Shapes filled in their colour and stroked in the frame colour, rendered:
// the fill colour at each centre, white outside the outline.
TEST(PDFPainter, ShapesAndLinesRender)
{
  if (!velmora::test::haveTool("pdftoppm")) GTEST_SKIP();
  QTemporaryDir dir;
  TvlxPDFExport filter(nullptr);
  filter.SetFileName(dir.filePath("shapes.pdf"));
  ASSERT_TRUE(filter.Start());
  TvlxReportPage page(nullptr);
  page.SetColor(clNone);
  filter.StartPage(&page, 0);
  struct Case {
    TvlxShapeKind kind;
    TColor color;
    QColor expected;
  };
  // The colour values hold red in the lowest byte while QColor takes red first, so 0x0000FF is
  // expected as (255, 0, 0).
  const Case cases[] = {
      {skRectangle, 0x0000FF, QColor(255, 0, 0)}, {skRoundRectangle, 0x00FF00, QColor(0, 255, 0)},
      {skEllipse, 0xFF0000, QColor(0, 0, 255)},   {skTriangle, 0x00FFFF, QColor(255, 255, 0)},
      {skDiamond, 0xFF00FF, QColor(255, 0, 255)},
  };
  // Keeps each exported shape alive until the filter has finished.
  std::vector<std::unique_ptr<TvlxShapeView>> shapes;
  for (int i = 0; i < 5; ++i) {
    auto shape = std::make_unique<TvlxShapeView>(nullptr);
    shape->SetShape(cases[i].kind);
    shape->SetColor(cases[i].color);
    // Left edges run 40, 180, 320, 460, 600. With a width of 100 this leaves 40 white pixels
    // between neighbours, where the outside samples are taken.
    shape->SetLeft(40 + i * 140);
    shape->SetTop(100);
    shape->SetWidth(100);
    shape->SetHeight(100);
    filter.ExportObject(shape.get());
    shapes.push_back(std::move(shape));
  }
  TvlxLineView line(nullptr);
  line.SetLeft(40);
  line.SetTop(300);
  line.SetWidth(600);
  line.SetHeight(0);
  // A width of 4 around y = 300 reaches about 2 pixels to each side, so row 300 must be black and
  // row 310 white.
  line.Frame()->SetWidth(4);
  line.SetArrowStart(true);
  line.SetArrowEnd(true);
  line.SetArrowSolid(true);
  filter.ExportObject(&line);
  TvlxLineView vertical(nullptr);
  vertical.SetLeft(700);
  vertical.SetTop(350);
  vertical.SetWidth(0);
  vertical.SetHeight(200);
  vertical.SetArrowEnd(true);
  filter.ExportObject(&vertical);
  filter.FinishPage(&page, 0);
  filter.Finish();
  const QString pdf = dir.filePath("shapes.pdf");
  EXPECT_EQ(runTool("qpdf", {"--check", pdf}).exitCode, 0);
  // 96 dpi makes one image pixel out of one report pixel, so the positions set above serve
  // directly as sample positions.
  const auto r = runTool("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, dir.filePath("shapes")});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  const QImage image(dir.filePath("shapes.png"));
  ASSERT_FALSE(image.isNull());
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const int left = 40 + i * 140;
    EXPECT_EQ(image.pixelColor(left + 50, 150), cases[i].expected);
    EXPECT_EQ(image.pixelColor(left - 10, 150), QColor(255, 255, 255));
    // The corner of the bounding box lies outside the curved and slanted outlines.
    if (cases[i].kind != skRectangle && cases[i].kind != skRoundRectangle) {
      EXPECT_EQ(image.pixelColor(left + 3, 103), QColor(255, 255, 255));
    }
  }
  EXPECT_EQ(image.pixelColor(340, 300), QColor(0, 0, 0));  // the thick line
  EXPECT_EQ(image.pixelColor(340, 310), QColor(255, 255, 255));
  EXPECT_EQ(image.pixelColor(50, 302), QColor(0, 0, 0));   // inside the solid start arrow
  EXPECT_EQ(image.pixelColor(700, 450), QColor(0, 0, 0));  // the vertical line
}

TEST(PDFPainter, ArrowsOfHorizontalAndVerticalLines)
{
  // The first point is the tip, the second the far end of the line, then come length and half
  // width. From (100, 50) towards (0, 50) the base is at 100 - 10 = 90 and the wings at 50 - 4 and
  // 50 + 4. A solid arrow also sets the join and fill colour and ends in b, which closes, fills
  // and strokes the path.
  TvlxPDFPainter painter;
  TvlxFrame frame;
  // Horizontal: the wings stand straight above and below the base point.
  EXPECT_EQ(painter.Arrow(100, 50, 0, 50, 10, 4, false, frame),
            "[] 0 d\r\n90.00 46.00 m\r\n100.00 50.00 l\r\n90.00 54.00 l\r\nS\r\n");
  // Vertical: horizontal wings, the base towards the other end.
  EXPECT_EQ(painter.Arrow(20, 100, 20, 300, 10, 4, true, frame),
            "[] 0 d\r\n16.00 110.00 m\r\n20.00 100.00 l\r\n24.00 110.00 l\r\n1 j\r\n0 0 0 rg\r\nb\r\n");
}
