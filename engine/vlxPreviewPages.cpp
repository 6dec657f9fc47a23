/*
 * Stores the pages a report run produces and turns them back into page objects for showing,
 * printing, editing and saving. AddSourcePage copies the template once; after that AddPage opens a
 * page and AddObject writes each object as its difference from the copied source, named by a
 * dictionary alias. GetPage reverses this: source attributes first, then the object's own, with
 * the result kept in a small page cache. A page's objects live either as packed data in FCompact
 * or as child items of its XML node, and both forms may move out to a file. FCompact, the
 * "previewpages" children and the cached indexes must therefore stay in step whenever pages are
 * added or removed.
 */
#include "engine/vlxPreviewPages.h"

#include <algorithm>
#include <atomic>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxPrinter.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxView.h"
#include "core/vlxXML.h"
#include "core/vlxXMLSerializer.h"
#include "engine/vlxDictionary.h"
#include "engine/vlxPictureCache.h"
#include "platform/base/Files.h"
#include "platform/base/Finally.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/base/TextCase.h"

namespace velmora {

namespace {

// Numbers of difference texts: either decimal separator; Default when absent.
Extended floatText(QString text, Extended Default)
{
  // Accepts "12,5" and "12.5" alike; text that is no number gives Default instead of an error.
  if (text.isEmpty()) return Default;
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok ? value : Default;
}

Extended floatProp(const TvlxXMLItem* Item, const QString& Name, Extended Default)
{
  return floatText(Item->GetProp(Name), Default);
}

}  // namespace

// CurPage is the 0-based page being written, and -1 means none, so the first AddPage moves it to
// 0.
TvlxPreviewPages::TvlxPreviewPages(TvlxReport* AReport)
    : TvlxCustomPreviewPages(AReport),
      FDictionary(std::make_unique<TvlxDictionary>()),
      FPictureCache(std::make_unique<TvlxPictureCache>()),
      FXMLDoc(std::make_unique<TvlxXMLDocument>()),
      FAttributeRoutes(std::make_unique<TvlxAttributeRoutes>())
{
  FXMLDoc->Root()->SetName(QStringLiteral("preparedreport"));
  CurPage = -1;
}

TvlxPreviewPages::~TvlxPreviewPages()
{
  ClearPageCache();
  for (TvlxComponent* page : FSourcePages)
    delete page;
  // The outline (freed by the base) must not point into the freed document.
  if (Outline()) Outline()->CurItem = nullptr;
}

namespace {
std::atomic<int> MaxPreparedPages{100000};
}  // namespace

int vlxMaxPreparedPages()
{
  return MaxPreparedPages.load();
}

void vlxSetMaxPreparedPages(int Pages)
{
  // At least one page is allowed whatever is passed: 0 and negative values become 1.
  MaxPreparedPages.store(std::max(Pages, 1));
}

std::int64_t TvlxPreviewPages::MemoryLimit(int MaxMemSizeMB)
{
  // Widened before multiplying, since 4096 MB would already overflow an int. Zero or less gives
  // the limit 0, so with the file cache on, AddPage moves earlier pages out as soon as anything
  // has been written.
  return MaxMemSizeMB <= 0 ? 0 : std::int64_t(MaxMemSizeMB) * 1048576;
}

TvlxXMLItem* TvlxPreviewPages::Section(const QString& Name)
{
  // FindItem creates a missing section. Code that only wants to look uses Find, which gives -1 and
  // leaves the document unchanged.
  return FXMLDoc->Root()->FindItem(Name);
}

int TvlxPreviewPages::Count()
{
  const int index = FXMLDoc->Root()->Find(QStringLiteral("previewpages"));
  return index < 0 ? 0 : FXMLDoc->Root()->GetItem(index)->Count();
}

// Gives the XML node of a page, reading its children back if they were moved to the file. For a
// packed page the node has no object items; use PageItem when they are needed.
TvlxXMLItem* TvlxPreviewPages::PageNode(int Index)
{
  if (Index < 0 || Index >= Count()) return nullptr;
  TvlxXMLItem* item = Section(QStringLiteral("previewpages"))->GetItem(Index);
  if (item->Unloadable() && !item->Loaded()) FXMLDoc->LoadItem(item);
  return item;
}

TvlxXMLItem* TvlxPreviewPages::PageItem(int Index)
{
  TvlxXMLItem* item = PageNode(Index);
  // Converts a packed page to items for good: the packed form is dropped here, and from then on
  // the page is edited and written through its XML node. Keeping both would let them drift apart.
  if (TvlxPageObjects* objects = item ? CompactObjects(Index) : nullptr) {
    objects->ToItems(item, FElementNames, FAttributeNames);
    FCompact[size_t(Index)].reset();
  }
  return item;
}

// FCompact may be shorter than the page list; an index past its end, like a null entry, means that
// the page holds its objects as items.
bool TvlxPreviewPages::PageIsCompact(int Index) const
{
  return Index >= 0 && size_t(Index) < FCompact.size() && FCompact[size_t(Index)];
}

TvlxPageObjects* TvlxPreviewPages::CompactObjects(int Index)
{
  if (!PageIsCompact(Index)) return nullptr;
  TvlxPageObjects* objects = FCompact[size_t(Index)].get();
  if (!objects->InMemory()) {
    // The object count stays in memory while the bytes are out, so ObjectCount can answer without
    // reading the file. The node's loaded mark follows the packed data, as UnloadEarlierPages
    // relies on it.
    objects->SetBytes(FXMLDoc->LoadBytes(objects->Offset(), objects->Size()), objects->Count());
    Section(QStringLiteral("previewpages"))->GetItem(Index)->SetLoaded(true);
  }
  return objects;
}

int TvlxPreviewPages::ObjectCount(int Index)
{
  if (PageIsCompact(Index)) return FCompact[size_t(Index)]->Count();
  const TvlxXMLItem* page = PageNode(Index);
  return page ? page->Count() : 0;
}

// Moves a packed page's bytes out to the document's store and remembers the offset. Bytes are
// written again only if they changed or were never stored, so showing a page repeatedly does not
// make the store grow.
void TvlxPreviewPages::UnloadCompact(int Index)
{
  if (!PageIsCompact(Index)) return;
  TvlxPageObjects* objects = FCompact[size_t(Index)].get();
  if (!objects->InMemory()) return;
  // Read back and not changed: the copy in the store still holds.
  const std::int64_t offset = objects->Modified() || objects->Offset() < 0
                                  ? FXMLDoc->StoreBytes(objects->Bytes())
                                  : objects->Offset();
  objects->Unload(offset);
  Section(QStringLiteral("previewpages"))->GetItem(Index)->SetLoaded(false);
}

// Finds the source object behind an interned element name and remembers it by element number,
// which spares a dictionary lookup for every object. Gives nullptr when the name is a class name
// and not an alias.
TvlxComponent* TvlxPreviewPages::ElementSource(int Element)
{
  // Names may have been interned since the last call, so the table is brought up to their count
  // before it is indexed.
  if (FElementSources.size() < size_t(FElementNames.Count()))
    FElementSources.resize(size_t(FElementNames.Count()));
  TvlxComponent*& source = FElementSources[size_t(Element)];
  // Aliases only ever gain their object: one found is kept.
  if (!source) source = FDictionary->GetObject(FElementNames.Name(Element));
  return source;
}

// Deletes every cached page, so pointers from GetPage are dead afterwards; only pages handed over
// by TakePage survive.
void TvlxPreviewPages::ClearPageCache()
{
  // The pages' items go back to the file cache as when the cache evicts
  // them; otherwise a driver that clears the cache after every page would
  // keep every page it has read in memory.
  const bool unload = Report() && Report()->EngineOptions()->UseFileCache();
  TvlxXMLItem* section = unload ? Section(QStringLiteral("previewpages")) : nullptr;
  for (const TCachedPage& entry : FPageCache) {
    delete entry.Page;
    if (section && entry.Index >= 0 && entry.Index < section->Count()) {
      TvlxXMLItem* item = section->GetItem(entry.Index);
      if (PageIsCompact(entry.Index)) {
        if (item->Unloadable()) UnloadCompact(entry.Index);
      } else if (item->Unloadable() && item->Loaded()) {
        FXMLDoc->UnloadItem(item);
      }
    }
  }
  FPageCache.clear();
}

// Hands a cached page over to the caller, who then owns it. A page that is not in the cache gives
// nullptr and stays with whoever holds it.
std::unique_ptr<TvlxComponent> TvlxPreviewPages::TakePage(TvlxComponent* Page)
{
  if (!Page) return nullptr;
  for (TCachedPage& entry : FPageCache)
    if (entry.Page == Page) {
      // The entry stays, so that its item still goes back to the file.
      entry.Page = nullptr;
      return std::unique_ptr<TvlxComponent>(Page);
    }
  return nullptr;
}

void TvlxPreviewPages::Clear()
{
  // Must come first: it may move page data out, for which it still needs the document and FCompact
  // that are cleared below.
  ClearPageCache();
  for (TvlxComponent* page : FSourcePages)
    delete page;
  FSourcePages.clear();
  // The maps from here on are keyed by the source objects just deleted. A stale key could match a
  // new object at the same address, so they are emptied together with the pages.
  FSourcePageStreams.clear();
  FSourceTexts.clear();
  FSourceAttributes.clear();
  FFromFile = false;
  if (Outline()) Outline()->CurItem = nullptr;
  FXMLDoc->Clear();
  FCompact.clear();
  FElementNames.Clear();
  FAttributeNames.Clear();
  FAttributeRoutes->Clear();
  FElementSources.clear();
  FSourceElements.clear();
  FDictionary->Clear();
  FPictureCache->Clear();
  FPagesItem = nullptr;
  CurPage = -1;
  FXMLSize = 0;
  FLastY = 0;
  Incomplete = false;
}

void TvlxPreviewPages::Initialize()
{
  TvlxReport* report = Report();
  if (!report) return;
  // The picture cache takes both settings only while it has no segment, so a store that already
  // holds pictures keeps the mode it started with.
  FPictureCache->SetUseFileCache(report->PreviewOptions()->PictureCacheInFile());
  FPictureCache->SetTempDir(report->EngineOptions()->TempDir());
  FXMLDoc->SetTempDir(report->EngineOptions()->TempDir());
  report->InternalOnProgressStart(ptRunning);
}

void TvlxPreviewPages::Finish()
{
  FLastY = 0;
  ClearPageCache();
  // The template may go away after the run: no source object keeps
  // pointing at it.
  for (TvlxComponent* page : FSourcePages) {
    // AddPage, BandExists and UpdatePageDimensions match template objects through this link, so
    // after Finish they no longer find a source by its template.
    page->FOriginalComponent = nullptr;
    for (TvlxComponent* obj : page->AllObjects())
      obj->FOriginalComponent = nullptr;
  }
  if (Report()) Report()->InternalOnProgressStop(ptRunning);
}

// True in the final pass of a two-pass report. The numbers and totals of the first pass are then
// left alone, because the final pass reads them while it writes its pages.
bool TvlxPreviewPages::KeepFirstPassNumbers() const
{
  return Engine && Engine->FinalPass && Engine->DoublePass();
}

void TvlxPreviewPages::UnloadEarlierPages()
{
  TvlxXMLItem* pages = Section(QStringLiteral("previewpages"));
  // Starts at the page before the last, since the last one may still be read or added to. It walks
  // backwards and stops at the first page already out, taking those before it as moved by an
  // earlier call; this saves a walk over all pages each time.
  for (int i = pages->Count() - 2; i >= 0; --i) {
    TvlxXMLItem* item = pages->GetItem(i);
    if (PageIsCompact(i)) {
      if (!item->Loaded()) break;
      if (item->Unloadable()) UnloadCompact(i);
      continue;
    }
    if (!item->Loaded()) break;
    FXMLDoc->UnloadItem(item);
  }
}

// Moves on to the next page and creates one only when needed. If a page already follows and the
// action is not apAdd, CurPage just advances and the engine writes onto that page. Otherwise a
// node named after the source page's number goes to the end of the list with an empty packed
// object list.
void TvlxPreviewPages::AddPage(TvlxComponent* Page)
{
  FPagesItem = Section(QStringLiteral("previewpages"));
  TvlxReport* report = Report();
  if (report && report->EngineOptions()->UseFileCache() &&
      MemoryLimit(report->EngineOptions()->MaxMemSize()) < FXMLSize) {
    UnloadEarlierPages();
    // The count starts again after pages were moved out, so the next sweep waits until the limit's
    // worth of new objects has been written.
    FXMLSize = 0;
  }
  ++CurPage;
  if (CurPage < Count() && AddPageAction != apAdd) return;
  if (Count() >= vlxMaxPreparedPages()) {
    // Takes back the step above, so that after the exception CurPage is what it was before the
    // call.
    --CurPage;
    throw Exception(QStringLiteral("The report would have more than %1 pages").arg(vlxMaxPreparedPages()));
  }

  int source = -1;
  for (size_t i = 0; i < FSourcePages.size(); ++i)
    if (Page && FSourcePages[i]->FOriginalComponent == Page) source = int(i);
  // The name is the only link to the source page: "page3" is rebuilt from FSourcePages[3]. A
  // template without a source page gives "page-1", which RebuildPage turns into a plain report
  // page.
  TvlxXMLItem* item = FPagesItem->Add(QStringLiteral("page") + QString::number(source));
  // The first two pages always stay in memory.
  if (Count() > 2) item->SetUnloadable(true);
  // The objects the engine writes go to the page in compact form.
  FCompact.resize(size_t(Count()) - 1);
  // A page is about as large as the one before: room for that much from the start.
  qsizetype room = 0;
  if (!FCompact.empty() && FCompact.back() && FCompact.back()->InMemory()) {
    room = FCompact.back()->Size();
    FCompact.back()->Squeeze();
  }
  // Must land at index Count() - 1, the index of the node just added, which is why the list was
  // first brought to one entry less.
  FCompact.push_back(std::make_unique<TvlxPageObjects>());
  FCompact.back()->Reserve(room);
  if (report) report->InternalOnProgress(ptRunning, CurPage + 1);
  AddPageAction = apWriteOver;
  // With apAdd the call may come while CurPage stands in the middle of the list; the new page is
  // still the last one.
  CurPage = Count() - 1;
  IncLogicalPageNumber();
}

// Notes how much the store holds before a pass: the last page, its object count and the number of
// top-level outline items. ClearFirstPassPages cuts back to exactly these marks, so pages of a
// report prepared earlier into the same store survive.
void TvlxPreviewPages::BeginPass()
{
  FFirstPageIndex = Count() - 1;
  if (FFirstPageIndex >= 0) {
    FFirstObjectIndex = ObjectCount(FFirstPageIndex);
    const int outline = FXMLDoc->Root()->Find(QStringLiteral("outline"));
    FFirstOutlineIndex = outline < 0 ? 0 : FXMLDoc->Root()->GetItem(outline)->Count();
  }
  ResetLogicalPageNumber();
}

void TvlxPreviewPages::ClearFirstPassPages()
{
  ClearPageCache();
  if (Outline()) Outline()->CurItem = nullptr;
  TvlxXMLItem* root = FXMLDoc->Root();
  // Nothing existed before the pass, so whole sections go. Anchors and logical page numbers stay
  // because the final pass looks up page references and totals in them.
  if (FFirstPageIndex == -1) {
    for (int i = 0; i < root->Count(); ++i) {
      TvlxXMLItem* section = root->GetItem(i);
      const QString& name = section->Name();
      if (AnsiSameText(name, QStringLiteral("anchors")) ||
          AnsiSameText(name, QStringLiteral("logicalpagenumbers")))
        continue;
      section->Clear();
    }
    FCompact.clear();
  } else {
    if (TvlxPageObjects* objects = CompactObjects(FFirstPageIndex)) {
      // The pass may have continued on a page that already had objects; only those written since
      // BeginPass are cut off.
      objects->Truncate(FFirstObjectIndex);
    } else {
      TvlxXMLItem* page = PageNode(FFirstPageIndex);
      while (page && page->Count() > FFirstObjectIndex)
        delete page->GetItem(page->Count() - 1);
    }
    TvlxXMLItem* pages = Section(QStringLiteral("previewpages"));
    while (pages->Count() > FFirstPageIndex + 1)
      delete pages->GetItem(pages->Count() - 1);
    // Drops the packed lists of the pages just deleted. Left in place, they would be taken for the
    // objects of the pages added next.
    if (FCompact.size() > size_t(FFirstPageIndex) + 1) FCompact.resize(size_t(FFirstPageIndex) + 1);
    const int outlineIndex = root->Find(QStringLiteral("outline"));
    if (outlineIndex >= 0) {
      TvlxXMLItem* outline = root->GetItem(outlineIndex);
      while (outline->Count() > FFirstOutlineIndex)
        delete outline->GetItem(outline->Count() - 1);
    }
  }
  // Comes before CurPage is set back, because it walks from the last page of the pass to write the
  // totals.
  ResetLogicalPageNumber();
  CurPage = FFirstPageIndex;
  FXMLSize = 0;
}

int TvlxPreviewPages::GetCurPosition()
{
  return ObjectCount(CurPage);
}

// Moves the objects from position APosition on to the "cutted" section, where PasteObjects picks
// them up. The page becomes an item page in doing so, since single objects are moved as nodes.
void TvlxPreviewPages::CutObjects(int APosition)
{
  TvlxXMLItem* page = PageItem(CurPage);
  if (!page) return;
  TvlxXMLItem* cutted = Section(QStringLiteral("cutted"));
  // AddItem takes the node out of the page, so the same position is read until the page is short
  // enough.
  while (page->Count() > qMax(APosition, 0))
    cutted->AddItem(page->GetItem(qMax(APosition, 0)));
}

void TvlxPreviewPages::PasteObjects(Extended X, Extended Y)
{
  const int index = FXMLDoc->Root()->Find(QStringLiteral("cutted"));
  if (index < 0) return;
  TvlxXMLItem* cutted = FXMLDoc->Root()->GetItem(index);
  TvlxXMLItem* page = PageItem(CurPage);
  if (cutted->Count() > 0 && page) {
    const TvlxXMLItem* first = cutted->GetItem(0);
    // The shift is worked out once, before the first object itself moves. If the first stood at t
    // = 500 and Y is 40, everything moves up by 460 and the distances between the objects stay the
    // same.
    const Extended dx = X - floatProp(first, QStringLiteral("l"), 0);
    const Extended dy = Y - floatProp(first, QStringLiteral("t"), 0);
    while (cutted->Count() > 0) {
      TvlxXMLItem* item = cutted->GetItem(0);
      item->SetProp(QStringLiteral("l"), FloatToStr(floatProp(item, QStringLiteral("l"), 0) + dx));
      item->SetProp(QStringLiteral("t"), FloatToStr(floatProp(item, QStringLiteral("t"), 0) + dy));
      page->AddItem(item);
    }
  }
  delete cutted;
}

int vlxIntProp(const TvlxXMLItem* Item, const QString& Name, int Default)
{
  bool ok = false;
  const int value = Item->GetProp(Name).toInt(&ok);
  return ok ? value : Default;
}

// ---- anchors

void TvlxPreviewPages::AddAnchor(const QString& Text)
{
  // Rounds halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Without an engine the anchor
  // sits at the top of the page.
  const qint64 top = Engine ? RoundHalfEven(Engine->CurY) : 0;
  Section(QStringLiteral("anchors"))
      ->Add(QStringLiteral("item"))
      ->SetText(QStringLiteral("text=\"%1\" page=\"%2\" top=\"%3\"")
                    .arg(vlxEscapeXMLText(Text))
                    .arg(CurPage)
                    .arg(top));
}

TvlxXMLItem* TvlxPreviewPages::FindAnchor(const QString& Text)
{
  const int index = FXMLDoc->Root()->Find(QStringLiteral("anchors"));
  if (index < 0) return nullptr;
  TvlxXMLItem* anchors = FXMLDoc->Root()->GetItem(index);
  // Searches from the end, so of several anchors with the same text the latest wins. In the final
  // pass this prefers an anchor already written again over the one left from the first pass.
  for (int i = anchors->Count() - 1; i >= 0; --i)
    if (AnsiSameText(anchors->GetItem(i)->GetProp(QStringLiteral("text")), Text)) return anchors->GetItem(i);
  return nullptr;
}

int TvlxPreviewPages::GetAnchorPage(const QString& Text)
{
  const TvlxXMLItem* anchor = FindAnchor(Text);
  // Anchors store the 0-based page, and callers get it 1-based. An unknown anchor gives page 1.
  return anchor ? vlxIntProp(anchor, QStringLiteral("page"), 0) + 1 : 1;
}

// Index of the last anchor, or -1 when there is none. Passed later as From to ShiftAnchors, it
// selects the anchors added since.
int TvlxPreviewPages::GetAnchorCurPosition()
{
  const int index = FXMLDoc->Root()->Find(QStringLiteral("anchors"));
  return (index < 0 ? 0 : FXMLDoc->Root()->GetItem(index)->Count()) - 1;
}

namespace {

// Moves all anchors after index From so that the first of them lands at NewTop and the rest keep
// their distance from it. With tops 700 and 750 and NewTop 40 they become 40 and 90. PageDelta is
// added to each page number, and 0 leaves the pages alone.
void shiftAnchors(TvlxXMLItem* Root, int From, int NewTop, int PageDelta)
{
  const int index = Root->Find(QStringLiteral("anchors"));
  if (index < 0) return;
  TvlxXMLItem* anchors = Root->GetItem(index);
  const int first = qMax(From + 1, 0);
  if (first >= anchors->Count()) return;
  // Read before the loop, which overwrites this very value in its first round.
  const int firstTop = vlxIntProp(anchors->GetItem(first), QStringLiteral("top"), 0);
  for (int i = first; i < anchors->Count(); ++i) {
    TvlxXMLItem* anchor = anchors->GetItem(i);
    if (PageDelta)
      anchor->SetProp(QStringLiteral("page"),
                      QString::number(vlxIntProp(anchor, QStringLiteral("page"), 0) + PageDelta));
    anchor->SetProp(QStringLiteral("top"),
                    QString::number(NewTop + vlxIntProp(anchor, QStringLiteral("top"), 0) - firstTop));
  }
}

}  // namespace

void TvlxPreviewPages::ShiftAnchors(int From, int NewTop)
{
  shiftAnchors(FXMLDoc->Root(), From, NewTop, 1);
}

void TvlxPreviewPages::ShiftAnchorsInPage(int From, int NewTop)
{
  shiftAnchors(FXMLDoc->Root(), From, NewTop, 0);
}

// ---- logical page numbers

void TvlxPreviewPages::IncLogicalPageNumber()
{
  // The final pass adds no entries: those of the first pass already hold one number per page, and
  // more would shift the match between entry and page index.
  if (KeepFirstPassNumbers()) return;
  ++FLogicalPageN;
  Section(QStringLiteral("logicalpagenumbers"))
      ->Add(QStringLiteral("page"))
      ->SetText(QStringLiteral("n=\"%1\"").arg(FLogicalPageN));
}

// Ends a numbering run: writes its length as "t" into each page of the run and starts again at 0.
// Three pages numbered 1, 2 and 3 all get t="3".
void TvlxPreviewPages::ResetLogicalPageNumber()
{
  if (KeepFirstPassNumbers()) return;
  const int index = FXMLDoc->Root()->Find(QStringLiteral("logicalpagenumbers"));
  if (index >= 0) {
    TvlxXMLItem* numbers = FXMLDoc->Root()->GetItem(index);
    // Goes no further back than the pages of this pass, so the totals of reports prepared earlier
    // stay as they are.
    for (int i = CurPage; i > FFirstPageIndex; --i) {
      if (i < 0 || i >= numbers->Count()) continue;
      TvlxXMLItem* item = numbers->GetItem(i);
      item->SetProp(QStringLiteral("t"), QString::number(FLogicalPageN));
      // The page numbered 1 begins the run; pages before it belong to an earlier run that has its
      // own total.
      if (item->GetProp(QStringLiteral("n")) == QStringLiteral("1")) break;
    }
  }
  FLogicalPageN = 0;
}

// Looks up the number by the index of the current page, so CurPage must stand on the page asked
// about. Without an entry the number is counted from FirstPage.
int TvlxPreviewPages::GetLogicalPageNo()
{
  const int index = FXMLDoc->Root()->Find(QStringLiteral("logicalpagenumbers"));
  if (index >= 0) {
    const TvlxXMLItem* numbers = FXMLDoc->Root()->GetItem(index);
    if (CurPage >= 0 && CurPage < numbers->Count())
      return vlxIntProp(numbers->GetItem(CurPage), QStringLiteral("n"), 0);
  }
  return CurPage - FirstPage + 1;
}

int TvlxPreviewPages::GetLogicalTotalPages()
{
  const int index = FXMLDoc->Root()->Find(QStringLiteral("logicalpagenumbers"));
  if (index >= 0) {
    const TvlxXMLItem* numbers = FXMLDoc->Root()->GetItem(index);
    if (CurPage >= 0 && CurPage < numbers->Count())
      return vlxIntProp(numbers->GetItem(CurPage), QStringLiteral("t"), 0);
  }
  return (Engine ? Engine->TotalPages : 0) - FirstPage;
}

// ---- editing

void TvlxPreviewPages::AddEmptyPage(int Index)
{
  if (Count() == 0 || Index < 0 || Index >= Count()) return;
  TvlxXMLItem* pages = Section(QStringLiteral("previewpages"));
  auto* item = new TvlxXMLItem;
  // The new page takes the name of the page at Index, so a "pageN" node is rebuilt from the same
  // source page, only without objects.
  item->SetName(pages->GetItem(Index)->Name());
  // FCompact may be shorter than the page list; it is filled up first so that the insertion below
  // happens at a position that exists.
  FCompact.resize(size_t(Count()));
  pages->InsertItem(Index, item);
  FCompact.insert(FCompact.begin() + Index, nullptr);
  ClearPageCache();
}

void TvlxPreviewPages::DeletePage(int Index)
{
  // The last remaining page cannot be deleted; the call is then ignored, as it is for an index out
  // of range.
  if (Count() < 2 || Index < 0 || Index >= Count()) return;
  FCompact.resize(size_t(Count()));
  FCompact.erase(FCompact.begin() + Index);
  delete Section(QStringLiteral("previewpages"))->GetItem(Index);
  ClearPageCache();
}

// ---- source pages and objects

namespace {

// Turns millimetres of paper into pixels at scale 1: 210 mm come to about 793.7.
constexpr Extended kPixelsPerMM = 3.77953;
// Bounds on what a prepared-report file may ask for.
constexpr int kMaxSourcePages = 10000;
constexpr int kMaxDictionaryEntries = 1 << 22;

// Tells the two kinds of page node apart. A node with one of these class names carries all its
// page's properties and objects itself, while a node "pageN" refers to a source page.
bool isWholePageName(const QString& Name)
{
  return Name == QStringLiteral("TvlxReportPage") || Name == QStringLiteral("TvlxDMPPage");
}

// The class of a page a prepared report may hold; nullptr for any other name.
TClass preparedPageClass(const QString& Name)
{
  if (!isWholePageName(Name)) return nullptr;
  TClass cls = GetClass(Name);
  return cls && cls->CanCreate() && cls->InheritsFrom(TvlxReportPage::StaticClass()) ? cls : nullptr;
}

// Printable report objects: views and bands, never the report, datasets,
// databases, dialog objects or pages.
bool isPreparedObjectClass(TClass Cls)
{
  return Cls && Cls->CanCreate() && Cls->InheritsFrom(TvlxReportComponent::StaticClass()) &&
         !Cls->InheritsFrom(u"TvlxDialogComponent") && !Cls->InheritsFrom(u"TvlxDialogControl") &&
         !Cls->InheritsFrom(u"TvlxPage");
}

// Attributes a prepared-report file may not set: script events and the
// links to data and files, which only a template may carry.
bool isForbiddenAttribute(QStringView Name)
{
  const qsizetype dot = Name.lastIndexOf(u'.');
  const QStringView last = dot < 0 ? Name : Name.mid(dot + 1);
  // Takes "OnClick", but not a name such as "Once", whose third letter is lower case. Only the
  // part after the last dot counts, so a nested property is judged by its own name.
  if (last.size() > 2 && last.startsWith(u"On") && last[2].isUpper()) return true;
  for (const char16_t* name :
       {u"DataSet", u"DataSetName", u"DataField", u"FileLink", u"Script", u"ScriptLanguage"})
    if (last.compare(QStringView(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The attribute text without the forbidden attributes. Texts are
// name="value" pairs separated by blanks (values hold no raw quote); a text
// that does not parse keeps only what parsed before.
QString filterAttributes(const QString& Text)
{
  // For example a="1" OnClick="x" b="2" comes out as a="1" b="2".
  QString result;
  qsizetype i = 0;
  const qsizetype n = Text.size();
  while (i < n) {
    while (i < n && Text[i].isSpace())
      ++i;
    const qsizetype nameStart = i;
    while (i < n && Text[i] != u'=' && !Text[i].isSpace())
      ++i;
    if (i + 1 >= n || Text[i] != u'=' || Text[i + 1] != u'"') break;
    const QStringView name = QStringView(Text).mid(nameStart, i - nameStart);
    const qsizetype close = Text.indexOf(u'"', i + 2);
    if (close < 0) break;
    if (!name.isEmpty() && !isForbiddenAttribute(name)) {
      if (!result.isEmpty()) result += u' ';
      result += QStringView(Text).mid(nameStart, close + 1 - nameStart);
    }
    i = close + 1;
  }
  return result;
}

// Makes a file's element tree safe to give the serializer: children of a
// class that is no printable report object are dropped (one error line
// each), and every text loses the forbidden attributes.
void sanitizeTree(TvlxXMLItem* Item, TStringList* Errors)
{
  Item->SetText(filterAttributes(Item->Text()));
  // Runs backwards because deleting a child moves those after it down. A dropped child takes its
  // whole subtree along.
  for (int i = Item->Count() - 1; i >= 0; --i) {
    TvlxXMLItem* child = Item->GetItem(i);
    if (!isPreparedObjectClass(GetClass(child->Name()))) {
      if (Errors)
        Errors->Add(QStringLiteral("Prepared report: object class %1 is not allowed").arg(child->Name()));
      delete child;
      continue;
    }
    sanitizeTree(child, Errors);
  }
}

QString serializedElement(TvlxComponent* Obj)
{
  // An object of this style writes all its values into every page, so its source text needs no
  // attributes, only the class name to create it from.
  if (Obj->vlComponentStyle().Contains(csDefaultDiff)) return Obj->ClassName();
  TMemoryStream stream;
  TvlxXMLSerializer serializer(stream);
  return serializer.WriteComponentStr(Obj).trimmed();
}

void copyErrors(TvlxXMLSerializer& Serializer, TStringList* Errors)
{
  if (!Errors) return;
  for (int i = 0; i < Serializer.Errors()->Count(); ++i)
    Errors->Add(Serializer.Errors()->Strings(i));
}

}  // namespace

QString TvlxPreviewPages::SourceText(TvlxComponent* Obj) const
{
  const auto it = FSourceTexts.find(Obj);
  return it == FSourceTexts.end() ? QString() : it->second;
}

// Gives a source copy its alias and keeps its text, from which every later object of that source
// is rebuilt. The first memo of page 0 is entered under a name like "Page0.Memo1".
void TvlxPreviewPages::RegisterSourceObject(TvlxComponent* Template, TvlxComponent* Copy, int PageIndex,
                                            const QString& Base)
{
  const QString alias =
      FDictionary->AddUnique(Base, QStringLiteral("Page%1.%2").arg(PageIndex).arg(Copy->Name()), Copy);
  if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(Copy)) {
    // Must come before the text is made below, so that the source's data links do not get into the
    // text and from there into every rebuilt object.
    memo->SetDataSet(nullptr);
    memo->SetDataField(QString());
  }
  FSourceTexts[Copy] = serializedElement(Copy);
  // Template and copy carry the same alias, which becomes the element name of the prepared
  // objects.
  Template->SetAliasName(alias);
  Copy->SetAliasName(alias);
}

// Copies an object and those of its descendants that can show in a preview; children of other
// kinds are not copied but may add source objects of their own. Called with no ParentCopy for the
// page itself, which is not registered, since pages are found by number and not by alias.
TvlxComponent* TvlxPreviewPages::CopySourceTree(TvlxComponent* Source, TvlxComponent* ParentCopy,
                                                int PageIndex)
{
  auto* copy = static_cast<TvlxComponent*>(Source->ClassType()->Create(nullptr));
  copy->Assign(Source);
  // Page objects refer to their images by index in the picture cache, so the source needs no copy
  // of the template's image.
  if (auto* picture = dynamic_cast<TvlxPictureView*>(copy)) picture->Picture()->Clear();
  try {
    copy->SetName(Source->Name());
  } catch (const Exception&) {
  }
  if (ParentCopy) copy->SetParent(ParentCopy);
  // Works on a copy of the list, so that a change to the children during the loop cannot upset it.
  for (TvlxComponent* child : std::vector<TvlxComponent*>(Source->Objects())) {
    if (child->vlComponentStyle().Contains(csPreviewVisible))
      CopySourceTree(child, copy, PageIndex);
    else
      child->AddSourceObjects();
  }
  if (ParentCopy) {
    // The links go both ways: writing gets from a template object to its source text, and
    // BandExists gets from a source back to the template band.
    Source->FOriginalComponent = copy;
    copy->FOriginalComponent = Source;
    const QString base =
        dynamic_cast<TvlxBand*>(copy) ? QStringLiteral("b") : copy->BaseName().left(1).toLower();
    RegisterSourceObject(Source, copy, PageIndex, base);
  }
  return copy;
}

void TvlxPreviewPages::AddSourcePage(TvlxComponent* Page)
{
  if (!Page) return;
  // The position in FSourcePages is the number used in "Page0.Memo1" names and in "page0" nodes,
  // so source pages must not be reordered.
  const int index = int(FSourcePages.size());
  TvlxComponent* copy = CopySourceTree(Page, nullptr, index);
  copy->FOriginalComponent = Page;
  FSourcePages.push_back(copy);
}

// Adds one more source object to the latest source page, for an object that CopySourceTree did not
// copy. It gets a new unique name because the dictionary later finds it by page number and name.
void TvlxPreviewPages::AddToSourcePage(TvlxComponent* Obj)
{
  if (!Obj || FSourcePages.empty()) return;
  TvlxComponent* page = FSourcePages.back();
  auto* copy = static_cast<TvlxComponent*>(Obj->ClassType()->Create(page));
  copy->Assign(Obj);
  copy->CreateUniqueName();
  Obj->FOriginalComponent = copy;
  RegisterSourceObject(Obj, copy, int(FSourcePages.size()) - 1, copy->BaseName().left(1).toLower());
}

void TvlxPreviewPages::AddPicture(TvlxPictureView* Picture)
{
  if (!Picture) return;
  Picture->SetImageIndex(FPictureCache->AddPicture(Picture->Picture()));
  // PreparedSource stores the picture again only when this flag is set, so an unchanged logo on
  // 100 pages takes one place in the cache.
  Picture->SetPictureChangedFlag(false);
}

TvlxComponent* TvlxPreviewPages::PreparedSource(TvlxComponent* Obj)
{
  // By the class registry: this runs for every prepared object.
  if (Obj->InheritsFrom(TvlxPictureView::StaticClass())) {
    auto* picture = static_cast<TvlxPictureView*>(Obj);
    if (picture->PictureChangedFlag()) AddPicture(picture);
  }
  TvlxComponent* source = Obj->FOriginalComponent;
  // The link may still point at a source deleted by Clear. It is only compared as a key here and
  // not followed unless the object is known.
  return source && FSourceTexts.count(source) ? source : nullptr;
}

bool TvlxPreviewPages::DiffHasAllValues(TvlxComponent* Obj, TvlxComponent* Source) const
{
  // With no source to start from, the element must carry every value itself.
  if (!Source) return true;
  // The first pass of two writes only the component's own difference.
  if (Engine && Engine->DoublePass() && !Engine->FinalPass) return false;
  return Obj->vlComponentStyle().Contains(csDefaultDiff);
}

void TvlxPreviewPages::WriteDiff(TvlxComponent* Obj, TvlxComponent* Source, TvlxDiffWriter& Writer)
{
  if (Engine && Engine->DoublePass() && !Engine->FinalPass)
    Obj->WriteBaseDiff(Source, Writer);
  else
    Obj->WriteDiff(Source, Writer);
}

QString TvlxPreviewPages::DiffText(TvlxComponent* Obj, TvlxComponent* Source)
{
  QString text;
  if (DiffHasAllValues(Obj, Source)) {
    text = Obj->AllDiff(Source);
  } else {
    TvlxDiffText diff;
    WriteDiff(Obj, Source, diff);
    // Moved out because diff is a local about to go; copying the text would cost time for every
    // object.
    text = std::move(diff.Text());
  }
  // Trimmed in place: the text is this function's own.
  return std::move(text).trimmed();
}

// Estimates the memory an object takes from its text lengths and the size of a node. AddPage
// compares the sum with the memory limit, so it need not be exact.
void TvlxPreviewPages::AddToXMLSize(qsizetype NameSize, qsizetype TextSize)
{
  FXMLSize += NameSize + TextSize + std::int64_t(sizeof(TvlxXMLItem)) + 16;
}

// Writes an object and its visible children as nodes below Parent, for pages that hold items. An
// invisible object is left out together with all its children.
void TvlxPreviewPages::WriteObject(TvlxComponent* Obj, TvlxXMLItem* Parent, bool WholePage)
{
  if (!Obj->Visible() || !Obj->vlComponentStyle().Contains(csPreviewVisible)) return;
  TvlxComponent* source = PreparedSource(Obj);
  // Cleared only after PreparedSource has run, because that call also puts a changed picture into
  // the cache. A whole page names objects by class and stores all their values, without aliases.
  if (WholePage) source = nullptr;
  TvlxXMLItem* item = Parent->Add(source ? source->AliasName() : Obj->ClassName());
  item->SetText(DiffText(Obj, source));
  AddToXMLSize(item->Name().size(), item->Text().size());
  for (TvlxComponent* child : Obj->Objects())
    WriteObject(child, item, WholePage);
}

// The packed counterpart of WriteObject, with the same rules on what is left out. Element and
// attribute names become numbers, and children are written between BeginObject and EndObject,
// which makes them part of this object.
void TvlxPreviewPages::WriteCompact(TvlxComponent* Obj, TvlxPageObjects& Page)
{
  if (!Obj->Visible() || !Obj->vlComponentStyle().Contains(csPreviewVisible)) return;
  TvlxComponent* source = PreparedSource(Obj);
  int element = 0;
  if (source) {
    // Remembers the element number of each source, so the alias is interned once and not for every
    // object written.
    auto it = FSourceElements.find(source);
    if (it == FSourceElements.end())
      it = FSourceElements.emplace(source, FElementNames.Intern(source->AliasName())).first;
    element = it->second;
  } else {
    element = FElementNames.Intern(Obj->ClassName());
  }
  qsizetype textSize = 0;
  if (DiffHasAllValues(Obj, source)) {
    const QString text = DiffText(Obj, source);
    Page.BeginObject(element, text, FAttributeNames);
    textSize = text.size();
  } else {
    // Written from the object's properties straight into the page.
    FPackedAttributes.Clear();
    WriteDiff(Obj, source, FPackedAttributes);
    // FPackedAttributes is one buffer for all objects. It has to be handed over here, before the
    // children are written, since each child clears and refills it.
    Page.BeginObject(element, FPackedAttributes, FAttributeNames);
    textSize = FPackedAttributes.TextSize();
  }
  AddToXMLSize(FElementNames.Name(element).size(), textSize);
  // A child that fails leaves the objects written so far complete.
  TFinally end([&] { Page.EndObject(); });
  for (TvlxComponent* child : Obj->Objects())
    WriteCompact(child, Page);
}

void TvlxPreviewPages::AddObject(TvlxComponent* Obj)
{
  if (!Obj) return;
  if (TvlxPageObjects* objects = CompactObjects(CurPage)) {
    WriteCompact(Obj, *objects);
    return;
  }
  TvlxXMLItem* page = PageNode(CurPage);
  if (!page) return;
  // A node with a class name stores its objects by class with all values, a "pageN" node as
  // differences from their sources. The page's name decides which form new objects take.
  WriteObject(Obj, page, isWholePageName(page->Name()));
}

bool TvlxPreviewPages::BandExists(TvlxComponent* Band)
{
  if (!Band) return false;
  const auto matches = [Band](TvlxComponent* source) {
    if (!source) return false;
    if (source->FOriginalComponent == Band) return true;
    // Any page footer stands for any other, as does any column footer below, so a page that has
    // one is not given a second from another template object.
    if (vlxAs<TvlxPageFooter>(Band) && vlxAs<TvlxPageFooter>(source)) return true;
    return vlxAs<TvlxColumnFooter>(Band) && vlxAs<TvlxColumnFooter>(source);
  };
  if (TvlxPageObjects* objects = CompactObjects(CurPage)) {
    bool found = false;
    objects->ForEach([&](const TvlxPackedObject& object) {
      // ForEach visits every object; the flag keeps the result and skips further lookups after a
      // match.
      if (!found) found = matches(ElementSource(object.Element()));
    });
    return found;
  }
  TvlxXMLItem* page = PageNode(CurPage);
  if (!page) return false;
  for (int i = 0; i < page->Count(); ++i)
    if (matches(FDictionary->GetObject(page->GetItem(i)->Name()))) return true;
  return false;
}

// Finds the lowest bottom edge among the bands of the current page, leaving out page footers and
// overlays. A band with t = 100 and h = 20 counts as 120. A position other than 0 limits this to
// bands starting at that column, except page headers and report titles, which count for every
// column.
Extended TvlxPreviewPages::GetLastY(Extended ColumnPosition)
{
  Extended result = 0;
  // The bottom of a band's object whose attributes Prop reads.
  const auto visit = [&](TvlxComponent* source, const auto& Prop) {
    auto* band = dynamic_cast<TvlxBand*>(source);
    if (!band || dynamic_cast<TvlxPageFooter*>(band) || dynamic_cast<TvlxOverlay*>(band)) return;
    // Only values that differ from the source are stored, so a missing one is taken from the
    // source band.
    const Extended left = Prop(QStringLiteral("l"), band->Left());
    if (ColumnPosition != 0 && qAbs(left - ColumnPosition) >= 0.001 && !dynamic_cast<TvlxPageHeader*>(band) &&
        !dynamic_cast<TvlxReportTitle*>(band))
      return;
    const Extended bottom =
        Prop(QStringLiteral("t"), band->Top()) + Prop(QStringLiteral("h"), band->Height());
    result = qMax(result, bottom);
  };
  if (TvlxPageObjects* objects = CompactObjects(CurPage)) {
    objects->ForEach([&](const TvlxPackedObject& object) {
      visit(ElementSource(object.Element()), [&](const QString& Name, Extended Default) {
        QByteArray value;
        const int name = FAttributeNames.Find(Name);
        // An index of -1 means that no object so far has used the attribute, and the source's
        // value stands.
        return name >= 0 && object.Value(name, value) ? floatText(QString::fromUtf8(value), Default)
                                                      : Default;
      });
    });
  } else if (TvlxXMLItem* page = PageNode(CurPage)) {
    for (int i = 0; i < page->Count(); ++i) {
      const TvlxXMLItem* item = page->GetItem(i);
      visit(FDictionary->GetObject(item->Name()),
            [&](const QString& Name, Extended Default) { return floatProp(item, Name, Default); });
    }
  }
  // FLastY, set by AddFrom, stands in when the page gives no bottom edge.
  return result == 0 && FLastY != 0 ? FLastY : result;
}

void TvlxPreviewPages::UpdatePageDimensions(TvlxComponent* Page, Extended Width, Extended Height)
{
  for (TvlxComponent* source : FSourcePages) {
    auto* page = dynamic_cast<TvlxReportPage*>(source);
    if (!page || source->FOriginalComponent != Page) continue;
    page->SetPaperSize(256);
    page->SetPaperWidth(Width / kPixelsPerMM);
    page->SetPaperHeight(Height / kPixelsPerMM);
  }
  // The parsed source pages and the cached pages were made with the old size, so both are dropped
  // and built again on demand.
  FSourcePageStreams.clear();
  ClearPageCache();
}

// ---- rebuilding pages

struct TvlxSourceAttributes {
  // Parses a source text: its class name, then its attributes. All strings
  // are new, none shared with the text.
  explicit TvlxSourceAttributes(QStringView Text)
  {
    // "TvlxMemoView Left=..." is split at the first blank; a text without one is just a class name
    // with no attributes.
    const qsizetype blank = Text.indexOf(QLatin1Char(' '));
    ClassName = (blank < 0 ? Text : Text.left(blank)).toString();
    Class = GetClass(ClassName);
    if (blank >= 0) Attributes = TvlxAttributeList(Text.mid(blank + 1));
  }
  QString Text;  // the text parsed, where the entry must notice a change
  QString Name;  // the source's name, where a rebuilder keeps its own
  QString ClassName;
  TClass Class = nullptr;  // nullptr: not a registered class
  TvlxAttributeList Attributes;
};

// Gives the parsed form of a source's text, made on first use and again when the text has changed.
// In a shared rebuild the entry must exist already; the rebuilder's constructor makes one for
// every source whose text is not empty.
TvlxSourceAttributes* TvlxPreviewPages::SourceAttributes(TvlxComponent* Source, const QString& Text,
                                                         const TRebuild& Rebuild)
{
  // A shared rebuild finds every entry made beforehand.
  if (Rebuild.Shared) return Rebuild.Shared->FSourceAttributes.find(Source)->second.get();
  std::unique_ptr<TvlxSourceAttributes>& entry = FSourceAttributes[Source];
  // The entry's text is most often the very string it was made from.
  if (!entry || (!entry->Text.isSharedWith(Text) && entry->Text != Text)) {
    entry = std::make_unique<TvlxSourceAttributes>(Text);
    entry->Text = Text;
  }
  return entry.get();
}

const QString* TvlxPreviewPages::RebuiltName(TvlxComponent* Source, const TvlxSourceAttributes* Base,
                                             const TRebuild& Rebuild)
{
  if (!Source) return nullptr;
  // A shared rebuild uses the name its rebuilder copied for itself, so rebuilds running at once do
  // not share one string.
  return Rebuild.Shared && Base ? &Base->Name : &Source->Name();
}

// Sets what the attributes cannot bring back: the source's name and, for a picture without a
// graphic, the image stored under its index. A name the page refuses leaves the object as it is.
void TvlxPreviewPages::FinishRebuilt(TvlxComponent* Obj, const QString* Name)
{
  if (Name) {
    try {
      Obj->SetName(*Name);
    } catch (const Exception&) {
    }
  }
  // By the class registry: this runs for every rebuilt object.
  if (Obj->InheritsFrom(TvlxPictureView::StaticClass())) {
    auto* picture = static_cast<TvlxPictureView*>(Obj);
    if (!picture->Picture()->Graphic()) {
      QByteArray bytes;
      {
        // Reading moves the position of a cache segment that all rebuilds share. The lock covers
        // the read only, and decoding the image runs outside it.
        std::lock_guard lock(FFileLock);
        bytes = FPictureCache->GetBytes(picture->ImageIndex());
      }
      TBytesStream stream(bytes);
      if (bytes.isEmpty() || picture->LoadPictureFromStream(stream, true) != 0) picture->Picture()->Clear();
    }
  }
}

// Unpacks an object's own attributes into Own, a buffer reused from object to object. Returns
// false at the first value that cannot be unescaped; Own is then incomplete and must not be used.
bool TvlxPreviewPages::OwnAttributes(const TvlxPackedObject& Object,
                                     std::vector<TvlxNumberedAttribute>& Own) const
{
  Own.clear();
  bool read = true;
  Object.ForEachAttribute([&](int Name, int, QByteArrayView Raw) {
    if (!read) return;
    QString value = QString::fromUtf8(Raw);
    // Only a value with an ampersand can hold an escape, so all others skip the slower step.
    if (value.contains(QLatin1Char('&'))) {
      try {
        value = vlxUnescapeXMLText(value);
      } catch (const Exception&) {
        read = false;
        return;
      }
    }
    Own.push_back(TvlxNumberedAttribute{Name, FAttributeNames.Name(Name), std::move(value)});
  });
  return read;
}

// Builds one object from its packed form and then its children below it. An object that is unknown
// or fails to read is reported and left out with its children, while its siblings are still built.
void TvlxPreviewPages::RebuildCompact(const TvlxPackedObject& Object, TvlxComponent* Parent,
                                      TvlxXMLSerializer& Serializer, const TRebuild& Rebuild,
                                      std::vector<TvlxNumberedAttribute>& Own)
{
  const QString& name = FElementNames.Name(Object.Element());
  // ElementSource may resize and fill its table, which rebuilds running at once must not do.
  // SharedRebuilder has filled it beforehand, so a plain read is enough here.
  TvlxComponent* source =
      Rebuild.Shared ? FElementSources[size_t(Object.Element())] : ElementSource(Object.Element());
  const auto sourceText = source ? FSourceTexts.find(source) : FSourceTexts.end();
  TvlxComponent* obj = nullptr;
  TvlxSourceAttributes* base = nullptr;
  try {
    if (sourceText != FSourceTexts.end() && !sourceText->second.isEmpty()) {
      // The source's attributes, parsed once for all its copies, then the
      // object's own, each applied as read when it was written.
      base = SourceAttributes(source, sourceText->second, Rebuild);
      TClass cls = base->Class ? base->Class : FindClass(base->ClassName);
      if (Object.Raw()) {
        obj = Serializer.ReadComponentStr(Parent, cls, &base->Attributes, Object.Text(FAttributeNames), true);
      } else if (OwnAttributes(Object, Own)) {
        obj = Serializer.ReadComponent(Parent, cls, &base->Attributes, Own, true);
      } else {
        // A value that cannot be read stops the object where reading it
        // as text would.
        obj = Serializer.ReadComponent(
            Parent, cls, &base->Attributes,
            [&](TvlxComponent* Obj) {
              Object.ForEachAttribute([&](int Name, int, QByteArrayView Raw) {
                QString value = QString::fromUtf8(Raw);
                if (value.contains(QLatin1Char('&'))) value = vlxUnescapeXMLText(value);
                Serializer.ApplyAttribute(Obj, Name, FAttributeNames.Name(Name), value);
              });
            },
            true);
      }
    } else if (sourceText != FSourceTexts.end()) {
      obj = Serializer.ReadComponentStr(Parent, Object.Text(FAttributeNames), true);
    } else if (isPreparedObjectClass(GetClass(name))) {
      obj = Serializer.ReadComponentStr(Parent, name + QLatin1Char(' ') + Object.Text(FAttributeNames), true);
    } else {
      if (Rebuild.Errors) Rebuild.Errors->Add(QStringLiteral("Prepared report: unknown object %1").arg(name));
      return;
    }
  } catch (const Exception& e) {
    if (Rebuild.Errors) Rebuild.Errors->Add(e.Message());
    return;
  }
  if (!obj) return;
  // Set after the attributes were read, because loading the picture needs the image index they
  // contain.
  FinishRebuilt(obj, RebuiltName(source, base, Rebuild));
  // The children may reuse Own, since this object's attributes have been applied by now.
  Object.ForEachChild(
      [&](const TvlxPackedObject& child) { RebuildCompact(child, obj, Serializer, Rebuild, Own); });
}

// The counterpart of RebuildCompact for pages whose objects are XML items. An object that cannot
// be built is reported and skipped, with its children, and the loop goes on.
void TvlxPreviewPages::RebuildObjects(TvlxXMLItem* Item, TvlxComponent* Parent, const TRebuild& Rebuild)
{
  // Most objects have no children: no serializer for them.
  if (Item->Count() == 0) return;
  TMemoryStream unused;
  TvlxXMLSerializer serializer(unused);
  for (int i = 0; i < Item->Count(); ++i) {
    TvlxXMLItem* child = Item->GetItem(i);
    TvlxComponent* source = FDictionary->GetObject(child->Name());
    // Texts from a file lose the attributes a prepared report may not carry; texts written by this
    // store are used as they are.
    const QString text = FFromFile ? filterAttributes(child->Text()) : child->Text();
    // An object of a source object starts from the source's attributes,
    // parsed once for all its copies; its own follow.
    const auto sourceText = source ? FSourceTexts.find(source) : FSourceTexts.end();
    TvlxSourceAttributes* base = nullptr;
    QString element;
    if (sourceText != FSourceTexts.end() && !sourceText->second.isEmpty()) {
      base = SourceAttributes(source, sourceText->second, Rebuild);
    } else if (sourceText != FSourceTexts.end()) {
      element = text;
    } else if (isPreparedObjectClass(GetClass(child->Name()))) {
      element = child->Name() + QLatin1Char(' ') + text;
    } else {
      if (Rebuild.Errors)
        Rebuild.Errors->Add(QStringLiteral("Prepared report: unknown object %1").arg(child->Name()));
      continue;
    }
    TvlxComponent* obj = nullptr;
    try {
      if (base && base->Class)
        obj = serializer.ReadComponentStr(Parent, base->Class, &base->Attributes, QStringView(text).trimmed(),
                                          true);
      else if (base)
        obj = serializer.ReadComponentStr(Parent, base->ClassName, &base->Attributes,
                                          QStringView(text).trimmed(), true);
      else
        obj = serializer.ReadComponentStr(Parent, element, true);
    } catch (const Exception& e) {
      if (Rebuild.Errors) Rebuild.Errors->Add(e.Message());
      continue;
    }
    if (!obj) continue;
    FinishRebuilt(obj, RebuiltName(source, base, Rebuild));
    RebuildObjects(child, obj, Rebuild);
  }
  // What the serializer noted without throwing is collected in its own list and would be lost with
  // it.
  copyErrors(serializer, Rebuild.Errors);
}

TvlxParsedSourcePage::TvlxParsedSourcePage() = default;
TvlxParsedSourcePage::~TvlxParsedSourcePage() = default;

// Writes a source page out once and keeps it parsed, so that many pages can be rebuilt from it
// without writing it again. The entry stays until the source page sizes change or the store is
// cleared.
TvlxParsedSourcePage& TvlxPreviewPages::ParsedSourcePage(TvlxComponent* SourcePage)
{
  TvlxParsedSourcePage& parsed = FSourcePageStreams[SourcePage];
  if (!parsed.Document) {
    TMemoryStream written;
    SourcePage->SaveToStream(written, false, true, false);
    written.SetPosition(0);
    parsed.Document = std::make_unique<TvlxXMLDocument>();
    parsed.Document->LoadFromStream(written);
    // A root of a registered class without children is read from its
    // attributes alone: parsed once for every page rebuilt from it.
    const TvlxXMLItem* root = parsed.Document->Root();
    if (root->Count() == 0 && !SameName(root->Name(), u"inherited") && GetClass(root->Name()))
      parsed.Attributes = std::make_unique<TvlxAttributeList>(root->Text());
  }
  return parsed;
}

void TvlxPreviewPages::AssignSourcePage(TvlxComponent* Page, TvlxComponent* SourcePage,
                                        const TvlxPageRebuilder* Shared)
{
  if (!FKeepSourcePageStreams) {
    // Without kept streams the source page's properties are assigned directly for each page.
    Page->Assign(SourcePage);
    return;
  }
  // What loading the written page would do, from its parsed form: a page
  // of no report reads its own items.
  TvlxParsedSourcePage& parsed =
      Shared ? FSourcePageStreams.find(SourcePage)->second : ParsedSourcePage(SourcePage);
  Page->Clear();
  TMemoryStream unused;
  TvlxXMLSerializer serializer(unused);
  // The root could not be reduced to an attribute list, so the whole parsed element is read.
  if (!parsed.Attributes) {
    serializer.ReadRootComponent(Page, parsed.Document->Root());
    return;
  }
  // A shared rebuild applies its rebuilder's own copy of the attributes
  // (applying one learns how its names apply).
  TvlxAttributeList* attributes =
      Shared ? Shared->FPageAttributes.find(SourcePage)->second.get() : parsed.Attributes.get();
  serializer.ReadRootComponent(Page, *attributes);
}

TvlxPreviewPages::TRebuild TvlxPreviewPages::OwnRebuild()
{
  // Errors go to the report, if there is one, and the null rebuilder selects the store's own
  // tables, which may still grow while rebuilding.
  return TRebuild{Report() ? Report()->Errors() : nullptr, nullptr};
}

// Builds a new page object, owned by the caller, from one of three kinds of node: a page class
// name holds everything itself, "pageN" starts from source page N, and any other name starts from
// a plain report page. Objects, when given, replaces the node's children as the source of the
// page's objects, except for a page class name.
TvlxComponent* TvlxPreviewPages::RebuildPage(TvlxXMLItem* Item, TvlxPageObjects* Objects,
                                             const TRebuild& Rebuild)
{
  TvlxComponent* page = nullptr;
  const QString& name = Item->Name();
  if (isWholePageName(name)) {
    TClass cls = preparedPageClass(name);
    // A page class that may not be created is replaced by a report page, so the page still exists
    // and later ones keep their index.
    page = static_cast<TvlxComponent*>((cls ? cls : TvlxReportPage::StaticClass())->Create(nullptr));
    if (FFromFile) sanitizeTree(Item, Rebuild.Errors);
    TMemoryStream unused;
    TvlxXMLSerializer serializer(unused);
    serializer.ReadRootComponent(page, Item);
    copyErrors(serializer, Rebuild.Errors);
  } else {
    bool ok = false;
    // "page12" gives 12. "page-1" gives -1 and "page" gives no number; both fail the range test
    // and lead to the plain page.
    const int source = name.startsWith(QStringLiteral("page")) ? name.mid(4).toInt(&ok) : -1;
    if (ok && source >= 0 && source < int(FSourcePages.size())) {
      TvlxComponent* sourcePage = FSourcePages[size_t(source)];
      page = static_cast<TvlxComponent*>(sourcePage->ClassType()->Create(nullptr));
      AssignSourcePage(page, sourcePage, Rebuild.Shared);
      try {
        page->SetName(sourcePage->Name());
      } catch (const Exception&) {
      }
    } else {
      page = new TvlxReportPage(nullptr);
    }
    if (Objects) {
      TMemoryStream unused;
      TvlxXMLSerializer serializer(unused);
      // Every shared rebuilder has its own routes, because they are filled in while attributes are
      // applied.
      serializer.SetAttributeRoutes(Rebuild.Shared ? Rebuild.Shared->FAttributeRoutes.get()
                                                   : FAttributeRoutes.get());
      std::vector<TvlxNumberedAttribute> own;
      Objects->ForEach(
          [&](const TvlxPackedObject& object) { RebuildCompact(object, page, serializer, Rebuild, own); });
      copyErrors(serializer, Rebuild.Errors);
    } else {
      RebuildObjects(Item, page, Rebuild);
    }
  }
  // Runs last, when all objects are there, since aligning depends on their final sizes and
  // neighbours.
  page->AlignChildren();
  return page;
}

// Returns the page from the cache, or builds it and puts it in front. The cache owns the result:
// the pointer holds until the page is evicted or the cache is cleared, unless TakePage takes it
// over.
TvlxComponent* TvlxPreviewPages::GetPage(int Index)
{
  if (Index < 0 || Index >= Count()) return nullptr;
  // While the engine runs, a page may still gain objects that a cached copy would lack, so it is
  // built afresh each time.
  if (!Engine || !Engine->Running) {
    for (size_t i = 0; i < FPageCache.size(); ++i) {
      if (FPageCache[i].Index != Index) continue;
      // A page handed out by TakePage is rebuilt into its entry's place.
      if (!FPageCache[i].Page) {
        FPageCache.erase(FPageCache.begin() + std::ptrdiff_t(i));
        break;
      }
      // The page asked for changes places with the front one. Evictions take the last entry, so a
      // page in steady use tends to stay.
      std::swap(FPageCache[i], FPageCache[0]);
      return FPageCache[0].Page;
    }
  }
  TvlxXMLItem* item = PageNode(Index);
  TvlxComponent* page = RebuildPage(item, CompactObjects(Index), OwnRebuild());
  FPageCache.insert(FPageCache.begin(), TCachedPage{Index, page});
  const int limit = Report() ? Report()->PreviewOptions()->PagesInCache() : 50;
  // The second condition keeps the page about to be returned even when the limit is 0.
  while (int(FPageCache.size()) > limit && FPageCache.size() >= 2) {
    const TCachedPage last = FPageCache.back();
    FPageCache.pop_back();
    delete last.Page;
    TvlxXMLItem* evicted = Section(QStringLiteral("previewpages"))->GetItem(last.Index);
    if (Report() && Report()->EngineOptions()->UseFileCache() && evicted->Unloadable()) {
      if (PageIsCompact(last.Index))
        UnloadCompact(last.Index);
      else
        FXMLDoc->UnloadItem(evicted);
    }
  }
  return page;
}

// Prepares a rebuilder that can work beside others without changing the store. Returns nullptr,
// leaving the caller to use GetPage, when source page streams are not kept or any page holds its
// objects as items. Pages and sources must not change while a rebuilder is in use, as it refers to
// this store.
std::unique_ptr<TvlxPageRebuilder> TvlxPreviewPages::SharedRebuilder()
{
  if (!FKeepSourcePageStreams) return nullptr;
  for (int i = 0; i < Count(); ++i)
    if (!PageIsCompact(i)) return nullptr;
  // Everything a rebuild looks up on first use, looked up now.
  for (int e = 0; e < FElementNames.Count(); ++e)
    ElementSource(e);
  for (TvlxComponent* page : FSourcePages)
    ParsedSourcePage(page);
  return std::unique_ptr<TvlxPageRebuilder>(new TvlxPageRebuilder(*this));
}

TvlxPageRebuilder::TvlxPageRebuilder(TvlxPreviewPages& Pages)
    : FPages(Pages), FAttributeRoutes(std::make_unique<TvlxAttributeRoutes>())
{
  // The attributes (and each attribute's route, learnt on first use) and
  // the names are this rebuilder's own.
  for (const auto& [source, text] : FPages.FSourceTexts) {
    // An object whose source text is empty is read without parsed source attributes, so no entry
    // is needed.
    if (text.isEmpty()) continue;
    auto entry = std::make_unique<TvlxSourceAttributes>(text);
    // Going through a view makes a separate string; a plain copy would share its data with the
    // source's name.
    entry->Name = QStringView(source->Name()).toString();
    FSourceAttributes.emplace(source, std::move(entry));
  }
  for (const auto& [page, parsed] : FPages.FSourcePageStreams)
    if (parsed.Attributes)
      FPageAttributes.emplace(page, std::make_unique<TvlxAttributeList>(parsed.Document->Root()->Text()));
}

TvlxPageRebuilder::~TvlxPageRebuilder() = default;

// Makes a further rebuilder with its own attribute lists, names and routes. Those are changed
// without a lock, so each thread needs one of its own.
std::unique_ptr<TvlxPageRebuilder> TvlxPageRebuilder::Sibling() const
{
  return std::unique_ptr<TvlxPageRebuilder>(new TvlxPageRebuilder(FPages));
}

// Index must be a page of the store and that page packed, as SharedRebuilder has checked for all
// of them. Errors go to the caller's list, not to the report's, so rebuilds running at once do not
// write to one list.
std::unique_ptr<TvlxComponent> TvlxPageRebuilder::Rebuild(int Index, TStringList& Errors)
{
  TvlxXMLItem* item = FPages.Section(QStringLiteral("previewpages"))->GetItem(Index);
  TvlxPageObjects* objects = FPages.FCompact[size_t(Index)].get();
  // Objects moved out to the file are read into a copy of this page's own:
  // the store stays as it is.
  TvlxPageObjects read;
  if (!objects->InMemory()) {
    {
      // The document's store is shared, so reads take turns; unpacking and building the page run
      // without the lock.
      std::lock_guard lock(FPages.FFileLock);
      read.SetBytes(FPages.FXMLDoc->LoadBytes(objects->Offset(), objects->Size()), objects->Count());
    }
    objects = &read;
  }
  return std::unique_ptr<TvlxComponent>(
      FPages.RebuildPage(item, objects, TvlxPreviewPages::TRebuild{&Errors, this}));
}

TPoint TvlxPreviewPages::GetPageSize(int Index)
{
  if (Index < 0 || Index >= Count()) return TPoint{0, 0};
  const QString name = Section(QStringLiteral("previewpages"))->GetItem(Index)->Name();
  bool ok = false;
  const int source = name.startsWith(QStringLiteral("page")) ? name.mid(4).toInt(&ok) : -1;
  // A page made from a source page has that page's size, so it need not be built. Any other page
  // is built and goes through the cache.
  TvlxComponent* page =
      ok && source >= 0 && source < int(FSourcePages.size()) ? FSourcePages[size_t(source)] : GetPage(Index);
  if (!page) return TPoint{0, 0};
  return TPoint{int(RoundHalfEven(page->Width())), int(RoundHalfEven(page->Height()))};
}

// Replaces a stored page by the full contents of Page. The result no longer refers to a source
// page: it holds every property itself, and later changes to the source do not reach it.
void TvlxPreviewPages::ModifyPage(int Index, TvlxComponent* Page)
{
  if (Index < 0 || Index >= Count() || !Page) return;
  TvlxXMLItem* pages = Section(QStringLiteral("previewpages"));
  auto* item = new TvlxXMLItem;
  {
    TMemoryStream unused;
    TvlxXMLSerializer serializer(unused);
    serializer.WriteRootComponent(Page, true, item);
  }
  // The class name makes RebuildPage take the node as a complete page and not look for a source.
  item->SetName(Page->ClassName());
  item->SetUnloadable(false);
  ClearPageCache();  // Page may be one of the cached pages: written before it goes
  FCompact.resize(size_t(Count()));
  // An old packed list left here would still count as this page's objects and hide the new items.
  FCompact[size_t(Index)].reset();
  // Deleting the old node closes the gap, so inserting at the same index puts the new one exactly
  // in its place.
  delete pages->GetItem(Index);
  pages->InsertItem(Index, item);
}

void TvlxPreviewPages::DrawPage(int Index, TCanvas* Canvas, Extended ScaleX, Extended ScaleY,
                                Extended OffsetX, Extended OffsetY)
{
  auto* page = dynamic_cast<TvlxReportPage*>(GetPage(Index));
  if (!page || !Canvas) return;
  // The type of canvas alone decides between printing and showing. Printing skips clipping and
  // leaves out views that are not printable.
  const bool printing = dynamic_cast<TvlxPrinterCanvas*>(Canvas) != nullptr;
  const Extended left = page->LeftMargin(), right = page->RightMargin();
  // Index counts from 0, so the second, fourth and further even pages are mirrored: margins 20 and
  // 10 become 10 and 20.
  if (page->MirrorMargins() && Index % 2 == 1) {
    page->SetLeftMargin(right);
    page->SetRightMargin(left);
  }
  if (!printing) {
    Canvas->SaveState();
    // Keeps drawing inside the paper. At scale 1 and offset 0, a width of 210 mm is about 793.7
    // pixels, rounded to 794, which makes the right edge 793.
    Canvas->IntersectClipRect(
        TRect{int(RoundHalfEven(OffsetX)), int(RoundHalfEven(OffsetY)),
              int(RoundHalfEven(page->PaperWidth() * kPixelsPerMM * ScaleX + OffsetX)) - 1,
              int(RoundHalfEven(page->PaperHeight() * kPixelsPerMM * ScaleY + OffsetY)) - 1});
  }
  page->SetIsPrinting(printing);
  page->Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  // The page has been drawn from the paper's edge; its objects are placed from the margins. A left
  // margin of 10 mm at scale 2 moves them by about 75.6 pixels.
  OffsetX += page->LeftMargin() * kPixelsPerMM * ScaleX;
  OffsetY += page->TopMargin() * kPixelsPerMM * ScaleY;
  for (TvlxComponent* obj : std::vector<TvlxComponent*>(page->AllObjects())) {
    auto* view = dynamic_cast<TvlxView*>(obj);
    if (!view || (printing && !view->Printable())) continue;
    view->SetIsPrinting(printing);
    if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(view)) {
      // A memo can show the page total and copy number, which are known only now, so they are
      // passed just before it is drawn.
      memo->SetTotalPages(Count());
      memo->SetCopyNo(CopyNo);
      // 0 (no scaling mode chosen) prints at the memo's own size.
      memo->SetPrintScale(PrintScale > 0 ? PrintScale : 1);
    }
    view->Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    view->SetIsPrinting(false);
  }
  page->SetIsPrinting(false);
  // The page stays in the cache, so the margins swapped for mirroring must be put back, or the
  // next drawing would swap them again.
  page->SetLeftMargin(left);
  page->SetRightMargin(right);
  if (!printing) Canvas->RestoreState();
}

namespace {

// Copies the items below From under To, with "page" moved by PageOffset.
void copyPagedItems(const TvlxXMLItem* From, TvlxXMLItem* To, int PageOffset)
{
  for (int i = 0; i < From->Count(); ++i) {
    const TvlxXMLItem* source = From->GetItem(i);
    TvlxXMLItem* item = To->Add(source->Name());
    item->SetText(source->Text());
    if (source->PropExists(QStringLiteral("page")))
      item->SetProp(QStringLiteral("page"),
                    QString::number(vlxIntProp(source, QStringLiteral("page"), 0) + PageOffset));
    // Outline items nest, so their children are copied and moved as well; an item without "page"
    // is copied unchanged.
    copyPagedItems(source, item, PageOffset);
  }
}

}  // namespace

void TvlxPreviewPages::AddFrom(TvlxReport* Report)
{
  if (Report) AddFrom(dynamic_cast<TvlxPreviewPages*>(Report->PreviewPages()));
}

// Appends all pages of another store, with its anchors and outline. Each page is built there and
// written here in full, because the other store's aliases and source page numbers mean nothing in
// this one. Adding a store to itself does nothing.
void TvlxPreviewPages::AddFrom(TvlxPreviewPages* Other)
{
  if (!Other || Other == this) return;
  // Taken before any page is added: with 5 pages here, an anchor on the other store's page 2 moves
  // to page 7.
  const int offset = Count();
  TvlxXMLItem* pages = Section(QStringLiteral("previewpages"));
  {
    TMemoryStream unused;
    TvlxXMLSerializer serializer(unused);
    for (int i = 0; i < Other->Count(); ++i) {
      TvlxComponent* page = Other->GetPage(i);
      if (!page) continue;
      TvlxXMLItem* item = pages->Add();
      serializer.WriteRootComponent(page, true, item);
      item->SetName(page->ClassName());
      item->SetUnloadable(false);
    }
  }
  // The added pages hold their objects as items.
  FCompact.resize(size_t(Count()));
  TvlxXMLItem* otherRoot = Other->XMLDoc()->Root();
  if (const int index = otherRoot->Find(QStringLiteral("anchors")); index >= 0)
    copyPagedItems(otherRoot->GetItem(index), Section(QStringLiteral("anchors")), offset);
  if (const int index = otherRoot->Find(QStringLiteral("outline")); index >= 0)
    copyPagedItems(otherRoot->GetItem(index), Section(QStringLiteral("outline")), offset);
  // GetLastY measures the current page, so the other store is put on its last page for the call.
  // Its CurPage is -1 afterwards, whatever it was before.
  Other->CurPage = Other->Count() - 1;
  FLastY = Other->GetLastY(0);
  Other->CurPage = -1;
  ClearPageCache();
}

// ---- the prepared-report file

void TvlxPreviewPages::SaveToStream(TStream& Stream)
{
  TvlxReport* report = Report();
  Section(QStringLiteral("outline"));  // always written, possibly empty
  TvlxXMLItem* reportSection = Section(QStringLiteral("report"));
  // Emptied first, as an earlier save has left its entry here.
  reportSection->Clear();
  if (report) {
    reportSection->Add(report->ClassName())
        ->SetText(QStringLiteral("DotMatrixReport=\"%1\" PreviewOptions.OutlineVisible=\"%2\" "
                                 "PreviewOptions.OutlineWidth=\"%3\" ReportOptions.Name=\"%4\"")
                      .arg(report->DotMatrixReport() ? 1 : 0)
                      .arg(report->PreviewOptions()->OutlineVisible() ? 1 : 0)
                      .arg(report->PreviewOptions()->OutlineWidth())
                      .arg(vlxEscapeXMLText(report->ReportOptions()->Name())));
  }
  TvlxXMLItem* sourcePages = Section(QStringLiteral("sourcepages"));
  sourcePages->Clear();
  {
    TMemoryStream unused;
    TvlxXMLSerializer serializer(unused);
    for (TvlxComponent* page : FSourcePages)
      serializer.WriteRootComponent(page, true, sourcePages->Add());
  }
  TvlxXMLItem* dictionary = Section(QStringLiteral("dictionary"));
  dictionary->Clear();
  FDictionary->ForEach([&](const QString& alias, const QString& source) {
    // The alias is the element's name and the source's place its attribute, as in
    // name="Page0.Memo1"; ReadDictionary takes this apart again.
    dictionary->Add(alias)->SetText(QStringLiteral("name=\"%1\"").arg(vlxEscapeXMLText(source)));
  });
  TvlxXMLItem* pictures = Section(QStringLiteral("picturecache"));
  FPictureCache->SaveToXML(pictures);
  // Pages in compact form give their object items while they are written.
  std::map<const TvlxXMLItem*, int> compactPages;
  if (const int index = FXMLDoc->Root()->Find(QStringLiteral("previewpages")); index >= 0) {
    const TvlxXMLItem* pages = FXMLDoc->Root()->GetItem(index);
    for (int i = 0; i < pages->Count(); ++i)
      if (PageIsCompact(i)) compactPages.emplace(pages->GetItem(i), i);
  }
  // Called for items as they are written: false leaves the item to be written as it stands, true
  // means that its children were supplied from packed data. The page itself stays packed.
  FXMLDoc->SaveToStream(Stream, [&](TvlxXMLItem* Item) {
    const auto it = compactPages.find(Item);
    if (it == compactPages.end()) return false;
    const bool wasOut = !FCompact[size_t(it->second)]->InMemory();
    TvlxPageObjects* objects = CompactObjects(it->second);
    objects->ToItems(Item, FElementNames, FAttributeNames);
    // A page read in only for saving goes straight out again, so saving a long report does not
    // bring all its pages into memory.
    if (wasOut) UnloadCompact(it->second);
    return true;
  });
  // What was written for saving only is rebuilt by the next save.
  sourcePages->Clear();
  dictionary->Clear();
  pictures->Clear();
}

void TvlxPreviewPages::SaveToFile(const QString& FileName)
{
  TMemoryStream stream;
  // The report is complete in memory before the file is touched, and Commit comes last, so a
  // failure on the way does not leave a half-written report under FileName.
  SaveToStream(stream);
  TAtomicFileWriter writer(FileName);
  writer.Write(stream.Memory(), stream.Size());
  writer.Commit();
}

bool TvlxPreviewPages::LoadFromFile(const QString& FileName, bool ExceptionIfNotFound)
{
  const bool exists = FileExists(FileName);
  // A missing file gives false only when the caller allows it; otherwise opening the stream below
  // raises the error.
  if (!exists && !ExceptionIfNotFound) return false;
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream, false);
  return exists;
}

void TvlxPreviewPages::ReadSourcePages(TvlxXMLItem* Section)
{
  TStringList* errors = Report() ? Report()->Errors() : nullptr;
  if (Section->Count() > kMaxSourcePages) throw TvlxInvalidXMLException();
  for (int i = 0; i < Section->Count(); ++i) {
    TvlxXMLItem* item = Section->GetItem(i);
    TClass cls = preparedPageClass(item->Name());
    if (!cls && errors)
      errors->Add(QStringLiteral("Prepared report: page class %1 is not allowed").arg(item->Name()));
    // A page class that is not allowed still gets a blank page, since "pageN" nodes and the
    // dictionary count source pages by position.
    auto* page = static_cast<TvlxComponent*>((cls ? cls : TvlxReportPage::StaticClass())->Create(nullptr));
    FSourcePages.push_back(page);
    if (!cls) continue;
    sanitizeTree(item, errors);
    TMemoryStream unused;
    TvlxXMLSerializer serializer(unused);
    serializer.ReadRootComponent(page, item);
    copyErrors(serializer, OwnRebuild().Errors);
    // Objects from a file have no template to be registered from, so the texts that rebuilding
    // starts from are made here.
    for (TvlxComponent* obj : std::vector<TvlxComponent*>(page->AllObjects()))
      FSourceTexts[obj] = serializedElement(obj);
  }
  Section->Clear();
}

void TvlxPreviewPages::ReadDictionary(TvlxXMLItem* Section)
{
  TStringList* errors = Report() ? Report()->Errors() : nullptr;
  if (Section->Count() > kMaxDictionaryEntries) throw TvlxInvalidXMLException();
  for (int i = 0; i < Section->Count(); ++i) {
    const TvlxXMLItem* item = Section->GetItem(i);
    const QString source = item->GetProp(QStringLiteral("name"));
    const qsizetype dot = source.indexOf(QLatin1Char('.'));
    bool ok = false;
    // "Page0.Memo1" has its dot at 5, so the number is "0" and the object "Memo1". Requiring more
    // than 4 leaves room for at least one digit.
    const int page = dot > 4 && source.startsWith(QStringLiteral("Page"), Qt::CaseInsensitive)
                         ? source.mid(4, dot - 4).toInt(&ok)
                         : -1;
    TvlxComponent* obj = nullptr;
    if (ok && page >= 0 && page < int(FSourcePages.size()))
      obj = FSourcePages[size_t(page)]->FindObject(source.mid(dot + 1));
    else if (errors)
      errors->Add(QStringLiteral("Prepared report: alias %1 has no source page").arg(item->Name()));
    // The alias is entered even without an object. Objects using it are then reported as unknown
    // when their page is rebuilt, and the rest of the page still appears.
    FDictionary->Add(item->Name(), source, obj);
  }
  Section->Clear();
}

// Replaces the contents of the store by a prepared report. The document is read first, then report
// settings, source pages, dictionary and pictures; the pages themselves stay as XML items and are
// built on demand. On failure the store is left empty and the exception goes on.
void TvlxPreviewPages::LoadFromStream(TStream& Stream, bool AllowPartialLoading)
{
  Clear();
  FAllowPartialLoading = AllowPartialLoading;
  try {
    if (AllowPartialLoading) {
      // The deferred pages stay in a copy the document owns.
      auto copy = std::make_unique<TMemoryStream>();
      // Copies from the current position, not from the start, so a report may follow other data in
      // the stream.
      copy->CopyFrom(Stream, Stream.Size() - Stream.Position());
      copy->SetPosition(0);
      FXMLDoc->LoadFromStream(std::move(copy), true);
    } else {
      FXMLDoc->LoadFromStream(Stream);
    }
  } catch (...) {
    Clear();
    throw;
  }
  // Set only after the document is read, because Clear resets it. From here on page texts are
  // filtered as they are rebuilt.
  FFromFile = true;
  TvlxXMLItem* root = FXMLDoc->Root();
  // A full load drops the unload marks; pages built from source pages keep
  // them from the third on, as when they were prepared.
  if (const int pagesIndex = root->Find(QStringLiteral("previewpages")); pagesIndex >= 0) {
    TvlxXMLItem* pages = root->GetItem(pagesIndex);
    for (int i = 2; i < pages->Count(); ++i)
      if (!isWholePageName(pages->GetItem(i)->Name())) pages->GetItem(i)->SetUnloadable(true);
  }
  if (root->Name() != QStringLiteral("preparedreport")) {
    Clear();
    FXMLDoc->Root()->SetName(QStringLiteral("preparedreport"));
    throw TvlxInvalidXMLException();
  }
  try {
    TvlxReport* report = Report();
    int index = root->Find(QStringLiteral("report"));
    if (report && index >= 0 && root->GetItem(index)->Count() > 0) {
      // Only the four settings of the format; nothing else of the report.
      const TvlxXMLItem* item = root->GetItem(index)->GetItem(0);
      if (item->PropExists(QStringLiteral("DotMatrixReport")))
        report->SetDotMatrixReport(item->GetProp(QStringLiteral("DotMatrixReport")) == QStringLiteral("1"));
      if (item->PropExists(QStringLiteral("PreviewOptions.OutlineVisible")))
        report->PreviewOptions()->SetOutlineVisible(
            item->GetProp(QStringLiteral("PreviewOptions.OutlineVisible")) == QStringLiteral("1"));
      bool ok = false;
      const int width = item->GetProp(QStringLiteral("PreviewOptions.OutlineWidth")).toInt(&ok);
      // A missing, unreadable or out-of-range width leaves the report's own setting in place.
      if (ok && width >= 0 && width <= 10000) report->PreviewOptions()->SetOutlineWidth(width);
      if (item->PropExists(QStringLiteral("ReportOptions.Name")))
        report->ReportOptions()->SetName(item->GetProp(QStringLiteral("ReportOptions.Name")));
    }
    index = root->Find(QStringLiteral("sourcepages"));
    if (index >= 0) ReadSourcePages(root->GetItem(index));
    index = root->Find(QStringLiteral("dictionary"));
    // Has to follow the source pages, because every alias is resolved to an object on one of them.
    if (index >= 0) ReadDictionary(root->GetItem(index));
    index = root->Find(QStringLiteral("picturecache"));
    if (index >= 0) {
      FPictureCache->LoadFromXML(root->GetItem(index), report ? report->Errors() : nullptr);
      // The pictures now live in the cache, so their hexadecimal text, twice as long as the bytes,
      // is released.
      root->GetItem(index)->Clear();
    }
  } catch (...) {
    Clear();
    throw;
  }
  CurPage = -1;
}

}  // namespace velmora
