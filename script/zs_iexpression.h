// Expressions and operators: every expression of every dialect is a binary
// tree of nodes, built by precedence insertion while the program builder
// feeds operands and operators in source order. A type pass checks operand
// compatibility, fixes the static type and marks Boolean "and"/"or" nodes
// for short-circuit evaluation; evaluation walks the tree over Variants with
// the platform's operators.
#pragma once

#include <QString>

#include "script/zs_designators.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

enum TzsOperatorType {
  opNone,
  opGreat,
  opLess,
  opLessEq,
  opGreatEq,
  opNonEq,
  opEq,
  opPlus,
  opMinus,
  opOr,
  opXor,
  opMul,
  opDivFloat,
  opDivInt,
  opMod,
  opAnd,
  opShl,
  opShr,
  opLeftBracket,
  opRightBracket,
  opNot,
  opUnMinus,
  opIn,
  opIs
};

// A node of an expression tree; it owns its children.
class TzsExpressionNode : public TzsCustomVariable {
  VELMORA_CLASS(TzsExpressionNode, TzsCustomVariable)

 public:
  TzsExpressionNode() : TzsCustomVariable(QString(), fvtInt, QString()) {}
  // Frees the subtree without recursion (flat operator chains are deep).
  ~TzsExpressionNode() override;
  // Binding strength; a lower number binds tighter.
  virtual int Priority() const = 0;

  TzsExpressionNode* Left() const { return FLeft; }
  TzsExpressionNode* Right() const { return FRight; }
  TzsExpressionNode* Parent() const { return FParent; }
  // Attaches `Node` as the left child when that is free, else as the right one.
  void AddNode(TzsExpressionNode* Node);
  // Detaches a child (left or right) without freeing it.
  void RemoveNode(TzsExpressionNode* Node);

 protected:
  TzsExpressionNode* FLeft = nullptr;
  TzsExpressionNode* FRight = nullptr;
  TzsExpressionNode* FParent = nullptr;

  friend class TzsExpression;
};

// A constant.
class TzsOperandNode : public TzsExpressionNode {
  VELMORA_CLASS(TzsOperandNode, TzsExpressionNode)

 public:
  TzsOperandNode() = default;
  explicit TzsOperandNode(const Variant& AValue);
  int Priority() const override { return 0; }
  Variant Value() override { return FValue; }
};

// A designator: reading it reads the variable or walks the chain.
class TzsDesignatorNode : public TzsOperandNode {
  VELMORA_CLASS(TzsDesignatorNode, TzsOperandNode)

 public:
  // Takes ownership of the designator.
  explicit TzsDesignatorNode(TzsDesignator* ADesignator);
  ~TzsDesignatorNode() override;
  Variant Value() override { return FVar->Value(); }
  TzsDesignator* Designator() const { return FDesignator; }
  // The designator, or for a variable designator its variable.
  TzsCustomVariable* Var() const { return FVar; }

 private:
  TzsDesignator* FDesignator;
  TzsCustomVariable* FVar;
};

// A set constructor.
class TzsSetNode : public TzsOperandNode {
  VELMORA_CLASS(TzsSetNode, TzsOperandNode)

 public:
  // Takes ownership of the set.
  explicit TzsSetNode(TzsSetExpression* ASet);
  ~TzsSetNode() override;
  Variant Value() override { return FSetExpression->Value(); }
  TzsSetExpression* SetExpression() const { return FSetExpression; }

 private:
  TzsSetExpression* FSetExpression;
};

// An operator; the concrete classes evaluate it.
class TzsOperatorNode : public TzsExpressionNode {
  VELMORA_CLASS(TzsOperatorNode, TzsExpressionNode)

 public:
  explicit TzsOperatorNode(TzsOperatorType AOp) : FOp(AOp) {}
  TzsOperatorType Op() const { return FOp; }
  bool OptimizeBool() const { return FOptimizeBool; }
  void SetOptimizeBool(bool Value) { FOptimizeBool = Value; }

 protected:
  TzsOperatorType FOp;
  bool FOptimizeBool = false;
};

// The node for an operator text (compared without case): " ", ">", "<",
// "<=", ">=", "<>", "=", "+", "STRCAT", "-", "OR", "XOR", "*", "/", "DIV",
// "MOD", "AND", "SHL", "SHR", "(", ")", "NOT", "UNMINUS", "IN", "IS";
// nullptr for any other text.
TzsOperatorNode* zsCreateOperatorNode(const QString& Op);

class TzsExpression : public TzsCustomExpression {
  VELMORA_CLASS(TzsExpression, TzsCustomExpression)

 public:
  // Operator chains deeper than this are refused (evaluation recurses).
  static constexpr int kMaxDepth = 2000;

  explicit TzsExpression(TzsScript* AScript);
  ~TzsExpression() override;

  Variant Value() override { return FNode->Value(); }
  // Assigns through a root designator node; otherwise ignored.
  void SetValue(const Variant& AValue) override;

  // Building, in source order. The expression takes ownership of the
  // designator or set. The current source position (SetSourcePos) is given
  // to every new node.
  void AddConst(const Variant& AValue);
  void AddDesignator(TzsDesignator* ADesignator);
  void AddSet(TzsSetExpression* ASet);
  // Ignores texts that name no operator.
  void AddOperator(const QString& Op);
  // Completes the tree and runs the type pass; returns the position of the
  // first type conflict, empty when there is none. Raises Exception for a
  // tree deeper than kMaxDepth or an incomplete one.
  QString Finalize();
  // For an assignment to `Designator`: x := x op e (op + - * /) and, for
  // non-text, non-Variant x, x := e op x (op + *) drop the x operand; the
  // result is the operator, or " " when nothing was done.
  QString Optimize(TzsDesignator* Designator);
  // The item an assignment may read directly: a root designator's variable
  // or designator, a root constant node; nullptr otherwise.
  TzsCustomVariable* SingleItem() const;

  TzsExpressionNode* Root() const { return FNode; }
  TzsScript* Script() const { return FScript; }

 private:
  void AttachOperand(TzsExpressionNode* Node);
  TzsTypeRec InferType(TzsExpressionNode* Node, QString& ConflictPos);
  void ReplaceRoot(TzsExpressionNode* NewRoot);

  TzsExpressionNode* FCurNode;
  TzsExpressionNode* FNode;
  TzsScript* FScript;
  bool FFinalized = false;
};

}  // namespace velmora
