#include "data/vlxDBXComponents.h"

#include <QDir>

#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "platform/base/Finally.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Registry.h"

namespace velmora {

namespace {

TvlxFamilyComponents* DBXChain = nullptr;

// Records a table or query keeps behind its cursor.
constexpr int kBufferRecords = 1000;

QString SettingsFile(const char* Name)
{
  return QDir(UserConfigFolder()).filePath(QLatin1String(Name));
}

// The default connection of the family, or nullptr.
TSQLConnection* DBXDefaultConnection()
{
  TvlxDBXComponents* head = TvlxDBXComponents::Head();
  return head ? head->DefaultDatabase() : nullptr;
}

}  // namespace

// ---- holder -------------------------------------------------------------------------

TvlxDBXComponents::TvlxDBXComponents(TComponent* AOwner) : TvlxFamilyComponents(AOwner, DBXChain) {}

TvlxDBXComponents* TvlxDBXComponents::Head()
{
  return static_cast<TvlxDBXComponents*>(DBXChain);
}

// ---- database -----------------------------------------------------------------------

TvlxDBXDatabase::TvlxDBXDatabase(TComponent* AOwner)
    : TvlxCustomDatabase(AOwner), FDatabase(new TSQLConnection()), FStrings(new TStringList())
{
  FDatabase->SetLoginPrompt(true);
  SetComponent(FDatabase);
  FStrings->SetOnChange(TNotifyEvent(this, &TvlxDBXDatabase::ParamsChanged));
  FDatabase->BeforeConnect = TNotifyEvent(this, &TvlxDBXDatabase::ConnectionBeforeConnect);
}

TvlxDBXDatabase::~TvlxDBXDatabase()
{
  FStrings->Free();
}

QString TvlxDBXDatabase::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obDBXDB"), QStringLiteral("DBX Database"));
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
  FConnectionName = Value;
  if (Value.isEmpty()) return;
  TMemIniFile connections(SettingsFile("dbx-connections.ini"));
  if (!connections.SectionExists(Value)) return;
  TStringList settings;
  connections.ReadSectionValues(Value, settings);
  const int driver = settings.IndexOfName(QStringLiteral("DriverName"));
  if (driver >= 0) {
    SetDriverName(settings.ValueFromIndex(driver));
    settings.Delete(driver);
  }
  SetParams(&settings);
}

void TvlxDBXDatabase::SetDriverName(const QString& Value)
{
  FDriverName = Value;
  QString driver = Value;
  if (!TSQLConnection::AvailableDrivers().contains(Value)) {
    const QString named =
        TMemIniFile(SettingsFile("dbx-drivers.ini")).ReadString(Value, QStringLiteral("Driver"), QString());
    if (!named.isEmpty()) driver = named;
  }
  FDatabase->SetDriverName(driver);
}

TStrings* TvlxDBXDatabase::Params() const
{
  auto* self = const_cast<TvlxDBXDatabase*>(this);
  self->FLock = true;
  TFinally unlock([self] { self->FLock = false; });
  FStrings->Assign(&FDatabase->Params());
  return FStrings;
}

void TvlxDBXDatabase::SetParams(TStrings* Value)
{
  FStrings->Assign(Value);
}

void TvlxDBXDatabase::ParamsChanged(TObject* Sender)
{
  (void)Sender;
  if (FLock) return;
  FLock = true;
  TFinally unlock([this] { FLock = false; });
  vlxProtectPasswordLines(*FStrings, {"Password"});
  FDatabase->Params().Assign(FStrings);
}

void TvlxDBXDatabase::SetConnected(bool Value)
{
  if (IsLoading()) {
    FConnectWhenUsed = Value;
    return;
  }
  FConnectWhenUsed = false;
  bool wish = Value;
  DoBeforeConnect(wish);
  FDatabase->SetConnected(wish);
}

void TvlxDBXDatabase::ConnectionBeforeConnect(TObject* Sender)
{
  (void)Sender;
  FConnectWhenUsed = false;
}

// ---- table --------------------------------------------------------------------------------

TvlxDBXTable::TvlxDBXTable(TComponent* AOwner)
    : TvlxCustomTable(AOwner, new TSQLTable()), FTable(static_cast<TSQLTable*>(GetDataSet()))
{
  FTable->SetUniDirectional(true);
  FTable->SetBufferRecords(kBufferRecords);
  BindMasterSource(MasterSource());
  SetDatabase(nullptr);
}

QString TvlxDBXTable::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obDBXTb"), QStringLiteral("DBX Table"));
}

void TvlxDBXTable::DesignCreate(quint16 Flags)
{
  TvlxCustomTable::DesignCreate(Flags);
  SetDatabase(vlxFirstDatabase<TvlxDBXDatabase>(this));
}

void TvlxDBXTable::SetDatabase(TvlxDBXDatabase* Value)
{
  vlxLinkDatabase(this, FDatabase, Value);
  FTable->SetSQLConnection(FDatabase ? FDatabase->Database() : DBXDefaultConnection());
  SetDBConnected(FTable->SQLConnection() != nullptr);
}

void TvlxDBXTable::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomTable::Notification(AComponent, Operation);
  if (vlxLinkedDatabaseRemoved(FDatabase, AComponent, Operation)) SetDatabase(nullptr);
}

void TvlxDBXTable::BeforeStartReport()
{
  SetDatabase(FDatabase);
}

// ---- query --------------------------------------------------------------------------------

TvlxDBXQuery::TvlxDBXQuery(TComponent* AOwner)
    : TvlxDBXQuery(AOwner, TParts{new TSQLQuery(), new TStringList()})
{
}

TvlxDBXQuery::TvlxDBXQuery(TComponent* AOwner, TParts Parts)
    : TvlxCustomQuery(AOwner, Parts.Query, Parts.Strings), FQuery(Parts.Query), FStrings(Parts.Strings)
{
  FQuery->SetUniDirectional(true);
  FQuery->SetBufferRecords(kBufferRecords);
  BindMasterSource(MasterSource());
  SetDatabase(nullptr);
}

TvlxDBXQuery::~TvlxDBXQuery()
{
  FStrings->Free();
}

QString TvlxDBXQuery::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obDBXQ"), QStringLiteral("DBX Query"));
}

void TvlxDBXQuery::DesignCreate(quint16 Flags)
{
  TvlxCustomQuery::DesignCreate(Flags);
  SetDatabase(vlxFirstDatabase<TvlxDBXDatabase>(this));
}

void TvlxDBXQuery::SetDatabase(TvlxDBXDatabase* Value)
{
  vlxLinkDatabase(this, FDatabase, Value);
  FQuery->SetSQLConnection(FDatabase ? FDatabase->Database() : DBXDefaultConnection());
  SetDBConnected(FQuery->SQLConnection() != nullptr);
}

void TvlxDBXQuery::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomQuery::Notification(AComponent, Operation);
  if (vlxLinkedDatabaseRemoved(FDatabase, AComponent, Operation)) SetDatabase(nullptr);
}

void TvlxDBXQuery::BeforeStartReport()
{
  SetDatabase(FDatabase);
  TStringList text;
  text.Assign(SQL());
  SetSQL(&text);
}

TStrings* TvlxDBXQuery::SQL() const
{
  FLock = true;
  TFinally unlock([this] { FLock = false; });
  FStrings->Assign(&FQuery->SQL());
  return FStrings;
}

void TvlxDBXQuery::SetSQL(TStrings* Value)
{
  FQuery->SQL().Assign(Value);
  FStrings->Assign(Value);
}

void TvlxDBXQuery::SQLChanged(TObject* Sender)
{
  if (FLock) return;
  FQuery->SQL().Assign(FStrings);
  TvlxCustomQuery::SQLChanged(Sender);
}

void TvlxDBXQuery::UpdateParams()
{
  FQuery->SQL().Assign(FStrings);
  FillPlatformParams(this, FQuery->Params());
}

TtvkEngine* TvlxDBXQuery::QBEngine()
{
  auto* engine = new TvlxEngineDBX();
  engine->Query()->SetSQLConnection(FQuery->SQLConnection());
  return engine;
}

// ---- query-builder engine -------------------------------------------------------------

TvlxEngineDBX::TvlxEngineDBX(TComponent* AOwner) : TtvkEngine(AOwner), FQuery(new TSQLQuery()) {}

TvlxEngineDBX::~TvlxEngineDBX()
{
  FQuery->Free();
}

void TvlxEngineDBX::ReadTableList(TStrings* ATableList)
{
  ATableList->Clear();
  if (TSQLConnection* connection = FQuery->SQLConnection())
    connection->GetTableNames(*ATableList, ShowSystemTables());
}

void TvlxEngineDBX::ReadFieldList(const QString& ATableName, TtvkFieldList& AFieldList)
{
  TSQLTable table;
  table.SetSQLConnection(FQuery->SQLConnection());
  table.SetTableName(ATableName);
  vlxReadFieldList(table, AFieldList);
}

// ---- start-up -----------------------------------------------------------------------------

void vlxDBXComponentsStartup()
{
  vlxRegisterFamilyObjects(
      {TvlxDBXDatabase::StaticClass(), TvlxDBXTable::StaticClass(), TvlxDBXQuery::StaticClass()}, 57);
}

void vlxDBXComponentsShutdown()
{
  vlxUnregisterFamilyObjects(
      {TvlxDBXDatabase::StaticClass(), TvlxDBXTable::StaticClass(), TvlxDBXQuery::StaticClass()});
}

}  // namespace velmora
