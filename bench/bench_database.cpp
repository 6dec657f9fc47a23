// A report that pulls its data from a database, in each connection family:
// the list report over a query of N rows (SQLite direct through dbExpress,
// a BDE alias and ADO over the SQLite ODBC driver; PostgreSQL direct and
// over ODBC; embedded Firebird through InterBase), read forward through the
// query's buffered cursor (dbExpress: the client data set over the query),
// prepared into pages with UseFileCache on and exported to a PDF file.
// Prints rows per second of preparing and from the data to the PDF file (by
// wall and by CPU time) and the peak resident memory of a fresh process per
// size: the buffers and the page cache are bounded, and so is the memory
// part of the records dbExpress's client data set keeps of the query's
// result (the rest goes to a temporary file). The SQLite ODBC driver reads
// the whole result of a statement with parameters, as this one has, and
// embedded Firebird sorts the result in the process. "detail" runs a
// master-detail report instead: 300 customers, each
// with its orders from a detail table linked by master fields (3,035
// orders in all), and prints its time by the clock and by CPU time.
//
//   bench_database [rows|detail] [dbx|bde|ado|pg|pgodbc|ibx]
//
// The PostgreSQL, ODBC and Firebird families need the servers of the test
// run (scripts/postgres-test-server.sh, odbc-test-setup.sh and
// firebird-test-server.sh sourced into the shell).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "bench/ListReport.h"
#include "data/vlxADOComponents.h"
#include "data/vlxBDEComponents.h"
#include "data/vlxDBXComponents.h"
#include "data/vlxIBXComponents.h"
#include "export/pdf/vlxExportPDF.h"
#include "platform/data/DBTables.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

QString Env(const char* Name)
{
  return qEnvironmentVariable(Name);
}

bool RunTool(const QString& Program, const QStringList& Arguments, const QString& Input)
{
  QProcess tool;
  tool.start(Program, Arguments);
  tool.write(Input.toUtf8());
  tool.closeWriteChannel();
  const bool ok = tool.waitForFinished(-1) && tool.exitCode() == 0;
  if (!ok) std::printf("%s: %s\n", qPrintable(Program), tool.readAllStandardError().constData());
  return ok;
}

// The statements that make the tables: the list of `Rows` rows, and the
// customers and orders of the master-detail report.
QString SqlScript(int Rows, const QString& Family)
{
  const bool firebird = Family == QLatin1String("ibx");
  const QString text = firebird ? QStringLiteral("VARCHAR(40)") : QStringLiteral("TEXT");
  const QString real = firebird ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
  QString script = QStringLiteral(
                       "CREATE TABLE benchlist (ID INTEGER, NAME %1, CITY %1, GRP INTEGER, AMOUNT %2);\n"
                       "CREATE TABLE customers (ID INTEGER PRIMARY KEY, NAME %1);\n"
                       "CREATE TABLE orders (ID INTEGER, CUSTNO INTEGER, ITEM %1);\n")
                       .arg(text, real);
  if (firebird)
    return script +
           QStringLiteral(
               "COMMIT;\nSET TERM ^;\nEXECUTE BLOCK AS DECLARE n INTEGER = 0; BEGIN\n"
               "WHILE (n < %1) DO BEGIN INSERT INTO benchlist VALUES (:n + 1, 'Customer ' || (:n + 1), "
               "'City ' || MOD(:n, 37), :n / 50, MOD(:n, 1000) / 10.0); n = n + 1; END\n"
               "n = 0; WHILE (n < 300) DO BEGIN INSERT INTO customers VALUES (:n + 1, 'Customer ' || "
               "(:n + 1)); n = n + 1; END\n"
               "n = 0; WHILE (n < 3035) DO BEGIN INSERT INTO orders VALUES (:n + 1, MOD(:n, 300) + 1, "
               "'item ' || (:n + 1)); n = n + 1; END\nEND^\nSET TERM ;^\nCOMMIT;\n"
               "CREATE INDEX orders_custno ON orders (CUSTNO);\nCOMMIT;\n")
               .arg(Rows);
  const QString series = Family == QLatin1String("pg") || Family == QLatin1String("pgodbc")
                             ? QStringLiteral("(SELECT generate_series(0, %1 - 1) AS n) c")
                             : QStringLiteral(
                                   "(WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE "
                                   "n + 1 < %1) SELECT n FROM s) c");
  return script +
         QStringLiteral(
             "INSERT INTO benchlist SELECT n + 1, 'Customer ' || (n + 1), 'City ' || (n % 37), n / 50, "
             "(n % 1000) / 10.0 FROM %1;\n")
             .arg(series.arg(Rows)) +
         QStringLiteral("INSERT INTO customers SELECT n + 1, 'Customer ' || (n + 1) FROM %1;\n")
             .arg(series.arg(300)) +
         QStringLiteral("INSERT INTO orders SELECT n + 1, n % 300 + 1, 'item ' || (n + 1) FROM %1;\n")
             .arg(series.arg(3035)) +
         QStringLiteral("CREATE INDEX orders_custno ON orders (CUSTNO);\n");
}

// Makes the tables for the family; the database's name ("" on failure).
QString MakeTables(const QString& Family, int Rows, const QString& Dir)
{
  if (Family == QLatin1String("pg") || Family == QLatin1String("pgodbc")) {
    const QStringList login{QStringLiteral("-h"),
                            Env("VELMORA_TEST_PG_HOST"),
                            QStringLiteral("-p"),
                            Env("VELMORA_TEST_PG_PORT"),
                            QStringLiteral("-U"),
                            Env("VELMORA_TEST_PG_USER"),
                            QStringLiteral("-d"),
                            Env("VELMORA_TEST_PG_DATABASE"),
                            QStringLiteral("-q"),
                            QStringLiteral("-v"),
                            QStringLiteral("ON_ERROR_STOP=1")};
    const QString script = QStringLiteral("DROP TABLE IF EXISTS benchlist, customers, orders;\n") +
                           SqlScript(Rows, Family) + QStringLiteral("ANALYZE;\n");
    return RunTool(QStringLiteral("psql"), login, script) ? Env("VELMORA_TEST_PG_DATABASE") : QString();
  }
  if (Family == QLatin1String("ibx")) {
    const QString file =
        QDir(Env("VELMORA_TEST_FB_DIR")).filePath(QStringLiteral("bench-%1.fdb").arg(getpid()));
    QFile::remove(file);
    const QString script =
        QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA';\n").arg(file) + SqlScript(Rows, Family);
    return RunTool(QStringLiteral("isql-fb"), {QStringLiteral("-q")}, script) ? file : QString();
  }
  const QString file = QDir(Dir).filePath(QStringLiteral("list.db"));
  return RunTool(QStringLiteral("sqlite3"), {file}, SqlScript(Rows, Family)) ? file : QString();
}

// A query of the family on the database, named `Name` ("Data" for the
// report); `database` is the family's database object, made by the first.
TvlxCustomQuery* AddQuery(TvlxDataPage* Data, TComponent*& database, const QString& Family,
                          const QString& Database, const QString& Name, const QString& Sql)
{
  TvlxCustomQuery* query = nullptr;
  if (Family == QLatin1String("dbx") || Family == QLatin1String("pg")) {
    auto* db = static_cast<TvlxDBXDatabase*>(database);
    if (!db) {
      db = new TvlxDBXDatabase(Data);
      db->SetName(QStringLiteral("Database1"));
      TStringList params;
      if (Family == QLatin1String("pg")) {
        db->SetDriverName(QStringLiteral("QPSQL"));
        params.SetText(QStringLiteral("Database=%1\r\nHostName=%2\r\nPort=%3\r\nUser_Name=%4\r\nPassword=")
                           .arg(Database, Env("VELMORA_TEST_PG_HOST"), Env("VELMORA_TEST_PG_PORT"),
                                Env("VELMORA_TEST_PG_USER")));
      } else {
        db->SetDriverName(QStringLiteral("QSQLITE"));
        params.Add(QStringLiteral("Database=") + Database);
      }
      db->SetParams(&params);
      database = db;
    }
    auto* q = new TvlxDBXQuery(Data);
    q->SetDatabase(db);
    query = q;
  } else if (Family == QLatin1String("ado") || Family == QLatin1String("pgodbc")) {
    auto* db = static_cast<TvlxADODatabase*>(database);
    if (!db) {
      db = new TvlxADODatabase(Data);
      db->SetName(QStringLiteral("Database1"));
      db->SetLoginPrompt(false);
      db->SetDatabaseName(
          Family == QLatin1String("ado")
              ? QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver=SQLite3;Database=%1\"")
                    .arg(Database)
              : QStringLiteral("Provider=MSDASQL;Data Source=velmora_pg;User ID=%1;Password=")
                    .arg(Env("VELMORA_TEST_PG_USER")));
      database = db;
    }
    auto* q = new TvlxADOQuery(Data);
    q->SetDatabase(db);
    q->SetCommandTimeout(0);
    query = q;
  } else if (Family == QLatin1String("ibx")) {
    auto* db = static_cast<TvlxIBXDatabase*>(database);
    if (!db) {
      db = new TvlxIBXDatabase(Data);
      db->SetName(QStringLiteral("Database1"));
      db->SetLoginPrompt(false);
      db->SetDatabaseName(Database);
      TStringList params;
      params.SetText(QStringLiteral("user_name=SYSDBA\r\npassword="));
      db->SetParams(&params);
      database = db;
    }
    auto* q = new TvlxIBXQuery(Data);
    q->SetDatabase(db);
    query = q;
  } else {
    QFile aliases(TSession::AliasFileName());
    QDir().mkpath(QFileInfo(aliases).absolutePath());
    if (aliases.open(QIODevice::WriteOnly))
      aliases.write(QStringLiteral("[BenchList]\nDriver=QSQLITE\nDatabase=%1\n").arg(Database).toUtf8());
    auto* q = new TvlxBDEQuery(Data);
    q->SetDatabaseName(QStringLiteral("BenchList"));
    query = q;
  }
  query->SetName(Name + QStringLiteral("Query"));
  query->SetUserName(Name);
  TStringList sql;
  sql.SetText(Sql);
  query->SetSQL(&sql);
  return query;
}

// The table of the family, linked like the query's database.
TvlxCustomTable* AddTable(TvlxDataPage* Data, TvlxCustomQuery* Like, const QString& Table)
{
  TvlxCustomTable* table = nullptr;
  if (auto* q = dynamic_cast<TvlxDBXQuery*>(Like)) {
    auto* t = new TvlxDBXTable(Data);
    t->SetDatabase(q->Database());
    table = t;
  } else if (auto* q = dynamic_cast<TvlxADOQuery*>(Like)) {
    auto* t = new TvlxADOTable(Data);
    t->SetDatabase(q->Database());
    table = t;
  } else if (auto* q = dynamic_cast<TvlxIBXQuery*>(Like)) {
    auto* t = new TvlxIBXTable(Data);
    t->SetDatabase(q->Database());
    table = t;
  } else {
    auto* t = new TvlxBDETable(Data);
    t->SetDatabaseName(QStringLiteral("BenchList"));
    table = t;
  }
  table->SetName(QStringLiteral("OrdersTable"));
  table->SetUserName(QStringLiteral("Orders"));
  table->SetTableName(Table);
  return table;
}

void run(int rows, bool detail, const QString& family, int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  LibraryStartup();
  QTemporaryDir dir;
  const QString database = MakeTables(family, detail ? 1 : rows, dir.path());
  if (database.isEmpty()) {
    std::printf("%s: cannot make the tables\n", qPrintable(family));
    return;
  }
  {
    TvlxReport report;
    auto* data = new TvlxDataPage(&report);
    data->SetName(QStringLiteral("Data1"));
    TComponent* connection = nullptr;
    if (!detail) {
      TvlxCustomQuery* query = AddQuery(
          data, connection, family, database, QStringLiteral("Data"),
          QStringLiteral("SELECT ID, NAME, CITY, GRP, AMOUNT FROM benchlist WHERE ID >= :FIRST ORDER BY ID"));
      query->ParamByName(QStringLiteral("FIRST"))->SetDataType(ftInteger);
      query->ParamByName(QStringLiteral("FIRST"))->SetExpression(QStringLiteral("1"));
      report.DataSets()->Add(query);
      BuildListPage(report);
      std::printf("%-7s", qPrintable(family));
      const double cpuBefore = ProcessCpuSeconds();
      QElapsedTimer timer;
      timer.start();
      PrepareAndMeasure(report, rows, "rows");
      TvlxPDFExport pdf(nullptr);
      pdf.SetFileName(dir.filePath(QStringLiteral("bench.pdf")));
      pdf.SetShowDialog(false);
      pdf.SetShowProgress(false);
      const bool exported = report.Export(&pdf);
      const double seconds = timer.elapsed() / 1000.0;
      const double cpu = ProcessCpuSeconds() - cpuBefore;
      std::printf(
          "%-7s%8d rows to PDF: %s in %.2f s (CPU %.2f s, %8.0f rows per CPU second), %lld bytes, "
          "peak RSS %ld MB\n",
          qPrintable(family), rows, exported ? "exported" : "FAILED", seconds, cpu, rows / qMax(cpu, 1e-6),
          qlonglong(QFileInfo(pdf.FileName()).size()), PeakResidentMB());
      if (!exported) std::printf("%s\n", qPrintable(report.Errors()->Text()));
    } else {
      TvlxCustomQuery* customers = AddQuery(data, connection, family, database, QStringLiteral("Customers"),
                                            QStringLiteral("SELECT ID, NAME FROM customers ORDER BY ID"));
      // Firebird keeps the unquoted name in capitals.
      TvlxCustomTable* orders =
          AddTable(data, customers,
                   family == QLatin1String("ibx") ? QStringLiteral("ORDERS") : QStringLiteral("orders"));
      orders->SetMaster(customers);
      orders->SetMasterFields(QStringLiteral("CUSTNO=ID"));
      report.DataSets()->Add(customers);
      report.DataSets()->Add(orders);
      report.EngineOptions()->SetUseFileCache(true);
      report.EngineOptions()->SetDestroyForms(false);
      auto* page = new TvlxReportPage(&report);
      page->SetName(QStringLiteral("Page1"));
      auto* master = ListBand<TvlxMasterData>(page, QStringLiteral("MasterData1"), 20, 20);
      master->SetDataSetName(QStringLiteral("Customers"));
      ListMemo(master, QStringLiteral("Memo1"), QStringLiteral("[Customers.\"NAME\"]"), 0, 300);
      auto* items = ListBand<TvlxDetailData>(page, QStringLiteral("DetailData1"), 60, 20);
      items->SetDataSetName(QStringLiteral("Orders"));
      ListMemo(items, QStringLiteral("Memo2"), QStringLiteral("[Orders.\"ITEM\"]"), 20, 300);
      const double cpuBefore = ProcessCpuSeconds();
      QElapsedTimer timer;
      timer.start();
      const bool ok = report.PrepareReport();
      std::printf("%-7s master-detail 300 customers x 3035 orders: %s, %d pages in %.2f s (CPU %.2f s)\n",
                  qPrintable(family), ok ? "prepared" : "FAILED", report.PreviewPages()->Count(),
                  timer.elapsed() / 1000.0, ProcessCpuSeconds() - cpuBefore);
      if (!ok) std::printf("%s\n", qPrintable(report.Errors()->Text()));
    }
  }
  if (family == QLatin1String("ibx")) QFile::remove(database);
  LibraryShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  const QString family = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("dbx");
  if (first == QLatin1String("detail")) {
    run(0, true, family, 1, argv);
    return 0;
  }
  // A size on the command line runs only that size, in this process.
  if (first.toInt() > 0) {
    run(first.toInt(), false, family, 1, argv);
    return 0;
  }
  return RunEachSize({10000, 100000, 1000000}, [&](int rows) { run(rows, false, family, 1, argv); });
}
