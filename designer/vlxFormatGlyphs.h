// The pictures of the text and frame tool bars' buttons, drawn here: the
// button strips the designer loads have none for them.
#pragma once

#include <QImage>

namespace velmora {

// A 16 x 16 picture on a transparent ground for the button with that tag
// (the formatting command's tag; 100 the highlight button), or a null image
// for a tag without one.
QImage vlxFormatGlyph(int Tag);

}  // namespace velmora
