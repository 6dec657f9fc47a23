// Damaged scripts and damaged intermediate forms: every one must end in a
// result or a clear error, never a crash or a hang.
#include <gtest/gtest.h>

#include <QFile>
#include <random>

#include "ScriptTestSupport.h"

namespace velmora::test {
namespace {

struct Sample {
  const char* Language;
  const char* File;
};

constexpr Sample kSamples[] = {{"PascalScript", "sample.pas"},
                               {"C++Script", "sample.cpp"},
                               {"JScript", "sample.js"},
                               {"BasicScript", "sample.vb"}};

// Reads a sample as UTF-8 from the samples directory, which CompileDamaged also uses as include
// path.
QString ReadSample(const char* file)
{
  QFile f(testDirPath(QStringLiteral("samples/")) + QLatin1String(file));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return QString::fromUtf8(f.readAll());
}

// Compiles a damaged text; a used unit whose name the damage changed is a
// missing file, the one error that may be raised.
void CompileDamaged(const Sample& sample, const QString& text)
{
  // A new state for each text, so nothing left by one damaged compile can affect the next.
  TzsCompileState state;
  state.SetIncludePath({testDirPath(QStringLiteral("samples"))});
  try {
    const ILResult result = CompileIL(QString::fromLatin1(sample.Language), text, &state);
    // Damage may leave a script valid, so both outcomes are accepted. A failure that carries a
    // message must also carry a position of the form line:column.
    if (!result.Ok && !result.ErrorMsg.isEmpty()) {
      EXPECT_TRUE(result.ErrorPos.contains(QLatin1Char(':'))) << qPrintable(text);
    }
    if (result.Ok) {
      // Success must be real: the result has to hold a document with the expected root.
      EXPECT_EQ(result.Document->Root()->Name(), QStringLiteral("program"));
    }
  } catch (const EFOpenError&) {
  }
}

TEST(MalformedInput, TruncatedScripts)
{
  // The seed is fixed and the engine's raw output is used, whose sequence the C++ standard
  // defines, so a failing text comes up again on the next run. One engine serves all samples;
  // changing their order or the number of rounds shifts the later cuts.
  std::mt19937 random(1216);
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.File);
    const QString text = ReadSample(sample.File);
    // The remainder lies between 0 and size minus 1, so at least one character is cut off and the
    // text may even be empty.
    for (int round = 0; round < 80; ++round)
      CompileDamaged(sample, text.left(int(random() % uint32_t(text.size()))));
  }
}

TEST(MalformedInput, ScriptsWithDamagedCharacters)
{
  // Quotes, brackets, comment marks, line ends and other characters with a meaning to the lexers,
  // chosen to upset token boundaries more than letters would.
  const QString damage = QStringLiteral("'\"{}()<>[]_#\\/*;:=\r\n&$");
  std::mt19937 random(2026);
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.File);
    const QString text = ReadSample(sample.File);
    for (int round = 0; round < 80; ++round) {
      QString damaged = text;
      // One to three characters are replaced. Two hits may fall on the same place, or a character
      // may be replaced by itself, so some rounds do less damage.
      for (int hits = 1 + int(random() % 3); hits > 0; --hits)
        damaged[int(random() % uint32_t(damaged.size()))] =
            damage.at(int(random() % uint32_t(damage.size())));
      CompileDamaged(sample, damaged);
    }
  }
}

TEST(MalformedInput, TruncatedIntermediateForms)
{
  std::mt19937 random(77);
  for (const Sample& sample : kSamples) {
    SCOPED_TRACE(sample.File);
    TzsCompileState state;
    state.SetIncludePath({testDirPath(QStringLiteral("samples"))});
    const ILResult result = CompileIL(QString::fromLatin1(sample.Language), ReadSample(sample.File), &state);
    // Fatal, because cutting is only meaningful on the form of a script that compiled.
    ASSERT_TRUE(result.Ok);
    for (int round = 0; round < 80; ++round) {
      // The cut counts bytes, not characters, and may fall inside a tag, a name or an attribute
      // value.
      const QByteArray cut = result.Xml.left(int(random() % uint32_t(result.Xml.size())));
      TzsXMLDocument document;
      try {
        document.LoadFromBytes(cut);
      } catch (const EzsXMLFormatError& error) {
        // Loading may succeed or raise this one error. An exception of another type is not caught
        // here and fails the test.
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid file format"));
      }
    }
  }
}

TEST(MalformedInput, UnterminatedStringsAndComments)
{
  const struct {
    const char* Language;
    const char16_t* Text;
  } cases[] = {
      {"PascalScript", u"begin a := 'never closed; end."},
      {"PascalScript", u"begin a := 1; { never closed"},
      {"PascalScript", u"begin a := 1; (* never closed"},
      {"C++Script", u"{ a = \"never closed; }"},
      {"C++Script", u"{ a = 1; /* never closed"},
      {"JScript", u"a = \"x\\"},
      {"JScript", u"a = <Data.\"x"},
      {"BasicScript", u"a = \"never closed\r\n"},
      {"BasicScript", u"a = 1 /\\ never closed"},
      {"BasicScript", u"a = 1 _"},
  };
  for (const auto& c : cases) {
    const ILResult result = CompileIL(QString::fromLatin1(c.Language), QString::fromUtf16(c.Text));
    // Stricter than CompileDamaged: each of these texts must fail, and with a message.
    EXPECT_FALSE(result.Ok) << c.Language;
    EXPECT_FALSE(result.ErrorMsg.isEmpty());
    EXPECT_TRUE(result.ErrorPos.startsWith(QStringLiteral("1:")) ||
                result.ErrorPos.startsWith(QStringLiteral("2:")));
  }
}

}  // namespace
}  // namespace velmora::test
