/*
 * Exercises the report datasets: moving the cursor, names, field values, aliases, lookup through
 * the global list, and what a report still holds after one of its datasets has ended. Tests build
 * their datasets on the stack or under an owning component, and attach methods of Handlers to the
 * events when they need to count calls or steer an answer. The object model is started once,
 * before the first test. The global list outlives each test, so a dataset left behind under a name
 * such as Customers could answer a later lookup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "core/vlxDataSet.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"

using namespace velmora;

namespace {

// Receives the datasets' code events.
class Handlers : public TObject {
 public:
  int Firsts = 0;
  int Nexts = 0;
  int Opens = 0;
  // Switches DoCheckEOF at run time, so a test can end a dataset between two Eof calls without
  // attaching another handler.
  bool ForceEof = false;
  QStringList Asked;
  void DoFirst(TObject*) { ++Firsts; }
  void DoNext(TObject*) { ++Nexts; }
  void DoOpen(TObject*) { ++Opens; }
  // The flag is only ever raised here: a dataset that already reported its end keeps that answer
  // whatever ForceEof says.
  void DoCheckEOF(TObject*, bool& Eof) { Eof = Eof || ForceEof; }
  // The prefixes "old:" here and "new:" in DoNewGetValue show which of the two value events
  // supplied a result.
  void DoGetValue(const QString& Name, Variant& Value)
  {
    Asked << Name;
    Value = Variant(QStringLiteral("old:") + Name);
  }
  void DoNewGetValue(TObject*, const QString& Name, Variant& Value)
  {
    // Both arms are wrapped in Variant because an int and a QString have no common type for the
    // conditional. N is the one numeric answer, needed to check the conversion to display text.
    Value = Variant(Name == QStringLiteral("N") ? Variant(42) : Variant(QStringLiteral("new:") + Name));
  }
  // Turns the flag off, so a caller that passed in true can tell that the handler ran and that its
  // answer came back through the reference.
  void DoConnect(TObject*, bool& Connected) { Connected = false; }
};

class DataSets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vlxObjectModelStartup(); }
};

TEST_F(DataSets, CountingCursorEndsAfterTheLastRecord)
{
  struct Case {
    int Count;
    // Number of Next calls after First, counting the one that raises Eof. With three records, two
    // calls move to records 1 and 2 and the third ends the run.
    int NextsBeforeEof;  // -1: Eof right after First
  };
  for (const Case c : {Case{3, 3}, Case{1, 1}, Case{0, -1}, Case{5, 5}}) {
    SCOPED_TRACE(c.Count);
    TvlxUserDataSet ds(nullptr);
    ds.SetRangeEnd(reCount);
    ds.SetRangeEndCount(c.Count);
    ds.First();
    // An empty range is at its end straight after First, so there is no current record whose
    // number could be checked.
    if (c.NextsBeforeEof < 0) {
      EXPECT_TRUE(ds.Eof());
      continue;
    }
    // RecNo counts from zero and First stands on 0, so after the i-th Next it equals i. For a
    // count of 3 this checks 1 and 2; for a count of 1 the body does not run.
    for (int i = 1; i < c.NextsBeforeEof; ++i) {
      ds.Next();
      EXPECT_FALSE(ds.Eof());
      EXPECT_EQ(ds.RecNo(), i);
    }
    // The step past the last record raises Eof but does not move RecNo: with 5 records it stays at
    // 4.
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), c.Count - 1);
    EXPECT_EQ(ds.RecordCount(), c.Count);
  }
}

TEST_F(DataSets, ThirdNextOfThreeLeavesRecNoTwoAndSkipsOnNext)
{
  Handlers h;
  TvlxUserDataSet ds(nullptr);
  ds.SetOnFirst(TNotifyEvent(&h, &Handlers::DoFirst));
  ds.SetOnNext(TNotifyEvent(&h, &Handlers::DoNext));
  ds.SetRangeEnd(reCount);
  ds.SetRangeEndCount(3);
  ds.First();
  EXPECT_FALSE(ds.Eof());
  ds.Next();
  ds.Next();
  EXPECT_FALSE(ds.Eof());
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecNo(), 2);
  EXPECT_EQ(h.Firsts, 1);
  EXPECT_EQ(h.Nexts, 2);  // not on the step that reached the end
  // RecNo stayed on the last record when Eof was raised, so a single Prior goes from 2 to 1 and
  // not back to 2.
  ds.Prior();
  EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(DataSets, LastRangeEndsOnlyThroughCheckEOF)
{
  Handlers h;
  TvlxUserDataSet ds(nullptr);
  // The range end is left at its default, reLast, which has no count to stop at. A hundred steps
  // therefore never raise Eof, and RecordCount has nothing to report but 0.
  ds.First();
  for (int i = 0; i < 100; ++i)
    ds.Next();
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 0);
  ds.SetOnCheckEOF(TvlxCheckEOFEvent(&h, &Handlers::DoCheckEOF));
  EXPECT_FALSE(ds.Eof());
  // No Next follows this change, yet the next Eof call answers true: the event is asked when Eof
  // is read, not only when the cursor moves.
  h.ForceEof = true;
  EXPECT_TRUE(ds.Eof());
  // The count of 4 set below would be the RecordCount if the range began at the first record;
  // starting from the current one makes it 0.
  ds.SetRangeBegin(rbCurrent);
  ds.SetRangeEnd(reCount);
  ds.SetRangeEndCount(4);
  EXPECT_EQ(ds.RecordCount(), 0);  // counts only from the first record
}

TEST_F(DataSets, NamesAndUserNames)
{
  TvlxReport report;
  auto* ds = new TvlxUserDataSet(&report);
  // The first name also fills the user name, which is still empty. The second SetName finds it
  // filled and leaves it, so renaming the component does not break what refers to the user name.
  ds->SetName(QStringLiteral("Customers"));
  EXPECT_EQ(ds->UserName(), QStringLiteral("Customers"));
  ds->SetName(QStringLiteral("Orders"));
  EXPECT_EQ(ds->UserName(), QStringLiteral("Customers"));
  // Null, spaces only, and a tab with a space all count as blank. Each must be refused with an
  // error and leave the previous user name in place.
  for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t ")}) {
    try {
      ds->SetUserName(blank);
      ADD_FAILURE() << "no error for a blank user name";
    } catch (const EPropertyError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid property value"));
    }
    EXPECT_EQ(ds->UserName(), QStringLiteral("Customers"));
  }
  // Blanks around real text are not trimmed; only a name made up wholly of them is refused.
  ds->SetUserName(QStringLiteral(" Kept as given "));
  EXPECT_EQ(ds->UserName(), QStringLiteral(" Kept as given "));
}

// The base class knows no fields, so it answers for any name with fixed values: empty text, width
// 10, numeric type, null value. The default range, first to last, is the one
// LastRangeEndsOnlyThroughCheckEOF starts from.
TEST_F(DataSets, BaseAnswersAreNeutral)
{
  TvlxDataSet ds(nullptr);
  EXPECT_EQ(ds.DisplayText(QStringLiteral("X")), QString());
  EXPECT_EQ(ds.DisplayWidth(QStringLiteral("X")), 10);
  EXPECT_EQ(ds.FieldType(QStringLiteral("X")), fftNumeric);
  EXPECT_TRUE(ds.Value(QStringLiteral("X")).IsNull());
  EXPECT_FALSE(ds.IsBlobField(QStringLiteral("X")));
  EXPECT_EQ(ds.FieldsCount(), 0);
  EXPECT_TRUE(ds.Enabled());
  EXPECT_TRUE(ds.OpenDataSource());
  EXPECT_EQ(ds.RangeBegin(), rbFirst);
  EXPECT_EQ(ds.RangeEnd(), reLast);
}

TEST_F(DataSets, UserDataSetFieldsAndValues)
{
  Handlers h;
  TvlxUserDataSet ds(nullptr);
  // Each line of the list is one field, so this declares two. HasField ignores case, which is why
  // "name" finds "Name".
  ds.Fields()->SetText(QStringLiteral("Name\r\nN"));
  EXPECT_EQ(ds.FieldsCount(), 2);
  EXPECT_TRUE(ds.HasField(QStringLiteral("name")));
  EXPECT_FALSE(ds.HasField(QStringLiteral("City")));
  EXPECT_TRUE(ds.Value(QStringLiteral("Name")).IsNull());
  EXPECT_EQ(ds.DisplayText(QStringLiteral("Name")), QString());
  ds.SetOnGetValue(TvlxGetValueEvent(&h, &Handlers::DoGetValue));
  EXPECT_EQ(ds.Value(QStringLiteral("Name")).AsString(), QStringLiteral("old:Name"));
  EXPECT_EQ(ds.DisplayText(QStringLiteral("Name")), QStringLiteral("old:Name"));
  // The older event stays attached. From here both could answer, and the "new:" prefix proves that
  // the newer one takes precedence.
  ds.SetOnNewGetValue(TvlxNewGetValueEvent(&h, &Handlers::DoNewGetValue));
  EXPECT_EQ(ds.Value(QStringLiteral("Name")).AsString(), QStringLiteral("new:Name"));
  EXPECT_EQ(ds.DisplayText(QStringLiteral("N")), QStringLiteral("42"));
  ds.SetOnOpen(TNotifyEvent(&h, &Handlers::DoOpen));
  ds.Open();
  // Opens stays at 1 because Close does not raise the open event.
  ds.Close();
  EXPECT_EQ(h.Opens, 1);
}

TEST_F(DataSets, AliasesBothWays)
{
  TvlxCustomDBDataSet ds(nullptr);
  // Each line reads field name, "=", alias. GetAlias goes from field to alias and ConvertAlias
  // back; both ignore case, and both return a name they don't find unchanged.
  ds.FieldAliases()->SetText(QStringLiteral("CUST_NAME=Customer\r\nCITY=Town=Place"));
  EXPECT_EQ(ds.GetAlias(QStringLiteral("cust_name")), QStringLiteral("Customer"));
  EXPECT_EQ(ds.ConvertAlias(QStringLiteral("customer")), QStringLiteral("CUST_NAME"));
  EXPECT_EQ(ds.GetAlias(QStringLiteral("Other")), QStringLiteral("Other"));
  EXPECT_EQ(ds.ConvertAlias(QStringLiteral("Other")), QStringLiteral("Other"));
  // Only the first "=" splits a line.
  EXPECT_EQ(ds.GetAlias(QStringLiteral("city")), QStringLiteral("Town=Place"));
  EXPECT_EQ(ds.ConvertAlias(QStringLiteral("town=place")), QStringLiteral("CITY"));
  EXPECT_TRUE(ds.OpenDataSource());
  EXPECT_EQ(ds.FieldsCount(), 0);
}

// Only the pointer is handed on, because GlobalListJoinLeaveAndLookup also asks about a dataset
// that has already been freed.
bool Listed(const TvlxDataSet* ds)
{
  return vlxGlobalDataSets().Contains(ds);
}

TEST_F(DataSets, GlobalListJoinLeaveAndLookup)
{
  TvlxReport report;
  auto* ds = new TvlxUserDataSet(&report);
  ds->SetName(QStringLiteral("Customers"));
  EXPECT_TRUE(Listed(ds));
  EXPECT_EQ(vlxLookupGlobalDataSet(nullptr, QStringLiteral("CUSTOMERS"), &report), ds);
  // An empty name yields null even though a dataset is passed as the first argument. That argument
  // is the fallback only for a name that was given but not found, as the next lookup shows.
  EXPECT_EQ(vlxLookupGlobalDataSet(ds, QString(), &report), nullptr);
  TvlxUserDataSet other(nullptr);
  EXPECT_EQ(vlxLookupGlobalDataSet(&other, QStringLiteral("Nobody"), &report), &other);
  // Without a report the Customers dataset is out of reach, since its owner is a report, so the
  // fallback comes back.
  EXPECT_EQ(vlxLookupGlobalDataSet(&other, QStringLiteral("Customers"), nullptr), &other);
  TStringList names;
  vlxListGlobalDataSets(names, &report);
  EXPECT_GE(names.IndexOf(QStringLiteral("Customers")), 0);
  // Disabling hides the dataset from the listing. The same string list is used again, so this also
  // shows that listing replaces the earlier contents and does not append to them.
  ds->SetEnabled(false);
  vlxListGlobalDataSets(names, &report);
  EXPECT_LT(names.IndexOf(QStringLiteral("Customers")), 0);
  ds->Free();
  EXPECT_FALSE(Listed(ds));
  EXPECT_EQ(vlxLookupGlobalDataSet(nullptr, QStringLiteral("Customers"), &report), nullptr);
}

TEST_F(DataSets, LookupNeverBindsAnotherInstancesDataSet)
{
  // Report A lives on the heap because it has to end in mid-test, while B must still be there to
  // do lookups afterwards.
  auto* a = new TvlxReport();
  TvlxReport b;
  // A template dataset of report A and a host dataset attached to A, both
  // with names report B's template uses too.
  auto* templateA = new TvlxUserDataSet(a);
  templateA->SetName(QStringLiteral("Orders"));
  auto* hostA = new TvlxUserDataSet(nullptr);
  hostA->SetUserName(QStringLiteral("Customers"));
  // This dataset has no owner, so the instance report is the only thing that ties it to A.
  hostA->SetInstanceReport(a);
  // A dataset nobody claims is shared by every instance.
  TvlxUserDataSet shared(nullptr);
  shared.SetUserName(QStringLiteral("Shared"));

  EXPECT_EQ(vlxLookupGlobalDataSet(nullptr, QStringLiteral("Orders"), &b), nullptr);
  EXPECT_EQ(vlxLookupGlobalDataSet(nullptr, QStringLiteral("Customers"), &b), nullptr);
  EXPECT_EQ(vlxLookupGlobalDataSet(nullptr, QStringLiteral("Customers"), a), hostA);
  EXPECT_EQ(vlxLookupGlobalDataSet(nullptr, QStringLiteral("Shared"), &b), &shared);
  EXPECT_EQ(vlxLookupGlobalDataSet(nullptr, QStringLiteral("Shared"), a), &shared);

  // B's own dataset of the same name is found for B, A's for A.
  TvlxUserDataSet hostB(nullptr);
  hostB.SetUserName(QStringLiteral("Customers"));
  hostB.SetInstanceReport(&b);
  EXPECT_EQ(vlxLookupGlobalDataSet(nullptr, QStringLiteral("Customers"), &b), &hostB);
  EXPECT_EQ(vlxLookupGlobalDataSet(nullptr, QStringLiteral("Customers"), a), hostA);
  TStringList names;
  vlxListGlobalDataSets(names, &b);
  EXPECT_LT(names.IndexOf(QStringLiteral("Orders")), 0);
  // Two datasets are called Customers at this point, so the name alone proves nothing; the object
  // stored beside it shows that B was given its own. The assertion stops the test before a missing
  // name could be used as index -1.
  const int i = names.IndexOf(QStringLiteral("Customers"));
  ASSERT_GE(i, 0);
  EXPECT_EQ(names.Objects(i), &hostB);

  // After A is gone its host dataset still serves nobody else.
  a->Free();
  EXPECT_EQ(hostA->InstanceReport(), nullptr);
  // With hostB renamed, hostA is the only Customers left. Its instance report is now null, like
  // that of the shared dataset, yet B must not find it: having once belonged to A still counts.
  hostB.SetUserName(QStringLiteral("Renamed"));
  EXPECT_EQ(vlxLookupGlobalDataSet(nullptr, QStringLiteral("Customers"), &b), nullptr);
  // Nothing owns hostA and A's end did not destroy it, so the test has to.
  hostA->Free();
}

// Every way a dataset listed in a report's datasets can end: afterwards the
// readers of the list see neither it nor a stale entry of it.
TEST_F(DataSets, AnEndedDataSetLeavesTheReportsLists)
{
  struct Case {
    const char* Name;
    // Ends the dataset in one particular way. After the call the dataset pointer must not be used
    // again.
    std::function<void(TvlxReport&, TvlxUserDataSet*)> End;
  };
  const Case cases[] = {
      {"Free", [](TvlxReport&, TvlxUserDataSet* ds) { ds->Free(); }},
      {"delete", [](TvlxReport&, TvlxUserDataSet* ds) { delete ds; }},
      // Binding the dataset to the report instance and back must not undo
      // the link the list keeps.
      {"instance rebound",
       [](TvlxReport& report, TvlxUserDataSet* ds) {
         ds->SetInstanceReport(&report);
         ds->SetInstanceReport(nullptr);
         ds->Free();
       }},
      {"owner freed", [](TvlxReport&, TvlxUserDataSet* ds) { ds->Owner()->Free(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TvlxReport report;
    auto* holder = new TComponent(nullptr);
    auto* ds = new TvlxUserDataSet(holder);
    ds->SetName(QStringLiteral("DataSetsEndedCustomers"));
    // The report now refers to the dataset in three places: both lists and its own DataSet. Every
    // one has to be cleared when the dataset ends.
    report.DataSets()->Add(ds);
    report.EnabledDataSets()->Add(ds);
    report.SetDataSet(ds);
    // Taken away from its holder, the dataset ends by itself in the first three cases. In the last
    // it stays owned, so that freeing the holder destroys it.
    if (std::string(c.Name) != "owner freed") ds->Owner()->RemoveComponent(ds);
    c.End(report, ds);
    // In the "owner freed" case End has already destroyed the holder, and a second Free would act
    // on a dead object.
    if (std::string(c.Name) != "owner freed") holder->Free();

    EXPECT_EQ(report.DataSets()->Count(), 0);
    EXPECT_EQ(report.EnabledDataSets()->Count(), 0);
    TStringList names;
    report.GetDataSetList(names);
    EXPECT_EQ(names.Count(), 0);
    report.GetActiveDataSetList(names);
    EXPECT_EQ(names.Count(), 0);
    EXPECT_EQ(report.GetDataset(QStringLiteral("DataSetsEndedCustomers")), nullptr);
    EXPECT_EQ(report.DataSet(), nullptr);
    // Preparing starts with the list's datasets; saving writes the names of
    // the listed ones (the report's own DataSet keeps its name, as for a
    // dataset that is not found).
    report.DataSets()->Initialize();
    TMemoryStream stream;
    report.SaveToStream(stream);
    EXPECT_FALSE(stream.Bytes().contains("<Datasets"));
  }
}

TEST_F(DataSets, DatabaseBaseAndConnectEvents)
{
  Handlers h;
  TvlxReport report;
  auto* db = new TvlxCustomDatabase(&report);
  EXPECT_FALSE(db->Connected());
  EXPECT_EQ(db->DatabaseName(), QString());
  EXPECT_EQ(db->Params(), nullptr);
  EXPECT_EQ(db->ToString(), QString());
  // The base class has no connection to open, so the request leaves Connected false.
  db->SetConnected(true);
  EXPECT_FALSE(db->Connected());
  // Starts as true so that both outcomes show: without a handler the flag passes through
  // untouched, and with DoConnect attached to the report it comes back false.
  bool connected = true;
  db->DoBeforeConnect(connected);
  EXPECT_TRUE(connected);
  report.SetOnBeforeConnect(TvlxReport::TConnectEvent(&h, &Handlers::DoConnect));
  db->DoBeforeConnect(connected);
  EXPECT_FALSE(connected);
  // No handler for this event is set on the report, so the call just has to return.
  db->DoAfterDisconnect();
  TvlxDBComponents family(nullptr);
  EXPECT_EQ(family.GetDescription(), QString());
}

}  // namespace
