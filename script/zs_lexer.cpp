/*
 * Answers single token requests against one source text, using 1-based positions. SetText stores
 * the text with a closing code 0, so the scanning loops can look one character ahead at the end
 * without a bounds check. A typical read skips blanks and comments, records the token start in
 * FLastPosition, then moves FPosition past the token, or leaves it at the token start when nothing
 * fits. The settings (comment markers, hex prefix, quotes, identifier set, line-end handling)
 * steer these steps and have to be filled before reading. Views point into the stored text, and
 * the line index built by SetText turns positions into lines and columns.
 */
#include "script/zs_lexer.h"

#include <QStringList>
#include <algorithm>

#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;

bool IsDigit(char16_t c)
{
  return c >= '0' && c <= '9';
}

// Covers the four ASCII ranges between digits, letters and controls. Quotes, brackets and the
// underscore are therefore included.
bool IsPunctuation(char16_t c)
{
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

int CompareNoCase(const QString& a, const QString& b)
{
  return a.compare(b, Qt::CaseInsensitive);
}

}  // namespace

// SetText runs first so that FData points at a terminator; even an unused parser can then be read
// at position 1.
TzsParser::TzsParser()
{
  SetText(QString());
  Clear();
}

// Leaves FUseY and the position alone, as well as the text.
void TzsParser::Clear()
{
  FKeywords.clear();
  FSpecStrChar = false;
  FCommentLine1 = QStringLiteral("//");
  FCommentLine2.clear();
  // Goes through the setter because the scanner compares with the split halves, here "{" and "}",
  // not with the combined text.
  SetCommentBlock1(QStringLiteral("{,}"));
  SetCommentBlock2(QStringLiteral("(*,*)"));
  FHexSequence = QStringLiteral("$");
  ConstructCharset(QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"));
  FSkiPChar.clear();
  FSkipEOL = true;
  FStringQuotes = QStringLiteral("'");
  FSkipSpace = true;
  FCaseSensitive = false;
}

void TzsParser::SetText(const QString& text)
{
  FText = text;
  // The pointer is taken after the append, which may move the buffer. FSize counts the text alone,
  // so At(FSize + 1) reads the 0.
  FText.append(QChar(0));
  FData = reinterpret_cast<const char16_t*>(FText.constData());
  FSize = int(text.size());
  FPosition = 1;
  FLastPosition = 1;
  BuildLineIndex();
}

void TzsParser::SetUseY(bool value)
{
  FUseY = value;
  BuildLineIndex();
}

void TzsParser::BuildLineIndex()
{
  FYList.clear();
  FYList.push_back(0);
  if (!FUseY) return;
  // A carriage return followed by a line feed ends its line at the line feed;
  // a lone carriage return or line feed ends the line itself.
  for (int i = 1; i <= FSize; ++i) {
    const char16_t c = At(i);
    if (c == kLF || (c == kCR && At(i + 1) != kLF)) FYList.push_back(i);
  }
}

void TzsParser::SetPosition(int value)
{
  // FSize + 1 is the end-of-text position, where At gives the terminator.
  FPosition = std::clamp(value, 1, FSize + 1);
  FLastPosition = FPosition;
}

// Expects "opener,closer". Without a comma the closer is empty, which StartsWith does not match,
// so such a comment runs to the end of the text. An empty value switches this comment form off.
void TzsParser::SetCommentBlock1(const QString& value)
{
  FCommentBlock1 = value;
  const QStringList parts = value.split(QLatin1Char(','));
  FCommentBlock11 = parts.value(0);
  FCommentBlock12 = parts.value(1);
}

void TzsParser::SetCommentBlock2(const QString& value)
{
  FCommentBlock2 = value;
  const QStringList parts = value.split(QLatin1Char(','));
  FCommentBlock21 = parts.value(0);
  FCommentBlock22 = parts.value(1);
}

void TzsParser::AddKeyword(const QString& keyword)
{
  // Insertion at the lower bound keeps the case-insensitive order that IsKeyWord searches by; of
  // spellings differing in case the first one stays.
  auto it = std::lower_bound(FKeywords.begin(), FKeywords.end(), keyword,
                             [](const QString& a, const QString& b) { return CompareNoCase(a, b) < 0; });
  if (it != FKeywords.end() && CompareNoCase(*it, keyword) == 0) return;
  FKeywords.insert(it, keyword);
}

bool TzsParser::IsKeyWord(QStringView s) const
{
  // The list is ordered without regard to case, so an exact match is looked up by a linear scan
  // instead of the binary search.
  if (FCaseSensitive) return std::find(FKeywords.begin(), FKeywords.end(), s) != FKeywords.end();
  auto it = std::lower_bound(FKeywords.begin(), FKeywords.end(), s, [](const QString& a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return it != FKeywords.end() && it->compare(s, Qt::CaseInsensitive) == 0;
}

void TzsParser::ConstructCharset(const QString& s)
{
  FIdentifierCharset.Clear();
  for (QChar c : s)
    FIdentifierCharset.Include(c.unicode() % 256);
}

// Has to follow ConstructCharset, which empties the set.
void TzsParser::IncludeExtendedCharset()
{
  for (int code = 128; code <= 255; ++code)
    FIdentifierCharset.Include(code);
}

bool TzsParser::StartsWith(int position, const QString& marker) const
{
  const int length = int(marker.size());
  // An empty marker does not match, which is how an unset comment marker or hex prefix is
  // disabled. The comparison is exact: "0x" does not match "0X".
  if (length == 0 || position + length - 1 > FSize) return false;
  const char16_t* m = reinterpret_cast<const char16_t*>(marker.constData());
  for (int i = 0; i < length; ++i)
    if (At(position + i) != m[i]) return false;
  return true;
}

// With line ends significant, a carriage return ends a line, and so does a
// line feed that does not follow one (texts with Unix or old Mac line ends
// behave like texts with CR LF).
bool TzsParser::IsLineEnd(int position) const
{
  // The test for position 1 keeps At from reading in front of the buffer.
  const char16_t c = At(position);
  return c == kCR || (c == kLF && (position == 1 || At(position - 1) != kCR));
}

void TzsParser::SkipLineComment()
{
  // Taken before the loop moves FPosition. Just the preceding character counts, so an indented
  // comment is handled like one after code.
  const bool atLineStart = FPosition == 1 || At(FPosition - 1) == kLF || At(FPosition - 1) == kCR;
  while (FPosition <= FSize && At(FPosition) != kCR && At(FPosition) != kLF)
    ++FPosition;
  // A comment that fills its line takes the line end with it; a comment after
  // code leaves the line end to the grammar.
  if (atLineStart || FSkipEOL) {
    if (At(FPosition) == kCR) ++FPosition;
    if (At(FPosition) == kLF) ++FPosition;
  }
}

// Repeats four steps (blanks, continuation character, comment, continued line end) until none of
// them consumes anything, since each can uncover another. All codes up to 32 count as blanks,
// except a line end while FSkipEOL is off.
void TzsParser::SkipSpaces()
{
  // Line continuations waiting for their line end; kept as a count so that
  // a run of continuation characters needs no recursion.
  int pendingLineEnds = 0;
  for (;;) {
    while (FPosition <= FSize && At(FPosition) <= 32 && (FSkipEOL || !IsLineEnd(FPosition)))
      ++FPosition;
    if (FPosition <= FSize && !FSkiPChar.isEmpty() && At(FPosition) == FSkiPChar.at(0).unicode()) {
      ++FPosition;
      ++pendingLineEnds;
      continue;
    }
    if (FPosition < FSize) {
      if (StartsWith(FPosition, FCommentLine1) || StartsWith(FPosition, FCommentLine2)) {
        SkipLineComment();
        continue;
      }
      const QString* closer = nullptr;
      int openerLength = 0;
      if (!FCommentBlock1.isEmpty() && StartsWith(FPosition, FCommentBlock11)) {
        closer = &FCommentBlock12;
        openerLength = int(FCommentBlock11.size());
      } else if (!FCommentBlock2.isEmpty() && StartsWith(FPosition, FCommentBlock21)) {
        closer = &FCommentBlock22;
        openerLength = int(FCommentBlock21.size());
      }
      if (closer) {
        FPosition += openerLength;
        // The first closer ends the comment, so comments of one kind do not nest. Line ends inside
        // are consumed even when they are significant elsewhere.
        while (FPosition <= FSize && !StartsWith(FPosition, *closer))
          ++FPosition;
        // Without a closer the loop stops at FSize + 1, and the clamp keeps the closer's length
        // from pushing the position further: with size 10 and "}" the result is 11, not 12.
        FPosition = std::min(FPosition + int(closer->size()), FSize + 1);
        continue;
      }
    }
    if (pendingLineEnds > 0 && (At(FPosition) == kCR || At(FPosition) == kLF)) {
      // One continuation takes the whole run of line ends, empty lines included.
      while (At(FPosition) == kCR || At(FPosition) == kLF)
        ++FPosition;
      --pendingLineEnds;
      continue;
    }
    break;
  }
  FLastPosition = FPosition;
}

// Skips blanks whatever FSkipSpace says, and keeps them skipped on false. With FSkipEOL on, line
// ends are gone as blanks before the test. A run of line ends counts as one.
bool TzsParser::GetEOL()
{
  SkipSpaces();
  if (At(FPosition) != kCR && At(FPosition) != kLF) return false;
  while (At(FPosition) == kCR || At(FPosition) == kLF)
    ++FPosition;
  return true;
}

QStringView TzsParser::ScanIdentifier()
{
  const int start = FPosition;
  const char16_t first = At(start);
  // Digits may continue an identifier but not begin one, even though the set contains them. Codes
  // from 127 up are accepted without asking the set.
  if (start > FSize || !(first >= 127 || (FIdentifierCharset.Contains(first) && !IsDigit(first)))) return {};
  int p = start + 1;
  while (p <= FSize && IsIdentChar(At(p)))
    ++p;
  FPosition = p;
  return QStringView(FData + start - 1, p - start);
}

QStringView TzsParser::IdentView()
{
  if (FSkipSpace) SkipSpaces();
  // Needed when FSkipSpace is off, as SkipSpaces has not set it then. After a keyword it still
  // marks where the word began.
  FLastPosition = FPosition;
  const QStringView word = ScanIdentifier();
  if (!word.isEmpty() && IsKeyWord(word)) return {};
  return word;
}

// Like IdentView without the keyword test, so keywords are returned too.
QStringView TzsParser::WordView()
{
  if (FSkipSpace) SkipSpaces();
  FLastPosition = FPosition;
  return ScanIdentifier();
}

// Skips no blanks and leaves FLastPosition alone; a caller that wants either calls SkipSpaces
// first.
QStringView TzsParser::CharView()
{
  const char16_t c = At(FPosition);
  if (FPosition > FSize || !IsPunctuation(c)) return {};
  ++FPosition;
  return QStringView(FData + FPosition - 2, 1);
}

QString TzsParser::GetIdent()
{
  return IdentView().toString();
}

QString TzsParser::GetWord()
{
  return WordView().toString();
}

bool TzsParser::ScanUnsignedInteger()
{
  if (StartsWith(FPosition, FHexSequence)) {
    int p = FPosition + int(FHexSequence.size());
    // A prefix without a hex digit fails outright and leaves the position on the prefix.
    if (HexDigitValue(At(p)) < 0) return false;
    while (HexDigitValue(At(p)) >= 0)
      ++p;
    FPosition = p;
    return true;
  }
  if (!IsDigit(At(FPosition))) return false;
  while (IsDigit(At(FPosition)))
    ++FPosition;
  return true;
}

bool TzsParser::ScanUnsignedReal()
{
  if (!ScanUnsignedInteger()) return false;
  if (At(FPosition) == '.') {
    // A point needs a digit after it. In "1..5" this fails, and GetNumber falls back to the
    // integer "1", leaving both points.
    if (!IsDigit(At(FPosition + 1))) return false;
    FPosition += 1;
    while (IsDigit(At(FPosition)))
      ++FPosition;
  }
  if (At(FPosition) == 'E' || At(FPosition) == 'e') {
    int p = FPosition + 1;
    if (At(p) == '+' || At(p) == '-') ++p;
    // The exponent is taken only when complete: "2E-3" is read whole, while "2E" stops after the
    // 2.
    if (IsDigit(At(p))) {
      while (IsDigit(At(p)))
        ++p;
      FPosition = p;
    }
  }
  return true;
}

QString TzsParser::GetNumber()
{
  if (FSkipSpace) SkipSpaces();
  const int start = FPosition;
  FLastPosition = start;
  if (!ScanUnsignedReal()) {
    FPosition = start;
    if (!ScanUnsignedInteger()) {
      FPosition = start;
      return {};
    }
  }
  QString token = FText.mid(start - 1, FPosition - start);
  // Brings each dialect's hex prefix to the "$" form, so "0x1F" is returned as "$1F".
  if (!FHexSequence.isEmpty() && FHexSequence != QLatin1String("$"))
    token.replace(FHexSequence, QStringLiteral("$"));
  return token;
}

// Appends the contents of one quoted part to the value. On failure both the position and the value
// return to their state at entry, so parts read earlier survive.
bool TzsParser::ReadQuotedPart(QString& value)
{
  const int partStart = FPosition;
  const int valueLength = int(value.size());
  const char16_t quote = At(FPosition);
  int p = FPosition + 1;
  // Plain characters are collected as a run and appended at once by flush. For 'it''s' that gives
  // "it", then a single quote, then "s".
  int runStart = p;
  auto flush = [&](int end) {
    if (end > runStart) value.append(reinterpret_cast<const QChar*>(FData + runStart - 1), end - runStart);
  };
  auto fail = [&]() {
    FPosition = partStart;
    value.truncate(valueLength);
    return false;
  };
  for (;;) {
    const char16_t c = At(p);
    if (c == quote) {
      flush(p);
      if (!FSpecStrChar && At(p + 1) == quote) {
        value.append(QChar(quote));
        p += 2;
        runStart = p;
        continue;
      }
      FPosition = p + 1;
      return true;
    }
    // A control character other than a tab means the string is unterminated. The terminator 0 is
    // caught here as well, which bounds the loop.
    if (c < 32 && c != 9) return fail();
    if (FSpecStrChar && c == '\\') {
      flush(p);
      const char16_t e = At(p + 1);
      if (e < 32 && e != 9) return fail();
      p += 2;
      if (e == 'n' || e == 'N') {
        value.append(QChar(kLF));
      } else if (e == 'r' || e == 'R') {
        value.append(QChar(kCR));
      } else if (e == 'x' || e == 'X') {
        unsigned code = 0;
        bool any = false;
        // Takes as many hex digits as follow and keeps the low 16 bits: \x41 gives code 65,
        // \x12345 gives code 0x2345. Without digits nothing is added.
        for (int d = HexDigitValue(At(p)); d >= 0; d = HexDigitValue(At(p))) {
          code = (code * 16 + unsigned(d)) & 0xFFFFu;
          any = true;
          ++p;
        }
        if (any) value.append(QChar(char16_t(code)));
      } else {
        // Any other escaped character stands for itself, so an escaped quote does not end the
        // string.
        value.append(QChar(e));
      }
      runStart = p;
      continue;
    }
    ++p;
  }
}

// Reads a character code after "#", as in #65 or, with the "$" prefix, #$41; both add "A".
bool TzsParser::ReadCodePart(QString& value)
{
  const int partStart = FPosition;
  FPosition += 1;
  const int numberStart = FPosition;
  if (!ScanUnsignedInteger()) {
    FPosition = partStart;
    return false;
  }
  const QString digits = FText.mid(numberStart - 1, FPosition - numberStart);
  const bool hex = !FHexSequence.isEmpty() && digits.startsWith(FHexSequence);
  bool ok = false;
  const qulonglong number =
      hex ? digits.mid(FHexSequence.size()).toULongLong(&ok, 16) : digits.toULongLong(&ok, 10);
  // Same range as the platform's string-to-integer conversion: a signed
  // 32-bit value, or any 32-bit pattern written in hexadecimal.
  if (!ok || number > (hex ? 0xFFFFFFFFull : 0x7FFFFFFFull)) {
    const QString text = hex ? QStringLiteral("$") + digits.mid(FHexSequence.size()) : digits;
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  }
  // Only the low 16 bits become the character: 65601 (65536 + 65) gives "A".
  value.append(QChar(char16_t(number & 0xFFFFu)));
  return true;
}

// Joins adjacent quoted and code parts into one value, such as 'ab'#13'cd'. A failing later part
// ends the token but keeps what came before it.
QString TzsParser::GetString()
{
  if (FSkipSpace) SkipSpaces();
  const int start = FPosition;
  FLastPosition = start;
  const char16_t quote = FStringQuotes.isEmpty() ? 0 : FStringQuotes.at(0).unicode();
  QString value;
  bool any = false;
  for (;;) {
    const char16_t c = At(FPosition);
    if (quote != 0 && c == quote) {
      if (!ReadQuotedPart(value)) break;
    } else if (c == '#') {
      if (!ReadCodePart(value)) break;
    } else {
      break;
    }
    any = true;
  }
  // Separates "no string here" from an empty string literal, which is returned as two quotes.
  if (!any) return {};
  QString token;
  token.reserve(value.size() + 2);
  // The result is wrapped in single quotes whatever quote the dialect uses, and quotes inside are
  // not doubled; the contents are what lies between the first and last character.
  token.append(QLatin1Char('\''));
  token.append(value);
  token.append(QLatin1Char('\''));
  return token;
}

QString TzsParser::GetChar()
{
  return CharView().toString();
}

QString TzsParser::GetVLString()
{
  const int start = FPosition;
  // Starts at 1 because the opening bracket is already behind the position. From "a[1]>" the depth
  // goes 2, 1, 0 and "a[1]" is returned, with the position left on ">". Without a match the rest
  // of the text is taken.
  int depth = 1;
  bool inDouble = false;
  bool inSingle = false;
  int p = start;
  for (; p <= FSize; ++p) {
    const char16_t c = At(p);
    if (c == '"' && !inSingle) {
      inDouble = !inDouble;
    } else if (c == '\'' && !inDouble) {
      inSingle = !inSingle;
    } else if (!inDouble && !inSingle) {
      if (c == '<' || c == '[') {
        ++depth;
      } else if ((c == '>' || c == ']') && --depth == 0) {
        break;
      }
    }
  }
  FPosition = p;
  return FText.mid(start - 1, p - start);
}

TzsPoint TzsParser::PositionToPoint(int position) const
{
  auto it = std::lower_bound(FYList.begin(), FYList.end(), position);
  const int line = int(it - FYList.begin());
  const int lineIndex = std::max(line, 1);
  return TzsPoint{position - FYList[size_t(lineIndex - 1)], lineIndex};
}

QString TzsParser::GetXYPosition() const
{
  const TzsPoint pt = PositionToPoint(FPosition);
  return QString::number(pt.Y) + QLatin1Char(':') + QString::number(pt.X);
}

int TzsParser::GetPlainPosition(TzsPoint pt) const
{
  const int index = pt.Y - 1;
  if (index < 0 || index >= int(FYList.size())) return -1;
  return pt.X + FYList[size_t(index)];
}

}  // namespace velmora
