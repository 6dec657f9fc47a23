// The four database families on real engines: SQLite, the test run's
// PostgreSQL (directly and through unixODBC with psqlODBC), and embedded
// Firebird; the login rules, passwords kept out of templates, connections
// that wait for the report, and connect failures that are reported.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include "DataFixture.h"
#include "core/vlxPropertyEditor.h"
#include "data/vlxADOComponents.h"
#include "data/vlxBDEComponents.h"
#include "data/vlxIBXComponents.h"
#include "export/pdf/vlxExportPDF.h"
#include "platform/base/ProtectedStore.h"
#include "platform/base/Streams.h"
#include "platform/data/ConnectionString.h"
#include "velmora.h"

namespace velmora::test {
namespace {

// ---- connection strings and logins -------------------------------------------------

TEST(ConnectionString, ParsesQuotedPairsAndReplacesWholeKeys)
{
  // Each row parses text and asks for one key. Quotes and braces around a value are taken off, and
  // a doubled quote inside a quoted value stands for one. Keys are compared whole: "Remote User
  // ID" must not answer for "User ID", so that row expects an empty value. The last row shows that
  // case and the blanks around key and value don't count.
  struct Case {
    const char* text;
    const char* key;
    const char* value;
  } cases[] = {
      {"Provider=MSDASQL;User ID=ann;Password=x;Data Source=s", "User ID", "ann"},
      {"A=\"x;y\";B=2", "A", "x;y"},
      {"A='it''s';B=2", "A", "it's"},
      {"Driver={PostgreSQL Unicode};B=2", "Driver", "PostgreSQL Unicode"},
      {"Remote User ID=r;Other=1", "User ID", ""},
      {" user id = bob ", "USER ID", "bob"},
  };
  for (const Case& c : cases) {
    const TConnectionString s{QString::fromLatin1(c.text)};
    EXPECT_EQ(s.Values(QLatin1String(c.key)), QLatin1String(c.value)) << c.text;
  }
  // "User ID" occurs here merely as the tail of a longer key, so SetValue has to append a new pair
  // instead of overwriting that one. The new value holds a semicolon and is written in quotes;
  // without them, parsing the text again would end the value after "a".
  TConnectionString s(QStringLiteral("Remote User ID=r;A=\"x;y\""));
  s.SetValue(QStringLiteral("User ID"), QStringLiteral("a;b"));
  EXPECT_EQ(s.Text(), QStringLiteral("Remote User ID=r;A=\"x;y\";User ID=\"a;b\""));
  EXPECT_EQ(TConnectionString(s.Text()).Values(QStringLiteral("User ID")), QStringLiteral("a;b"));
}

// The name Qt's ODBC driver gets: Qt puts "DSN=" before a name without
// "DRIVER=" or "SERVER=" and "FILEDSN=" before one with ".dsn", then appends
// the login it is given unquoted, so the login goes into the name, in braces
// where ODBC would read it otherwise.
TEST(ConnectionString, TheOdbcNameHoldsTheLoginInBraces)
{
  // A value gets braces when it holds a semicolon, starts with a brace or starts with a blank; a
  // closing brace further in is no reason by itself, so "a}b" stays bare. Inside braces a closing
  // brace is doubled: "{a}b" becomes "{a}}b" and, wrapped, "{{a}}b}". An empty user or password
  // adds no key at all.
  const struct {
    const char* Database;
    const char* User;
    const char* Password;
    const char* Name;
  } cases[] = {
      {"velmora_pg", "", "", "velmora_pg"},
      {"velmora_pg", "ann", "se;cret", "velmora_pg;UID=ann;PWD={se;cret}"},
      {"velmora_pg", "", "a}b", "velmora_pg;PWD=a}b"},
      {"velmora_pg", "", "{a}b", "velmora_pg;PWD={{a}}b}"},
      {"velmora_pg", "", " a", "velmora_pg;PWD={ a}"},
      {"DRIVER={SQLite3};Database=/tmp/a.db", "u", "p", "DRIVER={SQLite3};Database=/tmp/a.db;UID=u;PWD=p"},
      // A login that reads like "SERVER=" would stop Qt putting "DSN=" first.
      {"pg", "u", "SERVER=x", "DSN=pg;UID=u;PWD=SERVER=x"},
      {"pg", "u", "a=b;c", "pg;UID=u;PWD={a=b;c}"},
      {"/etc/a.dsn", "u", "p", "/etc/a.dsn;UID=u;PWD=p"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OdbcDatabaseName(QString::fromLatin1(c.Database), QString::fromLatin1(c.User),
                               QString::fromLatin1(c.Password)),
              QString::fromLatin1(c.Name))
        << c.Database << " " << c.Password;
  // A ".dsn" inside the login would make Qt take the whole name for a file DSN, so it is refused.
  // The "/etc/a.dsn" row above passes because there the data source itself is the file.
  EXPECT_THROW(OdbcDatabaseName(QStringLiteral("pg"), QStringLiteral("u"), QStringLiteral("x.dsn")), EDatabaseError);
  // What a driver that ignores the braces would read as a key of its own.
  for (const char* login : {"x;LoadExt=/tmp/a.so", "x;;a=b", "{x};y=z}"}) {
    // Each of these logins has an equals sign somewhere after a semicolon, which is what makes the
    // rest look like a key. "a=b;c" in the table above is accepted because nothing after its
    // semicolon has one.
    EXPECT_THROW(OdbcDatabaseName(QStringLiteral("pg"), QStringLiteral("u"), QString::fromLatin1(login)),
                 EDatabaseError)
        << login;
    // The user name goes through the same check as the password, here with the password left empty
    // so that the user alone causes the refusal.
    EXPECT_THROW(OdbcDatabaseName(QStringLiteral("pg"), QString::fromLatin1(login), QString()), EDatabaseError)
        << login;
  }
}

// Passwords at every level go to the store as they were written and come
// back so; values kept by an earlier version (bare, not as written) are
// quoted again when they need it.
TEST(ConnectionString, PasswordsOfEveryLevelAreProtectedAsWritten)
{
  TProtectedStore store;
  // Two values are passwords, one at the top level in braces and one nested in the quoted Extended
  // Properties. "Remote Password" and "Data" are there to be left alone: the first merely ends in
  // a password key's name, the second merely contains an equals sign.
  const QString text =
      QStringLiteral("PWD={a;b};Extended Properties=\"DSN=x;Password='c;d'\";Remote Password=e;Data=\"f=g\"");
  const QString kept = TConnectionString::ProtectPasswords(text, store);
  for (const char* secret : {"a;b", "c;d"})
    EXPECT_FALSE(kept.contains(QLatin1String(secret))) << kept.toStdString();
  EXPECT_TRUE(kept.contains(QStringLiteral("Remote Password=e;Data=\"f=g\""))) << kept.toStdString();
  // Protecting text that already holds references must change nothing, or each save of a template
  // would wrap the references once more. Revealing then gives back the original text exactly, with
  // its braces and both kinds of quotes.
  EXPECT_EQ(TConnectionString::ProtectPasswords(kept, store), kept);
  EXPECT_EQ(TConnectionString::RevealPasswords(kept), text);
  EXPECT_EQ(TConnectionString::MaskPasswords(text),
            QStringLiteral("PWD=****;Extended Properties=\"DSN=x;Password=****\";Remote Password=e;Data=\"f=g\""));
  // Here the store holds the bare value without the quotes it needs in a connection string.
  // Revealing has to add them: put in bare, the text would be "Password=h;i", and the value read
  // back would stop at "h".
  const QString bare = TConnectionString::Quote(store.Protect(QStringLiteral("h;i")));
  EXPECT_EQ(TConnectionString(TConnectionString::RevealPasswords(QStringLiteral("Password=") + bare))
                .Values(QStringLiteral("Password")),
            QStringLiteral("h;i"));
}

// Fixture for tests that need database objects but no finished report layout. DataPage() makes the
// page on first use and returns the same one afterwards, so several objects of a test share it.
// FPage isn't reset when Report is replaced, so a test that swaps the report must not call
// DataPage() again with the old pointer still held.
class Families : public DataReport {
 protected:
  TvlxDataPage* DataPage()
  {
    if (!FPage) {
      FPage = new TvlxDataPage(Report.get());
      FPage->SetName(QStringLiteral("Data"));
    }
    return FPage;
  }
  TvlxDataPage* FPage = nullptr;
};

TEST_F(Families, AdoSetLoginReplacesExactKeysAndKeepsThePasswordOutOfTheTemplate)
{
  // The rows cover an empty string, both keys present, one key missing and a look-alike key.
  // Existing keys keep their place in the string and missing ones are appended at the end, which
  // is why the expected texts compare the whole string and not just single values.
  struct Case {
    const char* before;
    const char* after;  // with PASSWORD where the password reference stands
  } cases[] = {
      {"", "User ID=ann;Password=PASSWORD"},
      {"Provider=MSDASQL;User ID=old;Password=old;Data Source=pg",
       "Provider=MSDASQL;User ID=ann;Password=PASSWORD;Data Source=pg"},
      {"Data Source=pg;User ID=old", "Data Source=pg;User ID=ann;Password=PASSWORD"},
      // A longer key that ends in a key's name is another key.
      {"Remote Password=keep;DSN=x", "Remote Password=keep;DSN=x;User ID=ann;Password=PASSWORD"},
  };
  for (const Case& c : cases) {
    auto* db = new TvlxADODatabase(DataPage());
    db->SetDatabaseName(QString::fromLatin1(c.before));
    db->SetLogin(QStringLiteral("ann"), QStringLiteral("s3cret"));
    const TConnectionString result(db->DatabaseName());
    // The reference is made when the login is stored, so the test can't know it beforehand. It is
    // read back, checked to lead to the password that was set, and then put into the expected text
    // in place of PASSWORD.
    const QString reference = result.Values(QStringLiteral("Password"));
    ASSERT_TRUE(TProtectedStore::IsReference(reference)) << db->DatabaseName().toStdString();
    QString secret;
    ASSERT_TRUE(TProtectedStore().Unprotect(reference, secret));
    EXPECT_EQ(secret, QStringLiteral("s3cret"));
    QString expected = QString::fromLatin1(c.after);
    // Quote is needed because a reference is itself written in braces, and the parser takes braces
    // around a value off as quoting. Inserted as it is, it would not match what SetLogin writes.
    expected.replace(QStringLiteral("PASSWORD"), TConnectionString::Quote(reference));
    EXPECT_EQ(db->DatabaseName().toStdString(), expected.toStdString()) << c.before;
    db->Free();
  }
  // A password written into the connection string is protected at once.
  auto* db = new TvlxADODatabase(DataPage());
  db->SetName(QStringLiteral("ADODatabase1"));
  db->SetDatabaseName(QStringLiteral("DSN=velmora_pg;PWD=clear-text"));
  EXPECT_FALSE(TemplateText(*Report).contains("clear-text"));
}

TEST_F(Families, IbxSetLoginReplacesOnlyTheLoginEntries)
{
  auto* db = new TvlxIBXDatabase(DataPage());
  db->SetName(QStringLiteral("IBXDatabase1"));
  TStringList params;
  // Two login entries stand among two others. The count of four below shows that SetLogin
  // overwrote the entries in place; appended ones would make six, and a rebuilt list would have
  // lost the character set or the role.
  params.SetText(QStringLiteral("user_name=old\r\nlc_ctype=UTF8\r\npassword=old\r\nsql_role_name=R"));
  db->SetParams(&params);
  db->SetLogin(QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
  TStrings* p = db->Params();
  ASSERT_EQ(p->Count(), 4);
  EXPECT_EQ(p->Values(QStringLiteral("user_name")), QStringLiteral("SYSDBA"));
  EXPECT_EQ(p->Values(QStringLiteral("lc_ctype")), QStringLiteral("UTF8"));
  EXPECT_EQ(p->Values(QStringLiteral("sql_role_name")), QStringLiteral("R"));
  EXPECT_TRUE(TProtectedStore::IsReference(p->Values(QStringLiteral("password"))));
  const QByteArray xml = TemplateText(*Report);
  EXPECT_FALSE(xml.contains("masterkey"));
  // This searches the whole template for three letters, to catch the former user as well as the
  // former password. Text that merely contains them, such as "bold", would fail the check too, so
  // keep such words out of this test's report.
  EXPECT_FALSE(xml.contains("old"));
}

// ---- dbExpress: passwords, loading, failures ---------------------------------------------

TEST_F(DataReport, DbxPasswordsAreKeptInTheProtectedStoreNotInTheTemplate)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  TvlxDBXQuery* query =
      AddQuery(QStringLiteral("QPSQL"),
               {QStringLiteral("HostName=") + pg.Host, QStringLiteral("Port=") + pg.Port,
                QStringLiteral("Database=") + pg.Database, QStringLiteral("User_Name=") + pg.User,
                QStringLiteral("Password=pg-s3cret")},
               QStringLiteral("SELECT 'row' AS t"));
  Database->SetLoginPrompt(false);
  AddBand(query, QStringLiteral("[Query.\"t\"]"));
  // By now the list holds a reference where the clear password was given: it is replaced when the
  // parameters are set, not first when the template is saved.
  const QString stored = Database->Params()->Values(QStringLiteral("Password"));
  ASSERT_TRUE(TProtectedStore::IsReference(stored)) << stored.toStdString();
  const QByteArray xml = TemplateText(*Report);
  EXPECT_FALSE(xml.contains("pg-s3cret")) << xml.constData();
  // The reference is looked up when connecting.
  EXPECT_EQ(PreparedTexts(), QStringList({"row"}));

  // Another user's reference (none in this store) is a reported failure.
  Database->SetConnected(false);
  TStringList params;
  // The list is copied, changed in one entry and set back as a whole, so host, port, database and
  // user remain those that just worked and the password is the one possible cause of the failure.
  params.Assign(Database->Params());
  params.SetValues(QStringLiteral("Password"),
                   QStringLiteral("{protected:00000000000000000000000000000000}"));
  Database->SetParams(&params);
  EXPECT_FALSE(Report->PrepareReport());
  EXPECT_TRUE(
      Report->Errors()->Text().contains(QStringLiteral("its password is not in this user's protected store")))
      << Report->Errors()->Text().toStdString();
}

TEST_F(DataReport, LoadingATemplateDoesNotConnectUntilTheReportReads)
{
  const QString file = MakeSqlite("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('one');");
  TvlxDBXQuery* query = AddSqliteQuery(file, QStringLiteral("SELECT v FROM t"));
  AddBand(query, QStringLiteral("[Query.\"v\"]"));
  // The connection is opened before saving so that the template stores Connected as true;
  // otherwise a closed connection after loading would prove nothing.
  Database->SetConnected(true);
  ASSERT_TRUE(Database->Database()->Connected());
  TMemoryStream stream;
  Report->SaveToStream(stream);
  // Saving leaves the stream at its end, so it must go back to the start before it is loaded.
  stream.SetPosition(0);
  // Replacing the report ends the old one, so query and the fixture's Database are not to be used
  // from here on. The database object of the new report is looked up by name instead. The new
  // report also needs its own silent mode, as engine options belong to one report.
  Report = std::make_unique<TvlxReport>(nullptr);
  Report->EngineOptions()->SetNewSilentMode(simSilent);
  Report->EngineOptions()->SetDestroyForms(false);
  Report->LoadFromStream(stream);
  auto* db = dynamic_cast<TvlxDBXDatabase*>(Report->FindObject(QStringLiteral("Database1")));
  ASSERT_NE(db, nullptr);
  // Two different states are compared: db->Database() is the real connection and must be closed
  // after loading, while db->Connected() is the property stored in the template and must still say
  // true. Returning the real state from the property would lose the setting on the next save.
  EXPECT_FALSE(db->Database()->Connected());
  // The stored wish stays (and is saved again).
  EXPECT_TRUE(db->Connected());
  EXPECT_EQ(PreparedTexts(), QStringList({"one"}));
  // Preparing the report opened the connection by itself, and it is still open afterwards.
  EXPECT_TRUE(db->Database()->Connected());
}

// The data tree lists a dataset's fields from a template just opened, with
// nothing connected and no dataset open yet.
TEST_F(DataReport, AReopenedTemplateListsTheFieldsOfItsTablesAndQueries)
{
  const QString file =
      MakeSqlite("CREATE TABLE orders (item TEXT, qty INTEGER); INSERT INTO orders VALUES ('pen', 2);");
  TvlxDBXQuery* query = AddSqliteQuery(file, QStringLiteral("SELECT qty, item AS what FROM orders"));
  // Taking the query's owner puts the tables on the same data page, so they are saved and loaded
  // together with the query and its database.
  auto* table = new TvlxDBXTable(query->Owner());
  table->SetName(QStringLiteral("Table1"));
  table->SetDatabase(Database);
  table->SetTableName(QStringLiteral("orders"));
  auto* bde = new TvlxBDETable(query->Owner());
  bde->SetName(QStringLiteral("BDETable1"));
  // A BDE table reaches its database by alias name, without a database object in the template. The
  // alias need not exist yet at this point: the file that defines it is written further down,
  // before the fields are asked for.
  bde->SetDatabaseName(QStringLiteral("VelmoraFieldsAlias"));
  bde->SetTableName(QStringLiteral("orders"));
  QFile aliases(TSession::AliasFileName());
  QDir().mkpath(QFileInfo(aliases).absolutePath());
  // Append keeps aliases that are already in the file. The text therefore starts with a line
  // break, so that the section header begins a line of its own even if the file doesn't end with
  // one.
  ASSERT_TRUE(aliases.open(QIODevice::WriteOnly | QIODevice::Append));
  aliases.write(QStringLiteral("\n[VelmoraFieldsAlias]\nDriver=QSQLITE\nDatabase=%1\n").arg(file).toUtf8());
  aliases.close();
  TMemoryStream stream;
  Report->SaveToStream(stream);
  stream.SetPosition(0);
  Report = std::make_unique<TvlxReport>(nullptr);
  Report->LoadFromStream(stream);

  // The query must list its result columns in the order of the SELECT and under their aliases,
  // hence "qty,what", while the tables list their columns as they were created, "item,qty".
  const struct {
    const char* Name;
    QString Fields;
  } cases[] = {{"Query1", QStringLiteral("qty,what")},
               {"Table1", QStringLiteral("item,qty")},
               {"BDETable1", QStringLiteral("item,qty")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* dataset = dynamic_cast<TvlxDataSet*>(Report->FindObject(QString::fromLatin1(c.Name)));
    ASSERT_NE(dataset, nullptr);
    TStringList fields;
    dataset->GetFieldList(fields);
    EXPECT_EQ(fields.CommaText().toStdString(), c.Fields.toStdString());
  }
}

TEST_F(DataReport, AConnectFailureIsAnErrorNamingTheDatabaseAndTheServerMessage)
{
  // A loopback port nobody listens on.
  TvlxDBXQuery* query = AddQuery(QStringLiteral("QPSQL"),
                                 {QStringLiteral("HostName=127.0.0.1"), QStringLiteral("Port=1"),
                                  QStringLiteral("Database=nowhere_db"), QStringLiteral("User_Name=x")},
                                 QStringLiteral("SELECT 1 AS one"));
  Database->SetLoginPrompt(false);
  AddBand(query, QStringLiteral("[Query.\"one\"]"));
  EXPECT_FALSE(Report->PrepareReport());
  const QString errors = Report->Errors()->Text();
  // The failure has to come out as a false result with text in Errors(), not as an exception, and
  // the text must carry both the database's name and the server library's own reason.
  EXPECT_TRUE(errors.contains(QStringLiteral("Cannot connect to \"nowhere_db\""))) << errors.toStdString();
  // The first letter is left out so that the check holds whether the client library writes the
  // word with a capital or not.
  EXPECT_TRUE(errors.contains(QStringLiteral("onnection refused"))) << errors.toStdString();
}

// ---- one report on every engine ------------------------------------------------------------

// The same report on each engine: customers chosen by a parameter, and the
// orders of each customer through a master-detail table.
class SameReport : public DataReport {
 protected:
  // Builds the report over the database object and returns the PDF text.
  QString PdfText(TvlxCustomQuery* Customers, TvlxCustomTable* Orders)
  {
    // The callers have already linked both datasets to their own database and named the orders
    // table. Everything from here on is the same for each engine, so a difference in the text
    // comes from the engine's path and not from the layout.
    TStringList sql;
    sql.SetText(QStringLiteral("SELECT id, name FROM customers WHERE id <= :MAXID ORDER BY id"));
    Customers->SetName(QStringLiteral("Customers"));
    Customers->SetUserName(QStringLiteral("Customers"));
    Customers->SetSQL(&sql);
    TvlxParamItem* maxId = Customers->ParamByName(QStringLiteral("MAXID"));
    maxId->SetDataType(ftInteger);
    // The expression is evaluated when the report runs and gives 2, so customers 1 and 2 are read
    // while Cid, with id 3, and his order stay out. An engine that ignored the parameter would
    // print a third customer.
    maxId->SetExpression(QStringLiteral("1 + 1"));
    Orders->SetName(QStringLiteral("Orders"));
    Orders->SetUserName(QStringLiteral("Orders"));
    Orders->SetMaster(Customers);
    // The detail's field stands on the left and the master's on the right: an order belongs to the
    // customer whose id equals its customer_id.
    Orders->SetMasterFields(QStringLiteral("customer_id=id"));
    Report->DataSets()->Add(Customers);
    Report->DataSets()->Add(Orders);

    auto* page = new TvlxReportPage(Report.get());
    page->SetName(QStringLiteral("Page1"));
    auto* master = new TvlxMasterData(page);
    master->SetName(QStringLiteral("MasterData1"));
    master->SetTop(20);
    master->SetHeight(20);
    master->SetDataSet(Customers);
    auto* name = new TvlxMemoView(master);
    name->SetName(QStringLiteral("Memo1"));
    name->SetBounds(0, 0, 400, 18);
    name->SetText(QStringLiteral("Customer [Customers.\"name\"]"));
    auto* detail = new TvlxDetailData(page);
    detail->SetName(QStringLiteral("DetailData1"));
    detail->SetTop(60);
    detail->SetHeight(20);
    detail->SetDataSet(Orders);
    auto* item = new TvlxMemoView(detail);
    item->SetName(QStringLiteral("Memo2"));
    item->SetBounds(20, 0, 400, 18);
    item->SetText(QStringLiteral("order [Orders.\"item\"] x [Orders.\"qty\"]"));

    // On failure the errors are recorded and an empty text goes back, so the caller's comparison
    // fails as well, and no export is tried on a report that wasn't prepared.
    if (!Report->PrepareReport()) {
      ADD_FAILURE() << Report->Errors()->Text().toStdString();
      return QString();
    }
    const QString path = Dir.filePath(QStringLiteral("same.pdf"));
    TvlxPDFExport filter(nullptr);
    filter.SetShowDialog(false);
    filter.SetFileName(path);
    EXPECT_TRUE(Report->Export(&filter)) << Report->Errors()->Text().toStdString();
    // The -layout switch keeps the detail lines indented, which Normal() needs to tell orders from
    // customers. The final "-" sends the text to standard output, where runTool collects it.
    const ToolResult text =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_EQ(text.exitCode, 0) << text.err.constData();
    return QString::fromUtf8(text.out).trimmed();
  }

  static QString Expected()
  {
    // This follows from kRows with MAXID at 2: Ann has two orders and Bob one. The single blank
    // before an order is how Normal() writes an indented line. Ann's orders are expected in the
    // order they were inserted, though the orders table is read without any sorting of its own.
    return QStringLiteral("Customer Ann\n order pen x 2\n order ink x 5\nCustomer Bob\n order pad x 1");
  }

  // Unlike DataPage() in Families, each call makes another page with the same name, so a test
  // calls this once and keeps the pointer.
  TvlxDataPage* Page()
  {
    auto* page = new TvlxDataPage(Report.get());
    page->SetName(QStringLiteral("Data"));
    return page;
  }

  // The column types are kept to those that SQLite, PostgreSQL and Firebird share, as one script
  // serves them all.
  static constexpr const char* kSchema =
      "CREATE TABLE customers (id INTEGER, name VARCHAR(20));"
      "CREATE TABLE orders (customer_id INTEGER, item VARCHAR(20), qty INTEGER);";
  // The rows carry no terminator, since Script() adds it. The third customer and the "cap" order
  // exist to be filtered out by the report's parameter.
  static constexpr const char* kRows[] = {
      "INSERT INTO customers VALUES (1, 'Ann')", "INSERT INTO customers VALUES (2, 'Bob')",
      "INSERT INTO customers VALUES (3, 'Cid')", "INSERT INTO orders VALUES (1, 'pen', 2)",
      "INSERT INTO orders VALUES (1, 'ink', 5)", "INSERT INTO orders VALUES (2, 'pad', 1)",
      "INSERT INTO orders VALUES (3, 'cap', 9)"};

  static QString Script(const char* Terminator)
  {
    // In the schema each semicolon is replaced by the terminator, and after each row it is
    // appended. With ";" the script is one line for SQLite and psql; with ";\n" each statement
    // ends its own line for Firebird's isql. A semicolon inside a schema literal would be replaced
    // too.
    QString s = QString::fromLatin1(kSchema).replace(u';', QString::fromLatin1(Terminator));
    for (const char* row : kRows)
      s += QString::fromLatin1(row) + QString::fromLatin1(Terminator);
    return s;
  }

  // Lines of the PDF text without the layout's blanks.
  static QString Normal(const QString& Text)
  {
    QStringList lines;
    for (const QString& line : Text.split(u'\n', Qt::SkipEmptyParts)) {
      QString l = line;
      // The indentation has to be looked at before simplified() removes it. "    order pen x  2"
      // becomes " order pen x 2", while "Customer Ann" gets no blank. Just the fact of being
      // indented is kept, because the number of blanks depends on how pdftotext lays out the page.
      const bool indented = l.startsWith(QStringLiteral("  "));
      l = l.simplified();
      if (!l.isEmpty()) lines << (indented ? QStringLiteral(" ") : QString()) + l;
    }
    return lines.join(u'\n');
  }
};

TEST_F(SameReport, Sqlite)
{
  const QString file = MakeSqlite(Script(";").toUtf8());
  TvlxDataPage* page = Page();
  auto* db = new TvlxDBXDatabase(page);
  db->SetName(QStringLiteral("Database1"));
  TStringList params;
  // No driver name is set in this test, so it relies on SQLite being what the database object uses
  // by default.
  params.Add(QStringLiteral("Database=") + file);
  db->SetParams(&params);
  auto* customers = new TvlxDBXQuery(page);
  customers->SetDatabase(db);
  auto* orders = new TvlxDBXTable(page);
  orders->SetDatabase(db);
  orders->SetTableName(QStringLiteral("orders"));
  EXPECT_EQ(Normal(PdfText(customers, orders)).toStdString(), Expected().toStdString());
}

TEST_F(SameReport, PostgresDirect)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  // The server outlives the test, unlike the SQLite files, so tables left from an earlier run or
  // from the ODBC test must go before the script can create them.
  const ToolResult made = pg.Psql(QStringLiteral("DROP TABLE IF EXISTS customers, orders;") + Script(";"));
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();
  TvlxDataPage* page = Page();
  auto* db = new TvlxDBXDatabase(page);
  db->SetName(QStringLiteral("Database1"));
  db->SetDriverName(QStringLiteral("QPSQL"));
  db->SetLoginPrompt(false);
  TStringList params;
  params.SetText(QStringLiteral("HostName=%1\r\nPort=%2\r\nDatabase=%3\r\nUser_Name=%4")
                     .arg(pg.Host, pg.Port, pg.Database, pg.User));
  db->SetParams(&params);
  auto* customers = new TvlxDBXQuery(page);
  customers->SetDatabase(db);
  auto* orders = new TvlxDBXTable(page);
  orders->SetDatabase(db);
  orders->SetTableName(QStringLiteral("orders"));
  EXPECT_EQ(Normal(PdfText(customers, orders)).toStdString(), Expected().toStdString());

  // The engine lists the tables and the fields of one; a missing table has none.
  std::unique_ptr<TtvkEngine> engine(customers->QBEngine());
  TStringList tables;
  engine->ReadTableList(&tables);
  EXPECT_GE(tables.IndexOf(QStringLiteral("orders")), 0) << tables.Text().toStdString();
  TtvkFieldList fields;
  engine->ReadFieldList(QStringLiteral("orders"), fields);
  // The list starts with an entry "*" for all fields, followed by customer_id, item and qty. That
  // makes four entries and puts item at index 2.
  ASSERT_EQ(fields.Count(), 4);
  EXPECT_EQ(fields.Items(0)->RawFieldName(), QStringLiteral("*"));
  EXPECT_EQ(fields.Items(2)->RawFieldName(), QStringLiteral("item"));
  // The list filled just before is passed in again on purpose: a count of 0 shows that
  // ReadFieldList empties it even when the table isn't found, so no fields of another table
  // remain.
  engine->ReadFieldList(QStringLiteral("no_such_table"), fields);
  EXPECT_EQ(fields.Count(), 0);
}

TEST_F(SameReport, PostgresThroughOdbc)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  ASSERT_TRUE(Env("VELMORA_TEST_ODBC_ERROR").isEmpty()) << Env("VELMORA_TEST_ODBC_ERROR").toStdString();
  ASSERT_FALSE(Env("ODBCSYSINI").isEmpty()) << "no ODBC configuration: run the tests through scripts/test.sh";
  const ToolResult made = pg.Psql(QStringLiteral("DROP TABLE IF EXISTS customers, orders;") + Script(";"));
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();
  TvlxDataPage* page = Page();
  auto* db = new TvlxADODatabase(page);
  db->SetName(QStringLiteral("ADODatabase1"));
  // The provider is written here with a version suffix, as Windows tools write it, and must be
  // taken for the same ODBC provider as the plain "MSDASQL" of other tests. The other setting in
  // the string has no part in finding the data source.
  db->SetDatabaseName(
      QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=velmora_pg"));
  db->SetLogin(pg.User, QString());
  auto* customers = new TvlxADOQuery(page);
  customers->SetDatabase(db);
  auto* orders = new TvlxADOTable(page);
  orders->SetDatabase(db);
  orders->SetTableName(QStringLiteral("orders"));
  EXPECT_EQ(Normal(PdfText(customers, orders)).toStdString(), Expected().toStdString());
}

TEST_F(SameReport, FirebirdEmbedded)
{
  const QString dir = Env("VELMORA_TEST_FB_DIR");
  ASSERT_TRUE(Env("VELMORA_TEST_FB_ERROR").isEmpty()) << Env("VELMORA_TEST_FB_ERROR").toStdString();
  ASSERT_FALSE(dir.isEmpty()) << "no Firebird for the tests: run them through scripts/test.sh";
  // The process id in the name keeps test processes that run at once from sharing a file. The file
  // is also removed first, because CREATE DATABASE fails on one that exists.
  const QString file =
      QDir(dir).filePath(QStringLiteral("same-%1.fdb").arg(QCoreApplication::applicationPid()));
  QFile::remove(file);
  // The COMMIT is needed for the inserted rows: the report reads them through a connection of its
  // own and wouldn't see uncommitted ones.
  const QString script = QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA';\n").arg(file) + Script(";\n") +
                         QStringLiteral("COMMIT;\n");
  const ToolResult made = runTool(QStringLiteral("isql-fb"), {QStringLiteral("-q")}, script.toUtf8());
  ASSERT_EQ(made.exitCode, 0) << made.err.constData() << made.out.constData();
  TvlxDataPage* page = Page();
  auto* db = new TvlxIBXDatabase(page);
  db->SetName(QStringLiteral("IBXDatabase1"));
  db->SetDatabaseName(file);
  db->SetLogin(QStringLiteral("SYSDBA"), QString());
  auto* customers = new TvlxIBXQuery(page);
  customers->SetDatabase(db);
  auto* orders = new TvlxIBXTable(page);
  orders->SetDatabase(db);
  // Firebird stores unquoted names in upper case, so the table created as orders is called ORDERS.
  // The master fields set in PdfText stay in lower case and must still be matched.
  orders->SetTableName(QStringLiteral("ORDERS"));
  EXPECT_EQ(Normal(PdfText(customers, orders)).toStdString(), Expected().toStdString());
  QFile::remove(file);
}

TEST_F(SameReport, BdeAliasOnSqlite)
{
  const QString file = MakeSqlite(Script(";").toUtf8());
  QFile aliases(TSession::AliasFileName());
  QDir().mkpath(QFileInfo(aliases).absolutePath());
  // Opening without Append empties the file, so this alias is the sole one in it. The datasets
  // below find their database by that name, and no database object is put on the page.
  ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
  aliases.write(QStringLiteral("[VelmoraSales]\nDriver=QSQLITE\nDatabase=%1\n").arg(file).toUtf8());
  aliases.close();
  TvlxDataPage* page = Page();
  auto* customers = new TvlxBDEQuery(page);
  customers->SetDatabaseName(QStringLiteral("VelmoraSales"));
  auto* orders = new TvlxBDETable(page);
  orders->SetDatabaseName(QStringLiteral("VelmoraSales"));
  orders->SetTableName(QStringLiteral("orders"));
  EXPECT_EQ(Normal(PdfText(customers, orders)).toStdString(), Expected().toStdString());
  TStringList names;
  TSession::Default().GetAliasNames(names);
  EXPECT_GE(names.IndexOf(QStringLiteral("VelmoraSales")), 0);
}

// ---- the host side ---------------------------------------------------------------------

std::string HostErrors(VlInstance* vl)
{
  // The first call, without a buffer, gives the size needed, and the second fills the text.
  // Returning through c_str() ends the string at the first zero byte, so the terminator doesn't
  // become part of the message.
  std::string text(size_t(GetErrors(vl, nullptr)), '\0');
  GetErrors(vl, text.data());
  return text.c_str();
}

TEST_F(SameReport, TheHostHandsAnAdoConnectionStringToTheTemplate)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  ASSERT_FALSE(Env("ODBCSYSINI").isEmpty()) << "no ODBC configuration: run the tests through scripts/test.sh";
  const ToolResult made =
      pg.Psql(QStringLiteral("DROP TABLE IF EXISTS host_rows; CREATE TABLE host_rows (v text);"
                             "INSERT INTO host_rows VALUES ('from the host''s server');"));
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();
  // The template names a data source that does not exist here.
  TvlxDataPage* page = Page();
  auto* db = new TvlxADODatabase(page);
  db->SetName(QStringLiteral("ADODatabase1"));
  db->SetDatabaseName(QStringLiteral("Provider=MSDASQL;Data Source=designer_machine"));
  auto* query = new TvlxADOQuery(page);
  query->SetName(QStringLiteral("ADOQuery1"));
  query->SetUserName(QStringLiteral("Rows"));
  query->SetDatabase(db);
  TStringList sql;
  sql.SetText(QStringLiteral("SELECT v FROM host_rows"));
  query->SetSQL(&sql);
  Report->DataSets()->Add(query);
  AddBand(query, QStringLiteral("[Rows.\"v\"]"));
  const QByteArray xml = TemplateText(*Report);

  VlInstance* vl = Init(nullptr, 31, 0);
  ASSERT_NE(vl, nullptr);
  ASSERT_EQ(LoadFromString(vl, xml.constData()), 1);
  const QByteArray connection =
      QStringLiteral("Provider=MSDASQL.1;Data Source=velmora_pg;User ID=%1;Password=").arg(pg.User).toUtf8();
  // The string is replaced after loading and before preparing: loading would bring back the
  // template's own data source, and preparing is what connects. The object is addressed by its
  // name in the template.
  EXPECT_EQ(SetADOConnectStr(vl, "ADODatabase1", connection.constData()), 1) << HostErrors(vl);
  EXPECT_EQ(PrepareReport(vl, 0), 1) << HostErrors(vl);
  const QString path = Dir.filePath(QStringLiteral("host.pdf"));
  // SetProperty takes a string value as a quoted literal, so the path is put in single quotes,
  // while the boolean below is passed bare.
  const QByteArray name = (QStringLiteral("'") + path + QStringLiteral("'")).toUtf8();
  SetProperty(vl, "PDFExport", "FileName", name.constData());
  SetProperty(vl, "PDFExport", "ShowDialog", "False");
  EXPECT_EQ(DoExport(vl, "PDFEXPORT"), 1) << HostErrors(vl);
  Destroy(vl);
  const ToolResult text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  EXPECT_TRUE(text.out.contains("from the host's server")) << text.out.constData();
}

// A host gives a dbExpress database its login through the C API, as the
// README says: SetProperty on the database's Params, one quoted line per
// CR LF. The template names no user; the report then runs as the user the
// host gave.
TEST_F(SameReport, TheHostSetsALoginInTheDatabasesParams)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  // Roles belong to the server and not to a database, so one left by an earlier run is dropped
  // first.
  const ToolResult role = pg.Psql(
      QStringLiteral("DROP ROLE IF EXISTS velmora_host; CREATE ROLE velmora_host LOGIN PASSWORD 'h0st';"));
  ASSERT_EQ(role.exitCode, 0) << role.err.constData();
  TvlxDBXQuery* query = AddQuery(QStringLiteral("QPSQL"),
                                 {QStringLiteral("Database=") + pg.Database,
                                  QStringLiteral("HostName=") + pg.Host, QStringLiteral("Port=") + pg.Port},
                                 QStringLiteral("SELECT 'run as ' || current_user AS who"));
  AddBand(query, QStringLiteral("[Query.\"who\"]"));
  const QByteArray xml = TemplateText(*Report);

  VlInstance* vl = Init(nullptr, 34, 0);
  ASSERT_NE(vl, nullptr);
  ASSERT_EQ(LoadFromString(vl, xml.constData()), 1) << HostErrors(vl);
  // Setting Params replaces the whole list, so database, host and port are given again along with
  // the login. Each line has its own quotes and the line breaks stand between them, outside the
  // quotes.
  const QByteArray params = QStringLiteral(
                                "'Database=%1'\r\n'HostName=%2'\r\n'Port=%3'\r\n'User_Name=velmora_host'"
                                "\r\n'Password=h0st'")
                                .arg(pg.Database, pg.Host, pg.Port)
                                .toUtf8();
  EXPECT_EQ(SetProperty(vl, "Database1", "Params", params.constData()), 1) << HostErrors(vl);
  EXPECT_EQ(PrepareReport(vl, 0), 1) << HostErrors(vl);
  const QString path = Dir.filePath(QStringLiteral("login.pdf"));
  const QByteArray name = (QStringLiteral("'") + path + QStringLiteral("'")).toUtf8();
  SetProperty(vl, "PDFExport", "FileName", name.constData());
  SetProperty(vl, "PDFExport", "ShowDialog", "False");
  EXPECT_EQ(DoExport(vl, "PDFEXPORT"), 1) << HostErrors(vl);
  Destroy(vl);
  const ToolResult text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  // The text comes from current_user on the server, so it shows which role really logged in and
  // not just which name the parameters hold.
  EXPECT_TRUE(text.out.contains("run as velmora_host")) << text.out.constData();
}

TEST(FamilyHolders, EachInstanceHasOneOfEachFamilyAndTheChainEmptiesInCreationOrder)
{
  VlInstance* first = Init(nullptr, 32, 0);
  VlInstance* second = Init(nullptr, 33, 0);
  // Each instance adds a holder to every family's chain. Head() is the newest, here the second
  // instance's, and OldComponents() leads to the one before it. Destroying the first instance must
  // take its holder out from behind the head and leave the head as it is. The null checks at the
  // end also require that no other instance is alive in the process.
  TvlxADOComponents* head = TvlxADOComponents::Head();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetDescription(), QStringLiteral("ADO"));
  ASSERT_NE(head->OldComponents(), nullptr);
  ASSERT_NE(TvlxBDEComponents::Head(), nullptr);
  ASSERT_NE(TvlxDBXComponents::Head(), nullptr);
  ASSERT_NE(TvlxIBXComponents::Head(), nullptr);
  Destroy(first);
  EXPECT_EQ(TvlxADOComponents::Head(), head);
  EXPECT_EQ(head->OldComponents(), nullptr);
  Destroy(second);
  EXPECT_EQ(TvlxADOComponents::Head(), nullptr);
  EXPECT_EQ(TvlxBDEComponents::Head(), nullptr);
  EXPECT_EQ(TvlxDBXComponents::Head(), nullptr);
  EXPECT_EQ(TvlxIBXComponents::Head(), nullptr);
}

TEST_F(Families, ObjectsWithoutALinkUseTheFamilyDefaultUntilTheirDatabaseGoes)
{
  TvlxDBXComponents holder;
  TSQLConnection fallback;
  auto* orphan = new TvlxDBXTable(DataPage());
  // With neither a database of its own nor a family default, the table has no connection to use.
  // The default is set afterwards and gets picked up by BeforeStartReport, not at once by objects
  // that already exist.
  EXPECT_FALSE(orphan->DBConnected());
  holder.SetDefaultDatabase(&fallback);
  orphan->BeforeStartReport();
  EXPECT_EQ(orphan->Table()->SQLConnection(), &fallback);
  // The test never opens fallback, so DBConnected() tells here that a connection is assigned, not
  // that it is open.
  EXPECT_TRUE(orphan->DBConnected());
  auto* db = new TvlxDBXDatabase(DataPage());
  orphan->SetDatabase(db);
  EXPECT_EQ(orphan->Table()->SQLConnection(), db->Database());
  // Freeing the database must clear the table's link and put the default back at once, without
  // another BeforeStartReport. Otherwise the table would keep a pointer to a connection that is
  // gone.
  db->Free();
  EXPECT_EQ(orphan->Database(), nullptr);
  EXPECT_EQ(orphan->Table()->SQLConnection(), &fallback);
}

// ---- logins through ODBC -----------------------------------------------------------------

// The current user of a connection, by a query on it; empty when it fails.
QString FamiliesCurrentUser(TADOConnection* Connection, QString& Error)
{
  // Error is written just when the query fails, so the caller passes in an empty string and can
  // print it in either case. Connecting happens inside Open(), which is why a refused login ends
  // up in the catch.
  TADOQuery query;
  query.SetConnection(Connection);
  query.SQL().SetText(QStringLiteral("SELECT current_user"));
  try {
    query.Open();
    return query.Fields().Fields(0)->AsString();
  } catch (const Exception& e) {
    Error = e.Message();
  }
  return QString();
}

// A password of the PostgreSQL role that logs in with one, through psqlODBC:
// whatever it holds (";", braces, what reads like further keys) reaches the
// server whole, and a wrong one is refused.
TEST_F(Families, OdbcLoginsKeepEveryCharacterOfThePassword)
{
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  ASSERT_FALSE(Env("ODBCSYSINI").isEmpty()) << "no ODBC configuration: run the tests through scripts/test.sh";
  const QString login = Env("VELMORA_TEST_PG_LOGIN_USER");
  ASSERT_FALSE(login.isEmpty()) << "no login role: run the tests through scripts/test.sh";
  const ToolResult role = pg.Psql(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN;").arg(login));
  ASSERT_EQ(role.exitCode, 0) << role.err.constData();
  // These mix semicolons, braces and words that are ODBC keys, yet none has an equals sign after a
  // semicolon, as OdbcDatabaseName would refuse that before the server is asked.
  const char* const passwords[] = {"se;cret", "a}b{c;d}}", "x=1;Servername", "p w;UID;}"};
  for (const char* text : passwords) {
    const QString password = QString::fromLatin1(text);
    SCOPED_TRACE(text);
    QString quoted = password;
    // The password goes into an SQL literal, where a single quote must be doubled. None of the
    // present ones holds a quote, but one added later may.
    quoted.replace(u'\'', QStringLiteral("''"));
    const ToolResult set = pg.Psql(QStringLiteral("ALTER ROLE %1 PASSWORD '%2';").arg(login, quoted));
    ASSERT_EQ(set.exitCode, 0) << set.err.constData();
    // The wrong password is tried as well because a server that lets the role in without checking
    // would make the right one succeed whatever arrived. The wrong one has a letter appended, so
    // the check further down that the error doesn't contain the password covers both rounds.
    for (const bool right : {true, false}) {
      auto* db = new TvlxADODatabase(DataPage());
      db->SetDatabaseName(QStringLiteral("Provider=MSDASQL;Data Source=velmora_pg"));
      db->SetLogin(login, right ? password : password + u'x');
      QString error;
      const QString user = FamiliesCurrentUser(db->Database(), error);
      if (right) {
        EXPECT_EQ(user, login) << error.toStdString();
      } else {
        EXPECT_TRUE(user.isEmpty());
        EXPECT_TRUE(error.contains(QStringLiteral("password authentication failed"))) << error.toStdString();
      }
      EXPECT_FALSE(error.contains(password)) << error.toStdString();
      db->Free();
    }
  }
  // The login inside the ODBC part of the string, and kept out of the
  // template as the top-level one is.
  auto* db = new TvlxADODatabase(DataPage());
  db->SetName(QStringLiteral("ADODatabase1"));
  // This is the last password of the loop, which the role still has, so changing the end of that
  // list means changing this string too. Its final brace is doubled and followed by the one that
  // closes the value, hence three in a row.
  db->SetDatabaseName(
      QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=velmora_pg;UID=%1;PWD={p w;UID;}}}\"").arg(login));
  EXPECT_FALSE(TemplateText(*Report).contains("p w;UID"));
  QString error;
  EXPECT_EQ(FamiliesCurrentUser(db->Database(), error), login) << error.toStdString();
}

// A password that reads like further keys of the connection string gives
// the driver none of them: the SQLite ODBC driver loads the library a
// "LoadExt" key names, and the library leaves a marker when it is loaded.
TEST_F(Families, NothingOfAPasswordReachesTheDriverAsAKey)
{
  ASSERT_FALSE(Env("ODBCSYSINI").isEmpty()) << "no ODBC configuration: run the tests through scripts/test.sh";
  const QString file = MakeSqlite("CREATE TABLE t (v text);");
  const QString marker = Dir.filePath(QStringLiteral("loaded"));
  const test::ScopedEnv markerEnv("VELMORA_TEST_MARKER", marker.toUtf8());
  const QString library = QStringLiteral(VELMORA_TEST_MARKER_LIBRARY);
  const QString base = QStringLiteral("Provider=MSDASQL;Driver={SQLite3};Database=%1;").arg(file);
  // The error of the connection, empty when it opened.
  const auto open = [&](const QString& Text) {
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(Text);
    try {
      connection.Open();
    } catch (const EDatabaseError& e) {
      return e.Message();
    }
    EXPECT_TRUE(connection.Connected());
    return QString();
  };
  // As a key of its own the library is loaded: the marker shows it.
  EXPECT_EQ(open(base + QStringLiteral("LoadExt=") + library), QString());
  ASSERT_TRUE(QFile::exists(marker));
  QFile::remove(marker);
  // This driver ignores ODBC's braces, so a login that would read as keys
  // is refused; one with a ";" alone connects.
  for (const QString& text :
       {QStringLiteral("User ID=u;Password=\"x;LoadExt=%1;\"").arg(library),
        QStringLiteral("User ID=\"u;LoadExt=%1;\";Password=x").arg(library),
        QStringLiteral("Extended Properties=\"PWD={x}};LoadExt=%1;}\"").arg(library)})
    EXPECT_TRUE(open(base + text).contains(QStringLiteral("would be read as further keys"))) << text.toStdString();
  // The semicolon in this password has no equals sign after it, so nothing reads as a key and the
  // login is accepted.
  EXPECT_EQ(open(base + QStringLiteral("User ID=u;Password=\"x;y\"")), QString());
  EXPECT_FALSE(QFile::exists(marker));
}

// Secrets at every level of what a template keeps: the passwords of an ADO
// connection string's ODBC part and of a dbExpress connection's options
// and database go to the protected store, and come back when it connects.
TEST_F(Families, PasswordsAtEveryLevelStayOutOfTheTemplate)
{
  auto* ado = new TvlxADODatabase(DataPage());
  ado->SetName(QStringLiteral("ADODatabase1"));
  ado->SetDatabaseName(
      QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=x;UID=u;PWD={ado;Secret}\";Password='top'"));
  auto* dbx = new TvlxDBXDatabase(DataPage());
  dbx->SetName(QStringLiteral("DBXDatabase1"));
  TStringList params;
  // The value of a line begins after its first equals sign, so Database holds a whole connection
  // string with a password inside, and ConnectOptions holds a list of options with another. The
  // third password is a line by itself.
  params.SetText(
      QStringLiteral("Database=DSN=y;PWD=dbx-database\r\nConnectOptions=password=dbx-options;connect_timeout=5\r\n"
                     "PWD=dbx-line\r\nHostName=h"));
  dbx->SetParams(&params);
  const QByteArray xml = TemplateText(*Report);
  for (const char* secret : {"ado;Secret", "top", "dbx-database", "dbx-options", "dbx-line"})
    EXPECT_FALSE(xml.contains(secret)) << secret;
  // Settings that aren't passwords must stay readable in the template, even when they share a
  // value with one, as connect_timeout does.
  EXPECT_TRUE(xml.contains("connect_timeout=5"));
  EXPECT_TRUE(xml.contains("HostName=h"));
  // Put back, each value is as it was written.
  EXPECT_EQ(TConnectionString::RevealPasswords(ado->DatabaseName()),
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"DSN=x;UID=u;PWD={ado;Secret}\";Password='top'"));
  TStrings* kept = dbx->Params();
  EXPECT_EQ(TConnectionString::RevealPasswords(kept->Values(QStringLiteral("Database"))),
            QStringLiteral("DSN=y;PWD=dbx-database"));
  EXPECT_EQ(TConnectionString::RevealPasswords(kept->Values(QStringLiteral("ConnectOptions"))),
            QStringLiteral("password=dbx-options;connect_timeout=5"));
  QString line;
  // On a line of its own the value is just the reference, with no key inside it, so it is looked
  // up directly in the store. The two values above are connection strings and go through
  // RevealPasswords.
  ASSERT_TRUE(TProtectedStore().Unprotect(kept->Values(QStringLiteral("PWD")), line));
  EXPECT_EQ(line, QStringLiteral("dbx-line"));
  // The ADO connection reads the login from the ODBC part.
  QString odbc, user, password;
  // The user comes from the UID inside Extended Properties, as there is no "User ID" at the top
  // level. A password stands at both levels, and the top-level one wins. The data source comes out
  // as the bare "x", without "DSN=", which Qt adds itself.
  TADOConnection::Translate(ado->DatabaseName(), odbc, user, password);
  EXPECT_EQ(odbc, QStringLiteral("x"));
  EXPECT_EQ(user, QStringLiteral("u"));
  EXPECT_EQ(password, QStringLiteral("top"));
}

TEST_F(Families, AdoProvidersWithoutALinuxDriverAreRefused)
{
  QString odbc, user, password;
  TADOConnection::Translate(
      QStringLiteral("Provider=MSDASQL;Driver={SQLite3};Database=\"/tmp/a;b.db\";UID=u;PWD=p"), odbc, user,
      password);
  // Provider and login are taken out of the string and the remaining keys are written the ODBC
  // way: the driver's name loses braces it doesn't need, and the quoted path, which holds a
  // semicolon, gets braces in place of its quotes.
  EXPECT_EQ(odbc.toStdString(), "Driver=SQLite3;Database={/tmp/a;b.db}");
  EXPECT_EQ(user, QStringLiteral("u"));
  EXPECT_EQ(password, QStringLiteral("p"));
  auto* db = new TvlxADODatabase(DataPage());
  db->SetName(QStringLiteral("ADODatabase1"));
  db->SetDatabaseName(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\x.mdb"));
  try {
    // Setting the string is accepted, and the refusal comes on connecting, so a template with such
    // a provider can still be loaded and edited. The message names the provider as it was written.
    db->SetConnected(true);
    ADD_FAILURE() << "connected";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Unsupported provider \"Microsoft.Jet.OLEDB.4.0\"")))
        << e.Message().toStdString();
  }
}

TEST_F(SameReport, EditorsOfferTablesAliasesAndTheDefaultLink)
{
  const QString file = MakeSqlite(Script(";").toUtf8());
  TvlxDataPage* page = Page();
  auto* db = new TvlxDBXDatabase(page);
  db->SetName(QStringLiteral("Database1"));
  TStringList params;
  params.Add(QStringLiteral("Database=") + file);
  db->SetParams(&params);
  auto* table = new TvlxDBXTable(page);
  table->SetName(QStringLiteral("Table1"));
  table->SetDatabase(db);
  auto tables = EditorOf(table, "TableName");
  ASSERT_TRUE(tables);
  EXPECT_EQ(tables->ClassName(), QStringLiteral("TvlxDBXTableNameProperty"));
  EXPECT_EQ(EditorValues(*tables), QStringList({"customers", "orders"}));
  auto link = EditorOf(table, "Database");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->GetValue(), QStringLiteral("Database1"));

  // No link: the family default's name, else "(Not assigned)".
  auto* ado = new TvlxADOTable(page);
  ado->SetName(QStringLiteral("ADOTable1"));
  auto adoLink = EditorOf(ado, "Database");
  ASSERT_TRUE(adoLink);
  EXPECT_EQ(adoLink->GetValue(), QStringLiteral("(Not assigned)"));
  // The holder brings in a default connection while adoLink already exists. The editor reads its
  // value afresh on each call, so the same object now answers with the default's name instead of
  // "(Not assigned)".
  TvlxADOComponents holder;
  TADOConnection fallback;
  fallback.SetName(QStringLiteral("HostConnection"));
  holder.SetDefaultDatabase(&fallback);
  EXPECT_EQ(adoLink->GetValue(), QStringLiteral("HostConnection"));

  QFile aliases(TSession::AliasFileName());
  QDir().mkpath(QFileInfo(aliases).absolutePath());
  ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
  // Zeta is written before Alpha so that the expected list shows the names sorted and not in file
  // order. Alpha has no database, which is enough here, as its name is listed but it is never
  // connected.
  aliases.write(
      QStringLiteral("[Zeta]\nDriver=QSQLITE\nDatabase=%1\n[Alpha]\nDriver=QSQLITE\n").arg(file).toUtf8());
  aliases.close();
  auto* bde = new TvlxBDEDatabase(page);
  auto bdeAliases = EditorOf(bde, "AliasName");
  ASSERT_TRUE(bdeAliases);
  EXPECT_EQ(EditorValues(*bdeAliases), QStringList({"Alpha", "Zeta"}));
  auto* bdeTable = new TvlxBDETable(page);
  bdeTable->SetDatabaseName(QStringLiteral("Zeta"));
  auto bdeTables = EditorOf(bdeTable, "TableName");
  ASSERT_TRUE(bdeTables);
  EXPECT_EQ(EditorValues(*bdeTables), QStringList({"customers", "orders"}));
  // A database that cannot be reached gives no names, and no error.
  bdeTable->SetDatabaseName(QStringLiteral("Alpha-missing"));
  EXPECT_TRUE(EditorValues(*bdeTables).isEmpty());
}

}  // namespace
}  // namespace velmora::test
