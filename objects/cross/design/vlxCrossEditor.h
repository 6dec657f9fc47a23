// The designer's dialog for a cross-tab: the data (a dataset and its fields
// for the database cross-tab, level counts for the one a script fills),
// fields arranged as rows, columns and cells, a function per cell level,
// a sort order and the subtotal switch per row and column level, the
// display options and the styles, with a preview of the cross-tab as it
// is edited. The dialog edits the object itself; Cancel gives it back the
// state it had when the dialog opened.
#pragma once

#include <QPoint>
#include <memory>

#include "designer/vlxDesignerCompEditors.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxCustomCrossView;
class TvlxDBCrossView;
class TvlxCustomDesigner;
class TvlxStyleSheet;
class TvlxStyles;

// A list of the dialog painted by the dialog itself, 16 pixels an item:
// the dataset's fields or the fields of the rows, the columns or the cells.
class TvlxCrossFieldList : public TPaintBox {
  VELMORA_CLASS(TvlxCrossFieldList, TPaintBox)

 public:
  explicit TvlxCrossFieldList(TComponent* AOwner);
  static constexpr int ItemHeight = 16;

  TStringList* Items() const { return FItems.get(); }
  // -1: nothing selected.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int Value);
  // The item at Y; -1 below the items.
  int ItemAt(int Y) const;
  // Whether items may be dragged out of the list.
  bool DragEnabled = true;

 private:
  std::unique_ptr<TStringList> FItems;
  int FItemIndex = -1;
};

class TvlxCrossEditorForm : public TForm {
  VELMORA_CLASS(TvlxCrossEditorForm, TForm)

 public:
  // The dialog for Cross; Designer opens the expression editor on a double
  // click on a structure item (none: nothing happens).
  TvlxCrossEditorForm(TComponent* AOwner, TvlxCustomCrossView* Cross, TvlxCustomDesigner* Designer);
  ~TvlxCrossEditorForm() override;

  void FormShow(TObject* Sender);
  // A cancelled dialog gives the object back its state from FormShow.
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void DatasetCBClick(TObject* Sender);
  // Dropping onto a list: within a structure list the selected item
  // changes places with the item under the point; between lists the item
  // leaves its list unless that is the field list and joins the target
  // unless that is the field list.
  void LBDragDrop(TvlxCrossFieldList* Target, TvlxCrossFieldList* Source, int X, int Y);
  // Selects the item under the pointer (clearing the other lists), starts
  // a drag, and on the rows and columns lists switches a level's subtotal
  // (x 119 .. 132) or opens the sort menu (x 184 .. 197).
  void LBMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Ends a drag over the list under the pointer; on the cells list opens
  // the function menu (x 184 .. 197).
  void LBMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // The expression editor on a structure item; a non-empty result replaces it.
  void LBDblClick(TObject* Sender);
  void LBPaint(TObject* Sender);
  // The twelve option check boxes into the object.
  void CBClick(TObject* Sender);
  void FuncMIClick(TObject* Sender);
  void SortMIClick(TObject* Sender);
  void SwapBClick(TObject* Sender);
  void DimensionsChange(TObject* Sender);
  void PaintBoxPaint(TObject* Sender);
  void StyleBClick(TObject* Sender);
  void StyleMIClick(TObject* Sender);
  // Asks for a name, stores the object's style under it and saves the
  // whole sheet into StyleSheetFile.
  void SaveStyleMIClick(TObject* Sender);

  // Applies the lists to the object (Sender nil for all of them), with the
  // field names as captions of the template memos when Captions is set.
  void ApplyLists(TObject* Sender, bool Captions);
  TvlxStyleSheet* StyleSheet() const { return FStyleSheet.get(); }
  // The style sheet the dialog saves: "crossstyles.xml" in the folder of
  // the host application, unless set otherwise.
  QString StyleSheetFile;
  // The menus' items, for what a person chooses.
  TPopupMenu *FuncMenu, *SortMenu, *StyleMenu;

  TGroupBox *DatasetGB, *DimensionsGB, *StructureGB, *OptionsGB;
  TComboBox* DatasetCB;
  TvlxCrossFieldList *FieldsLB, *RowsLB, *ColumnsLB, *CellsLB;
  TLabel *RowsL, *ColumnsL, *CellsL;
  TEdit *RowsE, *ColumnsE, *CellsE;
  TButton* SwapB;
  TCheckBox *TitleCB, *CornerCB, *ColumnHeaderCB, *RowHeaderCB, *ColumnTotalCB, *RowTotalCB, *AutoSizeCB,
      *BorderCB, *DownAcrossCB, *RepeatCB, *PlainCB, *JoinCB;
  TScrollBox* PreviewSB;
  TPaintBox* PaintBox;
  TButton* StyleB;
  TButton *OkB, *CancelB;

 private:
  // The structure lists filled from the object's field lists.
  void FillStructureLists();
  void BuildStyleMenu();
  // The list under a point of the screen; nullptr.
  TvlxCrossFieldList* ListAt(QPoint Global) const;
  std::vector<TvlxCrossFieldList*> Lists() const;
  void PaintLevelList(TvlxCrossFieldList& List);
  void DrawDropDown(TCanvas& Canvas, int Top);

  TvlxCustomCrossView* FCross;
  TvlxCustomDesigner* FDesigner;
  std::unique_ptr<TvlxDBCrossView, TObjectFree> FTempCross;
  std::unique_ptr<TvlxStyleSheet, TObjectFree> FStyleSheet;
  QStringList FFuncNames;
  QStringList FSortNames;
  TvlxCrossFieldList* FCurList = nullptr;
  TvlxCrossFieldList* FDragSource = nullptr;
  bool FUpdating = false;
};

// The built-in style sheet of the dialog (used without "crossstyles.xml").
QByteArray vlxCrossBuiltInStyles();

// The component editor of both cross-tabs: the dialog on a double click.
class TvlxCrossEditor : public TvlxViewEditor {
  VELMORA_CLASS(TvlxCrossEditor, TvlxViewEditor)

 public:
  bool Edit() override;
  bool HasEditor() override { return true; }
};

// Registers the editor for both cross-tab classes (once per registry).
void vlxCrossEditorStartup();

}  // namespace velmora
