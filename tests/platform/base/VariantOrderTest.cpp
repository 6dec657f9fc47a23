// The order of values as keys (VarCompareValue): texts by our collation,
// numbers and dates by value across kinds, Null equal to Null and first,
// texts against numbers by their texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/base/SysUtils.h"
#include "platform/base/VarCompare.h"

using namespace velmora;

TEST(VariantOrder, KeysCompareByOneRule)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Variant A, B;
    int Expected;
  } cases[] = {
      {"a", "B", -1},  // by code units "B" would come first
      {"a", "A", -1},
      {"A", "\u00e4", -1},
      {"\u00e4", "b", -1},
      {"abc", "abc", 0},
      {Variant(1), Variant(1.0), 0},
      {Variant::FromCurrency(1.5), Variant(2), -1},
      {Variant::FromDate(43831), Variant(43831), 0},
      {Variant::FromDate(43831), Variant::FromDate(43800), 1},
      {"10", Variant(9), 1},
      {Variant::Null(), Variant::Null(), 0},
      {Variant::Null(), Variant(1), -1},
      {Variant(1), Variant::Null(), 1},
      {Variant::Null(), "x", -1},
      {Variant(nan), Variant(nan), 0},
      {Variant(nan), Variant(1), 1},
      {Variant(1), Variant(nan), -1},
      // Kinds the operators cannot compare order by their texts (digits
      // before letters).
      {"abc", Variant(1), 1},
      {"abc", Variant::FromDate(43831), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarCompareValue(c.A, c.B), c.Expected)
        << VarToStr(c.A).toStdString() << " / " << VarToStr(c.B).toStdString();
    EXPECT_EQ(VarCompareValue(c.B, c.A), -c.Expected)
        << VarToStr(c.B).toStdString() << " / " << VarToStr(c.A).toStdString();
  }
}
