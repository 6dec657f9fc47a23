/*
 * Lets scripts use the BDE sessions, databases, tables, queries and stored procedures. The
 * constructor declares the classes and their members; script calls then return to CallMethod and
 * property reads to GetProp, where class identity and the upper-case member name select the
 * branch. Properties here are read-only, so there is no setter. A new member has to be declared
 * and dispatched under the same class.
 */
#include "data/zs_ibdertti.h"

#include "platform/data/DBTables.h"
#include "script/zs_rttiobjects.h"

namespace velmora {

namespace {

// The dataset classes scripts know the BDE's tables, queries and stored
// procedures under; here those derive from the SQL datasets.
TClass BDEDataSetClass()
{
  // A static description with one fixed address, standing for a class that has no C++ counterpart
  // here. It adds no published properties.
  static const TClassInfo info(QStringLiteral("TBDEDataSet"), TDataSet::StaticClass(), nullptr,
                               [](TPublisher&) {});
  return &info;
}

TClass BDEDBDataSetClass()
{
  // Sits between TBDEDataSet and the tables, queries and procedures, giving scripts the chain
  // TDataSet, TBDEDataSet, TDBDataSet, TTable.
  static const TClassInfo info(QStringLiteral("TDBDataSet"), BDEDataSetClass(), nullptr, [](TPublisher&) {});
  return &info;
}

// The key values of FindKey and FindNearest: a script array, or one value.
std::vector<Variant> BDEKeyValues(const Variant& Values)
{
  // A lone value becomes a list of one, so FindKey(7) and FindKey([7]) search for the same key.
  if (!Values.IsArray()) return {Values};
  std::vector<Variant> result;
  // Both bounds are included and the lower one need not be 0: bounds 0 to 1 give two values. If
  // the upper bound lies below the lower, the list stays empty.
  for (int i = Values.LowBound(1); i <= Values.HighBound(1); ++i)
    result.push_back(Values.GetElement({i}));
  return result;
}

}  // namespace

TzsBDEModule::TzsBDEModule(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  const TzsCallMethodNewEvent call(this, &TzsBDEModule::CallMethod);
  const TzsGetValueEvent get(this, &TzsBDEModule::GetProp);
  s->AddEnum(QStringLiteral("TTableType"),
             QStringLiteral("ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII"));
  s->AddEnum(QStringLiteral("TParamBindMode"), QStringLiteral("pbByName, pbByNumber"));
  s->AddClass(TSession::StaticClass(), QStringLiteral("TComponent"));
  s->AddClass(TDatabase::StaticClass(), QStringLiteral("TComponent"));
  s->AddClass(BDEDataSetClass(), QStringLiteral("TDataSet"));
  s->AddClass(BDEDBDataSetClass(), QStringLiteral("TBDEDataSet"));
  TzsClassVariable* c = nullptr;
  if ((c = s->AddClass(TTable::StaticClass(), QStringLiteral("TDBDataSet")))) {
    // The signatures are script declarations; CallMethod matches just the name part, in upper
    // case.
    for (const char* m : {"procedure CreateTable", "procedure DeleteTable", "procedure EmptyTable",
                          "function FindKey(const KeyValues: array): Boolean",
                          "procedure FindNearest(const KeyValues: array)",
                          "procedure RenameTable(const NewTableName: string)"})
      c->AddMethod(QString::fromLatin1(m), call);
  }
  // Queries and stored procedures share everything but the name of the run method: ExecSQL for
  // one, ExecProc for the other.
  for (TClass runs : {TQuery::StaticClass(), TStoredProc::StaticClass()}) {
    if (!(c = s->AddClass(runs, QStringLiteral("TDBDataSet")))) continue;
    c->AddMethod(runs == TQuery::StaticClass() ? QStringLiteral("procedure ExecSQL")
                                               : QStringLiteral("procedure ExecProc"),
                 call);
    c->AddMethod(QStringLiteral("function ParamByName(const Value: string): TParam"), call);
    c->AddMethod(QStringLiteral("procedure Prepare"), call);
    // Given no setter, which makes it read-only for scripts.
    c->AddProperty(QStringLiteral("ParamCount"), QStringLiteral("Word"), get);
  }
}

Variant TzsBDEModule::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                 TzsMethodHelper* Caller)
{
  const QString& m = MethodName;
  // Turns a missing parameter into the integer 0 instead of an object variant holding null.
  auto object = [](TObject* Obj) { return Obj ? Variant(Obj) : Variant(0); };
  if (ClassType == TTable::StaticClass()) {
    // FindKey is the one table method with a result of its own; the others end at the common
    // return of 0.
    auto& table = zsSelf<TTable>(Instance);
    if (m == u"CREATETABLE")
      table.CreateTable();
    else if (m == u"DELETETABLE")
      table.DeleteTable();
    else if (m == u"EMPTYTABLE")
      table.EmptyTable();
    else if (m == u"FINDKEY")
      return Variant(table.FindKey(BDEKeyValues(Caller->ArgValue(0))));
    else if (m == u"FINDNEAREST")
      table.FindNearest(BDEKeyValues(Caller->ArgValue(0)));
    else if (m == u"RENAMETABLE")
      table.RenameTable(VarToStr(Caller->ArgValue(0)));
  } else if (ClassType == TQuery::StaticClass()) {
    auto& query = zsSelf<TQuery>(Instance);
    if (m == u"EXECSQL")
      query.ExecSQL();
    else if (m == u"PARAMBYNAME")
      return object(query.ParamByName(VarToStr(Caller->ArgValue(0))));
    else if (m == u"PREPARE")
      query.Prepare();
  } else if (ClassType == TStoredProc::StaticClass()) {
    // Repeats the query branch because dispatch goes by exact class; a change to the shared
    // methods belongs in both.
    auto& proc = zsSelf<TStoredProc>(Instance);
    if (m == u"EXECPROC")
      proc.ExecProc();
    else if (m == u"PARAMBYNAME")
      return object(proc.ParamByName(VarToStr(Caller->ArgValue(0))));
    else if (m == u"PREPARE")
      proc.Prepare();
  }
  return Variant(0);
}

Variant TzsBDEModule::GetProp(TObject* Instance, TClass ClassType, const QString& PropName)
{
  // Both classes are read through TCustomSQLDataSet, so one cast serves the query and the stored
  // procedure.
  if (PropName == u"PARAMCOUNT" &&
      (ClassType == TQuery::StaticClass() || ClassType == TStoredProc::StaticClass()))
    return Variant(qint32(zsSelf<TCustomSQLDataSet>(Instance).ParamCount()));
  return Variant(0);
}

void zsRegisterBDEBindings()
{
  zsRegisterBindingModule<TzsBDEModule>();
}

void zsUnregisterBDEBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TzsBDEModule>());
}

}  // namespace velmora
