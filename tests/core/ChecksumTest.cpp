/*
 * Checks the CRC-32, Adler-32 and MD5 functions against fixed values and against python3's zlib
 * and the md5sum tool. Seeded random bytes are piped to the tool and passed to the function, and
 * the two results are compared as numbers or hex text. The tests therefore need both programs to
 * be runnable.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "core/vlxChecksum.h"
#include "core/vlxMD5.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

namespace {

// A fixed seed yields the same bytes on each run, so a failing length can be reproduced.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
  QRandomGenerator gen(seed);
  QByteArray data(n, Qt::Uninitialized);
  for (qsizetype i = 0; i < n; ++i)
    data[i] = char(gen.generate() & 0xff);
  return data;
}

}  // namespace

TEST(Checksum, Crc32CheckValueAndContinuation)
{
  EXPECT_EQ(vlxCRC32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(vlxCRC32(nullptr, 0), 0u);
  // The checksum of "1234" is the start value for "56789", which gives the result for the whole
  // string.
  EXPECT_EQ(vlxCRC32("56789", 5, vlxCRC32("1234", 4)), 0xCBF43926u);
  EXPECT_EQ(vlxAdler32("Wikipedia", 9), 0x11E60398u);
  EXPECT_EQ(vlxAdler32(nullptr, 0), 1u);
}

TEST(Checksum, Crc32AndAdler32AgreeWithPythonZlib)
{
  // Lengths around the 8-byte stride and past Adler-32's reduction run.
  const QByteArray data = randomBytes(100003, 7);
  QString script = QStringLiteral("import sys, zlib\nd = sys.stdin.buffer.read()\n");
  const int lengths[] = {0, 1, 7, 8, 9, 15, 5552, 5553, 100003};
  // Each length adds one print line, so output line i belongs to lengths[i]. The single arg call
  // fills both %1 markers.
  for (int n : lengths)
    script += QStringLiteral("print(zlib.crc32(d[:%1]), zlib.adler32(d[:%1]))\n").arg(n);
  const auto result = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script}, data);
  ASSERT_EQ(result.exitCode, 0) << result.err.constData();
  const QList<QByteArray> lines = result.out.trimmed().split('\n');
  // Must stop the test on a mismatch, since the loop below indexes lines by position.
  ASSERT_EQ(lines.size(), int(std::size(lengths)));
  for (size_t i = 0; i < std::size(lengths); ++i) {
    const QList<QByteArray> fields = lines[int(i)].split(' ');
    EXPECT_EQ(vlxCRC32(data.constData(), size_t(lengths[i])), fields[0].toUInt()) << lengths[i];
    EXPECT_EQ(vlxAdler32(data.constData(), size_t(lengths[i])), fields[1].toUInt()) << lengths[i];
  }
}

TEST(MD5, AgreesWithMd5sumAcrossBlockBoundaries)
{
  // MD5 padding takes at least 9 bytes of a 64-byte block, so 55 bytes still fit one block and 56
  // need a second.
  for (qsizetype n : {0, 1, 55, 56, 63, 64, 65, 127, 128, 1000000}) {
    const QByteArray data = randomBytes(n, quint32(n) + 1);
    const auto result = runTool(QStringLiteral("md5sum"), {}, data);
    ASSERT_EQ(result.exitCode, 0);
    // md5sum prints a file name after the 32 hex digits, hence the cut.
    EXPECT_EQ(vlxMD5HexOfString(data), QString::fromLatin1(result.out.left(32))) << n;
  }
}

TEST(MD5, Rfc1321SuiteAndIncrementalUpdate)
{
  EXPECT_EQ(vlxMD5HexOfString(""), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_EQ(vlxMD5HexOfString("abc"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_EQ(
      vlxMD5HexOfString("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
      QStringLiteral("57edf4a22be3c955ac49da2e2107b67a"));

  // Feeding the same bytes in uneven pieces gives the same digest.
  const QByteArray data = randomBytes(1000, 3);
  TvlxMD5 md5;
  // The piece sizes run 1, 4, 13, 40, 24 and so on, staying within 1 to 97; min shortens the last
  // piece to what remains.
  for (qsizetype pos = 0, step = 1; pos < data.size(); pos += step, step = step * 3 % 97 + 1)
    md5.Update(data.constData() + pos, size_t(std::min(step, data.size() - pos)));
  md5.Finalize();
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(md5.Digest()), 16).toHex(),
            vlxMD5HexOfString(data).toLatin1());

  std::uint8_t digest[16];
  vlxMD5OfBuffer("abc", 3, digest);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(digest), 16).toHex(),
            "900150983cd24fb0d6963f7d28e17f72");
}
