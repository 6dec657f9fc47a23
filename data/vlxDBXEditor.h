// The property editors of the dbExpress family: connection and driver
// names, the database link and the table names.
#pragma once

#include "data/vlxDBEditors.h"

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

class TvlxDBXDatabaseProperty : public TvlxDatabaseLinkProperty {
  VELMORA_CLASS(TvlxDBXDatabaseProperty, TvlxDatabaseLinkProperty)

 protected:
  QString DefaultName() override;
};

class TvlxDBXTableNameProperty : public TvlxTableNameListProperty {
  VELMORA_CLASS(TvlxDBXTableNameProperty, TvlxTableNameListProperty)

 protected:
  QStringList Names() override;
};

// Start-up and shutdown: the editors in the property-editor registry.
void vlxRegisterDBXEditors();
void vlxUnregisterDBXEditors();

}  // namespace velmora
