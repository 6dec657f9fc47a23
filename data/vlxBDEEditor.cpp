/*
 * Supplies the name lists offered while properties of BDE objects are edited, and ties each list
 * to the property it serves. Alias and driver names come from the default session; for a table or
 * query the session it names is looked up, and that session's aliases are offered. Registration
 * pairs an owner class and property name with an editor class, while removal goes by editor class
 * alone, so an editor added to the one must be added to the other.
 */
#include "data/vlxBDEEditor.h"

namespace velmora {

QStringList TvlxBDEAliasNameProperty::Names()
{
  TStringList list;
  TSession::Default().GetAliasNames(list);
  return vlxNameList(list);
}

QStringList TvlxBDEDriverNameProperty::Names()
{
  TStringList list;
  TSession::Default().GetDriverNames(list);
  return vlxNameList(list);
}

QStringList TvlxBDEDataBaseNameProperty::Names()
{
  QString sessionName;
  // At most one of the two casts succeeds; a session that is not found leaves the list empty.
  if (auto* table = dynamic_cast<TvlxBDETable*>(Component())) sessionName = table->SessionName();
  if (auto* query = dynamic_cast<TvlxBDEQuery*>(Component())) sessionName = query->SessionName();
  TSession* session = TSession::FindSession(sessionName);
  TStringList list;
  if (session) session->GetAliasNames(list);
  return vlxNameList(list);
}

QStringList TvlxBDESessionNameProperty::Names()
{
  return TSession::SessionNames();
}

void vlxRegisterBDEEditors()
{
  TvlxPropertyEditorCollection* r = vlxPropertyEditorRegistry();
  const TTypeInfo* string = TypeInfo_String();
  r->Register(string, TvlxBDEDatabase::StaticClass(), QStringLiteral("AliasName"),
              TvlxBDEAliasNameProperty::StaticClass());
  r->Register(string, TvlxBDEDatabase::StaticClass(), QStringLiteral("DriverName"),
              TvlxBDEDriverNameProperty::StaticClass());
  // Tables and queries each declare these two properties themselves, so both classes need the
  // pair.
  for (TClass owner : {TvlxBDETable::StaticClass(), TvlxBDEQuery::StaticClass()}) {
    r->Register(string, owner, QStringLiteral("DatabaseName"), TvlxBDEDataBaseNameProperty::StaticClass());
    r->Register(string, owner, QStringLiteral("SessionName"), TvlxBDESessionNameProperty::StaticClass());
  }
  vlxRegisterTableNameEditor<TvlxBDEFamily>(TvlxBDETableNameProperty::StaticClass());
  vlxRegisterIndexNameEditor<TvlxBDEFamily>(TvlxBDEIndexNameProperty::StaticClass());
}

void vlxUnregisterBDEEditors()
{
  vlxUnregisterEditors({TvlxBDEAliasNameProperty::StaticClass(), TvlxBDEDataBaseNameProperty::StaticClass(),
                        TvlxBDEDriverNameProperty::StaticClass(), TvlxBDESessionNameProperty::StaticClass(),
                        TvlxBDETableNameProperty::StaticClass(), TvlxBDEIndexNameProperty::StaticClass()});
}

}  // namespace velmora
