#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "FontToolsSupport.h"
#include "export/pdf/vlxTrueType.h"
#include "platform/graphics/Graphics.h"

using namespace velmora;

namespace {

// Checks subsets against their sources. Arguments: pairs of source and
// subset files; stdin: a JSON list of the kept glyph lists. Prints the
// problems found as a JSON list of texts.
const char* kCheckSubsets = R"(
import json, sys, struct
from fontTools.ttLib import TTFont
args = sys.argv[1:]
kept_lists = json.load(sys.stdin)
problems = []
SKIPPED = {'EBLC', 'EBDT', 'hdmx', 'VDMX', 'DSIG'}
for n in range(0, len(args), 2):
    src_path, sub_path = args[n], args[n + 1]
    tag = '%s: ' % src_path.rsplit('/', 1)[-1]
    if '#' in src_path:
        p, i = src_path.rsplit('#', 1)
        src = TTFont(p, fontNumber=int(i))
    else:
        src = TTFont(src_path)
    try:
        sub = TTFont(sub_path, checkChecksums=2)
    except Exception as e:
        problems.append(tag + 'checksum or load: %r' % e); continue
    data = open(sub_path, 'rb').read()
    if len(data) % 4 or sum(struct.unpack('>%dI' % (len(data) // 4), data)) % (1 << 32) != 0xB1B0AFBA:
        problems.append(tag + 'whole-font checksum')
    # post 3.0 carries no glyph names: glyphs are compared by index.
    order, sub_order = src.getGlyphOrder(), sub.getGlyphOrder()
    if len(sub_order) != len(order): problems.append(tag + 'glyph count'); continue
    if ({c: src.getGlyphID(n) for c, n in src.getBestCmap().items()} !=
            {c: sub.getGlyphID(n) for c, n in sub.getBestCmap().items()}):
        problems.append(tag + 'cmap')
    if [src['hmtx'][n] for n in order] != [sub['hmtx'][n] for n in sub_order]: problems.append(tag + 'hmtx')
    want_tables = set(src.reader.keys()) - SKIPPED
    if set(sub.reader.keys()) != want_tables:
        problems.append(tag + 'tables %s' % sorted(set(sub.reader.keys()) ^ want_tables))
    if sub.reader.tables['post'].length != 32 or sub['post'].formatType != 3.0:
        problems.append(tag + 'post')
    for t in ('OS/2', 'hhea', 'maxp', 'name', 'cmap', 'prep', 'cvt ', 'fpgm', 'GSUB', 'kern'):
        if t in want_tables and src.reader[t] != sub.reader[t]:
            problems.append(tag + 'table %s changed' % t)
    if sub['head'].indexToLocFormat == 0:
        loca = sub.reader['loca']
        if struct.unpack('>H', loca[-2:])[0] * 2 != sub.reader.tables['glyf'].length:
            problems.append(tag + 'last short loca entry')
    sg, bg = src['glyf'], sub['glyf']
    keep, todo = set(), [0] + kept_lists[n // 2]
    while todo:
        g = todo.pop()
        if g in keep: continue
        keep.add(g)
        glyph = sg[order[g]]
        if glyph.isComposite():
            todo += [src.getGlyphID(c.glyphName) for c in glyph.components]
    for g, name in enumerate(order):
        a, b = sg[name], bg[sub_order[g]]
        if g in keep:
            if a.getCoordinates(sg)[0] != b.getCoordinates(bg)[0] or a.numberOfContours != b.numberOfContours:
                problems.append(tag + 'outline of glyph %d' % g)
        elif b.numberOfContours != 0:
            problems.append(tag + 'glyph %d not empty' % g)
print(json.dumps(problems))
)";

// Builds a collection of three copies of a font whose full names are the
// three given names, each with a signature table the subset must drop.
const char* kMakeCollection = R"(
import sys
from fontTools.ttLib import TTFont, TTCollection, newTable
src, out = sys.argv[1], sys.argv[2]
fonts = []
for full in sys.argv[3:]:
    f = TTFont(src)
    for r in f['name'].names:
        if r.nameID == 4:
            r.string = full
    d = newTable('DSIG')
    d.ulVersion, d.usFlag, d.usNumSigs, d.signatureRecords = 1, 0, 0, []
    f['DSIG'] = d
    fonts.append(f)
c = TTCollection()
c.fonts = fonts
c.save(out)
print('[]')
)";

// Components of composite glyphs whose components are composite too.
const char* kNestedComposites = R"(
import json, sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1]); g = f['glyf']; order = f.getGlyphOrder()
nested = [f.getGlyphID(n) for n in order if g[n].isComposite() and
          any(g[c.glyphName].isComposite() for c in g[n].components)]
print(json.dumps(nested[:5]))
)";

QList<std::uint32_t> glyphsOf(TrueTypeFont& font, const QString& text)
{
  QList<std::uint32_t> glyphs;
  for (const QChar c : text)
    glyphs.append(font.cmap_table->GetGlyphIndex(c.unicode()));
  return glyphs;
}

QByteArray packSingle(const QByteArray& data, const QList<std::uint32_t>& glyphs)
{
  TrueTypeCollection collection;
  collection.Initialize(data.constData(), std::uint64_t(data.size()));
  return collection.PackFont(QString(), false, false, glyphs);
}

QString writeTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

QJsonArray toJson(const QList<std::uint32_t>& glyphs)
{
  QJsonArray array;
  for (const std::uint32_t g : glyphs)
    array.append(int(g));
  return array;
}

}  // namespace

// Subsets of every installed test font, checked by fontTools: kept outlines
// (with their components, nested ones too) equal the source, others are
// empty; glyph count, cmap, hmtx and the copied tables unchanged; skipped
// tables gone; post 3.0 of 32 bytes; table and whole-font checksums hold.
TEST(TrueTypeSubset, FontToolsAcceptsSubsetsOfInstalledFonts)
{
  if (test::fontToolsPython().isEmpty()) GTEST_SKIP() << "python3-fonttools missing";
  const QTemporaryDir dir;
  QStringList args;
  QJsonArray kept;
  const QList<test::InstalledFont> fonts = test::installedTestFonts();
  for (int n = 0; n < fonts.size(); ++n) {
    const QByteArray data = test::readFile(fonts[n].FileName);
    TrueTypeFont probe(
        TTFData(reinterpret_cast<const std::uint8_t*>(data.constData()), std::uint64_t(data.size())), 0,
        IgnoreChecksum);
    probe.PrepareFont();
    QList<std::uint32_t> glyphs = glyphsOf(probe, QStringLiteral("The quick brown fox ÀÉÎõü Ǻ ǻ"));
    if (n == 0) glyphs = {5, 3};
    const QJsonArray nested =
        test::runFontToolsJson(QString::fromLatin1(kNestedComposites), {fonts[n].FileName}).array();
    for (const auto& g : nested)
      glyphs.append(std::uint32_t(g.toInt()));
    const QByteArray subset = packSingle(data, glyphs);
    ASSERT_FALSE(subset.isEmpty());
    EXPECT_LT(subset.size(), data.size());
    args << fonts[n].FileName << writeTemp(dir, QStringLiteral("subset%1.ttf").arg(n), subset);
    kept.append(toJson(glyphs));
    // The source is left as it was: packing again gives the same bytes.
    EXPECT_EQ(packSingle(data, glyphs), subset);
  }
  const QJsonArray problems =
      test::runFontToolsJson(QString::fromLatin1(kCheckSubsets), args, QJsonDocument(kept).toJson()).array();
  EXPECT_TRUE(problems.isEmpty()) << QJsonDocument(problems).toJson().constData();
}

TEST(TrueTypeSubset, KeptListRules)
{
  const QByteArray data = test::readFile(test::installedTestFonts().value(0).FileName);
  TrueTypeFont font(
      TTFData(reinterpret_cast<const std::uint8_t*>(data.constData()), std::uint64_t(data.size())), 0,
      IgnoreChecksum);
  font.PrepareFont();
  font.SetUsedGlyphs({7, 3, 7, 9});
  EXPECT_EQ(font.UsedGlyphs(), (QList<std::uint16_t>{7, 3, 9}));
  font.AddCharacterToKeepList(3);
  font.AddCharacterToKeepList(65535);
  EXPECT_EQ(font.UsedGlyphs().size(), 4);
  try {
    font.SetUsedGlyphs({1, 65536});
    ADD_FAILURE() << "no exception";
  } catch (const ETrueTypeError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Format errir"));
  }
  // Character mode maps the kept values through the cmap.
  font.SetUsedGlyphs({'A'});
  const QByteArray byChar = font.PackFont(false);
  font.SetUsedGlyphs({font.cmap_table->GetGlyphIndex('A')});
  EXPECT_EQ(font.PackFont(true), byChar);
}

// A collection of three members generated by fontTools: the member is
// chosen by full name (the Japanese face name through its English name),
// by the face index the font resolver reports, or else the last one.
TEST(TrueTypeSubset, CollectionMemberByNameOrIndex)
{
  if (test::fontToolsPython().isEmpty()) GTEST_SKIP() << "python3-fonttools missing";
  const QTemporaryDir dir;
  const QString ttc = dir.filePath(QStringLiteral("three.ttc"));
  test::runFontToolsJson(QString::fromLatin1(kMakeCollection),
                         {test::installedTestFonts().value(0).FileName, ttc, QStringLiteral("MS Gothic"),
                          QStringLiteral("MS UI Gothic"), QStringLiteral("MS PGothic")});
  const QByteArray data = test::readFile(ttc);
  ASSERT_TRUE(data.startsWith("ttcf"));

  auto fullNameOf = [](const QByteArray& font) {
    TrueTypeCollection c;
    c.Initialize(font.constData(), std::uint64_t(font.size()));
    c.FontCollection()[0]->PrepareFont();
    return c.FontCollection()[0]->Names()->GetName(4);
  };
  const struct {
    QString face;
    bool bold;
    int index;
    const char* member;
  } cases[] = {
      {QStringLiteral("ＭＳ Ｐゴシック"), false, -1, "MS PGothic"},
      {QStringLiteral("MS UI Gothic"), false, -1, "MS UI Gothic"},
      {QStringLiteral("MS Gothic"), false, -1, "MS Gothic"},
      {QStringLiteral("MS Gothic"), true, -1, "MS PGothic"},  // no "MS Gothic Bold": the last member
      {QStringLiteral("MS Gothic"), false, 1, "MS UI Gothic"},
  };
  QStringList args;
  QJsonArray kept;
  for (const auto& c : cases) {
    TrueTypeCollection collection;
    collection.Initialize(data.constData(), std::uint64_t(data.size()));
    ASSERT_EQ(collection.FontCollection().size(), 3u);
    const QByteArray subset = collection.PackFont(c.face, c.bold, false, {36, 37}, c.index);
    EXPECT_EQ(fullNameOf(subset), QString::fromLatin1(c.member)) << c.face.toStdString();
    EXPECT_TRUE(collection.Warnings().isEmpty());
    if (args.isEmpty()) {
      args << ttc + QStringLiteral("#2") << writeTemp(dir, QStringLiteral("member.ttf"), subset);
      kept.append(toJson({36, 37}));
    }
  }
  // Through a report font: name and styles.
  TFont font;
  font.SetName(QStringLiteral("MS UI Gothic"));
  TrueTypeCollection collection;
  collection.Initialize(data.constData(), std::uint64_t(data.size()));
  EXPECT_EQ(fullNameOf(collection.PackFont(font, {36})), QStringLiteral("MS UI Gothic"));

  // The subset of the third member passes the fontTools checks; its DSIG
  // table is gone and the directory counts only the kept tables.
  const QJsonArray problems =
      test::runFontToolsJson(QString::fromLatin1(kCheckSubsets), args, QJsonDocument(kept).toJson()).array();
  EXPECT_TRUE(problems.isEmpty()) << QJsonDocument(problems).toJson().constData();
}
