// The text model the two syntax memos share: word rules, splicing, selection,
// bookmarks and the snapshot undo.
#include <gtest/gtest.h>

#include "platform/widgets/CellTextModel.h"
#include "platform/widgets/Controls.h"

namespace velmora {
namespace {

// Opens the model's state to the tests, as the memos see it.
class CellTextProbe : public TCellTextModel {
 public:
  using TCellTextModel::TCellTextModel;
  // Writes FLines directly and touches neither the caret, the selection nor the undo stack, so the
  // undo test can change the text behind a snapshot already taken.
  void SetLines(const QStringList& Lines)
  {
    FLines.Clear();
    for (const QString& line : Lines)
      FLines.Add(line);
  }
  QStringList Lines() const
  {
    QStringList lines;
    for (int i = 0; i < FLines.Count(); ++i)
      lines << FLines.Strings(i);
    return lines;
  }
  // X is the column and Y the line, both counted from 1; nothing is clamped here, so a test may
  // put the caret past the end of a line.
  void SetCaret(int X, int Y) { FPos = Point(X, Y); }
  TPoint Caret() const { return FPos; }
  // Keeps the two ends in the order given, even when End lies before Start; OrderedSelection has
  // to sort them.
  void Select(const TPoint& Start, const TPoint& End)
  {
    FSelStart = Start;
    FSelEnd = End;
  }
  int UndoSnapshots() const { return FUndo.Count(); }
  // Counts the calls of MarksChanged, which tells a bookmark call that changed something from one
  // that was ignored.
  int MarkChanges = 0;

 protected:
  void MarksChanged() override { ++MarkChanges; }
};

TEST(CellTextModel, WordRulesDifferOnlyFromCharacter127Up)
{
  // "éé" is a word only where characters from 127 up count (so is DEL);
  // ASCII punctuation and blanks part words under both rules.
  struct Case {
    // Each row runs one line under one rule, so rows with the same line and caret show what the
    // rule alone changes.
    TCellTextModel::TWordChars Rule;
    const char* Line;
    int X;  // caret column
    // Left and Right are the word jumps; From and To bound the word around the caret, with To just
    // past its last character. In "x éé y" the wide rule gives 3 and 5, as éé fills columns 3 and
    // 4; under the ASCII rule column 5 touches no word, so both ends are 5.
    int Left, Right, From, To;
  } cases[] = {
      {TCellTextModel::wcAscii, "x éé y", 5, 1, 6, 5, 5},
      {TCellTextModel::wcWide, "x éé y", 5, 3, 6, 3, 5},
      {TCellTextModel::wcAscii, "x éé y", 2, 1, 6, 1, 2},
      {TCellTextModel::wcWide, "x éé y", 2, 1, 3, 1, 2},
      {TCellTextModel::wcAscii, "x\x7fy z", 2, 1, 3, 1, 2},
      {TCellTextModel::wcWide, "x\x7fy z", 2, 1, 5, 1, 4},
      {TCellTextModel::wcAscii, "ab.cd", 4, 1, 6, 4, 6},
      {TCellTextModel::wcWide, "ab.cd", 4, 1, 6, 4, 6},
      {TCellTextModel::wcAscii, "ab  ", 4, 1, 5, 4, 4},
  };
  for (const Case& c : cases) {
    CellTextProbe model(c.Rule);
    // The columns count decoded characters, not bytes: é takes two bytes in UTF-8 but one column.
    model.SetLines({QString::fromUtf8(c.Line)});
    model.SetCaret(c.X, 1);
    EXPECT_EQ(model.WordLeft(c.X, 1), c.Left) << c.Line << " rule " << c.Rule;
    EXPECT_EQ(model.WordRight(c.X, 1), c.Right) << c.Line << " rule " << c.Rule;
    // Columns start at 1, so an end that WordAround left at 0 would fail in each row.
    int from = 0, to = 0;
    model.WordAround(c.X, 1, from, to);
    EXPECT_EQ(from, c.From) << c.Line << " rule " << c.Rule;
    EXPECT_EQ(to, c.To) << c.Line << " rule " << c.Rule;
    TPoint target;
    // Ctrl+Right starts from the model's own caret, set above, and has to land where WordRight
    // does.
    ASSERT_TRUE(model.CaretKeyTarget(VK_RIGHT, true, target));
    EXPECT_EQ(target, Point(c.Right, 1));
  }
}

TEST(CellTextModel, CaretKeysAndOtherKeys)
{
  CellTextProbe model(TCellTextModel::wcAscii);
  model.SetLines({QStringLiteral("one"), QStringLiteral("two")});
  model.SetCaret(3, 2);
  TPoint target;
  const struct {
    quint16 Key;
    bool Ctrl;
    TPoint Target;
  } keys[] = {{quint16(VK_LEFT), false, Point(2, 2)}, {quint16(VK_RIGHT), false, Point(4, 2)},
              {quint16(VK_UP), false, Point(3, 1)},   {quint16(VK_DOWN), false, Point(3, 3)},
              {quint16(VK_HOME), false, Point(1, 2)}, {quint16(VK_HOME), true, Point(1, 1)}};
  for (const auto& k : keys) {
    ASSERT_TRUE(model.CaretKeyTarget(k.Key, k.Ctrl, target)) << k.Key;
    EXPECT_EQ(target, k.Target) << k.Key;
  }
  // False means the key is not a caret move the model answers, even for End, so the caller has to
  // deal with it.
  EXPECT_FALSE(model.CaretKeyTarget(quint16(VK_END), false, target));
  EXPECT_FALSE(model.CaretKeyTarget(quint16(VK_RETURN), false, target));
}

TEST(CellTextModel, InsertAndDeletePadPastTheLineEnd)
{
  CellTextProbe model(TCellTextModel::wcWide);
  model.SetLines({QStringLiteral("ab"), QStringLiteral("cd")});
  // Past the end of line 1: blanks up to the column, then the text; CR LF,
  // CR and LF all break lines.
  EXPECT_EQ(model.InsertText(Point(5, 1), QStringLiteral("x\r\ny\rz")), Point(2, 3));
  EXPECT_EQ(model.Lines(), (QStringList{"ab  x", "y", "z", "cd"}));
  EXPECT_EQ(model.InsertText(Point(2, 4), QStringLiteral("--")), Point(4, 4));
  EXPECT_EQ(model.Lines(), (QStringList{"ab  x", "y", "z", "c--d"}));

  // The ends are given backwards. Lines are compared before columns, so (4, 1) comes first
  // although its column is the larger one.
  model.Select(Point(3, 4), Point(4, 1));
  TPoint start, end;
  model.OrderedSelection(start, end);
  EXPECT_EQ(start, Point(4, 1));
  EXPECT_EQ(end, Point(3, 4));
  EXPECT_EQ(model.SelectedText(), QStringLiteral(" x\r\ny\r\nz\r\nc-"));
  // The start cell belongs to the selection and the end cell (3, 4) does not; on the lines
  // between, column 1 is selected too.
  EXPECT_TRUE(model.IsSelected(4, 1));
  EXPECT_TRUE(model.IsSelected(1, 3));
  EXPECT_FALSE(model.IsSelected(3, 4));
  EXPECT_FALSE(model.IsSelected(3, 1));
  // What stays before the start, "ab ", joins what follows the end, "-d", in one line.
  model.DeleteText(start, end);
  EXPECT_EQ(model.Lines(), (QStringList{"ab -d"}));
  // Even an empty range pads its line up to the column: five characters become seven, so that
  // column 8 is the line's end.
  model.DeleteText(Point(8, 1), Point(8, 1));
  EXPECT_EQ(model.Lines(), (QStringList{"ab -d  "}));
  model.ClearSelection();
  EXPECT_FALSE(model.HasSelection());
  EXPECT_EQ(model.SelectedText(), QString());
}

TEST(CellTextModel, BookmarksToggleOnTheCaretLine)
{
  CellTextProbe model(TCellTextModel::wcAscii);
  model.SetLines({QStringLiteral("a"), QStringLiteral("b")});
  model.SetCaret(1, 2);
  model.ToggleBookmark(3);
  // IsBookmark returns the bookmark's number, or -1 for none. Bookmark 0 is valid, so the result
  // must not be read as a boolean.
  EXPECT_EQ(model.IsBookmark(1), 3);
  EXPECT_EQ(model.BookmarkLine(3), 1);
  model.ToggleBookmark(4);  // the line has another one: nothing changes
  EXPECT_EQ(model.BookmarkLine(4), -1);
  EXPECT_EQ(model.MarkChanges, 1);
  model.ToggleBookmark(3);
  EXPECT_EQ(model.IsBookmark(1), -1);
  EXPECT_EQ(model.MarkChanges, 2);
  // Numbers outside 0 to 9 change nothing.
  model.AddBookmark(0, 10);
  model.AddBookmark(0, -1);
  model.DeleteBookmark(10);
  EXPECT_EQ(model.IsBookmark(0), -1);
  EXPECT_EQ(model.BookmarkLine(10), -1);
  EXPECT_EQ(model.MarkChanges, 2);
  model.AddBookmark(0, 9);
  EXPECT_EQ(model.IsBookmark(0), 9);
  model.DeleteBookmark(9);
  EXPECT_EQ(model.BookmarkLine(9), -1);
  // Adding and deleting bookmark 9 report one change each, on top of the two before.
  EXPECT_EQ(model.MarkChanges, 4);
}

TEST(CellTextModel, UndoRestoresLinesAndCaretIncludingEmptyLastLines)
{
  CellTextProbe model(TCellTextModel::wcAscii);
  // The two empty last lines are the hard part: a snapshot kept as plain text could lose them when
  // it is split into lines again.
  model.SetLines({QStringLiteral("a"), QString(), QString()});
  model.SetCaret(2, 3);
  model.PushUndo();
  model.SetLines({QStringLiteral("changed")});
  TPoint pos;
  ASSERT_TRUE(model.PopUndo(pos));
  EXPECT_EQ(pos, Point(2, 3));
  EXPECT_EQ(model.Lines(), (QStringList{"a", "", ""}));
  // One snapshot was pushed and one popped, so the stack is empty; PopUndo says so by returning
  // false.
  EXPECT_FALSE(model.PopUndo(pos));
  for (int i = 0; i < TCellTextModel::UndoLimit + 5; ++i)
    model.PushUndo();
  // Past the limit the number of snapshots stays put instead of growing by the five extra ones.
  EXPECT_EQ(model.UndoSnapshots(), TCellTextModel::UndoLimit);
}

TEST(CellTextModel, LineHelpers)
{
  // Only the leading blanks count, not the one after the x.
  EXPECT_EQ(TCellTextModel::Indentation(QStringLiteral("   x ")), 3);
  EXPECT_TRUE(TCellTextModel::IsBlank(QStringLiteral("   ")));
  EXPECT_TRUE(TCellTextModel::IsBlank(QString()));
  EXPECT_FALSE(TCellTextModel::IsBlank(QStringLiteral(" x")));
  EXPECT_EQ(TCellTextModel::TrimRight(QStringLiteral(" a b  ")), QStringLiteral(" a b"));
  CellTextProbe model(TCellTextModel::wcAscii);
  model.SetLines({QStringLiteral("a"), QStringLiteral("b")});
  // LineText counts lines from 1, so 0 and 3 both lie outside this two-line text and give an empty
  // string instead of an error.
  EXPECT_EQ(model.LineText(0), QString());
  EXPECT_EQ(model.LineText(3), QString());
  // CR LF stands between the lines and not after the last one.
  EXPECT_EQ(model.JoinedText(), QStringLiteral("a\r\nb"));
}

}  // namespace
}  // namespace velmora
