// The preview control: a scrolling workspace that lays the prepared pages
// out at a zoom factor, an optional outline tree, an optional strip of page
// thumbnails, a message panel with a Cancel button, and the commands that
// act on the prepared report (print, export, open and save prepared-report
// files, find text, page setup, editing a page, adding and deleting pages).
// Page images come from the prepared-pages store (DrawPage); mouse hits on
// objects go to the store's ObjectOver.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/vlxContracts.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Menus.h"
#include "platform/widgets/StdCtrls.h"
#include "platform/widgets/vlxCtrls.h"

namespace velmora {

class TvlxPreview;
class TvlxTextRecorder;

VELMORA_ENUM(TvlxPreviewTool, ptHand, ptZoom)
VELMORA_TYPE(TvlxPageChangedEvent, TMethodPtr<void(TvlxPreview* Sender, int PageNo)>)

// Where one page sits in a workspace, in workspace pixels at its zoom.
struct TvlxPageItem {
  int Height = 0;
  int Width = 0;
  int OffsetX = 0;
  int OffsetY = 0;
  // The page's own size in pixels at zoom 1.
  int PageWidth = 0;
  int PageHeight = 0;
};

// One item per prepared page, in page order, laid out in centred rows.
class TvlxPageList {
 public:
  int Count() const { return int(FItems.size()); }
  const TvlxPageItem& Items(int Index) const { return FItems.at(size_t(Index)); }
  void Clear() { FItems.clear(); }
  // A page of that size (pixels at zoom 1).
  void AddPage(int Width, int Height);
  // Rows from y = 10 at the list's zoom, each centred in ClientWidth.
  void CalcBounds(int ClientWidth);
  // (widest row, bottom of the last page); (0, 0) when empty.
  TPoint GetMaxBounds() const;
  // The page's rectangle (mirrored for right to left); a centred A4 box for
  // an index outside the list.
  TRect GetPageBounds(int Index, int ClientWidth, Extended Scale, bool RTL) const;
  // The page at a point: the last page whose top is at most OffsetY (by
  // height alone, with a fifth of a page of bias, when OffsetX is 0); with
  // OffsetX the pages around it are tested for containing the point. -1
  // when none.
  int FindPage(int OffsetY, int OffsetX = 0) const;

  Extended Zoom = 1;
  int FMaxWidth = 0;

 private:
  std::vector<TvlxPageItem> FItems;
};

// The scrolling surface the pages are drawn on (the main workspace and the
// thumbnail strip).
class TvlxPreviewWorkspace : public TvlxScrollWin {
  VELMORA_CLASS(TvlxPreviewWorkspace, TvlxScrollWin)

 public:
  explicit TvlxPreviewWorkspace(TComponent* AOwner);
  ~TvlxPreviewWorkspace() override;

  TColor ActiveFrameColor() const { return FActiveFrameColor; }
  void SetActiveFrameColor(TColor Value) { FActiveFrameColor = Value; }
  TColor BackColor() const { return FBackColor; }
  void SetBackColor(TColor Value) { FBackColor = Value; }
  TColor FrameColor() const { return FFrameColor; }
  void SetFrameColor(TColor Value) { FFrameColor = Value; }
  bool IsThumbnail() const { return FIsThumbnail; }
  void SetIsThumbnail(bool Value) { FIsThumbnail = Value; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool Value) { FLocked = Value; }
  int PageNo() const { return FPageNo; }
  void SetPageNo(int Value) { FPageNo = Value; }
  TvlxPreview* Preview() const { return FPreview; }
  void SetPreview(TvlxPreview* Value) { FPreview = Value; }
  TvlxCustomPreviewPages* PreviewPages() const { return FPreviewPages; }
  void SetPreviewPages(TvlxCustomPreviewPages* Value) { FPreviewPages = Value; }
  Extended Zoom() const { return FZoom; }
  void SetZoom(Extended Value) { FZoom = Value; }
  bool RTLLanguage() const { return FRTL; }
  void SetRTLLanguage(bool Value) { FRTL = Value; }
  TvlxPageList& PageList() { return FPageList; }
  TPoint Offset() const { return FOffset; }
  TCursor DefaultCursor() const { return FDefaultCursor; }

  // The page rectangle as the window shows it (scrolled).
  TRect ScreenPageBounds(int Index) const;
  // Re-applies the scroll ranges from the laid-out pages.
  void UpdateScrollBars();
  // Scrolls so that the page's top is 10 pixels below the window's top.
  void ScrollToPage(int Index);
  // Paints into Canvas as the window would (frame only: the background and
  // the current page's frame, pages untouched).
  void PaintTo(TCanvas* Canvas, bool FrameOnly = false);
  void RepaintFrames() { Invalidate(); }

  // The mouse as the user moves it (the tests drive these too).
  void WorkspaceMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void WorkspaceMouseMove(TShiftState Shift, int X, int Y);
  void WorkspaceMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

  // The last text-search rendering (page index; -1: stale).
  int EMFImagePage() const { return FEMFImagePage; }
  void SetEMFImagePage(int Value) { FEMFImagePage = Value; }
  TvlxTextRecorder* EMFImage() const { return FEMFImage.get(); }
  // Renders page Index for the text search (unless it is the cached one).
  TvlxTextRecorder* RenderForSearch(int Index);

  int FLastFoundPage = 0;
  bool FDisableUpdate = false;

 protected:
  void Paint() override;
  void Resize() override;
  void OnHScrollChange() override;
  void OnVScrollChange() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  bool WidgetEvent(QWidget* Source, QEvent* Event) override;

 private:
  TColor FActiveFrameColor = TColor(8405024);
  TColor FBackColor = clGray;
  TCursor FDefaultCursor = 150;
  bool FDown = false;
  std::unique_ptr<TvlxTextRecorder> FEMFImage;
  int FEMFImagePage = -1;
  TColor FFrameColor = clBlack;
  bool FIsThumbnail = false;
  TPoint FLastPoint;
  bool FLocked = false;
  TPoint FOffset;
  quint64 FTimeOffset = 0;
  TvlxPageList FPageList;
  int FPageNo = 1;
  TvlxPreview* FPreview = nullptr;
  TvlxCustomPreviewPages* FPreviewPages = nullptr;
  Extended FZoom = 1;
  bool FRTL = false;
};

// The process-wide text-search state, shared by every preview control.
struct TvlxSearchState {
  QString Text;
  bool CaseSensitive = false;
  bool Found = false;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int RecordNo = 0;
  int LastFoundRecord = -1;
};
TvlxSearchState& vlxPreviewSearch();

// The children of Control follow the interface's direction: mirrored once for
// right to left, back again for left to right. Mirrored records which way
// they stand now.
void vlxFollowDirection(TWinControl* Control, bool& Mirrored);

class TvlxPreview : public TvlxCustomPreview {
  VELMORA_CLASS(TvlxPreview, TvlxCustomPreview)

 public:
  explicit TvlxPreview(TComponent* AOwner);
  ~TvlxPreview() override;

  // ---- the contract
  void Init() override;
  void Lock() override;
  void Unlock() override;
  void RefreshReport() override;
  void InternalOnProgressStart(TvlxReport* Sender, int ProgressType, int Progress) override;
  void InternalOnProgress(TvlxReport* Sender, int ProgressType, int Progress) override;
  void InternalOnProgressStop(TvlxReport* Sender, int ProgressType, int Progress) override;
  int PageNo() const override { return FPageNo; }
  void SetPageNo(int Value) override;
  void SetPosition(int PageN, int Top) override;
  void ShowMessage(const QString& S) override;
  void HideMessage() override;
  void RefreshPages() override;

  // ---- navigation and zoom
  int PageCount() const;
  void First() { SetPageNo(1); }
  void Next() { SetPageNo(FPageNo + 1); }
  void Prior() { SetPageNo(FPageNo - 1); }
  void Last() { SetPageNo(PageCount()); }
  int GetTopPosition();
  Extended Zoom() const { return FZoom; }
  // Below 0.25 becomes 0.25; the zoom mode becomes zmDefault.
  void SetZoom(Extended Value);
  TvlxZoomMode ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TvlxZoomMode Value);
  void MouseWheelScroll(int Delta, bool Horz, bool Zoom);
  TvlxPreviewTool Tool() const { return FTool; }
  void SetTool(TvlxPreviewTool Value) { FTool = Value; }
  bool Locked() const { return FLocked; }
  bool Running() const { return FRunning; }

  // ---- side panels
  bool OutlineVisible() const { return FOutline->Visible(); }
  void SetOutlineVisible(bool Value);
  bool ThumbnailVisible() const { return FThumbnail->Visible(); }
  void SetThumbnailVisible(bool Value);
  int OutlineWidth() const { return FOutline->Width(); }
  void SetOutlineWidth(int Value);
  TColor OutlineColor() const { return FOutlineColor; }
  void SetOutlineColor(TColor Value);
  TTreeView* OutlineTree() const { return FOutline; }
  TPopupMenu* OutlinePopup() const { return FOutlinePopup; }
  TSplitter* Splitter() const { return FSplitter; }
  TvlxPreviewWorkspace* Thumbnail() const { return FThumbnail; }
  TvlxPreviewWorkspace* Workspace() const { return FWorkspace; }
  TPanel* MessagePanel() const { return FMessagePanel; }
  TLabel* MessageLabel() const { return FMessageLabel; }
  TButton* CancelButton() const { return FCancelButton; }
  TColor ActiveFrameColor() const { return FWorkspace->ActiveFrameColor(); }
  void SetActiveFrameColor(TColor Value) { FWorkspace->SetActiveFrameColor(Value); }
  TColor BackColor() const { return FWorkspace->BackColor(); }
  void SetBackColor(TColor Value) { FWorkspace->SetBackColor(Value); }
  TColor FrameColor() const { return FWorkspace->FrameColor(); }
  void SetFrameColor(TColor Value) { FWorkspace->SetFrameColor(Value); }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);

  // ---- commands
  void Print();
  void Export(TvlxCustomExportFilter* Filter);
  void SaveToFile();
  void SaveToFile(const QString& FileName);
  void LoadFromFile();
  void LoadFromFile(const QString& FileName);
  void Clear();
  void AddPage();
  void DeletePage();
  void PageSetupDlg();
  void Edit();
  void ShowTemplate();
  void Find();
  void FindNext();
  bool FindText(const QString& SearchString, bool FromTop, bool IsCaseSensitive);
  bool FindTextFound() const;
  void FindTextClear();
  void Cancel();
  // The outline tree filled again from the store's outline.
  void UpdateOutline();
  // Lays the pages out again (zoom, size, panels, pages).
  void UpdatePages();
  // The children follow the interface's direction: mirrored once for right
  // to left, back again for left to right. The side panel stands at the
  // right edge when mirrored, and also when the workspace lays its pages
  // out right to left.
  void ApplyRightToLeft();
  bool Mirrored() const { return FMirrored; }

  TvlxPageChangedEvent OnPageChanged() const { return FOnPageChanged; }
  void SetOnPageChanged(const TvlxPageChangedEvent& Value) { FOnPageChanged = Value; }
  // Stored on the main workspace.
  void SetOnWorkspaceDblClick(const TNotifyEvent& Value) { FOnWorkspaceDblClick = Value; }
  TNotifyEvent OnWorkspaceDblClick() const { return FOnWorkspaceDblClick; }
  TMouseEvent OnWorkspaceMouseDown() const { return FOnWorkspaceMouseDown; }
  void SetOnWorkspaceMouseDown(const TMouseEvent& Value) { FOnWorkspaceMouseDown = Value; }

  // The keys of the control (virtual-key codes), as the user presses them.
  void PreviewKeyDown(quint16& Key, TShiftState Shift);
  int DialogCode() const override { return 1; }

  bool FAllowF3 = false;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Resize() override;
  void KeyDown(quint16& Key, TShiftState Shift) override;
  bool WantsKey(int VirtualKey) const override;

 private:
  friend class TvlxPreviewWorkspace;
  void DoPageChanged();
  void FindOneStep();
  void WorkspacePageChanged(int PageNo);
  void OutlineNodeClick(TObject* Sender, TTreeNode* Node);
  void CollapseAllClick(TObject* Sender);
  void ExpandAllClick(TObject* Sender);
  void CancelButtonClick(TObject* Sender);
  void PlaceSidePanel();
  void SetRunningState(bool Value);
  // The preview window owning this control, when it is one.
  class TvlxPreviewForm* OwnerForm() const;

  TBorderStyle FBorderStyle = bsSingle;
  TButton* FCancelButton = nullptr;
  bool FLocked = false;
  bool FMirrored = false;
  TLabel* FMessageLabel = nullptr;
  TPanel* FMessagePanel = nullptr;
  TvlxPageChangedEvent FOnPageChanged;
  TNotifyEvent FOnWorkspaceDblClick;
  TMouseEvent FOnWorkspaceMouseDown;
  TTreeView* FOutline = nullptr;
  TColor FOutlineColor = clWindow;
  TPopupMenu* FOutlinePopup = nullptr;
  int FPageNo = 1;
  bool FRefreshing = false;
  bool FRunning = false;
  TSplitter* FSplitter = nullptr;
  TvlxPreviewWorkspace* FThumbnail = nullptr;
  quint64 FTick = 0;
  TvlxPreviewTool FTool = ptHand;
  TvlxPreviewWorkspace* FWorkspace = nullptr;
  Extended FZoom = 1;
  TvlxZoomMode FZoomMode = zmDefault;
};

}  // namespace velmora
