// The grammar-driven parser: selects a dialect (loads its grammar and sets up
// the lexer), runs the grammar's rules over a script text with a recursive,
// backtracking matcher that emits the intermediate program form as rules
// succeed, pulls in used units and reports the first syntax error with its
// position. The intermediate form is one XML document for all dialects.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Object.h"
#include "script/zs_lexer.h"
#include "script/zs_xml.h"

namespace velmora {

class TzsGrammar;
struct TzsGrammarNode;
class TzsScript;

// What a compile needs of the script being compiled: the error fields it
// fills and the sources of used units.
class TzsCompileHost {
 public:
  virtual ~TzsCompileHost();

  virtual QString ErrorMsg() const = 0;
  virtual void SetErrorMsg(const QString& value) = 0;
  virtual QString ErrorPos() const = 0;
  virtual void SetErrorPos(const QString& value) = 0;
  virtual QString ErrorUnit() const = 0;
  virtual void SetErrorUnit(const QString& value) = 0;
  // Identifiers may contain the character codes 128 to 255.
  virtual bool ExtendedCharset() const = 0;
  // The host's unit supplier: true when it has one (then `text` is the
  // unit's source, possibly empty); false to search the include path.
  virtual bool GetUnit(const QString& unitName, QString& text) = 0;
  // Folders searched for used units, in order; an empty entry is the
  // current folder.
  virtual QStringList IncludePath() const = 0;
};

// A plain compile host with fields for the errors and an optional unit
// supplier, for compiles outside a script (syntax checks, tools, tests).
class TzsCompileState : public TzsCompileHost {
 public:
  using TGetUnitEvent = std::function<void(const QString& unitName, QString& text)>;

  QString ErrorMsg() const override { return FErrorMsg; }
  void SetErrorMsg(const QString& value) override { FErrorMsg = value; }
  QString ErrorPos() const override { return FErrorPos; }
  void SetErrorPos(const QString& value) override { FErrorPos = value; }
  QString ErrorUnit() const override { return FErrorUnit; }
  void SetErrorUnit(const QString& value) override { FErrorUnit = value; }
  bool ExtendedCharset() const override { return FExtendedCharset; }
  void SetExtendedCharset(bool value) { FExtendedCharset = value; }
  bool GetUnit(const QString& unitName, QString& text) override;
  QStringList IncludePath() const override { return FIncludePath; }
  void SetIncludePath(const QStringList& value) { FIncludePath = value; }
  void SetOnGetUnit(TGetUnitEvent handler) { FOnGetUnit = std::move(handler); }

 private:
  QString FErrorMsg;
  QString FErrorPos;
  QString FErrorUnit;
  bool FExtendedCharset = false;
  QStringList FIncludePath{QString()};
  TGetUnitEvent FOnGetUnit;
};

class TzsILParser : public TObject {
  VELMORA_CLASS(TzsILParser, TObject)

 public:
  // The matcher's recursion through grammar rules is bounded: about four
  // rules make one level of statement or expression nesting, so this allows
  // some 250 nested levels. Deeper input is a syntax error.
  static constexpr int kMaxRuleDepth = 1000;
  // Used units including further units, at most this deep.
  static constexpr int kMaxUnitDepth = 32;

  TzsILParser() = delete;
  // Compiles for a host that receives the errors and supplies units.
  explicit TzsILParser(TzsCompileHost* AProgram);
  // Compiles for a script: its error fields, ExtendedCharset, OnGetUnit and
  // IncludePath serve as the host.
  explicit TzsILParser(TzsScript* AProgram);
  ~TzsILParser() override;

  // Loads the dialect's grammar and sets up the lexer; an unknown name
  // raises Exception with SLangNotFound.
  void SelectLanguage(const QString& LangName);
  // Parses `Text` into the intermediate form; true when there was no error.
  // The error message and position (empty on success) go to the host.
  bool MakeILScript(const QString& Text);

  TzsXMLDocument* ILScript() const { return FILScript.get(); }
  const QString& LangName() const { return FLangName; }
  bool NeedDeclareVars() const { return FNeedDeclareVars; }
  // The selected grammar's document (empty before SelectLanguage).
  const TzsXMLDocument* Grammar() const;
  TzsParser& Parser() { return FParser; }
  // The script being compiled, when the parser was made for one.
  TzsScript* Program() const { return FScript; }
  const QString& UnitName() const { return FUnitName; }
  // Names of the units already included in this compile.
  const QStringList& UsesList() const { return FUsesList; }

 private:
  struct TLine;
  struct TRun;

  bool Match(const TzsGrammarNode* e, TRun& run);
  [[gnu::noinline]] bool MatchTerminal(const TzsGrammarNode* e, TRun& run);
  bool MatchChildren(const TzsGrammarNode* e, TRun& run);
  bool MatchLoop(const TzsGrammarNode* e, TRun& run);
  void RecordError(const TzsGrammarNode* e, int start, TRun& run);
  void WrapNode(const QString& node, int start, size_t startLine, TRun& run);
  void EmitToken(const QString& name, const QString& text, TRun& run);
  void EmitGetCall(const QString& expression, TRun& run);
  QString PositionText(int position) const;
  QString PositionAfterBlanks(int position);
  void ProcessUnits(size_t startLine, TRun& run);
  size_t IncludeUnit(const QString& unitName, size_t insertAt, TRun& run);
  QString LoadUnitText(const QString& unitName);
  void BuildDocument(TRun& run);
  static void AppendItemLines(const TzsXMLItem* item, std::vector<TLine>& lines);
  void AppendPosition(QString& out, int position) const;

  QString FErrorPos;
  std::shared_ptr<const TzsGrammar> FGrammar;
  std::unique_ptr<TzsXMLDocument> FILScript;
  QString FLangName;
  bool FNeedDeclareVars = true;
  TzsParser FParser;
  TzsCompileHost* FProgram;
  TzsScript* FScript = nullptr;
  std::unique_ptr<TzsCompileHost> FScriptHost;  // the host made for FScript
  QString FUnitName;
  QStringList FUsesList;
  // Nesting already used by the including parsers (units parse inside the
  // matcher of the text that uses them).
  int FBaseRuleDepth = 0;
  int FUnitDepth = 0;
};

}  // namespace velmora
