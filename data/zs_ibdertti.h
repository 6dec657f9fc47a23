// The binding of the BDE's own classes for scripts: sessions, databases,
// the dataset classes, tables with their table operations and key search,
// queries and stored procedures (platform/data/DBTables.h).
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TzsBDEModule : public TzsRTTIModule {
  VELMORA_CLASS(TzsBDEModule, TzsRTTIModule)

 public:
  explicit TzsBDEModule(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
};

// Start-up and shutdown: adds the module to the script engine's module list
// and removes it again.
void zsRegisterBDEBindings();
void zsUnregisterBDEBindings();

}  // namespace velmora
