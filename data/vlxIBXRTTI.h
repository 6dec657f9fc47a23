// The binding of the IBX family's report objects for report scripts: the wrapped platform connection, table
// and query and the query's ExecSQL.
#pragma once

#include "data/vlxDBFamilyRTTI.h"
#include "data/vlxIBXComponents.h"

namespace velmora {

class TvlxIBXRTTI : public TvlxFamilyRTTI<TvlxIBXFamily> {
  VELMORA_CLASS(TvlxIBXRTTI, TvlxFamilyRTTI<TvlxIBXFamily>)

 public:
  explicit TvlxIBXRTTI(TzsScript* AScript);
};

// Start-up and shutdown: adds the module to the script engine's module list
// and removes it again.
void vlxRegisterIBXBindings();
void vlxUnregisterIBXBindings();

}  // namespace velmora
