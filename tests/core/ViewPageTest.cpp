// One page with one object of each kind, drawn to a PNG that a reviewer can
// look at: tests/artefacts/views_page.png in the build folder (not a golden
// image; the checks are coarse).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "core/vlxMemo.h"
#include "core/vlxReport.h"
#include "core/vlxView.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// The report handed to the constructor is the new object's only link to the page: no parent is set
// here, and the test later reaches the objects through report.Objects() instead of keeping the
// pointers.
template <class T>
T* Place(TvlxReport& report, Extended left, Extended top, Extended width, Extended height)
{
  auto* view = new T(&report);
  view->SetBounds(left, top, width, height);
  return view;
}

// All four frame sides are on and gray, so a memo's outline shows in the PNG even where its text
// leaves space. Settings that differ between memos, such as alignment or rotation, are left to the
// caller.
TvlxMemoView* Memo(TvlxReport& report, Extended left, Extended top, Extended width, Extended height,
                   const QString& font, int size, const QString& text)
{
  auto* memo = Place<TvlxMemoView>(report, left, top, width, height);
  memo->Font()->SetName(font);
  memo->Font()->SetSize(size);
  memo->Font()->SetColor(clBlack);
  memo->SetText(text);
  memo->Frame()->SetTyp(TvlxFrameTypes({ftLeft, ftRight, ftTop, ftBottom}));
  memo->Frame()->SetColor(clGray);
  return memo;
}

// True when the rectangle holds pixels that are not white.
bool HasInk(const QImage& image, const QRect& r)
{
  // QRect's right() and bottom() are inclusive, hence <=: left 20 with width 150 scans x from 20
  // to 169. The rectangle must lie inside the image.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
  return false;
}

}  // namespace

TEST(ViewPage, OneObjectOfEachKind)
{
  TvlxReport report;

  auto* frame = Place<TvlxView>(report, 20, 20, 150, 90);
  // The low byte is red: 0xE0F0FF is red FF, green F0, blue E0, which the last pixel check of this
  // test spells in QColor's order.
  frame->SetColor(0xE0F0FF);
  frame->Frame()->SetTyp(TvlxFrameTypes({ftLeft, ftRight, ftTop, ftBottom}));
  frame->Frame()->SetStyle(fsDouble);
  frame->Frame()->SetDropShadow(true);

  auto* ellipse = Place<TvlxShapeView>(report, 190, 20, 120, 90);
  ellipse->SetShape(skEllipse);
  ellipse->SetColor(clYellow);
  ellipse->Frame()->SetWidth(2);
  auto* diamond = Place<TvlxShapeView>(report, 330, 20, 90, 90);
  diamond->SetShape(skDiamond);
  diamond->SetBrushStyle(bsDiagCross);
  diamond->Frame()->SetColor(clNavy);
  auto* rounded = Place<TvlxShapeView>(report, 440, 20, 120, 90);
  rounded->SetShape(skRoundRectangle);
  rounded->SetColor(clMoneyGreen);
  rounded->Frame()->SetStyle(fsDouble);

  // Not diagonal, so drawing straightens this 10 by 90 box to a line of width 0; the ink check
  // below therefore widens each area to at least one pixel.
  auto* line = Place<TvlxLineView>(report, 580, 20, 10, 90);
  line->SetArrowStart(true);
  line->SetArrowEnd(true);
  line->SetArrowSolid(true);
  auto* diagonal = Place<TvlxLineView>(report, 610, 20, 160, 90);
  diagonal->SetDiagonal(true);
  diagonal->SetArrowEnd(true);
  diagonal->Frame()->SetColor(clRed);
  diagonal->Frame()->SetWidth(2);

  auto* picture = Place<TvlxPictureView>(report, 20, 130, 150, 100);
  QImage gradient(60, 30, QImage::Format_RGB32);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x)
      gradient.setPixel(x, y, qRgb(x * 4, y * 8, 255 - x * 4));
  TPngImage png;
  png.SetImage(gradient);
  picture->Picture()->SetGraphic(&png);
  picture->SetCenter(true);
  picture->Frame()->SetTyp(TvlxFrameTypes({ftLeft, ftRight, ftTop, ftBottom}));

  auto* wrapped =
      Memo(report, 190, 130, 260, 120, QStringLiteral("Arial"), 10,
           QStringLiteral("Justified text in Arial wraps at the width of the memo, measured at 600 dpi "
                          "so that it breaks the same way on every device.\r\n"
                          "A second paragraph with an indent."));
  wrapped->SetHAlign(haBlock);
  wrapped->SetParagraphGap(12);
  auto* rotated =
      Memo(report, 470, 130, 40, 120, QStringLiteral("Times New Roman"), 12, QStringLiteral("Rotated 90"));
  rotated->SetRotation(90);
  rotated->SetVAlign(vaCenter);
  auto* tagged = Memo(report, 530, 130, 240, 120, QStringLiteral("Courier New"), 11,
                      QStringLiteral("<b>Bold</b>, <i>italic</i>, <u>under</u>,\r\n"
                                     "<font color=\"#FF0000\">red</font>, H<sub>2</sub>O, x<sup>2</sup>\r\n"
                                     "<strike>struck</strike>"));
  tagged->SetAllowHTMLTags(true);
  tagged->SetHAlign(haCenter);
  tagged->SetUnderlines(true);

  TBitmap page;
  // Large enough for every object: the rightmost edges are at 610 + 160 and 530 + 240, both 770,
  // and the lowest at 130 + 120 = 250.
  page.SetSize(794, 270);
  page.Canvas()->Brush()->SetColor(clWhite);
  page.Canvas()->FillRect({0, 0, 794, 270});
  // Scale 1 and offset 0 make object coordinates equal to pixel coordinates, which the area check
  // relies on. The cast holds because only views were placed on the report.
  for (TvlxComponent* object : report.Objects())
    static_cast<TvlxView*>(object)->Draw(page.Canvas(), 1, 1, 0, 0);
  page.Canvas()->ReleaseHandle();
  // In RGB32 every pixel reads as opaque, so HasInk can compare it directly with qRgb's white.
  const QImage image = page.Image().convertToFormat(QImage::Format_RGB32);

  for (TvlxComponent* object : report.Objects()) {
    auto* view = static_cast<TvlxView*>(object);
    const QRect area(int(view->Left()), int(view->Top()), std::max(1, int(view->Width())),
                     std::max(1, int(view->Height())));
    EXPECT_TRUE(HasInk(image, area)) << view->ClassName().toStdString();
  }
  // This is the middle of the first view: 20 + 150 / 2 = 95 and 20 + 90 / 2 = 65, far from its
  // double frame.
  EXPECT_EQ(QColor(image.pixel(95, 65)), QColor(0xFF, 0xF0, 0xE0));  // the frame's fill

  QDir().mkpath(QStringLiteral("artefacts"));
  const QString path = QDir::current().filePath(QStringLiteral("artefacts/views_page.png"));
  ASSERT_TRUE(image.save(path, "PNG"));
  // Without the tool only this size check is left out; the PNG is written either way.
  if (test::haveTool(QStringLiteral("identify"))) {
    const auto info =
        test::runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), path});
    EXPECT_EQ(QString::fromUtf8(info.out), QStringLiteral("794 270"));
  }
}
