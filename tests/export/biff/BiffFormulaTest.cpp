/*
 * Checks the path from formula text to BIFF token bytes: the lexer splits the text, the parser
 * orders it into operand and operator tokens, and the compiler turns these into bytes through an
 * RPN stack and a code emitter. Most tests go in by SetFormula; others hand tokens to a later
 * stage directly, to reach errors the parser never causes. Sheet names become indexes through a
 * link table, which must be set before a formula that names a sheet is compiled. The last test
 * lets LibreOffice compute the results.
 */
#include <gtest/gtest.h>

#include <functional>

#include "BiffTestSupport.h"
#include "export/biff/vlxBIFFFormula.h"
#include "export/biff/vlxBIFFSheet.h"
#include "export/biff/vlxBIFFWorkbook.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Without Links, a formula that names another sheet raises "Link table is not assigned".
QByteArray compile(const QString& Formula, TBiffLinkTable* Links = nullptr)
{
  TBiffFormulaCompiler compiler;
  compiler.SetLinkTable(Links);
  compiler.SetFormula(Formula);
  return compiler.Bytes();
}

// The message of what compiling raises; empty when nothing is raised.
QString failure(const std::function<void()>& Work, QString* ClassName = nullptr)
{
  try {
    Work();
  } catch (const Exception& e) {
    // ClassName is written only when something is raised; otherwise the caller's string keeps its
    // old value.
    if (ClassName) *ClassName = e.ClassName();
    return e.Message();
  }
  return QString();
}

// An operand token; it takes nothing from the stack, hence the operand count of 0.
TBiffFormulaToken arg(TBiffFormulaOperatorKind Kind, const QString& Text)
{
  return {ftkArg, Kind, Text, 0};
}

// Operands is the number of values the operator takes. Tests can pass a count the operator does
// not support to provoke an error.
TBiffFormulaToken op(TBiffFormulaOperatorKind Kind, int Operands, const QString& Text = QString())
{
  return {ftkOp, Kind, Text, Operands};
}

}  // namespace

TEST(BiffFormula, TokenBytes)
{
  TBiffLinkTable links;
  // Registered first, so "First" has index 0 in the expected bytes, and "My Sheet" gets 1 when its
  // formula is compiled. The cases share this table, so a new case with another sheet name must
  // keep that order.
  links.GetInternalSheetRef("First");
  struct Case {
    const char* formula;
    const char* hex;
  };
  // Tokens are in postfix order and numbers in them are little-endian. A cell is an opcode, a row
  // from 0 and a column word whose top bits mark relative parts: 0x4000 for the column, 0x8000 for
  // the row. So "$A$1" ends in 0000, "A$1" in 0040, "$A1" in 0080 and "A1" in 00C0. Whole numbers
  // up to 65535 take the short form 1E with two bytes; 70000 and 1.5 need 1F with an eight-byte
  // double.
  const Case cases[] = {
      // The area in the reference class, then SUM with one argument.
      {"SUM(A1:B2)", "25 0000 0100 00C0 01C0  42 01 0400"},
      {"$A$1", "44 0000 0000"},
      {"A$1", "44 0000 0040"},
      {"$A1", "44 0000 0080"},
      {"$IV$65536", "44 FFFF FF00"},
      // "^" groups from the right, "-" from the left, negation before "^".
      // Where the text alone would read otherwise, a parenthesis token
      // follows the inner operation.
      {"2^3^2", "1E0200 1E0300 1E0200 07 15 07"},
      {"(2^3)^2", "1E0200 1E0300 07 15 1E0200 07"},
      {"1-(2-3)", "1E0100 1E0200 1E0300 04 15 04"},
      {"1-2-3", "1E0100 1E0200 04 1E0300 04"},
      {"-2^2", "1E0200 13 1E0200 07"},
      {"2*-3", "1E0200 1E0300 13 05"},
      {"1+2*3", "1E0100 1E0200 1E0300 05 03"},
      {"5%^2", "1E0500 14 1E0200 07"},
      // "&" binds loosest.
      {"A1&B1=C1", "44 0000 00C0  44 0000 01C0  44 0000 02C0  0B 15 08"},
      {"A1=B1&C1", "44 0000 00C0  44 0000 01C0  0B 15  44 0000 02C0  08"},
      {"2*A1 B1", "1E0200 44 0000 00C0 05 15 24 0000 01C0 0F"},
      {"IF(A1,,2)", "44 0000 00C0  16  1E0200  42 03 0100"},
      {"SUM(1;2)", "1E0100 1E0200 42 02 0400"},
      {"ROUND(A1,2)", "44 0000 00C0 1E0200 41 1B00"},
      {"NOW()", "41 4A00"},
      {"log10(100)", "1E6400 41 1700"},
      {"(A1)", "44 0000 00C0 15"},
      {"(1+2)*3", "1E0100 1E0200 03 15 1E0300 05"},
      {"1.5", "1F 000000000000F83F"},
      {"12.", "1E0C00"},
      {"70000", "1F 0000000000 17F140"},
      {"65535", "1E FFFF"},
      {"TRUE", "1D01"},
      {"false", "1D00"},
      {"\"a\"\"b\"", "17 03 01 6100 2200 6200"},
      {"'it''s'", "17 05 01 6900 7400 2700 2700 7300"},
      {"A1 B1", "24 0000 00C0  24 0000 01C0  0F"},
      {"A1:B2:C3", "25 0000 0100 00C0 01C0  24 0200 02C0  11"},
      {"First!B3", "5A 0000 0200 01C0"},
      {"'My Sheet'!A1:B2", "5B 0100 0000 0100 00C0 01C0"},
      {"SUM(First!A1:B2)", "3B 0000 0000 0100 00C0 01C0  42 01 0400"},
      {" 1 + 2 ", "1E0100 1E0200 03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    // The blanks in the table only group the bytes for the reader.
    const QByteArray expected = QByteArray::fromHex(QByteArray(c.hex).replace(' ', ""));
    EXPECT_EQ(compile(QString::fromUtf8(c.formula), &links).toHex(' '), expected.toHex(' '));
  }
  // Asking again for a known name returns its existing index and adds no second entry.
  EXPECT_EQ(links.GetInternalSheetRef("My Sheet"), 1);
}

TEST(BiffFormula, Errors)
{
  struct Case {
    QString formula;
    const char* exceptionClass;
    QString message;
  };
  // The exception class tells which stage refused the text. The emitter guards the sheet limits:
  // rows run from 1 to 65536 and columns from A to IV, the 256th, so A0, A65537 and IW1 fail there
  // and not in the parser.
  const QList<Case> cases = {
      {"", "EBiffFormulaParserError", "Invalid formula"},
      {"1+", "EBiffFormulaParserError", "Expression cannot end with an operator"},
      {"1%%", "EBiffFormulaParserError", "Operator \"%\" is unknown"},
      {"IF(A1,1,)", "EBiffFormulaParserError", "Invalid formula"},
      {"ERROR.TYPE(A1)", "EBiffFormulaParserError", "Invalid formula"},
      {"SUM(A1", "EBiffFormulaParserError", "Invalid formula"},
      {"--1", "EBiffFormulaParserError", "Invalid formula"},
      // Text after a complete formula is not ignored.
      {"A1B", "EBiffFormulaParserError", "Invalid formula"},
      {"SUM(A1))", "EBiffFormulaParserError", "Invalid formula"},
      // Characters are told apart by their whole code: U+0141 is no "A",
      // U+0128 no "(" and U+0120 no blank.
      {QString(QChar(0x0141)) + "1", "EBiffFormulaParserError", "Invalid formula"},
      {"SUM" + QString(QChar(0x0128)) + "1)", "EBiffFormulaParserError", "Invalid formula"},
      {"A1" + QString(QChar(0x0120)) + "B1", "EBiffFormulaParserError", "Invalid formula"},
      {"ROUND(A1)", "EBiffFormulaCompilerError", "Function ROUND cannot be called with 1 arguments"},
      {"foo(1)", "EBiffFormulaCompilerError", "Function FOO is not supported"},
      {"'My Sheet'!A1", "EBiffFormulaCompilerError", "Link table is not assigned"},
      {"(A1)!B1", "EBiffFormulaCompilerError", "Cannot compile formula"},
      {"A65537", "EBiffFormulaCodeEmitterError", "Row index is out of bounds"},
      {"A0", "EBiffFormulaCodeEmitterError", "Row index is out of bounds"},
      {"IW1", "EBiffFormulaCodeEmitterError", "Column index is out of bounds"},
      {"\"" + QString(256, 'x') + "\"", "EBiffFormulaCodeEmitterError", "String is too long"},
      {"99999999999", "EConvertError", "'99999999999' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula.toStdString());
    QString cls;
    TBiffFormulaCompiler compiler;
    EXPECT_EQ(failure([&] { compiler.SetFormula(c.formula); }, &cls), c.message);
    EXPECT_EQ(cls, c.exceptionClass);
    // A failed compilation leaves no partial bytes, even when the error comes after some operands
    // were handled, as in ROUND(A1).
    EXPECT_TRUE(compiler.Bytes().isEmpty());
  }
  // A string of 255 characters is fine.
  EXPECT_EQ(compile("\"" + QString(255, 'x') + "\"").size(), 3 + 510);
}

// What the parser never produces still fails cleanly in the later stages.
TEST(BiffFormula, ErrorsOfTheLaterStages)
{
  struct Case {
    TBiffFormulaTokenArray tokens;
    QString message;
  };
  // In the first case two values are pushed and no operator joins them, so one is left over. The
  // numbers in the messages are those of the operator kinds, 3 for fokNeg, 4 for fokAdd and 21 for
  // fokNumber, so renumbering the kinds changes these texts.
  const QList<Case> cases = {
      {{arg(fokNumber, "1"), op(fokPush, 1), arg(fokNumber, "2"), op(fokPush, 1)},
       "Not all tokens produced by parser are supported by compiler"},
      {{arg(fokCell, "A1"), op(fokExt, 1)}, "Operator \"!\" does not support 1 arguments"},
      {{arg(fokNumber, "1"), op(fokNumber, 1, "x")}, "Operator (x) 21 not supported"},
      {{arg(fokAdd, "y"), op(fokPush, 1)}, "Cannot push value (y) of type 4"},
      {{arg(fokNumber, "1"), op(fokPush, 1), op(fokAdd, 1)}, "Unsupported unary operator 4"},
      {{arg(fokNumber, "1"), arg(fokNumber, "2"), op(fokNeg, 2)}, "Unsupported binary operator 3"},
      {{arg(fokCell, "A1"), arg(fokCell, "A2"), arg(fokCell, "A3"), op(fokAdd, 3)},
       "Unsupported 3-ary operator 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    QString cls;
    TBiffFormulaCompiler compiler;
    EXPECT_EQ(failure([&] { compiler.Compile(c.tokens); }, &cls), c.message);
    EXPECT_EQ(cls, "EBiffFormulaCompilerError");
  }

  TBiffFormulaRPNStack stack;
  stack.PushFrame();
  // The frame holds an addition that wants two operands but has none, so closing the frame must
  // fail.
  stack.PushOp(op(fokAdd, 2));
  QString cls;
  EXPECT_EQ(failure([&] { stack.PopFrame(); }, &cls), "RPN stack failed");
  EXPECT_EQ(cls, "EBiffFormulaRPNStackError");

  QByteArray out;
  TBiffFormulaCodeEmitter emitter(out);
  // RetMode has to be set before a cell is pushed, because it selects the class of the reference
  // and so the opcode.
  EXPECT_EQ(failure([&] { emitter.PushCell({0, 0, false, false}); }, &cls), "Invalid RetType mode");
  EXPECT_EQ(cls, "EBiffFormulaCodeEmitterError");
  emitter.RetMode = frtVal;
  // The next three calls each pass a number too large for its field: an integer above 65535, 128
  // arguments where the count has seven bits, and a sheet index above 65535.
  EXPECT_EQ(failure([&] { emitter.Push(65536); }), "Cannot emit opcode");
  EXPECT_EQ(failure([&] { emitter.Call(4, 128); }), "Cannot emit opcode");
  EXPECT_EQ(failure([&] { emitter.PushExtCell(70000, {0, 0, false, false}); }), "Cannot emit opcode");
  // The emitter must refuse a value before it appends anything, or a failed call would leave a
  // broken token behind.
  EXPECT_TRUE(out.isEmpty());
  emitter.RetMode = frtArray;
  emitter.PushCell({1, 2, true, false});
  // 64 is the array form of the cell opcode (44 is the value form), then come row 1 and column 2
  // with the relative-column bit, 0x4002.
  EXPECT_EQ(out.toHex(), "6401000240");
}

TEST(BiffFormula, LexerAndFunctionTable)
{
  TBiffFormulaLexer lexer;
  // LOG10 comes out as a name and a number, and "$" stands apart from the cell it belongs to, so
  // later stages have to join them. A doubled quote inside a string becomes one, a blank is a
  // lexeme of its own, and an apostrophe without a partner is passed on as a plain symbol.
  lexer.SetFormula(QStringLiteral("LOG10($A$1)<>\"x\"\"y\" 'z"));
  QStringList seen;
  for (int i = 0; i < lexer.Count(); ++i)
    seen << QStringLiteral("%1:%2").arg(int(lexer.Lexem(i).Kind)).arg(lexer.Lexem(i).Text);
  EXPECT_EQ(seen, QStringList({"2:LOG", "3:10", "6:(", "6:$", "2:A", "6:$", "3:1", "6:)", "5:<>", "4:x\"y",
                               "1: ", "6:'", "2:z"}));

  EXPECT_EQ(TBiffFormulaFuncList::Count(), 120);
  // Names are found regardless of case.
  EXPECT_TRUE(TBiffFormulaFuncList::Exists("sum"));
  EXPECT_FALSE(TBiffFormulaFuncList::Exists("SUMX"));
  const TBiffFormulaFunc* type = TBiffFormulaFuncList::Get("ERROR.TYPE");
  ASSERT_TRUE(type);
  EXPECT_EQ(type->Id, 261);
  EXPECT_TRUE(TBiffFormulaFuncList::Get("TODAY")->Volatile);
  EXPECT_EQ(TBiffFormulaFuncList::GetArgType("VLOOKUP", 0), 'V');
  EXPECT_EQ(TBiffFormulaFuncList::GetArgType("VLOOKUP", 2), 'R');
  // An index past the last argument of VLOOKUP still gets a class.
  EXPECT_EQ(TBiffFormulaFuncList::GetArgType("VLOOKUP", 9), 'V');
  EXPECT_EQ(TBiffFormulaFuncList::Get("MINA")->Id, 363);
}

// Compiled formulas in a workbook, as LibreOffice reads and computes them.
TEST(BiffFormula, LibreOfficeComputesTheFormulas)
{
  if (!haveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
  TBiffWorkbook book;
  auto first = std::make_unique<TBiffSheet>(&book);
  first->Name = "Data";
  auto second = std::make_unique<TBiffSheet>(&book);
  second->Name = "My Sheet";
  second->AddCell(std::make_unique<TBiffNumberCell>(0, 0, 21));
  const char* formulas[] = {"SUM(A1:B2)", "2^3^2",           "-2^2",
                            "1-2-3",      "'My Sheet'!A1*2", "IF(A1>0,\"pos\",\"neg\")"};
  first->AddCell(std::make_unique<TBiffNumberCell>(0, 0, 1));
  first->AddCell(std::make_unique<TBiffNumberCell>(0, 1, 2));
  first->AddCell(std::make_unique<TBiffNumberCell>(1, 0, 3));
  first->AddCell(std::make_unique<TBiffNumberCell>(1, 1, 4));
  // The formulas go below the 2 x 2 block of numbers that SUM(A1:B2) adds up.
  int row = 2;
  for (const char* formula : formulas) {
    TBiffFormulaCompiler compiler;
    // The workbook's own table must be used, so that the sheet index in the bytes fits the table
    // written with the file. "My Sheet" is looked up by name here, before either sheet has joined
    // the book.
    compiler.SetLinkTable(&book.LinkTable());
    compiler.SetFormula(formula);
    first->AddCell(std::make_unique<TBiffFormulaCell>(row++, 0, compiler.Bytes()));
  }
  book.AddSheet(std::move(first));
  book.AddSheet(std::move(second));
  QTemporaryDir dir;
  const QString path = saveWorkbook(biffStream(book), dir);

  const QByteArray csv = convertWithLibreOffice(path, "csv:Text - txt - csv (StarCalc):44,34,76", dir);
  // The text holds the first sheet only. 2^3^2 gives 512, where grouping from the left would give
  // 64; -2^2 gives 4, since negation comes first; and 42 is twice the 21 on the other sheet.
  EXPECT_EQ(csv, "1,2\n3,4\n10,\n512,\n4,\n-4,\n42,\npos,\n");
  const QByteArray fods = convertWithLibreOffice(path, "fods", dir);
  EXPECT_TRUE(fods.contains("table:formula=\"of:=SUM([.A1:.B2])\"")) << fods.size();
  // The parentheses come from the parenthesis token the compiler adds, as the formula text had
  // none.
  EXPECT_TRUE(fods.contains("table:formula=\"of:=2^(3^2)\""));
  EXPECT_TRUE(fods.contains("table:formula=\"of:=[$&apos;My Sheet&apos;.A1]*2\""));
}
