// QR symbols of the barcode object: the minimum symbol version of each QR
// type and the symbol turned by the object's rotation.
#pragma once

#include <QString>

#include "objects/barcode/vlxBarcod.h"

namespace velmora {

class TBitmap;

// The minimum symbol version of a QR type: 8, 16 and 32 for bcCodeQR_8,
// bcCodeQR_16 and bcCodeQR_32, 4 for bcCodeQR_4 and any other type.
int vlxQRMinimumVersion(TvlxBarcodeType Typ);

// Renders the QR symbol of Text (as UTF-8) into Bitmap: a monochrome n x n
// picture of one pixel per module, in the smallest version from the type's
// minimum up that holds the text at error-correction Level, turned a
// quarter counter-clockwise for each started 90 degrees of Angle (the
// fraction dropped). A text no version holds raises "Error en la
// codificación QR", as does any other failure; Bitmap is then unchanged.
void ImagenQR(const QString& Text, TvlxBarcodeType Typ, int Level, Extended Angle, TBitmap& Bitmap);

}  // namespace velmora
