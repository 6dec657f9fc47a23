// The script binding of the barcode object: the barcode types by name and
// the class TvlxBarCodeView with its published properties.
#pragma once

#include "script/zs_iinterpreter.h"

namespace velmora {

class TvlxBarcodeRTTI : public TzsRTTIModule {
  VELMORA_CLASS(TvlxBarcodeRTTI, TzsRTTIModule)

 public:
  // Declares TvlxBarcodeType with the names of its first 23 values (scripts
  // set the QR types by number) and TvlxBarCodeView under TvlxView.
  explicit TvlxBarcodeRTTI(TzsScript* AScript);
};

// Adds the module to the script engine's module list and removes it again.
void vlxRegisterBarcodeBindings();
void vlxUnregisterBarcodeBindings();

}  // namespace velmora
