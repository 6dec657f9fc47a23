// The data tree: what a report's expressions can refer to, on four tabs
// (datasets with their fields, report and system variables, the script
// library's functions by category, the script classes with their members).
// GetFieldName gives the text that dropping or choosing an entry inserts.
// The expression and variables editors embed its controls
// (vlxEmbedDataTree).
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "platform/widgets/Forms.h"

class QTreeWidgetItem;

class QDropEvent;
class QEvent;

namespace velmora {

class TCheckBox;
class TCustomEdit;
class TLabel;
class TPanel;
class TSplitter;
class TTreeNode;
class TTreeView;
class TvlxDesignerTabs;
class TvlxReport;
class TzsXMLDocument;
class TzsXMLItem;

// The insert text of a function declaration of the functions tab:
// "Copy(s: String; from, count: Integer): String" gives "Copy(,,)", a
// function without parameters ("Date: TDateTime") its name.
QString vlxFunctionInsertText(const QString& Declaration);

class TvlxDataTreeForm : public TForm {
  VELMORA_CLASS(TvlxDataTreeForm, TForm)

 public:
  explicit TvlxDataTreeForm(TComponent* AOwner);
  ~TvlxDataTreeForm() override;

  TvlxReport* Report() const { return FReport; }
  void SetReport(TvlxReport* Value) { FReport = Value; }

  // Refills the data and variables tabs.
  void UpdateItems();
  // Shows tab 0..3 (others are ignored); the functions and classes tabs
  // are filled the first time they show.
  void ShowTab(int Index);
  int GetActivePage() const;
  bool IsDataField() const { return GetActivePage() == 0; }
  // The text the selected entry inserts; empty when nothing insertable is
  // selected.
  QString GetFieldName() const;
  // On the data tab: the node of the dataset that is the designer's only
  // selected object.
  void UpdateSelection();
  // The tab shown (X) and the depth-first index of the active tree's top
  // node (Y): the editors that embed the tree keep it between two openings.
  TPoint GetLastPosition() const;
  // Shows the tab and scrolls its tree so that the node at that index is
  // on top.
  void SetLastPosition(const TPoint& Value);
  // Moves the tabs and the four panels into Parent (embedding) and lays
  // them out there.
  void SetControlsParent(TWinControl* Parent);
  void UpdateSize();
  void SetColor_(TColor Value);

  TvlxDesignerTabs* Tabs() const { return FTabs; }
  TPanel* DataPn = nullptr;
  TPanel* VariablesPn = nullptr;
  TPanel* FunctionsPn = nullptr;
  TPanel* ClassesPn = nullptr;
  TTreeView* DataTree = nullptr;
  TTreeView* VariablesTree = nullptr;
  TTreeView* FunctionsTree = nullptr;
  TTreeView* ClassesTree = nullptr;
  TPanel* CBPanel = nullptr;
  TCheckBox* InsFieldCB = nullptr;
  TCheckBox* InsCaptionCB = nullptr;
  TCheckBox* SortCB = nullptr;
  TPanel* NoDataPn = nullptr;
  TLabel* NoDataL = nullptr;
  TPanel* HintPanel = nullptr;
  TLabel* FunctionNameL = nullptr;
  TLabel* FunctionDescL = nullptr;

  // The aliases of the dataset nodes left collapsed, each followed by ","
  // (kept between two windows of a process).
  static QString& CollapsedDatasets();

 protected:
  void Resize() override;

 private:
  void FillData();
  void FillVariables();
  void FillFunctions();
  void FillClasses();
  void AddFunctions(TTreeNode* Parent, TzsXMLItem* Item);
  void BuildContents();
  QString CollapsedText() const;
  void TabChange(int Index);
  void SortClick(TObject* Sender);
  void ParentResize(TObject* Sender);
  void TreeDblClick(TObject* Sender);
  void FunctionsNodeClick(TObject* Sender, TTreeNode* Node);
  void ClassExpanded(QTreeWidgetItem* Item);
  TTreeView* ActiveTree() const;

  TvlxReport* FReport = nullptr;
  TvlxDesignerTabs* FTabs = nullptr;
  std::unique_ptr<TzsXMLDocument> FXML;
  // What the nodes refer to: the dataset of a data node; the XML item of
  // the contents on the functions and classes tabs.
  std::map<const TTreeNode*, void*> FDataRefs;
  std::map<const TTreeNode*, void*> FRefs;
  bool FUpdating = false;
  bool FOwnedByDesigner = false;
  bool FFirstTime = true;
  bool FFunctionsFilled = false;
  bool FClassesFilled = false;
};

// A data tree over Report whose controls live in Parent (the expression and
// variables editors); the window stays hidden and is owned by Owner.
TvlxDataTreeForm* vlxEmbedDataTree(TComponent* Owner, TWinControl* Parent, TvlxReport* Report);

// Inserts the text of Tree's selected entry at Edit's caret and focuses
// Edit; false when the entry inserts nothing.
bool vlxInsertFieldText(TvlxDataTreeForm* Tree, TCustomEdit* Edit);

// For an event filter: a drag over or a drop on the watched widget that
// comes from one of Tree's trees (a drag without a source counts by what it
// carries, a tree's own item data). Accept says whether the drag is taken
// (for the drop, with Dropped set: whether it inserted); the event is
// accepted or ignored by that and true returned. Other events and drags
// from elsewhere: false, the event untouched.
bool vlxFilterDataTreeDrag(const TvlxDataTreeForm* Tree, QEvent* Event,
                           const std::function<bool(const QDropEvent& Drop, bool Dropped)>& Accept);

// Entries of Tree dragged onto Edit are taken while the tree gives a text
// for them; a drop inserts that text at the caret (vlxInsertFieldText).
void vlxAcceptDataTreeDrops(TvlxDataTreeForm* Tree, TCustomEdit* Edit);

}  // namespace velmora
