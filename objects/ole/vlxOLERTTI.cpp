/*
 * Makes the OLE view, its container class and its size modes known to scripts. The constructor
 * declares the names to the script it is given, the container class ahead of the property that
 * returns it, and GetProp answers later reads.
 */
#include "objects/ole/vlxOLERTTI.h"

#include "objects/ole/vlxOLE.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

TvlxOLERTTI::TvlxOLERTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  AScript->AddEnum(QStringLiteral("TvlxSizeMode"), QStringLiteral("fsmClip, fsmScale"));
  AScript->AddClass(TOleContainer::StaticClass(), QStringLiteral("TComponent"));
  if (TzsClassVariable* c = AScript->AddClass(TvlxOLEView::StaticClass(), QStringLiteral("TvlxView")))
    c->AddProperty(QStringLiteral("OleContainer"), QStringLiteral("TOleContainer"),
                   TzsGetValueEvent(this, &TvlxOLERTTI::GetProp));
}

Variant TvlxOLERTTI::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  // The name is matched in capitals, although it is declared as OleContainer.
  if (ClassType == TvlxOLEView::StaticClass() && PropName == u"OLECONTAINER")
    return Variant(static_cast<TObject*>(zsSelf<TvlxOLEView>(Instance).OleContainer()));
  return Variant(0);
}

void vlxRegisterOLEBindings()
{
  zsRegisterBindingModule<TvlxOLERTTI>();
}

void vlxUnregisterOLEBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxOLERTTI>());
}

}  // namespace velmora
