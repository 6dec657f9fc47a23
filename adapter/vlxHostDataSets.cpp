/*
 * Keeps a client dataset that the host fills record by record and offers it to the report through
 * a wrapper dataset. Fields are declared first; the first need for the structure creates the
 * dataset and closes the field list for good. Each new record posts the one before it, and
 * completion posts the last. Meanwhile the wrapper's events go to the host's callback, which can
 * supply further records while the report is already running.
 */
#include "adapter/vlxHostDataSets.h"

#include "adapter/Clasevelmora.h"
#include "core/vlxDBDataset.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "platform/data/DBClient.h"

namespace velmora {

namespace {
// Longest text field; a longer size makes a blob field.
constexpr int MaxStringFieldSize = 32768;
}  // namespace

// The numbers match the type codes of AddField, except that a text field made as a blob for its
// size reads back as 6, not 5.
int vlxBasicTypeOfField(TFieldType FieldType)
{
  switch (FieldType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
      return 1;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return 2;
    case ftDate:
    case ftDateTime:
      return 3;
    case ftBoolean:
      return 4;
    case ftBlob:
      return 6;
    default:
      return 5;
  }
}

TMiDatasets::TMiDatasets(THarbourVL* Owner, const QString& Name, int Index)
    : FName(Name), FIndex(Index), FOwner(Owner)
{
  FClient = new TClientDataSet(nullptr);
  FReportDataSet = new TvlxDBDataset(nullptr);
  FSource = new TDataSource(nullptr);
  FReportDataSet->SetInstanceReport(Owner->Report());
  FReportDataSet->SetDataSet(FClient);
  FSource->SetDataSet(FClient);
  FReportDataSet->SetOnCheckEOF(TvlxCheckEOFEvent(this, &TMiDatasets::CheckEOF));
  FReportDataSet->SetOnClose(TNotifyEvent(this, &TMiDatasets::DoClose));
  FReportDataSet->SetOnFirst(TNotifyEvent(this, &TMiDatasets::DoFirst));
  FReportDataSet->SetOnNext(TNotifyEvent(this, &TMiDatasets::DoNext));
  FReportDataSet->SetOnOpen(TNotifyEvent(this, &TMiDatasets::DoOpen));
  FReportDataSet->SetOnPrior(TNotifyEvent(this, &TMiDatasets::DoPrior));
}

TMiDatasets::~TMiDatasets()
{
  // The report forgets the dataset before it goes.
  if (TvlxReport* report = FOwner->Report()) {
    report->DataSets()->RemoveDataSet(FReportDataSet);
    report->EnabledDataSets()->RemoveDataSet(FReportDataSet);
  }
  delete FSource;
  delete FClient;
  delete FReportDataSet;
}

bool TMiDatasets::AddField(const QString& FieldName, int TypeCode, int Size)
{
  // Once the dataset has been created its fields are fixed, so later additions are refused.
  if (!FStructurePending) return false;
  TFieldDefs& defs = FClient->FieldDefs();
  switch (TypeCode) {
    case 1:
      defs.Add(FieldName, ftLargeint);
      break;
    case 2:
      defs.Add(FieldName, ftFloat);
      break;
    case 3:
      defs.Add(FieldName, ftDateTime);
      break;
    case 4:
      defs.Add(FieldName, ftBoolean);
      break;
    case 5:
      // A size of 32768 still makes a text field; 32769 or a negative size makes a blob.
      if (Size >= 0 && Size <= MaxStringFieldSize)
        defs.Add(FieldName, ftString, Size);
      else
        defs.Add(FieldName, ftBlob);
      break;
    case 6:
      defs.Add(FieldName, ftBlob);
      break;
    default:
      break;
  }
  return true;
}

void TMiDatasets::EnsureStructure()
{
  if (FStructurePending) {
    FStructurePending = false;
    FClient->CreateDataSet();
  }
  if (!FClient->Active()) FClient->Open();
  // A record still being edited is stored before AddRecord appends the next.
  PostPending();
}

void TMiDatasets::AddRecord()
{
  EnsureStructure();
  FClient->Append();
}

void TMiDatasets::PostPending()
{
  if (Editing()) FClient->Post();
}

bool TMiDatasets::Editing() const
{
  return FClient->State() == dsEdit || FClient->State() == dsInsert;
}

void TMiDatasets::SetComplete()
{
  // Without a created dataset there is nothing to complete, and CheckEOF goes on denying the end.
  if (FStructurePending) return;
  FComplete = true;
  PostPending();
}

void TMiDatasets::Empty()
{
  if (FStructurePending) return;
  // An unposted record is dropped, not stored, before the rest is removed.
  if (FClient->State() == dsInsert || FClient->State() == dsEdit) FClient->Cancel();
  FClient->EmptyDataSet();
}

int TMiDatasets::BasicType(const QString& FieldName) const
{
  // The definitions are asked first, as they exist before the dataset is created. An unknown name
  // gives 0, which is no type code.
  if (TFieldDef* def = FClient->FieldDefs().FindDef(FieldName)) return vlxBasicTypeOfField(def->DataType());
  if (TField* field = FClient->FindField(FieldName)) return vlxBasicTypeOfField(field->DataType());
  return 0;
}

void TMiDatasets::CheckEOF(TObject*, bool& Eof)
{
  // While the host is still feeding records, the dataset has not ended.
  if (!FComplete) Eof = false;
}

void TMiDatasets::DoClose(TObject*)
{
  // The host counts datasets from 1, so index 0 is reported as 1. Codes 101 to 105 tell the events
  // apart.
  FOwner->DoCallback(101, FIndex + 1);
}

void TMiDatasets::DoFirst(TObject*)
{
  FOwner->DoCallback(102, FIndex + 1);
}

void TMiDatasets::DoNext(TObject*)
{
  if (!FOwner->Callback()) return;
  // The host may append records on this event and answer non-zero to keep
  // the report on the record it had just reached.
  const TBookmark mark = FClient->GetBookmark();
  if (FOwner->DoCallback(103, FIndex + 1) != 0 && FClient->BookmarkValid(mark)) FClient->GotoBookmark(mark);
}

void TMiDatasets::DoOpen(TObject*)
{
  FOwner->DoCallback(104, FIndex + 1);
}

void TMiDatasets::DoPrior(TObject*)
{
  FOwner->DoCallback(105, FIndex + 1);
}

}  // namespace velmora
