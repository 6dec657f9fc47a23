/*
 * Holds the non-template part of the InterBase family: the list of holders, the database object
 * with its transaction, the login entries and the family's registration. The database object
 * creates one transaction and keeps it in step with the connection.
 */
#include "data/vlxIBXComponents.h"

namespace velmora {

namespace {

// Passed to each holder's constructor; Head reads it back and gives null while it is unset.
TvlxFamilyComponents* IBXChain = nullptr;

}  // namespace

// ---- holder -------------------------------------------------------------------------

TvlxIBXComponents::TvlxIBXComponents(TComponent* AOwner) : TvlxConnectionHolder(AOwner, IBXChain) {}

TvlxIBXComponents* TvlxIBXComponents::Head()
{
  return static_cast<TvlxIBXComponents*>(IBXChain);
}

// ---- database -----------------------------------------------------------------------

TvlxIBXDatabase::TvlxIBXDatabase(TComponent* AOwner)
    : TvlxFamilyDatabase(AOwner), FTransaction(new TIBTransaction(Database()))
{
  // Linked both ways: queries pick up their transaction through the connection's default.
  FTransaction->SetDefaultDatabase(Database());
  Database()->SetDefaultTransaction(FTransaction);
  ProtectParams();
}

void TvlxIBXDatabase::SwitchConnection(bool Wish)
{
  // Closing ends the transaction while the connection still exists; opening connects first, since
  // a transaction needs a live connection.
  if (!Wish) FTransaction->SetActive(false);
  Database()->SetConnected(Wish);
  FTransaction->SetActive(Wish);
}

void TvlxIBXDatabase::SetLogin(const QString& Login, const QString& Password)
{
  TStringList& params = Database()->Params();
  params.SetValues(QStringLiteral("user_name"), Login);
  // An empty password stays an entry: the login is given, nothing to ask.
  const int password = params.IndexOfName(QStringLiteral("password"));
  const QString line = QStringLiteral("password=") + Password;
  if (password >= 0)
    params.SetStrings(password, line);
  else
    params.Add(line);
}

// ---- start-up -----------------------------------------------------------------------------

void vlxIBXComponentsStartup()
{
  vlxRegisterFamilyObjects<TvlxIBXFamily>();
}

void vlxIBXComponentsShutdown()
{
  vlxUnregisterFamilyObjects<TvlxIBXFamily>();
}

}  // namespace velmora
