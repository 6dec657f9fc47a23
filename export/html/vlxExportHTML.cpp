/*
 * Turns the pages of a report into HTML, as one document or as one file per page, with a navigator
 * and a frame set where wanted. Start fixes the file names and link prefixes and creates one of
 * two matrices, ExportObject fills it view by view, and FinishPage either writes the page at once
 * or adds it to the paged matrix, which Finish then writes. File output goes through WriteFile,
 * which keeps the Files list and FWriteFailed in step with what was written; Finish uses that flag
 * to remove a folder made for a failed export.
 */
#include "export/html/vlxExportHTML.h"

#include <algorithm>
#include <exception>

#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "export/html/vlxExportHTMLDialog.h"
#include "export/html/vlxHTMLNavigator.h"
#include "export/html/vlxHTMLPageWriter.h"
#include "export/vlxExportErrors.h"
#include "export/vlxExportMatrix.h"
#include "export/vlxExportPagedMatrix.h"
#include "export/vlxSlaveExport.h"
#include "platform/base/Files.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {

QString HTMLExtension()
{
  return vlxResourceText(QStringLiteral("8211"), QStringLiteral(".html"));
}

}  // namespace

TvlxHTMLExport::TvlxHTMLExport(TComponent* AOwner)
    : TvlxCustomExportFilter(AOwner),
      FHTMLDocumentBegin(std::make_unique<TStringList>()),
      FHTMLDocumentBody(std::make_unique<TStringList>()),
      FHTMLDocumentEnd(std::make_unique<TStringList>())
{
  FilterDesc = vlxResourceText(QStringLiteral("8210"), QStringLiteral("HTML file (*.html)|*.html"));
  DefaultExt = HTMLExtension();
  Files = std::make_unique<TStringList>();
  FHTMLDocumentBegin->Add(
      QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"));
  FHTMLDocumentBegin->Add(QStringLiteral("<html><head>"));
  FHTMLDocumentBegin->Add(
      QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
  FHTMLDocumentBegin->Add(
      QStringLiteral("<meta name=Generator content=\"%1\">").arg(QLatin1String(vlxHTMLGenerator)));
  FHTMLDocumentEnd->Add(QStringLiteral("</body></html>"));
}

TvlxHTMLExport::~TvlxHTMLExport() = default;

void TvlxHTMLExport::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(ExportStyles).Default(true);
  VELMORA_PROP(ExportPictures).Default(true);
  VELMORA_PROP(PictureType).Default(gpPNG);
  VELMORA_PROP(FixedWidth).Default(true);
  VELMORA_PROP(Centered).Default(false);
  VELMORA_PROP(Multipage).Default(false);
  VELMORA_PROP(Navigator).Default(false);
  VELMORA_PROP(PicsInSameFolder).Default(false);
  VELMORA_PROP(AbsLinks).Default(false);
  VELMORA_PROP(Background).Default(false);
  VELMORA_PROP(EmptyLines).Default(true);
  VELMORA_PROP(OpenAfterExport).Default(false);
  VELMORA_PROP(Print).Default(false);
  VELMORA_PROP(URLTarget);
  VELMORA_PROP(HTMLDocumentBegin);
  VELMORA_PROP(HTMLDocumentBody);
  VELMORA_PROP(HTMLDocumentEnd);
  VELMORA_PROP(MozillaFrames).Default(false);
}

void TvlxHTMLExport::SetHTMLDocumentBegin(TStringList* Value)
{
  FHTMLDocumentBegin->Assign(Value);
}

void TvlxHTMLExport::SetHTMLDocumentBody(TStringList* Value)
{
  FHTMLDocumentBody->Assign(Value);
}

void TvlxHTMLExport::SetHTMLDocumentEnd(TStringList* Value)
{
  FHTMLDocumentEnd->Assign(Value);
}

QString TvlxHTMLExport::GetDescription()
{
  return vlxResourceText(QStringLiteral("HTMLexport"), QStringLiteral("HTML file"));
}

// ---------------------------------------------------------------- the dialog

TModalResult TvlxHTMLExport::ShowModal()
{
  // Output to a stream skips the dialog; Start forces multi-page output, pictures and the
  // navigator off in that case.
  if (Stream) return mrOk;
  TvlxHTMLExportDialog dialog(nullptr);
  if (SlaveExport) {
    // Runs before the controls are filled, so that they show the forced values.
    SlaveSettings();
    dialog.OpenCB->SetVisible(false);
    for (TCheckBox* box : {dialog.MultipageCB, dialog.BackgrCB, dialog.NavigatorCB, dialog.PicsSameCB})
      box->SetEnabled(false);
  }
  dialog.ShowFilterSettings(*this);
  dialog.StylesCB->SetChecked(FExportStyles);
  dialog.PFormatCB->SetItemIndex(!FExportPictures        ? TvlxHTMLExportDialog::PictureNone
                                 : FPictureType == gpBMP ? TvlxHTMLExportDialog::PictureBMP
                                 : FPictureType == gpGIF ? TvlxHTMLExportDialog::PictureGIF
                                                         : TvlxHTMLExportDialog::PictureJPEG);
  dialog.PicsSameCB->SetChecked(FPicsInSameFolder);
  dialog.FixWidthCB->SetChecked(FFixedWidth);
  dialog.NavigatorCB->SetChecked(FNavigator);
  dialog.MultipageCB->SetChecked(FMultipage);
  dialog.BackgrCB->SetChecked(FBackground);
  dialog.OpenCB->SetChecked(FOpenAfterExport);

  // Any other result leaves before the controls are read back into the filter.
  if (const TModalResult result = dialog.ShowModal(); result != mrOk) return result;
  FExportStyles = dialog.StylesCB->Checked();
  const int format = dialog.PFormatCB->ItemIndex();
  FExportPictures = format != TvlxHTMLExportDialog::PictureNone;
  FPictureType = format == TvlxHTMLExportDialog::PictureJPEG  ? gpJPG
                 : format == TvlxHTMLExportDialog::PictureBMP ? gpBMP
                 : format == TvlxHTMLExportDialog::PictureGIF ? gpGIF
                                                              : gpPNG;
  FPicsInSameFolder = dialog.PicsSameCB->Checked();
  FFixedWidth = dialog.FixWidthCB->Checked();
  FNavigator = dialog.NavigatorCB->Checked();
  FMultipage = dialog.MultipageCB->Checked();
  FBackground = dialog.BackgrCB->Checked();
  FOpenAfterExport = !SlaveExport && dialog.OpenCB->Checked();
  return dialog.TakeFilterSettings(*this);
}

// ---------------------------------------------------------------- starting

void TvlxHTMLExport::SlaveSettings()
{
  // Applied in ShowModal and again in Start, which also covers an export without a dialog.
  // Pictures go beside the file, so WorkOutFileNames creates no folder for a slave export.
  FOpenAfterExport = FNavigator = FMultipage = FBackground = false;
  FExportPictures = FPicsInSameFolder = true;
  SetFileName(vlxSlaveFileName(*this, HTMLExtension()));
}

// For out/report.html the name is report.html, the folder out/, the same-folder prefix "report."
// and the folder name report.files. Page 3 then becomes out/report.3.html or
// out/report.files/3.html.
void TvlxHTMLExport::WorkOutFileNames()
{
  const QString fileName = NormalizePathDelimiters(FileName());
  FExportName = ExtractFileName(fileName);
  FExportFolder = ExtractFilePath(fileName);
  const QString sameFolderPrefix = ChangeFileExt(FExportName, QStringLiteral("."));
  const QString folderName = ChangeFileExt(FExportName, QStringLiteral(".files"));
  if (FPicsInSameFolder) {
    // Not a folder here but the start of a file name; WritePageFile and Finish append the rest
    // directly, so the same code serves both cases.
    FPicturesFolder = FExportFolder + sameFolderPrefix;
  } else {
    FPicturesFolder = IncludeTrailingPathDelimiter(FExportFolder + folderName);
    // Asked before ForceDirectories makes the folder; afterwards it would exist in any case, and
    // RemoveCreatedFolder could not tell a new folder from one that was there before.
    FFolderCreated = !DirectoryExists(FPicturesFolder);
    ForceDirectories(FPicturesFolder);
  }
  // Links are relative to the file that holds them, unless AbsLinks gives a single document the
  // full path. With a separate folder, page files and main.html lie inside it and need no prefix,
  // while a single document without navigator lies beside it and needs report.files/.
  if (FPicsInSameFolder)
    FPageLinkPrefix = sameFolderPrefix;
  else if (FMultipage)
    FPageLinkPrefix.clear();
  else if (FAbsLinks)
    FPageLinkPrefix = FExportFolder + folderName + u'/';
  else if (FNavigator)
    FPageLinkPrefix.clear();
  else
    FPageLinkPrefix = folderName + u'/';
  // The frame set is the named file itself, outside the folder, so its links need the folder name
  // even when the pages' own links do not.
  FFrameLinkPrefix = FPicsInSameFolder ? sameFolderPrefix : folderName + u'/';
}

bool TvlxHTMLExport::Start()
{
  // Has to come first, since it supplies the file name tested next.
  if (SlaveExport) SlaveSettings();
  if (FileName().isEmpty() && !Stream) {
    Files->Clear();
    return false;
  }
  if (!Stream && ExtractFilePath(FileName()).isEmpty() && !DefaultPath().isEmpty())
    SetFileName(IncludeTrailingPathDelimiter(DefaultPath()) + FileName());
  FCurrentPage = 0;
  FPicturesCount = 0;
  // A stream takes one document only, so the settings that need further files are switched off, in
  // the options themselves and not in a copy.
  if (Stream) FMultipage = FExportPictures = FNavigator = false;
  FPicturesFolder.clear();
  FFolderCreated = FWriteFailed = false;
  FPageLinkPrefix.clear();
  FFrameLinkPrefix.clear();
  FExportName.clear();
  if (!Stream) {
    WorkOutFileNames();
    // Once for every page and picture file: their writers skip the scan.
    TAtomicFileWriter::RemoveStaleTempFiles(FPicturesFolder);
  }

  const QString tempDir = Report ? Report->EngineOptions()->TempDir() : QString();
  // Just one of the two matrices is created. FMultipage decides which, and ExportObject and
  // FinishPage rely on it without a null test, so it must not change during the export.
  TvlxIEMatrix* matrix = nullptr;
  FMatrix.reset();
  FPagedMatrix.reset();
  if (FMultipage) {
    FMatrix = std::make_unique<TvlxIEMatrix>(UseFileCache(), tempDir);
    matrix = FMatrix.get();
  } else {
    FPagedMatrix = std::make_unique<TvlxIEMPagedMatrix>(UseFileCache(), tempDir);
    matrix = &FPagedMatrix->Matrix();
  }
  // A single document shows the filter's own progress while it is written.
  matrix->ShowProgress = false;
  matrix->Report = Report;
  matrix->Inaccuracy = 0.5;
  matrix->RotatedAsImage = true;
  matrix->FramesOptimization = true;
  // Browsers draw gradients themselves.
  matrix->Gradients = TvlxIEMGradients::Keep;
  matrix->Background = FBackground;
  matrix->BackgroundImage = false;
  matrix->Printable = ExportNotPrintable();
  matrix->RichText = true;
  matrix->PlainRich = true;
  matrix->EmptyLines = FEmptyLines;
  // Pictures written as metafiles are recorded as vectors.
  matrix->EMFPictures = matrix->EMFRecords = FPictureType == gpEMF;
  Files->Clear();
  return true;
}

// ---------------------------------------------------------------- pages

void TvlxHTMLExport::StartPage(TvlxComponent*, int)
{
  // Counts the exported pages from 1 and names the page files; the index passed in is not used for
  // that.
  ++FCurrentPage;
  // A page without a background view must not show the one of the page before.
  FBackgroundBitmap.reset();
  FHasBackground = false;
}

void TvlxHTMLExport::ExportObject(TvlxComponent* Obj)
{
  if (!Obj || !Obj->InheritsFrom(TvlxView::StaticClass())) return;
  auto* view = static_cast<TvlxView*>(Obj);
  if (!view->Printable() && !ExportNotPrintable()) return;
  TvlxIEMatrix& matrix = FMultipage ? *FMatrix : FPagedMatrix->Matrix();
  // Text and line views are added in any case; all others count as pictures and depend on
  // FExportPictures.
  const bool text = view->InheritsFrom(TvlxCustomMemoView::StaticClass()) ||
                    view->InheritsFrom(TvlxCustomLineView::StaticClass());
  if (text) {
    matrix.AddObject(view);
  } else if (FExportPictures) {
    // A picture that cannot be drawn (beyond the largest bitmap, say) is an
    // error of its own; the rest of the page goes on.
    try {
      matrix.AddObject(view);
    } catch (const Exception& e) {
      ReportError(QStringLiteral("%1: %2").arg(view->Name(), e.Message()));
    }
  }
  if (view->Name() == QLatin1String("_pagebackground") && FExportPictures && FBackground) {
    try {
      auto bitmap = std::make_unique<TBitmap>();
      bitmap->SetSize(int(RoundHalfEven(view->Width())), int(RoundHalfEven(view->Height())));
      // The negative offsets move the view's corner to 0, 0 of a bitmap that is just its size.
      view->Draw(bitmap->Canvas(), 1, 1, -view->AbsLeft(), -view->AbsTop());
      FBackgroundBitmap = std::move(bitmap);
      // Set last: if drawing throws, the flag stays false and PageBackground returns null.
      FHasBackground = true;
    } catch (const Exception& e) {
      ReportError(QStringLiteral("%1: %2").arg(view->Name(), e.Message()));
    }
  }
}

void TvlxHTMLExport::FinishPage(TvlxComponent* Page, int Index)
{
  if (FMultipage) {
    if (vlxExportFailureInFlight()) return;
    WritePageFile(FCurrentPage);
    FMatrix->Clear();
    return;
  }
  // Null when the page is missing or of another type; the page is then still added, as portrait
  // with zero measures.
  auto* page = dynamic_cast<TvlxReportPage*>(Page);
  FPagedMatrix->AddPage(page ? page->Orientation() : poPortrait, page ? page->Width() : 0,
                        page ? page->Height() : 0, page ? page->LeftMargin() : 0,
                        page ? page->TopMargin() : 0, page ? page->RightMargin() : 0,
                        page ? page->BottomMargin() : 0, page && page->MirrorMargins(), Index);
}

TBitmap* TvlxHTMLExport::PageBackground() const
{
  return FHasBackground ? FBackgroundBitmap.get() : nullptr;
}

// ---------------------------------------------------------------- writing

void TvlxHTMLExport::AddFile(const QString& Path)
{
  Files->Add(Path);
}

// Throws when the helper returns true; otherwise it returns, and the caller goes on with the next
// object or file.
void TvlxHTMLExport::ReportError(const QString& Message)
{
  if (vlxListExportError(Report, Errors, Message)) throw EHTMLExportError(Message);
}

template <class F>
void TvlxHTMLExport::WriteFile(const QString& FileName, F&& Write)
{
  // Listed from the start, ahead of the pictures it shows; a file that is
  // not written leaves the list again.
  struct TListed {
    TStrings& Files;
    const QString& Name;
    bool Written = false;
    ~TListed()
    {
      // Looked up only on failure: with one file per page the list grows
      // with the pages, and a search per written file made them quadratic.
      if (Written) return;
      if (const int at = Files.IndexOf(Name); at >= 0) Files.Delete(at);
    }
  } listed{*Files, FileName};
  try {
    // A document and its pages and pictures: each replaces its file in one
    // step; writing them to the disk is left to the system. Stale temporary
    // files of the pages were removed at the start.
    const bool ownFolder = !FPicturesFolder.isEmpty() && FileName.startsWith(FPicturesFolder);
    // In the same-folder case out/report.html itself starts with "out/report." and counts as own;
    // with a report.files folder it does not, and its writer does the scan.
    TAtomicFileWriter file(FileName, kKeepFileMode, false, !ownFolder);
    AddFile(FileName);
    TvlxHTMLOutput out([&file](const QByteArray& Bytes) { file.Write(Bytes); });
    Write(out);
    // The order matters: Flush hands the buffered bytes to the file before Commit puts it in
    // place, and Written is set only once Commit has not thrown.
    out.Flush();
    file.Commit();
    listed.Written = true;
  } catch (const EHTMLExportError&) {
    // ReportError throws this type, so it is passed on without being reported a second time.
    FWriteFailed = true;
    throw;
  } catch (const Exception& e) {
    // Set before ReportError, which may throw, so that Finish sees the failure either way.
    FWriteFailed = true;
    ReportError(e.Message());
  }
}

void TvlxHTMLExport::RemoveCreatedFolder()
{
  // A folder that was there before the export is never deleted here, as it may hold other files.
  if (FFolderCreated && !FPicturesFolder.isEmpty()) RemoveFolderTree(FPicturesFolder);
  FFolderCreated = false;
}

void TvlxHTMLExport::WritePageFile(int PageNumber)
{
  FMatrix->Prepare();
  WriteFile(FPicturesFolder + QString::number(PageNumber) + HTMLExtension(),
            [this](TvlxHTMLOutput& Out) { TvlxHTMLPageWriter(*this, Out).WriteDocument(*FMatrix); });
}

void TvlxHTMLExport::WriteSingleDocument()
{
  FPagedMatrix->Prepare();
  // A cancel during Prepare ends here, before a file is opened or listed.
  if (Cancelled()) return;
  auto write = [this](TvlxHTMLOutput& Out) {
    // The rows wait in a scratch file until the head is written.
    TTempFile scratch(Report ? Report->EngineOptions()->TempDir() : QString());
    // Declared after scratch, so it is closed before the temporary file goes.
    TFileStream body(scratch.FileName(), fmOpenReadWrite);
    TvlxHTMLPageWriter(*this, Out).WriteDocument(*FPagedMatrix, body);
  };
  if (Stream) {
    try {
      TvlxHTMLOutput out([this](const QByteArray& Bytes) { Stream->WriteBytes(Bytes); });
      write(out);
      out.Flush();
    } catch (const EHTMLExportError&) {
      throw;
    } catch (const Exception& e) {
      ReportError(e.Message());
    }
  } else {
    // With the navigator the document becomes main.html, because Finish gives the named file to
    // the frame set.
    WriteFile(FNavigator ? FPicturesFolder + QStringLiteral("main.html") : FileName(), write);
  }
}

void TvlxHTMLExport::Finish()
{
  // A failed export leaves nothing new on disk: the folder it made goes
  // again, however Finish ends.
  struct TCleanUp {
    TvlxHTMLExport& Export;
    // Finish may itself run while an exception unwinds, so only a rise in the count, from 1 to 2
    // say, means that it was left by a new one.
    const int Unwinding = std::uncaught_exceptions();
    bool Failed = vlxExportFailureInFlight();
    ~TCleanUp()
    {
      if (Failed || Export.FWriteFailed || std::uncaught_exceptions() > Unwinding)
        Export.RemoveCreatedFolder();
    }
  } cleanUp{*this};
  // A failed export (not a quiet stop) leaves its single document
  // unwritten, like a file whose pages did not all arrive.
  if (cleanUp.Failed) {
    FMatrix.reset();
    FPagedMatrix.reset();
    return;
  }
  if (!FMultipage && FPagedMatrix) {
    // The progress window closes however the writing ends.
    struct TClose {
      std::unique_ptr<TvlxCustomProgress, TObjectFree>& Progress;
      ~TClose() { Progress.reset(); }
    } close{FProgress};
    FProgress.reset(NewProgressWindow());
    if (FProgress) {
      FProgress->Execute(std::max(0, FCurrentPage - 1),
                         vlxResourceText(QStringLiteral("ProgressWait"), QStringLiteral("Please wait")), true,
                         true);
    }
    WriteSingleDocument();
    FPagedMatrix.reset();
    // Tested inside this block, because close resets FProgress at its end and Cancelled would then
    // return false.
    if (Cancelled()) return;
  }
  // One file per page: the named file is the frame set with the page
  // navigator, so that it shows the pages whether Navigator is set or not.
  if (FNavigator || FMultipage) {
    WriteFile(FPicturesFolder + QStringLiteral("nav.html"),
              [this](TvlxHTMLOutput& Out) { Out.Raw(vlxHTMLNavigatorPage(*this)); });
    WriteFile(FileName(), [this](TvlxHTMLOutput& Out) { Out.Raw(vlxHTMLFrameSetPage(*this)); });
  }
  FMatrix.reset();
  FPagedMatrix.reset();
  if (FOpenAfterExport && !Stream) GetUIServices().ShellOpen(FileName());
}

// Does nothing without a progress window, as in multi-page output, where Finish creates none.
void TvlxHTMLExport::ProgressStep()
{
  if (FProgress) FProgress->Tick();
}

bool TvlxHTMLExport::Cancelled() const
{
  return FProgress && FProgress->Terminated();
}

// Prefers the name in the report options and falls back on the report's file name without folder
// and extension, so reports/sales.abc gives sales. Without a report the title is empty.
QString TvlxHTMLExport::DocumentTitle() const
{
  if (!Report) return QString();
  const QString name = Report->ReportOptions()->Name();
  if (!name.isEmpty()) return name;
  return ChangeFileExt(ExtractFileName(NormalizePathDelimiters(Report->FileName())), QString());
}

}  // namespace velmora
