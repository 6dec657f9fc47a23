/*
 * Opens databases by combining the settings of a named alias with a database's own parameters, and
 * keeps a session-wide registry to find them by name. A database enters the registry when
 * constructed and leaves it when destroyed. Opening by name reuses a registered database or
 * creates one on the alias of that name. The alias file is read again for each lookup, so changes
 * to it reach the next connection attempt or listing.
 */
#include "platform/data/DBTables.h"

#include <QDir>
#include <QRegularExpression>

#include "platform/base/IniFiles.h"
#include "platform/base/Registry.h"

namespace velmora {

// ---- database --------------------------------------------------------------------

TDatabase::TDatabase(TComponent* AOwner) : TComponent(AOwner), FConnection(new TSQLConnection(this))
{
  FConnection->SetLoginPrompt(true);
  TSession::Default().Register(this);
}

TDatabase::~TDatabase()
{
  // The registry holds plain pointers, so a destroyed database must be taken out or lookups would
  // reach freed memory.
  if (TSession* session = TSession::FindSession(FSessionName)) session->Unregister(this);
}

// Guards the setters: their values are read while connecting, so a change on an open database
// would not reach its connection.
void TDatabase::CheckDisconnected() const
{
  if (Connected()) throw EDatabaseError(QStringLiteral("Cannot change a setting of an open database"));
}

void TDatabase::SetAliasName(const QString& Value)
{
  CheckDisconnected();
  FAliasName = Value;
}

void TDatabase::SetDatabaseName(const QString& Value)
{
  CheckDisconnected();
  FDatabaseName = Value;
}

void TDatabase::SetDriverName(const QString& Value)
{
  CheckDisconnected();
  FDriverName = Value;
}

void TDatabase::SetSessionName(const QString& Value)
{
  CheckDisconnected();
  if (TSession* session = TSession::FindSession(FSessionName)) session->Unregister(this);
  FSessionName = Value;
  // A name that FindSession does not know leaves the database in no registry, so it cannot be
  // found by name until the session changes again.
  if (TSession* session = TSession::FindSession(FSessionName)) session->Register(this);
}

void TDatabase::SetConnected(bool Value)
{
  // Setting the current state again does nothing, which lets OpenDatabase call this on each
  // request.
  if (Value == Connected()) return;
  if (!Value) {
    FConnection->Close();
    return;
  }
  // Runs before any setting is read and while still disconnected, so the handler can still change
  // alias, driver or parameters.
  if (BeforeConnect) BeforeConnect(this);
  TStringList settings;
  QString driver = FDriverName;
  if (!FAliasName.isEmpty()) {
    TMemIniFile aliases(TSession::AliasFileName());
    if (!aliases.SectionExists(FAliasName))
      throw EDatabaseError(
          QStringLiteral("Unknown alias \"%1\" (the aliases are in %2)").arg(FAliasName, aliases.FileName()));
    aliases.ReadSectionValues(FAliasName, settings);
    // With an alias, its Driver entry replaces DriverName, even when that entry is empty.
    driver = settings.Values(QStringLiteral("Driver"));
  }
  // The database's own parameters win over the alias's.
  for (int i = 0; i < FParams.Count(); ++i)
    settings.SetValues(FParams.Names(i), FParams.ValueFromIndex(i));
  if (driver.isEmpty())
    throw EDatabaseError(QStringLiteral("No driver for the database \"%1\"").arg(FDatabaseName));
  FConnection->SetDriverName(driver);
  FConnection->Params().Assign(&settings);
  FConnection->Open();
}

// ---- session ---------------------------------------------------------------------

TSession& TSession::Default()
{
  // Lives as long as the process: the databases it opened stay open for
  // every report that names them.
  static TSession* session = new TSession();
  return *session;
}

// An empty name and "Default" in any case mean the single session; other names give nullptr, which
// callers must check.
TSession* TSession::FindSession(const QString& Name)
{
  if (Name.isEmpty() || Name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0) return &Default();
  return nullptr;
}

QStringList TSession::SessionNames()
{
  return {QStringLiteral("Default")};
}

QString TSession::AliasFileName()
{
  return QDir(UserConfigFolder()).filePath(QStringLiteral("bde-aliases.ini"));
}

void TSession::GetAliasNames(TStrings& List)
{
  TMemIniFile aliases(AliasFileName());
  List.BeginUpdate();
  List.Clear();
  for (const QString& name : aliases.ReadSections())
    List.Add(name);
  List.EndUpdate();
}

void TSession::GetDriverNames(TStrings& List)
{
  List.BeginUpdate();
  List.Clear();
  for (const QString& name : TSQLConnection::AvailableDrivers())
    List.Add(name);
  List.EndUpdate();
}

void TSession::GetDatabaseNames(TStrings& List)
{
  // Collected in a list of its own because GetAliasNames clears the list it fills.
  TStringList aliases;
  GetAliasNames(aliases);
  List.BeginUpdate();
  List.Clear();
  for (TDatabase* db : FDatabases)
    if (!db->DatabaseName().isEmpty()) List.Add(db->DatabaseName());
  // An alias already listed as a database name is skipped, so a database opened on its alias
  // appears once.
  for (int i = 0; i < aliases.Count(); ++i)
    if (List.IndexOf(aliases.Strings(i)) < 0) List.Add(aliases.Strings(i));
  List.EndUpdate();
}

// Opens the database if needed, so it can raise like OpenDatabase. An empty pattern lists all
// tables; "cust*" matches Customers but not OldCustomers, as the wildcard covers the whole name.
void TSession::GetTableNames(const QString& DatabaseName, const QString& Pattern, bool Extensions,
                             bool SystemTables, TStrings& List)
{
  (void)Extensions;  // names carry no file extensions here
  TStringList names;
  OpenDatabase(DatabaseName)->Connection()->GetTableNames(names, SystemTables);
  const QRegularExpression match(
      QRegularExpression::wildcardToRegularExpression(Pattern.isEmpty() ? QStringLiteral("*") : Pattern),
      QRegularExpression::CaseInsensitiveOption);
  List.BeginUpdate();
  List.Clear();
  for (int i = 0; i < names.Count(); ++i)
    if (match.match(names.Strings(i)).hasMatch()) List.Add(names.Strings(i));
  List.EndUpdate();
}

// Ignores case; among equal names the one registered first wins.
TDatabase* TSession::FindDatabase(const QString& Name) const
{
  for (TDatabase* db : FDatabases)
    if (db->DatabaseName().compare(Name, Qt::CaseInsensitive) == 0) return db;
  return nullptr;
}

TDatabase* TSession::OpenDatabase(const QString& Name)
{
  TDatabase* db = FindDatabase(Name);
  if (!db) {
    // A database of the session's own on the alias of that name.
    db = new TDatabase(this);
    db->SetAliasName(Name);
    db->SetDatabaseName(Name);
  }
  db->SetConnected(true);
  return db;
}

// Stores the pointer without taking ownership or checking for duplicates; Unregister removes each
// matching entry.
void TSession::Register(TDatabase* Database)
{
  FDatabases.push_back(Database);
}

void TSession::Unregister(TDatabase* Database)
{
  std::erase(FDatabases, Database);
}

}  // namespace velmora
