/*
 * Checks how a dialog form sets itself up, refuses to close, passes keys to its handler and
 * reports moves. Two tests compare a form built for an ordinary owner with one whose owner carries
 * the thread-safe tag. The others show a window and so need a running QApplication; where a result
 * comes through the event loop, WaitFor pumps events until it arrives. Recorder stands in as the
 * event handler, and the tests read its counters afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>
#include <functional>

#include "core/vlxDialogForm.h"
#include "platform/widgets/StdCtrls.h"

using namespace velmora;

namespace {

// Tests the condition before pumping, so one that already holds returns at once. After ten seconds
// it gives up with false, which lets the caller's ASSERT_TRUE fail instead of hanging the run.
bool WaitFor(const std::function<bool()>& done)
{
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

struct Recorder {
  int Modified = 0;
  QList<int> Keys;
  void OnModify(TObject*) { ++Modified; }
  void OnKeyDown(TObject*, quint16& Key, TShiftState) { Keys << Key; }
};

}  // namespace

TEST(vlxDialogForm, StoredLayoutOutsideThreadSafeMode)
{
  TComponent page(nullptr);
  TvlxDialogForm form(&page);
  EXPECT_FALSE(form.ThreadSafe());
  EXPECT_EQ(form.Owner(), nullptr);
  EXPECT_EQ(form.Caption(), QStringLiteral(" "));
  EXPECT_EQ(form.ClientWidth(), 115);
  EXPECT_EQ(form.ClientHeight(), 59);
  EXPECT_EQ(form.Left(), 200);
  EXPECT_EQ(form.Top(), 108);
  EXPECT_FALSE(form.AutoScroll());
  EXPECT_TRUE(form.KeyPreview());
  EXPECT_EQ(form.Color(), clBtnFace);
  EXPECT_EQ(form.Font()->Name(), QStringLiteral("Tahoma"));
  EXPECT_EQ(form.Font()->Height(), -11);
  EXPECT_EQ(form.Font()->Charset(), DEFAULT_CHARSET);
  EXPECT_EQ(form.Font()->Color(), clWindowText);
  EXPECT_EQ(form.Font()->Style(), TFontStyles());
  EXPECT_EQ(form.PixelsPerInch(), 96);
  EXPECT_TRUE(form.OnCloseQuery().Assigned());
  EXPECT_EQ(form.DialogCode(), 3);
}

TEST(vlxDialogForm, ThreadSafeModeKeepsThePlatformDefaults)
{
  TComponent page(nullptr);
  page.SetTag(TvlxDialogForm::ThreadSafeTag);
  TvlxDialogForm form(&page);
  EXPECT_TRUE(form.ThreadSafe());
  EXPECT_EQ(form.Owner(), nullptr);
  EXPECT_EQ(form.Caption(), QString());
  // Compares with the stored size by inequality, because the platform's own default size is not a
  // fixed number.
  EXPECT_NE(form.ClientWidth(), 115);
  EXPECT_NE(form.ClientHeight(), 59);
  EXPECT_FALSE(form.OnCloseQuery().Assigned());
  TvlxDialogForm plain(nullptr);
  EXPECT_FALSE(plain.ThreadSafe());
}

TEST(vlxDialogForm, RefusesToCloseItself)
{
  TvlxDialogForm form(nullptr);
  form.Show();
  QCloseEvent close;
  // sendEvent delivers the event before it returns, so the visibility can be checked without
  // waiting.
  QApplication::sendEvent(form.Widget(), &close);
  EXPECT_TRUE(form.Visible());
  EXPECT_TRUE(form.Widget()->isVisible());
  form.Close();
  EXPECT_TRUE(form.Visible());
}

TEST(vlxDialogForm, TabAndArrowKeysReachTheForm)
{
  TvlxDialogForm form(nullptr);
  Recorder r;
  form.SetOnKeyDown(TKeyEvent(&r, &Recorder::OnKeyDown));
  auto* first = new TEdit(&form);
  first->SetParent(&form);
  auto* second = new TEdit(&form);
  second->SetParent(&form);
  second->SetTop(30);
  form.Show();
  // Qt gives keyboard focus within the active window, so the form has to be active before the edit
  // can take focus.
  QApplication::setActiveWindow(form.Widget());
  ASSERT_TRUE(WaitFor([&] { return form.Widget()->isActiveWindow(); }));
  first->SetFocus();
  ASSERT_TRUE(WaitFor([&] { return first->Focused(); }));
  for (int key : {int(Qt::Key_Tab), int(Qt::Key_Down), int(Qt::Key_Right)}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // The focus widget is looked up anew for each key: had Tab moved the focus, the next key would
    // go to the other edit and the last check would fail.
    QApplication::sendEvent(QApplication::focusWidget(), &press);
  }
  EXPECT_EQ(r.Keys, (QList<int>{VK_TAB, VK_DOWN, VK_RIGHT}));
  EXPECT_TRUE(first->Focused());
}

TEST(vlxDialogForm, OnModifyOnceWhenTheUserEndsAMove)
{
  TvlxDialogForm form(nullptr);
  Recorder r;
  form.SetOnModify(TNotifyEvent(&r, &Recorder::OnModify));
  form.Show();
  // Moves and resizes from code are not the user's.
  form.SetBounds(210, 120, 200, 150);
  // The window system moves the window in steps while the user drags it.
  for (int x : {220, 230, 240})
    form.Widget()->move(x, 130);
  // Waits for the first notification and then checks the count: one per step would give 3 here,
  // and counting SetBounds as well would give 4.
  ASSERT_TRUE(WaitFor([&] { return r.Modified > 0; }));
  EXPECT_EQ(r.Modified, 1);
  EXPECT_EQ(form.Left(), 240);
  EXPECT_EQ(form.Top(), 130);
  form.Widget()->resize(250, 160);
  ASSERT_TRUE(WaitFor([&] { return r.Modified > 1; }));
  EXPECT_EQ(r.Modified, 2);
  EXPECT_EQ(form.ClientWidth(), 250);
}
