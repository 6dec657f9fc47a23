// The image converter: any graphic an export holds (a bitmap, a recorded
// drawing, a PNG or JPEG image) written as the bytes of a picture file of a
// chosen format, to a file or to a stream. GIF files come from our own
// GIF89a encoder. Nothing here keeps state between calls.
#pragma once

#include <QString>

#include "platform/base/TypInfo.h"

namespace velmora {

class TBitmap;
class TGraphic;
class TStream;

VELMORA_ENUM(TvlxPictureType, gpPNG, gpBMP, gpEMF, gpWMF, gpJPG, gpGIF)

// The colour a PNG or BMP canvas is filled with before the graphic is drawn
// (red 0x56, green 0x34, blue 0x12); in a PNG it is the transparent colour.
inline constexpr quint32 vlxPictureFillColor = 0x123456;

// "png", "bmp", "emf", "wmf", "jpg" or "gif"; empty for any other value.
QString vlxGetPicFileExtension(TvlxPictureType PictureType);

// Writes the picture file for the graphic, replacing the file (atomically).
// Stale temporary files in its folder are the caller's to remove, once for
// all its files (TAtomicFileWriter::RemoveStaleTempFiles).
// A file that cannot be created raises EFCreateError; errors of the picture
// classes pass through.
void vlxSaveGraphicToFile(TGraphic* Graphic, const QString& FileName, TvlxPictureType PictureType);

// Appends the picture file's bytes at the stream's position; a value outside
// the table writes nothing. The graphic is drawn once, unscaled, at its own
// width and height.
void vlxSaveGraphicToStream(TGraphic* Graphic, TStream& Stream, TvlxPictureType PictureType);

// Writes a whole GIF89a file for the bitmap: a 256-entry global colour table
// from the bitmap's colours (exact up to 256 colours), no transparency, the
// comment "Velmora" and LZW data in sub-blocks of 254 bytes. The bitmap is
// set to 8 bits per pixel first. A side above 65535 pixels raises
// EInvalidGraphicOperation (the format has 16 bits for it).
void vlxSaveBitmapAsGIF(TStream& Stream, TBitmap& Bitmap);

}  // namespace velmora
