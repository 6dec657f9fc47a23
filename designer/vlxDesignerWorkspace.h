// The page workspace as a control: the panel on which one page of a
// template is edited, the paper panel behind it that shows the paper's
// edge and margins, and the in-place editor of memo texts. The control
// passes points, buttons, modifier keys and keys to its controller
// (vlxWorkspaceController.h), which holds the logic, and paints through
// its painter (vlxWorkspacePainter.h).
#pragma once

#include <memory>

#include "designer/vlxUnicodeMemo.h"
#include "designer/vlxWorkspaceController.h"
#include "designer/vlxWorkspacePainter.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/Menus.h"

namespace velmora {

class TInplaceMemo;
class TMarginsPanel;

class TvlxDesignerWorkspace : public TPanel, public TvlxWorkspaceView {
  VELMORA_CLASS(TvlxDesignerWorkspace, TPanel)

 public:
  // Also creates the paper panel (which follows the workspace into every
  // parent) and the in-place editor.
  explicit TvlxDesignerWorkspace(TComponent* AOwner);
  ~TvlxDesignerWorkspace() override;

  TvlxWorkspaceController* Controller() const { return FController.get(); }
  TMarginsPanel* MarginsPanel() const { return FMarginsPanel; }
  TInplaceMemo* InplaceMemo() const { return FInplaceMemo; }

  // Shortcuts to the controller.
  void SetPageDimensions(int AWidth, int AHeight, const TRect& AMargins)
  {
    FController->SetPageDimensions(AWidth, AHeight, AMargins);
  }
  Extended Scale() const { return FController->Scale(); }
  void SetScale(Extended Value) { FController->SetScale(Value); }
  // The paper panel's left and top; setting it moves only the paper
  // panel, the workspace follows with the next scale or page dimensions.
  TPoint Origin() const;
  void SetOrigin(TPoint Value);
  // The page colour, also the paper panel's.
  void SetPageColor(TColor Value);

  // The context menu of a right-button press.
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value) { FPopupMenu = Value; }
  // Fired when the workspace window moved (the designer moves its rulers).
  TNotifyEvent OnTopLeftChanged;

  void SetParent(TWinControl* AParent) override;

  // ---- what the controller asks of its control
  void Invalidate() override { TPanel::Invalidate(); }
  void SetCursor(TCursor Cursor) override { TPanel::SetCursor(Cursor); }
  void GeometryChanged() override;
  TPoint CursorPos() override;
  TSize ClientSize() override { return {ClientWidth(), ClientHeight()}; }
  void TakeFocus(bool ReportPage) override;
  bool Popup(int X, int Y) override;
  void InplaceEdit(TvlxCustomMemoView* Memo) override;
  void InplaceEditDone() override;
  void BringToFront() override { TPanel::BringToFront(); }
  void ScrollToPoint(int X, int Y) override;
  TPoint ScrollPos() override;
  void SetScrollPos(TPoint Value) override;
  TSize ParentClientSize() override;

  // ---- input, as the paper panel passes it on
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(quint16& Key, TShiftState Shift) override;
  void KeyUp(quint16& Key, TShiftState Shift) override;
  void DblClick() override;

 protected:
  // For subclasses with a controller of their own; they may give it a
  // painter of their own too.
  TvlxDesignerWorkspace(TComponent* AOwner, std::unique_ptr<TvlxWorkspaceController> AController);
  void SetPainter(std::unique_ptr<TvlxWorkspacePainter> Value) { FPainter = std::move(Value); }
  void Paint() override;
  bool WidgetEvent(QWidget* Source, QEvent* Event) override;

 private:
  void Init();
  TScrollingWinControl* Scroller() const;

  std::unique_ptr<TvlxWorkspaceController> FController;
  std::unique_ptr<TvlxWorkspacePainter> FPainter;
  TMarginsPanel* FMarginsPanel = nullptr;
  TInplaceMemo* FInplaceMemo = nullptr;
  TPopupMenu* FPopupMenu = nullptr;
  TBitmap FBuffer;
  // The area the running paint event repaints.
  TRect FPaintArea;
};

// The paper behind the workspace: its edge and the dotted margins. Presses,
// moves and releases on it reach the workspace.
class TMarginsPanel : public TPanel {
  VELMORA_CLASS(TMarginsPanel, TPanel)

 public:
  TMarginsPanel(TComponent* AOwner, TvlxDesignerWorkspace* AWorkspace);
  TvlxDesignerWorkspace* Workspace() const { return FWorkspace; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  TPoint ToWorkspace(int X, int Y) const;
  TvlxDesignerWorkspace* FWorkspace;
};

// Edits a memo's text on the page itself, growing as the text grows.
class TInplaceMemo : public TUnicodeMemo {
  VELMORA_CLASS(TInplaceMemo, TUnicodeMemo)

 public:
  explicit TInplaceMemo(TvlxDesignerWorkspace* ADesigner);

  // Opens on the memo: its text (without a final line break), its place,
  // size, font and colour at the workspace's scale; takes the focus and
  // selects everything.
  void Edit(TvlxCustomMemoView* c);
  // Gives the memo the edited text and the size the editor grew to, and
  // hides. Nothing changes when the text was not modified and the size
  // stayed.
  void EditDone();
  TvlxCustomMemoView* EditedObject() const { return FObject; }

 protected:
  void KeyDown(quint16& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void Change() override;

 private:
  TvlxDesignerWorkspace* FDesigner;
  TvlxCustomMemoView* FObject = nullptr;
  TSize FOriginalSize;
};

}  // namespace velmora
