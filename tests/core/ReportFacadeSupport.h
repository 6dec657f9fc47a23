// Fixtures for the report facade tests: the script engine with its library
// bindings, and small recording stand-ins for the engine and the prepared
// pages, installed through the factories the later parts register.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "core/vlxContracts.h"
#include "script/zs_iinterpreter.h"

namespace velmora::test {

// Dialects, the program builder and the library bindings for one test.
class ScriptedTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A script that has run AddRTTI, freed with the fixture.
  TzsScript& MainScript();

 private:
  std::unique_ptr<TzsScript, TObjectFree> FMain;
};

// Records what the report asks of it; Run evaluates the expressions in
// `Expressions` through the report (results in `Results`).
class FakeEngine : public TvlxCustomEngine {
  VELMORA_CLASS(FakeEngine, TvlxCustomEngine)

 public:
  explicit FakeEngine(TvlxReport* AReport) : TvlxCustomEngine(AReport) {}
  bool Run() override;
  Variant GetAggregateValue(const QString& Name, const QString& Expression, TvlxComponent* Band,
                            int Flags) override;

  static inline QStringList Log;
  static inline QStringList Expressions;
  static inline QList<Variant> Results;
  static inline bool Succeed = true;
};

class FakePreviewPages : public TvlxCustomPreviewPages {
  VELMORA_CLASS(FakePreviewPages, TvlxCustomPreviewPages)

 public:
  explicit FakePreviewPages(TvlxReport* AReport) : TvlxCustomPreviewPages(AReport) {}
  void Clear() override { FakeEngine::Log << "pages.Clear"; }
  int GetLogicalPageNo() override { return 3; }
  int GetLogicalTotalPages() override { return 9; }
};

// Registers FakeEngine and FakePreviewPages for one test.
class FacadeTest : public ScriptedTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  TvlxEngineFactory FOldEngine;
  TvlxPreviewPagesFactory FOldPages;
};

}  // namespace velmora::test
