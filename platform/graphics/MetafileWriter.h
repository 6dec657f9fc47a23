// Metafile files of a picture: an enhanced metafile (EMF) or a Windows
// metafile (WMF, with the placeable header readers expect) that holds the
// pixels as one device-independent bitmap stretched over the picture's
// area, which is what drawing a bitmap into a metafile records. Coordinates
// are pixels at 96 per inch.
//
// TEmfRecords is the record writer behind both the picture encoder and the
// recording canvas (EmfCanvas.h): little-endian EMR_* records one after the
// other, made into a file with the header in front and EMR_EOF at the end.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <cstdint>

namespace velmora {

// Record types written here.
enum TEmfRecordType : std::uint32_t {
  EMR_HEADER = 1,
  EMR_POLYGON = 3,
  EMR_POLYLINE = 4,
  EMR_POLYPOLYLINE = 7,
  EMR_POLYPOLYGON = 8,
  EMR_SETWINDOWORGEX = 10,
  EMR_EOF = 14,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_MOVETOEX = 27,
  EMR_INTERSECTCLIPRECT = 30,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_RECTANGLE = 43,
  EMR_LINETO = 54,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84,
  EMR_SETGRAPHICSMODE = 67,
};

// Little-endian fields appended to a byte array.
struct TEmfFields {
  QByteArray Bytes;
  void U8(std::uint32_t v) { Bytes.append(char(v & 0xFF)); }
  void U16(std::uint32_t v);
  void U32(std::uint32_t v);
  void I32(std::int32_t v) { U32(std::uint32_t(v)); }
  void Rect(const QRect& R);  // RECTL: left, top, right, bottom (inclusive)
  void Float(float v);
  void PutU32(int At, std::uint32_t v);
};

class TEmfRecords {
 public:
  // Appends one record: its type, its size and then Fields.
  void Add(std::uint32_t Type, const QByteArray& Fields);
  // Appends the records of Other.
  void Append(const TEmfRecords& Other);
  int Count() const { return FCount; }
  // The whole file for a picture of Width x Height units at 96 per inch:
  // the header (bounds, frame in hundredths of a millimetre, Handles object
  // slots counting the reserved one), the records and EMR_EOF.
  QByteArray File(int Width, int Height, int Handles) const;

 private:
  QByteArray FBytes;
  int FCount = 0;
};

// A 24-bit BITMAPINFOHEADER followed by the image's rows bottom-up, each
// padded to four bytes; InfoSize receives the header's size.
QByteArray vlxDeviceIndependentBitmap(const QImage& Image, int& InfoSize);

// The fields of an EMR_STRETCHDIBITS record that stretches the whole image
// over Dest (device units, right and bottom exclusive).
QByteArray vlxStretchDIBitsFields(const QRect& Dest, const QImage& Image);

// Raises EInvalidGraphicOperation for an empty image.
QByteArray EncodeEnhancedMetafile(const QImage& Image);
// Raises EInvalidGraphicOperation for an empty image or a side beyond the
// format's 32767 units.
QByteArray EncodeWindowsMetafile(const QImage& Image);

}  // namespace velmora
