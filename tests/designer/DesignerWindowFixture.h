// The designer window over a report of its own, shown on the offscreen
// platform, with its settings store in a temporary folder; the suite
// starts the object model, the report objects, the designer's strings and
// the designer.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

namespace velmora::test {

// Once per suite: what the designer window needs to open.
inline void StartDesignerWindowSuite()
{
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  vlxDesignerStringsStartup();
  vlxDesignerStartup();
}

class DesignerWindowFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartDesignerWindowSuite(); }

  void SetUp() override
  {
    ASSERT_TRUE(Dir.isValid());
    Config = std::make_unique<ScopedEnv>("VELMORA_CONFIG_DIR", Dir.path().toUtf8().constData());
    Report = std::make_unique<TvlxReport>(nullptr);
    Report->SetIniFile(Dir.filePath(QStringLiteral("settings.ini")));
    Form = new TvlxDesignerForm(nullptr, Report.get(), false);
    Report->SetDesigner(Form);
    Form->Show();
  }

  void TearDown() override
  {
    Report->SetDesigner(nullptr);
    delete Form;
    Report.reset();
  }

  // The report as its template.
  QByteArray Xml()
  {
    TMemoryStream stream;
    Report->SaveToStream(stream);
    return stream.Bytes();
  }

  QTemporaryDir Dir;
  std::unique_ptr<ScopedEnv> Config;
  std::unique_ptr<TvlxReport> Report;
  TvlxDesignerForm* Form = nullptr;
};

}  // namespace velmora::test
