/*
 * Fills and empties the process-wide registries through two fixed lists of calls guarded by one
 * flag. Start-up goes from the script engine and its bindings through the object model, report
 * objects, data, preview and text tables to the designer and its editors. Shutdown begins on the
 * designer side and ends with the script engine, so the lower layers outlast what was registered
 * on top of them. A new step belongs after those it relies on.
 */
#include "adapter/vlxLibrary.h"

#include "core/vlxPropertyEditor.h"
#include "core/vlxResources.h"
#include "core/vlxStartup.h"
#include "data/design/vlxConnWizard.h"
#include "data/design/vlxCustomDBEditor.h"
#include "data/querybuilder/tvkClass.h"
#include "data/vlxDataStartup.h"
#include "designer/vlxDesignerCompEditors.h"
#include "designer/vlxDesignerPropEditors.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxPropertyStrings.h"
#include "designer/vlxNewItem.h"
#include "designer/vlxPictureEditor.h"
#include "designer/vlxStdWizard.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPrintDialog.h"
#include "engine/vlxReportRTTI.h"
#include "export/vlxExportDotMatrix.h"
#include "export/vlxExportStrings.h"
#include "objects/barcode/design/vlxBarcodeEditor.h"
#include "objects/barcode/vlxBarcode.h"
#include "objects/chart/design/vlxChartEditor.h"
#include "objects/cross/design/vlxCrossEditor.h"
#include "objects/chart/vlxChart.h"
#include "objects/checkbox/vlxCheckBox.h"
#include "objects/cross/vlxCrossView.h"
#include "objects/dialogs/vlxDialogControls.h"
#include "objects/gradient/vlxGradient.h"
#include "objects/ole/design/vlxOLEEditor.h"
#include "objects/ole/vlxOLE.h"
#include "objects/rich/design/vlxRichEditor.h"
#include "objects/rich/vlxRich.h"
#include "preview/vlxPreviewStartup.h"
#include "script/zs_bindings.h"
#include "script/zs_idialogsrtti.h"
#include "script/zs_iformsrtti.h"
#include "script/zs_igraphicsrtti.h"
#include "script/zs_iinterpreter.h"

namespace velmora {

namespace {
// True from a completed start-up until the next completed shutdown; a repeated call of either
// function returns at once.
bool Started = false;
}

void vlxLibraryStartup()
{
  if (Started) return;
  zsStartScriptEngine();
  zsRegisterLibraryBindings();
  zsRegisterDialogsBindings();
  zsRegisterGraphicsBindings();
  zsRegisterFormsBindings();
  vlxRegisterReportBindings();
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  vlxRegisterBasePropertyEditors();
  vlxCrossStartup();
  vlxBarcodeStartup();
  vlxCheckBoxStartup();
  vlxOLEStartup();
  vlxRichStartup();
  vlxGradientStartup();
  vlxChartStartup();
  vlxDialogControlsStartup();
  vlxDataStartup();
  tvkClassStartup();
  vlxPreparedPagesStartup();
  vlxRegisterPrintDialog();
  vlxPreviewStartup();
  vlxGlobalResources();
  vlxExportStringsStartup();
  vlxDotMatrixExportStartup();
  vlxPropertyStringsStartup();
  vlxDesignerStringsStartup();
  vlxRegisterDesignerPropertyEditors();
  vlxRegisterDesignerComponentEditors();
  // These editors come after the start-up calls of the barcode, chart, cross, OLE and rich objects
  // they belong to.
  vlxBarcodeEditorStartup();
  vlxChartEditorStartup();
  vlxCrossEditorStartup();
  vlxOLEEditorStartup();
  vlxRichEditorStartup();
  vlxDesignerStartup();
  vlxStdWizardStartup();
  vlxCustomDBEditorStartup();
  vlxConnWizardStartup();
  vlxNewItemStartup();
  vlxPictureEditorStartup();
  // Set only after the last step: if a step throws, the flag stays false, shutdown does nothing
  // and the next start-up begins again at the first step.
  Started = true;
}

void vlxLibraryShutdown()
{
  if (!Started) return;
  vlxNewItemShutdown();
  vlxConnWizardShutdown();
  vlxCustomDBEditorShutdown();
  vlxStdWizardShutdown();
  vlxDesignerShutdown();
  vlxPreviewShutdown();
  vlxDotMatrixExportShutdown();
  tvkClassShutdown();
  vlxDataShutdown();
  vlxDialogControlsShutdown();
  vlxChartShutdown();
  vlxGradientShutdown();
  vlxRichShutdown();
  vlxOLEShutdown();
  vlxCheckBoxShutdown();
  vlxCrossShutdown();
  vlxBarcodeShutdown();
  vlxObjectModelShutdown();
  vlxUnregisterPrintDialog();
  // From here the script bindings go in the exact reverse of their registration, and the engine
  // they were registered after goes last.
  vlxUnregisterReportBindings();
  zsUnregisterFormsBindings();
  zsUnregisterGraphicsBindings();
  zsUnregisterDialogsBindings();
  zsUnregisterLibraryBindings();
  zsFinalizeScriptEngine();
  Started = false;
}

}  // namespace velmora
