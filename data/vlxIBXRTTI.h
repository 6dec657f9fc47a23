// The binding of the IBX family's report objects for report scripts: the wrapped platform connection, table
// and query and the query's ExecSQL.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxIBXRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxIBXRTTI, TzsRTTIModule)

 public:
  explicit TvlxIBXRTTI(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
};

// Start-up and shutdown: adds the module to the script engine's module list
// and removes it again.
void vlxRegisterIBXBindings();
void vlxUnregisterIBXBindings();

}  // namespace velmora
