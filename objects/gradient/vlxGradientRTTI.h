// The script binding of the gradient object: its styles and the class
// TvlxGradientView with its published properties.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxGradientRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxGradientRTTI, TzsRTTIModule)

 public:
  explicit TvlxGradientRTTI(TzsScript* AScript);
};

// Adds the module to the script engine's module list and removes it again.
void vlxRegisterGradientBindings();
void vlxUnregisterGradientBindings();

}  // namespace velmora
