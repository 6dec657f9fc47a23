// The report-page workspace's logic: tools, page and virtual guides, the
// field drop-down of memos of data bands and the simulated move.
#include "designer/vlxReportWorkspace.h"

#include <algorithm>
#include <cmath>

#include "core/vlxBands.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxSubreport.h"
#include "core/vlxUtils.h"
#include "platform/base/Rounding.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

// Guides are kept as text and only on report pages. The result is nullptr for another kind of page
// or none, so callers test it or check the page first.
TStringList* GuideList(TvlxPage* Page, bool Vertical)
{
  auto* page = dynamic_cast<TvlxReportPage*>(Page);
  if (!page) return nullptr;
  return Vertical ? page->VGuides() : page->HGuides();
}

// A guide's value; false for text that is no number.
bool GuideValue(const TStringList* List, int Index, Extended& Value)
{
  try {
    // When parsing throws, Value is not assigned, so it may be read only after a true result.
    Value = vlxParseFloat(List->Strings(Index));
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// The data band a memo lies on, when its dataset has fields.
TvlxDataBand* BandWithFields(const TvlxMemoView* Memo, QStringList* Fields = nullptr)
{
  // Only the direct parent counts. Fields is left untouched when the result is nullptr.
  auto* band = dynamic_cast<TvlxDataBand*>(Memo->Parent());
  if (!band || !band->DataSet()) return nullptr;
  TStringList list;
  band->DataSet()->GetFieldList(list);
  if (list.Count() == 0) return nullptr;
  if (Fields) {
    Fields->clear();
    for (int i = 0; i < list.Count(); ++i)
      Fields->append(list.Strings(i));
  }
  return band;
}

// Whether a component's absolute rectangle meets a rectangle (touching counts).
bool MeetsRect(const TvlxComponent* c, Extended L, Extended T, Extended R, Extended B)
{
  // Width and height may be negative, so the edges are sorted first: left 50 with width -20 spans
  // 30 to 50.
  const Extended cl = std::min(c->AbsLeft(), c->AbsLeft() + c->Width());
  const Extended cr = std::max(c->AbsLeft(), c->AbsLeft() + c->Width());
  const Extended ct = std::min(c->AbsTop(), c->AbsTop() + c->Height());
  const Extended cb = std::max(c->AbsTop(), c->AbsTop() + c->Height());
  return cl <= R && cr >= L && ct <= B && cb >= T;
}

// A memo name made of the letters, digits and underscores of a field text
// ("[Customers.\"Name\"]" gives "CustomersName"); "Memo" when that keeps
// less than two thirds of the text.
QString NameFromFieldText(const QString& Text)
{
  QString name;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar c = Text[i];
    const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (letter || (i > 0 && digit)) name += c;
  }
  // The limit uses integer division. The 18 characters of [Customers."Name"] need 12 and keep 13,
  // so the name stays; the 7 of [A."B"] need 4 and keep 2, which gives "Memo".
  if (name.size() < Text.size() * 2 / 3) name = QStringLiteral("Memo");
  return name;
}

// Names Obj Base + the smallest n >= 1 that no object of the report has.
void NameAfter(TvlxComponent* Obj, const TvlxReport* Report, const QString& Base)
{
  for (qint64 n = 1;; ++n) {
    const QString candidate = Base + QString::number(n);
    if (!Report->FindObject(candidate)) {
      Obj->SetName(candidate);
      return;
    }
  }
}

}  // namespace

TDesignerWorkspaceController::TDesignerWorkspaceController(TvlxWorkspaceDesigner* ADesigner,
                                                           TvlxWorkspaceView* AView)
    : TvlxWorkspaceController(AView), FDesigner(ADesigner)
{
}

void TDesignerWorkspaceController::SetShowGuides(bool Value)
{
  FShowGuides = Value;
  FView->Invalidate();
}

// ---- page and virtual guides ------------------------------------------------------------------

std::vector<Extended> TDesignerWorkspaceController::Guides(bool Vertical) const
{
  std::vector<Extended> values;
  const TStringList* list = GuideList(FPage, Vertical);
  for (int i = 0; list && i < list->Count(); ++i) {
    Extended value;
    // Entries that are no numbers drop out, so positions in this result need not match indexes in
    // the page's list. FGuide is an index into the list itself.
    if (GuideValue(list, i, value)) values.push_back(value);
  }
  return values;
}

void TDesignerWorkspaceController::SnapToGuide(Extended P, Extended& Delta, bool Vertical) const
{
  // P is the edge before the move and Delta the pending offset. The first guide in list order
  // closer than 6 units wins, even if a later one is nearer. With P 100, Delta 7 and a guide at
  // 110, the distance is 3 and Delta becomes 10.
  for (Extended g : Guides(Vertical)) {
    if (std::abs(P + Delta - g) < 6) {
      Delta = g - P;
      return;
    }
  }
}

void TDesignerWorkspaceController::AddVirtualGuides(Extended P, Extended Delta, bool Vertical,
                                                    Extended MovingLeft, Extended MovingTop,
                                                    const TvlxComponent* Moving)
{
  // Edges count as aligned only within 0.001 of each other, so a line appears when they meet, not
  // when they are merely near. Moving is nullptr during insertion, when no listed object has to be
  // passed over.
  const Extended at = P + Delta;
  for (const TvlxComponent* other : FVirtualGuideObjects) {
    if (other == Moving) continue;
    if (Vertical) {
      const Extended l = other->AbsLeft(), r = l + other->Width();
      if (std::abs(l - at) < 0.001 || std::abs(r - at) < 0.001)
        FVirtualGuides.Add(at, other->AbsTop(), at, MovingTop);
    } else {
      const Extended t = other->AbsTop(), b = t + other->Height();
      if (std::abs(t - at) < 0.001 || std::abs(b - at) < 0.001)
        FVirtualGuides.Add(MovingLeft, at, other->AbsLeft(), at);
    }
  }
}

void TDesignerWorkspaceController::CheckGuides(Extended& kx, Extended& ky)
{
  if (!FShowGuides) return;
  FVirtualGuides.Clear();
  // Snap and mark one edge: a vertical edge (x) moves by kx, a horizontal one by ky.
  auto edge = [&](Extended P, bool Vertical, Extended MovingLeft, Extended MovingTop,
                  const TvlxComponent* Moving) {
    // The offset is taken by reference, so a snap of one edge also shifts the edges checked after
    // it.
    Extended& delta = Vertical ? kx : ky;
    SnapToGuide(P, delta, Vertical);
    AddVirtualGuides(P, delta, Vertical, MovingLeft, MovingTop, Moving);
  };

  if (FMode1 == dmSizeBand && FMouseDown && FSizedBand) {
    SnapToGuide(FSizedBand->Top() + FSizedBand->Height(), ky, false);
  } else if ((FMode1 == dmInsertObject || FMode1 == dmInsertLine) && FInsertion.ComponentClass) {
    const TvlxInsertion& ins = FInsertion;
    edge(ins.Left, true, ins.Left, ins.Top, nullptr);
    edge(ins.Top, false, ins.Left, ins.Top, nullptr);
    // With the button down, the far edges are no longer checked; only Left and Top are.
    if (!FMouseDown) {
      edge(ins.Left + ins.Width, true, ins.Left, ins.Top, nullptr);
      edge(ins.Top + ins.Height, false, ins.Left, ins.Top, nullptr);
    }
  } else if (FMode1 == dmMove && FMouseDown) {
    // One kx and ky serve the whole selection, so a later edge or object that catches a guide
    // replaces the earlier snap. With an object from 100 to 150, kx 3 and guides at 105 and 152,
    // the left edge sets kx to 5, then the right edge, now at 155, sets it to 2.
    for (int i = 0; i < FSelectedObjects->Count(); ++i) {
      const TvlxComponent* c = SelectedAt(i);
      const Extended l = c->AbsLeft(), t = c->AbsTop(), r = l + c->Width(), b = t + c->Height();
      SnapToGuide(l, kx, true);
      AddVirtualGuides(l, kx, true, l, t, c);
      AddVirtualGuides(t, ky, false, l, t, c);
      SnapToGuide(t, ky, false);
      SnapToGuide(r, kx, true);
      AddVirtualGuides(r, kx, true, l, t, c);
      AddVirtualGuides(b, ky, false, l, t, c);
      SnapToGuide(b, ky, false);
    }
  } else if (FMode1 == dmSize && FMouseDown && FSelectedObjects->Count() > 0) {
    const TvlxComponent* c = SelectedAt(0);
    const Extended l = c->AbsLeft(), t = c->AbsTop();
    // Only the edges the grabbed handle moves may snap. ct1 to ct4 are the top left, bottom right,
    // top right and bottom left corners, and ct5 to ct8 the right, left, top and bottom edges.
    if (FCT == ct1 || FCT == ct4 || FCT == ct6) edge(l, true, l, t, c);
    if (FCT == ct1 || FCT == ct3 || FCT == ct7) edge(t, false, l, t, c);
    if (FCT == ct2 || FCT == ct3 || FCT == ct5) edge(l + c->Width(), true, l, t, c);
    if (FCT == ct2 || FCT == ct4 || FCT == ct8) edge(t + c->Height(), false, l, t, c);
  }
}

void TDesignerWorkspaceController::MoveGuide(TShiftState Shift, int X, int Y)
{
  (void)Shift;
  TStringList* list = GuideList(FPage, FGuideVertical);
  // FGuide was set by an earlier hover, so it is checked against the list as it is now.
  if (!list || FGuide < 0 || FGuide >= list->Count()) return;
  Extended value;
  if (!GuideValue(list, FGuide, value)) return;
  const Extended step = FGuideVertical ? FGridX : FGridY;
  Extended delta = FGuideVertical ? X / FScale - FLastMousePointX : Y / FScale - FLastMousePointY;
  if (!FGridAlign || std::abs(delta) >= step) {
    // Only whole grid steps are taken, and the reference point advances by the same amount, which
    // keeps the rest for the next move. With step 10 and delta 27 the guide moves 20 and 7 is
    // carried over.
    if (FGridAlign) delta = std::trunc(delta / step) * step;
    FModifyFlag = true;
    value = vlxRoundTo8Places(value + delta);
    (FGuideVertical ? FLastMousePointX : FLastMousePointY) += delta;
  }
  list->SetStrings(FGuide, FloatToStr(value));
  FView->Invalidate();
}

// ---- pointer ------------------------------------------------------------------------------------

TvlxMemoView* TDesignerWorkspaceController::FieldMemoAt(int X, int Y) const
{
  const Extended x = X / FScale, y = Y / FScale;
  // The search goes from the last object to the first, so the later of two overlapping memos is
  // found. A memo whose band offers no fields is passed over and the search goes on. The rightmost
  // 4 units of a memo do not count.
  for (int i = FObjects->Count() - 1; i >= 0; --i) {
    auto* memo = dynamic_cast<TvlxMemoView*>(ObjectAt(i));
    if (!memo || x < memo->Left() || x > memo->Left() + memo->Width() - 4 || y < memo->AbsTop() ||
        y > memo->AbsTop() + memo->Height())
      continue;
    if (BandWithFields(memo)) return memo;
  }
  return nullptr;
}

void TDesignerWorkspaceController::HoverGuidesAndFields(int X, int Y)
{
  bool guide = false;
  if (FTool == dtSelect && FShowGuides && dynamic_cast<TvlxReportPage*>(FPage)) {
    const Extended x = X / FScale, y = Y / FScale;
    // The loops do not stop at a hit, so the last match counts. Vertical guides come second and
    // therefore win where two guides cross.
    for (bool vertical : {false, true}) {
      const TStringList* list = GuideList(FPage, vertical);
      for (int i = 0; i < list->Count(); ++i) {
        Extended g;
        if (!GuideValue(list, i, g) || !((vertical ? x : y) > g - 5 && (vertical ? x : y) < g + 5)) continue;
        FMode1 = dmMoveGuide;
        SetCursor(vertical ? crHSplit : crVSplit);
        FGuide = i;
        FGuideVertical = vertical;
        guide = true;
      }
    }
  }
  // Over a guide, FMemo keeps its old value.
  if (guide || FTool == dtHand || FTool == dtFormat) return;
  TvlxMemoView* memo = FieldMemoAt(X, Y);
  // The view is repainted only when the memo under the pointer changes, not on every move.
  if (memo != FMemo) {
    FMemo = memo;
    FView->Invalidate();
  }
}

void TDesignerWorkspaceController::MouseMove(TShiftState Shift, int X, int Y)
{
  TvlxWorkspaceController::MouseMove(Shift, X, Y);
  if (FDisableUpdate) return;
  if (FTool == dtHand && FMouseDown) {
    // The page follows the pointer; an axis at the end of its range keeps
    // the pointer as its new reference.
    const TPoint before = FView->ScrollPos();
    // The scroll position moves against the pointer: grabbed at 50 with the page scrolled to 100,
    // a pointer at 40 scrolls it to 110.
    FView->SetScrollPos(
        {before.X - int(RoundHalfEven(X - FHandPoint.X)), before.Y - int(RoundHalfEven(Y - FHandPoint.Y))});
    const TPoint after = FView->ScrollPos();
    if (after.X == before.X) FHandPoint.X = X;
    if (after.Y == before.Y) FHandPoint.Y = Y;
  }
  if (FMode1 == dmMoveGuide && FMouseDown) MoveGuide(Shift, X, Y);
  // dmMoveGuide is let through because an earlier hover may have set it. While the field list is
  // open, hovering must not change FMemo, since FieldChosen writes to it.
  if (!FMouseDown && FMode == dmSelect && (FMode1 == dmNone || FMode1 == dmMoveGuide) && !FPopupFormVisible)
    HoverGuidesAndFields(X, Y);
  // This comes after the base class and the hover code, so the tool's cursor wins. For dtSelect
  // the cursor they chose stays.
  switch (FTool) {
    case dtHand:
      SetCursor(crHand);
      break;
    case dtZoom:
      SetCursor(crZoom);
      break;
    case dtText:
      SetCursor(crIBeam);
      break;
    case dtFormat:
      SetCursor(crFormat);
      break;
    case dtSelect:
      break;
  }
}

bool TDesignerWorkspaceController::PressFieldButton(int X, int Y)
{
  if (!FMemo || !FDesigner || !FDesigner->DropFields()) return false;
  // The button is a 16 pixel square in the memo's upper right corner, whatever the zoom. A memo at
  // left 100 with width 80 and scale 1.5 ends at pixel 270, so X from 254 to 270 hits.
  const int right = int(RoundHalfEven((FMemo->Left() + FMemo->Width()) * FScale));
  const int top = int(RoundHalfEven(FMemo->AbsTop() * FScale));
  if (X < right - 16 || X > right || Y < top || Y > top + 16) return false;
  QStringList fields;
  if (!BandWithFields(FMemo, &fields)) return false;
  // The press is used up here: the state is reset so that moves while the list is open do not
  // count as a drag.
  FMode1 = dmNone;
  FMouseDown = false;
  FPopupFormVisible = true;
  FView->OpenFieldList(FMemo, fields, FMemo->DataField());
  return true;
}

void TDesignerWorkspaceController::FieldChosen(const QString& Field)
{
  // The flag is lowered before the memo is tested, so hovering resumes even if DeleteObjects has
  // cleared FMemo meanwhile.
  FPopupFormVisible = false;
  if (!FMemo) return;
  if (TvlxDataBand* band = BandWithFields(FMemo)) FMemo->SetDataSet(band->DataSet());
  FMemo->SetDataField(Field);
  FModifyFlag = true;
  NotifyModified();
  FView->Invalidate();
}

void TDesignerWorkspaceController::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  // A second button pressed during a drag is ignored, so it cannot restart the action.
  if (FDisableUpdate || FMouseDown) return;
  switch (FTool) {
    case dtHand:
      // Only the left button drags the page: another button's release would not end it.
      if (Button == mbLeft) {
        FMode1 = dmNone;
        FMouseDown = true;
        FHandPoint = {X, Y};
      }
      break;
    case dtZoom:
      FMode1 = dmSelectionRect;
      FSelectionRect = {Extended(X), Extended(Y), Extended(X), Extended(Y)};
      // A right press bypasses the base class and only marks the button as down; ReleaseZoom then
      // zooms out or fits the band.
      if (Button != mbRight)
        TvlxWorkspaceController::MouseDown(Button, Shift, X, Y);
      else
        FMouseDown = true;
      break;
    case dtText:
      FMode1 = dmSelectionRect;
      FSelectionRect = {Extended(X), Extended(Y), Extended(X), Extended(Y)};
      TvlxWorkspaceController::MouseDown(Button, Shift, X, Y);
      break;
    case dtFormat:
      FMode1 = dmNone;
      break;
    case dtSelect:
      // A press on the field button opens the list and must not reach the base class as well.
      if (!(FMode == dmSelect && Button == mbLeft && PressFieldButton(X, Y)))
        TvlxWorkspaceController::MouseDown(Button, Shift, X, Y);
      break;
  }
  // These are the objects whose edges CheckGuides compares with the moving ones. The list holds
  // bare pointers and is emptied on release and before a deletion.
  FVirtualGuideObjects.clear();
  for (int i = 0; i < FObjects->Count(); ++i)
    FVirtualGuideObjects.push_back(ObjectAt(i));
}

void TDesignerWorkspaceController::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  // Both are reset before the FDisableUpdate test, so they do not outlive the press even when the
  // rest is skipped.
  FSimulateMove = false;
  FVirtualGuideObjects.clear();
  if (FDisableUpdate) return;
  switch (FTool) {
    case dtHand:
      TvlxWorkspaceController::MouseUp(Button, Shift, X, Y);
      break;
    case dtZoom:
      // The band must be evaluated before the base class handles the release, with FMode1 already
      // back at dmNone.
      ReleaseZoom(Button, X, Y);
      TvlxWorkspaceController::MouseUp(Button, Shift, X, Y);
      break;
    case dtText:
      ReleaseText(X, Y);
      break;
    case dtFormat:
      if (Button == mbLeft) ReleaseFormat(X, Y);
      TvlxWorkspaceController::MouseUp(Button, Shift, X, Y);
      break;
    case dtSelect:
      if (FMode1 == dmMoveGuide && Button == mbLeft) {
        // A guide dragged off the workspace goes.
        if (TStringList* list = GuideList(FPage, FGuideVertical);
            list && FGuide >= 0 && FGuide < list->Count()) {
          const TSize size = WorkspaceSize();
          // A guide closer than 3 units to an edge counts as off the workspace. At 800 pixels and
          // scale 2 the limit is 397, so guides at 2 or 398 are deleted.
          const Extended limit = (FGuideVertical ? size.cx : size.cy) / FScale - 3;
          Extended value;
          if (GuideValue(list, FGuide, value) && (value < 3 || value > limit)) list->Delete(FGuide);
        }
        FView->Invalidate();
      }
      TvlxWorkspaceController::MouseUp(Button, Shift, X, Y);
      break;
  }
}

void TDesignerWorkspaceController::MouseLeave()
{
  TvlxWorkspaceController::MouseLeave();
  if (FRulerMark) {
    FRulerMark.reset();
    FView->Invalidate();
  }
}

void TDesignerWorkspaceController::DblClick()
{
  if (FTool == dtSelect) TvlxWorkspaceController::DblClick();
}

void TDesignerWorkspaceController::ReleaseZoom(TMouseButton Button, int X, int Y)
{
  FMode1 = dmNone;
  // Every button ends the zoom band, the right one included.
  FMouseDown = false;
  // The band may be drawn in any direction, so its corners are sorted. It is measured in pixels at
  // the old scale.
  const Extended l = std::min(FSelectionRect.Left, FSelectionRect.Right);
  const Extended t = std::min(FSelectionRect.Top, FSelectionRect.Bottom);
  const Extended w = std::abs(FSelectionRect.Right - FSelectionRect.Left);
  const Extended h = std::abs(FSelectionRect.Bottom - FSelectionRect.Top);
  const auto* page = dynamic_cast<TvlxReportPage*>(FPage);
  // Object positions start at the margins but the scroll position does not, so the margins are
  // added before scaling.
  const Extended marginX = page ? page->LeftMargin() * vl01cm : 0;
  const Extended marginY = page ? page->TopMargin() * vl01cm : 0;
  const TSize client = FView->ParentClientSize();
  const Extended old = FScale;
  // The scale that results may differ from the one asked for, such as through the cap of 20, so
  // the scroll positions below are computed from FScale, not from the request.
  auto setScale = [&](Extended Value) {
    if (FDesigner)
      FDesigner->SetScale(Value);
    else
      SetScale(std::min<Extended>(Value, 20));
  };
  if (w > 5 && h > 5) {
    // Sixteen pixels are held back, and the lower bound of 1 keeps the divisions valid in a tiny
    // window.
    const Extended cw = std::max(1, client.cx - 16), ch = std::max(1, client.cy - 16);
    // The tighter direction decides, so the whole band fits. A band of 200 by 100 in a usable 800
    // by 600 gives ratios of 0.25 and about 0.17, so the width decides and the scale grows
    // fourfold.
    setScale(w / cw >= h / ch ? cw / w * old : ch / h * old);
    FView->SetScrollPos(
        {int(RoundHalfEven((l / old + marginX) * FScale)), int(RoundHalfEven((t / old + marginY) * FScale))});
    return;
  }
  Extended scale = old;
  // A band of 5 pixels or less in either direction is a click. Left goes from 1 to 2 or from 0.5
  // to 0.75, any other button from 3 to 2 or from 1 to 0.75; at 0.4 or below it no longer shrinks.
  if (Button == mbLeft)
    scale = old >= 1 ? old + 1 : old + 0.25;
  else if (old >= 2)
    scale = old - 1;
  else if (old > 0.4)
    scale = old - 0.25;
  setScale(scale);
  // The clicked point is brought to the middle of the window.
  FView->SetScrollPos({int(RoundHalfEven((X / old + marginX) * FScale)) - client.cx / 2,
                       int(RoundHalfEven((Y / old + marginY) * FScale)) - client.cy / 2});
}

TvlxCustomMemoView* TDesignerWorkspaceController::NewMemo() const
{
  // Pages of the TvlxDMPPage kind take their own memo class; ReleaseText makes the same choice for
  // its insertion.
  if (dynamic_cast<TvlxDMPPage*>(FPage)) return new TvlxDMPMemoView(FPage);
  return new TvlxMemoView(FPage);
}

void TDesignerWorkspaceController::ReleaseText(int X, int Y)
{
  (void)X, (void)Y;
  if (!FMouseDown) return;
  FMode1 = dmNone;
  FMouseDown = false;
  // An edit still open is closed before the selection changes and a new one starts.
  FView->InplaceEditDone();
  Extended l = std::min(FSelectionRect.Left, FSelectionRect.Right) / FScale;
  Extended t = std::min(FSelectionRect.Top, FSelectionRect.Bottom) / FScale;
  Extended r = std::max(FSelectionRect.Left, FSelectionRect.Right) / FScale;
  Extended b = std::max(FSelectionRect.Top, FSelectionRect.Bottom) / FScale;
  // The size is tested in pixels, so a small twitch counts as a click at any zoom.
  const bool drawn = (r - l) * FScale >= 5 && (b - t) * FScale >= 5;
  TvlxCustomMemoView* target = nullptr;
  if (drawn) {
    if (FGridAlign) {
      // Both edges are cut down to the grid, not the width: with grid 10, edges at 13 and 47
      // become 10 and 40, a width of 30.
      l = std::trunc(l / FGridX) * FGridX;
      r = std::trunc(r / FGridX) * FGridX;
      t = std::trunc(t / FGridY) * FGridY;
      b = std::trunc(b / FGridY) * FGridY;
    }
    FInsertion.ComponentClass =
        dynamic_cast<TvlxDMPPage*>(FPage) ? TvlxDMPMemoView::StaticClass() : TvlxMemoView::StaticClass();
    FInsertion.Left = l;
    FInsertion.Top = t;
    FInsertion.Width = FInsertion.OriginalWidth = r - l;
    FInsertion.Height = FInsertion.OriginalHeight = b - t;
    FInsertion.Flags = 0;
    // The handler is expected to create the object from FInsertion and leave it selected, because
    // the target is read from the selection below.
    if (OnInsert) OnInsert(FSender);
    AdjustBands(true);
    if (FSelectedObjects->Count() > 0) target = dynamic_cast<TvlxCustomMemoView*>(SelectedAt(0));
  } else {
    for (int i = 0; i < FObjects->Count(); ++i) {
      auto* memo = dynamic_cast<TvlxCustomMemoView*>(ObjectAt(i));
      // The loop does not stop at a hit, so the last memo in the list that meets the clicked spot
      // is edited.
      if (memo && MeetsRect(memo, l, t, r, b)) target = memo;
    }
  }
  if (!target) return;
  FInplaceObject = target;
  SelectOnly(target);
  SelectionChanged();
  FView->InplaceEdit(target);
}

void TDesignerWorkspaceController::ReleaseFormat(int X, int Y)
{
  if (FSelectedObjects->Count() == 0) return;
  // The first selected object is the sample. If it is no memo, nothing is copied.
  auto* sample = dynamic_cast<TvlxCustomMemoView*>(SelectedAt(0));
  if (!sample) return;
  const Extended l = X / FScale, t = Y / FScale, r = (X + 1) / FScale, b = (Y + 1) / FScale;
  // One pixel around the pointer is tested from the last object to the first, and one memo at most
  // is changed. The sample itself and memos with rfDontModify are passed over, so a memo beneath
  // them can still be hit.
  for (int i = FObjects->Count() - 1; i >= 0; --i) {
    auto* memo = dynamic_cast<TvlxMemoView*>(ObjectAt(i));
    if (!memo || memo == sample || memo->Restrictions().Contains(rfDontModify) ||
        !MeetsRect(memo, l, t, r, b))
      continue;
    // Only the looks are copied; text, data binding and bounds stay.
    memo->SetColor(sample->Color());
    memo->SetFont(sample->Font());
    memo->SetFrame(sample->Frame());
    memo->SetBrushStyle(sample->BrushStyle());
    memo->SetHAlign(sample->HAlign());
    memo->SetVAlign(sample->VAlign());
    FModifyFlag = true;
    return;
  }
}

// ---- keys, insertion, deletion, simulated move ----------------------------------------------------

void TDesignerWorkspaceController::KeyDown(quint16& Key, TShiftState Shift)
{
  if (Key == VK_ESCAPE && FSimulateMove) {
    // Escape throws away what was just pasted.
    MouseUp(mbLeft, TShiftState(), 0, 0);
    Key = VK_DELETE;
  }
  TvlxWorkspaceController::KeyDown(Key, Shift);
}

void TDesignerWorkspaceController::SetInsertion(TClass AClass, Extended AWidth, Extended AHeight,
                                                quint16 AFlag)
{
  TvlxWorkspaceController::SetInsertion(AClass, AWidth, AHeight, AFlag);
  // An insertion follows the pointer before any button is pressed, so the objects to align with
  // are needed now and not only at MouseDown.
  FVirtualGuideObjects.clear();
  for (int i = 0; i < FObjects->Count(); ++i)
    FVirtualGuideObjects.push_back(ObjectAt(i));
}

void TDesignerWorkspaceController::DeleteObjects()
{
  // This has to be found out first, since the selected objects are gone after the base call.
  bool subreport = false;
  for (int i = 0; i < FSelectedObjects->Count(); ++i)
    if (dynamic_cast<TvlxSubreport*>(SelectedAt(i))) subreport = true;
  // FMemo and the guide list may point at objects about to be deleted, and a later mouse move
  // would use them.
  FMemo = nullptr;
  FVirtualGuideObjects.clear();
  TvlxWorkspaceController::DeleteObjects();
  if (subreport && FDesigner && FPage && FPage->Parent()) {
    const auto& pages = FPage->Parent()->Objects();
    // The index is looked up after the deletion, because the page may have moved within the list.
    FDesigner->ReloadPages(int(std::find(pages.begin(), pages.end(), FPage) - pages.begin()));
  }
}

void TDesignerWorkspaceController::SimulateMove()
{
  FMode1 = dmMove;
  const TvlxRect bounds = SelectionBounds();
  // A press is faked 20 pixels inside the upper left corner of the selection, so the objects
  // follow the pointer without a held button. With Left 50 at scale 2 it lands on X 120.
  TvlxWorkspaceController::MouseDown(mbLeft, TShiftState(), int(RoundHalfEven(bounds.Left * FScale)) + 20,
                                     int(RoundHalfEven(bounds.Top * FScale)) + 20);
  FVirtualGuideObjects.clear();
  for (int i = 0; i < FObjects->Count(); ++i)
    FVirtualGuideObjects.push_back(ObjectAt(i));
  // The flag tells KeyDown that Escape discards the objects; MouseUp lowers it.
  FSimulateMove = true;
}

// ---- drag and drop ----------------------------------------------------------------------------

Extended TDesignerWorkspaceController::FieldWidth(const QString& FieldName) const
{
  TvlxReport* report = FPage ? FPage->Report() : nullptr;
  // The first and last characters enclose the name and are cut off before the lookup. A width of
  // 10 is used when there is no report, the text is too short, the field is not found or the
  // dataset throws.
  if (!report || FieldName.size() < 2) return 10;
  TvlxDataSet* ds = nullptr;
  QString field;
  report->GetDatasetAndField(FieldName.mid(1, FieldName.size() - 2), ds, field);
  if (!ds || field.isEmpty()) return 10;
  try {
    return ds->DisplayWidth(field);
  } catch (const Exception&) {
    return 10;
  }
}

bool TDesignerWorkspaceController::DragOver(const TvlxWorkspaceDrag& Source, int X, int Y)
{
  if (!dynamic_cast<TvlxReportPage*>(FPage)) return false;
  const bool accept = Source.Kind == TvlxWorkspaceDrag::dkRuler
                          ? FShowGuides
                          : (!FDesigner || FDesigner->CanInsertObjects()) && !Source.FieldName.isEmpty();
  if (!accept) return false;
  FMode = dmDrag;
  if (Source.Kind == TvlxWorkspaceDrag::dkRuler) {
    FView->Invalidate();
    int x = X, y = Y;
    if (FGridAlign) {
      // The mark is snapped in page units but kept in pixels: with grid 10 and scale 1.5 a step is
      // 15 pixels, so X 40 gives 30.
      x = int(RoundHalfEven(std::trunc(X / (FGridX * FScale)) * FGridX * FScale));
      y = int(RoundHalfEven(std::trunc(Y / (FGridY * FScale)) * FGridY * FScale));
    }
    FRulerMark = TRulerMark{Source.VerticalRuler, Source.VerticalRuler ? x : y};
    MouseMove(TShiftState(), X, Y);
    return true;
  }
  // Set up once per drag; later calls find ComponentClass set and keep the insertion. A data field
  // dropped with neither field nor caption wanted creates nothing.
  if (!FInsertion.ComponentClass && (Source.InsertField || Source.InsertCaption || !Source.IsDataField)) {
    // Eight units per character, for at most 50 characters, rounded to the grid: 23 characters at
    // grid 10 give 184, then 180.
    const Extended width =
        RoundHalfEven(std::min<Extended>(FieldWidth(Source.FieldName), 50) * 8 / FGridX) * FGridX;
    SetInsertion(TvlxMemoView::StaticClass(), width,
                 FDesigner ? FDesigner->DefaultObjectHeight() : 5 * vl01cm, 0);
  }
  MouseMove(TShiftState(), X - 8, Y - 8);
  return true;
}

void TDesignerWorkspaceController::DropField(const TvlxWorkspaceDrag& Source)
{
  TvlxReport* report = FPage ? FPage->Report() : nullptr;
  if (!report) return;
  FSelectedObjects->Clear();
  const QString& text = Source.FieldName;
  TvlxCustomMemoView* memo = NewMemo();
  const QString name = NameFromFieldText(text);
  // The plain name is used if it is free, otherwise the first free number is appended. "Memo" goes
  // straight to a unique name.
  if (name == QStringLiteral("Memo"))
    memo->CreateUniqueName();
  else if (report->FindObject(name))
    NameAfter(memo, report, name);
  else
    memo->SetName(name);
  memo->SetIsDesigning(true);
  TvlxDataSet* ds = nullptr;
  QString field;
  if (text.size() >= 2) report->GetDatasetAndField(text.mid(1, text.size() - 2), ds, field);
  // FInsertion is read at the time of the call, so a change of its Top between two calls moves the
  // second memo.
  auto place = [&](TvlxCustomMemoView* m) {
    m->SetBounds(vlxRoundTo8Places(FInsertion.Left), vlxRoundTo8Places(FInsertion.Top),
                 vlxRoundTo8Places(FInsertion.Width), vlxRoundTo8Places(FInsertion.Height));
    if (FDesigner) FDesigner->ApplySample(m);
    FObjects->Add(m);
    FSelectedObjects->Add(m);
  };
  TvlxCustomMemoView* last = nullptr;
  // Only the caption is wanted, so the field memo is freed before it is placed. The lookup above
  // is still needed, since the caption shows the field's name.
  if (Source.IsDataField && !Source.InsertField) {
    memo->Free();
  } else {
    memo->SetDataSet(ds);
    memo->SetDataField(field);
    // Text that names no field becomes an expression: <Date> is shown as [Date].
    if (!ds && field.isEmpty()) {
      const QString shown = text.startsWith(QLatin1Char('<')) ? text.mid(1, text.size() - 2) : text;
      memo->SetText(QStringLiteral("[") + shown + QStringLiteral("]"));
    }
    place(memo);
    // The caption goes directly above the field: with Top 100 and Height 20 it is placed at 80.
    FInsertion.Top -= FInsertion.Height;
    last = memo;
  }
  if (Source.IsDataField && Source.InsertCaption) {
    TvlxCustomMemoView* caption = NewMemo();
    caption->CreateUniqueName();
    caption->SetIsDesigning(true);
    caption->SetText(field);
    place(caption);
    last = caption;
  }
  if (FSelectedObjects->Count() == 0) SelectOnly(nullptr);
  // One object is reported even if two were placed; it is then the caption.
  if (FDesigner && last) FDesigner->ObjectInserted(last);
  // Clearing ComponentClass lets the next drag set up its own insertion.
  SetInsertion(nullptr, 0, 0, 0);
}

void TDesignerWorkspaceController::DragDrop(const TvlxWorkspaceDrag& Source, int X, int Y)
{
  if (Source.Kind == TvlxWorkspaceDrag::dkRuler) {
    if (TStringList* list = GuideList(FPage, Source.VerticalRuler)) {
      const int at = Source.VerticalRuler ? X : Y;
      const Extended step = Source.VerticalRuler ? FGridX : FGridY;
      Extended value = at / FScale;
      // The guide snaps down to the grid in page units: pixel 95 at scale 2 is 47.5, which step 10
      // turns into 40.
      if (FGridAlign) value = std::trunc(at / FScale / step) * step;
      list->Add(FloatToStr(vlxRoundTo8Places(value)));
    }
    FMode = dmSelect;
    FRulerMark.reset();
  } else if (Source.InsertField || Source.InsertCaption || !Source.IsDataField) {
    DropField(Source);
  }
  FModifyFlag = true;
  // The drop is ended like a button release, which also empties the list of objects to align with.
  MouseUp(mbLeft, TShiftState(), X, Y);
  SelectionChanged();
}

}  // namespace velmora
