// The chart object: fixed, dataset and band data gathered by a real report
// run, sorting and the top N with the rest summed, the one rule for Null
// values, the dataset a band walks keeping its place, every series kind
// drawn (bar heights and pie angles measured in the picture and on the
// prepared page), the stored chart read back as it was written, a chart
// stream of another component, and both script bindings.
#include <gtest/gtest.h>

#include <QImage>
#include <optional>

#include "ChartPixels.h"
#include "ObjectPicture.h"
#include "core/vlxDBDataset.h"
#include "core/vlxMemo.h"
#include "core/vlxReportOptions.h"
#include "core/vlxUtils.h"
#include "engine/vlxPreviewPages.h"
#include "objects/chart/vlxChart.h"
#include "platform/base/Streams.h"
#include "platform/data/DBClient.h"

using namespace velmora;
using namespace velmora::test;

namespace {

struct Row {
  QString Name;
  std::optional<int> Amount;
};

class ChartView : public ObjectFixture {
 protected:
  void SetUp() override
  {
    ObjectFixture::SetUp();
    report->SetShowProgress(false);
  }
  void StartUnits() override { vlxChartStartup(); }
  void StopUnits() override
  {
    data.reset();
    vlxChartShutdown();
  }

  // The dataset "Data" (NAME, AMOUNT) of the rows; the master band walks it.
  TvlxDBDataset* AddData(const std::vector<Row>& Rows)
  {
    data = std::make_unique<TClientDataSet>(nullptr);
    data->FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    data->FieldDefs().Add(QStringLiteral("AMOUNT"), ftInteger);
    data->CreateDataSet();
    for (const Row& r : Rows) {
      data->Append();
      data->FieldByName(QStringLiteral("NAME"))->SetAsString(r.Name);
      if (r.Amount) data->FieldByName(QStringLiteral("AMOUNT"))->SetAsInteger(*r.Amount);
      data->Post();
    }
    data->First();
    auto* ds = new TvlxDBDataset(report.get());
    ds->SetName(QStringLiteral("DataSet1"));
    ds->SetUserName(QStringLiteral("Data"));
    ds->SetDataSet(data.get());
    report->DataSets()->Add(ds);
    return ds;
  }

  // A chart without legend and title on Parent.
  TvlxChartView* AddChart(TvlxComponent* Parent, const QString& Name, Extended Width = 400,
                          Extended Height = 300)
  {
    auto* chart = new TvlxChartView(Parent);
    chart->SetName(Name);
    chart->SetBounds(0, 0, Width, Height);
    chart->Chart()->Legend()->SetVisible(false);
    return chart;
  }

  // A series of the kind over fixed data, one source text a slot.
  static TvlxSeriesItem& Fixed(TvlxChartView& Chart, TvlxChartSeries Kind, const QStringList& Sources)
  {
    Chart.AddSeries(Kind);
    TvlxSeriesItem& item = *Chart.SeriesData()->Items(Chart.SeriesData()->Count() - 1);
    item.SetDataType(dtFixedData);
    for (int k = 0; k < Sources.size(); ++k)
      item.SetSource(k + 1, Sources[k]);
    return item;
  }

  // A summary band below the master band.
  TvlxReportSummary* AddSummary()
  {
    auto* summary = new TvlxReportSummary(page);
    summary->SetName(QStringLiteral("ReportSummary1"));
    summary->SetBounds(0, 300, 700, 320);
    return summary;
  }

  // Every chart object of the prepared pages, in page order.
  std::vector<TvlxChartView*> PreparedCharts()
  {
    std::vector<TvlxChartView*> charts;
    TvlxCustomPreviewPages* pages = report->PreviewPages();
    for (int p = 0; p < pages->Count(); ++p)
      for (TvlxComponent* band : pages->GetPage(p)->Objects())
        for (TvlxComponent* object : band->Objects())
          if (auto* chart = dynamic_cast<TvlxChartView*>(object)) charts.push_back(chart);
    return charts;
  }

  int PreparedMemos()
  {
    int n = 0;
    TvlxCustomPreviewPages* pages = report->PreviewPages();
    for (int p = 0; p < pages->Count(); ++p)
      for (TvlxComponent* band : pages->GetPage(p)->Objects())
        for (TvlxComponent* object : band->Objects())
          n += dynamic_cast<TvlxCustomMemoView*>(object) != nullptr;
    return n;
  }

  static QStringList Labels(const TChartSeries& Series)
  {
    QStringList labels;
    for (const TChartPoint& p : Series.Points())
      labels << p.Label;
    return labels;
  }
  static std::vector<double> Ys(const TChartSeries& Series)
  {
    std::vector<double> ys;
    for (const TChartPoint& p : Series.Points())
      ys.push_back(p.Null ? -1 : p.Y);
    return ys;
  }

  std::unique_ptr<TClientDataSet> data;
};

}  // namespace

TEST_F(ChartView, NewObjectIsAnEmptyWhiteChartRegisteredWithImage25)
{
  TvlxChartView view(nullptr);
  EXPECT_EQ(view.GetDescription(), QStringLiteral("Chart object"));
  EXPECT_EQ(view.Color(), clTransparent);
  EXPECT_EQ(view.SeriesCount(), 0);
  EXPECT_EQ(view.Chart()->Name(), QStringLiteral("Chart"));
  EXPECT_EQ(view.Chart()->Color(), clWhite);
  EXPECT_EQ(view.Chart()->Title()->Text()->Count(), 0);
  EXPECT_EQ(RegisteredImage(TvlxChartView::StaticClass()), 25);
}

TEST_F(ChartView, FixedDataGivesOnePointAnEntry)
{
  auto* chart = AddChart(band, QStringLiteral("Chart1"));
  Fixed(*chart, csBar, {"a;b;c", "1;2;3"});
  chart->GetData();
  chart->FillSeries();
  const TChartSeries& s = *chart->Chart()->Series(0);
  EXPECT_EQ(Labels(s), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(Ys(s), (std::vector<double>{1, 2, 3}));
}

TEST_F(ChartView, TopNKeepsTheLargestAndSumsTheRestAsOthers)
{
  auto* chart = AddChart(band, QStringLiteral("Chart1"));
  TvlxSeriesItem& item = Fixed(*chart, csBar, {"a;b;c;d;e;f;g;h;i;j", "5;40;1;7;30;2;9;3;4;6"});
  item.SetTopN(3);
  item.SetTopNCaption(QStringLiteral("Others"));
  chart->GetData();
  chart->FillSeries();
  const TChartSeries& s = *chart->Chart()->Series(0);
  EXPECT_EQ(Labels(s), (QStringList{"b", "e", "Others"}));
  EXPECT_EQ(Ys(s), (std::vector<double>{40, 30, 5 + 1 + 7 + 2 + 9 + 3 + 4 + 6}));
  EXPECT_EQ(item.SortOrder(), ssoDescending);

  // TopN at or above the count leaves the entries, sorted only when asked.
  for (int topN : {10, 11}) {
    item.SetTopN(topN);
    item.SetSortOrder(ssoNone);
    chart->FillSeries();
    EXPECT_EQ(Ys(s), (std::vector<double>{5, 40, 1, 7, 30, 2, 9, 3, 4, 6})) << topN;
  }
  item.SetSortOrder(ssoAscending);
  chart->FillSeries();
  EXPECT_EQ(Ys(s), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 9, 30, 40}));
  EXPECT_EQ(Labels(s).first(), QStringLiteral("c"));
}

// Sorting moves the entries of every list with their value, the first of
// equal values first; text that is no number sorts as 0.
TEST_F(ChartView, SortingIsStableAndMovesEveryList)
{
  TvlxSeriesLists lists;
  lists[0] = QStringList{"a", "b", "c", "d"};
  lists[1] = QStringList{"2", "x", "2", "1"};
  lists[3] = QStringList{"clRed", "clBlue", "clLime"};
  vlxSortSeriesLists(lists, ssoDescending);
  EXPECT_EQ(lists[0], (QStringList{"a", "c", "d", "b"}));
  EXPECT_EQ(lists[3], (QStringList{"clRed", "clLime", "clBlue"}));
  vlxSortSeriesLists(lists, ssoAscending);
  EXPECT_EQ(lists[0], (QStringList{"b", "d", "a", "c"}));
  // Lists of different lengths stay as they are.
  lists[0].removeLast();
  const TvlxSeriesLists before = lists;
  vlxSortSeriesLists(lists, ssoDescending);
  vlxCutSeriesLists(lists, 2, QStringLiteral("Rest"));
  EXPECT_EQ(lists, before);
}

TEST_F(ChartView, NullsAndTheXTypes)
{
  auto* chart = AddChart(band, QStringLiteral("Chart1"));
  TvlxSeriesItem& item = Fixed(*chart, csLine, {"1;2;3", "4;null;NULL"});
  chart->GetData();
  chart->FillSeries();
  const TChartSeries& s = *chart->Chart()->Series(0);
  ASSERT_EQ(s.Count(), 3);
  EXPECT_FALSE(s.Points()[0].Null);
  EXPECT_TRUE(s.Points()[1].Null);
  EXPECT_TRUE(s.Points()[2].Null);
  // A numeric x type with no X source reads the x value from the label.
  item.SetSource2(QStringLiteral("4;5;6"));
  item.SetXType(xtNumber);
  chart->GetData();
  chart->FillSeries();
  EXPECT_EQ(s.Points()[2].X, 3);
  EXPECT_EQ(s.Points()[2].Y, 6);
  // A colour name that does not convert gives the series' colour.
  item.SetSource4(QStringLiteral("clRed;nonsense;$00FF0000"));
  chart->GetData();
  chart->FillSeries();
  EXPECT_EQ(s.Points()[0].Color, clRed);
  EXPECT_EQ(s.Points()[1].Color, clTeeColor);
  EXPECT_EQ(s.Points()[2].Color, clBlue);
  // A pie value that is no number is a conversion error while drawing,
  // listed in the report's errors.
  auto* pie = AddChart(band, QStringLiteral("Chart2"));
  Fixed(*pie, csPie, {"a;b", "1;many"});
  pie->GetData();
  EXPECT_THROW(pie->FillSeries(), EConvertError);
  ObjectPicture picture(400, 300);
  picture.Draw(*pie);
  EXPECT_TRUE(report->Errors()->Text().contains(QStringLiteral("Chart2")))
      << report->Errors()->Text().toStdString();
}

// A chart in the summary over the master band's rows: one point a printed
// row, the labels as the field gives them; a chart in the title over the
// dataset itself: the same points, gathered when it prints.
TEST_F(ChartView, DatasetAndBandDataGiveOnePointARecord)
{
  TvlxDBDataset* ds = AddData({{"north", 10}, {"south", 20}, {"east", 40}});
  band->SetDataSet(ds);
  band->SetHeight(20);
  auto* title = new TvlxReportTitle(page);
  title->SetName(QStringLiteral("ReportTitle1"));
  title->SetBounds(0, 0, 700, 310);
  band->SetTop(320);
  auto* summary = AddSummary();
  summary->SetTop(400);
  auto* byData = AddChart(title, QStringLiteral("ByData"));
  TvlxSeriesItem& d = Fixed(*byData, csBar, {});
  d.SetDataType(dtDBData);
  d.SetDataSet(ds);
  d.SetSource1(QStringLiteral("<Data.\"NAME\">"));
  d.SetSource2(QStringLiteral("<Data.\"AMOUNT\">"));
  auto* byBand = AddChart(summary, QStringLiteral("ByBand"));
  TvlxSeriesItem& b = Fixed(*byBand, csPie, {});
  b.SetDataType(dtBandData);
  b.SetDataBand(band);
  b.SetSource1(QStringLiteral("<Data.\"NAME\">"));
  b.SetSource2(QStringLiteral("<Data.\"AMOUNT\">"));

  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  const std::vector<TvlxChartView*> charts = PreparedCharts();
  ASSERT_EQ(charts.size(), 2u);
  for (TvlxChartView* chart : charts) {
    SCOPED_TRACE(chart->Name().toStdString());
    EXPECT_EQ(chart->SeriesData()->Items(0)->Values1(), QStringLiteral(";north;south;east"));
    EXPECT_EQ(chart->SeriesData()->Items(0)->Values2(), QStringLiteral(";10;20;40"));
    chart->FillSeries();
    EXPECT_EQ(Ys(*chart->Chart()->Series(0)), (std::vector<double>{10, 20, 40}));
  }
  // The template objects (the report reloaded them to prepare) hold
  // nothing once printed.
  for (const char* name : {"ByData", "ByBand"}) {
    auto* chart = dynamic_cast<TvlxChartView*>(report->FindObject(QString::fromLatin1(name)));
    ASSERT_NE(chart, nullptr) << name;
    EXPECT_TRUE(chart->SeriesData()->Items(0)->Values1().isEmpty()) << name;
  }
}

// One rule for Null values on both roads: "0" while IgnoreNulls is off, an
// empty entry (a null point) while it is on. The band road had it the other
// way round.
TEST_F(ChartView, NullValuesFollowOneRuleOnTheDatasetAndTheBandRoad)
{
  TvlxDBDataset* ds = AddData({{"a", 5}, {"b", std::nullopt}, {"c", 7}});
  report->EngineOptions()->SetConvertNulls(false);
  band->SetDataSet(ds);
  band->SetHeight(20);
  auto* summary = AddSummary();
  for (bool ignore : {false, true}) {
    for (TvlxSeriesDataType type : {dtDBData, dtBandData}) {
      auto* chart = AddChart(summary, QStringLiteral("C%1%2").arg(int(ignore)).arg(int(type)));
      chart->SetIgnoreNulls(ignore);
      TvlxSeriesItem& item = Fixed(*chart, csBar, {});
      item.SetDataType(type);
      item.SetDataSet(ds);
      item.SetDataBand(band);
      item.SetSource1(QStringLiteral("<Data.\"NAME\">"));
      item.SetSource2(QStringLiteral("<Data.\"AMOUNT\">"));
    }
  }
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  const std::vector<TvlxChartView*> charts = PreparedCharts();
  ASSERT_EQ(charts.size(), 4u);
  for (TvlxChartView* chart : charts) {
    SCOPED_TRACE(chart->Name().toStdString());
    const bool ignore = chart->IgnoreNulls();
    EXPECT_EQ(chart->SeriesData()->Items(0)->Values2(),
              ignore ? QStringLiteral(";5;;7") : QStringLiteral(";5;0;7"));
    chart->FillSeries();
    const TChartSeries& s = *chart->Chart()->Series(0);
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.Points()[1].Null, ignore);
  }
}

// A chart in the master band that gathers from the band's own dataset
// puts the dataset's cursor back: every record still prints.
TEST_F(ChartView, AChartOverTheBandsOwnDatasetDoesNotEndTheBand)
{
  TvlxDBDataset* ds = AddData({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}});
  band->SetDataSet(ds);
  band->SetHeight(110);
  auto* memo = new TvlxMemoView(band);
  memo->SetName(QStringLiteral("Name"));
  memo->SetBounds(0, 0, 100, 18);
  memo->SetText(QStringLiteral("[Data.\"NAME\"]"));
  auto* chart = AddChart(band, QStringLiteral("Chart1"), 150, 100);
  chart->SetLeft(200);
  TvlxSeriesItem& item = Fixed(*chart, csBar, {});
  item.SetDataType(dtDBData);
  item.SetDataSet(ds);
  item.SetSource1(QStringLiteral("<Data.\"NAME\">"));
  item.SetSource2(QStringLiteral("<Data.\"AMOUNT\">"));
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  EXPECT_EQ(PreparedMemos(), 5);
  const std::vector<TvlxChartView*> charts = PreparedCharts();
  ASSERT_EQ(charts.size(), 5u);
  for (TvlxChartView* c : charts)
    EXPECT_EQ(c->SeriesData()->Items(0)->Values2(), QStringLiteral(";1;2;3;4;5"));
}

// Bars 10, 20 and 40 high measured in the picture, flat and in 3D (the
// front faces): in proportion.
TEST_F(ChartView, BarsHaveTheRelativeHeightsOfTheirValues)
{
  for (TvlxChartSeries kind : {csBar, csHorizBar})
    for (bool view3D : {false, true}) {
      SCOPED_TRACE(QStringLiteral("kind %1, 3D %2").arg(int(kind)).arg(view3D).toStdString());
      auto* chart = AddChart(band, QStringLiteral("Chart%1").arg(int(kind)));
      Fixed(*chart, kind, {"a;b;c", "10;20;40", "", "clRed;clBlue;clLime"});
      chart->Chart()->SetView3D(view3D);
      chart->GetData();
      ObjectPicture picture(400, 300);
      picture.Draw(*chart);
      picture.Save();
      std::vector<int> sizes;
      for (TColor c : {clRed, clBlue, clLime}) {
        const QRect r = ColorBounds(picture.Image(), c);
        ASSERT_FALSE(r.isNull());
        // The outline's pixels at both ends make the bar one pixel longer
        // than the distance between its value positions.
        sizes.push_back((kind == csBar ? r.height() : r.width()) + 1);
      }
      EXPECT_NEAR(sizes[1], 2 * sizes[0], 2);
      EXPECT_NEAR(sizes[2], 4 * sizes[0], 3);
      EXPECT_GT(sizes[2], 150);
      delete chart;
    }
}

// The shaded faces of a red 3D box: the top face a quarter darker, the side
// face almost half darker.
constexpr TColor kChart3DTop = 0x0000A6;
constexpr TColor kChart3DSide = 0x000073;

// One red bar in 3D as each view shows it: the top face above the front
// face, the side face beside it on the side the depth runs to, nothing of
// either when flat; the walls only with View3DWalls.
TEST_F(ChartView, ThreeDBarsShowTheFacesTheViewTurnsToIt)
{
  struct Case {
    const char* Name;
    bool View3D;
    bool Orthogonal;
    int Rotation;
    int Elevation;
    int Side;  // -1 left of the front face, 1 right of it, 0 none
    int Top;   // 1 the top face above the front face, -1 the bottom face below it, 0 none
  };
  const Case cases[] = {
      {"flat", false, true, 0, 345, 0, 0},          {"orthogonal", true, true, 0, 345, 1, 1},
      {"from above", true, false, 0, 345, 0, 1},    {"turned right", true, false, 345, 345, 1, 1},
      {"turned left", true, false, 15, 345, -1, 1}, {"from below", true, false, 345, 15, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* chart = AddChart(band, QStringLiteral("Chart1"));
    Fixed(*chart, csBar, {"a", "10", "", "clRed"});
    TCustomChart* model = chart->Chart();
    model->SetView3D(c.View3D);
    model->View3DOptions()->SetOrthogonal(c.Orthogonal);
    model->View3DOptions()->SetRotation(c.Rotation);
    model->View3DOptions()->SetElevation(c.Elevation);
    model->SetChart3DPercent(30);
    chart->GetData();
    ObjectPicture picture(400, 300);
    picture.Draw(*chart);
    picture.Save();
    const QImage& image = picture.Image();
    const QRect front = ColorBounds(image, clRed, QRect(), 20);
    const QRect top = ColorBounds(image, kChart3DTop, QRect(), 20);
    const QRect side = ColorBounds(image, kChart3DSide, QRect(), 20);
    ASSERT_FALSE(front.isNull());
    EXPECT_GT(front.height(), 150);
    EXPECT_EQ(!top.isNull(), c.Top != 0);
    if (c.Top > 0) {
      EXPECT_NEAR(top.bottom(), front.top() - 2, 2);
    } else if (c.Top < 0) {
      EXPECT_NEAR(top.top(), front.bottom() + 2, 2);
    }
    if (!top.isNull()) {
      EXPECT_GT(top.height(), 5);
    }
    EXPECT_EQ(!side.isNull(), c.Side != 0);
    if (c.Side > 0) {
      EXPECT_NEAR(side.left(), front.right() + 2, 2);
    } else if (c.Side < 0) {
      EXPECT_NEAR(side.right(), front.left() - 2, 2);
    }
    if (!side.isNull()) {
      EXPECT_GT(side.width(), 5);
    }
    // The floor of the walls.
    EXPECT_EQ(ColorCount(image, 0xE4E4E4, QRect(), 6) > 500, c.View3D);
    model->SetView3DWalls(false);
    ObjectPicture bare(400, 300);
    bare.Draw(*chart);
    bare.Save();
    EXPECT_LT(ColorCount(bare.Image(), 0xE4E4E4, QRect(), 6), 20);
    delete chart;
  }
}

// Two series stacked (mbStacked) stand on each other, stacked to 100 per
// cent (mbStacked100) they fill the same height in every category, side by
// side (mbSide) each takes half of the slot.
TEST_F(ChartView, StackedBarsStandOnTheBarsBelowThem)
{
  for (TMultiBar mode : {mbStacked, mbStacked100, mbSide}) {
    SCOPED_TRACE(int(mode));
    auto* chart = AddChart(band, QStringLiteral("Chart1"));
    Fixed(*chart, csBar, {"a;b", "1;3", "", "clRed;clRed"});
    Fixed(*chart, csBar, {"a;b", "3;1", "", "clBlue;clBlue"});
    chart->Chart()->SetView3D(false);
    for (int i = 0; i < 2; ++i)
      static_cast<TCustomBarSeries*>(chart->Chart()->Series(i))->SetMultiBar(mode);
    chart->GetData();
    ObjectPicture picture(400, 300);
    picture.Draw(*chart);
    picture.Save();
    const QImage& image = picture.Image();
    const QRect redA = ColorBounds(image, clRed, QRect(0, 0, 200, 300));
    const QRect blueA = ColorBounds(image, clBlue, QRect(0, 0, 200, 300));
    const QRect redB = ColorBounds(image, clRed, QRect(200, 0, 200, 300));
    const QRect blueB = ColorBounds(image, clBlue, QRect(200, 0, 200, 300));
    ASSERT_FALSE(redA.isNull() || blueA.isNull() || redB.isNull() || blueB.isNull());
    if (mode == mbSide) {
      EXPECT_LT(redA.right(), blueA.left());
      EXPECT_NEAR(blueA.height() + 1, 3 * (redA.height() + 1), 3);
    } else {
      // Same slot: the blue bar on top of the red one.
      EXPECT_EQ(redA.left(), blueA.left());
      EXPECT_EQ(redA.width(), blueA.width());
      EXPECT_NEAR(blueA.bottom() + 2, redA.top(), 1);
      EXPECT_NEAR(blueA.height() + 1, 3 * (redA.height() + 1), 3);
      EXPECT_NEAR(redB.height() + 1, 3 * (blueB.height() + 1), 3);
      // Both stacks reach 4 (and 100 per cent) alike.
      EXPECT_NEAR(blueA.top(), blueB.top(), 1);
      EXPECT_NEAR(redA.bottom(), redB.bottom(), 1);
    }
    delete chart;
  }
}

// Side-by-side bars in 3D: the taller bar's side face does not cover the
// front of the bar beside it (the faces of a row overlap in slot order,
// not by height), for vertical and horizontal bars.
TEST_F(ChartView, ThreeDSideBySideBarsKeepTheirFrontsWhole)
{
  for (TvlxChartSeries kind : {csBar, csHorizBar}) {
    SCOPED_TRACE(int(kind));
    auto* chart = AddChart(band, QStringLiteral("Chart1"));
    Fixed(*chart, kind, {"a;b;c;d", "4;4;4;4", "", "clRed;clRed;clRed;clRed"});
    Fixed(*chart, kind, {"a;b;c;d", "1;1;1;1", "", "clBlue;clBlue;clBlue;clBlue"});
    chart->Chart()->SetChart3DPercent(40);
    chart->GetData();
    ObjectPicture picture(400, 300);
    picture.Draw(*chart);
    picture.Save();
    // Whole fronts of the same width: the blue ones a quarter of the red ones.
    const int red = ColorCount(picture.Image(), clRed, QRect(), 20);
    const int blue = ColorCount(picture.Image(), clBlue, QRect(), 20);
    EXPECT_GT(blue, 1000);
    EXPECT_NEAR(4.0 * blue / red, 1.0, 0.05);
    delete chart;
  }
}

// In 3D lines become ribbons and areas gain a shaded top; every series
// takes its own row, the second behind the first.
TEST_F(ChartView, ThreeDLinesAreRibbonsAndAreasHaveDepth)
{
  auto* flat = AddChart(band, QStringLiteral("Chart1"));
  Fixed(*flat, csLine, {"a;b;c", "1;2;4"});
  flat->Chart()->Series(0)->SetSeriesColor(clRed);
  flat->Chart()->SetView3D(false);
  flat->GetData();
  ObjectPicture flatPicture(400, 300);
  flatPicture.Draw(*flat);
  flatPicture.Save();

  auto* deep = AddChart(band, QStringLiteral("Chart2"));
  Fixed(*deep, csLine, {"a;b;c", "1;2;4"});
  Fixed(*deep, csArea, {"a;b;c", "4;3;3"});
  deep->Chart()->Series(0)->SetSeriesColor(clRed);
  deep->Chart()->Series(1)->SetSeriesColor(clBlue);
  deep->Chart()->SetChart3DPercent(40);
  deep->GetData();
  ObjectPicture picture(400, 300);
  picture.Draw(*deep);
  picture.Save();
  const QImage& image = picture.Image();
  // A ribbon covers many times the pixels of a line.
  EXPECT_GT(ColorCount(image, clRed, QRect(), 20), 4 * ColorCount(flatPicture.Image(), clRed, QRect(), 20));
  // The area behind: its front face starts right of and above the ribbon's.
  const QRect ribbon = ColorBounds(image, clRed, QRect(), 20);
  const QRect area = ColorBounds(image, clBlue, QRect(), 20);
  ASSERT_FALSE(ribbon.isNull() || area.isNull());
  EXPECT_GT(area.left(), ribbon.left() + 5);
  EXPECT_GT(area.height(), 100);
  // The area's top ribbon, shaded.
  EXPECT_GT(ColorCount(image, 0xA60000, QRect(), 20), 500);
  // No depth to show (no per cent, or seen straight from the front): the
  // line is drawn as when flat.
  for (auto [percent, orthogonal] : {std::pair{0, true}, std::pair{15, false}}) {
    auto* none = AddChart(band, QStringLiteral("Chart3"));
    Fixed(*none, csLine, {"a;b;c", "1;2;4"});
    none->Chart()->Series(0)->SetSeriesColor(clRed);
    none->Chart()->SetChart3DPercent(percent);
    none->Chart()->View3DOptions()->SetOrthogonal(orthogonal);
    none->Chart()->View3DOptions()->SetRotation(0);
    none->Chart()->View3DOptions()->SetElevation(0);
    none->GetData();
    ObjectPicture nonePicture(400, 300);
    nonePicture.Draw(*none);
    nonePicture.Save();
    EXPECT_EQ(ColorCount(nonePicture.Image(), clRed, QRect(), 20),
              ColorCount(flatPicture.Image(), clRed, QRect(), 20));
    delete none;
  }
  delete flat;
  delete deep;
}

// A 3D pie keeps a round face and shows a shaded rim under its front half;
// flat it has none.
TEST_F(ChartView, ThreeDPieHasARimUnderItsFrontHalf)
{
  for (bool view3D : {false, true}) {
    SCOPED_TRACE(view3D);
    auto* chart = AddChart(band, QStringLiteral("Chart1"));
    Fixed(*chart, csPie, {"a;b", "1;1", "clRed;clRed"});
    chart->Chart()->SetView3D(view3D);
    chart->GetData();
    ObjectPicture picture(400, 300);
    picture.Draw(*chart);
    picture.Save();
    const QImage& image = picture.Image();
    const QRect face = ColorBounds(image, clRed, QRect(), 20);
    const QRect rim = ColorBounds(image, kChart3DSide, QRect(), 20);
    ASSERT_FALSE(face.isNull());
    EXPECT_NEAR(face.width(), face.height(), 2);
    EXPECT_EQ(rim.isNull(), !view3D);
    if (view3D) {
      EXPECT_GT(rim.top(), face.center().y());
      EXPECT_GT(rim.bottom(), face.bottom() + 10);
      EXPECT_NEAR(rim.width(), face.width(), 3);
    }
    delete chart;
  }
}

// Slices of 1, 1 and 2 from three o'clock counter-clockwise: a quarter,
// a quarter and a half, starting at 0, 90 and 180 degrees.
TEST_F(ChartView, PieSlicesHaveTheAnglesOfTheirValues)
{
  auto* chart = AddChart(band, QStringLiteral("Chart1"));
  Fixed(*chart, csPie, {"a;b;c", "1;1;2", "clRed;clBlue;clLime"});
  chart->GetData();
  ObjectPicture picture(400, 300);
  picture.Draw(*chart);
  picture.Save();
  const QImage& image = picture.Image();
  const QRect all =
      ColorBounds(image, clRed).united(ColorBounds(image, clBlue)).united(ColorBounds(image, clLime));
  const double cx = all.center().x() + 0.5, cy = all.center().y() + 0.5, r = all.width() / 4.0;
  EXPECT_NEAR(all.width(), all.height(), 2);
  EXPECT_NEAR(AngleShare(image, cx, cy, r, clRed), 0.25, 0.01);
  EXPECT_NEAR(AngleShare(image, cx, cy, r, clBlue), 0.25, 0.01);
  EXPECT_NEAR(AngleShare(image, cx, cy, r, clLime), 0.5, 0.01);
  EXPECT_NEAR(AngleStart(image, cx, cy, r, clBlue), 90, 2);
  EXPECT_NEAR(AngleStart(image, cx, cy, r, clLime), 180, 2);
}

// Every series kind with a class draws; each shows its shape.
TEST_F(ChartView, EverySeriesKindDraws)
{
  struct Case {
    TvlxChartSeries Kind;
    QStringList Sources;
    std::function<void(const QImage&)> Check;
  };
  const auto rising = [](const QImage& Image) {
    // Higher values to the right: the colour reaches higher on the right.
    const QRect all = ColorBounds(Image, clRed);
    ASSERT_FALSE(all.isNull());
    const QRect left = ColorBounds(Image, clRed, QRect(all.left(), 0, all.width() / 4, Image.height()));
    const QRect right = ColorBounds(
        Image, clRed, QRect(all.right() - all.width() / 4, 0, all.width() / 4 + 1, Image.height()));
    EXPECT_GT(left.top(), right.top() + 50);
  };
  const Case cases[] = {
      {csLine, {"a;b;c", "1;2;4"}, rising},
      {csFastLine, {"a;b;c", "1;2;4"}, rising},
      {csArea,
       {"a;b;c", "1;2;4"},
       [&](const QImage& Image) {
         rising(Image);
         EXPECT_GT(ColorCount(Image, clRed), 10000);
       }},
      {csPoint,
       {"a;b;c", "1;2;4"},
       [&](const QImage& Image) {
         rising(Image);
         EXPECT_LT(ColorCount(Image, clRed), 3 * 100);
       }},
      {csGantt,
       {"t1;t2", "0;2", "2;6", "1;2"},
       [](const QImage& Image) {
         // Two bars, the second twice as long.
         const QRect upper = ColorBounds(Image, clRed, QRect(0, 0, Image.width(), Image.height() / 2));
         const QRect lower =
             ColorBounds(Image, clRed, QRect(0, Image.height() / 2, Image.width(), Image.height()));
         EXPECT_NEAR(upper.width() + 2, 2 * (lower.width() + 2), 3);
       }},
      {csArrow,
       {"a", "0", "0", "10", "10", "clRed"},
       [](const QImage& Image) {
         const QRect r = ColorBounds(Image, clRed);
         EXPECT_GT(r.width(), 150);
         EXPECT_GT(r.height(), 150);
         EXPECT_LT(ColorCount(Image, clRed), r.width() * r.height() / 4);
       }},
      {csBubble,
       {"a", "1", "5", "2", "clRed"},
       [](const QImage& Image) {
         const QRect r = ColorBounds(Image, clRed);
         EXPECT_NEAR(r.width(), r.height(), 2);
         EXPECT_GT(r.width(), 40);
       }},
      {csChartShape, {"a;b", "1;5"}, [](const QImage& Image) { EXPECT_GT(ColorCount(Image, clRed), 1000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Kind));
    auto* chart = AddChart(band, QStringLiteral("Chart%1").arg(int(c.Kind)));
    Fixed(*chart, c.Kind, c.Sources);
    chart->Chart()->Series(0)->SetSeriesColor(clRed);
    chart->GetData();
    ObjectPicture picture(400, 300);
    picture.Draw(*chart);
    picture.Save();
    c.Check(picture.Image());
    delete chart;
  }
}

// A chart on a prepared page draws its bars from the values stored there.
TEST_F(ChartView, PreparedPageShowsTheBars)
{
  auto* title = new TvlxReportTitle(page);
  title->SetName(QStringLiteral("ReportTitle1"));
  title->SetBounds(0, 0, 700, 310);
  auto* chart = AddChart(title, QStringLiteral("Chart1"));
  Fixed(*chart, csBar, {"a;b;c", "10;20;40", "", "clRed;clBlue;clLime"});
  ASSERT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
  TvlxCustomPreviewPages* pages = report->PreviewPages();
  const TPoint size = pages->GetPageSize(0);
  TBitmap bitmap;
  bitmap.SetSize(size.X, size.Y);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect({0, 0, size.X, size.Y});
  pages->DrawPage(0, bitmap.Canvas(), 1, 1, 0, 0);
  bitmap.Canvas()->ReleaseHandle();
  const std::vector<int> h = BarHeights(bitmap.Image(), {clRed, clBlue, clLime});
  EXPECT_NEAR(h[1] + 1, 2 * (h[0] + 1), 2);
  EXPECT_NEAR(h[2] + 1, 4 * (h[0] + 1), 3);
}

TEST_F(ChartView, AddSeriesSetsAxesAndWallsByKindAndRefusesKindsWithoutAClass)
{
  auto* chart = AddChart(band, QStringLiteral("Chart1"));
  chart->AddSeries(csPie);
  EXPECT_FALSE(chart->Chart()->AxisVisible());
  EXPECT_FALSE(chart->Chart()->View3DWalls());
  EXPECT_FALSE(chart->Chart()->View3DOptions()->Orthogonal());
  chart->AddSeries(csBar);
  EXPECT_TRUE(chart->Chart()->AxisVisible());
  EXPECT_TRUE(chart->Chart()->View3DWalls());
  EXPECT_EQ(chart->SeriesCount(), 2);
  EXPECT_EQ(chart->SeriesData()->Count(), 2);
  EXPECT_EQ(chart->Chart()->Series(1)->ClassName(), QStringLiteral("TBarSeries"));
  EXPECT_EQ(chart->Chart()->Series(1)->Name(), QStringLiteral("Series2"));
  EXPECT_THROW(chart->AddSeries(csPolar), EInvalidOperation);
  EXPECT_EQ(chart->SeriesCount(), 2);
  chart->ClearSeries();
  EXPECT_EQ(chart->SeriesCount(), 0);
  EXPECT_EQ(chart->SeriesData()->Count(), 0);
}

TEST_F(ChartView, RemovingADatasetOrBandLeavesTheItemWithoutIt)
{
  TvlxDBDataset* ds = AddData({{"a", 1}});
  auto* other = new TvlxMasterData(page);
  other->SetName(QStringLiteral("MasterData2"));
  auto* chart = AddChart(band, QStringLiteral("Chart1"));
  TvlxSeriesItem& item = Fixed(*chart, csBar, {});
  item.SetDataType(dtDBData);
  item.SetDataSet(ds);
  item.SetDataBand(other);
  EXPECT_EQ(item.DataSetName(), QStringLiteral("Data"));
  report->DataSets()->Clear();
  ds->Free();
  delete other;
  EXPECT_EQ(item.DataSet(), nullptr);
  EXPECT_EQ(item.DataBand(), nullptr);
  chart->GetData();
  chart->FillSeries();
  EXPECT_EQ(chart->Chart()->Series(0)->Count(), 0);
}

// The template keeps the chart, its series, the elevation and the items;
// written again after reading it is the same text.
TEST_F(ChartView, TheStoredChartReadsBackAsItWasWritten)
{
  TvlxDBDataset* ds = AddData({{"a", 1}});
  auto* chart = AddChart(band, QStringLiteral("Chart1"));
  chart->SetIgnoreNulls(true);
  chart->Chart()->Title()->Text()->SetText(QStringLiteral("Sales\r\nby region"));
  chart->Chart()->Legend()->SetAlignment(laBottom);
  chart->Chart()->View3DOptions()->SetElevation(300);
  chart->Chart()->View3DOptions()->SetPerspective(40);
  chart->Chart()->LeftAxis()->Title()->SetCaption(QStringLiteral("Amount"));
  TvlxSeriesItem& bar = Fixed(*chart, csBar, {"a;b", "1;2"});
  bar.SetTopN(5);
  bar.SetTopNCaption(QStringLiteral("Rest"));
  bar.SetSortOrder(ssoAscending);
  bar.SetXType(xtDate);
  chart->Chart()->Series(0)->SetTitle(QStringLiteral("Bars"));
  static_cast<TCustomBarSeries*>(chart->Chart()->Series(0))->SetBarWidthPercent(50);
  TvlxSeriesItem& pie = Fixed(*chart, csPie, {});
  pie.SetDataType(dtDBData);
  pie.SetDataSet(ds);
  pie.SetSource2(QStringLiteral("<Data.\"AMOUNT\">"));
  chart->Chart()->Series(1)->Marks()->SetVisible(true);

  report->SetShowProgress(true);
  TMemoryStream first;
  report->SaveToStream(first);
  TvlxReport copy;
  first.SetPosition(0);
  copy.LoadFromStream(first);
  EXPECT_EQ(copy.Errors()->Count(), 0) << copy.Errors()->Text().toStdString();
  auto* loaded = dynamic_cast<TvlxChartView*>(copy.FindObject(QStringLiteral("Chart1")));
  ASSERT_NE(loaded, nullptr);
  TMemoryStream second;
  copy.SaveToStream(second);
  // The chart object's element, written again, is the same text (the
  // dataset moves to the data page, which is not the chart's business).
  const auto element = [](const TMemoryStream& Stream) {
    const QString xml = QString::fromUtf8(Stream.Bytes());
    const qsizetype start = xml.indexOf(QStringLiteral("<TvlxChartView"));
    return xml.mid(start, xml.indexOf(QStringLiteral("/>"), start) - start);
  };
  EXPECT_FALSE(element(first).isEmpty());
  EXPECT_EQ(element(second), element(first));

  ASSERT_EQ(loaded->SeriesCount(), 2);
  EXPECT_TRUE(loaded->IgnoreNulls());
  EXPECT_EQ(loaded->Chart()->Title()->Text()->Text(), QStringLiteral("Sales\r\nby region\r\n"));
  EXPECT_EQ(loaded->Chart()->Legend()->Alignment(), laBottom);
  EXPECT_EQ(loaded->Chart()->View3DOptions()->Elevation(), 300);
  EXPECT_EQ(loaded->Chart()->View3DOptions()->Perspective(), 40);
  EXPECT_EQ(loaded->Chart()->Series(0)->Title(), QStringLiteral("Bars"));
  EXPECT_EQ(loaded->Chart()->Series(1)->Name(), QStringLiteral("Series2"));
  EXPECT_EQ(static_cast<TCustomBarSeries*>(loaded->Chart()->Series(0))->BarWidthPercent(), 50);
  EXPECT_EQ(loaded->Chart()->Series(1)->ClassName(), QStringLiteral("TPieSeries"));
  EXPECT_TRUE(loaded->Chart()->Series(1)->Marks()->Visible());
  const TvlxSeriesItem& b = *loaded->SeriesData()->Items(0);
  EXPECT_EQ(b.DataType(), dtFixedData);
  EXPECT_EQ(b.Source1(), QStringLiteral("a;b"));
  EXPECT_EQ(b.TopN(), 5);
  EXPECT_EQ(b.TopNCaption(), QStringLiteral("Rest"));
  EXPECT_EQ(b.SortOrder(), ssoAscending);
  EXPECT_EQ(b.XType(), xtDate);
  EXPECT_EQ(loaded->SeriesData()->Items(1)->DataSetName(), QStringLiteral("Data"));
}

// A "Chart" written by another chart component (its stream starts with
// the platform's signature): the object loads with an empty chart and the
// report lists why.
TEST_F(ChartView, AChartStreamOfAnotherComponentGivesAnErrorAndAnEmptyChart)
{
  auto* chart = AddChart(band, QStringLiteral("Chart1"));
  Fixed(*chart, csBar, {"a", "1"});
  TMemoryStream stream;
  report->SaveToStream(stream);
  QString xml = QString::fromUtf8(stream.Bytes());
  // Our stream inside the hex of PropData, replaced by as many bytes of a
  // stream that starts "TPF0".
  const QString ours = QString::fromLatin1(QByteArray("<?xml").toHex().toUpper());
  const qsizetype at = xml.indexOf(ours);
  ASSERT_GE(at, 0) << xml.toStdString();
  xml.replace(at, ours.size(), QString::fromLatin1(QByteArray("TPF0\x06").toHex().toUpper()));
  TMemoryStream changed;
  changed.WriteBytes(xml.toUtf8());
  changed.SetPosition(0);
  TvlxReport copy;
  copy.LoadFromStream(changed);
  auto* loaded = dynamic_cast<TvlxChartView*>(copy.FindObject(QStringLiteral("Chart1")));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->SeriesCount(), 0);
  EXPECT_TRUE(copy.Errors()->Text().contains(QStringLiteral("written by another chart component")))
      << copy.Errors()->Text().toStdString();
  // The items stay: the object still draws.
  EXPECT_EQ(loaded->SeriesData()->Count(), 1);
  ObjectPicture picture(400, 300);
  picture.Draw(*loaded);
}

// Scripts add series, fill items, add points and switch series through
// both bindings.
TEST_F(ChartView, ScriptsReachTheChartItsItemsAndItsSeries)
{
  auto* chart = AddChart(band, QStringLiteral("Chart1"));
  RunScript(QStringLiteral(
      "begin\n"
      "  Chart1.AddSeries(csBar);\n"
      "  Chart1.AddSeries(csPie);\n"
      "  Chart1.SeriesData.Add.TopN := 3;\n"
      "  Chart1.SeriesData.Items[0].DataType := dtFixedData;\n"
      "  Chart1.SeriesData[0].Source2 := '1;2';\n"
      "  Chart1.Series[1].Add(5, 'x', clRed);\n"
      "  Chart1.Series[1].Add(6, 'y', clBlue);\n"
      "  Chart1.Series[1].Delete(0);\n"
      "  Chart1.Series[0].Active := False;\n"
      "  Chart1.Series[0].Title := 'Sales';\n"
      "  Chart1.TagStr := IntToStr(Chart1.SeriesCount) + ',' + IntToStr(Chart1.Series[1].Count);\n"
      "  Chart1.Chart.View3D := False;\n"
      "end."));
  EXPECT_EQ(chart->TagStr(), QStringLiteral("2,1"));
  ASSERT_EQ(chart->SeriesCount(), 2);
  EXPECT_FALSE(chart->Chart()->Series(0)->Active());
  EXPECT_EQ(chart->Chart()->Series(0)->Title(), QStringLiteral("Sales"));
  EXPECT_FALSE(chart->Chart()->View3D());
  ASSERT_EQ(chart->SeriesData()->Count(), 3);
  EXPECT_EQ(chart->SeriesData()->Items(2)->TopN(), 3);
  EXPECT_EQ(chart->SeriesData()->Items(0)->DataType(), dtFixedData);
  EXPECT_EQ(chart->SeriesData()->Items(0)->Source2(), QStringLiteral("1;2"));
  const TChartSeries& pie = *chart->Chart()->Series(1);
  ASSERT_EQ(pie.Count(), 1);
  EXPECT_EQ(pie.Points()[0].Y, 6);
  EXPECT_EQ(pie.Points()[0].Color, clBlue);
}
