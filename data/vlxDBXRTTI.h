// The binding of the DBX family's report objects for report scripts
// and the query's ExecSQL.
#pragma once

#include "data/vlxDBFamilyRTTI.h"
#include "data/vlxDBXComponents.h"

namespace velmora {

class TvlxDBXRTTI : public TvlxFamilyRTTI<TvlxDBXFamily> {
  VELMORA_CLASS(TvlxDBXRTTI, TvlxFamilyRTTI<TvlxDBXFamily>)

 public:
  explicit TvlxDBXRTTI(TzsScript* AScript);
};

// Start-up and shutdown: adds the module to the script engine's module list
// and removes it again.
void vlxRegisterDBXBindings();
void vlxUnregisterDBXBindings();

}  // namespace velmora
