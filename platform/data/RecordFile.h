// Records kept in a temporary file: a dataset that holds more records than
// it may keep in memory appends them here and reads them back by number.
// The file is readable by this user only and goes with the store.
#pragma once

#include <QByteArray>
#include <memory>
#include <vector>

#include "platform/data/DB.h"

class QTemporaryFile;

namespace velmora {

class TRecordFile {
 public:
  TRecordFile();
  ~TRecordFile();
  TRecordFile(const TRecordFile&) = delete;
  TRecordFile& operator=(const TRecordFile&) = delete;

  // Raises EDatabaseError when the file cannot be made or written.
  void Add(const std::vector<TRecordCell>& Cells);
  int Count() const { return int(FOffsets.size()); }
  // The cells of record Index (0 <= Index < Count).
  void Get(int Index, std::vector<TRecordCell>& Cells);
  // Drops every record and the file.
  void Clear();

 private:
  // Makes `Length` bytes from `Offset` readable in FReadBuffer; returns
  // where they start there.
  const char* Read(quint64 Offset, qsizetype Length);
  void Flush();

  std::unique_ptr<QTemporaryFile> FFile;
  std::vector<quint64> FOffsets;  // where each record starts; the file's end follows
  QByteArray FWriteBuffer;
  QByteArray FReadBuffer;
  quint64 FReadStart = 0;  // the file offset of FReadBuffer's first byte
  quint64 FWritten = 0;    // bytes in the file (FWriteBuffer not included)
};

}  // namespace velmora
