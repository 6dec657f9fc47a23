// The script binding of the dialog-page controls: the seventeen classes
// under TvlxDialogControl with their published properties and events, the
// item index of the list boxes and the check marks of check list items.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxDialogControlsRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxDialogControlsRTTI, TzsRTTIModule)

 public:
  explicit TvlxDialogControlsRTTI(TzsScript* AScript);

 private:
  // "CHECKED.GET"/".SET", "STATE.GET"/".SET" of check list items; 0 for
  // other classes and names.
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  // "ITEMINDEX" of the list and check list boxes; 0 otherwise.
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
  void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

// Adds the module to the script engine's module list and removes it again.
void vlxRegisterDialogControlsBindings();
void vlxUnregisterDialogControlsBindings();

}  // namespace velmora
