/*
 * Holds a chart component next to a collection of series items, where item i describes where the
 * points of series i come from. In a report run each item gathers six texts of values separated by
 * semicolons: GetData reads a dataset or copies fixed text, while OnNotify adds a row for each
 * notification from the item's band. Draw splits the texts into lists, sorts or cuts them, and
 * passes them point by point to a series helper. BeforeStartReport has to run before the band rows
 * arrive, as it empties the texts and signs up for the notifications. The chart itself is stored
 * and copied as XML.
 */
#include "objects/chart/vlxChart.h"

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDataSet.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "objects/chart/vlxChartRTTI.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Filer.h"
#include "platform/base/Finally.h"
#include "platform/base/Lists.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/Variant.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// Slots count from 1 to 6 while the arrays count from 0. With any other slot the getters return an
// empty text and the setters do nothing.
bool ValidSlot(int K)
{
  return K >= 1 && K <= 6;
}

double SortValue(const QString& Text)
{
  // Text that is no number counts as 0, so it sorts between negative and positive values and adds
  // nothing to the sum in vlxCutSeriesLists.
  return vlxIsFloatText(Text) ? vlxParseFloat(Text) : 0;
}

// Moves entry From to place To in every list that has entry From.
void MoveEntry(TvlxSeriesLists& Lists, int From, int To)
{
  for (QStringList& list : Lists)
    if (From < list.size() && To <= list.size()) list.move(From, To);
}

}  // namespace

// ---------------------------------------------------------------- items

TvlxChartView* TvlxSeriesItem::View() const
{
  // Null while the item is not in a chart's series data; the setters then store the link without
  // watching it.
  auto* data = dynamic_cast<TvlxSeriesData*>(Collection());
  return data ? data->View() : nullptr;
}

void TvlxSeriesItem::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TvlxSeriesItem*>(Source);
  if (!source) {
    TCollectionItem::Assign(Source);
    return;
  }
  // Goes through the setter so that this item's own view, not the source's, watches the band. The
  // dataset below is handled in the same way.
  SetDataBand(source->FDataBand);
  FDataSet = nullptr;
  // A source that knows its dataset only by name passes on the name, and this item stays unlinked
  // too.
  if (source->FDataSet)
    SetDataSet(source->FDataSet);
  else
    FDataSetName = source->FDataSetName;
  FDataType = source->FDataType;
  FSortOrder = source->FSortOrder;
  FTopN = source->FTopN;
  FTopNCaption = source->FTopNCaption;
  FXType = source->FXType;
  for (int k = 0; k < 6; ++k) {
    FSource[k] = source->FSource[k];
    FValues[k] = source->FValues[k];
  }
}

QString TvlxSeriesItem::Source(int K) const
{
  return ValidSlot(K) ? FSource[K - 1] : QString();
}

void TvlxSeriesItem::SetSource(int K, const QString& Value)
{
  if (ValidSlot(K)) FSource[K - 1] = Value;
}

QString TvlxSeriesItem::Values(int K) const
{
  return ValidSlot(K) ? FValues[K - 1] : QString();
}

void TvlxSeriesItem::SetValues(int K, const QString& Value)
{
  if (ValidSlot(K)) FValues[K - 1] = Value;
}

void TvlxSeriesItem::AppendValue(int K, const QString& Text)
{
  // The separator goes before each value, so 3 and then 5 give ";3;5". FillSeries takes off the
  // first one.
  if (ValidSlot(K)) FValues[K - 1] += u';' + Text;
}

void TvlxSeriesItem::ClearValues()
{
  for (QString& v : FValues)
    v.clear();
}

void TvlxSeriesItem::SetDataBand(TvlxDataBand* Value)
{
  FDataBand = Value;
  // Without the watch the view would not hear of the band's destruction and the pointer would
  // dangle.
  if (Value && View()) View()->Watch(Value);
}

void TvlxSeriesItem::SetDataSet(TvlxDataSet* Value)
{
  FDataSet = Value;
  FDataSetName = Value ? Value->UserName() : QString();
  if (Value && View()) View()->Watch(Value);
}

QString TvlxSeriesItem::DataSetName() const
{
  // A linked dataset answers with its present name, so renaming it needs no update here; the
  // stored text serves only while there is no link.
  return FDataSet ? FDataSet->UserName() : FDataSetName;
}

void TvlxSeriesItem::SetDataSetName(const QString& Value)
{
  FDataSetName = Value;
  if (Value.isEmpty()) {
    FDataSet = nullptr;
    return;
  }
  // The linked dataset stays when it has that name; a chart outside a
  // report (still loading) waits for its DataSet reference.
  if (FDataSet && FDataSet->UserName() == Value) return;
  TvlxChartView* view = View();
  if (!view || !view->Report()) return;
  // When nothing is found the item is unlinked, but the name stored above remains and is still
  // returned by DataSetName.
  FDataSet = view->FindDataSet(FDataSet, Value);
  if (FDataSet) view->Watch(FDataSet);
}

void TvlxSeriesItem::Removed(TComponent* AComponent)
{
  // Only the pointers are dropped. The stored dataset name stays, so the item still tells which
  // dataset it used.
  if (AComponent == FDataSet) FDataSet = nullptr;
  if (AComponent == FDataBand) FDataBand = nullptr;
}

TPersistent* TvlxSeriesData::GetOwner() const
{
  return FView;
}

// ---------------------------------------------------------------- lists

void vlxSortSeriesLists(TvlxSeriesLists& Lists, TvlxSeriesSortOrder Order)
{
  // List 0 holds the labels and list 1 the values. When their lengths differ, the entries cannot
  // be paired and the order is left as it is.
  if (Order == ssoNone || Lists[0].size() != Lists[1].size()) return;
  const int n = int(Lists[1].size());
  for (int i = 0; i < n; ++i) {
    int best = i;
    double bestValue = SortValue(Lists[1][i]);
    for (int j = i + 1; j < n; ++j) {
      const double v = SortValue(Lists[1][j]);
      // The strict comparison picks the first of equal values, and moving an entry instead of
      // swapping it keeps the rest in sequence, so equal values keep their order. Ascending, 3, 1,
      // 2 becomes 1, 3, 2 and then 1, 2, 3.
      if (Order == ssoAscending ? v < bestValue : v > bestValue) {
        best = j;
        bestValue = v;
      }
    }
    if (best != i) MoveEntry(Lists, best, i);
  }
}

// Keeps the TopN - 1 largest values and joins the rest in one last entry under Caption. With TopN
// 3, the values 5, 9, 2, 7, 1 are sorted to 9, 7, 5, 2, 1; the first two stay and 5 + 2 + 1 gives
// 8, so the result is 9, 7, 8. With TopN 1 only the total is left. A TopN of 0 or less, or labels
// and values of different lengths, changes nothing.
void vlxCutSeriesLists(TvlxSeriesLists& Lists, int TopN, const QString& Caption)
{
  if (TopN <= 0 || Lists[0].size() != Lists[1].size()) return;
  vlxSortSeriesLists(Lists, ssoDescending);
  const int keep = std::max(TopN - 1, 0);
  double sum = 0;
  for (int i = keep; i < Lists[1].size(); ++i)
    sum += SortValue(Lists[1][i]);
  for (QStringList& list : Lists)
    if (list.size() > keep) list.erase(list.begin() + keep, list.end());
  // Only labels and values get the joined entry. The other lists end one short, and FillSeries
  // passes an empty text for them.
  Lists[0] << Caption;
  Lists[1] << FloatToStr(sum);
}

// ---------------------------------------------------------------- the view

TvlxChartView::TvlxChartView(TComponent* AOwner)
    : TvlxView(AOwner), FSeriesData(std::make_unique<TvlxSeriesData>(this))
{
  CreateChart();
}

TvlxChartView::~TvlxChartView()
{
  // The chart was created without an owner, so nothing else frees it.
  FChart->Free();
  FSeriesData.reset();
}

QString TvlxChartView::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obChart"), QStringLiteral("Chart object"));
}

void TvlxChartView::Assign(TPersistent* Source)
{
  TvlxView::Assign(Source);
  auto* source = dynamic_cast<TvlxChartView*>(Source);
  // Assigning a view to itself must stop here, since the next steps free the chart that would be
  // copied.
  if (!source || source == this) return;
  FIgnoreNulls = source->FIgnoreNulls;
  FChart->Free();
  CreateChart();
  TStringList errors;
  // The copy goes through the same XML as the template. The elevation is carried over separately,
  // as it is in DefineProperties.
  vlxReadChartXML(*FChart, vlxWriteChartXML(*source->FChart), errors);
  FChart->View3DOptions()->SetElevation(source->FChart->View3DOptions()->Elevation());
  FSeriesData->Assign(source->FSeriesData.get());
}

// Only overwrites FChart, so a caller that replaces a chart must free the old one first.
void TvlxChartView::CreateChart()
{
  FChart = static_cast<TCustomChart*>(GetChartClass()->Create(nullptr));
  FChart->SetColor(clWhite);
  FChart->SetName(QStringLiteral("Chart"));
  FChart->View3DOptions()->SetRotation(0);
  FChart->Title()->Text()->Clear();
}

TChartSeries* TvlxChartView::AddSeries(TvlxChartSeries Kind)
{
  const std::vector<TClass>& classes = vlxChartSeriesClasses();
  // The class list is indexed by kind, so a kind past its end has no class and is refused before
  // anything is created.
  if (Kind < 0 || size_t(Kind) >= classes.size())
    throw EInvalidOperation(QStringLiteral("The chart series kind %1 is not available")
                                .arg(GetEnumName(TypeInfoOf<TvlxChartSeries>(), Kind)));
  auto* series = static_cast<TChartSeries*>(classes[size_t(Kind)]->Create(FChart));
  // Takes the lowest free number: with Series1 and Series3 present the new series becomes Series2.
  for (int n = 1;; ++n) {
    const QString name = QStringLiteral("Series%1").arg(n);
    if (!FChart->FindComponent(name)) {
      series->SetName(name);
      break;
    }
  }
  series->SetParentChart(FChart);
  // One item is added for each series, at the end, because FillSeries pairs them by index.
  FSeriesData->Add();
  // These settings belong to the whole chart, so the series added last decides: a bar added after
  // a pie brings the axes and walls back.
  const bool pie = Kind == csPie;
  FChart->View3DOptions()->SetOrthogonal(!pie);
  FChart->SetAxisVisible(!pie);
  FChart->SetView3DWalls(!pie);
  return series;
}

void TvlxChartView::ClearSeries()
{
  // Replacing the chart drops its other settings as well as its series; it starts again with the
  // defaults of CreateChart.
  FChart->Free();
  CreateChart();
  FSeriesData->Clear();
}

void TvlxChartView::Watch(TComponent* AComponent)
{
  if (AComponent) AComponent->FreeNotification(this);
}

void TvlxChartView::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxView::Notification(AComponent, Operation);
  // FSeriesData is empty once the destructor has reset it, and notifications may still come in
  // while the items are destroyed.
  if (Operation != opRemove || !FSeriesData) return;
  for (int i = 0; i < FSeriesData->Count(); ++i)
    FSeriesData->Items(i)->Removed(AComponent);
}

// ---- template storage

void TvlxChartView::DefineProperties(TFiler* Filer)
{
  TvlxView::DefineProperties(Filer);
  // The chart is defined, and so written, before the elevation: ReadChart replaces FChart, and an
  // elevation read earlier would be lost with the old object.
  Filer->DefineBinaryProperty(
      QStringLiteral("Chart"), [this](TStream& Stream) { ReadChart(Stream); },
      [this](TStream& Stream) { WriteChart(Stream); }, true);
  Filer->DefineProperty(
      QStringLiteral("ChartElevation"),
      [this](TReader& Reader) { FChart->View3DOptions()->SetElevation(Reader.ReadInteger()); },
      [this](TWriter& Writer) { Writer.WriteInteger(FChart->View3DOptions()->Elevation()); }, true);
  TvlxReport::DefineCollectionProperty(Report(), Filer, QStringLiteral("SeriesData"), FSeriesData.get(),
                                       true);
}

void TvlxChartView::WriteChart(TStream& Stream)
{
  Stream.WriteBytes(vlxWriteChartXML(*FChart));
}

void TvlxChartView::ReadChart(TStream& Stream)
{
  const QByteArray data = Stream.ReadToEnd();
  // The old chart goes before the data is looked at, so a stream that is refused leaves an empty
  // chart and not the previous one.
  FChart->Free();
  CreateChart();
  // Our stream is an XML document; anything else was written by another
  // chart component, whose stream this chart cannot read.
  const QByteArray start = data.trimmed();
  // Leading white space and a UTF-8 byte order mark are allowed before the first "<". An empty
  // stream fails this test and is reported too.
  const bool xml = start.startsWith('<') || start.startsWith("\xEF\xBB\xBF<");
  const QString what = Name().isEmpty() ? ClassName() : Name();
  if (!xml) {
    AddError(QStringLiteral("%1: the stored chart was written by another chart component and cannot be read; "
                            "the chart is empty")
                 .arg(what));
    return;
  }
  TStringList errors;
  try {
    vlxReadChartXML(*FChart, data, errors);
  } catch (const std::exception& e) {
    // A failed read may have filled part of the chart, so that chart is discarded. The message
    // joins the error list and loading goes on.
    FChart->Free();
    CreateChart();
    errors.Add(QString::fromUtf8(e.what()));
  }
  for (int i = 0; i < errors.Count(); ++i)
    AddError(what + QStringLiteral(": ") + errors.Strings(i));
}

void TvlxChartView::AddError(const QString& Text)
{
  // A view outside a report has no error list, and the text is dropped.
  if (TvlxReport* report = Report()) report->Errors()->Add(Text);
}

// ---- the report run

void TvlxChartView::ClearAllValues()
{
  for (int i = 0; i < FSeriesData->Count(); ++i)
    FSeriesData->Items(i)->ClearValues();
}

void TvlxChartView::BeforeStartReport()
{
  TvlxView::BeforeStartReport();
  ClearAllValues();
  // The view must be in the list only once; a second entry would let OnNotify gather the same band
  // row twice.
  if (TvlxReport* report = Report())
    if (TvlxCustomEngine* engine = report->Engine())
      if (engine->NotifyList()->IndexOf(this) < 0) engine->NotifyList()->Add(this);
}

QString TvlxChartView::ValueText(int K, const Variant& Value) const
{
  // A null label in slot 1 becomes an empty text. In slots 2 to 6 a null becomes "0", or an empty
  // text when FIgnoreNulls is set.
  if (K == 1 || !Value.IsNull()) return VarToStr(Value);
  return FIgnoreNulls ? QString() : QStringLiteral("0");
}

void TvlxChartView::GatherRow(TvlxSeriesItem& Item)
{
  TvlxReport* report = Report();
  if (!report) return;
  for (int k = 1; k <= 6; ++k) {
    const QString source = Item.Source(k);
    // A slot without an expression is skipped and its text stays empty. A slot with one gets an
    // entry for each row, even an empty one, which keeps the rows of the slots aligned.
    if (!source.isEmpty()) Item.AppendValue(k, ValueText(k, report->Calc(source)));
  }
}

void TvlxChartView::GetData()
{
  TvlxView::GetData();
  for (int i = 0; i < FSeriesData->Count(); ++i) {
    TvlxSeriesItem& item = *FSeriesData->Items(i);
    switch (item.DataType()) {
      case dtDBData: {
        TvlxDataSet* ds = item.DataSet();
        if (!ds) break;
        // Each call reads the dataset from the start, so rows from an earlier call have to go or
        // they would appear twice.
        item.ClearValues();
        // A band may be walking the same dataset: its cursor goes back.
        const TvlxDataSetPosition position = ds->SavePosition();
        // Runs on every way out of this case, so the cursor is put back even when an expression
        // raises an exception.
        TFinally restore([ds, &position] { ds->RestorePosition(position); });
        if (TvlxReport* report = Report()) report->SetCurObject(Name());
        ds->First();
        while (!ds->Eof()) {
          GatherRow(item);
          ds->Next();
        }
        break;
      }
      case dtFixedData:
        // For fixed data the source is not an expression but the list itself, such as "10;20;30",
        // and is copied unchanged.
        for (int k = 1; k <= 6; ++k)
          item.SetValues(k, item.Source(k));
        break;
      // These rows were gathered by OnNotify as the band went along; clearing them here would lose
      // them.
      case dtBandData:
        break;
    }
  }
}

void TvlxChartView::OnNotify(TObject* Sender)
{
  TvlxView::OnNotify(Sender);
  for (int i = 0; i < FSeriesData->Count(); ++i) {
    TvlxSeriesItem& item = *FSeriesData->Items(i);
    // Several items may use the same band, so the loop goes on after a match and each of them gets
    // its row.
    if (item.DataType() != dtBandData || !item.DataBand() || item.DataBand() != Sender) continue;
    if (TvlxReport* report = Report()) report->SetCurObject(Name());
    GatherRow(item);
  }
}

void TvlxChartView::AfterPrint()
{
  TvlxView::AfterPrint();
  // Band rows are only ever appended, so without this the next print of the object would begin
  // with the rows of this one.
  ClearAllValues();
}

// ---- drawing

void TvlxChartView::FillSeries()
{
  for (int i = 0; i < FChart->SeriesCount(); ++i)
    FillSeries(i);
}

void TvlxChartView::FillSeries(int Index)
{
  TChartSeries& series = *FChart->Series(Index);
  series.Clear();
  // A series without an item keeps no points, as it was cleared just above.
  if (Index >= FSeriesData->Count()) return;
  TvlxSeriesItem& item = *FSeriesData->Items(Index);
  TvlxSeriesLists lists;
  for (int k = 1; k <= 6; ++k) {
    QString text = item.Values(k);
    // Fixed values need no run: the designer draws them as they are.
    if (text.isEmpty() && item.DataType() == dtFixedData) text = item.Source(k);
    // Gathered text starts with a separator: ";Jan;Feb" becomes "Jan;Feb" and gives two entries.
    // Fixed text normally has none and passes through as it is.
    if (text.startsWith(u';')) text.remove(0, 1);
    TStringList split;
    vlxSplitToStrings(text, split, u';');
    for (int j = 0; j < split.Count(); ++j)
      lists[size_t(k - 1)] << split.Strings(j);
  }
  const std::unique_ptr<TvlxSeriesHelper> helper = vlxCreateSeriesHelper(series);
  if (lists[1].isEmpty()) return;
  // The cut applies only if there are more values than TopN: with TopN 5 and five values all of
  // them stay and the item's own sort order is used.
  if (item.TopN() > 0 && item.TopN() < lists[1].size()) {
    // The same length test as in vlxCutSeriesLists, so the item's order changes only when the cut
    // really sorts. The new order stays in the item after drawing.
    if (lists[0].size() == lists[1].size()) item.SetSortOrder(ssoDescending);
    vlxCutSeriesLists(lists, item.TopN(), item.TopNCaption());
  } else {
    vlxSortSeriesLists(lists, item.SortOrder());
  }
  // The values in list 1 set the number of points. Shorter lists are filled up with empty texts
  // and surplus entries in longer ones are not used.
  for (int j = 0; j < lists[1].size(); ++j) {
    TvlxSeriesValues values;
    for (const QStringList& list : lists)
      values << (j < list.size() ? list[j] : QString());
    helper->AddValues(series, values, item.XType());
  }
}

void TvlxChartView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                         Extended OffsetY)
{
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  DrawBackground();
  try {
    FillSeries();
  } catch (const std::exception& e) {
    // The chart shows the points read so far; the reason is listed.
    const QString text = e.what() ? QString::fromUtf8(e.what()) : QString();
    // The platform's own exceptions carry their text in Message, which is preferred to what().
    const auto* error = dynamic_cast<const Exception*>(&e);
    AddError(QStringLiteral("%1: %2").arg(Name(), error ? error->Message() : text));
  }
  FChart->SetColor(Color() == clTransparent ? clWhite : Color());
  const int w = vlxRound(Width()), h = vlxRound(Height());
  if (w > 0 && h > 0 && FDX > 0 && FDY > 0) {
    // The chart is laid out at its unscaled size in a metafile and the picture is then stretched
    // to the target, so text and spacing keep their proportions at every zoom.
    TMetafile picture;
    picture.SetWidth(w);
    picture.SetHeight(h);
    {
      // The inner block ends the canvas's life before StretchDraw, because a metafile receives its
      // recording only when its canvas is destroyed.
      TMetafileCanvas canvas(&picture);
      FChart->Draw(&canvas, TRect{0, 0, w, h});
    }
    FCanvas->StretchDraw(TRect{FX, FY, FX1, FY1}, &picture);
  }
  // Drawn last so that the chart picture does not cover it; it is drawn even when the size leaves
  // no room for a chart.
  DrawFrame();
}

// ---------------------------------------------------------------- start-up

void vlxChartStartup()
{
  vlxObjectRegistry()->RegisterObject1(TvlxChartView::StaticClass(), nullptr, QString(), QString(), 0, 25,
                                       TvlxObjectCategories());
  // Names are separated by semicolons and hidden per class, so the chart, its series and the view
  // each need their own list.
  vlxRegisterHiddenProperties(
      TChart::StaticClass(),
      QStringLiteral("Align;AllowPanning;AllowZoom;Anchors;AnimatedZoom;AnimatedZoomSteps;AutoSize;BackImage;"
                     "BackImageInside;BackImageMode;BevelInner;BevelOuter;BevelWidth;BorderStyle;BorderWidth;"
                     "ClipPoints;Color;Constraints;Cursor;DragCursor;DragKind;DragMode;DockSite;Enabled;Foot;"
                     "Frame;Height;HelpContext;HelpType;HelpKeyword;Hint;Left;Locked;MarginBottom;MarginLeft;"
                     "MarginRight;MarginTop;MaxPointsPerPage;Name;Page;ParentColor;ParentShowHint;PopupMenu;"
                     "PrintProportional;ScaleLastPage;ScrollMouseButton;SeriesList;ShowHint;TabOrder;TabStop;"
                     "Tag;Top;UseDockManager;Visible;Width"));
  vlxRegisterHiddenProperties(
      TChartSeries::StaticClass(),
      QStringLiteral("ColorSource;Cursor;DataSource;Name;ParentChart;Tag;XLabelsSource"));
  vlxRegisterHiddenProperties(TvlxChartView::StaticClass(), QStringLiteral("SeriesData;BrushStyle"));
  vlxRegisterChartBindings();
}

void vlxChartShutdown()
{
  // Undoes the start-up in reverse: the bindings were registered after the object and go first.
  vlxUnregisterChartBindings();
  vlxObjectRegistry()->Unregister(TvlxChartView::StaticClass());
}

}  // namespace velmora
