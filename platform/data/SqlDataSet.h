// Datasets over SQL servers through the QtSql drivers (SQLite by default;
// PostgreSQL, Firebird/InterBase, ODBC and MySQL where their drivers are
// installed).
//
// A query keeps every record it read in memory, so it can be walked both
// ways, bookmarked and counted whatever the driver can do; a unidirectional
// one (TDataSet::SetUniDirectional) keeps only the window of records around
// its cursor and reads the driver's forward-only result as it moves. Values
// reach the server only as bound parameters: the SQL text is never built
// from data.
#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/base/StringList.h"
#include "platform/data/DB.h"
#include "platform/data/SqlWait.h"

class QSqlQuery;
class QSqlRecord;

namespace velmora {

class TCustomSQLDataSet;
class TSQLStream;

// One connection to a database through a QtSql driver.
class TSQLConnection : public TComponent {
  VELMORA_CLASS(TSQLConnection, TComponent)

 public:
  explicit TSQLConnection(TComponent* AOwner = nullptr);
  ~TSQLConnection() override;

  // The password is never published (it would be written with the component).
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DriverName);
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(HostName);
    VELMORA_PROP(Port).Default(-1);
    VELMORA_PROP(UserName);
    VELMORA_PROP(ConnectOptions);
    VELMORA_PROP(Connected).Default(false);
  }

  // The QtSql driver name ("QSQLITE", "QPSQL", "QIBASE", "QODBC", "QMYSQL").
  const QString& DriverName() const { return FDriverName; }
  void SetDriverName(const QString& Value);
  // The database: a file for SQLite, a database name or DSN for servers.
  const QString& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString& Value);
  const QString& HostName() const { return FHostName; }
  void SetHostName(const QString& Value);
  int Port() const { return FPort; }
  void SetPort(int Value);
  const QString& UserName() const { return FUserName; }
  void SetUserName(const QString& Value);
  // Kept in memory only: never written to the parameters, a log or a file.
  // A reference into the user's protected store (a "Password" parameter
  // may hold one too) is looked up when connecting; without an entry there,
  // the user is asked through the UI services when LoginPrompt is set, and
  // connecting fails otherwise.
  void SetPassword(const QString& Value);
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }
  // The driver's connect options ("QSQLITE_OPEN_READONLY"...).
  const QString& ConnectOptions() const { return FConnectOptions; }
  void SetConnectOptions(const QString& Value);
  // The longest wait for the server, in seconds (0: no limit), when
  // connecting and when running a statement. A statement that runs longer
  // is cancelled; the wait also ends when the running report stops (see
  // TSQLWaitScope). Either ends with EDatabaseError naming the database.
  int ConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(int Value) { FConnectTimeout = std::max(Value, 0); }
  int CommandTimeout() const { return FCommandTimeout; }
  void SetCommandTimeout(int Value) { FCommandTimeout = std::max(Value, 0); }
  // Name=value settings: Database, HostName, Port, User_Name, Password,
  // ConnectOptions, ConnectTimeout and CommandTimeout override the
  // properties when present.
  TStringList& Params() { return FParams; }

  bool Connected() const;
  // Connecting raises EDatabaseError naming the database, with the driver's
  // message, on failure.
  void SetConnected(bool Value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // Runs a statement that returns no records, with its ":name" parameters
  // bound from `Params`; returns the number of rows affected.
  int ExecSQL(const QString& SQL, TParams* Params = nullptr);
  // Table names (with views unless only tables are wanted), sorted.
  void GetTableNames(TStrings& List, bool SystemTables = false);
  void GetFieldNames(const QString& TableName, TStrings& List);
  // The names of the installed QtSql drivers.
  static QStringList AvailableDrivers();

  // One transaction around what follows (where the driver has them).
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return FInTransaction; }

  // The name under which this connection is registered with QtSql.
  const QString& ConnectionName() const { return FConnectionName; }

  TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

 protected:
  // Runs after BeforeConnect, before the driver opens: a connection of
  // another form sets the driver's settings from its own here.
  virtual void PrepareConnect() {}

 private:
  // The password to connect with (see SetPassword); raises without one.
  QString RevealPassword(const QString& Stored, const QString& Database) const;

  friend class TCustomSQLDataSet;
  void CheckDisconnected() const;
  // A setting of Params, or the property's value.
  QString Param(const char* Name, const QString& Fallback) const;
  int TimeoutParam(const char* Name, int Fallback) const;
  // Runs a driver call that may wait for the server (see TSQLDriverCall)
  // with a time-out of `Seconds` (the connection's CommandTimeout when
  // negative). Raises EDatabaseError "<What> on <database>: ..." when it
  // times out or is stopped, and while another call waits.
  bool WaitForServer(const std::function<bool()>& Work, const QSqlQuery* Query, int Seconds,
                     const QString& What);
  // Drivers that keep one result at a time (PostgreSQL, MySQL) cannot run
  // a statement while a forward-only result still streams: such results
  // are read to their end first (their datasets then read from memory).
  void DrainStreams();
  void Register(TCustomSQLDataSet* DataSet);
  void Unregister(TCustomSQLDataSet* DataSet);

  QString FConnectionName;
  QString FDriverName = QStringLiteral("QSQLITE");
  QString FDatabaseName;
  QString FHostName;
  QString FUserName;
  QString FPassword;
  QString FConnectOptions;
  int FPort = -1;
  int FConnectTimeout = 15;
  int FCommandTimeout = 300;
  bool FLoginPrompt = false;
  bool FWaiting = false;
  QString FShownName;      // the database as messages show it
  TSocketInodes FSockets;  // the sockets the driver opened when connecting
  bool FInTransaction = false;
  TStringList FParams;
  std::vector<TCustomSQLDataSet*> FDataSets;
  std::vector<TSQLStream*> FStreams;
};

// Binds values to a prepared statement and reads a driver's values as ours.
// Qt types stay in this layer.
class TSQLValues {
 public:
  // The field kind and size of a driver's column.
  static TFieldType FieldTypeOf(int MetaTypeId, int Length, int& Size);
  // Binds `Value` (of kind `DataType`, bytes for blob kinds) at position `Index`.
  static void Bind(QSqlQuery& Query, int Index, const TParam& Param);
};

// A dataset that reads the records of one statement.
class TCustomSQLDataSet : public TDataSet {
  VELMORA_CLASS(TCustomSQLDataSet, TDataSet)

 public:
  explicit TCustomSQLDataSet(TComponent* AOwner);
  ~TCustomSQLDataSet() override;

  TSQLConnection* SQLConnection() const { return FConnection; }
  void SetSQLConnection(TSQLConnection* Value);
  TParams& Params() { return FParams; }
  TParam* ParamByName(const QString& Name) { return FParams.ParamByName(Name); }
  // A query's master: parameters without a value of their own take the value
  // of the master's field of the same name, and the query runs again when
  // the master moves.
  TDataSource* DataSource() const;
  void SetDataSource(TDataSource* Value);
  // The largest blob or memo value accepted from the driver (bytes); a
  // larger one is refused with EDatabaseError rather than held.
  qint64 MaxBlobSize() const { return FMaxBlobSize; }
  void SetMaxBlobSize(qint64 Value) { FMaxBlobSize = Value; }
  // The longest wait for the statement, in seconds (0: no limit); -1 (the
  // default) takes the connection's CommandTimeout.
  int CommandTimeout() const { return FCommandTimeout; }
  void SetCommandTimeout(int Value) { FCommandTimeout = std::max(Value, -1); }

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // The statement, with ":name" parameters.
  virtual QString CommandText() const = 0;
  void InternalOpen() override;
  void InitFieldDefs() override;
  std::unique_ptr<TRecordCursor> OpenCursor() override;
  bool CanModify() const override { return false; }
  // Prepares the statement and binds every parameter.
  void PrepareQuery(QSqlQuery& Query);
  // The field whose value a parameter without a value of its own takes
  // (the query master's field of that name); nullptr when there is none.
  virtual TField* ParamField(const QString& Name) const;
  // Runs a prepared statement within the time-out; raises EDatabaseError
  // with `What` when it fails.
  void RunQuery(QSqlQuery& Query, const QString& What);

 private:
  class TParamLink;
  class TQueryCursor;
  friend class TSQLConnection;
  void DefsFromRecord(const QSqlRecord& Record);
  // The master moved: the query runs again with the master's values.
  void ParamMasterChanged();

  TSQLConnection* FConnection = nullptr;
  TParams FParams;
  std::unique_ptr<TParamLink> FParamLink;
  qint64 FMaxBlobSize = qint64(256) * 1024 * 1024;
  int FCommandTimeout = -1;
};

class TSQLQuery : public TCustomSQLDataSet {
  VELMORA_CLASS(TSQLQuery, TCustomSQLDataSet)

 public:
  explicit TSQLQuery(TComponent* AOwner = nullptr);

  // Changing the text rebuilds Params (values kept by name) while ParamCheck.
  TStringList& SQL() { return FSQL; }
  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value) { FParamCheck = Value; }
  // Runs a statement that returns no records; returns the rows affected.
  int ExecSQL();

 protected:
  QString CommandText() const override { return FSQL.Text(); }

 private:
  void SQLChanged(TObject* Sender);

  TStringList FSQL;
  bool FParamCheck = true;
};

class TSQLTable : public TCustomSQLDataSet {
  VELMORA_CLASS(TSQLTable, TCustomSQLDataSet)

 public:
  explicit TSQLTable(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(IndexFieldNames);
    VELMORA_PROP(MasterFields);
    VELMORA_PROP(MasterSource);
    VELMORA_PROP(TableName);
  }

  // Quoted as an identifier by the driver; never run as SQL text.
  const QString& TableName() const { return FTableName; }
  void SetTableName(const QString& Value);

 protected:
  QString CommandText() const override;
  TField* ParamField(const QString& Name) const override;

 private:
  // The parameter that holds the master's value of key field Index.
  static QString MasterKeyName(int Index);

  QString FTableName;
};

}  // namespace velmora
