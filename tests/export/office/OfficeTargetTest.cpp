// The office exports' file target: the filter's stream when it has one,
// else its file, which a failed write leaves as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "export/office/vlxExportXML.h"
#include "export/office/vlxOfficeExport.h"
#include "platform/base/Streams.h"

using namespace velmora;

namespace {

QByteArray OfficeTargetBytes(const QString& Path)
{
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void OfficeTargetWrite(TStream& Target, const char* Text)
{
  Target.Write(Text, qint64(qstrlen(Text)));
}

}  // namespace

TEST(OfficeTarget, WritesTheStreamOrReplacesTheFileOnlyWhenComplete)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = QDir(dir.path()).filePath(QStringLiteral("book.xls"));
  TvlxXMLExport filter(nullptr);
  filter.SetFileName(path);

  vlxWriteOfficeTarget(filter, [](TStream& Target) { OfficeTargetWrite(Target, "first"); });
  EXPECT_EQ(OfficeTargetBytes(path), QByteArray("first"));

  // A write that fails half way leaves the file as it was, and no stray file.
  EXPECT_THROW(vlxWriteOfficeTarget(filter,
                                    [](TStream& Target) {
                                      OfficeTargetWrite(Target, "half");
                                      throw Exception(QStringLiteral("disk full"));
                                    }),
               Exception);
  EXPECT_EQ(OfficeTargetBytes(path), QByteArray("first"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("book.xls")}));

  // With a stream the file is not touched.
  TMemoryStream stream;
  filter.Stream = &stream;
  vlxWriteOfficeTarget(filter, [](TStream& Target) { OfficeTargetWrite(Target, "streamed"); });
  EXPECT_EQ(QByteArray(static_cast<const char*>(stream.Memory()), int(stream.Size())),
            QByteArray("streamed"));
  EXPECT_EQ(OfficeTargetBytes(path), QByteArray("first"));
}
