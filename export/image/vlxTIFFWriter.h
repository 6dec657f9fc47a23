// The TIFF writer of the TIFF image export: uncompressed, little-endian
// baseline TIFF, one strip per image, bilevel (1 bit), palette (4 or 8
// bits) or RGB (16, 24 or 32 bits, written as 8-bit RGB). Each image is
// appended at the end of a stream and linked into its chain of image file
// directories; directories and the values they point at start on word
// boundaries.
#pragma once

#include "platform/graphics/DIBits.h"

namespace velmora {

class TStream;

// "Velmora", the Software value of every image (written with its NUL).
inline constexpr char vlxTIFFSoftware[] = "Velmora";

// Appends the DIB as one image. With FirstImage the stream gets the file
// header and the image becomes the first directory; otherwise the image
// is linked from the directory that ends the stream. Resolution is in dots
// per inch. A depth other than 1, 4, 8, 16, 24 or 32 bits raises
// EInvalidGraphicOperation before anything is written.
void vlxWriteTIFFImage(TStream& Stream, const TDIBits& Image, bool FirstImage, int Resolution);

}  // namespace velmora
