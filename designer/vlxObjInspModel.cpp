/*
 * Builds one tree of rows for the properties of the selected objects and one for their events, and
 * answers questions about the shown tree by row number. SetSelectedObjects creates both trees;
 * counting, finding, hit testing and drawing then walk the shown one afresh on each call. A row
 * number is therefore good only until the next rebuild, tab change or Toggle. The selection is
 * such a number, FItemIndex, while FLastPosition keeps the property's name, by which the row is
 * found again after a rebuild.
 */
#include "designer/vlxObjInspModel.h"

#include <algorithm>

#include "core/vlxContracts.h"
#include "core/vlxResources.h"
#include "designer/vlxDesignerPropEditors.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Lists.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Graphics.h"
#include "platform/widgets/Controls.h"

namespace velmora {

namespace {

// Goes by the type's name alone: "TvlxNotifyEvent" counts as an event in any letter case, while
// "TNotifyEvent" stays among the properties.
bool IsEventType(const TvlxPropertyItem* Item)
{
  const QString name = Item->Editor()->PropInfo()->TypeName();
  return name.startsWith(QLatin1String("Tvlx"), Qt::CaseInsensitive) &&
         name.endsWith(QLatin1String("Event"), Qt::CaseInsensitive);
}

// The names drawn bold on the top level.
bool IsBoldName(const QString& Name)
{
  // The comparison is case-sensitive. DrawRow and HintAt both add the level 0 condition themselves
  // and must agree, since bold text measures wider.
  for (const char* bold : {"Name", "Width", "Height", "Left", "Top"})
    if (Name == QLatin1String(bold)) return true;
  return false;
}

}  // namespace

TvlxInspectorModel::TvlxInspectorModel(TvlxCustomDesigner* Designer) : FDesigner(Designer) {}

TvlxInspectorModel::~TvlxInspectorModel() = default;

void TvlxInspectorModel::SetSelectedObjects(TList* Value)
{
  // Only the pointer is kept, and UpdateProperties passes it in again, so the caller's list has to
  // outlive its use here.
  FSelectedObjects = Value;
  FEventList.reset();
  FPropertyList.reset(vlxBuildCommonPropertyList(Value, FDesigner));
  if (FPropertyList) {
    FEventList = std::make_unique<TvlxPropertyList>(FDesigner);
    // Moving an item to the event list takes it out of this one and the next item slides into its
    // place, so i advances only past items that stay. With A, an event and B, the event leaves at
    // i = 1 and B is looked at next, again at 1.
    for (int i = 0; i < FPropertyList->Count();) {
      TvlxPropertyItem* item = FPropertyList->Items(i);
      if (IsEventType(item))
        item->SetCollection(FEventList.get());
      else
        ++i;
    }
  }
  // The old number refers to rows that are gone. With no rows it stays -1, and the remembered name
  // is left alone for a later selection.
  FItemIndex = -1;
  if (RowCount() == 0) return;
  const int remembered = FindRow(FLastPosition);
  if (remembered >= 0) {
    SetItemIndex(remembered);
  } else {
    // SetItemIndex(0) overwrites the remembered name, so it is put back. An object without the
    // property thus shows row 0, and the next object that has it gets the old row again.
    const QString keep = FLastPosition;
    SetItemIndex(0);
    FLastPosition = keep;
  }
}

bool TvlxInspectorModel::SetTab(int Value)
{
  // A refusal leaves both the tab and the selection as they were.
  if (Value == 1 && FDesigner && FDesigner->IsPreviewDesigner()) return false;
  FTab = Value == 1 ? 1 : 0;
  // The number belonged to the other tree. No row is picked here; that is left to the caller.
  FItemIndex = -1;
  return true;
}

// Counts an item plus, when it is expanded, everything shown below it: three items, the second
// open with two sub-rows, make 5. A missing list counts 0.
int TvlxInspectorModel::CountIn(const TvlxPropertyList* List) const
{
  if (!List) return 0;
  int count = 0;
  for (int i = 0; i < List->Count(); ++i) {
    ++count;
    const TvlxPropertyItem* item = List->Items(i);
    if (item->Expanded() && item->SubProperty()) count += CountIn(item->SubProperty());
  }
  return count;
}

int TvlxInspectorModel::RowCount() const
{
  return CountIn(List());
}

// Index is shared by the whole recursion and counts down once for each row passed. With A, B
// (open: B1, B2) and C, index 3 falls to 2 at A, 1 at B and 0 at B1, so B2 is returned. Level is
// written only on a find.
TvlxPropertyItem* TvlxInspectorModel::RowIn(const TvlxPropertyList* List, int& Index, int Depth,
                                            int* Level) const
{
  for (int i = 0; i < List->Count(); ++i) {
    TvlxPropertyItem* item = List->Items(i);
    if (Index == 0) {
      if (Level) *Level = Depth;
      return item;
    }
    --Index;
    if (item->Expanded() && item->SubProperty())
      if (TvlxPropertyItem* found = RowIn(item->SubProperty(), Index, Depth + 1, Level)) return found;
  }
  return nullptr;
}

TvlxPropertyItem* TvlxInspectorModel::Row(int Index) const
{
  if (!List() || Index < 0) return nullptr;
  return RowIn(List(), Index, 0, nullptr);
}

// A row that does not exist also gives 0.
int TvlxInspectorModel::Level(int Index) const
{
  int level = 0;
  if (List() && Index >= 0) RowIn(List(), Index, 0, &level);
  return level;
}

// Sees only the rows of the current tab that are shown: a property under a closed row is not
// found.
int TvlxInspectorModel::FindRow(const QString& Name) const
{
  if (Name.isEmpty()) return -1;
  const int count = RowCount();
  for (int i = 0; i < count; ++i)
    if (Row(i)->Editor()->GetName() == Name) return i;
  return -1;
}

void TvlxInspectorModel::SetItemIndex(int Value)
{
  const int count = RowCount();
  // The upper limit is applied first, so an empty grid ends at -1: with 5 rows 7 becomes 4, with
  // none 0 becomes -1. Selecting nothing keeps the remembered name.
  FItemIndex = std::max(std::min(Value, count - 1), -1);
  if (FItemIndex >= 0) FLastPosition = Row(FItemIndex)->Editor()->GetName();
}

TvlxPropertyEditor* TvlxInspectorModel::Editor() const
{
  TvlxPropertyItem* item = Row(FItemIndex);
  return item ? item->Editor() : nullptr;
}

QString TvlxInspectorModel::PropertyCaption() const
{
  TvlxPropertyEditor* editor = Editor();
  return editor ? editor->GetName() : QString();
}

QString TvlxInspectorModel::Description() const
{
  TvlxPropertyItem* item = Row(FItemIndex);
  if (!item) return QString();
  // An item moved to the event list has that list as its collection, so the component is asked of
  // the list the row is in now.
  const auto* list = static_cast<const TvlxPropertyList*>(item->Collection());
  if (!list->Component()) return QString();
  const QString name = item->Editor()->GetName();
  // A description made for the class, or one of its ancestors, wins over
  // the general one; a property without any has none (not its key).
  // (The table gives a missing key back as it is.)
  TvlxResources& table = vlxGlobalResources();
  for (TClass cls = list->Component()->ClassType(); cls; cls = cls->ClassParent()) {
    const QString key = QStringLiteral("prop") + name + QLatin1Char('.') + cls->ClassName();
    if (const QString text = table.Get(key); text != key) return text;
  }
  const QString key = QStringLiteral("prop") + name;
  const QString text = table.Get(key);
  return text != key ? text : QString();
}

// A missing row returns false with Error untouched. OnModify runs outside the try block, so an
// exception from its handler is not reported as a refused value.
bool TvlxInspectorModel::Commit(int Row, const QString& Text, QString& Error)
{
  TvlxPropertyItem* item = this->Row(Row);
  if (!item) return false;
  try {
    item->Editor()->SetValue(Text);
  } catch (const Exception& e) {
    Error = e.Message();
    return false;
  }
  if (OnModify) OnModify(nullptr);
  return true;
}

// Unlike in Commit, an exception from the editor passes on to the caller.
bool TvlxInspectorModel::EditRow(int Row)
{
  TvlxPropertyItem* item = this->Row(Row);
  if (!item || !item->Editor()->Edit()) return false;
  if (OnModify) OnModify(nullptr);
  return true;
}

// FItemIndex keeps its number while the rows below move: with row 4 selected, opening row 1 with
// three sub-rows puts that property at row 7. A caller that wants it still selected has to select
// it again.
void TvlxInspectorModel::Toggle(int Row)
{
  TvlxPropertyItem* item = this->Row(Row);
  if (item && item->SubProperty()) item->SetExpanded(!item->Expanded());
}

// -2 means a foreign key because -1 is a real answer: Down in an empty grid gives it. With nothing
// selected, Up and Down both lead to row 0 if there is one.
int TvlxInspectorModel::RowForKey(quint16 Key, int PageRows) const
{
  const int last = RowCount() - 1;
  switch (Key) {
    case VK_UP:
      return std::max(FItemIndex - 1, 0);
    case VK_DOWN:
      return std::min(FItemIndex + 1, last);
    case VK_PRIOR:
      return std::max(FItemIndex - PageRows, 0);
    case VK_NEXT:
      return std::min(FItemIndex + PageRows, last);
    default:
      return -2;
  }
}

TvlxInspectorModel::THit TvlxInspectorModel::HitTest(int X, int Y) const
{
  THit hit;
  // Tested before the rows because the boundary runs through all of them. At 90 it takes X from 87
  // to 91.
  if (X > FSplitterPos - 4 && X < FSplitterPos + 2) {
    hit.Kind = hkSplitter;
    return hit;
  }
  const int row = FRowHeight > 0 ? Y / FRowHeight : -1;
  if (row < 0 || row >= RowCount()) return hit;
  hit.Row = row;
  TvlxPropertyItem* item = Row(row);
  const int level = Level(row);
  // Only the exact Boolean editor class counts, not its descendants. With the boundary at 90 the
  // box answers from 92 to 104, as 91 already went to the splitter.
  if (X > FSplitterPos && X < FSplitterPos + 15 &&
      item->Editor()->ClassType() == TvlxBooleanProperty::StaticClass())
    hit.Kind = hkCheckBox;
  else if (item->SubProperty() && X >= level * 12 && X <= level * 12 + 13)
    hit.Kind = hkExpander;
  else
    hit.Kind = hkRow;
  return hit;
}

void TvlxInspectorModel::SetSplitterPos(int Value, int Width)
{
  // A value out of range is ignored, not clamped: at Width 200 only 31 to 169 move the boundary.
  if (Value > 30 && Value < Width - 30) FSplitterPos = Value;
}

// Repeats the x that DrawRow computes, so the two must change together. At step 0 a top-level name
// starts at 13 with or without an expand box, and one level down at 25.
int TvlxInspectorModel::NameX(int Row) const
{
  const int d = FDpiStep;
  TvlxPropertyItem* item = this->Row(Row);
  const int base = item && item->SubProperty() ? d + 1 : d + 13;
  int x = base + Level(Row) * (d + 12);
  if (item && item->SubProperty()) x += d + 12;
  return x;
}

TvlxInspectorModel::THint TvlxInspectorModel::HintAt(TCanvas* Canvas, int X, int Y, int Width) const
{
  THint hint;
  // A negative Y is caught first, since division rounds toward zero and would give row 0 just
  // above the grid.
  const int row = FRowHeight > 0 && Y >= 0 ? Y / FRowHeight : -1;
  TvlxPropertyItem* item = Row(row);
  if (X <= 12 || !item) return hint;
  TvlxPropertyEditor* editor = item->Editor();
  const int y = row * FRowHeight + 1;
  if (X < FSplitterPos) {
    const QString name = editor->GetName();
    const int x = NameX(row);
    // Measured in the style DrawRow uses, then set back to plain. A name from 13 that is 80 wide
    // ends at 93 and gets a hint at boundary 90.
    Canvas->Font()->SetStyle(Level(row) == 0 && IsBoldName(name) ? TFontStyles{fsBold} : TFontStyles{});
    const int textWidth = Canvas->TextWidth(name);
    Canvas->Font()->SetStyle({});
    if (X >= x && x + textWidth > FSplitterPos) hint = {name, {x, y}};
  } else if (row != FItemIndex && X > FSplitterPos + 1) {
    QString value;
    try {
      value = editor->GetValue();
    } catch (const Exception&) {
      return hint;
    }
    const int x = FSplitterPos + 2;
    // With the boundary at 90 and Width 200 the value starts at 92 and has 108 pixels.
    if (Canvas->TextWidth(value) > Width - x) hint = {value, {x, y}};
  }
  return hint;
}

void TvlxInspectorModel::DrawRow(TCanvas* Canvas, int Row, int Width, bool Selected)
{
  TvlxPropertyItem* item = this->Row(Row);
  if (!item) return;
  TvlxPropertyEditor* editor = item->Editor();
  const int d = FDpiStep;
  const int h = FRowHeight;
  const int y = Row * h;
  editor->SetItemHeight(h);
  const TRect nameCell{0, y, FSplitterPos, y + h - 1};
  const int level = Level(Row);
  int x = (item->SubProperty() ? d + 1 : d + 13) + level * (d + 12);

  Canvas->Pen()->SetStyle(psSolid);
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetColor(clBtnFace);
  Canvas->MoveTo(0, y + h - 1);
  Canvas->LineTo(Width, y + h - 1);
  Canvas->Brush()->SetStyle(bsSolid);
  if (Selected) {
    Canvas->Brush()->SetColor(clBtnFace);
    Canvas->FillRect(nameCell);
  } else {
    Canvas->MoveTo(FSplitterPos - 1, y);
    Canvas->LineTo(FSplitterPos - 1, y + h);
  }
  if (item->SubProperty()) {
    Canvas->Pen()->SetColor(clGray);
    Canvas->Brush()->SetColor(clWhite);
    Canvas->Rectangle(x + 1, y + d + 3, x + 10, y + d + 12);
    Canvas->Pen()->SetColor(clBlack);
    Canvas->MoveTo(x + 3, y + d + 7);
    Canvas->LineTo(x + 8, y + d + 7);
    // The upright stroke turns the minus of an open row into the plus of a closed one.
    if (!item->Expanded()) {
      Canvas->MoveTo(x + 5, y + d + 5);
      Canvas->LineTo(x + 5, y + d + 10);
    }
    x += d + 12;
  }
  // A clear brush keeps the text from painting a background over what is already drawn.
  Canvas->Brush()->SetStyle(bsClear);
  const QString name = editor->GetName();
  Canvas->Font()->SetColor(clBlack);
  Canvas->Font()->SetStyle(level == 0 && IsBoldName(name) ? TFontStyles{fsBold} : TFontStyles{});
  Canvas->TextRect(nameCell, x, y + 1, name);
  Canvas->Font()->SetStyle({});
  // The edit box covers the value, so a selected row draws none.
  if (Selected) return;
  Canvas->Font()->SetColor(clNavy);
  try {
    if (editor->GetAttributes().Contains(paOwnerDraw)) {
      // The state is saved so that the editor's own pen, brush and font do not carry over to the
      // next row.
      Canvas->SaveState();
      editor->OnDrawItem(Canvas, TRect{FSplitterPos + 2, y + 1, Width, y + h + 1});
      Canvas->RestoreState();
    } else {
      Canvas->TextOut(FSplitterPos + 2, y + 1, editor->GetValue());
    }
  } catch (const Exception&) {
    // A value the editor cannot show leaves the cell empty.
  }
  Canvas->Brush()->SetStyle(bsSolid);
}

void TvlxInspectorModel::DrawGrid(TCanvas* Canvas, int Width)
{
  const int count = RowCount();
  for (int i = 0; i < count; ++i)
    if (i != FItemIndex) DrawRow(Canvas, i, Width, false);
  // Drawn last, so nothing a neighbouring row paints lands on top of it.
  if (FItemIndex >= 0) DrawRow(Canvas, FItemIndex, Width, true);
}

}  // namespace velmora
