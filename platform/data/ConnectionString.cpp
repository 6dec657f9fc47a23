#include "platform/data/ConnectionString.h"

#include <QStringList>

namespace velmora {

TConnectionString::TConnectionString(const QString& Text, TQuotes Quotes)
{
  const bool braces = Quotes == cqQuotesAndBraces;
  const int n = int(Text.size());
  int i = 0;
  while (i < n) {
    const int start = i;
    const int eq = Text.indexOf(u'=', i);
    const int semi = Text.indexOf(u';', i);
    if (eq < 0 || (semi >= 0 && semi < eq)) {
      // A part without "=": kept as a key without a value.
      const int end = semi < 0 ? n : semi;
      const QString key = Text.mid(start, end - start).trimmed();
      if (!key.isEmpty()) FItems.push_back({key, QString(), Text.mid(start, end - start)});
      i = end + 1;
      continue;
    }
    const QString key = Text.mid(start, eq - start).trimmed();
    i = eq + 1;
    while (i < n && Text[i].isSpace())
      ++i;
    QString value;
    if (i < n && (Text[i] == u'"' || Text[i] == u'\'' || (braces && Text[i] == u'{'))) {
      const QChar close = Text[i] == u'{' ? QChar(u'}') : Text[i];
      ++i;
      while (i < n) {
        if (Text[i] == close) {
          if (i + 1 < n && Text[i + 1] == close) {
            value += close;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += Text[i++];
      }
      while (i < n && Text[i] != u';')
        ++i;
    } else {
      const int end = Text.indexOf(u';', i);
      value = Text.mid(i, (end < 0 ? n : end) - i).trimmed();
      i = end < 0 ? n : end;
    }
    if (!key.isEmpty()) FItems.push_back({key, value, Text.mid(start, i - start)});
    ++i;
  }
}

QString TConnectionString::Text() const
{
  QStringList parts;
  for (const TItem& item : FItems)
    parts << item.Raw;
  return parts.join(u';');
}

int TConnectionString::IndexOf(const QString& Key) const
{
  const QString key = Key.trimmed();
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Key.compare(key, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

QString TConnectionString::Values(const QString& Key) const
{
  const int i = IndexOf(Key);
  return i < 0 ? QString() : FItems[size_t(i)].Value;
}

void TConnectionString::SetValue(const QString& Key, const QString& Value)
{
  const int i = IndexOf(Key);
  const QString key = i < 0 ? Key.trimmed() : FItems[size_t(i)].Key;
  TItem item{key, Value, key + u'=' + Quote(Value, FBraces)};
  if (i < 0)
    FItems.push_back(item);
  else
    FItems[size_t(i)] = item;
}

void TConnectionString::Remove(const QString& Key)
{
  const int i = IndexOf(Key);
  if (i >= 0) FItems.erase(FItems.begin() + i);
}

QString TConnectionString::Quote(const QString& Value, bool Braces)
{
  const bool plain = !Value.contains(u';') && Value.trimmed() == Value &&
                     !(Value.startsWith(u'"') || Value.startsWith(u'\'') || Value.startsWith(u'{'));
  if (plain) return Value;
  if (Braces) {
    QString doubled = Value;
    doubled.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + doubled + u'}';
  }
  if (!Value.contains(u'"')) return u'"' + Value + u'"';
  if (!Value.contains(u'\'')) return u'\'' + Value + u'\'';
  QString doubled = Value;
  doubled.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + doubled + u'"';
}

}  // namespace velmora
