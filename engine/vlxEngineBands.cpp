// Output of one band: preparing (evaluation, stretching, shifting), the
// free-space check with column and page breaks, the split of bands taller
// than the space left, keep-together blocks, subreports and outline items.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/vlxBands.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxSubreport.h"
#include "core/vlxView.h"
#include "engine/vlxEngine.h"
#include "platform/base/Finally.h"
#include "platform/base/Rounding.h"

namespace velmora {

namespace {

// A dot-matrix memo whose frame draws its bottom line.
bool DMPBottomLine(TvlxComponent* Obj)
{
  auto* memo = dynamic_cast<TvlxDMPMemoView*>(Obj);
  return memo && memo->Frame()->Typ().Contains(ftBottom);
}

// How many of Band's Total objects are prepared and unprepared: for the
// vertical master band only those it had before its cells were added.
size_t PreparedObjectsCount(const TvlxBand* Band, bool Master, size_t Total)
{
  // A negative FOriginalObjectsCount means that no count was recorded, so the whole list counts;
  // otherwise the cells appended behind the recorded number are left out.
  return Master && Band->FOriginalObjectsCount >= 0 ? std::min(Total, size_t(Band->FOriginalObjectsCount))
                                                    : Total;
}

}  // namespace

// A page without such a band needs no check here, as the overload below returns on anything that
// is not a band.
void TvlxEngine::ShowBand(TClass BandClass)
{
  if (FPage) ShowBand(FPage->FindBand(BandClass));
}

// Shows a band and, by recursion, its chain of children. The keep block is opened before the band
// and closed after the last child, so the chain stays together. A data band's row enters the
// totals only after the row and its children are out.
void TvlxEngine::ShowBand(TvlxComponent* Band)
{
  auto* band = vlxAs<TvlxBand>(Band);
  if (!band) return;
  if (band->KeepChild()) StartKeep(band);
  OutputBand(band);
  if ((band->Visible() || band->PrintChildIfInvisible()) && band->Child()) {
    auto* data = vlxAs<TvlxDataBand>(band);
    // In a data band with several columns the child follows only the cell in the first column, not
    // each cell of the row.
    if (!data || data->CurColumn() <= 1) ShowBand(band->Child());
  }
  if (band->KeepChild()) EndKeep(band);
  if (vlxAs<TvlxDataBand>(band)) AggAddValue(band, 0);
}

// Takes one band through its whole output: page start, layout of vertical cells, preparing,
// placing and unpreparing. Every PrepareBand here is paired with an UnprepareBand, also when
// placing raises, because the template objects are changed in place.
void TvlxEngine::OutputBand(TvlxBand* Band)
{
  if (Band->Vertical()) {
    ShowVBand(Band);
    return;
  }
  const bool hasVBands = Band->FHasVBands && !vlxAs<TvlxPageHeader>(Band);
  auto* data = vlxAs<TvlxDataBand>(Band);
  const bool multiColumn = data && data->Columns() > 1;

  // Data bands and group headers skip the forced page break on their first row (FLineN 1); other
  // bands with StartNewPage break each time. Nothing breaks while a page is being added or while
  // output is collected in FOutputTo.
  if (!FCallFromAddPage && Band->Visible() && Band->StartNewPage() && !FOutputTo &&
      (!(data || vlxAs<TvlxGroupHeader>(Band)) || Band->FLineN != 1)) {
    FStartNewPageBand = Band;
    if (auto* group = vlxAs<TvlxGroupHeader>(Band); group && group->ResetPageNumbers() && PreviewPages)
      PreviewPages->ResetLogicalPageNumber();
    NewPage();
    FStartNewPageBand = nullptr;
  }

  TvlxVLayout vlayout;
  if (hasVBands) vlayout = ShowVBands(Band);
  PrepareBand(Band);
  // Kept apart from Height because the split and the unpreparing change Height, while
  // ShowSideSubreports and AddBandOutline still need the full prepared height afterwards.
  Band->FStretchedHeight = Band->Height();
  vlxTryFinally(
      [&] {
        if (Band->Visible()) {
          bool written = false;
          if (!multiColumn && !vlxAs<TvlxOverlay>(Band) && !vlxAs<TvlxNullBand>(Band) && !FOutputTo &&
              FreeSpace() < Band->Height()) {
            // A band is split when it allows it and no keep block is open, or when no page could
            // ever hold it. With a page height of 1000 and a footer of 50, a band of 960 is split
            // even with AllowSplit off. Bands with vertical cells are exempt from the second case.
            if ((Band->AllowSplit() && !FKeeping) ||
                (Band->Height() > PageHeight() - FooterHeight() && !hasVBands)) {
              // An oversized band that does not allow splitting first moves to a fresh column, so
              // its first part gets as much room as possible. The first row, and bands that start
              // a new page anyway, stay where they are.
              if (!Band->AllowSplit() && Band->FLineThrough > 1 && !Band->StartNewPage()) {
                FCurBand = Band;
                NewColumn();
              }
              // The parts go to different columns, so a keep block opened by this very band cannot
              // hold any longer and is closed before the split.
              if (FKeepBand == Band) EndKeep(Band);
              SplitBand(Band);
              written = true;
            } else {
              // The band is about to open a new column, where a suppressed repeated value has to
              // be printed again. This must run before NewColumn, while the band has not been
              // placed yet.
              if (!FKeeping) ReevaluateSuppressed(Band);
              // A child shown while FCallFromPHeader is set is written here even when it does not
              // fit, and starts no new column.
              if (!(FCallFromPHeader && vlxAs<TvlxChild>(Band))) NewColumn();
            }
          }
          if (!written) {
            if (!vlxAs<TvlxNullBand>(Band)) {
              Band->SetLeft(multiColumn ? Band->Left() + CurX : CurX);
              Band->SetTop(CurY);
            }
            if (FOutputTo) {
              // A copy is stored because the band itself is restored by UnprepareBand right after
              // this, which would undo the evaluated contents and sizes.
              auto* copy = new TvlxBand(FOutputTo);
              copy->AssignAll(Band);
              copy->SetBounds(Band->Left(), Band->Top(), Band->Width(), Band->Height());
            } else if (!hasVBands) {
              // While a page is being added, a band that the page already holds is not written
              // twice, yet CurY still moves past it below.
              if (PreviewPages && (!FCallFromAddPage || !PreviewPages->BandExists(Band)))
                PreviewPages->AddObject(Band);
            } else {
              DrawVBands(Band, vlayout);
            }
            // Not reached for a split band, since SplitBand advances CurY part by part itself.
            CurY += Band->Height();
          }
        }
      },
      [&] { UnprepareBand(Band); });
  // The totals may be reset only now: memos of a footer read them through GetAggregateValue while
  // the band is prepared. This also runs for a hidden band.
  AggReset(Band);
  if (Band->Visible()) ShowSideSubreports(Band);
}

// Evaluates the band's objects, stretches them, pushes down what lies below, adds subreports
// printed on the parent, and only then measures the height. The order matters, since each step
// moves or resizes what the next one reads. A hidden band returns early but still has to be
// unprepared.
void TvlxEngine::PrepareBand(TvlxBand* Band)
{
  TvlxReport* report = Report();
  FCurBand = Band;
  if (Band->FShiftChildren.empty()) BuildShiftTree(Band);
  const bool master = Band == FVMasterBand;
  if (!master) {
    report->SetCurObject(Band->Name());
    Band->BeforePrint();
    report->DoBeforePrint(Band);
  }
  // The walk uses a copy of the list, so objects added by event handlers on the way are not
  // visited.
  const std::vector<TvlxComponent*> objects = Band->Objects();
  const size_t count = PreparedObjectsCount(Band, master, objects.size());
  std::vector<TvlxComponent*> onParent;
  bool stretched = false;
  for (size_t i = 0; i < count; ++i) {
    auto* obj = vlxAs<TvlxReportComponent>(objects[i]);
    if (!obj) continue;
    report->SetCurObject(obj->Name());
    // Called for hidden bands too, because UnprepareBand calls AfterPrint for these objects
    // regardless of visibility.
    obj->BeforePrint();
    if (Band->Visible()) {
      report->DoBeforePrint(obj);
      if (obj->Visible()) {
        obj->GetData();
        report->DoNotifyEvent(obj, obj->OnAfterData());
      }
    }
    if (auto* sub = vlxAs<TvlxSubreport>(obj); sub && sub->PrintOnParent()) onParent.push_back(sub);
    auto* s = vlxAs<TvlxStretcheable>(obj);
    if (Band->Visible() && obj->Visible() && s && s->StretchMode() != smDontStretch) {
      const Extended h = s->CalcHeight();
      if (h > s->Height()) {
        // Remembers the growth for ShiftObjects: a memo of height 20 that needs 35 gets 15. An
        // object is never shrunk here; a smaller result leaves its height alone.
        s->FShiftAmount = h - s->Height();
        s->SetHeight(h);
        stretched = true;
      } else {
        s->FShiftAmount = 0;
      }
    }
  }
  if (!Band->Visible()) return;
  // The band itself pushes nothing, hence 0; all movement comes from the FShiftAmount of the
  // objects.
  if (stretched) ShiftObjects(Band, 0);
  // Must come before the measuring below, so that the views taken from the subreports count
  // towards the band's height.
  if (!onParent.empty()) ShowSubreportsOnParent(Band, onParent);

  // The lowest point; a dot-matrix memo reaching it with a bottom line needs
  // one more character row for that line.
  Extended bottom = 0;
  TvlxComponent* lowest = nullptr;
  for (TvlxComponent* c : Band->Objects())
    if (c->Top() + c->Height() > bottom) {
      bottom = c->Top() + c->Height();
      lowest = c;
    }
  if (DMPBottomLine(lowest)) bottom += vl1CharY;
  if (Band->Stretched()) Band->SetHeight(bottom);
  report->SetCurObject(Band->Name());
  report->DoNotifyEvent(Band, Band->OnAfterCalcHeight());
  // Stretches these objects down to the lowest point, which is known only now: with a bottom of
  // 80, an object at Top 30 becomes 50 high. The measured bottom is used, not the band's Height,
  // which a handler may just have changed.
  for (TvlxComponent* c : Band->Objects())
    if (auto* s = vlxAs<TvlxStretcheable>(c); s && s->StretchMode() == smMaxHeight)
      s->SetHeight(bottom - s->Top() - (DMPBottomLine(c) ? vl1CharY : 0));
}

// Walks the shift tree downwards. Amount is how far the parent's lower edge moved; each child
// moves by its mode and hands on its own movement plus its own growth. If A grew by 15 and B hangs
// below it with smAlways, A stays, passes on 15, and B moves down 15.
void TvlxEngine::ShiftObjects(TvlxComponent* Parent, Extended Amount)
{
  auto* parent = vlxAs<TvlxReportComponent>(Parent);
  if (!parent) return;
  const bool fromBand = vlxAs<TvlxBand>(Parent) != nullptr;
  for (TvlxComponent* c : parent->FShiftChildren) {
    auto* child = static_cast<TvlxReportComponent*>(c);
    auto* view = vlxAs<TvlxView>(c);
    const TvlxShiftMode mode = view ? view->ShiftMode() : smAlways;
    Extended passOn = child->FShiftAmount;
    switch (mode) {
      case smAlways:
        child->SetTop(Amount + child->Top());
        passOn = Amount + child->FShiftAmount;
        break;
      case smDontShift:
        // The child stays in place but still passes the full amount to the objects below it.
        passOn = Amount + child->FShiftAmount;
        break;
      // Moves only as far as the overlap demands: with the parent's bottom at 50, a child at 40
      // goes to 50 and passes on 10 plus its own growth. Without overlap it passes on its growth
      // alone.
      case smWhenOverlapped: {
        if (fromBand) break;
        const Extended bottom = Parent->Top() + Parent->Height();
        if (child->Top() >= bottom) break;
        const Extended former = child->Top();
        child->SetTop(bottom);
        passOn = (bottom - former) + child->FShiftAmount;
        break;
      }
    }
    ShiftObjects(child, passOn);
    // Cleared once used, so the growth is not applied again the next time the band is prepared.
    child->FShiftAmount = 0;
  }
}

// Reverses PrepareBand. The after-print handlers of the objects run first, while the printed state
// is still there; then AfterPrint is called on the objects and on the band.
void TvlxEngine::UnprepareBand(TvlxBand* Band)
{
  TvlxReport* report = Report();
  const bool master = Band == FVMasterBand;
  const std::vector<TvlxComponent*> objects = Band->Objects();
  const size_t count = PreparedObjectsCount(Band, master, objects.size());
  if (Band->Visible())
    for (TvlxComponent* c : objects)
      if (auto* obj = vlxAs<TvlxReportComponent>(c)) {
        report->SetCurObject(obj->Name());
        report->DoAfterPrint(obj);
      }
  for (size_t i = 0; i < count; ++i)
    if (auto* obj = vlxAs<TvlxReportComponent>(objects[i])) obj->AfterPrint();
  report->SetCurObject(Band->Name());
  report->DoAfterPrint(Band);
  Band->AfterPrint();
  // Frees the objects appended for this one output, such as the views taken from subreports. They
  // are removed from the end of the list, so the original objects must keep their places at its
  // front.
  if (Band->FOriginalObjectsCount != -1) {
    const size_t keep = size_t(std::max(0, Band->FOriginalObjectsCount));
    while (Band->Objects().size() > keep)
      Band->Objects().back()->Free();
    Band->FOriginalObjectsCount = -1;
  }
}

// Prepares the band a second time when it holds memos that suppress repeated values. Row numbers
// are set back to those of the band, and SecondScriptCall is raised so the repeated evaluation can
// be told from the first.
void TvlxEngine::ReevaluateSuppressed(TvlxBand* Band)
{
  bool any = false;
  for (TvlxComponent* c : Band->Objects())
    if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(c); memo && memo->SuppressRepeated()) {
      memo->ResetSuppress();
      any = true;
    }
  if (!any || Band->FHasVBands) return;
  UnprepareBand(Band);
  CurLine = Band->FLineN;
  CurLineThrough = Band->FLineThrough;
  SecondScriptCall = true;
  TFinally clear([this] { SecondScriptCall = false; });
  PrepareBand(Band);
}

// Writes the band in parts. Its objects are detached, and each sweep decides which of them, or
// which slice of a memo, fit into the free height; those are attached, written and detached again.
// The rest is rebased to the top of the next column.
void TvlxEngine::SplitBand(TvlxBand* Band)
{
  struct State {
    Extended SaveHeight = 0;
    Extended SavedTop = 0;
    bool Shifted = false;
  };
  const std::vector<TvlxComponent*> all = Band->Objects();
  std::vector<TvlxComponent*> pending;
  std::map<TvlxComponent*, State> state;
  for (TvlxComponent* c : all) {
    // Subreports take no part in the slicing; ShowSideSubreports and ShowSubreportsOnParent print
    // them.
    if (dynamic_cast<TvlxSubreport*>(c)) continue;
    pending.push_back(c);
    if (auto* s = dynamic_cast<TvlxStretcheable*>(c)) {
      s->InitPart();
      state[c].SaveHeight = c->Height();
    }
  }
  for (TvlxComponent* c : all)
    c->SetParent(nullptr);
  TFinally restore([&] {
    for (TvlxComponent* c : Band->Objects())
      if (std::find(all.begin(), all.end(), c) == all.end()) c->Free();
    while (!Band->Objects().empty())
      Band->Objects().back()->SetParent(nullptr);
    // Attached again in the original order, because UnprepareBand cuts the list by position. This
    // also runs after an error or a termination.
    for (TvlxComponent* c : all)
      c->SetParent(Band);
  });

  // Pushes down by D the objects that start below P and share some width with it. Each moves at
  // most once a sweep; the small tolerance keeps objects that merely touch at the sides apart.
  auto shiftBelow = [&](TvlxComponent* P, Extended D) {
    const Extended bottom = P->Top() + P->Height();
    const Extended left = P->Left(), right = P->Left() + P->Width();
    for (TvlxComponent* o : pending) {
      if (o == P || state[o].Shifted) continue;
      if (o->Top() >= bottom && o->Left() < right - 0.0001 && o->Left() + o->Width() > left + 0.0001) {
        o->SetTop(o->Top() + D);
        state[o].Shifted = true;
      }
    }
  };

  TvlxReport* report = Report();
  Extended free = FreeSpace();
  bool anyLeft = false;
  int idleSweeps = 0;
  while (!pending.empty()) {
    if (report->Terminated()) break;
    PumpMessages();
    for (auto& entry : state)
      entry.second.Shifted = false;
    bool partPlaced = false;
    const size_t pendingBefore = pending.size();
    std::vector<TvlxComponent*> onBand;
    // Without progress over several pages the rest goes on as it is (cut
    // at the page edge) instead of looping.
    const bool forceAll = idleSweeps > 2;
    size_t i = 0;
    while (i < pending.size()) {
      TvlxComponent* P = pending[i];
      auto* s = dynamic_cast<TvlxStretcheable*>(P);
      if (forceAll) {
        if (s) P->SetHeight(state[P].SaveHeight);
        onBand.push_back(P);
        pending.erase(pending.begin() + long(i));
        continue;
      }
      Extended part = 0, h = P->Height();
      bool more = false;
      if (s) {
        state[P].SavedTop = P->Top();
        // The memo is cut to the room left before DrawPart, whose result is treated as the part of
        // that height left unused.
        P->SetHeight(free - P->Top());
        if (P->Top() < free) part = s->DrawPart();
        h = state[P].SaveHeight;
        more = s->HasNextDataPart();
      }
      if (P->Top() + h <= free && !more) {
        P->SetHeight(h);
        onBand.push_back(P);
        pending.erase(pending.begin() + long(i));
        anyLeft = true;
        continue;
      }
      if (s && P->Top() < free) {
        shiftBelow(P, part);
        // The unused part equals the whole height, so not one line fitted: the memo moves to the
        // next column uncut.
        if (std::abs(part - P->Height()) < 0.0001) {
          P->SetTop(free);
          P->SetHeight(state[P].SaveHeight);
        } else {
          onBand.push_back(P);
          // Subtracts what was printed. With free 100, Top 40 and 150 to print, the height is 60;
          // if 8 stay unused, 52 were printed and 8 + 150 - 60 = 98 remain. The object stays in
          // pending as well.
          state[P].SaveHeight = part + state[P].SaveHeight - P->Height();
          partPlaced = true;
        }
        ++i;
      } else if (s) {
        ++i;
      } else if (P->Height() <= PageHeight() - FooterHeight()) {
        // An object that cannot be sliced but fits an empty page goes there whole. With free 100
        // and Top 80 it moves to 100, and the objects below it move by the same 20.
        if (P->Top() < free) {
          shiftBelow(P, free - P->Top());
          P->SetTop(free);
        }
        ++i;
      } else {
        // Too tall for any page, so waiting would not help; it is written now as it is.
        onBand.push_back(P);
        pending.erase(pending.begin() + long(i));
        anyLeft = true;
      }
    }
    idleSweeps = (onBand.empty() && pending.size() == pendingBefore) ? idleSweeps + 1 : 0;

    // The part: the objects placed in this sweep, in their band order.
    std::stable_sort(onBand.begin(), onBand.end(), [&](TvlxComponent* a, TvlxComponent* b) {
      return std::find(all.begin(), all.end(), a) < std::find(all.begin(), all.end(), b);
    });
    for (TvlxComponent* c : onBand)
      c->SetParent(Band);
    Extended height = 0;
    for (TvlxComponent* c : onBand)
      height = std::max(height, c->Top() + c->Height());
    Band->SetHeight(height);
    // Bottom alignment and maximum height apply to the last part only, when the final height is
    // known.
    if (pending.empty())
      for (TvlxComponent* c : onBand) {
        if (auto* v = dynamic_cast<TvlxView*>(c); v && v->Align() == baBottom)
          v->SetTop(height - v->Height());
        if (auto* s = dynamic_cast<TvlxStretcheable*>(c); s && s->StretchMode() == smMaxHeight)
          s->SetHeight(height - s->Top());
      }
    Band->SetLeft(CurX);
    Band->SetTop(CurY);
    if (PreviewPages) PreviewPages->AddObject(Band);
    CurY += Band->Height();
    // Reprinting headers on a new column makes them the current band, so it is set back for each
    // part.
    FCurBand = Band;
    for (TvlxComponent* c : onBand)
      c->SetParent(nullptr);
    if (pending.empty()) break;
    NewColumn();

    for (TvlxComponent* P : pending) {
      auto* s = dynamic_cast<TvlxStretcheable*>(P);
      // Positions become relative to the new column: with free 100, an object at 130 lands at 30.
      // Anything that began above the cut is clamped to 0 below.
      P->SetTop(P->Top() - free);
      if (s && !partPlaced && !anyLeft) P->SetTop(state[P].SavedTop);
      if (P->Top() < 0) P->SetTop(0);
      if (s) P->SetHeight(state[P].SaveHeight);
    }
    free = FreeSpace();
  }
}

// Notes where the store, outline and anchors stand, so that everything written from here on can be
// moved as one block. A block opened inside another joins the outer one, and none is opened for
// the first band.
void TvlxEngine::StartKeep(TvlxBand* Band, int Position)
{
  if (FKeeping || FIsFirstBand) return;
  FKeepCurY = CurY;
  FKeeping = true;
  FKeepBand = Band;
  FKeepPosition = Position != 0 ? Position : (PreviewPages ? PreviewPages->GetCurPosition() : 0);
  FKeepOutline = Outline() ? Outline()->GetCurPosition() : nullptr;
  FKeepAnchor = PreviewPages ? PreviewPages->GetAnchorCurPosition() : 0;
  AggStartKeep();
}

// Only the band that opened the block closes it; the EndKeep of a nested band does nothing.
void TvlxEngine::EndKeep(TvlxBand* Band)
{
  if (!Band || FKeepBand != Band) return;
  BreakAllKeep();
}

void TvlxEngine::BreakAllKeep()
{
  FKeepCurY = 0;
  FKeeping = false;
  FKeepBand = nullptr;
  AggEndKeep();
  FKeepHeader = false;
}

void TvlxEngine::ShowSubreportsOnParent(TvlxBand* Band, const std::vector<TvlxComponent*>& Subreports)
{
  if (FOutputTo) {
    // Nested subreports printed on their parent have nowhere to go.
    AddError(QStringLiteral("Subreports printed on the parent cannot be nested: %1 is not printed")
                 .arg(Subreports.front()->Name()));
    return;
  }
  if (FNesting >= vlxMaxEngineNesting) return;
  // Marks where the band's own objects end; UnprepareBand frees everything added after that.
  Band->FOriginalObjectsCount = int(Band->Objects().size());
  std::unique_ptr<TvlxNullBand, TObjectFree> target(new TvlxNullBand(nullptr));
  // From here OutputBand stores copies in this band instead of writing to the pages.
  FOutputTo = target.get();
  const Extended saveX = CurX, saveY = CurY, savePageX = FPageCurX;
  {
    TFinally restore([&] {
      CurX = saveX;
      CurY = saveY;
      FPageCurX = savePageX;
      FOutputTo = nullptr;
      FCurBand = Band;
    });
    for (TvlxComponent* c : Subreports) {
      auto* sub = static_cast<TvlxSubreport*>(c);
      if (!sub->Visible() || !sub->Page()) continue;
      FPageCurX = savePageX + sub->Left();
      CurX = sub->Left();
      CurY = sub->Top();
      DoPage(sub->Page());
    }
  }
  const std::vector<TvlxComponent*> tree = target->AllObjects();
  for (TvlxComponent* c : tree) {
    auto* view = dynamic_cast<TvlxView*>(c);
    if (!view || dynamic_cast<TvlxSubreport*>(c)) continue;
    // Read before SetParent, since the absolute position depends on the chain of parents being
    // left.
    const Extended left = view->AbsLeft(), top = view->AbsTop();
    view->SetParent(Band);
    view->SetLeft(left);
    view->SetTop(top);
    view->SetParentFont(false);
    // The size is final already; otherwise the smMaxHeight step of PrepareBand would still change
    // it.
    if (auto* s = dynamic_cast<TvlxStretcheable*>(view)) s->SetStretchMode(smDontStretch);
  }
}

// Prints the subreports next to each other, each starting from the same page and column, and
// continues the report after the one that ended furthest down.
void TvlxEngine::ShowSideSubreports(TvlxBand* Band)
{
  std::vector<TvlxSubreport*> subs;
  // By the class registry: this runs for every band shown.
  for (TvlxComponent* c : Band->Objects())
    if (auto* sub = c->InheritsFrom(TvlxSubreport::StaticClass()) ? static_cast<TvlxSubreport*>(c) : nullptr;
        sub && sub->Visible() && !sub->PrintOnParent() && sub->Page())
      subs.push_back(sub);
  if (subs.empty() || !PreviewPages) return;
  const int savePage = PreviewPages->CurPage, saveColumn = CurColumn;
  const Extended saveX = CurX, saveY = CurY, savePageX = FPageCurX;
  int maxPage = savePage, maxColumn = saveColumn;
  Extended maxY = saveY;
  for (TvlxSubreport* sub : subs) {
    PreviewPages->CurPage = savePage;
    CurColumn = saveColumn;
    FPageCurX = savePageX + sub->Left();
    CurX = saveX + sub->Left();
    // CurY is already past the band, so its height is taken off: 300 - 80 + 10 puts a subreport
    // with Top 10 at 230.
    CurY = saveY - Band->FStretchedHeight + sub->Top();
    DoPage(sub->Page());
    const int page = PreviewPages->CurPage;
    // Page counts before column and column before height, so an end high up on a later page still
    // wins. Starting from saveY keeps a short subreport from pulling the flow back up into the
    // band.
    if (page > maxPage || (page == maxPage && CurColumn > maxColumn) ||
        (page == maxPage && CurColumn == maxColumn && CurY > maxY)) {
      maxPage = page;
      maxColumn = CurColumn;
      maxY = CurY;
    }
  }
  PreviewPages->CurPage = maxPage;
  CurColumn = maxColumn;
  CurX = savePageX;
  if (CurColumn > 1 && FPage) {
    TStringList* positions = FPage->ColumnPositions();
    if (CurColumn <= positions->Count()) {
      QString text = positions->Strings(CurColumn - 1).trimmed();
      text.replace(u',', u'.');
      CurX += text.toDouble() * vl01mm;
    }
  }
  CurY = maxY;
  FPageCurX = savePageX;
}

void TvlxEngine::AddBandOutline(TvlxBand* Band)
{
  if (Band->OutlineText().isEmpty() || !Outline()) return;
  TvlxReport* report = Report();
  report->SetCurObject(Band->Name());
  if (!Band->Visible()) return;
  const QString text = VarToStr(report->Calc(Band->OutlineText()));
  const Extended height = Band->Stretched() ? Band->FStretchedHeight : Band->Height();
  // Called with CurY below the band, so the height is subtracted to point at its top: 300 - 80
  // gives 220.
  Outline()->AddItem(text, int(RoundHalfEven(CurY - height)));
  FOutlineBands.push_back(Band);
}

void TvlxEngine::OutlineUp(TvlxBand* Band)
{
  // Bands that added no item, being hidden or without text, are not on top of the stack, so they
  // do not raise the level by mistake.
  if (FOutlineBands.empty() || FOutlineBands.back() != Band) return;
  FOutlineBands.pop_back();
  if (Outline()) Outline()->LevelUp();
}

// Places the band and its children without a free-space check, keep block or reset of totals.
// Overflow is set meanwhile, so the band can tell a reprint from its first output.
void TvlxEngine::ShowBandDirect(TvlxBand* Band)
{
  int guard = 0;
  // The limit ends the loop even if the children form a ring.
  while (Band && guard++ < 1000) {
    const bool saveOverflow = Band->Overflow();
    Band->SetOverflow(true);
    PrepareBand(Band);
    vlxTryFinally(
        [&] {
          if (!Band->Visible()) return;
          Band->SetLeft(CurX);
          Band->SetTop(CurY);
          if (PreviewPages) PreviewPages->AddObject(Band);
          CurY += Band->Height();
        },
        [&] {
          Band->SetOverflow(saveOverflow);
          UnprepareBand(Band);
        });
    if (!Band->Visible() && !Band->PrintChildIfInvisible()) break;
    Band = Band->Child();
  }
}

}  // namespace velmora
