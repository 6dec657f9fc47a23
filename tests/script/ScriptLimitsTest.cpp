// Scripts written to do harm or by mistake: loops that never end stay
// stoppable from the line hook and from another thread, and no script can
// make one huge allocation.
#include <gtest/gtest.h>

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

}  // namespace velmora::test
