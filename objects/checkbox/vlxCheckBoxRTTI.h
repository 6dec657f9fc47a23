// The script binding of the check box object: its two style enumerations
// and the class TvlxCheckBoxView with its published properties.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxCheckBoxRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxCheckBoxRTTI, TzsRTTIModule)

 public:
  explicit TvlxCheckBoxRTTI(TzsScript* AScript);
};

// Adds the module to the script engine's module list and removes it again.
void vlxRegisterCheckBoxBindings();
void vlxUnregisterCheckBoxBindings();

}  // namespace velmora
