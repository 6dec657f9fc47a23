/*
 * Tells the script engine the barcode types by name and the barcode object's class, through a
 * module that is added and removed by its class.
 */
#include "objects/barcode/vlxBarcodeRTTI.h"

#include <QStringList>

#include "objects/barcode/vlxBarcode.h"

namespace velmora {

TvlxBarcodeRTTI::TvlxBarcodeRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  QStringList names;
  const TTypeInfo* type = TypeInfoOf<TvlxBarcodeType>();
  // Asks for a name at each number from first to last, so the enumeration must have no gap between
  // these two.
  for (int i = bcCode_2_5_interleaved; i <= bcCodeEAN128C; ++i)
    names << GetEnumName(type, i);
  AScript->AddEnum(QStringLiteral("TvlxBarcodeType"), names.join(QStringLiteral(", ")));
  AScript->AddClass(TvlxBarCodeView::StaticClass(), QStringLiteral("TvlxView"));
}

void vlxRegisterBarcodeBindings()
{
  zsRegisterBindingModule<TvlxBarcodeRTTI>();
}

void vlxUnregisterBarcodeBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxBarcodeRTTI>());
}

}  // namespace velmora
