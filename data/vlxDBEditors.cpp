/*
 * Supplies the values and display text of the data property editors. GetValues asks the virtual
 * Names for the list, which the family templates override, and SwallowErrors decides whether a
 * failure there reaches the designer.
 */
#include "data/vlxDBEditors.h"

#include "core/vlxContracts.h"
#include "core/vlxResources.h"

namespace velmora {

TvlxPropertyAttributes TvlxNameListProperty::GetAttributes()
{
  TvlxPropertyAttributes attributes{paValueList, paMultiSelect};
  if (Sorted()) attributes.Include(paSortList);
  return attributes;
}

void TvlxNameListProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  QStringList names;
  if (SwallowErrors()) {
    // When Names throws, the assignment never happens, so names stays empty and the loop below
    // adds nothing.
    try {
      names = Names();
    } catch (const Exception&) {
      // The list keeps what it has.
    }
  } else {
    names = Names();
  }
  for (const QString& name : names)
    AddValue(name);
}

void TvlxTableNameListProperty::SetValue(const QString& Value)
{
  // The value is stored first, so the data tree is refreshed with the new table name already in
  // place.
  TvlxNameListProperty::SetValue(Value);
  if (Designer()) Designer()->UpdateDataTree();
}

QString TvlxDatabaseLinkProperty::GetValue()
{
  if (ReadObjectValue()) return TvlxComponentProperty::GetValue();
  const QString fallback = DefaultName();
  if (!fallback.isEmpty()) return fallback;
  return vlxResourceText(QStringLiteral("prNotAssigned"), QStringLiteral("(Not assigned)"));
}

QStringList vlxNameList(const TStrings& List)
{
  QStringList names;
  for (int i = 0; i < List.Count(); ++i)
    names << List.Strings(i);
  return names;
}

void vlxUnregisterEditors(std::initializer_list<TClass> Editors)
{
  for (TClass editor : Editors)
    vlxPropertyEditorRegistry()->UnRegister(editor);
}

}  // namespace velmora
