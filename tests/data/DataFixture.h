// The fixture of the database tests: the library started as a host starts
// it, a report with a data page holding a dbExpress database and query over
// a database the test makes, and a master data band that prints a field.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "adapter/vlxLibrary.h"
#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxPropertyEditor.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "data/vlxDBXComponents.h"
#include "support/TestSupport.h"

namespace velmora::test {

// A variable of the test run's environment.
QString Env(const char* Name);
// The template text of a report.
QByteArray TemplateText(TvlxReport& Report);
// The editor the object inspector makes for a property, and the values it
// offers.
std::unique_ptr<TvlxPropertyEditor> EditorOf(TPersistent* Component, const char* Property);
QStringList EditorValues(TvlxPropertyEditor& Editor);

// Where the tests' PostgreSQL server listens (scripts/postgres-test-server.sh);
// empty with the reason when there is none.
struct PostgresServer {
  QString Host, Port, User, Database, Error;
  static PostgresServer FromEnvironment();
  // psql on the server; its output.
  ToolResult Psql(const QString& Sql) const;
};

class DataReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vlxLibraryStartup(); }

  void SetUp() override
  {
    ASSERT_TRUE(Dir.isValid());
    Report = std::make_unique<TvlxReport>(nullptr);
    Report->EngineOptions()->SetNewSilentMode(simSilent);
    // The objects stay what they are across runs (the tests hold them).
    Report->EngineOptions()->SetDestroyForms(false);
  }
  void TearDown() override { Report.reset(); }

  // A SQLite database made by the sqlite3 tool from `Script`; its path.
  QString MakeSqlite(const QByteArray& Script);
  // A data page with a database object on the driver and parameters given,
  // and a query "Query1" (user name "Query") with that SQL.
  TvlxDBXQuery* AddQuery(const QString& Driver, const QStringList& Params, const QString& Sql);
  // Another query on the page of Database, joined to the report's datasets.
  TvlxDBXQuery* AddDatabaseQuery(const QString& Name, const QString& UserName, const QString& Sql);
  TvlxDBXQuery* AddSqliteQuery(const QString& File, const QString& Sql)
  {
    return AddQuery(QStringLiteral("QSQLITE"), {QStringLiteral("Database=") + File}, Sql);
  }
  // A report page whose master data band prints `Text` per record of `DataSet`.
  void AddBand(TvlxDataSet* DataSet, const QString& Text);
  // Under AddBand's master band, a detail band that prints `Text` per record of `DataSet`.
  void AddDetailBand(TvlxDataSet* DataSet, const QString& Text);
  // Customers by `Sql` (user name "Customers") and their orders from `Table`
  // linked by `MasterFields` (user name "Orders"), both of one family, joined
  // to the report's datasets: a master band prints `NameField` of each
  // customer, a detail band `ItemField` of each of its orders.
  void AddCustomersAndOrders(TvlxCustomQuery* Customers, TvlxCustomTable* Orders, const QString& Sql,
                             const QString& Table, const QString& MasterFields, const QString& NameField,
                             const QString& ItemField);
  // Prepares the report and returns the text of its pages' memos, one per line.
  QStringList PreparedTexts();

  QTemporaryDir Dir;
  std::unique_ptr<TvlxReport> Report;
  TvlxDBXDatabase* Database = nullptr;
  TvlxReportPage* ReportPage = nullptr;  // AddBand's
};

}  // namespace velmora::test
