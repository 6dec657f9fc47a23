// The picture cells of the RTF export: the content of a table cell whose
// matrix object is not text, as hexadecimal data in a "\pict" group. A
// bitmap (PictureType gpBMP) is wrapped in a Windows metafile written here;
// a recorded drawing becomes EMF, JPEG or PNG data through the image
// converter. Every form ends with the cell mark, an empty cell too.
#pragma once

#include <QByteArray>

#include "export/vlxImageConverter.h"
#include "platform/base/Types.h"

namespace velmora {

class TvlxIEMObject;

// Appends the cell of Obj (Width x Height pixels) to Out; lines end with
// CR LF.
void vlxRTFWritePicture(const TvlxIEMObject& Obj, Extended Width, Extended Height, bool ExportPictures,
                        TvlxPictureType PictureType, QByteArray& Out);

// The bytes as upper-case hexadecimal pairs, 64 bytes a line, every line
// (a last partial one too) ending with CR LF.
void vlxRTFAppendHexLines(const char* Data, qint64 Size, QByteArray& Out);

}  // namespace velmora
