// The binding of the DBX family's report objects for report scripts
// and the query's ExecSQL.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxDBXRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxDBXRTTI, TzsRTTIModule)

 public:
  explicit TvlxDBXRTTI(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
};

// Start-up and shutdown: adds the module to the script engine's module list
// and removes it again.
void vlxRegisterDBXBindings();
void vlxUnregisterDBXBindings();

}  // namespace velmora
