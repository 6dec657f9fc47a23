// The check box object: its defaults, the state from a field, an
// expression or Checked, the marks of every style read back by ImageMagick,
// the template format, the registration and the script binding.
#include <gtest/gtest.h>

#include <QImage>

#include "ObjectPicture.h"
#include "core/vlxDBDataset.h"
#include "core/vlxUtils.h"
#include "platform/base/Streams.h"
#include "platform/data/DBClient.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class CheckBoxView : public ObjectFixture {
 protected:
  // Pixels of the colour in the rectangle [Left, Right) x [Top, Bottom).
  static int Count(const QImage& Image, TColor Color, int Left, int Top, int Right, int Bottom)
  {
    const QRgb rgb = qRgb(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
    int n = 0;
    for (int y = Top; y < Bottom; ++y)
      for (int x = Left; x < Right; ++x)
        if (Image.pixel(x, y) == rgb) ++n;
    return n;
  }
};

const QString kWhite = QStringLiteral("255,255,255");
const QString kBlack = QStringLiteral("0,0,0");

}  // namespace

TEST_F(CheckBoxView, NewObjectIsACheckedCrossFiveMillimetresSquare)
{
  TvlxCheckBoxView view(nullptr);
  EXPECT_TRUE(view.Checked());
  EXPECT_EQ(view.CheckStyle(), csCross);
  EXPECT_EQ(view.UncheckStyle(), usEmpty);
  EXPECT_EQ(view.CheckColor(), clBlack);
  EXPECT_EQ(view.Color(), TColor(0x1FFFFFFF));
  EXPECT_EQ(view.BrushStyle(), bsSolid);
  EXPECT_EQ(view.Expression(), QString());
  EXPECT_DOUBLE_EQ(view.Width(), 5 * vl01cm);
  EXPECT_DOUBLE_EQ(view.Height(), 5 * vl01cm);
  EXPECT_EQ(view.GetDescription(), QStringLiteral("CheckBox object"));
}

// The plus of a 19 x 19 box from (0, 0) runs from (3, 9) to (17, 9) and from
// (9, 3) to (9, 17), the end pixels left out as lines leave them.
TEST_F(CheckBoxView, PlusInNineteenPixels)
{
  ASSERT_TRUE(haveTool(QStringLiteral("convert")));
  auto* view = Add<TvlxCheckBoxView>(0, 0, 19, 19);
  view->SetCheckStyle(csPlus);
  ObjectPicture picture(19, 19);
  picture.Draw(*view);
  picture.Save();
  QStringList row, column;
  for (int i = 0; i < 19; ++i) {
    row << (i >= 3 && i <= 16 ? kBlack : kWhite);
    column << (i >= 3 && i <= 16 ? kBlack : kWhite);
  }
  EXPECT_EQ(picture.Pixels(ObjectPicture::Line({0, 9}, 19, true)), row);
  EXPECT_EQ(picture.Pixels(ObjectPicture::Line({9, 0}, 19, false)), column);
  EXPECT_EQ(picture.Pixels({{8, 8}, {10, 10}, {8, 10}, {10, 8}}), QStringList(4, kWhite));
  const TvlxCheckMark mark = view->Mark();
  ASSERT_EQ(mark.Lines.size(), 2u);
  EXPECT_EQ(mark.Lines[0], (TvlxSegment{3, 9, 17, 9}));
  EXPECT_EQ(mark.Lines[1], (TvlxSegment{9, 3, 9, 17}));
}

// With a frame 3 pixels wide every diagonal of the line cross is three
// pixels thick, in the check colour.
TEST_F(CheckBoxView, LineCrossIsAsThickAsTheFrame)
{
  ASSERT_TRUE(haveTool(QStringLiteral("convert")));
  auto* view = Add<TvlxCheckBoxView>(0, 0, 40, 40);
  view->SetCheckStyle(csLineCross);
  view->SetCheckColor(clRed);
  view->Frame()->SetWidth(3);
  ObjectPicture picture(40, 40);
  picture.Draw(*view);
  picture.Save();
  const QString red = RgbText(clRed);
  // Row 10: the falling diagonal around x = 10, the rising one (from the
  // bottom left corner) around 30.
  EXPECT_EQ(picture.Pixels(ObjectPicture::Line({7, 10}, 7, true)),
            QStringList({kWhite, kWhite, red, red, red, kWhite, kWhite}));
  EXPECT_EQ(picture.Pixels(ObjectPicture::Line({27, 10}, 7, true)),
            QStringList({kWhite, kWhite, red, red, red, kWhite, kWhite}));
}

// Every state and style: what the box shows, counted in its pixels.
TEST_F(CheckBoxView, EveryStyleDrawsItsMark)
{
  struct Case {
    const char* Name;
    bool Checked;
    TvlxCheckStyle Check;
    TvlxUncheckStyle Uncheck;
    bool Ink;        // anything drawn
    bool Diagonals;  // the corners and the centre of the diagonals
    bool Across;     // a line across the middle
    bool Upright;    // a line down the middle
  };
  const Case cases[] = {
      {"cross", true, csCross, usEmpty, true, false, false, false},
      {"check", true, csCheck, usEmpty, true, false, false, false},
      {"line cross", true, csLineCross, usEmpty, true, true, false, false},
      {"plus", true, csPlus, usEmpty, true, false, true, true},
      {"empty", false, csPlus, usEmpty, false, false, false, false},
      {"unchecked cross", false, csPlus, usCross, true, false, false, false},
      {"unchecked line cross", false, csPlus, usLineCross, true, true, false, false},
      {"minus", false, csPlus, usMinus, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* view = Add<TvlxCheckBoxView>(0, 0, 40, 40);
    view->SetChecked(c.Checked);
    view->SetCheckStyle(c.Check);
    view->SetUncheckStyle(c.Uncheck);
    view->SetCheckColor(clBlue);
    ObjectPicture picture(40, 40);
    picture.Draw(*view);
    const QImage& image = picture.Image();
    const bool ink = Count(image, clBlue, 0, 0, 40, 40) > 0;
    EXPECT_EQ(ink, c.Ink);
    EXPECT_EQ(Count(image, clBlue, 0, 0, 40, 40) + Count(image, clWhite, 0, 0, 40, 40), 40 * 40);
    // Ink near the top corners: only the diagonals reach them.
    const bool diagonals = Count(image, clBlue, 0, 0, 4, 4) > 0 && Count(image, clBlue, 36, 0, 40, 4) > 0;
    EXPECT_EQ(diagonals, c.Diagonals);
    EXPECT_EQ(Count(image, clBlue, 3, 20, 38, 21) == 35, c.Across);
    EXPECT_EQ(Count(image, clBlue, 20, 3, 21, 38) == 35, c.Upright);
    delete view;
  }
}

// A symbol fills a character cell as high as the box, centred across it
// and starting at its top: its ink stays in the box, centred, and reaches
// down into the box's lower half.
TEST_F(CheckBoxView, SymbolIsAsHighAsTheBoxAndCentred)
{
  for (TvlxCheckStyle style : {csCross, csCheck}) {
    SCOPED_TRACE(int(style));
    auto* view = Add<TvlxCheckBoxView>(10, 10, 60, 40);
    view->SetCheckStyle(style);
    ObjectPicture picture(80, 60);
    picture.Draw(*view);
    const TvlxCheckMark mark = view->Mark();
    EXPECT_EQ(mark.SymbolCell.Top, 10);
    EXPECT_EQ(mark.SymbolCell.Height(), 40);
    EXPECT_EQ(mark.SymbolCell.Left - 10, 70 - mark.SymbolCell.Right);
    // The ink's bounds.
    const QImage& image = picture.Image();
    int left = 80, right = -1, top = 60, bottom = -1;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left);
    EXPECT_GE(left, 10);
    EXPECT_LT(right, 70);
    EXPECT_GE(top, 10);
    EXPECT_LT(bottom, 50);
    EXPECT_LE(std::abs((left + right + 1) - 80), 8);  // centred across the box
    EXPECT_GT(bottom, 30);
    EXPECT_GT(right - left, 15);
    delete view;
  }
}

TEST_F(CheckBoxView, StateComesFromTheFieldOrTheExpression)
{
  TClientDataSet data;
  data.FieldDefs().Add(QStringLiteral("PAID"), ftBoolean);
  data.CreateDataSet();
  const Variant values[] = {Variant(true), Variant(false), Variant::Null()};
  for (const Variant& value : values) {
    data.Append();
    data.FieldByName(QStringLiteral("PAID"))->SetValue(value);
    data.Post();
  }
  auto* ds = new TvlxDBDataset(report.get());
  ds->SetName(QStringLiteral("DataSet1"));
  ds->SetUserName(QStringLiteral("Data"));
  ds->SetDataSet(&data);
  report->DataSets()->Add(ds);

  auto* bound = Add<TvlxCheckBoxView>(0, 0, 20, 20);
  bound->SetDataSetName(QStringLiteral("Data"));
  bound->SetDataField(QStringLiteral("PAID"));
  bound->SetExpression(QStringLiteral("1"));  // the field wins
  const bool expected[] = {true, false, false};
  data.First();
  for (bool checked : expected) {
    bound->SetChecked(!checked);
    bound->GetData();
    EXPECT_EQ(bound->Checked(), checked);
    data.Next();
  }
  // A Null field draws the unchecked mark.
  data.Last();
  bound->SetUncheckStyle(usMinus);
  bound->SetChecked(true);
  bound->GetData();
  EXPECT_FALSE(bound->Checked());
  ObjectPicture picture(20, 20);
  picture.Draw(*bound);
  EXPECT_EQ(Count(picture.Image(), clBlack, 3, 10, 18, 11), 15);
  EXPECT_EQ(Count(picture.Image(), clBlack, 10, 3, 11, 10), 0);

  auto* computed = Add<TvlxCheckBoxView>(0, 0, 20, 20);
  for (const auto& [expression, checked] : {std::pair{"1", true}, {"0", false}, {"2 > 1", true}}) {
    computed->SetChecked(!checked);
    computed->SetExpression(QString::fromLatin1(expression));
    computed->GetData();
    EXPECT_EQ(computed->Checked(), checked) << expression;
  }
  auto* fixed = Add<TvlxCheckBoxView>(0, 0, 20, 20);
  fixed->SetChecked(false);
  fixed->GetData();
  EXPECT_FALSE(fixed->Checked());
}

TEST_F(CheckBoxView, SurvivesTheTemplateFormat)
{
  auto* view = Add<TvlxCheckBoxView>(5, 6, 20, 20);
  view->SetName(QStringLiteral("Paid"));
  view->SetChecked(false);
  view->SetCheckStyle(csCheck);
  view->SetUncheckStyle(usMinus);
  view->SetCheckColor(clGreen);
  view->SetExpression(QStringLiteral("<Data.\"PAID\">"));
  TMemoryStream stream;
  report->SaveToStream(stream);
  TvlxReport copy;
  stream.SetPosition(0);
  copy.LoadFromStream(stream);
  EXPECT_EQ(copy.Errors()->Count(), 0) << copy.Errors()->Text().toStdString();
  auto* loaded = dynamic_cast<TvlxCheckBoxView*>(copy.FindObject(QStringLiteral("Paid")));
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->Checked());
  EXPECT_EQ(loaded->CheckStyle(), csCheck);
  EXPECT_EQ(loaded->UncheckStyle(), usMinus);
  EXPECT_EQ(loaded->CheckColor(), clGreen);
  EXPECT_EQ(loaded->Expression(), QStringLiteral("<Data.\"PAID\">"));
}

TEST_F(CheckBoxView, RegisteredWithImage24AndScriptsKnowItsStyles)
{
  EXPECT_EQ(RegisteredImage(TvlxCheckBoxView::StaticClass()), 24);
  auto* view = Add<TvlxCheckBoxView>(0, 0, 20, 20);
  view->SetName(QStringLiteral("Box"));
  RunScript(
      QStringLiteral("begin\n"
                     "  Box.CheckStyle := csPlus;\n"
                     "  Box.UncheckStyle := usLineCross;\n"
                     "  if Box.Checked then Box.Checked := False;\n"
                     "  Box.CheckColor := clRed;\n"
                     "end."));
  EXPECT_EQ(view->CheckStyle(), csPlus);
  EXPECT_EQ(view->UncheckStyle(), usLineCross);
  EXPECT_FALSE(view->Checked());
  EXPECT_EQ(view->CheckColor(), clRed);
}
