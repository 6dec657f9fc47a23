/*
 * Makes the gradient view known to a script: the constructor adds the style enumeration and then
 * the class under TvlxView, with no accessor callbacks, and two free functions add and remove the
 * module.
 */
#include "objects/gradient/vlxGradientRTTI.h"

#include "objects/gradient/vlxGradient.h"

namespace velmora {

TvlxGradientRTTI::TvlxGradientRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  AScript->AddEnum(
      QStringLiteral("TvlxGradientStyle"),
      QStringLiteral("gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter"));
  AScript->AddClass(TvlxGradientView::StaticClass(), QStringLiteral("TvlxView"));
}

void vlxRegisterGradientBindings()
{
  zsRegisterBindingModule<TvlxGradientRTTI>();
}

void vlxUnregisterGradientBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxGradientRTTI>());
}

}  // namespace velmora
