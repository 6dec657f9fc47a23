/*
 * Gives script tests a small run-time library and one way to compile and run a text. SetUp
 * registers the binding module, Make creates a script and adds its bindings, and the routines a
 * running script calls arrive in Call, which selects on the upper-case name. Printed lines go to
 * one static list shared by all scripts; Run empties it first and joins it at the end. TearDown
 * frees the scripts before it removes the module and the builder.
 */
#include "ScriptExecSupport.h"

#include "ScriptTestSupport.h"
#include "platform/base/Exceptions.h"
#include "script/zs_builder.h"

namespace velmora::test {

TZsExecModule::TZsExecModule(TzsScript* AScript) : TzsRTTIModule(AScript)
{
  TzsScript* s = AScript;
  s->AddType("Integer", fvtInt);
  s->AddType("Longint", fvtInt);
  s->AddType("Int64", fvtInt64);
  s->AddType("Boolean", fvtBool);
  s->AddType("Extended", fvtFloat);
  s->AddType("Double", fvtFloat);
  s->AddType("String", fvtString);
  s->AddType("Char", fvtChar);
  s->AddType("Variant", fvtVariant);
  s->AddConst("True", "Boolean", Variant(true));
  s->AddConst("False", "Boolean", Variant(false));
  s->AddVariable("ExceptionClassName", "String", QString());
  s->AddVariable("ExceptionMessage", "String", QString());
  // One handler serves all eight routines, so a routine added here also needs a branch in Call;
  // without one it just returns 0.
  const TzsCallMethodEvent call(this, &TZsExecModule::Call);
  s->AddMethod("procedure Print(v: Variant)", call);
  s->AddMethod("procedure RaiseError(msg: String)", call);
  s->AddMethod("function IntToStr(i: Int64): String", call);
  s->AddMethod("function Length(s: Variant): Integer", call);
  s->AddMethod("function Copy(s: String; from, count: Integer): String", call);
  s->AddMethod("function Chr(i: Integer): Char", call);
  s->AddMethod("procedure StopScript", call);
  s->AddMethod("function EvalText(s: String): Variant", call);
}

QStringList& TZsExecModule::Output()
{
  static QStringList lines;
  return lines;
}

Variant TZsExecModule::Call(TObject*, TClass, const QString& Name, Variant& Params)
{
  auto arg = [&Params](int i) { return Params.GetElement({i}); };
  if (Name == "PRINT") {
    Output() << VarToStr(arg(0));
  } else if (Name == "RAISEERROR") {
    throw Exception(VarToStr(arg(0)));
  } else if (Name == "INTTOSTR") {
    return QString::number(arg(0).AsInt64());
  } else if (Name == "LENGTH") {
    const Variant v = arg(0);
    // Both bounds are inclusive: an array from 1 to 3 has 3 - 1 + 1 = 3 elements.
    return v.IsArray() ? v.HighBound(1) - v.LowBound(1) + 1 : int(VarToStr(v).size());
  } else if (Name == "COPY") {
    const QString text = VarToStr(arg(0));
    // A start below 1 counts as 1 and does not shorten the count: Copy('abcd', 0, 2) gives 'ab'.
    const int from = std::max(1, arg(1).AsInteger());
    // Without the lower limit, mid would read -1 as the whole rest of the text.
    const int count = std::max(0, arg(2).AsInteger());
    return text.mid(from - 1, count);
  } else if (Name == "EVALTEXT") {
    return Script()->Evaluate(VarToStr(arg(0)));
  } else if (Name == "STOPSCRIPT") {
    Script()->Terminate();
  } else if (Name == "CHR") {
    return QString(QChar(char16_t(arg(0).AsInteger())));
  }
  return Variant(0);
}

void ScriptExec::SetUp()
{
  RegisterDialects();
  zsInstallProgramBuilder();
  zsRegisterBindingModule<TZsExecModule>();
  TZsExecModule::Output().clear();
}

void ScriptExec::TearDown()
{
  FScripts.clear();
  zsUnregisterBindingModule(zsModuleClassOf<TZsExecModule>());
  zsSetProgramBuilder(nullptr);
}

TzsScript& ScriptExec::Make(const QString& language, const QString& text)
{
  FScripts.emplace_back(new TzsScript(nullptr));
  TzsScript& script = *FScripts.back();
  script.AddRTTI();
  script.SetSyntaxType(language);
  script.SetLines(text.split('\n'));
  return script;
}

QString ScriptExec::Run(const QString& language, const QString& text)
{
  TzsScript& script = Make(language, text);
  TZsExecModule::Output().clear();
  if (!script.Compile()) return "error: " + script.ErrorMsg() + " @" + script.ErrorPos();
  try {
    script.Execute();
  } catch (const Exception& e) {
    // Lines printed before the exception are not part of the result.
    return "error: " + e.Message();
  }
  return TZsExecModule::Output().join('|');
}

}  // namespace velmora::test
