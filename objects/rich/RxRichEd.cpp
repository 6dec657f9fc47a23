/*
 * Wraps a QTextEdit as a rich edit control whose text, character and paragraph attributes, search,
 * undo names and printing are reached through Windows-style calls. The document inside the widget
 * is the shared state: the helper objects for lines and attributes work on it through the
 * control's cursor and hold no text themselves. User edits pass WidgetEvent, which asks
 * ProtectChange before protected text changes and notes a name for the undo step. Loading and
 * saving run through a converter and then the RTF or plain text code. Printing goes page by page
 * through FormatRange, which measures a laid-out copy of the document.
 */
#include "objects/rich/RxRichEd.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <vector>

#include "core/vlxPrinter.h"
#include "engine/vlxDialogLayout.h"
#include "objects/rich/RxRichLayout.h"
#include "objects/rich/RxRichRtf.h"
#include "platform/base/CodePages.h"
#include "platform/base/Files.h"
#include "platform/base/Finally.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// The document measures in pixels at 96 per inch while the paragraph attributes speak in points at
// 72 per inch, so one pixel is 0.75 points.
constexpr double kPointsPerPixel = 72.0 / 96.0;

// Rounds to the nearest whole point: 10 pixels are 7.5 points and give 8. A whole number of points
// that went through ToPixels comes back unchanged, for example 10 points, 13.33 pixels, 10 points.
int ToPoints(double Pixels)
{
  return int(std::lround(Pixels * kPointsPerPixel));
}

double ToPixels(int Points)
{
  return Points / kPointsPerPixel;
}

// The list is built on first use, so it is ready for a registration made from another unit's
// start-up code. A std::list keeps its elements in place as it grows, which is why
// FindConversionFormat may hand out pointers into it.
std::list<TRichConversionFormat>& ConversionFormats()
{
  static std::list<TRichConversionFormat> formats{
      {[] { return std::make_unique<TConversion>(); }, QStringLiteral("txt"), true},
      {[] { return std::make_unique<TConversion>(); }, QStringLiteral("rtf"), false}};
  return formats;
}

// The first position of every wrapped line of the document's layout.
std::vector<int> LineStarts(QTextDocument& Doc)
{
  std::vector<int> starts;
  Doc.documentLayout();  // lays the document out
  for (QTextBlock block = Doc.begin(); block.isValid(); block = block.next()) {
    QTextLayout* layout = block.layout();
    // A paragraph without laid-out lines still counts as one line, so that line numbers stay in
    // step with the text. The starts come out in rising order, and LineFromChar relies on that for
    // its binary search.
    if (!layout || layout->lineCount() == 0) {
      starts.push_back(block.position());
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i)
      starts.push_back(block.position() + layout->lineAt(i).textStart());
  }
  return starts;
}

// Visits every fragment of the document that overlaps From to To.
template <class F>
void RxForEachFragment(const QTextDocument& Doc, int From, int To, F&& Visit)
{
  for (QTextBlock block = Doc.findBlock(From); block.isValid() && block.position() < To; block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      // The range is half open: a fragment that ends at From or begins at To is left out. A
      // fragment that overlaps in part is passed whole, so a visitor that counts characters has to
      // cut it to the range itself, as SelectionType does.
      if (fragment.position() + fragment.length() <= From || fragment.position() >= To) continue;
      Visit(fragment);
    }
}

// The clipboard's RTF; empty when it has none.
QByteArray RxClipboardRtf()
{
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return QByteArray();
  for (const char* type : {"text/rtf", "application/rtf", "text/richtext"})
    if (mime->hasFormat(QLatin1String(type))) {
      const QByteArray rtf = mime->data(QLatin1String(type));
      // The type name alone is not enough: data that does not look like RTF is passed over and the
      // next type name is tried.
      if (vlxIsRtf(rtf)) return rtf;
    }
  return QByteArray();
}

// The RTF with its kept objects left out.
QByteArray RxRtfWithoutObjects(const QByteArray& Rtf)
{
  // The RTF is read into a scratch document, every object replacement character is deleted there
  // and the rest is written out again. Qt keeps inline pictures under the same character, so those
  // go as well. The control's own document is not touched.
  QTextDocument copy;
  QTextCursor c(&copy);
  vlxReadRtf(Rtf, c);
  for (QTextCursor f = copy.find(QString(QChar::ObjectReplacementCharacter)); !f.isNull();
       f = copy.find(QString(QChar::ObjectReplacementCharacter), f))
    f.removeSelectedText();
  return vlxWriteRtf(copy);
}

}  // namespace

int RichEditControlLevel()
{
  return 4;
}

// New formats go to the front of the list and the search takes the first hit, so a later
// registration for "rtf" or "txt" overrides the built-in one. The extension is stored in lower
// case but otherwise as given, so it has to come without its dot.
void RegisterConversionFormat(const QString& AExtension, bool APlainText, TConversionClass AConversionClass)
{
  ConversionFormats().push_front({std::move(AConversionClass), AExtension.toLower(), APlainText});
}

// Case and one leading dot are ignored, so ".RTF" finds "rtf". The result points into the list and
// stays valid when more formats are registered; an unknown extension gives null.
const TRichConversionFormat* FindConversionFormat(const QString& AExtension)
{
  QString ext = AExtension.toLower();
  if (ext.startsWith(u'.')) ext.remove(0, 1);
  for (const TRichConversionFormat& f : ConversionFormats())
    if (f.Extension == ext) return &f;
  return nullptr;
}

// ---------------------------------------------------------------- TRichEditStrings

TRichEditStrings::~TRichEditStrings() = default;

// A negative index gives an invalid block and so reaches ListIndexError too. The check against
// GetCount also shuts out the empty last paragraph, which exists in the document but is not
// counted as a line.
QString TRichEditStrings::Get(int Index) const
{
  const QTextBlock block = FRichEdit->Document()->findBlockByNumber(Index);
  if (!block.isValid() || Index >= GetCount()) ListIndexError(Index);
  return block.text();
}

// A document always has at least one paragraph, so an empty last one is not counted. A block's
// length includes its paragraph mark, hence 1 means empty. An empty document gives 0 lines, "a"
// and "b" on two lines give 2, and "a" followed by a line break gives 1.
int TRichEditStrings::GetCount() const
{
  QTextDocument* doc = FRichEdit->Document();
  int count = doc->blockCount();
  if (doc->lastBlock().length() <= 1) --count;
  return count;
}

void TRichEditStrings::Put(int Index, const QString& S)
{
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  const QTextBlock block = FRichEdit->Document()->findBlockByNumber(Index);
  QTextCursor c(block);
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  // While FLinesUpdating is set, the control's textChanged handler leaves Modified alone, so
  // changes made through the line list do not count as the user's. The old value is put back
  // instead of false, so nested calls work and an exception cannot leave the flag set.
  TFinally done([this, old = FRichEdit->FLinesUpdating] { FRichEdit->FLinesUpdating = old; });
  FRichEdit->FLinesUpdating = true;
  // A line that begins with an RTF header is read as formatted text; the cursor spans the old
  // paragraph's text without its mark, so the neighbouring paragraphs stay separate.
  if (S.startsWith(QLatin1String("{\\rtf")))
    vlxReadRtf(S.toUtf8(), c);
  else
    c.insertText(S);
}

void TRichEditStrings::Insert(int Index, const QString& S)
{
  QTextDocument* doc = FRichEdit->Document();
  TFinally done([this, old = FRichEdit->FLinesUpdating] { FRichEdit->FLinesUpdating = old; });
  FRichEdit->FLinesUpdating = true;
  const int count = GetCount();
  if (Index < 0 || Index > count) ListIndexError(Index);
  if (Index < count) {
    // The new text goes in at the start of the present paragraph, and the block inserted after it
    // pushes that paragraph down. The order matters: the cursor stands behind the new text when
    // the split is made.
    QTextCursor c(doc->findBlockByNumber(Index));
    c.insertText(S);
    c.insertBlock();
    return;
  }
  QTextCursor c(doc);
  c.movePosition(QTextCursor::End);
  if (count > 0) c.insertBlock();
  c.insertText(S);
}

void TRichEditStrings::Delete(int Index)
{
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  QTextDocument* doc = FRichEdit->Document();
  TFinally done([this, old = FRichEdit->FLinesUpdating] { FRichEdit->FLinesUpdating = old; });
  FRichEdit->FLinesUpdating = true;
  const QTextBlock block = doc->findBlockByNumber(Index);
  QTextCursor c(block);
  // A paragraph with a successor is deleted up to the successor's first position, which takes its
  // own mark along and leaves no empty line.
  if (block.next().isValid()) {
    c.setPosition(block.next().position(), QTextCursor::KeepAnchor);
  } else {
    // The last paragraph goes with the paragraph mark before it.
    if (block.previous().isValid()) c.setPosition(block.position() - 1);
    // The length includes the mark, so one less ends the selection behind the last character. With
    // paragraphs "ab" and "cd" the second begins at 3: the selection runs from 2 to 5 and leaves
    // just "ab". A sole paragraph is emptied and its block remains.
    c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  }
  c.removeSelectedText();
}

void TRichEditStrings::Clear()
{
  FRichEdit->Clear();
}

// The selection handler is taken off for the whole batch, as each added line would call it. It is
// put back even when adding a line throws.
void TRichEditStrings::AddStrings(const TStrings& Strings)
{
  const TNotifyEvent saved = FRichEdit->OnSelectionChange();
  TFinally restore([&] { FRichEdit->SetOnSelectionChange(saved); });
  FRichEdit->SetOnSelectionChange(TNotifyEvent());
  TStrings::AddStrings(Strings);
}

QString TRichEditStrings::GetTextStr() const
{
  return vlxRichPlainText(*FRichEdit->Document()) + (GetCount() > 0 ? QStringLiteral("\r\n") : QString());
}

// One closing line break is dropped first, since GetTextStr adds one to its result; without this,
// reading the text and setting it again would add an empty paragraph each time. For example "a",
// CRLF, "b", CRLF becomes two paragraphs, not three.
void TRichEditStrings::SetTextStr(const QString& Value)
{
  TFinally done([this, old = FRichEdit->FLinesUpdating] { FRichEdit->FLinesUpdating = old; });
  FRichEdit->FLinesUpdating = true;
  QString text = Value;
  if (text.endsWith(QLatin1String("\r\n")))
    text.chop(2);
  else if (text.endsWith(u'\n') || text.endsWith(u'\r'))
    text.chop(1);
  // CRLF has to be replaced before the single CR, or each pair would turn into two line breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  // Qt clears the undo history here, so setting the whole text cannot be undone.
  FRichEdit->Document()->setPlainText(text);
  // The caret goes to the start, as after loading.
  FRichEdit->SetCursor(QTextCursor(FRichEdit->Document()));
}

void TRichEditStrings::SetUpdateState(bool Updating)
{
  if (FRichEdit->Visible()) FRichEdit->TextEdit()->setUpdatesEnabled(!Updating);
  if (!Updating) {
    FRichEdit->TextEdit()->viewport()->update();
    FRichEdit->Change();
  }
}

// A format set on the line list wins; the default format follows the control's PlainText.
bool TRichEditStrings::PlainFormat() const
{
  switch (FFormat) {
    case sfRichText:
      return false;
    case sfPlainText:
      return true;
    default:
      return FRichEdit->PlainText();
  }
}

// Returns the line list's own converter when one is set, else a new one placed in Made. The caller
// owns Made and has to keep it alive for as long as it uses the reference. A factory that returns
// null falls back to the plain TConversion.
TConversion& TRichEditStrings::Converter(std::unique_ptr<TConversion>& Made) const
{
  if (FConverter) return *FConverter;
  Made = FRichEdit->DefaultConverter()();
  if (!Made) Made = std::make_unique<TConversion>();
  return *Made;
}

// The bytes are fetched and converted before the document is touched, so a failing converter
// leaves the text as it was and the stream at its starting position. After that the content is
// read as plain text or RTF, at the control's cursor with smSelection, else into the emptied
// document.
void TRichEditStrings::LoadFromStream(TStream& Stream, const std::optional<TEncoding>&)
{
  const int64_t start = Stream.Position();
  QByteArray bytes;
  try {
    std::unique_ptr<TConversion> made;
    bytes = Converter(made).ConvertReadStream(Stream);
  } catch (const Exception&) {
    Stream.SetPosition(start);
    throw ERxRichEditError(QStringLiteral("Failed to Load Stream"));
  }
  TFinally done([this, old = FRichEdit->FLinesUpdating] { FRichEdit->FLinesUpdating = old; });
  FRichEdit->FLinesUpdating = true;
  QTextDocument* doc = FRichEdit->Document();
  const bool selection = FMode.Contains(smSelection);
  QTextCursor c = selection ? FRichEdit->Cursor() : QTextCursor(doc);
  if (!selection) {
    doc->clear();
    // The object handlers are registered anew after the document is cleared, in the same way as in
    // Clear, and before any RTF is read into it.
    vlxRegisterRtfObjects(*doc);
  }
  const auto plain = [&](bool Unicode) {
    QString text;
    // UTF-16 is assumed when the mode says so or the bytes begin with FF FE. The mark is skipped
    // and an odd last byte is dropped by the division: FF FE 41 00 gives (4 - 2) / 2 = 1
    // character, "A".
    if (Unicode || (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE)) {
      const qsizetype skip = bytes.startsWith("\xFF\xFE") ? 2 : 0;
      text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + skip),
                                (bytes.size() - skip) / 2);
    } else {
      // A UTF-8 mark of three bytes is cut off first, or it would end up as a character at the
      // start of the text.
      text = Utf8OrAnsiToText(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    c.insertText(text);
  };
  // The format asked for first; bytes that are not RTF are read as text.
  const bool asPlain = PlainFormat() || FRichEdit->PlainText();
  if (asPlain) {
    // A control in plain text mode does not parse RTF, even when the line list asks for rich text;
    // the RTF source then shows as text.
    plain(FMode.Contains(smUnicode));
  } else if (vlxIsRtf(bytes)) {
    try {
      vlxReadRtf(bytes, c);
    } catch (const Exception&) {
      throw ERxRichEditError(QStringLiteral("Failed to Load Stream"));
    }
  } else {
    plain(false);
  }
  if (!selection) {
    QTextCursor home(doc);
    FRichEdit->SetCursor(home);
  }
}

// The range 0 to -1 stands for the whole document, and smSelection narrows it to the selection.
// The text is built in full before the converter writes it, and a failing converter surfaces as
// ERxRichEditError.
void TRichEditStrings::SaveToStream(TStream& Stream, const std::optional<TEncoding>&) const
{
  QTextDocument* doc = FRichEdit->Document();
  int from = 0, to = -1;
  if (FMode.Contains(smSelection)) {
    const QTextCursor c = FRichEdit->Cursor();
    from = c.selectionStart();
    to = c.selectionEnd();
  }
  QByteArray bytes;
  if (PlainFormat()) {
    const QString text = vlxRichPlainText(*doc, from, to);
    // Unicode text is written as bare UTF-16 units, two bytes each and with no mark in front, so
    // reading it back needs smUnicode again.
    if (FMode.Contains(smUnicode))
      bytes = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    else
      bytes = text.toUtf8();
  } else {
    bytes = vlxWriteRtf(*doc, from, to);
    // Leaving the objects out costs a second pass: the RTF just written is read into a scratch
    // document and written once more. The mode has no effect on plain text.
    if (FMode.Contains(smNoObjects)) bytes = RxRtfWithoutObjects(bytes);
  }
  try {
    std::unique_ptr<TConversion> made;
    Converter(made).ConvertWriteStream(Stream, bytes);
  } catch (const Exception&) {
    throw ERxRichEditError(QStringLiteral("Failed to Save Stream"));
  }
}

// The file's extension chooses the format for this one call, and FFormat is put back afterwards
// whatever happens. An unknown extension keeps the present format. A converter that is already set
// takes precedence over the extension's, and a failed load drops it.
void TRichEditStrings::LoadFromFile(const QString& FileName, const std::optional<TEncoding>& Encoding)
{
  const TRichStreamFormat saved = FFormat;
  TFinally restore([&] { FFormat = saved; });
  if (const TRichConversionFormat* f = FindConversionFormat(QFileInfo(FileName).suffix())) {
    if (!FConverter) FConverter = f->ConversionClass();
    FFormat = f->PlainText ? sfPlainText : sfRichText;
  }
  try {
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file, Encoding);
  } catch (...) {
    FConverter.reset();
    throw;
  }
}

// Saving is const for the caller but has to switch FFormat during the call, which is why it writes
// through self and restores the value on every way out. The extension is looked up as in
// LoadFromFile.
void TRichEditStrings::SaveToFile(const QString& FileName, const std::optional<TEncoding>& Encoding) const
{
  auto* self = const_cast<TRichEditStrings*>(this);
  const TRichStreamFormat saved = FFormat;
  TFinally restore([&] { self->FFormat = saved; });
  if (const TRichConversionFormat* f = FindConversionFormat(QFileInfo(FileName).suffix())) {
    if (!FConverter) FConverter = f->ConversionClass();
    self->FFormat = f->PlainText ? sfPlainText : sfRichText;
  }
  try {
    TFileStream file(FileName, fmCreate);
    SaveToStream(file, Encoding);
  } catch (...) {
    FConverter.reset();
    throw;
  }
}

// ---------------------------------------------------------------- TRxTextAttributes

QTextCharFormat TRxTextAttributes::Format() const
{
  // Cursor returns a copy, so selecting the word under it does not change the selection the user
  // sees.
  QTextCursor c = FRichEdit->Cursor();
  switch (FType) {
    case atDefaultText: {
      QTextCharFormat f;
      f.setFont(FRichEdit->Document()->defaultFont());
      return f;
    }
    case atWord:
      if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
      [[fallthrough]];
    default:
      // The format of the selection's first character (as typing would).
      if (c.hasSelection()) {
        QTextCursor first(FRichEdit->Document());
        // A Qt cursor reports the format of the character before it, so the first selected
        // character is read from one position further on: for a selection from 4 to 9 the cursor
        // is set to 5 and reports character 4.
        first.setPosition(c.selectionStart() + 1);
        return first.charFormat();
      }
      return c.charFormat();
  }
}

// The setters build a format that holds just the properties they mean to change, and merging
// leaves all the others alone. For the default text only the font part of the change is kept. A
// selection, or the word under the caret, is changed in place; with neither, the change applies to
// what is typed next.
void TRxTextAttributes::Change(const QTextCharFormat& Delta)
{
  if (FType == atDefaultText) {
    QFont font = FRichEdit->Document()->defaultFont();
    QTextCharFormat f;
    f.setFont(font);
    f.merge(Delta);
    FRichEdit->Document()->setDefaultFont(f.font());
    return;
  }
  QTextCursor c = FRichEdit->Cursor();
  if (FType == atWord && !c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
  if (c.hasSelection())
    c.mergeCharFormat(Delta);
  else
    FRichEdit->TextEdit()->mergeCurrentCharFormat(Delta);
}

TColor TRxTextAttributes::Color() const
{
  const QTextCharFormat f = Format();
  // A missing colour and an empty brush both read as the system's text colour, so the result does
  // not depend on how the colour came to be unset.
  if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
    return clWindowText;
  return QColorToColor(f.foreground().color());
}

void TRxTextAttributes::SetColor(TColor Value)
{
  QTextCharFormat f;
  // A merge can overwrite a property but not take one away, so the system colour is written as an
  // empty brush, which Color reads back as clWindowText.
  if (Value == clWindowText || Value == clDefault)
    f.setForeground(QBrush());
  else
    f.setForeground(ColorToQColor(Value));
  Change(f);
}

TColor TRxTextAttributes::BackColor() const
{
  const QTextCharFormat f = Format();
  if (!f.hasProperty(QTextFormat::BackgroundBrush) || f.background().style() == Qt::NoBrush) return clWindow;
  return QColorToColor(f.background().color());
}

// The same scheme as SetColor: an empty brush stands for no background of its own and reads back
// as clWindow.
void TRxTextAttributes::SetBackColor(TColor Value)
{
  QTextCharFormat f;
  if (Value == clWindow || Value == clDefault)
    f.setBackground(QBrush());
  else
    f.setBackground(ColorToQColor(Value));
  Change(f);
}

QString TRxTextAttributes::Name() const
{
  const QStringList families = Format().fontFamilies().toStringList();
  return families.isEmpty() ? FRichEdit->Document()->defaultFont().family() : families.first();
}

// Font names longer than 31 characters are cut.
void TRxTextAttributes::SetName(const QString& Value)
{
  QTextCharFormat f;
  f.setFontFamilies({Value.left(31)});
  Change(f);
}

// Weights from DemiBold up count as bold, so a DemiBold run that is read and written back through
// SetStyle becomes plain Bold. An underline is found by its flag or by any underline style, wavy
// and dotted ones included.
TFontStyles TRxTextAttributes::Style() const
{
  const QTextCharFormat f = Format();
  TFontStyles s;
  if (f.fontWeight() >= QFont::DemiBold) s.Include(fsBold);
  if (f.fontItalic()) s.Include(fsItalic);
  if (f.fontUnderline() || f.underlineStyle() != QTextCharFormat::NoUnderline) s.Include(fsUnderline);
  if (f.fontStrikeOut()) s.Include(fsStrikeOut);
  return s;
}

void TRxTextAttributes::SetStyle(TFontStyles Value)
{
  QTextCharFormat f;
  // All four properties are written, the absent styles as normal or false, so that a style missing
  // from Value is really removed from the text.
  f.setFontWeight(Value.Contains(fsBold) ? QFont::Bold : QFont::Normal);
  f.setFontItalic(Value.Contains(fsItalic));
  f.setFontUnderline(Value.Contains(fsUnderline));
  f.setFontStrikeOut(Value.Contains(fsStrikeOut));
  Change(f);
}

// Text without a point size of its own takes the default font's size. The result is rounded, so
// half sizes are not seen by callers.
int TRxTextAttributes::Size() const
{
  const QTextCharFormat f = Format();
  double points = f.fontPointSize();
  if (points <= 0) points = FRichEdit->Document()->defaultFont().pointSizeF();
  return int(std::lround(points));
}

void TRxTextAttributes::SetSize(int Value)
{
  QTextCharFormat f;
  f.setFontPointSize(std::clamp(Value, 1, 1638));
  Change(f);
}

// The size in pixels at 96 per inch: 10 points give 13.33 and so 13. SetHeight goes the other way,
// where 13 pixels are 9.75 points and become 10 again.
int TRxTextAttributes::Height() const
{
  return int(std::lround(Size() * 96.0 / 72.0));
}

void TRxTextAttributes::SetHeight(int Value)
{
  SetSize(int(std::lround(Value * 72.0 / 96.0)));
}

// Only the direction of the shift is stored, as super- or subscript; the amount is taken as a
// third of the font size. At 12 points superscript reads as 4 and subscript as -4, whatever value
// was passed to SetOffset.
int TRxTextAttributes::Offset() const
{
  const QTextCharFormat f = Format();
  return f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? Size() / 3
         : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? -Size() / 3
                                                                    : 0;
}

void TRxTextAttributes::SetOffset(int Value)
{
  SetSubscriptStyle(Value > 0 ? ssSuperscript : Value < 0 ? ssSubscript : ssNoScript);
}

TFontPitch TRxTextAttributes::Pitch() const
{
  // QFontInfo describes the font that is really used, which may differ from the one the format
  // asks for.
  return QFontInfo(Format().font()).fixedPitch() ? fpFixed : fpVariable;
}

void TRxTextAttributes::SetPitch(TFontPitch Value)
{
  QTextCharFormat f;
  f.setFontFixedPitch(Value == fpFixed);
  Change(f);
}

bool TRxTextAttributes::Protected() const
{
  return Format().boolProperty(RxProtectedProperty);
}

// This just marks the characters. IsProtectedRange looks for the mark, and ProtectChange decides
// from it whether an edit may go on.
void TRxTextAttributes::SetProtected(bool Value)
{
  QTextCharFormat f;
  f.setProperty(RxProtectedProperty, Value);
  Change(f);
}

bool TRxTextAttributes::Hidden() const
{
  return Format().boolProperty(RxHiddenProperty);
}

void TRxTextAttributes::SetHidden(bool Value)
{
  QTextCharFormat f;
  f.setProperty(RxHiddenProperty, Value);
  Change(f);
}

bool TRxTextAttributes::Link() const
{
  return Format().isAnchor();
}

// Sets the anchor flag alone; the run gets no address here.
void TRxTextAttributes::SetLink(bool Value)
{
  QTextCharFormat f;
  f.setAnchor(Value);
  Change(f);
}

TSubscriptStyle TRxTextAttributes::SubscriptStyle() const
{
  switch (Format().verticalAlignment()) {
    case QTextCharFormat::AlignSubScript:
      return ssSubscript;
    case QTextCharFormat::AlignSuperScript:
      return ssSuperscript;
    default:
      return ssNoScript;
  }
}

void TRxTextAttributes::SetSubscriptStyle(TSubscriptStyle Value)
{
  QTextCharFormat f;
  f.setVerticalAlignment(Value == ssSubscript     ? QTextCharFormat::AlignSubScript
                         : Value == ssSuperscript ? QTextCharFormat::AlignSuperScript
                                                  : QTextCharFormat::AlignNormal);
  Change(f);
}

// Underline styles without a counterpart, such as dashes, read as solid, and so does a run that
// has the underline flag but no style.
TUnderlineType TRxTextAttributes::UnderlineType() const
{
  const QTextCharFormat f = Format();
  switch (f.underlineStyle()) {
    case QTextCharFormat::SingleUnderline:
      return utSolid;
    case QTextCharFormat::DotLine:
      return utDotted;
    case QTextCharFormat::WaveUnderline:
      return utWave;
    case QTextCharFormat::NoUnderline:
      return f.fontUnderline() ? utSolid : utNone;
    default:
      return utSolid;
  }
}

void TRxTextAttributes::SetUnderlineType(TUnderlineType Value)
{
  QTextCharFormat f;
  switch (Value) {
    case utNone:
      f.setUnderlineStyle(QTextCharFormat::NoUnderline);
      break;
    case utDotted:
      f.setUnderlineStyle(QTextCharFormat::DotLine);
      break;
    case utWave:
      f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
      break;
    default:
      f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
      break;
  }
  Change(f);
}

// The character set is kept as a property of its own beside the font, and ANSI_CHARSET stands in
// where none was stored.
TFontCharset TRxTextAttributes::Charset() const
{
  const QTextCharFormat f = Format();
  return f.hasProperty(RxCharsetProperty) ? f.intProperty(RxCharsetProperty) : TFontCharset(ANSI_CHARSET);
}

void TRxTextAttributes::SetCharset(TFontCharset Value)
{
  QTextCharFormat f;
  f.setProperty(RxCharsetProperty, std::clamp(int(Value), 0, 255));
  Change(f);
}

bool TRxTextAttributes::Disabled() const
{
  return Format().boolProperty(RxDisabledProperty);
}

void TRxTextAttributes::SetDisabled(bool Value)
{
  QTextCharFormat f;
  f.setProperty(RxDisabledProperty, Value);
  Change(f);
}

int TRxTextAttributes::RevAuthorIndex() const
{
  return Format().intProperty(RxRevAuthorProperty);
}

void TRxTextAttributes::SetRevAuthorIndex(int Value)
{
  QTextCharFormat f;
  f.setProperty(RxRevAuthorProperty, std::clamp(Value, 0, 255));
  Change(f);
}

namespace {

// What each consistent attribute compares of a run's format.
std::array<QVariant, 16> RxAttributeValues(const QTextCharFormat& F)
{
  // The array is indexed by the attribute's enum value, so its size has to cover caBold to
  // caRevAuthor. Unset colours become empty variants, which equal each other but differ from an
  // explicit black. Offset and subscript share one source, the vertical alignment, so they are
  // always consistent together.
  std::array<QVariant, 16> v;
  v[caBold] = F.fontWeight() >= QFont::DemiBold;
  v[caColor] = F.foreground().style() == Qt::NoBrush ? QVariant() : QVariant(F.foreground().color().rgba());
  v[caFace] = F.fontFamilies();
  v[caItalic] = F.fontItalic();
  v[caSize] = F.fontPointSize();
  v[caStrikeOut] = F.fontStrikeOut();
  v[caUnderline] = F.fontUnderline() || F.underlineStyle() != QTextCharFormat::NoUnderline;
  v[caProtected] = F.boolProperty(RxProtectedProperty);
  v[caOffset] = int(F.verticalAlignment());
  v[caHidden] = F.boolProperty(RxHiddenProperty);
  v[caLink] = F.isAnchor();
  v[caBackColor] =
      F.background().style() == Qt::NoBrush ? QVariant() : QVariant(F.background().color().rgba());
  v[caDisabled] = F.boolProperty(RxDisabledProperty);
  v[caWeight] = F.fontWeight();
  v[caSubscript] = int(F.verticalAlignment());
  v[caRevAuthor] = F.intProperty(RxRevAuthorProperty);
  return v;
}

}  // namespace

// Tells which attributes are the same throughout the selection or the word under the caret. Every
// run in the range is compared with the first character's values, and one difference drops that
// attribute. With "ab" bold and "c" normal, caBold and caWeight fall out while an equal colour
// stays in. For the default text the set is empty.
TRxConsistentAttributes TRxTextAttributes::ConsistentAttributes() const
{
  TRxConsistentAttributes result;
  if (FType == atDefaultText) return result;
  QTextCursor c = FRichEdit->Cursor();
  if (FType == atWord && !c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
  const auto first = RxAttributeValues(Format());
  std::array<bool, 16> same;
  same.fill(true);
  RxForEachFragment(*FRichEdit->Document(), c.selectionStart(), c.selectionEnd(),
                    [&](const QTextFragment& F) {
                      const auto values = RxAttributeValues(F.charFormat());
                      for (size_t i = 0; i < values.size(); ++i)
                        if (values[i] != first[i]) same[i] = false;
                    });
  for (int i = caBold; i <= caRevAuthor; ++i)
    if (same[size_t(i)]) result.Include(TRxConsistentAttribute(i));
  return result;
}

// A font is turned into one complete format and merged in a single Change. Other text attributes
// are merged as they are, so properties their format does not hold stay untouched here. Any other
// source is left to the base class.
void TRxTextAttributes::Assign(TPersistent* Source)
{
  if (auto* font = dynamic_cast<TFont*>(Source)) {
    QTextCharFormat f;
    f.setFontFamilies({font->Name()});
    // The size is raised to at least 1, since a TFont may hold sizes that Qt does not accept as
    // points.
    f.setFontPointSize(std::max(1, font->Size()));
    const TFontStyles s = font->Style();
    f.setFontWeight(s.Contains(fsBold) ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.Contains(fsItalic));
    f.setFontUnderline(s.Contains(fsUnderline));
    f.setFontStrikeOut(s.Contains(fsStrikeOut));
    f.setFontFixedPitch(font->Pitch() == fpFixed);
    f.setProperty(RxCharsetProperty, std::clamp(int(font->Charset()), 0, 255));
    if (font->Color() == clWindowText || font->Color() == clDefault)
      f.setForeground(QBrush());
    else
      f.setForeground(ColorToQColor(font->Color()));
    Change(f);
    return;
  }
  if (auto* other = dynamic_cast<TRxTextAttributes*>(Source)) {
    Change(other->Format());
    return;
  }
  TPersistent::Assign(Source);
}

void TRxTextAttributes::AssignTo(TPersistent* Dest)
{
  if (auto* font = dynamic_cast<TFont*>(Dest)) {
    font->SetColor(Color());
    font->SetName(Name());
    font->SetStyle(Style());
    font->SetSize(Size());
    font->SetPitch(Pitch());
    font->SetCharset(Charset());
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ---------------------------------------------------------------- TRxParaAttributes

QTextBlockFormat TRxParaAttributes::Format() const
{
  return FRichEdit->Cursor().blockFormat();
}

// Runs Apply on each paragraph the selection touches, each with its own format, so that settings
// Apply does not mention survive. The paragraph holding the selection's end is included even when
// the selection stops at its very start: in "ab" and "cd" the range 0 to 3 changes both. Without a
// selection it is the caret's paragraph.
void TRxParaAttributes::Change(const std::function<void(QTextBlockFormat&)>& Apply)
{
  QTextCursor c = FRichEdit->Cursor();
  const QTextBlock last = FRichEdit->Document()->findBlock(c.selectionEnd());
  for (QTextBlock b = FRichEdit->Document()->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
    QTextCursor bc(b);
    QTextBlockFormat f = b.blockFormat();
    Apply(f);
    bc.setBlockFormat(f);
    if (b == last) break;
  }
}

TParaAlignment TRxParaAttributes::Alignment() const
{
  const Qt::Alignment a = Format().alignment() & Qt::AlignHorizontal_Mask;
  if (a & Qt::AlignHCenter) return paCenter;
  if (a & Qt::AlignJustify) return paJustify;
  if (a & Qt::AlignRight) return paRightJustify;
  return paLeftJustify;
}

void TRxParaAttributes::SetAlignment(TParaAlignment Value)
{
  const Qt::Alignment a = Value == paCenter         ? Qt::AlignHCenter
                          : Value == paRightJustify ? Qt::AlignRight
                          : Value == paJustify      ? Qt::AlignJustify
                                                    : Qt::AlignLeft;
  Change([&](QTextBlockFormat& f) { f.setAlignment(a); });
}

// The first line's place is Qt's left margin plus its text indent. LeftIndent is how far the later
// lines stand from the first, which is the negative text indent. With a margin of 40 and an indent
// of -20 pixels, both read as 15 points.
int TRxParaAttributes::FirstIndent() const
{
  const QTextBlockFormat f = Format();
  return ToPoints(f.leftMargin() + f.textIndent());
}

void TRxParaAttributes::SetFirstIndent(int Value)
{
  Change([&](QTextBlockFormat& f) {
    // Moving the first line has to carry the later lines along, so the margin takes the new place
    // plus the old offset. From margin 40 and indent -20, a value of 30 points (40 pixels) gives
    // margin 60, and the first line stands at 40.
    const double offset = -f.textIndent();
    f.setLeftMargin(ToPixels(Value) + offset);
  });
}

int TRxParaAttributes::LeftIndent() const
{
  return ToPoints(-Format().textIndent());
}

void TRxParaAttributes::SetLeftIndent(int Value)
{
  Change([&](QTextBlockFormat& f) {
    // The first line must stay where it is while the others move, so its place is worked out
    // before either value changes. From margin 40 and indent -20, a value of 30 points gives
    // indent -40 and margin 60, and the first line stays at 20 pixels.
    const double first = f.leftMargin() + f.textIndent();
    f.setTextIndent(-ToPixels(Value));
    f.setLeftMargin(first + ToPixels(Value));
  });
}

int TRxParaAttributes::RightIndent() const
{
  return ToPoints(Format().rightMargin());
}

void TRxParaAttributes::SetRightIndent(int Value)
{
  Change([&](QTextBlockFormat& f) { f.setRightMargin(ToPixels(Value)); });
}

TRxNumbering TRxParaAttributes::Numbering() const
{
  const QTextList* list = FRichEdit->Cursor().currentList();
  return list ? vlxRxListSpec(list->format()).Kind : nsNone;
}

// With nsNone the list membership and the left indent both go. In an existing list the kind
// changes for the list as a whole, so paragraphs outside the selection may change too; otherwise
// the selected paragraphs become a new list.
void TRxParaAttributes::SetNumbering(TRxNumbering Value)
{
  QTextCursor c = FRichEdit->Cursor();
  if (Value == nsNone) {
    RemoveFromList();
    SetLeftIndent(0);
    return;
  }
  if (c.currentList()) {
    ChangeList([&](TRxListSpec& Spec) { Spec.Kind = Value; });
  } else {
    TRxListSpec spec;
    spec.Kind = Value;
    c.createList(vlxRxListFormat(spec));
  }
  // The number or bullet needs room before the text, so a smaller indent is raised to 10 points; a
  // larger one is kept.
  if (LeftIndent() < 10) SetLeftIndent(10);
}

void TRxParaAttributes::RemoveFromList()
{
  const QTextCursor c = FRichEdit->Cursor();
  QTextList* list = c.currentList();
  if (!list) return;
  for (QTextBlock b = FRichEdit->Document()->findBlock(c.selectionStart());
       b.isValid() && b.position() <= c.selectionEnd(); b = b.next())
    list->remove(b);
}

// Reads the list's format as a spec, lets Apply change it and writes the whole format back. The
// change reaches every item of the list at the caret, and without a list nothing happens.
void TRxParaAttributes::ChangeList(const std::function<void(TRxListSpec&)>& Apply)
{
  QTextList* list = FRichEdit->Cursor().currentList();
  if (!list) return;
  TRxListSpec spec = vlxRxListSpec(list->format());
  Apply(spec);
  QTextListFormat f = vlxRxListFormat(spec);
  // The format is built anew from the spec, so the list's nesting indent is copied over from the
  // old one.
  f.setIndent(list->format().indent());
  list->setFormat(f);
}

TRxNumberingStyle TRxParaAttributes::NumberingStyle() const
{
  const QTextList* list = FRichEdit->Cursor().currentList();
  return list ? vlxRxListSpec(list->format()).Style : nsPeriod;
}

void TRxParaAttributes::SetNumberingStyle(TRxNumberingStyle Value)
{
  ChangeList([&](TRxListSpec& Spec) { Spec.Style = Value; });
}

int TRxParaAttributes::NumberingTab() const
{
  const QTextList* list = FRichEdit->Cursor().currentList();
  // The spec holds twips, 20 to a point, so 720 twips read as 36.
  return list ? vlxRxListSpec(list->format()).TabTwips / 20 : 0;
}

void TRxParaAttributes::SetNumberingTab(int Value)
{
  ChangeList([&](TRxListSpec& Spec) { Spec.TabTwips = std::clamp(Value, 0, 1584) * 20; });
}

int TRxParaAttributes::LineSpacing() const
{
  return vlxRxLineSpacing(Format()).Value / 20;
}

// Rule and amount are stored together, so each setter reads the other half from the caret's
// paragraph and writes both to all selected paragraphs. The value is taken times 20, and held
// between 0 and 1584 before that.
void TRxParaAttributes::SetLineSpacing(int Value)
{
  SetSpacing(TRxLineSpacing{LineSpacingRule(), std::clamp(Value, 0, 1584) * 20});
}

TLineSpacingRule TRxParaAttributes::LineSpacingRule() const
{
  return vlxRxLineSpacing(Format()).Rule;
}

void TRxParaAttributes::SetLineSpacingRule(TLineSpacingRule Value)
{
  SetSpacing(TRxLineSpacing{Value, vlxRxLineSpacing(Format()).Value});
}

void TRxParaAttributes::SetSpacing(const TRxLineSpacing& Value)
{
  Change([&](QTextBlockFormat& f) { vlxRxSetLineSpacing(f, Value); });
}

THeadingStyle TRxParaAttributes::HeadingStyle() const
{
  return Format().headingLevel();
}

void TRxParaAttributes::SetHeadingStyle(THeadingStyle Value)
{
  Change([&](QTextBlockFormat& f) { f.setHeadingLevel(std::clamp(Value, 0, 9)); });
}

// Tells the caret paragraph's role in its table. If another paragraph follows within the cell, it
// is an inner one (tsTableCell). The last paragraph of a cell ends the row when the cell reaches
// the last column, merged columns counted in, and otherwise just the cell.
TParaTableStyle TRxParaAttributes::TableStyle() const
{
  const QTextCursor c = FRichEdit->Cursor();
  const QTextTable* table = c.currentTable();
  if (!table) return tsNone;
  const QTextTableCell cell = table->cellAt(c.position());
  // For a cell with "ab" and "cd" beginning at 10, lastPosition is 15. The first paragraph ends at
  // 10 + 3 = 13, which is within the cell; the second gives 13 + 3 = 16, so it is the cell's last.
  if (c.block().position() + c.block().length() <= cell.lastPosition()) return tsTableCell;
  return cell.column() + cell.columnSpan() >= table->columns() ? tsTableRow : tsTableCellEnd;
}

// Only the step into or out of a table does anything; a change from one table style to another
// leaves the table alone.
void TRxParaAttributes::SetTableStyle(TParaTableStyle Value)
{
  const TParaTableStyle current = TableStyle();
  if (current == Value) return;
  if (current == tsNone)
    MakeTableRow(Value == tsTableCell);
  else if (Value == tsNone)
    LeaveTable(FRichEdit->Cursor().currentTable());
}

// Turns the selected paragraphs into a borderless table of one row: one cell with all of them, or
// a cell for each. Three paragraphs make a 1 by 1 or a 1 by 3 table. Texts and paragraph formats
// are copied first, because the originals are deleted before the table exists.
void TRxParaAttributes::MakeTableRow(bool OneCell)
{
  QTextDocument* doc = FRichEdit->Document();
  const QTextCursor selection = FRichEdit->Cursor();
  const QTextBlock first = doc->findBlock(selection.selectionStart());
  const QTextBlock last = doc->findBlock(selection.selectionEnd());
  std::vector<QTextDocumentFragment> texts;
  std::vector<QTextBlockFormat> formats;
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    // A selection that reaches into a table stays as it is.
    if (QTextCursor(b).currentTable()) return;
    QTextCursor text(b);
    text.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    texts.push_back(text.selection());
    formats.push_back(b.blockFormat());
    if (b == last) break;
  }
  // The last paragraph's mark is left out, so one empty paragraph remains as the place for the
  // table.
  const int from = first.position(), to = last.position() + last.length() - 1;
  QTextCursor edit(doc);
  // All steps from here on form a single undo step, and the guard closes the edit block on every
  // way out.
  edit.beginEditBlock();
  TFinally end([&] { edit.endEditBlock(); });
  edit.setPosition(from);
  edit.setPosition(to, QTextCursor::KeepAnchor);
  edit.removeSelectedText();
  // The table takes the place of the paragraphs: it follows the paragraph
  // before it (no empty one between them), and the paragraph after it
  // follows it without an empty one either.
  if (from > 0 && !QTextCursor(doc->findBlock(from - 1)).currentTable()) edit.deletePreviousChar();
  QTextTableFormat format;
  format.setBorder(0);
  format.setBorderCollapse(true);
  format.setCellSpacing(0);
  // 108 twips at 15 to a pixel make 7.2 pixels.
  format.setCellPadding(108 / 15.0);
  const int columns = OneCell ? 1 : int(texts.size());
  QTextTable* table = edit.insertTable(1, columns, format);
  for (size_t i = 0; i < texts.size(); ++i) {
    // The cell's last position is asked for again in each round, since a shared cell has grown by
    // the paragraph put in before.
    QTextCursor cell = table->cellAt(0, OneCell ? 0 : int(i)).lastCursorPosition();
    if (OneCell && i > 0)
      cell.insertBlock(formats[i]);
    else
      cell.setBlockFormat(formats[i]);
    cell.insertFragment(texts[i]);
  }
  QTextCursor after(doc);
  after.setPosition(table->lastPosition() + 1);
  const QTextBlock next = after.block().next();
  // A length of 1 means the paragraph after the table holds nothing but its mark. It is merged
  // away only when an ordinary paragraph follows; before another table or at the document's end it
  // stays.
  if (after.block().length() == 1 && next.isValid() && !QTextCursor(next).currentTable()) {
    // The formats are copied before the merge, because the joined paragraph keeps those of its
    // first part and the following text would lose its own.
    after.setBlockFormat(next.blockFormat());
    after.setBlockCharFormat(next.charFormat());
    after.deleteChar();
  }
  FRichEdit->SetCursor(table->cellAt(0, 0).firstCursorPosition());
}

// Takes the rows the selection touches out of the table and puts each cell's content into
// paragraphs of its own, row by row and from left to right. The texts are inserted before the rows
// are removed, all in one undo step.
void TRxParaAttributes::LeaveTable(QTextTable* Table)
{
  const QTextCursor selection = FRichEdit->Cursor();
  const int rows = Table->rows();
  // A selection may begin before the table or end behind it, so both ends are first brought within
  // it.
  const int top = Table->cellAt(std::max(selection.selectionStart(), Table->firstPosition())).row();
  const int bottom = Table->cellAt(std::min(selection.selectionEnd(), Table->lastPosition())).row();
  // Rows in the middle would split the table in two, so they are left as they are. In a table of
  // five rows, rows 0 to 2 or 3 to 4 can leave, but rows 1 to 2 cannot.
  if (top < 0 || bottom < top || (top > 0 && bottom < rows - 1)) return;
  std::vector<QTextDocumentFragment> texts;
  for (int row = top; row <= bottom; ++row)
    for (int column = 0; column < Table->columns(); ++column) {
      const QTextTableCell cell = Table->cellAt(row, column);
      if (cell.row() != row || cell.column() != column) continue;  // part of a merged cell
      QTextCursor text = cell.firstCursorPosition();
      text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
      texts.push_back(text.selection());
    }
  QTextCursor edit(FRichEdit->Document());
  edit.beginEditBlock();
  TFinally end([&] { edit.endEditBlock(); });
  // Rows at the table's end go after it, rows at its start before it.
  if (bottom == rows - 1) {
    edit.setPosition(Table->lastPosition() + 1);
    for (const QTextDocumentFragment& text : texts) {
      edit.insertFragment(text);
      edit.insertBlock();
    }
  } else {
    QTextCursor before = Table->cellAt(0, 0).firstCursorPosition();
    before.movePosition(QTextCursor::PreviousBlock);
    edit.setPosition(before.block().position() + before.block().length() - 1);
    for (const QTextDocumentFragment& text : texts) {
      edit.insertBlock();
      edit.insertFragment(text);
    }
  }
  // Taking every row takes the whole table, whose end joins the paragraph
  // before it with the first one taken out: they part again.
  const bool whole = top == 0 && bottom == rows - 1;
  // Read before removeRows, because the table object itself goes when all its rows are removed.
  const int start = Table->firstPosition() - 1;
  Table->removeRows(top, bottom - top + 1);
  if (whole) {
    edit.setPosition(start);
    if (!edit.atBlockStart()) edit.insertBlock();
  }
}

int TRxParaAttributes::SpaceBefore() const
{
  return ToPoints(Format().topMargin());
}

void TRxParaAttributes::SetSpaceBefore(int Value)
{
  Change([&](QTextBlockFormat& f) { f.setTopMargin(ToPixels(Value)); });
}

int TRxParaAttributes::SpaceAfter() const
{
  return ToPoints(Format().bottomMargin());
}

void TRxParaAttributes::SetSpaceAfter(int Value)
{
  Change([&](QTextBlockFormat& f) { f.setBottomMargin(ToPixels(Value)); });
}

int TRxParaAttributes::TabCount() const
{
  return int(Format().tabPositions().size());
}

int TRxParaAttributes::Tab(int Index) const
{
  const QList<QTextOption::Tab> tabs = Format().tabPositions();
  if (Index < 0 || Index >= tabs.size()) return 0;
  return ToPoints(tabs[Index].position);
}

void TRxParaAttributes::SetTab(int Index, int Value)
{
  // Indexes 0 to 31 are taken, others are ignored. Missing stops before the index are filled in at
  // position 0: setting stop 2 to 36 points in a paragraph without tabs gives 0, 0 and 48 pixels.
  if (Index < 0 || Index > 31) return;
  Change([&](QTextBlockFormat& f) {
    QList<QTextOption::Tab> tabs = f.tabPositions();
    while (tabs.size() <= Index)
      tabs.append(QTextOption::Tab(0, QTextOption::LeftTab));
    tabs[Index].position = ToPixels(Value);
    f.setTabPositions(tabs);
  });
}

void TRxParaAttributes::Assign(TPersistent* Source)
{
  if (auto* other = dynamic_cast<TRxParaAttributes*>(Source)) {
    // The format's list is an object of the other document: the paragraphs
    // keep their own place, and take the other's numbering as a list here.
    const QTextBlockFormat source = other->Format();
    Change([&](QTextBlockFormat& f) {
      const int own = f.objectIndex();
      f = source;
      f.setObjectIndex(own);
    });
    const QTextList* theirs = other->FRichEdit->Cursor().currentList();
    const TRxListSpec spec = theirs ? vlxRxListSpec(theirs->format()) : TRxListSpec();
    QTextCursor c = FRichEdit->Cursor();
    // There are three cases: the source has no list, so these paragraphs leave theirs; both have
    // one, so the existing list takes over the source's numbering; or only the source has one, so
    // a new list is made here.
    if (QTextList* mine = c.currentList(); mine && !theirs) {
      RemoveFromList();
    } else if (mine) {
      ChangeList([&](TRxListSpec& Spec) { Spec = spec; });
    } else if (theirs) {
      c.createList(vlxRxListFormat(spec));
    }
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------- TRxRangeGraphic

TRxRangeGraphic::TRxRangeGraphic(TRxCustomRichEdit* AEdit, const TRxFormatRange& ARange)
    : FEdit(AEdit),
      FRange(ARange),
      FWidth(int(std::lround(ARange.RcPage.right() / 15.0))),
      FHeight(int(std::lround(ARange.RcPage.bottom() / 15.0)))
{
}

void TRxRangeGraphic::LoadFromData(const QByteArray&)
{
  throw EInvalidGraphic(QStringLiteral("A format range cannot be read from data"));
}

QByteArray TRxRangeGraphic::SaveToData() const
{
  throw EInvalidGraphic(QStringLiteral("A format range cannot be written as data"));
}

// An image with no width or height cannot be painted on, so each side is at least one pixel. Parts
// the text does not cover stay transparent.
QImage TRxRangeGraphic::ToImage() const
{
  QImage image(std::max(1, FWidth), std::max(1, FHeight), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  Draw(painter, TRect{0, 0, FWidth, FHeight});
  return image;
}

// Scales the page, measured at 96 per inch, to R and lets the control draw the range. FormatRange
// writes into the range it is given, so it gets a copy and the graphic can be drawn again. FNext
// is set here, so the start of the next page is known only after drawing.
void TRxRangeGraphic::Draw(QPainter& Painter, const TRect& R) const
{
  // This comes before the scaling, which divides by the width and the height.
  if (Empty()) return;
  Painter.save();
  Painter.translate(R.Left, R.Top);
  Painter.scale(double(R.Right - R.Left) / FWidth, double(R.Bottom - R.Top) / FHeight);
  // The clip is intersected with the painter's own, so drawing also stays within whatever the
  // caller had set.
  Painter.setClipRect(QRectF(0, 0, FWidth, FHeight), Qt::IntersectClip);
  TRxFormatRange range = FRange;
  FNext = FEdit->FormatRange(range, &Painter);
  Painter.restore();
}

// ---------------------------------------------------------------- find and replace form

// The find dialog, and with a replace text the replace dialog; their texts
// come from the language table.
class TRxCustomRichEdit::TFindForm : public TForm {
 public:
  // Builds either dialog from one layout; the replace form adds a row, which moves the check boxes
  // down from 40 to 68. The control owns the form and keeps it for reuse. UpCB and the replace
  // controls stay null where they are not made.
  TFindForm(TRxCustomRichEdit* AEdit, bool AReplace) : TForm(AEdit), FEdit(AEdit), FReplace(AReplace)
  {
    SetName(AReplace ? QStringLiteral("RxReplaceDialog") : QStringLiteral("RxFindDialog"));
    SetBorderStyle(bsDialog);
    SetCaption(AReplace ? vlxResourceText(QStringLiteral("rxReplace"), QStringLiteral("Replace"))
                        : vlxTextById(109));
    SetClientWidth(470);
    SetClientHeight(AReplace ? 116 : 112);
    vlxPlaceControl<TLabel>(this, this, 8, 11, 108, 17, 301);
    FindE = vlxPlaceControl<TEdit>(this, this, 120, 8, 200, 21);
    FindE->SetName(QStringLiteral("FindE"));
    if (AReplace) {
      vlxPlaceControl<TLabel>(this, this, 8, 39, 108, 17, 303);
      ReplaceE = vlxPlaceControl<TEdit>(this, this, 120, 36, 200, 21);
      ReplaceE->SetName(QStringLiteral("ReplaceE"));
    }
    const int y = AReplace ? 68 : 40;
    WholeWordCB = vlxPlaceControl<TCheckBox>(this, this, 8, y, 312, 17);
    WholeWordCB->SetName(QStringLiteral("WholeWordCB"));
    WholeWordCB->SetCaption(
        vlxResourceText(QStringLiteral("rxWholeWord"), QStringLiteral("Match whole word only")));
    MatchCaseCB = vlxPlaceControl<TCheckBox>(this, this, 8, y + 22, 312, 17, 305);
    MatchCaseCB->SetName(QStringLiteral("MatchCaseCB"));
    // The replace dialog searches down only.
    if (!AReplace) {
      UpCB = vlxPlaceControl<TCheckBox>(this, this, 8, y + 44, 312, 17);
      UpCB->SetName(QStringLiteral("UpCB"));
      UpCB->SetCaption(vlxResourceText(QStringLiteral("rxUp"), QStringLiteral("Up")));
    }
    FindNextB = vlxPlaceControl<TButton>(this, this, 332, 8, 130, 25, 111);
    FindNextB->SetName(QStringLiteral("FindNextB"));
    FindNextB->SetDefault(true);
    FindNextB->SetOnClick(TNotifyEvent(this, &TFindForm::FindClick));
    if (AReplace) {
      ReplaceB = vlxPlaceControl<TButton>(this, this, 332, 36, 130, 25);
      ReplaceB->SetName(QStringLiteral("ReplaceB"));
      ReplaceB->SetCaption(vlxResourceText(QStringLiteral("rxReplace"), QStringLiteral("Replace")));
      ReplaceB->SetOnClick(TNotifyEvent(this, &TFindForm::ReplaceClick));
      ReplaceAllB = vlxPlaceControl<TButton>(this, this, 332, 64, 130, 25);
      ReplaceAllB->SetName(QStringLiteral("ReplaceAllB"));
      ReplaceAllB->SetCaption(vlxResourceText(QStringLiteral("rxReplaceAll"), QStringLiteral("Replace All")));
      ReplaceAllB->SetOnClick(TNotifyEvent(this, &TFindForm::ReplaceAllClick));
    }
    // The mirroring comes after all controls are placed, since it has to move every one of them.
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft) vlxFlipControls({this});
    SetOnClose(TCloseEvent(this, &TFindForm::FormClose));
  }

  TRichSearchTypes Options() const
  {
    TRichSearchTypes o;
    if (WholeWordCB->Checked()) o.Include(stWholeWord);
    if (MatchCaseCB->Checked()) o.Include(stMatchCase);
    // The replace dialog has no Up box, so the pointer is tested before it is used.
    if (UpCB && UpCB->Checked()) o.Include(stBackward);
    return o;
  }

  TEdit* FindE = nullptr;
  TEdit* ReplaceE = nullptr;
  TCheckBox* WholeWordCB = nullptr;
  TCheckBox* MatchCaseCB = nullptr;
  TCheckBox* UpCB = nullptr;
  TButton* FindNextB = nullptr;
  TButton* ReplaceB = nullptr;
  TButton* ReplaceAllB = nullptr;

 private:
  void Remember()
  {
    // An empty search text is not stored, so FindNext keeps working with the last real one.
    if (FindE->Text().isEmpty()) return;
    FEdit->FLastFindText = FindE->Text();
    FEdit->FLastFindOptions = Options();
  }
  void FindClick(TObject*)
  {
    Remember();
    if (FEdit->FindNextMatch(FindE->Text(), Options())) KeepMatchVisible();
  }
  void ReplaceClick(TObject*)
  {
    Remember();
    // ReplaceMatch replaces the selection only if it is a match and then goes to the next one. The
    // first click therefore usually just finds, and the next one replaces what was found.
    FEdit->ReplaceMatch(FindE->Text(), ReplaceE->Text(), Options());
    KeepMatchVisible();
  }
  // A match under the dialog: the dialog moves above it (20 pixels apart)
  // or, with no room there, below it.
  void KeepMatchVisible()
  {
    QWidget* window = Widget();
    QTextEdit* text = FEdit->TextEdit();
    if (!window->isVisible() || !text->isVisible() || !FEdit->Cursor().hasSelection()) return;
    QTextCursor from = FEdit->Cursor(), to = from;
    from.setPosition(from.selectionStart());
    to.setPosition(to.selectionEnd());
    // The caret boxes at both ends of the match are united and moved to screen coordinates, in
    // which the dialog's frame is measured as well.
    const QRect local = text->cursorRect(from).united(text->cursorRect(to));
    const QRect match(text->viewport()->mapToGlobal(local.topLeft()), local.size());
    const QRect frame = window->frameGeometry();
    if (!frame.intersects(match)) return;
    const QScreen* screen = window->screen();
    const int top = screen ? screen->availableGeometry().top() : 0;
    // With the match at 500 and a frame 150 high, the dialog goes to 500 - 20 - 150 = 330. With
    // the match at 100 the result is -70, above a screen that begins at 0, so the dialog goes
    // below instead.
    const int above = match.top() - 20 - frame.height();
    window->move(frame.left(), above >= top ? above : match.bottom() + 20);
  }
  void ReplaceAllClick(TObject*)
  {
    Remember();
    FEdit->ReplaceAll(FindE->Text(), ReplaceE->Text(), Options());
  }
  void FormClose(TObject*, TCloseAction& Action)
  {
    // Closing only hides the form, so the control's pointer to it stays valid and its texts are
    // there the next time.
    Action = caHide;
    if (FEdit->FOnCloseFindDialog) FEdit->FOnCloseFindDialog(FEdit, this);
  }

  TRxCustomRichEdit* FEdit;
  bool FReplace;
};

// ---------------------------------------------------------------- TRxCustomRichEdit

TRxCustomRichEdit::TRxCustomRichEdit(TComponent* AOwner)
    : TCustomEdit(AOwner),
      FLines(std::make_unique<TRichEditStrings>(this)),
      FSelAttributes(std::make_unique<TRxTextAttributes>(this, atSelected)),
      FDefAttributes(std::make_unique<TRxTextAttributes>(this, atDefaultText)),
      FWordAttributes(std::make_unique<TRxTextAttributes>(this, atWord)),
      FParagraph(std::make_unique<TRxParaAttributes>(this))
{
  SetDefaultConverter(nullptr);
  auto* edit = new QTextEdit;
  edit->setAcceptRichText(true);
  // The widget has to be in place first: the document, the signal connections and the setters at
  // the end all reach it through TextEdit.
  SetWidget(edit);
  QTextDocument* doc = edit->document();
  // Qt gives a document a margin by default; without it the text begins at the document's edge.
  doc->setDocumentMargin(0);
  doc->setUndoRedoEnabled(true);
  vlxRegisterRtfObjects(*doc);
  FLayout = std::make_unique<TRxLayoutDocument>(doc);
  QObject::connect(edit, &QTextEdit::textChanged, edit, [this] {
    Guarded([this] {
      // The edit's undo step (when it made one) has its name by now.
      FEditName = unUnknown;
      if (!FLinesUpdating) SetModified(true);
      Change();
    });
  });
  QObject::connect(doc, &QTextDocument::undoCommandAdded, edit,
                   [this] { Guarded([this] { UndoCommandAdded(); }); });
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, edit, [this] {
    // The clipboard deletes the data it held when new data arrives, so the pointer is dropped as
    // soon as it no longer matches. It is compared here, not followed.
    if (QGuiApplication::clipboard()->mimeData() != FClipboardData) FClipboardData = nullptr;
  });
  QObject::connect(edit, &QTextEdit::selectionChanged, edit,
                   [this] { Guarded([this] { SelectionChange(); }); });
  // Moving the caret with no selection raises just this signal, so both are connected; an action
  // that raises both calls the handler twice.
  QObject::connect(edit, &QTextEdit::cursorPositionChanged, edit,
                   [this] { Guarded([this] { SelectionChange(); }); });
  QObject::connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, edit,
                   [this](const QSizeF&) { Guarded([this] { ResizeRequest(); }); });
  SetTabStop(true);
  SetColor(clWindow);
  SetScrollBars(ssBoth);
  SetWordWrap(true);
  SetBounds(0, 0, 185, 89);
}

TRxCustomRichEdit::~TRxCustomRichEdit()
{
  // SaveClipboard calls the user's handler, and an exception must not leave a destructor, so it is
  // passed on to the event error handling here.
  try {
    SaveClipboard();
  } catch (...) {
    HandleEventException(this);
  }
}

void TRxCustomRichEdit::SetDefaultConverter(TConversionClass Value)
{
  FDefaultConverter = Value ? std::move(Value) : [] { return std::make_unique<TConversion>(); };
}

// Puts the selection on the clipboard as RTF, HTML and plain text, so other programs can take what
// they understand. With Cut it then deletes the selection, unless the control is read-only, when
// it just copies. It does not ask ProtectChange; callers that cut have to do so before.
void TRxCustomRichEdit::CopySelection(bool Cut)
{
  QTextCursor c = Cursor();
  if (!c.hasSelection()) return;
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("text/rtf"), vlxWriteRtf(*Document(), c.selectionStart(), c.selectionEnd()));
  const QTextDocumentFragment fragment(c);
  mime->setHtml(fragment.toHtml());
  mime->setText(fragment.toPlainText());
  QGuiApplication::clipboard()->setMimeData(mime);
  // Set after the data is handed over: the clipboard owns it from then on, and the change signal
  // has already cleared the pointer to any earlier data.
  FClipboardData = mime;
  if (Cut && !ReadOnly() && !TextEdit()->isReadOnly()) {
    FEditName = unCut;
    c.removeSelectedText();
    SetCursor(c);
  }
}

void TRxCustomRichEdit::CopyToClipboard()
{
  CopySelection(false);
}

// If the protection refuses the change, nothing is copied either.
void TRxCustomRichEdit::CutToClipboard()
{
  const QTextCursor c = Cursor();
  if (ProtectChange(TMessage{WM_CUT, 0, 0}, c.selectionStart(), c.selectionEnd())) CopySelection(true);
}

void TRxCustomRichEdit::PasteFromClipboard()
{
  const QTextCursor c = Cursor();
  if (ProtectChange(TMessage{WM_PASTE, 0, 0}, c.selectionStart(), c.selectionEnd())) PasteClipboard();
}

// RTF is read by the control's own reader, and anything else is left to QTextEdit. The protection
// is not checked here, so callers ask ProtectChange first.
void TRxCustomRichEdit::PasteClipboard()
{
  if (!CanPaste()) return;
  const QByteArray rtf = RxClipboardRtf();
  FEditName = unPaste;
  if (!rtf.isEmpty())
    PasteRtf(rtf, false);
  else
    TextEdit()->paste();
}

// The edit block makes the whole insertion one undo step, and FEditName gives that step its name
// when the document reports it.
void TRxCustomRichEdit::PasteRtf(const QByteArray& Rtf, bool WithoutObjects)
{
  QTextCursor c = Cursor();
  FEditName = unPaste;
  c.beginEditBlock();
  TFinally end([&] { c.endEditBlock(); });
  vlxReadRtf(WithoutObjects ? RxRtfWithoutObjects(Rtf) : Rtf, c);
  SetCursor(c);
}

void TRxCustomRichEdit::PasteText(const QString& Text)
{
  QTextCursor c = Cursor();
  QString text = Text;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  FEditName = unPaste;
  c.insertText(text);
  SetCursor(c);
}

namespace {

// The formats of the paste-special dialog, in its order.
enum TRxPasteFormat { pfRichText, pfRichTextWithoutObjects, pfText };

// The paste-special dialog: the formats offered (by their clipboard
// names) and OK and Cancel; a double click on a format is OK.
class TRxPasteSpecialForm : public TForm {
 public:
  explicit TRxPasteSpecialForm(const std::vector<std::pair<TRxPasteFormat, QString>>& Entries)
      : TForm(nullptr)
  {
    SetName(QStringLiteral("RxPasteSpecialDialog"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption(vlxResourceText(QStringLiteral("rxPasteSpecial"), QStringLiteral("Paste Special")));
    SetClientWidth(380);
    SetClientHeight(132);
    auto* as = vlxPlaceControl<TLabel>(this, this, 8, 8, 262, 17);
    as->SetCaption(vlxResourceText(QStringLiteral("rxPasteAs"), QStringLiteral("As:")));
    FormatsLB = vlxPlaceControl<TListBox>(this, this, 8, 28, 262, 96);
    FormatsLB->SetName(QStringLiteral("FormatsLB"));
    // The list shows the entries in the order given, and PasteSpecialDialog uses the chosen index
    // to look into the same vector. Sorting the list box would break that link.
    for (const auto& entry : Entries)
      FormatsLB->Items()->Add(entry.second);
    FormatsLB->SetItemIndex(0);
    FormatsLB->SetOnDblClick(TNotifyEvent(this, &TRxPasteSpecialForm::FormatDblClick));
    auto* ok = vlxPlaceControl<TButton>(this, this, 282, 28, 90, 25, 1);
    ok->SetName(QStringLiteral("OkB"));
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = vlxPlaceControl<TButton>(this, this, 282, 60, 90, 25, 2);
    cancel->SetName(QStringLiteral("CancelB"));
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
  }
  TListBox* FormatsLB;

 private:
  void FormatDblClick(TObject*) { SetModalResult(mrOk); }
};

}  // namespace

// Returns false when there is nothing to paste or the dialog is cancelled. A paste the protection
// refuses still returns true, since the user did confirm the dialog.
bool TRxCustomRichEdit::PasteSpecialDialog()
{
  if (!CanPaste()) return false;
  const QByteArray rtf = RxClipboardRtf();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  // RTF and text are both fetched before the dialog opens, so the paste uses what was offered even
  // if the clipboard changes meanwhile.
  const QString text = mime && mime->hasText() ? mime->text() : QString();
  std::vector<std::pair<TRxPasteFormat, QString>> entries;
  if (!rtf.isEmpty()) {
    entries.emplace_back(pfRichText, QStringLiteral("Rich Text Format"));
    entries.emplace_back(pfRichTextWithoutObjects, QStringLiteral("Rich Text Format Without Objects"));
  }
  if (!text.isEmpty()) entries.emplace_back(pfText, QStringLiteral("Unformatted text"));
  if (entries.empty()) return false;

  auto* form = new TRxPasteSpecialForm(entries);
  TFinally free([&] {
    FPasteForm = nullptr;
    form->Free();
  });
  // The form is reachable through FPasteForm only while it is shown; the guard clears the pointer
  // before it frees the form.
  FPasteForm = form;
  if (form->ShowModal() != mrOk || form->FormatsLB->ItemIndex() < 0) return false;
  const TRxPasteFormat chosen = entries[size_t(form->FormatsLB->ItemIndex())].first;
  const QTextCursor c = Cursor();
  if (!ProtectChange(TMessage{WM_PASTE, 0, 0}, c.selectionStart(), c.selectionEnd())) return true;
  if (chosen == pfText)
    PasteText(text);
  else
    PasteRtf(rtf, chosen == pfRichTextWithoutObjects);
  return true;
}

// On destruction the handler decides whether data copied from this control stays on the clipboard.
// It is asked only while the clipboard still holds exactly that data. It gets the objects and the
// characters apart: "ab" with one object has a length of 3 and gives 1 and 2.
void TRxCustomRichEdit::SaveClipboard()
{
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!FClipboardData || !FOnSaveClipboard || clipboard->mimeData() != FClipboardData) return;
  const QString text = FClipboardData->text();
  const int objects = int(text.count(QChar::ObjectReplacementCharacter));
  bool save = true;
  FOnSaveClipboard(this, objects, int(text.size()) - objects, save);
  if (!save) clipboard->clear();
}

QTextEdit* TRxCustomRichEdit::TextEdit() const
{
  return static_cast<QTextEdit*>(Widget());
}

QTextDocument* TRxCustomRichEdit::Document() const
{
  return TextEdit()->document();
}

QTextCursor TRxCustomRichEdit::Cursor() const
{
  return TextEdit()->textCursor();
}

void TRxCustomRichEdit::SetCursor(const QTextCursor& Cursor)
{
  TextEdit()->setTextCursor(Cursor);
}

QString TRxCustomRichEdit::GetText() const
{
  return vlxRichPlainText(*Document());
}

void TRxCustomRichEdit::ApplyText(const QString& Value)
{
  FLines->SetTextStr(Value);
}

void TRxCustomRichEdit::ApplyReadOnly()
{
  TextEdit()->setReadOnly(ReadOnly());
}

void TRxCustomRichEdit::ApplyMaxLength() {}

bool TRxCustomRichEdit::WantsKey(int VirtualKey) const
{
  // The Return key belongs to the text only when FWantReturns is set; other keys follow the base
  // class.
  if (VirtualKey == VK_RETURN) return FWantReturns;
  return TCustomEdit::WantsKey(VirtualKey);
}

// The flag keeps the change from setting Modified, which is then reset explicitly, so an emptied
// control counts as unmodified.
void TRxCustomRichEdit::Clear()
{
  const bool old = FLinesUpdating;
  FLinesUpdating = true;
  Document()->clear();
  vlxRegisterRtfObjects(*Document());
  FLinesUpdating = old;
  SetModified(false);
}

// Qt counts the last paragraph's mark as a character, so an empty document has one. Without it the
// result is also the last valid caret position. Every other paragraph break counts as one
// character.
int TRxCustomRichEdit::GetTextLen() const
{
  return Document()->characterCount() - 1;
}

// The selection runs from StartPos to EndPos, with the caret at EndPos. Both are held within the
// text, and a negative EndPos means the text's end, so (0, -1) selects everything.
void TRxCustomRichEdit::SetSelection(int StartPos, int EndPos, bool ScrollCaret)
{
  const int len = GetTextLen();
  QTextCursor c(Document());
  if (StartPos < 0) {
    // (-1, -1) removes the selection, keeping the caret.
    c = Cursor();
    c.clearSelection();
  } else {
    c.setPosition(std::clamp(StartPos, 0, len));
    c.setPosition(EndPos < 0 ? len : std::clamp(EndPos, 0, len), QTextCursor::KeepAnchor);
  }
  SetCursor(c);
  if (ScrollCaret) TextEdit()->ensureCursorVisible();
}

int TRxCustomRichEdit::SelStart() const
{
  return Cursor().selectionStart();
}

void TRxCustomRichEdit::SetSelStart(int Value)
{
  SetSelection(Value, Value, false);
}

int TRxCustomRichEdit::SelLength() const
{
  const QTextCursor c = Cursor();
  return c.selectionEnd() - c.selectionStart();
}

void TRxCustomRichEdit::SetSelLength(int Value)
{
  const int start = SelStart();
  SetSelection(start, start + Value, true);
}

QString TRxCustomRichEdit::GetTextRange(int StartPos, int EndPos) const
{
  QTextCursor c(Document());
  const int len = GetTextLen();
  c.setPosition(std::clamp(StartPos, 0, len));
  c.setPosition(std::clamp(EndPos, 0, len), QTextCursor::KeepAnchor);
  QString text = c.selectedText();
  // A paragraph break becomes one CR and not CRLF, so the text has as many characters as the range
  // and offsets in it match document positions.
  text.replace(QChar::ParagraphSeparator, u'\r');
  return text;
}

int TRxCustomRichEdit::LineFromChar(int CharIndex) const
{
  if (CharIndex < 0) CharIndex = Cursor().position();
  const std::vector<int> starts = LineStarts(*Document());
  const auto it = std::upper_bound(starts.begin(), starts.end(), CharIndex);
  return std::max(0, int(it - starts.begin()) - 1);
}

// A negative number means the caret's line; a number beyond the last line gives -1.
int TRxCustomRichEdit::GetLineIndex(int LineNo) const
{
  const std::vector<int> starts = LineStarts(*Document());
  if (LineNo < 0) LineNo = LineFromChar(-1);
  if (LineNo >= int(starts.size())) return -1;
  return starts[size_t(LineNo)];
}

int TRxCustomRichEdit::GetLineLength(int CharIndex) const
{
  const std::vector<int> starts = LineStarts(*Document());
  const int line = LineFromChar(CharIndex);
  const int start = starts[size_t(line)];
  const QTextBlock block = Document()->findBlock(start);
  int end = block.position() + block.length() - 1;
  // The line ends where the next one begins if both are in the same paragraph, else at the
  // paragraph's end. "hello world" wrapped before "world" has starts 0 and 6 and ends at 11: the
  // first line is 6 long, its space included, the second 5.
  if (line + 1 < int(starts.size()) && starts[size_t(line) + 1] <= end) end = starts[size_t(line) + 1];
  return end - start;
}

TCharRange TRxCustomRichEdit::GetSelection() const
{
  const QTextCursor c = Cursor();
  return TCharRange{c.selectionStart(), c.selectionEnd()};
}

// One place in the buffer is kept for the closing zero, which the result does not count: "hello"
// in a buffer of 4 gives "hel" and 3.
int TRxCustomRichEdit::GetSelTextBuf(char16_t* Buffer, int BufSize) const
{
  if (!Buffer || BufSize <= 0) return 0;
  const QString text = SelText();
  const int count = std::min(int(text.size()), BufSize - 1);
  std::copy_n(text.utf16(), count, Buffer);
  Buffer[count] = 0;
  return count;
}

TRichSelectionType TRxCustomRichEdit::SelectionType() const
{
  TRichSelectionType type;
  const QTextCursor c = Cursor();
  int objects = 0;
  RxForEachFragment(*Document(), c.selectionStart(), c.selectionEnd(), [&](const QTextFragment& F) {
    const QTextCharFormat f = F.charFormat();
    if (f.objectType() == RxOleObjectType || f.isImageFormat())
      objects +=
          std::min(F.position() + F.length(), c.selectionEnd()) - std::max(F.position(), c.selectionStart());
  });
  const int chars = c.selectionEnd() - c.selectionStart() - objects;
  if (chars > 0) type.Include(stText);
  if (chars > 1) type.Include(stMultiChar);
  if (objects > 0) type.Include(stObject);
  if (objects > 1) type.Include(stMultiObject);
  return type;
}

QString TRxCustomRichEdit::SelText() const
{
  const QTextCursor c = Cursor();
  return GetTextRange(c.selectionStart(), c.selectionEnd());
}

void TRxCustomRichEdit::SetSelText(const QString& Value)
{
  QTextCursor c = Cursor();
  if (!ProtectChange(TMessage{EM_REPLACESEL, 0, 0}, c.selectionStart(), c.selectionEnd())) return;
  QString text = Value;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(u'\r', u'\n');
  c.insertText(text);
  // The inserted text is left selected, as a replaced selection is.
  c.setPosition(c.position() - int(text.size()), QTextCursor::KeepAnchor);
  SetCursor(c);
}

bool TRxCustomRichEdit::IsProtectedRange(int StartPos, int EndPos) const
{
  const QTextDocument* doc = Document();
  const int len = GetTextLen();
  const int from = std::clamp(std::min(StartPos, EndPos), 0, len);
  const int to = std::clamp(std::max(StartPos, EndPos), 0, len);
  // The format of the character at Pos (the one after the position).
  const auto isProtected = [&](int Pos) {
    QTextCursor c(const_cast<QTextDocument*>(doc));
    c.setPosition(Pos + 1);
    return c.charFormat().boolProperty(RxProtectedProperty);
  };
  // At a bare caret position the text counts as protected only with protected characters on both
  // sides, so typing at the edge of a protected run is allowed. With characters 3 to 6 protected,
  // position 3 is free and position 4 is not.
  if (from == to) return from > 0 && from < len && isProtected(from - 1) && isProtected(from);
  bool found = false;
  RxForEachFragment(*doc, from, to, [&](const QTextFragment& F) {
    found = found || F.charFormat().boolProperty(RxProtectedProperty);
  });
  return found;
}

// Text without protection may always change. Otherwise a handler decides, the extended one taking
// precedence over the simple one, and without a handler or its consent the answer is no.
bool TRxCustomRichEdit::ProtectChange(const TMessage& Message, int StartPos, int EndPos)
{
  if (!IsProtectedRange(StartPos, EndPos)) return true;
  bool allow = false;
  if (FOnProtectChangeEx)
    FOnProtectChangeEx(this, Message, StartPos, EndPos, allow);
  else if (FOnProtectChange)
    FOnProtectChange(this, StartPos, EndPos, allow);
  return allow;
}

// Works out, before Qt handles the key, which message it stands for and which range it would
// change. It returns false when the key changes nothing, for example Cut without a selection or
// Delete at the document's end. The cursor is a copy, so trying a move on it leaves the caret
// alone.
bool TRxCustomRichEdit::KeyChange(const QKeyEvent& Event, TMessage& Message, int& StartPos, int& EndPos) const
{
  QTextCursor c = Cursor();
  StartPos = c.selectionStart();
  EndPos = c.selectionEnd();
  const bool selection = c.hasSelection();
  if (Event.matches(QKeySequence::Paste)) {
    Message = TMessage{WM_PASTE, 0, 0};
    return true;
  }
  if (Event.matches(QKeySequence::Cut)) {
    Message = TMessage{WM_CUT, 0, 0};
    return selection;
  }
  // Deleting keys take the selection, else the character or word beside
  // the caret.
  const auto deleting = [&](QTextCursor::MoveOperation Move, int VirtualKey) {
    Message = TMessage{WM_KEYDOWN, quintptr(VirtualKey), 0};
    if (!selection) {
      c.movePosition(Move, QTextCursor::KeepAnchor);
      StartPos = c.selectionStart();
      EndPos = c.selectionEnd();
    }
    return StartPos != EndPos;
  };
  // The word and line deletions are tested before the plain keys, because the test for Backspace
  // looks at the key alone and would also catch Ctrl+Backspace.
  if (Event.matches(QKeySequence::DeleteStartOfWord)) return deleting(QTextCursor::PreviousWord, VK_BACK);
  if (Event.matches(QKeySequence::DeleteEndOfWord)) return deleting(QTextCursor::NextWord, VK_DELETE);
  if (Event.matches(QKeySequence::DeleteEndOfLine)) return deleting(QTextCursor::EndOfLine, VK_DELETE);
  if (Event.key() == Qt::Key_Backspace) return deleting(QTextCursor::PreviousCharacter, VK_BACK);
  if (Event.matches(QKeySequence::Delete) || Event.key() == Qt::Key_Delete)
    return deleting(QTextCursor::NextCharacter, VK_DELETE);
  if (Event.key() == Qt::Key_Return || Event.key() == Qt::Key_Enter) {
    Message = TMessage{WM_CHAR, quintptr(13), 0};
    return true;
  }
  const QString text = Event.text();
  if (text.isEmpty() || Event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  for (QChar ch : text)
    if (!ch.isPrint() && ch != u'\t') return false;
  Message = TMessage{WM_CHAR, quintptr(text.at(0).unicode()), 0};
  return true;
}

// Sees the widget's events before QTextEdit does. Returning true ends the event here, which is how
// a refused change is kept from the document; all that is let through goes on to the base class.
bool TRxCustomRichEdit::WidgetEvent(QWidget* Source, QEvent* Event)
{
  const bool editable = !ReadOnly() && !TextEdit()->isReadOnly();
  switch (Event->type()) {
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(Event);
      if (key->matches(QKeySequence::Copy)) {
        CopySelection(false);
        return true;
      }
      TMessage message;
      int start = 0, end = 0;
      if (editable && KeyChange(*key, message, start, end)) {
        // Cut and paste are carried out here and not by QTextEdit, so that the RTF forms and the
        // undo names apply. Other permitted keys only get their undo name here, as the widget
        // makes the change itself afterwards.
        if (!ProtectChange(message, start, end)) return true;
        if (message.Msg == WM_CUT) {
          CopySelection(true);
          return true;
        }
        if (message.Msg == WM_PASTE) {
          PasteClipboard();
          return true;
        }
        FEditName = message.Msg == WM_CHAR      ? unTyping
                    : message.Msg == WM_KEYDOWN ? unDelete
                    : message.Msg == WM_PASTE   ? unPaste
                                                : unUnknown;
      }
      break;
    }
    case QEvent::InputMethod: {
      const auto* im = static_cast<QInputMethodEvent*>(Event);
      const QTextCursor c = Cursor();
      // Only the committed text changes the document; the preview shown while composing has no
      // commit string and passes unasked.
      if (editable && !im->commitString().isEmpty()) {
        if (!ProtectChange(TMessage{WM_IME_CHAR, quintptr(im->commitString().at(0).unicode()), 0},
                           c.selectionStart(), c.selectionEnd()))
          return true;
        FEditName = unTyping;
      }
      break;
    }
    case QEvent::Drop: {
      // The drop lands at the point under the mouse; a move within the
      // control takes the dragged selection away too.
      auto* drop = static_cast<QDropEvent*>(Event);
      if (!editable || Source != TextEdit()->viewport()) break;
      const int at = TextEdit()->cursorForPosition(drop->position().toPoint()).position();
      const QTextCursor c = Cursor();
      const bool moving = drop->source() == TextEdit()->viewport() && drop->dropAction() == Qt::MoveAction;
      if (ProtectChange(TMessage{WM_PASTE, 0, 0}, at, at) &&
          (!moving || ProtectChange(TMessage{WM_CUT, 0, 0}, c.selectionStart(), c.selectionEnd()))) {
        FEditName = unDragDrop;
        break;
      }
      drop->ignore();
      return true;
    }
    case QEvent::ContextMenu: {
      if (Source != TextEdit()->viewport() && Source != TextEdit()) break;
      const auto* menu = static_cast<QContextMenuEvent*>(Event);
      ShowContextMenu(menu->pos(), menu->globalPos());
      return true;
    }
    default:
      break;
  }
  return TCustomEdit::WidgetEvent(Source, Event);
}

// The standard editing menu of the text, its Cut, Paste and Delete asking
// ProtectChange first.
void TRxCustomRichEdit::ShowContextMenu(const QPoint& Local, const QPoint& Global)
{
  std::unique_ptr<QMenu> menu(TextEdit()->createStandardContextMenu(Local));
  const struct {
    const char* Name;
    quint32 Msg;
    std::function<void()> Run;
  } guarded[] = {{"edit-cut", WM_CUT, [this] { CopySelection(true); }},
                 {"edit-paste", WM_PASTE, [this] { PasteClipboard(); }},
                 {"edit-delete", WM_CLEAR, [this] {
                    FEditName = unDelete;
                    QTextCursor c = Cursor();
                    c.removeSelectedText();
                    SetCursor(c);
                  }}};
  for (QAction* action : menu->actions())
    if (action->objectName() == QLatin1String("edit-copy")) {
      // Qt's own action is disconnected first, or one click would run both. Copy is replaced as
      // well, so that it also offers RTF and is remembered for SaveClipboard, but it changes
      // nothing and asks for no permission.
      QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
      QObject::connect(action, &QAction::triggered, TextEdit(),
                       [this] { Guarded([this] { CopySelection(false); }); });
    }
  for (QAction* action : menu->actions())
    for (const auto& g : guarded) {
      if (action->objectName() != QLatin1String(g.Name)) continue;
      QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
      QObject::connect(action, &QAction::triggered, TextEdit(), [this, msg = g.Msg, run = g.Run] {
        Guarded([&] {
          // The selection is read when the action runs, not when the menu is built.
          const QTextCursor c = Cursor();
          if (ProtectChange(TMessage{msg, 0, 0}, c.selectionStart(), c.selectionEnd())) run();
        });
      });
    }
  menu->exec(Global);
}

// Works on a copy of the cursor, so the control's selection is kept.
QString TRxCustomRichEdit::WordAtCursor() const
{
  QTextCursor c = Cursor();
  c.clearSelection();
  c.select(QTextCursor::WordUnderCursor);
  return c.selectedText().trimmed();
}

// Searches within Length characters of StartPos, upwards from it with stBackward, and returns the
// start of the match or -1. The match has to lie wholly within the range. The control's selection
// moves only with stSetSelection.
int TRxCustomRichEdit::FindText(const QString& SearchStr, int StartPos, int Length, TRichSearchTypes Options)
{
  if (SearchStr.isEmpty()) return -1;
  QTextDocument::FindFlags flags;
  if (Options.Contains(stWholeWord)) flags |= QTextDocument::FindWholeWords;
  if (Options.Contains(stMatchCase)) flags |= QTextDocument::FindCaseSensitively;
  const bool backward = Options.Contains(stBackward);
  if (backward) flags |= QTextDocument::FindBackward;
  const int len = GetTextLen();
  // From 10 with length 20 the range is 10 to 30 going forward, and -10 to 10, held to 0 to 10,
  // going backward. The sign of Length does not matter.
  const int lo = std::clamp(backward ? StartPos - std::abs(Length) : StartPos, 0, len);
  const int hi = std::clamp(backward ? StartPos : StartPos + std::abs(Length), 0, len);
  const QTextCursor found = Document()->find(SearchStr, backward ? hi : lo, flags);
  if (found.isNull() || found.selectionStart() < lo || found.selectionEnd() > hi) return -1;
  if (Options.Contains(stSetSelection)) SetSelection(found.selectionStart(), found.selectionEnd(), true);
  return found.selectionStart();
}

// X is the column within the wrapped line and Y the line, both from 0: with lines starting at 0
// and 6, position 8 gives (2, 1).
TPoint TRxCustomRichEdit::GetCaretPos() const
{
  const int pos = Cursor().position();
  const int line = LineFromChar(pos);
  return TPoint{pos - GetLineIndex(line), line};
}

TPoint TRxCustomRichEdit::GetCharPos(int CharIndex) const
{
  QTextDocument* doc = Document();
  const int pos = std::clamp(CharIndex, 0, GetTextLen());
  const QTextBlock block = doc->findBlock(pos);
  doc->documentLayout()->documentSize();  // lays the document out
  const QRectF box = doc->documentLayout()->blockBoundingRect(block);
  const QTextLine line = block.layout()->lineForTextPosition(pos - block.position());
  QPointF at = box.topLeft();
  if (line.isValid()) at += QPointF(line.cursorToX(pos - block.position()), line.y());
  // The layout knows nothing of scrolling, so the scroll offsets are taken off before the point is
  // carried from the viewport to the control.
  at -= QPointF(TextEdit()->horizontalScrollBar()->value(), TextEdit()->verticalScrollBar()->value());
  const QPoint client = TextEdit()->viewport()->mapTo(TextEdit(), at.toPoint());
  return TPoint{client.x(), client.y()};
}

// Starts behind the selection, or before it when going up, so the match already selected is not
// found again. A selection from 5 to 8 in 100 characters searches 8 to 100 or 0 to 5. The search
// does not wrap round, and a failed one leaves the selection and calls the handler.
bool TRxCustomRichEdit::FindNextMatch(const QString& SearchStr, TRichSearchTypes Options)
{
  const QTextCursor c = Cursor();
  const bool backward = Options.Contains(stBackward);
  const int start = backward ? c.selectionStart() : c.selectionEnd();
  const int length = backward ? start : GetTextLen() - start;
  Options.Include(stSetSelection);
  if (FindText(SearchStr, start, length, Options) >= 0) return true;
  if (FOnTextNotFound) FOnTextNotFound(this, SearchStr);
  return false;
}

// Replaces the selection only if its text equals the search text, with or without case as the
// options say, and then looks for the next match in any case. The result tells whether something
// was replaced, not whether another match exists.
bool TRxCustomRichEdit::ReplaceMatch(const QString& SearchStr, const QString& ReplaceStr,
                                     TRichSearchTypes Options)
{
  QTextCursor c = Cursor();
  const Qt::CaseSensitivity cs = Options.Contains(stMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  bool replaced = false;
  if (c.hasSelection() && QString::compare(c.selectedText(), SearchStr, cs) == 0) {
    c.insertText(ReplaceStr);
    SetCursor(c);
    replaced = true;
  }
  FindNextMatch(SearchStr, Options);
  return replaced;
}

// Replaces all matches from the start of the text, whatever the caret or the direction option, as
// one undo step. The events are silenced during the loop and raised once afterwards.
int TRxCustomRichEdit::ReplaceAll(const QString& SearchStr, const QString& ReplaceStr,
                                  TRichSearchTypes Options)
{
  Options.Exclude(stBackward);
  int count = 0;
  {
    const TNotifyEvent change = OnChange();
    const TNotifyEvent select = FOnSelChange;
    const TRichEditFindErrorEvent notFound = FOnTextNotFound;
    TFinally restore([&] {
      SetOnChange(change);
      FOnSelChange = select;
      FOnTextNotFound = notFound;
    });
    SetOnChange(TNotifyEvent());
    FOnSelChange = TNotifyEvent();
    FOnTextNotFound = TRichEditFindErrorEvent();
    QTextCursor edit(Document());
    edit.beginEditBlock();
    int from = 0;
    Options.Include(stSetSelection);
    while (FindText(SearchStr, from, GetTextLen() - from, Options) >= 0) {
      QTextCursor c = Cursor();
      c.insertText(ReplaceStr);
      // The search goes on behind the replacement, so replacing "a" by "aa" ends and does not
      // treat its own output again.
      from = c.position();
      SetCursor(c);
      ++count;
    }
    // Closing the block makes the document report its change, so it happens while the handlers are
    // still off; the inner scope then puts them back before the single Change below.
    edit.endEditBlock();
  }
  if (count > 0) {
    Change();
    if (FOnSelChange) FOnSelChange(this);
  } else if (FOnTextNotFound) {
    FOnTextNotFound(this, SearchStr);
  }
  return count;
}

void TRxCustomRichEdit::FindDialog(const QString& SearchStr)
{
  // The form is made on first use and then reused. An empty search text takes over what stands in
  // the replace dialog, if that was ever opened.
  if (!FFindForm) FFindForm = new TFindForm(this, false);
  auto* form = static_cast<TFindForm*>(FFindForm);
  if (SearchStr.isEmpty() && FReplaceForm)
    form->FindE->SetText(static_cast<TFindForm*>(FReplaceForm)->FindE->Text());
  else
    form->FindE->SetText(SearchStr);
  form->Show();
}

void TRxCustomRichEdit::ReplaceDialog(const QString& SearchStr, const QString& ReplaceStr)
{
  if (!FReplaceForm) FReplaceForm = new TFindForm(this, true);
  auto* form = static_cast<TFindForm*>(FReplaceForm);
  if (SearchStr.isEmpty() && FFindForm)
    form->FindE->SetText(static_cast<TFindForm*>(FFindForm)->FindE->Text());
  else
    form->FindE->SetText(SearchStr);
  form->ReplaceE->SetText(ReplaceStr);
  form->Show();
}

bool TRxCustomRichEdit::CanFindNext() const
{
  return !FLastFindText.isEmpty();
}

// Repeats the last search made from either dialog, with the options it had then.
bool TRxCustomRichEdit::FindNext()
{
  if (!CanFindNext()) return false;
  return FindNextMatch(FLastFindText, FLastFindOptions);
}

int TRxCustomRichEdit::FormatRange(TRxFormatRange& Range, QPainter* Painter)
{
  // The document laid out: a copy of the control's own (positions map
  // between them), whose width is set only when it changes, since setting
  // one lays the whole document out again; page after page of one width
  // is laid out once.
  QTextDocument* doc = FLayout->Document();
  const int length = FLayout->ToLayout(GetTextLen());
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  const auto setWidth = [doc](double Width) {
    if (doc->textWidth() != Width) doc->setTextWidth(Width);
  };
  const auto toDevice = [](int Twips) { return Twips / 15.0; };
  const auto toTwips = [](double Device) { return int(std::lround(Device * 15)); };
  // Ranges come in twips, 1440 per inch, and the layout works at 96 per inch, which makes 15 twips
  // a pixel.
  setWidth(toDevice(Range.Rc.width()));
  const double available = toDevice(Range.Rc.height());
  const int sourceFirst = std::clamp(Range.CpMin, 0, GetTextLen());
  const int first = FLayout->ToLayout(sourceFirst);
  const int last =
      Range.CpMax < 0 ? length : FLayout->ToLayout(std::clamp(Range.CpMax, sourceFirst, GetTextLen()));

  // The top of the line that holds the first character.
  double top = -1, used = 0;
  int cut = last;
  bool done = false;
  for (QTextBlock block = doc->findBlock(first); block.isValid() && !done; block = block.next()) {
    const QRectF box = layout->blockBoundingRect(block);
    QTextLayout* tl = block.layout();
    const int lines = tl ? tl->lineCount() : 0;
    for (int i = 0; i < lines; ++i) {
      const QTextLine line = tl->lineAt(i);
      const int start = block.position() + line.textStart();
      const int end = start + line.textLength();
      // The first paragraph may begin before the range, so its lines that end at or before the
      // first character are passed over. An empty line at the very start of the range is kept, and
      // so is a paragraph's last line.
      if (end <= first && !(end == first && start == first) && i + 1 < lines) continue;
      if (start >= last && start > first) {
        cut = start;
        done = true;
        break;
      }
      const double lineTop = box.top() + line.y();
      double bottom = lineTop + line.height();
      // The last line of a paragraph reaches to the bottom of the paragraph's box, so whatever the
      // box holds below the text counts towards the page height.
      if (i + 1 == lines) bottom = box.bottom();
      if (top < 0) top = lineTop;
      // The page ends before the first line that no longer fits whole, and that line's start
      // becomes the result, from which the next page goes on.
      if (bottom - top > available && used > 0) {
        cut = start;
        done = true;
        break;
      }
      if (bottom - top > available) {
        // Not even the first line fits.
        cut = start;
        done = true;
        break;
      }
      used = bottom - top;
    }
  }
  if (top < 0) top = 0;
  if (Painter && used > 0) {
    Painter->save();
    Painter->translate(toDevice(Range.Rc.left()), toDevice(Range.Rc.top()));
    // Shifts the layout up so that the range's first line lands at the top of the target
    // rectangle.
    Painter->translate(0, -top);
    QAbstractTextDocumentLayout::PaintContext context;
    // Only the lines of the range are drawn: a line that only touches the
    // range's edges stays out (a PDF would keep its text under the clip).
    context.clip = QRectF(0, top + 0.01, doc->textWidth(), used - 0.02);
    context.cursorPosition = -1;
    context.palette.setColor(QPalette::Text, Qt::black);
    Painter->setClipRect(context.clip);
    layout->draw(Painter, context);
    Painter->restore();
  }
  // A QRect's bottom is its last row, hence the 1: 100 pixels used are 1500 twips, and from top 0
  // the bottom is 1499. Callers see the height really used in Range.
  Range.Rc.setBottom(Range.Rc.top() + toTwips(used) - 1);
  return FLayout->FromLayout(cut);
}

// Prints the whole text page by page, each page starting where the one before stopped. An empty
// text still opens and closes a job but makes no page. An error while printing aborts the job and
// is passed on.
void TRxCustomRichEdit::Print(const QString& Caption)
{
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  if (!printer) throw ERxRichEditError(QStringLiteral("No printer"));
  if (!printer->Initialized()) printer->Init();
  const TPoint dpi = printer->DPI();
  const int resX = std::max(1, dpi.X), resY = std::max(1, dpi.Y);
  TRxFormatRange range;
  if (FPageRect.Right > FPageRect.Left && FPageRect.Bottom > FPageRect.Top) {
    // The page rectangle is in printer dots: at 600 per inch a right edge of 4800 gives 4800 *
    // 1440 / 600 = 11520 twips, less 1 because QPoint names the last one inside.
    range.RcPage = QRect(QPoint(FPageRect.Left * 1440 / resX, FPageRect.Top * 1440 / resY),
                         QPoint(FPageRect.Right * 1440 / resX - 1, FPageRect.Bottom * 1440 / resY - 1));
  } else {
    const double w = printer->PaperWidth() - printer->LeftMargin() - printer->RightMargin();
    const double h = printer->PaperHeight() - printer->TopMargin() - printer->BottomMargin();
    // Sizes and margins are in millimetres here: 210 less two margins of 10 leaves 190, which
    // makes 10771 twips.
    range.RcPage = QRect(0, 0, int(w / 25.4 * 1440), int(h / 25.4 * 1440));
  }
  if (range.RcPage.width() <= 0 || range.RcPage.height() <= 0)
    throw ERxRichEditError(QStringLiteral("The printer has no printable area"));
  printer->SetTitle(Caption);
  const int length = GetTextLen();
  bool firstPage = true;
  printer->BeginDoc();
  try {
    int next = 0;
    while (range.CpMin < length) {
      if (!firstPage) printer->EndPage();
      firstPage = false;
      printer->BeginPage();
      range.Rc = range.RcPage;
      // The page laid out at 96 per inch, drawn at the printer's resolution.
      TRxRangeGraphic page(this, range);
      // A page 816 pixels wide at 96 per inch takes 5100 dots on a printer with 600. Next is valid
      // only after this call has drawn the page.
      printer->Canvas()->StretchDraw(TRect{0, 0, page.Width() * resX / 96, page.Height() * resY / 96}, &page);
      next = page.Next();
      // If not even one line fits the page, the position does not advance, and without this test
      // the loop would print pages for ever.
      if (next <= range.CpMin) break;
      range.CpMin = next;
    }
    if (!firstPage) printer->EndPage();
  } catch (...) {
    printer->Abort();
    throw;
  }
  // A job that did not reach the printer is an error, not a print.
  if (!printer->EndDoc()) throw ERxRichEditError(printer->LastError());
}

void TRxCustomRichEdit::ClearUndo()
{
  Document()->clearUndoRedoStacks();
  FUndoNames.clear();
}

// Names are kept by the number of undo steps present once the step was added. An edit made after
// undoing discards the steps that could be redone, so their names go first: with five steps, two
// undone and a new edit, names 4 and 5 are dropped and 4 is set again.
void TRxCustomRichEdit::UndoCommandAdded()
{
  const int state = Document()->availableUndoSteps();
  FUndoNames.erase(FUndoNames.lower_bound(state), FUndoNames.end());
  FUndoNames[state] = FEditName;
}

TUndoName TRxCustomRichEdit::UndoName() const
{
  if (!CanUndo()) return unUnknown;
  const auto it = FUndoNames.find(Document()->availableUndoSteps());
  return it != FUndoNames.end() ? it->second : unUnknown;
}

// The next step to redo has the first number above the present one; upper_bound finds it even when
// the numbers have gaps.
TUndoName TRxCustomRichEdit::RedoName() const
{
  if (!CanRedo()) return unUnknown;
  const auto it = FUndoNames.upper_bound(Document()->availableUndoSteps());
  return it != FUndoNames.end() ? it->second : unUnknown;
}

void TRxCustomRichEdit::StopGroupTyping()
{
  // The document merges an insertion into the step before it only while
  // it counts as modified; its own flag is not the control's Modified.
  Document()->setModified(false);
}

bool TRxCustomRichEdit::CanPaste() const
{
  // QTextEdit may not accept a clipboard that holds just RTF, which the control can read itself,
  // so either is enough.
  return !ReadOnly() && !TextEdit()->isReadOnly() && (TextEdit()->canPaste() || !RxClipboardRtf().isEmpty());
}

void TRxCustomRichEdit::Undo()
{
  TextEdit()->undo();
}

void TRxCustomRichEdit::Redo()
{
  TextEdit()->redo();
}

bool TRxCustomRichEdit::CanUndo() const
{
  return Document()->isUndoAvailable();
}

bool TRxCustomRichEdit::CanRedo() const
{
  return Document()->isRedoAvailable();
}

// Switching plain text on strips the formatting at once, without setting Modified. Switching it
// off only changes the flag and brings no formatting back.
void TRxCustomRichEdit::SetPlainText(bool Value)
{
  if (FPlainText == Value) return;
  FPlainText = Value;
  if (!Value) return;
  // Plain text keeps no formatting.
  const bool old = FLinesUpdating;
  FLinesUpdating = true;
  const QString text = Document()->toPlainText();
  Document()->clear();
  Document()->setPlainText(text);
  FLinesUpdating = old;
}

void TRxCustomRichEdit::SetWordWrap(bool Value)
{
  FWordWrap = Value;
  TextEdit()->setLineWrapMode(Value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TRxCustomRichEdit::SetScrollBars(TScrollStyle Value)
{
  FScrollBars = Value;
  const bool v = Value == ssVertical || Value == ssBoth;
  const bool h = Value == ssHorizontal || Value == ssBoth;
  // Value says which bars exist at all; FHideScrollBars says whether those appear only when needed
  // or stay in view.
  const Qt::ScrollBarPolicy on = FHideScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
  TextEdit()->setVerticalScrollBarPolicy(v ? on : Qt::ScrollBarAlwaysOff);
  TextEdit()->setHorizontalScrollBarPolicy(h ? on : Qt::ScrollBarAlwaysOff);
}

// A limit of zero or less turns undo off, and Qt then drops the steps it holds.
void TRxCustomRichEdit::SetUndoLimit(int Value)
{
  FUndoLimit = std::max(0, Value);
  Document()->setUndoRedoEnabled(FUndoLimit > 0);
}

void TRxCustomRichEdit::SelectionChange()
{
  if (FOnSelChange) FOnSelChange(this);
}

void TRxCustomRichEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomEdit::MouseDown(Button, Shift, X, Y);
  FClickURL = AnchorAt(X, Y);
  FClickBtn = Button;
}

// A click on a link counts when the button is pressed and released over the same address and it is
// the same button, the middle one excepted. The stored address is cleared before the handler runs,
// so a release without a new press cannot repeat the click.
void TRxCustomRichEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
  TCustomEdit::MouseUp(Button, Shift, X, Y);
  const QString url = AnchorAt(X, Y);
  const bool same = !FClickURL.isEmpty() && url == FClickURL && Button == FClickBtn;
  FClickURL.clear();
  if (same && Button != mbMiddle && FOnURLClick) FOnURLClick(this, url, Button);
}

QString TRxCustomRichEdit::AnchorAt(int X, int Y) const
{
  // Mouse positions refer to the control, while QTextEdit looks links up in viewport coordinates.
  const QPoint p = TextEdit()->viewport()->mapFrom(TextEdit(), QPoint(X, Y));
  return TextEdit()->anchorAt(p);
}

// Layout signals can repeat the same size, so the handler hears only of real changes. The size is
// not remembered while no handler is set, and fractions are rounded up so that the text fits the
// reported rectangle.
void TRxCustomRichEdit::ResizeRequest()
{
  if (!FOnResizeRequest) return;
  const QSizeF size = Document()->size();
  if (size == FLastDocSize) return;
  FLastDocSize = size;
  FOnResizeRequest(this, TRect{0, 0, int(std::ceil(size.width())), int(std::ceil(size.height()))});
}

void vlxCopyRichContent(TRxCustomRichEdit* Source, TRxCustomRichEdit* Dest)
{
  TMemoryStream stream;
  const TRichStreamModes sourceMode = Source->StreamMode();
  const TRichStreamModes destMode = Dest->StreamMode();
  TFinally restore([&] {
    Source->SetStreamMode(sourceMode);
    Dest->SetStreamMode(destMode);
  });
  // Both stream modes are emptied for the copy, since smSelection or smNoObjects would carry over
  // just a part. The guard puts each side's own modes back even if the copy fails.
  Source->SetStreamMode(TRichStreamModes());
  Dest->SetStreamMode(TRichStreamModes());
  Source->Lines()->SaveToStream(stream);
  stream.SetPosition(0);
  Dest->Lines()->LoadFromStream(stream);
}

}  // namespace velmora
