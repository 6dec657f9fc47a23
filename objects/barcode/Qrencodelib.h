// The QR symbols of libqrencode as pictures: the library's module matrix
// turned into an image of one pixel per module.
#pragma once

#include <QByteArray>
#include <QImage>

namespace velmora {

// The symbol of Data (8-bit mode, case-sensitive) at error-correction Level
// (0 L, 1 M, 2 Q, 3 H) in the smallest version from MinVersion up that holds
// it: a square image without quiet zone, black where a module is dark and
// white elsewhere. A null image when no version holds the data or the
// library refuses it.
QImage vlxQRSymbolImage(const QByteArray& Data, int MinVersion, int Level);

}  // namespace velmora
