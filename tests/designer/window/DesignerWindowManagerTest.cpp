// The designer window as the desktop sees it, on an X server of the test's
// own, bare and under a window manager: a non-modal designer is a window
// of its own that a task bar lists (not transient for the host's window,
// not kept off the task bar), and minimising a modal designer minimises the
// whole application, since the host's windows are blocked while it is open;
// restoring it brings them back. The window manager's view is read with
// xprop. The designer component's Gradient setting draws the tool bars and
// the control bars in its two colours.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include "StandInDesigner.h"
#include "core/vlxReport.h"
#include "designer/DesignerWindowFixture.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxObjectBar.h"
#include "platform/widgets/Forms.h"
#include "support/RealWindow.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

QString XProp(const QStringList& Args)
{
  const ToolResult r = RunToolPumping(QStringLiteral("xprop"), Args);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QString::fromUtf8(r.out);
}

QString WindowProps(QWidget* Window)
{
  return XProp({QStringLiteral("-id"), QString::number(Window->winId()), QStringLiteral("WM_TRANSIENT_FOR"),
                QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_WINDOW_TYPE"),
                QStringLiteral("WM_STATE")});
}

bool UnderWindowManager()
{
  return !qEnvironmentVariableIsEmpty("VELMORA_WINDOW_MANAGER");
}

class DesignerOnTheDesktop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartDesignerWindowSuite(); }
  void SetUp() override
  {
    ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
    ASSERT_TRUE(haveTool(QStringLiteral("xprop")));
    ASSERT_TRUE(Dir.isValid());
    Config = std::make_unique<ScopedEnv>("VELMORA_CONFIG_DIR", Dir.filePath("config").toUtf8().constData());
    // The host program's own window, open before the designer.
    Host = new TForm(nullptr);
    Host->SetCaption(QStringLiteral("Host program"));
    Host->SetBounds(40, 40, 400, 300);
    Host->Show();
    ASSERT_TRUE(WaitExposed(Host->Widget()));
  }
  void TearDown() override
  {
    if (Report.Designer()) delete Report.Designer();
    delete Host;
  }

  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Config;
  TvlxReport Report{nullptr};
  TForm* Host = nullptr;
};

TEST_F(DesignerOnTheDesktop, ANonModalDesignerIsAWindowOfItsOwnOnTheTaskBar)
{
  Report.DesignReport(false, false);
  auto* form = dynamic_cast<TvlxDesignerForm*>(Report.Designer());
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(WaitExposed(form->Widget()));
  Pump(300);
  const QString props = WindowProps(form->Widget());
  EXPECT_TRUE(props.contains(QStringLiteral("WM_TRANSIENT_FOR:  not found"))) << props.toStdString();
  EXPECT_FALSE(props.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))) << props.toStdString();
  EXPECT_FALSE(props.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"))) << props.toStdString();
  if (UnderWindowManager()) {
    // What a task bar lists: the window manager's list of client windows.
    const QString id = QStringLiteral("0x") + QString::number(form->Widget()->winId(), 16);
    EXPECT_TRUE(WaitFor([&] {
      return XProp({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}).contains(id);
    })) << id.toStdString();
  }
  EXPECT_FALSE(Screenshot(QStringLiteral("designer-non-modal")).isEmpty());
  form->Close();
  EXPECT_TRUE(WaitFor([&] { return Report.Designer() == nullptr; }));
}

TEST_F(DesignerOnTheDesktop, MinimisingAModalDesignerMinimisesTheApplicationAndRestoringBringsItBack)
{
  bool minimised = false, restored = false;
  DesignInRealWindow(Report, [&](TvlxDesignerForm* form) {
    QWidget* window = form->Widget();
    // The title bar's minimise button under a window manager; the window's
    // own request on a bare display.
    if (UnderWindowManager())
      RunToolPumping(QStringLiteral("xdotool"),
                     {QStringLiteral("windowminimize"), QString::number(window->winId())});
    else
      window->showMinimized();
    minimised = WaitFor([&] { return Host->Widget()->isMinimized() && window->isMinimized(); });
    if (UnderWindowManager()) {
      EXPECT_TRUE(WaitFor([&] { return WindowProps(Host->Widget()).contains(QStringLiteral("Iconic")); }))
          << WindowProps(Host->Widget()).toStdString();
    }
    window->showNormal();
    window->activateWindow();
    restored = WaitFor([&] { return !Host->Widget()->isMinimized() && !window->isMinimized(); });
    Pump(300);
    Screenshot(QStringLiteral("designer-restored"));
  });
  EXPECT_TRUE(minimised);
  EXPECT_TRUE(restored);
}

TEST_F(DesignerOnTheDesktop, TheGradientSettingDrawsTheBarsInItsColours)
{
  const QColor red(255, 0, 0), blue(0, 0, 255);
  const auto near = [](const QColor& Seen, const QColor& Wanted) {
    return std::abs(Seen.red() - Wanted.red()) + std::abs(Seen.blue() - Wanted.blue()) < 120;
  };
  for (const bool gradient : {true, false}) {
    SCOPED_TRACE(gradient ? "gradient" : "plain");
    TvlxDesigner settings(nullptr);
    settings.Gradient = gradient;
    settings.GradientStart = clRed;
    settings.GradientEnd = clBlue;
    QColor top, bottom, left, right;
    DesignInRealWindow(Report, [&](TvlxDesignerForm* form) {
      Pump(300);
      // The right end of the top control bar, where no tool bar lies, and
      // the foot of the object bar, below its buttons.
      auto* dock = dynamic_cast<TWinControl*>(form->FindComponent(QStringLiteral("DockTop")));
      ASSERT_NE(dock, nullptr);
      const int w = dock->Width(), h = dock->Height();
      top = ScreenPixel(ScreenPoint(dock->Widget(), QPoint(w - 4, 1)));
      bottom = ScreenPixel(ScreenPoint(dock->Widget(), QPoint(w - 4, h - 2)));
      TToolBar* bar = form->ObjectBar()->Bar();
      left = ScreenPixel(ScreenPoint(bar->Widget(), QPoint(1, bar->Height() - 3)));
      right = ScreenPixel(ScreenPoint(bar->Widget(), QPoint(bar->Width() - 2, bar->Height() - 3)));
      Screenshot(gradient ? QStringLiteral("designer-gradient") : QStringLiteral("designer-plain"));
    });
    if (gradient) {
      EXPECT_TRUE(near(top, red)) << top.name().toStdString();
      EXPECT_TRUE(near(bottom, blue)) << bottom.name().toStdString();
      EXPECT_TRUE(near(left, red)) << left.name().toStdString();
      EXPECT_TRUE(near(right, blue)) << right.name().toStdString();
    } else {
      EXPECT_EQ(top, bottom);
      EXPECT_EQ(left, right);
      EXPECT_FALSE(near(top, red) || near(top, blue)) << top.name().toStdString();
    }
  }
}

}  // namespace
