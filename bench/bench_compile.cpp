// Compile time of large scripts: one declaration list of 40,000 names,
// 20,000 separate declarations and 100,000 statements, in seconds. Compile
// time grows linearly with the size of the script.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>

#include "script/zs_builder.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_languages.h"

using namespace velmora;

namespace {

// Builds three Pascal sources in memory and times the compilation of each in a script object of
// its own. main registers the languages, the program builder and this binding module before the
// first script is made, and finalizes the engine after the last is gone. A failed compile comes
// back as a negative time, which main turns into a non-zero exit code.
class TBenchTypes : public TzsRTTIModule {
  VELMORA_CLASS(TBenchTypes, TzsRTTIModule)

 public:
  explicit TBenchTypes(TzsScript* AScript) : TzsRTTIModule(AScript) { AScript->AddType("Integer", fvtInt); }
};

double CompileSeconds(const QString& text)
{
  TzsScript script(nullptr);
  script.AddRTTI();
  script.SetSyntaxType(QStringLiteral("PascalScript"));
  script.SetLines(text.split('\n'));
  // The clock starts after SetLines, so splitting the text into lines is not timed.
  const auto start = std::chrono::steady_clock::now();
  const bool compiled = script.Compile();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!compiled)
    std::fprintf(stderr, "%s at %s\n", qPrintable(script.ErrorMsg()), qPrintable(script.ErrorPos()));
  return compiled ? elapsed.count() : -1;
}

}  // namespace

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  zsRegisterStandardLanguages();
  zsInstallProgramBuilder();
  zsRegisterBindingModule<TBenchTypes>();

  // a0 stands outside the loop so that each later name brings its own comma: a0, a1, up to a39999.
  QString list = QStringLiteral("var a0");
  for (int i = 1; i < 40000; ++i)
    list += QStringLiteral(", a") + QString::number(i);
  list += QStringLiteral(": Integer;\nbegin\nend.");
  QString separate;
  for (int i = 0; i < 20000; ++i)
    separate += QStringLiteral("var a%1: Integer;\n").arg(i);
  separate += QStringLiteral("begin\nend.");
  QString statements = QStringLiteral("var x: Integer;\nbegin\n");
  for (int i = 0; i < 100000; ++i)
    statements += QStringLiteral("  x := %1;\n").arg(i);
  statements += QStringLiteral("end.");

  int failures = 0;
  const struct {
    const char* Name;
    // A reference, not a copy: the three strings must outlive this array.
    const QString& Text;
  } cases[] = {{"40,000 names in one var list", list},
               {"20,000 declarations", separate},
               {"100,000 statements", statements}};
  for (const auto& c : cases) {
    const double seconds = CompileSeconds(c.Text);
    // A failed case still prints its line, as -1.000 s, and the remaining cases run.
    if (seconds < 0) ++failures;
    std::printf("%-30s compile: %.3f s\n", c.Name, seconds);
  }
  zsFinalizeScriptEngine();
  return failures == 0 ? 0 : 1;
}
