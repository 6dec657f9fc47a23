// A template written while no crypter exists keeps its password only in the
// scrambled form, and reads back to the same password. This program never
// creates a crypter: the first one created would be recorded for the process.
#include <gtest/gtest.h>

#include <memory>

#include "core/vlxCustomCrypter.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "platform/base/Streams.h"
#include "script/zs_languages.h"

using namespace velmora;

namespace {

const char* const kPlain =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
    "<TvlxReport Name=\"\" ScriptLanguage=\"PascalScript\">\n"
    "  <TvlxReportPage Name=\"Page1\"/>\n"
    "</TvlxReport>\n";

std::unique_ptr<TvlxReport> LoadReport(const QByteArray& bytes, const QString& hiddenPassword)
{
  auto report = std::make_unique<TvlxReport>(nullptr);
  report->EngineOptions()->SetNewSilentMode(simSilent);
  report->ReportOptions()->SetHiddenPassword(hiddenPassword);
  TBytesStream stream(bytes);
  report->LoadFromStream(stream);
  return report;
}

}  // namespace

TEST(PlainPassword, StoredScrambledAndReadBack)
{
  zsRegisterStandardLanguages();
  vlxObjectModelStartup();
  ASSERT_EQ(vlxCrypterClass(), nullptr);

  auto report = LoadReport(kPlain, QString());
  report->ReportOptions()->SetPassword(QStringLiteral("secret"));
  TMemoryStream saved;
  report->SaveToStream(saved);
  const QByteArray stored = saved.Bytes();
  // Not encrypted, the password not in the clear, the value in memory kept.
  EXPECT_TRUE(stored.contains("TvlxReportPage")) << stored.constData();
  EXPECT_FALSE(stored.contains("secret")) << stored.constData();
  EXPECT_EQ(report->ReportOptions()->Password(), QStringLiteral("secret"));

  // Supplied in advance, the password opens the template without a prompt.
  auto back = LoadReport(stored, QStringLiteral("secret"));
  EXPECT_EQ(back->Errors()->Count(), 0) << back->Errors()->Text().toStdString();
  EXPECT_NE(back->FindObject("Page1"), nullptr);
  EXPECT_EQ(back->ReportOptions()->Password(), QStringLiteral("secret"));
}
