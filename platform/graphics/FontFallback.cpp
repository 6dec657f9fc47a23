/*
 * Asks fontconfig for the faces that can stand in for a named one and tells which of them draws a
 * code point. The constructor fills the faces and, at the same indexes, their charsets, then the
 * table of Latin choices; later only the memo of other choices changes, under its own mutex.
 * Covers and Runs walk the text by code point and take their answers from that table and memo,
 * which Choose fills by searching the faces in order.
 */
#include "platform/graphics/FontFallback.h"

#include <QChar>
#include <QMutexLocker>
#include <memory>
#include <unordered_map>

namespace velmora {

namespace {

bool IsTrueType(const FcPattern* pattern)
{
  FcChar8* format = nullptr;
  return FcPatternGetString(pattern, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
         qstrcmp(reinterpret_cast<const char*>(format), "TrueType") == 0;
}

FcCharSet* CharsetOf(const FcPattern* pattern)
{
  FcCharSet* charset = nullptr;
  if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &charset) != FcResultMatch) return nullptr;
  // The copy holds a reference of its own, so it outlives the pattern; the caller releases it with
  // FcCharSetDestroy.
  return FcCharSetCopy(charset);
}

// Marks and joiners belong to the character before them.
bool Joins(char32_t c)
{
  switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return true;
    default:
      // The zero-width joiners are format characters, which the categories above miss; the two
      // ranges are variation selectors.
      return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
  }
}

// The code point at Index and its length in UTF-16 units.
char32_t CodePointAt(QStringView Text, qsizetype Index, qsizetype& Units)
{
  const QChar c = Text[Index];
  // A surrogate without its partner counts as one unit, so a caller stepping by Units moves on
  // even in malformed text.
  if (c.isHighSurrogate() && Index + 1 < Text.size() && Text[Index + 1].isLowSurrogate()) {
    Units = 2;
    return QChar::surrogateToUcs4(c, Text[Index + 1]);
  }
  Units = 1;
  return c.unicode();
}

}  // namespace

const TFontFallback& TFontFallback::For(const QString& Name, bool Bold, bool Italic)
{
  static QMutex mutex;
  static std::unordered_map<QString, std::unique_ptr<const TFontFallback>> chains;
  // The last chain asked for on this thread, without the lock.
  thread_local struct {
    QString Name;
    bool Bold = false, Italic = false;
    const TFontFallback* Chain = nullptr;
  } last;
  // The pointer stays good without the lock because chains are never removed and the map holds
  // them by pointer, so a rehash doesn't move them.
  if (last.Chain && last.Bold == Bold && last.Italic == Italic && last.Name == Name) return *last.Chain;
  const QString key =
      Name.toUpper() + QLatin1Char('|') + QLatin1Char(Bold ? 'B' : '-') + QLatin1Char(Italic ? 'I' : '-');
  QMutexLocker lock(&mutex);
  std::unique_ptr<const TFontFallback>& chain = chains[key];
  if (!chain) chain.reset(new TFontFallback(Name, Bold, Italic));
  last.Name = Name;
  last.Bold = Bold;
  last.Italic = Italic;
  last.Chain = chain.get();
  return *chain;
}

TFontFallback::TFontFallback(const QString& Name, bool Bold, bool Italic)
{
  FcPattern* pattern = NewFacePattern(Name, Bold, Italic, false);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FFaces.push_back(FaceOfPattern(match));
    FCharsets.push_back(CharsetOf(match));
    FcPatternDestroy(match);
  } else {
    // An empty entry keeps face 0 present, which Choose returns when no face has the character.
    FFaces.push_back(TFontFace{});
    FCharsets.push_back(nullptr);
  }
  // The faces fontconfig sorts after it: TrueType ones that cover more.
  FcCharSet* covered = FCharsets[0] ? FcCharSetCopy(FCharsets[0]) : FcCharSetCreate();
  // Trimming is off (FcFalse) because fontconfig would also count the coverage of faces the loop
  // skips.
  if (FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
    for (int i = 0; i < sorted->nfont; ++i) {
      const FcPattern* candidate = sorted->fonts[i];
      if (!IsTrueType(candidate)) continue;
      FcCharSet* charset = CharsetOf(candidate);
      if (!charset) continue;
      // With A to Z covered, a face with just A to Z is dropped and one that adds Greek stays.
      if (FcCharSetSubtractCount(charset, covered) == 0) {
        FcCharSetDestroy(charset);
        continue;
      }
      FcCharSet* merged = FcCharSetUnion(covered, charset);
      FcCharSetDestroy(covered);
      covered = merged;
      FFaces.push_back(FaceOfPattern(candidate));
      FCharsets.push_back(charset);
    }
    FcFontSetDestroy(sorted);
  }
  FcCharSetDestroy(covered);
  FcPatternDestroy(pattern);
  // This must follow the loop above, as Choose searches the finished list of faces.
  for (char32_t c = 0; c < FLatin.size(); ++c)
    FLatin[c] = Choose(c);
}

TFontFallback::~TFontFallback()
{
  for (FcCharSet* charset : FCharsets)
    if (charset) FcCharSetDestroy(charset);
}

bool TFontFallback::Has(int Face, char32_t Character) const
{
  const FcCharSet* charset = FCharsets[size_t(Face)];
  return charset && FcCharSetHasChar(charset, Character);
}

int TFontFallback::Choose(char32_t Character) const
{
  for (int face = 0; face < Count(); ++face)
    if (Has(face, Character)) return face;
  return 0;
}

int TFontFallback::FaceOf(char32_t Character) const
{
  if (Character < FLatin.size()) return FLatin[Character];
  // Threads share one chain, and this const method may insert into the memo.
  QMutexLocker lock(&FMutex);
  auto it = FChosen.constFind(Character);
  if (it == FChosen.constEnd()) it = FChosen.insert(Character, Choose(Character));
  return *it;
}

bool TFontFallback::Covers(QStringView Text) const
{
  for (qsizetype i = 0, units = 1; i < Text.size(); i += units) {
    // Latin characters read their choice directly: every memo line drawn
    // asks.
    if (const char16_t c = Text[i].unicode(); c < FLatin.size()) {
      units = 1;
      if (FLatin[c] != 0) return false;
    } else if (FaceOf(CodePointAt(Text, i, units)) != 0) {
      return false;
    }
  }
  return true;
}

std::vector<TFontFaceRun> TFontFallback::Runs(QStringView Text) const
{
  std::vector<TFontFaceRun> runs;
  for (qsizetype i = 0, units = 1; i < Text.size(); i += units) {
    const char32_t c = CodePointAt(Text, i, units);
    int face = FaceOf(c);
    // If a letter fell to face 2 and its accent would choose face 0, the accent goes to face 2
    // when that has it, so the pair isn't split between runs.
    if (!runs.empty() && face != runs.back().Face && Joins(c) && Has(runs.back().Face, c))
      face = runs.back().Face;
    if (!runs.empty() && runs.back().Face == face)
      runs.back().Length += units;
    else
      runs.push_back({i, units, face});
  }
  return runs;
}

}  // namespace velmora
