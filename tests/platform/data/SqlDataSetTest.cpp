/*
 * Runs the SQL datasets against a real SQLite file and checks which records they show, where they
 * can move and what they refuse. Before each test the fixture builds a fresh database with the
 * sqlite3 tool and points one connection at it, which the datasets of the test then share. Where
 * it matters what reached the file, a test asks the tool again instead of a dataset, so that a
 * reading error cannot hide a writing error. The later tests read forward with a small window of
 * records, over numbered rows added to the same file.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "platform/base/StringList.h"
#include "platform/data/SqlDataSet.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// Frees the object through TObjectFree instead of a plain delete. Locals of a test body go before
// the fixture's members, so datasets are normally freed while their connection still exists.
template <class T>
using Owned = std::unique_ptr<T, TObjectFree>;

// A database file made by the sqlite3 tool.
class SqlFixture : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs with a null FConnection.
  void SetUp() override
  {
    ASSERT_TRUE(test::haveTool(QStringLiteral("sqlite3"))) << "the sqlite3 tool is missing";
    ASSERT_TRUE(FDir.isValid());
    FFile = FDir.filePath(QStringLiteral("test.db"));
    // Customer 1 has empty NOTES and customer 2 has NULL, to tell the two apart. Orders per
    // customer are two, one, one, none and none, and their items are stored unsorted, so that
    // master-detail ranges and sorting give visible results.
    const QByteArray script =
        "CREATE TABLE customer (CUST_NO INTEGER PRIMARY KEY, NAME TEXT, NOTES TEXT, PHOTO BLOB, "
        "  RATE REAL, ACTIVE BOOLEAN);\n"
        "INSERT INTO customer VALUES (1, 'Ann', '', x'00FF10', 1.5, 1);\n"
        "INSERT INTO customer VALUES (2, 'Bob', NULL, NULL, NULL, 0);\n"
        "INSERT INTO customer VALUES (3, 'Cid', 'vip', NULL, 3.25, 1);\n"
        "INSERT INTO customer VALUES (4, 'Dee', 'x', NULL, 4, 0);\n"
        "INSERT INTO customer VALUES (5, 'O''Hara', 'y', NULL, 5, 1);\n"
        "CREATE TABLE orders (ORDER_NO INTEGER, CUST_NO INTEGER, ITEM TEXT);\n"
        "INSERT INTO orders VALUES (10, 1, 'pen'), (11, 2, 'ink'), (12, 1, 'pad'), (13, 3, 'cap');\n"
        "CREATE TABLE \"odd name\" (A INTEGER);\n"
        "INSERT INTO \"odd name\" VALUES (7);\n";
    const test::ToolResult r = test::runTool(QStringLiteral("sqlite3"), {FFile}, script);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The connection gets only a file name and stays closed here. The tests never open it
    // themselves: opening a dataset or asking one for its field names has to be enough.
    FConnection.reset(new TSQLConnection());
    FConnection->SetDatabaseName(FFile);
  }

  // Reads the file from a separate process, which sees only what the connection has committed. The
  // tool ends its output with a line break; trimming it lets callers compare with the bare value.
  QString Sqlite(const QString& sql)
  {
    const test::ToolResult r = test::runTool(QStringLiteral("sqlite3"), {FFile, sql});
    return QString::fromUtf8(r.out).trimmed();
  }

  // Hands back a closed query, so a test can still set parameters, a master or the way of reading
  // before it calls Open.
  Owned<TSQLQuery> Query(const QString& sql)
  {
    Owned<TSQLQuery> q(new TSQLQuery());
    q->SetSQLConnection(FConnection.get());
    q->SQL().SetText(sql);
    return q;
  }

  // Declared before FConnection and so destroyed after it: the connection is gone before the
  // directory with its database file is removed.
  QTemporaryDir FDir;
  QString FFile;
  Owned<TSQLConnection> FConnection;
};

}  // namespace

TEST_F(SqlFixture, QueryMapsTypesAndKeepsNullApartFromEmpty)
{
  auto q = Query(QStringLiteral("SELECT * FROM customer ORDER BY CUST_NO"));
  q->Open();
  EXPECT_EQ(q->RecordCount(), 5);
  // SQLite integers can take 64 bits, hence the large type even for small keys.
  EXPECT_EQ(q->FieldByName(QStringLiteral("CUST_NO"))->DataType(), ftLargeint);
  EXPECT_EQ(q->FieldByName(QStringLiteral("NAME"))->DataType(), ftWideString);
  EXPECT_EQ(q->FieldByName(QStringLiteral("PHOTO"))->DataType(), ftBlob);
  EXPECT_EQ(q->FieldByName(QStringLiteral("RATE"))->DataType(), ftFloat);
  // SQLite has no boolean storage class and keeps 0 or 1, so this type can come only from the
  // column's declaration.
  EXPECT_EQ(q->FieldByName(QStringLiteral("ACTIVE"))->DataType(), ftBoolean);
  // The field pointer stays valid across Next and reads the current record: an empty text on row
  // 1, NULL on row 2.
  TField* notes = q->FieldByName(QStringLiteral("NOTES"));
  EXPECT_FALSE(notes->IsNull());
  EXPECT_EQ(notes->AsString(), QString());
  // The length is given because the first byte is zero and would otherwise end the literal at
  // once.
  EXPECT_EQ(q->FieldByName(QStringLiteral("PHOTO"))->AsBytes(), QByteArray("\x00\xff\x10", 3));
  q->Next();
  EXPECT_TRUE(notes->IsNull());
  EXPECT_TRUE(q->FieldByName(QStringLiteral("RATE"))->Value().IsNull());
  EXPECT_TRUE(q->FieldByName(QStringLiteral("PHOTO"))->IsNull());
  EXPECT_FALSE(q->FieldByName(QStringLiteral("ACTIVE"))->AsBoolean());
  // Read only: the records are the server's.
  EXPECT_THROW(q->Edit(), EDatabaseError);
}

TEST_F(SqlFixture, QueryWalksBackAndKeepsBookmarks)
{
  auto q = Query(QStringLiteral("SELECT CUST_NO FROM customer ORDER BY CUST_NO"));
  q->Open();
  q->Next();
  q->Next();
  // Two steps from customer 1 lead to customer 3. Last and Prior then leave the cursor on 4, so
  // returning to 3 must come from the bookmark. RecNo counts from 1.
  const TBookmark third = q->GetBookmark();
  q->Last();
  q->Prior();
  EXPECT_EQ(q->FieldByName(QStringLiteral("CUST_NO"))->AsInteger(), 4);
  q->GotoBookmark(third);
  EXPECT_EQ(q->FieldByName(QStringLiteral("CUST_NO"))->AsInteger(), 3);
  EXPECT_EQ(q->RecNo(), 3);
}

TEST_F(SqlFixture, ValuesReachTheServerOnlyAsBoundParameters)
{
  auto q = Query(QStringLiteral("SELECT NAME FROM customer WHERE NAME = :name OR CUST_NO = :no"));
  EXPECT_EQ(q->Params().Count(), 2);
  // A value that would change the statement if it were pasted into the text.
  q->ParamByName(QStringLiteral("name"))->SetAsString(QStringLiteral("x' OR '1'='1"));
  // No customer has the number -1, so only the name can match. Pasted into the text, that name
  // would make the condition true for all five rows.
  q->ParamByName(QStringLiteral("no"))->SetAsInteger(-1);
  q->Open();
  EXPECT_EQ(q->RecordCount(), 0);
  q->Close();
  q->ParamByName(QStringLiteral("name"))->SetAsString(QStringLiteral("O'Hara"));
  q->Open();
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_EQ(q->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("O'Hara"));
  q->Close();
  // A parameter without a value is an error, not an empty text.
  q->ParamByName(QStringLiteral("no"))->Clear();
  // The failed Open must also leave the dataset closed, although the other parameter still holds
  // its value.
  EXPECT_THROW(q->Open(), EDatabaseError);
  EXPECT_FALSE(q->Active());

  // Statements through the connection bind the same way.
  TParams params;
  params.CreateParam(ftString, QStringLiteral("n"), ptInput)
      ->SetAsString(QStringLiteral("Robert'); DROP TABLE orders;--"));
  // The result is the number of rows changed, here customer 2 alone.
  EXPECT_EQ(FConnection->ExecSQL(QStringLiteral("UPDATE customer SET NAME = :n WHERE CUST_NO = 2"), &params),
            1);
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT NAME FROM customer WHERE CUST_NO = 2")),
            QStringLiteral("Robert'); DROP TABLE orders;--"));
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT count(*) FROM orders")), QStringLiteral("4"));
}

TEST_F(SqlFixture, TableNamesAreQuotedAsIdentifiers)
{
  Owned<TSQLTable> t(new TSQLTable());
  t->SetSQLConnection(FConnection.get());
  t->SetTableName(QStringLiteral("odd name"));
  t->Open();
  EXPECT_EQ(t->FieldByName(QStringLiteral("A"))->AsInteger(), 7);
  t->Close();
  // Taken whole as one identifier, this text matches no table, so opening fails and orders keeps
  // its four rows.
  t->SetTableName(QStringLiteral("customer\"; DROP TABLE orders; --"));
  EXPECT_THROW(t->Open(), EDatabaseError);
  EXPECT_EQ(Sqlite(QStringLiteral("SELECT count(*) FROM orders")), QStringLiteral("4"));

  TStringList tables;
  FConnection->GetTableNames(tables);
  // The names come sorted, not in order of creation, and CommaText puts quotes around the one with
  // a space.
  EXPECT_EQ(tables.CommaText(), QStringLiteral("customer,\"odd name\",orders"));
  TStringList fields;
  FConnection->GetFieldNames(QStringLiteral("orders"), fields);
  EXPECT_EQ(fields.CommaText(), QStringLiteral("ORDER_NO,CUST_NO,ITEM"));
}

// A dataset never opened tells its fields from its source, as the data
// tree of a template just loaded asks for them.
TEST_F(SqlFixture, AClosedDatasetListsTheFieldsOfItsSource)
{
  Owned<TSQLTable> table(new TSQLTable());
  table->SetSQLConnection(FConnection.get());
  table->SetTableName(QStringLiteral("orders"));
  Owned<TSQLQuery> query(new TSQLQuery());
  query->SetSQLConnection(FConnection.get());
  query->SQL().SetText(QStringLiteral("SELECT ITEM AS WHAT, ORDER_NO FROM orders"));
  // The casts give both elements one type, without which the braced list could not be deduced.
  for (TDataSet* ds : {static_cast<TDataSet*>(table.get()), static_cast<TDataSet*>(query.get())}) {
    TStringList names;
    ds->GetFieldNames(names);
    EXPECT_FALSE(ds->Active());
    // The table lists its columns as declared; the query lists its own result, with the alias WHAT
    // and the order of the SELECT.
    EXPECT_EQ(names.CommaText(),
              ds == table.get() ? QStringLiteral("ORDER_NO,CUST_NO,ITEM") : QStringLiteral("WHAT,ORDER_NO"));
  }
}

// A table read forward cannot sort what it has not read: its index fields
// order the rows at the source, and a field name cannot leave its quoting.
TEST_F(SqlFixture, TableRowsComeInIndexOrder)
{
  for (const bool uniDirectional : {false, true}) {
    SCOPED_TRACE(uniDirectional ? "unidirectional" : "kept");
    Owned<TSQLTable> t(new TSQLTable());
    t->SetSQLConnection(FConnection.get());
    t->SetTableName(QStringLiteral("orders"));
    t->SetUniDirectional(uniDirectional);
    // The rows are stored as pen, ink, pad, cap, so the expected cap, ink, pad, pen cannot come
    // from storage order.
    t->SetIndexFieldNames(QStringLiteral("ITEM;ORDER_NO"));
    t->Open();
    QStringList items;
    for (; !t->Eof(); t->Next())
      items << t->FieldByName(QStringLiteral("ITEM"))->AsString();
    QStringList sorted = items;
    sorted.sort();
    // Without the count, an empty list would pass the next check, since it equals its sorted copy.
    EXPECT_EQ(items.size(), 4);
    EXPECT_EQ(items, sorted);
    t->Close();
    t->SetIndexFieldNames(QStringLiteral("ITEM\"; DROP TABLE orders; --"));
    EXPECT_THROW(t->Open(), EDatabaseError);
    EXPECT_EQ(Sqlite(QStringLiteral("SELECT count(*) FROM orders")), QStringLiteral("4"));
  }
}

TEST_F(SqlFixture, DetailQueryFollowsItsMaster)
{
  auto master = Query(QStringLiteral("SELECT CUST_NO FROM customer ORDER BY CUST_NO"));
  Owned<TDataSource> source(new TDataSource());
  source->SetDataSet(master.get());
  auto detail = Query(QStringLiteral("SELECT ITEM FROM orders WHERE CUST_NO = :CUST_NO ORDER BY ITEM"));
  // The parameter :CUST_NO takes its value from the master's field of the same name; nothing here
  // sets it by hand.
  detail->SetDataSource(source.get());
  master->Open();
  detail->Open();
  // Each call starts with First, because the walk before it left the detail at its end.
  auto items = [&] {
    QStringList list;
    for (detail->First(); !detail->Eof(); detail->Next())
      list << detail->FieldByName(QStringLiteral("ITEM"))->AsString();
    return list;
  };
  EXPECT_EQ(items(), QStringList({"pad", "pen"}));
  master->Next();
  EXPECT_EQ(items(), QStringList({"ink"}));
  // Customer 5 has no orders, so the detail is empty rather than still showing the previous
  // customer's rows.
  master->Last();
  EXPECT_TRUE(items().isEmpty());
}

TEST_F(SqlFixture, DetailTableShowsTheMastersRange)
{
  // Kept in memory, and read forward (records in the table's order).
  for (const bool uniDirectional : {false, true}) {
    SCOPED_TRACE(uniDirectional ? "unidirectional" : "kept");
    auto master = Query(QStringLiteral("SELECT CUST_NO FROM customer ORDER BY CUST_NO"));
    Owned<TDataSource> source(new TDataSource());
    source->SetDataSet(master.get());
    Owned<TSQLTable> detail(new TSQLTable());
    detail->SetSQLConnection(FConnection.get());
    detail->SetTableName(QStringLiteral("orders"));
    detail->SetUniDirectional(uniDirectional);
    // The index starts with the master field, which selects the range; ORDER_NO then sorts within
    // it, giving 10 before 12 for customer 1.
    detail->SetIndexFieldNames(QStringLiteral("CUST_NO;ORDER_NO"));
    detail->SetMasterFields(QStringLiteral("CUST_NO"));
    detail->SetMasterSource(source.get());
    master->Open();
    detail->Open();
    EXPECT_EQ(detail->RecordCount(), 2);
    EXPECT_EQ(detail->FieldByName(QStringLiteral("ORDER_NO"))->AsInteger(), 10);
    detail->Next();
    EXPECT_EQ(detail->FieldByName(QStringLiteral("ORDER_NO"))->AsInteger(), 12);
    master->Next();
    // The detail has already followed the master and stands on its first record, without a call of
    // First.
    EXPECT_EQ(detail->RecordCount(), 1);
    EXPECT_EQ(detail->FieldByName(QStringLiteral("ITEM"))->AsString(), QStringLiteral("ink"));
    master->Last();
    EXPECT_TRUE(detail->IsEmpty());
  }
}

TEST_F(SqlFixture, ErrorsNameTheProblem)
{
  auto q = Query(QStringLiteral("SELECT * FROM missing_table"));
  try {
    q->Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("missing_table"))) << e.Message().toStdString();
  }
  Owned<TSQLConnection> bad(new TSQLConnection());
  bad->SetDriverName(QStringLiteral("QNOSUCHDRIVER"));
  EXPECT_THROW(bad->Open(), EDatabaseError);
  // Blob values larger than the dataset accepts are refused, not held.
  auto big = Query(QStringLiteral("SELECT PHOTO FROM customer WHERE CUST_NO = 1"));
  // The photo of customer 1 has three bytes, one more than this limit.
  big->SetMaxBlobSize(2);
  EXPECT_THROW(big->Open(), EDatabaseError);
  // Closing the connection closes its datasets; freeing it unbinds them.
  auto q2 = Query(QStringLiteral("SELECT 1 AS ONE"));
  q2->Open();
  EXPECT_EQ(q2->FieldByName(QStringLiteral("ONE"))->AsInteger(), 1);
  FConnection->Close();
  EXPECT_FALSE(q2->Active());
  // q2 outlives the connection here, so its pointer must be cleared or it would dangle.
  FConnection.reset();
  EXPECT_EQ(q2->SQLConnection(), nullptr);
}

// A table of `rows` numbered rows with a text of `width` characters each.
static void MakeNumbers(const QString& file, int rows, int width)
{
  // Built by hand: printf's "%0Nd" would read as a placeholder of QString::arg.
  const QByteArray script =
      "CREATE TABLE numbers (N INTEGER, TXT TEXT);\n"
      "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < " +
      QByteArray::number(rows) + ")\nINSERT INTO numbers SELECT n, printf('%0" + QByteArray::number(width) +
      "d', n) FROM c;\n";
  // A failure ends only this helper, not the calling test. Width 4 turns row 7 into "0007".
  const test::ToolResult r = test::runTool(QStringLiteral("sqlite3"), {file}, script);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
}

TEST_F(SqlFixture, UniDirectionalQueryKeepsAWindowAroundItsCursor)
{
  MakeNumbers(FFile, 100, 4);
  auto q = Query(QStringLiteral("SELECT N, TXT FROM numbers ORDER BY N"));
  q->SetUniDirectional(true);
  q->SetBufferRecords(5);
  q->Open();
  TField* n = q->FieldByName(QStringLiteral("N"));
  EXPECT_FALSE(q->IsEmpty());
  EXPECT_EQ(n->AsInteger(), 1);
  // Taken while record 1 is still in the window; the walk to record 100 later makes it invalid.
  const TBookmark first = q->GetBookmark();
  long long sum = 0;
  for (; !q->Eof(); q->Next())
    sum += n->AsInteger();
  // 100 * 101 / 2 = 5050, so no row was skipped or read twice.
  EXPECT_EQ(sum, 5050);
  EXPECT_EQ(q->RecNo(), 100);
  EXPECT_EQ(q->FieldByName(QStringLiteral("TXT"))->AsString(), QStringLiteral("0100"));
  // Back within the window; beyond it is an error, not a wrong record.
  q->Prior();
  EXPECT_EQ(n->AsInteger(), 99);
  // Record 95 lies five behind the furthest one read, which is the buffer size set above. Twenty
  // further back is out of reach.
  EXPECT_EQ(q->MoveBy(-4), -4);
  EXPECT_EQ(n->AsInteger(), 95);
  EXPECT_THROW(q->MoveBy(-20), EDatabaseError);
  EXPECT_FALSE(q->BookmarkValid(first));
  EXPECT_THROW(q->GotoBookmark(first), EDatabaseError);
  // First runs the query again: a row added meanwhile shows.
  Sqlite(QStringLiteral("INSERT INTO numbers VALUES (0, 'zero')"));
  q->First();
  EXPECT_TRUE(q->Bof());
  EXPECT_EQ(n->AsInteger(), 0);
  EXPECT_EQ(q->RecNo(), 1);
  // The added row 0 is record 1, so record 51 holds N = 50.
  q->SetRecNo(51);
  EXPECT_EQ(n->AsInteger(), 50);
  // The match is record 8, far behind the window around record 51, so Locate has to reach back
  // beyond what is kept.
  EXPECT_TRUE(q->Locate(QStringLiteral("TXT"), Variant(QStringLiteral("0007")), TLocateOptions()));
  EXPECT_EQ(n->AsInteger(), 7);
  // Counting covers all 101 rows, yet must leave the cursor on the row it stood on.
  EXPECT_EQ(q->RecordCount(), 101);
  EXPECT_EQ(n->AsInteger(), 7);
  q->Last();
  EXPECT_TRUE(q->Eof());
  EXPECT_EQ(n->AsInteger(), 100);
  EXPECT_FALSE(q->Locate(QStringLiteral("N"), Variant(1000), TLocateOptions()));
  EXPECT_TRUE(q->Eof());
}

TEST_F(SqlFixture, UniDirectionalQueryFiltersAndCountsWhatItShows)
{
  MakeNumbers(FFile, 50, 3);
  auto q = Query(QStringLiteral("SELECT N FROM numbers ORDER BY N"));
  q->SetUniDirectional(true);
  q->SetBufferRecords(3);
  struct Odd {
    void Accept(TDataSet* DataSet, bool& Accept)
    {
      Accept = DataSet->FieldByName(QStringLiteral("N"))->AsInteger() % 2;
    }
  } odd;
  q->OnFilterRecord = TFilterRecordEvent(&odd, &Odd::Accept);
  q->SetFiltered(true);
  q->Open();
  // Half of the 50 rows are odd. The count includes them all, although the window keeps only three
  // records.
  EXPECT_EQ(q->RecordCount(), 25);
  QStringList seen;
  for (; !q->Eof(); q->Next())
    seen << q->FieldByName(QStringLiteral("N"))->AsString();
  EXPECT_EQ(seen.size(), 25);
  EXPECT_EQ(seen.first(), QStringLiteral("1"));
  EXPECT_EQ(seen.last(), QStringLiteral("49"));
  // The filter text and the event apply together: of 41 to 50 only 41, 43, 45, 47 and 49 remain.
  // The cursor, at the end after the walk, moves to the first of them.
  q->SetFilter(QStringLiteral("N > 40"));
  EXPECT_EQ(q->RecordCount(), 5);
  EXPECT_EQ(q->FieldByName(QStringLiteral("N"))->AsInteger(), 41);
  // The way of reading does not change while the dataset is open.
  EXPECT_THROW(q->SetUniDirectional(false), EDatabaseError);
}

TEST_F(SqlFixture, UniDirectionalWalkHoldsOnlyItsWindow)
{
  // 20,000 rows of 1,000 characters: about 20 MB if the walk kept them.
  MakeNumbers(FFile, 20000, 1000);
  auto q = Query(QStringLiteral("SELECT N, TXT FROM numbers"));
  q->SetUniDirectional(true);
  q->SetBufferRecords(100);
  // Measured before Open, so memory taken by opening the query counts too.
  const std::size_t before = test::heapBytesInUse();
  q->Open();
  std::size_t peak = 0;
  int count = 0;
  for (; !q->Eof(); q->Next()) {
    // Adds one only for a text of full length, so the final count checks the contents as well as
    // the number of rows.
    count += q->FieldByName(QStringLiteral("TXT"))->AsString().size() == 1000;
    if (count % 1000 == 0) peak = std::max(peak, test::heapBytesInUse());
  }
  EXPECT_EQ(count, 20000);
  // The limit is 4 MiB. A hundred texts of 1,000 two-byte characters need about 200 KB, so the
  // window fits easily while the whole table would not.
  EXPECT_LT(peak - before, std::size_t(4) << 20) << "held " << (peak - before) << " bytes";
}
