/*
 * Translates edit masks into Qt input masks and moves text between the masked line edit and its
 * callers. A mask has up to three fields split by semicolons, and MaskField serves every reader of
 * them. QtInputMask builds what the widget enforces, while GetText and ApplyText use the second
 * field to decide whether literals belong to the text.
 */
#include "platform/widgets/Mask.h"

#include <QLineEdit>

#include "platform/base/MaskUtils.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

QString MaskField(const QString& mask, int index)
{
  // The separator is ";" (a "\;" in the mask characters is a literal).
  QStringList fields;
  QString current;
  for (qsizetype i = 0; i < mask.size(); ++i) {
    // Escapes count only in the first field, and the backslash stays in the result for the later
    // parsers. "!99/99/0000;1;_" splits into "!99/99/0000", "1" and "_"; a field that is absent
    // reads as empty.
    if (mask.at(i) == QLatin1Char('\\') && i + 1 < mask.size() && fields.isEmpty()) {
      current += mask.at(i);
      current += mask.at(++i);
    } else if (mask.at(i) == QLatin1Char(';')) {
      fields << current;
      current.clear();
    } else {
      current += mask.at(i);
    }
  }
  fields << current;
  return fields.value(index);
}

bool IsQtMaskChar(QChar c)
{
  return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c);
}

// Positions of the literals in the shown text of a mask.
QList<bool> LiteralPositions(const QString& maskChars)
{
  // One entry for each shown character: an escaped pair gives a single literal, and the case marks
  // and "!" give none because they take up no place. "!99/99" yields false, false, true, false,
  // false.
  QList<bool> literals;
  for (qsizetype i = 0; i < maskChars.size(); ++i) {
    const QChar c = maskChars.at(i);
    if (c == QLatin1Char('\\') && i + 1 < maskChars.size()) {
      literals << true;
      ++i;
    } else if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('!')) {
      if (c == QLatin1Char('<') && i + 1 < maskChars.size() && maskChars.at(i + 1) == QLatin1Char('>')) ++i;
    } else {
      literals << !QStringLiteral("09#LlAaCc").contains(c);
    }
  }
  return literals;
}

}  // namespace

QString QtInputMask(const QString& EditMask)
{
  const QString maskChars = MaskField(EditMask, 0);
  if (maskChars.isEmpty()) return QString();
  QString result;
  // A literal that Qt would read as a mask character, or as the start of the blank field, needs a
  // backslash to show as itself.
  const auto literal = [&result](QChar c) {
    if (IsQtMaskChar(c) || c == QLatin1Char(';')) result += QLatin1Char('\\');
    result += c;
  };
  for (qsizetype i = 0; i < maskChars.size(); ++i) {
    const QChar c = maskChars.at(i);
    switch (c.unicode()) {
      case '\\':
        if (i + 1 < maskChars.size()) literal(maskChars.at(++i));
        break;
      case '<':
        if (i + 1 < maskChars.size() && maskChars.at(i + 1) == QLatin1Char('>')) {
          result += QLatin1Char('!');
          ++i;
        } else {
          result += QLatin1Char('<');
        }
        break;
      case '>':
        result += QLatin1Char('>');
        break;
      case '!':
        break;
      // Qt gives the two digits the opposite meaning: its "9" requires a digit and its "0" leaves
      // it optional. With "/" as date separator, "!99/99/0000;1;_" becomes "00/00/9999;_".
      case '0':
        result += QLatin1Char('9');
        break;
      case '9':
        result += QLatin1Char('0');
        break;
      case '#':
        result += QLatin1Char('#');
        break;
      case 'L':
        result += QLatin1Char('A');
        break;
      case 'l':
        result += QLatin1Char('a');
        break;
      case 'A':
        result += QLatin1Char('N');
        break;
      case 'a':
        result += QLatin1Char('n');
        break;
      case 'C':
        result += QLatin1Char('X');
        break;
      case 'c':
        result += QLatin1Char('x');
        break;
      case ':':
        literal(FormatSettings().TimeSeparator);
        break;
      case '/':
        literal(FormatSettings().DateSeparator);
        break;
      default:
        literal(c);
        break;
    }
  }
  const QString blank = MaskField(EditMask, 2);
  result += QLatin1Char(';');
  result += blank.isEmpty() ? QStringLiteral("_") : blank.left(1);
  return result;
}

void TCustomMaskEdit::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(EditMask).Type(TypeInfo_TEditMask());
}

void TCustomMaskEdit::SetEditMask(const QString& Value)
{
  // The text has to be read before FEditMask and the widget's mask change, since both decide how
  // it is read; it is then laid out again under the new mask.
  const QString text = Text();
  FEditMask = Value;
  LineEdit()->setInputMask(QtInputMask(Value));
  ApplyText(text);
}

bool TCustomMaskEdit::SaveLiterals() const
{
  // Just "0" drops the literals; a missing field or another value keeps them.
  return MaskField(FEditMask, 1).trimmed() != QLatin1String("0");
}

QChar TCustomMaskEdit::BlankChar() const
{
  const QString blank = MaskField(FEditMask, 2);
  return blank.isEmpty() ? QLatin1Char('_') : blank.at(0);
}

QString TCustomMaskEdit::EditText() const
{
  return LineEdit()->displayText();
}

QString TCustomMaskEdit::GetText() const
{
  if (!IsMasked()) return TEdit::GetText();
  QString shown = LineEdit()->displayText();
  // Blanks turn into spaces one for one, so the positions still line up with the mask when
  // literals are dropped: "1_/__/____" under "99/99/0000;0;_" becomes "1" and seven spaces.
  shown.replace(BlankChar(), QLatin1Char(' '));
  if (SaveLiterals()) return shown;
  const QList<bool> literals = LiteralPositions(MaskField(FEditMask, 0));
  QString result;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (i >= literals.size() || !literals.at(i)) result += shown.at(i);
  }
  return result;
}

void TCustomMaskEdit::ApplyText(const QString& Value)
{
  if (IsMasked() && !SaveLiterals()) {
    // Lay the characters into the mask's input places.
    TEdit::ApplyText(FormatMaskText(FEditMask, Value));
    return;
  }
  TEdit::ApplyText(Value);
}

}  // namespace velmora
