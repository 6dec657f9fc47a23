/*
 * Keeps the chain of BDE holders and registers the BDE family's report objects at start-up,
 * removing them at shutdown.
 */
#include "data/vlxBDEComponents.h"

namespace velmora {

namespace {

TvlxFamilyComponents* BDEChain = nullptr;

}  // namespace

// ---- holder -------------------------------------------------------------------------

TvlxBDEComponents::TvlxBDEComponents(TComponent* AOwner) : TvlxFamilyComponents(AOwner, BDEChain) {}

TvlxBDEComponents* TvlxBDEComponents::Head()
{
  // Gives null while the chain is empty; the unchecked cast relies on BDE holders alone using it.
  return static_cast<TvlxBDEComponents*>(BDEChain);
}

// ---- start-up -----------------------------------------------------------------------------

void vlxBDEComponentsStartup()
{
  vlxRegisterFamilyObjects<TvlxBDEFamily>();
}

void vlxBDEComponentsShutdown()
{
  vlxUnregisterFamilyObjects<TvlxBDEFamily>();
}

}  // namespace velmora
