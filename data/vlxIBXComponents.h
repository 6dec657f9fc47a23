// The InterBase family over Firebird: a database object holding a Firebird
// connection and its transaction (a file on this machine through the
// embedded engine, or "host:path" on a server), a table and a query that
// read through it, the family holder that may name a default connection,
// and the query builder's engine.
#pragma once

#include <QString>

#include "data/vlxCustomDB.h"
#include "data/vlxDBFamily.h"
#include "platform/data/IBDatabase.h"

namespace velmora {

class TvlxIBXComponents : public TvlxFamilyComponents {
  VELMORA_CLASS(TvlxIBXComponents, TvlxFamilyComponents)

 public:
  explicit TvlxIBXComponents(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(DefaultDatabase); }

  QString GetDescription() override { return QStringLiteral("IBX"); }
  TIBDatabase* DefaultDatabase() const { return static_cast<TIBDatabase*>(DefaultConnection()); }
  void SetDefaultDatabase(TIBDatabase* Value) { SetDefaultConnection(Value); }

  static TvlxIBXComponents* Head();
};

class TvlxIBXDatabase : public TvlxCustomDatabase {
  VELMORA_CLASS(TvlxIBXDatabase, TvlxCustomDatabase)

 public:
  explicit TvlxIBXDatabase(TComponent* AOwner);
  ~TvlxIBXDatabase() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(LoginPrompt).Default(true);
    VELMORA_PROP(Params);
    VELMORA_PROP(SQLDialect).Default(3);
    VELMORA_PROP(Connected).Default(false);
  }

  QString GetDescription() const override;

  // The database file ("host:path" on a server).
  QString DatabaseName() const override { return FDatabase->DatabaseName(); }
  void SetDatabaseName(const QString& Value) override { FDatabase->SetDatabaseName(Value); }
  bool LoginPrompt() const override { return FDatabase->LoginPrompt(); }
  void SetLoginPrompt(bool Value) override { FDatabase->SetLoginPrompt(Value); }
  // user_name, password (kept as a reference into the user's protected
  // store), lc_ctype, sql_role_name.
  TStrings* Params() const override { return &FDatabase->Params(); }
  void SetParams(TStrings* Value) override { FDatabase->Params().Assign(Value); }
  int SQLDialect() const { return FDatabase->SQLDialect(); }
  void SetSQLDialect(int Value) { FDatabase->SetSQLDialect(Value); }
  // The transaction follows the connection. While the template loads the
  // wish is only kept: the connection opens when the report first reads.
  void SetConnected(bool Value) override;
  bool Connected() const override { return FDatabase->Connected() || FConnectWhenUsed; }
  // Sets the user_name and password entries; the other entries stay.
  void SetLogin(const QString& Login, const QString& Password) override;

  TIBDatabase* Database() const { return FDatabase; }
  TIBTransaction* Transaction() const { return FTransaction; }

 private:
  void ParamsChanged(TObject* Sender);
  void ConnectionBeforeConnect(TObject* Sender);

  TIBDatabase* FDatabase;
  TIBTransaction* FTransaction;
  bool FLock = false;
  bool FConnectWhenUsed = false;
};

class TvlxIBXTable : public TvlxCustomTable {
  VELMORA_CLASS(TvlxIBXTable, TvlxCustomTable)

 public:
  explicit TvlxIBXTable(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Database); }

  QString GetDescription() const override;
  void DesignCreate(quint16 Flags) override;
  void BeforeStartReport() override;

  TvlxIBXDatabase* Database() const { return FDatabase; }
  void SetDatabase(TvlxIBXDatabase* Value);
  TIBTable* Table() const { return FTable; }

  QString IndexFieldNames() const override { return FTable->IndexFieldNames(); }
  QString TableName() const override { return FTable->TableName(); }
  void SetIndexFieldNames(const QString& Value) override { FTable->SetIndexFieldNames(Value); }
  void SetTableName(const QString& Value) override { FTable->SetTableName(Value); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void BindMasterSource(TDataSource* Source) override { FTable->SetMasterSource(Source); }
  void BindMasterFields(const QString& Fields) override { FTable->SetMasterFields(Fields); }

 private:
  TIBTable* FTable;
  TvlxIBXDatabase* FDatabase = nullptr;
};

class TvlxIBXQuery : public TvlxCustomQuery {
  VELMORA_CLASS(TvlxIBXQuery, TvlxCustomQuery)

 public:
  explicit TvlxIBXQuery(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Database); }

  QString GetDescription() const override;
  void DesignCreate(quint16 Flags) override;
  void BeforeStartReport() override;

  TvlxIBXDatabase* Database() const { return FDatabase; }
  void SetDatabase(TvlxIBXDatabase* Value);
  TIBQuery* Query() const { return FQuery; }

  TStrings* SQL() const override { return &FQuery->SQL(); }
  void SetSQL(TStrings* Value) override { FQuery->SQL().Assign(Value); }
  void UpdateParams() override { FillPlatformParams(this, FQuery->Params()); }
  TtvkEngine* QBEngine() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void BindMasterSource(TDataSource* Source) override { FQuery->SetDataSource(Source); }

 private:
  TvlxIBXQuery(TComponent* AOwner, TIBQuery* AQuery);

  TIBQuery* FQuery;
  TvlxIBXDatabase* FDatabase = nullptr;
};

class TvlxEngineIBX : public TtvkEngine {
  VELMORA_CLASS(TvlxEngineIBX, TtvkEngine)

 public:
  explicit TvlxEngineIBX(TComponent* AOwner = nullptr);
  ~TvlxEngineIBX() override;

  void ReadFieldList(const QString& ATableName, TtvkFieldList& AFieldList) override;
  void ReadTableList(TStrings* ATableList) override;
  TDataSet* ResultDataSet() override { return FQuery; }
  void SetSQL(const QString& Value) override { FQuery->SQL().SetText(Value); }

  TIBQuery* Query() const { return FQuery; }

 private:
  TIBQuery* FQuery;
};

void vlxIBXComponentsStartup();
void vlxIBXComponentsShutdown();

}  // namespace velmora
