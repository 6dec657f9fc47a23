// The page the designer window's New Report command builds.
#pragma once

#include "engine/vlxPageSettings.h"

namespace velmora {

class TvlxReportPage;

// The height of a new report's bands in pixels: 6 mm, 0.3 inch, 20 pixels
// or one character row, by the units the user works in.
Extended vlxNewReportBandHeight(TvlxDesignerUnits Units);

// Lays out the first report page of a new report: a report title, a master
// data band and a page footer, each BandHeight high and BandHeader apart,
// and on the footer a right-aligned "[Page#]" memo 2 cm wide that ends at
// the end of the printable width.
void vlxBuildNewReportPage(TvlxReportPage* Page, Extended BandHeight, Extended BandHeader);

}  // namespace velmora
