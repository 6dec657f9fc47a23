// The workspace's keyboard (Tab, Enter, Delete and the arrow keys with
// their modifiers) and the object commands the designer's menus call:
// delete, edit, group and ungroup.
#include <algorithm>
#include <cmath>
#include <set>

#include "core/vlxBands.h"
#include "core/vlxDotMatrix.h"
#include "designer/vlxWorkspaceController.h"
#include "platform/base/Exceptions.h"

namespace velmora {

namespace {

// An absolute rectangle as left, top, right, bottom (normalised).
TvlxRect AbsRect(const TvlxComponent* c)
{
  // A negative width or height counts from the other side: with AbsLeft 50 and a width of -20, the
  // rectangle runs from 30 to 50.
  const Extended l = c->AbsLeft(), t = c->AbsTop();
  return {std::min(l, l + c->Width()), std::min(t, t + c->Height()), std::max(l, l + c->Width()),
          std::max(t, t + c->Height())};
}

// Whether two rectangles share more than an edge.
bool Meets(const TvlxRect& A, const TvlxRect& B)
{
  // The comparisons are strict, so 0..10 and 10..20 do not meet, while a line of zero width at 5
  // still meets 0..10.
  return A.Left < B.Right && A.Right > B.Left && A.Top < B.Bottom && A.Bottom > B.Top;
}

// The selected object's rectangle extended up to 1e10 in the direction
// (dx, dy), across its own extent.
TvlxRect Strip(const TvlxRect& R, int dx, int dy)
{
  // The strip starts at the trailing edge, not the facing one, so an object that already overlaps
  // the selected one is a candidate too. A selection from 10 to 30, moving right, searches from 10
  // on.
  if (dx > 0) return {R.Left, R.Top, 1e10, R.Bottom};
  if (dx < 0) return {-1e10, R.Top, R.Right, R.Bottom};
  if (dy > 0) return {R.Left, R.Top, R.Right, 1e10};
  return {R.Left, -1e10, R.Right, R.Bottom};
}

// Everything from the selected object's trailing edge on in the direction.
TvlxRect HalfPlane(const TvlxRect& R, int dx, int dy)
{
  if (dx > 0) return {R.Left, 0, 1e10, 1e10};
  if (dx < 0) return {-1e10, 0, R.Right, 1e10};
  if (dy > 0) return {0, R.Top, 1e10, 1e10};
  return {0, -1e10, 1e10, R.Bottom};
}

// How far a strip candidate lies in the direction (from the selected
// object's trailing edge to the candidate's).
Extended StripDistance(const TvlxRect& Sel, const TvlxRect& C, int dx, int dy)
{
  // Moving right from a selection with left edge 10, a candidate at 40 is 30 away. One that begins
  // at 5 and reaches into the strip gets -5 and so ranks before it.
  if (dx > 0) return C.Left - Sel.Left;
  if (dx < 0) return Sel.Right - C.Right;
  if (dy > 0) return C.Top - Sel.Top;
  return Sel.Bottom - C.Bottom;
}

bool HasSide(const TvlxView* View, TvlxFrameType Side)
{
  return View->Frame()->Typ().Contains(Side);
}

}  // namespace

// Tab, Enter and Delete return as soon as their command has run; the arrows become a unit
// direction with one of dx and dy non-zero, and the modifiers then pick the command.
void TvlxWorkspaceController::KeyDown(quint16& Key, TShiftState Shift)
{
  if (FDisableUpdate) return;
  // Runs the movement step at the resting pointer, so that it sees Alt without the mouse having
  // moved.
  if (Shift.Contains(ssAlt)) {
    const TPoint at = FView->CursorPos();
    MouseMove(Shift, at.X, at.Y);
  }
  int dx = 0, dy = 0;
  switch (Key) {
    case VK_TAB:
      TabToNext();
      return;
    case VK_RETURN:
      EditObject();
      return;
    case VK_DELETE:
      DeleteObjects();
      return;
    case VK_LEFT:
      dx = -1;
      break;
    case VK_UP:
      dy = -1;
      break;
    case VK_RIGHT:
      dx = 1;
      break;
    case VK_DOWN:
      dy = 1;
      break;
    default:
      return;
  }
  // Ctrl takes precedence, and Shift then asks for grid steps. Shift alone sizes, Alt alone abuts,
  // no modifier selects the nearest object; Shift with Alt but without Ctrl matches no branch.
  const bool shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt), ctrl = Shift.Contains(ssCtrl);
  if (ctrl)
    MoveByKey(dx, dy, shift);
  else if (shift && !alt)
    SizeByKey(dx, dy);
  else if (alt && !shift)
    AbutByKey(dx, dy);
  else if (!shift && !alt)
    SelectNearest(dx, dy);
  // A moved or resized band needs the stack laid out again, and a view that now lies over another
  // band has to become that band's child.
  AdjustBands(true);
}

// The move, size and abut commands just set FModifyFlag. Reporting it on release turns a held,
// repeating arrow key into one OnModify.
void TvlxWorkspaceController::KeyUp(quint16& Key, TShiftState Shift)
{
  (void)Key, (void)Shift;
  if (FDisableUpdate) return;
  NotifyModified();
}

// Steps from a band to its first object, and from a view to the next object of the same parent. An
// empty band, or a selection of more than one object, leaves everything as it is.
void TvlxWorkspaceController::TabToNext()
{
  if (SelectedCount() != 1) return;
  TvlxComponent* c = SelectedAt(0);
  TvlxComponent* next = nullptr;
  if (dynamic_cast<TvlxBand*>(c)) {
    if (!c->Objects().empty()) next = c->Objects().front();
  } else if (dynamic_cast<TvlxView*>(c) && c->Parent()) {
    const auto& siblings = c->Parent()->Objects();
    const auto at = std::find(siblings.begin(), siblings.end(), c);
    // Wraps at the end: among A, B, C the successor of C is A.
    next = (at == siblings.end() || at + 1 == siblings.end()) ? siblings.front() : *(at + 1);
  }
  if (!next) return;
  SelectOnly(next);
  // Sent before SelectionChanged adds the members of the object's group, so the position told is
  // that of this object alone.
  NotifyPosition(SelectionBounds());
  SelectionChanged();
}

void TvlxWorkspaceController::MoveByKey(int dx, int dy, bool GridSteps)
{
  if (SelectedCount() == 0) return;
  // On a character grid even a plain Ctrl+arrow moves by whole cells; on the other grids it moves
  // by one pixel.
  const bool grid = GridSteps || FGridType == gtChar;
  const Extended stepX = grid ? FGridX : 1, stepY = grid ? FGridY : 1;
  for (int i = 0; i < FSelectedObjects->Count(); ++i) {
    TvlxComponent* c = SelectedAt(i);
    c->SetLeft(c->Left() + dx * stepX);
    c->SetTop(c->Top() + dy * stepY);
  }
  FModifyFlag = true;
  NotifyPosition(SelectionBounds());
  FView->Invalidate();
}

void TvlxWorkspaceController::SizeByKey(int dx, int dy)
{
  if (SelectedCount() == 0) return;
  for (int i = 0; i < FSelectedObjects->Count(); ++i) {
    TvlxComponent* c = SelectedAt(i);
    // Sizing goes in grid steps. A step that would end below zero is dropped for that dimension:
    // width 5 with a grid of 8 would give -3, so it stays 5.
    const Extended width = c->Width() + dx * FGridX, height = c->Height() + dy * FGridY;
    if (width >= 0) c->SetWidth(width);
    if (height >= 0) c->SetHeight(height);
  }
  FModifyFlag = true;
  NotifyPosition(SelectionBounds());
  FView->Invalidate();
}

// Pushes the one selected object against the nearest non-band object in its strip, so that their
// facing edges touch.
void TvlxWorkspaceController::AbutByKey(int dx, int dy)
{
  if (SelectedCount() != 1) return;
  TvlxComponent* sel = SelectedAt(0);
  const TvlxRect selRect = AbsRect(sel), strip = Strip(selRect, dx, dy);
  TvlxComponent* nearest = nullptr;
  Extended best = 0;
  for (int i = 0; i < FObjects->Count(); ++i) {
    TvlxComponent* c = ObjectAt(i);
    if (c == sel || !dynamic_cast<TvlxReportComponent*>(c) || dynamic_cast<TvlxBand*>(c)) continue;
    const TvlxRect r = AbsRect(c);
    if (!Meets(r, strip)) continue;
    const Extended d = StripDistance(selRect, r, dx, dy);
    // The test for no candidate yet is needed because distances can be negative and best starts at
    // 0. On a tie the earlier object in the list stays.
    if (!nearest || d < best) {
      nearest = c;
      best = d;
    }
  }
  if (!nearest) return;
  // Two dot-matrix memos keep a character cell between framed sides.
  Extended gapX = 0, gapY = 0;
  const auto* a = dynamic_cast<TvlxDMPMemoView*>(sel);
  const auto* b = dynamic_cast<TvlxDMPMemoView*>(nearest);
  if (a && b) {
    // One framed side of the facing pair is enough for the gap; with both framed it is still a
    // single cell.
    if ((dx > 0 && (HasSide(a, ftRight) || HasSide(b, ftLeft))) ||
        (dx < 0 && (HasSide(a, ftLeft) || HasSide(b, ftRight))))
      gapX = vl1CharX;
    if ((dy > 0 && (HasSide(a, ftBottom) || HasSide(b, ftTop))) ||
        (dy < 0 && (HasSide(a, ftTop) || HasSide(b, ftBottom))))
      gapY = vl1CharY;
  }
  if (dx > 0) sel->SetLeft(nearest->Left() - sel->Width() - gapX);
  if (dx < 0) sel->SetLeft(nearest->Left() + nearest->Width() + gapX);
  if (dy > 0) sel->SetTop(nearest->Top() - sel->Height() - gapY);
  if (dy < 0) sel->SetTop(nearest->Top() + nearest->Height() + gapY);
  FModifyFlag = true;
  NotifyPosition(SelectionBounds());
  FView->Invalidate();
}

// Scores objects in two classes: those in the strip by plain distance, those diagonally ahead by a
// distance multiplied by coneWeight. The lowest score is selected.
void TvlxWorkspaceController::SelectNearest(int dx, int dy)
{
  if (SelectedCount() != 1) return;
  TvlxComponent* sel = SelectedAt(0);
  const TvlxRect s = AbsRect(sel), strip = Strip(s, dx, dy), half = HalfPlane(s, dx, dy);
  const TSize client = WorkspaceSize();
  // Makes a strip object win over a diagonal one at ordinary distances. With an 800 by 600
  // workspace the weight is 1400, so a diagonal object about 32 away scores some 44000 and loses
  // to a strip object 500 away.
  const Extended coneWeight = client.cx + client.cy;
  TvlxComponent* nearest = nullptr;
  Extended best = 1e10;
  for (int i = 0; i < FObjects->Count(); ++i) {
    TvlxComponent* c = ObjectAt(i);
    if (c == sel || !dynamic_cast<TvlxReportComponent*>(c) || dynamic_cast<TvlxBand*>(c)) continue;
    const TvlxRect r = AbsRect(c);
    Extended score;
    if (Meets(r, strip)) {
      score = StripDistance(s, r, dx, dy);
    } else if (Meets(r, half)) {
      // Gap along the direction and offset across it, both between the
      // facing edges.
      Extended gap, offset;
      if (dx != 0) {
        gap = dx > 0 ? r.Left - s.Right : s.Left - r.Right;
        // With the selection's top at 100, an object above it that ends at 80 has an offset of 20.
        offset = r.Top <= s.Top ? s.Top - r.Bottom : r.Top - s.Bottom;
      } else {
        gap = dy > 0 ? r.Top - s.Bottom : s.Top - r.Bottom;
        offset = r.Left <= s.Left ? s.Left - r.Right : r.Left - s.Right;
      }
      // Keeps a cone of 45 degrees to each side: gap 30 with offset 10 stays, gap 20 with offset
      // 30 goes. Objects touching just at a corner go too.
      if (gap < offset || (gap == 0 && offset == 0)) continue;
      score = std::sqrt(gap * gap + offset * offset) * coneWeight;
    } else {
      continue;
    }
    if (score < best) {
      best = score;
      nearest = c;
    }
  }
  if (!nearest) return;
  SelectOnly(nearest);
  NotifyPosition(SelectionBounds());
  SelectionChanged();
}

// ---- object commands ------------------------------------------------------------------

void TvlxWorkspaceController::DeleteObjects()
{
  // The page or report selected alone counts as 0, so it cannot be deleted here.
  if (SelectedCount() == 0) return;
  // A copy, because the loop below removes entries from the selection list itself.
  const std::vector<TvlxComponent*> selection = SelectionCopy();
  // Refused before anything goes, so a refusal deletes nothing.
  for (TvlxComponent* c : selection)
    if (c->IsAncestor() && !c->Restrictions().Contains(rfDontDelete))
      throw Exception(QStringLiteral("Could not delete ") + c->Name() +
                      QStringLiteral(", it was introduced in the ancestor report"));
  std::set<TvlxComponent*> gone;
  for (TvlxComponent* c : selection) {
    // An object may have gone with its parent earlier in the loop. Testing the address first keeps
    // the restriction check from touching a freed object.
    if (gone.count(c) || c->Restrictions().Contains(rfDontDelete)) continue;
    // Descendants are collected before Free, while the tree still exists; both lists must lose
    // them, since AdjustBands below dereferences every entry of FObjects.
    const std::vector<TvlxComponent*> children = c->AllObjects();
    for (TvlxComponent* doomed : children) {
      FObjects->Remove(doomed);
      FSelectedObjects->Remove(doomed);
      gone.insert(doomed);
    }
    FObjects->Remove(c);
    FSelectedObjects->Remove(c);
    gone.insert(c);
    c->Free();
    // Only addresses are compared here, so the pointers are cleared without reading the freed
    // objects.
    if (gone.count(FInplaceObject)) FInplaceObject = nullptr;
    if (gone.count(FSizedBand)) FSizedBand = nullptr;
  }
  if (FSelectedObjects->Count() == 0) SelectOnly(nullptr);
  AdjustBands(true);
  // Only a deletion is a change (restricted objects stay).
  if (!gone.empty()) FModifyFlag = true;
  NotifyModified();
  SelectionChanged();
}

void TvlxWorkspaceController::EditObject()
{
  // Tests the raw list count instead of SelectedCount, so the page selected alone can be edited as
  // well.
  if (FSelectedObjects->Count() == 1 && OnEdit) OnEdit(FSender);
}

void TvlxWorkspaceController::GroupObjects()
{
  if (SelectedCount() == 0) return;
  // Clearing the old numbers first makes them available again. If the selection was group 1 and
  // the other objects use 2, the search below finds 1; if the others use 1 and 3, it finds 2.
  for (int i = 0; i < FSelectedObjects->Count(); ++i)
    SelectedAt(i)->SetGroupIndex(0);
  std::set<int> used;
  for (int i = 0; i < FObjects->Count(); ++i)
    used.insert(ObjectAt(i)->GroupIndex());
  int n = 1;
  while (used.count(n))
    ++n;
  for (int i = 0; i < FSelectedObjects->Count(); ++i)
    SelectedAt(i)->SetGroupIndex(n);
}

void TvlxWorkspaceController::UngroupObjects()
{
  if (SelectedCount() == 0) return;
  for (int i = 0; i < FSelectedObjects->Count(); ++i)
    SelectedAt(i)->SetGroupIndex(0);
}

}  // namespace velmora
