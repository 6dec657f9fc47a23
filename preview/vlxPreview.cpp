/*
 * Shows prepared report pages in a scrolling workspace, with a thumbnail strip or an outline tree
 * at its side, and carries out the preview's commands. The page store stays the source of the
 * pages; UpdatePages copies their sizes into the two page lists, computes the zoom and sets the
 * scroll ranges, and painting and hit tests then work from those lists. SetPageNo is the centre of
 * navigation: it passes the page number to both workspaces and scrolls them, while FDisableUpdate
 * keeps a workspace from being scrolled by its own scrolling or click. Long operations run between
 * Lock and Unlock, during which the workspaces paint only their background. While a report is
 * being built, the InternalOnProgress handlers add its pages as they come.
 */
#include "preview/vlxPreview.h"

#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <map>

#include "core/vlxBands.h"
#include "core/vlxPages.h"
#include "core/vlxResources.h"
#include "core/vlxView.h"
#include "engine/vlxDialogLayout.h"
#include "engine/vlxPreviewPages.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Finally.h"
#include "platform/base/Rounding.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Forms.h"
#include "preview/vlxPreviewForm.h"
#include "preview/vlxProgress.h"

#if __has_include("engine/vlxPageSettings.h")
#include "engine/vlxPageSettings.h"
// Set only when the page settings header can be included; without it PageSetupDlg makes its checks
// and shows no dialog.
#define VLX_HAVE_PAGE_SETTINGS 1
#endif

namespace velmora {

namespace {

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Round(Extended Value)
{
  return int(RoundHalfEven(Value));
}

quint64 TickCount()
{
  return quint64(QDateTime::currentMSecsSinceEpoch());
}

}  // namespace

// Records the text a page draws, with its cells, for the text search: the
// page is drawn at scale 1 into a picture nobody shows.
class TvlxTextRecorder : public TCanvas {
 public:
  struct TRecord {
    QString Text;
    TRect Bounds;
  };
  std::vector<TRecord> Records;

 protected:
  // Painting needs some device, and a QPicture serves without a window or a bitmap size. What the
  // search uses is the list that TextDrawn fills.
  std::unique_ptr<QPainter> CreateHandle() override { return std::make_unique<QPainter>(&FPicture); }
  void TextDrawn(const QString& Text, const TRect& Bounds) override { Records.push_back({Text, Bounds}); }

 private:
  QPicture FPicture;
};

// One state for the whole process, so previews open at the same time share the search text and the
// found rectangle. The page of the match is kept apart, in each workspace's FLastFoundPage.
TvlxSearchState& vlxPreviewSearch()
{
  static TvlxSearchState state;
  return state;
}

// ---- page list ------------------------------------------------------------------------

void TvlxPageList::AddPage(int Width, int Height)
{
  TvlxPageItem item;
  item.PageWidth = Width;
  item.PageHeight = Height;
  item.Width = Round(Zoom * Width);
  item.Height = Round(Zoom * Height);
  FItems.push_back(item);
}

// Lays the pages out in rows with gaps of 10 and centres each row. For a width of 1000 and pages
// 400 wide, the first two get the offsets 0 and 410 and make a row width of 820; a third would
// need 1220 and starts a new row. The shift is (1000 - 820 + 10) / 2 + 10 = 105, so the pages end
// at 105 and 515. AddPage leaves the offsets unset, so this has to run before they are read.
void TvlxPageList::CalcBounds(int ClientWidth)
{
  for (TvlxPageItem& item : FItems) {
    item.Width = Round(Zoom * item.PageWidth);
    item.Height = Round(Zoom * item.PageHeight);
  }
  FMaxWidth = 0;
  int y = 10;
  size_t i = 0;
  while (i < FItems.size()) {
    const size_t rowStart = i;
    int rowWidth = 0;
    int rowHeight = 0;
    // The first page of a row is taken even when it is wider than the window. Without that test
    // the outer loop would never get past such a page.
    while (i < FItems.size() && (i == rowStart || rowWidth + FItems[i].Width <= ClientWidth)) {
      FItems[i].OffsetX = rowWidth;
      FItems[i].OffsetY = y;
      rowWidth += FItems[i].Width + 10;
      rowHeight = std::max(rowHeight, FItems[i].Height);
      ++i;
    }
    int shift = (ClientWidth - rowWidth + 10) / 2;
    // A row wider than the window gives a negative shift and starts at the left margin of 10
    // instead.
    shift = shift < 0 ? 10 : shift + 10;
    for (size_t k = rowStart; k < i; ++k)
      FItems[k].OffsetX += shift;
    FMaxWidth = std::max(FMaxWidth, rowWidth);
    y += rowHeight + 10;
  }
}

TPoint TvlxPageList::GetMaxBounds() const
{
  if (FItems.empty()) return TPoint{0, 0};
  return TPoint{FMaxWidth, FItems.back().OffsetY + FItems.back().Height};
}

// An index outside the list still gets a rectangle, a blank sheet of 794 by 1123 at the given
// scale, centred if it fits. In right-to-left mode the stored offset counts from the right edge:
// with a width of 1000, a page 400 wide at offset 105 lies from 495 to 895.
TRect TvlxPageList::GetPageBounds(int Index, int ClientWidth, Extended Scale, bool RTL) const
{
  if (Index < 0 || Index >= Count()) {
    const int width = Round(Scale * 794);
    const int left = ClientWidth >= width ? Round((ClientWidth - width) / 2.0) : 10;
    const int top = Round(Scale * 10);
    return TRect{left, top, left + width, top + Round(Scale * 1123)};
  }
  const TvlxPageItem& item = FItems[size_t(Index)];
  const int left = RTL ? ClientWidth - item.Width - item.OffsetX : item.OffsetX;
  return TRect{left, item.OffsetY, left + item.Width, item.OffsetY + item.Height};
}

// Binary search for the last page that starts at or above OffsetY, which relies on the tops never
// decreasing along the list. OffsetX 0 means that no horizontal position is given. The result is
// -1 for an empty list or a point above the first page.
int TvlxPageList::FindPage(int OffsetY, int OffsetX) const
{
  int lo = 0, hi = Count() - 1, result = -1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    // Without a horizontal position a page counts as reached a fifth of its height early: a page
    // 1000 high that starts at 1020 is found from 820 on, so scrolling changes the current page
    // before its top edge arrives.
    const int bias = OffsetX == 0 ? Round(FItems[size_t(mid)].Height / 5.0) : 0;
    if (FItems[size_t(mid)].OffsetY <= OffsetY + bias) {
      result = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (OffsetX != 0) {
    // The pages of one row share their top, so the binary search lands on the row's last page. The
    // neighbours are tested for the page that really holds the point; if none does, as in a gap,
    // the page found by height stands.
    for (int i = std::max(0, result - 20); i <= std::min(Count() - 1, result + 20); ++i) {
      const TvlxPageItem& item = FItems[size_t(i)];
      if (OffsetX >= item.OffsetX && OffsetX < item.OffsetX + item.Width && OffsetY >= item.OffsetY &&
          OffsetY < item.OffsetY + item.Height)
        return i;
    }
  }
  return result;
}

// ---- workspace ---------------------------------------------------------------------------

TvlxPreviewWorkspace::TvlxPreviewWorkspace(TComponent* AOwner) : TvlxScrollWin(AOwner)
{
  SetLargeChange(300);
  SetSmallChange(8);
  SetColor(clGray);
}

TvlxPreviewWorkspace::~TvlxPreviewWorkspace() = default;

// Turns layout coordinates into window coordinates by taking off the scroll offset. Painting, the
// cursor and clicks use the same conversion, so they agree on where a page is.
TRect TvlxPreviewWorkspace::ScreenPageBounds(int Index) const
{
  TRect r = FPageList.GetPageBounds(Index, ClientWidth(), FZoom, FRTL);
  r.Left -= FOffset.X;
  r.Right -= FOffset.X;
  r.Top -= FOffset.Y;
  r.Bottom -= FOffset.Y;
  return r;
}

// Needs page lists that CalcBounds has already laid out. The page sizes and ranges are set before
// the positions, and FOffset is read back last so that it holds the clamped values.
void TvlxPreviewWorkspace::UpdateScrollBars()
{
  const TPoint bounds = FPageList.GetMaxBounds();
  SetHorzPage(ClientWidth());
  SetVertPage(ClientHeight());
  SetHorzRange(FPageList.Count() ? bounds.X + 10 : 0);
  SetVertRange(FPageList.Count() ? bounds.Y + 10 : 0);
  // The positions are clamped to the new ranges.
  SetHorzPosition(HorzPosition());
  SetVertPosition(VertPosition());
  FOffset = TPoint{HorzPosition(), VertPosition()};
}

// The 10 taken off keeps the gap above the page in view; for the first page, whose top is 10, the
// position is 0.
void TvlxPreviewWorkspace::ScrollToPage(int Index)
{
  if (Index < 0 || Index >= FPageList.Count()) return;
  SetVertPosition(FPageList.Items(Index).OffsetY - 10);
}

void TvlxPreviewWorkspace::Resize()
{
  TvlxScrollWin::Resize();
  SetHorzPage(ClientWidth());
  SetVertPage(ClientHeight());
}

void TvlxPreviewWorkspace::OnHScrollChange()
{
  FOffset.X = HorzPosition();
  Invalidate();
}

void TvlxPreviewWorkspace::OnVScrollChange()
{
  FOffset.Y = VertPosition();
  Invalidate();
  // Scrolling the main workspace changes the current page. The thumbnails are left out, so they
  // can be scrolled freely without turning pages.
  if (FPreview && !FIsThumbnail && FPageList.Count() > 0) {
    const int page = FPageList.FindPage(FOffset.Y, 0);
    if (page + 1 == FPreview->PageNo()) return;
    // SetPageNo would otherwise scroll to the top of the new page and pull the view away from
    // where the user has just scrolled it.
    FDisableUpdate = true;
    TFinally restore([this] { FDisableUpdate = false; });
    FPreview->WorkspacePageChanged(page + 1);
  }
}

void TvlxPreviewWorkspace::Paint()
{
  PaintTo(Canvas());
}

void TvlxPreviewWorkspace::PaintTo(TCanvas* Canvas, bool FrameOnly)
{
  const TRect client = Rect(0, 0, ClientWidth(), ClientHeight());
  const int count = FPreviewPages ? FPreviewPages->Count() : 0;
  // While locked, the store may be changing, so no page is asked for and the background alone is
  // painted.
  if (FLocked || count == 0 || FPageList.Count() == 0) {
    vlxFillRectColor(Canvas, client, FBackColor);
    return;
  }
  const int top = FPageList.FindPage(FOffset.Y, 0);
  // At most 40 pages on each side of the topmost one are looked at, which keeps painting a long
  // report cheap; those outside the window are then skipped by the test in the loop. FindPage can
  // give -1, hence the clamping to 0.
  const int first = std::max(0, top - 40);
  const int last = std::min(FPageList.Count() - 1, std::max(0, top) + 40);
  vlxFillRectColor(Canvas, client, FBackColor);

  // The current page's frame.
  const int current = FPageNo - 1;
  if (current >= 0 && current < FPageList.Count()) {
    const TRect r = ScreenPageBounds(current);
    Canvas->Pen()->SetColor(FActiveFrameColor);
    Canvas->Pen()->SetWidth(2);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetMode(pmCopy);
    // The frame runs one unit outside the page rectangle, so drawing the white sheet later does
    // not cover it. The last point goes one unit past the start to close the corner.
    Canvas->Polyline({{r.Left - 1, r.Top - 1},
                      {r.Right + 1, r.Top - 1},
                      {r.Right + 1, r.Bottom + 1},
                      {r.Left - 1, r.Bottom + 1},
                      {r.Left - 1, r.Top - 2}});
  }
  (void)FrameOnly;

  const TvlxSearchState& search = vlxPreviewSearch();
  for (int i = first; i <= last; ++i) {
    const TRect r = ScreenPageBounds(i);
    if (r.Bottom + 1 < 0 || r.Top > client.Bottom || r.Right < 0 || r.Left > client.Right) continue;
    Canvas->Pen()->SetColor(FFrameColor);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(psSolid);
    Canvas->Pen()->SetMode(pmCopy);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(clWhite);
    Canvas->Rectangle(r);
    FPreviewPages->DrawPage(i, Canvas, FZoom, FZoom, r.Left, r.Top);
    if (FIsThumbnail) {
      Canvas->Font()->SetName(QStringLiteral("Arial"));
      Canvas->Font()->SetSize(8);
      Canvas->Font()->SetColor(clWhite);
      Canvas->Font()->SetStyle({});
      Canvas->Brush()->SetStyle(bsSolid);
      Canvas->Brush()->SetColor(FBackColor);
      Canvas->TextOut(r.Left + 1, r.Top + 1, QStringLiteral(" %1 ").arg(i + 1));
    }
    // The match was recorded at scale 1 relative to the page, so it is multiplied by the zoom and
    // moved to the page's corner.
    if (search.Found && FLastFoundPage == i && !FIsThumbnail) {
      const int left = r.Left + Round(search.Left * FZoom);
      const int right = r.Left + Round(search.Right * FZoom);
      const int y0 = r.Top + Round(search.Top * FZoom);
      const int y1 = r.Top + Round(search.Bottom * FZoom);
      Canvas->Pen()->SetColor(clWhite);
      Canvas->Pen()->SetWidth(1);
      // White in XOR mode inverts what is already there, so the text stays readable. This has to
      // follow DrawPage, and the mode is set back afterwards so that later drawing on the canvas
      // is plain again.
      Canvas->Pen()->SetMode(pmXor);
      for (int y = y0; y <= y1; ++y) {
        Canvas->MoveTo(left - 1, y);
        Canvas->LineTo(right + 1, y);
      }
      Canvas->Pen()->SetMode(pmCopy);
    }
  }
}

// Keeps the recording of the last page searched, so that Find next on the same page does not draw
// it again. The cache knows the page only by its index; UpdatePages therefore resets that index to
// -1 when it rebuilds the lists.
TvlxTextRecorder* TvlxPreviewWorkspace::RenderForSearch(int Index)
{
  if (FEMFImagePage == Index && FEMFImage) return FEMFImage.get();
  FEMFImage = std::make_unique<TvlxTextRecorder>();
  FEMFImagePage = Index;
  if (FPreviewPages) FPreviewPages->DrawPage(Index, FEMFImage.get(), 1, 1, 0, 0);
  // Ends the painter on the picture. A QPainter must not outlive its paint device, and the
  // recorder owns that device.
  FEMFImage->ReleaseHandle();
  return FEMFImage.get();
}

bool TvlxPreviewWorkspace::WidgetEvent(QWidget* Source, QEvent* Event)
{
  // The wheel goes to the preview control, not to the scroll window. MouseWheelScroll moves the
  // main workspace, so the wheel does that over the thumbnails as well.
  if (Event->type() == QEvent::Wheel && FPreview) {
    auto* wheel = static_cast<QWheelEvent*>(Event);
    const int delta = wheel->angleDelta().y();
    Guarded(
        [&] { FPreview->MouseWheelScroll(delta, false, wheel->modifiers().testFlag(Qt::ControlModifier)); });
    return true;
  }
  return TvlxScrollWin::WidgetEvent(Source, Event);
}

void TvlxPreviewWorkspace::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TvlxScrollWin::MouseDown(Button, Shift, X, Y);
  WorkspaceMouseDown(Button, Shift, X, Y);
}

void TvlxPreviewWorkspace::MouseMove(TShiftState Shift, int X, int Y)
{
  TvlxScrollWin::MouseMove(Shift, X, Y);
  WorkspaceMouseMove(Shift, X, Y);
}

void TvlxPreviewWorkspace::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TvlxScrollWin::MouseUp(Button, Shift, X, Y);
  WorkspaceMouseUp(Button, Shift, X, Y);
}

void TvlxPreviewWorkspace::DblClick()
{
  if (!FIsThumbnail && FPreview && FPreview->FOnWorkspaceDblClick) FPreview->FOnWorkspaceDblClick(FPreview);
}

void TvlxPreviewWorkspace::WorkspaceMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (FPreview && !FIsThumbnail && FPreview->FOnWorkspaceMouseDown)
    FPreview->FOnWorkspaceMouseDown(FPreview, Button, Shift, X, Y);
  // A left press starts dragging the view. FLastPoint is the reference for the next move.
  if (FPageList.Count() > 0 && !FLocked && Button == mbLeft) {
    FDown = true;
    FLastPoint = TPoint{X, Y};
  }
}

namespace {

// The store's hit test; a store without one answers nothing.
void ObjectOverOrNothing(TvlxCustomPreviewPages* Pages, int Index, int X, int Y, TMouseButton Button,
                         TShiftState Shift, Extended Scale, Extended OffsetX, Extended OffsetY, bool Click,
                         TCursor& Cursor, bool DBClick)
{
  try {
    // The store may change Cursor; if it has no hit test, the caller's default stays. Only the
    // abstract-method error is swallowed, and other exceptions pass on.
    Pages->ObjectOver(Index, X, Y, Button, Shift, Scale, OffsetX, OffsetY, Click, Cursor, DBClick);
  } catch (const EAbstractError&) {
  }
}

}  // namespace

void TvlxPreviewWorkspace::WorkspaceMouseMove(TShiftState Shift, int X, int Y)
{
  (void)Shift;
  if (FIsThumbnail || FLocked || FPageList.Count() == 0 || !FPreviewPages) return;
  if (FDown) {
    // The page follows the hand: moving the pointer from 100 to 90 raises the position by 10.
    // FLastPoint is renewed at each move because the differences are taken step by step.
    SetHorzPosition(HorzPosition() - (X - FLastPoint.X));
    SetVertPosition(VertPosition() - (Y - FLastPoint.Y));
    FLastPoint = TPoint{X, Y};
    return;
  }
  // FindPage compares with offsets that are not mirrored, so in right-to-left mode the point is
  // mirrored before the search.
  const int page = FPageList.FindPage(FOffset.Y + Y, FRTL ? ClientWidth() - (FOffset.X + X) : FOffset.X + X);
  if (page < 0) return;
  const TRect r = ScreenPageBounds(page);
  TCursor cursor = FDefaultCursor;
  ObjectOverOrNothing(FPreviewPages, page, X, Y, mbLeft, {}, FZoom, r.Left, r.Top, false, cursor, false);
  SetCursor(cursor);
}

// The click handler runs first, even without pages or while locked. Then the page under the
// pointer becomes the current one, and a button other than the right one, in the main workspace,
// is passed to the objects on the page.
void TvlxPreviewWorkspace::WorkspaceMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (!FIsThumbnail && FPreview && FPreview->OnClick()) FPreview->OnClick()(FPreview);
  if (FPageList.Count() == 0 || FLocked) return;
  FDown = false;
  const int pointX = FRTL ? ClientWidth() - (FOffset.X + X) : FOffset.X + X;
  const int page = FPageList.FindPage(FOffset.Y + Y, pointX);
  if (page < 0) return;
  if (FPreview) {
    // A click in the main workspace must not scroll it, since the user is pointing at something
    // there. A click on a thumbnail leaves scrolling on, which brings that page up in the main
    // workspace.
    FDisableUpdate = !FIsThumbnail;
    TFinally restore([this] { FDisableUpdate = false; });
    FPreview->SetPageNo(page + 1);
  }
  if (FIsThumbnail || Button == mbRight || !FPreviewPages) return;
  const TRect r = ScreenPageBounds(page);
  TCursor cursor = FDefaultCursor;
  const quint64 now = TickCount();
  const quint64 interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
  bool dbl = false;
  // Double clicks are told by time. With an interval of 400 ms, releases at 0, 200 and 300 ms
  // count as single, double and single: the second resets FTimeOffset to 0, so the third cannot
  // pair with it.
  if (now - FTimeOffset > interval) {
    FTimeOffset = now;
  } else {
    dbl = true;
    FTimeOffset = 0;
  }
  ObjectOverOrNothing(FPreviewPages, page, X, Y, Button, Shift, FZoom, r.Left, r.Top, true, cursor, dbl);
}

// ---- preview control --------------------------------------------------------------------------

TvlxPreview::TvlxPreview(TComponent* AOwner) : TvlxCustomPreview(AOwner)
{
  // The side panels and the splitter start hidden; Init later shows what the report's options ask
  // for. The workspace takes the space that is left, and the child controls are created with this
  // control as their owner.
  UseReportHints = true;
  FOutlinePopup = new TPopupMenu(this);
  auto* expand = new TMenuItem(this);
  expand->SetCaption(vlxTextById(600));
  expand->SetImageIndex(14);
  expand->SetOnClick(TNotifyEvent(this, &TvlxPreview::ExpandAllClick));
  auto* collapse = new TMenuItem(this);
  collapse->SetCaption(vlxTextById(601));
  collapse->SetImageIndex(13);
  collapse->SetOnClick(TNotifyEvent(this, &TvlxPreview::CollapseAllClick));
  FOutlinePopup->Items()->Add(collapse);
  FOutlinePopup->Items()->Add(expand);

  FOutline = new TTreeView(this);
  FOutline->SetParent(this);
  FOutline->SetAlign(alLeft);
  FOutline->SetWidth(120);
  FOutline->SetVisible(false);
  FOutline->SetOnNodeClick(TTVChangedEvent(this, &TvlxPreview::OutlineNodeClick));

  FThumbnail = new TvlxPreviewWorkspace(this);
  FThumbnail->SetParent(this);
  FThumbnail->SetAlign(alLeft);
  FThumbnail->SetWidth(120);
  FThumbnail->SetVisible(false);
  FThumbnail->SetPreview(this);
  FThumbnail->SetIsThumbnail(true);
  FThumbnail->SetZoom(0.1);
  FThumbnail->PageList().Zoom = 0.1;

  FSplitter = new TSplitter(this);
  FSplitter->SetParent(this);
  FSplitter->SetAlign(alLeft);
  FSplitter->SetWidth(4);
  FSplitter->SetLeft(200);
  FSplitter->SetVisible(false);

  FWorkspace = new TvlxPreviewWorkspace(this);
  FWorkspace->SetParent(this);
  FWorkspace->SetAlign(alClient);
  FWorkspace->SetPreview(this);

  FMessagePanel = new TPanel(this);
  FMessagePanel->SetParent(this);
  FMessagePanel->SetVisible(false);
  FMessagePanel->SetBounds(0, 0, 260, 75);
  FMessageLabel = new TLabel(this);
  FMessageLabel->SetParent(FMessagePanel);
  FMessageLabel->SetAutoSize(false);
  FMessageLabel->SetAlignment(taCenter);
  FMessageLabel->SetBounds(4, 20, 255, 20);
  FCancelButton = new TButton(this);
  FCancelButton->SetParent(FMessagePanel);
  FCancelButton->SetBounds(92, 44, 75, 25);
  FCancelButton->SetCaption(vlxGlobalResources().Get(QStringLiteral("clCancel")));
  FCancelButton->SetVisible(false);
  FCancelButton->SetOnClick(TNotifyEvent(this, &TvlxPreview::CancelButtonClick));

  SetTabStop(true);
  SetBounds(0, 0, 100, 100);
}

TvlxPreview::~TvlxPreview()
{
  // The report may outlive this control and must not keep a pointer to it. A report that has
  // meanwhile been given another preview is left alone.
  if (Report && Report->Preview() == this) Report->SetPreview(nullptr);
}

// When the report goes away, its pages are cleared first, while the pointer is still set. Then the
// control and both workspaces drop the store, as each holds a pointer of its own.
void TvlxPreview::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomPreview::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == Report) {
    Clear();
    Report = nullptr;
    PreviewPages = nullptr;
    FWorkspace->SetPreviewPages(nullptr);
    FThumbnail->SetPreviewPages(nullptr);
  }
}

// Gives nullptr when the control sits on some other form, so callers test the result before they
// touch the form's buttons.
TvlxPreviewForm* TvlxPreview::OwnerForm() const
{
  return dynamic_cast<TvlxPreviewForm*>(Owner());
}

int TvlxPreview::PageCount() const
{
  return PreviewPages ? PreviewPages->Count() : 0;
}

void TvlxPreview::SetBorderStyle(TBorderStyle Value)
{
  FBorderStyle = Value;
  FWorkspace->SetBorderStyle(Value);
}

// ---- contract ------------------------------------------------------------------------------

void TvlxPreview::Init()
{
  FWorkspace->SetPreviewPages(PreviewPages);
  FThumbnail->SetPreviewPages(PreviewPages);
  TvlxSearchState& search = vlxPreviewSearch();
  search.Found = false;
  search.LastFoundRecord = -1;
  FWorkspace->FLastFoundPage = 0;
  FAllowF3 = false;
  if (Report) {
    TvlxPreviewOptions* options = Report->PreviewOptions();
    SetOutlineWidth(options->OutlineWidth());
    SetOutlineVisible(options->OutlineVisible());
    // Called after the outline on purpose or not, the order decides: with both options on, showing
    // the thumbnails hides the outline again.
    SetThumbnailVisible(options->ThumbnailVisible());
    // Assigned directly because SetZoom would switch the mode to zmDefault. In the fitting modes
    // UpdatePages replaces this zoom with its own.
    FZoomMode = options->ZoomMode();
    FZoom = options->Zoom();
  }
  // Each time it is set up (also inside its preview window) the control
  // follows the interface's current direction.
  ApplyRightToLeft();
  UpdatePages();
  UpdateOutline();
  SetPageNo(1);
}

// A flag and not a counter: the first Unlock ends the lock, however many calls to Lock came before
// it.
void TvlxPreview::Lock()
{
  FLocked = true;
  FWorkspace->SetLocked(true);
  FThumbnail->SetLocked(true);
}

void TvlxPreview::Unlock()
{
  HideMessage();
  // The flag has to be cleared before UpdatePages, which returns at once while it is set. The
  // lists are then rebuilt from whatever the store now holds.
  FLocked = false;
  FWorkspace->SetLocked(false);
  FThumbnail->SetLocked(false);
  UpdatePages();
  FWorkspace->Invalidate();
  FThumbnail->Invalidate();
}

void TvlxPreview::RefreshPages()
{
  FWorkspace->Invalidate();
  FThumbnail->Invalidate();
}

// Prepares the report again and returns to the same place. FRefreshing keeps the progress handlers
// from clearing the preview, and the workspace stays locked until its scroll position is restored,
// so the jump is not seen. If page 8 was shown and only 5 pages remain, the view goes to page 1.
void TvlxPreview::RefreshReport()
{
  if (!Report) return;
  const TPoint offset = FWorkspace->Offset();
  const int pageNo = FPageNo;
  Lock();
  FRefreshing = true;
  {
    TFinally done([this] { FRefreshing = false; });
    Report->PrepareReport(true);
    FLocked = false;
    FThumbnail->SetLocked(false);
    FPageNo = pageNo <= PageCount() ? pageNo : 1;
    UpdatePages();
    UpdateOutline();
  }
  FWorkspace->SetHorzPosition(offset.X);
  FWorkspace->SetVertPosition(offset.Y);
  FWorkspace->SetLocked(false);
  FWorkspace->Invalidate();
  FThumbnail->Invalidate();
  if (pageNo > PageCount()) SetPageNo(1);
}

void TvlxPreview::SetRunningState(bool Value)
{
  FRunning = Value;
  if (TvlxPreviewForm* form = OwnerForm()) form->UpdateControls();
}

void TvlxPreview::InternalOnProgressStart(TvlxReport* Sender, int ProgressType, int Progress)
{
  (void)Sender, (void)ProgressType, (void)Progress;
  if (FRefreshing) return;
  // Clear does nothing while FRunning is set, so it has to come before SetRunningState.
  Clear();
  if (Report) Report->DrillState()->Clear();
  SetRunningState(true);
}

void TvlxPreview::InternalOnProgress(TvlxReport* Sender, int ProgressType, int Progress)
{
  (void)Sender, (void)ProgressType;
  if (FRefreshing) {
    DoPageChanged();
    return;
  }
  // Pages of an earlier pass are not laid out. A store without an engine counts as being in its
  // final pass.
  const bool finalPass = !PreviewPages || !PreviewPages->Engine || PreviewPages->Engine->FinalPass;
  // The first 50 pages enter the layout one at a time, so reading can begin while the rest is
  // built; UpdatePages in the stop handler completes the list.
  if (finalPass && PreviewPages && Progress >= 0 && Progress < 50) {
    const TPoint size = PreviewPages->GetPageSize(Progress);
    FWorkspace->PageList().AddPage(size.X, size.Y);
    FWorkspace->PageList().CalcBounds(FWorkspace->Width() - FWorkspace->ScrollBarSize() - 26);
  }
  if (Progress == 0) {
    SetPageNo(1);
    if (finalPass) UpdatePages();
    if (TvlxPreviewForm* form = OwnerForm())
      form->CancelB()->SetCaption(vlxGlobalResources().Get(QStringLiteral("clCancel")));
    FTick = TickCount();
  } else if (Progress == 1) {
    const quint64 elapsed = TickCount() - FTick;
    // FTick first holds the time of step 0 and from here on a step width. If the first page took 3
    // ms, the display is refreshed at each 50th step, at 8 ms at each 20th and at 12 ms at each
    // 5th, so slow reports report back more often.
    FTick = elapsed < 5 ? 50 : elapsed < 10 ? 20 : 5;
    SetPageNo(1);
    if (finalPass) UpdatePages();
  } else if (FTick > 0 && quint64(Progress) % FTick == 0) {
    DoPageChanged();
    if (finalPass) FWorkspace->UpdateScrollBars();
  }
  // Building runs on the interface thread; handling the waiting messages here is what lets a click
  // on Cancel get through.
  Application()->ProcessMessages();
}

void TvlxPreview::InternalOnProgressStop(TvlxReport* Sender, int ProgressType, int Progress)
{
  (void)Sender, (void)ProgressType, (void)Progress;
  if (FRefreshing) return;
  // Cleared before UpdatePages, which leaves the thumbnail list alone while a report is running
  // and fills it only now.
  FRunning = false;
  DoPageChanged();
  UpdatePages();
  FWorkspace->UpdateScrollBars();
  FThumbnail->UpdateScrollBars();
  UpdateOutline();
  if (TvlxPreviewForm* form = OwnerForm()) {
    form->CancelB()->SetCaption(vlxGlobalResources().Get(QStringLiteral("clClose")));
    form->SetMessageText(QString(), false);
    form->UpdateControls();
  }
}

// ---- navigation --------------------------------------------------------------------------------

void TvlxPreview::SetPageNo(int Value)
{
  const int count = PageCount();
  if (Value > count) Value = count;
  if (Value < 1 && count > 0) Value = 1;
  if (count == 0) Value = 0;
  const bool changed = FPageNo != Value;
  FPageNo = Value;
  FWorkspace->SetPageNo(Value);
  FThumbnail->SetPageNo(Value);
  if (changed) {
    FWorkspace->RepaintFrames();
    FThumbnail->RepaintFrames();
  }
  if (!FWorkspace->FDisableUpdate) FWorkspace->ScrollToPage(Value - 1);
  if (!FThumbnail->FDisableUpdate) FThumbnail->ScrollToPage(Value - 1);
  DoPageChanged();
}

void TvlxPreview::WorkspacePageChanged(int PageNo)
{
  SetPageNo(PageNo);
}

void TvlxPreview::DoPageChanged()
{
  if (FOnPageChanged) FOnPageChanged(this, FPageNo);
}

// Top is measured in unscaled units from the lower edge of the page's top margin; 0 means the top
// of the sheet. With the page at 1000, a converted margin of 40, Top 60 and zoom 0.5, the position
// is 1000 + 50 - 10 = 1040.
void TvlxPreview::SetPosition(int PageN, int Top)
{
  const int count = PageCount();
  if (PageN > count) PageN = count;
  if (PageN < 1) PageN = 1;
  if (!PreviewPages) return;
  auto* page = dynamic_cast<TvlxReportPage*>(PreviewPages->GetPage(PageN - 1));
  if (!page) return;
  // Read before the page changes: its handler may push the page out of the
  // store's cache.
  const Extended topMargin = page->TopMargin();
  SetPageNo(PageN);
  // The page list can be shorter than the store, for instance while locked or still building.
  if (PageN - 1 >= FWorkspace->PageList().Count()) return;
  const int pageTop = FWorkspace->PageList().Items(PageN - 1).OffsetY;
  const int position = Top == 0 ? pageTop - 10 : pageTop + Round((topMargin * vl01mm + Top) * FZoom) - 10;
  // A page change caused by this scroll must not scroll the workspace again and undo the position.
  FWorkspace->FDisableUpdate = true;
  TFinally restore([this] { FWorkspace->FDisableUpdate = false; });
  FWorkspace->SetVertPosition(position);
}

// The inverse of SetPosition for a Top other than 0: position 1040 with the same page gives (1040
// - 1000 + 10) / 0.5 - 40 = 60. Without a current page it gives 0.
int TvlxPreview::GetTopPosition()
{
  if (!PreviewPages || FPageNo < 1 || FPageNo > FWorkspace->PageList().Count()) return 0;
  auto* page = dynamic_cast<TvlxReportPage*>(PreviewPages->GetPage(FPageNo - 1));
  if (!page) return 0;
  const int pageTop = FWorkspace->PageList().Items(FPageNo - 1).OffsetY;
  return Round((FWorkspace->VertPosition() - pageTop + 10) / FZoom - page->TopMargin() * vl01mm);
}

void TvlxPreview::SetZoom(Extended Value)
{
  // The mode goes back to zmDefault so that UpdatePages keeps this value and does not fit the page
  // again. The lower limit of 0.25 also keeps the divisions by the zoom valid.
  FZoom = std::max<Extended>(Value, 0.25);
  FZoomMode = zmDefault;
  UpdatePages();
}

void TvlxPreview::SetZoomMode(TvlxZoomMode Value)
{
  FZoomMode = Value;
  UpdatePages();
}

void TvlxPreview::MouseWheelScroll(int Delta, bool Horz, bool Zoom)
{
  if (Delta == 0) return;
  if (Zoom) {
    Extended zoom = FZoom + (Delta > 0 ? 0.1 : -0.1);
    // The wheel stops at 0.3 but does not raise a smaller zoom when turned down: 0.35 goes to 0.3,
    // while 0.27 stays 0.27.
    if (zoom < 0.3) zoom = std::min<Extended>(0.3, FZoom);
    SetZoom(zoom);
    return;
  }
  // Only the sign of Delta counts; each wheel event moves the view by 20.
  const int step = Delta > 0 ? -20 : 20;
  if (Horz)
    FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() + step);
  else
    FWorkspace->SetVertPosition(FWorkspace->VertPosition() + step);
}

// ---- layout ----------------------------------------------------------------------------------------

void TvlxPreview::Resize()
{
  TvlxCustomPreview::Resize();
  if (FWorkspace) UpdatePages();
}

// Rebuilds the layout from the store in a fixed order: zoom, page sizes, offsets, scroll ranges.
// It has to run after a change of the pages, the zoom or the width. With an empty store it returns
// early and leaves the old lists, which is why Clear empties them itself.
void TvlxPreview::UpdatePages()
{
  if (FLocked || !PreviewPages || PreviewPages->Count() == 0) return;
  // The page contents may have changed, so the recorded text is dropped, and Find next stays off
  // until a new search.
  FAllowF3 = false;
  FWorkspace->SetEMFImagePage(-1);
  const TPoint size = PreviewPages->GetPageSize(std::max(0, FPageNo - 1));
  const int w = size.X, h = size.Y;
  if (h == 0) return;
  const int bar = FWorkspace->ScrollBarSize();
  if (FZoomMode == zmWholePage && w > 0) {
    const int clientH = std::max(1, ClientHeight());
    const int clientW = std::max(1, ClientWidth());
    // The tighter direction decides. For a page of 800 by 1100 in an area of 1000 by 600, 1100 /
    // 600 is more than 800 / 1000, so the height counts and the zoom becomes (600 - 26) / 1100,
    // about 0.52. The current page's size sets the zoom for the whole list.
    if (Extended(h) / clientH >= Extended(w) / clientW)
      FZoom = Extended(FWorkspace->Height() - 26) / h;
    else
      FZoom = Extended(FWorkspace->Width() - bar - 26) / w;
  } else if (FZoomMode == zmPageWidth && w > 0) {
    FZoom = Extended(FWorkspace->Width() - bar - 26) / w;
  }
  FWorkspace->SetZoom(FZoom);
  FWorkspace->PageList().Zoom = FZoom;
  FThumbnail->SetZoom(0.1);
  FThumbnail->PageList().Zoom = 0.1;
  FWorkspace->PageList().Clear();
  if (!FRunning) FThumbnail->PageList().Clear();
  for (int i = 0; i < PreviewPages->Count(); ++i) {
    const TPoint s = PreviewPages->GetPageSize(i);
    FWorkspace->PageList().AddPage(s.X, s.Y);
    if (!FRunning) FThumbnail->PageList().AddPage(s.X, s.Y);
  }
  FWorkspace->PageList().CalcBounds(FWorkspace->Width() - bar - 26);
  FWorkspace->UpdateScrollBars();
  if (!FRunning) {
    FThumbnail->PageList().CalcBounds(FThumbnail->Width() - bar - 26);
    FThumbnail->UpdateScrollBars();
  }
  // The new zoom has moved the pages, so the current one is brought back to the top of the window.
  if (FZoomMode == zmWholePage) SetPosition(FPageNo, 0);
  if (!FRefreshing) {
    FWorkspace->Invalidate();
    FThumbnail->Invalidate();
    if (TvlxPreviewForm* form = OwnerForm()) form->ShowZoom();
  }
}

// ---- side panels ------------------------------------------------------------------------------------

void vlxFollowDirection(TWinControl* Control, bool& Mirrored)
{
  const bool rtl = QGuiApplication::isRightToLeft();
  // Flipping twice would restore the first arrangement, so it is done only when the direction
  // differs from the one the control was last flipped to. This lets Init call it repeatedly.
  if (Mirrored == rtl) return;
  vlxFlipControls({Control});
  Mirrored = rtl;
}

void TvlxPreview::ApplyRightToLeft()
{
  vlxFollowDirection(this, FMirrored);
  PlaceSidePanel();
}

// The panel and the splitter share one side, and their Left values decide which lies further in:
// the splitter goes far right when docked left and to 0 when docked right. It is shown only if one
// of the panels is.
void TvlxPreview::PlaceSidePanel()
{
  const bool rtl = FMirrored || FWorkspace->RTLLanguage();
  const TAlign side = rtl ? alRight : alLeft;
  FOutline->SetAlign(side);
  FThumbnail->SetAlign(side);
  FSplitter->SetAlign(side);
  // The splitter sits between the panel and the workspace.
  FSplitter->SetLeft(rtl ? 0 : Width());
  FSplitter->SetVisible(FOutline->Visible() || FThumbnail->Visible());
  Realign();
}

// Outline and thumbnails share one place, so showing one hides the other, while hiding one does
// not bring the other back. The workspace changes its width with them, hence the new layout at the
// end.
void TvlxPreview::SetOutlineVisible(bool Value)
{
  FOutline->SetVisible(Value);
  if (Value) FThumbnail->SetVisible(false);
  PlaceSidePanel();
  if (TvlxPreviewForm* form = OwnerForm()) {
    // The two buttons are grouped: the thumbnails' goes up with them.
    form->OutlineB()->SetDown(Value);
    if (Value) form->ThumbB()->SetDown(false);
  }
  UpdatePages();
}

void TvlxPreview::SetThumbnailVisible(bool Value)
{
  FThumbnail->SetVisible(Value);
  if (Value) FOutline->SetVisible(false);
  PlaceSidePanel();
  if (Value) FThumbnail->UpdateScrollBars();
  if (TvlxPreviewForm* form = OwnerForm()) {
    form->ThumbB()->SetDown(Value);
    if (Value) form->OutlineB()->SetDown(false);
  }
  UpdatePages();
}

// Both panels get the width, so switching between them does not move the workspace's edge.
void TvlxPreview::SetOutlineWidth(int Value)
{
  FOutline->SetWidth(Value);
  FThumbnail->SetWidth(Value);
}

void TvlxPreview::SetOutlineColor(TColor Value)
{
  FOutlineColor = Value;
  FOutline->SetColor(Value);
}

void TvlxPreview::UpdateOutline()
{
  FOutline->ClearNodes();
  if (!PreviewPages || !PreviewPages->Outline()) return;
  TvlxCustomOutline* outline = PreviewPages->Outline();
  // The outline is read through a current level that LevelDown and LevelUp move. They must stay
  // paired, or the remaining items of the outer level would be read from the wrong place. The
  // depth limit bounds the recursion.
  std::function<void(TTreeNode*, int)> fill = [&](TTreeNode* parent, int depth) {
    if (depth > 64) return;
    const int count = outline->Count();
    for (int i = 0; i < count; ++i) {
      QString text;
      int page = 0, top = 0;
      outline->GetItem(i, text, page, top);
      TTreeNode* node = FOutline->AddChild(parent, text);
      // The node's two index fields carry the target. An item on page index 2 with top 150 stores
      // 3 and 150, which OutlineNodeClick passes to SetPosition as they are.
      node->SetImageIndex(page + 1);
      node->SetStateIndex(top);
      outline->LevelDown(i);
      fill(node, depth + 1);
      outline->LevelUp();
    }
  };
  outline->LevelRoot();
  fill(nullptr, 0);
  if (Report && Report->PreviewOptions()->OutlineExpand()) FOutline->FullExpand();
  FOutline->MakeVisible(FOutline->GetFirstNode());
}

void TvlxPreview::OutlineNodeClick(TObject*, TTreeNode* Node)
{
  if (!Node) return;
  SetPosition(Node->ImageIndex(), Node->StateIndex());
  if (CanFocus()) SetFocus();
}

void TvlxPreview::CollapseAllClick(TObject*)
{
  FOutline->FullCollapse();
  if (FWorkspace->CanFocus()) FWorkspace->SetFocus();
}

void TvlxPreview::ExpandAllClick(TObject*)
{
  FOutline->FullExpand();
  FOutline->MakeVisible(FOutline->GetFirstNode());
  if (FWorkspace->CanFocus()) FWorkspace->SetFocus();
}

// ---- commands ------------------------------------------------------------------------------------

void TvlxPreview::Print()
{
  if (FRunning || !PreviewPages) return;
  // Runs on every way out, exceptions included, and lays the pages out again after the store has
  // worked on them.
  TFinally unlock([this] { Unlock(); });
  PreviewPages->CurPreviewPage = FPageNo;
  PreviewPages->Print();
}

void TvlxPreview::Export(TvlxCustomExportFilter* Filter)
{
  if (FRunning || !PreviewPages || !Filter) return;
  TFinally unlock([this] { Unlock(); });
  PreviewPages->CurPreviewPage = FPageNo;
  PreviewPages->Export(Filter);
}

namespace {

QString PreparedFilter()
{
  return vlxGlobalResources().Get(QStringLiteral("clVP3files")) + QStringLiteral(" (*.vp3)|*.vp3");
}

}  // namespace

void TvlxPreview::SaveToFile()
{
  if (FRunning) return;
  TSaveDialog dialog(nullptr);
  TOpenOptions options = dialog.Options();
  options.Include(ofNoChangeDir);
  dialog.SetOptions(options);
  dialog.SetFilter(PreparedFilter());
  if (!dialog.Execute()) return;
  // Repaints the area the dialog covered before the saving starts and holds up normal painting.
  FWorkspace->Repaint();
  // The extension is replaced whatever was typed: report.txt is saved as report.vp3.
  SaveToFile(ChangeFileExt(dialog.FileName(), QStringLiteral(".vp3")));
}

void TvlxPreview::SaveToFile(const QString& FileName)
{
  if (FRunning || !PreviewPages) return;
  Lock();
  TFinally unlock([this] { Unlock(); });
  // The message panel stays up until Unlock, which hides it.
  ShowMessage(vlxGlobalResources().Get(QStringLiteral("clSaving")));
  PreviewPages->SaveToFile(FileName);
}

void TvlxPreview::LoadFromFile()
{
  if (FRunning) return;
  TOpenDialog dialog(nullptr);
  dialog.SetOptions(TOpenOptions{ofHideReadOnly, ofNoChangeDir});
  dialog.SetFilter(PreparedFilter());
  if (!dialog.Execute()) return;
  FWorkspace->Repaint();
  LoadFromFile(dialog.FileName());
}

void TvlxPreview::LoadFromFile(const QString& FileName)
{
  if (FRunning || !PreviewPages) return;
  Lock();
  // The steps depend on their order: Unlock lays out by the size of page FPageNo, so the old
  // number is replaced first, and SetPageNo can scroll only once the new layout exists. This also
  // runs when loading fails.
  TFinally done([this] {
    FPageNo = 1;
    UpdateOutline();
    Unlock();
    SetPageNo(1);
  });
  ShowMessage(vlxGlobalResources().Get(QStringLiteral("clLoading")));
  PreviewPages->LoadFromFile(FileName, false);
}

void TvlxPreview::Clear()
{
  if (FRunning) return;
  Lock();
  {
    TFinally unlock([this] { Unlock(); });
    if (PreviewPages) PreviewPages->Clear();
  }
  // Unlock's UpdatePages returned early on the empty store, so the lists and scroll ranges are
  // emptied by hand. SetPageNo(1) then ends at 0, as there is no page.
  FWorkspace->PageList().Clear();
  FThumbnail->PageList().Clear();
  UpdateOutline();
  SetPageNo(1);
  FWorkspace->SetHorzRange(0);
  FWorkspace->SetVertRange(0);
  if (FThumbnail->Visible()) {
    FThumbnail->SetHorzRange(0);
    FThumbnail->SetVertRange(0);
  }
  FWorkspace->Invalidate();
}

void TvlxPreview::AddPage()
{
  if (FRunning || !PreviewPages) return;
  PreviewPages->AddEmptyPage(FPageNo - 1);
  UpdatePages();
  SetPageNo(FPageNo);
}

void TvlxPreview::DeletePage()
{
  if (FRunning || !PreviewPages || PageCount() == 0) return;
  PreviewPages->DeletePage(FPageNo - 1);
  // Deleting page 5 of 5 makes page 4 current, and deleting the only page gives 0. The number is
  // corrected before UpdatePages because that reads the size of the current page.
  if (FPageNo >= PageCount()) FPageNo = std::max(PageCount(), 1);
  if (PageCount() == 0) FPageNo = 0;
  FWorkspace->SetPageNo(FPageNo);
  FThumbnail->SetPageNo(FPageNo);
  UpdatePages();
  DoPageChanged();
}

void TvlxPreview::PageSetupDlg()
{
  if (FRunning || !PreviewPages || !Report) return;
  auto* cached = dynamic_cast<TvlxReportPage*>(PreviewPages->GetPage(FPageNo - 1));
  if (!cached) return;
#ifdef VLX_HAVE_PAGE_SETTINGS
  // The dialog works on a copy of its own: pages painted behind it may push
  // the cached page out of the store's cache and free it.
  std::unique_ptr<TvlxReportPage, TObjectFree> copy(
      static_cast<TvlxReportPage*>(cached->ClassType()->Create(nullptr)));
  copy->AssignAll(cached);
  TvlxReportPage* page = copy.get();
  std::unique_ptr<TvlxPageSettingsForm, TObjectFree> form(new TvlxPageSettingsForm(nullptr));
  form->SetPage(page);
  form->SetReport(Report);
  if (form->ShowModal() != mrOk) return;
  // A rebuild writes the new paper and margins to the report's template pages and prepares the
  // whole report again; otherwise just the current prepared page is replaced.
  if (form->NeedRebuild()) {
    for (int i = 0; i < Report->PagesCount(); ++i) {
      auto* templ = dynamic_cast<TvlxReportPage*>(Report->Pages(i));
      if (!templ) continue;
      templ->SetOrientation(page->Orientation());
      templ->SetPaperWidth(page->PaperWidth());
      templ->SetPaperHeight(page->PaperHeight());
      templ->SetPaperSize(page->PaperSize());
      templ->SetLeftMargin(page->LeftMargin());
      templ->SetRightMargin(page->RightMargin());
      templ->SetTopMargin(page->TopMargin());
      templ->SetBottomMargin(page->BottomMargin());
    }
    Report->PrepareReport(true);
  } else {
    Lock();
    TFinally unlock([this] { Unlock(); });
    PreviewPages->ModifyPage(FPageNo - 1, page);
  }
#endif
}

void TvlxPreview::Edit()
{
  if (FRunning || !PreviewPages || !Report) return;
  TvlxComponent* source = PreviewPages->GetPage(FPageNo - 1);
  if (!source) return;
  vlxRequireDesigner();
  std::unique_ptr<TvlxReport, TObjectFree> temp(new TvlxReport(nullptr));
  try {
    // A page of the same kind, in the temporary report from the start so
    // that the report owns it and its objects whatever happens below.
    auto* page = static_cast<TvlxComponent*>(source->ClassType()->Create(nullptr));
    page->SetParent(temp.get());
    page->AssignAll(source);
    // Flatten: objects leave their bands for the page at their absolute
    // places, lose their data binding and restrictions; bands go.
    std::vector<TvlxComponent*> bands;
    // Loops over a copy of the list, since moving objects to another parent changes the lists they
    // are kept in.
    for (TvlxComponent* c : std::vector<TvlxComponent*>(page->AllObjects())) {
      if (auto* view = dynamic_cast<TvlxView*>(c)) {
        view->SetDataField(QString());
        view->SetDataSet(nullptr);
        view->SetRestrictions({});
        if (view->Align() == baBottom || view->Align() == baClient) view->SetAlign(baNone);
        if (view->Parent() != page) {
          // The absolute place is read before the parent changes, because it is the sum of the
          // positions along the old chain of parents.
          const Extended left = view->AbsLeft(), top = view->AbsTop();
          view->SetParent(page);
          view->SetParentFont(false);
          view->SetLeft(left);
          view->SetTop(top);
        }
      } else if (dynamic_cast<TvlxBand*>(c)) {
        bands.push_back(c);
      }
    }
    // Freed after the loop: by then the views have moved out of the bands, and the copied list is
    // no longer being walked.
    for (TvlxComponent* band : bands)
      band->Free();
    // The store is touched only if the designer reports a change to keep.
    if (temp->DesignPreviewPage() && temp->PagesCount() > 0) {
      Lock();
      TFinally unlock([this] { Unlock(); });
      PreviewPages->ModifyPage(FPageNo - 1, temp->Pages(0));
    }
  } catch (...) {
    // A page that cannot be edited stays as it was.
  }
}

namespace {

// The temporary report Show template designs the store's source pages in.
// The pages stay the store's: neither they nor their objects (the store
// finds its prepared objects through them) may be deleted in the designer,
// and the pages leave the report with their own restrictions when it is
// cleared (a new or another template opened in the designer) and by
// GiveBack, which runs before the report is freed.
class TvlxLendingReport : public TvlxReport {
 public:
  TvlxLendingReport() : TvlxReport(nullptr) {}

  void Lend(TvlxComponent* Page)
  {
    FLent.push_back(Page);
    Keep(Page);
    for (TvlxComponent* c : std::vector<TvlxComponent*>(Page->AllObjects()))
      Keep(c);
    Page->SetParent(this);
  }
  // The first call empties both lists, so a later one has nothing to do. That matters because
  // Clear may already have returned the pages before ShowTemplate does. A page that has left this
  // report keeps its new parent.
  void GiveBack()
  {
    // The objects are met again through their pages: one freed in the
    // designer is not met, one added there has no entry.
    const auto restore = [this](TvlxComponent* C) {
      if (const auto it = FRestrictions.find(C); it != FRestrictions.end()) C->SetRestrictions(it->second);
    };
    for (TvlxComponent* page : FLent) {
      if (page->Parent() == this) page->SetParent(nullptr);
      restore(page);
      for (TvlxComponent* c : std::vector<TvlxComponent*>(page->AllObjects()))
        restore(c);
    }
    FLent.clear();
    FRestrictions.clear();
  }
  void Clear() override
  {
    GiveBack();
    TvlxReport::Clear();
  }

 private:
  void Keep(TvlxComponent* C)
  {
    // The original restrictions are saved before the delete lock is added. emplace keeps the first
    // entry, so lending the same object again would not replace it with the locked set.
    FRestrictions.emplace(C, C->Restrictions());
    TvlxRestrictions kept = C->Restrictions();
    kept.Include(rfDontDelete);
    C->SetRestrictions(kept);
  }

  std::vector<TvlxComponent*> FLent;
  std::map<TvlxComponent*, TvlxRestrictions> FRestrictions;
};

}  // namespace

void TvlxPreview::ShowTemplate()
{
  if (FRunning || !Report) return;
  auto* pages = dynamic_cast<TvlxPreviewPages*>(PreviewPages);
  if (!pages) return;
  vlxRequireDesigner();
  // The template pages the prepared pages were made from, shown in the
  // designer through a report of their own.
  std::unique_ptr<TvlxLendingReport, TObjectFree> temp(new TvlxLendingReport);
  // Declared after the report and therefore run before it is destroyed. The base destructor could
  // not reach the Clear of this class, so the pages have to be handed back by then.
  TFinally giveBack([&] { temp->GiveBack(); });
  for (int i = 0; i < pages->SourcePageCount(); ++i)
    temp->Lend(pages->SourcePage(i));
  temp->DesignReport(true, false);
}

void TvlxPreview::Find()
{
  TvlxSearchDialog dialog(nullptr);
  FAllowF3 = true;
  if (dialog.ShowModal() != mrOk) return;
  FindText(dialog.TextE()->Text(), dialog.TopCB()->Checked(), dialog.CaseCB()->Checked());
}

void TvlxPreview::FindNext()
{
  if (FAllowF3) FindOneStep();
}

// Starts a new search at the first or the current page, with no record passed yet. FindOneStep
// does the work, and Find next is enabled afterwards to continue from the match.
bool TvlxPreview::FindText(const QString& SearchString, bool FromTop, bool IsCaseSensitive)
{
  TvlxSearchState& search = vlxPreviewSearch();
  search.Text = SearchString;
  search.CaseSensitive = IsCaseSensitive;
  FWorkspace->FLastFoundPage = FromTop ? 0 : std::max(0, FPageNo - 1);
  search.LastFoundRecord = -1;
  FindOneStep();
  FAllowF3 = true;
  return search.Found;
}

bool TvlxPreview::FindTextFound() const
{
  return vlxPreviewSearch().Found;
}

void TvlxPreview::FindTextClear()
{
  TvlxSearchState& search = vlxPreviewSearch();
  search.LastFoundRecord = -1;
  FWorkspace->FLastFoundPage = 0;
  search.Found = false;
  Invalidate();
  FWorkspace->Invalidate();
}

// Looks for the next match after LastFoundRecord on page FLastFoundPage, then on the following
// pages. If records 2 and 7 match, the first step stops at 2, the second at 7, and the third moves
// on to the next page. Each record is compared by itself, so a phrase split over two drawn texts
// is not found, and an empty search text matches nothing.
void TvlxPreview::FindOneStep()
{
  TvlxSearchState& search = vlxPreviewSearch();
  search.Found = false;
  if (!PreviewPages) return;
  const QString wanted = search.CaseSensitive ? search.Text : search.Text.toUpper();
  while (FWorkspace->FLastFoundPage < PageCount()) {
    const int page = FWorkspace->FLastFoundPage;
    TvlxTextRecorder* recorder = FWorkspace->RenderForSearch(page);
    search.RecordNo = 0;
    for (const TvlxTextRecorder::TRecord& record : recorder->Records) {
      const QString text = search.CaseSensitive ? record.Text : record.Text.toUpper();
      if (!wanted.isEmpty() && text.contains(wanted) && search.RecordNo > search.LastFoundRecord) {
        search.Left = record.Bounds.Left;
        search.Top = record.Bounds.Top;
        search.Right = record.Bounds.Right;
        search.Bottom = record.Bounds.Bottom;
        search.LastFoundRecord = search.RecordNo;
        search.Found = true;
        break;
      }
      ++search.RecordNo;
    }
    if (search.Found) {
      // The match into view.
      SetPageNo(page + 1);
      if (page < FWorkspace->PageList().Count()) {
        const TvlxPageItem& item = FWorkspace->PageList().Items(page);
        const int top = item.OffsetY + Round(search.Top * FZoom);
        const int bottom = item.OffsetY + Round(search.Bottom * FZoom);
        const int right = item.OffsetX + Round(search.Right * FZoom);
        const int left = item.OffsetX + Round(search.Left * FZoom);
        const int vpos = FWorkspace->VertPosition();
        // Tested after SetPageNo has scrolled to the page. A match outside the window is placed 20
        // above its lower edge: bottom 1500 in a window 600 high gives position 920.
        if (top < vpos || bottom > vpos + FWorkspace->ClientHeight())
          FWorkspace->SetVertPosition(bottom - FWorkspace->ClientHeight() + 20);
        const int hpos = FWorkspace->HorzPosition();
        if (left < hpos || right > hpos + FWorkspace->ClientWidth())
          FWorkspace->SetHorzPosition(right - FWorkspace->ClientWidth() + 20);
      }
      FWorkspace->Invalidate();
      return;
    }
    // The next page is searched from its first record again.
    search.LastFoundRecord = -1;
    ++FWorkspace->FLastFoundPage;
  }
  ::velmora::ShowMessage(vlxGlobalResources().Get(QStringLiteral("clStrNotFound")));
}

// Only sets a flag on the report; the building goes on until the engine takes notice of it.
void TvlxPreview::Cancel()
{
  if (FRunning && Report) Report->SetTerminated(true);
}

void TvlxPreview::CancelButtonClick(TObject*)
{
  if (Report) Report->SetTerminated(true);
}

void TvlxPreview::ShowMessage(const QString& S)
{
  // Centred across and a third of the way down: a control of 860 by 375 puts the panel at 300,
  // 100.
  FMessagePanel->SetBounds((Width() - 260) / 2, (Height() - 75) / 3, 260, 75);
  FMessageLabel->SetCaption(S);
  FMessagePanel->Show();
  FMessagePanel->BringToFront();
  // Painted at once, because the work that follows keeps the message loop from doing it.
  FMessagePanel->Update();
}

void TvlxPreview::HideMessage()
{
  FMessagePanel->Hide();
  FCancelButton->Hide();
}

// ---- keys -----------------------------------------------------------------------------------------

bool TvlxPreview::WantsKey(int VirtualKey) const
{
  (void)VirtualKey;
  // Claims each key, so that arrows and the like come to KeyDown and do not move the focus.
  return true;
}

void TvlxPreview::KeyDown(quint16& Key, TShiftState Shift)
{
  TvlxCustomPreview::KeyDown(Key, Shift);
  // A key set to 0 by the inherited handler has been used up and must not act a second time.
  if (Key != 0) PreviewKeyDown(Key, Shift);
}

void TvlxPreview::PreviewKeyDown(quint16& Key, TShiftState Shift)
{
  // A command key works only if its button is among the report's preview buttons, so hiding a
  // button also switches off its shortcut. Without a report the default set applies.
  const TvlxPreviewButtons buttons = Report ? Report->PreviewOptions()->Buttons()
                                            : TvlxPreviewButtons::FromInt(TvlxPreviewOptions::DefaultButtons);
  const bool ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_UP:
      FWorkspace->SetVertPosition(FWorkspace->VertPosition() - 8);
      break;
    case VK_DOWN:
      FWorkspace->SetVertPosition(FWorkspace->VertPosition() + 8);
      break;
    case VK_LEFT:
      FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() - 8);
      break;
    case VK_RIGHT:
      FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() + 8);
      break;
    case VK_PRIOR:
      if (ctrl)
        Prior();
      else
        FWorkspace->SetVertPosition(FWorkspace->VertPosition() - 300);
      break;
    case VK_NEXT:
      if (ctrl)
        Next();
      else
        FWorkspace->SetVertPosition(FWorkspace->VertPosition() + 300);
      break;
    case VK_HOME:
      First();
      break;
    case VK_END:
      Last();
      break;
    case VK_F1 + 2:  // F3
      if (buttons.Contains(pbFind)) FindNext();
      break;
    case 'P':
      if (ctrl && buttons.Contains(pbPrint)) Print();
      break;
    case 'S':
      if (ctrl && buttons.Contains(pbSave)) SaveToFile();
      break;
    case 'F':
      if (ctrl && buttons.Contains(pbFind)) Find();
      break;
    case 'O':
      if (ctrl && buttons.Contains(pbLoad)) LoadFromFile();
      break;
    default:
      return;
  }
}

}  // namespace velmora
