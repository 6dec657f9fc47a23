// One composite font of a PDF document: a Type0 font with the Identity-H
// encoding over a CIDFontType2 (TrueType) descendant and a ToUnicode map.
// Text is shaped with HarfBuzz over the same font file the text layout
// measured (the font resolver, asked for TrueType outlines only), so the
// glyph ids written into content streams are ids of that file; the program
// embedded at the end is a subset of it that keeps those ids.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

#include "export/pdf/vlxTrueType.h"
#include "platform/graphics/FontResolver.h"

namespace velmora {

class TvlxPDFWriter;
class TTextShaper;

// The faces whose bold and italic are simulated in the content: their
// PDF name has no style suffix and one font serves every style.
bool vlxPDFIsSimulatedStyleFace(const QString& FaceName);

class TvlxPDFFont {
 public:
  // The font for a face and style as the report names it; the face is
  // resolved to an installed TrueType file at once. Raises EvlxPDFError
  // when no TrueType face can be found.
  TvlxPDFFont(const QString& FaceName, bool Bold, bool Italic, bool Underline, bool StrikeOut);
  // The font of one installed TrueType face, as font fallback picks it for
  // characters a report font lacks: named by the face's family and style.
  explicit TvlxPDFFont(const TFontFace& Face);
  ~TvlxPDFFont();
  TvlxPDFFont(const TvlxPDFFont&) = delete;
  TvlxPDFFont& operator=(const TvlxPDFFont&) = delete;

  // True when this font serves text of that face and style.
  bool Matches(const QString& FaceName, bool Bold, bool Italic, bool Underline, bool StrikeOut) const;
  // True when this font's glyphs are those of that installed face.
  bool HasGlyphsOf(const TFontFace& Face) const;

  // Shapes one line (logical order; `RightToLeft` gives the paragraph's
  // direction) and returns its glyph ids in visual order; new glyphs are
  // recorded with their widths and the characters they stand for.
  QList<std::uint16_t> RemapString(const QString& Text, bool RightToLeft);
  // Shapes the characters Start .. Start + Length - 1 of Text, one direction
  // (the rest of Text is context), appending the glyph ids to Out in visual
  // order; new glyphs are recorded.
  void ShapeRun(const QString& Text, int Start, int Length, bool Rtl, QList<std::uint16_t>& Out);
  // Glyph ids as a hexadecimal string operand, four digits per glyph.
  static QByteArray HexGlyphs(const QList<std::uint16_t>& Glyphs);
  // The same appended to Out.
  static void AppendHexGlyphs(QByteArray& Out, const QList<std::uint16_t>& Glyphs);
  // The same written at Out, which has room for the four digits per glyph
  // and the two brackets; returns the end of what was written.
  static char* WriteHexGlyphs(char* Out, const QList<std::uint16_t>& Glyphs);
  // Advance of a glyph in thousandths of an em.
  int GlyphWidth(std::uint16_t Glyph) const;

  // The PDF font name: the face's ANSI bytes with delimiters escaped,
  // ",Bold", ",Italic" or ",BoldItalic", bytes of 128 and above as "#XX".
  QByteArray GetFontName() const;
  // The tag of the embedded subset: six capital letters, taken from the
  // resource name, the font name and the used glyphs, so the subsets of one
  // document differ. The written font names are the tag, "+" and the name.
  QByteArray SubsetTag() const;
  // The subset font program holding the used glyphs (their ids kept).
  QByteArray GetFontFile();
  // Writes the font program, descriptor, ToUnicode map, CID system
  // information, CID font and, at the reserved number, the Type0 font.
  void WriteFont(TvlxPDFWriter& Writer);

  // Resource name ("/F" and the position in the document's font list).
  QByteArray Name;
  // The Type0 object's number, reserved at the end of the first page that
  // names the font; 0 before.
  int Reference = 0;

  const QList<std::uint16_t>& UsedAlphabet() const { return FUsedAlphabet; }
  const QList<int>& Widths() const { return FWidths; }
  const QList<QString>& UsedAlphabetUnicode() const { return FUsedAlphabetUnicode; }
  const QString& FaceName() const { return FFaceName; }
  const QString& FileName() const { return FFileName; }

 private:
  void Load(const TFontFace& Face, bool Bold, bool Italic);
  void Record(std::uint16_t Glyph, const QString& Unicode);
  bool Known(std::uint16_t Glyph) const;
  bool MapAscii(const QString& Text, QList<std::uint16_t>& Out);

  QString FFaceName;
  bool FBold, FItalic, FUnderline, FStrikeOut;
  QString FFileName;
  int FFaceIndex = 0;
  QByteArray FFontData;
  TrueTypeCollection FCollection;
  TrueTypeFont* FTrueType = nullptr;  // the member of FCollection in use
  TOutlineTextMetric FTextMetric;
  int FUnitsPerEm = 1000;         // of the font's glyphs
  int FMetricsUnitsPerEm = 1000;  // of FTextMetric (Arial's when it stands in)
  std::unique_ptr<TTextShaper> FShaper;
  QList<std::uint16_t> FUsedAlphabet;
  QList<int> FWidths;
  QList<QString> FUsedAlphabetUnicode;
  QList<std::uint8_t> FSeen;  // one flag per glyph id of the font
  // GlyphWidth by glyph id, filled as glyphs are asked for (kUnmeasured
  // before): right-aligned memos measure every line they draw.
  mutable std::vector<int> FGlyphWidths;
  // Lines shaped before, by paragraph direction: report texts repeat (field
  // values, headers), and shaping depends only on the text and direction.
  // Their glyphs are recorded already. Bounded: when full, the lines become
  // the older generation, whose lines move back when met again.
  QHash<QString, QList<std::uint16_t>> FShaped[2];
  QHash<QString, QList<std::uint16_t>> FShapedBefore[2];
  // Glyphs of the printable ASCII characters, kept when the font
  // substitutes no glyphs (its GSUB table has no features): such text maps
  // character by character exactly as shaping would. Empty otherwise.
  std::vector<std::uint16_t> FAsciiGlyphs;
};

}  // namespace velmora
