// Scripts over the bindings of the user interface: the library's modules,
// the dialogs, graphics and forms modules in start-up order, a Print
// procedure that collects lines, and scripted UI services that answer the
// dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "platform/base/UIServices.h"
#include "script/zs_iinterpreter.h"

namespace zsui {

using namespace velmora;

class UiBindingTest : public ::testing::Test {
 public:
  // What Print collected since the last Run.
  static QStringList& Output();

 protected:
  void SetUp() override;
  void TearDown() override;

  // Compiles and runs the script; the lines it printed joined by "|", or
  // the compile error.
  std::string Run(const QString& language, const QString& text);
  // Compiles the script (the test then calls its procedures).
  void Compile(const QString& language, const QString& text);
  TzsClassVariable* Class(const char* name) const { return FScript->FindClass(QString::fromLatin1(name)); }
  // The value of an item of the script (a constant, an enumeration value).
  Variant ValueOf(const char* name) const;

  TzsScript* FScript = nullptr;
  ScriptedUIServices* FUI = nullptr;

 private:
  std::unique_ptr<UIServices> FSavedUI;
};

}  // namespace zsui
