// A write-only builder of compound files (version 3, 512-byte sectors): the
// caller adds named streams under the root entry, fills their data, and the
// document writes the whole file in one pass. The allocation tables, the
// directory and the mini stream are computed while flushing.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "export/vlxStorage.h"

namespace velmora {

// Special sector numbers of the allocation tables.
inline constexpr int32_t cbffFreeSect = -1;
inline constexpr int32_t cbffEndOfChain = -2;
inline constexpr int32_t cbffFatSect = -3;
inline constexpr int32_t cbffDifSect = -4;
// "No entry" in the directory's links.
inline constexpr int32_t cbffNoStream = -1;

// Writes the data of a stream entry, as many bytes as were announced.
using TCbffWriter = std::function<void(TStream&)>;

// A sector space under construction: the sectors' bytes and the allocation
// table that chains them, one 4-byte entry per sector in sector order.
class TCbffStream {
 public:
  explicit TCbffStream(int SecShift);

  // Appends Size bytes as a chain of sectors (the last one padded with
  // 0xFF) and returns the first sector's number; no sector and -2 for no
  // data.
  int32_t WriteStream(const void* Data, int64_t Size);

  // Chains sectors for Size (at least 1) bytes that Writer writes only when
  // the sectors go out, and returns the first sector's number.
  int32_t ReserveStream(int64_t Size, const TCbffWriter& Writer);

  // The sectors written, without the reserved ones.
  TBlockStream& Stream() { return FStream; }
  TBlockStream& SAT() { return FSAT; }
  // Sectors written or reserved so far.
  int64_t SectorCount() { return (FStream.Size() >> FStream.BlockShift()) + FReservedSectors; }
  // Every sector in order, the reserved ones from their writers.
  void WriteTo(TStream& Stream);

 private:
  struct TReserved {
    int64_t At;  // the offset in Stream the sectors come before
    int64_t Size;
    const TCbffWriter* Writer;
  };
  void Chain(int64_t First, int64_t Last);

  TBlockStream FStream;
  TBlockStream FSAT;
  std::vector<TReserved> FReserved;
  int64_t FReservedSectors = 0;
};

// One directory entry: the root storage or a stream below it.
class TCbffDir {
 public:
  TCbffDir(const QString& Name, TCbffDir* Parent);
  TCbffDir(const TCbffDir&) = delete;
  TCbffDir& operator=(const TCbffDir&) = delete;

  // A new child entry, appended after the children added before; the caller
  // writes its data into its Stream.
  TCbffDir* Add(const QString& Name);

  const QString& Name() const { return FName; }
  TBlockStream& Stream() { return FStream; }
  // Data that Writer writes while the document is flushed, Size bytes,
  // in place of Stream's: long data then goes to the file without being
  // gathered in memory first.
  void SetSource(int64_t Size, TCbffWriter Writer);
  int64_t SourceSize() const { return FSourceSize; }
  const TCbffWriter& Source() const { return FSource; }
  TCbffDir* Parent() const { return FParent; }
  const std::vector<std::unique_ptr<TCbffDir>>& Childs() const { return FChilds; }

  // Writes the 128-byte directory record.
  void Flush(TStream& Stream);

  // Directory fields, computed by TCbffDocument::Flush.
  int32_t SecID = cbffEndOfChain;
  int32_t LeftID = cbffNoStream;
  int32_t RightID = cbffNoStream;
  int32_t ChildID = cbffNoStream;
  int32_t SelfID = cbffNoStream;
  // The data's size; for the root, the mini stream's.
  int64_t DataSize = 0;

 private:
  QString FName;
  TCbffDir* FParent = nullptr;
  std::vector<std::unique_ptr<TCbffDir>> FChilds;
  TBlockStream FStream;
  TCbffWriter FSource;
  int64_t FSourceSize = 0;
};

class TCbffDocument {
 public:
  TCbffDocument();
  ~TCbffDocument();
  TCbffDocument(const TCbffDocument&) = delete;
  TCbffDocument& operator=(const TCbffDocument&) = delete;

  // The root storage, "Root Entry".
  TCbffDir* Root() const { return FRoot.get(); }
  // Writes the complete file to Stream: the header, then every sector.
  void Flush(TStream& Stream);

  int SecShift = 9;
  int ShortSecShift = 6;
  // Streams shorter than this live in the mini stream.
  uint32_t MinStreamSize = 4096;

 private:
  std::unique_ptr<TCbffDir> FRoot;
};

}  // namespace velmora
