// What the tests of the designer's script tools need before a report is
// created: the script languages and bindings (a report's script takes the
// bindings registered when it is made), the report objects, the prepared
// pages, the preview window and the designer with its strings; and a
// report with the data page and one report page.
#pragma once

#include <QString>
#include <memory>

#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxReportRTTI.h"
#include "preview/vlxPreviewStartup.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_languages.h"

namespace velmora::test {

inline void ScriptedReportStartup()
{
  zsRegisterStandardLanguages();
  zsInstallProgramBuilder();
  zsRegisterLibraryBindings();
  vlxRegisterReportBindings();
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  vlxPreparedPagesStartup();
  vlxPreviewStartup();
  vlxDesignerStringsStartup();
  vlxDesignerStartup();
}

// The bindings go again (the next test registers them anew).
inline void ScriptedReportShutdown()
{
  vlxUnregisterReportBindings();
  zsUnregisterLibraryBindings();
}

// A silent report with the data page "Data" and the report page "Page1".
inline std::unique_ptr<TvlxReport> NewScriptedReport()
{
  auto report = std::make_unique<TvlxReport>(nullptr);
  report->EngineOptions()->SetNewSilentMode(simSilent);
  report->SetScriptLanguage(QStringLiteral("PascalScript"));
  (new TvlxDataPage(report.get()))->SetName(QStringLiteral("Data"));
  (new TvlxReportPage(report.get()))->SetName(QStringLiteral("Page1"));
  return report;
}

}  // namespace velmora::test
