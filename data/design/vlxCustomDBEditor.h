// The designer's editors of the database objects: a double click on a
// database runs the connection wizard on it, on a dataset the field-aliases
// dialog, on a query the SQL editor; the inspector edits the field aliases,
// the master link and its fields, the SQL and the parameters through
// dialogs, and the lookup combo box's dataset and fields through lists.
#pragma once

#include "core/vlxComponentEditor.h"
#include "core/vlxPropertyEditor.h"

namespace velmora {

class TvlxCustomDataset;
class TvlxCustomQuery;

class TvlxCustomDatabaseEditor : public TvlxComponentEditor {
  VELMORA_CLASS(TvlxCustomDatabaseEditor, TvlxComponentEditor)

 public:
  bool HasEditor() override { return true; }
  // The registered connection wizard on the database; false without one.
  bool Edit() override;
};

class TvlxCustomDataSetEditor : public TvlxComponentEditor {
  VELMORA_CLASS(TvlxCustomDataSetEditor, TvlxComponentEditor)

 public:
  bool HasEditor() override { return true; }
  // The field-aliases dialog; OK refreshes the data tree.
  bool Edit() override;
};

class TvlxCustomQueryEditor : public TvlxComponentEditor {
  VELMORA_CLASS(TvlxCustomQueryEditor, TvlxComponentEditor)

 public:
  bool HasEditor() override { return true; }
  // The SQL editor; OK refreshes the data tree.
  bool Edit() override;
};

class TvlxFieldAliasesProperty : public TvlxClassProperty {
  VELMORA_CLASS(TvlxFieldAliasesProperty, TvlxClassProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  bool Edit() override;
};

// A reference to a database dataset of the report, shown by its alias.
// (The designer's general dataset editor lists every dataset; this one
// only those over a database.)
class TvlxDBDataSetProperty : public TvlxComponentProperty {
  VELMORA_CLASS(TvlxDBDataSetProperty, TvlxComponentProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect}; }
  QString GetValue() override;
  void GetValues() override;
  // An alias no dataset of the report has raises "Invalid property value".
  void SetValue(const QString& Value) override;
};

// A field of the lookup combo box's dataset.
class TvlxDBDataFieldProperty : public TvlxStringProperty {
  VELMORA_CLASS(TvlxDBDataFieldProperty, TvlxStringProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect}; }
  void GetValues() override;
};

class TvlxMasterFieldsProperty : public TvlxStringProperty {
  VELMORA_CLASS(TvlxMasterFieldsProperty, TvlxStringProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  // The master/detail editor; false when the dataset has no master.
  bool Edit() override;
};

class TvlxSQLProperty : public TvlxClassProperty {
  VELMORA_CLASS(TvlxSQLProperty, TvlxClassProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  bool Edit() override;
};

class TvlxParamsProperty : public TvlxClassProperty {
  VELMORA_CLASS(TvlxParamsProperty, TvlxClassProperty)

 public:
  TvlxPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  // The parameter editor; false when the query has no parameters.
  bool Edit() override;
};

// Start-up: the component and property editors and the hidden properties
// of the database objects in their registries; shutdown takes them out.
void vlxCustomDBEditorStartup();
void vlxCustomDBEditorShutdown();

}  // namespace velmora
