// The cross-tab's layout: which parts are measured, how a template memo is
// measured, the sizes of header nodes and cells (auto size, minimum and
// maximum width, added width and height, fixed row height, the width and
// height events) and the placement of the three header trees. Sizes are in
// report units (96 per inch).
#pragma once

#include "core/vlxClass.h"
#include "platform/base/Variant.h"

namespace velmora {

class TvlxCustomCrossView;
class TvlxCustomMemoView;
class TvlxCrossHeader;

// The size a memo needs for its text (width in X, height in Y): measured
// at its width with room below; a dot-matrix memo adds one character cell,
// a memo turned by 90 or 270 degrees swaps the two.
TvlxPoint vlxMeasureCrossMemo(TvlxCustomMemoView& Memo);

// The last step of EndMatrix: adds the cell-header nodes, measures the
// header nodes and (with AutoSize) the cells, and places the trees.
class TvlxCrossLayout {
 public:
  explicit TvlxCrossLayout(TvlxCustomCrossView& Cross) : FCross(Cross) {}
  void Run();

 private:
  // The size of one cell's value at cell level Level in column Column,
  // after the width event; Forced is set when the event chose the width.
  TvlxPoint MeasureCell(const Variant& Value, TvlxCustomMemoView& Memo, int Level, int Column, bool& Forced);

  TvlxCustomCrossView& FCross;
};

}  // namespace velmora
