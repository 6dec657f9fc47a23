/*
 * Turns a tree of named entries into a compound file, the sector-based container of older Office
 * documents. Flush numbers the entries, links siblings, places the data in big or mini sectors,
 * then adds the directory, the mini stream's table, the allocation table and its extension. Each
 * step takes the next free sector numbers, so the order is fixed: the allocation table can be
 * sized only once the other sectors are counted. Long data supplied by a writer only reserves
 * sectors at first; its bytes are produced while the finished file goes out, so they are never
 * held in memory here.
 */
#include "export/biff/vlxCbff.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

#include "platform/base/Exceptions.h"
#include "platform/base/Object.h"

namespace velmora {

namespace {

constexpr int DirEntrySize = 128;
constexpr int HeaderSize = 512;
constexpr int HeaderDifatSlots = 109;
// Entry types of the directory.
constexpr uint8_t TypeEmpty = 0;
constexpr uint8_t TypeStorage = 1;
constexpr uint8_t TypeStream = 2;
constexpr uint8_t TypeRoot = 5;
constexpr uint8_t ColourBlack = 1;

void PutInt32(uint8_t* Where, int32_t Value)
{
  qToLittleEndian(Value, Where);
}

void AppendInt32(TStream& Stream, int32_t Value)
{
  uint8_t bytes[4];
  PutInt32(bytes, Value);
  Stream.WriteBuffer(bytes, 4);
}

// Directory order of sibling names: shorter names first, names of equal
// length by their upper-case code units.
bool NameLess(const QString& A, const QString& B)
{
  if (A.size() != B.size()) return A.size() < B.size();
  return NameKey(A) < NameKey(B);
}

// An unused directory slot: no name, no type, no links, no data.
void WriteEmptyEntry(TStream& Stream)
{
  uint8_t record[DirEntrySize] = {};
  PutInt32(record + 68, cbffNoStream);
  PutInt32(record + 72, cbffNoStream);
  PutInt32(record + 76, cbffNoStream);
  Stream.WriteBuffer(record, DirEntrySize);
}

// An entry's ID is its position in this list. Flush writes the directory records in the same
// order, so the IDs serve as directory indexes and the root gets 0.
void CollectPreorder(TCbffDir* Dir, std::vector<TCbffDir*>& Entries)
{
  Dir->SelfID = int32_t(Entries.size());
  Entries.push_back(Dir);
  for (const auto& child : Dir->Childs())
    CollectPreorder(child.get(), Entries);
}

// Links the children of every entry into a chain of left links in name
// order: the parent points at the last name, each child at the one before
// it. Sorting first keeps the tree ordered whatever order they were added in.
void LinkSiblings(const std::vector<TCbffDir*>& Entries)
{
  for (TCbffDir* dir : Entries) {
    if (dir->Childs().empty()) continue;
    // For children "BB", "A" and "C" the order is A, C, BB: the parent points at BB, BB's left
    // link at C and C's at A. The right links stay empty.
    std::vector<TCbffDir*> sorted;
    for (const auto& child : dir->Childs())
      sorted.push_back(child.get());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TCbffDir* a, const TCbffDir* b) { return NameLess(a->Name(), b->Name()); });
    for (size_t i = 1; i < sorted.size(); ++i)
      sorted[i]->LeftID = sorted[i - 1]->SelfID;
    dir->ChildID = sorted.back()->SelfID;
  }
}

}  // namespace

// ------------------------------------------------------------- TCbffStream

TCbffStream::TCbffStream(int SecShift) : FStream(SecShift), FSAT(SecShift) {}

// Copies the data to whole sectors, the last filled up with 0xFF, and returns the number of the
// first. Empty data takes no sector and gets the end-of-chain mark, which the directory record
// stores as its start.
int32_t TCbffStream::WriteStream(const void* Data, int64_t Size)
{
  if (Size <= 0) return cbffEndOfChain;
  const int64_t first = SectorCount();
  FStream.Seek(0, soEnd);
  FStream.WriteBuffer(Data, Size);
  FStream.EndBlock(0xFF);
  Chain(first, SectorCount() - 1);
  return int32_t(first);
}

// Claims sector numbers without storing bytes. Only the address of Writer is kept, so it must stay
// alive and unchanged until WriteTo has run.
int32_t TCbffStream::ReserveStream(int64_t Size, const TCbffWriter& Writer)
{
  if (Size <= 0) throw EAssertionFailed(QStringLiteral("No data to reserve sectors for"));
  const int64_t first = SectorCount();
  // The current size of the stored bytes marks where the writer's output belongs; two reservations
  // in a row share the same position and come out in the order made.
  FReserved.push_back({FStream.Size(), Size, &Writer});
  const int64_t sectorSize = int64_t(1) << FStream.BlockShift();
  FReservedSectors += (Size + sectorSize - 1) / sectorSize;
  Chain(first, SectorCount() - 1);
  return int32_t(first);
}

// The sectors of one stream are consecutive, so each entry names the next sector and the last ends
// the chain: sectors 4 to 6 append 5, 6 and the end mark. The table must hold one entry for each
// earlier sector, or the entries would land on the wrong ones.
void TCbffStream::Chain(int64_t First, int64_t Last)
{
  FSAT.Seek(0, soEnd);
  for (int64_t sector = First; sector < Last; ++sector)
    AppendInt32(FSAT, int32_t(sector + 1));
  AppendInt32(FSAT, cbffEndOfChain);
}

// Merges the stored bytes with the output of the writers, in sector order. Positions are compared
// relative to the start of each writer's output, so Stream need not begin at 0.
void TCbffStream::WriteTo(TStream& Stream)
{
  const char* bytes = static_cast<const char*>(FStream.Memory());
  const int64_t sectorSize = int64_t(1) << FStream.BlockShift();
  int64_t from = 0;
  for (const TReserved& reserved : FReserved) {
    if (reserved.At > from) Stream.WriteBuffer(bytes + from, reserved.At - from);
    from = reserved.At;
    const int64_t start = Stream.Position();
    (*reserved.Writer)(Stream);
    // The chains and the directory were built from the announced size, so another length would not
    // match them. The exception leaves the part already written in Stream.
    if (Stream.Position() - start != reserved.Size)
      throw EAssertionFailed(QStringLiteral("A stream of the compound file has not the size announced"));
    // With 512-byte sectors, 5000 bytes fill 9 sectors and 392 bytes of a tenth, so 120 bytes of
    // padding follow; an exact multiple gets none.
    const std::vector<char> padding(size_t((sectorSize - reserved.Size % sectorSize) % sectorSize),
                                    char(0xFF));
    if (!padding.empty()) Stream.WriteBuffer(padding.data(), int64_t(padding.size()));
  }
  if (FStream.Size() > from) Stream.WriteBuffer(bytes + from, FStream.Size() - from);
}

// ---------------------------------------------------------------- TCbffDir

TCbffDir::TCbffDir(const QString& Name, TCbffDir* Parent) : FName(Name), FParent(Parent), FStream(9) {}

void TCbffDir::SetSource(int64_t Size, TCbffWriter Writer)
{
  FSourceSize = Size;
  FSource = std::move(Writer);
}

// The parent owns the new entry. The returned pointer survives later additions, because the list
// moves only the owning pointers and not the entries.
TCbffDir* TCbffDir::Add(const QString& Name)
{
  FChilds.push_back(std::make_unique<TCbffDir>(Name, this));
  return FChilds.back().get();
}

void TCbffDir::Flush(TStream& Stream)
{
  uint8_t record[DirEntrySize] = {};
  // The name field has 64 bytes: 31 UTF-16 units and a terminating zero, which the cleared record
  // supplies. The length stored counts that zero in bytes, so "Workbook" gives 18.
  const QString name = FName.left(31);
  for (int i = 0; i < name.size(); ++i)
    qToLittleEndian(name.at(i).unicode(), record + 2 * i);
  qToLittleEndian(uint16_t((name.size() + 1) * 2), record + 64);
  // An added entry without children is a stream, an empty one included.
  record[66] = !FParent ? TypeRoot : !FChilds.empty() ? TypeStorage : TypeStream;
  record[67] = ColourBlack;
  PutInt32(record + 68, LeftID);
  PutInt32(record + 72, RightID);
  PutInt32(record + 76, ChildID);
  PutInt32(record + 116, SecID);
  PutInt32(record + 120, int32_t(DataSize));
  Stream.WriteBuffer(record, DirEntrySize);
}

// ----------------------------------------------------------- TCbffDocument

TCbffDocument::TCbffDocument() : FRoot(std::make_unique<TCbffDir>(QStringLiteral("Root Entry"), nullptr)) {}

TCbffDocument::~TCbffDocument() = default;

void TCbffDocument::Flush(TStream& Stream)
{
  TCbffStream big(SecShift);
  TCbffStream mini(ShortSecShift);
  TBlockStream directory(SecShift);

  std::vector<TCbffDir*> entries;
  CollectPreorder(FRoot.get(), entries);
  for (TCbffDir* dir : entries) {
    // Links and places from an earlier Flush are dropped, since LinkSiblings sets only those that
    // are needed.
    dir->LeftID = dir->RightID = dir->ChildID = cbffNoStream;
    dir->SecID = cbffEndOfChain;
    dir->DataSize = 0;
  }
  LinkSiblings(entries);

  // The data: long streams in big sectors, short ones in the mini stream,
  // which itself follows as the root's data.
  // Long data of a writer goes out straight from it; short data joins the
  // mini stream.
  for (size_t i = 1; i < entries.size(); ++i) {
    TCbffDir& entry = *entries[i];
    TBlockStream& data = entry.Stream();
    if (entry.Source()) {
      // The unsigned comparison also sends a negative size this way, where ReserveStream rejects
      // it. A shorter source is run at once into the entry's own stream, and the size it really
      // wrote counts, not the one announced.
      if (uint64_t(entry.SourceSize()) >= MinStreamSize) {
        entry.DataSize = entry.SourceSize();
        entry.SecID = big.ReserveStream(entry.SourceSize(), entry.Source());
        continue;
      }
      data.Clear();
      entry.Source()(data);
    }
    entry.DataSize = data.Size();
    // Readers choose between big and mini sectors by the size alone, so this test must agree with
    // the limit stored in the header; data of exactly MinStreamSize goes to big sectors.
    TCbffStream& space = uint64_t(data.Size()) >= MinStreamSize ? big : mini;
    entry.SecID = space.WriteStream(data.Memory(), data.Size());
  }
  if (mini.Stream().Size() > 0) {
    FRoot->DataSize = mini.Stream().Size();
    FRoot->SecID = big.WriteStream(mini.Stream().Memory(), mini.Stream().Size());
  }

  // The directory fills whole sectors; the slots left over are unused.
  for (TCbffDir* dir : entries)
    dir->Flush(directory);
  while (directory.Size() % (int64_t(1) << SecShift) != 0)
    WriteEmptyEntry(directory);

  uint8_t header[HeaderSize] = {};
  static constexpr uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header, Signature, sizeof Signature);
  qToLittleEndian(uint16_t(0x003E), header + 24);
  qToLittleEndian(uint16_t(3), header + 26);
  qToLittleEndian(uint16_t(0xFFFE), header + 28);
  qToLittleEndian(uint16_t(SecShift), header + 30);
  qToLittleEndian(uint16_t(ShortSecShift), header + 32);
  PutInt32(header + 48, big.WriteStream(directory.Memory(), directory.Size()));
  qToLittleEndian(MinStreamSize, header + 56);
  if (mini.SAT().Size() > 0) {
    PutInt32(header + 60, big.WriteStream(mini.SAT().Memory(), mini.SAT().Size()));
    const int64_t sectorSize = int64_t(1) << SecShift;
    PutInt32(header + 64, int32_t((mini.SAT().Size() + sectorSize - 1) / sectorSize));
  } else {
    PutInt32(header + 60, cbffEndOfChain);
    PutInt32(header + 64, 0);
  }

  // The allocation table covers the data sectors, its own sectors and the
  // sectors of its extension (the DIFAT), which lists the table sectors
  // beyond the 109 the header holds.
  const int64_t dataSectors = big.SectorCount();
  const int64_t entriesPerSector = (int64_t(1) << SecShift) / 4;
  const int64_t difatPerSector = entriesPerSector - 1;
  int64_t fatSectors = 1;
  int64_t difatSectors = 0;
  // Adding table sectors uses up entries too, so the count grows until the table covers itself.
  // With 128 entries per sector, 1000 data sectors need 8 table sectors: 7 give 896 entries for
  // 1007 sectors, 8 give 1024 for 1008. A 110th table sector brings the first extension sector.
  for (;;) {
    difatSectors = fatSectors > HeaderDifatSlots
                       ? (fatSectors - HeaderDifatSlots + difatPerSector - 1) / difatPerSector
                       : 0;
    if (dataSectors + fatSectors + difatSectors <= fatSectors * entriesPerSector) break;
    ++fatSectors;
  }
  TBlockStream& sat = big.SAT();
  sat.Seek(0, soEnd);
  for (int64_t i = 0; i < fatSectors; ++i)
    AppendInt32(sat, cbffFatSect);
  for (int64_t i = 0; i < difatSectors; ++i)
    AppendInt32(sat, cbffDifSect);
  sat.EndBlock(0xFF);

  TBlockStream& sectors = big.Stream();
  sectors.Seek(0, soEnd);
  // The table is added without Chain, because its own sectors were already marked above. Its size
  // is now exactly fatSectors sectors, so the extension starts at firstDifat.
  sectors.WriteBuffer(sat.Memory(), sat.Size());
  const int64_t firstFat = dataSectors;
  const int64_t firstDifat = dataSectors + fatSectors;
  for (int64_t i = 0; i < HeaderDifatSlots; ++i)
    PutInt32(header + 76 + 4 * i, i < fatSectors ? int32_t(firstFat + i) : cbffFreeSect);
  // Each extension sector lists table sectors and keeps its last entry for the number of the next
  // extension sector; unused slots are marked free.
  for (int64_t k = 0; k < difatSectors; ++k) {
    for (int64_t slot = 0; slot < difatPerSector; ++slot) {
      const int64_t index = HeaderDifatSlots + k * difatPerSector + slot;
      AppendInt32(sectors, index < fatSectors ? int32_t(firstFat + index) : cbffFreeSect);
    }
    AppendInt32(sectors, k + 1 < difatSectors ? int32_t(firstDifat + k + 1) : cbffEndOfChain);
  }
  PutInt32(header + 44, int32_t(fatSectors));
  PutInt32(header + 68, difatSectors > 0 ? int32_t(firstDifat) : cbffEndOfChain);
  PutInt32(header + 72, int32_t(difatSectors));

  // The header precedes sector 0 and has no number of its own, so it goes out separately from the
  // sectors.
  Stream.WriteBuffer(header, HeaderSize);
  big.WriteTo(Stream);
}

}  // namespace velmora
