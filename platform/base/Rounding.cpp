#include "platform/base/Rounding.h"

#include <cmath>

#include "platform/base/Exceptions.h"

namespace velmora {

bool TryRoundHalfEven(double value, qint64& result)
{
  // 2^63 is exactly representable; every double below it in magnitude that
  // rounds into range converts safely.
  constexpr double limit = 9223372036854775808.0;
  if (!std::isfinite(value)) return false;
  double whole = std::floor(value);
  const double rest = value - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  if (whole >= limit || whole < -limit) return false;
  result = static_cast<qint64>(whole);
  return true;
}

qint64 RoundHalfEven(double value)
{
  // Below 2^52 in magnitude (NaN fails the test) the floor comes from an
  // integer conversion; layout and drawing round millions of such values.
  constexpr double fast = 4503599627370496.0;
  if (value > -fast && value < fast) {
    qint64 whole = static_cast<qint64>(value);
    if (static_cast<double>(whole) > value) --whole;
    const double rest = value - static_cast<double>(whole);
    if (rest > 0.5 || (rest == 0.5 && (whole & 1) != 0)) ++whole;
    return whole;
  }
  qint64 result = 0;
  if (!TryRoundHalfEven(value, result)) throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
  return result;
}

double RoundHalfEvenTo(double value, int decimals)
{
  if (!std::isfinite(value)) return value;
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  const double scale = std::pow(10.0, decimals);
  const double scaled = value * scale;
  qint64 whole = 0;
  if (!TryRoundHalfEven(scaled, whole)) return value;  // too large to carry decimals: already whole
  return static_cast<double>(whole) / scale;
}

}  // namespace velmora
