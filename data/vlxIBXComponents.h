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

class TvlxIBXComponents;
class TvlxIBXDatabase;
class TvlxIBXTable;
class TvlxIBXQuery;
class TvlxEngineIBX;

// The family's traits: IBX objects read through a TIBDatabase; a query
// runs in its connection's transaction.
struct TvlxIBXFamily : TvlxLinkedFamily<TvlxIBXFamily> {
  using TConnection = TIBDatabase;
  using TTable = TIBTable;
  using TQuery = TIBQuery;
  using THolder = TvlxIBXComponents;
  using TDatabaseObject = TvlxIBXDatabase;
  using TTableObject = TvlxIBXTable;
  using TQueryObject = TvlxIBXQuery;
  using TEngine = TvlxEngineIBX;
  static constexpr TvlxFamilyText kDatabaseText{"obIBXDB", "IBX Database"};
  static constexpr TvlxFamilyText kTableText{"obIBXTb", "IBX Table"};
  static constexpr TvlxFamilyText kQueryText{"obIBXQ", "IBX Query"};
  static constexpr int kFirstImageIndex = 60;

  static void Connect(TIBTable& DataSet, TIBDatabase* Connection) { DataSet.SetDatabase(Connection); }
  static void Connect(TIBQuery& DataSet, TIBDatabase* Connection)
  {
    DataSet.SetDatabase(Connection);
    DataSet.SetTransaction(Connection ? Connection->DefaultTransaction() : nullptr);
  }
  template <class D>
  static TIBDatabase* ConnectionOf(const D& DataSet)
  {
    return DataSet.Database();
  }
};

class TvlxIBXComponents : public TvlxConnectionHolder<TIBDatabase> {
  VELMORA_CLASS(TvlxIBXComponents, TvlxConnectionHolder<TIBDatabase>)

 public:
  explicit TvlxIBXComponents(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(DefaultDatabase); }

  QString GetDescription() override { return QStringLiteral("IBX"); }

  static TvlxIBXComponents* Head();
};

class TvlxIBXDatabase : public TvlxFamilyDatabase<TvlxIBXFamily> {
  VELMORA_CLASS(TvlxIBXDatabase, TvlxFamilyDatabase<TvlxIBXFamily>)

 public:
  explicit TvlxIBXDatabase(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(LoginPrompt).Default(true);
    VELMORA_PROP(Params);
    VELMORA_PROP(SQLDialect).Default(3);
    VELMORA_PROP(Connected).Default(false);
  }

  // The database file ("host:path" on a server).
  QString DatabaseName() const override { return Database()->DatabaseName(); }
  void SetDatabaseName(const QString& Value) override { Database()->SetDatabaseName(Value); }
  // user_name, password (kept as a reference into the user's protected
  // store), lc_ctype, sql_role_name.
  TStrings* Params() const override { return &Database()->Params(); }
  void SetParams(TStrings* Value) override { Database()->Params().Assign(Value); }
  int SQLDialect() const { return Database()->SQLDialect(); }
  void SetSQLDialect(int Value) { Database()->SetSQLDialect(Value); }
  // Sets the user_name and password entries; the other entries stay.
  void SetLogin(const QString& Login, const QString& Password) override;

  TIBTransaction* Transaction() const { return FTransaction; }

 protected:
  // The transaction follows the connection.
  void SwitchConnection(bool Wish) override;

 private:
  TIBTransaction* FTransaction;
};

class TvlxIBXTable : public TvlxLinkedTable<TvlxIBXFamily> {
  VELMORA_CLASS(TvlxIBXTable, TvlxLinkedTable<TvlxIBXFamily>)

 public:
  explicit TvlxIBXTable(TComponent* AOwner) : TvlxDatabaseLinked(AOwner) {}

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Database); }
};

class TvlxEngineIBX : public TvlxFamilyEngine<TvlxIBXFamily> {
  VELMORA_CLASS(TvlxEngineIBX, TvlxFamilyEngine<TvlxIBXFamily>)

 public:
  explicit TvlxEngineIBX(TComponent* AOwner = nullptr) : TvlxFamilyEngine(AOwner) {}
};

class TvlxIBXQuery : public TvlxLinkedQuery<TvlxIBXFamily> {
  VELMORA_CLASS(TvlxIBXQuery, TvlxLinkedQuery<TvlxIBXFamily>)

 public:
  explicit TvlxIBXQuery(TComponent* AOwner) : TvlxDatabaseLinked(AOwner) {}

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Database); }
};

void vlxIBXComponentsStartup();
void vlxIBXComponentsShutdown();

}  // namespace velmora
