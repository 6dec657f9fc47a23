// A dialect grammar read from its XML text and turned into a graph of rule
// nodes that the grammar-driven parser walks. Attribute values are looked up
// once here instead of at every match step. Immutable after construction and
// shared between parsers.
#pragma once

#include <QString>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "script/zs_xml.h"

namespace velmora {

struct TzsGrammarNode {
  enum TKind : uint8_t {
    gkRule,  // a rule definition (a direct child of the grammar root)
    gkChar,
    gkKeyword,
    gkIdent,
    gkNumber,
    gkString,
    gkVLString,
    gkEol,
    gkSequence,
    gkSwitch,
    gkOptionalSwitch,
    gkLoop,
    gkOptionalLoop,
    gkOptional,
    gkReference,
  };

  TKind Kind = gkSequence;
  bool HasText = false;
  bool HasAdd = false;
  bool HasAddText = false;
  bool HasErr = false;
  bool NoSkip = false;      // char with skip "0": must follow the previous token directly
  bool DropErrors = false;  // loop with skip "1"
  bool Term = false;
  QString Text;  // lower case
  QString Add;
  QString AddText;
  QString Node;  // lower case
  QString ErrMessage;
  QString RefName;                         // references: the rule's name as written
  const TzsGrammarNode* Target = nullptr;  // references: the rule, nullptr when undefined
  std::vector<const TzsGrammarNode*> Children;
};

class TzsGrammar {
 public:
  // Reads a grammar text; malformed XML raises EzsXMLFormatError.
  explicit TzsGrammar(const QString& grammarText);
  TzsGrammar(const TzsGrammar&) = delete;
  TzsGrammar& operator=(const TzsGrammar&) = delete;

  const TzsXMLDocument& Document() const { return FDocument; }
  // The dialect name written in the grammar's root.
  QString LanguageName() const { return FDocument.Root()->Prop(QStringLiteral("text")); }
  // The start rule; nullptr when the grammar has none (it then matches nothing).
  const TzsGrammarNode* ProgramRule() const { return FProgram; }
  // The lexer settings of <parser>: element name in lower case and its text.
  const std::vector<std::pair<QString, QString>>& Settings() const { return FSettings; }
  const std::vector<QString>& Keywords() const { return FKeywords; }
  // The <types> element (type aliases), nullptr when absent.
  const TzsXMLItem* Types() const { return FTypes; }

 private:
  TzsGrammarNode* Compile(const TzsXMLItem* item, int depth);
  const TzsGrammarNode* FindRule(const QString& name) const;

  TzsXMLDocument FDocument;
  std::deque<TzsGrammarNode> FNodes;
  std::vector<std::pair<const TzsXMLItem*, TzsGrammarNode*>> FRules;
  const TzsGrammarNode* FProgram = nullptr;
  std::vector<std::pair<QString, QString>> FSettings;
  std::vector<QString> FKeywords;
  const TzsXMLItem* FTypes = nullptr;
  const TzsXMLItem* FErrors = nullptr;
};

}  // namespace velmora
