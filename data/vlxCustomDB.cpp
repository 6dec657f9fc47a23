/*
 * Keeps report datasets, their master links and their query parameters in step with the platform
 * components that do the database work. A change of a query's SQL text rebuilds its parameter
 * list; opening the query then calls UpdateParams, where a family can have the expressions
 * evaluated and bound by FillPlatformParams. Field names are turned from the user's aliases into
 * real names on their way to the platform. The links to a master or lookup dataset are cleared in
 * Notification when that dataset is removed.
 */
#include "data/vlxCustomDB.h"

#include <QRegularExpression>

#include "core/vlxContracts.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "platform/base/Filer.h"
#include "platform/base/StringList.h"
#include "platform/dbctrls/DBCtrls.h"

namespace velmora {

// ---- parameters -----------------------------------------------------------------

void TvlxParamItem::Assign(TPersistent* Source)
{
  auto* item = dynamic_cast<TvlxParamItem*>(Source);
  if (!item) return;
  FName = item->FName;
  FDataType = item->FDataType;
  FExpression = item->FExpression;
  FValue = item->FValue;
}

int TvlxParams::IndexOf(const QString& Name) const
{
  for (int i = 0; i < Count(); ++i)
    if (SameName(Items(i)->Name(), Name)) return i;
  return -1;
}

TvlxParamItem* TvlxParams::Find(const QString& Name) const
{
  const int i = IndexOf(Name);
  return i < 0 ? nullptr : Items(i);
}

void TvlxParams::UpdateParams(const QString& SQL)
{
  std::vector<QString> names;
  TParams parser;
  parser.ParseSQL(SQL, false, &names);
  // The new list is built aside because the old items are still needed for the lookup by name. For
  // "a = :p or b = :p" it gets two items p, or one when duplicates are ignored. Find returns the
  // first old item of a name, so both new items take over that one's type, value and expression.
  TvlxParams rebuilt;
  for (const QString& name : names) {
    if (FIgnoreDuplicates && rebuilt.IndexOf(name) >= 0) continue;
    TvlxParamItem* item = rebuilt.Add();
    item->SetName(name);
    if (TvlxParamItem* old = Find(name)) {
      item->SetDataType(old->DataType());
      item->SetValue(old->Value());
      item->SetExpression(old->Expression());
    }
  }
  Assign(&rebuilt);
}

namespace {

// The platform value of a report parameter, converted to the parameter's
// data type (dates, whole numbers, reals, Booleans, texts) or, for a type
// not set, of the value's own kind. A number never passes through its text
// form, whose decimal separator is a setting; Null is SQL NULL.
void BindValue(TParam& Param, TFieldType DataType, const Variant& Value)
{
  // Null is handled before the switch, so it never reaches a conversion to the parameter's data
  // type.
  if (Value.IsNull()) {
    Param.SetValue(Variant::Null());
    return;
  }
  switch (DataType) {
    case ftDate:
      Param.SetAsDate(Value.AsDate());
      break;
    case ftTime:
      Param.SetAsTime(Value.AsDate());
      break;
    case ftDateTime:
    case ftTimeStamp:
      Param.SetAsDateTime(Value.AsDate());
      break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      Param.SetAsLargeInt(Value.AsInt64());
      break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      Param.SetAsFloat(Value.AsDouble());
      break;
    case ftBoolean:
      Param.SetAsBoolean(Value.AsBoolean());
      break;
    case ftString:
    case ftWideString:
    case ftFixedChar:
    case ftFixedWideChar:
    case ftMemo:
    case ftWideMemo:
      Param.SetAsString(VarToStr(Value));
      break;
    default:
      Param.SetValue(Value);
      break;
  }
}

}  // namespace

void FillPlatformParams(TvlxCustomQuery* Query, TParams& Params)
{
  const bool loadingOrDesigned = Query->IsLoading() || Query->IsDesigning();
  TvlxReport* report = Query->Report();
  for (int i = 0; i < Params.Count(); ++i) {
    TParam* param = Params.Items(i);
    // IndexOf gives the first item of a name, so where p occurs twice both platform parameters
    // take their type and value from the first p item.
    const int index = Query->Params()->IndexOf(param->Name());
    if (index < 0) continue;
    TvlxParamItem* item = Query->Params()->Items(index);
    param->Clear();
    param->SetDataType(item->DataType());
    // A real value in the item still replaces this 0 further down. At run time the parameter
    // starts unbound instead, and becomes bound only if the item ends up with a value.
    if (loadingOrDesigned) {
      if (!item->Expression().isEmpty()) param->SetValue(Variant(0));
      param->SetBound(true);
    } else {
      param->SetBound(false);
    }
    // The result is stored in the item and bound just below. A value set by a script therefore
    // lasts only while the expression is blank; otherwise each run-time fill overwrites it.
    if (!item->Expression().trimmed().isEmpty() && !loadingOrDesigned && report) {
      report->SetCurObject(Query->Name());
      item->SetValue(report->Calc(item->Expression()));
    }
    if (!item->Value().IsEmpty()) {
      BindValue(*param, item->DataType(), item->Value());
      param->SetBound(true);
    }
  }
}

// ---- datasets ---------------------------------------------------------------------

TvlxCustomDataset::TvlxCustomDataset(TComponent* AOwner, TDataSet* ADataSet)
    : TvlxDBDataset(AOwner), FDataSource(new TDataSource())
{
  SetComponent(ADataSet);
  SetDataSet(ADataSet);
  // The report closes the dataset after the run.
  SetCloseDataSource(true);
}

TvlxCustomDataset::~TvlxCustomDataset()
{
  if (FMaster) FMaster->RemoveFreeNotification(this);
  // This report dataset lets go of the platform dataset as if it were
  // removed (the freeing below notifies nobody), then the platform dataset
  // goes before the master source it holds.
  if (TDataSet* ds = DataSet()) Notification(ds, opRemove);
  SetComponent(nullptr);
  FDataSource->Free();
}

void TvlxCustomDataset::SetMaster(TvlxDBDataset* Value)
{
  // The old master's registration is dropped before the pointer changes. The new registration is
  // what lets Notification clear FMaster when the master is freed; without it the pointer would
  // dangle. MasterFields is not translated again here, so the master should be set before the
  // field pairs.
  if (FMaster) FMaster->RemoveFreeNotification(this);
  FMaster = Value;
  if (FMaster) FMaster->FreeNotification(this);
  FDataSource->SetDataSet(FMaster ? FMaster->GetDataSet() : nullptr);
}

void TvlxCustomDataset::SetMasterFields(const QString& Value)
{
  FMasterFields = Value;
  TStringList pairs;
  vlxSplitToStrings(Value, pairs, QLatin1Char(';'));
  QStringList master, detail;
  // "CustNo=ID;Year=Y" gives the detail list "CustNo;Year" and the master list "ID;Y", each name
  // translated by the dataset it belongs to. A pair without "=" counts as a detail name with an
  // empty master name, which keeps both lists at equal length and position. Without a master, the
  // right-hand names pass untranslated.
  for (int i = 0; i < pairs.Count(); ++i) {
    const QString pair = pairs.Strings(i);
    const int eq = pair.indexOf(QLatin1Char('='));
    const QString left = eq < 0 ? pair : pair.left(eq);
    const QString right = eq < 0 ? QString() : pair.mid(eq + 1);
    master << (FMaster ? FMaster->ConvertAlias(right) : right);
    detail << ConvertAlias(left);
  }
  BindMasterFields(master.join(QLatin1Char(';')));
  BindDetailFields(detail.join(QLatin1Char(';')));
}

// With no platform dataset, this and the accessors below read as closed, unfiltered and without
// fields, and the setters do nothing.
bool TvlxCustomDataset::Active() const
{
  return GetDataSet() && GetDataSet()->Active();
}

void TvlxCustomDataset::SetActive(bool Value)
{
  if (TDataSet* ds = GetDataSet()) ds->SetActive(Value);
}

QString TvlxCustomDataset::Filter() const
{
  return GetDataSet() ? GetDataSet()->Filter() : QString();
}

void TvlxCustomDataset::SetFilter(const QString& Value)
{
  if (TDataSet* ds = GetDataSet()) ds->SetFilter(Value);
}

bool TvlxCustomDataset::Filtered() const
{
  return GetDataSet() && GetDataSet()->Filtered();
}

void TvlxCustomDataset::SetFiltered(bool Value)
{
  if (TDataSet* ds = GetDataSet()) ds->SetFiltered(Value);
}

TFields* TvlxCustomDataset::Fields() const
{
  return GetDataSet() ? &GetDataSet()->Fields() : nullptr;
}

void TvlxCustomDataset::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxDBDataset::Notification(AComponent, Operation);
  // The master source is emptied together with the pointer, or it would go on referring to the
  // removed master's platform dataset.
  if (Operation == opRemove && AComponent && AComponent == FMaster) {
    FMaster = nullptr;
    FDataSource->SetDataSet(nullptr);
  }
}

void TvlxCustomDataset::UpdateDataTree() const
{
  TvlxReport* report = Report();
  if (report && report->Designer()) report->Designer()->UpdateDataTree();
}

void TvlxCustomDataset::SetParent(TvlxComponent* Value)
{
  TvlxDBDataset::SetParent(Value);
  // The report is asked for only after the base class has taken the new parent. The Find test
  // keeps a dataset that is moved to another parent from being listed twice; a null parent leaves
  // the report's list as it is.
  TvlxReport* report = Value ? Report() : nullptr;
  if (report && IsDesigning() && !report->DataSets()->Find(this)) {
    report->DataSets()->Add(this);
    UpdateDataTree();
  }
}

void TvlxCustomDataset::SetUserName(const QString& Value)
{
  TvlxDBDataset::SetUserName(Value);
  UpdateDataTree();
}

void TvlxCustomDataset::OnPaste()
{
  TvlxReport* report = Report();
  if (!report) return;
  if (!report->DataSets()->Find(this)) report->DataSets()->Add(this);
  TStringList list;
  report->GetDataSetList(list, false);
  for (int i = 0; i < list.Count(); ++i) {
    // The list holds this dataset too, so it must skip itself or it would always clash with its
    // own name. If a copy named Table2 arrives with the user name "Customers" that another dataset
    // has, it becomes "Table2". One clash is enough to decide, and without a component name the
    // user name stays.
    if (list.Objects(i) == this || !SameName(list.Strings(i), UserName())) continue;
    if (!Name().isEmpty()) SetUserName(Name());
    break;
  }
  UpdateDataTree();
}

// ---- tables ----------------------------------------------------------------------------

bool TvlxCustomTable::OrderBy(const QStringList& Fields)
{
  QStringList index = IndexFieldNames().split(u';', Qt::SkipEmptyParts);
  QStringList names;
  for (const QString& field : Fields)
    names << ConvertAlias(field);
  // With the index "A;B" and a wanted order of B, a table without master fields gets "B;A": the
  // wanted fields move to the front and the rest follow. A detail table keeps "A;B", and a wanted
  // C would only be appended, giving "A;B;C", since moving the leading fields would break the
  // master's range.
  if (MasterFields().isEmpty()) {
    for (const QString& name : names)
      index.removeAll(name);
    index = names + index;
  } else {
    for (const QString& name : names)
      if (!index.contains(name)) index << name;
  }
  SetIndexFieldNames(index.join(u';'));
  return true;
}

// ---- queries ---------------------------------------------------------------------------

namespace {

// A field name as SQL names it: plain names as they are (the server folds
// them as it folded the column), others in double quotes.
QString SqlFieldName(const QString& Name)
{
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  if (plain.match(Name).hasMatch()) return Name;
  // Inner quotes are doubled: Order No becomes "Order No" in quotes, and a"b becomes "a""b".
  return QLatin1Char('"') + QString(Name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
         QLatin1Char('"');
}

}  // namespace

bool TvlxCustomQuery::OrderBy(const QStringList& Fields)
{
  TStrings* sql = SQL();
  if (!sql || Fields.isEmpty()) return false;
  QStringList names;
  for (const QString& field : Fields)
    names << SqlFieldName(ConvertAlias(field));
  const QString list = names.join(QStringLiteral(", "));
  QString text = sql->Text();
  // Trailing blanks and semicolons go first, so that an added clause lands inside the statement
  // and not after its end.
  static const QRegularExpression end(QStringLiteral("[\\s;]*$"));
  text.remove(end);
  static const QRegularExpression orderBy(QStringLiteral("\\border\\s+by\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
  // Only the last ORDER BY can belong to the outer statement, so the loop runs through all matches
  // and keeps the final one.
  QRegularExpressionMatch last;
  for (QRegularExpressionMatchIterator it = orderBy.globalMatch(text); it.hasNext();)
    last = it.next();
  if (last.hasMatch()) {
    const QString tail = text.mid(last.capturedEnd());
    // A surplus of closing brackets after the ORDER BY means it stands inside brackets. In "select
    // * from (select * from t order by a) x" the tail " a) x" closes one bracket that it never
    // opened, whereas "order by f(a)" is balanced and accepted.
    if (tail.count(u')') > tail.count(u'(')) return false;
    // Ordering "order by City" by Region gives "order by Region, City". A tail that already starts
    // with the list is left alone, so repeated calls do not pile up the same fields.
    if (!tail.trimmed().startsWith(list, Qt::CaseInsensitive))
      text.insert(last.capturedEnd(), QLatin1Char(' ') + list + QLatin1Char(','));
  } else {
    // An ORDER BY may not follow a limit clause, and with TOP it would change which rows are
    // picked. The words are searched for anywhere in the statement, so a column called rows is
    // also enough to refuse.
    static const QRegularExpression limit(QStringLiteral("\\b(limit|offset|fetch|rows|top)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (limit.match(text).hasMatch()) return false;
    text += QStringLiteral("\nORDER BY ") + list;
  }
  // Up to here only a copy of the text was edited, which is why each refusal above leaves the
  // query's SQL unchanged.
  TStringList lines;
  lines.SetText(text);
  SetSQL(&lines);
  return true;
}

TvlxCustomQuery::TvlxCustomQuery(TComponent* AOwner, TDataSet* ADataSet, TStringList* ASQL)
    : TvlxCustomDataset(AOwner, ADataSet), FParams(new TvlxParams())
{
  // Each handler is saved before it is replaced, since BeforeOpenQuery and SQLChanged pass the
  // call on to it. Both the platform dataset and the SQL list must exist by now.
  FSaveOnBeforeOpen = ADataSet->BeforeOpen;
  ADataSet->BeforeOpen = TDataSetNotifyEvent(this, &TvlxCustomQuery::DoBeforeOpen);
  FSaveOnChange = ASQL->OnChange();
  ASQL->SetOnChange(TNotifyEvent(this, &TvlxCustomQuery::DoSQLChange));
}

TvlxCustomQuery::~TvlxCustomQuery()
{
  FParams->Free();
}

TvlxParamItem* TvlxCustomQuery::ParamByName(const QString& Name) const
{
  TvlxParamItem* item = FParams->Find(Name);
  if (!item) throw Exception(QStringLiteral("Parameter \"") + Name + QStringLiteral("\" not found"));
  return item;
}

void TvlxCustomQuery::SetIgnoreDupParams(bool Value)
{
  // The flag comes first because the rebuild reads it. Switching it off brings repeated names back
  // from the SQL text, each with the settings of the one item that was kept.
  FParams->SetIgnoreDuplicates(Value);
  if (TStrings* sql = SQL()) FParams->UpdateParams(sql->Text());
}

void TvlxCustomQuery::BeforeOpenQuery(TDataSet* DataSet)
{
  // The parameters are filled first, so the saved handler finds them ready and can still change
  // them before the open.
  UpdateParams();
  if (FSaveOnBeforeOpen) FSaveOnBeforeOpen(DataSet);
}

void TvlxCustomQuery::SQLChanged(TObject* Sender)
{
  // The text is read after the saved handler has run, so the parameters reflect whatever that
  // handler did to the SQL.
  if (FSaveOnChange) FSaveOnChange(Sender);
  if (TStrings* sql = SQL()) FParams->UpdateParams(sql->Text());
}

void TvlxCustomQuery::DefineProperties(TFiler* Filer)
{
  TvlxCustomDataset::DefineProperties(Filer);
  TvlxReport::DefineCollectionProperty(Report(), Filer, QStringLiteral("Parameters"), FParams, true,
                                       [this] { UpdateParams(); });
}

// ---- dialog control -----------------------------------------------------------------

TvlxDBLookupComboBox::TvlxDBLookupComboBox(TComponent* AOwner)
    : TvlxDialogControl(AOwner),
      FDataSource(new TDataSource()),
      FDBLookupComboBox(new TDBLookupComboBox(nullptr))
{
  InitControl(FDBLookupComboBox);
  SetWidth(145);
  SetHeight(21);
  // The control stays tied to this one source for its whole life; choosing another dataset only
  // changes what the source points to.
  FDBLookupComboBox->SetListSource(FDataSource);
}

TvlxDBLookupComboBox::~TvlxDBLookupComboBox()
{
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  // The control lets go of the source before the source goes.
  FDBLookupComboBox->SetListSource(nullptr);
  FDataSource->Free();
}

QString TvlxDBLookupComboBox::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obDBLookup"), QStringLiteral("DBLookupComboBox control"));
}

void TvlxDBLookupComboBox::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxDialogControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent && AComponent == FDataSet) {
    // FDataSetName is kept, so the control still reports the name and can look the dataset up
    // again.
    FDataSet = nullptr;
    UpdateDataSource();
  }
}

void TvlxDBLookupComboBox::SetDataSet(TvlxDBDataset* Value)
{
  if (FDataSet) FDataSet->RemoveFreeNotification(this);
  FDataSet = Value;
  if (FDataSet) FDataSet->FreeNotification(this);
  FDataSetName = FDataSet ? FDataSet->UserName() : QString();
  UpdateDataSource();
}

QString TvlxDBLookupComboBox::DataSetName() const
{
  // The linked dataset's current user name wins, so a renamed dataset is followed; the stored name
  // serves only while no dataset is linked.
  return FDataSet ? FDataSet->UserName() : FDataSetName;
}

void TvlxDBLookupComboBox::SetDataSetName(const QString& Value)
{
  FDataSetName = Value;
  // A name that is not found, or that belongs to something other than a TvlxDBDataset, unlinks the
  // current dataset but stays stored. The notifications are moved only when the dataset really
  // changes.
  auto* found = dynamic_cast<TvlxDBDataset*>(FindDataSet(FDataSet, Value));
  if (found != FDataSet) {
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
    FDataSet = found;
    if (FDataSet) FDataSet->FreeNotification(this);
  }
  UpdateDataSource();
}

QString TvlxDBLookupComboBox::KeyField() const
{
  // The platform control holds the real field name, and the alias exists only towards the user.
  // With no dataset linked, the name passes unchanged in both directions.
  const QString field = FDBLookupComboBox->KeyField();
  return FDataSet ? FDataSet->GetAlias(field) : field;
}

void TvlxDBLookupComboBox::SetKeyField(const QString& Value)
{
  FDBLookupComboBox->SetKeyField(FDataSet ? FDataSet->ConvertAlias(Value) : Value);
}

QString TvlxDBLookupComboBox::ListField() const
{
  if (TvlxReport* report = Report()) {
    auto* found = dynamic_cast<TvlxDBDataset*>(report->GetDataset(FDataSetName));
    if (found) FDataSet = found;
  }
  const QString field = FDBLookupComboBox->ListField();
  return FDataSet ? FDataSet->GetAlias(field) : field;
}

void TvlxDBLookupComboBox::SetListField(const QString& Value)
{
  FDBLookupComboBox->SetListField(FDataSet ? FDataSet->ConvertAlias(Value) : Value);
}

int TvlxDBLookupComboBox::DropDownWidth() const
{
  return FDBLookupComboBox->DropDownWidth();
}

void TvlxDBLookupComboBox::SetDropDownWidth(int Value)
{
  FDBLookupComboBox->SetDropDownWidth(Value);
}

int TvlxDBLookupComboBox::DropDownRows() const
{
  return FDBLookupComboBox->DropDownRows();
}

void TvlxDBLookupComboBox::SetDropDownRows(int Value)
{
  FDBLookupComboBox->SetDropDownRows(Value);
}

Variant TvlxDBLookupComboBox::KeyValue() const
{
  return FDBLookupComboBox->KeyValue();
}

void TvlxDBLookupComboBox::SetKeyValue(const Variant& Value)
{
  FDBLookupComboBox->SetKeyValue(Value);
}

QString TvlxDBLookupComboBox::Text() const
{
  return FDBLookupComboBox->Text();
}

void TvlxDBLookupComboBox::UpdateDataSource()
{
  FDataSource->SetDataSet(FDataSet ? FDataSet->GetDataSet() : nullptr);
}

void TvlxDBLookupComboBox::BeforeStartReport()
{
  // A name set before the dataset was linked went into the control untranslated, so both are sent
  // through the setters once more. They are read from the control itself because the property
  // getters would hand back aliases.
  SetListField(FDBLookupComboBox->ListField());
  SetKeyField(FDBLookupComboBox->KeyField());
  OnActivate = TNotifyEvent(this, &TvlxDBLookupComboBox::LookupActivate);
}

void TvlxDBLookupComboBox::LookupActivate(TObject* Sender)
{
  (void)Sender;
  // The source is pointed at the dataset again before any opening, so the list is bound even when
  // AutoOpenDataSet is off and the dataset is left in its present state.
  UpdateDataSource();
  if (FDataSet && FAutoOpenDataSet) FDataSet->Open();
}

}  // namespace velmora
