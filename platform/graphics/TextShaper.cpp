/*
 * Splits a line into stretches of one direction and one font face, and turns such a stretch into
 * positioned glyphs with HarfBuzz. vlxShapingPieces crosses the direction runs of vlxBidiRuns with
 * the face runs of the fallback chain, and the fields of a piece are what Shape takes. ForFace
 * finds the shaper of a face in a per-thread cache. A shaper reuses one buffer for its Shape
 * calls, so two threads must not use it at once. vlxNeedsShaping and vlxIsCursive only classify
 * text by script and load no font.
 */
#include "platform/graphics/TextShaper.h"

#include <hb-ot.h>
#include <hb.h>

#include <QHash>
#include <QStringView>
#include <algorithm>

#include "platform/base/Files.h"
#include "platform/graphics/FontFallback.h"
#include "platform/graphics/FontResolver.h"

namespace velmora {

// Owns the HarfBuzz objects of one shaper. The destroy functions accept null, so an object that
// was never created needs no check.
struct TTextShaper::THb {
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  hb_buffer_t* buffer = nullptr;
  ~THb()
  {
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
};

TTextShaper::TTextShaper(const QByteArray& FontData, int Index)
    : FData(FontData), FHb(std::make_unique<THb>())
{
  // The blob points into FData without copying it, so those bytes must stay unchanged while the
  // blob lives. FData is declared before FHb and is therefore destroyed after it.
  FHb->blob =
      hb_blob_create(FData.constData(), unsigned(FData.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  FHb->face = hb_face_create(FHb->blob, unsigned(Index));
  const unsigned upem = hb_face_get_upem(FHb->face);
  FUnitsPerEm = upem > 0 ? int(upem) : 1000;
  FHb->font = hb_font_create(FHb->face);
  // With the scale equal to the units per em, positions come back in font units: at 2048 units, an
  // advance of half an em is 1024.
  hb_font_set_scale(FHb->font, FUnitsPerEm, FUnitsPerEm);
  FHb->buffer = hb_buffer_create();
}

// Defined here because the unique_ptr needs the complete THb to delete it.
TTextShaper::~TTextShaper() = default;

TTextShaper* TTextShaper::ForFace(const TFontFace& Face)
{
  // The key joins file name and index, so two faces of one collection file get separate shapers.
  // Entries are not removed, so a returned pointer stays valid until the thread ends.
  thread_local QHash<QString, std::shared_ptr<TTextShaper>> shapers;
  const QString key = Face.FileName + u'#' + QString::number(Face.Index);
  auto found = shapers.constFind(key);
  if (found == shapers.constEnd()) {
    std::shared_ptr<TTextShaper> shaper;
    try {
      // An empty name or a failed load leaves the pointer null. The null is cached as well, so a
      // bad file is tried once per thread.
      if (!Face.FileName.isEmpty())
        shaper = std::make_shared<TTextShaper>(LoadFileBytes(Face.FileName), Face.Index);
    } catch (const std::exception&) {
      // An unreadable file draws unshaped.
    }
    found = shapers.insert(key, shaper);
  }
  return found.value().get();
}

std::vector<TShapedGlyph> TTextShaper::Shape(const QString& Text, int Start, int Length, bool Rtl)
{
  hb_buffer_t* buffer = FHb->buffer;
  hb_buffer_clear_contents(buffer);
  // The whole text goes in with the range marked, so a letter at the edge of the range still joins
  // its neighbour outside it. Clusters count from the start of Text: with Start 5 the first
  // character has cluster 5, not 0.
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(Text.utf16()), int(Text.size()),
                      unsigned(Start), Length);
  hb_buffer_set_direction(buffer, Rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // Fills in only what is unset, here script and language; the direction set above stays.
  hb_buffer_guess_segment_properties(buffer);
  // Value 0 switches a feature off, and the range 0 to unsigned(-1) covers the whole buffer.
  // Features not listed, such as the joining forms, keep HarfBuzz's defaults.
  static const hb_feature_t features[] = {
      {HB_TAG('k', 'e', 'r', 'n'), 0, 0, unsigned(-1)},
      {HB_TAG('l', 'i', 'g', 'a'), 0, 0, unsigned(-1)},
      {HB_TAG('c', 'l', 'i', 'g'), 0, 0, unsigned(-1)},
  };
  hb_shape(FHb->font, buffer, features, 3);
  unsigned count = 0;
  // Both arrays belong to the buffer and last only until it changes, hence the copy. After
  // hb_shape, codepoint holds a glyph id, and count may differ from Length.
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<TShapedGlyph> glyphs(count);
  for (unsigned i = 0; i < count; ++i)
    glyphs[i] = {info[i].codepoint, info[i].cluster, position[i].x_advance, position[i].x_offset,
                 position[i].y_offset};
  return glyphs;
}

int TTextShaper::GlyphAdvance(std::uint32_t Glyph) const
{
  return hb_font_get_glyph_h_advance(FHb->font, Glyph);
}

// Returns 0, the missing glyph, when the font does not map the character.
std::uint32_t TTextShaper::NominalGlyph(char32_t Character) const
{
  hb_codepoint_t glyph = 0;
  hb_font_get_nominal_glyph(FHb->font, Character, &glyph);
  return glyph;
}

bool TTextShaper::Substitutes() const
{
  return hb_ot_layout_table_get_feature_tags(FHb->face, HB_OT_TAG_GSUB, 0, nullptr, nullptr) > 0;
}

namespace {

// Tests the script of each code point from U+0300 up and stops at the first match; a surrogate
// pair is tested as one character.
template <typename F>
bool AnyScript(QStringView Text, F&& Test)
{
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i].unicode();
    if (c < 0x0300) continue;  // Latin, punctuation, digits
    char32_t code = c;
    if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && Text[i + 1].isLowSurrogate())
      code = QChar::surrogateToUcs4(c, Text[++i].unicode());
    if (Test(QChar::script(code))) return true;
  }
  return false;
}

}  // namespace

// Intersects every direction run with every face run. With faces over 0-4 and 4-10, a direction
// run over 2-8 gives 2-4 and 4-8, and if it is right-to-left these are swapped so that 4-8 comes
// first.
std::vector<TShapingPiece> vlxShapingPieces(const QString& Text, bool RightToLeft, const TFontFallback& Chain)
{
  const std::vector<TFontFaceRun> faces = Chain.Runs(Text);
  std::vector<TShapingPiece> pieces;
  for (const TvlxBidiRun& bidi : vlxBidiRuns(Text, RightToLeft)) {
    const size_t first = pieces.size();
    for (const TFontFaceRun& face : faces) {
      const qsizetype start = std::max<qsizetype>(face.Start, bidi.Start);
      const qsizetype end = std::min<qsizetype>(face.Start + face.Length, bidi.Start + bidi.Length);
      if (start < end) pieces.push_back({face.Face, int(start), int(end - start), bidi.Rtl});
    }
    if (bidi.Rtl) std::reverse(pieces.begin() + qsizetype(first), pieces.end());
  }
  return pieces;
}

bool vlxNeedsShaping(QStringView Text)
{
  // Lists the scripts that draw well unshaped; all others need shaping. Combining marks have the
  // script Inherited, so "e" followed by U+0301 returns true.
  return AnyScript(Text, [](QChar::Script s) {
    switch (s) {
      case QChar::Script_Common:
      case QChar::Script_Latin:
      case QChar::Script_Greek:
      case QChar::Script_Cyrillic:
      case QChar::Script_Armenian:
      case QChar::Script_Georgian:
      case QChar::Script_Han:
      case QChar::Script_Hiragana:
      case QChar::Script_Katakana:
      case QChar::Script_Bopomofo:
      case QChar::Script_Hangul:
      case QChar::Script_Unknown:
        return false;
      default:
        return true;
    }
  });
}

bool vlxIsCursive(QStringView Text)
{
  // Here the default is false, the reverse of vlxNeedsShaping: Hebrew needs shaping but is not
  // cursive.
  return AnyScript(Text, [](QChar::Script s) {
    switch (s) {
      case QChar::Script_Arabic:
      case QChar::Script_Syriac:
      case QChar::Script_Nko:
      case QChar::Script_Mongolian:
      case QChar::Script_Mandaic:
      case QChar::Script_PhagsPa:
      case QChar::Script_Manichaean:
      case QChar::Script_PsalterPahlavi:
      case QChar::Script_HanifiRohingya:
      case QChar::Script_Sogdian:
      case QChar::Script_Adlam:
        return true;
      default:
        return false;
    }
  });
}

namespace {

// Strong direction of a code point: 1 right-to-left, 0 left-to-right
// (digits count as left-to-right runs), -1 neutral.
int StrongDirection(char32_t c)
{
  switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
      return 1;
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirAN:
    case QChar::DirLRE:
    case QChar::DirLRO:
      return 0;
    default:
      return -1;
  }
}

}  // namespace

// Take "ab XY 12" with XY Hebrew. On a left-to-right base the runs are 0-3, 3-5 (right-to-left)
// and 5-8. On a right-to-left base both spaces join XY, and the result is 6-8, 2-6, 0-2.
std::vector<TvlxBidiRun> vlxBidiRuns(const QString& Text, bool RightToLeft)
{
  std::vector<TvlxBidiRun> runs;
  const auto n = Text.size();
  if (n == 0) return runs;
  const int paragraph = RightToLeft ? 1 : 0;

  // Strong directions per UTF-16 unit; neutrals between two equal strong
  // directions take theirs, others the paragraph's.
  std::vector<int> dir(std::size_t(n), -1);
  for (qsizetype i = 0; i < n;) {
    char32_t c = Text[i].unicode();
    qsizetype len = 1;
    if (Text[i].isHighSurrogate() && i + 1 < n && Text[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(Text[i], Text[i + 1]);
      len = 2;
    }
    // Both halves of a surrogate pair get the same direction, so no run can split it.
    for (qsizetype k = 0; k < len; ++k)
      dir[std::size_t(i + k)] = StrongDirection(c);
    i += len;
  }
  for (qsizetype i = 0; i < n;) {
    if (dir[std::size_t(i)] >= 0) {
      ++i;
      continue;
    }
    qsizetype j = i;
    while (j < n && dir[std::size_t(j)] < 0)
      ++j;
    // The ends of the line count as having the base direction.
    const int before = i > 0 ? dir[std::size_t(i - 1)] : paragraph;
    const int after = j < n ? dir[std::size_t(j)] : paragraph;
    const int resolved = before == after ? before : paragraph;
    for (qsizetype k = i; k < j; ++k)
      dir[std::size_t(k)] = resolved;
    i = j;
  }

  for (qsizetype i = 0; i < n;) {
    qsizetype j = i;
    while (j < n && dir[std::size_t(j)] == dir[std::size_t(i)])
      ++j;
    runs.push_back({int(i), int(j - i), dir[std::size_t(i)] == 1});
    i = j;
  }
  if (RightToLeft) std::reverse(runs.begin(), runs.end());
  return runs;
}

std::vector<int> vlxVisualOrder(const QString& Text, bool RightToLeft)
{
  std::vector<int> order;
  order.reserve(std::size_t(Text.size()));
  for (const TvlxBidiRun& run : vlxBidiRuns(Text, RightToLeft)) {
    if (!run.Rtl) {
      for (int k = run.Start; k < run.Start + run.Length; ++k)
        order.push_back(k);
      continue;
    }
    for (int k = run.Start + run.Length - 1; k >= run.Start; --k) {
      // Going backwards, the low half is met first. The pair is written high half first, and the
      // extra step skips the half already written.
      if (Text.at(k).isLowSurrogate() && k > run.Start && Text.at(k - 1).isHighSurrogate()) {
        order.push_back(k - 1);
        order.push_back(k);
        --k;
      } else {
        order.push_back(k);
      }
    }
  }
  return order;
}

}  // namespace velmora
