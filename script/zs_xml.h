// The script engine's own small XML tree: elements with a name and a raw
// attribute text, no element text, no namespaces. It holds the dialect
// grammars, the intermediate program form and the code editor's contents
// trees. Attribute values are found by searching the raw attribute text.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Object.h"

namespace velmora {

class TStream;

// Raised for malformed XML; the message is "Invalid file format" and
// `Offset` is the byte offset in the stream where reading failed.
class EzsXMLFormatError : public Exception {
 public:
  explicit EzsXMLFormatError(int64_t offset);
  QString ClassName() const override { return QStringLiteral("EzsXMLFormatError"); }
  bool InheritsFrom(const QString& name) const override;
  int64_t Offset() const { return FOffset; }

 private:
  int64_t FOffset;
};

// Escapes an attribute value: "&", line ends and other control characters,
// double quotes and angle brackets become decimal character references.
QString zsXMLEscape(const QString& s);
// Turns decimal character references and "&quot;" back into characters;
// anything else stays as written.
QString zsXMLUnescape(const QString& s);

class TzsXMLItem : public TObject {
  VELMORA_CLASS(TzsXMLItem, TObject)

 public:
  // The deepest level an item may have (the top of a tree is level 0). The
  // reader accepts the same depth, so every tree that can be built can be
  // saved and read back. Deeper nesting raises EInvalidOperation.
  static constexpr int kMaxDepth = 4096;

  TzsXMLItem() = default;
  // Frees the children (without recursion, whatever the depth) and leaves
  // the parent's list.
  ~TzsXMLItem() override;

  // Appends a new empty child and returns it, in constant time.
  TzsXMLItem* Add();
  // Appends `item` (taking ownership), removing it from its previous parent.
  // An item cannot become a child of itself or of its descendants.
  void AddItem(TzsXMLItem* item);
  // As AddItem, then moves the item to `index`.
  void InsertItem(int index, TzsXMLItem* item);
  // Frees all children (without recursion).
  void Clear();
  // Copies name, attribute text, Data and (deeply) the children of `item`.
  void Assign(const TzsXMLItem* item);

  // Index of the first child named `name` (without case), or -1.
  int Find(const QString& name) const;
  // That child; a child of that name is appended when there is none.
  TzsXMLItem* FindItem(const QString& name);
  int IndexOf(const TzsXMLItem* item) const;
  // The topmost ancestor (the item itself without a parent).
  TzsXMLItem* Root();

  int Count() const { return int(FItems.size()); }
  TzsXMLItem* Items(int index) const { return FItems[size_t(index)]; }
  TzsXMLItem* operator[](int index) const { return Items(index); }

  void* Data() const { return FData; }
  void SetData(void* value) { FData = value; }
  const QString& Name() const { return FName; }
  void SetName(const QString& value) { FName = value; }
  TzsXMLItem* Parent() const { return FParent; }
  // Leaves the current parent's list and records the new parent without
  // joining its list (AddItem does both).
  void SetParent(TzsXMLItem* value);
  // The number of ancestors.
  int Level() const { return FLevel; }
  // The attribute text as it stands in the tag, escaped values included.
  const QString& Text() const { return FText; }
  void SetText(const QString& value) { FText = value; }

  bool PropExists(const QString& name) const;
  // The unescaped value of an attribute (names compare without case); empty
  // when absent.
  QString Prop(const QString& name) const;
  // Replaces the attribute's value in place, or appends the attribute.
  void SetProp(const QString& name, const QString& value);

 private:
  friend class TzsXMLReader;
  // Finds `name="` preceded by a blank or the start: the index of the name,
  // or -1.
  int FindProp(const QString& name) const;
  void DetachChild(TzsXMLItem* item);
  // Checks that `item` may hang below `parent` (no cycle, no deeper than
  // kMaxDepth), then gives its subtree the levels below `parent`.
  static void Relevel(TzsXMLItem* item, TzsXMLItem* parent);

  void* FData = nullptr;
  std::vector<TzsXMLItem*> FItems;  // owned
  QString FName;
  TzsXMLItem* FParent = nullptr;
  QString FText;
  int FLevel = 0;
};

class TzsXMLDocument : public TObject {
  VELMORA_CLASS(TzsXMLDocument, TObject)

 public:
  TzsXMLDocument();
  ~TzsXMLDocument() override;

  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool value) { FAutoIndent = value; }
  // The document element.
  TzsXMLItem* Root() const { return FRoot; }

  void Clear();
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  // The file is replaced atomically.
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName) const;
  // The same as whole byte arrays.
  void LoadFromBytes(const QByteArray& bytes);
  QByteArray SaveToBytes() const;

 private:
  bool FAutoIndent = false;
  TzsXMLItem* FRoot;
};

// Reads the header and the root element from a stream, 4096 bytes at a time.
class TzsXMLReader : public TObject {
  VELMORA_CLASS(TzsXMLReader, TObject)

 public:
  // Deeper element nesting than this is taken as a malformed document.
  static constexpr int kMaxDepth = TzsXMLItem::kMaxDepth;

  TzsXMLReader() = delete;
  explicit TzsXMLReader(TStream& stream);
  // Puts the stream's position back to what the reader consumed.
  ~TzsXMLReader() override;

  int64_t Position() const { return FPosition; }
  void SetPosition(int64_t value);
  int64_t Size() const { return FSize; }

  void ReadHeader();
  void ReadRootItem(TzsXMLItem* item);
  [[noreturn]] void RaiseException() const;

 private:
  struct Tag {
    bool AtEnd = true;  // the stream ended before a tag began
    QString Name;
    QString Text;
  };
  bool FillBuffer();
  int ReadByte();
  void SkipComment();
  Tag ReadTag();

  QByteArray FTagBuffer;
  QHash<QByteArray, QString> FNames;
  char FBuffer[4096];
  int FBufPos = 0;
  int FBufEnd = 0;
  int64_t FPosition = 0;
  int64_t FSize = 0;
  TStream& FStream;
};

// Writes the header and an element tree, buffering 4096 bytes at a time.
class TzsXMLWriter : public TObject {
  VELMORA_CLASS(TzsXMLWriter, TObject)

 public:
  TzsXMLWriter() = delete;
  explicit TzsXMLWriter(TStream& stream);
  // Writes what is still buffered.
  ~TzsXMLWriter() override;

  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool value) { FAutoIndent = value; }
  // A stream the owner may park with the writer; writing never touches it
  // and the writer does not own it.
  TStream* TempStream() const { return FTempStream; }
  void SetTempStream(TStream* value) { FTempStream = value; }

  void WriteHeader();
  void WriteRootItem(const TzsXMLItem* rootItem);
  void Flush();

 private:
  void WriteLine(const QByteArray& line, int level);

  bool FAutoIndent = false;
  QByteArray FBuffer;
  TStream& FStream;
  TStream* FTempStream = nullptr;
};

}  // namespace velmora
