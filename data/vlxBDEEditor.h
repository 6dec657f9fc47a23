// The property editors of the BDE family: alias, driver, database and
// session names, and the table names of a table's database.
#pragma once

#include "data/vlxBDEComponents.h"
#include "data/vlxDBEditors.h"

namespace velmora {

class TvlxBDEAliasNameProperty : public TvlxNameListProperty {
  VELMORA_CLASS(TvlxBDEAliasNameProperty, TvlxNameListProperty)

 protected:
  QStringList Names() override;
  bool Sorted() const override { return true; }
};

class TvlxBDEDriverNameProperty : public TvlxNameListProperty {
  VELMORA_CLASS(TvlxBDEDriverNameProperty, TvlxNameListProperty)

 protected:
  QStringList Names() override;
  bool Sorted() const override { return true; }
};

class TvlxBDEDataBaseNameProperty : public TvlxNameListProperty {
  VELMORA_CLASS(TvlxBDEDataBaseNameProperty, TvlxNameListProperty)

 protected:
  QStringList Names() override;
};

class TvlxBDESessionNameProperty : public TvlxNameListProperty {
  VELMORA_CLASS(TvlxBDESessionNameProperty, TvlxNameListProperty)

 protected:
  QStringList Names() override;
};

class TvlxBDETableNameProperty : public TvlxFamilyTableNameProperty<TvlxBDEFamily> {
  VELMORA_CLASS(TvlxBDETableNameProperty, TvlxFamilyTableNameProperty<TvlxBDEFamily>)

 protected:
  bool SwallowErrors() const override { return true; }
};

// The table's indexes on the server.
class TvlxBDEIndexNameProperty : public TvlxFamilyIndexNameProperty<TvlxBDEFamily> {
  VELMORA_CLASS(TvlxBDEIndexNameProperty, TvlxFamilyIndexNameProperty<TvlxBDEFamily>)
};

// Start-up and shutdown: the editors in the property-editor registry.
void vlxRegisterBDEEditors();
void vlxUnregisterBDEEditors();

}  // namespace velmora
