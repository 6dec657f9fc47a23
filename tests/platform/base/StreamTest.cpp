/*
 * Exercises the in-memory, file and string streams: seeking, short reads, resizing, copying, open
 * modes, error texts and encodings. A typical test performs one operation and then compares the
 * returned count, Size, Position and raw bytes, so that a wrong position isn't hidden by right
 * contents. File tests work in a QTemporaryDir, close the stream by ending its block, and then
 * read the result back through a plain QFile, independent of the classes under test. Errors are
 * checked by exception type, or by exact message where the wording matters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

QByteArray FileBytes(const QString& path)
{
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// ASSERT_TRUE needs a void function and leaves only this helper, so a failed open marks the test
// failed but the caller carries on. The QFile destructor flushes and closes, so the bytes are on
// disk on return.
void WriteFile(const QString& path, const QByteArray& bytes)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Catches E and classes derived from it; other exceptions pass through and fail the test. When
// nothing is thrown the placeholder text makes the comparison fail readably.
template <typename E>
QString MessageOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return QStringLiteral("<no exception>");
}

}  // namespace

TEST(StreamMemory, TwoCharacterTextIsFourBytes)
{
  TMemoryStream stream;
  // The count is in bytes: two UTF-16 units of two bytes, low byte first, with no terminator or
  // length prefix.
  EXPECT_EQ(stream.WriteUtf16(QStringLiteral("ab")), 4);
  EXPECT_EQ(stream.Size(), 4);
  EXPECT_EQ(stream.Position(), 4);
  EXPECT_EQ(stream.Bytes(), QByteArray("a\0b\0", 4));
  EXPECT_EQ(stream.ClassName(), QStringLiteral("TMemoryStream"));
  EXPECT_TRUE(stream.InheritsFrom(TStream::StaticClass()));
}

TEST(StreamMemory, SeekOriginsAndLimits)
{
  TBytesStream stream(QByteArray("0123456789"));
  EXPECT_EQ(stream.Position(), 0);
  // With ten bytes, -1 from the end is 9, then -4 from there is 5; the third call ignores the
  // current position.
  EXPECT_EQ(stream.Seek(-1, soEnd), 9);
  EXPECT_EQ(stream.Seek(-4, soCurrent), 5);
  EXPECT_EQ(stream.Seek(3, soBeginning), 3);
  // Before the start: an error, and the position stays.
  EXPECT_THROW(stream.Seek(-4, soCurrent), EStreamError);
  // INT64_MAX plus the size 10 doesn't fit in 64 bits, so the sum must be refused, not wrapped to
  // a negative position.
  EXPECT_THROW(stream.Seek(INT64_MAX, soEnd), EStreamError);
  EXPECT_EQ(stream.Position(), 3);
  // Past the end: allowed; nothing to read there.
  EXPECT_EQ(stream.Seek(5, soEnd), 15);
  char c = 0;
  EXPECT_EQ(stream.Read(&c, 1), 0);
  EXPECT_EQ(stream.Size(), 10);
  // Writing there fills the gap with zero bytes.
  stream.WriteBytes("X");
  // The write starts at 15, so offsets 10 to 14 become zeros and the X makes the size 16.
  EXPECT_EQ(stream.Size(), 16);
  EXPECT_EQ(stream.Bytes(), QByteArray("0123456789\0\0\0\0\0X", 16));
}

TEST(StreamMemory, ReadPastEnd)
{
  TBytesStream stream(QByteArray("abc"));
  char buffer[8] = {};
  stream.SetPosition(1);
  // Read may return less than asked: from position 1 only "bc" is left. ReadBuffer below is all or
  // nothing and throws when 3 bytes are wanted.
  EXPECT_EQ(stream.Read(buffer, 8), 2);
  EXPECT_EQ(stream.Position(), 3);
  stream.SetPosition(1);
  EXPECT_EQ(MessageOf<EReadError>([&] { stream.ReadBuffer(buffer, 3); }),
            QStringLiteral("Stream read error"));
  // ReadBytes reports the shortage as an empty array and not as an exception, so its callers have
  // to look at the size.
  EXPECT_EQ(stream.ReadBytes(100), QByteArray());
  stream.SetPosition(0);
  EXPECT_EQ(stream.ReadBytes(2), QByteArray("ab"));
  EXPECT_EQ(stream.ReadToEnd(), QByteArray("c"));
}

TEST(StreamMemory, SetSizeClampsPositionAndZeroFills)
{
  TBytesStream stream(QByteArray("abcdef"));
  stream.Seek(0, soEnd);
  // The position was 6 and is pulled back to the new end. Growing again leaves it at 2 and must
  // show zeros, not the old "cd".
  stream.SetSize(2);
  EXPECT_EQ(stream.Size(), 2);
  EXPECT_EQ(stream.Position(), 2);
  stream.SetSize(4);
  EXPECT_EQ(stream.Bytes(), QByteArray("ab\0\0", 4));
  EXPECT_EQ(stream.Position(), 2);
  EXPECT_THROW(stream.SetSize(-1), EStreamError);
  stream.Clear();
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
}

TEST(StreamMemory, GrowsAcrossManyWrites)
{
  TMemoryStream stream;
  QByteArray expected;
  // Adds up to 23890 bytes in pieces of two to five, so earlier contents must survive whenever the
  // buffer grows.
  for (int i = 0; i < 5000; ++i) {
    const QByteArray chunk = QByteArray::number(i) + ',';
    stream.WriteBytes(chunk);
    expected += chunk;
  }
  EXPECT_EQ(stream.Bytes(), expected);
  EXPECT_EQ(QByteArray(stream.Memory(), 5), expected.left(5));
}

TEST(StreamCopy, CopyFromTable)
{
  struct Case {
    int64_t sourcePosition;
    int64_t count;
    QByteArray copied;
  };
  // A positive count copies from the source's current position, so position 2 with count 2 gives
  // "cd". Count 0 ignores the position, even one at the end.
  const Case cases[] = {
      {0, 3, "abc"},
      {2, 2, "cd"},
      {6, 0, "abcdef"},  // 0 copies the whole source from its start
      {3, 0, "abcdef"},
  };
  for (const Case& c : cases) {
    TBytesStream source(QByteArray("abcdef"));
    source.SetPosition(c.sourcePosition);
    TMemoryStream target;
    // The leading byte shows that CopyFrom writes at the target's position and keeps what is
    // already there.
    target.WriteBytes(">");
    EXPECT_EQ(target.CopyFrom(source, c.count), c.copied.size());
    EXPECT_EQ(target.Bytes(), ">" + c.copied);
  }
  TBytesStream source(QByteArray("abc"));
  TMemoryStream target;
  // A count beyond the three bytes available is an error, not a short copy, and a negative count
  // isn't taken as "everything".
  EXPECT_THROW(target.CopyFrom(source, 4), EReadError);
  EXPECT_THROW(target.CopyFrom(source, -1), EReadError);
}

TEST(StreamCopy, LargeCopyCrossesChunks)
{
  // The odd length, 204807 bytes, leaves a partial last chunk for any even chunk size.
  QByteArray data(200 * 1024 + 7, Qt::Uninitialized);
  for (int i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 31);
  TBytesStream source(data);
  TMemoryStream target;
  EXPECT_EQ(target.CopyFrom(source, 0), data.size());
  EXPECT_EQ(target.Bytes(), data);
}

TEST(StreamFile, ModesAndContents)
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("data.bin"));
  {
    TFileStream file(path, fmCreate);
    EXPECT_EQ(file.WriteUtf16(QStringLiteral("ab")), 4);
    EXPECT_EQ(file.Size(), 4);
    EXPECT_EQ(file.FileName(), path);
  }
  EXPECT_EQ(FileBytes(path), QByteArray("a\0b\0", 4));
  {
    // Open for writing keeps the contents and writes over them.
    TFileStream file(path, fmOpenWrite | fmShareDenyWrite);
    file.WriteBytes("X");
    char c = 0;
    EXPECT_THROW(file.Read(&c, 1), EReadError);
  }
  EXPECT_EQ(FileBytes(path), QByteArray("X\0b\0", 4));
  {
    TFileStream file(path, fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(file.ReadToEnd(), QByteArray("X\0b\0", 4));
    char buffer[2];
    EXPECT_EQ(MessageOf<EReadError>([&] { file.ReadBuffer(buffer, 1); }),
              QStringLiteral("Stream read error"));
    EXPECT_THROW(file.WriteBytes("Y"), EWriteError);
  }
  {
    TFileStream file(path, fmOpenReadWrite | fmShareExclusive);
    // Size 4 minus 2 gives 2, so "cd" replaces the last two bytes and the X stays in front.
    EXPECT_EQ(file.Seek(-2, soEnd), 2);
    file.WriteBytes("cd");
    file.SetPosition(0);
    EXPECT_EQ(file.ReadBytes(2), QByteArray("X\0", 2));
    EXPECT_THROW(file.Seek(-1, soBeginning), EStreamError);
    // Seeking past the end and writing leaves a hole of zero bytes.
    file.Seek(6, soBeginning);
    file.WriteBytes("Z");
    EXPECT_EQ(file.Size(), 7);
    // Cuts the 7 bytes to "X", zero, "c"; the position, 7 after the write, has to follow down to
    // 3.
    file.SetSize(3);
    EXPECT_EQ(file.Size(), 3);
    EXPECT_EQ(file.Position(), 3);
  }
  EXPECT_EQ(FileBytes(path), QByteArray("X\0c", 3));
  {
    // Creating again truncates.
    TFileStream file(path, fmCreate | fmShareDenyWrite);
    EXPECT_EQ(file.Size(), 0);
  }
  EXPECT_EQ(FileBytes(path), QByteArray());
}

TEST(StreamFile, OpenAndCreateErrors)
{
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("missing.txt"));
  EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream file(missing, fmOpenRead); }),
            QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing));
  // A failed open for reading must not leave an empty file behind.
  EXPECT_FALSE(QFile::exists(missing));
  EXPECT_THROW(TFileStream(missing, fmOpenWrite), EFOpenError);
  // POSIX lets a directory be opened for reading, so the stream has to refuse it explicitly.
  EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream file(dir.path(), fmOpenRead); }),
            QStringLiteral("Cannot open file \"%1\". Is a directory").arg(dir.path()));
  const QString inMissingFolder = dir.filePath(QStringLiteral("no/such/file.txt"));
  EXPECT_EQ(MessageOf<EFCreateError>([&] { TFileStream file(inMissingFolder, fmCreate); }),
            QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(inMissingFolder));
  // A relative name is shown as the absolute path.
  const QString relative = QStringLiteral("velmora-no-such-file.bin");
  EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream file(relative, fmOpenRead); }),
            QStringLiteral("Cannot open file \"%1\". No such file or directory")
                .arg(QDir::current().absoluteFilePath(relative)));
}

TEST(StreamFile, Utf16TextCheckedByPython)
{
  if (!test::haveTool(QStringLiteral("python3"))) GTEST_SKIP() << "python3 missing";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("text.bin"));
  // Five UTF-16 units: the last character lies outside the 16-bit range and takes a surrogate
  // pair, hence 10 bytes.
  const QString text = QStringLiteral(u"a\u00e9\u20ac\U0001F600");
  {
    TFileStream file(path, fmCreate);
    EXPECT_EQ(file.WriteUtf16(text), text.size() * 2);
  }
  // Python decodes the file on its own terms and would fail on broken surrogates. Writing to
  // sys.stdout.buffer keeps the locale's encoding out of the result.
  const auto result = test::runTool(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import sys; sys.stdout.buffer.write(open(sys.argv[1],'rb').read().decode('utf-16-le')"
                      ".encode('utf-8'))"),
       path});
  ASSERT_EQ(result.exitCode, 0) << result.err.constData();
  EXPECT_EQ(QString::fromUtf8(result.out), text);
}

TEST(StreamMemory, LoadAndSaveFiles)
{
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("in.bin"));
  const QString target = dir.filePath(QStringLiteral("out.bin"));
  // The length is given because the data begins with a zero byte, where a plain C string would
  // end.
  const QByteArray data("\x00\x01\xff payload", 11);
  WriteFile(source, data);
  TMemoryStream stream;
  stream.WriteBytes("old contents that are longer");
  // Loading replaces the longer old contents without leaving a tail and puts the position at 0.
  // SaveToFile then writes everything although the position is at the end.
  stream.LoadFromFile(source);
  EXPECT_EQ(stream.Bytes(), data);
  EXPECT_EQ(stream.Position(), 0);
  stream.Seek(0, soEnd);
  stream.SaveToFile(target);
  EXPECT_EQ(FileBytes(target), data);

  // LoadFromStream takes the whole source, wherever its position is.
  TBytesStream other(QByteArray("xyz"));
  other.Seek(0, soEnd);
  stream.LoadFromStream(other);
  EXPECT_EQ(stream.Bytes(), QByteArray("xyz"));
  TMemoryStream copy;
  stream.SaveToStream(copy);
  EXPECT_EQ(copy.Bytes(), QByteArray("xyz"));
  EXPECT_THROW(stream.LoadFromFile(dir.filePath(QStringLiteral("missing"))), EFOpenError);
}

TEST(StreamString, EncodedText)
{
  TStringStream ansi(QString::fromUtf16(u"\u00e9"));
  EXPECT_EQ(ansi.Bytes(), QByteArray("\xC3\xA9"));  // ANSI is UTF-8 by default
  EXPECT_EQ(ansi.Position(), 0);
  TStringStream cyrillic(QString::fromUtf16(u"\u0416\u20ac"), TEncoding::GetEncoding(1251));
  EXPECT_EQ(cyrillic.Bytes(), QByteArray("\xC6\x88"));
  EXPECT_EQ(cyrillic.DataString(), QString::fromUtf16(u"\u0416\u20ac"));
  EXPECT_EQ(cyrillic.Encoding().EncodingName(), QStringLiteral("CP1251"));
  // The constructor leaves the position at 0, so without this seek the "?" would overwrite the
  // first letter.
  cyrillic.Seek(0, soEnd);
  cyrillic.WriteString(QStringLiteral("?"));
  cyrillic.SetPosition(1);
  // Only two bytes follow position 1, so asking for 5 returns what is there.
  EXPECT_EQ(cyrillic.ReadString(5), QString::fromUtf16(u"\u20ac?"));
  TStringStream big(QStringLiteral("ab"), TEncoding::BigEndianUnicode());
  EXPECT_EQ(big.Bytes(), QByteArray("\0a\0b", 4));
  EXPECT_THROW(TEncoding::GetEncoding(12345), EOSError);
}

TEST(StreamMemory, SaveReplacesTheFileWhole)
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.bin"));
  WriteFile(path, "old contents");
  // Opened before the save: on POSIX an open handle stays with the old file when another takes its
  // name, whereas truncating in place would change what this reader sees.
  TFileStream reader(path, fmOpenRead);
  TMemoryStream stream;
  stream.WriteBytes("new");
  stream.SaveToFile(path);
  EXPECT_EQ(reader.ReadToEnd(), QByteArray("old contents"));
  EXPECT_EQ(FileBytes(path), QByteArray("new"));
  EXPECT_THROW(stream.SaveToFile(dir.filePath(QStringLiteral("missing/out.bin"))), EStreamError);
}
