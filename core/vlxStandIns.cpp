/*
 * Holds small helpers that share no state: fixed message texts, number and hexadecimal conversion,
 * and component names as seen from an owner. ComponentFullName writes such a name and
 * LocateComponent resolves one, so the dotted form has to stay the same in both.
 */
#include "core/vlxStandIns.h"

#include "core/vlxClass.h"
#include "platform/Component.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

namespace velmora::standin {

QString ResText(const QString& Key)
{
  if (Key == QLatin1String("prDupl")) return QStringLiteral("Duplicate name");
  if (Key == QLatin1String("clCantRen"))
    return QStringLiteral("Could not rename %s, it was introduced in the ancestor report");
  if (Key == QLatin1String("xrCantFindClass")) return QStringLiteral("Cannot find class");
  return Key;
}

double ParseFloat(const QString& Text)
{
  QString text;
  text.reserve(Text.size());
  for (QChar c : Text) {
    if (c == u' ') continue;
    text += (c == u',') ? QChar(u'.') : c;
  }
  TFormatSettings settings = FormatSettings();
  // Text now has only points, so the separator is fixed here whatever the regional settings say.
  // "1 234,5" arrives as "1234.5"; a comma is never a thousands mark, so "1,234" is 1.234.
  settings.DecimalSeparator = u'.';
  double value = 0;
  if (!TryStrToFloat(text, value, settings))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Text));
  return value;
}

QString BytesToHex(const QByteArray& Bytes)
{
  return QString::fromLatin1(Bytes.toHex().toUpper());
}

bool HexToBytes(const QString& Hex, QByteArray& Bytes)
{
  if (Hex.size() % 2 != 0) return false;
  Bytes.resize(Hex.size() / 2);
  auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
  };
  for (qsizetype i = 0; i < Bytes.size(); ++i) {
    const int hi = digit(Hex[2 * i].unicode());
    const int lo = digit(Hex[2 * i + 1].unicode());
    if (hi < 0 || lo < 0) return false;
    // "4F" gives 4 * 16 + 15 = 79. A bad digit further on returns false with the bytes before it
    // already written, so callers use Bytes only after true.
    Bytes[i] = char(hi * 16 + lo);
  }
  return true;
}

QString ComponentFullName(TComponent* Component, TComponent* Owner)
{
  if (!Component) return QString();
  if (Component->Owner() == Owner || !Component->Owner()) return Component->Name();
  auto* owner = dynamic_cast<TvlxComponent*>(Owner);
  auto* component = dynamic_cast<TvlxComponent*>(Component);
  // The pointers are compared because another object in the tree may bear the same name; then the
  // dotted form is needed.
  if (owner && component && owner->FindObject(component->Name()) == component) return Component->Name();
  return Component->Owner()->Name() + QLatin1Char('.') + Component->Name();
}

TComponent* LocateComponent(TComponent* Owner, const QString& Name)
{
  if (!Owner || Name.isEmpty()) return nullptr;
  const qsizetype dot = Name.indexOf(QLatin1Char('.'));
  if (dot >= 0) {
    // The part before the first dot has no dot itself, so this recurses once, and it can also find
    // a form through the report's owner below.
    TComponent* form = LocateComponent(Owner, Name.left(dot));
    return form ? form->FindComponent(QStringView(Name).mid(dot + 1)) : nullptr;
  }
  if (TComponent* found = Owner->FindComponent(Name)) return found;
  if (Owner->ClassType()->InheritsFrom(u"TvlxReport") && Owner->Owner())
    return Owner->Owner()->FindComponent(Name);
  return nullptr;
}

}  // namespace velmora::standin
