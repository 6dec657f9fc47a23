// The designer window a host opens with DesignReport: its Save, Save As
// and Open commands reach the host as events 23 and 24 of the instance
// whose report it designs, and no other; destroying another instance
// leaves the designer of this one working.
#include <gtest/gtest.h>

#include <QTimer>
#include <vector>

#include "adapter/Clasevelmora.h"
#include "core/vlxReport.h"
#include "designer/vlxDesignerForm.h"
#include "support/ScriptedUI.h"
#include "velmora.h"

using namespace velmora;

namespace {

struct WindowSeen {
  int Handle, Event, Param;
  bool operator==(const WindowSeen&) const = default;
};
std::vector<WindowSeen> WindowLog;

int32_t WindowHost(int32_t handle, int32_t event, int32_t param)
{
  if (event == 23 || event == 24) WindowLog.push_back({handle, event, param});
  return 1;
}

// Runs the window's Save, Save As and Open, then closes it.
void DesignWithCommands(VlInstance* Vl)
{
  TvlxReport* report = reinterpret_cast<THarbourVL*>(Vl)->Report();
  QTimer::singleShot(0, [report] {
    auto* form = dynamic_cast<TvlxDesignerForm*>(report->Designer());
    ASSERT_NE(form, nullptr);
    form->SaveCmd();
    form->SaveAsCmd();
    form->OpenCmd();
    form->Close();
  });
  EXPECT_EQ(DesignReport(Vl, 1, 1), 1);
  EXPECT_EQ(report->Designer(), nullptr);
}

TEST(HostDesignerWindow, EventsReachTheInstanceWhoseReportIsDesigned)
{
  test::ScriptedUI ui;
  VlInstance* one = Init(WindowHost, 51, 1);
  VlInstance* two = Init(WindowHost, 52, 1);
  ASSERT_TRUE(one && two);
  // Both hand saving and opening to their host.
  WindowLog.clear();
  DesignWithCommands(two);
  EXPECT_EQ(WindowLog, (std::vector<WindowSeen>{{52, 23, 4}, {52, 23, 4}, {52, 24, 0}}));
  WindowLog.clear();
  DesignWithCommands(one);
  EXPECT_EQ(WindowLog, (std::vector<WindowSeen>{{51, 23, 4}, {51, 23, 4}, {51, 24, 0}}));
  // The other instance gone, this one's designer still reaches its host.
  Destroy(two);
  WindowLog.clear();
  DesignWithCommands(one);
  EXPECT_EQ(WindowLog, (std::vector<WindowSeen>{{51, 23, 4}, {51, 23, 4}, {51, 24, 0}}));
  Destroy(one);
}

}  // namespace
