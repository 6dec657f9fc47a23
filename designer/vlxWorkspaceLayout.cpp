// The band layout of the workspace: bands stacked from top to bottom in
// the order the engine prints them, each view a child of the band under
// it, dialog controls children of the container under them.
#include <QString>
#include <algorithm>
#include <set>

#include "core/vlxBands.h"
#include "core/vlxDialogControl.h"
#include "core/vlxPages.h"
#include "designer/vlxWorkspaceController.h"
#include "platform/base/Rounding.h"

namespace velmora {

namespace {

enum TBandZone { bzTop, bzMiddle, bzBottom };

struct TLaidBand {
  TvlxBand* Band;
  Extended Key;
  TBandZone Zone = bzMiddle;
};

// The sort key of a horizontal band: the fixed place of its kind, else its
// distance from the top; kept to two decimals.
Extended SortKey(const TvlxBand* Band, bool TitleBeforeHeader)
{
  Extended key = std::abs(Band->Top());
  if (dynamic_cast<const TvlxPageHeader*>(Band))
    key = TitleBeforeHeader ? 0.01 : 0;
  else if (dynamic_cast<const TvlxReportTitle*>(Band))
    key = TitleBeforeHeader ? 0 : 0.01;
  else if (dynamic_cast<const TvlxColumnHeader*>(Band))
    key = 0.02;
  else if (dynamic_cast<const TvlxColumnFooter*>(Band))
    key = 99999;
  else if (dynamic_cast<const TvlxReportSummary*>(Band))
    key = 100000;
  else if (dynamic_cast<const TvlxPageFooter*>(Band))
    key = 100001;
  return QString::asprintf("%.2f", key).toDouble();
}

TBandZone ZoneOf(const TvlxBand* Band)
{
  if (dynamic_cast<const TvlxPageHeader*>(Band) || dynamic_cast<const TvlxReportTitle*>(Band) ||
      dynamic_cast<const TvlxColumnHeader*>(Band))
    return bzTop;
  if (dynamic_cast<const TvlxPageFooter*>(Band) || dynamic_cast<const TvlxReportSummary*>(Band) ||
      dynamic_cast<const TvlxColumnFooter*>(Band))
    return bzBottom;
  return bzMiddle;
}

// Puts each band's chain of child bands right behind it. A band that is
// no other listed band's child starts a chain; bands on a circle of child
// links (which the object model refuses, but a list may still hold) follow
// in list order.
std::vector<TLaidBand> ChainChildren(const std::vector<TLaidBand>& Sorted)
{
  std::set<const TvlxBand*> listed, children;
  for (const TLaidBand& b : Sorted)
    listed.insert(b.Band);
  for (const TLaidBand& b : Sorted)
    if (b.Band->Child() && listed.count(b.Band->Child()) && b.Band->Child() != b.Band)
      children.insert(b.Band->Child());
  std::vector<TLaidBand> result;
  std::set<const TvlxBand*> placed;
  auto place = [&](const TLaidBand& Head) {
    TLaidBand entry = Head;
    while (!placed.count(entry.Band)) {
      placed.insert(entry.Band);
      result.push_back(entry);
      TvlxBand* child = entry.Band->Child();
      if (!child || !listed.count(child)) break;
      const auto it =
          std::find_if(Sorted.begin(), Sorted.end(), [&](const TLaidBand& b) { return b.Band == child; });
      // A child shares its parent's zone.
      entry = {child, it->Key, entry.Zone};
    }
  };
  for (const TLaidBand& b : Sorted)
    if (!children.count(b.Band)) place(b);
  for (const TLaidBand& b : Sorted)
    place(b);
  return result;
}

// Sets Top even on an object whose restrictions forbid moving it.
void ForceTop(TvlxComponent* Obj, Extended Top)
{
  const TvlxRestrictions restrictions = Obj->Restrictions();
  Obj->SetRestrictions(TvlxRestrictions());
  Obj->SetTop(Top);
  Obj->SetRestrictions(restrictions);
}

// Moves a view into another parent, keeping its place on the page.
void Reparent(TvlxComponent* View, TvlxComponent* Parent, Extended AbsTop)
{
  View->SetParent(Parent);
  ForceTop(View, AbsTop - Parent->AbsTop());
}

// Gives every view of the page or of a horizontal band the band under its
// top edge (a later band takes what lies under two); one whose top lies on
// a band's caption strip goes onto that band. A band's child that lies
// under no band stays in its band, and a page object under no band on the
// page, so opening and saving a template never moves an object elsewhere.
void AttachViews(const std::vector<TLaidBand>& Bands, const TList& Objects, TvlxComponent* Page,
                 Extended BandHeader)
{
  std::set<const TvlxComponent*> parents{Page};
  for (const TLaidBand& b : Bands)
    parents.insert(b.Band);
  for (int i = 0; i < Objects.Count(); ++i) {
    auto* view = dynamic_cast<TvlxView*>(static_cast<TvlxComponent*>(Objects.Items(i)));
    if (!view || !parents.count(view->Parent())) continue;
    Extended top = view->AbsTop();
    TvlxBand* owner = nullptr;
    for (const TLaidBand& b : Bands) {
      const Extended from = b.Band->Top() - 0.0001, to = b.Band->Top() + b.Band->Height() + 0.0001;
      if (top >= from && top < to) owner = b.Band;
    }
    if (!owner && BandHeader > 0) {
      for (const TLaidBand& b : Bands)
        if (top >= b.Band->Top() - BandHeader && top < b.Band->Top()) owner = b.Band;
      if (owner) top = owner->Top();
    }
    if (!owner) continue;
    if (owner != view->Parent() || top != view->AbsTop()) Reparent(view, owner, top);
  }
}

}  // namespace

void TvlxWorkspaceController::AdjustBands(bool AttachObjects)
{
  const auto* reportPage = dynamic_cast<const TvlxReportPage*>(FPage);
  const bool titleBeforeHeader = reportPage && reportPage->TitleBeforeHeader();
  std::vector<TLaidBand> bands;
  for (int i = 0; i < FObjects->Count(); ++i) {
    auto* band = dynamic_cast<TvlxBand*>(ObjectAt(i));
    if (band && !band->Vertical()) bands.push_back({band, SortKey(band, titleBeforeHeader), ZoneOf(band)});
  }
  // Equal keys keep the order of the object list, so the layout is the
  // same on every run.
  std::stable_sort(bands.begin(), bands.end(),
                   [](const TLaidBand& a, const TLaidBand& b) { return a.Key < b.Key; });
  bands = ChainChildren(bands);

  Extended zoneGap = 0;
  switch (FGridType) {
    case gt1pt:
      zoneGap = 40;
      break;
    case gt1cm:
      zoneGap = vl1cm;
      break;
    case gt1in:
      zoneGap = 0.4 * vl1in;
      break;
    case gtChar:
      zoneGap = vl1CharY;
      break;
    default:
      break;
  }
  if (!FFreeBandsPlacement && !bands.empty()) {
    bands.front().Band->SetTop(vlxRoundTo8Places(FBandHeader));
    for (size_t i = 1; i < bands.size(); ++i) {
      const TLaidBand& prev = bands[i - 1];
      const TLaidBand& cur = bands[i];
      const Extended below = prev.Band->Top() + prev.Band->Height() + FBandHeader + FGapBetweenBands;
      Extended top = RoundHalfEven(below / FGridY) * FGridY;
      if ((prev.Zone == bzTop && cur.Zone != bzTop) || (cur.Zone == bzBottom && prev.Zone != bzBottom))
        top += zoneGap;
      cur.Band->SetTop(vlxRoundTo8Places(top));
    }
  }

  // Children keep their place inside their band, so they have moved with
  // it. Attaching then gives each view the band under it.
  if (AttachObjects) AttachViews(bands, *FObjects, FPage, FBandHeader);

  // Dialog controls go into the container under their top-left corner.
  for (int i = 0; i < FObjects->Count(); ++i) {
    auto* control = dynamic_cast<TvlxDialogControl*>(ObjectAt(i));
    if (!control) continue;
    const Extended x = control->AbsLeft(), y = control->AbsTop();
    TvlxDialogControl* container = nullptr;
    for (int j = i - 1; j >= 0 && !container; --j) {
      auto* other = dynamic_cast<TvlxDialogControl*>(ObjectAt(j));
      if (!other || !other->ContainerWindow()) continue;
      const Extended l = other->AbsLeft(), t = other->AbsTop();
      if (x >= l && x < l + other->Width() && y >= t && y < t + other->Height()) container = other;
    }
    if (container) {
      if (control->Parent() != container) {
        control->SetParent(container);
        control->SetLeft(x - container->AbsLeft());
        control->SetTop(y - container->AbsTop());
      }
    } else if (control->Parent() != FPage && FPage) {
      control->SetParent(FPage);
      control->SetLeft(x - FPage->AbsLeft());
      control->SetTop(y - FPage->AbsTop());
      FView->BringToFront();
    }
  }

  // Bands first, so that objects lie on top of them.
  std::vector<void*> ordered;
  for (int i = 0; i < FObjects->Count(); ++i)
    if (dynamic_cast<TvlxBand*>(ObjectAt(i))) ordered.push_back(ObjectAt(i));
  for (int i = 0; i < FObjects->Count(); ++i)
    if (!dynamic_cast<TvlxBand*>(ObjectAt(i))) ordered.push_back(ObjectAt(i));
  for (size_t i = 0; i < ordered.size(); ++i)
    FObjects->SetItems(int(i), ordered[i]);
}

void TvlxWorkspaceController::ReleaseBandObjects(TvlxBand* Band)
{
  for (TvlxComponent* child : std::vector<TvlxComponent*>(Band->Objects()))
    Reparent(child, Band->Parent(), child->AbsTop());
}

void TvlxWorkspaceController::FitBandToChildren(TvlxBand* Band)
{
  Extended bottom = 0, top = 0;
  for (TvlxComponent* child : Band->Objects()) {
    if (const auto* view = dynamic_cast<const TvlxView*>(child);
        view && (view->Align() == baBottom || view->Align() == baClient))
      continue;
    bottom = std::max(bottom, child->Top() + child->Height());
    top = std::min(top, child->Top());
  }
  if (bottom - top > Band->Height()) Band->SetHeight(bottom - top);
  if (top < 0) {
    for (TvlxComponent* child : Band->Objects())
      child->SetTop(child->Top() - top);
  }
}

}  // namespace velmora
