// The alignment palette's twelve commands: line the selected objects up
// against the first one, centre them in their band, space them evenly or
// give them the first one's size.
#pragma once

#include <vector>

#include "platform/base/SysUtils.h"

namespace velmora {

class TvlxComponent;

enum TvlxAlignCommand {
  acAlignLeft,
  acAlignRight,
  acAlignCenter,
  acAlignTop,
  acAlignBottom,
  acAlignMiddle,
  acCenterHorzInBand,
  acCenterVertInBand,
  acSpaceHorz,
  acSpaceVert,
  acSameWidth,
  acSameHeight
};

// How many selected objects the command needs.
int vlxAlignMinCount(TvlxAlignCommand Command);

// Runs Command on Selected (in selection order), skipping objects whose
// restrictions forbid moving or sizing. AreaWidth and AreaHeight stand for
// the band of an object that has none (the workspace in report pixels).
// False when there are too few objects, and nothing changed.
bool vlxAlignObjects(TvlxAlignCommand Command, const std::vector<TvlxComponent*>& Selected,
                     Extended AreaWidth, Extended AreaHeight);

}  // namespace velmora
