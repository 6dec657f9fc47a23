/*
 * Keeps the chart's settings, its list of series and their points, and turns a chart into XML and
 * back. Chart and series point at each other: the chart's list holds plain pointers and the series
 * holds FParentChart, so AddSeries and RemoveSeries change both sides together with the free
 * notification. The Add methods fill a TChartPoint and hand it to AddPoint, and PointColor later
 * settles the colour from point, series and palette. Reading creates each series with the chart as
 * owner, adds it to the list, then loads its properties and its name.
 */
#include "objects/chart/vlxChartModel.h"

#include <algorithm>

#include "core/vlxXML.h"
#include "core/vlxXMLSerializer.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"

namespace velmora {

namespace {

// Shared body of the Assign methods. A Source that is a T, or derives from it, is handed to Copy;
// anything else, null included, goes to the base class. Copy comes from the caller because a
// lambda written inside a member function may reach the private fields, which this free function
// may not.
template <class T>
void AssignFrom(T* Target, TPersistent* Source, void (*Copy)(T&, const T&))
{
  if (auto* source = dynamic_cast<T*>(Source)) {
    Copy(*Target, *source);
    return;
  }
  // The qualified call skips virtual dispatch. A plain Assign would land in the override that
  // called this and recurse without end.
  Target->TPersistent::Assign(Source);
}

std::unique_ptr<TFont> ChartFont(int Size)
{
  auto font = std::make_unique<TFont>();
  font->SetName(QStringLiteral("Arial"));
  font->SetSize(Size);
  return font;
}

}  // namespace

// ---------------------------------------------------------------- parts

void TChartValueList::Assign(TPersistent* Source)
{
  AssignFrom<TChartValueList>(this, Source, [](TChartValueList& T, const TChartValueList& S) {
    T.FDateTime = S.FDateTime;
    T.FName = S.FName;
    T.FOrder = S.FOrder;
  });
}

// Font and text exist from construction on, so Assign and the setters can dereference them without
// a null test.
TChartTitle::TChartTitle() : FFont(ChartFont(10)), FText(std::make_unique<TStringList>()) {}

void TChartTitle::Assign(TPersistent* Source)
{
  AssignFrom<TChartTitle>(this, Source, [](TChartTitle& T, const TChartTitle& S) {
    // Copies the contents into the target's own font and list. Both sides keep separate objects,
    // and pointers handed out earlier by Font() and Text() stay valid.
    T.FFont->Assign(S.FFont.get());
    T.FText->Assign(S.FText.get());
    T.FVisible = S.FVisible;
  });
}

TChartAxisTitle::TChartAxisTitle() : FFont(ChartFont(8)) {}

void TChartAxisTitle::Assign(TPersistent* Source)
{
  AssignFrom<TChartAxisTitle>(this, Source, [](TChartAxisTitle& T, const TChartAxisTitle& S) {
    T.FCaption = S.FCaption;
    T.FFont->Assign(S.FFont.get());
  });
}

TChartAxis::TChartAxis() : FLabelsFont(ChartFont(8)), FTitle(std::make_unique<TChartAxisTitle>()) {}

void TChartAxis::Assign(TPersistent* Source)
{
  AssignFrom<TChartAxis>(this, Source, [](TChartAxis& T, const TChartAxis& S) {
    T.FAutomatic = S.FAutomatic;
    T.FGrid = S.FGrid;
    T.FLabels = S.FLabels;
    T.FLabelsFont->Assign(S.FLabelsFont.get());
    // The bounds are copied even when Automatic is true, so fixed bounds survive a switch to
    // automatic and back.
    T.FMaximum = S.FMaximum;
    T.FMinimum = S.FMinimum;
    T.FTitle->Assign(S.FTitle.get());
    T.FVisible = S.FVisible;
  });
}

TCustomChartLegend::TCustomChartLegend() : FFont(ChartFont(8)) {}

void TCustomChartLegend::Assign(TPersistent* Source)
{
  // The cast is to the base legend class, so a TChartLegend is accepted as a source as well.
  AssignFrom<TCustomChartLegend>(this, Source, [](TCustomChartLegend& T, const TCustomChartLegend& S) {
    T.FAlignment = S.FAlignment;
    T.FFont->Assign(S.FFont.get());
    T.FVisible = S.FVisible;
  });
}

void TSeriesMarks::Assign(TPersistent* Source)
{
  AssignFrom<TSeriesMarks>(this, Source, [](TSeriesMarks& T, const TSeriesMarks& S) {
    T.FStyle = S.FStyle;
    T.FVisible = S.FVisible;
  });
}

void TSeriesPointer::Assign(TPersistent* Source)
{
  AssignFrom<TSeriesPointer>(this, Source, [](TSeriesPointer& T, const TSeriesPointer& S) {
    T.FHorizSize = S.FHorizSize;
    T.FStyle = S.FStyle;
    T.FVertSize = S.FVertSize;
    T.FVisible = S.FVisible;
  });
}

void TChartWall::Assign(TPersistent* Source)
{
  AssignFrom<TChartWall>(this, Source, [](TChartWall& T, const TChartWall& S) {
    T.FColor = S.FColor;
    T.FVisible = S.FVisible;
  });
}

void TView3DOptions::Assign(TPersistent* Source)
{
  AssignFrom<TView3DOptions>(this, Source, [](TView3DOptions& T, const TView3DOptions& S) {
    T.FElevation = S.FElevation;
    T.FOrthogonal = S.FOrthogonal;
    T.FPerspective = S.FPerspective;
    T.FRotation = S.FRotation;
  });
}

// ---------------------------------------------------------------- series

TChartSeries::TChartSeries(TComponent* AOwner)
    : TComponent(AOwner),
      FMarks(std::make_unique<TSeriesMarks>()),
      FXValues(std::make_unique<TChartValueList>(QStringLiteral("X"))),
      FYValues(std::make_unique<TChartValueList>(QStringLiteral("Y")))
{
}

TChartSeries::~TChartSeries()
{
  // Takes the series out of the chart's list before its memory goes, so the list holds no dangling
  // pointer.
  if (FParentChart) FParentChart->RemoveSeries(this);
}

void TChartSeries::SetParentChart(TCustomChart* Value)
{
  // Setting the same chart again returns here, which keeps the series at its place in the drawing
  // order. Null only detaches it.
  if (Value == FParentChart) return;
  if (FParentChart) FParentChart->RemoveSeries(this);
  if (Value) Value->AddSeries(this);
}

void TChartSeries::Delete(int Index)
{
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  FPoints.erase(FPoints.begin() + Index);
}

int TChartSeries::AddPoint(const TChartPoint& Point)
{
  FPoints.push_back(Point);
  return Count() - 1;
}

int TChartSeries::Add(double Value, const QString& Label, TColor Color)
{
  TChartPoint p;
  // X is the count before the point goes in, which is also the index it gets: with three points
  // present, X is 3 and 3 is returned.
  p.X = Count();
  p.Y = Value;
  p.Label = Label;
  p.Color = Color;
  return AddPoint(p);
}

int TChartSeries::AddXY(double X, double Y, const QString& Label, TColor Color)
{
  TChartPoint p;
  p.X = X;
  p.Y = Y;
  p.Label = Label;
  p.Color = Color;
  return AddPoint(p);
}

int TChartSeries::AddNull(const QString& Label)
{
  TChartPoint p;
  p.X = Count();
  p.Label = Label;
  // Y stays 0 here, so this flag is what tells an empty point from a real value of zero.
  p.Null = true;
  return AddPoint(p);
}

// The first match wins: the point's own colour, the palette by point index with ColorEachPoint,
// the series colour, then the palette by the series' place in its chart. A series without a chart
// counts as place 0, clRed. An Index outside the points makes at() throw std::out_of_range.
TColor TChartSeries::PointColor(int Index) const
{
  const TColor own = FPoints.at(size_t(Index)).Color;
  if (own != clTeeColor) return own;
  if (FColorEachPoint) return TCustomChart::PaletteColor(Index);
  if (FSeriesColor != clTeeColor) return FSeriesColor;
  return TCustomChart::PaletteColor(
      FParentChart ? FParentChart->IndexOfSeries(const_cast<TChartSeries*>(this)) : 0);
}

TCustomSeries::TCustomSeries(TComponent* AOwner)
    : TChartSeries(AOwner), FPointer(std::make_unique<TSeriesPointer>())
{
}

TPointSeries::TPointSeries(TComponent* AOwner) : TCustomSeries(AOwner)
{
  Pointer()->SetVisible(true);
}

TPieSeries::TPieSeries(TComponent* AOwner) : TCircledSeries(AOwner)
{
  // Slices take palette colours by index, clRed then clGreen, unless a point brings its own.
  SetColorEachPoint(true);
}

TGanttSeries::TGanttSeries(TComponent* AOwner)
    : TPointSeries(AOwner), FEndValues(std::make_unique<TChartValueList>(QStringLiteral("End")))
{
  // The base constructor has already named this list "X"; StartValues() returns the same list.
  XValues()->SetName(QStringLiteral("Start"));
}

// Sets no colour, so PointColor falls back to the series or the palette.
int TGanttSeries::AddGantt(double Start, double End, double Y, const QString& Label)
{
  TChartPoint p;
  p.X = Start;
  p.X1 = End;
  p.Y = Y;
  p.Label = Label;
  return AddPoint(p);
}

int TArrowSeries::AddArrow(double X0, double Y0, double X1, double Y1, const QString& Label, TColor Color)
{
  TChartPoint p;
  p.X = X0;
  p.Y = Y0;
  p.X1 = X1;
  p.Y1 = Y1;
  p.Label = Label;
  p.Color = Color;
  return AddPoint(p);
}

int TBubbleSeries::AddBubble(double X, double Y, double Radius, const QString& Label, TColor Color)
{
  TChartPoint p;
  p.X = X;
  p.Y = Y;
  p.Radius = Radius;
  p.Label = Label;
  p.Color = Color;
  return AddPoint(p);
}

// ---------------------------------------------------------------- chart

TCustomChart::TCustomChart(TComponent* AOwner)
    : TComponent(AOwner),
      FBackWall(std::make_unique<TChartWall>()),
      FBottomAxis(std::make_unique<TChartAxis>()),
      FLeftAxis(std::make_unique<TChartAxis>()),
      FLegend(std::make_unique<TChartLegend>()),
      FTitle(std::make_unique<TChartTitle>()),
      FView3DOptions(std::make_unique<TView3DOptions>())
{
}

TCustomChart::~TCustomChart()
{
  // Series the chart does not own live on without it.
  for (TChartSeries* series : FSeries) {
    // Clearing the link first keeps a series destroyed later from calling RemoveSeries on a chart
    // that is gone. RemoveSeries is not used here because it would erase from the list this loop
    // walks.
    series->FParentChart = nullptr;
    series->RemoveFreeNotification(this);
  }
  FSeries.clear();
}

TChartSeries* TCustomChart::Series(int Index) const
{
  if (Index < 0 || Index >= SeriesCount())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FSeries[size_t(Index)];
}

int TCustomChart::IndexOfSeries(TChartSeries* Series) const
{
  const auto it = std::find(FSeries.begin(), FSeries.end(), Series);
  // Gives -1 for a series of another chart and for null, which AddSeries never stores.
  return it == FSeries.end() ? -1 : int(it - FSeries.begin());
}

// Null or a series already in the list changes nothing. A series of another chart leaves that one
// first, so it is in one list at a time; it then goes to the end, drawn last.
void TCustomChart::AddSeries(TChartSeries* Series)
{
  if (!Series || IndexOfSeries(Series) >= 0) return;
  if (Series->FParentChart) Series->FParentChart->RemoveSeries(Series);
  FSeries.push_back(Series);
  Series->FParentChart = this;
  Series->FreeNotification(this);
}

void TCustomChart::RemoveSeries(TChartSeries* Series)
{
  const int index = IndexOfSeries(Series);
  // A series that is not in this list, or null, is left untouched.
  if (index < 0) return;
  FSeries.erase(FSeries.begin() + index);
  Series->FParentChart = nullptr;
  Series->RemoveFreeNotification(this);
}

// Index is the place the series has afterwards. With A, B, C, moving A to 2 leaves B, C after the
// erase and gives B, C, A. A bad Index or a foreign series is ignored. Series that take their
// colour from their place change colour with the move.
void TCustomChart::MoveSeries(TChartSeries* Series, int Index)
{
  const int from = IndexOfSeries(Series);
  if (from < 0 || Index < 0 || Index >= SeriesCount()) return;
  FSeries.erase(FSeries.begin() + from);
  FSeries.insert(FSeries.begin() + Index, Series);
}

void TCustomChart::Notification(TComponent* AComponent, TOperation Operation)
{
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Compares addresses only, so AComponent may be any kind of component and needs no cast to a
  // series.
  const auto it = std::find(FSeries.begin(), FSeries.end(), AComponent);
  if (it == FSeries.end()) return;
  (*it)->FParentChart = nullptr;
  FSeries.erase(it);
}

TColor TCustomChart::PaletteColor(int Index)
{
  static const TColor palette[] = {clRed,    clGreen, clYellow, clBlue, clGray,  clFuchsia,
                                   clTeal,   clNavy,  clMaroon, clLime, clOlive, clPurple,
                                   clSilver, clAqua,  clBlack,  clWhite};
  constexpr int n = int(sizeof(palette) / sizeof(palette[0]));
  // The second modulo brings negative indexes into range: with 16 colours, 17 gives 1 (clGreen)
  // and -1 gives 15 (clWhite).
  return palette[((Index % n) + n) % n];
}

const std::vector<TClass>& vlxChartSeriesClasses()
{
  // Built on the first call and kept, so the returned reference stays valid. vlxReadChartXML casts
  // what these classes create to TChartSeries without a check, so each entry must derive from it.
  static const std::vector<TClass> classes = {
      TLineSeries::StaticClass(),   TAreaSeries::StaticClass(),     TPointSeries::StaticClass(),
      TBarSeries::StaticClass(),    THorizBarSeries::StaticClass(), TPieSeries::StaticClass(),
      TGanttSeries::StaticClass(),  TFastLineSeries::StaticClass(), TArrowSeries::StaticClass(),
      TBubbleSeries::StaticClass(), TChartShape::StaticClass()};
  return classes;
}

// ---------------------------------------------------------------- our stream

QByteArray vlxWriteChartXML(TCustomChart& Chart)
{
  TvlxXMLDocument document;
  TvlxXMLItem* root = document.Root();
  root->SetName(QStringLiteral("chart"));
  TMemoryStream scratch;
  TvlxXMLSerializer serializer(scratch);
  // The object's XML is stored as the text of the item, not as child items, which leaves the
  // root's children to the series alone.
  root->SetText(serializer.ObjToXML(&Chart).trimmed());
  // Children follow the list order, and reading appends them in turn, which restores the drawing
  // order.
  for (int i = 0; i < Chart.SeriesCount(); ++i) {
    TChartSeries* series = Chart.Series(i);
    TvlxXMLItem* item = root->Add(series->ClassName());
    item->SetText(serializer.ObjToXML(series).trimmed());
    // The serializer leaves component names to the elements of templates.
    if (!series->Name().isEmpty()) item->SetProp(QStringLiteral("Name"), series->Name());
  }
  TMemoryStream stream;
  document.SaveToStream(stream);
  return stream.Bytes();
}

// Stored series are appended after those already in Chart. A wrong root name raises before Chart
// is changed, while an unknown series class is noted in Errors and the rest is still read.
void vlxReadChartXML(TCustomChart& Chart, const QByteArray& Data, TStringList& Errors)
{
  TMemoryStream stream;
  stream.WriteBytes(Data);
  // Back to the start, so that loading begins at the first byte of Data.
  stream.SetPosition(0);
  TvlxXMLDocument document;
  document.LoadFromStream(stream);
  TvlxXMLItem* root = document.Root();
  if (root->Name().compare(QStringLiteral("chart"), Qt::CaseInsensitive) != 0)
    throw EReadError(QStringLiteral("The stored chart is not a chart document"));
  TMemoryStream unused;
  TvlxXMLSerializer serializer(unused);
  serializer.XMLToObj(root->Text(), &Chart);
  for (int i = 0; i < root->Count(); ++i) {
    TvlxXMLItem* item = root->GetItem(i);
    const auto& classes = vlxChartSeriesClasses();
    const auto it = std::find_if(classes.begin(), classes.end(), [item](TClass C) {
      return item->Name().compare(C->ClassName(), Qt::CaseInsensitive) == 0;
    });
    if (it == classes.end()) {
      Errors.Add(QStringLiteral("Unknown chart series class %1").arg(item->Name()));
      continue;
    }
    // The chart becomes the owner of the new series.
    auto* series = static_cast<TChartSeries*>((*it)->Create(&Chart));
    Chart.AddSeries(series);
    serializer.XMLToObj(item->Text(), series);
    const QString name = item->GetProp(QStringLiteral("Name"));
    // A name already taken in the chart is skipped without an entry in Errors, and the series
    // stays under the name it has.
    if (!name.isEmpty() && !Chart.FindComponent(name)) {
      try {
        series->SetName(name);
      } catch (const Exception& e) {
        // A refused name costs only the name: the series stays in the chart with its properties.
        Errors.Add(e.Message());
      }
    }
  }
  // Property errors are collected in the serializer and follow the class and name errors, so
  // Errors is not in document order.
  for (int i = 0; i < serializer.Errors()->Count(); ++i)
    Errors.Add(serializer.Errors()->Strings(i));
}

}  // namespace velmora
