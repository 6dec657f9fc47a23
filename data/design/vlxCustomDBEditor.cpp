/*
 * Connects databases, datasets, queries and lookup combo boxes to the designer's editing.
 * Component editors act on a whole object and property editors on one of its properties; where
 * both lead to the same form they share EditAliases or EditSQL. An Edit that returns true means
 * the user accepted the form, and changes to aliases, SQL or parameters then also refresh the
 * designer's data tree. The startup function ties the editor classes to the classes and properties
 * they serve, and the shutdown function removes them.
 */
#include "data/design/vlxCustomDBEditor.h"

#include <memory>

#include "core/vlxContracts.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "data/design/vlxConnWizard.h"
#include "data/design/vlxEditMD.h"
#include "data/design/vlxEditQueryParams.h"
#include "data/design/vlxEditSQL.h"
#include "data/vlxCustomDB.h"
#include "designer/vlxDataEditors.h"

namespace velmora {

namespace {

// The designer may be nullptr, in which case there is no tree to refresh.
void UpdateDataTree(TvlxCustomDesigner* Designer)
{
  if (Designer) Designer->UpdateDataTree();
}

// Callers pass the result of a dynamic_cast, so nullptr stands for a component of another type and
// ends without a form. The tree is refreshed only after OK.
bool EditAliases(TvlxCustomDesigner* Designer, TvlxCustomDBDataSet* DataSet)
{
  if (!DataSet) return false;
  TvlxAliasesEditorForm form(Designer);
  form.DataSet = DataSet;
  if (form.ShowModal() != mrOk) return false;
  UpdateDataTree(Designer);
  return true;
}

bool EditSQL(TvlxCustomDesigner* Designer, TvlxCustomQuery* Query)
{
  if (!Query) return false;
  TvlxSQLEditorForm form(Designer, Query);
  if (!form.Execute()) return false;
  UpdateDataTree(Designer);
  return true;
}

QString NotAssigned()
{
  return vlxResourceText(QStringLiteral("prNotAssigned"), QStringLiteral("(Not assigned)"));
}

// The result is nullptr without a component as well as for a component outside a report, so
// callers need only one check.
TvlxReport* ReportOf(TvlxPropertyEditor* Editor)
{
  TvlxComponent* component = Editor->vlComponent();
  return component ? component->Report() : nullptr;
}

}  // namespace

// ---- component editors ------------------------------------------------------------

bool TvlxCustomDatabaseEditor::Edit()
{
  TvlxWizardCollection* wizards = vlxWizardRegistry();
  for (int i = 0; i < wizards->Count(); ++i) {
    // The registry decides whether databases can be edited at all: without this entry Edit returns
    // false. The class must match exactly, so the table and query wizards, which descend from
    // TvlxDBConnWizard, are passed over.
    if (wizards->GetItem(i)->ClassRef != TvlxDBConnWizard::StaticClass()) continue;
    std::unique_ptr<TvlxDBConnWizard, TObjectFree> wizard(new TvlxDBConnWizard(Designer()));
    // With Database set the wizard edits that object; with nullptr it would create a new one.
    wizard->Database = dynamic_cast<TvlxCustomDatabase*>(Component());
    return wizard->Execute();
  }
  return false;
}

bool TvlxCustomDataSetEditor::Edit()
{
  return EditAliases(Designer(), dynamic_cast<TvlxCustomDBDataSet*>(Component()));
}

bool TvlxCustomQueryEditor::Edit()
{
  return EditSQL(Designer(), dynamic_cast<TvlxCustomQuery*>(Component()));
}

// ---- property editors --------------------------------------------------------------

bool TvlxFieldAliasesProperty::Edit()
{
  return EditAliases(Designer(), dynamic_cast<TvlxCustomDBDataSet*>(Component()));
}

QString TvlxDBDataSetProperty::GetValue()
{
  auto* dataSet = dynamic_cast<TvlxDataSet*>(ReadObjectValue());
  if (!dataSet) return NotAssigned();
  TvlxReport* report = ReportOf(this);
  // The report's alias is shown where there is a report, otherwise the dataset's own user name.
  return report ? report->GetAlias(dataSet) : dataSet->UserName();
}

void TvlxDBDataSetProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  TvlxReport* report = ReportOf(this);
  if (!report) return;
  TStringList list;
  // The list is built apart from the editor's values so that an entry can still be taken out. For
  // a lookup combo box the cast below gives nullptr and the list stays whole.
  report->GetDataSetList(list, true);
  // A dataset is not its own master.
  if (auto* self = dynamic_cast<TvlxDataSet*>(vlComponent()))
    if (const int index = list.IndexOf(self->UserName()); index >= 0) list.Delete(index);
  for (int i = 0; i < list.Count(); ++i)
    AddValue(list.Strings(i));
}

void TvlxDBDataSetProperty::SetValue(const QString& Value)
{
  // Empty text clears the reference. Other text must name a dataset the report knows; without a
  // report no name can be resolved, and InvalidProperty is called.
  if (Value.isEmpty()) {
    WriteObjectValue(nullptr);
    return;
  }
  TvlxReport* report = ReportOf(this);
  TvlxDataSet* dataSet = report ? report->GetDataset(Value) : nullptr;
  if (!dataSet) InvalidProperty();
  WriteObjectValue(dataSet);
}

void TvlxDBDataFieldProperty::GetValues()
{
  TvlxPropertyEditor::GetValues();
  auto* combo = dynamic_cast<TvlxDBLookupComboBox*>(vlComponent());
  // The choices are the fields of the lookup's own dataset, so DataSet has to be set before
  // KeyField or ListField can offer any.
  if (combo && combo->DataSet()) combo->DataSet()->GetFieldList(*Values());
}

bool TvlxMasterFieldsProperty::Edit()
{
  auto* dataSet = dynamic_cast<TvlxCustomDataset*>(Component());
  // Fields can be linked only to a master, so without one no form opens.
  if (!dataSet || !dataSet->Master()) return false;
  TvlxMDEditorForm form(Designer(), dataSet);
  return form.Execute();
}

bool TvlxSQLProperty::Edit()
{
  return EditSQL(Designer(), dynamic_cast<TvlxCustomQuery*>(Component()));
}

bool TvlxParamsProperty::Edit()
{
  auto* query = dynamic_cast<TvlxCustomQuery*>(Component());
  // A query without parameters has nothing to edit, so no form opens.
  if (!query || query->Params()->Count() == 0) return false;
  TvlxParamsEditorForm form(Designer(), query->Params());
  if (!form.Execute()) return false;
  // The form was given the query's own Params. The query is updated after OK and before the tree
  // is refreshed.
  query->UpdateParams();
  UpdateDataTree(Designer());
  return true;
}

// ---- registrations -------------------------------------------------------------------

void vlxCustomDBEditorStartup()
{
  TvlxComponentEditorCollection* components = vlxComponentEditorRegistry();
  components->Register(TvlxCustomDatabase::StaticClass(), TvlxCustomDatabaseEditor::StaticClass());
  components->Register(TvlxCustomDataset::StaticClass(), TvlxCustomDataSetEditor::StaticClass());
  // A query is also a TvlxCustomDataset; its own entry leads to the SQL editor where other
  // datasets lead to the aliases.
  components->Register(TvlxCustomQuery::StaticClass(), TvlxCustomQueryEditor::StaticClass());

  TvlxPropertyEditorCollection* properties = vlxPropertyEditorRegistry();
  // An editor is tied to a property by three things: the property's type, the class that has it
  // and its name.
  const auto reg = [properties](const TTypeInfo* Type, TClass Owner, const char* Name, TClass Editor) {
    properties->Register(Type, Owner, QString::fromLatin1(Name), Editor);
  };
  const TTypeInfo* strings = TStrings::StaticClass()->TypeInfo();
  const TTypeInfo* string = TypeInfo_String();
  const TClass dataset = TvlxCustomDataset::StaticClass();
  const TClass query = TvlxCustomQuery::StaticClass();
  const TClass lookup = TvlxDBLookupComboBox::StaticClass();
  reg(strings, dataset, "FieldAliases", TvlxFieldAliasesProperty::StaticClass());
  // Master and the lookup's DataSet differ in type, so each is registered with its own type info
  // although both use TvlxDBDataSetProperty.
  reg(TvlxCustomDBDataSet::StaticClass()->TypeInfo(), dataset, "Master",
      TvlxDBDataSetProperty::StaticClass());
  reg(string, dataset, "MasterFields", TvlxMasterFieldsProperty::StaticClass());
  reg(strings, query, "SQL", TvlxSQLProperty::StaticClass());
  reg(TvlxParams::StaticClass()->TypeInfo(), query, "Params", TvlxParamsProperty::StaticClass());
  reg(TvlxDBDataset::StaticClass()->TypeInfo(), lookup, "DataSet", TvlxDBDataSetProperty::StaticClass());
  reg(string, lookup, "KeyField", TvlxDBDataFieldProperty::StaticClass());
  reg(string, lookup, "ListField", TvlxDBDataFieldProperty::StaticClass());

  // The names within one string are separated by semicolons.
  vlxRegisterHiddenProperties(dataset, QStringLiteral("DataSet;DataSource;Enabled;OpenDataSource;Tag"));
  vlxRegisterHiddenProperties(query, QStringLiteral("SQLSchema"));
  vlxRegisterHiddenProperties(lookup, QStringLiteral("DataSetName"));
}

void vlxCustomDBEditorShutdown()
{
  // Editors are removed by their class, so TvlxDBDataSetProperty and TvlxDBDataFieldProperty
  // appear once here although each was registered for two properties.
  for (TClass editor : {TvlxFieldAliasesProperty::StaticClass(), TvlxDBDataSetProperty::StaticClass(),
                        TvlxMasterFieldsProperty::StaticClass(), TvlxSQLProperty::StaticClass(),
                        TvlxParamsProperty::StaticClass(), TvlxDBDataFieldProperty::StaticClass()})
    vlxPropertyEditorRegistry()->UnRegister(editor);
  for (TClass editor : {TvlxCustomDatabaseEditor::StaticClass(), TvlxCustomDataSetEditor::StaticClass(),
                        TvlxCustomQueryEditor::StaticClass()})
    vlxComponentEditorRegistry()->UnRegister(editor);
}

}  // namespace velmora
