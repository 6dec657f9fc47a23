// The script binding of the rich-text object: the control class
// TRxRichEdit and the class TvlxRichView with its control.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxRichRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxRichRTTI, TzsRTTIModule)

 public:
  explicit TvlxRichRTTI(TzsScript* AScript);

 private:
  // "RICHEDIT" of a TvlxRichView: its control; 0 otherwise.
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
};

// Adds the module to the script engine's module list and removes it again.
void vlxRegisterRichBindings();
void vlxUnregisterRichBindings();

}  // namespace velmora
