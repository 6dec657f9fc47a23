// The InterBase connection, transaction, table and query over Firebird
// (libfbclient through the QIBASE driver). The database is a file path, on
// the machine itself (the embedded engine) or "host:path" /
// "host/port:path" on a server; Params hold "user_name", "password",
// "lc_ctype" and "sql_role_name" lines.
#pragma once

#include <QString>

#include "platform/data/SqlDataSet.h"

namespace velmora {

class TIBDatabase;

class TIBTransaction : public TComponent {
  VELMORA_CLASS(TIBTransaction, TComponent)

 public:
  explicit TIBTransaction(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  TIBDatabase* DefaultDatabase() const { return FDatabase; }
  void SetDefaultDatabase(TIBDatabase* Value) { FDatabase = Value; }
  // Starts a transaction on an open database, or commits the running one.
  bool Active() const;
  void SetActive(bool Value);

 private:
  TIBDatabase* FDatabase = nullptr;
};

class TIBDatabase : public TSQLConnection {
  VELMORA_CLASS(TIBDatabase, TSQLConnection)

 public:
  explicit TIBDatabase(TComponent* AOwner = nullptr);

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

class TIBTable : public TSQLTable {
  VELMORA_CLASS(TIBTable, TSQLTable)

 public:
  explicit TIBTable(TComponent* AOwner = nullptr) : TSQLTable(AOwner) {}
  TIBDatabase* Database() const { return static_cast<TIBDatabase*>(SQLConnection()); }
  void SetDatabase(TIBDatabase* Value) { SetSQLConnection(Value); }
};

class TIBQuery : public TSQLQuery {
  VELMORA_CLASS(TIBQuery, TSQLQuery)

 public:
  explicit TIBQuery(TComponent* AOwner = nullptr) : TSQLQuery(AOwner) {}
  TIBDatabase* Database() const { return static_cast<TIBDatabase*>(SQLConnection()); }
  void SetDatabase(TIBDatabase* Value) { SetSQLConnection(Value); }
  TIBTransaction* Transaction() const { return FTransaction; }
  void SetTransaction(TIBTransaction* Value) { FTransaction = Value; }

 private:
  TIBTransaction* FTransaction = nullptr;
};

}  // namespace velmora
