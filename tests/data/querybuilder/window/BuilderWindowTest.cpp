// The query builder in a real window on an X server of the test's own,
// driven with real clicks and drags as a person would; screenshots in
// artefacts/screens/.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "../QueryBuilderFixture.h"
#include "data/querybuilder/tvkDesign.h"
#include "data/querybuilder/tvkDialog.h"
#include "support/RealWindow.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The centre of a row of a list box on the screen; LeftPart: the point of
// its check mark instead.
QPoint RowPoint(TCustomListBox* List, const QString& Text, bool CheckMark = false)
{
  QListWidget* widget = List->ListWidget();
  for (int i = 0; i < widget->count(); ++i)
    if (widget->item(i)->text() == Text || widget->item(i)->text().startsWith(Text + QStringLiteral(" ("))) {
      const QRect r = widget->visualItemRect(widget->item(i));
      return ScreenPoint(widget->viewport(), CheckMark ? QPoint(r.left() + 10, r.center().y()) : r.center());
    }
  ADD_FAILURE() << "no row " << Text.toStdString();
  return {};
}

// The builder on the engine with no SQL and no model, as the SQL editor
// opens it for a new query.
void StartEmpty(TtvkDialog& Dialog, TtvkEngine* Engine)
{
  Dialog.SetEngine(Engine);
  Dialog.SetSchemaInsideSQL(false);
  Dialog.SetSQL(QString());
  Dialog.SetSQLSchema(QString());
}

// Runs the builder and, once its window is shown and exposed, Steps in it;
// Steps set Done when they end the window themselves, else (a step failed)
// the window is ended with Cancel instead of waiting for a click.
bool RunShownBuilder(TtvkDialog& Dialog, const std::function<void(TtvkDesigner&)>& Steps, bool& Done)
{
  Done = false;
  QTimer::singleShot(0, [&] {
    auto* w = dynamic_cast<TtvkDesigner*>(Dialog.Components(0));
    if (!w) {
      ADD_FAILURE() << "no builder window";
      return;
    }
    if (WaitExposed(w->Widget()))
      Steps(*w);
    else
      ADD_FAILURE() << "the builder window was not exposed";
    if (!Done) w->SetModalResult(mrCancel);
  });
  return Dialog.Execute();
}

TtvkTable* TableByAlias(TtvkTableArea* Area, const QString& Alias)
{
  for (int i = 0; i < Area->TableCount(); ++i)
    if (Area->Tables(i)->AliasName() == Alias) return Area->Tables(i);
  return nullptr;
}

}  // namespace

TEST(RealQueryBuilder, TablesFieldsAndLinksMadeWithRealInputGiveTheResult)
{
  ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("shop.db"));
  ASSERT_EQ(runTool(QStringLiteral("sqlite3"), {file}, ShopScript()).exitCode, 0);
  CatalogueEngine engine(ShopCatalogue());
  engine.Connection().SetDatabaseName(file);
  engine.UseConnection();
  TtvkDialog dialog;
  StartEmpty(dialog, &engine);
  QList<QStringList> result;
  bool done = false;
  const bool ok = RunShownBuilder(
      dialog,
      [&](TtvkDesigner& window) {
        TtvkDesigner* w = &window;
        TtvkTableArea* area = w->tvkTableArea1;
        TtvkTableListBox* list = w->tvkTableListBox1;
        // A double click places Orders at the cascade position; two drops place
        // Orders again (O1) and OrderItems (O2) where they are let go.
        ASSERT_TRUE(RealInput::DoubleClick(RowPoint(list, QStringLiteral("Orders"))));
        ASSERT_TRUE(WaitFor([&] { return area->TableCount() == 1; }));
        EXPECT_EQ(Point(area->Tables(0)->Left(), area->Tables(0)->Top()), Point(15, 15));
        ASSERT_TRUE(RealInput::Drag(RowPoint(list, QStringLiteral("Orders")),
                                    ScreenPoint(area->ClientWidget(), {200, 20})));
        ASSERT_TRUE(WaitFor([&] { return area->TableCount() == 2; }));
        ASSERT_TRUE(RealInput::Drag(RowPoint(list, QStringLiteral("OrderItems")),
                                    ScreenPoint(area->ClientWidget(), {385, 20})));
        ASSERT_TRUE(WaitFor([&] { return area->TableCount() == 3; }));
        TtvkTable* o = TableByAlias(area, QStringLiteral("O"));
        TtvkTable* o1 = TableByAlias(area, QStringLiteral("O1"));
        TtvkTable* o2 = TableByAlias(area, QStringLiteral("O2"));
        ASSERT_TRUE(o && o1 && o2);
        EXPECT_EQ(Point(o1->Left(), o1->Top()), Point(200, 20));
        Pump(200);

        // An Integer field dragged onto a Float one is refused; Integer onto
        // Integer and Date onto DateTime are linked.
        ASSERT_TRUE(RealInput::Drag(RowPoint(o->CheckListBox(), QStringLiteral("id")),
                                    RowPoint(o1->CheckListBox(), QStringLiteral("amount"))));
        Pump(200);
        EXPECT_EQ(area->LinkList()->Count(), 0);
        ASSERT_TRUE(RealInput::Drag(RowPoint(o->CheckListBox(), QStringLiteral("id")),
                                    RowPoint(o1->CheckListBox(), QStringLiteral("id"))));
        ASSERT_TRUE(WaitFor([&] { return area->LinkList()->Count() == 1; }));
        ASSERT_TRUE(RealInput::Drag(RowPoint(o->CheckListBox(), QStringLiteral("placed")),
                                    RowPoint(o2->CheckListBox(), QStringLiteral("shipped"))));
        ASSERT_TRUE(WaitFor([&] { return area->LinkList()->Count() == 2; }));
        EXPECT_EQ(area->LinkList()->Items(1)->DestTable(), o2);

        // Checking fields adds grid rows.
        ASSERT_TRUE(RealInput::Click(RowPoint(o->CheckListBox(), QStringLiteral("id"), true)));
        ASSERT_TRUE(RealInput::Click(RowPoint(o1->CheckListBox(), QStringLiteral("amount"), true)));
        ASSERT_TRUE(WaitFor([&] { return w->tvkGrid1->RowCount() == 2; }));
        EXPECT_EQ(w->tvkGrid1->Column(1)->Alias, QStringLiteral("O1"));
        Pump(200);
        EXPECT_FALSE(Screenshot(QStringLiteral("query-builder-model")).isEmpty());

        // The Result tab runs the statement on the database.
        QTabBar* tabs = w->PageControl1->TabWidget()->tabBar();
        ASSERT_TRUE(RealInput::Click(ScreenPoint(tabs, tabs->tabRect(2).center())));
        ASSERT_TRUE(WaitFor([&] { return engine.ResultDataSet()->Active(); }));
        result = w->DBGrid1->Rows();
        Pump(200);
        EXPECT_FALSE(Screenshot(QStringLiteral("query-builder-result")).isEmpty());
        ASSERT_TRUE(RealInput::Click(ScreenCentre(w->ToolButtons[6]->Widget())));
        done = true;
      },
      done);
  EXPECT_TRUE(done);
  EXPECT_TRUE(ok);
  EXPECT_EQ(result, (QList<QStringList>{{"id", "amount"}, {"10", "5.5"}, {"11", "7"}}));
  EXPECT_TRUE(
      dialog.SQL().contains(QStringLiteral("    INNER JOIN Orders O1 ON (O.id=O1.id)\r\n"
                                           "    INNER JOIN OrderItems O2 ON (O.placed=O2.shipped)")))
      << dialog.SQL().toStdString();
  tvkFreeCore();
}

// The grid's in-place lists and the table window's buttons under real
// clicks and keys: a row clicked shows its editors, a function chosen from
// the list lands in the SQL, minimise folds the window and close removes it
// with its rows.
TEST(RealQueryBuilder, GridEditorsAndTableButtonsUnderRealInput)
{
  ASSERT_NE(RealDisplay(), nullptr) << "these tests run on a display of their own";
  CatalogueEngine engine(ShopCatalogue());
  TtvkDialog dialog;
  StartEmpty(dialog, &engine);
  bool done = false;
  const bool ok = RunShownBuilder(
      dialog,
      [&](TtvkDesigner& window) {
        TtvkDesigner* w = &window;
        TtvkTableArea* area = w->tvkTableArea1;
        TtvkGrid* grid = w->tvkGrid1;
        ASSERT_TRUE(RealInput::DoubleClick(RowPoint(w->tvkTableListBox1, QStringLiteral("Orders"))));
        ASSERT_TRUE(WaitFor([&] { return area->TableCount() == 1; }));
        TtvkTable* orders = area->Tables(0);
        Pump(200);
        ASSERT_TRUE(RealInput::Click(RowPoint(orders->CheckListBox(), QStringLiteral("id"), true)));
        ASSERT_TRUE(RealInput::Click(RowPoint(orders->CheckListBox(), QStringLiteral("amount"), true)));
        ASSERT_TRUE(WaitFor([&] { return grid->RowCount() == 2; }));

        // A click on the second row shows its editors there.
        ASSERT_TRUE(RealInput::Click(
            ScreenPoint(grid->Widget(), {20, 2 * grid->RowHeight() + grid->RowHeight() / 2})));
        ASSERT_TRUE(WaitFor([&] { return grid->ItemIndex() == 1 && grid->FunctionList()->Visible(); }));
        // The function list opens under a click; five times Down reaches "SUM".
        ASSERT_TRUE(RealInput::Click(ScreenCentre(grid->FunctionList()->Widget())));
        Pump(300);
        for (int i = 0; i < 5; ++i)
          ASSERT_TRUE(RealInput::Key(QStringLiteral("Down")));
        ASSERT_TRUE(RealInput::Key(QStringLiteral("Return")));
        ASSERT_TRUE(WaitFor([&] { return grid->Column(1)->Func == 5; }));
        EXPECT_EQ(grid->SubText(1, 3), QStringLiteral("SUM"));
        Pump(200);
        EXPECT_FALSE(Screenshot(QStringLiteral("query-builder-grid-editors")).isEmpty());
        QTabBar* tabs = w->PageControl1->TabWidget()->tabBar();
        ASSERT_TRUE(RealInput::Click(ScreenPoint(tabs, tabs->tabRect(1).center())));
        ASSERT_TRUE(WaitFor([&] { return w->tvkSyntaxMemo1->Lines()->Count() > 0; }));
        EXPECT_EQ(w->tvkSyntaxMemo1->Lines()->Strings(0), QStringLiteral("SELECT O.id, SUM(O.amount)"));
        ASSERT_TRUE(RealInput::Click(ScreenPoint(tabs, tabs->tabRect(0).center())));
        Pump(200);

        // Minimise folds the window to its caption and back; close removes it.
        const int height = orders->Height();
        ASSERT_TRUE(RealInput::Click(ScreenPoint(orders->Widget(), {orders->Width() - 42 + 8, 3 + 7})));
        ASSERT_TRUE(WaitFor([&] { return orders->Height() == orders->CaptionHeight() + 8; }));
        ASSERT_TRUE(RealInput::Click(ScreenPoint(orders->Widget(), {orders->Width() - 42 + 8, 3 + 7})));
        ASSERT_TRUE(WaitFor([&] { return orders->Height() == height; }));
        ASSERT_TRUE(RealInput::Click(ScreenPoint(orders->Widget(), {orders->Width() - 25 + 8, 3 + 7})));
        ASSERT_TRUE(WaitFor([&] { return area->TableCount() == 0; }));
        EXPECT_EQ(grid->RowCount(), 0);
        EXPECT_FALSE(grid->FunctionList()->Visible());
        ASSERT_TRUE(RealInput::Click(ScreenCentre(w->ToolButtons[5]->Widget())));
        done = true;
      },
      done);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(done);
  tvkFreeCore();
}
