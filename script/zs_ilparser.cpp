/*
 * Turns script text into an XML tree by matching it against a grammar with a lexer. A language has
 * to be selected first, through SelectLanguage or a "#language" first line; with no grammar,
 * MakeILScript succeeds with nothing but a types item under the root. The matching methods walk
 * the grammar recursively and append flat lines to a TRun, which also holds the error and the
 * nesting depth. BuildDocument nests those lines into items once the whole run has succeeded. Used
 * units are compiled by further parser objects that share the host, and their finished trees are
 * spliced into the outer line list.
 */
#include "script/zs_ilparser.h"

#include "platform/base/CodePages.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "script/zs_grammar.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_languages.h"

namespace velmora {

namespace {

// These two node names get special treatment in WrapNode: a uses node is replaced by the units it
// names, and an expr node also records where it ends, as pos1.
const QString kUsesNode = QStringLiteral("uses");
const QString kExprNode = QStringLiteral("expr");

// Raised inside the matcher when the rule nesting exceeds its bound.
struct TNestingError {
  int Position;
};

QString NestingMessage()
{
  return QStringLiteral("Statements or expressions nested too deeply");
}
QString UnitNestingMessage()
{
  return QStringLiteral("Used units nested too deeply");
}

QString DecodeUnitText(const QByteArray& bytes)
{
  // The byte order mark is cut off so that it does not become the first character of the script,
  // which would hide a "#language" line from MakeILScript.
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  // The length is counted in 16-bit units without the mark: 10 bytes give (10 - 2) / 2 = 4 units,
  // and an odd byte at the end is dropped.
  if (bytes.startsWith("\xFF\xFE"))
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
  return AnsiToText(bytes);
}

// A script as the host of its own compile.
class TzsScriptCompileHost final : public TzsCompileHost {
 public:
  // Keeps a reference, so the script has to outlive this host and the parser that owns it.
  explicit TzsScriptCompileHost(TzsScript& script) : FScript(script) {}

  QString ErrorMsg() const override { return FScript.ErrorMsg(); }
  void SetErrorMsg(const QString& value) override { FScript.SetErrorMsg(value); }
  QString ErrorPos() const override { return FScript.ErrorPos(); }
  void SetErrorPos(const QString& value) override { FScript.SetErrorPos(value); }
  QString ErrorUnit() const override { return FScript.ErrorUnit(); }
  void SetErrorUnit(const QString& value) override { FScript.SetErrorUnit(value); }
  bool ExtendedCharset() const override { return FScript.ExtendedCharset(); }
  bool GetUnit(const QString& unitName, QString& text) override
  {
    // The result tells whether a handler is installed, not whether it found the unit. With a
    // handler in place IncludeUnit does not look for a file, and a text left empty gives an empty
    // uses element.
    const TzsGetUnitEvent handler = FScript.OnGetUnit();
    if (!handler) return false;
    handler(&FScript, unitName, text);
    return true;
  }
  QStringList IncludePath() const override { return FScript.IncludePath(); }

 private:
  TzsScript& FScript;
};

}  // namespace

// One emitted line of the intermediate form: an opening tag, a closing tag
// or an empty element. Positions stay numbers until the document is built;
// lines taken over from a used unit carry their attribute text as it is.
struct TzsILParser::TLine {
  enum TKind : uint8_t { lkOpen, lkClose, lkToken, lkRawOpen, lkRawEmpty };
  TKind Kind;
  int Pos = 0;   // lexer position of `pos`
  int Pos1 = 0;  // lexer position of `pos1` (expressions), 0 for none
  QString Name;
  QString Text;  // a token's text (unescaped), or the raw attribute text
};

// State of one MakeILScript run.
struct TzsILParser::TRun {
  std::vector<TLine> Lines;
  bool HasError = false;
  QString ErrorMsg;
  QString ErrorPos;
  bool ErrorTerm = false;  // the recorded error ends loops quietly
  int Depth = 0;
};

TzsCompileHost::~TzsCompileHost() = default;

bool TzsCompileState::GetUnit(const QString& unitName, QString& text)
{
  if (!FOnGetUnit) return false;
  FOnGetUnit(unitName, text);
  return true;
}

TzsILParser::TzsILParser(TzsCompileHost* AProgram)
    : FILScript(std::make_unique<TzsXMLDocument>()), FProgram(AProgram)
{
}

// Wraps the script in a host owned by this parser. A null script leaves FProgram null: parsing
// still works, but errors have nowhere to go and units are loaded by their plain name, without
// include folders.
TzsILParser::TzsILParser(TzsScript* AProgram)
    : FILScript(std::make_unique<TzsXMLDocument>()),
      FProgram(nullptr),
      FScript(AProgram),
      FScriptHost(AProgram ? std::make_unique<TzsScriptCompileHost>(*AProgram) : nullptr)
{
  FProgram = FScriptHost.get();
}

TzsILParser::~TzsILParser() = default;

const TzsXMLDocument* TzsILParser::Grammar() const
{
  return FGrammar ? &FGrammar->Document() : nullptr;
}

// Resets the lexer and sets it up from the grammar's keywords and settings. Unit parsers call this
// with the outer FLangName, so a used unit starts in the dialect of the text that uses it unless
// its own first line selects another.
void TzsILParser::SelectLanguage(const QString& LangName)
{
  FParser.Clear();
  FLangName = LangName;
  FNeedDeclareVars = true;
  FGrammar = zsLanguageCompiledGrammar(LangName);
  for (const QString& keyword : FGrammar->Keywords())
    FParser.AddKeyword(keyword);
  for (const auto& [name, text] : FGrammar->Settings()) {
    if (name == QLatin1String("identchars")) {
      FParser.ConstructCharset(text);
    } else if (name == QLatin1String("commentline1")) {
      FParser.SetCommentLine1(text);
    } else if (name == QLatin1String("commentline2")) {
      FParser.SetCommentLine2(text);
    } else if (name == QLatin1String("commentblock1")) {
      FParser.SetCommentBlock1(text);
    } else if (name == QLatin1String("commentblock2")) {
      FParser.SetCommentBlock2(text);
    } else if (name == QLatin1String("stringquotes")) {
      FParser.SetStringQuotes(text);
    } else if (name == QLatin1String("hexsequence")) {
      FParser.SetHexSequence(text);
    } else if (name == QLatin1String("specstrchar")) {
      // The flags react to one value each: specstrchar and casesensitive to "1", skipeol and
      // declarevars to "0". Any other text leaves the flag as it was.
      if (text == QLatin1String("1")) FParser.SetSpecStrChar(true);
    } else if (name == QLatin1String("casesensitive")) {
      if (text == QLatin1String("1")) FParser.SetCaseSensitive(true);
    } else if (name == QLatin1String("skipeol")) {
      if (text == QLatin1String("0")) FParser.SetSkipEOL(false);
    } else if (name == QLatin1String("skipchar")) {
      FParser.SetSkiPChar(text);
    } else if (name == QLatin1String("declarevars")) {
      if (text == QLatin1String("0")) FNeedDeclareVars = false;
    }
  }
  // Comes after the loop so that the extended characters are added to the set that an identchars
  // setting has built.
  if (FProgram && FProgram->ExtendedCharset()) FParser.IncludeExtendedCharset();
}

// Compiles one text and reports the outcome to the host, writing empty strings on success. The old
// document is cleared at the start, so a failed run leaves no earlier result behind. The message
// can be empty on failure too, when no failing grammar element carried an error text.
bool TzsILParser::MakeILScript(const QString& Text)
{
  FILScript->Clear();
  FParser.SetText(Text);

  // A first line "#language <name>" selects the dialect of this text.
  int startPosition = 1;
  if (FParser.GetChar() == QLatin1String("#") &&
      FParser.GetWord().compare(QLatin1String("language"), Qt::CaseInsensitive) == 0) {
    // Lexer positions count from 1, hence the "- 1" on each index into Text. In "#language
    // X\r\nbegin" from is 10 and end stops at 12, on the '\r'; the name is cut from " X", and
    // matching starts at 12 + 2 = 14, on the 'b'. Without a line break, end runs to one past the
    // text and nothing is left to match.
    const int from = FParser.Position();
    int end = from;
    while (end <= Text.size() && Text.at(end - 1) != QLatin1Char('\r') &&
           Text.at(end - 1) != QLatin1Char('\n'))
      ++end;
    SelectLanguage(Text.mid(from - 1, end - from).trimmed());
    startPosition = end;
    if (end <= Text.size())
      startPosition +=
          (Text.at(end - 1) == QLatin1Char('\r') && end < Text.size() && Text.at(end) == QLatin1Char('\n'))
              ? 2
              : 1;
  }
  FParser.SetPosition(startPosition);

  TRun run;
  // A used unit starts at the depth its outer parser had reached, because both recurse on the same
  // stack and must share one bound.
  run.Depth = FBaseRuleDepth;
  bool matched = true;
  try {
    if (FGrammar && FGrammar->ProgramRule()) matched = Match(FGrammar->ProgramRule(), run);
  } catch (const TNestingError& error) {
    matched = false;
    run.HasError = true;
    run.ErrorMsg = NestingMessage();
    run.ErrorPos = PositionText(error.Position);
  } catch (const EConvertError& error) {
    // A character code in a string literal that is no valid number.
    matched = false;
    run.HasError = true;
    run.ErrorMsg = error.Message();
    run.ErrorPos = PositionText(FParser.LastPosition());
  }

  // A match alone is not enough: an optional element can swallow a mismatch, but the error
  // recorded inside it stays and still fails the run.
  const bool ok = matched && !run.HasError;
  if (ok) {
    BuildDocument(run);
    run.ErrorMsg.clear();
    run.ErrorPos.clear();
  }
  if (FProgram) {
    FProgram->SetErrorMsg(run.ErrorMsg);
    FProgram->SetErrorPos(run.ErrorPos);
  }
  return ok;
}

// Stops at the first child that fails and does not move the lexer back; returning to a start
// position is left to the caller.
bool TzsILParser::MatchChildren(const TzsGrammarNode* e, TRun& run)
{
  for (const TzsGrammarNode* child : e->Children)
    if (!Match(child, run)) return false;
  return true;
}

// The matcher recurses once per grammar element, so the elements on the
// recursive path keep small frames: token text lives only in MatchTerminal.
bool TzsILParser::Match(const TzsGrammarNode* e, TRun& run)
{
  switch (e->Kind) {
    case TzsGrammarNode::gkChar:
    case TzsGrammarNode::gkKeyword:
    case TzsGrammarNode::gkIdent:
    case TzsGrammarNode::gkNumber:
    case TzsGrammarNode::gkString:
    case TzsGrammarNode::gkVLString:
      return MatchTerminal(e, run);
    case TzsGrammarNode::gkSwitch:
    case TzsGrammarNode::gkOptionalSwitch: {
      const int start = FParser.Position();
      // The first alternative that matches wins and later ones are not tried, so the order of the
      // children in the grammar matters.
      for (const TzsGrammarNode* child : e->Children)
        if (Match(child, run)) return true;
      // No reset is needed here, since each failed alternative has put the lexer back itself.
      if (e->Kind == TzsGrammarNode::gkOptionalSwitch) return true;
      if (e->HasErr) RecordError(e, start, run);
      FParser.SetPosition(start);
      return false;
    }
    case TzsGrammarNode::gkLoop:
    case TzsGrammarNode::gkOptionalLoop:
      return MatchLoop(e, run);
    case TzsGrammarNode::gkOptional: {
      const int start = FParser.Position();
      if (!MatchChildren(e, run)) FParser.SetPosition(start);
      return true;
    }
    case TzsGrammarNode::gkRule:
    case TzsGrammarNode::gkEol:
    case TzsGrammarNode::gkSequence:
    case TzsGrammarNode::gkReference:
      break;
  }

  const int start = FParser.Position();
  const size_t startLine = run.Lines.size();
  bool matched = true;
  if (e->Kind == TzsGrammarNode::gkRule) {
    // The throw skips the decrement below, which does no harm because the run is abandoned as a
    // whole.
    if (++run.Depth > kMaxRuleDepth) throw TNestingError{start};
  } else if (e->Kind == TzsGrammarNode::gkEol) {
    matched = FParser.GetEOL();
  } else if (e->Kind == TzsGrammarNode::gkReference) {
    if (!e->Target) throw Exception(zsMessage(TzsMessage::SInvalidLanguage));
    matched = Match(e->Target, run);
  }
  if (matched) {
    // The children of a non-rule element are what must follow it. Its node is therefore closed
    // before they are matched and holds only what the element itself produced, such as the lines
    // of a reference's target. A rule's node is added after its children and encloses their lines.
    if (e->Kind != TzsGrammarNode::gkRule && !e->Node.isEmpty()) WrapNode(e->Node, start, startLine, run);
    if (e->HasAdd) EmitToken(e->Add, e->AddText, run);
    if (!MatchChildren(e, run)) matched = false;
  }
  if (!matched) {
    if (e->HasErr) RecordError(e, start, run);
    FParser.SetPosition(start);
  }
  if (e->Kind == TzsGrammarNode::gkRule) {
    --run.Depth;
    if (!e->Node.isEmpty()) {
      // A failed rule takes back what it emitted; a used-units rule
      // includes the units it named in either case.
      if (matched || e->Node == kUsesNode) {
        WrapNode(e->Node, start, startLine, run);
      } else {
        run.Lines.resize(startLine);
      }
    }
  }
  return matched;
}

// Reads one token of the wanted kind, compares it with the fixed text if the element has one, then
// matches the children as the continuation. An empty token counts as no match. On failure the
// lexer returns to the position before the token.
bool TzsILParser::MatchTerminal(const TzsGrammarNode* e, TRun& run)
{
  const int start = FParser.Position();
  // Taken before the token is read, so that a node wrapped around a gkVLString also encloses the
  // lines EmitGetCall adds.
  const size_t startLine = run.Lines.size();
  QStringView view;  // a token still inside the lexer's text
  QString token;
  switch (e->Kind) {
    case TzsGrammarNode::gkChar:
      if (!e->NoSkip) FParser.SkipSpaces();
      view = FParser.CharView();
      break;
    case TzsGrammarNode::gkKeyword:
      view = FParser.WordView();
      break;
    case TzsGrammarNode::gkIdent:
      view = FParser.IdentView();
      break;
    case TzsGrammarNode::gkNumber:
      token = FParser.GetNumber();
      view = token;
      break;
    case TzsGrammarNode::gkString:
      token = FParser.GetString();
      view = token;
      break;
    default:  // gkVLString
      token = FParser.GetVLString();
      view = token;
      EmitGetCall(token, run);
      break;
  }
  bool matched = !view.isEmpty() &&
                 (!e->HasText || (FParser.CaseSensitive() ? view == e->Text
                                                          : view.compare(e->Text, Qt::CaseInsensitive) == 0));
  if (matched) {
    if (!e->Node.isEmpty()) WrapNode(e->Node, start, startLine, run);
    if (e->HasAdd)
      EmitToken(e->Add, e->HasAddText ? e->AddText : token.isNull() ? view.toString() : token, run);
    if (!MatchChildren(e, run)) matched = false;
  }
  if (!matched) {
    if (e->HasErr) RecordError(e, start, run);
    FParser.SetPosition(start);
  }
  return matched;
}

// Repeats the children, with e->Text as separator if there is one. For "a, b" with a comma
// separator, run 1 takes a and the comma, run 2 takes b, finds no comma, steps back to just after
// b and ends the loop.
bool TzsILParser::MatchLoop(const TzsGrammarNode* e, TRun& run)
{
  const int start = FParser.Position();
  int runs = 0;
  bool lastRunMatched = false;
  for (;;) {
    const int runStart = FParser.Position();
    ++runs;
    if (!MatchChildren(e, run)) break;
    lastRunMatched = true;
    if (e->HasText) {
      const int afterChildren = FParser.Position();
      FParser.SkipSpaces();
      if (FParser.CharView() != e->Text) {
        FParser.SetPosition(afterChildren);
        break;
      }
    }
    // A run that consumed nothing would match again without end, so the loop stops here and counts
    // as matched.
    if (FParser.Position() == runStart) break;
    lastRunMatched = false;
  }
  // The counter includes the run that failed, so more than one means that at least the first run
  // was completed. The error which ended the last run may then be only the normal end of the list,
  // and is dropped if the grammar says so.
  if (runs > 1) {
    if (e->DropErrors || run.ErrorTerm) {
      run.HasError = false;
      run.ErrorMsg.clear();
      run.ErrorPos.clear();
      run.ErrorTerm = false;
    }
    return true;
  }
  if (lastRunMatched) return true;
  FParser.SetPosition(start);
  // Reached only when the very first run failed; a plain loop needs at least one run, an optional
  // one does not.
  return e->Kind == TzsGrammarNode::gkOptionalLoop;
}

void TzsILParser::RecordError(const TzsGrammarNode* e, int start, TRun& run)
{
  // The first error is kept. Outer elements fail after inner ones, so their more general messages
  // do not replace the one nearest to the cause.
  if (run.HasError) return;
  run.HasError = true;
  run.ErrorMsg = e->ErrMessage;
  run.ErrorPos = PositionAfterBlanks(start);
  run.ErrorTerm = e->Term;
}

QString TzsILParser::PositionText(int position) const
{
  const TzsPoint pt = FParser.PositionToPoint(position);
  return QString::number(pt.Y) + QLatin1Char(':') + QString::number(pt.X);
}

// Moves the lexer to skip the blanks and then puts it back, so that an error points at the
// offending token and not at the space before it.
QString TzsILParser::PositionAfterBlanks(int position)
{
  const int current = FParser.Position();
  FParser.SetPosition(position);
  FParser.SkipSpaces();
  const int after = FParser.Position();
  FParser.SetPosition(current);
  return PositionText(after);
}

void TzsILParser::WrapNode(const QString& node, int start, size_t startLine, TRun& run)
{
  if (node == kUsesNode) {
    ProcessUnits(startLine, run);
    return;
  }
  const int current = FParser.Position();
  FParser.SetPosition(start);
  FParser.SkipSpaces();
  const int pos = FParser.Position();
  FParser.SetPosition(current);
  // The opening line goes in front of everything emitted since startLine and the closing line
  // after it, which nests the lines without moving them to another list.
  run.Lines.insert(run.Lines.begin() + qsizetype(startLine),
                   TLine{TLine::lkOpen, pos, node == kExprNode ? current : 0, node, QString()});
  run.Lines.push_back(TLine{TLine::lkClose, 0, 0, node, QString()});
}

void TzsILParser::EmitToken(const QString& name, const QString& text, TRun& run)
{
  run.Lines.push_back(TLine{TLine::lkToken, FParser.Position(), 0, name, text});
}

// An embedded report expression becomes a call of Get with the expression's
// text as its string argument.
void TzsILParser::EmitGetCall(const QString& expression, TRun& run)
{
  static const QString dsgn = QStringLiteral("dsgn");
  static const QString node = QStringLiteral("node");
  static const QString get = QStringLiteral("Get");
  static const QString string = QStringLiteral("string");
  const int pos = FParser.Position();
  run.Lines.push_back(TLine{TLine::lkOpen, pos, 0, dsgn, QString()});
  run.Lines.push_back(TLine{TLine::lkToken, pos, 0, node, get});
  run.Lines.push_back(TLine{TLine::lkOpen, pos, 0, kExprNode, QString()});
  // For the expression Total the lines read dsgn, node "Get", expr, string "'Total'". Escaping for
  // XML is left to BuildDocument, as for other tokens.
  run.Lines.push_back(
      TLine{TLine::lkToken, pos, 0, string, QLatin1Char('\'') + expression + QLatin1Char('\'')});
  run.Lines.push_back(TLine{TLine::lkClose, 0, 0, kExprNode, QString()});
  run.Lines.push_back(TLine{TLine::lkClose, 0, 0, dsgn, QString()});
}

void TzsILParser::ProcessUnits(size_t startLine, TRun& run)
{
  // The file tokens are taken from the last; each unit goes in at the
  // insertion point, so the units of one clause stand in reverse order.
  size_t insertAt = startLine;
  // Lines before insertAt are finished units. Moving it past each inserted block keeps the loop
  // from consuming them, and it ends when the clause's own lines are used up.
  while (run.Lines.size() > insertAt) {
    const TLine last = std::move(run.Lines.back());
    run.Lines.pop_back();
    if (last.Kind != TLine::lkToken) continue;
    QString name = last.Text;
    if (name.size() >= 2 && name.startsWith(QLatin1Char('\'')) && name.endsWith(QLatin1Char('\'')))
      name = name.mid(1, name.size() - 2);
    insertAt += IncludeUnit(name, insertAt, run);
  }
}

// Inserts the unit's lines at insertAt and returns how many there are, 0 for a unit already used.
// ProcessUnits relies on this count to move its insertion point.
size_t TzsILParser::IncludeUnit(const QString& unitName, size_t insertAt, TRun& run)
{
  for (const QString& used : FUsesList)
    if (used.compare(unitName, Qt::CaseInsensitive) == 0) return 0;
  // Listed before the unit is parsed and handed on to its parser, so units that use each other in
  // a circle end at the second mention.
  FUsesList.append(unitName);

  QString text;
  if (!FProgram || !FProgram->GetUnit(unitName, text)) text = LoadUnitText(unitName);

  std::vector<TLine> lines;
  lines.push_back(TLine{TLine::lkRawOpen, 0, 0, kUsesNode,
                        QStringLiteral("unit=\"") + zsXMLEscape(unitName) + QLatin1Char('"')});
  if (!text.isEmpty()) {
    if (FUnitDepth >= kMaxUnitDepth) {
      if (!run.HasError) {
        run.HasError = true;
        run.ErrorMsg = UnitNestingMessage();
        run.ErrorPos = PositionText(FParser.Position());
        run.ErrorTerm = false;
      }
    } else {
      TzsILParser unit(FProgram);
      unit.FScript = FScript;
      unit.FUnitName = unitName;
      unit.FUnitDepth = FUnitDepth + 1;
      unit.FBaseRuleDepth = run.Depth;
      unit.SelectLanguage(FLangName);
      unit.FUsesList = FUsesList;
      if (unit.MakeILScript(text)) {
        // Takes over the names the unit included itself, so that a later clause does not bring
        // them in again.
        FUsesList = unit.FUsesList;
        AppendItemLines(unit.ILScript()->Root(), lines);
      } else {
        // Unlike RecordError this replaces an error already recorded. With ErrorTerm off, an
        // enclosing loop clears it only if it has DropErrors.
        run.HasError = true;
        run.ErrorTerm = false;
        if (FProgram) {
          run.ErrorMsg = FProgram->ErrorMsg();
          run.ErrorPos = FProgram->ErrorPos();
          // The innermost failing unit reports first, and the outer ones leave its name in place.
          if (FProgram->ErrorUnit().isEmpty()) FProgram->SetErrorUnit(unitName);
        }
      }
    }
  }
  lines.push_back(TLine{TLine::lkClose, 0, 0, kUsesNode, QString()});
  run.Lines.insert(run.Lines.begin() + qsizetype(insertAt), std::make_move_iterator(lines.begin()),
                   std::make_move_iterator(lines.end()));
  return lines.size();
}

// Tries the include folders in order and takes the first that has the file; an empty entry stands
// for the name as given. If none has it, the last path tried is still passed to LoadFileBytes.
QString TzsILParser::LoadUnitText(const QString& unitName)
{
  const QString fileName = NormalizePathDelimiters(unitName);
  QString candidate = fileName;
  if (!IsAbsolutePath(fileName) && FProgram) {
    for (const QString& folder : FProgram->IncludePath()) {
      candidate = folder.isEmpty() ? fileName
                                   : IncludeTrailingPathDelimiter(NormalizePathDelimiters(folder)) + fileName;
      if (FileExists(candidate)) break;
    }
  }
  return DecodeUnitText(LoadFileBytes(candidate));
}

// Flattens a finished unit tree back into lines. The attribute text is copied unchanged, because
// it is already escaped and its positions refer to the unit's text, which this parser's lexer does
// not hold.
void TzsILParser::AppendItemLines(const TzsXMLItem* item, std::vector<TLine>& lines)
{
  if (item->Count() == 0) {
    lines.push_back(TLine{TLine::lkRawEmpty, 0, 0, item->Name(), item->Text()});
    return;
  }
  lines.push_back(TLine{TLine::lkRawOpen, 0, 0, item->Name(), item->Text()});
  for (int i = 0; i < item->Count(); ++i)
    AppendItemLines(item->Items(i), lines);
  lines.push_back(TLine{TLine::lkClose, 0, 0, item->Name(), QString()});
}

void TzsILParser::AppendPosition(QString& out, int position) const
{
  const TzsPoint pt = FParser.PositionToPoint(position);
  // Two 32-bit numbers of up to 10 digits and a colon take 21 places at most.
  char16_t digits[24];
  int n = 0;
  for (unsigned value : {unsigned(pt.X), unsigned(pt.Y)}) {
    if (n) digits[n++] = ':';
    do {
      digits[n++] = char16_t('0' + value % 10);
      value /= 10;
    } while (value);
  }
  // Written backwards: column, colon, line.
  for (int i = n - 1; i >= 0; --i)
    out.append(QChar(digits[i]));
}

void TzsILParser::BuildDocument(TRun& run)
{
  TzsXMLItem* root = FILScript->Root();
  root->SetName(QStringLiteral("program"));
  // The stack of items still open; a new item becomes a child of the last one. The root is not
  // popped, so there is a parent for each line.
  std::vector<TzsXMLItem*> open{root};
  for (TLine& line : run.Lines) {
    if (line.Kind == TLine::lkClose) {
      if (open.size() > 1) open.pop_back();
      continue;
    }
    TzsXMLItem* item = open.back()->Add();
    item->SetName(line.Name);
    if (line.Kind == TLine::lkRawOpen || line.Kind == TLine::lkRawEmpty) {
      item->SetText(line.Text);
    } else {
      QString attrs;
      if (line.Kind == TLine::lkToken) {
        const QString text = zsXMLEscape(line.Text);
        attrs.reserve(text.size() + 32);
        attrs.append(QLatin1String("text=\""));
        attrs.append(text);
        attrs.append(QLatin1String("\" pos=\""));
      } else {
        attrs.reserve(32);
        attrs.append(QLatin1String("pos=\""));
      }
      AppendPosition(attrs, line.Pos);
      attrs.append(QLatin1Char('"'));
      if (line.Pos1 > 0) {
        attrs.append(QLatin1String(" pos1=\""));
        AppendPosition(attrs, line.Pos1);
        attrs.append(QLatin1Char('"'));
      }
      item->SetText(attrs);
    }
    if (line.Kind == TLine::lkOpen || line.Kind == TLine::lkRawOpen) open.push_back(item);
  }
  // The types item comes last under the root, after the program's own items. In a used unit it is
  // part of the tree that AppendItemLines copies.
  TzsXMLItem* types = root->Add();
  if (FGrammar && FGrammar->Types())
    types->Assign(FGrammar->Types());
  else
    types->SetName(QStringLiteral("types"));
}

}  // namespace velmora
