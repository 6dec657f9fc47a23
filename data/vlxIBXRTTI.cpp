/*
 * Connects the InterBase family's script module to the engine: the shared template does the
 * binding work.
 */
#include "data/vlxIBXRTTI.h"

namespace velmora {

TvlxIBXRTTI::TvlxIBXRTTI(TzsScript* AScript) : TvlxFamilyRTTI(AScript) {}

void vlxRegisterIBXBindings()
{
  zsRegisterBindingModule<TvlxIBXRTTI>();
}

void vlxUnregisterIBXBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxIBXRTTI>());
}

}  // namespace velmora
