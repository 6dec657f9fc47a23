// Helpers of the barcode tests: a barcode or a barcode object drawn into a
// PNG file with a white quiet zone around it, the real decoders that read
// such files back, and an encoded symbol as its row of modules.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <ostream>

#include "support/TestSupport.h"

namespace velmora {
class TvlxBarcode;
class TvlxBarCodeView;
}  // namespace velmora

namespace velmora::test {

// Draws the barcode at PixelsPerModule device pixels a module (its bars
// BarHeight modules high, the text below them) in the middle of a white
// picture with a quiet zone of Quiet modules, and saves it as Path.
QImage RenderBarcode(TvlxBarcode& Barcode, int PixelsPerModule, int BarHeight = 40, int Quiet = 12);
// The object drawn at scale Scale with a white margin of Margin pixels.
QImage RenderView(TvlxBarCodeView& View, double Scale = 1, int Margin = 40);
// Saves the picture as PNG under a name in the folder of the test run.
QString SavePng(const QImage& Image, const QString& Name);

// What zbarimg reads from a picture file: the data of each symbol found,
// one line each (empty when it finds none). ExtraArgs enable symbologies.
QString ZbarDecode(const QString& Path, const QStringList& ExtraArgs = {});
// What python3-zxing-cpp reads: the text of the first symbol found ("" when
// none); Format receives its symbology name. An empty result and Format
// "unavailable" when the module is missing.
QString ZxingDecode(const QString& Path, QString* Format = nullptr);

// The encoded elements as modules: "1" for each module of a bar, "h" of a
// half bar, "0" of a space (a narrow element is one module).
QString ModuleRow(TvlxBarcode& Barcode, const QString& Data);

}  // namespace velmora::test
