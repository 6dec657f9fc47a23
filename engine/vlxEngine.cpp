/*
 * Runs a report into the preview pages. Initialize clears the state of the last run and links the
 * bands of the report pages into trees; Run then shows the dialogs, registers the aggregates and
 * walks the pages once, or twice for a double pass. BeginReportPage, NewPage, NewColumn and
 * EndPage share the header list, the print position CurX and CurY, and the keep-together fields. A
 * break cuts the kept block, prints the footers, starts the new page or column with its headers
 * and pastes the block below them, in that order.
 */
#include "engine/vlxEngine.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxSubreport.h"
#include "core/vlxView.h"
#include "engine/vlxOutline.h"
#include "engine/vlxPreviewPages.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Finally.h"
#include "platform/base/Rounding.h"
#include "platform/base/UIServices.h"

namespace velmora {

namespace {

QString TextOf(const char* Key, const char* English)
{
  return vlxResourceText(QString::fromLatin1(Key), QString::fromLatin1(English));
}

// The position key of the band tree: "%9.2f".
QString PositionKey(Extended Value)
{
  // Padding to nine places makes text order equal numeric order for positions from 0 to 999999.99:
  // 96 becomes four blanks and 96.00, which sorts before 120.50 with its three blanks. Positions
  // that round to the same hundredth share a key.
  return QString::asprintf("%9.2f", double(Value));
}

bool IsDataBand(const TvlxBand* Band)
{
  return dynamic_cast<const TvlxDataBand*>(Band) != nullptr;
}

// The column's left edge of the page's ColumnPositions (millimetres as
// text, either decimal separator) in pixels.
Extended ColumnPosition(TvlxReportPage* Page, int Column)
{
  TStringList* positions = Page->ColumnPositions();
  if (Column < 1 || Column > positions->Count()) return 0;
  QString text = positions->Strings(Column - 1).trimmed();
  text.replace(u',', u'.');
  bool ok = false;
  const double mm = text.toDouble(&ok);
  return ok ? mm * vl01mm : 0;
}

}  // namespace

// ---------------------------------------------------------------- header list

void TvlxHeaderList::AddItem(TvlxBand* ABand, Extended ALeft, bool AInKeepList)
{
  FList.push_back({ABand, ALeft, AInKeepList});
}

void TvlxHeaderList::RemoveItem(TvlxBand* ABand)
{
  // Takes out the first match and leaves later ones. A null ABand matches an entry without a band,
  // which BeginReportPage uses to drop a band the page does not have.
  for (auto it = FList.begin(); it != FList.end(); ++it)
    if (it->Band == ABand) {
      FList.erase(it);
      return;
    }
}

// ---------------------------------------------------------------- engine

TvlxEngine::TvlxEngine(TvlxReport* AReport) : TvlxCustomEngine(AReport)
{
  AggCreate();
}

TvlxEngine::~TvlxEngine()
{
  AggDestroy();
}

Extended TvlxEngine::PageHeight() const
{
  // An endless page is as high as what is printed so far plus its footers: CurY 500 with footers
  // of 40 gives 540. The value therefore moves with CurY and must not be kept across printing.
  if (FPage && FPage->EndlessHeight()) return const_cast<TvlxEngine*>(this)->FooterHeight() + CurY;
  return TvlxCustomEngine::PageHeight();
}

void TvlxEngine::AddError(const QString& Text)
{
  if (Report()) Report()->Errors()->Add(Text);
}

TvlxCustomOutline* TvlxEngine::Outline() const
{
  return PreviewPages ? PreviewPages->Outline() : nullptr;
}

void TvlxEngine::PumpMessages()
{
  // Every walk over the detail bands of every row would pump; a few times
  // per second keeps the host's windows and a Cancel button responsive.
  if (!Report() || Report()->EnableThreadSafe() || !Application()) return;
  // Initialize invalidates the timer, so the first call of a run pumps at once; later calls return
  // early until 20 ms have passed since the last pump.
  if (FPumpTimer.isValid() && FPumpTimer.elapsed() < 20) return;
  FPumpTimer.start();
  Application()->ProcessMessages();
}

// Returns false when the report's error list holds anything after the trees are built and the
// datasets compared; Run then leaves before it initializes the datasets, but still calls Finalize.
bool TvlxEngine::Initialize()
{
  TvlxReport* report = Report();
  FPrevFooterHeight = 0;
  if (PreviewPages) {
    PreviewPages->Initialize();
    PreviewPages->AddPageAction = apAdd;
  }
  StartDate = Date();
  StartTime = Time();
  Running = true;
  FKeeping = false;
  FKeepBand = nullptr;
  FKeepHeader = false;
  FKeepFooter = false;
  CurVColumn = 0;
  FOutputTo = nullptr;
  FVMasterBand = nullptr;
  FNesting = 0;
  FPumpTimer.invalidate();
  FOutlineBands.clear();
  FVContinuedPages.clear();
  AggClear();

  for (int i = 0; i < report->PagesCount(); ++i) {
    auto* page = dynamic_cast<TvlxReportPage*>(report->Pages(i));
    if (!page) continue;
    FPage = page;
    // The horizontal pass comes first because it moves objects into the vertical bands they lie
    // under; the vertical pass then builds the shift trees of those bands with the moved objects
    // in them.
    BuildBandTree(false);
    BuildBandTree(true);
  }

  // Dataset conflicts, at most one message per page.
  TvlxDataSet* reportDS = report->DataSet();
  for (int i = 0; i < report->PagesCount(); ++i) {
    auto* page = dynamic_cast<TvlxReportPage*>(report->Pages(i));
    if (!page) continue;
    if (reportDS && page->DataSet() == reportDS) {
      AddError(QStringLiteral("Cannot use the same dataset for Report.DataSet and Page.DataSet"));
      break;
    }
    for (TvlxBand* b : page->FSubBands) {
      TvlxDataSet* ds = static_cast<TvlxDataBand*>(b)->DataSet();
      if (reportDS && ds == reportDS) {
        AddError(QStringLiteral("Cannot use the same dataset for Report.DataSet and Band.DataSet"));
        break;
      }
      if (page->DataSet() && ds == page->DataSet()) {
        AddError(QStringLiteral("Cannot use the same dataset for Page.DataSet and Band.DataSet"));
        break;
      }
    }
  }
  // Taken before the skipped bands are reported: two bands at one position leave a message in the
  // error list but do not stop the run.
  const bool ready = report->Errors()->Count() == 0;
  for (const QString& skipped : std::exchange(FSkippedBands, QStringList()))
    AddError(skipped);
  return ready;
}

void TvlxEngine::Finalize()
{
  // The nesting makes sure that the preview pages are finished and Running is cleared even when an
  // earlier step throws.
  vlxTryFinally([this] { Report()->DataSets()->Finalize(); },
                [this] {
                  vlxTryFinally(
                      [this] {
                        if (PreviewPages) PreviewPages->Finish();
                      },
                      [this] { Running = false; });
                });
}

// Gives false when Initialize reports errors or a dialog is cancelled. Once Initialize has
// succeeded, OnStopReport is notified however the run ends. A run terminated while printing still
// returns true.
bool TvlxEngine::Run()
{
  TvlxReport* report = Report();
  bool result = false;
  vlxTryFinally(
      [&] {
        if (!Initialize()) return;
        vlxTryFinally(
            [&] {
              report->DataSets()->Initialize();
              report->DoNotifyEvent(report, report->OnStartReport());
              if (!RunDialogs()) return;

              for (int i = 0; i < report->PagesCount(); ++i) {
                auto* page = dynamic_cast<TvlxReportPage*>(report->Pages(i));
                if (!page) continue;
                if (PreviewPages) PreviewPages->AddSourcePage(page);
                AggAddItems(page);
              }

              // With a single pass the first pass is already the final one. With two, the first
              // runs with TotalPages at 0 and serves to find the page count for the second.
              FinalPass = !DoublePass();
              TotalPages = 0;
              if (PreviewPages) PreviewPages->BeginPass();
              RunReportPages();

              if (DoublePass() && !report->Terminated()) {
                // The count has to be read before ClearFirstPassPages below discards what the
                // first pass produced.
                TotalPages = PreviewPages ? PreviewPages->Count() : 0;
                if (PreviewPages) {
                  PreviewPages->CurPage = PreviewPages->Count() - 1;
                  PreviewPages->ClearFirstPassPages();
                }
                // Running totals survive an ordinary Reset, so they need this call: a total of 300
                // left by the first pass would otherwise end the second at 600.
                AggClearValues();
                FinalPass = true;
                RunReportPages();
              }
              result = true;
            },
            [&] { report->DoNotifyEvent(report, report->OnStopReport()); });
      },
      [this] { Finalize(); });
  return result;
}

bool TvlxEngine::RunDialogs()
{
  TvlxReport* report = Report();
  // A script handler replaces the whole dialog sequence. Its one parameter starts as true, and the
  // value the handler leaves in it decides whether the report goes on.
  const QString handler = report->OnRunDialogs().trimmed();
  if (!handler.isEmpty()) {
    std::vector<Variant> params{Variant(true)};
    report->DoParamEvent(handler, params);
    return params[0].AsBoolean();
  }
  for (int i = 0; i < report->PagesCount(); ++i) {
    auto* page = dynamic_cast<TvlxDialogPage*>(report->Pages(i));
    if (!page || !page->Visible()) continue;
    // A dialog page without objects is passed over and cannot cancel the report.
    if (page->Objects().empty()) continue;
    page->DialogForm()->SetBorderStyle(page->BorderStyle());
    if (OnRunDialog)
      OnRunDialog(page);
    else
      page->ShowModal();
    // Cancelling one dialog ends the run before the later ones are shown. The result is read from
    // the page, so an OnRunDialog callback has to leave it there.
    if (page->ModalResult() == mrCancel) return false;
  }
  return true;
}

void TvlxEngine::RunReportPages()
{
  TvlxReport* report = Report();
  FFirstReportPage = true;
  // With a report dataset the whole sequence of pages is printed once per row, and not at all when
  // the dataset is empty.
  if (TvlxDataSet* ds = report->DataSet()) {
    ds->First();
    while (!ds->Eof() && !report->Terminated()) {
      RunAllPagesOnce();
      ds->Next();
    }
  } else {
    RunAllPagesOnce();
  }
}

void TvlxEngine::RunAllPagesOnce()
{
  TvlxReport* report = Report();
  for (int i = 0; i < report->PagesCount(); ++i) {
    auto* page = dynamic_cast<TvlxReportPage*>(report->Pages(i));
    if (!page) continue;
    FPage = page;
    // A subreport's page takes no turn of its own here; DoPage has a separate branch for it that
    // prints its data bands without page start or end.
    if (!page->IsSubReport() && page->Visible()) DoPage(page);
    if (report->Terminated()) break;
    FFirstReportPage = false;
  }
}

void TvlxEngine::DoPage(TvlxReportPage* Page)
{
  TvlxReport* report = Report();
  FPage = Page;
  if (Page->IsSubReport()) {
    // A subreport's page: its data bands only, without page start or end.
    if (FNesting >= vlxMaxEngineNesting) {
      // A subreport that reaches itself would recurse without end, so at the limit the whole run
      // is terminated instead of just this page being left out.
      AddError(QStringLiteral("Subreports are nested too deeply: %1").arg(Page->Name()));
      report->SetTerminated(true);
      return;
    }
    ++FNesting;
    TFinally down([this] { --FNesting; });
    ShowDataBands(Page->FSubBands, 0);
    return;
  }
  FIsFirstBand = true;
  report->DoNotifyEvent(Page, Page->OnBeforePrint());
  // A page dataset builds the page once per row and PageCount is then not looked at; without a
  // dataset the page is built PageCount times.
  if (TvlxDataSet* ds = Page->DataSet()) {
    ds->First();
    while (!ds->Eof() && !report->Terminated()) {
      BuildPageOnce();
      ds->Next();
    }
  } else {
    for (int i = 0; i < Page->PageCount() && !report->Terminated(); ++i)
      BuildPageOnce();
  }
  report->DoNotifyEvent(Page, Page->OnAfterPrint());
}

void TvlxEngine::BuildPageOnce()
{
  TvlxReport* report = Report();
  // A page without data is left out entirely, title and headers included, unless PrintIfEmpty is
  // set.
  if (!HasData(FPage, report->EngineOptions()->PrintIfEmpty())) return;
  BeginReportPage();
  ShowPageObjects();
  // The C++ callback comes before the script handler, and either one replaces the standard walk
  // over the data bands, so it has to show the bands itself.
  if (report->OnManualBuild)
    report->OnManualBuild(FPage);
  else if (!FPage->OnManualBuild().trimmed().isEmpty())
    report->DoNotifyEvent(FPage, FPage->OnManualBuild());
  else
    ShowDataBands(FPage->FSubBands, 0);
  // Must be set before EndPage, which prints the report summary and applies the last-page rule of
  // the page footer only when it sees this flag.
  FIsLastPage = true;

  // The paper size of an endless page is known only now that its content is printed. With CurY 900
  // and footers of 50 the page height becomes 950, and the margins are added for the paper.
  if (FPage->EndlessHeight() || FPage->EndlessWidth()) {
    Extended width = FPage->EndlessWidth() ? (FPage->LeftMargin() + FPage->RightMargin()) * vl01mm + PageWidth
                                           : FPage->PaperWidth() * vl01mm;
    Extended height = FPage->PaperHeight() * vl01mm;
    if (FPage->EndlessHeight()) {
      SetPageHeight(FooterHeight() + CurY);
      height = TvlxCustomEngine::PageHeight() + (FPage->TopMargin() + FPage->BottomMargin()) * vl01mm;
    }
    if (auto* pages = dynamic_cast<TvlxPreviewPages*>(PreviewPages))
      pages->UpdatePageDimensions(FPage, width, height);
  }
  EndPage();
  FIsLastPage = false;
}

// Looks for a row that would print, going down through the detail bands. Flag, the print-if-empty
// setting of the caller, answers yes at once. The search moves the datasets: each one tested is
// rewound and stays at the row that answered, or at its end.
bool TvlxEngine::HasData(TvlxComponent* PageOrBand, bool Flag, int Depth)
{
  if (Flag) return true;
  const std::vector<TvlxBand*>* subBands = nullptr;
  bool result;
  if (auto* page = dynamic_cast<TvlxReportPage*>(PageOrBand)) {
    subBands = &page->FSubBands;
    result = false;
  } else {
    subBands = &static_cast<TvlxBand*>(PageOrBand)->FSubBands;
    // A band without details counts as data for its current row, so the recursion ends with yes at
    // the innermost level. A page without data bands has none.
    result = subBands->empty();
  }
  if (!subBands->empty()) result = false;
  if (Depth >= vlxMaxEngineNesting) return result;
  TvlxReport* report = Report();
  for (TvlxBand* b : *subBands) {
    auto* band = static_cast<TvlxDataBand*>(b);
    TvlxDataSet* ds = band->DataSet();
    if (!ds) continue;
    // Notified before First, once for each master row tested, so the handler can still affect
    // which detail rows the loop sees.
    report->DoNotifyEvent(band, band->OnMasterDetail());
    ds->First();
    while (!ds->Eof()) {
      if (HasData(band, band->PrintIfDetailEmpty(), Depth + 1)) {
        result = true;
        break;
      }
      ds->Next();
    }
  }
  return result;
}

// ---------------------------------------------------------------- band tree

void TvlxEngine::BuildBandTree(bool VerticalPass)
{
  // Links the bands in steps that depend on their order: groups, group footers, headers and
  // footers, then nesting. A band that has found its place is replaced by null in the working list
  // and compact closes the gaps, so bands that were separated by it become neighbours for the next
  // step. What is left at the end has no valid place and is reported.
  TvlxReportPage* page = FPage;
  page->AlignChildren();
  std::vector<TvlxBand*>& pageBands = VerticalPass ? page->FVSubBands : page->FSubBands;
  pageBands.clear();

  std::vector<TvlxBand*> vbands;
  if (!VerticalPass)
    for (TvlxComponent* c : page->Objects())
      if (auto* b = dynamic_cast<TvlxBand*>(c); b && b->Vertical()) vbands.push_back(b);

  std::vector<TvlxBand*> bands;
  for (TvlxComponent* c : page->Objects()) {
    auto* band = dynamic_cast<TvlxBand*>(c);
    if (!band || band->Vertical() != VerticalPass) continue;
    bands.push_back(band);
    band->FShiftChildren.clear();
    BuildShiftTree(band);
    band->FSubBands.clear();
    band->FHeader = band->FFooter = band->FGroup = nullptr;
    band->FHasVBands = false;
    if (auto* data = dynamic_cast<TvlxDataBand*>(band); data && !data->DataSet() && data->RowCount() > 0) {
      // The steps below leave out data bands without a dataset; a band with just a row count gets
      // its virtual one here and so takes part.
      data->SetDataSet(data->VirtualDataSet());
      data->VirtualDataSet()->Initialize();
    }
    if (!VerticalPass && !vbands.empty() && !dynamic_cast<TvlxOverlay*>(band)) {
      // A copy is walked because SetParent takes objects out of the band during the loop.
      const std::vector<TvlxComponent*> objects = band->Objects();
      for (TvlxComponent* obj : objects) {
        for (TvlxBand* vb : vbands) {
          if (obj->Left() >= vb->Left() - 0.0001 &&
              obj->Left() + obj->Width() <= vb->Left() + vb->Width() + 0.0001) {
            // An object whose whole width lies within a vertical band moves to it, and its left
            // edge becomes relative: at 220 in a vertical band that starts at 200 it is 20.
            // FOriginalBand keeps the horizontal band it came from. The first vertical band that
            // fits wins.
            obj->SetParent(vb);
            obj->FOriginalBand = band;
            obj->SetLeft(obj->Left() - vb->Left());
            band->FHasVBands = true;
            break;
          }
        }
      }
    }
  }

  // The working list: bands of kinds 4 to 13 ordered by position; of two
  // bands at the same position only the first takes part.
  QMap<QString, TvlxBand*> sorted;
  for (TvlxBand* band : bands) {
    const int n = band->BandNumber();
    // Kind 4 is a header, 5 a footer, 12 a group header and 13 a group footer; the data levels lie
    // between 5 and 12.
    if (n < 4 || n > 13) continue;
    const QString key = PositionKey(VerticalPass ? band->Left() : band->Top());
    auto it = sorted.find(key);
    if (it != sorted.end()) {
      // A band that cannot take part is listed (no silent loss); the
      // report is still produced with the first one.
      FSkippedBands << QStringLiteral("Band %1 has the same position as %2 and cannot be printed")
                           .arg(band->Name(), it.value()->Name());
      continue;
    }
    sorted.insert(key, band);
  }
  std::vector<TvlxBand*> list(sorted.begin(), sorted.end());
  auto compact = [&list] { list.erase(std::remove(list.begin(), list.end(), nullptr), list.end()); };
  auto kind = [](TvlxBand* b) { return b ? b->BandNumber() : -1; };

  // Groups: chains of headers, each connected to the next data band.
  for (size_t i = 0; i < list.size(); ++i) {
    auto* first = dynamic_cast<TvlxGroupHeader*>(list[i]);
    if (!first) continue;
    size_t j = i;
    while (j < list.size() && dynamic_cast<TvlxGroupHeader*>(list[j])) {
      // The chain includes its first header: for group headers G1 and G2 above data band M, G1
      // lists G1 and G2, and M's FGroup is G1.
      first->FSubBands.push_back(list[j]);
      ++j;
    }
    while (j < list.size() && !IsDataBand(list[j]))
      ++j;
    if (j >= list.size()) {
      // No data band follows this header, so none follows the later ones either, and one message
      // is enough.
      AddError(TextOf("enUnconnGroup", "No data band for the group") + u' ' + first->Name());
      break;
    }
    list[j]->FGroup = first;
    // Continues after the data band, so that the inner headers of the chain do not start chains of
    // their own.
    i = j;
  }

  // Group footers pair with the nearest unpaired header before them.
  for (size_t i = 0; i < list.size(); ++i) {
    if (kind(list[i]) != 13) continue;
    for (size_t k = i; k-- > 0;) {
      if (kind(list[k]) == 12) {
        list[k]->FFooter = list[i];
        // Clearing the header lets the next footer look past it, which pairs them like brackets:
        // with headers G1, G2 and footers F2, F1, the first footer takes G2 and the second G1. The
        // chains above must be complete by then.
        list[k] = nullptr;
        list[i] = nullptr;
        break;
      }
    }
  }
  for (TvlxBand*& b : list) {
    // A group header without a footer is valid and just leaves the list; a footer without a header
    // is an error.
    if (kind(b) == 12) {
      b = nullptr;
    } else if (kind(b) == 13) {
      AddError(TextOf("enUnconnGFooter", "No group header for") + u' ' + b->Name());
      b = nullptr;
    }
  }
  // With the group bands gone, a header that stood above a group header is now directly before the
  // data band, where the next loop looks for it.
  compact();

  // Headers and footers next to their data band.
  for (size_t i = 0; i < list.size(); ++i) {
    if (!IsDataBand(list[i])) continue;
    if (i > 0 && kind(list[i - 1]) == 4) {
      list[i]->FHeader = list[i - 1];
      list[i - 1] = nullptr;
    }
    if (i + 1 < list.size() && kind(list[i + 1]) == 5) {
      list[i]->FFooter = list[i + 1];
      list[i + 1] = nullptr;
    }
  }
  compact();
  for (TvlxBand*& b : list) {
    if (kind(b) == 4 || kind(b) == 5) {
      AddError(TextOf("enUnconnHeader", "Unconnected header/footer") + u' ' + b->Name());
      b = nullptr;
    }
  }
  compact();

  // Nesting: masters take the detail levels below them.
  std::function<void(TvlxBand*, size_t)> collect = [&](TvlxBand* band, size_t from) {
    // Gives a band the details one level below it, up to the next band of its own or an outer
    // level. For levels 1, 2, 3, 2, 1 the first band gets both level 2 bands, and the first of
    // those gets level 3. A level 3 directly under a level 1 is passed over, stays in the list and
    // is reported.
    const int number = band->BandNumber();
    for (size_t j = from; j < list.size(); ++j) {
      TvlxBand* b = list[j];
      if (!b) continue;
      const int n = b->BandNumber();
      if (n <= number) return;
      if (n != number + 1) continue;
      // A detail without a dataset is not linked, and the levels below it drop out with it,
      // because they are still collected under it.
      if (static_cast<TvlxDataBand*>(b)->DataSet()) band->FSubBands.push_back(b);
      list[j] = nullptr;
      if (!dynamic_cast<TvlxDataBand6*>(b)) collect(b, j + 1);
    }
  };
  for (size_t i = 0; i < list.size(); ++i) {
    TvlxBand* b = list[i];
    if (!b || !dynamic_cast<TvlxMasterData*>(b)) continue;
    if (static_cast<TvlxDataBand*>(b)->DataSet()) pageBands.push_back(b);
    list[i] = nullptr;
    collect(b, i + 1);
  }
  compact();
  for (TvlxBand* b : list)
    AddError(TextOf("enBandPos", "Incorrect band position:") + u' ' + b->Name());
}

// Works out which objects hang below which others in a band, first for the band itself through the
// root element and then for its objects. The results go to FShiftChildren, where an object may
// appear under several parents.
void TvlxEngine::BuildShiftTree(TvlxBand* Band)
{
  struct Element {
    TvlxReportComponent* Obj;
    Extended Left, Top, Right, Bottom;
    qint64 Key;  // the top in hundredths: the list's order
  };
  const auto key = [](Extended Value) { return std::llround(Value * 100); };
  std::vector<Element> list;
  for (TvlxComponent* c : Band->Objects()) {
    auto* obj = dynamic_cast<TvlxReportComponent*>(c);
    if (!obj) continue;
    obj->FShiftChildren.clear();
    const Extended left = obj->AbsLeft(), top = obj->AbsTop();
    list.push_back({obj, left, top, left + obj->Width(), top + obj->Height(), key(top)});
  }
  // Stable, so objects whose tops fall in the same hundredth keep the order they have in the band.
  std::stable_sort(list.begin(), list.end(),
                   [](const Element& a, const Element& b) { return a.Key < b.Key; });
  // The root: a one-pixel strip just above the band.
  const Extended bandLeft = Band->AbsLeft(), bandTop = Band->AbsTop();
  list.insert(list.begin(), Element{nullptr, bandLeft, bandTop - 2, bandLeft + Band->Width(), bandTop - 1,
                                    key(bandTop - 2)});
  const size_t n = list.size();
  std::vector<std::vector<TvlxComponent*>> children(n);

  // B is a shift child of A when it lies wholly below A, they overlap
  // horizontally, and no element C between them in the list, overlapping
  // neither vertically, overlaps the part where A and B overlap. Per A only
  // the elements that can be children or blockers are visited, in list order:
  // those below A's bottom, and before them the flat ones (less than 0.02
  // high, or upside down), which alone can end above it without overlapping
  // A. The visit stops once an element that covers A's whole width has ended:
  // it blocks everything after it.
  constexpr Extended eps = 0.0001;
  auto overlapV = [](const Element& a, const Element& b) { return a.Top < b.Bottom && b.Top < a.Bottom; };
  auto overlapH = [](const Element& c, Extended l, Extended r) {
    return std::min(c.Right, r) - std::max(c.Left, l) > eps;
  };
  auto flat = [](const Element& e) { return !(e.Bottom - e.Top >= 0.02); };
  // Index of the next flat element at or after a position, or n when there is none. The extra last
  // entry allows the lookup at a + 1 for the last element.
  std::vector<size_t> nextFlat(n + 1, n);
  for (size_t i = n; i-- > 0;)
    nextFlat[i] = flat(list[i]) ? i : nextFlat[i + 1];
  // Blockers of A not yet ended (by bottom), and those ended: an element
  // visited later overlaps every unended blocker unless it is flat itself.
  auto laterBottom = [&](size_t x, size_t y) { return list[x].Bottom > list[y].Bottom; };
  std::vector<size_t> waiting, ended;
  for (size_t a = 0; a < n; ++a) {
    const Element& A = list[a];
    waiting.clear();
    ended.clear();
    std::optional<qint64> stopKey;
    // Tests one element as a child of A and then records it as a blocker for later ones. Returns
    // false when nothing after it can be a child of A. Elements must arrive in list order, because
    // ended blockers are not looked at again as waiting ones.
    auto visit = [&](size_t b) {
      const Element& B = list[b];
      if (stopKey && B.Key >= *stopKey) return false;
      while (!waiting.empty() && list[waiting.front()].Bottom <= B.Top) {
        std::pop_heap(waiting.begin(), waiting.end(), laterBottom);
        ended.push_back(waiting.back());
        waiting.pop_back();
      }
      if (!overlapV(A, B) && A.Top < B.Top) {
        // Only the shared width counts. With A from 0 to 100, B below it from 0 to 40 and C
        // between them from 20 to 60, C overlaps the shared 0 to 40, so B hangs below C and not
        // below A.
        const Extended l = std::max(A.Left, B.Left), r = std::min(A.Right, B.Right);
        if (r - l > eps) {
          auto blocks = [&](size_t c) { return !overlapV(list[c], B) && overlapH(list[c], l, r); };
          bool blocked = std::any_of(ended.begin(), ended.end(), blocks);
          if (!blocked && flat(B)) blocked = std::any_of(waiting.begin(), waiting.end(), blocks);
          if (!blocked) children[a].push_back(B.Obj);
        }
      }
      if (!overlapV(B, A) && overlapH(B, A.Left, A.Right)) {
        waiting.push_back(b);
        std::push_heap(waiting.begin(), waiting.end(), laterBottom);
        if (B.Left <= A.Left && B.Right >= A.Right) {
          // One hundredth of slack, since keys are rounded: a covering element that ends at 40.00
          // has key 4000, and elements with key 4000 are still visited while 4001 stops the walk.
          const qint64 after = key(B.Bottom) + 1;
          stopKey = stopKey ? std::min(*stopKey, after) : after;
        }
      }
      return true;
    };
    // Elements whose top key is two hundredths or more under A's bottom key
    // start above A's bottom and, coming after A, end below A's top unless
    // flat: they overlap A, so only their flat ones are visited. The root may
    // lie below objects: it visits everything.
    size_t start = a + 1;
    if (a > 0) {
      const qint64 bottom = key(A.Bottom) - 1;
      // The binary search relies on the list being sorted by Key. For an A that ends at 20.00 it
      // finds the first element with key 1999 or more.
      start = size_t(std::partition_point(list.begin() + std::ptrdiff_t(a + 1), list.end(),
                                          [&](const Element& e) { return e.Key < bottom; }) -
                     list.begin());
    }
    bool stopped = false;
    for (size_t b = nextFlat[a + 1]; b < start && !stopped; b = nextFlat[b + 1])
      stopped = !visit(b);
    for (size_t b = start; b < n && !stopped; ++b)
      stopped = !visit(b);
  }
  // The root is element 0 and children come later in the list, so its null Obj cannot turn up
  // among the children.
  Band->FShiftChildren = children[0];
  for (size_t i = 1; i < n; ++i)
    list[i].Obj->FShiftChildren = children[i];
}

// Prints the objects that lie directly on the page by listing them in a temporary band, which
// gives them the same alignment, shifting and output as the objects of a real band.
void TvlxEngine::ShowPageObjects()
{
  std::vector<TvlxComponent*> objects;
  for (TvlxComponent* c : FPage->Objects())
    if (!dynamic_cast<TvlxBand*>(c)) objects.push_back(c);
  if (objects.empty()) return;
  const Extended saveY = CurY;
  // The objects keep the page as their parent (so their expressions reach
  // the report); the band only lists them while it prints.
  std::unique_ptr<TvlxNullBand, TObjectFree> band(new TvlxNullBand(nullptr));
  band->SetWidth(PageWidth);
  // The base class height is used because the override follows CurY on an endless page.
  band->SetHeight(TvlxCustomEngine::PageHeight());
  band->List(objects);
  // Declared after the band and therefore run before it is freed, so the band no longer lists the
  // page's objects when it goes. Restoring CurY lets the data bands start where these objects did.
  TFinally restore([&] {
    band->Unlist();
    CurY = saveY;
  });
  band->AlignChildren();
  BuildShiftTree(band.get());
  ShowBand(band.get());
}

// ---------------------------------------------------------------- pages and columns

Extended TvlxEngine::FreeSpace()
{
  // A figure large enough that bands of ordinary size fit, since an endless page grows instead of
  // breaking.
  if (FPage && FPage->EndlessHeight()) return 1000000;
  // Set by EndPage when the last page printed its footer, and cleared when a page is added. It
  // matters when the next report page continues on that sheet: height 1000, old footer 60 and CurY
  // 700 leave 240.
  if (FPrevFooterHeight != 0) return PageHeight() - FPrevFooterHeight - CurY;
  return PageHeight() - FooterHeight() - CurY;
}

Extended TvlxEngine::HeaderHeight()
{
  Extended result = 0;
  for (TClass kind : {TvlxColumnHeader::StaticClass(), TvlxPageHeader::StaticClass()}) {
    TvlxBand* band = FPage ? FPage->FindBand(kind) : nullptr;
    // Bounds the walk in case a chain of child bands leads back to itself.
    int guard = 0;
    while (band && guard++ < 1000) {
      result += band->Height();
      band = band->Child();
    }
  }
  return result;
}

Extended TvlxEngine::FooterHeight()
{
  Extended result = 0;
  if (!FPage) return 0;
  if (TvlxBand* b = FPage->FindBand(TvlxColumnFooter::StaticClass())) result += b->Height();
  if (TvlxBand* b = FPage->FindBand(TvlxPageFooter::StaticClass())) result += b->Height();
  return result;
}

void TvlxEngine::BeginReportPage()
{
  TvlxBand* title = FPage->FindBand(TvlxReportTitle::StaticClass());
  TvlxBand* header = FPage->FindBand(TvlxPageHeader::StaticClass());
  // The list holds the bands to print at the top of a new page, in that order. Missing bands go in
  // as null and are skipped when it is walked.
  FHeaderList.Clear();
  if (FPage->TitleBeforeHeader()) {
    FHeaderList.AddItem(title, 0, false);
    FHeaderList.AddItem(header, 0, false);
  } else {
    FHeaderList.AddItem(header, 0, false);
    FHeaderList.AddItem(title, 0, false);
  }
  SetPageHeight((FPage->PaperHeight() - FPage->TopMargin() - FPage->BottomMargin()) * vl01mm);
  PageWidth = (FPage->PaperWidth() - FPage->LeftMargin() - FPage->RightMargin()) * vl01mm;
  CurX = CurY = FPageCurX = 0;
  CurColumn = 1;
  FVMasterBand = nullptr;
  FIsFirstPage = true;
  FIsLastPage = false;
  if (Outline()) Outline()->LevelRoot();
  if (FPage->ResetPageNumbers() && PreviewPages) PreviewPages->ResetLogicalPageNumber();

  // Continues below the last output of the previous report page. No page is added, so the page
  // header is not printed now but stays in the list for later pages; the title is taken out and
  // shown directly.
  if (PreviewPages && PreviewPages->Count() > 0 && FPage->PrintOnPreviousPage()) {
    PreviewPages->CurPage = PreviewPages->Count() - 1;
    CurY = PreviewPages->GetLastY(0);
    FHeaderList.RemoveItem(title);
    ShowBand(TvlxReportTitle::StaticClass());
  } else {
    AddPageAndHeaders();
  }
  if (FFirstReportPage && PreviewPages) PreviewPages->FirstPage = PreviewPages->CurPage;
  // Taken before the column header prints, because StartColumn prints that header again from this
  // height in the next column.
  FFirstColumnY = CurY;
  TvlxBand* columnHeader = FPage->FindBand(TvlxColumnHeader::StaticClass());
  ShowBand(columnHeader);
  // Added after it has been shown; earlier, AddPageAndHeaders would have printed it a second time
  // on the first page.
  if (columnHeader) FHeaderList.AddItem(columnHeader, 0, false);
  FHeaderList.RemoveItem(nullptr);
  FHeaderList.RemoveItem(title);
  AddPageOutline();
}

void TvlxEngine::AddPageOutline()
{
  if (FPage->OutlineText().isEmpty() || !Outline()) return;
  Outline()->LevelRoot();
  Report()->SetCurObject(FPage->Name());
  Outline()->AddItem(VarToStr(Report()->Calc(FPage->OutlineText())), 0);
}

void TvlxEngine::AddPageAndHeaders()
{
  FPrevFooterHeight = 0;
  if (PreviewPages) PreviewPages->AddPage(FPage);
  CurY = 0;
  auto* overlay = static_cast<TvlxOverlay*>(FPage->FindBand(TvlxOverlay::StaticClass()));
  // An overlay that is not on top prints first, and CurY goes back to 0 so that the headers and
  // bands print over it.
  if (overlay && !overlay->PrintOnTop()) {
    ShowBand(overlay);
    CurY = 0;
  }
  FFirstColumnY = 0;
  const Extended saveX = CurX;
  for (int i = 0; i < FHeaderList.Count(); ++i) {
    TvlxHeaderListItem item = FHeaderList.Item(i);
    TvlxBand* band = item.Band;
    CurX = item.Left;
    if (!band || band == FStartNewPageBand) continue;
    if (auto* ph = dynamic_cast<TvlxPageHeader*>(band); ph && FIsFirstPage && !ph->PrintOnFirstPage()) {
      if (ph->PrintChildIfInvisible()) ShowBand(ph->Child());
      continue;
    }
    // A kept block is pasted by NewPage after this walk. Without FKeepFooter, data headers under
    // FKeepHeader and items marked as in the keep list are left out here.
    if (dynamic_cast<TvlxHeader*>(band) && FKeepHeader && !FKeepFooter) continue;
    if (item.IsInKeepList && !FKeepFooter) continue;
    if (FDontShowHeaders && (dynamic_cast<TvlxHeader*>(band) || dynamic_cast<TvlxGroupHeader*>(band)))
      continue;
    if (dynamic_cast<TvlxHeader*>(band) && band == FLastBandOnPage) continue;

    const bool saveOverflow = band->Overflow();
    const int saveLine = CurLine, saveLineThrough = CurLineThrough;
    // A repeated band prints with Overflow set and with the line numbers it had before, not those
    // of the current row; both are put back after each band.
    band->SetOverflow(true);
    CurLine = band->FLineN;
    CurLineThrough = band->FLineThrough;
    FCallFromAddPage = true;
    FCallFromPHeader = dynamic_cast<TvlxPageHeader*>(band) != nullptr;
    const bool isTitle = dynamic_cast<TvlxReportTitle*>(band) != nullptr;
    // Clears the entry in the list, not the local pointer, so the title prints here and on no
    // later page. Done before ShowBand, so a page started from within it would not print the title
    // again.
    if (isTitle) FHeaderList.Item(i).Band = nullptr;
    TFinally restore([&] {
      FCallFromAddPage = false;
      FCallFromPHeader = false;
      band->SetOverflow(saveOverflow);
      CurLine = saveLine;
      CurLineThrough = saveLineThrough;
    });
    ShowBand(band);
    // Columns after the first start below the page header at its stretched height. On the first
    // page BeginReportPage replaces this with the height below the title as well.
    if (dynamic_cast<TvlxPageHeader*>(band)) FFirstColumnY = band->FStretchedHeight;
    if (isTitle && FIsFirstBand) FTitlePrinted = true;
  }
  CurX = saveX;
}

void TvlxEngine::StartColumn()
{
  ++CurColumn;
  const Extended x = ColumnPosition(FPage, CurColumn);
  // Goes back up to where the columns start. The page header is left out of the loop below, since
  // that height already lies under it.
  CurY = FFirstColumnY;
  for (int i = 0; i < FHeaderList.Count(); ++i) {
    TvlxHeaderListItem item = FHeaderList.Item(i);
    CurX = x + item.Left;
    TvlxBand* band = item.Band;
    if (!band || dynamic_cast<TvlxPageHeader*>(band) || band == FLastBandOnPage || item.IsInKeepList ||
        FKeepHeader)
      continue;
    ShowBandDirect(band);
  }
  CurX = x + FPageCurX;
}

void TvlxEngine::ShowColumnFooter(bool Reset)
{
  TvlxBand* band = FPage->FindBand(TvlxColumnFooter::StaticClass());
  if (!band) return;
  PrepareBand(band);
  vlxTryFinally(
      [&] {
        // Leaves just the inner function: an invisible footer is still unprepared, and its totals
        // are still reset below.
        if (!band->Visible()) return;
        band->SetLeft(CurX - FPageCurX);
        band->SetTop(CurY);
        if (PreviewPages) PreviewPages->AddObject(band);
        CurY += band->Height();
      },
      [&] { UnprepareBand(band); });
  if (Reset) AggReset(band);
}

void TvlxEngine::ShowPageFooter(TvlxBand* Band, bool Reset)
{
  PrepareBand(Band);
  bool skipped = false;
  vlxTryFinally(
      [&] {
        if (!Band->Visible()) return;
        Band->SetLeft(0);
        Band->SetTop(CurY);
        // The overlay is printed through this method too; for it the cast gives null and the first
        // and last page rules do not apply.
        auto* footer = dynamic_cast<TvlxPageFooter*>(Band);
        // A footer left off a page keeps its totals for the next.
        skipped = footer && ((FIsFirstPage && !footer->PrintOnFirstPage()) ||
                             (FIsLastPage && !footer->PrintOnLastPage() && !FCallFromEndPage));
        if (skipped) return;
        // Keeps the band from being placed twice on the same page.
        if (PreviewPages && !PreviewPages->BandExists(Band)) {
          PreviewPages->AddObject(Band);
          CurY += Band->Height();
        }
      },
      [&] { UnprepareBand(Band); });
  if (!skipped && Reset) AggReset(Band);
}

void TvlxEngine::PlaceOnPageAndContinued(const std::vector<int>& Continued,
                                         const std::function<void(bool Reset)>& Place)
{
  TvlxCustomPreviewPages* pages = PreviewPages;
  if (pages && !Continued.empty()) {
    const int page = pages->CurPage;
    const Extended y = CurY;
    TFinally restore([&] {
      pages->CurPage = page;
      CurY = y;
    });
    // The continued pages come first and without a reset, so they show the same totals as the page
    // itself. With page 3 carried on by 4 and 5 the order is 4, 5, 3, and the totals start over
    // after 3. CurY is set back each time because Place moves it.
    for (int continued : Continued) {
      pages->CurPage = continued;
      CurY = y;
      Place(false);
    }
  }
  Place(true);
}

void TvlxEngine::EndPage()
{
  // The pages that carry on this page's rows of vertical bands end with it.
  const std::vector<int> continued = std::exchange(FVContinuedPages, {});
  if (!FCallFromEndPage) PlaceOnPageAndContinued(continued, [this](bool Reset) { ShowColumnFooter(Reset); });
  if (!FIsLastPage) {
    CurX = FPageCurX;
    CurColumn = 1;
  }
  if (FIsLastPage && !FCallFromEndPage) {
    // Marks that the summary is printing. If it runs over and a new page calls EndPage again, the
    // flag keeps that inner call from printing the column footer and the summary once more.
    FCallFromEndPage = true;
    TFinally clear([this] { FCallFromEndPage = false; });
    TvlxBand* summary = FPage->FindBand(TvlxReportSummary::StaticClass());
    ShowBand(summary);
    // BuildPageOnce sized the page before the summary was printed, so the height is worked out
    // again with it included.
    if (summary && FPage->EndlessHeight())
      if (auto* pages = dynamic_cast<TvlxPreviewPages*>(PreviewPages))
        pages->UpdatePageDimensions(
            FPage, PageWidth + (FPage->LeftMargin() + FPage->RightMargin()) * vl01mm,
            FooterHeight() + CurY + (FPage->TopMargin() + FPage->BottomMargin()) * vl01mm);
  }
  if (auto* footer = static_cast<TvlxPageFooter*>(FPage->FindBand(TvlxPageFooter::StaticClass()))) {
    // Places the footer at the bottom edge: a page height of 1000 and a footer of 60 give 940.
    CurY = PageHeight() - footer->Height();
    FPrevFooterHeight =
        (FIsLastPage && footer->PrintOnLastPage() && !FCallFromEndPage) ? footer->Height() : 0;
    PlaceOnPageAndContinued(continued, [&](bool Reset) { ShowPageFooter(footer, Reset); });
  }
  auto* overlay = static_cast<TvlxOverlay*>(FPage->FindBand(TvlxOverlay::StaticClass()));
  // An overlay on top has to come last, after the footers, to lie over the rest of the page.
  if (overlay && overlay->PrintOnTop()) {
    CurY = 0;
    PlaceOnPageAndContinued(continued, [&](bool Reset) { ShowPageFooter(overlay, Reset); });
  }
  FIsFirstPage = false;
}

void TvlxEngine::NewPage()
{
  TvlxCustomPreviewPages* pages = PreviewPages;
  // With 850 already kept, a next band of 200 and 940 usable, the block needs 1050 and would not
  // fit a fresh page either. Moving it would only cause the next break, so keeping ends here.
  if (FKeeping && CurY - FKeepCurY + (FKeepBand ? FKeepBand->Height() : 0) > PageHeight() - FooterHeight()) {
    // The block cannot fit any page: it stays where it is.
    FKeeping = false;
    AggEndKeep();
  }
  TvlxBand* header = nullptr;
  if (FKeeping && pages) {
    // The band's last value was counted for the old page, whose footers print in EndPage. It is
    // taken back here and added again after the block is pasted. The cut also has to come before
    // EndPage.
    if (FKeepFooter) AggDeleteValue(FKeepBand);
    pages->CutObjects(FKeepPosition);
    // A changed last position shows that the cut removed something. The header of the current data
    // band then leaves the list while the new page starts, so it is not printed above the block,
    // and returns to the list after the paste.
    if (std::abs(pages->GetLastY(0) - CurY) >= 0.0001 && IsDataBand(FCurBand) && FCurBand->FHeader) {
      header = FCurBand->FHeader;
      FHeaderList.RemoveItem(header);
    }
  }
  // Lets AddPageAndHeaders recognise a header that caused the break itself and leave it out of the
  // repeated headers.
  FLastBandOnPage = FCurBand;
  EndPage();

  // The finished sheet of an endless page is stored with the size its content reached, before
  // AddPageAndHeaders resets CurY.
  if (FPage->EndlessHeight() && pages && pages->Count() > 0) {
    const int index = pages->Count() - 1;
    if (auto* page = dynamic_cast<TvlxReportPage*>(pages->GetPage(index))) {
      page->SetPaperWidth(PageWidth / vl01mm + FPage->LeftMargin() + FPage->RightMargin());
      page->SetPaperHeight((FooterHeight() + CurY) / vl01mm + FPage->TopMargin() + FPage->BottomMargin());
      page->SetPaperSize(vlxCustomPaperSize);
      pages->ModifyPage(index, page);
    }
  }

  AddPageAndHeaders();
  FLastBandOnPage = nullptr;

  if (FKeeping && pages) {
    // The rows of the block join the page footer totals only now, after the old footer has
    // printed, so they count for the new page.
    AggEndKeep();
    pages->PasteObjects(0, CurY);
    const int top = int(RoundHalfEven(CurY));
    // Outline items and anchors made within the block have to follow it to its new position.
    if (Outline()) Outline()->ShiftItems(FKeepOutline, top);
    pages->ShiftAnchors(FKeepAnchor, top);
    CurY = pages->GetLastY(0);
    if (FKeepFooter) AggAddValue(FKeepBand, 0);
    if (header) FHeaderList.AddItem(header, FPageCurX, false);
  }
  FKeeping = false;
  FKeepHeader = false;
  FKeepCurY = 0;
  AddPageOutline();
}

void TvlxEngine::NewColumn()
{
  // With three columns the breaks go from 1 to 2 to 3 and then to a new page; a page with one
  // column goes straight to NewPage.
  if (CurColumn >= FPage->Columns()) {
    NewPage();
    return;
  }
  TvlxCustomPreviewPages* pages = PreviewPages;
  if (FKeeping && pages) {
    if (FKeepFooter) AggDeleteValue(FKeepBand);
    pages->CutObjects(FKeepPosition);
    // After the cut CurY returns to the end of what remains, so the column footer sits directly
    // below it and not below the gap left by the block.
    CurY = pages->GetLastY(0);
  }
  FLastBandOnPage = FCurBand;
  ShowColumnFooter();
  StartColumn();
  FLastBandOnPage = nullptr;
  if (FKeeping && pages) {
    AggEndKeep();
    pages->PasteObjects(CurX, CurY);
    const int top = int(RoundHalfEven(CurY));
    // The block stays on this page: its items and anchors keep their page.
    if (auto* outline = dynamic_cast<TvlxOutline*>(Outline())) outline->ShiftItemsInPage(FKeepOutline, top);
    if (auto* store = dynamic_cast<TvlxPreviewPages*>(pages)) store->ShiftAnchorsInPage(FKeepAnchor, top);
    // Measured at the left edge of this column, because an earlier column may reach further down.
    CurY = pages->GetLastY(CurX);
    if (FKeepFooter) AggAddValue(FKeepBand, 0);
  }
  FKeeping = false;
  FKeepHeader = false;
}

}  // namespace velmora
