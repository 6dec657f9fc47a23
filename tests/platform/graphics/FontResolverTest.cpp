/*
 * Checks that a requested face name and style resolve to an installed font file, and that raw
 * fonts made from it scale without rounding. The expected families depend on the fontconfig setup
 * the tests run with.
 */
#include <gtest/gtest.h>

#include "platform/graphics/FontResolver.h"

using namespace velmora;

// The test suite's fontconfig file maps the faces templates name to free
// substitutes; the resolver must follow it.
TEST(FontResolver, AliasesFollowFontconfig)
{
  struct Case {
    const char* name;
    const char* family;
  } cases[] = {{"Arial", "Liberation Sans"},
               {"Times New Roman", "Liberation Serif"},
               {"Courier New", "Liberation Mono"},
               {"Tahoma", "DejaVu Sans"}};
  for (const Case& c : cases) {
    const TFontFace face = ResolveFontFace(QString::fromLatin1(c.name), false, false);
    EXPECT_EQ(face.Family, QString::fromLatin1(c.family)) << c.name;
    EXPECT_FALSE(face.FileName.isEmpty()) << c.name;
  }
  // The lower-case name must still find the alias, and the result reports the style of the face
  // found.
  const TFontFace boldItalic = ResolveFontFace(QStringLiteral("arial"), true, true);
  EXPECT_TRUE(boldItalic.Bold);
  EXPECT_TRUE(boldItalic.Italic);
}

TEST(FontResolver, RawFontsScaleLinearly)
{
  const QRawFont small = RawFontFor(QStringLiteral("Arial"), false, false, 10);
  const QRawFont large = RawFontFor(QStringLiteral("Arial"), false, false, 100);
  ASSERT_TRUE(small.isValid());
  const auto glyphs = small.glyphIndexesForString(QStringLiteral("W"));
  const auto a = small.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
  const auto b = large.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
  // Design metrics are not fitted to the pixel grid, so the advance at 100 pixels is ten times
  // that at 10, up to floating-point error.
  EXPECT_NEAR(a[0].x() * 10, b[0].x(), 1e-6);
}

// Faces to embed resolve only to files with TrueType outlines.
TEST(FontResolver, TrueTypeOnlyFacesHaveTrueTypeFiles)
{
  for (const char* name : {"Arial", "Tahoma", "Times New Roman", "Courier New"}) {
    const TFontFace face = ResolveFontFace(QString::fromLatin1(name), false, false, true);
    ASSERT_FALSE(face.FileName.isEmpty()) << name;
    EXPECT_TRUE(face.FileName.endsWith(QStringLiteral(".ttf"), Qt::CaseInsensitive) ||
                face.FileName.endsWith(QStringLiteral(".ttc"), Qt::CaseInsensitive))
        << name << " " << face.FileName.toStdString();
    // Asking for TrueType outlines must not change the choice for these faces, or embedded text
    // would use another file than measured text.
    EXPECT_EQ(face.FileName, ResolveFontFace(QString::fromLatin1(name), false, false).FileName) << name;
  }
}
