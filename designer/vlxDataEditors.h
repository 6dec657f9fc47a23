// The dialogs that bind a report to its data: the variables editor (the
// report's variables in categories, each with an expression), the lines
// editor, the group and data band editors, the report-data dialog (which
// datasets, or which stored connection, the report uses) and the aliases
// editor of a database dataset; and the list operations they are built on.
//
// Each dialog edits copies or its own controls and writes the report only
// when it closes with OK.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"
#include "platform/widgets/vlxCtrls.h"

namespace velmora {

class TvlxCustomDBDataSet;
class TvlxCustomDesigner;
class TvlxDataTreeForm;
class TPanel;
class TSplitter;
class TvlxDataBand;
class TvlxGroupHeader;
class TvlxReport;
class TvlxVariables;

// ---- list operations ----------------------------------------------------------------

// Prefix followed by the smallest number from 1 for which Taken is false.
QString vlxFreeName(const QString& Prefix, const std::function<bool(const QString&)>& Taken);

// One line per item: a category as its name without the blank, a variable
// as its name with one blank before it.
QStringList vlxVariablesToLines(const TvlxVariables& Variables);
// Rebuilds Variables from such lines: blank lines are skipped, an indented
// line is a variable, any other a category; each name keeps its value from
// Source (an empty text when Source lacks it); a name met twice is kept
// at its first place.
void vlxVariablesFromLines(const QStringList& Lines, const TvlxVariables& Source, TvlxVariables& Variables);

// One entry of the aliases editor.
struct TvlxAliasEntry {
  QString Alias;
  QString Field;
  bool Checked = true;
  bool operator==(const TvlxAliasEntry&) const = default;
};

// The entries of FieldAliases lines "Field=Alias" ("-Field" unchecked).
std::vector<TvlxAliasEntry> vlxAliasEntries(const QStringList& FieldAliases);
// Every field, all checked: a field that has a line of exactly its name
// among FieldAliases keeps that alias, any other field is its own alias.
std::vector<TvlxAliasEntry> vlxUpdatedAliasEntries(const QStringList& FieldAliases,
                                                   const QStringList& Fields);
// The FieldAliases lines of the entries, in order.
QStringList vlxAliasLines(const std::vector<TvlxAliasEntry>& Entries);

// ---- lines editor -------------------------------------------------------------------

class TvlxStringsEditorForm : public TForm {
  VELMORA_CLASS(TvlxStringsEditorForm, TForm)

 public:
  explicit TvlxStringsEditorForm(TComponent* AOwner);
  void MemoKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  TMemo* Memo;
  TButton *OkB, *CancelB;
};

// ---- variables editor ---------------------------------------------------------------

class TvlxVarEditorForm : public TForm {
  VELMORA_CLASS(TvlxVarEditorForm, TForm)

 public:
  TvlxVarEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer);
  ~TvlxVarEditorForm() override;

  TvlxVariables* Variables() const { return FVariables.get(); }
  TTreeNode* Root() const { return VarTree->GetFirstNode(); }

  // Selecting a node: a variable's expression goes into the memo.
  void Select(TTreeNode* Node);
  void NewCategoryBClick(TObject* Sender);
  void NewVarBClick(TObject* Sender);
  // Starts editing the selected node's name in place (not the root's).
  void EditBClick(TObject* Sender);
  // Whether a name is being edited in place.
  bool Editing() const { return FEdit && FEdit->property("open").toBool(); }
  void DeleteBClick(TObject* Sender);
  void EditListBClick(TObject* Sender);
  void LoadBClick(TObject* Sender);
  void SaveBClick(TObject* Sender);
  void OkBClick(TObject* Sender);
  void CancelBClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void VarTreeNodeClick(TObject* Sender, TTreeNode* Node);
  void ExprMemoChange(TObject* Sender);

  TToolBar* ToolBar;
  TToolButton *NewCategoryB, *NewVarB, *EditB, *DeleteB, *EditListB, *LoadB, *SaveB, *CancelB, *OkB;
  TTreeView* VarTree;
  TLabel* ExprL;
  TMemo* ExprMemo;
  // Right of Splitter2: the data tree's controls; Splitter1 sizes the memo.
  TPanel* Panel;
  TSplitter *Splitter1, *Splitter2;
  TvlxDataTreeForm* DataTree() const { return FDataTree; }
  // The data tree's tab and top node between two openings of the dialog.
  static TPoint& LastPosition();

 protected:
  // The window's layout comes back from the report's settings store and
  // goes there again, with the memo's height ("Split1Pos") and the data
  // tree's width ("Split2Pos").
  void DoShow() override;
  void DoHide() override;

 private:
  // Rebuilds the tree from the copy and selects the root.
  void BuildTree();
  void UpdateRootCaption();
  bool IsCategory(TTreeNode* Node) const { return Node && Node->Parent() == Root() && FHasCategories; }
  // The category node the new variable goes to.
  TTreeNode* TargetCategory() const;
  TTreeNode* FindNode(TTreeNode* Parent, const QString& Text) const;
  // Inserts the data tree's text at the memo's caret.
  void DataTreeDblClick(TObject* Sender);
  // The in-place edit of a node's name ended with a new text: the item of
  // the old name takes it, unless another item has it ("Duplicate name")
  // or it is empty; then the node keeps its old text.
  void NodeEdited(const QString& Text);

  TvlxReport* FReport;
  TTreeNode* FEditedNode = nullptr;
  QString FEditedText;
  // The in-place edit while it is open.
  QPointer<QObject> FEdit;
  TvlxDataTreeForm* FDataTree = nullptr;
  std::unique_ptr<TvlxVariables> FVariables;
  bool FUpdating = false;
  bool FHasCategories = false;
  QString FCurrentVariable;
};

// ---- group editor -------------------------------------------------------------------

class TvlxGroupEditorForm : public TForm {
  VELMORA_CLASS(TvlxGroupEditorForm, TForm)

 public:
  TvlxGroupEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer);

  TvlxGroupHeader* GroupHeader = nullptr;

  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void ModeClick(TObject* Sender);
  void DataSetCBChange(TObject* Sender);
  void ExpressionEButtonClick(TObject* Sender);

  TGroupBox *BreakOnL, *OptionsL;
  TRadioButton *DataFieldRB, *ExpressionRB;
  TComboBox *DataSetCB, *DataFieldCB;
  TvlxComboEdit* ExpressionE;
  TCheckBox *KeepGroupTogetherCB, *StartNewPageCB, *OutlineCB, *DrillCB, *ResetCB;
  TButton *OkB, *CancelB;

 private:
  TvlxCustomDesigner* FDesigner;
  TvlxReport* FReport = nullptr;
};

// ---- data band editor ---------------------------------------------------------------

class TvlxDataBandEditorForm : public TForm {
  VELMORA_CLASS(TvlxDataBandEditorForm, TForm)

 public:
  explicit TvlxDataBandEditorForm(TComponent* AOwner);

  TvlxDataBand* DataBand = nullptr;

  void FormShow(TObject* Sender);
  // OK refuses a record count that is no number from 0 to 32767 and then
  // writes nothing.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void DatasetsLBClick(TObject* Sender);
  void DatasetsLBDblClick(TObject* Sender);

  TLabel *SelectL, *RecordsL;
  TListBox* DatasetsLB;
  TEdit* RecordsE;
  TButton *OkB, *CancelB;
};

// ---- report-data dialog -------------------------------------------------------------

class TvlxReportDataForm : public TForm {
  VELMORA_CLASS(TvlxReportDataForm, TForm)

 public:
  // Standalone: the list offers the stored connections instead of datasets.
  TvlxReportDataForm(TComponent* AOwner, TvlxReport* Report, bool Standalone);

  TvlxReport* Report() const { return FReport; }
  bool Standalone() const { return FStandalone; }

  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormResize(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  // In standalone mode at most one entry stays checked.
  void DatasetsLBClickCheck(TObject* Sender);

  TCheckListBox* DatasetsLB;
  TButton *OkB, *CancelB;

 private:
  TvlxReport* FReport;
  bool FStandalone;
  int FLastChecked = -1;
};

// ---- aliases editor -----------------------------------------------------------------

class TvlxAliasesEditorForm : public TForm {
  VELMORA_CLASS(TvlxAliasesEditorForm, TForm)

 public:
  explicit TvlxAliasesEditorForm(TComponent* AOwner);

  TvlxCustomDBDataSet* DataSet = nullptr;

  // The entries as the list shows them (checks taken from the list).
  std::vector<TvlxAliasEntry> Entries() const;

  void FormShow(TObject* Sender);
  // OK: the dataset alias first; a blank one is refused by the dataset and
  // then nothing is written and the dialog stays open.
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void ResetBClick(TObject* Sender);
  void UpdateBClick(TObject* Sender);
  // Edits the selected entry's alias in place; an empty alias becomes the
  // field name.
  void EditAlias();
  bool Editing() const { return FEdit && FEdit->property("open").toBool(); }
  // The list's rows: their number, check boxes and the selected one (-1).
  int AliasCount() const;
  bool AliasChecked(int Index) const;
  void SetAliasChecked(int Index, bool Value);
  int AliasIndex() const;
  void SetAliasIndex(int Index);

  TLabel *DSAliasL, *AliasesL, *HintL;
  TEdit* DSAliasE;
  // Report-style: the alias and the field name in two columns.
  TTreeView* AliasesLV;
  TButton *ResetB, *UpdateB, *OkB, *CancelB;

 private:
  void ShowEntries(const std::vector<TvlxAliasEntry>& Entries);
  // The dataset's field names, read with its aliases emptied for the moment.
  QStringList FieldNames() const;

  std::vector<TvlxAliasEntry> FEntries;
  QPointer<QObject> FEdit;
};

}  // namespace velmora
