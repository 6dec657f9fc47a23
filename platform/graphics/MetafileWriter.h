// Metafile files of a picture: an enhanced metafile (EMF) or a Windows
// metafile (WMF, with the placeable header readers expect) that holds the
// pixels as one device-independent bitmap stretched over the picture's
// area, which is what drawing a bitmap into a metafile records. Coordinates
// are pixels at 96 per inch.
#pragma once

#include <QByteArray>
#include <QImage>

namespace velmora {

// Raises EInvalidGraphicOperation for an empty image.
QByteArray EncodeEnhancedMetafile(const QImage& Image);
// Raises EInvalidGraphicOperation for an empty image or a side beyond the
// format's 32767 units.
QByteArray EncodeWindowsMetafile(const QImage& Image);

}  // namespace velmora
