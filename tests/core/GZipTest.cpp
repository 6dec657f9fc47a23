#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <cstring>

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

// Applies a python expression over `d` (bytes) to each input in one run.
QList<QByteArray> pythonMap(const QString& expression, const QList<QByteArray>& inputs)
{
  QByteArray framed;
  for (const QByteArray& input : inputs) {
    const quint64 n = quint64(input.size());
    framed.append(reinterpret_cast<const char*>(&n), 8);
    framed += input;
  }
  const QString script =
      QStringLiteral(
          "import sys, struct, zlib, gzip\n"
          "data = sys.stdin.buffer.read(); i = 0; out = []\n"
          "while i < len(data):\n"
          "    n = struct.unpack('<Q', data[i:i + 8])[0]; d = data[i + 8:i + 8 + n]; i += 8 + n\n"
          "    r = %1\n"
          "    out.append(struct.pack('<Q', len(r)) + r)\n"
          "sys.stdout.buffer.write(b''.join(out))\n")
          .arg(expression);
  const auto r = runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script}, framed);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  QList<QByteArray> results;
  for (qsizetype i = 0; i + 8 <= r.out.size();) {
    quint64 n;
    std::memcpy(&n, r.out.constData() + i, 8);
    results.append(r.out.mid(i + 8, qsizetype(n)));
    i += 8 + qsizetype(n);
  }
  EXPECT_EQ(results.size(), inputs.size());
  return results;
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

// Raw deflate data of each input, made by python's zlib.
QList<QByteArray> rawDeflate(const QList<QByteArray>& inputs)
{
  return pythonMap(
      QStringLiteral("(lambda c: c.compress(d) + c.flush())(zlib.compressobj(9, zlib.DEFLATED, -15))"),
      inputs);
}

// A gzip member as the library's image strips are stored: raw deflate data,
// the Adler-32 in MTIME, the name "1".
QByteArray stripMember(const QByteArray& data, const QByteArray& deflated, std::uint32_t mtime,
                       bool withName = true)
{
  QByteArray member("\x1f\x8b\x08", 3);
  member += char(withName ? 0x08 : 0x00);
  member += bigEndian(mtime);
  member += QByteArray("\x02\x00", 2);
  if (withName) member += QByteArray("1", 2);  // with its zero byte
  member += deflated;
  member += littleEndian(vlxCRC32(data.constData(), size_t(data.size())));
  member += littleEndian(std::uint32_t(data.size()));
  return member;
}

std::uint32_t adler(const QByteArray& data)
{
  return vlxAdler32(data.constData(), size_t(data.size()));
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
  QList<QByteArray> packed;
  for (const Case& c : cases) {
    packed.append(compress(data, c.level));
    EXPECT_EQ(packed.last().left(2).toHex(), c.header.toHex());
    EXPECT_EQ(packed.last().right(4), bigEndian(adler(data)));
  }
  packed.append(compress(QByteArray(), TvlxCompressionLevel::clNone));
  const QList<QByteArray> inflated = pythonMap(QStringLiteral("zlib.decompress(d)"), packed);
  ASSERT_EQ(inflated.size(), 5);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(inflated[i], data) << i;
  EXPECT_EQ(inflated[4], QByteArray());
  EXPECT_GT(packed[0].size(), data.size());  // stored blocks
  EXPECT_LT(packed[3].size(), packed[0].size() / 4);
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
  EXPECT_EQ(pythonMap(QStringLiteral("zlib.decompress(d)"), {dest.Bytes()}).value(0),
            QByteArray("hello world"));
}

TEST(GZip, UnpacksMembersWhoseMtimeIsTheAdler32)
{
  QList<QByteArray> datas;
  for (qsizetype n : {0, 1, 19254, 200000})
    datas.append(sample(n));
  const QList<QByteArray> deflated = rawDeflate(datas);
  ASSERT_EQ(deflated.size(), datas.size());
  for (int i = 0; i < datas.size(); ++i) {
    for (bool named : {true, false}) {
      TBytesStream source(stripMember(datas[i], deflated[i], adler(datas[i]), named));
      TMemoryStream dest;
      EXPECT_EQ(vlxUnpackGzipStream(source, dest), named ? QStringLiteral("1") : QString());
      EXPECT_EQ(dest.Bytes(), datas[i]) << datas[i].size();
    }
  }
}

TEST(GZip, RejectsTimeStampsAndDamage)
{
  const QByteArray data = sample(5000);
  const auto fails = [](const QByteArray& member) {
    TBytesStream source(member);
    TMemoryStream dest;
    try {
      vlxUnpackGzipStream(source, dest);
    } catch (const EZDecompressionError&) {
      return true;
    }
    return false;
  };
  // An ordinary gzip file: its MTIME is a time stamp, its CRC-32 is right.
  EXPECT_TRUE(fails(pythonMap(QStringLiteral("gzip.compress(d, mtime=1700000000)"), {data}).value(0)));

  const QByteArray good = stripMember(data, rawDeflate({data}).value(0), adler(data));
  QByteArray wrongAdler = good;
  wrongAdler[7] = char(wrongAdler[7] ^ 1);
  EXPECT_TRUE(fails(wrongAdler));
  QByteArray flipped = good;
  flipped[20] = char(flipped[20] ^ 0x55);
  EXPECT_TRUE(fails(flipped));
  EXPECT_TRUE(fails(good.left(good.size() / 2)));
  EXPECT_TRUE(fails(good.left(12)));
  EXPECT_TRUE(fails(QByteArray("\x1f\x8b", 2)));
  EXPECT_TRUE(fails(QByteArray("\x1f\x8b\x08\x08\0\0\0\0\x02\0unterminated name", 28)));
  EXPECT_TRUE(fails(QByteArray()));
  {
    TBytesStream source(good);
    TMemoryStream dest;
    EXPECT_EQ(vlxUnpackGzipStream(source, dest), QStringLiteral("1"));
    EXPECT_EQ(dest.Bytes(), data);
  }
}

namespace {

// A strip member of `size` zero bytes, packed by our own compressor (its
// zlib header and trailer removed leave the raw deflate data).
QByteArray zeroMember(qsizetype size)
{
  const QByteArray zeros(size, '\0');
  const QByteArray z = compress(zeros, TvlxCompressionLevel::clMax);
  return stripMember(zeros, z.mid(2, z.size() - 6), adler(zeros));
}

// Restores the process-wide unpack limits when a test ends.
struct LimitsGuard {
  TvlxUnpackLimits Saved = vlxUnpackLimits();
  ~LimitsGuard() { vlxSetUnpackLimits(Saved); }
};

}  // namespace

TEST(GZip, UnpackingIsBoundedBySizeAndRatio)
{
  LimitsGuard guard;
  // 64 MB of zeros pack into about 64 KB: far beyond the default ratio.
  {
    const QByteArray bomb = zeroMember(qsizetype(64) << 20);
    ASSERT_LT(bomb.size(), 100 * 1024);
    TBytesStream source(bomb);
    TMemoryStream dest;
    EXPECT_THROW(vlxUnpackGzipStream(source, dest), EZDecompressionError);
    EXPECT_LE(dest.Size(), qint64(16) << 20);  // stopped at the ratio floor
  }
  // Below the ratio floor the same kind of data unpacks.
  {
    TBytesStream source(zeroMember(qsizetype(4) << 20));
    TMemoryStream dest;
    vlxUnpackGzipStream(source, dest);
    EXPECT_EQ(dest.Size(), qint64(4) << 20);
  }
  // The size cap is a setting: ordinary data just above it is refused, at it unpacks.
  const QByteArray data = sample(300000);
  const QByteArray member = stripMember(data, rawDeflate({data}).value(0), adler(data));
  TvlxUnpackLimits limits;
  limits.MaxSize = data.size() - 1;
  vlxSetUnpackLimits(limits);
  {
    TBytesStream source(member);
    TMemoryStream dest;
    EXPECT_THROW(vlxUnpackGzipStream(source, dest), EZDecompressionError);
  }
  limits.MaxSize = data.size();
  vlxSetUnpackLimits(limits);
  {
    TBytesStream source(member);
    TMemoryStream dest;
    vlxUnpackGzipStream(source, dest);
    EXPECT_EQ(dest.Bytes(), data);
  }
}
