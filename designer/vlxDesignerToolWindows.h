// The designer window's data tree and report tree: created with the window,
// docked (the data tree on the right, the report tree under the inspector),
// shown and hidden from the View menu, kept in the settings store, the
// report tree's selection kept in step with the window's. A double-click in
// the data tree, or a drag of one of its entries onto the code editor,
// inserts the entry's text at the caret; dragged onto a report page it
// drops a memo bound to the entry.
#pragma once

#include <QString>
#include <memory>

#include "platform/widgets/Forms.h"

class QObject;

namespace velmora {

class TCustomIniFile;
class TMenuItem;
class TvlxDataTreeForm;
class TvlxDesignerForm;
class TvlxDockSite;
class TvlxReportTreeForm;

class TvlxDesignerToolWindows : public TComponent {
  VELMORA_CLASS(TvlxDesignerToolWindows, TComponent)

 public:
  // Both windows are owned by Form; DataSite and ReportSite take them.
  TvlxDesignerToolWindows(TvlxDesignerForm* Form, TvlxDockSite* DataSite, TvlxDockSite* ReportSite);
  ~TvlxDesignerToolWindows() override;

  TvlxDataTreeForm* DataTree() const { return FDataTree; }
  TvlxReportTreeForm* ReportTree() const { return FReportTree; }
  // The View menu's entries "Data Tree" and "Report Tree".
  TMenuItem* DataTreeMI() const { return FDataTreeMI; }
  TMenuItem* ReportTreeMI() const { return FReportTreeMI; }
  // Adds the two entries to Menu.
  void AddViewItems(TMenuItem* Menu);

  // Keeps Window above the designer window whenever it floats: a tool
  // window of its own whose transient parent is the designer window (not
  // above other programs' windows).
  void KeepAboveDesigner(TControl* Window);
  // The names the tool windows are created with; the dock sites' layout is
  // stored only while every tool window still has its own.
  bool KeepTheirNames() const;

  // Shows a hidden window and hides a shown one; a docked window gives its
  // width to its dock site when it hides and takes it back when it shows.
  void ToggleWindow(TForm* Window);
  // The data tree's items (datasets, variables) and the report tree.
  void UpdateItems();
  // The window's selection changed (Sender: the part that changed it).
  void SelectionChanged(TObject* Sender);
  void SetColor(TColor Value);
  void SaveLayout(TCustomIniFile* Ini);
  void RestoreLayout(TCustomIniFile* Ini);

  // Inserts the data tree's text for its selected entry at the code
  // editor's caret and focuses the editor; false when it gives none.
  bool InsertIntoCode();
  // Drops the data tree's selected entry on the page workspace at (X, Y)
  // in the workspace's pixels: a memo bound to it; false when the
  // workspace refuses it.
  bool DropOnWorkspace(int X, int Y);

 private:
  class TDropFilter;
  class TAboveFilter;

  void DataTreeDblClick(TObject* Sender);
  void ReportTreeSelectionChanged(TObject* Sender);
  void MenuClick(TObject* Sender);
  void UpdateChecks();
  TvlxDockSite* SiteOf(TForm* Window) const;

  TvlxDesignerForm* FForm;
  TvlxDataTreeForm* FDataTree = nullptr;
  TvlxReportTreeForm* FReportTree = nullptr;
  TMenuItem* FDataTreeMI = nullptr;
  TMenuItem* FReportTreeMI = nullptr;
  std::unique_ptr<QObject> FDropFilter;
  std::unique_ptr<QObject> FAboveFilter;
};

}  // namespace velmora
