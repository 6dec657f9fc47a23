/*
 * Builds small drawing trees, serialises them to bytes and checks those bytes field by field. Most
 * tests take a group and its shapes from a storage, flush the storage, the group or a single shape
 * through `serialise`, and turn the bytes back into a `Rec` tree with `parse`. Flushing the
 * storage gives the global records, such as the picture store and id clusters, while flushing a
 * group gives one drawing. Expected values are written out by hand, so offsets in the checks count
 * from the start of a record's body, after its 8-byte header.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "BiffTestSupport.h"
#include "core/vlxMD5.h"
#include "export/biff/vlxEscher.h"

using namespace velmora;
using velmora::test::le16;
using velmora::test::le32;

namespace {

// A record read back from the serialised tree.
struct Rec {
  int version = 0;
  int instance = 0;
  int type = 0;
  QByteArray data;  // the body (a container's holds its children)
  // Filled only when the version is 15; for other records the body stays as raw bytes in `data`.
  std::vector<Rec> children;

  // Searches direct children only, so nested records need chained calls. The pointer refers into
  // `children` and is valid only while this record lives unchanged; null means no match.
  const Rec* find(int Type) const
  {
    for (const Rec& c : children)
      if (c.type == Type) return &c;
    return nullptr;
  }
  std::vector<const Rec*> all(int Type) const
  {
    std::vector<const Rec*> found;
    for (const Rec& c : children)
      if (c.type == Type) found.push_back(&c);
    return found;
  }
};

// Splits a run of sibling records and recurses into containers. The first word packs version and
// instance: 0x003F gives version 15 and instance 3. Length excludes the header, hence the step of
// 8 + length.
std::vector<Rec> parse(const QByteArray& Bytes)
{
  std::vector<Rec> records;
  qsizetype at = 0;
  while (at < Bytes.size()) {
    EXPECT_LE(at + 8, Bytes.size());
    Rec r;
    const uint16_t verInst = le16(Bytes, at);
    r.version = verInst & 0x0F;
    r.instance = verInst >> 4;
    r.type = le16(Bytes, at + 2);
    const uint32_t length = le32(Bytes, at + 4);
    EXPECT_LE(at + 8 + qsizetype(length), Bytes.size());
    r.data = Bytes.mid(at + 8, length);
    if (r.version == 15) r.children = parse(r.data);
    records.push_back(r);
    at += 8 + length;
  }
  return records;
}

// The root stream adds no header of its own, so the result holds just the records that `Fill`
// adds, and is empty if it adds none.
QByteArray serialise(const std::function<void(TEscherStream&)>& Fill)
{
  TEscherStream root;
  Fill(root);
  return root.Bytes();
}

// Each call makes a new object, so two equal pictures can be matched only by content, not by
// pointer.
std::unique_ptr<TEscherPicture> png(const QByteArray& Bytes)
{
  return std::make_unique<TEscherBitmap>(escherBlipPNG, Bytes);
}

}  // namespace

TEST(Escher, RecordHeaderAndSize)
{
  const QByteArray bytes = serialise([](TEscherStream& root) {
    TEscherRec* cont = root.AddCont(3, 0xF004);
    // Instance 75 and version 2 pack to 75 × 16 + 2 = 0x04B2, stored low byte first as B2 04.
    cont->Add(2, 75, 0xF00A)->WriteVal(0x01020304, 4);
    cont->Add()->WriteVal(7, 2);
  });
  EXPECT_EQ(bytes.left(8), QByteArray::fromHex("3F0004F016000000"));  // 15 + 3 × 16, length 12 + 10
  EXPECT_EQ(bytes.mid(8, 8), QByteArray::fromHex("B2040AF004000000"));
  EXPECT_EQ(bytes.size(), 8 + 22);
}

TEST(Escher, SamePictureTwiceIsOneBlipUsedTwice)
{
  const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(200, 'p');
  TEscherStorage storage;
  TEscherGroup* group = storage.AddGroup();
  for (int i = 0; i < 2; ++i) {
    TEscherBlip* blip = storage.AddImage(png(picture));
    // The caller counts the uses; adding the same picture again returns the existing blip, so the
    // count reaches 2.
    ++blip->RefCount;
    group->Add()->Image = blip->Index;
  }
  ASSERT_EQ(storage.ImageCount(), 1);
  EXPECT_EQ(storage.Image(0)->RefCount, 2);

  const std::vector<Rec> globals = parse(serialise([&](TEscherStream& s) { storage.Flush(s); }));
  ASSERT_EQ(globals.size(), 1u);
  const Rec* store = globals[0].find(escherBStoreContainer);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->instance, 1);
  ASSERT_EQ(store->children.size(), 1u);
  const Rec& entry = store->children[0];
  EXPECT_EQ(entry.version, 2);
  EXPECT_EQ(entry.instance, escherBlipPNG);
  uint8_t digest[16];
  vlxMD5OfBuffer(picture.constData(), size_t(picture.size()), digest);
  EXPECT_EQ(entry.data.mid(2, 16), QByteArray(reinterpret_cast<const char*>(digest), 16));
  // The size covers the whole embedded blip record: 8 bytes of header, 16 of digest, one tag byte
  // and the picture, here 208 + 25 = 233.
  EXPECT_EQ(le32(entry.data, 20), uint32_t(picture.size() + 1 + 24));
  EXPECT_EQ(le32(entry.data, 24), 2u);  // reference count
  // The blip record follows 36 fixed bytes of the store entry.
  const std::vector<Rec> blip = parse(entry.data.mid(36));
  ASSERT_EQ(blip.size(), 1u);
  EXPECT_EQ(blip[0].type, escherBlipFirst + escherBlipPNG);
  EXPECT_EQ(blip[0].instance, 0x6E0);
  EXPECT_EQ(blip[0].data.mid(16, 1), QByteArray("\xFF"));
  EXPECT_EQ(blip[0].data.mid(17), picture);

  const std::vector<Rec> sheet = parse(serialise([&](TEscherStream& s) { group->Flush(s); }));
  const Rec* spgr = sheet[0].find(escherSpgrContainer);
  ASSERT_TRUE(spgr);
  const auto shapes = spgr->all(escherSpContainer);
  ASSERT_EQ(shapes.size(), 3u);  // the group shape, then the two pictures
  for (int i = 1; i <= 2; ++i) {
    const Rec* opt = shapes[size_t(i)]->find(escherOpt);
    ASSERT_TRUE(opt);
    EXPECT_EQ(opt->instance, 1);
    EXPECT_EQ(le16(opt->data, 0), 0x4104);  // the picture, a blip number
    EXPECT_EQ(le32(opt->data, 2), 1u);
  }
}

// Drawing n numbers its shapes from n × 1024, and the group shape takes that first id. Added
// shapes therefore start at 1025 and 2049.
TEST(Escher, ShapeIdsOfTwoDrawings)
{
  TEscherStorage storage;
  TEscherGroup* first = storage.AddGroup();
  TEscherGroup* second = storage.AddGroup();
  EXPECT_EQ(first->Add()->Id, 1025);
  EXPECT_EQ(first->Add()->Id, 1026);
  EXPECT_EQ(second->Add()->Id, 2049);
  const std::vector<Rec> globals = parse(serialise([&](TEscherStream& s) { storage.Flush(s); }));
  const Rec* dgg = globals[0].find(escherDgg);
  ASSERT_TRUE(dgg);
  EXPECT_EQ(le32(dgg->data, 0), 3073u);
  EXPECT_EQ(le32(dgg->data, 4), 3u);  // id clusters
  EXPECT_EQ(le32(dgg->data, 8), 5u);  // shapes saved: 3 + 2
  EXPECT_EQ(le32(dgg->data, 12), 2u);
  // Pairs of drawing number and ids used: drawing 1 uses 1024 to 1026, drawing 2 uses 2048 and
  // 2049.
  EXPECT_EQ(le32(dgg->data, 16), 1u);
  EXPECT_EQ(le32(dgg->data, 20), 3u);
  EXPECT_EQ(le32(dgg->data, 24), 2u);
  EXPECT_EQ(le32(dgg->data, 28), 2u);
  // Default properties and the split-menu colours follow the empty store.
  EXPECT_EQ(globals[0].find(escherBStoreContainer)->children.size(), 0u);
  EXPECT_EQ(globals[0].find(escherOpt)->instance, 3);
  EXPECT_EQ(globals[0].find(escherSplitMenuColors)->data,
            QByteArray::fromHex("0D0000080C00000817000008F7000010"));
}

TEST(Escher, DrawingRecordCountsTheGroupShape)
{
  TEscherStorage storage;
  // Takes drawing number 1, so that the group under test is number 2 and its ids start at 2048.
  storage.AddGroup();
  TEscherGroup* group = storage.AddGroup();
  for (int i = 0; i < 3; ++i)
    group->Add();
  // One past the last id in use: the shapes have 2049 to 2051, and the drawing record below stores
  // 2051.
  EXPECT_EQ(group->GetMaxSId(), 2 * 1024 + 4);
  const std::vector<Rec> sheet = parse(serialise([&](TEscherStream& s) { group->Flush(s); }));
  ASSERT_EQ(sheet.size(), 1u);
  EXPECT_EQ(sheet[0].type, escherDgContainer);
  const Rec* dg = sheet[0].find(escherDg);
  ASSERT_TRUE(dg);
  EXPECT_EQ(dg->instance, 2);
  EXPECT_EQ(le32(dg->data, 0), 4u);
  EXPECT_EQ(le32(dg->data, 4), uint32_t(2 * 1024 + 3));
  const Rec* patriarch = sheet[0].find(escherSpgrContainer)->find(escherSpContainer);
  EXPECT_EQ(patriarch->find(escherSpgr)->data, QByteArray(16, '\0'));
  EXPECT_EQ(le32(patriarch->find(escherSp)->data, 0), 2048u);
  EXPECT_EQ(le32(patriarch->find(escherSp)->data, 4), 5u);
}

TEST(Escher, AnchorAndShapeRecords)
{
  TEscherStorage storage;
  TEscherShape* shape = storage.AddGroup()->Add();
  shape->Pos = {1, 2, 3, 4, 10, 20, 30, 40};
  const std::vector<Rec> recs = parse(serialise([&](TEscherStream& s) { shape->Flush(s); }));
  ASSERT_EQ(recs.size(), 1u);
  const Rec* sp = recs[0].find(escherSp);
  EXPECT_EQ(sp->version, 2);
  EXPECT_EQ(sp->instance, 75);
  EXPECT_EQ(le32(sp->data, 0), 1025u);
  EXPECT_EQ(le32(sp->data, 4), 0x800u);
  const Rec* anchor = recs[0].find(escherClientAnchor);
  ASSERT_TRUE(anchor);
  // After a zero word, each of the first four `Pos` values is followed by its partner from the
  // last four: 1 and 10, 2 and 20, 3 and 30, 4 and 40.
  EXPECT_EQ(anchor->data, QByteArray::fromHex("0000"
                                              "0100"
                                              "0A00"
                                              "0200"
                                              "1400"
                                              "0300"
                                              "1E00"
                                              "0400"
                                              "2800"));
}

// An empty list gives no record at all, not even a header. Otherwise properties come out by
// ascending id, six bytes each, and a repeated id is kept in the order added. `Complex` sets the
// top bit of the id, turning 0x0181 into 0x8181.
TEST(Escher, EmptyPropertyListWritesNothing)
{
  TEscherPropList list;
  EXPECT_TRUE(serialise([&](TEscherStream& s) { list.Flush(s); }).isEmpty());
  list.Add(0x0181).Value = 1;
  list.Add(0x00BF).Value = 2;
  TEscherProp& complex = list.Add(0x0181);
  complex.Complex = true;
  complex.Value = 3;
  const std::vector<Rec> recs = parse(serialise([&](TEscherStream& s) { list.Flush(s); }));
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].instance, 3);
  EXPECT_EQ(recs[0].data, QByteArray::fromHex("BF0002000000"
                                              "810101000000"
                                              "818103000000"));
}

TEST(Escher, MetafileBlip)
{
  const QByteArray emf(1000, 'e');
  auto meta = std::make_unique<TEscherMetafile>(escherBlipEMF, emf);
  meta->Bounds = {0, 0, 200, 100};
  // 9525 units per pixel is 914400 units per inch at 96 pixels per inch.
  meta->MFSize = {200 * 9525, 100 * 9525};
  TEscherStorage storage;
  storage.AddImage(std::move(meta));
  const std::vector<Rec> globals = parse(serialise([&](TEscherStream& s) { storage.Flush(s); }));
  const Rec& entry = globals[0].find(escherBStoreContainer)->children.at(0);
  const std::vector<Rec> blip = parse(entry.data.mid(36));
  ASSERT_EQ(blip.size(), 1u);
  EXPECT_EQ(blip[0].type, 0xF01A);
  EXPECT_EQ(blip[0].instance, 0x3D4);
  // A 16-byte digest and a 34-byte metafile header precede the data, 1050 bytes in all.
  EXPECT_EQ(blip[0].data.size(), 16 + 34 + emf.size());
  const QByteArray header = blip[0].data.mid(16, 34);
  EXPECT_EQ(le32(header, 0), 1000u);
  EXPECT_EQ(le32(header, 12), 200u);
  EXPECT_EQ(le32(header, 16), 100u);
  EXPECT_EQ(le32(header, 20), 200u * 9525);
  // Equal to the size at offset 0, as the data is stored uncompressed.
  EXPECT_EQ(le32(header, 28), 1000u);
  EXPECT_EQ(header.mid(32), QByteArray("\xFE\xFE"));
}
