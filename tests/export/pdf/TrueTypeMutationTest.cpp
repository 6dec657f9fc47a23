#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <random>

#include "FontToolsSupport.h"
#include "export/pdf/vlxTrueType.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

QString fontFixture(const QString& name)
{
  return velmora::test::testDirPath(QStringLiteral("fonts/")) + name;
}

enum class Outcome { Packed, Refused };

// Everything the PDF writer does with a font: recognise, prepare every
// member, read metrics, map characters and widths, and pack a subset.
// A subset that came out must read and pack again to the same bytes.
Outcome exercise(const QByteArray& data, const QList<std::uint32_t>& glyphs)
{
  QByteArray subset;
  try {
    TrueTypeCollection collection;
    collection.Initialize(data.constData(), std::uint64_t(data.size()));
    for (const auto& font : collection.FontCollection()) {
      font->PrepareFont({"DSIG"});
      TOutlineTextMetric metric;
      font->GetOutlineTextMetrics(metric);
      for (const std::uint32_t ch : {0u, 32u, 65u, 0xE9u, 0x20ACu, 0xFFFFu}) {
        const std::uint16_t glyph = font->cmap_table->GetGlyphIndex(ch);
        if (font->horizontal_metrix_table) font->horizontal_metrix_table->GetItem(glyph);
      }
    }
    subset = collection.PackFont(QStringLiteral("Liberation Sans"), false, false, glyphs);
  } catch (const ETrueTypeError&) {
    return Outcome::Refused;
  }
  try {
    TrueTypeCollection again;
    again.Initialize(subset.constData(), std::uint64_t(subset.size()));
    EXPECT_EQ(again.PackFont(QString(), false, false, glyphs), subset);
  } catch (const ETrueTypeError& e) {
    ADD_FAILURE() << "the subset is refused: " << e.what();
  }
  return Outcome::Packed;
}

}  // namespace

// Fonts broken in one way each (made by fonts/make_fixtures.py from
// fonts/tiny.ttf): every one is refused with the format error, no read
// goes outside the data (the sanitizers watch); the intact font and the odd
// but readable ones pack, and their subsets pack again into the same bytes.
TEST(TrueTypeMutation, BrokenFixturesAreRefused)
{
  const QList<std::uint32_t> glyphs = {2, 3, 4};  // A, B (two A) and C (one B)
  EXPECT_EQ(exercise(test::readFile(fontFixture(QStringLiteral("tiny.ttf"))), glyphs), Outcome::Packed);
  const QStringList broken =
      QDir(fontFixture(QString())).entryList({QStringLiteral("broken-*.ttf")}, QDir::Files, QDir::Name);
  ASSERT_GE(broken.size(), 10);
  for (const QString& name : broken) {
    const QByteArray data = test::readFile(fontFixture(name));
    ASSERT_FALSE(data.isEmpty()) << name.toStdString();
    EXPECT_EQ(exercise(data, glyphs), Outcome::Refused) << name.toStdString();
  }
  for (const QString& name :
       QDir(fontFixture(QString())).entryList({QStringLiteral("good-*.ttf")}, QDir::Files, QDir::Name))
    EXPECT_EQ(exercise(test::readFile(fontFixture(name)), glyphs), Outcome::Packed) << name.toStdString();
}

// Composite glyphs are followed through every level: C holds B, B holds A.
TEST(TrueTypeMutation, NestedComponentsKeepTheirOutlines)
{
  const QByteArray data = test::readFile(fontFixture(QStringLiteral("tiny.ttf")));
  TrueTypeCollection collection;
  collection.Initialize(data.constData(), std::uint64_t(data.size()));
  const QByteArray subset = collection.PackFont(QString(), false, false, {4});
  TrueTypeCollection packed;
  packed.Initialize(subset.constData(), std::uint64_t(subset.size()));
  TrueTypeFont& font = *packed.FontCollection()[0];
  font.PrepareFont();
  EXPECT_TRUE(font.Warnings().isEmpty());
  for (const int glyph : {0, 2, 3, 4}) {
    std::uint32_t location = 0;
    EXPECT_GT(font.index_to_location->GetGlyph(glyph, *font.font_header, location), 0u) << glyph;
  }
  std::uint32_t location = 0;
  EXPECT_EQ(font.index_to_location->GetGlyph(1, *font.font_header, location), 0u);
}

// Seeded mutations of a Liberation subset: bytes, 16- and 32-bit fields set
// to edge values, and truncations, aimed at the directory and at the tables
// the reader parses. Each mutant either packs or is refused with the format
// error; the sanitizers catch any read or write outside the data.
TEST(TrueTypeMutation, MutatedLiberationSubsets)
{
  const QByteArray source = test::readFile(test::installedTestFonts().value(0).FileName);
  ASSERT_FALSE(source.isEmpty());
  QList<std::uint32_t> glyphs;
  QByteArray base;
  {
    TrueTypeCollection collection;
    collection.Initialize(source.constData(), std::uint64_t(source.size()));
    TrueTypeFont& font = *collection.FontCollection()[0];
    font.PrepareFont();
    for (const QChar c : QStringLiteral("Hamburgefonstiv ÀÉÎõüǺ"))
      glyphs.append(font.cmap_table->GetGlyphIndex(c.unicode()));
    base = collection.PackFont(QString(), false, false, glyphs);
  }
  ASSERT_EQ(exercise(base, glyphs), Outcome::Packed);

  // Regions to aim at: the directory and each table.
  struct Region {
    std::uint32_t offset, length;
  };
  std::vector<Region> regions;
  const TTFData view(reinterpret_cast<const std::uint8_t*>(base.constData()), std::uint64_t(base.size()));
  const int numTables = view.U16(4);
  regions.push_back({0, std::uint32_t(12 + 16 * numTables)});
  for (int i = 0; i < numTables; ++i)
    regions.push_back({view.U32(12 + 16 * i + 8), view.U32(12 + 16 * i + 12)});

  const std::uint32_t edges[] = {0,
                                 1,
                                 2,
                                 3,
                                 0x7F,
                                 0x80,
                                 0xFF,
                                 0x7FFF,
                                 0x8000,
                                 0xFFFE,
                                 0xFFFF,
                                 0x7FFFFFFF,
                                 0x80000000,
                                 0xFFFFFFFF,
                                 std::uint32_t(base.size()),
                                 std::uint32_t(base.size()) - 2,
                                 std::uint32_t(base.size()) / 2};
  std::mt19937 rng(20261216);
  const int kMutants = 2500;
  int packed = 0, refused = 0;
  for (int n = 0; n < kMutants; ++n) {
    QByteArray mutant = base;
    const int changes = 1 + int(rng() % 4);
    for (int c = 0; c < changes; ++c) {
      const Region& r = regions[rng() % regions.size()];
      if (r.length == 0) continue;
      // Half of the changes hit the first bytes of a region, where headers,
      // counts and offsets live.
      const std::uint32_t span = (rng() % 2) ? std::min<std::uint32_t>(r.length, 64) : r.length;
      const std::uint32_t at = r.offset + std::uint32_t(rng() % span);
      const std::uint32_t value = (rng() % 3) ? edges[rng() % std::size(edges)] : std::uint32_t(rng());
      switch (rng() % 8) {
        case 0:
        case 1:
          if (at < std::uint32_t(mutant.size())) mutant[at] = char(value);
          break;
        case 2:
        case 3:
        case 4:
          if (at + 2 <= std::uint32_t(mutant.size())) vlxPutUInt16(mutant, at & ~1u, std::uint16_t(value));
          break;
        case 5:
        case 6:
          if (at + 4 <= std::uint32_t(mutant.size())) vlxPutUInt32(mutant, at & ~1u, value);
          break;
        default:
          mutant.truncate(qsizetype(rng() % std::uint32_t(mutant.size())));
          break;
      }
    }
    const Outcome outcome = exercise(mutant, glyphs);
    (outcome == Outcome::Packed ? packed : refused)++;
    if (HasFailure()) {
      ADD_FAILURE() << "mutant " << n;
      if (qEnvironmentVariableIsSet("VELMORA_MUTANT_DUMP")) {
        QFile dump(qEnvironmentVariable("VELMORA_MUTANT_DUMP"));
        if (dump.open(QIODevice::WriteOnly)) dump.write(mutant);
      }
      break;
    }
  }
  EXPECT_EQ(packed + refused, kMutants);
  EXPECT_GT(refused, 0);
  EXPECT_GT(packed, 0);
}
