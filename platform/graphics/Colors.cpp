#include "platform/graphics/Colors.h"

#include <array>

#include "platform/base/Exceptions.h"

namespace velmora {

const std::vector<TColorIdent>& ColorIdents()
{
  static const std::vector<TColorIdent> table = {
      {"clBlack", clBlack},
      {"clMaroon", clMaroon},
      {"clGreen", clGreen},
      {"clOlive", clOlive},
      {"clNavy", clNavy},
      {"clPurple", clPurple},
      {"clTeal", clTeal},
      {"clGray", clGray},
      {"clSilver", clSilver},
      {"clRed", clRed},
      {"clLime", clLime},
      {"clYellow", clYellow},
      {"clBlue", clBlue},
      {"clFuchsia", clFuchsia},
      {"clAqua", clAqua},
      {"clWhite", clWhite},
      {"clMoneyGreen", clMoneyGreen},
      {"clSkyBlue", clSkyBlue},
      {"clCream", clCream},
      {"clMedGray", clMedGray},
      {"clActiveBorder", clActiveBorder},
      {"clActiveCaption", clActiveCaption},
      {"clAppWorkSpace", clAppWorkSpace},
      {"clBackground", clBackground},
      {"clBtnFace", clBtnFace},
      {"clBtnHighlight", clBtnHighlight},
      {"clBtnShadow", clBtnShadow},
      {"clBtnText", clBtnText},
      {"clCaptionText", clCaptionText},
      {"clDefault", clDefault},
      {"clGradientActiveCaption", clGradientActiveCaption},
      {"clGradientInactiveCaption", clGradientInactiveCaption},
      {"clGrayText", clGrayText},
      {"clHighlight", clHighlight},
      {"clHighlightText", clHighlightText},
      {"clHotLight", clHotLight},
      {"clInactiveBorder", clInactiveBorder},
      {"clInactiveCaption", clInactiveCaption},
      {"clInactiveCaptionText", clInactiveCaptionText},
      {"clInfoBk", clInfoBk},
      {"clInfoText", clInfoText},
      {"clMenu", clMenu},
      {"clMenuBar", clMenuBar},
      {"clMenuHighlight", clMenuHighlight},
      {"clMenuText", clMenuText},
      {"clNone", clNone},
      {"clScrollBar", clScrollBar},
      {"cl3DDkShadow", cl3DDkShadow},
      {"cl3DLight", cl3DLight},
      {"clWindow", clWindow},
      {"clWindowFrame", clWindowFrame},
      {"clWindowText", clWindowText},
  };
  return table;
}

TColor ColorToRGB(TColor color)
{
  // A fixed light scheme, so that drawings and exports do not depend on the
  // desktop theme of the machine they run on. Indexed by system colour index.
  static constexpr std::array<TColor, 31> scheme = {
      0xC8C8C8,  // scroll bar
      0x000000,  // background (desktop)
      0xD1B499,  // active caption
      0xDBCDBF,  // inactive caption
      0xF0F0F0,  // menu
      0xFFFFFF,  // window
      0x646464,  // window frame
      0x000000,  // menu text
      0x000000,  // window text
      0x000000,  // caption text
      0xB4B4B4,  // active border
      0xFCF7F4,  // inactive border
      0xABABAB,  // application workspace
      0xFF9933,  // highlight (BGR of #3399FF)
      0xFFFFFF,  // highlight text
      0xF0F0F0,  // button face
      0xA0A0A0,  // button shadow
      0x6D6D6D,  // grey text
      0x000000,  // button text
      0x544E43,  // inactive caption text
      0xFFFFFF,  // button highlight
      0x696969,  // 3D dark shadow
      0xE3E3E3,  // 3D light
      0x000000,  // info text
      0xE1FFFF,  // info background
      0x000000,  // (unused index 25)
      0xCC6600,  // hot light
      0xEAD1B9,  // gradient active caption
      0xF2E4D7,  // gradient inactive caption
      0xFF9933,  // menu highlight
      0xF0F0F0,  // menu bar
  };
  if (color < 0) {
    const int index = color & 0xFF;
    return index < int(scheme.size()) ? scheme[index] : clBlack;
  }
  return color;
}

QColor ColorToQColor(TColor color)
{
  if (color == clNone) return QColor(0, 0, 0, 0);
  const TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor QColorToColor(const QColor& color)
{
  if (color.alpha() == 0) return clNone;
  return RGB(color.red(), color.green(), color.blue());
}

std::optional<TColor> IdentToColor(const QString& ident)
{
  for (const TColorIdent& entry : ColorIdents())
    if (ident.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) return entry.Value;
  return std::nullopt;
}

std::optional<QString> ColorToIdent(TColor color)
{
  for (const TColorIdent& entry : ColorIdents())
    if (entry.Value == color) return QString::fromLatin1(entry.Name);
  return std::nullopt;
}

QString ColorToString(TColor color)
{
  if (auto ident = ColorToIdent(color)) return *ident;
  return QStringLiteral("$%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString& text)
{
  if (auto color = IdentToColor(text.trimmed())) return *color;
  const QString t = text.trimmed();
  bool ok = false;
  qint64 value = 0;
  if (t.startsWith(QLatin1Char('$')))
    value = t.mid(1).toLongLong(&ok, 16);
  else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    value = t.mid(2).toLongLong(&ok, 16);
  else
    value = t.toLongLong(&ok, 10);
  if (!ok || value < -0x80000000LL || value > 0xFFFFFFFFLL)
    throw EConvertError(QStringLiteral("'%1' is not a valid colour").arg(text));
  return TColor(quint32(value));
}

}  // namespace velmora
