/*
 * Drives a platform dataset for a report. Initialize hooks the dataset's open and close events;
 * Open opens it, builds the field map and bookmarks the current record when a range needs it;
 * Finalize puts the handlers back. Navigation and value reads call OpenIfNeeded first, so data
 * closed in between is opened again on demand, with FInitialized as the shared flag. FDS is the
 * hooked dataset, which a changed binding does not move by itself. Values are found through
 * Mapped, a cache over FFields, while type and width queries ask the platform dataset directly.
 */
#include "core/vlxDBDataset.h"

#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxWideStrings.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

QString FieldNotFoundText()
{
  return vlxResourceText(QStringLiteral("dbFldNotFound"), QStringLiteral("Field not found:"));
}

bool IsWideField(const TField* Field)
{
  const TFieldType type = Field->DataType();
  return type == ftWideString || type == ftFixedWideChar || type == ftWideMemo;
}

}  // namespace

TvlxDBDataset::TvlxDBDataset(TComponent* AOwner) : TvlxCustomDBDataSet(AOwner) {}

TvlxDBDataset::~TvlxDBDataset()
{
  // A platform dataset that outlives us must not keep handlers bound to us.
  Unhook();
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  if (FDataSource) FDataSource->RemoveFreeNotification(this);
}

// The Stored condition of DataSet and DataSource: true only for a dataset that Report() places in
// no report.
bool TvlxDBDataset::IsBindingStored() const
{
  return Report() == nullptr;
}

void TvlxDBDataset::SetDataSet(TDataSet* Value)
{
  if (FDataSet && FDataSet != Value) FDataSet->RemoveFreeNotification(this);
  if (FDataSource) {
    FDataSource->RemoveFreeNotification(this);
    FDataSource = nullptr;
  }
  FDataSet = Value;
  if (FDataSet) FDataSet->FreeNotification(this);
}

void TvlxDBDataset::SetDataSource(TDataSource* Value)
{
  if (FDataSource && FDataSource != Value) FDataSource->RemoveFreeNotification(this);
  if (FDataSet) {
    FDataSet->RemoveFreeNotification(this);
    FDataSet = nullptr;
  }
  FDataSource = Value;
  if (FDataSource) FDataSource->FreeNotification(this);
}

TDataSet* TvlxDBDataset::GetDataSet() const
{
  if (FDataSet) return FDataSet;
  if (FDataSource) return FDataSource->DataSet();
  return nullptr;
}

void TvlxDBDataset::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomDBDataSet::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  if (AComponent == FDS) {
    // The hooked dataset is going: its handlers go with it.
    FDS = nullptr;
    FSaveOpenEvent = nullptr;
    FSaveCloseEvent = nullptr;
    FBookmark.clear();
    FInitialized = false;
    ClearFieldMap();
  }
  // Not an else branch: the hooked dataset is often the bound one too, and both pointers have to
  // be dropped.
  if (AComponent == FDataSet) FDataSet = nullptr;
  if (AComponent == FDataSource) FDataSource = nullptr;
}

// Puts our handlers into the platform dataset's two events and keeps those found there. DataSet
// must not be null; hooking the same dataset again changes nothing.
void TvlxDBDataset::Hook(TDataSet* DataSet)
{
  if (FDS == DataSet) return;
  Unhook();
  FDS = DataSet;
  FDS->FreeNotification(this);
  const TDataSetNotifyEvent ownOpen(this, &TvlxDBDataset::DataSetAfterOpen);
  const TDataSetNotifyEvent ownClose(this, &TvlxDBDataset::DataSetBeforeClose);
  // A handler that is already ours is saved as empty, otherwise our handler would call itself
  // through the saved event without end.
  FSaveOpenEvent = FDS->AfterOpen == ownOpen ? TDataSetNotifyEvent() : FDS->AfterOpen;
  FSaveCloseEvent = FDS->BeforeClose == ownClose ? TDataSetNotifyEvent() : FDS->BeforeClose;
  FDS->AfterOpen = ownOpen;
  FDS->BeforeClose = ownClose;
}

void TvlxDBDataset::Unhook()
{
  if (!FDS) return;
  // Put back only what is still ours; a handler set since then stays.
  if (FDS->AfterOpen == TDataSetNotifyEvent(this, &TvlxDBDataset::DataSetAfterOpen))
    FDS->AfterOpen = FSaveOpenEvent;
  if (FDS->BeforeClose == TDataSetNotifyEvent(this, &TvlxDBDataset::DataSetBeforeClose))
    FDS->BeforeClose = FSaveCloseEvent;
  // The bound dataset keeps its notification, because FDataSet still has to be cleared when that
  // dataset is destroyed.
  if (FDS != FDataSet) FDS->RemoveFreeNotification(this);
  FSaveOpenEvent = nullptr;
  FSaveCloseEvent = nullptr;
  FDS = nullptr;
}

void TvlxDBDataset::Initialize()
{
  TDataSet* ds = GetDataSet();
  if (!ds)
    throw Exception(Format(
        vlxResourceText(QStringLiteral("dbNotConn"), QStringLiteral("DataSet %s is not connected to data")),
        {Name()}));
  Hook(ds);
  FRangeEof = false;
  // The next access goes through Open even when the platform dataset is already active, since the
  // field map and the bookmark are made there.
  FInitialized = false;
}

void TvlxDBDataset::Open()
{
  if (FInitialized) return;
  // Covers a first use without Initialize and a binding that changed since the last hook.
  if (!FDS || FDS != GetDataSet()) Initialize();
  // Set before the platform opens: code run by the opening may read this dataset, and OpenIfNeeded
  // would otherwise enter Open again.
  FInitialized = true;
  {
    // While this is set, DataSetAfterOpen keeps the event from the host's handler. The failure
    // path clears it as well, or later openings by the host would go unreported.
    FOwnOpen = true;
    try {
      FDS->Open();
    } catch (...) {
      FOwnOpen = false;
      FInitialized = false;
      throw;
    }
    FOwnOpen = false;
  }
  // A dataset that was already open need not fire AfterOpen, so the map is built by hand here. The
  // null argument keeps the host's handler from running.
  DataSetAfterOpen(nullptr);
  // Taken now, before First moves the cursor away from the host's record. Ranges not tied to the
  // current record have an empty bookmark, which Next and Finalize test for.
  if (RangeBegin() == rbCurrent || RangeEnd() == reCurrent)
    FBookmark = FDS->GetBookmark();
  else
    FBookmark.clear();
  TvlxCustomDBDataSet::Open();
}

void TvlxDBDataset::Close()
{
  TvlxCustomDBDataSet::Close();
  // Null drops our state without calling the host's handler; when the platform dataset then
  // closes, its own BeforeClose event reaches the host through ours.
  DataSetBeforeClose(nullptr);
  if (FDS) FDS->Close();
}

void TvlxDBDataset::OpenIfNeeded()
{
  if (!FInitialized) Open();
}

void TvlxDBDataset::First()
{
  OpenIfNeeded();
  // A bookmark that is no longer valid falls back to the first record.
  if (RangeBegin() == rbCurrent && FDS->BookmarkValid(FBookmark))
    FDS->GotoBookmark(FBookmark);
  else
    FDS->First();
  FRangeEof = false;
  TvlxCustomDBDataSet::First();
}

void TvlxDBDataset::Next()
{
  OpenIfNeeded();
  FRangeEof = false;
  // The bookmarked record is the last of the range. With the bookmark on record 3 of 10 and a
  // start at record 1, two steps reach record 3 and the third only raises FRangeEof, so records 1
  // to 3 are delivered and the cursor stays on 3.
  if (RangeEnd() == reCurrent && !FBookmark.isEmpty() &&
      FDS->CompareBookmarks(FDS->GetBookmark(), FBookmark) == 0) {
    FRangeEof = true;
    return;
  }
  FDS->Next();
  TvlxCustomDBDataSet::Next();
}

void TvlxDBDataset::Prior()
{
  OpenIfNeeded();
  FDS->Prior();
  TvlxCustomDBDataSet::Prior();
}

bool TvlxDBDataset::Eof()
{
  OpenIfNeeded();
  // Evaluated before the other two tests and not inside the || chain, so the base class's end
  // check runs on every call, even when the platform dataset is already at its end.
  const bool contract = TvlxCustomDBDataSet::Eof();
  return contract || FDS->Eof() || FRangeEof;
}

TvlxDataSetPosition TvlxDBDataset::SavePosition()
{
  TvlxDataSetPosition position = TvlxCustomDBDataSet::SavePosition();
  // Only open data has a cursor to record. RestorePosition moves the platform cursor only when
  // Saved is set.
  if (FInitialized && FDS && FDS->Active()) {
    position.Saved = true;
    position.Bookmark = FDS->GetBookmark();
    position.PlatformEof = FDS->Eof();
    position.RangeEof = FRangeEof;
  }
  return position;
}

void TvlxDBDataset::RestorePosition(const TvlxDataSetPosition& Position)
{
  TvlxCustomDBDataSet::RestorePosition(Position);
  if (!Position.Saved || !FDS || !FDS->Active()) return;
  if (!Position.Bookmark.isEmpty() && FDS->BookmarkValid(Position.Bookmark))
    FDS->GotoBookmark(Position.Bookmark);
  // Past the last record: stepping on from it sets the end flag again.
  if (Position.PlatformEof) {
    FDS->Last();
    FDS->Next();
  }
  FRangeEof = Position.RangeEof;
}

void TvlxDBDataset::Finalize()
{
  if (FDS) {
    // Returns the host's cursor to the record it was on at opening. Other ranges took no bookmark,
    // so their cursor stays where the report left it.
    if (!FBookmark.isEmpty() && FDS->Active() && FDS->BookmarkValid(FBookmark)) FDS->GotoBookmark(FBookmark);
    FBookmark.clear();
    // Has to come before Unhook, which sets FDS to null. Our BeforeClose handler is still in place
    // here and passes the event on to the host.
    if (CloseDataSource()) FDS->Close();
    Unhook();
  }
  FInitialized = false;
}

void TvlxDBDataset::GetFieldList(TStrings& List)
{
  List.Clear();
  TStringList* aliases = FieldAliases();
  // With aliases present the list comes from them alone: "CUST_NO=Customer" gives "Customer",
  // "-CUST_NO=Customer" gives nothing, and a line without "=" or a leading "-" gives an empty
  // name.
  if (aliases->Count() > 0) {
    for (int i = 0; i < aliases->Count(); ++i) {
      const QString line = aliases->Strings(i);
      const int eq = line.indexOf(QLatin1Char('='));
      const QString field = eq < 0 ? line : line.left(eq);
      if (field.startsWith(QLatin1Char('-'))) continue;
      List.Add(eq < 0 ? QString() : line.mid(eq + 1));
    }
    return;
  }
  TDataSet* ds = FDS ? FDS : GetDataSet();
  if (!ds) return;
  try {
    TStringList names;
    ds->GetFieldNames(names);
    for (int i = 0; i < names.Count(); ++i)
      List.Add(names.Strings(i));
    for (int i = 0; i < ds->AggFields().Count(); ++i)
      List.Add(ds->AggFields()[i]->FieldName());
  } catch (const Exception&) {
    // Listing fields of a source that cannot tell them gives what it gave.
  }
}

// Rebuilds FFields as report name to platform field, with null where the platform has no such
// field. Runs as the platform's event, with DataSet set, and by hand from Open, with null.
void TvlxDBDataset::DataSetAfterOpen(TDataSet* DataSet)
{
  ClearFieldMap();
  TStringList names;
  GetFieldList(names);
  for (int i = 0; i < names.Count(); ++i) {
    const QString name = names.Strings(i);
    TField* field = FDS ? FDS->FindField(ConvertAlias(name)) : nullptr;
    // FFields is sorted, so the field belongs at the index Add returns, not at i.
    const int index = FFields->Add(name);
    FFields->SetObjects(index, field);
  }
  if (DataSet && !FOwnOpen && FSaveOpenEvent) FSaveOpenEvent(DataSet);
}

void TvlxDBDataset::DataSetBeforeClose(TDataSet* DataSet)
{
  // The host's handler runs first, while the bookmark and the field map are still intact.
  if (DataSet && FSaveCloseEvent) FSaveCloseEvent(DataSet);
  FBookmark.clear();
  FInitialized = false;
  // The platform frees the fields it made at opening: the map lets go of them.
  ClearFieldMap();
}

// FMapped holds copies of the field pointers in FFields, so emptying one without the other would
// lead Value to fields already freed.
void TvlxDBDataset::ClearFieldMap()
{
  if (FFields) FFields->Clear();
  FMapped.clear();
}

// Searches the remembered names first, by exact spelling, and only then the field map. The
// returned pointer holds only until the next call, because adding an entry may move or clear the
// others.
const TvlxDBDataset::TMapped* TvlxDBDataset::Mapped(const QString& FieldName) const
{
  for (const TMapped& mapped : FMapped)
    if (mapped.Name == FieldName) return &mapped;
  const int index = FFields->IndexOf(FieldName);
  // A missing name is not remembered, so it is looked up again each time.
  if (index < 0) return nullptr;
  // Null when the name is listed but the platform dataset has no field for it; such an entry is
  // remembered too, as Plain.
  auto* field = static_cast<TField*>(FFields->Objects(index));
  TRead read = TRead::Plain;
  if (field && field->InheritsFrom(TFMTBCDField::StaticClass()))
    read = TRead::FMTBCD;
  else if (field && field->InheritsFrom(TLargeintField::StaticClass()))
    read = TRead::Largeint;
  else if (field && field->InheritsFrom(TSQLTimeStampField::StaticClass()))
    read = TRead::TimeStamp;
  else if (field && field->IsBlob())
    read = IsWideField(field) ? TRead::WideBlob : TRead::Blob;
  // Names made up on the fly (a script's) do not pile up.
  if (FMapped.size() >= 256) FMapped.clear();
  FMapped.push_back({FieldName, field, read});
  return &FMapped.back();
}

// Found tells a name absent from the map (false) from a listed name without a platform field
// (true, with a null result).
TField* TvlxDBDataset::MappedField(const QString& FieldName, bool& Found) const
{
  const TMapped* mapped = Mapped(FieldName);
  Found = mapped != nullptr;
  return mapped ? mapped->Field : nullptr;
}

// The text is returned as well as logged: DisplayText prints it in place of the value, while Value
// ignores it and gives Null.
QString TvlxDBDataset::FieldNotFound(const QString& FieldName)
{
  const QString text = FieldNotFoundText() + QLatin1Char(' ') + UserName() + QStringLiteral(".\"") +
                       FieldName + QLatin1Char('"');
  TvlxReport* report = ReportRef() ? ReportRef() : Report();
  if (report) report->Errors()->Add(report->CurObject() + QStringLiteral(": ") + text);
  return text;
}

Variant TvlxDBDataset::Value(const QString& FieldName)
{
  OpenIfNeeded();
  const TMapped* mapped = Mapped(FieldName);
  TField* field = mapped ? mapped->Field : nullptr;
  // Reached both for an unknown name and for a listed name without a field.
  if (!field) {
    FieldNotFound(FieldName);
    return Variant::Null();
  }
  switch (mapped->Read) {
    case TRead::FMTBCD:
      // The typed branches test for null themselves, so an empty field reaches the report as Null
      // and not as whatever the typed accessor makes of it.
      if (field->IsNull()) return Variant::Null();
      return FBCDToCurrency ? Variant(field->AsCurrency()) : Variant(field->AsFloat());
    case TRead::Largeint:
      if (field->IsNull()) return Variant::Null();
      return Variant(static_cast<long long>(field->AsLargeInt()));
    case TRead::TimeStamp:
      if (field->IsNull()) return Variant::Null();
      return Variant::FromDate(field->AsDateTime());
    case TRead::WideBlob:
      return Variant(field->AsWideString());
    case TRead::Blob:
      return Variant::FromAnsiString(field->AsString());
    case TRead::Plain:
      break;
  }
  return field->Value();
}

QString TvlxDBDataset::DisplayText(const QString& FieldName)
{
  // Without a platform dataset the reference text stands in (the designer
  // shows it); with one, the data opens first.
  if (GetDataSet()) OpenIfNeeded();
  if (!FDS || !FDS->Active()) return UserName() + QStringLiteral(".\"") + FieldName + QLatin1Char('"');
  // With an empty map the name goes to the platform dataset as it stands, without alias
  // conversion.
  if (FFields->Count() == 0) return FDS->FieldByName(FieldName)->DisplayText();
  bool found = false;
  TField* field = MappedField(FieldName, found);
  if (!field) return FieldNotFound(FieldName);
  // Wide strings are shown as their plain value, not through the field's display text.
  if (field->InheritsFrom(TWideStringField::StaticClass())) return field->AsWideString();
  return field->DisplayText();
}

TFieldDef* TvlxDBDataset::FindFieldDef(const QString& FieldName)
{
  TDataSet* ds = FDS ? FDS : GetDataSet();
  if (!ds) return nullptr;
  const QString name = ConvertAlias(FieldName);
  // The definitions already known are tried first, which spares the update in the usual case.
  if (TFieldDef* def = ds->FieldDefs().FindDef(name)) return def;
  try {
    ds->FieldDefs().Update();
  } catch (const Exception&) {
    // The definitions already known decide.
  }
  return ds->FieldDefs().FindDef(name);
}

int TvlxDBDataset::DisplayWidth(const QString& FieldName)
{
  TDataSet* ds = FDS ? FDS : GetDataSet();
  if (!ds) return TvlxCustomDBDataSet::DisplayWidth(FieldName);
  if (TField* field = ds->FindField(ConvertAlias(FieldName))) return field->DisplayWidth();
  TFieldDef* def = FindFieldDef(FieldName);
  // A field the definitions do not know raises "Field ... not found".
  if (!def) def = ds->FieldDefs().Find(ConvertAlias(FieldName));
  // Width when no field object exists: a string definition of size 30 gives 30, a date with time
  // 20, a large integer 15, other types 10.
  switch (def->DataType()) {
    case ftString:
    case ftWideString:
      return def->Size();
    case ftDateTime:
      return 20;
    case ftLargeint:
      return 15;
    default:
      return 10;
  }
}

TFieldType TvlxDBDataset::FieldDataType(const QString& FieldName)
{
  TDataSet* ds = FDS ? FDS : GetDataSet();
  if (TField* field = ds ? ds->FindField(ConvertAlias(FieldName)) : nullptr) return field->DataType();
  TFieldDef* def = FindFieldDef(FieldName);
  return def ? def->DataType() : ftUnknown;
}

QString TvlxDBDataset::FieldDisplayFormat(const QString& FieldName) const
{
  TDataSet* ds = FDS ? FDS : GetDataSet();
  TField* field = ds ? ds->FindField(ConvertAlias(FieldName)) : nullptr;
  return field ? field->DisplayFormat() : QString();
}

// Whatever is not listed as text or boolean counts as numeric, dates and unknown names included;
// IsDateTimeField tells dates apart.
TvlxFieldType TvlxDBDataset::FieldType(const QString& FieldName)
{
  TDataSet* ds = FDS ? FDS : GetDataSet();
  TField* field = ds ? ds->FindField(ConvertAlias(FieldName)) : nullptr;
  if (!field) return fftNumeric;
  switch (field->DataType()) {
    case ftString:
    case ftMemo:
    case ftWideString:
      return fftString;
    case ftBoolean:
      return fftBoolean;
    default:
      return fftNumeric;
  }
}

bool TvlxDBDataset::IsDateTimeField(const QString& FieldName)
{
  TDataSet* ds = FDS ? FDS : GetDataSet();
  TField* field = ds ? ds->FindField(ConvertAlias(FieldName)) : nullptr;
  if (!field) return false;
  const TFieldType type = field->DataType();
  return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

bool TvlxDBDataset::IsBlobField(const QString& FieldName)
{
  // Unlike the type queries, this reads the field map, which is filled only at opening.
  OpenIfNeeded();
  bool found = false;
  TField* field = MappedField(FieldName, found);
  return field && field->IsBlob();
}

int TvlxDBDataset::RecordCount()
{
  OpenIfNeeded();
  // The platform's own count; the range settings do not enter into it.
  return FDS->RecordCount();
}

void TvlxDBDataset::AssignBlobTo(const QString& FieldName, TObject* Obj)
{
  OpenIfNeeded();
  bool found = false;
  // Null for an unknown name, a name without a field and a field that is no blob; in these cases
  // the target is left untouched.
  auto* field = dynamic_cast<TBlobField*>(MappedField(FieldName, found));
  if (!field || !Obj) return;
  if (auto* wide = dynamic_cast<TvlxWideStrings*>(Obj)) {
    TMemoryStream stream;
    field->SaveToStream(stream);
    // Saving leaves the position at the end, and loading reads from the current position.
    stream.SetPosition(0);
    if (field->DataType() == ftWideMemo) {
      wide->LoadFromWStream(stream);
    } else {
      TStringList lines;
      lines.LoadFromStream(stream);
      wide->Assign(&lines);
    }
  } else if (auto* stream = dynamic_cast<TStream*>(Obj)) {
    // Tested inside the stream branch because a string stream is a stream too; only a wide memo
    // takes the text route.
    auto* text = dynamic_cast<TStringStream*>(Obj);
    if (text && field->DataType() == ftWideMemo)
      text->WriteString(field->AsWideString());
    else
      field->SaveToStream(*stream);
    // Lets the caller read from the start without seeking.
    stream->SetPosition(0);
  }
}

}  // namespace velmora
