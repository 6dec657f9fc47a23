/*
 * Compiles short scripts and sample files in four script languages and checks the element tree,
 * error messages and positions that come out. Most tests hand a text to CompileIL and then look at
 * the result in one of two ways: as the compact text of Outline, matched by fragments, or as
 * elements picked with FindElement and CountElements, whose properties are compared. Tests about
 * language choice, home-made grammars and a host script drive TzsILParser directly, where
 * SelectLanguage has to come before MakeILScript. Used units reach the compiler either through an
 * include path or through a callback set on the compile state.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ScriptTestSupport.h"
#include "script/zs_iinterpreter.h"
#include "support/TestSupport.h"

namespace velmora::test {
namespace {

// The same folder serves as the source of the samples and as their include path, so units a sample
// names are found beside it.
QString SamplesDir()
{
  return testDirPath(QStringLiteral("samples"));
}

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. When
// the file cannot be opened, the failure is recorded and an empty script goes on to the compiler.
QString ReadSample(const QString& name)
{
  // The file is opened without the Text flag, so CR LF pairs arrive unchanged and the tests work
  // on the line ends that are really in the sample.
  QFile file(SamplesDir() + QLatin1Char('/') + name);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
  return QString::fromUtf8(file.readAll());
}

// Callers read the result after the local state is gone, so nothing in ILResult may refer back to
// the state.
ILResult CompileSample(const char* language, const char* file)
{
  TzsCompileState state;
  state.SetIncludePath({SamplesDir()});
  return CompileIL(QString::fromLatin1(language), ReadSample(QString::fromLatin1(file)), &state);
}

QString OutlineOf(const ILResult& result)
{
  return Outline(result.Document->Root());
}

// One sample with its language. Fragments are matched as plain substrings of the outline, so their
// order in the list is free, but spaces and brackets have to agree exactly with what Outline
// writes.
struct SampleCase {
  const char* Language;
  const char* File;
  std::vector<const char*> Fragments;  // parts of the outline that must be there
};

class Samples : public ::testing::TestWithParam<SampleCase> {};

// Checks a sample in three passes: the expected fragments in the outline, then the positions on
// the elements of the tree, and last the written XML.
TEST_P(Samples, ParseIntoTheIntermediateForm)
{
  const SampleCase& c = GetParam();
  const ILResult result = CompileSample(c.Language, c.File);
  // Stops the test here on a compile error, because the checks below read the root's children and
  // need a filled document.
  ASSERT_TRUE(result.Ok) << qPrintable(result.ErrorMsg) << " at " << qPrintable(result.ErrorPos);
  EXPECT_TRUE(result.ErrorMsg.isEmpty());
  EXPECT_TRUE(result.ErrorPos.isEmpty());
  const TzsXMLItem* root = result.Document->Root();
  EXPECT_EQ(root->Name(), QStringLiteral("program"));
  ASSERT_GT(root->Count(), 0);
  // The types element comes last under the root, after what the script itself produced.
  EXPECT_EQ(root->Items(root->Count() - 1)->Name(), QStringLiteral("types"));
  const QString outline = OutlineOf(result);
  for (const char* fragment : c.Fragments)
    EXPECT_TRUE(outline.contains(QString::fromUtf8(fragment))) << fragment << "\n" << qPrintable(outline);

  // Every construct carries its position; expressions also their end.
  EXPECT_EQ(CountElements(root, QStringLiteral("expr")) > 0, true);
  // Walks the tree with an explicit stack instead of recursion. The order of visits does not
  // matter, since each element is checked on its own and against its parent only.
  std::vector<const TzsXMLItem*> pending{root};
  while (!pending.empty()) {
    const TzsXMLItem* item = pending.back();
    pending.pop_back();
    // The argument of an embedded report expression has no end position.
    const bool getArgument = item->Parent() && item->Parent()->Count() > 0 &&
                             item->Parent()->Items(0)->Prop(QStringLiteral("text")) == QLatin1String("Get");
    // The exemption looks at the parent's first child: in dsgn(node=Get expr(...)) the node has
    // the text Get, so the expr beside it may lack pos1.
    if (item->Name() == QLatin1String("expr") && !getArgument) {
      EXPECT_TRUE(item->PropExists(QStringLiteral("pos1"))) << qPrintable(item->Text());
    }
    // The test for root has to come first, as the later condition reads the parent's name and the
    // root is the one item here without a parent to rely on. Program, uses, types and the direct
    // children of types are exempt from having a position.
    if (item != root && item->Name() != QLatin1String("program") && item->Name() != QLatin1String("uses") &&
        item->Parent()->Name() != QLatin1String("types") && item->Name() != QLatin1String("types")) {
      EXPECT_TRUE(item->Prop(QStringLiteral("pos")).contains(QLatin1Char(':'))) << qPrintable(item->Name());
    }
    for (int i = 0; i < item->Count(); ++i)
      pending.push_back(item->Items(i));
  }

  // The written form is well-formed XML and reads back to the same bytes.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("il.xml"));
  result.Document->SaveToFile(file);
  // On a machine without xmllint this step is skipped and the test can still pass. The comparison
  // of bytes below runs in either case.
  if (haveTool(QStringLiteral("xmllint"))) {
    const ToolResult lint = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
  }
  // Writing the document to a file must leave it unchanged, so serializing it once more gives the
  // bytes held in Xml.
  EXPECT_EQ(result.Document->SaveToBytes(), result.Xml);
}

// In a fragment, brackets hold an element's children and name=text shows a leaf. So "op==" is an
// op with the text "=", and "inverse=" is a leaf with empty text. The languages share one
// vocabulary: C++Script's repeatstmt carries inverse while the BasicScript one shown here does
// not, and "op=<>" stands for inequality in C++Script too.
INSTANTIATE_TEST_SUITE_P(
    Dialects, Samples,
    ::testing::Values(
        SampleCase{
            "PascalScript",
            "sample.pas",
            {"var(ident=a ident=b type=Integer)", "var(ident=s type=String init(expr(string='x'y')))",
             "procedure(name=Foo parameters(varparams var(ident=x type=Integer) var(ident=y type=Integer))",
             "expr(dsgn(node=y) op=* number=2 op=+ number=$1F)",
             "ifstmt(expr(dsgn(node=a) op=> number=0) thenstmt(callstmt(dsgn(node=Foo expr(dsgn(node=b)) "
             "expr(dsgn(node=a))))) elsestmt(assignstmt(dsgn(node=b) expr(op=unminus dsgn(node=a)))))",
             "forstmt(ident=a expr(number=1) expr(number=10)",
             "op=+ dsgn(node=Get expr(string='Data.\"Field\"'))",
             "caseselector(set(expr(number=2) expr(number=3) range=. expr(number=5)))",
             "with(dsgn(node=Memo1) assignstmt(dsgn(node=Text) expr(string='x')))", "expr(string='\r\nz')"}},
        SampleCase{
            "C++Script",
            "sample.cpp",
            {"uses(program(var(type=int ident=u1) compoundstmt))", "const(ident=MAX expr(number=10))",
             "var(type=int ident=a ident=b array(dim(expr(number=3))) init(expr(number=5)))",
             "function(type=int name=Add parameters(var(type=int ident=x) var(type=int varparam=& ident=y)) "
             "compoundstmt(return(expr(dsgn(node=x) op=+ dsgn(node=y)))))",
             "assignstmt(dsgn(node=a) modificator=+ expr(number=2))", "callstmt(dsgn(node=a) modificator=+)",
             "expr(dsgn(node=a) op== number=3 op=and dsgn(node=b) op=<> number=4)",
             "elsestmt(assignstmt(dsgn(node=a) expr(op=not dsgn(node=a))))", "cppforstmt(compoundstmt(",
             "assignstmt(dsgn(node=b node=[ expr(dsgn(node=a))) expr(string='sAt'))",
             "repeatstmt(callstmt(dsgn(node=a) modificator=-) expr(dsgn(node=a) op=> number=0) inverse=)",
             "init(expr(new(dsgn(node=TObject))))", "delete(dsgn(node=o))",
             "trystmt(compoundstmt(assignstmt(dsgn(node=a) expr(number=1))) finallystmt("}},
        SampleCase{
            "JScript",
            "sample.js",
            {"program(compoundstmt(var(ident=a init(expr(number=1))) var(ident=b)",
             "function(name=f parameters(var(ident=x) var(varparam=& ident=y))",
             "thenstmt(assignstmt(dsgn(node=b) expr(dsgn(node=f expr(dsgn(node=a)) expr(dsgn(node=b))))))",
             "whilestmt(expr(dsgn(node=a) op=< number=10) callstmt(dsgn(node=a) modificator=+))",
             "cppforstmt(var(ident=i init(expr(number=0)))",
             "with(dsgn(node=Memo1) assignstmt(dsgn(node=Text) expr(string='q')))",
             "uses(program(compoundstmt(var(ident=u init(expr(number=1))))))"}},
        SampleCase{
            "BasicScript",
            "sample.vb",
            {"program(compoundstmt(uses(program(compoundstmt(var(ident=u))))",
             "var(ident=a type=Integer) var(ident=s init(expr(string='x\"y')))",
             "procedure(name=Foo parameters(varparams var(ident=x) var(ident=y)) compoundstmt(assignstmt("
             "dsgn(node=x) expr(dsgn(node=y) op=strcat string='z'))) exit)",
             "return(expr(dsgn(node=n) op=div number=2))",
             "elsestmt(ifstmt(expr(dsgn(node=a) op== number=1) thenstmt(",
             "vbforstmt(ident=a expr(number=1) expr(number=10) expr(number=2) compoundstmt(callstmt(dsgn("
             "node=Foo expr(dsgn(node=a)) expr(number=3)))))",
             "casestmt(expr(dsgn(node=a)) caseselector(set(expr(number=1))",
             "repeatstmt(compoundstmt(assignstmt(dsgn(node=a) expr(dsgn(node=a) op=- number=1))) "
             "expr(dsgn(node=a) op== number=0))",
             "trystmt(compoundstmt(assignstmt(dsgn(node=a) expr(number=1))) exceptstmt("}}));

// A script from a file with Unix or old Mac line ends compiles to the same
// intermediate form as the same script with CR LF.
TEST(ILParser, LineEndsOfEveryKindGiveTheSameProgram)
{
  for (const char* sample : {"sample.vb", "sample.pas", "sample.js"}) {
    SCOPED_TRACE(sample);
    // Picks the language from the file extension; a name that ends in neither .vb nor .pas is
    // taken as JScript, so a new sample of another kind needs its own branch.
    const char* language = QByteArray(sample).endsWith(".vb")    ? "BasicScript"
                           : QByteArray(sample).endsWith(".pas") ? "PascalScript"
                                                                 : "JScript";
    QString text = ReadSample(QString::fromLatin1(sample));
    // Brings the text down to bare LF first, whatever the sample holds. Without this, turning LF
    // into CR LF below would make CR CR LF out of a line that already ended in CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // One state serves the three compilations in turn. Units included by the first run must be
    // included again in the next ones, or the outlines would differ.
    TzsCompileState state;
    state.SetIncludePath({SamplesDir()});
    const ILResult lf = CompileIL(QString::fromLatin1(language), text, &state);
    QString crlfText = text;
    crlfText.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const ILResult crlf = CompileIL(QString::fromLatin1(language), crlfText, &state);
    QString crText = text;
    crText.replace(QStringLiteral("\n"), QStringLiteral("\r"));
    const ILResult cr = CompileIL(QString::fromLatin1(language), crText, &state);
    ASSERT_TRUE(lf.Ok && crlf.Ok && cr.Ok) << qPrintable(lf.ErrorMsg + crlf.ErrorMsg + cr.ErrorMsg);
    // Positions are line:column, so the three forms agree except where a
    // string literal holds a line end.
    EXPECT_EQ(OutlineOf(lf), OutlineOf(crlf));
    // LF was just found equal to CR LF, so this second comparison ties the three forms together.
    EXPECT_EQ(OutlineOf(cr), OutlineOf(crlf));
    // The outline leaves positions out, so they are compared separately on an assignment. A lone
    // CR has to count as a full line end, or the line numbers would fall behind.
    const TzsXMLItem* lfAssign = FindElement(lf.Document->Root(), QStringLiteral("assignstmt"));
    const TzsXMLItem* crAssign = FindElement(cr.Document->Root(), QStringLiteral("assignstmt"));
    ASSERT_TRUE(lfAssign && crAssign);
    EXPECT_EQ(lfAssign->Prop(QStringLiteral("pos")), crAssign->Prop(QStringLiteral("pos")));
  }
}

TEST(ILParser, EmptyPascalProgram)
{
  const ILResult result = CompileIL(QStringLiteral("PascalScript"), QStringLiteral("begin end."));
  ASSERT_TRUE(result.Ok);
  const TzsXMLItem* root = result.Document->Root();
  // Even an empty program has two children: the compoundstmt for begin and end, and the types
  // element.
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->Items(0)->Name(), QStringLiteral("compoundstmt"));
  EXPECT_EQ(root->Items(0)->Count(), 0);
  EXPECT_EQ(root->Items(0)->Prop(QStringLiteral("pos")), QStringLiteral("1:1"));
  EXPECT_EQ(root->Items(1)->Name(), QStringLiteral("types"));
  // Pins the exact serialized form: no line breaks or indentation between elements, and elements
  // without children are closed in place.
  EXPECT_EQ(result.Xml,
            QByteArray("<?xml version=\"1.0\"?><program><compoundstmt pos=\"1:1\"/><types/></program>"));
}

// Shows that constructs and tokens measure positions differently. In the second line x is at
// column 3, 12 takes columns 8 and 9, y is at 13 and the semicolon at 14.
TEST(ILParser, PositionsOfConstructsAndTokens)
{
  const ILResult result =
      CompileIL(QStringLiteral("PascalScript"), QStringLiteral("begin\r\n  x := 12 + y;\r\nend."));
  ASSERT_TRUE(result.Ok);
  const TzsXMLItem* assign = FindElement(result.Document->Root(), QStringLiteral("assignstmt"));
  ASSERT_NE(assign, nullptr);
  EXPECT_EQ(assign->Prop(QStringLiteral("pos")), QStringLiteral("2:3"));
  const TzsXMLItem* expr = FindElement(assign, QStringLiteral("expr"));
  EXPECT_EQ(expr->Prop(QStringLiteral("pos")), QStringLiteral("2:8"));
  // pos1 is the column just behind the expression: y is at 13, so the end is 14.
  EXPECT_EQ(expr->Prop(QStringLiteral("pos1")), QStringLiteral("2:14"));
  const TzsXMLItem* number = FindElement(expr, QStringLiteral("number"));
  // A token's pos is where it ends, not where it starts: 12 fills columns 8 and 9, which gives 10,
  // while the expr around it starts at 8.
  EXPECT_EQ(number->Prop(QStringLiteral("pos")), QStringLiteral("2:10"));
}

// One faulty script with the exact message and the line:column expected for it. Text is UTF-16 so
// that QString::fromUtf16 can take it directly.
struct ErrorCase {
  const char* Language;
  const char16_t* Text;
  const char* Message;
  const char* Position;
};

class SyntaxErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SyntaxErrors, ReportFirstErrorWithPosition)
{
  const ErrorCase& c = GetParam();
  const ILResult result = CompileIL(QString::fromLatin1(c.Language), QString::fromUtf16(c.Text));
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.ErrorMsg, QString::fromUtf8(c.Message));
  EXPECT_EQ(result.ErrorPos, QString::fromLatin1(c.Position));
  // After a syntax error the document still exists but its root is empty, so a caller never sees a
  // half-built tree in these cases.
  EXPECT_EQ(result.Document->Root()->Count(), 0);
}

// Positions point at the token that did not fit, counted from 1. In "  if a b then c;" the b is at
// column 8, where THEN was wanted. When the text runs out, the position is one behind its end:
// "begin end" has 9 characters, so the missing dot is reported at 1:10. An unclosed comment
// swallows the rest and is noticed at the end in the same way, whereas an unclosed string is
// reported at its opening quote.
INSTANTIATE_TEST_SUITE_P(
    Dialects, SyntaxErrors,
    ::testing::Values(ErrorCase{"PascalScript", u"begin\r\n  if a b then c;\r\nend.", "'THEN' expected",
                                "2:8"},
                      ErrorCase{"PascalScript", u"begin\r\n  a := ;\r\nend.", "Expression expected", "2:8"},
                      ErrorCase{"PascalScript", u"begin a := 'open\r\nend.", "Expression expected", "1:12"},
                      ErrorCase{"PascalScript", u"begin a := 1 { open comment end.", "';' expected", "1:33"},
                      ErrorCase{"PascalScript", u"begin end", "'.' expected", "1:10"},
                      ErrorCase{"PascalScript", u"var a: ; begin end.", "Identifier expected", "1:8"},
                      ErrorCase{"PascalScript", u"begin a := <x; end.", "'>' expected", "1:20"},
                      ErrorCase{"PascalScript", u"begin a := #99999999999; end.",
                                "'99999999999' is not a valid integer value", "1:12"},
                      ErrorCase{"C++Script", u"{ a = \"open\r\n; }", "Expression expected", "1:7"},
                      ErrorCase{"C++Script", u"{ IF (a) b = 1; }", "';' expected", "1:10"},
                      ErrorCase{"C++Script", u"{ a = 1 }", "';' expected", "1:9"},
                      ErrorCase{"JScript", u"if (a { }", "')' expected", "1:7"},
                      ErrorCase{"JScript", u"function (a) {}", "Expression expected", "1:10"},
                      ErrorCase{"BasicScript", u"x = 1\r\nIf x Then\r\n  x = 2\r\n", "'END' expected", "4:1"},
                      ErrorCase{"BasicScript", u"x = 1 y\r\n", "End of line expected", "1:7"},
                      ErrorCase{"BasicScript", u"x = 1 y\n", "End of line expected", "1:7"}));

TEST(ILParser, KeywordCaseAndMemberNames)
{
  // Pascal keywords match in any case, yet after a dot the words End and Begin are taken as member
  // names and do not close or open a block.
  EXPECT_TRUE(CompileIL(QStringLiteral("PascalScript"), QStringLiteral("BeGiN a.End := a.Begin; eNd.")).Ok);
  // The counterpart of the error case with IF in capitals: in C++Script only the lower-case word
  // gives an ifstmt.
  const ILResult cpp = CompileIL(QStringLiteral("C++Script"), QStringLiteral("{ if (a) b = 1; }"));
  ASSERT_TRUE(cpp.Ok);
  EXPECT_NE(FindElement(cpp.Document->Root(), QStringLiteral("ifstmt")), nullptr);
}

TEST(ILParser, OperatorTexts)
{
  const ILResult basic = CompileIL(QStringLiteral("BasicScript"), QStringLiteral("a = b & c <> d\r\n"));
  ASSERT_TRUE(basic.Ok);
  // Operators and operands stay side by side in source order, with no grouping by precedence.
  // Whoever reads the tree has to apply precedence itself.
  EXPECT_TRUE(OutlineOf(basic).contains(QStringLiteral("op=strcat dsgn(node=c) op=<>")));
  for (const char* language : {"C++Script", "JScript"}) {
    // JScript takes statements at the top level, whereas the C++Script program needs its main
    // block in braces.
    const QString text = QString::fromLatin1(language) == QLatin1String("JScript")
                             ? QStringLiteral("a = b != c == d;")
                             : QStringLiteral("{ a = b != c == d; }");
    const ILResult result = CompileIL(QString::fromLatin1(language), text);
    ASSERT_TRUE(result.Ok) << language;
    // Both languages write "!=" and "==", but the tree holds "<>" and "=", the same texts the
    // Basic script above gives for inequality.
    EXPECT_TRUE(
        OutlineOf(result).contains(QStringLiteral("dsgn(node=b) op=<> dsgn(node=c) op== dsgn(node=d)")))
        << qPrintable(OutlineOf(result));
  }
}

// After the second branch comes else, which cannot start another selector. That failed attempt
// must only end the list of selectors and not be reported as an error of the script.
TEST(ILParser, CaseSelectorErrorIsDroppedByTheLoop)
{
  const ILResult result =
      CompileIL(QStringLiteral("PascalScript"),
                QStringLiteral("begin case a of 1: b := 1; 2, 3: b := 2; else b := 0; end; end."));
  ASSERT_TRUE(result.Ok) << qPrintable(result.ErrorMsg);
  const TzsXMLItem* caseStmt = FindElement(result.Document->Root(), QStringLiteral("casestmt"));
  ASSERT_NE(caseStmt, nullptr);
  // "2, 3:" is a single selector with two values, so the two labelled branches give 2 and not 3.
  EXPECT_EQ(CountElements(caseStmt, QStringLiteral("caseselector")), 2);
  // The else branch has no element of its own around it: its statement is simply the last child,
  // behind the selectors.
  EXPECT_EQ(caseStmt->Items(caseStmt->Count() - 1)->Name(), QStringLiteral("assignstmt"));
}

// The parser starts out with PascalScript, and the #language line in the text has to override that
// choice for each kind of line end.
TEST(ILParser, LanguageLineSelectsTheDialect)
{
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const QString text = QStringLiteral("#language BasicScript") + QLatin1String(end) +
                         QStringLiteral("Dim x") + QLatin1String(end) + QStringLiteral("x = 1") +
                         QLatin1String(end);
    TzsCompileState state;
    TzsILParser parser(&state);
    // Has to come before SelectLanguage, which looks the language up by name.
    RegisterDialects();
    parser.SelectLanguage(QStringLiteral("PascalScript"));
    ASSERT_TRUE(parser.MakeILScript(text))
        << qPrintable(state.ErrorMsg()) << " " << qPrintable(state.ErrorPos());
    EXPECT_EQ(parser.LangName(), QStringLiteral("BasicScript"));
    EXPECT_FALSE(parser.NeedDeclareVars());
    const TzsXMLItem* assign = FindElement(parser.ILScript()->Root(), QStringLiteral("assignstmt"));
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->Prop(QStringLiteral("pos")), QStringLiteral("3:1"));
  }
  TzsCompileState state;
  TzsILParser parser(&state);
  parser.SelectLanguage(QStringLiteral("PascalScript"));
  // An unknown language name raises an exception, unlike a syntax error, for which MakeILScript
  // returns false.
  EXPECT_THROW(parser.MakeILScript(QStringLiteral("#language Klingon\r\nbegin end.")), Exception);
}

TEST(ILParser, UnitsAreIncludedOnceInReverseClauseOrder)
{
  TzsCompileState state;
  // Collects the names in the order in which the compiler asks for them; the callback holds it by
  // reference.
  QStringList asked;
  state.SetOnGetUnit([&](const QString& unitName, QString& text) {
    asked << unitName;
    if (unitName == QLatin1String("a.pas"))
      text = QStringLiteral("uses 'c.pas'; var InA: Integer; begin end.");
    if (unitName == QLatin1String("b.pas")) text = QStringLiteral("var InB: Integer; begin end.");
    if (unitName == QLatin1String("c.pas")) text = QStringLiteral("var InC: Integer; begin end.");
  });
  const ILResult result = CompileIL(QStringLiteral("PascalScript"),
                                    QStringLiteral("uses 'a.pas', 'B.PAS', 'c.pas'; begin end."), &state);
  ASSERT_TRUE(result.Ok) << qPrintable(result.ErrorMsg);
  // The clause a, B, c is worked through from its end, so c.pas is asked for first. When a.pas
  // names c.pas again, no second request follows. Names reach the callback in the spelling of the
  // script, as B.PAS shows.
  EXPECT_EQ(asked, QStringList({QStringLiteral("c.pas"), QStringLiteral("B.PAS"), QStringLiteral("a.pas")}));
  const TzsXMLItem* root = result.Document->Root();
  EXPECT_EQ(CountElements(root, QStringLiteral("uses")), 3);
  ASSERT_EQ(root->Items(0)->Name(), QStringLiteral("uses"));
  EXPECT_EQ(root->Items(0)->Prop(QStringLiteral("unit")), QStringLiteral("c.pas"));
  EXPECT_EQ(root->Items(1)->Prop(QStringLiteral("unit")), QStringLiteral("B.PAS"));
  EXPECT_EQ(root->Items(2)->Prop(QStringLiteral("unit")), QStringLiteral("a.pas"));
  // c.pas is already included when a.pas names it: no second uses element.
  EXPECT_EQ(CountElements(root->Items(2), QStringLiteral("uses")), 1);
}

// The unit name holds a quote, an ampersand and angle brackets, which have a meaning in XML. It
// has to come back from the tree character by character.
TEST(ILParser, UnitNamesAreEscapedInTheIntermediateForm)
{
  TzsCompileState state;
  state.SetOnGetUnit([](const QString&, QString& text) { text = QStringLiteral("begin end."); });
  const ILResult result = CompileIL(QStringLiteral("PascalScript"),
                                    QStringLiteral("uses 'odd\"&<name>.pas'; begin end."), &state);
  ASSERT_TRUE(result.Ok);
  EXPECT_EQ(result.Document->Root()->Items(0)->Prop(QStringLiteral("unit")),
            QStringLiteral("odd\"&<name>.pas"));
}

// The main script has a single line, so position 2:8 can only belong to the unit's text. A caller
// needs ErrorUnit along with ErrorPos to find the right place.
TEST(ILParser, ErrorInsideAUnitNamesTheUnit)
{
  TzsCompileState state;
  state.SetOnGetUnit(
      [](const QString&, QString& text) { text = QStringLiteral("begin\r\n  x := ;\r\nend."); });
  const ILResult result =
      CompileIL(QStringLiteral("PascalScript"), QStringLiteral("uses 'bad.pas'; begin end."), &state);
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.ErrorMsg, QStringLiteral("Expression expected"));
  EXPECT_EQ(result.ErrorPos, QStringLiteral("2:8"));
  EXPECT_EQ(result.ErrorUnit, QStringLiteral("bad.pas"));
}

TEST(ILParser, UnitFilesFromTheIncludePath)
{
  QTemporaryDir dir;
  QFile unit(dir.filePath(QStringLiteral("lib.pas")));
  ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
  // The file starts with a UTF-8 byte order mark, which has to be skipped for var to be read as a
  // keyword. The é takes two bytes and shows that the rest is decoded as UTF-8.
  unit.write("\xEF\xBB\xBFvar Lib\xC3\xA9: Integer; begin end.");
  // Closing flushes the buffered bytes, so the compiler finds the full unit on disk.
  unit.close();
  TzsCompileState state;
  // The first folder does not exist, and the search has to carry on to the second one.
  state.SetIncludePath({QStringLiteral("/nonexistent-folder"), dir.path()});
  const ILResult result =
      CompileIL(QStringLiteral("PascalScript"), QStringLiteral("uses 'lib.pas'; begin end."), &state);
  ASSERT_TRUE(result.Ok) << qPrintable(result.ErrorMsg);
  EXPECT_TRUE(OutlineOf(result).contains(QString::fromUtf8("ident=Lib\xC3\xA9")));

  TzsCompileState missing;
  missing.SetIncludePath({dir.path()});
  // A unit that is found nowhere raises EFOpenError and gives no ILResult, unlike an error inside
  // a unit.
  EXPECT_THROW(
      CompileIL(QStringLiteral("PascalScript"), QStringLiteral("uses 'none.pas'; begin end."), &missing),
      EFOpenError);
}

TEST(ILParser, UndefinedRuleRaisesInvalidLanguage)
{
  RegisterDialects();
  // Registration accepts a grammar that refers to a rule it lacks. The gap shows only in
  // MakeILScript, once x has matched ident and the unknown rule is next.
  zsRegisterLanguage(
      QStringLiteral("@Broken"),
      QStringLiteral("<?xml version=\"1.0\"?><language text=\"@Broken\"><program><ident/><nosuchrule/>"
                     "</program></language>"));
  TzsCompileState state;
  TzsILParser parser(&state);
  // The name differs in case from the registered @Broken, so the lookup must ignore case.
  parser.SelectLanguage(QStringLiteral("@broken"));
  try {
    parser.MakeILScript(QStringLiteral("x"));
    // Reached only when nothing was thrown; without it the test would pass silently in that case.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Invalid language definition"));
  }
  // A rule that refers to itself before consuming anything ends at the
  // nesting bound instead of exhausting the stack.
  zsRegisterLanguage(QStringLiteral("@Loop"),
                     QStringLiteral("<?xml version=\"1.0\"?><language text=\"@Loop\"><program><program/>"
                                    "</program></language>"));
  parser.SelectLanguage(QStringLiteral("@Loop"));
  // Running into the nesting bound is an ordinary compile error: the call returns false and the
  // message is in the state. The same parser is used again here after the exception above.
  EXPECT_FALSE(parser.MakeILScript(QStringLiteral("x")));
  EXPECT_EQ(state.ErrorMsg(), QStringLiteral("Statements or expressions nested too deeply"));
  // A grammar without a program rule matches nothing and succeeds.
  zsRegisterLanguage(QStringLiteral("@Empty"),
                     QStringLiteral("<?xml version=\"1.0\"?><language text=\"@Empty\"/>"));
  parser.SelectLanguage(QStringLiteral("@Empty"));
  EXPECT_TRUE(parser.MakeILScript(QStringLiteral("anything")));
}

// The JScript program ends after the last statement that parses, and what follows is left unread.
// PascalScript differs, as it insists on the closing dot.
TEST(ILParser, StrayTrailingTextIsIgnoredInJScript)
{
  const ILResult result = CompileIL(QStringLiteral("JScript"), QStringLiteral("a = 1; ) ) }"));
  EXPECT_TRUE(result.Ok);
  EXPECT_EQ(CountElements(result.Document->Root(), QStringLiteral("assignstmt")), 1);
}

TEST(ILParser, AmpersandInLiteralsSurvivesTheIntermediateForm)
{
  const ILResult result =
      CompileIL(QStringLiteral("PascalScript"), QStringLiteral("begin s := 'a&#65;b' + 'x&quot;y'; end."));
  ASSERT_TRUE(result.Ok);
  const TzsXMLItem* first = FindElement(result.Document->Root(), QStringLiteral("string"));
  ASSERT_NE(first, nullptr);
  // The literal looks like an XML character reference but is script text. Decoding it once too
  // often would turn a&#65;b into aAb. The quotes of the literal are part of the stored text.
  EXPECT_EQ(first->Prop(QStringLiteral("text")), QStringLiteral("'a&#65;b'"));
  EXPECT_TRUE(OutlineOf(result).contains(QStringLiteral("string='x&quot;y'")));
}

TEST(ILParser, NestingDepthIsBounded)
{
  // Builds an expression inside the given number of brackets: a depth of 2 gives "begin a :=
  // ((1)); end."
  const auto nested = [](int depth) {
    return QStringLiteral("begin a := ") + QString(depth, QLatin1Char('(')) + QStringLiteral("1") +
           QString(depth, QLatin1Char(')')) + QStringLiteral("; end.");
  };
  const ILResult fine = CompileIL(QStringLiteral("PascalScript"), nested(200));
  EXPECT_TRUE(fine.Ok) << qPrintable(fine.ErrorMsg);
  // The bound lies somewhere between 200 and 5000 levels. Beyond it the parser has to stop with an
  // error and not run out of stack.
  const ILResult deep = CompileIL(QStringLiteral("PascalScript"), nested(5000));
  EXPECT_FALSE(deep.Ok);
  EXPECT_EQ(deep.ErrorMsg, QStringLiteral("Statements or expressions nested too deeply"));
  // Only the line is checked, since the column depends on the exact bound.
  EXPECT_TRUE(deep.ErrorPos.startsWith(QStringLiteral("1:")));

  // The blocks are never closed, so the text is incomplete too. Getting the nesting message shows
  // that the bound is met before the missing end is noticed.
  QString statements = QStringLiteral("begin ");
  for (int i = 0; i < 3000; ++i)
    statements += QStringLiteral("if a then begin ");
  const ILResult deepStatements = CompileIL(QStringLiteral("PascalScript"), statements);
  EXPECT_EQ(deepStatements.ErrorMsg, QStringLiteral("Statements or expressions nested too deeply"));
}

TEST(ILParser, UnitsIncludingUnitsAreBounded)
{
  TzsCompileState state;
  state.SetOnGetUnit([](const QString& unitName, QString& text) {
    // Each unit uses one with a longer name, u then ux then uxx, so the rule that a unit is
    // included once never ends the chain. Only the bound on nested units does.
    text = QStringLiteral("uses '%1x'; begin end.").arg(unitName);
  });
  const ILResult result =
      CompileIL(QStringLiteral("PascalScript"), QStringLiteral("uses 'u'; begin end."), &state);
  EXPECT_FALSE(result.Ok);
  EXPECT_EQ(result.ErrorMsg, QStringLiteral("Used units nested too deeply"));
}

// Puts 5000 statements one after another. A long list must not count as nesting, although 5000
// nested brackets are refused.
TEST(ILParser, LargeScriptsParse)
{
  QString text = QStringLiteral("var i: Integer;\r\nbegin\r\n");
  for (int i = 0; i < 5000; ++i)
    text += QStringLiteral("  i := i + %1 * (i - 2);\r\n").arg(i);
  text += QStringLiteral("end.");
  const ILResult result = CompileIL(QStringLiteral("PascalScript"), text);
  ASSERT_TRUE(result.Ok);
  EXPECT_EQ(CountElements(result.Document->Root(), QStringLiteral("assignstmt")), 5000);
}

// Supplies used units to a script through its OnGetUnit event.
struct UnitSupplier {
  // Records the request and returns the same small unit for whatever name is asked; the calling
  // script is not needed.
  void GetUnit(TzsScript*, const QString& unitName, QString& text)
  {
    Asked << unitName;
    text = QStringLiteral("var FromUnit: Integer; begin end.");
  }
  QStringList Asked;
};

// Here the parser is built on a TzsScript in place of a separate compile state, so requests for
// units and error details have to go through the script object.
TEST(ILParser, CompilesForAScript)
{
  RegisterDialects();
  TzsScript script(nullptr);
  UnitSupplier supplier;
  script.SetOnGetUnit(TzsGetUnitEvent(&supplier, &UnitSupplier::GetUnit));
  TzsILParser parser(&script);
  EXPECT_EQ(parser.Program(), &script);
  parser.SelectLanguage(QStringLiteral("PascalScript"));
  ASSERT_TRUE(parser.MakeILScript(QStringLiteral("uses 'lib.pas'; begin x := 1; end.")));
  EXPECT_EQ(supplier.Asked, QStringList{QStringLiteral("lib.pas")});
  EXPECT_TRUE(script.ErrorMsg().isEmpty());

  // The parser is used a second time without selecting the language again, and the new error
  // replaces the empty message on the script.
  EXPECT_FALSE(parser.MakeILScript(QStringLiteral("begin x := ; end.")));
  EXPECT_EQ(script.ErrorMsg(), QStringLiteral("Expression expected"));
  EXPECT_EQ(script.ErrorPos(), QStringLiteral("1:12"));
}

// An empty Then part leaves no thenstmt at all, and elsestmt follows the condition directly. Code
// that reads an ifstmt must therefore go by element name and not by index.
TEST(ILParser, BasicIfWithEmptyThenPartKeepsItsElseBranch)
{
  const ILResult result =
      CompileIL(QStringLiteral("BasicScript"),
                QStringLiteral("If a Then\r\nElse\r\n  b = 1\r\nEnd If\r\nIf a Then b = 2\r\n"));
  ASSERT_TRUE(result.Ok) << qPrintable(result.ErrorMsg);
  EXPECT_TRUE(OutlineOf(result).contains(QStringLiteral(
      "ifstmt(expr(dsgn(node=a)) elsestmt(compoundstmt(assignstmt(dsgn(node=b) expr(number=1)))))")))
      << qPrintable(OutlineOf(result));
  // The one-line If needs no End If, and its statement stands in thenstmt without a compoundstmt
  // around it.
  EXPECT_TRUE(OutlineOf(result).contains(
      QStringLiteral("ifstmt(expr(dsgn(node=a)) thenstmt(assignstmt(dsgn(node=b) expr(number=2))))")));
}

}  // namespace
}  // namespace velmora::test
