#include "data/vlxIBXRTTI.h"

#include "data/vlxIBXComponents.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

TvlxIBXRTTI::TvlxIBXRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  const TzsCallMethodNewEvent call(this, &TvlxIBXRTTI::CallMethod);
  const TzsGetValueEvent get(this, &TvlxIBXRTTI::GetProp);
  TzsClassVariable* c = nullptr;
  // The platform classes the properties give.
  s->AddClass(TIBDatabase::StaticClass(), QStringLiteral("TComponent"));
  s->AddClass(TIBTable::StaticClass(), QStringLiteral("TDataSet"));
  s->AddClass(TIBQuery::StaticClass(), QStringLiteral("TDataSet"));
  if ((c = s->AddClass(TvlxIBXDatabase::StaticClass(), QStringLiteral("TvlxCustomDatabase"))))
    c->AddProperty(QStringLiteral("Database"), QStringLiteral("TIBDatabase"), get);
  if ((c = s->AddClass(TvlxIBXTable::StaticClass(), QStringLiteral("TvlxCustomTable"))))
    c->AddProperty(QStringLiteral("Table"), QStringLiteral("TIBTable"), get);
  if ((c = s->AddClass(TvlxIBXQuery::StaticClass(), QStringLiteral("TvlxCustomQuery")))) {
    c->AddMethod(QStringLiteral("procedure ExecSQL"), call);
    c->AddProperty(QStringLiteral("Query"), QStringLiteral("TIBQuery"), get);
  }
}

Variant TvlxIBXRTTI::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                TzsMethodHelper* Caller)
{
  (void)Caller;
  if (ClassType == TvlxIBXQuery::StaticClass() && MethodName == u"EXECSQL") {
    auto& query = zsSelf<TvlxIBXQuery>(Instance);
    query.Query()->ExecSQL();
  }
  return Variant(0);
}

Variant TvlxIBXRTTI::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  TObject* result = nullptr;
  if (ClassType == TvlxIBXDatabase::StaticClass() && PropName == u"DATABASE")
    result = zsSelf<TvlxIBXDatabase>(Instance).Database();
  else if (ClassType == TvlxIBXTable::StaticClass() && PropName == u"TABLE")
    result = zsSelf<TvlxIBXTable>(Instance).Table();
  else if (ClassType == TvlxIBXQuery::StaticClass() && PropName == u"QUERY")
    result = zsSelf<TvlxIBXQuery>(Instance).Query();
  return result ? Variant(result) : Variant(0);
}

void vlxRegisterIBXBindings()
{
  zsRegisterBindingModule<TvlxIBXRTTI>();
}

void vlxUnregisterIBXBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxIBXRTTI>());
}

}  // namespace velmora
