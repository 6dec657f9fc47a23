#include "data/vlxDataStartup.h"

#include "core/vlxRegistries.h"
#include "data/vlxCustomDB.h"
#include "data/vlxCustomDBRTTI.h"
#include "data/vlxDBXComponents.h"
#include "data/zs_idbrtti.h"

namespace velmora {

void vlxDataStartup()
{
  vlxObjectRegistry()->RegisterObject1(TvlxDBLookupComboBox::StaticClass(), nullptr, QString(), QString(), 0,
                                       41, TvlxObjectCategories());
  vlxDBXComponentsStartup();
  zsRegisterDBBindings();
  vlxRegisterCustomDBBindings();
}

void vlxDataShutdown()
{
  vlxUnregisterCustomDBBindings();
  zsUnregisterDBBindings();
  vlxDBXComponentsShutdown();
  vlxObjectRegistry()->Unregister(TvlxDBLookupComboBox::StaticClass());
}

}  // namespace velmora
