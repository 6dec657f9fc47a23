// The logic of the page workspace, without a widget: the page being edited
// with its objects and selection, zoom, grid and margins; the state machine
// of mouse operations (hover, press, movement, release) with snapping, hit
// testing and insertion; the keyboard and object commands; and the band
// layout. The workspace control (TvlxDesignerWorkspace) forwards points,
// buttons, modifier keys and keys here and paints what the controller holds
// (TvlxWorkspacePainter); tests and benchmarks drive a controller alone.
//
// Coordinates: report pixels (1/96 inch) for objects; the workspace's own
// client coordinates are screen pixels, a screen point (X, Y) being the
// report point (X / Scale, Y / Scale). The workspace starts at the page's
// left and top margin, so report coordinates here are relative to the
// printable area, the coordinate space of bands and page-level objects.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/vlxClass.h"
#include "core/vlxView.h"
#include "platform/base/Lists.h"
#include "platform/base/Method.h"
#include "platform/base/Object.h"
#include "platform/base/Types.h"
#include "platform/widgets/Controls.h"

namespace velmora {

class TvlxBand;
class TvlxCustomMemoView;
class TvlxMemoView;
class TvlxPage;

// The pencil cursor of line insertion (the workspace installs it).
inline constexpr TCursor crPencil = 11;

// The object that is about to be inserted.
struct TvlxInsertion {
  // The class to insert; none when no insertion is pending.
  TClass ComponentClass = nullptr;
  Extended Left = 0;
  Extended Top = 0;
  Extended Width = 0;
  Extended Height = 0;
  // The size a click gives.
  Extended OriginalWidth = 0;
  Extended OriginalHeight = 0;
  // Handed to the new object's DesignCreate; for a line non-zero means diagonal.
  quint16 Flags = 0;
};

// What the controller asks of the control that shows it. Every default
// does nothing, so a controller also runs without a control.
class TvlxWorkspaceView {
 public:
  virtual ~TvlxWorkspaceView() = default;
  // Something visible changed.
  virtual void Invalidate() {}
  virtual void SetCursor(TCursor Cursor) { (void)Cursor; }
  // Paper size, margins or scale changed: the control and its paper panel
  // take their new places and sizes.
  virtual void GeometryChanged() {}
  // Where the pointer is, in workspace coordinates.
  virtual TPoint CursorPos() { return {}; }
  // The workspace's client size in screen pixels.
  virtual TSize ClientSize() { return {}; }
  // A button press takes the focus; on a report page the scroll box that
  // holds the workspace becomes the form's active control.
  virtual void TakeFocus(bool ReportPage) { (void)ReportPage; }
  // Shows the context menu at the point; false when none is assigned.
  virtual bool Popup(int X, int Y)
  {
    (void)X, (void)Y;
    return false;
  }
  // Opens the in-place text editor on a memo.
  virtual void InplaceEdit(TvlxCustomMemoView* Memo) { (void)Memo; }
  // A visible in-place editor ends its edit.
  virtual void InplaceEditDone() {}
  // A dialog control left its container: the workspace comes to the front.
  virtual void BringToFront() {}
  // While a button is held: the scrolling parent follows a point (workspace
  // coordinates) that left its visible area.
  virtual void ScrollToPoint(int X, int Y) { (void)X, (void)Y; }
  // Scroll positions and client size of the scrolling parent (nothing
  // without one).
  virtual TPoint ScrollPos() { return {}; }
  virtual void SetScrollPos(TPoint Value) { (void)Value; }
  virtual TSize ParentClientSize() { return {}; }
  // Opens the drop-down of the fields of a memo's data band (Fields, with
  // Current chosen); a choice comes back through the controller.
  virtual void OpenFieldList(TvlxMemoView* Memo, const QStringList& Fields, const QString& Current)
  {
    (void)Memo, (void)Fields, (void)Current;
  }
};

class TvlxWorkspaceController : public TObject {
  VELMORA_CLASS(TvlxWorkspaceController, TObject)

 public:
  // What the workspace is doing as a whole.
  enum TvlxDesignMode { dmSelect, dmInsert, dmDrag };
  // The current mouse operation.
  enum TvlxDesignMode1 {
    dmNone,
    dmMove,
    dmSize,
    dmSizeBand,
    dmScale,
    dmInplaceEdit,
    dmSelectionRect,
    dmInsertObject,
    dmInsertLine,
    dmMoveGuide,
    dmContainer
  };
  enum TvlxGridType { gt1pt, gt1cm, gt1in, gtDialog, gtChar, gtNone };
  // The sizing handle under the cursor: ct1 top-left, ct2 bottom-right,
  // ct3 top-right, ct4 bottom-left, ct5 right middle, ct6 left middle, ct7
  // top middle, ct8 bottom middle, ct9 and ct10 the ends of a diagonal line.
  enum TvlxCursorType { ct0, ct1, ct2, ct3, ct4, ct5, ct6, ct7, ct8, ct9, ct10 };
  // Left, Top, Width and Height of what the user works on (group scaling:
  // the group's width and height and the two ratios).
  using TvlxNotifyPositionEvent = TMethodPtr<void(const TvlxRect& ARect)>;

  explicit TvlxWorkspaceController(TvlxWorkspaceView* AView = nullptr);
  ~TvlxWorkspaceController() override;

  TvlxWorkspaceView* View() const { return FView; }
  // The control that shows the controller (none: nothing is shown).
  void SetView(TvlxWorkspaceView* Value);
  // The sender of the notify events (the workspace control); the
  // controller itself by default.
  TObject* Sender() const { return FSender; }
  void SetSender(TObject* Value) { FSender = Value ? Value : this; }

  // ---- page, lists and geometry
  TvlxPage* Page() const { return FPage; }
  void SetPage(TvlxPage* Value) { FPage = Value; }
  // All objects of the page and the selection; both can be lists of the
  // designer window (the controller has lists of its own until then).
  TList* Objects() const { return FObjects; }
  void SetObjects(TList* Value) { FObjects = Value ? Value : &FOwnObjects; }
  TList* SelectedObjects() const { return FSelectedObjects; }
  void SetSelectedObjects(TList* Value) { FSelectedObjects = Value ? Value : &FOwnSelection; }
  TvlxComponent* ObjectAt(int Index) const { return static_cast<TvlxComponent*>(FObjects->Items(Index)); }
  TvlxComponent* SelectedAt(int Index) const
  {
    return static_cast<TvlxComponent*>(FSelectedObjects->Items(Index));
  }

  // Paper size and margins (left, top, right, bottom) in report pixels;
  // re-applies the scale and lays out the bands with objects attached.
  void SetPageDimensions(int AWidth, int AHeight, const TRect& AMargins);
  int PageWidth() const { return FPageWidth; }
  int PageHeight() const { return FPageHeight; }
  const TRect& Margins() const { return FMargins; }
  Extended Scale() const { return FScale; }
  void SetScale(Extended Value);
  // The paper in screen pixels, and the workspace's place and size on it.
  TSize PaperSize() const;
  TRect WorkspaceRect() const;
  // The workspace's size in screen pixels: its control's client size, or
  // without a control the printable area at the current scale.
  TSize WorkspaceSize() const;

  // ---- settings
  Extended BandHeader() const { return FBandHeader; }
  void SetBandHeader(Extended Value) { FBandHeader = Value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool FreeBandsPlacement() const { return FFreeBandsPlacement; }
  void SetFreeBandsPlacement(bool Value) { FFreeBandsPlacement = Value; }
  int GapBetweenBands() const { return FGapBetweenBands; }
  void SetGapBetweenBands(int Value) { FGapBetweenBands = Value; }
  bool GridAlign() const { return FGridAlign; }
  void SetGridAlign(bool Value) { FGridAlign = Value; }
  bool GridLCD() const { return FGridLCD; }
  void SetGridLCD(bool Value);
  TvlxGridType GridType() const { return FGridType; }
  void SetGridType(TvlxGridType Value);
  Extended GridX() const { return FGridX; }
  void SetGridX(Extended Value) { FGridX = Value; }
  Extended GridY() const { return FGridY; }
  void SetGridY(Extended Value) { FGridY = Value; }
  Extended OffsetX() const { return FOffsetX; }
  void SetOffsetX(Extended Value) { FOffsetX = Value; }
  Extended OffsetY() const { return FOffsetY; }
  void SetOffsetY(Extended Value) { FOffsetY = Value; }
  bool ShowBandCaptions() const { return FShowBandCaptions; }
  void SetShowBandCaptions(bool Value);
  bool ShowEdges() const { return FShowEdges; }
  void SetShowEdges(bool Value);
  bool ShowGrid() const { return FShowGrid; }
  void SetShowGrid(bool Value);

  // ---- state
  const TvlxInsertion& Insertion() const { return FInsertion; }
  bool IsMouseDown() const { return FMouseDown; }
  TvlxDesignMode DesignMode() const { return FMode; }
  TvlxDesignMode1 Mode() const { return FMode1; }
  TvlxCursorType CursorType() const { return FCT; }
  // The cursor the controller last chose.
  TCursor Cursor() const { return FCursor; }
  // The rubber band in screen pixels (while Mode is dmSelectionRect).
  const TvlxRect& SelectionRect() const { return FSelectionRect; }
  TvlxCustomMemoView* InplaceObject() const { return FInplaceObject; }
  void SetInplaceObject(TvlxCustomMemoView* Value) { FInplaceObject = Value; }
  bool UpdatesDisabled() const { return FDisableUpdate; }
  // Suspends input and the drawing of objects; back to plain selection.
  void DisableUpdate();
  void EnableUpdate() { FDisableUpdate = false; }
  // Repaints and tells the position of the selection.
  void UpdateView();

  // ---- events
  TNotifyEvent OnModify;
  TNotifyEvent OnEdit;
  TNotifyEvent OnInsert;
  TNotifyEvent OnSelectionChanged;
  TvlxNotifyPositionEvent OnNotifyPosition;

  // ---- input (X, Y in screen pixels of the workspace)
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // A double click: edits the object and swallows the press that follows.
  virtual void DblClick();
  // The pointer left the workspace.
  virtual void MouseLeave();
  virtual void KeyDown(quint16& Key, TShiftState Shift);
  virtual void KeyUp(quint16& Key, TShiftState Shift);

  // ---- insertion
  // Prepares the insertion of an object of AClass with the default size
  // AWidth × AHeight; no class ends a pending insertion.
  virtual void SetInsertion(TClass AClass, Extended AWidth, Extended AHeight, quint16 AFlag);

  // ---- object commands
  virtual void DeleteObjects();
  virtual void EditObject();
  void GroupObjects();
  void UngroupObjects();

  // ---- band layout
  // Stacks the bands from top to bottom, each band's objects moving with
  // it, and, with AttachObjects, makes every view under a band (or on its
  // caption strip) a child of that band.
  void AdjustBands(bool AttachObjects);
  // Lets a band's objects go onto the page where they are, so that the
  // band moves without them.
  void ReleaseBandObjects(TvlxBand* Band);
  // Makes a band at least as high as its children need.
  static void FitBandToChildren(TvlxBand* Band);

  // ---- selection helpers
  // The number of selected objects; 0 when the one selected is the page or
  // the report.
  int SelectedCount() const;
  // One selected object: its own bounds; several: the union of their
  // absolute rectangles. As Left, Top, Width, Height.
  TvlxRect SelectionBounds() const;
  // Of the selected objects, the one with the greatest right edge (then
  // bottom edge); its bottom-right handle scales the group.
  TvlxComponent* ScaleAnchor() const;
  // Adds the members of the selected objects' groups, fires
  // OnSelectionChanged and repaints.
  void SelectionChanged();
  // Fires OnModify when something changed since the last notification.
  void NotifyModified();
  void SetModifyFlag() { FModifyFlag = true; }
  bool ModifyFlag() const { return FModifyFlag; }
  // Makes the selection Obj alone (the page alone for nullptr).
  void SelectOnly(TvlxComponent* Obj);
  bool IsSelected(const TvlxComponent* Obj) const;

  // Whether a screen point hits the object (with the tolerances of thin
  // objects, band captions and diagonal lines).
  bool HitTest(TvlxComponent* Obj, int X, int Y) const;
  // The handle of SelectedObject under the report point, line handles
  // remapped; ct0 when none.
  TvlxCursorType HandleAt(TvlxComponent* Obj, Extended X, Extended Y) const;

 protected:
  // The pending deltas of a mouse step; may change them (page guides).
  virtual void CheckGuides(Extended& kx, Extended& ky)
  {
    (void)kx;
    (void)ky;
  }
  // The snapping rule for a pending delta: false when the step is skipped.
  bool SnapDelta(Extended& kx, Extended& ky, TShiftState Shift);
  void NotifyPosition(const TvlxRect& R);
  void SetCursor(TCursor Cursor);
  bool OnReportPage() const;
  bool InsertionPending() const { return FMode == dmInsert && FInsertion.ComponentClass; }
  // The hover steps (no button held).
  void Hover(TShiftState Shift, int X, int Y);
  // The Ctrl-click and hit-test steps of a press; true when they ran.
  bool SelectAt(TShiftState Shift, int X, int Y);
  // The release of a rubber band: selects what it meets.
  void SelectInRect();
  std::vector<TvlxComponent*> SelectionCopy() const;
  bool SelectionEquals(const std::vector<TvlxComponent*>& Copy) const;

  TvlxWorkspaceView* FView;
  TObject* FSender;
  TvlxPage* FPage = nullptr;
  TList FOwnObjects;
  TList FOwnSelection;
  TList* FObjects;
  TList* FSelectedObjects;

  Extended FBandHeader = 18.9;
  TColor FColor = clWhite;
  TvlxCursorType FCT = ct0;
  TCursor FCursor = crDefault;
  bool FDblClicked = false;
  bool FDisableUpdate = false;
  bool FFreeBandsPlacement = false;
  int FGapBetweenBands = 0;
  bool FGridAlign = true;
  bool FGridLCD = false;
  TvlxGridType FGridType = gt1cm;
  Extended FGridX;
  Extended FGridY;
  TvlxCustomMemoView* FInplaceObject = nullptr;
  TvlxInsertion FInsertion;
  Extended FLastMousePointX = 0;
  Extended FLastMousePointY = 0;
  TRect FMargins;
  TvlxDesignMode FMode = dmSelect;
  TvlxDesignMode1 FMode1 = dmNone;
  bool FModifyFlag = false;
  bool FMouseDown = false;
  Extended FOffsetX = 0;
  Extended FOffsetY = 0;
  int FPageHeight = 0;
  int FPageWidth = 0;
  Extended FScale = 1;
  TvlxRect FScaleRect;
  TvlxRect FScaleRect1;
  std::vector<TvlxAlign> FSavedAlign;
  TvlxRect FSelectionRect;
  bool FShowBandCaptions = false;
  bool FShowEdges = true;
  bool FShowGrid = true;
  TvlxBand* FSizedBand = nullptr;

 private:
  // The movement steps of an operation or a pending insertion; the
  // rectangle to notify when the step produced one.
  std::optional<TvlxRect> SizeBand(TShiftState Shift, int X, int Y);
  std::optional<TvlxRect> MoveInsertion(TShiftState Shift, int X, int Y);
  std::optional<TvlxRect> MoveSelection(TShiftState Shift, int X, int Y);
  std::optional<TvlxRect> SizeObject(TShiftState Shift, int X, int Y);
  std::optional<TvlxRect> ScaleGroup(TShiftState Shift, int X, int Y);
  std::optional<TvlxRect> MoveInsertionLine(TShiftState Shift, int X, int Y);
  // The insertion on a button release (step I2).
  void FinishInsertion();
  // Parks a pending insertion off the page.
  void ParkInsertion();
  void RecomputeBandHeader();

  // Keyboard commands.
  void TabToNext();
  void MoveByKey(int dx, int dy, bool GridSteps);
  void SizeByKey(int dx, int dy);
  void AbutByKey(int dx, int dy);
  void SelectNearest(int dx, int dy);
};

}  // namespace velmora
