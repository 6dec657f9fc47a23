// The pictures of the designer's tool bar buttons, drawn here: the button
// strips the designer loads have none for them.
#pragma once

#include <QImage>

namespace velmora {

// A 16 x 16 picture on a transparent ground for the text or frame tool bar
// button with that tag (the formatting command's tag; 100 the highlight
// button), or a null image for a tag without one.
QImage vlxFormatGlyph(int Tag);

// A 16 x 16 picture on a transparent ground for the standard or alignment
// tool bar button with that hint (2350-2369 the standard bar's commands,
// 2308-2319 the alignment palette's), or a null image for another hint.
QImage vlxCommandGlyph(int HintId);

}  // namespace velmora
