#include "data/vlxIBXComponents.h"

#include "core/vlxResources.h"
#include "platform/base/Finally.h"

namespace velmora {

namespace {

TvlxFamilyComponents* IBXChain = nullptr;

TIBDatabase* IBXDefaultConnection()
{
  TvlxIBXComponents* head = TvlxIBXComponents::Head();
  return head ? head->DefaultDatabase() : nullptr;
}

}  // namespace

// ---- holder -------------------------------------------------------------------------

TvlxIBXComponents::TvlxIBXComponents(TComponent* AOwner) : TvlxFamilyComponents(AOwner, IBXChain) {}

TvlxIBXComponents* TvlxIBXComponents::Head()
{
  return static_cast<TvlxIBXComponents*>(IBXChain);
}

// ---- database -----------------------------------------------------------------------

TvlxIBXDatabase::TvlxIBXDatabase(TComponent* AOwner)
    : TvlxCustomDatabase(AOwner), FDatabase(new TIBDatabase()), FTransaction(new TIBTransaction(FDatabase))
{
  FTransaction->SetDefaultDatabase(FDatabase);
  FDatabase->SetDefaultTransaction(FTransaction);
  SetComponent(FDatabase);
  FDatabase->Params().SetOnChange(TNotifyEvent(this, &TvlxIBXDatabase::ParamsChanged));
  FDatabase->BeforeConnect = TNotifyEvent(this, &TvlxIBXDatabase::ConnectionBeforeConnect);
}

TvlxIBXDatabase::~TvlxIBXDatabase()
{
  FDatabase->Params().SetOnChange(TNotifyEvent());
}

QString TvlxIBXDatabase::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obIBXDB"), QStringLiteral("IBX Database"));
}

void TvlxIBXDatabase::ParamsChanged(TObject* Sender)
{
  (void)Sender;
  if (FLock) return;
  FLock = true;
  TFinally unlock([this] { FLock = false; });
  vlxProtectPasswordLines(FDatabase->Params(), {"password"});
}

void TvlxIBXDatabase::SetConnected(bool Value)
{
  if (IsLoading()) {
    FConnectWhenUsed = Value;
    return;
  }
  FConnectWhenUsed = false;
  bool wish = Value;
  DoBeforeConnect(wish);
  if (!wish) FTransaction->SetActive(false);
  FDatabase->SetConnected(wish);
  FTransaction->SetActive(wish);
}

void TvlxIBXDatabase::ConnectionBeforeConnect(TObject* Sender)
{
  (void)Sender;
  FConnectWhenUsed = false;
}

void TvlxIBXDatabase::SetLogin(const QString& Login, const QString& Password)
{
  TStringList& params = FDatabase->Params();
  params.SetValues(QStringLiteral("user_name"), Login);
  params.SetValues(QStringLiteral("password"), Password);
}

// ---- table ---------------------------------------------------------------------------

TvlxIBXTable::TvlxIBXTable(TComponent* AOwner)
    : TvlxCustomTable(AOwner, new TIBTable()), FTable(static_cast<TIBTable*>(GetDataSet()))
{
  BindMasterSource(MasterSource());
  SetDatabase(nullptr);
}

QString TvlxIBXTable::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obIBXTb"), QStringLiteral("IBX Table"));
}

void TvlxIBXTable::DesignCreate(quint16 Flags)
{
  TvlxCustomTable::DesignCreate(Flags);
  SetDatabase(vlxFirstDatabase<TvlxIBXDatabase>(this));
}

void TvlxIBXTable::SetDatabase(TvlxIBXDatabase* Value)
{
  vlxLinkDatabase(this, FDatabase, Value);
  FTable->SetDatabase(FDatabase ? FDatabase->Database() : IBXDefaultConnection());
  SetDBConnected(FTable->Database() != nullptr);
}

void TvlxIBXTable::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomTable::Notification(AComponent, Operation);
  if (vlxLinkedDatabaseRemoved(FDatabase, AComponent, Operation)) SetDatabase(nullptr);
}

void TvlxIBXTable::BeforeStartReport()
{
  SetDatabase(FDatabase);
}

// ---- query ---------------------------------------------------------------------------

TvlxIBXQuery::TvlxIBXQuery(TComponent* AOwner) : TvlxIBXQuery(AOwner, new TIBQuery()) {}

TvlxIBXQuery::TvlxIBXQuery(TComponent* AOwner, TIBQuery* AQuery)
    : TvlxCustomQuery(AOwner, AQuery, &AQuery->SQL()), FQuery(AQuery)
{
  BindMasterSource(MasterSource());
  SetDatabase(nullptr);
}

QString TvlxIBXQuery::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obIBXQ"), QStringLiteral("IBX Query"));
}

void TvlxIBXQuery::DesignCreate(quint16 Flags)
{
  TvlxCustomQuery::DesignCreate(Flags);
  SetDatabase(vlxFirstDatabase<TvlxIBXDatabase>(this));
}

void TvlxIBXQuery::SetDatabase(TvlxIBXDatabase* Value)
{
  vlxLinkDatabase(this, FDatabase, Value);
  FQuery->SetDatabase(FDatabase ? FDatabase->Database() : IBXDefaultConnection());
  FQuery->SetTransaction(FDatabase ? FDatabase->Transaction() : nullptr);
  SetDBConnected(FQuery->Database() != nullptr);
}

void TvlxIBXQuery::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomQuery::Notification(AComponent, Operation);
  if (vlxLinkedDatabaseRemoved(FDatabase, AComponent, Operation)) SetDatabase(nullptr);
}

void TvlxIBXQuery::BeforeStartReport()
{
  SetDatabase(FDatabase);
}

TtvkEngine* TvlxIBXQuery::QBEngine()
{
  auto* engine = new TvlxEngineIBX();
  engine->Query()->SetDatabase(FQuery->Database());
  return engine;
}

// ---- query-builder engine -------------------------------------------------------------

TvlxEngineIBX::TvlxEngineIBX(TComponent* AOwner) : TtvkEngine(AOwner), FQuery(new TIBQuery()) {}

TvlxEngineIBX::~TvlxEngineIBX()
{
  FQuery->Free();
}

void TvlxEngineIBX::ReadTableList(TStrings* ATableList)
{
  ATableList->Clear();
  if (TIBDatabase* database = FQuery->Database()) database->GetTableNames(*ATableList, ShowSystemTables());
}

void TvlxEngineIBX::ReadFieldList(const QString& ATableName, TtvkFieldList& AFieldList)
{
  TIBTable table;
  table.SetDatabase(FQuery->Database());
  table.SetTableName(ATableName);
  vlxReadFieldList(table, AFieldList);
}

// ---- start-up -----------------------------------------------------------------------------

void vlxIBXComponentsStartup()
{
  vlxRegisterFamilyObjects(
      {TvlxIBXDatabase::StaticClass(), TvlxIBXTable::StaticClass(), TvlxIBXQuery::StaticClass()}, 60);
}

void vlxIBXComponentsShutdown()
{
  vlxUnregisterFamilyObjects(
      {TvlxIBXDatabase::StaticClass(), TvlxIBXTable::StaticClass(), TvlxIBXQuery::StaticClass()});
}

}  // namespace velmora
