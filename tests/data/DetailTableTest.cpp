// A detail table linked to its master by fields reads the records of each
// master key only, found by the server's index, instead of the whole table
// for every master record.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <functional>

#include "DataFixture.h"
#include "data/vlxADOComponents.h"
#include "data/vlxBDEComponents.h"
#include "data/vlxIBXComponents.h"
#include "platform/data/DBTables.h"
#include "platform/data/SqlDataSet.h"

namespace velmora::test {
namespace {

// The customers and orders of a test on the test run's PostgreSQL server,
// made anew so that the server counts the reads of the orders from nothing:
// 300 customers, 3,000 orders, the orders indexed by customer. Each test
// names its own tables (PREFIX_customers, PREFIX_orders): test shards run at
// once against the one server.
ToolResult MakePostgresOrders(const PostgresServer& pg, const QString& prefix)
{
  return pg.Psql(
      QStringLiteral(
          "DROP TABLE IF EXISTS %1_customers, %1_orders;"
          "CREATE TABLE %1_customers (id int PRIMARY KEY, name text);"
          "CREATE TABLE %1_orders (id int, customer_id int, item text);"
          "INSERT INTO %1_customers SELECT n, 'Customer ' || n FROM generate_series(1, 300) n;"
          "INSERT INTO %1_orders SELECT n, n % 300 + 1, 'item ' || n FROM generate_series(1, 3000) n;"
          "CREATE INDEX ON %1_orders (customer_id); ANALYZE %1_orders;")
          .arg(prefix));
}

// Checks that the report read the orders by the customer's key: one index
// scan per customer, at most one pass over the whole table. The server's
// counts arrive when the report's connections have ended.
void ExpectOrdersReadByKey(const PostgresServer& pg, const QString& prefix)
{
  QByteArray scans;
  for (int i = 0; i < 60; ++i) {
    const ToolResult counts = pg.Psql(
        QStringLiteral(
            "SELECT coalesce(idx_scan, 0) || ' ' || coalesce(seq_tup_read, 0) FROM pg_stat_user_tables "
            "WHERE relname = '%1_orders'")
            .arg(prefix));
    scans = counts.out.trimmed();
    if (scans.split(' ').value(0).toInt() >= 300) break;
    QThread::msleep(500);
  }
  const QList<QByteArray> parts = scans.split(' ');
  ASSERT_EQ(parts.size(), 2) << scans.constData();
  EXPECT_GE(parts[0].toInt(), 300) << scans.constData();
  EXPECT_LE(parts[1].toLongLong(), 3000) << scans.constData();
}

// Checks the prepared texts of the customers and their orders: 300 and
// 3,000, customer 2's ten orders (1, 301, 601, ...) after it.
void ExpectCustomersWithTheirOrders(const QStringList& texts)
{
  EXPECT_EQ(texts.filter(QStringLiteral("Customer ")).size(), 300);
  EXPECT_EQ(texts.filter(QStringLiteral("item ")).size(), 3000);
  const qsizetype second = texts.indexOf(QStringLiteral("Customer 2"));
  ASSERT_GE(second, 0);
  for (int i = 1; i <= 10; ++i) {
    const QString line = texts.value(second + i);
    EXPECT_TRUE(line.startsWith(QStringLiteral("item ")) && line.mid(5).toInt() % 300 == 1)
        << line.toStdString();
  }
  EXPECT_EQ(texts.value(second + 11), QStringLiteral("Customer 3"));
}

TEST_F(DataReport, ADetailTableReadsOnlyTheRecordsOfItsMastersKey)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  const ToolResult made = MakePostgresOrders(pg, QStringLiteral("dt_dbx"));
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();

  TvlxDBXQuery* customers =
      AddQuery(QStringLiteral("QPSQL"),
               {QStringLiteral("Database=") + pg.Database, QStringLiteral("HostName=") + pg.Host,
                QStringLiteral("Port=") + pg.Port, QStringLiteral("User_Name=") + pg.User,
                QStringLiteral("Password=")},
               QStringLiteral("SELECT id, name FROM dt_dbx_customers ORDER BY id"));
  auto* orders = new TvlxDBXTable(Database->Parent());
  orders->SetName(QStringLiteral("Orders"));
  orders->SetUserName(QStringLiteral("Orders"));
  orders->SetDatabase(Database);
  orders->SetTableName(QStringLiteral("dt_dbx_orders"));
  orders->SetMaster(customers);
  orders->SetMasterFields(QStringLiteral("customer_id=id"));
  Report->DataSets()->Add(orders);
  AddBand(customers, QStringLiteral("[Query.\"name\"]"));
  AddDetailBand(orders, QStringLiteral("[Orders.\"item\"]"));

  ExpectCustomersWithTheirOrders(PreparedTexts());
  Report.reset();
  ExpectOrdersReadByKey(pg, QStringLiteral("dt_dbx"));
}

// The other families that reach a server read their detail tables by the
// master's key as well: ADO through psqlODBC and a BDE alias on the
// PostgreSQL driver.
TEST_F(DataReport, AdoAndBdeDetailTablesReadOnlyTheRecordsOfTheirMastersKey)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  ASSERT_FALSE(Env("ODBCSYSINI").isEmpty()) << "no ODBC configuration: run the tests through scripts/test.sh";
  struct Case {
    const char* Family;
    // The family's customers query and orders table on the data page.
    std::function<std::pair<TvlxCustomQuery*, TvlxCustomTable*>(TvlxDataPage*)> Build;
  };
  const std::vector<Case> cases = {
      {"ADO",
       [&](TvlxDataPage* page) {
         auto* db = new TvlxADODatabase(page);
         db->SetName(QStringLiteral("ADODatabase1"));
         db->SetLoginPrompt(false);
         db->SetDatabaseName(
             QStringLiteral("Provider=MSDASQL;Data Source=velmora_pg;User ID=%1;Password=").arg(pg.User));
         auto* customers = new TvlxADOQuery(page);
         customers->SetDatabase(db);
         auto* orders = new TvlxADOTable(page);
         orders->SetDatabase(db);
         return std::pair<TvlxCustomQuery*, TvlxCustomTable*>(customers, orders);
       }},
      {"BDE",
       [&](TvlxDataPage* page) {
         QFile aliases(TSession::AliasFileName());
         QDir().mkpath(QFileInfo(aliases).absolutePath());
         EXPECT_TRUE(aliases.open(QIODevice::WriteOnly));
         aliases.write(QStringLiteral("[DetailSales]\nDriver=QPSQL\nDatabase=%1\nHostName=%2\nPort=%3\n"
                                      "User_Name=%4\n")
                           .arg(pg.Database, pg.Host, pg.Port, pg.User)
                           .toUtf8());
         aliases.close();
         auto* customers = new TvlxBDEQuery(page);
         customers->SetDatabaseName(QStringLiteral("DetailSales"));
         auto* orders = new TvlxBDETable(page);
         orders->SetDatabaseName(QStringLiteral("DetailSales"));
         return std::pair<TvlxCustomQuery*, TvlxCustomTable*>(customers, orders);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Family);
    TearDown();
    SetUp();
    const ToolResult made = MakePostgresOrders(pg, QStringLiteral("dt_odbc"));
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    auto* page = new TvlxDataPage(Report.get());
    page->SetName(QStringLiteral("Data"));
    const auto [customers, orders] = c.Build(page);
    AddCustomersAndOrders(customers, orders,
                          QStringLiteral("SELECT id, name FROM dt_odbc_customers ORDER BY id"),
                          QStringLiteral("dt_odbc_orders"), QStringLiteral("customer_id=id"),
                          QStringLiteral("name"), QStringLiteral("item"));
    ExpectCustomersWithTheirOrders(PreparedTexts());
    Report.reset();
    ExpectOrdersReadByKey(pg, QStringLiteral("dt_odbc"));
  }
}

// InterBase on embedded Firebird: the engine's own counts of the
// connection's reads show the orders read by their index, never whole.
TEST_F(DataReport, FirebirdDetailTableReadsOnlyTheRecordsOfItsMastersKey)
{
  const QString dir = Env("VELMORA_TEST_FB_DIR");
  ASSERT_TRUE(Env("VELMORA_TEST_FB_ERROR").isEmpty()) << Env("VELMORA_TEST_FB_ERROR").toStdString();
  ASSERT_FALSE(dir.isEmpty()) << "no Firebird for the tests: run them through scripts/test.sh";
  const QString file =
      QDir(dir).filePath(QStringLiteral("detail-%1.fdb").arg(QCoreApplication::applicationPid()));
  QFile::remove(file);
  const QString script =
      QStringLiteral(
          "CREATE DATABASE '%1' USER 'SYSDBA';\n"
          "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40));\n"
          "CREATE TABLE orders (id INTEGER, customer_id INTEGER, item VARCHAR(40));\n"
          "COMMIT;\nSET TERM ^;\nEXECUTE BLOCK AS DECLARE n INTEGER = 1; BEGIN\n"
          "WHILE (n <= 300) DO BEGIN INSERT INTO customers VALUES (:n, 'Customer ' || :n); "
          "n = n + 1; END\n"
          "n = 1; WHILE (n <= 3000) DO BEGIN INSERT INTO orders VALUES (:n, MOD(:n, 300) + 1, "
          "'item ' || :n); n = n + 1; END\nEND^\nSET TERM ;^\nCOMMIT;\n"
          "CREATE INDEX orders_customer ON orders (customer_id);\nCOMMIT;\n")
          .arg(file);
  const ToolResult made = runTool(QStringLiteral("isql-fb"), {QStringLiteral("-q")}, script.toUtf8());
  ASSERT_EQ(made.exitCode, 0) << made.err.constData() << made.out.constData();
  auto* page = new TvlxDataPage(Report.get());
  page->SetName(QStringLiteral("Data"));
  auto* db = new TvlxIBXDatabase(page);
  db->SetName(QStringLiteral("IBXDatabase1"));
  db->SetLoginPrompt(false);
  db->SetDatabaseName(file);
  TStringList params;
  params.SetText(QStringLiteral("user_name=SYSDBA\r\npassword="));
  db->SetParams(&params);
  auto* customers = new TvlxIBXQuery(page);
  customers->SetDatabase(db);
  auto* orders = new TvlxIBXTable(page);
  orders->SetDatabase(db);
  AddCustomersAndOrders(customers, orders, QStringLiteral("SELECT id, name FROM customers ORDER BY id"),
                        QStringLiteral("ORDERS"), QStringLiteral("CUSTOMER_ID=ID"), QStringLiteral("NAME"),
                        QStringLiteral("ITEM"));
  ExpectCustomersWithTheirOrders(PreparedTexts());

  // The reads of this connection so far, in its transaction.
  TIBQuery reads;
  reads.SetDatabase(db->Database());
  reads.SQL().SetText(
      QStringLiteral("SELECT r.MON$RECORD_SEQ_READS, r.MON$RECORD_IDX_READS FROM MON$ATTACHMENTS a "
                     "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = a.MON$STAT_ID "
                     "WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
  reads.Open();
  const qint64 sequential = reads.Fields().Fields(0)->AsLargeInt();
  const qint64 indexed = reads.Fields().Fields(1)->AsLargeInt();
  reads.Close();
  // Every order by the index; what is read whole (the customers, the
  // catalog) is less than one pass over the orders, which reading the table
  // for every customer would make 300 times.
  EXPECT_GE(indexed, 3000);
  EXPECT_LT(sequential, 3000);
  Report.reset();
  QFile::remove(file);
}

// ADO on the SQLite ODBC driver: the master query steps through its rows
// (the driver is asked to, instead of reading the whole result first)
// while the detail table runs a statement of its own on the same
// connection for every master row. Every master row still comes, each with
// its details, well past the first batch of rows the master read.
TEST_F(DataReport, AdoOnSqliteKeepsEveryMasterRowWhileItsDetailsAreRead)
{
  ASSERT_FALSE(Env("ODBCSYSINI").isEmpty()) << "no ODBC configuration: run the tests through scripts/test.sh";
  constexpr int kCustomers = 1100;
  const QString file = MakeSqlite(
      QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT);\n"
                     "CREATE TABLE orders (customer_id INTEGER, item TEXT);\n"
                     "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < %1)\n"
                     "INSERT INTO customers SELECT n, 'Customer ' || n FROM c;\n"
                     "INSERT INTO orders SELECT id, 'item ' || id FROM customers;\n"
                     "CREATE INDEX orders_customer ON orders (customer_id);\n")
          .arg(kCustomers)
          .toUtf8());
  auto* page = new TvlxDataPage(Report.get());
  page->SetName(QStringLiteral("Data"));
  auto* db = new TvlxADODatabase(page);
  db->SetName(QStringLiteral("ADODatabase1"));
  db->SetLoginPrompt(false);
  db->SetDatabaseName(
      QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver=SQLite3;Database=%1\"").arg(file));
  auto* customers = new TvlxADOQuery(page);
  customers->SetDatabase(db);
  auto* orders = new TvlxADOTable(page);
  orders->SetDatabase(db);
  AddCustomersAndOrders(customers, orders, QStringLiteral("SELECT id, name FROM customers ORDER BY id"),
                        QStringLiteral("orders"), QStringLiteral("customer_id=id"), QStringLiteral("name"),
                        QStringLiteral("item"));

  const QStringList texts = PreparedTexts();
  ASSERT_EQ(texts.size(), 2 * kCustomers);
  for (int n = 1; n <= kCustomers; ++n) {
    if (texts[2 * (n - 1)] == QStringLiteral("Customer %1").arg(n) &&
        texts[2 * n - 1] == QStringLiteral("item %1").arg(n))
      continue;
    ADD_FAILURE() << "customer " << n << ": " << texts[2 * (n - 1)].toStdString() << " / "
                  << texts[2 * n - 1].toStdString();
    break;
  }
}

// A table's name is looked up on the server once while connected (a detail
// table reopens for every master record), and again once a statement may
// have changed the tables, or after connecting again.
TEST_F(DataReport, TableNamesAreLookedUpAgainAfterAStatementThatMayChangeTables)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  const QString create =
      QStringLiteral("DROP TABLE IF EXISTS \"Dt_Named\"; CREATE TABLE \"Dt_Named\" (id int);");
  const ToolResult made = pg.Psql(create);
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();
  TSQLConnection connection;
  connection.SetDriverName(QStringLiteral("QPSQL"));
  connection.SetHostName(pg.Host);
  connection.SetPort(pg.Port.toInt());
  connection.SetDatabaseName(pg.Database);
  connection.SetUserName(pg.User);
  connection.Open();
  const QString folded = QStringLiteral("\"dt_named\"");
  const QString exact = QStringLiteral("\"Dt_Named\"");
  EXPECT_EQ(connection.TableIdentifier(QStringLiteral("Dt_Named")), exact);
  TSQLTable table(nullptr);
  table.SetSQLConnection(&connection);
  table.SetTableName(QStringLiteral("Dt_Named"));
  table.DeleteTable();
  EXPECT_EQ(connection.TableIdentifier(QStringLiteral("Dt_Named")), folded);
  // Made by another connection: found after connecting again.
  const ToolResult remade = pg.Psql(create);
  ASSERT_EQ(remade.exitCode, 0) << remade.err.constData();
  connection.Close();
  connection.Open();
  EXPECT_EQ(connection.TableIdentifier(QStringLiteral("Dt_Named")), exact);
  table.DeleteTable();
  connection.Close();
}

}  // namespace
}  // namespace velmora::test
