// The ADO connection, table and query over ODBC (unixODBC through the QODBC
// driver). An ADO connection string reaches ODBC as follows: the ODBC
// provider ("Provider=MSDASQL", or no provider) passes its ODBC keys on
// ("Driver=...", "DSN=...", "Server=..." and the others, or the ODBC string
// in "Extended Properties"); "Data Source" names the DSN, "Initial Catalog"
// the database, "User ID" and "Password" the login. Providers that have no
// Linux driver are refused with "Unsupported provider".
#pragma once

#include <QString>

#include "platform/data/SqlDataSet.h"

namespace velmora {

VELMORA_ENUM(TADOLockType, ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic)

class TADOConnection : public TSQLConnection {
  VELMORA_CLASS(TADOConnection, TSQLConnection)

 public:
  explicit TADOConnection(TComponent* AOwner = nullptr);

  const QString& ConnectionString() const { return FConnectionString; }
  void SetConnectionString(const QString& Value);

  // The ODBC connection string, user and password of an ADO connection
  // string; raises EDatabaseError for a provider without a Linux driver.
  static void Translate(const QString& ConnectionString, QString& Odbc, QString& User, QString& Password);

 protected:
  void PrepareConnect() override;

 private:
  QString FConnectionString;
};

class TADOTable : public TSQLTable {
  VELMORA_CLASS(TADOTable, TSQLTable)

 public:
  explicit TADOTable(TComponent* AOwner = nullptr) : TSQLTable(AOwner) {}
  TADOConnection* Connection() const { return static_cast<TADOConnection*>(SQLConnection()); }
  void SetConnection(TADOConnection* Value) { SetSQLConnection(Value); }
};

class TADOQuery : public TSQLQuery {
  VELMORA_CLASS(TADOQuery, TSQLQuery)

 public:
  explicit TADOQuery(TComponent* AOwner = nullptr) : TSQLQuery(AOwner) { SetCommandTimeout(30); }
  TADOConnection* Connection() const { return static_cast<TADOConnection*>(SQLConnection()); }
  void SetConnection(TADOConnection* Value) { SetSQLConnection(Value); }
  // CommandTimeout (seconds; 0: no limit) is the statement's time-out.
  // Records are only read here, whatever the lock type says.
  TADOLockType LockType() const { return FLockType; }
  void SetLockType(TADOLockType Value) { FLockType = Value; }

 private:
  TADOLockType FLockType = ltReadOnly;
};

}  // namespace velmora
