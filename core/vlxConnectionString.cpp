/*
 * Splits connection strings into parts, joins them again and treats the passwords inside them.
 * Each function that reads a text hands it to TConnectionString with cqQuotes, so they agree on
 * where a value ends. Joining is done here and has to write quotes that this parser reads back.
 */
#include "core/vlxConnectionString.h"

#include "platform/base/ProtectedStore.h"
#include "platform/base/TextCase.h"
#include "platform/data/ConnectionString.h"

namespace velmora {

namespace {

bool NeedsQuotes(const QString& Value)
{
  // Outer blanks need quotes because the parser drops them around a bare value.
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
    // The value a"b;c is written as "a""b;c", with the inner quote doubled. Only the local copy
    // changes.
    if (NeedsQuotes(value))
      value = QLatin1Char('"') + value.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    texts.append(part.Name + QLatin1Char('=') + value);
  }
  return texts.join(QLatin1Char(';'));
}

QString vlxConnectionValue(const QList<TvlxConnectionPart>& Parts, const QString& Name)
{
  // A missing name and a part with an empty value both give an empty string.
  for (const TvlxConnectionPart& part : Parts)
    if (AnsiSameText(part.Name, Name)) return part.Value;
  return QString();
}

bool vlxIsPasswordPart(const QString& Name)
{
  return TConnectionString::IsPasswordKey(Name);
}

QString vlxConnectionMask()
{
  return QStringLiteral("****");
}

QString vlxMaskConnectionString(const QString& Text)
{
  return TConnectionString::MaskPasswords(Text, TConnectionString::cqQuotes);
}

QString vlxProtectConnectionString(const QString& Text, TProtectedStore& Store)
{
  return TConnectionString::ProtectPasswords(Text, Store, TConnectionString::cqQuotes);
}

QString vlxRevealConnectionString(const QString& Text)
{
  return TConnectionString::RevealPasswords(Text, TConnectionString::cqQuotes);
}

void vlxForgetConnectionString(const QString& Text, TProtectedStore& Store)
{
  // The mapped text is not used: the walk only visits the passwords. Plain ones are passed over,
  // since only a reference names a store entry.
  TConnectionString::MapPasswords(Text, TConnectionString::cqQuotes,
                                  [&](const QString& Value, const QString&) -> std::optional<QString> {
                                    if (TProtectedStore::IsReference(Value)) Store.Forget(Value);
                                    return std::nullopt;
                                  });
}

}  // namespace velmora
