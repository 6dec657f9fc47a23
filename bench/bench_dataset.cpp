// The in-memory client dataset's speed at what the host adapter does most:
// appending 100,000 records of five fields (integer, string, float, date,
// Boolean) one at a time, then walking them once.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>

#include "platform/data/DBClient.h"

using namespace velmora;

// Runs two independent measurements. Fields are defined before CreateDataSet and looked up after
// it, and building the master-detail data stays outside the second timing.
int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  constexpr int kRecords = 100000;
  auto* ds = new TClientDataSet();
  ds->FieldDefs().Add(QStringLiteral("ID"), ftLargeint);
  ds->FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
  ds->FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
  ds->FieldDefs().Add(QStringLiteral("DUE"), ftDateTime);
  ds->FieldDefs().Add(QStringLiteral("PAID"), ftBoolean);
  ds->CreateDataSet();
  // The five fields are looked up once, before the clock starts, so the append loop measures
  // setting values and posting, not searching by name.
  TField* id = ds->FieldByName(QStringLiteral("ID"));
  TField* name = ds->FieldByName(QStringLiteral("NAME"));
  TField* amount = ds->FieldByName(QStringLiteral("AMOUNT"));
  TField* due = ds->FieldByName(QStringLiteral("DUE"));
  TField* paid = ds->FieldByName(QStringLiteral("PAID"));

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRecords; ++i) {
    ds->Append();
    id->SetAsLargeInt(i);
    name->SetAsString(QStringLiteral("Customer %1").arg(i));
    amount->SetAsFloat(i * 1.25);
    // Due dates cycle through 365 whole days, 45000 to 45364, so values repeat every 365 records.
    due->SetAsDateTime(45000 + i % 365);
    paid->SetAsBoolean(i % 2 == 0);
    ds->Post();
  }
  const auto appended = std::chrono::steady_clock::now();
  // Adding up AMOUNT makes the walk read a field in each record. A complete walk gives 1.25 * (0 +
  // ... + 99999) = 6249937500, which a double holds exactly, so another checksum means lost or
  // repeated records.
  double sum = 0;
  for (ds->First(); !ds->Eof(); ds->Next())
    sum += amount->AsFloat();
  const auto walked = std::chrono::steady_clock::now();

  const double appendSec = std::chrono::duration<double>(appended - start).count();
  const double walkSec = std::chrono::duration<double>(walked - appended).count();
  std::printf("client dataset: %d records of 5 fields appended in %.3f s (%.0f records/s)\n",
              ds->RecordCount(), appendSec, kRecords / appendSec);
  std::printf("client dataset: walked in %.3f s (checksum %.0f)\n", walkSec, sum);
  ds->Free();

  // Master-detail: 10,000 masters with 10 details each, every master's
  // details walked once (the detail's range follows each master move).
  constexpr int kMasters = 10000;
  auto* master = new TClientDataSet();
  master->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
  master->CreateDataSet();
  for (int i = 0; i < kMasters; ++i) {
    master->Append();
    master->FieldByName(QStringLiteral("ID"))->SetAsInteger(i);
    master->Post();
  }
  auto* source = new TDataSource();
  source->SetDataSet(master);
  auto* detail = new TClientDataSet();
  detail->FieldDefs().Add(QStringLiteral("MASTER"), ftInteger);
  detail->FieldDefs().Add(QStringLiteral("LINE"), ftInteger);
  detail->CreateDataSet();
  for (int i = 0; i < kMasters * 10; ++i) {
    detail->Append();
    // 7919 shares no factor with 10000, so each block of 10,000 records hits each master once,
    // giving ten details per master. Neighbours are scattered: i = 0, 1, 2 give masters 0, 7919,
    // 5838. The largest product, 99999 * 7919 = 791892081, still fits an int.
    detail->FieldByName(QStringLiteral("MASTER"))->SetAsInteger((i * 7919) % kMasters);
    detail->FieldByName(QStringLiteral("LINE"))->SetAsInteger(i);
    detail->Post();
  }
  // MASTER comes first in the index because it is matched with the master's ID; LINE then orders
  // the details within one master.
  detail->SetIndexFieldNames(QStringLiteral("MASTER;LINE"));
  detail->SetMasterFields(QStringLiteral("ID"));
  // Taken before the link is made, so the cost of attaching the master source counts, while
  // feeding and setting the index do not.
  const auto linkStart = std::chrono::steady_clock::now();
  detail->SetMasterSource(source);
  // With ten details per master the count should reach 100,000; a different number means the range
  // did not follow the master.
  long long lines = 0;
  for (master->First(); !master->Eof(); master->Next())
    for (detail->First(); !detail->Eof(); detail->Next())
      ++lines;
  const double linkSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - linkStart).count();
  std::printf("master-detail: %d masters, %lld detail records walked in %.3f s\n", kMasters, lines, linkSec);
  // Freed from the dependent end: the detail refers to the source, and the source to the master.
  detail->Free();
  source->Free();
  master->Free();
  return 0;
}
