#include "data/vlxADOComponents.h"

#include "core/vlxResources.h"
#include "platform/base/Finally.h"
#include "platform/base/ProtectedStore.h"
#include "platform/data/ConnectionString.h"

namespace velmora {

namespace {

TvlxFamilyComponents* Chain = nullptr;

TADOConnection* DefaultConnection()
{
  TvlxADOComponents* head = TvlxADOComponents::Head();
  return head ? head->DefaultDatabase() : nullptr;
}

}  // namespace

// ---- holder -------------------------------------------------------------------------

TvlxADOComponents::TvlxADOComponents(TComponent* AOwner) : TvlxFamilyComponents(AOwner, Chain) {}

TvlxADOComponents* TvlxADOComponents::Head()
{
  return static_cast<TvlxADOComponents*>(Chain);
}

// ---- database -----------------------------------------------------------------------

TvlxADODatabase::TvlxADODatabase(TComponent* AOwner)
    : TvlxCustomDatabase(AOwner), FDatabase(new TADOConnection())
{
  FDatabase->BeforeConnect = TNotifyEvent(this, &TvlxADODatabase::ConnectionBeforeConnect);
  FDatabase->AfterDisconnect = TNotifyEvent(this, &TvlxADODatabase::ConnectionAfterDisconnect);
  SetComponent(FDatabase);
}

QString TvlxADODatabase::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obADODB"), QStringLiteral("ADO Database"));
}

void TvlxADODatabase::SetDatabaseName(const QString& Value)
{
  FDatabase->SetConnectionString(vlxProtectConnectionString(Value));
}

void TvlxADODatabase::SetConnected(bool Value)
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

void TvlxADODatabase::ConnectionBeforeConnect(TObject* Sender)
{
  (void)Sender;
  FConnectWhenUsed = false;
  bool connected = true;
  DoBeforeConnect(connected);
}

void TvlxADODatabase::ConnectionAfterDisconnect(TObject* Sender)
{
  (void)Sender;
  DoAfterDisconnect();
}

void TvlxADODatabase::SetLogin(const QString& Login, const QString& Password)
{
  TConnectionString pairs(DatabaseName());
  pairs.SetValue(QStringLiteral("User ID"), Login);
  const QString previous = pairs.Values(QStringLiteral("Password"));
  pairs.SetValue(
      QStringLiteral("Password"),
      TProtectedStore().Protect(Password, TProtectedStore::IsReference(previous) ? previous : QString()));
  SetDatabaseName(pairs.Text());
}

// ---- table ---------------------------------------------------------------------------

TvlxADOTable::TvlxADOTable(TComponent* AOwner)
    : TvlxCustomTable(AOwner, new TADOTable()), FTable(static_cast<TADOTable*>(GetDataSet()))
{
  BindMasterSource(MasterSource());
  SetDatabase(nullptr);
}

QString TvlxADOTable::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obADOTb"), QStringLiteral("ADO Table"));
}

void TvlxADOTable::DesignCreate(quint16 Flags)
{
  TvlxCustomTable::DesignCreate(Flags);
  SetDatabase(vlxFirstDatabase<TvlxADODatabase>(this));
}

void TvlxADOTable::SetDatabase(TvlxADODatabase* Value)
{
  vlxLinkDatabase(this, FDatabase, Value);
  FTable->SetConnection(FDatabase ? FDatabase->Database() : DefaultConnection());
  SetDBConnected(FTable->Connection() != nullptr);
}

void TvlxADOTable::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomTable::Notification(AComponent, Operation);
  if (vlxLinkedDatabaseRemoved(FDatabase, AComponent, Operation)) SetDatabase(nullptr);
}

void TvlxADOTable::BeforeStartReport()
{
  SetDatabase(FDatabase);
}

// ---- query ---------------------------------------------------------------------------

TvlxADOQuery::TvlxADOQuery(TComponent* AOwner)
    : TvlxADOQuery(AOwner, TParts{new TADOQuery(), new TStringList()})
{
}

TvlxADOQuery::TvlxADOQuery(TComponent* AOwner, TParts Parts)
    : TvlxCustomQuery(AOwner, Parts.Query, Parts.Strings), FQuery(Parts.Query), FStrings(Parts.Strings)
{
  BindMasterSource(MasterSource());
  SetDatabase(nullptr);
}

TvlxADOQuery::~TvlxADOQuery()
{
  FStrings->Free();
}

QString TvlxADOQuery::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obADOQ"), QStringLiteral("ADO Query"));
}

void TvlxADOQuery::DesignCreate(quint16 Flags)
{
  TvlxCustomQuery::DesignCreate(Flags);
  SetDatabase(vlxFirstDatabase<TvlxADODatabase>(this));
}

void TvlxADOQuery::SetDatabase(TvlxADODatabase* Value)
{
  vlxLinkDatabase(this, FDatabase, Value);
  FQuery->SetConnection(FDatabase ? FDatabase->Database() : DefaultConnection());
  SetDBConnected(FQuery->Connection() != nullptr);
}

void TvlxADOQuery::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomQuery::Notification(AComponent, Operation);
  if (vlxLinkedDatabaseRemoved(FDatabase, AComponent, Operation)) SetDatabase(nullptr);
}

void TvlxADOQuery::BeforeStartReport()
{
  SetDatabase(FDatabase);
  TStringList text;
  text.Assign(SQL());
  SetSQL(&text);
}

TStrings* TvlxADOQuery::SQL() const
{
  FLock = true;
  TFinally unlock([this] { FLock = false; });
  FStrings->Assign(&FQuery->SQL());
  return FStrings;
}

void TvlxADOQuery::SetSQL(TStrings* Value)
{
  FQuery->SQL().Assign(Value);
  FStrings->Assign(&FQuery->SQL());
}

void TvlxADOQuery::SQLChanged(TObject* Sender)
{
  if (FLock) return;
  FQuery->SQL().Clear();
  FQuery->SQL().Assign(FStrings);
  TvlxCustomQuery::SQLChanged(Sender);
}

TtvkEngine* TvlxADOQuery::QBEngine()
{
  auto* engine = new TvlxEngineADO();
  engine->Query()->SetConnection(FQuery->Connection());
  return engine;
}

// ---- query-builder engine -------------------------------------------------------------

TvlxEngineADO::TvlxEngineADO(TComponent* AOwner) : TtvkEngine(AOwner), FQuery(new TADOQuery(this)) {}

TvlxEngineADO::~TvlxEngineADO() = default;

void TvlxEngineADO::ReadTableList(TStrings* ATableList)
{
  GetADOTableNames(FQuery->Connection(), *ATableList);
}

void TvlxEngineADO::ReadFieldList(const QString& ATableName, TtvkFieldList& AFieldList)
{
  TADOTable table;
  table.SetConnection(FQuery->Connection());
  table.SetTableName(ATableName);
  vlxReadFieldList(table, AFieldList);
}

void GetADOTableNames(TADOConnection* Connection, TStrings& List)
{
  List.Clear();
  if (Connection) Connection->GetTableNames(List, false);
}

// ---- start-up -----------------------------------------------------------------------------

void vlxADOComponentsStartup()
{
  vlxRegisterFamilyObjects(
      {TvlxADODatabase::StaticClass(), TvlxADOTable::StaticClass(), TvlxADOQuery::StaticClass()}, 51);
}

void vlxADOComponentsShutdown()
{
  vlxUnregisterFamilyObjects(
      {TvlxADODatabase::StaticClass(), TvlxADOTable::StaticClass(), TvlxADOQuery::StaticClass()});
}

}  // namespace velmora
