/*
 * Makes the cross-tab classes usable from report scripts. The constructor declares the
 * enumeration, classes, methods and properties; when a script uses them, CallMethod, GetProp and
 * SetProp receive the object and an upper-case member name, cast the object to TvlxCustomCrossView
 * and pass the call on. A new method therefore needs both a declaration in the constructor and a
 * branch that compares its name in upper case.
 */
#include "objects/cross/vlxCrossRTTI.h"

#include <vector>

#include "objects/cross/vlxCrossView.h"

namespace velmora {

namespace {

// The elements of a one-dimensional script array, low bound to high bound.
std::vector<Variant> Elements(const Variant& Array)
{
  std::vector<Variant> result;
  // A value that is not an array yields an empty list, so AddValue gets no elements for it.
  if (!Array.IsArray()) return result;
  for (int i = Array.LowBound(1); i <= Array.HighBound(1); ++i)
    result.push_back(Array.GetElement({i}));
  return result;
}

Variant Param(const Variant& Params, int Index)
{
  // Index counts from the array's own low bound: with bounds 1 to 3, Index 2 reads element 3.
  // Without an array the result is an empty Variant.
  return Params.IsArray() ? Params.GetElement({Params.LowBound(1) + Index}) : Variant();
}

}  // namespace

TvlxCrossRTTI::TvlxCrossRTTI(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  const TzsCallMethodEvent call(this, &TvlxCrossRTTI::CallMethod);
  AScript->AddEnum(QStringLiteral("TvlxCrossFunction"),
                   QStringLiteral("cfNone, cfSum, cfMin, cfMax, cfAvg, cfCount"));
  // This class has to be added before the two below, which name it as their ancestor. If AddClass
  // returns null, no members are declared.
  if (TzsClassVariable* c =
          AScript->AddClass(TvlxCustomCrossView::StaticClass(), QStringLiteral("TvlxView"))) {
    static const char* const methods[] = {
        "procedure AddValue(Rows, Columns, Cells: array)",
        "procedure BeginMatrix",
        "function ColCount: Integer",
        "function RowCount: Integer",
        "function IsGrandTotalColumn(Index: Integer): Boolean",
        "function IsGrandTotalRow(Index: Integer): Boolean",
        "function IsTotalColumn(Index: Integer): Boolean",
        "function IsTotalRow(Index: Integer): Boolean",
    };
    for (const char* m : methods)
      c->AddMethod(QString::fromLatin1(m), call);
    c->AddProperty(QStringLiteral("ClearBeforePrint"), QStringLiteral("Boolean"),
                   TzsGetValueEvent(this, &TvlxCrossRTTI::GetProp),
                   TzsSetValueEvent(this, &TvlxCrossRTTI::SetProp));
    c->AddIndexProperty(QStringLiteral("CellFunctions"), QStringLiteral("Integer"),
                        QStringLiteral("TvlxCrossFunction"), call);
  }
  AScript->AddClass(TvlxCrossView::StaticClass(), QStringLiteral("TvlxCustomCrossView"));
  AScript->AddClass(TvlxDBCrossView::StaticClass(), QStringLiteral("TvlxCustomCrossView"));
}

Variant TvlxCrossRTTI::CallMethod(TObject* Instance, TClass, const QString& MethodName, Variant& Params)
{
  auto* cross = dynamic_cast<TvlxCustomCrossView*>(Instance);
  // Procedures, unknown names and objects of another class all return this 0.
  Variant result(0);
  if (!cross) return result;
  auto index = [&] { return Param(Params, 0).AsInteger(); };
  if (MethodName == u"ADDVALUE") {
    const std::vector<Variant> rows = Elements(Param(Params, 0));
    const std::vector<Variant> columns = Elements(Param(Params, 1));
    const std::vector<Variant> cells = Elements(Param(Params, 2));
    cross->AddValue(rows, columns, cells);
  } else if (MethodName == u"BEGINMATRIX") {
    cross->BeginMatrix();
  } else if (MethodName == u"COLCOUNT") {
    result = cross->ColCount();
  } else if (MethodName == u"ROWCOUNT") {
    result = cross->RowCount();
  } else if (MethodName == u"ISGRANDTOTALCOLUMN") {
    result = cross->IsGrandTotalColumn(index());
  } else if (MethodName == u"ISGRANDTOTALROW") {
    result = cross->IsGrandTotalRow(index());
  } else if (MethodName == u"ISTOTALCOLUMN") {
    result = cross->IsTotalColumn(index());
  } else if (MethodName == u"ISTOTALROW") {
    result = cross->IsTotalRow(index());
  } else if (MethodName == u"CELLFUNCTIONS.GET") {
    // An indexed property arrives as two method names: .GET with the index, and .SET with the
    // index followed by the new value.
    result = int(cross->CellFunctions(index()));
  } else if (MethodName == u"CELLFUNCTIONS.SET") {
    // The script passes a plain integer, so the range is checked before the cast to the
    // enumeration. The index is checked later, in SetCellFunctions.
    const int value = Param(Params, 1).AsInteger();
    if (value < cfNone || value > cfCount)
      throw EListError(QStringLiteral("Invalid cell function %1").arg(value));
    cross->SetCellFunctions(index(), TvlxCrossFunction(value));
  }
  return result;
}

Variant TvlxCrossRTTI::GetProp(TObject* Instance, TClass, const QString& PropName)
{
  auto* cross = dynamic_cast<TvlxCustomCrossView*>(Instance);
  if (cross && PropName == u"CLEARBEFOREPRINT") return cross->ClearBeforePrint();
  return Variant(0);
}

void TvlxCrossRTTI::SetProp(TObject* Instance, TClass, const QString& PropName, const Variant& Value)
{
  auto* cross = dynamic_cast<TvlxCustomCrossView*>(Instance);
  if (cross && PropName == u"CLEARBEFOREPRINT") cross->SetClearBeforePrint(Value.AsBoolean());
}

void vlxRegisterCrossBindings()
{
  zsRegisterBindingModule<TvlxCrossRTTI>();
}

void vlxUnregisterCrossBindings()
{
  zsUnregisterBindingModule(zsModuleClassOf<TvlxCrossRTTI>());
}

}  // namespace velmora
