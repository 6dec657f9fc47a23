#include "data/vlxBDEComponents.h"

#include "core/vlxResources.h"
#include "platform/base/Finally.h"

namespace velmora {

namespace {

TvlxFamilyComponents* BDEChain = nullptr;

}  // namespace

// ---- holder -------------------------------------------------------------------------

TvlxBDEComponents::TvlxBDEComponents(TComponent* AOwner) : TvlxFamilyComponents(AOwner, BDEChain) {}

TvlxBDEComponents* TvlxBDEComponents::Head()
{
  return static_cast<TvlxBDEComponents*>(BDEChain);
}

// ---- database -----------------------------------------------------------------------

TvlxBDEDatabase::TvlxBDEDatabase(TComponent* AOwner) : TvlxCustomDatabase(AOwner), FDatabase(new TDatabase())
{
  SetComponent(FDatabase);
  FDatabase->Params().SetOnChange(TNotifyEvent(this, &TvlxBDEDatabase::ParamsChanged));
  FDatabase->BeforeConnect = TNotifyEvent(this, &TvlxBDEDatabase::DatabaseBeforeConnect);
}

QString TvlxBDEDatabase::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obBDEDB"), QStringLiteral("BDE Database"));
}

void TvlxBDEDatabase::ParamsChanged(TObject* Sender)
{
  (void)Sender;
  if (FLock) return;
  FLock = true;
  TFinally unlock([this] { FLock = false; });
  vlxProtectPasswordLines(FDatabase->Params(), {"Password"});
}

void TvlxBDEDatabase::SetConnected(bool Value)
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

void TvlxBDEDatabase::DatabaseBeforeConnect(TObject* Sender)
{
  (void)Sender;
  FConnectWhenUsed = false;
}

// ---- table ---------------------------------------------------------------------------

TvlxBDETable::TvlxBDETable(TComponent* AOwner)
    : TvlxCustomTable(AOwner, new TTable()), FTable(static_cast<TTable*>(GetDataSet()))
{
  BindMasterSource(MasterSource());
  if (TvlxBDEComponents* head = TvlxBDEComponents::Head()) {
    FTable->SetDatabaseName(head->DefaultDatabase());
    FTable->SetSessionName(head->DefaultSession());
  }
}

QString TvlxBDETable::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obBDETb"), QStringLiteral("BDE Table"));
}

void TvlxBDETable::SetDatabaseName(const QString& Value)
{
  FTable->SetDatabaseName(Value);
  SetDBConnected(true);
}

// ---- query ---------------------------------------------------------------------------

TvlxBDEQuery::TvlxBDEQuery(TComponent* AOwner) : TvlxBDEQuery(AOwner, new TQuery()) {}

TvlxBDEQuery::TvlxBDEQuery(TComponent* AOwner, TQuery* AQuery)
    : TvlxCustomQuery(AOwner, AQuery, &AQuery->SQL()), FQuery(AQuery)
{
  BindMasterSource(MasterSource());
  if (TvlxBDEComponents* head = TvlxBDEComponents::Head()) {
    FQuery->SetDatabaseName(head->DefaultDatabase());
    FQuery->SetSessionName(head->DefaultSession());
  }
}

QString TvlxBDEQuery::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obBDEQ"), QStringLiteral("BDE Query"));
}

void TvlxBDEQuery::SetDatabaseName(const QString& Value)
{
  FQuery->SetDatabaseName(Value);
  SetDBConnected(true);
}

TtvkEngine* TvlxBDEQuery::QBEngine()
{
  auto* engine = new TvlxEngineBDE();
  engine->Query()->SetDatabaseName(FQuery->DatabaseName());
  return engine;
}

// ---- query-builder engine -------------------------------------------------------------

TvlxEngineBDE::TvlxEngineBDE(TComponent* AOwner) : TtvkEngine(AOwner), FQuery(new TQuery(this)) {}

TvlxEngineBDE::~TvlxEngineBDE() = default;

void TvlxEngineBDE::ReadTableList(TStrings* ATableList)
{
  ATableList->BeginUpdate();
  TFinally end([ATableList] { ATableList->EndUpdate(); });
  ATableList->Clear();
  TSession::Default().GetTableNames(FQuery->DatabaseName(), QString(), true, ShowSystemTables(), *ATableList);
}

void TvlxEngineBDE::ReadFieldList(const QString& ATableName, TtvkFieldList& AFieldList)
{
  TTable table;
  table.SetDatabaseName(FQuery->DatabaseName());
  table.SetTableName(ATableName);
  vlxReadFieldList(table, AFieldList);
}

// ---- start-up -----------------------------------------------------------------------------

void vlxBDEComponentsStartup()
{
  vlxRegisterFamilyObjects(
      {TvlxBDEDatabase::StaticClass(), TvlxBDETable::StaticClass(), TvlxBDEQuery::StaticClass()}, 54);
}

void vlxBDEComponentsShutdown()
{
  vlxUnregisterFamilyObjects(
      {TvlxBDEDatabase::StaticClass(), TvlxBDETable::StaticClass(), TvlxBDEQuery::StaticClass()});
}

}  // namespace velmora
