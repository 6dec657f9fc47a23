// Report scripts on the database families' own classes, against the test
// run's servers: BDE tables, queries and stored procedures on SQLite and
// PostgreSQL, ADO queries, parameters and stored procedures through ODBC,
// InterBase Express transactions, queries and stored procedures on embedded
// Firebird. Every case runs in PascalScript and in JScript; what it did to
// the data is read back with the server's own tool (sqlite3, psql, isql-fb).
// Also: a dbExpress query's result scrolls both ways, logins are asked for
// (or refused) when LoginPrompt is on, and IndexName is kept and offered.
#include <QDir>
#include <QFile>
#include <functional>
#include <span>

#include "DataFixture.h"
#include "data/vlxADOComponents.h"
#include "data/vlxBDEComponents.h"
#include "data/vlxIBXComponents.h"
#include "platform/base/Streams.h"
#include "platform/base/UIServices.h"
#include "platform/data/DBTables.h"

namespace velmora::test {
namespace {

// One call of the table: PascalScript statements (JScript gets them with
// "=" for ":=" and double quotes, unless it has a text of its own), the
// variables they use ("Name: Type; ..."), MemoA's text after them, and a
// query whose answer from the server's own tool shows what they did.
struct TScriptCase {
  // Label of the case in the trace of a failure; it takes no part in the run.
  const char* Member;
  // Written as PascalScript declarations and null when the case needs none. JScriptProgram keeps
  // just the names, since its var line has no types.
  const char* Vars;
  const char* Pascal;
  // Compared with the whole text of MemoA, less one closing line break.
  const char* Expected;
  // When null, nothing is read back and MemoA's text is the whole test.
  const char* Check = nullptr;
  // Has to be set whenever Check is, because it is then compared as a string.
  const char* CheckOut = nullptr;
  // Replaces the translated statements when swapping characters is not enough, as with try and
  // except, whose blocks need braces in JScript. The line with the variables is still put in
  // front.
  const char* JScript = nullptr;
};

// What a tool wrote; its failure fails the test.
QString ToolOutput(const ToolResult& Result)
{
  // A check that does not stop is used because the function returns a value, which gtest's ASSERT
  // macros do not allow. The failure is recorded and the caller still gets the output.
  EXPECT_EQ(Result.exitCode, 0) << Result.err.constData() << Result.out.constData();
  return QString::fromUtf8(Result.out);
}

// Wraps the statements into a main block. With Vars "S: String" the program starts with "var S:
// String;", then begin; without Vars it starts at begin.
QString PascalProgram(const TScriptCase& Case)
{
  const QString vars = Case.Vars ? QStringLiteral("var %1;\n").arg(QLatin1String(Case.Vars)) : QString();
  return vars + QStringLiteral("begin\n") + QLatin1String(Case.Pascal) + QStringLiteral("\nend.");
}

// Turns the same case into JScript. "SP: TADOStoredProc; P: TParameter" is split at the semicolon
// and cut at each colon, which gives the line "var SP, P;" ahead of the statements.
QString JScriptProgram(const TScriptCase& Case)
{
  QStringList names;
  for (const QString& var : QString::fromLatin1(Case.Vars ? Case.Vars : "").split(u';', Qt::SkipEmptyParts))
    names << var.section(u':', 0, 0).trimmed();
  const QString vars =
      names.isEmpty() ? QString() : QStringLiteral("var %1;\n").arg(names.join(QStringLiteral(", ")));
  // A case's own JScript text is taken as it stands, without the replacements below.
  if (Case.JScript) return vars + QLatin1String(Case.JScript);
  // These are plain replacements over the whole text, string contents included: MemoA.Text :=
  // 'made' becomes MemoA.Text = "made". A case whose strings hold either of the replaced texts, or
  // a double quote, needs a JScript text of its own.
  return vars + QString::fromLatin1(Case.Pascal)
                    .replace(QStringLiteral(":="), QStringLiteral("="))
                    .replace(u'\'', u'"');
}

// Fixture for the script cases: a report with MemoA, where each case leaves its answer, and a data
// page for the family components that a test adds. A test sets up its components and a way to ask
// the server, then hands its table to RunCases, which sends each case through Run.
class FamilyScripts : public DataReport {
 protected:
  void SetUp() override
  {
    // The base comes first because the lines below hang pages on Report.
    DataReport::SetUp();
    auto* page = new TvlxReportPage(Report.get());
    page->SetName(QStringLiteral("ScriptPage"));
    auto* memo = new TvlxMemoView(page);
    memo->SetName(QStringLiteral("MemoA"));
    Data = new TvlxDataPage(Report.get());
    Data->SetName(QStringLiteral("FamilyData"));
  }
  void TearDown() override
  {
    // AddAlias appends to this file, so it is removed after each test. Aliases left in it would
    // still be there for the next one.
    QFile::remove(TSession::AliasFileName());
    DataReport::TearDown();
  }

  // MemoA's text after running Code as the template's main block.
  QString Run(const char* Language, const QString& Code)
  {
    auto* memo = dynamic_cast<TvlxMemoView*>(Report->FindObject(QStringLiteral("MemoA")));
    // The memo and the error list are emptied before each run, so that the answer or an error of
    // an earlier case cannot pass for this one's.
    memo->SetText(QString());
    Report->Errors()->Clear();
    Report->SetScriptLanguage(QLatin1String(Language));
    Report->ScriptText()->SetText(Code);
    // A program that does not compile is reported with its source and not run. The empty text
    // returned then also fails the comparison in RunCases, since each case expects some text.
    if (!Report->PrepareScript()) {
      ADD_FAILURE() << Report->Errors()->Text().toStdString() << Code.toStdString();
      return QString();
    }
    Report->Script()->Execute();
    EXPECT_EQ(Report->Errors()->Count(), 0) << Report->Errors()->Text().toStdString() << Code.toStdString();
    QString text = memo->Text();
    // Takes off one closing line break: "alpha 1" followed by CR and LF is compared as "alpha 1".
    // Breaks within the text stay.
    if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
    return text;
  }

  // Every case in both dialects, in order; Reset puts the data back before
  // each dialect, Check answers a query with the server's tool (after
  // Disconnect, for a server that one process at a time may open).
  void RunCases(std::span<const TScriptCase> Cases, const std::function<void()>& Reset,
                const std::function<QString(const QString&)>& Check,
                const std::function<void()>& Disconnect = nullptr)
  {
    // The data is reset once per language and not per case, because cases build on each other:
    // CreateTable makes the table made, the next case renames it, and the one after deletes it.
    // The order of a table of cases is therefore part of the test.
    for (const char* language : {"PascalScript", "JScript"}) {
      // Comes before Reset, which may delete the very file that a connection from the previous
      // language still has open.
      if (Disconnect) Disconnect();
      Reset();
      for (const TScriptCase& c : Cases) {
        SCOPED_TRACE(
            QStringLiteral("%1: %2").arg(QLatin1String(language), QLatin1String(c.Member)).toStdString());
        // Chooses the program text by language; the expected answer and the check are the same for
        // both.
        const QString code =
            QLatin1String(language) == u"PascalScript" ? PascalProgram(c) : JScriptProgram(c);
        EXPECT_EQ(Run(language, code).toStdString(), c.Expected);
        if (!c.Check) continue;
        // After this the components are disconnected, so a later case has to open what it needs by
        // itself, which the scripts do with Connected or Open.
        if (Disconnect) Disconnect();
        // trimmed drops the line end and the padding that the tools print around their answer.
        EXPECT_EQ(Check(QLatin1String(c.Check)).trimmed().toStdString(), c.CheckOut);
      }
    }
  }

  // An alias of the BDE's alias file.
  void AddAlias(const QString& Name, const QStringList& Settings)
  {
    QFile aliases(TSession::AliasFileName());
    QDir().mkpath(QFileInfo(aliases).absolutePath());
    // Append keeps the aliases that the same test added before.
    ASSERT_TRUE(aliases.open(QIODevice::Append));
    // One section per alias, with the settings on a line each: "[VelmoraLite]", "Driver=QSQLITE",
    // "Database=" and the file.
    aliases.write((QStringLiteral("[%1]\n").arg(Name) + Settings.join(u'\n') + u'\n').toUtf8());
  }

  // Puts a new component on the data page under the name by which the scripts refer to it, so the
  // name given here has to match the one in the cases.
  template <class T>
  T* Add(const char* Name)
  {
    auto* object = new T(Data);
    object->SetName(QLatin1String(Name));
    return object;
  }

  // Set by SetUp for each test; it points to a page that hangs on Report, and nothing here deletes
  // it.
  TvlxDataPage* Data = nullptr;
};

// ---- BDE on SQLite -----------------------------------------------------------------------

const TScriptCase kBdeSqliteCases[] = {
    {"TDatabase", nullptr, "MemoA.Text := BDEDatabase1.Database.ClassName;", "TDatabase"},
    {"TTableType, TParamBindMode", nullptr, "MemoA.Text := IntToStr(ttASCII) + ' ' + IntToStr(pbByNumber);",
     "4 1"},
    {"TTable.FindKey", nullptr,
     "BDETable1.Table.Open;\n"
     "MemoA.Text := VarToStr(BDETable1.Table.FindKey([3])) + ' ' + "
     "BDETable1.Table.FieldByName('name').AsString;",
     "True gamma"},
    {"TTable.FindKey, none", nullptr,
     "BDETable1.Table.Open;\n"
     "BDETable1.Table.FindKey([3]);\n"
     "MemoA.Text := VarToStr(BDETable1.Table.FindKey([4])) + ' ' + "
     "BDETable1.Table.FieldByName('name').AsString;",
     "False gamma"},
    {"TTable.FindNearest", nullptr,
     "BDETable1.Table.Open;\n"
     "BDETable1.Table.FindNearest([4]);\n"
     "MemoA.Text := BDETable1.Table.FieldByName('id').AsString;",
     "5"},
    {"IndexName", "S: String",
     "BDETable1.IndexName := 'items_name';\n"
     "BDETable1.Table.Open;\n"
     "S := BDETable1.Table.FieldByName('name').AsString;\n"
     "BDETable1.Table.FindKey(['delta']);\n"
     "MemoA.Text := S + ' ' + BDETable1.Table.FieldByName('id').AsString;\n"
     "BDETable1.IndexName := '';",
     "alpha 1"},
    {"TQuery.Prepare, ParamByName, ParamCount, ExecSQL", nullptr,
     "BDEQuery1.SQL.Text := 'INSERT INTO items (id, name, made) VALUES (:ID, :NAME, :D)';\n"
     "BDEQuery1.Query.Prepare;\n"
     "BDEQuery1.Query.ParamByName('ID').AsInteger := 9;\n"
     "BDEQuery1.Query.ParamByName('NAME').AsString := 'iota';\n"
     "BDEQuery1.Query.ParamByName('D').AsDate := EncodeDate(2024, 5, 17);\n"
     "BDEQuery1.Query.ExecSQL;\n"
     "MemoA.Text := IntToStr(BDEQuery1.Query.ParamCount);",
     "3", "SELECT name || ' ' || made FROM items WHERE id = 9;", "iota 2024-05-17"},
    {"TTable.EmptyTable", nullptr,
     "BDETable1.TableName := 'scratch';\n"
     "BDETable1.Table.EmptyTable;\n"
     "BDETable1.TableName := 'items';\n"
     "MemoA.Text := 'emptied';",
     "emptied", "SELECT COUNT(*) FROM scratch;", "0"},
    {"TTable.CreateTable", "T: TTable",
     "T := TTable.Create(nil);\n"
     "T.DatabaseName := 'Lite';\n"
     "T.TableName := 'made';\n"
     "T.FieldDefs.Add('id', ftInteger, 0, True);\n"
     "T.FieldDefs.Add('label', ftString, 20, False);\n"
     "T.CreateTable;\n"
     "T.Free;\n"
     "MemoA.Text := 'made';",
     "made", "SELECT group_concat(name || ':' || type || ':' || \"notnull\") FROM pragma_table_info('made');",
     "id:INTEGER:1,label:VARCHAR(20):0"},
    {"TTable.RenameTable", "T: TTable",
     "T := TTable.Create(nil);\n"
     "T.DatabaseName := 'Lite';\n"
     "T.TableName := 'made';\n"
     "T.RenameTable('renamed');\n"
     "MemoA.Text := T.TableName;\n"
     "T.Free;",
     "renamed", "SELECT group_concat(name) FROM sqlite_master WHERE name IN ('made', 'renamed');", "renamed"},
    {"TTable.DeleteTable", "T: TTable",
     "T := TTable.Create(nil);\n"
     "T.DatabaseName := 'Lite';\n"
     "T.TableName := 'renamed';\n"
     "T.DeleteTable;\n"
     "T.Free;\n"
     "MemoA.Text := 'deleted';",
     "deleted", "SELECT COUNT(*) FROM sqlite_master WHERE name = 'renamed';", "0"},
};

// Runs the cases on one SQLite file. Three of them show how a key is found among the ids 1, 2, 3
// and 5: FindKey([3]) answers True and stands on gamma, FindKey([4]) answers False and stays on
// gamma, and FindNearest([4]) goes on to 5.
TEST_F(FamilyScripts, BdeTablesAndQueriesOnSqlite)
{
  const QString file = Dir.filePath(QStringLiteral("lite.db"));
  AddAlias(QStringLiteral("VelmoraLite"),
           {QStringLiteral("Driver=QSQLITE"), QStringLiteral("Database=") + file});
  auto* database = Add<TvlxBDEDatabase>("BDEDatabase1");
  // Two names are in play: the alias VelmoraLite leads to the file, and the component offers it
  // under the name Lite. The table, the query and the TTable objects that the scripts create all
  // use Lite.
  database->SetAliasName(QStringLiteral("VelmoraLite"));
  database->SetDatabaseName(QStringLiteral("Lite"));
  auto* table = Add<TvlxBDETable>("BDETable1");
  table->SetDatabaseName(QStringLiteral("Lite"));
  table->SetTableName(QStringLiteral("items"));
  Add<TvlxBDEQuery>("BDEQuery1")->SetDatabaseName(QStringLiteral("Lite"));
  // The statements go to the tool as its input and not as an argument, so one call can carry the
  // several statements of the reset as well as a single query.
  auto sqlite = [&](const QString& Sql) {
    return ToolOutput(runTool(QStringLiteral("sqlite3"), {file}, Sql.toUtf8()));
  };
  RunCases(
      kBdeSqliteCases,
      [&] {
        // Some cases open the table and leave it open, so it is closed before the statements below
        // drop the table under it.
        table->Close();
        // The table made is not dropped here because the cases rename it to renamed, which is. The
        // names are out of step with the ids on purpose of the IndexName case: by items_name the
        // first row is alpha with id 2, and the key delta then leads to id 1, which gives "alpha
        // 1". Ordered by id, the first name would be delta.
        sqlite(QStringLiteral(
            "DROP TABLE IF EXISTS items; DROP TABLE IF EXISTS scratch; DROP TABLE IF EXISTS renamed;\n"
            "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, made DATE);\n"
            "CREATE INDEX items_name ON items (name);\n"
            "INSERT INTO items (id, name) VALUES (1, 'delta'), (2, 'alpha'), (3, 'gamma'), (5, 'beta');\n"
            "CREATE TABLE scratch (v INTEGER); INSERT INTO scratch VALUES (1), (2), (3);\n"));
      },
      sqlite);
}

// ---- BDE on PostgreSQL: the stored procedure, the server's case rule ---------------------

const TScriptCase kBdePostgresCases[] = {
    {"TStoredProc.Prepare, ParamByName, ParamCount, ExecProc", "SP: TStoredProc",
     "SP := TStoredProc.Create(nil);\n"
     "SP.DatabaseName := 'VelmoraPg';\n"
     "SP.StoredProcName := 'double_it';\n"
     "SP.Prepare;\n"
     "SP.ParamByName('n').AsInteger := 21;\n"
     "SP.ExecProc;\n"
     "MemoA.Text := IntToStr(SP.ParamCount) + ' ' + SP.ParamByName('twice').AsString;\n"
     "SP.Free;",
     "2 42", "SELECT string_agg(n::text, ',') FROM q4_calls", "21"},
    {"TStoredProc by number", "SP: TStoredProc",
     "SP := TStoredProc.Create(nil);\n"
     "SP.DatabaseName := 'VelmoraPg';\n"
     "SP.StoredProcName := 'double_it';\n"
     "SP.ParamBindMode := pbByNumber;\n"
     "SP.Prepare;\n"
     "SP.Params.Items[0].AsInteger := 5;\n"
     "SP.ExecProc;\n"
     "MemoA.Text := SP.Params.Items[1].AsString;\n"
     "SP.Free;",
     "10", "SELECT string_agg(n::text, ',' ORDER BY n) FROM q4_calls", "5,21"},
    {"TTable.FindKey on an unquoted upper-case name", nullptr,
     "BDETable1.Table.Open;\n"
     "MemoA.Text := VarToStr(BDETable1.Table.FindKey([2])) + ' ' + "
     "BDETable1.Table.FieldByName('name').AsString;\n"
     "BDETable1.Table.Close;",
     "True two"},
    {"TQuery.ExecSQL", nullptr,
     "BDEQuery1.SQL.Text := 'UPDATE q4_items SET name = :NAME WHERE id = :ID';\n"
     "BDEQuery1.Query.ParamByName('NAME').AsString := 'zwei';\n"
     "BDEQuery1.Query.ParamByName('ID').AsInteger := 2;\n"
     "BDEQuery1.Query.ExecSQL;\n"
     "MemoA.Text := IntToStr(BDEQuery1.Query.ParamCount);",
     "2", "SELECT name FROM q4_items WHERE id = 2", "zwei"},
};

// Covers what SQLite has no counterpart for, the stored procedure, with its parameters found by
// name and by number. Both calls add to the same table, so the check gives 21 after the first and
// 5,21 after the second.
TEST_F(FamilyScripts, BdeStoredProcedureAndTablesOnPostgres)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  // A missing server fails the test and does not skip it.
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  // The password is stored as an empty one. LoginPromptAsksOnlyForALoginTheServerRefuses below
  // shows that an empty stored password counts as given, so no login dialog is asked for.
  AddAlias(QStringLiteral("VelmoraPg"),
           {QStringLiteral("Driver=QPSQL"), QStringLiteral("Database=") + pg.Database,
            QStringLiteral("HostName=") + pg.Host, QStringLiteral("Port=") + pg.Port,
            QStringLiteral("User_Name=") + pg.User, QStringLiteral("Password=")});
  auto* table = Add<TvlxBDETable>("BDETable1");
  table->SetDatabaseName(QStringLiteral("VelmoraPg"));
  // The table is created as q4_items, and PostgreSQL folds unquoted names to lower case. Opening
  // it under this upper-case name works if the name reaches the server unquoted or folded; sent
  // quoted as it stands, it would name a table that does not exist.
  table->SetTableName(QStringLiteral("Q4_ITEMS"));
  Add<TvlxBDEQuery>("BDEQuery1")->SetDatabaseName(QStringLiteral("VelmoraPg"));
  auto psql = [&](const QString& Sql) { return ToolOutput(pg.Psql(Sql)); };
  RunCases(
      kBdePostgresCases,
      [&] {
        // The procedure records its argument in q4_calls besides returning the double, so the
        // check proves that it ran on the server. Dropping q4_calls for each language starts that
        // record afresh; the procedure itself is replaced in place.
        psql(QStringLiteral(
            "DROP TABLE IF EXISTS q4_calls, q4_items;"
            "CREATE TABLE q4_calls (n integer);"
            "CREATE TABLE q4_items (id integer PRIMARY KEY, name varchar(20));"
            "INSERT INTO q4_items VALUES (1, 'one'), (2, 'two'), (3, 'three');"
            "CREATE OR REPLACE PROCEDURE double_it(n integer, OUT twice integer) LANGUAGE plpgsql AS "
            "$$ BEGIN twice := n * 2; INSERT INTO q4_calls VALUES (n); END $$;"));
      },
      psql);
}

// ---- ADO through ODBC on PostgreSQL ----------------------------------------------------------

const TScriptCase kAdoCases[] = {
    {"TADOConnection", nullptr,
     "ADODatabase1.Connected := True;\n"
     "MemoA.Text := ADODatabase1.Database.ClassName + ' ' + VarToStr(ADODatabase1.Database.Connected);",
     "TADOConnection True"},
    {"TADOQuery.ExecSQL, TParameters.Items, TParameter, TDataType", "D: TDataType",
     "ADODatabase1.Connected := True;\n"
     "ADOQuery1.SQL.Text := 'INSERT INTO q4_ado VALUES (:N, :NAME)';\n"
     "D := ADOQuery1.Query.Parameters[0].DataType;\n"
     "ADOQuery1.Query.Parameters[0].Value := 4;\n"
     "ADOQuery1.Query.Parameters[1].Value := 'd';\n"
     "ADOQuery1.Query.ExecSQL;\n"
     "MemoA.Text := IntToStr(D);",
     "3", "SELECT name FROM q4_ado WHERE n = 4", "d"},
    {"TCustomADODataSet.Sort, TADOTable", "S: String",
     "ADOTable1.Table.Sort := 'name DESC';\n"
     "ADOTable1.Table.Open;\n"
     "S := ADOTable1.Table.FieldByName('name').AsString + ' ' + ADOTable1.Table.Sort;\n"
     "ADOTable1.Table.Sort := 'n';\n"
     "MemoA.Text := S + ' ' + ADOTable1.Table.FieldByName('name').AsString;\n"
     "ADOTable1.Table.Close;",
     "d name DESC b"},
    {"TADOStoredProc.ExecProc", "SP: TADOStoredProc",
     "ADODatabase1.Connected := True;\n"
     "SP := TADOStoredProc.Create(nil);\n"
     "SP.Connection := ADODatabase1.Database;\n"
     "SP.ProcedureName := 'triple';\n"
     "SP.Parameters[0].Value := 7;\n"
     "SP.ExecProc;\n"
     "MemoA.Text := VarToStr(SP.Parameters[1].Value);\n"
     "SP.Free;",
     "21", "SELECT string_agg(n::text, ',') FROM q4_ado_calls", "7"},
    {"TParameters.AddParameter", "SP: TADOStoredProc; P: TParameter",
     "ADODatabase1.Connected := False;\n"
     "SP := TADOStoredProc.Create(nil);\n"
     "SP.Connection := ADODatabase1.Database;\n"
     "SP.ProcedureName := 'triple';\n"
     "P := SP.Parameters.AddParameter;\n"
     "P.Name := 'n';\n"
     "P.Value := 5;\n"
     "P := SP.Parameters.AddParameter;\n"
     "P.Name := 'thrice';\n"
     "SP.ExecProc;\n"
     "MemoA.Text := VarToStr(SP.Parameters[1].Value);\n"
     "SP.Free;",
     "15", "SELECT string_agg(n::text, ',' ORDER BY n) FROM q4_ado_calls", "5,7"},
};

// Runs the ADO cases through an ODBC data source on PostgreSQL. The connection is opened by the
// scripts, which set Connected or open the table, and not by the test itself.
TEST_F(FamilyScripts, AdoQueriesParametersAndProceduresThroughOdbc)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  // The two checks on the environment stop the test early with a message, where otherwise each
  // case would fail on a connection error.
  ASSERT_TRUE(Env("VELMORA_TEST_ODBC_ERROR").isEmpty()) << Env("VELMORA_TEST_ODBC_ERROR").toStdString();
  ASSERT_FALSE(Env("ODBCSYSINI").isEmpty()) << "no ODBC configuration: run the tests through scripts/test.sh";
  auto* database = Add<TvlxADODatabase>("ADODatabase1");
  // The data source name stands for the server's address; the user comes from the environment and
  // the password is given as empty.
  database->SetDatabaseName(
      QStringLiteral("Provider=MSDASQL;Data Source=velmora_pg;User ID=%1;Password=").arg(pg.User));
  auto* table = Add<TvlxADOTable>("ADOTable1");
  table->SetDatabase(database);
  table->SetTableName(QStringLiteral("q4_ado"));
  Add<TvlxADOQuery>("ADOQuery1")->SetDatabase(database);
  auto psql = [&](const QString& Sql) { return ToolOutput(pg.Psql(Sql)); };
  RunCases(
      kAdoCases,
      [&] {
        // Closed before the tables are dropped: PostgreSQL makes DROP TABLE wait for locks that
        // another session's open transaction holds, and the component's connection could be such a
        // session.
        database->SetConnected(false);
        // The names are in another order than the numbers so that Sort shows. The insert case adds
        // (4, 'd') first, so 'name DESC' starts at d and 'n' at b, which gives "d name DESC b".
        // The function records its argument: 7 returns 21 and 5 returns 15, and the table then
        // holds 5,7.
        psql(QStringLiteral(
            "DROP TABLE IF EXISTS q4_ado, q4_ado_calls;"
            "CREATE TABLE q4_ado (n integer, name varchar(20));"
            "CREATE TABLE q4_ado_calls (n integer);"
            "INSERT INTO q4_ado VALUES (1, 'b'), (2, 'c'), (3, 'a');"
            "CREATE OR REPLACE FUNCTION triple(n integer, OUT thrice integer) LANGUAGE plpgsql AS "
            "$$ BEGIN thrice := n * 3; INSERT INTO q4_ado_calls VALUES (n); END $$;"));
      },
      psql);
}

// An ADO query's parameters still of unknown type take the type the data
// source derives for them when the text changes; a type set stays.
TEST_F(FamilyScripts, AdoParametersTakeTheDerivedTypeUnlessSet)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  ASSERT_FALSE(Env("ODBCSYSINI").isEmpty()) << "no ODBC configuration: run the tests through scripts/test.sh";
  // Three columns of different types, so that each parameter compared with one of them can be told
  // apart by the type derived for it.
  ASSERT_EQ(pg.Psql(QStringLiteral("DROP TABLE IF EXISTS q4_typed; CREATE TABLE q4_typed (n integer, "
                                   "at date, name varchar(20));"))
                .exitCode,
            0);
  auto* database = Add<TvlxADODatabase>("ADODatabase1");
  database->SetDatabaseName(
      QStringLiteral("Provider=MSDASQL;Data Source=velmora_pg;User ID=%1;Password=").arg(pg.User));
  auto* query = Add<TvlxADOQuery>("ADOQuery1");
  query->SetDatabase(database);
  // Connected before the text is set, because the types are asked of the data source at that
  // moment.
  database->SetConnected(true);
  TStringList sql;
  sql.SetText(QStringLiteral("SELECT n FROM q4_typed WHERE n <= :MAXN AND name = :NAME"));
  query->SetSQL(&sql);
  // MAXN is compared with the integer column and NAME with the varchar one, and no type was set
  // for either, so both answers come from the server.
  EXPECT_EQ(query->ParamByName(QStringLiteral("MAXN"))->DataType(), ftInteger);
  EXPECT_EQ(query->ParamByName(QStringLiteral("NAME"))->DataType(), ftWideString);
  // A type that the derivation would not give for this column, so that the check after the next
  // change of the text can tell a kept type from a derived one.
  query->ParamByName(QStringLiteral("NAME"))->SetDataType(ftMemo);
  sql.SetText(QStringLiteral("SELECT n FROM q4_typed WHERE n <= :MAXN AND name = :NAME AND at = :AT"));
  query->SetSQL(&sql);
  // NAME keeps ftMemo through the change of text, while AT, which is new in it and compared with
  // the date column, gets its type derived.
  EXPECT_EQ(query->ParamByName(QStringLiteral("NAME"))->DataType(), ftMemo);
  EXPECT_EQ(query->ParamByName(QStringLiteral("AT"))->DataType(), ftDate);
  database->SetConnected(false);
}

// ---- InterBase Express on embedded Firebird ---------------------------------------------------

const TScriptCase kIbxCases[] = {
    {"TIBDatabase, TIBTable on an unquoted lower-case name", nullptr,
     "IBXTable1.Table.Open;\n"
     "MemoA.Text := IBXDatabase1.Database.ClassName + ' ' + IBXTable1.Table.FieldByName('ITEM').AsString;\n"
     "IBXTable1.Table.Close;",
     "TIBDatabase pen"},
    {"TIBTransaction.Commit, StartTransaction, RollBack; TIBQuery.ExecSQL", "T: TIBTransaction",
     "IBXDatabase1.Connected := True;\n"
     "T := IBXQuery1.Query.Transaction;\n"
     "T.Commit;\n"
     "T.StartTransaction;\n"
     "IBXQuery1.SQL.Text := 'INSERT INTO orders VALUES (:ID, :ITEM)';\n"
     "IBXQuery1.Query.Params.ParamByName('ID').AsInteger := 7;\n"
     "IBXQuery1.Query.Params.ParamByName('ITEM').AsString := 'gone';\n"
     "IBXQuery1.Query.ExecSQL;\n"
     "T.RollBack;\n"
     "T.StartTransaction;\n"
     "IBXQuery1.Query.Params.ParamByName('ID').AsInteger := 8;\n"
     "IBXQuery1.Query.Params.ParamByName('ITEM').AsString := 'kept';\n"
     "IBXQuery1.Query.ExecSQL;\n"
     "T.Commit;\n"
     "MemoA.Text := 'done';",
     "done", "SELECT ITEM FROM ORDERS WHERE ID >= 7;", "kept"},
    {"TIBQuery.FetchAll, RecordCount", nullptr,
     "IBXQuery1.SQL.Text := 'SELECT * FROM orders';\n"
     "IBXQuery1.Query.Open;\n"
     "IBXQuery1.Query.FetchAll;\n"
     "MemoA.Text := IntToStr(IBXQuery1.Query.RecordCount) + ' ' + "
     "IBXQuery1.Query.FieldByName('ITEM').AsString;\n"
     "IBXQuery1.Query.Close;",
     "3 pen"},
    {"TIBStoredProc.ExecProc", "SP: TIBStoredProc",
     "IBXDatabase1.Connected := True;\n"
     "SP := TIBStoredProc.Create(nil);\n"
     "SP.Database := IBXDatabase1.Database;\n"
     "SP.StoredProcName := 'double_it';\n"
     "SP.Params.ParamByName('N').AsInteger := 21;\n"
     "SP.ExecProc;\n"
     "MemoA.Text := SP.Params.ParamByName('TWICE').AsString;\n"
     "SP.Free;",
     "42", "SELECT N FROM CALLS;", "21"},
    {"TTable.RenameTable where the server cannot", "T: TTable",
     "T := TTable.Create(nil);\n"
     "T.DatabaseName := 'VelmoraFb';\n"
     "T.TableName := 'orders';\n"
     "try\n"
     "  T.RenameTable('orders2');\n"
     "except\n"
     "  MemoA.Text := ExceptionMessage;\n"
     "end;\n"
     "T.Free;",
     "Cannot rename table \"orders\": Firebird has no statement that renames a table", nullptr, nullptr,
     "T = TTable.Create(nil);\n"
     "T.DatabaseName = \"VelmoraFb\";\n"
     "T.TableName = \"orders\";\n"
     "try\n"
     "{\n"
     "  T.RenameTable(\"orders2\");\n"
     "}\n"
     "except\n"
     "{\n"
     "  MemoA.Text = ExceptionMessage;\n"
     "}\n"
     "T.Free;"},
};

// Firebird's tests run in a process of their own (tests/CMakeLists.txt).
TEST_F(FamilyScripts, FirebirdIbxTransactionsQueriesAndProcedures)
{
  const QString dir = Env("VELMORA_TEST_FB_DIR");
  ASSERT_TRUE(Env("VELMORA_TEST_FB_ERROR").isEmpty()) << Env("VELMORA_TEST_FB_ERROR").toStdString();
  ASSERT_FALSE(dir.isEmpty()) << "no Firebird for the tests: run them through scripts/test.sh";
  // The process id in the file name keeps two runs in the same directory from sharing a database.
  const QString file =
      QDir(dir).filePath(QStringLiteral("scripts-%1.fdb").arg(QCoreApplication::applicationPid()));
  // The alias leads to the same file as the IBX component. It is there for the last case, whose
  // TTable names its database by alias.
  AddAlias(QStringLiteral("VelmoraFb"), {QStringLiteral("Driver=QIBASE"), QStringLiteral("Database=") + file,
                                         QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=")});
  auto* database = Add<TvlxIBXDatabase>("IBXDatabase1");
  database->SetDatabaseName(file);
  // The user is given with an empty password, the same login that the alias holds.
  database->SetLogin(QStringLiteral("SYSDBA"), QString());
  auto* table = Add<TvlxIBXTable>("IBXTable1");
  table->SetDatabase(database);
  // The table is created as ORDERS. Firebird folds unquoted names to upper case, so the lower-case
  // name finds it as long as it is not sent quoted.
  table->SetTableName(QStringLiteral("orders"));
  Add<TvlxIBXQuery>("IBXQuery1")->SetDatabase(database);
  // Headings are turned off so that the output holds nothing but the values, which RunCases
  // compares after trimming.
  auto isql = [&](const QString& Sql) {
    return ToolOutput(runTool(QStringLiteral("isql-fb"),
                              {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), file},
                              (QStringLiteral("SET HEADING OFF;\n") + Sql + u'\n').toUtf8()));
  };
  // Two connections can have the file open: the IBX component's and the one that the BDE session
  // makes for the alias. Both have to be closed before isql-fb opens it. The session has no
  // database of that name until a case has used the alias, hence the test of the pointer.
  auto disconnect = [&] {
    database->SetConnected(false);
    if (TDatabase* bde = TSession::Default().FindDatabase(QStringLiteral("VelmoraFb")))
      bde->SetConnected(false);
  };
  RunCases(
      kIbxCases,
      [&] {
        // CREATE DATABASE refuses a file that exists, so the one from the previous language goes
        // first. RunCases has called disconnect by then.
        QFile::remove(file);
        // SET TERM changes the terminator to ^ while the procedure is defined, because its body
        // holds semicolons that would otherwise end the statement early. The two orders count
        // later on: the transaction case adds a row with id 7 and rolls it back, then commits one
        // with id 8, so FetchAll finds 3 rows.
        const QString script =
            QStringLiteral(
                "CREATE DATABASE '%1' USER 'SYSDBA';\n"
                "CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, ITEM VARCHAR(20));\n"
                "CREATE TABLE CALLS (N INTEGER);\n"
                "INSERT INTO ORDERS VALUES (1, 'pen');\n"
                "INSERT INTO ORDERS VALUES (2, 'ink');\n"
                "SET TERM ^ ;\n"
                "CREATE PROCEDURE DOUBLE_IT (N INTEGER) RETURNS (TWICE INTEGER) AS\n"
                "BEGIN\n  TWICE = N * 2;\n  INSERT INTO CALLS VALUES (:N);\nEND^\n"
                "SET TERM ; ^\n"
                "COMMIT;\n")
                .arg(file);
        // No database is named on the command line, unlike in the isql lambda, because the script
        // creates the file itself.
        const ToolResult made = runTool(QStringLiteral("isql-fb"), {QStringLiteral("-q")}, script.toUtf8());
        ASSERT_EQ(made.exitCode, 0) << made.err.constData() << made.out.constData();
      },
      isql, disconnect);
  // The editor is asked after the cases, when the file exists and holds the table.
  auto indexes = EditorOf(table, "IndexName");
  ASSERT_TRUE(indexes);
  EXPECT_EQ(indexes->ClassName(), QStringLiteral("TvlxIBXIndexNameProperty"));
  const QStringList names = EditorValues(*indexes);
  // The table has one index, the one Firebird made for the primary key. Its name ends in a number
  // that the server picks, so just the start is compared. value(0) gives an empty string for an
  // empty list, so a missing index fails the check without an access out of range.
  EXPECT_EQ(names.size(), 1) << names.join(u' ').toStdString();
  EXPECT_TRUE(names.value(0).startsWith(QStringLiteral("RDB$PRIMARY"))) << names.join(u' ').toStdString();
  // The editor may have opened the connection again, so it is closed before the file is deleted.
  disconnect();
  QFile::remove(file);
}

// ---- dbExpress: the query's result scrolls both ways -------------------------------------

// A report whose script walks a dbExpress query to its last record, back
// past the records the data set keeps at hand, and to its first again; the
// report then prints every record once in its two passes.
TEST_F(FamilyScripts, DbxQueryScrollsBothWaysInAReportScript)
{
  // Enough rows for the walk in the scripts: from the last record, 2500, back by 1500 steps to
  // 1000.
  constexpr int kRows = 2500;
  // The recursive query counts from 1 to the limit filled in for %1, so each row's number equals
  // its place in the order by N.
  const QString file =
      MakeSqlite(QStringLiteral("CREATE TABLE big (N INTEGER);\n"
                                "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                "WHERE n < %1)\n"
                                "INSERT INTO big SELECT n FROM c;\n")
                     .arg(kRows)
                     .toUtf8());
  TvlxDBXQuery* query = AddSqliteQuery(file, QStringLiteral("SELECT N FROM big ORDER BY N"));
  AddBand(query, QStringLiteral("row [Query.\"N\"]"));
  // With two passes the report goes through the data more than once. The count of texts below
  // shows that the rows are still printed a single time.
  Report->EngineOptions()->SetDoublePass(true);
  // Both programs are written out in full because the loops differ in more than the characters
  // that JScriptProgram swaps. They take the same 1500 steps.
  const struct {
    const char* Language;
    const char* Code;
  } scripts[] = {
      {"PascalScript",
       "var i, last, back: Integer;\n"
       "begin\n"
       "  Query1.DataSet.Open;\n"
       "  Query1.DataSet.Last;\n"
       "  last := Query1.DataSet.FieldByName('N').AsInteger;\n"
       "  for i := 1 to 1500 do Query1.DataSet.Prior;\n"
       "  back := Query1.DataSet.FieldByName('N').AsInteger;\n"
       "  Query1.DataSet.First;\n"
       "  MemoA.Text := IntToStr(last) + ' ' + IntToStr(back) + ' ' + "
       "Query1.DataSet.FieldByName('N').AsString;\n"
       "end."},
      {"JScript",
       "var i, last, back;\n"
       "Query1.DataSet.Open;\n"
       "Query1.DataSet.Last;\n"
       "last = Query1.DataSet.FieldByName(\"N\").AsInteger;\n"
       "for (i = 1; i <= 1500; i++) Query1.DataSet.Prior;\n"
       "back = Query1.DataSet.FieldByName(\"N\").AsInteger;\n"
       "Query1.DataSet.First;\n"
       "MemoA.Text = IntToStr(last) + \" \" + IntToStr(back) + \" \" + "
       "Query1.DataSet.FieldByName(\"N\").AsString;\n"},
  };
  for (const auto& s : scripts) {
    SCOPED_TRACE(s.Language);
    // Closed so that the second language starts from a fresh opening and not from where the first
    // one left the records.
    query->Close();
    Report->SetScriptLanguage(QLatin1String(s.Language));
    Report->ScriptText()->SetText(QLatin1String(s.Code));
    const QStringList texts = PreparedTexts();
    ASSERT_EQ(texts.size(), kRows + 1);  // the script's memo, then the rows
    // Last record, the record 1500 steps before it, and the first again, as the script saw them.
    EXPECT_EQ(texts.first(), QStringLiteral("2500 1000 1"));
    // The memo is at index 0, so row 1 is at index 1, and so on to index 2500.
    for (int i = 0; i < kRows; ++i)
      if (texts[i + 1] != QStringLiteral("row %1").arg(i + 1)) {
        // Stops at the first wrong row, since one shift would otherwise report each of the rows
        // after it.
        ADD_FAILURE() << "row " << i + 1 << ": " << texts[i + 1].toStdString();
        break;
      }
  }
}

// The client data set runs its query once and walks the kept records: a
// bookmark of a record its window has left, Prior past the window, RecNo,
// RecordCount and Locate, while the table changes under it.
TEST_F(DataReport, DbxClientDataSetKeepsTheRecordsItRead)
{
  const QString file = MakeSqlite(
      "CREATE TABLE t (N INTEGER);\n"
      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 23)\n"
      "INSERT INTO t SELECT n FROM c;\n");
  // Of the numbers 1 to 23 this keeps the ten odd ones up to 19 and then 21, 22 and 23, 13 records
  // in all. The gaps make a record's number differ from its value, so RecNo and N can be told
  // apart below.
  TvlxDBXQuery* query = AddSqliteQuery(file, QStringLiteral("SELECT N FROM t WHERE N % 2 = 1 OR N > 20"));
  TDataSet& ds = *query->GetDataSet();
  // A window of two records makes nearly every step below leave it, so the records have to come
  // from those that the data set keeps.
  ds.SetBufferRecords(2);
  ds.Open();
  // The table is emptied right after the query was opened. A later step that asked the database
  // again would find nothing.
  ASSERT_EQ(runTool(QStringLiteral("sqlite3"), {file}, "DELETE FROM t;").exitCode, 0);
  auto n = [&] { return ds.FieldByName(QStringLiteral("N"))->AsInteger(); };
  ds.Next();
  const TBookmark third = ds.GetBookmark();  // N = 3
  // The first Next led to record 2 with N = 3; eight more lead to record 10, which holds 19.
  for (int i = 0; i < 8; ++i)
    ds.Next();
  EXPECT_EQ(n(), 19);
  EXPECT_EQ(ds.RecNo(), 10);
  ASSERT_TRUE(ds.BookmarkValid(third));
  // The record is long out of the window, so the bookmark has to find it among the kept ones.
  ds.GotoBookmark(third);
  EXPECT_EQ(n(), 3);
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Last();
  EXPECT_EQ(n(), 23);
  // From record 13 back by nine is record 4, with N = 7.
  for (int i = 0; i < 9; ++i)
    ds.Prior();
  EXPECT_EQ(n(), 7);
  EXPECT_EQ(ds.RecNo(), 4);
  // The bookmark is on record 2 and the current one on record 4, so the first comes before the
  // second.
  EXPECT_EQ(ds.CompareBookmarks(third, ds.GetBookmark()), -1);
  EXPECT_EQ(ds.RecordCount(), 13);
  // 21 is the first record after the ten odd ones, so it is the 11th.
  EXPECT_TRUE(ds.Locate(QStringLiteral("N"), Variant(21), TLocateOptions()));
  EXPECT_EQ(ds.RecNo(), 11);
  ds.First();
  EXPECT_EQ(n(), 1);
  EXPECT_TRUE(ds.Bof());
  // Opened again, it runs the query again: the table is empty now.
  ds.Close();
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
}

// ---- LoginPrompt ---------------------------------------------------------------------------

// A connection whose login the server refuses without a password asks for
// it in the login dialog; a host that shows no windows, or a cancelled
// dialog, gets a clear error. No dialog shows where the connection needs no
// password (a trusted role, SQLite, also through ODBC), where one is stored
// (an empty one counts), or where the server is not reached at all.
TEST_F(DataReport, LoginPromptAsksOnlyForALoginTheServerRefuses)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  ASSERT_FALSE(Env("ODBCSYSINI").isEmpty()) << "no ODBC configuration: run the tests through scripts/test.sh";
  // The one role whose password the server checks; refused without one.
  const QString login = Env("VELMORA_TEST_PG_LOGIN_USER");
  ASSERT_FALSE(login.isEmpty()) << "no login role: run the tests through scripts/test.sh";
  // A host without windows: it answers nothing.
  class NoWindows : public ScriptedUIServices {
   public:
    // Overrides just the answer to whether windows may be shown; requests would still be recorded,
    // which the last check on console uses.
    bool ModalWindowsAllowed() const override { return false; }
  };
  auto* scripted = new ScriptedUIServices;
  // The services are global to the process, so the previous ones are held here and put back at the
  // end.
  std::unique_ptr<UIServices> saved = SetUIServices(std::unique_ptr<UIServices>(scripted));
  // Builds a connection with no Password entry at all. A refusal for a missing password therefore
  // depends on the role in User.
  auto connection = [&](bool Prompt, const QString& User) {
    auto c = std::make_unique<TSQLConnection>();
    c->SetDriverName(QStringLiteral("QPSQL"));
    c->SetLoginPrompt(Prompt);
    c->Params().SetText(QStringLiteral("HostName=%1\r\nPort=%2\r\nDatabase=%3\r\nUser_Name=%4")
                            .arg(pg.Host, pg.Port, pg.Database, User));
    return c;
  };
  // Returns the message of a failed opening, or an empty string when it succeeded, so one
  // comparison covers both. Exceptions of other types pass through and fail the test.
  const auto openError = [](TSQLConnection& Connection) {
    try {
      Connection.Open();
    } catch (const EDatabaseError& e) {
      return e.Message();
    }
    return QString();
  };
  // The part that the library adds when the dialog gives no login. The checks below look for it to
  // tell such a refusal from the server's own message alone.
  const QString unanswered =
      QStringLiteral("the server asks for a password and none was given, and no login dialog answered");

  // Refused: the dialog asks, naming the database and offering the user;
  // the login typed there connects (here the trusted role, no password).
  scripted->PushLogin(pg.User, QString());
  // The user refused by the server is in the parameters and the trusted one in the queued answer,
  // so the connection succeeds just when the typed user replaces the given one.
  auto asked = connection(true, login);
  EXPECT_EQ(openError(*asked), QString());
  EXPECT_TRUE(asked->Connected());
  ASSERT_EQ(scripted->Requests().size(), 1);
  EXPECT_EQ(scripted->Requests()[0].Kind, ScriptedUIServices::ukLoginDialog);
  // What the dialog was told: the database as its text and the refused user as the value to start
  // from.
  EXPECT_EQ(scripted->Requests()[0].Text, pg.Database);
  EXPECT_EQ(scripted->Requests()[0].Value, login);
  scripted->PushCancel();
  auto cancelled = connection(true, login);
  // A cancelled dialog ends in an error and leaves the connection closed. It was still shown, so
  // the number of requests goes up to two.
  const QString cancelledMessage = openError(*cancelled);
  EXPECT_TRUE(cancelledMessage.contains(unanswered)) << cancelledMessage.toStdString();
  EXPECT_FALSE(cancelled->Connected());
  EXPECT_EQ(scripted->Requests().size(), 2);

  // Asked nothing: a role the server trusts, a stored (empty) password, a
  // SQLite file, and a server that cannot be reached (its own error).
  auto trusted = connection(true, pg.User);
  EXPECT_EQ(openError(*trusted), QString());
  auto stored = connection(true, login);
  // An entry with nothing after the equals sign is a stored password. The server's refusal then
  // comes through without a dialog.
  stored->Params().Add(QStringLiteral("Password="));
  EXPECT_TRUE(openError(*stored).contains(QStringLiteral("no password supplied")));
  TSQLConnection sqlite;
  sqlite.SetLoginPrompt(true);
  sqlite.Params().Add(QStringLiteral("Database=") + MakeSqlite("CREATE TABLE t (n INTEGER);"));
  EXPECT_EQ(openError(sqlite), QString());
  TADOConnection noDriver;
  // The driver cannot be found, so the attempt ends before there is any login to refuse, and the
  // message has to name the driver.
  noDriver.SetConnectionString(QStringLiteral("Driver=No Such Driver;Database=x"));
  const QString notReached = openError(noDriver);
  EXPECT_TRUE(notReached.contains(QStringLiteral("No Such Driver"))) << notReached.toStdString();
  // Still the two requests from above: none of the four connections in this part asked for a
  // login.
  EXPECT_EQ(scripted->Requests().size(), 2);

  // A console host: the same refusal is a clear error, with the server's.
  auto* console = new NoWindows;
  // The scripted services returned by this call are destroyed at once, so scripted must not be
  // used after this line.
  SetUIServices(std::unique_ptr<UIServices>(console));
  auto refused = connection(true, login);
  const QString message = openError(*refused);
  EXPECT_TRUE(message.contains(unanswered)) << message.toStdString();
  // The error carries both parts: that no login was given, and what the server itself said.
  EXPECT_TRUE(message.contains(QStringLiteral("no password supplied"))) << message.toStdString();
  TADOConnection lite;
  lite.SetConnectionString(QStringLiteral("Driver=SQLite3;Database=") +
                           MakeSqlite("CREATE TABLE u (n INTEGER);"));
  // A SQLite file needs no login, so it opens even where no window can be shown.
  EXPECT_EQ(openError(lite), QString());
  // Through ODBC too: psqlODBC's refusal of the role.
  TADOConnection odbc;
  odbc.SetConnectionString(QStringLiteral("Provider=MSDASQL;Data Source=velmora_pg;User ID=") + login);
  const QString odbcMessage = openError(odbc);
  EXPECT_TRUE(odbcMessage.contains(unanswered)) << odbcMessage.toStdString();
  // Without LoginPrompt the login given is tried as it is.
  auto unasked = connection(false, login);
  // The message must lack the added part, since no dialog was to be asked for. The connection
  // fails all the same, as the next check shows.
  EXPECT_FALSE(openError(*unasked).contains(unanswered));
  EXPECT_FALSE(unasked->Connected());
  // On this host no dialog was even requested, as opposed to one that was requested and not
  // answered.
  EXPECT_TRUE(console->Requests().isEmpty());
  // Puts back the services found at the start, which also destroys console.
  SetUIServices(std::move(saved));
}

// ---- IndexName ------------------------------------------------------------------------------

// A table's IndexName is kept in the template, orders the table by the
// index's fields, and its editor offers the table's indexes on the server.
TEST_F(FamilyScripts, IndexNameIsKeptOrdersTheTableAndListsTheIndexes)
{
  // Ids and names are in different orders, so the order of the rows tells which index is in use.
  // The second index covers two columns and gives the editor another name to list.
  const QString file = MakeSqlite(
      "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT);\n"
      "CREATE INDEX items_name ON items (name);\n"
      "CREATE UNIQUE INDEX items_both ON items (name, id);\n"
      "INSERT INTO items VALUES (1, 'delta'), (2, 'alpha'), (3, 'gamma');\n");
  auto* database = Add<TvlxDBXDatabase>("DBXDatabase1");
  TStringList params;
  params.Add(QStringLiteral("Database=") + file);
  database->SetParams(&params);
  auto* table = Add<TvlxDBXTable>("DBXTable1");
  table->SetDatabase(database);
  table->SetTableName(QStringLiteral("items"));
  table->SetIndexName(QStringLiteral("items_name"));
  auto editor = EditorOf(table, "IndexName");
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->ClassName(), QStringLiteral("TvlxDBXIndexNameProperty"));
  QStringList names = EditorValues(*editor);
  // Sorted before the comparison, so the test does not depend on the order in which the names are
  // offered; upper case sorts first, which puts PRIMARY ahead. SQLite makes no separate index for
  // an INTEGER PRIMARY KEY, and the editor offers it as PRIMARY.
  names.sort();
  EXPECT_EQ(names, QStringList({"PRIMARY", "items_both", "items_name"}));

  const QByteArray xml = TemplateText(*Report);
  EXPECT_TRUE(xml.contains("IndexName=\"items_name\"")) << xml.constData();
  TMemoryStream stream;
  stream.Write(xml.constData(), xml.size());
  stream.SetPosition(0);
  TvlxReport loaded(nullptr);
  loaded.EngineOptions()->SetNewSilentMode(simSilent);
  loaded.LoadFromStream(stream);
  // The table has to be looked up in the loaded report, since it is another object than the one
  // saved. Its database link and parameters come from the template as well, so opening it below
  // uses them too.
  auto* again = dynamic_cast<TvlxDBXTable*>(loaded.FindObject(QStringLiteral("DBXTable1")));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->IndexName(), QStringLiteral("items_name"));
  again->SetActive(true);
  QStringList order;
  for (again->First(); !again->Eof(); again->Next())
    order << again->GetDataSet()->FieldByName(QStringLiteral("name"))->AsString();
  // By name the rows run alpha, delta, gamma; by id they would start with delta.
  EXPECT_EQ(order, QStringList({"alpha", "delta", "gamma"}));
  // Closes the table of the loaded report before the same file is used through the alias.
  again->SetActive(false);

  // The other families' editors: BDE on the same file, ADO through ODBC.
  AddAlias(QStringLiteral("VelmoraIdx"),
           {QStringLiteral("Driver=QSQLITE"), QStringLiteral("Database=") + file});
  auto* bde = Add<TvlxBDETable>("BDETable1");
  bde->SetDatabaseName(QStringLiteral("VelmoraIdx"));
  bde->SetTableName(QStringLiteral("items"));
  auto bdeEditor = EditorOf(bde, "IndexName");
  ASSERT_TRUE(bdeEditor);
  EXPECT_EQ(bdeEditor->ClassName(), QStringLiteral("TvlxBDEIndexNameProperty"));
  // Looks for one name and not for the exact list, which the dbExpress part above has compared.
  EXPECT_TRUE(EditorValues(*bdeEditor).contains(QStringLiteral("items_name")));
  // A table the server does not have offers nothing, and no error.
  bde->SetTableName(QStringLiteral("missing"));
  EXPECT_TRUE(EditorValues(*bdeEditor).isEmpty());

  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  // The primary key is declared without a name, so PostgreSQL calls its index q4_indexed_pkey. The
  // table is dropped first so that an earlier run leaves no other index on it.
  ASSERT_EQ(pg.Psql(QStringLiteral(
                        "DROP TABLE IF EXISTS q4_indexed; CREATE TABLE q4_indexed (id integer "
                        "PRIMARY KEY, name varchar(20)); CREATE INDEX q4_indexed_name ON q4_indexed (name);"))
                .exitCode,
            0);
  auto* ado = Add<TvlxADODatabase>("ADODatabase1");
  ado->SetDatabaseName(
      QStringLiteral("Provider=MSDASQL;Data Source=velmora_pg;User ID=%1;Password=").arg(pg.User));
  auto* adoTable = Add<TvlxADOTable>("ADOTable1");
  adoTable->SetDatabase(ado);
  adoTable->SetTableName(QStringLiteral("q4_indexed"));
  auto adoEditor = EditorOf(adoTable, "IndexName");
  ASSERT_TRUE(adoEditor);
  EXPECT_EQ(adoEditor->ClassName(), QStringLiteral("TvlxADOIndexNameProperty"));
  QStringList adoNames = EditorValues(*adoEditor);
  adoNames.sort();
  // Here the primary key appears under the server's own index name, where the SQLite table showed
  // PRIMARY.
  EXPECT_EQ(adoNames, QStringList({"q4_indexed_name", "q4_indexed_pkey"}));
}

}  // namespace
}  // namespace velmora::test
