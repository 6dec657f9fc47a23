/*
 * Starts the library, reads back what start-up put into the process-wide registries, runs a script
 * on them, then shuts down and checks that the module list and the designer factory are gone.
 */
#include <gtest/gtest.h>

#include "adapter/vlxLibrary.h"
#include "core/vlxContracts.h"
#include "core/vlxResources.h"
#include "platform/base/Object.h"
#include "script/zs_iinterpreter.h"

using namespace velmora;

TEST(LibraryStartup, RegistersEverythingInOrderOnce)
{
  vlxLibraryStartup();
  // The repeated call must add nothing: modules registered twice would appear twice in the list
  // compared below.
  vlxLibraryStartup();
  QStringList modules;
  for (int i = 0; i < zsBindingModuleClasses()->Count(); ++i)
    modules << zsBindingModuleClasses()->Items(i).Name;
  // The lists are compared position by position, so a module that is added, dropped or moved fails
  // here.
  EXPECT_EQ(modules, (QStringList{"TzsSysFunctions", "TzsIniFilesModule", "TzsClassesModule", "TFunctions",
                                  "TzsGraphicsModule", "TzsFormsModule", "TvlxReportRTTI", "TvlxCrossRTTI",
                                  "TvlxBarcodeRTTI", "TvlxCheckBoxRTTI", "TvlxOLERTTI", "TvlxRichRTTI", "TvlxGradientRTTI", "TzsChartRTTI", "TvlxChartRTTI",
                                  "TvlxDialogControlsRTTI", "TzsDBModule", "TzsBDEModule", "TzsADOModule", "TzsIBXModule", "TvlxCustomDBRTTI", "TvlxADORTTI", "TvlxBDERTTI", "TvlxDBXRTTI",
                                  "TvlxIBXRTTI"}));
  EXPECT_TRUE(GetClass(QStringLiteral("TvlxReport")));
  EXPECT_EQ(vlxGlobalResources().Get(QStringLiteral("clErrors")),
            QStringLiteral("The following error(s) have occured:"));
  // The export filters' texts are there before any language table.
  EXPECT_EQ(vlxTextById(8852), QStringLiteral(".csv"));
  // Reports open the designer window.
  EXPECT_TRUE(bool(vlxDesignerFactory()));

  // A script taking the bindings evaluates against them.
  {
    // The inner block destroys the script before the shutdown takes the bindings away.
    TzsScript script(nullptr);
    script.AddRTTI();
    // UpperCase gives "AB" and clRed is 255, hence "AB255".
    EXPECT_EQ(script.Evaluate(QStringLiteral("UpperCase('ab') + IntToStr(clRed)")).AsString(),
              QStringLiteral("AB255"));
  }
  // One shutdown undoes both start-up calls; they are not counted.
  vlxLibraryShutdown();
  EXPECT_EQ(zsBindingModuleClasses(), nullptr);
  EXPECT_FALSE(bool(vlxDesignerFactory()));
}
