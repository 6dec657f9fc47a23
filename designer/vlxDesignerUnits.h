// The designer's measuring units and zoom, without a window: conversions
// between millimetres and the units, the default size of a new object, the
// zoom box's text, the zoom steps of Ctrl with the mouse wheel, the ruler
// offsets that follow the workspace, and the texts of the status bar's
// coordinate panel.
#pragma once

#include <QString>
#include <QStringList>

#include "core/vlxClass.h"
#include "engine/vlxPageSettings.h"
#include "platform/base/TypInfo.h"
#include "platform/base/Types.h"

namespace velmora {

// Report pixels per millimetre, and a character cell's size in pixels.
inline constexpr Extended vlxPixelsPerMM = 3.77953;
inline constexpr Extended vlxCharWidth = 9.6;
inline constexpr Extended vlxCharHeight = 17;

// Millimetres in the units and back. For duChars X chooses the horizontal
// character width (else the height), and WholeChars counts whole cells as
// the window's grid does (the property and page editors show fractions).
Extended vlxMmToUnits(TvlxDesignerUnits Units, Extended mm, bool X = true, bool WholeChars = true);
Extended vlxUnitsToMm(TvlxDesignerUnits Units, Extended Value, bool X = true, bool WholeChars = true);
// Width by height of a new object, report pixels.
TvlxPoint vlxDefaultObjectSize(TvlxDesignerUnits Units);
// The language-table key of the units' name ("dsCm" ...).
QString vlxUnitsKey(TvlxDesignerUnits Units);

// A zoom factor as the window accepts it: 0 (and anything not above 0)
// becomes 1, anything above 20 becomes 20.
Extended vlxLimitScale(Extended Value);
// The percentage a zoom box text holds (" 150 % " is 150; either decimal
// separator); Empty when nothing but blanks and "%" is there. Raises
// EConvertError for a text that is not a number.
Extended vlxParseZoomText(const QString& Text, bool& Empty);
// The zoom box's text for a scale: the rounded percentage and "%".
QString vlxZoomText(Extended Scale);
// Ctrl with the mouse wheel: 0.05 per notch (positive grows), never below
// 0.3 nor above 20.
Extended vlxWheelScale(Extended Scale, int Notches);

// Where the rulers start, given the scroll box's left and the workspace's
// left and top inside it.
struct TvlxRulerPlacement {
  int TopOffset = 0;
  int TopStart = 0;
  int LeftOffset = 0;
  int LeftStart = 0;
};
TvlxRulerPlacement vlxRulerPlacement(int ScrollBoxLeft, int WorkspaceLeft, int WorkspaceTop);

// The coordinate panel: the rectangle the workspace reports (left, top and
// width and height, or the two scale factors while Scaling) in the units'
// texts; while the mouse works on objects (Working) the texts of the
// operation, else the position alone for the page (PageSelected) or the
// position and size. Empty texts are not shown.
QStringList vlxCoordinateTexts(TvlxDesignerUnits Units, const TvlxRect& Rect, bool Working, bool Scaling,
                               bool PageSelected);

}  // namespace velmora
