// The binding of the BDE family's report objects for report scripts: the wrapped platform connection, table
// and query and the query's ExecSQL.
#pragma once

#include "data/vlxBDEComponents.h"
#include "data/vlxDBFamilyRTTI.h"

namespace velmora {

class TvlxBDERTTI : public TvlxFamilyRTTI<TvlxBDEFamily> {
  VELMORA_CLASS(TvlxBDERTTI, TvlxFamilyRTTI<TvlxBDEFamily>)

 public:
  explicit TvlxBDERTTI(TzsScript* AScript);
};

// Start-up and shutdown: adds the module to the script engine's module list
// and removes it again.
void vlxRegisterBDEBindings();
void vlxUnregisterBDEBindings();

}  // namespace velmora
