/*
 * Lets scripts use the ADO connection, parameters and data sets. The constructor declares classes
 * and members, and the script's calls come back to CallMethod, GetProp and SetProp, which compare
 * the class by identity and the member by its upper-case name. A member therefore needs both a
 * declaration and a matching branch under the same class.
 */
#include "data/zs_iadortti.h"

#include "platform/data/ADODB.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

namespace {

// The dataset class scripts know ADO's tables, queries and stored
// procedures under; here those derive from the SQL datasets.
TClass ADOCustomDataSetClass()
{
  // The static gives this class one lasting address, which declaration and dispatch both compare
  // against. It describes no real C++ class and publishes no properties.
  static const TClassInfo info(QStringLiteral("TCustomADODataSet"), TDataSet::StaticClass(), nullptr,
                               [](TPublisher&) {});
  return &info;
}

// Runs Action on the ADO data set an instance of TCustomADODataSet is.
template <class TAction>
auto ADODataSetDo(TObject* Instance, const TAction& Action)
{
  if (auto* table = dynamic_cast<TADOTable*>(Instance)) return Action(*table);
  if (auto* query = dynamic_cast<TADOQuery*>(Instance)) return Action(*query);
  return Action(zsSelf<TADOStoredProc>(Instance));
}

}  // namespace

TzsADOModule::TzsADOModule(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  const TzsCallMethodNewEvent call(this, &TzsADOModule::CallMethod);
  const TzsGetValueEvent get(this, &TzsADOModule::GetProp);
  const TzsSetValueEvent set(this, &TzsADOModule::SetProp);
  s->AddType(QStringLiteral("TDataType"), fvtInt);
  s->AddClass(TADOConnection::StaticClass(), QStringLiteral("TComponent"));
  s->AddClass(TParameter::StaticClass(), QStringLiteral("TCollectionItem"));
  TzsClassVariable* c = nullptr;
  // Members are added only if AddClass gives back a class variable; the same test guards the other
  // classes with members.
  if ((c = s->AddClass(TParameters::StaticClass(), QStringLiteral("TCollection")))) {
    c->AddMethod(QStringLiteral("function AddParameter: TParameter"), call);
    // Bound to the call handler, so reading Items[2] arrives in CallMethod as ITEMS.GET with 2 as
    // argument 0.
    c->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TParameter"),
                          call, true);
  }
  // Declared before the three data set classes that name it as their ancestor, which gives them
  // Sort from one place.
  if ((c = s->AddClass(ADOCustomDataSetClass(), QStringLiteral("TDataSet"))))
    c->AddProperty(QStringLiteral("Sort"), QStringLiteral("WideString"), get, set);
  s->AddClass(TADOTable::StaticClass(), QStringLiteral("TCustomADODataSet"));
  if ((c = s->AddClass(TADOQuery::StaticClass(), QStringLiteral("TCustomADODataSet"))))
    c->AddMethod(QStringLiteral("procedure ExecSQL"), call);
  if ((c = s->AddClass(TADOStoredProc::StaticClass(), QStringLiteral("TCustomADODataSet"))))
    c->AddMethod(QStringLiteral("procedure ExecProc"), call);
}

// The two procedures fall through to the common result of 0, as does a name that matches no
// branch.
Variant TzsADOModule::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                 TzsMethodHelper* Caller)
{
  const QString& m = MethodName;
  if (ClassType == TParameters::StaticClass()) {
    auto& parameters = zsSelf<TParameters>(Instance);
    if (m == u"ADDPARAMETER") return Variant(parameters.AddParameter());
    if (m == u"ITEMS.GET") return Variant(parameters.Items(Caller->ArgValue(0).AsInteger()));
  } else if (ClassType == TADOQuery::StaticClass() && m == u"EXECSQL") {
    zsSelf<TADOQuery>(Instance).ExecSQL();
  } else if (ClassType == TADOStoredProc::StaticClass() && m == u"EXECPROC") {
    zsSelf<TADOStoredProc>(Instance).ExecProc();
  }
  return Variant(0);
}

Variant TzsADOModule::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  if (ClassType == ADOCustomDataSetClass() && PropName == u"SORT")
    return Variant(ADODataSetDo(Instance, [](auto& DataSet) { return DataSet.Sort(); }));
  return Variant(0);
}

void TzsADOModule::SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value)
{
  if (ClassType == ADOCustomDataSetClass() && PropName == u"SORT")
    ADODataSetDo(Instance, [&](auto& DataSet) { DataSet.SetSort(VarToStr(Value)); });
}

void zsRegisterADOBindings()
{
  zsRegisterBindingModule<TzsADOModule>();
}

void zsUnregisterADOBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TzsADOModule>());
}

}  // namespace velmora
