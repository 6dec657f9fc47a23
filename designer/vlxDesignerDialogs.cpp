// The designer window's commands that open a dialog on its report: New
// (the gallery with its wizards and templates), Page Settings, Variables,
// Data, Styles, report Options, Tab Order, the designer Options and
// Connections; Help Contents and About; the edit of a selected object through its component editor;
// and the enabled and visible states of these commands.
//
// Each command checks its restriction itself (also when its menu entry is
// disabled). A dialog confirmed with OK that changed the report is one
// modification, that is one undo state; Cancel changes nothing.
#include <algorithm>
#include <memory>

#include "core/vlxComponentEditor.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStyles.h"
#include "core/vlxView.h"
#include "designer/vlxAbout.h"
#include "designer/vlxConnEditor.h"
#include "designer/vlxDataEditors.h"
#include "designer/vlxDesignerCommands.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxNewItem.h"
#include "designer/vlxOptionsEditor.h"
#include "designer/vlxPageEditor.h"
#include "designer/vlxReportEditor.h"
#include "designer/vlxStyleEditors.h"
#include "designer/vlxSyntaxMemo.h"
#include "engine/vlxPictureCache.h"
#include "platform/base/Object.h"

namespace velmora {

namespace {

// Menu text ids and tool-button hint ids of the dialog commands.
constexpr int kNewItemMI = 2418;
constexpr int kNewReportMI = 2419;
constexpr int kNewReportB = 2350;
constexpr int kNewPageMI = 2420;
constexpr int kNewPageB = 2354;
constexpr int kNewDialogMI = 2421;
constexpr int kNewDialogB = 2355;
constexpr int kOpenMI = 2422;
constexpr int kOpenB = 2351;
constexpr int kSaveAsMI = 2424;
constexpr int kPreviewMI = 2427;
constexpr int kPreviewB = 2353;
constexpr int kPageSettingsMI = 2426;
constexpr int kPageSettingsB = 2357;
constexpr int kVariablesMI = 2425;
constexpr int kVariablesB = 2358;
constexpr int kReportDataMI = 2384;
constexpr int kReportStylesMI = 2386;
constexpr int kReportOptionsMI = 2385;
constexpr int kTabOrderMI = 2404;
constexpr int kConnectionsMI = 2474;

// Looks only at the direct entries of each menu, not at submenus, and takes the first match. A
// null menu in the list is skipped by the loop condition.
TMenuItem* FindItem(std::initializer_list<TMenuItem*> Menus, int Tag)
{
  for (TMenuItem* menu : Menus)
    for (int i = 0; menu && i < menu->Count(); ++i)
      if (menu->Items(i)->Tag() == Tag) return menu->Items(i);
  return nullptr;
}

// The Tag compared here is the hint id that AddButton gives each button. Unlike the menus of
// FindItem, Bar has to exist.
TToolButton* FindButton(TToolBar* Bar, int Tag)
{
  for (int i = 0; i < Bar->ButtonCount(); ++i)
    if (Bar->Buttons(i)->Tag() == Tag) return Bar->Buttons(i);
  return nullptr;
}

// The shown report page, unless it belongs to a subreport (its settings
// are those of the page that holds the subreport).
TvlxReportPage* OwnReportPage(TvlxPage* Page)
{
  auto* page = dynamic_cast<TvlxReportPage*>(Page);
  return page && !page->IsSubReport() ? page : nullptr;
}

}  // namespace

// Runs at the end of each selection or page change through UpdateControls, so the states follow
// the shown page as well as the restrictions.
void TvlxDesignerForm::UpdateDialogCommands()
{
  const std::initializer_list<TMenuItem*> menus{FFileMenu, FEditMenu, FReportMenu, FViewMenu};
  // One command can stand in three places: a main menu and the tab popup under its menu id, and
  // the standard tool bar under a separate hint id. ButtonId 0 means the command has no button.
  const auto enable = [&](int MenuId, int ButtonId, bool Enabled) {
    if (TMenuItem* item = FindItem(menus, MenuId)) item->SetEnabled(Enabled);
    if (TMenuItem* item = FindItem({FTabPopup->Items()}, MenuId)) item->SetEnabled(Enabled);
    if (TToolButton* button = ButtonId ? FindButton(FStandardTB, ButtonId) : nullptr)
      button->SetEnabled(Enabled);
  };
  enable(kNewItemMI, 0, CheckOp(drDontCreateReport));
  enable(kNewReportMI, kNewReportB, CheckOp(drDontCreateReport));
  enable(kNewPageMI, kNewPageB, CheckOp(drDontCreatePage));
  enable(kNewDialogMI, kNewDialogB, CheckOp(drDontCreatePage));
  enable(kOpenMI, kOpenB, CheckOp(drDontLoadReport));
  enable(kSaveAsMI, 0, CheckOp(drDontSaveReport));
  enable(kPreviewMI, kPreviewB, CheckOp(drDontPreviewReport));
  // Needs a page as well as permission: on the code tab, the data page, a dialog page or a
  // subreport's page OwnReportPage gives null and the command is off.
  enable(kPageSettingsMI, kPageSettingsB, OwnReportPage(Page()) && CheckOp(drDontChangePageOptions));
  enable(kVariablesMI, kVariablesB, CheckOp(drDontEditVariables));
  enable(kReportDataMI, 0, CheckOp(drDontEditReportData));
  enable(kReportStylesMI, 0, CheckOp(drDontChangeReportOptions));
  enable(kReportOptionsMI, 0, CheckOp(drDontChangeReportOptions));
  // Tab order has a meaning on dialog pages only, so the entry is hidden elsewhere instead of
  // being greyed.
  if (TMenuItem* item = FindItem(menus, kTabOrderMI))
    item->SetVisible(dynamic_cast<TvlxDialogPage*>(Page()) != nullptr);
  // A report without a designer component gives null here, and the entry is then hidden.
  const TvlxDesigner* d = vlxDesignerFor(Report());
  if (TMenuItem* item = FindItem(menus, kConnectionsMI)) item->SetVisible(d && d->Standalone);
}

// The item is created after the gallery has closed with OK, while the gallery object, which holds
// the choice, is still alive.
void TvlxDesignerForm::NewItemCmd()
{
  if (!CheckOp(drDontCreateReport)) return;
  TvlxNewItemForm gallery(this);
  gallery.TemplatePath = TemplatePath;
  if (gallery.ShowModal() == mrOk) gallery.CreateItem();
}

// The dialog opens inside the condition: the checks before it stop the evaluation, so it never
// appears for a page that may not be changed.
void TvlxDesignerForm::PageSettingsCmd()
{
  TvlxReportPage* page = OwnReportPage(Page());
  if (!page || !CheckOp(drDontChangePageOptions) || !vlxEditPageSettings(this, page)) return;
  SetModified(true);
  // The paper size or margins may be new, and the workspace keeps its own pixel copy of them.
  ApplyPageDimensions();
}

// The data tree is refilled after a confirmed edit, because the edited variables may be among what
// it shows.
void TvlxDesignerForm::VariablesCmd()
{
  if (!CheckOp(drDontEditVariables)) return;
  TvlxVarEditorForm dialog(this, this);
  if (dialog.ShowModal() != mrOk) return;
  SetModified(true);
  UpdateDataTree();
}

void TvlxDesignerForm::ReportDataCmd()
{
  if (!CheckOp(drDontEditReportData)) return;
  const TvlxDesigner* d = vlxDesignerFor(Report());
  TvlxReportDataForm dialog(this, Report(), d && d->Standalone);
  if (dialog.ShowModal() != mrOk) return;
  SetModified(true);
  UpdateDataTree();
}

void TvlxDesignerForm::ReportStylesCmd()
{
  if (!CheckOp(drDontChangeReportOptions)) return;
  TvlxStyleEditorForm dialog(this, Report());
  if (dialog.ShowModal() != mrOk) return;
  // Must come before SetModified, which records the undo state: what Apply changes later than that
  // would be missing from the state.
  Report()->Styles()->Apply();
  SetModified(true);
}

void TvlxDesignerForm::ReportOptionsCmd()
{
  if (!CheckOp(drDontChangeReportOptions)) return;
  TvlxReportEditorForm dialog(this, Report());
  dialog.TemplatePath = TemplatePath;
  // The result is kept for later because the template folder is taken over from the dialog on OK
  // and on Cancel alike.
  const bool confirmed = dialog.ShowModal() == mrOk;
  // A folder chosen on the inheritance tab stays the templates folder.
  TemplatePath = dialog.TemplatePath;
  if (confirmed) SetModified(true);
}

// The inner block destroys the dialog before the object lists are rebuilt. The rebuild runs after
// Cancel too and leaves the page itself as the only selected object.
void TvlxDesignerForm::TabOrderCmd()
{
  if (!dynamic_cast<TvlxDialogPage*>(Page())) return;
  bool confirmed = false;
  {
    TvlxTabOrderEditorForm dialog(this, this);
    confirmed = dialog.ShowModal() == mrOk;
  }
  RebuildObjectLists();
  if (confirmed) SetModified(true);
}

// The steps after the dialog run on either result, because restoring the defaults inside the
// dialog changes the window's settings at once.
void TvlxDesignerForm::OptionsCmd()
{
  TvlxOptionsEditor dialog(this);
  dialog.Options = DesignerOptions();
  dialog.OnRestoreDefaults =
      TvlxOptionsEditor::TvlxRestoreDefaultsEvent(this, &TvlxDesignerForm::RestoreDefaultOptions);
  if (dialog.ShowModal() == mrOk) SetDesignerOptions(dialog.Options);
  TvlxWorkspaceController* w = FWorkspace->Controller();
  // SetGridSize only stores a size, so on a dialog page the controller has to be given the fourth
  // one here.
  if (dynamic_cast<TvlxDialogPage*>(Page())) {
    w->SetGridX(FGridSize[3]);
    w->SetGridY(FGridSize[3]);
  }
  if (Page()) w->UpdateView();
  FCodeWindow->Invalidate();
}

// The dialog's result is not used and the report is not marked as modified.
void TvlxDesignerForm::ConnectionsCmd()
{
  TvlxConnEditorForm dialog(this);
  dialog.SetReport(Report());
  dialog.ShowModal();
}

void TvlxDesignerForm::HelpContentsCmd()
{
  // Null with an empty selection; the help topic is then picked from the page alone.
  const TvlxComponent* first = SelectedObjects()->Count() > 0
                                   ? static_cast<const TvlxComponent*>(SelectedObjects()->Items(0))
                                   : nullptr;
  vlxGlobalResources().Help(vlxHelpContentsClass(Page(), first));
}

void TvlxDesignerForm::AboutCmd()
{
  TvlxAboutForm about(this);
  about.ShowModal();
}

// Edits the first selected object only. Nothing is recorded when the object forbids editing, has
// no editor, or its editor reports no change.
void TvlxDesignerForm::EditObjectCmd()
{
  if (SelectedObjects()->Count() < 1 || !Page()) return;
  auto* object = static_cast<TvlxComponent*>(SelectedObjects()->Items(0));
  if (object->Restrictions().Contains(rfDontEdit)) return;
  const std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
      vlxComponentEditorRegistry()->GetComponentEditor(object, this, nullptr));
  if (!editor || !editor->HasEditor() || !editor->Edit()) return;
  // Undo states keep pictures as indexes into the cache: a new picture
  // joins it, or the next undo state would bring the old one back.
  if (auto* picture = dynamic_cast<TvlxPictureView*>(object))
    picture->SetImageIndex(FPictureCache->AddPicture(picture->Picture()));
  SetModified(true);
  // When the page itself was edited, its size may differ from what the workspace shows.
  if (object == Page()) ApplyPageDimensions();
}

// Reads the current settings into one value; SetDesignerOptions is the way back. A field added to
// one of them has to be added to the other.
TvlxDesignerOptions TvlxDesignerForm::DesignerOptions() const
{
  TvlxDesignerOptions o;
  o.Units = FChosenUnits == duChars ? duCM : FChosenUnits;
  // The four sizes are, in order, for centimetres, inches, pixels, and the data and dialog pages.
  std::copy_n(FGridSize.begin(), 4, o.GridSize.begin());
  const auto grid = FWorkspace->Controller()->GridType();
  // On dialog and character grids the units are fixed by the page, so the dialog may not offer
  // them.
  o.UnitsEnabled = grid != TvlxWorkspaceController::gtDialog && grid != TvlxWorkspaceController::gtChar;
  o.ShowGrid = FShowGrid;
  o.GridAlign = FGridAlign;
  o.EditAfterInsert = EditAfterInsert;
  o.ShowBandCaptions = FShowBandCaptions;
  o.DropFields = FDropFields;
  o.ShowStartup = ShowStartup;
  const TvlxDesigner* d = vlxDesignerFor(Report());
  o.ShowStartupVisible = d && d->Standalone;
  o.FreeBandsPlacement = FFreeBands;
  o.GapBetweenBands = FBandsGap;
  o.CodeFontName = FScriptFontName;
  o.CodeFontSize = FScriptFontSize;
  o.MemoFontName = MemoFontName;
  o.MemoFontSize = MemoFontSize;
  o.UseObjectFont = UseObjectFont;
  o.WorkspaceColor = FWorkspaceColor;
  o.ToolsColor = FToolsColor;
  o.GridLCD = FGridLCD;
  return o;
}

void TvlxDesignerForm::SetDesignerOptions(const TvlxDesignerOptions& Value)
{
  // Taken over even when the units are locked. SetGridSize counts from 1, so 4 is entry 3 of the
  // array, and it ignores sizes that are not positive.
  SetGridSize(4, Value.GridSize[3]);
  if (Value.UnitsEnabled) {
    for (int i = 1; i <= 3; ++i)
      SetGridSize(i, Value.GridSize[size_t(i - 1)]);
    // The units and grid sizes show at once on a report page; other pages
    // keep their own until a report page is shown.
    FChosenUnits = Value.Units;
    // A dot-matrix page is a report page too and would pass the first cast; it is excluded because
    // it keeps its character units.
    if (dynamic_cast<TvlxReportPage*>(Page()) && !dynamic_cast<TvlxDMPPage*>(Page())) SetUnits(FChosenUnits);
  }
  SetShowGrid(Value.ShowGrid);
  SetGridAlign(Value.GridAlign);
  EditAfterInsert = Value.EditAfterInsert;
  TvlxWorkspaceController* w = FWorkspace->Controller();
  FShowBandCaptions = Value.ShowBandCaptions;
  w->SetShowBandCaptions(FShowBandCaptions);
  FDropFields = Value.DropFields;
  ShowStartup = Value.ShowStartup;
  FFreeBands = Value.FreeBandsPlacement;
  w->SetFreeBandsPlacement(FFreeBands);
  FBandsGap = Value.GapBetweenBands;
  w->SetGapBetweenBands(FBandsGap);
  FScriptFontName = Value.CodeFontName;
  FScriptFontSize = Value.CodeFontSize;
  FCodeWindow->Font()->SetName(FScriptFontName);
  FCodeWindow->Font()->SetSize(FScriptFontSize);
  MemoFontName = Value.MemoFontName;
  MemoFontSize = Value.MemoFontSize;
  UseObjectFont = Value.UseObjectFont;
  SetWorkspaceColor(Value.WorkspaceColor);
  SetToolsColor(Value.ToolsColor);
  FGridLCD = Value.GridLCD;
  w->SetGridLCD(FGridLCD);
  // Comes last, so that the bands are placed with the gap, captions and free placement set above.
  if (Page()) w->AdjustBands(false);
}

// Called by the options dialog while it is open. The defaults are applied to the window first and
// then read back, so that the dialog shows what is now in force.
void TvlxDesignerForm::RestoreDefaultOptions(TvlxDesignerOptions& Options)
{
  RestoreState(true, false);
  Options = DesignerOptions();
}

}  // namespace velmora
