/*
 * Finds the font file for a family name and style through fontconfig and loads it as a QRawFont of
 * a given pixel size. RawFontFor joins the two steps: ResolveFontFace gives the face,
 * RawFontForFace the font. Faces are plain data and sit in one cache for all threads under a
 * mutex, while raw fonts are cached per thread, since a QRawFont belongs to the thread that made
 * it.
 */
#include "platform/graphics/FontResolver.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QtEndian>

namespace velmora {

// The caller owns the pattern and must destroy it.
FcPattern* NewFacePattern(const QString& name, bool bold, bool italic, bool trueTypeOnly)
{
  FcPattern* pattern = FcPatternCreate();
  const QByteArray family = name.toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (trueTypeOnly) FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
  // Substitution comes after the request is complete, so that the configured rules see all of it;
  // the defaults then fill what is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

TFontFace FaceOfPattern(const FcPattern* pattern)
{
  TFontFace face;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  // The strings belong to the pattern, so they are copied before a caller destroys it. A property
  // the pattern lacks leaves the default set above.
  if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch)
    face.FileName = QString::fromUtf8(reinterpret_cast<const char*>(file));
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch)
    face.Family = QString::fromUtf8(reinterpret_cast<const char*>(family));
  FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
  FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
  face.Index = index;
  // Demibold and heavier count as bold, and any slant but roman, oblique included, as italic.
  face.Bold = weight >= FC_WEIGHT_DEMIBOLD;
  face.Italic = slant != FC_SLANT_ROMAN;
  return face;
}

namespace {

QString FaceKey(const QString& name, bool bold, bool italic)
{
  return name.toUpper() + QLatin1Char('|') + QLatin1Char(bold ? 'B' : '-') + QLatin1Char(italic ? 'I' : '-');
}

TFontFace MatchFace(const QString& name, bool bold, bool italic, bool trueTypeOnly)
{
  TFontFace face;
  FcPattern* pattern = NewFacePattern(name, bold, italic, trueTypeOnly);
  FcResult result = FcResultNoMatch;
  // Fontconfig gives the nearest installed face, so its family may differ from the name asked for.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match) {
    face = FaceOfPattern(match);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return face;
}

quint32 BigEndian32(const QByteArray& data, qsizetype at)
{
  // A read outside the data gives 0, so a cut-off header counts as having no members.
  return at >= 0 && at + 4 <= data.size() ? qFromBigEndian<quint32>(data.constData() + at) : 0;
}

// A member of a font collection as a font file of its own: its table
// directory, then its tables. Empty when the collection is damaged.
QByteArray CollectionMember(const QByteArray& data, int index)
{
  if (!data.startsWith("ttcf") || index < 0 || quint32(index) >= BigEndian32(data, 8)) return {};
  // The offsets of the members start at byte 12, four bytes each: member 2 has its offset at byte
  // 20.
  const qsizetype start = BigEndian32(data, 12 + 4 * qsizetype(index));
  if (start + 12 > data.size()) return {};
  const int tables = qFromBigEndian<quint16>(data.constData() + start + 4);
  // A 12-byte header, then 16 bytes a table: 10 tables make a directory of 172 bytes.
  const qsizetype directory = 12 + 16 * qsizetype(tables);
  if (start + directory > data.size()) return {};
  QByteArray out = data.mid(start, directory);
  for (int t = 0; t < tables; ++t) {
    const qsizetype record = 12 + 16 * qsizetype(t);
    const qsizetype offset = BigEndian32(out, record + 8), length = BigEndian32(out, record + 12);
    if (offset + length > data.size()) return {};
    // Tables start at multiples of four: a size of 173 gets three zero bytes, 172 none. The
    // padding must precede the next line, which records the size as the table's new place.
    out.append((4 - out.size() % 4) % 4, '\0');
    // Offsets in a collection count from the start of the whole file, so each is rewritten for the
    // new one.
    qToBigEndian<quint32>(quint32(out.size()), out.data() + record + 8);
    out.append(data.constData() + offset, length);
  }
  return out;
}

// A face's raw font at a nominal size. QRawFont reads the first member of
// a collection file, so another member is handed over as a file of its own.
QRawFont LoadRawFont(const TFontFace& face)
{
  QRawFont font;
  if (face.FileName.isEmpty()) return font;
  if (face.Index == 0) {
    font.loadFromFile(face.FileName, 12, QFont::PreferNoHinting);
  } else {
    QFile file(face.FileName);
    if (file.open(QIODevice::ReadOnly))
      font.loadFromData(CollectionMember(file.readAll(), face.Index), 12, QFont::PreferNoHinting);
  }
  return font;
}

}  // namespace

TFontFace ResolveFontFace(const QString& name, bool bold, bool italic, bool trueTypeOnly)
{
  static QMutex mutex;
  static QHash<QString, TFontFace> cache;
  // The suffix keeps TrueType-only answers apart: bold Arial gives "ARIAL|B-" or "ARIAL|B-|T".
  const QString key = FaceKey(name, bold, italic) + (trueTypeOnly ? QStringLiteral("|T") : QString());
  QMutexLocker lock(&mutex);
  auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  TFontFace face = MatchFace(name, bold, italic, trueTypeOnly);
  // A failed match is stored too, as an empty face, and isn't tried again.
  cache.insert(key, face);
  return face;
}

QRawFont RawFontForFace(const TFontFace& face, double pixelSize)
{
  // Base raw fonts per face, resized copies per size; both per thread.
  thread_local QHash<QString, QRawFont> bases;
  thread_local QHash<QString, QRawFont> sized;
  const QString key = face.FileName + QLatin1Char('|') + QString::number(face.Index);
  const QString sizedKey = key + QLatin1Char('|') + QString::number(pixelSize, 'g', 10);
  auto hit = sized.constFind(sizedKey);
  if (hit != sized.constEnd()) return *hit;
  auto base = bases.find(key);
  if (base == bases.end()) base = bases.insert(key, LoadRawFont(face));
  // Setting the size detaches this copy, so the base keeps its nominal size.
  QRawFont font = *base;
  if (font.isValid()) font.setPixelSize(pixelSize);
  // Clearing drops only the sized copies; the bases stay, so making them again reads no file.
  if (sized.size() > 512) sized.clear();
  sized.insert(sizedKey, font);
  return font;
}

QRawFont RawFontFor(const QString& name, bool bold, bool italic, double pixelSize)
{
  // Text layout asks for the same font many times in a row.
  thread_local struct {
    QString Name;
    bool Bold = false, Italic = false;
    // A size of -1 makes the first ordinary request miss.
    double Size = -1;
    QRawFont Font;
  } last;
  if (pixelSize == last.Size && bold == last.Bold && italic == last.Italic && name == last.Name)
    return last.Font;
  // This map spares repeated requests the mutex in ResolveFontFace. Its key ignores case, while
  // the check above compares the name exactly.
  thread_local QHash<QString, TFontFace> faces;
  const QString key = FaceKey(name, bold, italic);
  auto face = faces.find(key);
  if (face == faces.end()) face = faces.insert(key, ResolveFontFace(name, bold, italic));
  last.Name = name;
  last.Bold = bold;
  last.Italic = italic;
  last.Size = pixelSize;
  last.Font = RawFontForFace(*face, pixelSize);
  return last.Font;
}

}  // namespace velmora
