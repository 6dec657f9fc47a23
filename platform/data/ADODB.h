// The ADO connection, table, query and stored procedure over ODBC (unixODBC through the QODBC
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
// The same order as TParamType's kinds.
VELMORA_ENUM(TParameterDirection, pdUnknown, pdInput, pdOutput, pdInputOutput, pdReturnValue)

// A parameter of an ADO query or stored procedure: ADO names its kind a
// direction.
class TParameter : public TParam {
  VELMORA_CLASS(TParameter, TParam)

 public:
  explicit TParameter(TCollection* Collection = nullptr) : TParam(Collection) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Name);
    VELMORA_PROP(DataType).Default(ftUnknown);
    VELMORA_PROP(Direction).Default(pdInput);
    VELMORA_PROP(Size).Default(0);
    VELMORA_PROP(Value);
  }

  TParameterDirection Direction() const { return TParameterDirection(ParamType()); }
  void SetDirection(TParameterDirection Value) { SetParamType(TParamType(Value)); }
  // The largest value (characters or bytes); kept for what sets it.
  int Size() const { return FSize; }
  void SetSize(int Value) { FSize = Value; }

 private:
  int FSize = 0;
};

class TParameters : public TParams {
  VELMORA_CLASS(TParameters, TParams)

 public:
  explicit TParameters(TPersistent* AOwner = nullptr) : TParams(AOwner, TParameter::StaticClass()) {}

  TParameter* Items(int Index) const { return static_cast<TParameter*>(TParams::Items(Index)); }
  // A new input parameter at the end.
  TParameter* AddParameter();
};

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

// What the ADO data sets share: Sort orders their records ("Field [ASC|DESC],
// ..."; the records are read again in that order).
template <class TBase>
class TCustomADODataSetOf : public TBase {
 public:
  explicit TCustomADODataSetOf(TComponent* AOwner) : TBase(AOwner, std::make_unique<TParameters>(nullptr)) {}

  TADOConnection* Connection() const { return static_cast<TADOConnection*>(this->SQLConnection()); }
  void SetConnection(TADOConnection* Value) { this->SetSQLConnection(Value); }
  TParameters& Parameters() { return static_cast<TParameters&>(this->Params()); }
  TParameters* ParameterList() const { return static_cast<TParameters*>(this->ParamList()); }
  QString Sort() const { return this->SortOrder(); }
  void SetSort(const QString& Value) { this->SetSortOrder(Value); }
};

class TADOTable : public TCustomADODataSetOf<TSQLTable> {
  VELMORA_CLASS(TADOTable, TSQLTable)

 public:
  explicit TADOTable(TComponent* AOwner = nullptr) : TCustomADODataSetOf(AOwner) {}

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Connection); }
};

class TADOQuery : public TCustomADODataSetOf<TSQLQuery> {
  VELMORA_CLASS(TADOQuery, TSQLQuery)

 public:
  explicit TADOQuery(TComponent* AOwner = nullptr) : TCustomADODataSetOf(AOwner) { SetCommandTimeout(30); }

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Connection);
    P.Prop(QStringLiteral("Parameters"), &ThisClass::ParameterList);
  }

  // CommandTimeout (seconds; 0: no limit) is the statement's time-out.
  // Records are only read here, whatever the lock type says.
  TADOLockType LockType() const { return FLockType; }
  void SetLockType(TADOLockType Value) { FLockType = Value; }

 protected:
  // The parameters take the data types the data source derives for them
  // (when the connection is open and it can tell).
  void ParamsRebuilt() override;

 private:
  TADOLockType FLockType = ltReadOnly;
};

class TADOStoredProc : public TCustomADODataSetOf<TSQLStoredProc> {
  VELMORA_CLASS(TADOStoredProc, TSQLStoredProc)

 public:
  explicit TADOStoredProc(TComponent* AOwner = nullptr) : TCustomADODataSetOf(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Connection);
    VELMORA_PROP(ProcedureName);
    P.Prop(QStringLiteral("Parameters"), &ThisClass::ParameterList);
  }

  // Setting a name on an open connection reads the procedure's parameters;
  // otherwise they are added with Parameters.AddParameter.
  const QString& ProcedureName() const { return StoredProcName(); }
  void SetProcedureName(const QString& Value) { SetStoredProcName(Value); }

 protected:
  // ADO passes parameters by their order.
  bool ParamsByName() const override { return false; }
};

}  // namespace velmora
