// The objects of one prepared page in compact form, as the prepared-pages
// store keeps them in memory instead of an XML item per object. Each object
// holds the name of its element (an alias or a class name, by its index in
// the store's name table), its difference attributes as pairs of attribute
// name (by index) and escaped value in UTF-8 with the blanks that stood
// before each, and its children. The attribute text of the object's XML item
// is given back byte for byte, so the prepared-report file does not change,
// and a page is rebuilt into objects without reading any text.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "core/vlxDiffWriter.h"

namespace velmora {

class TvlxXMLItem;

// Names met by the pages of one store, each kept once and numbered.
class TvlxNameTable {
 public:
  int Intern(const QString& Name);
  int Intern(QStringView Name);
  int Intern(QLatin1String Name);
  const QString& Name(int Index) const { return FNames[size_t(Index)]; }
  // The index of Name, or -1.
  int Find(const QString& Name) const { return FIndex.value(Name, -1); }
  int Count() const { return int(FNames.size()); }
  void Clear();

 private:
  std::vector<QString> FNames;
  QHash<QString, int> FIndex;
};

// One object of a compact page, read in place.
class TvlxPackedObject {
 public:
  int Element() const { return FElement; }
  // An attribute text that is not a plain sequence of name="value" pairs is
  // kept whole (Raw) and read as text.
  bool Raw() const { return FRaw; }
  // Calls Visit(name index, blanks before it, escaped UTF-8 value) for each
  // attribute of a plain text.
  template <class F>
  void ForEachAttribute(F&& Visit) const;
  // The value of the attribute with that name index; false when absent.
  bool Value(int Name, QByteArray& Value) const;
  // The object's attribute text as its XML item holds it.
  QString Text(const TvlxNameTable& Names) const;
  // Calls Visit(child) for each child, in order.
  template <class F>
  void ForEachChild(F&& Visit) const;

 private:
  friend class TvlxPageObjects;
  const char* FEnd = nullptr;       // end of the object with its children
  const char* FAttrs = nullptr;     // the attributes (or the raw text)
  const char* FChildren = nullptr;  // the first child
  int FElement = 0;
  int FAttrCount = 0;  // the raw text's byte count when Raw
  bool FRaw = false;
};

// The attributes of one object as they are written (a prepared object's
// difference), kept until TvlxPageObjects::BeginObject stores them as it
// would store them from their text, without that text being made.
class TvlxPackedAttributes final : public TvlxDiffWriter {
 public:
  // Name is a literal: it is kept by its address until the next Clear.
  void Add(QLatin1String Name, QStringView Value) override;
  // Empties it for the next object.
  void Clear();
  // The length of the attribute text (UTF-16 units).
  qsizetype TextSize() const { return FTextSize; }

 private:
  friend class TvlxPageObjects;
  // Whether the text would be a plain sequence of name="value" pairs.
  bool Plain() const { return FPlain; }
  // The attribute text, for an object whose text is kept whole.
  QString Text() const;

  struct TAttribute {
    QLatin1String Name;
    qsizetype Start;  // the value in FValues, UTF-8
    qsizetype Size;
  };
  std::vector<TAttribute> FAttributes;
  QByteArray FValues;
  qsizetype FTextSize = 0;
  bool FPlain = true;
};

class TvlxPageObjects {
 public:
  // Starts an object (a child of the last object begun and not ended, or a
  // top-level object) named by element index, with its attribute text.
  void BeginObject(int Element, QStringView Text, TvlxNameTable& AttributeNames);
  // The same with the attributes as they were written.
  void BeginObject(int Element, const TvlxPackedAttributes& Attributes, TvlxNameTable& AttributeNames);
  void EndObject();
  // Appends an XML item's tree as top-level object (element names interned).
  void AppendItem(const TvlxXMLItem* Item, TvlxNameTable& Elements, TvlxNameTable& AttributeNames);
  // Adds the objects, as XML items, under Parent.
  void ToItems(TvlxXMLItem* Parent, const TvlxNameTable& Elements, const TvlxNameTable& AttributeNames) const;

  // Number of top-level objects.
  int Count() const { return FCount; }
  // Calls Visit(object) for each top-level object, in order.
  template <class F>
  void ForEach(F&& Visit) const
  {
    ForEachIn(FBytes.constData(), FBytes.constData() + FBytes.size(), Visit);
  }
  // Keeps the first Count top-level objects.
  void Truncate(int Count);
  void Clear();
  // Gives back the room kept for more objects (the page is complete).
  void Squeeze() { FBytes.squeeze(); }
  // Keeps room for Size bytes of objects.
  void Reserve(qsizetype Size) { FBytes.reserve(Size); }

  // The encoded objects, for moving them to a file and back.
  const QByteArray& Bytes() const { return FBytes; }
  void SetBytes(QByteArray Bytes, int Count);
  // Where the bytes were moved to while they are not in memory.
  bool InMemory() const { return FInMemory; }
  std::int64_t Offset() const { return FOffset; }
  // Drops the bytes, which stay at Offset in the file; Modified clears.
  void Unload(std::int64_t Offset);
  // True when the bytes changed since they were last written out.
  bool Modified() const { return FModified; }
  qsizetype Size() const { return FSize; }

  template <class F>
  static void ForEachIn(const char* At, const char* End, F&& Visit)
  {
    while (At < End) {
      TvlxPackedObject object = Read(At);
      Visit(object);
      At = object.FEnd;
    }
  }

 private:
  static TvlxPackedObject Read(const char* At);
  // Starts an object: its element and room for its byte count.
  void BeginHeader(int Element);

  QByteArray FBytes;
  // An object begun and not ended: where it starts, where its byte count
  // goes, and whether a child was begun in it.
  struct TOpen {
    qsizetype Start = 0;
    qsizetype Size = 0;
    bool Children = false;
  };
  std::vector<TOpen> FOpen;
  int FCount = 0;
  qsizetype FSize = 0;  // byte count, also while unloaded
  std::int64_t FOffset = -1;
  bool FInMemory = true;
  bool FModified = true;
};

namespace vlxpacked {
// Unsigned LEB128 numbers.
std::uint32_t ReadNumber(const char*& At);
}  // namespace vlxpacked

template <class F>
void TvlxPackedObject::ForEachAttribute(F&& Visit) const
{
  if (FRaw) return;
  const char* at = FAttrs;
  for (int i = 0; i < FAttrCount; ++i) {
    const std::uint32_t head = vlxpacked::ReadNumber(at);
    const std::uint32_t size = vlxpacked::ReadNumber(at);
    Visit(int(head >> 2), int(head & 3) + (i > 0 ? 1 : 0), QByteArrayView(at, qsizetype(size)));
    at += size;
  }
}

template <class F>
void TvlxPackedObject::ForEachChild(F&& Visit) const
{
  TvlxPageObjects::ForEachIn(FChildren, FEnd, Visit);
}

}  // namespace velmora
