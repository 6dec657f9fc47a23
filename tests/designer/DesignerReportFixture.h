// Fixtures of the designer's tests over a report they build themselves: a
// private settings folder, the report, and the designer window opened on it
// when a test asks and freed after the test. ScriptedDesignerFixture starts
// the script tools for a scripted report with "Data" and "Page1";
// BandDesignerFixture builds "Data" and "Page1" with the master data band
// "MasterData1" holding "Memo1". A test's fixture adds its objects in
// AddObjects.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "designer/ScriptedReportSupport.h"
#include "designer/vlxDesignerForm.h"
#include "support/TestSupport.h"

namespace velmora::test {

class DesignerReportFixture : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(Dir.isValid());
    Config = std::make_unique<ScopedEnv>("VELMORA_CONFIG_DIR", Dir.path().toUtf8().constData());
    MakeReport();
    AddObjects();
  }

  void TearDown() override
  {
    Close();
    Report.reset();
  }

  // Builds Report (and Page).
  virtual void MakeReport() = 0;
  // The objects a test's fixture adds to the report.
  virtual void AddObjects() {}

  // The window shown on the report, without its own loop.
  TvlxDesignerForm* Open(bool Preview = false)
  {
    Form = new TvlxDesignerForm(nullptr, Report.get(), Preview);
    Report->SetDesigner(Form);
    Form->Show();
    return Form;
  }

  // Frees the window.
  virtual void Close()
  {
    if (!Form) return;
    Report->SetDesigner(nullptr);
    delete Form;
    Form = nullptr;
  }

  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Config;
  std::unique_ptr<TvlxReport> Report;
  TvlxReportPage* Page = nullptr;
  TvlxDesignerForm* Form = nullptr;
};

class ScriptedDesignerFixture : public DesignerReportFixture {
 protected:
  void TearDown() override
  {
    DesignerReportFixture::TearDown();
    ScriptedReportShutdown();
  }

  void MakeReport() override
  {
    ScriptedReportStartup();
    Report = NewScriptedReport();
    Page = static_cast<TvlxReportPage*>(Report->FindObject(QStringLiteral("Page1")));
  }
};

class BandDesignerFixture : public DesignerReportFixture {
 protected:
  void MakeReport() override
  {
    Report = std::make_unique<TvlxReport>(nullptr);
    DataPage = new TvlxDataPage(Report.get());
    DataPage->SetName(QStringLiteral("Data"));
    Page = new TvlxReportPage(Report.get());
    Page->SetName(QStringLiteral("Page1"));
    Band = new TvlxMasterData(Page);
    Band->SetName(QStringLiteral("MasterData1"));
    Band->SetBounds(0, 40, 700, 60);
    Memo = new TvlxMemoView(Band);
    Memo->SetName(QStringLiteral("Memo1"));
    Memo->SetBounds(20, 10, 100, 20);
  }

  TvlxDataPage* DataPage = nullptr;
  TvlxMasterData* Band = nullptr;
  TvlxMemoView* Memo = nullptr;
};

}  // namespace velmora::test
