// The script interpreter's speed in each dialect: a 1,000,000-iteration
// arithmetic loop and a recursive Fibonacci of 25, as iterations (calls)
// per second.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>

#include "platform/base/Exceptions.h"
#include "script/zs_builder.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_languages.h"

using namespace velmora;

namespace {

// The basic type names the programs use.
class TBenchTypes : public TzsRTTIModule {
  VELMORA_CLASS(TBenchTypes, TzsRTTIModule)

 public:
  // The Pascal programs declare their variables and Fib's parameter as Integer, so that name must
  // be known to the script before it compiles.
  explicit TBenchTypes(TzsScript* AScript) : TzsRTTIModule(AScript)
  {
    AScript->AddType("Integer", fvtInt);
    AScript->AddType("Variant", fvtVariant);
  }
};

// Each program leaves its result in a global variable that main reads back by name: s for Loop, r
// for Fib.
struct Program {
  const char* Language;
  const char* Loop;
  const char* Fib;
};

// The modulus keeps s at 1000002 or less, so s + i * 3 peaks at 4000002 at most and fits a 32-bit
// integer. The arithmetic is the same in each dialect, which makes the printed s comparable
// between them.
const Program kPrograms[] = {
    {"PascalScript",
     "var i, s: Integer;\nbegin\n  s := 0;\n  for i := 1 to 1000000 do s := (s + i * 3) mod 1000003;\nend.",
     "function Fib(n: Integer): Integer;\nbegin\n  if n < 2 then Result := n else Result := Fib(n - 1) + "
     "Fib(n - 2);\n"
     "end;\nvar r: Integer;\nbegin\n  r := Fib(25);\nend."},
    {"C++Script", "int i, s;\n{\n  s = 0;\n  for (i = 1; i <= 1000000; i++) s = (s + i * 3) % 1000003;\n}",
     "int Fib(int n) { if (n < 2) return n; else return Fib(n - 1) + Fib(n - 2); }\nint r;\n{ r = Fib(25); "
     "}"},
    {"JScript", "var i, s = 0;\nfor (i = 1; i <= 1000000; i++) s = (s + i * 3) % 1000003;",
     "function Fib(n) { if (n < 2) return n; return Fib(n - 1) + Fib(n - 2); }\nvar r = Fib(25);"},
    {"BasicScript", "dim i, s\ns = 0\nfor i = 1 to 1000000\n  s = (s + i * 3) mod 1000003\nnext",
     "function Fib(n)\n  if n < 2 then return n\n  return Fib(n - 1) + Fib(n - 2)\nend function\ndim r\nr = "
     "Fib(25)"},
};

// Compiles and runs `text`; the seconds Execute took and the value of `name`.
double Time(const char* language, const char* text, const char* name, Variant& value)
{
  // A new script for each program, so no variables or functions carry over from the one before.
  TzsScript script(nullptr);
  script.AddRTTI();
  script.SetSyntaxType(language);
  script.SetLines(QString::fromUtf8(text).split('\n'));
  if (!script.Compile()) {
    std::fprintf(stderr, "%s: %s at %s\n", language, qPrintable(script.ErrorMsg()),
                 qPrintable(script.ErrorPos()));
    // A negative result marks a compile error, since a steady clock cannot yield a negative time;
    // value is left as it was.
    return -1;
  }
  // The clock starts after Compile, so parsing is not part of the measured time.
  const auto start = std::chrono::steady_clock::now();
  script.Execute();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  value = script.GetVariableValue(name);
  return elapsed.count();
}

}  // namespace

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  zsRegisterStandardLanguages();
  zsInstallProgramBuilder();
  zsRegisterBindingModule<TBenchTypes>();
  // A call with n below 2 counts 1, any other 1 plus the calls of n - 1 and n - 2: 1, 1, 3, 5, 9
  // and so on for n from 0, which reaches 242785 at 25.
  constexpr double kFibCalls = 242785;  // calls of Fib(25)
  int failures = 0;
  try {
    for (const Program& p : kPrograms) {
      Variant s;
      Variant r;
      const double loop = Time(p.Language, p.Loop, "s", s);
      const double fib = Time(p.Language, p.Fib, "r", r);
      // Fib(25) is 75025, so a dialect that runs but computes wrongly also counts as failed. The
      // time checks come first, so r is read only after both programs have run. The remaining
      // dialects are still measured.
      if (loop < 0 || fib < 0 || r.AsInteger() != 75025) {
        ++failures;
        continue;
      }
      std::printf("%-13s loop: %10.0f iterations/s (%.3f s, s = %d)   fib(25): %10.0f calls/s (%.3f s)\n",
                  p.Language, 1e6 / loop, loop, s.AsInteger(), kFibCalls / fib, fib);
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "error: %s\n", qPrintable(e.Message()));
    return 1;
  }
  // The scripts are local to Time, so they are all destroyed by now.
  zsFinalizeScriptEngine();
  return failures == 0 ? 0 : 1;
}
