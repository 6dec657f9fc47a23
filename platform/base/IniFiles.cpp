/*
 * Parses ini text into sections and lines, answers lookups through folded-name indexes, and turns
 * the lines back into bytes for saving. TIniContents holds that model, and the typed reads and
 * writes of TCustomIniFile all reduce to ReadString and WriteString. In TIniContentsFile a read
 * first runs BeforeAccess, and a write becomes a TIniChange handed to MakeChange. TIniFile replays
 * that change on freshly read contents and saves under a lock, while TMemIniFile collects changes
 * until UpdateFile replays them. The indexes hold positions in the lists, so code that removes or
 * adds entries must update them before the next lookup.
 */
#include "platform/base/IniFiles.h"

#include <QStringDecoder>

#include "platform/base/CodePages.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

// Both indexes are filled and searched through this one function. A name folded in any other way
// would miss its entry.
QString Fold(const QString& name)
{
  return NameKey(name);
}

bool IsQuote(QChar c)
{
  return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Adds lines to a string list inside one update (which ends on errors too).
void AddLines(TStrings& strings, const QStringList& lines, bool clearFirst)
{
  struct UpdateScope {
    TStrings& list;
    explicit UpdateScope(TStrings& l) : list(l) { list.BeginUpdate(); }
    ~UpdateScope() { list.EndUpdate(); }
  } scope(strings);
  if (clearFirst) strings.Clear();
  for (const QString& line : lines)
    strings.Add(line);
}

QStringList LinesOf(const TStrings& strings)
{
  QStringList lines;
  lines.reserve(strings.Count());
  for (int i = 0; i < strings.Count(); ++i)
    lines.append(strings.Strings(i));
  return lines;
}

// SetValue refuses such text because a saved line break would split one entry into two lines on
// the next load.
bool HasLineBreak(const QString& text)
{
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// One line's bytes as text: UTF-8 where valid, otherwise windows-1252.
QString DecodeLine(const char* data, qsizetype size)
{
  // Stateless makes a multi-byte sequence cut off at the end of the line count as an error,
  // instead of being held back for a next call that never comes. Such a line then takes the
  // windows-1252 path.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(QByteArrayView(data, size));
  if (!decoder.hasError()) return text;
  return CodePageToText(QByteArray(data, size), 1252);
}

// Calls `line(start, length)` for each line of `bytes` (without its end: CR LF,
// LF or CR); a last line without an end counts when it is not empty.
template <typename F>
void ForEachLine(const QByteArray& bytes, qsizetype from, F line)
{
  const char* data = bytes.constData();
  const qsizetype n = bytes.size();
  qsizetype start = from;
  for (qsizetype i = from; i < n; ++i) {
    if (data[i] != '\n' && data[i] != '\r') continue;
    line(start, i - start);
    // CR LF is one line end, so the LF is skipped; otherwise a blank line would appear after each
    // line. For "a\r\nb" the calls are (0, 1) and, after the loop, (3, 1).
    if (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) line(start, n - start);
}

}  // namespace

// ---- TIniContents -------------------------------------------------------

void TIniContents::Section::Reindex()
{
  // From the back, so that the first line of a repeated key wins.
  keyIndex.clear();
  // QHash::insert replaces an earlier entry, which is why the walk runs backwards. With "a=1" at 0
  // and "A=2" at 2, the index ends at 0 and the second line is kept for saving but not read.
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    if (lines[i].isKey) keyIndex.insert(Fold(lines[i].key), i);
  }
}

void TIniContents::Section::SplitTail()
{
  while (!lines.isEmpty() && !lines.last().isKey && lines.last().raw.trimmed().isEmpty()) {
    tail.prepend(lines.takeLast());
  }
}

// Must run after FSections loses entries, since the positions behind them shift. Where a name
// occurs twice, the first section is the one found; the keys of the later one stay in the file but
// are not reached by lookups.
void TIniContents::ReindexSections()
{
  FSectionIndex.clear();
  for (qsizetype i = FSections.size() - 1; i >= 0; --i)
    FSectionIndex.insert(Fold(FSections[i].name), i);
}

QString TIniContents::DecodeBytes(const QByteArray& bytes)
{
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    return decoder.decode(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(QStringDecoder::Utf16BE);
    return decoder.decode(bytes.mid(2));
  }
  // Line by line, each with its line end, so that one stray byte changes
  // only the reading of its own line.
  const qsizetype from = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  QString text;
  text.reserve(bytes.size() - from);
  const char* data = bytes.constData();
  qsizetype start = from;
  // The loop goes one step past the last byte so that a last line without an end is decoded as
  // well. For "a\nb" the pieces are "a\n" at i = 1 and "b" at i = 3; when the bytes end in LF,
  // that extra step adds nothing.
  for (qsizetype i = from; i <= bytes.size(); ++i) {
    if (i < bytes.size() && data[i] != '\n') continue;
    if (i > start || i < bytes.size())
      text += DecodeLine(data + start, std::min(i + 1, bytes.size()) - start);
    start = i + 1;
  }
  return text;
}

void TIniContents::SetBytes(const QByteArray& bytes)
{
  // UTF-16 input goes through SetText, so its lines carry no original bytes and no byte-order mark
  // is remembered. Saving such contents therefore writes plain UTF-8.
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    SetText(DecodeBytes(bytes));
    return;
  }
  Clear();
  FByteOrderMark = bytes.startsWith("\xEF\xBB\xBF");
  // Each line is stored without its line end, because ToBytes adds CR LF itself. The mark's three
  // bytes are skipped here and written again from FByteOrderMark, so they never become part of the
  // first line.
  ForEachLine(bytes, FByteOrderMark ? 3 : 0, [&](qsizetype start, qsizetype length) {
    const QByteArray line = bytes.mid(start, length);
    AddLine(DecodeLine(line.constData(), line.size()), &line);
  });
  FinishLines();
}

void TIniContents::Clear()
{
  FByteOrderMark = false;
  FPreamble.clear();
  FSections.clear();
  FSectionIndex.clear();
}

void TIniContents::SetText(const QString& text)
{
  QString normalized = text;
  // CR LF has to be replaced before the lone CR; the other way round, each CR LF would turn into
  // two line ends and leave a blank line between.
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = normalized.split(QLatin1Char('\n'));
  // Splitting "a\nb\n" gives "a", "b" and an empty piece after the final line end, which is no
  // line of the file. Only one such piece is dropped, so real blank lines at the end stay.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  SetLines(lines);
}

void TIniContents::SetLines(const QStringList& lines)
{
  Clear();
  for (const QString& source : lines)
    AddLine(source, nullptr);
  FinishLines();
}

// Sorts a line into a section header, a key or other text. It leaves the indexes alone, so a run
// of calls must end with FinishLines before anything is looked up.
void TIniContents::AddLine(const QString& source, const QByteArray* bytes)
{
  const QString text = source.trimmed();
  if (text.size() >= 2 && text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
    // Lines that follow are added to this last section. A repeated name opens a separate entry
    // rather than joining the first, which keeps the file order on saving.
    FSections.append(
        Section{text.mid(1, text.size() - 2).trimmed(), bytes ? *bytes : QByteArray(), {}, {}, {}});
    return;
  }
  Line line;
  const qsizetype eq = text.indexOf(QLatin1Char('='));
  // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c". A line starting with
  // "=" or ";" is no key, and neither is any line ahead of the first section. A comment behind a
  // value is not split off: "a=1 ; x" has the value "1 ; x".
  if (!FSections.isEmpty() && eq > 0 && !text.startsWith(QLatin1Char(';'))) {
    line.key = text.left(eq).trimmed();
    line.value = text.mid(eq + 1).trimmed();
    line.isKey = !line.key.isEmpty();
  }
  // Other text is kept untrimmed so that it can be written back as it was. A key line without
  // bytes is rebuilt from key and value instead, so "a = 1" given through SetLines comes out as
  // "a=1".
  if (!line.isKey) line.raw = source;
  if (bytes) {
    line.hasBytes = true;
    line.bytes = *bytes;
  }
  (FSections.isEmpty() ? FPreamble : FSections.last().lines).append(line);
}

void TIniContents::FinishLines()
{
  for (Section& section : FSections)
    section.Reindex();
  ReindexSections();
}

QStringList TIniContents::Lines() const
{
  QStringList result;
  auto addLines = [&result](const QList<Line>& lines) {
    for (const Line& line : lines) {
      result.append(line.isKey ? line.key + QLatin1Char('=') + line.value : line.raw);
    }
  };
  addLines(FPreamble);
  for (const Section& section : FSections) {
    result.append(QLatin1Char('[') + section.name + QLatin1Char(']'));
    addLines(section.lines);
    addLines(section.tail);
  }
  return result;
}

// Every line gets CR LF, also the last one and those that were read with LF or CR alone. Only the
// content of an unchanged line is kept byte for byte, not its line end.
QByteArray TIniContents::ToBytes() const
{
  QByteArray bytes;
  if (FByteOrderMark) bytes += "\xEF\xBB\xBF";
  auto addLines = [&bytes](const QList<Line>& lines) {
    for (const Line& line : lines) {
      if (line.hasBytes)
        bytes += line.bytes;
      else
        bytes += (line.isKey ? line.key + QLatin1Char('=') + line.value : line.raw).toUtf8();
      bytes += "\r\n";
    }
  };
  addLines(FPreamble);
  for (const Section& section : FSections) {
    // Empty header bytes can stand for "not read from a file", because a header that was read has
    // at least its two brackets.
    bytes += section.headerBytes.isEmpty() ? (QLatin1Char('[') + section.name + QLatin1Char(']')).toUtf8()
                                           : section.headerBytes;
    bytes += "\r\n";
    addLines(section.lines);
    addLines(section.tail);
  }
  return bytes;
}

// The pointer leads into FSections and holds only until that list is next changed.
const TIniContents::Section* TIniContents::FindSection(const QString& name) const
{
  const auto it = FSectionIndex.constFind(Fold(name.trimmed()));
  return it == FSectionIndex.constEnd() ? nullptr : &FSections[*it];
}

TIniContents::Section* TIniContents::FindSection(const QString& name)
{
  const auto it = FSectionIndex.constFind(Fold(name.trimmed()));
  return it == FSectionIndex.constEnd() ? nullptr : &FSections[*it];
}

bool TIniContents::SectionExists(const QString& section) const
{
  return FindSection(section) != nullptr;
}

bool TIniContents::ValueExists(const QString& section, const QString& key) const
{
  return Value(section, key).has_value();
}

std::optional<QString> TIniContents::Value(const QString& section, const QString& key) const
{
  const Section* found = FindSection(section);
  if (!found) return std::nullopt;
  const auto it = found->keyIndex.constFind(Fold(key.trimmed()));
  if (it == found->keyIndex.constEnd()) return std::nullopt;
  const QString& value = found->lines[*it].value;
  // One pair of quotes comes off, and only when both ends are the same character. The size check
  // keeps a lone quote character from being taken as both ends of a pair.
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
    return value.mid(1, value.size() - 2);
  }
  return value;
}

// All checks come before the first change, so an exception leaves the contents as they were.
// TMemIniFile and TIniFile rely on this when they apply a change directly to their contents.
void TIniContents::SetValue(const QString& section, const QString& key, const QString& value)
{
  const QString sectionName = section.trimmed();
  const QString keyName = key.trimmed();
  if (!QStringView(sectionName).isValidUtf16()) {
    throw EIniFileException(
        QStringLiteral("Invalid section name \"%1\": it holds a lone surrogate").arg(sectionName));
  }
  if (!QStringView(keyName).isValidUtf16()) {
    throw EIniFileException(
        QStringLiteral("Invalid key name \"%1\" in section \"%2\": it holds a lone surrogate")
            .arg(keyName, sectionName));
  }
  if (HasLineBreak(sectionName)) {
    throw EIniFileException(
        QStringLiteral("Invalid section name \"%1\": it holds a line break").arg(sectionName));
  }
  // These names would read back as something else. Key "[a" with value "b]" would be saved as
  // "[a=b]", a section header; a leading ";" makes a comment; an "=" would move the split between
  // key and value.
  if (keyName.isEmpty() || HasLineBreak(keyName) || keyName.contains(QLatin1Char('=')) ||
      keyName.startsWith(QLatin1Char('[')) || keyName.startsWith(QLatin1Char(';'))) {
    throw EIniFileException(
        QStringLiteral("Invalid key name \"%1\" in section \"%2\"").arg(keyName, sectionName));
  }
  if (HasLineBreak(value)) {
    throw EIniFileException(
        QStringLiteral("The value of \"%1\" in section \"%2\" holds a line break").arg(keyName, sectionName));
  }
  QString stored = value;
  // Value removes one pair of quotes, so a value already in quotes needs a second pair around it:
  // "x" with its quotes is stored as ""x"" and reads back with one pair. Outer blanks need the
  // quotes because AddLine trims the value.
  const bool quoted = value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front();
  if (quoted || value.trimmed().size() != value.size()) {
    stored = QLatin1Char('"') + value + QLatin1Char('"');
  }

  Section* target = FindSection(sectionName);
  if (!target) {
    // A blank line ends the section before, as the file form has it.
    if (!FSections.isEmpty() && FSections.last().tail.isEmpty()) FSections.last().tail.append(Line{});
    FSections.append(Section{sectionName, {}, {}, {}, {}});
    FSectionIndex.insert(Fold(sectionName), FSections.size() - 1);
    // The pointer is taken after the append, since growing the list may move its elements.
    target = &FSections.last();
  }
  const auto it = target->keyIndex.constFind(Fold(keyName));
  if (it != target->keyIndex.constEnd()) {
    Line& line = target->lines[*it];
    // The comparison is with the stored form, quotes included. A line holding 'x' is therefore
    // rewritten when plain x is set, although both read the same.
    if (line.value == stored) return;  // unchanged: the line keeps its bytes
    line.value = stored;
    // Without this, ToBytes would go on writing the old bytes and the new value would be lost on
    // saving.
    line.hasBytes = false;
    line.bytes.clear();
    return;
  }
  // A new key follows the section's last line, ahead of the blank lines
  // that separate it from the next section.
  Line line;
  line.key = keyName;
  line.value = stored;
  line.isKey = true;
  target->lines.append(line);
  target->keyIndex.insert(Fold(keyName), target->lines.size() - 1);
}

bool TIniContents::DeleteKey(const QString& section, const QString& key)
{
  Section* found = FindSection(section);
  if (!found) return false;
  const QString folded = Fold(key.trimmed());
  // Removing just the first line would bring a later duplicate into view, and the key would seem
  // to change its value instead of going away.
  const qsizetype removed =
      found->lines.removeIf([&folded](const Line& line) { return line.isKey && Fold(line.key) == folded; });
  if (removed) found->Reindex();
  return removed > 0;
}

bool TIniContents::EraseSection(const QString& section)
{
  const QString folded = Fold(section.trimmed());
  const qsizetype removed =
      FSections.removeIf([&folded](const Section& entry) { return Fold(entry.name) == folded; });
  if (removed) ReindexSections();
  return removed > 0;
}

QStringList TIniContents::SectionNames() const
{
  QStringList names;
  for (qsizetype i = 0; i < FSections.size(); ++i) {
    // A repeated section is skipped because the index names the position of the first one only.
    if (FSectionIndex.value(Fold(FSections[i].name)) == i) names.append(FSections[i].name);
  }
  return names;
}

QStringList TIniContents::KeyNames(const QString& section) const
{
  QStringList names;
  const Section* found = FindSection(section);
  if (!found) return names;
  for (qsizetype i = 0; i < found->lines.size(); ++i) {
    const Line& line = found->lines[i];
    if (line.isKey && found->keyIndex.value(Fold(line.key)) == i) names.append(line.key);
  }
  return names;
}

// ---- TCustomIniFile -----------------------------------------------------

TCustomIniFile::TCustomIniFile(const QString& fileName) : FFileName(fileName) {}

TCustomIniFile::~TCustomIniFile() = default;

// Blank or missing text gives the default, as does text that is no number or does not fit an int.
// The sign is taken off before the prefix, so "-$10" reads as -16.
int TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue)
{
  QString text = ReadString(section, ident, QString()).trimmed();
  if (text.isEmpty()) return defaultValue;
  bool negative = false;
  if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
    negative = text.startsWith(QLatin1Char('-'));
    text.remove(0, 1);
  }
  int base = 10;
  if (text.startsWith(QLatin1Char('$'))) {
    base = 16;
    text.remove(0, 1);
  } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    text.remove(0, 2);
  }
  // toLongLong accepts a sign of its own, so without this check "--5" or "$-5" would pass as
  // numbers. It also catches a sign or prefix with nothing behind it.
  if (text.isEmpty() || !text.at(0).isLetterOrNumber()) return defaultValue;
  bool ok = false;
  const qint64 magnitude = text.toLongLong(&ok, base);
  if (!ok) return defaultValue;
  // Hexadecimal values fill all 32 bits ("$FFFFFFFF" is -1).
  if (base == 16 && magnitude <= 0xFFFFFFFFLL) {
    // Values from $80000000 up wrap to negative numbers. Anything wider than 32 bits, such as
    // "$100000000", skips this branch and fails the range check below.
    const auto bits = static_cast<qint32>(static_cast<quint32>(magnitude));
    // The negation is done in 64 bits because the lowest int has no positive counterpart in 32.
    return negative ? static_cast<int>(-static_cast<qint64>(bits)) : bits;
  }
  const qint64 value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return defaultValue;
  return static_cast<int>(value);
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
  WriteString(section, ident, QString::number(value));
}

// Goes through ReadInteger, so words such as "true" or "yes" are no numbers and give the default.
bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue)
{
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
  WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString& section, const QString& name, double defaultValue)
{
  double value = defaultValue;
  const QString text = ReadString(section, name, QString());
  // The default is returned explicitly on failure, so the result does not depend on what a failed
  // conversion leaves in the variable. The date and time readers below work the same way.
  return !text.isEmpty() && TryStrToFloat(text, value) ? value : defaultValue;
}

void TCustomIniFile::WriteFloat(const QString& section, const QString& name, double value)
{
  WriteString(section, name, FloatToStr(value));
}

TDateTime TCustomIniFile::ReadDate(const QString& section, const QString& name, TDateTime defaultValue)
{
  TDateTime value = defaultValue;
  const QString text = ReadString(section, name, QString());
  return !text.isEmpty() && TryStrToDate(text, value) ? value : defaultValue;
}

void TCustomIniFile::WriteDate(const QString& section, const QString& name, TDateTime value)
{
  WriteString(section, name, DateToStr(value));
}

TDateTime TCustomIniFile::ReadTime(const QString& section, const QString& name, TDateTime defaultValue)
{
  TDateTime value = defaultValue;
  const QString text = ReadString(section, name, QString());
  return !text.isEmpty() && TryStrToTime(text, value) ? value : defaultValue;
}

void TCustomIniFile::WriteTime(const QString& section, const QString& name, TDateTime value)
{
  WriteString(section, name, TimeToStr(value));
}

TDateTime TCustomIniFile::ReadDateTime(const QString& section, const QString& name, TDateTime defaultValue)
{
  TDateTime value = defaultValue;
  const QString text = ReadString(section, name, QString());
  return !text.isEmpty() && TryStrToDateTime(text, value) ? value : defaultValue;
}

void TCustomIniFile::WriteDateTime(const QString& section, const QString& name, TDateTime value)
{
  WriteString(section, name, DateTimeToStr(value));
}

int TCustomIniFile::ReadBinaryStream(const QString& section, const QString& name, TStream* value)
{
  if (!value) return 0;
  const QString text = ReadString(section, name, QString());
  QByteArray bytes;
  bytes.reserve(text.size() / 2);
  // Takes two digits per byte and ignores an odd one at the end: "4A6F7" gives the bytes 4A and 6F
  // and returns 2.
  for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) break;
    bytes += char(high * 16 + low);
  }
  const int64_t start = value->Position();
  value->WriteBytes(bytes);
  value->SetPosition(start);
  return static_cast<int>(bytes.size());
}

void TCustomIniFile::WriteBinaryStream(const QString& section, const QString& name, TStream* value)
{
  if (!value) return;
  WriteString(section, name, QString::fromLatin1(value->ReadToEnd().toHex().toUpper()));
}

QStringList TCustomIniFile::ReadSectionValues(const QString& section)
{
  QStringList lines;
  // Values come from ReadString, so they appear here without their enclosing quotes, unlike the
  // lines that TIniContents::Lines gives.
  for (const QString& key : ReadSection(section)) {
    lines.append(key + QLatin1Char('=') + ReadString(section, key, QString()));
  }
  return lines;
}

void TCustomIniFile::ReadSection(const QString& section, TStrings& strings)
{
  // The names are collected before AddLines clears the list, so an error while reading leaves the
  // caller's list untouched.
  AddLines(strings, ReadSection(section), true);
}

void TCustomIniFile::ReadSections(TStrings& strings)
{
  AddLines(strings, ReadSections(), true);
}

void TCustomIniFile::ReadSectionValues(const QString& section, TStrings& strings)
{
  AddLines(strings, ReadSectionValues(section), true);
}

// By this test a section without keys does not exist. TIniContentsFile overrides it with a lookup
// of the header itself, which also finds an empty section.
bool TCustomIniFile::SectionExists(const QString& section)
{
  return !ReadSection(section).isEmpty();
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& ident)
{
  return ReadSection(section).contains(ident.trimmed(), Qt::CaseInsensitive);
}

// ---- TIniContentsFile ---------------------------------------------------

bool TIniChange::ApplyTo(TIniContents& contents) const
{
  switch (Kind) {
    case ckSetValue:
      contents.SetValue(Section, Key, Value);
      return true;
    case ckDeleteKey:
      return contents.DeleteKey(Section, Key);
    case ckEraseSection:
      return contents.EraseSection(Section);
  }
  return false;
}

QString TIniContentsFile::ReadString(const QString& section, const QString& ident,
                                     const QString& defaultValue)
{
  BeforeAccess();
  // A key that is present with an empty value returns the empty text; the default is only for a
  // missing section or key.
  return FContents.Value(section, ident).value_or(defaultValue);
}

void TIniContentsFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
  MakeChange(TIniChange{TIniChange::ckSetValue, section, ident, value});
}

QStringList TIniContentsFile::ReadSection(const QString& section)
{
  BeforeAccess();
  return FContents.KeyNames(section);
}

QStringList TIniContentsFile::ReadSections()
{
  BeforeAccess();
  return FContents.SectionNames();
}

void TIniContentsFile::EraseSection(const QString& section)
{
  MakeChange(TIniChange{TIniChange::ckEraseSection, section, QString(), QString()});
}

void TIniContentsFile::DeleteKey(const QString& section, const QString& ident)
{
  MakeChange(TIniChange{TIniChange::ckDeleteKey, section, ident, QString()});
}

bool TIniContentsFile::SectionExists(const QString& section)
{
  BeforeAccess();
  return FContents.SectionExists(section);
}

bool TIniContentsFile::ValueExists(const QString& section, const QString& ident)
{
  BeforeAccess();
  return FContents.ValueExists(section, ident);
}

// ---- TMemIniFile --------------------------------------------------------

TMemIniFile::TMemIniFile(const QString& fileName) : TIniContentsFile(fileName)
{
  Load();
}

// Also drops pending changes and the replaced mark, so changes not yet saved are lost when Rename
// reloads.
void TMemIniFile::Load()
{
  FContents.Clear();
  FChanges.clear();
  FReplaced = false;
  if (!FFileName.isEmpty() && FileExists(FFileName)) FContents.SetBytes(LoadFileBytes(FFileName));
}

void TMemIniFile::MakeChange(const TIniChange& change)
{
  // Only changes that took effect are remembered. Deleting a key unknown to this object is not
  // recorded, even if another writer has added that key to the file since.
  if (change.ApplyTo(FContents)) FChanges.append(change);
}

void TMemIniFile::UpdateFile()
{
  // The lock covers both the reading and the saving, so no other holder of it can write in
  // between.
  TFileUpdateLock lock(FFileName);
  if (FReplaced) {
    SaveFileAtomic(FFileName, FContents.ToBytes());
  } else {
    // The file as it is now, with this object's changes applied to it:
    // what other writers saved since it was loaded stays.
    TIniContents merged;
    if (!FFileName.isEmpty() && FileExists(FFileName)) merged.SetBytes(LoadFileBytes(FFileName));
    // Changes are replayed in the order they were made. If the file was loaded with a=1, this
    // object set b=2 and another writer saved c=3, the result holds all three; for a key both have
    // set, this object's value wins.
    for (const TIniChange& change : FChanges)
      change.ApplyTo(merged);
    SaveFileAtomic(FFileName, merged.ToBytes());
    // Memory takes over the merged state, other writers' keys included. This happens only after
    // the save, so when saving raises, the contents and FChanges are still there for another try.
    FContents = std::move(merged);
  }
  FChanges.clear();
  FReplaced = false;
}

void TMemIniFile::Clear()
{
  FContents.Clear();
  // From here on UpdateFile writes the whole contents without reading the file, so keys saved by
  // others in the meantime are replaced too. Later changes are included, as MakeChange applies
  // them to FContents as well.
  FReplaced = true;
}

QStringList TMemIniFile::GetStrings() const
{
  return FContents.Lines();
}

void TMemIniFile::GetStrings(TStrings& list) const
{
  AddLines(list, FContents.Lines(), false);
}

void TMemIniFile::SetStrings(const QStringList& lines)
{
  FContents.SetLines(lines);
  FReplaced = true;
}

void TMemIniFile::SetStrings(const TStrings& list)
{
  SetStrings(LinesOf(list));
}

void TMemIniFile::Rename(const QString& fileName, bool reload)
{
  FFileName = fileName;
  if (reload)
    Load();
  else
    FReplaced = true;  // the contents go to the new file as they are
}

// ---- TIniFile -----------------------------------------------------------

TIniFile::TIniFile(const QString& fileName)
    : TIniContentsFile(fileName), FPath(NormalizePathDelimiters(fileName))
{
}

void TIniFile::BeforeAccess()
{
  // The stamp is taken before the file is read. If the file changes during the read, the stored
  // stamp is the older one, and the next access reads again.
  const TFileStamp stamp = FileStampOf(FPath);
  if (FLoaded && *FLoaded == stamp) return;
  FContents.Clear();
  FLoaded.reset();
  if (stamp.exists) {
    // An unreadable file reads as empty; FLoaded stays unset so that no
    // change is written over it.
    try {
      FContents.SetBytes(LoadFileBytes(FPath));
    } catch (const EFOpenError&) {
      return;
    }
  }
  // A missing file gets its stamp too and counts as loaded and empty, so MakeChange may create it.
  FLoaded = stamp;
}

void TIniFile::MakeChange(const TIniChange& change)
{
  // Read, change and save under the lock, from the file as it is now, so
  // that a change another process saved in between is kept.
  TFileUpdateLock lock(FPath);
  // Forces a real read under the lock, even where the stamp still matches.
  FLoaded.reset();
  BeforeAccess();
  // A deletion that finds nothing leaves the file unwritten.
  if (!change.ApplyTo(FContents)) return;
  const bool readable = FLoaded.has_value();
  // FContents now holds a change that is not on disk yet. If the save fails, this makes the next
  // read show the file again instead of the unsaved value.
  FLoaded.reset();  // reread the file on the next access, whatever happens
  bool saved = false;
  if (readable && !FPath.isEmpty()) {
    try {
      SaveFileAtomic(FPath, FContents.ToBytes());
      saved = true;
    } catch (const EStreamError&) {
    }
  }
  if (!saved) throw EIniFileException(QStringLiteral("Unable to write to %1").arg(FFileName));
  // Contents and file now agree, and the lock is still held. Recording the new stamp lets the next
  // read use memory instead of loading what was just written.
  FLoaded = FileStampOf(FPath);
}

}  // namespace velmora
