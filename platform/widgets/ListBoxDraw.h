// Owner-drawn rows of a list box: a handler draws each row on a canvas of
// the row's size, which the list then shows. This is what the owner-draw
// styles of a list box give; rows keep the list box's item height.
#pragma once

#include <functional>

#include "platform/base/Types.h"

namespace velmora {

class TCanvas;
class TCustomListBox;

// Draws row Index into Rect (the whole canvas); Selected for the current
// row. The canvas comes with the list's font and the row's background and
// text colours set in its brush and font.
using TListBoxDrawItem = std::function<void(TCanvas* Canvas, int Index, const TRect& Rect, bool Selected)>;

// Makes the list box owner-drawn (lbOwnerDrawFixed) by Handler; an empty
// handler gives it back its standard drawing.
void SetListBoxDrawItem(TCustomListBox* ListBox, TListBoxDrawItem Handler);

}  // namespace velmora
