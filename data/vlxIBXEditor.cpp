/*
 * Supplies the file dialog behind the InterBase database name and registers the family's four
 * editors. Three of them register through shared templates; the database name is registered
 * directly, for one property of one class. Shutdown removes the four by their editor classes.
 */
#include "data/vlxIBXEditor.h"

#include <QDir>

#include "core/vlxResources.h"
#include "platform/base/UIServices.h"

namespace velmora {

// Returns false and leaves Name untouched when the dialog is cancelled or yields no file.
bool TvlxIBXDatabaseNameProperty::AskName(QString& Name)
{
  TFileDialogParams params;
  params.InitialDir = QDir::currentPath();
  // The filter alternates label and patterns, split by bars: the .gdb and .fdb pair comes first,
  // then all files.
  params.Filter = vlxResourceText(QStringLiteral("ftDB"), QStringLiteral("Databases")) +
                  QStringLiteral(" (*.gdb;*.fdb)|*.gdb;*.fdb|") +
                  vlxResourceText(QStringLiteral("ftAllFiles"), QStringLiteral("All Files")) +
                  QStringLiteral(" (*.*)|*.*");
  TFileDialogResult result;
  if (!GetUIServices().FileDialog(params, result) || result.Files.isEmpty()) return false;
  Name = result.Files.first();
  return true;
}

void vlxRegisterIBXEditors()
{
  // Limited to the DatabaseName string of TvlxIBXDatabase, so other string properties keep their
  // own editors.
  vlxPropertyEditorRegistry()->Register(TypeInfo_String(), TvlxIBXDatabase::StaticClass(),
                                        QStringLiteral("DatabaseName"),
                                        TvlxIBXDatabaseNameProperty::StaticClass());
  vlxRegisterDatabaseLinkEditor<TvlxIBXFamily>(TvlxIBXDatabaseProperty::StaticClass());
  vlxRegisterTableNameEditor<TvlxIBXFamily>(TvlxIBXTableNameProperty::StaticClass());
  vlxRegisterIndexNameEditor<TvlxIBXFamily>(TvlxIBXIndexNameProperty::StaticClass());
}

void vlxUnregisterIBXEditors()
{
  vlxUnregisterEditors({TvlxIBXDatabaseNameProperty::StaticClass(), TvlxIBXDatabaseProperty::StaticClass(),
                        TvlxIBXTableNameProperty::StaticClass(), TvlxIBXIndexNameProperty::StaticClass()});
}

}  // namespace velmora
