#include "platform/base/TextCase.h"

#include <QChar>
#include <algorithm>
#include <vector>

namespace velmora {

namespace {

// Maps every character (surrogate pairs as one) with `map`; a mapping that
// would leave the plane keeps the character, so the length never changes.
template <class Map>
QString MapEachCharacter(QStringView s, Map map)
{
  QString result(s.size(), Qt::Uninitialized);
  QChar* out = result.data();
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      const char32_t code = QChar::surrogateToUcs4(c, s[i + 1]);
      const char32_t mapped = map(code);
      const bool keeps = QChar::requiresSurrogates(mapped);
      out[i] = keeps ? QChar(QChar::highSurrogate(mapped)) : c;
      out[i + 1] = keeps ? QChar(QChar::lowSurrogate(mapped)) : s[i + 1];
      ++i;
      continue;
    }
    const char32_t mapped = map(char32_t(c.unicode()));
    out[i] = QChar::requiresSurrogates(mapped) ? c : QChar(char16_t(mapped));
  }
  return result;
}

// The sort keys of one text, level by level.
struct TCollationKey {
  std::vector<quint32> Primary;
  std::vector<quint32> Secondary;
  std::vector<quint8> Tertiary;
};

quint32 CharacterGroup(char32_t code)
{
  switch (QChar::category(code)) {
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
      return 2;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
      return 3;
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
      return 4;
    default:
      return 1;  // blanks, controls, punctuation, symbols
  }
}

bool IsMark(char32_t code)
{
  const QChar::Category category = QChar::category(code);
  return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
         category == QChar::Mark_Enclosing;
}

bool IsAscii(QStringView s)
{
  for (QChar c : s)
    if (c.unicode() >= 0x80) return false;
  return true;
}

TCollationKey MakeKey(QStringView text)
{
  TCollationKey key;
  const bool ascii = IsAscii(text);
  const QString decomposed = ascii ? QString() : text.toString().normalized(QString::NormalizationForm_D);
  const QStringView s = ascii ? text : QStringView(decomposed);
  key.Primary.reserve(size_t(s.size()));
  for (qsizetype i = 0; i < s.size(); ++i) {
    char32_t code = s[i].unicode();
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(s[i], s[i + 1]);
      ++i;
    }
    if (!ascii && IsMark(code)) {
      key.Secondary.push_back(code);
      continue;
    }
    key.Secondary.push_back(0);  // a base character: its accents follow
    key.Tertiary.push_back(QChar::isUpper(code) || QChar::isTitleCase(code) ? 1 : 0);
    // "ß" (and its capital) sorts as "ss".
    const bool sharpS = code == 0x00DF || code == 0x1E9E;
    const char32_t folded = sharpS ? U's' : QChar::toCaseFolded(code);
    const quint32 weight = (CharacterGroup(code) << 21) | quint32(folded);
    key.Primary.push_back(weight);
    if (sharpS) key.Primary.push_back(weight);
  }
  return key;
}

template <class T>
int CompareSequences(const std::vector<T>& a, const std::vector<T>& b)
{
  const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (ia == a.end() && ib == b.end()) return 0;
  if (ia == a.end()) return -1;
  if (ib == b.end()) return 1;
  return *ia < *ib ? -1 : 1;
}

// The primary weight of an ASCII character, as MakeKey gives it.
quint32 AsciiWeight(char16_t c)
{
  if (c >= u'0' && c <= u'9') return (2u << 21) | c;
  if (c >= u'A' && c <= u'Z') return (3u << 21) | (c + 32);
  if (c >= u'a' && c <= u'z') return (3u << 21) | c;
  return (1u << 21) | c;
}

// The same order for two ASCII texts without building keys (sorted lists
// compare mostly these).
int CollateAscii(QStringView a, QStringView b, bool caseSensitive)
{
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const quint32 wa = AsciiWeight(a[i].unicode());
    const quint32 wb = AsciiWeight(b[i].unicode());
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  if (!caseSensitive) return 0;
  for (qsizetype i = 0; i < n; ++i) {
    const bool ua = a[i] >= u'A' && a[i] <= u'Z';
    const bool ub = b[i] >= u'A' && b[i] <= u'Z';
    if (ua != ub) return ua ? 1 : -1;
  }
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int Collate(QStringView a, QStringView b, bool caseSensitive)
{
  if (a == b) return 0;
  if (IsAscii(a) && IsAscii(b)) return CollateAscii(a, b, caseSensitive);
  const TCollationKey ka = MakeKey(a);
  const TCollationKey kb = MakeKey(b);
  if (const int c = CompareSequences(ka.Primary, kb.Primary)) return c;
  if (const int c = CompareSequences(ka.Secondary, kb.Secondary)) return c;
  if (!caseSensitive) return 0;
  if (const int c = CompareSequences(ka.Tertiary, kb.Tertiary)) return c;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Qt's character mapping leaves a character unchanged where Unicode has a
// special (multi-character) mapping for it; these have a simple one too.
char32_t SimpleUpper(char32_t c)
{
  // Greek letters with ypogegrammeni: the capital with prosgegrammeni.
  if ((c >= 0x1F80 && c <= 0x1F87) || (c >= 0x1F90 && c <= 0x1F97) || (c >= 0x1FA0 && c <= 0x1FA7))
    return c + 8;
  if (c == 0x1FB3 || c == 0x1FC3 || c == 0x1FF3) return c + 9;
  return QChar::toUpper(c);
}

char32_t SimpleLower(char32_t c)
{
  if (c == 0x0130) return U'i';  // capital I with dot above
  return QChar::toLower(c);
}

}  // namespace

QString AnsiUpperCase(QStringView s)
{
  return MapEachCharacter(s, SimpleUpper);
}

QString AnsiLowerCase(QStringView s)
{
  return MapEachCharacter(s, SimpleLower);
}

int AnsiCompareText(QStringView a, QStringView b)
{
  return Collate(a, b, false);
}

int AnsiCompareStr(QStringView a, QStringView b)
{
  return Collate(a, b, true);
}

}  // namespace velmora
