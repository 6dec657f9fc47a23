// The platform's controls over Qt Widgets: TControl (every control; here each
// one has a widget of its own), TWinControl (controls that hold other controls
// and take the focus), TCustomControl and TGraphicControl (controls that draw
// themselves on a canvas).
//
// A control owns its widget. Geometry, visibility, enabled state, caption,
// font, colour, hint and cursor live in the control and are pushed to the
// widget; user moves and resizes come back from it. Events are method
// pointers with the platform's signatures (virtual-key codes, shift-state
// sets, mouse buttons); every Qt event that reaches our code is handled
// inside a try block, and an exception from a handler goes to
// Application()->HandleException instead of the Qt event loop.
//
// Ownership: `Owner` (TComponent) frees a control; `Parent` is where it is
// shown. Freeing a parent frees the child controls that have no owner and
// detaches the others (their owners free them).
#pragma once

#include <QCursor>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Component.h"
#include "platform/base/Method.h"
#include "platform/base/TypInfo.h"
#include "platform/base/Types.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphics.h"

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWidget;
class QObject;

namespace velmora {

class TWinControl;
class TCustomForm;

// ---- constants ---------------------------------------------------------------

// Virtual-key codes.
inline constexpr int VK_LBUTTON = 1;
inline constexpr int VK_RBUTTON = 2;
inline constexpr int VK_CANCEL = 3;
inline constexpr int VK_MBUTTON = 4;
inline constexpr int VK_BACK = 8;
inline constexpr int VK_TAB = 9;
inline constexpr int VK_CLEAR = 12;
inline constexpr int VK_RETURN = 13;
inline constexpr int VK_SHIFT = 16;
inline constexpr int VK_CONTROL = 17;
inline constexpr int VK_MENU = 18;
inline constexpr int VK_PAUSE = 19;
inline constexpr int VK_CAPITAL = 20;
inline constexpr int VK_ESCAPE = 27;
inline constexpr int VK_SPACE = 32;
inline constexpr int VK_PRIOR = 33;
inline constexpr int VK_NEXT = 34;
inline constexpr int VK_END = 35;
inline constexpr int VK_HOME = 36;
inline constexpr int VK_LEFT = 37;
inline constexpr int VK_UP = 38;
inline constexpr int VK_RIGHT = 39;
inline constexpr int VK_DOWN = 40;
inline constexpr int VK_SNAPSHOT = 44;
inline constexpr int VK_INSERT = 45;
inline constexpr int VK_DELETE = 46;
inline constexpr int VK_HELP = 47;
inline constexpr int VK_LWIN = 91;
inline constexpr int VK_RWIN = 92;
inline constexpr int VK_APPS = 93;
inline constexpr int VK_NUMPAD0 = 96;
inline constexpr int VK_NUMPAD9 = 105;
inline constexpr int VK_MULTIPLY = 106;
inline constexpr int VK_ADD = 107;
inline constexpr int VK_SEPARATOR = 108;
inline constexpr int VK_SUBTRACT = 109;
inline constexpr int VK_DECIMAL = 110;
inline constexpr int VK_DIVIDE = 111;
inline constexpr int VK_F1 = 112;
inline constexpr int VK_F12 = 123;
inline constexpr int VK_F24 = 135;
inline constexpr int VK_NUMLOCK = 144;
inline constexpr int VK_SCROLL = 145;
inline constexpr int VK_OEM_1 = 186;       // ";:"
inline constexpr int VK_OEM_PLUS = 187;    // "=+"
inline constexpr int VK_OEM_COMMA = 188;   // ",<"
inline constexpr int VK_OEM_MINUS = 189;   // "-_"
inline constexpr int VK_OEM_PERIOD = 190;  // ".>"
inline constexpr int VK_OEM_2 = 191;       // "/?"
inline constexpr int VK_OEM_3 = 192;       // "`~"
inline constexpr int VK_OEM_4 = 219;       // "[{"
inline constexpr int VK_OEM_5 = 220;       // "\|"
inline constexpr int VK_OEM_6 = 221;       // "]}"
inline constexpr int VK_OEM_7 = 222;       // "'\""

// Cursors.
VELMORA_TYPE(TCursor, int)
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crSize = -22;

// What a control wants of the keys that normally move the focus or press
// the form's buttons (the platform's dialog codes).
inline constexpr int DLGC_WANTARROWS = 1;
inline constexpr int DLGC_WANTTAB = 2;
inline constexpr int DLGC_WANTALLKEYS = 4;
inline constexpr int DLGC_WANTCHARS = 0x80;

// ---- enumerations and sets ------------------------------------------------------

VELMORA_ENUM(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
VELMORA_SET(TShiftState, TShiftStateItem)
VELMORA_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
VELMORA_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
VELMORA_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom)
VELMORA_SET(TAnchors, TAnchorKind)
VELMORA_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
VELMORA_TYPE(TLeftRight, TAlignment)
VELMORA_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
VELMORA_ENUM(TTextLayout, tlTop, tlCenter, tlBottom)
VELMORA_ENUM(TFormBorderStyle, bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin)
// The border of controls: bsNone or bsSingle.
VELMORA_TYPE(TBorderStyle, TFormBorderStyle)
VELMORA_TYPE(TTabOrder, int)
VELMORA_TYPE(TCaption, QString)

inline const TAnchors AnchorsDefault = {akLeft, akTop};

// ---- events ------------------------------------------------------------------------

VELMORA_TYPE(TMouseEvent,
             TMethodPtr<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>)
VELMORA_TYPE(TMouseMoveEvent, TMethodPtr<void(TObject* Sender, TShiftState Shift, int X, int Y)>)
// Key is a virtual-key code; a handler that sets it to 0 consumes the key.
VELMORA_TYPE(TKeyEvent, TMethodPtr<void(TObject* Sender, quint16& Key, TShiftState Shift)>)
// Key is the typed character; a handler that sets it to #0 consumes it, and
// another character replaces it.
VELMORA_TYPE(TKeyPressEvent, TMethodPtr<void(TObject* Sender, QChar& Key)>)
VELMORA_TYPE(TCanResizeEvent, TMethodPtr<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>)

// ---- key and mouse translation ---------------------------------------------------

// The virtual-key code of a Qt key (with the keypad modifier for the number
// pad); 0 for keys the platform has no code for.
int QtKeyToVirtualKey(int qtKey, bool keypad);
// The Qt key of a virtual-key code (Qt::Key_unknown when none).
int VirtualKeyToQtKey(int vk);
// The Qt cursor of a cursor code.
QCursor CursorOf(TCursor Cursor);
// The shift state of Qt keyboard modifiers and mouse buttons.
TShiftState ShiftStateOf(int qtModifiers, int qtButtons = 0);

// ---- the canvas of a control ------------------------------------------------------

class TControl;

// Paints on the control's widget while its paint event runs. Outside a paint
// event drawing goes to a scratch surface (the next repaint would erase it
// anyway), so measuring works at any time.
class TControlCanvas : public TCanvas {
  VELMORA_CLASS(TControlCanvas, TCanvas)

 public:
  explicit TControlCanvas(TControl* AControl = nullptr) : FControl(AControl) {}
  TControl* Control() const { return FControl; }
  // Brackets one paint event of the widget.
  void BeginPaint();
  void EndPaint();
  bool Painting() const { return FPainting; }

 protected:
  std::unique_ptr<QPainter> CreateHandle() override;

 private:
  TControl* FControl;
  bool FPainting = false;
  QImage FScratch;
};

// ---- TControl -------------------------------------------------------------------

class TControl : public TComponent {
  VELMORA_CLASS(TControl, TComponent)

 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  static void DeclareProperties(TPublisher& P);

  // The widget that shows the control (never null while the control lives).
  QWidget* Widget() const { return FWidget; }
  // The control of a widget (or of the nearest ancestor widget that has one).
  static TControl* FromWidget(const QWidget* Widget);

  TWinControl* Parent() const { return FParent; }
  // Moves the control into `AParent` (nullptr takes it out of any parent).
  virtual void SetParent(TWinControl* AParent);

  // Positions and sizes are clamped to what a window system can place (the
  // largest widget size either way), so that a position plus a size, and
  // the sums the layout makes of them, always stay representable.
  static constexpr int MaxExtent = 16777215;
  static int ClampPosition(qint64 Value);
  static int ClampSize(qint64 Value);

  // Bounds in the parent's client coordinates (screen coordinates for forms).
  int Left() const { return FLeft; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  int Top() const { return FTop; }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  int Width() const { return FWidth; }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  int Height() const { return FHeight; }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  virtual int ClientWidth() const { return FWidth; }
  void SetClientWidth(int Value) { SetClientSize(Value, ClientHeight()); }
  virtual int ClientHeight() const { return FHeight; }
  void SetClientHeight(int Value) { SetClientSize(ClientWidth(), Value); }
  TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }
  // Points between the control's client area and the screen.
  TPoint ClientToScreen(TPoint P) const;
  TPoint ScreenToClient(TPoint P) const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible here and in every parent, and the top-level window is shown.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);

  // Caption and Text are the same window text.
  QString Caption() const { return GetText(); }
  void SetCaption(const QString& Value) { SetText(Value); }
  QString Text() const { return GetText(); }
  void SetText(const QString& Value);

  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);

  QString Hint() const { return FHint; }
  void SetHint(const QString& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  bool IsTransparent() const { return FTransparent; }

  // Events.
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(const TNotifyEvent& Value) { FOnClick = Value; }
  TNotifyEvent OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(const TNotifyEvent& Value) { FOnDblClick = Value; }
  TMouseEvent OnMouseDown() const { return FOnMouseDown; }
  void SetOnMouseDown(const TMouseEvent& Value) { FOnMouseDown = Value; }
  TMouseMoveEvent OnMouseMove() const { return FOnMouseMove; }
  void SetOnMouseMove(const TMouseMoveEvent& Value) { FOnMouseMove = Value; }
  TMouseEvent OnMouseUp() const { return FOnMouseUp; }
  void SetOnMouseUp(const TMouseEvent& Value) { FOnMouseUp = Value; }
  TNotifyEvent OnResize() const { return FOnResize; }
  void SetOnResize(const TNotifyEvent& Value) { FOnResize = Value; }
  TCanResizeEvent OnCanResize() const { return FOnCanResize; }
  void SetOnCanResize(const TCanResizeEvent& Value) { FOnCanResize = Value; }

  // Runs the click action (OnClick) as a user click would.
  virtual void Click();
  virtual void DblClick();

  // Repaints the control.
  void Invalidate();
  void Repaint();
  void Refresh() { Repaint(); }
  void Update();
  void BringToFront();
  void SendToBack();
  // Draws the control as it looks into `Canvas` at (X, Y) (works for hidden
  // controls too: the designer paints wrapped controls into bitmaps).
  void PaintTo(TCanvas* Canvas, int X, int Y);
  // The form the control is on (nullptr when none).
  TCustomForm* ParentForm() const;

  // For forms and windowed controls; TControl has none of these.
  virtual bool IsWinControl() const { return false; }

 protected:
  // Subclasses give the widget; called once from their constructor.
  void SetWidget(QWidget* Widget);
  // Events of `Widget` reach WidgetEvent too (inner widgets: viewports,
  // editors of combo boxes).
  void WatchWidget(QWidget* Widget);
  // Handles an event of the control's widgets; true consumes it. Runs inside
  // the exception guard.
  virtual bool WidgetEvent(QWidget* Source, QEvent* Event);
  // Runs `fn` and reports an exception instead of letting it through;
  // nothing runs once the control is being destroyed.
  template <class F>
  void Guarded(F&& fn) noexcept;

  virtual QString GetText() const { return FText; }
  // Pushes the window text to the widget.
  virtual void ApplyText(const QString& Value);
  virtual void TextChanged() {}
  virtual void SetClientSize(int AWidth, int AHeight);
  // Pushes the bounds to the widget.
  virtual void ApplyBounds();
  virtual void ApplyVisible();
  virtual void ApplyFont();
  virtual void ApplyColor();
  virtual void FontChanged(TObject* Sender);
  // The parent's font or colour changed.
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();

  // Event dispatchers.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Resize();
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  // Controls whose widget clicks itself (buttons, check boxes) answer false:
  // their OnClick comes from the widget's own click, not from mouse up.
  virtual bool ClickOnMouseUp() const { return true; }
  // The geometry came from the widget (a user move or resize).
  virtual void WidgetBoundsChanged(int ALeft, int ATop, int AWidth, int AHeight);

  void SetTransparent(bool Value) { FTransparent = Value; }
  // Requested bounds before alignment (anchors keep their distances to them).
  void UpdateAnchorRules();

 private:
  friend class TWinControl;
  friend class TControlEventFilter;
  friend class TControlCanvas;

  bool DispatchEvent(QWidget* Source, QEvent* Event) noexcept;
  void ApplyHint();
  void ApplyCursor();

  QWidget* FWidget = nullptr;
  std::unique_ptr<QObject> FEventFilter;
  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  TAlign FAlign = alNone;
  TAnchors FAnchors = AnchorsDefault;
  // The bounds the anchors keep, and the parent's client size they refer to.
  TRect FAnchorRect;
  TSize FAnchorParentSize{-1, -1};
  bool FVisible = true;
  bool FEnabled = true;
  QString FText;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  bool FApplyingParentFont = false;
  TColor FColor = clBtnFace;
  bool FParentColor = false;
  QString FHint;
  bool FShowHint = false;
  TCursor FCursor = crDefault;
  bool FTransparent = false;
  bool FMousePressed = false;

  TNotifyEvent FOnClick;
  TNotifyEvent FOnDblClick;
  TMouseEvent FOnMouseDown;
  TMouseMoveEvent FOnMouseMove;
  TMouseEvent FOnMouseUp;
  TNotifyEvent FOnResize;
  TCanResizeEvent FOnCanResize;

 protected:
  // Non-zero while the bounds are pushed to the widget (its own move and
  // resize events then change nothing).
  int FUpdatingBounds = 0;
  bool UpdatingBounds() const { return FUpdatingBounds > 0; }
};

// Reports the exception being handled (call it inside a catch block) through
// the application object: EAbort silently, anything else as an error.
void HandleEventException(TObject* Sender) noexcept;

template <class F>
void TControl::Guarded(F&& fn) noexcept
{
  if (ComponentState().Contains(csDestroying)) return;
  try {
    fn();
  } catch (...) {
    HandleEventException(this);
  }
}

// ---- TWinControl --------------------------------------------------------------

class TWinControl : public TControl {
  VELMORA_CLASS(TWinControl, TControl)

 public:
  explicit TWinControl(TComponent* AOwner);
  // Frees the child controls without owner and detaches the others.
  ~TWinControl() override;

  static void DeclareProperties(TPublisher& P);

  bool IsWinControl() const override { return true; }

  // The child controls, in the order they were inserted.
  int ControlCount() const { return int(FControls.size()); }
  // Raises EListError for a bad index.
  TControl* Controls(int Index) const;
  bool ContainsControl(const TControl* Control) const;
  // Inserts or removes a child (SetParent does this).
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  // The widget children are put into (the control's widget unless a
  // subclass scrolls or frames its client area).
  virtual QWidget* ClientWidget() const;

  // Position among the parent's controls that take the focus with Tab.
  int TabOrder() const;
  void SetTabOrder(int Value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  bool Focused() const;
  bool CanFocus() const;
  // Raises EInvalidOperation "Cannot focus a disabled or invisible window"
  // when the control cannot take the focus.
  virtual void SetFocus();
  // The controls that take the focus with Tab, in tab order.
  std::vector<TWinControl*> TabList() const;

  // Keys this control wants instead of the focus moving (DLGC_* bits).
  virtual int DialogCode() const { return 0; }

  // Re-runs the alignment of the children.
  void Realign();

  TNotifyEvent OnEnter() const { return FOnEnter; }
  void SetOnEnter(const TNotifyEvent& Value) { FOnEnter = Value; }
  TNotifyEvent OnExit() const { return FOnExit; }
  void SetOnExit(const TNotifyEvent& Value) { FOnExit = Value; }
  TKeyEvent OnKeyDown() const { return FOnKeyDown; }
  void SetOnKeyDown(const TKeyEvent& Value) { FOnKeyDown = Value; }
  TKeyPressEvent OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(const TKeyPressEvent& Value) { FOnKeyPress = Value; }
  TKeyEvent OnKeyUp() const { return FOnKeyUp; }
  void SetOnKeyUp(const TKeyEvent& Value) { FOnKeyUp = Value; }

 protected:
  bool WidgetEvent(QWidget* Source, QEvent* Event) override;
  // The client area children are aligned in (panels leave room for bevels).
  virtual TRect AlignClientRect() const { return ClientRect(); }
  virtual void AlignControls();
  void Resize() override;
  void ApplyFont() override;
  void ApplyColor() override;

  virtual void DoEnter();
  virtual void DoExit();
  // The chain of a key press: the form's OnKeyDown first when its KeyPreview
  // is on, then this control's. Key 0 afterwards consumes the key.
  virtual void KeyDown(quint16& Key, TShiftState Shift);
  virtual void KeyUp(quint16& Key, TShiftState Shift);
  virtual void KeyPress(QChar& Key);
  // Whether the control uses this key itself (then Enter and Escape do not
  // press the form's default and cancel buttons).
  virtual bool WantsKey(int VirtualKey) const;

 private:
  bool HandleKeyEvent(QWidget* Source, QKeyEvent* Event);
  void ApplyTabOrder();

  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;
  bool FTabStop = false;
  bool FAligning = false;
  // Between OnEnter and OnExit.
  bool FEntered = false;
  TNotifyEvent FOnEnter;
  TNotifyEvent FOnExit;
  TKeyEvent FOnKeyDown;
  TKeyPressEvent FOnKeyPress;
  TKeyEvent FOnKeyUp;

  friend class TControl;
};

// ---- controls that draw themselves ------------------------------------------

// A windowed control that paints itself on its Canvas in Paint.
class TCustomControl : public TWinControl {
  VELMORA_CLASS(TCustomControl, TWinControl)

 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TControlCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  virtual void Paint() {}

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// A control without focus that paints itself on its Canvas in Paint.
class TGraphicControl : public TControl {
  VELMORA_CLASS(TGraphicControl, TControl)

 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TControlCanvas* Canvas() const { return FCanvas.get(); }

 protected:
  virtual void Paint() {}

 private:
  std::unique_ptr<TControlCanvas> FCanvas;
};

// A widget for controls that paint themselves: its paint event opens
// `Canvas` on the widget and runs `Paint` (guarded) for `Control`.
QWidget* CreatePaintedWidget(TControl* Control, TControlCanvas* Canvas, std::function<void()> Paint);

}  // namespace velmora
