// The dbExpress family over the platform's SQL connection: a database
// object holding a connection (SQLite by default; PostgreSQL, Firebird,
// ODBC and the other servers whose QtSql drivers are installed), a table
// and a query that read through it, the family holder that may name a
// default connection, and the query builder's engine.
//
// Tables read their records forward through a buffered cursor
// (unidirectional, BufferRecords records kept behind the current one). A
// query's result reaches the report through a client data set over the
// query (TvlxDBXDataset): the query runs once, its records are kept (in
// memory up to a bound, the rest in a temporary file), and the data set
// walks them both ways with a window of the same size.
//
// Named connections and drivers come from two ini files of ours in the
// user's settings folder: "dbx-connections.ini" (a section per connection
// name with DriverName and the parameters) and "dbx-drivers.ini" (a section
// per driver name whose "Driver" key gives the QtSql driver).
#pragma once

#include <QString>
#include <QStringList>

#include "core/vlxDataSet.h"
#include "data/vlxCustomDB.h"
#include "data/vlxDBFamily.h"
#include "platform/base/StringList.h"
#include "platform/data/RecordFile.h"
#include "platform/data/SqlDataSet.h"

namespace velmora {

class TvlxDBXComponents;
class TvlxDBXDataset;
class TvlxDBXDatabase;
class TvlxDBXTable;
class TvlxDBXQuery;
class TvlxEngineDBX;

// The records a client data set keeps of what its query read, in the
// query's order. The storage stands behind this interface so that where
// the records are kept (memory, or beyond a bound a temporary file) can
// change without the data set changing.
class TvlxDBXRecords {
 public:
  virtual ~TvlxDBXRecords() = default;
  virtual void Add(const std::vector<TRecordCell>& Cells) = 0;
  virtual int Count() const = 0;
  // The cells of record Index (0 <= Index < Count).
  virtual void Get(int Index, std::vector<TRecordCell>& Cells) = 0;
  virtual void Clear() = 0;
};

// Records kept in memory in the compact form datasets store them in.
class TvlxDBXMemoryRecords : public TvlxDBXRecords {
 public:
  void Add(const std::vector<TRecordCell>& Cells) override;
  int Count() const override { return int(FRecords.size()); }
  void Get(int Index, std::vector<TRecordCell>& Cells) override;
  void Clear() override;

 private:
  TRecordTexts FTexts;
  std::vector<TStoredRecord::TPtr> FRecords;
};

// The first records in memory, up to about `MemoryBytes`; the ones after
// them in a temporary file of this user's (TRecordFile), so that a result
// of any size costs bounded memory and still reads back by number.
class TvlxDBXBoundedRecords : public TvlxDBXRecords {
 public:
  static constexpr qint64 kMemoryBytes = qint64(16) * 1024 * 1024;
  explicit TvlxDBXBoundedRecords(qint64 MemoryBytes = kMemoryBytes) : FMemoryBytes(MemoryBytes) {}

  void Add(const std::vector<TRecordCell>& Cells) override;
  int Count() const override { return FMemory.Count() + FFile.Count(); }
  void Get(int Index, std::vector<TRecordCell>& Cells) override;
  void Clear() override;

 private:
  TvlxDBXMemoryRecords FMemory;
  TRecordFile FFile;
  qint64 FMemoryBytes;
  qint64 FMemoryUsed = 0;
};

// A client data set over a dbExpress query: opening runs the query and
// keeps its records (TvlxDBXRecords); the data set reads them through a
// window of BufferRecords records, and reads them again from the kept
// records, never from the server, when it goes back (First, Prior,
// bookmarks). A master source (with no master fields) runs the query
// again when the master moves, as the query's own master link would.
class TvlxDBXDataset : public TDataSet {
  VELMORA_CLASS(TvlxDBXDataset, TDataSet)

 public:
  explicit TvlxDBXDataset(TComponent* AOwner = nullptr, std::unique_ptr<TvlxDBXRecords> ARecords =
                                                            std::make_unique<TvlxDBXBoundedRecords>());

  // The query whose records the data set shows (not owned).
  TCustomSQLDataSet* Dataset() const { return FDataSet; }
  void SetDataset(TCustomSQLDataSet* Value);

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void InternalOpen() override;
  void InternalClose() override { FRecords->Clear(); }
  void InitFieldDefs() override;
  std::unique_ptr<TRecordCursor> OpenCursor() override;
  bool CursorReplays() const override { return true; }
  bool CanModify() const override { return false; }
  void MasterChanged() override;

 private:
  class TRecordsCursor;
  // Runs the query and keeps its records; the definitions follow its columns.
  void ReadDataSet();

  TCustomSQLDataSet* FDataSet = nullptr;
  std::unique_ptr<TvlxDBXRecords> FRecords;
};

// The family's traits: DBX objects read through a TSQLConnection, tables
// forward through a buffered cursor, queries through a client data set.
struct TvlxDBXFamily : TvlxLinkedFamily<TvlxDBXFamily> {
  using TConnection = TSQLConnection;
  using TTable = TSQLTable;
  using TQuery = TSQLQuery;
  using THolder = TvlxDBXComponents;
  using TDatabaseObject = TvlxDBXDatabase;
  using TTableObject = TvlxDBXTable;
  using TQueryObject = TvlxDBXQuery;
  using TEngine = TvlxEngineDBX;
  static constexpr TvlxFamilyText kDatabaseText{"obDBXDB", "DBX Database"};
  static constexpr TvlxFamilyText kTableText{"obDBXTb", "DBX Table"};
  static constexpr TvlxFamilyText kQueryText{"obDBXQ", "DBX Query"};
  static constexpr int kFirstImageIndex = 57;
  // Records a table or query keeps behind its cursor.
  static constexpr int kBufferRecords = 1000;
  // Report scripts see the family's objects without the platform ones.
  static constexpr bool kScriptPlatformObjects = false;

  static void Connect(TCustomSQLDataSet& DataSet, TSQLConnection* Connection)
  {
    DataSet.SetSQLConnection(Connection);
  }
  static TSQLConnection* ConnectionOf(const TCustomSQLDataSet& DataSet) { return DataSet.SQLConnection(); }
  static void Prepare(TCustomSQLDataSet& DataSet)
  {
    DataSet.SetUniDirectional(true);
    DataSet.SetBufferRecords(kBufferRecords);
  }
  // A query's records reach the report through a client data set, which
  // owns the query.
  static TDataSet* ResultDataSet(TSQLQuery* Query);
};

class TvlxDBXComponents : public TvlxConnectionHolder<TSQLConnection> {
  VELMORA_CLASS(TvlxDBXComponents, TvlxConnectionHolder<TSQLConnection>)

 public:
  explicit TvlxDBXComponents(TComponent* AOwner = nullptr);

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(DefaultDatabase); }

  QString GetDescription() override { return QStringLiteral("DBX"); }

  // The most recent living holder; nullptr when there is none.
  static TvlxDBXComponents* Head();
};

class TvlxDBXDatabase : public TvlxFamilyDatabase<TvlxDBXFamily> {
  VELMORA_CLASS(TvlxDBXDatabase, TvlxFamilyDatabase<TvlxDBXFamily>)

 public:
  explicit TvlxDBXDatabase(TComponent* AOwner);

  // Connected last, so a stored connection has its settings in place.
  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(ConnectionName);
    VELMORA_PROP(DriverName);
    VELMORA_PROP(GetDriverFunc);
    VELMORA_PROP(LibraryName);
    VELMORA_PROP(LoginPrompt).Default(true);
    VELMORA_PROP(Params);
    VELMORA_PROP(VendorLib);
    VELMORA_PROP(Connected).Default(false);
  }

  // The named connection: setting a name the connections file has takes
  // its driver and parameters.
  QString ConnectionName() const { return DatabaseName(); }
  void SetConnectionName(const QString& Value) { SetDatabaseName(Value); }
  QString DatabaseName() const override { return FConnectionName; }
  void SetDatabaseName(const QString& Value) override;
  // A person names either a connection of the connections file or the
  // database itself (a SQLite file, a server's database): the first
  // becomes the ConnectionName, the other the "Database" parameter. A
  // SQLite file that does not exist is refused (opening it would make an
  // empty one).
  QString DatabaseChoice() const override;
  void SetDatabaseChoice(const QString& Value) override;
  // The driver: a QtSql driver ("QSQLITE", "QPSQL", "QIBASE", "QODBC") or a
  // name of the drivers file.
  const QString& DriverName() const { return FDriverName; }
  void SetDriverName(const QString& Value);
  // Kept for the template; the QtSql driver needs no library names.
  const QString& GetDriverFunc() const { return FGetDriverFunc; }
  void SetGetDriverFunc(const QString& Value) { FGetDriverFunc = Value; }
  const QString& LibraryName() const { return FLibraryName; }
  void SetLibraryName(const QString& Value) { FLibraryName = Value; }
  const QString& VendorLib() const { return FVendorLib; }
  void SetVendorLib(const QString& Value) { FVendorLib = Value; }
  // Name=value settings: Database, HostName, Port, User_Name, Password,
  // ConnectOptions. A password is kept as a reference into the user's
  // protected store.
  TStrings* Params() const override { return &Database()->Params(); }
  void SetParams(TStrings* Value) override { Database()->Params().Assign(Value); }

  // The names of the connections and drivers files.
  static QStringList ConnectionNames();
  static QStringList DriverNames();

 private:
  QString FConnectionName, FDriverName = QStringLiteral("QSQLITE"), FGetDriverFunc, FLibraryName, FVendorLib;
};

// Without a link a table or query reads through the family's default
// connection.
class TvlxDBXTable : public TvlxLinkedTable<TvlxDBXFamily> {
  VELMORA_CLASS(TvlxDBXTable, TvlxLinkedTable<TvlxDBXFamily>)

 public:
  explicit TvlxDBXTable(TComponent* AOwner) : TvlxDatabaseLinked(AOwner) {}

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Database); }
};

// The query builder's engine on a connection. Its result is a client data
// set over its query, so the builder can scroll the result both ways.
class TvlxEngineDBX : public TvlxFamilyEngine<TvlxDBXFamily> {
  VELMORA_CLASS(TvlxEngineDBX, TvlxFamilyEngine<TvlxDBXFamily>)

 public:
  explicit TvlxEngineDBX(TComponent* AOwner = nullptr) : TvlxFamilyEngine(AOwner) {}
};

class TvlxDBXQuery : public TvlxLinkedQuery<TvlxDBXFamily> {
  VELMORA_CLASS(TvlxDBXQuery, TvlxLinkedQuery<TvlxDBXFamily>)

 public:
  explicit TvlxDBXQuery(TComponent* AOwner) : TvlxDatabaseLinked(AOwner) {}

  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Database); }
};

// Start-up and shutdown: the family's classes in the object registry.
void vlxDBXComponentsStartup();
void vlxDBXComponentsShutdown();

}  // namespace velmora
