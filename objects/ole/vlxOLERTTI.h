// The script binding of the OLE object: its size modes, the container
// class and the class TvlxOLEView with its container.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxOLERTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxOLERTTI, TzsRTTIModule)

 public:
  explicit TvlxOLERTTI(TzsScript* AScript);

 private:
  // "OLECONTAINER" of a TvlxOLEView: its container; 0 otherwise.
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
};

// Adds the module to the script engine's module list and removes it again.
void vlxRegisterOLEBindings();
void vlxUnregisterOLEBindings();

}  // namespace velmora
