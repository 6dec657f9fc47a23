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
#include <map>
#include <vector>

#include "platform/base/StringList.h"
#include "platform/data/DB.h"
#include "platform/data/SqlWait.h"

class QSqlQuery;
class QSqlRecord;

namespace velmora {

class TCustomSQLDataSet;
class TSQLStream;

// The kind of server behind a connection, reached directly or through ODBC.
enum TSQLServer { ssOther, ssSQLite, ssPostgreSQL, ssFirebird };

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
  // may hold one too) is looked up when connecting. With no password given
  // (neither here nor as a parameter; an empty one counts as given), the
  // connection is tried as it is: a data source, a password file or the
  // server's trust may answer, and SQLite has no logins. Only when the
  // server refuses the login (or the store has no entry for the reference)
  // does a connection whose LoginPrompt is set ask for the user name and
  // password in the login dialog of the UI services; where the host shows
  // no dialog (a console host), or it is cancelled, connecting fails with
  // EDatabaseError saying so.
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
  // The kind of server (opens the connection).
  TSQLServer Server();
  // A table's name as the server keeps it, one entry per part of a
  // schema-qualified name, quotes dropped: a part written without quotes
  // follows the server's case rule (upper case on Firebird, lower case on
  // PostgreSQL) unless the server has a table of exactly the written name.
  // Raises EDatabaseError for a name a quote could end. A name is looked up
  // on the server once while connected (a detail table reopens for every
  // master record), and again after a statement that may change tables.
  QStringList TableNameParts(const QString& Name);
  // Tables may have been created, dropped or renamed: names are looked up
  // on the server again.
  void TablesChanged() { FTableNameParts.clear(); }
  // The same name quoted as an identifier of the server, ready for SQL.
  QString TableIdentifier(const QString& Name);
  // A part quoted as an identifier of the server.
  QString QuoteIdentifier(const QString& Part) const;

  // One transaction around what follows (where the driver has them).
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return FInTransaction; }

  // The name under which this connection is registered with QtSql.
  const QString& ConnectionName() const { return FConnectionName; }

  // Runs a driver call that may wait for the server (see TSQLDriverCall)
  // with a time-out of `Seconds` (the connection's CommandTimeout when
  // negative); `Query` is the statement a cancel ends (nullptr: none yet).
  // Every call that talks to the server goes through here. Raises
  // EDatabaseError "<What> on <database>: ..." when it times out or is
  // stopped, and while another call waits; what `Work` raises is raised.
  bool WaitForServer(const std::function<bool()>& Work, const QSqlQuery* Query, int Seconds,
                     const QString& What);
  // Prepares `Text` on `Query` the same way; raises EDatabaseError with the
  // server's message when it refuses.
  void PrepareStatement(QSqlQuery& Query, const QString& Text, int Seconds);

  TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

 protected:
  // Runs after BeforeConnect, before the driver opens: a connection of
  // another form sets the driver's settings from its own here.
  virtual void PrepareConnect() {}
  // No password is given any more.
  void ClearPassword()
  {
    FPassword.clear();
    FPasswordGiven = false;
  }

 private:
  // The login dialog, where LoginPrompt is set and the host shows windows:
  // false when it is not shown or cancelled; it may change the user.
  bool AskLogin(const QString& Database, QString& User, QString& Password) const;

  friend class TCustomSQLDataSet;
  void CheckDisconnected() const;
  // A setting of Params, or the property's value.
  QString Param(const char* Name, const QString& Fallback) const;
  int TimeoutParam(const char* Name, int Fallback) const;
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
  bool FPasswordGiven = false;
  bool FWaiting = false;
  QString FShownName;      // the database as messages show it
  TSocketInodes FSockets;  // the sockets the driver opened when connecting
  bool FInTransaction = false;
  TStringList FParams;
  std::vector<TCustomSQLDataSet*> FDataSets;
  std::vector<TSQLStream*> FStreams;
  std::map<QString, QStringList> FTableNameParts;  // names found on the server, by the name written
};

// Binds values to a prepared statement and reads a driver's values as ours.
// Qt types stay in this layer.
class TSQLValues {
 public:
  // The field kind and size of a driver's column.
  static TFieldType FieldTypeOf(int MetaTypeId, int Length, int& Size);
  // Binds `Value` (of kind `DataType`, bytes for blob kinds) at position `Index`.
  static void Bind(QSqlQuery& Query, int Index, const TParam& Param);
  // A driver's value as ours, of the field kind given (texts for kinds
  // without a form of their own; blobs are read apart).
  static Variant ValueOf(const QVariant& Value, TFieldType Type);
};

// A dataset that reads the records of one statement.
class TCustomSQLDataSet : public TDataSet {
  VELMORA_CLASS(TCustomSQLDataSet, TDataSet)

 public:
  explicit TCustomSQLDataSet(TComponent* AOwner);
  ~TCustomSQLDataSet() override;

  static void DeclareProperties(TPublisher& P) { P.Prop(QStringLiteral("Params"), &ThisClass::ParamList); }

  TSQLConnection* SQLConnection() const { return FConnection; }
  void SetSQLConnection(TSQLConnection* Value);
  TParams& Params() { return *FParams; }
  const TParams& Params() const { return *FParams; }
  TParams* ParamList() const { return FParams.get(); }
  TParam* ParamByName(const QString& Name) { return FParams->ParamByName(Name); }
  int ParamCount() const { return FParams->Count(); }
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
  // A family whose parameters are of a class of its own gives them here.
  TCustomSQLDataSet(TComponent* AOwner, std::unique_ptr<TParams> AParams);
  // The statement, with ":name" parameters.
  virtual QString CommandText() const = 0;
  // The records come in this order: "Field [ASC|DESC], ..." (the
  // statement's own order when empty). Field names are quoted as
  // identifiers; the records are read again when the order changes.
  const QString& SortOrder() const { return FSortOrder; }
  void SetSortOrder(const QString& Value);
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
  // The connection, opened; raises EDatabaseError without one.
  TSQLConnection& OpenConnection();
  // Finds the connection before it opens (a dataset that names its
  // database finds it here).
  virtual void ResolveConnection() {}

 private:
  class TParamLink;
  class TQueryCursor;
  friend class TSQLConnection;
  void DefsFromRecord(const QSqlRecord& Record);
  // The master moved: the query runs again with the master's values.
  void ParamMasterChanged();
  // The statement in SortOrder's order.
  QString SortedCommandText() const;

  TSQLConnection* FConnection = nullptr;
  std::unique_ptr<TParams> FParams;
  std::unique_ptr<TParamLink> FParamLink;
  qint64 FMaxBlobSize = qint64(256) * 1024 * 1024;
  int FCommandTimeout = -1;
  QString FSortOrder;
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
  // Has the server prepare the statement, so that a fault in its text shows
  // before it runs (EDatabaseError with the server's message).
  void Prepare();

 protected:
  TSQLQuery(TComponent* AOwner, std::unique_ptr<TParams> AParams);
  QString CommandText() const override { return FSQL.Text(); }
  // After the text changed and the parameters were rebuilt.
  virtual void ParamsRebuilt() {}

 private:
  void SQLChanged(TObject* Sender);

  TStringList FSQL;
  bool FParamCheck = true;
};

VELMORA_ENUM(TIndexOption, ixPrimary, ixUnique)
VELMORA_SET(TIndexOptions, TIndexOption)

// One index of a table as the server describes it (CreateTable makes the
// ones it is given).
class TIndexDef : public TCollectionItem {
  VELMORA_CLASS(TIndexDef, TCollectionItem)

 public:
  explicit TIndexDef(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Name);
    VELMORA_PROP(Fields);
    VELMORA_PROP(Options);
  }

  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  // The key's fields, separated by ";".
  const QString& Fields() const { return FFields; }
  void SetFields(const QString& Value) { FFields = Value; }
  TIndexOptions Options() const { return FOptions; }
  void SetOptions(TIndexOptions Value) { FOptions = Value; }

 protected:
  QString GetDisplayName() const override { return FName; }

 private:
  QString FName, FFields;
  TIndexOptions FOptions;
};

class TSQLTable;

class TIndexDefs : public TOwnedCollection {
  VELMORA_CLASS(TIndexDefs, TOwnedCollection)

 public:
  explicit TIndexDefs(TSQLTable* Table);

  TIndexDef* Items(int Index) const { return static_cast<TIndexDef*>(TCollection::Items(Index)); }
  TIndexDef* AddIndexDef() { return static_cast<TIndexDef*>(TCollection::Add()); }
  // Reads the table's indexes from the server.
  void Update();

 private:
  TSQLTable* FTable;
};

class TSQLTable : public TCustomSQLDataSet {
  VELMORA_CLASS(TSQLTable, TCustomSQLDataSet)

 public:
  explicit TSQLTable(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(IndexFieldNames);
    VELMORA_PROP(IndexName);
    VELMORA_PROP(MasterFields);
    VELMORA_PROP(MasterSource);
    VELMORA_PROP(TableName);
  }

  // Quoted as an identifier by the driver (TSQLConnection::TableIdentifier);
  // never run as SQL text.
  const QString& TableName() const { return FTableName; }
  void SetTableName(const QString& Value);
  // The index whose fields order the records (read from the server when
  // the table opens; EDatabaseError when the table has no such index).
  const QString& IndexName() const { return FIndexName; }
  void SetIndexName(const QString& Value);
  // The table's indexes: what Update read from the server, or what
  // CreateTable is to make.
  TIndexDefs& IndexDefs() { return *FIndexDefs; }

  // The table on the server, for a closed table (EDatabaseError when open,
  // and with the server's message when it refuses): CreateTable makes it
  // with the columns of FieldDefs and the indexes of IndexDefs; DeleteTable
  // drops it; RenameTable gives it a new name, which TableName takes
  // (Firebird renames no table: EDatabaseError). EmptyTable deletes every
  // record, also of an open table, which then shows none.
  void CreateTable();
  void DeleteTable();
  void EmptyTable();
  void RenameTable(const QString& NewTableName);

  // The key: the fields of IndexFieldNames, else of IndexName's index, else
  // of the primary key (EDatabaseError when there is none). FindKey goes to
  // the first record whose key begins with KeyValues (one value for each of
  // the first key fields); false, and the cursor stays, when there is none.
  // FindNearest goes to the record with the smallest key not below
  // KeyValues, or to the last record when every key is below.
  bool FindKey(const std::vector<Variant>& KeyValues);
  void FindNearest(const std::vector<Variant>& KeyValues);

 protected:
  TSQLTable(TComponent* AOwner, std::unique_ptr<TParams> AParams);
  QString CommandText() const override;
  TField* ParamField(const QString& Name) const override;

 private:
  // The parameter that holds the master's value of key field Index.
  static QString MasterKeyName(int Index);
  std::vector<QString> KeyFields();
  // Runs a statement on the table's connection (the table's name in it).
  void RunOnTable(const QString& Statement, const QString& Failure);

  friend class TIndexDefs;
  QString FTableName, FIndexName;
  std::unique_ptr<TIndexDefs> FIndexDefs;
};

// A stored procedure of the connection's server (see TSQLCatalog).
class TSQLStoredProc : public TCustomSQLDataSet {
  VELMORA_CLASS(TSQLStoredProc, TCustomSQLDataSet)

 public:
  explicit TSQLStoredProc(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(StoredProcName); }

  // Another name drops the parameters read for the old one; on an open
  // connection the new one's are read at once.
  const QString& StoredProcName() const { return FStoredProcName; }
  void SetStoredProcName(const QString& Value);
  // Reads the procedure's parameters (names, types, directions) from the
  // server; parameters of the same name keep their values.
  void Prepare();
  // Runs the procedure (prepared first when it has no parameters): the
  // input parameters go in and the output parameters take what it returns.
  // Parameters are matched with the procedure's by name, or by position
  // when ParamsByName is false.
  void ExecProc();

 protected:
  TSQLStoredProc(TComponent* AOwner, std::unique_ptr<TParams> AParams);
  // A stored procedure is run by ExecProc; it is not opened as a query.
  QString CommandText() const override;
  virtual bool ParamsByName() const { return true; }

 private:
  QString FStoredProcName;
  bool FPrepared = false;
};

}  // namespace velmora
