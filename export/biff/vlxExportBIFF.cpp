/*
 * Turns the pages of a prepared report into the sheets of one workbook and writes it as a compound
 * file. Start makes the workbook; StartPage, ExportObject and FinishPage then run for each page,
 * and Finish converts what is left and writes the file. Normally a page gets its own matrix and
 * sheet, converted at once or queued as a draft in FPool, while with SingleSheet or ChunkSize the
 * pages gather in one FMatrix until Finish. Workers convert a draft into its own Book and Sheet,
 * and the export thread adds the results to FWorkbook in page order. FDoneLock guards the pages
 * workers hand back, FWorkersLock their rebuilders.
 */
#include "export/biff/vlxExportBIFF.h"

#include <QDateTime>
#include <exception>

#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "engine/vlxPreviewPages.h"
#include "export/biff/vlxBIFFSheet.h"
#include "export/biff/vlxBIFFWorkbook.h"
#include "export/biff/vlxCbff.h"
#include "export/biff/vlxExportBIFFDialog.h"
#include "export/biff/vlxOleps.h"
#include "export/vlxExportDialogs.h"
#include "export/vlxExportMatrix.h"
#include "export/vlxSlaveExport.h"
#include "platform/base/AtomicFileStream.h"
#include "platform/base/CodePages.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// The tallest row a sheet takes, 409.6 points, in whole pixels.
constexpr Extended MaxRowPixels = 546;

QString XlsExtension()
{
  return QStringLiteral(".xls");
}

// The export's creation time (local days since 1899-12-30) as a moment.
QDateTime LocalTime(TDateTime Value)
{
  const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  // The half added before the cast rounds to the nearest millisecond instead of cutting off, away
  // from zero on both sides of the epoch. A Value of 1.5 gives 129600000 ms, noon on 1899-12-31.
  return epoch.addMSecs(qint64(Value * 86400000.0 + (Value >= 0 ? 0.5 : -0.5)));
}

// The progress window of writing the file (none without a factory).
std::unique_ptr<TvlxCustomProgress, TObjectFree> WriteProgress(bool Show)
{
  std::unique_ptr<TvlxCustomProgress, TObjectFree> progress;
  if (Show && vlxProgressFactory()) progress.reset(vlxProgressFactory()(nullptr));
  // The 2 is the number of steps and matches the two Tick calls in WriteFile; change them
  // together.
  if (progress) progress->Execute(2, vlxDialogText(9406, "Composing BIFF file"), false, true);
  return progress;
}

// True when the matrix takes the object by reading its properties only: a
// memo (this export's matrix keeps memos as text: no hatch as bitmap, no
// rotated image) without a drop shadow or an OEM font, or a straight line,
// either without a link to an anchor (whose page the prepared pages look
// up). Such objects may be added to the matrix on a worker while the export
// thread goes on; anything drawn or looked up elsewhere is not.
bool FilledByReading(TvlxView* View)
{
  if (View->URL().startsWith(u'#')) return false;
  if (View->InheritsFrom(TvlxCustomMemoView::StaticClass()))
    return View->ClassName() != QLatin1String("TvlxRichView") && !View->Frame()->DropShadow() &&
           static_cast<TvlxCustomMemoView*>(View)->Font()->Charset() != OEM_CHARSET;
  // A line is straight when one of its sizes is zero. A diagonal one, say 50 by 20, has to be
  // drawn and so stays with the export thread.
  return View->InheritsFrom(TvlxCustomLineView::StaticClass()) && (View->Width() == 0 || View->Height() == 0);
}

// The page's size and margins as the converter writes them.
TvlxPageInfo PageInfoOf(const TvlxReportPage* Page)
{
  // The values are copied, so the result may outlive the page: FLastPage is still read in
  // ConvertRemaining, long after its page was finished.
  TvlxPageInfo info;
  info.PaperWidth = Page->PaperWidth();
  info.PaperHeight = Page->PaperHeight();
  info.LeftMargin = Page->LeftMargin();
  info.RightMargin = Page->RightMargin();
  info.TopMargin = Page->TopMargin();
  info.BottomMargin = Page->BottomMargin();
  info.Orientation = Page->Orientation();
  info.PaperSize = Page->PaperSize();
  info.PageCount = Page->PageCount();
  return info;
}

// The walk's target of a page rebuilt for its own matrix. On a worker only
// objects the matrix takes by reading are taken.
class TMatrixTarget : public TvlxPageExportTarget {
 public:
  // Exported picks and adjusts the object, the target only decides whether it may be added here.
  // The matrix is held by reference and must outlive the walk.
  TMatrixTarget(TvlxIEMatrix& Matrix, std::function<TvlxView*(TvlxComponent*)> Exported, bool OnWorker)
      : FMatrix(Matrix), FExported(std::move(Exported)), FOnWorker(OnWorker)
  {
  }
  bool ExportObject(TvlxComponent* Obj) override
  {
    TvlxView* view = FExported(Obj);
    // An object that is left out counts as done, so the walk goes on; false is kept for an object
    // this thread may not take.
    if (!view) return true;
    // Refusing one object gives up the whole page: what was added before it is dropped with the
    // matrix in FillFromStore, and the export thread starts the page afresh.
    if (FOnWorker && !FilledByReading(view)) return false;
    FMatrix.AddObject(view);
    return true;
  }

 private:
  TvlxIEMatrix& FMatrix;
  std::function<TvlxView*(TvlxComponent*)> FExported;
  bool FOnWorker;
};

}  // namespace

// Constructor and destructor are defined here because the header only forward declares the matrix
// and workbook types, and a unique_ptr needs the complete type to delete its object.
TvlxDraftSheet::TvlxDraftSheet() = default;
TvlxDraftSheet::~TvlxDraftSheet() = default;

TvlxBIFFExport::TvlxBIFFExport(TComponent* AOwner) : TvlxCustomExportFilter(AOwner)
{
  FilterDesc = QStringLiteral("Microsoft Excel 97/2000/XP (*.xls)|*.xls|All files|*.*");
  DefaultExt = XlsExtension();
}

TvlxBIFFExport::~TvlxBIFFExport()
{
  // Needed although the members free themselves: they go in reverse order of declaration, which
  // would destroy the locks, FDonePages and FWorkers before FPool, whose workers use them. This
  // call lets the pool go first.
  FreeWorkingObjects();
}

void TvlxBIFFExport::DeclareProperties(TPublisher& P)
{
  // The Default values repeat the initial values of the fields in the class; a change to one has
  // to be made in the other too.
  VELMORA_PROP(SingleSheet).Default(false);
  VELMORA_PROP(ChunkSize).Default(0);
  VELMORA_PROP(ParallelPages).Default(0);
  VELMORA_PROP(GridLines).Default(true);
  VELMORA_PROP(Pictures).Default(true);
  VELMORA_PROP(FitPages).Default(false);
  VELMORA_PROP(DeleteEmptyRows).Default(false);
  VELMORA_PROP(ExportFormulas).Default(false);
  VELMORA_PROP(Inaccuracy);
  VELMORA_PROP(RowHeightScale);
  VELMORA_PROP(Password);
  VELMORA_PROP(Title);
  VELMORA_PROP(Subject);
  VELMORA_PROP(Author);
  VELMORA_PROP(Keywords);
  VELMORA_PROP(Revision);
  VELMORA_PROP(AppName);
  VELMORA_PROP(Comment);
  VELMORA_PROP(Category);
  VELMORA_PROP(Company);
  VELMORA_PROP(Manager);
  VELMORA_PROP(OpenAfterExport).Default(false);
}

QString TvlxBIFFExport::GetDescription()
{
  return vlxDialogText(9151, "Excel 97/2000/XP file");
}

void TvlxBIFFExport::SetChunkSize(const int& Value)
{
  // Zero is valid and means no chunks.
  if (Value < 0) throw Exception(vlxDialogText(9160, "Chunk size must be a non negative integer value."));
  FChunkSize = Value;
}

void TvlxBIFFExport::SetPassword(const QString& Value)
{
  // Holds for passwords set through the property; ShowModal assigns FPassword directly and does
  // not pass here.
  if (Value.size() > MaxPasswordLength)
    throw Exception(Format(vlxDialogText(9180,
                                         "Attempting to set a password of %d characters. The maximum allowed "
                                         "length of a password is %d characters."),
                           {int(Value.size()), MaxPasswordLength}));
  FPassword = Value;
}

void TvlxBIFFExport::SetRowHeightScale(const Extended& Value)
{
  // Written as a negation so that NaN is refused as well, since every comparison with it is false.
  // Zero must not get through because CreateMatrix divides by the scale.
  if (!(Value > 0)) throw Exception(QStringLiteral("RowHeightScale must be positive"));
  FRowHeightScale = Value;
}

void TvlxBIFFExport::SetParallelPages(const int& Value)
{
  // Zero converts pages on the export thread; 1 already uses the pool, with a single worker.
  if (Value < 0 || Value > MaxParallelPages)
    throw Exception(Format(QStringLiteral("Invalid value of ParallelPages property: %d"), {Value}));
  FParallelPages = Value;
}

TModalResult TvlxBIFFExport::ShowModal()
{
  if (Stream) return mrOk;
  TvlxBIFFExportDialog dialog(nullptr);
  if (SlaveExport) {
    dialog.OpenCB->SetEnabled(false);
    dialog.OpenCB->SetChecked(false);
    FOpenAfterExport = false;
  } else {
    dialog.OpenCB->SetChecked(FOpenAfterExport);
  }
  if (!PageNumbers.isEmpty()) {
    dialog.PageNumbersE->SetText(PageNumbers);
    dialog.PageNumbersRB->SetChecked(true);
  } else if (CurPage) {
    dialog.CurPageRB->SetChecked(true);
  }
  // Three buttons show two fields. SingleSheet wins if both fields are set, so exactly one button
  // is checked, and reading them back gives a combination that Start accepts.
  dialog.rbOriginal->SetChecked(!FSingleSheet && FChunkSize == 0);
  dialog.rbSingle->SetChecked(FSingleSheet);
  dialog.rbChunks->SetChecked(!FSingleSheet && FChunkSize > 0);
  dialog.edTitle->SetText(FTitle);
  dialog.edAuthor->SetText(FAuthor);
  dialog.edKeywords->SetText(FKeywords);
  dialog.edRevision->SetText(FRevision);
  dialog.edAppName->SetText(FAppName);
  dialog.edSubject->SetText(FSubject);
  dialog.edCategory->SetText(FCategory);
  dialog.edCompany->SetText(FCompany);
  dialog.edManager->SetText(FManager);
  dialog.edComment->SetText(FComment);
  // The check box knows two values only. An Inaccuracy of 5 shows as not precise and becomes 10
  // when the dialog is accepted, while 1 shows as precise and becomes 2.
  dialog.cbPreciseQuality->SetChecked(FInaccuracy <= 2);
  dialog.cbPictures->SetChecked(FPictures);
  dialog.cbGridLines->SetChecked(FGridLines);
  dialog.cbFit->SetChecked(FFitPages);
  dialog.cbDelEmptyRows->SetChecked(FDeleteEmptyRows);
  dialog.cbFormulas->SetChecked(FExportFormulas);
  if (OverwritePrompt()) {
    TOpenOptions options = dialog.sd->Options();
    options.Include(ofOverwritePrompt);
    dialog.sd->SetOptions(options);
  }

  // The same dialog object is shown again after a mismatch, so the other entries are kept. The
  // fields are read after the loop, so cancelling the dialog leaves the options as they were,
  // apart from FOpenAfterExport, which a slave export has already cleared.
  for (;;) {
    const TModalResult result = dialog.ShowModal();
    if (result != mrOk) return result;
    if (dialog.edPass1->Text() == dialog.edPass2->Text()) break;
    GetUIServices().MessageBox(
        vlxDialogText(9179, "Password confirmation does not match the password. Type the password again."),
        QString(), MB_OK | MB_ICONERROR);
  }

  // Both are reset first, so that choosing neither the current page nor a list of numbers leaves
  // no page selection behind.
  PageNumbers.clear();
  CurPage = false;
  if (dialog.CurPageRB->Checked())
    CurPage = true;
  else if (dialog.PageNumbersRB->Checked())
    PageNumbers = dialog.PageNumbersE->Text();
  FOpenAfterExport = !SlaveExport && dialog.OpenCB->Checked();
  FSingleSheet = dialog.rbSingle->Checked();
  FChunkSize = 0;
  // Text that is not a number converts to 0 and a negative number is raised to 0, so "abc" and
  // "-5" both end as one sheet per page.
  if (dialog.rbChunks->Checked()) FChunkSize = std::max(0, dialog.edChunk->Text().trimmed().toInt());
  FTitle = dialog.edTitle->Text();
  FAuthor = dialog.edAuthor->Text();
  FKeywords = dialog.edKeywords->Text();
  FRevision = dialog.edRevision->Text();
  FAppName = dialog.edAppName->Text();
  FSubject = dialog.edSubject->Text();
  FCategory = dialog.edCategory->Text();
  FCompany = dialog.edCompany->Text();
  FManager = dialog.edManager->Text();
  FComment = dialog.edComment->Text();
  // The dialog takes any length: the workbook's cipher uses what it can.
  FPassword = dialog.edPass1->Text();
  FInaccuracy = dialog.cbPreciseQuality->Checked() ? 2 : 10;
  FPictures = dialog.cbPictures->Checked();
  FGridLines = dialog.cbGridLines->Checked();
  FFitPages = dialog.cbFit->Checked();
  FDeleteEmptyRows = dialog.cbDelEmptyRows->Checked();
  FExportFormulas = dialog.cbFormulas->Checked();

  if (SlaveExport) return mrOk;
  if (dialog.cbAutoCreateFile->Checked()) {
    const QString temp = vlxNewTempFileName();
    // The bare name is only the base for the real one, which gets the extension; nothing is to
    // stay under the bare name.
    DeleteFile(temp);
    SetFileName(temp + XlsExtension());
    return mrOk;
  }
  if (!DefaultPath().isEmpty()) dialog.sd->SetInitialDir(DefaultPath());
  if (!FileName().isEmpty()) {
    dialog.sd->SetFileName(FileName());
  } else if (Report && !Report->FileName().isEmpty()) {
    QString name = Report->FileName();
    // Makes the file name separable from a path written with backslashes on every platform:
    // C:\Reports\sales.ext suggests sales.xls.
    name.replace(u'\\', u'/');
    dialog.sd->SetFileName(ChangeFileExt(ExtractFileName(name), XlsExtension()));
  }
  // Cancelling here stops the export, but the options taken from the first dialog stay set.
  if (!dialog.sd->Execute()) return mrCancel;
  SetFileName(dialog.sd->FileName());
  return mrOk;
}

bool TvlxBIFFExport::Start()
{
  // Checked before anything is released or created, so a refused start changes nothing.
  if (FChunkSize > 0 && FSingleSheet)
    throw Exception(vlxDialogText(9161, "SingleSheet must be False when exporting to chunks"));
  if (SlaveExport) SetFileName(vlxSlaveFileName(*this, XlsExtension()));
  if (FileName().isEmpty() && !Stream) return false;
  // Only a bare name is put into the default folder; a name that already has a path is used as it
  // is.
  if (!Stream && ExtractFilePath(FileName()).isEmpty() && !DefaultPath().isEmpty())
    SetFileName(IncludeTrailingPathDelimiter(DefaultPath()) + FileName());
  // In these modes a sheet runs on across page boundaries, so headers and footers would turn up
  // among the data rows. FillFromStore hands the flag on to its own target.
  SuppressPageHeadersFooters = FSingleSheet || FChunkSize > 0;

  // Drops what an earlier run may have left. FLeftOut and the counter are not part of this and are
  // cleared separately, because they are meant to be read after a run.
  FreeWorkingObjects();
  FLeftOut.clear();
  FPagesFilledByWorkers = 0;
  FWorkbook = std::make_unique<TBiffWorkbook>();
  TBiffFont* first = FWorkbook->GetFont(0);
  // Both widths are measured once in the workbook's font 0 and passed with each conversion by
  // PageOptions, so sheets made on different threads use the same measures.
  FZCW = first->StrWidth(QStringLiteral("0"));
  FTSW = first->StrWidth(QStringLiteral("   "));
  FSheetsAdded = 0;
  if (UseParallelPages())
    FPool = std::make_unique<TDpDraftPool>(FParallelPages, [this](TDpDraft& Draft) { ExportPage(Draft); });
  return true;
}

std::unique_ptr<TvlxIEMatrix> TvlxBIFFExport::CreateMatrix()
{
  // Runs on workers too, by way of FillFromStore, so it must do no more than read the export's
  // settings.
  auto matrix = std::make_unique<TvlxIEMatrix>(UseFileCache());
  matrix->Background = false;
  matrix->BackgroundImage = false;
  matrix->Printable = ExportNotPrintable();
  matrix->RichText = false;
  matrix->PlainRich = false;
  matrix->Inaccuracy = FInaccuracy;
  matrix->DeleteHTMLTags = false;
  // Stays on even without Pictures. That option reaches the converter through PageOptions; here it
  // only decides whether a gradient becomes a picture or a plain fill.
  matrix->Images = true;
  matrix->Gradients = FPictures ? TvlxIEMGradients::Picture : TvlxIEMGradients::Fill;
  matrix->WrapText = false;
  matrix->EmptyLines = !FDeleteEmptyRows;
  matrix->BrushAsBitmap = false;
  matrix->EMFPictures = true;
  matrix->MaxCellWidth = 2000;
  // The limit is divided because the converter gets the same scale for its row heights. With a
  // scale of 2 a cell may be 273 pixels high here, which is 546 again once scaled.
  matrix->MaxCellHeight = MaxRowPixels / FRowHeightScale;
  matrix->DotMatrix = Report && Report->DotMatrixReport();
  matrix->ShowProgress = ProgressWindows();
  matrix->Report = Report;
  return matrix;
}

void TvlxBIFFExport::StartPage(TvlxComponent* Page, int)
{
  // A page taken by its index is all done by its worker.
  if (FRebuilder && !Page) return;
  // With SingleSheet or ChunkSize the matrix of the earlier pages is still there and is added to;
  // otherwise FinishPage has given it away and a new one is made.
  if (!FMatrix) FMatrix = CreateMatrix();
  // Done at each page start so that finished pages do not pile up in memory until the end.
  FreeDonePages();
  // A page the report's prepared pages can hand over (no preview shows it)
  // may be filled into its matrix by a worker.
  FViews.clear();
  FDeferPage =
      FPool && Report && !Report->Preview() && dynamic_cast<TvlxPreviewPages*>(Report->PreviewPages());
}

bool TvlxBIFFExport::ExportsPagesByIndex(TvlxCustomPreviewPages* Pages)
{
  auto* store = dynamic_cast<TvlxPreviewPages*>(Pages);
  if (!FPool || !store) return false;
  // A rebuilder in FRebuilder is what switches StartPage and FinishPage to the path by index. If
  // the store gives none, the result is false and the pages come object by object.
  FRebuilder = store->SharedRebuilder();
  FPageCount = store->Count();
  return FRebuilder != nullptr;
}

TvlxView* TvlxBIFFExport::ExportedView(TvlxComponent* Obj, Extended Inaccuracy)
{
  // Every top on the page moves down by the matrix's tolerance, so no row
  // of a page starts exactly where the previous page ends.
  for (TvlxComponent* parent = Obj->Parent(); parent; parent = parent->Parent())
    if (auto* page = dynamic_cast<TvlxReportPage*>(parent)) {
      // Runs again for each object of the page, always with the same value, so the page is moved
      // once and not further with every object.
      page->SetTop(Inaccuracy);
      break;
    }
  auto* view = dynamic_cast<TvlxView*>(Obj);
  if (!view || view->Name() == QLatin1String("_pagebackground")) return nullptr;
  if (!view->Printable() && !ExportNotPrintable()) return nullptr;
  return view;
}

TvlxPageRebuilder& TvlxBIFFExport::WorkerRebuilder()
{
  // The lock covers the map and the making of a rebuilder, not its use. The reference stays good
  // after unlocking: each thread looks up its own id, and the rebuilder lives on the heap, where
  // later insertions do not move it.
  std::lock_guard lock(FWorkersLock);
  std::unique_ptr<TvlxPageRebuilder>& rebuilder = FWorkers[std::this_thread::get_id()];
  if (!rebuilder) rebuilder = FRebuilder->Sibling();
  return *rebuilder;
}

void TvlxBIFFExport::ConvertDraft(TvlxDraftSheet& Draft)
{
  // Must follow the last AddObject and come before the conversion, which reads the prepared grid.
  Draft.Matrix->Prepare();
  Draft.Book = std::make_unique<TBiffWorkbook>();
  // Strings and formats go into the draft's own book, so the sheet's numbers refer to that book
  // until AddProcessedSheets adopts it and renumbers them.
  Draft.Options.PageBook = Draft.Book.get();
  Draft.Sheet = vlxConvertPage(Draft.Options, false, &Draft.Extent);
}

bool TvlxBIFFExport::FillFromStore(TvlxDraftSheet& Draft, TvlxPageRebuilder& Rebuilder, TCanvas* WorkCanvas)
{
  // Errors are collected in the draft because this may be a worker; the export thread moves them
  // to the report later.
  std::unique_ptr<TvlxComponent> page = Rebuilder.Rebuild(Draft.PageIndex, Draft.Errors);
  std::unique_ptr<TvlxIEMatrix> matrix = CreateMatrix();
  matrix->ShowProgress = false;
  const Extended inaccuracy = matrix->Inaccuracy;
  // A missing WorkCanvas is what marks a call from a worker, and the target then refuses objects
  // that cannot be added by reading.
  TMatrixTarget target(
      *matrix, [this, inaccuracy](TvlxComponent* Obj) { return ExportedView(Obj, inaccuracy); }, !WorkCanvas);
  target.DataOnly = DataOnly();
  target.SuppressPageHeadersFooters = SuppressPageHeadersFooters;
  target.PageCount = FPageCount;
  target.WorkCanvas = WorkCanvas;
  // Leaving here drops the half filled matrix and leaves the draft's Matrix and Options untouched.
  // Errors may already have entries, which is why they are cleared before the second attempt.
  if (!TvlxPreviewPages::ExportPage(target, page.get(), Draft.PageIndex)) return false;
  auto* reportPage = dynamic_cast<TvlxReportPage*>(page.get());
  Draft.Options =
      PageOptions(Draft.PageIndex, false, matrix.get(), reportPage ? PageInfoOf(reportPage) : TvlxPageInfo());
  // Moving the pointer leaves the matrix at its address, so the Matrix pointer stored in Options
  // above stays valid.
  Draft.Matrix = std::move(matrix);
  return true;
}

void TvlxBIFFExport::ExportObject(TvlxComponent* Obj)
{
  // There is no matrix when pages are taken by their index.
  if (!FMatrix || !Obj) return;
  TvlxView* view = ExportedView(Obj, FMatrix->Inaccuracy);
  if (!view) return;
  // Given memo, memo, picture, memo, the two first memos are kept, the picture forces them into
  // the matrix ahead of itself, and the last memo is added directly because FDeferPage is off by
  // then.
  if (FDeferPage && FilledByReading(view)) {
    FViews.push_back(view);
    return;
  }
  FillMatrixNow(*FMatrix);
  FMatrix->AddObject(view);
}

void TvlxBIFFExport::FillMatrixNow(TvlxIEMatrix& Matrix)
{
  // The objects kept so far go first: the matrix takes them in export order.
  FDeferPage = false;
  for (TvlxView* view : FViews)
    Matrix.AddObject(view);
  FViews.clear();
}

void TvlxBIFFExport::FreeDonePages()
{
  // Declared outside the locked block, so the pages are freed after the lock is released and a
  // worker handing one back does not wait for that.
  std::vector<std::unique_ptr<TvlxComponent>> done;
  {
    std::lock_guard lock(FDoneLock);
    done.swap(FDonePages);
  }
}

TvlxBiffPageOptions TvlxBIFFExport::PageOptions(int PageId, bool PageBreaks)
{
  return PageOptions(PageId, PageBreaks, FMatrix.get(), FLastPage);
}

TvlxBiffPageOptions TvlxBIFFExport::PageOptions(int PageId, bool PageBreaks, TvlxIEMatrix* Matrix,
                                                const TvlxPageInfo& Page)
{
  // Source and Size keep their defaults; ConvertRemaining sets them for chunks and AddSheets moves
  // them on when a sheet is full.
  TvlxBiffPageOptions o;
  o.Matrix = Matrix;
  o.Pictures = FPictures;
  o.PageBreaks = PageBreaks;
  o.WorkBook = FWorkbook.get();
  o.Page = Page;
  o.TSW = FTSW;
  o.ZCW = FZCW;
  o.FitPages = FFitPages;
  o.GridLines = FGridLines;
  o.RHScale = FRowHeightScale;
  o.Formulas = FExportFormulas;
  o.PageId = PageId;
  return o;
}

void TvlxBIFFExport::FinishPage(TvlxComponent* Page, int Index)
{
  if (FRebuilder && !Page) {
    auto draft = std::make_unique<TvlxDraftSheet>();
    draft->PageIndex = Index;
    // Set already here because a page whose rebuilding fails never gets its full options, and the
    // list of failed pages needs its number.
    draft->Options.PageId = Index;
    FPool->AddDraft(std::move(draft));
    AddProcessedSheets(false);
    return;
  }
  if (!FMatrix) return;
  // The driver finishes a page also when its export was interrupted (the
  // user stopped it, an object failed): a page cut short is not written.
  if (std::current_exception()) {
    FViews.clear();
    // In the other modes the matrix also holds the pages finished before, so it has to stay.
    if (!FSingleSheet && FChunkSize == 0) FMatrix.reset();
    return;
  }
  auto* page = dynamic_cast<TvlxReportPage*>(Page);
  // For anything but a report page the values of the previous page remain in use.
  if (page) FLastPage = PageInfoOf(page);
  if (!UseParallelPages())
    FMatrix->AddPage(FLastPage.Orientation, page ? page->Width() : 0, page ? page->Height() : 0,
                     FLastPage.LeftMargin, FLastPage.TopMargin, FLastPage.RightMargin, FLastPage.BottomMargin,
                     page && page->MirrorMargins(), Index);
  // The matrix goes on collecting; ConvertRemaining turns it into sheets.
  if (FSingleSheet || FChunkSize > 0) return;

  std::unique_ptr<TvlxIEMatrix> matrix = std::move(FMatrix);
  if (UseParallelPages()) {
    auto draft = std::make_unique<TvlxDraftSheet>();
    if (FDeferPage) {
      // If the store does not give up the page, draft->Page stays empty and the matrix is filled
      // here instead.
      if (auto* store = dynamic_cast<TvlxPreviewPages*>(Report->PreviewPages()))
        draft->Page = store->TakePage(Page);
    }
    if (draft->Page) {
      draft->Views = std::move(FViews);
      ++FPagesFilledByWorkers;
    } else {
      FillMatrixNow(*matrix);
    }
    FViews.clear();
    draft->Matrix = std::move(matrix);
    draft->Options = PageOptions(Index, false);
    // FMatrix was moved from above, so PageOptions found no matrix and the pointer has to be set
    // by hand.
    draft->Options.Matrix = draft->Matrix.get();
    draft->Matrix->ShowProgress = false;
    FPool->AddDraft(std::move(draft));
    AddProcessedSheets(false);
    return;
  }
  // Put back because the short PageOptions takes its matrix from FMatrix.
  FMatrix = std::move(matrix);
  FMatrix->Prepare();
  AddSheets(PageOptions(Index, false), false);
  FMatrix.reset();
}

void TvlxBIFFExport::ExportPage(TDpDraft& Draft)
{
  auto& draft = static_cast<TvlxDraftSheet&>(Draft);
  // The matrix goes whatever happens; a failure stays in the draft.
  if (draft.PageIndex >= 0 && !FillFromStore(draft, WorkerRebuilder(), nullptr)) {
    // The page is done again on the export thread, with all its objects.
    draft.Returned = true;
    return;
  }
  // Held in a local while it is filled, so that an exception from AddObject frees it with the
  // stack.
  std::unique_ptr<TvlxIEMatrix> matrix = std::move(draft.Matrix);
  if (draft.Page) {
    for (TvlxView* view : draft.Views)
      matrix->AddObject(view);
    // These point to objects of the page, which the export thread may free as soon as it is handed
    // over.
    draft.Views.clear();
    // The matrix holds copies: the page goes back to be freed.
    std::lock_guard lock(FDoneLock);
    FDonePages.push_back(std::move(draft.Page));
  }
  draft.Matrix = std::move(matrix);
  // Its records are written here too: the export thread only copies them
  // (and renumbers their formats and strings). A sheet that cannot be
  // written is a failed page.
  try {
    ConvertDraft(draft);
    draft.Sheet->Serialize();
  } catch (...) {
    // An empty Sheet is how AddProcessedSheets recognises a failed page, so a sheet that was
    // converted but could not be serialized must not stay.
    draft.Sheet.reset();
    draft.Matrix.reset();
    throw;
  }
  draft.Matrix.reset();
  // The matrix is gone, and the draft lives on in the pool with its options.
  draft.Options.Matrix = nullptr;
}

void TvlxBIFFExport::AddSheet(std::unique_ptr<TBiffSheet> Sheet)
{
  // Names are compared in upper case, since Excel takes "Page" and "PAGE" as the same sheet name.
  // The name is made unique before it is recorded, or it would clash with itself.
  Sheet->Name = vlxBiffUniqueSheetName(FSheetNames, Sheet->Name);
  FSheetNames.insert(Sheet->Name.toUpper());
  FWorkbook->AddSheet(std::move(Sheet));
}

bool TvlxBIFFExport::AddSheets(TvlxBiffPageOptions Options, bool ShowProgress)
{
  QString name;
  for (;;) {
    TvlxBiffExtent extent;
    std::unique_ptr<TBiffSheet> sheet = vlxConvertPage(Options, ShowProgress, &extent);
    // A sheet that goes on from the one before has its name, numbered.
    if (name.isEmpty())
      name = sheet->Name;
    else
      sheet->Name = name;
    // Rows are not reported here, as they go on in the next sheet. Columns have no such
    // continuation and are listed.
    NoteLeftOut(name, extent, false);
    // Added before the check for cancelling, so the part converted so far is kept.
    AddSheet(std::move(sheet));
    if (extent.Cancelled) return false;
    if (extent.RowsLeft == 0) return true;
    // If a sheet takes 60000 of 100000 rows, the next round starts 60000 rows further down with a
    // size of 40000. Options is a copy, so the caller's range is not changed.
    Options.Source.Y += extent.Rows;
    Options.Size.Y = extent.RowsLeft;
    Options.PageId = extent.PageId;
  }
}

void TvlxBIFFExport::NoteLeftOut(const QString& Sheet, const TvlxBiffExtent& Extent, bool Rows)
{
  const auto range = [](const char* What, int Taken, int Left) {
    // Counts are turned into places starting at 1: 256 columns taken and 4 left give "columns 257
    // to 260".
    return QStringLiteral("%1 %2 to %3").arg(QLatin1String(What)).arg(Taken + 1).arg(Taken + Left);
  };
  QStringList parts;
  if (Rows && Extent.RowsLeft > 0) parts << range("rows", Extent.Rows, Extent.RowsLeft);
  if (Extent.ColumnsLeft > 0) parts << range("columns", Extent.Columns, Extent.ColumnsLeft);
  if (!parts.isEmpty())
    FLeftOut.append(QStringLiteral("Sheet \"%1\": %2 (past the last row or column of a sheet)")
                        .arg(Sheet, parts.join(QStringLiteral(", "))));
  for (const QString& picture : Extent.PicturesLeftOut)
    FLeftOut.append(QStringLiteral("Sheet \"%1\": %2").arg(Sheet, picture));
}

void TvlxBIFFExport::AddProcessedSheets(bool All)
{
  const auto& drafts = FPool->Sheets();
  // FSheetsAdded is kept between calls, so each draft is handled once. Without All the loop stops
  // at the first draft not ready: if pages 0, 1 and 3 are done, 0 and 1 are added and 3 waits for
  // 2, which keeps the page order.
  for (; FSheetsAdded < drafts.size(); ++FSheetsAdded) {
    auto& draft = static_cast<TvlxDraftSheet&>(*drafts[FSheetsAdded]);
    // A page a worker returned is done once the workers are: the export
    // thread's objects are not touched while they work.
    if (!All && (!draft.Processed() || draft.Returned)) break;
    if (draft.Returned) {
      // The rebuilding below reports the same errors again; without this they would appear twice.
      draft.Errors.Clear();
      try {
        // A tiny bitmap is enough, as it only supplies a canvas; passing one also lifts the
        // worker's limits in FillFromStore.
        TBitmap work;
        work.SetWidth(1);
        work.SetHeight(1);
        FillFromStore(draft, *FRebuilder, work.Canvas());
        ConvertDraft(draft);
      } catch (...) {
        // Stored as a worker's failure would be, so the page is listed below and the remaining
        // pages still go on.
        draft.Error = std::current_exception();
      }
      draft.Matrix.reset();
    } else if (draft.PageIndex >= 0 && draft.Sheet) {
      ++FPagesFilledByWorkers;
    }
    if (Report) Report->Errors()->AddStrings(draft.Errors);
    if (draft.Sheet) {
      // The page's strings, formats and pictures join the workbook's in
      // page order.
      draft.Sheet->Renumber(FWorkbook->Adopt(*draft.Book));
      draft.Book.reset();
      draft.Sheet->PlacePictures();
      // A worker's page is one sheet: what it had no room for is listed.
      NoteLeftOut(draft.Sheet->Name, draft.Extent, true);
      AddSheet(std::move(draft.Sheet));
      continue;
    }
    // A failed page is listed, never silently left out.
    QString reason = QStringLiteral("unknown error");
    try {
      // Thrown again only to get at its message; without a stored error the text above stays.
      if (draft.Error) std::rethrow_exception(draft.Error);
    } catch (const Exception& e) {
      reason = e.Message();
    } catch (const std::exception& e) {
      reason = QString::fromLocal8Bit(e.what());
    }
    FLeftOut.append(QStringLiteral("%1 %2: %3")
                        .arg(vlxDialogText(9154, "Page"))
                        .arg(draft.Options.PageId + 1)
                        .arg(reason));
  }
}

void TvlxBIFFExport::ConvertRemaining()
{
  if (FPool) {
    // Has to come first: returned pages are redone next, on objects that must not be touched while
    // a worker runs.
    FPool->WaitForThreads();
    FreeDonePages();
    AddProcessedSheets(true);
    FPool.reset();
  }
  if (!FMatrix) return;
  if (FSingleSheet) {
    FMatrix->Prepare();
    // One sheet holds the whole report here, so page breaks are asked for, unlike in the other
    // modes.
    AddSheets(PageOptions(0, true), ProgressWindows());
  } else if (FChunkSize > 0) {
    FMatrix->Prepare();
    TvlxBiffPageOptions o = PageOptions(0, false);
    o.Size.Y = FChunkSize;
    if (FPictures) {
      // Gathered once for the whole matrix, since every chunk gets the same list with its copy of
      // the options.
      std::vector<int> images;
      for (int i = 0; i < FMatrix->ObjectsCount(); ++i) {
        TvlxIEMObject* obj = FMatrix->GetObjectById(i);
        if (obj->Metafile() && obj->Metafile()->Width() != 0) images.push_back(i);
      }
      o.Images = std::move(images);
    }
    // With a Height of 101 and chunks of 40, Source.Y takes the values 0, 40 and 80. AddSheets
    // works on a copy, so a chunk split over several sheets does not disturb these steps.
    for (o.Source.Y = 0; o.Source.Y < FMatrix->Height() - 1; o.Source.Y += FChunkSize) {
      if (!AddSheets(o, ProgressWindows())) break;
      ++o.PageId;
    }
  }
  FMatrix.reset();
}

void TvlxBIFFExport::Finish()
{
  // Covers a Finish without a successful Start, and a second call.
  if (!FWorkbook) return;
  // The export driver finishes the filter also while an error is on its
  // way: after a stop by the user the pages so far are written, after
  // anything else nothing is. The pool is waited for either way: it holds
  // only the drafts that were added.
  bool failed = false;
  if (const std::exception_ptr pending = std::current_exception()) {
    try {
      // Rethrown inside this try just to learn its type; the handlers end that throw, and the
      // driver's own exception carries on afterwards.
      std::rethrow_exception(pending);
    } catch (const Exception& e) {
      failed = !e.InheritsFrom(QStringLiteral("EExportTerminated"));
    } catch (...) {
      failed = true;
    }
  }
  try {
    if (!failed) {
      ConvertRemaining();
      WriteFile();
    }
  } catch (...) {
    FreeWorkingObjects();
    throw;
  }
  FreeWorkingObjects();
  if (failed) return;
  // Raised last, when the file is complete and the working objects are gone, so the user has the
  // workbook as well as the list. The file is then not opened.
  if (!FLeftOut.isEmpty())
    throw Exception(QStringLiteral("Left out of the workbook:\n") + FLeftOut.join(u'\n'));
  if (FOpenAfterExport && !Stream && FileExists(FileName())) GetUIServices().ShellOpen(FileName());
}

void TvlxBIFFExport::WriteFile()
{
  std::unique_ptr<TvlxCustomProgress, TObjectFree> progress = WriteProgress(ProgressWindows());
  TCbffDocument document;
  if (!FPassword.isEmpty()) FWorkbook->SetPassword(FPassword);
  // The sheets' records go from the sheets to the file as it is written.
  TBiffBookStream biff(*FWorkbook, UseFileCache());
  // The size is given ahead and the contents are produced during Flush. The callback refers to
  // biff, so biff must live until the document has been flushed.
  document.Root()->Add(QStringLiteral("Workbook"))->SetSource(biff.Size(), [&biff](TStream& Target) {
    biff.WriteTo(Target);
  });
  if (progress) progress->Tick();

  TOlepsSummary summary;
  summary.Title = FTitle;
  summary.Subject = FSubject;
  summary.Author = FAuthor;
  summary.Keywords = FKeywords;
  summary.Revision = FRevision;
  summary.Application = FAppName;
  summary.Comments = FComment;
  summary.Category = FCategory;
  summary.Company = FCompany;
  summary.Manager = FManager;
  summary.Created = LocalTime(CreationTime());
  summary.Access = 0;
  OlepsWriteSummaryInformation(summary, document.Root()->Add(OlepsSummaryInformationName())->Stream());
  OlepsWriteDocumentSummaryInformation(summary,
                                       document.Root()->Add(OlepsDocumentSummaryInformationName())->Stream());

  if (Stream) {
    document.Flush(*Stream);
  } else {
    TAtomicFileStream file(FileName());
    document.Flush(file);
    // Reached only after a complete Flush; an exception on the way skips it.
    file.Commit();
  }
  if (progress) progress->Tick();
}

void TvlxBIFFExport::FreeWorkingObjects()
{
  // Workers first: they may still work on the workbook.
  FPool.reset();
  // The siblings go before the rebuilder they were made from.
  FWorkers.clear();
  FRebuilder.reset();
  FreeDonePages();
  FViews.clear();
  FMatrix.reset();
  FWorkbook.reset();
  FSheetNames.clear();
}

}  // namespace velmora
