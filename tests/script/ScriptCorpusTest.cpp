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
#include "platform/base/Streams.h"
#include "script/zs_xml.h"
#include "support/TestSupport.h"

namespace velmora::test {

namespace {

// Carriage returns are dropped, so a fixture gives the same text whichever line ending it was
// saved with. A failed open is a non-fatal expectation: the test is marked failed, but the caller
// goes on with an empty text.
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

// A failed build or a reference program that exits with an error ends the whole test. A difference
// in output only marks that file, and the loop goes on to the next one.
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
      // The inner scope closes the file before fpc is started, so the compiler finds the complete
      // source on disk.
      QFile out(source);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      // The prelude already holds the program header and the routines the script calls, so a
      // corpus file must not bring its own header. The same text then goes unchanged to both
      // compilers.
      out.write(QByteArray(kFpcPrelude) + text.toUtf8());
    }
    const QString exe = work.filePath(QFileInfo(name).completeBaseName() + "_ref");
    const ToolResult built = runTool("fpc", {"-v0", "-FE" + work.path(), "-o" + exe, source});
    ASSERT_EQ(built.exitCode, 0) << name.toStdString() << "\n" << built.out.toStdString();
    const ToolResult ran = runTool(exe, {});
    ASSERT_EQ(ran.exitCode, 0) << name.toStdString();
    // WriteLn ends every line with a line feed, while Run puts a bar only between lines. Exactly
    // one trailing line feed is therefore removed: "a\nb\n" becomes "a|b", and an empty last line
    // is still kept, as "a\n\n" becomes "a|".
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
  // The fixed seed repeats the same cuts on each run with the same standard library.
  std::mt19937 random(20261216);
  for (const Source& s : sources) {
    const QString text = ReadText(fixturePath(QString("script/") + s.File));
    // Both ends are inclusive, so a cut may give an empty script or the whole text.
    std::uniform_int_distribution<int> cut(0, int(text.size()));
    for (int n = 0; n < 60; ++n) {
      const int length = cut(random);
      TzsScript& script = Make(s.Language, text.left(length));
      // A cut may still be a valid program; otherwise it reports an error.
      if (!script.Compile()) {
        EXPECT_FALSE(script.ErrorMsg().isEmpty()) << s.File << " cut at " << length;
      }
      // The fixture keeps all 360 scripts (6 sources, 60 cuts each) until TearDown, so each is
      // cleared once its cut is done.
      script.Clear();
    }
  }
}

}  // namespace velmora::test

namespace velmora::test {

namespace {

// Stops a script after a number of statements.
class TLineBudget : public TObject {
 public:
  explicit TLineBudget(TzsScript* main) : FMain(main) {}
  void RunLine(TzsScript*, const QString&, const QString&)
  {
    // The first 20000 calls pass and the next one terminates the script, which bounds a damaged
    // program that would loop for ever.
    if (++FLines > 20000) FMain->Terminate();
  }

 private:
  TzsScript* FMain;
  int FLines = 0;
};

// Lists the descendants of an item, each parent before its children. The item itself is left out,
// so the document root is never picked for removal or moving.
void Elements(TzsXMLItem* item, std::vector<TzsXMLItem*>& out)
{
  for (int i = 0; i < item->Count(); ++i) {
    out.push_back(item->Items(i));
    Elements(item->Items(i), out);
  }
}

}  // namespace

TEST_F(ScriptExec, DamagedIntermediateFormsBuildOrFailCleanly)
{
  std::mt19937 random(1216);
  for (const char* file : {"equivalence/program.pas", "equivalence/program.cpp", "equivalence/program.js",
                           "equivalence/program.bas"}) {
    const QString language = QString(file).endsWith(".pas")   ? "PascalScript"
                             : QString(file).endsWith(".cpp") ? "C++Script"
                             : QString(file).endsWith(".js")  ? "JScript"
                                                              : "BasicScript";
    TzsScript& source = Make(language, ReadText(fixturePath(QString("script/") + file)));
    TMemoryStream il;
    ASSERT_TRUE(source.GetILCode(il));
    // A copy of the undamaged form; every round loads it again, so damage does not add up.
    const QByteArray bytes(static_cast<const char*>(il.Memory()), int(il.Size()));
    for (int n = 0; n < 80; ++n) {
      TzsXMLDocument document;
      document.LoadFromBytes(bytes);
      std::vector<TzsXMLItem*> all;
      Elements(document.Root(), all);
      // Remove one element and move another one elsewhere.
      TzsXMLItem* doomed = all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(random)];
      doomed->SetParent(nullptr);
      doomed->Free();
      // The old list still points at the freed element, so it is collected again from the
      // remaining tree.
      all.clear();
      Elements(document.Root(), all);
      TzsXMLItem* moved = all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(random)];
      TzsXMLItem* target = all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(random)];
      // Walks from the target up to the root. Hanging an element below itself would make a cycle,
      // so when moved is the target or one of its ancestors, the round keeps only the removal.
      bool inside = false;
      for (TzsXMLItem* p = target; p; p = p->Parent())
        inside = inside || p == moved;
      if (!inside) target->AddItem(moved);
      TMemoryStream damaged;
      document.SaveToStream(damaged);
      damaged.SetPosition(0);
      TzsScript& script = Make(language, "");
      // The budget ends with the round while the script stays in the fixture, so the script must
      // not be run again later.
      TLineBudget budget(&script);
      script.SetOnRunLine(TzsRunLineEvent(&budget, &TLineBudget::RunLine));
      if (!script.SetILCode(damaged)) {
        EXPECT_FALSE(script.ErrorMsg().isEmpty());
        continue;
      }
      try {
        script.Execute();
      } catch (const Exception&) {
        // run-time errors of a damaged program are fine; crashes are not
      }
    }
  }
}

}  // namespace velmora::test
