/*
 * Checks the conversions between colour numbers, identifiers, text and RGB. A colour keeps red in
 * its lowest byte, so clRed is 255, while system colours are negative numbers that must be
 * resolved before use.
 */
#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"
#include "platform/graphics/Colors.h"

using namespace velmora;

TEST(Colors, IdentifierTableHasTheFiftyTwoColoursInOrder)
{
  const auto& table = ColorIdents();
  ASSERT_EQ(table.size(), 52u);
  EXPECT_STREQ(table.front().Name, "clBlack");
  EXPECT_STREQ(table.back().Name, "clWindowText");
  // Lookup ignores case, and an unknown name gives an empty optional instead of an error.
  EXPECT_EQ(*IdentToColor(QStringLiteral("clred")), 255);
  EXPECT_EQ(*IdentToColor(QStringLiteral("clBtnFace")), -16777201);
  EXPECT_EQ(*IdentToColor(QStringLiteral("clNone")), 536870911);
  EXPECT_FALSE(IdentToColor(QStringLiteral("clNoSuchColour")).has_value());
}

TEST(Colors, TextForms)
{
  EXPECT_EQ(ColorToString(clRed), QStringLiteral("clRed"));
  // A colour without an identifier is written as eight hex digits; reading also accepts decimal,
  // where 16777215 is 0xFFFFFF.
  EXPECT_EQ(ColorToString(0x123456), QStringLiteral("$00123456"));
  EXPECT_EQ(StringToColor(QStringLiteral("$00123456")), 0x123456);
  EXPECT_EQ(StringToColor(QStringLiteral("16777215")), clWhite);
  EXPECT_EQ(StringToColor(QStringLiteral("clBtnFace")), clBtnFace);
  EXPECT_THROW(StringToColor(QStringLiteral("red-ish")), EConvertError);
}

TEST(Colors, SystemColoursResolveToFixedRgb)
{
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(clRed), clRed);
  const QColor red = ColorToQColor(clRed);
  EXPECT_EQ(red.red(), 255);
  EXPECT_EQ(red.blue(), 0);
  // clNone becomes fully transparent, unlike clRed, which keeps its channels.
  EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
  EXPECT_EQ(QColorToColor(QColor(1, 2, 3)), RGB(1, 2, 3));
}
