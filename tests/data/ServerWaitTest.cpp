// Connections never hang a report: a server that takes the connection and
// never answers is given up at the connection's time-out, in every family,
// and a statement that runs long is stopped when the host stops the report.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <functional>

#include "DataFixture.h"
#include "data/vlxADOComponents.h"
#include "data/vlxBDEComponents.h"
#include "data/vlxIBXComponents.h"
#include "platform/base/Streams.h"
#include "platform/data/DBTables.h"
#include "velmora.h"

namespace velmora::test {
namespace {

// A server on loopback that accepts every connection and never sends a byte.
class SilentServer {
 public:
  SilentServer()
  {
    FProcess.start(QStringLiteral("python3"),
                   {QStringLiteral("-c"), QStringLiteral("import socket, sys\n"
                                                         "s = socket.socket()\n"
                                                         "s.bind(('127.0.0.1', 0))\n"
                                                         "s.listen(16)\n"
                                                         "print(s.getsockname()[1], flush=True)\n"
                                                         "held = []\n"
                                                         "while True:\n"
                                                         "    held.append(s.accept()[0])\n")});
    if (FProcess.waitForReadyRead(30000)) Port = QString::fromLatin1(FProcess.readLine().trimmed());
  }
  ~SilentServer()
  {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }

  QString Port;

 private:
  QProcess FProcess;
};

class ServerWait : public DataReport {
 public:
  TvlxDataPage* Page()
  {
    auto* page = new TvlxDataPage(Report.get());
    page->SetName(QStringLiteral("Data"));
    return page;
  }
  void Use(TvlxCustomQuery* Query, const QString& Sql)
  {
    Query->SetName(QStringLiteral("Query1"));
    Query->SetUserName(QStringLiteral("Query"));
    TStringList sql;
    sql.SetText(Sql);
    Query->SetSQL(&sql);
    Report->DataSets()->Add(Query);
    AddBand(Query, QStringLiteral("[Query.\"n\"]"));
  }
};

TEST_F(ServerWait, EveryFamilyGivesUpOnAServerThatNeverAnswers)
{
  const SilentServer server;
  ASSERT_FALSE(server.Port.isEmpty()) << "python3 did not start the silent server";
  const QString select = QStringLiteral("SELECT 1 AS n");
  struct Case {
    const char* Family;
    // Builds the family's database and query against the silent server,
    // with a connect time-out of 2 s; returns what the error names.
    std::function<QString(ServerWait&, TvlxDataPage*)> Build;
  };
  const std::vector<Case> cases = {
      {"dbExpress",
       [&](ServerWait& t, TvlxDataPage* page) {
         auto* db = new TvlxDBXDatabase(page);
         db->SetName(QStringLiteral("Database1"));
         db->SetDriverName(QStringLiteral("QPSQL"));
         db->SetLoginPrompt(false);
         TStringList params;
         params.SetText(
             QStringLiteral("Database=sales\r\nHostName=127.0.0.1\r\nPort=%1\r\nUser_Name=report\r\n"
                            "Password=secret\r\nConnectTimeout=2")
                 .arg(server.Port));
         db->SetParams(&params);
         auto* query = new TvlxDBXQuery(page);
         query->SetDatabase(db);
         t.Use(query, select);
         return QStringLiteral("sales");
       }},
      {"ADO",
       [&](ServerWait& t, TvlxDataPage* page) {
         auto* db = new TvlxADODatabase(page);
         db->SetName(QStringLiteral("ADODatabase1"));
         db->SetLoginPrompt(false);
         db->SetDatabaseName(QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver={PostgreSQL "
                                            "Unicode};Server=127.0.0.1;Port=%1;Database=sales\";User "
                                            "ID=report;Password=secret;Connect Timeout=2")
                                 .arg(server.Port));
         auto* query = new TvlxADOQuery(page);
         query->SetDatabase(db);
         t.Use(query, select);
         return QStringLiteral("Database=sales");
       }},
      {"InterBase",
       [&](ServerWait& t, TvlxDataPage* page) {
         auto* db = new TvlxIBXDatabase(page);
         db->SetName(QStringLiteral("IBXDatabase1"));
         db->SetLoginPrompt(false);
         db->SetDatabaseName(QStringLiteral("127.0.0.1/%1:/data/sales.fdb").arg(server.Port));
         TStringList params;
         params.SetText(QStringLiteral("user_name=SYSDBA\r\npassword=secret\r\nConnectTimeout=2"));
         db->SetParams(&params);
         auto* query = new TvlxIBXQuery(page);
         query->SetDatabase(db);
         t.Use(query, QStringLiteral("SELECT 1 AS n FROM rdb$database"));
         return QStringLiteral("/data/sales.fdb");
       }},
      {"BDE",
       [&](ServerWait& t, TvlxDataPage* page) {
         QFile aliases(TSession::AliasFileName());
         QDir().mkpath(QFileInfo(aliases).absolutePath());
         EXPECT_TRUE(aliases.open(QIODevice::WriteOnly));
         aliases.write(
             QStringLiteral("[SilentSales]\nDriver=QPSQL\nDatabase=sales\nHostName=127.0.0.1\nPort=%1\n"
                            "User_Name=report\nConnectTimeout=2\n")
                 .arg(server.Port)
                 .toUtf8());
         aliases.close();
         auto* query = new TvlxBDEQuery(page);
         query->SetDatabaseName(QStringLiteral("SilentSales"));
         t.Use(query, select);
         return QStringLiteral("sales");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Family);
    TearDown();
    SetUp();
    const QString named = c.Build(*this, Page());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Report->PrepareReport());
    // Without a time-out the report would wait as long as the server keeps
    // the connection open (here: for ever).
    EXPECT_LT(clock.elapsed(), 60000);
    const QString errors = Report->Errors()->Text();
    EXPECT_TRUE(errors.contains(QStringLiteral("no answer from the server within 2 s")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(named)) << errors.toStdString();
  }
}

// ---- the host stops a long statement through the C API --------------------------------

VlInstance* Stopping = nullptr;
QElapsedTimer StopClock;
int ProgressCalls = 0;

// The user stops the report a second after it began: the statement runs by
// then, and the progress the host sees comes while it waits for it.
int32_t StopOnProgress(int32_t, int32_t Event, int32_t)
{
  if (Event == 13 && Stopping && StopClock.elapsed() >= 1000) {
    ++ProgressCalls;
    StopReport(Stopping);
  }
  return 0;
}

std::string HostErrorText(VlInstance* vl)
{
  std::string text(size_t(GetErrors(vl, nullptr)), '\0');
  GetErrors(vl, text.data());
  return text.c_str();
}

TEST_F(ServerWait, TheHostStopsALongStatementFromItsProgressCallback)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  TvlxDBXQuery* query = AddQuery(QStringLiteral("QPSQL"),
                                 {QStringLiteral("Database=") + pg.Database,
                                  QStringLiteral("HostName=") + pg.Host, QStringLiteral("Port=") + pg.Port,
                                  QStringLiteral("User_Name=") + pg.User, QStringLiteral("Password=")},
                                 QStringLiteral("SELECT 1 AS n FROM pg_sleep(30)"));
  AddBand(query, QStringLiteral("[Query.\"n\"]"));
  TMemoryStream text;
  Report->SaveToStream(text);
  const QByteArray xml(static_cast<const char*>(text.Memory()), int(text.Size()));

  Stopping = Init(StopOnProgress, 41, 0);
  ASSERT_NE(Stopping, nullptr);
  ASSERT_EQ(LoadFromString(Stopping, xml.constData()), 1) << HostErrorText(Stopping);
  ProgressCalls = 0;
  StopClock.start();
  EXPECT_EQ(PrepareReport(Stopping, 0), 0);
  // The statement sleeps for 30 s on the server; stopped, it ends at once.
  EXPECT_LT(StopClock.elapsed(), 20000);
  EXPECT_GE(ProgressCalls, 1);
  const std::string errors = HostErrorText(Stopping);
  EXPECT_NE(errors.find("stopped"), std::string::npos) << errors;
  // The connection is whole: the server ended the statement, and the next
  // one runs.
  EXPECT_EQ(Destroy(Stopping), 1);
  Stopping = nullptr;
  const ToolResult busy =
      pg.Psql(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE query LIKE "
                             "'%pg_sleep(30)%' AND state = 'active' AND pid <> "
                             "pg_backend_pid()"));
  EXPECT_EQ(busy.out.trimmed(), QByteArray("0")) << busy.err.constData();
}

}  // namespace
}  // namespace velmora::test
