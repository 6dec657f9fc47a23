/*
 * Fills the pick lists for connection and driver names from TvlxDBXDatabase, and adds or removes
 * the family's property editors in the shared registry.
 */
#include "data/vlxDBXEditor.h"

namespace velmora {

QStringList TvlxDBXConnectionNameProperty::Names()
{
  return TvlxDBXDatabase::ConnectionNames();
}

QStringList TvlxDBXDriverNameProperty::Names()
{
  return TvlxDBXDatabase::DriverNames();
}

void vlxRegisterDBXEditors()
{
  TvlxPropertyEditorCollection* r = vlxPropertyEditorRegistry();
  // The quoted names must match the properties TvlxDBXDatabase publishes.
  r->Register(TypeInfo_String(), TvlxDBXDatabase::StaticClass(), QStringLiteral("ConnectionName"),
              TvlxDBXConnectionNameProperty::StaticClass());
  r->Register(TypeInfo_String(), TvlxDBXDatabase::StaticClass(), QStringLiteral("DriverName"),
              TvlxDBXDriverNameProperty::StaticClass());
  vlxRegisterDatabaseLinkEditor<TvlxDBXFamily>(TvlxDBXDatabaseProperty::StaticClass());
  vlxRegisterTableNameEditor<TvlxDBXFamily>(TvlxDBXTableNameProperty::StaticClass());
  vlxRegisterIndexNameEditor<TvlxDBXFamily>(TvlxDBXIndexNameProperty::StaticClass());
}

void vlxUnregisterDBXEditors()
{
  // These are the five classes registered above; an editor added there has to be listed here too,
  // or it would remain registered after shutdown.
  vlxUnregisterEditors({TvlxDBXConnectionNameProperty::StaticClass(), TvlxDBXDatabaseProperty::StaticClass(),
                        TvlxDBXDriverNameProperty::StaticClass(), TvlxDBXTableNameProperty::StaticClass(),
                        TvlxDBXIndexNameProperty::StaticClass()});
}

}  // namespace velmora
