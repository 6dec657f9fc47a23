/*
 * Runs a query once, keeps the records it returned and replays them, and turns connection and
 * driver names into connection settings. Opening a TvlxDBXDataset reruns the linked query into its
 * record storage; later cursors read that storage again. Records fill memory first, then overflow
 * to a file. The database object looks names up in two ini files, opened afresh for each lookup.
 */
#include "data/vlxDBXComponents.h"

#include <QDir>
#include <QFileInfo>

#include "platform/base/IniFiles.h"
#include "platform/base/Registry.h"

namespace velmora {

namespace {

TvlxFamilyComponents* DBXChain = nullptr;

QString SettingsFile(const char* Name)
{
  return QDir(UserConfigFolder()).filePath(QLatin1String(Name));
}

}  // namespace

// ---- the client data set over a query ------------------------------------------------

void TvlxDBXMemoryRecords::Add(const std::vector<TRecordCell>& Cells)
{
  // Record numbers start at 1: the first record is stored while the list is empty, so it gets 0 +
  // 1.
  FRecords.push_back(TStoredRecord::Make(quint64(FRecords.size()) + 1, Cells, int(Cells.size()), FTexts));
}

void TvlxDBXMemoryRecords::Get(int Index, std::vector<TRecordCell>& Cells)
{
  FRecords[size_t(Index)]->CopyTo(Cells);
}

void TvlxDBXMemoryRecords::Clear()
{
  FRecords.clear();
  FTexts.Clear();
}

void TvlxDBXBoundedRecords::Add(const std::vector<TRecordCell>& Cells)
{
  // Once one record has gone to the file every later one follows it, so the
  // records stay in order: the first ones in memory, the rest in the file.
  if (FFile.Count() == 0 && FMemoryUsed < FMemoryBytes) {
    // What the record costs in memory, about: its block and pointer, a kind
    // and a slot per cell, the texts' bytes and any blob.
    qint64 bytes = 48 + 9 * qint64(Cells.size());
    // Ten cells with no blob bytes and one 20-character string come to 48 + 90 + 24 = 162.
    for (const TRecordCell& cell : Cells)
      bytes += cell.Bytes().size() + (cell.Value().IsString() ? cell.Value().AsString().size() + 4 : 0);
    // The bound is tested before the record is added, so the one that crosses it still stays in
    // memory.
    FMemory.Add(Cells);
    FMemoryUsed += bytes;
    return;
  }
  FFile.Add(Cells);
}

void TvlxDBXBoundedRecords::Get(int Index, std::vector<TRecordCell>& Cells)
{
  // With 300 records in memory, Index 305 is record 5 of the file.
  if (Index < FMemory.Count())
    FMemory.Get(Index, Cells);
  else
    FFile.Get(Index - FMemory.Count(), Cells);
}

void TvlxDBXBoundedRecords::Clear()
{
  FMemory.Clear();
  FFile.Clear();
  // Without this reset the next result would go straight to the file once the bound had been
  // reached.
  FMemoryUsed = 0;
}

// Reads the kept records from the first one on.
class TvlxDBXDataset::TRecordsCursor : public TDataSet::TRecordCursor {
 public:
  explicit TRecordsCursor(TvlxDBXRecords& Records) : FRecords(Records) {}
  bool Fetch(std::vector<TRecordCell>& Cells) override
  {
    if (FNext >= FRecords.Count()) return false;
    FRecords.Get(FNext++, Cells);
    return true;
  }

 private:
  TvlxDBXRecords& FRecords;
  int FNext = 0;
};

TvlxDBXDataset::TvlxDBXDataset(TComponent* AOwner, std::unique_ptr<TvlxDBXRecords> ARecords)
    : TDataSet(AOwner), FRecords(std::move(ARecords))
{
  SetUniDirectional(true);
  SetBufferRecords(TvlxDBXFamily::kBufferRecords);
}

void TvlxDBXDataset::SetDataset(TCustomSQLDataSet* Value)
{
  if (Value == FDataSet) return;
  // Closed while the old query is still linked, since the kept records came from it.
  SetActive(false);
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = Value;
  if (FDataSet) FDataSet->FreeNotification(this);
}

void TvlxDBXDataset::Notification(TComponent* AComponent, TOperation Operation)
{
  TDataSet::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FDataSet) {
    FDataSet = nullptr;
    if (!ComponentState().Contains(csDestroying)) SetActive(false);
  }
}

void TvlxDBXDataset::ReadDataSet()
{
  if (!FDataSet) throw EDatabaseError(QStringLiteral("No query for %1").arg(Name()));
  FRecords->Clear();
  // The query is only read here: its definitions are made from the statement.
  FDataSet->Close();
  FDataSet->FieldDefs().Clear();
  // The definitions were cleared above and are filled again by opening the cursor, so they can be
  // copied only after this call.
  const std::unique_ptr<TRecordCursor> cursor = OpenCursorOf(*FDataSet);
  FieldDefs().Assign(&FDataSet->FieldDefs());
  std::vector<TRecordCell> cells;
  while (cursor->Fetch(cells))
    FRecords->Add(cells);
}

void TvlxDBXDataset::InternalOpen()
{
  // Here the records are copied into the data set's own store and the kept ones dropped;
  // OpenCursor leaves them kept for its cursor.
  ReadDataSet();
  std::vector<TRecordCell> cells;
  for (int i = 0; i < FRecords->Count(); ++i) {
    FRecords->Get(i, cells);
    StoreAppend(cells);
  }
  FRecords->Clear();
}

void TvlxDBXDataset::InitFieldDefs()
{
  if (!FDataSet) throw EDatabaseError(QStringLiteral("No query for %1").arg(Name()));
  FDataSet->FieldDefs().Update();
  FieldDefs().Assign(&FDataSet->FieldDefs());
}

std::unique_ptr<TDataSet::TRecordCursor> TvlxDBXDataset::OpenCursor()
{
  // Only opening runs the query. A cursor asked for later starts again at record 0 of the kept
  // ones.
  if (State() == dsOpening) ReadDataSet();
  return std::make_unique<TRecordsCursor>(*FRecords);
}

void TvlxDBXDataset::MasterChanged()
{
  // A master change that arrives during opening is ignored, as closing then would cut into the
  // running read.
  if (!Active() || State() == dsOpening) return;
  Close();
  TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
  // With no active master the data set stays closed.
  if (master && master->Active()) Open();
}

TDataSet* TvlxDBXFamily::ResultDataSet(TSQLQuery* Query)
{
  auto* result = new TvlxDBXDataset();
  result->InsertComponent(Query);
  result->SetDataset(Query);
  return result;
}

// ---- holder -------------------------------------------------------------------------

TvlxDBXComponents::TvlxDBXComponents(TComponent* AOwner) : TvlxConnectionHolder(AOwner, DBXChain) {}

TvlxDBXComponents* TvlxDBXComponents::Head()
{
  // The cast relies on the chain holding TvlxDBXComponents objects alone; its head is local to
  // this file and handed over only by the constructor above.
  return static_cast<TvlxDBXComponents*>(DBXChain);
}

// ---- database -----------------------------------------------------------------------

TvlxDBXDatabase::TvlxDBXDatabase(TComponent* AOwner) : TvlxFamilyDatabase(AOwner)
{
  // Must agree with the default declared for the LoginPrompt property.
  Database()->SetLoginPrompt(true);
  ProtectParams();
}

QStringList TvlxDBXDatabase::ConnectionNames()
{
  return TMemIniFile(SettingsFile("dbx-connections.ini")).ReadSections();
}

QStringList TvlxDBXDatabase::DriverNames()
{
  QStringList names = TMemIniFile(SettingsFile("dbx-drivers.ini")).ReadSections();
  for (const QString& driver : TSQLConnection::AvailableDrivers())
    if (!names.contains(driver)) names << driver;
  return names;
}

void TvlxDBXDatabase::SetDatabaseName(const QString& Value)
{
  // The name is kept even if the file lacks it; driver and parameters then stay as they were.
  FConnectionName = Value;
  if (Value.isEmpty()) return;
  TMemIniFile connections(SettingsFile("dbx-connections.ini"));
  if (!connections.SectionExists(Value)) return;
  TStringList settings;
  connections.ReadSectionValues(Value, settings);
  // DriverName is taken out before the rest becomes the parameters: DriverName=QPSQL with
  // HostName=db sets the driver to QPSQL and leaves only HostName.
  const int driver = settings.IndexOfName(QStringLiteral("DriverName"));
  if (driver >= 0) {
    SetDriverName(settings.ValueFromIndex(driver));
    settings.Delete(driver);
  }
  SetParams(&settings);
}

QString TvlxDBXDatabase::DatabaseChoice() const
{
  return FConnectionName.isEmpty() ? Params()->Values(QStringLiteral("Database")) : FConnectionName;
}

void TvlxDBXDatabase::SetDatabaseChoice(const QString& Value)
{
  if (!Value.isEmpty() && TMemIniFile(SettingsFile("dbx-connections.ini")).SectionExists(Value)) {
    SetDatabaseName(Value);
    return;
  }
  // Thrown before anything is changed, so a refused file leaves the previous choice in place.
  if (Database()->DriverName() == QLatin1String("QSQLITE") && !Value.isEmpty() &&
      Value != QLatin1String(":memory:") && !QFileInfo(Value).isFile())
    throw EDatabaseError(QStringLiteral("The database file \"%1\" does not exist").arg(Value));
  // DatabaseChoice prefers the connection name, so a leftover one would hide the new database.
  FConnectionName.clear();
  Params()->SetValues(QStringLiteral("Database"), Value);
}

void TvlxDBXDatabase::SetDriverName(const QString& Value)
{
  // The name is kept as given, while the connection gets the resolved driver. An installed driver
  // wins over a section of the same name, and a name found in neither place is passed on
  // unchanged.
  FDriverName = Value;
  QString driver = Value;
  if (!TSQLConnection::AvailableDrivers().contains(Value)) {
    const QString named =
        TMemIniFile(SettingsFile("dbx-drivers.ini")).ReadString(Value, QStringLiteral("Driver"), QString());
    if (!named.isEmpty()) driver = named;
  }
  Database()->SetDriverName(driver);
}

// ---- start-up -----------------------------------------------------------------------------

void vlxDBXComponentsStartup()
{
  vlxRegisterFamilyObjects<TvlxDBXFamily>();
}

void vlxDBXComponentsShutdown()
{
  vlxUnregisterFamilyObjects<TvlxDBXFamily>();
}

}  // namespace velmora
