// The TIFF writer: the layouts by depth, the chain of directories, the
// multi-image pieces, and what tiffinfo and tiffdump read back.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>
#include <map>

#include "export/image/vlxExportImage.h"
#include "export/image/vlxTIFFWriter.h"
#include "platform/base/Streams.h"
#include "platform/graphics/DIBits.h"
#include "tests/export/image/ImageTestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// One 12-byte directory entry without its tag, which is the key in Directory::Entries. Value holds
// the number itself when the data fits into four bytes, and otherwise the offset of the data from
// the start of the file.
struct Entry {
  quint16 Type = 0;
  quint32 Count = 0;
  quint32 Value = 0;
};

// One image's directory as read back. Next is the file offset of the following directory, and 0
// ends the chain.
struct Directory {
  quint32 Offset = 0;
  std::map<quint16, Entry> Entries;
  quint32 Next = 0;
};

// Reads at an absolute file offset without a range check, so At has to leave two bytes in B.
quint16 U16(const QByteArray& B, quint32 At)
{
  return qFromLittleEndian<quint16>(B.constData() + At);
}

quint32 U32(const QByteArray& B, quint32 At)
{
  return qFromLittleEndian<quint32>(B.constData() + At);
}

// Every directory of the file, in the order of the chain.
std::vector<Directory> Directories(const QByteArray& B)
{
  std::vector<Directory> all;
  // The link in the file header, at byte 4, leads to the first directory. The limit of 100 ends
  // the walk when a faulty link leads back into the chain.
  for (quint32 at = U32(B, 4); at != 0 && all.size() < 100;) {
    Directory d;
    d.Offset = at;
    const int count = U16(B, at);
    for (int i = 0; i < count; ++i) {
      // The entries follow the two-byte count: for a directory at 8, entry 1 starts at 8 + 2 + 12
      // = 22.
      const quint32 e = at + 2 + 12 * i;
      Entry entry{U16(B, e + 2), U32(B, e + 4), U32(B, e + 8)};
      // A single SHORT (type 3) fills only the first two bytes of the value field, so just those
      // are read and the other two cannot change the result.
      if (entry.Type == 3 && entry.Count == 1) entry.Value = U16(B, e + 8);
      d.Entries[U16(B, e)] = entry;
    }
    // The link follows the last entry directly: with 14 entries it lies 2 + 168 = 170 bytes after
    // the start of the directory.
    d.Next = U32(B, at + 2 + 12 * count);
    at = d.Next;
    all.push_back(d);
  }
  return all;
}

// Builds a picture of zero bytes at any depth, including depths the writer refuses. Only 1, 4 and
// 8 bits get a palette.
TDIBits Dib(int Width, int Height, int Bits)
{
  TDIBits dib;
  dib.Width = Width;
  dib.Height = Height;
  dib.BitsPerPixel = Bits;
  // Rows are padded to whole four-byte units: 7 pixels of 4 bits are 28 bits, and (28 + 31) / 32 *
  // 4 gives 4 bytes.
  dib.Stride = (Width * Bits + 31) / 32 * 4;
  dib.Rows = QByteArray(dib.Stride * Height, '\0');
  // The palette is a ramp in red alone, from black to full red. At 4 bits each step is 255 / 15 =
  // 17, so colour 15 is 255, 0, 0, and a mix-up of the colour planes would show.
  if (Bits == 1 || Bits == 4 || Bits == 8)
    for (int i = 0; i < (1 << Bits); ++i)
      dib.Palette.append(qRgb(i * 255 / ((1 << Bits) - 1), 0, 0));
  return dib;
}

// The bytes of a file with a single image; the true marks the image as the first, so the header is
// written too.
QByteArray Written(const TDIBits& Dib, int Resolution = 96)
{
  TMemoryStream stream;
  vlxWriteTIFFImage(stream, Dib, true, Resolution);
  return stream.Bytes();
}

// The writer works on memory streams, while tiffinfo, tiffdump and identify need a file, so Save
// puts the bytes into a folder that goes away with the fixture.
class TIFFWriterTest : public ::testing::Test {
 protected:
  QTemporaryDir Dir;
  QString Save(const QByteArray& Bytes, const QString& Name = QStringLiteral("t.tif"))
  {
    const QString path = Dir.filePath(Name);
    WriteFile(path, Bytes);
    return path;
  }
};

}  // namespace

// Checks a 1-bit image byte by byte first, then through the tools, so that an error of the local
// directory reader and one of the writer can be told apart.
TEST_F(TIFFWriterTest, MonochromeRowsStripAndDirectory)
{
  TBitmap bitmap;
  bitmap.SetMonochrome(true);
  bitmap.SetSize(10, 3);
  bitmap.Canvas()->SetPixels(0, 0, clBlack);
  bitmap.Canvas()->SetPixels(9, 2, clBlack);
  TvlxTIFFExport tiff(nullptr);
  TMemoryStream stream;
  tiff.WriteTIFF(stream, &bitmap, true, false);
  const QByteArray b = stream.Bytes();
  // "II" stands for little-endian order, which U16 and U32 rely on, and 42 is the TIFF mark.
  ASSERT_TRUE(b.startsWith(QByteArray("II\x2A\x00", 4)));
  const std::vector<Directory> dirs = Directories(b);
  ASSERT_EQ(dirs.size(), 1u);
  const Directory& d = dirs[0];
  EXPECT_EQ(U32(b, 4), d.Offset);
  EXPECT_EQ(d.Offset % 2, 0u);
  EXPECT_EQ(d.Entries.size(), 14u);
  EXPECT_EQ(d.Entries.at(258).Value, 1u);
  EXPECT_EQ(d.Entries.at(262).Value, 1u);
  // Ten pixels take two bytes a row, so three rows make 6. The four-byte padding of bitmap rows is
  // not in the strip.
  EXPECT_EQ(d.Entries.at(279).Value, 6u);
  EXPECT_EQ(d.Entries.count(284), 0u);
  const quint32 strip = d.Entries.at(273).Value;
  // Black is 0: the first pixel of the top row and the last of the bottom one.
  EXPECT_EQ(quint8(b[strip]), 0x7F);
  // Pixels 8 and 9 are white, giving the two high bits; the six unused bits stay 0. In the last
  // row pixel 9 is black, which leaves 0x80.
  EXPECT_EQ(quint8(b[strip + 1]), 0xC0);
  EXPECT_EQ(quint8(b[strip + 5]), 0x80);
  EXPECT_EQ(U32(b, strip + 6), 0u);  // four zero bytes after the strip
  const quint32 software = d.Entries.at(305).Value;
  // An ASCII value ends with a NUL that its count includes.
  EXPECT_EQ(d.Entries.at(305).Count, 8u);
  EXPECT_EQ(b.mid(software, 8), QByteArray("Velmora", 8));

  const QString path = Save(b);
  const ToolResult info = TiffInfo(path);
  EXPECT_EQ(info.exitCode, 0) << info.err.constData();
  EXPECT_TRUE(info.out.contains("Image Width: 10 Image Length: 3")) << info.out.constData();
  EXPECT_TRUE(info.out.contains("Bits/Sample: 1")) << info.out.constData();
  EXPECT_TRUE(info.out.contains("min-is-black")) << info.out.constData();
  EXPECT_TRUE(info.out.contains("Software: Velmora")) << info.out.constData();
  EXPECT_EQ(Identify(path, QStringLiteral("%w %h %[pixel:p{0,0}] %[pixel:p{1,0}] %[pixel:p{9,2}]")),
            QStringLiteral("10 3 gray(0) gray(255) gray(0)"));
}

// TColor keeps red in its lowest byte, while the file holds red, green, blue, so the red and blue
// pixels show whether the components were swapped.
TEST_F(TIFFWriterTest, RGBBitsPerSampleAndStripSize)
{
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(2, 2);
  bitmap.Canvas()->SetPixels(0, 0, TColor(0x0000FF));  // red
  bitmap.Canvas()->SetPixels(1, 1, TColor(0xFF0000));  // blue
  TvlxTIFFExport tiff(nullptr);
  tiff.SetResolution(300);
  TMemoryStream stream;
  tiff.WriteTIFF(stream, &bitmap, true, false);
  const QByteArray b = stream.Bytes();
  const Directory d = Directories(b).at(0);
  EXPECT_EQ(d.Entries.size(), 15u);
  // Two rows of 2 x 3 bytes; with bitmap rows padded to 8 bytes it would be 16.
  EXPECT_EQ(d.Entries.at(279).Value, 12u);
  // Three SHORTs take six bytes and do not fit into the entry, so Value is the offset of them.
  EXPECT_EQ(d.Entries.at(258).Count, 3u);
  const quint32 bps = d.Entries.at(258).Value;
  EXPECT_EQ(bps % 2, 0u);
  EXPECT_EQ(U16(b, bps), 8);
  EXPECT_EQ(U16(b, bps + 2), 8);
  EXPECT_EQ(U16(b, bps + 4), 8);
  EXPECT_EQ(d.Entries.at(284).Value, 1u);
  EXPECT_EQ(d.Entries.at(262).Value, 2u);
  // Resolution 300 is the rational 3000/10, at an even offset.
  const quint32 x = d.Entries.at(282).Value;
  EXPECT_EQ(x % 2, 0u);
  EXPECT_EQ(U32(b, x), 3000u);
  EXPECT_EQ(U32(b, x + 4), 10u);
  EXPECT_EQ(U32(b, d.Entries.at(283).Value), 3000u);
  // Each axis has a rational of its own rather than a shared one.
  EXPECT_NE(d.Entries.at(283).Value, x);

  const QString path = Save(b);
  const ToolResult dump = TiffDump(path);
  EXPECT_EQ(dump.exitCode, 0) << dump.err.constData();
  // tiffdump prints the count of values before "<". The counts here are 1, 3 for the bits per
  // sample and 8 for the software name, so the three sums together must give all 15 entries.
  EXPECT_EQ(dump.out.count(") 1<") + dump.out.count(") 3<") + dump.out.count(") 8<"), 15)
      << dump.out.constData();
  EXPECT_TRUE(dump.out.contains("XResolution (282) RATIONAL (5) 1<300>")) << dump.out.constData();
  EXPECT_TRUE(dump.out.contains("StripByteCounts (279) LONG (4) 1<12>")) << dump.out.constData();
  EXPECT_EQ(Identify(path, QStringLiteral("%[pixel:p{0,0}] %[pixel:p{1,1}] %[pixel:p{1,0}]")),
            QStringLiteral("srgb(255,0,0) srgb(0,0,255) srgb(255,255,255)"));
}

// Regression: 5-bit components were widened as c * 8 + 7, so black became
// 7, 7, 7; they now cover the whole range.
TEST_F(TIFFWriterTest, SixteenBitPixelsCoverTheWholeRange)
{
  // The second pixel stays 0. The old formula gave the right white, 31 * 8 + 7 = 255, but black
  // became 0 * 8 + 7 = 7, so both ends are checked.
  TDIBits dib = Dib(2, 1, 16);
  dib.Rows[0] = char(0xFF);  // 0x7FFF, white
  dib.Rows[1] = char(0x7F);
  const QByteArray b = Written(dib);
  const Directory d = Directories(b).at(0);
  const quint32 strip = d.Entries.at(273).Value;
  EXPECT_EQ(b.mid(strip, 6), QByteArray("\xFF\xFF\xFF\x00\x00\x00", 6));
  EXPECT_EQ(Identify(Save(b), QStringLiteral("%[pixel:p{0,0}] %[pixel:p{1,0}]")),
            QStringLiteral("srgb(255,255,255) srgb(0,0,0)"));
}

// Regression: 4-bit rows were cut to a width rounded down to a multiple of
// four, losing the last pixels of each row.
TEST_F(TIFFWriterTest, FourBitRowsKeepTheirLastPixels)
{
  // Seven pixels need 3.5 bytes, so the last one is the high half of byte 3. Cut to four pixels, a
  // row would have only two bytes.
  TDIBits dib = Dib(7, 2, 4);
  for (int y = 0; y < 2; ++y)
    dib.Rows[y * dib.Stride + 3] = char(0xF0);  // the seventh pixel: colour 15
  const QByteArray b = Written(dib);
  const Directory d = Directories(b).at(0);
  EXPECT_EQ(d.Entries.at(256).Value, 7u);
  EXPECT_EQ(d.Entries.at(279).Value, 8u);  // two rows of four bytes
  // The colour map has 3 x 16 values, all reds first, then the greens and the blues, so the red of
  // colour 15 is 15 SHORTs from its start.
  EXPECT_EQ(d.Entries.at(320).Count, 48u);
  const quint32 map = d.Entries.at(320).Value;
  EXPECT_EQ(U16(b, map + 2 * 15), 0xFFFF);  // red of colour 15, full
  const QString path = Save(b);
  EXPECT_EQ(TiffInfo(path).exitCode, 0);
  EXPECT_EQ(Identify(path, QStringLiteral("%w %[pixel:p{6,1}] %[pixel:p{5,1}]")),
            QStringLiteral("7 srgb(255,0,0) srgb(0,0,0)"));
}

// Regression: a depth the writer does not know wrote a header (and a
// patched link) without an image.
TEST_F(TIFFWriterTest, UnsupportedDepthWritesNothing)
{
  // The depth must be refused before the first byte is written; a size of 0 proves that not even
  // the header went out.
  for (int bits : {2, 12, 0}) {
    SCOPED_TRACE(bits);
    TMemoryStream stream;
    EXPECT_THROW(vlxWriteTIFFImage(stream, Dib(4, 4, bits), true, 96), EInvalidGraphicOperation);
    EXPECT_EQ(stream.Size(), 0);
  }
  // The same refusal has to come through the export's own entry point, here for a bitmap whose
  // pixel format has no known depth.
  TBitmap custom;
  custom.SetSize(4, 4);
  custom.SetPixelFormat(pfCustom);
  TvlxTIFFExport tiff(nullptr);
  TMemoryStream stream;
  EXPECT_THROW(tiff.WriteTIFF(stream, &custom, true, false), EInvalidGraphicOperation);
  EXPECT_EQ(stream.Size(), 0);
}

TEST_F(TIFFWriterTest, PalettesAndChainedPagesOnWordBoundaries)
{
  TMemoryStream stream;
  // Odd sizes everywhere: every directory still starts at an even offset.
  vlxWriteTIFFImage(stream, Dib(9, 3, 1), true, 96);
  // With false the image is appended: no second header is written, and the directory before it
  // gets its link to this one.
  vlxWriteTIFFImage(stream, Dib(5, 3, 8), false, 96);
  vlxWriteTIFFImage(stream, Dib(3, 1, 24), false, 96);
  const QByteArray b = stream.Bytes();
  const std::vector<Directory> dirs = Directories(b);
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0].Next, dirs[1].Offset);
  EXPECT_EQ(dirs[1].Next, dirs[2].Offset);
  EXPECT_EQ(dirs[2].Next, 0u);
  for (const Directory& d : dirs) {
    EXPECT_EQ(d.Offset % 2, 0u);
    // The values of these tags take eight bytes each, so the entries hold offsets, and TIFF wants
    // those on even bytes.
    for (quint16 tag : {282, 283, 305})
      EXPECT_EQ(d.Entries.at(tag).Value % 2, 0u) << tag;
  }
  EXPECT_EQ(dirs[1].Entries.at(262).Value, 3u);
  // Three planes of 256 colours, although the image has only 15 pixels.
  EXPECT_EQ(dirs[1].Entries.at(320).Count, 768u);
  const QString path = Save(b);
  const ToolResult info = TiffInfo(path);
  EXPECT_EQ(info.exitCode, 0) << info.err.constData();
  EXPECT_EQ(info.out.count("TIFF Directory at offset"), 3) << info.out.constData();
  // libtiff has no remark at all.
  EXPECT_TRUE(info.err.trimmed().isEmpty()) << info.err.constData();
  EXPECT_EQ(Identify(path, QStringLiteral("%w %h\n")), QStringLiteral("9 3\n5 3\n3 1"));
}

TEST_F(TIFFWriterTest, MultiImagePiecesFollowThePaper)
{
  // Finishing an A4 page gives the export its paper size.
  TvlxReportPage page(nullptr);
  TvlxTIFFExport tiff(nullptr);
  tiff.SetSeparateFiles(false);
  // The pieces are cut by the paper size, so a page has to be finished before WriteTIFF is asked
  // for several images.
  tiff.FinishPage(&page, 0);
  ASSERT_EQ(tiff.PaperWidth(), 210);
  ASSERT_EQ(tiff.PaperHeight(), 297);
  TBitmap bitmap;
  // At 96 dpi, 210 x 297 mm is 794 x 1123 pixels. The bitmap is one pixel wider than a piece and
  // exactly two pieces high, so each row of pieces ends in one that is a single pixel wide. The
  // pieces run left to right, then down.
  bitmap.SetSize(795, 2246);
  TMemoryStream stream;
  tiff.WriteTIFF(stream, &bitmap, true, true);
  const QByteArray b = stream.Bytes();
  const std::vector<Directory> dirs = Directories(b);
  ASSERT_EQ(dirs.size(), 4u);
  const std::vector<std::pair<quint32, quint32>> sizes{{794, 1123}, {1, 1123}, {794, 1123}, {1, 1123}};
  for (size_t i = 0; i < dirs.size(); ++i) {
    EXPECT_EQ(dirs[i].Entries.at(256).Value, sizes[i].first) << i;
    EXPECT_EQ(dirs[i].Entries.at(257).Value, sizes[i].second) << i;
  }
  EXPECT_EQ(TiffInfo(Save(b)).out.count("TIFF Directory at offset"), 4);
  // An exact multiple of the piece has no empty piece.
  bitmap.SetSize(794, 1123);
  TMemoryStream exact;
  tiff.WriteTIFF(exact, &bitmap, true, true);
  EXPECT_EQ(Directories(exact.Bytes()).size(), 1u);
}

// An empty bitmap and a null one are both passed over without an exception, and the stream gets no
// header.
TEST_F(TIFFWriterTest, ABitmapWithoutPixelsWritesNothing)
{
  TBitmap empty;
  TvlxTIFFExport tiff(nullptr);
  TMemoryStream stream;
  tiff.WriteTIFF(stream, &empty, true, false);
  tiff.WriteTIFF(stream, nullptr, true, false);
  EXPECT_EQ(stream.Size(), 0);
}
