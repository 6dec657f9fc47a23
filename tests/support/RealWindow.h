// Real windows for tests about what a person sees and does: the test
// program runs on an X server of its own (Xvfb on a free display), its
// windows are driven by real input events (xdotool through the X server's
// test extension) and the screen is photographed with ImageMagick's
// `import`, the pictures kept as build artefacts.
//
// A test folder registered with velmora_window_test() runs this way: the
// test main starts the display before the Qt application exists (Qt then
// uses its xcb platform) and stops it after the application is gone.
// Model-level tests stay on the offscreen platform.
//
// Every input helper pumps the Qt event loop while the tool runs and a
// little afterwards, so the application has seen the input when it returns.
#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "TestSupport.h"

class QProcess;
class QWidget;

namespace velmora::test {

// An Xvfb server on a display number the server picks itself among the
// free ones (so test programs running at the same time never collide).
class XvfbDisplay {
 public:
  // Starts the server with one screen of Width × Height pixels at 24 bits
  // and waits until it accepts clients. Null, with the reason in Error,
  // when it cannot start.
  static std::unique_ptr<XvfbDisplay> Start(int Width, int Height, QString& Error);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":N".
  const QString& Name() const { return FName; }

  // Starts a window manager (a program such as "openbox") on the display
  // and waits until it manages the screen. False, with the reason in
  // Error, when it does not.
  bool StartWindowManager(const QString& Program, QString& Error);

 private:
  XvfbDisplay() = default;
  std::unique_ptr<QProcess> FServer;
  std::unique_ptr<QProcess> FWindowManager;
  QString FName;
};

// For the test main: when the environment asks for real windows
// (VELMORA_REAL_WINDOWS=1), starts the display, points DISPLAY at it and
// selects Qt's xcb platform; with VELMORA_WINDOW_MANAGER set it also
// starts that window manager, since people's desktops have one. Returns
// the display (null when the program runs offscreen); a display that
// cannot start ends the program with the reason.
std::unique_ptr<XvfbDisplay> StartRealDisplayIfAsked();

// The display the program's windows appear on; null offscreen.
const XvfbDisplay* RealDisplay();

// Runs a tool to its end while the Qt event loop keeps running: the tool
// may wait for the application (reading its clipboard, say), and the
// application for the tool's input.
ToolResult RunToolPumping(const QString& Program, const QStringList& Args, int TimeoutMs = 20000);

// Pumps Qt events until Condition holds or TimeoutMs passes; true when it
// held.
bool WaitFor(const std::function<bool()>& Condition, int TimeoutMs = 5000);
// Pumps Qt events for Ms milliseconds.
void Pump(int Ms = 50);
// Waits until the window of Widget is shown on the X server and painted.
bool WaitExposed(QWidget* Widget, int TimeoutMs = 5000);

// Real input, in screen coordinates. Each returns false when the tool failed.
namespace RealInput {
bool MoveTo(QPoint Global);
bool Click(QPoint Global, int Button = 1);
// Two clicks 80 ms apart.
bool DoubleClick(QPoint Global, int Button = 1);
bool Press(QPoint Global, int Button = 1);
bool Release(QPoint Global, int Button = 1);
// Press at From, move there in Steps steps, release at To.
bool Drag(QPoint From, QPoint To, int Button = 1, int Steps = 8);
// Types the text (any Unicode characters) into the window that has the keyboard.
bool Type(const QString& Text);
// Presses keys by their X names: "Escape", "Return", "ctrl+a", "shift+Tab".
bool Key(const QString& Keys);
}  // namespace RealInput

// The centre of a widget on the screen.
QPoint ScreenCentre(const QWidget* Widget);
// A point of a widget, given in its own coordinates, on the screen.
QPoint ScreenPoint(const QWidget* Widget, QPoint Local);

// The colour a person sees at a point of the screen, read from the X
// server by ImageMagick (invalid when `import` failed). Wait for a colour
// with WaitFor: the server may show a picture a moment after it is painted.
QColor ScreenPixel(QPoint Global);

// Photographs the whole screen into artefacts/screens/<Name>.png below the
// build folder (the test's working folder; artefacts/screens/<manager>/
// under a window manager); returns the file's path, empty when `import`
// failed.
QString Screenshot(const QString& Name);

}  // namespace velmora::test
