/*
 * Turns pointer movement, presses and releases over a report page into selecting, moving, sizing,
 * scaling and inserting objects. The pointer and the selection rectangle are in view pixels,
 * objects in report pixels, and dividing by FScale links the two. FMode holds the lasting tool and
 * FMode1 the operation at hand: hovering picks it, MouseDown records the starting point, MouseMove
 * applies snapped deltas, and MouseUp rounds the result, lays out the bands and raises the events.
 * The selection list holds the page itself when no object is selected.
 */
#include "designer/vlxWorkspaceController.h"

#include <algorithm>
#include <cmath>

#include "core/vlxBands.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "platform/base/Rounding.h"

namespace velmora {

namespace {

// Points within this many report pixels before and after a handle pick it.
constexpr Extended HandleBefore = 2;
constexpr Extended HandleAfter = 3;

// The catch area is lopsided: a handle at 100 picks points from 98 to 103, both ends included, on
// each axis.
bool NearHandle(Extended HandleX, Extended HandleY, Extended X, Extended Y)
{
  return X - HandleX >= -HandleBefore && X - HandleX <= HandleAfter && Y - HandleY >= -HandleBefore &&
         Y - HandleY <= HandleAfter;
}

// A line flagged diagonal but with zero width or height counts as straight, so code that gets true
// here may divide by the width.
bool IsDiagonalLine(const TvlxComponent* Obj)
{
  const auto* line = dynamic_cast<const TvlxCustomLineView*>(Obj);
  return line && line->Diagonal() && Obj->Width() != 0 && Obj->Height() != 0;
}

// Corners share a cursor with the opposite corner and edges with the opposite edge; ct9 and ct10
// are the two ends of a diagonal line. ct0, no handle, falls through to the default arrow.
TCursor HandleCursor(TvlxWorkspaceController::TvlxCursorType CT)
{
  using C = TvlxWorkspaceController;
  switch (CT) {
    case C::ct1:
    case C::ct2:
      return crSizeNWSE;
    case C::ct3:
    case C::ct4:
      return crSizeNESW;
    case C::ct5:
    case C::ct6:
      return crSizeWE;
    case C::ct7:
    case C::ct8:
      return crSizeNS;
    case C::ct9:
    case C::ct10:
      return crCross;
    default:
      return crDefault;
  }
}

// The point lies in the object's absolute rectangle, with Tolerance report
// pixels around it across the object's thin direction (vertically for an
// object with a width, horizontally for one of width 0).
bool UnderPoint(const TvlxComponent* Obj, Extended X, Extended Y, Extended Tolerance)
{
  Extended l = Obj->AbsLeft(), t = Obj->AbsTop();
  Extended r = l + Obj->Width(), b = t + Obj->Height();
  // With a tolerance of 4, an object of height 0 at top 50 is found from 46 to 54, but not beyond
  // its left and right ends.
  if (Obj->Width() != 0) {
    t -= Tolerance;
    b += Tolerance;
  } else {
    l -= Tolerance;
    r += Tolerance;
  }
  return X >= l && X <= r && Y >= t && Y <= b;
}

}  // namespace

namespace {

// The view of a controller that shows nowhere.
TvlxWorkspaceView* NoView()
{
  // One instance, built on first use and shared by every controller without a view. It keeps FView
  // from being null, so the methods call through it without a test.
  static TvlxWorkspaceView none;
  return &none;
}

}  // namespace

// The list pointers start at the controller's own lists and the sender at the controller itself.
// The methods below go through these pointers, not through the owned lists directly.
TvlxWorkspaceController::TvlxWorkspaceController(TvlxWorkspaceView* AView)
    : FView(AView ? AView : NoView()),
      FSender(this),
      FObjects(&FOwnObjects),
      FSelectedObjects(&FOwnSelection),
      FGridX(vl01cm),
      FGridY(vl01cm)
{
}

void TvlxWorkspaceController::SetView(TvlxWorkspaceView* Value)
{
  FView = Value ? Value : NoView();
}

TvlxWorkspaceController::~TvlxWorkspaceController() = default;

// ---- geometry and settings ------------------------------------------------------------

void TvlxWorkspaceController::SetPageDimensions(int AWidth, int AHeight, const TRect& AMargins)
{
  // The sizes are stored before SetScale, because that call announces changed geometry and the
  // view may then ask for PaperSize or WorkspaceRect. The scale itself stays as it was.
  FPageWidth = AWidth;
  FPageHeight = AHeight;
  FMargins = AMargins;
  SetScale(FScale);
  AdjustBands(true);
}

void TvlxWorkspaceController::SetScale(Extended Value)
{
  FScale = Value;
  FView->GeometryChanged();
  FView->Invalidate();
}

TSize TvlxWorkspaceController::PaperSize() const
{
  // Halves go to the even neighbour: 793 report pixels at scale 0.5 make 396.5 and give 396.
  return {int(RoundHalfEven(FPageWidth * FScale)), int(RoundHalfEven(FPageHeight * FScale))};
}

TRect TvlxWorkspaceController::WorkspaceRect() const
{
  const TSize paper = PaperSize();
  const int left = int(RoundHalfEven(FMargins.Left * FScale));
  const int top = int(RoundHalfEven(FMargins.Top * FScale));
  // The 1 taken off the margins makes the area one report pixel larger than the paper less its
  // margins: 800 wide with margins of 40 and 40 at scale 1 gives 800 - 79 = 721.
  const int width = paper.cx - int(RoundHalfEven((FMargins.Left + FMargins.Right - 1) * FScale));
  const int height = paper.cy - int(RoundHalfEven((FMargins.Top + FMargins.Bottom - 1) * FScale));
  return Bounds(left, top, width, height);
}

TSize TvlxWorkspaceController::WorkspaceSize() const
{
  const TSize client = FView->ClientSize();
  // One positive dimension is enough for the view's own size to win; the page area serves only
  // when the view has neither.
  if (client.cx > 0 || client.cy > 0) return client;
  const TRect area = WorkspaceRect();
  return {area.Width(), area.Height()};
}

void TvlxWorkspaceController::SetColor(TColor Value)
{
  FColor = Value;
  FView->Invalidate();
}

void TvlxWorkspaceController::SetGridLCD(bool Value)
{
  FGridLCD = Value;
  FView->Invalidate();
}

// The header is the caption strip in front of a band, in report pixels; HitTest adds it to the
// band's area. With gtNone the height from the previous grid type stays in force.
void TvlxWorkspaceController::RecomputeBandHeader()
{
  if (!FShowBandCaptions) {
    FBandHeader = 0;
    return;
  }
  switch (FGridType) {
    case gt1cm:
      FBandHeader = 5 * vl01cm;
      break;
    case gt1in:
      FBandHeader = 2 * vl01in;
      break;
    case gtChar:
      FBandHeader = vl1CharY;
      break;
    case gt1pt:
    case gtDialog:
      FBandHeader = 16;
      break;
    case gtNone:
      break;
  }
}

void TvlxWorkspaceController::SetGridType(TvlxGridType Value)
{
  FGridType = Value;
  RecomputeBandHeader();
  // With no button held, this replays a move at the origin, so FMode1 and the cursor are worked
  // out for 0, 0 until the pointer really moves.
  if (FSelectedObjects->Count() > 0) MouseMove(TShiftState(), 0, 0);
  AdjustBands(true);
  FView->Invalidate();
}

void TvlxWorkspaceController::SetShowBandCaptions(bool Value)
{
  FShowBandCaptions = Value;
  RecomputeBandHeader();
  AdjustBands(true);
  FView->Invalidate();
}

void TvlxWorkspaceController::SetShowEdges(bool Value)
{
  FShowEdges = Value;
  FView->Invalidate();
}

void TvlxWorkspaceController::SetShowGrid(bool Value)
{
  FShowGrid = Value;
  FView->Invalidate();
}

void TvlxWorkspaceController::DisableUpdate()
{
  // From here on MouseDown, MouseMove and MouseUp return at once. The modes are reset as well,
  // because a release that is ignored could no longer end an operation in progress.
  FDisableUpdate = true;
  FMode = dmSelect;
  FMode1 = dmNone;
}

void TvlxWorkspaceController::UpdateView()
{
  FView->Invalidate();
  NotifyPosition(SelectedCount() > 0 ? SelectionBounds() : TvlxRect());
}

bool TvlxWorkspaceController::OnReportPage() const
{
  return dynamic_cast<TvlxReportPage*>(FPage) != nullptr;
}

void TvlxWorkspaceController::SetCursor(TCursor Cursor)
{
  FCursor = Cursor;
  FView->SetCursor(Cursor);
}

void TvlxWorkspaceController::NotifyPosition(const TvlxRect& R)
{
  if (OnNotifyPosition) OnNotifyPosition(R);
}

// ---- selection ------------------------------------------------------------------------------

int TvlxWorkspaceController::SelectedCount() const
{
  // A lone page or report in the list means that nothing is selected, so it counts as 0. Use this
  // count to ask about objects and the list's own Count to walk the entries.
  const int count = FSelectedObjects->Count();
  if (count == 1) {
    const TvlxComponent* only = SelectedAt(0);
    if (only == FPage || dynamic_cast<const TvlxReport*>(only)) return 0;
  }
  return count;
}

TvlxRect TvlxWorkspaceController::SelectionBounds() const
{
  // A single object reports its own Left and Top, which for a view are relative to its band;
  // several objects report absolute coordinates, as they may have different parents.
  if (FSelectedObjects->Count() == 1) {
    const TvlxComponent* c = SelectedAt(0);
    return {c->Left(), c->Top(), c->Width(), c->Height()};
  }
  // The limits start inside out so that the first object replaces all four. On return Right and
  // Bottom carry width and height: objects spanning 10 to 60 and 40 to 100 give Left 10 and Right
  // 90.
  TvlxRect r{1e10, 1e10, -1e10, -1e10};
  for (int i = 0; i < FSelectedObjects->Count(); ++i) {
    const TvlxComponent* c = SelectedAt(i);
    r.Left = std::min(r.Left, c->AbsLeft());
    r.Top = std::min(r.Top, c->AbsTop());
    r.Right = std::max(r.Right, c->AbsLeft() + c->Width());
    r.Bottom = std::max(r.Bottom, c->AbsTop() + c->Height());
  }
  return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

TvlxComponent* TvlxWorkspaceController::ScaleAnchor() const
{
  // The group's scale handle sits on the object that reaches furthest right, the lower one on a
  // tie, not on the corner of the common bounds. Objects ending at (200, 50) and (150, 300) put it
  // at (200, 50). An empty selection gives null.
  TvlxComponent* anchor = nullptr;
  for (int i = 0; i < FSelectedObjects->Count(); ++i) {
    TvlxComponent* c = SelectedAt(i);
    if (!anchor) {
      anchor = c;
      continue;
    }
    const Extended right = c->AbsLeft() + c->Width(), best = anchor->AbsLeft() + anchor->Width();
    if (right > best || (right == best && c->AbsTop() + c->Height() > anchor->AbsTop() + anchor->Height()))
      anchor = c;
  }
  return anchor;
}

bool TvlxWorkspaceController::IsSelected(const TvlxComponent* Obj) const
{
  return FSelectedObjects->IndexOf(const_cast<TvlxComponent*>(Obj)) >= 0;
}

void TvlxWorkspaceController::SelectOnly(TvlxComponent* Obj)
{
  // Null stands for the page, so clearing the selection leaves the page in the list. No event is
  // raised here; callers compare with an earlier copy or call SelectionChanged themselves.
  FSelectedObjects->Clear();
  FSelectedObjects->Add(Obj ? Obj : FPage);
}

void TvlxWorkspaceController::SelectionChanged()
{
  // The count is fixed before the loop because the loop appends. Appended objects need no visit of
  // their own: they share the group of the object that brought them in, whose members are all
  // added in the same pass. Group 0 means ungrouped.
  const int count = FSelectedObjects->Count();
  for (int i = 0; i < count; ++i) {
    auto* selected = dynamic_cast<TvlxReportComponent*>(SelectedAt(i));
    if (!selected || selected->GroupIndex() == 0) continue;
    for (int j = 0; j < FObjects->Count(); ++j) {
      auto* other = dynamic_cast<TvlxReportComponent*>(ObjectAt(j));
      if (other && other != selected && other->GroupIndex() == selected->GroupIndex() && !IsSelected(other))
        FSelectedObjects->Add(other);
    }
  }
  if (OnSelectionChanged) OnSelectionChanged(FSender);
  FView->Invalidate();
}

void TvlxWorkspaceController::NotifyModified()
{
  // The steps of a drag merely set the flag, so a whole drag raises OnModify once, on release, and
  // a click that changed nothing raises none.
  if (FModifyFlag && OnModify) OnModify(FSender);
  FModifyFlag = false;
}

std::vector<TvlxComponent*> TvlxWorkspaceController::SelectionCopy() const
{
  std::vector<TvlxComponent*> copy;
  for (int i = 0; i < FSelectedObjects->Count(); ++i)
    copy.push_back(SelectedAt(i));
  return copy;
}

bool TvlxWorkspaceController::SelectionEquals(const std::vector<TvlxComponent*>& Copy) const
{
  // Order counts too: the same objects in another sequence compare as different. The pointers in
  // the copy are compared but not followed.
  if (int(Copy.size()) != FSelectedObjects->Count()) return false;
  for (size_t i = 0; i < Copy.size(); ++i)
    if (Copy[i] != SelectedAt(int(i))) return false;
  return true;
}

// ---- hit testing ------------------------------------------------------------------------------

bool TvlxWorkspaceController::HitTest(TvlxComponent* Obj, int X, int Y) const
{
  // The pointer comes in view pixels and is brought to report pixels, so the margins of 4 and 5
  // below grow and shrink on screen with the scale.
  const Extended x = X / FScale, y = Y / FScale;
  const Extended left = Obj->AbsLeft(), top = Obj->AbsTop();
  if (IsDiagonalLine(Obj)) {
    const Extended l = std::min(left, left + Obj->Width()), r = std::max(left, left + Obj->Width());
    const Extended t = std::min(top, top + Obj->Height()), b = std::max(top, top + Obj->Height());
    if (x < l - 5 || x > r + 5 || y < t - 5 || y > b + 5) return false;
    // The vertical gap to the line times the cosine of its angle is the perpendicular distance.
    // For a line from (0, 0) to (100, 100), the point (50, 54) is 4 * 0.707 = 2.8 away and hits,
    // while (50, 58) is 5.7 away and misses.
    const Extended slope = Obj->Height() / Obj->Width();
    return std::abs(std::cos(std::atan(slope)) * (slope * (x - left) - (y - top))) < 5;
  }
  Extended l = std::min(left, left + Obj->Width()), r = std::max(left, left + Obj->Width());
  Extended t = std::min(top, top + Obj->Height()), b = std::max(top, top + Obj->Height());
  // A straight line has no area of its own, so it gets 4 report pixels on either side to be
  // clickable.
  if (Obj->Width() == 0) {
    l -= 4;
    r += 4;
  } else if (Obj->Height() == 0) {
    t -= 4;
    b += 4;
  }
  // The caption strip lies to the left of a vertical band and above any other, so a click on the
  // caption picks the band. Without captions FBandHeader is 0 and nothing is added.
  if (const auto* band = dynamic_cast<const TvlxBand*>(Obj)) {
    if (band->Vertical())
      l -= FBandHeader;
    else
      t -= FBandHeader;
  }
  return x >= l && x <= r && y >= t && y <= b;
}

TvlxWorkspaceController::TvlxCursorType TvlxWorkspaceController::HandleAt(TvlxComponent* Obj, Extended X,
                                                                          Extended Y) const
{
  const Extended l = Obj->AbsLeft(), t = Obj->AbsTop();
  const Extended r = l + Obj->Width(), b = t + Obj->Height();
  const Extended cx = l + Obj->Width() / 2, cy = t + Obj->Height() / 2;
  // The first match wins and the corners come first, so on an object too small to keep its handles
  // apart a corner beats the middle of an edge.
  const struct {
    TvlxCursorType CT;
    Extended X, Y;
  } handles[] = {{ct1, l, t},  {ct2, r, b},  {ct3, r, t},  {ct4, l, b},
                 {ct5, r, cy}, {ct6, l, cy}, {ct7, cx, t}, {ct8, cx, b}};
  TvlxCursorType ct = ct0;
  for (const auto& h : handles) {
    if (NearHandle(h.X, h.Y, X, Y)) {
      ct = h.CT;
      break;
    }
  }
  if (!dynamic_cast<TvlxCustomLineView*>(Obj)) return ct;
  // Lines have two usable ends. On a diagonal one these are the starting corner and the opposite
  // corner; everything else is no handle.
  if (IsDiagonalLine(Obj)) return ct == ct1 ? ct9 : ct == ct2 ? ct10 : ct0;
  // With no width, both top corners fall on the upper end and both bottom corners on the lower
  // one, so they become the top and bottom edge handles. A horizontal line is treated likewise
  // with left and right.
  if (Obj->Width() == 0) return (ct == ct1 || ct == ct3) ? ct7 : (ct == ct2 || ct == ct4) ? ct8 : ct0;
  if (Obj->Height() == 0) return (ct == ct1 || ct == ct4) ? ct6 : (ct == ct2 || ct == ct3) ? ct5 : ct0;
  return ct;
}

// ---- pointer movement ------------------------------------------------------------------------

void TvlxWorkspaceController::Hover(TShiftState Shift, int X, int Y)
{
  const Extended x = X / FScale, y = Y / FScale;
  // The checks run in order of priority: handles of the selection, then band edges, and Alt over a
  // memo overrides both. MouseMove comes here only while no button is held, so an operation in
  // progress is not replaced.
  if (FMode == dmSelect) {
    const int count = SelectedCount();
    // Handles of one selected object.
    if (count == 1) {
      FMode1 = dmSize;
      FCT = HandleAt(SelectedAt(0), x, y);
      // Sizing was assumed above and is withdrawn when no handle lies under the pointer.
      if (FCT == ct0) FMode1 = dmNone;
      SetCursor(HandleCursor(FCT));
    }
    // The scale handle of a group.
    if (count >= 2) {
      const TvlxComponent* anchor = ScaleAnchor();
      if (NearHandle(anchor->AbsLeft() + anchor->Width(), anchor->AbsTop() + anchor->Height(), x, y)) {
        FMode1 = dmScale;
        SetCursor(crSizeNWSE);
      } else {
        FMode1 = dmNone;
        SetCursor(crDefault);
      }
    }
    if (count == 0) SetCursor(crDefault);
    // Band edges.
    if (FMode1 != dmSize && FMode1 != dmScale) {
      SetCursor(crDefault);
      FMode1 = dmNone;
      for (int i = 0; i < FObjects->Count(); ++i) {
        auto* band = dynamic_cast<TvlxBand*>(ObjectAt(i));
        if (!band) continue;
        if (!band->Vertical() && std::abs(band->Top() + band->Height() - y) <= 2) {
          SetCursor(crVSplit);
          FMode1 = dmSizeBand;
          FSizedBand = band;
          break;
        }
        if (band->Vertical() && std::abs(band->Left() + band->Width() - x) <= 2) {
          SetCursor(crHSplit);
          FMode1 = dmSizeBand;
          FSizedBand = band;
          break;
        }
      }
    }
  }
  // In-place editing of a memo under the pointer with Alt.
  if (Shift.Contains(ssAlt)) {
    SetCursor(crDefault);
    FMode1 = dmNone;
    for (int i = 0; i < FObjects->Count(); ++i) {
      auto* memo = dynamic_cast<TvlxCustomMemoView*>(ObjectAt(i));
      if (memo && UnderPoint(memo, x, y, 4)) {
        FInplaceObject = memo;
        SetCursor(crIBeam);
        FMode1 = dmInplaceEdit;
        break;
      }
    }
  }
  // Containers follow the pointer.
  if (FMode == dmSelect && FMode1 != dmSize && FMode1 != dmScale) {
    for (int i = 0; i < FObjects->Count(); ++i) {
      TvlxComponent* c = ObjectAt(i);
      if (c->vlComponentStyle().Contains(csContainer) && UnderPoint(c, x, y, 4))
        c->ContainerMouseMove(FSender, X, Y);
    }
  }
}

bool TvlxWorkspaceController::SnapDelta(Extended& kx, Extended& ky, TShiftState Shift)
{
  bool skip = false;
  // Alt inverts the grid setting: it frees the movement when aligning is on and snaps when it is
  // off.
  if (FGridAlign != Shift.Contains(ssAlt)) {
    // A movement below one cell on both axes is held back. The caller must then leave its
    // reference point alone, so that small moves add up: with a grid of 10, three moves of 4 give
    // 12, of which 10 is applied and 2 remains.
    if (std::abs(kx) < FGridX && std::abs(ky) < FGridY) {
      skip = true;
    } else {
      // Truncation goes toward zero: 27 and -6 on a grid of 10 become 20 and 0.
      kx = std::trunc(kx / FGridX) * FGridX;
      ky = std::trunc(ky / FGridY) * FGridY;
    }
  }
  if (kx == 0 && ky == 0) skip = true;
  // The guides are consulted even for a movement that is held back, and then with the deltas as
  // they came in.
  CheckGuides(kx, ky);
  return !skip;
}

void TvlxWorkspaceController::MouseMove(TShiftState Shift, int X, int Y)
{
  if (FDisableUpdate) return;
  if (!FMouseDown) Hover(Shift, X, Y);

  // Stays empty both when no operation is running and when the delta was too small to apply; the
  // fallbacks at the end then decide what is reported.
  std::optional<TvlxRect> notified;
  switch (FMode1) {
    case dmSizeBand:
      if (FMouseDown) notified = SizeBand(Shift, X, Y);
      break;
    // The two insertion modes also run without a button, because the outline follows the pointer
    // before the press.
    case dmInsertObject:
      notified = MoveInsertion(Shift, X, Y);
      break;
    case dmMove:
      // Shift on a press adds or removes an object, so with Shift held the selection does not move
      // along.
      if (FMouseDown && !Shift.Contains(ssShift)) notified = MoveSelection(Shift, X, Y);
      break;
    case dmSize:
      if (FMouseDown) notified = SizeObject(Shift, X, Y);
      break;
    case dmScale:
      if (FMouseDown) notified = ScaleGroup(Shift, X, Y);
      break;
    case dmSelectionRect:
      if (FMouseDown) {
        // The rectangle stays in view pixels and may be inside out; SelectInRect orders and scales
        // it on release.
        FSelectionRect.Right = X;
        FSelectionRect.Bottom = Y;
        FView->Invalidate();
      }
      break;
    case dmInsertLine:
      notified = MoveInsertionLine(Shift, X, Y);
      break;
    case dmContainer:
      if (FMouseDown && FSelectedObjects->Count() > 0) {
        FModifyFlag = true;
        SelectedAt(0)->ContainerMouseMove(FSender, X, Y);
        FView->Invalidate();
      }
      break;
    default:
      break;
  }
  if (FMouseDown && FCursor != crHand) FView->ScrollToPoint(X, Y);

  // Without a result of its own, a move reports the pointer in report pixels when nothing is
  // selected, or the selection's bounds during a drag. A plain hover over a page with selected
  // objects reports nothing.
  if (notified)
    NotifyPosition(*notified);
  else if (SelectedCount() == 0)
    NotifyPosition({X / FScale, Y / FScale, 0, 0});
  else if (FMouseDown)
    NotifyPosition(SelectionBounds());
}

std::optional<TvlxRect> TvlxWorkspaceController::SizeBand(TShiftState Shift, int X, int Y)
{
  Extended kx = X / FScale - FLastMousePointX, ky = Y / FScale - FLastMousePointY;
  if (!SnapDelta(kx, ky, Shift)) return std::nullopt;
  // The reference point advances by the snapped delta, not to the pointer, so the remainder counts
  // toward the next step.
  FLastMousePointX += kx;
  FLastMousePointY += ky;
  FModifyFlag = true;
  TvlxBand* band = FSizedBand;
  if (band->Vertical())
    band->SetWidth(band->Width() + kx);
  else
    band->SetHeight(band->Height() + ky);
  FitBandToChildren(band);
  AdjustBands(true);
  FView->Invalidate();
  // Read back after the fitting and the layout, so the caller is told the size they left, not the
  // one dragged.
  return TvlxRect{band->Left(), band->Top(), band->Width(), band->Height()};
}

std::optional<TvlxRect> TvlxWorkspaceController::MoveInsertion(TShiftState Shift, int X, int Y)
{
  Extended kx = X / FScale - FInsertion.Left, ky = Y / FScale - FInsertion.Top;
  if (!SnapDelta(kx, ky, Shift)) return std::nullopt;
  // Left and Top stay put once the button is down, so the delta from them is the whole size and is
  // assigned, not added. Before the press the same delta moves the outline itself, which started
  // at a multiple of the grid.
  if (FMouseDown) {
    FInsertion.Width = kx;
    FInsertion.Height = ky;
  } else {
    FInsertion.Left += kx;
    FInsertion.Top += ky;
  }
  FView->Invalidate();
  return TvlxRect{FInsertion.Left, FInsertion.Top, FInsertion.Width, FInsertion.Height};
}

std::optional<TvlxRect> TvlxWorkspaceController::MoveInsertionLine(TShiftState Shift, int X, int Y)
{
  if (!FMouseDown) {
    Extended kx = X / FScale - FInsertion.Left, ky = Y / FScale - FInsertion.Top;
    if (!SnapDelta(kx, ky, Shift)) return std::nullopt;
    FInsertion.Left += kx;
    FInsertion.Top += ky;
    FView->Invalidate();
    return TvlxRect{FInsertion.Left, FInsertion.Top, 0, 0};
  }
  // Here the delta runs from the line's current end, so it is added. From (10, 10) with size (20,
  // 0) and a grid of 10, a pointer at (47, 12) gives 17 and 2, snapped to 10 and 0, and the width
  // becomes 30.
  Extended kx = X / FScale - (FInsertion.Left + FInsertion.Width);
  Extended ky = Y / FScale - (FInsertion.Top + FInsertion.Height);
  if (!SnapDelta(kx, ky, Shift)) return std::nullopt;
  FInsertion.Width += kx;
  FInsertion.Height += ky;
  FView->Invalidate();
  return TvlxRect{FInsertion.Left, FInsertion.Top, FInsertion.Width, FInsertion.Height};
}

std::optional<TvlxRect> TvlxWorkspaceController::MoveSelection(TShiftState Shift, int X, int Y)
{
  Extended kx = X / FScale - FLastMousePointX, ky = Y / FScale - FLastMousePointY;
  if (!SnapDelta(kx, ky, Shift)) return std::nullopt;
  FLastMousePointX += kx;
  FLastMousePointY += ky;
  // A vertical band moved alone takes the views that lie within it.
  if (!FModifyFlag && FSelectedObjects->Count() == 1) {
    // FModifyFlag is false only until the first step of a drag is applied, so the views are
    // gathered once and the band does not pick up others on its way.
    auto* band = dynamic_cast<TvlxBand*>(SelectedAt(0));
    if (band && band->Vertical()) {
      for (int i = 0; i < FObjects->Count(); ++i) {
        auto* view = dynamic_cast<TvlxView*>(ObjectAt(i));
        // The slack of 0.0001 lets a view whose edge matches the band's count as inside despite
        // rounding in the stored coordinates.
        if (view && view->Left() >= band->Left() - 0.0001 &&
            view->Left() + view->Width() <= band->Left() + band->Width() + 0.0001 && !IsSelected(view))
          FSelectedObjects->Add(view);
      }
    }
  }
  if (FSelectedObjects->Count() > 0) {
    const auto* first = dynamic_cast<TvlxBand*>(SelectedAt(0));
    // A vertical band at the head of the selection moves sideways only, and everything selected
    // with it does the same.
    if (first && first->Vertical()) ky = 0;
  }
  FModifyFlag = true;
  for (int i = 0; i < FSelectedObjects->Count(); ++i) {
    TvlxComponent* c = SelectedAt(i);
    c->SetLeft(c->Left() + kx);
    // Top is relative to the parent, so an object whose parent moves too is already carried along
    // and would otherwise move twice.
    if (c->Parent() && IsSelected(c->Parent())) continue;
    const Extended top = c->Top() + ky;
    // An inherited view must keep its top between 0 and its parent's height. A step that would
    // break this loses its vertical part; the horizontal part is already applied.
    if (c->IsAncestor() && dynamic_cast<TvlxView*>(c) && c->Parent() &&
        (top < -0.0001 || top > c->Parent()->Height()))
      continue;
    c->SetTop(top);
  }
  FView->Invalidate();
  return SelectionBounds();
}

std::optional<TvlxRect> TvlxWorkspaceController::SizeObject(TShiftState Shift, int X, int Y)
{
  if (FSelectedObjects->Count() == 0) return std::nullopt;
  Extended kx = X / FScale - FLastMousePointX, ky = Y / FScale - FLastMousePointY;
  if (!SnapDelta(kx, ky, Shift)) return std::nullopt;
  FLastMousePointX += kx;
  FLastMousePointY += ky;
  FModifyFlag = true;
  TvlxComponent* c = SelectedAt(0);
  const Extended oldLeft = c->Left(), oldTop = c->Top(), oldWidth = c->Width(), oldHeight = c->Height();
  // The new bounds are worked out in locals, so the object sees just the final values after a
  // possible turn.
  Extended l = oldLeft, t = oldTop, w = oldWidth, h = oldHeight;
  switch (FCT) {
    case ct1:
    case ct9:
      // What the left or top edge gains, the size loses, which keeps the opposite corner still:
      // left 100 and width 50 dragged by 10 become 110 and 40, with the right edge still at 150.
      l += kx, t += ky, w -= kx, h -= ky;
      break;
    case ct2:
    case ct10:
      w += kx, h += ky;
      break;
    case ct3:
      t += ky, w += kx, h -= ky;
      break;
    case ct4:
      l += kx, w -= kx, h += ky;
      break;
    case ct5:
      w += kx;
      break;
    case ct6:
      l += kx, w -= kx;
      break;
    case ct7:
      t += ky, h -= ky;
      break;
    case ct8:
      h += ky;
      break;
    default:
      break;
  }
  // A handle dragged past the opposite edge turns the object around: the
  // size stays positive and the handle becomes the mirrored one.
  if (!IsDiagonalLine(c)) {
    // Diagonal lines are left out because the signs of their width and height hold the direction
    // they run in.
    const bool negW = w < 0, negH = h < 0;
    // These tables are indexed by the handle's value, so their entries must stay in the order of
    // the enumeration.
    static const TvlxCursorType horizontal[] = {ct0, ct3, ct4, ct1, ct2, ct6, ct5, ct7, ct8, ct9, ct10};
    static const TvlxCursorType vertical[] = {ct0, ct4, ct3, ct2, ct1, ct5, ct6, ct8, ct7, ct9, ct10};
    static const TvlxCursorType opposite[] = {ct0, ct2, ct1, ct4, ct3, ct5, ct6, ct7, ct8, ct9, ct10};
    if (negW && negH)
      FCT = opposite[FCT];
    else if (negW)
      FCT = horizontal[FCT];
    else if (negH)
      FCT = vertical[FCT];
    // A right edge dragged by -30 on an object at 100 with width 20 gives width -10, turned into
    // left 90 and width 10; ct5 becomes ct6, so the next step moves the left edge.
    if (negW) {
      l += w;
      w = -w;
    }
    if (negH) {
      t += h;
      h = -h;
    }
    if (negW || negH) SetCursor(HandleCursor(FCT));
  }
  if (l < 0) l = 0;
  c->SetLeft(l);
  c->SetTop(t);
  c->SetWidth(w);
  c->SetHeight(h);
  // Unlike a move, sizing an inherited view out of its parent's range gives up the whole step and
  // restores all four bounds.
  if (c->IsAncestor() && dynamic_cast<TvlxView*>(c) && c->Parent() &&
      (c->Top() < -0.0001 || c->Top() > c->Parent()->Height()))
    c->SetBounds(oldLeft, oldTop, oldWidth, oldHeight);
  if (auto* band = dynamic_cast<TvlxBand*>(c)) {
    // The objects stay where they are on the page when the top edge moves.
    if (FCT == ct1 || FCT == ct3 || FCT == ct7) {
      // Child tops are relative to the band: when its top goes from 100 to 110, a child at 30 goes
      // to 20 and stays at 130 on the page.
      for (TvlxComponent* child : band->Objects())
        child->SetTop(child->Top() - ky);
    }
    FitBandToChildren(band);
    AdjustBands(true);
  }
  FView->Invalidate();
  return TvlxRect{c->Left(), c->Top(), c->Width(), c->Height()};
}

std::optional<TvlxRect> TvlxWorkspaceController::ScaleGroup(TShiftState Shift, int X, int Y)
{
  Extended kx = X / FScale - FLastMousePointX, ky = Y / FScale - FLastMousePointY;
  if (!SnapDelta(kx, ky, Shift)) return std::nullopt;
  FLastMousePointX += kx;
  FLastMousePointY += ky;
  FModifyFlag = true;
  // A step that would push the box past its left or top edge is dropped for that axis, so the
  // ratios below never turn negative through the drag.
  if (FScaleRect.Right + kx >= FScaleRect.Left) FScaleRect.Right += kx;
  if (FScaleRect.Bottom + ky >= FScaleRect.Top) FScaleRect.Bottom += ky;
  const Extended w1 = FScaleRect1.Right - FScaleRect1.Left, h1 = FScaleRect1.Bottom - FScaleRect1.Top;
  const Extended w = FScaleRect.Right - FScaleRect.Left, h = FScaleRect.Bottom - FScaleRect.Top;
  // The ratios compare the box now with the box at the press, and the objects are placed from
  // their bounds at the press, so errors do not build up over the steps. A box without width or
  // height keeps ratio 1 on that axis.
  const Extended rx = w1 != 0 ? w / w1 : 1, ry = h1 != 0 ? h / h1 : 1;
  for (int i = 0; i < FSelectedObjects->Count(); ++i) {
    TvlxComponent* c = SelectedAt(i);
    const TvlxRect& o = c->FOriginalRect;  // AbsLeft, AbsTop, Width, Height
    // For a box from 50 to 150 stretched to 200 the ratio is 1.5: an object at 70 with width 20
    // goes to 20 * 1.5 + 50 = 80 with width 30. Vertical positions work the same way.
    Extended top = (o.Top - FScaleRect1.Top) * ry + FScaleRect1.Top;
    // The saved top is absolute while SetTop takes one relative to the band, so the band's top
    // comes off.
    if (dynamic_cast<TvlxBand*>(c->Parent())) top -= c->Parent()->Top();
    c->SetLeft((o.Left - FScaleRect1.Left) * rx + FScaleRect1.Left);
    c->SetTop(top);
    c->SetWidth(o.Right * rx);
    c->SetHeight(o.Bottom * ry);
  }
  FView->Invalidate();
  // Not a position: the new width and height of the group, followed by the two ratios.
  return TvlxRect{w, h, rx, ry};
}

// ---- buttons ---------------------------------------------------------------------------------

bool TvlxWorkspaceController::SelectAt(TShiftState Shift, int X, int Y)
{
  // Tells MouseDown whether the selection was dealt with here. When hovering has already chosen a
  // handle, a band edge or an insertion, the selection is left alone and the result is false.
  bool ran = false;
  // Ctrl starts a selection rectangle even on top of an object, which is how one is drawn inside a
  // band.
  if (FMode1 == dmNone && Shift.Contains(ssCtrl)) {
    SelectOnly(nullptr);
    FMode1 = dmSelectionRect;
    FSelectionRect = {Extended(X), Extended(Y), Extended(X), Extended(Y)};
    ran = true;
  }
  if (FMode1 != dmNone) return ran;
  TvlxComponent* item = nullptr;
  // Backwards through the list, so where objects overlap the later one is picked.
  for (int i = FObjects->Count() - 1; i >= 0 && !item; --i) {
    TvlxComponent* c = ObjectAt(i);
    if (!dynamic_cast<TvlxReportComponent*>(c) || !HitTest(c, X, Y)) continue;
    item = c;
    if (c->vlComponentStyle().Contains(csContainer)) {
      // A container may claim the press for itself; otherwise its visible inner objects are tried,
      // again from last to first, and the container remains the choice if none is hit.
      if (c->ContainerMouseDown(FSender, X, Y)) {
        FMode1 = dmContainer;
      } else {
        const auto& inner = c->ContainerObjects();
        for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
          if ((*it)->Visible() && HitTest(*it, X, Y)) {
            item = *it;
            break;
          }
        }
      }
    }
  }
  if (!item) {
    SelectOnly(nullptr);
    FMode1 = dmSelectionRect;
    FSelectionRect = {Extended(X), Extended(Y), Extended(X), Extended(Y)};
    return true;
  }
  if (!Shift.Contains(ssShift)) {
    // A press on an object that is already selected keeps the whole selection, so that several
    // objects can be dragged by any one of them.
    if (!IsSelected(item)) SelectOnly(item);
  } else if (IsSelected(item)) {
    FSelectedObjects->Remove(item);
  } else {
    FSelectedObjects->Add(item);
  }
  // Page and objects are not kept selected together: the page leaves as soon as an object is in,
  // and returns when Shift takes the last object out.
  if (FSelectedObjects->Count() > 0 && !(FSelectedObjects->Count() == 1 && SelectedAt(0) == FPage)) {
    FSelectedObjects->Remove(FPage);
    if (FMode1 != dmContainer) FMode1 = dmMove;
  } else {
    SelectOnly(nullptr);
    FMode1 = dmNone;
  }
  return true;
}

void TvlxWorkspaceController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (FDisableUpdate || FMouseDown) return;
  // DblClick sets this flag, and the next press is swallowed once, so it starts no operation after
  // the object was edited.
  if (FDblClicked) {
    FDblClicked = false;
    return;
  }
  FView->InplaceEditDone();
  // Taken before SelectAt, so that OnSelectionChanged is raised only when the press really changed
  // the list.
  const std::vector<TvlxComponent*> before = SelectionCopy();
  FView->TakeFocus(OnReportPage());
  FMouseDown = true;
  FLastMousePointX = X / FScale;
  FLastMousePointY = Y / FScale;
  const bool selecting = SelectAt(Shift, X, Y);

  // Only the left button starts an operation: another button may select,
  // but its release would not end what it started.
  if (Button != mbLeft) {
    FMouseDown = false;
    // A pending insertion survives the press of another button; any other operation is dropped.
    if (!InsertionPending()) FMode1 = dmNone;
    if (selecting && !SelectionEquals(before))
      SelectionChanged();
    else
      FView->Invalidate();
    // Comes after the selection has been updated, so the menu opens on the object under the
    // pointer.
    if (Button == mbRight) FView->Popup(X, Y);
    return;
  }

  if (FMode1 == dmMove && FSelectedObjects->Count() == 1 && dynamic_cast<TvlxBand*>(SelectedAt(0)) &&
      Shift.Contains(ssAlt)) {
    ReleaseBandObjects(static_cast<TvlxBand*>(SelectedAt(0)));
    AdjustBands(false);
  }
  if (FMode1 == dmScale) {
    const TvlxRect b = SelectionBounds();
    // SelectionBounds returns width and height in its last two fields, while the scaling works
    // with edges, hence the sums.
    FScaleRect = {b.Left, b.Top, b.Left + b.Right, b.Top + b.Bottom};
    FScaleRect1 = FScaleRect;
    for (int i = 0; i < FSelectedObjects->Count(); ++i) {
      TvlxComponent* c = SelectedAt(i);
      c->FOriginalRect = {c->AbsLeft(), c->AbsTop(), c->Width(), c->Height()};
    }
  }
  if (FMode1 == dmInsertLine) {
    // A line grows from the point of the press, so the size given to SetInsertion is cleared.
    // Other objects keep theirs until the first movement.
    FInsertion.Width = 0;
    FInsertion.Height = 0;
  }
  if (selecting) {
    if (SelectionEquals(before))
      FView->Invalidate();
    else
      SelectionChanged();
  }
  if (FMode1 == dmMove) {
    // Alignment is switched off during a move so that it cannot pull the views back. This follows
    // SelectionChanged, so group members added there are covered; MouseUp restores the values in
    // the same order.
    for (int i = 0; i < FSelectedObjects->Count(); ++i) {
      if (auto* view = dynamic_cast<TvlxView*>(SelectedAt(i))) {
        FSavedAlign.push_back(view->Align());
        view->SetAlign(baNone);
      }
    }
  }
}

void TvlxWorkspaceController::DblClick()
{
  EditObject();
  FDblClicked = true;
}

void TvlxWorkspaceController::SelectInRect()
{
  // The rectangle can be drawn in any direction, so its corners are put in order while they are
  // scaled to report pixels.
  const Extended l = std::min(FSelectionRect.Left, FSelectionRect.Right) / FScale;
  const Extended r = std::max(FSelectionRect.Left, FSelectionRect.Right) / FScale;
  const Extended t = std::min(FSelectionRect.Top, FSelectionRect.Bottom) / FScale;
  const Extended b = std::max(FSelectionRect.Top, FSelectionRect.Bottom) / FScale;
  auto meets = [&](const TvlxComponent* c) {
    const Extended cl = std::min(c->AbsLeft(), c->AbsLeft() + c->Width());
    const Extended cr = std::max(c->AbsLeft(), c->AbsLeft() + c->Width());
    const Extended ct = std::min(c->AbsTop(), c->AbsTop() + c->Height());
    const Extended cb = std::max(c->AbsTop(), c->AbsTop() + c->Height());
    // Touching is enough; an object need not lie wholly inside.
    if (cl > r || cr < l || ct > b || cb < t) return false;
    if (!IsDiagonalLine(c)) return true;
    // The band's corners lie on both sides of the line.
    const Extended x0 = c->AbsLeft(), y0 = c->AbsTop(), dx = c->Width(), dy = c->Height();
    int sides = 0;
    // Bit 1 marks a corner on one side of the line and bit 2 the other; a corner exactly on it
    // sets both. For a line from (0, 0) to (100, 100) and a rectangle from (60, 10) to (80, 30),
    // every corner gives 2, so the line is missed although the bounds overlap.
    for (const auto& [px, py] : {std::pair{l, t}, {r, t}, {l, b}, {r, b}}) {
      const Extended cross = dx * (py - y0) - dy * (px - x0);
      sides |= cross > 0 ? 1 : cross < 0 ? 2 : 3;
    }
    return sides == 3;
  };
  FSelectedObjects->Clear();
  for (int i = 0; i < FObjects->Count(); ++i) {
    TvlxComponent* c = ObjectAt(i);
    // Bands are left out, so a rectangle drawn within a band gathers the objects on it and not the
    // band.
    if (!dynamic_cast<TvlxReportComponent*>(c) || dynamic_cast<TvlxBand*>(c) || !meets(c)) continue;
    // A container is not selected itself; the visible inner objects that the rectangle meets are.
    if (c->vlComponentStyle().Contains(csContainer)) {
      for (TvlxComponent* inner : c->ContainerObjects())
        if (inner->Visible() && meets(inner)) FSelectedObjects->Add(inner);
    } else {
      FSelectedObjects->Add(c);
    }
  }
  if (FSelectedObjects->Count() == 0) SelectOnly(nullptr);
}

void TvlxWorkspaceController::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  (void)Shift;
  if (Button != mbLeft || FDisableUpdate) return;
  const std::vector<TvlxComponent*> before = SelectionCopy();
  FMouseDown = false;
  // Runs after the copy was taken, so a selection made by the OnInsert handler is noticed by the
  // comparison below.
  if (FMode == dmInsert) FinishInsertion();
  switch (FMode1) {
    case dmSelectionRect:
      SelectInRect();
      break;
    case dmInplaceEdit:
      if (FInplaceObject) {
        SelectOnly(FInplaceObject);
        SelectionChanged();
        FView->InplaceEdit(FInplaceObject);
      }
      FMode1 = dmNone;
      break;
    case dmMove:
    case dmSize: {
      size_t saved = 0;
      for (int i = 0; i < FSelectedObjects->Count(); ++i) {
        TvlxComponent* c = SelectedAt(i);
        // Only views took part in the saving, so the index advances on views alone. Those that
        // joined during the drag stand at the end of the list and have no saved value, which the
        // size check allows for.
        if (auto* view = dynamic_cast<TvlxView*>(c); view && FMode1 == dmMove && saved < FSavedAlign.size())
          view->SetAlign(FSavedAlign[saved++]);
        // Snapping and repeated additions leave tiny fractions, which are rounded away once the
        // drag is over.
        c->SetLeft(vlxRoundTo8Places(c->Left()));
        c->SetTop(vlxRoundTo8Places(c->Top()));
        c->SetWidth(vlxRoundTo8Places(c->Width()));
        c->SetHeight(vlxRoundTo8Places(c->Height()));
      }
      break;
    }
    case dmSizeBand:
      if (FSizedBand) FSizedBand->SetHeight(vlxRoundTo8Places(FSizedBand->Height()));
      break;
    case dmContainer:
      if (FSelectedObjects->Count() > 0) SelectedAt(0)->ContainerMouseUp(FSender, X, Y);
      break;
    default:
      break;
  }
  FSavedAlign.clear();
  AdjustBands(true);
  // The selection event comes before OnModify, so a handler of the latter already finds the new
  // selection announced.
  if (SelectionEquals(before))
    FView->Invalidate();
  else
    SelectionChanged();
  NotifyModified();
  FCT = ct0;
  // While an insertion is pending its mode must outlast the release; anything else returns to none
  // and the next hover chooses afresh.
  if (!InsertionPending()) FMode1 = dmNone;
  NotifyPosition(SelectedCount() > 0 ? SelectionBounds() : TvlxRect{X / FScale, Y / FScale, 0, 0});
}

void TvlxWorkspaceController::MouseLeave()
{
  // A drag may leave the view and come back, so nothing is cancelled while the button is down.
  if (FMouseDown) return;
  if (FMode1 == dmInsertObject || FMode1 == dmInsertLine) {
    ParkInsertion();
    FView->Invalidate();
  }
  if (FMode == dmDrag) SetInsertion(nullptr, 0, 0, 0);
}

// ---- insertion --------------------------------------------------------------------------------

void TvlxWorkspaceController::ParkInsertion()
{
  if (FMode1 == dmInsertLine) {
    // On a character grid the line starts half a cell off, so whole-cell steps keep it in the
    // middle of the cells: with cells of 10 it goes from -5 to 5, 15 and so on.
    const Extended part = FGridType == gtChar ? 0.5 : 1;
    FInsertion.Left = -FGridX * part;
    FInsertion.Top = -FGridY * part;
  } else {
    // Far outside the page, where the outline is out of sight, yet a whole number of cells away,
    // so that snapped steps bring it back onto the grid.
    FInsertion.Left = -1000 * FGridX;
    FInsertion.Top = -1000 * FGridY;
  }
}

void TvlxWorkspaceController::SetInsertion(TClass AClass, Extended AWidth, Extended AHeight, quint16 AFlag)
{
  FInsertion.ComponentClass = AClass;
  FInsertion.Width = FInsertion.OriginalWidth = AWidth;
  FInsertion.Height = FInsertion.OriginalHeight = AHeight;
  FInsertion.Flags = AFlag;
  FMode = dmInsert;
  // A null class cancels the insertion and returns to plain selecting.
  if (!AClass) {
    FMode = dmSelect;
    FMode1 = dmNone;
    SetCursor(crDefault);
    return;
  }
  if (AClass->InheritsFrom(TvlxCustomLineView::StaticClass())) {
    SetCursor(crPencil);
    FMode1 = dmInsertLine;
  } else {
    SetCursor(crCross);
    FMode1 = dmInsertObject;
  }
  // Must come after FMode1 is set, since the parking place depends on whether a line is being
  // inserted.
  ParkInsertion();
}

void TvlxWorkspaceController::FinishInsertion()
{
  if (!FInsertion.ComponentClass) return;
  TvlxInsertion& ins = FInsertion;
  Extended l = ins.Left, t = ins.Top, r = ins.Left + ins.Width, b = ins.Top + ins.Height;
  if (ins.ComponentClass->InheritsFrom(TvlxCustomLineView::StaticClass())) {
    // Any other flag marks a line that keeps its signed width and height, and with them its
    // direction.
    if (ins.Flags == 0) {
      // A straight line runs along its longer side, from its lesser end.
      if (ins.Width < 0) r = ins.Left - ins.Width;
      if (ins.Height < 0) b = ins.Top - ins.Height;
      // A line drawn from (100, 50) by (-80, 5) gets left 20 and right 100, thus width 80. A small
      // backward drift on the shorter side is mirrored instead, so the start stays where it was
      // pressed.
      if (ins.Width < 0 && -ins.Width > std::abs(ins.Height)) {
        l = ins.Left + ins.Width;
        r = ins.Left;
      }
      if (ins.Height < 0 && -ins.Height > std::abs(ins.Width)) {
        t = ins.Top + ins.Height;
        b = ins.Top;
      }
    }
  } else {
    // A click or a tiny drag gives the default size.
    if ((ins.Width >= 0 && ins.Width < 4) || (ins.Height > 0 && ins.Height < 4)) {
      // One short side is enough: a drag of 2 by 60 also gets the default size in both directions.
      r = l + ins.OriginalWidth;
      b = t + ins.OriginalHeight;
    }
    // A drag to the left or upwards gives the same rectangle as one drawn the other way.
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
  }
  // The final rectangle goes back into FInsertion before the event, so that the handler can find
  // the place and size there.
  ins.Left = vlxRoundTo8Places(l);
  ins.Top = vlxRoundTo8Places(t);
  ins.Width = vlxRoundTo8Places(r - l);
  ins.Height = vlxRoundTo8Places(b - t);
  if (OnInsert) OnInsert(FSender);
}

}  // namespace velmora
