// A script with the library's bindings, and calls of its registered
// functions and class members through the binding contract.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "script/zs_designators.h"
#include "script/zs_iinterpreter.h"

namespace zslib {

using namespace velmora;

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Calls the global function `name` with `args` (omitted trailing optional
  // arguments take their defaults); `back` receives every parameter's value
  // after the call.
  Variant Call(const QString& name, std::initializer_list<Variant> args = {},
               std::vector<Variant>* back = nullptr);
  // Calls a member of class `cls` on `instance` (a class reference for constructors).
  Variant CallMember(const QString& cls, const QString& member, const Variant& instance,
                     std::initializer_list<Variant> args = {}, std::vector<Variant>* back = nullptr);
  // Constructs an object as a script does: ClassName.Create(args).
  Variant Create(const QString& cls, std::initializer_list<Variant> args = {});
  // Reads and assigns a property (plain or index: `index` holds the indices).
  Variant Get(const QString& cls, const QString& prop, const Variant& instance,
              std::initializer_list<Variant> index = {});
  void Set(const QString& cls, const QString& prop, const Variant& instance, const Variant& value,
           std::initializer_list<Variant> index = {});
  // Frees an object through TObject.Free.
  void Free(const Variant& object);

  TzsCustomHelper* Member(const QString& cls, const QString& member);
  static Variant Invoke(TzsMethodHelper* method, TzsScript* script, const Variant& instance,
                        std::initializer_list<Variant> args, std::vector<Variant>* back);

  TzsScript* FScript = nullptr;
};

}  // namespace zslib
