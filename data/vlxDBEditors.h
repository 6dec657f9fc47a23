// What the property editors of the four database families share: a list
// of names as the values of a string property, the database link that
// names the family default when there is no link, and a table name whose
// change refreshes the designer's data tree; each of these for a family F
// (see data/vlxDBFamily.h) and their registration.
#pragma once

#include <QStringList>

#include "core/vlxPropertyEditor.h"
#include "core/vlxRegistries.h"
#include "data/vlxDBFamily.h"
#include "platform/base/StringList.h"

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

// The strings of a list.
QStringList vlxNameList(const TStrings& List);

// A family table's or query's Database link; without a link, the name of
// the family's default connection.
template <class F>
class TvlxFamilyDatabaseProperty : public TvlxDatabaseLinkProperty {
 protected:
  QString DefaultName() override
  {
    auto* connection = vlxFamilyDefaultConnection<F>();
    return connection ? connection->Name() : QString();
  }
};

// A family database's DatabaseName, chosen in the family's dialog
// (AskName): an open connection closes for the change and opens again.
template <class F>
class TvlxFamilyDatabaseNameProperty : public TvlxStringProperty {
 public:
  TvlxPropertyAttributes GetAttributes() override { return {paDialog}; }
  bool Edit() override
  {
    auto* db = dynamic_cast<typename F::TDatabaseObject*>(Component());
    if (!db) return false;
    QString name = db->DatabaseName();
    if (!AskName(name)) return false;
    const bool wasOpen = db->Database()->Connected();
    db->SetConnected(false);
    db->SetDatabaseName(name);
    if (wasOpen) db->SetConnected(true);
    return true;
  }

 protected:
  // False when the user cancels; Name holds the current name on entry.
  virtual bool AskName(QString& Name) = 0;
};

// A family table's TableName: the tables the table can reach.
template <class F>
class TvlxFamilyTableNameProperty : public TvlxTableNameListProperty {
 protected:
  QStringList Names() override
  {
    auto* table = dynamic_cast<typename F::TTableObject*>(Component());
    TStringList list;
    if (table) F::TableNames(*table->Table(), list, false);
    return vlxNameList(list);
  }
};

// A family table's IndexName: the names of the table's indexes as the
// server has them now; a failure leaves the list as it is.
template <class F>
class TvlxFamilyIndexNameProperty : public TvlxNameListProperty {
 protected:
  QStringList Names() override
  {
    QStringList names;
    auto* table = dynamic_cast<typename F::TTableObject*>(Component());
    if (!table || table->TableName().isEmpty()) return names;
    TIndexDefs& indexes = table->Table()->IndexDefs();
    indexes.Update();
    for (int i = 0; i < indexes.Count(); ++i)
      if (!indexes.Items(i)->Name().isEmpty()) names << indexes.Items(i)->Name();
    return names;
  }
  bool SwallowErrors() const override { return true; }
};

// The editor of the family tables' TableName and IndexName, and of the
// Database link of its tables and queries.
template <class F>
void vlxRegisterTableNameEditor(TClass Editor)
{
  vlxPropertyEditorRegistry()->Register(TypeInfo_String(), F::TTableObject::StaticClass(),
                                        QStringLiteral("TableName"), Editor);
}

template <class F>
void vlxRegisterIndexNameEditor(TClass Editor)
{
  vlxPropertyEditorRegistry()->Register(TypeInfo_String(), F::TTableObject::StaticClass(),
                                        QStringLiteral("IndexName"), Editor);
}

template <class F>
void vlxRegisterDatabaseLinkEditor(TClass Editor)
{
  for (TClass owner : {F::TTableObject::StaticClass(), F::TQueryObject::StaticClass()})
    vlxPropertyEditorRegistry()->Register(F::TDatabaseObject::StaticClass()->TypeInfo(), owner,
                                          QStringLiteral("Database"), Editor);
}

// The editors out of the property-editor registry.
void vlxUnregisterEditors(std::initializer_list<TClass> Editors);

}  // namespace velmora
