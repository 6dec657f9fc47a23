#include "core/vlxConnectionString.h"

#include "platform/base/ProtectedStore.h"
#include "platform/base/TextCase.h"
#include "platform/data/ConnectionString.h"

namespace velmora {

namespace {

bool NeedsQuotes(const QString& Value)
{
  return Value.contains(QLatin1Char(';')) || Value.contains(QLatin1Char('"')) ||
         Value.contains(QLatin1Char('\'')) || Value != Value.trimmed();
}

}  // namespace

QList<TvlxConnectionPart> vlxParseConnectionString(const QString& Text)
{
  // A value in braces stays as written, so that the string joined again
  // keeps its braces for the driver.
  const TConnectionString pairs(Text, TConnectionString::cqQuotes);
  QList<TvlxConnectionPart> parts;
  for (int i = 0; i < pairs.Count(); ++i)
    parts.append({pairs.Key(i), pairs.Value(i)});
  return parts;
}

QString vlxJoinConnectionString(const QList<TvlxConnectionPart>& Parts)
{
  QStringList texts;
  for (const TvlxConnectionPart& part : Parts) {
    QString value = part.Value;
    if (NeedsQuotes(value))
      value = QLatin1Char('"') + value.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    texts.append(part.Name + QLatin1Char('=') + value);
  }
  return texts.join(QLatin1Char(';'));
}

QString vlxConnectionValue(const QList<TvlxConnectionPart>& Parts, const QString& Name)
{
  for (const TvlxConnectionPart& part : Parts)
    if (AnsiSameText(part.Name, Name)) return part.Value;
  return QString();
}

bool vlxIsPasswordPart(const QString& Name)
{
  return AnsiSameText(Name, QStringLiteral("Password")) || AnsiSameText(Name, QStringLiteral("PWD"));
}

QString vlxConnectionMask()
{
  return QStringLiteral("****");
}

QString vlxMaskConnectionString(const QString& Text)
{
  QList<TvlxConnectionPart> parts = vlxParseConnectionString(Text);
  for (TvlxConnectionPart& part : parts)
    if (vlxIsPasswordPart(part.Name) && !part.Value.isEmpty()) part.Value = vlxConnectionMask();
  return vlxJoinConnectionString(parts);
}

QString vlxProtectConnectionString(const QString& Text, TProtectedStore& Store)
{
  QList<TvlxConnectionPart> parts = vlxParseConnectionString(Text);
  for (TvlxConnectionPart& part : parts)
    if (vlxIsPasswordPart(part.Name) && !part.Value.isEmpty() && !TProtectedStore::IsReference(part.Value))
      part.Value = Store.Protect(part.Value);
  return vlxJoinConnectionString(parts);
}

QString vlxRevealConnectionString(const QString& Text)
{
  QList<TvlxConnectionPart> parts = vlxParseConnectionString(Text);
  bool any = false;
  for (const TvlxConnectionPart& part : parts)
    any = any || TProtectedStore::IsReference(part.Value);
  if (!any) return Text;
  const TProtectedStore store;
  for (TvlxConnectionPart& part : parts) {
    if (!TProtectedStore::IsReference(part.Value)) continue;
    QString secret;
    store.Unprotect(part.Value, secret);
    part.Value = secret;
  }
  return vlxJoinConnectionString(parts);
}

void vlxForgetConnectionString(const QString& Text, TProtectedStore& Store)
{
  for (const TvlxConnectionPart& part : vlxParseConnectionString(Text))
    if (TProtectedStore::IsReference(part.Value)) Store.Forget(part.Value);
}

}  // namespace velmora
