// The binding of a database family's report objects for report scripts:
// the family's database, table and query classes, the query's ExecSQL
// (which binds the parameters as opening the query does) and, where the
// family shows them (F::kScriptPlatformObjects), the wrapped platform
// connection, table and query.
#pragma once

#include "data/vlxDBFamily.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

template <class F>
class TvlxFamilyRTTI : public TzsRTTIModule {
 public:
  // Prologue adds what the family's classes need first (its enumerations).
  explicit TvlxFamilyRTTI(TzsScript* AScript, void (*Prologue)(TzsScript& Script) = nullptr)
      : TzsRTTIModule(AScript)
  {
    TzsScript* s = AScript;
    const TzsCallMethodNewEvent call(this, &TvlxFamilyRTTI::CallMethod);
    const TzsGetValueEvent get(this, &TvlxFamilyRTTI::GetProp);
    if (Prologue) Prologue(*s);
    // The platform classes are declared by their own modules (zs_ibdertti,
    // zs_iadortti, zs_iibxrtti), registered before this one.
    constexpr bool platform = F::kScriptPlatformObjects;
    TzsClassVariable* c =
        s->AddClass(F::TDatabaseObject::StaticClass(), QStringLiteral("TvlxCustomDatabase"));
    if (c && platform)
      c->AddProperty(QStringLiteral("Database"), F::TConnection::StaticClass()->ClassName(), get);
    c = s->AddClass(F::TTableObject::StaticClass(), QStringLiteral("TvlxCustomTable"));
    if (c && platform) c->AddProperty(QStringLiteral("Table"), F::TTable::StaticClass()->ClassName(), get);
    if ((c = s->AddClass(F::TQueryObject::StaticClass(), QStringLiteral("TvlxCustomQuery")))) {
      c->AddMethod(QStringLiteral("procedure ExecSQL"), call);
      if (platform) c->AddProperty(QStringLiteral("Query"), F::TQuery::StaticClass()->ClassName(), get);
    }
  }

 private:
  Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName, TzsMethodHelper* Caller)
  {
    (void)Caller;
    if (ClassType == F::TQueryObject::StaticClass() && MethodName == u"EXECSQL") {
      auto& query = zsSelf<typename F::TQueryObject>(Instance);
      query.UpdateParams();
      query.Query()->ExecSQL();
    }
    return Variant(0);
  }
  Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
  {
    TObject* result = nullptr;
    if (ClassType == F::TDatabaseObject::StaticClass() && PropName == u"DATABASE")
      result = zsSelf<typename F::TDatabaseObject>(Instance).Database();
    else if (ClassType == F::TTableObject::StaticClass() && PropName == u"TABLE")
      result = zsSelf<typename F::TTableObject>(Instance).Table();
    else if (ClassType == F::TQueryObject::StaticClass() && PropName == u"QUERY")
      result = zsSelf<typename F::TQueryObject>(Instance).Query();
    return result ? Variant(result) : Variant(0);
  }
};

}  // namespace velmora
