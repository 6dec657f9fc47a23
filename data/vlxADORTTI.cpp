/*
 * Offers the ADO family to report scripts, adding the lock type enumeration to what the family
 * base binds.
 */
#include "data/vlxADORTTI.h"

namespace velmora {

namespace {

void AddADOTypes(TzsScript& Script)
{
  Script.AddEnum(QStringLiteral("TADOLockType"),
                 QStringLiteral("ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic"));
}

}  // namespace

TvlxADORTTI::TvlxADORTTI(TzsScript* AScript) : TvlxFamilyRTTI(AScript, AddADOTypes) {}

void vlxRegisterADOBindings()
{
  zsRegisterBindingModule<TvlxADORTTI>();
}

void vlxUnregisterADOBindings()
{
  // The module is found by its class, so start-up keeps no instance.
  zsUnregisterBindingModule(zsModuleClassOf<TvlxADORTTI>());
}

}  // namespace velmora
