/*
 * Loads, saves, draws and resizes the picture classes, and checks that bad or oversized input
 * raises an error and leaves the object in a known state. Valid files come from ImageMagick,
 * libjpeg or the classes themselves; damaged ones are made by building headers by hand or by
 * cutting, patching and repeating parts of valid data. Error tests often look at the message as
 * well as the exception type, to prove which check refused the data.
 */
#include <gtest/gtest.h>

#include <QImageReader>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/base/Streams.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

extern "C" {
#include <jpeglib.h>
}

using namespace velmora;
using velmora::test::runTool;

namespace {

// Makes a picture file with ImageMagick.
QString MakeFixture(const QTemporaryDir& dir, const QString& name, const QString& size)
{
  // ImageMagick picks the format from the extension in the name. The file lives in the caller's
  // temporary directory and disappears with it.
  const QString file = dir.filePath(name);
  const auto r = runTool(QStringLiteral("convert"),
                         {QStringLiteral("-size"), size, QStringLiteral("gradient:red-blue"), file});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  return file;
}

}  // namespace

TEST(Pictures, FixturesLoadWithTheSizeIdentifyReports)
{
  QTemporaryDir dir;
  for (const char* name : {"a.bmp", "a.jpg", "a.png", "a.ico"}) {
    const QString file = MakeFixture(dir, QString::fromLatin1(name), QStringLiteral("37x21"));
    TPicture picture;
    picture.LoadFromFile(file);
    EXPECT_EQ(picture.Width(), 37) << name;
    EXPECT_EQ(picture.Height(), 21) << name;

    // The same bytes through a stream pick the class by signature.
    TMemoryStream stream;
    stream.LoadFromFile(file);
    // The stream must stand at its first byte, because the signature that selects the class is
    // read from there.
    stream.SetPosition(0);
    TPicture sniffed;
    sniffed.LoadFromStream(stream);
    EXPECT_EQ(sniffed.Graphic()->ClassName(), picture.Graphic()->ClassName()) << name;
  }
}

TEST(Pictures, JpegQualityAndGrayscaleReachTheFile)
{
  QTemporaryDir dir;
  TBitmap bitmap;
  bitmap.SetSize(64, 32);
  bitmap.Canvas()->Brush()->SetColor(clRed);
  bitmap.Canvas()->FillRect(Rect(0, 0, 32, 32));
  TJPEGImage jpeg;
  jpeg.Assign(&bitmap);
  jpeg.SetCompressionQuality(90);
  const QString file = dir.filePath(QStringLiteral("q.jpg"));
  jpeg.SaveToFile(file);
  // ImageMagick estimates %Q from the file's quantisation tables, so 90 shows that the setting
  // reached the encoder.
  auto r =
      runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h %Q"), file});
  EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("JPEG 64x32 90"));

  // The flag is set after a colour save of the same object, so the next save has to encode anew
  // rather than repeat the earlier bytes.
  jpeg.SetGrayscale(true);
  const QString gray = dir.filePath(QStringLiteral("g.jpg"));
  jpeg.SaveToFile(gray);
  r = runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%[colorspace]"), gray});
  EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("Gray"));

  TJPEGImage back;
  back.LoadFromFile(gray);
  EXPECT_TRUE(back.Grayscale());
  EXPECT_EQ(back.Width(), 64);
}

TEST(Pictures, BadDataGivesClearErrors)
{
  QTemporaryDir dir;
  const QString file = MakeFixture(dir, QStringLiteral("t.jpg"), QStringLiteral("50x50"));
  QByteArray bytes = TMemoryStream().Bytes();
  {
    TMemoryStream stream;
    stream.LoadFromFile(file);
    // Forty bytes cannot hold even one quantisation table and the frame header, so no picture size
    // is known and loading must fail. A file cut later, inside its scan, still loads with a
    // warning.
    bytes = stream.Bytes().left(40);
  }
  TJPEGImage jpeg;
  EXPECT_THROW(jpeg.LoadFromData(bytes), EInvalidGraphic);
  TBitmap bitmap;
  // The signature is right but the header ends after four bytes. The explicit length keeps the
  // zero byte in the array.
  EXPECT_THROW(bitmap.LoadFromData(QByteArray("BM\x10\x00", 4)), EInvalidGraphic);
  TPicture picture;
  EXPECT_THROW(picture.LoadFromFile(dir.filePath(QStringLiteral("x.xyz"))), EInvalidGraphic);
  TBytesStream five(QByteArray("abcde"));
  EXPECT_THROW(picture.LoadFromStream(five), EInvalidGraphic);
  TMetafile metafile;
  EXPECT_THROW(metafile.LoadFromData(QByteArray(100, '\0')), EInvalidGraphic);
}

namespace {

// A bitmap file of `size` bytes whose header declares Width x Height pixels of
// `Bits` bits each, compressed as `Compression` (0 none, 1 RLE8).
QByteArray BitmapHeader(qint32 Width, qint32 Height, quint16 Bits, quint32 Compression, int size)
{
  // Whatever is not set below stays zero, including the pixels. Numbers are written lowest byte
  // first, so 54 in four bytes becomes 36 00 00 00 in hex.
  QByteArray data(size, '\0');
  auto put = [&](int at, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      data[at + i] = char((value >> (8 * i)) & 0xFF);
  };
  data[0] = 'B';
  data[1] = 'M';
  put(2, quint32(size), 4);
  // Pixels start at 54, after the 14-byte file header and the 40-byte info header.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, quint32(Width), 4);
  // The cast keeps the bits of a negative height, which in this format means that rows run from
  // top to bottom.
  put(22, quint32(Height), 4);
  put(26, 1, 2);
  put(28, Bits, 2);
  put(30, Compression, 4);
  return data;
}

}  // namespace

// A small file declaring a huge picture is refused before its pixels are
// allocated; a picture whose bytes are all there still loads.
TEST(Pictures, BitmapDeclaringMoreThanItsBytesIsRefused)
{
  struct Case {
    const char* name;
    QByteArray data;
    bool loads;
  };
  // A row of two 24-bit pixels takes 6 bytes, padded to 8, so two rows need 16 bytes.
  const QByteArray small = BitmapHeader(2, 2, 24, 0, 54 + 16);
  // In the first case a row is 15 bytes, padded to 16, or 128 bits. Times 33,554,435 rows that is
  // 4,294,967,680 bits, which wraps to 384 in 32 bits: a mere 48 bytes, fewer than the file has.
  // The size check must therefore count in a wider type. The last case has 8 + 6 bytes of pixels:
  // the missing padding carries no colour, so it loads.
  const Case cases[] = {
      {"140 bytes declaring 5 x 33,554,435", BitmapHeader(5, 33554435, 24, 0, 140), false},
      {"top-down rows", BitmapHeader(5, -33554435, 24, 0, 140), false},
      {"run-length coded", BitmapHeader(30000, 30000, 8, 1, 140 + 1024), false},
      {"two rows cut short", small.left(54 + 4), false},
      {"complete", small, true},
      {"last row without padding", small.left(54 + 14), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bitmap;
    if (c.loads) {
      bitmap.LoadFromData(c.data);
      EXPECT_EQ(bitmap.Width(), 2);
      continue;
    }
    try {
      bitmap.LoadFromData(c.data);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      // The word "declares" ties the error to the size check, as another failure while decoding
      // would raise the same type.
      EXPECT_TRUE(e.Message().contains(QStringLiteral("declares"))) << e.Message().toStdString();
    }
    EXPECT_TRUE(bitmap.Empty());
  }
}

namespace {

// The byte ranges of a JPEG file's scans: each from its SOS marker to the
// marker after its entropy-coded data.
std::vector<std::pair<qsizetype, qsizetype>> JpegScans(const QByteArray& jpeg)
{
  std::vector<std::pair<qsizetype, qsizetype>> scans;
  // A plain char may be signed, and 0xFF would then compare as -1 and miss the markers.
  const auto byte = [&](qsizetype i) { return uint8_t(jpeg[i]); };
  qsizetype p = 2;  // after SOI
  while (p + 4 <= jpeg.size() && byte(p) == 0xFF && byte(p + 1) != 0xD9) {
    // A segment's length is stored high byte first and counts its own two bytes but not the
    // marker's two, hence the step of 2 + length.
    const qsizetype length = byte(p + 2) << 8 | byte(p + 3);
    if (byte(p + 1) != 0xDA) {
      p += 2 + length;
      continue;
    }
    qsizetype q = p + 2 + length;
    // Inside coded data, FF 00 stands for a plain FF byte, and FF D0 to FF D7 are restart markers
    // that belong to the scan. Another marker ends it. In a truncated file the search stops at the
    // last byte and the outer loop ends too.
    while (q + 1 < jpeg.size() &&
           !(byte(q) == 0xFF && byte(q + 1) != 0x00 && (byte(q + 1) < 0xD0 || byte(q + 1) > 0xD7)))
      ++q;
    scans.emplace_back(p, q);
    p = q;
  }
  return scans;
}

// A progressive file with its last scan repeated `extra` times.
QByteArray WithExtraScans(const QByteArray& jpeg, int extra)
{
  const auto scans = JpegScans(jpeg);
  EXPECT_GE(scans.size(), 2u);
  const auto [start, end] = scans.back();
  const QByteArray scan = jpeg.mid(start, end - start);
  // The copies go between the last scan and the end marker, which follows in the remaining bytes.
  // They need no tables of their own, since the decoder keeps those that were in force for the
  // original scan.
  QByteArray result = jpeg.left(end);
  for (int i = 0; i < extra; ++i)
    result += scan;
  result += jpeg.mid(end);
  return result;
}

}  // namespace

// Every scan of a progressive image costs a pass over the whole image: a
// file of thousands of scans is refused at once, while the decoder's
// warnings about damaged data are kept for the caller.
TEST(Pictures, ProgressiveScanBombIsRefusedAndWarningsAreKept)
{
  TBitmap bitmap;
  bitmap.SetSize(64, 48);
  bitmap.Canvas()->Brush()->SetColor(clRed);
  bitmap.Canvas()->FillRect(Rect(0, 0, 32, 48));
  TJPEGImage source;
  source.Assign(&bitmap);
  source.SetProgressiveEncoding(true);
  const QByteArray progressive = source.SaveToData();
  ASSERT_GE(JpegScans(progressive).size(), 6u);

  TJPEGImage clean;
  clean.LoadFromData(progressive);
  EXPECT_EQ(clean.Width(), 64);
  // The untouched file must decode without a warning, so that the warning expected below can be
  // put down to the repeated scans.
  EXPECT_TRUE(clean.DecodeWarning().isEmpty()) << clean.DecodeWarning().toStdString();

  // A few repeated scans still decode, with the decoder's warning kept.
  TJPEGImage repeated;
  repeated.LoadFromData(WithExtraScans(progressive, 20));
  EXPECT_EQ(repeated.Height(), 48);
  EXPECT_FALSE(repeated.DecodeWarning().isEmpty());

  TJPEGImage bomb;
  try {
    bomb.LoadFromData(WithExtraScans(progressive, 5000));
    ADD_FAILURE() << "a file of 5000 scans loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("scans"))) << e.Message().toStdString();
  }
  EXPECT_TRUE(bomb.Empty());

  // A file cut short decodes what it has and says so.
  source.SetProgressiveEncoding(false);
  const QByteArray baseline = source.SaveToData();
  const auto scans = JpegScans(baseline);
  ASSERT_EQ(scans.size(), 1u);
  TJPEGImage cut;
  // The cut falls halfway between the scan's start and end: for a scan from 600 to 1000 it would
  // be at 800. The headers stay whole, so the picture keeps its full size while part of the coded
  // data is gone.
  cut.LoadFromData(baseline.left((scans[0].first + scans[0].second) / 2));
  EXPECT_EQ(cut.Width(), 64);
  EXPECT_TRUE(cut.DecodeWarning().contains(QStringLiteral("Premature end")))
      << cut.DecodeWarning().toStdString();
}

TEST(Pictures, MetafileRecordsAndPlaysBackScaled)
{
  TMetafile metafile;
  metafile.SetWidth(10);
  metafile.SetHeight(10);
  {
    // The canvas is closed by the end of this block, since the recording reaches the metafile when
    // its canvas is destroyed. The metafile is used after that.
    TMetafileCanvas canvas(&metafile, 0);
    canvas.Brush()->SetColor(clRed);
    canvas.FillRect(Rect(0, 0, 5, 10));
  }
  ASSERT_FALSE(metafile.Empty());
  TBitmap target;
  target.SetSize(100, 50);
  // The 10 x 10 picture grows tenfold in width and fivefold in height, so the red half covers x 0
  // to 49 and leaves x 90 white.
  target.Canvas()->StretchDraw(Rect(0, 0, 100, 50), &metafile);
  EXPECT_EQ(target.Canvas()->Pixels(10, 25), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(90, 25), clWhite);
}

TEST(Pictures, StretchDrawFillsTheTargetRectangle)
{
  TBitmap source;
  source.SetSize(4, 4);
  source.Canvas()->Brush()->SetColor(clBlue);
  source.Canvas()->FillRect(Rect(0, 0, 4, 4));
  TBitmap target;
  target.SetSize(120, 60);
  target.Canvas()->StretchDraw(Rect(0, 0, 100, 50), &source);
  // The corner pixel must be pure blue: scaling may neither blend the edge with the background nor
  // stop one pixel short.
  EXPECT_EQ(target.Canvas()->Pixels(99, 49), clBlue);
  EXPECT_EQ(target.Canvas()->Pixels(100, 49), clWhite);
  EXPECT_EQ(target.Canvas()->Pixels(99, 50), clWhite);
}

TEST(Pictures, BitmapSidesSetOneAfterTheOther)
{
  TBitmap bitmap;
  // One side alone makes no pixels, but it has to be remembered until the other side arrives.
  bitmap.SetWidth(64);
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(bitmap.Width(), 64);
  bitmap.SetHeight(32);
  EXPECT_FALSE(bitmap.Empty());
  EXPECT_EQ(bitmap.Image().size(), QSize(64, 32));
}

TEST(Pictures, BitmapDrawnOntoItsOwnCanvas)
{
  TBitmap bitmap;
  bitmap.SetSize(20, 10);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clRed);
  canvas->FillRect(Rect(0, 0, 10, 10));
  // Source and target are the same image, so the picture has to be read while its own canvas is in
  // use. The part that would fall beyond x 19 is cut off.
  canvas->Draw(10, 0, &bitmap);  // the left half lands on the right half
  EXPECT_EQ(canvas->Pixels(15, 5), clRed);
  EXPECT_EQ(canvas->Pixels(5, 5), clRed);
}

TEST(Pictures, MetafileFreedBeforeItsCanvasIsNotWritten)
{
  // A plain pointer lets the metafile be deleted first, while the canvas lives on until the end of
  // the test with a drawing still to be written.
  auto* metafile = new TMetafile;
  TMetafileCanvas canvas(metafile, 0);
  canvas.Brush()->SetColor(clRed);
  canvas.FillRect(Rect(0, 0, 5, 5));
  delete metafile;  // the canvas's destructor must not touch it
}

TEST(Pictures, JpegClaimingAHugeSizeIsRefused)
{
  // A few hundred bytes whose frame header claims 20000 x 20000 pixels:
  // decoding would fill gigabytes, so the size is refused before.
  TBitmap bitmap;
  bitmap.SetSize(16, 16);
  TJPEGImage small;
  small.Assign(&bitmap);
  QByteArray bytes = small.SaveToData();
  const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(frame, 0);
  // After the two marker bytes come the length (2 bytes) and the precision (1), so the height
  // stands at +5 and the width at +7, high byte first: 20000 is 0x4E20, written as 4E 20.
  for (const qsizetype at : {frame + 5, frame + 7}) {
    bytes[at] = char(20000 >> 8);
    bytes[at + 1] = char(20000 & 0xFF);
  }
  TJPEGImage jpeg;
  try {
    jpeg.LoadFromData(bytes);
    ADD_FAILURE() << "no error for a JPEG of " << jpeg.Width() << " x " << jpeg.Height();
  } catch (const EInvalidGraphic& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("image size"))) << e.Message().toStdString();
  }
  EXPECT_TRUE(jpeg.Empty());
}

namespace {

// A grey JPEG of the given size, encoded row by row with libjpeg (one
// repeated row: small, and quick to make).
QByteArray GreyJpeg(unsigned width, unsigned height)
{
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error handler must be in place before the compressor is created, since creation can
  // already report errors. The standard handler ends the process on a fatal one.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 1;
  // The colour space has to be set before jpeg_set_defaults, which derives the file's own colour
  // space and tables from it.
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(width, 0x80);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (info.next_scanline < height) {
    unsigned char* line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Finishing the compression writes the last bytes and sets the final buffer and size, so they
  // are read after it. The array copies the bytes, and the buffer that libjpeg allocated can then
  // be freed here.
  QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
  std::free(out);
  return bytes;
}

}  // namespace

TEST(Pictures, LargeImagesLoadUpToOurBound)
{
  // 8200 x 8200 pixels take 269 MB: beyond Qt's default limit of 128 MB,
  // within ours.
  TJPEGImage jpeg;
  jpeg.LoadFromData(GreyJpeg(8200, 8200));
  EXPECT_EQ(jpeg.Width(), 8200);
  EXPECT_EQ(jpeg.Height(), 8200);
  // Qt states its limit in megabytes, so the shift by 20 turns it into bytes. It must leave room
  // for the largest picture allowed, at 4 bytes a pixel.
  EXPECT_GE(qint64(QImageReader::allocationLimit()) << 20, kMaxImagePixels * 4);
}

TEST(Pictures, BitmapPixelsThatCannotBeAllocatedRaise)
{
  TBitmap bitmap;
  bitmap.SetSize(10, 20);
  bitmap.Canvas()->Pixels(3, 4);
  // The first size has more pixels than 32 bits can count. The second is just past 16384 x 16384,
  // which at 4 bytes a pixel is exactly 1 GiB. In the third, one row's byte count already
  // overflows an int.
  for (const auto& [w, h] : {std::pair{100000, 100000}, std::pair{16385, 16385}, std::pair{2147483647, 2}}) {
    try {
      bitmap.SetSize(w, h);
      ADD_FAILURE() << "no error for " << w << " x " << h;
    } catch (const EOutOfResources& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("Not enough memory"))) << e.Message().toStdString();
    }
    // A failed SetSize must leave the old sides and pixels in place, so both are checked after
    // each attempt.
    EXPECT_EQ(bitmap.Width(), 10);
    EXPECT_EQ(bitmap.Height(), 20);
    EXPECT_EQ(bitmap.Image().size(), QSize(10, 20));
  }
}

TEST(Pictures, RasterPicturesThatCannotBeResizedRaise)
{
  TBitmap source;
  source.SetSize(4, 3);
  TPngImage png;
  png.Assign(&source);
  png.SetWidth(100000);  // 100000 x 3 pixels fit
  EXPECT_THROW(png.SetHeight(100000), EOutOfResources);
  // The failed call changes nothing: the width set before it stays, and so does the old height.
  EXPECT_EQ(png.Width(), 100000);
  EXPECT_EQ(png.Height(), 3);
  // A zero side is no error; it empties the picture.
  png.SetHeight(0);
  EXPECT_TRUE(png.Empty());
}
