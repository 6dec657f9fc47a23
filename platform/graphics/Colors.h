// Colours as the report stores them: 32-bit values in blue-green-red order
// (0x00BBGGRR). System colours are 0xFF000000 plus a system colour index;
// clNone (also the report's "transparent") and clDefault are markers.
#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace velmora {

using TColor = qint32;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clTransparent = clNone;
constexpr TColor clDefault = 0x20000000;

// System colours: the sign bit set plus the system colour index.
constexpr TColor SystemColor(int index)
{
  return static_cast<TColor>(0xFF000000u | unsigned(index));
}
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// One entry of the colour identifier table, in the order scripts see it.
struct TColorIdent {
  const char* Name;
  TColor Value;
};

// The 52 colour identifiers in table order.
const std::vector<TColorIdent>& ColorIdents();

// Resolves system colours to their fixed RGB values (a classic light scheme,
// the same on every machine); other colours pass through unchanged.
TColor ColorToRGB(TColor color);

inline int GetRValue(TColor c)
{
  return c & 0xFF;
}
inline int GetGValue(TColor c)
{
  return (c >> 8) & 0xFF;
}
inline int GetBValue(TColor c)
{
  return (c >> 16) & 0xFF;
}
inline TColor RGB(int r, int g, int b)
{
  return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// The colour as a Qt colour (system colours resolved); clNone gives a fully
// transparent colour.
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);

// Identifier <-> colour: "clRed" <-> 255. Unknown values give std::nullopt.
std::optional<TColor> IdentToColor(const QString& ident);
std::optional<QString> ColorToIdent(TColor color);
// The identifier when there is one, otherwise "$00BBGGRR".
QString ColorToString(TColor color);
// Accepts an identifier, a decimal or a "$" hexadecimal number; raises
// EConvertError for anything else.
TColor StringToColor(const QString& text);

}  // namespace velmora
