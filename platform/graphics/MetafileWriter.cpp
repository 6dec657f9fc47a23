/*
 * Turns an image into the bytes of a metafile whose single drawing record stretches a bitmap over
 * the whole picture. TEmfFields lays down little-endian values, TEmfRecords puts a type and a size
 * in front of each record's fields and counts the records, and File closes the list with header
 * and end record once the totals are known. Both encoders share the same bitmap block, but the
 * Windows metafile is built field by field, because its records count sizes in 16-bit words and
 * store y before x.
 */
#include "platform/graphics/MetafileWriter.h"

#include <QtEndian>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

constexpr std::uint32_t SrcCopy = 0x00CC0020;
constexpr int InfoHeaderSize = 40;

// Both encoders call this first, so the code after it can rely on sides of at least one pixel.
void RequireImage(const QImage& Image)
{
  if (Image.isNull() || Image.width() <= 0 || Image.height() <= 0)
    throw EInvalidGraphicOperation(QStringLiteral("Cannot save an empty metafile"));
}

}  // namespace

void TEmfFields::U16(std::uint32_t v)
{
  const quint16 le = qToLittleEndian(quint16(v));
  Bytes.append(reinterpret_cast<const char*>(&le), 2);
}

void TEmfFields::U32(std::uint32_t v)
{
  const quint32 le = qToLittleEndian(quint32(v));
  Bytes.append(reinterpret_cast<const char*>(&le), 4);
}

void TEmfFields::Rect(const QRect& R)
{
  for (int v : {R.left(), R.top(), R.right(), R.bottom()})
    I32(v);
}

void TEmfFields::Float(float v)
{
  // Copies the bit pattern of the float; a cast to an integer would convert the value instead.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  U32(bits);
}

// Overwrites four bytes that are already there, so a size or offset can be filled in once it is
// known. At + 4 must not pass the end of Bytes, as nothing is checked or grown here.
void TEmfFields::PutU32(int At, std::uint32_t v)
{
  const quint32 le = qToLittleEndian(quint32(v));
  std::memcpy(Bytes.data() + At, &le, 4);
}

void TEmfRecords::Add(std::uint32_t Type, const QByteArray& Fields)
{
  TEmfFields record;
  record.U32(Type);
  // The size counts the type and size words themselves, hence the 8. Fields must come as a
  // multiple of four bytes, since EMF records are aligned to that and nothing is padded here.
  record.U32(std::uint32_t(8 + Fields.size()));
  FBytes += record.Bytes;
  FBytes += Fields;
  ++FCount;
}

void TEmfRecords::Append(const TEmfRecords& Other)
{
  FBytes += Other.FBytes;
  FCount += Other.FCount;
}

QByteArray TEmfRecords::File(int Width, int Height, int Handles) const
{
  // An inch is 2540 hundredths of a millimetre, so 96 pixels give 2540. The product is formed in
  // 64 bits to keep large pictures from overflowing.
  const auto hundredthsOfMm = [](int pixels) { return std::int32_t(qint64(pixels) * 2540 / 96); };
  TEmfFields header;
  header.U32(EMR_HEADER);
  header.U32(108);  // with the pixel format and micrometre fields
  // Bounds and frame are inclusive, so both end one unit before the size.
  for (int v : {0, 0, Width - 1, Height - 1})
    header.I32(v);
  for (int v : {0, 0, hundredthsOfMm(Width) - 1, hundredthsOfMm(Height) - 1})
    header.I32(v);
  header.U32(0x464D4520);  // " EMF"
  header.U32(0x10000);
  // The file size is the 108-byte header, the records and the 20-byte end record. The record count
  // below adds 2 for the header and the end record, which FCount leaves out.
  header.U32(std::uint32_t(108 + FBytes.size() + 20));
  header.U32(std::uint32_t(FCount + 2));
  header.U16(std::uint32_t(Handles));
  header.U16(0);
  header.U32(0);  // no description
  header.U32(0);
  header.U32(0);     // no palette
  header.I32(1000);  // reference device: 1000 pixels at 96 per inch ...
  header.I32(1000);
  header.I32(265);  // ... are about 265 millimetres (264,583 micrometres)
  header.I32(265);
  header.U32(0);  // no pixel format
  header.U32(0);
  header.U32(0);  // not OpenGL
  header.I32(264583);
  header.I32(264583);

  TEmfFields end;
  end.U32(EMR_EOF);
  end.U32(20);
  end.U32(0);
  // The palette offset and, last, the record's own size again, which lets a reader find the end
  // record from the back of the file.
  end.U32(16);
  end.U32(20);
  return header.Bytes + FBytes + end.Bytes;
}

QByteArray vlxDeviceIndependentBitmap(const QImage& Image, int& InfoSize)
{
  const QImage rgb = Image.convertToFormat(QImage::Format_RGB888);
  const int width = rgb.width();
  const int height = rgb.height();
  // Rounds the row up to a multiple of four bytes: 5 pixels need 15 bytes and take 16.
  const int stride = (width * 3 + 3) & ~3;
  TEmfFields dib;
  dib.U32(InfoHeaderSize);
  dib.I32(width);
  dib.I32(height);
  dib.U16(1);   // planes
  dib.U16(24);  // bits per pixel
  dib.U32(0);   // no compression
  dib.U32(std::uint32_t(stride) * std::uint32_t(height));
  dib.I32(3780);  // 96 dots per inch as pixels per metre
  dib.I32(3780);
  dib.U32(0);
  dib.U32(0);
  // Taken before any pixels are added, so that callers can tell where the header ends and the rows
  // begin.
  InfoSize = int(dib.Bytes.size());
  QByteArray row(stride, '\0');
  // A positive height in the header means bottom-up rows, so the last image row is written first.
  // The padding bytes keep the zeros that row was filled with.
  for (int y = height - 1; y >= 0; --y) {
    const uchar* in = rgb.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = char(in[3 * x + 2]);  // blue, green, red
      row[3 * x + 1] = char(in[3 * x + 1]);
      row[3 * x + 2] = char(in[3 * x]);
    }
    dib.Bytes += row;
  }
  return dib.Bytes;
}

QByteArray vlxStretchDIBitsFields(const QRect& Dest, const QImage& Image)
{
  int infoSize = 0;
  const QByteArray dib = vlxDeviceIndependentBitmap(Image, infoSize);
  TEmfFields stretch;
  // A destination without width or height still gets bounds of one unit; the stretch size written
  // further down keeps the given values.
  stretch.Rect(QRect(Dest.left(), Dest.top(), std::max(1, Dest.width()), std::max(1, Dest.height())));
  for (int v : {Dest.left(), Dest.top(), 0, 0, Image.width(), Image.height()})
    stretch.I32(v);  // destination, source origin and size
  // Offsets count from the start of the record: 8 bytes of type and size plus 72 bytes of fields
  // make 80. The pixels follow the bitmap header directly, at 80 + 40 = 120.
  stretch.U32(80);
  stretch.U32(std::uint32_t(infoSize));
  stretch.U32(std::uint32_t(80 + infoSize));
  stretch.U32(std::uint32_t(dib.size() - infoSize));
  stretch.U32(0);  // DIB_RGB_COLORS
  stretch.U32(SrcCopy);
  stretch.I32(Dest.width());
  stretch.I32(Dest.height());
  stretch.Bytes += dib;
  return stretch.Bytes;
}

QByteArray EncodeEnhancedMetafile(const QImage& Image)
{
  RequireImage(Image);
  TEmfRecords records;
  records.Add(EMR_STRETCHDIBITS, vlxStretchDIBitsFields(QRect(0, 0, Image.width(), Image.height()), Image));
  // No objects are created, so the one handle slot is the reserved one.
  return records.File(Image.width(), Image.height(), 1);
}

QByteArray EncodeWindowsMetafile(const QImage& Image)
{
  RequireImage(Image);
  const int width = Image.width();
  const int height = Image.height();
  // Sizes are signed 16-bit fields in this format, so a larger side could not be stored.
  if (width > 32767 || height > 32767)
    throw EInvalidGraphicOperation(
        QStringLiteral("A Windows metafile cannot be wider or higher than 32767 units (%1 x %2)")
            .arg(width)
            .arg(height));
  int infoSize = 0;
  const QByteArray dib = vlxDeviceIndependentBitmap(Image, infoSize);

  // The placeable header: the bounds in units of 1/96 inch and a checksum.
  TEmfFields placeable;
  placeable.U32(0x9AC6CDD7);
  placeable.U16(0);
  for (int v : {0, 0, width, height})
    placeable.U16(std::uint32_t(v));
  placeable.U16(96);
  placeable.U32(0);
  // The checksum is the XOR of the ten 16-bit words before it, which are the first 20 bytes of the
  // placeable header.
  std::uint16_t checksum = 0;
  for (int i = 0; i < 20; i += 2)
    checksum ^= quint16(uchar(placeable.Bytes[i]) | uchar(placeable.Bytes[i + 1]) << 8);
  placeable.U16(checksum);

  TEmfFields records;
  records.U32(5);  // META_SETWINDOWORG: y, x
  records.U16(0x020B);
  records.U16(0);
  records.U16(0);
  records.U32(5);  // META_SETWINDOWEXT: height, width
  records.U16(0x020C);
  records.U16(std::uint32_t(height));
  records.U16(std::uint32_t(width));
  // Sizes are in words: 28 bytes of size, function and parameters are 14 words. The bitmap's byte
  // count is even, because its rows are padded to four bytes, so the halving is exact.
  const std::uint32_t stretchWords = std::uint32_t(14 + dib.size() / 2);
  records.U32(stretchWords);  // META_STRETCHDIB
  records.U16(0x0F43);
  records.U32(SrcCopy);
  records.U16(0);                                           // DIB_RGB_COLORS
  for (int v : {height, width, 0, 0, height, width, 0, 0})  // source size and origin, destination
    records.U16(std::uint32_t(v));
  records.Bytes += dib;
  records.U32(3);  // META_EOF
  records.U16(0);

  TEmfFields header;
  header.U16(1);  // in memory
  header.U16(9);  // header words
  header.U16(0x0300);
  // The file size in words counts this 18-byte header and the records, but not the placeable
  // header in front.
  header.U32(std::uint32_t((18 + records.Bytes.size()) / 2));
  header.U16(0);  // objects
  // The largest record, which here is the one with the bitmap.
  header.U32(stretchWords);
  header.U16(0);
  return placeable.Bytes + header.Bytes + records.Bytes;
}

}  // namespace velmora
