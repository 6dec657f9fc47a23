// The query builder's SQL memo: a text control that draws its text itself in
// a fixed character grid, with syntax colouring, a gutter with bookmarks, a
// status footer, undo, search and clipboard commands.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

#include "platform/base/StringList.h"
#include "platform/widgets/CellTextModel.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Menus.h"

namespace velmora {

enum TSyntaxType { stPascal, stCpp, stSQL, stText };

class TtvkSyntaxMemo : public TCustomControl, protected TCellTextModel {
  VELMORA_CLASS(TtvkSyntaxMemo, TCustomControl)

 public:
  explicit TtvkSyntaxMemo(TComponent* AOwner);
  ~TtvkSyntaxMemo() override;

  static constexpr int UndoLimit = TCellTextModel::UndoLimit;
  static constexpr int FMaxLength = 1024;

  // The lines with trailing blanks trimmed; the next change made through
  // the list resets caret, offset, undo and selection.
  TStrings* Lines();
  void SetLines(TStrings* Value);
  QString SelText() const;
  void SetSelText(const QString& Value);
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  TSyntaxType SyntaxType() const { return FSyntaxType; }
  void SetSyntaxType(TSyntaxType Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool ShowGutter() const { return FShowGutter; }
  void SetShowGutter(bool Value);
  bool ShowFooter() const { return FShowFooter; }
  void SetShowFooter(bool Value);
  TFont* KeywordAttr() const { return FKeywordAttr.get(); }
  TFont* StringAttr() const { return FStringAttr.get(); }
  TFont* TextAttr() const { return FTextAttr.get(); }
  TFont* CommentAttr() const { return FCommentAttr.get(); }
  TColor BlockColor() const { return FBlockColor; }
  void SetBlockColor(TColor Value) { FBlockColor = Value; }
  TColor BlockFontColor() const { return FBlockFontColor; }
  void SetBlockFontColor(TColor Value) { FBlockFontColor = Value; }

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // Moves the caret (column, line from 1) and scrolls it into view.
  void SetPos(int X, int Y);
  TPoint GetPos() const { return FPos; }
  // Shows a message in the footer until the caret moves.
  void ShowMessage(const QString& S);
  const QString& Message() const { return FMessage; }
  void Undo();
  int UndoCount() const { return FUndo.Count(); }
  void UpdateView();
  bool Find(const QString& Text);
  using TCellTextModel::AddBookmark;
  using TCellTextModel::DeleteBookmark;
  using TCellTextModel::IsBookmark;
  void GotoBookmark(int Number);
  void SetActiveLine(int Line);
  int GetActiveLine() const { return FActiveLine; }
  TPoint Offset() const { return FOffset; }
  TPoint SelStart() const { return FSelStart; }
  TPoint SelEnd() const { return FSelEnd; }
  TPoint WindowSize() const { return FWindowSize; }
  // The colour class of every character of a line: 1 text, 3 comment,
  // 4 keyword, 5 string.
  QString SyntaxCodes(int Line) const { return FSynStrings.Strings(Line); }
  // The keywords of a syntax as a comma list.
  static QString KeywordsOf(TSyntaxType Syntax);

  int KWheel = 1;
  QString LastSearch;

 protected:
  int DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; }
  void Paint() override;
  void MarksChanged() override { Invalidate(); }
  void KeyDown(quint16& Key, TShiftState Shift) override;
  void KeyPress(QChar& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void FontChanged(TObject* Sender) override;
  bool WidgetEvent(QWidget* Source, QEvent* Event) override;

 private:
  void AddUndo();
  void Changed();
  void DeleteSelection();
  void InsertAtCaret(const QString& Text);
  void ShiftBookmarks(int FromLine, int Delta);
  void MoveCaret(int X, int Y, TShiftState Shift);
  void UpdateSyntax();
  void UpdateMetrics();
  void DoBackspace();
  void DoDelete();
  void DoNewLine();
  void DoTab();
  void IndentSelection(int Delta);
  void DeleteLine();
  void SearchDialog();
  void TextChangedOutside(TObject* Sender);
  TPoint CellAt(int X, int Y) const;
  void ClickMenu(TObject* Sender);

  bool FAllowLinesChange = false;
  int FCharHeight = 16;
  int FCharWidth = 8;
  bool FDoubleClicked = false;
  bool FDown = false;
  int FGutterWidth = 0;
  int FFooterHeight = 0;
  bool FIsMonoType = true;
  QString FKeywords;
  QString FMessage;
  bool FModified = false;
  TPoint FOffset{0, 0};
  bool FReadOnly = false;
  TStringList FSynStrings;
  TSyntaxType FSyntaxType = stPascal;
  std::unique_ptr<TFont> FKeywordAttr, FStringAttr, FTextAttr, FCommentAttr;
  TColor FBlockColor = clHighlight;
  TColor FBlockFontColor = clHighlightText;
  bool FUpdating = false;
  bool FUpdatingSyntax = false;
  TPoint FWindowSize{0, 0};
  TPopupMenu* FPopupMenu = nullptr;
  bool FShowGutter = false;
  bool FShowFooter = false;
  int FActiveLine = -1;
};

}  // namespace velmora
