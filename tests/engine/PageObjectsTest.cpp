#include <gtest/gtest.h>

#include "core/vlxXML.h"
#include "engine/vlxPageObjects.h"

using namespace velmora;

namespace {

// An object tree written in compact form gives back its items unchanged.
TEST(PageObjects, ItemTextsComeBackByteForByte)
{
  const QStringList texts = {
      QString(),
      QStringLiteral("t=\"12.5\""),
      QStringLiteral("l=\"1\" t=\"2\" u=\"a &#38; b\""),
      QStringLiteral("Name=\"x\"  t=\"70\""),  // two blanks, as AllDiff joins its parts
      QStringLiteral("u=\"Zürich, Δ, 東京\""),
      QStringLiteral("u=\"") + QString(300, u'x') + QStringLiteral("\" w=\"3\""),
      QStringLiteral("odd text"),              // not name="value": kept whole
      QStringLiteral("a=\"1\"\tb=\"2\""),      // a tab between: kept whole
      QStringLiteral("a=\"1\"      b=\"2\""),  // many blanks: kept whole
  };
  TvlxNameTable elements, names;
  TvlxPageObjects page;
  for (int i = 0; i < texts.size(); ++i) {
    page.BeginObject(elements.Intern(QStringLiteral("m%1").arg(i)), texts[i], names);
    if (i == 2) {
      page.BeginObject(elements.Intern(QStringLiteral("TvlxMemoView")), texts[4], names);
      page.EndObject();
    }
    page.EndObject();
  }
  EXPECT_EQ(page.Count(), texts.size());
  TvlxXMLItem parent;
  page.ToItems(&parent, elements, names);
  ASSERT_EQ(parent.Count(), texts.size());
  for (int i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(parent.GetItem(i)->Name(), QStringLiteral("m%1").arg(i));
    EXPECT_EQ(parent.GetItem(i)->Text(), texts[i]) << i;
    EXPECT_EQ(parent.GetItem(i)->Count(), i == 2 ? 1 : 0);
  }
  EXPECT_EQ(parent.GetItem(2)->GetItem(0)->Text(), texts[4]);

  // Attributes are found by name without reading text.
  QByteArray value;
  int seen = 0;
  page.ForEach([&](const TvlxPackedObject& object) {
    if (seen++ != 2) return;
    EXPECT_TRUE(object.Value(names.Find(QStringLiteral("u")), value));
    EXPECT_EQ(value, QByteArray("a &#38; b"));
    EXPECT_FALSE(object.Value(names.Find(QStringLiteral("w")), value));
  });

  // Keeping the first objects drops the rest with their children.
  page.Truncate(2);
  TvlxXMLItem shorter;
  page.ToItems(&shorter, elements, names);
  ASSERT_EQ(shorter.Count(), 2);
  EXPECT_EQ(shorter.GetItem(1)->Text(), texts[1]);

  // An item tree goes in and comes back the same.
  TvlxPageObjects again;
  again.AppendItem(&parent, elements, names);
  TvlxXMLItem holder;
  again.ToItems(&holder, elements, names);
  ASSERT_EQ(holder.Count(), 1);
  ASSERT_EQ(holder.GetItem(0)->Count(), texts.size());
  EXPECT_EQ(holder.GetItem(0)->GetItem(5)->Text(), texts[5]);
}

// Attributes written one by one are stored as their difference text would
// be: the same bytes, also where the text is kept whole.
TEST(PageObjects, WrittenAttributesAreStoredAsTheirText)
{
  struct TCase {
    std::vector<std::pair<const char*, QString>> Attributes;
  };
  const std::vector<TCase> cases = {
      {{}},
      {{{"t", QStringLiteral("24")}}},
      {{{"l", QStringLiteral("1")}, {"u", QStringLiteral("Évora, 東京")}, {"Tag", QStringLiteral("-3")}}},
      {{{"u", QString(300, u'x')}, {"w", QStringLiteral("3")}}},
      {{{"t", QStringLiteral("0")}, {"DrillName", QStringLiteral("a\" b=\"c")}}},  // a quote: kept whole
      {{{"u", QStringLiteral("a\tb")}, {"h", QStringLiteral("2")}}},               // a tab: kept whole
  };
  TvlxNameTable elements, textNames, writtenNames;
  TvlxPageObjects fromText, written;
  TvlxPackedAttributes attributes;
  for (size_t i = 0; i < cases.size(); ++i) {
    TvlxDiffText text;
    attributes.Clear();
    for (const auto& [name, value] : cases[i].Attributes) {
      text.Add(QLatin1String(name), value);
      attributes.Add(QLatin1String(name), value);
    }
    const QString trimmed = text.Text().trimmed();
    EXPECT_EQ(attributes.TextSize(), trimmed.size()) << i;
    const int element = elements.Intern(QStringLiteral("m%1").arg(i));
    fromText.BeginObject(element, trimmed, textNames);
    written.BeginObject(element, attributes, writtenNames);
    fromText.EndObject();
    written.EndObject();
  }
  EXPECT_EQ(written.Bytes(), fromText.Bytes());
  ASSERT_EQ(writtenNames.Count(), textNames.Count());
  for (int i = 0; i < textNames.Count(); ++i)
    EXPECT_EQ(writtenNames.Name(i), textNames.Name(i));
}

// Objects with and without children read back the same whatever the size of
// their children and the number of their element (one byte or more).
TEST(PageObjects, NestedObjectsOfEverySizeComeBack)
{
  TvlxNameTable elements, names;
  for (int i = 0; i < 200; ++i)
    elements.Intern(QStringLiteral("e%1").arg(i));
  TvlxPageObjects page;
  // A band with a few children, one with enough to need a long byte count,
  // and children that have children of their own.
  const int counts[] = {0, 1, 3, 700};
  for (int c : counts) {
    page.BeginObject(199 - c % 100, QStringLiteral("t=\"%1\"").arg(c), names);
    for (int k = 0; k < c; ++k) {
      page.BeginObject(k % 200, QStringLiteral("u=\"child %1\" l=\"%2\"").arg(k).arg(k * 3), names);
      if (k % 7 == 1) {
        page.BeginObject(150, QStringLiteral("u=\"inner\""), names);
        page.EndObject();
      }
      page.EndObject();
    }
    page.EndObject();
  }
  ASSERT_EQ(page.Count(), 4);
  TvlxXMLItem parent;
  page.ToItems(&parent, elements, names);
  ASSERT_EQ(parent.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const int c = counts[i];
    const TvlxXMLItem* band = parent.GetItem(i);
    EXPECT_EQ(band->Name(), QStringLiteral("e%1").arg(199 - c % 100));
    EXPECT_EQ(band->Text(), QStringLiteral("t=\"%1\"").arg(c));
    ASSERT_EQ(band->Count(), c);
    for (int k = 0; k < c; ++k) {
      const TvlxXMLItem* child = band->GetItem(k);
      EXPECT_EQ(child->Name(), QStringLiteral("e%1").arg(k % 200));
      EXPECT_EQ(child->Text(), QStringLiteral("u=\"child %1\" l=\"%2\"").arg(k).arg(k * 3));
      ASSERT_EQ(child->Count(), k % 7 == 1 ? 1 : 0);
      if (child->Count() == 1) EXPECT_EQ(child->GetItem(0)->Name(), QStringLiteral("e150"));
    }
  }
  page.Truncate(3);
  TvlxXMLItem shorter;
  page.ToItems(&shorter, elements, names);
  ASSERT_EQ(shorter.Count(), 3);
  EXPECT_EQ(shorter.GetItem(2)->Count(), 3);
}

}  // namespace
