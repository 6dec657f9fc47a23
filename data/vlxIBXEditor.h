// The property editors of the InterBase family: the database file, the
// database link and the table names.
#pragma once

#include "data/vlxDBEditors.h"
#include "data/vlxIBXComponents.h"

namespace velmora {

// The database file, chosen in an open-file dialog.
class TvlxIBXDatabaseNameProperty : public TvlxFamilyDatabaseNameProperty<TvlxIBXFamily> {
  VELMORA_CLASS(TvlxIBXDatabaseNameProperty, TvlxFamilyDatabaseNameProperty<TvlxIBXFamily>)

 protected:
  bool AskName(QString& Name) override;
};

class TvlxIBXDatabaseProperty : public TvlxFamilyDatabaseProperty<TvlxIBXFamily> {
  VELMORA_CLASS(TvlxIBXDatabaseProperty, TvlxFamilyDatabaseProperty<TvlxIBXFamily>)
};

class TvlxIBXTableNameProperty : public TvlxFamilyTableNameProperty<TvlxIBXFamily> {
  VELMORA_CLASS(TvlxIBXTableNameProperty, TvlxFamilyTableNameProperty<TvlxIBXFamily>)
};

// The table's indexes on the server.
class TvlxIBXIndexNameProperty : public TvlxFamilyIndexNameProperty<TvlxIBXFamily> {
  VELMORA_CLASS(TvlxIBXIndexNameProperty, TvlxFamilyIndexNameProperty<TvlxIBXFamily>)
};

// Start-up and shutdown: the editors in the property-editor registry.
void vlxRegisterIBXEditors();
void vlxUnregisterIBXEditors();

}  // namespace velmora
