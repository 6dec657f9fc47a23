// The query builder's model: aliases, SQL generation (run by sqlite3 and
// psql), the model text (read back by python3's base64 and zlib) and loading
// it again.
#include <QCoreApplication>
#include <QProcessEnvironment>

#include "QueryBuilderFixture.h"
#include "support/ScriptedUI.h"

namespace velmora::test {
namespace {

// Builds queries as a user would, by placing tables, linking and checking fields, and compares the
// generated SQL and the saved model with exact text. Where the meaning of the SQL matters, it is
// also run by sqlite3, and by psql when a test server is configured. The saved form is the SQL
// followed by a compressed, base64 coded model between two marker lines; a checksum of the SQL
// inside the model decides whether it may be loaded again. Every test works on the global core
// that the fixture sets up, so one that unsets a part of it must put it back.
const QString CRLF = QStringLiteral("\r\n");

// Customers C linked to Orders O on id = cust_id; name, amount and a sort.
struct TwoLinkedTables {
  TtvkTable* Customers;
  TtvkTable* Orders;
};

// Adds the common two-table query and the two ways to run SQL for real. Both runners return one
// string per row with columns parted by "|", and record a test failure when the tool exits with an
// error.
class QueryModel : public QueryBuilderTest {
 protected:
  TwoLinkedTables BuildCustomerOrders()
  {
    TwoLinkedTables t{Area->InsertTable(10, 10, QStringLiteral("Customers")),
                      Area->InsertTable(200, 10, QStringLiteral("Orders"))};
    Link(t.Customers, QStringLiteral("id"), t.Orders, QStringLiteral("cust_id"));
    Check(t.Customers, QStringLiteral("name"));
    Check(t.Orders, QStringLiteral("amount"));
    // LastRow means the row of the Check just before, so each setting must follow its own Check.
    // The rows end up as 0 name, 1 amount (Sort 2, descending), 2 id (Sort 1, ascending, hidden).
    LastRow().Sort = 2;
    Check(t.Orders, QStringLiteral("id"));
    LastRow().Visibl = false;
    LastRow().Sort = 1;
    // The records were written directly and not through the in-place editors, so the grid is told
    // once all are set.
    Grid->UpdateColumn();
    return t;
  }

  QStringList SqliteRows(const QString& Sql)
  {
    const ToolResult r = runTool(QStringLiteral("sqlite3"), {MakeSqlite()}, Sql.toUtf8());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData() << "\n" << Sql.toStdString();
    // Skipping empty parts drops the piece after the last line end, but would also drop a row that
    // prints as an empty line.
    return QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
  }

  // The rows psql prints for the SQL on the test server, in a schema of the
  // fixture's tables made for this test; empty with a skip reason when there
  // is no server.
  QStringList PsqlRows(const QString& Sql, QString& Skip)
  {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The reason goes back through Skip because GTEST_SKIP returns from the function it stands in;
    // to end the test it has to be used in the test's own body.
    if (env.value(QStringLiteral("VELMORA_TEST_PG_PORT")).isEmpty()) {
      Skip = QStringLiteral("no PostgreSQL server for the tests: run them through scripts/test.sh");
      return {};
    }
    // The process id keeps test processes that run at the same time out of each other's schema.
    const QString schema = QStringLiteral("qb_%1").arg(QCoreApplication::applicationPid());
    // The leading DROP removes what an aborted run with the same id left behind, and search_path
    // lets the generated SQL name its tables without a schema. arg() is applied to the first and
    // last literals alone, so a percent sign in Sql stays untouched.
    const QString script =
        QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1; SET search_path TO %1;\n")
            .arg(schema) +
        QString::fromUtf8(ShopScript()) + Sql + QStringLiteral(";\nDROP SCHEMA %1 CASCADE;").arg(schema);
    // ON_ERROR_STOP makes psql end with an error code at the first failing statement; otherwise it
    // would carry on and exit with 0. The options -q and -At leave bare rows such as "Ann|7" in
    // the output.
    const ToolResult r = runTool(
        QStringLiteral("psql"),
        {QStringLiteral("-h"), env.value(QStringLiteral("VELMORA_TEST_PG_HOST")), QStringLiteral("-p"),
         env.value(QStringLiteral("VELMORA_TEST_PG_PORT")), QStringLiteral("-U"),
         env.value(QStringLiteral("VELMORA_TEST_PG_USER")), QStringLiteral("-d"),
         env.value(QStringLiteral("VELMORA_TEST_PG_DATABASE")), QStringLiteral("-q"), QStringLiteral("-v"),
         QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-At")},
        script.toUtf8());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData() << "\n" << Sql.toStdString();
    return QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
  }
};

TEST_F(QueryModel, TablesPlacedTwiceGetTheNextFreeAlias)
{
  EXPECT_EQ(Area->InsertTable(QStringLiteral("Orders"))->AliasName(), QStringLiteral("O"));
  EXPECT_EQ(Area->InsertTable(QStringLiteral("Orders"))->AliasName(), QStringLiteral("O1"));
  // The number is counted per alias letter and not per table: OrderItems also starts with O, and O
  // and O1 are taken, so it gets O2.
  TtvkTable* items = Area->InsertTable(QStringLiteral("OrderItems"));
  EXPECT_EQ(items->AliasName(), QStringLiteral("O2"));
  // A freed alias is taken again first.
  delete Area->Tables(1);
  EXPECT_EQ(Area->InsertTable(QStringLiteral("Customers"))->AliasName(), QStringLiteral("C"));
  EXPECT_EQ(Area->InsertTable(QStringLiteral("Orders"))->AliasName(), QStringLiteral("O1"));
  // The cascade moved 15 pixels a table.
  EXPECT_EQ(Area->Tables(0)->Left(), 15);
  // Deleting the second table moved OrderItems down to index 1. It was the third one placed, hence
  // 3 * 15 = 45.
  EXPECT_EQ(Area->Tables(1)->Left(), 45);
}

TEST_F(QueryModel, TwoLinkedTablesGiveAJoinThatSqliteAndPostgresRun)
{
  BuildCustomerOrders();
  const QString sql = tvkCore()->GenerateSQL();
  // The hidden id row is missing from SELECT yet still sorts. ORDER BY follows the grid's row
  // order, so amount comes before id.
  EXPECT_EQ(sql, QStringLiteral("SELECT C.name, O.amount\r\n"
                                "FROM\r\n"
                                "    Customers C\r\n"
                                "    INNER JOIN Orders O ON (C.id=O.cust_id)\r\n"
                                "ORDER BY O.amount DESC, O.id\r\n"));
  EXPECT_EQ(tvkCore()->Text(), sql);
  // Cid has no order and drops out of the inner join. sqlite3 prints REAL values with a decimal
  // point, so 7 shows as 7.0 here and as 7 in the psql rows below.
  const QStringList expected{QStringLiteral("Ann|7.0"), QStringLiteral("Ann|5.5"), QStringLiteral("Bob|3.0")};
  EXPECT_EQ(SqliteRows(sql + u';'), expected);
  // PostgreSQL folds names that are not quoted: with UsingQuotes the mixed
  // case table names are quoted like the field names.
  tvkCore()->SetUsingQuotes(true);
  const QString quoted = tvkCore()->GenerateSQL();
  EXPECT_TRUE(quoted.contains(QStringLiteral("    INNER JOIN \"Orders\" O ON (C.\"id\"=O.\"cust_id\")")))
      << quoted.toStdString();
  QString skip;
  const QStringList pg = PsqlRows(quoted, skip);
  // Placed after the sqlite3 and quoting checks, so these have already run when there is no
  // server.
  if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
  EXPECT_EQ(pg, (QStringList{QStringLiteral("Ann|7"), QStringLiteral("Ann|5.5"), QStringLiteral("Bob|3")}));
}

TEST_F(QueryModel, JoinLinesFollowTheLinks)
{
  TtvkTable* a = Area->InsertTable(QStringLiteral("Orders"));
  TtvkTable* b = Area->InsertTable(QStringLiteral("OrderItems"));
  TtvkTable* c = Area->InsertTable(QStringLiteral("Customers"));
  Link(a, QStringLiteral("id"), b, QStringLiteral("order_id"));
  // A second link between the same two tables adds a condition to the existing JOIN line. Its join
  // type 1 does not show in the expected text, where the line keeps the INNER of the first link.
  Link(a, QStringLiteral("cust_id"), b, QStringLiteral("qty"))->SetJoinType(1);
  // OrderItems is already joined, so this link too ends up as a further AND on that line, while
  // Customers C gets its own entry in FROM.
  Link(c, QStringLiteral("id"), b, QStringLiteral("qty"));
  Check(a, QStringLiteral("id"));
  // Func 2 is COUNT. The column is written as COUNT(O.id) and, having no Group, stays out of GROUP
  // BY.
  LastRow().Func = 2;
  Check(b, QStringLiteral("qty"));
  LastRow().Where = QStringLiteral("> 1");
  LastRow().Group = 1;
  Check(c, QStringLiteral("city"));
  LastRow().Where = QStringLiteral("= 'Oslo'");
  LastRow().Group = 1;
  // Has no link at all and must still be listed in FROM, after the linked tables. Its alias is C1
  // because C is taken.
  TtvkTable* lone = Area->InsertTable(QStringLiteral("Customers"));
  Check(lone, QStringLiteral("name"));
  LastRow().Sort = 1;
  // The comparison is exact down to the doubled blanks and the blank before a comma, so a change
  // in spacing alone fails here.
  EXPECT_EQ(tvkCore()->GenerateSQL(),
            QStringLiteral("SELECT COUNT(O.id), O1.qty, C.city, C1.name\r\n"
                           "FROM\r\n"
                           "    Orders O\r\n"
                           "    INNER JOIN OrderItems O1 ON (O.id=O1.order_id) AND (O.cust_id=O1.qty)  AND "
                           "(C.id=O1.qty) , \r\n"
                           "    Customers C, \r\n"
                           "    Customers C1\r\n"
                           "WHERE\r\n"
                           "    O1.qty > 1 AND\r\n"
                           "    C.city = 'Oslo'\r\n"
                           "GROUP BY O1.qty, C.city\r\n"
                           "ORDER BY C1.name\r\n"));
}

TEST_F(QueryModel, NamesAreQuotedByOneRule)
{
  struct Case {
    const char* Name;
    bool UsingQuotes;
    const char* Expected;
  };
  // Blanks, slashes, keywords in either case, a leading digit and quotes force quoting even with
  // UsingQuotes off, and an inner quote is doubled. UsingQuotes adds names with lower-case
  // letters, such as amount; AMOUNT stays bare.
  const Case cases[] = {{"amount", false, "amount"},
                        {"amount", true, "\"amount\""},
                        {"AMOUNT", true, "AMOUNT"},
                        {"Item Name", false, "\"Item Name\""},
                        {"a/b", false, "\"a/b\""},
                        {"order", false, "\"order\""},
                        {"Group", false, "\"Group\""},
                        {"1st", false, "\"1st\""},
                        {"say \"hi\"", false, "\"say \"\"hi\"\"\""}};
  for (const Case& c : cases)
    EXPECT_EQ(tvkQuoteName(QString::fromUtf8(c.Name), c.UsingQuotes), QString::fromUtf8(c.Expected))
        << c.Name;
}

TEST_F(QueryModel, TableNamesWithBlanksAndKeywordsGiveWorkingSql)
{
  TtvkTable* items = Area->InsertTable(QStringLiteral("Order Items"));
  TtvkTable* order = Area->InsertTable(QStringLiteral("order"));
  // SQL names are the same in either case: "o" would be the alias "O" again.
  EXPECT_EQ(order->AliasName(), QStringLiteral("o1"));
  Link(items, QStringLiteral("order id"), order, QStringLiteral("id"));
  Check(items, QStringLiteral("Item Name"));
  Check(order, QStringLiteral("group"));
  const QString sql = tvkCore()->GenerateSQL();
  EXPECT_EQ(sql, QStringLiteral("SELECT O.\"Item Name\", o1.\"group\"\r\n"
                                "FROM\r\n"
                                "    \"Order Items\" O\r\n"
                                "    INNER JOIN \"order\" o1 ON (O.\"order id\"=o1.id)\r\n"));
  // The order ids are 10 and 11 in "Order Items" and 10 and 12 in "order". Only 10 is in both,
  // which leaves the single row of Pen and big.
  EXPECT_EQ(SqliteRows(sql + u';'), QStringList{QStringLiteral("Pen|big")});
  tvkCore()->SetUsingQuotes(true);
  QString skip;
  const QStringList pg = PsqlRows(tvkCore()->GenerateSQL(), skip);
  if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
  EXPECT_EQ(pg, QStringList{QStringLiteral("Pen|big")});
}

TEST_F(QueryModel, ATableWhoseAliasPrefixesAJoinedOneStillJoinsFrom)
{
  TtvkTable* first = Area->InsertTable(QStringLiteral("Orders"));
  TtvkTable* second = Area->InsertTable(QStringLiteral("Orders"));
  TtvkTable* customers = Area->InsertTable(QStringLiteral("Customers"));
  // Only the second Orders, alias O1, is linked. "Orders O" is also the beginning of "Orders O1",
  // so looking for the plain text in the finished joins would wrongly take the first table as
  // already present and leave it out of FROM.
  Link(second, QStringLiteral("cust_id"), customers, QStringLiteral("id"));
  Check(first, QStringLiteral("id"));
  EXPECT_EQ(tvkCore()->GenerateSQL(), QStringLiteral("SELECT O.id\r\n"
                                                     "FROM\r\n"
                                                     "    Orders O1\r\n"
                                                     "    INNER JOIN Customers C ON (O1.cust_id=C.id), \r\n"
                                                     "    Orders O\r\n"));
}

TEST_F(QueryModel, OperatorCodesMeanTheSameInTheSqlAsInTheDialog)
{
  TtvkTable* customers = Area->InsertTable(QStringLiteral("Customers"));
  TtvkTable* orders = Area->InsertTable(QStringLiteral("Orders"));
  TtvkLink* link = Link(customers, QStringLiteral("id"), orders, QStringLiteral("cust_id"));
  Check(customers, QStringLiteral("name"));
  // The position in this array is the operator code stored in a link. The loop below runs to
  // tvkJoinOperatorCount, so a new operator needs an entry here as well.
  const char* const dialogOrder[] = {"=", "<", ">", "<=", ">=", "<>"};
  for (int code = 0; code < tvkJoinOperatorCount; ++code) {
    link->SetJoinOperator(code);
    EXPECT_EQ(tvkJoinOperatorText(code), QString::fromLatin1(dialogOrder[code]));
    // The whole bracket is searched for, so "<" can't pass by being found inside "<=" or "<>".
    EXPECT_TRUE(tvkCore()->GenerateSQL().contains(QStringLiteral("(C.id%1O.cust_id)").arg(dialogOrder[code])))
        << code;
  }
  // Code 1 is "<" for the dialog and the SQL alike: of the pairs of customer
  // ids 1, 2, 3 and order customer ids 1, 1, 2 one has the customer's id
  // below; with ">" five would.
  link->SetJoinOperator(1);
  // The last row is the customer's name, so the query now returns one number: how many pairs the
  // join lets through.
  LastRow().Func = 2;
  EXPECT_EQ(SqliteRows(tvkCore()->GenerateSQL() + u';'), QStringList{QStringLiteral("1")});
  // Customer 2 is above the two orders of customer 1, and customer 3 is above all three orders: 2
  // + 3 = 5.
  link->SetJoinOperator(2);
  EXPECT_EQ(SqliteRows(tvkCore()->GenerateSQL() + u';'), QStringList{QStringLiteral("5")});
}

TEST_F(QueryModel, AnEmptyGridGivesNoSqlAndNoModel)
{
  // A placed table is not enough: with no field checked the grid has no rows, and it is the rows
  // that make a query.
  Area->InsertTable(QStringLiteral("Orders"));
  EXPECT_EQ(tvkCore()->GenerateSQL(), QString());
  TStringList list;
  // The old line shows that SaveToStr empties the list even when it has nothing to save.
  list.Add(QStringLiteral("old"));
  tvkCore()->SaveToStr(list);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(QueryModel, PythonReadsTheModelLineAndItsChecksum)
{
  BuildCustomerOrders();
  Check(Area->Tables(0), QStringLiteral("city"));
  // The condition holds a comma and quotes on purpose, to show that it survives in the comma
  // separated grid line.
  LastRow().Where = QStringLiteral("IN ('Oslo', 'Rome')");
  TStringList list;
  tvkCore()->SaveToStr(list);
  // The list has four entries, though the SQL spans several lines: entry 0 holds the whole SQL,
  // entry 2 the coded model, and the markers stand at 1 and 3.
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(1), QStringLiteral("/*_TVKMODEL"));
  EXPECT_EQ(list.Strings(3), QStringLiteral("_TVKEND*/"));
  const QString file = Dir.filePath(QStringLiteral("model.sql"));
  tvkCore()->SaveToFile(file);
  // Recomputes the checksum independently. Line ends are removed, not turned into blanks, and runs
  // of blanks shrink to one, so "O.amount\r\nFROM\r\n    Customers" counts as "O.amountFROM
  // Customers". The CRC-32 of that text must equal the SQL= entry. With validate=True a line break
  // within the base64 would be an error, so the model has to stay on one line.
  const QString script = QStringLiteral(
      "import base64, sys, zlib\n"
      "text = open(sys.argv[1], 'rb').read().decode()\n"
      "sql, rest = text.split('/*_TVKMODEL')\n"
      "model = rest.split('_TVKEND*/')[0].strip()\n"
      "ini = zlib.decompress(base64.b64decode(model, validate=True)).decode()\n"
      "normal = ' '.join(sql.replace('\\r', '').replace('\\n', '').split(' '))\n"
      "while '  ' in normal: normal = normal.replace('  ', ' ')\n"
      "crc = [l for l in ini.split('\\r\\n') if l.startswith('SQL=')][0][4:]\n"
      "print('crc ok' if int(crc) == zlib.crc32(normal.encode()) else 'crc differs')\n"
      "sys.stdout.write(ini)\n");
  const ToolResult r = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script, file});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  const QStringList lines = QString::fromUtf8(r.out).split(QStringLiteral("\r\n"));
  ASSERT_GE(lines.size(), 12);
  EXPECT_EQ(lines.at(0), QStringLiteral("crc ok\n[DataBase]"));
  EXPECT_EQ(lines.at(2), QStringLiteral("[Tables]"));
  EXPECT_EQ(lines.at(3), QStringLiteral("C=Customers,10,10,200,150"));
  EXPECT_EQ(lines.at(4), QStringLiteral("O=Orders,10,200,200,150"));
  // The position is stored with InsertTable's second argument first: the table placed at (200, 10)
  // is written as 10,200.
  EXPECT_EQ(lines.at(5), QStringLiteral("[Grid]"));
  EXPECT_EQ(lines.at(6), QStringLiteral("0=name,Customers,C,1,0,0,0,"));
  EXPECT_EQ(lines.at(8), QStringLiteral("2=id,Orders,O,0,1,0,0,"));
  // The condition comes last in the entry, so its own comma can't be mistaken for a separator.
  EXPECT_EQ(lines.at(9), QStringLiteral("3=city,Customers,C,1,0,0,0,IN ('Oslo', 'Rome')"));
  EXPECT_EQ(lines.at(10), QStringLiteral("[Links]"));
  // Links are stored by number, not by name: Customers and Orders are tables 0 and 1, id and
  // cust_id are fields 1 and 2 because the star is 0, and join type and operator are both 0.
  // Reordering the catalogue's columns changes this line.
  EXPECT_EQ(lines.at(11), QStringLiteral("0=1,0,2,1,0,0"));
}

TEST_F(QueryModel, TheModelLoadsBackFromItsText)
{
  TwoLinkedTables t = BuildCustomerOrders();
  // Bounds, join type and operator are moved off the values they were created with, so a load that
  // fell back to those would be noticed.
  t.Orders->SetBounds(240, 30, 170, 220);
  Area->LinkList()->Items(0)->SetJoinType(1);
  Area->LinkList()->Items(0)->SetJoinOperator(3);
  Check(t.Customers, QStringLiteral("city"));
  LastRow().Where = QStringLiteral("IN ('Oslo', 'Rome')");
  TStringList saved;
  tvkCore()->SaveToStr(saved);
  const QString sql = tvkCore()->GenerateSQL();
  tvkCore()->Clear();
  // Confirms that the old model is gone; otherwise the checks after loading could pass on what was
  // left of it.
  ASSERT_EQ(Area->TableCount(), 0);
  ASSERT_EQ(Grid->RowCount(), 0);

  tvkCore()->LoadFromStr(saved);
  ASSERT_EQ(Area->TableCount(), 2);
  EXPECT_EQ(Area->Tables(1)->AliasName(), QStringLiteral("O"));
  // Rect takes right and bottom, not width and height: 240 + 170 = 410 and 30 + 220 = 250.
  EXPECT_EQ(Area->Tables(1)->BoundsRect(), Rect(240, 30, 410, 250));
  ASSERT_EQ(Area->LinkList()->Count(), 1);
  EXPECT_EQ(Area->LinkList()->Items(0)->JoinType(), 1);
  EXPECT_EQ(Area->LinkList()->Items(0)->JoinOperator(), 3);
  // Loading must mark the fields as linked too, not just fill the link list.
  EXPECT_TRUE(Area->LinkList()->Items(0)->SourceField()->Linked());
  ASSERT_EQ(Grid->RowCount(), 4);
  EXPECT_EQ(Grid->Column(3)->Where, QStringLiteral("IN ('Oslo', 'Rome')"));
  // Sub-text 2 shows the sort and sub-text 0 the visibility, so the loaded settings have reached
  // the display as well as the records.
  EXPECT_EQ(Grid->SubText(1, 2), QStringLiteral("Descending"));
  EXPECT_EQ(Grid->SubText(2, 0), QStringLiteral("Not Visible"));
  EXPECT_EQ(tvkCore()->GenerateSQL(), sql);
}

TEST_F(QueryModel, ReformattedSqlKeepsTheModelAndAnEditedOneDropsIt)
{
  BuildCustomerOrders();
  TStringList saved;
  tvkCore()->SaveToStr(saved);
  const QString model = saved.Strings(2);
  const QString sql = tvkCore()->GenerateSQL();
  // Puts changed SQL in front of the unchanged model and returns how many tables were loaded: 2 if
  // the model was accepted, 0 if it was dropped. Clearing first keeps tables of an earlier call
  // out of the count.
  const auto load = [&](const QString& Sql) {
    tvkCore()->Clear();
    TStringList list;
    list.SetText(Sql + QStringLiteral("/*_TVKMODEL\r\n") + model + QStringLiteral("\r\n_TVKEND*/"));
    tvkCore()->LoadFromStr(list);
    return Area->TableCount();
  };
  // Has to exist before the loads, since it records the message that a rejected model brings up.
  ScriptedUI ui;
  QString reformatted = sql;
  // Without the line end, ",\r\n   " is a comma and three blanks, which shrink to the original ",
  // ". The doubled blank in ORDER BY shrinks likewise, so the checksum stays the same.
  reformatted.replace(QStringLiteral(", "), QStringLiteral(",\r\n   "));
  reformatted.replace(QStringLiteral("ORDER BY"), QStringLiteral("ORDER  BY"));
  EXPECT_EQ(load(reformatted), 2);
  EXPECT_TRUE(ui->Requests().isEmpty());
  QString edited = sql;
  // The replacement is as long as the original, so the length of the SQL gives nothing away; the
  // checksum differs because the letters do.
  edited.replace(QStringLiteral("DESC"), QStringLiteral("ASC "));
  EXPECT_EQ(load(edited), 0);
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_EQ(ui->Requests().at(0).Text, QStringLiteral("The file was changed. The Model can not be loaded."));
}

TEST_F(QueryModel, DamagedModelsRaiseAndSectionErrorsClearTheModel)
{
  TStringList list;
  list.SetText(QStringLiteral("SELECT 1\r\n/*_TVKMODEL\r\nnot base64!\r\n_TVKEND*/"));
  EXPECT_THROW(tvkCore()->LoadFromStr(list), EtvkError);
  // This one is well-formed base64 but no zlib stream, so it gets past the first decoding step and
  // fails in the second.
  list.SetText(QStringLiteral("SELECT 1\r\n/*_TVKMODEL\r\nAAAA\r\n_TVKEND*/"));
  EXPECT_THROW(tvkCore()->LoadFromStr(list), EtvkError);
  // A grid line naming a field the table no longer has: nothing stays.
  const QString sql = QStringLiteral("SELECT O.gone\r\nFROM\r\n    Orders O\r\n");
  // The checksum is the right one for this SQL, so loading gets as far as the grid section. By
  // then table O has been read, and it must be removed again; the load itself returns without
  // raising.
  const QString ini = QStringLiteral(
                          "[DataBase]\r\nSQL=%1\r\n[Tables]\r\nO=Orders,1,1,100,100\r\n[Grid]\r\n"
                          "0=gone,Orders,O,1,0,0,0,\r\n[Links]\r\n")
                          .arg(TtvkCore::SQLChecksum(sql));
  list.SetText(sql + QStringLiteral("/*_TVKMODEL\r\n") + TtvkCore::EncodeModel(ini) +
               QStringLiteral("\r\n_TVKEND*/"));
  tvkCore()->LoadFromStr(list);
  EXPECT_EQ(Area->TableCount(), 0);
  // A checksum that is not a number.
  list.SetText(sql + QStringLiteral("/*_TVKMODEL\r\n") +
               TtvkCore::EncodeModel(QStringLiteral("[DataBase]\r\nSQL=x\r\n")) +
               QStringLiteral("\r\n_TVKEND*/"));
  // Unlike the bad grid line above, this error reaches the caller, and as the conversion's own
  // type, not as EtvkError.
  EXPECT_THROW(tvkCore()->LoadFromStr(list), EConvertError);
}

TEST_F(QueryModel, TheSchemaTravelsBesideOrInsideTheSql)
{
  BuildCustomerOrders();
  TStringList saved;
  tvkCore()->SaveToStr(saved);
  tvkCore()->SetText(saved.Text());
  tvkCore()->SetSchemaInsideSQL(false);
  const QString sql = tvkCore()->SQL();
  const QString schema = tvkCore()->SQLSchema();
  // The saved SQL already ends in CR LF, and the string list adds another when its entries are
  // joined to text. The checksum ignores line ends, so the model still matches further down.
  EXPECT_EQ(sql, tvkCore()->GenerateSQL() + CRLF);
  EXPECT_EQ(schema, saved.Strings(2));
  // A caller gives them back separately; the builder finds its model again.
  tvkCore()->Clear();
  tvkCore()->SetSQL(sql);
  tvkCore()->SetSQLSchema(schema);
  TStringList text;
  // Text() has to join the two parts again with their markers, because LoadFromStr looks for the
  // model inside the text.
  text.SetText(tvkCore()->Text());
  tvkCore()->LoadFromStr(text);
  EXPECT_EQ(Area->TableCount(), 2);
  tvkCore()->SetSchemaInsideSQL(true);
  EXPECT_TRUE(tvkCore()->SQL().contains(QStringLiteral("/*_TVKMODEL")));
  // With the schema inside the SQL the separate property is empty, so the model isn't handed out
  // twice.
  EXPECT_EQ(tvkCore()->SQLSchema(), QString());
}

TEST_F(QueryModel, TheCoreIsOneInstanceAndNamesWhatIsMissing)
{
  // SetUp has already created the core through tvkCore(), so constructing a second one has to
  // raise.
  EXPECT_THROW(TtvkCore(), EtvkError);
  tvkCore()->SetGrid(nullptr);
  try {
    tvkCore()->GenerateSQL();
    ADD_FAILURE();
  } catch (const EtvkError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("tvkCore.Grid not assigned"));
  }
  // Put back because TearDown still calls Clear on this core.
  tvkCore()->SetGrid(Grid);
}

TEST_F(QueryModel, ClosingATableRemovesOnlyItsRowsAndLinks)
{
  TtvkTable* first = Area->InsertTable(QStringLiteral("Orders"));
  TtvkTable* second = Area->InsertTable(QStringLiteral("Orders"));
  TtvkTable* customers = Area->InsertTable(QStringLiteral("Customers"));
  Link(first, QStringLiteral("cust_id"), customers, QStringLiteral("id"));
  Link(second, QStringLiteral("cust_id"), customers, QStringLiteral("id"));
  // Both rows show the same field of the same table and differ in alias only, O and O1. Removing
  // rows by table or field name would take both.
  Check(first, QStringLiteral("amount"));
  Check(second, QStringLiteral("amount"));
  ASSERT_EQ(Grid->RowCount(), 2);
  delete first;
  ASSERT_EQ(Grid->RowCount(), 1);
  // The remaining table keeps its alias O1 although O is free again; renaming it would change SQL
  // that is already in use.
  EXPECT_EQ(Grid->Column(0)->Alias, QStringLiteral("O1"));
  ASSERT_EQ(Area->LinkList()->Count(), 1);
  EXPECT_EQ(Area->LinkList()->Items(0)->SourceTable(), second);
  EXPECT_TRUE(FieldOf(second, QStringLiteral("cust_id"))->Linked());
}

TEST_F(QueryModel, LinksAreAllowedBetweenKindredTypes)
{
  TtvkTable* orders = Area->InsertTable(QStringLiteral("Orders"));
  // CompareFields takes a table index and a field index for each side. The order of placement
  // therefore matters: Orders is table 0 and OrderItems table 1.
  TtvkTable* items = Area->InsertTable(QStringLiteral("OrderItems"));
  // Orders: * id cust_id amount placed; OrderItems: * order_id qty shipped.
  EXPECT_TRUE(Area->CompareFields(0, 1, 1, 2));   // Integer - Smallint
  EXPECT_FALSE(Area->CompareFields(0, 3, 1, 1));  // Float - Integer
  EXPECT_TRUE(Area->CompareFields(0, 4, 1, 3));   // Date - DateTime
  EXPECT_FALSE(Area->CompareFields(0, 1, 2, 1));  // no third table
  (void)orders;
  (void)items;
}

}  // namespace
}  // namespace velmora::test
