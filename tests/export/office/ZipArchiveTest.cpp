// The ZIP writer: the records it writes, checked byte by byte where the
// format fixes them and by unzip and zipinfo for everything else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/vlxChecksum.h"
#include "export/vlxZip.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Creates missing parent folders, so names such as "sub/large.txt" work. A failed ASSERT leaves
// only this helper, and the calling test goes on. The file is closed, and so fully written, on
// return.
void WriteFile(const QString& Path, const QByteArray& Bytes)
{
  QDir().mkpath(QFileInfo(Path).path());
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Bytes);
}

// The caller must make sure that four bytes exist from At on. The uchar cast stops bytes from 0x80
// up being sign-extended into the higher bits, and widening before the shift keeps << 24 out of
// the sign bit of int. The bytes 50 4B 05 06 give 0x06054B50.
uint32_t le32(const QByteArray& Bytes, qsizetype At)
{
  return uint32_t(uchar(Bytes[At])) | uint32_t(uchar(Bytes[At + 1])) << 8 |
         uint32_t(uchar(Bytes[At + 2])) << 16 | uint32_t(uchar(Bytes[At + 3])) << 24;
}

uint16_t le16(const QByteArray& Bytes, qsizetype At)
{
  return uint16_t(uchar(Bytes[At]) | uchar(Bytes[At + 1]) << 8);
}

}  // namespace

TEST(ZipArchive, EmptyArchiveIsTheEndRecordAlone)
{
  TvlxZipArchive archive;
  TMemoryStream stream;
  archive.SaveToStream(stream);
  const QByteArray bytes = stream.Bytes();
  ASSERT_EQ(bytes.size(), 22);
  EXPECT_EQ(le32(bytes, 0), 0x06054B50u);
  // After the 4-byte signature come 18 bytes of counts, sizes, an offset and the comment length,
  // all zero without members.
  EXPECT_EQ(bytes.mid(4), QByteArray(18, '\0'));
  QTemporaryDir dir;
  archive.SaveToFile(dir.filePath("empty.zip"));
  // unzip calls an archive without members empty (exit 1) but reads it.
  const ToolResult zipinfo = runTool("zipinfo", {dir.filePath("empty.zip")});
  EXPECT_TRUE(zipinfo.out.contains("Empty zipfile") || zipinfo.err.contains("Empty zipfile"))
      << zipinfo.out.constData() << zipinfo.err.constData();
}

// 128 bytes are stored, 129 deflated (even though deflating makes them
// larger), an empty file is stored with CRC 0.
TEST(ZipArchive, SizeRuleCrcAndRealReaders)
{
  QTemporaryDir dir;
  const QString root = dir.filePath("pkg/");
  QByteArray random;
  // A fixed seed repeats the same bytes on each run with the same C library. Random bytes hardly
  // compress, which is why deflating 129 of them makes them larger.
  srand(7);
  for (int i = 0; i < 129; ++i)
    random.append(char(rand()));
  const struct {
    const char* Name;
    QByteArray Bytes;
    int Method;
  } cases[] = {{"empty", QByteArray(), 0},
               {"b128", random.left(128), 0},
               {"b129", random, 8},
               {"sub/large.txt", QByteArray("A & B, row after row\n").repeated(5000), 8}};
  TvlxZipArchive archive;
  for (const auto& c : cases) {
    WriteFile(root + c.Name, c.Bytes);
    archive.AddFile(root + c.Name);
  }
  // The test never sets RootFolder: the first file added supplies it. That is why "empty", which
  // lies directly in pkg/, comes first and "sub/large.txt" keeps its subfolder.
  EXPECT_EQ(archive.RootFolder, root);
  const QString zip = dir.filePath("sizes.zip");
  archive.SaveToFile(zip);

  const QByteArray bytes = LoadFileBytes(zip);
  // Walks the local headers in the order the files were added. Offsets from each signature: 4
  // version needed, 8 method, 14 CRC, 18 compressed size, 22 full size, 26 name length, 30 name.
  qsizetype at = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(le32(bytes, at), 0x04034B50u);
    EXPECT_EQ(le16(bytes, at + 4), 20);
    EXPECT_EQ(le16(bytes, at + 8), c.Method);
    EXPECT_EQ(le32(bytes, at + 14), vlxCRC32(c.Bytes.constData(), size_t(c.Bytes.size())));
    EXPECT_EQ(le32(bytes, at + 22), uint32_t(c.Bytes.size()));
    const uint16_t nameLength = le16(bytes, at + 26);
    EXPECT_EQ(bytes.mid(at + 30, nameLength), QByteArray(c.Name));
    // Holds only while the writer adds no extra field and no data descriptor. For "empty" the step
    // is 30 + 5 + 0 = 35, and for "b128" 30 + 4 + 128 = 162, so "b129" starts at 197.
    at += 30 + nameLength + le32(bytes, at + 18);
  }
  // Right after the last member's data the central directory must begin.
  EXPECT_EQ(le32(bytes, at), 0x02014B50u);

  const ToolResult test = runTool("unzip", {"-t", zip});
  EXPECT_EQ(test.exitCode, 0) << test.out.constData() << test.err.constData();
  EXPECT_TRUE(test.out.contains("No errors detected")) << test.out.constData();
  const ToolResult info = runTool("zipinfo", {"-v", zip});
  EXPECT_EQ(info.exitCode, 0) << info.err.constData();
  EXPECT_EQ(info.out.count("compression method:                             none (stored)"), 2)
      << info.out.constData();
  EXPECT_EQ(info.out.count("compression method:                             deflated"), 2);
  for (const auto& c : cases)
    EXPECT_EQ(runTool("unzip", {"-p", zip, c.Name}).out, c.Bytes) << c.Name;
}

TEST(ZipArchive, NamesBelowTheRootFolderAndElsewhere)
{
  QTemporaryDir dir;
  const QString root = dir.filePath("root/");
  WriteFile(root + "mimetype", "x");
  WriteFile(root + "META-INF/manifest.xml", "<m/>");
  WriteFile(dir.filePath("outside.txt"), "o");
  TvlxZipArchive archive;
  archive.RootFolder = root;
  archive.AddDir(root);
  archive.AddFile(dir.filePath("outside.txt"));
  archive.AddFile(root + "mimetype");  // listed already: no second member
  EXPECT_EQ(archive.FileCount(), 3);
  const QString zip = dir.filePath("names.zip");
  archive.SaveToFile(zip);
  const ToolResult list = runTool("zipinfo", {"-1", zip});
  const QString outside = dir.filePath("outside.txt");
  // The file outside the root keeps its full path as its name. The comparison covers order too:
  // META-INF/manifest.xml comes before mimetype.
  EXPECT_EQ(QString::fromUtf8(list.out).split('\n', Qt::SkipEmptyParts),
            QStringList({"META-INF/manifest.xml", "mimetype", outside}));
}

TEST(ZipArchive, MissingFileIsListedInErrors)
{
  QTemporaryDir dir;
  TvlxZipArchive archive;
  archive.AddFile(dir.filePath("nothing.txt"));
  EXPECT_EQ(archive.FileCount(), 0);
  // A file that was not found must not set the root folder, as a successful first AddFile does.
  EXPECT_TRUE(archive.RootFolder.isEmpty());
  ASSERT_EQ(archive.Errors().Count(), 1);
  EXPECT_EQ(archive.Errors().Strings(0), "File " + dir.filePath("nothing.txt") + " not found!");
  archive.AddDir(dir.filePath("no-folder"));
  EXPECT_EQ(archive.FileCount(), 0);
}

// Past the format's limits the writer raises before it writes a member,
// instead of writing sizes and counts that wrap around.
TEST(ZipArchive, ArchivesPastTheLimitsFail)
{
  QTemporaryDir dir;
  {
    // A sparse file one byte over 4 GiB.
    const QString huge = dir.filePath("huge.bin");
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The cast makes the addition 64 bits wide, so the extra byte cannot wrap.
    ASSERT_TRUE(file.resize(qint64(TvlxZipArchive::MaxSize) + 1));
    file.close();
    TvlxZipArchive archive;
    archive.AddFile(huge);
    TMemoryStream stream;
    EXPECT_THROW(archive.SaveToStream(stream), EZipError);
    EXPECT_EQ(stream.Size(), 0);
  }
  {
    const QString folder = dir.filePath("many/");
    QDir().mkpath(folder);
    TvlxZipArchive archive;
    // The <= makes one file more than MaxMembers allows, 65,536 in all.
    for (int i = 0; i <= TvlxZipArchive::MaxMembers; ++i) {
      const QString path = folder + QString::number(i);
      // The temporary QFile creates an empty file and closes it at the end of the statement, so no
      // handles pile up.
      QFile(path).open(QIODevice::WriteOnly);
      archive.AddFile(path);
    }
    ASSERT_EQ(archive.FileCount(), 65536);
    TMemoryStream stream;
    // A plain try block instead of EXPECT_THROW, since the message has to name the limit.
    try {
      archive.SaveToStream(stream);
      ADD_FAILURE() << "65,536 members were written";
    } catch (const EZipError& e) {
      EXPECT_TRUE(e.Message().contains("65,535")) << e.Message().toStdString();
    }
    EXPECT_EQ(stream.Size(), 0);
  }
}

TEST(ZipArchive, DosDateTime)
{
  // Years count from 1980, so 2024 is 44, and seconds are kept in steps of two, so 9 becomes 4.
  EXPECT_EQ(vlxDosDateTime(2024, 3, 5, 14, 7, 9),
            (44u << 25 | 3u << 21 | 5u << 16 | 14u << 11 | 7u << 5 | 4u));
  // Years before 1980 cannot be expressed, so 1970 becomes the first day of 1980: year 0, month 1,
  // day 1.
  EXPECT_EQ(vlxDosDateTime(1970, 1, 1, 0, 0, 0), (1u << 21 | 1u << 16));
}
