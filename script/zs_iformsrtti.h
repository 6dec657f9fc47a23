// The binding of the window classes: controls, windowed controls, the
// standard controls that dialog pages are built from, scrolling controls,
// forms, data modules and the application object (the global object
// "Application"), with the modal-result, cursor, border-style, virtual-key
// and alignment constants and the enumerations and sets of the controls.
// Event properties are bound to script procedures through the event
// adapters (script/zs_ievents.h).
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TzsFormsModule : public TzsRTTIModule {
  VELMORA_CLASS(TzsFormsModule, TzsRTTIModule)

 public:
  explicit TzsFormsModule(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
  void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

// Adds the module to the binding modules (its place in the library's start-up
// is after the graphics module and before the report object model); the
// second removes it again at shutdown.
void zsRegisterFormsBindings();
void zsUnregisterFormsBindings();

}  // namespace velmora
