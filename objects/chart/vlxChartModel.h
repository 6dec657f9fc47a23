// Our own chart component, which the chart object owns: a chart with its
// title, legend, axes, walls and 3D settings, and the series kinds it draws
// (line, area, point, bar, horizontal bar, pie, Gantt, fast line, arrow,
// bubble and shape). Charts and series have published properties for the
// template stream, the inspector and scripts; their points are not stored,
// the chart object fills them each time it draws; with View3D the picture
// gets depth as View3DOptions and Chart3DPercent say.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/base/Component.h"
#include "platform/base/StringList.h"
#include "platform/base/TypInfo.h"
#include "platform/base/Types.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

class TCanvas;
class TCustomChart;

VELMORA_ENUM(TLegendAlignment, laLeft, laRight, laTop, laBottom)
VELMORA_ENUM(TChartListOrder, loNone, loAscending, loDescending)
VELMORA_ENUM(TSeriesMarksStyle, smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend,
             smsPercentTotal, smsLabelPercentTotal, smsXValue)
VELMORA_ENUM(TSeriesPointerStyle, psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross,
             psStar, psDiamond, psSmallDot)
VELMORA_ENUM(TMultiBar, mbNone, mbSide, mbStacked, mbStacked100)

// The colour that stands for "the series' own colour".
inline constexpr TColor clTeeColor = clDefault;

// One point: the value Y at X (the point's index for points added without
// X), its label and colour. X1 and Y1 are the second corner of arrows and
// shapes and the end of Gantt bars; Radius is a bubble's.
struct TChartPoint {
  double X = 0;
  double Y = 0;
  double X1 = 0;
  double Y1 = 0;
  double Radius = 0;
  int NextTask = -1;
  QString Label;
  TColor Color = clTeeColor;
  bool Null = false;
};

// How the values of one dimension of a series read: as numbers or as
// date-times, and the order points keep.
class TChartValueList : public TPersistent {
  VELMORA_CLASS(TChartValueList, TPersistent)

 public:
  explicit TChartValueList(const QString& Name = QString()) : FName(Name) {}
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DateTime).Default(false);
    VELMORA_PROP(Name);
    VELMORA_PROP(Order).Default(loNone);
  }
  void Assign(TPersistent* Source) override;

  bool DateTime() const { return FDateTime; }
  void SetDateTime(bool Value) { FDateTime = Value; }
  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  TChartListOrder Order() const { return FOrder; }
  void SetOrder(TChartListOrder Value) { FOrder = Value; }

 private:
  bool FDateTime = false;
  QString FName;
  TChartListOrder FOrder = loNone;
};

class TChartTitle : public TPersistent {
  VELMORA_CLASS(TChartTitle, TPersistent)

 public:
  TChartTitle();
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Font);
    VELMORA_PROP(Text);
    VELMORA_PROP(Visible).Default(true);
  }
  void Assign(TPersistent* Source) override;

  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  TStringList* Text() const { return FText.get(); }
  void SetText(TStringList* Value) { FText->Assign(Value); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

 private:
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TStringList> FText;
  bool FVisible = true;
};

class TChartAxisTitle : public TPersistent {
  VELMORA_CLASS(TChartAxisTitle, TPersistent)

 public:
  TChartAxisTitle();
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Caption);
    VELMORA_PROP(Font);
  }
  void Assign(TPersistent* Source) override;

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value) { FCaption = Value; }
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }

 private:
  QString FCaption;
  std::unique_ptr<TFont> FFont;
};

// An axis: automatic or fixed bounds, grid lines, labels and a title.
class TChartAxis : public TPersistent {
  VELMORA_CLASS(TChartAxis, TPersistent)

 public:
  TChartAxis();
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Automatic).Default(true);
    VELMORA_PROP(Grid).Default(true);
    VELMORA_PROP(Labels).Default(true);
    VELMORA_PROP(LabelsFont);
    VELMORA_PROP(Maximum);
    VELMORA_PROP(Minimum);
    VELMORA_PROP(Title);
    VELMORA_PROP(Visible).Default(true);
  }
  void Assign(TPersistent* Source) override;

  bool Automatic() const { return FAutomatic; }
  void SetAutomatic(bool Value) { FAutomatic = Value; }
  bool Grid() const { return FGrid; }
  void SetGrid(bool Value) { FGrid = Value; }
  bool Labels() const { return FLabels; }
  void SetLabels(bool Value) { FLabels = Value; }
  TFont* LabelsFont() const { return FLabelsFont.get(); }
  void SetLabelsFont(TFont* Value) { FLabelsFont->Assign(Value); }
  double Maximum() const { return FMaximum; }
  void SetMaximum(double Value) { FMaximum = Value; }
  double Minimum() const { return FMinimum; }
  void SetMinimum(double Value) { FMinimum = Value; }
  TChartAxisTitle* Title() const { return FTitle.get(); }
  void SetTitle(TChartAxisTitle* Value) { FTitle->Assign(Value); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

 private:
  bool FAutomatic = true;
  bool FGrid = true;
  bool FLabels = true;
  std::unique_ptr<TFont> FLabelsFont;
  double FMaximum = 0;
  double FMinimum = 0;
  std::unique_ptr<TChartAxisTitle> FTitle;
  bool FVisible = true;
};

class TCustomChartLegend : public TPersistent {
  VELMORA_CLASS(TCustomChartLegend, TPersistent)

 public:
  TCustomChartLegend();
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Alignment).Default(laRight);
    VELMORA_PROP(Font);
    VELMORA_PROP(Visible).Default(true);
  }
  void Assign(TPersistent* Source) override;

  TLegendAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TLegendAlignment Value) { FAlignment = Value; }
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

 private:
  TLegendAlignment FAlignment = laRight;
  std::unique_ptr<TFont> FFont;
  bool FVisible = true;
};

class TChartLegend : public TCustomChartLegend {
  VELMORA_CLASS(TChartLegend, TCustomChartLegend)
};

// The value texts drawn beside the points.
class TSeriesMarks : public TPersistent {
  VELMORA_CLASS(TSeriesMarks, TPersistent)

 public:
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Style).Default(smsLabel);
    VELMORA_PROP(Visible).Default(false);
  }
  void Assign(TPersistent* Source) override;

  TSeriesMarksStyle Style() const { return FStyle; }
  void SetStyle(TSeriesMarksStyle Value) { FStyle = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

 private:
  TSeriesMarksStyle FStyle = smsLabel;
  bool FVisible = false;
};

// The marker of a point series (and of lines that show their points).
class TSeriesPointer : public TPersistent {
  VELMORA_CLASS(TSeriesPointer, TPersistent)

 public:
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(HorizSize).Default(4);
    VELMORA_PROP(Style).Default(psRectangle);
    VELMORA_PROP(VertSize).Default(4);
    VELMORA_PROP(Visible).Default(false);
  }
  void Assign(TPersistent* Source) override;

  int HorizSize() const { return FHorizSize; }
  void SetHorizSize(int Value) { FHorizSize = Value; }
  TSeriesPointerStyle Style() const { return FStyle; }
  void SetStyle(TSeriesPointerStyle Value) { FStyle = Value; }
  int VertSize() const { return FVertSize; }
  void SetVertSize(int Value) { FVertSize = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

 private:
  int FHorizSize = 4;
  TSeriesPointerStyle FStyle = psRectangle;
  int FVertSize = 4;
  bool FVisible = false;
};

class TChartWall : public TPersistent {
  VELMORA_CLASS(TChartWall, TPersistent)

 public:
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clNone);
    VELMORA_PROP(Visible).Default(true);
  }
  void Assign(TPersistent* Source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }

 private:
  TColor FColor = clNone;
  bool FVisible = true;
};

// The view of a 3D chart. Orthogonal: the depth runs up and to the right at
// 45 degrees. Otherwise Rotation (round the vertical axis) and Elevation
// (round the horizontal one), in degrees where 345 is -15, give the
// direction of the depth, and Perspective shrinks the back.
class TView3DOptions : public TPersistent {
  VELMORA_CLASS(TView3DOptions, TPersistent)

 public:
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Elevation).Default(345);
    VELMORA_PROP(Orthogonal).Default(true);
    VELMORA_PROP(Perspective).Default(15);
    VELMORA_PROP(Rotation).Default(345);
  }
  void Assign(TPersistent* Source) override;

  int Elevation() const { return FElevation; }
  void SetElevation(int Value) { FElevation = Value; }
  bool Orthogonal() const { return FOrthogonal; }
  void SetOrthogonal(bool Value) { FOrthogonal = Value; }
  // How much the back shrinks toward the centre (0 .. 100) when not orthogonal.
  int Perspective() const { return FPerspective; }
  void SetPerspective(int Value) { FPerspective = Value; }
  int Rotation() const { return FRotation; }
  void SetRotation(int Value) { FRotation = Value; }

 private:
  int FElevation = 345;
  bool FOrthogonal = true;
  int FPerspective = 15;
  int FRotation = 345;
};

class TChartPen : public TPen {
  VELMORA_CLASS(TChartPen, TPen)
};

class TChartBrush : public TBrush {
  VELMORA_CLASS(TChartBrush, TBrush)
};

class TTeeGradient : public TPersistent {
  VELMORA_CLASS(TTeeGradient, TPersistent)
};

// ---- series -------------------------------------------------------------------

class TChartSeries : public TComponent {
  VELMORA_CLASS(TChartSeries, TComponent)

 public:
  explicit TChartSeries(TComponent* AOwner);
  // Leaves its chart.
  ~TChartSeries() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Active).Default(true);
    VELMORA_PROP(ColorEachPoint).Default(false);
    VELMORA_PROP(Marks);
    VELMORA_PROP(SeriesColor).Type(TypeInfo_TColor());
    VELMORA_PROP(Title);
    VELMORA_PROP(XValues);
    VELMORA_PROP(YValues);
  }

  // The name the series gallery shows for the kind ("Bar", "Pie", ...).
  virtual QString GalleryName() const = 0;
  // False for the kinds that draw no axes (pie).
  virtual bool UsesAxes() const { return true; }
  // Bars run along the horizontal axis (horizontal bars, Gantt).
  virtual bool IsHorizontal() const { return false; }

  // The chart that draws the series; setting it moves the series there.
  TCustomChart* ParentChart() const { return FParentChart; }
  void SetParentChart(TCustomChart* Value);

  // ---- points
  void Clear() { FPoints.clear(); }
  void Delete(int Index);
  int Count() const { return int(FPoints.size()); }
  const std::vector<TChartPoint>& Points() const { return FPoints; }
  // Each returns the index of the new point.
  int Add(double Value, const QString& Label = QString(), TColor Color = clTeeColor);
  int AddXY(double X, double Y, const QString& Label = QString(), TColor Color = clTeeColor);
  int AddNull(const QString& Label = QString());
  int AddPoint(const TChartPoint& Point);
  TChartPoint& Point(int Index) { return FPoints.at(size_t(Index)); }
  // A point's colour: its own, else the series' (every point its palette
  // colour with ColorEachPoint).
  TColor PointColor(int Index) const;

  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  bool ColorEachPoint() const { return FColorEachPoint; }
  void SetColorEachPoint(bool Value) { FColorEachPoint = Value; }
  TSeriesMarks* Marks() const { return FMarks.get(); }
  void SetMarks(TSeriesMarks* Value) { FMarks->Assign(Value); }
  TColor SeriesColor() const { return FSeriesColor; }
  void SetSeriesColor(TColor Value) { FSeriesColor = Value; }
  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& Value) { FTitle = Value; }
  // The title, else the component's name.
  QString DisplayTitle() const { return FTitle.isEmpty() ? Name() : FTitle; }
  TChartValueList* XValues() const { return FXValues.get(); }
  void SetXValues(TChartValueList* Value) { FXValues->Assign(Value); }
  TChartValueList* YValues() const { return FYValues.get(); }
  void SetYValues(TChartValueList* Value) { FYValues->Assign(Value); }

 private:
  friend class TCustomChart;

  TCustomChart* FParentChart = nullptr;
  std::vector<TChartPoint> FPoints;
  bool FActive = true;
  bool FColorEachPoint = false;
  std::unique_ptr<TSeriesMarks> FMarks;
  TColor FSeriesColor = clTeeColor;
  QString FTitle;
  std::unique_ptr<TChartValueList> FXValues;
  std::unique_ptr<TChartValueList> FYValues;
};

// Series drawn as lines or markers through their points.
class TCustomSeries : public TChartSeries {
  VELMORA_CLASS(TCustomSeries, TChartSeries)

 public:
  explicit TCustomSeries(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Pointer); }

  TSeriesPointer* Pointer() const { return FPointer.get(); }
  void SetPointer(TSeriesPointer* Value) { FPointer->Assign(Value); }

 private:
  std::unique_ptr<TSeriesPointer> FPointer;
};

class TLineSeries : public TCustomSeries {
  VELMORA_CLASS(TLineSeries, TCustomSeries)

 public:
  using TCustomSeries::TCustomSeries;
  QString GalleryName() const override { return QStringLiteral("Line"); }
};

class TAreaSeries : public TCustomSeries {
  VELMORA_CLASS(TAreaSeries, TCustomSeries)

 public:
  using TCustomSeries::TCustomSeries;
  QString GalleryName() const override { return QStringLiteral("Area"); }
};

// Markers only: the pointer is visible from the start.
class TPointSeries : public TCustomSeries {
  VELMORA_CLASS(TPointSeries, TCustomSeries)

 public:
  explicit TPointSeries(TComponent* AOwner);
  QString GalleryName() const override { return QStringLiteral("Point"); }
};

class TFastLineSeries : public TChartSeries {
  VELMORA_CLASS(TFastLineSeries, TChartSeries)

 public:
  using TChartSeries::TChartSeries;
  QString GalleryName() const override { return QStringLiteral("Fast Line"); }
};

class TCustomBarSeries : public TChartSeries {
  VELMORA_CLASS(TCustomBarSeries, TChartSeries)

 public:
  using TChartSeries::TChartSeries;
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(BarWidthPercent).Default(70);
    VELMORA_PROP(MultiBar).Default(mbSide);
  }

  // The share of its slot a bar (or the bars of all side-by-side series) covers.
  // MultiBar: mbNone bars overlap (in 3D each series its own row), mbSide
  // series stand side by side, mbStacked series stack in one slot and
  // mbStacked100 series stack to 100 per cent in one slot.
  int BarWidthPercent() const { return FBarWidthPercent; }
  void SetBarWidthPercent(int Value) { FBarWidthPercent = Value; }
  TMultiBar MultiBar() const { return FMultiBar; }
  void SetMultiBar(TMultiBar Value) { FMultiBar = Value; }

 private:
  int FBarWidthPercent = 70;
  TMultiBar FMultiBar = mbSide;
};

class TBarSeries : public TCustomBarSeries {
  VELMORA_CLASS(TBarSeries, TCustomBarSeries)

 public:
  using TCustomBarSeries::TCustomBarSeries;
  QString GalleryName() const override { return QStringLiteral("Bar"); }
};

class THorizBarSeries : public TCustomBarSeries {
  VELMORA_CLASS(THorizBarSeries, TCustomBarSeries)

 public:
  using TCustomBarSeries::TCustomBarSeries;
  QString GalleryName() const override { return QStringLiteral("Horiz. Bar"); }
  bool IsHorizontal() const override { return true; }
};

class TCircledSeries : public TChartSeries {
  VELMORA_CLASS(TCircledSeries, TChartSeries)

 public:
  using TChartSeries::TChartSeries;
  bool UsesAxes() const override { return false; }
};

// Slices in proportion to the values, the first from the three o'clock
// position counter-clockwise; every slice its own colour.
class TPieSeries : public TCircledSeries {
  VELMORA_CLASS(TPieSeries, TCircledSeries)

 public:
  explicit TPieSeries(TComponent* AOwner);
  QString GalleryName() const override { return QStringLiteral("Pie"); }
};

// Bars from a start to an end value (X to X1) at the height Y.
class TGanttSeries : public TPointSeries {
  VELMORA_CLASS(TGanttSeries, TPointSeries)

 public:
  explicit TGanttSeries(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(EndValues); }
  QString GalleryName() const override { return QStringLiteral("Gantt"); }
  bool IsHorizontal() const override { return true; }

  // The start values are the X values.
  TChartValueList* StartValues() const { return XValues(); }
  TChartValueList* EndValues() const { return FEndValues.get(); }
  void SetEndValues(TChartValueList* Value) { FEndValues->Assign(Value); }
  int AddGantt(double Start, double End, double Y, const QString& Label);

 private:
  std::unique_ptr<TChartValueList> FEndValues;
};

// Arrows from (X, Y) to (X1, Y1).
class TArrowSeries : public TPointSeries {
  VELMORA_CLASS(TArrowSeries, TPointSeries)

 public:
  using TPointSeries::TPointSeries;
  QString GalleryName() const override { return QStringLiteral("Arrow"); }
  int AddArrow(double X0, double Y0, double X1, double Y1, const QString& Label, TColor Color);
};

// Circles of a radius (in units of the vertical axis) at (X, Y).
class TBubbleSeries : public TPointSeries {
  VELMORA_CLASS(TBubbleSeries, TPointSeries)

 public:
  using TPointSeries::TPointSeries;
  QString GalleryName() const override { return QStringLiteral("Bubble"); }
  int AddBubble(double X, double Y, double Radius, const QString& Label, TColor Color);
};

// A rectangle over the area its points span.
class TChartShape : public TChartSeries {
  VELMORA_CLASS(TChartShape, TChartSeries)

 public:
  using TChartSeries::TChartSeries;
  QString GalleryName() const override { return QStringLiteral("Shape"); }
};

// ---- the chart ------------------------------------------------------------------

class TCustomChart : public TComponent {
  VELMORA_CLASS(TCustomChart, TComponent)

 public:
  explicit TCustomChart(TComponent* AOwner);
  // Frees its series.
  ~TCustomChart() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AxisVisible).Default(true);
    VELMORA_PROP(BackWall);
    VELMORA_PROP(BottomAxis);
    VELMORA_PROP(Chart3DPercent).Default(15);
    VELMORA_PROP(LeftAxis);
    VELMORA_PROP(Legend);
    VELMORA_PROP(Title);
    VELMORA_PROP(View3D).Default(true);
    VELMORA_PROP(View3DOptions);
    VELMORA_PROP(View3DWalls).Default(true);
  }

  // ---- series, in drawing order
  int SeriesCount() const { return int(FSeries.size()); }
  // Raises EListError for an index outside the list.
  TChartSeries* Series(int Index) const;
  int IndexOfSeries(TChartSeries* Series) const;
  void AddSeries(TChartSeries* Series);
  // Takes the series out of the list (the caller frees it).
  void RemoveSeries(TChartSeries* Series);
  // Moves a series to another place of the list.
  void MoveSeries(TChartSeries* Series, int Index);
  // The palette colour of series (or point) Index.
  static TColor PaletteColor(int Index);

  // Draws the whole chart into Rect.
  void Draw(TCanvas* Canvas, const TRect& Rect);

  bool AxisVisible() const { return FAxisVisible; }
  void SetAxisVisible(bool Value) { FAxisVisible = Value; }
  TChartWall* BackWall() const { return FBackWall.get(); }
  void SetBackWall(TChartWall* Value) { FBackWall->Assign(Value); }
  TChartAxis* BottomAxis() const { return FBottomAxis.get(); }
  void SetBottomAxis(TChartAxis* Value) { FBottomAxis->Assign(Value); }
  int Chart3DPercent() const { return FChart3DPercent; }
  void SetChart3DPercent(int Value) { FChart3DPercent = Value; }
  // The background; not published (the chart object sets it from its own colour).
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TChartAxis* LeftAxis() const { return FLeftAxis.get(); }
  void SetLeftAxis(TChartAxis* Value) { FLeftAxis->Assign(Value); }
  TChartLegend* Legend() const { return FLegend.get(); }
  void SetLegend(TChartLegend* Value) { FLegend->Assign(Value); }
  TChartTitle* Title() const { return FTitle.get(); }
  void SetTitle(TChartTitle* Value) { FTitle->Assign(Value); }
  bool View3D() const { return FView3D; }
  void SetView3D(bool Value) { FView3D = Value; }
  TView3DOptions* View3DOptions() const { return FView3DOptions.get(); }
  void SetView3DOptions(TView3DOptions* Value) { FView3DOptions->Assign(Value); }
  bool View3DWalls() const { return FView3DWalls; }
  void SetView3DWalls(bool Value) { FView3DWalls = Value; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  std::vector<TChartSeries*> FSeries;
  bool FAxisVisible = true;
  std::unique_ptr<TChartWall> FBackWall;
  std::unique_ptr<TChartAxis> FBottomAxis;
  int FChart3DPercent = 15;
  TColor FColor = clWhite;
  std::unique_ptr<TChartAxis> FLeftAxis;
  std::unique_ptr<TChartLegend> FLegend;
  std::unique_ptr<TChartTitle> FTitle;
  bool FView3D = true;
  std::unique_ptr<TView3DOptions> FView3DOptions;
  bool FView3DWalls = true;
};

class TChart : public TCustomChart {
  VELMORA_CLASS(TChart, TCustomChart)

 public:
  using TCustomChart::TCustomChart;
};

// The series classes that charts are made of, in the order of the chart
// object's first eleven series kinds.
const std::vector<TClass>& vlxChartSeriesClasses();

// The chart and its series as our own stream: an XML document whose root
// holds the chart's properties and one child a series, named after the
// series class. Reading creates only the series classes above; what it
// cannot read goes to Errors.
QByteArray vlxWriteChartXML(TCustomChart& Chart);
void vlxReadChartXML(TCustomChart& Chart, const QByteArray& Data, TStringList& Errors);

}  // namespace velmora
