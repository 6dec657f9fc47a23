// Language tables other than English: the built-in ones, and a table the
// library does not hold, read from the language file supplied for its name.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "core/vlxResources.h"
#include "support/TestSupport.h"
#include "preview/vlxPreviewForm.h"
#include "velmora.h"

using namespace velmora;

namespace {

struct LanguageTables : ::testing::Test {
  void SetUp() override
  {
    qputenv("VELMORA_LANG_DIR", velmora::test::testDirPath(QStringLiteral("lang")).toUtf8());
    vl = Init(nullptr, 40, 1);
    ASSERT_NE(vl, nullptr);
  }
  void TearDown() override
  {
    // The table is process-wide: the other tests read English.
    EXPECT_EQ(LoadLangRes(vl, "ENGLISH"), 1);
    Destroy(vl);
    qunsetenv("VELMORA_LANG_DIR");
  }
  VlInstance* vl = nullptr;
};

TEST_F(LanguageTables, EveryBuiltInTableHoldsEveryKeyOfTheEnglishOne)
{
  const auto names = [](const QByteArray& Table) {
    QStringList list;
    static const QRegularExpression name(QStringLiteral("<StrRes Name=\"([^\"]*)\""));
    for (auto it = name.globalMatch(QString::fromUtf8(Table)); it.hasNext();)
      list << it.next().captured(1);
    return list;
  };
  const QStringList english = names(vlxLanguageTable(QStringLiteral("ENGLISH")));
  EXPECT_GT(english.size(), 700);
  const struct {
    const char* Name;
    const char* Print;
  } tables[] = {{"SPANISH", "Imprimir"}, {"FRENCH", "Imprimer"},     {"GERMAN", "Drucken"},
                {"ITALIAN", "Stampa"},   {"PORTUGUESE", "Imprimir"}, {"BRAZIL", "Imprimir"},
                {"GREEK", "Εκτύπωση"},   {"RUSSIAN", "Печать"}};
  for (const auto& t : tables) {
    EXPECT_EQ(names(vlxLanguageTable(QString::fromLatin1(t.Name))), english) << t.Name;
    EXPECT_EQ(LoadLangRes(vl, t.Name), 1) << t.Name;
    EXPECT_EQ(vlxTextById(101), QString::fromUtf8(t.Print)) << t.Name;
  }
  EXPECT_EQ(LoadLangRes(vl, "ENGLISH"), 1);
}

TEST_F(LanguageTables, LoadingSpanishSwitchesTheTextsOfWindowsMadeAfterIt)
{
  EXPECT_EQ(LoadLangRes(vl, "SPANISH"), 1);
  EXPECT_EQ(vlxTextById(101), QStringLiteral("Imprimir"));
  EXPECT_EQ(vlxTextById(103), QStringLiteral("Abrir"));
  EXPECT_EQ(vlxGlobalResources().Get(QStringLiteral("clPageOf")), QStringLiteral("Página %d de %d"));
  {
    TvlxPreviewForm form(nullptr);
    EXPECT_EQ(form.Caption(), QStringLiteral("Vista previa"));
    EXPECT_EQ(form.CancelB()->Caption(), QStringLiteral("Cerrar"));
  }
  // The English table brings every text back.
  EXPECT_EQ(LoadLangRes(vl, "ENGLISH"), 1);
  EXPECT_EQ(vlxTextById(101), QStringLiteral("Print"));
  EXPECT_EQ(vlxTextById(103), QStringLiteral("Open"));
}

TEST_F(LanguageTables, ASuppliedTableSwitchesTheTextsOfWindowsMadeAfterIt)
{
  EXPECT_EQ(LoadLangRes(vl, "DUTCH"), 1);
  EXPECT_EQ(vlxTextById(101), QStringLiteral("Afdrukken"));
  EXPECT_EQ(vlxGlobalResources().Get(QStringLiteral("clPageOf")), QStringLiteral("Pagina %d van %d"));
  // Keys the table leaves out keep their text.
  EXPECT_EQ(vlxTextById(103), QStringLiteral("Open"));
  {
    TvlxPreviewForm form(nullptr);
    EXPECT_EQ(form.Caption(), QStringLiteral("Afdrukvoorbeeld"));
    EXPECT_EQ(form.CancelB()->Caption(), QStringLiteral("Sluiten"));
  }
  EXPECT_EQ(LoadLangRes(vl, "ENGLISH"), 1);
  EXPECT_EQ(vlxTextById(101), QStringLiteral("Print"));
  // The name in any case finds the file.
  EXPECT_EQ(LoadLangRes(vl, "dutch"), 1);
  EXPECT_EQ(vlxTextById(100), QStringLiteral("Afdrukvoorbeeld"));
}

TEST_F(LanguageTables, MissingBrokenAndOddNamesGiveZero)
{
  const QString before = vlxTextById(101);
  // No table and no file of that name.
  EXPECT_EQ(LoadLangRes(vl, "KLINGON"), 0);
  // A name that is no plain word never reaches a file.
  EXPECT_EQ(LoadLangRes(vl, "../lang/Dutch"), 0);
  EXPECT_EQ(LoadLangRes(vl, nullptr), 0);
  // A file that holds no table: 0, the reason in the error list.
  EXPECT_EQ(LoadLangRes(vl, "BROKEN"), 0);
  EXPECT_GT(GetErrors(vl, nullptr), 1);
  EXPECT_EQ(vlxTextById(101), before);
}

TEST_F(LanguageTables, TheLanguageListShowsTheSuppliedFiles)
{
  TvlxResources resources;
  EXPECT_GE(resources.Languages().IndexOf(QStringLiteral("Dutch")), 0);
  EXPECT_GE(resources.Languages().IndexOf(QStringLiteral("Broken")), 0);
}

TEST_F(LanguageTables, ALanguageFileByItsPath)
{
  EXPECT_EQ(LoadLangFile(vl, velmora::test::testDirPath(QStringLiteral("lang/Dutch.vlc")).toUtf8().constData()), 1);
  EXPECT_EQ(vlxTextById(101), QStringLiteral("Afdrukken"));
}

}  // namespace
