#include "data/vlxADORTTI.h"

#include "data/vlxADOComponents.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

TvlxADORTTI::TvlxADORTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  const TzsCallMethodNewEvent call(this, &TvlxADORTTI::CallMethod);
  const TzsGetValueEvent get(this, &TvlxADORTTI::GetProp);
  TzsClassVariable* c = nullptr;
  s->AddEnum(QStringLiteral("TADOLockType"),
             QStringLiteral("ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic"));
  // The platform classes the properties give.
  s->AddClass(TADOConnection::StaticClass(), QStringLiteral("TComponent"));
  s->AddClass(TADOTable::StaticClass(), QStringLiteral("TDataSet"));
  s->AddClass(TADOQuery::StaticClass(), QStringLiteral("TDataSet"));
  if ((c = s->AddClass(TvlxADODatabase::StaticClass(), QStringLiteral("TvlxCustomDatabase"))))
    c->AddProperty(QStringLiteral("Database"), QStringLiteral("TADOConnection"), get);
  if ((c = s->AddClass(TvlxADOTable::StaticClass(), QStringLiteral("TvlxCustomTable"))))
    c->AddProperty(QStringLiteral("Table"), QStringLiteral("TADOTable"), get);
  if ((c = s->AddClass(TvlxADOQuery::StaticClass(), QStringLiteral("TvlxCustomQuery")))) {
    c->AddMethod(QStringLiteral("procedure ExecSQL"), call);
    c->AddProperty(QStringLiteral("Query"), QStringLiteral("TADOQuery"), get);
  }
}

Variant TvlxADORTTI::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                TzsMethodHelper* Caller)
{
  (void)Caller;
  if (ClassType == TvlxADOQuery::StaticClass() && MethodName == u"EXECSQL") {
    auto& query = zsSelf<TvlxADOQuery>(Instance);
    query.UpdateParams();
    query.Query()->ExecSQL();
  }
  return Variant(0);
}

Variant TvlxADORTTI::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  TObject* result = nullptr;
  if (ClassType == TvlxADODatabase::StaticClass() && PropName == u"DATABASE")
    result = zsSelf<TvlxADODatabase>(Instance).Database();
  else if (ClassType == TvlxADOTable::StaticClass() && PropName == u"TABLE")
    result = zsSelf<TvlxADOTable>(Instance).Table();
  else if (ClassType == TvlxADOQuery::StaticClass() && PropName == u"QUERY")
    result = zsSelf<TvlxADOQuery>(Instance).Query();
  return result ? Variant(result) : Variant(0);
}

void vlxRegisterADOBindings()
{
  zsRegisterBindingModule<TvlxADORTTI>();
}

void vlxUnregisterADOBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxADORTTI>());
}

}  // namespace velmora
