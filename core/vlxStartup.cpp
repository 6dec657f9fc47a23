#include "core/vlxStartup.h"

#include "core/vlxBands.h"
#include "core/vlxClass.h"
#include "core/vlxDBDataset.h"
#include "core/vlxDataSet.h"
#include "core/vlxDialogControl.h"
#include "core/vlxDrawText.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxPrinter.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxSubreport.h"
#include "core/vlxVariables.h"
#include "core/vlxView.h"
#include "platform/base/Object.h"

namespace velmora {

void vlxObjectModelStartup()
{
  // The classes templates name, in the order they are registered.
  RegisterClasses({TvlxFrame::StaticClass(), TvlxReport::StaticClass(), TvlxDataSet::StaticClass(),
                   TvlxUserDataSet::StaticClass(), TvlxCustomDBDataSet::StaticClass(),
                   TvlxCustomDatabase::StaticClass(), TvlxDBDataset::StaticClass(),
                   TvlxReportPage::StaticClass(), TvlxDialogPage::StaticClass(), TvlxDataPage::StaticClass(),
                   TvlxNullBand::StaticClass()});
  for (TClass band : vlxBandKinds())
    RegisterClass(band);
}

void vlxRegisterReportObjects()
{
  RegisterClasses({TvlxHighlight::StaticClass(), TvlxFormat::StaticClass(), TvlxShapeView::StaticClass(),
                   TvlxLineView::StaticClass(), TvlxPictureView::StaticClass(), TvlxMemoView::StaticClass(),
                   TvlxSysMemoView::StaticClass(), TvlxSubreport::StaticClass()});
}

void vlxObjectModelShutdown()
{
  vlxFreeGlobalPrinters();
  vlxFreeSharedParentForm();
  vlxFreeSharedDrawText();
  vlxFreeGlobalVariables();
  vlxFreeRegistries();
}

}  // namespace velmora
