// The report tree: the report's object hierarchy in a tree that keeps its
// selection in step with the designer's.
#pragma once

#include <vector>

#include "platform/widgets/Forms.h"

namespace velmora {

class TTreeNode;
class TTreeView;
class TvlxComponent;
class TvlxCustomDesigner;
class TvlxReport;

class TvlxReportTreeForm : public TForm {
  VELMORA_CLASS(TvlxReportTreeForm, TForm)

 public:
  // The designer owns the window and gives it its report.
  explicit TvlxReportTreeForm(TvlxCustomDesigner* ADesigner);

  // Refills the tree, expands it and selects the designer's selection.
  void UpdateItems();
  // Selects the node of the designer's first selected object (no event).
  void UpdateSelection();
  void SetColor_(TColor Value);
  // The object of a node (nullptr for none).
  TvlxComponent* ComponentOf(const TTreeNode* Node) const;
  TTreeNode* NodeOf(const TvlxComponent* Component) const;

  TTreeView* Tree = nullptr;
  // Fired after the user chose a node (the designer's selection then holds
  // just its object).
  TNotifyEvent OnSelectionChanged;

 protected:
  void DoShow() override;
  // Delete goes to the page workspace, which deletes the selection.
  void KeyDown(quint16& Key, TShiftState Shift) override;

 private:
  void AddObject(TvlxComponent* Obj, TTreeNode* Parent);
  void NodeClick(TObject* Sender, TTreeNode* Node);

  TvlxCustomDesigner* FDesigner;
  TvlxReport* FReport;
  // Parallel lists: the object at i has the node at i.
  std::vector<TvlxComponent*> FComponents;
  std::vector<TTreeNode*> FNodes;
  bool FUpdating = false;
};

}  // namespace velmora
