/*
 * Installs the factories through which a report gets its engine and its page store, and a page
 * store gets its outline.
 */
#include "engine/vlxPreparedStartup.h"

#include "engine/vlxEngine.h"
#include "engine/vlxOutline.h"
#include "engine/vlxPreviewPages.h"

namespace velmora {

void vlxPreparedPagesStartup()
{
  vlxSetEngineFactory([](TvlxReport* Report) { return new TvlxEngine(Report); });
  vlxSetPreviewPagesFactory([](TvlxReport* Report) { return new TvlxPreviewPages(Report); });
  vlxSetOutlineFactory([](TvlxCustomPreviewPages* Pages) { return new TvlxOutline(Pages); });
}

}  // namespace velmora
