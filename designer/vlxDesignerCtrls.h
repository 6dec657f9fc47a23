// Small controls of the designer window: the rulers along the page, the
// scroll box that holds the page workspace, and the two drop-down pickers
// of the formatting tool bar (colours and frame-line styles).
#pragma once

#include <vector>

#include "platform/base/Method.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class TvlxPopupForm;

// ---- rulers ------------------------------------------------------------------------

VELMORA_ENUM(TvlxRulerUnits, ruCM, ruInches, ruPixels, ruChars)

// One mark of a ruler's scale at screen pixel Pos along the ruler: a tick of
// 2, 4 or 6 pixels, or (Length 0) the label Text.
struct TvlxRulerMark {
  int Pos = 0;
  int Length = 0;
  QString Text;

  bool operator==(const TvlxRulerMark&) const = default;
};

// A ruler along the page in centimetres, inches, pixels or character cells
// at the workspace's zoom. Vertical when aligned to the left, horizontal
// otherwise. Every property setter repaints.
class TvlxRuler : public TPanel {
  VELMORA_CLASS(TvlxRuler, TPanel)

 public:
  explicit TvlxRuler(TComponent* AOwner);
  static void DeclareProperties(TPublisher& P);

  // Screen pixel at which the ruler's strip starts.
  int Offset() const { return FOffset; }
  void SetOffset(int Value);
  Extended Scale() const { return FScale; }
  void SetScale(Extended Value);
  // Screen pixels of the scale that lie before the strip (the scroll position).
  int Start() const { return FStart; }
  void SetStart(int Value);
  TvlxRulerUnits Units() const { return FUnits; }
  void SetUnits(TvlxRulerUnits Value);
  // Where the pointer is, in the ruler's units.
  Extended Position() const { return FPosition; }
  void SetPosition(Extended Value);
  // Length of the strip in screen pixels; 0: up to the control's end.
  int Size() const { return FSize; }
  void SetSize(int Value);

  bool Vertical() const { return Align() == alLeft; }
  // The text of the widest label the scale can show.
  QString WidestLabel() const;
  // The ticks and labels the ruler draws when its widest label is
  // LabelWidth pixels wide, in scale order.
  std::vector<TvlxRulerMark> Marks(int LabelWidth) const;
  // Where the position marker stands; -1 when it lies before the strip.
  int PositionMark() const;

  // A guide dragged out of the ruler with the left button: where the
  // pointer is on the screen while the button is held, then (Released)
  // where it was let go.
  TMethodPtr<void(TvlxRuler* Ruler, TPoint Screen, bool Released)> OnGuideDrag;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  // Tick step in screen pixels, and every how many ticks a long and a
  // middle tick come.
  Extended Step() const;
  int Labelled() const { return FUnits == ruPixels ? 100 : 10; }
  int Middle() const { return FUnits == ruPixels ? 50 : 5; }
  // The scale's length in screen pixels and where its zero lies.
  int ScaleLength() const;
  int Zero() const;

  int FOffset = 0;
  Extended FScale = 1;
  int FStart = 0;
  TvlxRulerUnits FUnits = ruCM;
  Extended FPosition = 0;
  int FSize = 0;
  bool FDragging = false;
};

// ---- the scroll box of the workspace ------------------------------------------------

// Hands every key it receives on to its windowed children, so the page
// workspace inside gets the keys while the scroll box has the focus; wants
// the arrow keys and Tab for itself.
class TvlxScrollBox : public TScrollBox {
  VELMORA_CLASS(TvlxScrollBox, TScrollBox)

 public:
  explicit TvlxScrollBox(TComponent* AOwner) : TScrollBox(AOwner) {}
  int DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTTAB; }

 protected:
  void KeyDown(quint16& Key, TShiftState Shift) override;
  void KeyPress(QChar& Key) override;
  void KeyUp(quint16& Key, TShiftState Shift) override;
};

// ---- pickers ---------------------------------------------------------------------------

// A picker shown in a popup form of its own under the control that opens
// it. The popup form owns the picker and frees itself (and so the picker)
// when it closes; the opener reads the choice in the picker's change event.
class TvlxCustomSelector : public TPanel {
  VELMORA_CLASS(TvlxCustomSelector, TPanel)

 public:
  // Creates the popup form, the picker in it with the client size
  // ClWidth × ClHeight, and shows it 2 pixels below Opener's left edge.
  TvlxCustomSelector(TControl* Opener, int ClWidth, int ClHeight);
  TvlxPopupForm* PopupForm() const;

 protected:
  // Draws the frame, then the items, then the highlight under the pointer.
  void Paint() override;
  virtual void DrawItems() = 0;
  // Marks the item under the pointer at (X, Y); Pressed while the button
  // is down.
  virtual void DrawHighlight(int X, int Y, bool Pressed) = 0;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  // Closes the popup form after a choice (it frees itself and the picker).
  void Finish();

  int FclWidth;
  int FclHeight;

 private:
  void Track(int X, int Y, bool Pressed);

  bool FTracking = false;
  TPoint FPointer;
  bool FPressed = false;
};

// The 48 colours of the colour pickers, 6 rows of 8, shared by every
// picker of the process. Entries 38 to 47 are the custom area: a colour
// chosen through "Other..." is kept there (an entry holding clBtnFace is
// free).
inline constexpr int vlxPaletteSize = 48;
TColor vlxPaletteColor(int Index);
// Keeps a colour the palette does not hold: in the first free custom entry,
// or, with none free, at the end after moving entries 41..47 one place down.
void vlxRememberColor(TColor Color);
// Puts the palette back as it is when the library starts.
void vlxResetColorPalette();

class TvlxColorSelector : public TvlxCustomSelector {
  VELMORA_CLASS(TvlxColorSelector, TvlxCustomSelector)

 public:
  explicit TvlxColorSelector(TControl* Opener);

  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TNotifyEvent OnColorChanged() const { return FOnColorChanged; }
  void SetOnColorChanged(const TNotifyEvent& Value) { FOnColorChanged = Value; }
  QString BtnCaption() const { return FBtnCaption; }
  void SetBtnCaption(const QString& Value);

  // Where the swatch of palette entry (Row, Col) lies.
  static TRect CellRect(int Row, int Col);

 protected:
  void DrawItems() override;
  void DrawHighlight(int X, int Y, bool Pressed) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  TColor FColor = clNone;
  TNotifyEvent FOnColorChanged;
  QString FBtnCaption = QStringLiteral("Other...");
};

class TvlxLineSelector : public TvlxCustomSelector {
  VELMORA_CLASS(TvlxLineSelector, TvlxCustomSelector)

 public:
  explicit TvlxLineSelector(TControl* Opener);

  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 double.
  int Style() const { return FStyle; }
  TNotifyEvent OnStyleChanged() const { return FOnStyleChanged; }
  void SetOnStyleChanged(const TNotifyEvent& Value) { FOnStyleChanged = Value; }

  // The row (style) at the pointer's Y.
  static int RowAt(int Y);

 protected:
  void DrawItems() override;
  void DrawHighlight(int X, int Y, bool Pressed) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  int FStyle = 0;
  TNotifyEvent FOnStyleChanged;
};

}  // namespace velmora
