/*
 * Holds the state of fonts, pens and brushes and tells one listener when it changes. The setters
 * compare first, store the new value and then call Changed, so the listener already reads the new
 * state, and setting an equal value stays silent. Assign copies the attributes together and
 * notifies once; a source of another type goes on to the base class. A font stores only its pixel
 * height, and its point size is worked out from that through MulDiv.
 */
#include "platform/graphics/Graphics.h"

#include <cstdlib>

namespace velmora {

int MulDiv(int a, int b, int c)
{
  if (c == 0) return -1;
  // The product is formed in 64 bits because two ints can overflow 32. Signs are set aside first,
  // so that adding half the divisor rounds halves away from zero: MulDiv(-11, 72, 96) gives (792 +
  // 48) / 96 = 8 and then -8.
  const long long product = static_cast<long long>(a) * b;
  const long long half = std::llabs(static_cast<long long>(c)) / 2;
  const bool negative = (product < 0) != (c < 0);
  const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(negative ? -magnitude : magnitude);
}

void TGraphicsObject::Changed()
{
  if (OnChange) OnChange(this);
}

// ---- TFont

TFont::TFont() = default;

void TFont::Assign(TPersistent* Source)
{
  if (auto* font = dynamic_cast<TFont*>(Source)) {
    // An equal font, this one included, ends here without a notification.
    if (SameAs(*font)) return;
    FName = font->FName;
    FHeight = font->FHeight;
    FStyle = font->FStyle;
    FColor = font->FColor;
    FCharset = font->FCharset;
    FPitch = font->FPitch;
    FOrientation = font->FOrientation;
    // A font keeps its own resolution: Height carries over, Size follows.
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

bool TFont::SameAs(const TFont& other) const
{
  return FName == other.FName && FHeight == other.FHeight && FStyle == other.FStyle &&
         FColor == other.FColor && FCharset == other.FCharset && FPitch == other.FPitch &&
         FOrientation == other.FOrientation;
}

void TFont::SetName(const QString& value)
{
  // An empty name is ignored, so the font keeps the face it had.
  if (value.isEmpty() || value == FName) return;
  FName = value;
  Changed();
}

int TFont::Size() const
{
  // The default height of -11 at 96 per inch is 8.25 points, rounded to 8. A positive (cell)
  // height gives a negative size.
  return -MulDiv(FHeight, 72, FPixelsPerInch);
}

void TFont::SetSize(int value)
{
  // The minus sign makes this an em height: 8 points at 96 per inch are 10.67 pixels, stored as
  // -11.
  SetHeight(-MulDiv(value, FPixelsPerInch, 72));
}

void TFont::SetHeight(int value)
{
  if (value == FHeight) return;
  FHeight = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value)
{
  // Bits outside the four known styles are dropped before the comparison, so they can neither be
  // stored nor cause a notification.
  value = value * TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut};
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

void TFont::SetColor(TColor value)
{
  if (value == FColor) return;
  FColor = value;
  Changed();
}

void TFont::SetCharset(TFontCharset value)
{
  if (value == FCharset) return;
  FCharset = value;
  Changed();
}

void TFont::SetPitch(TFontPitch value)
{
  if (value == FPitch) return;
  FPitch = value;
  Changed();
}

void TFont::SetOrientation(int value)
{
  if (value == FOrientation) return;
  FOrientation = value;
  Changed();
}

// ---- TPen

void TPen::Assign(TPersistent* Source)
{
  // Unlike a font, a pen notifies its listener here even when the source has the same values.
  if (auto* pen = dynamic_cast<TPen*>(Source)) {
    FColor = pen->FColor;
    FWidth = pen->FWidth;
    FStyle = pen->FStyle;
    FMode = pen->FMode;
    FEndCap = pen->FEndCap;
    FUserPattern = pen->FUserPattern;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor value)
{
  if (value == FColor) return;
  FColor = value;
  Changed();
}

void TPen::SetWidth(int value)
{
  // Zero is accepted as a width; a negative one is ignored.
  if (value < 0 || value == FWidth) return;
  FWidth = value;
  Changed();
}

void TPen::SetStyle(TPenStyle value)
{
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

void TPen::SetMode(TPenMode value)
{
  if (value == FMode) return;
  FMode = value;
  Changed();
}

void TPen::SetEndCap(TPenEndCap value)
{
  if (value == FEndCap) return;
  FEndCap = value;
  Changed();
}

void TPen::SetUserPattern(const std::vector<int>& value)
{
  if (value == FUserPattern) return;
  FUserPattern = value;
  Changed();
}

// ---- TBrush

void TBrush::Assign(TPersistent* Source)
{
  if (auto* brush = dynamic_cast<TBrush*>(Source)) {
    FColor = brush->FColor;
    FStyle = brush->FStyle;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TBrush::SetColor(TColor value)
{
  if (value == FColor) return;
  FColor = value;
  // A brush given a colour while clear becomes solid, as the platform does.
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle value)
{
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

}  // namespace velmora
