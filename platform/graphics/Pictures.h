// Pictures: the graphic classes (bitmap, JPEG, PNG, icon, metafile) and the
// picture container that holds one of them.
//
// Every graphic loads from and saves to its own file format. TPicture picks
// the class by file extension when loading a file and by the data's
// signature when loading a stream.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPicture>
#include <QString>
#include <memory>

#include "platform/base/Exceptions.h"
#include "platform/graphics/Canvas.h"

class QPainter;

namespace velmora {

class TStream;

VELMORA_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
VELMORA_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)
// Pixels that cannot be allocated (beyond kMaxImagePixels or out of memory).
VELMORA_DECLARE_EXCEPTION(EOutOfResources, Exception)

// The largest image, in pixels, that bitmaps and the image loaders take:
// 100 million (10,000 x 10,000), which is 400 MB at four bytes a pixel. A
// report picture stays well below it (a page scanned at 600 dpi is about 35
// million pixels), and the several copies one picture may have at a time
// (read, converted, cached, exported) still fit in memory. Qt's image
// readers get the same bound: their allocation limit is raised to it before
// the first image is read.
inline constexpr qint64 kMaxImagePixels = qint64(100'000'000);
void EnsureImageAllocationLimit();

class TGraphic : public TPersistent {
  VELMORA_CLASS(TGraphic, TPersistent)

 public:
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int value) = 0;
  virtual void SetHeight(int value) = 0;
  bool Transparent() const { return FTransparent; }
  virtual void SetTransparent(bool value);
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }

  // The rest of the stream (or the whole file) in the graphic's own format.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;
  void LoadFromFile(const QString& FileName);
  // Saved atomically.
  void SaveToFile(const QString& FileName) const;
  virtual void LoadFromData(const QByteArray& Data) = 0;
  virtual QByteArray SaveToData() const = 0;
  // The file extension (without point) the graphic saves as.
  virtual QString DefaultExtension() const = 0;

  // The picture as pixels (a metafile is played onto a white image).
  virtual QImage ToImage() const = 0;

  TNotifyEvent OnChange;

 public:
  // Draws the graphic stretched into R.
  virtual void Draw(QPainter& Painter, const TRect& R) const;

 protected:
  void Changed();

 private:
  bool FTransparent = false;
  bool FModified = false;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

class TBitmap;

// The drawing surface of a bitmap.
class TBitmapCanvas : public TCanvas {
  VELMORA_CLASS(TBitmapCanvas, TCanvas)

 public:
  explicit TBitmapCanvas(TBitmap* Bitmap = nullptr) : FBitmap(Bitmap) {}
  TBitmap* Bitmap() const { return FBitmap; }
  TColor Pixels(int X, int Y) override;

 protected:
  std::unique_ptr<QPainter> CreateHandle() override;
  void Changing() override;

 private:
  TBitmap* FBitmap;
};

class TBitmap : public TGraphic {
  VELMORA_CLASS(TBitmap, TGraphic)

 public:
  TBitmap();
  ~TBitmap() override;
  void Assign(TPersistent* Source) override;

  bool Empty() const override;
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int value) override { SetSize(value, FHeight); }
  void SetHeight(int value) override { SetSize(FWidth, value); }
  // New pixels are white; existing ones keep their place. A bitmap with one
  // side 0 has no pixels but keeps the other side, so the sides can be set
  // one after the other. Pixels that cannot be allocated raise
  // EOutOfResources and leave the bitmap as it was.
  void SetSize(int AWidth, int AHeight);

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat value);
  bool Monochrome() const { return FPixelFormat == pf1bit; }
  void SetMonochrome(bool value) { SetPixelFormat(value ? pf1bit : pf24bit); }
  // tmAuto: the colour of the bottom-left pixel; tmFixed: TransparentColor.
  TColor TransparentColor() const;
  void SetTransparentColor(TColor value);
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode value) { FTransparentMode = value; }

  TBitmapCanvas* Canvas();
  // The pixels (drawing through the canvas is finished first).
  const QImage& Image() const;
  void SetImage(const QImage& image);

  void LoadFromData(const QByteArray& Data) override;
  QByteArray SaveToData() const override;
  QString DefaultExtension() const override { return QStringLiteral("bmp"); }
  QImage ToImage() const override { return Image(); }

  void Draw(QPainter& Painter, const TRect& R) const override;

 private:
  friend class TBitmapCanvas;
  void TakeImage(const QImage& image);
  QImage FImage;
  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FPixelFormat = pfDevice;
  TColor FTransparentColor = clDefault;
  TTransparentMode FTransparentMode = tmAuto;
  std::unique_ptr<TBitmapCanvas> FCanvas;
};

enum TJPEGPixelFormat { jf24Bit, jf8Bit };

// JPEG pictures, compressed and decompressed with libjpeg. The compressed
// data is kept as loaded and written again unchanged until the picture
// changes.
class TJPEGImage : public TGraphic {
  VELMORA_CLASS(TJPEGImage, TGraphic)

 public:
  void Assign(TPersistent* Source) override;

  bool Empty() const override { return FImage.isNull(); }
  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  void SetWidth(int) override;
  void SetHeight(int) override;

  int CompressionQuality() const { return FQuality; }
  void SetCompressionQuality(int value);
  TJPEGPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TJPEGPixelFormat value);
  bool Grayscale() const { return FPixelFormat == jf8Bit; }
  void SetGrayscale(bool value) { SetPixelFormat(value ? jf8Bit : jf24Bit); }
  bool ProgressiveEncoding() const { return FProgressive; }
  void SetProgressiveEncoding(bool value);

  void LoadFromData(const QByteArray& Data) override;
  QByteArray SaveToData() const override;
  QString DefaultExtension() const override { return QStringLiteral("jpg"); }
  QImage ToImage() const override { return FImage; }
  // What the decoder reported about damaged data it worked around while
  // loading (the first warning, and how many there were); empty for clean
  // data. A progressive image with more scans than any encoder writes is
  // refused as an error.
  const QString& DecodeWarning() const { return FWarning; }

 private:
  void Changed();
  QImage FImage;
  QString FWarning;
  mutable QByteArray FData;  // compressed form; empty after a change
  int FQuality = 90;
  TJPEGPixelFormat FPixelFormat = jf24Bit;
  bool FProgressive = false;
};

// Raster pictures kept as decoded pixels and written in their own format
// through Qt's image writers (PNG, icon).
class TRasterGraphic : public TGraphic {
  VELMORA_CLASS(TRasterGraphic, TGraphic)

 public:
  void Assign(TPersistent* Source) override;
  bool Empty() const override { return FImage.isNull(); }
  int Width() const override { return FImage.width(); }
  int Height() const override { return FImage.height(); }
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  void LoadFromData(const QByteArray& Data) override;
  QByteArray SaveToData() const override;
  QImage ToImage() const override { return FImage; }
  void SetImage(const QImage& image);

 protected:
  // The Qt format name ("PNG", "ICO").
  virtual const char* FormatName() const = 0;
  QImage FImage;
};

class TPngImage : public TRasterGraphic {
  VELMORA_CLASS(TPngImage, TRasterGraphic)

 public:
  QString DefaultExtension() const override { return QStringLiteral("png"); }

 protected:
  const char* FormatName() const override { return "PNG"; }
};

class TIcon : public TRasterGraphic {
  VELMORA_CLASS(TIcon, TRasterGraphic)

 public:
  QString DefaultExtension() const override { return QStringLiteral("ico"); }

 protected:
  const char* FormatName() const override { return "ICO"; }
};

// A recorded drawing that plays back onto any canvas at any size. Drawing
// is recorded through TMetafileCanvas. SaveToData writes an EMF or WMF file
// that holds the drawing's pixels as one bitmap record (MetafileWriter.h);
// reading metafile files is not available yet: LoadFromData raises
// EInvalidGraphic.
class TMetafile : public TGraphic {
  VELMORA_CLASS(TMetafile, TGraphic)

 public:
  void Assign(TPersistent* Source) override;
  bool Empty() const override { return FRecording.isNull(); }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  // Saved as an enhanced metafile (EMF) or, when false, as a Windows
  // metafile (WMF).
  bool Enhanced() const { return FEnhanced; }
  void SetEnhanced(bool value) { FEnhanced = value; }

  const QPicture& Recording() const { return FRecording; }
  void SetRecording(const QPicture& recording, int width, int height);

  void LoadFromData(const QByteArray& Data) override;
  QByteArray SaveToData() const override;
  QString DefaultExtension() const override { return QStringLiteral("emf"); }
  QImage ToImage() const override;

  void Draw(QPainter& Painter, const TRect& R) const override;

 private:
  QPicture FRecording;
  int FWidth = 0;
  int FHeight = 0;
  bool FEnhanced = true;
};

// Records drawing into a metafile; the recording reaches the metafile when
// the canvas is freed.
class TMetafileCanvas : public TCanvas {
  VELMORA_CLASS(TMetafileCanvas, TCanvas)

 public:
  // ReferenceDevice is accepted for the platform's signature; recordings are
  // at 96 dots per inch.
  explicit TMetafileCanvas(TMetafile* AMetafile = nullptr, qint64 ReferenceDevice = 0);
  // Hands the recording to the metafile, when the metafile still exists.
  ~TMetafileCanvas() override;

 protected:
  std::unique_ptr<QPainter> CreateHandle() override;
  std::optional<TRect> DeviceBounds() override;

 private:
  // The metafile's handle: a metafile freed before its canvas is not written.
  qint64 FMetafile;
  QPicture FRecording;
};

// Holds one graphic of any class.
class TPicture : public TPersistent {
  VELMORA_CLASS(TPicture, TPersistent)

 public:
  TPicture();
  ~TPicture() override;
  void Assign(TPersistent* Source) override;
  // The component-stream form: a binary value "Data" holding the graphic's
  // class name (one length byte, then the name) and its data (bitmaps and
  // JPEG images behind a 32-bit length). Reading accepts only the graphic
  // classes of this unit; anything else raises EInvalidGraphic.
  void DefineProperties(TFiler* Filer) override;

  TGraphic* Graphic() const { return FGraphic.get(); }
  // Takes a copy of Value (nullptr clears the picture).
  void SetGraphic(TGraphic* Value);
  // The graphic as a bitmap: a picture holding something else is replaced
  // by an empty bitmap, as the platform does.
  TBitmap* Bitmap();
  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }
  void Clear() { SetGraphic(nullptr); }

  // By file extension: bmp, jpg, jpeg, jpe, jfif, png, ico, emf, wmf. An
  // unknown extension raises EInvalidGraphic "Unknown picture file extension (.x)".
  void LoadFromFile(const QString& FileName);
  void SaveToFile(const QString& FileName) const;
  // By the signature of the data from the stream's position.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;

  // The graphic class for data by its first bytes (nullptr when unknown).
  static TClass GraphicClassForData(const QByteArray& Data);
  // The graphic class for a file extension with or without point.
  static TClass GraphicClassForExtension(const QString& Extension);

  // Extra picture format names (file extensions without point) for a graphic
  // class, consulted by GraphicClassForExtension before the built-in ones.
  // Registering a name again replaces its class and description.
  static void RegisterFileFormat(const QString& Extension, const QString& Description, TClass GraphicClass);
  // Removes every extra format name registered for the class.
  static void UnregisterGraphicClass(TClass GraphicClass);
  // The description of an extra format name (empty when not registered).
  static QString FileFormatDescription(const QString& Extension);

  TNotifyEvent OnChange;

 private:
  void GraphicChanged(TObject* Sender);
  void Changed();
  void Adopt(std::unique_ptr<TGraphic> graphic);

  std::unique_ptr<TGraphic> FGraphic;
};

}  // namespace velmora
