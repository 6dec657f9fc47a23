// The InterBase connection, transaction, table, query and stored procedure
// over Firebird
// (libfbclient through the QIBASE driver). The database is a file path, on
// the machine itself (the embedded engine) or "host:path" /
// "host/port:path" on a server; Params hold "user_name", "password",
// "lc_ctype" and "sql_role_name" lines.
#pragma once

#include <QString>

#include "platform/data/SqlDataSet.h"

namespace velmora {

class TIBDatabase;

// The transaction of a database: everything run on the database between
// StartTransaction and Commit (or RollBack) is one transaction of the server.
class TIBTransaction : public TComponent {
  VELMORA_CLASS(TIBTransaction, TComponent)

 public:
  explicit TIBTransaction(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(DefaultDatabase); }

  TIBDatabase* DefaultDatabase() const { return FDatabase; }
  void SetDefaultDatabase(TIBDatabase* Value) { FDatabase = Value; }
  // Starts a transaction on an open database, or commits the running one.
  bool Active() const;
  void SetActive(bool Value);
  // Raise EDatabaseError without a database, when a transaction runs
  // already (StartTransaction) or none runs (Commit, RollBack).
  void StartTransaction();
  void Commit();
  void RollBack();

 private:
  TIBDatabase& CheckDatabase() const;

  TIBDatabase* FDatabase = nullptr;
};

class TIBDatabase : public TSQLConnection {
  VELMORA_CLASS(TIBDatabase, TSQLConnection)

 public:
  explicit TIBDatabase(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DefaultTransaction);
    VELMORA_PROP(SQLDialect).Default(3);
  }

  // The database as the user names it (see SplitDatabaseName); the driver
  // gets its parts when connecting.
  const QString& DatabaseName() const { return FFullName; }
  void SetDatabaseName(const QString& Value);
  // 3 (the only dialect the client library speaks here) or 1, kept as set.
  int SQLDialect() const { return FSQLDialect; }
  void SetSQLDialect(int Value) { FSQLDialect = Value; }
  TIBTransaction* DefaultTransaction() const { return FDefaultTransaction; }
  void SetDefaultTransaction(TIBTransaction* Value) { FDefaultTransaction = Value; }

  // The host, port and file of a database name ("host/port:path" and
  // "host:path" name a server; a path alone, or "C:\..." , a local file).
  static void SplitDatabaseName(const QString& Name, QString& Host, int& Port, QString& Path);

 protected:
  void PrepareConnect() override;

 private:
  QString FFullName;
  int FSQLDialect = 3;
  TIBTransaction* FDefaultTransaction = nullptr;
};

// A dataset of the family (TBase) on a Firebird database, with the
// transaction it runs in.
template <class TBase>
class TIBDataSetOf : public TBase {
 public:
  explicit TIBDataSetOf(TComponent* AOwner) : TBase(AOwner) {}

  TIBDatabase* Database() const { return static_cast<TIBDatabase*>(this->SQLConnection()); }
  void SetDatabase(TIBDatabase* Value) { this->SetSQLConnection(Value); }
  TIBTransaction* Transaction() const { return FTransaction; }
  void SetTransaction(TIBTransaction* Value) { FTransaction = Value; }

 private:
  TIBTransaction* FTransaction = nullptr;
};

class TIBTable : public TIBDataSetOf<TSQLTable> {
  VELMORA_CLASS(TIBTable, TSQLTable)

 public:
  explicit TIBTable(TComponent* AOwner = nullptr) : TIBDataSetOf(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Database);
    VELMORA_PROP(Transaction);
  }
};

class TIBQuery : public TIBDataSetOf<TSQLQuery> {
  VELMORA_CLASS(TIBQuery, TSQLQuery)

 public:
  explicit TIBQuery(TComponent* AOwner = nullptr) : TIBDataSetOf(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Database);
    VELMORA_PROP(Transaction);
  }

  // Reads every record of the open query (RecordCount then counts them
  // all); the current record stays.
  void FetchAll();
};

class TIBStoredProc : public TIBDataSetOf<TSQLStoredProc> {
  VELMORA_CLASS(TIBStoredProc, TSQLStoredProc)

 public:
  explicit TIBStoredProc(TComponent* AOwner = nullptr) : TIBDataSetOf(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Database);
    VELMORA_PROP(Transaction);
  }
};

}  // namespace velmora
