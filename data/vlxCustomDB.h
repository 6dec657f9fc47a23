// The report objects through which a template pulls its data from a
// database: the dataset, table and query bases that every database family
// derives from, the query's parameter list, and the lookup combo box of
// dialog pages.
//
// The bases hold no database code. A family creates its platform dataset
// (and, for a query, the SQL list that its SQL read returns), hands them to
// the base constructor, and then hands the master source to its component
// (BindMasterSource). Opening a query's platform dataset fills the
// platform's parameters from the report parameters: their expressions are
// evaluated in the report's script at that moment.
#pragma once

#include <QString>

#include "core/vlxDBDataset.h"
#include "core/vlxDialogControl.h"
#include "platform/base/Collection.h"
#include "platform/base/StringList.h"
#include "platform/data/DB.h"

namespace velmora {

class TDBLookupComboBox;
class TvlxCustomQuery;
class TtvkEngine;

// ---- parameters -----------------------------------------------------------------

// One parameter of a query: a report expression whose value the query's
// platform parameter of the same name takes when the query opens.
class TvlxParamItem : public TCollectionItem {
  VELMORA_CLASS(TvlxParamItem, TCollectionItem)

 public:
  explicit TvlxParamItem(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Name);
    VELMORA_PROP(DataType).Default(ftUnknown);
    VELMORA_PROP(Expression);
  }

  // Copies Name, DataType, Expression and Value of another item; any other
  // source is ignored.
  void Assign(TPersistent* Source) override;

  const QString& Name() const { return FName; }
  void SetName(const QString& Value) { FName = Value; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  const QString& Expression() const { return FExpression; }
  void SetExpression(const QString& Value) { FExpression = Value; }
  // Not stored: the expression's last value, or what a script set.
  const Variant& Value() const { return FValue; }
  void SetValue(const Variant& Value) { FValue = Value; }

 protected:
  QString GetDisplayName() const override { return FName; }

 private:
  TFieldType FDataType = ftUnknown;
  QString FExpression;
  QString FName;
  Variant FValue;
};

// The parameters of a query in the order they appear in its SQL text.
class TvlxParams : public TCollection {
  VELMORA_CLASS(TvlxParams, TCollection)

 public:
  TvlxParams() : TCollection(TvlxParamItem::StaticClass()) {}

  TvlxParamItem* Add() { return static_cast<TvlxParamItem*>(TCollection::Add()); }
  TvlxParamItem* Items(int Index) const { return static_cast<TvlxParamItem*>(TCollection::Items(Index)); }
  // The first item of that name, ignoring case; -1 / nullptr when none.
  int IndexOf(const QString& Name) const;
  TvlxParamItem* Find(const QString& Name) const;
  // Rebuilds the list from an SQL text: one item per parameter occurrence
  // (one per name with IgnoreDuplicates), keeping the type, expression and
  // value of items whose name stays; items whose name left the text go.
  void UpdateParams(const QString& SQL);

  bool IgnoreDuplicates() const { return FIgnoreDuplicates; }
  void SetIgnoreDuplicates(bool Value) { FIgnoreDuplicates = Value; }

 private:
  bool FIgnoreDuplicates = false;
};

// Copies the report parameters of a query into the platform parameters of
// the same names (others stay as they are): each takes the item's data type
// and, unless the query is loading or designed, the value of the item's
// expression, evaluated in the report's script with the query as the
// current object. A parameter whose item holds a value is bound to that
// value by its kind: Null as SQL NULL, numbers as numbers, dates as dates,
// texts as texts (never through a text form). While the query is loading
// or designed, a parameter with an expression is bound to 0 instead, so the
// query can open without evaluating it.
void FillPlatformParams(TvlxCustomQuery* Query, TParams& Params);

// ---- datasets ---------------------------------------------------------------------

// A report dataset over a platform dataset that the family creates, with a
// master/detail link to another report dataset.
class TvlxCustomDataset : public TvlxDBDataset {
  VELMORA_CLASS(TvlxCustomDataset, TvlxDBDataset)

 public:
  // Takes the family's platform dataset (owned from now on) and creates the
  // master source; the family then calls BindMasterSource(MasterSource()).
  TvlxCustomDataset(TComponent* AOwner, TDataSet* ADataSet);
  ~TvlxCustomDataset() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Filter);
    VELMORA_PROP(Filtered).Default(false);
    VELMORA_PROP(Master);
  }

  // The master report dataset: the master source follows it.
  TvlxDBDataset* Master() const { return FMaster; }
  void SetMaster(TvlxDBDataset* Value);
  // "Detail=Master;..." pairs of field names as the user sees them.
  const QString& MasterFields() const { return FMasterFields; }
  void SetMasterFields(const QString& Value);
  // Set by the family when the dataset has a usable database link.
  bool DBConnected() const { return FDBConnected; }
  void SetDBConnected(bool Value) { FDBConnected = Value; }

  // The platform dataset's state.
  bool Active() const;
  void SetActive(bool Value);
  QString Filter() const;
  void SetFilter(const QString& Value);
  bool Filtered() const;
  void SetFiltered(bool Value);
  TFields* Fields() const;

  // The data source whose dataset is the master's platform dataset.
  TDataSource* MasterSource() const { return FDataSource; }

  // Designed on a page: joins the report's datasets (and refreshes the
  // designer's data tree).
  void SetParent(TvlxComponent* Value) override;
  void SetUserName(const QString& Value) override;
  // Pasted: joins the report's datasets; a user name another dataset of
  // the report has gives way to the component name.
  void OnPaste() override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The family hands the master source / the master's field names to its
  // platform component.
  virtual void BindMasterSource(TDataSource* Source) { (void)Source; }
  virtual void BindMasterFields(const QString& Fields) { (void)Fields; }
  // The detail side of MasterFields, as real field names (tables index by it).
  virtual void BindDetailFields(const QString& Fields) { (void)Fields; }

 private:
  void UpdateDataTree() const;

  bool FDBConnected = false;
  TDataSource* FDataSource;
  TvlxDBDataset* FMaster = nullptr;
  QString FMasterFields;
};

// A table: the family maps the names onto its platform table.
class TvlxCustomTable : public TvlxCustomDataset {
  VELMORA_CLASS(TvlxCustomTable, TvlxCustomDataset)

 public:
  using TvlxCustomDataset::TvlxCustomDataset;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(MasterFields);
    VELMORA_PROP(IndexFieldNames);
    VELMORA_PROP(IndexName);
    VELMORA_PROP(TableName);
  }

  virtual QString IndexFieldNames() const { return QString(); }
  virtual QString IndexName() const { return QString(); }
  virtual QString TableName() const { return QString(); }
  virtual void SetIndexFieldNames(const QString& Value) { (void)Value; }
  virtual void SetIndexName(const QString& Value) { (void)Value; }
  virtual void SetTableName(const QString& Value) { (void)Value; }
  // Through IndexFieldNames; a detail table keeps its master's range fields
  // first.
  bool OrderBy(const QStringList& Fields) override;

 protected:
  void BindDetailFields(const QString& Fields) override { SetIndexFieldNames(Fields); }
};

// A query with parameters whose values are report expressions.
class TvlxCustomQuery : public TvlxCustomDataset {
  VELMORA_CLASS(TvlxCustomQuery, TvlxCustomDataset)

 public:
  // ASQL is the list the family's SQL read returns; its OnChange and the
  // platform dataset's BeforeOpen become the query's (the handlers found
  // there still run).
  TvlxCustomQuery(TComponent* AOwner, TDataSet* ADataSet, TStringList* ASQL);
  ~TvlxCustomQuery() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(IgnoreDupParams).Default(false);
    VELMORA_PROP(Params).Stored(false);
    VELMORA_PROP(SQL);
    VELMORA_PROP(SQLSchema);
  }

  // Besides the published properties, the parameters are stored as
  // "Parameters" (name, type and expression of each).
  void DefineProperties(TFiler* Filer) override;

  TvlxParams* Params() const { return FParams; }
  // Copies the items.
  void SetParams(TvlxParams* Value) { FParams->Assign(Value); }
  // Raises Exception "Parameter "Name" not found".
  TvlxParamItem* ParamByName(const QString& Name) const;
  bool IgnoreDupParams() const { return FParams->IgnoreDuplicates(); }
  // Rebuilds the parameters from the SQL text with the new setting.
  void SetIgnoreDupParams(bool Value);
  // The query-builder model that belongs to the SQL.
  const QString& SQLSchema() const { return FSQLSchema; }
  void SetSQLSchema(const QString& Value) { FSQLSchema = Value; }

  virtual TStrings* SQL() const { return nullptr; }
  virtual void SetSQL(TStrings* Value) { (void)Value; }
  // Through the SQL's ORDER BY: the fields go first in the statement's own
  // ORDER BY, or one is added; false (the SQL unchanged) where the
  // statement ends in a row limit or its last ORDER BY belongs to a
  // subquery, which no plain addition could order.
  bool OrderBy(const QStringList& Fields) override;
  // Copies the report parameters into the platform component's.
  virtual void UpdateParams() {}
  // A new query-builder engine on the query's database, owned by the
  // caller; none here (the families return theirs).
  virtual TtvkEngine* QBEngine() { return nullptr; }

 protected:
  // The platform dataset's BeforeOpen: the parameters are filled, then the
  // handler that was there runs.
  virtual void BeforeOpenQuery(TDataSet* DataSet);
  // The SQL list's OnChange: the handler that was there runs, then the
  // parameters follow the text.
  virtual void SQLChanged(TObject* Sender);

 private:
  void DoBeforeOpen(TDataSet* DataSet) { BeforeOpenQuery(DataSet); }
  void DoSQLChange(TObject* Sender) { SQLChanged(Sender); }

  TvlxParams* FParams;
  TDataSetNotifyEvent FSaveOnBeforeOpen;
  TNotifyEvent FSaveOnChange;
  QString FSQLSchema;
};

// ---- dialog control -----------------------------------------------------------------

// A lookup combo box of dialog pages: lists ListField of a report dataset and
// gives the KeyField value of the chosen record.
class TvlxDBLookupComboBox : public TvlxDialogControl {
  VELMORA_CLASS(TvlxDBLookupComboBox, TvlxDialogControl)

 public:
  explicit TvlxDBLookupComboBox(TComponent* AOwner);
  ~TvlxDBLookupComboBox() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AutoOpenDataSet).Default(false);
    VELMORA_PROP(DataSet).Stored(false);
    VELMORA_PROP(DataSetName);
    VELMORA_PROP(ListField);
    VELMORA_PROP(KeyField);
    VELMORA_PROP(DropDownWidth).Default(0);
    VELMORA_PROP(DropDownRows).Default(7);
    VELMORA_PROP(OnClick).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnDblClick).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnEnter).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnExit).Type(TypeInfo_TvlxNotifyEvent());
    VELMORA_PROP(OnKeyDown).Type(TypeInfo_TvlxKeyEvent());
    VELMORA_PROP(OnKeyPress).Type(TypeInfo_TvlxKeyPressEvent());
    VELMORA_PROP(OnKeyUp).Type(TypeInfo_TvlxKeyEvent());
    VELMORA_PROP(OnMouseDown).Type(TypeInfo_TvlxMouseEvent());
    VELMORA_PROP(OnMouseMove).Type(TypeInfo_TvlxMouseMoveEvent());
    VELMORA_PROP(OnMouseUp).Type(TypeInfo_TvlxMouseEvent());
  }

  QString GetDescription() const override;
  // The fields get their real names now that the dataset is known; the list
  // binds when the dialog page activates the control.
  void BeforeStartReport() override;

  bool AutoOpenDataSet() const { return FAutoOpenDataSet; }
  void SetAutoOpenDataSet(bool Value) { FAutoOpenDataSet = Value; }
  TvlxDBDataset* DataSet() const { return FDataSet; }
  void SetDataSet(TvlxDBDataset* Value);
  QString DataSetName() const;
  void SetDataSetName(const QString& Value);
  // Field names as the user sees them (aliases of the dataset).
  QString KeyField() const;
  void SetKeyField(const QString& Value);
  // Looks the dataset up again by name first.
  QString ListField() const;
  void SetListField(const QString& Value);
  int DropDownWidth() const;
  void SetDropDownWidth(int Value);
  int DropDownRows() const;
  void SetDropDownRows(int Value);
  Variant KeyValue() const;
  void SetKeyValue(const Variant& Value);
  QString Text() const;
  TDBLookupComboBox* DBLookupComboBox() const { return FDBLookupComboBox; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The list source's dataset becomes the dataset's platform dataset.
  void UpdateDataSource();
  void LookupActivate(TObject* Sender);

  mutable TvlxDBDataset* FDataSet = nullptr;
  QString FDataSetName;
  TDataSource* FDataSource;
  TDBLookupComboBox* FDBLookupComboBox;
  bool FAutoOpenDataSet = false;
};

}  // namespace velmora
