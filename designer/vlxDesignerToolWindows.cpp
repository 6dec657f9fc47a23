/*
 * Creates the data tree and the report tree, docks them and connects them with the designer form,
 * the code editor and the page workspace. Two event filters do the work that belongs to other
 * widgets: one turns drags from the data tree into inserted text or a drop on the page, the other
 * ties floating windows to the designer window. Selection changes run both ways between the report
 * tree and the form, with the sender passed along so that the tree is not updated by its own
 * change. The menu entries exist only after AddViewItems.
 */
#include "designer/vlxDesignerToolWindows.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTreeWidget>
#include <QWindow>

#include "core/vlxClass.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "designer/vlxCodePage.h"
#include "designer/vlxDataTree.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerInsp.h"
#include "designer/vlxReportTree.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxSyntaxMemo.h"
#include "designer/vlxWatchForm.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/StdCtrls.h"
#include "preview/vlxDock.h"

namespace velmora {

namespace {

// Docks a tool window into Site, filling what the site leaves free.
void DockToolWindow(TvlxDockSite* Site, TForm* Window)
{
  TControl* control = Window;
  // When the site does not take the window by docking, it becomes the plain parent, so the window
  // ends up inside the site either way.
  if (!Site->DockDrop(control)) control->SetParent(Site);
  control->SetAlign(alClient);
  control->SetVisible(true);
}

}  // namespace

// Drags of data-tree entries over the code editor and the page workspace:
// accepted while the data tree gives a text for its selected entry.
class TvlxDesignerToolWindows::TDropFilter : public QObject {
 public:
  TDropFilter(TvlxDesignerToolWindows* Owner, QWidget* Code, QWidget* Workspace)
      : FOwner(Owner), FCode(Code), FWorkspace(Workspace)
  {
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override
  {
    // One filter serves both targets, and the watched widget tells which of them the drag is over.
    const bool onCode = Watched == FCode;
    const bool taken =
        vlxFilterDataTreeDrag(FOwner->DataTree(), Event, [&](const QDropEvent& Drop, bool Dropped) {
          const QPoint at = Drop.position().toPoint();
          // A drop carries out the insertion and reports whether it worked. A move over the editor
          // only asks whether there is a text to insert, and a move over the page asks the
          // controller whether it would accept the entry there.
          if (Dropped) return onCode ? FOwner->InsertIntoCode() : FOwner->DropOnWorkspace(at.x(), at.y());
          return onCode ? !FOwner->DataTree()->GetFieldName().isEmpty() : DragOverWorkspace(at);
        });
    return taken || QObject::eventFilter(Watched, Event);
  }

 private:
  // Defined further down, after DataTreeDrag, which it needs.
  bool DragOverWorkspace(const QPoint& At) const;

  TvlxDesignerToolWindows* FOwner;
  QWidget* FCode;
  QWidget* FWorkspace;
};

// A tool window or tool bar that shows as a window of its own gets the
// designer window as transient parent before it shows: the window system
// keeps it above the designer window, and only above it.
class TvlxDesignerToolWindows::TAboveFilter : public QObject {
 public:
  explicit TAboveFilter(QWidget* Designer) : FDesigner(Designer) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override
  {
    // KeepAboveDesigner installs this filter on widgets only, so the cast holds.
    auto* w = static_cast<QWidget*>(Watched);
    // A docked window is a child widget and is passed over; once it floats, its next show event
    // brings it here.
    if (Event->type() == QEvent::Show && w->isWindow()) {
      // Asking for the id makes Qt create the native window. Without it windowHandle() may still
      // be null on the next line.
      w->winId();
      w->windowHandle()->setTransientParent(FDesigner->window()->windowHandle());
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  QWidget* FDesigner;
};

namespace {

// Describes the selected entry and the two insert check boxes as they stand at the call. Hovering
// and dropping both build their drag here, so the workspace judges them by the same data.
TvlxWorkspaceDrag DataTreeDrag(TvlxDataTreeForm* Tree)
{
  TvlxWorkspaceDrag drag;
  drag.Kind = TvlxWorkspaceDrag::dkDataTree;
  drag.FieldName = Tree->GetFieldName();
  drag.IsDataField = Tree->IsDataField();
  drag.InsertField = Tree->InsFieldCB->Checked();
  drag.InsertCaption = Tree->InsCaptionCB->Checked();
  return drag;
}

// The widget that receives a control's drops (a scroll area's viewport).
QWidget* DropTarget(TWinControl* Control)
{
  QWidget* w = Control->Widget();
  // Qt delivers a scroll area's drag events to its viewport, so a filter on the area itself would
  // miss them.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) w = area->viewport();
  return w;
}

}  // namespace

bool TvlxDesignerToolWindows::TDropFilter::DragOverWorkspace(const QPoint& At) const
{
  return FOwner->FForm->Workspace()->Controller()->DragOver(DataTreeDrag(FOwner->DataTree()), At.x(), At.y());
}

TvlxDesignerToolWindows::TvlxDesignerToolWindows(TvlxDesignerForm* Form, TvlxDockSite* DataSite,
                                                 TvlxDockSite* ReportSite)
    : TComponent(Form), FForm(Form)
{
  FDataTree = new TvlxDataTreeForm(Form);
  FDataTree->SetReport(Form->Report());
  FDataTree->CBPanel->SetVisible(true);
  FDataTree->SetOnDblClick(TNotifyEvent(this, &TvlxDesignerToolWindows::DataTreeDblClick));
  DockToolWindow(DataSite, FDataTree);
  FDataTree->UpdateItems();

  FReportTree = new TvlxReportTreeForm(Form);
  FReportTree->OnSelectionChanged = TNotifyEvent(this, &TvlxDesignerToolWindows::ReportTreeSelectionChanged);
  DockToolWindow(ReportSite, FReportTree);

  // Must exist before the first KeepAboveDesigner call, which installs it on the window.
  FAboveFilter = std::make_unique<TAboveFilter>(Form->Widget());
  KeepAboveDesigner(FDataTree);
  KeepAboveDesigner(FReportTree);
  if (Form->Inspector()) KeepAboveDesigner(Form->Inspector()->InspectorWindow());
  KeepAboveDesigner(Form->FCodePage->WatchForm());
  for (TToolBar* bar :
       {Form->FStandardTB, Form->FTextTB, Form->FFrameTB, Form->FAlignTB, Form->FExtraToolsTB})
    KeepAboveDesigner(bar);

  QWidget* code = DropTarget(Form->CodeWindow());
  QWidget* workspace = DropTarget(Form->Workspace());
  // Keeps the two target widgets to compare with, so it must get the same pointers the filter is
  // installed on below.
  FDropFilter = std::make_unique<TDropFilter>(this, code, workspace);
  for (QWidget* target : {code, workspace}) {
    target->setAcceptDrops(true);
    target->installEventFilter(FDropFilter.get());
  }
}

// Defined here because the header only declares QObject, and the unique_ptr members need the
// complete type to delete the filters.
TvlxDesignerToolWindows::~TvlxDesignerToolWindows() = default;

void TvlxDesignerToolWindows::KeepAboveDesigner(TControl* Window)
{
  if (!Window) return;
  // A floating form is a tool window, and no stay-on-top window: that
  // would stay above other programs' windows too.
  if (auto* form = dynamic_cast<TCustomForm*>(Window)) {
    form->SetFormStyle(fsNormal);
    form->SetBorderStyle(bsSizeToolWin);
  }
  // Tool bars get the filter without the style changes above. The filter acts on show events, so a
  // window that already floats is reached the next time it shows.
  Window->Widget()->installEventFilter(FAboveFilter.get());
}

// A missing inspector counts as keeping its name; the other windows are compared without a null
// check and must exist.
bool TvlxDesignerToolWindows::KeepTheirNames() const
{
  const TControl* inspector = FForm->Inspector() ? FForm->Inspector()->InspectorWindow() : nullptr;
  return (!inspector || inspector->Name() == QStringLiteral("vlxObjectInspector")) &&
         FDataTree->Name() == QStringLiteral("vlxDataTreeForm") &&
         FReportTree->Name() == QStringLiteral("vlxReportTreeForm") &&
         FForm->FCodePage->WatchForm()->Name() == QStringLiteral("vlxWatchForm");
}

void TvlxDesignerToolWindows::AddViewItems(TMenuItem* Menu)
{
  // The form owns the new entry, while the click comes back to this object.
  auto add = [&](int TextId, const char* Name) {
    auto* item = new TMenuItem(FForm);
    item->SetName(QString::fromLatin1(Name));
    item->SetTag(TextId);
    item->SetCaption(vlxTextById(TextId));
    item->SetOnClick(TNotifyEvent(this, &TvlxDesignerToolWindows::MenuClick));
    Menu->Add(item);
    return item;
  };
  // MenuClick and UpdateChecks know the entries by these two pointers, so the entries belong in
  // one menu only.
  FDataTreeMI = add(2395, "DataTreeMI");
  FReportTreeMI = add(2396, "ReportTreeMI");
  UpdateChecks();
}

void TvlxDesignerToolWindows::MenuClick(TObject* Sender)
{
  if (Sender == FDataTreeMI) ToggleWindow(FDataTree);
  if (Sender == FReportTreeMI) ToggleWindow(FReportTree);
}

// Null when the window floats or has any other parent than a dock site.
TvlxDockSite* TvlxDesignerToolWindows::SiteOf(TForm* Window) const
{
  return dynamic_cast<TvlxDockSite*>(Window->Parent());
}

void TvlxDesignerToolWindows::ToggleWindow(TForm* Window)
{
  TvlxDockSite* site = SiteOf(Window);
  if (Window->Visible()) {
    // The width is read before the window hides. A window 240 wide leaves 240 with its site, and
    // the site is set to 240 again on the next show; a width of 0 is not stored, so it cannot
    // replace a usable one.
    if (site && Window->Width() > 0) site->SetSavedSize(Window->Width());
    Window->SetVisible(false);
  } else {
    Window->SetVisible(true);
    if (site) site->SetWidth(site->SavedSize());
  }
  UpdateChecks();
}

void TvlxDesignerToolWindows::UpdateChecks()
{
  // The entries are null until AddViewItems has run, and toggling or restoring a window may come
  // earlier.
  if (FDataTreeMI) FDataTreeMI->SetChecked(FDataTree->Visible());
  if (FReportTreeMI) FReportTreeMI->SetChecked(FReportTree->Visible());
}

void TvlxDesignerToolWindows::UpdateItems()
{
  FDataTree->UpdateItems();
  FReportTree->UpdateItems();
}

void TvlxDesignerToolWindows::SelectionChanged(TObject* Sender)
{
  // When the report tree sent the change it already shows the new selection, so only the data tree
  // follows.
  if (Sender != FReportTree) FReportTree->UpdateSelection();
  FDataTree->UpdateSelection();
}

void TvlxDesignerToolWindows::SetColor(TColor Value)
{
  FDataTree->SetColor_(Value);
  FReportTree->SetColor_(Value);
}

void TvlxDesignerToolWindows::SaveLayout(TCustomIniFile* Ini)
{
  vlxSaveFormLayout(Ini, FDataTree);
  vlxSaveFormLayout(Ini, FReportTree);
}

void TvlxDesignerToolWindows::RestoreLayout(TCustomIniFile* Ini)
{
  // The casts give both pointers one type, which the braced list needs.
  for (TForm* window : {static_cast<TForm*>(FDataTree), static_cast<TForm*>(FReportTree)}) {
    vlxRestoreFormLayout(Ini, window);
    // A docked window fills what its site leaves free.
    if (SiteOf(window)) static_cast<TControl*>(window)->SetAlign(alClient);
  }
  // The restored layout may show or hide the windows, so the check marks are set after it.
  UpdateChecks();
}

void TvlxDesignerToolWindows::DataTreeDblClick(TObject*)
{
  // Without a page in view the double-click is meant for the code editor.
  if (!FForm->Page()) {
    InsertIntoCode();
    return;
  }
  // A page with nothing to show in the data tab: the report's data first.
  TStringList datasets;
  FForm->Report()->GetDataSetList(datasets);
  // The report's data command opens only from the first tab and only while the report has no
  // dataset; otherwise a double-click over a page does nothing here.
  if (FDataTree->GetActivePage() == 0 && datasets.Count() == 0) FForm->ReportDataCmd();
}

bool TvlxDesignerToolWindows::InsertIntoCode()
{
  const QString text = FDataTree->GetFieldName();
  if (text.isEmpty()) return false;
  TvlxSyntaxMemo* memo = FForm->CodeWindow();
  memo->SetSelText(text);
  if (memo->CanFocus()) memo->SetFocus();
  return true;
}

bool TvlxDesignerToolWindows::DropOnWorkspace(int X, int Y)
{
  TDesignerWorkspaceController* w = FForm->Workspace()->Controller();
  const TvlxWorkspaceDrag drag = DataTreeDrag(FDataTree);
  // The controller is asked again at the drop point, so DragDrop runs only for a position that
  // DragOver has just accepted.
  if (!w->DragOver(drag, X, Y)) return false;
  w->DragDrop(drag, X, Y);
  return true;
}

void TvlxDesignerToolWindows::ReportTreeSelectionChanged(TObject*)
{
  TList* selected = FForm->SelectedObjects();
  // With several objects selected, the first one decides which page shows.
  auto* first = selected->Count() > 0 ? static_cast<TvlxComponent*>(selected->Items(0)) : nullptr;
  // An object on another page: that page shows, the object stays selected.
  if (first && first != FForm->Report() && FForm->Page()) {
    // A selected page stands for itself, any other object for the page it lies on. The result is
    // null when there is none, and the page in view then stays.
    auto* page = dynamic_cast<TvlxPage*>(dynamic_cast<TvlxPage*>(first) ? first : first->Page());
    if (page && page != FForm->Page()) {
      FForm->SetPage(page);
      // The list belongs to the form and changing the page may alter it, so it is rebuilt with the
      // one object remembered above.
      selected->Clear();
      selected->Add(first);
      // Needed here because the tree is named as sender below, and SelectionChanged does not
      // update a tree that is the sender.
      FReportTree->UpdateSelection();
    }
  }
  FForm->SelectionChanged(FReportTree);
}

}  // namespace velmora
