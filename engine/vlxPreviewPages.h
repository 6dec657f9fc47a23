// The prepared-pages store: the result of preparing a report, kept in one
// XML document whose root "preparedreport" holds the pages
// ("previewpages"), the outline, the anchors and the logical page numbers.
// The objects of the pages that preparing writes are kept beside their page
// items in compact form (vlxPageObjects.h) and become XML items only when a
// caller asks for a page item or the document is saved. Pages beyond the
// second can be moved out to a private temporary file once the estimated
// size of new items passes the engine option MaxMemSize (megabytes) with
// UseFileCache set.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/vlxContracts.h"
#include "engine/vlxPageObjects.h"

namespace velmora {

class TvlxDictionary;
class TvlxPictureCache;
class TvlxXMLDocument;
class TvlxXMLItem;
class TvlxXMLSerializer;
class TvlxAttributeList;
class TvlxAttributeRoutes;
struct TvlxNumberedAttribute;
class TvlxPictureView;
class TStream;
class TStringList;
class TCanvas;
class TvlxPreviewPages;

// What the export driver's walk over a page hands each object to: an export
// filter, or a worker's own target.
class TvlxPageExportTarget {
 public:
  virtual ~TvlxPageExportTarget();
  // False when the object cannot be exported here: the walk stops.
  virtual bool ExportObject(TvlxComponent* Obj) = 0;
  // Raises EExportTerminated when the export is to stop.
  virtual void CheckTerminated() {}

  bool DataOnly = false;
  bool SuppressPageHeadersFooters = false;
  int PageCount = 0;
  // Memos that fit their width to their text are measured on it; without
  // one such a memo stops the walk.
  TCanvas* WorkCanvas = nullptr;
};

// A source object's attributes, parsed once for rebuilding all its copies.
struct TvlxSourceAttributes;

// A source page written out and parsed once while an export runs, with the
// root's attributes parsed for applying to every page rebuilt from it.
struct TvlxParsedSourcePage {
  TvlxParsedSourcePage();
  ~TvlxParsedSourcePage();
  std::unique_ptr<TvlxXMLDocument> Document;
  // nullptr: the root is read as an element (it has children, or names no
  // registered class).
  std::unique_ptr<TvlxAttributeList> Attributes;
};

// Rebuilds the pages of a store that does not change meanwhile (an export
// without a preview), on any thread at once: what rebuilding looks up on
// first use was looked up beforehand, and the file cache is read under the
// store's lock without marking anything loaded. The store must outlive it.
// One rebuilder serves one thread at a time; each keeps its own copies of
// the source objects' attributes and names, so that threads rebuilding at
// once never change the count of the same string (its cache line would go
// back and forth between them).
class TvlxPageRebuilder {
 public:
  ~TvlxPageRebuilder();
  // The page object of Index, which the caller owns; what could not be
  // rebuilt is listed in Errors.
  std::unique_ptr<TvlxComponent> Rebuild(int Index, TStringList& Errors);
  // Another rebuilder of the same store, for another thread; may be called
  // on any thread.
  std::unique_ptr<TvlxPageRebuilder> Sibling() const;

 private:
  friend class TvlxPreviewPages;
  explicit TvlxPageRebuilder(TvlxPreviewPages& Pages);
  TvlxPreviewPages& FPages;
  std::map<TvlxComponent*, std::unique_ptr<TvlxSourceAttributes>> FSourceAttributes;
  // The source pages' root attributes (where they are read from them).
  std::map<TvlxComponent*, std::unique_ptr<TvlxAttributeList>> FPageAttributes;
  // How the attribute names of compact objects apply, learnt on first use.
  std::unique_ptr<TvlxAttributeRoutes> FAttributeRoutes;
};

// An integer attribute of an item; Default when absent or not a number.
int vlxIntProp(const TvlxXMLItem* Item, const QString& Name, int Default);

// The most pages one report prepares (process-wide, 100,000 unless set):
// a report that would make more, such as a script starting pages without
// end, stops with an error before it takes the host's memory.
int vlxMaxPreparedPages();
void vlxSetMaxPreparedPages(int Pages);

class TvlxPreviewPages : public TvlxCustomPreviewPages {
  VELMORA_CLASS(TvlxPreviewPages, TvlxCustomPreviewPages)

 public:
  explicit TvlxPreviewPages(TvlxReport* AReport);
  ~TvlxPreviewPages() override;

  // Number of prepared pages.
  int Count() override;
  // Empties pages, document, dictionary and pictures; CurPage -1.
  void Clear() override;
  // Start of a run: picture cache mode and temporary folders.
  void Initialize() override;
  void Finish() override;
  // Starts a new page (or, with AddPageAction apWriteOver, moves on to the
  // next existing one), unloading earlier pages first when the memory
  // limit is passed.
  void AddPage(TvlxComponent* Page) override;
  void BeginPass() override;
  // Rolls the first pass of a two-pass run back, keeping its anchors and
  // logical page numbers.
  void ClearFirstPassPages() override;
  // Moves the current page's objects from APosition on to "cutted".
  void CutObjects(int APosition) override;
  // Moves them back to the end of the current page, the first at (X, Y).
  void PasteObjects(Extended X, Extended Y) override;
  void ShiftAnchors(int From, int NewTop) override;
  // The same for a block that moved to the next column: same page.
  void ShiftAnchorsInPage(int From, int NewTop);
  void IncLogicalPageNumber() override;
  void ResetLogicalPageNumber() override;
  int GetCurPosition() override;
  int GetAnchorCurPosition() override;
  int GetLogicalPageNo() override;
  int GetLogicalTotalPages() override;
  void AddEmptyPage(int Index) override;
  void DeletePage(int Index) override;
  // Appends the prepared pages of another report (its store), each written
  // in full, with its anchors and outline moved by the pages already here.
  void AddFrom(TvlxReport* Report) override;
  void AddFrom(TvlxPreviewPages* Other);
  // Replaces page Index by Page written in full.
  void ModifyPage(int Index, TvlxComponent* Page) override;

  // Source pages: a copy of every template page used, whose objects carry
  // the aliases under which prepared objects are stored.
  void AddSourcePage(TvlxComponent* Page) override;
  void AddToSourcePage(TvlxComponent* Obj) override;
  // Writes a band (with its children) to the current page as differences
  // from its source copy.
  void AddObject(TvlxComponent* Obj) override;
  // Stores the view's picture in the picture cache and sets its ImageIndex.
  void AddPicture(TvlxPictureView* Picture) override;
  bool BandExists(TvlxComponent* Band) override;
  Extended GetLastY(Extended ColumnPosition) override;
  // The page object of Index, rebuilt from its item (cached while the
  // engine does not run); nullptr without pages. The store owns it.
  TvlxComponent* GetPage(int Index) override;
  TPoint GetPageSize(int Index) override;
  void DrawPage(int Index, TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                Extended OffsetY) override;
  void UpdatePageDimensions(TvlxComponent* Page, Extended Width, Extended Height);

  // The drivers (vlxPrintExport.cpp): the pages to the current printer by
  // the report's print options; the pages through an export filter; the
  // preview's mouse over a page (hints, cursors, links, drill-down).
  bool Print() override;
  bool Export(TComponent* Filter) override;
  void ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState Shift, Extended Scale,
                  Extended OffsetX, Extended OffsetY, bool Click, TCursor& Cursor, bool DBClick) override;

  // The prepared-report file.
  void SaveToStream(TStream& Stream) override;
  void LoadFromStream(TStream& Stream, bool AllowPartialLoading) override;
  void SaveToFile(const QString& FileName) override;
  bool LoadFromFile(const QString& FileName, bool ExceptionIfNotFound) override;

  int SourcePageCount() const { return int(FSourcePages.size()); }
  TvlxComponent* SourcePage(int Index) const { return FSourcePages[size_t(Index)]; }
  // The serialized element a source object's prepared copies differ from.
  QString SourceText(TvlxComponent* Obj) const;

  void AddAnchor(const QString& Text);
  // The last anchor of that text (ignoring case); nullptr.
  TvlxXMLItem* FindAnchor(const QString& Text) override;
  // Its 1-based page; 1 when there is none.
  int GetAnchorPage(const QString& Text) override;

  TvlxXMLDocument* XMLDoc() const { return FXMLDoc.get(); }
  TvlxDictionary* Dictionary() const { return FDictionary.get(); }
  TvlxPictureCache* PictureCache() const { return FPictureCache.get(); }
  // The page item of Index with its object items (a page kept in compact
  // form is kept as items from then on); nullptr out of range.
  TvlxXMLItem* PageItem(int Index);
  // True when page Index keeps its objects in compact form.
  bool PageIsCompact(int Index) const;
  // Estimated size of the page items added since the last unloading.
  std::int64_t XMLSize() const { return FXMLSize; }
  void AddXMLSize(std::int64_t Value) { FXMLSize += Value; }
  // MaxMemSize megabytes in bytes, computed in 64 bits.
  static std::int64_t MemoryLimit(int MaxMemSizeMB);

  // Frees the rebuilt pages kept for GetPage; with the file cache their
  // items go back to the file.
  void ClearPageCache();
  // Hands a page that GetPage returned to the caller, who frees it: the
  // store rebuilds it when asked again (its item is unloaded as usual).
  // Nullptr when Page is not one of the cached pages.
  std::unique_ptr<TvlxComponent> TakePage(TvlxComponent* Page);
  // A rebuilder of the pages for an export that has them rebuilt on several
  // threads; nullptr when a page keeps its objects as XML items (reading
  // those may load or change them). Only while an export runs.
  std::unique_ptr<TvlxPageRebuilder> SharedRebuilder();
  // The driver's walk over the objects of a page, as an export filter sees
  // them: the page's background, then each object and its children, each
  // memo first made to show what it draws. False when the target refused an
  // object.
  static bool ExportPage(TvlxPageExportTarget& Target, TvlxComponent* Page, int Index);

  int CopyNo = 0;
  Extended PrintScale = 0;

 private:
  struct TPrintState;
  void PrintCopies(TPrintState& State);
  void PrintSinglePages(TPrintState& State);
  void PrintSplitPages(TPrintState& State);
  void PrintJoinedPages(TPrintState& State);
  friend class TvlxPageRebuilder;
  static bool ExportOne(TvlxPageExportTarget& Target, TvlxComponent* Obj);

  TvlxXMLItem* Section(const QString& Name);
  // The page item of Index as it is (its objects may be kept in compact
  // form), read back when unloaded; nullptr out of range.
  TvlxXMLItem* PageNode(int Index);
  // The compact objects of page Index, read back when moved out; nullptr for
  // a page whose item holds its objects.
  TvlxPageObjects* CompactObjects(int Index);
  // Number of objects directly on page Index.
  int ObjectCount(int Index);
  // Moves the compact objects of page Index to the temporary store.
  void UnloadCompact(int Index);
  // The source object of a compact element name (nullptr when none).
  TvlxComponent* ElementSource(int Element);
  // In the final pass of a two-pass run the first pass's numbering stays.
  bool KeepFirstPassNumbers() const;
  void UnloadEarlierPages();
  TvlxComponent* CopySourceTree(TvlxComponent* Source, TvlxComponent* ParentCopy, int PageIndex);
  void RegisterSourceObject(TvlxComponent* Template, TvlxComponent* Copy, int PageIndex, const QString& Base);
  void WriteObject(TvlxComponent* Obj, TvlxXMLItem* Parent, bool WholePage);
  void WriteCompact(TvlxComponent* Obj, TvlxPageObjects& Page);
  // Writing a prepared object: its picture into the cache, its source copy
  // (nullptr when none), the element name and the difference text. The
  // difference is every stored value (AllDiff) without a source and for a
  // class that asks for it; else the attributes in which Obj differs, which
  // WriteDiff hands to a writer.
  TvlxComponent* PreparedSource(TvlxComponent* Obj);
  bool DiffHasAllValues(TvlxComponent* Obj, TvlxComponent* Source) const;
  void WriteDiff(TvlxComponent* Obj, TvlxComponent* Source, TvlxDiffWriter& Writer);
  QString DiffText(TvlxComponent* Obj, TvlxComponent* Source);
  void AddToXMLSize(qsizetype NameSize, qsizetype TextSize);
  // Where a rebuild sends its errors (nullptr: nowhere), and the rebuilder
  // of a rebuild that may only read what was looked up beforehand
  // (SharedRebuilder; nullptr: the store's own rebuild).
  struct TRebuild {
    TStringList* Errors = nullptr;
    const TvlxPageRebuilder* Shared = nullptr;
  };
  TRebuild OwnRebuild();
  TvlxComponent* RebuildPage(TvlxXMLItem* Item, TvlxPageObjects* Objects, const TRebuild& Rebuild);
  void RebuildObjects(TvlxXMLItem* Item, TvlxComponent* Parent, const TRebuild& Rebuild);
  // Own is room for each object's own attributes, kept from one object to
  // the next (an object's are applied before its children are rebuilt).
  void RebuildCompact(const TvlxPackedObject& Object, TvlxComponent* Parent, TvlxXMLSerializer& Serializer,
                      const TRebuild& Rebuild, std::vector<TvlxNumberedAttribute>& Own);
  // The own attributes of a compact object, unescaped, into Own (emptied
  // first); false when one cannot be read.
  bool OwnAttributes(const TvlxPackedObject& Object, std::vector<TvlxNumberedAttribute>& Own) const;
  // A rebuilt object takes its source's name (Name) and its picture from
  // the cache.
  void FinishRebuilt(TvlxComponent* Obj, const QString* Name);
  // The name a copy of Source takes (nullptr: none): a shared rebuild
  // reads its rebuilder's own copy.
  static const QString* RebuiltName(TvlxComponent* Source, const TvlxSourceAttributes* Base,
                                    const TRebuild& Rebuild);
  void ReadSourcePages(TvlxXMLItem* Section);
  void ReadDictionary(TvlxXMLItem* Section);

  struct TCachedPage {
    int Index;
    TvlxComponent* Page;
  };
  std::vector<TCachedPage> FPageCache;  // newest first, pages owned
  std::map<TvlxComponent*, QString> FSourceTexts;
  // The source texts parsed once for rebuilding, by source object; an
  // entry serves while its text is the object's source text. A shared
  // rebuild reads its rebuilder's own entries.
  TvlxSourceAttributes* SourceAttributes(TvlxComponent* Source, const QString& Text, const TRebuild& Rebuild);
  std::map<TvlxComponent*, std::unique_ptr<TvlxSourceAttributes>> FSourceAttributes;
  // Set while the document comes from a file: its texts are data and pass
  // through the filter of prepared-report attributes.
  bool FFromFile = false;

  bool FAllowPartialLoading = false;
  std::unique_ptr<TvlxDictionary> FDictionary;
  int FFirstObjectIndex = 0;
  int FFirstPageIndex = -1;
  int FFirstOutlineIndex = 0;
  int FLogicalPageN = 0;
  TvlxXMLItem* FPagesItem = nullptr;
  std::unique_ptr<TvlxPictureCache> FPictureCache;
  std::vector<TvlxComponent*> FSourcePages;  // owned
  // While an export runs, the source pages do not change: each is written
  // out and parsed once for all the pages rebuilt from it.
  std::map<TvlxComponent*, TvlxParsedSourcePage> FSourcePageStreams;
  bool FKeepSourcePageStreams = false;
  void AssignSourcePage(TvlxComponent* Page, TvlxComponent* SourcePage, const TvlxPageRebuilder* Shared);
  TvlxParsedSourcePage& ParsedSourcePage(TvlxComponent* SourcePage);
  // Guards the file cache and the picture cache's streams, which rebuilding
  // on several threads reads.
  std::mutex FFileLock;
  std::unique_ptr<TvlxXMLDocument> FXMLDoc;
  std::int64_t FXMLSize = 0;
  Extended FLastY = 0;

  // Beside each item of "previewpages": its objects in compact form, or
  // nullptr when the item holds them.
  std::vector<std::unique_ptr<TvlxPageObjects>> FCompact;
  TvlxNameTable FElementNames;             // aliases and class names of compact objects
  TvlxNameTable FAttributeNames;           // attribute names of compact objects
  TvlxPackedAttributes FPackedAttributes;  // the object being written, reused
  // How FAttributeNames apply to the objects rebuilt, learnt on first use.
  std::unique_ptr<TvlxAttributeRoutes> FAttributeRoutes;
  std::vector<TvlxComponent*> FElementSources;    // found by ElementSource
  std::map<TvlxComponent*, int> FSourceElements;  // source copy -> element name
};

}  // namespace velmora
