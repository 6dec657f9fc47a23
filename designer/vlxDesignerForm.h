// The designer window: the page tabs (code, data page, report and dialog
// pages), the page workspace in its scroll box between the rulers, the code
// editor, the dock sites of the tool windows, the tool bars, the menus and
// the status bar. It decides when the report counts as modified (every
// change records an undo snapshot and refreshes the other parts), keeps the
// workspace, the inspector and the status bar on one selection, asks to
// save on closing, and keeps its settings in the report's settings store.
//
// The report opens it through the designer factory that vlxDesignerStartup
// registers; a host's own designer component (vlxDesigner.h) gives its
// defaults, restrictions and events.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "core/vlxContracts.h"
#include "designer/vlxAlignPalette.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerUnits.h"
#include "designer/vlxEditorHost.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxSampleFormat.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/StdCtrls.h"

class QTabBar;
class QMenuBar;

namespace velmora {

class TCustomIniFile;
class TvlxClipboard;
class TvlxCodePage;
class TvlxComboBox;
class TvlxDataTreeForm;
class TvlxDesignerInspector;
class TvlxDesignerToolWindows;
class TvlxDockSite;
class TvlxDesignerSearch;
class TvlxFormatToolbars;
class TvlxLoadedGeometry;
class TvlxObjectBar;
class TvlxPictureCache;
class TvlxReportTreeForm;
class TvlxRuler;
class TvlxScrollBox;
class TvlxSyntaxMemo;
class TvlxUndoBuffer;
struct TvlxDesignerOptions;

// The strip of page tabs.
class TvlxDesignerTabs : public TWinControl {
  VELMORA_CLASS(TvlxDesignerTabs, TWinControl)

 public:
  explicit TvlxDesignerTabs(TComponent* AOwner);
  QTabBar* TabBar() const;
  int Count() const;
  QString Tabs(int Index) const;
  int TabIndex() const;
  // Selects a tab without firing OnChange.
  void SetTabIndex(int Value);
  void SetTabs(const QStringList& Value);
  // The user chose another tab (Index: the tab chosen).
  TMethodPtr<void(int Index)> OnChange;
  // A tab was dragged from one tab and dropped on another.
  TMethodPtr<void(int FromTab, int ToTab)> OnMove;
  // A right click on the strip, at that point of the screen.
  TMethodPtr<void(QPoint Global)> OnContextPopup;

 private:
  bool FUpdating = false;
};

// The main menu bar: one menu per top-level item, filled when it opens.
class TvlxMenuBar : public TWinControl {
  VELMORA_CLASS(TvlxMenuBar, TWinControl)

 public:
  explicit TvlxMenuBar(TComponent* AOwner);
  QMenuBar* MenuBar() const;
  // Adds a top-level menu (the item stays the caller's).
  void AddMenu(TMenuItem* Item);
  // The captions of the top-level menus changed.
  void UpdateCaptions();

 private:
  std::vector<TMenuItem*> FMenus;
};

class TvlxDesignerForm : public TvlxCustomDesigner, public TvlxEditorHost, private TvlxWorkspaceDesigner {
  VELMORA_CLASS(TvlxDesignerForm, TvlxCustomDesigner)

 public:
  TvlxDesignerForm(TComponent* AOwner, TvlxReport* AReport, bool APreviewDesigner);
  ~TvlxDesignerForm() override;

  // ---- the contract of the report and the editors
  void SetModified(bool Value) override;
  void SetPage(TvlxPage* Value) override;
  QStringList Code() override;
  QString InsertExpression(const QString& Expr) override;
  void Lock() override;
  void ReloadPages(int Index) override;
  void ReloadReport() override;
  // Shows a report rebuilt in place (by a wizard, or given back after a
  // cancelled one) as ReloadReport does, keeping the undo history and the
  // Modified state.
  void ShowRebuiltReport();
  void UpdateDataTree() override;
  void UpdatePage() override;

  // ---- what the inspector and the property and component editors ask
  TvlxDesignerUnits DesignerUnits() const override { return FUnits; }
  // The code window's lines (the report's script while the window shows).
  TStrings* ScriptCode() override;
  QString ScriptLanguage() const override;
  bool CanEditScript() const override { return CheckOp(drDontEditReportScript); }
  void ShowCodeAt(int Line, int Column) override;
  void ShowPage(TvlxPage* Page) override { SetPage(Page); }
  bool ShowEditorDialog(TvlxEditorDialog Dialog, TPersistent* Subject) override;

  bool CheckOp(TvlxDesignerRestriction Op) const;
  bool LoadFile(const QString& FileName, bool UseOnLoadEvent);
  bool SaveFile(bool SaveAs, bool UseOnSaveEvent);
  void SetReportDefaults();
  void SwitchToCodeWindow() { SetPage(nullptr); }
  void RestoreState(bool RestoreDefault, bool RestoreMainForm);
  // Writes the settings (the window does so when it closes).
  void SaveState();
  TvlxPoint GetDefaultObjectSize() const { return vlxDefaultObjectSize(FUnits); }
  Extended mmToUnits(Extended mm, bool X = true) const { return vlxMmToUnits(FUnits, mm, X); }
  Extended UnitsTomm(Extended Value, bool X = true) const { return vlxUnitsToMm(FUnits, Value, X); }

  // ---- commands
  void NewReportCmd();
  void NewPageCmd();
  void NewDialogCmd();
  void DeletePageCmd();
  // Delete Page's enabled state: a third page shown that is neither the
  // data page nor inherited, and the restriction allows.
  bool CanDeletePage() const;
  // The tag of the recent-file entries of the File menu.
  static constexpr int RecentFileTag = 100;
  void OpenCmd()
  {
    if (CheckOp(drDontLoadReport)) LoadFile(QString(), true);
  }
  // Prepares and shows the report; the template is restored afterwards.
  void PreviewCmd();
  void SaveCmd() { SaveFile(false, true); }
  void SaveAsCmd() { SaveFile(true, true); }
  void UndoCmd();
  void RedoCmd();
  void CutCmd();
  void CopyCmd();
  void PasteCmd();
  void SelectAllCmd();
  void DeleteCmd();
  void EditCmd();
  void GroupCmd();
  void UngroupCmd();
  void BringToFrontCmd();
  void SendToBackCmd();
  void FindCmd();
  void ReplaceCmd();
  void FindNextCmd();
  void DeleteGuidesCmd();
  TvlxDesignerSearch* Search() const { return FSearch.get(); }
  // The template files the new-item gallery offers: the host's list, or
  // the files of the template folder.
  void GetTemplateList(TStrings* List);
  // A page tab dragged from one tab and dropped on another.
  void TabMoved(int FromTab, int ToTab);
  // Opens the tab pop-up there.
  void TabPopupAt(QPoint Global);
  // A guide dragged out of a ruler over the workspace, dropped on release.
  void RulerGuideDrag(TvlxRuler* Ruler, TPoint Screen, bool Released);
  // Whether the command of a menu entry or tool button (by its text id) is enabled.
  bool CommandEnabled(int Id) const;
  // A command of the alignment palette on the selected objects.
  void AlignCmd(TvlxAlignCommand Command);
  // A formatting control's command on the selected objects (true when it
  // reached one, which is then one modification).
  bool FormatCmd(int Tag, const TvlxFormatValue& Value);
  TSampleFormat* SampleFormat() const { return FSampleFormat.get(); }
  // The fit-to-grid button: the selected objects on the grid steps.
  void FitToGridCmd();
  // The zoom box's text (a percentage, or the page-width and whole-page entries).
  void ZoomBoxApply(const QString& Text);
  // Ctrl with the mouse wheel over the page (positive: larger).
  void WheelZoom(int Notches);
  // A click on a page tab.
  void TabClick(int Index);

  // ---- the commands that open a dialog (vlxDesignerDialogs.cpp): each checks
  // its restriction itself; an OK that changed the report is one modification
  // (one undo state), Cancel changes nothing.
  void NewItemCmd();
  void PageSettingsCmd();
  void VariablesCmd();
  void ReportDataCmd();
  void ReportStylesCmd();
  void ReportOptionsCmd();
  void TabOrderCmd();
  void OptionsCmd();
  void ConnectionsCmd();
  // Help: the help topic of what is shown (vlxHelpContentsClass) through
  // the library's help; About: the About box.
  void HelpContentsCmd();
  void AboutCmd();
  // The workspace's edit of the selected object: its component editor.
  void EditObjectCmd();
  // The settings the Options dialog shows, and taking them over.
  TvlxDesignerOptions DesignerOptions() const;
  void SetDesignerOptions(const TvlxDesignerOptions& Value);

  // ---- parts
  TDesignerWorkspace* Workspace() const { return FWorkspace; }
  TvlxDesignerInspector* Inspector() const { return FInspector; }
  // The data tree and the report tree with their View menu entries.
  TvlxDesignerToolWindows* ToolWindows() const { return FToolWindows; }
  TvlxDataTreeForm* DataTree() const;
  TvlxReportTreeForm* ReportTree() const;
  TvlxSyntaxMemo* CodeWindow() const { return FCodeWindow; }
  // The code page's tool bar, watch list, script debugger and preview.
  TvlxCodePage* CodePage() const { return FCodePage; }
  TvlxUndoBuffer* UndoBuffer() const { return FUndoBuffer.get(); }
  TvlxClipboard* Clipboard() const { return FClipboard.get(); }
  TvlxPictureCache* PictureCache() const override { return FPictureCache.get(); }
  TvlxDesignerTabs* Tabs() const { return FTabs; }
  // The page tabs' pop-up menu (New Page, New Dialog, Delete Page, Page Settings).
  TPopupMenu* TabPopup() const { return FTabPopup; }
  TStatusBar* StatusBar() const { return FStatusBar; }
  TvlxComboBox* ScaleCB() const { return FScaleCB; }
  TvlxRuler* TopRuler() const { return FTopRuler; }
  TvlxRuler* LeftRuler() const { return FLeftRuler; }
  TvlxScrollBox* ScrollBox() const { return FScrollBox; }
  // The dock site the inspector docks into.
  TvlxDockSite* LeftDockSite2() const { return FLeftDockSite2; }
  TToolBar* StandardTB() const { return FStandardTB; }
  TToolBar* AlignTB() const { return FAlignTB; }
  TToolBar* TextTB() const { return FTextTB; }
  TToolBar* FrameTB() const { return FFrameTB; }
  TToolBar* ExtraToolsTB() const { return FExtraToolsTB; }
  TvlxFormatToolbars* FormatToolbars() const { return FFormatBars.get(); }
  TvlxObjectBar* ObjectBar() const { return FObjectBar.get(); }
  TMenuItem* FileMenu() const { return FFileMenu; }
  TMenuItem* EditMenu() const { return FEditMenu; }
  TMenuItem* ViewMenu() const { return FViewMenu; }
  TMenuItem* HelpMenu() const { return FHelpMenu; }
  TStringList* RecentFiles() const { return FRecentFiles.get(); }
  // The texts of the coordinate panel.
  const QStringList& CoordinateTexts() const { return FCoordinates; }
  // The scroll positions remembered per tab ("h:v").
  const QString& ScrollPosition(int Tab) const { return FScrollPositions.at(size_t(Tab)); }
  // The object that caused the running modification.
  TObject* ModifiedBy() const { return FModifiedBy; }
  int TabIndex() const;
  // Whether the save command is enabled (exactly while modified).
  bool SaveEnabled() const;

  // ---- settings
  Extended Scale() const { return FScale; }
  void SetScale(Extended Value) override;
  bool ShowGrid() const { return FShowGrid; }
  void SetShowGrid(bool Value);
  bool GridAlign() const { return FGridAlign; }
  void SetGridAlign(bool Value);
  bool ShowRulers() const { return FShowRulers; }
  void SetShowRulers(bool Value);
  bool ShowGuides() const { return FShowGuides; }
  void SetShowGuides(bool Value);
  Extended GridSize(int Index) const { return FGridSize[size_t(Index - 1)]; }
  // Index 1 to 4; values not above 0 are ignored.
  void SetGridSize(int Index, Extended Value);
  TvlxDesignerUnits Units() const { return FUnits; }
  void SetUnits(TvlxDesignerUnits Value);
  // The units the user chose (a dot-matrix, data or dialog page may show others).
  TvlxDesignerUnits ChosenUnits() const { return FChosenUnits; }
  void SetChosenUnits(TvlxDesignerUnits Value);
  TColor WorkspaceColor() const { return FWorkspaceColor; }
  void SetWorkspaceColor(TColor Value);
  TColor ToolsColor() const { return FToolsColor; }
  // Also the colour of the data tree and the report tree.
  void SetToolsColor(TColor Value);
  bool EditAfterInsert = false;
  bool ShowStartup = true;
  QString TemplatePath;
  const QString& TemplateExt() const { return FTemplateExt; }

  // The section of the window's settings and the marker that says they
  // were written (a black workspace is a colour like any other).
  static QString SettingsSection() { return QStringLiteral("Form4.TvlxDesignerForm"); }
  static QString SettingsMarker() { return QStringLiteral("SettingsStored"); }
  // Writes the default layout into Ini.
  void WriteDefaultLayout(TCustomIniFile* Ini) const;

  // Closing asks to save a modified report (Yes, No, Cancel).
  bool CloseQuery() override;
  // In a host's panel the keys typed there come to the designer first, as
  // they come to its own window.
  void ShowInPanel(TWinControl* Panel) override;

 protected:
  void DoShow() override;
  void DoClose(TCloseAction& Action) override;
  void KeyDown(quint16& Key, TShiftState Shift) override;
  void KeyUp(quint16& Key, TShiftState Shift) override;

 private:
  friend class TvlxCodePage;
  friend class TvlxDesignerToolWindows;

  // ---- what the workspace asks of the window
  bool DropFields() const override { return FDropFields; }
  bool CanInsertObjects() const override { return CheckOp(drDontInsertObject); }
  Extended DefaultObjectHeight() const override { return GetDefaultObjectSize().Y; }
  void ApplySample(TvlxCustomMemoView* Memo) override;
  void ObjectInserted(TvlxComponent* Obj) override;

  void CreateControls();
  void CreateMenus();
  TToolButton* AddButton(TToolBar* Bar, int HintId, void (TvlxDesignerForm::*Command)());
  TMenuItem* AddItem(TMenuItem* Menu, int TextId, void (TvlxDesignerForm::*Command)());
  void ApplyTexts();
  void UpdateControls();
  // The Save, Undo and Redo commands' states.
  void UpdateSaveAndUndo();
  void UpdateCaption();
  void AddRecentFile(const QString& FileName);
  void UpdateRecentFilesMenu();
  void AlignClick(TObject* Sender);
  void RecentFileClick(TObject* Sender);
  QString FileTitle() const;
  // Asks to save a modified report: true to go on (saved or not wanted).
  bool AskToSave(bool UseOnSaveEvent);
  // The flag alone, without a snapshot (saving, answering the close question).
  void SetModifiedFlag(bool Value);
  void ApplyPageDimensions();
  void RebuildObjectLists();
  void StoreScrollPosition();
  void RestoreScrollPosition();
  int PageIndex(TvlxComponent* Page) const;
  void LoadCurrentScript();

  // ---- handlers of the parts
  void WorkspaceModify(TObject* Sender);
  // Edits the selected memo's text on the page, any other object in its
  // component editor (EditObjectCmd).
  void WorkspaceEdit(TObject* Sender);
  void WorkspaceSelectionChanged(TObject* Sender);
  void InspectorModify(TObject* Sender);
  void InspectorSelectionChanged(TObject* Sender);
  void SelectionChanged(TObject* Sender);
  void NotifyPosition(const TvlxRect& ARect);
  void TopLeftChanged(TObject* Sender);
  void ScaleCBClick(TObject* Sender);
  void ScaleCBKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void PasteTimer(TObject* Sender);
  void StatusBarDblClick(TObject* Sender);
  void CommandClick(TObject* Sender);
  void ExitCmd();
  void ShowGridCmd();
  void GridAlignCmd();
  void ShowRulersCmd();
  void ShowGuidesCmd();
  void ToolbarClick(TObject* Sender);
  // Bring to Front (Front) and Send to Back on the selection.
  void MoveSelectedInFront(bool Front);
  // The tool bar or tool window of a Toolbars entry (by its text id).
  TControl* ToolbarOf(int Id) const;
  // Enables every menu entry and tool button of a command.
  void SetCommandEnabled(int Id, bool Value);
  void StartupScreen();
  // The enabled and visible states of the dialog commands (vlxDesignerDialogs.cpp).
  void UpdateDialogCommands();
  void RestoreDefaultOptions(TvlxDesignerOptions& Options);

  // ---- controls
  TvlxMenuBar* FMenuBar = nullptr;
  TMenuItem* FFileMenu = nullptr;
  TMenuItem* FEditMenu = nullptr;
  TMenuItem* FReportMenu = nullptr;
  TMenuItem* FViewMenu = nullptr;
  TMenuItem* FHelpMenu = nullptr;
  TMenuItem* FSaveMI = nullptr;
  TMenuItem* FUndoMI = nullptr;
  TMenuItem* FRedoMI = nullptr;
  TMenuItem* FPasteMI = nullptr;
  TMenuItem* FRulersMI = nullptr;
  TMenuItem* FRecentSepMI = nullptr;
  TMenuItem* FDeletePageMI = nullptr;
  TPopupMenu* FTabPopup = nullptr;
  TMenuItem* FTabDeletePageMI = nullptr;
  TToolButton* FDeletePageB = nullptr;
  TControlBar* FDockTop = nullptr;
  TControlBar* FDockBottom = nullptr;
  TToolBar* FStandardTB = nullptr;
  TToolBar* FTextTB = nullptr;
  TToolBar* FFrameTB = nullptr;
  TToolBar* FAlignTB = nullptr;
  TToolBar* FExtraToolsTB = nullptr;
  TToolButton* FSaveB = nullptr;
  TToolButton* FUndoB = nullptr;
  TToolButton* FRedoB = nullptr;
  TToolButton* FPasteB = nullptr;
  TToolButton* FShowGridB = nullptr;
  TToolButton* FAlignToGridB = nullptr;
  TvlxComboBox* FScaleCB = nullptr;
  TPanel* FBackPanel = nullptr;
  TPanel* FTabPanel = nullptr;
  TvlxDesignerTabs* FTabs = nullptr;
  TvlxDockSite* FLeftDockSite1 = nullptr;
  TvlxDockSite* FLeftDockSite2 = nullptr;
  TvlxDockSite* FRightDockSite = nullptr;
  TvlxDockSite* FCodeDockSite = nullptr;
  TPanel* FScrollBoxPanel = nullptr;
  TvlxRuler* FTopRuler = nullptr;
  TvlxRuler* FLeftRuler = nullptr;
  TvlxScrollBox* FScrollBox = nullptr;
  TPanel* FCodePanel = nullptr;
  TvlxSyntaxMemo* FCodeWindow = nullptr;
  TvlxCodePage* FCodePage = nullptr;
  TStatusBar* FStatusBar = nullptr;
  TTimer* FPasteTimer = nullptr;
  TDesignerWorkspace* FWorkspace = nullptr;
  TvlxDesignerInspector* FInspector = nullptr;
  TvlxDesignerToolWindows* FToolWindows = nullptr;
  std::unique_ptr<QObject> FWheelFilter;
  std::unique_ptr<QObject> FMinimizeFilter;
  std::unique_ptr<QObject> FPanelKeys;
  std::unique_ptr<TvlxFormatToolbars> FFormatBars;
  std::unique_ptr<TvlxDesignerSearch> FSearch;
  std::unique_ptr<TvlxObjectBar> FObjectBar;
  // The commands of the tool buttons and menu items, by their text id,
  // and the entries and buttons that run them.
  std::map<int, void (TvlxDesignerForm::*)()> FCommands;
  std::map<int, std::vector<TComponent*>> FCommandControls;
  TMenuItem* FGuidesMI = nullptr;
  TMenuItem* FToolbarsMI = nullptr;

  // ---- working objects
  std::unique_ptr<TvlxPictureCache> FPictureCache;
  std::unique_ptr<TvlxUndoBuffer> FUndoBuffer;
  // The template's own geometry while the user has changed nothing.
  std::unique_ptr<TvlxLoadedGeometry> FLoadedGeometry;
  std::unique_ptr<TvlxClipboard> FClipboard;
  std::unique_ptr<TSampleFormat> FSampleFormat;
  std::unique_ptr<TStringList> FRecentFiles;
  std::vector<QString> FScrollPositions;
  // The preview designer's own component while it is open.
  std::unique_ptr<TvlxDesigner> FPreviewComponent;

  // ---- state
  TObject* FModifiedBy = nullptr;
  bool FLockSelection = false;
  bool FShown = false;
  bool FClosing = false;
  QString FTemplateExt = QStringLiteral("vl3");
  QStringList FCoordinates{QString(), QString(), QString()};
  Extended FScale = 1;
  bool FShowGrid = true;
  bool FGridAlign = true;
  bool FShowRulers = true;
  bool FShowGuides = true;
  bool FDropFields = true;
  std::vector<Extended> FGridSize{0.1, 0.1, 4, 4};
  TvlxDesignerUnits FUnits = duCM;
  TvlxDesignerUnits FChosenUnits = duCM;
  TColor FWorkspaceColor = clWindow;
  TColor FToolsColor = clWindow;
  QString FScriptFontName = QStringLiteral("Courier New");
  int FScriptFontSize = 10;
  bool FGridLCD = false;
  bool FFreeBands = false;
  int FBandsGap = 4;
  bool FShowBandCaptions = true;
};

// Registers the designer window with the report facade (the designer
// factory); vlxDesignerShutdown takes it back.
void vlxDesignerStartup();
void vlxDesignerShutdown();

}  // namespace velmora
