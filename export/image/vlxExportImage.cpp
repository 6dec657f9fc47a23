/*
 * Draws the pages of a report into pictures and writes them as BMP, JPEG, TIFF, GIF or EMF. The
 * base class runs the flow: Start checks the target and resets the state, StartPage makes or sizes
 * the picture, ExportObject draws a view and widens the drawn extent, and FinishPage ends the
 * page. With FSeparate a page is written as soon as it ends; otherwise the pages are stacked in
 * one picture, FYOffset moves down after each, and Finish writes the result. The bitmap filters
 * differ only in how Save encodes FBitmap, while the EMF filter replaces the bitmap with a
 * recording and its canvas. FDiv, set by NewPicture, is the scale that drawing, extent and offset
 * share.
 */
#include "export/image/vlxExportImage.h"

#include <algorithm>
#include <utility>

#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "export/image/vlxIMGExportDialog.h"
#include "export/vlxExportErrors.h"
#include "export/vlxImageConverter.h"
#include "platform/base/Files.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/EmfCanvas.h"

namespace velmora {

namespace {

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The value must fit an int, so sums
// over many pages are limited before they come here.
int Rounded(Extended Value)
{
  return int(RoundHalfEven(Value));
}

// "1, 3-5, 8" for the page numbers 1, 3, 4, 5, 8 (in increasing order).
QString PageList(const QList<int>& Pages)
{
  QStringList parts;
  for (qsizetype i = 0; i < Pages.size();) {
    qsizetype j = i;
    // Stretches j to the end of a run of consecutive numbers. In the example above, i = 1 (page 3)
    // moves j to 3 (page 5), which gives "3-5", and the next round starts at index 4.
    while (j + 1 < Pages.size() && Pages[j + 1] == Pages[j] + 1)
      ++j;
    parts << (i == j ? QString::number(Pages[i]) : QStringLiteral("%1-%2").arg(Pages[i]).arg(Pages[j]));
    i = j + 1;
  }
  return parts.join(QStringLiteral(", "));
}

}  // namespace

// ---------------------------------------------------------------- the base

TvlxCustomImageExport::TvlxCustomImageExport(TComponent* AOwner) : TvlxCustomExportFilter(AOwner)
{
  Files = std::make_unique<TStringList>();
}

TvlxCustomImageExport::~TvlxCustomImageExport() = default;

void TvlxCustomImageExport::DeclareProperties(TPublisher& P)
{
  // Public options: reachable by property paths, never stored in templates.
  VELMORA_PROP(Resolution).Stored(false);
  VELMORA_PROP(SeparateFiles).Stored(false);
}

// Fills the dialog from the filter's fields and takes the values back only after mrOk, so
// cancelling the dialog changes nothing. Cancelling the file choice that follows also returns
// mrCancel, but the options are already taken over by then.
TModalResult TvlxCustomImageExport::ShowModal()
{
  // A stream is the target already, so neither options nor a file name are asked for.
  if (Stream) return mrOk;
  TvlxIMGExportDialog dialog(nullptr);
  dialog.SaveDialog1->SetFilter(FilterDesc);
  dialog.SaveDialog1->SetDefaultExt(DefaultExt);
  dialog.Quality->SetEnabled(InheritsFrom(TvlxJPEGExport::StaticClass()));
  dialog.Label2->SetEnabled(dialog.Quality->Enabled());
  dialog.Mono->SetEnabled(!InheritsFrom(TvlxGIFExport::StaticClass()));
  dialog.Quality->SetText(QString::number(FJPEGQuality));
  dialog.Resolution->SetText(QString::number(FResolution));
  dialog.SeparateCB->SetChecked(FSeparate);
  dialog.CropPage->SetChecked(FCrop);
  dialog.Mono->SetChecked(FMonochrome);
  if (OverwritePrompt()) {
    TOpenOptions options = dialog.SaveDialog1->Options();
    options.Include(ofOverwritePrompt);
    dialog.SaveDialog1->SetOptions(options);
  }
  if (SlaveExport) {
    dialog.SeparateCB->SetChecked(false);
    dialog.SeparateCB->SetVisible(false);
  }
  // A name already set wins over one made from the report's name. A slave export shows its own
  // name even when that is empty.
  if (!FileName().isEmpty() || SlaveExport)
    dialog.SaveDialog1->SetFileName(FileName());
  else if (Report)
    dialog.SaveDialog1->SetFileName(
        ChangeFileExt(ExtractFileName(NormalizePathDelimiters(Report->FileName())), DefaultExt));
  if (!PageNumbers.isEmpty()) {
    dialog.PageNumbersE->SetText(PageNumbers);
    dialog.PageNumbersRB->SetChecked(true);
  }

  TModalResult result = dialog.ShowModal();
  if (result != mrOk) return result;
  FJPEGQuality = StrToInt(dialog.Quality->Text());
  FResolution = StrToInt(dialog.Resolution->Text());
  FCrop = dialog.CropPage->Checked();
  FMonochrome = dialog.Mono->Checked();
  FSeparate = dialog.SeparateCB->Checked();
  // Cleared first, so that PageNumbers stays empty unless the page number choice is the one
  // checked.
  PageNumbers.clear();
  CurPage = dialog.CurPageRB->Checked();
  if (!CurPage && dialog.PageNumbersRB->Checked()) PageNumbers = dialog.PageNumbersE->Text();
  // A slave export asks for no file here, because Start makes its name in the temporary folder.
  if (!SlaveExport) {
    if (!DefaultPath().isEmpty()) dialog.SaveDialog1->SetInitialDir(DefaultPath());
    if (dialog.SaveDialog1->Execute())
      SetFileName(dialog.SaveDialog1->FileName());
    else
      result = mrCancel;
  }
  return result;
}

// Returns false when there is neither a file name nor a stream to write to. A stacked export gets
// its picture here, a separate one in StartPage.
bool TvlxCustomImageExport::Start()
{
  // Checked before NewPicture, which derives the bitmap's scale from the resolution; 0 would
  // shrink everything to nothing.
  if (FResolution <= 0)
    throw EImageExportError(QStringLiteral("The resolution must be at least 1 dpi (%1)").arg(FResolution));
  if (SlaveExport) {
    // Only the name of the report's file: the picture stays in the
    // temporary folder whatever that name holds.
    const QString reportName =
        Report ? ExtractFileName(NormalizePathDelimiters(Report->FileName())) : QString();
    // "." and ".." name folders, not files, so they are treated like a missing report name.
    if (!reportName.isEmpty() && reportName != QLatin1String("..") && reportName != QLatin1String(".")) {
      SetFileName(ChangeFileExt(vlxSystemTempFolder() + reportName, DefaultExt));
    } else {
      const QString reserved = vlxNewTempFileName();
      DeleteFile(reserved);
      SetFileName(ChangeFileExt(reserved, DefaultExt));
    }
    // Separate files would add a page suffix to the name set above.
    FSeparate = false;
  }
  // Clears what an earlier run left: page count, offset, cut pages and file list would otherwise
  // carry over into this one.
  CurPage = false;
  FCurrentPage = 0;
  FYOffset = 0;
  FPagesCut.clear();
  FStackedWidth = 0;
  Files->Clear();
  if (!FSeparate) {
    // Empty for now, but it sets FDiv. The first StartPage gives it its size, once a page is at
    // hand to measure.
    NewPicture(0, 0);
    FMaxX = FMaxY = 0;
    FFirstPage = true;
  }
  // Only a name without a folder is moved to the default path. This comes before the check below,
  // so that the check sees the name in full.
  if (!Stream && !FileName().isEmpty() && ExtractFilePath(FileName()).isEmpty() && !DefaultPath().isEmpty())
    SetFileName(IncludeTrailingPathDelimiter(DefaultPath()) + FileName());
  // A name that is no file to write (a pipe, a device) is refused as it
  // is, before a picture goes to that name with the filter's extension.
  if (!Stream && !FileName().isEmpty()) CheckSaveTarget(FileName());
  return !FileName().isEmpty() || Stream;
}

void TvlxCustomImageExport::NewPicture(int Width, int Height)
{
  FBitmap = std::make_unique<TBitmap>();
  // Must be read before PictureScale is called, which divides by it.
  FCurrentRes = FBitmap->Canvas()->Font()->PixelsPerInch();
  FDiv = PictureScale();
  FBitmap->Canvas()->Brush()->SetColor(clWhite);
  FBitmap->SetMonochrome(FMonochrome);
  FBitmap->SetSize(Width, Height);
}

// Pixels per report unit. With 300 dpi and a font resolution of 96 it is 3.125, so a length of 100
// becomes 312.5 and rounds to 312.
Extended TvlxCustomImageExport::PictureScale() const
{
  return Extended(FResolution) / FCurrentRes;
}

// The stacked picture is as wide as the widest page and as tall as all pages together. Two pages
// of 800 x 1000 at FDiv 2 give 1600 x 4000, if the limits allow it.
TSize TvlxCustomImageExport::StackedSize(TvlxComponent*, int)
{
  // Every page of the prepared report, not only the exported ones.
  Extended width = 0, height = 0;
  TvlxCustomPreviewPages* pages = Report ? Report->PreviewPages() : nullptr;
  const int count = pages ? pages->Count() : 0;
  for (int i = 0; i < count; ++i) {
    const TPoint size = pages->GetPageSize(i);
    width = std::max<Extended>(width, size.X);
    height += size.Y;
  }
  // Limited while still floating point, so that a huge total cannot overflow the int. The width is
  // settled first because the height limit depends on it, and it is kept for the message in
  // ReportPagesCut.
  const int side = Rounded(std::min<Extended>(width * FDiv, vlxMaxImageSide));
  FStackedWidth = side;
  return {side, Rounded(std::min<Extended>(height * FDiv, StackedHeightLimit(side)))};
}

// If the pixel limit were 1,000,000, a width of 2,000 would leave a height of 500, or less if the
// side limit is smaller. A width of 0 is not divided by; then the side limit alone applies.
int TvlxCustomImageExport::StackedHeightLimit(int Width)
{
  // A wide picture is less tall: it stays within the pixels a bitmap may
  // have.
  return Width > 0 ? int(std::min<qint64>(vlxMaxImageSide, kMaxImagePixels / Width)) : vlxMaxImageSide;
}

// This, DropPicture, PictureSize and SetPictureSize are what the page flow uses to reach the
// picture. TvlxEMFExport has its own versions for its recording.
bool TvlxCustomImageExport::HasPicture() const
{
  return bool(FBitmap);
}

void TvlxCustomImageExport::DropPicture()
{
  FBitmap.reset();
}

TSize TvlxCustomImageExport::PictureSize() const
{
  return FBitmap ? TSize{FBitmap->Width(), FBitmap->Height()} : TSize{0, 0};
}

void TvlxCustomImageExport::StartPage(TvlxComponent* Page, int Index)
{
  // Counts the pages exported, not their place in the report: pages 3 and 5 are 1 and 2 here. Save
  // uses the count as the file suffix.
  ++FCurrentPage;
  const int width = Rounded(Page->Width() * PictureScale());
  const int height = Rounded(Page->Height() * PictureScale());
  if (FSeparate) {
    NewPicture(width, height);
    FMaxX = FMaxY = 0;
    // The minimum starts at the far edge and the maximum at 0, so the first view sets both. If no
    // view is drawn they stay crossed, and cropping leaves the picture whole.
    FMinX = PictureSize().cx;
    FMinY = PictureSize().cy;
    return;
  }
  // Only the first page sizes a stacked picture; sizing again later would disturb pages already
  // drawn.
  if (FFirstPage) {
    const TSize size = StackedSize(Page, Index);
    SetPictureSize(size.cx, size.cy);
    FMinX = PictureSize().cx;
    FMinY = PictureSize().cy;
    FFirstPage = false;
  }
  // A page that does not fit into the picture whole is cut off: listed.
  if (FYOffset + height > PictureSize().cy || width > PictureSize().cx) FPagesCut.append(Index + 1);
}

void TvlxCustomImageExport::SetPictureSize(int Width, int Height)
{
  FBitmap->SetSize(Width, Height);
}

void TvlxCustomImageExport::ExportObject(TvlxComponent* Obj)
{
  if (!Obj || !Obj->InheritsFrom(TvlxView::StaticClass())) return;
  auto* view = static_cast<TvlxView*>(Obj);
  if (!view->Printable() && !FExportNotPrintable) return;
  // The page background is drawn but not measured. Otherwise the extent would cover the whole page
  // and cropping would remove nothing.
  if (view->Name() != QLatin1String("_pagebackground")) {
    FMinX = std::min(FMinX, Rounded(view->AbsLeft() * FDiv));
    FMinY = std::min(FMinY, Rounded(view->AbsTop() * FDiv) + FYOffset);
    // The maximum lies one past the rounded edge. A view at 10 with width 20 and FDiv 2 spans 20
    // to 61, so its last pixel at 60 survives the crop.
    FMaxX = std::max(FMaxX, Rounded((view->AbsLeft() + view->Width()) * FDiv) + 1);
    FMaxY = std::max(FMaxY, Rounded((view->AbsTop() + view->Height()) * FDiv) + FYOffset + 1);
  }
  DrawView(view);
}

void TvlxCustomImageExport::DrawView(TvlxComponent* View)
{
  // FYOffset puts the view below the pages already stacked; with separate files it stays 0.
  static_cast<TvlxView*>(View)->Draw(FBitmap->Canvas(), FDiv, FDiv, 0, FYOffset);
}

void TvlxCustomImageExport::FinishPage(TvlxComponent* Page, int)
{
  if (auto* page = dynamic_cast<TvlxReportPage*>(Page)) {
    FPaperWidth = page->PaperWidth();
    FPaperHeight = page->PaperHeight();
  }
  // A separate picture is complete now and is written and freed. A stacked one only moves the
  // offset to where the next page begins.
  if (FSeparate)
    FinishExport();
  else
    FYOffset += Rounded(Page->Height() * FDiv);
}

void TvlxCustomImageExport::Finish()
{
  // A failed export (not a quiet stop) writes no picture of what it drew.
  if (!FSeparate && HasPicture() && !vlxExportFailureInFlight()) FinishExport();
  // Freed before the cut pages are reported, because ReportError may throw.
  DropPicture();
  ReportPagesCut();
}

void TvlxCustomImageExport::ReportPagesCut()
{
  if (FPagesCut.isEmpty()) return;
  // The list is emptied before reporting, so a throw from ReportError does not leave the same
  // pages to be reported again.
  const QList<int> pages = std::exchange(FPagesCut, {});
  // FStackedWidth is still 0 when the base StackedSize has not run, as in the EMF filter. The
  // limit is then the side limit, and the second wording is used.
  const int tallest = StackedHeightLimit(FStackedWidth);
  const QString limit =
      tallest < vlxMaxImageSide
          ? QStringLiteral("at most %1 pixels high at its width of %2").arg(tallest).arg(FStackedWidth)
          : QStringLiteral("at most %1 pixels a side").arg(vlxMaxImageSide);
  const QString message = pages.size() == 1
                              ? QStringLiteral(
                                    "Page %1 does not fit into the picture (%2) and is cut off; "
                                    "export it with separate files or at a lower resolution")
                              : QStringLiteral(
                                    "Pages %1 do not fit into the picture (%2) and are cut off; "
                                    "export them with separate files or at a lower resolution");
  ReportError(message.arg(PageList(pages), limit));
}

void TvlxCustomImageExport::CropPicture()
{
  if (!FCrop) return;
  // Views may reach beyond the page, so the extent is limited to the bitmap. Right and bottom are
  // exclusive: 20 to 61 gives a width of 41.
  const int right = std::min(FMaxX, FBitmap->Width()), bottom = std::min(FMaxY, FBitmap->Height());
  const int left = std::max(0, FMinX), top = std::max(0, FMinY);
  // A page without objects keeps its whole picture.
  if (right <= left || bottom <= top) return;
  FBitmap->SetImage(FBitmap->Image().copy(left, top, right - left, bottom - top));
}

void TvlxCustomImageExport::FinishExport()
{
  // Frees the bitmap on every way out, also when Save throws, so no picture is left over for
  // Finish to write again.
  struct TFree {
    std::unique_ptr<TBitmap>& Bitmap;
    ~TFree() { Bitmap.reset(); }
  } free{FBitmap};
  if (!FBitmap) return;
  CropPicture();
  // ThresholdDither turns each pixel into the nearer of black and white rather than into a dot
  // pattern. The image goes back to 32 bits but keeps just those two colours.
  if (FMonochrome) {
    // The pixels drawn in colour become black and white, as a one-bit
    // device would have drawn them.
    FBitmap->SetImage(FBitmap->Image()
                          .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                          .convertToFormat(QImage::Format_RGB32));
  }
  Save();
}

// Sets only the suffix that PictureFileName needs. The bitmap filters call this first in their own
// Save and then write the picture.
void TvlxCustomImageExport::Save()
{
  FFileSuffix = FSeparate ? QStringLiteral(".%1").arg(FCurrentPage) : QString();
}

QString TvlxCustomImageExport::PictureFileName() const
{
  // The suffix goes before the filter's own extension: "out.jpg" becomes "out.2.jpg" for the
  // second separate page. Any other extension in the chosen name is replaced.
  return ChangeFileExt(FileName(), FFileSuffix + DefaultExt);
}

void TvlxCustomImageExport::WritePicture(const QByteArray& Bytes)
{
  // Separate pictures sent to a stream follow one another in it, and Files stays empty.
  if (Stream) {
    Stream->WriteBytes(Bytes);
    return;
  }
  const QString name = PictureFileName();
  SaveFileAtomic(name, Bytes);
  // Added after the save, so a file whose save threw is not listed.
  Files->Add(name);
}

// Without a report the message goes to Errors, or is thrown if there is no such list. With a
// report it is recorded first, and the silent mode then decides whether it is also shown or
// thrown. Callers must expect both a return and an exception.
void TvlxCustomImageExport::ReportError(const QString& Message)
{
  if (!Report) {
    if (!Errors) throw EImageExportError(Message);
    Errors->Add(Message);
    return;
  }
  Report->Errors()->Add(Message);
  switch (Report->EngineOptions()->NewSilentMode()) {
    case simMessageBoxes:
      vlxShowErrorBox(Message);
      break;
    case simSilent:
      break;
    case simReThrow:
      throw EImageExportError(Message);
  }
}

// Runs one encoder and passes its failures to ReportError, so that the export may go on with the
// next page if the silent mode allows it.
void TvlxCustomImageExport::SaveReportingErrors(void (TvlxCustomImageExport::*Write)())
{
  try {
    (this->*Write)();
  } catch (const EImageExportError&) {
    // Passed on as it is; the handler below would report it a second time or keep it from the
    // caller.
    throw;
  } catch (const Exception& e) {
    ReportError(e.Message());
  }
}

// ---------------------------------------------------------------- the filters

TvlxBMPExport::TvlxBMPExport(TComponent* AOwner) : TvlxCustomImageExport(AOwner)
{
  FilterDesc = vlxResourceText(QStringLiteral("BMPexportFilter"), QStringLiteral("BMP image (*.bmp)|*.bmp"));
  DefaultExt = QStringLiteral(".bmp");
}

void TvlxBMPExport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(CropImages).Default(false);
  VELMORA_PROP(Monochrome).Default(false);
}

QString TvlxBMPExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("BMPexport"), QStringLiteral("BMP image"));
}

void TvlxBMPExport::Save()
{
  TvlxCustomImageExport::Save();
  WritePicture(FBitmap->SaveToData());
}

TvlxJPEGExport::TvlxJPEGExport(TComponent* AOwner) : TvlxCustomImageExport(AOwner)
{
  FilterDesc =
      vlxResourceText(QStringLiteral("JPEGexportFilter"), QStringLiteral("Jpeg image (*.jpg)|*.jpg"));
  DefaultExt = QStringLiteral(".jpg");
}

void TvlxJPEGExport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(CropImages).Default(false);
  VELMORA_PROP(Monochrome).Default(false);
  VELMORA_PROP(JPEGQuality).Default(90);
}

QString TvlxJPEGExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("JPEGexport"), QStringLiteral("JPEG image"));
}

void TvlxJPEGExport::Save()
{
  TvlxCustomImageExport::Save();
  // The cast makes the derived method fit the base parameter type. The call is valid because this
  // object is a TvlxJPEGExport; the TIFF and GIF filters do the same.
  SaveReportingErrors(static_cast<void (TvlxCustomImageExport::*)()>(&TvlxJPEGExport::WriteJPEG));
}

void TvlxJPEGExport::WriteJPEG()
{
  TJPEGImage jpeg;
  jpeg.Assign(FBitmap.get());
  // Set before SaveToData, which does the encoding with this quality.
  jpeg.SetCompressionQuality(FJPEGQuality);
  WritePicture(jpeg.SaveToData());
}

TvlxTIFFExport::TvlxTIFFExport(TComponent* AOwner) : TvlxCustomImageExport(AOwner)
{
  FilterDesc =
      vlxResourceText(QStringLiteral("TIFFexportFilter"), QStringLiteral("Tiff image (*.tif)|*.tif"));
  DefaultExt = QStringLiteral(".tif");
}

void TvlxTIFFExport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(CropImages).Default(false);
  VELMORA_PROP(Monochrome).Default(false);
  VELMORA_PROP(MultiImage).Default(false);
}

QString TvlxTIFFExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("TIFFexport"), QStringLiteral("TIFF image"));
}

void TvlxTIFFExport::Save()
{
  TvlxCustomImageExport::Save();
  SaveReportingErrors(static_cast<void (TvlxCustomImageExport::*)()>(&TvlxTIFFExport::WriteTIFFFile));
}

// The file is built in memory and handed over in one piece, so a failure while encoding leaves no
// partial output. WriteGIF works the same way.
void TvlxTIFFExport::WriteTIFFFile()
{
  TMemoryStream tiff;
  WriteTIFF(tiff, FBitmap.get(), true, FMultiImage);
  WritePicture(tiff.Bytes());
}

TvlxGIFExport::TvlxGIFExport(TComponent* AOwner) : TvlxCustomImageExport(AOwner)
{
  FilterDesc = vlxResourceText(QStringLiteral("GifexportFilter"), QStringLiteral("Gif file (*.gif)|*.gif"));
  DefaultExt = QStringLiteral(".gif");
}

void TvlxGIFExport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(CropImages).Default(false);
  VELMORA_PROP(Monochrome).Default(false);
}

QString TvlxGIFExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("GIFexport"), QStringLiteral("Gif image"));
}

void TvlxGIFExport::Save()
{
  TvlxCustomImageExport::Save();
  SaveReportingErrors(static_cast<void (TvlxCustomImageExport::*)()>(&TvlxGIFExport::WriteGIF));
}

void TvlxGIFExport::WriteGIF()
{
  TMemoryStream gif;
  vlxSaveBitmapAsGIF(gif, *FBitmap);
  WritePicture(gif.Bytes());
}

// ---------------------------------------------------------------- the metafile

TvlxEMFExport::TvlxEMFExport(TComponent* AOwner) : TvlxCustomImageExport(AOwner)
{
  FilterDesc = vlxResourceText(QStringLiteral("EMFexportFilter"), QStringLiteral("EMF image (*.emf)|*.emf"));
  DefaultExt = QStringLiteral(".emf");
}

TvlxEMFExport::~TvlxEMFExport() = default;

void TvlxEMFExport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(CropImages).Default(false);
}

QString TvlxEMFExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("EMFexport"), QStringLiteral("EMF image"));
}

void TvlxEMFExport::NewPicture(int Width, int Height)
{
  // The old canvas draws into the old recording, so it has to go before that recording is
  // replaced.
  FMetafileCanvas.reset();
  FMetafile = std::make_unique<TEmfRecording>(Width, Height);
  FMetafile->SetFineness(Fineness);
  FMetafileCanvas = std::make_unique<TEmfCanvas>(FMetafile.get());
  FMetafileCanvas->Brush()->SetColor(clWhite);
  // The scale is fixed, so the resolution setting does not change the size at which views are
  // recorded.
  FDiv = MetafileScale;
}

TSize TvlxEMFExport::PictureSize() const
{
  return FMetafile ? TSize{FMetafile->Width(), FMetafile->Height()} : TSize{0, 0};
}

void TvlxEMFExport::SetPictureSize(int Width, int Height)
{
  FMetafile->SetSize(Width, Height);
}

// Takes the pages to be as tall as this first one: three pages of 1000 at a scale of 1 give 3000,
// up to the side limit. Without prepared pages it counts one.
TSize TvlxEMFExport::StackedSize(TvlxComponent* Page, int)
{
  const int count = Report && Report->PreviewPages() ? Report->PreviewPages()->Count() : 1;
  const int width = std::max(FMetafile->Width(), Rounded(Page->Width() * MetafileScale));
  const int height = Rounded(std::min<Extended>(count * Page->Height() * MetafileScale, vlxMaxImageSide));
  return {width, height};
}

void TvlxEMFExport::DrawView(TvlxComponent* View)
{
  // The recording works in units finer than the picture's, so scale and offset are multiplied
  // alike. With a Fineness of 10, an offset of 500 is drawn at 5000; leaving one out would shift
  // the pages against their contents.
  static_cast<TvlxView*>(View)->Draw(FMetafileCanvas.get(), FDiv * Fineness, FDiv * Fineness, 0,
                                     FYOffset * Fineness);
}

bool TvlxEMFExport::HasPicture() const
{
  return bool(FMetafile);
}

void TvlxEMFExport::DropPicture()
{
  // The canvas goes first: it points to the recording and completes it when freed, so the
  // recording must still exist.
  FMetafileCanvas.reset();
  FMetafile.reset();
}

void TvlxEMFExport::FinishExport()
{
  struct TFree {
    TvlxEMFExport& Export;
    ~TFree() { Export.DropPicture(); }
  } free{*this};
  if (!FMetafile) return;
  // Cropping moves the recording's origin and shrinks its size instead of copying pixels. As with
  // a bitmap, an empty extent leaves the picture whole.
  if (FCrop) {
    const int right = std::min(FMaxX, FMetafile->Width()), bottom = std::min(FMaxY, FMetafile->Height());
    const int left = std::max(0, FMinX), top = std::max(0, FMinY);
    if (right > left && bottom > top) {
      FMetafile->SetOrigin(left, top);
      FMetafile->SetSize(right - left, bottom - top);
    }
  }
  // Called by name for the file suffix, because this class's own Save does not set it.
  TvlxCustomImageExport::Save();
  // Freeing the canvas completes the recording.
  FMetafileCanvas.reset();
  Save();
}

// Needs a completed recording, so FinishExport frees the canvas before calling it.
void TvlxEMFExport::Save()
{
  WritePicture(FMetafile->SaveToData());
}

}  // namespace velmora
