/*
 * Turns a filter text into a tree of nodes and evaluates that tree against stored records. The
 * parser reads one token ahead and descends from OR through AND, NOT and conditions to operands,
 * resolving field names to indexes as it goes. Testing then walks the finished tree without
 * touching the text again, carrying three-valued results upwards. Unknown collapses to "no match"
 * only at the root, so NOT cannot turn a Null comparison into a match.
 */
#include "platform/data/DBFilter.h"

#include <QRegularExpression>
#include <vector>

namespace velmora {

namespace {

// Nesting deeper than this is refused (the parser recurses on it).
constexpr int MaxDepth = 200;

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

}  // namespace

// One node of the parsed tree; kind decides which of the other members mean anything. Field
// indexes are fixed while parsing and later used to pick record cells, so the definitions and the
// records tested must share the same order.
struct TFilterExpression::Node {
  enum Kind { Const, Field, And, Or, Not, Compare, IsNull, Like, In } kind = Const;
  Variant value;   // Const
  int field = -1;  // Field: the definition's index
  Op op = Op::Eq;
  // Compare and Like use both; Not, IsNull and In use only a and leave b null.
  std::unique_ptr<Node> a, b;
  std::vector<std::unique_ptr<Node>> list;  // And, Or, In
};

namespace {

using Node = TFilterExpression::Node;

// Recursive-descent parser with one token of lookahead. Each Parse method starts with FToken on
// the first token of its construct and leaves it on the first token after it. It keeps references
// to the text and the definitions, so both must outlive it.
class Parser {
 public:
  Parser(const QString& text, const TFieldDefs& defs) : FText(text), FDefs(defs) {}

  std::unique_ptr<Node> Parse()
  {
    Next();
    auto root = ParseOr(0);
    // Leftover tokens are an error: "A = 1 B" stops after the 1 and is refused at B.
    if (FToken != Tok::End) Fail(QStringLiteral("unexpected \"%1\"").arg(FSpelling));
    return root;
  }

 private:
  enum class Tok { End, Name, String, Number, LParen, RParen, Comma, Op, Word };

  [[noreturn]] void Fail(const QString& what) const
  {
    throw EDatabaseError(QStringLiteral("Invalid filter \"%1\": %2").arg(FText, what));
  }

  // Keywords match in any case, but only as bare words. A bracketed or double-quoted name has the
  // token Name, so [not] can be a field.
  bool IsWord(const char* word) const
  {
    return FToken == Tok::Word && FSpelling.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }

  // Reads the next token into FToken and FSpelling, and moves FPos past it. For texts and
  // delimited names, FSpelling holds the content without its quotes or brackets.
  void Next()
  {
    const qsizetype n = FText.size();
    while (FPos < n && FText[FPos].isSpace())
      ++FPos;
    FSpelling.clear();
    if (FPos >= n) {
      FToken = Tok::End;
      return;
    }
    const QChar c = FText[FPos];
    if (c == QLatin1Char('\'')) {
      ++FPos;
      QString text;
      for (;;) {
        if (FPos >= n) Fail(QStringLiteral("a text is not closed"));
        if (FText[FPos] == QLatin1Char('\'')) {
          // A doubled quote stands for one quote inside the text: 'It''s' yields It's. This has to
          // be checked before a quote is taken as the end.
          if (FPos + 1 < n && FText[FPos + 1] == QLatin1Char('\'')) {
            text += QLatin1Char('\'');
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        text += FText[FPos++];
      }
      FToken = Tok::String;
      FSpelling = text;
    } else if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
      const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
      // The name runs to the first closing character; there is no escape for it as in texts.
      const qsizetype end = FText.indexOf(close, FPos + 1);
      if (end < 0) Fail(QStringLiteral("a field name is not closed"));
      FSpelling = FText.mid(FPos + 1, end - FPos - 1);
      FPos = end + 1;
      FToken = Tok::Name;
    } else if (c.isDigit() || (c == QLatin1Char('.') && FPos + 1 < n && FText[FPos + 1].isDigit())) {
      const qsizetype start = FPos;
      // Takes digits and points greedily, so 1.2.3 arrives as one token and is refused as a number
      // in ParseOperand.
      while (FPos < n && (FText[FPos].isDigit() || FText[FPos] == QLatin1Char('.')))
        ++FPos;
      if (FPos < n && (FText[FPos] == QLatin1Char('e') || FText[FPos] == QLatin1Char('E'))) {
        ++FPos;
        if (FPos < n && (FText[FPos] == QLatin1Char('+') || FText[FPos] == QLatin1Char('-'))) ++FPos;
        while (FPos < n && FText[FPos].isDigit())
          ++FPos;
      }
      FSpelling = FText.mid(start, FPos - start);
      FToken = Tok::Number;
    } else if (c.isLetter() || c == QLatin1Char('_')) {
      const qsizetype start = FPos;
      while (FPos < n && (FText[FPos].isLetterOrNumber() || FText[FPos] == QLatin1Char('_')))
        ++FPos;
      FSpelling = FText.mid(start, FPos - start);
      FToken = Tok::Word;
    } else if (c == QLatin1Char('(')) {
      ++FPos;
      FToken = Tok::LParen;
      FSpelling = c;
    } else if (c == QLatin1Char(')')) {
      ++FPos;
      FToken = Tok::RParen;
      FSpelling = c;
    } else if (c == QLatin1Char(',')) {
      ++FPos;
      FToken = Tok::Comma;
      FSpelling = c;
    } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>')) {
      FSpelling = c;
      ++FPos;
      // Only <=, >= and <> take a second character. "=" stands alone, so "==" becomes two tokens
      // and the second one fails as an operand.
      if (FPos < n &&
          (FText[FPos] == QLatin1Char('=') || (c == QLatin1Char('<') && FText[FPos] == QLatin1Char('>'))) &&
          c != QLatin1Char('='))
        FSpelling += FText[FPos++];
      FToken = Tok::Op;
    } else {
      Fail(QStringLiteral("unexpected \"%1\"").arg(c));
    }
  }

  // Builds a node from up to two children and takes ownership of them; kinds with one operand pass
  // nullptr for b.
  std::unique_ptr<Node> Binary(Node::Kind kind, std::unique_ptr<Node> a, std::unique_ptr<Node> b)
  {
    auto node = std::make_unique<Node>();
    node->kind = kind;
    node->a = std::move(a);
    node->b = std::move(b);
    return node;
  }

  // AND and OR keep their terms in one flat list, so long chains add no depth.
  std::unique_ptr<Node> ParseOr(int depth)
  {
    auto first = ParseAnd(depth);
    // A single term is returned as it is, without an Or node around it.
    if (!IsWord("or")) return first;
    auto node = std::make_unique<Node>();
    node->kind = Node::Or;
    node->list.push_back(std::move(first));
    // AND binds tighter because each term comes from ParseAnd: "a or b and c" becomes Or[a, And[b,
    // c]].
    while (IsWord("or")) {
      Next();
      node->list.push_back(ParseAnd(depth));
    }
    return node;
  }

  std::unique_ptr<Node> ParseAnd(int depth)
  {
    auto first = ParseNot(depth);
    if (!IsWord("and")) return first;
    auto node = std::make_unique<Node>();
    node->kind = Node::And;
    node->list.push_back(std::move(first));
    while (IsWord("and")) {
      Next();
      node->list.push_back(ParseNot(depth));
    }
    return node;
  }

  // NOT covers the whole condition after it but stops at AND: "not A = 1 and B = 2" becomes
  // And[Not(A = 1), B = 2]. Both ways to nest, repeated NOT and parentheses, pass through here
  // with a higher depth, so this one check bounds the recursion of the parser and of Test.
  std::unique_ptr<Node> ParseNot(int depth)
  {
    if (depth > MaxDepth) Fail(QStringLiteral("nested too deeply"));
    if (IsWord("not")) {
      Next();
      return Binary(Node::Not, ParseNot(depth + 1), nullptr);
    }
    return ParseCondition(depth);
  }

  std::unique_ptr<Node> ParseCondition(int depth)
  {
    auto left = ParseOperand(depth);
    if (FToken == Tok::Op) {
      // Next overwrites FSpelling, so the operator is copied first.
      const QString spelling = FSpelling;
      Next();
      auto node = Binary(Node::Compare, std::move(left), ParseOperand(depth));
      if (spelling == QLatin1String("="))
        node->op = Op::Eq;
      else if (spelling == QLatin1String("<>"))
        node->op = Op::Ne;
      else if (spelling == QLatin1String("<"))
        node->op = Op::Lt;
      else if (spelling == QLatin1String(">"))
        node->op = Op::Gt;
      else if (spelling == QLatin1String("<="))
        node->op = Op::Le;
      else
        node->op = Op::Ge;
      // Comparisons do not chain: in "A = B = C" the second "=" is left over and Parse refuses it.
      return node;
    }
    if (IsWord("is")) {
      Next();
      bool negate = false;
      if (IsWord("not")) {
        negate = true;
        Next();
      }
      if (!IsWord("null")) Fail(QStringLiteral("NULL expected after IS"));
      Next();
      auto node = Binary(Node::IsNull, std::move(left), nullptr);
      // The IsNull test never yields Unknown, so wrapping it in Not gives an exact opposite.
      return negate ? Binary(Node::Not, std::move(node), nullptr) : std::move(node);
    }
    // This NOT stands between operand and operator, as in "Name not like 'A%'"; a leading NOT was
    // already taken by ParseNot.
    bool negate = false;
    if (IsWord("not")) {
      negate = true;
      Next();
      if (!IsWord("like") && !IsWord("in")) Fail(QStringLiteral("LIKE or IN expected after NOT"));
    }
    std::unique_ptr<Node> node;
    if (IsWord("like")) {
      Next();
      node = Binary(Node::Like, std::move(left), ParseOperand(depth));
    } else if (IsWord("in")) {
      Next();
      if (FToken != Tok::LParen) Fail(QStringLiteral("\"(\" expected after IN"));
      Next();
      node = Binary(Node::In, std::move(left), nullptr);
      // Needs at least one item, since "in ()" makes ParseOperand fail on the parenthesis. Items
      // may be fields as well as constants.
      for (;;) {
        node->list.push_back(ParseOperand(depth));
        if (FToken == Tok::Comma) {
          Next();
          continue;
        }
        if (FToken != Tok::RParen) Fail(QStringLiteral("\")\" expected"));
        Next();
        break;
      }
    } else {
      // No operator follows, so the operand is the condition itself, such as a Boolean field.
      return left;
    }
    return negate ? Binary(Node::Not, std::move(node), nullptr) : std::move(node);
  }

  std::unique_ptr<Node> ParseOperand(int depth)
  {
    auto node = std::make_unique<Node>();
    switch (FToken) {
      case Tok::LParen: {
        Next();
        // Parentheses hold a full condition, and a lone operand inside comes back unwrapped, so
        // "(Amount) > 5" parses like "Amount > 5".
        auto inner = ParseOr(depth + 1);
        if (FToken != Tok::RParen) Fail(QStringLiteral("\")\" expected"));
        Next();
        return inner;
      }
      case Tok::String:
        node->value = Variant(FSpelling);
        break;
      case Tok::Number: {
        bool ok = false;
        // Whole numbers are tried first to keep them exact: 250 becomes an integer, while 2.5, 1e3
        // and values beyond 64 bits fall through to double.
        const qlonglong i = FSpelling.toLongLong(&ok);
        if (ok) {
          node->value = Variant(static_cast<long long>(i));
        } else {
          const double d = FSpelling.toDouble(&ok);
          if (!ok) Fail(QStringLiteral("\"%1\" is no number").arg(FSpelling));
          node->value = Variant(d);
        }
        break;
      }
      case Tok::Word:
        if (IsWord("null")) {
          node->value = Variant::Null();
          break;
        }
        if (IsWord("true") || IsWord("false")) {
          node->value = Variant(IsWord("true"));
          break;
        }
        // Any other word is taken as a field name, so a misplaced keyword is reported as a field
        // not found.
        [[fallthrough]];
      case Tok::Name: {
        const int index = FDefs.IndexOf(FSpelling);
        if (index < 0) Fail(QStringLiteral("field \"%1\" not found").arg(FSpelling));
        node->kind = Node::Field;
        node->field = index;
        break;
      }
      default:
        Fail(FToken == Tok::End ? QStringLiteral("the condition ends too early")
                                : QStringLiteral("unexpected \"%1\"").arg(FSpelling));
    }
    // Steps past single-token operands; the parenthesis case has already moved on and returned.
    Next();
    return node;
  }

  const QString& FText;
  const TFieldDefs& FDefs;
  qsizetype FPos = 0;
  Tok FToken = Tok::End;
  QString FSpelling;
};

// Gives the value of a field or constant for one record. A field index beyond the record's cells
// reads as Null.
Variant Operand(const Node& node, const TStoredRecord& record)
{
  if (node.kind == Node::Field) {
    if (node.field < 0 || node.field >= record.Count()) return Variant::Null();
    const TRecordCell cell = record.Cell(node.field);
    // A cell whose value is empty but not Null is read from its bytes, decoded as UTF-8 text.
    if (!cell.Value().IsNull() && cell.Value().IsEmpty()) return Variant(QString::fromUtf8(cell.Bytes()));
    return cell.Value();
  }
  return node.value;
}

// -1, 0, 1; `ok` false when the values cannot be compared.
int Compare(const Variant& a, const Variant& b, bool caseInsensitive, bool& ok)
{
  ok = true;
  try {
    // Case folding applies only when both sides are text; other pairs use the Variant operators,
    // which may raise.
    if (a.IsString() && b.IsString()) {
      const int c =
          VarToStr(a).compare(VarToStr(b), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a == b) return 0;
    return a < b ? -1 : 1;
  } catch (const Exception&) {
    // The returned 0 looks like "equal", so callers must check ok before trusting it.
    ok = false;
    return 0;
  }
}

// Conditions have three values, as in SQL: a comparison with Null is
// unknown, NOT of unknown is unknown, and only true accepts a record.
enum Truth { False, True, Unknown };

Truth Of(bool value)
{
  return value ? True : False;
}

// Evaluates a node recursively to True, False or Unknown.
Truth Test(const Node& node, const TStoredRecord& record, TFilterOptions options)
{
  const bool ci = options.Contains(foCaseInsensitive);
  switch (node.kind) {
    case Node::And: {
      Truth result = True;
      for (const auto& term : node.list) {
        const Truth t = Test(*term, record, options);
        // One False settles an AND even after an Unknown; without a False, a single Unknown makes
        // the result Unknown. OR mirrors this with True.
        if (t == False) return False;
        if (t == Unknown) result = Unknown;
      }
      return result;
    }
    case Node::Or: {
      Truth result = False;
      for (const auto& term : node.list) {
        const Truth t = Test(*term, record, options);
        if (t == True) return True;
        if (t == Unknown) result = Unknown;
      }
      return result;
    }
    case Node::Not: {
      const Truth t = Test(*node.a, record, options);
      return t == Unknown ? Unknown : Of(t == False);
    }
    case Node::IsNull:
      return Of(Operand(*node.a, record).IsNull());
    case Node::Compare: {
      const Variant a = Operand(*node.a, record), b = Operand(*node.b, record);
      // Only a literal NULL in the text counts here; two fields that are both Null still compare
      // as Unknown.
      const bool nullLiteral =
          (node.b->kind == Node::Const && b.IsNull()) || (node.a->kind == Node::Const && a.IsNull());
      if (nullLiteral && (node.op == Op::Eq || node.op == Op::Ne))
        return Of((a.IsNull() && b.IsNull()) == (node.op == Op::Eq));
      if (a.IsNull() || b.IsNull()) return Unknown;
      if (node.op == Op::Eq && !options.Contains(foNoPartialCompare) && node.b->kind == Node::Const &&
          b.IsString()) {
        const QString pattern = VarToStr(b);
        // 'A*' loses its star and becomes the prefix A. A lone '*' leaves an empty prefix and
        // accepts each value that is not Null. The left side is compared as text, and a pattern on
        // the left of "=" gets no such treatment.
        if (pattern.endsWith(QLatin1Char('*')))
          return Of(VarToStr(a).startsWith(pattern.left(pattern.size() - 1),
                                           ci ? Qt::CaseInsensitive : Qt::CaseSensitive));
      }
      bool ok = false;
      const int c = Compare(a, b, ci, ok);
      if (!ok) return Unknown;
      switch (node.op) {
        case Op::Eq:
          return Of(c == 0);
        case Op::Ne:
          return Of(c != 0);
        case Op::Lt:
          return Of(c < 0);
        case Op::Gt:
          return Of(c > 0);
        case Op::Le:
          return Of(c <= 0);
        case Op::Ge:
          return Of(c >= 0);
      }
      return Unknown;
    }
    case Node::Like: {
      const Variant a = Operand(*node.a, record), b = Operand(*node.b, record);
      if (a.IsNull() || b.IsNull()) return Unknown;
      // Translates the LIKE pattern to a regular expression: 'A_1.%' becomes A.1\..* before
      // anchoring. Other characters are escaped so that they match literally.
      QString rx;
      for (QChar ch : VarToStr(b)) {
        if (ch == QLatin1Char('%'))
          rx += QStringLiteral(".*");
        else if (ch == QLatin1Char('_'))
          rx += QLatin1Char('.');
        else
          rx += QRegularExpression::escape(QString(ch));
      }
      // Anchoring makes the pattern cover the whole value, and the dot option lets % and _ match
      // line breaks too.
      const QRegularExpression re(
          QRegularExpression::anchoredPattern(rx),
          QRegularExpression::DotMatchesEverythingOption |
              (ci ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption));
      return Of(re.match(VarToStr(a)).hasMatch());
    }
    case Node::In: {
      const Variant a = Operand(*node.a, record);
      if (a.IsNull()) return Unknown;
      for (const auto& item : node.list) {
        bool ok = false;
        // Compare runs first and sets ok, so an item that cannot be compared does not count as a
        // match.
        if (Compare(a, Operand(*item, record), ci, ok) == 0 && ok) return True;
      }
      return False;
    }
    case Node::Const:
    case Node::Field: {
      const Variant v = Operand(node, record);
      if (v.IsNull()) return Unknown;
      try {
        // A value used as a condition must convert to Boolean; Null or a failed conversion gives
        // Unknown and hides the record unless another term decides.
        return Of(v.AsBoolean());
      } catch (const Exception&) {
        return Unknown;
      }
    }
  }
  return Unknown;
}

}  // namespace

TFilterExpression::TFilterExpression(const QString& Text, const TFieldDefs& Defs, TFilterOptions Options)
    : FOptions(Options)
{
  Parser parser(Text, Defs);
  // Parse either returns a tree or raises, so FRoot is set in each constructed object, which
  // Matches relies on.
  FRoot = parser.Parse();
}

// Defined here because unique_ptr needs the complete Node type to delete the tree.
TFilterExpression::~TFilterExpression() = default;

bool TFilterExpression::Matches(const TStoredRecord& Record) const
{
  return Test(*FRoot, Record, FOptions) == True;
}

}  // namespace velmora
