#include "ReportFacadeSupport.h"

#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_languages.h"

namespace velmora::test {

void ScriptedTest::SetUp()
{
  // The static initializer registers the languages once per process; the calls after it run for
  // every test.
  static const bool languages = [] {
    zsRegisterStandardLanguages();
    return true;
  }();
  (void)languages;
  zsInstallProgramBuilder();
  zsRegisterLibraryBindings();
  vlxObjectModelStartup();
}

void ScriptedTest::TearDown()
{
  // The script is freed while the library bindings are still registered.
  FMain.reset();
  zsUnregisterLibraryBindings();
}

TzsScript& ScriptedTest::MainScript()
{
  if (!FMain) {
    FMain.reset(new TzsScript(nullptr));
    FMain->AddRTTI();
  }
  return *FMain;
}

bool FakeEngine::Run()
{
  Log << "engine.Run";
  Results.clear();
  for (const QString& e : Expressions)
    Results << Report()->Calc(e);
  return Succeed;
}

Variant FakeEngine::GetAggregateValue(const QString& Name, const QString& Expression, TvlxComponent* Band,
                                      int Flags)
{
  Log << QStringLiteral("aggregate %1(%2) %3 %4")
             .arg(Name, Expression, Band ? Band->Name() : QStringLiteral("-"), QString::number(Flags));
  return 100;
}

void FacadeTest::SetUp()
{
  ScriptedTest::SetUp();
  FakeEngine::Log.clear();
  FakeEngine::Expressions.clear();
  FakeEngine::Results.clear();
  FakeEngine::Succeed = true;
  FOldEngine = vlxSetEngineFactory([](TvlxReport* r) { return new FakeEngine(r); });
  FOldPages = vlxSetPreviewPagesFactory([](TvlxReport* r) { return new FakePreviewPages(r); });
}

void FacadeTest::TearDown()
{
  vlxSetEngineFactory(FOldEngine);
  vlxSetPreviewPagesFactory(FOldPages);
  ScriptedTest::TearDown();
}

}  // namespace velmora::test
