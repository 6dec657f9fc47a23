// The rich-edit control layer over QTextDocument/QTextEdit: the control
// (TRxCustomRichEdit, TRxRichEdit), its lines (TRichEditStrings) with RTF and
// plain-text loading and saving through conversion formats, the character
// and paragraph attribute objects, find and replace, printing, the
// measuring and rendering of format ranges, and the control's
// notifications.
//
// Linux has one kind of rich-edit control, so the control level is always
// the richest (4). Positions count a paragraph end as one character. The
// control works in twips (1440 per inch) where it measures; indents and
// sizes of the attribute objects are in points.
#pragma once

#include <QRect>
#include <QString>
#include <QTextFormat>
#include <functional>
#include <map>
#include <memory>

#include "objects/rich/RxRichPara.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

class QKeyEvent;
class QMimeData;
class QPoint;
class QTextCursor;
class QTextDocument;
class QTextTable;
class QTextEdit;
class QPainter;

namespace velmora {

class TRxCustomRichEdit;
class TRxLayoutDocument;
class TvlxCustomPrinter;

VELMORA_DECLARE_EXCEPTION(ERxRichEditError, Exception)

// The level of the control in use; always 4 here.
int RichEditControlLevel();

VELMORA_ENUM(TRichStreamFormat, sfDefault, sfRichText, sfPlainText)
VELMORA_ENUM(TRichStreamMode, smSelection, smPlainRtf, smNoObjects, smUnicode)
VELMORA_SET(TRichStreamModes, TRichStreamMode)
VELMORA_ENUM(TRichSearchType, stWholeWord, stMatchCase, stBackward, stSetSelection)
VELMORA_SET(TRichSearchTypes, TRichSearchType)
VELMORA_ENUM(TRxAttributeType, atDefaultText, atSelected, atWord)
// What the selection holds: text, an object (a kept OLE object or a
// picture), more than one character, more than one object; empty for no
// selection.
VELMORA_ENUM(TRichSelection, stText, stObject, stMultiChar, stMultiObject)
VELMORA_SET(TRichSelectionType, TRichSelection)
VELMORA_ENUM(TRichLangOption, rlAutoKeyboard, rlAutoFont, rlImeCancelComplete, rlImeAlwaysSendNotify)
VELMORA_SET(TRichLangOptions, TRichLangOption)
// The kind of edit an undo or redo step would take back or do again.
VELMORA_ENUM(TUndoName, unUnknown, unTyping, unDelete, unDragDrop, unCut, unPaste)
// ssNone of the scroll styles already names "no scroll bars": "no offset"
// is ssNoScript here.
VELMORA_ENUM(TSubscriptStyle, ssNoScript, ssSubscript, ssSuperscript)
VELMORA_ENUM(TUnderlineType, utNone, utSolid, utWord, utDouble, utDotted, utWave)
VELMORA_ENUM(TParaAlignment, paLeftJustify, paRightJustify, paCenter, paJustify)
// tsTableRow: the last paragraph of a row's last cell; tsTableCellEnd: the
// last paragraph of another cell; tsTableCell: any other paragraph of a
// cell.
VELMORA_ENUM(TParaTableStyle, tsNone, tsTableRow, tsTableCellEnd, tsTableCell)
// The heading level of a paragraph: 1 to 9, 0 for body text.
using THeadingStyle = int;
// The run attributes that are the same over a whole selection.
VELMORA_ENUM(TRxConsistentAttribute, caBold, caColor, caFace, caItalic, caSize, caStrikeOut, caUnderline,
             caProtected, caOffset, caHidden, caLink, caBackColor, caDisabled, caWeight, caSubscript,
             caRevAuthor)
VELMORA_SET(TRxConsistentAttributes, TRxConsistentAttribute)

// ---- conversions --------------------------------------------------------------------

// Reads and writes the bytes of a file or stream; the default passes them
// through unchanged.
class TConversion : public TObject {
  VELMORA_CLASS(TConversion, TObject)

 public:
  TConversion() = default;
  virtual QByteArray ConvertReadStream(TStream& Stream) { return Stream.ReadToEnd(); }
  virtual void ConvertWriteStream(TStream& Stream, const QByteArray& Bytes) { Stream.WriteBytes(Bytes); }
};
using TConversionClass = std::function<std::unique_ptr<TConversion>()>;

struct TRichConversionFormat {
  TConversionClass ConversionClass;
  QString Extension;  // lower case, no dot
  bool PlainText = false;
};

// Puts a format at the head of the list ("txt" and "rtf" are there from the
// start); the extension is lower-cased.
void RegisterConversionFormat(const QString& AExtension, bool APlainText, TConversionClass AConversionClass);
// The newest format of an extension (with or without the dot); nullptr when none.
const TRichConversionFormat* FindConversionFormat(const QString& AExtension);

// ---- lines --------------------------------------------------------------------------

// The paragraphs of the control as lines, and its loading and saving.
class TRichEditStrings : public TStrings {
  VELMORA_CLASS(TRichEditStrings, TStrings)

 public:
  explicit TRichEditStrings(TRxCustomRichEdit* ARichEdit) : FRichEdit(ARichEdit) {}
  ~TRichEditStrings() override;

  void Insert(int Index, const QString& S) override;
  void Delete(int Index) override;
  void Clear() override;
  void AddStrings(const TStrings& Strings) override;

  // RTF or plain text by StreamFormat (sfDefault: the control's PlainText);
  // when the bytes are not of that format, the other one. smSelection
  // replaces only the selection. Raises "Failed to Load Stream".
  void LoadFromStream(TStream& Stream, const std::optional<TEncoding>& Encoding = std::nullopt) override;
  // RTF or plain text by StreamFormat; smSelection writes the selection,
  // smNoObjects leaves kept objects out, smUnicode writes plain text as
  // UTF-16 (else UTF-8).
  void SaveToStream(TStream& Stream, const std::optional<TEncoding>& Encoding = std::nullopt) const override;
  // The format by the file's extension for the duration.
  void LoadFromFile(const QString& FileName,
                    const std::optional<TEncoding>& Encoding = std::nullopt) override;
  void SaveToFile(const QString& FileName,
                  const std::optional<TEncoding>& Encoding = std::nullopt) const override;

  TRichStreamFormat StreamFormat() const { return FFormat; }
  void SetStreamFormat(TRichStreamFormat Value) { FFormat = Value; }
  TRichStreamModes StreamMode() const { return FMode; }
  void SetStreamMode(TRichStreamModes Value) { FMode = Value; }

 protected:
  // The whole paragraph, however long, without its paragraph mark.
  QString Get(int Index) const override;
  // The paragraphs; a last empty one is not counted.
  int GetCount() const override;
  // A value beginning "{\rtf" is read as RTF, any other as text.
  void Put(int Index, const QString& S) override;
  QString GetTextStr() const override;
  void SetUpdateState(bool Updating) override;

 private:
  friend class TRxCustomRichEdit;
  void SetTextStr(const QString& Value) override;
  bool PlainFormat() const;
  // The converter a file's extension chose, else a new one (in Made) of
  // the control's DefaultConverter.
  TConversion& Converter(std::unique_ptr<TConversion>& Made) const;
  TRxCustomRichEdit* FRichEdit;
  TRichStreamFormat FFormat = sfDefault;
  TRichStreamModes FMode;
  mutable std::unique_ptr<TConversion> FConverter;
};

// ---- attributes ------------------------------------------------------------------------

// Character format of the selection, of the word at the caret or of the
// default text; nothing is stored, every read asks the document.
class TRxTextAttributes : public TPersistent {
  VELMORA_CLASS(TRxTextAttributes, TPersistent)

 public:
  TRxTextAttributes(TRxCustomRichEdit* AOwner, TRxAttributeType AType) : FRichEdit(AOwner), FType(AType) {}

  TColor Color() const;
  void SetColor(TColor Value);
  TColor BackColor() const;
  void SetBackColor(TColor Value);
  QString Name() const;
  void SetName(const QString& Value);
  TFontStyles Style() const;
  void SetStyle(TFontStyles Value);
  int Size() const;
  void SetSize(int Value);
  // Size in screen pixels (96 per inch).
  int Height() const;
  void SetHeight(int Value);
  // Vertical offset in points.
  int Offset() const;
  void SetOffset(int Value);
  TFontPitch Pitch() const;
  void SetPitch(TFontPitch Value);
  bool Protected() const;
  void SetProtected(bool Value);
  bool Hidden() const;
  void SetHidden(bool Value);
  bool Link() const;
  void SetLink(bool Value);
  TSubscriptStyle SubscriptStyle() const;
  void SetSubscriptStyle(TSubscriptStyle Value);
  TUnderlineType UnderlineType() const;
  void SetUnderlineType(TUnderlineType Value);
  // The character set of the run's font (ANSI_CHARSET when none was
  // given); written as the font's \fcharset.
  TFontCharset Charset() const;
  void SetCharset(TFontCharset Value);
  // Shown and kept only; the text is not greyed.
  bool Disabled() const;
  void SetDisabled(bool Value);
  // The index of the revision's author (0: none), 0 to 255.
  int RevAuthorIndex() const;
  void SetRevAuthorIndex(int Value);
  // The attributes that are the same over the whole selection (all of them
  // without a selection); empty for the default text.
  TRxConsistentAttributes ConsistentAttributes() const;

  // A platform font or another attribute object.
  void Assign(TPersistent* Source) override;
  // Fills a platform font.
  void AssignTo(TPersistent* Dest) override;

 private:
  QTextCharFormat Format() const;
  void Change(const QTextCharFormat& Delta);
  TRxCustomRichEdit* FRichEdit;
  TRxAttributeType FType;
};

// Paragraph format of the selected paragraphs. FirstIndent is where the
// first line starts, LeftIndent how far the following lines are from it.
class TRxParaAttributes : public TPersistent {
  VELMORA_CLASS(TRxParaAttributes, TPersistent)

 public:
  explicit TRxParaAttributes(TRxCustomRichEdit* AOwner) : FRichEdit(AOwner) {}

  TParaAlignment Alignment() const;
  void SetAlignment(TParaAlignment Value);
  int FirstIndent() const;
  void SetFirstIndent(int Value);
  int LeftIndent() const;
  void SetLeftIndent(int Value);
  int RightIndent() const;
  void SetRightIndent(int Value);
  // Setting none also sets LeftIndent 0; a kind raises it to at least 10.
  TRxNumbering Numbering() const;
  void SetNumbering(TRxNumbering Value);
  int SpaceBefore() const;
  void SetSpaceBefore(int Value);
  int SpaceAfter() const;
  void SetSpaceAfter(int Value);
  // The punctuation and the least space (points) between a number and its
  // text, of the list the selection is in (nsPeriod and 0 outside a list,
  // where setting them changes nothing).
  TRxNumberingStyle NumberingStyle() const;
  void SetNumberingStyle(TRxNumberingStyle Value);
  int NumberingTab() const;
  void SetNumberingTab(int Value);
  // The line spacing in points (twips ÷ 20), or in lines for lsMultiple
  // (twentieths ÷ 20), and its rule; setting one keeps the other.
  int LineSpacing() const;
  void SetLineSpacing(int Value);
  TLineSpacingRule LineSpacingRule() const;
  void SetLineSpacingRule(TLineSpacingRule Value);
  THeadingStyle HeadingStyle() const;
  void SetHeadingStyle(THeadingStyle Value);
  // Where the paragraph is in a table. Setting a table kind on paragraphs
  // outside a table makes them one table row (tsTableCell: one cell that
  // holds them all; otherwise a cell each); setting tsNone takes the rows
  // of the selection out of their table as paragraphs, one or more per
  // cell, when they are at the table's start or end (a table cannot be
  // split around rows in its middle; those stay). Between the kinds of a
  // paragraph in a table the table's shape decides: nothing changes.
  TParaTableStyle TableStyle() const;
  void SetTableStyle(TParaTableStyle Value);
  int TabCount() const;
  // Tab position in points, Index 0 to 31.
  int Tab(int Index) const;
  void SetTab(int Index, int Value);

  void Assign(TPersistent* Source) override;

 private:
  QTextBlockFormat Format() const;
  void Change(const std::function<void(QTextBlockFormat&)>& Apply);
  // Takes the selected paragraphs out of the list the selection is in.
  void RemoveFromList();
  // Changes the format of the list the selection is in.
  void ChangeList(const std::function<void(TRxListSpec&)>& Apply);
  void SetSpacing(const TRxLineSpacing& Value);
  // The selected paragraphs (none of them in a table) as one table row.
  void MakeTableRow(bool OneCell);
  // The selected rows of the table out of it, as paragraphs.
  void LeaveTable(QTextTable* Table);
  TRxCustomRichEdit* FRichEdit;
};

// ---- format ranges ------------------------------------------------------------------------

// The measuring and rendering of a character range into a rectangle:
// Rc and RcPage in twips, the range CpMin to CpMax (-1: to the end). The
// text is laid out at 96 pixels per inch whatever the device: Qt's layout
// at a printer's resolution places paragraphs further apart than their
// lines add up to, which would cut parts at the wrong line.
struct TRxFormatRange {
  QRect Rc;
  QRect RcPage;
  int CpMin = 0;
  int CpMax = -1;
};

// A format range of a control as a picture of the range's size (pixels of
// 96 per inch): drawn stretched into a rectangle, it renders the range
// straight onto the target device, so text keeps its size and stays text
// at any resolution. It is never read from or written to a file.
class TRxRangeGraphic : public TGraphic {
  VELMORA_CLASS(TRxRangeGraphic, TGraphic)

 public:
  TRxRangeGraphic(TRxCustomRichEdit* AEdit, const TRxFormatRange& ARange);
  bool Empty() const override { return FWidth <= 0 || FHeight <= 0; }
  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }
  void SetWidth(int Value) override { FWidth = Value; }
  void SetHeight(int Value) override { FHeight = Value; }
  // Raises EInvalidGraphic: the picture exists only while it is drawn.
  void LoadFromData(const QByteArray& Data) override;
  QByteArray SaveToData() const override;
  QString DefaultExtension() const override { return QString(); }
  QImage ToImage() const override;
  void Draw(QPainter& Painter, const TRect& R) const override;
  // The first character that did not fit, after a Draw.
  int Next() const { return FNext; }

 private:
  TRxCustomRichEdit* FEdit;
  mutable TRxFormatRange FRange;
  mutable int FNext = 0;
  int FWidth;
  int FHeight;
};

// ---- the control ------------------------------------------------------------------------

using TRichEditURLClickEvent = TMethodPtr<void(TObject* Sender, const QString& URLText, TMouseButton Button)>;
using TRichEditResizeEvent = TMethodPtr<void(TObject* Sender, const TRect& Rect)>;
using TRichEditFindErrorEvent = TMethodPtr<void(TObject* Sender, const QString& FindText)>;
using TRichEditFindCloseEvent = TMethodPtr<void(TObject* Sender, TForm* Dialog)>;
// Asked when a control that put text on the clipboard goes away: the
// objects and characters on it; SaveClipboard false empties the clipboard.
using TRichEditSaveClipboard =
    TMethodPtr<void(TObject* Sender, int NumObjects, int NumChars, bool& SaveClipboard)>;

// A range of characters.
struct TCharRange {
  int cpMin = 0;
  int cpMax = 0;
  bool operator==(const TCharRange&) const = default;
};

// The request that is about to change protected text, in the message
// numbers a rich-edit control reports: typing (WM_CHAR, WParam the
// character), keys that delete (WM_KEYDOWN, WParam the virtual key), cut,
// paste, a drop (WM_PASTE), input-method text and a replaced selection.
struct TMessage {
  quint32 Msg = 0;
  quintptr WParam = 0;
  qintptr LParam = 0;
};
inline constexpr quint32 WM_KEYDOWN = 0x0100;
inline constexpr quint32 WM_CHAR = 0x0102;
inline constexpr quint32 WM_CUT = 0x0300;
inline constexpr quint32 WM_PASTE = 0x0302;
inline constexpr quint32 WM_CLEAR = 0x0303;
inline constexpr quint32 WM_IME_CHAR = 0x0286;
inline constexpr quint32 EM_REPLACESEL = 0x00C2;

// StartPos to EndPos: the characters the request changes (equal for an
// insertion). AllowChange starts false: protected text stays unless a
// handler allows the change.
using TRichEditProtectChange = TMethodPtr<void(TObject* Sender, int StartPos, int EndPos, bool& AllowChange)>;
using TRichEditProtectChangeEx =
    TMethodPtr<void(TObject* Sender, const TMessage& Message, int StartPos, int EndPos, bool& AllowChange)>;

class TRxCustomRichEdit : public TCustomEdit {
  VELMORA_CLASS(TRxCustomRichEdit, TCustomEdit)

 public:
  explicit TRxCustomRichEdit(TComponent* AOwner);
  ~TRxCustomRichEdit() override;

  QTextDocument* Document() const;
  QTextEdit* TextEdit() const;
  // A cursor over the current selection.
  QTextCursor Cursor() const;
  void SetCursor(const QTextCursor& Cursor);

  // Empties the text (kept objects go with it) and clears Modified.
  void Clear();
  // Characters, a paragraph end counting one.
  int GetTextLen() const;
  void SetSelection(int StartPos, int EndPos, bool ScrollCaret);
  TCharRange GetSelection() const;
  int SelStart() const override;
  void SetSelStart(int Value) override;
  int SelLength() const override;
  void SetSelLength(int Value) override;
  // The characters StartPos to EndPos, paragraph ends as CR.
  QString GetTextRange(int StartPos, int EndPos) const;
  // Wrapped lines of the layout at the control's width.
  int LineFromChar(int CharIndex) const;
  int GetLineIndex(int LineNo) const;
  int GetLineLength(int CharIndex) const;
  QString WordAtCursor() const;
  // The selected characters, paragraph ends as CR.
  QString SelText() const;
  // Copies at most BufSize - 1 selected characters and a closing zero into
  // Buffer; the count of characters copied.
  int GetSelTextBuf(char16_t* Buffer, int BufSize) const;
  TRichSelectionType SelectionType() const;
  // Replaces the selection with plain text in the selection's format; the
  // formatting around it stays. Refused (nothing changes) when it touches
  // protected text that the protect-change events do not free.
  void SetSelText(const QString& Value);
  // True when the change of StartPos to EndPos touches protected text: a
  // protected character in the range, or an insertion point inside a
  // protected run.
  bool IsProtectedRange(int StartPos, int EndPos) const;
  // The match's position or -1; stSetSelection selects it.
  int FindText(const QString& SearchStr, int StartPos, int Length, TRichSearchTypes Options);
  TPoint GetCaretPos() const;
  // The top left of the character in the control's client pixels, in the
  // layout of the shown control.
  TPoint GetCharPos(int CharIndex) const;

  // Finds from the selection on (down from its end, or up from its start
  // with stBackward); a match is selected, none fires OnTextNotFound.
  bool FindNextMatch(const QString& SearchStr, TRichSearchTypes Options);
  // Replaces the current match and finds the next; true when it replaced.
  bool ReplaceMatch(const QString& SearchStr, const QString& ReplaceStr, TRichSearchTypes Options);
  // Replaces every match, change and selection events once at the end (or
  // OnTextNotFound when there was none); the count replaced.
  int ReplaceAll(const QString& SearchStr, const QString& ReplaceStr, TRichSearchTypes Options);
  // The find and replace dialogs (created once, owned).
  void FindDialog(const QString& SearchStr);
  void ReplaceDialog(const QString& SearchStr, const QString& ReplaceStr);
  // The dialogs once opened (nullptr before); their controls are named
  // FindE, ReplaceE, WholeWordCB, MatchCaseCB, UpCB, FindNextB, ReplaceB
  // and ReplaceAllB.
  TForm* FindDialogForm() const { return FFindForm; }
  TForm* ReplaceDialogForm() const { return FReplaceForm; }
  // Repeats the last search of a dialog; false when there is none.
  bool FindNext();
  bool CanFindNext() const;

  // Measures (Painter nullptr) or renders the range at the painter's
  // origin (in pixels of 96 per inch): the answer is the first character that did not fit (or the
  // text length), Rc.bottom is set to the height used.
  int FormatRange(TRxFormatRange& Range, QPainter* Painter);
  // Prints page by page on the current printer under the job title Caption.
  void Print(const QString& Caption);

  void ClearUndo();
  void Undo();
  void Redo();
  bool CanRedo() const;
  bool CanUndo() const;
  // The kind of the step Undo and Redo would take; unUnknown for none, or
  // for a change made through the control's methods.
  TUndoName UndoName() const;
  TUndoName RedoName() const;
  // The typing that follows becomes an undo step of its own.
  void StopGroupTyping();
  // True when the clipboard holds what the control pastes (RTF, HTML,
  // text or a picture) and the text is not read-only.
  bool CanPaste() const;
  // Pastes the clipboard at the selection: its RTF when it has some, else
  // what the text edit takes (HTML, text, a picture).
  void PasteFromClipboard();
  // Puts the selection on the clipboard as RTF, HTML and text; Cut removes
  // it (after asking about protected text).
  void CopyToClipboard();
  void CutToClipboard();
  // The paste-special dialog: the clipboard's formats the control can take
  // without OLE ("Rich Text Format", "Rich Text Format Without Objects",
  // "Unformatted text"), the chosen one pasted at the selection. False when
  // the clipboard has none of them, or the dialog was cancelled.
  bool PasteSpecialDialog();
  // The dialog while it is open (nullptr otherwise); its controls are named
  // FormatsLB, OkB and CancelB.
  TForm* PasteSpecialForm() const { return FPasteForm; }

  TRichEditStrings* Lines() const { return FLines.get(); }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  TRxTextAttributes* SelAttributes() const { return FSelAttributes.get(); }
  void SetSelAttributes(TRxTextAttributes* Value) { FSelAttributes->Assign(Value); }
  TRxTextAttributes* DefAttributes() const { return FDefAttributes.get(); }
  void SetDefAttributes(TRxTextAttributes* Value) { FDefAttributes->Assign(Value); }
  TRxTextAttributes* WordAttributes() const { return FWordAttributes.get(); }
  TRxParaAttributes* Paragraph() const { return FParagraph.get(); }
  void SetParagraph(TRxParaAttributes* Value) { FParagraph->Assign(Value); }

  // Switching drops the formatting of the current content.
  bool PlainText() const { return FPlainText; }
  void SetPlainText(bool Value);
  TRichStreamFormat StreamFormat() const { return FLines->StreamFormat(); }
  void SetStreamFormat(TRichStreamFormat Value) { FLines->SetStreamFormat(Value); }
  TRichStreamModes StreamMode() const { return FLines->StreamMode(); }
  void SetStreamMode(TRichStreamModes Value) { FLines->SetStreamMode(Value); }
  bool AllowObjects() const { return FAllowObjects; }
  void SetAllowObjects(bool Value) { FAllowObjects = Value; }
  bool AllowInPlace() const { return FAllowInPlace; }
  void SetAllowInPlace(bool Value) { FAllowInPlace = Value; }
  bool AutoVerbMenu() const { return FAutoVerbMenu; }
  void SetAutoVerbMenu(bool Value) { FAutoVerbMenu = Value; }
  bool AutoURLDetect() const { return FAutoURLDetect; }
  void SetAutoURLDetect(bool Value) { FAutoURLDetect = Value; }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value) { FHideSelection = Value; }
  bool HideScrollBars() const { return FHideScrollBars; }
  void SetHideScrollBars(bool Value) { FHideScrollBars = Value; }
  bool SelectionBar() const { return FSelectionBar; }
  void SetSelectionBar(bool Value) { FSelectionBar = Value; }
  bool WordSelection() const { return FWordSelection; }
  void SetWordSelection(bool Value) { FWordSelection = Value; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  // Kept and published; Qt's input handling does what they choose (it
  // always falls back to a font that has the typed characters).
  TRichLangOptions LangOptions() const { return FLangOptions; }
  void SetLangOptions(TRichLangOptions Value) { FLangOptions = Value; }
  // What reads and writes the bytes of Lines when no file extension chose
  // a conversion.
  TConversionClass DefaultConverter() const { return FDefaultConverter; }
  void SetDefaultConverter(TConversionClass Value);
  int UndoLimit() const { return FUndoLimit; }
  void SetUndoLimit(int Value);
  QString Title() const { return FTitle; }
  void SetTitle(const QString& Value) { FTitle = Value; }
  // Printing area in printer pixels; empty: the whole printable page.
  TRect PageRect() const { return FPageRect; }
  void SetPageRect(const TRect& Value) { FPageRect = Value; }

  TNotifyEvent OnSelectionChange() const { return FOnSelChange; }
  void SetOnSelectionChange(const TNotifyEvent& Value) { FOnSelChange = Value; }
  TRichEditResizeEvent OnResizeRequest() const { return FOnResizeRequest; }
  void SetOnResizeRequest(const TRichEditResizeEvent& Value) { FOnResizeRequest = Value; }
  TRichEditURLClickEvent OnURLClick() const { return FOnURLClick; }
  void SetOnURLClick(const TRichEditURLClickEvent& Value) { FOnURLClick = Value; }
  TRichEditFindErrorEvent OnTextNotFound() const { return FOnTextNotFound; }
  void SetOnTextNotFound(const TRichEditFindErrorEvent& Value) { FOnTextNotFound = Value; }
  TRichEditFindCloseEvent OnCloseFindDialog() const { return FOnCloseFindDialog; }
  void SetOnCloseFindDialog(const TRichEditFindCloseEvent& Value) { FOnCloseFindDialog = Value; }
  TRichEditProtectChange OnProtectChange() const { return FOnProtectChange; }
  void SetOnProtectChange(const TRichEditProtectChange& Value) { FOnProtectChange = Value; }
  TRichEditProtectChangeEx OnProtectChangeEx() const { return FOnProtectChangeEx; }
  void SetOnProtectChangeEx(const TRichEditProtectChangeEx& Value) { FOnProtectChangeEx = Value; }
  TRichEditSaveClipboard OnSaveClipboard() const { return FOnSaveClipboard; }
  void SetOnSaveClipboard(const TRichEditSaveClipboard& Value) { FOnSaveClipboard = Value; }

  // Set while Lines writes into the control.
  bool LinesUpdating() const { return FLinesUpdating; }

 protected:
  friend class TRichEditStrings;
  friend class TRxTextAttributes;
  friend class TRxParaAttributes;
  QString GetText() const override;
  void ApplyText(const QString& Value) override;
  void ApplyReadOnly() override;
  void ApplyMaxLength() override;
  bool WantsKey(int VirtualKey) const override;
  void SelectionChange();
  // A button going down and coming up on the same link fires OnURLClick
  // with the link's text (left or right button).
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Fires OnResizeRequest when the content's size changed.
  void ResizeRequest();
  // True when the change may go ahead: the range holds no protected text,
  // or OnProtectChangeEx (else OnProtectChange) allowed it.
  bool ProtectChange(const TMessage& Message, int StartPos, int EndPos);
  // Typing, deleting keys, cut and paste, input-method text and drops that
  // would change protected text ask ProtectChange first; a refused one is
  // dropped. The context menu's editing commands ask too.
  bool WidgetEvent(QWidget* Source, QEvent* Event) override;

 private:
  class TFindForm;
  QString AnchorAt(int X, int Y) const;
  // The message and range a key press would change protected text with;
  // false when the key changes no text.
  bool KeyChange(const QKeyEvent& Event, TMessage& Message, int& StartPos, int& EndPos) const;
  void ShowContextMenu(const QPoint& Local, const QPoint& Global);
  // Names the undo step the document has just added.
  void UndoCommandAdded();
  // Copies or cuts the selection, remembering what went on the clipboard.
  void CopySelection(bool Cut);
  // The clipboard's RTF pasted at the selection (objects left out when
  // asked), or its text; nothing when protected text refuses the change.
  void PasteRtf(const QByteArray& Rtf, bool WithoutObjects);
  // PasteFromClipboard once protected text allowed it.
  void PasteClipboard();
  void PasteText(const QString& Text);
  // Asks OnSaveClipboard whether what this control put on the clipboard
  // stays there.
  void SaveClipboard();
  std::unique_ptr<TRichEditStrings> FLines;
  std::unique_ptr<TRxTextAttributes> FSelAttributes, FDefAttributes, FWordAttributes;
  std::unique_ptr<TRxParaAttributes> FParagraph;
  bool FPlainText = false;
  bool FAllowObjects = true;
  bool FAllowInPlace = true;
  bool FAutoVerbMenu = true;
  bool FAutoURLDetect = true;
  bool FHideSelection = true;
  bool FHideScrollBars = true;
  bool FSelectionBar = true;
  bool FWordSelection = true;
  bool FWordWrap = true;
  bool FWantReturns = true;
  TScrollStyle FScrollBars = ssBoth;
  TRichLangOptions FLangOptions{rlAutoFont};
  TConversionClass FDefaultConverter;
  int FUndoLimit = 100;
  // The kind of the edit under way, and the kind of each undo step by the
  // document's undo count at its end.
  TUndoName FEditName = unUnknown;
  std::map<int, TUndoName> FUndoNames;
  // What this control last put on the clipboard.
  const QMimeData* FClipboardData = nullptr;
  QString FTitle;
  TRect FPageRect;
  bool FLinesUpdating = false;
  QString FClickURL;
  TMouseButton FClickBtn = mbLeft;
  QSizeF FLastDocSize;
  // What FormatRange lays out (see RxRichLayout.h).
  std::unique_ptr<TRxLayoutDocument> FLayout;
  TForm* FFindForm = nullptr;
  TForm* FReplaceForm = nullptr;
  TForm* FPasteForm = nullptr;
  QString FLastFindText;
  TRichSearchTypes FLastFindOptions;
  TNotifyEvent FOnSelChange;
  TRichEditResizeEvent FOnResizeRequest;
  TRichEditURLClickEvent FOnURLClick;
  TRichEditFindErrorEvent FOnTextNotFound;
  TRichEditFindCloseEvent FOnCloseFindDialog;
  TRichEditProtectChange FOnProtectChange;
  TRichEditProtectChangeEx FOnProtectChangeEx;
  TRichEditSaveClipboard FOnSaveClipboard;
};

class TRxRichEdit : public TRxCustomRichEdit {
  VELMORA_CLASS(TRxRichEdit, TRxCustomRichEdit)

 public:
  using TRxCustomRichEdit::TRxCustomRichEdit;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(AllowInPlace).Default(true);
    VELMORA_PROP(AllowObjects).Default(true);
    VELMORA_PROP(AutoURLDetect).Default(true);
    VELMORA_PROP(AutoVerbMenu).Default(true);
    VELMORA_PROP(HideScrollBars).Default(true);
    VELMORA_PROP(HideSelection).Default(true);
    VELMORA_PROP(LangOptions).Default(TRichLangOptions{rlAutoFont});
    VELMORA_PROP(PlainText).Default(false);
    VELMORA_PROP(ScrollBars).Default(ssBoth);
    VELMORA_PROP(SelectionBar).Default(true);
    VELMORA_PROP(StreamFormat).Default(sfDefault);
    VELMORA_PROP(Title);
    VELMORA_PROP(UndoLimit).Default(100);
    VELMORA_PROP(WordSelection).Default(true);
    VELMORA_PROP(WordWrap).Default(true);
    VELMORA_PROP(WantReturns).Default(true);
  }
};

// Copies the content of one control into another through its RTF.
void vlxCopyRichContent(TRxCustomRichEdit* Source, TRxCustomRichEdit* Dest);

}  // namespace velmora
