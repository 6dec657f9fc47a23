/*
 * Runs report datasets over two kinds of platform dataset: a SQLite query, filled through the
 * sqlite3 tool, and client datasets held in memory. The usual path is Initialize, First, then
 * Value and Next until Eof, and finally Finalize, which gives the host its dataset back. The tests
 * watch what crosses that border: the rows a range selects, field names and value types, the error
 * lines collected by the report, and the cursor position and event handlers the host had before
 * the run. They also cover bound objects that are freed while the report dataset still refers to
 * them.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "core/vlxDBDataset.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxWideStrings.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/data/DBClient.h"
#include "platform/data/SqlDataSet.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// Releases the object through TObjectFree instead of a plain delete.
template <class T>
using Owned = std::unique_ptr<T, TObjectFree>;

// The host program's own handlers on its dataset.
class HostHandlers : public TObject {
 public:
  // The counters tell apart openings and closings that reach the host's handlers from those the
  // report dataset keeps to itself.
  int Opens = 0;
  int Closes = 0;
  void AfterOpen(TDataSet*) { ++Opens; }
  void BeforeClose(TDataSet*) { ++Closes; }
};

// A SQLite file made by the sqlite3 tool, CUSTOMER rows 1 to 5, a query over
// it with the cursor on row 3, and a report dataset bound to the query.
class DBDataset : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vlxObjectModelStartup(); }

  void SetUp() override
  {
    // A missing tool fails the test here instead of skipping it, and a failed ASSERT in SetUp
    // keeps the test body from running.
    ASSERT_TRUE(test::haveTool(QStringLiteral("sqlite3")));
    ASSERT_TRUE(FDir.isValid());
    const QString file = FDir.filePath(QStringLiteral("customers.db"));
    const QByteArray script =
        "CREATE TABLE customer (CUST_NO INTEGER, NAME TEXT, NOTES TEXT);\n"
        "INSERT INTO customer VALUES "
        "(1,'Ann','a'),(2,'Bob','b'),(3,'Cid','c'),(4,'Dee','d'),(5,'Eve','e');\n";
    const test::ToolResult r = test::runTool(QStringLiteral("sqlite3"), {file}, script);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    FConnection.reset(new TSQLConnection());
    FConnection->SetDatabaseName(file);
    FQuery.reset(new TSQLQuery());
    FQuery->SetSQLConnection(FConnection.get());
    FQuery->SQL().SetText(QStringLiteral("SELECT * FROM customer ORDER BY CUST_NO"));
    FQuery->Open();
    // Row 3 is the record the current-record ranges refer to. It lies in the middle so that rows
    // before it and after it can both be told apart from it.
    FQuery->SetRecNo(3);
    FReport.reset(new TvlxReport());
    FDataset.reset(new TvlxDBDataset(nullptr));
    FDataset->SetName(QStringLiteral("Customers"));
    FDataset->SetDataSet(FQuery.get());
    // Without this reference there would be no report whose error list the tests could read.
    FDataset->SetReportRef(FReport.get());
  }

  // The CUST_NO values of a run from First to Eof.
  QList<int> Run()
  {
    QList<int> seen;
    // There is no matching Finalize in this helper; the caller does it, so that it can look at the
    // state before and after.
    FDataset->Initialize();
    FDataset->First();
    // The guard ends the loop after 100 rows if Eof never becomes true, so a fault shows up as a
    // wrong list and not as a hang.
    for (int guard = 0; !FDataset->Eof() && guard < 100; ++guard) {
      seen << FDataset->Value(QStringLiteral("CUST_NO")).AsInteger();
      FDataset->Next();
    }
    return seen;
  }

  // Members are destroyed from last to first: the report dataset lets go of the query before the
  // query goes, the connection follows, and the directory with the database file is removed last.
  QTemporaryDir FDir;
  Owned<TSQLConnection> FConnection;
  Owned<TSQLQuery> FQuery;
  Owned<TvlxReport> FReport;
  Owned<TvlxDBDataset> FDataset;
};

}  // namespace

TEST_F(DBDataset, CurrentRecordRangesUseTheRecordCurrentAtOpening)
{
  const struct {
    TvlxRangeBegin begin;
    TvlxRangeEnd end;
    QList<int> rows;
  } cases[] = {
      {rbCurrent, reCurrent, {3}},
      {rbFirst, reCurrent, {1, 2, 3}},
      {rbCurrent, reLast, {3, 4, 5}},
      {rbFirst, reLast, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    // The range has to be set before Run, whose Initialize and First then find the host's cursor
    // still on row 3.
    FDataset->SetRangeBegin(c.begin);
    FDataset->SetRangeEnd(c.end);
    EXPECT_EQ(Run(), c.rows) << int(c.begin) << "/" << int(c.end);
    FDataset->Finalize();
    // The platform dataset is back where the host left it when a range kept a bookmark.
    const int expected = (c.begin == rbCurrent || c.end == reCurrent) ? 3 : int(c.rows.size());
    EXPECT_EQ(FQuery->RecNo(), expected);
    // The last range moves the host's cursor, so each round puts it back for the next one.
    FQuery->SetRecNo(3);
  }
}

TEST_F(DBDataset, AliasesRenameAndHideFields)
{
  // An entry maps a field to the name used in reports, and a leading minus hides the field. NAME
  // has no entry and is missing from the list too, which leaves one field.
  FDataset->FieldAliases()->SetText(QStringLiteral("CUST_NO=Customer\r\n-NOTES=Remarks\r\n"));
  TStringList list;
  FDataset->GetFieldList(list);
  EXPECT_EQ(list.CommaText(), QStringLiteral("Customer"));
  FDataset->Initialize();
  FDataset->First();
  EXPECT_EQ(FDataset->Value(QStringLiteral("Customer")).AsInteger(), 1);
  EXPECT_EQ(FDataset->FieldsCount(), 1);
  EXPECT_EQ(FDataset->FieldType(QStringLiteral("Customer")), fftNumeric);
  // The lookup ignores case, while a hidden field cannot be found even by its alias.
  EXPECT_TRUE(FDataset->HasField(QStringLiteral("customer")));
  EXPECT_FALSE(FDataset->HasField(QStringLiteral("Remarks")));
  FDataset->Finalize();
}

TEST_F(DBDataset, UnknownFieldGivesNullAndOneErrorLinePerAccess)
{
  // The current object's name becomes the prefix of the error line, showing which object asked for
  // the field.
  FReport->SetCurObject(QStringLiteral("Memo1"));
  FDataset->Initialize();
  FDataset->First();
  EXPECT_TRUE(FDataset->Value(QStringLiteral("NOPE")).IsNull());
  ASSERT_EQ(FReport->Errors()->Count(), 1);
  EXPECT_EQ(FReport->Errors()->Strings(0), QStringLiteral("Memo1: Field not found: Customers.\"NOPE\""));
  FReport->Errors()->Clear();
  // The same unknown name is reported again after the list was cleared; nothing remembers that it
  // was already reported.
  EXPECT_TRUE(FDataset->Value(QStringLiteral("NOPE")).IsNull());
  EXPECT_EQ(FReport->Errors()->Count(), 1);
  EXPECT_EQ(FDataset->DisplayText(QStringLiteral("OTHER")),
            QStringLiteral("Field not found: Customers.\"OTHER\""));
  // DisplayText returns the message as its text and adds a line as well, so the count goes from 1
  // to 2.
  EXPECT_EQ(FReport->Errors()->Count(), 2);
  FDataset->Finalize();
}

TEST_F(DBDataset, UnboundDatasetIsNotConnected)
{
  Owned<TvlxDBDataset> unbound(new TvlxDBDataset(nullptr));
  unbound->SetName(QStringLiteral("Orphan"));
  try {
    unbound->Initialize();
    FAIL() << "initialized without data";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("DataSet Orphan is not connected to data"));
  }
  // Without a dataset there is no field to ask, so the width falls back to 10 and the type to
  // numeric, with no exception.
  EXPECT_EQ(unbound->DisplayWidth(QStringLiteral("X")), 10);
  EXPECT_EQ(unbound->FieldType(QStringLiteral("X")), fftNumeric);
}

TEST_F(DBDataset, HostHandlersChainButNotForTheReportsOwnOpen)
{
  HostHandlers host;
  // The query must be closed before the run, so that it is the report dataset that has to open it.
  FQuery->Close();
  FQuery->AfterOpen = TDataSetNotifyEvent(&host, &HostHandlers::AfterOpen);
  FQuery->BeforeClose = TDataSetNotifyEvent(&host, &HostHandlers::BeforeClose);
  FDataset->Initialize();
  FDataset->Open();
  EXPECT_EQ(host.Opens, 0);  // the report opened it
  EXPECT_EQ(FDataset->RecordCount(), 5);
  // The host closes and opens its dataset while the report holds it.
  FQuery->Close();
  // The report dataset has hooked the events by now, so the host's handler is only reached because
  // the hook passes the call on.
  EXPECT_EQ(host.Closes, 1);
  FQuery->Open();
  EXPECT_EQ(host.Opens, 1);
  // The report opens it again on its next use, after the host's close.
  FQuery->Close();
  // Reading a value is enough to reopen the query. The cursor is then on the first row, Ann, and
  // the host's open counter does not move.
  EXPECT_EQ(FDataset->Value(QStringLiteral("NAME")).AsString(), QStringLiteral("Ann"));
  EXPECT_EQ(host.Opens, 1);
  FDataset->SetCloseDataSource(true);
  FDataset->Finalize();
  EXPECT_FALSE(FQuery->Active());
  // Two closings by the host and one by Finalize, which closes the query because CloseDataSource
  // is set. Unlike the opening, the report's own closing does reach the host.
  EXPECT_EQ(host.Closes, 3);
  // After the run the host's own handlers are back.
  EXPECT_TRUE(FQuery->AfterOpen == TDataSetNotifyEvent(&host, &HostHandlers::AfterOpen));
  EXPECT_TRUE(FQuery->BeforeClose == TDataSetNotifyEvent(&host, &HostHandlers::BeforeClose));
  // Initializing twice keeps the host's handlers, not ours.
  FDataset->Initialize();
  FDataset->Initialize();
  FDataset->Finalize();
  EXPECT_TRUE(FQuery->AfterOpen == TDataSetNotifyEvent(&host, &HostHandlers::AfterOpen));
  // Freeing the report dataset while hooked gives the handlers back too.
  FDataset->Initialize();
  // There is no Finalize before this, so the destructor has to undo the hook; otherwise the query
  // would call into a freed object.
  FDataset.reset();
  EXPECT_TRUE(FQuery->BeforeClose == TDataSetNotifyEvent(&host, &HostHandlers::BeforeClose));
  FQuery->Open();
  EXPECT_EQ(host.Opens, 2);
}

TEST_F(DBDataset, BindingsFollowTheirObjects)
{
  Owned<TDataSource> source(new TDataSource());
  source->SetDataSet(FQuery.get());
  FDataset->SetDataSource(source.get());
  // Binding a source clears the direct dataset. DataSet() shows only the direct binding, while
  // GetDataSet() also resolves through the source.
  EXPECT_EQ(FDataset->DataSet(), nullptr);
  EXPECT_EQ(FDataset->GetDataSet(), FQuery.get());
  FDataset->Initialize();
  EXPECT_EQ(FDataset->RecordCount(), 5);
  FDataset->Finalize();
  // The report dataset has to learn of the release and drop its pointer; both ways of asking then
  // give null.
  source.reset();
  EXPECT_EQ(FDataset->DataSource(), nullptr);
  EXPECT_EQ(FDataset->GetDataSet(), nullptr);
  FDataset->SetDataSet(FQuery.get());
  FDataset->Initialize();
  // Freed between Initialize and Finalize, while the report dataset is hooked to it. The binding
  // must be cleared here as well.
  FQuery.reset();
  EXPECT_EQ(FDataset->DataSet(), nullptr);
  EXPECT_THROW(FDataset->Initialize(), Exception);
}

TEST(DBDatasetValues, KindsBecomeReportValues)
{
  vlxObjectModelStartup();
  Owned<TClientDataSet> host(new TClientDataSet());
  host->FieldDefs().Add(QStringLiteral("BCD"), ftFMTBcd);
  host->FieldDefs().Add(QStringLiteral("BIG"), ftLargeint);
  host->FieldDefs().Add(QStringLiteral("STAMP"), ftTimeStamp);
  host->FieldDefs().Add(QStringLiteral("MEMO"), ftMemo);
  host->FieldDefs().Add(QStringLiteral("WMEMO"), ftWideMemo);
  host->FieldDefs().Add(QStringLiteral("WIDE"), ftWideString, 12);
  host->FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
  host->FieldDefs().Add(QStringLiteral("FLAG"), ftBoolean);
  host->CreateDataSet();
  host->Append();
  // NAME and FLAG are deliberately not set, which gives the Null checked for FLAG further down.
  host->FieldByName(QStringLiteral("BCD"))->SetAsFloat(12.5);
  // 2 to the power of 32 does not fit 32 bits, so a conversion through a smaller integer would
  // show.
  host->FieldByName(QStringLiteral("BIG"))->SetAsLargeInt(4294967296LL);
  host->FieldByName(QStringLiteral("STAMP"))->SetAsDateTime(45000.5);
  host->FieldByName(QStringLiteral("MEMO"))->SetAsString(QStringLiteral("one\r\ntwo"));
  host->FieldByName(QStringLiteral("WMEMO"))->SetAsString(QStringLiteral("\u0416 wide"));
  host->FieldByName(QStringLiteral("WIDE"))->SetAsString(QStringLiteral("w\u00e9"));
  host->Post();
  host->Close();

  Owned<TvlxDBDataset> ds(new TvlxDBDataset(nullptr));
  ds->SetUserName(QStringLiteral("Host"));
  // With no dataset bound, the display text is a placeholder made of the user name and the quoted
  // field name.
  EXPECT_EQ(ds->DisplayText(QStringLiteral("NAME")), QStringLiteral("Host.\"NAME\""));
  ds->SetDataSet(host.get());
  EXPECT_EQ(ds->DisplayWidth(QStringLiteral("NAME")), 30);  // from the definitions while closed
  EXPECT_EQ(ds->DisplayWidth(QStringLiteral("BIG")), 15);
  EXPECT_EQ(ds->DisplayWidth(QStringLiteral("STAMP")), 10);
  EXPECT_THROW(ds->DisplayWidth(QStringLiteral("NOPE")), EDatabaseError);
  ds->Initialize();
  ds->First();
  EXPECT_EQ(ds->Value(QStringLiteral("BCD")).VarType(), varDouble);
  // The switch works on a dataset already in use; the next Value obeys it without a new
  // Initialize.
  ds->SetBCDToCurrency(true);
  EXPECT_EQ(ds->Value(QStringLiteral("BCD")).VarType(), varCurrency);
  // Currency is held as an integer scaled by 10000, so 12.5 becomes 125000.
  EXPECT_EQ(ds->Value(QStringLiteral("BCD")).AsCurrencyScaled(), 125000);
  EXPECT_EQ(ds->Value(QStringLiteral("BIG")).VarType(), varInt64);
  EXPECT_EQ(ds->Value(QStringLiteral("BIG")).AsInt64(), 4294967296LL);
  EXPECT_EQ(ds->Value(QStringLiteral("STAMP")).VarType(), varDate);
  EXPECT_EQ(ds->Value(QStringLiteral("MEMO")).AsString(), QStringLiteral("one\r\ntwo"));
  EXPECT_EQ(ds->Value(QStringLiteral("WMEMO")).VarType(), varUString);
  EXPECT_EQ(ds->Value(QStringLiteral("WMEMO")).AsString(), QStringLiteral("\u0416 wide"));
  EXPECT_TRUE(ds->Value(QStringLiteral("FLAG")).IsNull());
  EXPECT_EQ(ds->DisplayText(QStringLiteral("WIDE")), QStringLiteral("w\u00e9"));
  // A memo is shown as a marker instead of its text, though Value returned the full content above.
  EXPECT_EQ(ds->DisplayText(QStringLiteral("MEMO")), QStringLiteral("(MEMO)"));
  EXPECT_EQ(ds->DisplayWidth(QStringLiteral("WIDE")), 12);
  const struct {
    const char* name;
    TvlxFieldType type;
  } types[] = {{"NAME", fftString}, {"MEMO", fftString},   {"WIDE", fftString}, {"FLAG", fftBoolean},
               {"BIG", fftNumeric}, {"WMEMO", fftNumeric}, {"NOPE", fftNumeric}};
  // Numeric is also the answer when nothing else applies: the wide memo and the unknown name both
  // get it, the latter without an exception.
  for (const auto& t : types)
    EXPECT_EQ(ds->FieldType(QString::fromLatin1(t.name)), t.type) << t.name;
  EXPECT_TRUE(ds->IsBlobField(QStringLiteral("MEMO")));
  EXPECT_FALSE(ds->IsBlobField(QStringLiteral("NAME")));

  TvlxWideStrings lines;
  // The kind of destination decides the form: a string list receives lines, a stream receives the
  // content as bytes.
  ds->AssignBlobTo(QStringLiteral("MEMO"), &lines);
  EXPECT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines.Strings(1), QStringLiteral("two"));
  ds->AssignBlobTo(QStringLiteral("WMEMO"), &lines);
  // Text() ends every line with CR LF, the last one too, so the result is longer than the field by
  // those two characters.
  EXPECT_EQ(lines.Text(), QStringLiteral("\u0416 wide\r\n"));
  TMemoryStream bytes;
  ds->AssignBlobTo(QStringLiteral("MEMO"), &bytes);
  // The stream is left at its start, ready for the caller to read.
  EXPECT_EQ(bytes.Position(), 0);
  EXPECT_EQ(bytes.Bytes(), QByteArray("one\r\ntwo"));
  TStringStream text(QString(), TEncoding::Unicode());
  ds->AssignBlobTo(QStringLiteral("WMEMO"), &text);
  // DataString decodes with the encoding given to the stream, so this holds only if the bytes
  // written for the wide memo fit that encoding.
  EXPECT_EQ(text.DataString(), QStringLiteral("\u0416 wide"));
  ds->AssignBlobTo(QStringLiteral("NAME"), &bytes);  // not a blob: left alone
  EXPECT_EQ(bytes.Bytes(), QByteArray("one\r\ntwo"));
  ds->Finalize();
  // The client dataset keeps its records when the report closes it.
  ds->SetCloseDataSource(true);
  ds->Initialize();
  ds->Open();
  ds->Finalize();
  host->Open();
  // The record was never saved anywhere but in the dataset, so it is still there only if closing
  // keeps the data.
  EXPECT_EQ(host->RecordCount(), 1);
}

namespace {
// The host adapter's end-of-data guard: "not at the end" while incomplete.
class Guard : public TObject {
 public:
  bool Complete = false;
  int Nexts = 0;
  void CheckEOF(TObject*, bool& Eof)
  {
    if (!Complete) Eof = false;
  }
  void Next(TObject*) { ++Nexts; }
};
}  // namespace

TEST(DBDatasetValues, EndOfDataGuardCannotHideThePlatformsEnd)
{
  vlxObjectModelStartup();
  Owned<TClientDataSet> host(new TClientDataSet());
  host->FieldDefs().Add(QStringLiteral("N"), ftInteger);
  host->CreateDataSet();
  for (int i = 1; i <= 2; ++i) {
    host->Append();
    host->FieldByName(QStringLiteral("N"))->SetAsInteger(i);
    host->Post();
  }
  Guard guard;
  Owned<TvlxDBDataset> ds(new TvlxDBDataset(nullptr));
  ds->SetDataSet(host.get());
  ds->SetOnCheckEOF(TvlxCheckEOFEvent(&guard, &Guard::CheckEOF));
  ds->SetOnNext(TNotifyEvent(&guard, &Guard::Next));
  ds->Initialize();
  ds->First();
  QList<int> seen;
  // The handler denies every end of data, so the loop stops after two rows only if the platform's
  // own end prevails. The limit of 10 prevents a hang if it does not.
  for (int i = 0; !ds->Eof() && i < 10; ++i) {
    seen << ds->Value(QStringLiteral("N")).AsInteger();
    ds->Next();
  }
  EXPECT_EQ(seen, QList<int>({1, 2}));
  // One call moves from row 1 to row 2 and the other runs into the end; the event fires for both.
  EXPECT_EQ(guard.Nexts, 2);
  // Running into the end does not count as a further record, so the number stays at the last row.
  EXPECT_EQ(ds->RecNo(), 2);
  ds->Finalize();
}
