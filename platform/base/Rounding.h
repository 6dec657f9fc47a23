// Rounding of real values to integers. Every place that rounds a value to
// the nearest integer goes through RoundHalfEven, so halves always go to the
// even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
#pragma once

#include <QtGlobal>

namespace velmora {

// The nearest integer, halves to the even neighbour. Raises EInvalidOp for
// NaN, infinities and values outside the 64-bit range.
qint64 RoundHalfEven(double value);

// As RoundHalfEven, without raising: false for values it cannot represent.
bool TryRoundHalfEven(double value, qint64& result);

// The value rounded to `decimals` decimal places (0 to 15), halves to the even
// neighbour of the scaled value.
double RoundHalfEvenTo(double value, int decimals);

}  // namespace velmora
