// The binding of the dataset, table and query bases for report scripts:
// Locate, IsEmpty and RecordCount of report datasets over platform
// datasets, the platform dataset and fields behind a database dataset, the
// query's parameters, and the lookup combo box's key value and text.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxCustomDBRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxCustomDBRTTI, TzsRTTIModule)

 public:
  explicit TvlxCustomDBRTTI(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
  void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

// Start-up and shutdown: adds the module to the script engine's module list
// (after the report's and the data-access layer's) and removes it again.
void vlxRegisterCustomDBBindings();
void vlxUnregisterCustomDBBindings();

}  // namespace velmora
