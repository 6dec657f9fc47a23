// What the property editors of the four database families share: a list
// of names as the values of a string property, the database link that
// names the family default when there is no link, and a table name whose
// change refreshes the designer's data tree.
#pragma once

#include <QStringList>

#include "core/vlxPropertyEditor.h"

namespace velmora {

// A string property whose values are the names the family lists.
class TvlxNameListProperty : public TvlxStringProperty {
  VELMORA_CLASS(TvlxNameListProperty, TvlxStringProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override;
  void GetValues() override;

 protected:
  // The names; an exception passes on unless SwallowErrors says so.
  virtual QStringList Names() { return {}; }
  virtual bool Sorted() const { return false; }
  virtual bool SwallowErrors() const { return false; }
};

// A table's TableName: the tables of its connection; choosing one refreshes
// the designer's data tree.
class TvlxTableNameListProperty : public TvlxNameListProperty {
  VELMORA_CLASS(TvlxTableNameListProperty, TvlxNameListProperty)

 public:
  void SetValue(const QString& Value) override;

 protected:
  bool Sorted() const override { return true; }
};

// A table's or query's Database link: the linked object's name, else the
// name of the family default connection, else "(Not assigned)".
class TvlxDatabaseLinkProperty : public TvlxComponentProperty {
  VELMORA_CLASS(TvlxDatabaseLinkProperty, TvlxComponentProperty)

 public:
  QString GetValue() override;

 protected:
  virtual QString DefaultName() { return QString(); }
};

}  // namespace velmora
