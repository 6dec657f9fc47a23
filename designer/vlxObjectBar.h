// The object bar on the designer window's left edge and what it inserts:
// the tool buttons, one button per class of the object registry (and per
// category, with its pop-up), filtered by the kind of the shown page; the
// handler that turns a finished insertion in the workspace into a new
// object; the band menu with child bands; and the page pop-up with the
// entries of the selected object's component editor.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

#include "core/vlxClass.h"
#include "designer/vlxReportWorkspace.h"
#include "platform/base/Object.h"

namespace velmora {

class TMenuItem;
class TPopupMenu;
class TToolBar;
class TToolButton;
class TWinControl;
class TvlxBand;
class TvlxDesignerForm;

// The band classes of the band menu, by tag (a tag of 100 or more makes a
// vertical band of the class of tag - 100): the band kinds in their order.
inline constexpr int vlxBandClassCount = 18;
TClass vlxBandClass(int Index);

class TvlxObjectBar : public TObject {
  VELMORA_CLASS(TvlxObjectBar, TObject)

 public:
  // The tag of the tool and insert-band buttons.
  static constexpr int ToolTag = 1000;

  // Creates the bar ("ObjectsTB1") on the left of Parent.
  TvlxObjectBar(TvlxDesignerForm* Form, TWinControl* Parent);

  // Fills the bar from the object registry (once, when the window shows).
  void Build();
  // One button per tool-bar wizard of the wizard registry on ExtraTools,
  // in registry order (once, when the window shows).
  void BuildExtraTools(TToolBar* ExtraTools);
  // A wizard button: the wizard runs; True is one modification.
  void WizardClick(TObject* Sender);
  // A page (none: the code tab) is shown: the select tool, and the buttons
  // of that kind of page.
  void ShowFor(TvlxComponent* Page);

  TToolBar* Bar() const { return FBar; }
  TToolButton* ToolButton(TvlxDesignTool Tool) const { return FToolButtons[size_t(Tool)]; }
  TToolButton* InsertBandButton() const { return FBandButton; }
  // The button of registry entry Index; none.
  TToolButton* EntryButton(int Index) const;
  TPopupMenu* BandMenu() const { return FBandMenu; }
  TPopupMenu* CategoryMenu() const { return FCategoryMenu; }
  TPopupMenu* PagePopup() const { return FPagePopup; }

  // The workspace finished an insertion: the new object.
  void Insert(TObject* Sender);
  // A band-menu entry: a band of that tag on the shown page; one modification.
  TvlxBand* InsertBand(int Tag);
  // Add child band: a child band between the selected band and its child.
  TvlxBand* AddChildBand();
  // Refreshes the band menu's entries (the page bands present are off).
  void UpdateBandMenu();
  // Refreshes the page pop-up for the first selected object.
  void UpdatePagePopup();
  // Runs a class or category button as a click would.
  void EntryClick(TObject* Sender);

 private:
  TToolButton* AddButton(int Tag, const QImage& Image, const QString& Hint);
  void ToolClick(TObject* Sender);
  void BandButtonClick(TObject* Sender);
  void BandClick(TObject* Sender);
  void CategoryClick(TToolButton* Button, const QString& Category);
  void PagePopupShow(TObject* Sender);
  void ChildBandClick(TObject* Sender);
  void EditorEntryClick(TObject* Sender);
  void CommandEntryClick(TObject* Sender);
  // The band of Tag, placed and sized, not yet announced.
  TvlxBand* CreateBand(int Tag);
  // The selection becomes Obj alone; the select tool returns.
  void Finish(TvlxComponent* Obj);
  QString EntryHint(int Index) const;

  TvlxDesignerForm* FForm;
  TToolBar* FBar;
  std::vector<TToolButton*> FToolButtons;
  TToolButton* FBandButton = nullptr;
  // The class and category buttons with the registry index of each.
  std::vector<std::pair<TToolButton*, int>> FEntryButtons;
  TPopupMenu* FBandMenu;
  TPopupMenu* FCategoryMenu;
  TPopupMenu* FPagePopup;
  TMenuItem* FChildBandMI = nullptr;
  TMenuItem* FEditMI = nullptr;
  // Entries the component editor added to the page pop-up, and its separator.
  std::vector<TMenuItem*> FEditorItems;
  TMenuItem* FEditorSeparator = nullptr;
  bool FBuilt = false;
};

}  // namespace velmora
