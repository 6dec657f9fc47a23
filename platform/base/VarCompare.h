// The library's one order of values wherever they are sorted, grouped or
// looked up as keys: the rows and columns of the cross-tab, dataset
// indexes. Two texts compare by our collation (AnsiCompareStr of
// platform/TextCase.h: case-sensitive, and only equal texts are equal);
// everything else as the Variant comparison operators (platform/Variant.h):
// numbers and dates by value across kinds, Null equal to Null and before
// every other value but Empty. Where the operators find a NaN unordered,
// NaNs are equal among themselves and come after every number. Where the
// operators raise (a text that is not a number against a number), the two
// compare as texts; so it never raises.
//
// The script's comparison operators keep the platform's own rules for texts.
#pragma once

#include "platform/base/Variant.h"

namespace velmora {

// Negative, 0 or positive.
int VarCompareValue(const Variant& a, const Variant& b);

}  // namespace velmora
