// The image exports: prepared pages as pictures. The BMP, JPEG, TIFF and GIF
// exports draw the objects of the pages onto a bitmap at a chosen
// resolution, one bitmap per page (separate files) or one tall bitmap with
// the pages stacked, optionally cropped to the area the objects cover; the
// EMF export records the same drawing as a vector metafile.
//
// A stacked picture has at most 30,000 pixels a side, and a wide one is
// less tall so that it stays within the pixels a bitmap may have; pages
// that do not fit into it whole are listed in an error (as the report's
// silent mode says) instead of being cut off without a word.
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "core/vlxContracts.h"
#include "platform/base/Exceptions.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

class TEmfCanvas;
class TEmfRecording;
class TStream;

// An error of the export raised again because the report's silent mode
// says so (it is in the report's errors already).
VELMORA_DECLARE_EXCEPTION(EImageExportError, Exception)

// The largest side of a stacked picture, in pixels.
inline constexpr int vlxMaxImageSide = 30000;

class TvlxCustomImageExport : public TvlxCustomExportFilter {
  VELMORA_CLASS(TvlxCustomImageExport, TvlxCustomExportFilter)

 public:
  explicit TvlxCustomImageExport(TComponent* AOwner);
  ~TvlxCustomImageExport() override;
  static void DeclareProperties(TPublisher& P);

  // The options dialog (TvlxIMGExportDialog), then the save dialog (not for
  // a slave export); OK at once for a caller's Stream.
  TModalResult ShowModal() override;
  bool Start() override;
  void StartPage(TvlxComponent* Page, int Index) override;
  void ExportObject(TvlxComponent* Obj) override;
  void FinishPage(TvlxComponent* Page, int Index) override;
  void Finish() override;

  bool CropImages() const { return FCrop; }
  void SetCropImages(bool Value) { FCrop = Value; }
  int JPEGQuality() const { return FJPEGQuality; }
  void SetJPEGQuality(int Value) { FJPEGQuality = Value; }
  bool Monochrome() const { return FMonochrome; }
  void SetMonochrome(bool Value) { FMonochrome = Value; }
  int Resolution() const { return FResolution; }
  void SetResolution(int Value) { FResolution = Value; }
  bool SeparateFiles() const { return FSeparate; }
  void SetSeparateFiles(bool Value) { FSeparate = Value; }
  // The image exports' own option: it hides the filter option of the same
  // name, which setting by name (templates, property paths) reaches.
  bool ExportNotPrintable() const { return FExportNotPrintable; }
  void SetExportNotPrintable(bool Value) { FExportNotPrintable = Value; }

  // Paper size in millimetres of the last finished page.
  Extended PaperWidth() const { return FPaperWidth; }
  Extended PaperHeight() const { return FPaperHeight; }
  // Where errors go when there is no report (tests, callers of their own).
  TStrings* Errors = nullptr;

 protected:
  // Writes the finished picture; the base only sets FFileSuffix.
  virtual void Save();
  // Crops, saves and frees the picture.
  virtual void FinishExport();
  // A new picture (bitmap, or metafile for the EMF export) of the given size.
  virtual void NewPicture(int Width, int Height);
  virtual bool HasPicture() const;
  virtual void DropPicture();
  virtual TSize PictureSize() const;
  virtual void SetPictureSize(int Width, int Height);
  // Cuts the bitmap to the used area when CropImages is set.
  void CropPicture();
  // The scale from report pixels to picture pixels.
  virtual Extended PictureScale() const;
  // The picture's size on the first page of a stacked export.
  virtual TSize StackedSize(TvlxComponent* Page, int Index);
  // The tallest stacked bitmap of that width: at most vlxMaxImageSide, and
  // at most kMaxImagePixels in all.
  static int StackedHeightLimit(int Width);
  virtual void DrawView(TvlxComponent* View);
  // The file the picture goes to: FileName with its extension replaced by
  // FFileSuffix and the filter's extension.
  QString PictureFileName() const;
  // Writes Bytes to the caller's Stream or to the picture's file (listed in
  // Files).
  void WritePicture(const QByteArray& Bytes);
  // Lists the error in the report's errors and shows it or raises it again
  // (EImageExportError) as the report's NewSilentMode says.
  void ReportError(const QString& Message);
  // Runs Save, reporting every error as the silent mode says (TIFF, JPEG
  // and GIF).
  void SaveReportingErrors(void (TvlxCustomImageExport::*Write)());

  std::unique_ptr<TBitmap> FBitmap;
  bool FCrop = false;
  int FCurrentPage = 0;
  int FJPEGQuality = 90;
  int FMaxX = 0, FMaxY = 0, FMinX = 0, FMinY = 0;
  bool FMonochrome = false;
  int FResolution = 96;
  int FCurrentRes = 96;
  bool FSeparate = true;
  int FYOffset = 0;
  QString FFileSuffix;
  bool FFirstPage = true;
  bool FExportNotPrintable = false;
  Extended FPaperWidth = 0, FPaperHeight = 0;
  Extended FDiv = 1;
  // The width of the stacked bitmap (0 before it is made, and for a
  // metafile).
  int FStackedWidth = 0;

 private:
  // The numbers of pages that did not fit into the stacked picture.
  QList<int> FPagesCut;
  void ReportPagesCut();
};

class TvlxBMPExport : public TvlxCustomImageExport {
  VELMORA_CLASS(TvlxBMPExport, TvlxCustomImageExport)

 public:
  explicit TvlxBMPExport(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() override;

 protected:
  void Save() override;
};

class TvlxJPEGExport : public TvlxCustomImageExport {
  VELMORA_CLASS(TvlxJPEGExport, TvlxCustomImageExport)

 public:
  explicit TvlxJPEGExport(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() override;

 protected:
  void Save() override;

 private:
  void WriteJPEG();
};

class TvlxTIFFExport : public TvlxCustomImageExport {
  VELMORA_CLASS(TvlxTIFFExport, TvlxCustomImageExport)

 public:
  explicit TvlxTIFFExport(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() override;

  bool MultiImage() const { return FMultiImage; }
  void SetMultiImage(bool Value) { FMultiImage = Value; }

  // Appends the bitmap to the stream as one image, or with MultiImage as
  // one image per page-sized piece, each linked into the chain of
  // directories (vlxTIFFWriter.cpp). A bitmap without pixels writes nothing.
  void WriteTIFF(TStream& Stream, TBitmap* Bitmap, bool FirstImage, bool MultiImage);

 protected:
  void Save() override;

 private:
  void WriteTIFFFile();
  bool FMultiImage = false;
};

class TvlxGIFExport : public TvlxCustomImageExport {
  VELMORA_CLASS(TvlxGIFExport, TvlxCustomImageExport)

 public:
  explicit TvlxGIFExport(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() override;

 protected:
  void Save() override;

 private:
  void WriteGIF();
};

class TvlxEMFExport : public TvlxCustomImageExport {
  VELMORA_CLASS(TvlxEMFExport, TvlxCustomImageExport)

 public:
  explicit TvlxEMFExport(TComponent* AOwner);
  ~TvlxEMFExport() override;
  static void DeclareProperties(TPublisher& P);
  QString GetDescription() override;

  // The scale from report pixels to metafile units.
  static constexpr Extended MetafileScale = 0.911;
  // The views draw in quarters of a unit (TEmfRecording::SetFineness).
  static constexpr int Fineness = 4;

 protected:
  void Save() override;
  void FinishExport() override;
  void NewPicture(int Width, int Height) override;
  Extended PictureScale() const override { return MetafileScale; }
  TSize StackedSize(TvlxComponent* Page, int Index) override;
  void DrawView(TvlxComponent* View) override;
  bool HasPicture() const override;
  void DropPicture() override;
  TSize PictureSize() const override;
  void SetPictureSize(int Width, int Height) override;

 private:
  std::unique_ptr<TEmfRecording> FMetafile;
  std::unique_ptr<TEmfCanvas> FMetafileCanvas;
};

}  // namespace velmora
