// The drivers of the prepared pages: export through a filter, printing on
// the current printer, and the preview's mouse over a page.
#include "engine/vlxPrintExport.h"

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/vlxBands.h"
#include "core/vlxDialogControl.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxPrinter.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxView.h"
#include "core/vlxXML.h"
#include "engine/vlxPreviewPages.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Finally.h"
#include "platform/base/Rounding.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Forms.h"

namespace velmora {

namespace {

// The slot is a function-local static, so it exists from the first call on, even when another file
// registers its function during static initialisation. Setter and getter both go through this
// reference and so share one value.
TvlxPrintDialogFunc& printDialogFunc()
{
  static TvlxPrintDialogFunc func;
  return func;
}

// Held in the same way as the dialog function. While it is empty, dot-matrix reports have no
// filter and Print takes the ordinary drawing path.
TvlxDotMatrixExportFunc& dotMatrixExportFunc()
{
  static TvlxDotMatrixExportFunc func;
  return func;
}

// Lets waiting window messages run in the middle of a job, so handlers may run between two pages.
// That is how a stop asked for by the user can reach the loops, which test the report's Terminated
// flag. Does nothing without an application object.
void pumpMessages()
{
  if (Application()) Application()->ProcessMessages();
}

// The page numbers (1-based) of a page-range text over Count pages; empty
// means every page. Raises EConvertError for text that is not a range.
std::vector<int> expandPages(const QString& Text, int Count)
{
  TStringList list;
  vlxExpandPageRanges(Text, list, Count);
  std::vector<int> result;
  result.reserve(size_t(list.Count()));
  for (int i = 0; i < list.Count(); ++i) {
    bool ok = false;
    const int n = list.Strings(i).toInt(&ok);
    // An entry that is no number becomes 0. As page numbers start at 1, it matches no page: the
    // export finds nothing to write for it and IndexAt turns it into -1.
    result.push_back(ok ? n : 0);
  }
  return result;
}

// The short part of a hint ("short|long"), and its long part (the whole
// hint without a bar).
QString shortHint(const QString& Hint)
{
  const qsizetype bar = Hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? Hint : Hint.left(bar);
}

// Splits at the first bar like shortHint, so "a|b|c" gives "b|c" here and "a" there.
QString longHint(const QString& Hint)
{
  const qsizetype bar = Hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? Hint : Hint.mid(bar + 1);
}

// The refusal of the pages a preparation left when it stopped part way;
// Action is what was asked of them ("export", "print").
QString stoppedPreparationText(const QString& Action)
{
  return QStringLiteral("The preparation of the report stopped before its end: there are no pages to %1")
      .arg(Action);
}

}  // namespace

// Hands back the function registered before, so that a caller can put it back later. An empty Func
// removes the dialog, and Print then uses the options as they are.
TvlxPrintDialogFunc vlxSetPrintDialogFunc(TvlxPrintDialogFunc Func)
{
  return std::exchange(printDialogFunc(), std::move(Func));
}

const TvlxPrintDialogFunc& vlxPrintDialogFunc()
{
  return printDialogFunc();
}

TvlxDotMatrixExportFunc vlxSetDotMatrixExportFunc(TvlxDotMatrixExportFunc Func)
{
  return std::exchange(dotMatrixExportFunc(), std::move(Func));
}

const TvlxDotMatrixExportFunc& vlxDotMatrixExportFunc()
{
  return dotMatrixExportFunc();
}

// Gives null when no function is registered, and otherwise whatever that function returns for the
// report. Print and Export both ask here, so the function must return the same filter for the same
// report, or Export does not recognise it as the dot-matrix one.
TvlxCustomExportFilter* vlxDotMatrixExportOf(TvlxReport* Report)
{
  return dotMatrixExportFunc() ? dotMatrixExportFunc()(Report) : nullptr;
}

// Tells how many pieces of length S (mm) cover length L, at least 1. An uncovered rest below 11 mm
// is left to rounding. 420 over 297 leaves 123, so 2; 300 over 297 leaves 3, so 1; 29 over 10
// leaves 9 and rounds 2.9 to 3.
int vlxSheetCount(Extended L, Extended S)
{
  // The negated tests also catch NaN, which fails each comparison. Zero, negative and NaN lengths
  // count as one sheet, so the division below has a positive divisor.
  if (!(L > 0) || !(S > 0)) return 1;
  const Extended ratio = L / S;
  // Caps the result before the conversion to int, which is undefined for a value that int cannot
  // hold.
  if (!std::isfinite(ratio) || ratio > 1e6) return 1000000;
  const int n = int(ratio);
  const int count = std::abs(n * S - L) >= 11 ? n + 1 : int(RoundHalfEven(ratio));
  return count < 1 ? 1 : count;
}

// Counts the S1 x S2 pieces that cover an L1 x L2 area, upright and turned by 90 degrees, and
// keeps the smaller total; a tie stays upright. For 297 x 420 covered by 210 x 297, upright needs
// 2 x 2 and turned 1 x 2, so the result is X 1, Y 2, Turned.
TvlxSheetGrid vlxSheetGrid(Extended L1, Extended L2, Extended S1, Extended S2)
{
  TvlxSheetGrid grid;
  grid.X = vlxSheetCount(L1, S1);
  grid.Y = vlxSheetCount(L2, S2);
  const int turnedX = vlxSheetCount(L1, S2);
  const int turnedY = vlxSheetCount(L2, S1);
  // The products are formed in 64 bits, because each count can be as high as 1000000 and their
  // product would overflow an int.
  if (qint64(turnedX) * turnedY < qint64(grid.X) * grid.Y) {
    grid.X = turnedX;
    grid.Y = turnedY;
    grid.Turned = true;
  }
  return grid;
}

// ---------------------------------------------------------------- export

TvlxPageExportTarget::~TvlxPageExportTarget() = default;

namespace {

// The driver's own target: the filter.
class TFilterTarget : public TvlxPageExportTarget {
 public:
  // Copies the filter's settings at construction, so this must come after the filter's dialog,
  // which may change them. Filter and canvas are borrowed and must outlive the target.
  TFilterTarget(TvlxCustomExportFilter* Filter, int Pages, TCanvas* Canvas) : FFilter(Filter)
  {
    DataOnly = Filter->DataOnly();
    SuppressPageHeadersFooters = Filter->SuppressPageHeadersFooters;
    PageCount = Pages;
    WorkCanvas = Canvas;
  }
  bool ExportObject(TvlxComponent* Obj) override
  {
    FFilter->ExportObject(Obj);
    return true;
  }
  // Stops by exception, which leaves ExportOne and ExportPage at once. Export still finishes the
  // open page and the filter on the way out and then counts the export as done.
  void CheckTerminated() override
  {
    if (FFilter->Report && FFilter->Report->Terminated()) throw EExportTerminated(QString());
  }

 private:
  TvlxCustomExportFilter* FFilter;
};

}  // namespace

// Prepares one object and hands it to the target. False means that the target refused it or that a
// width could not be measured, and ExportPage then gives up the rest of the page. An object left
// out by DataOnly returns true, as that is no failure.
bool TvlxPreviewPages::ExportOne(TvlxPageExportTarget& Target, TvlxComponent* Obj)
{
  // Only direct children of a data band pass. The band itself is left out because its parent is
  // not one, but ExportPage goes through its children all the same.
  if (Target.DataOnly && !dynamic_cast<TvlxDataBand*>(Obj->Parent())) return true;
  // By the class registry: this runs for every exported object.
  if (Obj->InheritsFrom(TvlxCustomMemoView::StaticClass())) {
    auto* memo = static_cast<TvlxCustomMemoView*>(Obj);
    // What the memo draws with, the filter writes: the highlight's look,
    // the page total and copy macros, and a width fitted to the text.
    if (memo->Highlight()->Active()) {
      memo->SetFont(memo->Highlight()->Font());
      memo->SetColor(memo->Highlight()->Color());
    }
    memo->SetTotalPages(Target.PageCount);
    memo->SetCopyNo(1);
    // Total pages and copy number must be set before this call, which puts them in place of the
    // macros in the text. The width is fitted afterwards, so it is measured on the final text.
    memo->ExtractMacros();
    if (memo->AutoWidth()) {
      // Without a canvas the text cannot be measured, so a target that leaves WorkCanvas null
      // fails on the first memo with AutoWidth.
      if (!Target.WorkCanvas) return false;
      memo->Draw(Target.WorkCanvas, 1, 1, 0, 0);
    }
  }
  if (!Target.ExportObject(Obj)) return false;
  Target.CheckTerminated();
  return true;
}

// Exports the page background as a picture view, then each object of the page followed by its
// direct children. Index is the page's place in the whole report, not in the chosen range, and
// both the margins and the first and last page tests depend on it.
bool TvlxPreviewPages::ExportPage(TvlxPageExportTarget& Target, TvlxComponent* Page, int Index)
{
  if (auto* page = dynamic_cast<TvlxReportPage*>(Page)) {
    // With mirrored margins the second, fourth and further even pages (Index 1, 3, ...) start at
    // the right margin's width. ObjectOver uses the same rule, and the two must agree for a click
    // to hit what is shown.
    const Extended left = page->MirrorMargins() && Index % 2 == 1 ? page->RightMargin() : page->LeftMargin();
    page->SetLeft(left * vl01mm);
    page->SetTop(page->TopMargin() * vl01mm);
    // Lives on the stack and is gone when this block ends, so a target must not keep the pointer
    // it gets through ExportObject.
    TvlxPictureView background(nullptr);
    background.SetName(QStringLiteral("_pagebackground"));
    background.SetColor(page->Color());
    background.SetFrame(page->Frame());
    background.SetPicture(page->BackPicture());
    background.SetStretched(true);
    background.SetKeepAspectRatio(false);
    background.SetBounds(page->Left(), page->Top(),
                         page->Width() - (page->LeftMargin() + page->RightMargin()) * vl01mm,
                         page->Height() - (page->TopMargin() + page->BottomMargin()) * vl01mm);
    if (!ExportOne(Target, &background)) return false;
  }
  // Measured against the whole report: an export of pages 2-3 out of 5 with suppression on has no
  // page header and no page footer at all, since neither page is the report's first or last.
  const bool first = Index == 0;
  const bool last = Index == Target.PageCount - 1;
  // A copy: a filter may add to or reorder the page while it exports.
  const std::vector<TvlxComponent*> objects = Page->Objects();
  for (TvlxComponent* obj : objects) {
    // Leaving out a header or footer band also leaves out its children, because the loop goes on
    // before reaching them.
    if (Target.SuppressPageHeadersFooters &&
        ((dynamic_cast<TvlxPageHeader*>(obj) && !first) || (dynamic_cast<TvlxPageFooter*>(obj) && !last)))
      continue;
    if (!ExportOne(Target, obj)) return false;
    const std::vector<TvlxComponent*> children = obj->Objects();
    for (TvlxComponent* child : children)
      if (!ExportOne(Target, child)) return false;
  }
  return true;
}

// Runs one filter over the chosen pages. The order is options and dialog, page range,
// OnBeginExport, Start, the pages, Finish; once Start has succeeded, Finish is called on errors
// and stops too. Returns false when the filter is of the wrong type, is cancelled or does not
// start, or when an error was reported.
bool TvlxPreviewPages::Export(TComponent* Filter)
{
  auto* filter = dynamic_cast<TvlxCustomExportFilter*>(Filter);
  if (!filter) return false;
  TvlxReport* report = Report();
  // What a preparation left when it stopped part way is no report: it is
  // not written as if it were one (a blank or partial file).
  if (Incomplete) {
    if (report) report->Errors()->Add(stoppedPreparationText(QStringLiteral("export")));
    return false;
  }
  CopyNo = 0;
  filter->SetCreationTime(Now());
  filter->Report = report;
  // The source pages stay as they are while the pages export.
  FKeepSourcePageStreams = true;
  // Covers each return below, including a cancelled dialog, so the kept page streams do not
  // outlive the export.
  TFinally forget([this] {
    FKeepSourcePageStreams = false;
    FSourcePageStreams.clear();
  });
  // A host without a user interface shows no dialog: the options as set are used.
  if (filter->ShowDialog() && GetUIServices().ModalWindowsAllowed() && filter->ShowModal() != mrOk)
    return false;
  if (filter->CurPage) {
    // The page the preview shows (its own number when the export did not
    // come through it and so left CurPreviewPage unset).
    TvlxCustomPreview* shown = report ? report->Preview() : nullptr;
    const int current = !shown ? 1 : CurPreviewPage > 0 ? CurPreviewPage : std::max(1, shown->PageNo());
    filter->PageNumbers = QString::number(current);
  }

  bool result = true;
  // Clears a stop left from an earlier run, which would otherwise end this export at its first
  // object.
  if (report) report->SetTerminated(false);
  // The dot-matrix filter counts as printing. Print returns straight from this method for such
  // reports, before its own event calls, so the print events are raised here.
  const bool dotMatrix = report && filter == vlxDotMatrixExportOf(report);
  if (dotMatrix && report->OnPrintReport) report->OnPrintReport(report);

  TvlxCustomPreview* preview = report ? report->Preview() : nullptr;
  const bool progress = filter->ShowProgress() && report;
  try {
    const std::vector<int> listed = expandPages(filter->PageNumbers, Count());
    const QSet<int> wanted(listed.begin(), listed.end());
    // A range that names no page of the report would make a file without
    // pages (a PDF no reader opens): that is an error, and the filter
    // does not start, so no file is written and an old one stays.
    if (!filter->PageNumbers.trimmed().isEmpty() &&
        std::none_of(listed.begin(), listed.end(), [this](int page) { return page >= 1 && page <= Count(); }))
      throw Exception(
          QStringLiteral("The page range '%1' selects no page of the report").arg(filter->PageNumbers));
    // Gives memos with AutoWidth a canvas to measure their text on. Nothing drawn here is kept, so
    // one pixel is enough.
    TBitmap work;
    work.SetWidth(1);
    work.SetHeight(1);

    if (filter->OnBeginExport()) filter->OnBeginExport()(filter);
    // A filter that does not start (its file could not be created, its
    // own dialog was cancelled) wrote nothing: that is not a success.
    if (!filter->Start()) {
      result = false;
    } else {
      try {
        if (preview) preview->Lock();
        if (progress) report->InternalOnProgressStart(ptExporting);
        // A filter may take the pages by their index (and rebuild them on
        // threads of its own) while no preview shows them.
        const bool byIndex = !preview && filter->ExportsPagesByIndex(this);
        TFilterTarget target(filter, Count(), work.Canvas());
        // Handing out a page by its index takes microseconds: messages are
        // then processed every 10 ms, not after each page.
        QElapsedTimer sincePump;
        sincePump.start();
        for (int i = 0; i < Count(); ++i) {
          if (!wanted.isEmpty() && !wanted.contains(i + 1)) continue;
          // On this path the filter gets a null page and must fetch the content by index itself.
          // Objects do not pass through ExportOne here, so a stop is tested once per page instead
          // of once per object.
          if (byIndex) {
            if (progress) report->InternalOnProgress(ptExporting, i + 1);
            filter->StartPage(nullptr, i);
            filter->FinishPage(nullptr, i);
            target.CheckTerminated();
            if (sincePump.elapsed() >= 10) {
              pumpMessages();
              sincePump.restart();
            }
            continue;
          }
          TvlxComponent* page = GetPage(i);
          if (!page) continue;
          if (progress) report->InternalOnProgress(ptExporting, i + 1);
          filter->StartPage(page, i);
          try {
            ExportPage(target, page, i);
          } catch (...) {
            // Pairs FinishPage with the StartPage above even when the page fails, before the outer
            // handler calls Finish.
            filter->FinishPage(page, i);
            throw;
          }
          filter->FinishPage(page, i);
          if (preview) {
            // ExportPage moved the page to its margins. A preview goes on using the cached page,
            // so the offset is taken back; without a preview the cache is simply emptied.
            page->SetLeft(0);
            page->SetTop(0);
          } else {
            ClearPageCache();
          }
          pumpMessages();
        }
      } catch (...) {
        // The filter is finished whatever happened once it started.
        if (preview) preview->Unlock();
        if (progress) report->InternalOnProgressStop(ptExporting);
        CopyNo = 0;
        filter->Finish();
        throw;
      }
      if (preview) preview->Unlock();
      if (progress) report->InternalOnProgressStop(ptExporting);
      CopyNo = 0;
      filter->Finish();
    }
  } catch (const EExportTerminated&) {
    // Stopped by the user: the export counts as done.
  } catch (const Exception& e) {
    result = false;
    if (report) {
      report->Errors()->SetText(e.Message());
      report->ReportErrors();
    }
  }
  CopyNo = 0;
  if (dotMatrix && report->OnAfterPrintReport) report->OnAfterPrintReport(report);
  return result;
}

// ---------------------------------------------------------------- printing

// What one Print keeps while it runs.
struct TvlxPreviewPages::TPrintState {
  TvlxReport* Report = nullptr;
  TvlxPrintOptions* Options = nullptr;
  TvlxCustomPrinter* Printer = nullptr;
  std::vector<int> Pages;  // listed page numbers (1-based); empty: all
  std::vector<int> UsedBins;
  bool DocBegun = false;
  bool Aborted = false;
  int Copy = 1;
  int Copies = 1;
  // What was last sent to the printer.
  bool HaveLast = false;
  int LastPaperSize = 0;
  qint64 LastWidth = 0, LastHeight = 0;
  int LastBin = 0;
  TPrinterOrientation LastOrientation = poPortrait;
  int LastDuplex = -1;
  bool PendingBlank = false;
  // The sheet of the non-default modes (millimetres).
  Extended SheetWidth = 0, SheetHeight = 0;
  int Splice = 0;
  QString Error;

  bool Terminated() const { return Report->Terminated(); }
  // Ends the job at a stop.
  void Abort()
  {
    // Clearing DocBegun keeps PrintCopies from calling EndDoc on the aborted job, and Aborted ends
    // the page and copy loops.
    if (DocBegun) Printer->Abort();
    DocBegun = false;
    Aborted = true;
  }
  // The page index of list position Pos; -1 when it names no page.
  int IndexAt(int Pos, int Count) const
  {
    if (Pages.empty()) return Pos >= 0 && Pos < Count ? Pos : -1;
    const int n = Pages[size_t(Pos)] - 1;
    return n >= 0 && n < Count ? n : -1;
  }
  int Positions(int Count) const { return Pages.empty() ? Count : int(Pages.size()); }
  // Records the orientation and duplex mode of the sheet just sent.
  void SentSheet(TPrinterOrientation Orientation, int Duplex)
  {
    HaveLast = true;
    LastOrientation = Orientation;
    LastDuplex = Duplex;
  }
  // The bin of a page: its Bin the first time that value is met, its
  // BinOtherPages afterwards.
  int BinOf(const TvlxReportPage* Page)
  {
    if (std::find(UsedBins.begin(), UsedBins.end(), Page->Bin()) == UsedBins.end()) {
      UsedBins.push_back(Page->Bin());
      return Page->Bin();
    }
    return Page->BinOtherPages();
  }
  // The duplex mode of a page, with the pending blank side it leaves.
  int DuplexOf(const TvlxReportPage* Page)
  {
    const int duplex = Options->Duplex() != dmNone ? int(Options->Duplex()) : int(Page->Duplex());
    if (duplex != LastDuplex) PendingBlank = false;
    if (duplex == dmVertical || duplex == dmHorizontal) PendingBlank = !PendingBlank;
    return duplex;
  }
  // The copies the printer makes and the copy number memos see.
  int PrinterCopies(TvlxPreviewPages& Pages)
  {
    if (Options->Collate()) {
      Pages.CopyNo = Copy;
      return 1;
    }
    Pages.CopyNo = 1;
    return Copies;
  }
  // The page of print step Step (in order, or backwards with Reverse)
  // when it is to print: listed, of the chosen parity, and the report not
  // stopped (a stop aborts the job). Sets Index and the printer's copies,
  // and announces the page to the host.
  TvlxReportPage* PageAt(TvlxPreviewPages& Store, int Step, int& Index, int& PrinterCopiesOut)
  {
    const int positions = Positions(Store.Count());
    Index = IndexAt(Options->Reverse() ? positions - 1 - Step : Step, Store.Count());
    if (Index < 0) return nullptr;
    // Parity follows the page number in the report, not the place in the list: index 0 is page 1
    // and therefore odd.
    if ((Options->PrintPages() == ppOdd && (Index + 1) % 2 == 0) ||
        (Options->PrintPages() == ppEven && (Index + 1) % 2 == 1))
      return nullptr;
    if (Terminated()) {
      Abort();
      return nullptr;
    }
    auto* page = dynamic_cast<TvlxReportPage*>(Store.GetPage(Index));
    if (!page) return nullptr;
    PrinterCopiesOut = PrinterCopies(Store);
    if (Report->OnPrintPage) Report->OnPrintPage(page, Store.CopyNo);
    return page;
  }
  // Opens the document at the first sheet, so a selection without pages creates no job. The
  // printer's parameters for that sheet are set before this call.
  void BeginDoc()
  {
    if (DocBegun) return;
    Printer->BeginDoc();
    DocBegun = true;
  }
};

namespace {

// A resolution that is not positive falls back to 96, which makes the scale dpi / 96 equal to 1.
TPoint dpiOf(TvlxCustomPrinter* Printer)
{
  const TPoint dpi = Printer->DPI();
  return TPoint{dpi.X > 0 ? dpi.X : 96, dpi.Y > 0 ? dpi.Y : 96};
}

// The report's error: an error box and an entry of its error list.
void printError(TvlxReport* Report, const QString& Text)
{
  vlxShowErrorBox(Text);
  if (Report) Report->Errors()->Add(Text);
}

}  // namespace

// Checks the pages and printers, lets the user edit the options, then prints through PrintCopies.
// Dot-matrix reports go to Export when a filter is registered. The dialog's choices hold for this
// job only, as the options are restored on the way out.
bool TvlxPreviewPages::Print()
{
  TvlxReport* report = Report();
  if (!report) return false;
  // Nor are such pages printed: no job reaches the printer.
  if (Incomplete) {
    printError(report, stoppedPreparationText(QStringLiteral("print")));
    return false;
  }
  TvlxPrinters& printers = vlxGlobalPrinters();
  if (!printers.HasPhysicalPrinters()) {
    printError(report, vlxResourceText(QStringLiteral("clNoPrinters"),
                                       QStringLiteral("No printers installed on your system")));
    return false;
  }
  PrintScale = 0;
  TvlxPrintOptions* options = report->PrintOptions();
  if (report->DotMatrixReport()) {
    if (TvlxCustomExportFilter* dotMatrix = vlxDotMatrixExportOf(report)) {
      report->SelectPrinter();
      dotMatrix->SetShowDialog(options->ShowDialog());
      dotMatrix->PageNumbers = options->PageNumbers();
      return Export(dotMatrix);
    }
  }

  // Taken before the dialog can change the options. Each later return must assign it back, or the
  // choices of one job would stay in the report.
  TvlxPrintOptions saved;
  saved.Assign(options);
  TvlxDuplexMode duplex = options->Duplex();
  report->SelectPrinter();
  if (options->ShowDialog() && vlxPrintDialogFunc() && GetUIServices().ModalWindowsAllowed()) {
    if (vlxPrintDialogFunc()(report, duplex) != mrOk) {
      options->Assign(&saved);
      return false;
    }
    options->SetDuplex(duplex);
  }

  // No current printer (index -1): the first one of the list.
  if (!printers.Printer() && printers.Count() > 0) printers.SetPrinterIndex(0);
  TvlxCustomPrinter* printer = printers.Printer();
  if (!printer) {
    options->Assign(&saved);
    printError(report, QStringLiteral("Printer selected is not valid"));
    return false;
  }
  printer->SetFileName(options->PrnOutFileName());

  TPrintState state;
  state.Report = report;
  state.Options = options;
  state.Printer = printer;
  if (options->PrintMode() != pmDefault) {
    // For the custom sheet the printer's own current size is passed back in; for a listed paper
    // the size is 0, as its code selects it. The resulting size is read back in millimetres and is
    // the base for splitting, joining and scaling.
    const bool current = options->PrintOnSheet() == DMPAPER_USER;
    printer->SetViewParams(options->PrintOnSheet(), current ? printer->PaperWidth() : 0,
                           current ? printer->PaperHeight() : 0, poPortrait);
    state.SheetWidth = printer->PaperWidth();
    state.SheetHeight = printer->PaperHeight();
    state.Splice = options->SplicingLine();
  }

  bool result = true;
  TvlxCustomPreview* preview = report->Preview();
  try {
    if (report->OnPrintReport) report->OnPrintReport(report);
    if (!report->OnReportPrint().isEmpty())
      report->DoNotifyEvent(report, report->OnReportPrint(), !report->EngineOptions()->DestroyForms());
    if (preview) preview->Lock();
    if (!printer->Initialized()) {
      printError(report, QStringLiteral("Printer selected is not valid"));
      result = false;
    } else {
      state.Pages = expandPages(options->PageNumbers(), Count());
      ClearPageCache();
      PrintCopies(state);
      if (!state.Error.isEmpty()) {
        printError(report, state.Error);
        result = false;
      }
    }
  } catch (const Exception& e) {
    // Only a job still open is aborted. PrintCopies clears the flag before EndDoc, so a failure
    // while closing does not abort as well.
    if (state.DocBegun) printer->Abort();
    report->InternalOnProgressStop(ptPrinting);
    printError(report, e.Message());
    result = false;
  }
  if (preview) preview->Unlock();
  if (report->OnAfterPrintReport) report->OnAfterPrintReport(report);
  CopyNo = 0;
  options->Assign(&saved);
  return result;
}

// Runs the chosen mode once, or once per copy when collating, all inside one printer document. A
// failed EndDoc leaves its text in State.Error, which Print shows.
void TvlxPreviewPages::PrintCopies(TPrintState& State)
{
  TvlxReport* report = State.Report;
  TvlxPrintOptions* options = State.Options;
  report->SetTerminated(false);
  report->InternalOnProgressStart(ptPrinting);
  const QString name = report->ReportOptions()->Name();
  State.Printer->SetTitle(name.isEmpty() ? report->FileName() : name);
  State.Copies = std::max(1, options->Copies());
  const auto byMode = [&] {
    switch (options->PrintMode()) {
      case pmSplit:
        PrintSplitPages(State);
        break;
      case pmJoin:
        PrintJoinedPages(State);
        break;
      default:
        PrintSinglePages(State);
        break;
    }
  };
  if (options->Collate()) {
    for (State.Copy = 1; State.Copy <= State.Copies && !State.Aborted; ++State.Copy) {
      byMode();
      // Fills the empty back of a copy's last duplex sheet, so the next copy starts on a new
      // sheet. Two copies of three pages print as 1, 2, 3, blank, 1, 2, 3, blank.
      if (State.PendingBlank && State.DocBegun) {
        State.Printer->BeginPage();
        State.Printer->EndPage();
        State.PendingBlank = false;
      }
      if (report->Terminated()) break;
    }
  } else {
    State.Copy = 1;
    byMode();
  }
  if (State.DocBegun) {
    State.DocBegun = false;
    if (!State.Printer->EndDoc())
      State.Error = State.Printer->LastError().isEmpty() ? QStringLiteral("The print job was not delivered")
                                                         : State.Printer->LastError();
  }
  report->InternalOnProgressStop(ptPrinting);
}

// Prints each page on a sheet of its own, in the page's paper size or, with pmScale, stretched to
// the chosen sheet. Printer parameters are sent again only when something differs from the last
// sheet.
void TvlxPreviewPages::PrintSinglePages(TPrintState& State)
{
  TvlxCustomPrinter* printer = State.Printer;
  TvlxPrintOptions* options = State.Options;
  const bool scale = options->PrintMode() == pmScale;
  const int positions = State.Positions(Count());
  for (int step = 0; step < positions && !State.Aborted; ++step) {
    int index = -1, copies = 1;
    TvlxReportPage* page = State.PageAt(*this, step, index, copies);
    if (!page) continue;
    const int bin = State.BinOf(page);
    const int duplex = State.DuplexOf(page);
    // Sizes are compared in whole millimetres, so 209.9 and 210.2 count as equal and do not cause
    // new parameters.
    const qint64 width = RoundHalfEven(page->PaperWidth()), height = RoundHalfEven(page->PaperHeight());
    const bool changed = !State.DocBegun || !State.HaveLast || bin != State.LastBin ||
                         page->Orientation() != State.LastOrientation || duplex != State.LastDuplex;
    if (scale) {
      if (changed) {
        printer->SetPrintParams(options->PrintOnSheet(), State.SheetWidth, State.SheetHeight,
                                page->Orientation(), bin, duplex, copies);
        // Read back because a change of orientation changes the sheet's width and height, and the
        // scale below must use the sheet now in place.
        State.SheetWidth = printer->PaperWidth();
        State.SheetHeight = printer->PaperHeight();
      }
    } else if (changed || page->PaperSize() != State.LastPaperSize || width != State.LastWidth ||
               height != State.LastHeight) {
      printer->SetPrintParams(page->PaperSize(), page->PaperWidth(), page->PaperHeight(), page->Orientation(),
                              bin, duplex, copies);
    }
    State.BeginDoc();
    printer->BeginPage();
    Extended kx = 1, ky = 1;
    if (scale && page->PaperWidth() > 0 && page->PaperHeight() > 0) {
      // Each direction gets its own factor, so the page fills the sheet even when the proportions
      // differ. A 210 x 297 page on a 148 x 210 sheet gets about 0.705 across and 0.707 down, and
      // PrintScale keeps the smaller.
      kx = State.SheetWidth / page->PaperWidth();
      ky = State.SheetHeight / page->PaperHeight();
      PrintScale = std::min(kx, ky);
    }
    const TPoint dpi = dpiOf(printer);
    // Page coordinates are in 96 dpi units, so a 600 dpi printer draws at 6.25. The canvas starts
    // at the printable area, so the drawing moves back by the margin: 5 mm at 600 dpi is about
    // -118 pixels.
    DrawPage(index, printer->Canvas(), dpi.X / 96.0 * kx, dpi.Y / 96.0 * ky,
             -printer->LeftMargin() * dpi.X / 25.4, -printer->TopMargin() * dpi.Y / 25.4);
    State.Report->InternalOnProgress(ptPrinting, index + 1);
    printer->EndPage();
    pumpMessages();
    State.SentSheet(page->Orientation(), duplex);
    State.LastPaperSize = page->PaperSize();
    State.LastWidth = width;
    State.LastHeight = height;
    State.LastBin = bin;
    ClearPageCache();
  }
}

// Cuts one large page into a grid of sheets and draws the whole page once per sheet, each time
// shifted and clipped to that sheet's part.
void TvlxPreviewPages::PrintSplitPages(TPrintState& State)
{
  TvlxCustomPrinter* printer = State.Printer;
  TvlxPrintOptions* options = State.Options;
  const int positions = State.Positions(Count());
  for (int step = 0; step < positions && !State.Aborted; ++step) {
    int index = -1, copies = 1;
    TvlxReportPage* page = State.PageAt(*this, step, index, copies);
    if (!page) continue;
    const int bin = index == 0 ? page->Bin() : page->BinOtherPages();

    const Extended sheetW = State.SheetWidth, sheetH = State.SheetHeight;
    TvlxSheetGrid grid = vlxSheetGrid(page->PaperWidth(), page->PaperHeight(), sheetW, sheetH);
    Extended across = grid.X > 1 ? State.Splice + printer->TopMargin() + printer->BottomMargin() : 0;
    Extended down = grid.Y > 1 ? State.Splice + printer->LeftMargin() + printer->RightMargin() : 0;
    if (grid.Turned) std::swap(across, down);
    // The first grid only tells which directions need more than one sheet; just those lose room to
    // the splice and margins, and the count is made again. A 420 x 297 page on 210 x 297 sheets
    // first needs 2 x 1; with 8 mm taken off the width, 202 mm leaves 16 uncovered and it becomes
    // 3 x 1.
    grid = vlxSheetGrid(page->PaperWidth(), page->PaperHeight(), sheetW - across, sheetH - down);
    const TPrinterOrientation turned = grid.Turned ? poLandscape : poPortrait;

    const int duplex = State.DuplexOf(page);
    if (!State.DocBegun || !State.HaveLast || turned != State.LastOrientation) {
      printer->SetPrintParams(options->PrintOnSheet(), sheetW, sheetH, turned, bin, duplex, copies);
    }
    State.BeginDoc();

    const TPoint dpi = dpiOf(printer);
    const Extended W = dpi.X / 25.4 * (grid.Turned ? sheetH : sheetW);
    const Extended H = dpi.Y / 25.4 * (grid.Turned ? sheetW : sheetH);
    const Extended L = printer->LeftMargin() * dpi.X / 25.4, R = printer->RightMargin() * dpi.X / 25.4;
    const Extended T = printer->TopMargin() * dpi.Y / 25.4, B = printer->BottomMargin() * dpi.Y / 25.4;
    const Extended SX = dpi.X * State.Splice / 25.4, SY = dpi.Y * State.Splice / 25.4;
    const int right = int(RoundHalfEven(page->PaperWidth() * vl01mm * dpi.X / 96 - R)) - 1;
    const int bottom = int(RoundHalfEven(page->PaperHeight() * vl01mm * dpi.Y / 96 - B)) - 1;
    TCanvas* canvas = printer->Canvas();
    Extended offsetY = -T, AY = 0, CY = 0;
    for (int row = 0; row < grid.Y; ++row) {
      Extended offsetX = -L, AX = 0, CX = 0;
      for (int col = 0; col < grid.X; ++col) {
        printer->BeginPage();
        // Clipping can only narrow the region, so the state is saved and restored around each
        // sheet; otherwise the limits of one sheet would also cut the next.
        canvas->SaveState();
        canvas->IntersectClipRect(
            TRect{int(RoundHalfEven(L + CX)), int(RoundHalfEven(T + CY)), right, bottom});
        DrawPage(index, canvas, dpi.X / 96.0, dpi.Y / 96.0, offsetX, offsetY);
        canvas->RestoreState();
        printer->EndPage();
        // From the second column on, a strip as wide as the splice stays blank and the page
        // advances by that much less. With no margins, a 1000 pixel sheet and a 50 pixel splice,
        // the second sheet is shifted by -950 and clipped from 50, so it starts at page column
        // 1000.
        CX = SX;
        AX += W - L - R - SX;
        offsetX = -AX;
      }
      CY = SY;
      AY += H - T - B - SY;
      offsetY = -AY;
    }
    State.Report->InternalOnProgress(ptPrinting, index + 1);
    pumpMessages();
    State.SentSheet(page->Orientation(), duplex);
    ClearPageCache();
  }
}

// Lays several pages on each sheet, row by row. Cell size, bin and duplex come from the first page
// to print and hold for the whole job.
void TvlxPreviewPages::PrintJoinedPages(TPrintState& State)
{
  TvlxCustomPrinter* printer = State.Printer;
  TvlxPrintOptions* options = State.Options;
  const int positions = State.Positions(Count());
  // The pages to print, in order, each as many times as there are copies.
  std::vector<std::pair<int, int>> cells;  // index, copy number
  for (int step = 0; step < positions; ++step) {
    const int pos = options->Reverse() ? positions - 1 - step : step;
    const int index = State.IndexAt(pos, Count());
    if (index < 0) continue;
    // Copies become cells of their own, which is why the printer is asked for just one. Two copies
    // of pages 0 and 1 give (0,1) (0,2) (1,1) (1,2) without collation; with it, the second run
    // gives (0,2) (1,2).
    for (int copy = 1; copy <= (State.Copies > 1 && !options->Collate() ? State.Copies : 1); ++copy)
      cells.emplace_back(index, options->Collate() ? State.Copy : copy);
  }
  if (cells.empty()) return;
  auto* first = dynamic_cast<TvlxReportPage*>(GetPage(cells.front().first));
  if (!first) return;
  TvlxSheetGrid grid =
      vlxSheetGrid(State.SheetWidth, State.SheetHeight, first->PaperWidth(), first->PaperHeight());
  const bool turned = grid.Turned;
  // The grid was counted on the upright sheet, so turning the sheet swaps columns and rows. Pages
  // of 210 x 297 on a 297 x 420 sheet give 1 x 2 turned, hence two side by side on the landscape
  // sheet.
  if (turned) std::swap(grid.X, grid.Y);
  const Extended cellMMW = first->PaperWidth(), cellMMH = first->PaperHeight();
  const int firstBin = first->Bin();
  const int duplex = options->Duplex() != dmNone ? int(options->Duplex()) : int(first->Duplex());
  if (!State.DocBegun)
    printer->SetPrintParams(options->PrintOnSheet(), State.SheetWidth, State.SheetHeight,
                            turned ? poLandscape : poPortrait, firstBin, duplex, 1);
  State.BeginDoc();

  const TPoint dpi = dpiOf(printer);
  const Extended cellW = dpi.X / 25.4 * cellMMW, cellH = dpi.Y / 25.4 * cellMMH;
  const Extended L = printer->LeftMargin() * dpi.X / 25.4, T = printer->TopMargin() * dpi.Y / 25.4;
  size_t next = 0;
  while (next < cells.size()) {
    printer->BeginPage();
    Extended offsetY = -T;
    for (int row = 0; row < grid.Y && next < cells.size(); ++row) {
      Extended offsetX = -L;
      for (int col = 0; col < grid.X && next < cells.size(); ++col) {
        // Set before drawing, so that the memos of this cell show their own copy number.
        CopyNo = cells[next].second;
        DrawPage(cells[next].first, printer->Canvas(), dpi.X / 96.0, dpi.Y / 96.0, offsetX, offsetY);
        ClearPageCache();
        ++next;
        offsetX += cellW;
      }
      offsetY += cellH;
    }
    printer->EndPage();
    State.Report->InternalOnProgress(ptPrinting, int(next));
    pumpMessages();
    // A stop is noticed between sheets only, after the current one has been closed.
    if (State.Terminated()) {
      State.Abort();
      break;
    }
  }
}

// ---------------------------------------------------------------- mouse over a page

void TvlxPreviewPages::ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState Shift,
                                  Extended Scale, Extended OffsetX, Extended OffsetY, bool Click,
                                  TCursor& Cursor, bool DBClick)
{
  // Does nothing while the engine runs, as the pages are then still being built.
  if (Index < 0 || Index >= Count() || (Engine && Engine->Running)) return;
  auto* page = dynamic_cast<TvlxReportPage*>(GetPage(Index));
  if (!page) return;
  TvlxReport* report = Report();
  TvlxCustomPreview* preview = report ? report->Preview() : nullptr;
  const bool reportHints = preview && preview->UseReportHints;

  const Extended left = page->MirrorMargins() && Index % 2 == 1 ? page->RightMargin() : page->LeftMargin();
  OffsetX += Scale * left * vl01mm;
  OffsetY += Scale * page->TopMargin() * vl01mm;
  if (report) {
    // Clears both message texts first, so the link or hint of the object left behind does not stay
    // when nothing is found now.
    report->SetProgressMessage(QString(), false);
    report->SetProgressMessage(QString(), true);
  }

  const auto under = [&](TvlxComponent* obj) {
    const int l = int(RoundHalfEven(obj->AbsLeft() * Scale + OffsetX));
    const int t = int(RoundHalfEven(obj->AbsTop() * Scale + OffsetY));
    // The right edge is rounded from the full coordinate, not from a rounded width, so touching
    // objects share one edge. It does not belong to the object: left 100 and width 50 at scale 1
    // cover 100 to 149.
    const int r = int(RoundHalfEven((obj->AbsLeft() + obj->Width()) * Scale + OffsetX));
    const int b = int(RoundHalfEven((obj->AbsTop() + obj->Height()) * Scale + OffsetY));
    return X >= l && X < r && Y >= t && Y < b;
  };
  const auto drillHeader = [](TvlxComponent* obj) {
    auto* header = dynamic_cast<TvlxGroupHeader*>(obj);
    return header && header->DrillDown() ? header : nullptr;
  };

  TvlxGroupHeader* drill = nullptr;
  TvlxView* found = nullptr;
  const std::vector<TvlxComponent*> objects = page->AllObjects();
  // Goes backwards, so of overlapping views the later one in the list wins, and the first view hit
  // ends the search. Drill-down headers under the pointer are only noted and the search goes on to
  // find a view.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    TvlxComponent* obj = *it;
    if (TvlxGroupHeader* header = drillHeader(obj); header && under(obj)) {
      drill = header;
      continue;
    }
    auto* view = dynamic_cast<TvlxView*>(obj);
    if (!view) continue;
    if (!under(view)) {
      if (view->ShowHint() && reportHints) preview->SetShowHint(false);
      continue;
    }
    // The search ends at this view and might not reach the header it lies on, so the parent is
    // tested here.
    if (TvlxGroupHeader* header = drillHeader(view->Parent())) drill = header;
    if (view->Cursor() != crDefault) Cursor = view->Cursor();
    if (!view->URL().isEmpty()) {
      if (report) report->SetProgressMessage(view->URL(), false);
      if (view->Cursor() == crDefault) Cursor = crHandPoint;
    }
    if (!view->Hint().isEmpty() && view->ShowHint() && reportHints) {
      if (report) report->SetProgressMessage(longHint(view->Hint()), true);
      preview->SetHint(shortHint(view->Hint()));
      preview->SetShowHint(true);
    }
    found = view;
    break;
  }

  if (found) {
    // A click that belongs to a drill-down group only opens or closes the group below: no link is
    // followed and DoPreviewClick is not called.
    if (!Click || drill) {
      if (report && report->OnMouseOverObject) report->OnMouseOverObject(found);
    } else {
      const QString url = found->URL();
      // "@5" goes to page 5, and "@" with text that is no number does nothing. "#name" looks up an
      // anchor, whose stored page counts from 0: page 2 and top 100 lead to position (3, 100).
      if (url.startsWith(QLatin1Char('@'))) {
        bool ok = false;
        const int pageNo = url.mid(1).trimmed().toInt(&ok);
        if (ok && preview) preview->SetPageNo(pageNo);
      } else if (url.startsWith(QLatin1Char('#'))) {
        if (const TvlxXMLItem* anchor = FindAnchor(url.mid(1)); anchor && preview)
          preview->SetPosition(vlxIntProp(anchor, QStringLiteral("page"), 0) + 1,
                               vlxIntProp(anchor, QStringLiteral("top"), 0));
      } else if (!url.isEmpty()) {
        // Only web and mail links leave the report; a path, "file:" or any
        // other scheme in a prepared page is data and is not opened.
        if (UIServices::IsLinkUrlAllowed(url))
          GetUIServices().ShellOpen(url);
        else if (report)
          report->SetProgressMessage(QStringLiteral("Link not opened: %1").arg(url), false);
      }
      if (report) {
        bool modified = false;
        report->DoPreviewClick(found, int(Button), vlxShiftStateByte(Shift), modified, DBClick);
        // The click handler sets this flag when it changed the page. ModifyPage then takes over
        // the changed page before the preview repaints.
        if (modified) {
          ModifyPage(Index, page);
          if (preview) preview->Repaint();
        }
      }
    }
  }

  if (drill) {
    Cursor = crHandPoint;
    if (Click && Button == mbLeft && report) {
      TStringList* state = report->DrillState();
      const int at = state->IndexOf(drill->DrillName());
      // A name in the list marks a group the user has toggled: the first click adds it, the next
      // removes it. The list must be changed before RefreshReport, which comes last.
      if (at < 0)
        state->Add(drill->DrillName());
      else
        state->Delete(at);
      if (preview) preview->RefreshReport();
    }
  }
}

}  // namespace velmora
