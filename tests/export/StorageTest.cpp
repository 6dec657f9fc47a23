/*
 * Checks the edge cases of the export storage classes: padded block streams, a hash table keyed by
 * integers, object lists that unload to streams, a write buffer and an owning list. Each case is a
 * named lambda in one table, and a single parameterized test runs them. The list cases store
 * TNumber objects through the write and read functions hooked into the cache, with a tiny queue to
 * force unloading. Ownership is checked through the shared counter TNumber::Alive, which is reset
 * before each case.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "export/vlxStorage.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Files.h"

using namespace velmora;

namespace {

// A stored object: one 32-bit number; counts the instances alive.
class TNumber : public TObject {
 public:
  explicit TNumber(int32_t value) : Value(value) { ++Alive; }
  ~TNumber() override { --Alive; }
  int32_t Value;
  // Shared by all instances, so a case can tell whether a container freed what it took over. It is
  // only meaningful because SetUp resets it.
  static inline int Alive = 0;
};

// Writes the bare four bytes without a header, which is why the static size case finds its records
// at offsets 0 and 4.
void writeNumber(TStream& stream, TObject* obj)
{
  const int32_t value = static_cast<TNumber*>(obj)->Value;
  stream.WriteBuffer(&value, sizeof value);
}

// Returns a new instance that the cache then owns; an object that was unloaded and read back has a
// different address.
TObject* readNumber(TStream& stream)
{
  int32_t value = 0;
  stream.ReadBuffer(&value, sizeof value);
  return new TNumber(value);
}

// Reads one byte fewer than was written.
TObject* readShort(TStream& stream)
{
  // Three of the four bytes that writeNumber stored, so the read ends one byte before the end of
  // the record.
  char bytes[3];
  stream.ReadBuffer(bytes, 3);
  return new TNumber(0);
}

// Writes a different length each time (grows on every write).
void writeGrowing(TStream& stream, TObject* obj)
{
  auto* number = static_cast<TNumber*>(obj);
  // The increment happens after the length is computed: a value of 0 writes 4 bytes and becomes 1,
  // so the next write of that object has 5 bytes.
  const QByteArray bytes(4 + number->Value++, 'x');
  stream.WriteBuffer(bytes.constData(), bytes.size());
}

int32_t valueOf(TObject* obj)
{
  // A null object gives -999, a value no case stores, so a missing object fails the comparison
  // instead of crashing the test.
  return obj ? static_cast<TNumber*>(obj)->Value : -999;
}

// A target that records the size of every write it receives.
class TRecordingStream : public TMemoryStream {
 public:
  int64_t Write(const void* buffer, int64_t count) override
  {
    // Records the requested size before passing the data on, so the list shows how the caller
    // split its writes.
    Writes.push_back(count);
    return TMemoryStream::Write(buffer, count);
  }
  std::vector<int64_t> Writes;
};

// Returns the message of the exception raised by the action. Without one it returns a text that
// equals no expected message, so a missing refusal fails the comparison.
QString messageOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("(nothing raised)");
}

struct TStreamPair {
  TMemoryStream Cache;
  TMemoryStream Objects;
  // The parameters point into this pair, so it must outlive the cache. The cases declare it first,
  // which makes it destroyed last.
  TLcCreateParams Params(int queueSize) { return {&Cache, &Objects, queueSize}; }
};

// Builds a cache in stream mode with both hooks set before anything is added, because an add
// beyond the queue size already calls WriteObj.
std::unique_ptr<TListCache> numberCache(TStreamPair& streams, int queueSize)
{
  auto cache = std::make_unique<TListCache>(streams.Params(queueSize));
  cache->WriteObj = writeNumber;
  cache->ReadObj = readNumber;
  return cache;
}

struct StorageCase {
  // Becomes part of the test's name, so it must be unique and hold only letters and digits.
  const char* Name;
  std::function<void()> Check;
};

const StorageCase kCases[] = {
    {"BlockStreamOf1000BytesShift9",
     [] {
       // A shift of 9 means blocks of 512 bytes. The 1000 bytes reach into a second block, and
       // position 1000 lies in block 1, counted from 0.
       TBlockStream stream(9);
       stream.Fill(7, 1000);
       EXPECT_EQ(stream.BlocksCount(), 2);
       EXPECT_EQ(stream.CurrentBlock(), 1);
       // Pads with 24 bytes, from 1000 up to the next multiple of 512, which is 1024.
       stream.EndBlock(0xAA);
       EXPECT_EQ(stream.Size(), 1024);
       EXPECT_EQ(uint8_t(stream.Memory()[1023]), 0xAA);
       EXPECT_EQ(uint8_t(stream.Memory()[999]), 7);
       stream.EndBlock(0xAA);  // aligned: unchanged
       EXPECT_EQ(stream.Size(), 1024);
       EXPECT_EQ(stream.BlocksCount(), 2);
       // The position is now 1024, the start of block 2, although only blocks 0 and 1 exist.
       EXPECT_EQ(stream.CurrentBlock(), 2);
     }},
    {"EndBlockOnEmptyStreamWritesNothing",
     [] {
       TBlockStream stream(4);
       stream.EndBlock(1);
       EXPECT_EQ(stream.Size(), 0);
       EXPECT_EQ(stream.BlocksCount(), 0);
     }},
    {"BlockShiftOutsideBounds",
     [] {
       EXPECT_EQ(messageOf([] { TBlockStream s(0); }), "0 is out of bounds [1, 12]");
       EXPECT_EQ(messageOf([] { TBlockStream s(13); }), "13 is out of bounds [1, 12]");
       EXPECT_EQ(TBlockStream(1).BlockShift(), 1);
       EXPECT_EQ(TBlockStream(12).BlockShift(), 12);
     }},
    {"FillAndImmBounds",
     [] {
       TBlockStream stream(2);
       EXPECT_EQ(messageOf([&] { stream.Fill(0, 0); }), "0 is out of bounds [1, 2147483647]");
       // The count is a number of bytes of a 32-bit value, hence the range 1 to 4. A refused call
       // must leave the stream empty, as checked below.
       EXPECT_EQ(messageOf([&] { stream.Imm(0, 0); }), "0 is out of bounds [1, 4]");
       EXPECT_EQ(messageOf([&] { stream.Imm(0, 5); }), "5 is out of bounds [1, 4]");
       EXPECT_EQ(stream.Size(), 0);
     }},
    {"ImmPatchesTheBytesJustWritten",
     [] {
       TBlockStream stream(3);
       stream.Fill(0, 3);
       // Only the two low bytes are appended, lowest first: 0x44 at offset 3 and 0x33 at offset 4.
       // The result points into the stream's own memory, so a change through it alters the stream.
       uint8_t* at = stream.Imm(0x11223344, 2);
       ASSERT_EQ(stream.Size(), 5);
       EXPECT_EQ(at[0], 0x44);
       EXPECT_EQ(at[1], 0x33);
       at[1] = 0x99;  // patched later by the caller
       EXPECT_EQ(uint8_t(stream.Memory()[4]), 0x99);
     }},
    {"KeysSharingLow16Bits",
     [] {
       TListHashTable table;
       int a = 0, b = 0, c = 0;
       EXPECT_EQ(table.SetValue(1, &a), nullptr);
       // 65537 is 0x10001 and -65535 is 0xFFFF0001, so both share the low bits 0x0001 with key 1
       // and must still be kept apart. Null from SetValue means the key was new.
       EXPECT_EQ(table.SetValue(65537, &b), nullptr);
       EXPECT_EQ(table.SetValue(-65535, &c), nullptr);  // also low bits 1
       EXPECT_EQ(table.GetValue(1), &a);
       EXPECT_EQ(table.GetValue(65537), &b);
       EXPECT_EQ(table.GetValue(-65535), &c);
       EXPECT_EQ(table.SetValue(1, &c), &a);  // present: first value kept
       EXPECT_EQ(table.GetValue(1), &a);
       // 0x20001 has the same low bits too but was never stored, so a match on the low bits alone
       // would be noticed here.
       EXPECT_EQ(table.GetValue(131073), nullptr);
     }},
    {"HashTableSelfTest",
     [] {
       TListHashTable table;
       EXPECT_TRUE(table.SelfTest(12345, 200000));
       EXPECT_TRUE(table.SelfTest(0, 1000));
     }},
    {"StreamCacheQueueOf4After6Objects",
     [] {
       TStreamPair streams;
       auto cache = numberCache(streams, 4);
       for (int i = 0; i < 6; ++i)
         EXPECT_EQ(cache->Add(new TNumber(100 + i)), i);
       EXPECT_EQ(TNumber::Alive, 4);  // objects 0 and 1 went to the cache stream
       EXPECT_EQ(cache->Count(), 6);
       // Every object has a 16-byte record here, whether it is still queued or already unloaded.
       EXPECT_EQ(streams.Objects.Size(), 6 * 16);
       // The queue runs from the most recently used at the front to the next one to unload at the
       // back. With 0 and 1 gone, that is object 2.
       const TObject* lastInQueue = cache->Queue().back().Reference;
       EXPECT_EQ(valueOf(const_cast<TObject*>(lastInQueue)), 102);
       TObject* first = cache->GetItem(0);  // read back as a new instance
       EXPECT_EQ(valueOf(first), 100);
       EXPECT_EQ(cache->Queue().front().Reference, first);
       EXPECT_EQ(cache->Queue().front().Index, 0);
       EXPECT_EQ(TNumber::Alive, 4);  // object 2 was unloaded and freed
       EXPECT_EQ(valueOf(cache->GetItem(2)), 102);
       // With four places for six objects, this walk keeps unloading and reading back, and no
       // value may be lost on the way.
       for (int i = 0; i < 6; ++i)
         EXPECT_EQ(valueOf(cache->GetItem(i)), 100 + i);
       EXPECT_EQ(valueOf(cache->First()), 100);
       EXPECT_EQ(valueOf(cache->Last()), 105);
       // Destroys the cache while its streams still exist; the objects left in the queue must be
       // freed with it.
       cache.reset();
       EXPECT_EQ(TNumber::Alive, 0);
     }},
    {"NilOutsideRangeAndForEmptyRecords",
     [] {
       TStreamPair streams;
       auto cache = numberCache(streams, 2);
       TListCache memory;
       // The stream mode and the pure memory mode must behave alike, so both go through the same
       // checks.
       for (TListCache* c : {cache.get(), &memory}) {
         // Storing at index 3 of an empty list makes the count 4 and leaves records 0 to 2 empty.
         c->PutItem(3, new TNumber(3));
         EXPECT_EQ(c->Count(), 4);
         EXPECT_EQ(c->GetItem(-1), nullptr);
         EXPECT_EQ(c->GetItem(4), nullptr);
         EXPECT_EQ(c->GetItem(1), nullptr);  // zeroed record
         EXPECT_EQ(valueOf(c->GetItem(3)), 3);
       }
     }},
    {"NegativeIndexAndProtect",
     [] {
       TStreamPair streams;
       auto cache = numberCache(streams, 1);
       TListCache memory;
       for (TListCache* c : {cache.get(), &memory}) {
         // Lives on the stack, so the list must raise before it takes ownership; otherwise it
         // would free an object it cannot free.
         TNumber refused(0);
         EXPECT_EQ(messageOf([&] { c->PutItem(-1, &refused); }),
                   "Cannot store an object an a negative index");
         c->Add(new TNumber(1));
         c->Add(new TNumber(2));  // stream mode: object 1 is written out
         c->SetProtect(true);
         EXPECT_EQ(messageOf([&] { c->PutItem(0, &refused); }), "Attempt to overwrite an existing object");
         c->PutItem(5, new TNumber(5));  // beyond the end is allowed
         EXPECT_EQ(valueOf(c->GetItem(5)), 5);
       }
     }},
    {"SameStreamTwice",
     [] {
       TMemoryStream stream;
       EXPECT_EQ(messageOf([&] {
                   TListCache c(TLcCreateParams{&stream, &stream, 4});
                 }),
                 "Caching stream and objects stream must be different streams");
     }},
    {"ReadBackOfWrongLength",
     [] {
       TStreamPair streams;
       auto cache = numberCache(streams, 1);
       // Only the reader is replaced. The second add unloads the first object with 4 bytes, and
       // GetItem(0) then reads back just 3.
       cache->ReadObj = readShort;
       cache->Add(new TNumber(1));
       cache->Add(new TNumber(2));
       EXPECT_EQ(messageOf([&] { cache->GetItem(0); }), "The read object does not match the written object");
     }},
    {"StaticSizeRewritesInPlace",
     [] {
       TStreamPair streams;
       auto cache = numberCache(streams, 1);
       cache->SetStaticSize(true);
       cache->Add(new TNumber(1));
       cache->Add(new TNumber(2));                            // 1 written at 0
       static_cast<TNumber*>(cache->GetItem(0))->Value = 11;  // 2 written at 4, then 0 loaded
       cache->GetItem(1);                                     // 0 rewritten in place
       // Two records of 4 bytes: the changed object went back to its old place and was not
       // appended.
       EXPECT_EQ(streams.Cache.Size(), 8);
       EXPECT_EQ(valueOf(cache->GetItem(0)), 11);
       // Changes are now dropped on unloading, so the 12 set below is lost and the 11 already on
       // the stream comes back.
       cache->SetUpdateWhenUnload(false);
       static_cast<TNumber*>(cache->GetItem(0))->Value = 12;
       cache->GetItem(1);  // not written back
       EXPECT_EQ(valueOf(cache->GetItem(0)), 11);
     }},
    {"StaticSizeRewriteOfOtherLength",
     [] {
       TStreamPair streams;
       TListCache cache(streams.Params(1));
       cache.WriteObj = writeGrowing;
       cache.ReadObj = readNumber;
       cache.SetStaticSize(true);
       cache.Add(new TNumber(0));
       cache.Add(new TNumber(0));                    // first: 4 bytes at 0
       cache.PutItem(0, new TNumber(1));             // second: 4 bytes at 4; a 5-byte object queued for 0
       auto refused = std::make_unique<TNumber>(3);  // not taken when the add fails
       // The add has to unload object 0, whose 5 bytes would run from offset 0 into the record at
       // offset 4.
       EXPECT_EQ(messageOf([&] { cache.Add(refused.get()); }),
                 "The written object corrupted the consequent object");
     }},
    {"ExchangeSwapsRecordsAndQueue",
     [] {
       TStreamPair streams;
       auto cache = numberCache(streams, 2);
       for (int i = 0; i < 4; ++i)
         cache->Add(new TNumber(i));
       // Index 0 must now lead to the queued object and index 3 to the unloaded one, so the queue
       // entry has to follow its record to the new index.
       cache->Exchange(0, 3);  // 0 on the stream, 3 in the queue
       EXPECT_EQ(valueOf(cache->GetItem(0)), 3);
       EXPECT_EQ(valueOf(cache->GetItem(3)), 0);
       TListCache memory;
       memory.Add(new TNumber(7));
       memory.Add(new TNumber(8));
       memory.Exchange(0, 1);
       EXPECT_EQ(valueOf(memory.GetItem(0)), 8);
     }},
    {"CountAndClear",
     [] {
       TStreamPair streams;
       auto cache = numberCache(streams, 4);
       for (int i = 0; i < 4; ++i)
         cache->Add(new TNumber(i));
       cache->SetCount(2);  // frees the queued 2 and 3
       EXPECT_EQ(TNumber::Alive, 2);
       EXPECT_EQ(cache->Count(), 2);
       EXPECT_EQ(cache->GetItem(2), nullptr);
       // Growing again adds empty records; the objects freed above do not return.
       cache->SetCount(5);
       EXPECT_EQ(cache->Count(), 5);
       EXPECT_EQ(cache->GetItem(4), nullptr);
       cache->Clear();
       EXPECT_EQ(TNumber::Alive, 0);
       EXPECT_EQ(cache->Count(), 0);
       EXPECT_EQ(streams.Cache.Size(), 0);
       TListCache memory;
       memory.Add(new TNumber(1));
       memory.SetCount(3);
       EXPECT_EQ(memory.Count(), 3);
       memory.SetCount(0);
       EXPECT_EQ(TNumber::Alive, 0);
     }},
    {"FilesCreatedAndDeleted",
     [] {
       QTemporaryDir dir;
       const QString cacheFile = dir.filePath("cache.bin");
       const QString objectsFile = dir.filePath("objects.bin");
       {
         // Given paths instead of streams, the cache creates the files itself and deletes them
         // when destroyed, hence the inner scope before the checks.
         TListCache cache(cacheFile, objectsFile, 2);
         cache.WriteObj = writeNumber;
         cache.ReadObj = readNumber;
         for (int i = 0; i < 5; ++i)
           cache.Add(new TNumber(i * 10));
         EXPECT_TRUE(FileExists(cacheFile));
         // Five objects with a queue of two leave 3 and 4 in memory, so this one comes from the
         // file.
         EXPECT_EQ(valueOf(cache.GetItem(1)), 10);
       }
       EXPECT_FALSE(FileExists(cacheFile));
       EXPECT_FALSE(FileExists(objectsFile));
       EXPECT_EQ(TNumber::Alive, 0);
     }},
    {"CachedStreamWritesWholePieces",
     [] {
       TRecordingStream target;
       {
         TCachedStream cached(&target, false);
         EXPECT_EQ(cached.CacheSize(), 4096);
         const QByteArray bytes(10000, 'z');
         EXPECT_EQ(cached.Write(bytes.constData(), bytes.size()), 10000);
         // 10000 bytes are two full pieces of 4096 and a rest of 1808, which waits in the buffer.
         EXPECT_EQ(target.Writes, (std::vector<int64_t>{4096, 4096}));
         EXPECT_EQ(cached.Size(), 10000);  // a size query flushes
         EXPECT_EQ(target.Writes, (std::vector<int64_t>{4096, 4096, 1808}));
         cached.Write("ab", 2);
         // The two new bytes are still buffered, so the target stays at 10000 until the scope
         // ends.
         EXPECT_EQ(target.Size(), 10000);
       }
       EXPECT_EQ(target.Size(), 10002);  // flushed on destruction
     }},
    {"CachedStreamRefusals",
     [] {
       auto* target = new TMemoryStream;
       TCachedStream cached(target, true);  // frees the target
       char byte = 0;
       EXPECT_EQ(messageOf([&] { cached.Read(&byte, 1); }), "TCachedStream does not support reading");
       cached.Write("x", 1);
       EXPECT_EQ(messageOf([&] { cached.SetCacheSize(16); }),
                 "Changing cache size is allowed only when the cache is empty");
       // Empties the buffer, so that the next call fails on the range of the size and not on the
       // pending byte.
       cached.Flush();
       EXPECT_EQ(messageOf([&] { cached.SetCacheSize(0); }), "0 is out of bounds [1, 2147483647]");
       cached.SetCacheSize(1);
       // With a buffer of one byte nothing is held back: the target has all 3 bytes without
       // another flush.
       cached.Write("yz", 2);
       EXPECT_EQ(target->Size(), 3);
     }},
    {"ObjListFreesItems",
     [] {
       {
         TObjList list;
         list.Add(new TNumber(1));
         list.Add(new TNumber(2));
         EXPECT_EQ(TNumber::Alive, 2);
         list.Clear();
         EXPECT_EQ(TNumber::Alive, 0);
         EXPECT_EQ(list.Count(), 0);
         // Left in the list on purpose, to be freed by the destructor and not by Clear.
         list.Add(new TNumber(3));
       }
       EXPECT_EQ(TNumber::Alive, 0);
     }},
};

class StorageEdgeCases : public ::testing::TestWithParam<StorageCase> {
 protected:
  // Keeps objects left over by a failed case from upsetting the counts of the next.
  void SetUp() override { TNumber::Alive = 0; }
};

TEST_P(StorageEdgeCases, Holds)
{
  GetParam().Check();
}

INSTANTIATE_TEST_SUITE_P(Storage, StorageEdgeCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
