/*
 * A text editor control with syntax colours, painted on a grid of equal character cells. The caret
 * FPos counts columns and lines from 1, while FOffset, the scroll position, and the bookmark lines
 * count from 0. An edit calls AddUndo first, then changes the text, then calls Changed, which
 * recolours and repaints. Keyboard, mouse and menu lead into the same editing methods and move the
 * caret through SetPos. FAllowLinesChange tells the change handler of FLines whether a change came
 * from outside, so that caret, scroll position and undo start afresh, or from the memo itself.
 */
#include "data/querybuilder/tvkSynmemo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWheelEvent>

#include "data/querybuilder/tvkEngine.h"
#include "platform/base/UIServices.h"

namespace velmora {

namespace {

bool IsLetter(QChar C)
{
  return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_';
}

}  // namespace

TtvkSyntaxMemo::TtvkSyntaxMemo(TComponent* AOwner)
    : TCustomControl(AOwner),
      TCellTextModel(wcAscii),
      FKeywordAttr(std::make_unique<TFont>()),
      FStringAttr(std::make_unique<TFont>()),
      FTextAttr(std::make_unique<TFont>()),
      FCommentAttr(std::make_unique<TFont>())
{
  FKeywordAttr->SetColor(clWindowText);
  FKeywordAttr->SetStyle(TFontStyles{fsBold});
  FStringAttr->SetColor(clNavy);
  FTextAttr->SetColor(clWindowText);
  FCommentAttr->SetColor(clNavy);
  FCommentAttr->SetStyle(TFontStyles{fsItalic});
  // The text starts with one empty line so that the caret has a line to stand on. It is added
  // before the change handler is attached and so does not reach it.
  FLines.Add(QString());
  FLines.SetOnChange(TNotifyEvent(this, &TtvkSyntaxMemo::TextChangedOutside));
  SetCursor(crIBeam);
  SetTabStop(true);
  SetColor(clWindow);
  FPopupMenu = new TPopupMenu(this);
  // ClickMenu recognises the items by these captions, so both places have to change together.
  for (const char* caption : {"Cut", "Copy", "Paste"}) {
    auto* item = new TMenuItem(FPopupMenu);
    item->SetCaption(QString::fromLatin1(caption));
    item->SetOnClick(TNotifyEvent(this, &TtvkSyntaxMemo::ClickMenu));
    FPopupMenu->Items()->Add(item);
  }
  Font()->SetName(QStringLiteral("Courier New"));
  Font()->SetSize(10);
  SetSyntaxType(stPascal);
  SetBounds(Left(), Top(), 200, 200);
}

TtvkSyntaxMemo::~TtvkSyntaxMemo() = default;

QString TtvkSyntaxMemo::KeywordsOf(TSyntaxType Syntax)
{
  switch (Syntax) {
    case stPascal:
      return QStringLiteral(
          "and,array,begin,case,const,div,do,downto,else,end,except,finally,for,function,if,in,is,mod,nil,"
          "not,of,"
          "or,procedure,program,repeat,shl,shr,string,then,to,try,until,uses,var,while,with,xor");
    case stCpp:
      return QStringLiteral(
          "bool,break,case,char,continue,define,default,delete,do,double,else,except,finally,float,for,if,"
          "include,int,is,new,return,string,switch,try,variant,void,while");
    case stSQL:
      return tvkSQLKeywords();
    case stText:
      break;
  }
  return QString();
}

// ---- text access ---------------------------------------------------------------------

TStrings* TtvkSyntaxMemo::Lines()
{
  // Trimming is the memo's own change, so the flag is off meanwhile and the caret and undo list
  // survive. It is switched on before returning because the caller may edit the text through the
  // pointer.
  FAllowLinesChange = false;
  FLines.BeginUpdate();
  for (int i = 0; i < FLines.Count(); ++i)
    FLines.SetStrings(i, TrimRight(FLines.Strings(i)));
  FLines.EndUpdate();
  FAllowLinesChange = true;
  return &FLines;
}

void TtvkSyntaxMemo::SetLines(TStrings* Value)
{
  // Set before the assignment, so that the change handler treats the lines as a new text and
  // resets the caret, scroll position and undo list.
  FAllowLinesChange = true;
  FLines.Assign(Value);
}

void TtvkSyntaxMemo::TextChangedOutside(TObject*)
{
  if (FAllowLinesChange) {
    // The flag is used up by the first outside change; further changes through the same pointer
    // then recolour the text without another reset.
    FAllowLinesChange = false;
    FPos = Point(1, 1);
    FOffset = Point(0, 0);
    FUndo.Clear();
    ClearSelection();
  }
  UpdateSyntax();
  Invalidate();
}

void TtvkSyntaxMemo::SetSyntaxType(TSyntaxType Value)
{
  FSyntaxType = Value;
  FKeywords = KeywordsOf(Value);
  UpdateSyntax();
  Invalidate();
}

void TtvkSyntaxMemo::SetShowGutter(bool Value)
{
  FShowGutter = Value;
  // The gutter takes its width from the text area, so the number of visible columns has to be
  // computed again.
  FGutterWidth = Value ? 20 : 0;
  UpdateMetrics();
}

void TtvkSyntaxMemo::SetShowFooter(bool Value)
{
  FShowFooter = Value;
  FFooterHeight = Value ? 20 : 0;
  UpdateMetrics();
}

// ---- colour classes ----------------------------------------------------------------------

void TtvkSyntaxMemo::UpdateSyntax()
{
  // Builds one code character per text character: 1 plain, 3 comment, 4 keyword, 5 string. The
  // scan runs over the joined text, not line by line, so that a block comment can span lines. In
  // SQL, "as -- b" gives "4413333". The flag keeps a nested call from starting a second scan.
  if (FUpdatingSyntax) return;
  FUpdatingSyntax = true;
  const QString text = JoinedText();
  const qsizetype n = text.size();
  QString codes(n, QChar(u'1'));
  // The commas at both ends let a word be looked up as ",word,", so "in" does not match inside
  // "begin" and the first and last keywords are found too.
  const QString keywords = u',' + FKeywords + u',';
  const auto lineEnd = [&](qsizetype From) {
    while (From < n && text.at(From) != u'\r' && text.at(From) != u'\n')
      ++From;
    return From;
  };
  const auto mark = [&](qsizetype From, qsizetype To, QChar Code) {
    for (qsizetype k = From; k < To && k < n; ++k)
      codes[k] = Code;
  };
  const auto closing = [&](qsizetype From, const QString& End) {
    const qsizetype at = text.indexOf(End, From);
    // An unclosed comment runs to the end of the text.
    return at < 0 ? n : at + End.size();
  };
  const bool pascal = FSyntaxType == stPascal;
  const bool cpp = FSyntaxType == stCpp;
  const bool sql = FSyntaxType == stSQL;
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text.at(i);
    const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
    if ((c == u'/' && next == u'/' && (pascal || cpp)) || (c == u'-' && next == u'-' && sql)) {
      const qsizetype end = lineEnd(i);
      mark(i, end, u'3');
      i = end;
    } else if (c == u'{' && pascal) {
      const qsizetype end = closing(i + 1, QStringLiteral("}"));
      mark(i, end, u'3');
      i = end;
    } else if (c == u'(' && next == u'*' && pascal) {
      // The search starts behind both opening characters, so the asterisk of "(*)" cannot serve as
      // part of the closing mark as well.
      const qsizetype end = closing(i + 2, QStringLiteral("*)"));
      mark(i, end, u'3');
      i = end;
    } else if (c == u'/' && next == u'*' && (cpp || sql)) {
      const qsizetype end = closing(i + 2, QStringLiteral("*/"));
      mark(i, end, u'3');
      i = end;
    } else if ((c == u'\'' && pascal) || (c == u'"' && (cpp || sql))) {
      qsizetype end = i + 1;
      // A string stops at the line end even when its quote is not closed, so the next line is
      // coloured normally. A doubled quote simply ends one string and starts the next, and both
      // get the same code.
      while (end < n && text.at(end) != c && text.at(end) != u'\r' && text.at(end) != u'\n')
        ++end;
      if (end < n && text.at(end) == c) ++end;
      mark(i, end, u'5');
      i = end;
    } else if (IsLetter(c)) {
      qsizetype end = i + 1;
      while (end < n && IsWordChar(text.at(end)))
        ++end;
      const QString word = text.mid(i, end - i).toLower();
      if (FSyntaxType != stText && keywords.contains(u',' + word + u',')) mark(i, end, u'4');
      i = end;
    } else {
      ++i;
    }
  }
  FSynStrings.Clear();
  qsizetype start = 0;
  for (int line = 0; line < FLines.Count(); ++line) {
    const int length = int(FLines.Strings(line).size());
    FSynStrings.Add(codes.mid(start, length));
    // The 2 stands for the line break between lines in the joined text and must match its length.
    // After a first line of 1 character, the second line's codes start at position 3.
    start += length + 2;
  }
  FUpdatingSyntax = false;
}

// ---- geometry ----------------------------------------------------------------------------

void TtvkSyntaxMemo::FontChanged(TObject* Sender)
{
  TCustomControl::FontChanged(Sender);
  // The attribute fonts copy name and size from the control's font, so nothing can be done until
  // they exist.
  if (!FKeywordAttr) return;
  for (TFont* font : {FKeywordAttr.get(), FStringAttr.get(), FTextAttr.get(), FCommentAttr.get()}) {
    font->SetName(Font()->Name());
    font->SetSize(Font()->Size());
  }
  FIsMonoType = Font()->Name().toUpper().contains(QStringLiteral("COURIER NEW"));
  UpdateMetrics();
}

void TtvkSyntaxMemo::UpdateMetrics()
{
  TCanvas* canvas = Canvas();
  canvas->Font()->Assign(Font());
  // Measured in bold with a wide letter, because keywords are drawn bold and must fit the same
  // cell as plain text. The minimum of 1 keeps the divisions by the cell size valid.
  canvas->Font()->SetStyle(TFontStyles{fsBold});
  FCharHeight = qMax(1, canvas->TextHeight(QStringLiteral("Wg")));
  FCharWidth = qMax(1, canvas->TextWidth(QStringLiteral("W")));
  FWindowSize = Point(qMax(1, (ClientWidth() - FGutterWidth) / FCharWidth),
                      qMax(1, (Height() - FFooterHeight) / FCharHeight));
  Invalidate();
}

void TtvkSyntaxMemo::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (FKeywordAttr) UpdateMetrics();
}

void TtvkSyntaxMemo::UpdateView()
{
  UpdateSyntax();
  Invalidate();
}

// ---- caret and selection ---------------------------------------------------------------------

void TtvkSyntaxMemo::SetPos(int X, int Y)
{
  FMessage.clear();
  X = qBound(1, X, FMaxLength);
  Y = qBound(1, Y, qMax(1, LineCount()));
  if (X - 1 < FOffset.X) FOffset.X = X - 1;
  if (X > FOffset.X + FWindowSize.X) FOffset.X = X - FWindowSize.X;
  if (Y - 1 < FOffset.Y) FOffset.Y = Y - 1;
  if (Y > FOffset.Y + FWindowSize.Y) FOffset.Y = Y - FWindowSize.Y;
  FPos = Point(X, Y);
  Invalidate();
}

void TtvkSyntaxMemo::MoveCaret(int X, int Y, TShiftState Shift)
{
  // The anchor is read before SetPos changes FPos. FSelStart stays at the anchor even when the
  // caret moves above it, so code that needs the ends in text order calls OrderedSelection.
  const TPoint anchor = HasSelection() ? FSelStart : FPos;
  SetPos(X, Y);
  if (Shift.Contains(ssShift)) {
    FSelStart = anchor;
    FSelEnd = FPos;
    if (FSelStart == FSelEnd) ClearSelection();
  } else {
    ClearSelection();
  }
}

QString TtvkSyntaxMemo::SelText() const
{
  return SelectedText();
}

void TtvkSyntaxMemo::SetSelText(const QString& Value)
{
  if (FReadOnly) return;
  // One undo entry covers both the removal of the selection and the insertion.
  AddUndo();
  DeleteSelection();
  InsertAtCaret(Value);
  Changed();
}

// ---- editing ---------------------------------------------------------------------------------------

void TtvkSyntaxMemo::AddUndo()
{
  // Every edit starts here: changes from now on are the memo's own.
  FAllowLinesChange = false;
  if (FLines.Count() == 0) FLines.Add(QString());
  PushUndo();
}

void TtvkSyntaxMemo::Undo()
{
  if (FReadOnly) return;
  // With the flag on, restoring the lines would count as an outside change, and the handler would
  // clear the undo list.
  FAllowLinesChange = false;
  TPoint pos;
  if (!PopUndo(pos)) return;
  ClearSelection();
  SetPos(pos.X, pos.Y);
  Changed();
}

void TtvkSyntaxMemo::Changed()
{
  FModified = true;
  UpdateSyntax();
  Invalidate();
}

void TtvkSyntaxMemo::ShiftBookmarks(int FromLine, int Delta)
{
  for (int& line : FBookmarks)
    if (line >= FromLine) line = qMax(FromLine, line + Delta);
}

void TtvkSyntaxMemo::DeleteSelection()
{
  if (!HasSelection()) return;
  TPoint start, end;
  OrderedSelection(start, end);
  FAllowLinesChange = false;
  DeleteText(start, end);
  // Counted from 0, start.Y is the line below the first selected one, so a mark on the first line
  // stays where it is.
  ShiftBookmarks(start.Y, start.Y - end.Y);
  ClearSelection();
  SetPos(start.X, start.Y);
}

void TtvkSyntaxMemo::InsertAtCaret(const QString& Text)
{
  FAllowLinesChange = false;
  const TPoint end = InsertText(FPos, Text);
  // With the caret in column 1 the whole line moves down and takes its mark along. Further right,
  // the start of the line stays, and marks move from the next line on.
  if (end.Y > FPos.Y) ShiftBookmarks(FPos.X == 1 ? FPos.Y - 1 : FPos.Y, end.Y - FPos.Y);
  ClearSelection();
  SetPos(end.X, end.Y);
}

void TtvkSyntaxMemo::DoNewLine()
{
  // Does not test FReadOnly itself, as is also the case for DoBackspace, DoDelete and DoTab;
  // KeyDown tests it before calling them.
  AddUndo();
  DeleteSelection();
  const QString above = LineText(FPos.Y);
  // A blank line passes on the caret's column and other lines their own indentation: on a blank
  // line with the caret in column 5, the new line gets 4 blanks.
  const int indent = above.trimmed().isEmpty() ? FPos.X - 1 : Indentation(above);
  InsertAtCaret(QStringLiteral("\n") + QString(indent, u' '));
  Changed();
}

void TtvkSyntaxMemo::DoBackspace()
{
  AddUndo();
  if (HasSelection()) {
    DeleteSelection();
  } else if (FPos.X > 1) {
    const QString line = LineText(FPos.Y);
    const int indent = Indentation(line);
    if (FPos.X - 1 == indent && indent < line.size()) {
      // At the first non-blank column: back to the indentation of the
      // previous line that is indented less.
      int target = 0;
      for (int y = FPos.Y - 1; y >= 1; --y) {
        const QString prev = LineText(y);
        if (prev.trimmed().isEmpty()) continue;
        if (Indentation(prev) < indent) {
          target = Indentation(prev);
          break;
        }
      }
      // With indentations of 2, 4 and 4, Backspace at the first word of the third line skips the
      // equal second line and goes to 2 blanks, with the caret in column 3.
      SetLineText(FPos.Y, QString(target, u' ') + line.mid(indent));
      SetPos(target + 1, FPos.Y);
    } else {
      // Beyond the line end there is no character to remove, so the caret just moves left.
      if (FPos.X - 1 <= line.size()) SetLineText(FPos.Y, line.left(FPos.X - 2) + line.mid(FPos.X - 1));
      SetPos(FPos.X - 1, FPos.Y);
    }
  } else if (FPos.Y > 1) {
    const QString previous = LineText(FPos.Y - 1);
    SetLineText(FPos.Y - 1, previous + LineText(FPos.Y));
    FLines.Delete(FPos.Y - 1);
    ShiftBookmarks(FPos.Y - 1, -1);
    // The old length of the previous line marks the joint, which is where the caret belongs.
    SetPos(int(previous.size()) + 1, FPos.Y - 1);
  }
  Changed();
}

void TtvkSyntaxMemo::DoDelete()
{
  AddUndo();
  if (HasSelection()) {
    DeleteSelection();
  } else {
    QString line = LineText(FPos.Y);
    if (FPos.X - 1 < line.size()) {
      SetLineText(FPos.Y, line.left(FPos.X - 1) + line.mid(FPos.X));
    } else if (FPos.Y < LineCount()) {
      // Blanks fill the gap up to the caret, so the next line is joined at the caret: "ab" with
      // the caret in column 5 gets 2 blanks first.
      line += QString(FPos.X - 1 - line.size(), u' ');
      SetLineText(FPos.Y, line + LineText(FPos.Y + 1));
      FLines.Delete(FPos.Y);
      ShiftBookmarks(FPos.Y, -1);
    }
  }
  Changed();
}

void TtvkSyntaxMemo::DoTab()
{
  AddUndo();
  DeleteSelection();
  // Up to the next word start of the nearest line above that is long enough.
  int target = ((FPos.X - 1) / 2 + 1) * 2 + 1;
  for (int y = FPos.Y - 1; y >= 1; --y) {
    const QString above = LineText(y);
    if (above.size() < FPos.X) continue;
    int x = FPos.X - 1;
    while (x < above.size() && above.at(x) != u' ')
      ++x;
    while (x < above.size() && above.at(x) == u' ')
      ++x;
    if (x < above.size()) {
      target = x + 1;
      break;
    }
  }
  InsertAtCaret(QString(target - FPos.X, u' '));
  Changed();
}

void TtvkSyntaxMemo::IndentSelection(int Delta)
{
  if (!HasSelection()) return;
  TPoint start, end;
  OrderedSelection(start, end);
  // A selection that ends in column 1 contains nothing of that last line, so the line is left out.
  const int last = end.X == 1 && end.Y > start.Y ? end.Y - 1 : end.Y;
  int amount = Delta;
  if (Delta < 0) {
    for (int y = start.Y; y <= last; ++y)
      if (!LineText(y).trimmed().isEmpty()) amount = -qMin(-amount, Indentation(LineText(y)));
  }
  if (amount == 0) return;
  AddUndo();
  for (int y = start.Y; y <= last; ++y) {
    const QString line = LineText(y);
    SetLineText(y, amount > 0 ? QString(amount, u' ') + line : line.mid(qMin(int(line.size()), -amount)));
  }
  Changed();
}

void TtvkSyntaxMemo::DeleteLine()
{
  AddUndo();
  FAllowLinesChange = false;
  if (LineCount() > 1) {
    FLines.Delete(FPos.Y - 1);
    ShiftBookmarks(FPos.Y - 1, -1);
    for (int& line : FBookmarks)
      if (line >= LineCount()) line = -1;
  } else {
    SetLineText(1, QString());
  }
  ClearSelection();
  SetPos(1, qMin(FPos.Y, LineCount()));
  Changed();
}

// ---- clipboard, search, bookmarks ---------------------------------------------------------------

void TtvkSyntaxMemo::CopyToClipboard()
{
  if (HasSelection()) QGuiApplication::clipboard()->setText(SelText());
}

void TtvkSyntaxMemo::CutToClipboard()
{
  if (FReadOnly || !HasSelection()) return;
  CopyToClipboard();
  AddUndo();
  DeleteSelection();
  Changed();
}

void TtvkSyntaxMemo::PasteFromClipboard()
{
  if (FReadOnly) return;
  const QString text = QGuiApplication::clipboard()->text();
  if (!text.isEmpty()) SetSelText(text);
}

bool TtvkSyntaxMemo::Find(const QString& Text)
{
  // Starting below the caret's line lets a repeated F3 move on from the line just found. The
  // search stops at the last line without wrapping.
  for (int y = FPos.Y + 1; y <= LineCount(); ++y) {
    const qsizetype at = LineText(y).indexOf(Text, 0, Qt::CaseInsensitive);
    if (at >= 0) {
      ClearSelection();
      SetPos(int(at) + 1, y);
      return true;
    }
  }
  ShowMessage(QStringLiteral("Text \"") + Text + QStringLiteral("\" not found."));
  return false;
}

void TtvkSyntaxMemo::SearchDialog()
{
  QString text = LastSearch;
  if (!InputQuery(QStringLiteral("Search"), QStringLiteral("Text to find"), text) || text.isEmpty()) return;
  LastSearch = text;
  Find(text);
}

void TtvkSyntaxMemo::ShowMessage(const QString& S)
{
  // The footer shows the message until the next SetPos clears it.
  FMessage = S;
  Invalidate();
}

void TtvkSyntaxMemo::GotoBookmark(int Number)
{
  const int line = BookmarkLine(Number);
  if (line < 0) return;
  ClearSelection();
  // Bookmark lines count from 0 and caret lines from 1.
  SetPos(1, line + 1);
}

void TtvkSyntaxMemo::SetActiveLine(int Line)
{
  FActiveLine = Line;
  Invalidate();
}

// ---- keys -------------------------------------------------------------------------------------------

void TtvkSyntaxMemo::KeyDown(quint16& Key, TShiftState Shift)
{
  TCustomControl::KeyDown(Key, Shift);
  // The inherited call may have consumed the key, which is signalled by 0; this method reports a
  // handled key the same way at its end.
  if (Key == 0) return;
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool shift = Shift.Contains(ssShift);
  const QString line = LineText(FPos.Y);
  bool handled = true;
  TPoint target;
  switch (Key) {
    case VK_END:
      ctrl ? MoveCaret(int(LineText(LineCount()).size()) + 1, LineCount(), Shift)
           : MoveCaret(int(line.size()) + 1, FPos.Y, Shift);
      break;
    case VK_PRIOR:
      // Moves one row less than a page, so one line of the old view stays visible.
      MoveCaret(FPos.X, FPos.Y - (FWindowSize.Y - 1), Shift);
      break;
    case VK_NEXT:
      MoveCaret(FPos.X, FPos.Y + (FWindowSize.Y - 1), Shift);
      break;
    case VK_RETURN:
      if (!FReadOnly && Shift.IsEmpty()) DoNewLine();
      break;
    case VK_BACK:
      if (!FReadOnly) DoBackspace();
      break;
    case VK_DELETE:
      if (shift)
        CutToClipboard();
      else if (!FReadOnly)
        DoDelete();
      break;
    case VK_INSERT:
      if (ctrl)
        CopyToClipboard();
      else if (shift)
        PasteFromClipboard();
      break;
    case VK_TAB:
      if (!FReadOnly) DoTab();
      break;
    case VK_F1 + 2:  // F3
      if (!LastSearch.isEmpty()) Find(LastSearch);
      break;
    default:
      handled = CaretKeyTarget(Key, ctrl, target);
      if (handled) MoveCaret(target.X, target.Y, Shift);
  }
  if (!handled && ctrl) {
    handled = true;
    // The key codes of digits and letters equal their upper-case characters, so they can be
    // compared with character constants.
    if (Key >= '0' && Key <= '9') {
      if (shift)
        ToggleBookmark(Key - '0');
      else
        GotoBookmark(Key - '0');
    } else {
      switch (Key) {
        case 'X':
          CutToClipboard();
          break;
        case 'C':
          CopyToClipboard();
          break;
        case 'V':
          PasteFromClipboard();
          break;
        case 'Z':
          Undo();
          break;
        case 'I':
          if (!FReadOnly) IndentSelection(2);
          break;
        case 'U':
          if (!FReadOnly) IndentSelection(-2);
          break;
        case 'A':
          FSelStart = Point(1, 1);
          SetPos(int(LineText(LineCount()).size()) + 1, LineCount());
          FSelEnd = FPos;
          break;
        case 'F':
          SearchDialog();
          break;
        case 'Y':
          if (!FReadOnly) DeleteLine();
          break;
        default:
          handled = false;
      }
    }
  }
  if (handled) Key = 0;
}

void TtvkSyntaxMemo::KeyPress(QChar& Key)
{
  TCustomControl::KeyPress(Key);
  // Control characters such as Enter, Backspace and Tab are dealt with in KeyDown and must not be
  // inserted as text.
  if (Key.isNull() || Key.unicode() < 32 || Key.unicode() == 127) return;
  if (!FReadOnly) {
    AddUndo();
    DeleteSelection();
    InsertAtCaret(QString(Key));
    Changed();
  }
  Key = QChar();
}

// ---- mouse ---------------------------------------------------------------------------------------------

TPoint TtvkSyntaxMemo::CellAt(int X, int Y) const
{
  // Half a cell is added to reach the nearest gap between characters: with cells 8 wide, no gutter
  // and no scrolling, x 11 gives column 2 and x 12 gives column 3. The result may lie outside the
  // text, and SetPos bounds it.
  return Point((X - FGutterWidth + FCharWidth / 2) / FCharWidth + FOffset.X + 1,
               Y / FCharHeight + FOffset.Y + 1);
}

void TtvkSyntaxMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (CanFocus()) SetFocus();
  if (Button == mbRight) {
    // The right button returns before the caret code, so the selection is still there for Cut and
    // Copy.
    const TPoint p = ClientToScreen(Point(X, Y));
    FPopupMenu->Popup(p.X, p.Y);
    return;
  }
  // During a double click the press is ignored, or it would clear the word that DblClick has
  // selected.
  if (Button != mbLeft || FDoubleClicked) return;
  FDown = true;
  const TPoint cell = CellAt(X, Y);
  ClearSelection();
  SetPos(cell.X, cell.Y);
  FTempPos = FPos;
}

void TtvkSyntaxMemo::MouseMove(TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseMove(Shift, X, Y);
  if (!FDown) return;
  const TPoint cell = CellAt(X, Y);
  SetPos(cell.X, cell.Y);
  // FTempPos, the cell of the press, stays the anchor while the caret follows the mouse.
  FSelStart = FTempPos;
  FSelEnd = FPos;
  if (FSelStart == FSelEnd) ClearSelection();
}

void TtvkSyntaxMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FDown = false;
  FDoubleClicked = false;
}

void TtvkSyntaxMemo::DblClick()
{
  TCustomControl::DblClick();
  FDoubleClicked = true;
  // Ends the drag, so that a small movement before the release does not replace the word
  // selection.
  FDown = false;
  int from = 0, to = 0;
  WordAround(FPos.X, FPos.Y, from, to);
  if (from == to) return;
  FSelStart = Point(from, FPos.Y);
  SetPos(to, FPos.Y);
  FSelEnd = FPos;
}

void TtvkSyntaxMemo::ClickMenu(TObject* Sender)
{
  const QString caption = static_cast<TMenuItem*>(Sender)->Caption();
  if (caption == u"Cut")
    CutToClipboard();
  else if (caption == u"Copy")
    CopyToClipboard();
  else
    PasteFromClipboard();
}

bool TtvkSyntaxMemo::WidgetEvent(QWidget* Source, QEvent* Event)
{
  if (Event->type() == QEvent::Wheel) {
    // One wheel notch is 120 units; smaller deltas divide to 0 and do not scroll. The offset moves
    // without the caret, which can therefore leave the view.
    const int notches = static_cast<QWheelEvent*>(Event)->angleDelta().y() / 120;
    Guarded([&] {
      FOffset.Y = qBound(0, FOffset.Y - notches * KWheel, qMax(0, LineCount() - 1));
      Invalidate();
    });
    return true;
  }
  return TCustomControl::WidgetEvent(Source, Event);
}

// ---- painting ---------------------------------------------------------------------------------------------

void TtvkSyntaxMemo::Paint()
{
  TCanvas* canvas = Canvas();
  const int textHeight = Height() - FFooterHeight;
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(Rect(FGutterWidth, 0, Width(), textHeight));
  if (FGutterWidth > 0) {
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(Rect(0, 0, FGutterWidth - 2, textHeight));
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->MoveTo(FGutterWidth - 1, 0);
    canvas->LineTo(FGutterWidth - 1, textHeight);
  }
  TPoint selStart, selEnd;
  OrderedSelection(selStart, selEnd);
  // The loop runs one row past the full rows to draw the line that is cut off at the bottom.
  for (int row = 0; row <= FWindowSize.Y; ++row) {
    const int y = FOffset.Y + row + 1;
    if (y > LineCount()) break;
    const int top = row * FCharHeight;
    const QString line = LineText(y);
    const QString codes = FSynStrings.Count() >= y ? FSynStrings.Strings(y - 1) : QString();
    int x = FOffset.X + 1;
    while (x <= line.size() && x <= FOffset.X + FWindowSize.X + 1) {
      const QChar code = x - 1 < codes.size() ? codes.at(x - 1) : QChar(u'1');
      const bool sel = IsSelected(x, y);
      int end = x + 1;
      // A run extends while colour code and selection state stay the same, so it can be drawn with
      // one font and one background. Characters without a code count as plain text.
      while (end <= line.size() && (end - 1 < codes.size() ? codes.at(end - 1) : QChar(u'1')) == code &&
             IsSelected(end, y) == sel)
        ++end;
      TFont* font = code == u'3'   ? FCommentAttr.get()
                    : code == u'4' ? FKeywordAttr.get()
                    : code == u'5' ? FStringAttr.get()
                                   : FTextAttr.get();
      canvas->Font()->Assign(font);
      const int left = FGutterWidth + (x - 1 - FOffset.X) * FCharWidth;
      canvas->Brush()->SetColor(sel ? FBlockColor : Color());
      // Set after Assign, which would otherwise replace the selection colour with the font's own.
      if (sel) canvas->Font()->SetColor(FBlockFontColor);
      const QString run = line.mid(x - 1, end - x);
      canvas->FillRect(Rect(left, top, left + int(run.size()) * FCharWidth, top + FCharHeight));
      if (FIsMonoType) {
        canvas->TextOut(left, top, run);
      } else {
        // Characters of other fonts differ in width, so they are placed singly to stay in their
        // cells and under the caret.
        for (int k = 0; k < run.size(); ++k)
          canvas->TextOut(left + k * FCharWidth, top, run.mid(k, 1));
      }
      x = end;
    }
    if (IsSelected(FOffset.X + 1, y) || (HasSelection() && y > selStart.Y && y < selEnd.Y)) {
      const int left = FGutterWidth + qMax(0, int(line.size()) - FOffset.X) * FCharWidth;
      canvas->Brush()->SetColor(FBlockColor);
      canvas->FillRect(Rect(left, top, Width(), top + FCharHeight));
    }
    if (FGutterWidth > 0) {
      const int mark = IsBookmark(y - 1);
      if (mark >= 0) {
        canvas->Brush()->SetColor(clGreen);
        canvas->FillRect(Rect(2, top + 1, 14, top + 13));
        canvas->Font()->SetName(QStringLiteral("Tahoma"));
        canvas->Font()->SetSize(7);
        canvas->Font()->SetStyle(TFontStyles{fsBold});
        canvas->Font()->SetColor(clWhite);
        canvas->TextOut(5, top + 1, QString::number(mark));
      }
      if (y - 1 == FActiveLine) {
        canvas->Brush()->SetColor(clRed);
        canvas->Pen()->SetColor(clRed);
        canvas->Ellipse(4, top + 3, 12, top + 11);
      }
    }
  }
  if (FFooterHeight > 0) {
    const TRect footer = Rect(0, textHeight, Width(), Height());
    canvas->Brush()->SetColor(FMessage.isEmpty() ? clBtnFace : clMaroon);
    canvas->FillRect(footer);
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->MoveTo(0, textHeight);
    canvas->LineTo(Width(), textHeight);
    canvas->Font()->SetName(QStringLiteral("Tahoma"));
    canvas->Font()->SetSize(8);
    canvas->Font()->SetStyle(FMessage.isEmpty() ? TFontStyles{} : TFontStyles{fsBold});
    canvas->Font()->SetColor(FMessage.isEmpty() ? clBlack : clWhite);
    canvas->TextOut(FGutterWidth + 4, textHeight + 3,
                    FMessage.isEmpty() ? QStringLiteral("%1 : %2").arg(FPos.Y).arg(FPos.X) : FMessage);
  }
  // The caret.
  if (Focused() && FPos.X > FOffset.X && FPos.Y > FOffset.Y) {
    const int left = FGutterWidth + (FPos.X - 1 - FOffset.X) * FCharWidth;
    const int top = (FPos.Y - 1 - FOffset.Y) * FCharHeight;
    canvas->Pen()->SetColor(clWindowText);
    canvas->MoveTo(left, top);
    canvas->LineTo(left, top + FCharHeight);
  }
}

}  // namespace velmora
