/*
 * Appends pictures to a stream as linked TIFF images. For each image the writer puts out the
 * values that directory entries point at and the pixels, noting their positions, then the
 * directory itself, and last goes back to set the link that leads to it. WriteTIFF feeds it either
 * the whole bitmap or page-sized pieces. Offsets are absolute stream positions, so the first image
 * belongs at the start of an empty stream, and nothing else may be appended between images.
 */
#include "export/image/vlxTIFFWriter.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <vector>

#include "export/image/vlxExportImage.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// Field type codes of the TIFF format. A RATIONAL is two LONGs, eight bytes, so it does not fit
// into an entry and is stored by offset.
enum : quint16 { tiffASCII = 2, tiffSHORT = 3, tiffLONG = 4, tiffRATIONAL = 5 };

// One directory entry. Value is the value itself if it fits into four bytes, otherwise the stream
// position where it is stored.
struct TEntry {
  quint16 Tag;
  quint16 Type;
  quint32 Count;
  quint32 Value;  // SHORT values sit in the first two bytes
};

void Put16(TStream& Stream, quint32 Value)
{
  const quint16 le = qToLittleEndian(quint16(Value));
  Stream.WriteBuffer(&le, 2);
}

void Put32(TStream& Stream, quint32 Value)
{
  const quint32 le = qToLittleEndian(Value);
  Stream.WriteBuffer(&le, 4);
}

// Pads the stream to an even position; returns the position.
quint32 Aligned(TStream& Stream)
{
  if (Stream.Position() % 2) Stream.WriteBuffer("", 1);
  const int64_t at = Stream.Position();
  // TIFF offsets have 32 bits; a larger position would wrap around and point into the wrong data.
  if (at > int64_t(0xFFFFFFFFu))
    throw EInvalidGraphicOperation(QStringLiteral("A TIFF file holds at most 4 GB"));
  return quint32(at);
}

// The resolution as a RATIONAL: dots per inch times ten over ten.
quint32 WriteResolution(TStream& Stream, int Resolution)
{
  const quint32 at = Aligned(Stream);
  // 96 dpi is stored as 960 over 10.
  Put32(Stream, quint32(Resolution * 10) & 0xFFFF);
  Put32(Stream, 10);
  return at;
}

quint32 WriteSoftware(TStream& Stream)
{
  const quint32 at = Aligned(Stream);
  // An ASCII value ends with its NUL, which its count includes.
  Stream.WriteBuffer(vlxTIFFSoftware, qint64(sizeof(vlxTIFFSoftware)));
  return at;
}

bool Supported(int Bits)
{
  return Bits == 1 || Bits == 4 || Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32;
}

// A 5-bit component over the whole 8-bit range (0 stays 0, 31 is 255).
uchar FiveToEight(int Component)
{
  // Adding 15, about half of 31, rounds to the nearest value: 16 gives (4080 + 15) / 31 = 132,
  // where plain division would give 131.
  return uchar((Component * 255 + 15) / 31);
}

}  // namespace

void vlxWriteTIFFImage(TStream& Stream, const TDIBits& Image, bool FirstImage, int Resolution)
{
  const int bits = Image.BitsPerPixel;
  if (!Supported(bits))
    throw EInvalidGraphicOperation(
        QStringLiteral("A TIFF image of %1 bits per pixel cannot be written").arg(bits));
  const int width = Image.Width, height = Image.Height;
  Stream.Seek(0, soEnd);
  qint64 link;
  if (FirstImage) {
    Stream.WriteBuffer("II", 2);
    Put16(Stream, 42);
    Put32(Stream, 8);
    // The header's directory offset sits at byte 4, after the two-byte mark and the two-byte 42.
    // The 8 written there is a placeholder until the directory's real position is known.
    link = 4;
  } else {
    // The previous image ended with its next-directory field, so the last four bytes of the stream
    // are the link to set.
    link = Stream.Position() - 4;
  }

  quint32 colorMap = 0, bitsPerSample = 0, xRes = 0, yRes = 0, software = 0, strip = 0, stripBytes = 0;
  if (bits == 4 || bits == 8) {
    // The colour map: every red, then every green, then every blue value,
    // each over the whole 16-bit range.
    colorMap = Aligned(Stream);
    const int colours = 1 << bits;
    for (int channel = 0; channel < 3; ++channel)
      for (int i = 0; i < colours; ++i) {
        // The map needs all 16 or 256 colours, so a shorter palette is filled up with black.
        const QRgb c = i < int(Image.Palette.size()) ? Image.Palette[i] : 0;
        // Multiplying by 257 spreads a byte over 16 bits: 255 becomes 65535 and 0 stays 0.
        Put16(Stream, quint32(channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c)) * 257);
      }
  }
  xRes = WriteResolution(Stream, Resolution);
  yRes = WriteResolution(Stream, Resolution);
  if (bits >= 16) {
    // Three SHORTs take six bytes, too many for the entry, so they are stored here and the entry
    // gets their position.
    bitsPerSample = Aligned(Stream);
    for (int i = 0; i < 3; ++i)
      Put16(Stream, 8);
  }
  software = WriteSoftware(Stream);

  strip = Aligned(Stream);
  if (bits <= 8) {
    // Rows as they are, whole bytes; a one-bit image whose palette starts
    // with white is inverted so that 0 is black.
    const int rowBytes = (width * bits + 7) / 8;
    const bool invert =
        bits == 1 && Image.Palette.size() >= 2 && qGray(Image.Palette[0]) > qGray(Image.Palette[1]);
    // Ten pixels at 1 bit make (10 + 7) / 8 = 2 bytes. Only these are copied, so any padding at
    // the end of a DIB row stays out of the strip.
    QByteArray row(rowBytes, '\0');
    for (int y = 0; y < height; ++y) {
      const uchar* in = Image.Row(y);
      for (int i = 0; i < rowBytes; ++i)
        row[i] = char(invert ? ~in[i] : in[i]);
      Stream.WriteBytes(row);
    }
    stripBytes = quint32(rowBytes) * quint32(height);
    if (bits == 1) Put32(Stream, 0);
  } else {
    QByteArray row(qsizetype(width) * 3, '\0');
    for (int y = 0; y < height; ++y) {
      const uchar* in = Image.Row(y);
      for (int x = 0; x < width; ++x) {
        uchar* out = reinterpret_cast<uchar*>(row.data()) + 3 * x;
        if (bits == 16) {
          // Five bits each for red, green and blue from the top down, with the highest bit
          // ignored: 0x7C00 is pure red.
          const int v = in[2 * x] | in[2 * x + 1] << 8;
          out[0] = FiveToEight(v >> 10 & 31);
          out[1] = FiveToEight(v >> 5 & 31);
          out[2] = FiveToEight(v & 31);
        } else {
          // The DIB holds blue, green, red, while TIFF wants red first. At 32 bits the fourth byte
          // is dropped.
          const uchar* p = in + x * (bits / 8);
          out[0] = p[2];
          out[1] = p[1];
          out[2] = p[0];
        }
      }
      Stream.WriteBytes(row);
    }
    stripBytes = quint32(width) * quint32(height) * 3;
  }

  const bool palette = bits == 4 || bits == 8;
  const bool rgb = bits >= 16;
  // Sides beyond 16 bits take a LONG.
  const quint16 sideType = width > 0xFFFF || height > 0xFFFF ? tiffLONG : tiffSHORT;
  // TIFF requires entries in ascending tag order, which is why the optional ones are added at
  // their places below and not at the end together.
  std::vector<TEntry> entries{
      {254, tiffLONG, 1, 0},
      {256, sideType, 1, quint32(width)},
      {257, sideType, 1, quint32(height)},
      {258, tiffSHORT, quint32(rgb ? 3 : 1), rgb ? bitsPerSample : quint32(bits)},
      {259, tiffSHORT, 1, 1},
      {262, tiffSHORT, 1,
       quint32(bits == 1 ? 1
               : palette ? 3
                         : 2)},
      {273, tiffLONG, 1, strip},
      {277, tiffSHORT, 1, quint32(rgb ? 3 : 1)},
      {278, tiffLONG, 1, quint32(height)},
      {279, tiffLONG, 1, stripBytes},
      {282, tiffRATIONAL, 1, xRes},
      {283, tiffRATIONAL, 1, yRes},
  };
  if (rgb) entries.push_back({284, tiffSHORT, 1, 1});
  entries.push_back({296, tiffSHORT, 1, 2});
  entries.push_back({305, tiffASCII, quint32(sizeof(vlxTIFFSoftware)), software});
  if (palette) entries.push_back({320, tiffSHORT, quint32(3 << bits), colorMap});

  const quint32 directory = Aligned(Stream);
  Put16(Stream, quint32(entries.size()));
  for (const TEntry& e : entries) {
    Put16(Stream, e.Tag);
    Put16(Stream, e.Type);
    Put32(Stream, e.Count);
    // A single SHORT fills the first two bytes of the value field and the rest is zero. Three
    // SHORTs, as for RGB, go out as a 32-bit position instead.
    if (e.Type == tiffSHORT && e.Count == 1) {
      Put16(Stream, e.Value);
      Put16(Stream, 0);
    } else {
      Put32(Stream, e.Value);
    }
  }
  // Zero marks the last directory. A later image overwrites it with its own position.
  Put32(Stream, 0);
  const int64_t end = Stream.Position();
  // The link is set only now that the directory is complete; the position then returns to the end
  // for the caller.
  Stream.SetPosition(link);
  Put32(Stream, directory);
  Stream.SetPosition(end);
}

void TvlxTIFFExport::WriteTIFF(TStream& Stream, TBitmap* Bitmap, bool FirstImage, bool MultiImage)
{
  if (!Bitmap || Bitmap->Empty()) return;
  // Page size in pixels at 96 per inch, rounded up: 210 mm is 793.7, cut to 793, plus 1 makes 794.
  // The paper size is that of the last finished page.
  const int pieceWidth = int(std::trunc(FPaperWidth / 25.4 * 96)) + 1;
  const int pieceHeight = int(std::trunc(FPaperHeight / 25.4 * 96)) + 1;
  // Without a paper size the pieces would be one pixel wide or high, so the bitmap is written
  // whole.
  if (!MultiImage || FPaperWidth <= 0 || FPaperHeight <= 0) {
    vlxWriteTIFFImage(Stream, GetDIBits(*Bitmap), FirstImage, FResolution);
    return;
  }
  // Page-sized pieces, row by row from the top, left to right.
  const QImage& whole = Bitmap->Image();
  bool first = FirstImage;
  for (int top = 0; top < whole.height(); top += pieceHeight)
    for (int left = 0; left < whole.width(); left += pieceWidth) {
      TBitmap piece;
      piece.Canvas()->Brush()->SetColor(clWhite);
      piece.SetMonochrome(Bitmap->Monochrome());
      // Pieces at the right and bottom edges are cut to what is left: a height of 2000 with pieces
      // of 1123 gives 1123 and 877.
      piece.SetImage(whole.copy(left, top, std::min(pieceWidth, whole.width() - left),
                                std::min(pieceHeight, whole.height() - top)));
      vlxWriteTIFFImage(Stream, GetDIBits(piece), first, FResolution);
      // Only one piece may write the file header; the following ones link to the directory before
      // them.
      first = false;
    }
}

}  // namespace velmora
