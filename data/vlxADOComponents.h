// The ADO family over ODBC: a database object whose DatabaseName is an ADO
// connection string (translated for unixODBC, platform/data/ADODB.h), a
// table and a query that read through it, the family holder that may name a
// default connection, and the query builder's engine.
#pragma once

#include <QString>

#include "data/vlxCustomDB.h"
#include "data/vlxDBFamily.h"
#include "platform/data/ADODB.h"

namespace velmora {

class TvlxADOComponents : public TvlxFamilyComponents {
  VELMORA_CLASS(TvlxADOComponents, TvlxFamilyComponents)

 public:
  explicit TvlxADOComponents(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(DefaultDatabase); }

  QString GetDescription() override { return QStringLiteral("ADO"); }
  TADOConnection* DefaultDatabase() const { return static_cast<TADOConnection*>(DefaultConnection()); }
  void SetDefaultDatabase(TADOConnection* Value) { SetDefaultConnection(Value); }

  static TvlxADOComponents* Head();
};

class TvlxADODatabase : public TvlxCustomDatabase {
  VELMORA_CLASS(TvlxADODatabase, TvlxCustomDatabase)

 public:
  explicit TvlxADODatabase(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(LoginPrompt).Default(true);
    VELMORA_PROP(Connected).Default(false);
  }

  QString GetDescription() const override;

  // The connection string; a password in it is kept as a reference into
  // the user's protected store.
  QString DatabaseName() const override { return FDatabase->ConnectionString(); }
  void SetDatabaseName(const QString& Value) override;
  bool LoginPrompt() const override { return FDatabase->LoginPrompt(); }
  void SetLoginPrompt(bool Value) override { FDatabase->SetLoginPrompt(Value); }
  // The report's OnBeforeConnect may change the wish first. While the
  // template loads, the wish is only kept.
  void SetConnected(bool Value) override;
  bool Connected() const override { return FDatabase->Connected() || FConnectWhenUsed; }
  QString ToString() const override { return DatabaseName(); }
  void FromString(const QString& Connection) override { SetDatabaseName(Connection); }
  // Sets the "User ID" and "Password" keys (whole keys only), in place when
  // they are there, appended otherwise.
  void SetLogin(const QString& Login, const QString& Password) override;

  TADOConnection* Database() const { return FDatabase; }

 private:
  void ConnectionBeforeConnect(TObject* Sender);
  void ConnectionAfterDisconnect(TObject* Sender);

  TADOConnection* FDatabase;
  bool FConnectWhenUsed = false;
};

class TvlxADOTable : public TvlxCustomTable {
  VELMORA_CLASS(TvlxADOTable, TvlxCustomTable)

 public:
  explicit TvlxADOTable(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Database); }

  QString GetDescription() const override;
  void DesignCreate(quint16 Flags) override;
  void BeforeStartReport() override;

  TvlxADODatabase* Database() const { return FDatabase; }
  void SetDatabase(TvlxADODatabase* Value);
  TADOTable* Table() const { return FTable; }

  QString IndexFieldNames() const override { return FTable->IndexFieldNames(); }
  QString TableName() const override { return FTable->TableName(); }
  void SetIndexFieldNames(const QString& Value) override { FTable->SetIndexFieldNames(Value); }
  void SetTableName(const QString& Value) override { FTable->SetTableName(Value); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void BindMasterSource(TDataSource* Source) override { FTable->SetMasterSource(Source); }
  void BindMasterFields(const QString& Fields) override { FTable->SetMasterFields(Fields); }

 private:
  TADOTable* FTable;
  TvlxADODatabase* FDatabase = nullptr;
};

class TvlxADOQuery : public TvlxCustomQuery {
  VELMORA_CLASS(TvlxADOQuery, TvlxCustomQuery)

 public:
  explicit TvlxADOQuery(TComponent* AOwner);
  ~TvlxADOQuery() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(CommandTimeout).NoDefault();
    VELMORA_PROP(Database);
    VELMORA_PROP(LockType).NoDefault();
  }

  QString GetDescription() const override;
  void DesignCreate(quint16 Flags) override;
  // The link is resolved again and the SQL text handed over again.
  void BeforeStartReport() override;

  TvlxADODatabase* Database() const { return FDatabase; }
  void SetDatabase(TvlxADODatabase* Value);
  TADOQuery* Query() const { return FQuery; }
  int CommandTimeout() const { return FQuery->CommandTimeout(); }
  void SetCommandTimeout(int Value) { FQuery->SetCommandTimeout(Value); }
  TADOLockType LockType() const { return FQuery->LockType(); }
  void SetLockType(TADOLockType Value) { FQuery->SetLockType(Value); }

  TStrings* SQL() const override;
  void SetSQL(TStrings* Value) override;
  void UpdateParams() override { FillPlatformParams(this, FQuery->Params()); }
  TtvkEngine* QBEngine() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void BindMasterSource(TDataSource* Source) override { FQuery->SetDataSource(Source); }
  void SQLChanged(TObject* Sender) override;

 private:
  struct TParts {
    TADOQuery* Query;
    TStringList* Strings;
  };
  TvlxADOQuery(TComponent* AOwner, TParts Parts);

  TADOQuery* FQuery;
  TStringList* FStrings;
  TvlxADODatabase* FDatabase = nullptr;
  mutable bool FLock = false;
};

class TvlxEngineADO : public TtvkEngine {
  VELMORA_CLASS(TvlxEngineADO, TtvkEngine)

 public:
  explicit TvlxEngineADO(TComponent* AOwner = nullptr);
  ~TvlxEngineADO() override;

  void ReadFieldList(const QString& ATableName, TtvkFieldList& AFieldList) override;
  void ReadTableList(TStrings* ATableList) override;
  TDataSet* ResultDataSet() override { return FQuery; }
  void SetSQL(const QString& Value) override { FQuery->SQL().SetText(Value); }

  TADOQuery* Query() const { return FQuery; }

 private:
  TADOQuery* FQuery;
};

// The tables of a connection, "schema.table" where the driver names a schema.
void GetADOTableNames(TADOConnection* Connection, TStrings& List);

void vlxADOComponentsStartup();
void vlxADOComponentsShutdown();

}  // namespace velmora
