// The designer's editors of the database objects and the connection wizard,
// as the library registers them, over databases made by sqlite3 and on the
// suite's PostgreSQL server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <functional>

#include "DataFixture.h"
#include "core/vlxPropertyEditor.h"
#include "core/vlxRegistries.h"
#include "data/design/vlxConnWizard.h"
#include "data/design/vlxCustomDBEditor.h"
#include "data/design/vlxEditMD.h"
#include "data/design/vlxEditQueryParams.h"
#include "data/design/vlxEditSQL.h"
#include "data/querybuilder/tvkClass.h"
#include "data/querybuilder/tvkCore.h"
#include "data/querybuilder/tvkDesign.h"
#include "data/querybuilder/tvkSynmemo.h"
#include "data/vlxADOComponents.h"
#include "data/vlxCustomDB.h"
#include "designer/vlxDataEditors.h"
#include "designer/vlxStdWizard.h"
#include "platform/base/Registry.h"
#include "platform/base/Streams.h"
#include "support/ScriptedUI.h"

namespace velmora::test {
namespace {

// A designer window as the editors see it: it counts the refreshes they ask.
class DBWizardDesigner : public TvlxCustomDesigner {
  VELMORA_CLASS(DBWizardDesigner, TvlxCustomDesigner)

 public:
  explicit DBWizardDesigner(TvlxReport* Report) : TvlxCustomDesigner(nullptr, Report, false) {}
  void UpdateDataTree() override { ++DataTreeUpdates; }
  void ReloadReport() override { ++Reloads; }
  void Lock() override {}

  int DataTreeUpdates = 0;
  int Reloads = 0;
};

// Once a modal dialog of class Form shows, Steps work on it (and end it).
template <class Form>
void DBWizardWhenShown(const std::function<void(Form&)>& Steps)
{
  auto* timer = new QTimer;
  auto ticks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, Steps, ticks] {
    auto* form = dynamic_cast<Form*>(TControl::FromWidget(QApplication::activeModalWidget()));
    if (!form && ++*ticks < 500) return;
    timer->stop();
    timer->deleteLater();
    if (form) Steps(*form);
  });
  timer->start(10);
}

// Chooses an entry of a list as the user does.
void DBWizardChoose(TComboBox* Combo, int Index)
{
  ASSERT_GE(Index, 0);
  Combo->SetItemIndex(Index);
  emit Combo->ComboWidget()->activated(Index);
}

int DBWizardEntry(TComboBox* Combo, const QString& Text)
{
  return Combo->Items()->IndexOf(Text);
}

class DatabaseWizard : public DataReport {
 protected:
  void SetUp() override
  {
    DataReport::SetUp();
    Designer = new DBWizardDesigner(Report.get());
  }
  void TearDown() override
  {
    Designer->Free();
    QFile::remove(ConnectionsFile());
    DataReport::TearDown();
  }

  // A new empty report, and a designer on it.
  void FreshReport()
  {
    Designer->Free();
    DataReport::TearDown();
    DataReport::SetUp();
    Designer = new DBWizardDesigner(Report.get());
  }
  static QString ConnectionsFile()
  {
    return QDir(UserConfigFolder()).filePath(QStringLiteral("dbx-connections.ini"));
  }
  // A named dbExpress connection, as the DBX database's ConnectionName finds it.
  static void AddNamedConnection(const QString& Name, const QStringList& Settings)
  {
    QDir().mkpath(UserConfigFolder());
    QFile file(ConnectionsFile());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QStringLiteral("[%1]\n%2\n").arg(Name, Settings.join(u'\n')).toUtf8());
  }
  QString MakeShop()
  {
    return MakeSqlite(
        "CREATE TABLE customers (id INTEGER, name TEXT, city TEXT);"
        "INSERT INTO customers VALUES (1, 'Ada', 'Lyon'), (2, 'Bo', 'Oslo');"
        "CREATE TABLE orders (id INTEGER, cust_id INTEGER, amount REAL);"
        "INSERT INTO orders VALUES (10, 1, 5.5), (11, 2, 7), (12, 2, 1.25);");
  }
  TvlxDBXQuery* AddOrders(const QString& Sql)
  {
    return AddDatabaseQuery(QStringLiteral("Orders1"), QStringLiteral("Orders"), Sql);
  }
  template <class T>
  std::vector<T*> ObjectsOf() const
  {
    std::vector<T*> found;
    for (TvlxComponent* c : Report->AllObjects())
      if (auto* t = dynamic_cast<T*>(c)) found.push_back(t);
    return found;
  }
  // Runs the registered wizard of that class; true on OK.
  bool RunWizard(TClass Wizard)
  {
    std::unique_ptr<TvlxCustomWizard, TObjectFree> wizard(
        static_cast<TvlxCustomWizard*>(Wizard->Create(Designer)));
    return wizard->Execute();
  }
  static QString Editor(TvlxPropertyList& List, const char* Property)
  {
    TvlxPropertyItem* item = List.Find(QLatin1String(Property));
    return item ? item->Editor()->ClassName() : QStringLiteral("(hidden)");
  }

  DBWizardDesigner* Designer = nullptr;
};

TEST_F(DatabaseWizard, TheLibraryRegistersTheEditorsOfTheDatabaseObjects)
{
  TvlxDBXQuery* query = AddSqliteQuery(MakeShop(), QStringLiteral("SELECT * FROM customers"));
  auto* table = new TvlxDBXTable(Database->Parent());
  auto* combo = new TvlxDBLookupComboBox(Database->Parent());
  const struct {
    TvlxComponent* Object;
    const char* Property;
    const char* Editor;
  } cases[] = {
      {query, "SQL", "TvlxSQLProperty"},
      {query, "Params", "TvlxParamsProperty"},
      {query, "FieldAliases", "TvlxFieldAliasesProperty"},
      {query, "Master", "TvlxDBDataSetProperty"},
      {table, "MasterFields", "TvlxMasterFieldsProperty"},
      {table, "FieldAliases", "TvlxFieldAliasesProperty"},
      {combo, "DataSet", "TvlxDBDataSetProperty"},
      {combo, "KeyField", "TvlxDBDataFieldProperty"},
      {combo, "ListField", "TvlxDBDataFieldProperty"},
      {query, "SQLSchema", "(hidden)"},
      {query, "Enabled", "(hidden)"},
      {query, "OpenDataSource", "(hidden)"},
      {table, "Tag", "(hidden)"},
      {combo, "DataSetName", "(hidden)"},
  };
  TvlxPropertyList list(Designer);
  for (const auto& c : cases) {
    list.SetComponent(c.Object);
    EXPECT_EQ(Editor(list, c.Property), QLatin1String(c.Editor)) << c.Property;
  }
  list.SetComponent(query);
  for (const char* dialog : {"SQL", "Params", "FieldAliases"})
    EXPECT_EQ(list.Find(QLatin1String(dialog))->Editor()->GetAttributes(),
              (TvlxPropertyAttributes{paDialog, paReadOnly}));

  const struct {
    TvlxComponent* Object;
    TClass Editor;
  } components[] = {{Database, TvlxCustomDatabaseEditor::StaticClass()},
                    {table, TvlxCustomDataSetEditor::StaticClass()},
                    {query, TvlxCustomQueryEditor::StaticClass()}};
  for (const auto& c : components) {
    std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
        vlxComponentEditorRegistry()->GetComponentEditor(c.Object, Designer, nullptr));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->ClassType(), c.Editor);
    EXPECT_TRUE(editor->HasEditor());
  }

  // The three wizards, with their images and descriptions.
  QStringList wizards;
  for (int i = 0; i < vlxWizardRegistry()->Count(); ++i) {
    const TvlxWizardItem* item = vlxWizardRegistry()->GetItem(i);
    if (!item->ClassRef->InheritsFrom(TvlxDBConnWizard::StaticClass())) continue;
    std::unique_ptr<TvlxCustomWizard, TObjectFree> wizard(
        static_cast<TvlxCustomWizard*>(item->ClassRef->Create(nullptr)));
    wizards << QStringLiteral("%1 %2").arg(item->ButtonImageIndex).arg(wizard->GetDescription());
  }
  EXPECT_EQ(wizards, (QStringList{"2 New Connection Wizard", "3 New Table Wizard", "4 New Query Wizard"}));
}

// The master link lists the report's database datasets but the edited one,
// and refuses an alias no dataset has.
TEST_F(DatabaseWizard, TheMasterListsTheOtherDatabaseDatasets)
{
  TvlxDBXQuery* customers = AddSqliteQuery(MakeShop(), QStringLiteral("SELECT * FROM customers"));
  TvlxDBXQuery* orders = AddOrders(QStringLiteral("SELECT * FROM orders"));
  TvlxPropertyList list(Designer);
  list.SetComponent(orders);
  TvlxPropertyEditor* master = list.Find(QStringLiteral("Master"))->Editor();
  EXPECT_EQ(master->GetValue(), QStringLiteral("(Not assigned)"));
  master->GetValues();
  EXPECT_EQ(master->Values()->Text(), QStringLiteral("Query\r\n"));
  master->SetValue(QStringLiteral("Query"));
  EXPECT_EQ(orders->Master(), customers);
  EXPECT_EQ(master->GetValue(), QStringLiteral("Query"));
  EXPECT_THROW(master->SetValue(QStringLiteral("Nobody")), Exception);
  EXPECT_EQ(orders->Master(), customers);
  master->SetValue(QString());
  EXPECT_EQ(orders->Master(), nullptr);
}

TEST_F(DatabaseWizard, TheLookupFieldsAreThoseOfItsDataset)
{
  TvlxDBXQuery* customers = AddSqliteQuery(MakeShop(), QStringLiteral("SELECT * FROM customers"));
  customers->SetActive(true);
  auto* combo = new TvlxDBLookupComboBox(Database->Parent());
  TvlxPropertyList list(Designer);
  list.SetComponent(combo);
  TvlxPropertyEditor* key = list.Find(QStringLiteral("KeyField"))->Editor();
  key->GetValues();
  EXPECT_EQ(key->Values()->Count(), 0);
  combo->SetDataSet(customers);
  key->GetValues();
  EXPECT_EQ(key->Values()->Text(), QStringLiteral("id\r\nname\r\ncity\r\n"));
  key->SetValue(QStringLiteral("name"));
  EXPECT_EQ(combo->KeyField(), QStringLiteral("name"));
}

// The parameter and master-fields editors do not open without parameters
// or master; with them they open, and OK refreshes the data tree.
TEST_F(DatabaseWizard, ParameterAndMasterFieldsEditorsNeedSomethingToEdit)
{
  TvlxDBXQuery* customers = AddSqliteQuery(MakeShop(), QStringLiteral("SELECT * FROM customers"));
  TvlxDBXQuery* orders = AddOrders(QStringLiteral("SELECT * FROM orders WHERE cust_id = :cust"));
  TvlxPropertyList list(Designer);
  list.SetComponent(customers);
  EXPECT_FALSE(list.Find(QStringLiteral("Params"))->Editor()->Edit());
  EXPECT_FALSE(list.Find(QStringLiteral("MasterFields")) &&
               list.Find(QStringLiteral("MasterFields"))->Editor()->Edit());

  list.SetComponent(orders);
  bool shown = false;
  DBWizardWhenShown<TvlxParamsEditorForm>([&](TvlxParamsEditorForm& f) {
    shown = true;
    f.ValueE->SetText(QStringLiteral("2"));
    f.OkB->Click();
  });
  EXPECT_TRUE(list.Find(QStringLiteral("Params"))->Editor()->Edit());
  EXPECT_TRUE(shown);
  EXPECT_EQ(orders->Params()->Items(0)->Expression(), QStringLiteral("2"));
  EXPECT_EQ(Designer->DataTreeUpdates, 1);

  // A table has MasterFields in the inspector; without a master it stays shut.
  auto* table = new TvlxDBXTable(Database->Parent());
  table->SetDatabase(Database);
  list.SetComponent(table);
  TvlxPropertyEditor* fields = list.Find(QStringLiteral("MasterFields"))->Editor();
  EXPECT_FALSE(fields->Edit());
  table->SetMaster(customers);
  shown = false;
  DBWizardWhenShown<TvlxMDEditorForm>([&](TvlxMDEditorForm& f) {
    shown = true;
    f.CancelB->Click();
  });
  EXPECT_FALSE(fields->Edit());
  EXPECT_TRUE(shown);
}

// A double click on a query opens the SQL editor; OK keeps its text and
// refreshes the data tree. On a dataset it opens the field aliases.
TEST_F(DatabaseWizard, TheQueryEditorIsTheSqlEditor)
{
  TvlxDBXQuery* query = AddSqliteQuery(MakeShop(), QStringLiteral("SELECT * FROM customers"));
  std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
      vlxComponentEditorRegistry()->GetComponentEditor(query, Designer, nullptr));
  DBWizardWhenShown<TvlxSQLEditorForm>([](TvlxSQLEditorForm& f) {
    TStringList sql;
    sql.SetText(QStringLiteral("SELECT name FROM customers WHERE city = :city"));
    f.FMemo->SetLines(&sql);
    f.OkB->Click();
  });
  EXPECT_TRUE(editor->Edit());
  EXPECT_EQ(query->SQL()->Text(), QStringLiteral("SELECT name FROM customers WHERE city = :city\r\n"));
  EXPECT_EQ(query->Params()->Count(), 1);
  EXPECT_EQ(Designer->DataTreeUpdates, 1);

  auto* table = new TvlxDBXTable(Database->Parent());
  std::unique_ptr<TvlxComponentEditor, TObjectFree> aliases(
      vlxComponentEditorRegistry()->GetComponentEditor(table, Designer, nullptr));
  bool shown = false;
  DBWizardWhenShown<TvlxAliasesEditorForm>([&](TvlxAliasesEditorForm& f) {
    shown = true;
    f.SetModalResult(mrCancel);
  });
  EXPECT_FALSE(aliases->Edit());
  EXPECT_TRUE(shown);
  EXPECT_EQ(Designer->DataTreeUpdates, 1);
}

// Editing a database through its component editor: the kind is fixed;
// Cancel leaves it as it was, OK takes the new connection name and login.
TEST_F(DatabaseWizard, EditingADatabaseFixesItsKindAndCancelLeavesIt)
{
  const QString file = MakeShop();
  AddNamedConnection(QStringLiteral("Shop"),
                     {QStringLiteral("DriverName=QSQLITE"), QStringLiteral("Database=") + file});
  AddSqliteQuery(file, QStringLiteral("SELECT * FROM customers"));
  Database->SetDatabaseName(QStringLiteral("Before"));
  std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
      vlxComponentEditorRegistry()->GetComponentEditor(Database, Designer, nullptr));
  const int objects = int(Report->AllObjects().size());
  DBWizardWhenShown<TvlxConnectionWizardForm>([](TvlxConnectionWizardForm& f) {
    EXPECT_FALSE(f.ConnCB->Enabled());
    EXPECT_EQ(f.ConnCB->Text(), QStringLiteral("DBX Database"));
    EXPECT_EQ(f.DatabaseE->Text(), QStringLiteral("Before"));
    f.DatabaseE->SetText(QStringLiteral("Shop"));
    f.CancelB->Click();
  });
  EXPECT_FALSE(editor->Edit());
  EXPECT_EQ(Database->DatabaseName(), QStringLiteral("Before"));
  EXPECT_TRUE(Database->LoginPrompt());
  EXPECT_EQ(int(Report->AllObjects().size()), objects);
  EXPECT_EQ(Designer->Reloads, 0);

  DBWizardWhenShown<TvlxConnectionWizardForm>([](TvlxConnectionWizardForm& f) {
    f.DatabaseE->SetText(QStringLiteral("Shop"));
    f.LoginRB->SetChecked(true);
    f.OKB->Click();
  });
  EXPECT_TRUE(editor->Edit());
  EXPECT_EQ(Database->Name(), QStringLiteral("Database1"));
  EXPECT_EQ(Database->DatabaseName(), QStringLiteral("Shop"));
  EXPECT_FALSE(Database->LoginPrompt());
  EXPECT_EQ(Database->Params()->Values(QStringLiteral("Database")), file);
  EXPECT_EQ(int(Report->AllObjects().size()), objects);
  EXPECT_EQ(Designer->Reloads, 1);

  // Without the wizard in the registry the editor has nothing to open.
  vlxConnWizardShutdown();
  EXPECT_FALSE(editor->Edit());
  vlxConnWizardStartup();
}

// A new connection: the kind chosen replaces the database made for the
// first one; OK names it and keeps it, Cancel takes it away.
TEST_F(DatabaseWizard, TheConnectionWizardMakesADatabaseOfTheChosenKind)
{
  const QString file = MakeShop();
  AddNamedConnection(QStringLiteral("Shop"),
                     {QStringLiteral("DriverName=QSQLITE"), QStringLiteral("Database=") + file});
  auto* page = new TvlxDataPage(Report.get());
  page->SetName(QStringLiteral("Data"));
  DBWizardWhenShown<TvlxConnectionWizardForm>([](TvlxConnectionWizardForm& f) {
    EXPECT_EQ(f.ConnCB->ItemIndex(), 0);
    EXPECT_TRUE(f.Database());
    f.CancelB->Click();
  });
  EXPECT_FALSE(RunWizard(TvlxDBConnWizard::StaticClass()));
  EXPECT_TRUE(page->Objects().empty());

  DBWizardWhenShown<TvlxConnectionWizardForm>([](TvlxConnectionWizardForm& f) {
    DBWizardChoose(f.ConnCB, DBWizardEntry(f.ConnCB, QStringLiteral("DBX Database")));
    EXPECT_EQ(f.Database()->ClassType(), TvlxDBXDatabase::StaticClass());
    f.DatabaseE->SetText(QStringLiteral("Shop"));
    f.OKB->Click();
  });
  EXPECT_TRUE(RunWizard(TvlxDBConnWizard::StaticClass()));
  ASSERT_EQ(page->Objects().size(), 1u);
  auto* database = dynamic_cast<TvlxDBXDatabase*>(page->Objects().front());
  ASSERT_TRUE(database);
  EXPECT_EQ(database->Name(), QStringLiteral("DBXDatabase1"));
  EXPECT_EQ(database->Left(), 30);
  EXPECT_EQ(database->Width(), 32);
  database->SetConnected(true);
  EXPECT_TRUE(database->Connected());
  EXPECT_EQ(Designer->Reloads, 1);
}

// The table wizard in a report without a database of the family goes
// through the Connection page and back to the Table page, whose names come
// from the database; the new table reads its rows. SQLite and PostgreSQL
// list their tables each in its own way.
TEST_F(DatabaseWizard, TheTableWizardGoesThroughTheConnectionPageAndBack)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  ASSERT_EQ(pg.Psql(QStringLiteral("DROP TABLE IF EXISTS wizard_orders;"
                                   "CREATE TABLE wizard_orders (id integer, amount numeric);"
                                   "INSERT INTO wizard_orders VALUES (10, 5.5), (11, 7), (12, 1.25);"))
                .exitCode,
            0);
  AddNamedConnection(QStringLiteral("Shop"),
                     {QStringLiteral("DriverName=QSQLITE"), QStringLiteral("Database=") + MakeShop()});
  AddNamedConnection(QStringLiteral("Server"),
                     {QStringLiteral("DriverName=QPSQL"), QStringLiteral("HostName=") + pg.Host,
                      QStringLiteral("Port=") + pg.Port, QStringLiteral("User_Name=") + pg.User,
                      QStringLiteral("Password="), QStringLiteral("Database=") + pg.Database});
  const struct {
    const char* Connection;
    const char* Table;
  } engines[] = {{"Shop", "orders"}, {"Server", "wizard_orders"}};
  for (const auto& engine : engines) {
    SCOPED_TRACE(engine.Connection);
    FreshReport();
    auto* page = new TvlxDataPage(Report.get());
    page->SetName(QStringLiteral("Data"));
    QStringList tables;
    DBWizardWhenShown<TvlxConnectionWizardForm>([&](TvlxConnectionWizardForm& f) {
      // The first table kind found no database: the Connection page.
      EXPECT_EQ(f.Item(), 0);
      EXPECT_EQ(f.PageControl1->ActivePage(), f.ConnTS);
      EXPECT_EQ(f.TableTS->PageControl(), nullptr);
      DBWizardChoose(f.ConnCB, DBWizardEntry(f.ConnCB, QStringLiteral("DBX Database")));
      f.DatabaseE->SetText(QLatin1String(engine.Connection));
      f.OKB->Click();
      // Back on the Table page, now with a DBX table on the new database.
      EXPECT_EQ(f.Item(), 1);
      EXPECT_EQ(f.PageControl1->ActivePage(), f.TableTS);
      EXPECT_EQ(f.ConnCB1->Text(), QStringLiteral("DBX Table"));
      ASSERT_TRUE(f.Table());
      for (int i = 0; i < f.TableCB->Items()->Count(); ++i)
        tables << f.TableCB->Items()->Strings(i);
      f.TableCB->SetText(QLatin1String(engine.Table));
      f.FilterCB->SetChecked(true);
      f.FilterE->SetText(QStringLiteral("amount > 2"));
      f.OKB->Click();
    });
    EXPECT_TRUE(RunWizard(TvlxDBTableWizard::StaticClass()));
    EXPECT_TRUE(tables.contains(QLatin1String(engine.Table))) << tables.join(u' ').toStdString();
    const std::vector<TvlxDBXDatabase*> databases = ObjectsOf<TvlxDBXDatabase>();
    const std::vector<TvlxDBXTable*> tableObjects = ObjectsOf<TvlxDBXTable>();
    ASSERT_EQ(databases.size(), 1u);
    ASSERT_EQ(tableObjects.size(), 1u);
    TvlxDBXTable* table = tableObjects.front();
    EXPECT_EQ(databases.front()->Name(), QStringLiteral("DBXDatabase1"));
    EXPECT_EQ(table->Name(), QStringLiteral("DBXTable1"));
    EXPECT_EQ(table->Database(), databases.front());
    EXPECT_EQ(table->Left(), 130);
    EXPECT_EQ(table->TableName(), QLatin1String(engine.Table));
    table->SetActive(true);
    int rows = 0;
    for (table->First(); !table->Eof(); table->Next())
      ++rows;
    EXPECT_EQ(rows, 2);
  }
}

// The query wizard on a report that has a database starts on that
// database's family: the query links to it, its parameters are edited and
// the builder opened from the wizard; Cancel takes the query away again.
TEST_F(DatabaseWizard, TheQueryWizardMakesAQueryOnTheDatabase)
{
  AddSqliteQuery(MakeShop(), QStringLiteral("SELECT * FROM customers"));
  const int objects = int(Report->AllObjects().size());
  bool edited = false;
  DBWizardWhenShown<TvlxConnectionWizardForm>([&](TvlxConnectionWizardForm& f) {
    EXPECT_EQ(f.Item(), 2);
    EXPECT_EQ(f.PageControl1->ActivePage(), f.QueryTS);
    EXPECT_EQ(f.ConnCB2->Text(), QStringLiteral("DBX Query"));
    ASSERT_TRUE(f.Query());
    TStringList sql;
    sql.SetText(QStringLiteral("SELECT amount FROM orders WHERE cust_id = :cust"));
    f.FMemo->SetLines(&sql);
    DBWizardWhenShown<TvlxParamsEditorForm>([&](TvlxParamsEditorForm& p) {
      edited = true;
      p.TypeCB->SetItemIndex(3);
      p.ValueE->SetText(QStringLiteral("1 + 1"));
      p.OkB->Click();
    });
    f.ParamsB->Click();
    // The builder opens on the query's database; Cancel there keeps the memo.
    QStringList tables;
    DBWizardWhenShown<TtvkDesigner>([&](TtvkDesigner& b) {
      for (int i = 0; i < b.tvkTableListBox1->Items()->Count(); ++i)
        tables << b.tvkTableListBox1->Items()->Strings(i);
      b.ToolButtons[5]->Click();
    });
    f.BuildSQLB->Click();
    EXPECT_EQ(tables, (QStringList{"customers", "orders"}));
    EXPECT_EQ(f.FMemo->Lines()->Strings(0),
              QStringLiteral("SELECT amount FROM orders WHERE cust_id = :cust"));
    f.OKB->Click();
  });
  EXPECT_TRUE(RunWizard(TvlxDBQueryWizard::StaticClass()));
  tvkFreeCore();
  EXPECT_TRUE(edited);
  const std::vector<TvlxDBXQuery*> queries = ObjectsOf<TvlxDBXQuery>();
  ASSERT_EQ(queries.size(), 2u);
  TvlxDBXQuery* query = queries.back();
  EXPECT_EQ(query->Name(), QStringLiteral("DBXQuery1"));
  EXPECT_EQ(query->Database(), Database);
  EXPECT_EQ(query->SQL()->Text(), QStringLiteral("SELECT amount FROM orders WHERE cust_id = :cust\r\n"));
  ASSERT_EQ(query->Params()->Count(), 1);
  EXPECT_EQ(query->Params()->Items(0)->DataType(), ftInteger);
  EXPECT_EQ(query->Params()->Items(0)->Expression(), QStringLiteral("1 + 1"));
  query->Free();

  DBWizardWhenShown<TvlxConnectionWizardForm>([](TvlxConnectionWizardForm& f) {
    EXPECT_TRUE(f.Query());
    f.CancelB->Click();
  });
  EXPECT_FALSE(RunWizard(TvlxDBQueryWizard::StaticClass()));
  EXPECT_EQ(int(Report->AllObjects().size()), objects);
}

// A login typed into the wizard reaches the connection, but its password
// never stands in clear in the template.
TEST_F(DatabaseWizard, TheWizardsLoginKeepsThePasswordOutOfTheTemplate)
{
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("ODBCSYSINI"))
      << "no ODBC configuration: run the tests through scripts/test.sh";
  const QString shop = MakeShop();
  auto* page = new TvlxDataPage(Report.get());
  page->SetName(QStringLiteral("Data"));
  DBWizardWhenShown<TvlxConnectionWizardForm>([&](TvlxConnectionWizardForm& f) {
    DBWizardChoose(f.ConnCB, DBWizardEntry(f.ConnCB, QStringLiteral("ADO Database")));
    f.DatabaseE->SetText(QStringLiteral("Provider=MSDASQL;Driver=SQLite3;Database=") + shop);
    f.LoginRB->SetChecked(true);
    f.LoginE->SetText(QStringLiteral("ann"));
    f.PasswordE->SetText(QStringLiteral("s3cret-pw"));
    EXPECT_FALSE(f.PasswordE->PasswordChar().isNull());
    f.OKB->Click();
  });
  EXPECT_TRUE(RunWizard(TvlxDBConnWizard::StaticClass()));
  const std::vector<TvlxCustomDatabase*> databases = ObjectsOf<TvlxCustomDatabase>();
  ASSERT_EQ(databases.size(), 1u);
  EXPECT_FALSE(databases.front()->LoginPrompt());
  EXPECT_TRUE(databases.front()->DatabaseName().contains(QStringLiteral("User ID=ann")));
  EXPECT_FALSE(databases.front()->DatabaseName().contains(QStringLiteral("s3cret-pw")));
  TMemoryStream stream;
  Report->SaveToStream(stream);
  EXPECT_FALSE(
      QByteArray(static_cast<const char*>(stream.Memory()), int(stream.Size())).contains("s3cret-pw"));
}

// A connection that cannot open keeps the wizard on the Connection page
// with the reason shown (the Table page would list no tables, and the
// report would find none); corrected, it goes on to the Table page, whose
// list now holds the database's tables. A dbExpress database named by its
// SQLite file takes the file as its "Database" parameter, not as a
// connection name.
TEST_F(DatabaseWizard, AFailedConnectionKeepsTheConnectionPageWithTheReason)
{
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("ODBCSYSINI"))
      << "no ODBC configuration: run the tests through scripts/test.sh";
  const QString shop = MakeShop();
  const struct {
    const char* Kind;
    QString Bad, Good;
  } families[] = {
      {"ADO Database", QStringLiteral("Driver=No Such Driver;Database=") + shop,
       QStringLiteral("Driver=SQLite3;Database=") + shop},
      {"DBX Database", Dir.filePath(QStringLiteral("missing.db")), shop},
  };
  for (const auto& family : families) {
    SCOPED_TRACE(family.Kind);
    FreshReport();
    auto* page = new TvlxDataPage(Report.get());
    page->SetName(QStringLiteral("Data"));
    QStringList tables;
    DBWizardWhenShown<TvlxConnectionWizardForm>([&](TvlxConnectionWizardForm& f) {
      DBWizardChoose(f.ConnCB, DBWizardEntry(f.ConnCB, QLatin1String(family.Kind)));
      f.DatabaseE->SetText(family.Bad);
      f.OKB->Click();
      EXPECT_EQ(f.Item(), 0);
      EXPECT_EQ(f.PageControl1->ActivePage(), f.ConnTS);
      EXPECT_EQ(f.TableTS->PageControl(), nullptr);
      EXPECT_FALSE(f.ErrorL->Caption().isEmpty());
      // The whole reason shows: the page holds every line of it.
      const int lines = f.ErrorL->Height() / f.ErrorL->Canvas()->TextHeight(QStringLiteral("Wg"));
      EXPECT_GE(f.ErrorL->Width() * lines, f.ErrorL->Canvas()->TextWidth(f.ErrorL->Caption()));
      EXPECT_LE(f.ErrorL->Top() + f.ErrorL->Height(), f.ConnTS->ClientHeight());
      EXPECT_EQ(f.ModalResult(), mrNone);
      f.DatabaseE->SetText(family.Good);
      f.OKB->Click();
      EXPECT_TRUE(f.ErrorL->Caption().isEmpty()) << f.ErrorL->Caption().toStdString();
      EXPECT_EQ(f.OKB->Top() + f.OKB->Height(), f.ClientHeight() - 7);
      EXPECT_EQ(f.Item(), 1);
      EXPECT_EQ(f.PageControl1->ActivePage(), f.TableTS);
      for (int i = 0; i < f.TableCB->Items()->Count(); ++i)
        tables << f.TableCB->Items()->Strings(i);
      f.TableCB->SetText(QStringLiteral("customers"));
      f.OKB->Click();
    });
    EXPECT_TRUE(RunWizard(TvlxDBTableWizard::StaticClass()));
    EXPECT_EQ(tables, (QStringList{"customers", "orders"}));
    const std::vector<TvlxCustomDatabase*> databases = ObjectsOf<TvlxCustomDatabase>();
    ASSERT_EQ(databases.size(), 1u);
    EXPECT_EQ(databases.front()->DatabaseChoice(), family.Good);
    if (auto* dbx = dynamic_cast<TvlxDBXDatabase*>(databases.front())) {
      EXPECT_EQ(dbx->ConnectionName(), QString());
      EXPECT_EQ(dbx->Params()->Values(QStringLiteral("Database")), shop);
    }
    const std::vector<TvlxCustomTable*> tableObjects = ObjectsOf<TvlxCustomTable>();
    ASSERT_EQ(tableObjects.size(), 1u);
    tableObjects.front()->SetActive(true);
    int rows = 0;
    for (tableObjects.front()->First(); !tableObjects.front()->Eof(); tableObjects.front()->Next())
      ++rows;
    EXPECT_EQ(rows, 2);
  }
}

// An edited database whose new settings cannot connect keeps its old ones
// when the person then cancels.
TEST_F(DatabaseWizard, CancelAfterAFailedConnectionLeavesAnEditedDatabaseAsItWas)
{
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("ODBCSYSINI"))
      << "no ODBC configuration: run the tests through scripts/test.sh";
  const QString good = QStringLiteral("Driver=SQLite3;Database=") + MakeShop();
  auto* page = new TvlxDataPage(Report.get());
  page->SetName(QStringLiteral("Data"));
  auto* database = new TvlxADODatabase(page);
  database->SetName(QStringLiteral("ADODatabase1"));
  database->SetDatabaseName(good);
  database->SetLoginPrompt(true);
  std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
      vlxComponentEditorRegistry()->GetComponentEditor(database, Designer, nullptr));
  DBWizardWhenShown<TvlxConnectionWizardForm>([](TvlxConnectionWizardForm& f) {
    f.DatabaseE->SetText(QStringLiteral("Driver=No Such Driver;Database=nowhere"));
    f.LoginRB->SetChecked(true);
    f.OKB->Click();
    EXPECT_FALSE(f.ErrorL->Caption().isEmpty());
    f.CancelB->Click();
  });
  EXPECT_FALSE(editor->Edit());
  EXPECT_EQ(database->DatabaseName(), good);
  EXPECT_TRUE(database->LoginPrompt());
  EXPECT_EQ(Designer->Reloads, 0);
}

// Without named connections, "..." of a dbExpress database browses for the
// database file.
TEST_F(DatabaseWizard, ChooseBrowsesForTheFileWhenThereAreNoNamedConnections)
{
  const QString shop = MakeShop();
  auto* page = new TvlxDataPage(Report.get());
  page->SetName(QStringLiteral("Data"));
  ScriptedUI ui;
  ui->PushFiles({shop});
  DBWizardWhenShown<TvlxConnectionWizardForm>([&](TvlxConnectionWizardForm& f) {
    DBWizardChoose(f.ConnCB, DBWizardEntry(f.ConnCB, QStringLiteral("DBX Database")));
    f.ChooseB->Click();
    EXPECT_EQ(f.DatabaseE->Text(), shop);
    f.OKB->Click();
  });
  EXPECT_TRUE(RunWizard(TvlxDBConnWizard::StaticClass()));
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests()[0].Kind, ScriptedUIServices::ukFileDialog);
  const std::vector<TvlxDBXDatabase*> databases = ObjectsOf<TvlxDBXDatabase>();
  ASSERT_EQ(databases.size(), 1u);
  EXPECT_EQ(databases.front()->Params()->Values(QStringLiteral("Database")), shop);
}

// The report wizard's "New table" button runs the table wizard; the table
// it makes is offered for the report with its fields.
TEST_F(DatabaseWizard, TheReportWizardMakesItsTableThroughTheTableWizard)
{
  AddSqliteQuery(MakeShop(), QStringLiteral("SELECT * FROM customers"));
  TvlxStdWizardForm form(Designer, Designer, Report.get(), false);
  bool shown = false;
  DBWizardWhenShown<TvlxConnectionWizardForm>([&](TvlxConnectionWizardForm& f) {
    shown = true;
    EXPECT_EQ(f.Item(), 1);
    f.TableCB->SetText(QStringLiteral("orders"));
    f.OKB->Click();
  });
  form.NewTableB->Click();
  EXPECT_TRUE(shown);
  const std::vector<TvlxDBXTable*> tables = ObjectsOf<TvlxDBXTable>();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(form.DatasetsCB->Text(), QStringLiteral("DBXTable1"));
  EXPECT_EQ(form.FieldsLB->Items()->Text(), QStringLiteral("id\r\ncust_id\r\namount\r\n"));
}

// "..." runs the database's own editor of its connection name (for DBX the
// list of named connections), F1 the help; Cancel on the Connection page, reached on the
// way to a table, leaves neither database nor table behind.
TEST_F(DatabaseWizard, ChooseRunsTheNameEditorAndCancelOnTheWayLeavesNothing)
{
  AddNamedConnection(QStringLiteral("Shop"),
                     {QStringLiteral("DriverName=QSQLITE"), QStringLiteral("Database=") + MakeShop()});
  auto* page = new TvlxDataPage(Report.get());
  page->SetName(QStringLiteral("Data"));
  DBWizardWhenShown<TvlxConnectionWizardForm>([](TvlxConnectionWizardForm& f) {
    EXPECT_EQ(f.Item(), 0);
    DBWizardChoose(f.ConnCB, DBWizardEntry(f.ConnCB, QStringLiteral("DBX Database")));
    f.ChooseB->Click();
    EXPECT_EQ(f.DatabaseE->Text(), QStringLiteral("Shop"));
    EXPECT_EQ(f.Database()->DatabaseName(), QStringLiteral("Shop"));
    // F1 opens the help once.
    ScriptedUI ui;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(f.DatabaseE->Widget(), &press);
    EXPECT_EQ(ui->Opened().size(), 1);
    f.CancelB->Click();
  });
  EXPECT_FALSE(RunWizard(TvlxDBTableWizard::StaticClass()));
  EXPECT_TRUE(page->Objects().empty());
  EXPECT_EQ(Designer->Reloads, 0);
}

}  // namespace
}  // namespace velmora::test
