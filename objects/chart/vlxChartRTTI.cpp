/*
 * Exposes chart views and their series data to report scripts. The constructor declares
 * enumerations, classes and member signatures to the interpreter and attaches two callbacks.
 * Script calls and indexed reads then arrive at CallMethod, plain property reads at GetProp, where
 * the member is picked by its upper-case name. The signatures name TChart and TChartSeries, which
 * TzsChartRTTI declares, so the registration functions treat the two modules as a pair.
 */
#include "objects/chart/vlxChartRTTI.h"

#include <QStringList>

#include "objects/chart/vlxChart.h"
#include "objects/chart/zs_ichartrtti.h"

namespace velmora {

namespace {

// Script arguments arrive as one array whose lower bound isn't assumed: with a lower bound of 1,
// Index 0 reads element 1. A value that is no array gives an empty Variant.
Variant Param(const Variant& Params, int Index)
{
  return Params.IsArray() ? Params.GetElement({Params.LowBound(1) + Index}) : Variant();
}

// Builds the list from the type information, in ordinal order from 0 to Count - 1, so the script's
// names follow the C++ enumeration.
QString EnumNames(const TTypeInfo* Type, int Count)
{
  QStringList names;
  for (int i = 0; i < Count; ++i)
    names << GetEnumName(Type, i);
  return names.join(QStringLiteral(", "));
}

}  // namespace

TvlxChartRTTI::TvlxChartRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  const TzsCallMethodEvent call(this, &TvlxChartRTTI::CallMethod);
  const TzsGetValueEvent get(this, &TvlxChartRTTI::GetProp);
  AScript->AddEnum(QStringLiteral("TvlxSeriesDataType"), QStringLiteral("dtDBData, dtBandData, dtFixedData"));
  // csBar3D + 1 is a count, so csBar3D is the last ordinal included; a series kind placed after it
  // would not reach scripts.
  AScript->AddEnum(QStringLiteral("TvlxChartSeries"), EnumNames(TypeInfoOf<TvlxChartSeries>(), csBar3D + 1));
  AScript->AddClass(TvlxSeriesItem::StaticClass(), QStringLiteral("TPersistent"));
  if (TzsClassVariable* c = AScript->AddClass(TvlxSeriesData::StaticClass(), QStringLiteral("TPersistent"))) {
    c->AddMethod(QStringLiteral("function Add: TvlxSeriesItem"), call);
    c->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"),
                          QStringLiteral("TvlxSeriesItem"), call, true);
  }
  if (TzsClassVariable* c = AScript->AddClass(TvlxChartView::StaticClass(), QStringLiteral("TvlxView"))) {
    c->AddProperty(QStringLiteral("Chart"), QStringLiteral("TChart"), get);
    c->AddProperty(QStringLiteral("SeriesData"), QStringLiteral("TvlxSeriesData"), get);
    c->AddProperty(QStringLiteral("SeriesCount"), QStringLiteral("Integer"), get);
    c->AddIndexProperty(QStringLiteral("Series"), QStringLiteral("Integer"), QStringLiteral("TChartSeries"),
                        call, true);
    c->AddMethod(QStringLiteral("procedure AddSeries(ASeries:TvlxChartSeries)"), call);
  }
}

Variant TvlxChartRTTI::CallMethod(TObject* Instance, TClass, const QString& MethodName, Variant& Params)
{
  // The instance's real type selects the branch, so objects of derived classes are accepted too.
  // Indexed reads carry the suffix .GET after the property name.
  if (auto* data = dynamic_cast<TvlxSeriesData*>(Instance)) {
    if (MethodName == u"ADD") return Variant(static_cast<TObject*>(data->Add()));
    if (MethodName == u"ITEMS.GET")
      return Variant(static_cast<TObject*>(data->Items(Param(Params, 0).AsInteger())));
  }
  if (auto* chart = dynamic_cast<TvlxChartView*>(Instance)) {
    if (MethodName == u"SERIES.GET")
      return Variant(static_cast<TObject*>(chart->Chart()->Series(Param(Params, 0).AsInteger())));
    // AddSeries is a procedure: it falls through to the common 0 result, as does a name that
    // matches nothing.
    if (MethodName == u"ADDSERIES") chart->AddSeries(TvlxChartSeries(Param(Params, 0).AsInteger()));
  }
  return Variant(0);
}

Variant TvlxChartRTTI::GetProp(TObject* Instance, TClass, const QString& PropName)
{
  auto* chart = dynamic_cast<TvlxChartView*>(Instance);
  if (!chart) return Variant(0);
  if (PropName == u"CHART") return Variant(static_cast<TObject*>(chart->Chart()));
  if (PropName == u"SERIESDATA") return Variant(static_cast<TObject*>(chart->SeriesData()));
  if (PropName == u"SERIESCOUNT") return chart->SeriesCount();
  return Variant(0);
}

void vlxRegisterChartBindings()
{
  zsRegisterBindingModule<TzsChartRTTI>();
  zsRegisterBindingModule<TvlxChartRTTI>();
}

void vlxUnregisterChartBindings()
{
  // Removal runs in the reverse order of registration, so the module that names the other's
  // classes goes first.
  zsUnregisterBindingModule(zsModuleClassOf<TvlxChartRTTI>());
  zsUnregisterBindingModule(zsModuleClassOf<TzsChartRTTI>());
}

}  // namespace velmora
