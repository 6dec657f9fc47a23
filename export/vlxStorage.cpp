/*
 * Buffers, pads, hashes and swaps out data for writers that work on streams. In the swapping list
 * an object that is put or read back enters the front of a fixed queue, and the object pushed off
 * its end is written to the cache stream, its place noted in a record of the objects stream. A
 * lookup tries the queue first and the record second. WriteObj and ReadObj must therefore be set
 * before objects leave the queue or are read back. Stream positions are shared, so each access to
 * a record or an object sets its own.
 */
#include "export/vlxStorage.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"

namespace velmora {

namespace {

[[noreturn]] void RaiseOutOfBounds(int64_t Value, int64_t Low, int64_t High)
{
  throw Exception(QStringLiteral("%1 is out of bounds [%2, %3]").arg(Value).arg(Low).arg(High));
}

void CheckBounds(int64_t Value, int64_t Low, int64_t High)
{
  if (Value < Low || Value > High) RaiseOutOfBounds(Value, Low, High);
}

// Two little-endian 64-bit integers, offset then size. Record i starts at byte i * 16, so record 3
// is at 48.
constexpr int64_t RecordSize = 16;

}  // namespace

// ---------------------------------------------------------------- TObjList

TObjList::~TObjList()
{
  // The items must be freed before the base part is destroyed. An override in a derived class
  // would not run from here, which the qualified name makes plain.
  TObjList::Clear();
}

void TObjList::Clear()
{
  // Frees in index order; an item freed here may not touch the list.
  for (int i = 0; i < Count(); ++i)
    delete static_cast<TObject*>(Items(i));
  // Drops the pointers that the loop left dangling.
  TList::Clear();
}

// ------------------------------------------------------------ TBlockStream

TBlockStream::TBlockStream(int BlockShift)
{
  CheckBounds(BlockShift, 1, 12);
  FBlockShift = BlockShift;
}

int64_t TBlockStream::BlocksCount()
{
  const int64_t size = Size();
  const int64_t mask = (int64_t(1) << FBlockShift) - 1;
  // With a shift of 9, 1,000 bytes are one full block and 488 bytes more, so the result is 2.
  return (size >> FBlockShift) + ((size & mask) != 0 ? 1 : 0);
}

void TBlockStream::Fill(uint8_t Value, int64_t Count)
{
  CheckBounds(Count, 1, std::numeric_limits<int32_t>::max());
  // Written in pieces, so a large count needs no buffer of its size.
  const QByteArray piece(qsizetype(std::min<int64_t>(Count, 65536)), char(Value));
  // 100,000 bytes go out as 65,536 and then 34,464; left then falls below 0, which ends the loop.
  for (int64_t left = Count; left > 0; left -= piece.size())
    WriteBuffer(piece.constData(), std::min<int64_t>(left, piece.size()));
}

void TBlockStream::EndBlock(uint8_t Value)
{
  const int64_t size = Size();
  const int64_t block = int64_t(1) << FBlockShift;
  const int64_t rest = size & (block - 1);
  // Without this return an aligned stream would grow by a whole block.
  if (rest == 0) return;
  // Fill writes at the current position, which need not be the end.
  Seek(0, soEnd);
  // With a shift of 9 and 1,000 bytes, rest is 488 and 24 bytes of padding reach 1,024.
  Fill(Value, block - rest);
}

uint8_t* TBlockStream::Imm(uint32_t Value, int Count)
{
  CheckBounds(Count, 1, 4);
  uint8_t bytes[4];
  // The least significant byte comes first, so the first Count bytes are the low ones: 0x1234 with
  // a Count of 2 writes 34 12.
  qToLittleEndian(Value, bytes);
  WriteBuffer(bytes, Count);
  return reinterpret_cast<uint8_t*>(Memory()) + Size() - Count;
}

// ----------------------------------------------------------- TCachedStream

TCachedStream::TCachedStream(TStream* Target, bool DeleteOnDestroy)
    : FTarget(Target), FDeleteOnDestroy(DeleteOnDestroy), FCache(4096, '\0')
{
}

TCachedStream::~TCachedStream()
{
  // A destructor cannot report; callers that need the error flush (or
  // seek) before freeing the stream.
  try {
    Flush();
  } catch (...) {
  }
  if (FDeleteOnDestroy) delete FTarget;
}

int64_t TCachedStream::Read(void*, int64_t)
{
  throw Exception(QStringLiteral("%1 does not support reading").arg(ClassName()));
}

int64_t TCachedStream::Write(const void* buffer, int64_t count)
{
  if (count <= 0) return 0;
  const char* source = static_cast<const char*>(buffer);
  int64_t left = count;
  // With an empty cache of 4,096 bytes, a write of 10,000 flushes twice and leaves 1,808 bytes
  // waiting.
  while (left > 0) {
    const int64_t piece = std::min<int64_t>(left, FCache.size() - FUsed);
    std::memcpy(FCache.data() + FUsed, source, size_t(piece));
    FUsed += int(piece);
    source += piece;
    left -= piece;
    // Flushing as soon as the cache is full leaves room for the next pass, so piece is at least 1
    // and the loop ends.
    if (FUsed == FCache.size()) Flush();
  }
  return count;
}

int64_t TCachedStream::Seek(int64_t offset, TSeekOrigin origin)
{
  Flush();
  return FTarget->Seek(offset, origin);
}

void TCachedStream::Flush()
{
  if (FUsed == 0) return;
  const int used = FUsed;
  // Reset before the write: if the target raises, these bytes are dropped and a later flush, such
  // as the destructor's, does not send them again.
  FUsed = 0;
  FTarget->WriteBuffer(FCache.constData(), used);
}

void TCachedStream::SetCacheSize(int Value)
{
  if (FUsed != 0)
    throw Exception(QStringLiteral("Changing cache size is allowed only when the cache is empty"));
  // With a size of 0, Write would find no room and loop forever.
  CheckBounds(Value, 1, std::numeric_limits<int32_t>::max());
  FCache = QByteArray(Value, '\0');
}

// ---------------------------------------------------------- TListHashTable

TListHashTable::TListHashTable()
{
  try {
    // The empty parentheses set the buckets to null, which the lookups read as the end of a chain.
    FBuckets.reset(new TEntry*[BucketCount]());
  } catch (const std::bad_alloc&) {
    throw Exception(QStringLiteral("Failed to allocate memory"));
  }
}

TListHashTable::~TListHashTable() = default;

TListHashTable::TEntry* TListHashTable::NewEntry()
{
  // FChunkUsed starts at ChunkEntries, so the first call allocates a chunk too. Growing FChunks
  // moves only the owning pointers, not the entries, so the Next links stay valid.
  if (FChunkUsed == ChunkEntries) {
    FChunks.emplace_back(new TEntry[ChunkEntries]);
    FChunkUsed = 0;
  }
  return &FChunks.back()[FChunkUsed++];
}

void* TListHashTable::GetValue(int32_t Key)
{
  // The mask gives 0..65,535 for negative keys as well: -1 falls in the last bucket. Keys 5 and
  // 65,541 share a bucket, hence the comparison of the full key.
  for (TEntry* entry = FBuckets[Key & 0xFFFF]; entry; entry = entry->Next)
    if (entry->Key == Key) return entry->Value;
  return nullptr;
}

void* TListHashTable::SetValue(int32_t Key, void* Value)
{
  // Points at the pointer being followed, first the bucket and then each Next. When the loop ends
  // without a match it is the place to hook the new entry on, whether or not the chain was empty.
  TEntry** link = &FBuckets[Key & 0xFFFF];
  for (; *link; link = &(*link)->Next)
    if ((*link)->Key == Key) return (*link)->Value;
  TEntry* entry = NewEntry();
  entry->Next = nullptr;
  entry->Key = Key;
  entry->Value = Value;
  *link = entry;
  return nullptr;
}

bool TListHashTable::SelfTest(uint32_t RS, int n)
{
  // A linear congruential generator; a draw below a range is the high half
  // of seed times range.
  uint32_t seed = RS;
  for (int i = 0; i < n; ++i) {
    seed = seed * 134775813u + 1u;
    // Scales the 32-bit seed down to the range without a division: a seed of 2,147,483,648 gives
    // 1,073,741,823. A key drawn twice does no harm, as it stores the same value.
    const int32_t key = int32_t((uint64_t(seed) * 2147483647u) >> 32);
    void* value = reinterpret_cast<void*>(intptr_t(key));
    SetValue(key, value);
    if (GetValue(key) != value) return false;
  }
  return true;
}

// -------------------------------------------------------------- TListCache

TListCache::TListCache() : FList(std::make_unique<TObjList>()) {}

TListCache::TListCache(const TLcCreateParams& Params)
{
  InitStreams(Params.CacheStream, Params.ObjectsStream, Params.QueueSize);
}

TListCache::TListCache(const QString& CacheFileName, const QString& ObjectsFileName, int QueueSize)
{
  if (CacheFileName == ObjectsFileName)
    throw Exception(QStringLiteral("Caching stream and objects stream must be different streams"));
  FOwnCacheStream = std::make_unique<TFileStream>(CacheFileName, fmCreate);
  FCacheFileName = CacheFileName;
  try {
    FOwnObjectsStream = std::make_unique<TFileStream>(ObjectsFileName, fmCreate);
  } catch (...) {
    // The destructor does not run when a constructor raises, so the first file is removed here. It
    // is closed before that, since some platforms refuse to delete an open file.
    FOwnCacheStream.reset();
    DeleteFile(CacheFileName);
    throw;
  }
  FObjectsFileName = ObjectsFileName;
  InitStreams(FOwnCacheStream.get(), FOwnObjectsStream.get(), QueueSize);
}

void TListCache::InitStreams(TStream* CacheStream, TStream* ObjectsStream, int QueueSize)
{
  if (!CacheStream || !ObjectsStream) throw Exception(QStringLiteral("A list cache needs two streams"));
  if (CacheStream == ObjectsStream)
    throw Exception(QStringLiteral("Caching stream and objects stream must be different streams"));
  FCacheStream = CacheStream;
  FObjectsStream = ObjectsStream;
  // At least one entry, because Enqueue takes the last one without asking whether there is any.
  FQueue.resize(size_t(std::max(QueueSize, 1)));
}

TListCache::~TListCache()
{
  if (StreamMode()) {
    // Objects go first, then the streams are closed, and only then are their files deleted. In
    // memory mode FList frees the objects itself.
    FreeQueued(0);
    FOwnCacheStream.reset();
    FOwnObjectsStream.reset();
    if (!FCacheFileName.isEmpty()) DeleteFile(FCacheFileName);
    if (!FObjectsFileName.isEmpty()) DeleteFile(FObjectsFileName);
  }
}

void TListCache::FreeQueued(int FromIndex)
{
  // An entry without a reference is a free place whose Index means nothing. Places freed here are
  // not closed up; later calls of Enqueue shift them to the end.
  for (TLcLoadedObject& entry : FQueue)
    if (entry.Reference && entry.Index >= FromIndex) {
      delete entry.Reference;
      entry.Reference = nullptr;
    }
}

TListCache::TRecord TListCache::ReadRecord(int Index)
{
  uint8_t bytes[RecordSize];
  FObjectsStream->SetPosition(Index * RecordSize);
  FObjectsStream->ReadBuffer(bytes, RecordSize);
  return {qFromLittleEndian<int64_t>(bytes), qFromLittleEndian<int64_t>(bytes + 8)};
}

void TListCache::WriteRecord(int Index, const TRecord& Record)
{
  uint8_t bytes[RecordSize];
  qToLittleEndian(Record.Offset, bytes);
  qToLittleEndian(Record.Size, bytes + 8);
  FObjectsStream->SetPosition(Index * RecordSize);
  FObjectsStream->WriteBuffer(bytes, RecordSize);
}

int TListCache::Count()
{
  if (!StreamMode()) return FList->Count();
  return int(FObjectsStream->Size() / RecordSize);
}

void TListCache::SetCount(int Value)
{
  if (Value < 0) RaiseOutOfBounds(Value, 0, std::numeric_limits<int32_t>::max());
  const int count = Count();
  if (Value > count) {
    // The new last index is past the end, so PutItem grows the list and stores no object.
    PutItem(Value - 1, nullptr);
    return;
  }
  if (Value == count) return;
  if (!StreamMode()) {
    for (int i = Value; i < count; ++i)
      delete FList->Objects(i);
    FList->SetCount(Value);
    return;
  }
  // A queued object past the new end would otherwise be unloaded later through a record that is
  // gone.
  FreeQueued(Value);
  // Only the records are cut; the bytes of the dropped objects stay in the cache stream, where
  // nothing refers to them.
  FObjectsStream->SetSize(int64_t(Value) * RecordSize);
}

TObject* TListCache::GetItem(int Index)
{
  if (Index < 0 || Index >= Count()) return nullptr;
  if (!StreamMode()) return FList->Objects(Index);
  // A queued object may be newer than its bytes or not written yet, so the queue comes before the
  // record. A hit does not move the entry forward: objects leave in the order they were queued,
  // not by last use.
  for (const TLcLoadedObject& entry : FQueue)
    if (entry.Index == Index && entry.Reference) return entry.Reference;
  const TRecord record = ReadRecord(Index);
  if (record.Size == 0) return nullptr;
  if (!ReadObj) throw Exception(QStringLiteral("The list cache has no routine that reads objects"));
  FCacheStream->SetPosition(record.Offset);
  std::unique_ptr<TObject> obj(ReadObj(*FCacheStream));
  // ReadObj must consume exactly the bytes that WriteObj produced for this object.
  if (FCacheStream->Position() != record.Offset + record.Size)
    throw Exception(QStringLiteral("The read object does not match the written object"));
  TObject* result = obj.get();
  // Queueing may raise while it writes out another object, so obj keeps ownership until the entry
  // is in place. With a QueueSize of 1, this frees the object that an earlier call returned.
  Enqueue(result, Index);
  obj.release();
  return result;
}

void TListCache::PutItem(int Index, TObject* Obj)
{
  if (Index < 0) throw Exception(QStringLiteral("Cannot store an object an a negative index"));
  const int count = Count();
  if (!StreamMode()) {
    if (FProtect && Index < count && FList->Items(Index))
      throw Exception(QStringLiteral("Attempt to overwrite an existing object"));
    if (Index >= count) FList->SetCount(Index + 1);
    FList->SetItems(Index, Obj);
    return;
  }
  if (FProtect && Index < count && ReadRecord(Index).Size != 0)
    throw Exception(QStringLiteral("Attempt to overwrite an existing object"));
  if (Index >= count) {
    // A zero record means no object, so skipped indexes read as nullptr. Putting index 5 into a
    // list of 2 appends 4 records, 64 bytes.
    const QByteArray zeros(qsizetype(int64_t(Index + 1 - count) * RecordSize), '\0');
    FObjectsStream->Seek(int64_t(count) * RecordSize, soBeginning);
    FObjectsStream->WriteBuffer(zeros.constData(), zeros.size());
  }
  // The record keeps its size of 0 until Unload writes the object.
  if (Obj) Enqueue(Obj, Index);
}

int TListCache::Add(TObject* Obj)
{
  const int index = Count();
  PutItem(index, Obj);
  return index;
}

void TListCache::Enqueue(TObject* Obj, int Index)
{
  TLcLoadedObject& last = FQueue.back();
  if (last.Reference) {
    // The entry lets go of the object first: whatever happens while it is
    // written, it is freed exactly once.
    std::unique_ptr<TObject> leaving(last.Reference);
    last.Reference = nullptr;
    Unload(std::move(leaving), last.Index);
  }
  // Moves the entries one place back over the emptied last one; with a single entry there is
  // nothing to move.
  std::move_backward(FQueue.begin(), FQueue.end() - 1, FQueue.end());
  FQueue.front() = {Obj, Index};
}

void TListCache::Unload(std::unique_ptr<TObject> Obj, int Index)
{
  if (!WriteObj) throw Exception(QStringLiteral("The list cache has no routine that writes objects"));
  TRecord record = ReadRecord(Index);
  // Without a static size an object is appended each time it leaves, since its bytes may have
  // grown, and the old bytes stay behind unused. With one, only the first write appends; later
  // ones go over the old place, or are skipped when FUpdateWhenUnload is off.
  if (!FStaticSize || record.Size == 0) {
    record.Offset = FCacheStream->Seek(0, soEnd);
    WriteObj(*FCacheStream, Obj.get());
    record.Size = FCacheStream->Position() - record.Offset;
    WriteRecord(Index, record);
  } else if (FUpdateWhenUnload) {
    FCacheStream->SetPosition(record.Offset);
    WriteObj(*FCacheStream, Obj.get());
    if (FCacheStream->Position() != record.Offset + record.Size)
      throw Exception(QStringLiteral("The written object corrupted the consequent object"));
  }
}

void TListCache::Exchange(int Index1, int Index2)
{
  const int count = Count();
  // In an empty list the upper bound is -1, so any index raises.
  CheckBounds(Index1, 0, count - 1);
  CheckBounds(Index2, 0, count - 1);
  if (!StreamMode()) {
    FList->Exchange(Index1, Index2);
    return;
  }
  // The objects' bytes stay where they are; only the records and the indexes of queued objects
  // change places.
  const TRecord first = ReadRecord(Index1);
  const TRecord second = ReadRecord(Index2);
  WriteRecord(Index1, second);
  WriteRecord(Index2, first);
  for (TLcLoadedObject& entry : FQueue) {
    // The second test must be an else, or an entry just given Index2 would be turned back to
    // Index1.
    if (entry.Index == Index1)
      entry.Index = Index2;
    else if (entry.Index == Index2)
      entry.Index = Index1;
  }
}

void TListCache::Clear()
{
  if (!StreamMode()) {
    FList->Clear();
    return;
  }
  FCacheStream->SetSize(0);
  FObjectsStream->SetSize(0);
  // Queued objects are freed without being written, as their records are already gone.
  FreeQueued(0);
}

}  // namespace velmora
