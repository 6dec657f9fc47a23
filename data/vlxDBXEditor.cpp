#include "data/vlxDBXEditor.h"

#include "core/vlxRegistries.h"
#include "data/vlxDBXComponents.h"

namespace velmora {

QStringList TvlxDBXConnectionNameProperty::Names()
{
  return TvlxDBXDatabase::ConnectionNames();
}

QStringList TvlxDBXDriverNameProperty::Names()
{
  return TvlxDBXDatabase::DriverNames();
}

QString TvlxDBXDatabaseProperty::DefaultName()
{
  TvlxDBXComponents* head = TvlxDBXComponents::Head();
  return head && head->DefaultDatabase() ? head->DefaultDatabase()->Name() : QString();
}

QStringList TvlxDBXTableNameProperty::Names()
{
  auto* table = dynamic_cast<TvlxDBXTable*>(Component());
  TStringList list;
  if (table && table->Table()->SQLConnection()) table->Table()->SQLConnection()->GetTableNames(list, false);
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.Strings(i);
  return names;
}

void vlxRegisterDBXEditors()
{
  TvlxPropertyEditorCollection* r = vlxPropertyEditorRegistry();
  const TTypeInfo* string = TypeInfo_String();
  r->Register(string, TvlxDBXDatabase::StaticClass(), QStringLiteral("ConnectionName"),
              TvlxDBXConnectionNameProperty::StaticClass());
  r->Register(string, TvlxDBXDatabase::StaticClass(), QStringLiteral("DriverName"),
              TvlxDBXDriverNameProperty::StaticClass());
  r->Register(TvlxDBXDatabase::StaticClass()->TypeInfo(), TvlxDBXTable::StaticClass(),
              QStringLiteral("Database"), TvlxDBXDatabaseProperty::StaticClass());
  r->Register(TvlxDBXDatabase::StaticClass()->TypeInfo(), TvlxDBXQuery::StaticClass(),
              QStringLiteral("Database"), TvlxDBXDatabaseProperty::StaticClass());
  r->Register(string, TvlxDBXTable::StaticClass(), QStringLiteral("TableName"),
              TvlxDBXTableNameProperty::StaticClass());
}

void vlxUnregisterDBXEditors()
{
  for (TClass editor : {TvlxDBXConnectionNameProperty::StaticClass(), TvlxDBXDatabaseProperty::StaticClass(),
                        TvlxDBXDriverNameProperty::StaticClass(), TvlxDBXTableNameProperty::StaticClass()})
    vlxPropertyEditorRegistry()->UnRegister(editor);
}

}  // namespace velmora
