#include "data/vlxDBXComponents.h"

#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "platform/base/Finally.h"

namespace velmora {

namespace {

// The report's first DBX database object, for objects inserted in the designer.
TvlxDBXDatabase* FirstDatabase(TvlxComponent* Component)
{
  TvlxReport* report = Component->Report();
  if (!report) return nullptr;
  for (TvlxComponent* c : report->AllObjects())
    if (auto* db = dynamic_cast<TvlxDBXDatabase*>(c)) return db;
  return nullptr;
}

// Records a table or query keeps behind its cursor.
constexpr int kBufferRecords = 1000;

}  // namespace

// ---- database -----------------------------------------------------------------------

TvlxDBXDatabase::TvlxDBXDatabase(TComponent* AOwner)
    : TvlxCustomDatabase(AOwner), FDatabase(new TSQLConnection()), FStrings(new TStringList())
{
  SetComponent(FDatabase);
  FStrings->SetOnChange(TNotifyEvent(this, &TvlxDBXDatabase::ParamsChanged));
}

TvlxDBXDatabase::~TvlxDBXDatabase()
{
  FStrings->Free();
}

QString TvlxDBXDatabase::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obDBXDB"), QStringLiteral("DBX Database"));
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
  if (!FLock) FDatabase->Params().Assign(FStrings);
}

void TvlxDBXDatabase::SetConnected(bool Value)
{
  bool wish = Value;
  DoBeforeConnect(wish);
  FDatabase->SetConnected(wish);
}

// ---- table --------------------------------------------------------------------------------

TvlxDBXTable::TvlxDBXTable(TComponent* AOwner)
    : TvlxCustomTable(AOwner, new TSQLTable()), FTable(static_cast<TSQLTable*>(GetDataSet()))
{
  FTable->SetUniDirectional(true);
  FTable->SetBufferRecords(kBufferRecords);
  BindMasterSource(MasterSource());
}

QString TvlxDBXTable::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obDBXTb"), QStringLiteral("DBX Table"));
}

void TvlxDBXTable::DesignCreate(quint16 Flags)
{
  TvlxCustomTable::DesignCreate(Flags);
  SetDatabase(FirstDatabase(this));
}

void TvlxDBXTable::SetDatabase(TvlxDBXDatabase* Value)
{
  if (FDatabase && FDatabase != Value) FDatabase->RemoveFreeNotification(this);
  FDatabase = Value;
  if (FDatabase) FDatabase->FreeNotification(this);
  FTable->SetSQLConnection(FDatabase ? FDatabase->Database() : nullptr);
  SetDBConnected(FTable->SQLConnection() != nullptr);
}

void TvlxDBXTable::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomTable::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FDatabase) {
    FDatabase = nullptr;
    SetDatabase(nullptr);
  }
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
  SetDatabase(FirstDatabase(this));
}

void TvlxDBXQuery::SetDatabase(TvlxDBXDatabase* Value)
{
  if (FDatabase && FDatabase != Value) FDatabase->RemoveFreeNotification(this);
  FDatabase = Value;
  if (FDatabase) FDatabase->FreeNotification(this);
  FQuery->SetSQLConnection(FDatabase ? FDatabase->Database() : nullptr);
  SetDBConnected(FQuery->SQLConnection() != nullptr);
}

void TvlxDBXQuery::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomQuery::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FDatabase) {
    FDatabase = nullptr;
    SetDatabase(nullptr);
  }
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

// ---- start-up -----------------------------------------------------------------------------

void vlxDBXComponentsStartup()
{
  TvlxObjectCollection* registry = vlxObjectRegistry();
  registry->RegisterObject1(TvlxDBXDatabase::StaticClass(), nullptr, QString(), QString(), 0, 57,
                            TvlxObjectCategories());
  registry->RegisterObject1(TvlxDBXTable::StaticClass(), nullptr, QString(), QString(), 0, 58,
                            TvlxObjectCategories());
  registry->RegisterObject1(TvlxDBXQuery::StaticClass(), nullptr, QString(), QString(), 0, 59,
                            TvlxObjectCategories());
}

void vlxDBXComponentsShutdown()
{
  TvlxObjectCollection* registry = vlxObjectRegistry();
  for (TClass c : {TvlxDBXDatabase::StaticClass(), TvlxDBXTable::StaticClass(), TvlxDBXQuery::StaticClass()})
    registry->Unregister(c);
}

}  // namespace velmora
