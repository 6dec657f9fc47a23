// The dbExpress family over the platform's SQL connection: a database
// object holding a connection (SQLite by default; PostgreSQL and the other
// servers whose QtSql drivers are installed), and a table and a query that
// read through it.
//
// Tables and queries read their records forward through a buffered cursor
// (unidirectional, BufferRecords records kept behind the current one), so a
// report walks a result of any size in bounded memory.
#pragma once

#include <QString>

#include "core/vlxDataSet.h"
#include "data/vlxCustomDB.h"
#include "platform/base/StringList.h"
#include "platform/data/SqlDataSet.h"

namespace velmora {

class TvlxDBXDatabase : public TvlxCustomDatabase {
  VELMORA_CLASS(TvlxDBXDatabase, TvlxCustomDatabase)

 public:
  explicit TvlxDBXDatabase(TComponent* AOwner);
  ~TvlxDBXDatabase() override;

  // Connected last, so a stored connection opens once its settings are in place.
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DriverName);
    VELMORA_PROP(Params);
    VELMORA_PROP(Connected).Default(false);
  }

  QString GetDescription() const override;

  // The QtSql driver ("QSQLITE", "QPSQL" ...).
  QString DriverName() const { return FDatabase->DriverName(); }
  void SetDriverName(const QString& Value) { FDatabase->SetDriverName(Value); }
  // Name=value settings: Database, HostName, Port, User_Name, Password,
  // ConnectOptions. The list is a copy: writes to it reach the connection.
  TStrings* Params() const override;
  void SetParams(TStrings* Value) override;
  // The report's OnBeforeConnect may change the wish first.
  void SetConnected(bool Value) override;
  bool Connected() const override { return FDatabase->Connected(); }

  TSQLConnection* Database() const { return FDatabase; }

 private:
  void ParamsChanged(TObject* Sender);

  TSQLConnection* FDatabase;
  TStringList* FStrings;
  bool FLock = false;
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

// Start-up and shutdown: the family's classes in the object registry.
void vlxDBXComponentsStartup();
void vlxDBXComponentsShutdown();

}  // namespace velmora
