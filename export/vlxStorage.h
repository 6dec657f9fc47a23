// Small containers the spreadsheet writers share: an owning object list, a
// memory stream handled in fixed-size blocks, a write-only cache in front of
// another stream, an integer-keyed hash table and a list of objects that can
// be swapped out to two streams. None of them takes a lock; callers do.
// Failures raise Exception with fixed English texts.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Lists.h"
#include "platform/base/Streams.h"

namespace velmora {

// A list that owns its items (TObject pointers): clearing or destroying it
// frees them in index order.
class TObjList : public TList {
  VELMORA_CLASS(TObjList, TList)

 public:
  TObjList() = default;
  ~TObjList() override;

  void Clear() override;
  TObject* Objects(int index) const { return static_cast<TObject*>(Items(index)); }
};

// A memory stream seen as a sequence of blocks of 2^BlockShift bytes.
class TBlockStream : public TMemoryStream {
  VELMORA_CLASS(TBlockStream, TMemoryStream)

 public:
  // The shift must lie in 1..12 (blocks of 2 to 4,096 bytes).
  explicit TBlockStream(int BlockShift);

  int BlockShift() const { return FBlockShift; }
  // The block the next byte written at the end falls in.
  int64_t CurrentBlock() { return Size() >> FBlockShift; }
  // The blocks the contents occupy, a partial last block included.
  int64_t BlocksCount();
  // Writes Count (1..2,147,483,647) copies of Value at the position.
  void Fill(uint8_t Value, int64_t Count);
  // Pads with Value up to the next block boundary; an empty or aligned
  // stream is left alone.
  void EndBlock(uint8_t Value);
  // Writes the low Count (1..4) bytes of Value little-endian at the position
  // and returns the address of the stream's last Count bytes, so that the
  // caller can patch a value it writes at the end. Valid until the stream
  // grows again.
  uint8_t* Imm(uint32_t Value, int Count);

 private:
  int FBlockShift = 1;
};

// A write-only stream that gathers small writes into pieces of CacheSize
// bytes (4,096 by default) before they reach the target.
class TCachedStream : public TStream {
  VELMORA_CLASS(TCachedStream, TStream)

 public:
  TCachedStream(TStream* Target, bool DeleteOnDestroy);
  // Flushes; frees the target when DeleteOnDestroy was set.
  ~TCachedStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Flushes first, so the target's size and position see every byte.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;

  // Writes the waiting bytes to the target.
  void Flush();
  int CacheSize() const { return int(FCache.size()); }
  // Allowed only while no byte waits in the cache; at least one byte.
  void SetCacheSize(int Value);
  int CacheUsed() const { return FUsed; }
  TStream* Target() const { return FTarget; }

 private:
  TStream* FTarget = nullptr;
  bool FDeleteOnDestroy = false;
  QByteArray FCache;
  int FUsed = 0;
};

// A map from 32-bit keys to untyped values that it never owns.
class THashTable {
 public:
  virtual ~THashTable() = default;
  // The value stored under Key, or nullptr.
  virtual void* GetValue(int32_t Key) = 0;
  // Stores the pair when Key is absent and returns nullptr; when Key is
  // present returns the value already stored and changes nothing (find or
  // add in one step).
  virtual void* SetValue(int32_t Key, void* Value) = 0;
};

// 65,536 buckets chosen by the key's low 16 bits, chained entries taken
// from an arena of its own that is freed as a whole with the table.
class TListHashTable : public THashTable {
 public:
  TListHashTable();
  ~TListHashTable() override;
  TListHashTable(const TListHashTable&) = delete;
  TListHashTable& operator=(const TListHashTable&) = delete;

  void* GetValue(int32_t Key) override;
  void* SetValue(int32_t Key, void* Value) override;
  // Stores n keys drawn in 0..2,147,483,646 from a generator seeded with RS,
  // each as its own value, and reads each back; false at the first miss.
  bool SelfTest(uint32_t RS, int n);

 private:
  struct TEntry {
    TEntry* Next;
    int32_t Key;
    void* Value;
  };
  static constexpr int BucketCount = 65536;
  static constexpr int ChunkEntries = 4096;

  TEntry* NewEntry();

  std::unique_ptr<TEntry*[]> FBuckets;
  std::vector<std::unique_ptr<TEntry[]>> FChunks;
  int FChunkUsed = ChunkEntries;
};

// Writes an object's bytes to the stream / builds a new object from them.
using TLcWriteObj = void (*)(TStream& Stream, TObject* Obj);
using TLcReadObj = TObject* (*)(TStream& Stream);

struct TLcLoadedObject {
  TObject* Reference = nullptr;
  int Index = 0;
};

struct TLcCreateParams {
  TStream* CacheStream = nullptr;
  TStream* ObjectsStream = nullptr;
  int QueueSize = 1;
};

// A list of objects indexed from 0. In memory mode it owns the objects in a
// TObjList. In stream mode only the QueueSize most recently queued objects
// stay in memory; the others live as bytes in the cache stream, found
// through 16-byte records (offset, size; size 0: no object) in the objects
// stream.
class TListCache {
 public:
  // Memory mode.
  TListCache();
  // Stream mode over two different streams that the caller owns.
  explicit TListCache(const TLcCreateParams& Params);
  // Stream mode over two files created anew and deleted on destruction.
  TListCache(const QString& CacheFileName, const QString& ObjectsFileName, int QueueSize);
  // Frees the objects in memory without writing them back.
  ~TListCache();
  TListCache(const TListCache&) = delete;
  TListCache& operator=(const TListCache&) = delete;

  int Count();
  void SetCount(int Value);
  // nullptr outside 0..Count-1 and for an index that holds no object. In
  // stream mode the object stays owned by the list cache and lives until it
  // leaves the queue.
  TObject* GetItem(int Index);
  // Stores Obj at Index (the list grows as needed) and takes it over. On an
  // exception the object is not taken.
  void PutItem(int Index, TObject* Obj);
  int Add(TObject* Obj);
  TObject* First() { return GetItem(0); }
  TObject* Last() { return GetItem(Count() - 1); }
  void Exchange(int Index1, int Index2);
  void Clear();

  bool StreamMode() const { return FCacheStream != nullptr; }
  bool UpdateWhenUnload() const { return FUpdateWhenUnload; }
  void SetUpdateWhenUnload(bool Value) { FUpdateWhenUnload = Value; }
  bool Protect() const { return FProtect; }
  void SetProtect(bool Value) { FProtect = Value; }
  bool StaticSize() const { return FStaticSize; }
  void SetStaticSize(bool Value) { FStaticSize = Value; }
  int QueueSize() const { return int(FQueue.size()); }
  const std::vector<TLcLoadedObject>& Queue() const { return FQueue; }

  TLcWriteObj WriteObj = nullptr;
  TLcReadObj ReadObj = nullptr;

 private:
  struct TRecord {
    int64_t Offset = 0;
    int64_t Size = 0;
  };
  void InitStreams(TStream* CacheStream, TStream* ObjectsStream, int QueueSize);
  TRecord ReadRecord(int Index);
  void WriteRecord(int Index, const TRecord& Record);
  void Enqueue(TObject* Obj, int Index);
  void Unload(std::unique_ptr<TObject> Obj, int Index);
  void FreeQueued(int FromIndex);

  std::unique_ptr<TObjList> FList;
  TStream* FCacheStream = nullptr;
  TStream* FObjectsStream = nullptr;
  std::unique_ptr<TStream> FOwnCacheStream;
  std::unique_ptr<TStream> FOwnObjectsStream;
  QString FCacheFileName;
  QString FObjectsFileName;
  std::vector<TLcLoadedObject> FQueue;
  bool FUpdateWhenUnload = true;
  bool FProtect = false;
  bool FStaticSize = false;
};

}  // namespace velmora
