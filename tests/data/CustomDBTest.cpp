// The dataset, table and query bases: the parameter list follows the SQL
// text, parameters take the values of their expressions when the query
// opens (bound by their kind), the master/detail link, the data page's
// datasets, and the parameters in the template.
#include <QFile>

#include "DataFixture.h"
#include "core/vlxDBDataset.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/dbctrls/DBCtrls.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Keeps list order, repeats and spelling, so comparing the result checks all three at once.
QStringList Names(const TvlxParams& Params)
{
  QStringList names;
  for (int i = 0; i < Params.Count(); ++i)
    names << Params.Items(i)->Name();
  return names;
}

// Restores the process-wide format settings a test changes.
struct FormatSettingsGuard {
  // The copy is taken when the guard is constructed, so declare the guard before changing a
  // setting. The destructor also puts the copy back when a failed ASSERT leaves the test early.
  TFormatSettings Saved = FormatSettings();
  ~FormatSettingsGuard() { FormatSettings() = Saved; }
};

// The prices are exact in binary floating point, so the tests can select a row with a plain
// equality on PRICE. The IDs 1, 2 and 3 let an expression's result name its row directly.
const QByteArray kPeople =
    "CREATE TABLE people (ID INTEGER, NAME TEXT, PRICE REAL);\n"
    "INSERT INTO people VALUES (1, 'Ann', 1.5), (2, 'Bob', 2.5), (3, 'Cid', 3.5);\n";

}  // namespace

TEST(CustomDB, ParametersFollowTheSQLText)
{
  struct Case {
    const char* sql;
    bool ignoreDuplicates;
    QStringList names;
  };
  // Without ignoreDuplicates each occurrence gives its own item, so :P1 twice gives two. With it,
  // :P1 and :p1 fold into one item under the first spelling. Colons inside either kind of quotes,
  // in a :: cast and in comments give nothing, while :"a b" gives a name with a space.
  const Case cases[] = {
      {"SELECT * FROM t WHERE a = :P1 OR b = :P1", false, {"P1", "P1"}},
      {"SELECT * FROM t WHERE a = :P1 OR b = :p1", true, {"P1"}},
      {"SELECT * FROM t WHERE a = ':x' AND b = \"c:y\" AND c = :B", false, {"B"}},
      {"SELECT a::text FROM t", false, {}},
      {"SELECT * FROM t WHERE name = :\"a b\"", false, {"a b"}},
      {"SELECT * FROM t WHERE id IN (:A,:B)", false, {"A", "B"}},
      {"SELECT * FROM t WHERE a = :A;\r\nSELECT :C\n", false, {"A", "C"}},
      {"SELECT a -- or :X\r\nFROM t /* :Y */ WHERE b = :B", false, {"B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TvlxParams params;
    // The flag is set before the text is parsed, so the list is built under it from the start.
    params.SetIgnoreDuplicates(c.ignoreDuplicates);
    params.UpdateParams(QString::fromLatin1(c.sql));
    EXPECT_EQ(Names(params), c.names);
  }
}

TEST_F(DataReport, EditingTheSQLKeepsTheSettingsOfParametersThatStay)
{
  TvlxDBXQuery* query =
      AddSqliteQuery(MakeSqlite(kPeople), QStringLiteral("SELECT * FROM people WHERE ID = :A OR ID = :B"));
  ASSERT_EQ(Names(*query->Params()), QStringList({"A", "B"}));
  // Both parameters get the same type and expression, so C would visibly inherit them if settings
  // were carried over by position.
  for (const char* name : {"A", "B"}) {
    TvlxParamItem* item = query->ParamByName(QString::fromLatin1(name));
    item->SetDataType(ftInteger);
    item->SetExpression(QStringLiteral("1 + 1"));
  }
  // The SQL list's own edits reach the parameters: B is renamed, A stays.
  query->SQL()->SetText(QStringLiteral("SELECT * FROM people WHERE ID = :a OR ID = :C OR ID = :A"));
  // The old A is matched without regard to case and serves twice: both :a and :A take over its
  // type or expression, each under the spelling of the new text.
  ASSERT_EQ(Names(*query->Params()), QStringList({"a", "C", "A"}));
  EXPECT_EQ(query->Params()->Items(0)->DataType(), ftInteger);
  EXPECT_EQ(query->Params()->Items(0)->Expression(), QStringLiteral("1 + 1"));
  // C stands at index 1, where B stood, yet starts with no type and no expression: settings follow
  // the name, not the index.
  EXPECT_EQ(query->Params()->Items(1)->DataType(), ftUnknown);
  EXPECT_TRUE(query->Params()->Items(1)->Expression().isEmpty());
  EXPECT_EQ(query->Params()->Items(2)->Expression(), QStringLiteral("1 + 1"));
  EXPECT_EQ(query->Query()->SQL().Text(), query->SQL()->Text());
  // IgnoreDupParams rebuilds the list at once.
  query->SetIgnoreDupParams(true);
  // The names a and A differ only in case, so the first one stays and the later one goes.
  EXPECT_EQ(Names(*query->Params()), QStringList({"a", "C"}));

  // An unknown name raises an exception instead of giving a null pointer, which is why the tests
  // can chain calls on ParamByName. ADD_FAILURE covers the case where the call simply returns.
  try {
    query->ParamByName(QStringLiteral("Missing"));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Parameter \"Missing\" not found"));
  }
}

// The expression of a parameter is evaluated when the query opens and
// picks the row the report prints.
TEST_F(DataReport, ParameterExpressionPicksTheRowOnSqlite)
{
  TvlxDBXQuery* query =
      AddSqliteQuery(MakeSqlite(kPeople), QStringLiteral("SELECT NAME FROM people WHERE ID = :ID"));
  // No data type is set here, so the kind of the bound value comes from the expression's result,
  // the number 2, which is Bob's ID.
  query->ParamByName(QStringLiteral("ID"))->SetExpression(QStringLiteral("1 + 1"));
  AddBand(query, QStringLiteral("[Query.\"NAME\"]"));
  EXPECT_EQ(PreparedTexts(), QStringList({"Bob"}));
  // Evaluated again on every open.
  query->ParamByName(QStringLiteral("ID"))->SetExpression(QStringLiteral("6 div 2"));
  EXPECT_EQ(PreparedTexts(), QStringList({"Cid"}));
  // A value set without an expression is used as it is.
  query->ParamByName(QStringLiteral("ID"))->SetExpression(QString());
  query->ParamByName(QStringLiteral("ID"))->SetValue(Variant(1));
  EXPECT_EQ(PreparedTexts(), QStringList({"Ann"}));
}

// Regression: a name after ":" in a comment was taken for a parameter, and
// the query failed with "No value for parameter 'X'".
TEST_F(DataReport, CommentsHoldNoParameters)
{
  // The line breaks inside the literals matter: the first one ends the -- comment, and without it
  // the rest of the statement would belong to the comment.
  TvlxDBXQuery* query = AddSqliteQuery(MakeSqlite(kPeople), QStringLiteral("SELECT NAME -- not :X\n"
                                                                           "FROM people /* nor :Y */\n"
                                                                           "WHERE ID = :ID"));
  EXPECT_EQ(Names(*query->Params()), QStringList({"ID"}));
  query->ParamByName(QStringLiteral("ID"))->SetExpression(QStringLiteral("2"));
  AddBand(query, QStringLiteral("[Query.\"NAME\"]"));
  EXPECT_EQ(PreparedTexts(), QStringList({"Bob"}));
}

TEST_F(DataReport, ParameterExpressionPicksTheRowOnPostgres)
{
  // With no usable server settings in the environment the test fails with the reason, it is not
  // skipped.
  const PostgresServer pg = PostgresServer::FromEnvironment();
  ASSERT_TRUE(pg.Error.isEmpty()) << pg.Error.toStdString();
  // Dropping the table first lets the test run again on a server that still holds it from an
  // earlier run.
  const ToolResult made = pg.Psql(
      QStringLiteral("DROP TABLE IF EXISTS q1_people; CREATE TABLE q1_people (id integer, name text, price "
                     "double precision);"
                     "INSERT INTO q1_people VALUES (1, 'Ann', 1.5), (2, 'Bob', 2.5), (3, 'Cid', 3.5);"));
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();
  TvlxDBXQuery* query =
      AddQuery(QStringLiteral("QPSQL"),
               {QStringLiteral("HostName=") + pg.Host, QStringLiteral("Port=") + pg.Port,
                QStringLiteral("Database=") + pg.Database, QStringLiteral("User_Name=") + pg.User},
               QStringLiteral("SELECT name FROM q1_people WHERE id = :ID OR price = :PRICE"));
  Database->SetLoginPrompt(false);
  // Each parameter brings in one row of its own: ID = 2 finds Bob and PRICE = 3.5 finds Cid. If
  // either were bound wrongly, its row would be absent from the result.
  TvlxParamItem* id = query->ParamByName(QStringLiteral("ID"));
  id->SetDataType(ftInteger);
  id->SetExpression(QStringLiteral("1 + 1"));
  TvlxParamItem* price = query->ParamByName(QStringLiteral("PRICE"));
  price->SetDataType(ftFloat);
  price->SetExpression(QStringLiteral("3.5"));
  AddBand(query, QStringLiteral("[Query.\"name\"]"));
  FormatSettingsGuard guard;
  // With a comma as separator, 3.5 turned into text would read "3,5" and could not stand for the
  // price. The row for Cid therefore shows that the value travels as a number.
  FormatSettings().DecimalSeparator = u',';
  EXPECT_EQ(PreparedTexts(), QStringList({"Bob", "Cid"}));
}

// Values reach the server by their kind: Null is SQL NULL and a number is a
// number whatever the decimal separator, never its text.
TEST_F(DataReport, ParametersAreBoundByTheirKind)
{
  struct Case {
    TFieldType type;
    const char* expression;
    const char* shown;
  };
  // Each expected text is SQLite's typeof, a space, and its quote of the bound value. With
  // ftUnknown the kind follows the value, so 7 is an integer and 2.5 a real. The string expression
  // 'a''b' evaluates to a'b, and quote doubles the apostrophe again. SQLite has no boolean storage
  // class, so True arrives as integer 1.
  const Case cases[] = {
      {ftInteger, "5", "integer 5"},    {ftUnknown, "7", "integer 7"},       {ftFloat, "2.5", "real 2.5"},
      {ftUnknown, "2.5", "real 2.5"},   {ftString, "'a''b'", "text 'a''b'"}, {ftInteger, "Null", "null NULL"},
      {ftUnknown, "Null", "null NULL"}, {ftBoolean, "True", "integer 1"},
  };
  FormatSettingsGuard guard;
  FormatSettings().DecimalSeparator = u',';
  TvlxDBXQuery* query =
      AddSqliteQuery(MakeSqlite(kPeople), QStringLiteral("SELECT typeof(:P) || ' ' || quote(:P) AS SHOWN"));
  AddBand(query, QStringLiteral("[Query.\"SHOWN\"]"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // The SQL names :P twice and duplicates are not ignored, so the list holds two items called P.
    // ParamByName gives one item per call, so the loop goes by index to set both.
    for (int i = 0; i < query->Params()->Count(); ++i) {
      query->Params()->Items(i)->SetDataType(c.type);
      query->Params()->Items(i)->SetExpression(QString::fromLatin1(c.expression));
    }
    EXPECT_EQ(PreparedTexts(), QStringList({QString::fromLatin1(c.shown)}));
  }
  // A number in a price comparison finds its row with "," as the separator.
  TStringList sql;
  sql.SetText(QStringLiteral("SELECT NAME FROM people WHERE PRICE = :PRICE"));
  // The new text has no :P, so the list is rebuilt with PRICE alone. Its type and expression can
  // be set only after this, since ParamByName raises an exception for a name not yet in the list.
  query->SetSQL(&sql);
  query->ParamByName(QStringLiteral("PRICE"))->SetDataType(ftFloat);
  query->ParamByName(QStringLiteral("PRICE"))->SetExpression(QStringLiteral("2.5"));
  // The new result has no SHOWN column, so the memo made by AddBand has to point at NAME before
  // the report is prepared again.
  dynamic_cast<TvlxMemoView*>(Report->FindObject(QStringLiteral("Memo1")))
      ->SetText(QStringLiteral("[Query.\"NAME\"]"));
  EXPECT_EQ(PreparedTexts(), QStringList({"Bob"}));
}

TEST_F(DataReport, DateParametersTakeDates)
{
  TvlxDBXQuery* query = AddSqliteQuery(MakeSqlite(kPeople), QStringLiteral("SELECT :D AS D"));
  TvlxParamItem* d = query->ParamByName(QStringLiteral("D"));
  d->SetDataType(ftDateTime);
  d->SetExpression(QStringLiteral("EncodeDate(2024, 3, 1)"));
  // Opening the query directly is enough to evaluate and bind its parameters, no report has to be
  // prepared. The checks below look at both ends: the TParam of the inner query and the item that
  // held the expression.
  query->Open();
  const TParam* param = query->Query()->Params().FindParam(QStringLiteral("D"));
  ASSERT_NE(param, nullptr);
  EXPECT_TRUE(param->Bound());
  EXPECT_EQ(param->Value().VarType(), varDate);
  EXPECT_EQ(DateTimeToQDateTime(param->AsDateTime()).date(), QDate(2024, 3, 1));
  EXPECT_EQ(d->Value().VarType(), varDate);
  query->Close();
}

// While designed, a parameter with an expression is bound to 0 without
// evaluating it, so the query opens in the designer.
TEST_F(DataReport, DesignedQueryOpensWithoutEvaluatingExpressions)
{
  TvlxDBXQuery* query =
      AddSqliteQuery(MakeSqlite(kPeople), QStringLiteral("SELECT COUNT(*) AS N FROM people WHERE ID > :ID"));
  // The function does not exist, so any attempt to evaluate the expression would show up as an
  // error in the report.
  query->ParamByName(QStringLiteral("ID"))->SetExpression(QStringLiteral("NoSuchFunction(1)"));
  query->SetIsDesigning(true);
  query->Open();
  // All three IDs are greater than 0, so the count is 3. Had the parameter been bound to NULL, the
  // comparison would hold for no row and the count would be 0.
  EXPECT_EQ(query->GetDataSet()->FieldByName(QStringLiteral("N"))->AsInteger(), 3);
  // The 0 goes to the inner query only; the item's own value stays empty.
  EXPECT_TRUE(query->ParamByName(QStringLiteral("ID"))->Value().IsEmpty());
  EXPECT_EQ(Report->Errors()->Count(), 0) << Report->Errors()->Text().toStdString();
  query->Close();
}

TEST_F(DataReport, MasterFieldsBindTheDetailTable)
{
  TvlxDBXQuery* master = AddSqliteQuery(MakeSqlite(kPeople), QStringLiteral("SELECT ID FROM people"));
  auto* detail = new TvlxDBXTable(master->Owner());
  detail->SetName(QStringLiteral("Table1"));
  detail->SetDatabase(Database);
  detail->SetTableName(QStringLiteral("people"));
  detail->SetMaster(master);
  EXPECT_EQ(detail->MasterSource()->DataSet(), master->GetDataSet());
  // The pair is split at the equals sign: one name goes to the inner table's MasterFields and the
  // other to the detail's IndexFieldNames. Emptying the pair empties both.
  detail->SetMasterFields(QStringLiteral("ID=ID"));
  EXPECT_EQ(detail->MasterFields(), QStringLiteral("ID=ID"));
  EXPECT_EQ(detail->Table()->MasterFields(), QStringLiteral("ID"));
  EXPECT_EQ(detail->IndexFieldNames(), QStringLiteral("ID"));
  detail->SetMasterFields(QString());
  EXPECT_TRUE(detail->Table()->MasterFields().isEmpty());
  EXPECT_TRUE(detail->IndexFieldNames().isEmpty());

  // The detail shows the master's row.
  detail->SetMasterFields(QStringLiteral("ID=ID"));
  master->Open();
  // The master moves to ID 2 before the detail opens. A detail without a working link would start
  // at its own first row and show Ann instead of Bob.
  master->GetDataSet()->Next();
  detail->Open();
  EXPECT_EQ(detail->Table()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Bob"));
  detail->Close();
  master->Close();

  // Removing the master clears the link and the master source.
  Report->DataSets()->Clear();
  master->Free();
  EXPECT_EQ(detail->Master(), nullptr);
  EXPECT_EQ(detail->MasterSource()->DataSet(), nullptr);
}

TEST_F(DataReport, DatasetsJoinTheReportWhenDesignedOrPasted)
{
  TvlxDBXQuery* first = AddSqliteQuery(MakeSqlite(kPeople), QStringLiteral("SELECT ID FROM people"));
  auto* page = dynamic_cast<TvlxComponent*>(first->Owner());
  ASSERT_NE(page, nullptr);

  // Placed on the page in the designer: joins the report's datasets.
  auto* designed = new TvlxDBXTable(page);
  designed->SetName(QStringLiteral("Table1"));
  // The designed table never gets OnPaste, and the pasted queries below are not put in design
  // mode, so the two ways of joining the report are checked apart.
  designed->SetIsDesigning(true);
  designed->SetParent(page);
  EXPECT_NE(Report->DataSets()->Find(designed), nullptr);

  // A pasted copy whose user name is taken gives way to its component name.
  auto* pasted = new TvlxDBXQuery(page);
  pasted->SetName(QStringLiteral("Query2"));
  pasted->SetParent(page);
  // The first query's user name is "Query". This one differs only in case and still counts as
  // taken, so OnPaste replaces it with "Query2".
  pasted->SetUserName(QStringLiteral("query"));
  pasted->OnPaste();
  EXPECT_NE(Report->DataSets()->Find(pasted), nullptr);
  EXPECT_EQ(pasted->UserName(), QStringLiteral("Query2"));
  // A free name stays.
  auto* other = new TvlxDBXQuery(page);
  other->SetName(QStringLiteral("Query3"));
  other->SetParent(page);
  other->SetUserName(QStringLiteral("Other"));
  other->OnPaste();
  EXPECT_EQ(other->UserName(), QStringLiteral("Other"));
}

TEST_F(DataReport, QueriesKeepTheirParametersInTheTemplate)
{
  const QString file = MakeSqlite(kPeople);
  TvlxDBXQuery* query =
      AddSqliteQuery(file, QStringLiteral("SELECT NAME FROM people WHERE ID = :ID OR ID = :ID"));
  // The SQL names :ID twice, so a flag lost in the template would show after loading as two items
  // instead of one.
  query->SetIgnoreDupParams(true);
  TvlxParamItem* id = query->ParamByName(QStringLiteral("ID"));
  id->SetDataType(ftInteger);
  id->SetExpression(QStringLiteral("1 + 2"));
  AddBand(query, QStringLiteral("[Query.\"NAME\"]"));

  TMemoryStream stream;
  Report->SaveToStream(stream);
  const QByteArray xml(static_cast<const char*>(stream.Memory()), int(stream.Size()));
  // Defined properties travel in PropData, as hexadecimal bytes.
  EXPECT_TRUE(xml.contains(QByteArray("Parameters").toHex().toUpper())) << xml.constData();
  // Saving leaves the position at the end of the stream, so it is set back to the start before
  // loading. The bytes in xml are a separate copy.
  stream.SetPosition(0);
  // The assignment destroys the old report together with its objects. From here on query and id
  // must not be used; the loaded query is looked up again by its component name.
  Report = std::make_unique<TvlxReport>(nullptr);
  Report->EngineOptions()->SetNewSilentMode(simSilent);
  Report->EngineOptions()->SetDestroyForms(false);
  Report->LoadFromStream(stream);
  EXPECT_EQ(Report->Errors()->Count(), 0) << Report->Errors()->Text().toStdString();
  auto* copy = dynamic_cast<TvlxDBXQuery*>(Report->FindObject(QStringLiteral("Query1")));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IgnoreDupParams());
  ASSERT_EQ(Names(*copy->Params()), QStringList({"ID"}));
  EXPECT_EQ(copy->Params()->Items(0)->DataType(), ftInteger);
  EXPECT_EQ(copy->Params()->Items(0)->Expression(), QStringLiteral("1 + 2"));
  ASSERT_NE(copy->Database(), nullptr);
  EXPECT_EQ(copy->Database()->DriverName(), QStringLiteral("QSQLITE"));
  // The loaded copy evaluates 1 + 2 and prints the row with ID 3, so the connection, the SQL and
  // the parameter all work after the round trip.
  EXPECT_EQ(PreparedTexts(), QStringList({"Cid"}));
}

TEST_F(DataReport, LookupComboBoxListsItsDatasetWhenActivated)
{
  TvlxDBXQuery* query =
      AddSqliteQuery(MakeSqlite(kPeople), QStringLiteral("SELECT ID, NAME FROM people ORDER BY ID"));
  auto* page = new TvlxDialogPage(Report.get());
  page->SetName(QStringLiteral("DialogPage1"));
  auto* box = new TvlxDBLookupComboBox(page);
  box->SetName(QStringLiteral("DBLookupComboBox1"));
  EXPECT_EQ(box->GetDescription(), QStringLiteral("DBLookupComboBox control"));
  EXPECT_EQ(box->Width(), 145);
  // The dataset is found by its user name "Query", not by its component name "Query1".
  box->SetDataSetName(QStringLiteral("Query"));
  EXPECT_EQ(box->DataSet(), query);
  box->SetListField(QStringLiteral("NAME"));
  box->SetKeyField(QStringLiteral("ID"));
  box->SetAutoOpenDataSet(true);
  // This call puts the handler in OnActivate; the query is opened and the list filled when that
  // handler runs. The ASSERT keeps an empty handler from being called.
  box->BeforeStartReport();
  ASSERT_TRUE(box->OnActivate);
  box->OnActivate(box);
  EXPECT_TRUE(query->Active());
  EXPECT_EQ(box->DBLookupComboBox()->Items()->Count(), 3);
  // The key is looked up in KeyField and the text comes from ListField of the same record: ID 2
  // shows Bob.
  box->SetKeyValue(Variant(2));
  EXPECT_EQ(box->Text(), QStringLiteral("Bob"));
  EXPECT_EQ(box->ListField(), QStringLiteral("NAME"));
  // The dataset goes: the control lets go of it.
  Report->DataSets()->Clear();
  query->Free();
  EXPECT_EQ(box->DataSet(), nullptr);
  // Only the pointer is cleared when the dataset is freed; the name stays as it was set.
  EXPECT_EQ(box->DataSetName(), QStringLiteral("Query"));
}
