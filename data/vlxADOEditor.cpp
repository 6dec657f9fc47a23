/*
 * Asks for the ADO connection string in a plain input box and enters the family's four property
 * editors in the registry, or takes them out again.
 */
#include "data/vlxADOEditor.h"

#include "platform/base/UIServices.h"

namespace velmora {

bool TvlxADODatabaseNameProperty::AskName(QString& Name)
{
  // Cancelling gives false, and so does confirming an empty text.
  return GetUIServices().InputQuery(QStringLiteral("ADO"), QStringLiteral("Connection string:"), Name) &&
         !Name.isEmpty();
}

void vlxRegisterADOEditors()
{
  vlxPropertyEditorRegistry()->Register(TypeInfo_String(), TvlxADODatabase::StaticClass(),
                                        QStringLiteral("DatabaseName"),
                                        TvlxADODatabaseNameProperty::StaticClass());
  vlxRegisterDatabaseLinkEditor<TvlxADOFamily>(TvlxADODatabaseProperty::StaticClass());
  vlxRegisterTableNameEditor<TvlxADOFamily>(TvlxADOTableNameProperty::StaticClass());
  vlxRegisterIndexNameEditor<TvlxADOFamily>(TvlxADOIndexNameProperty::StaticClass());
}

void vlxUnregisterADOEditors()
{
  // Must name the same classes as the registration above; an editor added there has to be added
  // here too.
  vlxUnregisterEditors({TvlxADODatabaseNameProperty::StaticClass(), TvlxADODatabaseProperty::StaticClass(),
                        TvlxADOTableNameProperty::StaticClass(), TvlxADOIndexNameProperty::StaticClass()});
}

}  // namespace velmora
