// Scripts written to do harm or by mistake: loops that never end stay
// stoppable from the line hook and from another thread, and no script can
// make one huge allocation; large scripts compile in time linear in their
// size.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "ScriptExecSupport.h"
#include "platform/base/Exceptions.h"
#include "script/zs_bindings.h"

namespace velmora::test {

namespace {

// Counts the reported lines and stops the script after `Limit` of them.
struct TLineStopper {
  TzsScript* Script = nullptr;
  int Limit = 0;
  int Lines = 0;
  void RunLine(TzsScript*, const QString&, const QString&)
  {
    if (++Lines >= Limit) Script->Terminate();
  }
};

struct TRunaway {
  const char* Language;
  const char* Text;
};

// Empty loop bodies in every dialect, and a `for` whose range would take
// billions of turns.
const TRunaway kRunaways[] = {
    {"PascalScript", "begin\n  while True do ;\nend."},
    {"PascalScript", "begin\n  repeat\n  until False;\nend."},
    {"PascalScript", "var i: Integer;\nbegin\n  for i := 0 to 2147483647 do ;\nend."},
    {"C++Script", "{\n  while (true) {}\n}"},
    {"C++Script", "int i;\n{\n  for (i = 0; i >= 0; ) {}\n}"},
    {"C++Script", "{\n  do {} while (true);\n}"},
    {"JScript", "while (true) {}"},
    {"JScript", "do {} while (true);"},
    {"BasicScript", "while true\nwend"},
    {"BasicScript", "do\nloop until false"},
    {"BasicScript", "dim i\nfor i = 0 to 2147483647\nnext"},
    {"BasicScript", "dim i\nfor i = 0 to 1 step 0\nnext"},
};

}  // namespace

TEST_F(ScriptExec, EveryLoopIterationReportsItsLine)
{
  for (const TRunaway& r : kRunaways) {
    TzsScript& script = Make(r.Language, r.Text);
    ASSERT_TRUE(script.Compile()) << r.Text << ": " << script.ErrorMsg().toStdString();
    TLineStopper stopper{&script, 1000};
    script.SetOnRunLine(TzsRunLineEvent(&stopper, &TLineStopper::RunLine));
    script.Execute();
    EXPECT_EQ(stopper.Lines, 1000) << r.Text;
    EXPECT_FALSE(script.IsRunning());
  }
}

TEST_F(ScriptExec, TerminateFromAnotherThreadStopsAnEmptyLoop)
{
  for (const TRunaway& r : kRunaways) {
    TzsScript& script = Make(r.Language, r.Text);
    ASSERT_TRUE(script.Compile()) << r.Text;
    std::atomic<bool> started = false;
    struct TStarted {
      std::atomic<bool>* Flag;
      void RunLine(TzsScript*, const QString&, const QString&) { Flag->store(true); }
    } hook{&started};
    script.SetOnRunLine(TzsRunLineEvent(&hook, &TStarted::RunLine));
    std::thread watchdog([&] {
      while (!started.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      script.Terminate();
    });
    script.Execute();
    watchdog.join();
    EXPECT_FALSE(script.IsRunning()) << r.Text;
  }
}

TEST_F(ScriptExec, ScriptAllocationsAreBounded)
{
  zsRegisterLibraryBindings();
  const qint64 saved = zsMaxScriptAllocation();
  zsSetMaxScriptAllocation(qint64(1) << 20);
  struct TBound {
    qint64 Saved;
    ~TBound() { zsSetMaxScriptAllocation(Saved); }
  } restore{saved};

  const char* refused[] = {
      "var s: String;\nbegin\n  SetLength(s, 2147483647);\nend.",
      "var s: String;\nbegin\n  SetLength(s, 600000);\nend.",
      "var s: String; i: Integer;\nbegin\n  s := 'x';\n  for i := 1 to 40 do s := s + s;\nend.",
      "var s: String; i: Integer;\nbegin\n  s := 'x';\n  for i := 1 to 40 do s := s + s + '';\nend.",
      "var m: TMemoryStream;\nbegin\n  m := TMemoryStream.Create;\n  try\n    m.Position := 2147483647;\n"
      "    m.Write('ab', 4);\n  finally\n    m.Free;\n  end;\nend.",
      "var m: TMemoryStream; i: Integer;\nbegin\n  m := TMemoryStream.Create;\n  try\n"
      "    for i := 1 to 100000 do m.Write('0123456789', 20);\n  finally\n    m.Free;\n  end;\nend.",
      "var v: Variant;\nbegin\n  v := VarArrayCreate([0, 10000000], 12);\nend.",
      "var v: Variant;\nbegin\n  v := VarArrayCreate([0, 1], 12);\n  SetLength(v, 10000000);\nend.",
  };
  for (const char* text : refused)
    EXPECT_EQ(Run("PascalScript", text), "error: Out of memory") << text;
  for (const char* text : {"s = \"x\"\nfor i = 1 to 40\n  s = s & s\nnext", "dim a[10000000]"})
    EXPECT_TRUE(Run("BasicScript", text).contains("Out of memory")) << text;
  // What stays within the bound works as before.
  EXPECT_EQ(Run("PascalScript",
                "var s: String; m: TMemoryStream;\nbegin\n  SetLength(s, 1000);\n  Print(Length(s));\n"
                "  m := TMemoryStream.Create;\n  m.Position := 1000;\n  m.Write('ab', 4);\n  Print(m.Size);\n"
                "  m.Free;\nend."),
            "1000|1004");
}

// Long declaration lists, many declarations and many statements compile
// (each took minutes when every name searched the rest of its list or the
// whole program); the figures are in bench/bench_compile.
TEST_F(ScriptExec, LargeScriptsCompile)
{
  QString list = "var a0";
  for (int i = 1; i < 10000; ++i)
    list += ", a" + QString::number(i);
  list += ": Integer;\nbegin\n  a9999 := 7;\n  Print(a9999);\nend.";
  EXPECT_EQ(Run("PascalScript", list), "7");

  QString separate;
  for (int i = 0; i < 5000; ++i)
    separate += QStringLiteral("var a%1: Integer;\n").arg(i);
  separate += "begin\n  a4999 := 3;\n  Print(a4999);\nend.";
  EXPECT_EQ(Run("PascalScript", separate), "3");

  QString statements = "var x: Integer;\nbegin\n";
  for (int i = 0; i < 5000; ++i)
    statements += QStringLiteral("  x := %1;\n").arg(i);
  statements += "  Print(x);\nend.";
  EXPECT_EQ(Run("PascalScript", statements), "4999");
}

// A script that nests XML items without end gets an error at the depth the
// reader accepts; a tree just within it saves and reads back.
TEST_F(ScriptExec, DeepXmlTreesFromScripts)
{
  zsRegisterLibraryBindings();
  const char* endless =
      "var d: TzsXMLDocument; it: TzsXMLItem; i: Integer;\nbegin\n  d := TzsXMLDocument.Create;\n  try\n"
      "    it := d.Root;\n    for i := 1 to 50000 do it := it.Add;\n  finally\n    d.Free;\n  end;\nend.";
  EXPECT_EQ(Run("PascalScript", endless), "error: XML items cannot nest deeper than 4096 levels");

  QTemporaryDir dir;
  const QString file = dir.filePath("deep.xml");
  const QString deep =
      QStringLiteral(
          "var d: TzsXMLDocument; it: TzsXMLItem; i: Integer;\nbegin\n"
          "  d := TzsXMLDocument.Create;\n  try\n    it := d.Root;\n    it.Name := 'r';\n"
          "    for i := 1 to 4096 do\n    begin\n      it := it.Add;\n      it.Name := 'e';\n"
          "    end;\n    d.SaveToFile('%1');\n    d.LoadFromFile('%1');\n    i := 0;\n"
          "    it := d.Root;\n    while it.Count > 0 do\n    begin\n      it := it.Items[0];\n"
          "      i := i + 1;\n    end;\n    Print(i);\n  finally\n    d.Free;\n  end;\nend.")
          .arg(file);
  EXPECT_EQ(Run("PascalScript", deep), "4096");
}

}  // namespace velmora::test
