/*
 * Checks the digests, RC4, AES and the multiply-with-carry generator against answers obtained
 * elsewhere: published vectors, the openssl command line tool, and reference computations written
 * out in the tests. Digests go through one helper that looks the algorithm up by name and returns
 * hex. For openssl, the same seeded bytes are given to the tool and to the code under test and the
 * outputs are compared. Those comparisons are skipped when the tool is missing, so the fixed
 * vectors are the part that runs everywhere.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "core/vlxAES.h"
#include "core/vlxCrypto.h"
#include "core/vlxMD5.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// Creates an object only to learn the digest size, then lets the static Hash do the work into a
// buffer of exactly that size. An unknown name fails the test and returns an empty array instead
// of dereferencing null.
QByteArray digestOf(const char* name, const QByteArray& data)
{
  const std::unique_ptr<TCryptoHash> hash = TCryptoHash::Create(QString::fromLatin1(name));
  EXPECT_TRUE(hash) << name;
  if (!hash) return {};
  QByteArray out(hash->DigestSize(), '\0');
  TCryptoHash::Hash(QString::fromLatin1(name), out.data(), int(out.size()), data);
  return out.toHex();
}

// Deterministic pseudo-random bytes for the comparisons with openssl.
QByteArray randomBytes(int size, quint32 seed)
{
  QByteArray data(size, '\0');
  // The same size and seed give the same bytes on every call, so a failure can be repeated and two
  // separate calls can stand for one message.
  QRandomGenerator gen(seed);
  for (char& c : data)
    c = char(gen.bounded(256));
  return data;
}

// Runs `openssl` with the legacy provider loaded beside the default one
// (Whirlpool and RC4 live there).
test::ToolResult openssl(QStringList args, const QByteArray& input)
{
  // Once a provider is named, openssl no longer loads the default one by itself, so both must be
  // listed or the ordinary algorithms would be gone.
  args << QStringLiteral("-provider") << QStringLiteral("legacy") << QStringLiteral("-provider")
       << QStringLiteral("default");
  return test::runTool(QStringLiteral("openssl"), args, input);
}

}  // namespace

// RFC 1321 A.5, FIPS 180 (SHA-1 examples) and the ISO/IEC 10118-3 Whirlpool
// examples.
TEST(Crypto, PublishedDigestVectors)
{
  // A million bytes are exactly 15625 blocks of 64, so the padding falls into a block of its own
  // after a long run.
  const QByteArray million(1000000, 'a');
  struct Case {
    const char* name;
    QByteArray data;
    const char* digest;
  } cases[] = {
      {"MD5", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"MD5", "a", "0cc175b9c0f1b6a831c399e269772661"},
      {"MD5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"MD5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"MD5", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"MD5", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"MD5", QByteArray("1234567890").repeated(8), "57edf4a22be3c955ac49da2e2107b67a"},
      {"SHA1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"SHA1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"SHA1", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"SHA1", million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"Whirlpool", "",
       "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a73e83be698b288febcf88e3e03c4f0757"
       "ea8964e59b63d93708b138cc42a66eb3"},
      {"Whirlpool", "a",
       "8aca2602792aec6f11a67206531fb7d7f0dff59413145e6973c45001d0087b42d11bc645413aeff63a42391a39145a59"
       "1a92200d560195e53b478584fdae231a"},
      {"Whirlpool", "abc",
       "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c7181eebdb6c57e277d0e34957114cbd6"
       "c797fc9d95d8b582d225292076d4eef5"},
      {"Whirlpool", "message digest",
       "378c84a4126e2dc6e56dcc7458377aac838d00032230f53ce1f5700c0ffb4d3b8421557659ef55c106b4b52ac5a4aaa6"
       "92ed920052838f3362e86dbd37a8903e"},
  };
  // The failure message shows at most 20 bytes of the input, which keeps the million-byte case
  // readable.
  for (const Case& c : cases)
    EXPECT_EQ(digestOf(c.name, c.data), QByteArray(c.digest))
        << c.name << " of " << c.data.left(20).constData();
}

// Padding at the block edges, pieces of every size, and random data of many
// lengths against openssl dgst (one openssl run per algorithm and length).
TEST(Crypto, DigestsMatchOpenssl)
{
  if (!test::haveTool(QStringLiteral("openssl"))) GTEST_SKIP() << "openssl missing";
  const struct {
    const char* name;
    const char* option;
  } algorithms[] = {{"MD5", "-md5"}, {"SHA1", "-sha1"}, {"Whirlpool", "-whirlpool"}};
  // MD5 and SHA-1 append one byte and an 8-byte length: 55 + 1 + 8 = 64 just fits one block, while
  // 56 needs a second. 119 and 120 are the same edge one block later, and 63 to 65 surround the
  // block size itself.
  const int lengths[] = {1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 70001};
  for (const auto& a : algorithms) {
    for (const int length : lengths) {
      const QByteArray data = randomBytes(length, quint32(length));
      const test::ToolResult r =
          openssl({QStringLiteral("dgst"), QString::fromLatin1(a.option), QStringLiteral("-r")}, data);
      ASSERT_EQ(r.exitCode, 0) << r.err.constData();
      // With -r the tool prints the digest first and then a space, so everything before the first
      // space is the hex text.
      EXPECT_EQ(digestOf(a.name, data), r.out.left(r.out.indexOf(' '))) << a.name << " " << length;
    }
  }
}

TEST(Crypto, PiecewisePushEqualsOnePush)
{
  const QByteArray data = randomBytes(1000, 7);
  for (const char* name : {"MD5", "SHA1", "Whirlpool", "Jenkins"}) {
    const QByteArray whole = digestOf(name, data);
    // Pieces of 63 never line up with the 64-byte block, so the internal buffer is carried over
    // between calls; pieces of 64 fill it exactly. The last piece is shorter in both cases: 1000
    // leaves 55 or 40 bytes.
    for (const int piece : {1, 63, 64}) {
      const std::unique_ptr<TCryptoHash> hash = TCryptoHash::Create(QString::fromLatin1(name));
      for (int at = 0; at < data.size(); at += piece) {
        const QByteArray part = data.mid(at, piece);
        // Single bytes go through the overload that takes a value, so that path is covered as
        // well.
        if (piece == 1)
          hash->Push(std::uint8_t(part[0]));
        else
          hash->Push(part.constData(), part.size());
      }
      QByteArray out(hash->DigestSize(), '\0');
      hash->GetDigest(out.data(), int(out.size()));
      EXPECT_EQ(out.toHex(), whole) << name << " in pieces of " << piece;
    }
    // A reset object starts over; a stream is hashed from its start.
    const std::unique_ptr<TCryptoHash> hash = TCryptoHash::Create(QString::fromLatin1(name));
    hash->Push("junk", 4);
    hash->Reset();
    TMemoryStream stream;
    stream.WriteBytes(data);
    // After WriteBytes the stream stands at its end. Push has to go back to the start by itself,
    // or it would hash nothing.
    hash->Push(stream);
    QByteArray out(hash->DigestSize(), '\0');
    hash->GetDigest(out.data(), int(out.size()));
    EXPECT_EQ(out.toHex(), whole) << name << " from a stream";
    EXPECT_EQ(hash->ChunkSize(), 64);
  }
}

TEST(Crypto, NamesSizesAndErrors)
{
  // Names are case-sensitive. Create answers an unknown one with null, while the static Hash below
  // raises.
  EXPECT_EQ(TCryptoHash::Create(QStringLiteral("md5")), nullptr);
  std::uint8_t digest[64];
  try {
    TCryptoHash::Hash(QStringLiteral("md5"), digest, 16, "abc", 3);
    ADD_FAILURE() << "no exception";
  } catch (const ECryptoHashUnknown& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Hash function md5 is unknown"));
    EXPECT_TRUE(e.InheritsFrom(QStringLiteral("ECryptoHash")));
  }
  const struct {
    const char* name;
    int size;
  } sizes[] = {{"MD5", 16}, {"SHA1", 20}, {"Whirlpool", 64}, {"Jenkins", 4}};
  for (const auto& s : sizes) {
    const std::unique_ptr<TCryptoHash> hash = TCryptoHash::Create(QString::fromLatin1(s.name));
    EXPECT_EQ(hash->DigestSize(), s.size) << s.name;
    // Asking for one byte more than the digest holds must fail before anything is written: for
    // Whirlpool that is 65 bytes, and the buffer has 64.
    EXPECT_THROW(hash->GetDigest(digest, s.size + 1), EAssertionFailed) << s.name;
  }
}

// The one-at-a-time hash over the padded message: independent computation of
// the same definition, and the in-memory MD5 shares its transform.
TEST(Crypto, JenkinsOverThePaddedMessage)
{
  // Pads as the class must: a 0x80 byte, zeros up to 32 modulo 64, then a 32-byte length field. 31
  // bytes become 32 and fit one block; 32 bytes become 33, are filled to 96 and end at 128.
  auto reference = [](const QByteArray& data) {
    QByteArray padded = data;
    padded.append(char(0x80));
    while (padded.size() % 64 != 32)
      padded.append('\0');
    QByteArray field(32, '\0');
    const quint64 bits = quint64(data.size()) * 8;
    // The bit count is stored low byte first in the first 8 bytes of the field, the rest staying
    // zero. 100 bytes are 800 bits, 0x320, stored as 20 03.
    for (int i = 0; i < 8; ++i)
      field[i] = char(bits >> (8 * i));
    padded += field;
    quint32 h = 0;
    for (const char c : padded) {
      h += quint8(c);
      h += h << 10;
      h ^= h >> 6;
    }
    // The closing mix runs once after the last byte, not per block.
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    QByteArray out(4, '\0');
    // The 4-byte digest is written low byte first, whatever the byte order of the machine.
    for (int i = 0; i < 4; ++i)
      out[i] = char(h >> (8 * i));
    return out.toHex();
  };
  // 31 and 32 lie on either side of the point where padding needs a further block, and 0 hashes
  // padding alone.
  for (const int length : {0, 1, 31, 32, 64, 100})
    EXPECT_EQ(digestOf("Jenkins", randomBytes(length, 3)), reference(randomBytes(length, 3))) << length;

  std::uint8_t md5[16];
  vlxMD5OfBuffer("abc", 3, md5);
  // The buffer function and the named hash class are separate entry points and must agree.
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(md5), 16).toHex(), digestOf("MD5", "abc"));
}

// RFC 6229: key streams at several offsets for a 40-bit and a 128-bit key.
TEST(Crypto, Rc4KeyStreams)
{
  struct Case {
    QByteArray key;
    int offset;
    const char* stream;
  } cases[] = {
      {QByteArray::fromHex("0102030405"), 0, "b2396305f03dc027ccc3524a0a1118a8"},
      {QByteArray::fromHex("0102030405"), 16, "6982944f18fc82d589c403a47a0d0919"},
      {QByteArray::fromHex("0102030405"), 240, "28cb1132c96ce286421dcaadb8b69eae"},
      {QByteArray::fromHex("0102030405"), 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
      {QByteArray::fromHex("0102030405"), 4096, "ff25b58995996707e51fbdf08b34d875"},
      {QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10"), 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
  };
  for (const Case& c : cases) {
    TCryptoRC4 rc4;
    rc4.Init(c.key.constData(), int(c.key.size()));
    // A null pointer with a length moves the cipher state on without touching memory. An offset of
    // 0 is allowed and skips nothing.
    rc4.Encrypt(nullptr, c.offset);  // skips the key stream
    // RC4 XORs the key stream into the data, so encrypting zeros leaves the key stream itself to
    // compare.
    QByteArray block(16, '\0');
    rc4.Encrypt(block.data(), block.size());
    EXPECT_EQ(block.toHex(), QByteArray(c.stream)) << c.offset;
  }
  // Skipping with no data equals encrypting dummy bytes.
  const QByteArray key("secret");
  const QByteArray data = randomBytes(100, 9);
  TCryptoRC4 skip, dummy;
  skip.Init(key.constData(), int(key.size()));
  dummy.Init(key.constData(), int(key.size()));
  skip.Encrypt(nullptr, 1024);
  QByteArray filler(1024, 'x');
  // The encrypted filler is thrown away; what matters is that both ciphers have now used up 1024
  // bytes of key stream.
  dummy.Encrypt(filler.data(), filler.size());
  QByteArray a = data, b = data;
  skip.Encrypt(a.data(), a.size());
  dummy.Encrypt(b.data(), b.size());
  EXPECT_EQ(a, b);
  // RC4 has no meaning for an empty key, so Init rejects it.
  EXPECT_THROW(skip.Init("", 0), Exception);
}

TEST(Crypto, Rc4MatchesOpensslOnRandomData)
{
  if (!test::haveTool(QStringLiteral("openssl"))) GTEST_SKIP() << "openssl missing";
  const QByteArray key = randomBytes(16, 11);
  const QByteArray data = randomBytes(5000, 12);
  const test::ToolResult r = openssl(
      {QStringLiteral("enc"), QStringLiteral("-rc4"), QStringLiteral("-K"), QString::fromLatin1(key.toHex())},
      data);
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  TCryptoRC4 rc4;
  rc4.Init(key.constData(), int(key.size()));
  QByteArray mine = data;
  rc4.Encrypt(mine.data(), mine.size());
  EXPECT_EQ(mine.toHex(), r.out.toHex());
}

// FIPS-197 appendix C, and random blocks against openssl's ECB without padding.
TEST(Crypto, AesBlocks)
{
  const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
  const struct {
    const char* key;
    const char* cipher;
  } cases[] = {
      {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  for (const auto& c : cases) {
    const TCryptoAES aes(QByteArray::fromHex(c.key));
    // The hex text has two characters per byte, so dividing its length by 8 gives the 32-bit words
    // of the key: 4, 6 or 8, and thus 10, 12 or 14 rounds.
    EXPECT_EQ(aes.Rounds(), 6 + int(std::strlen(c.key)) / 8);
    QByteArray block(16, '\0');
    // The destination comes first and the source second, here and in Decrypt.
    aes.Encrypt(block.data(), plain.constData());
    EXPECT_EQ(block.toHex(), QByteArray(c.cipher));
    aes.Decrypt(block.data(), block.constData());  // in place
    EXPECT_EQ(block, plain);
  }
  try {
    // 20 bytes are 160 bits, the number that appears in the message; only 16, 24 and 32 bytes are
    // accepted in this test.
    TCryptoAES aes(QByteArray(20, 'k'));
    ADD_FAILURE() << "no exception";
  } catch (const ECryptoAESInvalidKeyLength& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("AES-160 is undefined"));
    EXPECT_TRUE(e.InheritsFrom(QStringLiteral("ECryptoAESException")));
  }
  // The braces make this an expression. With round brackets the statement would be read as a
  // declaration and construct nothing.
  EXPECT_THROW(TCryptoAES{QByteArray()}, ECryptoAESInvalidKeyLength);

  // Placed after the published vectors, so those have been checked even when the tool is missing.
  if (!test::haveTool(QStringLiteral("openssl"))) GTEST_SKIP() << "openssl missing";
  for (const int bytes : {16, 24, 32}) {
    const QByteArray key = randomBytes(bytes, quint32(bytes));
    const QByteArray data = randomBytes(16 * 64, quint32(bytes + 1));
    // Without -nopad openssl would append a whole padding block, and its output would be 16 bytes
    // longer than the 1024 compared here.
    const test::ToolResult r =
        openssl({QStringLiteral("enc"), QStringLiteral("-aes-%1-ecb").arg(bytes * 8),
                 QStringLiteral("-nopad"), QStringLiteral("-K"), QString::fromLatin1(key.toHex())},
                data);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const TCryptoAES aes(key);
    QByteArray mine = data;
    // ECB treats every block on its own, so one call per 16 bytes gives the tool's result. Each
    // block is encrypted in place.
    for (int at = 0; at < mine.size(); at += 16)
      aes.Encrypt(mine.data() + at, mine.constData() + at);
    EXPECT_EQ(mine.toHex(), r.out.toHex()) << bytes;
    for (int at = 0; at < mine.size(); at += 16)
      aes.Decrypt(mine.data() + at, mine.constData() + at);
    EXPECT_EQ(mine, data);
  }
}

// The multiply-with-carry step, checked against the definition in 64 bits;
// system-seeded generators differ.
TEST(Crypto, MultiplyWithCarryGenerator)
{
  TCryptoCMWC gen(vlxCMWCMultiplier, 4, {1, 2, 3, 4});
  std::uint64_t seed[4] = {1, 2, 3, 4}, carry = 0;
  for (int n = 0; n < 20; ++n) {
    // The reference keeps four words and a carry. Each step takes one word in turn, stores the low
    // 32 bits of the product plus carry back into it and returns them, and carries the high 32
    // bits on. Step 0 uses the seed 1 with no carry; step 4 returns to that slot and uses what
    // step 0 stored.
    const std::uint64_t t = std::uint64_t(vlxCMWCMultiplier) * seed[n % 4] + carry;
    seed[n % 4] = t & 0xffffffffu;
    carry = t >> 32;
    EXPECT_EQ(gen.Next(), std::uint32_t(t)) << n;
  }
  // Without a seed list each generator seeds itself. Eight outputs of 32 bits are compared, so
  // equal sequences by chance are not a practical concern.
  TCryptoCMWC a(vlxCMWCMultiplier, vlxCMWCLag), b(vlxCMWCMultiplier, vlxCMWCLag);
  std::vector<std::uint32_t> va, vb;
  for (int i = 0; i < 8; ++i) {
    va.push_back(a.Next());
    vb.push_back(b.Next());
  }
  EXPECT_NE(va, vb);
}
