// The text of a memo that draws itself in a grid of fixed-size character
// cells: its lines, the caret and the selection (columns and lines counted
// from 1), ten bookmarks (lines counted from 0), a snapshot undo, and the
// rule of which characters make a word, which word-wise caret moves and word
// selection follow. The memos derive from it next to their control class and
// keep the scrolling, colouring, painting and their own marks.
#pragma once

#include <QString>
#include <array>

#include "platform/base/StringList.h"
#include "platform/base/Types.h"

namespace velmora {

class TCellTextModel {
 public:
  // Which characters make a word: ASCII letters, digits and "_"; with
  // wcWide also every character from 127 up (accented letters of scripts).
  enum TWordChars { wcAscii, wcWide };

  static constexpr int UndoLimit = 32;

  explicit TCellTextModel(TWordChars WordChars);
  virtual ~TCellTextModel() = default;

  bool IsWordChar(QChar C) const;
  // The blanks a line starts with.
  static int Indentation(const QString& Line);
  // A line of blanks only (or empty).
  static bool IsBlank(const QString& Line);
  static QString TrimRight(QString Text);

  // Line Y; empty outside the text.
  QString LineText(int Y) const;
  void SetLineText(int Y, const QString& Text);
  int LineCount() const { return FLines.Count(); }
  // The lines joined by CR LF.
  QString JoinedText() const;

  bool HasSelection() const { return FSelStart.X != 0; }
  void ClearSelection();
  // The selection's ends, the earlier first.
  void OrderedSelection(TPoint& Start, TPoint& End) const;
  bool IsSelected(int X, int Y) const;
  // The selected text, lines joined by CR LF.
  QString SelectedText() const;

  // Removes the text from Start up to End (Start first); a start right of
  // its line's end pads the line with blanks up to it.
  void DeleteText(const TPoint& Start, const TPoint& End);
  // Inserts Text (lines broken by CR LF, CR or LF) at At, padding the line
  // with blanks up to it; returns the position right after the text.
  TPoint InsertText(const TPoint& At, const QString& Text);

  // Where Ctrl+Left and Ctrl+Right take the caret from column X of line Y.
  int WordLeft(int X, int Y) const;
  int WordRight(int X, int Y) const;
  // The word that holds column X of line Y or ends right before it, as
  // columns From to To (past its end); From == To where there is none.
  void WordAround(int X, int Y, int& From, int& To) const;
  // Where an arrow key or Home (Ctrl+Home to the text's start, Ctrl+arrow
  // word-wise) takes the caret; false for other keys.
  bool CaretKeyTarget(quint16 Key, bool Ctrl, TPoint& Target) const;

  // The bookmark number on a line, -1 for none.
  int IsBookmark(int Line) const;
  // The line of a bookmark, -1 for none or a number outside 0 to 9.
  int BookmarkLine(int Number) const;
  // Numbers outside 0 to 9 are ignored.
  void AddBookmark(int Line, int Number);
  void DeleteBookmark(int Number);
  // Ctrl+Shift+digit: clears the caret line's bookmark of that number, or
  // sets it where the caret line has none.
  void ToggleBookmark(int Number);

  // Keeps the caret and the lines; the oldest snapshot goes past the limit.
  void PushUndo();
  // Restores the newest snapshot's lines and hands out its caret; false
  // when there is none.
  bool PopUndo(TPoint& Pos);

 protected:
  // A bookmark was set or cleared (the memo repaints).
  virtual void MarksChanged() {}

  TStringList FLines;
  TPoint FPos{1, 1};
  TPoint FSelStart{0, 0};
  TPoint FSelEnd{0, 0};
  // Where a drag or a shifted move started.
  TPoint FTempPos{1, 1};
  std::array<int, 10> FBookmarks;
  TStringList FUndo;

 private:
  bool SetBookmark(int Number, int Line);

  TWordChars FWordChars;
};

}  // namespace velmora
