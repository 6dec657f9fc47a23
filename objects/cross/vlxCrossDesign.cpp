/*
 * Draws a sample of the cross-tab at design time and lets the user work on it with the mouse.
 * DrawCross rebuilds the sample on each call and records what it placed in FGridX, FGridY and
 * FAllMemos; with a null canvas it only does the placing. Dropping an object and pressing or
 * hovering the mouse first run such a null pass, then search those records, so the search has to
 * come after it. The last part copies looks between the memo lists and a style set.
 */
#include "objects/cross/vlxCrossDesign.h"

#include <algorithm>
#include <cmath>

#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxResources.h"
#include "core/vlxStyles.h"
#include "core/vlxSubreport.h"
#include "core/vlxUtils.h"
#include "objects/cross/vlxCrossHeader.h"
#include "objects/cross/vlxCrossView.h"
#include "platform/graphics/Canvas.h"
#include "platform/widgets/Controls.h"

namespace velmora {

namespace {

// A drawn edge is hit when the pointer is less than this many units from it.
constexpr Extended HitDistance = 2;
// The pointer has to move this many pixels before an auto-sized cross-tab
// tells that it cannot be resized by hand.
constexpr int ResizeHintDistance = 5;

bool IsDotMatrixMemo(const TvlxComponent& Obj)
{
  return Obj.InheritsFrom(TvlxDMPMemoView::StaticClass());
}

}  // namespace

void TvlxGridLines::Add(TvlxComponent* AObj, Extended ACoord)
{
  for (TvlxGridLineItem& item : FItems)
    if (std::abs(item.Coord - ACoord) < 1) {
      // The line moves to the newest coordinate, so nearby edges can chain: 10, 10.6 and 11.2
      // added in that order share one line, although the first and last are 1.2 apart.
      item.Coord = ACoord;
      item.Objects.push_back(AObj);
      return;
    }
  FItems.push_back({ACoord, {AObj}});
}

// ---- the sample and its drawing

void TvlxCustomCrossView::BuildSample()
{
  // The sample is a single key path per side, made of field names instead of data. With row fields
  // Region and City and two row levels, the row path is "[Region]", "[City]". NameMemos runs
  // inside the BeginMatrix and EndMatrix pair, before the value is added.
  BeginMatrix();
  NameMemos(false);
  auto names = [](const TStringList& Fields, int Levels) {
    std::vector<Variant> values;
    // A level without a matching field still gets an entry, "[]", so the path has one value per
    // level.
    for (int i = 0; i < Levels; ++i)
      values.push_back(QStringLiteral("[") + (i < Fields.Count() ? Fields.Strings(i) : QString()) +
                       QStringLiteral("]"));
    return values;
  };
  const std::vector<Variant> rows = names(*FRowFields, std::max(FRowLevels, 0));
  const std::vector<Variant> columns = names(*FColumnFields, std::max(FColumnLevels, 0));
  // Clamping at 0 matters here: a negative level count cast to size_t would ask for an enormous
  // vector.
  const std::vector<Variant> cells(size_t(std::max(FCellLevels, 0)), Variant(0));
  AddValue(rows, columns, cells);
  EndMatrix();
}

// Every pass over the sample adds this origin to AbsLeft and AbsTop, so hit tests see the memos
// exactly where Draw put them.
TvlxPoint TvlxCustomCrossView::SampleOrigin() const
{
  return FDotMatrix ? TvlxPoint{2 * vl1CharX, vl1CharY} : TvlxPoint{20, 20};
}

TvlxPoint TvlxCustomCrossView::DrawCross(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                                         Extended OffsetY)
{
  // The records are emptied before the validity check, so an invalid cross-tab leaves no memos of
  // an earlier sample to be hit.
  FGridX->Clear();
  FGridY->Clear();
  FAllMemos.clear();
  FMaxRight = 0;
  FMaxBottom = 0;
  // This equals the normal result with both maxima at 0. For positive offsets it is negative,
  // which makes Draw keep the object's current size.
  if (!IsCrossValid()) return {-OffsetX, -OffsetY};
  BuildSample();
  if (Corner()->Visible()) DrawHeader(*Corner(), Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  if (ColumnHeader()->Visible())
    DrawHeader(*ColumnHeader(), Canvas, ScaleX, ScaleY, OffsetX + RowHeaderWidth(), OffsetY);
  if (RowHeader()->Visible())
    DrawHeader(*RowHeader(), Canvas, ScaleX, ScaleY, OffsetX, OffsetY + ColumnHeaderHeight());
  DrawCells(Canvas, ScaleX, ScaleY, OffsetX + RowHeaderWidth(), OffsetY + ColumnHeaderHeight());
  // The maxima are page positions, so the offset is taken off to get a size: a right edge at 420
  // with an offset of 120 gives a width of 300.
  return {FMaxRight - OffsetX, FMaxBottom - OffsetY};
}

// Right and Bottom of Bounds hold a width and a height, not edges. Restore puts the memo's own
// text back after drawing; without it the memo keeps the text that was shown.
void TvlxCustomCrossView::PlaceAndDraw(TvlxCustomMemoView& Memo, const TvlxRect& Bounds, const QString& Text,
                                       bool Restore, TCanvas* Canvas, Extended ScaleX, Extended ScaleY)
{
  const QString saved = Memo.Text();
  Memo.SetText(Text);
  Memo.SetBounds(Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
  const bool dotMatrix = IsDotMatrixMemo(Memo);
  // A dot-matrix memo is drawn one character further right and down and one character smaller each
  // way. After drawing it goes back half a character and regains its full size.
  if (dotMatrix)
    Memo.SetBounds(Memo.Left() + vl1CharX, Memo.Top() + vl1CharY, Memo.Width() - vl1CharX,
                   Memo.Height() - vl1CharY);
  // Hidden memos count towards the extent too, but they are not drawn and so get no grid lines.
  FMaxRight = std::max(FMaxRight, Memo.Left() + Memo.Width());
  FMaxBottom = std::max(FMaxBottom, Memo.Top() + Memo.Height());
  if (Memo.Visible()) DrawMemo(Memo, Canvas, ScaleX, ScaleY, true);
  if (Restore) Memo.SetText(saved);
  // Dot-matrix memos keep the bounds of the character grid they were drawn on.
  if (dotMatrix)
    Memo.SetBounds(Memo.Left() - vl1CharX / 2, Memo.Top() - vl1CharY / 2, Bounds.Right, Bounds.Bottom);
}

void TvlxCustomCrossView::DrawHeader(TvlxCrossHeader& Root, TCanvas* Canvas, Extended ScaleX, Extended ScaleY,
                                     Extended X, Extended Y)
{
  // AllItems leaves out nodes without a memo, so FMemo can be dereferenced below.
  for (TvlxCrossHeader* node : Root.AllItems()) {
    // The offsets go into a copy, so the node keeps its bounds relative to its own header and can
    // be drawn again elsewhere.
    TvlxRect bounds = node->FBounds;
    bounds.Left += X;
    bounds.Top += Y;
    // The text has to be restored because AddChild and AddCellHeader take a node's value from its
    // memo's text; a sample text left behind would turn up as a caption.
    PlaceAndDraw(*node->FMemo, bounds, VarToStr(node->FValue), true, Canvas, ScaleX, ScaleY);
  }
}

void TvlxCustomCrossView::DrawCells(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended X, Extended Y)
{
  const std::vector<TvlxCrossHeader*> rows = RowHeader()->TerminalItems();
  const std::vector<TvlxCrossHeader*> columns = ColumnHeader()->TerminalItems();
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < columns.size(); ++c) {
      const TvlxCrossHeader& row = *rows[r];
      const TvlxCrossHeader& column = *columns[c];
      int k = 0;
      const Variant value = CellValue(row, int(r), column, int(c), k);
      TvlxCustomMemoView* memo = CellMemo(row, column, k);
      // k indexes FCellMemos for the display format below, so a cell without a memo or with k out
      // of range is skipped.
      if (!memo || k < 0 || size_t(k) >= FCellMemos.size()) continue;
      // PlaceAndDraw passes over hidden memos, which would leave the cell without grid lines and
      // without an entry in FAllMemos.
      memo->SetVisible(true);
      memo->SetRestrictions(TvlxRestrictions{rfDontDelete, rfDontEdit});
      // A cell lies where its column and row cross: the column gives left and width, the row top
      // and height. With X 100 and Y 40, a column at 50 that is 80 wide and a row at 20 that is 15
      // high give a cell at 150, 60 of 80 by 15.
      const TvlxRect bounds{column.FBounds.Left + X, row.FBounds.Top + Y, column.FBounds.Right,
                            row.FBounds.Bottom};
      PlaceAndDraw(*memo, bounds, memo->FormatData(value, FCellMemos[size_t(k)]->DisplayFormat()), false,
                   Canvas, ScaleX, ScaleY);
    }
}

void TvlxCustomCrossView::DrawMemo(TvlxComponent& Obj, TCanvas* Canvas, Extended ScaleX, Extended ScaleY,
                                   bool TopLevel)
{
  if (!TopLevel) {
    // A contained object stays inside its memo.
    const TvlxComponent* memo = Obj.Parent();
    // The upper limit is the room left beside the object: in a memo 100 wide, an object 30 wide
    // placed at 90 moves back to 70.
    Obj.SetLeft(std::min(std::max(Obj.Left(), Extended(0)), memo->Width() - Obj.Width()));
    Obj.SetTop(std::min(std::max(Obj.Top(), Extended(0)), memo->Height() - Obj.Height()));
  }
  auto* view = dynamic_cast<TvlxReportComponent*>(&Obj);
  // Without a canvas nothing is painted, but the grid lines and FAllMemos below are still filled,
  // and the hit tests depend on that.
  if (Canvas && view) {
    view->Draw(Canvas, ScaleX, ScaleY, 0, 0);
    // A red marker tells that the object has a before-print procedure.
    if (!view->OnBeforePrint().isEmpty()) {
      Canvas->Pen()->SetStyle(psSolid);
      Canvas->Pen()->SetWidth(1);
      Canvas->Pen()->SetColor(clRed);
      // Four vertical strokes, 7, 5, 3 and 1 units long, each starting one unit further right and
      // lower, form a solid triangle pointing right.
      for (int i = 0; i < 4; ++i) {
        const int x = vlxRound((Obj.AbsLeft() + 2 + i) * ScaleX);
        const int y = vlxRound((Obj.AbsTop() + 1 + i) * ScaleY);
        Canvas->MoveTo(x, y);
        Canvas->LineTo(x, y + vlxRound((7 - 2 * i) * ScaleY));
      }
    }
  }
  // Only top-level memos form lines, so the edges of contained objects cannot be dragged here.
  if (TopLevel) {
    FGridX->Add(&Obj, Obj.AbsLeft() + Obj.Width());
    FGridY->Add(&Obj, Obj.AbsTop() + Obj.Height());
  }
  // A memo is recorded before its contents. Contained objects are in the list as well, and
  // ContainerAdd tells them apart by their parent.
  FAllMemos.push_back(&Obj);
  for (TvlxComponent* inner : Obj.Objects())
    DrawMemo(*inner, Canvas, ScaleX, ScaleY, false);
}

void TvlxCustomCrossView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                               Extended OffsetY)
{
  const TvlxPoint origin = SampleOrigin();
  // The first pass only measures. The size has to be known before TvlxView::Draw paints the
  // background and frame, and the sample is painted on top of them in the second pass.
  const TvlxPoint size = DrawCross(nullptr, ScaleX, ScaleY, AbsLeft() + origin.X, AbsTop() + origin.Y);
  if (size.X > 0 && size.Y > 0) {
    // A sample 300 wide makes the object 340 wide: with the ordinary origin of 20 that leaves 20
    // on either side.
    SetWidth(size.X + 40);
    SetHeight(size.Y + 40);
  }
  SetColor(clWhite);
  Frame()->SetStyle(fsDot);
  TvlxView::Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  DrawCross(Canvas, ScaleX, ScaleY, AbsLeft() + origin.X, AbsTop() + origin.Y);
  const int image = InheritsFrom(TvlxDBCrossView::StaticClass()) ? 49 : 42;
  const TvlxImageList& images = vlxGlobalResources().ObjectImages();
  if (Canvas && image < images.Count()) images.Draw(*Canvas, FX + 2, FY + 2, image);
}

// ---- objects dropped into memos

bool TvlxCustomCrossView::ContainerAdd(TvlxComponent* Obj)
{
  // A cross-tab or subreport is refused before anything is changed.
  if (!Obj || Obj->InheritsFrom(TvlxCustomCrossView::StaticClass()) ||
      Obj->InheritsFrom(TvlxSubreport::StaticClass()))
    return false;
  const TvlxPoint origin = SampleOrigin();
  DrawCross(nullptr, FScaleX, FScaleY, AbsLeft() + origin.X, AbsTop() + origin.Y);
  // The sample's memos have no parent: their bounds are page positions.
  const Extended x = Obj->AbsLeft();
  // Both positions are read before the object is moved or given a new parent, since they are page
  // positions and the memo is searched with them.
  const Extended y = Obj->AbsTop();
  TvlxComponent* target = nullptr;
  // Edges count as inside, so a point on a shared edge fits two memos; the one drawn first wins.
  for (TvlxComponent* memo : FAllMemos)
    if (!memo->Parent() && x >= memo->Left() && x <= memo->Left() + memo->Width() && y >= memo->Top() &&
        y <= memo->Top() + memo->Height()) {
      target = memo;
      break;
    }
  if (!target) return false;
  // The object's position becomes relative to the memo that will contain it: x 170 in a memo at
  // 150 becomes 20.
  Obj->SetLeft(x - target->Left());
  Obj->SetTop(y - target->Top());
  if (TComponent* owner = Obj->Owner()) owner->RemoveComponent(Obj);
  Obj->SetParent(target);

  // Tags are gathered from the contents of all the memo lists because the tag becomes part of the
  // object's name. Obj itself is left out, so its old tag does not count as taken.
  std::vector<int> tags;
  for (const TvlxMemoList* list : {&FCellMemos, &FCellHeaderMemos, &FColumnMemos, &FColumnTotalMemos,
                                   &FCornerMemos, &FRowMemos, &FRowTotalMemos})
    for (TvlxCustomMemoView* memo : *list)
      for (TvlxComponent* inner : memo->Objects())
        if (inner != Obj) tags.push_back(inner->Tag());
  int tag = 1;
  // Takes the smallest free number from 1 up: with 1, 2 and 4 in use, the object in "Cross1"
  // becomes "Cross1Object3".
  while (std::find(tags.begin(), tags.end(), tag) != tags.end())
    ++tag;
  Obj->SetTag(tag);
  Obj->SetName(Name() + QStringLiteral("Object") + QString::number(tag));
  return true;
}

// ---- resizing by mouse

bool TvlxCustomCrossView::FindLine(Extended X, Extended Y)
{
  // Searches the lines of the latest DrawCross pass, in report units. The loops do not stop at a
  // match, so the last one counts, and near a memo's corner a horizontal line wins over a vertical
  // one.
  FGridUsed = nullptr;
  FMovingObjects = -1;
  for (int i = 0; i < FGridX->Count(); ++i)
    for (TvlxComponent* memo : FGridX->Items(i).Objects)
      if (std::abs(memo->AbsLeft() + memo->Width() - X) < HitDistance && Y >= memo->AbsTop() &&
          Y <= memo->AbsTop() + memo->Height()) {
        FGridUsed = FGridX.get();
        FMovingObjects = i;
      }
  for (int i = 0; i < FGridY->Count(); ++i)
    for (TvlxComponent* memo : FGridY->Items(i).Objects)
      if (std::abs(memo->AbsTop() + memo->Height() - Y) < HitDistance && X >= memo->AbsLeft() &&
          X <= memo->AbsLeft() + memo->Width()) {
        FGridUsed = FGridY.get();
        FMovingObjects = i;
      }
  return FGridUsed != nullptr;
}

bool TvlxCustomCrossView::ContainerMouseDown(TObject* Sender, int X, int Y)
{
  (void)Sender;
  // The mouse position is divided by the scale below, so a zero scale ends the call.
  if (FScaleX == 0 || FScaleY == 0) return false;
  const TvlxPoint origin = SampleOrigin();
  DrawCross(nullptr, FScaleX, FScaleY, AbsLeft() + origin.X, AbsTop() + origin.Y);
  FFirstMousePos = {X, Y};
  FLastMousePos = FFirstMousePos;
  // Pixels become report units: 300 at a scale of 1.5 is 200. FindLine also leaves the line that a
  // drag will move in FGridUsed and FMovingObjects.
  FMouseDown = FindLine(X / FScaleX, Y / FScaleY);
  return FMouseDown;
}

void TvlxCustomCrossView::ContainerMouseMove(TObject* Sender, int X, int Y)
{
  if (FScaleX == 0 || FScaleY == 0) return;
  if (FMouseDown) {
    // Draw rebuilds the grid lines, so a repaint during a drag may change their number; the index
    // is checked again on each move.
    if (FGridUsed && FMovingObjects >= 0 && FMovingObjects < FGridUsed->Count()) {
      for (TvlxComponent* memo : FGridUsed->Items(FMovingObjects).Objects)
        if (FGridUsed == FGridX.get())
          memo->SetWidth(memo->Width() + X - FLastMousePos.X);
        else
          memo->SetHeight(memo->Height() + Y - FLastMousePos.Y);
    }
    // Each move adds only the step since the last one: going from 100 to 104 and then 107 adds 4,
    // then 3.
    FLastMousePos = {X, Y};
    return;
  }
  const TvlxPoint origin = SampleOrigin();
  DrawCross(nullptr, FScaleX, FScaleY, AbsLeft() + origin.X, AbsTop() + origin.Y);
  const bool found = FindLine(X / FScaleX, Y / FScaleY);
  if (auto* control = dynamic_cast<TControl*>(Sender); control && found)
    control->SetCursor(FGridUsed == FGridX.get() ? crHSplit : crVSplit);
  // Hovering only picks the cursor. The line is dropped again, and a drag gets its own from
  // ContainerMouseDown.
  FGridUsed = nullptr;
  FMovingObjects = -1;
}

void TvlxCustomCrossView::ContainerMouseUp(TObject* Sender, int X, int Y)
{
  (void)Sender;
  FMouseDown = false;
  if (FAutoSize && (std::abs(X - FFirstMousePos.X) > ResizeHintDistance ||
                    std::abs(Y - FFirstMousePos.Y) > ResizeHintDistance))
    vlxShowInfoBox(
        vlxResourceText(QStringLiteral("crResize"),
                        QStringLiteral("To resize a cross-tab, set its \"AutoSize\" property to False.")));
}

// ---- styles

namespace {

// The memos of a style kind with the item names of their first memo and
// of the rest.
struct StyleKind {
  // A reference to the cross-tab's own list, so a StyleKind must not outlive the call that builds
  // it.
  const std::vector<TvlxCustomMemoView*>& Memos;
  const char* First;
  const char* Others;
};

}  // namespace

void TvlxCustomCrossView::ApplyStyle(TvlxStyles* Style)
{
  if (!Style) return;
  const StyleKind kinds[] = {{FCellHeaderMemos, "cellheader", "cellheader"},
                             {FCellMemos, "cell", "cell"},
                             {FColumnMemos, "column", "column"},
                             {FColumnTotalMemos, "colgrand", "coltotal"},
                             {FRowMemos, "row", "row"},
                             {FRowTotalMemos, "rowgrand", "rowtotal"},
                             {FCornerMemos, "corner", "corner"}};
  // The first memo of a list may use another item than the rest: of three column total memos, the
  // first takes "colgrand" and the others "coltotal". A memo whose item is missing from the set
  // keeps its look.
  for (const StyleKind& kind : kinds)
    for (size_t i = 0; i < kind.Memos.size(); ++i)
      if (TvlxStyleItem* item = Style->Find(QString::fromLatin1(i == 0 ? kind.First : kind.Others)))
        kind.Memos[i]->ApplyStyle(item);
}

void TvlxCustomCrossView::GetStyle(TvlxStyles* Style)
{
  if (!Style) return;
  auto take = [Style](const QString& Name, const TvlxCustomMemoView* Memo) {
    // An item of that name is overwritten in place, so taking the styles twice adds no duplicates.
    TvlxStyleItem* item = Style->Find(Name);
    if (!item) {
      item = Style->Add();
      item->SetName(Name);
    }
    item->SetColor(Memo->Color());
    item->Font()->Assign(Memo->Font());
    item->Frame()->Assign(Memo->Frame());
  };
  auto first = [](const TvlxMemoList& List, size_t Index) {
    return Index < List.size() ? List[Index] : nullptr;
  };
  // The reverse of ApplyStyle, with one memo standing for each item. "coltotal" and "rowtotal"
  // come from the second total memo because the first is the grand total; differences among later
  // memos are not kept.
  const std::pair<const char*, const TvlxCustomMemoView*> items[] = {
      {"cellheader", first(FCellHeaderMemos, 0)}, {"cell", first(FCellMemos, 0)},
      {"column", first(FColumnMemos, 0)},         {"colgrand", first(FColumnTotalMemos, 0)},
      {"coltotal", first(FColumnTotalMemos, 1)},  {"row", first(FRowMemos, 0)},
      {"rowgrand", first(FRowTotalMemos, 0)},     {"rowtotal", first(FRowTotalMemos, 1)},
      {"corner", first(FCornerMemos, 0)}};
  // A list too short for its entry gives null, and no item is written for it.
  for (const auto& [name, memo] : items)
    if (memo) take(QString::fromLatin1(name), memo);
}

}  // namespace velmora
