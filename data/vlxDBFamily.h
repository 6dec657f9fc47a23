// What the four database families share: the family holders and their
// chain (the most recent living holder of a family names its default
// connection), the rule that keeps passwords out of templates, the field
// list that the query-builder engines read, the look-up of a report's
// first database object of a family, and the one skeleton of the families'
// database, table, query and query-builder engine.
//
// A family describes itself in a traits struct and its classes derive from
// the templates below with it: the traits name the platform connection,
// table and query, the family's report classes, the descriptions and image
// index, and give what differs (the call that hands a dataset its
// connection, how a dataset reaches its tables). The templates add no
// class of their own to the class registry: each family class keeps its
// own name, its published properties and its parent as the registry sees
// it (TvlxCustomDatabase, TvlxCustomTable, TvlxCustomQuery, TtvkEngine).
#pragma once

#include <QString>

#include "core/vlxDataSet.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "data/querybuilder/tvkEngine.h"
#include "data/vlxCustomDB.h"
#include "platform/base/Finally.h"
#include "platform/base/StringList.h"
#include "platform/data/DB.h"
#include "platform/data/SqlDataSet.h"

namespace velmora {

// A family holder. Each family keeps one head: a new holder records the
// head and becomes it; a holder that goes unlinks itself wherever it
// stands, so the head is always a living holder or nothing. The default
// connection is not owned: the holder forgets it when it is freed.
class TvlxFamilyComponents : public TvlxDBComponents {
  VELMORA_CLASS(TvlxFamilyComponents, TvlxDBComponents)

 public:
  ~TvlxFamilyComponents() override;

  TvlxFamilyComponents* OldComponents() const { return FOldComponents; }

 protected:
  TvlxFamilyComponents(TComponent* AOwner, TvlxFamilyComponents*& Head);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TComponent* DefaultConnection() const { return FDefault; }
  void SetDefaultConnection(TComponent* Value);

 private:
  TvlxFamilyComponents*& FHead;
  TvlxFamilyComponents* FOldComponents;
  TComponent* FDefault = nullptr;
};

// The holder of a family whose default is a platform connection.
template <class TConnection>
class TvlxConnectionHolder : public TvlxFamilyComponents {
 public:
  TConnection* DefaultDatabase() const { return static_cast<TConnection*>(DefaultConnection()); }
  void SetDefaultDatabase(TConnection* Value) { SetDefaultConnection(Value); }

 protected:
  using TvlxFamilyComponents::TvlxFamilyComponents;
};

// The default connection of family F: that of its most recent living
// holder, or nullptr.
template <class F>
typename F::TConnection* vlxFamilyDefaultConnection()
{
  auto* head = F::THolder::Head();
  return head ? head->DefaultDatabase() : nullptr;
}

// Passwords never stay in clear in what a template stores: the value of a
// password key ("Password", "PWD", whole and without case) at any level goes
// into the user's protected store and the key holds the reference to it
// (platform/base/ProtectedStore.h); the connection looks the reference up
// when it connects. In a list of "Name=Value" lines, a value that is itself
// a connection string (a driver's database or options) is looked into too.
// Values that already are references, and empty ones, stay as they are.
// True when the list changed.
bool vlxProtectPasswordLines(TStrings& Lines);
// The same on a connection string and the ones nested in its values.
QString vlxProtectConnectionString(const QString& Text);

// The engines' field list: "*", then the field definitions of the table,
// which the caller made on the engine's connection; a table that cannot be
// opened gives no fields (and no error), one that fails half way the fields
// read so far.
void vlxReadFieldList(TDataSet& Table, TtvkFieldList& AFieldList);

// A family's database, table and query classes in the object registry,
// under consecutive image indices from FirstImageIndex, and out again.
void vlxRegisterFamilyObjects(std::initializer_list<TClass> Classes, int FirstImageIndex);
void vlxUnregisterFamilyObjects(std::initializer_list<TClass> Classes);

template <class F>
void vlxRegisterFamilyObjects()
{
  vlxRegisterFamilyObjects(
      {F::TDatabaseObject::StaticClass(), F::TTableObject::StaticClass(), F::TQueryObject::StaticClass()},
      F::kFirstImageIndex);
}

template <class F>
void vlxUnregisterFamilyObjects()
{
  vlxUnregisterFamilyObjects(
      {F::TDatabaseObject::StaticClass(), F::TTableObject::StaticClass(), F::TQueryObject::StaticClass()});
}

// The description of a family class: a resource key and its English text.
struct TvlxFamilyText {
  const char* Key;
  const char* English;
};
QString vlxFamilyText(const TvlxFamilyText& Text);

// Tables and queries of every family read their records forward through a
// buffered cursor (the current record and up to this many before it are
// kept), so that a report walks a result of any size in bounded memory.
constexpr int vlxFamilyBufferRecords = 1000;
inline void vlxReadForward(TCustomSQLDataSet& DataSet)
{
  DataSet.SetUniDirectional(true);
  DataSet.SetBufferRecords(vlxFamilyBufferRecords);
}

// The traits of a family whose tables and queries link to the family's
// database object and read through its platform connection (all but BDE).
// F gives Connect(DataSet, Connection), the family's own call, and
// ConnectionOf(DataSet).
template <class F>
struct TvlxLinkedFamily {
  // To reads through the connection From reads through.
  template <class TFrom, class TTo>
  static void CopyLink(TFrom& From, TTo& To)
  {
    F::Connect(To, F::ConnectionOf(From));
  }
  // The tables of DataSet's connection; none without one.
  static void TableNames(TCustomSQLDataSet& DataSet, TStrings& List, bool SystemTables)
  {
    List.Clear();
    if (TSQLConnection* connection = DataSet.SQLConnection()) connection->GetTableNames(List, SystemTables);
  }
  // What a new table or query of the family sets on its platform dataset.
  static void Prepare(TCustomSQLDataSet& DataSet) { vlxReadForward(DataSet); }
  // The dataset through which the report reads a query (the query itself).
  static TDataSet* ResultDataSet(TCustomSQLDataSet* Query) { return Query; }
  // Report scripts see the platform connection, table and query behind the
  // family's objects.
  static constexpr bool kScriptPlatformObjects = true;
};

// The report's first database object of class T (objects inserted in the
// designer link to it).
template <class T>
T* vlxFirstDatabase(TvlxComponent* Component)
{
  TvlxReport* report = Component->Report();
  if (!report) return nullptr;
  for (TvlxComponent* c : report->AllObjects())
    if (auto* db = dynamic_cast<T*>(c)) return db;
  return nullptr;
}

// Points a table's or query's Link at Value, moving the free notification
// that tells Owner when the database goes.
template <class T>
void vlxLinkDatabase(TComponent* Owner, T*& Link, T* Value)
{
  if (Link && Link != Value) Link->RemoveFreeNotification(Owner);
  Link = Value;
  if (Link) Link->FreeNotification(Owner);
}

// True when the notification is the linked database going; Link is then
// cleared.
template <class T>
bool vlxLinkedDatabaseRemoved(T*& Link, TComponent* AComponent, TOperation Operation)
{
  if (Operation != opRemove || !AComponent || AComponent != Link) return false;
  Link = nullptr;
  return true;
}

// ---- the families' skeleton ---------------------------------------------------------

// A family's database object over its platform connection (F::TConnection).
// While the template loads, a wish to connect is only kept: the connection
// opens when the report first reads through it. Otherwise the report's
// OnBeforeConnect may change the wish first.
template <class F>
class TvlxFamilyDatabase : public TvlxCustomDatabase {
 public:
  using TConnection = typename F::TConnection;

  explicit TvlxFamilyDatabase(TComponent* AOwner) : TvlxCustomDatabase(AOwner), FDatabase(new TConnection())
  {
    FDatabase->BeforeConnect = TNotifyEvent(this, &TvlxFamilyDatabase::DoConnectionBeforeConnect);
    SetComponent(FDatabase);
  }
  ~TvlxFamilyDatabase() override { FDatabase->Params().SetOnChange(TNotifyEvent()); }

  QString GetDescription() const override { return vlxFamilyText(F::kDatabaseText); }
  bool LoginPrompt() const override { return FDatabase->LoginPrompt(); }
  void SetLoginPrompt(bool Value) override { FDatabase->SetLoginPrompt(Value); }
  void SetConnected(bool Value) override
  {
    if (IsLoading()) {
      FConnectWhenUsed = Value;
      return;
    }
    FConnectWhenUsed = false;
    bool wish = Value;
    DoBeforeConnect(wish);
    SwitchConnection(wish);
  }
  bool Connected() const override { return FDatabase->Connected() || FConnectWhenUsed; }

  TConnection* Database() const { return FDatabase; }

 protected:
  // Opens or closes the platform connection.
  virtual void SwitchConnection(bool Wish) { FDatabase->SetConnected(Wish); }
  // The platform connection is about to open (the kept wish is then done).
  virtual void ConnectionBeforeConnect() { FConnectWhenUsed = false; }
  // From now on a password written into the connection's parameters is
  // kept as a reference into the user's protected store.
  void ProtectParams()
  {
    FDatabase->Params().SetOnChange(TNotifyEvent(this, &TvlxFamilyDatabase::ParamsChanged));
  }

 private:
  void DoConnectionBeforeConnect(TObject* Sender)
  {
    (void)Sender;
    ConnectionBeforeConnect();
  }
  void ParamsChanged(TObject* Sender)
  {
    (void)Sender;
    if (FLockParams) return;
    FLockParams = true;
    TFinally unlock([this] { FLockParams = false; });
    vlxProtectPasswordLines(FDatabase->Params());
  }

  TConnection* FDatabase;
  bool FConnectWhenUsed = false;
  bool FLockParams = false;
};

// A family's table over its platform table (F::TTable).
template <class F>
class TvlxFamilyTable : public TvlxCustomTable {
 public:
  using TPlatformDataSet = typename F::TTable;

  explicit TvlxFamilyTable(TComponent* AOwner)
      : TvlxCustomTable(AOwner, new TPlatformDataSet()), FTable(static_cast<TPlatformDataSet*>(GetDataSet()))
  {
    F::Prepare(*FTable);
    BindMasterSource(MasterSource());
  }

  QString GetDescription() const override { return vlxFamilyText(F::kTableText); }

  TPlatformDataSet* Table() const { return FTable; }
  TPlatformDataSet* PlatformDataSet() const { return FTable; }

  QString IndexFieldNames() const override { return FTable->IndexFieldNames(); }
  QString IndexName() const override { return FTable->IndexName(); }
  QString TableName() const override { return FTable->TableName(); }
  void SetIndexFieldNames(const QString& Value) override { FTable->SetIndexFieldNames(Value); }
  void SetIndexName(const QString& Value) override { FTable->SetIndexName(Value); }
  void SetTableName(const QString& Value) override { FTable->SetTableName(Value); }

 protected:
  void BindMasterSource(TDataSource* Source) override { FTable->SetMasterSource(Source); }
  void BindMasterFields(const QString& Fields) override { FTable->SetMasterFields(Fields); }

 private:
  TPlatformDataSet* FTable;
};

// A family's query over its platform query (F::TQuery), whose SQL list is
// the query's: the platform rebuilds its parameters and the report's
// follow when the text changes. The report reads the query through
// F::ResultDataSet.
template <class F>
class TvlxFamilyQuery : public TvlxCustomQuery {
 public:
  using TPlatformDataSet = typename F::TQuery;

  explicit TvlxFamilyQuery(TComponent* AOwner) : TvlxFamilyQuery(AOwner, new TPlatformDataSet()) {}

  QString GetDescription() const override { return vlxFamilyText(F::kQueryText); }
  // The parameters follow the SQL text again before every run.
  void BeforeStartReport() override
  {
    TvlxCustomQuery::BeforeStartReport();
    TStringList text;
    text.Assign(SQL());
    SetSQL(&text);
  }

  TPlatformDataSet* Query() const { return FQuery; }
  TPlatformDataSet* PlatformDataSet() const { return FQuery; }

  TStrings* SQL() const override { return &FQuery->SQL(); }
  void SetSQL(TStrings* Value) override { FQuery->SQL().Assign(Value); }
  void UpdateParams() override { FillPlatformParams(this, FQuery->Params()); }
  // An engine of the family that reads through the query's connection.
  TtvkEngine* QBEngine() override
  {
    auto* engine = new typename F::TEngine();
    F::CopyLink(*FQuery, *engine->Query());
    return engine;
  }

 protected:
  void BindMasterSource(TDataSource* Source) override
  {
    FQuery->SetDataSource(Source);
    // A data set over the query runs it again when the master moves.
    if (TDataSet* result = GetDataSet(); result != FQuery) result->SetMasterSource(Source);
  }
  // A data set over the query closes with it when the text changes.
  void SQLChanged(TObject* Sender) override
  {
    if (TDataSet* result = GetDataSet(); result != FQuery) result->Close();
    TvlxCustomQuery::SQLChanged(Sender);
  }

 private:
  TvlxFamilyQuery(TComponent* AOwner, TPlatformDataSet* AQuery)
      : TvlxCustomQuery(AOwner, F::ResultDataSet(AQuery), &AQuery->SQL()), FQuery(AQuery)
  {
    F::Prepare(*FQuery);
    BindMasterSource(MasterSource());
  }

  TPlatformDataSet* FQuery;
};

// A family table or query (TBase) linked to the family's database object.
// Without a link it reads through the family's default connection; when
// the linked database goes, the link falls back to that default. Inserted
// in the designer it links to the report's first database of the family,
// and the link is resolved again before every run.
template <class F, class TBase>
class TvlxDatabaseLinked : public TBase {
 public:
  using TDatabaseObject = typename F::TDatabaseObject;

  explicit TvlxDatabaseLinked(TComponent* AOwner) : TBase(AOwner) { SetDatabase(nullptr); }

  void DesignCreate(quint16 Flags) override
  {
    TBase::DesignCreate(Flags);
    SetDatabase(vlxFirstDatabase<TDatabaseObject>(this));
  }
  void BeforeStartReport() override
  {
    SetDatabase(FDatabase);
    TBase::BeforeStartReport();
  }

  TDatabaseObject* Database() const { return FDatabase; }
  void SetDatabase(TDatabaseObject* Value)
  {
    vlxLinkDatabase(this, FDatabase, Value);
    F::Connect(*this->PlatformDataSet(), FDatabase ? FDatabase->Database() : vlxFamilyDefaultConnection<F>());
    this->SetDBConnected(F::ConnectionOf(*this->PlatformDataSet()) != nullptr);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override
  {
    TBase::Notification(AComponent, Operation);
    if (vlxLinkedDatabaseRemoved(FDatabase, AComponent, Operation)) SetDatabase(nullptr);
  }

 private:
  TDatabaseObject* FDatabase = nullptr;
};

template <class F>
using TvlxLinkedTable = TvlxDatabaseLinked<F, TvlxFamilyTable<F>>;
template <class F>
using TvlxLinkedQuery = TvlxDatabaseLinked<F, TvlxFamilyQuery<F>>;

// The query builder's engine of a family: a query of the family that the
// builder runs, and the tables and fields it reads through the same link.
template <class F>
class TvlxFamilyEngine : public TtvkEngine {
 public:
  using TPlatformQuery = typename F::TQuery;

  explicit TvlxFamilyEngine(TComponent* AOwner)
      : TtvkEngine(AOwner), FQuery(new TPlatformQuery(this)), FResult(F::ResultDataSet(FQuery))
  {
    if (FResult != FQuery) InsertComponent(FResult);
  }

  void ReadFieldList(const QString& ATableName, TtvkFieldList& AFieldList) override
  {
    typename F::TTable table;
    F::CopyLink(*FQuery, table);
    table.SetTableName(ATableName);
    vlxReadFieldList(table, AFieldList);
  }
  void ReadTableList(TStrings* ATableList) override
  {
    ATableList->BeginUpdate();
    TFinally end([ATableList] { ATableList->EndUpdate(); });
    F::TableNames(*FQuery, *ATableList, ShowSystemTables());
  }
  TDataSet* ResultDataSet() override { return FResult; }
  void SetSQL(const QString& Value) override { FQuery->SQL().SetText(Value); }

  TPlatformQuery* Query() const { return FQuery; }

 private:
  TPlatformQuery* FQuery;
  TDataSet* FResult;
};

}  // namespace velmora
