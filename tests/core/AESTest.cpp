/*
 * Checks the AES functions against published vectors, their result codes and key-text rules, and
 * the openssl tool. The low-level tests first prepare a TvlxRijndaelKey for one direction with
 * vlxRijndaelMakeKey, then pass it with an IV in a TvlxRijndaelCipher to the CBC calls, which take
 * and return lengths in bits. The text tests start from vlxPasswordKeyText and hand the resulting
 * hex text to vlxAESEncryptText and vlxAESDecryptText.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/vlxAES.h"
#include "platform/base/Exceptions.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

QByteArray hex(const char* text)
{
  return QByteArray::fromHex(text);
}

// Runs one 16-byte block in the given direction and returns the result. It uses EXPECT, since
// gtest's ASSERT macros can't be used in a function that returns a value; after a failed step the
// caller still compares whatever out holds.
QByteArray ecbOneBlock(int bits, const char* keyHex, const QByteArray& block, int direction)
{
  TvlxRijndaelKey key;
  EXPECT_EQ(vlxRijndaelMakeKey(&key, direction, bits, QString::fromLatin1(keyHex)), vlxRijndaelOK);
  QByteArray out(16, '\0');
  const TvlxRijndaelCipher cipher;  // zero IV: one CBC block is one ECB block
  const auto* in = reinterpret_cast<const std::uint8_t*>(block.constData());
  auto* o = reinterpret_cast<std::uint8_t*>(out.data());
  const auto done = direction == vlxRijndaelDirEncrypt ? vlxRijndaelEncryptCBC(cipher, key, in, 128, o)
                                                       : vlxRijndaelDecryptCBC(cipher, key, in, 128, o);
  EXPECT_EQ(done, 128);
  return out;
}

}  // namespace

// FIPS-197 appendix C: the example vectors for the three key lengths.
TEST(AES, Fips197KnownAnswers)
{
  const QByteArray plain = hex("00112233445566778899aabbccddeeff");
  struct Case {
    int bits;
    const char* key;
    const char* cipher;
  } cases[] = {
      {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {192, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ecbOneBlock(c.bits, c.key, plain, vlxRijndaelDirEncrypt).toHex(), QByteArray(c.cipher))
        << c.bits;
    EXPECT_EQ(ecbOneBlock(c.bits, c.key, hex(c.cipher), vlxRijndaelDirDecrypt), plain) << c.bits;
  }
}

// NIST SP 800-38A F.2.1 / F.2.2: CBC-AES128 over four blocks, in place.
TEST(AES, Sp80038aCbcVectors)
{
  const QString keyText = QStringLiteral("2B7E151628AED2A6ABF7158809CF4F3C");
  const QByteArray plain =
      hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const QByteArray cipherText =
      hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
          "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
  TvlxRijndaelCipher cipher;
  for (int i = 0; i < 16; ++i)
    cipher.IV[i] = std::uint8_t(i);

  TvlxRijndaelKey enc, dec;
  ASSERT_EQ(vlxRijndaelMakeKey(&enc, vlxRijndaelDirEncrypt, 128, keyText), vlxRijndaelOK);
  // The same key in lower case must fit data encrypted under the upper-case text, so the case of
  // the digits carries no meaning.
  ASSERT_EQ(vlxRijndaelMakeKey(&dec, vlxRijndaelDirDecrypt, 128, keyText.toLower()), vlxRijndaelOK);
  QByteArray data = plain;
  auto* p = reinterpret_cast<std::uint8_t*>(data.data());
  // 512 bits are the four 16-byte blocks, and input and output are the same buffer, so each cipher
  // block must be chained without relying on plain text already overwritten.
  EXPECT_EQ(vlxRijndaelEncryptCBC(cipher, enc, p, 512, p), 512);
  EXPECT_EQ(data, cipherText);
  // A key prepared for the other direction processes nothing.
  EXPECT_EQ(vlxRijndaelEncryptCBC(cipher, dec, p, 512, p), 0);
  // This only gives back the plain text if the refused call left the buffer alone and cipher.IV
  // still holds 00 to 0f after the encryption.
  EXPECT_EQ(vlxRijndaelDecryptCBC(cipher, dec, p, 512, p), 512);
  EXPECT_EQ(data, plain);
}

TEST(AES, MakeKeyResultCodes)
{
  TvlxRijndaelKey key;
  const QString k128 = QStringLiteral("000102030405060708090a0b0c0d0e0f");
  EXPECT_EQ(vlxRijndaelMakeKey(nullptr, 0, 128, k128), vlxRijndaelNoKey);
  EXPECT_EQ(vlxRijndaelMakeKey(&key, 2, 128, k128), vlxRijndaelBadDirection);
  EXPECT_EQ(vlxRijndaelMakeKey(&key, 0, 160, k128), vlxRijndaelBadKeyMaterial);
  // The digit pair after 09 starts with the letter O, not a zero, so a single bad digit inside the
  // first 32 refuses the key.
  EXPECT_EQ(vlxRijndaelMakeKey(&key, 0, 128, QStringLiteral("00010203040506070809OA0b0c0d0e0f")),
            vlxRijndaelBadKeyMaterial);
  // 30 digits are two short of the 128 / 4 = 32 needed; the low-level call doesn't pad.
  EXPECT_EQ(vlxRijndaelMakeKey(&key, 0, 128, k128.left(30)), vlxRijndaelBadKeyMaterial);
  // Only the first KeyLength / 4 digits count.
  EXPECT_EQ(vlxRijndaelMakeKey(&key, 1, 128, k128 + QStringLiteral("zz")), vlxRijndaelOK);
}

TEST(AES, KeyTexts)
{
  EXPECT_EQ(vlxNormalizeHexKey(QStringLiteral("abc"), 128),
            QStringLiteral("ABC00000000000000000000000000000"));
  // Reading stops at the first character that is no hex digit: 12 is kept, and 456 after the x is
  // lost, not moved up.
  EXPECT_EQ(vlxNormalizeHexKey(QStringLiteral("12x456"), 128),
            QStringLiteral("12000000000000000000000000000000"));
  EXPECT_EQ(vlxNormalizeHexKey(QString(), 128), QString(32, QLatin1Char('0')));
  // Each byte becomes two digits, p as 70 and w as 77, and zeros fill up to 32.
  EXPECT_EQ(vlxPasswordKeyText("pw"), QStringLiteral("70770000000000000000000000000000"));
  EXPECT_EQ(vlxPasswordKeyText(""), QString(32, QLatin1Char('0')));
  // Only the first 16 bytes of a password count.
  EXPECT_EQ(vlxPasswordKeyText("0123456789abcdefXYZ"), vlxPasswordKeyText("0123456789abcdef"));
  EXPECT_EQ(vlxPasswordKeyText("0123456789abcdef"), QStringLiteral("30313233343536373839616263646566"));
}

TEST(AES, TextFunctionsPadWithBlanksAndCheckLengths)
{
  const QString key = vlxPasswordKeyText("secret");
  const QByteArray plain(20, 'x');
  const QByteArray cipher = vlxAESEncryptText(plain, key);
  EXPECT_EQ(cipher.size(), 32);
  // Decryption leaves the 12 blanks in place, so a caller has to know the real length or trim.
  EXPECT_EQ(vlxAESDecryptText(cipher, key), plain + QByteArray(12, ' '));
  // A length that is already a multiple of 16 gets no extra block.
  EXPECT_EQ(vlxAESEncryptText(QByteArray(32, 'y'), key).size(), 32);

  // Returns an empty string when nothing is thrown, so a missing exception fails the comparison.
  const auto message = [&](const QByteArray& data) {
    try {
      vlxAESDecryptText(data, key);
    } catch (const Exception& e) {
      return e.Message();
    }
    return QString();
  };
  EXPECT_EQ(message(QByteArray()), QStringLiteral("Wrong message length."));
  EXPECT_EQ(message(cipher.left(31)), QStringLiteral("Wrong message length."));
}

// The same bytes as openssl's AES-128-CBC with a zero IV and no padding, when
// the tool is there.
TEST(AES, AgreesWithOpensslWhenInstalled)
{
  if (!velmora::test::haveTool(QStringLiteral("openssl"))) GTEST_SKIP() << "openssl not installed";
  QByteArray plain;
  for (int i = 0; i < 1000; ++i)
    plain.append(char(i * 7 + 3));
  const QString key = vlxPasswordKeyText("p\xc3\xa4ssword");
  // 1000 bytes are 62 blocks and 8 bytes. With -nopad openssl needs whole blocks, so 8 blanks are
  // added here, the same padding vlxAESEncryptText applies itself.
  const auto result = velmora::test::runTool(
      QStringLiteral("openssl"),
      {QStringLiteral("enc"), QStringLiteral("-aes-128-cbc"), QStringLiteral("-nopad"), QStringLiteral("-K"),
       key, QStringLiteral("-iv"), QString(32, QLatin1Char('0'))},
      plain + QByteArray(8, ' '));
  ASSERT_EQ(result.exitCode, 0) << result.err.constData();
  EXPECT_EQ(vlxAESEncryptText(plain, key), result.out);
}
