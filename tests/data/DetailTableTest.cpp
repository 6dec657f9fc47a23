// A detail table linked to its master by fields reads the records of each
// master key only, found by the server's index, instead of the whole table
// for every master record.
#include <QThread>

#include "DataFixture.h"
#include "data/vlxADOComponents.h"

namespace velmora::test {
namespace {

TEST_F(DataReport, ADetailTableReadsOnlyTheRecordsOfItsMastersKey)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  const ToolResult made = pg.Psql(QStringLiteral(
      "DROP TABLE IF EXISTS dt_customers, dt_orders;"
      "CREATE TABLE dt_customers (id int PRIMARY KEY, name text);"
      "CREATE TABLE dt_orders (id int, customer_id int, item text);"
      "INSERT INTO dt_customers SELECT n, 'Customer ' || n FROM generate_series(1, 300) n;"
      "INSERT INTO dt_orders SELECT n, n % 300 + 1, 'item ' || n FROM generate_series(1, 3000) n;"
      "CREATE INDEX ON dt_orders (customer_id); ANALYZE dt_orders;"));
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();

  TvlxDBXQuery* customers =
      AddQuery(QStringLiteral("QPSQL"),
               {QStringLiteral("Database=") + pg.Database, QStringLiteral("HostName=") + pg.Host,
                QStringLiteral("Port=") + pg.Port, QStringLiteral("User_Name=") + pg.User,
                QStringLiteral("Password=")},
               QStringLiteral("SELECT id, name FROM dt_customers ORDER BY id"));
  auto* orders = new TvlxDBXTable(Database->Parent());
  orders->SetName(QStringLiteral("Orders"));
  orders->SetUserName(QStringLiteral("Orders"));
  orders->SetDatabase(Database);
  orders->SetTableName(QStringLiteral("dt_orders"));
  orders->SetMaster(customers);
  orders->SetMasterFields(QStringLiteral("customer_id=id"));
  Report->DataSets()->Add(orders);
  AddBand(customers, QStringLiteral("[Query.\"name\"]"));
  AddDetailBand(orders, QStringLiteral("[Orders.\"item\"]"));

  const QStringList texts = PreparedTexts();
  EXPECT_EQ(texts.filter(QStringLiteral("Customer ")).size(), 300);
  EXPECT_EQ(texts.filter(QStringLiteral("item ")).size(), 3000);
  // Customer 2's ten orders (1, 301, 601, ...) follow it.
  const qsizetype second = texts.indexOf(QStringLiteral("Customer 2"));
  ASSERT_GE(second, 0);
  for (int i = 1; i <= 10; ++i) {
    const QString line = texts.value(second + i);
    EXPECT_TRUE(line.startsWith(QStringLiteral("item ")) && line.mid(5).toInt() % 300 == 1)
        << line.toStdString();
  }
  EXPECT_EQ(texts.value(second + 11), QStringLiteral("Customer 3"));

  // The server's counts arrive when the connection ends.
  Report.reset();
  QByteArray scans;
  for (int i = 0; i < 60; ++i) {
    const ToolResult counts = pg.Psql(QStringLiteral(
        "SELECT coalesce(idx_scan, 0) || ' ' || coalesce(seq_tup_read, 0) FROM pg_stat_user_tables "
        "WHERE relname = 'dt_orders'"));
    scans = counts.out.trimmed();
    if (scans.split(' ').value(0).toInt() >= 300) break;
    QThread::msleep(500);
  }
  const QList<QByteArray> parts = scans.split(' ');
  ASSERT_EQ(parts.size(), 2) << scans.constData();
  // One index scan per customer; at most one pass over the whole table.
  EXPECT_GE(parts[0].toInt(), 300) << scans.constData();
  EXPECT_LE(parts[1].toLongLong(), 3000) << scans.constData();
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
  customers->SetName(QStringLiteral("ADOQuery1"));
  customers->SetUserName(QStringLiteral("Customers"));
  customers->SetDatabase(db);
  TStringList sql;
  sql.SetText(QStringLiteral("SELECT id, name FROM customers ORDER BY id"));
  customers->SetSQL(&sql);
  auto* orders = new TvlxADOTable(page);
  orders->SetName(QStringLiteral("ADOTable1"));
  orders->SetUserName(QStringLiteral("Orders"));
  orders->SetDatabase(db);
  orders->SetTableName(QStringLiteral("orders"));
  orders->SetMaster(customers);
  orders->SetMasterFields(QStringLiteral("customer_id=id"));
  Report->DataSets()->Add(customers);
  Report->DataSets()->Add(orders);
  AddBand(customers, QStringLiteral("[Customers.\"name\"]"));
  AddDetailBand(orders, QStringLiteral("[Orders.\"item\"]"));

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

}  // namespace
}  // namespace velmora::test
