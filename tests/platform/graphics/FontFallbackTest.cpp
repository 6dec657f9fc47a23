// Font fallback: characters a face lacks are measured and drawn with the
// installed faces fontconfig gives for them (the test suite's fontconfig
// file: DejaVu Sans, then WenQuanYi Micro Hei).
#include <gtest/gtest.h>

#include <QImage>
#include <QRawFont>

#include "platform/base/Rounding.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/FontFallback.h"
#include "platform/graphics/FontResolver.h"
#include "platform/graphics/Pictures.h"

using namespace velmora;

namespace {

const QString Hebrew = QStringLiteral("\u05e9\u05dc\u05d5\u05dd");                         // shalom
const QString Arabic = QStringLiteral("\u0645\u0631\u062d\u0628\u0627");                   // marhaba
const QString Chinese = QStringLiteral("\u65e5\u672c\u8a9e\u6587\u5b57");                  // five ideographs
const QString Unassigned = QString::fromUcs4(std::u32string(1, U'\U0010FFFD').data(), 1);  // no face has it

QString FamilyOf(const TFontFallback& chain, const QString& text)
{
  const std::vector<TFontFaceRun> runs = chain.Runs(text);
  return runs.size() == 1 ? chain.Face(runs[0].Face).Family : QStringLiteral("(%1 runs)").arg(runs.size());
}

// The text drawn in black on a white bitmap with the canvas font.
QImage Drawn(const QString& face, const QString& text)
{
  TBitmap bitmap;
  bitmap.SetSize(240, 40);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Font()->SetName(face);
  canvas->Font()->SetSize(16);
  canvas->Font()->SetColor(clBlack);
  canvas->Brush()->SetStyle(bsClear);
  canvas->TextOut(4, 4, text);
  return bitmap.Image().convertToFormat(QImage::Format_RGB32);
}

// The part of an image that holds ink (the faces' baselines differ, so
// the same glyphs stand at different heights).
QImage Ink(const QImage& image)
{
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
  return image.copy(box);
}

}  // namespace

TEST(FontFallback, ScriptsTheFaceLacksComeFromTheFallbackFaces)
{
  const TFontFallback& arial = TFontFallback::For(QStringLiteral("Arial"), false, false);
  EXPECT_EQ(arial.Face(0).Family, QStringLiteral("Liberation Sans"));
  struct Case {
    QString text;
    const char* family;
  } cases[] = {
      {QStringLiteral("Gr\u00fc\u00dfe \u0416\u0443\u043a"), "Liberation Sans"},
      {Hebrew, "DejaVu Sans"},
      {Arabic, "DejaVu Sans"},
      {Chinese, "WenQuanYi Micro Hei"},
      {Unassigned, "Liberation Sans"},  // nobody has it: the face's own glyph 0
  };
  for (const Case& c : cases)
    EXPECT_EQ(FamilyOf(arial, c.text), QString::fromLatin1(c.family)) << c.text.toStdString();
  EXPECT_TRUE(arial.Covers(QStringLiteral("Plain text 42")));
  EXPECT_FALSE(arial.Covers(QStringLiteral("Total ") + Chinese));
  for (int k = 1; k < arial.Count(); ++k)
    EXPECT_NE(arial.Face(k).FileName, arial.Face(0).FileName);

  // The same style: bold text falls back to a bold face where there is one.
  const TFontFallback& bold = TFontFallback::For(QStringLiteral("Arial"), true, false);
  const TFontFace hebrewBold = bold.Face(bold.FaceOf(Hebrew.at(0).unicode()));
  EXPECT_EQ(hebrewBold.Family, QStringLiteral("DejaVu Sans"));
  EXPECT_TRUE(hebrewBold.Bold);
}

TEST(FontFallback, RunsKeepMarksWithTheirLetter)
{
  const TFontFallback& arial = TFontFallback::For(QStringLiteral("Arial"), false, false);
  // Latin, Hebrew with a point (U+05BC, a mark), Latin, ideographs.
  const QString text = QStringLiteral("ab \u05d1\u05bc\u05d2 c ") + Chinese;
  const std::vector<TFontFaceRun> runs = arial.Runs(text);
  ASSERT_EQ(runs.size(), 4u);
  const int dejavu = arial.FaceOf(U'\u05d1'), wqy = arial.FaceOf(U'\u65e5');
  const struct {
    qsizetype start, length;
    int face;
  } expected[] = {{0, 3, 0}, {3, 3, dejavu}, {6, 3, 0}, {9, 5, wqy}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(runs[i].Start, expected[i].start) << i;
    EXPECT_EQ(runs[i].Length, expected[i].length) << i;
    EXPECT_EQ(runs[i].Face, expected[i].face) << i;
  }
}

// Measuring takes each character's advance from the face that draws it, so
// the layout wraps fallback text at its real width.
TEST(FontFallback, CanvasMeasuresWithTheFaceThatDraws)
{
  TBitmap bitmap;
  bitmap.SetSize(10, 10);
  TCanvas* canvas = bitmap.Canvas();
  for (const QString& text : {Hebrew, Arabic, Chinese}) {
    canvas->Font()->SetName(QStringLiteral("Arial"));
    canvas->Font()->SetSize(12);
    const std::vector<int> viaArial = canvas->CharAdvances(text);
    const TFontFallback& chain = TFontFallback::For(QStringLiteral("Arial"), false, false);
    canvas->Font()->SetName(chain.Face(chain.FaceOf(text.at(0).unicode())).Family);
    EXPECT_EQ(viaArial, canvas->CharAdvances(text)) << text.toStdString();
  }
}

// Drawn text shows the fallback face's glyphs, not the face's empty boxes.
TEST(FontFallback, CanvasDrawsTheFallbackGlyphs)
{
  for (const QString& text : {Hebrew, Arabic, Chinese}) {
    const TFontFallback& chain = TFontFallback::For(QStringLiteral("Arial"), false, false);
    const QString family = chain.Face(chain.FaceOf(text.at(0).unicode())).Family;
    const QImage viaArial = Ink(Drawn(QStringLiteral("Arial"), text));
    EXPECT_GT(viaArial.width(), 30) << text.toStdString();
    EXPECT_EQ(viaArial, Ink(Drawn(family, text))) << text.toStdString();
  }
}

// A face inside a collection file loads as that member, not as the first.
TEST(FontFallback, CollectionMembersLoadThemselves)
{
  const TFontFace first = ResolveFontFace(QStringLiteral("WenQuanYi Micro Hei"), false, false);
  const TFontFace second = ResolveFontFace(QStringLiteral("WenQuanYi Micro Hei Mono"), false, false);
  ASSERT_EQ(first.FileName, second.FileName);
  ASSERT_NE(first.Index, second.Index);
  const QRawFont a = RawFontForFace(first, 20), b = RawFontForFace(second, 20);
  ASSERT_TRUE(a.isValid() && b.isValid());
  EXPECT_EQ(a.familyName(), first.Family);
  EXPECT_EQ(b.familyName(), second.Family);
  // The monospaced member gives "i" and "W" one advance, the other does not.
  const auto advance = [](const QRawFont& font, const char* c) {
    return font.advancesForGlyphIndexes(font.glyphIndexesForString(QString::fromLatin1(c)))[0].x();
  };
  EXPECT_EQ(advance(b, "i"), advance(b, "W"));
  EXPECT_NE(advance(a, "i"), advance(a, "W"));
}
