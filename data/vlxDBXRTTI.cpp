/*
 * Connects the dbExpress family's script module to the engine: the shared template does the
 * binding work.
 */
#include "data/vlxDBXRTTI.h"

namespace velmora {

TvlxDBXRTTI::TvlxDBXRTTI(TzsScript* AScript) : TvlxFamilyRTTI(AScript) {}

void vlxRegisterDBXBindings()
{
  zsRegisterBindingModule<TvlxDBXRTTI>();
}

void vlxUnregisterDBXBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxDBXRTTI>());
}

}  // namespace velmora
