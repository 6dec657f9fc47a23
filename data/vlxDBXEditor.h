// The property editors of the dbExpress family: connection and driver
// names, the database link and the table names.
#pragma once

#include "data/vlxDBEditors.h"
#include "data/vlxDBXComponents.h"

namespace velmora {

class TvlxDBXConnectionNameProperty : public TvlxNameListProperty {
  VELMORA_CLASS(TvlxDBXConnectionNameProperty, TvlxNameListProperty)

 protected:
  QStringList Names() override;
};

class TvlxDBXDriverNameProperty : public TvlxNameListProperty {
  VELMORA_CLASS(TvlxDBXDriverNameProperty, TvlxNameListProperty)

 protected:
  QStringList Names() override;
};

class TvlxDBXDatabaseProperty : public TvlxFamilyDatabaseProperty<TvlxDBXFamily> {
  VELMORA_CLASS(TvlxDBXDatabaseProperty, TvlxFamilyDatabaseProperty<TvlxDBXFamily>)
};

class TvlxDBXTableNameProperty : public TvlxFamilyTableNameProperty<TvlxDBXFamily> {
  VELMORA_CLASS(TvlxDBXTableNameProperty, TvlxFamilyTableNameProperty<TvlxDBXFamily>)
};

// The table's indexes on the server.
class TvlxDBXIndexNameProperty : public TvlxFamilyIndexNameProperty<TvlxDBXFamily> {
  VELMORA_CLASS(TvlxDBXIndexNameProperty, TvlxFamilyIndexNameProperty<TvlxDBXFamily>)
};

// Start-up and shutdown: the editors in the property-editor registry.
void vlxRegisterDBXEditors();
void vlxUnregisterDBXEditors();

}  // namespace velmora
