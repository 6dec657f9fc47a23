// The BDE family in its least form (there is no BDE here): a database
// object whose alias names an entry of our alias file and reaches SQLite,
// PostgreSQL, Firebird or ODBC through QtSql (platform/data/DBTables.h),
// tables and queries that name their database by DatabaseName and session,
// the family holder with the default database and session names, and the
// query builder's engine.
#pragma once

#include <QString>

#include "data/vlxCustomDB.h"
#include "data/vlxDBFamily.h"
#include "platform/data/DBTables.h"

namespace velmora {

class TvlxBDEComponents;
class TvlxBDEDatabase;
class TvlxBDETable;
class TvlxBDEQuery;
class TvlxEngineBDE;

// The family's traits: BDE tables and queries name their database (a
// database object's name or an alias) and session; no object links them.
struct TvlxBDEFamily {
  using TConnection = velmora::TDatabase;
  using TTable = velmora::TTable;
  using TQuery = velmora::TQuery;
  using THolder = TvlxBDEComponents;
  using TDatabaseObject = TvlxBDEDatabase;
  using TTableObject = TvlxBDETable;
  using TQueryObject = TvlxBDEQuery;
  using TEngine = TvlxEngineBDE;
  static constexpr TvlxFamilyText kDatabaseText{"obBDEDB", "BDE Database"};
  static constexpr TvlxFamilyText kTableText{"obBDETb", "BDE Table"};
  static constexpr TvlxFamilyText kQueryText{"obBDEQ", "BDE Query"};
  static constexpr int kFirstImageIndex = 54;
  static constexpr bool kScriptPlatformObjects = true;

  template <class TFrom, class TTo>
  static void CopyLink(TFrom& From, TTo& To)
  {
    To.SetDatabaseName(From.DatabaseName());
  }
  // The tables of the dataset's database in its session; none without a
  // database name or with an unknown session.
  template <class D>
  static void TableNames(D& DataSet, TStrings& List, bool SystemTables)
  {
    List.Clear();
    TSession* session = TSession::FindSession(DataSet.SessionName());
    if (session && !DataSet.DatabaseName().isEmpty())
      session->GetTableNames(DataSet.DatabaseName(), QString(), true, SystemTables, List);
  }
  static void Prepare(TCustomSQLDataSet& DataSet) { vlxReadForward(DataSet); }
  static TDataSet* ResultDataSet(TCustomSQLDataSet* Query) { return Query; }
};

class TvlxBDEComponents : public TvlxFamilyComponents {
  VELMORA_CLASS(TvlxBDEComponents, TvlxFamilyComponents)

 public:
  explicit TvlxBDEComponents(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DefaultDatabase);
    VELMORA_PROP(DefaultSession);
  }

  QString GetDescription() override { return QStringLiteral("BDE"); }
  // A database or alias name.
  const QString& DefaultDatabase() const { return FDefaultDatabase; }
  void SetDefaultDatabase(const QString& Value) { FDefaultDatabase = Value; }
  const QString& DefaultSession() const { return FDefaultSession; }
  void SetDefaultSession(const QString& Value) { FDefaultSession = Value; }

  static TvlxBDEComponents* Head();

 private:
  QString FDefaultDatabase;
  QString FDefaultSession = QStringLiteral("Default");
};

class TvlxBDEDatabase : public TvlxFamilyDatabase<TvlxBDEFamily> {
  VELMORA_CLASS(TvlxBDEDatabase, TvlxFamilyDatabase<TvlxBDEFamily>)

 public:
  explicit TvlxBDEDatabase(TComponent* AOwner) : TvlxFamilyDatabase(AOwner) { ProtectParams(); }

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AliasName);
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(DriverName);
    VELMORA_PROP(LoginPrompt).Default(true);
    VELMORA_PROP(Params);
    VELMORA_PROP(Connected).Default(false);
  }

  const QString& AliasName() const { return Database()->AliasName(); }
  void SetAliasName(const QString& Value) { Database()->SetAliasName(Value); }
  QString DatabaseName() const override { return Database()->DatabaseName(); }
  void SetDatabaseName(const QString& Value) override { Database()->SetDatabaseName(Value); }
  const QString& DriverName() const { return Database()->DriverName(); }
  void SetDriverName(const QString& Value) { Database()->SetDriverName(Value); }
  // A password is kept as a reference into the user's protected store.
  TStrings* Params() const override { return &Database()->Params(); }
  void SetParams(TStrings* Value) override { Database()->Params().Assign(Value); }
};

// A BDE table or query (TBase): the names of its database and session,
// at first the family holder's defaults.
template <class TBase>
class TvlxBDENamedDataSet : public TBase {
 public:
  explicit TvlxBDENamedDataSet(TComponent* AOwner) : TBase(AOwner)
  {
    if (TvlxBDEComponents* head = TvlxBDEComponents::Head()) {
      this->PlatformDataSet()->SetDatabaseName(head->DefaultDatabase());
      this->PlatformDataSet()->SetSessionName(head->DefaultSession());
    }
  }

  const QString& DatabaseName() const { return this->PlatformDataSet()->DatabaseName(); }
  void SetDatabaseName(const QString& Value)
  {
    this->PlatformDataSet()->SetDatabaseName(Value);
    this->SetDBConnected(true);
  }
  const QString& SessionName() const { return this->PlatformDataSet()->SessionName(); }
  void SetSessionName(const QString& Value) { this->PlatformDataSet()->SetSessionName(Value); }
};

class TvlxBDETable : public TvlxBDENamedDataSet<TvlxFamilyTable<TvlxBDEFamily>> {
  VELMORA_CLASS(TvlxBDETable, TvlxBDENamedDataSet<TvlxFamilyTable<TvlxBDEFamily>>)

 public:
  explicit TvlxBDETable(TComponent* AOwner) : TvlxBDENamedDataSet(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(SessionName);
  }
};

class TvlxEngineBDE : public TvlxFamilyEngine<TvlxBDEFamily> {
  VELMORA_CLASS(TvlxEngineBDE, TvlxFamilyEngine<TvlxBDEFamily>)

 public:
  explicit TvlxEngineBDE(TComponent* AOwner = nullptr) : TvlxFamilyEngine(AOwner) {}
};

class TvlxBDEQuery : public TvlxBDENamedDataSet<TvlxFamilyQuery<TvlxBDEFamily>> {
  VELMORA_CLASS(TvlxBDEQuery, TvlxBDENamedDataSet<TvlxFamilyQuery<TvlxBDEFamily>>)

 public:
  explicit TvlxBDEQuery(TComponent* AOwner) : TvlxBDENamedDataSet(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(SessionName);
  }
};

void vlxBDEComponentsStartup();
void vlxBDEComponentsShutdown();

}  // namespace velmora
