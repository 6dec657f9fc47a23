// The drivers of the prepared pages: export through a filter, printing on
// the current printer, and the preview's mouse over a page.
#include "engine/vlxPrintExport.h"

#include <QSet>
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
#include "platform/base/Rounding.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Forms.h"

namespace velmora {

namespace {

TvlxPrintDialogFunc& printDialogFunc()
{
  static TvlxPrintDialogFunc func;
  return func;
}

TvlxDotMatrixExportFunc& dotMatrixExportFunc()
{
  static TvlxDotMatrixExportFunc func;
  return func;
}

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

QString longHint(const QString& Hint)
{
  const qsizetype bar = Hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? Hint : Hint.mid(bar + 1);
}

}  // namespace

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

TvlxCustomExportFilter* vlxDotMatrixExportOf(TvlxReport* Report)
{
  return dotMatrixExportFunc() ? dotMatrixExportFunc()(Report) : nullptr;
}

int vlxSheetCount(Extended L, Extended S)
{
  if (!(L > 0) || !(S > 0)) return 1;
  const Extended ratio = L / S;
  if (!std::isfinite(ratio) || ratio > 1e6) return 1000000;
  const int n = int(ratio);
  const int count = std::abs(n * S - L) >= 11 ? n + 1 : int(RoundHalfEven(ratio));
  return count < 1 ? 1 : count;
}

TvlxSheetGrid vlxSheetGrid(Extended L1, Extended L2, Extended S1, Extended S2)
{
  TvlxSheetGrid grid;
  grid.X = vlxSheetCount(L1, S1);
  grid.Y = vlxSheetCount(L2, S2);
  const int turnedX = vlxSheetCount(L1, S2);
  const int turnedY = vlxSheetCount(L2, S1);
  if (qint64(turnedX) * turnedY < qint64(grid.X) * grid.Y) {
    grid.X = turnedX;
    grid.Y = turnedY;
    grid.Turned = true;
  }
  return grid;
}

// ---------------------------------------------------------------- export

void TvlxPreviewPages::ExportOne(TvlxCustomExportFilter* Filter, TvlxComponent* Obj, TCanvas* WorkCanvas)
{
  if (Filter->DataOnly() && !dynamic_cast<TvlxDataBand*>(Obj->Parent())) return;
  if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(Obj)) {
    // What the memo draws with, the filter writes: the highlight's look,
    // the page total and copy macros, and a width fitted to the text.
    if (memo->Highlight()->Active()) {
      memo->SetFont(memo->Highlight()->Font());
      memo->SetColor(memo->Highlight()->Color());
    }
    memo->SetTotalPages(Count());
    CopyNo = 1;
    memo->SetCopyNo(CopyNo);
    memo->ExtractMacros();
    if (memo->AutoWidth()) memo->Draw(WorkCanvas, 1, 1, 0, 0);
  }
  Filter->ExportObject(Obj);
  if (Report() && Report()->Terminated()) throw EExportTerminated(QString());
}

void TvlxPreviewPages::ExportPage(TvlxCustomExportFilter* Filter, TvlxComponent* Page, int Index,
                                  TCanvas* WorkCanvas)
{
  if (auto* page = dynamic_cast<TvlxReportPage*>(Page)) {
    const Extended left = page->MirrorMargins() && Index % 2 == 1 ? page->RightMargin() : page->LeftMargin();
    page->SetLeft(left * vl01mm);
    page->SetTop(page->TopMargin() * vl01mm);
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
    ExportOne(Filter, &background, WorkCanvas);
  }
  const bool first = Index == 0;
  const bool last = Index == Count() - 1;
  // A copy: a filter may add to or reorder the page while it exports.
  const std::vector<TvlxComponent*> objects = Page->Objects();
  for (TvlxComponent* obj : objects) {
    if (Filter->SuppressPageHeadersFooters &&
        ((dynamic_cast<TvlxPageHeader*>(obj) && !first) || (dynamic_cast<TvlxPageFooter*>(obj) && !last)))
      continue;
    ExportOne(Filter, obj, WorkCanvas);
    const std::vector<TvlxComponent*> children = obj->Objects();
    for (TvlxComponent* child : children)
      ExportOne(Filter, child, WorkCanvas);
  }
}

bool TvlxPreviewPages::Export(TComponent* Filter)
{
  auto* filter = dynamic_cast<TvlxCustomExportFilter*>(Filter);
  if (!filter) return false;
  TvlxReport* report = Report();
  CopyNo = 0;
  filter->SetCreationTime(Now());
  filter->Report = report;
  if (filter->ShowDialog() && filter->ShowModal() != mrOk) return false;
  if (filter->CurPage)
    filter->PageNumbers = report && report->Preview() ? QString::number(CurPreviewPage) : QStringLiteral("1");

  bool result = true;
  if (report) report->SetTerminated(false);
  const bool dotMatrix = report && filter == vlxDotMatrixExportOf(report);
  if (dotMatrix && report->OnPrintReport) report->OnPrintReport(report);

  TvlxCustomPreview* preview = report ? report->Preview() : nullptr;
  const bool progress = filter->ShowProgress() && report;
  try {
    const std::vector<int> listed = expandPages(filter->PageNumbers, Count());
    const QSet<int> wanted(listed.begin(), listed.end());
    TBitmap work;
    work.SetWidth(1);
    work.SetHeight(1);

    if (filter->OnBeginExport()) filter->OnBeginExport()(filter);
    if (filter->Start()) {
      try {
        if (preview) preview->Lock();
        if (progress) report->InternalOnProgressStart(ptExporting);
        for (int i = 0; i < Count(); ++i) {
          if (!wanted.isEmpty() && !wanted.contains(i + 1)) continue;
          TvlxComponent* page = GetPage(i);
          if (!page) continue;
          if (progress) report->InternalOnProgress(ptExporting, i + 1);
          filter->StartPage(page, i);
          try {
            ExportPage(filter, page, i, work.Canvas());
          } catch (...) {
            filter->FinishPage(page, i);
            throw;
          }
          filter->FinishPage(page, i);
          if (preview) {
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

// ---------------------------------------------------------------- mouse over a page

void TvlxPreviewPages::ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState Shift,
                                  Extended Scale, Extended OffsetX, Extended OffsetY, bool Click,
                                  TCursor& Cursor, bool DBClick)
{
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
    report->SetProgressMessage(QString(), false);
    report->SetProgressMessage(QString(), true);
  }

  const auto under = [&](TvlxComponent* obj) {
    const int l = int(RoundHalfEven(obj->AbsLeft() * Scale + OffsetX));
    const int t = int(RoundHalfEven(obj->AbsTop() * Scale + OffsetY));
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
    if (!Click || drill) {
      if (report && report->OnMouseOverObject) report->OnMouseOverObject(found);
    } else {
      const QString url = found->URL();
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
      if (at < 0)
        state->Add(drill->DrillName());
      else
        state->Delete(at);
      if (preview) preview->RefreshReport();
    }
  }
}

}  // namespace velmora
