/*
 * Implements forms, scroll boxes, and the process-wide application and screen objects on top of Qt
 * widgets. A form enters the screen's list when it is built and leaves it when destroyed, and the
 * application walks that list to minimise, restore or end modal loops. A form's stored bounds
 * include the window frame, while Qt sizes the client area, so the code converts between the two
 * with the frame margins. A request to close passes the close-query and close handlers before the
 * form is hidden or queued for freeing. A modal run nests an event loop that a result, hiding,
 * termination or destruction ends, and the outcome is judged once that loop returns.
 */
#include "platform/widgets/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/base/Exceptions.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {

// A form's window: paints through the form's canvas and asks the form
// whether Tab may move the focus.
class TFormWidget : public QWidget {
 public:
  TFormWidget(TCustomForm* form, std::function<void()> paint) : FForm(form), FPaint(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override
  {
    try {
      FForm->Canvas()->BeginPaint();
      FPaint();
    } catch (...) {
      HandleEventException(FForm);
    }
    // Runs after the catch block, so BeginPaint is matched even when a paint handler throws. The
    // exception itself is reported there because it must not travel through Qt's event dispatch.
    FForm->Canvas()->EndPaint();
  }
  bool focusNextPrevChild(bool next) override
  {
    // False tells Qt that no focus change took place, so the Tab goes on to the widget as an
    // ordinary key press.
    if (FForm->DialogCode() & DLGC_WANTTAB) return false;
    return QWidget::focusNextPrevChild(next);
  }

 private:
  TCustomForm* FForm;
  std::function<void()> FPaint;
};

// Searches depth first in child order, and the first match wins. A hidden or disabled container is
// skipped with everything inside it, so a button on a hidden page cannot answer Enter or Escape.
TButton* FindButton(const TWinControl* parent, bool defaultButton)
{
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    if (auto* button = dynamic_cast<TButton*>(c)) {
      if (defaultButton ? button->Default() : button->Cancel()) return button;
    }
    if (auto* win = dynamic_cast<TWinControl*>(c)) {
      if (TButton* found = FindButton(win, defaultButton)) return found;
    }
  }
  return nullptr;
}

}  // namespace

// ---- scrolling --------------------------------------------------------------------

TControlScrollBar::TControlScrollBar(TScrollingWinControl* Control, bool Horizontal)
    : FControl(Control), FHorizontal(Horizontal)
{
}

void TControlScrollBar::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Increment).Default(8);
  VELMORA_PROP(Position).Default(0);
  VELMORA_PROP(Range).Default(0);
  VELMORA_PROP(Visible).Default(true);
}

void TControlScrollBar::Assign(TPersistent* Source)
{
  if (auto* bar = dynamic_cast<TControlScrollBar*>(Source)) {
    FIncrement = bar->FIncrement;
    // Range and visibility go before the position because, for a scroll box, they set the size of
    // the scrolled area, and a Qt scroll bar clamps a value to its current maximum.
    SetRange(bar->FRange);
    SetVisible(bar->FVisible);
    SetPosition(bar->Position());
    return;
  }
  TPersistent::Assign(Source);
}

int TControlScrollBar::Position() const
{
  // With an owning control the position is the control's to report, since a scroll box keeps it in
  // the Qt scroll bar. FPosition is used directly when there is no control.
  return FControl ? FControl->ScrollPosition(FHorizontal) : FPosition;
}

void TControlScrollBar::SetPosition(int Value)
{
  Value = std::max(0, Value);
  if (FControl)
    FControl->SetScrollPosition(FHorizontal, Value);
  else
    FPosition = Value;
}

void TControlScrollBar::SetRange(int Value)
{
  // A negative range becomes 0, which a scroll box treats as no explicit range.
  FRange = std::max(0, Value);
  if (FControl) FControl->ScrollBarsChanged();
}

void TControlScrollBar::SetVisible(bool Value)
{
  FVisible = Value;
  if (FControl) FControl->ScrollBarsChanged();
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner)
    : TWinControl(AOwner),
      FHorzScrollBar(std::make_unique<TControlScrollBar>(this, true)),
      FVertScrollBar(std::make_unique<TControlScrollBar>(this, false))
{
}

TScrollingWinControl::~TScrollingWinControl() = default;

void TScrollingWinControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(AutoScroll).Default(true);
  VELMORA_PROP(HorzScrollBar);
  VELMORA_PROP(VertScrollBar);
}

void TScrollingWinControl::SetAutoScroll(bool Value)
{
  FAutoScroll = Value;
  ScrollBarsChanged();
}

int TScrollingWinControl::ScrollPosition(bool Horizontal) const
{
  // Reads the field rather than Position(), which would call back into this method and recurse
  // without end.
  return (Horizontal ? FHorzScrollBar : FVertScrollBar)->FPosition;
}

void TScrollingWinControl::SetScrollPosition(bool Horizontal, int Value)
{
  (Horizontal ? FHorzScrollBar : FVertScrollBar)->FPosition = Value;
}

// Scrolls just far enough to bring the control's edges into view. With a client width of 200,
// scroll position 0 and a control at Left 250 of width 80, the right edge 330 lies beyond 200, so
// the position becomes 330 - 200 = 130. A null control or one outside this container is ignored.
void TScrollingWinControl::ScrollInView(TControl* Control)
{
  if (!Control || !ContainsControl(Control)) return;
  const int x = Control->Left(), y = Control->Top();
  const int h = ScrollPosition(true), v = ScrollPosition(false);
  if (x < h) SetScrollPosition(true, x);
  if (x + Control->Width() > h + ClientWidth()) SetScrollPosition(true, x + Control->Width() - ClientWidth());
  if (y < v) SetScrollPosition(false, y);
  if (y + Control->Height() > v + ClientHeight())
    SetScrollPosition(false, y + Control->Height() - ClientHeight());
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
  auto* area = new QScrollArea;
  FClient = new QWidget;
  area->setWidget(FClient);
  // The client widget is not stretched by the scroll area, because UpdateScrollRange sets its
  // size. The scroll area owns it once setWidget has been called.
  area->setWidgetResizable(false);
  SetWidget(area);
  SetBounds(0, 0, 185, 41);
}

void TScrollBox::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(BorderStyle).Type(TypeInfo_TBorderStyle()).Default(bsSingle);
}

QWidget* TScrollBox::ClientWidget() const
{
  return FClient;
}

int TScrollBox::ClientWidth() const
{
  // This is the viewport size as if no scroll bars were shown, so the reported client size does
  // not change when a bar appears or goes.
  return static_cast<QScrollArea*>(Widget())->maximumViewportSize().width();
}

int TScrollBox::ClientHeight() const
{
  return static_cast<QScrollArea*>(Widget())->maximumViewportSize().height();
}

void TScrollBox::SetBorderStyle(TBorderStyle Value)
{
  // Any value other than bsNone is stored as bsSingle, so the field holds one of these two.
  FBorderStyle = Value == bsNone ? bsNone : bsSingle;
  static_cast<QScrollArea*>(Widget())->setFrameShape(FBorderStyle == bsNone ? QFrame::NoFrame
                                                                            : QFrame::StyledPanel);
}

int TScrollBox::ScrollPosition(bool Horizontal) const
{
  auto* area = static_cast<QScrollArea*>(Widget());
  return (Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar())->value();
}

void TScrollBox::SetScrollPosition(bool Horizontal, int Value)
{
  auto* area = static_cast<QScrollArea*>(Widget());
  (Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar())->setValue(Value);
}

void TScrollBox::ScrollBarsChanged()
{
  auto* area = static_cast<QScrollArea*>(Widget());
  // An invisible bar stays off whatever else is set. A visible one appears when needed if
  // AutoScroll is on or an explicit range was given; with AutoScroll off and a range of 0 it stays
  // off.
  const auto policy = [this](const TControlScrollBar* bar) {
    if (!bar->Visible()) return Qt::ScrollBarAlwaysOff;
    return AutoScroll() || bar->Range() > 0 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  };
  area->setHorizontalScrollBarPolicy(policy(HorzScrollBar()));
  area->setVerticalScrollBarPolicy(policy(VertScrollBar()));
  UpdateScrollRange();
}

void TScrollBox::AlignControls()
{
  TScrollingWinControl::AlignControls();
  UpdateScrollRange();
}

// Sizes the client widget, which in turn decides how far Qt lets the user scroll. It is at least
// as large as the view and the explicit ranges, and with AutoScroll it grows to the far edges of
// the visible controls. With a client width of 180, a range of 0 and a button at Left 170 of width
// 75, the width becomes 245.
void TScrollBox::UpdateScrollRange()
{
  int right = std::max(ClientWidth(), HorzScrollBar()->Range());
  int bottom = std::max(ClientHeight(), VertScrollBar()->Range());
  if (AutoScroll()) {
    for (int i = 0; i < ControlCount(); ++i) {
      const TControl* c = Controls(i);
      // Aligned controls take their place from the client area, so they do not help to define its
      // size.
      if (!c->Visible() || c->Align() != alNone) continue;
      right = std::max(right, c->Left() + c->Width());
      bottom = std::max(bottom, c->Top() + c->Height());
    }
  }
  FClient->resize(right, bottom);
}

// ---- TCustomForm ------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner)
    : TScrollingWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>(this))
{
  auto* widget = new TFormWidget(this, [this] { Paint(); });
  widget->setWindowFlags(Qt::Window);
  widget->setAutoFillBackground(true);
  // Hidden until shown; the fields say so before the widget exists.
  TControl::SetVisible(false);
  SetWidget(widget);
  ApplyColor();
  ApplyWindowFlags();
  SetBounds(0, 0, 320, 240);
  // The screen keeps a bare pointer, which the destructor has to take out again.
  Screen()->AddForm(this);
}

// A form may be destroyed while its own ShowModal is still on the stack. Quitting the loop makes
// that call resume, and the flag, which lives in its stack frame, tells it to return without
// touching members that no longer exist.
TCustomForm::~TCustomForm()
{
  Screen()->RemoveForm(this);
  if (Application()->MainForm() == this) Application()->SetMainForm(nullptr);
  if (FModalLoop) FModalLoop->quit();
  if (FDestroyedFlag) *FDestroyedFlag = true;
}

void TCustomForm::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(BorderIcons).Default(TBorderIcons{biSystemMenu, biMinimize, biMaximize});
  VELMORA_PROP(BorderStyle).Default(bsSizeable);
  VELMORA_PROP(FormStyle).Default(fsNormal);
  VELMORA_PROP(KeyPreview).Default(false);
  VELMORA_PROP(PixelsPerInch);
  VELMORA_PROP(Position).Default(poDefaultPosOnly);
  VELMORA_PROP(Scaled).Default(true);
  VELMORA_PROP(Visible).Default(false);
  VELMORA_PROP(WindowState).Default(wsNormal);
  VELMORA_PROP(OnActivate).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnClose).Type(TypeInfo_TCloseEvent());
  VELMORA_PROP(OnCloseQuery).Type(TypeInfo_TCloseQueryEvent());
  VELMORA_PROP(OnCreate).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnDeactivate).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnDestroy).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnHide).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnPaint).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnShow).Type(TypeInfo_TNotifyEvent());
}

// Measures the window manager's frame on each side. A frame from (100,100) sized 408x434 around a
// client area at (104,130) sized 400x400 gives margins of 4 left, 30 top, 4 right and 4 bottom. An
// embedded or hidden form gets zero margins, so its client size then equals its full size.
QMargins TCustomForm::FrameExtents() const
{
  if (Parent() || !Widget()->isVisible()) return QMargins();
  const QRect frame = Widget()->frameGeometry();
  const QRect inner = Widget()->geometry();
  return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                  frame.bottom() - inner.bottom());
}

int TCustomForm::ClientWidth() const
{
  const QMargins m = FrameExtents();
  return std::max(0, Width() - m.left() - m.right());
}

int TCustomForm::ClientHeight() const
{
  const QMargins m = FrameExtents();
  return std::max(0, Height() - m.top() - m.bottom());
}

void TCustomForm::SetClientSize(int AWidth, int AHeight)
{
  const QMargins m = FrameExtents();
  // The sums are made in 64 bits so that a very large client size cannot overflow before ClampSize
  // brings it back to an int.
  SetBounds(Left(), Top(), ClampSize(qint64(AWidth) + m.left() + m.right()),
            ClampSize(qint64(AHeight) + m.top() + m.bottom()));
}

void TCustomForm::ApplyBounds()
{
  if (Parent()) {
    TScrollingWinControl::ApplyBounds();
    return;
  }
  // Qt's move takes the position of the frame, but its resize takes the size without the frame.
  // That is why the margins are taken off the size and not off the position.
  const QMargins m = FrameExtents();
  ++FUpdatingBounds;
  Widget()->move(Left(), Top());
  const QSize client(std::max(0, Width() - m.left() - m.right()),
                     std::max(0, Height() - m.top() - m.bottom()));
  // A fixed border has its minimum and maximum size locked together, so a plain resize would be
  // clamped to the old size; setFixedSize moves the limits as well.
  if (FixedBorder())
    Widget()->setFixedSize(client);
  else
    Widget()->resize(client);
  // Remembers what was asked for, so that WidgetBoundsChanged can tell this placement from a drag
  // by the user.
  FAppliedPos = QPoint(Left(), Top());
  FAppliedClient = client;
  --FUpdatingBounds;
}

void TCustomForm::WidgetBoundsChanged(int ALeft, int ATop, int AWidth, int AHeight)
{
  if (!Parent()) {
    // For a window of its own the incoming values are replaced by the frame's geometry, because
    // Left, Top, Width and Height of a form include the frame.
    const QRect frame = Widget()->frameGeometry();
    ALeft = frame.x();
    ATop = frame.y();
    AWidth = frame.width();
    AHeight = frame.height();
    if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
    // A move or resize we did not ask for is the user dragging the window;
    // the window manager adding its frame around what we placed is not.
    if (frame.topLeft() != FAppliedPos || Widget()->size() != FAppliedClient) {
      // Recorded so that another report of the same geometry does not count as a new move.
      FAppliedPos = frame.topLeft();
      FAppliedClient = Widget()->size();
      if (!FSizeMoveTimer) {
        FSizeMoveTimer = std::make_unique<QTimer>();
        FSizeMoveTimer->setSingleShot(true);
        FSizeMoveTimer->setInterval(250);
        QObject::connect(FSizeMoveTimer.get(), &QTimer::timeout,
                         [this] { Guarded([this] { ExitSizeMove(); }); });
      }
      // Each change restarts the single-shot timer, so ExitSizeMove runs once the window has
      // rested for 250 ms. Changes at 0, 100 and 200 ms lead to one call at about 450 ms. The form
      // owns the timer, so it cannot fire after the form is gone.
      FSizeMoveTimer->start();
    }
  }
  TScrollingWinControl::WidgetBoundsChanged(ALeft, ATop, AWidth, AHeight);
}

void TCustomForm::SetParent(TWinControl* AParent)
{
  TScrollingWinControl::SetParent(AParent);
  // ApplyWindowFlags does nothing while the form has a parent, so border and style changes made in
  // that time take effect here, when it becomes a window again.
  if (!AParent) ApplyWindowFlags();
}

void TCustomForm::ApplyVisible()
{
  if (!Widget()) return;
  if (Parent()) {
    TScrollingWinControl::ApplyVisible();
    return;
  }
  if (Visible()) {
    // Placed before the window is shown, so it does not appear in one spot and then jump to
    // another.
    PlaceOnShow();
    switch (FWindowState) {
      case wsMinimized:
        Widget()->showMinimized();
        break;
      case wsMaximized:
        Widget()->showMaximized();
        break;
      default:
        Widget()->show();
        break;
    }
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) Widget()->raise();
    Widget()->activateWindow();
    // A control made active while the form was hidden could not take the focus then, so it
    // receives it now.
    if (FActiveControl && FActiveControl->CanFocus())
      FActiveControl->Widget()->setFocus(Qt::OtherFocusReason);
  } else {
    Widget()->hide();
  }
}

void TCustomForm::SetVisible(bool Value)
{
  if (Value == Visible()) return;
  if (Value) {
    // OnShow runs while the form is still hidden, so a handler can prepare it before the user sees
    // it, and an exception from the handler leaves it hidden. Hiding goes the other way round,
    // with OnHide after the window is gone.
    DoShow();
    TScrollingWinControl::SetVisible(true);
  } else {
    TScrollingWinControl::SetVisible(false);
    DoHide();
    // ShowModal finds the form hidden without a result once its loop returns and reports mrCancel.
    if (FModalLoop) FModalLoop->quit();
  }
}

void TCustomForm::PlaceOnShow()
{
  if (Parent()) return;
  TCustomForm* center = nullptr;
  switch (FPosition) {
    case poMainFormCenter:
      center = Application()->MainForm();
      break;
    case poOwnerFormCenter:
      center = dynamic_cast<TCustomForm*>(Owner());
      break;
    case poScreenCenter:
    case poDesktopCenter:
      break;
    default:
      return;
  }
  // A form cannot be centred on itself or on a hidden form. With those positions it then stays
  // where it is, since the check below leaves without falling back to the screen.
  if (center == this || (center && !center->Visible())) center = nullptr;
  TRect area = center ? center->BoundsRect() : Screen()->WorkAreaRect();
  if (!center && FPosition != poScreenCenter && FPosition != poDesktopCenter) return;
  // A 320x240 form in a work area of 1920x1040 starting at (0,0) lands at left (1920 - 320) / 2 =
  // 800 and top (1040 - 240) / 2 = 400.
  const int left = area.Left + (area.Width() - Width()) / 2;
  const int top = area.Top + (area.Height() - Height()) / 2;
  if (left != Left() || top != Top()) SetBounds(left, top, Width(), Height());
}

void TCustomForm::ApplyText(const QString& Value)
{
  Widget()->setWindowTitle(Value);
}

// Rebuilds the whole set of flags from the border style, icons and form style, so each setter can
// store its value and call this. An embedded form has no window frame and is left alone.
void TCustomForm::ApplyWindowFlags()
{
  if (Parent()) return;
  Qt::WindowFlags flags = Qt::Window;
  switch (FBorderStyle) {
    case bsNone:
      flags |= Qt::FramelessWindowHint;
      break;
    case bsDialog:
      flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
      break;
    case bsToolWindow:
    case bsSizeToolWin:
      flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
      break;
    default:
      // CustomizeWindowHint switches off Qt's default title bar buttons, so just those listed in
      // BorderIcons are requested. Maximising also needs a sizeable border.
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      if (FBorderIcons.Contains(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (FBorderIcons.Contains(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
      if (FBorderIcons.Contains(biMaximize) && FBorderStyle == bsSizeable)
        flags |= Qt::WindowMaximizeButtonHint;
      if (FBorderIcons.Contains(biHelp)) flags |= Qt::WindowContextHelpButtonHint;
      break;
  }
  if (FFormStyle == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // Qt hides a visible window when its flags change, so the earlier state is noted here and the
  // window is shown again at the end.
  const bool shown = Widget()->isVisible();
  Widget()->setWindowFlags(flags);
  if (FixedBorder()) {
    Widget()->setFixedSize(Widget()->size());
  } else {
    // Lifts the limits that an earlier fixed border may have left; otherwise the window could
    // still not be resized.
    Widget()->setMinimumSize(0, 0);
    Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  if (shown) Widget()->show();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value)
{
  FBorderStyle = Value;
  ApplyWindowFlags();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value)
{
  FBorderIcons = Value;
  ApplyWindowFlags();
}

void TCustomForm::SetFormStyle(TFormStyle Value)
{
  FFormStyle = Value;
  ApplyWindowFlags();
}

TWindowState TCustomForm::WindowState() const
{
  // The user can minimise or maximise through the window itself, so a visible window is asked
  // before the stored value is used.
  if (Widget()->isVisible()) {
    if (Widget()->isMinimized()) return wsMinimized;
    if (Widget()->isMaximized()) return wsMaximized;
  }
  return FWindowState;
}

void TCustomForm::SetWindowState(TWindowState Value)
{
  FWindowState = Value;
  // For a hidden form the state is just stored, and ApplyVisible uses it at the next show.
  if (!Widget()->isVisible()) return;
  switch (Value) {
    case wsMinimized:
      Widget()->showMinimized();
      break;
    case wsMaximized:
      Widget()->showMaximized();
      break;
    default:
      Widget()->showNormal();
      break;
  }
}

TWinControl* TCustomForm::ActiveControl() const
{
  return FActiveControl;
}

// The control must lie within this form, or EInvalidOperation is thrown and the old one stays.
// Null clears it. The focus moves at once if the form is showing; otherwise it waits for
// ApplyVisible.
void TCustomForm::SetActiveControl(TWinControl* Value)
{
  if (Value && !ContainsControl(Value)) throw EInvalidOperation(QStringLiteral("Invalid active control"));
  FActiveControl = Value;
  if (Value && Showing() && Value->CanFocus()) Value->Widget()->setFocus(Qt::OtherFocusReason);
}

bool TCustomForm::Active() const
{
  return Widget()->isActiveWindow();
}

TButton* TCustomForm::DefaultButton() const
{
  return FindButton(this, true);
}

TButton* TCustomForm::CancelButton() const
{
  return FindButton(this, false);
}

// On Enter a focused button of this form comes before the default button, so tabbing to Cancel and
// pressing Enter clicks Cancel. False means that no button took the key, and the caller may treat
// it as ordinary input.
bool TCustomForm::DialogKey(quint16 Key)
{
  TButton* button = nullptr;
  if (Key == VK_RETURN) {
    button = dynamic_cast<TButton*>(TControl::FromWidget(QApplication::focusWidget()));
    if (!button || !ContainsControl(button)) button = DefaultButton();
  } else if (Key == VK_ESCAPE) {
    button = CancelButton();
  }
  if (!button || !button->CanFocus()) return false;
  button->Click();
  return true;
}

void TCustomForm::SetModalResult(int Value)
{
  FModalResult = Value;
  // mrNone does not end a modal run, and outside one the value is just stored. The loop merely
  // stops here; ShowModal then lets the close handlers accept or refuse the result.
  if (Value != mrNone && FModalLoop) FModalLoop->quit();
}

int TCustomForm::ShowModal()
{
  if (Visible() || !Enabled() || FModalLoop)
    throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
  // Where nobody could close it (a host without a user interface), the form
  // is not shown: it ends at once as if it had been cancelled.
  if (!GetUIServices().ModalWindowsAllowed()) {
    FModalResult = mrCancel;
    return FModalResult;
  }
  QEventLoop loop;
  FModalLoop = &loop;
  FModalResult = mrNone;
  // A handler may free the form while its loop runs: the loop then ends
  // and nothing of the form is touched again.
  bool destroyed = false;
  FDestroyedFlag = &destroyed;
  // Qt applies a new modality when a window is next shown, so it is set before Show and reset
  // after Hide.
  Widget()->setWindowModality(Qt::ApplicationModal);
  // The loop pointer is cleared before hiding, so that SetVisible does not try to quit a loop that
  // has already finished.
  const auto finish = [this] {
    FModalLoop = nullptr;
    if (Visible()) Hide();
    Widget()->setWindowModality(Qt::NonModal);
  };
  try {
    Show();
    for (;;) {
      // The loop is not entered if a handler run by Show has already set a result, hidden the form
      // or ended the application, since a quit sent before exec would have no effect.
      if (FModalResult == mrNone && Visible() && !Application()->Terminated()) loop.exec();
      // Tested before any member is read, because the form may have been freed while the loop ran.
      if (destroyed) return mrCancel;
      if (Application()->Terminated() || (!Visible() && FModalResult == mrNone)) FModalResult = mrCancel;
      // If a handler refuses, CloseModal resets the result to mrNone and the loop runs again: a
      // button setting mrOk on an invalid form leaves the dialog open. Termination, or a form
      // already hidden, leaves the loop whatever the handler answered.
      if (FModalResult != mrNone && (CloseModal() || Application()->Terminated() || !Visible())) break;
    }
  } catch (...) {
    // With the form gone there is nothing to restore, so the exception just travels on.
    if (destroyed) throw;
    FDestroyedFlag = nullptr;
    finish();
    throw;
  }
  FDestroyedFlag = nullptr;
  finish();
  return FModalResult;
}

// Returns whether the modal run may end. A refused query or an action of caNone clears the result
// and keeps the form open. With caFree the freeing is queued, so ShowModal can still hide the form
// and read its result.
bool TCustomForm::CloseModal()
{
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone) FModalResult = mrNone;
  if (action == caFree) Release();
  return FModalResult != mrNone;
}

void TCustomForm::Close()
{
  if (FModalLoop) {
    // The handlers are not asked here, because ShowModal asks them through CloseModal when its
    // loop ends; doing both would run them twice.
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caHide:
      Hide();
      break;
    case caMinimize:
      SetWindowState(wsMinimized);
      break;
    case caFree:
      // The form disappears at once but is freed later from the event loop, since Close is often
      // called from an event of the form or one of its controls.
      Hide();
      Release();
      break;
    default:
      break;
  }
}

void TCustomForm::Release()
{
  // A second call before the first has run must not queue another Free.
  if (FReleased) return;
  FReleased = true;
  // Watches the widget, so that if the form and its widget are destroyed before the queued call
  // runs, the call does nothing instead of using a dangling pointer.
  QPointer<QWidget> alive = Widget();
  QMetaObject::invokeMethod(
      qApp,
      [alive, this] {
        if (!alive) return;
        try {
          Free();
        } catch (...) {
          HandleEventException(nullptr);
        }
      },
      Qt::QueuedConnection);
}

bool TCustomForm::CloseQuery()
{
  bool canClose = true;
  if (FOnCloseQuery) FOnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& Action)
{
  if (FOnClose) FOnClose(this, Action);
}

void TCustomForm::DoShow()
{
  if (FOnShow) FOnShow(this);
}

void TCustomForm::DoHide()
{
  if (FOnHide) FOnHide(this);
}

void TCustomForm::Activate()
{
  if (FOnActivate) FOnActivate(this);
}

void TCustomForm::Deactivate()
{
  if (FOnDeactivate) FOnDeactivate(this);
}

void TCustomForm::Paint()
{
  if (FOnPaint) FOnPaint(this);
}

void TCustomForm::Loaded()
{
  TScrollingWinControl::Loaded();
  // OnCreate fires after loading rather than in the constructor, where no handler could have been
  // assigned yet.
  if (FOnCreate) FOnCreate(this);
}

void TCustomForm::BeforeDestruction()
{
  if (FOnDestroy) {
    // An exception from OnDestroy is reported and not passed on, so the inherited step still runs
    // and destruction can continue.
    try {
      FOnDestroy(this);
    } catch (...) {
      HandleEventException(this);
    }
  }
  TScrollingWinControl::BeforeDestruction();
}

bool TCustomForm::WidgetEvent(QWidget* Source, QEvent* Event)
{
  if (Source == Widget()) {
    switch (Event->type()) {
      case QEvent::Close:
        // The window's close button: the form decides.
        Event->ignore();
        // Ignoring the event keeps Qt from hiding the window by itself, so the close handlers and
        // a running modal loop stay in control.
        Close();
        return true;
      case QEvent::WindowActivate:
        Activate();
        return false;
      case QEvent::WindowDeactivate:
        Deactivate();
        return false;
      default:
        break;
    }
  }
  return TScrollingWinControl::WidgetEvent(Source, Event);
}

TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner) {}

// ---- TApplication ---------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() = default;

void TApplication::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP_READONLY(ExeName);
  VELMORA_PROP(Hint);
  VELMORA_PROP(ShowHint).Default(true);
  VELMORA_PROP(Title);
  VELMORA_PROP(OnException).Type(TypeInfo_TExceptionEvent());
}

QString TApplication::ExeName() const
{
  // The kernel's link to the process image names the host program even when
  // this code runs inside a library it loaded.
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (!exe.isEmpty()) return exe;
  // Used when the link cannot be resolved. Qt needs an application object to know its path, so
  // without one the result is empty.
  return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString TApplication::Title() const
{
  if (!FTitle.isEmpty()) return FTitle;
  // Without a title the program's file name is used less its last suffix, so "/opt/planner.v2.bin"
  // gives "planner.v2".
  return QFileInfo(ExeName()).completeBaseName();
}

void TApplication::ProcessMessages()
{
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // processEvents may leave objects marked with deleteLater waiting, so they are deleted
  // explicitly here. Queued form releases can also run during this method, so a caller should not
  // rely on a released form afterwards.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TApplication::Minimize()
{
  for (int i = 0; i < Screen()->FormCount(); ++i) {
    TCustomForm* form = Screen()->Forms(i);
    if (form->Visible() && !form->Parent()) form->Widget()->showMinimized();
  }
}

void TApplication::Restore()
{
  for (int i = 0; i < Screen()->FormCount(); ++i) {
    TCustomForm* form = Screen()->Forms(i);
    // A window that was maximised before comes back maximised.
    if (form->Visible() && !form->Parent() && form->Widget()->isMinimized()) {
      QWidget* window = form->Widget();
      window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
      window->show();
    }
  }
}

void TApplication::BringToFront()
{
  if (TCustomForm* form = Screen()->ActiveForm() ? Screen()->ActiveForm() : FMainForm) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) form->Widget()->raise();
    form->Widget()->activateWindow();
  }
}

void TApplication::Terminate()
{
  FTerminated = true;
  // Stops every nested modal loop of the listed forms; each ShowModal then sees the terminated
  // flag and leaves even if its handlers refuse to close.
  for (int i = 0; i < Screen()->FormCount(); ++i) {
    TCustomForm* form = Screen()->Forms(i);
    if (form->FModalLoop) form->FModalLoop->quit();
  }
}

// Must be called from within a catch block, since the bare throw below rethrows the current
// exception to find its type, and without one the process would end.
void TApplication::HandleException(TObject* Sender)
{
  if (FHandling) {
    // An error while an earlier one is being shown: say it without a window.
    try {
      throw;
    } catch (const Exception& e) {
      ConsoleUIServices().MessageBox(e.Message(), Title(), MB_OK | MB_ICONERROR);
    } catch (const std::exception& e) {
      ConsoleUIServices().MessageBox(QString::fromUtf8(e.what()), Title(), MB_OK | MB_ICONERROR);
    } catch (...) {
      ConsoleUIServices().MessageBox(QStringLiteral("Unknown exception"), Title(), MB_OK | MB_ICONERROR);
    }
    return;
  }
  FHandling = true;
  const auto report = [&](const Exception& e) {
    // OnException replaces the message box entirely. It receives an Exception even for foreign
    // errors, whose text is wrapped first; EAbort is dropped without a report.
    if (FOnException)
      FOnException(Sender, e);
    else
      ShowException(e);
  };
  try {
    try {
      throw;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
      report(e);
    } catch (const std::exception& e) {
      report(Exception(QString::fromUtf8(e.what())));
    } catch (...) {
      report(Exception(QStringLiteral("Unknown exception")));
    }
  } catch (...) {
    // The handler or the message box may throw as well. The flag is cleared first, or later errors
    // would go to the console for good.
    FHandling = false;
    throw;
  }
  FHandling = false;
}

void TApplication::ShowException(const Exception& E)
{
  QString message = E.Message();
  // Completes the sentence, so "Disk full" is shown as "Disk full." while an empty message stays
  // empty.
  if (!message.isEmpty() && !message.endsWith(QLatin1Char('.'))) message += QLatin1Char('.');
  GetUIServices().MessageBox(message, Title(), MB_OK | MB_ICONERROR);
}

namespace {

// Set when StartQt chose the offscreen platform because there is no display.
bool OffscreenForLackOfDisplay = false;

}  // namespace

// Creates the Qt application if the host has none. True means it was created here, false that one
// already existed and is used as it is.
bool TApplication::StartQt()
{
  if (QCoreApplication::instance()) return false;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    // Has to be set before QApplication is constructed, because Qt picks its platform then and
    // would abort the process if it could not reach a display. A platform chosen in the
    // environment is left alone.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    OffscreenForLackOfDisplay = true;
  }
  // Static because QApplication keeps references to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  // Lives for the rest of the process, as the host's own would.
  static QApplication* app = new QApplication(argc, argv);
  return app != nullptr;
}

bool TApplication::HasDisplay()
{
  // A host with just a QCoreApplication has no windows and gives false. An offscreen platform
  // picked by StartQt gives false too, but one requested through the environment counts as a
  // display.
  return !OffscreenForLackOfDisplay && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
         !QGuiApplication::platformName().isEmpty() &&
         QGuiApplication::platformName() != QLatin1String("minimal");
}

TApplication* Application()
{
  // Process-wide by design; never freed, so forms alive at exit can still reach it.
  static TApplication* application = new TApplication(nullptr);
  return application;
}

// ---- TScreen --------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() = default;

void TScreen::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP_READONLY(Width);
  VELMORA_PROP_READONLY(Height);
  VELMORA_PROP_READONLY(PixelsPerInch);
  VELMORA_PROP_READONLY(FormCount);
  VELMORA_PROP(Cursor).Type(TypeInfo_TCursor());
}

int TScreen::Width() const
{
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int TScreen::Height() const
{
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

TRect TScreen::WorkAreaRect() const
{
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? TRect::FromQRect(screen->availableGeometry()) : TRect();
}

TCustomForm* TScreen::Forms(int Index) const
{
  if (Index < 0 || Index >= FormCount())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  return FForms[size_t(Index)];
}

TCustomForm* TScreen::ActiveForm() const
{
  // Null when the active window does not belong to one of these forms.
  return dynamic_cast<TCustomForm*>(TControl::FromWidget(QApplication::activeWindow()));
}

TWinControl* TScreen::ActiveControl() const
{
  return dynamic_cast<TWinControl*>(TControl::FromWidget(QApplication::focusWidget()));
}

void TScreen::SetCursor(TCursor Value)
{
  if (Value == FCursor) return;
  // Qt keeps override cursors on a stack. The earlier one is popped before the new one is pushed,
  // so this object holds at most one entry, and going back to crDefault leaves none behind.
  if (FCursor != crDefault) QGuiApplication::restoreOverrideCursor();
  FCursor = Value;
  if (Value != crDefault) {
    QGuiApplication::setOverrideCursor(CursorOf(Value));
  }
}

TStrings* TScreen::Fonts()
{
  // The list is built on the first call and kept, so fonts installed later do not appear in it.
  if (!FFonts) {
    FFonts = std::make_unique<TStringList>();
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    for (const QString& family : families)
      FFonts->Add(family);
  }
  return FFonts.get();
}

void TScreen::AddForm(TCustomForm* Form)
{
  FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form)
{
  // Removing a form that is not in the list changes nothing.
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
}

TScreen* Screen()
{
  // Process-wide by design; never freed (forms remove themselves at any time).
  static TScreen* screen = new TScreen(nullptr);
  return screen;
}

// Climbs to the outermost parent, so for a control on a form embedded in another form the outer
// form is returned. The result is null when the topmost control is not a form.
TCustomForm* GetParentForm(const TControl* Control)
{
  if (!Control) return nullptr;
  const TControl* top = Control;
  while (top->Parent())
    top = top->Parent();
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}

}  // namespace velmora
