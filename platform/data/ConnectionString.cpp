/*
 * Splits a "Key=Value;..." text into ordered pairs, joins the pairs again and rewrites the
 * passwords inside such texts. A pair carries its parsed value beside its written form; joining
 * uses the written form, so a change has to set both. Protecting, revealing and masking passwords
 * share one recursive walk, which hands the values of password keys to a callback and descends
 * into values that hold an "=" themselves. A separate function builds the database name that makes
 * Qt's ODBC driver include a login.
 */
#include "platform/data/ConnectionString.h"

#include <QStringList>

#include "platform/base/ProtectedStore.h"
#include "platform/data/DB.h"

namespace velmora {

namespace {

// How deep values that are connection strings themselves are looked into.
constexpr int MaxPasswordLevels = 4;

}  // namespace

// Goes through the text once, with i at the start of the next part. For Pwd="a""b;c" ;X the quoted
// scan turns the doubled quote into one and passes over the ";" inside, so the value is a"b;c; X
// then follows as a key without a value. A quote that is never closed runs to the end of the text.
TConnectionString::TConnectionString(const QString& Text, TQuotes Quotes) : FQuotes(Quotes)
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
      // Text between the closing quote and the ";" is left out of the value but stays in Raw,
      // which is cut from start to i.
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

// The separators are written anew, so empty parts are not given back: "A=1;;B=2;" comes out as
// "A=1;B=2".
QString TConnectionString::Text() const
{
  QStringList parts;
  for (const TItem& item : FItems)
    parts << item.Raw;
  return parts.join(u';');
}

// With a key given twice the first pair wins, so Values, SetValue and Remove leave the later one
// alone.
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
  TItem item{key, Value, key + u'=' + QuoteValue(Value)};
  if (i < 0)
    FItems.push_back(item);
  else
    FItems[size_t(i)] = item;
}

QString TConnectionString::RawValue(int Index) const
{
  const QString& raw = FItems[size_t(Index)].Raw;
  const qsizetype eq = raw.indexOf(u'=');
  return eq < 0 ? QString() : raw.mid(eq + 1).trimmed();
}

void TConnectionString::SetRawValue(int Index, const QString& Raw)
{
  TItem& item = FItems[size_t(Index)];
  const TConnectionString written(QStringLiteral("k=") + Raw, FQuotes);
  item.Value = written.Count() > 0 ? written.Value(0) : QString();
  item.Raw = item.Key + u'=' + Raw;
}

QString TConnectionString::QuoteValue(const QString& Value) const
{
  // Where braces are text, a value that begins with one needs no quotes.
  if (FQuotes == cqQuotes && Value.startsWith(u'{') && !Value.contains(u';') && Value.trimmed() == Value)
    return Value;
  return Quote(Value, FBraces);
}

void TConnectionString::Remove(const QString& Key)
{
  const int i = IndexOf(Key);
  if (i >= 0) FItems.erase(FItems.begin() + i);
}

// A quote inside a value needs no care, since the constructor looks for one at the first character
// only. Thus a;b becomes "a;b", a;"b becomes 'a;"b', and a value with both quotes gets its double
// quotes doubled. With Braces, a;b} becomes {a;b}}}.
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

bool TConnectionString::IsPasswordKey(const QString& Key)
{
  const QString key = Key.trimmed();
  return key.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
         key.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0;
}

QString TConnectionString::MapPasswords(const QString& Text, TQuotes Quotes, const TPasswordMap& Map)
{
  return MapLevel(Text, Quotes, Map, 1);
}

// For Ext="B=2;PWD=x" the first level finds an "=" in the value of Ext, and the second maps PWD;
// the changed inner text is then quoted again as one value. Levels 1 to 4 are parsed. Text itself
// is returned when nothing changed, which is what the caller's comparison with value relies on.
QString TConnectionString::MapLevel(const QString& Text, TQuotes Quotes, const TPasswordMap& Map, int Depth)
{
  TConnectionString pairs(Text, Quotes);
  bool changed = false;
  for (int i = 0; i < pairs.Count(); ++i) {
    const QString value = pairs.Value(i);
    if (value.isEmpty()) continue;
    if (IsPasswordKey(pairs.Key(i))) {
      if (const std::optional<QString> raw = Map(value, pairs.RawValue(i))) {
        // Set by index, because SetValue would change the first pair again when a password key
        // appears twice.
        pairs.SetRawValue(i, *raw);
        changed = true;
      }
    } else if (Depth < MaxPasswordLevels && value.contains(u'=')) {
      const QString inner = MapLevel(value, Quotes, Map, Depth + 1);
      if (inner != value) {
        pairs.SetRawValue(i, pairs.QuoteValue(inner));
        changed = true;
      }
    }
  }
  return changed ? pairs.Text() : Text;
}

QString TConnectionString::ProtectPasswords(const QString& Text, TProtectedStore& Store, TQuotes Quotes)
{
  return MapPasswords(Text, Quotes, [&](const QString& Value, const QString& Raw) -> std::optional<QString> {
    if (TProtectedStore::IsReference(Value)) return std::nullopt;
    // A reference begins with a brace, which quotes a value where braces
    // are quotes.
    const QString reference = Store.Protect(Raw);
    return Quotes == cqQuotes ? reference : Quote(reference);
  });
}

QString TConnectionString::RevealPasswords(const QString& Text, TQuotes Quotes)
{
  // A text without the marker is returned before a store object is made.
  if (!Text.contains(QLatin1String("{protected:"))) return Text;
  const TProtectedStore store;
  return MapPasswords(Text, Quotes, [&](const QString& Value, const QString&) -> std::optional<QString> {
    QString secret;
    if (!TProtectedStore::IsReference(Value) || !store.Unprotect(Value, secret)) return std::nullopt;
    // The store keeps the value as it was written; one kept by an earlier
    // version holds the bare value, which is quoted again when it needs it.
    const TConnectionString written(QStringLiteral("k=") + secret, Quotes);
    // A secret that parses as exactly one value goes back as it is, such as "a;b" in its quotes. A
    // bare a;b parses as two parts and is quoted first.
    if (written.Count() == 1 && written.RawValue(0) == secret) return secret;
    return Quote(secret);
  });
}

// Empty passwords are not handed to the callback, so they stay empty instead of being shown as
// set.
QString TConnectionString::MaskPasswords(const QString& Text, TQuotes Quotes)
{
  return MapPasswords(Text, Quotes,
                      [](const QString&, const QString&) -> std::optional<QString> { return QStringLiteral("****"); });
}

// For the name Sales with user u and password p the full string is DSN=Sales;UID=u;PWD=p, and the
// answer drops the "DSN=" that Qt puts in front again. The test before it looks at what follows
// the first ";" of a login value: a;b=c is refused, a=b;c passes.
QString OdbcDatabaseName(const QString& Database, const QString& User, const QString& Password)
{
  if (User.isEmpty() && Password.isEmpty()) return Database;
  const auto has = [](const QString& Text, const char* Part) {
    return Text.contains(QLatin1String(Part), Qt::CaseInsensitive);
  };
  // Some drivers (SQLite's) ignore ODBC's braces and split a value at every
  // ";": a login with a ";" followed by an "=" would give them keys of its
  // own, so it is refused rather than passed.
  for (const QString* value : {&User, &Password})
    if (value->section(u';', 1).contains(u'='))
      throw EDatabaseError(
          QStringLiteral("The ODBC login cannot be passed: a user name or password with \"=\" after a \";\" "
                         "would be read as further keys of the connection string"));
  // The string as Qt makes it of the name, then the login.
  QString full = has(Database, ".dsn")                                ? QStringLiteral("FILEDSN=") + Database
                 : has(Database, "DRIVER=") || has(Database, "SERVER=") ? Database
                                                                       : QStringLiteral("DSN=") + Database;
  if (!User.isEmpty()) full += QStringLiteral(";UID=") + TConnectionString::Quote(User, true);
  if (!Password.isEmpty()) full += QStringLiteral(";PWD=") + TConnectionString::Quote(Password, true);
  // The name of which Qt makes that string.
  if (has(full, ".dsn")) {
    // The kind is tested again on the full string, since the login may hold a word that changes
    // how Qt reads the name.
    if (!full.startsWith(QLatin1String("FILEDSN=")))
      throw EDatabaseError(
          QStringLiteral("The ODBC login cannot be passed: a user name or password holding \".dsn\" is taken "
                         "for a file DSN"));
    return full.mid(8);
  }
  // A login holding "SERVER=" ends here too; Qt then takes the string whole, so the "DSN=" prefix
  // must stay in it.
  if (has(full, "DRIVER=") || has(full, "SERVER=")) return full;
  return full.mid(4);
}

}  // namespace velmora
