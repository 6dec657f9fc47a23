/*
 * Holds pictures of several formats behind one graphic interface and loads, converts, draws and
 * saves them. A picture owns at most one graphic; it picks the class by file extension, by stored
 * class name or by the first bytes of the data, lets the new graphic load, and adopts it only when
 * that has worked. Changes travel from the graphic through OnChange to the picture and on to its
 * listener. Bitmaps and metafiles are painted through canvases, whose painter must be closed
 * before the pixels or the recording are read. JPEG data goes through libjpeg, whose errors return
 * by longjmp.
 */
#include "platform/graphics/Pictures.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/base/Filer.h"
#include "platform/base/Files.h"
#include "platform/base/ObjectHandles.h"
#include "platform/base/Streams.h"
#include "platform/graphics/MetafileWriter.h"

extern "C" {
#include <jpeglib.h>
}

namespace velmora {

// Raises Qt's limit for image readers to what kMaxImagePixels needs at four bytes a pixel. The
// static makes this run once per process, and C++ guards its initialisation between threads. A
// limit that is already higher, or switched off, stays as it is.
void EnsureImageAllocationLimit()
{
  // Qt counts the limit in MiB; 0 means no limit.
  static const bool done = [] {
    // Adding one MiB less one byte before the shift rounds up, so an image of exactly the largest
    // size still fits.
    const int ours = int((kMaxImagePixels * 4 + (1 << 20) - 1) >> 20);  // rounded up
    const int current = QImageReader::allocationLimit();
    if (current != 0 && current < ours) QImageReader::setAllocationLimit(ours);
    return true;
  }();
  (void)done;
}

namespace {

// A new image of the given size (a null image when a side is 0), or
// EOutOfResources when its pixels cannot be allocated.
QImage AllocateImage(int width, int height, QImage::Format format)
{
  if (width <= 0 || height <= 0) return QImage();  // no pixels to allocate
  // Checked in 64 bits before the image is made, so that an oversized request never reaches the
  // allocator.
  if (qint64(width) * height > kMaxImagePixels)
    throw EOutOfResources(
        QStringLiteral("Not enough memory for an image of %1 x %2 pixels").arg(width).arg(height));
  QImage image(width, height, format);
  if (image.isNull())
    throw EOutOfResources(
        QStringLiteral("Not enough memory for an image of %1 x %2 pixels").arg(width).arg(height));
  return image;
}

// A converted image, or EOutOfResources when the conversion's pixels cannot
// be allocated.
QImage Converted(const QImage& image, QImage::Format format, Qt::ImageConversionFlags flags = Qt::AutoColor)
{
  // A null image comes back as it is, so a null result further down can only mean that the
  // conversion failed. An image already in the format is returned without converting.
  if (image.isNull() || image.format() == format) return image;
  QImage result = image.convertToFormat(format, flags);
  if (result.isNull())
    throw EOutOfResources(QStringLiteral("Not enough memory for an image of %1 x %2 pixels")
                              .arg(image.width())
                              .arg(image.height()));
  return result;
}

}  // namespace

// ---- TGraphic

void TGraphic::SetTransparent(bool value)
{
  if (value == FTransparent) return;
  FTransparent = value;
  Changed();
}

void TGraphic::Changed()
{
  // Set before the listener runs, so that a listener asking for the modified state sees it.
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::LoadFromStream(TStream& Stream)
{
  LoadFromData(Stream.ReadToEnd());
}

void TGraphic::SaveToStream(TStream& Stream) const
{
  Stream.WriteBytes(SaveToData());
}

void TGraphic::LoadFromFile(const QString& FileName)
{
  LoadFromData(LoadFileBytes(FileName));
}

void TGraphic::SaveToFile(const QString& FileName) const
{
  // SaveToData runs first: when encoding throws, SaveFileAtomic is not called at all.
  SaveFileAtomic(FileName, SaveToData());
}

void TGraphic::Draw(QPainter& Painter, const TRect& R) const
{
  Painter.drawImage(R.ToQRect(), ToImage());
}

// ---- TBitmap and its canvas

std::unique_ptr<QPainter> TBitmapCanvas::CreateHandle()
{
  // Without pixels there is nothing to paint on, so the canvas gets no painter.
  if (!FBitmap || FBitmap->FImage.isNull()) return nullptr;
  return std::make_unique<QPainter>(&FBitmap->FImage);
}

void TBitmapCanvas::Changing()
{
  if (FBitmap) FBitmap->SetModified(true);
}

TColor TBitmapCanvas::Pixels(int X, int Y)
{
  if (!FBitmap) return clNone;
  // Image() closes the canvas's painter first, so earlier painting is in the pixels read here.
  // Code that alternates painting and reading therefore opens a new painter each time.
  const QImage& image = FBitmap->Image();
  if (!image.valid(X, Y)) return clNone;
  return QColorToColor(QColor(image.pixel(X, Y)));
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap()
{
  // The canvas paints on our image: close it before the image goes.
  if (FCanvas) FCanvas->ReleaseHandle();
}

bool TBitmap::Empty() const
{
  return FImage.isNull();
}

// Replaces the pixels and takes the size from them. The painter has to be closed first, because it
// still points at the old image. Callers send the change notification themselves.
void TBitmap::TakeImage(const QImage& image)
{
  if (FCanvas) FCanvas->ReleaseHandle();
  FImage = image;
  FWidth = image.width();
  FHeight = image.height();
}

TBitmapCanvas* TBitmap::Canvas()
{
  // Made on first use, so bitmaps that are never painted on carry no canvas.
  if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
  return FCanvas.get();
}

const QImage& TBitmap::Image() const
{
  // Closing the painter ends its work on FImage, so callers see finished pixels. A painter fetched
  // from the canvas before this call must not be used after it.
  if (FCanvas) FCanvas->ReleaseHandle();
  return FImage;
}

void TBitmap::SetImage(const QImage& image)
{
  // Alpha decides the format: images with an alpha channel become 32-bit premultiplied, all others
  // RGB32. In the second case FPixelFormat keeps its earlier value, so the format chosen for
  // saving is not altered.
  if (!image.isNull() && image.hasAlphaChannel()) {
    TakeImage(Converted(image, QImage::Format_ARGB32_Premultiplied));
    FPixelFormat = pf32bit;
  } else {
    TakeImage(Converted(image, QImage::Format_RGB32));
  }
  Changed();
}

void TBitmap::SetSize(int AWidth, int AHeight)
{
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  if (AWidth == FWidth && AHeight == FHeight) return;
  if (FCanvas) FCanvas->ReleaseHandle();
  // The size is remembered even when there are no pixels: SetSize(100, 0) leaves a null image with
  // width 100, and a later SetSize(100, 50) allocates it. This is why width and height are kept
  // apart from the image.
  if (AWidth == 0 || AHeight == 0) {
    FImage = QImage();
  } else {
    QImage resized =
        AllocateImage(AWidth, AHeight,
                      FPixelFormat == pf32bit ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // New area is white. Old pixels stay at the top left, and whatever lies beyond the new size is
    // cut off.
    resized.fill(Qt::white);
    if (!FImage.isNull()) {
      QPainter p(&resized);
      // Source mode copies the old pixels with their alpha; the default mode would blend
      // translucent ones with the white below.
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(0, 0, FImage);
    }
    // Put in place only now, so a failed allocation above leaves the bitmap's pixels and size as
    // they were.
    FImage = resized;
  }
  FWidth = AWidth;
  FHeight = AHeight;
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value)
{
  if (value == FPixelFormat) return;
  // With no pixels to convert, the format is only noted for later, and no change is reported.
  if (FImage.isNull()) {
    FPixelFormat = value;
    return;
  }
  if (FCanvas) FCanvas->ReleaseHandle();
  // For one bit the pixels go through a two-colour image and back to RGB32: the colours are
  // reduced for good, while the stored image stays in a format that can be painted on. The other
  // formats without alpha only change what SaveToData writes.
  if (value == pf1bit)
    FImage = Converted(Converted(FImage, QImage::Format_Mono, Qt::ThresholdDither), QImage::Format_RGB32);
  else if (value == pf32bit)
    FImage = Converted(FImage, QImage::Format_ARGB32_Premultiplied);
  else
    FImage = Converted(FImage, QImage::Format_RGB32);
  FPixelFormat = value;
  Changed();
}

TColor TBitmap::TransparentColor() const
{
  // A fixed colour wins unless it is clDefault. Otherwise the bottom left pixel gives the colour,
  // so it can change whenever the bitmap is painted on.
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  const QImage& image = Image();
  if (image.isNull()) return clDefault;
  return QColorToColor(QColor(image.pixel(0, image.height() - 1)));
}

void TBitmap::SetTransparentColor(TColor value)
{
  FTransparentColor = value;
  // The value chooses the mode: clDefault goes back to the automatic colour, anything else becomes
  // fixed.
  FTransparentMode = value == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::Assign(TPersistent* Source)
{
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    if (bitmap == this) return;
    // A deep copy, so that painting on one bitmap does not reach the other.
    TakeImage(bitmap->Image().copy());
    // Set again after TakeImage because a source without pixels can still have a width or height,
    // which a null image would report as 0.
    FWidth = bitmap->FWidth;
    FHeight = bitmap->FHeight;
    FPixelFormat = bitmap->FPixelFormat;
    FTransparentColor = bitmap->FTransparentColor;
    FTransparentMode = bitmap->FTransparentMode;
    SetTransparent(bitmap->Transparent());
    Changed();
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    // Any other graphic is drawn onto a white bitmap of its size.
    QImage image =
        AllocateImage(std::max(1, graphic->Width()), std::max(1, graphic->Height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!graphic->Empty()) {
      QPainter p(&image);
      graphic->Draw(p, Bounds(0, 0, image.width(), image.height()));
    }
    SetImage(graphic->Empty() ? QImage() : image);
    return;
  }
  TGraphic::Assign(Source);
}

namespace {

// Refuses a bitmap file whose header declares more pixels than its bytes can
// hold, before anything is allocated: uncompressed rows need their bytes
// (the last row's padding may be missing); run-length data codes at most 255
// pixels in two bytes. Headers the reader does not know are left to it.
void CheckBitmapSize(const QByteArray& Data)
{
  auto u16 = [&](qsizetype at) { return quint32(quint8(Data[at])) | quint32(quint8(Data[at + 1])) << 8; };
  auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
  constexpr qsizetype kFileHeader = 14;
  // 30 bytes are the least that the reads below need, as the bit depth of the longer header sits
  // at offset 28. Shorter data, or data without the BM mark, is left to the reader.
  if (Data.size() < kFileHeader + 16 || !Data.startsWith("BM")) return;
  const quint32 infoSize = u32(kFileHeader);
  qint64 width, height, bits, compression = 0;
  // The 12-byte header holds 16-bit sizes; the longer ones hold 32-bit sizes and may add a
  // compression field at offset 30.
  if (infoSize == 12) {
    width = u16(18);
    height = u16(20);
    bits = u16(24);
  } else if (infoSize >= 16 && Data.size() >= kFileHeader + qsizetype(std::min<quint32>(infoSize, 20))) {
    width = qint32(u32(18));
    // A negative height marks rows stored top-down. It is widened before abs, since the smallest
    // 32-bit value has no positive counterpart in 32 bits.
    height = std::abs(qint64(qint32(u32(22))));
    bits = u16(28);
    if (infoSize >= 20) compression = u32(30);
  } else {
    return;
  }
  if (width <= 0 || height <= 0) return;
  // What is left after both headers. A colour table is counted in as well, which makes the check
  // milder, never stricter.
  const qint64 present = Data.size() - kFileHeader - qint64(infoSize);
  bool fits = true;
  if (compression == 0 || compression == 3 || compression == 6) {
    // Rows are padded to 32 bits: 5 pixels of 24 bits take 120 bits, which gives 16 bytes. Ten
    // such rows need 16 * 9 + 15 = 159 bytes, the last one without its padding.
    const qint64 stride = (width * bits + 31) / 32 * 4;
    fits = present >= stride * (height - 1) + (width * bits + 7) / 8;
  } else if (compression == 1 || compression == 2) {
    // 255 pixels in two bytes are just under 128 a byte, so 1000 bytes allow for at most 128,000
    // pixels.
    fits = width * height <= std::max<qint64>(present, 0) * 128;
  }
  if (!fits)
    throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid: it declares %1 x %2 pixels in %3 bytes")
                              .arg(width)
                              .arg(height)
                              .arg(Data.size()));
}

}  // namespace

void TBitmap::LoadFromData(const QByteArray& Data)
{
  EnsureImageAllocationLimit();
  // Has to come before the reader, which allocates for the declared size.
  CheckBitmapSize(Data);
  QImage image;
  if (!image.loadFromData(Data, "BMP")) throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
  TPixelFormat format;
  // Keeps the file's depth as the pixel format, so that saving can return to a similar one, while
  // the pixels themselves are held in 32 bits.
  switch (image.depth()) {
    case 1:
      format = pf1bit;
      break;
    case 4:
      format = pf4bit;
      break;
    case 8:
      format = pf8bit;
      break;
    case 16:
      format = pf16bit;
      break;
    case 32:
      // The reader also delivers 24-bit files at depth 32, so only the alpha channel tells the two
      // apart.
      format = image.hasAlphaChannel() ? pf32bit : pf24bit;
      break;
    default:
      format = pf24bit;
      break;
  }
  const QImage pixels =
      Converted(image, format == pf32bit ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  // The members change only after decoding and conversion have worked; if either throws, the old
  // bitmap stays.
  FPixelFormat = format;
  TakeImage(pixels);
  Changed();
}

QByteArray TBitmap::SaveToData() const
{
  const QImage& image = Image();
  if (image.isNull()) throw EInvalidGraphicOperation(QStringLiteral("Cannot save an empty bitmap"));
  QImage out;
  // The format decides how the pixels are written. Four-bit bitmaps are saved with eight bits a
  // pixel, and formats without a case of their own, such as pf16bit, with 24.
  switch (FPixelFormat) {
    case pf1bit:
      out = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
      break;
    case pf4bit:
    case pf8bit:
      out = image.convertToFormat(QImage::Format_Indexed8);
      break;
    case pf32bit:
      out = image.convertToFormat(QImage::Format_ARGB32);
      break;
    default:
      out = image.convertToFormat(QImage::Format_RGB888);
      break;
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!out.save(&buffer, "BMP")) throw EInvalidGraphicOperation(QStringLiteral("Cannot write the bitmap"));
  return bytes;
}

void TBitmap::Draw(QPainter& Painter, const TRect& R) const
{
  // Drawn onto its own canvas, the bitmap's pixels are the painter's target:
  // draw from a copy and keep the painter open.
  const QImage image = Painter.device() == &FImage ? FImage.copy() : Image();
  if (!Transparent()) {
    Painter.drawImage(R.ToQRect(), image);
    return;
  }
  // Leave the transparent colour out.
  const QColor key = ColorToQColor(TransparentColor());
  QImage masked = image.convertToFormat(QImage::Format_ARGB32);
  // The alpha byte is masked off on both sides, so only red, green and blue are compared. Matching
  // pixels become 0, which is fully transparent, and the match is exact: a colour one step away is
  // still drawn.
  const QRgb keyRgb = key.rgb() & 0xFFFFFF;
  for (int y = 0; y < masked.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
    for (int x = 0; x < masked.width(); ++x)
      if ((line[x] & 0xFFFFFF) == keyRgb) line[x] = 0;
  }
  Painter.drawImage(R.ToQRect(), masked);
}

// ---- TJPEGImage through libjpeg

namespace {

struct JpegError {
  // Must stay the first member: libjpeg hands the callbacks a pointer to the manager, and they
  // cast it back to JpegError to reach the jump buffer and the texts.
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  char Warning[JMSG_LENGTH_MAX];  // the decoder's first warning, empty when none
};

// A progressive image is sent in scans, each of which the decoder applies to
// the whole coefficient buffer: thousands of repeated scans in a small file
// take minutes. Real encoders write a few dozen at most, so the scans are
// bounded, and more tightly for large images (a pass over their
// coefficients costs more): at most 256, at least 32.
constexpr int kMaxJpegScans = 256;
constexpr int kMinJpegScanLimit = 32;
// Shared out over the pixels: 24,000,000 pixels give 2147483648 / 24000000 = 89 scans. Up to
// 8,388,608 pixels the upper bound of 256 applies, and from about 67 million the lower bound of
// 32.
constexpr qint64 kJpegScanPixelBudget = qint64(1) << 31;

// libjpeg calls this again and again while it decodes, which is what allows an image to be stopped
// midway. Leaving by longjmp follows the same path as a decoding error, so DecodeJpeg cleans up in
// one place.
void JpegProgress(j_common_ptr info)
{
  if (!info->is_decompressor) return;
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  // The size comes from the file header; the lower bound of 1 keeps the division below from
  // dividing by zero.
  const qint64 pixels = std::max<qint64>(qint64(decompress->image_width) * decompress->image_height, 1);
  const int limit = int(std::clamp<qint64>(kJpegScanPixelBudget / pixels, kMinJpegScanLimit, kMaxJpegScans));
  if (decompress->input_scan_number > limit) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::snprintf(error->Message, sizeof error->Message, "more than %d scans in a progressive image", limit);
    std::longjmp(error->Jump, 1);
  }
}

// Warnings (level -1) mean damaged data the decoder worked around: the first
// one is kept for the caller, and all are counted. Trace messages are dropped.
void JpegWarning(j_common_ptr info, int level)
{
  if (level >= 0) return;
  auto* error = reinterpret_cast<JpegError*>(info->err);
  // The counter is raised on each warning, but the text is formatted only for the first, so later
  // ones do not overwrite it.
  if (error->Manager.num_warnings++ == 0) (*info->err->format_message)(info, error->Warning);
}

// libjpeg's error_exit must not return to its caller, and the default one ends the process. The
// message is formatted before the jump, while the decoder's state is still intact.
void JpegErrorExit(j_common_ptr info)
{
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->Message);
  std::longjmp(error->Jump, 1);
}

void JpegSilence(j_common_ptr, int) {}

// Decodes JPEG data; returns a null image and sets `message` on failure.
// `warning` receives the first warning about damaged data (empty when none).
// Only plain C data lives across setjmp here.
QImage DecodeJpeg(const QByteArray& data, bool& gray, QString& message, QString& warning)
{
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegErrorExit;
  error.Manager.emit_message = JpegWarning;
  error.Warning[0] = 0;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = JpegProgress;
  // Assigned after setjmp and read again after a longjmp; without volatile its value would be
  // indeterminate there and could not be freed.
  unsigned char* volatile pixels = nullptr;
  // Each failure up to the end of decoding lands here with error.Message already filled in. free
  // accepts the null pointer, so a failure before the allocation needs no case of its own.
  if (setjmp(error.Jump)) {
    jpeg_destroy_decompress(&info);
    std::free(pixels);
    message = QString::fromLatin1(error.Message);
    return QImage();
  }
  jpeg_create_decompress(&info);
  // Set after jpeg_create_decompress, because that call clears the structure apart from the error
  // manager.
  info.progress = &progress;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  // The size comes from the header alone: a few bytes can claim gigabytes of
  // pixels, so images beyond the bound Qt sets for its own readers are
  // refused before anything is allocated for them.
  EnsureImageAllocationLimit();
  // The limit is in MiB, so the shift makes it bytes, compared at four bytes a pixel. A limit of
  // 256 MiB thus allows 67,108,864 pixels; 0 switches the check off.
  const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
  if (limit > 0 && qint64(info.image_width) * info.image_height * 4 > limit) {
    std::snprintf(error.Message, sizeof error.Message, "image size out of range");
    std::longjmp(error.Jump, 1);
  }
  gray = info.jpeg_color_space == JCS_GRAYSCALE;
  // Asks libjpeg for one or three channels, the two layouts that the copying loop at the end
  // knows.
  info.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  const unsigned width = info.output_width, height = info.output_height;
  const unsigned channels = info.output_components;
  if (width == 0 || height == 0 || width > 65535 || height > 65535) {
    std::snprintf(error.Message, sizeof error.Message, "image size out of range");
    std::longjmp(error.Jump, 1);
  }
  const size_t stride = size_t(width) * channels;
  pixels = static_cast<unsigned char*>(std::malloc(stride * height));
  if (!pixels) {
    std::snprintf(error.Message, sizeof error.Message, "out of memory");
    std::longjmp(error.Jump, 1);
  }
  while (info.output_scanline < height) {
    // Rows are read one at a time straight into their place, as libjpeg itself advances
    // output_scanline.
    unsigned char* row = pixels + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  // The decoder is finished and no longjmp can follow, so Qt strings may be built from here on.
  // With several warnings the first text is kept and the count added.
  if (error.Manager.num_warnings > 0) {
    warning = QString::fromLatin1(error.Warning);
    if (error.Manager.num_warnings > 1)
      warning += QStringLiteral(" (%1 warnings)").arg(error.Manager.num_warnings);
  }

  // No longer covered by the setjmp, so from here each way out has to free the pixel buffer
  // itself.
  QImage image(int(width), int(height), QImage::Format_RGB32);
  if (image.isNull()) {
    std::free(pixels);
    message = QStringLiteral("out of memory");
    return QImage();
  }
  for (unsigned y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
    const unsigned char* in = pixels + stride * y;
    for (unsigned x = 0; x < width; ++x)
      out[x] = channels == 1 ? qRgb(in[x], in[x], in[x]) : qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
  }
  std::free(pixels);
  return image;
}

// Compresses an RGB888 image into *out (malloc'ed by libjpeg). This frame
// holds the setjmp that libjpeg's error exit returns to, so it keeps only
// plain values: the caller owns every C++ object (the row buffer among
// them), which a longjmp back here could leave clobbered.
bool CompressJpeg(const QImage& rgb, unsigned char* row, int quality, bool gray, bool progressive,
                  unsigned char** out, unsigned long* outSize, JpegError& error)
{
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&error.Manager);
  error.Manager.error_exit = JpegErrorExit;
  error.Manager.emit_message = JpegSilence;
  if (setjmp(error.Jump)) {
    jpeg_destroy_compress(&info);
    std::free(*out);
    *out = nullptr;
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, outSize);
  // The size and colour layout have to be set before jpeg_set_defaults, which derives its settings
  // from the colour space. Quality and progression come after it, or it would reset them.
  info.image_width = JDIMENSION(rgb.width());
  info.image_height = JDIMENSION(rgb.height());
  info.input_components = gray ? 1 : 3;
  info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const int width = rgb.width();
  while (info.next_scanline < info.image_height) {
    const uchar* line = rgb.constScanLine(int(info.next_scanline));
    // Grey values are weighted sums with weights that add up to 1000, so white stays 255 and pure
    // red gives 255 * 299 / 1000 = 76.
    if (gray) {
      for (int x = 0; x < width; ++x)
        row[x] = static_cast<unsigned char>(
            (line[3 * x] * 299 + line[3 * x + 1] * 587 + line[3 * x + 2] * 114) / 1000);
    } else {
      std::memcpy(row, line, size_t(width) * 3);
    }
    JSAMPROW pointer = row;
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

QByteArray EncodeJpeg(const QImage& image, int quality, bool gray, bool progressive, QString& message)
{
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  // One row in the layout the compressor expects: a byte a pixel for grey, three for colour.
  std::vector<unsigned char> row(size_t(rgb.width()) * (gray ? 1 : 3));
  JpegError error;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  if (!CompressJpeg(rgb, row.data(), quality, gray, progressive, &out, &outSize, error)) {
    message = QString::fromLatin1(error.Message);
    return QByteArray();
  }
  // The bytes are copied into the result before the buffer from libjpeg is freed.
  QByteArray result(reinterpret_cast<const char*>(out), qsizetype(outSize));
  std::free(out);
  return result;
}

}  // namespace

// Runs when the pixels change: the encoded bytes and the decoder's warning belong to the old ones.
// Callers that want to keep them call TGraphic::Changed directly.
void TJPEGImage::Changed()
{
  FData.clear();
  FWarning.clear();
  TGraphic::Changed();
}

void TJPEGImage::Assign(TPersistent* Source)
{
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(Source)) {
    FImage = jpeg->FImage;
    FData = jpeg->FData;
    FQuality = jpeg->FQuality;
    FPixelFormat = jpeg->FPixelFormat;
    FProgressive = jpeg->FProgressive;
    FWarning = jpeg->FWarning;
    // The copied data and warning belong to the copied pixels, so the clearing version of Changed
    // is passed by.
    TGraphic::Changed();
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    // Any other graphic hands over its pixels only; they are compressed with this image's settings
    // at the next save.
    FImage = graphic->ToImage().convertToFormat(QImage::Format_RGB32);
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::SetWidth(int)
{
  throw EInvalidGraphicOperation(QStringLiteral("Cannot change the size of a JPEG image"));
}

void TJPEGImage::SetHeight(int)
{
  throw EInvalidGraphicOperation(QStringLiteral("Cannot change the size of a JPEG image"));
}

void TJPEGImage::SetCompressionQuality(int value)
{
  value = std::clamp(value, 1, 100);
  if (value == FQuality) return;
  FQuality = value;
  // Drops the encoded bytes so that the next save compresses again from the decoded pixels. Nobody
  // is notified, as the picture shown stays the same; the two setters below work alike.
  FData.clear();
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat value)
{
  if (value == FPixelFormat) return;
  FPixelFormat = value;
  FData.clear();
}

void TJPEGImage::SetProgressiveEncoding(bool value)
{
  if (value == FProgressive) return;
  FProgressive = value;
  FData.clear();
}

void TJPEGImage::LoadFromData(const QByteArray& Data)
{
  bool gray = false;
  QString message;
  QString warning;
  QImage image = DecodeJpeg(Data, gray, message, warning);
  // Thrown before any member is touched, so a failed load keeps the former image.
  if (image.isNull()) throw EInvalidGraphic(QStringLiteral("JPEG error: %1").arg(message));
  FWarning = warning;
  FImage = image;
  FPixelFormat = gray ? jf8Bit : jf24Bit;
  TGraphic::Changed();
  // The original bytes are kept, so saving an unchanged image returns them exactly, without the
  // loss of another compression.
  FData = Data;
}

QByteArray TJPEGImage::SaveToData() const
{
  if (FImage.isNull()) throw EInvalidGraphicOperation(QStringLiteral("Cannot save an empty JPEG image"));
  // Compression waits until someone asks for the data, and the result is kept for later saves
  // until a setting or the pixels change.
  if (FData.isEmpty()) {
    QString message;
    FData = EncodeJpeg(FImage, FQuality, FPixelFormat == jf8Bit, FProgressive, message);
    if (FData.isEmpty()) throw EInvalidGraphicOperation(QStringLiteral("JPEG error: %1").arg(message));
  }
  return FData;
}

// ---- PNG and icons

void TRasterGraphic::Assign(TPersistent* Source)
{
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    SetImage(graphic->ToImage());
    return;
  }
  TGraphic::Assign(Source);
}

void TRasterGraphic::SetImage(const QImage& image)
{
  // Stored in ARGB32, so transparency survives and the resizing and saving code has one format to
  // deal with.
  FImage = Converted(image, QImage::Format_ARGB32);
  Changed();
}

// Changes the canvas, not the scale: the pixels keep their place at the top left, a wider image
// gains transparent columns and a narrower one loses those at the right. SetHeight does the same
// for rows.
void TRasterGraphic::SetWidth(int value)
{
  QImage resized = AllocateImage(std::max(0, value), Height(), QImage::Format_ARGB32);
  resized.fill(Qt::transparent);
  QPainter(&resized).drawImage(0, 0, FImage);
  SetImage(resized);
}

void TRasterGraphic::SetHeight(int value)
{
  QImage resized = AllocateImage(Width(), std::max(0, value), QImage::Format_ARGB32);
  resized.fill(Qt::transparent);
  QPainter(&resized).drawImage(0, 0, FImage);
  SetImage(resized);
}

void TRasterGraphic::LoadFromData(const QByteArray& Data)
{
  EnsureImageAllocationLimit();
  QImage image;
  // The subclass names its format, and only that reader is tried, so data of another format is
  // refused even when Qt could read it.
  if (!image.loadFromData(Data, FormatName()))
    throw EInvalidGraphic(QStringLiteral("%1 image is not valid").arg(QString::fromLatin1(FormatName())));
  SetImage(image);
}

QByteArray TRasterGraphic::SaveToData() const
{
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (FImage.isNull() || !FImage.save(&buffer, FormatName()))
    throw EInvalidGraphicOperation(
        QStringLiteral("Cannot write the %1 image").arg(QString::fromLatin1(FormatName())));
  return bytes;
}

// ---- TMetafile

void TMetafile::Assign(TPersistent* Source)
{
  if (auto* metafile = dynamic_cast<TMetafile*>(Source)) {
    FEnhanced = metafile->FEnhanced;
    // The flag is copied before this call, so the single notification sent from it finds the
    // metafile complete.
    SetRecording(metafile->FRecording, metafile->FWidth, metafile->FHeight);
    return;
  }
  TGraphic::Assign(Source);
}

void TMetafile::SetWidth(int value)
{
  // Changes the size the recording is taken to have, not its contents. Draw divides by it, so
  // doubling the width halves the horizontal scale within the same rectangle.
  FWidth = std::max(0, value);
  Changed();
}

void TMetafile::SetHeight(int value)
{
  FHeight = std::max(0, value);
  Changed();
}

void TMetafile::SetRecording(const QPicture& recording, int width, int height)
{
  FRecording = recording;
  FWidth = width;
  FHeight = height;
  Changed();
}

void TMetafile::LoadFromData(const QByteArray&)
{
  throw EInvalidGraphic(QStringLiteral("Reading metafile files is not supported"));
}

QByteArray TMetafile::SaveToData() const
{
  if (Empty() || FWidth <= 0 || FHeight <= 0)
    throw EInvalidGraphicOperation(QStringLiteral("Cannot save an empty metafile"));
  // The recording is painted to pixels at its own size first, so the file holds a bitmap and not
  // the single drawing commands.
  const QImage image = ToImage();
  return FEnhanced ? EncodeEnhancedMetafile(image) : EncodeWindowsMetafile(image);
}

QImage TMetafile::ToImage() const
{
  // Never smaller than one pixel a side; with nothing to draw the image stays white.
  QImage image = AllocateImage(std::max(1, FWidth), std::max(1, FHeight), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  Draw(p, Bounds(0, 0, image.width(), image.height()));
  return image;
}

void TMetafile::Draw(QPainter& Painter, const TRect& R) const
{
  // Also keeps the divisions below away from a zero width or height.
  if (FRecording.isNull() || FWidth <= 0 || FHeight <= 0) return;
  Painter.save();
  Painter.translate(R.Left, R.Top);
  // Maps the metafile's own size onto R: one 200 units wide drawn into 100 is scaled by 0.5. The
  // scale follows the translation, so the offset itself is not scaled.
  Painter.scale(double(R.Width()) / FWidth, double(R.Height()) / FHeight);
  Painter.drawPicture(0, 0, FRecording);
  Painter.restore();
}

// Keeps a handle, not a pointer, so that the canvas can find out later whether the metafile still
// exists.
TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, qint64) : FMetafile(ObjectToHandle(AMetafile)) {}

TMetafileCanvas::~TMetafileCanvas()
{
  // The painter must end first, since a QPicture is complete only then. The recording is handed
  // over here, in the destructor, so the metafile shows nothing of it while the canvas lives.
  ReleaseHandle();
  auto* metafile = dynamic_cast<TMetafile*>(TryHandleToObject(FMetafile));
  if (metafile && !FRecording.isNull()) {
    const QRect bounds = FRecording.boundingRect();
    // A size that was set wins. Otherwise the size runs from the origin to the far edge of what
    // was drawn: with a right edge at 99 the width becomes 100. An empty margin at the left or top
    // is kept.
    const int width = metafile->Width() > 0 ? metafile->Width() : bounds.right() + 1;
    const int height = metafile->Height() > 0 ? metafile->Height() : bounds.bottom() + 1;
    metafile->SetRecording(FRecording, width, height);
  }
}

std::optional<TRect> TMetafileCanvas::DeviceBounds()
{
  // A metafile of a given size shows that much; one without grows with its
  // recording.
  auto* metafile = dynamic_cast<TMetafile*>(TryHandleToObject(FMetafile));
  if (!metafile || metafile->Width() <= 0 || metafile->Height() <= 0) return std::nullopt;
  return TRect{0, 0, metafile->Width(), metafile->Height()};
}

std::unique_ptr<QPainter> TMetafileCanvas::CreateHandle()
{
  // Reopening appends to the recording made so far.
  auto painter = std::make_unique<QPainter>(&FRecording);
  return painter;
}

// ---- TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed()
{
  if (OnChange) OnChange(this);
}

void TPicture::GraphicChanged(TObject*)
{
  Changed();
}

// The one place where the graphic is replaced. The picture takes ownership, and the former graphic
// is destroyed, so pointers to it must not be used any more. The listener is hooked up before the
// notification goes out.
void TPicture::Adopt(std::unique_ptr<TGraphic> graphic)
{
  FGraphic = std::move(graphic);
  if (FGraphic) FGraphic->OnChange = TNotifyEvent(this, &TPicture::GraphicChanged);
  Changed();
}

void TPicture::SetGraphic(TGraphic* Value)
{
  if (!Value) {
    Adopt(nullptr);
    return;
  }
  // The picture keeps a copy made through the source's own class, and the caller keeps the source.
  // As the copy is complete before the old graphic goes, passing the picture's own graphic works
  // too.
  std::unique_ptr<TGraphic> copy(static_cast<TGraphic*>(Value->ClassType()->Create()));
  copy->Assign(Value);
  Adopt(std::move(copy));
}

TBitmap* TPicture::Bitmap()
{
  // A graphic of another kind is not converted: it is dropped for an empty bitmap, and the
  // listener is told.
  if (!dynamic_cast<TBitmap*>(FGraphic.get())) Adopt(std::make_unique<TBitmap>());
  return static_cast<TBitmap*>(FGraphic.get());
}

void TPicture::Assign(TPersistent* Source)
{
  if (!Source) {
    Clear();
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(Source)) {
    SetGraphic(picture->Graphic());
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(graphic);
    return;
  }
  TPersistent::Assign(Source);
}

namespace {

struct FileFormat {
  QString Description;
  TClass GraphicClass = nullptr;
};

struct FileFormatTable {
  QMutex Lock;
  QHash<QString, FileFormat> Formats;  // by lower-case extension
};

// The table is made on first use, so formats can be registered while other static objects are
// still being set up.
FileFormatTable& FileFormats()
{
  static FileFormatTable table;
  return table;
}

QString FormatKey(const QString& Extension)
{
  QString ext = Extension.toLower();
  // One leading dot is removed, so ".BMP" and "bmp" find the same entry.
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  return ext;
}

}  // namespace

void TPicture::RegisterFileFormat(const QString& Extension, const QString& Description, TClass GraphicClass)
{
  FileFormatTable& table = FileFormats();
  QMutexLocker lock(&table.Lock);
  // Registering an extension again replaces its entry. An entry also goes before the built-in
  // class for the same extension.
  table.Formats.insert(FormatKey(Extension), FileFormat{Description, GraphicClass});
}

void TPicture::UnregisterGraphicClass(TClass GraphicClass)
{
  FileFormatTable& table = FileFormats();
  QMutexLocker lock(&table.Lock);
  // One class may stand under several extensions, and all its entries go. The built-in classes are
  // not in the table and stay available.
  table.Formats.removeIf(
      [GraphicClass](const auto& entry) { return entry.value().GraphicClass == GraphicClass; });
}

QString TPicture::FileFormatDescription(const QString& Extension)
{
  FileFormatTable& table = FileFormats();
  QMutexLocker lock(&table.Lock);
  // Only registered formats have a description; for others, the built-in ones included, the result
  // is empty.
  return table.Formats.value(FormatKey(Extension)).Description;
}

TClass TPicture::GraphicClassForExtension(const QString& Extension)
{
  const QString ext = FormatKey(Extension);
  {
    // The lock is held for the table lookup only; the class is returned by value and the built-in
    // list below needs no lock.
    FileFormatTable& table = FileFormats();
    QMutexLocker lock(&table.Lock);
    const auto found = table.Formats.constFind(ext);
    if (found != table.Formats.constEnd()) return found->GraphicClass;
  }
  if (ext == QLatin1String("bmp")) return TBitmap::StaticClass();
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe") ||
      ext == QLatin1String("jfif"))
    return TJPEGImage::StaticClass();
  if (ext == QLatin1String("png")) return TPngImage::StaticClass();
  if (ext == QLatin1String("ico")) return TIcon::StaticClass();
  if (ext == QLatin1String("emf") || ext == QLatin1String("wmf")) return TMetafile::StaticClass();
  return nullptr;
}

TClass TPicture::GraphicClassForData(const QByteArray& Data)
{
  const auto* b = reinterpret_cast<const unsigned char*>(Data.constData());
  const qsizetype n = Data.size();
  auto u16 = [&](qsizetype at) { return quint16(b[at] | (b[at + 1] << 8)); };
  auto u32 = [&](qsizetype at) { return quint32(u16(at) | (quint32(u16(at + 2)) << 16)); };
  // Each test checks the length first, so the reads stay inside the data and empty data simply
  // yields no class.
  if (n >= 14 && b[0] == 'B' && b[1] == 'M') return TBitmap::StaticClass();
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xD8) return TJPEGImage::StaticClass();
  if (n >= 8 && Data.startsWith("\x89PNG\r\n\x1a\n")) return TPngImage::StaticClass();
  // The same two marks the metafile encoders write: the placeable key at the start, or " EMF" at
  // offset 40. A Windows metafile without a placeable header is not recognised. Metafiles get
  // their class here although it refuses to load them, so the error names the real reason.
  if (n >= 22 && u32(0) == 0x9AC6CDD7u) return TMetafile::StaticClass();
  if (n >= 100 && u32(40) == 0x464D4520u) return TMetafile::StaticClass();
  if (n >= 6 && u16(0) == 0 && (u16(2) == 1)) return TIcon::StaticClass();
  return nullptr;
}

void TPicture::LoadFromFile(const QString& FileName)
{
  // The extension alone decides here, whereas streams are judged by their contents.
  const TClass graphicClass = GraphicClassForExtension(ExtractFileExt(FileName));
  if (!graphicClass)
    throw EInvalidGraphic(
        QStringLiteral("Unknown picture file extension (%1)").arg(ExtractFileExt(FileName)));
  std::unique_ptr<TGraphic> graphic(static_cast<TGraphic*>(graphicClass->Create()));
  graphic->LoadFromFile(FileName);
  // Reached only when loading worked; otherwise the new graphic is freed and the picture keeps its
  // present one.
  Adopt(std::move(graphic));
}

void TPicture::SaveToFile(const QString& FileName) const
{
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::DefineProperties(TFiler* Filer)
{
  TPersistent::DefineProperties(Filer);
  static const TClass classes[] = {TBitmap::StaticClass(), TJPEGImage::StaticClass(),
                                   TPngImage::StaticClass(), TIcon::StaticClass(), TMetafile::StaticClass()};
  // Bitmaps and JPEG images carry a four-byte length between the class name and their data; the
  // other classes do not.
  auto sized = [](TClass c) { return c == TBitmap::StaticClass() || c == TJPEGImage::StaticClass(); };
  Filer->DefineBinaryProperty(
      QStringLiteral("Data"),
      [this, sized](TStream& Stream) {
        const QByteArray all = Stream.ReadToEnd();
        // The stored form starts with the length of the class name and the name itself. The byte
        // is read as unsigned, so lengths above 127 do not turn negative. A stream without even
        // this byte is refused just below.
        const int nameLength = all.isEmpty() ? 0 : quint8(all[0]);
        if (all.size() < 1 + nameLength) throw EInvalidGraphic(QStringLiteral("Picture data is not valid"));
        const QString name = QString::fromLatin1(all.mid(1, nameLength));
        TClass graphicClass = nullptr;
        for (TClass c : classes)
          if (c->ClassNameIs(name)) graphicClass = c;
        QByteArray data = all.mid(1 + nameLength);
        if (graphicClass && sized(graphicClass) && data.size() >= 4) {
          const quint32 size = quint8(data[0]) | (quint8(data[1]) << 8) | (quint8(data[2]) << 16) |
                               (quint32(quint8(data[3])) << 24);
          // The length is removed only if it matches the bytes that follow exactly, so data
          // written without it loads as well.
          if (qint64(size) == data.size() - 4) data.remove(0, 4);
        }
        // A name with no data behind it means no picture, so the present graphic is dropped.
        if (data.isEmpty()) {
          Clear();
          return;
        }
        // An unknown or empty class name is no failure yet: the first bytes of the data get a
        // chance to tell the format.
        if (!graphicClass) graphicClass = GraphicClassForData(data);
        if (!graphicClass) throw EInvalidGraphic(QStringLiteral("Unknown picture format"));
        std::unique_ptr<TGraphic> graphic(static_cast<TGraphic*>(graphicClass->Create()));
        graphic->LoadFromData(data);
        Adopt(std::move(graphic));
      },
      [this, sized](TStream& Stream) {
        // FGraphic is used unchecked, relying on the last argument, which offers the property for
        // writing only with a graphic that is not empty. The name is cut to 255 characters because
        // its length has to fit in one byte.
        const QByteArray name = FGraphic->ClassName().toLatin1().left(255);
        const QByteArray data = FGraphic->SaveToData();
        Stream.WriteBytes(QByteArray(1, char(name.size())) + name);
        if (sized(FGraphic->ClassType())) {
          // Written low byte first, as the reader expects. With a 7-letter class name, 1000 bytes
          // of bitmap data take 1 + 7 + 4 + 1000 = 1012 bytes.
          const quint32 size = quint32(data.size());
          const char bytes[4] = {char(size & 0xFF), char((size >> 8) & 0xFF), char((size >> 16) & 0xFF),
                                 char((size >> 24) & 0xFF)};
          Stream.WriteBuffer(bytes, 4);
        }
        Stream.WriteBytes(data);
      },
      FGraphic && !FGraphic->Empty());
}

void TPicture::LoadFromStream(TStream& Stream)
{
  // Reads to the end of the stream, so nothing else may follow the picture in it.
  const QByteArray data = Stream.ReadToEnd();
  const TClass graphicClass = GraphicClassForData(data);
  if (!graphicClass) throw EInvalidGraphic(QStringLiteral("Unknown picture format"));
  std::unique_ptr<TGraphic> graphic(static_cast<TGraphic*>(graphicClass->Create()));
  graphic->LoadFromData(data);
  Adopt(std::move(graphic));
}

void TPicture::SaveToStream(TStream& Stream) const
{
  // Writes the graphic's bare data with no class name in front, which is why LoadFromStream has to
  // recognise it by content. Without a graphic nothing is written.
  if (FGraphic) FGraphic->SaveToStream(Stream);
}

}  // namespace velmora
