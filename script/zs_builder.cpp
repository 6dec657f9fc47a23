/*
 * Turns the parser's XML intermediate form into an executable script. DoProgram first declares the
 * routines and then walks the statements, so a call may precede the routine's text. DoStatement
 * dispatches on the element name; the statement methods use DoExpression and DoDesignator, which
 * recurse into each other, and hand finished statements to their target. The walk shares the error
 * position, unit name, open with-blocks and nesting depth. Errors travel as exceptions, and
 * ParseILScript stores them on the script. The program builder at the end runs all this for whole
 * scripts and for designators resolved at run time.
 */
#include "script/zs_builder.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "script/zs_designators.h"
#include "script/zs_idisp.h"
#include "script/zs_iexpression.h"
#include "script/zs_ilparser.h"
#include "script/zs_languages.h"
#include "script/zs_lexer.h"
#include "script/zs_statements.h"
#include "script/zs_xml.h"

namespace velmora {

namespace {

using TStatementPtr = std::unique_ptr<TzsStatement, TObjectFree>;
// Owner for nodes under construction: when a check throws, the half-built node is freed on the way
// out. Ownership moves on through release() once the node is handed to its parent.
template <class T>
using TOwned = std::unique_ptr<T, TObjectFree>;

[[noreturn]] void Raise(TzsMessage message, const QString& name = QString())
{
  QString text = zsMessage(message);
  // A null name adds nothing, while an empty but non-null one still adds a pair of quotes. With
  // the name abc the text ends in 'abc'.
  if (!name.isNull()) text += QLatin1Char('\'') + name + QLatin1Char('\'');
  throw Exception(text);
}

QString Lower(const TzsXMLItem* xi)
{
  return xi->Name().toLower();
}

bool Is(const TzsXMLItem* xi, QLatin1String name)
{
  return xi->Name().compare(name, Qt::CaseInsensitive) == 0;
}

QString TextOf(const TzsXMLItem* xi)
{
  return xi->Prop(QStringLiteral("text"));
}

// A declared variable starts with a value of its own type. The 0 of a class variable is what
// ResolveMember later reads as "no object", and the empty Variant of the default case is what
// sends members of an unset Variant to late binding.
Variant InitialValue(TzsVarType typ)
{
  switch (typ) {
    case fvtInt:
    case fvtClass:
      return Variant(0);
    case fvtFloat:
      return Variant(0.0);
    case fvtInt64:
      return Variant(qint64(0));
    case fvtBool:
      return Variant(false);
    case fvtChar:
    case fvtString:
      return Variant(QString());
    default:
      return Variant();
  }
}

// The alias of `name` in a `types` element, or the name itself.
bool FindAlias(const TzsXMLItem* types, const QString& name, QString& result)
{
  // The result is written only on a hit, so callers can chain several tables with || and stop at
  // the first one that knows the name.
  if (!types) return false;
  const int i = types->Find(name);
  if (i < 0) return false;
  result = types->Items(i)->Prop(QStringLiteral("type"));
  return true;
}

// The "types" child of a program: the intermediate form puts it last, so
// it is looked for from the end (a program has one child per statement).
const TzsXMLItem* TypesOf(const TzsXMLItem* item)
{
  if (!item) return nullptr;
  for (int i = item->Count() - 1; i >= 0; --i)
    if (Is(item->Items(i), QLatin1String("types"))) return item->Items(i);
  return nullptr;
}

}  // namespace

// Counts the nesting of the intermediate form walked right now.
class TzsILBuilder::TNesting {
 public:
  explicit TNesting(TzsILBuilder& builder) : FBuilder(builder)
  {
    // The builder recurses along the input, so its depth is the script's depth; the limit turns a
    // runaway nesting into a script error before the native stack runs out.
    if (++FBuilder.FNesting > kMaxNesting) {
      // Taken back by hand, because the destructor does not run for an object whose constructor
      // throws; the count would otherwise stay one too high.
      --FBuilder.FNesting;
      throw Exception(QStringLiteral("Program nested too deeply"));
    }
  }
  ~TNesting() { --FBuilder.FNesting; }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;

 private:
  TzsILBuilder& FBuilder;
};

// Stores the pointers without copying, so the script, grammar and source must outlive the builder.
// The grammar and the source may be null: type aliases from the grammar and the source text of
// expressions are then left out.
TzsILBuilder::TzsILBuilder(TzsScript* AProgram, const TzsXMLDocument* AGrammar, bool ANeedDeclareVars,
                           const TzsParser* ASource, bool ABreakEndsCase)
    : FProgram(AProgram),
      FGrammar(AGrammar),
      FNeedDeclareVars(ANeedDeclareVars),
      FSource(ASource),
      FBreakEndsCase(ABreakEndsCase)
{
}

void TzsILBuilder::SetPos(TzsXMLItem* xi)
{
  // An element without a position keeps the previous one, so an error still points to the nearest
  // known place.
  if (xi->PropExists(QStringLiteral("pos"))) FErrorPos = xi->Prop(QStringLiteral("pos"));
}

void TzsILBuilder::ParseILScript(TzsXMLItem* Root)
{
  FWithList.clear();
  FProgram->SetErrorUnit(QString());
  FUnitName.clear();
  FDocRoot = Root;
  try {
    DoProgram(Root, FProgram);
    FProgram->SetErrorPos(QString());
  } catch (const Exception& e) {
    // An exception without text is reported by its class name, so the script does not end up with
    // a failure and an empty message.
    FProgram->SetErrorMsg(e.Message().isEmpty() ? e.ClassName() : e.Message());
    FProgram->SetErrorPos(FErrorPos);
    // FErrorPos and FUnitName still hold what was current at the throw: DoUses puts the unit name
    // back only on success, so an error inside a used unit is reported with that unit's name.
    FProgram->SetErrorUnit(FUnitName);
  }
}

// --- programs and statements ------------------------------------------------------------

void TzsILBuilder::DoProgram(TzsXMLItem* xi, TzsScript* Prog)
{
  TNesting nesting(*this);
  TzsXMLItem* const saved = FProgRoot;
  // Makes this element's own types table the first one ResolveType asks. Programs nest, as routine
  // bodies and used units come through here too, so the outer root is put back on both the normal
  // and the failing path.
  FProgRoot = xi;
  try {
    DeclareRoutines(xi, Prog);
    DoStatements(xi, Prog, Prog->Statement());
  } catch (...) {
    FProgRoot = saved;
    throw;
  }
  FProgRoot = saved;
}

void TzsILBuilder::DeclareRoutines(TzsXMLItem* xi, TzsScript* Prog)
{
  TNesting nesting(*this);
  // Searches direct children and compound blocks only. A routine's inner routines are not declared
  // here but when DoRoutineBody runs DoProgram on its element, in the scope of that routine.
  for (int i = 0; i < xi->Count(); ++i) {
    TzsXMLItem* child = xi->Items(i);
    if (Is(child, QLatin1String("procedure")) || Is(child, QLatin1String("function")))
      DeclareRoutine(child, Prog);
    else if (Is(child, QLatin1String("compoundstmt")))
      DeclareRoutines(child, Prog);
  }
}

void TzsILBuilder::DeclareRoutine(TzsXMLItem* xi, TzsScript* Prog)
{
  SetPos(xi);
  const bool isFunction = Is(xi, QLatin1String("function"));
  QString name;
  QString typeName;
  TzsXMLItem* parameters = nullptr;
  for (int i = 0; i < xi->Count(); ++i) {
    TzsXMLItem* child = xi->Items(i);
    if (Is(child, QLatin1String("name")) && name.isEmpty())
      name = TextOf(child);
    else if (Is(child, QLatin1String("type")) && typeName.isEmpty())
      typeName = TextOf(child);
    else if (Is(child, QLatin1String("parameters")) && !parameters)
      parameters = child;
  }
  // A procedure may carry its name in its first child instead of a name element. A function gets
  // no such fallback and is refused without a name.
  if (!isFunction && name.isEmpty() && xi->Count() > 0) name = TextOf(xi->Items(0));
  if (name.isEmpty()) throw Exception(zsMessage(TzsMessage::SIdUndeclared) + QStringLiteral("''"));
  TzsVarType typ = fvtInt;
  bool isFunc = false;
  if (isFunction) {
    // A function without a type yields a Variant. The type void is still resolved, so it must be
    // known as a type or alias, but then isFunc turns false and the routine is registered without
    // a result type.
    typ = typeName.isEmpty() ? fvtVariant : ResolveType(typeName, Prog);
    isFunc = typeName.compare(QLatin1String("void"), Qt::CaseInsensitive) != 0;
  } else {
    typeName.clear();
  }
  if (Prog->FindLocal(name)) Raise(TzsMessage::SIdRedeclared, name);
  auto* proc = new TzsProcVariable(name, typ, isFunc ? typeName : QString(), Prog, isFunc);
  proc->SetSourcePos(xi->Prop(QStringLiteral("pos")));
  proc->SetSourceUnit(FUnitName);
  Prog->Add(name, proc);
  if (!parameters) return;
  // By-reference marks have two ranges. A varparams element covers the whole var group after it; a
  // varparam inside a group covers just the next name. For "var a, b; c" the elements are
  // varparams, a group with a and b, and a group with c: a and b are passed by reference, c by
  // value.
  bool groupByRef = false;
  for (int i = 0; i < parameters->Count(); ++i) {
    TzsXMLItem* group = parameters->Items(i);
    if (Is(group, QLatin1String("varparams"))) {
      groupByRef = true;
      continue;
    }
    if (!Is(group, QLatin1String("var"))) continue;
    FDeclParts.Item = nullptr;
    bool nextByRef = false;
    for (int k = 0; k < group->Count(); ++k) {
      TzsXMLItem* item = group->Items(k);
      if (Is(item, QLatin1String("varparam"))) {
        nextByRef = true;
      } else if (Is(item, QLatin1String("ident"))) {
        SetPos(item);
        const QString paramName = TextOf(item);
        if (proc->Prog()->FindLocal(paramName)) Raise(TzsMessage::SIdRedeclared, paramName);
        // The cast holds because MakeVariable builds a TzsParamItem whenever its IsParam argument
        // is true. The item is then entered twice: in the routine's signature, for argument
        // checks, and in the routine's own program, where the body finds it by name.
        auto* param = static_cast<TzsParamItem*>(
            MakeVariable(group, k, proc->Prog(), nullptr, true, groupByRef || nextByRef));
        proc->AddParam(param);
        proc->Prog()->Add(paramName, param);
        nextByRef = false;
      }
    }
    groupByRef = false;
  }
}

void TzsILBuilder::DoStatements(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target, int From)
{
  for (int i = From; i < xi->Count(); ++i)
    DoStatement(xi->Items(i), Prog, Target);
}

void TzsILBuilder::Append(TzsStatement* Target, TzsStatement* Statement, TzsXMLItem* xi)
{
  Target->Add(Statement);
  // Recorded on the main script, also for statements inside routines, under the unit name and
  // position of the element.
  FProgram->AddCodeLine(FUnitName, xi->Prop(QStringLiteral("pos")));
}

// Appends the code for one element to Target. An element name that matches no branch is passed
// over without an error; the walk relies on this, since a program also holds its types table and a
// routine element its name, type and parameters among the statements.
void TzsILBuilder::DoStatement(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  TNesting nesting(*this);
  SetPos(xi);
  const QString name = Lower(xi);
  const QString pos = xi->Prop(QStringLiteral("pos"));
  if (name == QLatin1String("assignstmt")) {
    DoAssign(xi, Prog, Target);
  } else if (name == QLatin1String("callstmt")) {
    DoCall(xi, Prog, Target, emNone);
  } else if (name == QLatin1String("ifstmt")) {
    DoIf(xi, Prog, Target);
  } else if (name == QLatin1String("casestmt")) {
    DoCase(xi, Prog, Target);
  } else if (name == QLatin1String("forstmt")) {
    DoFor(xi, Prog, Target);
  } else if (name == QLatin1String("vbforstmt")) {
    DoVbFor(xi, Prog, Target);
  } else if (name == QLatin1String("cppforstmt")) {
    DoCppFor(xi, Prog, Target);
  } else if (name == QLatin1String("whilestmt")) {
    DoWhile(xi, Prog, Target);
  } else if (name == QLatin1String("repeatstmt")) {
    DoRepeat(xi, Prog, Target);
  } else if (name == QLatin1String("trystmt")) {
    DoTry(xi, Prog, Target);
  } else if (name == QLatin1String("break")) {
    Append(Target, new TzsBreakStmt(Prog, FUnitName, pos), xi);
  } else if (name == QLatin1String("continue")) {
    Append(Target, new TzsContinueStmt(Prog, FUnitName, pos), xi);
  } else if (name == QLatin1String("exit")) {
    Append(Target, new TzsExitStmt(Prog, FUnitName, pos), xi);
  } else if (name == QLatin1String("return")) {
    DoReturn(xi, Prog, Target);
  } else if (name == QLatin1String("with")) {
    DoWith(xi, Prog, Target);
  } else if (name == QLatin1String("delete")) {
    // A delete is a call whose designator gets the Free method appended by DoDesignator.
    DoCall(xi, Prog, Target, emFree);
  } else if (name == QLatin1String("compoundstmt")) {
    // A block makes no node of its own: its statements go straight into the surrounding target.
    DoStatements(xi, Prog, Target);
  } else if (name == QLatin1String("uses")) {
    DoUses(xi, Prog);
  } else if (name == QLatin1String("var")) {
    DoVar(xi, Prog, Target);
  } else if (name == QLatin1String("const")) {
    DoConst(xi, Prog);
  } else if (name == QLatin1String("procedure") || name == QLatin1String("function")) {
    DoRoutineBody(xi, Prog);
  }
}

void TzsILBuilder::DoAssign(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  // A keyword form of the assignment (BasicScript's "Set x = ...") wraps the
  // plain assignment element in one of its own: the inner element is the
  // assignment.
  while (xi->Count() == 1 && Is(xi->Items(0), QLatin1String("assignstmt")))
    xi = xi->Items(0);
  if (xi->Count() < 2) throw Exception(zsMessage(TzsMessage::SLeftCantAssigned));
  auto designator = DoDesignator(xi->Items(0), Prog, emNone);
  // Moves the error position back to the target, because building the designator left it at the
  // last part visited.
  SetPos(xi->Items(0));
  if (designator->IsReadOnly()) Raise(TzsMessage::SLeftCantAssigned);
  int index = 1;
  QString modificator;
  if (Is(xi->Items(1), QLatin1String("modificator"))) {
    modificator = TextOf(xi->Items(1));
    index = 2;
  }
  if (index >= xi->Count()) throw Exception(QStringLiteral("Expression expected"));
  auto expression = DoExpression(xi->Items(index), Prog);
  CheckAssignable(designator.get(), expression.get());
  // When the source names no operator, the expression is asked whether it can be turned into one
  // for this target. Only the first character decides below, so "+=" and "+" both select the plus
  // form, and an empty text the plain assignment.
  if (modificator.isEmpty()) modificator = expression->Optimize(designator.get()).trimmed();
  TOwned<TzsAssignmentStmt> statement;
  const QString pos = xi->Prop(QStringLiteral("pos"));
  const QChar op = modificator.isEmpty() ? QChar() : modificator[0];
  if (op == u'+')
    statement.reset(new TzsAssignPlusStmt(Prog, FUnitName, pos));
  else if (op == u'-')
    statement.reset(new TzsAssignMinusStmt(Prog, FUnitName, pos));
  else if (op == u'*')
    statement.reset(new TzsAssignMulStmt(Prog, FUnitName, pos));
  else if (op == u'/')
    statement.reset(new TzsAssignDivStmt(Prog, FUnitName, pos));
  else
    statement.reset(new TzsAssignmentStmt(Prog, FUnitName, pos));
  // Both parts are handed over only now, so a failed check above frees them through their owners.
  statement->SetDesignator(designator.release());
  statement->SetExpression(expression.release());
  statement->Optimize();
  Append(Target, statement.release(), xi);
}

void TzsILBuilder::DoCall(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target, TzsEmitOp EmitOp)
{
  if (xi->Count() < 1) throw Exception(QStringLiteral("Statement expected"));
  TOwned<TzsCallStmt> statement(new TzsCallStmt(Prog, FUnitName, xi->Prop(QStringLiteral("pos"))));
  statement->SetDesignator(DoDesignator(xi->Items(0), Prog, EmitOp).release());
  // A second child means that the statement changes the designator's value, which is why a
  // read-only one is refused here but accepted in a plain call.
  if (xi->Count() > 1) {
    statement->SetModificator(TextOf(xi->Items(1)));
    if (statement->Designator()->IsReadOnly()) Raise(TzsMessage::SLeftCantAssigned);
  }
  Append(Target, statement.release(), xi);
}

void TzsILBuilder::DoIf(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  if (xi->Count() < 1) throw Exception(QStringLiteral("Expression expected"));
  TOwned<TzsIfStmt> statement(new TzsIfStmt(Prog, FUnitName, xi->Prop(QStringLiteral("pos"))));
  statement->SetCondition(DoExpression(xi->Items(0), Prog).release());
  for (int i = 1; i < xi->Count(); ++i) {
    TzsXMLItem* child = xi->Items(i);
    if (Is(child, QLatin1String("thenstmt")))
      DoStatements(child, Prog, statement.get());
    else if (Is(child, QLatin1String("elsestmt")))
      DoStatements(child, Prog, statement->ElseStmt());
  }
  Append(Target, statement.release(), xi);
}

void TzsILBuilder::DoCase(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  if (xi->Count() < 1) throw Exception(QStringLiteral("Expression expected"));
  const QString pos = xi->Prop(QStringLiteral("pos"));
  TOwned<TzsCaseStmt> statement(new TzsCaseStmt(Prog, FUnitName, pos));
  statement->SetBreakEndsCase(FBreakEndsCase);
  statement->SetCondition(DoExpression(xi->Items(0), Prog).release());
  for (int i = 1; i < xi->Count(); ++i) {
    TzsXMLItem* child = xi->Items(i);
    if (Is(child, QLatin1String("caseselector"))) {
      // A selector without exactly a set and a statement is skipped. A child that is not a
      // selector counts as the else branch only in last place: with condition, selector, selector,
      // statement, the child at index 3 becomes the else part.
      if (child->Count() != 2) continue;
      SetPos(child);
      TOwned<TzsCaseSelector> selector(
          new TzsCaseSelector(Prog, FUnitName, child->Prop(QStringLiteral("pos"))));
      selector->SetSetExpression(DoSet(child->Items(0), Prog));
      DoStatement(child->Items(1), Prog, selector.get());
      statement->Add(selector.release());
    } else if (i == xi->Count() - 1) {
      DoStatement(child, Prog, statement->ElseStmt());
    }
  }
  Append(Target, statement.release(), xi);
}

void TzsILBuilder::DoRepeat(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  // The body comes first, then the condition, then an optional inverse marker. With four children
  // ending in inverse, the condition index drops from 3 to 2, and children 0 and 1 are the body.
  int condition = xi->Count() - 1;
  const bool inverse = condition >= 0 && Is(xi->Items(condition), QLatin1String("inverse"));
  if (inverse) --condition;
  if (condition < 0) throw Exception(QStringLiteral("Expression expected"));
  TOwned<TzsRepeatStmt> statement(new TzsRepeatStmt(Prog, FUnitName, xi->Prop(QStringLiteral("pos"))));
  statement->SetInverseCondition(inverse);
  for (int i = 0; i < condition; ++i)
    DoStatement(xi->Items(i), Prog, statement.get());
  // Built after the body, so variables declared inside the loop are known to its condition.
  statement->SetCondition(DoExpression(xi->Items(condition), Prog).release());
  Append(Target, statement.release(), xi);
}

void TzsILBuilder::DoWhile(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  if (xi->Count() < 1) throw Exception(QStringLiteral("Expression expected"));
  TOwned<TzsWhileStmt> statement(new TzsWhileStmt(Prog, FUnitName, xi->Prop(QStringLiteral("pos"))));
  statement->SetCondition(DoExpression(xi->Items(0), Prog).release());
  if (xi->Count() > 1) DoStatement(xi->Items(1), Prog, statement.get());
  Append(Target, statement.release(), xi);
}

void TzsILBuilder::DoFor(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  if (xi->Count() < 3) throw Exception(zsMessage(TzsMessage::SForError));
  // The cast refuses names that are not plain variables, such as routines. Where declarations are
  // optional, FindVariable creates an unknown name as a Variant, which passes the type test as
  // well.
  auto* variable = dynamic_cast<TzsVariable*>(FindVariable(Prog, TextOf(xi->Items(0))));
  if (!variable || !(variable->Typ() == fvtInt || variable->Typ() == fvtFloat ||
                     variable->Typ() == fvtVariant || variable->Typ() == fvtInt64))
    Raise(TzsMessage::SForError);
  TOwned<TzsForStmt> statement(new TzsForStmt(Prog, FUnitName, xi->Prop(QStringLiteral("pos"))));
  statement->SetVariable(variable);
  statement->SetBeginValue(DoExpression(xi->Items(1), Prog).release());
  CheckAssignable(variable, statement->BeginValue());
  // Without downto the end value is child 2 and the body child 3; with it they move to 3 and 4.
  // The test below catches a downto with nothing after it.
  int index = 2;
  if (Is(xi->Items(2), QLatin1String("downto"))) {
    statement->SetDown(true);
    index = 3;
  }
  if (index >= xi->Count()) throw Exception(QStringLiteral("Expression expected"));
  statement->SetEndValue(DoExpression(xi->Items(index), Prog).release());
  CheckAssignable(variable, statement->EndValue());
  if (index + 1 < xi->Count()) DoStatement(xi->Items(index + 1), Prog, statement.get());
  Append(Target, statement.release(), xi);
}

void TzsILBuilder::DoVbFor(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  if (xi->Count() < 3) throw Exception(zsMessage(TzsMessage::SForError));
  auto* variable = dynamic_cast<TzsVariable*>(FindVariable(Prog, TextOf(xi->Items(0))));
  if (!variable || !(variable->Typ() == fvtInt || variable->Typ() == fvtFloat ||
                     variable->Typ() == fvtVariant || variable->Typ() == fvtInt64))
    Raise(TzsMessage::SForError);
  TOwned<TzsVbForStmt> statement(new TzsVbForStmt(Prog, FUnitName, xi->Prop(QStringLiteral("pos"))));
  statement->SetVariable(variable);
  statement->SetBeginValue(DoExpression(xi->Items(1), Prog).release());
  CheckAssignable(variable, statement->BeginValue());
  statement->SetEndValue(DoExpression(xi->Items(2), Prog).release());
  CheckAssignable(variable, statement->EndValue());
  // An expr directly after the end value is the step, and anything else there is the body. Without
  // a step element the statement keeps its own default.
  int index = 3;
  if (index < xi->Count() && Is(xi->Items(index), QLatin1String("expr"))) {
    statement->SetStep(DoExpression(xi->Items(index), Prog).release());
    CheckAssignable(variable, statement->Step());
    ++index;
  }
  if (index < xi->Count()) DoStatement(xi->Items(index), Prog, statement.get());
  Append(Target, statement.release(), xi);
}

void TzsILBuilder::DoCppFor(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  if (xi->Count() < 3) throw Exception(QStringLiteral("Expression expected"));
  TOwned<TzsCppForStmt> statement(new TzsCppForStmt(Prog, FUnitName, xi->Prop(QStringLiteral("pos"))));
  // Built in source order, so a variable declared in the first part is known to the condition, the
  // step and the body.
  DoStatement(xi->Items(0), Prog, statement->FirstStmt());
  statement->SetExpression(DoExpression(xi->Items(1), Prog).release());
  DoStatement(xi->Items(2), Prog, statement->SecondStmt());
  if (xi->Count() > 3) DoStatement(xi->Items(3), Prog, statement.get());
  Append(Target, statement.release(), xi);
}

void TzsILBuilder::DoTry(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  TOwned<TzsTryStmt> statement(new TzsTryStmt(Prog, FUnitName, xi->Prop(QStringLiteral("pos"))));
  for (int i = 0; i < xi->Count(); ++i) {
    TzsXMLItem* child = xi->Items(i);
    if (Is(child, QLatin1String("exceptstmt"))) {
      // Both kinds of handler fill the same ExceptStmt; this flag alone tells an except block from
      // a finally block.
      statement->SetIsExcept(true);
      DoStatements(child, Prog, statement->ExceptStmt());
    } else if (Is(child, QLatin1String("finallystmt"))) {
      DoStatements(child, Prog, statement->ExceptStmt());
    } else {
      DoStatement(child, Prog, statement.get());
    }
  }
  Append(Target, statement.release(), xi);
}

void TzsILBuilder::DoReturn(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  if (xi->Count() > 0) {
    // return e  →  Result := e
    TzsXMLItem* expression = xi->Items(0);
    const QString pos = expression->Prop(QStringLiteral("pos"));
    // DoAssign expects the target before the value, so a designator for Result is inserted in
    // front and the element itself becomes the assignment. It takes the expression's position, so
    // an incompatible result type is reported at the returned value. A return without a value
    // skips this and only exits.
    auto* designator = new TzsXMLItem;
    designator->SetName(QStringLiteral("dsgn"));
    designator->SetProp(QStringLiteral("pos"), pos);
    TzsXMLItem* node = designator->Add();
    node->SetName(QStringLiteral("node"));
    node->SetProp(QStringLiteral("text"), QStringLiteral("Result"));
    node->SetProp(QStringLiteral("pos"), pos);
    xi->InsertItem(0, designator);
    DoAssign(xi, Prog, Target);
  }
  Append(Target, new TzsExitStmt(Prog, FUnitName, xi->Prop(QStringLiteral("pos"))), xi);
}

void TzsILBuilder::DoWith(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  // Remembers how many with-blocks were open, so that both ways out drop exactly those opened
  // here.
  const size_t opened = FWithList.size();
  try {
    // The designators, then the body (absent for an empty statement).
    for (int i = 0; i < xi->Count(); ++i) {
      TzsXMLItem* child = xi->Items(i);
      if (!Is(child, QLatin1String("dsgn"))) continue;
      auto designator = DoDesignator(child, Prog, emNone);
      // Only objects and Variants have members that names in the body could refer to.
      if (designator->Typ() != fvtClass && designator->Typ() != fvtVariant) Raise(TzsMessage::SClassRequired);
      QString hidden;
      // Looks for the first free number. A with inside another one gets _WithList_1 when
      // _WithList_0 is taken; the variables stay in the program, so a later with moves on to the
      // next number as well.
      for (int n = 0;; ++n) {
        hidden = QStringLiteral("_WithList_") + QString::number(n);
        bool used = Prog->Find(hidden) != nullptr;
        for (const auto& entry : FWithList)
          used = used || SameName(entry.first, hidden);
        if (!used) break;
      }
      auto* variable = new TzsVariable(hidden, designator->Typ(), designator->TypeName());
      Prog->Add(hidden, variable);
      TOwned<TzsWithStmt> statement(new TzsWithStmt(Prog, FUnitName, xi->Prop(QStringLiteral("pos"))));
      statement->SetVariable(variable);
      statement->SetDesignator(designator.release());
      TzsWithStmt* raw = statement.get();
      Append(Target, statement.release(), xi);
      // Entered only after its own designator is built, so that designator cannot resolve through
      // itself, while the next one in "with a, b do" can resolve through a.
      FWithList.emplace_back(hidden, raw);
    }
    if (xi->Count() > 0 && !Is(xi->Items(xi->Count() - 1), QLatin1String("dsgn")))
      DoStatement(xi->Items(xi->Count() - 1), Prog, Target);
  } catch (...) {
    FWithList.resize(opened);
    throw;
  }
  FWithList.resize(opened);
}

void TzsILBuilder::DoUses(TzsXMLItem* xi, TzsScript* Prog)
{
  const QString saved = FUnitName;
  FUnitName = xi->Prop(QStringLiteral("unit"));
  QString unitText;
  // The handler is expected to deliver intermediate form, since its text is loaded as XML and not
  // parsed as source. If it leaves the text empty, the program elements embedded in the uses
  // element are built instead.
  if (TzsGetUnitEvent onGetILUnit = FProgram->OnGetILUnit()) onGetILUnit(FProgram, FUnitName, unitText);
  if (!unitText.isEmpty()) {
    // This tree is gone at the end of the block, so nothing built from it may keep pointers to its
    // elements; MakeLateBound copies what it needs for that reason.
    TzsXMLDocument document;
    document.LoadFromBytes(unitText.toUtf8());
    // Built into the using program itself, so the unit's names become names of that program.
    DoProgram(document.Root(), Prog);
  } else {
    for (int i = 0; i < xi->Count(); ++i)
      if (Is(xi->Items(i), QLatin1String("program"))) DoProgram(xi->Items(i), Prog);
  }
  // Not reached after an error, which leaves the failing unit's name in place for ParseILScript.
  FUnitName = saved;
}

void TzsILBuilder::DoRoutineBody(TzsXMLItem* xi, TzsScript* Prog)
{
  QString name;
  for (int i = 0; i < xi->Count() && name.isEmpty(); ++i)
    if (Is(xi->Items(i), QLatin1String("name"))) name = TextOf(xi->Items(i));
  if (name.isEmpty() && xi->Count() > 0) name = TextOf(xi->Items(0));
  auto* proc = dynamic_cast<TzsProcVariable*>(Prog->Find(name));
  // A routine written inside a statement was not declared by the first pass.
  if (!proc) Raise(TzsMessage::SIdUndeclared, name);
  // Fills the program that DeclareRoutine created with the routine. The parameters are in it
  // already, so a local variable repeating a parameter's name is refused as a redeclaration.
  DoProgram(xi, proc->Prog());
}

// --- declarations -----------------------------------------------------------------------------

void TzsILBuilder::DoVar(TzsXMLItem* xi, TzsScript* Prog, TzsStatement* Target)
{
  FDeclParts.Item = nullptr;  // an element of a freed unit may have had the same address
  for (int i = 0; i < xi->Count(); ++i) {
    TzsXMLItem* child = xi->Items(i);
    if (!Is(child, QLatin1String("ident"))) continue;
    SetPos(child);
    const QString name = TextOf(child);
    if (Prog->FindLocal(name)) Raise(TzsMessage::SIdRedeclared, name);
    // Added only after its initialiser is built, so the name does not yet refer to this variable
    // inside its own initialiser.
    TzsCustomVariable* variable = MakeVariable(xi, i, Prog, Target, false, false);
    Prog->Add(name, variable);
  }
}

// Answers "where is the next ident, array or init at or after index i" without rescanning, which
// keeps long name lists linear. The tables are filled from the end; the value count means none.
// For type, ident, init, ident the next ident is 1, 1, 3, 3, 4 and the next init 2, 2, 2, 4, 4.
// Only the last element asked for is kept, recognised by its address.
const TzsILBuilder::TDeclParts& TzsILBuilder::DeclParts(TzsXMLItem* xi)
{
  if (FDeclParts.Item == xi) return FDeclParts;
  const int count = xi->Count();
  TDeclParts parts;
  parts.Item = xi;
  parts.NextIdent.assign(size_t(count) + 1, count);
  parts.NextArray.assign(size_t(count) + 1, count);
  parts.NextInit.assign(size_t(count) + 1, count);
  for (int i = count - 1; i >= 0; --i) {
    const TzsXMLItem* child = xi->Items(i);
    const size_t at = size_t(i);
    parts.NextIdent[at] = Is(child, QLatin1String("ident")) ? i : parts.NextIdent[at + 1];
    parts.NextArray[at] = Is(child, QLatin1String("array")) ? i : parts.NextArray[at + 1];
    parts.NextInit[at] = Is(child, QLatin1String("init")) ? i : parts.NextInit[at + 1];
    // The loop runs downwards, so with several type elements the first one wins.
    if (Is(child, QLatin1String("type"))) parts.TypeIndex = i;
  }
  FDeclParts = std::move(parts);
  return FDeclParts;
}

TzsCustomVariable* TzsILBuilder::MakeVariable(TzsXMLItem* xi, int IdentIndex, TzsScript* Prog,
                                              TzsStatement* Target, bool IsParam, bool IsVarParam)
{
  // Saved now, because building array bounds or an initialiser moves FErrorPos away from the name.
  const QString sourcePos = FErrorPos;
  const QString name = TextOf(xi->Items(IdentIndex));
  const TDeclParts& parts = DeclParts(xi);
  const int typeIndex = parts.TypeIndex;
  QString typeName = typeIndex < 0 ? QStringLiteral("Variant") : TextOf(xi->Items(typeIndex));
  TzsVarType typ = ResolveType(typeName, Prog);

  // What applies to this name: names first (type after them), everything
  // after the name; type first, what follows the name up to the next name.
  const bool typeFirst = typeIndex == 0;
  const int after = IdentIndex + 1;
  // In "int a = 1, b" the children are type, a, init, b: the range of a ends at b, so it gets the
  // init, and b gets none. In "a, b: Integer = 5" the range runs to the last child, so both names
  // share the type and the init.
  const int end = typeFirst ? parts.NextIdent[size_t(after)] : xi->Count();
  const int arrayIndex = parts.NextArray[size_t(after)];
  const int initIndex = parts.NextInit[size_t(after)];
  TzsXMLItem* arrayItem = arrayIndex < end ? xi->Items(arrayIndex) : nullptr;
  TzsXMLItem* initItem = initIndex < end ? xi->Items(initIndex) : nullptr;

  Variant value = InitialValue(typ);
  TzsArrayHelper* arrayHelper = nullptr;
  const TzsVarType elementType = typ;
  if (arrayItem) {
    int dims = 0;
    value = MakeArray(arrayItem, Prog, dims);
    // The variable itself becomes an array, while the helper keeps the element type and the number
    // of dimensions. It is entered in the program without a name; ResolveMember reaches it through
    // the variable's RefItem when an index follows.
    arrayHelper = new TzsArrayHelper(QString(), dims, elementType, typeName);
    Prog->Add(QString(), arrayHelper);
    typ = fvtArray;
  }

  TOwned<TzsCustomVariable> variable;
  if (IsParam)
    variable.reset(new TzsParamItem(name, typ, typeName, false, IsVarParam));
  else if (typ == fvtChar || typ == fvtString)
    variable.reset(new TzsStringVariable(name, typ, typeName));
  else
    variable.reset(new TzsVariable(name, typ, typeName));
  variable->SetStoredValue(value);
  variable->SetRefItem(arrayHelper);
  variable->SetSourcePos(sourcePos);
  variable->SetSourceUnit(FUnitName);
  variable->SetOnGetVarValue(FProgram->OnGetVarValue());

  if (initItem && initItem->Count() > 0) {
    auto expression = DoExpression(initItem->Items(0), Prog);
    CheckAssignable(variable.get(), expression.get());
    if (IsParam) {
      auto* param = static_cast<TzsParamItem*>(variable.get());
      // A default is evaluated once, while building, and the resulting value is stored; giving one
      // is also what makes the parameter optional.
      param->SetDefValue(expression->Value());
      param->SetIsOptional(true);
    } else if (Target) {
      // Assembled by hand from the variable, since DoDesignator could not find a name that DoVar
      // has not added yet. The initialiser thus runs as an ordinary assignment at the place of the
      // declaration.
      TOwned<TzsVariableDesignator> designator(new TzsVariableDesignator(Prog));
      designator->AddElement(variable.get(), sourcePos);
      designator->Finalize();
      TOwned<TzsAssignmentStmt> statement(
          new TzsAssignmentStmt(Prog, FUnitName, xi->Prop(QStringLiteral("pos"))));
      statement->SetDesignator(designator.release());
      statement->SetExpression(expression.release());
      statement->Optimize();
      Append(Target, statement.release(), xi);
    }
  }
  return variable.release();
}

Variant TzsILBuilder::MakeArray(TzsXMLItem* xi, TzsScript* Prog, int& DimCount)
{
  std::vector<int> bounds;
  qint64 elements = 1;
  for (int i = 0; i < xi->Count(); ++i) {
    TzsXMLItem* dim = xi->Items(i);
    if (!Is(dim, QLatin1String("dim"))) continue;
    SetPos(dim);
    std::vector<TzsXMLItem*> expressions;
    for (int k = 0; k < dim->Count(); ++k)
      if (Is(dim->Items(k), QLatin1String("expr"))) expressions.push_back(dim->Items(k));
    // A size the parser emitted twice (a range alternative that failed
    // after its first bound) is one size.
    if (expressions.size() == 2 &&
        expressions[0]->Prop(QStringLiteral("pos")) == expressions[1]->Prop(QStringLiteral("pos")) &&
        expressions[0]->Prop(QStringLiteral("pos1")) == expressions[1]->Prop(QStringLiteral("pos1")))
      expressions.pop_back();
    // One expression is a size counted from 0, so 10 gives 0 to 9; two are the bounds as written,
    // so 1 and 5 give 1 to 5. A dimension without expressions has the single index 0. A size of 0
    // gives an upper bound of -1 and is refused below.
    int low = 0;
    int high = 0;
    if (expressions.size() >= 2) {
      low = DoExpression(expressions[0], Prog)->Value().AsInteger();
      high = DoExpression(expressions[1], Prog)->Value().AsInteger();
    } else if (expressions.size() == 1) {
      high = DoExpression(expressions[0], Prog)->Value().AsInteger() - 1;
    }
    if (high < low) throw Exception(QStringLiteral("Invalid array bounds"));
    // Computed in 64 bits, as bounds far apart do not fit an int, and compared with the limit
    // before the next dimension multiplies it. Dimensions 0 to 9 and 1 to 5 give 10 and then 50
    // elements.
    elements *= qint64(high) - low + 1;
    if (elements > kMaxArrayElements) throw Exception(QStringLiteral("Array too large"));
    bounds.push_back(low);
    bounds.push_back(high);
  }
  if (bounds.empty()) bounds = {0, 0};
  // Asked before the array is created, so that a refusal comes before the memory is taken.
  zsCheckScriptAllocation(elements * qint64(sizeof(Variant)));
  DimCount = int(bounds.size() / 2);
  return VarArrayCreate(std::span<const int>(bounds.data(), bounds.size()), varVariant);
}

void TzsILBuilder::DoConst(TzsXMLItem* xi, TzsScript* Prog)
{
  if (xi->Count() < 2) throw Exception(QStringLiteral("Expression expected"));
  SetPos(xi->Items(0));
  const QString name = TextOf(xi->Items(0));
  if (Prog->FindLocal(name)) Raise(TzsMessage::SIdRedeclared, name);
  // The expression decides the constant's type and is evaluated here once; the script later reads
  // the stored value. The name is added afterwards, so a constant cannot refer to itself.
  auto expression = DoExpression(xi->Items(1), Prog);
  TOwned<TzsVariable> constant(new TzsVariable(name, expression->Typ(), expression->TypeName()));
  constant->SetStoredValue(expression->Value());
  constant->SetIsReadOnly(true);
  constant->SetSourcePos(xi->Prop(QStringLiteral("pos")));
  constant->SetSourceUnit(FUnitName);
  Prog->Add(name, constant.release());
}

TzsVarType TzsILBuilder::ResolveType(const QString& TypeName, TzsScript* Prog)
{
  QString name = TypeName;
  QString alias;
  // The nearest table wins: the current program or unit, then the whole document, then the
  // grammar. One alias step is made; the name found is not looked up as an alias again.
  if (FindAlias(TypesOf(FProgRoot), name, alias) || FindAlias(TypesOf(FDocRoot), name, alias) ||
      (FGrammar && FindAlias(TypesOf(FGrammar->Root()), name, alias)))
    name = alias;
  // A type name is looked up like any other item and lends its Typ; failing that, it has to be a
  // class. The error below names the type as the script wrote it, not its alias.
  if (TzsCustomVariable* item = Prog->Find(name)) return item->Typ();
  if (!Prog->FindClass(name)) Raise(TzsMessage::SUnknownType, TypeName);
  return fvtClass;
}

TzsCustomVariable* TzsILBuilder::FindVariable(TzsScript* Prog, const QString& Name)
{
  if (TzsCustomVariable* item = Prog->Find(Name)) return item;
  if (FNeedDeclareVars) Raise(TzsMessage::SIdUndeclared, Name);
  auto* variable = new TzsVariable(Name, fvtVariant, QString());
  variable->SetStoredValue(Variant());
  variable->SetOnGetVarValue(FProgram->OnGetVarValue());
  // Added to the main script, not to the routine in which the name turned up, so an undeclared
  // name used in a routine becomes a variable of the whole script.
  FProgram->Add(Name, variable);
  return variable;
}

// "__StringHelper" and "__ArrayHelper" come with the system functions; a
// script without them gets its own.
TzsCustomVariable* TzsILBuilder::Helper(TzsScript* Prog, const QString& Name)
{
  if (TzsCustomVariable* item = Prog->Find(Name)) return item;
  TzsCustomHelper* helper = Name == QLatin1String("__StringHelper")
                                ? static_cast<TzsCustomHelper*>(new TzsStringHelper(Name))
                                : new TzsArrayHelper(Name, -1, fvtVariant, QString());
  // Stored on the main program under its name, so the next lookup can find it instead of making
  // another.
  FProgram->FindMainProg()->Add(Name, helper);
  return helper;
}

void TzsILBuilder::CheckAssignable(const TzsCustomVariable* Target, const TzsCustomVariable* Value)
{
  if (zsAssignCompatible(Target, Value, FProgram)) return;
  throw Exception(zsMessage(TzsMessage::SIncompatibleTypes) + QStringLiteral(": '") +
                  Target->GetFullTypeName() + QStringLiteral("', '") + Value->GetFullTypeName() +
                  QLatin1Char('\''));
}

// --- designators -----------------------------------------------------------------------------

void TzsILBuilder::MakeLateBound(TzsDesignator& d, TzsXMLItem* xi, const QString& WithName)
{
  // At run time there is nothing left to wait for, so a member that still cannot be resolved is an
  // error and not a second postponement.
  if (FRunTime) Raise(TzsMessage::SClassRequired);
  std::unique_ptr<TzsXMLItem, TObjectFree> copy(new TzsXMLItem);
  copy->Assign(xi);
  // At run time the with-blocks are no longer open, so the hidden variable is written into the
  // copy: Caption inside a with becomes _WithList_0 followed by Caption. Leading addr elements
  // keep their place in front.
  if (!WithName.isEmpty()) {
    auto* node = new TzsXMLItem;
    node->SetName(QStringLiteral("node"));
    node->SetProp(QStringLiteral("text"), WithName);
    node->SetProp(QStringLiteral("pos"), xi->Prop(QStringLiteral("pos")));
    int at = 0;
    while (at < copy->Count() && Is(copy->Items(at), QLatin1String("addr")))
      ++at;
    copy->InsertItem(at, node);
  }
  // Elements resolved so far are dropped, because the whole chain is built again from the copy.
  // Until then it counts as a writable Variant, which lets it stand as an assignment target.
  d.Clear();
  d.SetTyp(fvtVariant);
  d.SetTypeName(QString());
  d.SetIsReadOnly(false);
  d.SetLateBindingXmlSource(std::move(copy));
}

bool TzsILBuilder::ResolveThroughWith(TzsDesignator& d, TzsXMLItem* xi, TzsXMLItem* node, TzsScript* Prog,
                                      bool& lateBound)
{
  const QString name = TextOf(node);
  // The innermost with comes first, and one that does not know the name passes it on to the next
  // one out.
  for (auto it = FWithList.rbegin(); it != FWithList.rend(); ++it) {
    auto* withVar = Prog->Find(it->first);
    if (!withVar) continue;
    // The members of a Variant are unknown while building, so a name the program knows is left to
    // the program, and any other name is taken as a member and bound late. For a with over a class
    // it is the other way round: its member wins over a program item of the same name.
    if (withVar->Typ() == fvtVariant && !Prog->Find(name)) {
      MakeLateBound(d, xi, it->first);
      lateBound = true;
      return true;
    }
    if (withVar->Typ() != fvtClass) continue;
    const TzsClassVariable* cls = Prog->FindClass(withVar->TypeName());
    TzsCustomHelper* member = cls ? cls->Find(name) : nullptr;
    if (!member) continue;
    // Two elements are added, as if the script had written the object before the member.
    d.AddElement(withVar, node->Prop(QStringLiteral("pos")));
    d.AddElement(member, node->Prop(QStringLiteral("pos")));
    return true;
  }
  return false;
}

void TzsILBuilder::AddAutomationMember(TzsDesignator& d, TzsXMLItem* node, TzsScript* Prog)
{
  const QString text = TextOf(node);
  // An index adds no member; the expressions after it become arguments of the member before it.
  if (text == QLatin1String("[")) return;
  // Each use gets a helper of its own, because DoDesignator adds one parameter to it per argument.
  auto* helper = new TzsOLEHelper(text);
  Prog->Add(QString(), helper);
  d.AddElement(helper, node->Prop(QStringLiteral("pos")));
}

// Extends the chain by one step, judged by the type of its last element. The node's text is either
// a member name or "[" for an index. If the step cannot be decided yet, lateBound or automation is
// set and the caller carries on from there.
void TzsILBuilder::ResolveMember(TzsDesignator& d, TzsXMLItem* node, TzsScript* Prog, bool& lateBound,
                                 bool& automation)
{
  const QString text = TextOf(node);
  const QString pos = node->Prop(QStringLiteral("pos"));
  TzsDesignatorItem* previous = d.Elements(d.Count() - 1);
  TzsCustomVariable* ref = previous->Ref();
  const bool index = text == QLatin1String("[");

  // An indexed member needs its "[" first. That step adds no element: it marks the member as
  // indexed and the index expressions become its arguments. The node after that finds the mark and
  // goes on to the result's members.
  if (auto* method = dynamic_cast<TzsMethodHelper*>(ref);
      method && method->IndexMethod() && !previous->Flag()) {
    previous->SetFlag(true);
    if (!index) Raise(TzsMessage::SIndexRequired);
    return;
  }

  TzsVarType typ = ref->Typ();
  QString typeName = ref->TypeName();
  // Only stored values are looked at while building (reading a routine or
  // a native member would run it).
  const Variant value = ref->ItemKind() == TzsItemKind::Storage ? ref->Value() : Variant::Null();
  // A Variant is judged by what it holds at this moment: text acts as a string, an array takes an
  // index, an object lends its class. The Variant result of a routine was replaced by null above,
  // so a member of it is bound late.
  if (typ == fvtVariant) {
    if (value.IsNull() || value.IsEmpty()) {
      lateBound = true;
      return;
    }
    if (value.IsString()) {
      typ = fvtString;
    } else if (value.IsArray()) {
      if (!index) Raise(TzsMessage::SIndexRequired);
      d.AddElement(Helper(Prog, QStringLiteral("__ArrayHelper")), pos);
      return;
    } else if (value.VarType() == varDispatch) {
      // The rest of the designator calls the automation object's members by name.
      automation = true;
      return;
    } else {
      TObject* object = value.AsObject();
      if (!object) {
        lateBound = true;
        return;
      }
      typ = fvtClass;
      typeName = object->ClassName();
    }
  }
  switch (typ) {
    case fvtString:
      if (!index) Raise(TzsMessage::SStringError);
      d.AddElement(Helper(Prog, QStringLiteral("__StringHelper")), pos);
      return;
    case fvtClass: {
      const TzsClassVariable* cls = Prog->FindClass(typeName);
      if (!cls) Raise(TzsMessage::SUnknownType, typeName);
      if (index) {
        if (!cls->DefProperty()) throw Exception(zsMessage(TzsMessage::SClassError).arg(typeName));
        // The flag says that the index has been given, so the next node is not asked for another
        // "[".
        d.AddElement(cls->DefProperty(), pos)->SetFlag(true);
        return;
      }
      if (TzsCustomHelper* member = cls->Find(text)) {
        d.AddElement(member, pos);
        return;
      }
      // The class does not know the member. If there is no object yet, the question can wait for
      // run time, provided the script allows this and is still being built; in the other cases the
      // search goes on or fails.
      const bool noObject = value.IsNull() || (value.IsOrdinal() && value.AsInt64() == 0);
      if (noObject && !FProgram->IsRunning() && FProgram->UseClassLateBinding() && !FRunTime) {
        lateBound = true;
        return;
      }
      if (!noObject && value.IsOrdinal()) {
        if (auto* owner = dynamic_cast<TComponent*>(value.AsObject()))
          if (TComponent* component = owner->FindComponent(text)) {
            // An owned component can be reached by its name like a member. The variable holds the
            // component found now, so the script does not search for it again when it runs.
            auto* variable = new TzsVariable(text, fvtClass, component->ClassName());
            variable->SetStoredValue(Variant(static_cast<TObject*>(component)));
            Prog->Add(QString(), variable);
            d.AddElement(variable, pos);
            return;
          }
      }
      // Raise does not return, so control does not fall into the array case.
      Raise(TzsMessage::SIdUndeclared, text);
    }
    case fvtArray:
      if (!ref->RefItem()) Raise(TzsMessage::SArrayRequired);
      d.AddElement(ref->RefItem(), pos);
      return;
    default:
      Raise(TzsMessage::SArrayRequired);
  }
}

std::unique_ptr<TzsDesignator, TObjectFree> TzsILBuilder::DoDesignator(TzsXMLItem* xi, TzsScript* Prog,
                                                                       TzsEmitOp EmitOp)
{
  TNesting nesting(*this);
  SetPos(xi);
  TOwned<TzsDesignator> d(new TzsDesignator(Prog));
  if (xi->Count() > 0 && Is(xi->Items(0), QLatin1String("addr"))) {
    // @Proc: the routine's name as text (assigned to script events).
    if (xi->Count() != 2) Raise(TzsMessage::SVarRequired);
    auto* name = new TzsStringVariable(QString(), fvtString, QString());
    name->SetStoredValue(TextOf(xi->Items(1)));
    Prog->Add(QString(), name);
    d->AddElement(name, xi->Items(1)->Prop(QStringLiteral("pos")));
    d->Finalize();
    return d;
  }
  bool lateBound = false;
  bool automation = false;
  bool first = true;
  // Stops as soon as the chain is bound late: the copied element already holds the remaining nodes
  // and arguments.
  for (int i = 0; i < xi->Count() && !lateBound; ++i) {
    TzsXMLItem* child = xi->Items(i);
    SetPos(child);
    if (Is(child, QLatin1String("node"))) {
      const QString pos = child->Prop(QStringLiteral("pos"));
      if (first) {
        first = false;
        // Only the first name goes through the open with-blocks and the program's names; later
        // ones are members of what precedes them.
        if (!ResolveThroughWith(*d, xi, child, Prog, lateBound)) {
          TzsCustomVariable* ref = FindVariable(Prog, TextOf(child));
          d->AddElement(ref, pos);
          // For "new" the name must be a class, and its Create is appended. As Create is then the
          // last element, the expressions that follow become the constructor's arguments.
          if (EmitOp == emCreate) {
            auto* cls = dynamic_cast<TzsClassVariable*>(ref);
            if (!cls) Raise(TzsMessage::SClassRequired);
            TzsCustomHelper* create = cls->Find(QStringLiteral("Create"));
            if (!create) Raise(TzsMessage::SIdUndeclared, QStringLiteral("Create"));
            d->AddElement(create, pos);
          }
        }
      } else if (automation) {
        AddAutomationMember(*d, child, Prog);
      } else {
        ResolveMember(*d, child, Prog, lateBound, automation);
        // The node at which ResolveMember discovers an automation object is itself the first
        // member to call, so it is added here; later nodes take the branch above.
        if (automation) AddAutomationMember(*d, child, Prog);
      }
      // ResolveThroughWith may already have stored a copy that includes the with variable, and
      // that copy must not be replaced.
      if (lateBound && !d->LateBindingXmlSource()) MakeLateBound(*d, xi);
    } else if (Is(child, QLatin1String("expr"))) {
      if (d->Count() == 0) throw Exception(QStringLiteral("Expression expected"));
      TzsDesignatorItem* item = d->Elements(d->Count() - 1);
      auto argument = DoExpression(child, Prog);
      if (automation)
        if (auto* helper = dynamic_cast<TzsOLEHelper*>(item->Ref()))
          helper->AddParam(new TzsParamItem(QString(), fvtVariant, QString(), false, false));
      item->AddArg(argument.release());
    }
  }
  // Returned without finalizing or checking arguments, since no element is resolved yet.
  if (lateBound) return d;
  if (d->Count() == 0) throw Exception(zsMessage(TzsMessage::SVarRequired));
  // Free is taken from TObject whatever the last element's class is, so "delete x" becomes a call
  // of x.Free.
  if (EmitOp == emFree) {
    const TzsVarType last = d->Elements(d->Count() - 1)->Ref()->Typ();
    if (last != fvtClass && last != fvtVariant) Raise(TzsMessage::SClassRequired);
    const TzsClassVariable* object = Prog->FindClass(QStringLiteral("TObject"));
    TzsCustomHelper* free = object ? object->Find(QStringLiteral("Free")) : nullptr;
    if (!free) Raise(TzsMessage::SIdUndeclared, QStringLiteral("Free"));
    d->AddElement(free, FErrorPos);
  }
  d->Finalize();
  // Finalize has settled the kind, and three of the kinds get a designator class of their own.
  // Borrow has to run before reset, which destroys the general designator it takes from.
  TzsDesignator* typed = nullptr;
  switch (d->Kind()) {
    case dkVariable:
      typed = new TzsVariableDesignator(Prog);
      break;
    case dkStringArray:
      typed = new TzsStringDesignator(Prog);
      break;
    case dkArray:
      typed = new TzsArrayDesignator(Prog);
      break;
    default:
      break;
  }
  if (typed) {
    typed->Borrow(*d);
    d.reset(typed);
  }
  CheckArguments(*d);
  return d;
}

void TzsILBuilder::CheckArguments(TzsDesignator& d)
{
  for (int i = 0; i < d.Count(); ++i) {
    TzsDesignatorItem* item = d.Elements(i);
    TzsCustomVariable* ref = item->Ref();
    if (!ref || ref->ItemKind() == TzsItemKind::Designator) continue;
    // Points errors at the element whose arguments are wrong instead of the last one visited.
    FErrorPos = item->SourcePos();
    const int given = item->Count();
    if (given < ref->GetNumberOfRequiredParams()) Raise(TzsMessage::SNotEnoughParams);
    if (given > ref->ParamCount()) Raise(TzsMessage::STooManyParams);
    // Missing optional arguments are filled in here, so the call has its full list when it runs.
    // With three parameters, the last one optional, two arguments get the default as a third, and
    // one argument is an error.
    for (int k = given; k < ref->ParamCount(); ++k) {
      TOwned<TzsExpression> defaultValue(new TzsExpression(d.Prog()));
      defaultValue->AddConst(ref->Params(k)->DefValue());
      defaultValue->Finalize();
      item->AddArg(defaultValue.release());
    }
    // Only arguments from the script are compared; the default of a script routine was checked
    // when MakeVariable read it.
    for (int k = 0; k < given; ++k)
      CheckAssignable(ref->Params(k), item->Args(k));
  }
}

// --- expressions -----------------------------------------------------------------------------

std::unique_ptr<TzsExpression, TObjectFree> TzsILBuilder::DoExpression(TzsXMLItem* xi, TzsScript* Prog)
{
  TNesting nesting(*this);
  SetPos(xi);
  TOwned<TzsExpression> e(new TzsExpression(Prog));
  e->SetSourcePos(xi->Prop(QStringLiteral("pos")));
  e->SetSourceUnit(FUnitName);
  FeedExpression(*e, xi, Prog);
  e->SetSource(SourceText(xi));
  // Finalize returns the position of a type conflict, or an empty string if the operands fit, so
  // the error can point into the middle of the expression.
  const QString conflict = e->Finalize();
  if (!conflict.isEmpty()) {
    FErrorPos = conflict;
    throw Exception(zsMessage(TzsMessage::SIncompatibleTypes));
  }
  // Set again, because FeedExpression moved it along from item to item.
  e->SetSourcePos(xi->Prop(QStringLiteral("pos")));
  return e;
}

void TzsILBuilder::FeedExpression(TzsExpression& e, TzsXMLItem* xi, TzsScript* Prog)
{
  TNesting nesting(*this);
  const int n = xi->Count();
  for (int i = 0; i < n; ++i) {
    TzsXMLItem* child = xi->Items(i);
    SetPos(child);
    e.SetSourcePos(FErrorPos);
    const QString name = Lower(child);
    if (name == QLatin1String("op")) {
      const QString op = TextOf(child).toLower();
      // An operator in last place has no right operand and is dropped; only a closing parenthesis
      // may end an element.
      if (op != QLatin1String(")") && i == n - 1) continue;
      e.AddOperator(op);
    } else if (name == QLatin1String("number") || name == QLatin1String("string")) {
      e.AddConst(zsLiteralToVariant(TextOf(child)));
    } else if (name == QLatin1String("dsgn")) {
      e.AddDesignator(DoDesignator(child, Prog, emNone).release());
    } else if (name == QLatin1String("new")) {
      if (child->Count() < 1) throw Exception(QStringLiteral("Expression expected"));
      e.AddDesignator(DoDesignator(child->Items(0), Prog, emCreate).release());
    } else if (name == QLatin1String("set")) {
      e.AddSet(DoSet(child, Prog));
    } else if (name == QLatin1String("expr")) {
      // Nested elements feed the same expression in reading order instead of making one of their
      // own; the grouping comes from the operators passed to AddOperator, parentheses included.
      FeedExpression(e, child, Prog);
    }
  }
}

TzsSetExpression* TzsILBuilder::DoSet(TzsXMLItem* xi, TzsScript* Prog)
{
  TOwned<TzsSetExpression> set(new TzsSetExpression);
  for (int i = 0; i < xi->Count(); ++i) {
    TzsXMLItem* child = xi->Items(i);
    if (Is(child, QLatin1String("expr")))
      set->AddEntry(DoExpression(child, Prog).release());
    else if (Is(child, QLatin1String("range")))
      set->AddEntry(nullptr);
  }
  return set.release();
}

QString TzsILBuilder::SourceText(TzsXMLItem* xi) const
{
  // Positions inside used units refer to the unit's own text.
  if (!FSource || !FUnitName.isEmpty()) return QString();
  if (!xi->PropExists(QStringLiteral("pos")) || !xi->PropExists(QStringLiteral("pos1"))) return QString();
  try {
    const TzsSourcePoint from = zsParseSourcePos(xi->Prop(QStringLiteral("pos")));
    const TzsSourcePoint to = zsParseSourcePos(xi->Prop(QStringLiteral("pos1")));
    const int start = FSource->GetPlainPosition({from.X, from.Y});
    const int end = FSource->GetPlainPosition({to.X, to.Y});
    // Plain positions count from 1 and the end lies just behind the text, so it may be one past
    // the size. A start of 5 and an end of 8 take three characters from index 4.
    if (start < 1 || end < start || end - 1 > FSource->Size()) return QString();
    return FSource->TextView().mid(start - 1, end - start).toString();
  } catch (const Exception&) {
    // The text is an extra: a position that cannot be read costs the text, not the build.
    return QString();
  }
}

// --- the engine's program builder -----------------------------------------------------------

namespace {

// Tells DoCase, through the builder, whether a break inside a case branch ends the case. The names
// are compared without regard to letter case.
bool BreakEndsCase(const QString& language)
{
  return language.compare(QLatin1String("C++Script"), Qt::CaseInsensitive) == 0 ||
         language.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0;
}

// Text after the program that no rule accepted is a syntax error.
bool CheckTrailingText(TzsScript& Script, TzsILParser& Parser)
{
  TzsParser& lexer = Parser.Parser();
  if (lexer.Size() == 0) return true;
  // Blanks and line ends can alternate any number of times, so both are skipped in turn until
  // neither moves on. Positions count from 1, so one beyond the size means that only blank text
  // was left.
  for (;;) {
    lexer.SkipSpaces();
    if (!lexer.GetEOL()) break;
  }
  if (lexer.Position() > lexer.Size()) return true;
  const TzsPoint pt = lexer.PositionToPoint(lexer.Position());
  Script.SetErrorMsg(QStringLiteral("Unexpected text after the end of the program"));
  // Written as line, then column: Y 12 and X 5 give 12:5.
  Script.SetErrorPos(QString::number(pt.Y) + QLatin1Char(':') + QString::number(pt.X));
  return false;
}

class TzsScriptProgramBuilder : public TzsProgramBuilder {
 public:
  void BuildProgram(TzsScript& Script, TzsILParser& Parser) override
  {
    // The error is already on the script at this point, and nothing gets built.
    if (!CheckTrailingText(Script, Parser)) return;
    // The language the parser has settled on goes before the script's own setting.
    const QString language = Parser.LangName().isEmpty() ? Script.SyntaxType() : Parser.LangName();
    TzsILBuilder builder(&Script, Parser.Grammar(), Parser.NeedDeclareVars(), &Parser.Parser(),
                         BreakEndsCase(language));
    if (TzsXMLItem* root = Parser.ILScript()->Root()) builder.ParseILScript(root);
  }

  std::unique_ptr<TzsDesignator> BuildLateDesignator(TzsDesignator& Waiting) override
  {
    // Resolves the copy stored by MakeLateBound again, now that variables hold real values.
    // Declarations are required here, so an unknown name is an error and does not create a
    // variable. No with-blocks are open, which is why their hidden variable was written into the
    // copy.
    TzsILBuilder builder(Waiting.MainProg(), nullptr, true, nullptr, false);
    builder.SetRunTime(true);
    auto built = builder.DoDesignator(Waiting.LateBindingXmlSource(), Waiting.Prog(), emNone);
    return std::unique_ptr<TzsDesignator>(built.release());
  }
};

}  // namespace

void zsInstallProgramBuilder()
{
  // The setter takes ownership. One instance can serve many scripts, as it keeps no state and
  // makes a fresh TzsILBuilder for each call.
  zsSetProgramBuilder(std::make_unique<TzsScriptProgramBuilder>());
}

}  // namespace velmora
