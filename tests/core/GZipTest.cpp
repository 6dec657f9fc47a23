#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "core/vlxChecksum.h"
#include "core/vlxGZip.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

namespace {

// Text-like data that compresses, with some noise so levels differ.
QByteArray sample(qsizetype n)
{
  QRandomGenerator gen(11);
  QByteArray data;
  data.reserve(n);
  while (data.size() < n)
    data += gen.bounded(8) ? QByteArray("<memo l=\"12\" t=\"34\"/>") : QByteArray::number(gen.generate());
  data.truncate(n);
  return data;
}

QByteArray compress(const QByteArray& data, TvlxCompressionLevel level)
{
  TBytesStream source(data);
  source.SetPosition(source.Size());  // the whole source is taken from its first byte
  TMemoryStream dest;
  vlxZlibCompressStream(source, dest, level);
  return dest.Bytes();
}

QByteArray pythonInflate(const QByteArray& zlibData)
{
  const auto r = runTool(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import sys, zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))")},
      zlibData);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  return r.out;
}

QByteArray bigEndian(std::uint32_t v)
{
  const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return QByteArray(b, 4);
}

QByteArray littleEndian(std::uint32_t v)
{
  const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  return QByteArray(b, 4);
}

// A gzip member as the library's image strips are stored: the raw deflate
// data (made by python's zlib), the Adler-32 in MTIME, the name "1".
QByteArray stripMember(const QByteArray& data, std::uint32_t mtime, bool withName = true)
{
  const auto r =
      runTool(QStringLiteral("python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import sys, zlib; c = zlib.compressobj(9, zlib.DEFLATED, -15); "
                              "sys.stdout.buffer.write(c.compress(sys.stdin.buffer.read()) + c.flush())")},
              data);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  QByteArray member("\x1f\x8b\x08", 3);
  member += char(withName ? 0x08 : 0x00);
  member += bigEndian(mtime);
  member += QByteArray("\x02\x00", 2);
  if (withName) member += QByteArray("1", 2);  // with its zero byte
  member += r.out;
  member += littleEndian(vlxCRC32(data.constData(), size_t(data.size())));
  member += littleEndian(std::uint32_t(data.size()));
  return member;
}

}  // namespace

TEST(GZip, EveryLevelInflatesWithPythonZlib)
{
  const QByteArray data = sample(300000);
  struct Case {
    TvlxCompressionLevel level;
    QByteArray header;
  } cases[] = {
      {TvlxCompressionLevel::clNone, QByteArray("\x78\x01")},
      {TvlxCompressionLevel::clFastest, QByteArray("\x78\x01")},
      {TvlxCompressionLevel::clDefault, QByteArray("\x78\x9c")},
      {TvlxCompressionLevel::clMax, QByteArray("\x78\xda")},
  };
  QList<qsizetype> sizes;
  for (const Case& c : cases) {
    const QByteArray packed = compress(data, c.level);
    EXPECT_EQ(packed.left(2).toHex(), c.header.toHex());
    EXPECT_EQ(packed.right(4), bigEndian(vlxAdler32(data.constData(), size_t(data.size()))));
    EXPECT_EQ(pythonInflate(packed), data);
    sizes.append(packed.size());
  }
  EXPECT_GT(sizes[0], data.size());  // stored blocks
  EXPECT_LT(sizes[3], sizes[0] / 4);
  EXPECT_EQ(pythonInflate(compress(QByteArray(), TvlxCompressionLevel::clNone)), QByteArray());
}

TEST(GZip, CompressionStreamCountsInputAndRejectsReading)
{
  TMemoryStream dest;
  {
    TvlxCompressionStream z(TvlxCompressionLevel::clDefault, dest);
    z.WriteBytes("hello ");
    z.WriteBytes("world");
    EXPECT_EQ(z.Position(), 11);
    char c;
    EXPECT_THROW(z.Read(&c, 1), EZCompressionError);
  }  // released unfinished: the destructor completes the stream
  EXPECT_EQ(pythonInflate(dest.Bytes()), QByteArray("hello world"));
}

TEST(GZip, UnpacksMembersWhoseMtimeIsTheAdler32)
{
  for (qsizetype n : {0, 1, 19254, 200000}) {
    const QByteArray data = sample(n);
    TBytesStream source(stripMember(data, vlxAdler32(data.constData(), size_t(data.size()))));
    TMemoryStream dest;
    EXPECT_EQ(vlxUnpackGzipStream(source, dest), QStringLiteral("1"));
    EXPECT_EQ(dest.Bytes(), data) << n;
  }
  const QByteArray data = sample(1000);
  TBytesStream unnamed(stripMember(data, vlxAdler32(data.constData(), size_t(data.size())), false));
  TMemoryStream dest;
  EXPECT_EQ(vlxUnpackGzipStream(unnamed, dest), QString());
  EXPECT_EQ(dest.Bytes(), data);
}

TEST(GZip, RejectsTimeStampsAndDamage)
{
  const QByteArray data = sample(5000);
  const std::uint32_t adler = vlxAdler32(data.constData(), size_t(data.size()));
  const auto fails = [](const QByteArray& member) {
    TBytesStream source(member);
    TMemoryStream dest;
    try {
      vlxUnpackGzipStream(source, dest);
    } catch (const EZDecompressionError&) {
      return true;
    } catch (const EReadError&) {
      return true;
    }
    return false;
  };
  // An ordinary gzip file: its MTIME is a time stamp, its CRC-32 is right.
  const auto gz = runTool(
      QStringLiteral("python3"),
      {QStringLiteral("-c"), QStringLiteral("import sys, gzip; sys.stdout.buffer.write("
                                            "gzip.compress(sys.stdin.buffer.read(), mtime=1700000000))")},
      data);
  ASSERT_EQ(gz.exitCode, 0);
  EXPECT_TRUE(fails(gz.out));
  EXPECT_TRUE(fails(stripMember(data, adler ^ 1)));

  const QByteArray good = stripMember(data, adler);
  QByteArray flipped = good;
  flipped[20] = char(flipped[20] ^ 0x55);
  EXPECT_TRUE(fails(flipped));
  EXPECT_TRUE(fails(good.left(good.size() / 2)));
  EXPECT_TRUE(fails(good.left(12)));
  EXPECT_TRUE(fails(QByteArray("\x1f\x8b", 2)));
}
