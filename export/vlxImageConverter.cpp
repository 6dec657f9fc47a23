#include "export/vlxImageConverter.h"

#include <QHash>
#include <QImage>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/vlxChecksum.h"
#include "core/vlxGZip.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// ---- GIF -------------------------------------------------------------------

// The LZW coder of GIF data: the classic compress algorithm with a
// 5003-slot open-addressing string table, codes of 9 to 12 bits packed
// least significant bit first, written in sub-blocks of 254 bytes.
class TGIFCoder {
 public:
  explicit TGIFCoder(TStream& Out) : FOut(Out) {}

  // Every pixel of the 8-bit image, rows from the top, each from the left.
  void Encode(const QImage& Indexed)
  {
    ClearTable();
    Output(ClearCode);
    int prefix = -1;
    for (int y = 0; y < Indexed.height(); ++y) {
      const uchar* row = Indexed.constScanLine(y);
      for (int x = 0; x < Indexed.width(); ++x)
        prefix = prefix < 0 ? row[x] : Add(prefix, row[x]);
    }
    if (prefix >= 0) Output(prefix);
    Output(EndCode);
  }

 private:
  static constexpr int HashSize = 5003;
  static constexpr int MaxBits = 12;
  static constexpr int MaxMaxCode = 1 << MaxBits;
  static constexpr int InitBits = 9;
  static constexpr int ClearCode = 256;
  static constexpr int EndCode = 257;
  static constexpr int FirstFree = 258;
  static constexpr int BlockSize = 254;
  // 8 less the doublings that take the table size to 65536 or more.
  static constexpr int HashShift = [] {
    int shift = 0;
    for (long code = HashSize; code < 65536; code *= 2)
      ++shift;
    return 8 - shift;
  }();

  static constexpr int MaxCode(int Bits) { return (1 << Bits) - 1; }

  void ClearTable() { FKeys.fill(-1); }

  // Looks up prefix + pixel; returns the code that continues the string,
  // or, when the string is new, writes the prefix, records the string and
  // returns the pixel as the new prefix.
  int Add(int Prefix, int Pixel)
  {
    const int32_t key = (int32_t(Pixel) << MaxBits) + Prefix;
    int i = (Pixel << HashShift) ^ Prefix;
    if (FKeys[size_t(i)] == key) return FCodes[size_t(i)];
    if (FKeys[size_t(i)] >= 0) {
      const int step = i == 0 ? 1 : HashSize - i;
      do {
        i -= step;
        if (i < 0) i += HashSize;
        if (FKeys[size_t(i)] == key) return FCodes[size_t(i)];
      } while (FKeys[size_t(i)] > 0);
    }
    Output(Prefix);
    if (FFreeCode < MaxMaxCode) {
      FCodes[size_t(i)] = uint16_t(FFreeCode++);
      FKeys[size_t(i)] = key;
    } else {
      ClearTable();
      FFreeCode = FirstFree;
      FClearPending = true;
      Output(ClearCode);
    }
    return Pixel;
  }

  void Output(int Code)
  {
    FAccumulator |= uint32_t(Code) << FBits;
    FBits += FWidth;
    while (FBits >= 8) {
      CharOut(uint8_t(FAccumulator & 0xFF));
      FAccumulator >>= 8;
      FBits -= 8;
    }
    if (FClearPending) {
      FWidth = InitBits;
      FMaxCode = MaxCode(FWidth);
      FClearPending = false;
    } else if (FFreeCode > FMaxCode) {
      ++FWidth;
      FMaxCode = FWidth == MaxBits ? MaxMaxCode : MaxCode(FWidth);
    }
    if (Code == EndCode) {
      while (FBits > 0) {
        CharOut(uint8_t(FAccumulator & 0xFF));
        FAccumulator >>= 8;
        FBits -= 8;
      }
      FlushBlock();
    }
  }

  void CharOut(uint8_t Byte)
  {
    FBlock[size_t(FBlockCount++)] = Byte;
    if (FBlockCount >= BlockSize) FlushBlock();
  }

  void FlushBlock()
  {
    if (FBlockCount == 0) return;
    const uint8_t length = uint8_t(FBlockCount);
    FOut.WriteBuffer(&length, 1);
    FOut.WriteBuffer(FBlock.data(), FBlockCount);
    FBlockCount = 0;
  }

  TStream& FOut;
  std::array<int32_t, HashSize> FKeys{};
  std::array<uint16_t, HashSize> FCodes{};
  int FFreeCode = FirstFree;
  int FWidth = InitBits;
  int FMaxCode = MaxCode(InitBits);
  bool FClearPending = false;
  uint32_t FAccumulator = 0;
  int FBits = 0;
  std::array<uint8_t, BlockSize> FBlock{};
  int FBlockCount = 0;
};

void PutWord(QByteArray& Bytes, int Value)
{
  Bytes.append(char(Value & 0xFF));
  Bytes.append(char((Value >> 8) & 0xFF));
}

// Colours of a picture with more than 256: those that cover most of it
// (the paper, the report's solid colours) keep entries of their own, and
// an even 6 x 6 x 6 cube serves every other colour.
constexpr int kGifExactColours = 40;
constexpr int kGifCubeLevels = 6;

int GifCubeLevel(int Component)
{
  return (Component * (kGifCubeLevels - 1) + 127) / 255;
}

// The palette of a picture with too many colours, and for each colour that
// has an entry of its own, that entry.
QList<QRgb> GifPalette(const QHash<QRgb, int>& Counts, QHash<QRgb, uchar>& Exact)
{
  std::vector<std::pair<int, QRgb>> ranked;
  ranked.reserve(size_t(Counts.size()));
  for (auto i = Counts.constBegin(); i != Counts.constEnd(); ++i)
    ranked.emplace_back(i.value(), i.key());
  const auto firstExact = ranked.begin() + std::min<qsizetype>(kGifExactColours, qsizetype(ranked.size()));
  std::partial_sort(ranked.begin(), firstExact, ranked.end(), [](const auto& a, const auto& b) {
    return a.first > b.first || (a.first == b.first && a.second < b.second);
  });
  QList<QRgb> table;
  for (int r = 0; r < kGifCubeLevels; ++r)
    for (int g = 0; g < kGifCubeLevels; ++g)
      for (int b = 0; b < kGifCubeLevels; ++b) {
        const auto level = [](int v) { return v * 255 / (kGifCubeLevels - 1); };
        table.append(qRgb(level(r), level(g), level(b)));
      }
  for (auto i = ranked.begin(); i != firstExact; ++i) {
    const qsizetype inCube = table.indexOf(i->second);
    if (inCube >= 0) {
      Exact.insert(i->second, uchar(inCube));
    } else {
      Exact.insert(i->second, uchar(table.size()));
      table.append(i->second);
    }
  }
  return table;
}

// The pixels as palette indexes: the image's own colours when there are at
// most 256 of them. Otherwise the colours of GifPalette: a pixel of a colour
// with its own entry takes it exactly, and every other pixel its nearest
// entry, with the error diffused (Floyd-Steinberg) among such pixels only,
// so that white and solid areas stay free of dither speckle.
QImage PaletteImage(const QImage& Source)
{
  const QImage rgb = Source.convertToFormat(QImage::Format_RGB32);
  const int width = rgb.width(), height = rgb.height();
  QImage indexed(rgb.size(), QImage::Format_Indexed8);
  QHash<QRgb, int> counts;
  QList<QRgb> seen;  // the colours in the order met
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < width; ++x)
      if (++counts[in[x] | 0xFF000000u] == 1 && seen.size() <= 256) seen.append(in[x] | 0xFF000000u);
  }
  QHash<QRgb, uchar> exact;
  QList<QRgb> table;
  if (counts.size() <= 256) {
    for (QRgb colour : seen) {
      exact.insert(colour, uchar(table.size()));
      table.append(colour);
    }
  } else {
    table = GifPalette(counts, exact);
  }
  // The nearest entry: the nearest cube colour, or an exact colour nearer still.
  const auto nearest = [&table](int r, int g, int b) {
    int best = (GifCubeLevel(r) * kGifCubeLevels + GifCubeLevel(g)) * kGifCubeLevels + GifCubeLevel(b);
    const auto distance = [&](QRgb c) {
      const int dr = qRed(c) - r, dg = qGreen(c) - g, db = qBlue(c) - b;
      return dr * dr + dg * dg + db * db;
    };
    int bestDistance = distance(table[best]);
    for (qsizetype i = kGifCubeLevels * kGifCubeLevels * kGifCubeLevels; i < table.size(); ++i)
      if (const int d = distance(table[i]); d < bestDistance) {
        best = int(i);
        bestDistance = d;
      }
    return best;
  };
  // The error carried to this row and the next, three components a pixel
  // with a pixel of room on either side.
  std::vector<int> here(size_t(width + 2) * 3, 0), below(size_t(width + 2) * 3, 0);
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* out = indexed.scanLine(y);
    std::fill(below.begin(), below.end(), 0);
    for (int x = 0; x < width; ++x) {
      const QRgb colour = in[x] | 0xFF000000u;
      if (const auto found = exact.constFind(colour); found != exact.constEnd()) {
        out[x] = *found;
        continue;
      }
      int* e = &here[size_t(x + 1) * 3];
      const int c[3] = {std::clamp(qRed(colour) + e[0] / 16, 0, 255),
                        std::clamp(qGreen(colour) + e[1] / 16, 0, 255),
                        std::clamp(qBlue(colour) + e[2] / 16, 0, 255)};
      const int entry = nearest(c[0], c[1], c[2]);
      out[x] = uchar(entry);
      const QRgb drawn = table[entry];
      const int error[3] = {c[0] - qRed(drawn), c[1] - qGreen(drawn), c[2] - qBlue(drawn)};
      for (int k = 0; k < 3; ++k) {
        here[size_t(x + 2) * 3 + k] += error[k] * 7;
        below[size_t(x) * 3 + k] += error[k] * 3;
        below[size_t(x + 1) * 3 + k] += error[k] * 5;
        below[size_t(x + 2) * 3 + k] += error[k];
      }
    }
    here.swap(below);
  }
  indexed.setColorTable(table);
  return indexed;
}

// ---- PNG with a transparent colour -------------------------------------------

void PutChunk(QByteArray& Png, const char* Type, const QByteArray& Data)
{
  const auto put32 = [&Png](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      Png.append(char((v >> shift) & 0xFF));
  };
  put32(std::uint32_t(Data.size()));
  const int start = int(Png.size());
  Png.append(Type, 4);
  Png.append(Data);
  put32(vlxCRC32(Png.constData() + start, std::size_t(Png.size() - start)));
}

// An RGB PNG of 8 bits a channel whose transparency chunk names Transparent.
QByteArray EncodePng(const QImage& Image, QRgb Transparent)
{
  const QImage rgb = Image.convertToFormat(QImage::Format_RGB888);
  const int width = rgb.width();
  const int height = rgb.height();
  // Each row: filter "Sub" (the difference to the pixel on the left).
  TMemoryStream raw;
  QByteArray row(1 + 3 * width, '\0');
  row[0] = 1;
  for (int y = 0; y < height; ++y) {
    const uchar* in = rgb.constScanLine(y);
    for (int i = 0; i < 3 * width; ++i)
      row[1 + i] = char(in[i] - (i >= 3 ? in[i - 3] : 0));
    raw.WriteBytes(row);
  }
  TMemoryStream packed;
  vlxZlibCompressStream(raw, packed, TvlxCompressionLevel::clDefault);

  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  for (int v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8)
      header.append(char((v >> shift) & 0xFF));
  header.append(char(8));  // bits per channel
  header.append(char(2));  // RGB
  header.append(3, '\0');  // deflate, adaptive filters, not interlaced
  PutChunk(png, "IHDR", header);
  QByteArray trns;
  for (int channel : {qRed(Transparent), qGreen(Transparent), qBlue(Transparent)}) {
    trns.append('\0');
    trns.append(char(channel));
  }
  PutChunk(png, "tRNS", trns);
  PutChunk(png, "IDAT", packed.Bytes());
  PutChunk(png, "IEND", QByteArray());
  return png;
}

// ---- conversion by type ----------------------------------------------------------

// A bitmap of the graphic's size with the graphic drawn unscaled at its
// top-left pixel; with Fill the canvas is first filled with the fill colour.
void DrawOnBitmap(TGraphic* Graphic, TBitmap& Bitmap, bool Fill)
{
  Bitmap.SetSize(Graphic->Width(), Graphic->Height());
  if (Bitmap.Empty()) throw EInvalidGraphicOperation(QStringLiteral("Cannot save an empty picture"));
  if (Fill) {
    Bitmap.SetTransparentColor(TColor(vlxPictureFillColor));
    Bitmap.Canvas()->Brush()->SetStyle(bsSolid);
    Bitmap.Canvas()->Brush()->SetColor(TColor(vlxPictureFillColor));
    Bitmap.Canvas()->FillRect(Rect(0, 0, Bitmap.Width(), Bitmap.Height()));
  }
  Bitmap.Canvas()->Draw(0, 0, Graphic);
}

QByteArray GraphicBytes(TGraphic* Graphic, TvlxPictureType PictureType)
{
  switch (PictureType) {
    case gpPNG: {
      TBitmap bitmap;
      bitmap.SetPixelFormat(pf24bit);
      DrawOnBitmap(Graphic, bitmap, true);
      return EncodePng(bitmap.Image(), ColorToQColor(TColor(vlxPictureFillColor)).rgb());
    }
    case gpBMP: {
      TBitmap bitmap;
      bitmap.SetPixelFormat(pf24bit);
      DrawOnBitmap(Graphic, bitmap, true);
      return bitmap.SaveToData();
    }
    case gpEMF:
    case gpWMF: {
      TMetafile metafile;
      metafile.SetWidth(Graphic->Width());
      metafile.SetHeight(Graphic->Height());
      metafile.SetEnhanced(PictureType == gpEMF);
      {
        // Freeing the canvas completes the recording.
        TMetafileCanvas canvas(&metafile, 0);
        canvas.Draw(0, 0, Graphic);
      }
      return metafile.SaveToData();
    }
    case gpJPG: {
      TBitmap bitmap;
      DrawOnBitmap(Graphic, bitmap, false);
      TJPEGImage jpeg;
      jpeg.Assign(&bitmap);
      return jpeg.SaveToData();
    }
    case gpGIF: {
      TBitmap bitmap;
      DrawOnBitmap(Graphic, bitmap, false);
      TMemoryStream gif;
      vlxSaveBitmapAsGIF(gif, bitmap);
      return gif.Bytes();
    }
  }
  return QByteArray();
}

}  // namespace

QString vlxGetPicFileExtension(TvlxPictureType PictureType)
{
  switch (PictureType) {
    case gpPNG:
      return QStringLiteral("png");
    case gpBMP:
      return QStringLiteral("bmp");
    case gpEMF:
      return QStringLiteral("emf");
    case gpWMF:
      return QStringLiteral("wmf");
    case gpJPG:
      return QStringLiteral("jpg");
    case gpGIF:
      return QStringLiteral("gif");
  }
  return QString();
}

void vlxSaveGraphicToFile(TGraphic* Graphic, const QString& FileName, TvlxPictureType PictureType)
{
  // Picture files come in numbers with a document: replaced in one step,
  // left to the system to write to the disk. Their folder is the export's
  // own (a fresh temporary one, or one whose stale temporary files the
  // export removed once at its start), so no scan per file.
  TAtomicFileWriter writer(FileName, kKeepFileMode, false, false);
  if (Graphic) writer.Write(GraphicBytes(Graphic, PictureType));
  writer.Commit();
}

void vlxSaveGraphicToStream(TGraphic* Graphic, TStream& Stream, TvlxPictureType PictureType)
{
  if (Graphic) Stream.WriteBytes(GraphicBytes(Graphic, PictureType));
}

void vlxSaveBitmapAsGIF(TStream& Stream, TBitmap& Bitmap)
{
  const int width = Bitmap.Width();
  const int height = Bitmap.Height();
  if (width > 0xFFFF || height > 0xFFFF)
    throw EInvalidGraphicOperation(
        QStringLiteral("A GIF image cannot be wider or higher than 65535 pixels (%1 x %2)")
            .arg(width)
            .arg(height));
  Bitmap.SetPixelFormat(pf8bit);
  QImage indexed;
  if (!Bitmap.Empty()) {
    indexed = PaletteImage(Bitmap.Image());
    // The caller's bitmap shows the colours the file holds.
    Bitmap.SetImage(indexed.convertToFormat(QImage::Format_RGB32));
  }

  QByteArray head("GIF89a");
  PutWord(head, width);
  PutWord(head, height);
  head.append(char(0xE7));  // global table of 256 colours, 8-bit resolution
  head.append(char(0));     // background colour index
  head.append(char(0));     // pixel aspect ratio
  const QList<QRgb> table = indexed.colorTable();
  for (int i = 0; i < 256; ++i) {
    const QRgb colour = i < table.size() ? table[i] : 0;
    head.append(char(qRed(colour)));
    head.append(char(qGreen(colour)));
    head.append(char(qBlue(colour)));
  }
  head.append("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);  // graphic control: nothing transparent
  const QByteArray comment("Velmora");
  head.append("\x21\xFE", 2);
  head.append(char(comment.size()));
  head.append(comment);
  head.append('\0');
  head.append(char(0x2C));
  PutWord(head, 0);
  PutWord(head, 0);
  PutWord(head, width);
  PutWord(head, height);
  head.append(char(0));  // no local table, not interlaced
  head.append(char(8));  // LZW minimum code size
  Stream.WriteBytes(head);

  TGIFCoder(Stream).Encode(indexed);
  Stream.WriteBytes(QByteArray("\x00\x3B", 2));
}

}  // namespace velmora
