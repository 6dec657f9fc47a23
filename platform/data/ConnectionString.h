// Connection strings: "Key=Value;Key=Value" as OLE DB and ODBC write them.
// A value may be quoted with double or single quotes (a quote inside is
// doubled) or with braces (a closing brace inside is doubled); white space
// around keys and values is not part of them, parts without a key are
// skipped and a part without "=" is a key without a value. Keys compare
// without regard to case and only as whole keys: "User ID" is never found
// inside "Remote User ID".
#pragma once

#include <QString>
#include <vector>

namespace velmora {

class TConnectionString {
 public:
  // Which quotes a value may have: cqQuotesAndBraces as OLE DB and ODBC
  // read them; cqQuotes leaves a value in braces as written (braces and
  // all), for strings that are joined again for a driver to read.
  enum TQuotes { cqQuotes, cqQuotesAndBraces };

  explicit TConnectionString(const QString& Text = QString(), TQuotes Quotes = cqQuotesAndBraces);

  // The pairs in their order; unchanged pairs keep their written form.
  QString Text() const;
  int Count() const { return int(FItems.size()); }
  const QString& Key(int Index) const { return FItems[size_t(Index)].Key; }
  const QString& Value(int Index) const { return FItems[size_t(Index)].Value; }

  // The index of the exact key, -1 when absent.
  int IndexOf(const QString& Key) const;
  bool Contains(const QString& Key) const { return IndexOf(Key) >= 0; }
  // The value of the key, empty when absent.
  QString Values(const QString& Key) const;
  // Replaces the value of the key in place, or appends the pair.
  void SetValue(const QString& Key, const QString& Value);
  void Remove(const QString& Key);

  // Values set from now on are quoted with braces, as ODBC reads them.
  void SetBraces(bool Value) { FBraces = Value; }

  // A value as it must be written after "Key=" (quoted when it needs it,
  // with braces for ODBC).
  static QString Quote(const QString& Value, bool Braces = false);

 private:
  struct TItem {
    QString Key, Value, Raw;
  };
  std::vector<TItem> FItems;
  bool FBraces = false;
};

}  // namespace velmora
