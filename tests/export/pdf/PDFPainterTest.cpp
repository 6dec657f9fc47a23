#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "core/vlxPages.h"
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
  EXPECT_EQ(painter.PdfColor(0x80FF00), "0.00 1.00 0.50");
  EXPECT_EQ(TvlxPDFPainter::PdfColorComponents(0x800AFF), "1 0.03 0.50");
  EXPECT_EQ(TvlxPDFPainter::PdfColorComponents(0), "0 0 0");
}

TEST(PDFPainter, DashLines)
{
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsSolid, 2), "[] 0 d");
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsDash, 1), "[6.00 ] 0 d");
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsDot, 1), "[2.00 6.00 ] 0 d");
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsDashDot, 0.5), "[3.00 3.00 1.00 3.00 ] 0 d");
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsDashDotDot, 1), "[6.00 6.00 2.00 6.00 2.00 6.00 ] 0 d");
  EXPECT_EQ(TvlxPDFPainter::DashLine(fsDouble, 3), "[] 0 d");
}

TEST(PDFPainter, CoordinatesAndFrames)
{
  TvlxPDFPainter painter;
  painter.SetPage(800, 0.5, 0.25);
  EXPECT_EQ(painter.Point(100, 200), "75.50 649.75");
  TvlxFrame frame;
  EXPECT_TRUE(painter.Frame(frame, 0, 0, 10, 10).isEmpty());  // no side
  frame.SetTyp(TvlxFrameTypes{ftTop, ftLeft});
  frame.SetColor(clNone);
  EXPECT_TRUE(painter.Frame(frame, 0, 0, 10, 10).isEmpty());
  frame.SetColor(0x0000FF);
  frame.LeftLine()->SetColor(0);
  const QByteArray out = painter.Frame(frame, 0, 0, 100, 40);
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
  const auto r =
      runTool("pdftoppm", {"-r", "96", "-png", "-singlefile", dir.filePath("bg.pdf"), dir.filePath("bg")});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  const QImage image(dir.filePath("bg.png"));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 255, 255));  // inside the 20 mm margin
  EXPECT_EQ(image.pixelColor(image.width() - 5, image.height() - 5), QColor(255, 255, 255));
}
