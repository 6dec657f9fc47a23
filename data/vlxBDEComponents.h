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

class TvlxBDEDatabase : public TvlxCustomDatabase {
  VELMORA_CLASS(TvlxBDEDatabase, TvlxCustomDatabase)

 public:
  explicit TvlxBDEDatabase(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AliasName);
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(DriverName);
    VELMORA_PROP(LoginPrompt).Default(true);
    VELMORA_PROP(Params);
    VELMORA_PROP(Connected).Default(false);
  }

  QString GetDescription() const override;

  const QString& AliasName() const { return FDatabase->AliasName(); }
  void SetAliasName(const QString& Value) { FDatabase->SetAliasName(Value); }
  QString DatabaseName() const override { return FDatabase->DatabaseName(); }
  void SetDatabaseName(const QString& Value) override { FDatabase->SetDatabaseName(Value); }
  const QString& DriverName() const { return FDatabase->DriverName(); }
  void SetDriverName(const QString& Value) { FDatabase->SetDriverName(Value); }
  bool LoginPrompt() const override { return FDatabase->LoginPrompt(); }
  void SetLoginPrompt(bool Value) override { FDatabase->SetLoginPrompt(Value); }
  // A password is kept as a reference into the user's protected store.
  TStrings* Params() const override { return &FDatabase->Params(); }
  void SetParams(TStrings* Value) override { FDatabase->Params().Assign(Value); }
  // While the template loads, the wish is only kept.
  void SetConnected(bool Value) override;
  bool Connected() const override { return FDatabase->Connected() || FConnectWhenUsed; }

  TDatabase* Database() const { return FDatabase; }

 private:
  void ParamsChanged(TObject* Sender);
  void DatabaseBeforeConnect(TObject* Sender);

  TDatabase* FDatabase;
  bool FLock = false;
  bool FConnectWhenUsed = false;
};

class TvlxBDETable : public TvlxCustomTable {
  VELMORA_CLASS(TvlxBDETable, TvlxCustomTable)

 public:
  explicit TvlxBDETable(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(SessionName);
  }

  QString GetDescription() const override;

  const QString& DatabaseName() const { return FTable->DatabaseName(); }
  void SetDatabaseName(const QString& Value);
  const QString& SessionName() const { return FTable->SessionName(); }
  void SetSessionName(const QString& Value) { FTable->SetSessionName(Value); }
  TTable* Table() const { return FTable; }

  QString IndexFieldNames() const override { return FTable->IndexFieldNames(); }
  QString TableName() const override { return FTable->TableName(); }
  void SetIndexFieldNames(const QString& Value) override { FTable->SetIndexFieldNames(Value); }
  void SetTableName(const QString& Value) override { FTable->SetTableName(Value); }

 protected:
  void BindMasterSource(TDataSource* Source) override { FTable->SetMasterSource(Source); }
  void BindMasterFields(const QString& Fields) override { FTable->SetMasterFields(Fields); }

 private:
  TTable* FTable;
};

class TvlxBDEQuery : public TvlxCustomQuery {
  VELMORA_CLASS(TvlxBDEQuery, TvlxCustomQuery)

 public:
  explicit TvlxBDEQuery(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(SessionName);
  }

  QString GetDescription() const override;

  const QString& DatabaseName() const { return FQuery->DatabaseName(); }
  void SetDatabaseName(const QString& Value);
  const QString& SessionName() const { return FQuery->SessionName(); }
  void SetSessionName(const QString& Value) { FQuery->SetSessionName(Value); }
  TQuery* Query() const { return FQuery; }

  TStrings* SQL() const override { return &FQuery->SQL(); }
  void SetSQL(TStrings* Value) override { FQuery->SQL().Assign(Value); }
  void UpdateParams() override { FillPlatformParams(this, FQuery->Params()); }
  TtvkEngine* QBEngine() override;

 protected:
  void BindMasterSource(TDataSource* Source) override { FQuery->SetDataSource(Source); }

 private:
  TvlxBDEQuery(TComponent* AOwner, TQuery* AQuery);

  TQuery* FQuery;
};

class TvlxEngineBDE : public TtvkEngine {
  VELMORA_CLASS(TvlxEngineBDE, TtvkEngine)

 public:
  explicit TvlxEngineBDE(TComponent* AOwner = nullptr);
  ~TvlxEngineBDE() override;

  void ReadFieldList(const QString& ATableName, TtvkFieldList& AFieldList) override;
  void ReadTableList(TStrings* ATableList) override;
  TDataSet* ResultDataSet() override { return FQuery; }
  void SetSQL(const QString& Value) override { FQuery->SQL().SetText(Value); }

  TQuery* Query() const { return FQuery; }

 private:
  TQuery* FQuery;
};

void vlxBDEComponentsStartup();
void vlxBDEComponentsShutdown();

}  // namespace velmora
