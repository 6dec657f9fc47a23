#include "core/vlxStartup.h"

#include "core/vlxClass.h"
#include "core/vlxDBDataset.h"
#include "core/vlxDataSet.h"
#include "core/vlxDialogControl.h"
#include "core/vlxDrawText.h"
#include "core/vlxPrinter.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "platform/base/Object.h"

namespace velmora {

void vlxObjectModelStartup()
{
  // The classes templates name, in the order they are registered.
  RegisterClasses({TvlxFrame::StaticClass(), TvlxReport::StaticClass(), TvlxDataSet::StaticClass(),
                   TvlxUserDataSet::StaticClass(), TvlxCustomDBDataSet::StaticClass(),
                   TvlxCustomDatabase::StaticClass(), TvlxDBDataset::StaticClass()});
}

void vlxObjectModelShutdown()
{
  vlxFreeGlobalPrinters();
  vlxFreeSharedParentForm();
  vlxFreeSharedDrawText();
  vlxFreeRegistries();
}

}  // namespace velmora
