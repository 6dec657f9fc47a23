// The query builder's model controls: the table area with its table windows
// and links, the field lists of the windows, the table list and the grid of
// chosen fields. The model they hold is what TtvkCore generates SQL from and
// stores as the model text.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "data/querybuilder/tvkEngine.h"
#include "platform/widgets/Buttons.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TtvkGrid;
class TtvkTable;
class TtvkTableArea;

// One grid row's data: a chosen field and what the SQL does with it.
struct TGridColumn {
  QString Table;  // table name
  QString Alias;  // table alias
  QString Field;  // field name, quoted form
  bool Visibl = true;
  QString Where;
  int Sort = 0;   // 0 none, 1 ascending, 2 descending
  int Func = 0;   // 0 none, 1 AVG, 2 COUNT, 3 MAX, 4 MIN, 5 SUM
  int Group = 0;  // 0 none, 1 grouping
};

// "AVG" ... "SUM" for the function codes 1..5, empty for 0.
QString tvkFunctionName(int Func);

// A link between a field of one table window and a field of another.
class TtvkLink : public TCollectionItem {
  VELMORA_CLASS(TtvkLink, TCollectionItem)

 public:
  explicit TtvkLink(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}
  // Clears Linked of both fields.
  ~TtvkLink() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(JoinOperator).Default(0);
    VELMORA_PROP(JoinType).Default(0);
  }

  TtvkTableArea* Area() const;
  TtvkTable* SourceTable() const { return FSourceTable; }
  TtvkField* SourceField() const { return FSourceField; }
  TtvkTable* DestTable() const { return FDestTable; }
  TtvkField* DestField() const { return FDestField; }
  // Sets both ends and marks both fields linked.
  void Connect(TtvkTable* SourceTable, TtvkField* SourceField, TtvkTable* DestTable, TtvkField* DestField);
  int JoinOperator() const { return FJOp; }
  void SetJoinOperator(int Value);
  int JoinType() const { return FJType; }
  void SetJoinType(int Value);
  bool Selected() const { return FSelected; }
  void SetSelected(bool Value) { FSelected = Value; }

  // The points where the link leaves the source window and enters the
  // destination window, in the area's client coordinates.
  void GetEndPoints(TPoint& Source, TPoint& Dest) const;
  void Draw(TCanvas* Canvas) const;
  // Whether (X, Y) lies within 6 pixels of the line between the end points.
  bool HitTest(int X, int Y) const;

 private:
  TtvkField* FDestField = nullptr;
  TtvkTable* FDestTable = nullptr;
  int FJOp = 0;
  int FJType = 0;
  bool FSelected = false;
  TtvkField* FSourceField = nullptr;
  TtvkTable* FSourceTable = nullptr;
};

class TtvkLinkList : public TOwnedCollection {
  VELMORA_CLASS(TtvkLinkList, TOwnedCollection)

 public:
  explicit TtvkLinkList(TtvkTableArea* AArea = nullptr);
  TtvkLink* Add() { return static_cast<TtvkLink*>(TCollection::Add()); }
  TtvkLink* Items(int Index) const { return static_cast<TtvkLink*>(TCollection::Items(Index)); }
};

// The field list of a table window: one checkable row per field.
class TtvkCheckListBox : public TCheckListBox {
  VELMORA_CLASS(TtvkCheckListBox, TCheckListBox)

 public:
  explicit TtvkCheckListBox(TComponent* AOwner);
  TtvkTable* Table() const;
  // Checks or unchecks the field at Index and handles it as a user's click.
  void CheckField(int Index, bool Value);
  // The row at a point of the list, -1 when none.
  int ItemAtPos(int X, int Y) const;
  // Where a field dragged from another table window would be linked: the
  // field list and row under a screen point, when the link is allowed.
  static TtvkCheckListBox* DropTargetAt(TPoint Screen, const TtvkCheckListBox* Source, int SourceRow,
                                        int& Row);

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void ClickCheck(TObject* Sender);
  int FDragRow = -1;
  bool FDragging = false;
  TPoint FDragStart;
  void FieldChecked(int Index);
  std::vector<bool> FLastStates;
};

// A table placed on the area: caption strip, close and minimise buttons,
// the field list.
class TtvkTable : public TCustomPanel {
  VELMORA_CLASS(TtvkTable, TCustomPanel)

 public:
  explicit TtvkTable(TComponent* AOwner);
  // Removes the grid rows and links of this window and leaves the area.
  ~TtvkTable() override;

  TtvkTableArea* Area() const;
  const QString& TableName() const { return FTableName; }
  // Stores the name and gives the window a new alias on the area.
  void SetTableName(const QString& Value);
  const QString& AliasName() const { return FAliasName; }
  TtvkFieldList* FieldList() const { return FFieldList.get(); }
  TtvkCheckListBox* CheckListBox() const { return FCheckListBox; }
  // The field at the list's item index, nil when none.
  TtvkField* SellectedField() const;
  // Fills the field list control from FieldList.
  void FillFieldList();
  // Minimises the window to its caption, or restores the height it had.
  void Minimize();
  TSpeedButton* ButtonClose() const { return FButtonClose; }
  TSpeedButton* ButtonMinimize() const { return FButtonMinimize; }
  int CaptionHeight() const;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  void LayoutChildren();
  void ButtonClick(TObject* Sender);

  QString FAliasName;
  TSpeedButton* FButtonClose = nullptr;
  TSpeedButton* FButtonMinimize = nullptr;
  TtvkCheckListBox* FCheckListBox = nullptr;
  std::unique_ptr<TtvkFieldList> FFieldList;
  int FOldHeight = 0;
  QString FTableName;
  bool FDragging = false;
  TPoint FDragStart;
};

// The scrolling area that holds the table windows (in insertion order) and
// the links between them.
class TtvkTableArea : public TScrollBox {
  VELMORA_CLASS(TtvkTableArea, TScrollBox)

 public:
  explicit TtvkTableArea(TComponent* AOwner);
  ~TtvkTableArea() override;

  int TableCount() const { return int(FTables.size()); }
  TtvkTable* Tables(int Index) const { return FTables.at(size_t(Index)); }
  int IndexOfTable(const TtvkTable* Table) const;
  TtvkLinkList* LinkList() const { return FLinkList.get(); }

  // A new window at (X, Y) for the table, its alias and its fields.
  TtvkTable* InsertTable(int X, int Y, const QString& Name);
  // The same at the cascade position, which then moves 15 pixels on.
  TtvkTable* InsertTable(const QString& Name);
  TtvkTable* FindTable(const QString& AName, const QString& AAlias) const;
  // Whether the two fields may be linked.
  bool CompareFields(int TableID1, int FIndex1, int TableID2, int FIndex2) const;
  // Adds a link with operator 0 and type 0 and repaints.
  TtvkLink* AddLink(TtvkTable* SourceTable, TtvkField* SourceField, TtvkTable* DestTable,
                    TtvkField* DestField);
  // Frees every link that starts or ends at the window.
  void RemoveLinksOf(const TtvkTable* Table);
  // The first link under (X, Y), nil when none.
  TtvkLink* LinkAt(int X, int Y) const;
  // Makes Link the only selected one (nil: none).
  void SelectLink(TtvkLink* Link);
  // The alias for a new window of the table: its first character, or that
  // character followed by the first free number.
  virtual QString MakeTableAlias(const QString& TableName) const;
  int InstX() const { return FInstX; }
  int InstY() const { return FInstY; }
  // Repaints the links.
  void UpdateLinks();

 protected:
  bool WidgetEvent(QWidget* Source, QEvent* Event) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  friend class TtvkTable;
  void TableDestroyed(TtvkTable* Table);

  void LinkMenuClick(TObject* Sender);

  std::vector<TtvkTable*> FTables;
  std::unique_ptr<TtvkLinkList> FLinkList;
  TPopupMenu* FLinkMenu = nullptr;
  int FInstX = 15;
  int FInstY = 15;
};

// The list of the tables the engine offers; a double click places one.
class TtvkTableListBox : public TListBox {
  VELMORA_CLASS(TtvkTableListBox, TListBox)

 public:
  explicit TtvkTableListBox(TComponent* AOwner);
  TtvkTableArea* TableArea() const { return FTableArea; }
  void SetTableArea(TtvkTableArea* Value) { FTableArea = Value; }
  void DblClick() override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  TtvkTableArea* FTableArea = nullptr;
  int FDragRow = -1;
};

// An edit with an optional button at its right end (the grid's condition
// editor shows none).
class TtvkEdit : public TEdit {
  VELMORA_CLASS(TtvkEdit, TEdit)

 public:
  explicit TtvkEdit(TComponent* AOwner);

  bool ShowButton() const { return FShowButton; }
  // The text ends before the button while it is shown.
  void SetShowButton(bool Value);
  TSpeedButton* Button() const { return FButton; }
  TNotifyEvent OnButtonClick;

 protected:
  void Resize() override;

 private:
  // Focuses the edit, then tells OnButtonClick.
  void ButtonClick(TObject* Sender);

  TPanel* FPanel;
  TSpeedButton* FButton;
  bool FShowButton = false;
};

// The end of a column resize in the grid: the column and its new width.
using TtvkEndColumnResizeEvent = TMethodPtr<void(TObject* Sender, int Column, int Width)>;

// The grid of chosen fields: one row per field, captioned with the field,
// with the sub-texts Visible, Where, Sort, Function and Group.
class TtvkGrid : public TCustomControl {
  VELMORA_CLASS(TtvkGrid, TCustomControl)

 public:
  explicit TtvkGrid(TComponent* AOwner);
  ~TtvkGrid() override;

  static constexpr int ColumnCount = 6;

  // Adds a row with empty texts and a new record; returns its index.
  int AddColumn();
  int RowCount() const { return int(FRows.size()); }
  TGridColumn* Column(int Row) const { return FRows.at(size_t(Row))->Data.get(); }
  const QString& Caption(int Row) const { return FRows.at(size_t(Row))->Caption; }
  const QString& SubText(int Row, int Index) const
  {
    return FRows.at(size_t(Row))->SubItems.at(size_t(Index));
  }
  void DeleteRow(int Row);
  void ClearRows();
  // Refreshes every row's caption and sub-texts from its record.
  void UpdateColumn();
  int ItemIndex() const { return FItemIndex; }
  // Selects a row: the in-place editors move over it and show its texts,
  // and its table window comes to the front with the field selected.
  void SetItemIndex(int Value);
  bool CanMoveUp() const { return FItemIndex > 0; }
  bool CanMoveDown() const { return FItemIndex >= 0 && FItemIndex < RowCount() - 1; }
  void MoveUp();
  void MoveDown();
  int ColumnWidth(int Index) const { return FColumnWidths.at(size_t(Index)); }
  int RowHeight() const;

  // The in-place editors of the columns Visible, Where, Sort, Function and
  // Group: a change writes the selected row's sub-text and record.
  TComboBox* VisibleList() const { return FVisibleList; }
  TtvkEdit* WhereEditor() const { return FWhereEditor; }
  TComboBox* SortList() const { return FSortList; }
  TComboBox* FunctionList() const { return FFunctionList; }
  TComboBox* GroupList() const { return FGroupList; }
  // "Move up" and "Move down", enabled for a selected row that is not the
  // first / not the last.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  TtvkEndColumnResizeEvent OnEndColumnResize;

 protected:
  // A column border in the header dragged and let go: the editors follow,
  // then OnEndColumnResize is told.
  virtual void EndColumnResize(int Column, int Width);
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  struct Row {
    QString Caption;
    std::array<QString, 5> SubItems;
    std::unique_ptr<TGridColumn> Data;
  };
  void Exchange(int A, int B);
  TComboBox* AddList(std::initializer_list<QString> Items);
  // Places the editors over the selected row (hides them without one) and
  // sets the menu's items.
  void PlaceEditors();
  void EditorChange(TObject* Sender);
  void MenuClick(TObject* Sender);
  // The selected row's table window to the front, its field selected.
  void ShowRowField();

  std::vector<std::unique_ptr<Row>> FRows;
  TComboBox* FVisibleList;
  TtvkEdit* FWhereEditor;
  TComboBox* FSortList;
  TComboBox* FFunctionList;
  TComboBox* FGroupList;
  TPopupMenu* FPopupMenu;
  bool FPlacing = false;
  // The column whose right border is dragged (-1: none), where the drag
  // started and the width it had.
  int FResizing = -1;
  int FResizeStart = 0;
  int FResizeWidth = 0;
  std::array<int, ColumnCount> FColumnWidths{120, 60, 120, 80, 80, 80};
  int FItemIndex = -1;
};

// Start-up: the combo box and TtvkEdit in the class registry (the grid's
// editors are found by name); shutdown frees the core instance.
void tvkClassStartup();
void tvkClassShutdown();

}  // namespace velmora
