/*
 * Turns the XML text of a dialect grammar into a graph of linked nodes. The constructor parses the
 * text, picks up lexer settings, keywords, error texts and type aliases, then makes an empty node
 * per root child and compiles the bodies into them. Because the empty rules exist first, a
 * reference can point to a later rule or to its own. Nodes sit in a deque, so pointers between
 * them stay valid as more are appended, and the item pointers kept beside them rely on the
 * document living as long as the grammar.
 */
#include "script/zs_grammar.h"

#include <QHash>

namespace velmora {

namespace {

// An element name missing from this table is not an error: Compile takes it as a reference to a
// rule of that name.
const QHash<QString, TzsGrammarNode::TKind>& BodyKinds()
{
  static const QHash<QString, TzsGrammarNode::TKind> kinds = {
      {QStringLiteral("char"), TzsGrammarNode::gkChar},
      {QStringLiteral("keyword"), TzsGrammarNode::gkKeyword},
      {QStringLiteral("ident"), TzsGrammarNode::gkIdent},
      {QStringLiteral("number"), TzsGrammarNode::gkNumber},
      {QStringLiteral("string"), TzsGrammarNode::gkString},
      {QStringLiteral("vlstring"), TzsGrammarNode::gkVLString},
      {QStringLiteral("eol"), TzsGrammarNode::gkEol},
      {QStringLiteral("sequence"), TzsGrammarNode::gkSequence},
      {QStringLiteral("switch"), TzsGrammarNode::gkSwitch},
      {QStringLiteral("optionalswitch"), TzsGrammarNode::gkOptionalSwitch},
      {QStringLiteral("loop"), TzsGrammarNode::gkLoop},
      {QStringLiteral("optionalloop"), TzsGrammarNode::gkOptionalLoop},
      {QStringLiteral("optional"), TzsGrammarNode::gkOptional},
  };
  return kinds;
}

}  // namespace

TzsGrammar::TzsGrammar(const QString& grammarText)
{
  FDocument.LoadFromBytes(grammarText.toUtf8());
  const TzsXMLItem* root = FDocument.Root();

  const int parserIndex = root->Find(QStringLiteral("parser"));
  if (parserIndex >= 0) {
    const TzsXMLItem* parser = root->Items(parserIndex);
    // The loop makes no exception for the keywords and errors elements, so they appear among the
    // settings too.
    for (int i = 0; i < parser->Count(); ++i) {
      const TzsXMLItem* setting = parser->Items(i);
      FSettings.emplace_back(setting->Name().toLower(), setting->Prop(QStringLiteral("text")));
    }
    const int keywordsIndex = parser->Find(QStringLiteral("keywords"));
    if (keywordsIndex >= 0) {
      const TzsXMLItem* keywords = parser->Items(keywordsIndex);
      for (int i = 0; i < keywords->Count(); ++i)
        FKeywords.push_back(keywords->Items(i)->Name());
    }
    // Has to be set before the rules are compiled, since Compile looks up err names in it.
    const int errorsIndex = parser->Find(QStringLiteral("errors"));
    if (errorsIndex >= 0) FErrors = parser->Items(errorsIndex);
  }
  const int typesIndex = root->Find(QStringLiteral("types"));
  if (typesIndex >= 0) FTypes = root->Items(typesIndex);

  // Every child of the root can be referred to as a rule; create them all
  // first so that references resolve without recursion across rules.
  FRules.reserve(size_t(root->Count()));
  for (int i = 0; i < root->Count(); ++i) {
    TzsGrammarNode& rule = FNodes.emplace_back();
    rule.Kind = TzsGrammarNode::gkRule;
    FRules.emplace_back(root->Items(i), &rule);
  }
  for (auto& [item, rule] : FRules) {
    const QString node = item->Prop(QStringLiteral("node"));
    rule->Node = node.toLower();
    rule->Add = item->Prop(QStringLiteral("add"));
    // HasAdd needs a non-empty value, while HasAddText is also set by an attribute that is present
    // but empty.
    rule->HasAdd = !rule->Add.isEmpty();
    rule->AddText = item->Prop(QStringLiteral("addtext"));
    rule->HasAddText = item->PropExists(QStringLiteral("addtext"));
    for (int i = 0; i < item->Count(); ++i)
      rule->Children.push_back(Compile(item->Items(i), 1));
  }
  FProgram = FindRule(QStringLiteral("program"));
}

// Ignores case; of several rules with the same name the first in the document wins.
const TzsGrammarNode* TzsGrammar::FindRule(const QString& name) const
{
  for (const auto& [item, rule] : FRules)
    if (item->Name().compare(name, Qt::CaseInsensitive) == 0) return rule;
  return nullptr;
}

TzsGrammarNode* TzsGrammar::Compile(const TzsXMLItem* item, int depth)
{
  // Bounds the recursion; a rule's direct children come in at depth 1.
  if (depth > TzsXMLReader::kMaxDepth) throw EzsXMLFormatError(0);
  TzsGrammarNode& node = FNodes.emplace_back();
  const QString name = item->Name().toLower();
  auto kind = BodyKinds().constFind(name);
  if (kind != BodyKinds().constEnd()) {
    node.Kind = *kind;
  } else {
    node.Kind = TzsGrammarNode::gkReference;
    node.RefName = item->Name();
    node.Target = FindRule(item->Name());
  }
  node.Text = item->Prop(QStringLiteral("text")).toLower();
  node.HasText = !node.Text.isEmpty();
  node.Add = item->Prop(QStringLiteral("add"));
  node.HasAdd = !node.Add.isEmpty();
  node.AddText = item->Prop(QStringLiteral("addtext"));
  node.HasAddText = item->PropExists(QStringLiteral("addtext"));
  node.Node = item->Prop(QStringLiteral("node")).toLower();
  node.Term = item->Prop(QStringLiteral("term")) == QLatin1String("1");
  const QString skip = item->Prop(QStringLiteral("skip"));
  // The skip attribute has two meanings: "0" matters on a char, "1" on a loop or optional loop,
  // and other combinations set neither flag.
  node.NoSkip = node.Kind == TzsGrammarNode::gkChar && skip == QLatin1String("0");
  node.DropErrors = (node.Kind == TzsGrammarNode::gkLoop || node.Kind == TzsGrammarNode::gkOptionalLoop) &&
                    skip == QLatin1String("1");
  const QString err = item->Prop(QStringLiteral("err"));
  // HasErr stays set when the name has no entry; ErrMessage is then empty.
  if (!err.isEmpty()) {
    node.HasErr = true;
    if (FErrors) {
      const int index = FErrors->Find(err);
      if (index >= 0) node.ErrMessage = FErrors->Items(index)->Prop(QStringLiteral("text"));
    }
  }
  for (int i = 0; i < item->Count(); ++i)
    node.Children.push_back(Compile(item->Items(i), depth + 1));
  return &node;
}

}  // namespace velmora
