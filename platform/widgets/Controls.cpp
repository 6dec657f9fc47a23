/*
 * Wraps Qt widgets in a tree of controls that keep their own bounds, text, font, color and
 * visibility and push each change to the widget through the Apply methods. Qt events come back the
 * other way: an event filter hands them to DispatchEvent, WidgetEvent sorts them, and virtual
 * methods such as MouseDown or KeyPress call the user's handlers. A control needs SetWidget in its
 * constructor before most setters, because they use FWidget unchecked. Container controls add the
 * child list, the tab list, alignment and anchoring, focus tracking and key handling, and pass
 * font and color changes down to children that follow their parent.
 */
#include "platform/widgets/Controls.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "platform/base/Exceptions.h"
#include "platform/widgets/Cursors.h"
#include "platform/widgets/Forms.h"

namespace velmora {

namespace {

// SetWidget stores the control's address under this name and FromWidget reads it back, so both
// must use the same name and the same integer type.
const char* const ControlProperty = "velmora.control";

// US-layout shifted characters back to the key that types them.
int ShiftedSymbolKey(int qtKey)
{
  // Qt reports the character typed rather than the key, so both characters of a key share a
  // result: ';' and ':' give VK_OEM_1. The result 0 means that no virtual key is known, and
  // HandleKeyEvent then skips the key-down and key-up handlers.
  switch (qtKey) {
    case Qt::Key_Exclam:
      return '1';
    case Qt::Key_At:
      return '2';
    case Qt::Key_NumberSign:
      return '3';
    case Qt::Key_Dollar:
      return '4';
    case Qt::Key_Percent:
      return '5';
    case Qt::Key_AsciiCircum:
      return '6';
    case Qt::Key_Ampersand:
      return '7';
    case Qt::Key_Asterisk:
      return '8';
    case Qt::Key_ParenLeft:
      return '9';
    case Qt::Key_ParenRight:
      return '0';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
      return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
      return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less:
      return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater:
      return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question:
      return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
      return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
      return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
      return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
      return VK_OEM_7;
    default:
      return 0;
  }
}

TMouseButton MouseButtonOf(Qt::MouseButton button)
{
  switch (button) {
    case Qt::RightButton:
      return mbRight;
    case Qt::MiddleButton:
      return mbMiddle;
    default:
      return mbLeft;
  }
}

Qt::CursorShape CursorShapeOf(TCursor cursor)
{
  switch (cursor) {
    case crNone:
      return Qt::BlankCursor;
    case crCross:
      return Qt::CrossCursor;
    case crIBeam:
      return Qt::IBeamCursor;
    case crSizeNESW:
      return Qt::SizeBDiagCursor;
    case crSizeNS:
    case crVSplit:
      return crSizeNS == cursor ? Qt::SizeVerCursor : Qt::SplitVCursor;
    case crSizeNWSE:
      return Qt::SizeFDiagCursor;
    case crSizeWE:
      return Qt::SizeHorCursor;
    case crHSplit:
      return Qt::SplitHCursor;
    case crUpArrow:
      return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
      return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
      return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo:
      return Qt::ForbiddenCursor;
    case crAppStart:
      return Qt::BusyCursor;
    case crHelp:
      return Qt::WhatsThisCursor;
    case crHandPoint:
      return Qt::PointingHandCursor;
    case crSizeAll:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

// The sign of the height is dropped, so -13 and 13 both give 13 pixels. A height of 0 becomes 1,
// because Qt does not accept a pixel size of 0.
QFont QFontOf(const TFont& font)
{
  QFont result(font.Name());
  const int height = font.Height();
  result.setPixelSize(std::max(1, height < 0 ? -height : height));
  result.setBold(font.HasStyle(fsBold));
  result.setItalic(font.HasStyle(fsItalic));
  result.setUnderline(font.HasStyle(fsUnderline));
  result.setStrikeOut(font.HasStyle(fsStrikeOut));
  if (font.Pitch() == fpFixed) result.setFixedPitch(true);
  return result;
}

// The widget's paint event opens the control's canvas on it.
class TPaintedWidget : public QWidget {
 public:
  // Keeps plain pointers to the control and its canvas and owns neither; the paint callback is
  // moved in.
  TPaintedWidget(TControl* control, TControlCanvas* canvas, std::function<void()> paint)
      : FControl(control), FCanvas(canvas), FPaint(std::move(paint))
  {
  }

 protected:
  void paintEvent(QPaintEvent*) override
  {
    // An exception must not escape into Qt's event loop, so it is reported here. EndPaint stands
    // after the catch and therefore runs on failure too; Qt needs the painter on a widget gone
    // before paintEvent returns.
    try {
      FCanvas->BeginPaint();
      FPaint();
    } catch (...) {
      HandleEventException(FControl);
    }
    FCanvas->EndPaint();
  }

 private:
  TControl* FControl;
  TControlCanvas* FCanvas;
  std::function<void()> FPaint;
};

}  // namespace

// Forwards the events of a control's widgets to the control.
class TControlEventFilter : public QObject {
 public:
  // The pointer back to the control is cleared by the control's destructor, after which events
  // pass through untouched.
  explicit TControlEventFilter(TControl* control) : FControl(control) {}
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    // The widget test is what makes the cast on the next line valid.
    if (!FControl || !watched->isWidgetType()) return false;
    return FControl->DispatchEvent(static_cast<QWidget*>(watched), event);
  }
  TControl* FControl;
};

// ---- keys -------------------------------------------------------------------------

int QtKeyToVirtualKey(int qtKey, bool keypad)
{
  // Keypad digits and operators have codes of their own: keypad 7 gives VK_NUMPAD0 + 7, while 7 on
  // the main row gives '7'. Other keypad keys leave the switch and use the general table below, so
  // Home on the keypad still gives VK_HOME.
  if (keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return VK_NUMPAD0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
      case Qt::Key_Asterisk:
        return VK_MULTIPLY;
      case Qt::Key_Plus:
        return VK_ADD;
      case Qt::Key_Minus:
        return VK_SUBTRACT;
      // The decimal key types a period or a comma depending on the keyboard layout.
      case Qt::Key_Period:
      case Qt::Key_Comma:
        return VK_DECIMAL;
      case Qt::Key_Slash:
        return VK_DIVIDE;
      case Qt::Key_Enter:
        return VK_RETURN;
      default:
        break;
    }
  }
  // These ranges run in step on both sides, so an offset is enough: Key_F5 is four past Key_F1 and
  // gives VK_F1 + 4.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    // Qt sends Backtab for Shift+Tab; the difference stays visible to handlers in the shift state.
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Clear:
      return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    case Qt::Key_Pause:
      return VK_PAUSE;
    case Qt::Key_CapsLock:
      return VK_CAPITAL;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Print:
      return VK_SNAPSHOT;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Help:
      return VK_HELP;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
      return VK_LWIN;
    case Qt::Key_Super_R:
      return VK_RWIN;
    case Qt::Key_Menu:
      return VK_APPS;
    case Qt::Key_NumLock:
      return VK_NUMLOCK;
    case Qt::Key_ScrollLock:
      return VK_SCROLL;
    default:
      return ShiftedSymbolKey(qtKey);
  }
}

int VirtualKeyToQtKey(int vk)
{
  // Not an exact inverse of QtKeyToVirtualKey, since the keypad flag has no place in the result:
  // VK_NUMPAD3 and '3' both give Key_3, and VK_DIVIDE and VK_OEM_2 both give Key_Slash. A code
  // found in neither the ranges nor the table gives Key_unknown.
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (vk - VK_NUMPAD0);
  if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
  static const int simple[][2] = {{VK_BACK, Qt::Key_Backspace},
                                  {VK_TAB, Qt::Key_Tab},
                                  {VK_CLEAR, Qt::Key_Clear},
                                  {VK_RETURN, Qt::Key_Return},
                                  {VK_SHIFT, Qt::Key_Shift},
                                  {VK_CONTROL, Qt::Key_Control},
                                  {VK_MENU, Qt::Key_Alt},
                                  {VK_PAUSE, Qt::Key_Pause},
                                  {VK_CAPITAL, Qt::Key_CapsLock},
                                  {VK_ESCAPE, Qt::Key_Escape},
                                  {VK_SPACE, Qt::Key_Space},
                                  {VK_PRIOR, Qt::Key_PageUp},
                                  {VK_NEXT, Qt::Key_PageDown},
                                  {VK_END, Qt::Key_End},
                                  {VK_HOME, Qt::Key_Home},
                                  {VK_LEFT, Qt::Key_Left},
                                  {VK_UP, Qt::Key_Up},
                                  {VK_RIGHT, Qt::Key_Right},
                                  {VK_DOWN, Qt::Key_Down},
                                  {VK_SNAPSHOT, Qt::Key_Print},
                                  {VK_INSERT, Qt::Key_Insert},
                                  {VK_DELETE, Qt::Key_Delete},
                                  {VK_HELP, Qt::Key_Help},
                                  {VK_LWIN, Qt::Key_Super_L},
                                  {VK_RWIN, Qt::Key_Super_R},
                                  {VK_APPS, Qt::Key_Menu},
                                  {VK_MULTIPLY, Qt::Key_Asterisk},
                                  {VK_ADD, Qt::Key_Plus},
                                  {VK_SUBTRACT, Qt::Key_Minus},
                                  {VK_DECIMAL, Qt::Key_Period},
                                  {VK_DIVIDE, Qt::Key_Slash},
                                  {VK_NUMLOCK, Qt::Key_NumLock},
                                  {VK_SCROLL, Qt::Key_ScrollLock},
                                  {VK_OEM_1, Qt::Key_Semicolon},
                                  {VK_OEM_PLUS, Qt::Key_Equal},
                                  {VK_OEM_COMMA, Qt::Key_Comma},
                                  {VK_OEM_MINUS, Qt::Key_Minus},
                                  {VK_OEM_PERIOD, Qt::Key_Period},
                                  {VK_OEM_2, Qt::Key_Slash},
                                  {VK_OEM_3, Qt::Key_QuoteLeft},
                                  {VK_OEM_4, Qt::Key_BracketLeft},
                                  {VK_OEM_5, Qt::Key_Backslash},
                                  {VK_OEM_6, Qt::Key_BracketRight},
                                  {VK_OEM_7, Qt::Key_Apostrophe}};
  for (const auto& pair : simple) {
    if (pair[0] == vk) return pair[1];
  }
  return Qt::Key_unknown;
}

QCursor CursorOf(TCursor Cursor)
{
  // A cursor installed for this number wins over the built-in shape.
  if (const auto installed = ScreenCursor(Cursor)) return *installed;
  return QCursor(CursorShapeOf(Cursor));
}

// Key events pass modifiers alone, so their state holds no mouse buttons. For mouse events the
// buttons are those held after the event, so on a release the button just let go is missing from
// the set.
TShiftState ShiftStateOf(int qtModifiers, int qtButtons)
{
  TShiftState shift;
  if (qtModifiers & Qt::ShiftModifier) shift.Include(ssShift);
  if (qtModifiers & Qt::AltModifier) shift.Include(ssAlt);
  if (qtModifiers & Qt::ControlModifier) shift.Include(ssCtrl);
  if (qtButtons & Qt::LeftButton) shift.Include(ssLeft);
  if (qtButtons & Qt::RightButton) shift.Include(ssRight);
  if (qtButtons & Qt::MiddleButton) shift.Include(ssMiddle);
  return shift;
}

void HandleEventException(TObject* Sender) noexcept
{
  try {
    Application()->HandleException(Sender);
  } catch (...) {
    // Reporting failed as well; nothing more can be done without letting
    // the exception into the event loop.
  }
}

QWidget* CreatePaintedWidget(TControl* Control, TControlCanvas* Canvas, std::function<void()> Paint)
{
  // The widget is made without a parent; the constructors below give it to SetWidget, and the
  // control's destructor deletes it.
  return new TPaintedWidget(Control, Canvas, std::move(Paint));
}

// ---- TControlCanvas ------------------------------------------------------------------

void TControlCanvas::BeginPaint()
{
  // Drops the present handle, which may paint on the scratch image, so that the next one is made
  // for the widget. The font and brush color are then reloaded from the control, so each paint
  // starts from its current look and not from what the last paint left.
  ReleaseHandle();
  FPainting = true;
  if (FControl) {
    Font()->Assign(FControl->Font());
    Brush()->SetColor(FControl->Color());
  }
}

void TControlCanvas::EndPaint()
{
  ReleaseHandle();
  FPainting = false;
}

std::unique_ptr<QPainter> TControlCanvas::CreateHandle()
{
  // Qt allows a painter on a widget during its paint event, hence the FPainting test. At other
  // times the canvas gets a one-pixel image, made once and kept, so that code needing a painter
  // still has one while its drawing shows nowhere.
  if (FPainting && FControl && FControl->Widget()) return std::make_unique<QPainter>(FControl->Widget());
  if (FScratch.isNull()) FScratch = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
  return std::make_unique<QPainter>(&FScratch);
}

// ---- TControl ---------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>())
{
  // Lets a change made directly on the font object reach the widget, and lets FontChanged notice
  // that the control now has a font of its own.
  FFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
}

TControl::~TControl()
{
  // No events reach handlers from here on (focus moves while widgets go).
  Destroying();
  // Leaving the parent first takes this control out of the parent's child and tab lists and clears
  // a form's active control that points here.
  if (FParent) FParent->RemoveControl(this);
  // Deleting the widget can still raise events, so the filter has to forget the control before the
  // delete below.
  if (FEventFilter) static_cast<TControlEventFilter*>(FEventFilter.get())->FControl = nullptr;
  delete FWidget;
}

void TControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Align).Default(alNone);
  VELMORA_PROP(Anchors).Default(AnchorsDefault);
  VELMORA_PROP(Left);
  VELMORA_PROP(Top);
  VELMORA_PROP(Width);
  VELMORA_PROP(Height);
  // The client size follows from Width and Height, and SetClientSize turns it into those two, so
  // it is not stored a second time.
  VELMORA_PROP(ClientWidth).Stored(false);
  VELMORA_PROP(ClientHeight).Stored(false);
  VELMORA_PROP(Caption).Type(TypeInfo_TCaption());
  VELMORA_PROP(Text).Type(TypeInfo_TCaption()).Stored(false);
  VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clBtnFace);
  VELMORA_PROP(Cursor).Type(TypeInfo_TCursor()).Default(crDefault);
  VELMORA_PROP(Enabled).Default(true);
  VELMORA_PROP(Font);
  VELMORA_PROP(Hint);
  VELMORA_PROP(ParentColor).Default(false);
  VELMORA_PROP(ParentFont).Default(true);
  VELMORA_PROP(ShowHint).Default(false);
  VELMORA_PROP(Visible).Default(true);
  VELMORA_PROP(OnCanResize).Type(TypeInfo_TCanResizeEvent());
  VELMORA_PROP(OnClick).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnDblClick).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnMouseDown).Type(TypeInfo_TMouseEvent());
  VELMORA_PROP(OnMouseMove).Type(TypeInfo_TMouseMoveEvent());
  VELMORA_PROP(OnMouseUp).Type(TypeInfo_TMouseEvent());
  VELMORA_PROP(OnResize).Type(TypeInfo_TNotifyEvent());
}

TControl* TControl::FromWidget(const QWidget* Widget)
{
  // Climbs to the nearest widget that carries a control, so an inner widget such as a scroll
  // area's viewport resolves to the control around it. The stored value is a TControl pointer and
  // must be read back as exactly that type. Gives nullptr when no ancestor belongs to a control.
  for (const QWidget* w = Widget; w; w = w->parentWidget()) {
    const QVariant v = w->property(ControlProperty);
    if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
  }
  return nullptr;
}

void TControl::SetWidget(QWidget* Widget)
{
  // Takes ownership of the widget. The bounds are applied before the filter is installed, so the
  // first geometry change does not come back as an event. When called from a constructor, the
  // virtual Apply calls reach the overrides of the class under construction and its bases, not
  // those of classes derived further.
  FWidget = Widget;
  FWidget->setProperty(ControlProperty, QVariant::fromValue(quintptr(this)));
  ApplyBounds();
  FEventFilter = std::make_unique<TControlEventFilter>(this);
  FWidget->installEventFilter(FEventFilter.get());
  // A scroll area receives its mouse events on the viewport, so that widget needs the filter as
  // well. This must follow the creation of the filter, since WatchWidget does nothing without one.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(FWidget)) WatchWidget(area->viewport());
  ApplyFont();
  ApplyVisible();
}

void TControl::WatchWidget(QWidget* Widget)
{
  if (Widget && FEventFilter) Widget->installEventFilter(FEventFilter.get());
}

bool TControl::DispatchEvent(QWidget* Source, QEvent* Event) noexcept
{
  // Overrides and handlers must not run on a control that is being taken apart. Returning false
  // here, and after an exception, lets the widget process the event in its own way.
  if (ComponentState().Contains(csDestroying)) return false;
  try {
    return WidgetEvent(Source, Event);
  } catch (...) {
    HandleEventException(this);
    return false;
  }
}

bool TControl::WidgetEvent(QWidget* Source, QEvent* Event)
{
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(Event);
      QPoint p = me->position().toPoint();
      // Handlers expect coordinates relative to the control's own widget. With a viewport at (2,
      // 2), a press at (10, 5) in it is reported as (12, 7).
      if (Source != FWidget && FWidget->isAncestorOf(Source)) p = Source->mapTo(FWidget, p);
      const TShiftState shift = ShiftStateOf(me->modifiers(), me->buttons());
      if (Event->type() == QEvent::MouseButtonPress) {
        FMousePressed = me->button() == Qt::LeftButton;
        MouseDown(MouseButtonOf(me->button()), shift, p.x(), p.y());
      } else if (Event->type() == QEvent::MouseButtonDblClick) {
        // Qt sends press, release, double click, release. The first release has already given a
        // Click, so the flag is cleared to keep the second one from giving another; handlers see
        // MouseDown, MouseUp, Click, DblClick, MouseDown with ssDouble, MouseUp.
        FMousePressed = false;
        DblClick();
        MouseDown(MouseButtonOf(me->button()), shift + TShiftState{ssDouble}, p.x(), p.y());
      } else if (Event->type() == QEvent::MouseButtonRelease) {
        // A click needs a left press and a left release within the bounds; at a width of 100, x
        // may be 0 to 99. It is decided before MouseUp runs, because that handler may resize the
        // control. Controls whose ClickOnMouseUp gives false, such as tool buttons, raise their
        // click by another route.
        const bool click = FMousePressed && me->button() == Qt::LeftButton && ClickOnMouseUp() &&
                           QRect(0, 0, FWidth, FHeight).contains(p);
        FMousePressed = false;
        MouseUp(MouseButtonOf(me->button()), shift, p.x(), p.y());
        if (click) Click();
      } else {
        MouseMove(shift, p.x(), p.y());
      }
      // The mouse event still goes on to the widget, which keeps its native behavior.
      return false;
    }
    case QEvent::Move:
    case QEvent::Resize:
      // Changes made by ApplyBounds are known already and are skipped. The comparison below also
      // drops late events that carry nothing new, as when Qt delivers pending ones while showing a
      // hidden widget.
      if (Source == FWidget && !UpdatingBounds()) {
        const QRect g = FWidget->geometry();
        if (g.x() != FLeft || g.y() != FTop || g.width() != FWidth || g.height() != FHeight)
          WidgetBoundsChanged(g.x(), g.y(), g.width(), g.height());
      }
      return false;
    default:
      return false;
  }
}

void TControl::SetParent(TWinControl* AParent)
{
  if (AParent == FParent) return;
  // Checked before anything changes, so a refused parent leaves the tree as it was. The walk
  // starts at the new parent itself and thus also catches a control being made its own parent.
  for (const TControl* c = AParent; c; c = c->Parent()) {
    if (c == this)
      throw EInvalidOperation(QStringLiteral("Control '%1' cannot have itself as parent").arg(Name()));
  }
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
  // A child that kept the window flag would stay a separate top-level window even with a parent
  // widget.
  Qt::WindowFlags flags = FWidget->windowFlags();
  if (FParent) flags &= ~Qt::Window;
  FWidget->setParent(FParent ? FParent->ClientWidget() : nullptr, flags);
  if (FParent) {
    if (FParentFont) ParentFontChanged();
    if (FParentColor) ParentColorChanged();
    if (auto* win = dynamic_cast<TWinControl*>(this)) win->SetTabStop(win->TabStop());
    FParent->ApplyTabOrder();
  }
  // Giving a widget a new parent hides it in Qt, so visibility has to be applied again along with
  // the bounds. The anchor reference is then taken from the new parent's size.
  ApplyBounds();
  ApplyVisible();
  UpdateAnchorRules();
  if (FParent && FAlign != alNone) FParent->AlignControls();
}

// Takes 64 bits so that a caller can add first and clamp afterwards without overflow.
int TControl::ClampPosition(qint64 Value)
{
  return int(std::clamp<qint64>(Value, -MaxExtent, MaxExtent));
}

int TControl::ClampSize(qint64 Value)
{
  return int(std::clamp<qint64>(Value, 0, MaxExtent));
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
  ALeft = ClampPosition(ALeft);
  ATop = ClampPosition(ATop);
  AWidth = ClampSize(AWidth);
  AHeight = ClampSize(AHeight);
  // The handler may change the proposed size through the references or refuse it. A refusal keeps
  // the old size but not the old position: a 100 by 20 control asked to go to (5, 5) at 200 by 20
  // still moves, and stays 100 by 20.
  if ((AWidth != FWidth || AHeight != FHeight) && !CanResize(AWidth, AHeight)) {
    AWidth = FWidth;
    AHeight = FHeight;
  }
  // A resize handler may have proposed any size.
  AWidth = ClampSize(AWidth);
  AHeight = ClampSize(AHeight);
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  const bool changed = resized || ALeft != FLeft || ATop != FTop;
  // The fields are set before the widget and any handler are involved, so code called from here on
  // reads the new bounds.
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (changed) ApplyBounds();
  // Bounds set by code become the new starting point for anchoring, even when they are the same as
  // before.
  UpdateAnchorRules();
  // An aligned control does not choose its own place; the parent lays out all its children again
  // and may override what was just set.
  if (FParent && FAlign != alNone) FParent->AlignControls();
  if (resized) Resize();
}

void TControl::SetClientSize(int AWidth, int AHeight)
{
  // Adds the part of the control that is not client area. With a width of 200 and a client width
  // of 190, asking for 300 gives a width of 310.
  SetBounds(FLeft, FTop, ClampSize(qint64(AWidth) + (FWidth - ClientWidth())),
            ClampSize(qint64(AHeight) + (FHeight - ClientHeight())));
}

void TControl::WidgetBoundsChanged(int ALeft, int ATop, int AWidth, int AHeight)
{
  // The widget has already moved here, so the fields just follow it: the bounds are not pushed
  // back and CanResize is not asked.
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (resized) Resize();
}

void TControl::UpdateAnchorRules()
{
  // AlignControls works from this saved pair of own bounds and parent size, not from the last
  // result, so rounding does not add up over many resizes. The size -1 marks a control without a
  // parent, which anchoring skips.
  FAnchorRect = BoundsRect();
  FAnchorParentSize = FParent ? TSize{FParent->AlignClientRect().Width(), FParent->AlignClientRect().Height()}
                              : TSize{-1, -1};
}

void TControl::ApplyBounds()
{
  // A counter, not a flag, so that a nested call caused by the geometry change does not end the
  // outer call's mark.
  ++FUpdatingBounds;
  FWidget->setGeometry(FLeft, FTop, FWidth, FHeight);
  --FUpdatingBounds;
}

void TControl::ApplyVisible()
{
  // A font or visibility change may come before there is a widget. The parent test below matters
  // because Qt opens a visible widget without a parent as a window of its own.
  if (!FWidget) return;
  FWidget->setVisible(FVisible && FParent != nullptr);
}

TPoint TControl::ClientToScreen(TPoint P) const
{
  const QPoint q = FWidget->mapToGlobal(QPoint(P.X, P.Y));
  return {q.x(), q.y()};
}

TPoint TControl::ScreenToClient(TPoint P) const
{
  const QPoint q = FWidget->mapFromGlobal(QPoint(P.X, P.Y));
  return {q.x(), q.y()};
}

void TControl::SetAlign(TAlign Value)
{
  if (Value == FAlign) return;
  FAlign = Value;
  // Done for alNone too, since the siblings then fill the room this control gives up.
  if (FParent) FParent->AlignControls();
}

void TControl::SetAnchors(TAnchors Value)
{
  FAnchors = Value;
  // Restarts anchoring from the current place, so changing the anchors does not by itself move the
  // control.
  UpdateAnchorRules();
}

void TControl::SetVisible(bool Value)
{
  if (Value == FVisible) return;
  FVisible = Value;
  ApplyVisible();
  // Hidden controls take no room in the alignment, so the siblings must close or reopen the gap.
  if (FParent && FAlign != alNone) FParent->AlignControls();
}

bool TControl::Showing() const
{
  // Unlike Visible, which holds the wish for this control alone, this also needs every ancestor up
  // to the window to be shown.
  return FWidget->isVisible();
}

void TControl::SetEnabled(bool Value)
{
  FEnabled = Value;
  FWidget->setEnabled(Value);
}

void TControl::SetText(const QString& Value)
{
  // Setting the text it already has does not reach TextChanged.
  if (Value == GetText()) return;
  FText = Value;
  ApplyText(Value);
  TextChanged();
}

void TControl::ApplyText(const QString& Value)
{
  FWidget->setWindowTitle(Value);
}

void TControl::SetParentFont(bool Value)
{
  FParentFont = Value;
  if (Value && FParent) ParentFontChanged();
}

void TControl::FontChanged(TObject*)
{
  // A font changed by anyone but ParentFontChanged is the control's own, so it stops following the
  // parent's.
  if (!FApplyingParentFont) FParentFont = false;
  ApplyFont();
}

void TControl::ApplyFont()
{
  if (!FWidget) return;
  FWidget->setFont(QFontOf(*FFont));
  QPalette pal = FWidget->palette();
  const QColor text = ColorToQColor(FFont->Color());
  // Widgets draw their text with different palette roles: labels with WindowText, edits with Text,
  // buttons with ButtonText.
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::ButtonText, text);
  FWidget->setPalette(pal);
}

void TControl::ParentFontChanged()
{
  if (!FParent) return;
  // The assignment raises FontChanged, which would otherwise clear ParentFont. FontChanged then
  // applies the font, and in a container that passes it on to the children. The flag is reset on
  // an exception too, or later changes of the control's own font would go unnoticed.
  FApplyingParentFont = true;
  try {
    FFont->Assign(FParent->Font());
  } catch (...) {
    FApplyingParentFont = false;
    throw;
  }
  FApplyingParentFont = false;
}

void TControl::SetColor(TColor Value)
{
  FColor = Value;
  FParentColor = false;
  ApplyColor();
}

void TControl::SetParentColor(bool Value)
{
  FParentColor = Value;
  if (Value && FParent) ParentColorChanged();
}

void TControl::ParentColorChanged()
{
  if (!FParent) return;
  // Writes the field directly, because SetColor would clear ParentColor.
  FColor = FParent->Color();
  ApplyColor();
}

void TControl::ApplyColor()
{
  QPalette pal = FWidget->palette();
  const QColor color = ColorToQColor(FColor);
  pal.setColor(QPalette::Window, color);
  pal.setColor(QPalette::Button, color);
  FWidget->setPalette(pal);
}

void TControl::SetHint(const QString& Value)
{
  FHint = Value;
  ApplyHint();
}

void TControl::SetShowHint(bool Value)
{
  FShowHint = Value;
  ApplyHint();
}

// With the hint "Save|Saves the file" the tool tip reads "Save", while FHint keeps the whole text.
// Turning ShowHint off sets an empty tip, which removes it.
void TControl::ApplyHint()
{
  // The short hint: the part before "|".
  FWidget->setToolTip(FShowHint ? FHint.section(QLatin1Char('|'), 0, 0) : QString());
}

void TControl::SetCursor(TCursor Value)
{
  FCursor = Value;
  ApplyCursor();
}

void TControl::ApplyCursor()
{
  // Without a cursor of its own a widget shows the one of its parent widget.
  if (FCursor == crDefault)
    FWidget->unsetCursor();
  else
    FWidget->setCursor(CursorOf(FCursor));
}

void TControl::Click()
{
  if (FOnClick) FOnClick(this);
}

void TControl::DblClick()
{
  if (FOnDblClick) FOnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y)
{
  if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Resize()
{
  if (FOnResize) FOnResize(this);
}

bool TControl::CanResize(int& NewWidth, int& NewHeight)
{
  // Without a handler any size is accepted.
  bool resize = true;
  if (FOnCanResize) FOnCanResize(this, NewWidth, NewHeight, resize);
  return resize;
}

void TControl::Invalidate()
{
  // Queues a paint, and several calls may merge into one; Repaint and Update paint before they
  // return.
  FWidget->update();
}

void TControl::Repaint()
{
  FWidget->repaint();
}

void TControl::Update()
{
  FWidget->repaint();
}

void TControl::BringToFront()
{
  FWidget->raise();
}

void TControl::SendToBack()
{
  FWidget->lower();
}

void TControl::PaintTo(TCanvas* Canvas, int X, int Y)
{
  if (!Canvas || FWidth <= 0 || FHeight <= 0) return;
  ApplyBounds();
  QImage image(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
  // Pixels the widget leaves unpainted stay transparent and let the target canvas show through.
  // For the same reason a transparent control is rendered without its window background.
  image.fill(Qt::transparent);
  QWidget::RenderFlags flags = QWidget::DrawChildren;
  if (!FTransparent) flags |= QWidget::DrawWindowBackground;
  FWidget->render(&image, QPoint(), QRegion(), flags);
  Canvas->DrawImage(Bounds(X, Y, FWidth, FHeight), image, image.rect(), false);
}

TCustomForm* TControl::ParentForm() const
{
  return GetParentForm(this);
}

// ---- TWinControl ----------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
  Destroying();
  // Each pass must take the child off the list, or the loop would not end: a freed child removes
  // itself in its destructor, the others leave through SetParent. Children with an owner are just
  // detached, as the owner frees them. Detaching also takes their widgets out of this one, which
  // would delete them along with itself.
  while (!FControls.empty()) {
    TControl* child = FControls.back();
    if (child->Owner() == nullptr)
      child->Free();
    else
      child->SetParent(nullptr);
  }
}

void TWinControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(TabOrder).Type(TypeInfo_TTabOrder()).Stored(false);
  VELMORA_PROP(TabStop).Default(false);
  VELMORA_PROP(OnEnter).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnExit).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnKeyDown).Type(TypeInfo_TKeyEvent());
  VELMORA_PROP(OnKeyPress).Type(TypeInfo_TKeyPressEvent());
  VELMORA_PROP(OnKeyUp).Type(TypeInfo_TKeyEvent());
}

TControl* TWinControl::Controls(int Index) const
{
  if (Index < 0 || Index >= ControlCount())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FControls[size_t(Index)];
}

bool TWinControl::ContainsControl(const TControl* Control) const
{
  // A control counts as containing itself; nullptr gives false.
  for (const TControl* c = Control; c; c = c->Parent()) {
    if (c == this) return true;
  }
  return false;
}

void TWinControl::InsertControl(TControl* Control)
{
  // Changes just the lists and the parent pointer; TControl::SetParent moves the widget. New
  // children go last in both lists, and the tab list takes window controls alone.
  if (Control->FParent) Control->FParent->RemoveControl(Control);
  FControls.push_back(Control);
  if (auto* win = dynamic_cast<TWinControl*>(Control)) FTabList.push_back(win);
  Control->FParent = this;
}

void TWinControl::RemoveControl(TControl* Control)
{
  if (Control->FParent != this) return;
  if (TCustomForm* form = GetParentForm(this)) {
    // Climbs from the form's active control, so it is also cleared when it sits deeper inside the
    // branch being removed, not just when it is the removed control.
    for (TControl* c = form->FActiveControl; c; c = c->Parent()) {
      if (c == Control) {
        form->FActiveControl = nullptr;
        break;
      }
    }
  }
  FControls.erase(std::remove(FControls.begin(), FControls.end(), Control), FControls.end());
  FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), Control), FTabList.end());
  Control->FParent = nullptr;
}

QWidget* TWinControl::ClientWidget() const
{
  // SetParent puts the children's widgets into this one; a control that keeps its children in an
  // inner widget returns that instead.
  return Widget();
}

int TWinControl::TabOrder() const
{
  if (!Parent()) return -1;
  const auto& list = Parent()->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : int(it - list.begin());
}

void TWinControl::SetTabOrder(int Value)
{
  if (!Parent()) return;
  auto& list = Parent()->FTabList;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  // Taken out first, so the value is clamped to the shortened list. In A, B, C, giving C the order
  // 5 clamps it to 2, the end; giving A the order 1 results in B, A, C.
  list.erase(it);
  Value = std::clamp(Value, 0, int(list.size()));
  list.insert(list.begin() + Value, this);
  Parent()->ApplyTabOrder();
}

void TWinControl::ApplyTabOrder()
{
  // Qt's chain: each parent's tab stops in our order, entering a container
  // before the next sibling.
  QWidget* previous = nullptr;
  // The variable previous is shared by all levels of the recursion, which links the last stop
  // inside a container to the next sibling. Containers that are no tab stop are still walked for
  // their children.
  std::function<void(const TWinControl*)> walk = [&](const TWinControl* parent) {
    for (TWinControl* c : parent->FTabList) {
      if (c->Widget()->focusPolicy() & Qt::TabFocus) {
        if (previous) QWidget::setTabOrder(previous, c->Widget());
        previous = c->Widget();
      }
      walk(c);
    }
  };
  walk(this);
}

void TWinControl::SetTabStop(bool Value)
{
  // Turning the tab stop off leaves focus by mouse click in place, but a widget that takes no
  // focus at all stays that way.
  FTabStop = Value;
  if (Value)
    Widget()->setFocusPolicy(Qt::StrongFocus);
  else if (Widget()->focusPolicy() != Qt::NoFocus)
    Widget()->setFocusPolicy(Qt::ClickFocus);
}

bool TWinControl::Focused() const
{
  const QWidget* focus = QApplication::focusWidget();
  // Focus may sit on the widget, on a proxy in either direction, or on an inner widget. The
  // FromWidget test keeps a focused child control from counting as focus on its container.
  return focus && (focus == Widget() || focus->focusProxy() == Widget() || Widget()->focusProxy() == focus ||
                   (Widget()->isAncestorOf(focus) && FromWidget(focus) == this));
}

bool TWinControl::CanFocus() const
{
  // One hidden or disabled ancestor is enough to rule focus out.
  for (const TControl* c = this; c; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
  }
  return true;
}

void TWinControl::SetFocus()
{
  TCustomForm* form = GetParentForm(this);
  if (form && form != this && !form->Showing()) {
    // Focused when the form shows.
    form->SetActiveControl(this);
    return;
  }
  if (!CanFocus()) throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
  // Recorded at once, because in an inactive window the focus event that also records it comes
  // later.
  if (form && form != this) form->FActiveControl = this;
  Widget()->setFocus(Qt::OtherFocusReason);
}

std::vector<TWinControl*> TWinControl::TabList() const
{
  return FTabList;
}

void TWinControl::Realign()
{
  AlignControls();
}

void TWinControl::AlignControls()
{
  // Placing a child can run its resize handler, which may call SetBounds and so come back here;
  // the running pass must not be entered twice.
  if (FAligning) return;
  FAligning = true;
  try {
    TRect r = AlignClientRect();
    // Sets the fields directly instead of using SetBounds, which would ask CanResize, replace the
    // anchor reference and call the parent's alignment again. Resize still runs on a size change,
    // so nested containers lay out their own children.
    const auto placed = [](TControl* c, int l, int t, int w, int h) {
      w = std::max(0, w);
      h = std::max(0, h);
      if (c->FLeft == l && c->FTop == t && c->FWidth == w && c->FHeight == h) return;
      const bool resized = c->FWidth != w || c->FHeight != h;
      c->FLeft = l;
      c->FTop = t;
      c->FWidth = w;
      c->FHeight = h;
      c->ApplyBounds();
      if (resized) c->Resize();
    };
    // Each kind takes its strip from what the earlier ones left. In a 300 by 200 area, a top
    // control 30 high gets the full width, a left one 50 wide gets the 170 below it, and a client
    // control gets 250 by 170 at (50, 30).
    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
      std::vector<TControl*> list;
      for (TControl* c : FControls) {
        if (c->FAlign == kind && c->FVisible) list.push_back(c);
      }
      // Controls on the same side are ordered from the outer edge inwards by their present
      // position, so moving one past another swaps them. The stable sort leaves ties in child
      // order.
      std::stable_sort(list.begin(), list.end(), [kind](TControl* a, TControl* b) {
        switch (kind) {
          case alTop:
            return a->FTop < b->FTop;
          case alBottom:
            return a->FTop + a->FHeight > b->FTop + b->FHeight;
          case alLeft:
            return a->FLeft < b->FLeft;
          case alRight:
            return a->FLeft + a->FWidth > b->FLeft + b->FWidth;
          default:
            return false;
        }
      });
      for (TControl* c : list) {
        switch (kind) {
          case alTop:
            placed(c, r.Left, r.Top, r.Width(), c->FHeight);
            // Reads the height after the placing, so a height changed in the resize handler is
            // counted.
            r.Top += c->FHeight;
            break;
          case alBottom:
            placed(c, r.Left, r.Bottom - c->FHeight, r.Width(), c->FHeight);
            r.Bottom -= c->FHeight;
            break;
          case alLeft:
            placed(c, r.Left, r.Top, c->FWidth, r.Height());
            r.Left += c->FWidth;
            break;
          case alRight:
            placed(c, r.Right - c->FWidth, r.Top, c->FWidth, r.Height());
            r.Right -= c->FWidth;
            break;
          default:
            // The rectangle is not reduced here, so several client-aligned controls lie on top of
            // each other.
            placed(c, r.Left, r.Top, r.Width(), r.Height());
            break;
        }
      }
    }
    // Anchored controls keep their distances to the anchored edges.
    const TRect client = AlignClientRect();
    for (TControl* c : FControls) {
      if (c->FAlign != alNone || c->FAnchorParentSize.cx < 0) continue;
      if (c->FAnchors == AnchorsDefault) continue;
      // The growth since the reference was saved. If the parent goes from 300 to 340 wide, dx is
      // 40: a control anchored left and right gets 40 wider, one anchored right moves by 40, and
      // one anchored to neither moves by 20. Heights work the same way with dy.
      const int dx = client.Width() - c->FAnchorParentSize.cx;
      const int dy = client.Height() - c->FAnchorParentSize.cy;
      int l = c->FAnchorRect.Left, w = c->FAnchorRect.Width();
      int t = c->FAnchorRect.Top, h = c->FAnchorRect.Height();
      const TAnchors a = c->FAnchors;
      if (a.Contains(akRight)) {
        if (a.Contains(akLeft))
          w += dx;
        else
          l += dx;
      } else if (!a.Contains(akLeft)) {
        l += dx / 2;
      }
      if (a.Contains(akBottom)) {
        if (a.Contains(akTop))
          h += dy;
        else
          t += dy;
      } else if (!a.Contains(akTop)) {
        t += dy / 2;
      }
      placed(c, l, t, w, h);
    }
  } catch (...) {
    FAligning = false;
    throw;
  }
  FAligning = false;
}

void TWinControl::Resize()
{
  // The children are placed first, so the OnResize handler sees the finished layout.
  AlignControls();
  TControl::Resize();
}

void TWinControl::ApplyFont()
{
  // Children that follow the parent's font take it now, and through their own ApplyFont it goes
  // down the whole tree.
  TControl::ApplyFont();
  for (TControl* c : FControls) {
    if (c->ParentFont()) c->ParentFontChanged();
  }
}

void TWinControl::ApplyColor()
{
  TControl::ApplyColor();
  for (TControl* c : FControls) {
    if (c->ParentColor()) c->ParentColorChanged();
  }
}

bool TWinControl::WidgetEvent(QWidget* Source, QEvent* Event)
{
  switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return HandleKeyEvent(Source, static_cast<QKeyEvent*>(Event));
    case QEvent::FocusIn: {
      // The window coming back to the front or a popup closing does not
      // enter the control again.
      if (static_cast<QFocusEvent*>(Event)->reason() == Qt::PopupFocusReason) return false;
      if (TCustomForm* form = GetParentForm(this); form && form != this) form->FActiveControl = this;
      // Keeps enter and exit in pairs: a FocusIn while the control is still entered raises
      // nothing.
      if (!FEntered) {
        FEntered = true;
        DoEnter();
      }
      return false;
    }
    case QEvent::FocusOut: {
      const auto reason = static_cast<QFocusEvent*>(Event)->reason();
      // When the window goes inactive or a popup opens, the control stays entered, so coming back
      // to it does not raise OnEnter a second time.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && FEntered) {
        FEntered = false;
        DoExit();
      }
      return false;
    }
    default:
      return TControl::WidgetEvent(Source, Event);
  }
}

bool TWinControl::HandleKeyEvent(QWidget* Source, QKeyEvent* Event)
{
  // A key the focused child did not take travels up the parents; it was
  // handled where it started.
  const QWidget* focus = QApplication::focusWidget();
  if (focus && focus != Source && Source->isAncestorOf(focus)) return false;
  // Set while a replaced character is being sent again below, so that event passes the filter and
  // goes straight to the widget without a second round of handlers.
  static bool replacing = false;
  if (replacing) return false;

  const int vk = QtKeyToVirtualKey(Event->key(), Event->modifiers() & Qt::KeypadModifier);
  const TShiftState shift = ShiftStateOf(Event->modifiers());
  TCustomForm* form = GetParentForm(this);
  // With KeyPreview the form sees each key before the control. The form itself is excluded, or it
  // would handle its own keys twice.
  const bool preview = form && form != this && form->KeyPreview();
  if (Event->type() == QEvent::KeyRelease) {
    if (vk == 0) return false;
    quint16 key = quint16(vk);
    if (preview) form->KeyUp(key, shift);
    if (key != 0) KeyUp(key, shift);
    // A handler consumes a key by setting it to 0; true then keeps the event from the widget. If
    // the form's preview does so, the control's own handler is not called.
    return key == 0;
  }
  if (vk != 0) {
    quint16 key = quint16(vk);
    if (preview) form->KeyDown(key, shift);
    if (key != 0) KeyDown(key, shift);
    if (key == 0) return true;
    // Enter and Escape go to the form after the handlers had their chance to consume them, unless
    // the control wants these keys itself.
    if (form && (key == VK_RETURN || key == VK_ESCAPE) && !WantsKey(key) && form->DialogKey(key)) return true;
  }
  const QString text = Event->text();
  // Keys that type nothing, such as the arrows, have empty text and raise no KeyPress; neither
  // does text longer than one UTF-16 unit.
  if (text.size() == 1) {
    QChar ch = text.at(0);
    if (preview) form->KeyPress(ch);
    if (!ch.isNull()) KeyPress(ch);
    if (ch.isNull()) return true;
    // The handler changed the character, say ',' to '.'. An event cannot be given new text, so a
    // copy with the new character is sent to the widget and the original is swallowed. The send is
    // synchronous, which is why a local event will do.
    if (ch != text.at(0)) {
      QKeyEvent replaced(Event->type(), Event->key(), Event->modifiers(), QString(ch), Event->isAutoRepeat());
      replacing = true;
      QCoreApplication::sendEvent(Source, &replaced);
      replacing = false;
      return true;
    }
  }
  return false;
}

bool TWinControl::WantsKey(int VirtualKey) const
{
  // Answers for Enter and Escape alone; for other keys the result is false even when the control
  // asks for all keys.
  return (DialogCode() & DLGC_WANTALLKEYS) != 0 && (VirtualKey == VK_RETURN || VirtualKey == VK_ESCAPE);
}

void TWinControl::DoEnter()
{
  if (FOnEnter) FOnEnter(this);
}

void TWinControl::DoExit()
{
  if (FOnExit) FOnExit(this);
}

void TWinControl::KeyDown(quint16& Key, TShiftState Shift)
{
  // The key is passed by reference so that the handler can set it to 0, which HandleKeyEvent
  // checks after the call.
  if (FOnKeyDown) FOnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(quint16& Key, TShiftState Shift)
{
  if (FOnKeyUp) FOnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(QChar& Key)
{
  if (FOnKeyPress) FOnKeyPress(this, Key);
}

// ---- TCustomControl, TGraphicControl -----------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this))
{
  // The canvas has to exist before the widget that keeps a pointer to it. Paint is called through
  // a lambda and looked up at paint time, so the override of a derived class runs although the
  // widget is made here in the base constructor.
  SetWidget(CreatePaintedWidget(this, FCanvas.get(), [this] { Paint(); }));
}

TCustomControl::~TCustomControl() = default;

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this))
{
  SetWidget(CreatePaintedWidget(this, FCanvas.get(), [this] { Paint(); }));
}

TGraphicControl::~TGraphicControl() = default;

}  // namespace velmora
