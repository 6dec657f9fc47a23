/*
 * Supplies what concrete report datasets build on: a process-wide registry of live datasets, a
 * record counter with an optional count limit, field aliases, and links from other components to a
 * dataset. A dataset enters the registry in its constructor and leaves it when its destruction
 * begins; look-ups by name filter the registry by the report that asks. First, Next, Prior and Eof
 * share FRecNo and FEof, and without a count limit the base class finds an end only through its
 * end-check handler. The database base class passes its connection events to its report.
 */
#include "core/vlxDataSet.h"

#include <algorithm>

#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "platform/base/Exceptions.h"

namespace velmora {

// FPlaces remembers where a dataset sits in FItems, so Remove needs no scan. Both are changed
// under the same lock, and adding a dataset twice has no effect.
void TvlxGlobalDataSetList::Add(TvlxDataSet* DataSet)
{
  std::lock_guard<std::recursive_mutex> lock(FLock);
  if (FPlaces.count(DataSet)) return;
  FItems.push_back(DataSet);
  FPlaces.emplace(DataSet, std::prev(FItems.end()));
}

void TvlxGlobalDataSetList::Remove(TvlxDataSet* DataSet)
{
  std::lock_guard<std::recursive_mutex> lock(FLock);
  const auto place = FPlaces.find(DataSet);
  if (place == FPlaces.end()) return;
  // Reads the position out of the FPlaces entry, so that entry has to be erased second.
  FItems.erase(place->second);
  FPlaces.erase(place);
}

bool TvlxGlobalDataSetList::Contains(const TvlxDataSet* DataSet)
{
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FPlaces.count(DataSet) != 0;
}

int TvlxGlobalDataSetList::Count()
{
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return int(FItems.size());
}

TvlxGlobalDataSetList& vlxGlobalDataSets()
{
  // Never freed: datasets that outlive the library's shutdown still leave it.
  static auto* list = new TvlxGlobalDataSetList();
  return *list;
}

TvlxDataSet* vlxLookupGlobalDataSet(TvlxDataSet* Fallback, const QString& Name, TComponent* Owner)
{
  if (Name.isEmpty()) return nullptr;
  // Without an owner the registry is not searched at all.
  if (!Owner) return Fallback;
  // Null when the owner is not a report; ServesReport accepts null, so the name alone then
  // decides.
  const auto* report = dynamic_cast<const TvlxReport*>(Owner);
  TvlxDataSet* found = Fallback;
  // The callback returns true to go on and false to stop, so the first match wins; without one,
  // Fallback is returned.
  vlxGlobalDataSets().ForEach([&](TvlxDataSet* ds) {
    if (ds->ComponentState().Contains(csDestroying)) return true;
    if (!SameName(ds->UserName(), Name) || !ds->ServesReport(report)) return true;
    found = ds;
    return false;
  });
  return found;
}

void vlxListGlobalDataSets(TStrings& List, TComponent* Owner)
{
  List.Clear();
  const auto* report = dynamic_cast<const TvlxReport*>(Owner);
  vlxGlobalDataSets().ForEach([&](TvlxDataSet* ds) {
    if (ds->ComponentState().Contains(csDestroying)) return true;
    // Disabled datasets are left out of the list, although vlxLookupGlobalDataSet still finds them
    // by name.
    if (ds->UserName().isEmpty() || !ds->Enabled() || !ds->ServesReport(report)) return true;
    List.AddObject(ds->UserName(), ds);
    return true;
  });
}

// ---------------------------------------------------------------- TvlxDataSet

TvlxDataSet::TvlxDataSet(TComponent* AOwner) : TvlxDialogComponent(AOwner)
{
  vlxGlobalDataSets().Add(this);
}

TvlxDataSet::~TvlxDataSet()
{
  // Free() already left the list and told the components linked to it in
  // BeforeDestruction (before any subclass part was destroyed); a plain
  // delete does both here, while this is still a dataset: a report that
  // lists it recognises it by its class and drops its entries.
  vlxGlobalDataSets().Remove(this);
  inherited::BeforeDestruction();
}

// After Free the destructor repeats the removal, which does nothing for a dataset no longer
// listed.
void TvlxDataSet::BeforeDestruction()
{
  // No look-up may find a dataset whose destruction has begun.
  vlxGlobalDataSets().Remove(this);
  inherited::BeforeDestruction();
}

void TvlxDataSet::SetName(const QString& Value)
{
  inherited::SetName(Value);
  // Only the first non-empty component name becomes the user name: naming the component "Data1"
  // and then "Data2" leaves the user name "Data1".
  if (!Value.isEmpty() && FUserName.isEmpty()) FUserName = Value;
}

void TvlxDataSet::SetUserName(const QString& Value)
{
  // Trimming serves the blank test only; the name is stored with its outer spaces.
  if (Value.trimmed().isEmpty())
    throw EPropertyError(
        vlxResourceText(QStringLiteral("prInvProp"), QStringLiteral("Invalid property value")));
  FUserName = Value;
}

// An explicit binding wins even when its report is gone and the result is null. Otherwise the
// owner counts before Report().
TvlxReport* TvlxDataSet::InstanceReport() const
{
  if (FInstanceBound) return FInstanceReport;
  if (auto* report = dynamic_cast<TvlxReport*>(Owner())) return report;
  return Report();
}

void TvlxDataSet::SetInstanceReport(TvlxReport* Value)
{
  if (FInstanceReport == Value && FInstanceBound) return;
  // The link to the previous report stays: a link serves every reference
  // between two components, and that report may still list this dataset
  // (or be its ReportRef) and has to hear of its end.
  FInstanceReport = Value;
  // Setting null lifts the binding, whereas the end of the bound report clears only the pointer,
  // in Notification. ServesReport tells the two cases apart by this flag.
  FInstanceBound = Value != nullptr;
  if (Value) Value->FreeNotification(this);
}

// A null Report puts no restriction on the look-up, and an unbound dataset without a report of its
// own serves every report.
bool TvlxDataSet::ServesReport(const TvlxReport* Report) const
{
  if (!Report) return true;
  // Bound to an instance that is gone: it serves nobody any more.
  if (FInstanceBound && !FInstanceReport) return false;
  const TvlxReport* own = InstanceReport();
  return !own || own == Report;
}

void TvlxDataSet::Notification(TComponent* AComponent, TOperation Operation)
{
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FInstanceReport) FInstanceReport = nullptr;
  if (Operation == opRemove && AComponent == FReportRef) FReportRef = nullptr;
}

QString TvlxDataSet::DisplayText(const QString&)
{
  return QString();
}

int TvlxDataSet::DisplayWidth(const QString&)
{
  return 10;
}

TvlxFieldType TvlxDataSet::FieldType(const QString&)
{
  return fftNumeric;
}

Variant TvlxDataSet::Value(const QString&)
{
  return Variant::Null();
}

void TvlxDataSet::Open()
{
  if (FOnOpen) FOnOpen(this);
}

void TvlxDataSet::Close()
{
  if (FOnClose) FOnClose(this);
}

void TvlxDataSet::First()
{
  FRecNo = 0;
  FEof = false;
  if (FOnFirst) FOnFirst(this);
}

void TvlxDataSet::Next()
{
  FEof = false;
  ++FRecNo;
  // With a count of 3, the third step takes FRecNo from 2 to 3 and meets the limit: it goes back
  // to 2, the last record's number, FEof marks the end, and OnNext is not fired.
  if (FRangeEnd == reCount && FRecNo >= FRangeEndCount) {
    FRecNo = FRangeEndCount - 1;
    FEof = true;
    return;
  }
  if (FOnNext) FOnNext(this);
}

void TvlxDataSet::Prior()
{
  --FRecNo;
  if (FOnPrior) FOnPrior(this);
}

bool TvlxDataSet::Eof()
{
  // The FRecNo test catches an empty range, as record 0 is already past a count of 0; FEof covers
  // the end met in Next, which put FRecNo back on the last record.
  bool result = FRangeEnd == reCount && (FRecNo >= FRangeEndCount || FEof);
  // The handler receives the computed result and can overrule it either way.
  if (FOnCheckEOF) FOnCheckEOF(this, result);
  return result;
}

TvlxDataSetPosition TvlxDataSet::SavePosition()
{
  TvlxDataSetPosition position;
  position.RecNo = FRecNo;
  // Needed beside the number, since FRecNo at the end of a count range equals that of the last
  // record.
  position.Eof = FEof;
  return position;
}

void TvlxDataSet::RestorePosition(const TvlxDataSetPosition& Position)
{
  FRecNo = Position.RecNo;
  FEof = Position.Eof;
}

bool TvlxDataSet::IsBlobField(const QString&)
{
  return false;
}

bool TvlxDataSet::IsDateTimeField(const QString&)
{
  return false;
}

// Only a range from the first record up to a count has a size known here; 0 also stands for an
// unknown one.
int TvlxDataSet::RecordCount()
{
  return FRangeBegin == rbFirst && FRangeEnd == reCount ? FRangeEndCount : 0;
}

void TvlxDataSet::AssignBlobTo(const QString&, TObject*) {}

void TvlxDataSet::GetFieldList(TStrings&) {}

// Asks the virtual GetFieldList anew on each call, so a subclass that fills the list needs no
// override of its own here.
bool TvlxDataSet::HasField(const QString& FieldName)
{
  TStringList list;
  GetFieldList(list);
  for (int i = 0; i < list.Count(); ++i)
    if (SameName(list.Strings(i), FieldName)) return true;
  return false;
}

// ---------------------------------------------------------------- TvlxUserDataSet

TvlxUserDataSet::TvlxUserDataSet(TComponent* AOwner) : TvlxDataSet(AOwner), FFields(new TStringList()) {}

TvlxUserDataSet::~TvlxUserDataSet()
{
  FFields->Free();
}

Variant TvlxUserDataSet::Value(const QString& FieldName)
{
  Variant result = Variant::Null();
  // Both handlers work on one result, so the second sees the first one's value and may replace it.
  if (FOnGetValue) FOnGetValue(FieldName, result);
  if (FOnNewGetValue) FOnNewGetValue(this, FieldName, result);
  return result;
}

// Unlike in Value, each handler starts from Null here, and with both assigned the text of the
// second one stands.
QString TvlxUserDataSet::DisplayText(const QString& FieldName)
{
  QString result;
  if (FOnGetValue) {
    Variant v = Variant::Null();
    FOnGetValue(FieldName, v);
    result = VarToStr(v);
  }
  if (FOnNewGetValue) {
    Variant v = Variant::Null();
    FOnNewGetValue(this, FieldName, v);
    result = VarToStr(v);
  }
  return result;
}

int TvlxUserDataSet::FieldsCount()
{
  return FFields->Count();
}

void TvlxUserDataSet::GetFieldList(TStrings& List)
{
  List.Assign(FFields);
}

// ---------------------------------------------------------------- TvlxCustomDBDataSet

namespace {

TStringList* NewFieldList()
{
  auto* list = new TStringList();
  // Sorting lets IndexOf search by halves, and a name added twice keeps a single entry.
  list->SetSorted(true);
  list->SetDuplicates(dupIgnore);
  return list;
}

}  // namespace

TvlxCustomDBDataSet::TvlxCustomDBDataSet(TComponent* AOwner)
    : TvlxDataSet(AOwner), FFields(NewFieldList()), FAliases(new TStringList())
{
}

TvlxCustomDBDataSet::~TvlxCustomDBDataSet()
{
  FFields->Free();
  FAliases->Free();
}

// Report name to platform name: with the line "CUST_NO=Customer", "Customer" gives "CUST_NO". The
// first matching line wins, and a name without one comes back unchanged.
QString TvlxCustomDBDataSet::ConvertAlias(const QString& FieldName) const
{
  for (int i = 0; i < FAliases->Count(); ++i) {
    const QString line = FAliases->Strings(i);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq >= 0 && SameName(QStringView(line).mid(eq + 1), FieldName)) return line.left(eq);
  }
  return FieldName;
}

// The reverse of ConvertAlias: "CUST_NO" gives "Customer".
QString TvlxCustomDBDataSet::GetAlias(const QString& FieldName) const
{
  for (int i = 0; i < FAliases->Count(); ++i) {
    const QString line = FAliases->Strings(i);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq >= 0 && SameName(QStringView(line).left(eq), FieldName)) return line.mid(eq + 1);
  }
  return FieldName;
}

// Counts what GetFieldList yields, so fields the subclass hides are not included.
int TvlxCustomDBDataSet::FieldsCount()
{
  TStringList list;
  GetFieldList(list);
  return list.Count();
}

// ---------------------------------------------------------------- TvlxDataSetLink

TvlxDataSetLink::~TvlxDataSetLink()
{
  if (FDataSet) FDataSet->RemoveFreeNotification(FHolder);
}

// Moves the holder's free notification along with the pointer, so that the holder hears of the
// dataset's end and can pass it to Removed.
void TvlxDataSetLink::Bind(TvlxDataSet* Value)
{
  if (Value == FDataSet) return;
  if (FDataSet) FDataSet->RemoveFreeNotification(FHolder);
  FDataSet = Value;
  if (Value) Value->FreeNotification(FHolder);
}

void TvlxDataSetLink::SetDataSet(TvlxDataSet* Value)
{
  Bind(Value);
  FName = Value ? Value->UserName() : QString();
}

// A live dataset answers with its current user name, so renaming it shows at once; FName serves
// only while no dataset is bound.
QString TvlxDataSetLink::Name() const
{
  return FDataSet ? FDataSet->UserName() : FName;
}

void TvlxDataSetLink::SetName(const QString& Value)
{
  // Kept whether or not a dataset is found, so an unresolved name is not lost.
  FName = Value;
  Bind(FHolder->FindDataSet(FDataSet, Value));
}

void TvlxDataSetLink::Removed(TComponent* AComponent)
{
  // Only the pointer goes; FName still holds the name last set.
  if (AComponent && AComponent == FDataSet) FDataSet = nullptr;
}

// ---------------------------------------------------------------- TvlxCustomDatabase

TvlxCustomDatabase::TvlxCustomDatabase(TComponent* AOwner) : TvlxDialogComponent(AOwner) {}

TvlxCustomDatabase::~TvlxCustomDatabase() = default;

namespace {

// Falls back to the owner when Report() gives none; the result is null when the owner is no report
// either.
TvlxReport* ReportOf(const TvlxComponent* Component)
{
  if (TvlxReport* report = Component->Report()) return report;
  return dynamic_cast<TvlxReport*>(Component->Owner());
}

}  // namespace

void TvlxCustomDatabase::DoBeforeConnect(bool& AConnected)
{
  TvlxReport* report = ReportOf(this);
  // AConnected is handed on by reference, so the report's handler can change it for the caller;
  // without a handler it stays as it was.
  if (report && report->OnBeforeConnect()) report->OnBeforeConnect()(this, AConnected);
}

void TvlxCustomDatabase::DoAfterDisconnect()
{
  TvlxReport* report = ReportOf(this);
  if (report && report->OnAfterDisconnect()) report->OnAfterDisconnect()(this);
}

}  // namespace velmora
