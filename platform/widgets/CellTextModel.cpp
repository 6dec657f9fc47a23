/*
 * Keeps the lines of a text together with the caret, the selection, bookmarks and undo snapshots,
 * and edits them as plain strings. Caret and selection positions count from 1, while the line list
 * and the bookmarks count from 0, so methods shift by one where the two meet. The edits neither
 * take a snapshot nor move the caret: a caller has to call PushUndo first, and InsertText and
 * PopUndo hand back a position for it to use.
 */
#include "platform/widgets/CellTextModel.h"

#include <QStringList>

#include "platform/widgets/Controls.h"

namespace velmora {

namespace {

// Positions compare line first.
bool Before(const TPoint& A, const TPoint& B)
{
  return A.Y < B.Y || (A.Y == B.Y && A.X < B.X);
}

}  // namespace

TCellTextModel::TCellTextModel(TWordChars WordChars) : FWordChars(WordChars)
{
  // Minus one marks an unset bookmark, since 0 is already the text's first line.
  FBookmarks.fill(-1);
}

bool TCellTextModel::IsWordChar(QChar C) const
{
  return (FWordChars == wcWide && C.unicode() >= 127) || (C >= u'0' && C <= u'9') ||
         (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_';
}

int TCellTextModel::Indentation(const QString& Line)
{
  int i = 0;
  while (i < Line.size() && Line.at(i) == u' ')
    ++i;
  return i;
}

bool TCellTextModel::IsBlank(const QString& Line)
{
  return Indentation(Line) == Line.size();
}

QString TCellTextModel::TrimRight(QString Text)
{
  while (Text.endsWith(u' '))
    Text.chop(1);
  return Text;
}

// ---- lines ---------------------------------------------------------------------------------

QString TCellTextModel::LineText(int Y) const
{
  return Y >= 1 && Y <= LineCount() ? FLines.Strings(Y - 1) : QString();
}

void TCellTextModel::SetLineText(int Y, const QString& Text)
{
  FLines.SetStrings(Y - 1, Text);
}

QString TCellTextModel::JoinedText() const
{
  QStringList lines;
  for (int i = 0; i < LineCount(); ++i)
    lines << FLines.Strings(i);
  return lines.join(QStringLiteral("\r\n"));
}

// ---- selection -----------------------------------------------------------------------------

void TCellTextModel::ClearSelection()
{
  // Columns start at 1, so column 0 can stand for no selection; HasSelection tests just that.
  FSelStart = Point(0, 0);
  FSelEnd = Point(0, 0);
}

void TCellTextModel::OrderedSelection(TPoint& Start, TPoint& End) const
{
  Start = FSelStart;
  End = FSelEnd;
  if (Before(End, Start)) std::swap(Start, End);
}

bool TCellTextModel::IsSelected(int X, int Y) const
{
  if (!HasSelection()) return false;
  TPoint start, end;
  OrderedSelection(start, end);
  const TPoint p = Point(X, Y);
  // The end position itself is outside: a selection from column 3 to column 5 of a line covers
  // columns 3 and 4.
  return !Before(p, start) && Before(p, end);
}

QString TCellTextModel::SelectedText() const
{
  if (!HasSelection()) return QString();
  TPoint start, end;
  OrderedSelection(start, end);
  QStringList parts;
  for (int y = start.Y; y <= end.Y; ++y) {
    const QString line = LineText(y);
    // Both offsets count from 0 and the end is excluded. In "abcdef" a selection from column 3 to
    // 5 gives 2 and 4, hence "cd". A start past the line's end gives an empty part, so its line
    // break is kept.
    const int from = y == start.Y ? start.X - 1 : 0;
    const int to = y == end.Y ? qMin(int(line.size()), end.X - 1) : int(line.size());
    parts << (from < to ? line.mid(from, to - from) : QString());
  }
  return parts.join(QStringLiteral("\r\n"));
}

// ---- editing -------------------------------------------------------------------------------

void TCellTextModel::DeleteText(const TPoint& Start, const TPoint& End)
{
  QString head = LineText(Start.Y).left(Start.X - 1);
  head += QString(qMax(0, Start.X - 1 - int(head.size())), u' ');
  // The rest of the last line is read before the loop deletes that line. Lines then go from the
  // bottom up, so the indexes of those still to delete stay right.
  SetLineText(Start.Y, head + LineText(End.Y).mid(End.X - 1));
  for (int y = End.Y; y > Start.Y; --y)
    FLines.Delete(y - 1);
}

TPoint TCellTextModel::InsertText(const TPoint& At, const QString& Text)
{
  QString line = LineText(At.Y);
  line += QString(qMax(0, At.X - 1 - int(line.size())), u' ');
  const QString head = line.left(At.X - 1);
  const QString tail = line.mid(At.X - 1);
  QString normal = Text;
  // CR LF has to go first; otherwise the next step would turn it into two breaks.
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normal.replace(u'\r', u'\n');
  const QStringList parts = normal.split(u'\n');
  const int added = int(parts.size()) - 1;
  SetLineText(At.Y, head + parts.first());
  for (int k = 1; k <= added; ++k)
    FLines.Insert(At.Y - 1 + k, parts.at(k));
  const int lastY = At.Y + added;
  // Without a break in Text this is the line just written. Inserting "x", a break and "yz" at
  // column 3 of "abcd" leaves "abx" and "yzcd" and returns column 3 of the second line.
  SetLineText(lastY, LineText(lastY) + tail);
  return Point((added > 0 ? 0 : int(head.size())) + int(parts.last().size()) + 1, lastY);
}

// ---- words and caret keys ------------------------------------------------------------------

int TCellTextModel::WordLeft(int X, int Y) const
{
  const QString line = LineText(Y);
  // The caret may stand right of the line's end, so it is pulled back before characters are read.
  // From column 5 of "ab  cd" the first loop crosses the blanks, the second the word, and the
  // result is column 1.
  int x = qMin(X - 1, int(line.size()));
  while (x > 0 && !IsWordChar(line.at(x - 1)))
    --x;
  while (x > 0 && IsWordChar(line.at(x - 1)))
    --x;
  return x + 1;
}

int TCellTextModel::WordRight(int X, int Y) const
{
  const QString line = LineText(Y);
  int x = X - 1;
  // The word goes first, then the gap: column 1 of "ab  cd" leads to column 5.
  while (x < line.size() && IsWordChar(line.at(x)))
    ++x;
  while (x < line.size() && !IsWordChar(line.at(x)))
    ++x;
  return x + 1;
}

void TCellTextModel::WordAround(int X, int Y, int& From, int& To) const
{
  const QString line = LineText(Y);
  int from = qMin(X - 1, int(line.size()));
  int to = from;
  while (from > 0 && IsWordChar(line.at(from - 1)))
    --from;
  while (to < line.size() && IsWordChar(line.at(to)))
    ++to;
  From = from + 1;
  To = to + 1;
}

bool TCellTextModel::CaretKeyTarget(quint16 Key, bool Ctrl, TPoint& Target) const
{
  switch (Key) {
    case VK_LEFT:
      Target = Point(Ctrl ? WordLeft(FPos.X, FPos.Y) : FPos.X - 1, FPos.Y);
      return true;
    case VK_RIGHT:
      Target = Point(Ctrl ? WordRight(FPos.X, FPos.Y) : FPos.X + 1, FPos.Y);
      return true;
    case VK_UP:
      Target = Point(FPos.X, FPos.Y - 1);
      return true;
    case VK_DOWN:
      Target = Point(FPos.X, FPos.Y + 1);
      return true;
    case VK_HOME:
      Target = Point(1, Ctrl ? 1 : FPos.Y);
      return true;
    default:
      return false;
  }
}

// ---- bookmarks -----------------------------------------------------------------------------

int TCellTextModel::IsBookmark(int Line) const
{
  for (int n = 0; n < 10; ++n)
    if (FBookmarks[size_t(n)] == Line) return n;
  return -1;
}

int TCellTextModel::BookmarkLine(int Number) const
{
  return Number < 0 || Number > 9 ? -1 : FBookmarks[size_t(Number)];
}

bool TCellTextModel::SetBookmark(int Number, int Line)
{
  if (Number < 0 || Number > 9) return false;
  FBookmarks[size_t(Number)] = Line;
  MarksChanged();
  return true;
}

void TCellTextModel::AddBookmark(int Line, int Number)
{
  SetBookmark(Number, Line);
}

void TCellTextModel::DeleteBookmark(int Number)
{
  SetBookmark(Number, -1);
}

void TCellTextModel::ToggleBookmark(int Number)
{
  // The caret line counts from 1, bookmarks from 0. A line that holds another number is left
  // alone; a number set elsewhere moves here.
  const int here = IsBookmark(FPos.Y - 1);
  if (here == Number)
    DeleteBookmark(Number);
  else if (here < 0)
    AddBookmark(FPos.Y - 1, Number);
}

// ---- undo ----------------------------------------------------------------------------------

void TCellTextModel::PushUndo()
{
  FUndo.Add(QString::asprintf("%5d%5d", FPos.X, FPos.Y) + JoinedText());
  while (FUndo.Count() > UndoLimit)
    FUndo.Delete(0);
}

bool TCellTextModel::PopUndo(TPoint& Pos)
{
  if (FUndo.Count() == 0) return false;
  const QString snapshot = FUndo.Strings(FUndo.Count() - 1);
  FUndo.Delete(FUndo.Count() - 1);
  FLines.BeginUpdate();
  FLines.Clear();
  for (const QString& line : snapshot.mid(10).split(QStringLiteral("\r\n")))
    FLines.Add(line);
  FLines.EndUpdate();
  // The caret is only handed out; FPos, the selection and the bookmarks stay as they are.
  Pos = Point(snapshot.left(5).trimmed().toInt(), snapshot.mid(5, 5).trimmed().toInt());
  return true;
}

}  // namespace velmora
