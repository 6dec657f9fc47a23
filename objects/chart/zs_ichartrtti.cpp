/*
 * Makes the chart component's classes usable from scripts. The constructor feeds the interpreter
 * from tables of enumerations and class-parent pairs, and adds members by hand only for
 * TChartSeries and TCustomBarSeries. Those members share three callbacks, which cast the instance
 * to TChartSeries and branch on the upper-case member name. The callbacks hold no state of their
 * own: each one reads or changes the series it was given.
 */
#include "objects/chart/zs_ichartrtti.h"

#include "objects/chart/vlxChartModel.h"
#include "platform/graphics/Colors.h"
#include "script/zs_typeutils.h"

namespace velmora {

namespace {

// Returns the argument at a zero-based position, counted from the array's own lower bound. When
// Params is no array the result is an empty Variant, which the Add branch below relies on for its
// colour default.
Variant ChartParam(const Variant& Params, int Index)
{
  return Params.IsArray() ? Params.GetElement({Params.LowBound(1) + Index}) : Variant();
}

}  // namespace

TzsChartRTTI::TzsChartRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  // The three handlers are bound to this module object, and one of each serves all members
  // declared below. A new member therefore needs both a declaration here and a branch in the
  // matching handler; without the branch a call or read yields 0 and a write does nothing.
  const TzsCallMethodEvent call(this, &TzsChartRTTI::CallMethod);
  const TzsGetValueEvent get(this, &TzsChartRTTI::GetProp);
  const TzsSetValueEvent set(this, &TzsChartRTTI::SetProp);
  AScript->AddType(QStringLiteral("TChartValue"), fvtFloat);
  // Each row holds a type name and its comma-separated members. The text is converted with
  // fromLatin1, so entries have to stay within Latin-1.
  static const char* const enums[][2] = {
      {"TLegendStyle", "lsAuto, lsSeries, lsValues, lsLastValues"},
      {"TLegendAlignment", "laLeft, laRight, laTop, laBottom"},
      {"TLegendTextStyle",
       "ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent,ltsRightPercent, ltsXValue"},
      {"TChartListOrder", "loNone, loAscending, loDescending"},
      {"TGradientDirection", "gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft"},
      {"TSeriesMarksStyle",
       "smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend, "
       "smsPercentTotal, smsLabelPercentTotal, smsXValue"},
      {"TAxisLabelStyle", "talAuto, talNone, talValue, talMark, talText"},
      {"THorizAxis", "aTopAxis, aBottomAxis"},
      {"TVertAxis", "aLeftAxis, aRightAxis"},
      {"TTeeBackImageMode", "pbmStretch, pbmTile, pbmCenter"},
      {"TPanningMode", "pmNone, pmHorizontal, pmVertical, pmBoth"},
      {"TSeriesPointerStyle",
       "psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, "
       "psDiamond, psSmallDot"},
      {"TMultiArea", "maNone, maStacked, maStacked100"},
      {"TMultiBar", "mbNone, mbSide, mbStacked, mbStacked100"},
      {"TBarStyle", "bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow, bsRectGradient"},
      {"TPenEndStyle", "esRound, esSquare, esFlat"},
      {"TPenMode",
       "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, "
       "pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor"},
      {"TPenStyle", "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"},
  };
  for (const auto& e : enums)
    AScript->AddEnum(QString::fromLatin1(e[0]), QString::fromLatin1(e[1]));

  // Pairs of class and parent name. A parent that is itself declared in this constructor comes
  // before its descendants, as TCustomChartLegend does before TChartLegend; keep that order when
  // adding rows.
  const std::pair<TClass, const char*> classes[] = {
      {TChartValueList::StaticClass(), "TPersistent"},
      {TChartAxisTitle::StaticClass(), "TPersistent"},
      {TChartAxis::StaticClass(), "TPersistent"},
      {TCustomChartLegend::StaticClass(), "TPersistent"},
      {TSeriesMarks::StaticClass(), "TPersistent"},
      {TTeeGradient::StaticClass(), "TPersistent"},
      {TChartWall::StaticClass(), "TPersistent"},
      {TChartTitle::StaticClass(), "TPersistent"},
      {TView3DOptions::StaticClass(), "TPersistent"},
      {TSeriesPointer::StaticClass(), "TPersistent"},
      {TChartLegend::StaticClass(), "TCustomChartLegend"},
      {TChartBrush::StaticClass(), "TBrush"},
      {TChartPen::StaticClass(), "TComponent"},
  };
  for (const auto& [cls, parent] : classes)
    AScript->AddClass(cls, QString::fromLatin1(parent));
  // Declared apart from the tables because it carries members, and ahead of the series classes
  // that name TChartSeries as their parent.
  if (TzsClassVariable* c = AScript->AddClass(TChartSeries::StaticClass(), QStringLiteral("TComponent"))) {
    c->AddMethod(QStringLiteral("procedure Clear"), call);
    c->AddMethod(QStringLiteral("procedure Delete(Index: Integer)"), call);
    c->AddMethod(QStringLiteral("function Count: Integer"), call);
    c->AddMethod(QStringLiteral("procedure Add(const AValue: Double; const ALabel: String; AColor: TColor)"),
                 call);
    c->AddProperty(QStringLiteral("Active"), QStringLiteral("Boolean"), get, set);
  }
  // Title is declared at this level, so of the series classes here only the bar series and its two
  // descendants, TBarSeries and THorizBarSeries, offer it. The handlers themselves would answer it
  // for any TChartSeries; the declaration is what narrows it.
  if (TzsClassVariable* c =
          AScript->AddClass(TCustomBarSeries::StaticClass(), QStringLiteral("TChartSeries")))
    c->AddProperty(QStringLiteral("Title"), QStringLiteral("String"), get, set);
  // Again parents first: TCustomSeries precedes the line, point and area series, TCircledSeries
  // precedes TPieSeries, and TCustomChart precedes TChart.
  const std::pair<TClass, const char*> series[] = {
      {TCustomSeries::StaticClass(), "TChartSeries"},  {TLineSeries::StaticClass(), "TCustomSeries"},
      {TPointSeries::StaticClass(), "TCustomSeries"},  {TAreaSeries::StaticClass(), "TCustomSeries"},
      {TBarSeries::StaticClass(), "TCustomBarSeries"}, {THorizBarSeries::StaticClass(), "TCustomBarSeries"},
      {TCircledSeries::StaticClass(), "TChartSeries"}, {TFastLineSeries::StaticClass(), "TChartSeries"},
      {TPieSeries::StaticClass(), "TCircledSeries"},   {TCustomChart::StaticClass(), "TWinControl"},
      {TChart::StaticClass(), "TCustomChart"},
  };
  for (const auto& [cls, parent] : series)
    AScript->AddClass(cls, QString::fromLatin1(parent));
}

Variant TzsChartRTTI::CallMethod(TObject* Instance, TClass, const QString& MethodName, Variant& Params)
{
  // An instance that is no series yields 0 without touching the parameters.
  auto* series = dynamic_cast<TChartSeries*>(Instance);
  if (!series) return Variant(0);
  if (MethodName == u"CLEAR") {
    series->Clear();
  } else if (MethodName == u"DELETE") {
    series->Delete(ChartParam(Params, 0).AsInteger());
  } else if (MethodName == u"COUNT") {
    // Count is the one branch with a result of its own; the procedures end at the shared return of
    // 0.
    return series->Count();
  } else if (MethodName == u"ADD") {
    // An empty or Null colour means that the script chose none, and clTeeColor is passed instead.
    // A colour argument of 255 goes through as TColor(255), and 0 also counts as a real colour
    // because only emptiness and Null are tested.
    const Variant color = ChartParam(Params, 2);
    series->Add(ChartParam(Params, 0).AsDouble(), ChartParam(Params, 1).AsString(),
                color.IsEmpty() || color.IsNull() ? clTeeColor : TColor(color.AsInteger()));
  }
  return Variant(0);
}

Variant TzsChartRTTI::GetProp(TObject* Instance, TClass, const QString& PropName)
{
  auto* series = dynamic_cast<TChartSeries*>(Instance);
  if (!series) return Variant(0);
  if (PropName == u"ACTIVE") return series->Active();
  // Title is read through the TChartSeries base, so no second cast to the bar class is needed.
  if (PropName == u"TITLE") return series->Title();
  return Variant(0);
}

void TzsChartRTTI::SetProp(TObject* Instance, TClass, const QString& PropName, const Variant& Value)
{
  // Writes to an instance that is no series are dropped silently, as are names that match neither
  // property. Value is converted only inside the branch that matches, so an unrelated value is
  // never forced to Boolean or String.
  auto* series = dynamic_cast<TChartSeries*>(Instance);
  if (!series) return;
  if (PropName == u"ACTIVE") series->SetActive(Value.AsBoolean());
  if (PropName == u"TITLE") series->SetTitle(Value.AsString());
}

}  // namespace velmora
