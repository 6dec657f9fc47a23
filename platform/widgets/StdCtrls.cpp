/*
 * Implements the standard controls (labels, edits, memos, buttons, check and radio boxes, lists,
 * combo boxes, group boxes) on top of Qt widgets. A windowed control creates its widget in the
 * constructor and hands it to SetWidget; setters then push values into the widget, which also
 * remains the store for text, items and selection. The line lists of memos, list boxes and combo
 * boxes are thin views that read and write the widget directly. Signals travel the other way,
 * through Guarded, into methods such as Click and Change. Flags and counters raised around changes
 * made by code let several of these handlers tell them from the user's actions.
 */
#include "platform/widgets/StdCtrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <limits>
#include <utility>

#include "platform/base/Exceptions.h"
#include "platform/base/TextCase.h"
#include "platform/widgets/Forms.h"

namespace velmora {

namespace {

// QLineEdit stops at 32767 characters by default; this value lifts that limit for a MaxLength of
// 0.
constexpr int NoLimit = std::numeric_limits<int>::max();

// Does not return, so callers go on to use the index right after the check.
[[noreturn]] void IndexError(int index)
{
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Where a new line goes in a sorted list: after the lines that sort before
// it or equal it, ignoring case.
template <class GetText>
int SortedPosition(int count, const QString& s, GetText text)
{
  // Binary search: lines before `lo` sort no later than `s`, lines from `hi` on sort after it.
  // Adding "b" to a, B, b, c tests "b" (lo = 3), then "c" (hi = 3) and returns 3. The lines must
  // already be sorted without regard to case.
  int lo = 0, hi = count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (QString::compare(text(mid), s, Qt::CaseInsensitive) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Objects attached to lines are kept in the item data as plain numbers, so the widget neither owns
// nor deletes them. An item without data reads as a null object.
TObject* ObjectOf(const QVariant& data)
{
  return reinterpret_cast<TObject*>(data.value<quintptr>());
}

QVariant DataOf(TObject* object)
{
  return QVariant::fromValue(quintptr(object));
}

// Lines joined by CR LF in the platform's text, by LF in the widget's.
QString ToWidgetText(const QString& text)
{
  QString result = text;
  // The pair must be replaced first; otherwise the CR of each CR LF would turn into a second line
  // break.
  result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

QString FromWidgetText(const QString& text)
{
  // Expects LF only, as the widget delivers it; a text that already has CR LF would end up with a
  // doubled CR.
  QString result = text;
  result.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return result;
}

// A position in CR LF text to the widget's LF text, and back.
int ToWidgetPos(const QString& widgetText, int pos)
{
  // Walks the widget's text and counts a line break as two. In "a\nb" the platform position 3 is
  // the b and gives 2. A position between CR and LF lands after the break, and one past the end
  // gives the text's length.
  int platform = 0, i = 0;
  for (; i < widgetText.size() && platform < pos; ++i)
    platform += widgetText.at(i) == QLatin1Char('\n') ? 2 : 1;
  return i;
}

int FromWidgetPos(const QString& widgetText, int pos)
{
  pos = std::clamp(pos, 0, int(widgetText.size()));
  // Adds one for each line break before the position: in "a\nb" the widget's 2 becomes 3.
  return pos + int(QStringView(widgetText).left(pos).count(QLatin1Char('\n')));
}

}  // namespace

// Drops an ampersand and keeps the character after it: "&File" gives "File" and "A && B" gives "A
// & B". A single ampersand at the end disappears.
QString StripAccelChars(const QString& Text)
{
  QString result;
  result.reserve(Text.size());
  for (int i = 0; i < Text.size(); ++i) {
    if (Text.at(i) == QLatin1Char('&')) {
      ++i;
      if (i >= Text.size()) break;
    }
    result += Text.at(i);
  }
  return result;
}

// ---- TCustomLabel ----------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Alignment).Default(taLeftJustify);
  VELMORA_PROP(AutoSize).Default(true);
  VELMORA_PROP(Layout).Default(tlTop);
  VELMORA_PROP(ShowAccelChar).Default(true);
  VELMORA_PROP(Transparent).Default(false);
  VELMORA_PROP(WordWrap).Default(false);
}

// Alignment only moves the text inside the bounds, so a repaint is enough and nothing is measured
// again.
void TCustomLabel::SetAlignment(TAlignment Value)
{
  FAlignment = Value;
  Invalidate();
}

// Switching it off leaves the bounds as they are, because AdjustBounds then returns at once.
void TCustomLabel::SetAutoSize(bool Value)
{
  FAutoSize = Value;
  AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout Value)
{
  FLayout = Value;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value)
{
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool Value)
{
  TControl::SetTransparent(Value);
  Invalidate();
}

// The setting changes the displayed text and with it the width, so the label is measured again as
// well as painted.
void TCustomLabel::SetShowAccelChar(bool Value)
{
  FShowAccelChar = Value;
  AdjustBounds();
  Invalidate();
}

// Measuring and painting both take the text from here; if they differed, the bounds would not fit
// what is drawn.
QString TCustomLabel::DisplayText() const
{
  return FShowAccelChar ? StripAccelChars(Caption()) : Caption();
}

// Splits the text at its line breaks and, when wrapping, at blanks too. A negative width means no
// wrapping. An empty text still gives one empty line.
QStringList TCustomLabel::Lines(TCanvas& Canvas, int width) const
{
  QString text = DisplayText();
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList paragraphs = text.split(QLatin1Char('\n'));
  if (!FWordWrap || width < 0) return paragraphs;
  QStringList lines;
  for (const QString& paragraph : paragraphs) {
    const QStringList words = paragraph.split(QLatin1Char(' '));
    QString line;
    for (const QString& word : words) {
      const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      // Words are added until the next one would not fit: with room for eight equally wide
      // characters "one two three" becomes "one two" and "three". A word too wide by itself gets
      // its own line and is not broken.
      if (!line.isEmpty() && Canvas.TextWidth(candidate) > width) {
        lines << line;
        line = word;
      } else {
        line = candidate;
      }
    }
    // Also adds the line of an empty paragraph, so that blank lines keep their height.
    lines << line;
  }
  return lines;
}

void TCustomLabel::AdjustBounds()
{
  if (!FAutoSize) return;
  TCanvas& canvas = *Canvas();
  // Measuring may happen outside painting, so the canvas first needs the label's current font.
  canvas.Font()->Assign(Font());
  QStringList lines = Lines(canvas, FWordWrap ? Width() : -1);
  // One sample with a tall and a descending letter gives every line the same height; Paint must
  // use the same one.
  const int lineHeight = canvas.TextHeight(QStringLiteral("Wg"));
  int width = 0;
  for (const QString& line : lines)
    width = std::max(width, canvas.TextWidth(line));
  // An empty label keeps the width of a blank instead of shrinking to nothing.
  if (DisplayText().isEmpty()) width = canvas.TextWidth(QStringLiteral(" "));
  // A wrapping label keeps the width it was given, since the line breaks depend on it; only the
  // height follows the text.
  if (FWordWrap) width = Width();
  const int height = lineHeight * int(lines.size());
  int left = Left();
  // Keeps the right edge in place: at left 10 and width 50, a text 30 wide moves the label to 30,
  // and it still ends at 60.
  if (FAlignment == taRightJustify) left += Width() - width;
  SetBounds(left, Top(), width, height);
}

// The parameter is not needed, as measuring and painting read the text through Caption.
void TCustomLabel::ApplyText(const QString&)
{
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::FontChanged(TObject* Sender)
{
  TGraphicControl::FontChanged(Sender);
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::ApplyColor()
{
  TGraphicControl::ApplyColor();
  Invalidate();
}

void TCustomLabel::Paint()
{
  TCanvas& canvas = *Canvas();
  if (!IsTransparent()) {
    canvas.Brush()->SetColor(Color());
    canvas.Brush()->SetStyle(bsSolid);
    canvas.FillRect(ClientRect());
  }
  canvas.Brush()->SetStyle(bsClear);
  if (!Enabled()) canvas.Font()->SetColor(clGrayText);
  // The same call as in AdjustBounds, so that the painted breaks match the measured ones.
  const QStringList lines = Lines(canvas, FWordWrap ? Width() : -1);
  const int lineHeight = canvas.TextHeight(QStringLiteral("Wg"));
  const int total = lineHeight * int(lines.size());
  int y = 0;
  // In a label 40 high two lines of 13 start at (40 - 26) / 2 = 7. Text taller than the label
  // gives a negative start and runs over at both ends.
  if (FLayout == tlCenter) y = (Height() - total) / 2;
  if (FLayout == tlBottom) y = Height() - total;
  for (const QString& line : lines) {
    const int w = canvas.TextWidth(line);
    int x = 0;
    if (FAlignment == taRightJustify) x = Width() - w;
    if (FAlignment == taCenter) x = (Width() - w) / 2;
    canvas.TextOut(x, y, line);
    y += lineHeight;
  }
}

// ---- TCustomEdit -------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {}

void TCustomEdit::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clWindow);
  VELMORA_PROP(AutoSelect).Default(true);
  VELMORA_PROP(CharCase).Default(ecNormal);
  VELMORA_PROP(MaxLength).Default(0);
  VELMORA_PROP(PasswordChar).Default(QChar());
  VELMORA_PROP(ReadOnly).Default(false);
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(OnChange).Type(TypeInfo_TNotifyEvent());
}

void TCustomEdit::SetPasswordChar(QChar Value)
{
  FPasswordChar = Value;
  ApplyPasswordChar();
}

void TCustomEdit::SetMaxLength(int Value)
{
  // Negative limits become 0, which stands for no limit.
  FMaxLength = std::max(0, Value);
  ApplyMaxLength();
}

void TCustomEdit::SetReadOnly(bool Value)
{
  FReadOnly = Value;
  ApplyReadOnly();
}

void TCustomEdit::SetCharCase(TEditCharCase Value)
{
  FCharCase = Value;
  // Text already present is converted at once. Going back to ecNormal does not restore the earlier
  // case.
  if (Value != ecNormal) SetText(CaseOf(Text()));
}

QString TCustomEdit::CaseOf(const QString& Text) const
{
  switch (FCharCase) {
    case ecUpperCase:
      return AnsiUpperCase(Text);
    case ecLowerCase:
      return AnsiLowerCase(Text);
    default:
      return Text;
  }
}

// Positions and lengths count the characters of Text, where a memo's line break is two, so they
// can be used to cut that string directly.
QString TCustomEdit::SelText() const
{
  return Text().mid(SelStart(), SelLength());
}

void TCustomEdit::SetSelText(const QString& Value)
{
  const QString text = Text();
  const int start = SelStart();
  // Start and length are read before the text is set, because setting it loses the widget's
  // selection. Replacing two characters at 2 in "abcdef" by "X" gives "abXef" and leaves the caret
  // at 3.
  SetText(text.left(start) + Value + text.mid(start + SelLength()));
  SetSelStart(start + int(Value.size()));
  SetSelLength(0);
}

void TCustomEdit::SelectAll()
{
  // The start has to be set first, because SetSelLength counts from the current start.
  SetSelStart(0);
  SetSelLength(int(Text().size()));
}

// Called by the widgets' textChanged signal, for typing and for changes by code alike. It first
// brings the text into the wanted case and then reports the change.
void TCustomEdit::WidgetTextChanged()
{
  // Writing the converted text raises the signal again. Returning here avoids the recursion and
  // leaves a single Change for both steps.
  if (FAdjusting) return;
  const QString text = Text();
  const QString cased = CaseOf(text);
  if (cased != text) {
    const int start = SelStart();
    FAdjusting = true;
    try {
      ApplyText(cased);
      // Replacing the text moves the caret, so it is put back where the user was typing.
      SetSelStart(start);
    } catch (...) {
      // If the flag stayed set after an exception, later changes would no longer be reported.
      FAdjusting = false;
      throw;
    }
    FAdjusting = false;
  }
  Change();
}

void TCustomEdit::Change()
{
  if (FOnChange) FOnChange(this);
}

void TCustomEdit::ApplyColor()
{
  QPalette pal = Widget()->palette();
  // Base is the palette role Qt fills the text area with; the normal window role would not colour
  // it.
  pal.setColor(QPalette::Base, ColorToQColor(Color()));
  Widget()->setPalette(pal);
}

// ---- TEdit ---------------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner)
{
  auto* edit = new QLineEdit;
  edit->setMaxLength(NoLimit);
  SetWidget(edit);
  // textChanged also comes for text set by code, textEdited only for the user's edits. Only the
  // latter therefore marks the control as modified.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { Guarded([this] { WidgetTextChanged(); }); });
  QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { SetModified(true); });
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 21);
}

QLineEdit* TEdit::LineEdit() const
{
  return static_cast<QLineEdit*>(Widget());
}

QString TEdit::GetText() const
{
  return LineEdit()->text();
}

void TEdit::ApplyText(const QString& Value)
{
  LineEdit()->setText(Value);
}

// The character only switches masking on or off. Qt draws the mask with the character of its
// style, not with this one.
void TEdit::ApplyPasswordChar()
{
  LineEdit()->setEchoMode(PasswordChar().isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

void TEdit::ApplyReadOnly()
{
  LineEdit()->setReadOnly(ReadOnly());
}

void TEdit::ApplyMaxLength()
{
  LineEdit()->setMaxLength(MaxLength() > 0 ? MaxLength() : NoLimit);
}

int TEdit::SelStart() const
{
  // While text is selected the caret may stand at either end of it, so the start is taken from the
  // selection.
  return LineEdit()->hasSelectedText() ? LineEdit()->selectionStart() : LineEdit()->cursorPosition();
}

void TEdit::SetSelStart(int Value)
{
  // Moving the caret also drops the selection, which is why callers set the start before the
  // length.
  LineEdit()->setCursorPosition(std::clamp(Value, 0, int(LineEdit()->text().size())));
}

int TEdit::SelLength() const
{
  return LineEdit()->hasSelectedText() ? int(LineEdit()->selectedText().size()) : 0;
}

void TEdit::SetSelLength(int Value)
{
  const int start = SelStart();
  // Clamped to what follows the start: in a text of six characters with start 4, a length of 10
  // selects 2.
  LineEdit()->setSelection(start, std::clamp(Value, 0, int(LineEdit()->text().size()) - start));
}

void TEdit::DoEnter()
{
  // Selects before the inherited step, so that code run from there finds the selection in place
  // and can change it.
  if (AutoSelect()) LineEdit()->selectAll();
  TCustomEdit::DoEnter();
}

// ---- TMemo ---------------------------------------------------------------------------------

QStringList TMemoStrings::WidgetLines() const
{
  const QString text = FMemo->TextEdit()->toPlainText();
  // Splitting an empty text would give one empty line, but an empty memo has none.
  if (text.isEmpty()) return {};
  QStringList lines = text.split(QLatin1Char('\n'));
  // A line break at the end does not start a line of its own.
  if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

void TMemoStrings::SetWidgetLines(const QStringList& lines)
{
  // A change to a single line rewrites the whole text. Filling a long memo line by line therefore
  // costs more with each line; setting the text at once does not.
  FMemo->SetWidgetText(lines.join(QLatin1Char('\n')));
}

QString TMemoStrings::Get(int index) const
{
  // The text is split anew on each call, as no copy of the lines is kept; a loop over many lines
  // does that work each time.
  const QStringList lines = WidgetLines();
  if (index < 0 || index >= lines.size()) IndexError(index);
  return lines.at(index);
}

int TMemoStrings::GetCount() const
{
  return int(WidgetLines().size());
}

void TMemoStrings::Put(int index, const QString& s)
{
  QStringList lines = WidgetLines();
  if (index < 0 || index >= lines.size()) IndexError(index);
  // A string with line breaks of its own becomes several lines, so the count may grow by more than
  // the caller expects.
  lines[index] = ToWidgetText(s);
  SetWidgetLines(lines);
}

void TMemoStrings::Insert(int index, const QString& s)
{
  QStringList lines = WidgetLines();
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > lines.size()) IndexError(index);
  lines.insert(index, ToWidgetText(s));
  SetWidgetLines(lines);
}

void TMemoStrings::Delete(int index)
{
  QStringList lines = WidgetLines();
  if (index < 0 || index >= lines.size()) IndexError(index);
  lines.removeAt(index);
  SetWidgetLines(lines);
}

void TMemoStrings::Clear()
{
  FMemo->SetWidgetText(QString());
}

QString TMemoStrings::GetTextStr() const
{
  return TStrings::GetTextStr();
}

void TMemoStrings::SetTextStr(const QString& value)
{
  // Hands over the text as a whole instead of building it line by line, so the widget is written
  // once.
  FMemo->SetText(value);
}

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this))
{
  auto* edit = new QPlainTextEdit;
  SetWidget(edit);
  // QPlainTextEdit has no signal for user edits alone, so FApplyingText makes the distinction that
  // textEdited makes in TEdit.
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] {
    Guarded([this] {
      // Only an edit of the text (typing, pasting) marks the memo modified, as in the one-line edit.
      if (!FApplyingText) SetModified(true);
      WidgetTextChanged();
    });
  });
  SetTabStop(true);
  SetColor(clWindow);
  SetWantTabs(false);
  SetWordWrap(true);
  SetScrollBars(ssNone);
  SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo() = default;

void TMemo::DeclareProperties(TPublisher& P)
{
  // The defaults of ScrollBars, WantTabs and WordWrap repeat what the constructor sets; a change
  // to one needs the other.
  VELMORA_PROP(Alignment).Default(taLeftJustify);
  VELMORA_PROP(Lines);
  VELMORA_PROP(ScrollBars).Default(ssNone);
  VELMORA_PROP(WantReturns).Default(true);
  VELMORA_PROP(WantTabs).Default(false);
  VELMORA_PROP(WordWrap).Default(true);
}

QPlainTextEdit* TMemo::TextEdit() const
{
  return static_cast<QPlainTextEdit*>(Widget());
}

QString TMemo::GetText() const
{
  return FromWidgetText(TextEdit()->toPlainText());
}

void TMemo::ApplyText(const QString& Value)
{
  SetWidgetText(ToWidgetText(Value));
}

void TMemo::SetWidgetText(const QString& Value)
{
  // The earlier value is kept and put back instead of false, because calls can nest: the change
  // signal may lead to WidgetTextChanged, which writes converted text through here while the outer
  // call is still running.
  const bool applying = std::exchange(FApplyingText, true);
  try {
    // Emits textChanged before it returns, so the flag has to be up by now. It also clears the
    // undo history and resets the caret.
    TextEdit()->setPlainText(Value);
  } catch (...) {
    FApplyingText = applying;
    throw;
  }
  FApplyingText = applying;
}

void TMemo::ApplyReadOnly()
{
  TextEdit()->setReadOnly(ReadOnly());
}

// QPlainTextEdit has no limit to set, so text that is already too long is shortened here. It is
// measured as platform text, where a line break counts as two characters.
void TMemo::ApplyMaxLength()
{
  // Longer text is cut when it changes.
  if (MaxLength() > 0 && Text().size() > MaxLength()) SetText(Text().left(MaxLength()));
}

void TMemo::SetWordWrap(bool Value)
{
  FWordWrap = Value;
  TextEdit()->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle Value)
{
  FScrollBars = Value;
  // Bars are either shown permanently or not at all; none of the styles lets them come and go with
  // the length of the text.
  const bool h = Value == ssHorizontal || Value == ssBoth;
  const bool v = Value == ssVertical || Value == ssBoth;
  TextEdit()->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  TextEdit()->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetWantTabs(bool Value)
{
  FWantTabs = Value;
  // The widget asks the opposite question: whether Tab leaves the memo rather than entering a tab.
  TextEdit()->setTabChangesFocus(!Value);
}

void TMemo::SetAlignment(TAlignment Value)
{
  FAlignment = Value;
  // Changes the document's default option, so the alignment holds for the whole text and the other
  // settings of that option are kept.
  QTextOption option = TextEdit()->document()->defaultTextOption();
  option.setAlignment(Value == taRightJustify ? Qt::AlignRight
                      : Value == taCenter     ? Qt::AlignHCenter
                                              : Qt::AlignLeft);
  TextEdit()->document()->setDefaultTextOption(option);
}

bool TMemo::WantsKey(int VirtualKey) const
{
  // The Return key depends on WantReturns alone; other keys are left to the inherited rule.
  return VirtualKey == VK_RETURN ? FWantReturns : TCustomEdit::WantsKey(VirtualKey);
}

int TMemo::SelStart() const
{
  const QTextCursor cursor = TextEdit()->textCursor();
  // Cursor positions count LF text and must be converted. The start of the selection is used, not
  // the caret, which may stand at its end.
  return FromWidgetPos(TextEdit()->toPlainText(), cursor.selectionStart());
}

void TMemo::SetSelStart(int Value)
{
  QTextCursor cursor = TextEdit()->textCursor();
  // Setting a position without keeping the anchor ends the selection. Positions past the end stop
  // at the end of the text.
  cursor.setPosition(ToWidgetPos(TextEdit()->toPlainText(), std::max(0, Value)));
  TextEdit()->setTextCursor(cursor);
}

int TMemo::SelLength() const
{
  const QTextCursor cursor = TextEdit()->textCursor();
  const QString text = TextEdit()->toPlainText();
  // Both ends are converted before subtracting, so a selected line break counts as two: "a\nb" has
  // length 4.
  return FromWidgetPos(text, cursor.selectionEnd()) - FromWidgetPos(text, cursor.selectionStart());
}

void TMemo::SetSelLength(int Value)
{
  const QString text = TextEdit()->toPlainText();
  QTextCursor cursor = TextEdit()->textCursor();
  const int start = FromWidgetPos(text, cursor.selectionStart());
  // The first move puts anchor and caret at the start, the second moves only the caret, and the
  // range between them is selected. The sum is formed in platform characters and only then
  // converted.
  cursor.setPosition(ToWidgetPos(text, start));
  cursor.setPosition(ToWidgetPos(text, start + std::max(0, Value)), QTextCursor::KeepAnchor);
  TextEdit()->setTextCursor(cursor);
}

// ---- buttons ---------------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}

void TButtonControl::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(WordWrap).Default(false);
}

QAbstractButton* TButtonControl::Button() const
{
  return static_cast<QAbstractButton*>(Widget());
}

void TButtonControl::ApplyText(const QString& Value)
{
  Button()->setText(Value);
}

void TButtonControl::SetWordWrap(bool Value)
{
  // Qt's buttons keep their caption on one line; the flag is kept for the
  // properties that pass it on.
  FWordWrap = Value;
}

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner)
{
  auto* button = new QPushButton;
  // With autoDefault on, a focused button in a Qt dialog takes over the Enter key; here only the
  // Default property decides that.
  button->setAutoDefault(false);
  SetWidget(button);
  QObject::connect(button, &QPushButton::clicked, button, [this] { Guarded([this] { Click(); }); });
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

void TButton::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Cancel).Default(false);
  VELMORA_PROP(Default).Default(false);
  VELMORA_PROP(ModalResult).Type(TypeInfo_TModalResult()).Default(0);
}

void TButton::SetDefault(bool Value)
{
  FDefault = Value;
  static_cast<QPushButton*>(Widget())->setDefault(Value);
}

void TButton::Click()
{
  // Set before the inherited click, so that code run from there finds the result in place and can
  // still change it. A button outside a form skips this step.
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  TButtonControl::Click();
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner)
{
  auto* box = new QCheckBox;
  SetWidget(box);
  // stateChanged also fires when code changes the state, so assigning a new state leads to Click
  // just as the user's click does.
  QObject::connect(box, &QCheckBox::stateChanged, box, [this] { Guarded([this] { Click(); }); });
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
}

void TCustomCheckBox::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Alignment).Type(TypeInfo_TLeftRight()).Default(taRightJustify);
  VELMORA_PROP(AllowGrayed).Default(false);
  VELMORA_PROP(Checked).Default(false);
  VELMORA_PROP(State).Default(cbUnchecked);
}

void TCustomCheckBox::SetAlignment(TLeftRight Value)
{
  // Any value other than taLeftJustify counts as taRightJustify. The name tells where the caption
  // stands: for left the layout is mirrored, which puts the box to the right of its text.
  FAlignment = Value == taLeftJustify ? taLeftJustify : taRightJustify;
  Widget()->setLayoutDirection(FAlignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCustomCheckBox::SetAllowGrayed(bool Value)
{
  FAllowGrayed = Value;
  // A box that is gray at the moment keeps the third state in the widget, so forbidding gray does
  // not alter what it shows now.
  static_cast<QCheckBox*>(Widget())->setTristate(Value || State() == cbGrayed);
}

TCheckBoxState TCustomCheckBox::State() const
{
  switch (static_cast<QCheckBox*>(Widget())->checkState()) {
    case Qt::Checked:
      return cbChecked;
    case Qt::PartiallyChecked:
      return cbGrayed;
    default:
      return cbUnchecked;
  }
}

void TCustomCheckBox::SetState(TCheckBoxState Value)
{
  auto* box = static_cast<QCheckBox*>(Widget());
  box->setCheckState(Value == cbChecked  ? Qt::Checked
                     : Value == cbGrayed ? Qt::PartiallyChecked
                                         : Qt::Unchecked);
  // Qt turns the third state on by itself when a box is set partially checked. Leaving gray
  // therefore puts back what AllowGrayed says, or a click could reach gray again.
  if (Value != cbGrayed) box->setTristate(FAllowGrayed);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner)
{
  auto* button = new QRadioButton;
  SetWidget(button);
  QObject::connect(button, &QRadioButton::toggled, button, [this](bool checked) {
    // toggled comes for the button that goes off as well; only the one that goes on counts as
    // clicked, so a change within a group gives one Click.
    if (checked) Guarded([this] { Click(); });
  });
  SetTabStop(true);
  SetBounds(0, 0, 113, 17);
}

void TRadioButton::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Alignment).Type(TypeInfo_TLeftRight()).Default(taRightJustify);
  VELMORA_PROP(Checked).Default(false);
  VELMORA_PROP(OnDblClick).Type(TypeInfo_TNotifyEvent());
}

void TRadioButton::SetAlignment(TLeftRight Value)
{
  FAlignment = Value == taLeftJustify ? taLeftJustify : taRightJustify;
  Widget()->setLayoutDirection(FAlignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

bool TRadioButton::Checked() const
{
  return Button()->isChecked();
}

void TRadioButton::SetChecked(bool Value)
{
  if (Value) {
    // Qt unchecks the other buttons of the same parent by itself.
    Button()->setChecked(true);
    return;
  }
  // The checked button of an exclusive group cannot be unchecked directly.
  Button()->setAutoExclusive(false);
  Button()->setChecked(false);
  // Has to be switched on again, or checking this button would no longer clear its neighbours.
  Button()->setAutoExclusive(true);
}

// ---- list boxes --------------------------------------------------------------------------

void TListBoxStrings::CheckIndex(int index) const
{
  // Needed before each access to an item, because the widget answers an invalid row with a null
  // item.
  if (index < 0 || index >= GetCount()) IndexError(index);
}

QString TListBoxStrings::Get(int index) const
{
  CheckIndex(index);
  return FListBox->ListWidget()->item(index)->text();
}

int TListBoxStrings::GetCount() const
{
  return FListBox->ListWidget()->count();
}

TObject* TListBoxStrings::GetObject(int index) const
{
  CheckIndex(index);
  return ObjectOf(FListBox->ListWidget()->item(index)->data(Qt::UserRole));
}

void TListBoxStrings::Put(int index, const QString& s)
{
  CheckIndex(index);
  // Read before Delete, which destroys the item that holds it.
  TObject* object = GetObject(index);
  if (FListBox->Sorted()) {
    // In a sorted list a changed text may belong elsewhere, so the line is removed and added
    // again. Its index may differ afterwards.
    Delete(index);
    AddObject(s, object);
    return;
  }
  FListBox->ListWidget()->item(index)->setText(s);
}

void TListBoxStrings::PutObject(int index, TObject* object)
{
  CheckIndex(index);
  FListBox->ListWidget()->item(index)->setData(Qt::UserRole, DataOf(object));
}

int TListBoxStrings::Add(const QString& s)
{
  return AddObject(s, nullptr);
}

int TListBoxStrings::AddObject(const QString& s, TObject* object)
{
  // Without sorting the line goes to the end. The result is the index where it landed, which in a
  // sorted list need not be the last.
  int index = GetCount();
  if (FListBox->Sorted())
    index = SortedPosition(GetCount(), s, [this](int i) { return FListBox->ListWidget()->item(i)->text(); });
  InsertObject(index, s, object);
  return index;
}

void TListBoxStrings::Insert(int index, const QString& s)
{
  InsertObject(index, s, nullptr);
}

// Add, AddObject and Insert end here. The given index is used even when the list is sorted; only
// AddObject looks for the sorted place.
void TListBoxStrings::InsertObject(int index, const QString& s, TObject* object)
{
  if (index < 0 || index > GetCount()) IndexError(index);
  auto* item = new QListWidgetItem(s);
  item->setData(Qt::UserRole, DataOf(object));
  // From here on the list widget owns the item. The hook after it finds the item by its row, so it
  // can run only once the item is inserted.
  FListBox->ListWidget()->insertItem(index, item);
  FListBox->ItemCreated(index);
}

void TListBoxStrings::Delete(int index)
{
  CheckIndex(index);
  // takeItem passes ownership to the caller, so the item has to be deleted here. The attached
  // object is left alone.
  delete FListBox->ListWidget()->takeItem(index);
}

void TListBoxStrings::Clear()
{
  FListBox->ListWidget()->clear();
}

// Swaps what the items contain, not the items themselves, so the selection and the current row
// stay at their positions.
void TListBoxStrings::Exchange(int index1, int index2)
{
  CheckIndex(index1);
  CheckIndex(index2);
  if (index1 == index2) return;
  QListWidget* list = FListBox->ListWidget();
  QListWidgetItem* a = list->item(index1);
  QListWidgetItem* b = list->item(index2);
  const QString text = a->text();
  const QVariant data = a->data(Qt::UserRole);
  const Qt::CheckState check = a->checkState();
  a->setText(b->text());
  a->setData(Qt::UserRole, b->data(Qt::UserRole));
  // The test keeps plain lists free of check boxes, since storing a check state would give an item
  // one.
  if (a->flags() & Qt::ItemIsUserCheckable) a->setCheckState(b->checkState());
  b->setText(text);
  b->setData(Qt::UserRole, data);
  if (b->flags() & Qt::ItemIsUserCheckable) b->setCheckState(check);
}

void TListBoxStrings::Move(int curIndex, int newIndex)
{
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  if (curIndex == newIndex) return;
  QListWidget* list = FListBox->ListWidget();
  QListWidgetItem* item = list->takeItem(curIndex);
  // Taking the item out first makes newIndex the final position: in a, b, c a move from 0 to 2
  // leaves b, c and then inserts at 2, giving b, c, a.
  list->insertItem(newIndex, item);
}

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TListBoxStrings>(this))
{
  auto* list = new QListWidget;
  SetWidget(list);
  QObject::connect(list, &QListWidget::itemClicked, list, [this] { Guarded([this] { Click(); }); });
  // Only counts while FSettingIndex is 0, that is, while no setter of this class is changing the
  // row. Testing the mouse buttons avoids a second Click for one mouse choice.
  QObject::connect(list, &QListWidget::currentRowChanged, list, [this] {
    // Keyboard moves; mouse choices arrive as item clicks.
    if (FSettingIndex == 0 && QApplication::mouseButtons() == Qt::NoButton) Guarded([this] { Click(); });
  });
  SetTabStop(true);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 97);
}

TCustomListBox::~TCustomListBox() = default;

void TCustomListBox::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clWindow);
  VELMORA_PROP(ExtendedSelect).Default(true);
  VELMORA_PROP(ItemHeight);
  VELMORA_PROP(Items);
  VELMORA_PROP(MultiSelect).Default(false);
  VELMORA_PROP(Sorted).Default(false);
  VELMORA_PROP(Style).Default(lbStandard);
  VELMORA_PROP(TabStop).Default(true);
}

QListWidget* TCustomListBox::ListWidget() const
{
  return static_cast<QListWidget*>(Widget());
}

void TCustomListBox::ApplyColor()
{
  QPalette pal = Widget()->palette();
  pal.setColor(QPalette::Base, ColorToQColor(Color()));
  Widget()->setPalette(pal);
}

int TCustomListBox::ItemIndex() const
{
  const int row = ListWidget()->currentRow();
  if (row < 0) return -1;
  // Qt can keep a current row after its selection was cleared. A single-choice list then reports
  // that nothing is chosen, while a multi-select list still reports the row with the focus.
  if (!FMultiSelect && !ListWidget()->item(row)->isSelected()) return -1;
  return row;
}

void TCustomListBox::SetItemIndex(int Value)
{
  // Any index outside the list means no choice and raises no error, unlike Selected and
  // SetSelected.
  if (Value < 0 || Value >= Count()) Value = -1;
  // A counter instead of a flag, so that nested changes do not switch Click on again too early.
  ++FSettingIndex;
  ListWidget()->setCurrentRow(Value);
  if (Value < 0) ListWidget()->clearSelection();
  --FSettingIndex;
}

void TCustomListBox::SetMultiSelect(bool Value)
{
  FMultiSelect = Value;
  // ExtendedSelect matters only together with MultiSelect: the two choose between Qt's single,
  // extended and simple multiple selection.
  ListWidget()->setSelectionMode(!Value            ? QAbstractItemView::SingleSelection
                                 : FExtendedSelect ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::MultiSelection);
}

void TCustomListBox::SetExtendedSelect(bool Value)
{
  FExtendedSelect = Value;
  // Sets the same value again only to work out the widget's mode anew.
  SetMultiSelect(FMultiSelect);
}

int TCustomListBox::SelCount() const
{
  return int(ListWidget()->selectedItems().size());
}

bool TCustomListBox::Selected(int Index) const
{
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return ListWidget()->item(Index)->isSelected();
}

void TCustomListBox::SetSelected(int Index, bool Value)
{
  if (Index < 0 || Index >= Count()) IndexError(Index);
  ++FSettingIndex;
  // A single-choice list must move its current row too, because ItemIndex is read from it.
  if (!FMultiSelect && Value) ListWidget()->setCurrentRow(Index);
  ListWidget()->item(Index)->setSelected(Value);
  --FSettingIndex;
}

void TCustomListBox::ClearSelection()
{
  ++FSettingIndex;
  ListWidget()->clearSelection();
  --FSettingIndex;
}

void TCustomListBox::SetSorted(bool Value)
{
  FSorted = Value;
  // Switching sorting off leaves the lines in their present order.
  if (Value) SortItems();
}

// Moves the items themselves, so attached objects and check marks travel with their lines. Between
// takeItem and addItem only the vector holds them. Lines that differ just in case keep their
// order.
void TCustomListBox::SortItems()
{
  QListWidget* list = ListWidget();
  std::vector<QListWidgetItem*> items;
  while (list->count() > 0)
    items.push_back(list->takeItem(0));
  std::stable_sort(items.begin(), items.end(), [](QListWidgetItem* a, QListWidgetItem* b) {
    return QString::compare(a->text(), b->text(), Qt::CaseInsensitive) < 0;
  });
  for (QListWidgetItem* item : items)
    list->addItem(item);
}

int TCustomListBox::ItemHeight() const
{
  // 0 means no fixed height; the height of the widget's font is reported then.
  return FItemHeight > 0 ? FItemHeight : ListWidget()->fontMetrics().height();
}

void TCustomListBox::SetItemHeight(int Value)
{
  FItemHeight = std::max(0, Value);
  ListWidget()->setUniformItemSizes(FItemHeight > 0);
  // An invalid size hands the height back to Qt; a width of -1 leaves the width open.
  for (int i = 0; i < Count(); ++i)
    ListWidget()->item(i)->setSizeHint(FItemHeight > 0 ? QSize(-1, FItemHeight) : QSize());
}

int TCustomListBox::TopIndex() const
{
  // Looks up the item under the top left corner of the view; an empty list has none and answers 0.
  QListWidgetItem* item = ListWidget()->itemAt(0, 0);
  return item ? ListWidget()->row(item) : 0;
}

void TCustomListBox::SetTopIndex(int Value)
{
  if (Value >= 0 && Value < Count())
    ListWidget()->scrollToItem(ListWidget()->item(Value), QAbstractItemView::PositionAtTop);
}

TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner)
{
  QObject::connect(ListWidget(), &QListWidget::itemChanged, ListWidget(), [this] {
    // itemChanged reports any change of an item, including those made by code. FSettingState is
    // raised around the latter so that OnClickCheck stays reserved for the user.
    if (FSettingState == 0 && FOnClickCheck) Guarded([this] { FOnClickCheck(this); });
  });
}

void TCheckListBox::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(AllowGrayed).Default(false);
  VELMORA_PROP(OnClickCheck).Type(TypeInfo_TNotifyEvent());
}

// Called by InsertObject for each new line. An item shows a check box only once it has a check
// state, so one is set even though it is just unchecked.
void TCheckListBox::ItemCreated(int Index)
{
  ++FSettingState;
  QListWidgetItem* item = ListWidget()->item(Index);
  Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
  if (FAllowGrayed) flags |= Qt::ItemIsUserTristate;
  item->setFlags(flags);
  item->setCheckState(Qt::Unchecked);
  --FSettingState;
}

void TCheckListBox::SetAllowGrayed(bool Value)
{
  FAllowGrayed = Value;
  // Changing an item's flags raises itemChanged as well, so the counter is needed although no
  // check mark changes here.
  ++FSettingState;
  for (int i = 0; i < Count(); ++i) {
    QListWidgetItem* item = ListWidget()->item(i);
    item->setFlags(Value ? item->flags() | Qt::ItemIsUserTristate : item->flags() & ~Qt::ItemIsUserTristate);
  }
  --FSettingState;
}

TCheckBoxState TCheckListBox::State(int Index) const
{
  if (Index < 0 || Index >= Count()) IndexError(Index);
  switch (ListWidget()->item(Index)->checkState()) {
    case Qt::Checked:
      return cbChecked;
    case Qt::PartiallyChecked:
      return cbGrayed;
    default:
      return cbUnchecked;
  }
}

void TCheckListBox::SetState(int Index, TCheckBoxState Value)
{
  if (Index < 0 || Index >= Count()) IndexError(Index);
  // Keeps OnClickCheck silent for states set by code.
  ++FSettingState;
  ListWidget()->item(Index)->setCheckState(Value == cbChecked  ? Qt::Checked
                                           : Value == cbGrayed ? Qt::PartiallyChecked
                                                               : Qt::Unchecked);
  --FSettingState;
}

bool TCheckListBox::ItemEnabled(int Index) const
{
  if (Index < 0 || Index >= Count()) IndexError(Index);
  return ListWidget()->item(Index)->flags() & Qt::ItemIsEnabled;
}

void TCheckListBox::SetItemEnabled(int Index, bool Value)
{
  if (Index < 0 || Index >= Count()) IndexError(Index);
  QListWidgetItem* item = ListWidget()->item(Index);
  item->setFlags(Value ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

// ---- combo boxes ----------------------------------------------------------------------------

// Tells the control when its list opens and closes.
class TComboWidget : public QComboBox {
 public:
  explicit TComboWidget(TCustomComboBox* control) : FControl(control) {}
  void showPopup() override
  {
    // Runs before the list opens, so that a handler can still fill or change the items that are
    // about to be shown.
    FControl->Guarded([this] { FControl->DropDown(); });
    QComboBox::showPopup();
  }
  void hidePopup() override
  {
    // Hides the list first, so CloseUp runs after Qt has closed it.
    QComboBox::hidePopup();
    FControl->Guarded([this] { FControl->CloseUp(); });
  }

 private:
  // Points back to the control this widget was made for; it is not owned.
  TCustomComboBox* FControl;
};

void TComboBoxStrings::CheckIndex(int index) const
{
  if (index < 0 || index >= GetCount()) IndexError(index);
}

QString TComboBoxStrings::Get(int index) const
{
  CheckIndex(index);
  return FComboBox->ComboWidget()->itemText(index);
}

int TComboBoxStrings::GetCount() const
{
  return FComboBox->ComboWidget()->count();
}

TObject* TComboBoxStrings::GetObject(int index) const
{
  CheckIndex(index);
  return ObjectOf(FComboBox->ComboWidget()->itemData(index));
}

void TComboBoxStrings::Put(int index, const QString& s)
{
  CheckIndex(index);
  if (FComboBox->Sorted()) {
    // Read before Delete removes the entry together with its data. Adding again finds the new
    // sorted place, so the index may change.
    TObject* object = GetObject(index);
    Delete(index);
    AddObject(s, object);
    return;
  }
  FComboBox->ComboWidget()->setItemText(index, s);
}

void TComboBoxStrings::PutObject(int index, TObject* object)
{
  CheckIndex(index);
  FComboBox->ComboWidget()->setItemData(index, DataOf(object));
}

int TComboBoxStrings::Add(const QString& s)
{
  return AddObject(s, nullptr);
}

int TComboBoxStrings::AddObject(const QString& s, TObject* object)
{
  int index = GetCount();
  if (FComboBox->Sorted())
    index = SortedPosition(GetCount(), s, [this](int i) { return FComboBox->ComboWidget()->itemText(i); });
  InsertObject(index, s, object);
  return index;
}

void TComboBoxStrings::Insert(int index, const QString& s)
{
  InsertObject(index, s, nullptr);
}

void TComboBoxStrings::InsertObject(int index, const QString& s, TObject* object)
{
  if (index < 0 || index > GetCount()) IndexError(index);
  ++FComboBox->FSettingIndex;
  // Qt makes the first item of an empty box current and copies it into the edit field. The typed
  // text is saved here to undo that below.
  const QString text = FComboBox->ComboWidget()->currentText();
  FComboBox->ComboWidget()->insertItem(index, s, DataOf(object));
  // Adding items chooses none and keeps the typed text.
  if (FComboBox->ComboWidget()->count() == 1) {
    FComboBox->ComboWidget()->setCurrentIndex(-1);
    if (FComboBox->ComboWidget()->isEditable()) FComboBox->ComboWidget()->setEditText(text);
  }
  --FComboBox->FSettingIndex;
}

void TComboBoxStrings::Delete(int index)
{
  CheckIndex(index);
  ++FComboBox->FSettingIndex;
  FComboBox->ComboWidget()->removeItem(index);
  --FComboBox->FSettingIndex;
}

void TComboBoxStrings::Clear()
{
  ++FComboBox->FSettingIndex;
  // Clearing a QComboBox also empties its edit field, but clearing the items should not lose what
  // was typed.
  const QString text = FComboBox->ComboWidget()->currentText();
  FComboBox->ComboWidget()->clear();
  if (FComboBox->ComboWidget()->isEditable()) FComboBox->ComboWidget()->setEditText(text);
  --FComboBox->FSettingIndex;
}

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TComboBoxStrings>(this))
{
  auto* combo = new TComboWidget(this);
  // Otherwise Qt would add the typed text to the list when Enter is pressed.
  combo->setInsertPolicy(QComboBox::NoInsert);
  SetWidget(combo);
  // activated comes only for choices made by the user, so setting ItemIndex from code does not run
  // Activated.
  QObject::connect(combo, &QComboBox::activated, combo, [this] { Guarded([this] { Activated(); }); });
  // Goes through the setter because a new QComboBox is not editable; this creates the edit field
  // and connects it.
  SetStyle(csDropDown);
  SetTabStop(true);
  SetColor(clWindow);
  SetDropDownCount(8);
  SetBounds(0, 0, 145, 21);
}

TCustomComboBox::~TCustomComboBox() = default;

void TCustomComboBox::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clWindow);
  VELMORA_PROP(DropDownCount).Default(8);
  VELMORA_PROP(ItemIndex).Default(-1);
  VELMORA_PROP(Items);
  VELMORA_PROP(MaxLength).Default(0);
  VELMORA_PROP(Sorted).Default(false);
  VELMORA_PROP(Style).Default(csDropDown);
  VELMORA_PROP(TabStop).Default(true);
  VELMORA_PROP(OnChange).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnCloseUp).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnDropDown).Type(TypeInfo_TNotifyEvent());
  VELMORA_PROP(OnSelect).Type(TypeInfo_TNotifyEvent());
}

QComboBox* TCustomComboBox::ComboWidget() const
{
  return static_cast<QComboBox*>(Widget());
}

void TCustomComboBox::ApplyColor()
{
  QPalette pal = Widget()->palette();
  pal.setColor(QPalette::Base, ColorToQColor(Color()));
  Widget()->setPalette(pal);
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value)
{
  FStyle = Value;
  const bool editable = Value == csDropDown || Value == csSimple;
  // Both editable styles use the same kind of widget, as do the remaining ones, so a change within
  // either group needs no new edit field.
  if (editable == ComboWidget()->isEditable()) return;
  ++FSettingIndex;
  ComboWidget()->setEditable(editable);
  --FSettingIndex;
  // Making the box editable creates a new QLineEdit, so watching, length limit and the signal have
  // to be set up again each time. textEdited comes for typing only, so text set by code does not
  // reach Change here.
  if (QLineEdit* edit = ComboWidget()->lineEdit()) {
    WatchWidget(edit);
    edit->setMaxLength(FMaxLength > 0 ? FMaxLength : NoLimit);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { Guarded([this] { Change(); }); });
  }
}

QString TCustomComboBox::GetText() const
{
  return ComboWidget()->currentText();
}

void TCustomComboBox::ApplyText(const QString& Value)
{
  ++FSettingIndex;
  if (ComboWidget()->isEditable()) {
    const int index = ComboWidget()->findText(Value, Qt::MatchExactly);
    // The index goes first, as setting it overwrites the edit field. A text that is not in the
    // list gives -1 and is still shown.
    ComboWidget()->setCurrentIndex(index);
    ComboWidget()->setEditText(Value);
  } else {
    // Without an edit field only a listed text can be shown. The search ignores case here, and a
    // text that is not found leaves nothing chosen.
    ComboWidget()->setCurrentIndex(ComboWidget()->findText(Value, Qt::MatchFixedString));
  }
  --FSettingIndex;
}

int TCustomComboBox::ItemIndex() const
{
  return ComboWidget()->currentIndex();
}

void TCustomComboBox::SetItemIndex(int Value)
{
  // Any index outside the list becomes -1, no choice, without an error.
  if (Value < -1 || Value >= FItems->Count()) Value = -1;
  ++FSettingIndex;
  ComboWidget()->setCurrentIndex(Value);
  --FSettingIndex;
}

bool TCustomComboBox::DroppedDown() const
{
  return ComboWidget()->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool Value)
{
  // Opening an open list again would run DropDown a second time.
  if (Value == DroppedDown()) return;
  if (Value)
    ComboWidget()->showPopup();
  else
    ComboWidget()->hidePopup();
}

int TCustomComboBox::DropDownCount() const
{
  return ComboWidget()->maxVisibleItems();
}

void TCustomComboBox::SetDropDownCount(int Value)
{
  ComboWidget()->setMaxVisibleItems(std::max(1, Value));
}

void TCustomComboBox::SetSorted(bool Value)
{
  FSorted = Value;
  if (Value) SortItems();
}

void TCustomComboBox::SortItems()
{
  ++FSettingIndex;
  // The box is emptied and refilled below, so the shown text is remembered and the choice found
  // again by it. Of several equal entries the first is chosen afterwards.
  const QString text = ComboWidget()->currentText();
  std::vector<std::pair<QString, QVariant>> items;
  for (int i = 0; i < ComboWidget()->count(); ++i)
    items.emplace_back(ComboWidget()->itemText(i), ComboWidget()->itemData(i));
  // Entries that differ only in case keep their order, and each keeps its attached object through
  // the pair.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
  });
  ComboWidget()->clear();
  for (const auto& [s, data] : items)
    ComboWidget()->addItem(s, data);
  ComboWidget()->setCurrentIndex(ComboWidget()->findText(text, Qt::MatchExactly));
  // Must follow the choice of the index, which writes its own text into the edit field and would
  // otherwise lose a typed text that is not in the list.
  if (ComboWidget()->isEditable()) ComboWidget()->setEditText(text);
  --FSettingIndex;
}

void TCustomComboBox::SetMaxLength(int Value)
{
  FMaxLength = std::max(0, Value);
  // Only an editable box has an edit field. For the others the limit is just stored, and SetStyle
  // applies it when a field is created.
  if (QLineEdit* edit = ComboWidget()->lineEdit()) edit->setMaxLength(FMaxLength > 0 ? FMaxLength : NoLimit);
}

void TCustomComboBox::SetItemImage(int Index, const QImage& Image)
{
  QComboBox* box = ComboWidget();
  if (Index < 0 || Index >= box->count()) return;
  box->setItemIcon(Index, Image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(Image)));
  // The icon size belongs to the whole box and only grows: from 16 x 16 an image of 24 x 12 makes
  // it 24 x 16.
  if (!Image.isNull()) box->setIconSize(box->iconSize().expandedTo(Image.size()));
}

void TCustomComboBox::Clear()
{
  FItems->Clear();
  // Clearing the items keeps the typed text, so the text needs a step of its own.
  SetText(QString());
}

bool TCustomComboBox::WantsKey(int VirtualKey) const
{
  // While the list is open the box claims every key, whatever the inherited rule would say.
  return DroppedDown() || TWinControl::WantsKey(VirtualKey);
}

void TCustomComboBox::Activated()
{
  // A choice gives Click first and then Select, which ends in OnSelect or OnChange.
  Click();
  Select();
}

void TCustomComboBox::Change()
{
  if (FOnChange) FOnChange(this);
}

void TCustomComboBox::Select()
{
  // OnSelect takes the place of OnChange: a choice from the list reaches OnChange only when no
  // OnSelect is assigned.
  if (FOnSelect)
    FOnSelect(this);
  else
    Change();
}

void TCustomComboBox::DropDown()
{
  if (FOnDropDown) FOnDropDown(this);
}

void TCustomComboBox::CloseUp()
{
  if (FOnCloseUp) FOnCloseUp(this);
}

// ---- group boxes ------------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TWinControl(AOwner)
{
  auto* box = new QGroupBox;
  // Makes Qt fill the box from its palette, so that a colour set there becomes visible.
  box->setAutoFillBackground(true);
  SetWidget(box);
  ApplyColor();
  SetBounds(0, 0, 185, 105);
}

TRect TCustomGroupBox::AlignClientRect() const
{
  // The contents rectangle leaves out the frame and the title, so aligned children do not cover
  // them.
  return TRect::FromQRect(Widget()->contentsRect());
}

void TCustomGroupBox::ApplyText(const QString& Value)
{
  static_cast<QGroupBox*>(Widget())->setTitle(Value);
}

}  // namespace velmora
