// The object inspector: the designer's tool window in which the user reads
// and edits the published properties and the events of the selected
// objects. A list of the objects at the top, two tabs, the grid (drawn by
// the window, its logic in TvlxInspectorModel), an edit box with an
// ellipsis and a drop-down button over the selected row, and the selected
// property's description under the grid. The designer window docks it
// through its inspector interface (vlxDesignerStartup registers the
// factory), or it shows as a window of its own.
#pragma once

#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <memory>

#include "designer/vlxDesignerInsp.h"
#include "designer/vlxObjInspModel.h"
#include "platform/base/Lists.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Buttons.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

class QLabel;
class QObject;

namespace velmora {

class TCustomIniFile;
class TListBox;
class TMenuItem;
class TPopupMenu;
class TvlxCustomDesigner;
class TvlxPopupForm;
class TvlxScrollBox;

// A panel that paints nothing, so the grid under it never flickers.
class TInspPanel : public TPanel {
  VELMORA_CLASS(TInspPanel, TPanel)

 public:
  explicit TInspPanel(TComponent* AOwner) : TPanel(AOwner) {}

 protected:
  void Paint() override {}
};

class TvlxObjectInspector : public TForm, public TvlxDesignerInspector {
  VELMORA_CLASS(TvlxObjectInspector, TForm)

 public:
  // Raises Exception when the owner is no TvlxCustomDesigner.
  explicit TvlxObjectInspector(TComponent* AOwner);
  ~TvlxObjectInspector() override;

  TvlxInspectorModel* Model() const { return FModel.get(); }
  TvlxCustomDesigner* Designer() const { return FDesigner; }

  // The objects become the list and the selection.
  void Inspect(std::initializer_list<TObject*> AObjects);
  // Refills the objects list: name ": " class name of each component.
  void SetObjects(TList* Value);
  // Rebuilds the rows for the objects (not owned).
  void SetSelectedObjects(TList* Value);
  TList* SelectedObjects() const { return FModel->SelectedObjects(); }
  // The same for the objects the designer changed itself.
  void UpdateProperties() override;
  int ItemIndex() const { return FModel->ItemIndex(); }
  // Commits a pending edit, selects the row and places the edit box on it.
  void SetItemIndex(int Value);
  // Until EnableUpdate the rows' objects may go: nothing of them stays on
  // show or to be picked.
  void DisableUpdate() override;
  void EnableUpdate() override { FDisableUpdate = false; }
  // The objects list's and the grid's background.
  void SetColor(TColor Value);
  int SplitterPos() const { return FModel->SplitterPos(); }
  void SetSplitterPos(int Value) { FModel->SetSplitterPos(Value); }
  int Splitter1Pos() const { return HintPanel->Height(); }
  void SetSplitter1Pos(int Value) { HintPanel->SetHeight(Value); }
  // Docks the window into Site, filling it; nullptr makes it a window of
  // its own again.
  void DockTo(TWinControl* Site);
  // The designer window's side of the inspector.
  TControl* InspectorWindow() override { return this; }
  void SetObjects(TList* Objects, TList* Selected) override;
  void SetEvents(const TNotifyEvent& Modify, const TNotifyEvent& SelectionChanged) override;
  void CommitEdit() override { CommitPending(); }
  // The splitters and the tab in the section "Form4.TvlxObjectInspector";
  // a column boundary beyond the width less 10 reads as half the width, a
  // description panel below 10 pixels as 65.
  void SaveLayout(TCustomIniFile* Ini) override;
  void RestoreLayout(TCustomIniFile* Ini) override;
  TvlxInspectorFit DefaultFit() const override;
  static QString LayoutSection() { return QStringLiteral("Form4.TvlxObjectInspector"); }
  // Shows tab 0 (properties) or 1 (events).
  void SetTab(int Value);

  // After any value was changed through the inspector.
  TNotifyEvent OnModify;
  // After the user picked another object in the objects list.
  TNotifyEvent OnSelectionChanged;

  // The value drop-down while it shows.
  TvlxPopupForm* PopupForm() const { return FPopupForm; }
  TListBox* PopupList() const { return FPopupLB; }

  TComboBox* ObjectsCB = nullptr;
  TPageControl* Tabs = nullptr;
  TPanel* BackPanel = nullptr;
  TvlxScrollBox* Box = nullptr;
  TInspPanel* FPanel = nullptr;
  TPaintBox* PB = nullptr;
  TEdit* Edit1 = nullptr;
  TPanel *EditPanel = nullptr, *ComboPanel = nullptr;
  TSpeedButton *EditBtn = nullptr, *ComboBtn = nullptr;
  TSplitter* Splitter1 = nullptr;
  TPanel* HintPanel = nullptr;
  TLabel *PropL = nullptr, *DescrL = nullptr;
  // Never opens by itself: its items carry the edit box's Cut, Copy and
  // Paste keys (Tag: the shortcut).
  TPopupMenu* PopupMenu1 = nullptr;
  // The full text of a name or value too wide for its column, while the
  // pointer is over it.
  QLabel* HintWindow() const { return FHintWindow.get(); }

 protected:
  void Resize() override;
  void KeyDown(quint16& Key, TShiftState Shift) override;

 private:
  friend class TInspectorGridEvents;
  void Layout();
  void PlaceEditor();
  void Commit(const QString& Text);
  void CommitPending();
  void AfterChange();
  void Repaint();
  void ShowDescription();
  void CreatePopupMenu();
  void EditShortCut(TObject* Sender);
  // One row height per notch of the wheel over the grid.
  void WheelScroll(int Notches);
  void ShowHint(int X, int Y);
  void HideHint();
  void PopupDrawItem(TCanvas* Canvas, int Index, const TRect& Rect, bool Selected);

  void PBPaint(TObject* Sender);
  void PBMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PBMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PBMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PBDblClick(TObject* Sender);
  void Edit1KeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void Edit1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Edit1DblClick(TObject* Sender);
  void Edit1Exit(TObject* Sender);
  void EditBtnClick(TObject* Sender);
  void ComboBtnClick(TObject* Sender);
  void PopupChosen(TObject* Sender);
  void ObjectsCBChange(TObject* Sender);
  void TabsChange(TObject* Sender);

  TvlxCustomDesigner* FDesigner;
  std::unique_ptr<TvlxInspectorModel> FModel;
  // The last press in the edit box ran the row's editor, and the widget
  // that had the focus afterwards.
  bool FEditedOnPress = false;
  QPointer<QWidget> FFocusAfterEdit;
  TBitmap FTempBMP;
  TList FTempList;
  bool FDisableDblClick = false;
  bool FDisableUpdate = false;
  bool FDown = false;
  bool FUpdatingObjectsCB = false;
  bool FUpdatingPB = false;
  qint64 FTickCount = 0;
  TvlxPopupForm* FPopupForm = nullptr;
  TListBox* FPopupLB = nullptr;
  std::unique_ptr<QLabel> FHintWindow;
  std::unique_ptr<QObject> FGridEvents;
};

}  // namespace velmora
