// The script binding of the chart object: its data types, series kinds,
// items and the chart object's members (the chart component's own classes
// are bound by zs_ichartrtti).
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxChartRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxChartRTTI, TzsRTTIModule)

 public:
  explicit TvlxChartRTTI(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, Variant& Params);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
};

// Adds both modules to the script engine's module list (the chart
// component's first) and removes them again.
void vlxRegisterChartBindings();
void vlxUnregisterChartBindings();

}  // namespace velmora
