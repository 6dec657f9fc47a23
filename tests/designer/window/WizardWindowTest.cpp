// The report wizard in a real window, driven with real clicks through its
// five steps over a SQLite database; screenshots in artefacts/screens/.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "core/vlxBands.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxStyles.h"
#include "core/vlxView.h"
#include "data/vlxDBXComponents.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxStdWizard.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "support/RealWindow.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The screen point of a list box's item.
QPoint ItemPoint(TListBox* List, int Index)
{
  QListWidget* widget = List->ListWidget();
  // The item rectangle is in viewport coordinates, so the point is mapped from the viewport;
  // mapping from the list widget itself would ignore its frame. Index must name an existing row.
  return ScreenPoint(widget->viewport(), widget->visualItemRect(widget->item(Index)).center());
}

bool ClickControl(TControl* Control)
{
  return RealInput::Click(ScreenCentre(Control->Widget()));
}

// The database and the clicks are prepared first, then ShowModal runs the wizard and the finished
// report is checked.
TEST(RealWizard, FiveStepsWithRealClicks)
{
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  vlxDesignerStringsStartup();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("customers.db"));
  // The column order matters: the clicks further down pick fields by index, with Company at 0,
  // Address at 1 and City at 2.
  ASSERT_EQ(runTool(QStringLiteral("sqlite3"), {file},
                    "create table customers(Company varchar(30), Address varchar(40), City varchar(20));\n"
                    "insert into customers values('Unisco', 'PO Box Z-547', 'Freeport');\n")
                .exitCode,
            0);
  // Declared after the temporary directory and before the report and form, so the form and report
  // are destroyed first and the directory last.
  TComponent holder(nullptr);
  auto* database = new TvlxDBXDatabase(&holder);
  database->SetDriverName(QStringLiteral("QSQLITE"));
  TStringList params;
  params.Add(QStringLiteral("Database=") + file);
  database->SetParams(&params);
  auto* query = new TvlxDBXQuery(&holder);
  // This name becomes the dataset prefix in the group condition checked at the end.
  query->SetUserName(QStringLiteral("Customers"));
  query->SetDatabase(database);
  TStringList sql;
  sql.SetText(QStringLiteral("select * from customers"));
  query->SetSQL(&sql);

  TvlxReport report(nullptr);
  TvlxStdWizardForm form(nullptr, nullptr, &report, false);
  QStringList steps;
  bool driven = false;
  // Queued before ShowModal, which blocks until the form closes; the clicks run inside its event
  // loop.
  QTimer::singleShot(0, [&] {
    // Each step: what the step shows, then the clicks.
    const auto step = [&](const char* name) {
      steps << form.Pages->ActivePage()->Caption();
      Screenshot(QStringLiteral("wizard-") + QLatin1String(name));
    };
    // Cancelling ends the modal loop, so a window that never appears fails the test instead of
    // hanging it.
    if (!WaitExposed(form.Widget())) return form.SetModalResult(mrCancel);
    step("data");
    if (!ClickControl(form.NextB)) return form.SetModalResult(mrCancel);
    step("fields");
    ClickControl(form.AddAllFieldsB);
    // Row 2 exists only once all three fields have arrived, so the click on City has to wait for
    // them.
    WaitFor([&] { return form.SelectedFieldsLB->Count() == 3; });
    RealInput::Click(ItemPoint(form.SelectedFieldsLB, 2));  // City
    Pump();
    ClickControl(form.RemoveFieldB);
    WaitFor([&] { return form.SelectedFieldsLB->Count() == 2; });
    ClickControl(form.NextB);
    step("groups");
    RealInput::Click(ItemPoint(form.AvailableFieldsLB, 0));  // Company
    ClickControl(form.AddGroupB);
    WaitFor([&] { return form.GroupsLB->Count() == 1; });
    ClickControl(form.NextB);
    step("layout");
    ClickControl(form.LandscapeRB);
    WaitFor([&] { return form.LandscapeRB->Checked(); });
    ClickControl(form.NextB);
    // Clicked before the step is recorded, unlike the earlier steps, so that the screenshot shows
    // the chosen style.
    RealInput::Click(ItemPoint(form.StyleLB, 1));  // Standard
    WaitFor([&] { return form.StyleLB->ItemIndex() == 1; });
    step("style");
    // Set before the last click, because that click closes the form.
    driven = true;
    ClickControl(form.FinishB);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  ASSERT_TRUE(driven);
  EXPECT_EQ(steps, (QStringList{"Data", "Fields", "Groups", "Layout", "Style"}));
  // The report the clicks asked for.
  auto* page = static_cast<TvlxReportPage*>(report.Pages(1));
  EXPECT_EQ(page->Orientation(), poLandscape);
  auto* group = static_cast<TvlxGroupHeader*>(page->FindBand(TvlxGroupHeader::StaticClass()));
  ASSERT_TRUE(group);
  EXPECT_EQ(group->Condition(), QStringLiteral("Customers.\"Company\""));
  const std::vector<TvlxComponent*>& data = page->FindBand(TvlxMasterData::StaticClass())->Objects();
  // Of three fields City was removed and Company went to the group header, which leaves 3 - 2 = 1
  // for the data band.
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(static_cast<TvlxView*>(data[0])->DataField(), QStringLiteral("Address"));
  EXPECT_EQ(report.Styles()->Name(), QStringLiteral("Standard"));
  // Looks into the loaded style as well, since a matching name alone would not show that its
  // contents came along.
  EXPECT_TRUE(report.Styles()->Find(QStringLiteral("Group header"))->Frame()->Typ().Contains(ftBottom));
}

}  // namespace
