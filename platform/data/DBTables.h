// The BDE's database, session, table, query and stored procedure in their
// least form: there is no BDE here. A database reaches its data through a
// QtSql driver; its alias names an entry of the alias file (an ini file of
// ours in the user's settings folder, "bde-aliases.ini"), one section per
// alias:
//
//   [Sales]
//   Driver=QPSQL              ; QSQLITE, QPSQL, QIBASE or QODBC
//   Database=sales
//   HostName=127.0.0.1
//   Port=5432
//   User_Name=report
//   Password={protected:...}  ; a reference into the protected store only
//
// Without an alias, DriverName is the QtSql driver and Params hold the same
// keys. Tables and queries name their database by DatabaseName: a database
// of that name in their session, else an alias of that name, which the
// session opens for them.
#pragma once

#include <QString>
#include <vector>

#include "platform/data/SqlDataSet.h"

namespace velmora {

class TSession;

class TDatabase : public TComponent {
  VELMORA_CLASS(TDatabase, TComponent)

 public:
  explicit TDatabase(TComponent* AOwner = nullptr);
  ~TDatabase() override;

  const QString& AliasName() const { return FAliasName; }
  void SetAliasName(const QString& Value);
  // The name tables and queries use to find this database.
  const QString& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString& Value);
  const QString& DriverName() const { return FDriverName; }
  void SetDriverName(const QString& Value);
  const QString& SessionName() const { return FSessionName; }
  void SetSessionName(const QString& Value);
  TStringList& Params() { return FParams; }
  bool LoginPrompt() const { return FConnection->LoginPrompt(); }
  void SetLoginPrompt(bool Value) { FConnection->SetLoginPrompt(Value); }

  bool Connected() const { return FConnection->Connected(); }
  // Raises EDatabaseError for an alias the alias file does not have.
  void SetConnected(bool Value);
  TSQLConnection* Connection() const { return FConnection; }

  TNotifyEvent BeforeConnect;

 private:
  void CheckDisconnected() const;

  QString FAliasName;
  QString FDatabaseName;
  QString FDriverName;
  QString FSessionName = QStringLiteral("Default");
  TStringList FParams;
  TSQLConnection* FConnection;
};

// The databases a session knows by name. One session, "Default", exists
// for the process.
class TSession : public TComponent {
  VELMORA_CLASS(TSession, TComponent)

 public:
  explicit TSession(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

  // The session of that name ("" and "Default" name the default session);
  // nullptr for any other.
  static TSession* FindSession(const QString& Name);
  static TSession& Default();
  static QStringList SessionNames();

  // The alias file (see above).
  static QString AliasFileName();
  void GetAliasNames(TStrings& List);
  // The QtSql drivers that are installed.
  void GetDriverNames(TStrings& List);
  // The databases of the session, then the aliases.
  void GetDatabaseNames(TStrings& List);
  void GetTableNames(const QString& DatabaseName, const QString& Pattern, bool Extensions, bool SystemTables,
                     TStrings& List);

  // The database of that name, or a database the session opens on the
  // alias of that name; raises EDatabaseError when there is neither.
  TDatabase* OpenDatabase(const QString& Name);
  TDatabase* FindDatabase(const QString& Name) const;

 private:
  friend class TDatabase;
  void Register(TDatabase* Database);
  void Unregister(TDatabase* Database);

  std::vector<TDatabase*> FDatabases;
};

// A table, query or stored procedure that finds its connection by database
// name when it opens or runs.
template <class TBase>
class TBDENamed : public TBase {
 public:
  explicit TBDENamed(TComponent* AOwner) : TBase(AOwner) {}

  const QString& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const QString& Value) { FDatabaseName = Value; }
  const QString& SessionName() const { return FSessionName; }
  void SetSessionName(const QString& Value) { FSessionName = Value; }

 protected:
  // Finds the connection by database name.
  void ResolveConnection() override
  {
    TSession* session = TSession::FindSession(FSessionName);
    if (!session) throw EDatabaseError(QStringLiteral("Session \"%1\" does not exist").arg(FSessionName));
    this->SetSQLConnection(session->OpenDatabase(FDatabaseName)->Connection());
  }

 private:
  QString FDatabaseName;
  QString FSessionName = QStringLiteral("Default");
};

class TTable : public TBDENamed<TSQLTable> {
  VELMORA_CLASS(TTable, TSQLTable)

 public:
  explicit TTable(TComponent* AOwner = nullptr) : TBDENamed(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(SessionName);
  }
};

class TQuery : public TBDENamed<TSQLQuery> {
  VELMORA_CLASS(TQuery, TSQLQuery)

 public:
  explicit TQuery(TComponent* AOwner = nullptr) : TBDENamed(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(SessionName);
  }
};

// How a stored procedure's parameters meet the procedure's: by their names
// or by their order.
VELMORA_ENUM(TParamBindMode, pbByName, pbByNumber)

class TStoredProc : public TBDENamed<TSQLStoredProc> {
  VELMORA_CLASS(TStoredProc, TSQLStoredProc)

 public:
  explicit TStoredProc(TComponent* AOwner = nullptr) : TBDENamed(AOwner) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(DatabaseName);
    VELMORA_PROP(SessionName);
    VELMORA_PROP(ParamBindMode).Default(pbByName);
  }

  TParamBindMode ParamBindMode() const { return FParamBindMode; }
  void SetParamBindMode(TParamBindMode Value) { FParamBindMode = Value; }

 protected:
  bool ParamsByName() const override { return FParamBindMode == pbByName; }

 private:
  TParamBindMode FParamBindMode = pbByName;
};

}  // namespace velmora
