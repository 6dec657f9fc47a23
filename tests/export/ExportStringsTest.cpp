/*
 * Checks the table of export texts, first as parsed XML and then through key lookup. The first
 * three tests parse vlxExportStringsDocument() or load it into a local TvlxResources, so they
 * share no state with each other. The last one works on the process-wide table that
 * vlxGlobalResources() returns and vlxTextById() reads, so it has to put back what it changes.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "core/vlxResources.h"
#include "core/vlxXML.h"
#include "export/vlxExportStrings.h"
#include "platform/base/Streams.h"

using namespace velmora;

namespace {

TEST(ExportStrings, DocumentHoldsEveryKeyOnce)
{
  TvlxXMLDocument document;
  TBytesStream stream(vlxExportStringsDocument());
  document.LoadFromStream(stream);
  TvlxXMLItem* root = document.Root();
  ASSERT_EQ(root->Name(), QStringLiteral("Resources"));
  EXPECT_EQ(root->GetProp(QStringLiteral("CodePage")), QStringLiteral("1252"));
  // A wrong count ends the test here. Adding or removing a text means changing this total together
  // with the blocks or the 36 below.
  ASSERT_EQ(root->Count(), 243);
  QStringList names;
  for (int i = 0; i < root->Count(); ++i) {
    EXPECT_EQ(root->GetItem(i)->Name(), QStringLiteral("StrRes"));
    names << root->GetItem(i)->GetProp(QStringLiteral("Name"));
  }
  QStringList expected;
  // Both ends belong to a block: {8800, 8802} gives 8800, 8801 and 8802. The blocks make 207 keys,
  // which with the 36 mnemonic ones gives the 243 above.
  const std::pair<int, int> blocks[] = {{8000, 8010}, {8100, 8106}, {8200, 8211}, {8300, 8326}, {8400, 8411},
                                        {8500, 8505}, {8600, 8606}, {8700, 8708}, {8800, 8802}, {8850, 8853},
                                        {8900, 8924}, {8950, 8954}, {8960, 8989}, {9000, 9004}, {9101, 9111},
                                        {9151, 9181}, {9200, 9201}};
  for (const auto& [first, last] : blocks)
    for (int key = first; key <= last; ++key)
      expected << QString::number(key);
  // Lists compare in order, so the numeric keys must come first in the document and ascend; a
  // mnemonic key placed among them fails here.
  EXPECT_EQ(names.mid(0, expected.size()), expected);
  EXPECT_EQ(names.size() - expected.size(),
            36);  // the mnemonic keys, EMFexport and EMFexportFilter among them
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

TEST(ExportStrings, TextsTheFiltersQuote)
{
  TvlxResources table;
  table.AddXML(vlxExportStringsDocument());
  const std::pair<const char*, const char*> cases[] = {
      {"8000", "Export to Excel"},
      {"8009", "Excel file (*.xls)|*.xls"},
      {"8200", "Export to HTML table"},
      {"8300", "Export to text (dot-matrix printer)"},
      {"8408", ".vpi"},
      {"8410", ".vpi"},
      {"8409", "Printer init template (*.vpi)|*.vpi"},
      {"8411", "Printer init template (*.vpi)|*.vpi"},
      {"8600", "Export Settings"},
      {"8706", "Open after export"},
      {"8801", "Text file (*.txt)|*.txt"},
      {"8802", ".txt"},
      {"8851", "CSV file (*.csv)|*.csv"},
      {"8852", ".csv"},
      {"8853", "Separator"},
      {"8918", "Required fields are Empty"},
      {"8951", "Page Header/Footer"},
      {"8961", ".odt"},
      {"9001", "Split To Sheet"},
      {"9002", "Don't split"},
      {"9151", "Excel 97/2000/XP file"},
      {"9200", "Microsoft Excel 2007 XML"},
      {"SimpleTextExport", "Text file"},
      {"CSVExport", "CSV file"},
      {"RTFexport", "RTF file"},
      {"VelmoraFile", "Velmora file"},
      {"ProgressObjects", "Exporting objects"},
      {"HTMLNavTotal", "Total pages"},
  };
  for (const auto& [key, text] : cases)
    EXPECT_EQ(table.Get(QString::fromLatin1(key)), QString::fromUtf8(text)) << key;
  EXPECT_EQ(table.CP(), 1252u);
}

TEST(ExportStrings, LanguageTableReplacesOnlyItsKeys)
{
  TvlxResources table;
  table.AddXML(vlxExportStringsDocument());
  table.AddXML(
      QByteArray("<?xml version=\"1.1\" encoding=\"utf-8\"?>"
                 "<Resources CodePage=\"1252\">"
                 "<StrRes Name=\"8800\" Text=\"Exportar a texto\"/>"
                 "</Resources>"));
  EXPECT_EQ(table.Get(QStringLiteral("8800")), QStringLiteral("Exportar a texto"));
  EXPECT_EQ(table.Get(QStringLiteral("8853")), QStringLiteral("Separator"));
  // A key that is not found comes back as its own text. 8999 lies in the gap between the block
  // ending at 8989 and the one starting at 9000.
  EXPECT_EQ(table.Get(QStringLiteral("8999")), QStringLiteral("8999"));  // in neither table
}

TEST(ExportStrings, StartupAddsToTheGlobalTableOnce)
{
  vlxExportStringsStartup();
  EXPECT_EQ(vlxTextById(8852), QStringLiteral(".csv"));
  // The upper case marks the entry: had the second startup loaded the document again, the lookup
  // would give .csv instead.
  vlxGlobalResources().Add(QStringLiteral("8852"), QStringLiteral(".CSV"));
  vlxExportStringsStartup();  // a second run adds nothing
  EXPECT_EQ(vlxTextById(8852), QStringLiteral(".CSV"));
  // The global table outlives this test, so the lower-case text goes back in for whatever runs
  // next.
  vlxGlobalResources().Add(QStringLiteral("8852"), QStringLiteral(".csv"));
}

}  // namespace
