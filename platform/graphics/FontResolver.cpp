#include "platform/graphics/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace velmora {

namespace {

QString FaceKey(const QString& name, bool bold, bool italic)
{
  return name.toUpper() + QLatin1Char('|') + QLatin1Char(bold ? 'B' : '-') + QLatin1Char(italic ? 'I' : '-');
}

TFontFace MatchFace(const QString& name, bool bold, bool italic, bool trueTypeOnly)
{
  TFontFace face;
  FcPattern* pattern = FcPatternCreate();
  const QByteArray family = name.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (trueTypeOnly) FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match) {
    FcChar8* file = nullptr;
    FcChar8* matchedFamily = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      face.FileName = QString::fromUtf8(reinterpret_cast<const char*>(file));
    if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch)
      face.Family = QString::fromUtf8(reinterpret_cast<const char*>(matchedFamily));
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    face.Index = index;
    face.Bold = weight >= FC_WEIGHT_DEMIBOLD;
    face.Italic = slant != FC_SLANT_ROMAN;
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return face;
}

}  // namespace

TFontFace ResolveFontFace(const QString& name, bool bold, bool italic, bool trueTypeOnly)
{
  static QMutex mutex;
  static QHash<QString, TFontFace> cache;
  const QString key = FaceKey(name, bold, italic) + (trueTypeOnly ? QStringLiteral("|T") : QString());
  QMutexLocker lock(&mutex);
  auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  TFontFace face = MatchFace(name, bold, italic, trueTypeOnly);
  cache.insert(key, face);
  return face;
}

QRawFont RawFontFor(const QString& name, bool bold, bool italic, double pixelSize)
{
  // Base raw fonts per face file, resized copies per size; both per thread.
  thread_local QHash<QString, QRawFont> bases;
  thread_local QHash<QString, QRawFont> sized;
  // Text layout asks for the same font many times in a row.
  thread_local struct {
    QString Name;
    bool Bold = false, Italic = false;
    double Size = -1;
    QRawFont Font;
  } last;
  if (pixelSize == last.Size && bold == last.Bold && italic == last.Italic && name == last.Name)
    return last.Font;
  const auto remember = [&](const QRawFont& font) {
    last.Name = name;
    last.Bold = bold;
    last.Italic = italic;
    last.Size = pixelSize;
    last.Font = font;
    return font;
  };
  const QString key = FaceKey(name, bold, italic);
  const QString sizedKey = key + QLatin1Char('|') + QString::number(pixelSize, 'g', 10);
  auto hit = sized.constFind(sizedKey);
  if (hit != sized.constEnd()) return remember(*hit);

  auto base = bases.find(key);
  if (base == bases.end()) {
    const TFontFace face = ResolveFontFace(name, bold, italic);
    QRawFont font;
    if (!face.FileName.isEmpty()) font.loadFromFile(face.FileName, 12, QFont::PreferNoHinting);
    base = bases.insert(key, font);
  }
  QRawFont font = *base;
  if (font.isValid()) font.setPixelSize(pixelSize);
  if (sized.size() > 512) sized.clear();
  sized.insert(sizedKey, font);
  return remember(font);
}

}  // namespace velmora
