/*
 * Drives forms and the standard controls by real Qt events and by their property setters, then
 * checks state, geometry and the order of the handler calls. Most tests build a small form, bind
 * its events to a recorder and read the recorder's log and counters. Keyboard tests first show the
 * form and wait for focus, because keys go to the application's focus widget. ShowModal blocks in
 * its own event loop, so a test that needs something to happen meanwhile sets up a timer before
 * the call. Tests that replace the UI services or the application's exception handler put the old
 * state back before they end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <limits>

#include "platform/base/ObjectHandles.h"
#include "platform/base/TypInfo.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

using namespace velmora;

namespace {

// Runs the event loop until `done` holds (fails after a generous limit; no
// test depends on how long anything takes).
bool WaitFor(const std::function<bool()>& done)
{
  // The condition is checked before events are handled, so one that already holds returns at once.
  // The one-millisecond sleep keeps the loop from spinning while no events are waiting, and after
  // ten seconds it gives up.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// Keeps scripted UI services installed while it lives, so error messages are recorded as requests
// instead of opening a window.
class FormsScriptedUI {
 public:
  FormsScriptedUI()
      : FServices(new ScriptedUIServices), FPrevious(SetUIServices(std::unique_ptr<UIServices>(FServices)))
  {
  }
  ~FormsScriptedUI() { SetUIServices(std::move(FPrevious)); }
  ScriptedUIServices* operator->() const { return FServices; }

 private:
  // Read by the initialiser of FPrevious, so it must be declared first. The services belong to
  // SetUIServices, not to this pointer.
  ScriptedUIServices* FServices;
  std::unique_ptr<UIServices> FPrevious;
};

// Presses and releases at the centre. The events go straight to the widget and are handled before
// the call returns, so a test can check the result on its next line.
void FormsClick(QWidget* widget)
{
  const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(pos);
  QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// A key press and release delivered where the application sends keys: the
// focused widget.
void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
{
  // The target is read once, so the release goes to the same widget even if the press moves the
  // focus.
  QWidget* target = QApplication::focusWidget();
  // An ASSERT in a helper leaves only the helper: the test is marked failed but goes on after the
  // call.
  ASSERT_NE(target, nullptr);
  QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Activates the window before asking for focus, since a widget holds the application's focus only
// in the active window. Both steps wait for the event loop. With a null control the form is only
// shown and activated.
void ShowAndFocus(TCustomForm& form, TWinControl* control)
{
  form.Show();
  QApplication::setActiveWindow(form.Widget());
  ASSERT_TRUE(WaitFor([&] { return form.Widget()->isActiveWindow(); }));
  if (control) {
    control->SetFocus();
    ASSERT_TRUE(WaitFor([&] { return control->Focused(); }));
  }
}

// Records the events it receives.
struct Recorder {
  // The fields are either results the handlers fill in or switches a test sets before it sends
  // events.
  int Clicks = 0;
  QList<int> Keys;
  QList<TShiftState> Shifts;
  QStringList Log;
  // When set, OnKeyDown zeroes the key, which tells the sender that it has been dealt with.
  bool ConsumeKeys = false;
  // Written back by OnKeyPress. The default null character swallows what was typed.
  QChar Replacement;
  int CloseQueries = 0;
  bool AllowClose = true;
  // Must be set before OnTimerOk runs, which uses it without a check.
  TCustomForm* Target = nullptr;

  void OnClick(TObject*) { ++Clicks; }
  void OnThrow(TObject*) { throw EConvertError(QStringLiteral("boom")); }
  void OnKeyDown(TObject* Sender, quint16& Key, TShiftState Shift)
  {
    Keys << Key;
    Shifts << Shift;
    // Logged before the key may be zeroed, so the log shows the key as it arrived. The sender has
    // to be a named component.
    Log << QStringLiteral("down:%1:%2").arg(dynamic_cast<TComponent*>(Sender)->Name()).arg(Key);
    if (ConsumeKeys) Key = 0;
  }
  void OnKeyPress(TObject*, QChar& Key)
  {
    Log << QStringLiteral("press:%1").arg(Key);
    Key = Replacement;
  }
  void OnEnter(TObject* Sender)
  {
    Log << QStringLiteral("enter:") + dynamic_cast<TComponent*>(Sender)->Name();
  }
  void OnExit(TObject* Sender) { Log << QStringLiteral("exit:") + dynamic_cast<TComponent*>(Sender)->Name(); }
  void OnTimerOk(TObject* Sender)
  {
    // Stops the timer first so that it fires once; the modal result then ends the form's modal
    // loop.
    static_cast<TTimer*>(Sender)->SetEnabled(false);
    Target->SetModalResult(mrOk);
  }
  void OnCloseQuery(TObject*, bool& CanClose)
  {
    // Counts the question whatever the answer, so a test can tell a refused close from one that
    // never asked.
    ++CloseQueries;
    CanClose = AllowClose;
  }
  void OnChange(TObject* Sender)
  {
    Log << QStringLiteral("change:") + dynamic_cast<TComponent*>(Sender)->Name();
  }
  void OnPaint(TObject* Sender)
  {
    TCanvas* canvas = static_cast<TCustomForm*>(Sender)->Canvas();
    canvas->Brush()->SetColor(clRed);
    canvas->FillRect(Rect(0, 0, 10, 10));
  }
};

// A form with an edit and a button, as most tests need.
struct TestForm {
  // The form comes first because Edit and Button are created with it as owner. It also frees them,
  // so the two raw pointers need no delete.
  TForm Form{nullptr};
  TEdit* Edit = new TEdit(&Form);
  TButton* Button = new TButton(&Form);

  TestForm()
  {
    Form.SetName(QStringLiteral("Form1"));
    Edit->SetName(QStringLiteral("Edit1"));
    Button->SetName(QStringLiteral("Button1"));
    Form.SetBounds(100, 100, 300, 200);
    // Owner and parent are set separately: the owner decides who frees a control, the parent where
    // it appears and who lists it.
    Edit->SetParent(&Form);
    Edit->SetBounds(8, 8, 150, 21);
    Button->SetParent(&Form);
    Button->SetBounds(8, 40, 75, 25);
    Button->SetCaption(QStringLiteral("OK"));
  }
};

}  // namespace

TEST(Forms, ButtonClickRunsOnClick)
{
  TestForm t;
  Recorder r;
  t.Button->SetOnClick(TNotifyEvent(&r, &Recorder::OnClick));
  t.Form.Show();
  FormsClick(t.Button->Widget());
  EXPECT_EQ(r.Clicks, 1);
  // A disabled button does not click.
  t.Button->SetEnabled(false);
  // The events are still sent, but Qt drops mouse input on a disabled widget, so the count stays
  // at 1.
  FormsClick(t.Button->Widget());
  EXPECT_EQ(r.Clicks, 1);
  EXPECT_EQ(t.Form.ControlCount(), 2);
  EXPECT_EQ(t.Edit->Parent(), &t.Form);
  EXPECT_EQ(t.Button->ParentForm(), &t.Form);
}

// Positions and sizes at the ends of the int range are clamped so that
// position plus size stays representable, for controls and forms alike.
TEST(Forms, ExtremeBoundsAreClamped)
{
  TestForm t;
  const int most = std::numeric_limits<int>::max();
  const int least = std::numeric_limits<int>::min();
  // Runs on a plain control and on the form, since the two have to clamp alike.
  for (TControl* control : std::initializer_list<TControl*>{t.Button, &t.Form}) {
    // Unclamped, this left edge plus the largest width would overflow an int. With both cut to
    // MaxExtent the right edge is twice that and still fits.
    control->SetLeft(2147483600);
    control->SetWidth(most);
    EXPECT_EQ(control->Left(), TControl::MaxExtent);
    EXPECT_EQ(control->Width(), TControl::MaxExtent);
    EXPECT_EQ(control->BoundsRect().Right, 2 * TControl::MaxExtent);
    // A negative extreme stops at -MaxExtent for a position but at 0 for a size.
    control->SetBounds(least, least, least, least);
    EXPECT_EQ(control->Left(), -TControl::MaxExtent);
    EXPECT_EQ(control->Top(), -TControl::MaxExtent);
    EXPECT_EQ(control->Height(), 0);
    // Setting the client size is a second way to change the bounds and has to obey the same limit.
    control->SetClientWidth(most);
    control->SetClientHeight(most);
    EXPECT_EQ(control->Width(), TControl::MaxExtent);
    EXPECT_EQ(control->Height(), TControl::MaxExtent);
  }
}

TEST(Forms, ShowModalReturnsTheModalResultATimerSets)
{
  TestForm t;
  Recorder r;
  r.Target = &t.Form;
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.SetOnTimer(TNotifyEvent(&r, &Recorder::OnTimerOk));
  // The timer fires inside the modal loop, where its handler sets mrOk; ShowModal returns that
  // value and hides the form.
  EXPECT_EQ(t.Form.ShowModal(), mrOk);
  EXPECT_FALSE(t.Form.Visible());
  EXPECT_FALSE(t.Form.Widget()->isVisible());
  EXPECT_FALSE(timer.Enabled());
  // A visible form cannot be made modal.
  t.Form.Show();
  EXPECT_THROW(t.Form.ShowModal(), EInvalidOperation);
}

TEST(Forms, WithoutModalWindowsShowModalEndsAtOnceAsCancelled)
{
  // Only this answer is replaced; the rest stays as the scripted services have it.
  struct NoWindows : ScriptedUIServices {
    bool ModalWindowsAllowed() const override { return false; }
  };
  // Swapped by hand instead of with the guard class, as the test needs its own subclass; the last
  // line puts the old services back.
  auto previous = SetUIServices(std::make_unique<NoWindows>());
  TestForm t;
  Recorder r;
  r.Target = &t.Form;
  // Nothing would end the loop: the form is never shown.
  t.Form.SetOnShow(TNotifyEvent(&r, &Recorder::OnClick));
  EXPECT_EQ(t.Form.ShowModal(), mrCancel);
  EXPECT_EQ(t.Form.ModalResult(), mrCancel);
  EXPECT_EQ(r.Clicks, 0);
  EXPECT_FALSE(t.Form.Visible());
  EXPECT_FALSE(t.Form.Widget()->isVisible());
  SetUIServices(std::move(previous));
}

TEST(Forms, KeysReachOnKeyDownAsVirtualKeys)
{
  TestForm t;
  Recorder r;
  t.Edit->SetOnKeyDown(TKeyEvent(&r, &Recorder::OnKeyDown));
  ShowAndFocus(t.Form, t.Edit);
  const struct {
    // The Qt key and modifiers on the left must arrive as the virtual key and shift state on the
    // right. Shift with the exclamation mark gives '1', the key that carries it, and a 7 from the
    // keypad differs from the 7 in the top row. F12 is 123, as F1 is 112.
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int vk;
    TShiftState shift;
  } cases[] = {
      {Qt::Key_Return, Qt::NoModifier, VK_RETURN, {}},
      {Qt::Key_F1, Qt::NoModifier, VK_F1, {}},
      {Qt::Key_F12, Qt::NoModifier, 123, {}},
      {Qt::Key_A, Qt::ShiftModifier, 'A', {ssShift}},
      {Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, 'Z', {ssCtrl, ssAlt}},
      {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE, {}},
      {Qt::Key_Left, Qt::NoModifier, VK_LEFT, {}},
      {Qt::Key_Delete, Qt::NoModifier, VK_DELETE, {}},
      {Qt::Key_7, Qt::NoModifier, '7', {}},
      {Qt::Key_7, Qt::KeypadModifier, VK_NUMPAD0 + 7, {}},
      {Qt::Key_Exclam, Qt::ShiftModifier, '1', {ssShift}},
  };
  for (const auto& c : cases) {
    // The recorder is shared by the rows, so it is emptied for each one.
    r.Keys.clear();
    r.Shifts.clear();
    Key(c.qtKey, c.modifiers);
    // Key sends a press and a release; exactly one entry shows that the release does not run
    // OnKeyDown. Stopping here also keeps the index below in range.
    ASSERT_EQ(r.Keys.size(), 1) << c.vk;
    EXPECT_EQ(r.Keys[0], c.vk);
    EXPECT_EQ(r.Shifts[0], c.shift) << c.vk;
  }
  EXPECT_EQ(VirtualKeyToQtKey(VK_F1), Qt::Key_F1);
  // The bracket key has to survive the way to Qt and back.
  EXPECT_EQ(QtKeyToVirtualKey(VirtualKeyToQtKey(VK_OEM_4), false), VK_OEM_4);
}

TEST(Forms, KeyPreviewLetsTheFormSeeKeysFirst)
{
  TestForm t;
  Recorder r;
  t.Form.SetOnKeyDown(TKeyEvent(&r, &Recorder::OnKeyDown));
  t.Edit->SetOnKeyDown(TKeyEvent(&r, &Recorder::OnKeyDown));
  ShowAndFocus(t.Form, t.Edit);
  Key(Qt::Key_F2);
  // 113 is the virtual key of F2. Without KeyPreview the form's handler is not called, although it
  // is set.
  EXPECT_EQ(r.Log, QStringList({QStringLiteral("down:Edit1:113")}));
  r.Log.clear();
  t.Form.SetKeyPreview(true);
  Key(Qt::Key_F2);
  EXPECT_EQ(r.Log, QStringList({QStringLiteral("down:Form1:113"), QStringLiteral("down:Edit1:113")}));
  // The form consumes the key: the edit never sees it, nor is it typed.
  r.Log.clear();
  r.ConsumeKeys = true;
  // With the edit's handler gone, only its text can show whether the key got through; 88 is the
  // code of X.
  t.Edit->SetOnKeyDown(nullptr);
  Key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  EXPECT_EQ(r.Log, QStringList({QStringLiteral("down:Form1:88")}));
  EXPECT_EQ(t.Edit->Text(), QString());
}

TEST(Forms, KeyPressCanReplaceOrSwallowTheCharacter)
{
  TestForm t;
  Recorder r;
  t.Edit->SetOnKeyPress(TKeyPressEvent(&r, &Recorder::OnKeyPress));
  ShowAndFocus(t.Form, t.Edit);
  // The handler writes this character back in place of the typed one, so the a goes into the edit
  // as b.
  r.Replacement = QLatin1Char('b');
  Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  EXPECT_EQ(t.Edit->Text(), QStringLiteral("b"));
  r.Replacement = QChar();
  Key(Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
  EXPECT_EQ(t.Edit->Text(), QStringLiteral("b"));
  // Both characters reached the handler, the swallowed c as well: the change happens after the
  // event, not instead of it.
  EXPECT_EQ(r.Log, QStringList({QStringLiteral("press:a"), QStringLiteral("press:c")}));
}

TEST(Forms, EnterAndEscapePressTheDefaultAndCancelButtons)
{
  // Each key gets a fresh form, so the modal result of one run cannot leak into the next.
  for (const auto& [qtKey, expected] :
       {std::pair{int(Qt::Key_Return), mrOk}, std::pair{int(Qt::Key_Escape), mrCancel}}) {
    TestForm t;
    t.Button->SetDefault(true);
    t.Button->SetModalResult(mrOk);
    auto* cancel = new TButton(&t.Form);
    cancel->SetParent(&t.Form);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    t.Form.SetActiveControl(t.Edit);
    Recorder r;
    t.Button->SetOnClick(TNotifyEvent(&r, &Recorder::OnClick));
    // Queued before ShowModal blocks, so it runs inside the modal loop. The key is captured
    // through a copy because a C++17 lambda cannot capture a structured binding directly; the form
    // by reference is fine, as ShowModal returns before it is destroyed.
    QTimer::singleShot(0, [key = qtKey, &t] {
      QApplication::setActiveWindow(t.Form.Widget());
      WaitFor([&] { return t.Edit->Focused(); });
      Key(key);
    });
    EXPECT_EQ(t.Form.ShowModal(), expected);
    // Return has to run the default button's OnClick as well as set the result, while Escape must
    // leave that button alone.
    EXPECT_EQ(r.Clicks, expected == mrOk ? 1 : 0);
  }
}

TEST(Forms, ClosingAModalFormAsksOnCloseQuery)
{
  TestForm t;
  Recorder r;
  r.AllowClose = false;
  t.Form.SetOnCloseQuery(TCloseQueryEvent(&r, &Recorder::OnCloseQuery));
  // Both timers run inside the modal loop below. The second is started only after the first close
  // was sent, so the refusal is in place when it checks.
  QTimer::singleShot(0, [&] {
    QCloseEvent close;
    QApplication::sendEvent(t.Form.Widget(), &close);
    // The refusal comes when the modal loop has handled the close.
    QTimer::singleShot(0, [&] {
      EXPECT_EQ(r.CloseQueries, 1);
      EXPECT_TRUE(t.Form.Visible());
      r.AllowClose = true;
      QCloseEvent again;
      QApplication::sendEvent(t.Form.Widget(), &again);
    });
  });
  // Closing the window without a button's result counts as cancelling. OnCloseQuery was asked once
  // per attempt, hence 2.
  EXPECT_EQ(t.Form.ShowModal(), mrCancel);
  EXPECT_EQ(r.CloseQueries, 2);
}

TEST(Forms, ClosingAModelessFormHidesIt)
{
  TestForm t;
  Recorder r;
  t.Form.SetOnCloseQuery(TCloseQueryEvent(&r, &Recorder::OnCloseQuery));
  t.Form.Show();
  r.AllowClose = false;
  // Close asks OnCloseQuery for a modeless form too; a refusal leaves it visible.
  t.Form.Close();
  EXPECT_TRUE(t.Form.Visible());
  r.AllowClose = true;
  t.Form.Close();
  EXPECT_FALSE(t.Form.Visible());
  EXPECT_FALSE(t.Form.Widget()->isVisible());
}

TEST(Forms, AnExceptionInAHandlerIsReportedNotPropagated)
{
  FormsScriptedUI ui;
  TestForm t;
  Recorder r;
  t.Button->SetOnClick(TNotifyEvent(&r, &Recorder::OnThrow));
  t.Form.Show();
  FormsClick(t.Button->Widget());
  // The second click shows that the button still works after an error and that each error is
  // reported on its own.
  FormsClick(t.Button->Widget());
  ASSERT_EQ(ui->Requests().size(), 2);
  EXPECT_EQ(ui->Requests()[0].Kind, ScriptedUIServices::ukMessageBox);
  // The handler threw "boom"; the report adds the full stop.
  EXPECT_EQ(ui->Requests()[0].Text, QStringLiteral("boom."));
  // The flags also hold the button choice, so the icon bits are masked out before comparing.
  EXPECT_EQ(ui->Requests()[0].Flags & MB_ICONMASK, MB_ICONERROR);
}

TEST(Forms, OnExceptionReceivesHandlerErrors)
{
  struct Catcher {
    QStringList Messages;
    void OnException(TObject*, const Exception& E)
    {
      Messages << E.ClassName() + QLatin1Char(':') + E.Message();
    }
  } catcher;
  // The handler belongs to the application and outlives this test, while the catcher is a local;
  // hence the reset to null below.
  Application()->SetOnException(TExceptionEvent(&catcher, &Catcher::OnException));
  TestForm t;
  Recorder r;
  t.Button->SetOnClick(TNotifyEvent(&r, &Recorder::OnThrow));
  // The form was never shown: events sent directly to the widget work without that.
  FormsClick(t.Button->Widget());
  Application()->SetOnException(nullptr);
  // The message arrives as thrown, without the full stop the message box adds.
  EXPECT_EQ(catcher.Messages, QStringList({QStringLiteral("EConvertError:boom")}));
}

TEST(Forms, ExeNameIsTheHostProgram)
{
  const QString exe = Application()->ExeName();
  // The canonical path has symbolic links resolved, so ExeName must resolve them as well.
  EXPECT_EQ(exe, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
  EXPECT_TRUE(QFileInfo(exe).isExecutable());
  // Bound to the name of the test program, so renaming that target breaks this check.
  EXPECT_TRUE(exe.endsWith(QStringLiteral("test_platform_widgets")));
  EXPECT_EQ(GetPropValue(Application(), QStringLiteral("ExeName")).AsString(), exe);
}

TEST(Forms, AlignedControlsFillTheClientAreaAndAnchorsKeepDistances)
{
  TForm form(nullptr);
  form.SetClientWidth(300);
  form.SetClientHeight(200);
  // The rectangles below are worked out from this size, so the test stops here if the form did not
  // take it.
  ASSERT_EQ(form.ClientWidth(), 300);
  auto* top = new TPanel(&form);
  top->SetParent(&form);
  top->SetHeight(30);
  top->SetAlign(alTop);
  auto* bottom = new TPanel(&form);
  bottom->SetParent(&form);
  bottom->SetHeight(20);
  bottom->SetAlign(alBottom);
  auto* left = new TPanel(&form);
  left->SetParent(&form);
  left->SetWidth(50);
  // Top and bottom take their strips over the full width first, so this panel gets only the height
  // between them, from 30 to 200 - 20 = 180. The client panel takes what is left.
  left->SetAlign(alLeft);
  auto* client = new TPanel(&form);
  client->SetParent(&form);
  client->SetAlign(alClient);
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 300, 30));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 180, 300, 200));
  EXPECT_EQ(left->BoundsRect(), Rect(0, 30, 50, 180));
  EXPECT_EQ(client->BoundsRect(), Rect(50, 30, 300, 180));

  auto* button = new TButton(&form);
  button->SetParent(client);
  button->SetBounds(160, 110, 75, 25);  // 15 from the right, 15 from the bottom
  // Anchored right and bottom only, the button keeps its size and moves with the corner. The
  // client panel grows from 250 by 150 to 350 by 210, so left becomes 350 - 15 - 75 = 260 and top
  // 210 - 15 - 25 = 170.
  button->SetAnchors({akRight, akBottom});
  auto* edit = new TEdit(&form);
  edit->SetParent(client);
  edit->SetBounds(10, 10, 200, 21);
  // Anchored on both sides, the edit stretches: its right margin of 250 - 210 = 40 stays, which
  // puts the right edge at 350 - 40 = 310.
  edit->SetAnchors({akLeft, akTop, akRight});
  form.SetClientWidth(400);
  form.SetClientHeight(260);
  EXPECT_EQ(client->BoundsRect(), Rect(50, 30, 400, 240));
  EXPECT_EQ(button->BoundsRect(), Rect(260, 170, 335, 195));
  EXPECT_EQ(edit->BoundsRect(), Rect(10, 10, 310, 31));
  // The widgets follow.
  EXPECT_EQ(button->Widget()->geometry(), QRect(260, 170, 75, 25));
}

TEST(Forms, FocusChangesRunOnEnterAndOnExitInTabOrder)
{
  TestForm t;
  Recorder r;
  auto* second = new TEdit(&t.Form);
  second->SetName(QStringLiteral("Edit2"));
  second->SetParent(&t.Form);
  // The casts give the braced list a single element type, which the loop needs.
  for (TWinControl* c : {static_cast<TWinControl*>(t.Edit), static_cast<TWinControl*>(second)}) {
    c->SetOnEnter(TNotifyEvent(&r, &Recorder::OnEnter));
    c->SetOnExit(TNotifyEvent(&r, &Recorder::OnExit));
  }
  EXPECT_EQ(t.Edit->TabOrder(), 0);
  EXPECT_EQ(t.Button->TabOrder(), 1);
  EXPECT_EQ(second->TabOrder(), 2);
  // Moving the second edit to the front shifts the others back by one, so tab orders stay without
  // gaps or duplicates.
  second->SetTabOrder(0);
  EXPECT_EQ(t.Edit->TabOrder(), 1);
  EXPECT_EQ(t.Form.TabList(), (std::vector<TWinControl*>{second, t.Edit, t.Button}));
  ShowAndFocus(t.Form, t.Edit);
  second->SetFocus();
  EXPECT_TRUE(WaitFor([&] { return second->Focused(); }));
  // The exit of the old control comes before the enter of the new one.
  EXPECT_EQ(r.Log, QStringList({QStringLiteral("enter:Edit1"), QStringLiteral("exit:Edit1"),
                                QStringLiteral("enter:Edit2")}));
  EXPECT_EQ(t.Form.ActiveControl(), second);
  second->SetVisible(false);
  // A hidden control cannot take the focus, and asking for it is an error rather than a silent no.
  EXPECT_THROW(second->SetFocus(), EInvalidOperation);
}

TEST(Forms, MemoLinesAreAViewOfTheWidget)
{
  TMemo memo(nullptr);
  Recorder r;
  memo.SetName(QStringLiteral("Memo1"));
  memo.SetOnChange(TNotifyEvent(&r, &Recorder::OnChange));
  memo.Lines()->Add(QStringLiteral("one"));
  memo.Lines()->Add(QStringLiteral("two"));
  EXPECT_EQ(memo.Lines()->Count(), 2);
  // The memo's Text has no break after the last line, while the text of its Lines ends each line
  // with one.
  EXPECT_EQ(memo.Text(), QStringLiteral("one\r\ntwo"));
  EXPECT_EQ(memo.Lines()->Text(), QStringLiteral("one\r\ntwo\r\n"));
  memo.Lines()->Insert(1, QStringLiteral("middle"));
  memo.Lines()->Delete(0);
  EXPECT_EQ(memo.Lines()->Strings(0), QStringLiteral("middle"));
  memo.SetText(QStringLiteral("a\r\nb\r\n"));
  // The final CR LF closes line b and does not open a third, empty line.
  EXPECT_EQ(memo.Lines()->Count(), 2);
  EXPECT_THROW(memo.Lines()->Strings(2), EListError);
  memo.Lines()->Clear();
  EXPECT_EQ(memo.Lines()->Count(), 0);
  EXPECT_FALSE(r.Log.isEmpty());
  // Positions count CR LF as two characters.
  memo.SetText(QStringLiteral("ab\r\ncd"));
  // Counted from 0, a and b are 0 and 1, CR and LF are 2 and 3, so "cd" starts at 4.
  memo.SetSelStart(4);
  memo.SetSelLength(2);
  EXPECT_EQ(memo.SelText(), QStringLiteral("cd"));
  // Assigning a string list replaces the lines.
  TStringList list;
  list.SetText(QStringLiteral("x\r\ny\r\nz"));
  SetPropText(&memo, QStringLiteral("Lines"), QStringLiteral("p\r\nq\r\n"));
  EXPECT_EQ(memo.Lines()->Count(), 2);
  // Takes the lines from the caller's list, which is a local here.
  memo.SetLines(&list);
  EXPECT_EQ(memo.Text(), QStringLiteral("x\r\ny\r\nz"));
}

// Typing marks an edit or a memo modified; text set by the program, the
// memo's lines included, does not.
TEST(Forms, OnlyTypingMarksEditsModified)
{
  TestForm t;
  auto* memo = new TMemo(&t.Form);
  memo->SetParent(&t.Form);
  memo->SetBounds(8, 80, 150, 60);
  // The common base class lets one loop cover both; only the memo has lines to change, hence the
  // cast in the loop.
  TCustomEdit* const edits[] = {t.Edit, memo};
  for (TCustomEdit* edit : edits) {
    edit->SetText(QStringLiteral("set"));
    if (auto* m = dynamic_cast<TMemo*>(edit)) {
      m->Lines()->Add(QStringLiteral("added"));
      m->Lines()->Clear();
    }
    EXPECT_FALSE(edit->Modified()) << edit->ClassName().toStdString();
    ShowAndFocus(t.Form, edit);
    Key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_TRUE(edit->Text().contains(QLatin1Char('x'))) << edit->ClassName().toStdString();
    EXPECT_TRUE(edit->Modified()) << edit->ClassName().toStdString();
    // Cleared before the next SetText, so the last check shows that the call itself does not set
    // the flag.
    edit->SetModified(false);
    edit->SetText(QStringLiteral("again"));
    EXPECT_FALSE(edit->Modified()) << edit->ClassName().toStdString();
  }
}

TEST(Forms, EditTextMaxLengthAndCharCase)
{
  TEdit edit(nullptr);
  Recorder r;
  edit.SetName(QStringLiteral("Edit1"));
  edit.SetOnChange(TNotifyEvent(&r, &Recorder::OnChange));
  edit.SetText(QStringLiteral("hello"));
  EXPECT_EQ(r.Log, QStringList({QStringLiteral("change:Edit1")}));
  // Setting the same text again is no change and must not fire OnChange.
  edit.SetText(QStringLiteral("hello"));
  EXPECT_EQ(r.Log.size(), 1);
  // Converts the text already there, not only what is typed later.
  edit.SetCharCase(ecUpperCase);
  EXPECT_EQ(edit.Text(), QStringLiteral("HELLO"));
  edit.SetMaxLength(3);
  edit.SetCharCase(ecNormal);
  // Text from code is cut to the maximum length as well: six characters become three.
  edit.SetText(QStringLiteral("abcdef"));
  EXPECT_EQ(edit.Text(), QStringLiteral("abc"));
  // Positions count from 0, so start 1 and length 1 select the b, which SetSelText replaces.
  edit.SetSelStart(1);
  edit.SetSelLength(1);
  edit.SetSelText(QStringLiteral("X"));
  EXPECT_EQ(edit.Text(), QStringLiteral("aXc"));
  SetPropValue(&edit, QStringLiteral("Text"), Variant(QStringLiteral("xy")));
  EXPECT_EQ(edit.Text(), QStringLiteral("xy"));
}

TEST(Forms, ListBoxItemsAndSelection)
{
  TListBox list(nullptr);
  list.Items()->Add(QStringLiteral("b"));
  list.Items()->Add(QStringLiteral("a"));
  EXPECT_EQ(list.ItemIndex(), -1);
  list.SetSorted(true);
  EXPECT_EQ(list.Items()->CommaText(), QStringLiteral("a,b"));
  // On a sorted list Add returns where the item landed. Case is ignored: B2 goes after b to 2,
  // then A2 goes between a and b to 1.
  EXPECT_EQ(list.Items()->Add(QStringLiteral("B2")), 2);
  EXPECT_EQ(list.Items()->Add(QStringLiteral("A2")), 1);
  list.SetItemIndex(2);
  EXPECT_EQ(list.ItemIndex(), 2);
  EXPECT_TRUE(list.Selected(2));
  EXPECT_EQ(list.SelCount(), 1);
  // An index out of range clears the selection instead of throwing, unlike Selected below.
  list.SetItemIndex(99);
  EXPECT_EQ(list.ItemIndex(), -1);
  list.SetMultiSelect(true);
  list.SetSelected(0, true);
  list.SetSelected(3, true);
  EXPECT_EQ(list.SelCount(), 2);
  EXPECT_THROW(list.Selected(4), EListError);
  TObject marker;
  list.Items()->SetObjects(1, &marker);
  EXPECT_EQ(list.Items()->Objects(1), &marker);
  list.Items()->Delete(0);
  // The object belongs to its item and moves with it: with item 0 gone, item 1 is now item 0.
  EXPECT_EQ(list.Items()->Objects(0), &marker);
  SetPropText(&list, QStringLiteral("Items"), QStringLiteral("z\r\ny\r\n"));
  // The list is still sorted, so the new items come out as y, z.
  EXPECT_EQ(list.Items()->CommaText(), QStringLiteral("y,z"));
}

TEST(Forms, CheckListBoxStates)
{
  TCheckListBox list(nullptr);
  list.Items()->SetCommaText(QStringLiteral("a,b,c"));
  EXPECT_FALSE(list.Checked(1));
  list.SetChecked(1, true);
  EXPECT_TRUE(list.Checked(1));
  // The third state is set through State; SetChecked knows only on and off.
  list.SetState(2, cbGrayed);
  EXPECT_EQ(list.State(2), cbGrayed);
  EXPECT_EQ(list.State(0), cbUnchecked);
  // Three items have the indexes 0 to 2, so 3 is refused.
  EXPECT_THROW(list.State(3), EListError);
}

TEST(Forms, ComboBoxItemsTextAndChange)
{
  TComboBox combo(nullptr);
  Recorder r;
  combo.SetName(QStringLiteral("Combo1"));
  combo.SetOnChange(TNotifyEvent(&r, &Recorder::OnChange));
  combo.Items()->SetCommaText(QStringLiteral("red,green,blue"));
  EXPECT_EQ(combo.ItemIndex(), -1);
  combo.SetItemIndex(1);
  EXPECT_EQ(combo.Text(), QStringLiteral("green"));
  combo.SetText(QStringLiteral("purple"));
  EXPECT_EQ(combo.Text(), QStringLiteral("purple"));
  // "purple" is not among the items, so no item counts as chosen, although the text is kept.
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_TRUE(r.Log.isEmpty());  // changes from code do not fire OnChange
  // Typing does.
  QLineEdit* edit = combo.ComboWidget()->lineEdit();
  ASSERT_NE(edit, nullptr);
  // Sent to the line edit inside the combo box, so the test needs neither a visible form nor
  // focus.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(edit, &key);
  EXPECT_EQ(combo.Text(), QStringLiteral("purplex"));
  EXPECT_EQ(r.Log, QStringList({QStringLiteral("change:Combo1")}));
  // A drop-down list takes only its items.
  combo.SetStyle(csDropDownList);
  // Matches the item "blue" without regard to case. A text that fits no item clears the choice, as
  // the next lines show.
  combo.SetText(QStringLiteral("BLUE"));
  EXPECT_EQ(combo.ItemIndex(), 2);
  combo.SetText(QStringLiteral("none"));
  EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST(Forms, CheckBoxesAndRadioButtonsClickWhenChecked)
{
  TForm form(nullptr);
  Recorder r;
  auto* box = new TCheckBox(&form);
  box->SetParent(&form);
  box->SetOnClick(TNotifyEvent(&r, &Recorder::OnClick));
  box->SetChecked(true);
  EXPECT_EQ(r.Clicks, 1);
  // The state does not change, so OnClick stays quiet; the first call did run it, though no mouse
  // was used.
  box->SetChecked(true);
  EXPECT_EQ(r.Clicks, 1);
  box->SetState(cbGrayed);
  EXPECT_EQ(box->State(), cbGrayed);
  // Grayed is a state of its own and does not count as checked.
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(box->Alignment(), taRightJustify);

  auto* one = new TRadioButton(&form);
  auto* two = new TRadioButton(&form);
  one->SetParent(&form);
  two->SetParent(&form);
  r.Clicks = 0;
  two->SetOnClick(TNotifyEvent(&r, &Recorder::OnClick));
  // Radio buttons with the same parent exclude each other, so checking the second one unchecks
  // this one.
  one->SetChecked(true);
  two->SetChecked(true);
  EXPECT_FALSE(one->Checked());
  EXPECT_TRUE(two->Checked());
  EXPECT_EQ(r.Clicks, 1);
  // Code can leave the group with no button checked.
  two->SetChecked(false);
  EXPECT_FALSE(two->Checked());
}

TEST(Forms, PublishedPropertiesReachControls)
{
  TButton button(nullptr);
  SetPropValue(&button, QStringLiteral("ModalResult"), Variant(mrYes));
  EXPECT_EQ(button.ModalResult(), mrYes);
  SetPropText(&button, QStringLiteral("Caption"), QStringLiteral("&Go"));
  EXPECT_EQ(button.Caption(), QStringLiteral("&Go"));
  // The dotted name goes through the Font object to its Style. Changing the control's own font
  // also ends ParentFont.
  SetPropText(&button, QStringLiteral("Font.Style"), QStringLiteral("[fsBold]"));
  EXPECT_TRUE(button.Font()->HasStyle(fsBold));
  EXPECT_FALSE(button.ParentFont());
  EXPECT_EQ(GetPropInfo(&button, QStringLiteral("OnClick"))->TypeName(), QStringLiteral("TNotifyEvent"));
  EXPECT_EQ(GetPropInfo(&button, QStringLiteral("OnKeyDown"))->TypeName(), QStringLiteral("TKeyEvent"));
  EXPECT_EQ(GetPropInfo(&button, QStringLiteral("OnMouseDown"))->TypeName(), QStringLiteral("TMouseEvent"));
  EXPECT_EQ(GetPropInfo(&button, QStringLiteral("Color"))->TypeName(), QStringLiteral("TColor"));
  EXPECT_EQ(GetPropText(&button, QStringLiteral("Align")), QStringLiteral("alNone"));
  // Left and top are the default anchors, which keep a control in place when its parent grows.
  EXPECT_EQ(GetPropText(&button, QStringLiteral("Anchors")), QStringLiteral("[akLeft,akTop]"));
  SetPropText(&button, QStringLiteral("Width"), QStringLiteral("90"));
  // The property has to reach the Qt widget, not just the control's stored bounds.
  EXPECT_EQ(button.Widget()->width(), 90);
  TForm form(nullptr);
  SetPropText(&form, QStringLiteral("BorderStyle"), QStringLiteral("bsDialog"));
  EXPECT_EQ(form.BorderStyle(), bsDialog);
  EXPECT_EQ(GetPropText(&form, QStringLiteral("Position")), QStringLiteral("poDefaultPosOnly"));
  EXPECT_FALSE(GetPropValue(&form, QStringLiteral("Visible")).AsBoolean());
}

TEST(Forms, OnPaintDrawsOnTheFormCanvas)
{
  TForm form(nullptr);
  Recorder r;
  form.SetOnPaint(TNotifyEvent(&r, &Recorder::OnPaint));
  form.SetClientWidth(40);
  form.SetClientHeight(30);
  // Grabbing renders the widget without showing it, which runs OnPaint. The handler fills 10 by 10
  // pixels, so (5, 5) is red and (20, 20) is not.
  const QImage image = form.Widget()->grab().toImage();
  EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
  EXPECT_NE(image.pixelColor(20, 20), QColor(Qt::red));
}

TEST(Forms, PaintToDrawsAHiddenControlIntoABitmap)
{
  TPanel panel(nullptr);
  panel.SetColor(clYellow);
  // Without a bevel the panel is one plain colour.
  panel.SetBevelOuter(bvNone);
  panel.SetBounds(0, 0, 30, 20);
  TBitmap bitmap;
  bitmap.SetSize(40, 30);
  bitmap.Canvas()->Brush()->SetColor(clWhite);
  bitmap.Canvas()->FillRect(Rect(0, 0, 40, 30));
  // The panel covers 5 to 34 across and 5 to 24 down; (10, 10) lies inside, the other two points
  // lie on either side of it. The panel was never shown.
  panel.PaintTo(bitmap.Canvas(), 5, 5);
  EXPECT_EQ(bitmap.Canvas()->Pixels(10, 10), clYellow);
  EXPECT_EQ(bitmap.Canvas()->Pixels(2, 2), clWhite);
  EXPECT_EQ(bitmap.Canvas()->Pixels(36, 26), clWhite);
}

TEST(Forms, AutoSizedLabelsMeasureWithTheCanvas)
{
  TLabel label(nullptr);
  label.Font()->SetName(QStringLiteral("Arial"));
  // A negative height gives the size of the characters without the extra leading, in pixels.
  label.Font()->SetHeight(-13);
  label.SetCaption(QStringLiteral("Hello && goodbye"));
  TBitmap bitmap;
  bitmap.SetSize(1, 1);
  bitmap.Canvas()->Font()->Assign(label.Font());
  // The doubled ampersand is drawn as one, so the width must be that of the text as displayed.
  EXPECT_EQ(label.Width(), bitmap.Canvas()->TextWidth(QStringLiteral("Hello & goodbye")));
  EXPECT_EQ(label.Height(), bitmap.Canvas()->TextHeight(QStringLiteral("Wg")));
  // With automatic sizing off, the shorter caption leaves the width alone.
  label.SetAutoSize(false);
  label.SetBounds(0, 0, 300, 40);
  label.SetCaption(QStringLiteral("x"));
  EXPECT_EQ(label.Width(), 300);
  // An ampersand marking a shortcut goes, a pair becomes one, and a lone one at the end is
  // dropped.
  EXPECT_EQ(StripAccelChars(QStringLiteral("&File && &Edit&")), QStringLiteral("File & Edit"));
}

TEST(Forms, DefaultsOfTheStandardControls)
{
  TPanel panel(nullptr);
  EXPECT_EQ(panel.Width(), 185);
  EXPECT_EQ(panel.Height(), 41);
  EXPECT_EQ(panel.BevelOuter(), bvRaised);
  EXPECT_EQ(panel.Alignment(), taCenter);
  TBevel bevel(nullptr);
  EXPECT_EQ(bevel.Shape(), bsBox);
  EXPECT_EQ(bevel.Style(), bsLowered);
  TTimer timer(nullptr);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000);
  TForm form(nullptr);
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(form.ModalResult(), mrNone);
  // The form created above is still alive, so the screen lists at least one.
  EXPECT_EQ(Screen()->FormCount() > 0, true);
  EXPECT_GT(Screen()->Width(), 0);
}

TEST(Forms, FreeingAParentFreesChildrenWithoutOwner)
{
  auto* form = new TForm(nullptr);
  auto* panel = new TPanel(nullptr);
  panel->SetParent(form);
  auto* owned = new TEdit(form);
  owned->SetParent(panel);
  auto* loose = new TEdit(nullptr);
  loose->SetParent(panel);
  // Handles are taken while the objects live. After Free the pointers must not be used, but a
  // handle can still be looked up and gives null for a freed object.
  const qint64 handles[] = {ObjectToHandle(panel), ObjectToHandle(owned), ObjectToHandle(loose)};
  form->Free();  // frees panel (no owner) with the loose edit; the owned edit goes with its owner
  for (qint64 handle : handles)
    EXPECT_EQ(TryHandleToObject(handle), nullptr);
}

TEST(Forms, AControlCannotGoIntoItsOwnChildren)
{
  TForm form(nullptr);
  auto* outer = new TPanel(&form);
  outer->SetParent(&form);
  auto* inner = new TPanel(&form);
  inner->SetParent(outer);
  EXPECT_THROW(outer->SetParent(inner), EInvalidOperation);
  EXPECT_THROW(outer->SetParent(outer), EInvalidOperation);
  // The refused calls must leave the old parent in place, with no half-done move.
  EXPECT_EQ(outer->Parent(), &form);
}

TEST(Forms, AFormFreedByItsOwnHandlerEndsShowModal)
{
  struct Killer {
    TForm* Form = nullptr;
    void OnTimer(TObject* Sender)
    {
      static_cast<TTimer*>(Sender)->SetEnabled(false);
      Form->Free();
    }
  } killer;
  // Created on the heap because the timer's handler frees it; nothing may touch this pointer after
  // ShowModal.
  killer.Form = new TForm(nullptr);
  TTimer timer(nullptr);
  timer.SetInterval(1);
  timer.SetOnTimer(TNotifyEvent(&killer, &Killer::OnTimer));
  // The form is destroyed while its own ShowModal is still running, so that call has to notice and
  // end as cancelled without reading the form again.
  EXPECT_EQ(killer.Form->ShowModal(), mrCancel);
}

TEST(Forms, MouseEventsCarryButtonsShiftStateAndPositions)
{
  // Each handler writes its arguments as one line, so a single comparison covers the calls, their
  // order and their values.
  struct Mouse {
    QStringList Log;
    void Down(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y)
    {
      Log << QStringLiteral("down %1 %2 %3,%4").arg(Button).arg(Shift.ToInt()).arg(X).arg(Y);
    }
    void Move(TObject*, TShiftState Shift, int X, int Y)
    {
      Log << QStringLiteral("move %1 %2,%3").arg(Shift.ToInt()).arg(X).arg(Y);
    }
    void Up(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y)
    {
      Log << QStringLiteral("up %1 %2 %3,%4").arg(Button).arg(Shift.ToInt()).arg(X).arg(Y);
    }
    void FormsClick(TObject*) { Log << QStringLiteral("click"); }
    void DblClick(TObject*) { Log << QStringLiteral("dblclick"); }
  } mouse;
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetOnMouseDown(TMouseEvent(&mouse, &Mouse::Down));
  panel->SetOnMouseMove(TMouseMoveEvent(&mouse, &Mouse::Move));
  panel->SetOnMouseUp(TMouseEvent(&mouse, &Mouse::Up));
  panel->SetOnClick(TNotifyEvent(&mouse, &Mouse::FormsClick));
  panel->SetOnDblClick(TNotifyEvent(&mouse, &Mouse::DblClick));
  QWidget* w = panel->Widget();
  const auto send = [w](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                        Qt::KeyboardModifiers modifiers) {
    // The button that caused the event and the buttons held after it are separate: a move has none
    // of the first, a release of the only button none of the second.
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
  };
  send(QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
  send(QEvent::MouseMove, {7, 8}, Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  send(QEvent::MouseButtonRelease, {7, 8}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  send(QEvent::MouseButtonPress, {1, 1}, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
  send(QEvent::MouseButtonRelease, {1, 1}, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  // Sent without the usual first click, to see what the double click brings by itself.
  send(QEvent::MouseButtonDblClick, {2, 3}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  send(QEvent::MouseButtonRelease, {2, 3}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  const int ctrlLeft = TShiftState{ssCtrl, ssLeft}.ToInt();
  const int shiftRight = TShiftState{ssShift, ssRight}.ToInt();
  const int leftDouble = TShiftState{ssLeft, ssDouble}.ToInt();
  // On a press the shift state includes the button just pressed, on a release no longer. The right
  // button gives no click, and a double click logs its own event before the press, with no further
  // click on release.
  EXPECT_EQ(mouse.Log,
            QStringList({QStringLiteral("down 0 %1 5,6").arg(ctrlLeft),
                         QStringLiteral("move %1 7,8").arg(ctrlLeft), QStringLiteral("up 0 0 7,8"),
                         QStringLiteral("click"), QStringLiteral("down 1 %1 1,1").arg(shiftRight),
                         QStringLiteral("up 1 0 1,1"), QStringLiteral("dblclick"),
                         QStringLiteral("down 0 %1 2,3").arg(leftDouble), QStringLiteral("up 0 0 2,3")}));
  // Hints show only with ShowHint, and only their short part.
  panel->SetHint(QStringLiteral("Short|Long help"));
  EXPECT_EQ(w->toolTip(), QString());
  panel->SetShowHint(true);
  EXPECT_EQ(w->toolTip(), QStringLiteral("Short"));
}
