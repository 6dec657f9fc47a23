/*
 * Registers and unregisters the BDE binding module by its class; the binding itself comes from
 * TvlxFamilyRTTI.
 */
#include "data/vlxBDERTTI.h"

namespace velmora {

TvlxBDERTTI::TvlxBDERTTI(TzsScript* AScript) : TvlxFamilyRTTI(AScript) {}

void vlxRegisterBDEBindings()
{
  zsRegisterBindingModule<TvlxBDERTTI>();
}

void vlxUnregisterBDEBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxBDERTTI>());
}

}  // namespace velmora
