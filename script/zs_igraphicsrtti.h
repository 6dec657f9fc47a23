// The binding of the drawing classes: fonts, pens, brushes, canvases,
// graphics, pictures, metafiles and bitmaps, the colour constants, and the
// enumerations and sets of font, pen and brush styles.
//
// Width and Height of a bitmap can be assigned one after the other, as
// scripts do: the first side is kept while the other is still 0.
//
// Two guards keep scripts from reaching freed memory through the drawing
// layer: a graphic drawn onto its own bitmap's canvas is drawn from a copy,
// and a metafile canvas hands its recording over only to a metafile that is
// still alive when the canvas is freed.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TzsGraphicsModule : public TzsRTTIModule {
  VELMORA_CLASS(TzsGraphicsModule, TzsRTTIModule)

 public:
  explicit TzsGraphicsModule(TzsScript* AScript);

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller);
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
  void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

// Adds the module to the binding modules (its place in the library's start-up
// is after the dialogs module and before the forms module); the second
// removes it again at shutdown.
void zsRegisterGraphicsBindings();
void zsUnregisterGraphicsBindings();

}  // namespace velmora
