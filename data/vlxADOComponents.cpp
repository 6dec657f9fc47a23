/*
 * Connects the ADO report objects to their platform connection and query. A connection string goes
 * through vlxProtectConnectionString before the connection gets it, and a changed login is written
 * into that string and takes the same path. Connection events are passed on to the family base,
 * while a query fills in missing parameter types after its text changes.
 */
#include "data/vlxADOComponents.h"

#include "platform/base/ProtectedStore.h"
#include "platform/data/ConnectionString.h"

namespace velmora {

namespace {

TvlxFamilyComponents* ADOChain = nullptr;

}  // namespace

// ---- holder -------------------------------------------------------------------------

TvlxADOComponents::TvlxADOComponents(TComponent* AOwner) : TvlxConnectionHolder(AOwner, ADOChain) {}

TvlxADOComponents* TvlxADOComponents::Head()
{
  // Null until a holder is on the chain. The cast is unchecked, so only ADO holders may be put
  // there.
  return static_cast<TvlxADOComponents*>(ADOChain);
}

// ---- database -----------------------------------------------------------------------

TvlxADODatabase::TvlxADODatabase(TComponent* AOwner) : TvlxFamilyDatabase(AOwner)
{
  Database()->AfterDisconnect = TNotifyEvent(this, &TvlxADODatabase::ConnectionAfterDisconnect);
}

void TvlxADODatabase::SetDatabaseName(const QString& Value)
{
  Database()->SetConnectionString(vlxProtectConnectionString(Value));
}

void TvlxADODatabase::ConnectionBeforeConnect()
{
  TvlxFamilyDatabase::ConnectionBeforeConnect();
  bool connected = true;
  DoBeforeConnect(connected);
}

void TvlxADODatabase::ConnectionAfterDisconnect(TObject* Sender)
{
  (void)Sender;
  DoAfterDisconnect();
}

void TvlxADODatabase::SetLogin(const QString& Login, const QString& Password)
{
  // Both keys are edited in a copy, so the connection receives the new login in one assignment.
  TConnectionString pairs(DatabaseName());
  pairs.SetValue(QStringLiteral("User ID"), Login);
  // Read before the key is overwritten: an old store reference is handed to Protect, any other old
  // value becomes an empty string.
  const QString previous = pairs.Values(QStringLiteral("Password"));
  // The store keeps the value as the connection string writes it.
  pairs.SetValue(QStringLiteral("Password"),
                 TProtectedStore().Protect(TConnectionString::Quote(Password),
                                           TProtectedStore::IsReference(previous) ? previous : QString()));
  SetDatabaseName(pairs.Text());
}

// ---- query --------------------------------------------------------------------------------

void TvlxADOQuery::SQLChanged(TObject* Sender)
{
  TvlxDatabaseLinked::SQLChanged(Sender);
  TParameters& parameters = Query()->Parameters();
  for (int i = 0; i < parameters.Count(); ++i) {
    TvlxParamItem* item = Params()->Find(parameters.Items(i)->Name());
    // A type that is already set wins: a parameter set to ftString keeps it whatever the ADO query
    // derives.
    if (item && item->DataType() == ftUnknown) item->SetDataType(parameters.Items(i)->DataType());
  }
}

// ---- start-up -----------------------------------------------------------------------------

void vlxADOComponentsStartup()
{
  vlxRegisterFamilyObjects<TvlxADOFamily>();
}

void vlxADOComponentsShutdown()
{
  vlxUnregisterFamilyObjects<TvlxADOFamily>();
}

}  // namespace velmora
