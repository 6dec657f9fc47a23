/*
 * Throws a derived exception, catches it by its base class and checks that the message, class name
 * and ancestry answers describe the thrown type.
 */
#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"

using namespace velmora;

TEST(Exceptions, ClassNamesAndInheritance)
{
  try {
    throw EReadError(QStringLiteral("Stream read error"));
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Stream read error"));
    EXPECT_EQ(e.ClassName(), QStringLiteral("EReadError"));
    // Ancestry lookup ignores case.
    EXPECT_TRUE(e.InheritsFrom(QStringLiteral("estreamerror")));
    EXPECT_TRUE(e.InheritsFrom(QStringLiteral("Exception")));
    EXPECT_FALSE(e.InheritsFrom(QStringLiteral("EListError")));
    EXPECT_STREQ(e.what(), "Stream read error");
  }
}
