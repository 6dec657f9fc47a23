#include "engine/vlxPreparedStartup.h"

#include "engine/vlxOutline.h"
#include "engine/vlxPreviewPages.h"

namespace velmora {

void vlxPreparedPagesStartup()
{
  vlxSetPreviewPagesFactory([](TvlxReport* Report) { return new TvlxPreviewPages(Report); });
  vlxSetOutlineFactory([](TvlxCustomPreviewPages* Pages) { return new TvlxOutline(Pages); });
}

}  // namespace velmora
