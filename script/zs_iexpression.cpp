/*
 * Builds a binary tree from operands and operators fed in source order, checks and types it, then
 * evaluates it by recursive calls to Value over Variants. FNode starts as a placeholder root and
 * FCurNode marks the node added last; each new operator climbs from there through the parent links
 * until it meets a looser one. Finalize must run after the last operand: it rejects incomplete
 * trees, drops the placeholder and runs the type pass, which also sets the short-circuit flag that
 * the Boolean nodes read. Optimize works on the finished tree and may replace its root.
 */
#include "script/zs_iexpression.h"

#include <limits>
#include <typeinfo>
#include <vector>

#include "platform/base/Exceptions.h"

namespace velmora {

namespace {

const QString& InvalidExpression()
{
  static const QString text = QStringLiteral("Expression expected");
  return text;
}

// --- operator nodes ----------------------------------------------------------------

class TNoneNode : public TzsOperatorNode {
 public:
  TNoneNode() : TzsOperatorNode(opNone) {}
  // The highest number of all, so the climb in AddOperator stops here at the latest and never runs
  // past the root.
  int Priority() const override { return 7; }
  Variant Value() override { return FLeft ? FLeft->Value() : Variant::Null(); }
};

class TLeftBracketNode : public TzsOperatorNode {
 public:
  TLeftBracketNode() : TzsOperatorNode(opLeftBracket) {}
  // Looser than any operator that gets inserted (4 at most), so operators inside an open bracket
  // stay below it until ")" removes it.
  int Priority() const override { return 6; }
  Variant Value() override { return FLeft ? FLeft->Value() : Variant::Null(); }
};

class TRightBracketNode : public TzsOperatorNode {
 public:
  TRightBracketNode() : TzsOperatorNode(opRightBracket) {}
  // AddOperator uses this node only for its operator code and frees it without linking it into the
  // tree.
  int Priority() const override { return 5; }
  Variant Value() override { return Variant::Null(); }
};

#define ZS_COMPARE_NODE(Class, OpValue, Cmp)                                         \
  class Class : public TzsOperatorNode {                                             \
   public:                                                                           \
    Class() : TzsOperatorNode(OpValue) {}                                            \
    int Priority() const override { return 4; }                                      \
    Variant Value() override { return Variant(FLeft->Value() Cmp FRight->Value()); } \
  };

// Comparisons bind loosest of the real operators: a + 1 > b groups as (a + 1) > b, since + has 3
// and * has 2.
ZS_COMPARE_NODE(TGreatNode, opGreat, >)
ZS_COMPARE_NODE(TLessNode, opLess, <)
ZS_COMPARE_NODE(TLessEqNode, opLessEq, <=)
ZS_COMPARE_NODE(TGreatEqNode, opGreatEq, >=)
ZS_COMPARE_NODE(TNonEqNode, opNonEq, !=)
ZS_COMPARE_NODE(TEqNode, opEq, ==)
#undef ZS_COMPARE_NODE

#define ZS_BINARY_NODE(Class, OpValue, Prio, Expr) \
  class Class : public TzsOperatorNode {           \
   public:                                         \
    Class() : TzsOperatorNode(OpValue) {}          \
    int Priority() const override { return Prio; } \
    Variant Value() override                       \
    {                                              \
      const Variant l = FLeft->Value();            \
      const Variant r = FRight->Value();           \
      return Expr;                                 \
    }                                              \
  };

ZS_BINARY_NODE(TPlusNode, opPlus, 3, zsCheckedSum(l, r))
ZS_BINARY_NODE(TMinusNode, opMinus, 3, l - r)
ZS_BINARY_NODE(TXorNode, opXor, 3, VarXor(l, r))
ZS_BINARY_NODE(TMulNode, opMul, 2, l* r)
ZS_BINARY_NODE(TDivFloatNode, opDivFloat, 2, l / r)
ZS_BINARY_NODE(TDivIntNode, opDivInt, 2, VarIntDiv(l, r))
ZS_BINARY_NODE(TModNode, opMod, 2, VarMod(l, r))
ZS_BINARY_NODE(TShlNode, opShl, 2, VarShl(l, r))
ZS_BINARY_NODE(TShrNode, opShr, 2, VarShr(l, r))
#undef ZS_BINARY_NODE

// BasicScript "&": text forms concatenated when the left side is a text.
class TStrCatNode : public TzsOperatorNode {
 public:
  // Shares opPlus with TPlusNode, so the operator code cannot tell the two apart; InferType and
  // Optimize test for this class with dynamic_cast instead.
  TStrCatNode() : TzsOperatorNode(opPlus) {}
  int Priority() const override { return 3; }
  Variant Value() override
  {
    const Variant l = FLeft->Value();
    const Variant r = FRight->Value();
    // The value found at run time decides, not the static type: "a" & 5 gives "a5", while a left
    // side that is not text is added as with "+".
    if (l.IsString()) {
      const QString right = VarToStr(r);
      // The combined length is summed in 64 bits and checked before the joined text is built.
      zsCheckScriptText(qint64(l.AsString().size()) + right.size());
      return Variant(l.AsString() + right);
    }
    return zsCheckedSum(l, r);
  }
};

class TOrNode : public TzsOperatorNode {
 public:
  TOrNode() : TzsOperatorNode(opOr) {}
  int Priority() const override { return 3; }
  Variant Value() override
  {
    Variant l = FLeft->Value();
    // With two static Booleans a true left side is the result and the right side is not evaluated,
    // so its calls and side effects do not happen. Otherwise both sides run and VarOr combines
    // them.
    if (FOptimizeBool) return l.AsBoolean() ? l : FRight->Value();
    return VarOr(l, FRight->Value());
  }
};

class TAndNode : public TzsOperatorNode {
 public:
  TAndNode() : TzsOperatorNode(opAnd) {}
  int Priority() const override { return 2; }
  Variant Value() override
  {
    Variant l = FLeft->Value();
    // The mirror of "or": a false left side is the result and the right side is skipped, so a
    // guard on the left can protect the expression on the right.
    if (FOptimizeBool) return l.AsBoolean() ? FRight->Value() : l;
    return VarAnd(l, FRight->Value());
  }
};

class TNotNode : public TzsOperatorNode {
 public:
  TNotNode() : TzsOperatorNode(opNot) {}
  int Priority() const override { return 1; }
  Variant Value() override { return VarNot(FLeft->Value()); }
};

class TUnMinusNode : public TzsOperatorNode {
 public:
  TUnMinusNode() : TzsOperatorNode(opUnMinus) {}
  int Priority() const override { return 1; }
  Variant Value() override
  {
    // The typeid test below wants exactly TzsOperandNode. A dynamic_cast would also accept
    // designator nodes, which derive from it, and would narrow the negated value of an Int64
    // variable.
    Variant result = -FLeft->Value();
    // A negated literal is one constant, typed by its value as the
    // platform's compiler types it: -2147483648 is an Integer, not an Int64.
    if (typeid(*FLeft) == typeid(TzsOperandNode) && result.VarType() == varInt64 &&
        result.AsInt64() >= std::numeric_limits<qint32>::min() &&
        result.AsInt64() <= std::numeric_limits<qint32>::max())
      result = Variant(qint32(result.AsInt64()));
    return result;
  }
};

class TInNode : public TzsOperatorNode {
 public:
  TInNode() : TzsOperatorNode(opIn) {}
  int Priority() const override { return 4; }
  Variant Value() override
  {
    const Variant l = FLeft->Value();
    // A set constructor tests the value itself, without first being turned into an array.
    if (auto* set = dynamic_cast<TzsSetNode*>(FRight)) return Variant(set->SetExpression()->Check(l));
    const Variant r = FRight->Value();
    // Any right side other than a one-dimensional array contains nothing, so the answer is False
    // and no error is raised.
    if (!r.IsArray() || r.DimCount() != 1) return Variant(false);
    const int high = r.HighBound(1);
    // The step depends on the content: a Null after an element marks a range that takes three
    // slots. In [1, Null, 5, 9], 3 matches the range 1..5; 7 fails it, i moves from 0 to 3, 9
    // fails too and the loop ends.
    for (int i = r.LowBound(1); i <= high;) {
      const Variant e = r.GetElement({i});
      // The bound i + 2 keeps a Null near the end, with no upper limit after it, from being read
      // as a range.
      if (i + 2 <= high && r.GetElement({i + 1}).IsNull()) {
        if (l >= e && l <= r.GetElement({i + 2})) return Variant(true);
        i += 3;
        continue;
      }
      if (l == e) return Variant(true);
      ++i;
    }
    return Variant(false);
  }
};

class TIsNode : public TzsOperatorNode {
 public:
  TIsNode() : TzsOperatorNode(opIs) {}
  int Priority() const override { return 4; }
  Variant Value() override
  {
    const Variant l = FLeft->Value();
    // The right side is not evaluated; the class comes from the first element of its designator.
    // If that is no class variable, cls stays null and the result is False.
    TClass cls = nullptr;
    if (auto* node = dynamic_cast<TzsDesignatorNode*>(FRight))
      if (node->Designator()->Count() > 0)
        if (auto* classItem = dynamic_cast<TzsClassVariable*>(node->Designator()->Elements(0)->Ref()))
          cls = classItem->ClassRef();
    // Only an object reference can be an instance; any other value is not.
    if (!cls || !l.IsOrdinal() || l.IsBoolean() || l.AsInt64() == 0) return Variant(false);
    TObject* object = l.AsObject();
    return Variant(object && object->InheritsFrom(cls));
  }
};

// Gives a literal its static type. Whatever is not listed, Null included, counts as an integer.
TzsTypeRec ConstType(const Variant& value)
{
  switch (value.VarType()) {
    case varBoolean:
      return {fvtBool, QString()};
    case varSingle:
    case varDouble:
    case varCurrency:
      return {fvtFloat, QString()};
    case varInt64:
      return {fvtInt64, QString()};
    case varOleStr:
    case varString:
    case varUString:
      return {fvtString, QString()};
    default:
      return {fvtInt, QString()};
  }
}

bool IsComparison(TzsOperatorType op)
{
  return op == opGreat || op == opLess || op == opLessEq || op == opGreatEq || op == opNonEq || op == opEq ||
         op == opIn || op == opIs;
}

// Whether the operator is defined for a left operand of this type.
bool OperatorAllowed(TzsOperatorType op, TzsVarType left)
{
  // Looks at the left type only; how the right one fits is the business of zsTypesCompatible.
  // Types not listed, such as numbers and Variant, pass with every operator here.
  switch (left) {
    case fvtBool:
      return op == opEq || op == opNonEq || op == opOr || op == opXor || op == opAnd || op == opNot;
    case fvtChar:
    case fvtString:
      return op == opGreat || op == opLess || op == opLessEq || op == opGreatEq || op == opNonEq ||
             op == opEq || op == opPlus || op == opIn;
    case fvtClass:
    case fvtArray:
      return op == opEq || op == opNonEq;
    default:
      return true;
  }
}

bool IsUnary(const TzsOperatorNode* node)
{
  return node->Op() == opNot || node->Op() == opUnMinus;
}

}  // namespace

// --- nodes ----------------------------------------------------------------------------

TzsExpressionNode::~TzsExpressionNode()
{
  // Every node's links are cleared before it is freed, so the nested destructor call returns on
  // this line and the stack depth stays constant however long the chain is. The parent's link is
  // not touched: a node must be detached with RemoveNode before it is freed on its own.
  if (!FLeft && !FRight) return;
  std::vector<TzsExpressionNode*> pending;
  if (FLeft) pending.push_back(FLeft);
  if (FRight) pending.push_back(FRight);
  FLeft = FRight = nullptr;
  while (!pending.empty()) {
    TzsExpressionNode* node = pending.back();
    pending.pop_back();
    if (node->FLeft) pending.push_back(node->FLeft);
    if (node->FRight) pending.push_back(node->FRight);
    node->FLeft = node->FRight = nullptr;
    node->Free();
  }
}

// Throws before any link changes, so on failure the caller still owns Node.
void TzsExpressionNode::AddNode(TzsExpressionNode* Node)
{
  // Operands take no children, and no node takes more than two.
  if (Priority() == 0 || (FLeft && FRight)) throw Exception(InvalidExpression());
  // Filling the left side first is what keeps operands in order: for a - b the operator receives a
  // when it is inserted and b afterwards.
  if (!FLeft)
    FLeft = Node;
  else
    FRight = Node;
  Node->FParent = this;
}

// Leaves the other child in its slot, so an AddNode that follows fills the slot just vacated if
// the left one is taken. AddOperator relies on this when it puts an operator in an operand's
// place.
void TzsExpressionNode::RemoveNode(TzsExpressionNode* Node)
{
  if (FLeft == Node)
    FLeft = nullptr;
  else if (FRight == Node)
    FRight = nullptr;
  else
    return;
  Node->FParent = nullptr;
}

TzsOperandNode::TzsOperandNode(const Variant& AValue)
{
  FValue = AValue;
  const TzsTypeRec type = ConstType(AValue);
  FTyp = type.Typ;
}

TzsDesignatorNode::TzsDesignatorNode(TzsDesignator* ADesignator) : FDesignator(ADesignator)
{
  // A plain variable is read directly, without going through the designator; anything else is read
  // through the designator's own chain.
  FVar = ADesignator->Kind() == dkVariable && ADesignator->RefItem() ? ADesignator->RefItem() : ADesignator;
  FTyp = ADesignator->Typ();
  FTypeName = ADesignator->TypeName();
}

TzsDesignatorNode::~TzsDesignatorNode()
{
  FDesignator->Free();
}

TzsSetNode::TzsSetNode(TzsSetExpression* ASet) : FSetExpression(ASet)
{
  // The type pass sees every set as a Variant, whatever items it holds.
  FTyp = fvtVariant;
}

TzsSetNode::~TzsSetNode()
{
  FSetExpression->Free();
}

TzsOperatorNode* zsCreateOperatorNode(const QString& Op)
{
  // Sign and subtraction arrive as different texts ("UNMINUS" and "-"), as do "STRCAT" and "+", so
  // the choice needs no knowledge of the context.
  const QString op = Op.toUpper();
  if (op == QLatin1String(" ")) return new TNoneNode;
  if (op == QLatin1String(">")) return new TGreatNode;
  if (op == QLatin1String("<")) return new TLessNode;
  if (op == QLatin1String("<=")) return new TLessEqNode;
  if (op == QLatin1String(">=")) return new TGreatEqNode;
  if (op == QLatin1String("<>")) return new TNonEqNode;
  if (op == QLatin1String("=")) return new TEqNode;
  if (op == QLatin1String("+")) return new TPlusNode;
  if (op == QLatin1String("STRCAT")) return new TStrCatNode;
  if (op == QLatin1String("-")) return new TMinusNode;
  if (op == QLatin1String("OR")) return new TOrNode;
  if (op == QLatin1String("XOR")) return new TXorNode;
  if (op == QLatin1String("*")) return new TMulNode;
  if (op == QLatin1String("/")) return new TDivFloatNode;
  if (op == QLatin1String("DIV")) return new TDivIntNode;
  if (op == QLatin1String("MOD")) return new TModNode;
  if (op == QLatin1String("AND")) return new TAndNode;
  if (op == QLatin1String("SHL")) return new TShlNode;
  if (op == QLatin1String("SHR")) return new TShrNode;
  if (op == QLatin1String("(")) return new TLeftBracketNode;
  if (op == QLatin1String(")")) return new TRightBracketNode;
  if (op == QLatin1String("NOT")) return new TNotNode;
  if (op == QLatin1String("UNMINUS")) return new TUnMinusNode;
  if (op == QLatin1String("IN")) return new TInNode;
  if (op == QLatin1String("IS")) return new TIsNode;
  return nullptr;
}

// --- the expression -----------------------------------------------------------------

TzsExpression::TzsExpression(TzsScript* AScript)
    : TzsCustomExpression(QString(), fvtVariant, QString()), FNode(new TNoneNode), FScript(AScript)
{
  // The first operand therefore becomes the left child of the placeholder, which is where Finalize
  // looks for the real root.
  FCurNode = FNode;
}

TzsExpression::~TzsExpression()
{
  FNode->Free();
}

void TzsExpression::SetValue(const Variant& AValue)
{
  // FIsReadOnly is worked out by Finalize, from the root and its designator.
  if (FIsReadOnly) return;
  if (auto* node = dynamic_cast<TzsDesignatorNode*>(FNode)) node->Designator()->SetValue(AValue);
}

// Hangs the node under the current one and makes it current. Two operands in a row fail here,
// because an operand accepts no children; freeing the node then also frees the designator or set
// it owns.
void TzsExpression::AttachOperand(TzsExpressionNode* Node)
{
  Node->SetSourcePos(FSourcePos);
  try {
    FCurNode->AddNode(Node);
  } catch (...) {
    Node->Free();
    throw;
  }
  FCurNode = Node;
}

void TzsExpression::AddConst(const Variant& AValue)
{
  AttachOperand(new TzsOperandNode(AValue));
}

void TzsExpression::AddDesignator(TzsDesignator* ADesignator)
{
  AttachOperand(new TzsDesignatorNode(ADesignator));
}

void TzsExpression::AddSet(TzsSetExpression* ASet)
{
  AttachOperand(new TzsSetNode(ASet));
}

void TzsExpression::AddOperator(const QString& Op)
{
  TzsOperatorNode* node = zsCreateOperatorNode(Op);
  if (!node) return;
  const TzsOperatorType op = node->Op();
  // These come before their operand, so they are attached like one, with no climb. In 2 * -a the
  // minus becomes the right child of "*" and then receives a.
  if (op == opLeftBracket || op == opNot || op == opUnMinus) {
    AttachOperand(node);
    return;
  }
  node->SetSourcePos(FSourcePos);
  if (op == opRightBracket) {
    node->Free();
    TzsExpressionNode* bracket = FCurNode;
    // Climbs over finished operands and operators to the nearest open bracket. Ending at the
    // placeholder (7) means that ")" has no partner.
    while (bracket && bracket->Priority() <= 5)
      bracket = bracket->FParent;
    if (!bracket || bracket->Priority() != 6) throw Exception(InvalidExpression());
    TzsExpressionNode* parent = bracket->FParent;
    TzsExpressionNode* inner = bracket->FLeft;
    // An empty pair "()" ends here.
    if (!inner) throw Exception(InvalidExpression());
    bracket->RemoveNode(inner);
    // The content takes over the bracket's own slot. The links are set by hand because AddNode
    // would choose the slot itself.
    if (parent->FLeft == bracket)
      parent->FLeft = inner;
    else
      parent->FRight = inner;
    inner->FParent = parent;
    bracket->FParent = nullptr;
    bracket->Free();
    // The content now counts as one finished operand. The next climb starts at its parent, so in
    // (a + b) * c the "*" takes the whole sum although + binds looser.
    FCurNode = inner;
    return;
  }
  // The placeholder has no parent to climb to. An operator that lacks its left operand gets in
  // here, and Finalize rejects it for having only one child.
  if (FCurNode == FNode) {
    AttachOperand(node);
    return;
  }
  const int priority = node->Priority();
  TzsExpressionNode* child = FCurNode;
  TzsExpressionNode* parent = FCurNode->FParent;
  // Right after "(" there is no operand to take over, and the operator must not climb out of the
  // bracket.
  if (FCurNode->Priority() == 6) {
    child = nullptr;
    parent = FCurNode;
  }
  // Equal priority climbs too, which groups to the left: in a - b - c the second "-" takes a - b
  // as its left child. In a + b * c the "+" (3) stops the "*" (2), which takes only b.
  while (parent->Priority() <= priority) {
    child = parent;
    parent = parent->FParent;
  }
  if (child) parent->RemoveNode(child);
  try {
    parent->AddNode(node);
  } catch (...) {
    // Puts the detached operand back, so that it still belongs to the tree and is freed with it.
    if (child) parent->AddNode(child);
    node->Free();
    throw;
  }
  if (child) node->AddNode(child);
  FCurNode = node;
}

QString TzsExpression::Finalize()
{
  // A second call skips this stage and only repeats the type pass on the present root.
  if (!FFinalized) {
    // The tree must be complete: no brackets left, every operator with its
    // operands; its depth is bounded because evaluation recurses.
    TzsExpressionNode* root = FNode->FLeft;
    if (!root || FNode->FRight) throw Exception(InvalidExpression());
    // Uses its own stack, since a recursive check could overflow on the very trees it has to
    // refuse. The root has depth 1, so 2000 levels pass and 2001 do not.
    std::vector<std::pair<TzsExpressionNode*, int>> pending{{root, 1}};
    while (!pending.empty()) {
      auto [node, depth] = pending.back();
      pending.pop_back();
      if (depth > kMaxDepth) throw Exception(QStringLiteral("Expression too complex"));
      if (node->Priority() != 0) {
        auto* op = static_cast<TzsOperatorNode*>(node);
        const bool unary = IsUnary(op);
        // A bracket still in the tree was never closed. A unary operator must have just its left
        // child, every other operator both.
        if (op->Op() == opLeftBracket || op->Op() == opRightBracket || op->Op() == opNone || !node->FLeft ||
            (unary ? node->FRight != nullptr : node->FRight == nullptr))
          throw Exception(InvalidExpression());
      }
      if (node->FLeft) pending.emplace_back(node->FLeft, depth + 1);
      if (node->FRight) pending.emplace_back(node->FRight, depth + 1);
    }
    // Detached first, because freeing the placeholder would free the whole tree with it.
    FNode->RemoveNode(root);
    FNode->Free();
    FNode = root;
    FCurNode = root;
    FFinalized = true;
  }
  QString conflict;
  const TzsTypeRec type = InferType(FNode, conflict);
  FTyp = type.Typ;
  FTypeName = type.TypeName;
  auto* designatorNode = dynamic_cast<TzsDesignatorNode*>(FNode);
  // Only a root that is a writable designator can be assigned through; constants and computed
  // results are read-only.
  FIsReadOnly = !designatorNode || designatorNode->Designator()->IsReadOnly();
  return conflict;
}

// Works from the leaves up, storing the type in each operator node. The first conflict, left side
// before right, fixes the reported position.
TzsTypeRec TzsExpression::InferType(TzsExpressionNode* Node, QString& ConflictPos)
{
  // The absent right side of a unary operator counts as a Variant in the checks below.
  if (!Node) return {fvtVariant, QString()};
  if (Node->Priority() == 0) return {Node->Typ(), Node->TypeName()};
  auto* op = static_cast<TzsOperatorNode*>(Node);
  const TzsTypeRec left = InferType(Node->FLeft, ConflictPos);
  const TzsTypeRec right = InferType(Node->FRight, ConflictPos);
  // Needs both sides to be statically Boolean. If one is a Variant, "and" and "or" evaluate both
  // sides, since the values may turn out to be numbers.
  op->SetOptimizeBool(left.Typ == fvtBool && right.Typ == fvtBool);
  const TzsOperatorType o = op->Op();
  bool conflict = false;
  if (dynamic_cast<TStrCatNode*>(op)) {
    // Text concatenation takes the text form of any right operand.
    conflict = !(left.Typ == fvtString || left.Typ == fvtChar || left.Typ == fvtVariant ||
                 (zsTypesCompatible(left, right, FScript) && OperatorAllowed(o, left.Typ)));
  } else if (!(o == opIs && left.Typ == fvtClass && right.Typ == fvtClass)) {
    // "is" between two classes is exempt from this test, because OperatorAllowed grants classes
    // only = and <>.
    conflict = !zsTypesCompatible(left, right, FScript) || !OperatorAllowed(o, left.Typ);
  }
  if (conflict) {
    if (ConflictPos.isEmpty()) ConflictPos = Node->SourcePos();
    // Going on as a Variant lets the enclosing operators still be checked and typed.
    return {fvtVariant, QString()};
  }
  TzsTypeRec result = left;
  auto either = [&](TzsVarType a, TzsVarType b) {
    return (left.Typ == a && right.Typ == b) || (left.Typ == b && right.Typ == a);
  };
  // The result is otherwise the left type, so 1 + 2.5 would be an integer without this line.
  if (either(fvtInt, fvtFloat) || either(fvtFloat, fvtInt64)) result = {fvtFloat, QString()};
  // "/" between whole numbers is a float as well: 7 / 2 is typed for 3.5.
  if (o == opDivFloat && (left.Typ == fvtInt || left.Typ == fvtInt64) &&
      (right.Typ == fvtInt || right.Typ == fvtInt64))
    result = {fvtFloat, QString()};
  if (IsComparison(o)) result = {fvtBool, QString()};
  Node->SetTyp(result.Typ);
  Node->SetTypeName(result.TypeName);
  return result;
}

// NewRoot must be a direct child of the root. It is detached before the old root is freed, which
// takes the other operand along. FTyp and FIsReadOnly keep the values of the last type pass.
void TzsExpression::ReplaceRoot(TzsExpressionNode* NewRoot)
{
  FNode->RemoveNode(NewRoot);
  FNode->Free();
  FNode = NewRoot;
  FCurNode = NewRoot;
}

QString TzsExpression::Optimize(TzsDesignator* Designator)
{
  QString result = QStringLiteral(" ");
  // Only a plain variable qualifies; a designator with a longer chain is left alone.
  if (!Designator || Designator->Kind() != dkVariable || !Designator->RefItem()) return result;
  auto* op = dynamic_cast<TzsOperatorNode*>(FNode);
  if (!op || dynamic_cast<TStrCatNode*>(op)) return result;
  QString text;
  switch (op->Op()) {
    case opPlus:
      text = QStringLiteral("+");
      break;
    case opMinus:
      text = QStringLiteral("-");
      break;
    case opMul:
      text = QStringLiteral("*");
      break;
    case opDivFloat:
      text = QStringLiteral("/");
      break;
    default:
      return result;
  }
  TzsCustomVariable* target = Designator->RefItem();
  // Compares the variable objects, not their names.
  auto reads = [target](TzsExpressionNode* node) {
    auto* d = dynamic_cast<TzsDesignatorNode*>(node);
    return d && d->Designator()->Kind() == dkVariable && d->Designator()->RefItem() == target;
  };
  // x := x - 3 becomes the expression 3 with "-" returned, and the assignment has to apply that
  // operator to x. x := x - y - 3 stays as it is, because the left child of its root is x - y.
  if (reads(FNode->FLeft)) {
    ReplaceRoot(FNode->FRight);
    return text;
  }
  // Swapping sides is valid only where order does not matter: 3 - x cannot become x - 3, and for
  // text "a" + s differs from s + "a". A Variant may hold text, so it is excluded too.
  if (reads(FNode->FRight) && (op->Op() == opPlus || op->Op() == opMul) && target->Typ() != fvtString &&
      target->Typ() != fvtVariant) {
    ReplaceRoot(FNode->FLeft);
    return text;
  }
  return result;
}

TzsCustomVariable* TzsExpression::SingleItem() const
{
  if (auto* node = dynamic_cast<TzsDesignatorNode*>(FNode)) return node->Var();
  // Compares the exact class, so a set node, which derives from TzsOperandNode, gives nullptr and
  // has to be evaluated through Value.
  if (FNode->ClassType() == TzsOperandNode::StaticClass()) return FNode;
  return nullptr;
}

}  // namespace velmora
