// Charts in PDF files: a report with a bar chart and a pie chart prepared,
// exported and rendered by poppler at 96 dpi; the bars keep the relative
// heights of their values and the slices their angles, the bars and the pie
// show their 3D faces; qpdf finds the file sound.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "core/vlxBands.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "export/pdf/vlxExportPDF.h"
#include "objects/ChartPixels.h"
#include "objects/chart/vlxChart.h"
#include "support/LibraryRun.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

TvlxChartView* FixedChart(TvlxBand* Band, const QString& Name, Extended Left, TvlxChartSeries Kind,
                          const QStringList& Sources)
{
  auto* chart = new TvlxChartView(Band);
  chart->SetName(Name);
  chart->SetBounds(Left, 0, 300, 300);
  chart->Chart()->Legend()->SetVisible(false);
  chart->AddSeries(Kind);
  TvlxSeriesItem& item = *chart->SeriesData()->Items(0);
  item.SetDataType(dtFixedData);
  for (int k = 0; k < Sources.size(); ++k)
    item.SetSource(k + 1, Sources[k]);
  return chart;
}

}  // namespace

TEST(PDFChart, BarsAndSlicesKeepTheirProportions)
{
  const LibraryRun library;
  vlxChartStartup();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("chart.pdf"));
  {
    TvlxReport report;
    report.SetShowProgress(false);
    auto* page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* title = new TvlxReportTitle(page);
    title->SetName(QStringLiteral("ReportTitle1"));
    title->SetBounds(0, 0, 700, 310);
    FixedChart(title, QStringLiteral("Bars"), 0, csBar, {"a;b;c", "10;20;40", "", "clRed;clBlue;clLime"});
    FixedChart(title, QStringLiteral("Pie"), 360, csPie, {"a;b;c", "1;1;2", "clFuchsia;clAqua;clYellow"});
    ASSERT_TRUE(report.PrepareReport()) << report.Errors()->Text().toStdString();
    TvlxPDFExport filter(nullptr);
    filter.SetShowDialog(false);
    filter.SetFileName(path);
    ASSERT_TRUE(report.Export(&filter)) << report.Errors()->Text().toStdString();
  }
  vlxChartShutdown();
  EXPECT_EQ(runTool(QStringLiteral("qpdf"), {"--check", path}).exitCode, 0);
  const auto png = runTool(QStringLiteral("pdftoppm"), {"-r", "96", "-f", "1", "-l", "1", "-png",
                                                        "-singlefile", path, dir.filePath("page")});
  ASSERT_EQ(png.exitCode, 0) << png.err.toStdString();
  const QImage image(dir.filePath(QStringLiteral("page.png")));
  ASSERT_FALSE(image.isNull());

  std::vector<int> bars;
  for (TColor c : {clRed, clBlue, clLime}) {
    const QRect r = ColorBounds(image, c);
    ASSERT_FALSE(r.isNull()) << c;
    // The outline's pixels at both ends make the bar one pixel longer than
    // the distance between its value positions.
    bars.push_back(r.height() + 1);
  }
  EXPECT_NEAR(bars[1], 2 * bars[0], 3);
  EXPECT_NEAR(bars[2], 4 * bars[0], 4);

  const QRect pie =
      ColorBounds(image, clFuchsia).united(ColorBounds(image, clAqua)).united(ColorBounds(image, clYellow));
  ASSERT_FALSE(pie.isNull());
  const double cx = pie.center().x() + 0.5, cy = pie.center().y() + 0.5, r = pie.width() / 4.0;
  EXPECT_NEAR(AngleShare(image, cx, cy, r, clFuchsia), 0.25, 0.02);
  EXPECT_NEAR(AngleShare(image, cx, cy, r, clAqua), 0.25, 0.02);
  EXPECT_NEAR(AngleShare(image, cx, cy, r, clYellow), 0.5, 0.02);
  EXPECT_NEAR(AngleStart(image, cx, cy, r, clAqua), 90, 3);
  EXPECT_NEAR(AngleStart(image, cx, cy, r, clYellow), 180, 3);

  // A new chart is drawn in 3D: the tallest bar's shaded top face sits on
  // its front face, and the pie's shaded rim under the front half.
  const QRect lime = ColorBounds(image, clLime);
  const QRect limeTop =
      ColorBounds(image, 0x00A600, QRect(lime.left() - 2, 0, lime.width() + 60, lime.top()), 30);
  ASSERT_FALSE(limeTop.isNull());
  EXPECT_NEAR(limeTop.bottom(), lime.top() - 2, 3);
  EXPECT_GT(limeTop.height(), 10);
  // The yellow slice covers the front half.
  const QRect rim =
      ColorBounds(image, 0x007373, QRect(pie.left(), pie.center().y(), pie.width(), pie.height()), 30);
  EXPECT_GT(rim.bottom(), pie.bottom() + 5);
}
