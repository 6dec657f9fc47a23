#include "core/vlxConnectionString.h"

#include "platform/base/ProtectedStore.h"
#include "platform/base/TextCase.h"

namespace velmora {

namespace {

// Reads a quoted value starting at Pos (on the quote); Pos ends after the
// closing quote.
QString ReadQuoted(const QString& Text, qsizetype& Pos)
{
  const QChar quote = Text[Pos++];
  QString value;
  while (Pos < Text.size()) {
    const QChar c = Text[Pos++];
    if (c != quote) {
      value += c;
    } else if (Pos < Text.size() && Text[Pos] == quote) {
      value += quote;
      ++Pos;
    } else {
      break;
    }
  }
  return value;
}

bool NeedsQuotes(const QString& Value)
{
  return Value.contains(QLatin1Char(';')) || Value.contains(QLatin1Char('"')) ||
         Value.contains(QLatin1Char('\'')) || Value != Value.trimmed();
}

}  // namespace

QList<TvlxConnectionPart> vlxParseConnectionString(const QString& Text)
{
  QList<TvlxConnectionPart> parts;
  qsizetype pos = 0;
  while (pos < Text.size()) {
    const qsizetype equal = Text.indexOf(QLatin1Char('='), pos);
    const qsizetype semicolon = Text.indexOf(QLatin1Char(';'), pos);
    TvlxConnectionPart part;
    if (equal < 0 || (semicolon >= 0 && semicolon < equal)) {
      // A part without a value.
      const qsizetype end = semicolon < 0 ? Text.size() : semicolon;
      part.Name = Text.mid(pos, end - pos).trimmed();
      pos = end + 1;
    } else {
      part.Name = Text.mid(pos, equal - pos).trimmed();
      pos = equal + 1;
      while (pos < Text.size() && Text[pos].isSpace())
        ++pos;
      if (pos < Text.size() && (Text[pos] == QLatin1Char('"') || Text[pos] == QLatin1Char('\''))) {
        part.Value = ReadQuoted(Text, pos);
        const qsizetype end = Text.indexOf(QLatin1Char(';'), pos);
        pos = end < 0 ? Text.size() : end + 1;
      } else {
        const qsizetype end = Text.indexOf(QLatin1Char(';'), pos);
        part.Value = Text.mid(pos, (end < 0 ? Text.size() : end) - pos).trimmed();
        pos = end < 0 ? Text.size() : end + 1;
      }
    }
    if (!part.Name.isEmpty()) parts.append(part);
  }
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
