// The binding of the ADO family's report objects for report scripts: the wrapped platform connection, table
// and query and the query's ExecSQL.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxADORTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxADORTTI, TzsRTTIModule)

 public:
  explicit TvlxADORTTI(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
};

// Start-up and shutdown: adds the module to the script engine's module list
// and removes it again.
void vlxRegisterADOBindings();
void vlxUnregisterADOBindings();

}  // namespace velmora
