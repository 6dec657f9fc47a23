// The workspace the designer window actually shows: the page workspace
// with the tools of the tool bar (hand, zoom, text, format painter), page
// guides dragged out of the rulers and snapped to, virtual guides that show
// alignment with other objects while dragging, a drop-down list of fields
// on memos of data bands, fields and variables dropped from the data tree
// as new memos, and the simulated move that lets pasted objects follow the
// pointer until a click.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "designer/vlxDesignerWorkspace.h"

namespace velmora {

class TListBox;
class TvlxMemoView;
class TvlxPopupForm;

VELMORA_ENUM(TvlxDesignTool, dtSelect, dtHand, dtZoom, dtText, dtFormat)

// A line from (Left, Top) to (Right, Bottom), report pixels.
struct TvlxGuideItem {
  Extended Left = 0;
  Extended Top = 0;
  Extended Right = 0;
  Extended Bottom = 0;
};

// The virtual guides of the current mouse step.
class TvlxVirtualGuides {
 public:
  void Add(Extended Left, Extended Top, Extended Right, Extended Bottom)
  {
    FItems.push_back({Left, Top, Right, Bottom});
  }
  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }
  const TvlxGuideItem& Items(int Index) const { return FItems.at(size_t(Index)); }

 private:
  std::vector<TvlxGuideItem> FItems;
};

// What the report-page workspace asks of the designer window that owns it.
class TvlxWorkspaceDesigner {
 public:
  virtual ~TvlxWorkspaceDesigner() = default;
  // The window's DropFields option: memos of data bands offer their fields.
  virtual bool DropFields() const = 0;
  // Sets the window's zoom, which the window limits and applies to the
  // workspace and the rulers.
  virtual void SetScale(Extended Value) = 0;
  // Objects may be inserted (the window's restriction drDontInsertObject is off).
  virtual bool CanInsertObjects() const = 0;
  // The height of a new object in the window's units, report pixels.
  virtual Extended DefaultObjectHeight() const = 0;
  // Gives a new memo the window's format sample.
  virtual void ApplySample(TvlxCustomMemoView* Memo) = 0;
  // Rebuilds the page tabs and shows the page of that index.
  virtual void ReloadPages(int Index) = 0;
  // The active designer component's OnInsertObject, with the new object.
  virtual void ObjectInserted(TvlxComponent* Obj) = 0;
};

// What is dragged over the workspace: a ruler (its guide) or an entry of the
// window's data tree.
struct TvlxWorkspaceDrag {
  enum TKind { dkRuler, dkDataTree };
  TKind Kind = dkRuler;
  // Ruler: the left-aligned (vertical) ruler, which makes vertical guides.
  bool VerticalRuler = false;
  // Data tree: the text dropping the entry inserts ("[Customers.\"Name\"]",
  // "[Variable]"), whether it is a data field, and the tree's check boxes
  // "Insert field" and "Insert caption".
  QString FieldName;
  bool IsDataField = false;
  bool InsertField = true;
  bool InsertCaption = false;
};

class TDesignerWorkspaceController : public TvlxWorkspaceController {
  VELMORA_CLASS(TDesignerWorkspaceController, TvlxWorkspaceController)

 public:
  explicit TDesignerWorkspaceController(TvlxWorkspaceDesigner* ADesigner, TvlxWorkspaceView* AView = nullptr);

  TvlxWorkspaceDesigner* Designer() const { return FDesigner; }
  bool ShowGuides() const { return FShowGuides; }
  void SetShowGuides(bool Value);
  TvlxDesignTool Tool() const { return FTool; }
  void SetTool(TvlxDesignTool Value) { FTool = Value; }
  TvlxVirtualGuides& VirtualGuides() { return FVirtualGuides; }
  // The memo under the pointer that offers the field drop-down, or none.
  TvlxMemoView* FieldMemo() const { return FMemo; }
  bool SimulatingMove() const { return FSimulateMove; }
  // Where a ruler dragged over the workspace would put its guide (screen
  // pixels; X for the vertical ruler, else Y); none when no ruler is over it.
  struct TRulerMark {
    bool Vertical;
    int At;
  };
  const std::optional<TRulerMark>& RulerMark() const { return FRulerMark; }

  // Lets the selected objects (just pasted) follow the pointer until the
  // next click; Escape deletes them.
  void SimulateMove();
  // A field was chosen in the drop-down of the field memo.
  void FieldChosen(const QString& Field);
  void FieldListClosed() { FPopupFormVisible = false; }

  // A drag from the data tree or a ruler: whether it may drop here.
  bool DragOver(const TvlxWorkspaceDrag& Source, int X, int Y);
  void DragDrop(const TvlxWorkspaceDrag& Source, int X, int Y);

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseLeave() override;
  void DblClick() override;
  void KeyDown(quint16& Key, TShiftState Shift) override;
  void SetInsertion(TClass AClass, Extended AWidth, Extended AHeight, quint16 AFlag) override;
  void DeleteObjects() override;

 protected:
  void CheckGuides(Extended& kx, Extended& ky) override;

 private:
  // The page guides of one axis as numbers (unreadable entries skipped).
  std::vector<Extended> Guides(bool Vertical) const;
  // Snaps the delta of an edge at P to the first guide within 6 pixels.
  void SnapToGuide(Extended P, Extended& Delta, bool Vertical) const;
  // Records the virtual guides of an edge at P (+ Delta) of Moving.
  void AddVirtualGuides(Extended P, Extended Delta, bool Vertical, Extended MovingLeft, Extended MovingTop,
                        const TvlxComponent* Moving);
  void HoverGuidesAndFields(int X, int Y);
  void MoveGuide(TShiftState Shift, int X, int Y);
  bool PressFieldButton(int X, int Y);
  void ReleaseZoom(TMouseButton Button, int X, int Y);
  void ReleaseText(int X, int Y);
  void ReleaseFormat(int X, int Y);
  void DropField(const TvlxWorkspaceDrag& Source);
  // The width of a new memo for a field: its display width in characters.
  Extended FieldWidth(const QString& FieldName) const;
  TvlxMemoView* FieldMemoAt(int X, int Y) const;
  TvlxCustomMemoView* NewMemo() const;

  TvlxWorkspaceDesigner* FDesigner;
  int FGuide = -1;
  bool FGuideVertical = false;
  TvlxMemoView* FMemo = nullptr;
  bool FPopupFormVisible = false;
  bool FShowGuides = false;
  bool FSimulateMove = false;
  TvlxDesignTool FTool = dtSelect;
  TvlxVirtualGuides FVirtualGuides;
  std::vector<TvlxComponent*> FVirtualGuideObjects;
  std::optional<TRulerMark> FRulerMark;
  TPoint FHandPoint;
};

// Column lines, page guides, the field drop-down button and the virtual
// guides over the page workspace's drawing.
class TDesignerWorkspacePainter : public TvlxWorkspacePainter {
 public:
  explicit TDesignerWorkspacePainter(TDesignerWorkspaceController* Workspace)
      : TvlxWorkspacePainter(Workspace), FReportWorkspace(Workspace)
  {
  }

 protected:
  void DrawObjects() override;

 private:
  void DrawFieldButton(TvlxMemoView* Memo);
  TDesignerWorkspaceController* FReportWorkspace;
};

class TDesignerWorkspace : public TvlxDesignerWorkspace {
  VELMORA_CLASS(TDesignerWorkspace, TvlxDesignerWorkspace)

 public:
  // ADesigner: the designer window, which owns the workspace.
  TDesignerWorkspace(TComponent* AOwner, TvlxWorkspaceDesigner* ADesigner);
  ~TDesignerWorkspace() override;

  TDesignerWorkspaceController* Controller() const
  {
    return static_cast<TDesignerWorkspaceController*>(TvlxDesignerWorkspace::Controller());
  }
  bool ShowGuides() const { return Controller()->ShowGuides(); }
  void SetShowGuides(bool Value) { Controller()->SetShowGuides(Value); }
  TvlxDesignTool Tool() const { return Controller()->Tool(); }
  void SetTool(TvlxDesignTool Value) { Controller()->SetTool(Value); }
  // The drop-down of fields while it is open.
  TvlxPopupForm* FieldPopup() const { return FPopupForm; }
  TListBox* FieldList() const { return FListBox; }

  void OpenFieldList(TvlxMemoView* Memo, const QStringList& Fields, const QString& Current) override;

 protected:
  // The drop-down's form went (it frees itself when it closes).
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void FieldClick(TObject* Sender);

  TvlxPopupForm* FPopupForm = nullptr;
  TListBox* FListBox = nullptr;
};

}  // namespace velmora
