/*
 * Takes a workbook from memory to a place where tests can examine it. biffStream flushes it to
 * plain bytes, biffRecords cuts those into records, and saveWorkbook packs them into a compound
 * file for the Python scripts, whose JSON output readJson returns. An export that stops or fails
 * at a chosen page is here too.
 */
#include "BiffTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QtEndian>

#include "core/vlxReport.h"
#include "export/biff/vlxBIFFWorkbook.h"
#include "export/biff/vlxCbff.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"

namespace velmora::test {

ToolResult runBiffScript(const QString& Script, const QStringList& Args)
{
  return runTool(SystemPython, QStringList{testDirPath({}) + Script} + Args);
}

QJsonObject readJson(const QString& Script, const QStringList& Args)
{
  const ToolResult result = runBiffScript(Script, Args);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
  // return an object.
  EXPECT_EQ(result.exitCode, 0) << Script.toStdString() << ": " << result.err.constData();
  const QJsonDocument doc = QJsonDocument::fromJson(result.out);
  EXPECT_TRUE(doc.isObject()) << result.out.constData();
  return doc.object();
}

uint32_t le32(const QByteArray& Bytes, qsizetype Offset)
{
  // No bounds check: the caller makes sure that the bytes from Offset on exist.
  return qFromLittleEndian<uint32_t>(Bytes.constData() + Offset);
}

uint16_t le16(const QByteArray& Bytes, qsizetype Offset)
{
  return qFromLittleEndian<uint16_t>(Bytes.constData() + Offset);
}

QByteArray biffStream(TBiffWorkbook& Workbook, bool Cached)
{
  TBiffStream stream(Cached);
  Workbook.Flush(stream);
  TMemoryStream bytes;
  stream.SaveToStream(bytes);
  return bytes.Bytes();
}

QString saveWorkbook(const QByteArray& Stream, const QTemporaryDir& Dir, const QString& Name)
{
  TCbffDocument doc;
  doc.Root()->Add(QStringLiteral("Workbook"))->Stream().WriteBytes(Stream);
  TMemoryStream file;
  doc.Flush(file);
  const QString path = Dir.filePath(Name);
  SaveFileAtomic(path, file.Bytes());
  return path;
}

std::vector<TRecordInfo> biffRecords(const QByteArray& Stream)
{
  std::vector<TRecordInfo> records;
  // Stops when fewer than 4 bytes, a header, are left. CONTINUE records are listed as records of
  // their own and not joined to the one before.
  for (qsizetype at = 0; at + 4 <= Stream.size();) {
    const uint16_t size = le16(Stream, at + 2);
    records.push_back({at, le16(Stream, at), size, Stream.mid(at + 4, size)});
    // The size field leaves out the header, hence the extra 4.
    at += 4 + size;
  }
  return records;
}

std::vector<TRecordInfo> biffRecords(const QByteArray& Stream, uint16_t Id)
{
  std::vector<TRecordInfo> found;
  for (const TRecordInfo& r : biffRecords(Stream))
    if (r.id == Id) found.push_back(r);
  return found;
}

void TStoppingExport::FinishPage(TvlxComponent* Page, int Index)
{
  // The page is finished before the stop, so stopping at index 20 still leaves 21 pages in the
  // workbook.
  TvlxBIFFExport::FinishPage(Page, Index);
  if (Index != FIndex) return;
  if (FRaise) throw Exception(QStringLiteral("the page source failed"));
  Report->SetTerminated(true);
}

}  // namespace velmora::test
