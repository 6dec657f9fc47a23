/*
 * Implements simple visual controls (panel, bevel, image, paint box, splitter) and a timer
 * component. The visual setters store a value and ask for a repaint, and the panel also realigns
 * its children when its frame changes thickness; the drawing itself happens later in Paint.
 * Frame3D is the shared edge painter of panel and bevel. The timer's setters all end in
 * UpdateTimer, which alone starts or stops the QTimer. The splitter keeps its drag state from
 * MouseDown through MouseMove to MouseUp.
 */
#include "platform/widgets/ExtCtrls.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/widgets/StdCtrls.h"

namespace velmora {

// Draws Width nested one-pixel rings and shrinks Rect past each of them, so a caller can chain
// calls and work inward. A Rect of (0, 0, 100, 50) with Width 2 comes back as (2, 2, 98, 48); with
// Width 0 it is unchanged.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width)
{
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(psSolid);
  for (int i = 0; i < Width; ++i) {
    // Right and Bottom lie just outside the rectangle, so the last pixels are one less.
    const int right = Rect.Right - 1, bottom = Rect.Bottom - 1;
    Canvas->Pen()->SetColor(TopColor);
    Canvas->MoveTo(Rect.Left, bottom);
    Canvas->LineTo(Rect.Left, Rect.Top);
    Canvas->LineTo(right, Rect.Top);
    Canvas->Pen()->SetColor(BottomColor);
    Canvas->LineTo(right, bottom);
    // LineTo leaves out its end point, so the line aims one pixel past the left edge to cover the
    // corner.
    Canvas->LineTo(Rect.Left - 1, bottom);
    Rect.Left += 1;
    Rect.Top += 1;
    Rect.Right -= 1;
    Rect.Bottom -= 1;
  }
}

namespace {

int BevelExtent(TBevelCut cut, int width)
{
  // bvSpace takes up the width as well, though it shows no edge.
  return cut == bvNone ? 0 : width;
}

}  // namespace

// ---- TCustomPanel ----------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
  SetBounds(0, 0, 185, 41);
}

void TCustomPanel::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Alignment).Default(taCenter);
  VELMORA_PROP(BevelInner).Default(bvNone);
  VELMORA_PROP(BevelOuter).Default(bvRaised);
  VELMORA_PROP(BevelWidth).Type(TypeInfo_TBevelWidth()).Default(1);
  VELMORA_PROP(BorderStyle).Type(TypeInfo_TBorderStyle()).Default(bsNone);
  VELMORA_PROP(BorderWidth).Type(TypeInfo_TBorderWidth()).Default(0);
  VELMORA_PROP(FullRepaint).Default(true);
  VELMORA_PROP(ParentBackground).Default(true);
}

// For properties that alter the frame's thickness: the children's area from AlignClientRect moves
// with it, so a repaint alone would leave them misplaced.
void TCustomPanel::Changed()
{
  Realign();
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value)
{
  FAlignment = Value;
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut Value)
{
  FBevelInner = Value;
  Changed();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value)
{
  FBevelOuter = Value;
  Changed();
}

void TCustomPanel::SetBevelWidth(int Value)
{
  // A bevel is at least one pixel wide; to have none, set the cut to bvNone.
  FBevelWidth = std::max(1, Value);
  Changed();
}

void TCustomPanel::SetBorderWidth(int Value)
{
  FBorderWidth = std::max(0, Value);
  Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value)
{
  // Any style other than bsSingle is stored as bsNone.
  FBorderStyle = Value == bsSingle ? bsSingle : bsNone;
  Changed();
}

// The area left for aligned children: the client area less the rings that Paint draws, so both
// must count the same parts. A single border, two bevels of width 2 and a BorderWidth of 3 give an
// inset of 1 + 2 + 3 + 2 = 8.
TRect TCustomPanel::AlignClientRect() const
{
  TRect r = ClientRect();
  const int inset = (FBorderStyle == bsSingle ? 1 : 0) + BevelExtent(FBevelOuter, FBevelWidth) +
                    FBorderWidth + BevelExtent(FBevelInner, FBevelWidth);
  r.Left += inset;
  r.Top += inset;
  // On a panel smaller than its frame the area collapses to zero size instead of turning inside
  // out.
  r.Right = std::max(r.Left, r.Right - inset);
  r.Bottom = std::max(r.Top, r.Bottom - inset);
  return r;
}

void TCustomPanel::ApplyText(const QString&)
{
  Invalidate();
}

void TCustomPanel::ApplyColor()
{
  TCustomControl::ApplyColor();
  Invalidate();
}

void TCustomPanel::FontChanged(TObject* Sender)
{
  TCustomControl::FontChanged(Sender);
  Invalidate();
}

// Works from the outside in: border, outer bevel, border width, inner bevel. Each step shrinks r,
// and what remains is filled and holds the caption.
void TCustomPanel::Paint()
{
  TCanvas* canvas = Canvas();
  TRect r = ClientRect();
  if (FBorderStyle == bsSingle) Frame3D(canvas, r, clWindowFrame, clWindowFrame, 1);
  const auto bevel = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    const TColor top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
    const TColor bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    // A space bevel is drawn in the panel's own colour, which keeps its width but hides the edge.
    if (cut == bvSpace)
      Frame3D(canvas, r, Color(), Color(), FBevelWidth);
    else
      Frame3D(canvas, r, top, bottom, FBevelWidth);
  };
  bevel(FBevelOuter);
  Frame3D(canvas, r, Color(), Color(), FBorderWidth);
  bevel(FBevelInner);
  canvas->Brush()->SetColor(Color());
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(r);
  const QString caption = StripAccelChars(Caption());
  if (caption.isEmpty()) return;
  // The background is already filled, so the text is drawn without a brush behind it.
  canvas->Brush()->SetStyle(bsClear);
  if (!Enabled()) canvas->Font()->SetColor(clGrayText);
  const int w = canvas->TextWidth(caption);
  const int h = canvas->TextHeight(caption);
  int x = r.Left;
  // An r from 1 to 184 and a caption 83 wide give x = 1 + (183 - 83) / 2 = 51. A caption wider
  // than r starts left of it.
  if (FAlignment == taCenter) x = r.Left + (r.Width() - w) / 2;
  if (FAlignment == taRightJustify) x = r.Right - w;
  canvas->TextRect(r, x, r.Top + (r.Height() - h) / 2, caption);
}

// ---- TBevel -------------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner)
{
  SetTransparent(true);
  SetBounds(0, 0, 50, 50);
}

void TBevel::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Shape).Default(bsBox);
  VELMORA_PROP(Style).Default(bsLowered);
}

void TBevel::SetShape(TBevelShape Value)
{
  FShape = Value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value)
{
  FStyle = Value;
  Invalidate();
}

void TBevel::Paint()
{
  TCanvas* canvas = Canvas();
  // Lowered and raised differ only in which of the two colours comes first.
  const TColor first = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor second = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  TRect r = ClientRect();
  const auto line = [canvas](TColor color, int x1, int y1, int x2, int y2) {
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  const int w = Width(), h = Height();
  switch (FShape) {
    case bsBox:
      Frame3D(canvas, r, first, second, 1);
      break;
    case bsFrame: {
      // Two one-pixel frames, shifted by one pixel, make a groove or ridge. At 50 x 50 the first
      // covers pixels 0 to 48 and the second 1 to 49; where they cross, the second colour wins.
      TRect outer = Rect(0, 0, w - 1, h - 1);
      Frame3D(canvas, outer, first, first, 1);
      TRect inner = Rect(1, 1, w, h);
      Frame3D(canvas, inner, second, second, 1);
      break;
    }
    case bsTopLine:
      line(first, 0, 0, w, 0);
      line(second, 0, 1, w, 1);
      break;
    case bsBottomLine:
      line(first, 0, h - 2, w, h - 2);
      line(second, 0, h - 1, w, h - 1);
      break;
    case bsLeftLine:
      line(first, 0, 0, 0, h);
      line(second, 1, 0, 1, h);
      break;
    case bsRightLine:
      line(first, w - 2, 0, w - 2, h);
      line(second, w - 1, 0, w - 1, h);
      break;
    // Only takes up room; nothing is drawn.
    case bsSpacer:
      break;
  }
}

// ---- TImage ----------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>())
{
  // Changes inside the picture report here, so size, transparency and display follow without the
  // caller's help.
  FPicture->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
  SetTransparent(true);
  SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

void TImage::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(AutoSize).Default(false);
  VELMORA_PROP(Center).Default(false);
  VELMORA_PROP(Picture);
  VELMORA_PROP(Proportional).Default(false);
  VELMORA_PROP(Stretch).Default(false);
  VELMORA_PROP(Transparent).Default(false);
}

// Runs on a picture change and from SetAutoSize. An empty picture keeps the control's present
// size. Transparency is set again because the picture may now hold a different graphic.
void TImage::PictureChanged(TObject*)
{
  if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
    SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
  if (TGraphic* graphic = FPicture->Graphic()) graphic->SetTransparent(FTransparentPicture);
  Invalidate();
}

void TImage::SetAutoSize(bool Value)
{
  FAutoSize = Value;
  PictureChanged(nullptr);
}

void TImage::SetCenter(bool Value)
{
  FCenter = Value;
  Invalidate();
}

void TImage::SetStretch(bool Value)
{
  FStretch = Value;
  Invalidate();
}

void TImage::SetProportional(bool Value)
{
  FProportional = Value;
  Invalidate();
}

void TImage::SetTransparent(bool Value)
{
  FTransparentPicture = Value;
  if (TGraphic* graphic = FPicture->Graphic()) graphic->SetTransparent(Value);
  Invalidate();
}

// Gives the picture's bitmap canvas, not the control's, so drawing on it changes the image. An
// empty bitmap first gets the control's size, to have pixels to draw on.
TCanvas* TImage::Canvas()
{
  TBitmap* bitmap = FPicture->Bitmap();
  if (bitmap->Empty()) bitmap->SetSize(Width(), Height());
  return bitmap->Canvas();
}

TRect TImage::DestRect() const
{
  int w = FPicture->Width(), h = FPicture->Height();
  const int cw = Width(), ch = Height();
  // Proportional without Stretch only shrinks a picture that is too large; with Stretch it also
  // enlarges a small one.
  if (FStretch || (FProportional && (w > cw || h > ch))) {
    // Cross products compare the proportions without rounding, in 64 bits against overflow. A 200
    // x 100 picture in a 105 x 105 control is limited by width: w = 105, h = 105 * 100 / 200 = 52.
    // The zero checks keep the divisions valid.
    if (FProportional && w > 0 && h > 0) {
      // The largest size with the picture's proportions that fits.
      if (qint64(cw) * h > qint64(ch) * w) {
        w = int(qint64(ch) * w / h);
        h = ch;
      } else {
        h = int(qint64(cw) * h / w);
        w = cw;
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  int x = 0, y = 0;
  if (FCenter) {
    // Negative for an unscaled picture larger than the control, which then shows its middle part.
    x = (cw - w) / 2;
    y = (ch - h) / 2;
  }
  return Bounds(x, y, w, h);
}

void TImage::Paint()
{
  TGraphic* graphic = FPicture->Graphic();
  if (!graphic || graphic->Empty()) return;
  // Qualified because TImage's own Canvas() would draw into the picture itself.
  TGraphicControl::Canvas()->StretchDraw(DestRect(), graphic);
}

// ---- TPaintBox -------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner)
{
  SetTransparent(true);
  SetBounds(0, 0, 105, 105);
}

void TPaintBox::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(OnPaint).Type(TypeInfo_TNotifyEvent());
}

void TPaintBox::Paint()
{
  if (FOnPaint) FOnPaint(this);
}

// ---- TTimer ------------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FTimer(std::make_unique<QTimer>())
{
  // The timer is sender and context at once and belongs to this object, so the connection cannot
  // outlive the captured pointer.
  QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] {
    // Qt does not support exceptions passing from a slot through its event loop, so they are
    // caught here.
    try {
      Timer();
    } catch (...) {
      HandleEventException(this);
    }
  });
}

TTimer::~TTimer() = default;

void TTimer::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Enabled).Default(true);
  VELMORA_PROP(Interval).Default(1000);
  VELMORA_PROP(OnTimer).Type(TypeInfo_TNotifyEvent());
}

void TTimer::SetEnabled(bool Value)
{
  FEnabled = Value;
  UpdateTimer();
}

void TTimer::SetInterval(int Value)
{
  // Negative values become 0, and 0 keeps the timer stopped.
  FInterval = std::max(0, Value);
  UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent& Value)
{
  FOnTimer = Value;
  UpdateTimer();
}

// Ticks only when enabled, with a positive interval, a handler, and outside the designer. Starting
// a running QTimer restarts its interval, so each setter call that ends here with those conditions
// met begins a full wait anew.
void TTimer::UpdateTimer()
{
  if (FEnabled && FInterval > 0 && FOnTimer && !ComponentState().Contains(csDesigning))
    FTimer->start(FInterval);
  else
    FTimer->stop();
}

void TTimer::Timer()
{
  if (FOnTimer) FOnTimer(this);
}

// ---- splitters ------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner)
{
  SetAlign(alLeft);
  SetBounds(0, 0, 3, 100);
  SetCursor(crHSplit);
}

// Finds the control to resize: the first visible sibling with the same alignment whose edge
// touches the splitter exactly. For alLeft, a panel at 0 with width 120 matches a splitter at 120.
// Without a parent or a match the result is null, and MouseDown starts no drag.
TControl* TSplitter::FindControl() const
{
  if (!Parent()) return nullptr;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* c = Parent()->Controls(i);
    if (c == this || !c->Visible() || c->Align() != Align()) continue;
    switch (Align()) {
      case alLeft:
        if (c->Left() + c->Width() == Left()) return c;
        break;
      case alRight:
        if (c->Left() == Left() + Width()) return c;
        break;
      case alTop:
        if (c->Top() + c->Height() == Top()) return c;
        break;
      case alBottom:
        if (c->Top() == Top() + Height()) return c;
        break;
      default:
        break;
    }
  }
  return nullptr;
}

void TSplitter::Paint()
{
  Canvas()->Brush()->SetStyle(bsSolid);
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FControl = FindControl();
  if (!FControl) return;
  FDragging = true;
  // Kept in screen coordinates, since the splitter itself may move during the drag and shift its
  // client coordinates under the mouse.
  FDownPoint = ClientToScreen(TPoint{X, Y});
  FStartSize = Align() == alLeft || Align() == alRight ? FControl->Width() : FControl->Height();
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y)
{
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging || !FControl) return;
  const TPoint p = ClientToScreen(TPoint{X, Y});
  // Computed from the size at the start of the drag, not from the last move, so clamping and
  // rounding do not add up.
  int size = FStartSize;
  switch (Align()) {
    case alLeft:
      size += p.X - FDownPoint.X;
      break;
    case alRight:
      // A right-aligned control grows as the mouse goes left: from 120 wide, a move from 500 to
      // 480 gives 120 - (-20) = 140.
      size -= p.X - FDownPoint.X;
      break;
    case alTop:
      size += p.Y - FDownPoint.Y;
      break;
    case alBottom:
      size -= p.Y - FDownPoint.Y;
      break;
    default:
      return;
  }
  size = std::max(size, FMinSize);
  if (Align() == alLeft || Align() == alRight)
    FControl->SetWidth(size);
  else
    FControl->SetHeight(size);
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  // Releasing any button ends the drag, and the state is cleared before the inherited handling
  // runs.
  FDragging = false;
  FControl = nullptr;
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

}  // namespace velmora
