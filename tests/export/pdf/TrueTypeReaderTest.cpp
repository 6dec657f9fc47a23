/*
 * Compares what the TrueType reader extracts from installed fonts with what fontTools reports for
 * the same files, then feeds the reader altered or hand-built bytes and checks the exact error
 * texts. Valid fonts go through Initialize and PrepareFont before any table is queried, and glyph
 * lookups run from cmap to index_to_location to glyph_table. The damaged inputs are made by
 * patching big-endian directory records in place, with recordOf and be32 locating the bytes. Tests
 * that cannot do without fontTools skip themselves when it is missing, while the others need only
 * an installed font.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "FontToolsSupport.h"
#include "export/pdf/vlxTrueType.h"

using namespace velmora;

namespace {

// For every font file: the best cmap over the BMP, the advances, the values
// the outline metrics come from, the names, and some composite glyphs.
const char* kDescribeFonts = R"(
import json, sys
from fontTools.ttLib import TTFont
out = []
for path in sys.argv[1:]:
    f = TTFont(path)
    order = f.getGlyphOrder()
    gid = {n: i for i, n in enumerate(order)}
    cmap = []
    for cp, name in sorted(f.getBestCmap().items()):
        if cp <= 0xFFFF:
            cmap += [cp, gid[name]]
    hmtx = f['hmtx']
    os2, hhea, head = f['OS/2'], f['hhea'], f['head']
    p = os2.panose
    def name(i):
        for r in f['name'].names:
            if ((r.platformID == 3 and r.platEncID == 1) or r.platformID == 0) and (r.nameID & 0xFF) == i:
                return r.toUnicode()
        return ''
    composites = {}
    glyf = f['glyf']
    for n in order:
        g = glyf[n]
        if g.isComposite() and len(composites) < 8:
            composites[str(gid[n])] = [gid[c.glyphName] for c in g.components]
    out.append({
        'numGlyphs': len(order),
        'numberOfHMetrics': hhea.numberOfHMetrics,
        'cmap': cmap,
        'adv': [hmtx[n][0] for n in order],
        'metrics': [os2.usWinAscent + os2.usWinDescent, os2.usWinAscent, os2.usWinDescent, os2.xAvgCharWidth,
                    hhea.advanceWidthMax, os2.usFirstCharIndex, os2.usLastCharIndex,
                    getattr(os2, 'usDefaultChar', 0), getattr(os2, 'usBreakChar', 0),
                    int(f['post'].italicAngle) * 10, head.unitsPerEm, hhea.ascent, hhea.descent,
                    max(hhea.lineGap, 0)],
        'panose': [p.bFamilyType, p.bSerifStyle, p.bWeight, p.bProportion, p.bContrast, p.bStrokeVariation,
                   p.bArmStyle, p.bLetterForm, p.bMidline, p.bXHeight],
        'family': name(1), 'full': name(4),
        'composites': composites,
    })
print(json.dumps(out))
)";

// Returns void because the ASSERT macros need that. A failed ASSERT leaves only this helper, so
// the calling test carries on after it.
void prepare(TrueTypeCollection& collection, const QByteArray& data)
{
  collection.Initialize(data.constData(), std::uint64_t(data.size()));
  ASSERT_EQ(collection.FontCollection().size(), 1u);
  collection.FontCollection()[0]->PrepareFont();
}

// Turns an action's outcome into text, so success and failure can be compared the same way. Only
// Exception and types derived from it are caught; anything else travels on to the test framework.
QString errorOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  // A marker rather than an empty string, so that success stays distinct from an exception with an
  // empty message.
  return QStringLiteral("(no error)");
}

// Offset of a table's directory record in a single font.
int recordOf(const QByteArray& font, const char* tag)
{
  // The table count is the big-endian 16-bit field at offset 4. The quint8 casts stop a byte of
  // 0x80 or more from being sign-extended where char is signed.
  const int count = (quint8(font[4]) << 8) | quint8(font[5]);
  // Records of 16 bytes follow a 12-byte header, so the third one (i = 2) starts at 12 + 32 = 44.
  // The first match wins.
  for (int i = 0; i < count; ++i)
    if (font.mid(12 + 16 * i, 4) == tag) return 12 + 16 * i;
  // No record can start before offset 12, so a negative result is unmistakable.
  return -1;
}

// Reads four bytes, so at + 3 must lie inside b. Each byte is widened to unsigned 32 bits before
// its shift, since shifting a promoted int by 24 could reach the sign bit.
quint32 be32(const QByteArray& b, int at)
{
  return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8 |
         quint8(b[at + 3]);
}

}  // namespace

// Every installed Liberation and DejaVu face against fontTools: glyph of
// every BMP code point, every advance, the outline metrics and names, and
// the components of composite glyphs. Checksums verify (no warnings).
TEST(TrueTypeReader, MatchesFontToolsOnInstalledFonts)
{
  if (test::fontToolsPython().isEmpty()) GTEST_SKIP() << "python3-fonttools missing";
  const QList<test::InstalledFont> fonts = test::installedTestFonts();
  // Without a minimum, a machine with no fonts would run the loop zero times and pass.
  ASSERT_GE(fonts.size(), 6);
  QStringList files;
  for (const auto& f : fonts)
    files << f.FileName;
  const QJsonArray expected = test::runFontToolsJson(QString::fromLatin1(kDescribeFonts), files).array();
  // The script emits one object per argument in argument order, so equal sizes let index n pair a
  // font with its expectations.
  ASSERT_EQ(expected.size(), fonts.size());

  for (int n = 0; n < fonts.size(); ++n) {
    SCOPED_TRACE(fonts[n].FileName.toStdString());
    const QJsonObject e = expected[n].toObject();
    const QByteArray data = test::readFile(fonts[n].FileName);
    TrueTypeCollection collection;
    prepare(collection, data);
    TrueTypeFont& font = *collection.FontCollection()[0];
    EXPECT_TRUE(font.Warnings().isEmpty()) << font.Warnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(font.NumGlyphs(), e[QLatin1String("numGlyphs")].toInt());

    // One pass over the BMP; the first mismatch is reported.
    const QJsonArray cmap = e[QLatin1String("cmap")].toArray();
    // The script sends a flat list of code point and glyph pairs: [65, 36] sets want[65] = 36.
    // Code points it leaves out stay 0, which demands that the reader map them to glyph 0.
    std::vector<int> want(65536, 0);
    for (int i = 0; i + 1 < cmap.size(); i += 2)
      want[std::size_t(cmap[i].toInt())] = cmap[i + 1].toInt();
    int mismatches = 0, first = -1;
    // Counting here instead of expecting per code point keeps a broken cmap from printing up to
    // 65536 failures. Code points ascend, so first holds the lowest mismatch.
    for (std::uint32_t cp = 0; cp <= 0xFFFF; ++cp)
      if (font.cmap_table->GetGlyphIndex(cp) != want[cp]) {
        if (first < 0) first = int(cp);
        ++mismatches;
      }
    EXPECT_EQ(mismatches, 0) << "first at U+" << std::hex << first;

    const QJsonArray adv = e[QLatin1String("adv")].toArray();
    int badAdvance = -1;
    // Stops at the first wrong advance, whose glyph index then appears in the failure as a value
    // other than -1.
    for (int g = 0; g < adv.size() && badAdvance < 0; ++g)
      if (font.horizontal_metrix_table->GetItem(g).advanceWidth != adv[g].toInt()) badAdvance = g;
    EXPECT_EQ(badAdvance, -1);
    // At or above numberOfHMetrics: the last advance.
    const int numberOfHMetrics = e[QLatin1String("numberOfHMetrics")].toInt();
    // With 100 stored metrics, item 110 must give the same advance as item 99.
    EXPECT_EQ(font.horizontal_metrix_table->GetItem(numberOfHMetrics + 10).advanceWidth,
              font.horizontal_metrix_table->GetItem(numberOfHMetrics - 1).advanceWidth);

    TOutlineTextMetric m;
    font.GetOutlineTextMetrics(m);
    EXPECT_EQ(m.otmSize, 212);
    // The order must match the 'metrics' list in kDescribeFonts, because values are paired by
    // position alone. The script cuts the italic angle to a whole degree before multiplying by 10,
    // so -12.5 is expected as -120, and a negative line gap is expected as 0.
    const std::vector<int> mine = {m.tmHeight,       m.tmAscent,       m.tmDescent,   m.tmAveCharWidth,
                                   m.tmMaxCharWidth, m.tmFirstChar,    m.tmLastChar,  m.tmDefaultChar,
                                   m.tmBreakChar,    m.otmItalicAngle, m.otmEMSquare, m.otmAscent,
                                   m.otmDescent,     m.otmLineGap};
    const QJsonArray metrics = e[QLatin1String("metrics")].toArray();
    for (int i = 0; i < metrics.size(); ++i)
      EXPECT_EQ(mine[std::size_t(i)], metrics[i].toInt()) << "metric " << i;
    const QJsonArray panose = e[QLatin1String("panose")].toArray();
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(m.otmPanoseNumber[i], panose[i].toInt()) << "panose " << i;
    // The script takes the first Windows Unicode or Unicode-platform record whose name ID matches
    // in its low byte, so the reader has to settle on the same record.
    EXPECT_EQ(m.FamilyName, e[QLatin1String("family")].toString());
    EXPECT_EQ(m.FullName, e[QLatin1String("full")].toString());

    const QJsonObject composites = e[QLatin1String("composites")].toObject();
    // JSON object keys are strings, hence the toInt on the glyph index. The script sends at most
    // eight composites per font.
    for (auto it = composites.begin(); it != composites.end(); ++it) {
      std::uint32_t location = 0;
      const int glyph = it.key().toInt();
      // GetGlyph returns the glyph's size and fills in location; CheckGlyph needs both, so this
      // call comes first.
      const std::uint32_t size = font.index_to_location->GetGlyph(glyph, *font.font_header, location);
      QList<std::uint16_t> want;
      for (const auto& c : it.value().toArray())
        want.append(std::uint16_t(c.toInt()));
      // Lists are compared element by element, so the order of components and any repeats must
      // match as well.
      EXPECT_EQ(font.glyph_table->CheckGlyph(font, location, size), want) << "glyph " << glyph;
    }
  }
}

TEST(TrueTypeReader, SimpleGlyphsHaveNoComponents)
{
  const QByteArray data = test::readFile(test::installedTestFonts().value(0).FileName);
  ASSERT_FALSE(data.isEmpty());
  TrueTypeCollection collection;
  prepare(collection, data);
  TrueTypeFont& font = *collection.FontCollection()[0];
  std::uint32_t location = 0;
  const int a = font.cmap_table->GetGlyphIndex('a');
  const std::uint32_t size = font.index_to_location->GetGlyph(a, *font.font_header, location);
  // A glyph without data would have no components either, so the outline must be shown to exist
  // before the empty list means anything.
  EXPECT_GT(size, 0u);
  EXPECT_TRUE(font.glyph_table->CheckGlyph(font, location, size).isEmpty());
  // 0x10000 is the first code past the BMP; cut to 16 bits it would be looked up as code 0. 0xFFFF
  // is the code that closes a format 4 subtable and stands for no character.
  EXPECT_EQ(font.cmap_table->GetGlyphIndex(0x10000), 0);
  EXPECT_EQ(font.cmap_table->GetGlyphIndex(0xFFFF), 0);
}

TEST(TrueTypeReader, RecognisesOnlyTrueTypeFontsAndCollections)
{
  // Explicit lengths are given where a literal contains zero bytes, since QByteArray would
  // otherwise stop at the first one. The OTTO and wOFF inputs are padded to 64 bytes, well past a
  // 12-byte header. In the fourth case nine member offsets would take 36 bytes, but the data ends
  // right after the count.
  const struct {
    QByteArray data;
    const char* error;
  } cases[] = {
      {QByteArray("OTTO") + QByteArray(60, '\0'), "TrueType font format error"},
      {QByteArray("wOFF") + QByteArray(60, '\0'), "TrueType font format error"},
      {QByteArray("ttcf\x00\x03\x00\x00", 8) + QByteArray(8, '\0'), "Unknown font collection version"},
      {QByteArray("ttcf\x00\x01\x00\x00\x00\x00\x00\x09", 12),
       "TrueType font format error"},  // 9 members, no room
      {QByteArray("\x00\x01", 2), "TrueType font format error"},
      {QByteArray(), "TrueType font format error"},
  };
  for (const auto& c : cases) {
    TrueTypeCollection collection;
    // The first four bytes in hex identify the failing case, because the data itself may be
    // unprintable or empty.
    EXPECT_EQ(errorOf([&] { collection.Initialize(c.data.constData(), std::uint64_t(c.data.size())); }),
              QString::fromLatin1(c.error))
        << c.data.left(4).toHex().constData();
  }
}

// A CFF-outline font made by fontTools is refused.
TEST(TrueTypeReader, RefusesCffFontsBuiltByFontTools)
{
  if (test::fontToolsPython().isEmpty()) GTEST_SKIP() << "python3-fonttools missing";
  // The script saves the font to /dev/stdout, so r.out is the font file itself and no temporary
  // file is needed. Anything else printed there would corrupt it.
  const test::ToolResult r = test::runTool(test::fontToolsPython(), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen
fb = FontBuilder(1000, isTTF=False)
fb.setupGlyphOrder(['.notdef', 'A'])
fb.setupCharacterMap({65: 'A'})
pen = T2CharStringPen(500, None)
pen.moveTo((0, 0)); pen.lineTo((500, 0)); pen.lineTo((250, 700)); pen.closePath()
cs = pen.getCharString()
fb.setupCFF('Test', {'FullName': 'Test'}, {'.notdef': cs, 'A': cs}, {})
fb.setupHorizontalMetrics({'.notdef': (500, 0), 'A': (500, 0)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({'familyName': 'Test', 'styleName': 'Regular'})
fb.setupOS2()
fb.setupPost()
fb.save(sys.argv[1])
)"),
                                                                     QStringLiteral("/dev/stdout")});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // Confirms that the tool really produced a CFF font, so the refusal below is not caused by stray
  // output.
  ASSERT_TRUE(r.out.startsWith("OTTO"));
  TrueTypeCollection collection;
  EXPECT_EQ(errorOf([&] { collection.Initialize(r.out.constData(), std::uint64_t(r.out.size())); }),
            QStringLiteral("TrueType font format error"));
}

// A wrong table checksum: ignored, raised, or listed as a warning once per
// table while loading goes on.
TEST(TrueTypeReader, ChecksumFaultActions)
{
  QByteArray data = test::readFile(test::installedTestFonts().value(0).FileName);
  ASSERT_FALSE(data.isEmpty());
  const int record = recordOf(data, "name");
  ASSERT_GT(record, 0);
  // Within a directory record the tag is followed by the checksum at +4, the table's offset at +8
  // and its length at +12.
  const quint32 stored = be32(data, record + 4);
  const int at = int(be32(data, record + 8));
  data[at + 6] = char(quint8(data[at + 6]) + 1);  // one byte of the name table's header
  // A table checksum is the sum of its big-endian 32-bit words. Byte 6 is the third byte of the
  // second word, so raising it by one adds 1 << 8, provided it was not 0xFF and did not wrap. The
  // unsigned addition wraps modulo 2^32, just as the checksum does.
  const quint32 computed = stored + (1u << 8);

  // Each action gets a font of its own, so no warnings or loaded tables carry over from the
  // previous round.
  for (const ChecksumFaultAction action : {IgnoreChecksum, ThrowException, Warn}) {
    TrueTypeFont font(
        TTFData(reinterpret_cast<const std::uint8_t*>(data.constData()), std::uint64_t(data.size())), 0,
        action);
    const QString error = errorOf([&] { font.PrepareFont(); });
    // The computed sum comes first and the stored one second, both in decimal.
    const QString text = QStringLiteral("Table ID \"name\" checksum error.%1 %2").arg(computed).arg(stored);
    if (action == ThrowException) {
      EXPECT_EQ(error, text);
    } else {
      EXPECT_EQ(error, QStringLiteral("(no error)"));
      // Comparing the whole list also proves that the warning is not repeated and that no other
      // table is reported.
      EXPECT_EQ(font.Warnings(), action == Warn ? QStringList{text} : QStringList{});
    }
  }
}

// Without a Windows Unicode format-4 subtable every code maps to glyph 0; a
// repeated table tag is a warning, and the first entry is used.
TEST(TrueTypeReader, MissingUnicodeCmapAndDuplicateTags)
{
  QByteArray data = test::readFile(test::installedTestFonts().value(0).FileName);
  ASSERT_FALSE(data.isEmpty());
  // The record's offset field counts from the start of the file, so it can index data directly.
  const int cmap = int(be32(data, recordOf(data, "cmap") + 8));
  const int subtables = (quint8(data[cmap + 2]) << 8) | quint8(data[cmap + 3]);
  for (int i = 0; i < subtables; ++i) {
    // The cmap header takes 4 bytes, with the subtable count at +2. Each 8-byte record then holds
    // platform, encoding and a 32-bit offset.
    const int rec = cmap + 4 + 8 * i;
    // Only the low bytes of the two 16-bit fields are tested and changed: platform at +1, encoding
    // at +3.
    if (data[rec + 1] == 3 && data[rec + 3] == 1) data[rec + 3] = 7;  // no longer 3/1
  }
  // The record after "cmap" in tag order becomes a second "cmap".
  QByteArray duplicated = data;
  // Renaming the neighbouring record keeps the tags in sorted order, but its own table can no
  // longer be found by name. The old tag is saved first because the expected outcome depends on
  // it.
  const int next = recordOf(duplicated, "cmap") + 16;
  const QByteArray nextTag = duplicated.mid(next, 4);
  duplicated.replace(next, 4, "cmap");

  // The patched bytes no longer match the stored checksums, so checking is switched off to leave
  // the cmap as the only thing tested.
  TrueTypeFont font(
      TTFData(reinterpret_cast<const std::uint8_t*>(data.constData()), std::uint64_t(data.size())), 0,
      IgnoreChecksum);
  font.PrepareFont();
  EXPECT_EQ(font.cmap_table->GetGlyphIndex('A'), 0);
  // No segments at all shows that no other subtable was loaded in place of the renamed one.
  EXPECT_EQ(font.cmap_table->segment_count, 0);

  TrueTypeFont twice(TTFData(reinterpret_cast<const std::uint8_t*>(duplicated.constData()),
                             std::uint64_t(duplicated.size())),
                     0, IgnoreChecksum);
  // Which table follows cmap depends on the installed font, so both outcomes are covered: a thrown
  // error if the lost table is required, otherwise a single warning.
  if (nextTag == "glyf" || nextTag == "head" || nextTag == "hhea" || nextTag == "hmtx") {
    EXPECT_THROW(twice.PrepareFont(), ETrueTypeError) << nextTag.constData();  // a needed table is gone
  } else {
    twice.PrepareFont();
    // An exact count works because IgnoreChecksum keeps the altered directory and tables from
    // adding checksum warnings.
    EXPECT_EQ(twice.Warnings().size(), 1);
    EXPECT_TRUE(twice.Warnings().value(0).contains(QLatin1String("\"cmap\"")));
  }
}

// A font without one of the metric tables: refused with the format error,
// or, with metrics_optional, read without outline metrics and still packed.
TEST(TrueTypeReader, MetricTablesCanBeOptional)
{
  const QByteArray source = test::readFile(test::installedTestFonts().value(0).FileName);
  ASSERT_FALSE(source.isEmpty());
  const struct {
    const char* tag;
    const char* error;
  } cases[] = {{"OS/2", "OS2WindowsMetrics table not found."}, {"hhea", "HorizontalHeader not found."}};
  for (const auto& c : cases) {
    QByteArray data = source;
    const int record = recordOf(data, c.tag);
    ASSERT_GT(record, 0) << c.tag;
    // "OS/2" becomes "OS/X" and "hhea" becomes "hheX"; the table's data and the rest of the
    // directory stay in place.
    data[record + 3] = 'X';  // the record no longer names the table
    const TTFData bytes(reinterpret_cast<const std::uint8_t*>(data.constData()), std::uint64_t(data.size()));
    TrueTypeFont strict(bytes, 0, IgnoreChecksum);
    EXPECT_EQ(errorOf([&] { strict.PrepareFont(); }), QString::fromLatin1(c.error)) << c.tag;

    // A second object is used because the strict one was abandoned partway through loading.
    TrueTypeFont lenient(bytes, 0, IgnoreChecksum);
    // Has to be set before PrepareFont, which is where a missing metric table is otherwise raised.
    lenient.metrics_optional = true;
    lenient.PrepareFont();
    EXPECT_FALSE(lenient.HasOutlineMetrics()) << c.tag;
    TOutlineTextMetric metrics;
    EXPECT_THROW(lenient.GetOutlineTextMetrics(metrics), Exception) << c.tag;
    const std::uint16_t a = lenient.cmap_table->GetGlyphIndex('A');
    // Glyph 0 is the missing-glyph shape, so a positive index shows that the cmap still works
    // without the metric table.
    ASSERT_GT(a, 0) << c.tag;
    lenient.AddCharacterToKeepList(a);
    // The argument true means the keep list holds glyph indices, not character codes to be mapped
    // through the cmap.
    const QByteArray subset = lenient.PackFont(true);
    ASSERT_FALSE(subset.isEmpty()) << c.tag;
    // Moves on instead of skipping, so the checks above still run for the other table when
    // fontTools is absent.
    if (test::fontToolsPython().isEmpty()) continue;
    // fontTools reads the subset: A keeps its outline, B has none.
    const QJsonDocument read = test::runFontToolsJson(QStringLiteral(R"(
import io, json, sys
from fontTools.ttLib import TTFont
f = TTFont(io.BytesIO(sys.stdin.buffer.read()))
glyf, cmap = f['glyf'], f.getBestCmap()
print(json.dumps([glyf[cmap[65]].numberOfContours, glyf[cmap[66]].numberOfContours]))
)"),
                                                      {}, subset);
    // The subset keeps its cmap entries for dropped characters, so B can still be looked up; it
    // leads to a glyph with zero contours, while A must have at least one.
    EXPECT_GT(read.array().at(0).toInt(), 0) << c.tag;
    EXPECT_EQ(read.array().at(1).toInt(), 0) << c.tag;
  }
}
