/*
 * Runs a private X server, optionally with a window manager, and works on the test's windows from
 * outside through command-line tools. An input helper builds xdotool arguments and passes them
 * through XDoTool and RunPumping to RunToolPumping, which keeps Qt events flowing while the tool
 * runs. StartRealDisplayIfAsked must come before the Qt application, because Qt chooses its
 * platform and display when the application is created. The display in use is remembered in
 * Current until that display is destroyed.
 */
#include "RealWindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace velmora::test {

namespace {

// Does not own the display: whoever called StartRealDisplayIfAsked does, and the destructor clears
// this pointer.
const XvfbDisplay* Current = nullptr;

// Passes on whatever the tool wrote to its error channel, even when it succeeded; only exit code 0
// counts as success.
bool RunPumping(const QString& Program, const QStringList& Args, int TimeoutMs = 20000)
{
  const ToolResult result = RunToolPumping(Program, Args, TimeoutMs);
  if (!result.err.isEmpty()) std::fputs(result.err.constData(), stderr);
  return result.exitCode == 0;
}

bool XDoTool(const QStringList& Args)
{
  const bool ok = RunPumping(QStringLiteral("xdotool"), Args);
  // The input reaches the application as X events that may still be under way when xdotool exits,
  // so pumping goes on for a moment.
  Pump(60);
  return ok;
}

// Gives every character of Text beyond ASCII a key of its own on a spare
// key code, kept for the rest of the program's run. xdotool would map such
// a character for the moment of one key press and take the mapping back at
// once, and an application that reads the keyboard map after the press
// sees the wrong character.
bool BindKeys(const QString& Text)
{
  // Both live across calls: a character keeps the key it was given, and a key code taken from
  // spare is not handed out twice. The keyboard map is read only when spare has run out.
  static QList<int> spare;
  static QSet<char32_t> bound;
  QStringList expressions;
  for (char32_t c : Text.toUcs4()) {
    if (c < 0x7F || bound.contains(c)) continue;
    if (spare.isEmpty()) {
      QProcess keymap;
      keymap.start(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
      if (!keymap.waitForFinished(10000)) return false;
      // Lines "keycode  N =" with nothing after the equals sign are free.
      for (const QByteArray& line : keymap.readAllStandardOutput().split('\n'))
        if (line.trimmed().endsWith('=')) spare << line.simplified().split(' ').value(1).toInt();
      if (spare.isEmpty()) return false;
    }
    // With key code 8 free, é adds "keycode 8 = U00e9". The expressions are collected so that a
    // single xmodmap run, and a single wait, serves the whole text.
    expressions
        << QStringLiteral("-e")
        << QStringLiteral("keycode %1 = U%2").arg(spare.takeLast()).arg(uint(c), 4, 16, QLatin1Char('0'));
    bound.insert(c);
  }
  if (expressions.isEmpty()) return true;
  const bool ok = RunPumping(QStringLiteral("xmodmap"), expressions);
  // The application reads the new keyboard map when the server tells it.
  Pump(300);
  return ok;
}

// The start of an xdotool command line. Callers append the button action, so moving and pressing
// happen in one run of the tool.
QStringList At(QPoint Global)
{
  return {QStringLiteral("mousemove"), QString::number(Global.x()), QString::number(Global.y())};
}

}  // namespace

// ---- the display ---------------------------------------------------------------------

std::unique_ptr<XvfbDisplay> XvfbDisplay::Start(int Width, int Height, QString& Error)
{
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<XvfbDisplay> display(new XvfbDisplay);
  display->FServer = std::make_unique<QProcess>();
  QProcess& server = *display->FServer;
  // Standard output carries the display number, so error messages must not mix with it.
  server.setProcessChannelMode(QProcess::SeparateChannels);
  // The server picks a free display and writes its number to the given
  // descriptor once it accepts clients.
  server.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(Width).arg(Height),
                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  if (!server.waitForStarted(10000)) {
    Error = QStringLiteral("Xvfb does not start (is the xvfb package installed?): ") + server.errorString();
    return nullptr;
  }
  QByteArray number;
  QDeadlineTimer deadline(20000);
  // The number may arrive in pieces, so only the line end proves it complete: "1" could be the
  // start of "12". The loop also ends if the server dies or the 20 seconds run out.
  while (!number.contains('\n') && !deadline.hasExpired()) {
    if (server.state() != QProcess::Running) break;
    server.waitForReadyRead(200);
    number += server.readAllStandardOutput();
  }
  number = number.trimmed();
  if (number.isEmpty()) {
    Error = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(server.readAllStandardError());
    server.kill();
    server.waitForFinished(5000);
    return nullptr;
  }
  display->FName = QStringLiteral(":") + QString::fromLatin1(number);
  return display;
}

bool XvfbDisplay::StartWindowManager(const QString& Program, QString& Error)
{
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Only the child processes get this DISPLAY; the test program's own environment is changed
  // later, in StartRealDisplayIfAsked.
  env.insert(QStringLiteral("DISPLAY"), FName);
  FWindowManager = std::make_unique<QProcess>();
  FWindowManager->setProcessEnvironment(env);
  FWindowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  FWindowManager->start(Program, {});
  if (!FWindowManager->waitForStarted(10000)) {
    Error = Program + QStringLiteral(" does not start: ") + FWindowManager->errorString();
    return false;
  }
  // A window manager announces itself on the root window.
  QDeadlineTimer deadline(20000);
  // A started process is not yet a working window manager, so the root window is asked every 100
  // ms until the property holds a window. If the manager exits first, waiting is pointless.
  while (!deadline.hasExpired()) {
    QProcess check;
    check.setProcessEnvironment(env);
    check.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    if (check.waitForFinished(5000) && check.exitCode() == 0 &&
        check.readAllStandardOutput().contains("window id"))
      return true;
    if (FWindowManager->state() != QProcess::Running) break;
    QThread::msleep(100);
  }
  Error = Program + QStringLiteral(" does not manage the display");
  return false;
}

namespace {

// Asks the process to end and kills it only if it is still there after 10 seconds. Null is
// accepted, since a display may have no window manager.
void Stop(QProcess* Process)
{
  if (!Process || Process->state() == QProcess::NotRunning) return;
  Process->terminate();
  if (!Process->waitForFinished(10000)) {
    Process->kill();
    Process->waitForFinished(5000);
  }
}

}  // namespace

XvfbDisplay::~XvfbDisplay()
{
  if (Current == this) Current = nullptr;
  // The window manager is a client of the server, so it goes first, while its connection still
  // works.
  Stop(FWindowManager.get());
  Stop(FServer.get());
}

std::unique_ptr<XvfbDisplay> StartRealDisplayIfAsked()
{
  if (qgetenv("VELMORA_REAL_WINDOWS") != "1") return nullptr;
  QString error;
  std::unique_ptr<XvfbDisplay> display = XvfbDisplay::Start(1280, 1024, error);
  if (!display) {
    std::fprintf(stderr, "Real-window tests cannot run: %s\n", qPrintable(error));
    std::exit(1);
  }
  const QString manager = qEnvironmentVariable("VELMORA_WINDOW_MANAGER");
  if (!manager.isEmpty() && !display->StartWindowManager(manager, error)) {
    std::fprintf(stderr, "Real-window tests cannot run: %s\n", qPrintable(error));
    // std::exit does not destroy local objects, so the display must be released here or the
    // server's process would not be stopped by its destructor.
    display.reset();
    std::exit(1);
  }
  // Set only once the display is ready, for Qt and for the tools, which inherit this environment.
  qputenv("DISPLAY", display->Name().toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "xcb");
  // No desktop services of the session this program may have come from.
  qunsetenv("WAYLAND_DISPLAY");
  Current = display.get();
  return display;
}

const XvfbDisplay* RealDisplay()
{
  return Current;
}

// ---- waiting ---------------------------------------------------------------------------

ToolResult RunToolPumping(const QString& Program, const QStringList& Args, int TimeoutMs)
{
  ToolResult result;
  QProcess tool;
  tool.start(Program, Args);
  if (!tool.waitForStarted(5000)) {
    result.err = "cannot start " + Program.toUtf8() + '\n';
    return result;
  }
  // Without a Qt application there are no events to serve, so the wait can use slices of a second.
  // With one, waiting and event handling alternate in slices of about 10 ms.
  const bool qt = QCoreApplication::instance() != nullptr;
  QElapsedTimer clock;
  clock.start();
  // The event loop may see the tool end first: then waitForFinished
  // answers false, so the state decides.
  while (tool.state() != QProcess::NotRunning) {
    if (tool.waitForFinished(qt ? 10 : 1000)) break;
    if (qt) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (clock.elapsed() > TimeoutMs) {
      tool.kill();
      tool.waitForFinished(1000);
      result.err = "timed out: " + Program.toUtf8() + '\n';
      return result;
    }
  }
  // After a crash the exit code keeps the initial value of ToolResult, while the output is still
  // collected.
  if (tool.exitStatus() == QProcess::NormalExit) result.exitCode = tool.exitCode();
  result.out = tool.readAllStandardOutput();
  result.err = tool.readAllStandardError();
  return result;
}

// The condition is tested before the clock, so it is checked at least once, even with a timeout of
// 0.
bool WaitFor(const std::function<bool()>& Condition, int TimeoutMs)
{
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Objects released with deleteLater may survive processEvents, so their deletion is forced
    // here; a condition can then wait for a widget to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (Condition()) return true;
    if (clock.elapsed() > TimeoutMs) return false;
    QThread::msleep(5);
  }
}

void Pump(int Ms)
{
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < Ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The short sleep keeps the loop from using a whole processor while there are no events.
    QThread::msleep(2);
  }
}

bool WaitExposed(QWidget* Widget, int TimeoutMs)
{
  // Exposure belongs to the top-level window, so a child widget is replaced by its window. The
  // native handle is null until that window is created, hence the check before using it.
  QWidget* top = Widget->window();
  const bool exposed =
      WaitFor([top] { return top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed(); },
              TimeoutMs);
  // The first paint follows the exposure.
  Pump(100);
  return exposed;
}

// ---- input --------------------------------------------------------------------------------

namespace RealInput {

bool MoveTo(QPoint Global)
{
  return XDoTool(At(Global));
}

bool Click(QPoint Global, int Button)
{
  return XDoTool(At(Global) << QStringLiteral("click") << QString::number(Button));
}

bool DoubleClick(QPoint Global, int Button)
{
  return XDoTool(At(Global) << QStringLiteral("click") << QStringLiteral("--repeat") << QStringLiteral("2")
                            << QStringLiteral("--delay") << QStringLiteral("80") << QString::number(Button));
}

bool Press(QPoint Global, int Button)
{
  return XDoTool(At(Global) << QStringLiteral("mousedown") << QString::number(Button));
}

bool Release(QPoint Global, int Button)
{
  return XDoTool(At(Global) << QStringLiteral("mouseup") << QString::number(Button));
}

bool Drag(QPoint From, QPoint To, int Button, int Steps)
{
  if (!Press(From, Button)) return false;
  // From (0,0) to (80,40) in 8 steps the pointer visits (10,5), (20,10) and so on, ending exactly
  // at To. Each point is computed from the start, so rounding does not add up. Each move is a
  // separate tool run with its own pumping, so the application can follow the drag step by step.
  for (int i = 1; i <= Steps; ++i) {
    const QPoint at = From + (To - From) * i / Steps;
    if (!MoveTo(at)) return false;
  }
  return Release(To, Button);
}

bool Type(const QString& Text)
{
  // The keys must exist before xdotool looks them up; if binding fails, nothing is typed.
  return BindKeys(Text) &&
         XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), Text});
}

bool Key(const QString& Keys)
{
  return XDoTool({QStringLiteral("key"), Keys});
}

}  // namespace RealInput

QPoint ScreenPoint(const QWidget* Widget, QPoint Local)
{
  return Widget->mapToGlobal(Local);
}

QPoint ScreenCentre(const QWidget* Widget)
{
  return ScreenPoint(Widget, QPoint(Widget->width() / 2, Widget->height() / 2));
}

// ---- what the screen shows ---------------------------------------------------------------

QColor ScreenPixel(QPoint Global)
{
  QProcess import;
  import.start(QStringLiteral("import"),
               {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                QStringLiteral("1x1+%1+%2").arg(Global.x()).arg(Global.y()), QStringLiteral("png:-")});
  QElapsedTimer clock;
  clock.start();
  // Pumps while the tool runs, for 20 seconds at most. If it failed to start or gave no picture,
  // the data does not decode and the colour returned is invalid.
  while (import.state() != QProcess::NotRunning && !import.waitForFinished(10) && clock.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  const QImage pixel = QImage::fromData(import.readAllStandardOutput(), "PNG");
  return pixel.isNull() ? QColor() : pixel.pixelColor(0, 0);
}

// ---- screenshots ------------------------------------------------------------------------

QString Screenshot(const QString& Name)
{
  // Runs under a window manager keep their pictures apart.
  const QString manager = qEnvironmentVariable("VELMORA_WINDOW_MANAGER");
  // With the manager "openbox" the pictures go to artefacts/screens/openbox, without one directly
  // to artefacts/screens.
  const QString folder = QDir::current().filePath(
      QStringLiteral("artefacts/screens") + (manager.isEmpty() ? QString() : QLatin1Char('/') + manager));
  QDir().mkpath(folder);
  const QString path = folder + QLatin1Char('/') + Name + QStringLiteral(".png");
  // Lets pending paint events reach the screen before the picture is taken.
  Pump(100);
  return RunPumping(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path})
             ? path
             : QString();
}

}  // namespace velmora::test
