// The drawing layer of a workbook: one drawing-group container with every
// distinct picture once (the blip store, pictures told apart by the MD5 of
// their data) and the default properties, and per sheet a drawing container
// with a group of picture frames anchored to cells. The records are built as
// a tree in memory and serialised in one pass; the workbook wraps the bytes
// in its own drawing records.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace velmora {

class TStream;
class TEscherRec;

// Record types.
inline constexpr uint16_t escherDggContainer = 0xF000;
inline constexpr uint16_t escherBStoreContainer = 0xF001;
inline constexpr uint16_t escherDgContainer = 0xF002;
inline constexpr uint16_t escherSpgrContainer = 0xF003;
inline constexpr uint16_t escherSpContainer = 0xF004;
inline constexpr uint16_t escherDgg = 0xF006;
inline constexpr uint16_t escherBSE = 0xF007;
inline constexpr uint16_t escherDg = 0xF008;
inline constexpr uint16_t escherSpgr = 0xF009;
inline constexpr uint16_t escherSp = 0xF00A;
inline constexpr uint16_t escherOpt = 0xF00B;
inline constexpr uint16_t escherClientAnchor = 0xF010;
inline constexpr uint16_t escherClientData = 0xF011;
inline constexpr uint16_t escherBlipFirst = 0xF018;
inline constexpr uint16_t escherSplitMenuColors = 0xF11E;

// Blip kinds (the picture formats of the store).
inline constexpr uint8_t escherBlipEMF = 2;
inline constexpr uint8_t escherBlipWMF = 3;
inline constexpr uint8_t escherBlipJPEG = 5;
inline constexpr uint8_t escherBlipPNG = 6;
inline constexpr uint8_t escherBlipDIB = 7;
inline constexpr uint8_t escherBlipTIFF = 8;

// A node of the record tree. As a plain stream it is the root: it has no
// header, only child records.
class TEscherStream {
 public:
  TEscherStream() = default;
  virtual ~TEscherStream();
  TEscherStream(const TEscherStream&) = delete;
  TEscherStream& operator=(const TEscherStream&) = delete;

  // A new child record, appended after the others.
  TEscherRec* Add();
  TEscherRec* Add(uint8_t Version, uint16_t Instance, uint16_t Kind);
  // A container record (version 15).
  TEscherRec* AddCont(uint16_t Instance, uint16_t Kind);
  // Appends the low Count (1..4) bytes of Value, little-endian.
  void WriteVal(uint32_t Value, int Count);
  void Write(const void* Data, int64_t Size);
  void Write(const QByteArray& Bytes) { FData.append(Bytes); }

  const QByteArray& Data() const { return FData; }
  const std::vector<std::unique_ptr<TEscherRec>>& Records() const { return FRecords; }
  // Writes the child records in order (a record first writes itself).
  virtual void Flush(TStream& Stream);
  // The serialised children.
  QByteArray Bytes();

 protected:
  void FlushRecords(TStream& Stream);

 private:
  QByteArray FData;
  std::vector<std::unique_ptr<TEscherRec>> FRecords;
};

// One record: an 8-byte header, its own data, then its children.
class TEscherRec : public TEscherStream {
 public:
  TEscherRec(uint8_t Version, uint16_t Instance, uint16_t Kind)
      : Version(Version), Instance(Instance), Kind(Kind)
  {
  }
  // Own data plus every child with its header.
  int64_t GetESize() const;
  void Flush(TStream& Stream) override;

  uint8_t Version;    // 4 bits
  uint16_t Instance;  // 12 bits
  uint16_t Kind;      // the record type
};

// A picture file's bytes as the store keeps them.
class TEscherPicture {
 public:
  TEscherPicture(uint8_t Kind, const QByteArray& Data) : Kind(Kind), FData(Data) {}
  virtual ~TEscherPicture();
  const QByteArray& Data() const { return FData; }
  // Size of the picture part of the blip record.
  virtual int64_t GetESize() const = 0;
  // Appends the picture part to the blip record.
  virtual void Flush(TEscherStream& Rec) const = 0;

  const uint8_t Kind;

 private:
  QByteArray FData;
};

// JPEG, PNG or DIB data.
class TEscherBitmap final : public TEscherPicture {
 public:
  using TEscherPicture::TEscherPicture;
  int64_t GetESize() const override { return Data().size() + 1; }
  void Flush(TEscherStream& Rec) const override;
};

struct TEscherRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

struct TEscherPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// Metafile data, stored uncompressed.
class TEscherMetafile final : public TEscherPicture {
 public:
  using TEscherPicture::TEscherPicture;
  int64_t GetESize() const override { return Data().size() + 34; }
  void Flush(TEscherStream& Rec) const override;

  TEscherRect Bounds;   // pixels
  TEscherPoint MFSize;  // EMU
};

using TEscherBlipHash = std::array<uint8_t, 16>;

// One stored picture.
class TEscherBlip {
 public:
  // Takes the picture and computes the MD5 of its data.
  explicit TEscherBlip(std::unique_ptr<TEscherPicture> Pict);
  const TEscherBlipHash& Hash() const { return FHash; }
  TEscherPicture& Pict() const { return *FPict; }
  // Appends the blip-store entry with the blip record below it.
  void Flush(TEscherStream& Parent) const;

  int RefCount = 0;  // shapes using it, raised by the caller
  int Index = 0;     // position in the store

 private:
  TEscherBlipHash FHash;
  std::unique_ptr<TEscherPicture> FPict;
};

struct TEscherProp {
  uint16_t Id = 0;
  bool Blip = false;  // the value is a blip number
  bool Complex = false;
  int32_t Value = 0;
};

// Properties sorted by id.
class TEscherPropList {
 public:
  // A new property, after every property whose id is not larger.
  TEscherProp& Add(uint16_t Id);
  int Count() const { return int(FS.size()); }
  const TEscherProp& Prop(int Index) const { return FS[size_t(Index)]; }
  // Appends the property record; nothing for an empty list.
  void Flush(TEscherStream& Parent) const;

 private:
  std::vector<TEscherProp> FS;
};

// A cell anchor: columns and rows with offsets inside those cells.
struct TEscherShapePos {
  uint16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint16_t LeftOffset = 0, TopOffset = 0, RightOffset = 0, BottomOffset = 0;
  void Flush(TEscherStream& Parent) const;
};

// A picture frame.
class TEscherShape {
 public:
  explicit TEscherShape(int32_t Id) : Id(Id) {}
  void Flush(TEscherStream& Parent) const;

  const int32_t Id;
  uint32_t Flags = 0x800;  // the shape has a shape type
  int Image = 0;           // the blip's index in the store
  TEscherShapePos Pos;
};

// One sheet's drawing: a group of shapes.
class TEscherGroup {
 public:
  explicit TEscherGroup(int32_t Id) : Id(Id) {}
  // A new shape numbered Id × 1024 + the next serial.
  TEscherShape* Add();
  int Count() const { return int(FShapes.size()); }
  TEscherShape* Shape(int Index) const { return FShapes[size_t(Index)].get(); }
  int32_t GetMaxSId() const { return Id * 1024 + FSId; }
  // Appends the drawing container.
  void Flush(TEscherStream& Parent) const;

  const int32_t Id;  // the drawing number, from 1

 private:
  std::vector<std::unique_ptr<TEscherShape>> FShapes;
  int32_t FSId = 1;
};

// The workbook's drawing layer.
class TEscherStorage {
 public:
  TEscherStorage();
  // A group numbered after the groups before it.
  TEscherGroup* AddGroup();
  // Takes the picture. When a picture with the same digest is stored, the
  // new one is freed and the stored blip returned.
  TEscherBlip* AddImage(std::unique_ptr<TEscherPicture> Pict);
  bool Empty() const { return FGroups.empty(); }
  int GroupCount() const { return int(FGroups.size()); }
  int ImageCount() const { return int(FImages.size()); }
  TEscherBlip* Image(int Index) const { return FImages[size_t(Index)].get(); }
  TEscherPropList& Props() { return FProps; }
  // Appends the drawing-group container.
  void Flush(TEscherStream& Parent) const;

 private:
  std::vector<std::unique_ptr<TEscherGroup>> FGroups;
  std::vector<std::unique_ptr<TEscherBlip>> FImages;
  std::map<TEscherBlipHash, TEscherBlip*> FImageByHash;
  TEscherPropList FProps;
};

}  // namespace velmora
