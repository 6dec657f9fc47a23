// The designer window as the desktop sees it, on an X server of the test's
// own, bare and under a window manager: a non-modal designer is a window
// of its own that a task bar lists (not transient for the host's window,
// not kept off the task bar), and minimising a modal designer minimises the
// whole application, since the host's windows are blocked while it is open;
// restoring it brings them back. The window manager's view is read with
// xprop. The designer component's Gradient setting draws the tool bars and
// the control bars in its two colours. A host's panel holds the designer
// (DesignReportInPanel), which works there by mouse and keyboard.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>

#include "StandInDesigner.h"
#include "core/vlxReport.h"
#include "designer/DesignerWindowFixture.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxObjectBar.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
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
  // A maximised host window comes back maximised (on a bare display; a
  // window manager keeps the state of the windows it iconifies its own way).
  Host->Widget()->showMaximized();
  ASSERT_TRUE(WaitFor([&] { return Host->Widget()->isMaximized(); }));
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
    // Brought back from the task bar, or by the window's own request.
    if (UnderWindowManager())
      RunToolPumping(QStringLiteral("xdotool"),
                     {QStringLiteral("windowactivate"), QString::number(window->winId())});
    else
      window->showNormal();
    restored = WaitFor(
        [&] {
          return !Host->Widget()->isMinimized() && !window->isMinimized() &&
                 (UnderWindowManager() || Host->Widget()->isMaximized());
        },
        15000);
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

TEST_F(DesignerOnTheDesktop, DesignReportInPanelPutsTheDesignerIntoTheHostsWindow)
{
  // Closing does not ask: the test ends the designer with its Exit command.
  TvlxDesigner settings(nullptr);
  settings.CloseQuery = false;
  Host->SetBounds(20, 20, 1100, 760);
  auto* panel = new TPanel(Host);
  panel->SetParent(Host);
  panel->SetAlign(alClient);
  Report.DesignReportInPanel(panel);
  auto* form = dynamic_cast<TvlxDesignerForm*>(Report.Designer());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ParentForm, Host);
  // No window of its own: its menus, bars and page are in the host's.
  EXPECT_FALSE(form->Widget()->isVisible());
  EXPECT_EQ(form->ControlCount(), 0);
  EXPECT_GT(panel->ControlCount(), 0);
  QWidget* workspace = form->Workspace()->Widget();
  ASSERT_TRUE(WaitFor([&] { return workspace->isVisible(); }));
  EXPECT_EQ(workspace->window(), Host->Widget());
  ASSERT_NE(form->Page(), nullptr);
  Pump(300);
  EXPECT_FALSE(Screenshot(QStringLiteral("designer-in-panel")).isEmpty());

  // Its tool bar works there: New Page adds a page.
  const int pages = Report.PagesCount();
  TToolButton* newPage = nullptr;
  for (int i = 0; i < form->StandardTB()->ButtonCount(); ++i)
    if (form->StandardTB()->Buttons(i)->Tag() == 2354) newPage = form->StandardTB()->Buttons(i);
  ASSERT_NE(newPage, nullptr);
  ASSERT_TRUE(RealInput::Click(ScreenCentre(newPage->Widget())));
  ASSERT_TRUE(WaitFor([&] { return Report.PagesCount() == pages + 1; }));
  EXPECT_TRUE(form->Modified());
  // Its keys too: Ctrl+Z on the page takes the new page back.
  ASSERT_TRUE(RealInput::Click(ScreenPoint(workspace, QPoint(300, 400))));
  ASSERT_TRUE(RealInput::Key(QStringLiteral("ctrl+z")));
  EXPECT_TRUE(WaitFor([&] { return Report.PagesCount() == pages; }));

  // Exit ends it: the panel is empty again and the report can design anew.
  ASSERT_TRUE(RealInput::Key(QStringLiteral("alt+x")));
  ASSERT_TRUE(WaitFor([&] { return Report.Designer() == nullptr && panel->ControlCount() == 0; }));
  Report.DesignReport(false, false);
  EXPECT_NE(Report.Designer(), nullptr);
}

// A host that frees its report while the designer is in its panel frees
// the designer with it; the panel stays, empty.
TEST_F(DesignerOnTheDesktop, AReportFreedWithItsDesignerInAPanelTakesTheDesignerAlong)
{
  auto* panel = new TPanel(Host);
  panel->SetParent(Host);
  panel->SetAlign(alClient);
  {
    TvlxReport report(nullptr);
    report.DesignReportInPanel(panel);
    ASSERT_NE(report.Designer(), nullptr);
    ASSERT_GT(panel->ControlCount(), 0);
    Pump(200);
  }
  EXPECT_EQ(panel->ControlCount(), 0);
  Pump(200);
}

}  // namespace
