// Vertical bands: bands that run from left to right across the horizontal
// bands they cross, one column of cells per printed vertical band.
//
// Not laid out yet: a horizontal band crossed by vertical bands prints with
// its own objects only, and vertical bands print nothing. The entry points
// below are where the vertical layout goes.
#include "core/vlxBands.h"
#include "engine/vlxEngine.h"

namespace velmora {

// Lays out the row of vertical cells of a horizontal band before it is prepared.
void TvlxEngine::ShowVBands(TvlxBand* HBand)
{
  (void)HBand;
}

// Prints one vertical band as a column of cells of the master band.
void TvlxEngine::ShowVBand(TvlxBand* Band)
{
  (void)Band;
}

// Writes the master band with its cells, distributed over continuation pages.
void TvlxEngine::DrawVBands(TvlxBand* HBand)
{
  if (PreviewPages) PreviewPages->AddObject(HBand);
}

// Walks the vertical data bands.
void TvlxEngine::ShowVDataBands(const std::vector<TvlxBand*>& Bands, int Depth)
{
  (void)Bands, (void)Depth;
}

}  // namespace velmora
