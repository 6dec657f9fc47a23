// Report instances of the host adapter: the slot table, the filters each
// instance creates and frees, the names of its objects, and the report
// events that reach the host with the cargo set before the call.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "adapter/Clasevelmora.h"
#include "core/vlxClass.h"
#include "core/vlxContracts.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "script/zs_iinterpreter.h"
#include "velmora.h"

using namespace velmora;

namespace {

// Checks what Init sets up and Destroy takes down by comparing the shared slot table and filter
// registry before and after, then fires the report's events by hand and looks at what the host
// receives. Record is a plain callback, so it reads the cargo through InstanceCurrent, logs it
// with the event, and replies with Answer. These are globals, so the tests that use them put
// InstanceCurrent back to null and Answer back to 0.
std::vector<TvlxCustomExportFilter*> RegisteredFilters()
{
  std::vector<TvlxCustomExportFilter*> filters;
  TvlxExportFilterCollection* registry = vlxExportFilterRegistry();
  for (int i = 0; i < registry->Count(); ++i)
    filters.push_back(registry->GetItem(i)->Filter);
  return filters;
}

struct InstanceSent {
  int Event, Param;
  QString Cargo;
  bool operator==(const InstanceSent&) const = default;
};
std::vector<InstanceSent> InstanceLog;
VlInstance* InstanceCurrent = nullptr;
int Answer = 0;

// The first GetCargoC call only measures the text and the second fills the buffer. A nonzero
// Answer is also stored as the integer cargo, from which the report takes the value.
int32_t Record(int32_t, int32_t event, int32_t param)
{
  QByteArray text(GetCargoC(InstanceCurrent, nullptr), '\0');
  GetCargoC(InstanceCurrent, text.data());
  InstanceLog.push_back({event, param, QString::fromUtf8(text)});
  if (Answer) SetCargoNI(InstanceCurrent, Answer);
  return Answer;
}

}  // namespace

TEST(Instance, TableSlotsAndFilterRegistry)
{
  // The first number past the table and a negative one are both refused.
  EXPECT_EQ(Init(nullptr, vlxInstanceSlots, 1), nullptr);
  EXPECT_EQ(Init(nullptr, -5, 1), nullptr);
  const auto before = RegisteredFilters();

  VlInstance* vl = Init(nullptr, 9999, 1);
  ASSERT_NE(vl, nullptr);
  auto* self = reinterpret_cast<THarbourVL*>(vl);
  EXPECT_EQ(vlxInstanceInSlot(9999), self);
  EXPECT_TRUE(vlxHostIsGUI());
  EXPECT_EQ(self->Handle(), 9999);
  EXPECT_EQ(self->UserData(), 9999);
  EXPECT_EQ(self->Category(), QStringLiteral("From user"));
  EXPECT_EQ(self->Report()->Name(), QStringLiteral("Report"));
  EXPECT_EQ(self->Script()->SyntaxType(), QStringLiteral("PascalScript"));
  EXPECT_TRUE(self->NamedObjects().contains("PDFEXPORT"));
  EXPECT_TRUE(self->NamedObjects().contains("BIFFEXPORT"));
  EXPECT_FALSE(self->NamedObjects().contains("MEMO1"));
  EXPECT_EQ(self->NamedObjects().size(), 23);

  // The second instance's filters follow the first's in the registry.
  VlInstance* second = Init(nullptr, 3, 0);
  auto* other = reinterpret_cast<THarbourVL*>(second);
  // The flag is shared by the instances and follows the latest Init: the 0 given for the second
  // turns it off while the first still lives.
  EXPECT_FALSE(vlxHostIsGUI());
  auto expected = before;
  for (THarbourVL* instance : {self, other})
    for (int i = 0; i < vlxInstanceFilterCount; ++i)
      if (instance->Filter(i)) expected.push_back(instance->Filter(i));
  EXPECT_EQ(RegisteredFilters(), expected);
  ASSERT_NE(self->Filter(0), nullptr);
  EXPECT_EQ(self->Filter(0)->ClassName(), QStringLiteral("TvlxPDFExport"));
  EXPECT_NE(self->Filter(0), other->Filter(0));

  EXPECT_EQ(Destroy(vl), 1);
  EXPECT_EQ(vlxInstanceInSlot(9999), nullptr);
  EXPECT_EQ(vlxInstanceInSlot(3), other);
  EXPECT_EQ(SetCargoNI(second, 5), 1);
  EXPECT_EQ(Destroy(second), 1);
  // Compares pointers and order, so a filter left registered after its instance was destroyed
  // would show here.
  EXPECT_EQ(RegisteredFilters(), before);
}

TEST(Instance, AReusedHandleKeepsTheEarlierInstanceUsable)
{
  VlInstance* first = Init(nullptr, 40, 0);
  // Takes over slot 40, so the first instance is no longer found by number but still accepts calls
  // through its pointer.
  VlInstance* second = Init(nullptr, 40, 0);
  EXPECT_EQ(vlxInstanceInSlot(40), reinterpret_cast<THarbourVL*>(second));
  EXPECT_EQ(SetCargoNI(first, 1), 1);
  EXPECT_EQ(Destroy(first), 1);
  // Destroying the first must not empty the slot, which by now belongs to the second.
  EXPECT_EQ(vlxInstanceInSlot(40), reinterpret_cast<THarbourVL*>(second));
  EXPECT_EQ(Destroy(second), 1);
  EXPECT_EQ(vlxInstanceInSlot(40), nullptr);
}

TEST(Instance, ReportEventsReachTheHostWithTheirCargo)
{
  InstanceCurrent = Init(Record, 12, 0);
  ASSERT_NE(InstanceCurrent, nullptr);
  TvlxReport* report = reinterpret_cast<THarbourVL*>(InstanceCurrent)->Report();
  TvlxReportComponent memo(nullptr);
  memo.SetName(QStringLiteral("Memo1"));
  struct Case {
    std::function<void()> Fire;
    InstanceSent Expected;
  };
  SetCargoC(InstanceCurrent, "before");
  bool connected = true;
  // The order matters, because the cargo carries over from case to case. Events with parameter 0
  // leave it alone, so event 2 still shows the Memo1 of event 1, and event 17 shows the 0;0 of
  // event 15. Progress events write the kind and the value: ptExporting with 3 gives 1;3.
  const Case cases[] = {
      {[&] { report->OnAfterPrint(&memo); }, {1, 5, "Memo1"}},
      {[&] { report->OnAfterPrintReport(report); }, {2, 0, "Memo1"}},
      {[&] { report->OnBeforeConnect()(&memo, connected); }, {3, 5, "Memo1"}},
      {[&] { report->OnBeforePrint(&memo); }, {4, 5, "Memo1"}},
      {[&] { report->OnBeginDoc(report); }, {5, 0, "Memo1"}},
      {[&] { report->OnEndDoc(report); }, {7, 0, "Memo1"}},
      {[&] { report->OnPreview(report); }, {10, 0, "Memo1"}},
      {[&] { report->OnPrintReport(report); }, {12, 0, "Memo1"}},
      {[&] { report->OnProgress(report, ptExporting, 3); }, {13, 5, "1;3"}},
      {[&] { report->OnProgressStop(report, ptPrinting, 9); }, {14, 5, "2;9"}},
      {[&] { report->OnProgressStart(report, ptRunning, 0); }, {15, 5, "0;0"}},
      {[&] { report->OnClosePreview(report); }, {17, 0, "0;0"}},
      {[&] { report->OnPrintPage(&memo, 2); }, {11, 1, "2"}},
  };
  for (const Case& c : cases) {
    InstanceLog.clear();
    c.Fire();
    // Fatal, since the next line reads the first entry.
    ASSERT_EQ(InstanceLog.size(), 1u);
    EXPECT_EQ(InstanceLog[0], c.Expected) << c.Expected.Event;
  }
  Destroy(InstanceCurrent);
  InstanceCurrent = nullptr;
}

TEST(Instance, TheHostSuppliesValuesOnRequest)
{
  InstanceCurrent = Init(Record, 13, 0);
  TvlxReport* report = reinterpret_cast<THarbourVL*>(InstanceCurrent)->Report();
  Variant value;
  InstanceLog.clear();
  Answer = 0;
  EXPECT_FALSE(report->ResolveValue(QStringLiteral("HOSTVALUE"), value));
  ASSERT_FALSE(InstanceLog.empty());
  // The name asked for travels in the cargo. Only the first entry is compared, so further requests
  // would not fail the test.
  EXPECT_EQ(InstanceLog[0], (InstanceSent{8, 5, "HOSTVALUE"}));
  // The same request now succeeds, as the callback answers with something other than zero.
  Answer = 42;
  ASSERT_TRUE(report->ResolveValue(QStringLiteral("HOSTVALUE"), value));
  EXPECT_EQ(value.AsInteger(), 42);
  Answer = 0;
  Destroy(InstanceCurrent);
  InstanceCurrent = nullptr;

  // Without a callback nothing is sent and the cargo stays.
  VlInstance* silent = Init(nullptr, 14, 0);
  SetCargoC(silent, "kept");
  reinterpret_cast<THarbourVL*>(silent)->Report()->OnBeginDoc(nullptr);
  // The length of the kept text without a terminator: 4 for kept.
  EXPECT_EQ(GetCargoC(silent, nullptr), 4);
  Destroy(silent);
}
