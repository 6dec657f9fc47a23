// Finds installed font files for face names and gives raw fonts for measuring
// and drawing. Face names resolve through fontconfig, so aliases such as
// "Arial" -> "Liberation Sans" follow the machine's (or the test suite's)
// fontconfig set-up. The PDF writer embeds the same files.
#pragma once

#include <fontconfig/fontconfig.h>

#include <QRawFont>
#include <QString>

namespace velmora {

struct TFontFace {
  QString FileName;  // empty when nothing matched
  int Index = 0;     // face index inside a collection file
  QString Family;    // the family fontconfig chose
  bool Bold = false;
  bool Italic = false;
};

// The installed face that best matches a face name and style (cached). With
// `trueTypeOnly` only faces with TrueType outlines are considered: the PDF
// writer embeds those, and a CFF-only match never reaches its font reader.
TFontFace ResolveFontFace(const QString& name, bool bold, bool italic, bool trueTypeOnly = false);

// A fontconfig pattern asking for a face name and style (scalable, with
// TrueType outlines when `trueTypeOnly`), with the configuration's and the
// default substitutions applied. The caller destroys it.
FcPattern* NewFacePattern(const QString& name, bool bold, bool italic, bool trueTypeOnly);
// The face a pattern of fontconfig's font set names.
TFontFace FaceOfPattern(const FcPattern* pattern);

// A raw font of one face with an em size of `pixelSize` device pixels,
// design metrics, cached per thread like RawFontFor. A face inside a
// collection is loaded as the member the face names.
QRawFont RawFontForFace(const TFontFace& face, double pixelSize);

// A raw font of that face with an em size of `pixelSize` device pixels, with
// design metrics (no hinting), so that positions scale linearly between
// resolutions. Cached per thread: raw fonts are not shared between threads.
QRawFont RawFontFor(const QString& name, bool bold, bool italic, double pixelSize);

}  // namespace velmora
