// The SQL, parameter and master/detail editors on dbExpress queries over a
// SQLite database made by sqlite3.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "data/design/vlxEditMD.h"
#include "data/design/vlxEditQueryParams.h"
#include "data/design/vlxEditSQL.h"
#include "data/querybuilder/tvkCore.h"
#include "data/querybuilder/tvkDesign.h"
#include "data/querybuilder/tvkEngine.h"
#include "data/querybuilder/tvkSynmemo.h"
#include "data/vlxDBXComponents.h"
#include "data/vlxDataStartup.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

namespace velmora::test {
namespace {

// Drives the SQL, parameter and master/detail editors as a user would and checks what they write
// to the queries. The fixture builds a report whose data page holds one connection and two
// queries, Customers and Orders, over tables without rows, since the tests need just the columns
// and parameters. Execute blocks while a dialog is open, so RunModal schedules the test's steps to
// run inside it, and CloseWhenShown deals with a dialog opened from another one. Edits reach a
// query on OK, while Cancel has to put back whatever an editor already changed.
class DatabaseEditors : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    vlxObjectModelStartup();
    vlxDataStartup();
  }
  void SetUp() override
  {
    ASSERT_TRUE(Dir.isValid());
    const QString file = Dir.filePath(QStringLiteral("shop.db"));
    ASSERT_EQ(runTool(QStringLiteral("sqlite3"), {file},
                      "CREATE TABLE customers (id INTEGER, name TEXT, city TEXT);"
                      "CREATE TABLE orders (id INTEGER, cust_id INTEGER, amount REAL);")
                  .exitCode,
              0);
    Report = std::make_unique<TvlxReport>(nullptr);
    auto* page = new TvlxDataPage(Report.get());
    page->SetName(QStringLiteral("Data"));
    auto* database = new TvlxDBXDatabase(page);
    database->SetName(QStringLiteral("Database1"));
    database->SetDriverName(QStringLiteral("QSQLITE"));
    TStringList params;
    params.Add(QStringLiteral("Database=") + file);
    database->SetParams(&params);
    Customers =
        AddQuery(page, database, QStringLiteral("Customers"), QStringLiteral("SELECT * FROM customers"));
    // The two placeholders become the query's parameters in the order of the text: least at index
    // 0, cust at index 1. Several tests address them by these positions.
    Orders = AddQuery(page, database, QStringLiteral("Orders"),
                      QStringLiteral("SELECT * FROM orders WHERE amount > :least AND cust_id = :cust"));
  }
  void TearDown() override
  {
    // The report goes first and takes its page, connection and queries with it; Customers and
    // Orders dangle from here on. Then the builder's shared core is freed, so a test that opened
    // the builder leaves none to the next.
    Report.reset();
    tvkFreeCore();
  }

  // The report must already exist, because the query is also added to its data set list. The page
  // owns the query. The component is called "CustomersQuery" while the user name stays
  // "Customers", the form used in expressions such as <Customers."id">.
  TvlxDBXQuery* AddQuery(TvlxDataPage* Page, TvlxDBXDatabase* Database, const QString& Name,
                         const QString& Sql)
  {
    auto* query = new TvlxDBXQuery(Page);
    query->SetName(Name + QStringLiteral("Query"));
    query->SetUserName(Name);
    query->SetDatabase(Database);
    TStringList sql;
    sql.SetText(Sql);
    query->SetSQL(&sql);
    Report->DataSets()->Add(query);
    return query;
  }

  // Runs a modal dialog, doing Steps while it is shown.
  template <class Form>
  bool RunModal(Form& Dialog, const std::function<void()>& Steps)
  {
    // A zero timer fires once the dialog's own event loop runs, that is, after Execute has shown
    // it.
    QTimer::singleShot(0, [&] {
      Steps();
      // Steps that end without closing the dialog count as Cancel; otherwise Execute would not
      // return and the test would hang.
      if (Dialog.ModalResult() == 0) Dialog.SetModalResult(mrCancel);
    });
    return Dialog.Execute();
  }

  // Once a dialog of the class is shown, lets Close end it.
  template <class Form>
  static void CloseWhenShown(const std::function<void(Form&)>& Close)
  {
    // The dialog does not exist yet when this is called, so the timer looks for it every 20 ms.
    // Call this before the click that opens the dialog, because that click returns only after the
    // dialog is closed.
    auto* timer = new QTimer;
    // Close is captured by value, since the caller's function object may be gone when the timer
    // fires.
    QObject::connect(timer, &QTimer::timeout, [timer, Close] {
      for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<Form*>(TControl::FromWidget(widget)); form && widget->isVisible()) {
          // Stopping first keeps the timer from firing again while Close runs, and deleteLater
          // postpones the deletion until the timer's own signal has been handled.
          timer->stop();
          timer->deleteLater();
          Close(*form);
          return;
        }
    });
    timer->start(20);
  }

  QTemporaryDir Dir;
  std::unique_ptr<TvlxReport> Report;
  // Plain pointers into the report's data page; they are valid until TearDown.
  TvlxDBXQuery* Customers = nullptr;
  TvlxDBXQuery* Orders = nullptr;
};

TEST_F(DatabaseEditors, TypeCodesAreThePlatformsFiftyTwoNames)
{
  const QStringList& names = vlxFieldTypeNames();
  ASSERT_EQ(names.size(), 52);
  EXPECT_EQ(names.at(0), QStringLiteral("Unknown"));
  EXPECT_EQ(names.at(11), QStringLiteral("DateTime"));
  EXPECT_EQ(names.at(39), QStringLiteral("WideMemo"));
  EXPECT_EQ(names.at(51), QStringLiteral("Single"));
  // Names repeat in the list, and the lookup returns the first position of a name. Entry 40 has
  // the same name as entry 36, and entry 41 the same as entry 1.
  EXPECT_EQ(vlxFieldTypeCode(names.at(40)), 36);
  EXPECT_EQ(vlxFieldTypeCode(names.at(41)), 1);
}

TEST_F(DatabaseEditors, TheParameterEditorWritesTheFirstCodeOfEachName)
{
  ASSERT_EQ(Orders->Params()->Count(), 2);
  Orders->Params()->Items(0)->SetDataType(ftFloat);
  Orders->Params()->Items(0)->SetExpression(QStringLiteral("1"));
  TvlxParamsEditorForm editor(nullptr, Orders->Params());
  ASSERT_EQ(editor.RowCount(), 2);
  // A row shows the parameter's name, type name and expression.
  EXPECT_EQ(editor.Row(0), (QStringList{"least", "Float", "1"}));
  EXPECT_EQ(editor.TypeCB->Text(), QStringLiteral("Float"));
  // Row 0 gets code 40's name, row 1 code 41's; leaving a row keeps its texts.
  editor.TypeCB->SetItemIndex(40);
  editor.ValueE->SetText(QStringLiteral("[Least]"));
  editor.SelectRow(1);
  editor.TypeCB->SetItemIndex(41);
  // This row is still being edited when OK is clicked, so OK has to store it without a change of
  // row.
  editor.ValueE->SetText(QStringLiteral("<Customers.\"id\">"));
  EXPECT_TRUE(RunModal(editor, [&] { editor.OkB->Click(); }));
  // The combo box hands over a name, not a code: position 40 is looked up by name and comes back
  // as 36, and position 41 of the other row as 1.
  EXPECT_EQ(Orders->Params()->Items(0)->DataType(), ftTimeStamp);
  EXPECT_EQ(Orders->Params()->Items(0)->Expression(), QStringLiteral("[Least]"));
  EXPECT_EQ(Orders->Params()->Items(1)->DataType(), ftString);
  EXPECT_EQ(Orders->Params()->Items(1)->Expression(), QStringLiteral("<Customers.\"id\">"));
}

TEST_F(DatabaseEditors, CancellingTheSqlEditorRestoresSqlParametersAndSchema)
{
  Orders->Params()->Items(0)->SetDataType(ftFloat);
  Orders->Params()->Items(0)->SetExpression(QStringLiteral("2.5"));
  // The schema is opaque text here; it is merely compared before and after.
  Orders->SetSQLSchema(QStringLiteral("eJwLdg0K8vRzBwAE5AGQ"));
  // The text is read back from the query instead of repeated, so it has the same line breaks as
  // the later comparison.
  const QString sql = Orders->SQL()->Text();
  TvlxSQLEditorForm editor(nullptr, Orders);
  EXPECT_FALSE(RunModal(editor, [&] {
    EXPECT_EQ(editor.FMemo->Lines()->Text(), sql);
    TStringList other;
    other.SetText(QStringLiteral("SELECT * FROM orders WHERE id = :only"));
    editor.FMemo->SetLines(&other);
    // The parameters button writes the memo to the query first.
    CloseWhenShown<TvlxParamsEditorForm>([](TvlxParamsEditorForm& Params) { Params.CancelB->Click(); });
    editor.ParamsB->Click();
    // One parameter instead of two proves that the query has already changed while the editor is
    // open, so Cancel has real work to do.
    EXPECT_EQ(Orders->Params()->Count(), 1);
    Orders->SetSQLSchema(QStringLiteral("changed"));
    editor.CancelB->Click();
  }));
  EXPECT_EQ(Orders->SQL()->Text(), sql);
  ASSERT_EQ(Orders->Params()->Count(), 2);
  EXPECT_EQ(Orders->Params()->Items(0)->Name(), QStringLiteral("least"));
  // Restoring the SQL alone would not be enough: type and expression are set on the parameters and
  // do not appear in the statement.
  EXPECT_EQ(Orders->Params()->Items(0)->DataType(), ftFloat);
  EXPECT_EQ(Orders->Params()->Items(0)->Expression(), QStringLiteral("2.5"));
  EXPECT_EQ(Orders->SQLSchema(), QStringLiteral("eJwLdg0K8vRzBwAE5AGQ"));

  // OK keeps the memo's SQL.
  TvlxSQLEditorForm again(nullptr, Orders);
  EXPECT_TRUE(RunModal(again, [&] {
    TStringList other;
    other.SetText(QStringLiteral("SELECT id FROM orders"));
    again.FMemo->SetLines(&other);
    EXPECT_EQ(again.FMemo->Lines()->Text(), QStringLiteral("SELECT id FROM orders\r\n"));
    again.OkB->Click();
  }));
  EXPECT_EQ(again.FMemo->Lines()->Text(), QStringLiteral("SELECT id FROM orders\r\n"));
  EXPECT_EQ(Orders->SQL()->Text(), QStringLiteral("SELECT id FROM orders\r\n"));
  // The new statement has no placeholders, so the parameters of the old one must disappear.
  EXPECT_EQ(Orders->Params()->Count(), 0);
}

// A dbExpress query gives the builder its family's engine: the builder
// opens on it, and Cancel there leaves the SQL as it was.
TEST_F(DatabaseEditors, ADbxQueryOpensTheBuilderOnItsEngine)
{
  TvlxSQLEditorForm editor(nullptr, Customers);
  bool shown = false;
  EXPECT_FALSE(RunModal(editor, [&] {
    // BuilderClick blocks until the builder closes, so a second timer is set beforehand; when it
    // fires, the builder is the active modal window. If something else is active, shown stays
    // false and the test fails.
    QTimer::singleShot(0, [&] {
      auto* builder = dynamic_cast<TtvkDesigner*>(TControl::FromWidget(QApplication::activeModalWidget()));
      if (!builder) return;
      shown = true;
      builder->SetModalResult(mrCancel);
    });
    editor.BuilderClick(nullptr);
  }));
  EXPECT_TRUE(shown);
  EXPECT_EQ(Customers->SQL()->Text(), QStringLiteral("SELECT * FROM customers\r\n"));
}

TEST_F(DatabaseEditors, LinkedFieldsLeaveTheListsUntilCleared)
{
  TStringList sql;
  // The parameterised statement is replaced so that the query can be opened without values.
  sql.SetText(QStringLiteral("SELECT * FROM orders"));
  Orders->SetSQL(&sql);
  Customers->SetActive(true);
  Orders->SetActive(true);
  Orders->SetMaster(Customers);
  // A link is written as detail field, equals sign, master field. Both linked fields leave their
  // lists, so cust_id is missing on one side and id on the other.
  Orders->SetMasterFields(QStringLiteral("cust_id=id"));
  TvlxMDEditorForm editor(nullptr, Orders);
  const auto items = [](TListBox* List) { return List->Items()->Text(); };
  EXPECT_EQ(items(editor.DetailLB), QStringLiteral("id\r\namount\r\n"));
  EXPECT_EQ(items(editor.MasterLB), QStringLiteral("name\r\ncity\r\n"));
  EXPECT_EQ(items(editor.LinksLB), QStringLiteral("cust_id=id\r\n"));
  EXPECT_FALSE(editor.AddB->Enabled());
  // The indexes count the remaining fields: 0 is the detail's id and 1 the master's city, giving
  // id=city after a semicolon.
  editor.DetailLB->SetItemIndex(0);
  editor.MasterLB->SetItemIndex(1);
  editor.AddLink();
  EXPECT_EQ(editor.MasterFieldsText(), QStringLiteral("cust_id=id;id=city"));
  EXPECT_EQ(items(editor.DetailLB), QStringLiteral("amount\r\n"));
  editor.ClearLinks();
  // Cleared fields return to their place in the table's order instead of being appended, which is
  // why cust_id is at index 1 for the next link.
  EXPECT_EQ(items(editor.DetailLB), QStringLiteral("id\r\ncust_id\r\namount\r\n"));
  EXPECT_EQ(items(editor.LinksLB), QString());
  editor.DetailLB->SetItemIndex(1);
  editor.MasterLB->SetItemIndex(0);
  editor.AddLink();
  EXPECT_TRUE(RunModal(editor, [&] { editor.OkB->Click(); }));
  EXPECT_EQ(Orders->MasterFields(), QStringLiteral("cust_id=id"));
}

// F1 in each dialog opens the help, the SQL editor's on its own page.
TEST_F(DatabaseEditors, FOneOpensTheHelpOfEachDialog)
{
  ScriptedUI ui;
  Orders->SetMaster(Customers);
  TvlxSQLEditorForm sql(nullptr, Orders);
  TvlxParamsEditorForm params(nullptr, Orders->Params());
  TvlxMDEditorForm md(nullptr, Orders);
  const QWidget* targets[] = {sql.FMemo->Widget(), params.ValueE->Widget(), md.DetailLB->Widget()};
  for (const QWidget* target : targets) {
    // The key goes to a control inside the dialog, not to the dialog itself, so it has to travel
    // up to the form's help handling. Sending it directly needs no keyboard focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(const_cast<QWidget*>(target), &press);
  }
  ASSERT_EQ(ui->Opened().size(), 3) << ui->Opened().join(u'\n').toStdString();
  EXPECT_TRUE(ui->Opened().at(0).endsWith(QStringLiteral("::/TvlxADOQuery.htm")))
      << ui->Opened().at(0).toStdString();
}

}  // namespace
}  // namespace velmora::test
