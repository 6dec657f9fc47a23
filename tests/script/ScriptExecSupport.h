// Test scaffolding for compiled scripts: a small binding module (basic type
// names, the exception variables, output collection and a few routines the
// tests use) and helpers that compile and run a text in a dialect.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "script/zs_iinterpreter.h"

namespace velmora::test {

// Declares the basic types, ExceptionClassName / ExceptionMessage and the
// functions Print (collects a line of output), RaiseError, IntToStr, Length,
// Copy and Chr, with the meanings the Pascal run-time library gives them,
// StopScript (terminates the script) and EvalText (the script's Evaluate).
class TZsExecModule : public TzsRTTIModule {
  VELMORA_CLASS(TZsExecModule, TzsRTTIModule)

 public:
  explicit TZsExecModule(TzsScript* AScript);

  // The lines printed since the last Clear.
  static QStringList& Output();

 private:
  Variant Call(TObject* Instance, TClass ClassType, const QString& Name, Variant& Params);
};

// Installs the script compiler and registers TZsExecModule for one test;
// scripts made by Make() are freed with the fixture.
class ScriptExec : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A script with the bindings, the dialect and the text set.
  TzsScript& Make(const QString& language, const QString& text);
  // Compiles and runs; the printed lines joined by "|", or "error: " and
  // the message (compile errors with "@" and the position).
  QString Run(const QString& language, const QString& text);

 private:
  std::vector<std::unique_ptr<TzsScript, TObjectFree>> FScripts;
};

}  // namespace velmora::test
