/*
 * Converts lengths between millimetres, report pixels and the designer's units, and turns zoom
 * factors and rectangles into texts and back. The functions keep no state and work from their
 * arguments alone. Pixels count 96 to the inch and an inch is 25.4 mm; character cells are
 * measured in those pixels.
 */
#include "designer/vlxDesignerUnits.h"

#include <algorithm>

#include "platform/base/Exceptions.h"
#include "platform/base/Rounding.h"
#include "platform/base/SysUtils.h"

namespace velmora {

Extended vlxMmToUnits(TvlxDesignerUnits Units, Extended mm, bool X, bool WholeChars)
{
  switch (Units) {
    case duCM:
      return mm / 10;
    case duInches:
      return mm / 25.4;
    case duPixels:
      return mm * 96 / 25.4;
    case duChars: {
      // For 25.4 mm, 96 pixels make 96 / 9.6 = 10 columns across; down, 96 / 17 is about 5.65
      // rows, or 6 when whole cells are asked for.
      const Extended cells = mm * 96 / 25.4 / (X ? vlxCharWidth : vlxCharHeight);
      return WholeChars ? Extended(RoundHalfEven(cells)) : cells;
    }
  }
  return mm;
}

Extended vlxUnitsToMm(TvlxDesignerUnits Units, Extended Value, bool X, bool WholeChars)
{
  switch (Units) {
    case duCM:
      return Value * 10;
    case duInches:
      return Value * 25.4;
    case duPixels:
      return Value * 25.4 / 96;
    case duChars:
      // Rounds the cells before converting: 2.6 columns count as 3, which is 28.8 pixels or 7.62
      // mm.
      return (WholeChars ? Extended(RoundHalfEven(Value)) : Value) * 25.4 / 96 *
             (X ? vlxCharWidth : vlxCharHeight);
  }
  return Value;
}

TvlxPoint vlxDefaultObjectSize(TvlxDesignerUnits Units)
{
  switch (Units) {
    case duCM:
      // 2.5 by 0.5 cm, about 94.5 by 18.9 pixels.
      return {25 * vlxPixelsPerMM, 5 * vlxPixelsPerMM};
    case duInches:
      return {96, 19.2};
    case duPixels:
      return {80, 16};
    case duChars:
      return {10 * vlxCharWidth, vlxCharHeight};
  }
  return {80, 16};
}

QString vlxUnitsKey(TvlxDesignerUnits Units)
{
  switch (Units) {
    case duCM:
      return QStringLiteral("dsCm");
    case duInches:
      return QStringLiteral("dsInch");
    case duPixels:
      return QStringLiteral("dsPix");
    case duChars:
      return QStringLiteral("dsChars");
  }
  return QString();
}

Extended vlxLimitScale(Extended Value)
{
  // Written as a negation so that a NaN, which fails every comparison, also becomes 1.
  if (!(Value > 0)) return 1;
  return std::min<Extended>(Value, 20);
}

Extended vlxParseZoomText(const QString& Text, bool& Empty)
{
  QString s = Text;
  const qsizetype percent = s.indexOf(QLatin1Char('%'));
  // Only the first percent sign is blanked, so "150%%" is left with one and is refused as a
  // number.
  if (percent >= 0) s[percent] = QLatin1Char(' ');
  s.remove(QLatin1Char(' '));
  Empty = s.isEmpty();
  if (Empty) return 0;
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = s.toDouble(&ok);
  if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Text));
  // A percentage, not a factor: "150 %" gives 150, where the scale would be 1.5.
  return value;
}

QString vlxZoomText(Extended Scale)
{
  // Halves go to the even number, so a scale of 0.125 shows as 12%.
  return QString::number(RoundHalfEven(Scale * 100)) + QLatin1Char('%');
}

Extended vlxWheelScale(Extended Scale, int Notches)
{
  // One notch down from 0.32 would be 0.27 and stops at 0.3.
  return std::clamp<Extended>(Scale + 0.05 * Notches, 0.3, 20);
}

TvlxRulerPlacement vlxRulerPlacement(int ScrollBoxLeft, int WorkspaceLeft, int WorkspaceTop)
{
  TvlxRulerPlacement r;
  // With the scroll box at 200, a workspace at 40 puts the ruler at 242, starting from 0. Scrolled
  // to -30, the ruler stays at 202 and starts from 30 instead.
  if (WorkspaceLeft < 0) {
    r.TopOffset = ScrollBoxLeft + 2;
    r.TopStart = -WorkspaceLeft;
  } else {
    r.TopOffset = ScrollBoxLeft + WorkspaceLeft + 2;
  }
  if (WorkspaceTop < 0) {
    r.LeftOffset = 2;
    r.LeftStart = -WorkspaceTop;
  } else {
    r.LeftOffset = WorkspaceTop + 2;
  }
  return r;
}

QStringList vlxCoordinateTexts(TvlxDesignerUnits Units, const TvlxRect& Rect, bool Working, bool Scaling,
                               bool PageSelected)
{
  // Rect holds Left, Top, then width and height (or the scale factors).
  Extended fx = 1, fy = 1;
  switch (Units) {
    case duCM:
      fx = fy = 2.54 / 96;
      break;
    case duInches:
      fx = fy = 1.0 / 96;
      break;
    case duPixels:
      break;
    case duChars:
      fx = 1 / vlxCharWidth;
      fy = 1 / vlxCharHeight;
      break;
  }
  Extended left = Rect.Left * fx, top = Rect.Top * fy, w = Rect.Right, h = Rect.Bottom;
  // While scaling, the last two values are factors without a unit and must not be converted.
  if (!Scaling) {
    w *= fx;
    h *= fy;
  }
  if (Units == duChars) {
    left = Extended(RoundHalfEven(left));
    top = Extended(RoundHalfEven(top));
    w = Extended(RoundHalfEven(w));
    h = Extended(RoundHalfEven(h));
  }
  const QString pos = Format(QStringLiteral("%f; %f"), {left, top});
  if (Working && Scaling)
    return {
        // The percent signs go in as arguments because the format string reads "%" as the start of
        // a specifier.
        pos, QString(),
        Format(QStringLiteral("%s%f; %s%f"), {QStringLiteral("%"), w * 100, QStringLiteral("%"), h * 100})};
  // A page that is being worked on falls through and shows its size as well.
  if (PageSelected && !Working) return {pos, QString(), QString()};
  return {pos, Format(QStringLiteral("%f; %f"), {w, h}), QString()};
}

}  // namespace velmora
