/*
 * Exercises the in-memory dataset, its fields, data sources, master links and filters, and the
 * parameter list that is read from SQL text. Most tests describe the fields, call CreateDataSet,
 * fill records by Append, field setters and Post, and then check what the fields show as the
 * cursor moves. A field object belongs to the dataset and not to a record, so the same pointer
 * reads whichever record is current, and the order of moves, edits and posts is part of what is
 * checked. Handlers are small objects bound by method pointer; they log calls, supply values or
 * change texts while the dataset runs.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/data/DBClient.h"

using namespace velmora;

namespace {

// The deleter is TObjectFree, so the objects are released by the library's own rule when the
// pointer leaves scope, also when a failed ASSERT returns early from a test.
template <class T>
using Owned = std::unique_ptr<T, TObjectFree>;

// Customers: ID, NAME (string 10), AMOUNT (float); three records.
Owned<TClientDataSet> Customers()
{
  // The definitions must be in place before CreateDataSet, which opens the dataset with the fields
  // they describe. The caller receives an open dataset in browse state and owns it.
  Owned<TClientDataSet> ds(new TClientDataSet());
  ds->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
  ds->FieldDefs().Add(QStringLiteral("NAME"), ftString, 10);
  ds->FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
  ds->CreateDataSet();
  const char* names[] = {"Ann", "Bob", "Cid"};
  for (int i = 0; i < 3; ++i) {
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(i + 1);
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromLatin1(names[i]));
    // The amounts are 1.5, 3 and 4.5 for IDs 1, 2 and 3. Tests below compare against these
    // numbers, so changing them here changes the expected results of the filter cases.
    ds->FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(1.5 * (i + 1));
    ds->Post();
  }
  // The last Post leaves the cursor on Cid. Going back to the first record gives the tests a known
  // start: Bof, RecNo 1, Ann.
  ds->First();
  return ds;
}

// Records events in order.
class EventLog : public TObject {
 public:
  // All logging handlers append to this one list, so its order is the order in which the dataset
  // and its source fired them.
  QStringList Events;
  void AfterOpen(TDataSet*) { Events << QStringLiteral("AfterOpen"); }
  void BeforeClose(TDataSet*) { Events << QStringLiteral("BeforeClose"); }
  void AfterScroll(TDataSet*) { Events << QStringLiteral("AfterScroll"); }
  void BeforePost(TDataSet*) { Events << QStringLiteral("BeforePost"); }
  void AfterPost(TDataSet*) { Events << QStringLiteral("AfterPost"); }
  // Writes a value instead of logging. OnNewRecord runs while the new record is open for input, so
  // the assignment is allowed and 99 becomes the starting value of AMOUNT.
  void NewRecord(TDataSet* ds) { ds->FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(99); }
  void DataChange(TObject*, TField*) { Events << QStringLiteral("DataChange"); }
};

}  // namespace

// Walks forward to the end, back, and by jumps, checking that Bof and Eof report an attempt to
// move past an end and not merely standing on the outermost record.
TEST(ClientDataSet, WalksBothWaysWithBofEofAndRecNo)
{
  auto ds = Customers();
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_TRUE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 1);
  QStringList seen;
  while (!ds->Eof()) {
    // The field was defined as NAME and is asked for as name, so the lookup has to ignore case.
    seen << ds->FieldByName(QStringLiteral("name"))->AsString();
    ds->Next();
  }
  EXPECT_EQ(seen, QStringList({"Ann", "Bob", "Cid"}));
  // The Next that set Eof found no fourth record, so the cursor still stands on record 3. That is
  // why the Prior below reaches Bob and not Cid, and clears Eof on the way.
  EXPECT_EQ(ds->RecNo(), 3);
  ds->Prior();
  EXPECT_FALSE(ds->Eof());
  EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Bob"));
  ds->Last();
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 3);
  ds->SetRecNo(2);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
  // MoveBy returns the distance really covered. From record 2 five steps back are asked for, one
  // is possible, so the result is -1 and Bof is set.
  EXPECT_EQ(ds->MoveBy(-5), -1);
  EXPECT_TRUE(ds->Bof());
}

TEST(ClientDataSet, EmptyDataSetIsAtBothEnds)
{
  auto ds = Customers();
  // Removes the records but keeps the dataset open with its three fields. With no current record
  // RecNo is 0, fields read Null and the bookmark is empty, so callers can read without testing
  // for emptiness first.
  ds->EmptyDataSet();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Eof());
  EXPECT_TRUE(ds->Bof());
  EXPECT_EQ(ds->RecNo(), 0);
  EXPECT_TRUE(ds->FieldByName(QStringLiteral("ID"))->IsNull());
  EXPECT_TRUE(ds->GetBookmark().isEmpty());
  EXPECT_EQ(ds->FieldCount(), 3);
}

TEST(ClientDataSet, BookmarksReturnToTheirRecord)
{
  auto ds = Customers();
  ds->Next();
  // A bookmark names a record and not a position of the cursor: it is taken on Bob, survives Last
  // and First, and brings the cursor back to Bob. Comparing two bookmarks follows the order of
  // their records, so Bob is less than Cid.
  const TBookmark bob = ds->GetBookmark();
  ds->Last();
  const TBookmark cid = ds->GetBookmark();
  EXPECT_LT(ds->CompareBookmarks(bob, cid), 0);
  EXPECT_EQ(ds->CompareBookmarks(bob, bob), 0);
  ds->First();
  ds->GotoBookmark(bob);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Bob"));
  // Once its record is deleted the bookmark is no longer valid. Going to it raises the same error
  // as going to bytes that were no bookmark at all, instead of landing on a neighbour.
  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(bob));
  EXPECT_THROW(ds->GotoBookmark(bob), EDatabaseError);
  EXPECT_THROW(ds->GotoBookmark(TBookmark("junk")), EDatabaseError);
  EXPECT_EQ(ds->RecordCount(), 2);
}

TEST(ClientDataSet, InsertEditCancelAndStates)
{
  auto ds = Customers();
  ds->Next();
  // Opens a blank record in front of Bob. Until it is posted it has no place in the dataset, which
  // RecNo shows as -1.
  ds->Insert();
  EXPECT_EQ(ds->State(), dsInsert);
  EXPECT_EQ(ds->RecNo(), -1);
  EXPECT_TRUE(ds->FieldByName(QStringLiteral("ID"))->IsNull());
  ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(10);
  ds->Post();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->RecNo(), 2);  // inserted before Bob
  ds->Edit();
  EXPECT_EQ(ds->State(), dsEdit);
  // The text has 22 characters and the field holds 10, so it is cut to Xavier-Lon on assignment,
  // without an error and before any Post.
  ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Xavier-Longer-Than-Ten"));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Xavier-Lon"));
  // The inserted record was posted without a NAME, so cancelling the edit brings back Null. The
  // record itself stays and the count remains 4.
  ds->Cancel();
  EXPECT_TRUE(ds->FieldByName(QStringLiteral("NAME"))->IsNull());
  EXPECT_EQ(ds->RecordCount(), 4);
  // Writing outside the edit states is refused.
  EXPECT_THROW(ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(1), EDatabaseError);
  // In browse state there is nothing to post, which is an error and not a silent success.
  EXPECT_THROW(ds->Post(), EDatabaseError);
  // Moving posts a modified record and drops an unmodified one.
  ds->Append();
  // Nothing was assigned to the appended record, so leaving it discards it and the count stays at
  // 4.
  ds->Next();
  EXPECT_EQ(ds->RecordCount(), 4);
  ds->Append();
  ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(11);
  // Here ID was assigned, so the same kind of move posts the record by itself and the count goes
  // from 4 to 5.
  ds->First();
  EXPECT_EQ(ds->RecordCount(), 5);
}

TEST(ClientDataSet, RequiredFieldMustHaveAValue)
{
  Owned<TClientDataSet> ds(new TClientDataSet());
  // The last argument marks the field as required; the size 0 is of no use to an integer.
  ds->FieldDefs().Add(QStringLiteral("KEY"), ftInteger, 0, true);
  ds->CreateDataSet();
  ds->Append();
  try {
    ds->Post();
    FAIL() << "posted without the required value";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Field 'KEY' must have a value"));
  }
  // The refused Post leaves the record open in insert state, so the user can still supply the
  // value or cancel.
  EXPECT_EQ(ds->State(), dsInsert);
}

// Creates one field of each listed type, writes through the typed setters and reads back through
// other accessors. W and G are deliberately left unset to show how Null reads beside an empty
// text.
TEST(ClientDataSet, FieldKindsConvertAndKeepNullApartFromEmpty)
{
  Owned<TClientDataSet> ds(new TClientDataSet());
  // Each row gives a field name, its type, its size where the type needs one, and the class that
  // CreateDataSet is expected to make for it.
  const struct {
    const char* name;
    TFieldType type;
    int size;
    const char* cls;
  } kinds[] = {
      {"S", ftString, 5, "TStringField"},
      {"W", ftWideString, 8, "TWideStringField"},
      {"I", ftInteger, 0, "TIntegerField"},
      {"SI", ftSmallint, 0, "TSmallintField"},
      {"L", ftLargeint, 0, "TLargeintField"},
      {"F", ftFloat, 0, "TFloatField"},
      {"C", ftCurrency, 0, "TCurrencyField"},
      {"FB", ftFMTBcd, 0, "TFMTBCDField"},
      {"B", ftBoolean, 0, "TBooleanField"},
      {"D", ftDate, 0, "TDateField"},
      {"T", ftTime, 0, "TTimeField"},
      {"DT", ftDateTime, 0, "TDateTimeField"},
      {"TS", ftTimeStamp, 0, "TSQLTimeStampField"},
      {"M", ftMemo, 0, "TMemoField"},
      {"WM", ftWideMemo, 0, "TWideMemoField"},
      {"BL", ftBlob, 0, "TBlobField"},
      {"G", ftGraphic, 0, "TGraphicField"},
  };
  for (const auto& k : kinds)
    ds->FieldDefs().Add(QString::fromLatin1(k.name), k.type, k.size);
  ds->CreateDataSet();
  for (const auto& k : kinds) {
    TField* f = ds->FieldByName(QString::fromLatin1(k.name));
    EXPECT_EQ(f->ClassName(), QString::fromLatin1(k.cls)) << k.name;
    EXPECT_EQ(f->DataType(), k.type) << k.name;
    EXPECT_EQ(f->IsBlob(), IsBlobFieldType(k.type)) << k.name;
  }
  ds->Append();
  // Looks the field up by name on every call, which keeps the many assignments below short.
  auto F = [&](const char* n) { return ds->FieldByName(QString::fromLatin1(n)); };
  F("S")->SetAsString(QString());
  F("I")->SetAsString(QStringLiteral("42"));
  // This is 2 to the power of 32, the first value that would read as 0 if it were cut to 32 bits
  // anywhere on the way.
  F("L")->SetAsLargeInt(4294967296LL);
  F("F")->SetAsFloat(2.5);
  F("FB")->SetAsFloat(12.3456);
  F("B")->SetAsBoolean(true);
  // A date field keeps the whole days and drops the 0.75. The time field on the next line does the
  // opposite: it drops the day and keeps 0.5, which is noon.
  F("D")->SetAsDateTime(EncodeDate(2024, 2, 29) + 0.75);
  F("T")->SetAsDateTime(EncodeDate(2024, 2, 29) + 0.5);
  F("DT")->SetAsDateTime(EncodeDate(2024, 2, 29) + 0.5);
  F("M")->SetAsString(QStringLiteral("line1\r\nline2"));
  F("WM")->SetAsString(QStringLiteral("wide \u00e9"));
  F("BL")->SetAsBytes(QByteArray("\x00\x01\x02", 3));
  EXPECT_THROW(F("SI")->SetAsInteger(70000), EDatabaseError);
  EXPECT_THROW(F("I")->SetAsString(QStringLiteral("abc")), Exception);
  ds->Post();

  EXPECT_FALSE(F("S")->IsNull());  // the empty text is a value
  EXPECT_EQ(F("S")->AsString(), QString());
  EXPECT_TRUE(F("W")->IsNull());
  EXPECT_TRUE(F("W")->Value().IsNull());
  EXPECT_EQ(F("I")->Value().VarType(), varInteger);
  EXPECT_EQ(F("I")->AsInteger(), 42);
  EXPECT_EQ(F("L")->Value().VarType(), varInt64);
  EXPECT_EQ(F("L")->AsLargeInt(), 4294967296LL);
  EXPECT_DOUBLE_EQ(F("F")->AsFloat(), 2.5);
  // Currency counts ten-thousandths, so 12.3456 is held as 123456 and no binary rounding shows.
  EXPECT_EQ(F("FB")->AsCurrency().Scaled, 123456);
  EXPECT_TRUE(F("B")->AsBoolean());
  EXPECT_EQ(F("B")->AsString(), QStringLiteral("True"));
  EXPECT_DOUBLE_EQ(F("D")->AsDateTime(), EncodeDate(2024, 2, 29));
  EXPECT_DOUBLE_EQ(F("T")->AsDateTime(), 0.5);
  EXPECT_EQ(F("DT")->Value().VarType(), varDate);
  EXPECT_EQ(F("M")->Value().AsString(), QStringLiteral("line1\r\nline2"));
  // The grid-style text of a memo is a fixed marker and not its content. The graphic field below
  // shows its marker even though no value was set.
  EXPECT_EQ(F("M")->DisplayText(), QStringLiteral("(MEMO)"));
  EXPECT_EQ(F("WM")->AsString(), QStringLiteral("wide \u00e9"));
  // The bytes of a wide memo are UTF-16 with the low byte first: six characters give twelve bytes,
  // and the accented letter is E9 00.
  EXPECT_EQ(F("WM")->AsBytes(), QByteArray("w\0i\0d\0e\0 \0\xe9\0", 12));
  EXPECT_EQ(F("BL")->AsBytes(), QByteArray("\x00\x01\x02", 3));
  EXPECT_EQ(F("G")->DisplayText(), QStringLiteral("(graphic)"));
  // The width in characters depends on the type for numbers, here 6 and 15, and on the declared
  // size for the text field, here 5.
  EXPECT_EQ(F("SI")->DisplayWidth(), 6);
  EXPECT_EQ(F("S")->DisplayWidth(), 5);
  EXPECT_EQ(F("L")->DisplayWidth(), 15);
}

TEST(ClientDataSet, BlobReadsStayWithinTheHeldBytes)
{
  Owned<TClientDataSet> ds(new TClientDataSet());
  ds->FieldDefs().Add(QStringLiteral("DATA"), ftBlob);
  ds->CreateDataSet();
  ds->Append();
  // The cast holds because a definition of type ftBlob creates a TBlobField, as the class table of
  // the previous test checks.
  auto* blob = static_cast<TBlobField*>(ds->FieldByName(QStringLiteral("DATA")));
  TBytesStream source(QByteArray("abcdef"));
  blob->LoadFromStream(source);
  ds->Post();
  EXPECT_EQ(blob->BlobSize(), 6);
  // The arguments are start and count: three bytes from offset 2 of abcdef are cde.
  EXPECT_EQ(blob->ReadBlob(2, 3), QByteArray("cde"));
  const Variant value = blob->Value();  // the platform's byte array, indexed from 0
  ASSERT_TRUE(value.IsArray());
  EXPECT_EQ(value.HighBound(1), 5);
  EXPECT_EQ(value.GetElement({5}).AsInteger(), int('f'));
  // A start equal to the size is still valid when no byte is asked for. One further, as in the
  // pair 7 and 0 below, is an error.
  EXPECT_EQ(blob->ReadBlob(6, 0), QByteArray());
  // A size claimed from elsewhere (a driver, a caller) never reaches past the data.
  const qint64 bad[][2] = {
      {0, 7}, {-1, 2}, {2, -1}, {7, 0}, {1, qint64(1) << 40}, {qint64(1) << 62, qint64(1) << 62}};
  // Six bytes are held. The pairs cover a count one too long, a negative start, a negative count,
  // a start past the end and a huge count. In the last pair the start and count add up to 2 to the
  // power of 63, which no qint64 can hold, so comparing their sum with the size would not be
  // enough.
  for (const auto& r : bad)
    EXPECT_THROW(blob->ReadBlob(r[0], r[1]), EDatabaseError) << r[0] << "," << r[1];
  TMemoryStream out;
  blob->SaveToStream(out);
  EXPECT_EQ(out.Bytes(), QByteArray("abcdef"));
}

TEST(ClientDataSet, EventsAndDataSources)
{
  // Declared before the dataset and the source, so it is destroyed after both, whose events point
  // to it.
  EventLog log;
  Owned<TClientDataSet> ds(new TClientDataSet());
  ds->FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
  ds->AfterOpen = TDataSetNotifyEvent(&log, &EventLog::AfterOpen);
  ds->BeforeClose = TDataSetNotifyEvent(&log, &EventLog::BeforeClose);
  ds->BeforePost = TDataSetNotifyEvent(&log, &EventLog::BeforePost);
  ds->AfterPost = TDataSetNotifyEvent(&log, &EventLog::AfterPost);
  ds->OnNewRecord = TDataSetNotifyEvent(&log, &EventLog::NewRecord);
  Owned<TDataSource> source(new TDataSource());
  source->SetDataSet(ds.get());
  source->OnDataChange = TMethodPtr<void(TObject*, TField*)>(&log, &EventLog::DataChange);
  // The handlers are bound before this call because it opens the dataset, and AfterOpen is
  // expected as the first entry of the log.
  ds->CreateDataSet();
  ds->Append();
  // The value comes from the OnNewRecord handler, which Append has already run by the time it
  // returns.
  EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("AMOUNT"))->AsFloat(), 99);
  ds->Post();
  ds->Close();
  // The four are AfterOpen and AfterPost, then BeforePost and BeforeClose. DataChange matches
  // neither word, so the number of change notices is left open here.
  EXPECT_EQ(
      log.Events.filter(QStringLiteral("After")).size() + log.Events.filter(QStringLiteral("Before")).size(),
      4);
  EXPECT_EQ(log.Events.first(), QStringLiteral("AfterOpen"));
  EXPECT_EQ(log.Events.last(), QStringLiteral("BeforeClose"));
  EXPECT_TRUE(log.Events.contains(QStringLiteral("DataChange")));

  // Closing keeps the records of a client dataset.
  ds->Open();
  EXPECT_EQ(ds->RecordCount(), 1);

  // DisableControls silences the sources until the last EnableControls.
  log.Events.clear();
  // The calls nest: two disables need two enables. After the first enable the controls are still
  // silent and the two moves have logged nothing; the second sends a single DataChange that stands
  // for everything missed.
  ds->DisableControls();
  ds->DisableControls();
  ds->First();
  ds->Next();
  ds->EnableControls();
  EXPECT_TRUE(log.Events.isEmpty());
  EXPECT_TRUE(ds->ControlsDisabled());
  ds->EnableControls();
  EXPECT_EQ(log.Events, QStringList({"DataChange"}));

  // A freed dataset leaves its sources unbound.
  ds.reset();
  EXPECT_EQ(source->DataSet(), nullptr);
  // A source without a dataset still answers, reporting the inactive state, so controls bound to
  // it need no test of their own.
  EXPECT_EQ(source->State(), dsInactive);
}

TEST(ClientDataSet, MasterDetailShowsTheMastersRange)
{
  auto master = Customers();
  Owned<TDataSource> masterSource(new TDataSource());
  masterSource->SetDataSet(master.get());

  Owned<TClientDataSet> detail(new TClientDataSet());
  detail->FieldDefs().Add(QStringLiteral("CUST"), ftInteger);
  detail->FieldDefs().Add(QStringLiteral("ITEM"), ftString, 10);
  detail->CreateDataSet();
  // The rows are appended out of order so that the sorted results below can come only from the
  // index. Sorted by CUST and ITEM they read a1, a2, b1, b2, c1.
  const struct {
    int cust;
    const char* item;
  } rows[] = {{2, "b2"}, {1, "a1"}, {2, "b1"}, {3, "c1"}, {1, "a2"}};
  for (const auto& r : rows) {
    detail->Append();
    detail->FieldByName(QStringLiteral("CUST"))->SetAsInteger(r.cust);
    detail->FieldByName(QStringLiteral("ITEM"))->SetAsString(QString::fromLatin1(r.item));
    detail->Post();
  }
  detail->SetIndexFieldNames(QStringLiteral("CUST;ITEM"));
  // Master fields pair with the index fields by position: ID goes with CUST. ITEM has no partner,
  // so it only orders the records inside the range.
  detail->SetMasterFields(QStringLiteral("ID"));
  detail->SetMasterSource(masterSource.get());

  // Each call walks the detail from its first record and so moves its cursor to the end.
  auto items = [&] {
    QStringList list;
    for (detail->First(); !detail->Eof(); detail->Next())
      list << detail->FieldByName(QStringLiteral("ITEM"))->AsString();
    return list;
  };
  EXPECT_EQ(items(), QStringList({"a1", "a2"}));
  // Only the master is moved. The source passes the change on, and the detail then shows the range
  // of customer 2 without being told.
  master->Next();
  EXPECT_EQ(items(), QStringList({"b1", "b2"}));
  EXPECT_EQ(detail->RecordCount(), 2);
  // A new detail record takes the master's key.
  detail->Append();
  detail->FieldByName(QStringLiteral("ITEM"))->SetAsString(QStringLiteral("b0"));
  detail->Post();
  // Only ITEM was assigned; the 2 was filled in from the current master record. Since b0 sorts
  // before b1, the new record is also the first of the range.
  EXPECT_EQ(detail->FieldByName(QStringLiteral("CUST"))->AsInteger(), 2);
  EXPECT_EQ(items(), QStringList({"b0", "b1", "b2"}));
  // Without the master link the detail shows everything again.
  detail->SetMasterSource(nullptr);
  // Five rows from the table and the one appended above.
  EXPECT_EQ(detail->RecordCount(), 6);
  // Freeing the master's source unbinds it.
  detail->SetMasterSource(masterSource.get());
  masterSource.reset();
  EXPECT_EQ(detail->MasterSource(), nullptr);
  EXPECT_EQ(detail->RecordCount(), 6);
}

TEST(ClientDataSet, AMasterLinkThatWouldCloseACycleIsRefused)
{
  // A -> B -> C; linking C or B back as a master of A would make every move
  // of one refresh the other without end.
  std::vector<Owned<TClientDataSet>> sets;
  std::vector<Owned<TDataSource>> sources;
  for (int i = 0; i < 3; ++i) {
    sets.emplace_back(new TClientDataSet());
    sets.back()->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    sets.back()->CreateDataSet();
    sources.emplace_back(new TDataSource());
    // Source number i shows dataset number i, so linking a dataset to sources[0] makes A its
    // master.
    sources.back()->SetDataSet(sets.back().get());
  }
  TClientDataSet *a = sets[0].get(), *b = sets[1].get(), *c = sets[2].get();
  b->SetMasterSource(sources[0].get());
  c->SetMasterSource(sources[1].get());
  // sources[0] shows A itself, the shortest possible cycle. The next two close it over B and over
  // B and C, so the check has to follow the whole chain of masters and not just its first link.
  EXPECT_THROW(a->SetMasterSource(sources[0].get()), EDatabaseError);
  EXPECT_THROW(a->SetMasterSource(sources[1].get()), EDatabaseError);
  EXPECT_THROW(a->SetMasterSource(sources[2].get()), EDatabaseError);
  EXPECT_EQ(a->MasterSource(), nullptr);
  // Without B's link the chain is open: C may be A's master, and the old
  // link back from A to C is then a cycle.
  c->SetMasterSource(nullptr);
  a->SetMasterSource(sources[2].get());
  EXPECT_EQ(a->MasterSource(), sources[2].get());
  // A now has C as its master and B still has A. Giving C the master B would close the ring C, B,
  // A, C. The refused call leaves C without a master, as it was before.
  EXPECT_THROW(c->SetMasterSource(sources[1].get()), EDatabaseError);
  EXPECT_EQ(c->MasterSource(), nullptr);
}

TEST(ClientDataSet, LocateAndFieldNames)
{
  auto ds = Customers();
  // Both options are needed to find Bob by bo: one ignores the capital B, the other accepts a
  // match on the beginning of the text. With neither, the next search fails.
  EXPECT_TRUE(ds->Locate(QStringLiteral("NAME"), Variant(QStringLiteral("bo")),
                         TLocateOptions{loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
  EXPECT_FALSE(ds->Locate(QStringLiteral("NAME"), Variant(QStringLiteral("bo")), TLocateOptions{}));
  EXPECT_TRUE(
      ds->Locate(QStringLiteral("ID;NAME"), VarArrayOf({3, QStringLiteral("Cid")}), TLocateOptions{}));
  TStringList names;
  ds->GetFieldNames(names);
  EXPECT_EQ(names.CommaText(), QStringLiteral("ID,NAME,AMOUNT"));
  // FindField answers an unknown name with a null pointer, while FieldByName raises an error that
  // names the missing field. Code that uses the result at once should call the second.
  EXPECT_EQ(ds->FindField(QStringLiteral("nope")), nullptr);
  try {
    ds->FieldByName(QStringLiteral("nope"));
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Field 'nope' not found"));
  }
}

TEST(Params, ParseSQLFindsNamesOutsideQuotes)
{
  // Each case gives the SQL, the text expected with a question mark for every parameter, and the
  // names in the order of the marks. Colons inside any of the three kinds of quotes and the double
  // colon of a cast are left alone, and an unclosed quote runs to the end of the text.
  const struct {
    const char* sql;
    const char* out;
    const char* names;
  } cases[] = {
      {"select * from t where a = :P1 and b = :P1", "select * from t where a = ? and b = ?", "P1,P1"},
      {"select ':x', \":y\", `:z` from t where c=:c", "select ':x', \":y\", `:z` from t where c=?", "c"},
      {"select a::int from t", "select a::int from t", ""},
      {"select * from t where a=:\"my name\"", "select * from t where a=?", "\"my name\""},
      {"insert into t values (:a,:b)", "insert into t values (?,?)", "a,b"},
      {"select ':unclosed from t where :x", "select ':unclosed from t where :x", ""},
      {"a = :p;\r\nb = :q", "a = ?;\r\nb = ?", "p,q"},
      // Comments hold no parameters, and go as a blank; hints stay.
      {"select a -- where :X\nfrom t where b = :b", "select a  \nfrom t where b = ?", "b"},
      {"select /* :X, ':' */ a from t where b = :b /* :Y", "select   a from t where b = ?  ", "b"},
      {"select /*+ index(t) */ a from t where b = :b", "select /*+ index(t) */ a from t where b = ?", "b"},
      {"select a - -:n, 4/2*:m from t", "select a - -?, 4/2*? from t", "n,m"},
  };
  for (const auto& c : cases) {
    TParams params;
    // Receives one name per question mark, so P1 used twice is listed twice. A driver that binds
    // by position needs this list, because the parameters themselves are kept once per name.
    std::vector<QString> names;
    EXPECT_EQ(params.ParseSQL(QString::fromLatin1(c.sql), true, &names), QString::fromLatin1(c.out)) << c.sql;
    TStringList list;
    for (const QString& n : names)
      list.Add(n);
    EXPECT_EQ(list.CommaText(), QString::fromLatin1(c.names)) << c.sql;
  }
  TParams params;
  // The names A and a differ only in case and share one parameter, so three places in the text
  // give two parameters.
  params.ParseSQL(QStringLiteral("x = :A and y = :a and z = :b"), true);
  EXPECT_EQ(params.Count(), 2);
  params.ParamByName(QStringLiteral("b"))->SetAsInteger(5);
  // Parsing again keeps the parameter whose name is still used: B finds the old b with its value 5
  // and its integer type. The new c starts unbound, and a, no longer in the text, is gone.
  params.ParseSQL(QStringLiteral("y = :B or w = :c"), true);
  EXPECT_EQ(params.Count(), 2);
  EXPECT_EQ(params.ParamByName(QStringLiteral("B"))->AsInteger(), 5);
  EXPECT_EQ(params.ParamByName(QStringLiteral("B"))->DataType(), ftInteger);
  EXPECT_FALSE(params.ParamByName(QStringLiteral("c"))->Bound());
  EXPECT_THROW(params.ParamByName(QStringLiteral("a")), EDatabaseError);
}

TEST(ClientDataSet, AppendingWhileWalkingKeepsTheWalkersPlace)
{
  // A host may append records while a report walks the dataset and send the
  // cursor back to the record the report had reached.
  auto ds = Customers();
  ds->Next();
  const TBookmark reached = ds->GetBookmark();
  ds->Append();
  ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(4);
  ds->Post();
  // The appended record comes last, so the cursor is now on 4, away from the walker's place on
  // Bob.
  EXPECT_EQ(ds->RecNo(), 4);
  ds->GotoBookmark(reached);
  EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
  QList<int> rest;
  for (ds->Next(); !ds->Eof(); ds->Next())
    rest << ds->FieldByName(QStringLiteral("ID"))->AsInteger();
  // The walk goes on from record 2 and also meets the record that was added meanwhile.
  EXPECT_EQ(rest, QList<int>({3, 4}));
}

TEST(ClientDataSet, FilterTextNarrowsTheView)
{
  auto ds = Customers();
  ds->Append();
  ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(4);
  ds->Post();  // NAME and AMOUNT Null
  // A star at the end of a text matches any ending. The record without a NAME is found by the test
  // for NULL and by its ID, but not by NOT IN, since a comparison with Null does not hold. A
  // doubled quote inside a text stands for one quote.
  const struct {
    const char* filter;
    const char* ids;
  } cases[] = {
      {"ID > 1", "2,3,4"},
      {"NAME = 'Bob' or [ID] = 3", "2,3"},
      {"NAME = 'B*'", "2"},
      {"NAME <> 'Bob' and not (ID >= 3)", "1"},
      {"NAME = NULL", "4"},
      {"NAME is not null and AMOUNT < 4", "1,2"},
      {"NAME like '%i%'", "3"},
      {"ID in (1, 4)", "1,4"},
      {"NAME not in ('Ann', 'Bob')", "3"},
      {"AMOUNT >= 1.5e0 and \"AMOUNT\" <= 3", "1,2"},
      {"NAME = 'it''s'", ""},
  };
  // Filtering is switched on before any filter text is set, so each SetFilter in the loop has to
  // narrow the view at once.
  ds->SetFiltered(true);
  for (const auto& c : cases) {
    ds->SetFilter(QString::fromLatin1(c.filter));
    QStringList ids;
    for (ds->First(); !ds->Eof(); ds->Next())
      ids << ds->FieldByName(QStringLiteral("ID"))->AsString();
    EXPECT_EQ(ids.join(QLatin1Char(',')), QString::fromLatin1(c.ids)) << c.filter;
  }
  // Case-insensitive and whole-text compares.
  ds->SetFilter(QStringLiteral("NAME = 'bob'"));
  // Texts compare with case by default, so bob does not find Bob. Changing the options alone, with
  // the text untouched, is enough to bring the record into view.
  EXPECT_EQ(ds->RecordCount(), 0);
  ds->SetFilterOptions(TFilterOptions{foCaseInsensitive});
  EXPECT_EQ(ds->RecordCount(), 1);
  ds->SetFilter(QStringLiteral("NAME = 'B*'"));
  // The new set replaces the old one, so case counts again. The star is now an ordinary character,
  // and no name is literally B followed by a star.
  ds->SetFilterOptions(TFilterOptions{foNoPartialCompare});
  EXPECT_EQ(ds->RecordCount(), 0);
  // A text that is no filter is refused and the previous one stays.
  const char* bad[] = {"NAME =", "NOPE = 1", "(ID = 1", "ID = 'x", "ID ! 2", "ID is 5"};
  // The texts lack an operand, name an unknown field, leave a bracket or a quote open, use an
  // unknown operator, or follow IS with something other than NULL.
  for (const char* text : bad)
    EXPECT_THROW(ds->SetFilter(QString::fromLatin1(text)), EDatabaseError) << text;
  EXPECT_EQ(ds->Filter(), QStringLiteral("NAME = 'B*'"));
  // Nesting a thousand brackets deep must end in a database error and not exhaust the stack. The
  // flat chain of 20000 terms below is a legal filter and must work, so a limit on depth must not
  // count the terms of a chain.
  QString deep = QStringLiteral("ID = 1");
  for (int i = 0; i < 1000; ++i)
    deep = QLatin1Char('(') + deep + QLatin1Char(')');
  EXPECT_THROW(ds->SetFilter(deep), EDatabaseError);
  QString longChain = QStringLiteral("ID = 1");
  for (int i = 0; i < 20000; ++i)
    longChain += QStringLiteral(" or ID = 2");
  ds->SetFilterOptions(TFilterOptions{});
  ds->SetFilter(longChain);
  // The chain asks for ID 1 or, over and over, ID 2, which makes two records.
  EXPECT_EQ(ds->RecordCount(), 2);
  // Not filtered: everything.
  ds->SetFiltered(false);
  EXPECT_EQ(ds->RecordCount(), 4);
}

namespace {
class TextHook : public TObject {
 public:
  // The Display flag tells the two callers apart: true for DisplayText, false for Text. The value
  // is read by AsString because the other two would call this hook again.
  void GetText(TField* Sender, QString& Text, bool Display)
  {
    Text = (Display ? QStringLiteral("shown:") : QStringLiteral("edit:")) + Sender->AsString();
  }
};
}  // namespace

TEST(ClientDataSet, OldValuesTextHooksAndFinds)
{
  auto ds = Customers();
  TField* name = ds->FieldByName(QStringLiteral("NAME"));
  ds->Edit();
  name->SetAsString(QStringLiteral("Anna"));
  // During an edit OldValue still gives the stored value. After the Post both agree, and in a
  // newly appended record it is Null because nothing has been stored yet.
  EXPECT_EQ(name->OldValue().AsString(), QStringLiteral("Ann"));
  EXPECT_EQ(name->AsString(), QStringLiteral("Anna"));
  ds->Post();
  EXPECT_EQ(name->OldValue().AsString(), QStringLiteral("Anna"));
  ds->Append();
  EXPECT_TRUE(name->OldValue().IsNull());
  ds->Cancel();

  TextHook hook;
  name->OnGetText = TFieldGetTextEvent(&hook, &TextHook::GetText);
  ds->First();
  EXPECT_EQ(name->DisplayText(), QStringLiteral("shown:Anna"));
  EXPECT_EQ(name->Text(), QStringLiteral("edit:Anna"));
  EXPECT_EQ(name->DisplayName(), QStringLiteral("NAME"));

  // Each Find call returns whether it reached a record. From the last record there is no next,
  // from the first no prior, and in an emptied dataset even FindFirst fails.
  EXPECT_TRUE(ds->FindLast());
  EXPECT_FALSE(ds->FindNext());
  EXPECT_TRUE(ds->FindPrior());
  EXPECT_TRUE(ds->FindFirst());
  EXPECT_FALSE(ds->FindPrior());
  ds->EmptyDataSet();
  EXPECT_FALSE(ds->FindFirst());

  // Published properties reach the registry.
  const char* props[] = {"FieldName", "DisplayLabel", "DisplayWidth", "Required", "ReadOnly", "Visible"};
  // Reading a property by name, as streaming and scripts do, depends on its registration, so a
  // missing entry would show up here.
  for (const char* prop : props)
    EXPECT_NE(GetPropInfo(name, QString::fromLatin1(prop)), nullptr) << prop;
  EXPECT_NE(GetPropInfo(ds.get(), QStringLiteral("MasterSource")), nullptr);
  EXPECT_NE(GetPropInfo(ds.get(), QStringLiteral("Filtered")), nullptr);
}

TEST(Params, DatePartsCurrencyAndText)
{
  TParams params;
  TParam* p = params.CreateParam(ftUnknown, QStringLiteral("D"), ptInput);
  p->SetAsDateTime(EncodeDate(2024, 5, 6) + 0.25);
  // Setting the date replaces the days and keeps the time, so 0.25, or six in the morning,
  // remains. Setting the time next does the reverse and keeps 2 January 2025.
  p->SetAsDate(EncodeDate(2025, 1, 2));
  EXPECT_DOUBLE_EQ(p->AsDateTime(), EncodeDate(2025, 1, 2) + 0.25);
  p->SetAsTime(0.5);
  EXPECT_DOUBLE_EQ(p->AsDateTime(), EncodeDate(2025, 1, 2) + 0.5);
  EXPECT_DOUBLE_EQ(p->AsTime(), 0.5);
  EXPECT_DOUBLE_EQ(p->AsDate(), EncodeDate(2025, 1, 2));
  TParam* c = params.CreateParam(ftUnknown, QStringLiteral("C"), ptInput);
  c->SetAsCurrency(Currency::FromScaled(12345));
  // The parameter was created with an unknown type and took its type from the first value
  // assigned. The scaled 12345 is 1.2345.
  EXPECT_EQ(c->DataType(), ftCurrency);
  EXPECT_EQ(c->AsCurrency().Scaled, 12345);
  c->SetText(QStringLiteral("abc"));
  EXPECT_EQ(c->Text(), QStringLiteral("abc"));
  // Clearing does two things: the value becomes Null and the parameter no longer counts as bound.
  c->Clear();
  EXPECT_TRUE(c->IsNull());
  EXPECT_FALSE(c->Bound());
}

TEST(ClientDataSet, BlobsGoToFilesAndBack)
{
  // The directory and the files in it are removed when this object is destroyed.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Owned<TClientDataSet> ds(new TClientDataSet());
  ds->FieldDefs().Add(QStringLiteral("DATA"), ftBlob);
  ds->CreateDataSet();
  ds->Append();
  auto* blob = static_cast<TBlobField*>(ds->FieldByName(QStringLiteral("DATA")));
  // The zero byte and the explicit length of 5 matter: writing or reading the data as a C string
  // would lose everything from the fourth byte on.
  blob->SetAsBytes(QByteArray("\x01\x02\x03\x00\xff", 5));
  ds->Post();
  const QString file = dir.filePath(QStringLiteral("blob.bin"));
  blob->SaveToFile(file);
  ds->Append();
  // The same field pointer now refers to the second record, so the bytes read afterwards come from
  // the file and not from the record that wrote it.
  blob->LoadFromFile(file);
  ds->Post();
  EXPECT_EQ(blob->AsBytes(), QByteArray("\x01\x02\x03\x00\xff", 5));
  // The edit is opened first so that the error can come only from the missing file and not from
  // writing in browse state.
  ds->Edit();
  EXPECT_THROW(blob->LoadFromFile(dir.filePath(QStringLiteral("missing"))), EFOpenError);
  ds->Cancel();
}

TEST(ClientDataSet, MasterRangeOverKeysOfAnotherKind)
{
  // Detail keys held as text against an integer master key: the range is
  // found by comparing every record, with the same answer.
  auto master = Customers();
  Owned<TDataSource> source(new TDataSource());
  source->SetDataSet(master.get());
  Owned<TClientDataSet> detail(new TClientDataSet());
  detail->FieldDefs().Add(QStringLiteral("CUST"), ftString, 5);
  detail->FieldDefs().Add(QStringLiteral("N"), ftInteger);
  detail->CreateDataSet();
  // A null entry leaves CUST unset. As text, 10 sorts before 2, so the index order is not the
  // numeric order of the master's integer key.
  const char* keys[] = {"2", "1", nullptr, "2", "10"};
  for (int i = 0; i < 5; ++i) {
    detail->Append();
    if (keys[i]) detail->FieldByName(QStringLiteral("CUST"))->SetAsString(QString::fromLatin1(keys[i]));
    detail->FieldByName(QStringLiteral("N"))->SetAsInteger(i);
    detail->Post();
  }
  detail->SetIndexFieldNames(QStringLiteral("CUST;N"));
  detail->SetMasterFields(QStringLiteral("ID"));
  detail->SetMasterSource(source.get());
  master->Next();
  QList<int> ns;
  for (detail->First(); !detail->Eof(); detail->Next())
    ns << detail->FieldByName(QStringLiteral("N"))->AsInteger();
  // For master key 2 the rows numbered 0 and 3 match. The key 10 and the row without a key stay
  // out.
  EXPECT_EQ(ns, QList<int>({0, 3}));
  // Appending in range keeps the index order.
  detail->Append();
  detail->FieldByName(QStringLiteral("N"))->SetAsInteger(-1);
  detail->Post();
  // CUST is taken from the master and stored as the text 2. With N at -1 the record sorts before 0
  // and 3, so it is the first of the range although it was appended.
  EXPECT_EQ(detail->RecNo(), 1);
  EXPECT_EQ(detail->FieldByName(QStringLiteral("CUST"))->AsString(), QStringLiteral("2"));
}

namespace {
class Calc : public TObject {
 public:
  // Counts the runs of the handler, so that the test can tell that values are really calculated.
  int Calls = 0;
  // Runs with the dataset in its calculating state, where calculated fields may be written and
  // data fields may only be read. The check is made in here because that state ends when the
  // handler returns.
  void CalcFields(TDataSet* ds)
  {
    ++Calls;
    ds->FieldByName(QStringLiteral("DOUBLE"))
        ->SetAsFloat(ds->FieldByName(QStringLiteral("AMOUNT"))->AsFloat() * 2);
    // Data fields are read-only while calculating.
    EXPECT_THROW(ds->FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(0), EDatabaseError);
  }
};
}  // namespace

TEST(ClientDataSet, CalculatedFieldsFollowTheirRecords)
{
  Calc calc;
  Owned<TClientDataSet> ds(new TClientDataSet());
  const std::pair<const char*, TFieldType> data[] = {{"ID", ftInteger}, {"AMOUNT", ftFloat}};
  // The fields are created by hand and attached before the dataset exists. CreateDataSet then
  // takes its definitions from them, the reverse of the other tests.
  for (const auto& [name, type] : data) {
    TField* field = CreateFieldOfType(type, nullptr);
    field->SetFieldName(QString::fromLatin1(name));
    field->SetDataSet(ds.get());
  }
  TField* twice = new TFloatField(nullptr);
  twice->SetFieldName(QStringLiteral("DOUBLE"));
  // The kind is set before the field is attached and the dataset created, so that no storage is
  // laid out for it.
  twice->SetFieldKind(fkCalculated);
  twice->SetDataSet(ds.get());
  ds->OnCalcFields = TDataSetNotifyEvent(&calc, &Calc::CalcFields);
  ds->CreateDataSet();
  EXPECT_EQ(ds->FieldDefs().Count(), 2);  // the calculated field has no definition
  for (int i = 1; i <= 3; ++i) {
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
    ds->FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(i * 1.5);
    ds->Post();
    // The amount is 1.5 times i and the handler doubles it, so the records show 3, 6 and 9 right
    // after their Post.
    EXPECT_DOUBLE_EQ(twice->AsFloat(), i * 3.0);
  }
  ds->Edit();
  ds->FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat(10);
  ds->Post();
  EXPECT_DOUBLE_EQ(twice->AsFloat(), 20.0);
  ds->First();
  EXPECT_DOUBLE_EQ(twice->AsFloat(), 3.0);
  EXPECT_THROW(twice->SetAsFloat(1), EDatabaseError);  // not in edit mode
  // Three appended records and one edit need at least four runs. The exact number is left open,
  // since reading and moving may calculate again.
  EXPECT_GE(calc.Calls, 4);
  ds->Close();
  ds->Open();
  ds->Last();
  // The edited amount of 10 survived closing, and its double was worked out again for the reopened
  // record.
  EXPECT_DOUBLE_EQ(twice->AsFloat(), 20.0);
}

// Stores values of many types, Nulls and extremes, then edits, cancels, deletes, inserts and
// filters, checking after each change that a record still gives back exactly its own values.
TEST(ClientDataSet, StoredRecordsKeepEveryValueAndKind)
{
  Owned<TClientDataSet> ds(new TClientDataSet());
  const std::pair<const char*, TFieldType> defs[] = {{"I", ftInteger}, {"L", ftLargeint}, {"F", ftFloat},
                                                     {"C", ftBCD},     {"B", ftBoolean},  {"D", ftDateTime},
                                                     {"S", ftString},  {"M", ftMemo},     {"BL", ftBlob}};
  for (const auto& [name, type] : defs)
    ds->FieldDefs().Add(QString::fromLatin1(name), type, type == ftString ? 20 : 0);
  ds->CreateDataSet();
  auto F = [&](const char* n) { return ds->FieldByName(QString::fromLatin1(n)); };
  // Row 1 holds a value of every kind, row 2 only Nulls, row 3 extremes.
  ds->Append();
  F("I")->SetAsInteger(-7);
  // One beyond minus 2 to the power of 32, so losing the upper half would change the result.
  F("L")->SetAsLargeInt(-4294967297LL);
  F("F")->SetAsFloat(-0.1);
  F("C")->SetAsCurrency(Currency::FromScaled(-12345));
  F("B")->SetAsBoolean(true);
  F("D")->SetAsDateTime(45000.25);
  F("S")->SetAsString(QStringLiteral("t\u00e9xt"));
  F("M")->SetAsString(QStringLiteral("one"));
  F("BL")->SetAsBytes(QByteArray("\x00\xff", 2));
  ds->Post();
  ds->Append();
  // Posted without any assignment, so every field of row 2 has to read as Null.
  ds->Post();
  ds->Append();
  F("I")->SetAsInteger(std::numeric_limits<qint32>::min());
  F("L")->SetAsLargeInt(std::numeric_limits<qint64>::max());
  F("F")->SetAsFloat(1e308);
  F("B")->SetAsBoolean(false);
  F("S")->SetAsString(QString());
  F("M")->SetAsString(QStringLiteral("two"));
  ds->Post();

  // Each cell is the number of the variant type, a colon and the value. Null cells read 1 with
  // nothing after it, while the empty text in row 3 reads 258 with nothing after it, so the two
  // stay distinguishable.
  const QStringList expected = {
      "3:-7 20:-4294967297 5:-0.1 6:-1.2345 11:True 7:45000.25 258:t\u00e9xt 258:one 8209:00ff",
      "1: 1: 1: 1: 1: 1: 1: 1: 1:",
      "3:-2147483648 20:9223372036854775807 5:1E308 1: 11:False 1: 258: 258:two 1:"};
  auto row = [&] {
    QStringList cells;
    for (const auto& def : defs) {
      const Variant v = F(def.first)->Value();
      // Null gives no text and a byte array is shown in hexadecimal, because neither has a useful
      // plain text.
      QString text = v.IsNull()    ? QString()
                     : v.IsArray() ? QString::fromLatin1(F(def.first)->AsBytes().toHex())
                                   : v.AsString();
      // Dates are printed as day numbers with two decimals, which does not depend on date formats:
      // 45000.25 is a quarter past the start of day 45000.
      if (v.VarType() == varDate) text = QString::number(v.AsDate(), 'f', 2);
      cells << QStringLiteral("%1:%2").arg(v.VarType()).arg(text);
    }
    return cells.join(u' ');
  };
  // The second pass makes sure that reading a record does not alter what is stored.
  for (int pass = 0; pass < 2; ++pass) {
    int i = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
      EXPECT_EQ(row().toStdString(), expected[i++].toStdString()) << pass;
  }
  // The walk ended at Eof with the cursor still on row 3, so the cast field refers to that row.
  EXPECT_EQ(static_cast<TBlobField*>(F("BL"))->BlobSize(), 0);  // the last row's blob is Null

  // An edit may change a value's kind; the old values stay readable until
  // the post, and a cancelled edit keeps the record.
  ds->First();
  ds->Edit();
  F("I")->Clear();
  F("S")->SetAsString(QStringLiteral("a longer text"));
  EXPECT_EQ(F("I")->OldValue().AsInteger(), -7);
  EXPECT_EQ(F("S")->OldValue().AsString(), QStringLiteral("t\u00e9xt"));
  ds->Cancel();
  EXPECT_EQ(F("I")->AsInteger(), -7);
  // The same changes again, now posted. The integer becomes Null and the text grows, yet the memo
  // beside them must still read one.
  ds->Edit();
  F("I")->Clear();
  F("BL")->Clear();
  F("S")->SetAsString(QStringLiteral("a longer text"));
  ds->Post();
  EXPECT_TRUE(F("I")->IsNull());
  EXPECT_TRUE(F("BL")->IsNull());
  EXPECT_EQ(F("S")->AsString(), QStringLiteral("a longer text"));
  EXPECT_EQ(F("M")->AsString(), QStringLiteral("one"));

  // Deleting and inserting never shows a record's values at another one.
  ds->Next();
  ds->Delete();
  // Deleting the all-Null row brings the row behind it under the cursor, and its memo must be read
  // afresh. The Insert then places its record between one and two.
  EXPECT_EQ(F("M")->AsString(), QStringLiteral("two"));
  ds->Insert();
  F("M")->SetAsString(QStringLiteral("inserted"));
  ds->Post();
  QStringList memos;
  for (ds->First(); !ds->Eof(); ds->Next())
    memos << F("M")->AsString();
  EXPECT_EQ(memos, QStringList({"one", "inserted", "two"}));

  // A filter reads memo text and Nulls from the stored records.
  ds->SetFilter(QStringLiteral("M = 'two' or I = 5"));
  ds->SetFiltered(true);
  ds->First();
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(F("M")->AsString(), QStringLiteral("two"));
}

namespace {
// A calculated field LABEL: NAME followed by a suffix the test changes.
class Labeller : public TObject {
 public:
  // Changing this does not by itself touch the dataset. Labels already calculated keep the old
  // suffix until something makes the dataset calculate again.
  QString Suffix = QStringLiteral("/1");
  // LABEL depends on the current NAME, so a label left over from another record shows up at once
  // as a wrong name.
  void CalcFields(TDataSet* ds)
  {
    ds->FieldByName(QStringLiteral("LABEL"))
        ->SetAsString(ds->FieldByName(QStringLiteral("NAME"))->AsString() + Suffix);
  }
};
}  // namespace

// Every path that moves the cursor or changes the stored records shows the
// values of the record now under the cursor, never those read before.
TEST(ClientDataSet, CurrentRecordReadsFollowEveryChange)
{
  Labeller labeller;
  Owned<TClientDataSet> ds(new TClientDataSet());
  const std::pair<const char*, TFieldType> data[] = {{"ID", ftInteger}, {"NAME", ftString}, {"NOTE", ftMemo}};
  for (const auto& [name, type] : data) {
    TField* field = CreateFieldOfType(type, nullptr);
    field->SetFieldName(QString::fromLatin1(name));
    if (type == ftString) field->SetSize(10);
    field->SetDataSet(ds.get());
  }
  TField* label = new TStringField(nullptr);
  label->SetFieldName(QStringLiteral("LABEL"));
  label->SetSize(20);
  label->SetFieldKind(fkCalculated);
  label->SetDataSet(ds.get());
  ds->OnCalcFields = TDataSetNotifyEvent(&labeller, &Labeller::CalcFields);
  ds->CreateDataSet();
  auto F = [&](const char* n) { return ds->FieldByName(QString::fromLatin1(n)); };
  // With IDs 1, 2 and 3 for Cid, Ann and Bob, sorting by ID and by NAME gives different orders,
  // which lets the steps below tell them apart.
  const char* names[] = {"Cid", "Ann", "Bob"};
  for (int i = 0; i < 3; ++i) {
    ds->Append();
    F("ID")->SetAsInteger(i + 1);
    F("NAME")->SetAsString(QString::fromLatin1(names[i]));
    F("NOTE")->SetAsString(QStringLiteral("note %1").arg(i + 1));
    ds->Post();
  }
  Owned<TClientDataSet> master(new TClientDataSet());
  master->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
  master->CreateDataSet();
  // The master starts with keys 2 and 3. Key 1 is left out so that a later step can reach it by
  // editing.
  for (int id : {2, 3}) {
    master->Append();
    master->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    master->Post();
  }
  master->First();
  Owned<TDataSource> source(new TDataSource());
  source->SetDataSet(master.get());

  // Reads every field, so that each step starts from a fully read record.
  auto row = [&] {
    // An empty dataset gives an empty string, which differs from the blanks that a record full of
    // Nulls would give.
    if (ds->IsEmpty()) return QString();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(F("ID")->AsString(), F("NAME")->AsString(), F("NOTE")->AsString(), F("LABEL")->AsString());
  };
  // Each step starts from the record and settings the previous one left, so the steps cannot be
  // reordered or run alone. The expected text is ID, NAME, NOTE and LABEL after the step.
  const struct {
    const char* step;
    std::function<void()> run;
    const char* expected;
  } steps[] = {
      {"first", [&] { ds->First(); }, "1 Cid note 1 Cid/1"},
      {"next", [&] { ds->Next(); }, "2 Ann note 2 Ann/1"},
      {"edit and post",
       [&] {
         ds->Edit();
         F("NAME")->SetAsString(QStringLiteral("Amy"));
         F("NOTE")->SetAsString(QStringLiteral("edited"));
         ds->Post();
       },
       "2 Amy edited Amy/1"},
      {"edit and cancel",
       [&] {
         ds->Edit();
         F("NAME")->SetAsString(QStringLiteral("Zed"));
         ds->Cancel();
       },
       "2 Amy edited Amy/1"},
      {"insert before",
       [&] {
         // NOTE is not assigned, so the expected text has two blanks in a row between Dan and the
         // label.
         ds->Insert();
         F("ID")->SetAsInteger(4);
         F("NAME")->SetAsString(QStringLiteral("Dan"));
         ds->Post();
       },
       "4 Dan  Dan/1"},
      {"insert cancelled", [&] { ds->Insert(), ds->Cancel(); }, "4 Dan  Dan/1"},
      {"delete", [&] { ds->Delete(); }, "2 Amy edited Amy/1"},
      {"recalculated in place",
       [&] {
         // The stored data does not change here. Only Refresh makes the label follow the new
         // suffix, with the cursor staying on record 2.
         labeller.Suffix = QStringLiteral("/2");
         ds->Refresh();
       },
       "2 Amy edited Amy/2"},
      {"sorted", [&] { ds->SetIndexFieldNames(QStringLiteral("NAME")), ds->Last(); }, "1 Cid note 1 Cid/2"},
      {"filtered", [&] { ds->SetFilter(QStringLiteral("ID = 3")), ds->SetFiltered(true); },
       "3 Bob note 3 Bob/2"},
      {"unfiltered", [&] { ds->SetFiltered(false); }, "2 Amy edited Amy/2"},
      {"ranged by a master",
       [&] {
         // The index has to name ID first, as the master's key is matched against the index
         // fields. The master stands on 2, so the detail shows just Amy.
         ds->SetIndexFieldNames(QStringLiteral("ID"));
         ds->SetMasterFields(QStringLiteral("ID"));
         ds->SetMasterSource(source.get());
       },
       "2 Amy edited Amy/2"},
      {"master moves", [&] { master->Next(); }, "3 Bob note 3 Bob/2"},
      {"master edits its key",
       [&] {
         // The master does not move; its current record changes its key from 3 to 1. Posting that
         // must range the detail anew, which then shows record 1.
         master->Edit();
         master->FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
         master->Post();
       },
       "1 Cid note 1 Cid/2"},
      {"unranged", [&] { ds->SetMasterSource(nullptr), ds->Locate(QStringLiteral("ID"), Variant(3), {}); },
       "3 Bob note 3 Bob/2"},
      {"closed and opened", [&] { ds->Close(), ds->Open(); }, "1 Cid note 1 Cid/2"},
      {"emptied and refilled",
       [&] {
         // NOTE is again left unset. Anything but an empty note here would be text left from a
         // record that no longer exists.
         ds->EmptyDataSet();
         ds->Append();
         F("ID")->SetAsInteger(9);
         F("NAME")->SetAsString(QStringLiteral("New"));
         ds->Post();
       },
       "9 New  New/2"},
  };
  for (const auto& s : steps) {
    s.run();
    // Compared as standard strings so that a failure prints readable text, together with the name
    // of the step.
    EXPECT_EQ(row().toStdString(), std::string(s.expected)) << s.step;
  }
}

TEST(ClientDataSet, TextsComeBackAsTheyWereStored)
{
  // Texts of every size and script, one with a lone surrogate, texts
  // around 7 and 48 UTF-8 bytes, texts that repeat from record to record,
  // and enough records to fill several blocks of the dataset's texts.
  QStringList texts = {QString(), QStringLiteral("plain"), QString::fromUtf8("Zürich Δ 東京 😀"),
                       QString(200000, u'x'), QString(QChar(0xD800)) + QStringLiteral("tail")};
  // The sizes count UTF-8 bytes and not characters. Setúbal has 7 characters but 8 bytes, and 47
  // letters followed by é make 49, so these fall on the other side of the limits than their
  // lengths suggest. The text starting with a zero character must not end there.
  const QStringList repeated = {QString(QLatin1String("")),
                                QStringLiteral("1234567"),
                                QStringLiteral("12345678"),
                                QString::fromUtf8("Évora"),
                                QString::fromUtf8("Setúbal"),
                                QString::fromUtf8("€€"),
                                QString::fromUtf8("😀😀"),
                                QString(QChar(0)) + QStringLiteral("nul"),
                                QString(48, u'm'),
                                QString(49, u'm'),
                                QString(47, u'm') + QString::fromUtf8("é")};
  // Adds 6000 texts: half of them differ from record to record, and the other half cycle through
  // the eleven above, so equal texts recur in many records.
  for (int i = 0; i < 3000; ++i)
    texts << QStringLiteral("Record %1 ").arg(i).repeated(10) << repeated[i % repeated.size()];
  Owned<TClientDataSet> ds(new TClientDataSet());
  ds->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
  // The size must exceed the longest text of 200000 characters, since longer texts are cut on
  // assignment.
  ds->FieldDefs().Add(QStringLiteral("TEXT"), ftString, 250000);
  ds->CreateDataSet();
  for (int i = 0; i < texts.size(); ++i) {
    ds->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
    ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(texts[i]);
    ds->Post();
  }
  // The first round reads what was stored above. It ends by emptying and refilling, and the second
  // round reads that refill.
  for (int round = 0; round < 2; ++round) {
    ds->First();
    for (int i = 0; i < texts.size(); ++i, ds->Next()) {
      // These checks stop the test at the first failure, since one shifted record would otherwise
      // report thousands. The ID shows that the cursor is on the expected record before its text
      // is judged.
      ASSERT_FALSE(ds->Eof());
      ASSERT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), i);
      ASSERT_EQ(ds->FieldByName(QStringLiteral("TEXT"))->AsString(), texts[i]) << i;
    }
    // Emptying and filling again starts the texts anew.
    ds->EmptyDataSet();
    for (int i = 0; i < texts.size(); ++i) {
      ds->Append();
      ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
      ds->FieldByName(QStringLiteral("TEXT"))->SetAsString(texts[i]);
      ds->Post();
    }
  }
}
