// The script binding of the cross-tab: the cell functions by name, the
// class TvlxCustomCrossView with its matrix methods, ClearBeforePrint and
// the indexed CellFunctions, and the two cross-tab classes under it.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxCrossRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxCrossRTTI, TzsRTTIModule)

 public:
  explicit TvlxCrossRTTI(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, Variant& Params);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
  void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

// Adds the module to the script engine's module list and removes it again.
void vlxRegisterCrossBindings();
void vlxUnregisterCrossBindings();

}  // namespace velmora
