#include <gtest/gtest.h>

#include <QTabWidget>

#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Forms.h"

using namespace velmora;

// Sheets become tabs in order, their captions the tab texts; sheets freed
// before or after their control leave no dangling page behind.
TEST(PageControl, SheetsAreTabs)
{
  TForm form(nullptr);
  auto* control = new TPageControl(&form);
  control->SetParent(&form);
  TTabSheet* sheets[3];
  for (int i = 0; i < 3; ++i) {
    sheets[i] = new TTabSheet(&form);
    sheets[i]->SetPageControl(control);
    sheets[i]->SetCaption(QStringLiteral("Page %1").arg(i + 1));
  }
  ASSERT_EQ(control->PageCount(), 3);
  EXPECT_EQ(control->TabWidget()->count(), 3);
  EXPECT_EQ(control->TabWidget()->tabText(1), "Page 2");
  EXPECT_EQ(sheets[2]->PageIndex(), 2);
  EXPECT_EQ(control->ActivePage(), sheets[0]);
  control->SetActivePage(sheets[2]);
  EXPECT_EQ(control->ActivePageIndex(), 2);

  delete sheets[1];
  ASSERT_EQ(control->PageCount(), 2);
  EXPECT_EQ(control->TabWidget()->tabText(1), "Page 3");
  EXPECT_EQ(sheets[2]->PageIndex(), 1);

  sheets[0]->SetPageControl(nullptr);
  EXPECT_EQ(control->PageCount(), 1);
  EXPECT_EQ(sheets[0]->PageIndex(), -1);
  delete control;  // the remaining sheet leaves it first
  EXPECT_EQ(sheets[2]->PageControl(), nullptr);
}
