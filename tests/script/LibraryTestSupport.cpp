/*
 * Lets tests call the script library's functions, constructors, methods and properties from C++
 * without compiling a script. Each test gets its own FScript, in which names are looked up; a name
 * that is not found throws EListError. Call, CallMember, Create and the indexed form of Get all
 * end in Invoke, which fills the parameters, binds script and instance and then runs the method.
 */
#include "LibraryTestSupport.h"

#include "platform/base/Exceptions.h"
#include "script/zs_bindings.h"

namespace zslib {

void LibraryTest::SetUp()
{
  // The bindings are registered before the script exists, and TearDown works in reverse, freeing
  // the script before they are removed.
  zsRegisterLibraryBindings();
  FScript = new TzsScript(nullptr);
  FScript->AddRTTI();
}

void LibraryTest::TearDown()
{
  FreeAndNil(FScript);
  zsUnregisterLibraryBindings();
}

Variant LibraryTest::Invoke(TzsMethodHelper* method, TzsScript* script, const Variant& instance,
                            std::initializer_list<Variant> args, std::vector<Variant>* back)
{
  // With three parameters of which two are required, two or three arguments pass. The upper limit
  // also ensures that the loop below uses up every argument.
  if (int(args.size()) > method->ParamCount() || int(args.size()) < method->GetNumberOfRequiredParams())
    throw EListError(QStringLiteral("Wrong argument count for %1").arg(method->Name()));
  auto arg = args.begin();
  // Each parameter is written, omitted ones with their default, because the helper's parameters
  // would otherwise keep the values of an earlier call.
  for (int i = 0; i < method->ParamCount(); ++i)
    method->Params(i)->SetValue(arg != args.end() ? *arg++ : method->Params(i)->DefValue());
  method->SetProg(script);
  method->SetParentValue(instance);
  // Reading the value is what runs the method, so arguments, script and instance have to be in
  // place by now.
  const Variant result = method->Value();
  if (back) {
    back->clear();
    // Read after the call so that var parameters show what the method wrote; entries in back have
    // the same index as the parameters.
    for (int i = 0; i < method->ParamCount(); ++i)
      back->push_back(method->Params(i)->Value());
  }
  return result;
}

Variant LibraryTest::Call(const QString& name, std::initializer_list<Variant> args,
                          std::vector<Variant>* back)
{
  auto* method = dynamic_cast<TzsMethodHelper*>(FScript->Find(name));
  if (!method) throw EListError(QStringLiteral("No function %1").arg(name));
  return Invoke(method, FScript, Variant::Null(), args, back);
}

TzsCustomHelper* LibraryTest::Member(const QString& cls, const QString& member)
{
  TzsClassVariable* c = FScript->FindClass(cls);
  if (!c) throw EListError(QStringLiteral("No class %1").arg(cls));
  TzsCustomHelper* helper = c->Find(member);
  if (!helper) throw EListError(QStringLiteral("No member %1.%2").arg(cls, member));
  return helper;
}

Variant LibraryTest::CallMember(const QString& cls, const QString& member, const Variant& instance,
                                std::initializer_list<Variant> args, std::vector<Variant>* back)
{
  auto* method = dynamic_cast<TzsMethodHelper*>(Member(cls, member));
  if (!method) throw EListError(QStringLiteral("%1.%2 is no method").arg(cls, member));
  return Invoke(method, FScript, instance, args, back);
}

Variant LibraryTest::Create(const QString& cls, std::initializer_list<Variant> args)
{
  TzsClassVariable* c = FScript->FindClass(cls);
  if (!c) throw EListError(QStringLiteral("No class %1").arg(cls));
  // No object exists yet, so the class variable's value is passed as the instance.
  return CallMember(cls, QStringLiteral("Create"), c->Value(), args);
}

Variant LibraryTest::Get(const QString& cls, const QString& prop, const Variant& instance,
                         std::initializer_list<Variant> index)
{
  TzsCustomHelper* helper = Member(cls, prop);
  // An indexed property is a method helper and takes its indices as arguments; a plain one is read
  // directly.
  if (auto* method = dynamic_cast<TzsMethodHelper*>(helper))
    return Invoke(method, FScript, instance, index, nullptr);
  helper->SetProg(FScript);
  helper->SetParentValue(instance);
  return helper->Value();
}

void LibraryTest::Set(const QString& cls, const QString& prop, const Variant& instance, const Variant& value,
                      std::initializer_list<Variant> index)
{
  TzsCustomHelper* helper = Member(cls, prop);
  if (auto* method = dynamic_cast<TzsMethodHelper*>(helper)) {
    auto arg = index.begin();
    // Unlike Invoke, this fills in no defaults: index must hold one value for each parameter.
    for (int i = 0; i < method->ParamCount(); ++i)
      method->Params(i)->SetValue(*arg++);
  }
  helper->SetProg(FScript);
  helper->SetParentValue(instance);
  helper->SetValue(value);
}

void LibraryTest::Free(const Variant& object)
{
  // Looked up on TObject, so the caller need not name the object's own class.
  CallMember(QStringLiteral("TObject"), QStringLiteral("Free"), object);
}

}  // namespace zslib
