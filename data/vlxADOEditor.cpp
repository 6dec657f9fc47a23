#include "data/vlxADOEditor.h"

#include "core/vlxRegistries.h"
#include "data/vlxADOComponents.h"
#include "platform/base/UIServices.h"

namespace velmora {

bool TvlxADODatabaseNameProperty::Edit()
{
  auto* db = dynamic_cast<TvlxADODatabase*>(Component());
  if (!db) return false;
  QString text = db->DatabaseName();
  if (!GetUIServices().InputQuery(QStringLiteral("ADO"), QStringLiteral("Connection string:"), text) ||
      text.isEmpty())
    return false;
  const bool wasOpen = db->Database()->Connected();
  db->SetConnected(false);
  db->SetDatabaseName(text);
  if (wasOpen) db->SetConnected(true);
  return true;
}

QString TvlxADODatabaseProperty::DefaultName()
{
  TvlxADOComponents* head = TvlxADOComponents::Head();
  return head && head->DefaultDatabase() ? head->DefaultDatabase()->Name() : QString();
}

QStringList TvlxADOTableNameProperty::Names()
{
  auto* table = dynamic_cast<TvlxADOTable*>(Component());
  TStringList list;
  if (table && table->Table()->Connection()) GetADOTableNames(table->Table()->Connection(), list);
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.Strings(i);
  return names;
}

void vlxRegisterADOEditors()
{
  TvlxPropertyEditorCollection* r = vlxPropertyEditorRegistry();
  const TTypeInfo* string = TypeInfo_String();
  r->Register(string, TvlxADODatabase::StaticClass(), QStringLiteral("DatabaseName"),
              TvlxADODatabaseNameProperty::StaticClass());
  r->Register(TvlxADODatabase::StaticClass()->TypeInfo(), TvlxADOTable::StaticClass(),
              QStringLiteral("Database"), TvlxADODatabaseProperty::StaticClass());
  r->Register(TvlxADODatabase::StaticClass()->TypeInfo(), TvlxADOQuery::StaticClass(),
              QStringLiteral("Database"), TvlxADODatabaseProperty::StaticClass());
  r->Register(string, TvlxADOTable::StaticClass(), QStringLiteral("TableName"),
              TvlxADOTableNameProperty::StaticClass());
}

void vlxUnregisterADOEditors()
{
  for (TClass editor : {TvlxADODatabaseNameProperty::StaticClass(), TvlxADODatabaseProperty::StaticClass(),
                        TvlxADOTableNameProperty::StaticClass()})
    vlxPropertyEditorRegistry()->UnRegister(editor);
}

}  // namespace velmora
