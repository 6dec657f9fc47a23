#include "data/vlxDBXRTTI.h"

#include "data/vlxDBXComponents.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

TvlxDBXRTTI::TvlxDBXRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  const TzsCallMethodNewEvent call(this, &TvlxDBXRTTI::CallMethod);
  TzsClassVariable* c = nullptr;
  s->AddClass(TvlxDBXDatabase::StaticClass(), QStringLiteral("TvlxCustomDatabase"));
  s->AddClass(TvlxDBXTable::StaticClass(), QStringLiteral("TvlxCustomTable"));
  if ((c = s->AddClass(TvlxDBXQuery::StaticClass(), QStringLiteral("TvlxCustomQuery"))))
    c->AddMethod(QStringLiteral("procedure ExecSQL"), call);
}

Variant TvlxDBXRTTI::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                TzsMethodHelper* Caller)
{
  (void)Caller;
  if (ClassType == TvlxDBXQuery::StaticClass() && MethodName == u"EXECSQL") {
    auto& query = zsSelf<TvlxDBXQuery>(Instance);
    query.Query()->ExecSQL();
  }
  return Variant(0);
}

void vlxRegisterDBXBindings()
{
  zsRegisterBindingModule<TvlxDBXRTTI>();
}

void vlxUnregisterDBXBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxDBXRTTI>());
}

}  // namespace velmora
