// The image converter and the GIF encoder, read back by tools nobody here
// wrote: ImageMagick's identify and compare, giftext (giflib) and pngcheck.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <memory>

#include "export/vlxImageConverter.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

namespace {

std::unique_ptr<TBitmap> BitmapOf(const QImage& Image)
{
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetImage(Image);
  return bitmap;
}

QByteArray GifOf(TBitmap& Bitmap)
{
  TMemoryStream stream;
  vlxSaveBitmapAsGIF(stream, Bitmap);
  return stream.Bytes();
}

QString WriteFile(const QTemporaryDir& Dir, const QString& Name, const QByteArray& Bytes)
{
  const QString path = Dir.filePath(Name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write(Bytes);
  return path;
}

// The bytes of the LZW sub-blocks of a GIF that has one image after the
// fixed header this encoder writes; the lengths of the sub-blocks go to
// Lengths.
QByteArray LzwData(const QByteArray& Gif, QList<int>& Lengths)
{
  int at = 13 + 768 + 8 + 3 + 7 + 1 + 10 + 1;
  QByteArray data;
  while (at < Gif.size()) {
    const int length = uchar(Gif[at]);
    if (length == 0) break;
    Lengths << length;
    data += Gif.mid(at + 1, length);
    at += 1 + length;
  }
  return data;
}

// A picture of Width x Height pixels with at most Colours colours.
QImage Sample(int Width, int Height, int Colours, quint32 Seed)
{
  QImage image(Width, Height, QImage::Format_RGB32);
  QRandomGenerator random(Seed);
  QList<QRgb> palette;
  for (int i = 0; i < Colours; ++i)
    palette << qRgb(int(random.bounded(256)), int(random.bounded(256)), (i * 37) % 256);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      image.setPixel(x, y, palette[int(random.bounded(Colours))]);
  return image;
}

}  // namespace

TEST(ImageConverter, ExtensionsAndUnknownType)
{
  const std::pair<TvlxPictureType, const char*> table[] = {{gpPNG, "png"}, {gpBMP, "bmp"}, {gpEMF, "emf"},
                                                           {gpWMF, "wmf"}, {gpJPG, "jpg"}, {gpGIF, "gif"}};
  for (const auto& [type, extension] : table)
    EXPECT_EQ(vlxGetPicFileExtension(type), QLatin1String(extension));
  EXPECT_EQ(vlxGetPicFileExtension(TvlxPictureType(6)), QString());

  auto bitmap = BitmapOf(Sample(4, 4, 2, 1));
  TMemoryStream stream;
  vlxSaveGraphicToStream(bitmap.get(), stream, TvlxPictureType(6));
  EXPECT_EQ(stream.Size(), 0);
}

// Each GIF is accepted by identify and giftext and decodes to its source
// exactly; the cases fill the code table (a clear code at 12 bits), or have
// a single pixel or a single colour.
TEST(ImageConverter, GifDecodesExactlyToItsSource)
{
  struct Case {
    const char* Name;
    QImage Image;
  };
  const Case cases[] = {
      {"one-pixel", Sample(1, 1, 1, 7)},           {"single-colour", Sample(100, 100, 1, 8)},
      {"noisy-256", Sample(200, 200, 256, 9)},     {"two-colours-wide", Sample(700, 3, 2, 10)},
      {"sixteen-colours", Sample(64, 48, 16, 11)},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto bitmap = BitmapOf(c.Image);
    const QByteArray gif = GifOf(*bitmap);
    const QString gifPath = WriteFile(dir, QStringLiteral("%1.gif").arg(QLatin1String(c.Name)), gif);
    const QString pngPath = dir.filePath(QStringLiteral("%1.png").arg(QLatin1String(c.Name)));
    ASSERT_TRUE(c.Image.save(pngPath, "PNG"));

    const auto identify = runTool("identify", {"-format", "%m %w %h\\n", gifPath});
    EXPECT_EQ(identify.exitCode, 0) << identify.err.constData();
    EXPECT_EQ(identify.out.trimmed(),
              QStringLiteral("GIF %1 %2").arg(c.Image.width()).arg(c.Image.height()).toUtf8());
    const auto giftext = runTool("giftext", {gifPath});
    EXPECT_EQ(giftext.exitCode, 0) << giftext.err.constData();
    EXPECT_TRUE(giftext.out.contains("GIF89 comment")) << giftext.out.constData();
    EXPECT_TRUE(giftext.out.contains("GIF file terminated normally")) << giftext.out.constData();
    EXPECT_EQ(runTool("identify", {"-format", "%c", gifPath}).out, "Velmora");
    const auto compare = runTool("compare", {"-metric", "AE", gifPath, pngPath, "null:"});
    EXPECT_EQ(compare.err.trimmed(), "0") << compare.err.constData();
  }
}

// The noisy 256-colour picture fills the 4096-entry table: the data holds
// more clear codes than the first, and every sub-block but the last is 254
// bytes long.
TEST(ImageConverter, GifClearsAFullTableAndWrites254ByteBlocks)
{
  auto bitmap = BitmapOf(Sample(200, 200, 256, 9));
  const QByteArray gif = GifOf(*bitmap);
  QList<int> lengths;
  const QByteArray data = LzwData(gif, lengths);
  ASSERT_GT(lengths.size(), 2);
  for (int i = 0; i + 1 < lengths.size(); ++i)
    EXPECT_EQ(lengths[i], 254);
  EXPECT_LE(lengths.last(), 254);
  EXPECT_TRUE(gif.endsWith(QByteArray("\x00\x3B", 2)));

  // Codes read back: 9 bits to start, growing as a decoder grows them; the
  // code 256 shows up again once the table is full.
  int clears = 0, width = 9, next = 258;
  quint32 accumulator = 0;
  int bits = 0, at = 0;
  bool first = true;
  while (true) {
    while (bits < width && at < data.size()) {
      accumulator |= quint32(uchar(data[at++])) << bits;
      bits += 8;
    }
    if (bits < width) break;
    const int code = int(accumulator & ((1u << width) - 1));
    accumulator >>= width;
    bits -= width;
    if (code == 257) break;
    if (code == 256) {
      ++clears;
      width = 9;
      next = 258;
      first = true;
      continue;
    }
    if (!first && next < 4096) ++next;
    first = false;
    if (next == (1 << width) && width < 12) ++width;
  }
  EXPECT_GE(clears, 2);
}

// LZW data of exactly 254 bytes is one full sub-block and then the
// terminator, with no empty sub-block between.
TEST(ImageConverter, GifOfExactly254BytesOfData)
{
  for (int width = 1; width < 4000; ++width) {
    QImage image(width, 7, QImage::Format_RGB32);
    QRandomGenerator random{quint32(width)};
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < width; ++x)
        image.setPixel(x, y, random.bounded(2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    auto bitmap = BitmapOf(image);
    const QByteArray gif = GifOf(*bitmap);
    QList<int> lengths;
    const QByteArray data = LzwData(gif, lengths);
    if (data.size() > 400) break;
    if (data.size() != 254) continue;
    EXPECT_EQ(lengths, QList<int>{254});
    EXPECT_TRUE(gif.endsWith(QByteArray("\x00\x3B", 2)));
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("exact.gif"), gif);
    EXPECT_EQ(runTool("giftext", {path}).exitCode, 0);
    return;
  }
  FAIL() << "no picture gave 254 bytes of data";
}

// The fixed parts of the file: signature, screen, global table of 256
// entries (unused ones black), no transparency, the comment of length 7.
// A picture of more than 256 colours (a gradient beside white paper and a
// solid red box): ImageMagick reads the paper as pure white and the box as
// pure red, with no dither speckle.
TEST(ImageConverter, GifKeepsPaperAndSolidColoursExact)
{
  QImage image(600, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (int x = 0; x < 600; ++x)
    for (int y = 0; y < 40; ++y)
      image.setPixel(x, y, qRgb(x * 255 / 599, 128, 255 - x * 255 / 599));
  for (int x = 100; x < 200; ++x)
    for (int y = 60; y < 100; ++y)
      image.setPixel(x, y, qRgb(200, 30, 40));
  auto bitmap = BitmapOf(image);
  QTemporaryDir dir;
  const QString gifPath = WriteFile(dir, QStringLiteral("solid.gif"), GifOf(*bitmap));
  const QString pngPath = dir.filePath(QStringLiteral("solid.png"));
  ASSERT_EQ(runTool("convert", {gifPath, pngPath}).exitCode, 0);
  const QImage read = QImage(pngPath).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(read.size(), image.size());
  int paper = 0, box = 0;
  for (int y = 40; y < 120; ++y)
    for (int x = 0; x < 600; ++x) {
      const bool inBox = x >= 100 && x < 200 && y >= 60 && y < 100;
      if (read.pixel(x, y) != (inBox ? qRgb(200, 30, 40) : qRgb(255, 255, 255))) ++(inBox ? box : paper);
    }
  EXPECT_EQ(paper, 0);
  EXPECT_EQ(box, 0);
  EXPECT_EQ(runTool("identify", {"-format", "%[pixel:p{5,100}] %[pixel:p{150,80}]", gifPath}).out,
            "srgb(255,255,255) srgb(200,30,40)");
}

TEST(ImageConverter, GifHeaderAndComment)
{
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(qRgb(10, 20, 30));
  image.setPixel(1, 1, qRgb(200, 100, 50));
  auto bitmap = BitmapOf(image);
  const QByteArray gif = GifOf(*bitmap);
  EXPECT_EQ(gif.left(13), QByteArray("GIF89a\x03\x00\x02\x00\xE7\x00\x00", 13));
  EXPECT_EQ(gif.mid(13, 6), QByteArray("\x0A\x14\x1E\xC8\x64\x32", 6));
  EXPECT_EQ(gif.mid(13 + 6, 768 - 6), QByteArray(768 - 6, '\0'));
  EXPECT_EQ(gif.mid(13 + 768, 8), QByteArray("\x21\xF9\x04\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(gif.mid(13 + 768 + 8, 11), QByteArray("\x21\xFE\x07Velmora\x00", 11));
  EXPECT_EQ(gif.mid(13 + 768 + 19, 11), QByteArray("\x2C\x00\x00\x00\x00\x03\x00\x02\x00\x00\x08", 11));
  EXPECT_EQ(bitmap->PixelFormat(), pf8bit);
}

// A side beyond the format's 16 bits is an error, not a truncated size.
TEST(ImageConverter, GifRefusesSidesBeyond65535)
{
  TBitmap bitmap;
  bitmap.SetSize(70000, 1);
  TMemoryStream stream;
  EXPECT_THROW(vlxSaveBitmapAsGIF(stream, bitmap), EInvalidGraphicOperation);
  EXPECT_EQ(stream.Size(), 0);
}

// A recorded drawing that paints only its left half: the PNG has a
// transparency chunk for the fill colour and the other half is transparent;
// the BMP shows the fill colour there; JPEG and GIF are of the right size.
TEST(ImageConverter, EveryRasterTypeFromARecordedDrawing)
{
  TMetafile metafile;
  metafile.SetWidth(40);
  metafile.SetHeight(20);
  {
    TMetafileCanvas canvas(&metafile, 0);
    canvas.Brush()->SetColor(clRed);
    canvas.Pen()->SetColor(clRed);
    canvas.Rectangle(0, 0, 20, 20);
  }
  QTemporaryDir dir;
  auto save = [&](TvlxPictureType type) {
    const QString path = dir.filePath(QStringLiteral("drawing.") + vlxGetPicFileExtension(type));
    vlxSaveGraphicToFile(&metafile, path, type);
    return path;
  };

  const QString png = save(gpPNG);
  const auto check = runTool("pngcheck", {"-v", png});
  EXPECT_EQ(check.exitCode, 0) << check.out.constData();
  EXPECT_TRUE(check.out.contains("chunk tRNS")) << check.out.constData();
  EXPECT_TRUE(check.out.contains("red = 0x0056, green = 0x0034, blue = 0x0012")) << check.out.constData();
  EXPECT_TRUE(check.out.contains("40 x 20 image, 24-bit RGB")) << check.out.constData();
  // Painted: opaque red; left unpainted: the fill colour, transparent.
  const auto pixels =
      runTool("convert", {png, "-format", "%[fx:p{5,5}.r*255],%[fx:p{5,5}.a] %[fx:p{30,5}.a]", "info:"});
  EXPECT_EQ(pixels.out, "255,1 0") << pixels.out.constData();

  const QString bmp = save(gpBMP);
  const auto bmpInfo =
      runTool("identify", {"-format", "%m %w %h %[bit-depth] %[pixel:p{5,5}] %[pixel:p{30,5}]", bmp});
  EXPECT_EQ(bmpInfo.out, "BMP3 40 20 8 srgb(255,0,0) srgb(86,52,18)") << bmpInfo.out.constData();
  QFile bmpFile(bmp);
  ASSERT_TRUE(bmpFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(bmpFile.readAll().at(28), 24);  // bits per pixel of the info header

  const auto jpg = runTool("identify", {"-format", "%m %w %h %Q", save(gpJPG)});
  EXPECT_EQ(jpg.out, "JPEG 40 20 90") << jpg.out.constData();
  const auto gif = runTool("identify", {"-format", "%m %w %h %[pixel:p{5,5}] %[pixel:p{30,5}]", save(gpGIF)});
  EXPECT_EQ(gif.out, "GIF 40 20 srgb(255,0,0) srgb(255,255,255)") << gif.out.constData();
}

TEST(ImageConverter, FileThatCannotBeCreatedRaises)
{
  auto bitmap = BitmapOf(Sample(2, 2, 1, 3));
  QTemporaryDir dir;
  EXPECT_THROW(vlxSaveGraphicToFile(bitmap.get(), dir.filePath("missing/folder/a.png"), gpPNG),
               EFCreateError);
}

// EMF and WMF files of a picture, half red, half blue: LibreOffice reads both
// and shows the two halves where they are; the headers hold the sizes.
TEST(ImageConverter, EnhancedAndWindowsMetafiles)
{
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter(&image).fillRect(200, 0, 200, 200, Qt::blue);
  auto bitmap = BitmapOf(image);
  QTemporaryDir dir;
  const QString emf = dir.filePath("enhanced.emf");
  const QString wmf = dir.filePath("windows.wmf");
  vlxSaveGraphicToFile(bitmap.get(), emf, gpEMF);
  vlxSaveGraphicToFile(bitmap.get(), wmf, gpWMF);

  QFile emfFile(emf);
  ASSERT_TRUE(emfFile.open(QIODevice::ReadOnly));
  const QByteArray emfBytes = emfFile.readAll();
  EXPECT_EQ(emfBytes.mid(40, 4), QByteArray(" EMF"));
  EXPECT_EQ(qFromLittleEndian<quint32>(emfBytes.constData() + 48), quint32(emfBytes.size()));
  EXPECT_EQ(qFromLittleEndian<qint32>(emfBytes.constData() + 16), 399);  // bounds: right
  QFile wmfFile(wmf);
  ASSERT_TRUE(wmfFile.open(QIODevice::ReadOnly));
  const QByteArray wmfBytes = wmfFile.readAll();
  EXPECT_EQ(qFromLittleEndian<quint32>(wmfBytes.constData()), 0x9AC6CDD7u);
  EXPECT_EQ(qFromLittleEndian<quint16>(wmfBytes.constData() + 10), 400);  // bounds: right
  EXPECT_EQ(qFromLittleEndian<quint32>(wmfBytes.constData() + 22 + 6) * 2, quint32(wmfBytes.size() - 22));

  const auto converted = runTool("soffice",
                                 {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless",
                                  "--convert-to", "png", "--outdir", dir.path(), emf, wmf},
                                 {}, 300000);
  ASSERT_EQ(converted.exitCode, 0) << converted.err.constData();
  // LibreOffice puts the picture in the middle of a page: trimmed, it is
  // 400 x 200 pixels, red on the left, blue on the right.
  for (const QString& source : {emf, wmf}) {
    SCOPED_TRACE(source.toStdString());
    const QString png = dir.filePath(QFileInfo(source).completeBaseName() + ".png");
    const auto shown = runTool(
        "convert", {png, "-trim", "-format", "%w %h %[pixel:p{50,100}] %[pixel:p{350,100}]", "info:"});
    const QList<QByteArray> fields = shown.out.split(' ');
    ASSERT_EQ(fields.size(), 4) << shown.out.constData() << shown.err.constData();
    EXPECT_NEAR(fields[0].toInt(), 400, 1);  // whole pixels from millimetres
    EXPECT_NEAR(fields[1].toInt(), 200, 1);
    EXPECT_EQ(fields[2] + ' ' + fields[3], "srgba(255,0,0,1) srgba(0,0,255,1)");
  }
}
