// The binding of ADO's own classes for scripts: the connection, parameters,
// and the data sets with their sort order, ExecSQL and ExecProc
// (platform/data/ADODB.h).
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TzsADOModule : public TzsRTTIModule {
  VELMORA_CLASS(TzsADOModule, TzsRTTIModule)

 public:
  explicit TzsADOModule(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
  void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

// Start-up and shutdown: adds the module to the script engine's module list
// and removes it again.
void zsRegisterADOBindings();
void zsUnregisterADOBindings();

}  // namespace velmora
