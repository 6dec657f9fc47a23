// The code editor: its keys as a table of cases (text and caret before,
// keys, text and caret after), the class codes of sample lines in each
// syntax, marks that follow the lines, search, undo and completion.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QWidget>

#include "designer/vlxSyntaxMemo.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"
#include "script/zs_languages.h"

using namespace velmora;

namespace {

// Drives a TvlxSyntaxMemo with synthetic Qt key and input method events and compares its text,
// caret, class codes and marks with fixed expectations. The fixture gives each test a new form and
// memo; a test loads lines, usually places the caret, sends events to the memo's widget and reads
// the state back. Caret positions and break points count from 1, while bookmarks and class codes
// count lines from 0. Two tables hold the simple cases, and the separate tests cover behaviour
// that needs several steps.
struct Key {
  int Code;
  Qt::KeyboardModifiers Mods = Qt::NoModifier;
  // The characters the event carries. A Ctrl+letter case passes the control character here, such
  // as "\x19" for Ctrl+Y, because Y is the 25th letter.
  const char* Text = "";
};

void Send(TvlxSyntaxMemo& Memo, const Key& K)
{
  // sendEvent runs the handlers before it returns and does not take the event over, so events on
  // the stack are enough and a check can follow at once.
  QKeyEvent down(QEvent::KeyPress, K.Code, K.Mods, QString::fromLatin1(K.Text));
  QApplication::sendEvent(Memo.Widget(), &down);
  QKeyEvent up(QEvent::KeyRelease, K.Code, K.Mods);
  QApplication::sendEvent(Memo.Widget(), &up);
}

// Joins without a final break, so an empty last line stays visible: the lines "a" and "" give
// "a\n", the single line "a" gives "a".
QString Text(TvlxSyntaxMemo& Memo)
{
  TStrings* lines = Memo.Lines();
  QStringList list;
  for (int i = 0; i < lines->Count(); ++i)
    list << lines->Strings(i);
  return list.join(u'\n');
}

class SyntaxMemoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zsRegisterStandardLanguages(); }
  void SetUp() override
  {
    // The form is passed as owner and no test deletes the memo. Googletest builds a new fixture
    // object per test, so marks and undo steps do not reach the next test.
    Memo = new TvlxSyntaxMemo(&Form);
    Memo->SetParent(&Form);
    Memo->SetBounds(0, 0, 600, 400);
  }
  void Load(const char* Lines)
  {
    Memo->Lines()->SetText(QString::fromUtf8(Lines));
    // SetText takes a final newline as the end of the last line, not as the start of an empty one.
    // The extra Add makes "a\n" load as two lines, matching what Text() gives back.
    if (QString::fromUtf8(Lines).endsWith(u'\n')) Memo->Lines()->Add(QString());
  }

  TForm Form{nullptr};
  TvlxSyntaxMemo* Memo = nullptr;
};

const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;

struct KeyCase {
  const char* What;
  const char* Before;
  // X is the column and Y the line, both from 1. X may lie beyond the line end: {5, 1} on "ab" is
  // two blanks past it.
  TPoint Caret;
  std::vector<Key> Keys;
  const char* After;
  TPoint CaretAfter;
};

const KeyCase KeyCases[] = {
    {"Enter keeps the indentation", "  begin", {8, 1}, {{Qt::Key_Return}}, "  begin\n  ", {3, 2}},
    {"Enter after blanks indents to the caret",
     "      x",
     {4, 1},
     {{Qt::Key_Return}},
     "   \n      x",
     {4, 2}},
    {"Tab goes to a multiple of 8", "x", {1, 1}, {{Qt::Key_Tab}}, "       x", {8, 1}},
    {"Tab from column 8", "1234567", {8, 1}, {{Qt::Key_Tab}}, "1234567        ", {16, 1}},
    {"Backspace unindents to a less indented line",
     "begin\n  x := 1;\n    y",
     {5, 3},
     {{Qt::Key_Backspace}},
     "begin\n  x := 1;\n  y",
     {3, 3}},
    {"Backspace at column 1 joins and trims", "ab  \ncd", {1, 2}, {{Qt::Key_Backspace}}, "abcd", {3, 1}},
    {"Backspace deletes a character", "abc", {3, 1}, {{Qt::Key_Backspace}}, "ac", {2, 1}},
    {"Ctrl+Backspace deletes the word", "foo bar", {8, 1}, {{Qt::Key_Backspace, Ctrl}}, "foo ", {5, 1}},
    {"Delete past the end joins with blanks", "ab\ncd", {5, 1}, {{Qt::Key_Delete}}, "ab  cd", {5, 1}},
    {"Delete removes the character", "abc", {2, 1}, {{Qt::Key_Delete}}, "ac", {2, 1}},
    {"Ctrl+Y deletes the caret line", "a\nb\nc", {1, 2}, {{Qt::Key_Y, Ctrl, "\x19"}}, "a\nc", {1, 2}},
    {"Ctrl+Y empties the last line", "a\nbb", {2, 2}, {{Qt::Key_Y, Ctrl, "\x19"}}, "a\n", {1, 2}},
    {"Ctrl+I indents the lines of the selection",
     "a\nb\nc",
     {1, 1},
     {{Qt::Key_Down, Shift}, {Qt::Key_I, Ctrl, "\x09"}},
     "  a\nb\nc",
     {1, 2}},
    {"Ctrl+U unindents by the least indentation",
     "  a\n    b\n\n c",
     {1, 1},
     {{Qt::Key_A, Ctrl, "\x01"}, {Qt::Key_U, Ctrl, "\x15"}},
     " a\n   b\n\nc",
     {3, 4}},
    {"Ctrl+U removes at most 2 blanks",
     "    a\n     b",
     {1, 1},
     {{Qt::Key_A, Ctrl, "\x01"}, {Qt::Key_U, Ctrl, "\x15"}},
     "  a\n   b",
     {7, 2}},
    {"End goes after the last non-blank", "ab   ", {1, 1}, {{Qt::Key_End}}, "ab   ", {3, 1}},
    {"Ctrl+End goes to the end of the text", "a\nbcd", {1, 1}, {{Qt::Key_End, Ctrl}}, "a\nbcd", {4, 2}},
    {"Left stops at column 1", "ab", {1, 1}, {{Qt::Key_Left}}, "ab", {1, 1}},
    {"Right passes the line end", "ab", {3, 1}, {{Qt::Key_Right}}, "ab", {4, 1}},
    {"Typing past the end pads", "ab", {4, 1}, {{Qt::Key_X, {}, "x"}}, "ab x", {5, 1}},
    {"Ctrl+Right moves by words", "foo  bar", {1, 1}, {{Qt::Key_Right, Ctrl}}, "foo  bar", {6, 1}},
    {"A run of typing is undone at once",
     "",
     {1, 1},
     {{Qt::Key_A, {}, "a"}, {Qt::Key_B, {}, "b"}, {Qt::Key_Z, Ctrl, "\x1a"}},
     "",
     {1, 1}},
    {"Shift+selection is replaced by typing",
     "abc",
     {1, 1},
     {{Qt::Key_Right, Shift}, {Qt::Key_Right, Shift}, {Qt::Key_X, {}, "x"}},
     "xc",
     {2, 1}},
    {"Ctrl+Space without a handler types nothing", "a", {2, 1}, {{Qt::Key_Space, Ctrl, " "}}, "a", {2, 1}},
};

TEST_F(SyntaxMemoTest, KeyTable)
{
  for (const KeyCase& c : KeyCases) {
    SCOPED_TRACE(c.What);
    // One memo serves the whole table. Setting the lines from outside empties the undo list, so
    // the Ctrl+Z case cannot step back into the text of the case before it.
    Load(c.Before);
    Memo->SetPos(c.Caret.X, c.Caret.Y);
    for (const Key& k : c.Keys)
      Send(*Memo, k);
    EXPECT_EQ(Text(*Memo), QString::fromUtf8(c.After));
    EXPECT_EQ(Memo->GetPos().X, c.CaretAfter.X);
    EXPECT_EQ(Memo->GetPos().Y, c.CaretAfter.Y);
  }
}

struct CodeCase {
  const char* Syntax;
  const char* Lines;
  int Line;
  // One digit per character, so the string is as long as the line. For "begin 1" in the unknown
  // syntax, "1111136" means five text characters, a blank and a number: no keywords there, but
  // numbers are still recognised.
  const char* Codes;
};

// 1 text, 3 comment or blank, 4 keyword, 5 string, 6 number.
const CodeCase CodeCases[] = {
    {"PascalScript", "x := 12; { c } s := 'ab';", 0, "1311366133333331311355551"},
    {"PascalScript", "begin ShowMessage(#13'a') end.", 0, "444443111111111111555555134441"},
    {"PascalScript", "{ a\nb } begin", 1, "333344444"},
    {"PascalScript", "// note\nif", 1, "44"},
    {"C++Script", "int i = 0x1F; /* c */", 0, "111313136666133333333"},
    {"C++Script", "return \"a\";", 0, "44444435551"},
    {"SQL", "select \"a\" -- x", 0, "444444355533333"},
    {"SQL", "values 0x10 /* c */", 0, "4444443666633333333"},
    {"Unknown", "begin 1", 0, "1111136"},
};

TEST_F(SyntaxMemoTest, HighlightCodes)
{
  for (const CodeCase& c : CodeCases) {
    SCOPED_TRACE(QStringLiteral("%1: %2")
                     .arg(QString::fromLatin1(c.Syntax), QString::fromLatin1(c.Lines))
                     .toStdString());
    Memo->SetSyntax(QString::fromLatin1(c.Syntax));
    Load(c.Lines);
    EXPECT_EQ(Memo->SyntaxCodes(c.Line), QString::fromLatin1(c.Codes));
  }
}

TEST_F(SyntaxMemoTest, CacheFollowsEditsThatOpenAComment)
{
  Memo->SetSyntax(QStringLiteral("PascalScript"));
  Load("x\nbegin\nend");
  // Asking for the last line first gets its codes computed before the edit. Without this the later
  // checks would not show that an edit two lines above reaches them.
  EXPECT_EQ(Memo->SyntaxCodes(2), QStringLiteral("444"));
  Memo->SetPos(1, 1);
  Send(*Memo, {Qt::Key_BraceLeft, {}, "{"});
  EXPECT_EQ(Memo->SyntaxCodes(2), QStringLiteral("333"));
  Send(*Memo, {Qt::Key_Z, Ctrl, "\x1a"});
  EXPECT_EQ(Memo->SyntaxCodes(2), QStringLiteral("444"));
}

TEST_F(SyntaxMemoTest, BreakPointsAndBookmarksFollowTheirLines)
{
  Load("a\nb\nc\nd");
  // Break points count from 1 and bookmarks from 0, so this one and the bookmark below both sit on
  // "c", and the "F4" one sits on "d".
  Memo->AddBreakPoint(3, QString());
  Memo->AddBreakPoint(4, QStringLiteral("F4"));
  Memo->AddBookmark(2, 5);  // 0-based: line "c"
  Memo->SetPos(1, 1);
  Send(*Memo, {Qt::Key_Return});  // a line before all of them
  EXPECT_TRUE(Memo->IsBreakPoint(4));
  EXPECT_EQ(Memo->GetBreakPointCondition(5), QStringLiteral("F4"));
  EXPECT_EQ(Memo->IsBookmark(3), 5);
  Memo->SetPos(2, 4);  // "c": split after it, the mark stays
  Send(*Memo, {Qt::Key_Return});
  EXPECT_TRUE(Memo->IsBreakPoint(4));
  EXPECT_TRUE(Memo->IsBreakPoint(6));
  Memo->SetPos(1, 1);
  Send(*Memo, {Qt::Key_Y, Ctrl, "\x19"});
  EXPECT_TRUE(Memo->IsBreakPoint(3));
  EXPECT_EQ(Memo->IsBookmark(2), 5);
  Memo->SetPos(1, 3);  // the marked line itself goes
  Send(*Memo, {Qt::Key_Y, Ctrl, "\x19"});
  EXPECT_FALSE(Memo->IsBreakPoint(3));
  EXPECT_EQ(Memo->IsBookmark(2), -1);
  // The break point on "c" went with its line, so the conditional one on "d" is the last left. A
  // count of 0 proves both removals.
  Memo->DeleteF4BreakPoints();
  EXPECT_EQ(Memo->BreakPoints()->Count(), 0);
}

TEST_F(SyntaxMemoTest, BookmarkKeys)
{
  Load("a\nb\nc");
  Memo->SetPos(1, 2);
  // Ctrl+Shift+digit sets that bookmark on the caret's line, and Ctrl+digit jumps to it. Pressing
  // the setting key again on the marked line clears it, and -1 stands for no bookmark.
  Send(*Memo, {Qt::Key_3, Ctrl | Shift, "#"});
  EXPECT_EQ(Memo->IsBookmark(1), 3);
  Memo->SetPos(1, 3);
  Send(*Memo, {Qt::Key_3, Ctrl, "3"});
  EXPECT_EQ(Memo->GetPos().Y, 2);
  Send(*Memo, {Qt::Key_3, Ctrl | Shift, "#"});
  EXPECT_EQ(Memo->IsBookmark(1), -1);
}

TEST_F(SyntaxMemoTest, FindSearchesOneLineTexts)
{
  Load("hello world");
  // Find reads its starting point from this variable and moves it past the hit. "world" starts at
  // column 7 and has 5 characters, so it becomes 12, while the caret goes to the start of the hit.
  int from = 0;
  ASSERT_TRUE(Memo->Find(QStringLiteral("WORLD"), false, from));
  EXPECT_EQ(Memo->SelText(), QStringLiteral("world"));
  EXPECT_EQ(Memo->GetPos().X, 7);
  EXPECT_EQ(from, 12);
  EXPECT_FALSE(Memo->Find(QStringLiteral("WORLD"), false, from));
  from = 0;
  // The second argument turns on case matching, so the same search from the start now misses.
  EXPECT_FALSE(Memo->Find(QStringLiteral("WORLD"), true, from));
}

TEST_F(SyntaxMemoTest, FindGoesOnAfterTheLastHit)
{
  Load("ab\nxab");
  int from = 0;
  ASSERT_TRUE(Memo->Find(QStringLiteral("ab"), false, from));
  ASSERT_TRUE(Memo->Find(QStringLiteral("ab"), false, from));
  EXPECT_EQ(Memo->GetPos().X, 2);
  EXPECT_EQ(Memo->GetPos().Y, 2);
}

TEST_F(SyntaxMemoTest, ColumnsReachTheLongestLine)
{
  Load("");
  // Changes one line straight through the list, without a key, so the column range has to follow
  // such edits too.
  Memo->Lines()->SetStrings(0, QString(1500, u'x'));
  Send(*Memo, {Qt::Key_End});
  EXPECT_EQ(Memo->GetPos().X, 1501);
  EXPECT_GE(Memo->HorzRange(), 1501);
  // The caret at column 1501 is far outside a memo 600 pixels wide, so End must also scroll the
  // view.
  EXPECT_GT(Memo->Offset().X, 1000);
}

TEST_F(SyntaxMemoTest, UndoKeepsThe32NewestSnapshots)
{
  Load("");
  for (int i = 0; i < 40; ++i)
    Send(*Memo, {Qt::Key_Return});
  // Each Enter makes its own snapshot, and the 8 oldest of the 40 are dropped.
  EXPECT_EQ(Memo->UndoCount(), 32);
  for (int i = 0; i < 32; ++i)
    Send(*Memo, {Qt::Key_Z, Ctrl, "\x1a"});
  // 40 Enters turn one line into 41. The 32 snapshots left take back 32 of them, leaving 9.
  EXPECT_EQ(Memo->Lines()->Count(), 9);
  EXPECT_EQ(Memo->UndoCount(), 0);
}

TEST_F(SyntaxMemoTest, LinesSetFromOutsideResetTheEditor)
{
  Load("a\nb");
  Memo->SetPos(2, 2);
  Send(*Memo, {Qt::Key_X, {}, "x"});
  EXPECT_TRUE(Memo->Modified());
  Memo->Lines()->SetText(QStringLiteral("z"));
  EXPECT_EQ(Memo->UndoCount(), 0);
  EXPECT_EQ(Memo->GetPos().X, 1);
  EXPECT_EQ(Memo->GetPos().Y, 1);
  Memo->Lines()->Clear();
  // The editor keeps at least one line, an empty one, so that the caret has somewhere to stand.
  EXPECT_EQ(Memo->Lines()->Count(), 1);
}

TEST_F(SyntaxMemoTest, PlainPositionAndMessage)
{
  Load("ab\ncd");
  Memo->SetPos(2, 2);
  EXPECT_EQ(Memo->GetPlainPos(), 6);
  Memo->ShowMessage(QStringLiteral("Error"));
  Send(*Memo, {Qt::Key_Left});
  EXPECT_TRUE(Memo->Message().isEmpty());
}

// What an input method sends: the text composed so far (with the cursor
// at its end) and a result.
void Compose(TvlxSyntaxMemo& Memo, const QString& Preedit, const QString& Commit = QString())
{
  // The cursor attribute sits behind the last composed character; its length of 1 keeps the cursor
  // visible.
  QInputMethodEvent event(
      Preedit, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(Preedit.size()), 1, QVariant())});
  // A null Commit means no result at all. With an empty Preedit as well, the event is a
  // composition given up.
  if (!Commit.isNull()) event.setCommitString(Commit);
  QApplication::sendEvent(Memo.Widget(), &event);
}

TEST_F(SyntaxMemoTest, InputMethodsComposeIntoTheText)
{
  // The editor takes input methods and tells them where its caret is.
  EXPECT_TRUE(Memo->Widget()->testAttribute(Qt::WA_InputMethodEnabled));
  Load("x := '';");
  Memo->SetPos(7, 1);
  QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
  QApplication::sendEvent(Memo->Widget(), &query);
  EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
  // Column 7 has 6 characters to its left, hence 6 character widths plus the fixed offset.
  EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRect().left(), 6 * Memo->CharWidth() + 30);

  // A dead key shows its accent while the composition lasts; the result
  // replaces it.
  Compose(*Memo, QStringLiteral("´"));
  // The composed text stands in the lines themselves, so the next event must first take it out
  // again or the accent would stay beside the result.
  EXPECT_EQ(Text(*Memo), QStringLiteral("x := '´';"));
  EXPECT_EQ(Memo->GetPos(), (TPoint{8, 1}));
  Compose(*Memo, QString(), QStringLiteral("é"));
  EXPECT_EQ(Text(*Memo), QStringLiteral("x := 'é';"));
  EXPECT_EQ(Memo->GetPos(), (TPoint{8, 1}));

  // CJK input: readings replace each other, the chosen characters stay.
  Compose(*Memo, QStringLiteral("k"));
  Compose(*Memo, QStringLiteral("か"));
  Compose(*Memo, QStringLiteral("かん"));
  EXPECT_EQ(Text(*Memo), QStringLiteral("x := 'éかん';"));
  Compose(*Memo, QString(), QStringLiteral("漢"));
  EXPECT_EQ(Text(*Memo), QStringLiteral("x := 'é漢';"));
  EXPECT_EQ(Memo->GetPos(), (TPoint{9, 1}));

  // A result without a composition is typed; a composition given up
  // leaves nothing behind.
  Compose(*Memo, QString(), QStringLiteral("字"));
  Compose(*Memo, QStringLiteral("a"));
  Compose(*Memo, QString(), QString());
  EXPECT_EQ(Text(*Memo), QStringLiteral("x := 'é漢字';"));
  EXPECT_EQ(Memo->GetPos(), (TPoint{10, 1}));
  EXPECT_TRUE(Memo->Modified());
}

class Completion : public TObject {
 public:
  // The object pointer carries only a small number, the entry's kind, and is not a real object. It
  // must not be dereferenced or freed.
  void Fill(const QString& Expression, TStrings* List)
  {
    Asked = Expression;
    List->AddObject(QStringLiteral("Copy(S: String; Index, Count: Integer): String"),
                    reinterpret_cast<TObject*>(intptr_t(3)));
  }
  QString Asked;
};

TEST_F(SyntaxMemoTest, CompletionTakesTheExpressionBeforeTheCaret)
{
  Load("  x := Report.Pages[Count('a)')].Obj");
  // Column 37 is just behind "Obj". Going back from there, the parenthesis inside the quoted 'a)'
  // must not count as a closing one, or the expression would be cut wrongly.
  Memo->SetPos(37, 1);
  EXPECT_EQ(Memo->CompletionExpression(), QStringLiteral("Report.Pages[Count('a)')].Obj"));
  Completion completion;
  Memo->SetOnCodeCompletion(TvlxCodeCompletionEvent(&completion, &Completion::Fill));
  Load("s := ");
  Memo->SetPos(6, 1);
  Send(*Memo, {Qt::Key_Space, Ctrl, " "});
  EXPECT_TRUE(Memo->CompletionShown());
  EXPECT_EQ(Text(*Memo), QStringLiteral("s := "));
  Memo->InsertCompletion(QStringLiteral("Copy(S: String; Index, Count: Integer): String"));
  EXPECT_EQ(Text(*Memo), QStringLiteral("s := Copy()"));
  // Only the name goes in, with a pair of parentheses as the entry has parameters. Column 11 lies
  // between them, ready for typing.
  EXPECT_EQ(Memo->GetPos().X, 11);
}

class KindedCompletion : public TObject {
 public:
  void Fill(const QString&, TStrings* List)
  {
    // Kinds 0 and 1 are expected in blue, 2 and 3 in fuchsia. The names are already in
    // alphabetical order, so sorting the list would not change the expected string.
    const std::pair<const char*, int> entries[] = {
        {"Alpha", 0},   {"Create: Constructor", 3}, {"Memo1 : TvlxMemoView", 0},
        {"Prepare", 2}, {"Text: String", 1},        {"Value(I: Integer): Integer", 3}};
    for (const auto& [text, kind] : entries)
      List->AddObject(QString::fromLatin1(text), reinterpret_cast<TObject*>(intptr_t(kind)));
  }
};

// What a row's kind word is drawn in: 'b' blue, 'f' fuchsia, '?' neither.
char CompletionKindColour(const QImage& Row, int Width)
{
  int blue = 0, fuchsia = 0;
  for (int y = 0; y < Row.height(); ++y)
    for (int x = 0; x < Width; ++x) {
      const QColor c = Row.pixelColor(x, y);
      // The limits leave room for smoothed glyph edges. A pixel with red between 91 and 160 counts
      // for neither colour, and none counts for both.
      if (c.blue() > 160 && c.green() < 90 && c.red() < 90) ++blue;
      if (c.blue() > 160 && c.red() > 160 && c.green() < 90) ++fuchsia;
    }
  // A tie, including a row with no coloured pixel, gives '?', so a missing kind word fails the
  // test.
  return blue > fuchsia ? 'b' : fuchsia > blue ? 'f' : '?';
}

// The list tells variables and properties (blue) from procedures,
// functions and constructors (fuchsia), each name in bold after its kind.
TEST_F(SyntaxMemoTest, TheCompletionListDrawsEachEntrysKind)
{
  KindedCompletion completion;
  Memo->SetOnCodeCompletion(TvlxCodeCompletionEvent(&completion, &KindedCompletion::Fill));
  Load("x := ");
  Memo->SetPos(6, 1);
  Send(*Memo, {Qt::Key_Space, Ctrl, " "});
  ASSERT_TRUE(Memo->CompletionShown());
  QListWidget* list = Memo->CompletionList()->ListWidget();
  ASSERT_EQ(list->count(), 6);
  // No row may be current, as a selection highlight could change the colours being counted.
  list->setCurrentRow(-1);
  const QImage shot = list->grab().toImage();
  QFontMetrics metrics(list->font());
  // Limits the count to a strip as wide as the word "constructor", so that most of the name beside
  // it stays out.
  const int kindWidth = metrics.horizontalAdvance(QStringLiteral("constructor"));
  QString kinds;
  for (int i = 0; i < list->count(); ++i) {
    const QRect r = list->visualItemRect(list->item(i));
    kinds += QLatin1Char(CompletionKindColour(shot.copy(r), std::min(kindWidth, r.width())));
  }
  EXPECT_EQ(kinds.toStdString(), "bfbfbf");
}

TEST_F(SyntaxMemoTest, RunLinesAreMarkedInsideTheTextOnly)
{
  Load("a\nb");
  Memo->SetRunLine(2, true);
  Memo->SetRunLine(9, true);
  EXPECT_TRUE(Memo->IsRunLine(2));
  EXPECT_FALSE(Memo->IsRunLine(1));
  EXPECT_FALSE(Memo->IsRunLine(9));
}

}  // namespace
