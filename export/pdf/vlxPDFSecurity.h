// The standard security handler of PDF, revision 3: a 128-bit document key
// derived with MD5 from the passwords, the permissions and the file
// identifier, and RC4 over every string and stream with a key per object.
#pragma once

#include <QByteArray>
#include <cstdint>

namespace velmora {

class TvlxPDFSecurity {
 public:
  // Computes O, the document key and U. An empty owner password takes the
  // user password (only in these keys; the caller's options keep theirs).
  // Passwords are cut to 32 bytes. FileID holds the 16 identifier bytes.
  TvlxPDFSecurity(const QByteArray& UserPassword, const QByteArray& OwnerPassword, int Permissions,
                  const QByteArray& FileID);

  // RC4 of Bytes with the key of object Number (generation 0).
  QByteArray Crypt(const QByteArray& Bytes, int Number) const;
  // The "/Encrypt" dictionary for the trailer, one line per entry.
  QByteArray EncryptDictionary() const;

  const QByteArray& Key() const { return FKey; }
  const QByteArray& O() const { return FO; }
  const QByteArray& U() const { return FU; }
  int P() const { return FP; }

  // Password padded (or cut) to 32 bytes.
  static QByteArray PadPassword(const QByteArray& Password);
  // Bytes of a literal string: CR, LF, "(", ")" and "\" escaped, the rest
  // (NUL included) as they are.
  static QByteArray EscapeString(const QByteArray& Bytes);
  // RC4 of Bytes under Key (a fresh key schedule).
  static QByteArray RC4(const QByteArray& Key, const QByteArray& Bytes);

 private:
  QByteArray FKey, FO, FU;
  int FP = 0;
};

}  // namespace velmora
