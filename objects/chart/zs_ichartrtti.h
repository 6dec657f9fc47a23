// The script binding of the chart component's classes: the value type,
// the legend, mark, axis, pointer, bar and pen enumerations, the chart,
// its parts and series classes, the series' points and Active, and a bar
// series' Title.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TzsChartRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TzsChartRTTI, TzsRTTIModule)

 public:
  explicit TzsChartRTTI(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, Variant& Params);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
  void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

}  // namespace velmora
