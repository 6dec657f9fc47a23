// Connections never hang a report: a server that takes the connection and
// never answers is given up at the connection's time-out, in every family,
// and a statement that runs long is stopped when the host stops the report.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <functional>

#include "DataFixture.h"
#include "core/vlxResources.h"
#include "data/vlxADOComponents.h"
#include "data/vlxBDEComponents.h"
#include "data/vlxIBXComponents.h"
#include "platform/base/Streams.h"
#include "platform/data/DBTables.h"
#include "platform/data/SqlCatalog.h"
#include "preview/vlxPreviewForm.h"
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

// A proxy on loopback to a real server that stops passing anything on,
// either way, once it is told to (Freeze): the server then seems to take
// every request, the cancel request too, and never answer.
class FreezingProxy {
 public:
  FreezingProxy(const QString& Host, const QString& Port)
  {
    FProcess.start(QStringLiteral("python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import socket, sys, threading, time\n"
                                   "frozen = threading.Event()\n"
                                   "def commands():\n"
                                   "    for line in sys.stdin:\n"
                                   "        frozen.set()\n"
                                   "        print('frozen', flush=True)\n"
                                   "threading.Thread(target=commands, daemon=True).start()\n"
                                   "def relay(a, b):\n"
                                   "    try:\n"
                                   "        while True:\n"
                                   "            data = a.recv(65536)\n"
                                   "            while frozen.is_set():\n"
                                   "                time.sleep(3600)\n"
                                   "            if not data:\n"
                                   "                break\n"
                                   "            b.sendall(data)\n"
                                   "    except OSError:\n"
                                   "        pass\n"
                                   "s = socket.socket()\n"
                                   "s.bind(('127.0.0.1', 0))\n"
                                   "s.listen(16)\n"
                                   "print(s.getsockname()[1], flush=True)\n"
                                   "held = []\n"
                                   "while True:\n"
                                   "    c = s.accept()[0]\n"
                                   "    held.append(c)\n"
                                   "    if frozen.is_set():\n"
                                   "        continue\n"
                                   "    try:\n"
                                   "        u = socket.create_connection(('%1', %2))\n"
                                   "    except OSError as e:\n"
                                   "        print(e, file=sys.stderr, flush=True)\n"
                                   "        continue\n"
                                   "    held.append(u)\n"
                                   "    threading.Thread(target=relay, args=(c, u), daemon=True).start()\n"
                                   "    threading.Thread(target=relay, args=(u, c), daemon=True).start()\n")
                        .arg(Host, Port)});
    if (FProcess.waitForReadyRead(30000)) this->Port = QString::fromLatin1(FProcess.readLine().trimmed());
  }
  ~FreezingProxy()
  {
    FProcess.kill();
    FProcess.waitForFinished(5000);
  }
  // Empty when the proxy froze; else what went wrong.
  QString Freeze()
  {
    FProcess.write("freeze\n");
    FProcess.waitForBytesWritten(30000);
    while (!FProcess.canReadLine())
      if (!FProcess.waitForReadyRead(30000))
        return QStringLiteral("the proxy did not answer (%1): %2")
            .arg(FProcess.errorString(), QString::fromLocal8Bit(FProcess.readAllStandardError()));
    const QByteArray line = FProcess.readLine().trimmed();
    return line == "frozen" ? QString() : QString::fromLatin1(line);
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

// A long statement ends when the host stops the report: one that sleeps
// 30 s on the PostgreSQL server in every family that reaches it (dbExpress
// directly, ADO through psqlODBC, a BDE alias on the PostgreSQL driver),
// and nothing of it keeps running there; and a long count on SQLite,
// directly and through its ODBC driver.
TEST_F(ServerWait, TheHostStopsALongStatementFromItsProgressCallback)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  ASSERT_FALSE(Env("ODBCSYSINI").isEmpty()) << "no ODBC configuration: run the tests through scripts/test.sh";
  const QString select = QStringLiteral("SELECT 1 AS n FROM pg_sleep(30) AS hoststop");
  const QString count = QStringLiteral(
      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 4000000000) SELECT count(*) "
      "AS n FROM c");
  struct Case {
    const char* Family;
    std::function<void(ServerWait&, TvlxDataPage*)> Build;
  };
  const std::vector<Case> cases = {
      {"dbExpress",
       [&](ServerWait& t, TvlxDataPage* page) {
         auto* db = new TvlxDBXDatabase(page);
         db->SetName(QStringLiteral("Database1"));
         db->SetDriverName(QStringLiteral("QPSQL"));
         TStringList params;
         params.SetText(QStringLiteral("Database=%1\r\nHostName=%2\r\nPort=%3\r\nUser_Name=%4\r\nPassword=")
                            .arg(pg.Database, pg.Host, pg.Port, pg.User));
         db->SetParams(&params);
         auto* query = new TvlxDBXQuery(page);
         query->SetDatabase(db);
         t.Use(query, select);
       }},
      {"ADO",
       [&](ServerWait& t, TvlxDataPage* page) {
         auto* db = new TvlxADODatabase(page);
         db->SetName(QStringLiteral("ADODatabase1"));
         db->SetLoginPrompt(false);
         db->SetDatabaseName(
             QStringLiteral("Provider=MSDASQL;Data Source=velmora_pg;User ID=%1;Password=").arg(pg.User));
         auto* query = new TvlxADOQuery(page);
         query->SetDatabase(db);
         t.Use(query, select);
       }},
      {"dbExpress on SQLite",
       [&](ServerWait& t, TvlxDataPage* page) {
         auto* db = new TvlxDBXDatabase(page);
         db->SetName(QStringLiteral("Database1"));
         db->SetDriverName(QStringLiteral("QSQLITE"));
         TStringList params;
         params.Add(QStringLiteral("Database=") + Dir.filePath(QStringLiteral("count.db")));
         db->SetParams(&params);
         auto* query = new TvlxDBXQuery(page);
         query->SetDatabase(db);
         t.Use(query, count);
       }},
      {"ADO on SQLite",
       [&](ServerWait& t, TvlxDataPage* page) {
         auto* db = new TvlxADODatabase(page);
         db->SetName(QStringLiteral("ADODatabase1"));
         db->SetLoginPrompt(false);
         db->SetDatabaseName(
             QStringLiteral("Provider=MSDASQL;Extended Properties=\"Driver=SQLite3;Database=%1\"")
                 .arg(Dir.filePath(QStringLiteral("count.db"))));
         auto* query = new TvlxADOQuery(page);
         query->SetDatabase(db);
         t.Use(query, count);
       }},
      {"BDE",
       [&](ServerWait& t, TvlxDataPage* page) {
         QFile aliases(TSession::AliasFileName());
         QDir().mkpath(QFileInfo(aliases).absolutePath());
         EXPECT_TRUE(aliases.open(QIODevice::WriteOnly));
         aliases.write(QStringLiteral("[SleepySales]\nDriver=QPSQL\nDatabase=%1\nHostName=%2\nPort=%3\n"
                                      "User_Name=%4\n")
                           .arg(pg.Database, pg.Host, pg.Port, pg.User)
                           .toUtf8());
         aliases.close();
         auto* query = new TvlxBDEQuery(page);
         query->SetDatabaseName(QStringLiteral("SleepySales"));
         t.Use(query, select);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Family);
    TearDown();
    SetUp();
    c.Build(*this, Page());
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
    EXPECT_EQ(Destroy(Stopping), 1);
    Stopping = nullptr;
    // The server ended the statement.
    const ToolResult busy =
        pg.Psql(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%hoststop%' AND "
                               "state = 'active' AND pid <> pg_backend_pid()"));
    EXPECT_EQ(busy.out.trimmed(), QByteArray("0")) << busy.err.constData();
  }
}

// InterBase on embedded Firebird: a statement that counts billions of rows
// ends when the host stops the report (the client library's cancel).
TEST_F(ServerWait, FirebirdStatementEndsWhenTheHostStopsTheReport)
{
  const QString dir = Env("VELMORA_TEST_FB_DIR");
  ASSERT_TRUE(Env("VELMORA_TEST_FB_ERROR").isEmpty()) << Env("VELMORA_TEST_FB_ERROR").toStdString();
  ASSERT_FALSE(dir.isEmpty()) << "no Firebird for the tests: run them through scripts/test.sh";
  const QString file =
      QDir(dir).filePath(QStringLiteral("stop-%1.fdb").arg(QCoreApplication::applicationPid()));
  QFile::remove(file);
  const ToolResult made =
      runTool(QStringLiteral("isql-fb"), {QStringLiteral("-q")},
              QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA';\nCOMMIT;\n").arg(file).toUtf8());
  ASSERT_EQ(made.exitCode, 0) << made.err.constData() << made.out.constData();
  TvlxDataPage* page = Page();
  auto* db = new TvlxIBXDatabase(page);
  db->SetName(QStringLiteral("IBXDatabase1"));
  db->SetLoginPrompt(false);
  db->SetDatabaseName(file);
  TStringList params;
  params.SetText(QStringLiteral("user_name=SYSDBA\r\npassword="));
  db->SetParams(&params);
  auto* query = new TvlxIBXQuery(page);
  query->SetDatabase(db);
  Use(query, QStringLiteral("SELECT COUNT(*) AS n FROM rdb$fields a CROSS JOIN rdb$fields b CROSS JOIN "
                            "rdb$fields c CROSS JOIN rdb$fields d"));
  TMemoryStream text;
  Report->SaveToStream(text);
  const QByteArray xml(static_cast<const char*>(text.Memory()), int(text.Size()));

  Stopping = Init(StopOnProgress, 42, 0);
  ASSERT_NE(Stopping, nullptr);
  ASSERT_EQ(LoadFromString(Stopping, xml.constData()), 1) << HostErrorText(Stopping);
  ProgressCalls = 0;
  StopClock.start();
  EXPECT_EQ(PrepareReport(Stopping, 0), 0);
  EXPECT_LT(StopClock.elapsed(), 20000);
  EXPECT_GE(ProgressCalls, 1);
  const std::string errors = HostErrorText(Stopping);
  EXPECT_NE(errors.find("stopped"), std::string::npos) << errors;
  EXPECT_NE(errors.find(file.toStdString()), std::string::npos) << errors;
  EXPECT_EQ(Destroy(Stopping), 1);
  Stopping = nullptr;
  QFile::remove(file);
}

// ---- the user presses Cancel in the preview window -------------------------------------

// The report's own window shows while the query waits for a statement that
// sleeps for 30 s on the server: a second in, the user presses Cancel (the
// close button reads Cancel while the report runs). The statement ends on
// the server, the run ends long before the sleep would, and the error list
// says the query was stopped.
TEST_F(ServerWait, ThePreviewsCancelEndsALongStatement)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  TvlxDBXQuery* query = AddQuery(QStringLiteral("QPSQL"),
                                 {QStringLiteral("Database=") + pg.Database,
                                  QStringLiteral("HostName=") + pg.Host, QStringLiteral("Port=") + pg.Port,
                                  QStringLiteral("User_Name=") + pg.User, QStringLiteral("Password=")},
                                 QStringLiteral("SELECT 1 AS n FROM pg_sleep(30) AS previewsleep"));
  AddBand(query, QStringLiteral("[Query.\"n\"]"));
  Report->PreviewOptions()->SetModal(false);
  Report->ShowPreparedReport();
  auto* window = dynamic_cast<TvlxPreviewForm*>(Report->PreviewForm());
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Visible());
  bool runningWhenPressed = false;
  QString caption;
  QTimer::singleShot(1000, [&] {
    runningWhenPressed = window->PreviewControl()->Running();
    caption = window->CancelB()->Caption();
    window->CancelB()->Click();
  });
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(Report->PrepareReport(true));
  EXPECT_LT(clock.elapsed(), 20000);
  EXPECT_TRUE(runningWhenPressed);
  EXPECT_EQ(caption, vlxGlobalResources().Get(QStringLiteral("clCancel")));
  const QString errors = Report->Errors()->Text();
  EXPECT_TRUE(errors.contains(QStringLiteral("Cannot run the query on \"%1\": stopped").arg(pg.Database)))
      << errors.toStdString();
  // The statement ended on the server too.
  const ToolResult busy =
      pg.Psql(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%previewsleep%' "
                             "AND state = 'active' AND pid <> pg_backend_pid()"));
  EXPECT_EQ(busy.out.trimmed(), QByteArray("0")) << busy.err.constData();
  if (Report->PreviewForm()) {
    window->Close();
    Application()->ProcessMessages();
  }
}

// Every call that talks to the server keeps to the connection's time-out
// once the server stops answering after the login: catalog reads, stored
// procedures, table operations, transactions, preparing a statement and
// the rows that stream after the first ones. Each ends with an error that
// names the database and the time-out, and the cancel request the server
// never answers holds nothing up.
TEST_F(ServerWait, EveryCallGivesUpOnAServerThatStopsAnswering)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  const ToolResult made = pg.Psql(QStringLiteral(
      "DROP TABLE IF EXISTS qwait_orders; CREATE TABLE qwait_orders (id integer PRIMARY KEY, item text);"
      "CREATE OR REPLACE FUNCTION qwait_add(a integer, b integer) RETURNS integer AS "
      "'SELECT a + b' LANGUAGE sql;"));
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();
  struct Case {
    const char* Call;
    // Runs on an open connection whose server has just stopped answering;
    // `Ready` runs before it stops.
    std::function<void(TSQLConnection&)> Ready, Run;
  };
  std::unique_ptr<TSQLQuery> rows;
  std::unique_ptr<TSQLStoredProc> proc;
  const std::vector<Case> cases = {
      {"catalog read", nullptr,
       [](TSQLConnection& c) { TSQLCatalog(c).Indexes({QStringLiteral("qwait_orders")}); }},
      {"table names", nullptr,
       [](TSQLConnection& c) {
         TStringList names;
         c.GetTableNames(names);
       }},
      {"field names", nullptr,
       [](TSQLConnection& c) {
         TStringList names;
         c.GetFieldNames(QStringLiteral("qwait_orders"), names);
       }},
      {"stored procedure",
       [&](TSQLConnection& c) {
         proc = std::make_unique<TSQLStoredProc>();
         proc->SetSQLConnection(&c);
         proc->SetStoredProcName(QStringLiteral("qwait_add"));
         proc->ParamByName(QStringLiteral("a"))->SetValue(Variant(1));
         proc->ParamByName(QStringLiteral("b"))->SetValue(Variant(2));
       },
       [&](TSQLConnection&) { proc->ExecProc(); }},
      {"empty table", nullptr,
       [](TSQLConnection& c) {
         TSQLTable table;
         table.SetSQLConnection(&c);
         table.SetTableName(QStringLiteral("\"qwait_orders\""));
         table.EmptyTable();
       }},
      {"transaction", nullptr, [](TSQLConnection& c) { c.StartTransaction(); }},
      {"prepare", nullptr,
       [](TSQLConnection& c) {
         TSQLQuery query;
         query.SetSQLConnection(&c);
         query.SQL().SetText(QStringLiteral("SELECT item FROM qwait_orders WHERE id = :id"));
         query.Prepare();
       }},
      {"later rows",
       [&](TSQLConnection& c) {
         rows = std::make_unique<TSQLQuery>();
         rows->SetSQLConnection(&c);
         rows->SetUniDirectional(true);
         rows->SQL().SetText(
             QStringLiteral("SELECT n, repeat('x', 200) AS t FROM generate_series(1, 200000) n"));
         rows->Open();
       },
       [&](TSQLConnection&) {
         for (int n = 0; n < 200000 && !rows->Eof(); ++n)
           rows->Next();
         FAIL() << "every row came from a server that stopped answering";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Call);
    FreezingProxy proxy(pg.Host, pg.Port);
    ASSERT_FALSE(proxy.Port.isEmpty()) << "python3 did not start the proxy";
    {
      TSQLConnection connection;
      connection.SetDriverName(QStringLiteral("QPSQL"));
      connection.Params().SetText(
          QStringLiteral("Database=%1\r\nHostName=127.0.0.1\r\nPort=%2\r\nUser_Name=%3\r\nPassword=\r\n"
                         "CommandTimeout=2")
              .arg(pg.Database, proxy.Port, pg.User));
      connection.Open();
      if (c.Ready) c.Ready(connection);
      const QString frozen = proxy.Freeze();
      ASSERT_TRUE(frozen.isEmpty()) << frozen.toStdString();
      QElapsedTimer clock;
      clock.start();
      try {
        c.Run(connection);
        ADD_FAILURE() << "no error";
      } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no answer from the server within 2 s")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(pg.Database)) << e.Message().toStdString();
      }
      // Two seconds, then a second for the cancel; the rest is slack for a
      // loaded machine.
      EXPECT_LT(clock.elapsed(), 15000);
      rows.reset();
      proc.reset();
    }
  }
}

}  // namespace
}  // namespace velmora::test
