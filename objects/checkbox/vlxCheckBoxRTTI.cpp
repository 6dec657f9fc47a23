/*
 * Declares the check box class and its two style enumerations to the script interpreter, and adds
 * or removes that module on request.
 */
#include "objects/checkbox/vlxCheckBoxRTTI.h"

#include "objects/checkbox/vlxCheckBox.h"

namespace velmora {

TvlxCheckBoxRTTI::TvlxCheckBoxRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  // The member names repeat those of the C++ enumerations by hand, so a change there must be
  // copied here.
  AScript->AddEnum(QStringLiteral("TvlxCheckStyle"), QStringLiteral("csCross, csCheck, csLineCross, csPlus"));
  AScript->AddEnum(QStringLiteral("TvlxUncheckStyle"),
                   QStringLiteral("usEmpty, usCross, usLineCross, usMinus"));
  AScript->AddClass(TvlxCheckBoxView::StaticClass(), QStringLiteral("TvlxView"));
}

void vlxRegisterCheckBoxBindings()
{
  zsRegisterBindingModule<TvlxCheckBoxRTTI>();
}

void vlxUnregisterCheckBoxBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxCheckBoxRTTI>());
}

}  // namespace velmora
