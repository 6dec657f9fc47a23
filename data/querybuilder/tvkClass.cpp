/*
 * Implements the working surface of the visual query builder: table windows on a scrolling area,
 * links drawn between their fields, a list to drag tables from and a grid of chosen fields.
 * Dropping a table name creates a window whose fields the engine reads; checking a field adds a
 * grid row, and dragging it onto a field of another window adds a link. The parts find each other
 * through their owners and through tvkCore(), which holds the current area, grid and engine.
 * Removing a window also removes its links and grid rows.
 */
#include "data/querybuilder/tvkClass.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/querybuilder/tvkCore.h"
#include "data/querybuilder/tvkLinkForm.h"
#include "data/querybuilder/tvkRes.h"

namespace velmora {

// Code 0 means no function and gives an empty text; 2 gives "COUNT". A code outside 0 to 5 throws,
// also from the grid's UpdateColumn, which asks for the name of each row's function.
QString tvkFunctionName(int Func)
{
  static const char* const names[] = {"", "AVG", "COUNT", "MAX", "MIN", "SUM"};
  if (Func < 0 || Func >= int(std::size(names)))
    throw EtvkError(QStringLiteral("Invalid function code %1").arg(Func));
  return QString::fromLatin1(names[Func]);
}

// ---- links ----------------------------------------------------------------------------------

TtvkLink::~TtvkLink()
{
  // The link does not own its fields, but touches them here, so they must still exist. ~TtvkTable
  // therefore removes its links while its field list is alive.
  if (FSourceField) FSourceField->SetLinked(false);
  if (FDestField) FDestField->SetLinked(false);
}

TtvkTableArea* TtvkLink::Area() const
{
  // The link list is created with the area as its owner, so the collection leads back to the area.
  // A link outside a collection has none.
  return Collection() ? dynamic_cast<TtvkTableArea*>(Collection()->Owner()) : nullptr;
}

void TtvkLink::Connect(TtvkTable* SourceTable, TtvkField* SourceField, TtvkTable* DestTable,
                       TtvkField* DestField)
{
  // Both fields must be non-null. The link keeps plain pointers, and the tables have to remove it
  // before they go.
  FSourceTable = SourceTable;
  FSourceField = SourceField;
  FDestTable = DestTable;
  FDestField = DestField;
  FSourceField->SetLinked(true);
  FDestField->SetLinked(true);
}

void TtvkLink::SetJoinOperator(int Value)
{
  // A value out of range throws and leaves the old operator in place; SetJoinType works the same
  // way.
  if (Value < 0 || Value >= tvkJoinOperatorCount)
    throw EtvkError(QStringLiteral("Invalid join operator %1").arg(Value));
  FJOp = Value;
}

void TtvkLink::SetJoinType(int Value)
{
  if (Value < 0 || Value >= tvkJoinTypeCount)
    throw EtvkError(QStringLiteral("Invalid join type %1").arg(Value));
  FJType = Value;
}

namespace {

// The vertical middle of a field's row, kept inside the window's field list.
int FieldY(const TtvkTable* Table, const TtvkField* Field)
{
  const TtvkCheckListBox* list = Table->CheckListBox();
  const int rowHeight = qMax(1, list->ItemHeight());
  const int index = Table->FieldList()->IndexOf(Field);
  // Rows scrolled out of view count as lying beyond the list's edge and are pulled back to it.
  // With rows 16 high and row 2 on top, field 5 gives 3 * 16 + 8 = 56, while field 0 gives -24 and
  // is held at 0.
  int y = (index - list->TopIndex()) * rowHeight + rowHeight / 2;
  y = qBound(0, y, qMax(0, list->Height() - 1));
  return Table->Top() + list->Top() + y;
}

}  // namespace

void TtvkLink::GetEndPoints(TPoint& Source, TPoint& Dest) const
{
  const int sourceCentre = FSourceTable->Left() + FSourceTable->Width() / 2;
  const int destCentre = FDestTable->Left() + FDestTable->Width() / 2;
  // The link leaves and enters by the sides that face each other, judged by the windows' centres.
  // A source at 10 and a destination at 300, both 150 wide, have centres 85 and 375: the line runs
  // from the right side, 160, to the left side, 300. Equal centres count as leftwards.
  const bool rightwards = sourceCentre < destCentre;
  Source.X = rightwards ? FSourceTable->Left() + FSourceTable->Width() : FSourceTable->Left();
  Dest.X = rightwards ? FDestTable->Left() : FDestTable->Left() + FDestTable->Width();
  Source.Y = FieldY(FSourceTable, FSourceField);
  Dest.Y = FieldY(FDestTable, FDestField);
}

void TtvkLink::Draw(TCanvas* Canvas) const
{
  TPoint source, dest;
  GetEndPoints(source, dest);
  // Each end gets a thick stub of 15 pixels pointing away from its window. For a link from 160 to
  // 300 the stubs end at 175 and 285, and the thin line joins them.
  const int sourceOut = source.X + (source.X >= FSourceTable->Left() + FSourceTable->Width() ? 15 : -15);
  const int destOut = dest.X + (dest.X <= FDestTable->Left() ? -15 : 15);
  Canvas->Pen()->SetColor(clBlack);
  Canvas->Pen()->SetWidth(3);
  Canvas->MoveTo(source.X, source.Y);
  Canvas->LineTo(sourceOut, source.Y);
  Canvas->Pen()->SetWidth(1);
  // The selection shows in the thin middle part; the stubs stay black.
  Canvas->Pen()->SetColor(FSelected ? clGreen : clBlack);
  Canvas->LineTo(destOut, dest.Y);
  Canvas->Pen()->SetWidth(3);
  Canvas->Pen()->SetColor(clBlack);
  Canvas->LineTo(dest.X, dest.Y);
}

bool TtvkLink::HitTest(int X, int Y) const
{
  TPoint a, b;
  GetEndPoints(a, b);
  // The cross product below measures the distance to an endless line, so this box, widened by 6
  // pixels, limits hits to the stretch between the end points.
  if (X < qMin(a.X, b.X) - 6 || X > qMax(a.X, b.X) + 6 || Y < qMin(a.Y, b.Y) - 6 || Y > qMax(a.Y, b.Y) + 6)
    return false;
  const double dx = b.X - a.X;
  const double dy = b.Y - a.Y;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Cross product divided by length is the distance to the line; comparing with 6 * length avoids
  // the division. From (160,100) to (300,100), a click at (200,105) gives 140 * 5 = 700 against
  // 840 and hits. The minimum length of 1 covers end points that coincide.
  const double cross = std::abs(dx * (Y - a.Y) - dy * (X - a.X));
  return cross <= 6 * qMax(length, 1.0);
}

TtvkLinkList::TtvkLinkList(TtvkTableArea* AArea) : TOwnedCollection(AArea, TtvkLink::StaticClass()) {}

// ---- field lists ---------------------------------------------------------------------------

TtvkCheckListBox::TtvkCheckListBox(TComponent* AOwner) : TCheckListBox(AOwner)
{
  SetOnClickCheck(TNotifyEvent(this, &TtvkCheckListBox::ClickCheck));
}

TtvkTable* TtvkCheckListBox::Table() const
{
  return dynamic_cast<TtvkTable*>(Owner());
}

void TtvkCheckListBox::CheckField(int Index, bool Value)
{
  // FieldChecked also records the new state, so ClickCheck does not take this mark for a change by
  // the user later.
  SetChecked(Index, Value);
  FieldChecked(Index);
}

int TtvkCheckListBox::ItemAtPos(int X, int Y) const
{
  QListWidgetItem* item = ListWidget()->itemAt(X, Y);
  return item ? ListWidget()->row(item) : -1;
}

// Finds the list and row a dragged field may be dropped on: another window's list in the same
// area, with a field of a comparable type under the point. Row is meaningful only when the result
// is not null.
TtvkCheckListBox* TtvkCheckListBox::DropTargetAt(TPoint Screen, const TtvkCheckListBox* Source, int SourceRow,
                                                 int& Row)
{
  auto* target =
      dynamic_cast<TtvkCheckListBox*>(TControl::FromWidget(QApplication::widgetAt(Screen.X, Screen.Y)));
  if (!target || target == Source || !target->Table() || target->Table()->Area() != Source->Table()->Area())
    return nullptr;
  const TPoint local = target->ScreenToClient(Screen);
  // itemAt counts from the viewport, so the list's own frame has to be taken off first.
  const QPoint viewport =
      target->ListWidget()->viewport()->mapFrom(target->ListWidget(), QPoint(local.X, local.Y));
  Row = target->ItemAtPos(viewport.x(), viewport.y());
  if (Row < 0) return nullptr;
  TtvkTableArea* area = Source->Table()->Area();
  if (!area->CompareFields(area->IndexOfTable(Source->Table()), SourceRow,
                           area->IndexOfTable(target->Table()), Row))
    return nullptr;
  return target;
}

void TtvkCheckListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCheckListBox::MouseDown(Button, Shift, X, Y);
  FDragging = false;
  // A row of -1, from another button or from empty space, keeps MouseMove from starting a drag.
  FDragRow = Button == mbLeft ? ItemAtPos(X, Y) : -1;
  FDragStart = Point(X, Y);
}

void TtvkCheckListBox::MouseMove(TShiftState Shift, int X, int Y)
{
  TCheckListBox::MouseMove(Shift, X, Y);
  if (FDragRow < 0 || !Shift.Contains(ssLeft)) return;
  // A drag starts after 5 pixels, counted across plus down, so a slightly shaky click still works
  // as a click: 2 and 2 is not enough, 3 and 2 is. Once started, it goes on even when the mouse
  // comes back.
  if (!FDragging && std::abs(X - FDragStart.X) + std::abs(Y - FDragStart.Y) < 5) return;
  FDragging = true;
  int row = -1;
  TtvkCheckListBox* target = DropTargetAt(ClientToScreen(Point(X, Y)), this, FDragRow, row);
  if (target) target->SetItemIndex(row);
  SetCursor(target ? crDrag : crNoDrop);
}

void TtvkCheckListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCheckListBox::MouseUp(Button, Shift, X, Y);
  // The drag state is copied and cleared first, so no way out of this method leaves a drag
  // running.
  const bool dragged = FDragging;
  const int sourceRow = FDragRow;
  FDragging = false;
  FDragRow = -1;
  SetCursor(crDefault);
  if (!dragged || sourceRow < 0) return;
  int row = -1;
  // The target is looked up again, because the point of release decides, not the last move.
  if (TtvkCheckListBox* target = DropTargetAt(ClientToScreen(Point(X, Y)), this, sourceRow, row))
    Table()->Area()->AddLink(Table(), Table()->FieldList()->Items(sourceRow), target->Table(),
                             target->Table()->FieldList()->Items(row));
}

void TtvkCheckListBox::ClickCheck(TObject*)
{
  // The platform says that a mark changed, not which: compare with the marks
  // handled before.
  FLastStates.resize(size_t(Count()), false);
  for (int i = 0; i < Count(); ++i)
    if (Checked(i) != FLastStates[size_t(i)]) FieldChecked(i);
}

// Brings the grid in line with one field's mark. Row Index of the list is also field Index of the
// table, as FillFieldList adds the entries in field order. Without a grid it throws before the
// state is recorded.
void TtvkCheckListBox::FieldChecked(int Index)
{
  TtvkTable* table = Table();
  if (!tvkCore()->HasGrid()) throw EtvkError(QStringLiteral("Class TtvkGrid not fount on form."));
  TtvkGrid* grid = tvkCore()->Grid();
  FLastStates.resize(size_t(Count()), false);
  FLastStates[size_t(Index)] = Checked(Index);
  const QString field = table->FieldList()->Items(Index)->FieldName();
  if (Checked(Index)) {
    TGridColumn& row = *grid->Column(grid->AddColumn());
    row.Table = table->TableName();
    row.Alias = table->AliasName();
    row.Field = field;
  } else {
    // Table, alias and field together identify the rows, so a second window on the same table
    // keeps its own. Going backwards keeps the indexes still to be visited valid after a deletion.
    for (int i = grid->RowCount() - 1; i >= 0; --i) {
      const TGridColumn& row = *grid->Column(i);
      if (row.Table == table->TableName() && row.Alias == table->AliasName() && row.Field == field)
        grid->DeleteRow(i);
    }
  }
  // New rows have data but no display texts until this call.
  grid->UpdateColumn();
}

// ---- table windows --------------------------------------------------------------------------

TtvkTable::TtvkTable(TComponent* AOwner) : TCustomPanel(AOwner), FFieldList(std::make_unique<TtvkFieldList>())
{
  SetBevelOuter(bvRaised);
  // The table is made the list's owner because TtvkCheckListBox::Table() finds its way back
  // through it.
  FCheckListBox = new TtvkCheckListBox(this);
  FCheckListBox->SetParent(this);
  const auto button = [this](const QString& Glyph) {
    auto* b = new TSpeedButton(this);
    b->SetParent(this);
    b->SetCaption(Glyph);
    b->SetFlat(true);
    b->SetOnClick(TNotifyEvent(this, &TtvkTable::ButtonClick));
    return b;
  };
  FButtonClose = button(QStringLiteral("x"));
  FButtonMinimize = button(QStringLiteral("_"));
  // This comes last because LayoutChildren places the list and both buttons, which must exist by
  // then.
  SetBounds(0, 0, 150, 200);
}

void TtvkTable::ButtonClick(TObject* Sender)
{
  if (Sender == FButtonMinimize) {
    Minimize();
    return;
  }
  // The window goes once the click that asked for it has been handled.
  QPointer<QWidget> alive = Widget();
  // If the window is destroyed before the queued call runs, for example together with its area,
  // the QPointer is null and Free is skipped.
  QMetaObject::invokeMethod(
      qApp,
      [alive, this] {
        if (alive) Free();
      },
      Qt::QueuedConnection);
}

TtvkTable::~TtvkTable()
{
  TtvkTableArea* area = Area();
  if (tvkCore()->HasGrid()) {
    TtvkGrid* grid = tvkCore()->Grid();
    // Rows go from the end, so deletions do not shift those still to be checked. The alias must
    // match too, since another window may show the same table.
    for (int i = grid->RowCount() - 1; i >= 0; --i)
      if (grid->Column(i)->Table == FTableName && grid->Column(i)->Alias == FAliasName) grid->DeleteRow(i);
    grid->UpdateColumn();
  }
  if (area) {
    // The links have to go in this body: their destructor resets a flag in the fields, and the
    // field list is destroyed right after it.
    area->RemoveLinksOf(this);
    area->TableDestroyed(this);
  }
}

TtvkTableArea* TtvkTable::Area() const
{
  return dynamic_cast<TtvkTableArea*>(Owner());
}

void TtvkTable::SetTableName(const QString& Value)
{
  FTableName = Value;
  // The alias comes from the area, which keeps aliases distinct among its windows; outside an area
  // the first letter has to do.
  FAliasName = Area() ? Area()->MakeTableAlias(Value) : Value.left(1);
  SetCaption(FTableName + QStringLiteral(" - ") + FAliasName);
  Invalidate();
}

TtvkField* TtvkTable::SellectedField() const
{
  const int index = FCheckListBox->ItemIndex();
  return index >= 0 && index < FFieldList->Count() ? FFieldList->Items(index) : nullptr;
}

void TtvkTable::FillFieldList()
{
  TStrings* items = FCheckListBox->Items();
  items->Clear();
  for (int i = 0; i < FFieldList->Count(); ++i) {
    const TtvkField* field = FFieldList->Items(i);
    // The first entry shows its bare name, the others their type as well. One entry per field, in
    // order, is what lets list rows serve as field indexes elsewhere.
    items->Add(i == 0
                   ? field->FieldName()
                   : field->FieldName() + QStringLiteral(" (") + tvkFieldTypeName(field->FieldType()) + u')');
  }
}

int TtvkTable::CaptionHeight() const
{
  return Canvas()->TextHeight(QStringLiteral("Wg")) + 6;
}

void TtvkTable::Minimize()
{
  // Asking for height 0 yields the least height SetBounds allows, caption plus 8, and this test
  // then recognises the minimized state. With a caption of 22, a window of 200 shrinks to 30, and
  // the next click brings back 200 from FOldHeight.
  if (Height() > CaptionHeight() + 8) {
    FOldHeight = Height();
    SetHeight(0);
  } else {
    SetHeight(FOldHeight);
  }
}

void TtvkTable::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
  TCustomPanel::SetBounds(ALeft, ATop, qMax(AWidth, 120), qMax(AHeight, CaptionHeight() + 8));
  LayoutChildren();
  // The links' end points are computed from the windows' bounds while drawing, so a move or resize
  // just needs a repaint.
  if (Area()) Area()->UpdateLinks();
}

void TtvkTable::LayoutChildren()
{
  // Covers a resize that arrives while the panel is still being constructed.
  if (!FCheckListBox) return;
  FButtonClose->SetBounds(Width() - 25, 3, 17, 15);
  FButtonMinimize->SetBounds(Width() - 42, 3, 17, 15);
  const int top = CaptionHeight() + 2;
  FCheckListBox->SetBounds(2, top, qMax(0, Width() - 4), qMax(0, Height() - top - 2));
}

void TtvkTable::Paint()
{
  TCustomPanel::Paint();
  TCanvas* canvas = Canvas();
  const int height = CaptionHeight();
  canvas->Brush()->SetColor(clActiveCaption);
  canvas->FillRect(Rect(2, 2, Width() - 2, 2 + height));
  canvas->Font()->Assign(Font());
  canvas->Font()->SetColor(clCaptionText);
  canvas->Font()->SetSize(Font()->Size() + 1);
  canvas->TextOut(24, 2 + (height - canvas->TextHeight(Caption())) / 2, Caption());
}

void TtvkTable::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomPanel::MouseDown(Button, Shift, X, Y);
  // The window is dragged by its caption, left of the two buttons: at a width of 150 the grip ends
  // at 108.
  if (Button == mbLeft && Y < CaptionHeight() + 2 && X < Width() - 42) {
    FDragging = true;
    FDragStart = Point(X, Y);
    BringToFront();
  }
}

void TtvkTable::MouseMove(TShiftState Shift, int X, int Y)
{
  TCustomPanel::MouseMove(Shift, X, Y);
  // X and Y are relative to the window, which moves along, so each step adds the distance from the
  // grip point. Gripped at 10 with Left at 100, a move to 14 gives 104.
  if (FDragging) SetBounds(Left() + X - FDragStart.X, Top() + Y - FDragStart.Y, Width(), Height());
}

void TtvkTable::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomPanel::MouseUp(Button, Shift, X, Y);
  FDragging = false;
}

// ---- the table area ---------------------------------------------------------------------------

TtvkTableArea::TtvkTableArea(TComponent* AOwner)
    : TScrollBox(AOwner), FLinkList(std::make_unique<TtvkLinkList>(this))
{
  FLinkMenu = new TPopupMenu(this);
  // LinkMenuClick tells the entries apart by position: "Delete" must stay at index 1.
  for (const char* caption : {"Link options", "Delete"}) {
    auto* item = new TMenuItem(FLinkMenu);
    item->SetCaption(QString::fromLatin1(caption));
    item->SetOnClick(TNotifyEvent(this, &TtvkTableArea::LinkMenuClick));
    FLinkMenu->Items()->Add(item);
  }
  // The links are painted on the client widget, so its events have to reach WidgetEvent.
  WatchWidget(ClientWidget());
}

void TtvkTableArea::LinkMenuClick(TObject* Sender)
{
  TtvkLink* link = nullptr;
  // The menu does not say which link it was opened for; MouseDown selects the link before it shows
  // the menu.
  for (int i = 0; i < FLinkList->Count(); ++i)
    if (FLinkList->Items(i)->Selected()) link = FLinkList->Items(i);
  if (!link) return;
  if (static_cast<TMenuItem*>(Sender) == FLinkMenu->Items()->Items(1)) {
    delete link;
  } else {
    TtvkLinkForm form(nullptr);
    form.Execute(link);
  }
  UpdateLinks();
}

TtvkTableArea::~TtvkTableArea()
{
  // The area unregisters itself only if it is still the current one, so a newer area stays
  // registered.
  if (tvkCore()->HasTableArea() && tvkCore()->TableArea() == this) tvkCore()->SetTableArea(nullptr);
  // Links go first, while the fields they point to exist.
  FLinkList->Clear();
  // Each table takes itself out of FTables through TableDestroyed, which ends the loop. It must
  // happen in this body: afterwards the owner is no longer a TtvkTableArea and the tables could
  // not report back.
  while (!FTables.empty())
    delete FTables.back();
}

int TtvkTableArea::IndexOfTable(const TtvkTable* Table) const
{
  for (size_t i = 0; i < FTables.size(); ++i)
    if (FTables[i] == Table) return int(i);
  return -1;
}

TtvkTable* TtvkTableArea::InsertTable(int X, int Y, const QString& Name)
{
  // Held by the unique_ptr until the end: if reading the fields throws, the table is destroyed and
  // its destructor takes it out of FTables again.
  auto table = std::make_unique<TtvkTable>(this);
  table->SetParent(this);
  table->SetBounds(X, Y, 150, 200);
  FTables.push_back(table.get());
  // The table is already in FTables here, but with an empty alias, so it does not block the alias
  // it is about to get.
  table->SetTableName(Name);
  tvkCore()->Engine()->ReadFieldList(Name, *table->FieldList());
  table->FillFieldList();
  table->Show();
  return table.release();
}

TtvkTable* TtvkTableArea::InsertTable(const QString& Name)
{
  TtvkTable* table = InsertTable(FInstX, FInstY, Name);
  // Windows inserted without a position cascade by 15 pixels. Each coordinate starts again at 15
  // on its own once it passes the visible area: at a client height of 300, 300 is followed by 15.
  FInstX += 15;
  FInstY += 15;
  if (FInstX > ClientWidth()) FInstX = 15;
  if (FInstY > ClientHeight()) FInstY = 15;
  return table;
}

TtvkTable* TtvkTableArea::FindTable(const QString& AName, const QString& AAlias) const
{
  for (TtvkTable* table : FTables)
    if (table->TableName() == AName && table->AliasName() == AAlias) return table;
  return nullptr;
}

bool TtvkTableArea::CompareFields(int TableID1, int FIndex1, int TableID2, int FIndex2) const
{
  // Indexes out of range, including the -1 of IndexOfTable, simply mean not comparable.
  if (TableID1 < 0 || TableID2 < 0 || TableID1 >= TableCount() || TableID2 >= TableCount()) return false;
  const TtvkFieldList* list1 = Tables(TableID1)->FieldList();
  const TtvkFieldList* list2 = Tables(TableID2)->FieldList();
  if (FIndex1 < 0 || FIndex2 < 0 || FIndex1 >= list1->Count() || FIndex2 >= list2->Count()) return false;
  const int a = list1->Items(FIndex1)->FieldType();
  const int b = list2->Items(FIndex2)->FieldType();
  const auto within = [a, b](std::initializer_list<int> Codes) {
    return std::find(Codes.begin(), Codes.end(), a) != Codes.end() &&
           std::find(Codes.begin(), Codes.end(), b) != Codes.end();
  };
  // Types match when they are equal or both fall into one group. Codes 3 and 14 can be linked, 3
  // and 6 cannot, and 15 pairs with 15 alone.
  return within({2, 3, 4, 12, 14}) || within({9, 10, 11}) || within({6, 7}) || a == b;
}

TtvkLink* TtvkTableArea::AddLink(TtvkTable* SourceTable, TtvkField* SourceField, TtvkTable* DestTable,
                                 TtvkField* DestField)
{
  TtvkLink* link = FLinkList->Add();
  // No types are compared here; for a drop, DropTargetAt has done that already.
  link->Connect(SourceTable, SourceField, DestTable, DestField);
  UpdateLinks();
  return link;
}

void TtvkTableArea::RemoveLinksOf(const TtvkTable* Table)
{
  // Deleting a link takes it out of the collection, hence the backward loop.
  for (int i = FLinkList->Count() - 1; i >= 0; --i) {
    TtvkLink* link = FLinkList->Items(i);
    if (link->SourceTable() == Table || link->DestTable() == Table) delete link;
  }
  UpdateLinks();
}

TtvkLink* TtvkTableArea::LinkAt(int X, int Y) const
{
  // Where links cross, the one added first wins.
  for (int i = 0; i < FLinkList->Count(); ++i)
    if (FLinkList->Items(i)->HitTest(X, Y)) return FLinkList->Items(i);
  return nullptr;
}

void TtvkTableArea::SelectLink(TtvkLink* Link)
{
  // At most one link stays selected, which LinkMenuClick counts on. Null clears the selection.
  for (int i = 0; i < FLinkList->Count(); ++i)
    FLinkList->Items(i)->SetSelected(FLinkList->Items(i) == Link);
  UpdateLinks();
}

QString TtvkTableArea::MakeTableAlias(const QString& TableName) const
{
  const QString first = TableName.left(1);
  // SQL compares names without case: "o" would name the same as "O".
  const auto taken = [this](const QString& Alias) {
    for (const TtvkTable* table : FTables)
      if (table->AliasName().compare(Alias, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  if (!taken(first)) return first;
  // Numbers are tried from 1 until one is free. With aliases "O" and "O1" in use, a table
  // "order_items" gets "o2", since "o" and "o1" differ from them in case alone.
  for (int n = 1;; ++n)
    if (!taken(first + QString::number(n))) return first + QString::number(n);
}

void TtvkTableArea::UpdateLinks()
{
  Invalidate();
  // The links are drawn on the client widget, so that widget has to be repainted along with the
  // box.
  if (ClientWidget()) ClientWidget()->update();
}

namespace {

// A canvas on a widget while it handles its paint event.
class TWidgetPaintCanvas : public TCanvas {
 public:
  // Qt allows a painter on a widget only while the widget handles a paint event, so this canvas
  // must not outlive the event.
  explicit TWidgetPaintCanvas(QWidget* Widget) : FWidget(Widget) {}

 protected:
  std::unique_ptr<QPainter> CreateHandle() override { return std::make_unique<QPainter>(FWidget); }

 private:
  QWidget* FWidget;
};

}  // namespace

bool TtvkTableArea::WidgetEvent(QWidget* Source, QEvent* Event)
{
  // The client widget paints nothing itself: the links are drawn on it,
  // below the table windows.
  if (Source == ClientWidget()) {
    if (Event->type() == QEvent::Paint) {
      Guarded([&] {
        TWidgetPaintCanvas canvas(Source);
        for (int i = 0; i < FLinkList->Count(); ++i)
          FLinkList->Items(i)->Draw(&canvas);
        // The painter has to end before the paint event returns.
        canvas.ReleaseHandle();
      });
    }
    return false;
  }
  return TScrollBox::WidgetEvent(Source, Event);
}

void TtvkTableArea::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TScrollBox::MouseDown(Button, Shift, X, Y);
  if (TtvkLink* link = LinkAt(X, Y)) {
    // Selecting comes before the menu, whose commands act on the selected link.
    SelectLink(link);
    const TPoint p = ClientToScreen(Point(X, Y));
    FLinkMenu->Popup(p.X, p.Y);
  }
}

void TtvkTableArea::TableDestroyed(TtvkTable* Table)
{
  const int index = IndexOfTable(Table);
  // Forgets the pointer without deleting the table: the call comes from the table's own
  // destructor. A table that was not inserted through InsertTable is not found, and nothing is
  // erased.
  if (index >= 0) FTables.erase(FTables.begin() + index);
  Invalidate();
}

// ---- the table list ------------------------------------------------------------------------------

TtvkTableListBox::TtvkTableListBox(TComponent* AOwner) : TListBox(AOwner)
{
  SetItemHeight(18);
}

void TtvkTableListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TListBox::MouseDown(Button, Shift, X, Y);
  QListWidgetItem* item = ListWidget()->itemAt(X, Y);
  // Pressing another button or empty space gives -1, and MouseUp then drops nothing.
  FDragRow = Button == mbLeft && item ? ListWidget()->row(item) : -1;
}

void TtvkTableListBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TListBox::MouseUp(Button, Shift, X, Y);
  const int row = FDragRow;
  FDragRow = -1;
  if (row < 0 || !FTableArea) return;
  // Dropped on the table area (not on a table window): the table is placed
  // with its top-left corner at the drop point.
  const TPoint screen = ClientToScreen(Point(X, Y));
  if (TControl::FromWidget(QApplication::widgetAt(screen.X, screen.Y)) != FTableArea) return;
  // Table windows are placed in the client widget's coordinates, so the screen point is mapped
  // into that widget.
  const QPoint at = FTableArea->ClientWidget()->mapFromGlobal(QPoint(screen.X, screen.Y));
  FTableArea->InsertTable(at.x(), at.y(), Items()->Strings(row));
}

void TtvkTableListBox::DblClick()
{
  TListBox::DblClick();
  // Without a drop point the table takes the next place in the area's cascade.
  if (FTableArea && ItemIndex() >= 0) FTableArea->InsertTable(Items()->Strings(ItemIndex()));
}

// ---- the grid ---------------------------------------------------------------------------------------

// ---- the grid's condition editor ---------------------------------------------------------

TtvkEdit::TtvkEdit(TComponent* AOwner) : TEdit(AOwner)
{
  FPanel = new TPanel(this);
  FPanel->SetParent(this);
  FPanel->SetBevelOuter(bvNone);
  FButton = new TSpeedButton(this);
  FButton->SetParent(FPanel);
  FButton->SetCaption(QStringLiteral("..."));
  FButton->SetOnClick(TNotifyEvent(this, &TtvkEdit::ButtonClick));
  FPanel->SetVisible(false);
}

void TtvkEdit::SetShowButton(bool Value)
{
  FShowButton = Value;
  FPanel->SetVisible(Value);
  // Showing the button changes no size, so the text margin has to be recomputed by hand.
  Resize();
}

void TtvkEdit::Resize()
{
  TEdit::Resize();
  const int width = qMax(0, Height() - 3);
  FPanel->SetBounds(Width() - width, 0, width, Height());
  FButton->SetBounds(0, 0, width, Height());
  // The margin keeps the text from running under the button, which lies inside the edit.
  LineEdit()->setTextMargins(0, 0, FShowButton ? width : 0, 0);
}

void TtvkEdit::ButtonClick(TObject*)
{
  SetFocus();
  if (OnButtonClick) OnButtonClick(this);
}

// ---- the grid ---------------------------------------------------------------------------------------

TtvkGrid::TtvkGrid(TComponent* AOwner) : TCustomControl(AOwner)
{
  SetColor(clWindow);
  const QString no = tvkTextById(1830);
  FVisibleList = AddList({tvkTextById(1828), tvkTextById(1829)});
  FWhereEditor = new TtvkEdit(this);
  FWhereEditor->SetParent(this);
  FWhereEditor->SetVisible(false);
  FWhereEditor->SetOnChange(TNotifyEvent(this, &TtvkGrid::EditorChange));
  // In the sort, function and group lists the position of an entry is the code stored in the row,
  // so their order must not change. Entry 0 stands for none.
  FSortList = AddList({no, tvkTextById(1831), tvkTextById(1832)});
  FFunctionList = AddList({no, tvkFunctionName(1), tvkFunctionName(2), tvkFunctionName(3), tvkFunctionName(4),
                           tvkFunctionName(5)});
  FGroupList = AddList({no, tvkTextById(1833)});
  FPopupMenu = new TPopupMenu(this);
  // PlaceEditors and MenuClick address these entries by position: 0 moves the row up, 1 down.
  for (const int text : {1826, 1827}) {
    auto* item = new TMenuItem(FPopupMenu);
    item->SetCaption(tvkTextById(text));
    item->SetOnClick(TNotifyEvent(this, &TtvkGrid::MenuClick));
    FPopupMenu->Items()->Add(item);
  }
  PlaceEditors();
}

TComboBox* TtvkGrid::AddList(std::initializer_list<QString> Items)
{
  auto* list = new TComboBox(this);
  list->SetParent(this);
  list->SetStyle(csDropDownList);
  for (const QString& item : Items)
    list->Items()->Add(item);
  list->SetVisible(false);
  list->SetOnChange(TNotifyEvent(this, &TtvkGrid::EditorChange));
  return list;
}

// Lays the five editors over the selected row and loads its texts, or hides them when no row is
// selected. FPlacing is set meanwhile, so that EditorChange does not take the loading for input by
// the user.
void TtvkGrid::PlaceEditors()
{
  FPlacing = true;
  const auto placed = qScopeGuard([this] { FPlacing = false; });
  const bool shown = FItemIndex >= 0;
  FPopupMenu->Items()->Items(0)->SetEnabled(CanMoveUp());
  FPopupMenu->Items()->Items(1)->SetEnabled(CanMoveDown());
  const std::array<TWinControl*, 5> editors{FVisibleList, FWhereEditor, FSortList, FFunctionList, FGroupList};
  // The first column, the field name, has no editor; editor c covers column c + 1.
  int left = FColumnWidths[0];
  // The heading takes the first row height, hence the + 1. With rows 20 high, row 1 starts at 40
  // and its editors at 38.
  const int top = (FItemIndex + 1) * RowHeight() - 2;
  for (size_t c = 0; c < editors.size(); ++c) {
    TWinControl* editor = editors[c];
    const int width = FColumnWidths[c + 1];
    editor->SetVisible(shown);
    if (shown) {
      editor->SetBounds(left, top, width + 1, editor == FWhereEditor ? 18 : 19);
      const QString& text = SubText(FItemIndex, int(c));
      // An empty text stands for code 0, the first entry; a text the list does not contain falls
      // back to it as well.
      if (auto* list = dynamic_cast<TComboBox*>(editor))
        list->SetItemIndex(text.isEmpty() ? 0 : qMax(0, list->Items()->IndexOf(text)));
      else
        FWhereEditor->SetText(text);
    }
    left += width;
  }
}

void TtvkGrid::EditorChange(TObject* Sender)
{
  if (FPlacing || FItemIndex < 0) return;
  TGridColumn& data = *Column(FItemIndex);
  // Entry 0 means visible, and so does having no selection.
  if (Sender == FVisibleList) data.Visibl = FVisibleList->ItemIndex() <= 0;
  if (Sender == FWhereEditor) data.Where = FWhereEditor->Text();
  if (Sender == FSortList) data.Sort = qMax(0, FSortList->ItemIndex());
  if (Sender == FFunctionList) data.Func = qMax(0, FFunctionList->ItemIndex());
  if (Sender == FGroupList) data.Group = qMax(0, FGroupList->ItemIndex());
  // The editors stay as the user left them.
  FPlacing = true;
  UpdateColumn();
  FPlacing = false;
}

void TtvkGrid::MenuClick(TObject* Sender)
{
  if (Sender == FPopupMenu->Items()->Items(0)) MoveUp();
  if (Sender == FPopupMenu->Items()->Items(1)) MoveDown();
}

void TtvkGrid::ShowRowField()
{
  // Brings the table window of the selected row to the front and marks its field there. It does
  // nothing when no area is registered or the window is not found.
  if (FItemIndex < 0 || !tvkCore()->HasTableArea()) return;
  const TGridColumn& data = *Column(FItemIndex);
  TtvkTable* table = tvkCore()->TableArea()->FindTable(data.Table, data.Alias);
  if (!table) return;
  table->BringToFront();
  for (int i = 0; i < table->FieldList()->Count(); ++i)
    if (table->FieldList()->Items(i)->FieldName() == data.Field) table->CheckListBox()->SetItemIndex(i);
}

TtvkGrid::~TtvkGrid()
{
  if (tvkCore()->HasGrid() && tvkCore()->Grid() == this) tvkCore()->SetGrid(nullptr);
}

int TtvkGrid::AddColumn()
{
  // Rows and their data are held by pointer, so a TGridColumn stays where it is when FRows grows.
  auto row = std::make_unique<Row>();
  row->Data = std::make_unique<TGridColumn>();
  FRows.push_back(std::move(row));
  Invalidate();
  return RowCount() - 1;
}

void TtvkGrid::DeleteRow(int Index)
{
  FRows.erase(FRows.begin() + Index);
  // If the selection now lies past the end, it moves to the last row, or to -1 when the grid is
  // empty. Index itself must be valid.
  if (FItemIndex >= RowCount()) FItemIndex = RowCount() - 1;
  PlaceEditors();
  Invalidate();
}

void TtvkGrid::ClearRows()
{
  FRows.clear();
  FItemIndex = -1;
  PlaceEditors();
  Invalidate();
}

void TtvkGrid::UpdateColumn()
{
  // The texts must equal the entries of the editors' lists, because PlaceEditors finds the entry
  // by its text. Sort codes 1 and 2 give texts 1831 and 1832, group code 1 gives 1833, just as in
  // the constructor.
  const auto listText = [](int FirstKey, int Code) {
    return Code == 0 ? QString() : tvkTextById(FirstKey + Code);
  };
  for (auto& row : FRows) {
    const TGridColumn& data = *row->Data;
    row->Caption = data.Field;
    row->SubItems[0] = data.Visibl ? QString() : tvkTextById(1829);
    row->SubItems[1] = data.Where;
    row->SubItems[2] = listText(1830, data.Sort);
    row->SubItems[3] = tvkFunctionName(data.Func);
    row->SubItems[4] = listText(1832, data.Group);
  }
  // During a change by the user the editors are left alone; reloading them would disturb the one
  // being typed in.
  if (!FPlacing) PlaceEditors();
  Invalidate();
}

void TtvkGrid::SetItemIndex(int Value)
{
  // Values out of range become -1, which hides the editors.
  FItemIndex = Value >= 0 && Value < RowCount() ? Value : -1;
  PlaceEditors();
  ShowRowField();
  Invalidate();
}

void TtvkGrid::Exchange(int A, int B)
{
  std::swap(FRows[size_t(A)], FRows[size_t(B)]);
  UpdateColumn();
  // The selection follows the moved row, so repeated moves carry the same row on.
  SetItemIndex(B);
}

void TtvkGrid::MoveUp()
{
  if (CanMoveUp()) Exchange(FItemIndex, FItemIndex - 1);
}

void TtvkGrid::MoveDown()
{
  if (CanMoveDown()) Exchange(FItemIndex, FItemIndex + 1);
}

int TtvkGrid::RowHeight() const
{
  return Canvas()->TextHeight(QStringLiteral("Wg")) + 4;
}

void TtvkGrid::Resize()
{
  TCustomControl::Resize();
  int total = 0;
  for (int width : FColumnWidths)
    total += width;
  // Even a very narrow grid is counted as one pixel per column, so the scaled widths stay
  // positive.
  const int available = qMax(ColumnCount, Width() - 4);
  int used = 0;
  for (int i = 0; i < ColumnCount - 1; ++i) {
    // Columns keep their proportions: when a total of 500 grows to 600, a width of 100 becomes
    // 120.
    FColumnWidths[size_t(i)] =
        qMax(1, int(std::lround(double(FColumnWidths[size_t(i)]) * available / total)));
    used += FColumnWidths[size_t(i)];
  }
  // The last column takes what is left, which absorbs the rounding of the others.
  FColumnWidths[ColumnCount - 1] = qMax(1, available - used);
  PlaceEditors();
}

void TtvkGrid::Paint()
{
  TCanvas* canvas = Canvas();
  const int rowHeight = RowHeight();
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(ClientRect());
  canvas->Font()->Assign(Font());
  int x = 0;
  for (int c = 0; c < ColumnCount; ++c) {
    const int width = FColumnWidths[size_t(c)];
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(Rect(x, 0, x + width, rowHeight));
    canvas->TextOut(x + 3, 2, tvkTextById(1820 + c));
    for (int r = 0; r < RowCount(); ++r) {
      const int top = (r + 1) * rowHeight;
      canvas->Brush()->SetColor(r == FItemIndex ? clHighlight : clWindow);
      canvas->FillRect(Rect(x, top, x + width, top + rowHeight));
      // Column 0 shows the caption, column c the sub text c - 1.
      canvas->TextOut(x + 3, top + 2, c == 0 ? Caption(r) : SubText(r, c - 1));
    }
    canvas->Pen()->SetColor(clBtnFace);
    canvas->MoveTo(x + width - 1, 0);
    canvas->LineTo(x + width - 1, (RowCount() + 1) * rowHeight);
    x += width;
  }
}

void TtvkGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || Y >= RowHeight()) return;
  int border = 0;
  for (int c = 0; c < ColumnCount; ++c) {
    border += FColumnWidths[size_t(c)];
    // A border can be caught within 3 pixels on either side and resizes the column to its left.
    if (std::abs(X - border) <= 3) {
      FResizing = c;
      FResizeStart = X;
      FResizeWidth = FColumnWidths[size_t(c)];
      return;
    }
  }
}

void TtvkGrid::MouseMove(TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseMove(Shift, X, Y);
  if (FResizing < 0) return;
  // The width is computed from the start of the drag, not step by step. A column of 100 gripped at
  // 200 is 130 wide at 230; at 50 the result would be -50 and is held at 8.
  FColumnWidths[size_t(FResizing)] = qMax(8, FResizeWidth + X - FResizeStart);
  PlaceEditors();
  Invalidate();
}

void TtvkGrid::EndColumnResize(int Column, int Width)
{
  PlaceEditors();
  if (OnEndColumnResize) OnEndColumnResize(this, Column, Width);
}

void TtvkGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (FResizing >= 0) {
    const int column = FResizing;
    // The resize is over before the handler runs, and the release does not go on to select a row.
    FResizing = -1;
    EndColumnResize(column, FColumnWidths[size_t(column)]);
    return;
  }
  // The heading gives -1: with rows 20 high, Y = 45 gives 2 - 1, row 1. Clicks on the heading or
  // below the rows keep the selection.
  const int row = Y / RowHeight() - 1;
  if (row >= 0 && row < RowCount()) {
    SetItemIndex(row);
    SetFocus();
  }
  // The row under the mouse has been selected by now, so the menu's moves apply to it.
  if (Button == mbRight) {
    const TPoint p = ClientToScreen(Point(X, Y));
    FPopupMenu->Popup(p.X, p.Y);
  }
}

void tvkClassStartup()
{
  RegisterClasses({TComboBox::StaticClass(), TtvkEdit::StaticClass()});
}

void tvkClassShutdown()
{
  tvkFreeCore();
}

}  // namespace velmora
