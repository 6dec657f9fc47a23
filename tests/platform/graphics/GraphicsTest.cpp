/*
 * Checks the font, pen, brush and canvas objects without drawing: unit conversion, access to
 * properties by name, change notification and copying. Values set as text through the property
 * functions must show up in the typed getters, and the reverse path is checked through property
 * values.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphics.h"

using namespace velmora;

TEST(Graphics, FontSizeAndHeightConvertAtItsResolution)
{
  TFont font;
  struct Case {
    // Height is -(size * 96 / 72) rounded: 8 points give 10.67, so -11, and converting back must
    // return 8.
    int size, height;
  } cases[] = {{8, -11}, {10, -13}, {12, -16}, {9, -12}, {72, -96}};
  for (const Case& c : cases) {
    font.SetSize(c.size);
    EXPECT_EQ(font.Height(), c.height) << c.size;
    EXPECT_EQ(font.Size(), c.size) << c.size;
  }
  font.SetPixelsPerInch(600);
  // At 600 dpi, 83 * 72 / 600 = 9.96, which rounds to 10 points.
  font.SetHeight(-83);
  EXPECT_EQ(font.Size(), 10);
}

TEST(Graphics, PublishedPropertiesReadAndWriteByName)
{
  TFont font;
  QStringList names;
  for (const auto& prop : GetPropList(&font))
    names << prop->Name();
  EXPECT_EQ(names, (QStringList{"Charset", "Color", "Height", "Name", "Pitch", "Size", "Style"}));
  EXPECT_EQ(GetPropInfo(&font, u"Color")->TypeName(), QStringLiteral("TColor"));
  // Size restates Height in points, so it is not stored as well.
  EXPECT_FALSE(IsStoredProp(&font, GetPropInfo(&font, u"Size")));

  // A number is read as a set of bits: 3 has bits 0 and 1, bold and italic. The bracketed form
  // below replaces the whole set instead of adding to it.
  SetPropText(&font, u"Style", QStringLiteral("3"));
  EXPECT_TRUE(font.HasStyle(fsBold));
  EXPECT_TRUE(font.HasStyle(fsItalic));
  EXPECT_FALSE(font.HasStyle(fsUnderline));
  SetPropText(&font, u"Style", QStringLiteral("[fsUnderline]"));
  EXPECT_EQ(font.Style(), TFontStyles{fsUnderline});
  SetPropText(&font, u"Name", QStringLiteral("Arial"));
  SetPropValue(&font, u"Color", Variant(255));
  EXPECT_EQ(font.Name(), QStringLiteral("Arial"));
  EXPECT_EQ(font.Color(), clRed);

  TPen pen;
  SetPropText(&pen, u"Style", QStringLiteral("psDot"));
  SetPropText(&pen, u"Mode", QStringLiteral("14"));
  EXPECT_EQ(pen.Style(), psDot);
  EXPECT_EQ(pen.Mode(), pmXor);
  EXPECT_TRUE(IsDefaultPropValue(&pen, GetPropInfo(&pen, u"Width")));
}

TEST(Graphics, ChangesNotifyAndAssignCopies)
{
  struct Listener : TObject {
    int changes = 0;
    void Changed(TObject*) { ++changes; }
  } listener;
  TBrush brush;
  brush.OnChange = TNotifyEvent(&listener, &Listener::Changed);
  brush.SetStyle(bsClear);
  brush.SetColor(clRed);  // a coloured clear brush becomes solid
  EXPECT_EQ(brush.Style(), bsSolid);
  brush.SetColor(clRed);  // no change, no notification
  // SetStyle and the first SetColor notify once each, even though that SetColor changes the style
  // too.
  EXPECT_EQ(listener.changes, 2);

  TFont a, b;
  a.SetName(QStringLiteral("Courier New"));
  a.SetStyle({fsBold});
  a.SetOrientation(900);
  b.Assign(&a);
  EXPECT_TRUE(b.SameAs(a));
  TPen pen;
  // Assigning between unrelated classes raises an error.
  EXPECT_THROW(pen.Assign(&a), EConvertError);
}

TEST(Graphics, CanvasPublishesItsDrawingTools)
{
  TCanvas canvas;
  SetPropText(&canvas, u"Pen.Color", QStringLiteral("255"));
  SetPropText(&canvas, u"Font.Style", QStringLiteral("[fsBold]"));
  EXPECT_EQ(canvas.Pen()->Color(), clRed);
  EXPECT_TRUE(canvas.Font()->HasStyle(fsBold));
  // The property hands out the canvas's own brush, not a copy.
  EXPECT_EQ(GetPropValue(&canvas, u"Brush").AsObject(), canvas.Brush());
}
