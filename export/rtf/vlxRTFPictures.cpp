/*
 * Writes the content of one picture cell as hexadecimal text. vlxRTFWritePicture picks the form:
 * WriteBitmap wraps a bitmap in metafile records, WriteBlip converts a recorded drawing, and an
 * empty cell stands in when there is nothing to draw. Each form adds exactly one "\cell", which
 * has to match the one cell definition that WriteRow adds for the object.
 */
#include "export/rtf/vlxRTFPictures.h"

#include <algorithm>

#include "export/vlxExportMatrix.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// The size word of "\picw" and "\pich": pixels times 25.3.
QByteArray PictureSize(Extended Pixels, bool RoundFirst)
{
  // Rounding first matters for fractions: 10.4 gives 10 * 25.3 = 253, but 263 when left unrounded.
  // Bitmaps round first, converted drawings do not.
  const double pixels = RoundFirst ? double(RoundHalfEven(Pixels)) : double(Pixels);
  return QByteArray::number(RoundHalfEven(pixels * 25.3));
}

// A little-endian value, byte by byte from the lowest, in upper-case hex.
QByteArray LittleEndianHex(quint32 Value, int Bytes)
{
  // With two bytes, 300 (hex 012C) becomes "2C01"; bits above the requested bytes are dropped.
  QByteArray out;
  for (int i = 0; i < Bytes; ++i)
    out += QByteArray::number((Value >> (8 * i)) & 0xFF, 16).rightJustified(2, '0').toUpper();
  return out;
}

void WriteBitmap(TBitmap& Bitmap, Extended Width, Extended Height, QByteArray& Out)
{
  TMemoryStream bmp;
  vlxSaveGraphicToStream(&Bitmap, bmp, gpBMP);
  const char* data = bmp.Memory();
  const qint64 size = bmp.Size();
  // A BMP file holds its own size in bytes 2 to 5, lowest byte first.
  const quint32 total = quint32(quint8(data[2])) | quint32(quint8(data[3])) << 8 |
                        quint32(quint8(data[4])) << 16 | quint32(quint8(data[5])) << 24;
  // Metafile sizes count 16-bit words. The bitmap record has 28 bytes before the data, and the
  // data is the file less its 14-byte header, so (total - 14 + 28) / 2 = total / 2 + 7. A file of
  // 1078 bytes gives 546.
  const quint32 largest = total / 2 + 7;
  // The bytes written outside that record come to 72, or 36 words; changing the literals below
  // changes this number.
  const quint32 whole = largest + 36;
  const QByteArray size16 =
      LittleEndianHex(quint32(Bitmap.Height()), 2) + LittleEndianHex(quint32(Bitmap.Width()), 2);
  Out += "{\\sb0\\li0\\sl0\\slmult0 {\\pict\\wmetafile8\\picw" + PictureSize(Width, true) + "\\pich" +
         PictureSize(Height, true) + "\\picbmp\\picbpp4\r\n";
  Out += "010009000003" + LittleEndianHex(whole, 4) + "0000" + LittleEndianHex(largest, 4) +
         "0000050000000b0200000000050000000c02" + size16 +
         "05000000090200000000050000000102ffffff000400000007010300" + LittleEndianHex(largest, 4) +
         "430f2000cc000000" + size16 + "00000000" + size16 + "00000000\r\n";
  // Skips the 14-byte file header, which does not belong in a metafile record.
  vlxRTFAppendHexLines(data + 14, size - 14, Out);
  Out += "030000000000}\\cell}\r\n";
}

void WriteBlip(TMetafile& Metafile, Extended Width, Extended Height, TvlxPictureType PictureType,
               QByteArray& Out)
{
  // Types other than EMF and JPEG become PNG.
  const TvlxPictureType type = PictureType == gpEMF || PictureType == gpJPG ? PictureType : gpPNG;
  const char* blip = type == gpEMF ? "emfblip" : type == gpJPG ? "jpegblip" : "pngblip";
  TMemoryStream data;
  vlxSaveGraphicToStream(&Metafile, data, type);
  Out += "{\\sb0\\li0\\sl0\\slmult0 {\\pict\\picw" + PictureSize(Width, false) + "\\pich" +
         PictureSize(Height, false) +
         "\\picscalex98\\picscaley98\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\" + blip + "\r\n";
  // Block by block, so the picture is never held twice as text.
  constexpr qint64 Block = 1024;
  // Block must stay a multiple of the 64-byte line, or short lines would appear inside the data.
  for (qint64 at = 0; at < data.Size(); at += Block)
    vlxRTFAppendHexLines(data.Memory() + at, std::min(Block, data.Size() - at), Out);
  Out += "}\\cell}\r\n";
}

}  // namespace

void vlxRTFAppendHexLines(const char* Data, qint64 Size, QByteArray& Out)
{
  static const char digits[] = "0123456789ABCDEF";
  constexpr qint64 Line = 64;
  // 100 bytes need 200 digits and two line ends, 204 characters in all.
  Out.reserve(Out.size() + Size * 2 + (Size / Line + 1) * 2);
  for (qint64 at = 0; at < Size; at += Line) {
    const qint64 end = std::min(Size, at + Line);
    for (qint64 i = at; i < end; ++i) {
      // Without the cast a byte above 127 could be negative and index before the digits.
      const auto byte = quint8(Data[i]);
      Out += digits[byte >> 4];
      Out += digits[byte & 15];
    }
    Out += "\r\n";
  }
}

void vlxRTFWritePicture(const TvlxIEMObject& Obj, Extended Width, Extended Height, bool ExportPictures,
                        TvlxPictureType PictureType, QByteArray& Out)
{
  if (ExportPictures) {
    if (PictureType == gpBMP) {
      if (TBitmap* bitmap = Obj.Image(); bitmap && !bitmap->Empty()) {
        WriteBitmap(*bitmap, Width, Height, Out);
        return;
      }
    } else if (TMetafile* metafile = Obj.Metafile();
               metafile && metafile->Width() > 0 && metafile->Height() > 0) {
      WriteBlip(*metafile, Width, Height, PictureType, Out);
      return;
    }
  }
  // Reached with pictures switched off, and also when the object has no image or drawing, or an
  // empty one.
  Out += "{\\cell}";
}

}  // namespace velmora
