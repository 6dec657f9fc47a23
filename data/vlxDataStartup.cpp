/*
 * Brings the database side of the program up and takes it down again through two plain call lists.
 * Start-up goes in layers: object classes, then script modules, then property editors. Shutdown
 * mirrors it call for call, so a new registration needs its counterpart at the mirrored place
 * below.
 */
#include "data/vlxDataStartup.h"

#include "core/vlxRegistries.h"
#include "data/vlxADOComponents.h"
#include "data/vlxADOEditor.h"
#include "data/vlxADORTTI.h"
#include "data/vlxBDEComponents.h"
#include "data/vlxBDEEditor.h"
#include "data/vlxBDERTTI.h"
#include "data/vlxCustomDB.h"
#include "data/vlxCustomDBRTTI.h"
#include "data/vlxDBXComponents.h"
#include "data/vlxDBXEditor.h"
#include "data/vlxDBXRTTI.h"
#include "data/vlxIBXComponents.h"
#include "data/vlxIBXEditor.h"
#include "data/vlxIBXRTTI.h"
#include "data/zs_iadortti.h"
#include "data/zs_ibdertti.h"
#include "data/zs_idbrtti.h"
#include "data/zs_iibxrtti.h"

namespace velmora {

void vlxDataStartup()
{
  vlxObjectRegistry()->RegisterObject1(TvlxDBLookupComboBox::StaticClass(), nullptr, QString(), QString(), 0,
                                       41, TvlxObjectCategories());
  vlxADOComponentsStartup();
  vlxBDEComponentsStartup();
  vlxDBXComponentsStartup();
  vlxIBXComponentsStartup();
  // This module declares TDataSet and TParam, which the BDE module uses as ancestor and result
  // type; ADO builds on TDataSet too. Keep it ahead of them.
  zsRegisterDBBindings();
  zsRegisterBDEBindings();
  zsRegisterADOBindings();
  zsRegisterIBXBindings();
  vlxRegisterCustomDBBindings();
  vlxRegisterADOBindings();
  vlxRegisterBDEBindings();
  vlxRegisterDBXBindings();
  vlxRegisterIBXBindings();
  // Editors are registered against the family classes, so they come last here and go first in
  // shutdown.
  vlxRegisterADOEditors();
  vlxRegisterBDEEditors();
  vlxRegisterDBXEditors();
  vlxRegisterIBXEditors();
}

void vlxDataShutdown()
{
  vlxUnregisterIBXEditors();
  vlxUnregisterDBXEditors();
  vlxUnregisterBDEEditors();
  vlxUnregisterADOEditors();
  vlxUnregisterIBXBindings();
  vlxUnregisterDBXBindings();
  vlxUnregisterBDEBindings();
  vlxUnregisterADOBindings();
  vlxUnregisterCustomDBBindings();
  zsUnregisterIBXBindings();
  zsUnregisterADOBindings();
  zsUnregisterBDEBindings();
  zsUnregisterDBBindings();
  vlxIBXComponentsShutdown();
  vlxDBXComponentsShutdown();
  vlxBDEComponentsShutdown();
  vlxADOComponentsShutdown();
  vlxObjectRegistry()->Unregister(TvlxDBLookupComboBox::StaticClass());
}

}  // namespace velmora
