// The library's start-up for tests that prepare and export reports.
#pragma once

#include "core/vlxContracts.h"
#include "core/vlxStartup.h"
#include "engine/vlxPreparedStartup.h"
#include "export/vlxExportStrings.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_languages.h"

namespace velmora::test {

// Starts what preparing and exporting need; undone when it goes.
class LibraryRun {
 public:
  LibraryRun()
  {
    zsRegisterStandardLanguages();
    zsInstallProgramBuilder();
    zsRegisterLibraryBindings();
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    FPages = vlxPreviewPagesFactory();
    FOutline = vlxOutlineFactory();
    vlxPreparedPagesStartup();
    vlxExportStringsStartup();
  }
  ~LibraryRun()
  {
    vlxSetPreviewPagesFactory(FPages);
    vlxSetOutlineFactory(FOutline);
    zsUnregisterLibraryBindings();
  }

 private:
  TvlxPreviewPagesFactory FPages;
  TvlxOutlineFactory FOutline;
};

}  // namespace velmora::test
