#include "data/vlxDBXComponents.h"

#include <QDir>
#include <QFileInfo>

#include "platform/base/IniFiles.h"
#include "platform/base/Registry.h"

namespace velmora {

namespace {

TvlxFamilyComponents* DBXChain = nullptr;

QString SettingsFile(const char* Name)
{
  return QDir(UserConfigFolder()).filePath(QLatin1String(Name));
}

}  // namespace

// ---- holder -------------------------------------------------------------------------

TvlxDBXComponents::TvlxDBXComponents(TComponent* AOwner) : TvlxConnectionHolder(AOwner, DBXChain) {}

TvlxDBXComponents* TvlxDBXComponents::Head()
{
  return static_cast<TvlxDBXComponents*>(DBXChain);
}

// ---- database -----------------------------------------------------------------------

TvlxDBXDatabase::TvlxDBXDatabase(TComponent* AOwner) : TvlxFamilyDatabase(AOwner)
{
  Database()->SetLoginPrompt(true);
  ProtectParams();
}

QStringList TvlxDBXDatabase::ConnectionNames()
{
  return TMemIniFile(SettingsFile("dbx-connections.ini")).ReadSections();
}

QStringList TvlxDBXDatabase::DriverNames()
{
  QStringList names = TMemIniFile(SettingsFile("dbx-drivers.ini")).ReadSections();
  for (const QString& driver : TSQLConnection::AvailableDrivers())
    if (!names.contains(driver)) names << driver;
  return names;
}

void TvlxDBXDatabase::SetDatabaseName(const QString& Value)
{
  FConnectionName = Value;
  if (Value.isEmpty()) return;
  TMemIniFile connections(SettingsFile("dbx-connections.ini"));
  if (!connections.SectionExists(Value)) return;
  TStringList settings;
  connections.ReadSectionValues(Value, settings);
  const int driver = settings.IndexOfName(QStringLiteral("DriverName"));
  if (driver >= 0) {
    SetDriverName(settings.ValueFromIndex(driver));
    settings.Delete(driver);
  }
  SetParams(&settings);
}

QString TvlxDBXDatabase::DatabaseChoice() const
{
  return FConnectionName.isEmpty() ? Params()->Values(QStringLiteral("Database")) : FConnectionName;
}

void TvlxDBXDatabase::SetDatabaseChoice(const QString& Value)
{
  if (!Value.isEmpty() && TMemIniFile(SettingsFile("dbx-connections.ini")).SectionExists(Value)) {
    SetDatabaseName(Value);
    return;
  }
  if (Database()->DriverName() == QLatin1String("QSQLITE") && !Value.isEmpty() &&
      Value != QLatin1String(":memory:") && !QFileInfo(Value).isFile())
    throw EDatabaseError(QStringLiteral("The database file \"%1\" does not exist").arg(Value));
  FConnectionName.clear();
  Params()->SetValues(QStringLiteral("Database"), Value);
}

void TvlxDBXDatabase::SetDriverName(const QString& Value)
{
  FDriverName = Value;
  QString driver = Value;
  if (!TSQLConnection::AvailableDrivers().contains(Value)) {
    const QString named =
        TMemIniFile(SettingsFile("dbx-drivers.ini")).ReadString(Value, QStringLiteral("Driver"), QString());
    if (!named.isEmpty()) driver = named;
  }
  Database()->SetDriverName(driver);
}

// ---- start-up -----------------------------------------------------------------------------

void vlxDBXComponentsStartup()
{
  vlxRegisterFamilyObjects<TvlxDBXFamily>();
}

void vlxDBXComponentsShutdown()
{
  vlxUnregisterFamilyObjects<TvlxDBXFamily>();
}

}  // namespace velmora
