/*
 * Checks which type tag a Variant takes from the C++ value it is built from, and that integer
 * addition widens instead of wrapping.
 */
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/Variant.h"

using namespace velmora;

TEST(Variant, KindsOfConstructedValues)
{
  EXPECT_EQ(Variant().VarType(), varEmpty);
  EXPECT_EQ(Variant::Null().VarType(), varNull);
  EXPECT_EQ(Variant(2147483647).VarType(), varInteger);
  EXPECT_EQ(Variant(2147483648LL).VarType(), varInt64);
  EXPECT_EQ(Variant(1.5).VarType(), varDouble);
  EXPECT_EQ(Variant(true).VarType(), varBoolean);
  EXPECT_EQ(Variant("x").VarType(), varUString);
  // True converts to -1, with all bits set, not to 1.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
}

TEST(Variant, IntegerOverflowWidensToInt64)
{
  const Variant r = Variant(2147483647) + Variant(1);
  EXPECT_EQ(r.VarType(), varInt64);
  EXPECT_EQ(r.AsInt64(), 2147483648LL);
}
