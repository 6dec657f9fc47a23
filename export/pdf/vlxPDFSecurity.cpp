/*
 * Derives the keys of a password-protected PDF and encrypts the bytes of its objects. The
 * constructor works in a fixed order, since O goes into the document key and that key goes into U.
 * Crypt then mixes an object number into the stored key on each call and leaves the stored key
 * alone. EncryptDictionary writes O, U and the permissions, from which a reader that has a
 * password can rebuild the same key.
 */
#include "export/pdf/vlxPDFSecurity.h"

#include "core/vlxCrypto.h"
#include "core/vlxMD5.h"

namespace velmora {

namespace {

const std::uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                   0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                   0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

QByteArray MD5(const QByteArray& Bytes)
{
  std::uint8_t digest[16];
  vlxMD5OfBuffer(Bytes.constData(), std::size_t(Bytes.size()), digest);
  return QByteArray(reinterpret_cast<const char*>(digest), 16);
}

QByteArray XorKey(const QByteArray& Key, int i)
{
  // Changing the copy leaves the caller's key as it was for the next round. With i = 0 nothing
  // changes, so the first round uses the plain key.
  QByteArray k = Key;
  for (auto& c : k)
    c = char(std::uint8_t(c) ^ std::uint8_t(i));
  return k;
}

// Revision 3 runs RC4 twenty times, the key XOR-ed with 0 to 19.
QByteArray RC4Rounds(const QByteArray& Key, QByteArray x)
{
  for (int i = 0; i < 20; ++i)
    x = TvlxPDFSecurity::RC4(XorKey(Key, i), x);
  return x;
}

}  // namespace

QByteArray TvlxPDFSecurity::PadPassword(const QByteArray& Password)
{
  QByteArray p = Password.left(32);
  // A password of 5 bytes takes the first 27 padding bytes, one of 32 or more takes none.
  p.append(reinterpret_cast<const char*>(kPadding), 32 - p.size());
  return p;
}

QByteArray TvlxPDFSecurity::RC4(const QByteArray& Key, const QByteArray& Bytes)
{
  QByteArray out = Bytes;
  if (out.isEmpty()) return out;
  TCryptoRC4 rc4;
  rc4.Init(Key.constData(), int(Key.size()));
  rc4.Encrypt(out.data(), out.size());
  return out;
}

TvlxPDFSecurity::TvlxPDFSecurity(const QByteArray& UserPassword, const QByteArray& OwnerPassword,
                                 int Permissions, const QByteArray& FileID)
    : FP(Permissions)
{
  const QByteArray user = PadPassword(UserPassword);
  const QByteArray owner = PadPassword(OwnerPassword.isEmpty() ? UserPassword : OwnerPassword);

  // O: the padded user password under a key from the owner password.
  QByteArray h = MD5(owner);
  for (int i = 0; i < 50; ++i)
    h = MD5(h);
  FO = RC4Rounds(h, user);

  // The document key.
  QByteArray seed = user + FO;
  const auto p = std::uint32_t(Permissions);
  // Lowest byte first on any machine: -44 is 0xFFFFFFD4 and adds D4 FF FF FF.
  for (int i = 0; i < 4; ++i)
    seed.append(char(p >> (8 * i) & 0xFF));
  seed.append(FileID);
  h = MD5(seed);
  for (int i = 0; i < 50; ++i)
    h = MD5(h);
  FKey = h;

  // U: the digest of the padding and the identifier, then 16 zero bytes.
  QByteArray x = MD5(QByteArray(reinterpret_cast<const char*>(kPadding), 32) + FileID);
  FU = RC4Rounds(FKey, x) + QByteArray(16, '\0');
}

QByteArray TvlxPDFSecurity::Crypt(const QByteArray& Bytes, int Number) const
{
  // Three bytes of the number, low byte first, then two for generation 0: object 258 adds 02 01 00
  // 00 00.
  QByteArray seed = FKey;
  seed.append(char(Number & 0xFF));
  seed.append(char(Number >> 8 & 0xFF));
  seed.append(char(Number >> 16 & 0xFF));
  seed.append(2, '\0');
  return RC4(MD5(seed), Bytes);
}

QByteArray TvlxPDFSecurity::EscapeString(const QByteArray& Bytes)
{
  QByteArray out;
  out.reserve(Bytes.size() + Bytes.size() / 8);
  for (char c : Bytes) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      // A reader takes a bare CR in a literal string as LF, which would corrupt encrypted bytes.
      case '\r':
        out += "\\r";
        break;
      case '(':
        out += "\\(";
        break;
      case ')':
        out += "\\)";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

QByteArray TvlxPDFSecurity::EncryptDictionary() const
{
  QByteArray d = "/Encrypt <<\r\n/Filter /Standard\r\n/V 2\r\n/R 3\r\n/Length 128\r\n";
  d += "/P " + QByteArray::number(FP) + "\r\n";
  d += "/O (" + EscapeString(FO) + ")\r\n";
  d += "/U (" + EscapeString(FU) + ")\r\n";
  d += ">>\r\n";
  return d;
}

}  // namespace velmora
