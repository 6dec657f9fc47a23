// Shaping with HarfBuzz over an installed font file: the glyphs that draw a
// run of text of one direction, in visual order, with the characters they
// stand for and their advances. The canvas draws joined and right-to-left
// scripts with it and the PDF writer writes its glyph ids, so both show the
// same glyphs of the same file.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

struct TFontFace;

struct TShapedGlyph {
  std::uint32_t Glyph = 0;
  std::uint32_t Cluster = 0;  // UTF-16 index of the first character it draws
  int Advance = 0;            // font units
  int XOffset = 0;            // font units, y upwards
  int YOffset = 0;
};

class TTextShaper {
 public:
  // Over the bytes of a font file (shared, kept) and the face Index in it.
  TTextShaper(const QByteArray& FontData, int Index);
  ~TTextShaper();
  TTextShaper(const TTextShaper&) = delete;
  TTextShaper& operator=(const TTextShaper&) = delete;

  // The shaper of an installed face, loaded on first use and kept for the
  // thread (shapers are not shared between threads); nullptr when the
  // face's file cannot be read.
  static TTextShaper* ForFace(const TFontFace& Face);

  int UnitsPerEm() const { return FUnitsPerEm; }
  // Shapes Text[Start, Start + Length) in one direction (the rest of Text
  // is context), in visual order. Kerning and optional ligatures stay off:
  // text is measured by the nominal advances of single characters, and
  // each glyph keeps its characters.
  std::vector<TShapedGlyph> Shape(const QString& Text, int Start, int Length, bool Rtl);
  int GlyphAdvance(std::uint32_t Glyph) const;
  std::uint32_t NominalGlyph(char32_t Character) const;
  // True when the font substitutes glyphs (its GSUB table has features).
  bool Substitutes() const;

 private:
  struct THb;
  QByteArray FData;
  std::unique_ptr<THb> FHb;
  int FUnitsPerEm = 1000;
};

// One run of a line in one reading direction: Start and Length in UTF-16
// units of the line, Rtl when it reads right to left.
struct TvlxBidiRun {
  int Start, Length;
  bool Rtl;
};
// Splits a line into direction runs and returns them in visual order (left to
// right) for a left-to-right or right-to-left base direction. A small pass of
// our own: each character takes its strong direction (Hebrew/Arabic right to
// left; letters, digits and Arabic-Indic digits left to right); a stretch of
// neutrals takes the direction of the runs on both sides when they agree,
// else the base direction. Explicit embedding and override controls are not
// interpreted, and mirroring is left to the font.
std::vector<TvlxBidiRun> vlxBidiRuns(const QString& Text, bool RightToLeft);
// The line's UTF-16 indexes in visual order: runs from vlxBidiRuns, the
// characters of a right-to-left run reversed (surrogate pairs kept whole).
std::vector<int> vlxVisualOrder(const QString& Text, bool RightToLeft);

class TFontFallback;

// A stretch of a line that one face draws in one direction.
struct TShapingPiece {
  int Face = 0;  // of the fallback chain
  int Start = 0, Length = 0;
  bool Rtl = false;
};
// The line cut into stretches of one direction and one face of Chain, in
// visual order (the direction runs of vlxBidiRuns, their face stretches
// reversed in a right-to-left run).
std::vector<TShapingPiece> vlxShapingPieces(const QString& Text, bool RightToLeft,
                                            const TFontFallback& Chain);

// True when text needs shaping to be drawn right: characters of scripts
// whose letters join or combine, right-to-left scripts, combining marks.
bool vlxNeedsShaping(QStringView Text);
// True when letters of the text join one another (Arabic, Syriac, ...):
// their glyphs must be placed one after another, at their own advances.
bool vlxIsCursive(QStringView Text);

}  // namespace velmora
