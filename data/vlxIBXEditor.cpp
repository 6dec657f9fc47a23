#include "data/vlxIBXEditor.h"

#include <QDir>

#include "core/vlxRegistries.h"
#include "core/vlxResources.h"
#include "data/vlxIBXComponents.h"
#include "platform/base/UIServices.h"

namespace velmora {

bool TvlxIBXDatabaseNameProperty::Edit()
{
  auto* db = dynamic_cast<TvlxIBXDatabase*>(Component());
  if (!db) return false;
  TFileDialogParams params;
  params.InitialDir = QDir::currentPath();
  params.Filter = vlxResourceText(QStringLiteral("ftDB"), QStringLiteral("Databases")) +
                  QStringLiteral(" (*.gdb;*.fdb)|*.gdb;*.fdb|") +
                  vlxResourceText(QStringLiteral("ftAllFiles"), QStringLiteral("All Files")) +
                  QStringLiteral(" (*.*)|*.*");
  TFileDialogResult result;
  if (!GetUIServices().FileDialog(params, result) || result.Files.isEmpty()) return false;
  const bool wasOpen = db->Database()->Connected();
  db->SetConnected(false);
  db->SetDatabaseName(result.Files.first());
  if (wasOpen) db->SetConnected(true);
  return true;
}

QString TvlxIBXDatabaseProperty::DefaultName()
{
  TvlxIBXComponents* head = TvlxIBXComponents::Head();
  return head && head->DefaultDatabase() ? head->DefaultDatabase()->Name() : QString();
}

QStringList TvlxIBXTableNameProperty::Names()
{
  auto* table = dynamic_cast<TvlxIBXTable*>(Component());
  TStringList list;
  if (table && table->Table()->Database()) table->Table()->Database()->GetTableNames(list, false);
  QStringList names;
  for (int i = 0; i < list.Count(); ++i)
    names << list.Strings(i);
  return names;
}

void vlxRegisterIBXEditors()
{
  TvlxPropertyEditorCollection* r = vlxPropertyEditorRegistry();
  const TTypeInfo* string = TypeInfo_String();
  r->Register(string, TvlxIBXDatabase::StaticClass(), QStringLiteral("DatabaseName"),
              TvlxIBXDatabaseNameProperty::StaticClass());
  r->Register(TvlxIBXDatabase::StaticClass()->TypeInfo(), TvlxIBXTable::StaticClass(),
              QStringLiteral("Database"), TvlxIBXDatabaseProperty::StaticClass());
  r->Register(TvlxIBXDatabase::StaticClass()->TypeInfo(), TvlxIBXQuery::StaticClass(),
              QStringLiteral("Database"), TvlxIBXDatabaseProperty::StaticClass());
  r->Register(string, TvlxIBXTable::StaticClass(), QStringLiteral("TableName"),
              TvlxIBXTableNameProperty::StaticClass());
}

void vlxUnregisterIBXEditors()
{
  for (TClass editor : {TvlxIBXDatabaseNameProperty::StaticClass(), TvlxIBXDatabaseProperty::StaticClass(),
                        TvlxIBXTableNameProperty::StaticClass()})
    vlxPropertyEditorRegistry()->UnRegister(editor);
}

}  // namespace velmora
