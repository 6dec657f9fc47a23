/*
 * Carries out transaction control, a full fetch and the connect-time setup for Firebird over the
 * general SQL connection. The transaction object keeps no state of its own: it asks its database
 * and passes each start, commit or rollback on. The database keeps the name as the user wrote it
 * and takes it apart again on each connect.
 */
#include "platform/data/IBDatabase.h"

#include "platform/base/Finally.h"

namespace velmora {

bool TIBTransaction::Active() const
{
  return FDatabase && FDatabase->InTransaction();
}

void TIBTransaction::SetActive(bool Value)
{
  if (!FDatabase || Value == Active()) return;
  if (Value)
    FDatabase->StartTransaction();
  else if (FDatabase->Connected())
    FDatabase->Commit();
}

TIBDatabase& TIBTransaction::CheckDatabase() const
{
  if (!FDatabase) throw EDatabaseError(QStringLiteral("The transaction %1 has no database").arg(Name()));
  return *FDatabase;
}

void TIBTransaction::StartTransaction()
{
  TIBDatabase& database = CheckDatabase();
  if (Active()) throw EDatabaseError(QStringLiteral("The transaction is active already"));
  database.StartTransaction();
}

void TIBTransaction::Commit()
{
  TIBDatabase& database = CheckDatabase();
  if (!Active()) throw EDatabaseError(QStringLiteral("No transaction is active"));
  database.Commit();
}

void TIBTransaction::RollBack()
{
  TIBDatabase& database = CheckDatabase();
  if (!Active()) throw EDatabaseError(QStringLiteral("No transaction is active"));
  database.Rollback();
}

void TIBQuery::FetchAll()
{
  CheckActive();
  const TBookmark here = GetBookmark();
  DisableControls();
  // Turns the controls on again also when Last raises.
  TFinally enable([this] { EnableControls(); });
  Last();
  if (BookmarkValid(here)) GotoBookmark(here);
}

TIBDatabase::TIBDatabase(TComponent* AOwner) : TSQLConnection(AOwner)
{
  SetDriverName(QStringLiteral("QIBASE"));
  SetLoginPrompt(true);
}

void TIBDatabase::SplitDatabaseName(const QString& Name, QString& Host, int& Port, QString& Path)
{
  Host.clear();
  // -1 stands for "no port given". "srv/3051:/data/a.fdb" gives "srv", 3051 and "/data/a.fdb";
  // "C:\a.fdb" has its colon at 1 and stays whole.
  Port = -1;
  Path = Name;
  const int colon = Name.indexOf(u':');
  // One letter before the colon is a drive, not a host.
  if (colon <= 1) return;
  QString server = Name.left(colon);
  Path = Name.mid(colon + 1);
  const int slash = server.indexOf(u'/');
  if (slash >= 0) {
    bool ok = false;
    const int port = server.mid(slash + 1).toInt(&ok);
    if (ok) Port = port;
    server = server.left(slash);
  }
  Host = server;
}

void TIBDatabase::SetDatabaseName(const QString& Value)
{
  TSQLConnection::SetDatabaseName(Value);
  // The full name is kept apart because PrepareConnect leaves just the path in the base class; a
  // second connect would lose the host otherwise.
  FFullName = Value;
}

void TIBDatabase::PrepareConnect()
{
  QString host, path;
  int port = -1;
  SplitDatabaseName(FFullName, host, port, path);
  SetHostName(host);
  SetPort(port);
  // The base class's setter is called by name so that FFullName keeps its host part.
  TSQLConnection::SetDatabaseName(path);
  QStringList options;
  const QString charset = Params().Values(QStringLiteral("lc_ctype"));
  if (!charset.isEmpty()) options << QStringLiteral("ISC_DPB_LC_CTYPE=") + charset;
  const QString role = Params().Values(QStringLiteral("sql_role_name"));
  if (!role.isEmpty()) options << QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + role;
  SetConnectOptions(options.join(u';'));
}

}  // namespace velmora
