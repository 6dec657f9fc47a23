/*
 * Checks the lexer by reading one token from a short text and comparing both the token and the
 * position left behind. Most checks are rows of the three case tables: each row names a dialect,
 * DialectLexer loads that dialect's settings, and Read maps the row's Op to one lexer call. The
 * tests after the tables cover the settings of a plain lexer, its keyword and character sets, line
 * and column conversion, and extreme input. Positions count from 1 and point at the next unread
 * character.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "script/zs_lexer.h"

namespace velmora::test {
namespace {

enum class Op { Ident, Word, Number, String, Char, VLString, Eol, IdentEol };

// In the row with two blanks, 42 and another blank, the number ends at position 4, so
// PositionAfter is 5. A failed read expects an empty token, and the position then shows how much
// was skipped before giving up.
struct LexCase {
  const char* Language;
  const char16_t* Text;
  Op Operation;
  const char16_t* Expected;  // the token; for Eol "1" or "0"
  int PositionAfter;
};

// A lexer set up from a dialect's grammar settings.
struct DialectLexer {
  explicit DialectLexer(const char* language) : Parser(&State)
  {
    RegisterDialects();
    // Must follow RegisterDialects, since selecting an unknown language throws.
    Parser.SelectLanguage(QString::fromLatin1(language));
  }
  // Declared before Parser, which receives its address: members are built in this order and
  // destroyed in reverse, so the state exists for the parser's whole life.
  TzsCompileState State;
  TzsILParser Parser;
  TzsParser& Lexer() { return Parser.Parser(); }
};

QString Read(TzsParser& lexer, Op op)
{
  switch (op) {
    case Op::Ident:
      return lexer.GetIdent();
    case Op::Word:
      return lexer.GetWord();
    case Op::Number:
      return lexer.GetNumber();
    case Op::String:
      return lexer.GetString();
    case Op::Char:
      return lexer.GetChar();
    case Op::VLString:
      return lexer.GetVLString();
    case Op::Eol:
      return lexer.GetEOL() ? QStringLiteral("1") : QStringLiteral("0");
    case Op::IdentEol: {
      // An identifier, then whether a line end follows it.
      const QString ident = lexer.GetIdent();
      // GetIdent has a statement of its own because C++ does not fix which operand of + is
      // evaluated first, and both calls move the position.
      return ident + QLatin1Char('|') + (lexer.GetEOL() ? QLatin1Char('1') : QLatin1Char('0'));
    }
  }
  return {};
}

class LexerTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, ReadsTokenAndPosition)
{
  const LexCase& c = GetParam();
  // A new lexer for each row, so no position or setting carries over from another row.
  DialectLexer dialect(c.Language);
  TzsParser& lexer = dialect.Lexer();
  lexer.SetText(QString::fromUtf16(c.Text));
  EXPECT_EQ(Read(lexer, c.Operation), QString::fromUtf16(c.Expected));
  EXPECT_EQ(lexer.Position(), c.PositionAfter);
}

// A dot or exponent joins a number only if digits follow: 1..5 gives 1 and 1.5E+x gives 1.5.
// Strings come back in single quotes with doubled quotes reduced to one. Character codes wrap at
// 65536, so #65601 is 65, the letter A. In (*)x the star cannot both open and close the comment,
// which then runs to the end. GetVLString stops before an unmatched > outside quotes, while the
// pair in a<b>c is kept.
const LexCase kPascalCases[] = {
    {"PascalScript", u"  42 ", Op::Number, u"42", 5},
    {"PascalScript", u"1..5", Op::Number, u"1", 2},
    {"PascalScript", u"1.e5", Op::Number, u"1", 2},
    {"PascalScript", u"1e5", Op::Number, u"1e5", 4},
    {"PascalScript", u"1.5E-3;", Op::Number, u"1.5E-3", 7},
    {"PascalScript", u"1.5E+x", Op::Number, u"1.5", 4},
    {"PascalScript", u"$1F", Op::Number, u"$1F", 4},
    {"PascalScript", u"$G", Op::Number, u"", 1},
    {"PascalScript", u"x", Op::Number, u"", 1},
    {"PascalScript", u"'it''s'", Op::String, u"'it's'", 8},
    {"PascalScript", u"#13#10'x'", Op::String, u"'\r\nx'", 10},
    {"PascalScript", u"#$41", Op::String, u"'A'", 5},
    {"PascalScript", u"#65601", Op::String, u"'A'", 7},
    {"PascalScript", u"''", Op::String, u"''", 3},
    {"PascalScript", u"'a\tb'", Op::String, u"'a\tb'", 6},
    {"PascalScript", u"'abc", Op::String, u"", 1},
    {"PascalScript", u" 'ab\r\ncd'", Op::String, u"", 2},
    {"PascalScript", u"'a'#9'b'", Op::String, u"'a\tb'", 9},
    {"PascalScript", u"'a\\n'", Op::String, u"'a\\n'", 6},
    {"PascalScript", u"begin", Op::Ident, u"", 6},
    {"PascalScript", u"BeGiN", Op::Word, u"BeGiN", 6},
    {"PascalScript", u"_abc1 ", Op::Ident, u"_abc1", 6},
    {"PascalScript", u"9a", Op::Ident, u"", 1},
    {"PascalScript", u"\u00e4x\u4e2d", Op::Ident, u"\u00e4x\u4e2d", 4},
    {"PascalScript", u"{ c } x", Op::Ident, u"x", 8},
    {"PascalScript", u"(* c *)x", Op::Ident, u"x", 9},
    {"PascalScript", u"(*)x", Op::Ident, u"", 5},
    {"PascalScript", u"{ never closed", Op::Ident, u"", 15},
    {"PascalScript", u"// c\r\n  x", Op::Ident, u"x", 10},
    {"PascalScript", u"// c\n  x", Op::Ident, u"x", 9},
    {"PascalScript", u"// c\r  x", Op::Ident, u"x", 9},
    {"PascalScript", u"{", Op::Ident, u"", 1},
    {"PascalScript", u";x", Op::Char, u";", 2},
    {"PascalScript", u" ;", Op::Char, u"", 1},
    {"PascalScript", u"a[1]>b>", Op::VLString, u"a[1]", 5},
    {"PascalScript", u" '>'x>", Op::VLString, u" '>'x", 6},
    {"PascalScript", u"\"a>'\"b>", Op::VLString, u"\"a>'\"b", 7},
    {"PascalScript", u"a<b>c", Op::VLString, u"a<b>c", 6},
};

// Hex numbers are returned with $ in place of 0x, whatever the source notation, and the prefix
// must be lower case: 0X1 yields just 0. Strings come back in single quotes here too. Directly
// adjacent literals are joined, but a blank between them ends the token. A code such as #0x42
// counts only outside the quotes; inside them it stays plain text. Keywords are case-sensitive, so
// IF is an identifier.
const LexCase kCppCases[] = {
    {"C++Script", u"0x1F", Op::Number, u"$1F", 5},
    {"C++Script", u"0xZ", Op::Number, u"", 1},
    {"C++Script", u"0X1", Op::Number, u"0", 2},
    {"C++Script", u"$1", Op::Number, u"", 1},
    {"C++Script", u"\"a\"\"b\"", Op::String, u"'ab'", 7},
    {"C++Script", u"\"a\" \"b\"", Op::String, u"'a'", 4},
    {"C++Script", u"\"\\x41\"", Op::String, u"'A'", 7},
    {"C++Script", u"\"\\x\"", Op::String, u"''", 5},
    {"C++Script", u"\"\\t\\\\\\\"\"", Op::String, u"'t\\\"'", 9},
    {"C++Script", u"\"\\n\\R\"", Op::String, u"'\n\r'", 7},
    {"C++Script", u"\"it's\"", Op::String, u"'it's'", 7},
    {"C++Script", u"\"a\\", Op::String, u"", 1},
    {"C++Script", u"\"a#0x41\"#0x42", Op::String, u"'a#0x41B'", 14},
    {"C++Script", u"'x'", Op::String, u"", 1},
    {"C++Script", u"if", Op::Ident, u"", 3},
    {"C++Script", u"IF", Op::Ident, u"IF", 3},
    {"C++Script", u"/* c */ x", Op::Ident, u"x", 10},
    {"C++Script", u"/*/ x", Op::Ident, u"", 6},
};

// Line ends matter in this dialect. A run of empty lines counts as one end, and reading stops
// before the next line's indentation: position 6 in the first such row. An underscore continues
// the line, so no end is reported, even with a note after it. A note behind code leaves its line
// end to be reported, while a comment filling a whole line takes its line end with it. A doubled
// quote inside a string is one quote, not a join as in C++Script.
const LexCase kBasicCases[] = {
    {"BasicScript", u"\"x\"\"y\"", Op::String, u"'x\"y'", 7},
    {"BasicScript", u"&H10", Op::Number, u"", 1},
    {"BasicScript", u"_abc", Op::Ident, u"abc", 5},
    {"BasicScript", u"a\r\n\r\n  b", Op::IdentEol, u"a|1", 6},
    {"BasicScript", u"a\n\nb", Op::IdentEol, u"a|1", 4},
    {"BasicScript", u"a\rb", Op::IdentEol, u"a|1", 3},
    {"BasicScript", u"a ' note\r\nb", Op::IdentEol, u"a|1", 11},
    {"BasicScript", u"a ' note\nb", Op::IdentEol, u"a|1", 10},
    {"BasicScript", u"a _\r\n  b", Op::IdentEol, u"a|0", 8},
    {"BasicScript", u"a _\n  b", Op::IdentEol, u"a|0", 7},
    {"BasicScript", u"a _ ' note\r\n  b", Op::IdentEol, u"a|0", 15},
    {"BasicScript", u"' whole line\r\nx", Op::Eol, u"0", 15},
    {"BasicScript", u"' whole line\nx", Op::Eol, u"0", 14},
    {"BasicScript", u"rem note\r\nx", Op::Ident, u"x", 12},
    {"BasicScript", u"remark\r\nx", Op::Ident, u"x", 10},
    {"BasicScript", u"REM", Op::Word, u"REM", 4},
    {"BasicScript", u"/\\ c /\\x", Op::Ident, u"x", 9},
    {"BasicScript", u"x", Op::Eol, u"0", 1},
};

// Rows are numbered in the test names by their place in the table, so a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Pascal, LexerTable, ::testing::ValuesIn(kPascalCases));
INSTANTIATE_TEST_SUITE_P(Cpp, LexerTable, ::testing::ValuesIn(kCppCases));
INSTANTIATE_TEST_SUITE_P(Basic, LexerTable, ::testing::ValuesIn(kBasicCases));

TEST(Lexer, Defaults)
{
  TzsParser lexer;
  EXPECT_EQ(lexer.CommentLine1(), QStringLiteral("//"));
  // A block comment is set as its opening and closing marks joined by a comma.
  EXPECT_EQ(lexer.CommentBlock1(), QStringLiteral("{,}"));
  EXPECT_EQ(lexer.CommentBlock2(), QStringLiteral("(*,*)"));
  EXPECT_EQ(lexer.HexSequence(), QStringLiteral("$"));
  EXPECT_EQ(lexer.StringQuotes(), QStringLiteral("'"));
  EXPECT_TRUE(lexer.SkipEOL());
  EXPECT_TRUE(lexer.SkipSpace());
  EXPECT_TRUE(lexer.UseY());
  EXPECT_FALSE(lexer.CaseSensitive());
  EXPECT_FALSE(lexer.SpecStrChar());
  EXPECT_TRUE(lexer.Keywords().empty());
  EXPECT_TRUE(lexer.IdentifierCharset().Contains('_'));
  EXPECT_FALSE(lexer.IdentifierCharset().Contains('$'));
}

TEST(Lexer, KeywordsSortedWithoutDuplicatesAndCase)
{
  TzsParser lexer;
  for (const char* word : {"then", "begin", "BEGIN", "and"})
    lexer.AddKeyword(QString::fromLatin1(word));
  // Four words go in and three remain, because begin and BEGIN are the same keyword while case is
  // ignored.
  ASSERT_EQ(lexer.Keywords().size(), 3u);
  EXPECT_EQ(lexer.Keywords()[0], QStringLiteral("and"));
  EXPECT_EQ(lexer.Keywords()[2], QStringLiteral("then"));
  EXPECT_TRUE(lexer.IsKeyWord(QStringLiteral("BeGiN")));
  lexer.SetCaseSensitive(true);
  // With case now significant, the surviving entry must still match in its lower-case form, and
  // Then no longer equals then.
  EXPECT_TRUE(lexer.IsKeyWord(QStringLiteral("begin")));
  EXPECT_FALSE(lexer.IsKeyWord(QStringLiteral("Then")));
}

TEST(Lexer, ConstructCharsetTakesCodesModulo256)
{
  TzsParser lexer;
  lexer.ConstructCharset(QString(QChar(0x141)) + QStringLiteral("ab"));  // 0x141 % 256 = 'A'
  lexer.SetText(QStringLiteral("AbA-c"));
  EXPECT_EQ(lexer.GetIdent(), QStringLiteral("AbA"));
  // The letter c was not in the string given to ConstructCharset, so it cannot start an
  // identifier.
  lexer.SetText(QStringLiteral("c"));
  EXPECT_EQ(lexer.GetIdent(), QString());
}

TEST(Lexer, PositionsAsLineAndColumn)
{
  for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(lineEnd);
    TzsParser lexer;
    const QString end = QString::fromLatin1(lineEnd);
    lexer.SetText(QStringLiteral("a") + end + QStringLiteral("bb") + end + QStringLiteral("cc"));
    // With a two-character line end this is 8: a, two end characters, bb, two more, then the first
    // c. With one-character ends it is 6.
    const int third = 1 + 2 * int(end.size()) + 3;  // first character of line 3
    lexer.SetPosition(third);
    EXPECT_EQ(lexer.GetXYPosition(), QStringLiteral("3:1"));
    // TzsPoint takes the column first and the line second, the reverse of the text from
    // GetXYPosition. Lines before the first or past the last give -1.
    EXPECT_EQ(lexer.GetPlainPosition(TzsPoint{1, 3}), third);
    EXPECT_EQ(lexer.GetPlainPosition(TzsPoint{1, 4}), -1);
    EXPECT_EQ(lexer.GetPlainPosition(TzsPoint{1, 0}), -1);
    lexer.SetPosition(1);
    EXPECT_EQ(lexer.GetXYPosition(), QStringLiteral("1:1"));
    lexer.SetPosition(3 + int(end.size()));  // the second "b"
    EXPECT_EQ(lexer.GetXYPosition(), QStringLiteral("2:2"));
    // The character that ends a line belongs to that line.
    lexer.SetPosition(3 + 2 * int(end.size()) - 1 + 1);
    // With a two-character end the position is 7, the last end character after bb, and the column
    // is 4. With one-character ends it is position 5 and column 3.
    EXPECT_EQ(lexer.GetXYPosition(), QStringLiteral("2:") + QString::number(2 + int(end.size())));
  }
}

TEST(Lexer, GetIdentOnKeywordLeavesPositionAfterIt)
{
  DialectLexer dialect("PascalScript");
  dialect.Lexer().SetText(QStringLiteral("  end x"));
  EXPECT_EQ(dialect.Lexer().GetIdent(), QString());
  // An empty identifier does not mean that nothing was consumed: the position is already past end,
  // so a caller wanting to read the word differently has to set the position back.
  EXPECT_EQ(dialect.Lexer().Position(), 6);
}

TEST(Lexer, CodePartOutOfIntegerRangeRaisesConvertError)
{
  DialectLexer dialect("PascalScript");
  dialect.Lexer().SetText(QStringLiteral("#99999999999"));
  // Too large for a 32-bit integer, so the conversion fails before any wrapping to a character
  // code as with #65601.
  EXPECT_THROW(dialect.Lexer().GetString(), EConvertError);
}

TEST(Lexer, LongContinuationRunsNeedNoRecursion)
{
  DialectLexer dialect("BasicScript");
  // The text holds 200000 continuation marks before the x. A skip that called itself for each one
  // could exhaust the stack.
  const QString text = QStringLiteral("_ ").repeated(200000) + QStringLiteral("x");
  dialect.Lexer().SetText(text);
  EXPECT_EQ(dialect.Lexer().GetIdent(), QStringLiteral("x"));
}

}  // namespace
}  // namespace velmora::test
