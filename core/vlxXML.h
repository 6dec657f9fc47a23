// The XML tree that carries templates, prepared pages, string tables, style
// sheets, variables and printer definitions, with its own reader and writer.
// It is not a general XML parser: an element's attributes are held as one
// undivided, escaped text, character data between tags is not read, and a
// subtree marked unloadable can be moved out to a temporary file (or left in
// the file it was partially loaded from) and read back on demand, which keeps
// large prepared reports out of memory.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Exceptions.h"

namespace velmora {

class TStream;
class Variant;

// Malformed XML input; the message is always "Invalid file format".
class TvlxInvalidXMLException : public Exception {
 public:
  TvlxInvalidXMLException();
  // "Invalid file format" followed by what was found where.
  explicit TvlxInvalidXMLException(const QString& Detail);
  QString ClassName() const override { return QStringLiteral("TvlxInvalidXMLException"); }
  bool InheritsFrom(const QString& name) const override;
};

// Attribute values: "&#NN;" for LF, CR, '"', '&', '<' and '>' ("&quot;" is
// taken whole as one '"'), characters XML 1.0 cannot hold left out
// (XmlEscapeText); unescaping decodes numeric references and the five
// named entities quot, amp, lt, gt and apos.
QString vlxEscapeXMLText(const QString& Text);
QString vlxUnescapeXMLText(const QString& Text);
// A value's attribute text: integers in decimal, floats with 15 significant
// digits, dates as short date text, strings escaped, Booleans "1"/"0",
// anything else empty.
QString vlxValueToXMLText(const Variant& Value);

class TvlxXMLItem {
 public:
  // Elements nest at most this many levels (the top of a tree is level 0,
  // so an item's level stays below it). The reader accepts the same depth,
  // so every tree that can be built can be saved and read back; deeper
  // nesting raises EInvalidOperation.
  static constexpr int MaxDepth = 512;

  TvlxXMLItem();
  // Frees the children (without recursion, whatever the depth) and leaves
  // the parent's child list.
  ~TvlxXMLItem();
  TvlxXMLItem(const TvlxXMLItem&) = delete;
  TvlxXMLItem& operator=(const TvlxXMLItem&) = delete;

  // Frees all children; an unloadable item becomes not loaded.
  void Clear();
  // A new last child, in constant time.
  TvlxXMLItem* Add();
  TvlxXMLItem* Add(const QString& Name);
  // Appends Item (taking ownership), moving it from its former parent. An
  // item cannot become a child of itself or of its descendants.
  void AddItem(TvlxXMLItem* Item);
  void InsertItem(int Index, TvlxXMLItem* Item);
  // Index of the first child named Name (ignoring case), or -1.
  int Find(const QString& Name) const;
  // That child, or a new last child of that name.
  TvlxXMLItem* FindItem(const QString& Name);
  int IndexOf(const TvlxXMLItem* Item) const;
  TvlxXMLItem* Root();

  bool PropExists(const QString& Name) const;
  QString GetProp(const QString& Name) const;
  void SetProp(const QString& Name, const QString& Value);
  void DeleteProp(const QString& Name);

  int Count() const { return FItems ? int(FItems->size()) : 0; }
  // Raises EListError for an index out of bounds.
  TvlxXMLItem* GetItem(int Index) const;
  TvlxXMLItem* operator[](int Index) const { return GetItem(Index); }

  void* Data() const { return FData; }
  void SetData(void* Value) { FData = Value; }
  bool Loaded() const { return FLoaded; }
  // For an unloadable item whose children its owner keeps outside the
  // document (the prepared pages' compact objects): whether they are in
  // memory now.
  void SetLoaded(bool Value) { FLoaded = Value; }
  // True when the item or an item below it changed since the subtree was
  // last read from or written to its deferred store (new items: true). A
  // loaded item that was not modified goes back to its store without being
  // written again.
  bool Modified() const { return FModified; }
  const QString& Name() const { return FName; }
  void SetName(const QString& Value)
  {
    FName = Value;
    Touch();
  }
  // Position of the deferred subtree in its stream; at most 2^40 - 1.
  std::int64_t Offset() const { return std::int64_t(FHiOffset) << 32 | FLoOffset; }
  void SetOffset(std::int64_t Value);
  TvlxXMLItem* Parent() const { return FParent; }
  // The number of ancestors.
  int Level() const { return FLevel; }
  const QString& Text() const { return FText; }
  void SetText(const QString& Value)
  {
    FText = Value;
    Touch();
  }
  bool Unloadable() const { return FUnloadable; }
  void SetUnloadable(bool Value)
  {
    FUnloadable = Value;
    Touch();
  }
  const QString& Value() const { return FValue; }
  void SetValue(const QString& Value)
  {
    FValue = Value;
    Touch();
  }

 private:
  friend class TvlxXMLReader;
  friend class TvlxXMLWriter;
  friend class TvlxXMLDocument;

  // Start of the attribute `Name` (0-based in FText), or -1.
  qsizetype PropStart(const QString& Name) const;
  void Detach();
  // Marks the item and its ancestors modified. A modified item's ancestors
  // are all modified, so the walk ends at the first one that is.
  void Touch()
  {
    for (TvlxXMLItem* item = this; item && !item->FModified; item = item->FParent)
      item->FModified = true;
  }
  // Marks the subtree as it is in its store.
  void MarkStored();

  void* FData = nullptr;
  std::unique_ptr<std::vector<TvlxXMLItem*>> FItems;  // owned children
  TvlxXMLItem* FParent = nullptr;
  QString FName;
  QString FText;
  QString FValue;
  std::uint32_t FLoOffset = 0;
  std::uint8_t FHiOffset = 0;
  std::uint16_t FLevel = 0;
  bool FLoaded = true;
  bool FModified = true;
  bool FUnloadable = false;
  // Where the item's subtree was deferred to: nowhere, the stream of a
  // partial load, or the document's temporary store. Offset is meaningful
  // only in that stream, so each item remembers which one it is.
  enum class TDeferredIn : std::uint8_t { None, Source, TempStore };
  TDeferredIn FDeferredIn = TDeferredIn::None;
};

class TvlxXMLReader {
 public:
  // Reads from the stream's current position up to its present size.
  explicit TvlxXMLReader(TStream& Stream);
  // Leaves the stream just after the last byte consumed.
  ~TvlxXMLReader();
  TvlxXMLReader(const TvlxXMLReader&) = delete;
  TvlxXMLReader& operator=(const TvlxXMLReader&) = delete;

  // Reads the "<?xml ...?>" tag; a version "1.0" header without
  // "standalone=" switches to the old format (attribute text in the ANSI code
  // page).
  void ReadHeader();
  // Parses one element with its subtree into Item. Without ReadChildren the
  // subtrees of elements marked ld="0" are left in the stream (the item is
  // unloadable, not loaded, and Offset locates it). Raises
  // TvlxInvalidXMLException for malformed or truncated input, and for
  // nesting deeper than MaxDepth.
  void ReadRootItem(TvlxXMLItem* Item, bool ReadChildren);
  [[noreturn]] void RaiseException();
  // Reads a deferred subtree back into Item from Stream at Item's Offset,
  // keeping the attribute text the item has in memory.
  static void ReadDeferredItem(TStream& Stream, TvlxXMLItem* Item);

  std::int64_t Position() const { return FBufStart + FBufPos; }
  void SetPosition(std::int64_t Value);
  std::int64_t Size() const { return FSize; }
  bool OldFormat() const { return FOldFormat; }
  void SetOldFormat(bool Value) { FOldFormat = Value; }

  static constexpr int MaxDepth = TvlxXMLItem::MaxDepth;

 private:
  bool Fill();
  // Collects the next tag's bytes into FTag; false at the end of the data
  // outside a tag.
  bool ReadTagBytes();
  // Splits FTag into name and attribute bytes.
  void SplitTag(const char*& name, qsizetype& nameLen, const char*& text, qsizetype& textLen) const;
  // The attribute bytes as an item keeps them: name="value" pairs with one
  // blank between them. Values XML writes in single quotes are put in
  // double quotes ('"' inside becomes "&#34;"); blanks, tabs and line breaks
  // between the parts are dropped. The bytes are rewritten into FAttributes
  // only where they differ (text and textLen then point there); a text
  // without '=' (an item's own text, as in "<item 4/>") stays as it is;
  // anything else that is no list of attributes raises an error naming the
  // tag's line.
  void CanonicalAttributes(const char*& text, qsizetype& textLen);
  // The line (from 1) of a position of the stream.
  std::int64_t LineAt(std::int64_t Pos);
  void SkipComment();
  QString InternName(const char* name, qsizetype len);
  QString DecodeText(const char* text, qsizetype len) const;

  TStream& FStream;
  std::unique_ptr<char[]> FBuffer;
  int FBufPos = 0;
  int FBufEnd = 0;
  std::int64_t FBufStart = 0;  // stream position of FBuffer[0]
  std::int64_t FSize = 0;
  bool FOldFormat = false;
  std::string FTag;
  char FQuote = 0;             // the quote of the value ReadTagBytes is inside
  std::int64_t FTagStart = 0;  // stream position of the last tag's "<"
  std::string FAttributes;
  struct NameCache;
  std::unique_ptr<NameCache> FNames;
};

class TvlxXMLWriter {
 public:
  explicit TvlxXMLWriter(TStream& Stream);
  ~TvlxXMLWriter();
  TvlxXMLWriter(const TvlxXMLWriter&) = delete;
  TvlxXMLWriter& operator=(const TvlxXMLWriter&) = delete;

  void WriteHeader();
  // Writes the element with its subtree and flushes the output. Unloaded
  // items are read back from their stream for the write and dropped again.
  void WriteRootItem(TvlxXMLItem* RootItem);
  // Writes an element without keeping it as an item, as WriteRootItem
  // writes an item: its start tag with the attribute text Text at the
  // indent Level (closed at once when it has no children), and later its
  // end tag. Flush ends the output.
  void WriteStartElement(const QString& Name, const QString& Text, bool HasChildren, int Level);
  void WriteEndElement(const QString& Name, int Level);
  void Flush();

  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool Value) { FAutoIndent = Value; }
  // The streams deferred subtrees are read back from: the temporary store
  // and the stream of a partial load.
  TStream* TempStream() const { return FTempStream; }
  void SetTempStream(TStream* Value) { FTempStream = Value; }
  TStream* SourceStream() const { return FSourceStream; }
  void SetSourceStream(TStream* Value) { FSourceStream = Value; }
  // Supplies the children of an item kept outside the tree (the prepared
  // pages keep their objects in a compact form): called for an item without
  // children as it is written; true when it added children, which are
  // removed again, and the item left as it was, once they are written.
  std::function<bool(TvlxXMLItem*)> OnExpandItem;

 private:
  void WriteOpenTag(const TvlxXMLItem* Item, int Level);
  // "<", the name and the attribute text, left open.
  void BeginTag(const QString& Name, const QString& Text, int Level);
  void EndLine();
  void AppendText(const QString& Text);
  void AppendName(const QString& Name);

  TStream& FStream;
  TStream* FTempStream = nullptr;
  TStream* FSourceStream = nullptr;
  bool FAutoIndent = false;
  QByteArray FBuffer;
};

class TvlxXMLDocument {
 public:
  TvlxXMLDocument();
  ~TvlxXMLDocument();
  TvlxXMLDocument(const TvlxXMLDocument&) = delete;
  TvlxXMLDocument& operator=(const TvlxXMLDocument&) = delete;

  // Clears the root (keeping its name) and drops the deferred items' streams.
  void Clear();
  // Loads the whole document; the stream stays the caller's.
  void LoadFromStream(TStream& Stream);
  // With AllowPartialLoading the subtrees marked ld="0" stay in Stream, which
  // the document keeps until Clear, the next load or destruction; without it
  // the stream is freed after loading.
  void LoadFromStream(std::unique_ptr<TStream> Stream, bool AllowPartialLoading);
  void SaveToStream(TStream& Stream);
  // The same with the children of some items supplied while writing
  // (TvlxXMLWriter::OnExpandItem).
  void SaveToStream(TStream& Stream, const std::function<bool(TvlxXMLItem*)>& ExpandItem);
  // Opens the file (others may not write) and loads it partially; the file
  // stays open while the document holds deferred items.
  void LoadFromFile(const QString& FileName);
  // Saves atomically (temporary file in the same folder, then rename) and
  // loads the new file again.
  void SaveToFile(const QString& FileName);
  // Reads a deferred subtree back into an unloadable, unloaded item.
  void LoadItem(TvlxXMLItem* Item);
  // Moves the subtree of a loaded unloadable item to the temporary store.
  void UnloadItem(TvlxXMLItem* Item);
  // Keeps bytes in the temporary store (opened when needed) and returns
  // their offset there; reads them back. The store goes with Clear.
  std::int64_t StoreBytes(const QByteArray& Bytes);
  QByteArray LoadBytes(std::int64_t Offset, qsizetype Size);

  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool Value) { FAutoIndent = Value; }
  TvlxXMLItem* Root() const { return FRoot.get(); }
  const QString& TempDir() const { return FTempDir; }
  void SetTempDir(const QString& Value) { FTempDir = Value; }
  bool OldVersion() const { return FOldVersion; }

 private:
  void Load(TStream& Stream, bool AllowPartialLoading);
  void OpenTempStore();
  void DropTempStore();

  bool FAutoIndent = false;
  std::unique_ptr<TvlxXMLItem> FRoot;
  QString FTempDir;
  QString FTempFile;
  std::unique_ptr<TStream> FTempStream;    // the temporary store
  std::unique_ptr<TStream> FSourceStream;  // the stream of a partial load
  bool FTempFileCreated = false;
  bool FOldVersion = false;
};

}  // namespace velmora
