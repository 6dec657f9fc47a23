// The gradient object: the colour steps, the six styles read back by
// ImageMagick and counted in the picture, the middle colour, the template
// format, the registration and the script binding.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "ObjectPicture.h"
#include "platform/base/Streams.h"

using namespace velmora;
using namespace velmora::test;

namespace {

using GradientView = ObjectFixture;

// Step I of N from Begin to End, worked out here: each channel moves by
// I * (end - begin) / N rounded to the nearest integer.
TColor Expected(TColor Begin, TColor End, int I, int N)
{
  TColor color = 0;
  for (int shift : {0, 8, 16}) {
    const int c0 = (Begin >> shift) & 0xFF, c1 = (End >> shift) & 0xFF;
    color |= TColor(c0 + std::lround(double(I) * (c1 - c0) / N)) << shift;
  }
  return color;
}

QRgb Rgb(TColor Color)
{
  return qRgb(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

}  // namespace

TEST_F(GradientView, NewObjectGoesFromWhiteToGrayAndReadsSilver)
{
  TvlxGradientView view(nullptr);
  EXPECT_EQ(view.BeginColor(), clWhite);
  EXPECT_EQ(view.EndColor(), clGray);
  EXPECT_EQ(view.Style(), gsHorizontal);
  EXPECT_EQ(view.GetDescription(), QStringLiteral("Gradient object"));
  // Each channel 255 + round(127 * (128 - 255) / 255) = 192.
  EXPECT_EQ(view.Color(), TColor(0xC0C0C0));
  // Writing Color keeps the value but reading still gives the middle.
  view.SetColor(clRed);
  EXPECT_EQ(view.Color(), TColor(0xC0C0C0));
  view.SetBeginColor(TColor(0x0000FF));
  view.SetEndColor(TColor(0xFF0000));
  EXPECT_EQ(view.Color(), Expected(0x0000FF, 0xFF0000, 127, 255));
}

// 256 pixels wide, default colours: one-pixel bands from white at the left
// to gray at the right, read by ImageMagick.
TEST_F(GradientView, HorizontalBandsOfOnePixel)
{
  ASSERT_TRUE(haveTool(QStringLiteral("convert")));
  auto* view = Add<TvlxGradientView>(0, 0, 256, 10);
  ObjectPicture picture(256, 10);
  picture.Draw(*view);
  picture.Save();
  QStringList expected;
  for (int i = 0; i < 256; ++i)
    expected << RgbText(Expected(clWhite, clGray, i, 255));
  EXPECT_EQ(expected.front(), QStringLiteral("255,255,255"));
  EXPECT_EQ(expected.back(), QStringLiteral("128,128,128"));
  EXPECT_EQ(picture.Pixels(ObjectPicture::Line({0, 5}, 256, true)), expected);
  // Every row alike.
  EXPECT_EQ(picture.Pixels(ObjectPicture::Line({0, 0}, 256, true)), expected);
  EXPECT_EQ(picture.Pixels(ObjectPicture::Line({0, 9}, 256, true)), expected);
}

// From black to white, where the begin and the end colour lie in every
// style.
TEST_F(GradientView, EveryStylePlacesItsEnds)
{
  struct Case {
    const char* Name;
    TvlxGradientStyle Style;
    std::vector<QPoint> Begin;  // pixels of the begin colour (black)
    std::vector<QPoint> End;    // pixels near the end colour (white)
  };
  // The object covers (10, 10)-(110, 90): 100 x 80 pixels.
  const Case cases[] = {
      {"horizontal", gsHorizontal, {{10, 10}, {10, 89}}, {{109, 10}, {109, 89}}},
      {"vertical", gsVertical, {{10, 10}, {109, 10}}, {{10, 89}, {109, 89}}},
      {"elliptic", gsElliptic, {{10, 10}, {109, 89}, {10, 89}}, {{60, 50}}},
      {"rectangle", gsRectangle, {{10, 10}, {109, 89}, {60, 10}}, {{60, 50}}},
      {"vertical centre", gsVertCenter, {{10, 10}, {60, 10}, {60, 89}}, {{10, 50}, {109, 50}}},
      {"horizontal centre", gsHorizCenter, {{10, 10}, {10, 50}, {109, 50}}, {{60, 10}, {60, 89}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* view = Add<TvlxGradientView>(10, 10, 100, 80);
    view->SetBeginColor(clBlack);
    view->SetEndColor(clWhite);
    view->SetStyle(c.Style);
    ObjectPicture picture(120, 100);
    picture.Draw(*view);
    const QImage& image = picture.Image();
    for (const QPoint& p : c.Begin)
      EXPECT_LE(qGray(image.pixel(p)), 24) << p.x() << "," << p.y();
    for (const QPoint& p : c.End)
      EXPECT_GE(qGray(image.pixel(p)), 230) << p.x() << "," << p.y();
    // Nothing outside the object.
    EXPECT_EQ(image.pixel(9, 9), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(110, 90), qRgb(255, 255, 255));
    delete view;
  }
}

// On objects wider or higher than 255 pixels the first rectangle, moved in
// by more than half a pixel, would leave a ring of the page showing round
// the gradient: the ring takes the begin colour.
TEST_F(GradientView, RectanglesLeaveNoRingOnLargeObjects)
{
  auto* view = Add<TvlxGradientView>(10, 10, 600, 300);
  view->SetBeginColor(clBlack);
  view->SetEndColor(clWhite);
  view->SetStyle(gsRectangle);
  ObjectPicture picture(620, 320);
  picture.Draw(*view);
  for (const QPoint& p :
       {QPoint(10, 10), QPoint(609, 10), QPoint(10, 309), QPoint(609, 309), QPoint(300, 10)})
    EXPECT_EQ(picture.Image().pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
  EXPECT_EQ(picture.Image().pixel(9, 9), qRgb(255, 255, 255));
}

// Equal ends give a uniform fill in every style; an end darker than the
// begin goes down without wrapping round a channel.
TEST_F(GradientView, EqualEndsFillUniformlyAndDarkerEndsGoDown)
{
  const TColor teal = TColor(0x40A0C0);
  for (int style = gsHorizontal; style <= gsHorizCenter; ++style) {
    SCOPED_TRACE(style);
    auto* view = Add<TvlxGradientView>(0, 0, 50, 30);
    view->SetBeginColor(teal);
    view->SetEndColor(teal);
    view->SetStyle(TvlxGradientStyle(style));
    ObjectPicture picture(50, 30);
    picture.Draw(*view);
    int other = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 50; ++x)
        if (picture.Image().pixel(x, y) != Rgb(teal)) ++other;
    EXPECT_EQ(other, 0);
    delete view;
  }
  auto* view = Add<TvlxGradientView>(0, 0, 256, 4);
  view->SetBeginColor(TColor(0x20FFFF));
  view->SetEndColor(TColor(0x000010));
  ObjectPicture picture(256, 4);
  picture.Draw(*view);
  for (int x = 0; x < 256; ++x)
    ASSERT_EQ(picture.Image().pixel(x, 2), Rgb(Expected(0x20FFFF, 0x000010, x, 255))) << x;
}

// Objects one pixel high or wide, or of no pixels, draw without failing;
// but for the ellipses, which need two pixels each way, they show colour.
TEST_F(GradientView, TinyObjectsDraw)
{
  for (int style = gsHorizontal; style <= gsHorizCenter; ++style) {
    for (const auto& [w, h] : {std::pair{1, 1}, {40, 1}, {1, 40}, {0, 10}, {10, 0}}) {
      auto* view = Add<TvlxGradientView>(2, 2, w, h);
      view->SetStyle(TvlxGradientStyle(style));
      view->SetBeginColor(clBlack);
      ObjectPicture picture(50, 50);
      picture.Draw(*view);
      // Some step from black to gray covers a pixel of the object.
      if (w > 0 && h > 0 && (style != gsElliptic || (w > 1 && h > 1))) {
        EXPECT_NE(picture.Image().pixel(2, 2), qRgb(255, 255, 255)) << style << " " << w << "x" << h;
      }
      delete view;
    }
  }
}

TEST_F(GradientView, SurvivesTheTemplateFormatWithItsStyleAlwaysStored)
{
  auto* view = Add<TvlxGradientView>(5, 6, 50, 20);
  view->SetName(QStringLiteral("Sky"));
  view->SetBeginColor(clNavy);
  view->SetEndColor(clAqua);
  view->SetStyle(gsElliptic);
  auto* plain = Add<TvlxGradientView>(5, 30, 50, 20);
  plain->SetName(QStringLiteral("Plain"));
  TMemoryStream stream;
  report->SaveToStream(stream);
  const QByteArray xml = stream.Bytes();
  const qsizetype plainAt = xml.indexOf("Name=\"Plain\"");
  ASSERT_GE(plainAt, 0);
  const QByteArray plainXml = xml.mid(xml.lastIndexOf('<', plainAt), xml.indexOf('>', plainAt) - plainAt);
  EXPECT_TRUE(plainXml.contains("Style=\"gsHorizontal\"")) << plainXml.constData();
  EXPECT_FALSE(plainXml.contains("BeginColor")) << plainXml.constData();
  TvlxReport copy;
  stream.SetPosition(0);
  copy.LoadFromStream(stream);
  EXPECT_EQ(copy.Errors()->Count(), 0) << copy.Errors()->Text().toStdString();
  auto* loaded = dynamic_cast<TvlxGradientView*>(copy.FindObject(QStringLiteral("Sky")));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->BeginColor(), clNavy);
  EXPECT_EQ(loaded->EndColor(), clAqua);
  EXPECT_EQ(loaded->Style(), gsElliptic);
}

TEST_F(GradientView, RegisteredWithImage50AndScriptsKnowItsStyles)
{
  EXPECT_EQ(RegisteredImage(TvlxGradientView::StaticClass()), 50);
  auto* view = Add<TvlxGradientView>(0, 0, 20, 20);
  view->SetName(QStringLiteral("Sky"));
  RunScript(
      QStringLiteral("begin\n"
                     "  Sky.Style := gsRectangle;\n"
                     "  Sky.BeginColor := clRed;\n"
                     "  if Sky.EndColor = clGray then Sky.EndColor := clYellow;\n"
                     "end."));
  EXPECT_EQ(view->Style(), gsRectangle);
  EXPECT_EQ(view->BeginColor(), clRed);
  EXPECT_EQ(view->EndColor(), clYellow);
}
