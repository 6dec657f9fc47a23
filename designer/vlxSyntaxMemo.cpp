/*
 * Implements a text editing control with syntax colouring, break point and bookmark marks in a
 * gutter, undo, search and a completion list. Keys, mouse and input methods end in a few editing
 * commands, which run as BeginEdit, then the change to the lines and their marks, then EndEdit.
 * EndEdit cuts the cache of class codes back to the edit, and Paint has UpdateSyntax fill it again
 * down to the last visible line. Caret and selection columns and rows count from 1, while the
 * scroll offset, the active line and the bookmarks count from 0. Changes made to the lines from
 * outside instead reset caret, selection, undo and cache.
 */
#include "designer/vlxSyntaxMemo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <algorithm>
#include <vector>

#include "designer/vlxPopupForm.h"
#include "platform/base/TextCase.h"
#include "platform/widgets/ListBoxDraw.h"
#include "platform/widgets/StdCtrls.h"
#include "script/zs_ilparser.h"
#include "script/zs_languages.h"
#include "script/zs_lexer.h"

namespace velmora {

// One parser is kept per editor: SetSyntax sets it up once for a language, and UpdateSyntax then
// only gives it text and a position.
struct TvlxSyntaxMemo::Tokenizer {
  TzsParser Parser;
};

namespace {

// Class codes are kept below 32 in the cache so that they never meet the raw
// text of a line not yet coded (raw characters are all above 31).
constexpr char16_t CodeText = 1;
constexpr char16_t CodeComment = 3;
constexpr char16_t CodeKeyword = 4;
constexpr char16_t CodeString = 5;
constexpr char16_t CodeNumber = 6;

// SetSyntax splits this list at the commas and adds each piece as it stands, so the list must hold
// no blanks around the words.
const char* const SQLKeywords =
    "active,after,all,alter,and,any,as,asc,ascending,at,auto,base_name,before,begin,between,by,cache,call,"
    "cast,check,column,commit,committed,computed,conditional,constraint,containing,count,create,current,"
    "cursor,database,debug,declare,default,delete,desc,descending,distinct,do,domain,drop,else,end,"
    "entry_point,escape,exception,execute,exists,exit,external,extract,filter,for,foreign,from,full,"
    "function,generator,grant,group,having,if,in,inactive,index,inner,insert,into,is,isolation,join,key,"
    "left,level,like,merge,names,no,not,null,of,on,only,or,order,outer,parameter,password,plan,position,"
    "primary,privileges,procedure,protected,read,retain,returns,revoke,right,rollback,schema,select,set,"
    "shadow,shared,snapshot,some,suspend,table,then,to,transaction,trigger,uncommitted,union,unique,"
    "update,user,using,values,view,wait,when,where,while,with,work";

// Packs a small integer into the object slot of a string list entry. The result is no real object
// and must never be dereferenced or freed; ObjectLine is the only way to read it.
TObject* LineObject(int Line)
{
  return reinterpret_cast<TObject*>(static_cast<intptr_t>(Line));
}

// The inverse of LineObject. An empty slot reads as 0, which is no valid line number and also
// means "not a run line".
int ObjectLine(TObject* Object)
{
  return static_cast<int>(reinterpret_cast<intptr_t>(Object));
}

}  // namespace

TvlxSyntaxMemo::TvlxSyntaxMemo(TComponent* AOwner)
    : TvlxScrollWin(AOwner),
      TCellTextModel(wcWide),
      FCommentAttr(std::make_unique<TFont>()),
      FKeywordAttr(std::make_unique<TFont>()),
      FNumberAttr(std::make_unique<TFont>()),
      FStringAttr(std::make_unique<TFont>()),
      FTextAttr(std::make_unique<TFont>()),
      FParser(std::make_unique<Tokenizer>())
{
  FCommentAttr->SetColor(clNavy);
  FCommentAttr->SetStyle(TFontStyles{fsItalic});
  FKeywordAttr->SetColor(clWindowText);
  FKeywordAttr->SetStyle(TFontStyles{fsBold});
  FNumberAttr->SetColor(clGreen);
  FStringAttr->SetColor(clNavy);
  FTextAttr->SetColor(clWindowText);
  // The editor needs at least one line for the caret to stand on. It is added before the handler
  // is set, so the reset in TextChangedOutside does not run here.
  FLines.Add(QString());
  FLines.SetOnChange(TNotifyEvent(this, &TvlxSyntaxMemo::TextChangedOutside));
  SetCursor(crIBeam);
  SetTabStop(true);
  SetColor(clWindow);
  Font()->SetName(QStringLiteral("Courier New"));
  Font()->SetSize(10);
  SetBounds(Left(), Top(), 200, 200);
  // Qt sends input method events only to widgets with this attribute; WidgetEvent handles them.
  Widget()->setAttribute(Qt::WA_InputMethodEnabled);
}

TvlxSyntaxMemo::~TvlxSyntaxMemo()
{
  // Detached first, so that no change to the lines during destruction calls back into a
  // half-destroyed editor.
  FLines.SetOnChange(TNotifyEvent());
}

// ---- lines ---------------------------------------------------------------------------------

TStrings* TvlxSyntaxMemo::Lines()
{
  // Whoever holds the list may change it, so from now on changes count as made from outside, until
  // the next BeginEdit or Undo clears the flag.
  FAllowLinesChange = true;
  return &FLines;
}

void TvlxSyntaxMemo::SetLines(TStrings* Value)
{
  FAllowLinesChange = true;
  FLines.Assign(Value);
}

void TvlxSyntaxMemo::TextChangedOutside(TObject*)
{
  // The editor's own edits notify as well; without this test each of them would throw away the
  // undo steps and move the caret to the top.
  if (!FAllowLinesChange) return;
  if (FLines.Count() == 0) FLines.Add(QString());
  // Class codes and undo steps both belong to the replaced text and would no longer fit the lines.
  FSynStrings.Clear();
  FUndo.Clear();
  FMoved = true;
  FPos = Point(1, 1);
  FOffset = Point(0, 0);
  ClearSelection();
  UpdateScrollBars();
  Invalidate();
}

void TvlxSyntaxMemo::SetSyntax(const QString& Value)
{
  FSyntax = Value;
  TzsParser& parser = FParser->Parser;
  parser.Clear();
  if (Value.compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0) {
    for (const QString& word : QString::fromLatin1(SQLKeywords).split(u','))
      parser.AddKeyword(word);
    parser.SetCommentLine1(QStringLiteral("--"));
    parser.SetCommentBlock1(QStringLiteral("/*,*/"));
    parser.SetStringQuotes(QStringLiteral("\""));
    parser.SetHexSequence(QStringLiteral("0x"));
  } else {
    // The name is looked up first, ignoring case, so SelectLanguage is reached only with a listed
    // language. Any other name leaves the parser as Clear left it.
    const std::vector<QString> languages = zsListLanguages();
    const bool known = std::any_of(languages.begin(), languages.end(), [&](const QString& Name) {
      return Name.compare(Value, Qt::CaseInsensitive) == 0;
    });
    if (known) {
      // The compiler's own set-up of the dialect's tokenizer.
      TzsILParser reader(static_cast<TzsCompileHost*>(nullptr));
      reader.SelectLanguage(Value);
      parser = reader.Parser();
    }
  }
  // Must come after the set-up, because the assignment from the reader replaces the whole parser
  // with its settings. UpdateSyntax calls SkipSpaces itself, as it has to know which stretch was
  // passed.
  parser.SetSkipSpace(false);
  FSynStrings.Clear();
  Invalidate();
}

void TvlxSyntaxMemo::SetCommentAttr(TFont* Value)
{
  // Only colour and style last: the next FontChanged sets the name and size of all five class
  // fonts from the control's own font.
  FCommentAttr->Assign(Value);
  Invalidate();
}

void TvlxSyntaxMemo::SetKeywordAttr(TFont* Value)
{
  FKeywordAttr->Assign(Value);
  Invalidate();
}

void TvlxSyntaxMemo::SetNumberAttr(TFont* Value)
{
  FNumberAttr->Assign(Value);
  Invalidate();
}

void TvlxSyntaxMemo::SetStringAttr(TFont* Value)
{
  FStringAttr->Assign(Value);
  Invalidate();
}

void TvlxSyntaxMemo::SetTextAttr(TFont* Value)
{
  FTextAttr->Assign(Value);
  Invalidate();
}

void TvlxSyntaxMemo::SetActiveLine(int Value)
{
  // Counted from 0, unlike the caret row. A value that matches no line, such as -1, highlights
  // nothing.
  FActiveLine = Value;
  Invalidate();
}

void TvlxSyntaxMemo::SetShowGutter(bool Value)
{
  FShowGutter = Value;
  // Paint and the mouse handlers go by the width alone, so a width of 0 is what hides the gutter.
  FGutterWidth = Value ? 30 : 0;
  UpdateMetrics();
}

void TvlxSyntaxMemo::SetGutterWidth(int Value)
{
  FGutterWidth = qMax(0, Value);
  UpdateMetrics();
}

// ---- highlight cache -----------------------------------------------------------------------

QString TvlxSyntaxMemo::SyntaxCodes(int Index)
{
  // Index counts from 0. The codes come back as digits, code 1 as '1' and code 4 as '4'; an index
  // outside the text gives an empty string.
  UpdateSyntax(Index);
  QString codes = Index >= 0 && Index < FSynStrings.Count() ? FSynStrings.Strings(Index) : QString();
  for (QChar& c : codes)
    c = QChar(u'0' + c.unicode());
  return codes;
}

void TvlxSyntaxMemo::DropSyntaxFrom(int Line)
{
  const int keep = qMax(0, Line - 2);
  while (FSynStrings.Count() > keep)
    FSynStrings.Delete(FSynStrings.Count() - 1);
}

// Extends the cache to the line UpToLine, counted from 0. The cached lines are kept, the new ones
// are first added as raw text, and the tokenizer then overwrites the raw characters with codes
// from a restart point onwards.
void TvlxSyntaxMemo::UpdateSyntax(int UpToLine)
{
  UpToLine = qMin(UpToLine, LineCount() - 1);
  if (FUpdatingSyntax || UpToLine < FSynStrings.Count()) return;
  // Blocks a nested call and makes Paint stop before the text while the cache is being rebuilt.
  FUpdatingSyntax = true;
  std::vector<QString> cache;
  for (int i = 0; i < FSynStrings.Count(); ++i)
    cache.push_back(FSynStrings.Strings(i));

  // Parsing restarts at the last run of plain text in the cache: such a
  // place lies inside no comment and no string.
  int restartLine = 0, restartColumn = 0;
  // For the line "begin x" the codes are 4444431, so the search finds column 6, the x. If no
  // cached line holds plain text, parsing starts at the top of the text.
  for (int i = int(cache.size()) - 1; i >= 0; --i) {
    qsizetype at = cache[size_t(i)].lastIndexOf(QChar(CodeText));
    if (at < 0) continue;
    // Back to the start of the run, so that a word is read whole and not from its middle.
    while (at > 0 && cache[size_t(i)].at(at - 1) == QChar(CodeText))
      --at;
    restartLine = i;
    restartColumn = int(at);
    break;
  }
  if (cache.empty()) restartLine = 0;
  for (int i = int(cache.size()); i <= UpToLine; ++i) {
    QString raw = FLines.Strings(i);
    // Tabs and other control characters would look like class codes already set, and mark would
    // then skip them.
    for (QChar& c : raw)
      if (c.unicode() < 32) c = u' ';
    cache.push_back(raw);
  }

  // Where each line starts in the whole text (1-based, CR LF between lines).
  std::vector<int> starts;
  // The whole text is joined, since a comment may begin many lines above the one being coded.
  QString text;
  for (int i = 0; i < LineCount(); ++i) {
    if (i > 0) text += QStringLiteral("\r\n");
    // For the lines "ab" and "c" the starts are 1 and 5, as CR and LF take positions 3 and 4.
    starts.push_back(int(text.size()) + 1);
    text += FLines.Strings(i);
  }
  // One past the last character of the last wanted line; a token that runs further is cut off
  // there by mark.
  const int end = starts[size_t(UpToLine)] + int(FLines.Strings(UpToLine).size());
  const auto mark = [&](int From, int To, char16_t Code) {
    for (int p = From; p < To && p < end; ++p) {
      const size_t line = size_t(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin() - 1);
      const int column = p - starts[line];
      QString& codes = cache[line];
      // Only raw characters are overwritten. Codes from an earlier run stay, even when parsing
      // restarts in front of them.
      if (column < codes.size() && codes.at(column).unicode() >= 32) codes[column] = QChar(Code);
    }
  };

  TzsParser& parser = FParser->Parser;
  parser.SetText(text);
  parser.SetPosition(starts[size_t(restartLine)] + restartColumn);
  while (parser.Position() < end) {
    int from = parser.Position();
    parser.SkipSpaces();
    // Everything SkipSpaces passes gets the comment code, plain blanks included; they show no ink,
    // so the font does not matter.
    mark(from, parser.Position(), CodeComment);
    from = parser.Position();
    if (from >= end) break;
    char16_t code = CodeText;
    // The order counts: a word is tried first, then a number, then a string, and the first that
    // yields something decides the code.
    if (const QStringView word = parser.WordView(); !word.isEmpty()) {
      code = parser.IsKeyWord(word) ? CodeKeyword : CodeText;
    } else {
      try {
        if (!parser.GetNumber().isEmpty())
          code = CodeNumber;
        else if (!parser.GetString().isEmpty())
          code = CodeString;
      } catch (const std::exception&) {
        // A character code out of range: the rest reads as plain text.
        parser.SetPosition(from);
      }
      // If nothing was read so far, CharView is tried, and if that is empty too the position is
      // pushed on by one. Without this the loop could stay at one character for ever.
      if (parser.Position() == from && parser.CharView().isEmpty()) parser.SetPosition(from + 1);
    }
    mark(from, parser.Position(), code);
  }

  FSynStrings.Clear();
  for (const QString& codes : cache)
    FSynStrings.Add(codes);
  FUpdatingSyntax = false;
}

// ---- geometry --------------------------------------------------------------------------------

void TvlxSyntaxMemo::FontChanged(TObject* Sender)
{
  TvlxScrollWin::FontChanged(Sender);
  if (!FTextAttr) return;
  // All classes share name and size so that their characters fit one cell size; colour and style
  // stay as they were set.
  for (TFont* font :
       {FCommentAttr.get(), FKeywordAttr.get(), FNumberAttr.get(), FStringAttr.get(), FTextAttr.get()}) {
    font->SetName(Font()->Name());
    font->SetSize(Font()->Size());
  }
  // Only Courier New is drawn a run at a time; with other fonts Paint places every character in
  // its own cell.
  FIsMonoType = UpperCase(Font()->Name()).contains(QStringLiteral("COURIER NEW"));
  UpdateMetrics();
}

void TvlxSyntaxMemo::UpdateMetrics()
{
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  // Measured in bold on a wide letter, so that the cell also has room for the lighter styles.
  canvas->Font()->SetStyle(TFontStyles{fsBold});
  FCharHeight = qMax(1, canvas->TextHeight(QStringLiteral("Wg")) + 1);
  FCharWidth = qMax(1, canvas->TextWidth(QStringLiteral("W")));
  // Whole cells only: a client width of 200 with a gutter of 30 and cells 8 wide gives 170 / 8 =
  // 21 columns. The lower bound of 1 on the cell sizes keeps these divisions valid.
  FWindowSize =
      Point(qMax(0, (ClientWidth() - FGutterWidth) / FCharWidth), qMax(0, ClientHeight() / FCharHeight));
  UpdateScrollBars();
  Invalidate();
}

void TvlxSyntaxMemo::Resize()
{
  TvlxScrollWin::Resize();
  if (FTextAttr) UpdateMetrics();
}

void TvlxSyntaxMemo::UpdateScrollBars()
{
  // The horizontal range reaches the longest line even past the usual width.
  int longest = 0;
  for (int i = 0; i < LineCount(); ++i)
    longest = qMax(longest, int(FLines.Strings(i).size()));
  SetVertRange(LineCount());
  SetVertPage(FWindowSize.Y);
  // One more than the longest line, because the caret can stand behind the last character.
  SetHorzRange(qMax(FMaxLength, longest + 1));
  SetHorzPage(FWindowSize.X);
  SetLargeChange(qMax(1, FWindowSize.Y));
  // Here the offset drives the scroll bars; OnHScrollChange and OnVScrollChange carry a user's
  // scrolling the other way.
  SetVertPosition(FOffset.Y);
  SetHorzPosition(FOffset.X);
}

void TvlxSyntaxMemo::OnHScrollChange()
{
  FOffset.X = qBound(0, HorzPosition(), HorzRange());
  Invalidate();
}

void TvlxSyntaxMemo::OnVScrollChange()
{
  FOffset.Y = qBound(0, VertPosition(), LineCount());
  Invalidate();
}

void TvlxSyntaxMemo::UpdateView()
{
  Invalidate();
}

// ---- caret and selection ---------------------------------------------------------------------

void TvlxSyntaxMemo::SetPos(int X, int Y)
{
  // Each caret move dismisses the message bar, so ShowMessage has to be called after the caret has
  // been placed.
  FMessage.clear();
  // The column is not held to the length of the line: the caret may stand in the empty space to
  // its right. Editing code must therefore expect a column past the text.
  X = qBound(1, X, qMax(FMaxLength, HorzRange()));
  Y = qBound(1, Y, LineCount());
  if (FWindowSize.Y > 0) {
    // After lines have been deleted the old offset may lie below the last line.
    FOffset.Y = qMin(FOffset.Y, LineCount() - 1);
    if (X > FOffset.X + FWindowSize.X) {
      // Scrolls just far enough: with 21 columns visible from offset 0, column 25 gives offset 4,
      // so columns 5 to 25 show and the caret is in the last one.
      FOffset.X += X - (FOffset.X + FWindowSize.X);
    } else if (X > FOffset.X) {
      if (Y > FOffset.Y + FWindowSize.Y)
        FOffset.Y = Y - FWindowSize.Y;
      else if (Y <= FOffset.Y)
        FOffset.Y = Y - 1;
    } else {
      FOffset.X = X - 1;
    }
  }
  FPos = Point(X, Y);
  UpdateScrollBars();
  Invalidate();
  // Called last, so the handler sees the final caret position and offset.
  if (FOnChangePos) FOnChangePos(this);
}

int TvlxSyntaxMemo::GetPlainPos() const
{
  // Counts from 1 with two characters for each line break: with the lines "ab" and "c", a caret at
  // column 1 of row 2 gives 2 + 2 + 1 = 5. This is the same count that SearchFrom uses in Find.
  int result = 0;
  for (int y = 1; y < FPos.Y; ++y)
    result += int(LineText(y).size()) + 2;
  return result + FPos.X;
}

void TvlxSyntaxMemo::ShowMessage(const QString& S)
{
  FMessage = S;
  Invalidate();
}

void TvlxSyntaxMemo::MoveCaret(int X, int Y, TShiftState Shift)
{
  // Marks the end of a typing run, so that the next edit stores an undo step of its own.
  FMoved = true;
  SetPos(X, Y);
  if (Shift.Contains(ssShift)) {
    // A new selection is anchored where the caret stood before the move. KeyDown stores that in
    // FTempPos, so it must be set before this call.
    if (!HasSelection()) FSelStart = FTempPos;
    FSelEnd = FPos;
    if (FSelStart == FSelEnd) ClearSelection();
  } else {
    ClearSelection();
  }
  Invalidate();
}

void TvlxSyntaxMemo::SelectWord()
{
  int from = 0, to = 0;
  WordAround(FPos.X, FPos.Y, from, to);
  // No word at the caret: an existing selection and the caret stay as they are.
  if (from == to) return;
  FSelStart = Point(from, FPos.Y);
  FSelEnd = Point(to, FPos.Y);
  SetPos(to, FPos.Y);
}

QString TvlxSyntaxMemo::SelText() const
{
  return SelectedText();
}

// Replaces the selection, or inserts at the caret when there is none. An empty value just deletes
// the selection.
void TvlxSyntaxMemo::SetSelText(const QString& Value)
{
  BeginEdit();
  // The first changed row has to be read now, because ReplaceSelection clears the selection and
  // moves the caret.
  const int from = HasSelection() ? qMin(FSelStart.Y, FSelEnd.Y) : FPos.Y;
  ReplaceSelection(Value);
  EndEdit(from);
}

void TvlxSyntaxMemo::SelectAll()
{
  FSelStart = Point(1, 1);
  SetPos(int(LineText(LineCount()).size()) + 1, LineCount());
  // Taken from the caret after SetPos, so the selection ends at a column SetPos has accepted.
  FSelEnd = FPos;
  Invalidate();
}

// ---- editing ---------------------------------------------------------------------------------

void TvlxSyntaxMemo::BeginEdit()
{
  // From here on the changes of the lines are the editor's own.
  FAllowLinesChange = false;
  // Typed characters clear FMoved after this call, so a run of them shares one undo step. Commands
  // that need their own step set FMoved before calling BeginEdit.
  if (FMoved) PushUndo();
}

void TvlxSyntaxMemo::EndEdit(int FromLine)
{
  FModified = true;
  // FromLine must be the first changed row or one above it; a larger number would leave old codes
  // on changed text.
  DropSyntaxFrom(FromLine);
  UpdateScrollBars();
  Invalidate();
  if (FOnChangeText) FOnChangeText(this);
}

void TvlxSyntaxMemo::Undo()
{
  FMoved = true;
  if (FUndo.Count() == 0) return;
  // Restoring the lines must not count as a change from outside, as TextChangedOutside would clear
  // the remaining undo steps.
  FAllowLinesChange = false;
  TPoint pos;
  PopUndo(pos);
  ClearSelection();
  SetPos(pos.X, pos.Y);
  FSynStrings.Clear();
  // The rows changed by the step are not known here, so the codes are rebuilt from the first one.
  EndEdit(1);
}

// Marks move with the text of their lines: At is the 1-based number of the
// first line that moves down by Count.
void TvlxSyntaxMemo::InsertLines(int At, int Count)
{
  // Bookmarks count from 0 and break points from 1, hence the different tests. With At 3 and Count
  // 2 a bookmark of 2 becomes 4 and a break point of 3 becomes 5. An unset bookmark, -1, is below
  // every At - 1 and stays.
  for (int& line : FBookmarks)
    if (line >= At - 1) line += Count;
  for (int i = 0; i < FBreakPoints.Count(); ++i) {
    const int line = ObjectLine(FBreakPoints.Objects(i));
    if (line >= At) FBreakPoints.SetObjects(i, LineObject(line + Count));
  }
}

// Lines At to At + Count - 1 (1-based) are gone: their marks go with them and
// the marks below move up.
void TvlxSyntaxMemo::RemoveLines(int At, int Count)
{
  for (int& line : FBookmarks) {
    if (line < At - 1) continue;
    line = line < At - 1 + Count ? -1 : line - Count;
  }
  // Runs backwards because Delete shifts the later entries down.
  for (int i = FBreakPoints.Count() - 1; i >= 0; --i) {
    const int line = ObjectLine(FBreakPoints.Objects(i));
    if (line < At) continue;
    if (line < At + Count)
      FBreakPoints.Delete(i);
    else
      FBreakPoints.SetObjects(i, LineObject(line - Count));
  }
}

// Leaves the class codes and the undo steps alone, so callers wrap it in BeginEdit and EndEdit.
void TvlxSyntaxMemo::DeleteSelectedRange()
{
  if (!HasSelection()) return;
  TPoint start, end;
  OrderedSelection(start, end);
  DeleteText(start, end);
  // The first row survives, joined with the rest of the last one, and keeps its marks. A selection
  // from row 2 to row 5 removes the marks of rows 3 to 5.
  if (end.Y > start.Y) RemoveLines(start.Y + 1, end.Y - start.Y);
  ClearSelection();
  SetPos(start.X, start.Y);
}

void TvlxSyntaxMemo::ReplaceSelection(const QString& Text)
{
  DeleteSelectedRange();
  const TPoint end = InsertText(FPos, Text);
  // FPos must still be the place of insertion here and in the choice below; it moves to the end of
  // the new text only with the SetPos at the end.
  const int added = end.Y - FPos.Y;
  // Split at column 1 before a line break: the caret line's text (and its
  // marks) moved to the last line.
  const bool breakFirst = Text.startsWith(u'\r') || Text.startsWith(u'\n');
  // A line break at column 1 of row 4 moves marks from row 4 on; one at column 5 of the same row
  // moves marks from row 5 on.
  if (added > 0) InsertLines(FPos.X == 1 && breakFirst ? FPos.Y : FPos.Y + 1, added);
  ClearSelection();
  SetPos(end.X, end.Y);
}

void TvlxSyntaxMemo::DoNewLine()
{
  FMoved = true;
  BeginEdit();
  const int from = HasSelection() ? qMin(FSelStart.Y, FSelEnd.Y) : FPos.Y;
  DeleteSelectedRange();
  const QString before = LineText(FPos.Y).left(FPos.X - 1);
  // Read after the selection is gone. Behind text the new line takes the indentation of the old
  // one; in front of it, or on a blank line, it takes the caret's column, so column 5 gives 4
  // blanks.
  const int indent = IsBlank(before) ? FPos.X - 1 : Indentation(before);
  ReplaceSelection(u'\n' + QString(indent, u' '));
  EndEdit(from);
}

void TvlxSyntaxMemo::DoTab()
{
  FMoved = true;
  BeginEdit();
  // Fills up to the next column that is a multiple of 8: from column 3 five blanks lead to column
  // 8, and from column 8 eight blanks lead to column 16.
  ReplaceSelection(QString(8 - FPos.X % 8, u' '));
  EndEdit(FPos.Y);
}

void TvlxSyntaxMemo::DoBackspace()
{
  FMoved = true;
  FMessage.clear();
  BeginEdit();
  // Without a selection the row above may change as well, when the caret's row is joined to it.
  const int from = HasSelection() ? qMin(FSelStart.Y, FSelEnd.Y) : qMax(1, FPos.Y - 1);
  if (HasSelection()) {
    DeleteSelectedRange();
  } else if (FPos.X == 1) {
    if (FPos.Y > 1) {
      // Blanks at the end of the row above are dropped, and the caret lands where the two texts
      // meet.
      const QString previous = TrimRight(LineText(FPos.Y - 1));
      SetLineText(FPos.Y - 1, previous + LineText(FPos.Y));
      // The list counts from 0, so this index is the caret's own row. Its marks go next, before
      // SetPos changes FPos.Y.
      FLines.Delete(FPos.Y - 1);
      RemoveLines(FPos.Y, 1);
      SetPos(int(previous.size()) + 1, FPos.Y - 1);
    }
  } else {
    const QString line = LineText(FPos.Y);
    const bool blank = IsBlank(line);
    if (blank || FPos.X - 1 == Indentation(line)) {
      // Unindent to the nearest line above that is non-blank and less indented.
      const int here = FPos.X - 1;
      // With the text starting at column 5 and a row above indented by 2, here is 4 and target 2:
      // two blanks go and the caret moves to column 3. If no row above is indented less, all of
      // the indentation goes.
      int target = 0;
      for (int y = FPos.Y - 1; y >= 1; --y) {
        const QString above = LineText(y);
        if (!IsBlank(above) && Indentation(above) < here) {
          target = Indentation(above);
          break;
        }
      }
      // The caret may stand beyond the end of a blank line, so the cut is limited to the line's
      // length.
      SetLineText(FPos.Y, line.left(target) + line.mid(qMin(here, int(line.size()))));
      SetPos(target + 1, FPos.Y);
    } else {
      // Past the end of the line there is no character to remove, and only the caret steps back.
      if (FPos.X - 1 <= line.size()) SetLineText(FPos.Y, line.left(FPos.X - 2) + line.mid(FPos.X - 1));
      SetPos(FPos.X - 1, FPos.Y);
    }
  }
  EndEdit(from);
}

void TvlxSyntaxMemo::DoDelete(bool Word)
{
  FMoved = true;
  FMessage.clear();
  // The word becomes the selection and is deleted as one below. If there is no word at the caret,
  // the command acts like a plain delete.
  if (Word && !HasSelection()) SelectWord();
  BeginEdit();
  const int from = HasSelection() ? qMin(FSelStart.Y, FSelEnd.Y) : FPos.Y;
  if (HasSelection()) {
    DeleteSelectedRange();
  } else {
    const QString line = LineText(FPos.Y);
    // With only blanks left behind the caret, the next row is pulled up; on the last row nothing
    // is joined.
    if (FPos.X - 1 >= TrimRight(line).size()) {
      if (FPos.Y < LineCount()) {
        QString joined = line.left(FPos.X - 1);
        // Fills the gap when the caret is past the text: "ab" with the caret at column 5 and "cd"
        // below become "ab", two blanks and "cd".
        joined += QString(qMax(0, FPos.X - 1 - int(joined.size())), u' ');
        SetLineText(FPos.Y, joined + LineText(FPos.Y + 1));
        FLines.Delete(FPos.Y);
        RemoveLines(FPos.Y + 1, 1);
      }
    } else {
      SetLineText(FPos.Y, line.left(FPos.X - 1) + line.mid(FPos.X));
    }
  }
  EndEdit(from);
}

void TvlxSyntaxMemo::DeleteCaretLine()
{
  FMoved = true;
  BeginEdit();
  if (FPos.Y < LineCount()) {
    FLines.Delete(FPos.Y - 1);
    RemoveLines(FPos.Y, 1);
  } else {
    // The last row is emptied and not deleted, so the editor never runs out of lines; its marks
    // stay.
    SetLineText(FPos.Y, QString());
  }
  ClearSelection();
  SetPos(1, FPos.Y);
  EndEdit(FPos.Y);
}

void TvlxSyntaxMemo::IndentLines(bool Unindent)
{
  if (!HasSelection()) return;
  TPoint start, end;
  OrderedSelection(start, end);
  // A selection that ends at column 1 covers nothing of that row: from row 2 to column 1 of row 5,
  // only rows 2 to 4 are shifted.
  const int last = end.X == 1 && end.Y > start.Y ? end.Y - 1 : end.Y;
  int amount = 2;
  if (Unindent)
    for (int y = start.Y; y <= last; ++y)
      if (!IsBlank(LineText(y))) amount = qMin(amount, Indentation(LineText(y)));
  // Leaves before BeginEdit, so no undo step is stored when nothing can move.
  if (amount == 0) return;
  FMoved = true;
  BeginEdit();
  for (int y = start.Y; y <= last; ++y) {
    const QString line = LineText(y);
    if (!Unindent)
      SetLineText(y, QString(amount, u' ') + line);
    else if (!IsBlank(line))
      SetLineText(y, line.mid(amount));
  }
  EndEdit(start.Y);
}

// ---- clipboard and search --------------------------------------------------------------------

void TvlxSyntaxMemo::CopyToClipboard()
{
  if (HasSelection()) QGuiApplication::clipboard()->setText(SelText());
}

void TvlxSyntaxMemo::CutToClipboard()
{
  if (!HasSelection()) return;
  CopyToClipboard();
  SetSelText(QString());
}

void TvlxSyntaxMemo::PasteFromClipboard()
{
  SetSelText(QGuiApplication::clipboard()->text());
}

// SearchFrom is a position in the whole text, counted from 1 with CR LF between lines; values
// below 1 start at the top. It is changed only on a hit, so a failed search can be repeated from
// the same place.
bool TvlxSyntaxMemo::Find(const QString& SearchText, bool CaseSensitive, int& SearchFrom)
{
  // Every text is searched, one line long or longer.
  if (SearchText.isEmpty()) return false;
  std::vector<int> starts;
  QString text;
  for (int i = 0; i < LineCount(); ++i) {
    if (i > 0) text += QStringLiteral("\r\n");
    starts.push_back(int(text.size()));
    text += FLines.Strings(i);
  }
  const qsizetype at = text.indexOf(SearchText, qMax(1, SearchFrom) - 1,
                                    CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
  if (at < 0) return false;
  // The number of starts not above the hit is the row, counted from 1. For "ab" in the lines "ab"
  // and "cab", the second hit is at 5 with starts 0 and 4, which gives row 2, column 2.
  const int line = int(std::upper_bound(starts.begin(), starts.end(), int(at)) - starts.begin());
  const int column = int(at) - starts[size_t(line - 1)] + 1;
  SetPos(column, line);
  FSelStart = Point(column, line);
  FSelEnd = Point(column + int(SearchText.size()), line);
  // The position right behind the hit, so the next call finds the following one without overlap;
  // in the example above it is 8.
  SearchFrom = int(at) + int(SearchText.size()) + 1;
  Invalidate();
  return true;
}

// ---- bookmarks, breakpoints, executable lines -----------------------------------------------

void TvlxSyntaxMemo::GotoBookmark(int Number)
{
  const int line = BookmarkLine(Number);
  // A negative value is an unset bookmark, also one whose line was removed; the caret then stays.
  if (line < 0) return;
  FMoved = true;
  ClearSelection();
  SetPos(1, line + 1);
}

void TvlxSyntaxMemo::AddBreakPoint(int Number, const QString& Condition)
{
  // The condition is the entry's text and the line number sits in its object slot. A second entry
  // for the same line is not prevented: DeleteBreakPoint removes them all, while
  // GetBreakPointCondition returns the first found.
  FBreakPoints.AddObject(Condition, LineObject(Number));
  Invalidate();
}

void TvlxSyntaxMemo::ToggleBreakPoint(int Number, const QString& Condition)
{
  if (IsBreakPoint(Number))
    DeleteBreakPoint(Number);
  else
    AddBreakPoint(Number, Condition);
}

void TvlxSyntaxMemo::DeleteBreakPoint(int Number)
{
  for (int i = FBreakPoints.Count() - 1; i >= 0; --i)
    if (ObjectLine(FBreakPoints.Objects(i)) == Number) FBreakPoints.Delete(i);
  Invalidate();
}

void TvlxSyntaxMemo::DeleteF4BreakPoints()
{
  // These break points are known only by the text "F4" in place of a condition.
  for (int i = FBreakPoints.Count() - 1; i >= 0; --i)
    if (FBreakPoints.Strings(i) == u"F4") FBreakPoints.Delete(i);
  Invalidate();
}

bool TvlxSyntaxMemo::IsBreakPoint(int Number) const
{
  for (int i = 0; i < FBreakPoints.Count(); ++i)
    if (ObjectLine(FBreakPoints.Objects(i)) == Number) return true;
  return false;
}

QString TvlxSyntaxMemo::GetBreakPointCondition(int Number) const
{
  for (int i = 0; i < FBreakPoints.Count(); ++i)
    if (ObjectLine(FBreakPoints.Objects(i)) == Number) return FBreakPoints.Strings(i);
  return QString();
}

void TvlxSyntaxMemo::SetRunLine(int Index, bool Value)
{
  if (Index < 1 || Index > LineCount()) return;
  // The flag sits in the object slot of the text line itself, so InsertLines and RemoveLines have
  // nothing to do for it.
  FLines.SetObjects(Index - 1, LineObject(Value ? 1 : 0));
  Invalidate();
}

bool TvlxSyntaxMemo::IsRunLine(int Index) const
{
  return Index >= 1 && Index <= LineCount() && ObjectLine(FLines.Objects(Index - 1)) == 1;
}

// ---- code completion ---------------------------------------------------------------------------

QString TvlxSyntaxMemo::CompletionExpression() const
{
  // Reads backwards from the caret and stops at the first character that cannot belong to the
  // expression. From "x := Foo.Bar(1, 'a').Ba" it gets "Foo.Bar(1, 'a').Ba", passing the group in
  // parentheses as a whole and stopping at the equals sign.
  const QString line = LineText(FPos.Y).left(FPos.X - 1);
  // Steps back over one quoted string or one group in parentheses or
  // brackets (with the strings inside it) ending before At; -1 when it is
  // not closed.
  const auto skipBack = [&line](int At, const auto& Self) -> int {
    // At is the length of the text still to be read, so the closing character is at At - 1. The
    // returned index of the opening character is in turn the new length for the caller.
    const QChar c = line.at(At - 1);
    if (c == u'\'' || c == u'"') return int(line.lastIndexOf(c, At - 2));
    int i = At - 1;
    while (i > 0) {
      const QChar d = line.at(i - 1);
      if (d == u'(' || d == u'[') return i - 1;
      // Nested groups and strings are passed by recursion, so a bracket inside a string is not
      // taken for the start of the group. The lambda gets itself as a parameter because it cannot
      // name itself.
      if (d == u')' || d == u']' || d == u'\'' || d == u'"')
        i = Self(i, Self);
      else
        --i;
      if (i < 0) return -1;
    }
    return -1;
  };
  int i = int(line.size());
  while (i > 0) {
    const QChar c = line.at(i - 1);
    if (IsWordChar(c) || c == u'.' || c == u' ') {
      --i;
    } else if (c == u')' || c == u']' || c == u'\'' || c == u'"') {
      const int open = skipBack(i, skipBack);
      // The group is not closed on this line: the expression is what was read up to here.
      if (open < 0) break;
      i = open;
    } else {
      break;
    }
  }
  return line.mid(i).trimmed();
}

int TvlxSyntaxMemo::CompletionNameLength(const QString& Entry) const
{
  // For an entry "Copy(S: String)" the result is 4. The list draws this part in bold, and
  // InsertCompletion inserts it.
  int n = 0;
  while (n < Entry.size() && IsWordChar(Entry.at(n)))
    ++n;
  return n;
}

void TvlxSyntaxMemo::InsertCompletion(const QString& Entry)
{
  const int n = CompletionNameLength(Entry);
  const bool call = n < Entry.size() && Entry.at(n) == u'(';
  // Parameters are not inserted: "Copy(S: String)" becomes "Copy()", and the caret is then put
  // between the parentheses.
  SetSelText(Entry.left(n) + (call ? QStringLiteral("()") : QString()));
  if (call) SetPos(FPos.X - 1, FPos.Y);
}

bool TvlxSyntaxMemo::CompletionShown() const
{
  return FCompletionForm && FCompletionForm->Visible();
}

void TvlxSyntaxMemo::ShowCompletion()
{
  // Without a handler, or when it adds no entry, no list appears.
  if (!FOnCodeCompletion) return;
  TStringList list;
  FOnCodeCompletion(CompletionExpression(), &list);
  if (list.Count() == 0) return;
  // Built at the first use and kept; later calls only fill it and move it.
  if (!FCompletionForm) {
    FCompletionForm = new TvlxPopupForm(this);
    FCompletionLB = new TListBox(FCompletionForm);
    FCompletionLB->SetParent(FCompletionForm);
    FCompletionLB->SetAlign(alClient);
    FCompletionLB->SetSorted(true);
    FCompletionLB->SetOnKeyDown(TKeyEvent(this, &TvlxSyntaxMemo::CompletionKeyDown));
    FCompletionLB->SetOnDblClick(TNotifyEvent(this, &TvlxSyntaxMemo::CompletionDblClick));
    SetListBoxDrawItem(FCompletionLB, [this](TCanvas* Canvas, int Index, const TRect& Rect, bool Selected) {
      CompletionDrawItem(Canvas, Index, Rect, Selected);
    });
    TCanvas* measure = Canvas();
    measure->Font()->Assign(FCompletionLB->Font());
    FCompletionLB->SetItemHeight(measure->TextHeight(QStringLiteral("Wg")) + 2);
  }
  FCompletionLB->Items()->Assign(&list);
  FCompletionLB->SetItemIndex(0);
  // The point is the lower edge of the caret's row: row 3 with offset 0 and cells 17 high gives
  // 51, where row 4 begins.
  const TPoint at = ClientToScreen(
      Point(FGutterWidth + (FPos.X - 1 - FOffset.X) * FCharWidth, (FPos.Y - FOffset.Y) * FCharHeight));
  FCompletionForm->SetBounds(at.X, at.Y, 300, 100);
  FCompletionForm->Show();
  if (FCompletionLB->CanFocus()) FCompletionLB->SetFocus();
}

// An entry as the list shows it: its kind word (variables and properties in
// blue, procedures, functions and constructors in fuchsia), then its name in
// bold and the rest of its declaration.
void TvlxSyntaxMemo::CompletionDrawItem(TCanvas* Canvas, int Index, const TRect& Rect, bool Selected)
{
  Canvas->FillRect(Rect);
  if (Index < 0 || Index >= FCompletionLB->Items()->Count()) return;
  QString entry = FCompletionLB->Items()->Strings(Index);
  // The kind is a number in the entry's object slot; values outside 0 to 3 are clamped so the word
  // table is never read out of bounds.
  const int kind = int(reinterpret_cast<intptr_t>(FCompletionLB->Items()->Objects(Index)));
  const char* const words[] = {"var", "property", "procedure", "function"};
  QString word = QString::fromLatin1(words[std::clamp(kind, 0, 3)]);
  if (entry.contains(QLatin1String("Constructor"))) {
    word = QStringLiteral("constructor");
    entry.remove(QStringLiteral(": Constructor"));
  }
  const int n = CompletionNameLength(entry);
  const TColor textColor = Canvas->Font()->Color();
  const int y = Rect.Top + 1;
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->Font()->SetStyle(TFontStyles{});
  // The word is tested too, since an entry recognised as a constructor by its text keeps its kind
  // number, which may be 0 or 1.
  Canvas->Font()->SetColor(Selected                                            ? clWhite
                           : kind <= 1 && word != QLatin1String("constructor") ? clBlue
                                                                               : clFuchsia);
  Canvas->TextOut(Rect.Left + 2, y, word);
  // The name starts behind the width of the longest kind word in every row, so the names line up.
  int x = Rect.Left + 2 + Canvas->TextWidth(QStringLiteral("constructor "));
  Canvas->Font()->SetColor(Selected ? clWhite : clBlack);
  Canvas->Font()->SetStyle(TFontStyles{fsBold});
  Canvas->TextOut(x, y, entry.left(n));
  x += Canvas->TextWidth(entry.left(n));
  Canvas->Font()->SetStyle(TFontStyles{});
  Canvas->Font()->SetColor(Selected ? clWhite : textColor);
  Canvas->TextOut(x, y, entry.mid(n));
}

void TvlxSyntaxMemo::CompletionKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_RETURN) {
    CompletionDblClick(nullptr);
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    FCompletionForm->Hide();
    if (CanFocus()) SetFocus();
    Key = 0;
  }
}

void TvlxSyntaxMemo::CompletionDblClick(TObject*)
{
  // With nothing selected the list just closes. Focus returns to the editor before the text is
  // inserted.
  const int index = FCompletionLB->ItemIndex();
  FCompletionForm->Hide();
  if (CanFocus()) SetFocus();
  if (index >= 0) InsertCompletion(FCompletionLB->Items()->Strings(index));
}

// ---- keys ------------------------------------------------------------------------------------

void TvlxSyntaxMemo::KeyDown(quint16& Key, TShiftState Shift)
{
  TvlxScrollWin::KeyDown(Key, Shift);
  // The key was already used up by the inherited handling.
  if (Key == 0) return;
  // The anchor for a selection made with Shift, read by MoveCaret.
  FTempPos = FPos;
  // AltGr comes as Ctrl+Alt and counts as no Ctrl.
  const bool ctrl = Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
  const bool shift = Shift.Contains(ssShift);
  const QString line = LineText(FPos.Y);
  bool handled = true;
  TPoint target;
  switch (Key) {
    case VK_END:
      if (ctrl)
        MoveCaret(int(LineText(LineCount()).size()) + 1, LineCount(), Shift);
      else
        MoveCaret(int(TrimRight(line).size()) + 1, FPos.Y, Shift);
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      // One row less than the window, so a row stays in view: 20 rows give a step of 19. Offset
      // and caret move together, which keeps the caret at its height on the screen.
      const int step = qMax(1, FWindowSize.Y - 1) * (Key == VK_PRIOR ? -1 : 1);
      FOffset.Y = qBound(0, FOffset.Y + step, qMax(0, LineCount() - 1));
      MoveCaret(FPos.X, FPos.Y + step, Shift);
      break;
    }
    case VK_RETURN:
      if (Shift.IsEmpty()) DoNewLine();
      break;
    case VK_BACK:
      if (ctrl && !HasSelection()) SelectWord();
      DoBackspace();
      break;
    case VK_DELETE:
      if (shift)
        CutToClipboard();
      else
        DoDelete(ctrl);
      break;
    case VK_INSERT:
      FMoved = true;
      if (ctrl)
        CopyToClipboard();
      else if (shift)
        PasteFromClipboard();
      break;
    case VK_TAB:
      DoTab();
      break;
    default:
      handled = CaretKeyTarget(Key, ctrl, target);
      if (handled) MoveCaret(target.X, target.Y, Shift);
  }
  // Reached only by keys that are no caret keys, so caret movement with Ctrl takes precedence over
  // these commands.
  if (!handled && ctrl) {
    handled = true;
    if (Key >= '0' && Key <= '9') {
      if (shift)
        ToggleBookmark(Key - '0');
      else
        GotoBookmark(Key - '0');
    } else {
      switch (Key) {
        case 'A':
          SelectAll();
          break;
        case 'C':
          CopyToClipboard();
          break;
        case 'X':
          CutToClipboard();
          break;
        case 'V':
          PasteFromClipboard();
          break;
        case 'Z':
          Undo();
          break;
        case 'Y':
          DeleteCaretLine();
          break;
        case 'I':
          IndentLines(false);
          break;
        case 'U':
          IndentLines(true);
          break;
        case VK_SPACE:
          ShowCompletion();
          break;
        default:
          handled = false;
      }
    }
  }
  // KeyPress gets no shift state and needs this to tell a typed blank from the one that comes with
  // Ctrl+Space.
  FCtrlHeld = ctrl;
  if (handled) Key = 0;
}

void TvlxSyntaxMemo::KeyPress(QChar& Key)
{
  TvlxScrollWin::KeyPress(Key);
  const char16_t c = Key.unicode();
  // Characters below the blank are never typed, and the blank and 127 only without Ctrl.
  const bool typed = (c == u' ' && !FCtrlHeld) || (c > u' ' && c != 127) || (c == 127 && !FCtrlHeld);
  FCtrlHeld = false;
  if (!typed) return;
  BeginEdit();
  // Cleared after BeginEdit has stored its step, so the characters typed next join that step until
  // a caret move or command sets it again.
  FMoved = false;
  const int from = HasSelection() ? qMin(FSelStart.Y, FSelEnd.Y) : FPos.Y;
  ReplaceSelection(QString(Key));
  EndEdit(from);
  Key = QChar();
}

// ---- input methods --------------------------------------------------------------------------

bool TvlxSyntaxMemo::WidgetEvent(QWidget* Source, QEvent* Event)
{
  if (Source == Widget() && Event->type() == QEvent::InputMethod) {
    InputMethod(*static_cast<QInputMethodEvent*>(Event));
    return true;
  }
  if (Source == Widget() && Event->type() == QEvent::InputMethodQuery) {
    auto* query = static_cast<QInputMethodQueryEvent*>(Event);
    // The same arithmetic as for the caret in Paint with fixed cells, so that the input method's
    // window opens at the caret.
    const QRect caret((FPos.X - 1 - FOffset.X) * FCharWidth + FGutterWidth,
                      (FPos.Y - 1 - FOffset.Y) * FCharHeight, 1, FCharHeight);
    const QString line = LineText(FPos.Y);
    for (const Qt::InputMethodQuery q :
         {Qt::ImEnabled, Qt::ImCursorRectangle, Qt::ImAnchorRectangle, Qt::ImSurroundingText,
          Qt::ImCursorPosition, Qt::ImAnchorPosition, Qt::ImFont, Qt::ImHints}) {
      if (!(query->queries() & q)) continue;
      switch (q) {
        case Qt::ImEnabled:
          query->setValue(q, true);
          break;
        case Qt::ImCursorRectangle:
        case Qt::ImAnchorRectangle:
          query->setValue(q, caret);
          break;
        case Qt::ImSurroundingText:
          query->setValue(q, line);
          break;
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition:
          // The caret can stand past the end of the line, a position the reported text does not
          // have.
          query->setValue(q, qMin(int(line.size()), FPos.X - 1));
          break;
        case Qt::ImFont:
          query->setValue(q, Widget()->font());
          break;
        default:
          query->setValue(q, int(Qt::ImhMultiLine));
          break;
      }
    }
    query->accept();
    return true;
  }
  return TvlxScrollWin::WidgetEvent(Source, Event);
}

void TvlxSyntaxMemo::InputMethod(const QInputMethodEvent& Event)
{
  const QString preedit = Event.preeditString();
  const QString commit = Event.commitString();
  // Columns count from 1, so a column of 0 stands for "no composition running".
  const bool composing = FCompSelStart.X != 0;
  // A result without a composition is typed as keys are.
  if (!composing && preedit.isEmpty()) {
    for (QChar ch : commit) {
      QChar key = ch;
      KeyPress(key);
    }
    return;
  }
  BeginEdit();
  // All updates of one composition share a single undo step.
  FMoved = false;
  // The composition starts at the caret (replacing a selection); each
  // update replaces its range with the text composed so far.
  if (composing) {
    // Selects what the previous update left, so that ReplaceSelection swaps it for the new text.
    // With "ka" composed at column 5 the range is 5 to 7; a commit of one character then replaces
    // both and leaves the caret at column 6.
    FSelStart = FCompSelStart;
    FSelEnd = FCompSelEnd;
  }
  const int from = HasSelection() ? qMin(FSelStart.Y, FSelEnd.Y) : FPos.Y;
  ReplaceSelection(commit);
  // The committed text is final, so the range still being composed begins behind it.
  const TPoint start = FPos;
  ReplaceSelection(preedit);
  if (preedit.isEmpty()) {
    FCompSelStart = FCompSelEnd = TPoint{0, 0};
  } else {
    FCompSelStart = start;
    FCompSelEnd = FPos;
    // The caret goes where the input method puts its cursor.
    for (const QInputMethodEvent::Attribute& a : Event.attributes())
      if (a.type == QInputMethodEvent::Cursor)
        SetPos(start.X + qBound(0, a.start, int(preedit.size())), start.Y);
  }
  EndEdit(from);
}

// ---- mouse ------------------------------------------------------------------------------------

TPoint TvlxSyntaxMemo::CellAt(int X, int Y) const
{
  // With a gutter of 30, cells 8 wide and offset 0, an X of 50 gives 20 / 8 + 1 = column 3. A
  // point in the gutter gives the first visible column; rows below the text are cut back by
  // SetPos.
  return Point(qMax(0, X - FGutterWidth) / FCharWidth + FOffset.X + 1, Y / FCharHeight + FOffset.Y + 1);
}

void TvlxSyntaxMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TvlxScrollWin::MouseDown(Button, Shift, X, Y);
  if (CanFocus()) SetFocus();
  if (Button != mbLeft) return;
  // DblClick has just selected a word; this press belongs to it and must not clear the selection.
  if (FDoubleClicked) {
    FDoubleClicked = false;
    return;
  }
  FMoved = true;
  const TPoint cell = CellAt(X, Y);
  ClearSelection();
  if (X < FGutterWidth) {
    // The break point is switched only on release, and only if the pointer is still in the gutter.
    FToggleBreakPointDown = true;
    SetPos(1, cell.Y);
    return;
  }
  FDown = true;
  SetPos(cell.X, cell.Y);
  // The anchor of a drag, taken after SetPos so that it holds the limited position.
  FTempPos = FPos;
}

void TvlxSyntaxMemo::MouseMove(TShiftState Shift, int X, int Y)
{
  TvlxScrollWin::MouseMove(Shift, X, Y);
  SetCursor(X < FGutterWidth ? crArrow : crIBeam);
  if (!FDown) return;
  const TPoint cell = CellAt(X, Y);
  SetPos(cell.X, cell.Y);
  FSelStart = FTempPos;
  FSelEnd = FPos;
  if (FSelStart == FSelEnd) ClearSelection();
  Invalidate();
}

void TvlxSyntaxMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TvlxScrollWin::MouseUp(Button, Shift, X, Y);
  // Uses the row where the button was pressed, not the one under the pointer at release.
  if (FToggleBreakPointDown && X < FGutterWidth) ToggleBreakPoint(FPos.Y, QString());
  FToggleBreakPointDown = false;
  FDown = false;
}

void TvlxSyntaxMemo::DblClick()
{
  TvlxScrollWin::DblClick();
  FDoubleClicked = true;
  // Otherwise the next mouse move would replace the selected word with a drag selection.
  FDown = false;
  SelectWord();
  Invalidate();
}

// ---- painting -----------------------------------------------------------------------------------

TFont* TvlxSyntaxMemo::ClassFont(QChar Code) const
{
  switch (Code.unicode()) {
    case CodeComment:
      return FCommentAttr.get();
    case CodeKeyword:
      return FKeywordAttr.get();
    case CodeString:
      return FStringAttr.get();
    case CodeNumber:
      return FNumberAttr.get();
    // Also serves raw characters that have no code.
    default:
      return FTextAttr.get();
  }
}

void TvlxSyntaxMemo::Paint()
{
  TvlxScrollWin::Paint();
  TCanvas* canvas = Canvas();
  if (FGutterWidth > 0) {
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(Rect(0, 0, FGutterWidth - 2, ClientHeight()));
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->MoveTo(FGutterWidth - 4, 0);
    canvas->LineTo(FGutterWidth - 4, ClientHeight());
  }
  if (FUpdatingSyntax) return;
  // One row more than fits, for the row that is only partly visible at the bottom.
  const int lastLine = qMin(LineCount(), FOffset.Y + FWindowSize.Y + 1);
  // Must come before the loop, which reads the codes directly from the cache.
  UpdateSyntax(lastLine - 1);
  for (int y = FOffset.Y + 1; y <= lastLine; ++y) {
    const int top = (y - 1 - FOffset.Y) * FCharHeight;
    const QString line = LineText(y);
    const QString codes = y - 1 < FSynStrings.Count() ? FSynStrings.Strings(y - 1) : QString();
    const bool active = y - 1 == FActiveLine;
    const auto codeAt = [&](int X) { return X - 1 < codes.size() ? codes.at(X - 1) : QChar(CodeText); };
    int x = FOffset.X + 1;
    while (x <= line.size() && x <= FOffset.X + FWindowSize.X + 1) {
      const QChar code = codeAt(x);
      const bool selected = IsSelected(x, y);
      int end = x + 1;
      // A run ends where the class or the selection changes. Unselected "begin x" with the codes
      // 4444431 is drawn as three runs: the keyword, the blank and the x.
      while (end <= line.size() && codeAt(end) == code && IsSelected(end, y) == selected)
        ++end;
      // Assigned afresh for each run, since the block colour below may have changed the canvas
      // font.
      canvas->Font()->Assign(ClassFont(code));
      canvas->Brush()->SetColor(selected || active ? FBlockColor : Color());
      if (selected || active) canvas->Font()->SetColor(FBlockFontColor);
      const QString run = line.mid(x - 1, end - x);
      const int left = FGutterWidth + (x - 1 - FOffset.X) * FCharWidth;
      canvas->FillRect(Rect(left, top, left + int(run.size()) * FCharWidth, top + FCharHeight));
      if (FIsMonoType) {
        canvas->TextOut(left, top, run);
      } else {
        for (int k = 0; k < run.size(); ++k)
          canvas->TextOut(left + k * FCharWidth, top, run.mid(k, 1));
      }
      x = end;
    }
    // Carries the highlight on to the right edge when the row is active or its first visible
    // column is selected. The lower bound of 0 covers rows scrolled out to the left.
    if (IsSelected(FOffset.X + 1, y) || active) {
      const int left = FGutterWidth + qMax(0, int(line.size()) - FOffset.X) * FCharWidth;
      canvas->Brush()->SetColor(FBlockColor);
      canvas->FillRect(Rect(left, top, ClientWidth(), top + FCharHeight));
    }
    if (FGutterWidth <= 0) continue;
    if (const int mark = IsBookmark(y - 1); mark >= 0) {
      canvas->Brush()->SetColor(clBlack);
      canvas->FillRect(Rect(3, top + 2, 13, top + 13));
      canvas->Brush()->SetColor(clGreen);
      canvas->FillRect(Rect(2, top + 1, 12, top + 12));
      canvas->Font()->SetName(QStringLiteral("Tahoma"));
      canvas->Font()->SetSize(7);
      canvas->Font()->SetStyle(TFontStyles{fsBold});
      canvas->Font()->SetColor(clWhite);
      canvas->Brush()->SetStyle(bsClear);
      canvas->TextOut(4, top, QString::number(mark));
      // A clear brush would leave the fills that follow without colour.
      canvas->Brush()->SetStyle(bsSolid);
    }
    if (IsRunLine(y)) {
      canvas->Brush()->SetColor(clBlue);
      canvas->Pen()->SetColor(clBlack);
      canvas->Ellipse(12, top + FCharHeight / 2 - 3, 18, top + FCharHeight / 2 + 3);
      canvas->SetPixels(14, top + FCharHeight / 2 - 1, clAqua);
      canvas->SetPixels(15, top + FCharHeight / 2 - 1, clAqua);
    }
    if (IsBreakPoint(y)) {
      canvas->Brush()->SetColor(clRed);
      canvas->Pen()->SetColor(clRed);
      canvas->Ellipse(FGutterWidth - 17, top + 1, FGutterWidth - 6, top + 12);
    }
  }
  // Drawn after the rows, so the bar covers whatever text lies at the bottom.
  if (!FMessage.isEmpty()) {
    const int height = FCharHeight + 6;
    canvas->Brush()->SetColor(clMaroon);
    canvas->FillRect(Rect(0, ClientHeight() - height, ClientWidth(), ClientHeight()));
    canvas->Font()->SetName(QStringLiteral("Tahoma"));
    canvas->Font()->SetSize(8);
    canvas->Font()->SetStyle(TFontStyles{fsBold});
    canvas->Font()->SetColor(clWhite);
    canvas->TextOut(6, ClientHeight() - height + 3, FMessage);
  }
  // The control draws its own caret, a bar two pixels wide, and leaves it out when the position is
  // scrolled off to the left or the top.
  if (Focused() && FPos.X > FOffset.X && FPos.Y > FOffset.Y) {
    const QString line = LineText(FPos.Y);
    int left = FGutterWidth + (FPos.X - FOffset.X - 1) * FCharWidth;
    if (!FIsMonoType && FPos.X - 1 <= line.size()) {
      canvas->Font()->Assign(Font());
      left = FGutterWidth + canvas->TextWidth(line.mid(FOffset.X, FPos.X - FOffset.X - 1));
    }
    const int top = (FPos.Y - FOffset.Y - 1) * FCharHeight;
    canvas->Brush()->SetColor(clWindowText);
    canvas->FillRect(Rect(left, top, left + 2, top + FCharHeight));
  }
}

}  // namespace velmora
