// A report that pulls its data from a database: the list report over a
// dbExpress query on a SQLite table of N rows (made by the sqlite3 tool),
// read forward through the query's buffered cursor and prepared into pages
// with UseFileCache on. Prints rows per second from the database into
// prepared pages and the peak resident memory of a fresh process per size:
// for a forward walk the memory stays bounded by the query's buffer and the
// page cache, not by the table's size.
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/ListReport.h"
#include "data/vlxDBXComponents.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

bool MakeTable(const QString& file, int rows)
{
  QProcess sqlite;
  sqlite.start(QStringLiteral("sqlite3"), {file});
  sqlite.write(
      QStringLiteral("CREATE TABLE list (ID INTEGER, NAME TEXT, CITY TEXT, GRP INTEGER, AMOUNT REAL);\n"
                     "WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < %1)\n"
                     "INSERT INTO list SELECT n + 1, 'Customer ' || (n + 1), 'City ' || (n % 37), n / 50,\n"
                     "  (n % 1000) / 10.0 FROM c;\n")
          .arg(rows - 1)
          .toUtf8());
  sqlite.closeWriteChannel();
  return sqlite.waitForFinished(-1) && sqlite.exitCode() == 0;
}

void run(int rows, int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  LibraryStartup();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("list.db"));
  if (!MakeTable(file, rows)) {
    std::printf("%8d rows: cannot make the table with sqlite3\n", rows);
    return;
  }
  {
    TvlxReport report;
    auto* data = new TvlxDataPage(&report);
    data->SetName(QStringLiteral("Data1"));
    auto* database = new TvlxDBXDatabase(data);
    database->SetName(QStringLiteral("Database1"));
    database->SetDriverName(QStringLiteral("QSQLITE"));
    TStringList params;
    params.Add(QStringLiteral("Database=") + file);
    database->SetParams(&params);
    auto* query = new TvlxDBXQuery(data);
    query->SetName(QStringLiteral("Query1"));
    query->SetUserName(QStringLiteral("Data"));
    query->SetDatabase(database);
    TStringList sql;
    sql.SetText(
        QStringLiteral("SELECT ID, NAME, CITY, GRP, AMOUNT FROM list WHERE ID >= :FIRST ORDER BY ID"));
    query->SetSQL(&sql);
    query->ParamByName(QStringLiteral("FIRST"))->SetExpression(QStringLiteral("1"));
    report.DataSets()->Add(query);
    BuildListPage(report);

    PrepareAndMeasure(report, rows, "rows");
  }
  LibraryShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  // A size on the command line runs only that size, in this process.
  if (argc > 1 && std::atoi(argv[1]) > 0) {
    run(std::atoi(argv[1]), 1, argv);
    return 0;
  }
  return RunEachSize({10000, 100000, 1000000}, [&](int rows) { run(rows, argc, argv); });
}
