/*
 * Draws a ruler that also serves to drag guides, relays the keys of a scroll box to its child
 * controls, and shows popups for picking a colour and a line style. The ruler works out its marks
 * in pixels from units, scale and scroll start, and only Paint puts them on the canvas. A selector
 * creates and shows its own popup form; mouse events store the pointer and invalidate, and Paint
 * draws the items and then the highlight. Releasing the mouse sets the choice, calls the change
 * handler and closes the form. The colour palette is shared by the colour selectors and keeps the
 * colours picked in the dialog until it is reset.
 */
#include "designer/vlxDesignerCtrls.h"

#include <QWidget>
#include <algorithm>
#include <array>

#include "core/vlxBands.h"
#include "core/vlxPages.h"
#include "designer/vlxPopupForm.h"
#include "platform/base/Rounding.h"
#include "platform/base/UIServices.h"

namespace velmora {

// ---- TvlxRuler -----------------------------------------------------------------------------

TvlxRuler::TvlxRuler(TComponent* AOwner) : TPanel(AOwner)
{
  SetBevelOuter(bvNone);
}

void TvlxRuler::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Offset);
  VELMORA_PROP(Scale);
  VELMORA_PROP(Start);
  VELMORA_PROP(Units);
  VELMORA_PROP(Position);
  VELMORA_PROP(Size);
}

void TvlxRuler::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TPanel::MouseDown(Button, Shift, X, Y);
  // A drag starts only with a handler set, because MouseMove calls the handler without testing it;
  // it has to stay set until the button is released.
  if (Button != mbLeft || !OnGuideDrag) return;
  FDragging = true;
  SetCursor(crHandPoint);
}

void TvlxRuler::MouseMove(TShiftState Shift, int X, int Y)
{
  TPanel::MouseMove(Shift, X, Y);
  if (FDragging) OnGuideDrag(this, ClientToScreen(Point(X, Y)), false);
}

void TvlxRuler::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TPanel::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !FDragging) return;
  // Cleared before the final call, so a mouse move that arrives while the handler runs no longer
  // counts as dragging.
  FDragging = false;
  SetCursor(crDefault);
  if (OnGuideDrag) OnGuideDrag(this, ClientToScreen(Point(X, Y)), true);
}

void TvlxRuler::SetOffset(int Value)
{
  FOffset = Value;
  Invalidate();
}

void TvlxRuler::SetScale(Extended Value)
{
  FScale = Value;
  Invalidate();
}

void TvlxRuler::SetStart(int Value)
{
  FStart = Value;
  Invalidate();
}

void TvlxRuler::SetUnits(TvlxRulerUnits Value)
{
  FUnits = Value;
  Invalidate();
}

void TvlxRuler::SetPosition(Extended Value)
{
  FPosition = Value;
  Invalidate();
}

void TvlxRuler::SetSize(int Value)
{
  FSize = Value;
  Invalidate();
}

// Pixels between two neighbouring divisions, the unit in which Marks counts. Except for pixels,
// ten divisions make one labelled unit.
Extended TvlxRuler::Step() const
{
  switch (FUnits) {
    case ruCM:
      return vl01cm * FScale;  // a millimetre
    case ruInches:
      return vl01in * FScale;  // a tenth of an inch
    case ruChars:
      return (Vertical() ? vl1CharY : vl1CharX) * FScale / 10;  // a tenth of a cell
    default:
      return FScale;
  }
}

// Length to cover, measured from the zero point and not from the visible edge, hence the added
// FStart. With offset 20, start 30 and size 100 it is 130, zero lies at -10, and the marks end at
// 120, which is offset plus size. A size of 0 stands for the control's own extent.
int TvlxRuler::ScaleLength() const
{
  return (FSize != 0 ? FSize : Vertical() ? Height() : Width()) + FStart;
}

int TvlxRuler::Zero() const
{
  int zero = FOffset - FStart;
  // Character cells are counted from the middle of the first cell.
  if (FUnits == ruChars) zero += int(RoundHalfEven((Vertical() ? vl1CharY : vl1CharX) * FScale * 0.5));
  return zero;
}

// Text whose width Marks uses to space the labels; it is measured before the marks exist, so it
// comes from the length of the scale.
QString TvlxRuler::WidestLabel() const
{
  const Extended step = Step();
  if (step <= 0) return QStringLiteral("0");
  const qint64 count = RoundHalfEven(ScaleLength() / step) + FStart;
  return QString::number(FUnits == ruPixels ? count : count / 10);
}

std::vector<TvlxRulerMark> TvlxRuler::Marks(int LabelWidth) const
{
  std::vector<TvlxRulerMark> marks;
  const Extended step = Step();
  // A step of 0 would keep n * step below the length for ever, so the loop must not start.
  if (step <= 0) return marks;
  const int labelled = Labelled(), middle = Middle();
  const Extended interval = labelled * step;
  // Labels further apart where they would collide.
  int spacing = labelled;
  // With 40 pixels between labels, a text 30 wide exceeds 28 and every second label stays; one 61
  // wide exceeds 60 and only every fourth stays.
  if (LabelWidth > 1.5 * interval)
    spacing *= 4;
  else if (LabelWidth > 0.7 * interval)
    spacing *= 2;

  const int length = ScaleLength();
  const int zero = Zero();
  for (int n = 0; n * step < length; ++n) {
    const int x = int(RoundHalfEven(n * step)) + zero;
    int tick = 0;
    // The zero point gets neither a tick nor a label.
    if (n == 0)
      tick = 0;
    else if (n % labelled == 0)
      tick = 6;
    else if (n % middle == 0)
      tick = 4;
    else if (FUnits != ruPixels)
      tick = 2;
    // Crowded ticks are dropped, shortest first: at an interval of 30 pixels those of length 2 go
    // and those of length 4 stay.
    if ((tick == 2 && interval < 41) || (tick == 4 && interval < 21)) tick = 0;
    // Divisions before FOffset are scrolled out of view; the loop goes on because later ones may
    // be visible.
    if (x < FOffset) continue;
    // Length 0 tells Paint that the mark is a label. A labelled position passed over by the wider
    // spacing still gets its tick of length 6.
    if (tick == 6 && n % spacing == 0)
      marks.push_back({x, 0, QString::number(FUnits == ruPixels ? n : n / 10)});
    else if (tick > 0)
      marks.push_back({x, tick, QString()});
  }
  return marks;
}

// Pixel position of FPosition, which is given in labelled units, so it is multiplied by 10 where a
// step is a tenth of one. Returns -1 when the position lies before the visible part, and Paint
// then draws no marker.
int TvlxRuler::PositionMark() const
{
  const Extended step = Step();
  const int x = Zero() + int(RoundHalfEven(FPosition * step * (FUnits == ruPixels ? 1 : 10)));
  return x >= FOffset ? x : -1;
}

void TvlxRuler::Paint()
{
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(ClientRect());
  canvas->Font()->SetName(QStringLiteral("Arial"));
  canvas->Font()->SetSize(7);
  canvas->Font()->SetOrientation(0);
  const bool vertical = Vertical();
  canvas->Brush()->SetColor(clWindow);
  if (vertical)
    canvas->FillRect(Rect(3, FOffset, Width() - 5, FSize != 0 ? FOffset + FSize : Height()));
  else
    canvas->FillRect(Rect(FOffset, 3, FSize != 0 ? FOffset + FSize : Width(), Height() - 5));
  canvas->Pen()->SetColor(clBlack);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Brush()->SetStyle(bsClear);

  // Measured before the font is turned, so w is the length of the text along the ruler in both
  // directions.
  const int w = canvas->TextWidth(WidestLabel());
  const int textHeight = canvas->TextHeight(QStringLiteral("0"));
  if (vertical) canvas->Font()->SetOrientation(900);
  for (const TvlxRulerMark& mark : Marks(w)) {
    if (mark.Length == 0) {
      // Turned by 90 degrees, the text runs upwards from its starting point, so it starts half its
      // length below the mark to be centred on it.
      if (vertical)
        canvas->TextOut(Width() - textHeight - 6, mark.Pos + w / 2 + 1, mark.Text);
      else
        canvas->TextOut(mark.Pos - w / 2 + 1, 4, mark.Text);
      continue;
    }
    // Ticks of every length are centred on one line.
    const int from = 8 - (mark.Length - 2) / 2;
    // Lengths 2, 4 and 6 start at 8, 7 and 6, which puts the centre of each at 9.
    if (vertical) {
      canvas->MoveTo(from, mark.Pos);
      canvas->LineTo(from + mark.Length, mark.Pos);
    } else {
      canvas->MoveTo(mark.Pos, from);
      canvas->LineTo(mark.Pos, from + mark.Length);
    }
  }
  if (const int marker = PositionMark(); marker >= 0) {
    if (vertical) {
      canvas->MoveTo(3, marker);
      canvas->LineTo(16, marker);
    } else {
      canvas->MoveTo(marker, 3);
      canvas->LineTo(marker, 16);
    }
  }
}

// ---- TvlxScrollBox -----------------------------------------------------------------------

namespace {

// The key handling of a windowed control is protected; a container that
// passes its keys on reaches it through a pointer to the member.
struct KeyHandling : TWinControl {
  using TWinControl::KeyDown;
  using TWinControl::KeyPress;
  using TWinControl::KeyUp;
};

// Calls the handler on each direct child that is a windowed control, whether or not it has the
// focus. The key goes by reference, so a change made by one child is seen by the next and by the
// caller.
template <class Handler, class... Args>
void PassToChildren(const TWinControl* Box, Handler Handle, Args&... Key)
{
  for (int i = 0; i < Box->ControlCount(); ++i)
    if (Box->Controls(i)->IsWinControl()) (static_cast<TWinControl*>(Box->Controls(i))->*Handle)(Key...);
}

}  // namespace

void TvlxScrollBox::KeyDown(quint16& Key, TShiftState Shift)
{
  // The box handles the key first, so the children receive it as the inherited handler left it.
  TScrollBox::KeyDown(Key, Shift);
  PassToChildren(this, &KeyHandling::KeyDown, Key, Shift);
}

void TvlxScrollBox::KeyPress(QChar& Key)
{
  TScrollBox::KeyPress(Key);
  PassToChildren(this, &KeyHandling::KeyPress, Key);
}

void TvlxScrollBox::KeyUp(quint16& Key, TShiftState Shift)
{
  TScrollBox::KeyUp(Key, Shift);
  PassToChildren(this, &KeyHandling::KeyUp, Key, Shift);
}

// ---- TvlxCustomSelector --------------------------------------------------------------------

TvlxCustomSelector::TvlxCustomSelector(TControl* Opener, int ClWidth, int ClHeight)
    : TPanel(new TvlxPopupForm(nullptr)), FclWidth(ClWidth), FclHeight(ClHeight)
{
  // The form was created in the initializer list as the owner of this panel; PopupForm relies on
  // that for its cast.
  TvlxPopupForm* form = PopupForm();
  SetParent(form);
  SetBevelOuter(bvNone);
  SetBounds(0, 0, FclWidth, FclHeight);
  // Without tracking, Qt reports moves only while a button is held, and the highlight would not
  // follow a hovering pointer.
  Widget()->setMouseTracking(true);
  form->SetClientWidth(FclWidth);
  form->SetClientHeight(FclHeight);
  // Lets a change handler, which receives the selector, tell which control opened it.
  SetTag(Opener->Tag());
  const TPoint at = Opener->ClientToScreen({0, Opener->Height() + 2});
  form->SetBounds(at.X, at.Y, form->Width(), form->Height());
  form->Show();
}

TvlxPopupForm* TvlxCustomSelector::PopupForm() const
{
  return static_cast<TvlxPopupForm*>(Owner());
}

void TvlxCustomSelector::Paint()
{
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetColor(clBtnShadow);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetWidth(1);
  canvas->Brush()->SetColor(clWindow);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Rectangle(ClientRect());
  DrawItems();
  // Drawn after the items so that it lies on top; there is no highlight until the first mouse
  // event.
  if (FTracking) DrawHighlight(FPointer.X, FPointer.Y, FPressed);
}

// Only records the pointer; the drawing is left to Paint, so a repaint for another reason shows
// the same highlight.
void TvlxCustomSelector::Track(int X, int Y, bool Pressed)
{
  FTracking = true;
  FPointer = {X, Y};
  FPressed = Pressed;
  Invalidate();
}

void TvlxCustomSelector::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TPanel::MouseDown(Button, Shift, X, Y);
  Track(X, Y, true);
}

void TvlxCustomSelector::MouseMove(TShiftState Shift, int X, int Y)
{
  TPanel::MouseMove(Shift, X, Y);
  Track(X, Y, Shift.Contains(ssLeft));
}

void TvlxCustomSelector::Finish()
{
  PopupForm()->Close();
}

// ---- the colour palette ---------------------------------------------------------------------

namespace {

// Eight colours to a row, in blue-green-red byte order, so 0x0000FF is red. From slot 38 on,
// clBtnFace marks a free slot.
constexpr std::array<TColor, vlxPaletteSize> InitialPalette = {
    clNone,    0xFFFFFF,  0x000000,  0x000080,  0x008000,  0x008080,  0x800000,  0x800080,  //
    0x808080,  0xC0C0C0,  0x808000,  0x0000FF,  0x00FF00,  0x00FFFF,  0xFF0000,  0xFF00FF,  //
    0xCCCCCC,  0xE4E4E4,  0xFFFF00,  0x00CCFF,  0x00CC98,  0x98FFFF,  0xFFCC00,  0xFF98CC,  //
    0xD8D8D8,  0xF0F0F0,  0xFFFFDC,  0xCAE4FF,  0xCCFFCC,  0xCCFFFF,  0xFFF4CC,  0xCC98FF,  //
    clBtnFace, 0x46DAFF,  0x9BEBFF,  0x00A47B,  0xFDBD97,  0xFED3BA,  0x6ACFFF,  0xFFF4CC,  //
    clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace, clBtnFace};

// The search for a free slot starts here; 38 and 39 hold colours from the beginning, so the first
// free slot is 40.
constexpr int FirstCustom = 38;

std::array<TColor, vlxPaletteSize>& Palette()
{
  static std::array<TColor, vlxPaletteSize> palette = InitialPalette;
  return palette;
}

}  // namespace

// An index outside the palette throws std::out_of_range.
TColor vlxPaletteColor(int Index)
{
  return Palette().at(Index);
}

void vlxRememberColor(TColor Color)
{
  auto& palette = Palette();
  // A colour already present is not stored twice. This also covers clBtnFace, which slot 32 always
  // holds, so the marker of a free slot is never stored as a choice.
  if (std::find(palette.begin(), palette.end(), Color) != palette.end()) return;
  for (int i = FirstCustom; i < vlxPaletteSize; ++i)
    if (palette[i] == clBtnFace) {
      palette[i] = Color;
      return;
    }
  // With no slot free, the colours from 41 on move down by one; the oldest, in slot 40, is lost
  // and the new one goes last.
  std::copy(palette.begin() + 41, palette.end(), palette.begin() + 40);
  palette[vlxPaletteSize - 1] = Color;
}

void vlxResetColorPalette()
{
  Palette() = InitialPalette;
}

// ---- TvlxColorSelector ---------------------------------------------------------------------

TvlxColorSelector::TvlxColorSelector(TControl* Opener) : TvlxCustomSelector(Opener, 155, 143) {}

void TvlxColorSelector::SetBtnCaption(const QString& Value)
{
  FBtnCaption = Value;
  // The popup is already on screen when its constructor returns, so a caption set afterwards needs
  // a redraw.
  Invalidate();
}

// Swatches of 12 pixels at a distance of 18: row 1, column 2 spans 44 to 56 across and 26 to 38
// down.
TRect TvlxColorSelector::CellRect(int Row, int Col)
{
  return Rect(8 + 18 * Col, 8 + 18 * Row, 20 + 18 * Col, 20 + 18 * Row);
}

void TvlxColorSelector::DrawItems()
{
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetColor(clGray);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 8; ++c) {
      const TRect cell = CellRect(r, c);
      const bool none = r == 0 && c == 0;
      // The first slot holds clNone, which is no colour to paint with, so it gets white and a
      // cross.
      canvas->Brush()->SetColor(none ? clWhite : vlxPaletteColor(r * 8 + c));
      canvas->Rectangle(cell);
      if (none) {
        // No colour: a white swatch with a diagonal cross.
        canvas->MoveTo(10, 10);
        canvas->LineTo(18, 18);
        canvas->MoveTo(17, 10);
        canvas->LineTo(9, 18);
      }
    }
  canvas->Brush()->SetColor(clBtnFace);
  canvas->Rectangle(8, 116, Width() - 9, Height() - 9);
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut((Width() - canvas->TextWidth(FBtnCaption)) / 2, 118, FBtnCaption);
}

void TvlxColorSelector::DrawHighlight(int X, int Y, bool)
{
  // Each cell takes an 18 pixel square that begins 3 pixels before its swatch. From Y = 113 on the
  // row is above 5, which means the button.
  const int r = (Y - 5) / 18;
  TRect mark;
  if (r > 5) {
    mark = Rect(5, 113, Width() - 6, Height() - 6);
  } else {
    const int c = std::min((X - 5) / 18, 7);
    mark = Rect(18 * c + 5, 18 * r + 5, 18 * c + 23, 18 * r + 23);
  }
  TCanvas* canvas = Canvas();
  canvas->Brush()->SetStyle(bsClear);
  // Three nested frames, each one pixel further in, fill the 3 pixel margin and leave the swatch
  // uncovered.
  const TColor colors[] = {0xC56A31, 0xE8E6E2, 0xE8E6E2};
  for (TColor color : colors) {
    canvas->Pen()->SetColor(color);
    canvas->Rectangle(mark);
    mark = Rect(mark.Left + 1, mark.Top + 1, mark.Right - 1, mark.Bottom - 1);
  }
}

void TvlxColorSelector::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TvlxCustomSelector::MouseUp(Button, Shift, X, Y);
  const int r = (Y - 5) / 18;
  if (r > 5) {
    // "Other...": the picker gives way to the colour dialog.
    PopupForm()->Hide();
    int color = FColor;
    // Cancelling closes the popup with FColor unchanged and without calling the handler.
    if (!GetUIServices().ColorDialog(color)) {
      Finish();
      return;
    }
    FColor = color;
    vlxRememberColor(color);
  } else {
    // The mouse may be released outside the cells, so row and column are limited to the grid. A
    // release at (50, 30) gives row 1, column 2 and so slot 10.
    const int row = std::clamp(r, 0, 5);
    const int col = std::clamp((X - 5) / 18, 0, 7);
    FColor = vlxPaletteColor(row * 8 + col);
  }
  Repaint();
  // The handler runs before the popup closes, with the new colour already in place.
  if (FOnColorChanged) FOnColorChanged(this);
  Finish();
}

// ---- TvlxLineSelector ----------------------------------------------------------------------

TvlxLineSelector::TvlxLineSelector(TControl* Opener) : TvlxCustomSelector(Opener, 98, 106) {}

// Rows are 16 pixels high from Y = 5: Y = 40 gives 35 / 16, row 2. Positions above the first row
// count as row 0, those below the last as row 5.
int TvlxLineSelector::RowAt(int Y)
{
  int c = Y - 5;
  if (c < 0) c = Y + 10;
  return std::clamp(c < 96 ? c / 16 : 5, 0, 5);
}

void TvlxLineSelector::DrawItems()
{
  TCanvas* canvas = Canvas();
  canvas->Pen()->SetColor(clBlack);
  canvas->Pen()->SetWidth(1);
  // Two adjacent lines of one pixel make a sample two pixels thick in the given pen style.
  const auto pair = [&](int y, TPenStyle style) {
    canvas->Pen()->SetStyle(style);
    for (int line = y; line <= y + 1; ++line) {
      canvas->MoveTo(7, line);
      canvas->LineTo(Width() - 8, line);
    }
  };
  const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
  for (int s = 0; s < 6; ++s) {
    const int y = 12 + 16 * s;
    if (s < 5) {
      pair(y, styles[s]);
    } else {
      // The last row shows a double line: two solid pairs, with their tops 4 pixels apart.
      pair(y - 2, psSolid);
      pair(y + 2, psSolid);
    }
  }
  canvas->Pen()->SetStyle(psSolid);
}

void TvlxLineSelector::DrawHighlight(int, int Y, bool Pressed)
{
  const int row = RowAt(Y);
  TRect frame = Rect(5, 16 * row + 5, Width() - 5, 16 * row + 21);
  Frame3D(Canvas(), frame, clBtnShadow, clBtnHighlight, Pressed ? 2 : 1);
}

void TvlxLineSelector::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TvlxCustomSelector::MouseUp(Button, Shift, X, Y);
  // The style is the row number, 0 to 4 in the order of the pen styles in DrawItems and 5 for the
  // double line.
  FStyle = RowAt(Y);
  Repaint();
  if (FOnStyleChanged) FOnStyleChanged(this);
  Finish();
}

}  // namespace velmora
