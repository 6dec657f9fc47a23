#include "data/vlxBDEEditor.h"

#include "core/vlxRegistries.h"
#include "data/vlxBDEComponents.h"

namespace velmora {

QStringList TvlxBDEAliasNameProperty::Names()
{
  TStringList list;
  TSession::Default().GetAliasNames(list);
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.Strings(i);
  return names;
}

QStringList TvlxBDEDriverNameProperty::Names()
{
  TStringList list;
  TSession::Default().GetDriverNames(list);
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.Strings(i);
  return names;
}

QStringList TvlxBDEDataBaseNameProperty::Names()
{
  QString sessionName;
  if (auto* table = dynamic_cast<TvlxBDETable*>(Component())) sessionName = table->SessionName();
  if (auto* query = dynamic_cast<TvlxBDEQuery*>(Component())) sessionName = query->SessionName();
  TSession* session = TSession::FindSession(sessionName);
  TStringList list;
  if (session) session->GetAliasNames(list);
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.Strings(i);
  return names;
}

QStringList TvlxBDESessionNameProperty::Names()
{
  return TSession::SessionNames();
}

QStringList TvlxBDETableNameProperty::Names()
{
  auto* table = dynamic_cast<TvlxBDETable*>(Component());
  TSession* session = table ? TSession::FindSession(table->SessionName()) : nullptr;
  TStringList list;
  if (session && !table->DatabaseName().isEmpty())
    session->GetTableNames(table->DatabaseName(), QString(), true, false, list);
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.Strings(i);
  return names;
}

void vlxRegisterBDEEditors()
{
  TvlxPropertyEditorCollection* r = vlxPropertyEditorRegistry();
  const TTypeInfo* string = TypeInfo_String();
  r->Register(string, TvlxBDEDatabase::StaticClass(), QStringLiteral("AliasName"),
              TvlxBDEAliasNameProperty::StaticClass());
  r->Register(string, TvlxBDEDatabase::StaticClass(), QStringLiteral("DriverName"),
              TvlxBDEDriverNameProperty::StaticClass());
  r->Register(string, TvlxBDETable::StaticClass(), QStringLiteral("DatabaseName"),
              TvlxBDEDataBaseNameProperty::StaticClass());
  r->Register(string, TvlxBDEQuery::StaticClass(), QStringLiteral("DatabaseName"),
              TvlxBDEDataBaseNameProperty::StaticClass());
  r->Register(string, TvlxBDETable::StaticClass(), QStringLiteral("SessionName"),
              TvlxBDESessionNameProperty::StaticClass());
  r->Register(string, TvlxBDEQuery::StaticClass(), QStringLiteral("SessionName"),
              TvlxBDESessionNameProperty::StaticClass());
  r->Register(string, TvlxBDETable::StaticClass(), QStringLiteral("TableName"),
              TvlxBDETableNameProperty::StaticClass());
}

void vlxUnregisterBDEEditors()
{
  for (TClass editor : {TvlxBDEAliasNameProperty::StaticClass(), TvlxBDEDataBaseNameProperty::StaticClass(),
                        TvlxBDEDriverNameProperty::StaticClass(), TvlxBDESessionNameProperty::StaticClass(),
                        TvlxBDETableNameProperty::StaticClass()})
    vlxPropertyEditorRegistry()->UnRegister(editor);
}

}  // namespace velmora
