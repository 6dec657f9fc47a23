/*
 * Describes the InterBase Express classes to a script and carries out the calls made on them. The
 * constructor declares the classes with their methods and one property, handing over two callbacks
 * of the module. Each callback picks its branch by the class a member was declared on, then by the
 * member's upper-case name, and forwards to the live object. Registration and removal name the
 * same module class, so the second undoes the first.
 */
#include "data/zs_iibxrtti.h"

#include "platform/data/IBDatabase.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

namespace {

// The dataset class scripts know InterBase Express's tables, queries and
// stored procedures under; here those derive from the SQL datasets.
TClass IBXCustomDataSetClass()
{
  static const TClassInfo info(QStringLiteral("TIBCustomDataSet"), TDataSet::StaticClass(), nullptr,
                               [](TPublisher&) {});
  return &info;
}

}  // namespace

TzsIBXModule::TzsIBXModule(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  const TzsCallMethodNewEvent call(this, &TzsIBXModule::CallMethod);
  const TzsGetValueEvent get(this, &TzsIBXModule::GetProp);
  s->AddClass(TIBDatabase::StaticClass(), QStringLiteral("TComponent"));
  TzsClassVariable* c = nullptr;
  if ((c = s->AddClass(TIBTransaction::StaticClass(), QStringLiteral("TComponent")))) {
    for (const char* m : {"procedure Commit", "procedure RollBack", "procedure StartTransaction"})
      c->AddMethod(QString::fromLatin1(m), call);
  }
  // Parents are given by name, so TIBCustomDataSet is declared before the three classes that refer
  // to it.
  s->AddClass(IBXCustomDataSetClass(), QStringLiteral("TDataSet"));
  s->AddClass(TIBTable::StaticClass(), QStringLiteral("TIBCustomDataSet"));
  // Members are added only if AddClass hands back a class variable; a null result skips them.
  if ((c = s->AddClass(TIBQuery::StaticClass(), QStringLiteral("TIBCustomDataSet")))) {
    c->AddMethod(QStringLiteral("procedure ExecSQL"), call);
    c->AddMethod(QStringLiteral("procedure FetchAll"), call);
    c->AddProperty(QStringLiteral("RecordCount"), QStringLiteral("Integer"), get);
  }
  if ((c = s->AddClass(TIBStoredProc::StaticClass(), QStringLiteral("TIBCustomDataSet"))))
    c->AddMethod(QStringLiteral("procedure ExecProc"), call);
}

Variant TzsIBXModule::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                 TzsMethodHelper* Caller)
{
  (void)Caller;
  const QString& m = MethodName;
  if (ClassType == TIBTransaction::StaticClass()) {
    auto& transaction = zsSelf<TIBTransaction>(Instance);
    // Names are compared in upper case: the method declared as Commit is matched as COMMIT, so a
    // new branch must be spelt that way too.
    if (m == u"COMMIT")
      transaction.Commit();
    else if (m == u"ROLLBACK")
      transaction.RollBack();
    else if (m == u"STARTTRANSACTION")
      transaction.StartTransaction();
  } else if (ClassType == TIBQuery::StaticClass()) {
    auto& query = zsSelf<TIBQuery>(Instance);
    if (m == u"EXECSQL")
      query.ExecSQL();
    else if (m == u"FETCHALL")
      query.FetchAll();
  } else if (ClassType == TIBStoredProc::StaticClass() && m == u"EXECPROC") {
    zsSelf<TIBStoredProc>(Instance).ExecProc();
  }
  // The methods declared here are procedures without a result, so each path ends in 0, an
  // unmatched name included.
  return Variant(0);
}

Variant TzsIBXModule::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  if (ClassType == TIBQuery::StaticClass() && PropName == u"RECORDCOUNT")
    return Variant(qint32(zsSelf<TIBQuery>(Instance).RecordCount()));
  return Variant(0);
}

void zsRegisterIBXBindings()
{
  zsRegisterBindingModule<TzsIBXModule>();
}

void zsUnregisterIBXBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TzsIBXModule>());
}

}  // namespace velmora
