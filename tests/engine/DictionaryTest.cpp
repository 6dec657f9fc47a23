/*
 * Checks how the dictionary numbers aliases per base and finds entries again by alias. AddUnique
 * stores a source name under a new alias and returns that alias, Add stores one under a given
 * alias, and both feed the numbering that CreateUniqueName answers from. Each test fills its own
 * dictionary, so the expected numbers follow from its calls alone.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "engine/vlxDictionary.h"

using namespace velmora;

TEST(Dictionary, AliasesAreNumberedFromOneWithoutGaps)
{
  TvlxDictionary dict;
  EXPECT_EQ(dict.AddUnique(QStringLiteral("m"), QStringLiteral("Page0.Memo1"), nullptr),
            QStringLiteral("m1"));
  EXPECT_EQ(dict.AddUnique(QStringLiteral("m"), QStringLiteral("Page0.Memo2"), nullptr),
            QStringLiteral("m2"));
  EXPECT_EQ(dict.AddUnique(QStringLiteral("m"), QStringLiteral("Page0.Memo3"), nullptr),
            QStringLiteral("m3"));
  EXPECT_EQ(dict.AddUnique(QStringLiteral("b"), QStringLiteral("Page0.Band1"), nullptr),
            QStringLiteral("b1"));
  for (int i = 4; i <= 40; ++i)
    dict.AddUnique(QStringLiteral("m"), QStringLiteral("Page0.M%1").arg(i), nullptr);
  // The loop took m4 to m40, so 41 is next; b1 did not use up a number of m, and the unused base p
  // starts at 1.
  EXPECT_EQ(dict.CreateUniqueName(QStringLiteral("m")), QStringLiteral("m41"));
  EXPECT_EQ(dict.CreateUniqueName(QStringLiteral("p")), QStringLiteral("p1"));
  EXPECT_EQ(dict.GetSourceName(QStringLiteral("M2")), QStringLiteral("Page0.Memo2"));
  EXPECT_EQ(dict.GetSourceName(QStringLiteral("x9")), QString());
  EXPECT_EQ(dict.GetObject(QStringLiteral("x9")), nullptr);
}

TEST(Dictionary, CaseInsensitiveAliasesAndOrder)
{
  TvlxDictionary dict;
  auto* tag = reinterpret_cast<TvlxComponent*>(&dict);  // an address only, never used as an object
  dict.Add(QStringLiteral("m10"), QStringLiteral("Page0.A"), tag);
  dict.Add(QStringLiteral("M10"), QStringLiteral("Page0.B"),
           nullptr);  // the same alias: the first entry stays
  dict.Add(QStringLiteral("b2"), QStringLiteral("Page1.C"), nullptr);
  dict.Add(QStringLiteral("m9"), QStringLiteral("Page1.D"), nullptr);
  EXPECT_EQ(dict.Count(), 3);
  EXPECT_EQ(dict.GetObject(QStringLiteral("M10")), tag);
  EXPECT_EQ(dict.GetSourceName(QStringLiteral("m10")), QStringLiteral("Page0.A"));
  // Numbering goes on after the taken m9 and m10 although m1 is free, and the answer keeps the
  // case of the base asked for.
  EXPECT_EQ(dict.CreateUniqueName(QStringLiteral("M")), QStringLiteral("M11"));
  QStringList order;
  dict.ForEach([&](const QString& name, const QString&) { order << name; });
  // The order is that of the text, not of insertion or number: m10 comes before m9 because '1'
  // sorts before '9'.
  EXPECT_EQ(order.join(u','), QStringLiteral("b2,m10,m9"));
  dict.Clear();
  EXPECT_EQ(dict.Count(), 0);
  EXPECT_EQ(dict.CreateUniqueName(QStringLiteral("m")), QStringLiteral("m1"));
}

// Tens of thousands of aliases of one base, with names of other origin in
// between: each is the first free number, found without counting up through
// all the taken ones again.
TEST(Dictionary, ManyAliasesOfOneBase)
{
  TvlxDictionary dict;
  dict.Add(QStringLiteral("m12001"), QStringLiteral("Page0.Loaded"), nullptr);
  for (int i = 1; i <= 30000; ++i) {
    // The loaded m12001 is skipped once: row 12000 gets m12000, row 12001 gets m12002 and row
    // 30000 gets m30001.
    const int expected = i <= 12000 ? i : i + 1;
    ASSERT_EQ(dict.AddUnique(QStringLiteral("m"), QStringLiteral("Page0.M%1").arg(i), nullptr),
              QStringLiteral("m%1").arg(expected));
  }
  EXPECT_EQ(dict.CreateUniqueName(QStringLiteral("M")), QStringLiteral("M30002"));
}
