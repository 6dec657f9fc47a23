// Replays the seed corpus of every fuzz target through the same entry
// function the libFuzzer programs use, so that every input once found and
// fixed stays fixed. Longer fuzzing runs are scripts/fuzz.sh.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "fuzz/FuzzTargets.h"
#include "support/TestSupport.h"

using namespace velmora::fuzz;

// Each test parameter is a target name used twice: FindFuzzTarget turns it into the function to
// run, and the same text names the folder of seeds. FuzzStartup runs once before the parameterised
// cases. A seed passes when Run comes back without a crash or a reported failure.
class CorpusReplay : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { FuzzStartup(); }
};

TEST_P(CorpusReplay, EverySeedIsHandled)
{
  const TFuzzTarget* target = FindFuzzTarget(GetParam());
  ASSERT_NE(target, nullptr);
  const QDir folder(velmora::test::sourcePath(QStringLiteral("fuzz/corpus/")) + QLatin1String(GetParam()));
  const QStringList seeds = folder.entryList(QDir::Files, QDir::Name);
  // A missing folder also gives an empty list, and the loop below would then pass without running
  // anything.
  EXPECT_FALSE(seeds.isEmpty()) << "no seeds in " << folder.path().toStdString();
  for (const QString& name : seeds) {
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray bytes = file.readAll();
    SCOPED_TRACE(name.toStdString());
    target->Run(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay,
                         ::testing::Values("template", "script_pascal", "script_cpp", "script_basic",
                                           "script_js", "xml_document", "xml_script", "image", "gzip", "ini",
                                           "prepared", "truetype", "export_text", "memo_layout", "rtf",
                                           "rich_text"),
                         [](const auto& info) { return std::string(info.param); });

TEST(CorpusReplayTargets, EveryTargetIsReplayed)
{
  // Equals the number of names instantiated above, so a new target fails here until the list and
  // this number are extended.
  EXPECT_EQ(FuzzTargets().size(), 16u);
}
