// The designer's code editor: a custom-drawn grid of fixed-size character
// cells with syntax colouring from the script engine's tokenizer, a gutter
// with bookmarks, breakpoints and executable-line dots, virtual space right
// of the line ends, a snapshot undo, code completion in a drop-down list and
// a message bar for compile errors.
#pragma once

#include <QString>
#include <array>
#include <memory>

#include "platform/base/Method.h"
#include "platform/base/StringList.h"
#include "platform/widgets/CellTextModel.h"
#include "platform/widgets/vlxCtrls.h"

class QInputMethodEvent;

namespace velmora {

class TListBox;
class TvlxPopupForm;

// Asks for the completion entries of the expression before the caret.
using TvlxCodeCompletionEvent = TMethodPtr<void(const QString& Expression, TStrings* List)>;

class TvlxSyntaxMemo : public TvlxScrollWin, protected TCellTextModel {
  VELMORA_CLASS(TvlxSyntaxMemo, TvlxScrollWin)

 public:
  explicit TvlxSyntaxMemo(TComponent* AOwner);
  ~TvlxSyntaxMemo() override;

  static constexpr int FMaxLength = 1024;
  static constexpr int UndoLimit = TCellTextModel::UndoLimit;

  // Reading hands the lines out and lets the next change of them from
  // outside reset the editor; writing assigns all lines.
  TStrings* Lines();
  void SetLines(TStrings* Value);
  QString SelText() const;
  void SetSelText(const QString& Value);
  QString Syntax() const { return FSyntax; }
  void SetSyntax(const QString& Value);
  TFont* CommentAttr() const { return FCommentAttr.get(); }
  TFont* KeywordAttr() const { return FKeywordAttr.get(); }
  TFont* NumberAttr() const { return FNumberAttr.get(); }
  TFont* StringAttr() const { return FStringAttr.get(); }
  TFont* TextAttr() const { return FTextAttr.get(); }
  void SetCommentAttr(TFont* Value);
  void SetKeywordAttr(TFont* Value);
  void SetNumberAttr(TFont* Value);
  void SetStringAttr(TFont* Value);
  void SetTextAttr(TFont* Value);
  int ActiveLine() const { return FActiveLine; }
  void SetActiveLine(int Value);
  bool ShowGutter() const { return FShowGutter; }
  void SetShowGutter(bool Value);
  int GutterWidth() const { return FGutterWidth; }
  void SetGutterWidth(int Value);
  TColor BlockColor() const { return FBlockColor; }
  void SetBlockColor(TColor Value) { FBlockColor = Value; }
  TColor BlockFontColor() const { return FBlockFontColor; }
  void SetBlockFontColor(TColor Value) { FBlockFontColor = Value; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  // Entry text = condition, entry object = line (1-based).
  TStringList* BreakPoints() { return &FBreakPoints; }

  void SetPos(int X, int Y);
  TPoint GetPos() const { return FPos; }
  // The caret as a 1-based index into the whole text, two characters per
  // line break.
  int GetPlainPos() const;
  void UpdateView();
  void ShowMessage(const QString& S);
  const QString& Message() const { return FMessage; }

  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void SelectAll();
  void Undo();
  int UndoCount() const { return FUndo.Count(); }

  // Searches the text from SearchFrom (1-based index into the text, 0 counts
  // as 1); a hit is selected, the caret goes to its start and SearchFrom
  // past it.
  bool Find(const QString& SearchText, bool CaseSensitive, int& SearchFrom);

  // Bookmark lines are 0-based; slots 0 to 9.
  using TCellTextModel::AddBookmark;
  using TCellTextModel::DeleteBookmark;
  using TCellTextModel::IsBookmark;
  void GotoBookmark(int Number);

  // Breakpoint lines are 1-based.
  void AddBreakPoint(int Number, const QString& Condition);
  void ToggleBreakPoint(int Number, const QString& Condition);
  void DeleteBreakPoint(int Number);
  void DeleteF4BreakPoints();
  bool IsBreakPoint(int Number) const;
  QString GetBreakPointCondition(int Number) const;

  // Marks of executable lines (1-based), drawn as dots in the gutter.
  void SetRunLine(int Index, bool Value);
  bool IsRunLine(int Index) const;

  // The class codes of a line (0-based): 1 text, 3 comment or blank,
  // 4 keyword, 5 string, 6 number, one per character.
  QString SyntaxCodes(int Index);
  // The expression before the caret that completion works on.
  QString CompletionExpression() const;
  // Inserts a completion entry's leading identifier ("()" with the caret
  // between them when the entry goes on with "(").
  void InsertCompletion(const QString& Entry);
  bool CompletionShown() const;
  // The list of the completion drop-down once it was shown.
  TListBox* CompletionList() const { return FCompletionLB; }

  TPoint Offset() const { return FOffset; }
  TPoint SelStart() const { return FSelStart; }
  TPoint SelEnd() const { return FSelEnd; }
  TPoint WindowSize() const { return FWindowSize; }
  int CharWidth() const { return FCharWidth; }
  int CharHeight() const { return FCharHeight; }

  TNotifyEvent OnChangePos() const { return FOnChangePos; }
  void SetOnChangePos(const TNotifyEvent& Value) { FOnChangePos = Value; }
  TNotifyEvent OnChangeText() const { return FOnChangeText; }
  void SetOnChangeText(const TNotifyEvent& Value) { FOnChangeText = Value; }
  TvlxCodeCompletionEvent OnCodeCompletion() const { return FOnCodeCompletion; }
  void SetOnCodeCompletion(const TvlxCodeCompletionEvent& Value) { FOnCodeCompletion = Value; }

 protected:
  void Paint() override;
  void MarksChanged() override { Invalidate(); }
  void Resize() override;
  void KeyDown(quint16& Key, TShiftState Shift) override;
  void KeyPress(QChar& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void FontChanged(TObject* Sender) override;
  void OnHScrollChange() override;
  void OnVScrollChange() override;
  // Input methods (dead keys, compose sequences, CJK input) reach the editor
  // as compositions; the platform asks where the caret stands.
  bool WidgetEvent(QWidget* Source, QEvent* Event) override;

 private:
  void InputMethod(const QInputMethodEvent& Event);
  void BeginEdit();
  void EndEdit(int FromLine);
  void InsertLines(int At, int Count);
  void RemoveLines(int At, int Count);
  void ReplaceSelection(const QString& Text);
  void DeleteSelectedRange();
  void MoveCaret(int X, int Y, TShiftState Shift);
  void SelectWord();
  void DoNewLine();
  void DoTab();
  void DoBackspace();
  void DoDelete(bool Word);
  void DeleteCaretLine();
  void IndentLines(bool Unindent);
  void ShowCompletion();
  void CompletionKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void CompletionDblClick(TObject* Sender);
  void CompletionDrawItem(TCanvas* Canvas, int Index, const TRect& Rect, bool Selected);
  // The length of the name an entry starts with.
  int CompletionNameLength(const QString& Entry) const;
  void DropSyntaxFrom(int Line);
  void UpdateSyntax(int UpToLine);
  void UpdateMetrics();
  void UpdateScrollBars();
  void TextChangedOutside(TObject* Sender);
  TPoint CellAt(int X, int Y) const;
  TFont* ClassFont(QChar Code) const;

  int FActiveLine = -1;
  bool FAllowLinesChange = false;
  TColor FBlockColor = clHighlight;
  TColor FBlockFontColor = clHighlightText;
  int FCharHeight = 16;
  int FCharWidth = 8;
  std::unique_ptr<TFont> FCommentAttr, FKeywordAttr, FNumberAttr, FStringAttr, FTextAttr;
  TvlxPopupForm* FCompletionForm = nullptr;
  TListBox* FCompletionLB = nullptr;
  bool FDoubleClicked = false;
  bool FDown = false;
  bool FToggleBreakPointDown = false;
  bool FCtrlHeld = false;
  // The text of a composition in progress stands between these (the range
  // is empty when there is none).
  TPoint FCompSelStart{0, 0};
  TPoint FCompSelEnd{0, 0};
  int FGutterWidth = 30;
  bool FIsMonoType = true;
  QString FMessage;
  bool FModified = false;
  bool FMoved = true;
  TPoint FOffset{0, 0};
  bool FShowGutter = true;
  TStringList FSynStrings;
  QString FSyntax;
  bool FUpdatingSyntax = false;
  TPoint FWindowSize{0, 0};
  TStringList FBreakPoints;
  TNotifyEvent FOnChangePos;
  TNotifyEvent FOnChangeText;
  TvlxCodeCompletionEvent FOnCodeCompletion;
  // The tokenizer set up for the syntax (keywords, comments, quotes).
  struct Tokenizer;
  std::unique_ptr<Tokenizer> FParser;
};

}  // namespace velmora
