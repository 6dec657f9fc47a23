/*
 * The widgets of the page designer: the workspace, the paper behind it and the editor that opens
 * over a memo. The workspace passes mouse and key events to its controller, and gives the
 * controller scrolling, focus, the popup menu and the in-place editor in return. Painting goes
 * through a painter that reads the controller and fills a buffer. The paper is a sibling of the
 * workspace in the same parent, and its top left corner is the origin from which the workspace is
 * placed. Both paper and editor use the controller, so it must outlive them.
 */
#include "designer/vlxDesignerWorkspace.h"

#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QPaintEvent>
#include <QWidget>
#include <algorithm>

#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "platform/base/Rounding.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/Forms.h"

namespace velmora {

namespace {

// The pencil of line insertion, its point at the bottom left.
void InstallPencilCursor()
{
  static const char* const pencil[] = {
      "            ### ", "           #..# ", "          #...# ", "         #...#  ",
      "        #...#   ", "       #...#    ", "      #...#     ", "     #...#      ",
      "    #...#       ", "   #...#        ", "  ##..#         ", "  #.##          ",
      " #..#           ", " ###            ", "#               ", "                "};
  // Installed once, and later workspaces find it there. The hot spot at column 0, row 14 is the
  // single pixel at the pencil's point.
  if (!ScreenCursor(crPencil)) SetScreenCursor(crPencil, CursorFromArt(pencil, 16, 0, 14));
}

int RoundInt(Extended Value)
{
  return int(RoundHalfEven(Value));
}

}  // namespace

// ---- TvlxDesignerWorkspace ----------------------------------------------------------------

TvlxDesignerWorkspace::TvlxDesignerWorkspace(TComponent* AOwner)
    : TvlxDesignerWorkspace(AOwner, std::make_unique<TvlxWorkspaceController>())
{
}

// Takes over the controller, which lets a caller supply a derived one.
TvlxDesignerWorkspace::TvlxDesignerWorkspace(TComponent* AOwner,
                                             std::unique_ptr<TvlxWorkspaceController> AController)
    : TPanel(AOwner), FController(std::move(AController))
{
  // The painter holds a plain pointer, so the controller has to be in place first.
  FPainter = std::make_unique<TvlxWorkspacePainter>(FController.get());
  Init();
}

void TvlxDesignerWorkspace::Init()
{
  FController->SetView(this);
  FController->SetSender(this);
  SetBevelOuter(bvNone);
  SetFullRepaint(false);
  SetColor(clWhite);
  // Without tracking, Qt reports mouse moves only while a button is held down.
  Widget()->setMouseTracking(true);
  // The workspace paints every pixel itself.
  Widget()->setAttribute(Qt::WA_OpaquePaintEvent);
  InstallPencilCursor();
  // The workspace owns the paper and the editor, and its destructor frees them through
  // DestroyComponents.
  FMarginsPanel = new TMarginsPanel(this, this);
  FInplaceMemo = new TInplaceMemo(this);
}

TvlxDesignerWorkspace::~TvlxDesignerWorkspace()
{
  // No event reaches the controller from here on; the paper panel and the
  // editor go while it still exists.
  Destroying();
  DestroyComponents();
}

TPoint TvlxDesignerWorkspace::Origin() const
{
  return {FMarginsPanel->Left(), FMarginsPanel->Top()};
}

// Moves the paper alone; the workspace takes its place relative to it at the next GeometryChanged.
void TvlxDesignerWorkspace::SetOrigin(TPoint Value)
{
  FMarginsPanel->SetBounds(Value.X, Value.Y, FMarginsPanel->Width(), FMarginsPanel->Height());
}

void TvlxDesignerWorkspace::SetPageColor(TColor Value)
{
  // The controller, the workspace and the paper each keep a colour, and the three are set together
  // so that they match.
  FController->SetColor(Value);
  SetColor(Value);
  FMarginsPanel->SetColor(Value);
}

void TvlxDesignerWorkspace::SetParent(TWinControl* AParent)
{
  TPanel::SetParent(AParent);
  // The paper does not exist yet when the parent is set before Init has created it, and it must
  // not be moved once destruction has begun.
  if (ComponentState().Contains(csDestroying) || !FMarginsPanel) return;
  FMarginsPanel->SetParent(AParent);
  // The paper overlaps the workspace as a sibling, so it has to lie behind it.
  if (AParent) FMarginsPanel->SendToBack();
}

void TvlxDesignerWorkspace::GeometryChanged()
{
  if (!FMarginsPanel) return;
  // A workspace aligned to its parent's whole client area gets its bounds from that alignment, so
  // only the repaint below applies to it.
  if (Align() != alClient) {
    const TPoint origin = Origin();
    const TSize paper = FController->PaperSize();
    FMarginsPanel->SetBounds(origin.X, origin.Y, paper.cx, paper.cy);
    const TRect ws = FController->WorkspaceRect();
    // With the origin at 10 and the workspace rectangle's left at 38, the workspace stands at 48.
    // Margins wider than the paper would give a negative size, which becomes 0.
    SetBounds(origin.X + ws.Left, origin.Y + ws.Top, std::max(0, ws.Width()), std::max(0, ws.Height()));
    // The scroll box around the page takes its ranges from its children
    // when it aligns them: it does so now, not at its next resize.
    if (Parent()) Parent()->Realign();
  }
  FMarginsPanel->Invalidate();
  Invalidate();
}

TPoint TvlxDesignerWorkspace::CursorPos()
{
  const QPoint at = QCursor::pos();
  return ScreenToClient({at.x(), at.y()});
}

// For a report page the parent takes the focus, if it can; otherwise the form is left without an
// active control.
void TvlxDesignerWorkspace::TakeFocus(bool ReportPage)
{
  if (ReportPage) {
    if (Parent() && Parent()->CanFocus()) Parent()->SetFocus();
  } else if (TCustomForm* form = ParentForm()) {
    form->SetActiveControl(nullptr);
  }
}

bool TvlxDesignerWorkspace::Popup(int X, int Y)
{
  // False tells the caller that no menu was shown.
  if (!FPopupMenu) return false;
  const TPoint at = ClientToScreen({X, Y});
  FPopupMenu->Popup(at.X, at.Y);
  return true;
}

void TvlxDesignerWorkspace::InplaceEdit(TvlxCustomMemoView* Memo)
{
  FInplaceMemo->Edit(Memo);
}

void TvlxDesignerWorkspace::InplaceEditDone()
{
  // EditDone also repaints the workspace and resets its cursor, so it is not called when no edit
  // is open.
  if (FInplaceMemo->Visible()) FInplaceMemo->EditDone();
}

TScrollingWinControl* TvlxDesignerWorkspace::Scroller() const
{
  // Null when the parent does not scroll; the scrolling methods then do nothing or return zeros.
  return dynamic_cast<TScrollingWinControl*>(Parent());
}

TPoint TvlxDesignerWorkspace::ScrollPos()
{
  TScrollingWinControl* scroller = Scroller();
  if (!scroller) return {};
  return {scroller->HorzScrollBar()->Position(), scroller->VertScrollBar()->Position()};
}

void TvlxDesignerWorkspace::SetScrollPos(TPoint Value)
{
  TScrollingWinControl* scroller = Scroller();
  if (!scroller) return;
  scroller->HorzScrollBar()->SetPosition(std::max(0, Value.X));
  scroller->VertScrollBar()->SetPosition(std::max(0, Value.Y));
}

TSize TvlxDesignerWorkspace::ParentClientSize()
{
  TScrollingWinControl* scroller = Scroller();
  if (!scroller) return {};
  return {scroller->ClientWidth(), scroller->ClientHeight()};
}

// Scrolls no further than needed to bring the point to the nearest edge. With a client width of
// 400 and position 100, x = 550 lies past 500 and moves the position to 150, while x = 80 moves it
// to 80. A point already in view changes nothing.
void TvlxDesignerWorkspace::ScrollToPoint(int X, int Y)
{
  TScrollingWinControl* scroller = Scroller();
  if (!scroller) return;
  // Positions in the scroller's content.
  const int x = Left() + X, y = Top() + Y;
  TControlScrollBar* horz = scroller->HorzScrollBar();
  if (x > scroller->ClientWidth() + horz->Position())
    horz->SetPosition(x - scroller->ClientWidth());
  else if (x < horz->Position())
    horz->SetPosition(std::max(0, x));
  TControlScrollBar* vert = scroller->VertScrollBar();
  if (y > scroller->ClientHeight() + vert->Position())
    vert->SetPosition(y - scroller->ClientHeight());
  else if (y < vert->Position())
    vert->SetPosition(std::max(0, y));
}

void TvlxDesignerWorkspace::Paint()
{
  TRect area = FPaintArea;
  if (area.IsEmpty()) area = ClientRect();
  // The area counts for one paint only. A later paint without a recorded area finds it empty and
  // covers the whole client rectangle.
  FPaintArea = TRect();
  FPainter->Paint(FBuffer, area, FController->WorkspaceSize());
  // The buffer holds just the painted area, so it is drawn at that area's corner and not at 0, 0.
  Canvas()->Draw(area.Left, area.Top, &FBuffer);
}

bool TvlxDesignerWorkspace::WidgetEvent(QWidget* Source, QEvent* Event)
{
  if (Source == Widget()) {
    // Paint only what the platform asks to be repainted.
    if (Event->type() == QEvent::Paint)
      FPaintArea = TRect::FromQRect(static_cast<QPaintEvent*>(Event)->rect());
    if (Event->type() == QEvent::Leave) FController->MouseLeave();
    if (Event->type() == QEvent::Move && OnTopLeftChanged) OnTopLeftChanged(this);
  }
  return TPanel::WidgetEvent(Source, Event);
}

void TvlxDesignerWorkspace::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TPanel::MouseDown(Button, Shift, X, Y);
  FController->MouseDown(Button, Shift, X, Y);
}

void TvlxDesignerWorkspace::MouseMove(TShiftState Shift, int X, int Y)
{
  TPanel::MouseMove(Shift, X, Y);
  FController->MouseMove(Shift, X, Y);
}

void TvlxDesignerWorkspace::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TPanel::MouseUp(Button, Shift, X, Y);
  FController->MouseUp(Button, Shift, X, Y);
}

void TvlxDesignerWorkspace::KeyDown(quint16& Key, TShiftState Shift)
{
  TPanel::KeyDown(Key, Shift);
  // A key handler sets Key to 0 when it has used the key, and the controller must not act on it
  // again.
  if (Key != 0) FController->KeyDown(Key, Shift);
}

void TvlxDesignerWorkspace::KeyUp(quint16& Key, TShiftState Shift)
{
  TPanel::KeyUp(Key, Shift);
  if (Key != 0) FController->KeyUp(Key, Shift);
}

void TvlxDesignerWorkspace::DblClick()
{
  TPanel::DblClick();
  FController->DblClick();
}

// ---- TMarginsPanel ----------------------------------------------------------------------------

TMarginsPanel::TMarginsPanel(TComponent* AOwner, TvlxDesignerWorkspace* AWorkspace)
    : TPanel(AOwner), FWorkspace(AWorkspace)
{
  SetBevelOuter(bvNone);
  SetBevelInner(bvNone);
  SetColor(clWindow);
  Widget()->setMouseTracking(true);
  Widget()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMarginsPanel::Paint()
{
  TCanvas* canvas = Canvas();
  const int w = Width(), h = Height();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Color());
  canvas->Pen()->SetColor(0x505050);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Rectangle(0, 0, w, h);
  canvas->Polyline({{1, h - 1}, {w - 1, h - 1}, {w - 1, 0}});
  canvas->SetPixels(0, h - 1, 0x808080);
  canvas->SetPixels(w - 1, 0, 0x808080);
  // The margins, dotted.
  const TvlxWorkspaceController* c = FWorkspace->Controller();
  const Extended scale = c->Scale();
  // The margins are unscaled and are brought to screen pixels here.
  const TRect& m = c->Margins();
  const int l = RoundInt(m.Left * scale), t = RoundInt(m.Top * scale);
  // The lines run just outside the area between the margins: on paper 800 wide with margins of 38
  // at scale 1, the upright ones stand at 37 and 763.
  const int r = w - RoundInt(m.Right * scale) + 1, b = h - RoundInt(m.Bottom * scale) + 1;
  canvas->Pen()->SetColor(clSilver);
  canvas->Pen()->SetStyle(psDot);
  canvas->Polyline({{l - 1, t - 1}, {l - 1, b}, {r, b}, {r, t - 1}, {l - 1, t - 1}});
  canvas->Pen()->SetStyle(psSolid);
}

// Paper and workspace share a parent, so the point goes through the parent's coordinates. With the
// paper at 10 and the workspace at 48, x = 20 becomes -18: points in the left or top margin come
// out negative.
TPoint TMarginsPanel::ToWorkspace(int X, int Y) const
{
  return {X + Left() - FWorkspace->Left(), Y + Top() - FWorkspace->Top()};
}

void TMarginsPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TPanel::MouseDown(Button, Shift, X, Y);
  const TPoint p = ToWorkspace(X, Y);
  // The margins lie outside the workspace widget, so its own mouse events do not cover them; the
  // press is handed on as if it had happened there.
  FWorkspace->MouseDown(Button, Shift, p.X, p.Y);
}

void TMarginsPanel::MouseMove(TShiftState Shift, int X, int Y)
{
  TPanel::MouseMove(Shift, X, Y);
  TvlxWorkspaceController* c = FWorkspace->Controller();
  // While a component is being inserted, the margins count as outside the workspace, so the
  // controller is told that the mouse has left.
  if (c->DesignMode() == TvlxWorkspaceController::dmInsert && c->Insertion().ComponentClass) {
    c->MouseLeave();
  } else {
    const TPoint p = ToWorkspace(X, Y);
    FWorkspace->MouseMove(Shift, p.X, p.Y);
  }
  // Read after the controller has seen the move, since that may change the workspace's cursor.
  SetCursor(FWorkspace->Cursor());
}

void TMarginsPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TPanel::MouseUp(Button, Shift, X, Y);
  const TPoint p = ToWorkspace(X, Y);
  FWorkspace->MouseUp(Button, Shift, p.X, p.Y);
}

// ---- TInplaceMemo -------------------------------------------------------------------------------

TInplaceMemo::TInplaceMemo(TvlxDesignerWorkspace* ADesigner) : TUnicodeMemo(ADesigner), FDesigner(ADesigner)
{
  SetParent(ADesigner);
  SetWordWrap(false);
  if (auto* frame = qobject_cast<QFrame*>(Widget())) frame->setFrameShape(QFrame::NoFrame);
  Hide();
}

// Opens the editor over the memo, in its font and colour and at the current zoom. The workspace
// calls it through InplaceEdit, and EditDone writes the result back.
void TInplaceMemo::Edit(TvlxCustomMemoView* c)
{
  // Stays null while text and bounds are being set, so that Change does not resize the editor in
  // the middle of it.
  FObject = nullptr;
  QString text = c->Text();
  // A closing line break is taken to be the two characters "\r\n" and is not shown, which would
  // otherwise add an empty line.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(2);
  SetText(text);
  const Extended scale = FDesigner->Scale();
  SetBounds(RoundInt(c->AbsLeft() * scale), RoundInt(c->AbsTop() * scale), RoundInt(c->Width() * scale + 1),
            RoundInt(c->Height() * scale + 1));
  // EditDone compares with this size to learn whether the editor has grown.
  FOriginalSize = {Width(), Height()};
  Font()->Assign(c->Font());
  Font()->SetHeight(RoundInt(c->Font()->Height() * scale));
  SetColor(c->Color() == clNone ? clWhite : c->Color());
  // Clears the mark that setting the text may have left, so that only the user's own typing counts
  // as a change.
  SetModified(false);
  FObject = c;
  Show();
  BringToFront();
  if (CanFocus()) SetFocus();
  SelectAll();
}

// Lets the editor grow with its text; it is not made smaller again when text is removed.
void TInplaceMemo::Change()
{
  TUnicodeMemo::Change();
  if (!FObject) return;
  // The workspace's canvas only serves to measure here, and its font is replaced by the editor's.
  TCanvas* measure = FDesigner->Canvas();
  measure->Font()->Assign(Font());
  const int fontHeight = measure->TextHeight(QStringLiteral("Wg"));
  const QStringList lines = Text().split(QStringLiteral("\r\n"));
  // Three lines at a text height of 16 need 3 * 19 + 4 = 61 pixels. The editor grows once it falls
  // short by more than one text height: at 40 it becomes 61, at 50 it stays.
  const int needHeight = int(lines.size()) * (fontHeight + 3) + 4;
  if (Height() + fontHeight < needHeight) SetHeight(needHeight);
  int widest = 0;
  for (const QString& line : lines)
    widest = std::max(widest, measure->TextWidth(line));
  if (Width() < widest + 6) SetWidth(widest + 6);
}

void TInplaceMemo::KeyDown(quint16& Key, TShiftState Shift)
{
  if (Key == VK_ESCAPE) {
    // With the mark cleared, EditDone does not write the text back to the memo. Key becomes 0 so
    // that nothing else acts on the Escape.
    SetModified(false);
    EditDone();
    Key = 0;
    return;
  }
  TUnicodeMemo::KeyDown(Key, Shift);
}

void TInplaceMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TUnicodeMemo::MouseDown(Button, Shift, X, Y);
  EditDone();
}

void TInplaceMemo::EditDone()
{
  TvlxCustomMemoView* memo = FObject;
  // Cleared before anything else happens, so that a nested call, such as one caused by the calls
  // below, finds no memo and does not write twice.
  FObject = nullptr;
  if (memo) {
    TvlxWorkspaceController* c = FDesigner->Controller();
    const Extended scale = c->Scale();
    bool changed = false;
    if (Modified()) {
      memo->SetText(Text());
      changed = true;
    }
    // The memo's width is written only if the editor's has changed. An untouched one keeps its
    // exact fractional value instead of one rounded to screen pixels.
    if (Width() != FOriginalSize.cx) {
      // Back from screen pixels to report units, with 5 pixels to spare: 205 at scale 2 gives 105.
      memo->SetWidth((Width() + 5) / scale);
      changed = true;
    }
    if (Height() != FOriginalSize.cy) {
      memo->SetHeight((Height() + 5) / scale);
      changed = true;
    }
    if (changed) c->SetModifyFlag();
    // Sent after every edit that had a memo, while the modify flag is set only when something was
    // written.
    c->NotifyModified();
  }
  // Runs without a memo as well, so the editor is hidden after any call.
  Hide();
  FDesigner->Invalidate();
  FDesigner->SetCursor(crDefault);
}

}  // namespace velmora
