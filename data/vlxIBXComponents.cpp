#include "data/vlxIBXComponents.h"

namespace velmora {

namespace {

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
  FTransaction->SetDefaultDatabase(Database());
  Database()->SetDefaultTransaction(FTransaction);
  ProtectParams();
}

void TvlxIBXDatabase::SwitchConnection(bool Wish)
{
  if (!Wish) FTransaction->SetActive(false);
  Database()->SetConnected(Wish);
  FTransaction->SetActive(Wish);
}

void TvlxIBXDatabase::SetLogin(const QString& Login, const QString& Password)
{
  TStringList& params = Database()->Params();
  params.SetValues(QStringLiteral("user_name"), Login);
  params.SetValues(QStringLiteral("password"), Password);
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
