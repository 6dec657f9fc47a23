/*
 * Builds small database reports for the tests and reads back what they print. AddQuery lays down a
 * data page with a database and its first query, and stores the database in Database, from which
 * AddDatabaseQuery takes both page and connection. AddBand likewise stores its page in ReportPage
 * for AddDetailBand, so in each pair the first must run before the second. PreparedTexts then runs
 * the report and collects the memo texts. The free functions and PostgresServer serve tests that
 * need the environment, a template, a property editor or a server.
 */
#include "DataFixture.h"

#include <QProcessEnvironment>

#include "engine/vlxPreviewPages.h"
#include "platform/base/Streams.h"

namespace velmora::test {

QString Env(const char* Name)
{
  // An unset variable gives an empty string, the same as one set to nothing.
  return QProcessEnvironment::systemEnvironment().value(QLatin1String(Name));
}

QByteArray TemplateText(TvlxReport& Report)
{
  TMemoryStream stream;
  Report.SaveToStream(stream);
  // The byte array copies the stream's memory, so the result outlives the local stream.
  return QByteArray(static_cast<const char*>(stream.Memory()), int(stream.Size()));
}

std::unique_ptr<TvlxPropertyEditor> EditorOf(TPersistent* Component, const char* Property)
{
  const TPropInfo* info = GetPropInfo(Component, QString::fromLatin1(Property));
  EXPECT_NE(info, nullptr) << Property;
  return std::unique_ptr<TvlxPropertyEditor>(vlxCreatePropertyEditor(nullptr, Component, info, nullptr));
}

QStringList EditorValues(TvlxPropertyEditor& Editor)
{
  // Values() is read only after GetValues() has filled it for the property's present state.
  Editor.GetValues();
  QStringList values;
  for (int i = 0; i < Editor.Values()->Count(); ++i)
    values << Editor.Values()->Strings(i);
  return values;
}

PostgresServer PostgresServer::FromEnvironment()
{
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  PostgresServer s;
  s.Host = env.value(QStringLiteral("VELMORA_TEST_PG_HOST"));
  s.Port = env.value(QStringLiteral("VELMORA_TEST_PG_PORT"));
  s.User = env.value(QStringLiteral("VELMORA_TEST_PG_USER"));
  s.Database = env.value(QStringLiteral("VELMORA_TEST_PG_DATABASE"));
  s.Error = env.value(QStringLiteral("VELMORA_TEST_PG_ERROR"));
  // The port decides whether there is a server: without one, a reason already given in the
  // environment is kept and the general one fills in only when that is empty. Callers test Error,
  // not Host.
  if (s.Port.isEmpty() && s.Error.isEmpty())
    s.Error = QStringLiteral("no PostgreSQL server for the tests: run them through scripts/test.sh");
  return s;
}

ToolResult PostgresServer::Psql(const QString& Sql) const
{
  // -A and -t drop alignment, headers and row counts, so a query's output is its bare rows, with |
  // between fields.
  return runTool(QStringLiteral("psql"),
                 {QStringLiteral("-h"), Host, QStringLiteral("-p"), Port, QStringLiteral("-U"), User,
                  QStringLiteral("-d"), Database, QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                  QStringLiteral("-Atc"), Sql});
}

QString DataReport::MakeSqlite(const QByteArray& Script)
{
  const QString file = Dir.filePath(QStringLiteral("data.db"));
  // The file name is fixed within the test's own directory, so a second call in one test runs its
  // script on the same database, where creating an existing table fails.
  const ToolResult r = runTool(QStringLiteral("sqlite3"), {file}, Script);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  return file;
}

TvlxDBXQuery* DataReport::AddQuery(const QString& Driver, const QStringList& Params, const QString& Sql)
{
  auto* page = new TvlxDataPage(Report.get());
  page->SetName(QStringLiteral("Data"));
  Database = new TvlxDBXDatabase(page);
  Database->SetName(QStringLiteral("Database1"));
  Database->SetDriverName(Driver);
  TStringList params;
  for (const QString& p : Params)
    params.Add(p);
  // Each entry is a Name=value line, such as the Database=path that AddSqliteQuery passes.
  Database->SetParams(&params);
  return AddDatabaseQuery(QStringLiteral("Query1"), QStringLiteral("Query"), Sql);
}

TvlxDBXQuery* DataReport::AddDatabaseQuery(const QString& Name, const QString& UserName, const QString& Sql)
{
  // Takes the page from Database, which must be set by then.
  auto* query = new TvlxDBXQuery(Database->Parent());
  query->SetName(Name);
  query->SetUserName(UserName);
  query->SetDatabase(Database);
  TStringList sql;
  sql.SetText(Sql);
  query->SetSQL(&sql);
  Report->DataSets()->Add(query);
  return query;
}

void DataReport::AddBand(TvlxDataSet* DataSet, const QString& Text)
{
  auto* page = new TvlxReportPage(Report.get());
  page->SetName(QStringLiteral("Page1"));
  ReportPage = page;
  auto* band = new TvlxMasterData(page);
  band->SetName(QStringLiteral("MasterData1"));
  band->SetTop(20);
  band->SetHeight(20);
  band->SetDataSet(DataSet);
  auto* memo = new TvlxMemoView(band);
  memo->SetName(QStringLiteral("Memo1"));
  memo->SetBounds(0, 0, 400, 18);
  memo->SetText(Text);
}

void DataReport::AddDetailBand(TvlxDataSet* DataSet, const QString& Text)
{
  auto* band = new TvlxDetailData(ReportPage);
  band->SetName(QStringLiteral("DetailData1"));
  // The master band spans 20 to 40, so 60 places this one below it with a gap of 20.
  band->SetTop(60);
  band->SetHeight(20);
  band->SetDataSet(DataSet);
  auto* memo = new TvlxMemoView(band);
  memo->SetName(QStringLiteral("Memo2"));
  memo->SetBounds(20, 0, 400, 18);
  memo->SetText(Text);
}

void DataReport::AddCustomersAndOrders(TvlxCustomQuery* Customers, TvlxCustomTable* Orders,
                                       const QString& Sql, const QString& Table, const QString& MasterFields,
                                       const QString& NameField, const QString& ItemField)
{
  Customers->SetName(QStringLiteral("CustomersQuery"));
  Customers->SetUserName(QStringLiteral("Customers"));
  TStringList sql;
  sql.SetText(Sql);
  Customers->SetSQL(&sql);
  Orders->SetName(QStringLiteral("OrdersTable"));
  Orders->SetUserName(QStringLiteral("Orders"));
  Orders->SetTableName(Table);
  Orders->SetMaster(Customers);
  Orders->SetMasterFields(MasterFields);
  Report->DataSets()->Add(Customers);
  Report->DataSets()->Add(Orders);
  // With NameField "name" the memo text is [Customers."name"]; the prefix has to match the user
  // name set above.
  AddBand(Customers, QStringLiteral("[Customers.\"%1\"]").arg(NameField));
  AddDetailBand(Orders, QStringLiteral("[Orders.\"%1\"]").arg(ItemField));
}

QStringList DataReport::PreparedTexts()
{
  QStringList lines;
  if (!Report->PrepareReport()) {
    // A failed preparation is recorded with the report's own errors and gives an empty list, so
    // the caller carries on.
    ADD_FAILURE() << "not prepared: " << Report->Errors()->Text().toStdString();
    return lines;
  }
  auto* pages = static_cast<TvlxPreviewPages*>(Report->PreviewPages());
  for (int i = 0; i < pages->Count(); ++i) {
    TvlxComponent* page = pages->GetPage(i);
    // Looks exactly two levels down, at the objects of each page's bands; objects other than memos
    // are skipped, while a blank memo still adds an empty entry.
    for (TvlxComponent* band : page->Objects())
      for (TvlxComponent* obj : band->Objects())
        if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(obj)) lines << memo->Text().trimmed();
  }
  return lines;
}

}  // namespace velmora::test
