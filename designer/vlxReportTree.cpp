/*
 * Shows a report's objects as tree nodes and translates between the two by position in a pair of
 * parallel lists. UpdateItems empties the lists and the tree, then AddObject walks the report
 * recursively and appends a matching object and node for what it lists. A node click replaces the
 * designer's selection, while UpdateSelection goes the other way and marks the node of the first
 * selected object. FUpdating is raised while code changes the tree, so node events arriving then
 * do not write back to the selection. The lists hold bare pointers, so the tree has to be refilled
 * after objects are deleted.
 */
#include "designer/vlxReportTree.h"

#include <QTreeWidget>
#include <algorithm>

#include "core/vlxBands.h"
#include "core/vlxClass.h"
#include "core/vlxContracts.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxView.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxWorkspaceController.h"
#include "platform/base/Finally.h"
#include "platform/widgets/ComCtrls.h"

namespace velmora {

namespace {

// The object images of the kinds the tree knows itself.
int ImageOf(const TvlxComponent* Obj)
{
  if (dynamic_cast<const TvlxReport*>(Obj)) return 34;
  if (dynamic_cast<const TvlxReportPage*>(Obj)) return 35;
  if (dynamic_cast<const TvlxDialogPage*>(Obj)) return 36;
  if (dynamic_cast<const TvlxDataPage*>(Obj)) return 37;
  if (dynamic_cast<const TvlxBand*>(Obj)) return 40;
  // The casts above also accept derived classes, but the registry is asked for the exact class. -1
  // means that there is no registry or no entry.
  const TvlxObjectItem* item =
      vlxObjectRegistry() ? vlxObjectRegistry()->FindExact(Obj->ClassType()) : nullptr;
  return item ? item->ButtonImageIndex : -1;
}

// While the designer shows a page its views are the page's children; the
// tree lists each under the horizontal band it lies on (the band whose
// height holds its top; of two overlapping bands the later one), as they
// belong when the report runs.
TvlxBand* ReportTreeBandUnder(const TvlxComponent* Page, const TvlxComponent* View)
{
  // The loop runs to the end, so a later match replaces an earlier one. With bands at 0 to 40 and
  // 40 to 80, a view at 40 meets both (40 < 40.0001) and goes to the second if that comes later.
  TvlxBand* found = nullptr;
  const Extended top = View->AbsTop();
  for (TvlxComponent* c : Page->Objects()) {
    auto* band = dynamic_cast<TvlxBand*>(c);
    if (!band || band->Vertical()) continue;
    if (top >= band->Top() - 0.0001 && top < band->Top() + band->Height() + 0.0001) found = band;
  }
  return found;
}

}  // namespace

TvlxReportTreeForm::TvlxReportTreeForm(TvlxCustomDesigner* ADesigner)
    : TForm(ADesigner), FDesigner(ADesigner), FReport(ADesigner->Report())
{
  SetName(QStringLiteral("vlxReportTreeForm"));
  SetCaption(vlxTextById(2200));
  SetBounds(0, 0, 200, 400);
  Tree = new TTreeView(this);
  Tree->SetName(QStringLiteral("Tree"));
  Tree->SetParent(this);
  Tree->SetAlign(alClient);
  Tree->TreeWidget()->setRootIsDecorated(false);
  Tree->TreeWidget()->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Tree->SetOnNodeClick(TTVChangedEvent(this, &TvlxReportTreeForm::NodeClick));
  SetKeyPreview(true);
}

void TvlxReportTreeForm::KeyDown(quint16& Key, TShiftState Shift)
{
  auto* designer = dynamic_cast<TvlxDesignerForm*>(FDesigner);
  if (Key == VK_DELETE && designer && designer->Page()) {
    designer->Workspace()->Controller()->KeyDown(Key, Shift);
    Key = 0;
    // The lists may still point at the deleted objects, so they are rebuilt at once.
    UpdateItems();
    return;
  }
  TForm::KeyDown(Key, Shift);
}

void TvlxReportTreeForm::DoShow()
{
  TForm::DoShow();
  UpdateItems();
}

void TvlxReportTreeForm::SetColor_(TColor Value)
{
  Tree->SetColor(Value);
  UpdateItems();
}

void TvlxReportTreeForm::AddObject(TvlxComponent* Obj, TTreeNode* Parent)
{
  TTreeNode* node = Tree->AddChild(Parent, Obj == FReport ? QStringLiteral("Report") : Obj->Name());
  node->SetImageIndex(ImageOf(Obj));
  // The pair is stored before the children are visited, because NodeOf(band) below must find a
  // band's node when its views are added.
  FComponents.push_back(Obj);
  FNodes.push_back(node);
  const bool dataPage = dynamic_cast<TvlxDataPage*>(Obj) != nullptr;
  const bool reportPage = dynamic_cast<TvlxReportPage*>(Obj) != nullptr;
  for (TvlxComponent* child : Obj->Objects()) {
    // A data page lists only its datasets and databases.
    if (dataPage && !dynamic_cast<TvlxDialogComponent*>(child)) continue;
    if (dynamic_cast<TvlxDataPage*>(child) && !vlxCheckOp(FReport, drDontEditInternalDatasets)) continue;
    // A view lying on a band comes with that band.
    if (reportPage && dynamic_cast<TvlxView*>(child) && ReportTreeBandUnder(Obj, child)) continue;
    AddObject(child, node);
    // The page's loop skipped these views by the same test, so each appears once. A view outside
    // the bands stays directly under the page.
    if (auto* band = dynamic_cast<TvlxBand*>(child); band && reportPage)
      for (TvlxComponent* view : Obj->Objects())
        if (dynamic_cast<TvlxView*>(view) && ReportTreeBandUnder(Obj, view) == band)
          AddObject(view, NodeOf(band));
  }
}

void TvlxReportTreeForm::UpdateItems()
{
  FUpdating = true;
  TFinally done([this] { FUpdating = false; });
  FComponents.clear();
  FNodes.clear();
  Tree->ClearNodes();
  AddObject(FReport, nullptr);
  Tree->FullExpand();
  // Keep this last: once it selects a node, UpdateSelection lowers FUpdating on its return.
  UpdateSelection();
}

void TvlxReportTreeForm::UpdateSelection()
{
  const TList* selected = FDesigner->SelectedObjects();
  if (selected->Count() == 0) return;
  TTreeNode* node = NodeOf(static_cast<TvlxComponent*>(selected->Items(0)));
  if (!node) return;
  FUpdating = true;
  TFinally done([this] { FUpdating = false; });
  Tree->SetSelected(node);
  Tree->MakeVisible(node);
}

TvlxComponent* TvlxReportTreeForm::ComponentOf(const TTreeNode* Node) const
{
  const auto at = std::find(FNodes.begin(), FNodes.end(), Node);
  return at == FNodes.end() ? nullptr : FComponents[size_t(at - FNodes.begin())];
}

TTreeNode* TvlxReportTreeForm::NodeOf(const TvlxComponent* Component) const
{
  const auto at = std::find(FComponents.begin(), FComponents.end(), Component);
  return at == FComponents.end() ? nullptr : FNodes[size_t(at - FComponents.begin())];
}

void TvlxReportTreeForm::NodeClick(TObject*, TTreeNode* Node)
{
  if (FUpdating) return;
  TList* selected = FDesigner->SelectedObjects();
  selected->Clear();
  // A node without an object leaves the selection empty, and the event still fires.
  if (TvlxComponent* c = ComponentOf(Node)) selected->Add(c);
  if (OnSelectionChanged) OnSelectionChanged(this);
}

}  // namespace velmora
