/*
 * Makes the dialog-page controls known to a script and answers for the members that need code
 * behind them. The constructor adds the classes and hands the engine three callbacks bound to this
 * module. Reads and writes of ItemIndex then go through GetProp and SetProp, while the indexed
 * Checked and State go through CallMethod. The module keeps no state between calls: each callback
 * picks its control by class and upper-case member name.
 */
#include "objects/dialogs/vlxDialogControlsRTTI.h"

#include "objects/dialogs/vlxDialogControls.h"
#include "platform/base/Exceptions.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

TvlxDialogControlsRTTI::TvlxDialogControlsRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  const QString parent = QStringLiteral("TvlxDialogControl");
  // These classes need no accessor here, so they are added with only their parent's name. The two
  // list classes follow separately because they carry extra properties.
  for (TClass plain :
       {TvlxLabelControl::StaticClass(), TvlxEditControl::StaticClass(), TvlxMemoControl::StaticClass(),
        TvlxButtonControl::StaticClass(), TvlxCheckBoxControl::StaticClass(),
        TvlxRadioButtonControl::StaticClass(), TvlxComboBoxControl::StaticClass(),
        TvlxPanelControl::StaticClass(), TvlxGroupBoxControl::StaticClass(),
        TvlxDateEditControl::StaticClass(), TvlxImageControl::StaticClass(), TvlxBevelControl::StaticClass(),
        TvlxBitBtnControl::StaticClass(), TvlxSpeedButtonControl::StaticClass(),
        TvlxMaskEditControl::StaticClass()})
    AScript->AddClass(plain, parent);
  const TzsGetValueEvent get(this, &TvlxDialogControlsRTTI::GetProp);
  const TzsSetValueEvent set(this, &TvlxDialogControlsRTTI::SetProp);
  const TzsCallMethodNewEvent call(this, &TvlxDialogControlsRTTI::CallMethod);
  // A null result from AddClass skips the properties.
  if (TzsClassVariable* c = AScript->AddClass(TvlxListBoxControl::StaticClass(), parent))
    c->AddProperty(QStringLiteral("ItemIndex"), QStringLiteral("Integer"), get, set);
  if (TzsClassVariable* c = AScript->AddClass(TvlxCheckListBoxControl::StaticClass(), parent)) {
    // An indexed property has one callback for both directions: reading Checked[2] arrives as
    // CHECKED.GET with 2 as argument 0, and writing it as CHECKED.SET with the new value as
    // argument 1.
    c->AddIndexProperty(QStringLiteral("Checked"), QStringLiteral("Integer"), QStringLiteral("Boolean"),
                        call);
    c->AddIndexProperty(QStringLiteral("State"), QStringLiteral("Integer"), QStringLiteral("TCheckBoxState"),
                        call);
    c->AddProperty(QStringLiteral("ItemIndex"), QStringLiteral("Integer"), get, set);
  }
}

Variant TvlxDialogControlsRTTI::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                           TzsMethodHelper* Caller)
{
  // The class test must come before the cast below, which takes Instance to be a check list
  // control.
  if (ClassType != TvlxCheckListBoxControl::StaticClass()) return Variant(0);
  TCheckListBox& list = *zsSelf<TvlxCheckListBoxControl>(Instance).CheckListBox();
  const int index = Caller->ArgValue(0).AsInteger();
  if (MethodName == u"CHECKED.GET") return Variant(list.Checked(index));
  if (MethodName == u"CHECKED.SET") list.SetChecked(index, Caller->ArgValue(1).AsBoolean());
  if (MethodName == u"STATE.GET") return Variant(int(list.State(index)));
  if (MethodName == u"STATE.SET") {
    const int state = Caller->ArgValue(1).AsInteger();
    // The number comes from the script, so it is checked before the cast to the enumeration; a
    // value outside the range raises and leaves the item's state as it was.
    if (state < cbUnchecked || state > cbGrayed)
      throw ERangeError(QStringLiteral("%1 is no check box state").arg(state));
    list.SetState(index, TCheckBoxState(state));
  }
  return Variant(0);
}

Variant TvlxDialogControlsRTTI::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  if (PropName != u"ITEMINDEX") return Variant(0);
  // The comparison is for the exact class, so a descendant's ClassType would read as 0.
  if (ClassType == TvlxListBoxControl::StaticClass())
    return Variant(zsSelf<TvlxListBoxControl>(Instance).ItemIndex());
  if (ClassType == TvlxCheckListBoxControl::StaticClass())
    return Variant(zsSelf<TvlxCheckListBoxControl>(Instance).ItemIndex());
  return Variant(0);
}

void TvlxDialogControlsRTTI::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                                     const Variant& Value)
{
  if (PropName != u"ITEMINDEX") return;
  if (ClassType == TvlxListBoxControl::StaticClass())
    zsSelf<TvlxListBoxControl>(Instance).SetItemIndex(Value.AsInteger());
  else if (ClassType == TvlxCheckListBoxControl::StaticClass())
    zsSelf<TvlxCheckListBoxControl>(Instance).SetItemIndex(Value.AsInteger());
}

void vlxRegisterDialogControlsBindings()
{
  zsRegisterBindingModule<TvlxDialogControlsRTTI>();
}

void vlxUnregisterDialogControlsBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxDialogControlsRTTI>());
}

}  // namespace velmora
