/*
 * Turns pictures, shapes and drawings into a tree of nested records and serialises that tree.
 * TEscherStorage holds the shared pictures and the groups, and each TEscherGroup holds one sheet's
 * shapes; their Flush methods only append records to a parent node, and bytes come out when the
 * root's Flush or Bytes is called. Shapes refer to pictures by store position, and counts and ids
 * are read at flush time, so all images, reference counts and shapes must be in place before the
 * records are built. Flushing the same object into a parent twice appends its records twice.
 */
#include "export/biff/vlxEscher.h"

#include <QtEndian>
#include <algorithm>

#include "core/vlxMD5.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"

namespace velmora {

namespace {

// The instance a blip record of a kind carries.
uint16_t BlipInstance(uint8_t Kind)
{
  // A kind without a case here still gets a blip record, with instance 0.
  switch (Kind) {
    case escherBlipEMF:
      return 0x3D4;
    case escherBlipWMF:
      return 0x216;
    case escherBlipJPEG:
      return 0x46A;
    case escherBlipPNG:
      return 0x6E0;
    case escherBlipDIB:
      return 0x7A8;
    case escherBlipTIFF:
      return 0x6E4;
    default:
      return 0;
  }
}

}  // namespace

// ----------------------------------------------------------- TEscherStream

TEscherStream::~TEscherStream() = default;

TEscherRec* TEscherStream::Add()
{
  return Add(0, 0, 0);
}

TEscherRec* TEscherStream::Add(uint8_t Version, uint16_t Instance, uint16_t Kind)
{
  // The vector owns each record through a pointer, so the returned address stays valid when more
  // siblings are added.
  FRecords.push_back(std::make_unique<TEscherRec>(Version, Instance, Kind));
  return FRecords.back().get();
}

TEscherRec* TEscherStream::AddCont(uint16_t Instance, uint16_t Kind)
{
  return Add(15, Instance, Kind);
}

void TEscherStream::WriteVal(uint32_t Value, int Count)
{
  if (Count < 1 || Count > 4) throw EAssertionFailed(QStringLiteral("Bad value size"));
  uint8_t bytes[4];
  // Little-endian order puts the low bytes first, so appending a prefix keeps them: 0x0102 with
  // Count 2 gives 02 01.
  qToLittleEndian(Value, bytes);
  FData.append(reinterpret_cast<const char*>(bytes), Count);
}

void TEscherStream::Write(const void* Data, int64_t Size)
{
  FData.append(static_cast<const char*>(Data), qsizetype(Size));
}

void TEscherStream::Flush(TStream& Stream)
{
  FlushRecords(Stream);
}

void TEscherStream::FlushRecords(TStream& Stream)
{
  for (const auto& rec : FRecords)
    rec->Flush(Stream);
}

QByteArray TEscherStream::Bytes()
{
  TMemoryStream stream;
  Flush(stream);
  return stream.Bytes();
}

// -------------------------------------------------------------- TEscherRec

int64_t TEscherRec::GetESize() const
{
  // Leaves out this record's own header but counts those of its children: 4 data bytes plus a
  // child with 2 give 4 + 2 + 8 = 14.
  int64_t size = Data().size();
  for (const auto& rec : Records())
    size += rec->GetESize() + 8;
  return size;
}

void TEscherRec::Flush(TStream& Stream)
{
  uint8_t header[8];
  // Version takes the low 4 bits and Instance the upper 12: version 15 with instance 1 gives
  // 0x001F.
  qToLittleEndian(uint16_t((Version & 0x0F) | (Instance << 4)), header);
  qToLittleEndian(Kind, header + 2);
  // The length is worked out from the tree before anything is written, so the stream never has to
  // seek back. Data and children must therefore be complete by now.
  qToLittleEndian(uint32_t(GetESize()), header + 4);
  Stream.WriteBuffer(header, 8);
  Stream.WriteBytes(Data());
  FlushRecords(Stream);
}

// ---------------------------------------------------------------- pictures

TEscherPicture::~TEscherPicture() = default;

void TEscherBitmap::Flush(TEscherStream& Rec) const
{
  // This byte is the extra 1 in GetESize; the two must change together.
  Rec.WriteVal(0xFF, 1);
  Rec.Write(Data());
}

void TEscherMetafile::Flush(TEscherStream& Rec) const
{
  const uint32_t size = uint32_t(Data().size());
  // The fixed part is 4 + 16 + 8 + 4 + 1 + 1 = 34 bytes, the number GetESize adds to the data
  // size.
  Rec.WriteVal(size, 4);
  Rec.WriteVal(uint32_t(Bounds.Left), 4);
  Rec.WriteVal(uint32_t(Bounds.Top), 4);
  Rec.WriteVal(uint32_t(Bounds.Right), 4);
  Rec.WriteVal(uint32_t(Bounds.Bottom), 4);
  Rec.WriteVal(uint32_t(MFSize.X), 4);
  Rec.WriteVal(uint32_t(MFSize.Y), 4);
  Rec.WriteVal(size, 4);  // stored size: not compressed
  Rec.WriteVal(0xFE, 1);  // no compression
  Rec.WriteVal(0xFE, 1);  // no filter
  Rec.Write(Data());
}

// ------------------------------------------------------------- TEscherBlip

TEscherBlip::TEscherBlip(std::unique_ptr<TEscherPicture> Pict) : FPict(std::move(Pict))
{
  // Only the data enters the digest, not the kind or a metafile's bounds.
  vlxMD5OfBuffer(FPict->Data().constData(), size_t(FPict->Data().size()), FHash.data());
}

void TEscherBlip::Flush(TEscherStream& Parent) const
{
  TEscherRec* entry = Parent.Add(2, FPict->Kind, escherBSE);
  entry->WriteVal(FPict->Kind, 1);  // Windows type
  entry->WriteVal(FPict->Kind, 1);  // Mac type
  entry->Write(FHash.data(), 16);
  entry->WriteVal(0, 2);  // tag
  // The size of the whole blip record: its 8-byte header, the 16-byte digest and the picture part.
  // A PNG of 100 bytes has a picture part of 101, so 125 is written.
  entry->WriteVal(uint32_t(FPict->GetESize() + 24), 4);
  entry->WriteVal(uint32_t(RefCount), 4);
  entry->WriteVal(0, 4);  // delay offset
  entry->WriteVal(0, 4);  // name length and unused bytes
  // The blip is a child of the entry, so it follows the entry's 36 fixed bytes and counts towards
  // the entry's length. Its type depends on the kind: PNG gives 0xF018 + 6 = 0xF01E.
  TEscherRec* blip = entry->Add(0, BlipInstance(FPict->Kind), uint16_t(escherBlipFirst + FPict->Kind));
  blip->Write(FHash.data(), 16);
  FPict->Flush(*blip);
}

// --------------------------------------------------------- TEscherPropList

TEscherProp& TEscherPropList::Add(uint16_t Id)
{
  // The upper bound places a repeated id after its equals, so duplicates are kept in the order
  // added.
  const auto at =
      std::upper_bound(FS.begin(), FS.end(), Id, [](uint16_t id, const TEscherProp& p) { return id < p.Id; });
  TEscherProp prop;
  prop.Id = Id;
  // The reference points into the vector and is valid only until the next Add, so fill in the
  // property first.
  return *FS.insert(at, prop);
}

void TEscherPropList::Flush(TEscherStream& Parent) const
{
  if (FS.empty()) return;
  // The instance carries the number of properties, each 6 bytes long: three properties give
  // instance 3 and 18 bytes of data.
  TEscherRec* rec = Parent.Add(3, uint16_t(FS.size()), escherOpt);
  for (const TEscherProp& prop : FS) {
    // The two top bits are flags and the id keeps the lower 14: id 0x0104 with Blip set is written
    // as 0x4104.
    rec->WriteVal((prop.Id & 0x3FFF) | (prop.Blip ? 0x4000 : 0) | (prop.Complex ? 0x8000 : 0), 2);
    rec->WriteVal(uint32_t(prop.Value), 4);
  }
}

// --------------------------------------------------------- TEscherShapePos

void TEscherShapePos::Flush(TEscherStream& Parent) const
{
  // Nine 16-bit values, 18 bytes, with each column or row directly followed by its offset.
  TEscherRec* rec = Parent.Add(0, 0, escherClientAnchor);
  for (uint16_t value :
       {uint16_t(0), Left, LeftOffset, Top, TopOffset, Right, RightOffset, Bottom, BottomOffset})
    rec->WriteVal(value, 2);
}

// ------------------------------------------------------------ TEscherShape

void TEscherShape::Flush(TEscherStream& Parent) const
{
  constexpr uint16_t PictureFrame = 75;
  constexpr uint16_t PropPicture = 0x0104;
  TEscherRec* container = Parent.AddCont(0, escherSpContainer);
  TEscherRec* sp = container->Add(2, PictureFrame, escherSp);
  sp->WriteVal(uint32_t(Id), 4);
  sp->WriteVal(Flags, 4);
  TEscherPropList props;
  TEscherProp& picture = props.Add(PropPicture);
  picture.Blip = true;
  // Blip references count from 1, so the picture at store index 0 is written as 1.
  picture.Value = Image + 1;
  props.Flush(*container);
  Pos.Flush(*container);
  // Where the sheet's object record attaches to the shape.
  container->Add(0, 0, escherClientData);
}

// ------------------------------------------------------------ TEscherGroup

TEscherShape* TEscherGroup::Add()
{
  // FSId starts at 1 because Id × 1024 itself belongs to the group's patriarch: the first shapes
  // of drawing 2 get 2049 and 2050.
  FShapes.push_back(std::make_unique<TEscherShape>(Id * 1024 + FSId));
  ++FSId;
  return FShapes.back().get();
}

void TEscherGroup::Flush(TEscherStream& Parent) const
{
  TEscherRec* drawing = Parent.AddCont(0, escherDgContainer);
  TEscherRec* dg = drawing->Add(0, uint16_t(Id), escherDg);
  // The patriarch counts as a shape. Drawing 2 with three shapes writes 4 and the last id, 2051;
  // with none it writes 1 and the patriarch's own id, 2048.
  dg->WriteVal(uint32_t(FShapes.size() + 1), 4);
  dg->WriteVal(uint32_t(FShapes.empty() ? Id * 1024 : FShapes.back()->Id), 4);
  TEscherRec* group = drawing->AddCont(0, escherSpgrContainer);
  // The patriarch describes the group itself and has to be the first shape in the group container,
  // before the picture frames.
  TEscherRec* patriarch = group->AddCont(0, escherSpContainer);
  patriarch->Add(1, 0, escherSpgr)->Write(QByteArray(16, '\0'));
  TEscherRec* sp = patriarch->Add(2, 0, escherSp);
  sp->WriteVal(uint32_t(Id * 1024), 4);
  sp->WriteVal(5, 4);  // group and patriarch
  for (const auto& shape : FShapes)
    shape->Flush(*group);
}

// ---------------------------------------------------------- TEscherStorage

TEscherStorage::TEscherStorage()
{
  FProps.Add(0x00BF).Value = 0x00080008;
  FProps.Add(0x0181).Value = 0x08000041;
  FProps.Add(0x01C0).Value = 0x08000040;
}

TEscherGroup* TEscherStorage::AddGroup()
{
  // The size is read before the group is added, so numbering starts at 1.
  FGroups.push_back(std::make_unique<TEscherGroup>(int32_t(FGroups.size() + 1)));
  return FGroups.back().get();
}

TEscherBlip* TEscherStorage::AddImage(std::unique_ptr<TEscherPicture> Pict)
{
  // The blip is built before the lookup because its constructor computes the digest. On a match
  // this local pointer frees the new blip together with its picture.
  auto blip = std::make_unique<TEscherBlip>(std::move(Pict));
  const auto found = FImageByHash.find(blip->Hash());
  if (found != FImageByHash.end()) return found->second;
  blip->Index = int(FImages.size());
  // The map only borrows the blip. FImages owns it and removes nothing, so the pointer stays valid
  // as the store grows.
  FImageByHash.emplace(blip->Hash(), blip.get());
  FImages.push_back(std::move(blip));
  return FImages.back().get();
}

void TEscherStorage::Flush(TEscherStream& Parent) const
{
  TEscherRec* container = Parent.AddCont(0, escherDggContainer);
  TEscherRec* dgg = container->Add(0, 0, escherDgg);
  const uint32_t groups = uint32_t(FGroups.size());
  uint32_t shapesSaved = 0;
  // One more per group for its patriarch, as in the group's own drawing record.
  for (const auto& group : FGroups)
    shapesSaved += uint32_t(group->Count() + 1);
  // Two groups give (2 + 1) × 1024 + 1 = 3073, above the first id of the last group.
  dgg->WriteVal((groups + 1) * 1024 + 1, 4);  // shape id bound
  // One more than the entries written below, which are one per group.
  dgg->WriteVal(groups + 1, 4);               // id clusters
  dgg->WriteVal(shapesSaved, 4);
  dgg->WriteVal(groups, 4);  // drawings saved
  for (const auto& group : FGroups) {
    dgg->WriteVal(uint32_t(group->Id), 4);
    dgg->WriteVal(uint32_t(group->Count() + 1), 4);
  }
  // The blips go out in the order of FImages, which keeps each entry at the position its Index
  // holds; the shapes' references rely on that.
  TEscherRec* store = container->AddCont(uint16_t(FImages.size()), escherBStoreContainer);
  for (const auto& blip : FImages)
    blip->Flush(*store);
  FProps.Flush(*container);
  // The instance is the number of values that follow.
  TEscherRec* colours = container->Add(0, 4, escherSplitMenuColors);
  for (uint32_t value : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u})
    colours->WriteVal(value, 4);
}

}  // namespace velmora
