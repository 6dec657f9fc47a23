// Font fallback: the characters a face has no glyph for are drawn with
// another installed face that has one, as every text stack on Linux does.
//
// The chain of a face name and style is asked of fontconfig once: the face
// itself first (the one the font resolver gives), then the faces fontconfig
// sorts after it for that name and style, kept when they have TrueType
// outlines and cover characters that no face before them covers. A
// character is drawn by the first face of the chain that has it, and by
// the face itself when none has. A combining mark or a joiner stays with
// the character before it when that character's face has it.
//
// Text layout, screen, printer and the PDF writer all split text with this
// one chain, so every device measures and draws the same faces and wraps at
// the same places; the fallback faces are TrueType, so the PDF writer can
// embed each of them as a font of its own.
#pragma once

#include <fontconfig/fontconfig.h>

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringView>
#include <array>
#include <vector>

#include "platform/graphics/FontResolver.h"

namespace velmora {

// A stretch of text that one face of a chain draws.
struct TFontFaceRun {
  qsizetype Start = 0;   // UTF-16 index
  qsizetype Length = 0;  // UTF-16 code units
  int Face = 0;          // 0: the face itself; otherwise a fallback face
};

class TFontFallback {
 public:
  // The chain of a face name and style, built on first use and kept for
  // the process (thread-safe).
  static const TFontFallback& For(const QString& Name, bool Bold, bool Italic);

  ~TFontFallback();
  TFontFallback(const TFontFallback&) = delete;
  TFontFallback& operator=(const TFontFallback&) = delete;

  // The face of the chain that draws a character.
  int FaceOf(char32_t Character) const;
  // True when the face itself draws every character of Text.
  bool Covers(QStringView Text) const;
  // Text cut into runs of one face each, in text order.
  std::vector<TFontFaceRun> Runs(QStringView Text) const;
  // Face 0 is the face itself.
  const TFontFace& Face(int Index) const { return FFaces[size_t(Index)]; }
  int Count() const { return int(FFaces.size()); }

 private:
  TFontFallback(const QString& Name, bool Bold, bool Italic);
  bool Has(int Face, char32_t Character) const;
  int Choose(char32_t Character) const;

  std::vector<TFontFace> FFaces;
  std::vector<FcCharSet*> FCharsets;  // parallel to FFaces (owned; may be null)
  std::array<int, 256> FLatin{};      // the choice for U+0000..U+00FF
  mutable QMutex FMutex;
  mutable QHash<char32_t, int> FChosen;  // the choices met above U+00FF
};

}  // namespace velmora
