// The designer's two English string tables: xmllint reads them, every key
// the designer looks up is there once, and the texts agree with the full
// English language table.
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "core/vlxResources.h"
#include "core/vlxXML.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxPropertyStrings.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

namespace {

// The keys as a reader that is not ours sees them: xmllint checks the
// document and lists the Name attribute of every entry, one per line.
QStringList NamesByXmllint(const QByteArray& Document)
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("table.xml"));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Document);
  // The file must be closed before xmllint runs: it is another process and would miss what is
  // still in the write buffer.
  file.close();
  // With --noout xmllint parses and prints no document, so the exit code tells whether the table
  // is well-formed.
  const auto check = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
  EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
  const auto codePage =
      runTool(QStringLiteral("xmllint"),
              {QStringLiteral("--xpath"), QStringLiteral("string(/Resources/@CodePage)"), path});
  EXPECT_EQ(codePage.out.trimmed(), "1252");
  const auto listed = runTool(QStringLiteral("xmllint"),
                              {QStringLiteral("--xpath"), QStringLiteral("/Resources/StrRes/@Name"), path});
  EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  QStringList names;
  // A line is cut at its quotes into the part before the key, the key and an empty rest; fields 1
  // to -2 leave the key, so Name="2000" gives 2000. Empty lines are dropped and do not add to the
  // count.
  for (const QString& line : QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts))
    names << line.section(u'"', 1, -2);  // ` Name="key"`
  return names;
}

TEST(DesignerStringTables, DesignerStringsHoldEveryKeyOnce)
{
  const QByteArray document = vlxDesignerStringsDocument();
  EXPECT_FALSE(document.contains('\n'));
  EXPECT_TRUE(document.startsWith(R"(<?xml version="1.1" encoding="utf-8"?><Resources CodePage="1252">)"));
  const QStringList names = NamesByXmllint(document);
  // An ASSERT, as the parts taken by position below rest on this size. The set in the next line
  // drops duplicates, so an equal size means that no key appears twice.
  ASSERT_EQ(names.size(), 847);
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 847);

  // Every number of the windows' ranges, in order, then the named keys.
  const std::pair<int, int> ranges[] = {
      {2000, 2000}, {2100, 2106}, {2200, 2200}, {2300, 2478}, {2600, 2603}, {2700, 2727}, {2800, 2800},
      {2900, 2910}, {3000, 3032}, {3100, 3101}, {3200, 3207}, {3300, 3310}, {3400, 3403}, {3500, 3511},
      {3600, 3605}, {3700, 3700}, {3800, 3805}, {3900, 3907}, {4000, 4004}, {4100, 4109}, {4114, 4117},
      {4126, 4126}, {4200, 4213}, {4300, 4331}, {4400, 4401}, {4500, 4504}, {4600, 4610}, {4700, 4729},
      {4800, 4800}, {4900, 4901}, {5000, 5001}, {5100, 5108}, {5200, 5215}, {5300, 5303}, {5400, 5403},
      {5500, 5502}, {5600, 5636}, {5700, 5714}, {5800, 5802}, {5900, 5903}, {6000, 6004}};
  // Both ends of a range count: 2600 to 2603 gives four keys. The 542 checks the range list
  // itself, and 847 - 542 leaves the 305 named keys.
  QStringList numeric;
  for (const auto& [first, last] : ranges)
    for (int key = first; key <= last; ++key)
      numeric << QString::number(key);
  ASSERT_EQ(numeric.size(), 542);
  EXPECT_EQ(names.mid(0, 542), numeric);
  const QStringList named = names.mid(542);
  EXPECT_EQ(named.size(), 305);
  EXPECT_EQ(named.first(), QStringLiteral("oiProp"));
  EXPECT_EQ(named.last(), QStringLiteral("crGroup"));
  for (const char* key : {"vt1", "vt6", "fkNumber4", "fkDateTime7", "fkBoolean4", "IntToStr", "YearOf",
                          "ctAggregate", "Count", "startHelp", "obFIBComps", "mvHTML", "bvKeepHeader"})
    EXPECT_TRUE(named.contains(QLatin1String(key))) << key;
}

TEST(DesignerStringTables, PropertyDescriptionsHoldEveryKeyOnce)
{
  const QByteArray document = vlxPropertyStringsDocument();
  EXPECT_FALSE(document.contains('\n'));
  const QStringList names = NamesByXmllint(document);
  ASSERT_EQ(names.size(), 267);
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 267);
  int classSpecific = 0;
  for (const QString& name : names) {
    EXPECT_TRUE(name.startsWith(QLatin1String("prop"))) << name.toStdString();
    // A dot separates the property from a class, as in propWidth.TvlxFrameLine; propActive has
    // none and is not counted.
    if (name.contains(u'.')) ++classSpecific;
  }
  EXPECT_EQ(classSpecific, 22);
  for (const char* key : {"propWidth.TvlxFrameLine", "propZoom.TvlxBarCodeView", "propActive", "propWysiwyg",
                          "propIgnoreDupParams", "propHightQuality"})
    EXPECT_TRUE(names.contains(QLatin1String(key))) << key;
}

TEST(DesignerStringTables, TextsOfTheTables)
{
  // Both tables go into one local object, so texts changed in the global table by another test
  // have no part here.
  TvlxResources table;
  table.AddXML(vlxDesignerStringsDocument());
  table.AddXML(vlxPropertyStringsDocument());
  const std::pair<const char*, const char*> cases[] = {
      {"fkNumber1", "1234.5;%g"},
      {"fkNumber3", "1,234.50;%2.2n"},
      {"fkDateTime1", "11.28.2002;mm.dd.yyyy"},
      {"fkBoolean2", "No,Yes;No,Yes"},
      {"vt5", "[PAGE#] of [TOTALPAGES#]"},
      {"dsRepFilter", "Report (*.vl3)|*.vl3"},
      {"dsTextNotFound", "Text '%s' not found"},
      {"riInherited", "This report is inherited from base report: %s"},
      {"crStName", "Enter the style name:"},  // the leading "!" is dropped
      {"2478", "Add child band"},
      {"IntToStr", "Converts an integer value to a string"},
      {"ctString", "String"},
      {"dtNoData", "No data available"},
      {"2600", "About Velmora"},
      {"2603", "Support:"},
      {"5627", "<< Back"},
      {"2457", "45\u00b0"},
      {"propActive", "Specifies if a dataset is open"},
      {"propActive.TvlxHighlight", "Specifies if a highlight is active"},
      {"propAlign", "Determines the alignment of the object relative to band or page"},
      {"propColor.TFont", "The color of the text"},
  };
  // The keys are plain ASCII, while the texts are read as UTF-8 for the degree sign of 2457.
  // Placeholders such as %s and %g are expected as they stand.
  for (const auto& [key, text] : cases)
    EXPECT_EQ(table.Get(QString::fromLatin1(key)), QString::fromUtf8(text)) << key;
}

// The designer's own English texts and the full English language table
// say the same wherever both have a key.
TEST(DesignerStringTables, AgreeWithTheEnglishLanguageTable)
{
  TvlxResources designer;
  designer.AddXML(vlxDesignerStringsDocument());
  designer.AddXML(vlxPropertyStringsDocument());
  const QByteArray table = vlxLanguageTable(QStringLiteral("English"));
  TvlxResources englishTexts;
  // The language table goes through the same AddXML as the designer's texts, so both sides have
  // had the same treatment, such as the dropping of a leading exclamation mark, when they are
  // compared.
  englishTexts.AddXML(table);
  // Loaded a second time as plain XML, because the loop has to walk through the table's keys.
  TvlxXMLDocument english;
  TBytesStream stream(table);
  english.LoadFromStream(stream);
  int shared = 0;
  for (int i = 0; i < english.Root()->Count(); ++i) {
    const TvlxXMLItem* item = english.Root()->GetItem(i);
    const QString key = item->GetProp(QStringLiteral("Name"));
    // A lookup that gives back the key itself counts as a key the designer lacks, and the entry is
    // passed over. A text equal to its key would be passed over too.
    if (designer.Get(key) == key) continue;
    ++shared;
    EXPECT_EQ(designer.Get(key), englishTexts.Get(key)) << key.toStdString();
  }
  // Without this bound the test would pass even if no key were shared and nothing had been
  // compared.
  EXPECT_GT(shared, 400);
}

TEST(DesignerStringTables, StartupAddsToTheGlobalTableOnce)
{
  vlxDesignerStringsStartup();
  vlxPropertyStringsStartup();
  EXPECT_EQ(vlxTextById(2000), QStringLiteral("Object Inspector"));
  EXPECT_EQ(vlxGlobalResources().Get(QStringLiteral("propWidth.TvlxFrameLine")),
            QStringLiteral("The width of the line"));
  // Add replaces the text of a key already there. The changed text serves as a mark: a second
  // startup that loaded the table again would bring back Object Inspector.
  vlxGlobalResources().Add(QStringLiteral("2000"), QStringLiteral("Inspector"));
  vlxDesignerStringsStartup();  // a second run adds nothing
  EXPECT_EQ(vlxTextById(2000), QStringLiteral("Inspector"));
  // Puts the text back, since the global table outlives this test and others in the same process
  // may read it.
  vlxGlobalResources().Add(QStringLiteral("2000"), QStringLiteral("Object Inspector"));
}

}  // namespace
