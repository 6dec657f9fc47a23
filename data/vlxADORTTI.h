// The binding of the ADO family's report objects for report scripts: the wrapped platform connection, table
// and query and the query's ExecSQL.
#pragma once

#include "data/vlxADOComponents.h"
#include "data/vlxDBFamilyRTTI.h"

namespace velmora {

class TvlxADORTTI : public TvlxFamilyRTTI<TvlxADOFamily> {
  VELMORA_CLASS(TvlxADORTTI, TvlxFamilyRTTI<TvlxADOFamily>)

 public:
  explicit TvlxADORTTI(TzsScript* AScript);
};

// Start-up and shutdown: adds the module to the script engine's module list
// and removes it again.
void vlxRegisterADOBindings();
void vlxUnregisterADOBindings();

}  // namespace velmora
