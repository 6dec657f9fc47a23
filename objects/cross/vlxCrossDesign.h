// The cross-tab at design time: the lines of its drawn sample. Every memo
// drawn at the top level puts its right edge on a vertical line and its
// bottom edge on a horizontal one; dragging a line widens or heightens
// every memo on it. The object's own design-time members (the sample, its
// drawing, dropping objects into memos, the mouse, styles) are in
// vlxCrossDesign.cpp.
#pragma once

#include <vector>

#include "core/vlxClass.h"

namespace velmora {

// A line of the drawn sample and the memos whose right or bottom edge lies on it.
struct TvlxGridLineItem {
  Extended Coord = 0;
  std::vector<TvlxComponent*> Objects;  // not owned
};

class TvlxGridLines {
 public:
  // Adds AObj to the line less than 1 unit from ACoord (which then takes
  // ACoord), or to a new line.
  void Add(TvlxComponent* AObj, Extended ACoord);
  int Count() const { return int(FItems.size()); }
  TvlxGridLineItem& Items(int Index) { return FItems[size_t(Index)]; }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TvlxGridLineItem> FItems;
};

}  // namespace velmora
