// Datasets a host program feeds through the C API: names, field types,
// values, completion, emptying, master-detail, the end-of-data guard and
// the events the report's moves send to the host.
#include <gtest/gtest.h>

#include <vector>

#include "adapter/Clasevelmora.h"
#include "adapter/vlxHostDataSets.h"
#include "core/vlxDBDataset.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "platform/data/DBClient.h"
#include "velmora.h"

using namespace velmora;

namespace {

// Drives the C functions against a live instance, then casts the handle to THarbourVL to inspect
// the client dataset holding the records and the report dataset reading them. The fixture makes a
// new instance for each test. LogCallback is a plain function without context, so it finds the
// instance through Current and leaves its events in Log, which SetUp clears. Data goes in by a
// fixed order: dataset, fields, a record followed by its values, and finally SetDBComplete; fields
// are refused once a record exists.
struct Event {
  int User, Code, Param;
  bool operator==(const Event&) const = default;
};
std::vector<Event> Log;
// What the host answers to event 103, and a record it appends first.
int NextAnswer = 0;
VlInstance* Current = nullptr;

// Logs the event before anything else, so it is recorded even when the answer is not zero. Events
// number datasets from one while the C functions count from zero, hence param - 1: parameter 1
// means dataset 0.
int32_t LogCallback(int32_t user, int32_t event, int32_t param)
{
  Log.push_back({user, event, param});
  // NextAnswer is not reset here, so every further event 103 would append another record.
  if (event == 103 && NextAnswer) {
    AddVlRecord(Current, param - 1);
    AddDataC(Current, param - 1, "NAME", "appended");
    return NextAnswer;
  }
  return 0;
}

// Does not check the calendar, so tests can pass dates such as 30 February. Whatever is not set
// stays zero, which gives midnight.
VlSystemTime Date(int y, int m, int d)
{
  VlSystemTime st{};
  st.wYear = uint16_t(y);
  st.wMonth = uint16_t(m);
  st.wDay = uint16_t(d);
  return st;
}

class HostDataSets : public ::testing::Test {
 protected:
  void SetUp() override
  {
    Log.clear();
    NextAnswer = 0;
    vl = Init(LogCallback, 17, 0);
    // A failure here skips the test body but TearDown still runs, with vl null.
    ASSERT_NE(vl, nullptr);
    Current = vl;
  }
  void TearDown() override
  {
    Destroy(vl);
    Current = nullptr;
  }
  THarbourVL* Self() const { return reinterpret_cast<THarbourVL*>(vl); }
  TClientDataSet* Client(int index) const { return Self()->DataSetAt(index)->ClientDataSet(); }
  // A customers dataset with NAME (text 20) and the given names as records.
  int Customers(std::initializer_list<const char*> names)
  {
    const int ds = AddVlDataSet(vl, "customers");
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The dataset is left incomplete; tests that need it finished call
    // SetDBComplete themselves.
    EXPECT_EQ(AddVlField(vl, ds, "NAME", 5, 20), 1);
    for (const char* name : names) {
      EXPECT_EQ(AddVlRecord(vl, ds), 1);
      EXPECT_EQ(AddDataC(vl, ds, "NAME", name), 1);
    }
    return ds;
  }

  VlInstance* vl = nullptr;
};

}  // namespace

TEST_F(HostDataSets, NamesAreUpperCasedAndRenamedAsGiven)
{
  EXPECT_EQ(AddVlDataSet(vl, "customers"), 0);
  // A name differing only in case yields the index of the existing dataset, not a new one.
  EXPECT_EQ(AddVlDataSet(vl, "Customers"), 0);
  EXPECT_EQ(Self()->DataSetAt(0)->Name(), QStringLiteral("CUSTOMERS"));
  EXPECT_EQ(SetDBName(vl, 0, "Orders"), 1);
  EXPECT_EQ(SetDBName(vl, 5, "X"), 0);
  // The lookup upper-cases what it looks for, so the renamed set is not found.
  EXPECT_EQ(AddVlDataSet(vl, "Orders"), 1);
  // Both sets need a field, since a dataset without fields is left out of the report and the count
  // below would not be 2.
  EXPECT_EQ(AddVlField(vl, 0, "ID", 1, 0), 1);
  EXPECT_EQ(AddVlField(vl, 1, "ID", 1, 0), 1);
  Self()->PrepareDatasets();
  TvlxReportDataSets* list = Self()->Report()->DataSets();
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->GetItem(0)->DataSetName(), QStringLiteral("Orders"));
  EXPECT_EQ(list->GetItem(1)->DataSetName(), QStringLiteral("ORDERS"));
  // Preparing again adds nothing twice.
  Self()->PrepareDatasets();
  EXPECT_EQ(list->Count(), 2);
  // The datasets belong to this instance only.
  EXPECT_EQ(Self()->DataSetAt(0)->ReportDataSet()->InstanceReport(), Self()->Report());
  VlInstance* other = Init(nullptr, 18, 0);
  EXPECT_FALSE(
      Self()->DataSetAt(0)->ReportDataSet()->ServesReport(reinterpret_cast<THarbourVL*>(other)->Report()));
  Destroy(other);
}

TEST_F(HostDataSets, FieldTypeCodes)
{
  // Result is what AddVlField returns, Basic what GetDBBasicType answers afterwards. Made is
  // ftUnknown where no field definition may appear, which can go with either result: type 9
  // returns 1, size -1 returns 0.
  struct Case {
    int Type, Size, Result;
    TFieldType Made;
    int MadeSize, Basic;
  };
  // Text stays a string up to size 32768; at 32769 it becomes a blob, with size 0 and basic type
  // 6.
  const Case cases[] = {
      {1, 0, 1, ftLargeint, 0, 1}, {2, 0, 1, ftFloat, 0, 2},    {3, 0, 1, ftDateTime, 0, 3},
      {4, 0, 1, ftBoolean, 0, 4},  {5, 10, 1, ftString, 10, 5}, {5, 32768, 1, ftString, 32768, 5},
      {5, 32769, 1, ftBlob, 0, 6}, {6, 0, 1, ftBlob, 0, 6},     {9, 0, 1, ftUnknown, 0, 0},
      {5, -1, 0, ftUnknown, 0, 0},
  };
  const int ds = AddVlDataSet(vl, "t");
  int n = 0;
  for (const Case& c : cases) {
    const QByteArray name = "F" + QByteArray::number(n++);
    SCOPED_TRACE(name.constData());
    EXPECT_EQ(AddVlField(vl, ds, name.constData(), c.Type, c.Size), c.Result);
    EXPECT_EQ(GetDBBasicType(vl, ds, name.constData()), c.Basic);
    TFieldDef* def = Client(ds)->FieldDefs().FindDef(QString::fromLatin1(name));
    if (c.Made == ftUnknown) {
      EXPECT_EQ(def, nullptr);
      continue;
    }
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->DataType(), c.Made);
    EXPECT_EQ(def->Size(), c.MadeSize);
  }
  // Index -1 returns 1, while index 3, past the only dataset, returns 0.
  EXPECT_EQ(AddVlField(vl, -1, "X", 1, 0), 1);
  EXPECT_EQ(AddVlField(vl, 3, "X", 1, 0), 0);
  EXPECT_EQ(GetDBBasicType(vl, 3, "F0"), 0);
  // Once a record exists the structure is fixed.
  EXPECT_EQ(AddVlRecord(vl, ds), 1);
  EXPECT_EQ(AddVlField(vl, ds, "LATE", 1, 0), 0);
  EXPECT_EQ(GetDBBasicType(vl, ds, "F1"), 2);
}

TEST_F(HostDataSets, ValuesOfEveryKind)
{
  const int ds = AddVlDataSet(vl, "v");
  AddVlField(vl, ds, "N", 1, 0);
  AddVlField(vl, ds, "F", 2, 0);
  AddVlField(vl, ds, "D", 3, 0);
  AddVlField(vl, ds, "L", 4, 0);
  AddVlField(vl, ds, "S", 5, 10);
  AddVlField(vl, ds, "B", 6, 0);
  // A value with no record being added is not stored.
  EXPECT_EQ(AddDataI(vl, ds, "N", 5), 1);
  ASSERT_EQ(AddVlRecord(vl, ds), 1);
  // The value comes as a low and a high half: 0 and 1 make 1 * 2^32 = 4294967296, which no 32-bit
  // integer holds.
  EXPECT_EQ(AddDataX(vl, ds, "N", 0u, 1), 1);
  EXPECT_EQ(AddDataD(vl, ds, "F", 12.5), 1);
  EXPECT_EQ(AddDataFecha(vl, ds, "D", Date(2024, 2, 29)), 1);
  EXPECT_EQ(AddDataL(vl, ds, "L", 7), 1);
  // The literal is split because a hex escape takes in as many hex digits as follow, and the final
  // e would be read as part of \x9f.
  EXPECT_EQ(AddDataC(vl, ds, "S",
                     "Gr\xc3\xbc\xc3\x9f"
                     "e"),
            1);
  const char bytes[] = {'a', '\0', 'b'};
  EXPECT_EQ(AddDataB(vl, ds, "B", bytes, 3), 1);
  // A negative length returns 0 and leaves the three bytes stored above, zero byte included, as
  // they were.
  EXPECT_EQ(AddDataB(vl, ds, "B", bytes, -1), 0);
  // An unknown field, text for a number, a date the calendar lacks: nothing stored, 1.
  EXPECT_EQ(AddDataC(vl, ds, "NOPE", "x"), 1);
  EXPECT_EQ(AddDataC(vl, ds, "F", "twelve"), 1);
  EXPECT_EQ(AddDataFecha(vl, ds, "D", Date(2023, 2, 30)), 1);
  // An unknown dataset.
  EXPECT_EQ(AddDataC(vl, 9, "S", "x"), 0);
  EXPECT_EQ(AddDataI(vl, 9, "N", 1), 0);
  EXPECT_EQ(AddDataB(vl, 9, "B", bytes, 1), 0);
  EXPECT_EQ(AddDataFecha(vl, 9, "D", Date(2024, 1, 1)), 1);
  ASSERT_EQ(AddVlRecord(vl, ds), 1);
  // Year 0 leaves the date null in this second record, which gets no other value.
  EXPECT_EQ(AddDataFecha(vl, ds, "D", Date(0, 1, 1)), 1);
  EXPECT_EQ(SetDBComplete(vl, ds), 1);

  TClientDataSet* c = Client(ds);
  ASSERT_EQ(c->RecordCount(), 2);
  c->First();
  EXPECT_EQ(c->FieldByName("N")->AsLargeInt(), 4294967296LL);
  EXPECT_DOUBLE_EQ(c->FieldByName("F")->AsFloat(), 12.5);
  // Dates count days from 30 December 1899: 1 January 2024 is 45292, and 59 days later is 29
  // February.
  EXPECT_EQ(c->FieldByName("D")->AsDateTime(), 45351.0);
  EXPECT_TRUE(c->FieldByName("L")->AsBoolean());
  EXPECT_EQ(c->FieldByName("S")->AsString(), QString::fromUtf8("Grüße"));
  EXPECT_EQ(c->FieldByName("B")->AsBytes(), QByteArray(bytes, 3));
  c->Next();
  EXPECT_TRUE(c->FieldByName("D")->IsNull());
  EXPECT_TRUE(c->FieldByName("N")->IsNull());
  // The value sent after completion was not stored anywhere.
  EXPECT_EQ(AddDataI(vl, ds, "N", 5), 1);
  EXPECT_TRUE(c->FieldByName("N")->IsNull());
}

TEST_F(HostDataSets, CompletionEmptyingAndClearing)
{
  const int ds = AddVlDataSet(vl, "c");
  AddVlField(vl, ds, "NAME", 5, 10);
  // The return value does not tell whether completion took effect: it is 1 here, yet a dataset
  // without records stays incomplete.
  EXPECT_EQ(SetDBComplete(vl, ds), 1);
  EXPECT_FALSE(Self()->DataSetAt(ds)->Complete());
  EXPECT_EQ(SetDBComplete(vl, 4), 1);
  AddVlRecord(vl, ds);
  AddDataC(vl, ds, "NAME", "a");
  AddVlRecord(vl, ds);
  // The second record has no values and no record after it, but still counts.
  EXPECT_EQ(SetDBComplete(vl, ds), 1);
  EXPECT_TRUE(Self()->DataSetAt(ds)->Complete());
  EXPECT_EQ(Client(ds)->RecordCount(), 2);
  // Emptying one dataset removes its records and keeps its fields and its completed state.
  EXPECT_EQ(ClearDB(vl, ds, 0), 1);
  EXPECT_EQ(Client(ds)->RecordCount(), 0);
  EXPECT_TRUE(Self()->DataSetAt(ds)->Complete());
  EXPECT_EQ(GetDBBasicType(vl, ds, "NAME"), 5);
  EXPECT_EQ(ClearDB(vl, 7, 0), 1);

  Self()->PrepareDatasets();
  EXPECT_EQ(Self()->Report()->DataSets()->Count(), 1);
  // Index -1 removes the datasets themselves, from the instance and from the report's list, so
  // numbering starts again at 0.
  EXPECT_EQ(ClearDB(vl, -1, 0), 1);
  EXPECT_EQ(Self()->DataSetCount(), 0);
  EXPECT_EQ(Self()->Report()->DataSets()->Count(), 0);
  EXPECT_EQ(AddVlDataSet(vl, "again"), 0);
}

TEST_F(HostDataSets, EventsCarryTheDataSetNumberFromOne)
{
  Customers({"Ann", "Bob", "Cid"});
  SetDBComplete(vl, 0);
  TvlxDBDataset* rds = Self()->DataSetAt(0)->ReportDataSet();
  rds->Initialize();
  // Drops whatever was logged before the moves, so the comparison below covers only the calls from
  // Open on.
  Log.clear();
  rds->Open();
  rds->First();
  rds->Next();
  rds->Prior();
  rds->Close();
  rds->Finalize();
  EXPECT_EQ(Log, (std::vector<Event>{{17, 104, 1}, {17, 102, 1}, {17, 103, 1}, {17, 105, 1}, {17, 101, 1}}));
}

TEST_F(HostDataSets, EndOfDataWaitsForTheHost)
{
  const int ds = Customers({"Ann", "Bob", "Cid"});
  TvlxDBDataset* rds = Self()->DataSetAt(ds)->ReportDataSet();
  // The range ends after one record although three exist, so First and Next already go past it.
  rds->SetRangeEnd(reCount);
  rds->SetRangeEndCount(1);
  rds->Initialize();
  rds->Open();
  rds->First();
  rds->Next();
  // The count is reached, but the host is still feeding records.
  EXPECT_FALSE(rds->Eof());
  // Nothing moves between the two Eof checks; completion alone changes the answer.
  SetDBComplete(vl, ds);
  EXPECT_TRUE(rds->Eof());
  rds->Close();
  rds->Finalize();
}

TEST_F(HostDataSets, NonZeroAnswerToNextKeepsTheRecordReached)
{
  const int ds = Customers({"Ann", "Bob"});
  SetDBComplete(vl, ds);
  TvlxDBDataset* rds = Self()->DataSetAt(ds)->ReportDataSet();
  rds->Initialize();
  rds->Open();
  rds->First();
  // Set only after First, so just the one Next below gets the answer and one record is appended,
  // taking the count from 2 to 3.
  NextAnswer = 1;
  rds->Next();
  EXPECT_EQ(rds->Value("NAME").AsString(), QStringLiteral("Bob"));
  EXPECT_EQ(Client(ds)->RecordCount(), 3);
  rds->Close();
  rds->Finalize();
}

TEST_F(HostDataSets, MasterDetail)
{
  const int cust = AddVlDataSet(vl, "customers");
  AddVlField(vl, cust, "ID", 1, 0);
  const int ord = AddVlDataSet(vl, "orders");
  AddVlField(vl, ord, "CUSTID", 1, 0);
  AddVlField(vl, ord, "ITEM", 5, 10);
  for (int id : {1, 2}) {
    AddVlRecord(vl, cust);
    AddDataI(vl, cust, "ID", id);
  }
  // The orders are interleaved so that filtering shows in the counts: customer 1 has a and c,
  // customer 2 has b, and without the link there are 3.
  for (auto [id, item] : {std::pair{1, "a"}, {2, "b"}, {1, "c"}}) {
    AddVlRecord(vl, ord);
    AddDataI(vl, ord, "CUSTID", id);
    AddDataC(vl, ord, "ITEM", item);
  }
  SetDBComplete(vl, cust);
  SetDBComplete(vl, ord);
  EXPECT_EQ(SetMasterDetail(vl, "customers", "nothing", "ID", "CUSTID"), 0);
  EXPECT_EQ(SetMasterDetail(vl, "Customers", "Orders", "ID", "CUSTID"), 1);
  Client(cust)->First();
  EXPECT_EQ(Client(ord)->RecordCount(), 2);
  // Moving the master is enough to filter the detail again; the detail itself is not touched.
  Client(cust)->Next();
  EXPECT_EQ(Client(ord)->RecordCount(), 1);
  EXPECT_EQ(ClearMasterDetail(vl, "customers", "nothing"), 0);
  EXPECT_EQ(ClearMasterDetail(vl, "customers", "orders"), 1);
  EXPECT_EQ(Client(ord)->RecordCount(), 3);
}
