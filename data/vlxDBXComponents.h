// The dbExpress family over the platform's SQL connection: a database
// object holding a connection (SQLite by default; PostgreSQL, Firebird,
// ODBC and the other servers whose QtSql drivers are installed), a table
// and a query that read through it, the family holder that may name a
// default connection, and the query builder's engine.
//
// Tables and queries read their records forward through a buffered cursor
// (unidirectional, BufferRecords records kept behind the current one), so a
// report walks a result of any size in bounded memory.
//
// Named connections and drivers come from two ini files of ours in the
// user's settings folder: "dbx-connections.ini" (a section per connection
// name with DriverName and the parameters) and "dbx-drivers.ini" (a section
// per driver name whose "Driver" key gives the QtSql driver).
#pragma once

#include <QString>
#include <QStringList>

#include "core/vlxDataSet.h"
#include "data/vlxCustomDB.h"
#include "data/vlxDBFamily.h"
#include "platform/base/StringList.h"
#include "platform/data/SqlDataSet.h"

namespace velmora {

class TvlxDBXComponents : public TvlxFamilyComponents {
  VELMORA_CLASS(TvlxDBXComponents, TvlxFamilyComponents)

 public:
  explicit TvlxDBXComponents(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(DefaultDatabase); }

  QString GetDescription() override { return QStringLiteral("DBX"); }
  TSQLConnection* DefaultDatabase() const { return static_cast<TSQLConnection*>(DefaultConnection()); }
  void SetDefaultDatabase(TSQLConnection* Value) { SetDefaultConnection(Value); }

  // The most recent living holder; nullptr when there is none.
  static TvlxDBXComponents* Head();
};

class TvlxDBXDatabase : public TvlxCustomDatabase {
  VELMORA_CLASS(TvlxDBXDatabase, TvlxCustomDatabase)

 public:
  explicit TvlxDBXDatabase(TComponent* AOwner);
  ~TvlxDBXDatabase() override;

  // Connected last, so a stored connection has its settings in place.
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(ConnectionName);
    VELMORA_PROP(DriverName);
    VELMORA_PROP(GetDriverFunc);
    VELMORA_PROP(LibraryName);
    VELMORA_PROP(LoginPrompt).Default(true);
    VELMORA_PROP(Params);
    VELMORA_PROP(VendorLib);
    VELMORA_PROP(Connected).Default(false);
  }

  QString GetDescription() const override;

  // The named connection: setting a name the connections file has takes
  // its driver and parameters.
  QString ConnectionName() const { return DatabaseName(); }
  void SetConnectionName(const QString& Value) { SetDatabaseName(Value); }
  QString DatabaseName() const override { return FConnectionName; }
  void SetDatabaseName(const QString& Value) override;
  // The driver: a QtSql driver ("QSQLITE", "QPSQL", "QIBASE", "QODBC") or a
  // name of the drivers file.
  const QString& DriverName() const { return FDriverName; }
  void SetDriverName(const QString& Value);
  // Kept for the template; the QtSql driver needs no library names.
  const QString& GetDriverFunc() const { return FGetDriverFunc; }
  void SetGetDriverFunc(const QString& Value) { FGetDriverFunc = Value; }
  const QString& LibraryName() const { return FLibraryName; }
  void SetLibraryName(const QString& Value) { FLibraryName = Value; }
  const QString& VendorLib() const { return FVendorLib; }
  void SetVendorLib(const QString& Value) { FVendorLib = Value; }
  bool LoginPrompt() const override { return FDatabase->LoginPrompt(); }
  void SetLoginPrompt(bool Value) override { FDatabase->SetLoginPrompt(Value); }
  // Name=value settings: Database, HostName, Port, User_Name, Password,
  // ConnectOptions. The list is a copy: writes to it reach the connection.
  // A password is kept as a reference into the user's protected store.
  TStrings* Params() const override;
  void SetParams(TStrings* Value) override;
  // The report's OnBeforeConnect may change the wish first. While the
  // template loads, the wish is only kept: the connection opens when the
  // report first reads through it.
  void SetConnected(bool Value) override;
  bool Connected() const override { return FDatabase->Connected() || FConnectWhenUsed; }

  TSQLConnection* Database() const { return FDatabase; }

  // The names of the connections and drivers files.
  static QStringList ConnectionNames();
  static QStringList DriverNames();

 private:
  void ParamsChanged(TObject* Sender);
  void ConnectionBeforeConnect(TObject* Sender);

  TSQLConnection* FDatabase;
  TStringList* FStrings;
  QString FConnectionName, FDriverName = QStringLiteral("QSQLITE"), FGetDriverFunc, FLibraryName, FVendorLib;
  bool FLock = false;
  bool FConnectWhenUsed = false;
};

class TvlxDBXTable : public TvlxCustomTable {
  VELMORA_CLASS(TvlxDBXTable, TvlxCustomTable)

 public:
  explicit TvlxDBXTable(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Database); }

  QString GetDescription() const override;
  // Inserted in the designer: links to the report's first DBX database.
  void DesignCreate(quint16 Flags) override;
  // The link is resolved again before every run.
  void BeforeStartReport() override;

  // Without a link the table reads through the family's default connection.
  TvlxDBXDatabase* Database() const { return FDatabase; }
  void SetDatabase(TvlxDBXDatabase* Value);
  TSQLTable* Table() const { return FTable; }

  QString IndexFieldNames() const override { return FTable->IndexFieldNames(); }
  QString TableName() const override { return FTable->TableName(); }
  void SetIndexFieldNames(const QString& Value) override { FTable->SetIndexFieldNames(Value); }
  void SetTableName(const QString& Value) override { FTable->SetTableName(Value); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void BindMasterSource(TDataSource* Source) override { FTable->SetMasterSource(Source); }
  void BindMasterFields(const QString& Fields) override { FTable->SetMasterFields(Fields); }

 private:
  TSQLTable* FTable;
  TvlxDBXDatabase* FDatabase = nullptr;
};

class TvlxDBXQuery : public TvlxCustomQuery {
  VELMORA_CLASS(TvlxDBXQuery, TvlxCustomQuery)

 public:
  explicit TvlxDBXQuery(TComponent* AOwner);
  ~TvlxDBXQuery() override;

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Database); }

  QString GetDescription() const override;
  void DesignCreate(quint16 Flags) override;
  // The link is resolved again and the SQL text handed over again before
  // every run.
  void BeforeStartReport() override;

  TvlxDBXDatabase* Database() const { return FDatabase; }
  void SetDatabase(TvlxDBXDatabase* Value);
  TSQLQuery* Query() const { return FQuery; }

  // The query's SQL, through a copy the query's own list follows.
  TStrings* SQL() const override;
  void SetSQL(TStrings* Value) override;
  void UpdateParams() override;
  TtvkEngine* QBEngine() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void BindMasterSource(TDataSource* Source) override { FQuery->SetDataSource(Source); }
  void SQLChanged(TObject* Sender) override;

 private:
  // The platform query and the SQL copy exist before the base constructor
  // runs: it hooks both.
  struct TParts {
    TSQLQuery* Query;
    TStringList* Strings;
  };
  TvlxDBXQuery(TComponent* AOwner, TParts Parts);

  TSQLQuery* FQuery;
  TStringList* FStrings;
  TvlxDBXDatabase* FDatabase = nullptr;
  mutable bool FLock = false;
};

// The query builder's engine on a connection. Its query keeps every record
// it reads, so the builder can scroll the result both ways.
class TvlxEngineDBX : public TtvkEngine {
  VELMORA_CLASS(TvlxEngineDBX, TtvkEngine)

 public:
  explicit TvlxEngineDBX(TComponent* AOwner = nullptr);
  ~TvlxEngineDBX() override;

  void ReadFieldList(const QString& ATableName, TtvkFieldList& AFieldList) override;
  void ReadTableList(TStrings* ATableList) override;
  TDataSet* ResultDataSet() override { return FQuery; }
  void SetSQL(const QString& Value) override { FQuery->SQL().SetText(Value); }

  TSQLQuery* Query() const { return FQuery; }

 private:
  TSQLQuery* FQuery;
};

// Start-up and shutdown: the family's classes in the object registry.
void vlxDBXComponentsStartup();
void vlxDBXComponentsShutdown();

}  // namespace velmora
