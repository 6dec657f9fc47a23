/*
 * Runs script programs against the user interface bindings and collects what they print. SetUp
 * installs the program builder, the binding modules and a scripted user interface before it
 * creates the script, and TearDown undoes this in reverse order. A program's Print calls append to
 * one shared list, which Run returns joined with "|".
 */
#include "UiBindingSupport.h"

#include "ScriptTestSupport.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_designators.h"
#include "script/zs_idialogsrtti.h"
#include "script/zs_iformsrtti.h"
#include "script/zs_igraphicsrtti.h"

namespace zsui {

namespace {

class TUiPrintModule : public TzsRTTIModule {
  VELMORA_CLASS(TUiPrintModule, TzsRTTIModule)

 public:
  explicit TUiPrintModule(TzsScript* AScript) : TzsRTTIModule(AScript)
  {
    AScript->AddMethod("procedure Print(V: Variant)", TzsCallMethodNewEvent(this, &TUiPrintModule::Call));
  }

 private:
  Variant Call(TObject*, TClass, const QString&, TzsMethodHelper* Caller)
  {
    // Reaches the list through a static method, since the module has no link to the running test.
    UiBindingTest::Output() << VarToStr(Caller->ArgValue(0));
    return Variant::Null();
  }
};

}  // namespace

QStringList& UiBindingTest::Output()
{
  static QStringList lines;
  return lines;
}

void UiBindingTest::SetUp()
{
  velmora::test::RegisterDialects();
  zsInstallProgramBuilder();
  zsRegisterLibraryBindings();
  zsRegisterDialogsBindings();
  zsRegisterGraphicsBindings();
  zsRegisterFormsBindings();
  zsRegisterBindingModule<TUiPrintModule>();
  auto ui = std::make_unique<ScriptedUIServices>();
  // Kept as a plain pointer for the tests; ownership moves to SetUIServices in the next line.
  FUI = ui.get();
  FSavedUI = SetUIServices(std::move(ui));
  Output().clear();
  FScript = new TzsScript(nullptr);
  FScript->AddRTTI();
}

void UiBindingTest::TearDown()
{
  // The script goes first, while the modules it was bound to are still registered.
  FreeAndNil(FScript);
  SetUIServices(std::move(FSavedUI));
  zsUnregisterBindingModule(zsModuleClassOf<TUiPrintModule>());
  zsUnregisterFormsBindings();
  zsUnregisterGraphicsBindings();
  zsUnregisterDialogsBindings();
  zsUnregisterLibraryBindings();
  zsSetProgramBuilder(nullptr);
}

void UiBindingTest::Compile(const QString& language, const QString& text)
{
  FScript->Clear();
  FScript->SetSyntaxType(language);
  FScript->SetLines(text.split('\n'));
  // The assertion leaves only this method, so the calling test goes on after a failed compile.
  ASSERT_TRUE(FScript->Compile()) << FScript->ErrorMsg().toStdString() << " @"
                                  << FScript->ErrorPos().toStdString();
}

std::string UiBindingTest::Run(const QString& language, const QString& text)
{
  // A fresh script for every program.
  FreeAndNil(FScript);
  FScript = new TzsScript(nullptr);
  FScript->AddRTTI();
  FScript->SetSyntaxType(language);
  FScript->SetLines(text.split('\n'));
  // A compile error is returned as text, so a test can compare it like output.
  if (!FScript->Compile())
    return ("error: " + FScript->ErrorMsg() + " @" + FScript->ErrorPos()).toStdString();
  Output().clear();
  FScript->Execute();
  return Output().join('|').toStdString();
}

Variant UiBindingTest::ValueOf(const char* name) const
{
  TzsCustomVariable* item = FScript->Find(QString::fromLatin1(name));
  if (!item) ADD_FAILURE() << "no item " << name;
  return item ? item->Value() : Variant::Null();
}

}  // namespace zsui
