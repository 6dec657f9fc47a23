// The chart object of report templates: a view that owns a chart and, for
// each of its series, a series item that says where the series takes its
// points from while the report runs: a dataset of the report (walked when
// the object is printed), a data band (one point per printed row of the
// band), or fixed values. While the report prepares, the object gathers the
// values as ";"-separated texts in its items; when it is drawn, it fills the
// series through their helpers, sorts them or cuts them to the top N, and
// draws the chart through a recording stretched onto its rectangle.
//
// Stored besides the published properties: "Chart" (the chart and its
// series in our own XML form, hex in the template), "ChartElevation" (the
// 3D elevation) and "SeriesData" (the items). A "Chart" written by another
// chart component cannot be read: the object keeps an empty chart and the
// report lists an error.
#pragma once

#include <QString>
#include <array>
#include <memory>

#include "core/vlxBands.h"
#include "core/vlxView.h"
#include "objects/chart/vlxChartHelpers.h"
#include "objects/chart/vlxChartModel.h"
#include "platform/base/Collection.h"

namespace velmora {

class TvlxChartView;

VELMORA_ENUM(TvlxSeriesDataType, dtDBData, dtBandData, dtFixedData)
// Stored as soNone, soAscending, soDescending (the cross-tab's sort order
// uses those identifiers in C++).
enum TvlxSeriesSortOrder { ssoNone, ssoAscending, ssoDescending };
VELMORA_ENUM_TYPEINFO(TvlxSeriesSortOrder, "soNone, soAscending, soDescending")
VELMORA_ENUM(TvlxChartSeries, csLine, csArea, csPoint, csBar, csHorizBar, csPie, csGantt, csFastLine, csArrow,
             csBubble, csChartShape, csHorizArea, csHorizLine, csPolar, csRadar, csPolarBar, csGauge, csSmith,
             csPyramid, csDonut, csBezier, csCandle, csVolume, csPointFigure, csHistogram, csHorizHistogram,
             csErrorBar, csError, csHighLow, csFunnel, csBox, csHorizBox, csSurface, csContour, csWaterFall,
             csColorGrid, csVector3D, csTower, csTriSurface, csPoint3D, csBubble3D, csMyPoint, csBarJoin,
             csBar3D)

// Where series i of the chart takes its points from.
class TvlxSeriesItem : public TCollectionItem {
  VELMORA_CLASS(TvlxSeriesItem, TCollectionItem)

 public:
  explicit TvlxSeriesItem(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DataBand);
    VELMORA_PROP(DataSet);
    VELMORA_PROP(DataSetName);
    VELMORA_PROP(DataType).Default(dtDBData);
    VELMORA_PROP(SortOrder).Default(ssoNone);
    VELMORA_PROP(TopN).Default(0);
    VELMORA_PROP(TopNCaption);
    VELMORA_PROP(Source1);
    VELMORA_PROP(Source2);
    VELMORA_PROP(Source3);
    VELMORA_PROP(Source4);
    VELMORA_PROP(Source5);
    VELMORA_PROP(Source6);
    VELMORA_PROP(XType).Default(xtText);
    VELMORA_PROP(Values1);
    VELMORA_PROP(Values2);
    VELMORA_PROP(Values3);
    VELMORA_PROP(Values4);
    VELMORA_PROP(Values5);
    VELMORA_PROP(Values6);
  }

  void Assign(TPersistent* Source) override;

  // Source k and Values k, k = 1 .. 6 (other k: empty, nothing set).
  QString Source(int K) const;
  void SetSource(int K, const QString& Value);
  QString Values(int K) const;
  void SetValues(int K, const QString& Value);
  // Appends ";" and the text to Values k.
  void AppendValue(int K, const QString& Text);
  void ClearValues();

  TvlxDataBand* DataBand() const { return FDataBand; }
  void SetDataBand(TvlxDataBand* Value);
  TvlxDataSet* DataSet() const { return FDataSet; }
  // Also takes the dataset's user name as DataSetName.
  void SetDataSet(TvlxDataSet* Value);
  // The linked dataset's user name, else the stored name.
  QString DataSetName() const;
  // Stores the name and links the dataset of that name for the chart's
  // report; an empty name unlinks.
  void SetDataSetName(const QString& Value);
  TvlxSeriesDataType DataType() const { return FDataType; }
  void SetDataType(TvlxSeriesDataType Value) { FDataType = Value; }
  TvlxSeriesSortOrder SortOrder() const { return FSortOrder; }
  void SetSortOrder(TvlxSeriesSortOrder Value) { FSortOrder = Value; }
  int TopN() const { return FTopN; }
  void SetTopN(int Value) { FTopN = Value; }
  const QString& TopNCaption() const { return FTopNCaption; }
  void SetTopNCaption(const QString& Value) { FTopNCaption = Value; }
  TvlxSeriesXType XType() const { return FXType; }
  void SetXType(TvlxSeriesXType Value) { FXType = Value; }
  const QString& Source1() const { return FSource[0]; }
  void SetSource1(const QString& Value) { FSource[0] = Value; }
  const QString& Source2() const { return FSource[1]; }
  void SetSource2(const QString& Value) { FSource[1] = Value; }
  const QString& Source3() const { return FSource[2]; }
  void SetSource3(const QString& Value) { FSource[2] = Value; }
  const QString& Source4() const { return FSource[3]; }
  void SetSource4(const QString& Value) { FSource[3] = Value; }
  const QString& Source5() const { return FSource[4]; }
  void SetSource5(const QString& Value) { FSource[4] = Value; }
  const QString& Source6() const { return FSource[5]; }
  void SetSource6(const QString& Value) { FSource[5] = Value; }
  const QString& Values1() const { return FValues[0]; }
  void SetValues1(const QString& Value) { FValues[0] = Value; }
  const QString& Values2() const { return FValues[1]; }
  void SetValues2(const QString& Value) { FValues[1] = Value; }
  const QString& Values3() const { return FValues[2]; }
  void SetValues3(const QString& Value) { FValues[2] = Value; }
  const QString& Values4() const { return FValues[3]; }
  void SetValues4(const QString& Value) { FValues[3] = Value; }
  const QString& Values5() const { return FValues[4]; }
  void SetValues5(const QString& Value) { FValues[4] = Value; }
  const QString& Values6() const { return FValues[5]; }
  void SetValues6(const QString& Value) { FValues[5] = Value; }
  // Second names of Source1, Source2, Values1 and Values2.
  const QString& XSource() const { return FSource[0]; }
  void SetXSource(const QString& Value) { FSource[0] = Value; }
  const QString& YSource() const { return FSource[1]; }
  void SetYSource(const QString& Value) { FSource[1] = Value; }
  const QString& XValues() const { return FValues[0]; }
  void SetXValues(const QString& Value) { FValues[0] = Value; }
  const QString& YValues() const { return FValues[1]; }
  void SetYValues(const QString& Value) { FValues[1] = Value; }

  // The chart object whose items these are (none outside one).
  TvlxChartView* View() const;
  // Called by the chart object when a dataset or band goes away.
  void Removed(TComponent* AComponent);

 private:
  TvlxDataBand* FDataBand = nullptr;
  TvlxDataSet* FDataSet = nullptr;
  QString FDataSetName;
  TvlxSeriesDataType FDataType = dtDBData;
  TvlxSeriesSortOrder FSortOrder = ssoNone;
  int FTopN = 0;
  QString FTopNCaption;
  QString FSource[6];
  TvlxSeriesXType FXType = xtText;
  QString FValues[6];
};

// The items of a chart object, item i for series i.
class TvlxSeriesData : public TCollection {
  VELMORA_CLASS(TvlxSeriesData, TCollection)

 public:
  explicit TvlxSeriesData(TvlxChartView* View = nullptr)
      : TCollection(TvlxSeriesItem::StaticClass()), FView(View)
  {
  }

  TvlxSeriesItem* Add() { return static_cast<TvlxSeriesItem*>(TCollection::Add()); }
  TvlxSeriesItem* Items(int Index) const { return static_cast<TvlxSeriesItem*>(TCollection::Items(Index)); }
  TvlxChartView* View() const { return FView; }

 protected:
  TPersistent* GetOwner() const override;

 private:
  TvlxChartView* FView;
};

// The gathered lists of one item, each without its leading ";", split into
// entries: list 0 the labels, list 1 the Y values, lists 2 to 5 the rest.
using TvlxSeriesLists = std::array<QStringList, 6>;

// Sorts the lists by the Y values (read with vlxParseFloat, text that is no
// number as 0): the first of equal values first. Only when the label and Y
// lists have the same length.
void vlxSortSeriesLists(TvlxSeriesLists& Lists, TvlxSeriesSortOrder Order);
// Keeps the TopN - 1 largest values (sorted descending) and one last entry
// Caption holding the sum of the rest. Only when the label and Y lists
// have the same length.
void vlxCutSeriesLists(TvlxSeriesLists& Lists, int TopN, const QString& Caption);

class TvlxChartView : public TvlxView {
  VELMORA_CLASS(TvlxChartView, TvlxView)

 public:
  explicit TvlxChartView(TComponent* AOwner);
  ~TvlxChartView() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(BrushStyle).Default(bsSolid);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clTransparent);
    VELMORA_PROP(Cursor).Type(TypeInfo_TCursor()).Default(0);
    VELMORA_PROP(Frame);
    VELMORA_PROP(IgnoreNulls).Default(false);
    VELMORA_PROP(TagStr);
    VELMORA_PROP(URL);
  }

  QString GetDescription() const override;
  // The view's properties, then the chart with its series and the items.
  void Assign(TPersistent* Source) override;
  // "Chart", "ChartElevation" and "SeriesData".
  void DefineProperties(TFiler* Filer) override;
  // A removed dataset or band leaves the items that use it.
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Empties the gathered values and asks the engine for every data-band row.
  void BeforeStartReport() override;
  // Walks the dataset of every database item (putting its cursor back
  // afterwards) and takes the fixed values.
  void GetData() override;
  // Gathers one row of every item over the band Sender.
  void OnNotify(TObject* Sender) override;
  void AfterPrint() override;
  // Background, the chart, the frame.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;

  virtual TClass GetChartClass() const { return TChart::StaticClass(); }
  // A new chart of GetChartClass: white, no frame, name "Chart", no title.
  virtual void CreateChart();
  // A series of the kind with its item; axes and walls off for a pie, on
  // otherwise. Raises EInvalidOperation for a kind without a series class
  // here (those after csChartShape).
  TChartSeries* AddSeries(TvlxChartSeries Kind);
  // A new, empty chart and no items.
  void ClearSeries();
  // Fills every series from its item (what Draw does first). Values a
  // helper cannot read raise EConvertError.
  void FillSeries();

  TCustomChart* Chart() const { return FChart; }
  TvlxSeriesData* SeriesData() const { return FSeriesData.get(); }
  int SeriesCount() const { return FChart->SeriesCount(); }
  bool IgnoreNulls() const { return FIgnoreNulls; }
  void SetIgnoreNulls(bool Value) { FIgnoreNulls = Value; }
  // Watches a dataset or band that an item uses.
  void Watch(TComponent* AComponent);

 private:
  void ClearAllValues();
  void FillSeries(int Index);
  // The text of a gathered value: Source1 as the platform's text, the
  // other slots "0" or empty for Null by IgnoreNulls.
  QString ValueText(int K, const Variant& Value) const;
  void GatherRow(TvlxSeriesItem& Item);
  void ReadChart(TStream& Stream);
  void WriteChart(TStream& Stream);
  void AddError(const QString& Text);

  TCustomChart* FChart = nullptr;
  std::unique_ptr<TvlxSeriesData> FSeriesData;
  bool FIgnoreNulls = false;
};

// Start-up: registers the chart object for templates and the designer's
// object bar (image 25), its hidden properties and its two script
// bindings; shutdown removes them.
void vlxChartStartup();
void vlxChartShutdown();

}  // namespace velmora
