// Helpers of the workbook writer's tests: files written by the writers are
// read back by the Debian packages' python readers (olefile, xlrd,
// msoffcrypto-tool) through the small scripts beside the tests.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "export/biff/vlxExportBIFF.h"
#include "support/TestSupport.h"

namespace velmora::test {

// Runs one of the scripts beside the tests with the arguments.
ToolResult runBiffScript(const QString& Script, const QStringList& Args);

// Runs a script that prints one JSON object; fails the test (and returns an
// empty object) when it exits with an error or prints no object.
QJsonObject readJson(const QString& Script, const QStringList& Args);

// Little-endian values inside a byte array.
uint32_t le32(const QByteArray& Bytes, qsizetype Offset);
uint16_t le16(const QByteArray& Bytes, qsizetype Offset);

// The workbook's BIFF stream (flushed into a fresh record stream).
QByteArray biffStream(TBiffWorkbook& Workbook, bool Cached = false);
// The stream packed as the "Workbook" stream of a compound file, saved
// under Name in Dir; returns the path.
QString saveWorkbook(const QByteArray& Stream, const QTemporaryDir& Dir, const QString& Name = "book.xls");

// One record of a BIFF stream.
struct TRecordInfo {
  qsizetype offset;
  uint16_t id;
  uint16_t size;
  QByteArray body;
};
std::vector<TRecordInfo> biffRecords(const QByteArray& Stream);
std::vector<TRecordInfo> biffRecords(const QByteArray& Stream, uint16_t Id);

// Stops the report after the page Index, as StopReport does from an event,
// or (Raise) fails there as a page source would.
class TStoppingExport : public TvlxBIFFExport {
 public:
  TStoppingExport(int Index, bool Raise) : TvlxBIFFExport(nullptr), FIndex(Index), FRaise(Raise) {}
  void FinishPage(TvlxComponent* Page, int Index) override;

 private:
  int FIndex;
  bool FRaise;
};

}  // namespace velmora::test
