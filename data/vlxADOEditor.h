// The property editors of the ADO family: the connection string, the
// database link and the table names.
#pragma once

#include "data/vlxADOComponents.h"
#include "data/vlxDBEditors.h"

namespace velmora {

// The connection string: without the platform's data-link dialog, the
// string is asked for (its password shows as the reference it is kept as).
class TvlxADODatabaseNameProperty : public TvlxFamilyDatabaseNameProperty<TvlxADOFamily> {
  VELMORA_CLASS(TvlxADODatabaseNameProperty, TvlxFamilyDatabaseNameProperty<TvlxADOFamily>)

 protected:
  bool AskName(QString& Name) override;
};

class TvlxADODatabaseProperty : public TvlxFamilyDatabaseProperty<TvlxADOFamily> {
  VELMORA_CLASS(TvlxADODatabaseProperty, TvlxFamilyDatabaseProperty<TvlxADOFamily>)
};

class TvlxADOTableNameProperty : public TvlxFamilyTableNameProperty<TvlxADOFamily> {
  VELMORA_CLASS(TvlxADOTableNameProperty, TvlxFamilyTableNameProperty<TvlxADOFamily>)
};

// The table's indexes on the server.
class TvlxADOIndexNameProperty : public TvlxFamilyIndexNameProperty<TvlxADOFamily> {
  VELMORA_CLASS(TvlxADOIndexNameProperty, TvlxFamilyIndexNameProperty<TvlxADOFamily>)
};

// Start-up and shutdown: the editors in the property-editor registry.
void vlxRegisterADOEditors();
void vlxUnregisterADOEditors();

}  // namespace velmora
