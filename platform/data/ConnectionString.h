// Connection strings: "Key=Value;Key=Value" as OLE DB and ODBC write them.
// A value may be quoted with double or single quotes (a quote inside is
// doubled) or with braces (a closing brace inside is doubled); white space
// around keys and values is not part of them, parts without a key are
// skipped and a part without "=" is a key without a value. Keys compare
// without regard to case and only as whole keys: "User ID" is never found
// inside "Remote User ID".
//
// Secrets: the value of a password key ("Password", "PWD") at any level of a
// connection string (a value that is itself a connection string, such as
// "Extended Properties", is a level) can be replaced by a reference into
// the user's protected store, which keeps the value as it was written
// (quotes and all), and be put back where the connection is made.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class TProtectedStore;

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
  // The value as it is written (in its quotes, blanks around it dropped).
  QString RawValue(int Index) const;
  // Replaces the value of pair Index by one written as Raw.
  void SetRawValue(int Index, const QString& Raw);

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

  // "Password" and "PWD", without regard to case.
  static bool IsPasswordKey(const QString& Key);
  // The text with the value of every non-empty password key at any level
  // (levels nest at most four deep) changed by Map, which gets the value
  // and its written form and answers the new written form, or nothing to
  // keep it. Unchanged text is returned as it was.
  using TPasswordMap = std::function<std::optional<QString>(const QString& Value, const QString& Raw)>;
  static QString MapPasswords(const QString& Text, TQuotes Quotes, const TPasswordMap& Map);
  // Each password value (not already a reference) kept in Store, the
  // reference in its place.
  static QString ProtectPasswords(const QString& Text, TProtectedStore& Store,
                                  TQuotes Quotes = cqQuotesAndBraces);
  // Each reference replaced by the value as it was written (a reference
  // the store does not know stays).
  static QString RevealPasswords(const QString& Text, TQuotes Quotes = cqQuotesAndBraces);
  // Each password value shown as "****".
  static QString MaskPasswords(const QString& Text, TQuotes Quotes = cqQuotesAndBraces);

 private:
  struct TItem {
    QString Key, Value, Raw;
  };
  // A value as it must be written in this text's quoting.
  QString QuoteValue(const QString& Value) const;
  static QString MapLevel(const QString& Text, TQuotes Quotes, const TPasswordMap& Map, int Depth);

  std::vector<TItem> FItems;
  TQuotes FQuotes;
  bool FBraces = false;
};

// The database name to give Qt's ODBC driver for a connection with a login:
// the login goes into the connection string quoted by ODBC's rules (in
// braces where a value holds ";" or would be read otherwise; some drivers
// take braces around a plain user name as part of it), as Qt would splice
// the user name and password in unquoted.
// Qt reads a name that holds ".dsn" as a file DSN, one that holds "DRIVER="
// or "SERVER=" as a whole connection string, and any other as the name of a
// DSN; the answer makes Qt build the string of the same kind, login
// included. Raises EDatabaseError when no name can (a login that holds
// ".dsn" for another kind of name) and for a login with "=" after a ";",
// which drivers that ignore the braces would read as keys.
QString OdbcDatabaseName(const QString& Database, const QString& User, const QString& Password);

}  // namespace velmora
