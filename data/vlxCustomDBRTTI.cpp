/*
 * Publishes the report's data classes to a script and carries out what the script does with them.
 * The constructor declares classes, methods and properties as text signatures and binds each
 * member to one of three handlers: CallMethod, GetProp or SetProp. A handler picks its branch by
 * the exact class and then by the upper-case member name, so each member lives in two places, its
 * declaration and its branch, and a change to one needs the other. Register and unregister calls
 * put the module class into the engine's list and take it out.
 */
#include "data/vlxCustomDBRTTI.h"

#include "data/vlxCustomDB.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

namespace {

// Gives a null object the same value 0 that the handlers return by default, so a script can test a
// missing object against 0.
Variant ObjectValue(TObject* Obj)
{
  return Obj ? Variant(Obj) : Variant(0);
}

// The platform dataset behind a report dataset; raises without one.
TDataSet& PlatformDataSet(TvlxDBDataset& DataSet)
{
  TDataSet* ds = DataSet.GetDataSet();
  if (!ds) throw EInvalidPointer(QStringLiteral("%1 has no dataset").arg(DataSet.Name()));
  return *ds;
}

}  // namespace

TvlxCustomDBRTTI::TvlxCustomDBRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  // The three events are bound to this module object, so it has to stay alive as long as a script
  // can reach the members declared below.
  const TzsCallMethodNewEvent call(this, &TvlxCustomDBRTTI::CallMethod);
  const TzsGetValueEvent get(this, &TvlxCustomDBRTTI::GetProp);
  const TzsSetValueEvent set(this, &TvlxCustomDBRTTI::SetProp);

  TzsClassVariable* c = nullptr;
  // Members are added only when AddClass hands back a class entry. The second argument names the
  // parent class, and bases are declared before the classes that name them as parent.
  if ((c = s->AddClass(TvlxDBDataset::StaticClass(), QStringLiteral("TvlxCustomDBDataSet")))) {
    c->AddMethod(QStringLiteral("function Locate(const KeyFields: string; const KeyValues: Variant;"
                                "Options: TLocateOptions): Boolean"),
                 call);
    c->AddMethod(QStringLiteral("function IsEmpty: Boolean"), call);
    c->AddMethod(QStringLiteral("function RecordCount: Integer"), call);
  }
  // Declared without members of its own, as is TvlxCustomTable below; their entries just give the
  // class and its parent.
  s->AddClass(TvlxCustomDatabase::StaticClass(), QStringLiteral("TvlxComponent"));
  if ((c = s->AddClass(TvlxCustomDataset::StaticClass(), QStringLiteral("TvlxDBDataSet")))) {
    c->AddMethod(QStringLiteral("procedure Last"), call);
    c->AddMethod(QStringLiteral("function FieldByName(Name: String): TField"), call);
    // DataSet and Fields get a getter only, while Active has a setter too; SetProp therefore has a
    // branch for Active alone in this class.
    c->AddProperty(QStringLiteral("DataSet"), QStringLiteral("TDataSet"), get);
    c->AddProperty(QStringLiteral("Active"), QStringLiteral("Boolean"), get, set);
    c->AddProperty(QStringLiteral("Fields"), QStringLiteral("TFields"), get);
  }
  s->AddClass(TvlxCustomTable::StaticClass(), QStringLiteral("TvlxCustomDataset"));
  if ((c = s->AddClass(TvlxParamItem::StaticClass(), QStringLiteral("TCollectionItem"))))
    c->AddProperty(QStringLiteral("Value"), QStringLiteral("Variant"), get, set);
  if ((c = s->AddClass(TvlxParams::StaticClass(), QStringLiteral("TCollection")))) {
    c->AddMethod(QStringLiteral("function IndexOf(Name: String): Integer"), call);
    // The indexed read arrives in CallMethod, not in GetProp, under the name ITEMS.GET with the
    // index as argument 0.
    c->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TvlxParamItem"),
                          call, true);
  }
  if ((c = s->AddClass(TvlxCustomQuery::StaticClass(), QStringLiteral("TvlxCustomDataset"))))
    c->AddMethod(QStringLiteral("function ParamByName(Name: string): TvlxParamItem"), call);
  if ((c = s->AddClass(TvlxDBLookupComboBox::StaticClass(), QStringLiteral("TvlxDialogControl")))) {
    c->AddProperty(QStringLiteral("KeyValue"), QStringLiteral("Variant"), get, set);
    c->AddProperty(QStringLiteral("Text"), QStringLiteral("String"), get);
  }
}

Variant TvlxCustomDBRTTI::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                     TzsMethodHelper* Caller)
{
  // This 0 is also what a script gets from the procedure Last and from a name that matches no
  // branch; an unmatched name raises no error here.
  Variant result = Variant(0);
  const QString& m = MethodName;
  if (ClassType == TvlxDBDataset::StaticClass()) {
    // The dataset is fetched before the name is compared, so a report dataset without a platform
    // dataset raises for each method of this class.
    TDataSet& ds = PlatformDataSet(zsSelf<TvlxDBDataset>(Instance));
    if (m == u"LOCATE") {
      // Only the two option bits the options set has.
      const auto options = TLocateOptions::FromInt(quint32(Caller->ArgValue(2).AsInteger()) & 3u);
      // Arguments count from 0 in the order of the declared signature: key fields, key values,
      // options. An options value of 6 arrives as 2, because 6 & 3 drops the third bit.
      result = Variant(ds.Locate(VarToStr(Caller->ArgValue(0)), Caller->ArgValue(1), options));
    } else if (m == u"ISEMPTY") {
      result = Variant(ds.IsEmpty());
    } else if (m == u"RECORDCOUNT") {
      result = Variant(ds.RecordCount());
    }
  } else if (ClassType == TvlxCustomDataset::StaticClass()) {
    TDataSet& ds = PlatformDataSet(zsSelf<TvlxCustomDataset>(Instance));
    if (m == u"LAST")
      ds.Last();
    else if (m == u"FIELDBYNAME")
      result = ObjectValue(ds.FieldByName(VarToStr(Caller->ArgValue(0))));
  } else if (ClassType == TvlxParams::StaticClass()) {
    auto& params = zsSelf<TvlxParams>(Instance);
    if (m == u"INDEXOF")
      result = Variant(params.IndexOf(VarToStr(Caller->ArgValue(0))));
    else if (m == u"ITEMS.GET")
      result = ObjectValue(params.Items(Caller->ArgValue(0).AsInteger()));
  } else if (ClassType == TvlxCustomQuery::StaticClass()) {
    // ParamByName works on the report query itself, so unlike the dataset methods above it does
    // not go through PlatformDataSet.
    if (m == u"PARAMBYNAME")
      result = ObjectValue(zsSelf<TvlxCustomQuery>(Instance).ParamByName(VarToStr(Caller->ArgValue(0))));
  }
  return result;
}

// Reads a property by class and upper-case name; a pair without a branch falls through to 0.
Variant TvlxCustomDBRTTI::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  const QString& p = PropName;
  if (ClassType == TvlxCustomDataset::StaticClass()) {
    auto& ds = zsSelf<TvlxCustomDataset>(Instance);
    // A missing platform dataset gives 0 here instead of the exception that PlatformDataSet
    // raises, so a script can check DataSet before it calls Last or FieldByName.
    if (p == u"DATASET") return ObjectValue(ds.GetDataSet());
    if (p == u"ACTIVE") return Variant(ds.Active());
    if (p == u"FIELDS") return ObjectValue(ds.Fields());
  } else if (ClassType == TvlxParamItem::StaticClass()) {
    if (p == u"VALUE") return zsSelf<TvlxParamItem>(Instance).Value();
  } else if (ClassType == TvlxDBLookupComboBox::StaticClass()) {
    auto& box = zsSelf<TvlxDBLookupComboBox>(Instance);
    if (p == u"KEYVALUE") return box.KeyValue();
    if (p == u"TEXT") return Variant(box.Text());
  }
  return Variant(0);
}

// Writes a property by class and upper-case name; a pair without a branch is ignored silently.
// Active is converted to Boolean first, while Value and KeyValue pass the Variant on as it came.
void TvlxCustomDBRTTI::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                               const Variant& Value)
{
  const QString& p = PropName;
  if (ClassType == TvlxCustomDataset::StaticClass()) {
    if (p == u"ACTIVE") zsSelf<TvlxCustomDataset>(Instance).SetActive(Value.AsBoolean());
  } else if (ClassType == TvlxParamItem::StaticClass()) {
    if (p == u"VALUE") zsSelf<TvlxParamItem>(Instance).SetValue(Value);
  } else if (ClassType == TvlxDBLookupComboBox::StaticClass()) {
    if (p == u"KEYVALUE") zsSelf<TvlxDBLookupComboBox>(Instance).SetKeyValue(Value);
  }
}

void vlxRegisterCustomDBBindings()
{
  zsRegisterBindingModule<TvlxCustomDBRTTI>();
}

void vlxUnregisterCustomDBBindings()
{
  // The module is identified by its class, so no instance has to be kept from registration.
  zsUnregisterBindingModule(zsModuleClassOf<TvlxCustomDBRTTI>());
}

}  // namespace velmora
