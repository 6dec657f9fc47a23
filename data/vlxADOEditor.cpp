#include "data/vlxADOEditor.h"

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

void vlxRegisterADOEditors()
{
  vlxPropertyEditorRegistry()->Register(TypeInfo_String(), TvlxADODatabase::StaticClass(),
                                        QStringLiteral("DatabaseName"),
                                        TvlxADODatabaseNameProperty::StaticClass());
  vlxRegisterDatabaseLinkEditor<TvlxADOFamily>(TvlxADODatabaseProperty::StaticClass());
  vlxRegisterTableNameEditor<TvlxADOFamily>(TvlxADOTableNameProperty::StaticClass());
}

void vlxUnregisterADOEditors()
{
  vlxUnregisterEditors({TvlxADODatabaseNameProperty::StaticClass(), TvlxADODatabaseProperty::StaticClass(),
                        TvlxADOTableNameProperty::StaticClass()});
}

}  // namespace velmora
