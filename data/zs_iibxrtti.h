// The binding of InterBase Express's own classes for scripts: the database,
// its transaction (Commit, RollBack, StartTransaction), tables, queries
// (ExecSQL, FetchAll, RecordCount) and stored procedures
// (platform/data/IBDatabase.h).
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TzsIBXModule : public TzsRTTIModule {
  VELMORA_CLASS(TzsIBXModule, TzsRTTIModule)

 public:
  explicit TzsIBXModule(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
};

// Start-up and shutdown: adds the module to the script engine's module list
// and removes it again.
void zsRegisterIBXBindings();
void zsUnregisterIBXBindings();

}  // namespace velmora
