/*
 * Makes the rich-text view and its edit control known to a script engine. A script that reads the
 * view's registered property lands in GetProp, which hands out the view's own control as an
 * object; the two free functions switch the binding on and off.
 */
#include "objects/rich/vlxRichRTTI.h"

#include "objects/rich/vlxRich.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

TvlxRichRTTI::TvlxRichRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  AScript->AddClass(TRxRichEdit::StaticClass(), QStringLiteral("TWinControl"));
  if (TzsClassVariable* c = AScript->AddClass(TvlxRichView::StaticClass(), QStringLiteral("TvlxView")))
    c->AddProperty(QStringLiteral("RichEdit"), QStringLiteral("TrxRichEdit"),
                   TzsGetValueEvent(this, &TvlxRichRTTI::GetProp));
}

Variant TvlxRichRTTI::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  // Compared in upper case, although the property is registered as RichEdit.
  if (ClassType == TvlxRichView::StaticClass() && PropName == u"RICHEDIT")
    return Variant(static_cast<TObject*>(zsSelf<TvlxRichView>(Instance).RichEdit()));
  return Variant(0);
}

void vlxRegisterRichBindings()
{
  zsRegisterBindingModule<TvlxRichRTTI>();
}

void vlxUnregisterRichBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxRichRTTI>());
}

}  // namespace velmora
