#include "data/vlxBDERTTI.h"

#include "data/vlxBDEComponents.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

TvlxBDERTTI::TvlxBDERTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  const TzsCallMethodNewEvent call(this, &TvlxBDERTTI::CallMethod);
  const TzsGetValueEvent get(this, &TvlxBDERTTI::GetProp);
  TzsClassVariable* c = nullptr;
  // The platform classes the properties give.
  s->AddClass(TDatabase::StaticClass(), QStringLiteral("TComponent"));
  s->AddClass(TTable::StaticClass(), QStringLiteral("TDataSet"));
  s->AddClass(TQuery::StaticClass(), QStringLiteral("TDataSet"));
  if ((c = s->AddClass(TvlxBDEDatabase::StaticClass(), QStringLiteral("TvlxCustomDatabase"))))
    c->AddProperty(QStringLiteral("Database"), QStringLiteral("TDatabase"), get);
  if ((c = s->AddClass(TvlxBDETable::StaticClass(), QStringLiteral("TvlxCustomTable"))))
    c->AddProperty(QStringLiteral("Table"), QStringLiteral("TTable"), get);
  if ((c = s->AddClass(TvlxBDEQuery::StaticClass(), QStringLiteral("TvlxCustomQuery")))) {
    c->AddMethod(QStringLiteral("procedure ExecSQL"), call);
    c->AddProperty(QStringLiteral("Query"), QStringLiteral("TQuery"), get);
  }
}

Variant TvlxBDERTTI::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                TzsMethodHelper* Caller)
{
  (void)Caller;
  if (ClassType == TvlxBDEQuery::StaticClass() && MethodName == u"EXECSQL") {
    auto& query = zsSelf<TvlxBDEQuery>(Instance);
    query.Query()->ExecSQL();
  }
  return Variant(0);
}

Variant TvlxBDERTTI::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  TObject* result = nullptr;
  if (ClassType == TvlxBDEDatabase::StaticClass() && PropName == u"DATABASE")
    result = zsSelf<TvlxBDEDatabase>(Instance).Database();
  else if (ClassType == TvlxBDETable::StaticClass() && PropName == u"TABLE")
    result = zsSelf<TvlxBDETable>(Instance).Table();
  else if (ClassType == TvlxBDEQuery::StaticClass() && PropName == u"QUERY")
    result = zsSelf<TvlxBDEQuery>(Instance).Query();
  return result ? Variant(result) : Variant(0);
}

void vlxRegisterBDEBindings()
{
  zsRegisterBindingModule<TvlxBDERTTI>();
}

void vlxUnregisterBDEBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxBDERTTI>());
}

}  // namespace velmora
