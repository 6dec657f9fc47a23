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

class TvlxADOComponents;
class TvlxADODatabase;
class TvlxADOTable;
class TvlxADOQuery;
class TvlxEngineADO;

// The family's traits: ADO objects read through a TADOConnection.
struct TvlxADOFamily : TvlxLinkedFamily<TvlxADOFamily> {
  using TConnection = TADOConnection;
  using TTable = TADOTable;
  using TQuery = TADOQuery;
  using THolder = TvlxADOComponents;
  using TDatabaseObject = TvlxADODatabase;
  using TTableObject = TvlxADOTable;
  using TQueryObject = TvlxADOQuery;
  using TEngine = TvlxEngineADO;
  static constexpr TvlxFamilyText kDatabaseText{"obADODB", "ADO Database"};
  static constexpr TvlxFamilyText kTableText{"obADOTb", "ADO Table"};
  static constexpr TvlxFamilyText kQueryText{"obADOQ", "ADO Query"};
  static constexpr int kFirstImageIndex = 51;

  template <class D>
  static void Connect(D& DataSet, TADOConnection* Connection)
  {
    DataSet.SetConnection(Connection);
  }
  template <class D>
  static TADOConnection* ConnectionOf(const D& DataSet)
  {
    return DataSet.Connection();
  }
};

class TvlxADOComponents : public TvlxConnectionHolder<TADOConnection> {
  VELMORA_CLASS(TvlxADOComponents, TvlxConnectionHolder<TADOConnection>)

 public:
  explicit TvlxADOComponents(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(DefaultDatabase); }

  QString GetDescription() override { return QStringLiteral("ADO"); }

  static TvlxADOComponents* Head();
};

class TvlxADODatabase : public TvlxFamilyDatabase<TvlxADOFamily> {
  VELMORA_CLASS(TvlxADODatabase, TvlxFamilyDatabase<TvlxADOFamily>)

 public:
  explicit TvlxADODatabase(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(LoginPrompt).Default(true);
    VELMORA_PROP(Connected).Default(false);
  }

  // The connection string; a password in it is kept as a reference into
  // the user's protected store.
  QString DatabaseName() const override { return Database()->ConnectionString(); }
  void SetDatabaseName(const QString& Value) override;
  QString ToString() const override { return DatabaseName(); }
  void FromString(const QString& Connection) override { SetDatabaseName(Connection); }
  // Sets the "User ID" and "Password" keys (whole keys only), in place when
  // they are there, appended otherwise.
  void SetLogin(const QString& Login, const QString& Password) override;

 protected:
  // The report's OnBeforeConnect is asked again when the connection opens.
  void ConnectionBeforeConnect() override;

 private:
  void ConnectionAfterDisconnect(TObject* Sender);
};

class TvlxADOTable : public TvlxLinkedTable<TvlxADOFamily> {
  VELMORA_CLASS(TvlxADOTable, TvlxLinkedTable<TvlxADOFamily>)

 public:
  explicit TvlxADOTable(TComponent* AOwner) : TvlxDatabaseLinked(AOwner) {}

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Database); }
};

class TvlxEngineADO : public TvlxFamilyEngine<TvlxADOFamily> {
  VELMORA_CLASS(TvlxEngineADO, TvlxFamilyEngine<TvlxADOFamily>)

 public:
  explicit TvlxEngineADO(TComponent* AOwner = nullptr) : TvlxFamilyEngine(AOwner) {}
};

class TvlxADOQuery : public TvlxLinkedQuery<TvlxADOFamily> {
  VELMORA_CLASS(TvlxADOQuery, TvlxLinkedQuery<TvlxADOFamily>)

 public:
  explicit TvlxADOQuery(TComponent* AOwner) : TvlxDatabaseLinked(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(CommandTimeout).NoDefault();
    VELMORA_PROP(Database);
    VELMORA_PROP(LockType).NoDefault();
  }

  int CommandTimeout() const { return Query()->CommandTimeout(); }
  void SetCommandTimeout(int Value) { Query()->SetCommandTimeout(Value); }
  TADOLockType LockType() const { return Query()->LockType(); }
  void SetLockType(TADOLockType Value) { Query()->SetLockType(Value); }

 protected:
  // Parameters still of unknown type take the type the ADO query derives
  // for them from the new text.
  void SQLChanged(TObject* Sender) override;
};

void vlxADOComponentsStartup();
void vlxADOComponentsShutdown();

}  // namespace velmora
