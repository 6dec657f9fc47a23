// Differential and damaged-input corpora: small PascalScript programs print
// the same lines as the same programs compiled with Free Pascal, and
// truncations of valid scripts in every dialect never crash or hang the
// compiler.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <random>

#include "ScriptExecSupport.h"
#include "ScriptTestSupport.h"
#include "support/TestSupport.h"

namespace velmora::test {

namespace {

QString ReadText(const QString& path)
{
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return QString::fromUtf8(file.readAll()).remove('\r');
}

// What the test binding declares, written for Free Pascal.
const char kFpcPrelude[] =
    "{$mode objfpc}{$H+}\n"
    "program corpus;\n"
    "uses SysUtils, Variants;\n"
    "procedure Print(const v: Variant); begin WriteLn(VarToStr(v)); end;\n"
    "procedure RaiseError(const msg: String); begin raise Exception.Create(msg); end;\n"
    "function ExceptionMessage: String;\n"
    "begin\n"
    "  if ExceptObject is Exception then Result := Exception(ExceptObject).Message else Result := '';\n"
    "end;\n";

}  // namespace

TEST_F(ScriptExec, CorpusPrintsWhatFreePascalPrints)
{
  if (!haveTool("fpc")) GTEST_SKIP() << "fpc is not installed";
  const QDir corpus(fixturePath("script/corpus"));
  const QStringList files = corpus.entryList({"*.pas"}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  for (const QString& name : files) {
    const QString text = ReadText(corpus.filePath(name));
    const QString source = work.filePath(QFileInfo(name).completeBaseName() + "_ref.pas");
    {
      QFile out(source);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(QByteArray(kFpcPrelude) + text.toUtf8());
    }
    const QString exe = work.filePath(QFileInfo(name).completeBaseName() + "_ref");
    const ToolResult built = runTool("fpc", {"-v0", "-FE" + work.path(), "-o" + exe, source});
    ASSERT_EQ(built.exitCode, 0) << name.toStdString() << "\n" << built.out.toStdString();
    const ToolResult ran = runTool(exe, {});
    ASSERT_EQ(ran.exitCode, 0) << name.toStdString();
    QString expected = QString::fromUtf8(ran.out).remove('\r');
    if (expected.endsWith('\n')) expected.chop(1);
    EXPECT_EQ(Run("PascalScript", text).toStdString(),
              expected.split(QChar(10)).join(QChar(124)).toStdString())
        << name.toStdString();
  }
}

TEST_F(ScriptExec, TruncatedScriptsNeverCrashTheCompiler)
{
  struct Source {
    const char* Language;
    const char* File;
  };
  const Source sources[] = {
      {"PascalScript", "equivalence/program.pas"}, {"C++Script", "equivalence/program.cpp"},
      {"JScript", "equivalence/program.js"},       {"BasicScript", "equivalence/program.bas"},
      {"PascalScript", "corpus/except.pas"},       {"PascalScript", "corpus/strings.pas"},
  };
  std::mt19937 random(20261216);
  for (const Source& s : sources) {
    const QString text = ReadText(fixturePath(QString("script/") + s.File));
    std::uniform_int_distribution<int> cut(0, int(text.size()));
    for (int n = 0; n < 60; ++n) {
      const int length = cut(random);
      TzsScript& script = Make(s.Language, text.left(length));
      // A cut may still be a valid program; otherwise it reports an error.
      if (!script.Compile()) {
        EXPECT_FALSE(script.ErrorMsg().isEmpty()) << s.File << " cut at " << length;
      }
      script.Clear();
    }
  }
}

}  // namespace velmora::test
