// The report engine: turns a template and its data into prepared pages.
//
// Run walks the report pages once (or twice with DoublePass, the first pass
// only counting pages), builds for every page the band tree (data bands with
// their headers, footers, group chains and detail levels) and the shift tree
// of every band, walks the data bands over their datasets and places every
// band through ShowBand: evaluated, stretched, checked against the free space
// of the current page column, split or moved to a new column or page, and
// written into the prepared-pages store. The engine owns no pages: it moves,
// resizes and hides template objects while a band is placed and restores them.
//
// vlxEngine.cpp holds the run, the band tree and the page machinery;
// vlxEngineBands.cpp the output of one band (preparing, stretching, the
// split, keep-together, subreports); vlxEngineDataWalk.cpp the walk over the
// data bands with groups and drill-down; vlxEngineVertical.cpp the vertical
// bands; vlxEngineAggregates.cpp the calls into the aggregate totals.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/vlxContracts.h"

namespace velmora {

class TvlxBand;
class TvlxDataBand;
class TvlxGroupHeader;
class TvlxNullBand;
class TvlxReportPage;
class TvlxStretcheable;
class TvlxXMLItem;
class TvlxAggregateList;

// One entry of the header list: a band to print again at the top of every
// new page and column.
struct TvlxHeaderListItem {
  TvlxBand* Band = nullptr;
  // The left edge of the page region when the band was registered.
  Extended Left = 0;
  // Registered while a keep-together block was open (and not a TvlxHeader).
  bool IsInKeepList = false;
};

class TvlxHeaderList {
 public:
  int Count() const { return int(FList.size()); }
  TvlxHeaderListItem& Item(int Index) { return FList[size_t(Index)]; }
  void Clear() { FList.clear(); }
  void AddItem(TvlxBand* ABand, Extended ALeft, bool AInKeepList);
  // Removes the first entry of that band; nothing when there is none.
  void RemoveItem(TvlxBand* ABand);

 private:
  std::vector<TvlxHeaderListItem> FList;
};

// A checked downcast by the class registry: cheaper than dynamic_cast,
// which compares type names along deep class hierarchies.
template <class T>
T* vlxAs(TObject* Obj)
{
  return Obj && Obj->InheritsFrom(T::StaticClass()) ? static_cast<T*>(Obj) : nullptr;
}

// Runs Body, then Cleanup, also when Body raises. An error of Cleanup while
// Body's error passes is dropped (Body's is the one reported); otherwise it
// passes to the caller. (A scope guard must not raise: the process would end.)
template <class Body, class Cleanup>
void vlxTryFinally(Body&& body, Cleanup&& cleanup)
{
  try {
    body();
  } catch (...) {
    try {
      cleanup();
    } catch (...) {
    }
    throw;
  }
  cleanup();
}

// Nesting limit of subreports and detail levels walked inside one another;
// a deeper template is refused with an error instead of exhausting the stack.
inline constexpr int vlxMaxEngineNesting = 64;

class TvlxEngine : public TvlxCustomEngine {
  VELMORA_CLASS(TvlxEngine, TvlxCustomEngine)

 public:
  explicit TvlxEngine(TvlxReport* AReport);
  ~TvlxEngine() override;

  // On a page with EndlessHeight the page grows with its content.
  Extended PageHeight() const override;
  void EndPage() override;
  void BreakAllKeep() override;
  void NewColumn() override;
  void NewPage() override;
  void ShowBand(TvlxComponent* Band) override;
  void ShowBand(TClass BandClass) override;
  Extended HeaderHeight() override;
  Extended FooterHeight() override;
  Extended FreeSpace() override;
  Variant GetAggregateValue(const QString& Name, const QString& Expression, TvlxComponent* Band,
                            int Flags) override;
  // Prepares the report: true when prepared; false when the checks failed
  // or a dialog page was cancelled. A cancelled preparation returns true
  // with the report's Terminated left set (the pages so far stay).
  bool Run() override;

  bool Initialize();
  void Finalize();

  // The band being placed; aggregate values are looked up for it.
  TvlxBand* CurBand() const { return FCurBand; }
  TvlxReportPage* CurPage() const { return FPage; }
  TvlxAggregateList* Aggregates() const { return FAggregates; }
  // The left edge of the current page region.
  Extended PageCurX() const { return FPageCurX; }

  // ---- vertical bands (vlxEngineVertical.cpp)
  TvlxBand* VMasterBand() const { return FVMasterBand; }

 private:
  // ---- run (vlxEngine.cpp)
  bool RunDialogs();
  void RunReportPages();
  void RunAllPagesOnce();
  void DoPage(TvlxReportPage* Page);
  void BuildPageOnce();
  bool HasData(TvlxComponent* PageOrBand, bool Flag, int Depth = 0);
  void BuildBandTree(bool VerticalPass);
  void BuildShiftTree(TvlxBand* Band);
  void ShowPageObjects();

  // ---- pages and columns (vlxEngine.cpp)
  void BeginReportPage();
  void AddPageAndHeaders();
  void StartColumn();
  // Reset false keeps the footer's aggregates for a further placement of
  // the same footer (on a page that continues this one's rows).
  void ShowColumnFooter(bool Reset = true);
  void ShowPageFooter(TvlxBand* Band, bool Reset = true);
  // Places a footer (Place) on the pages that continue the current page's
  // rows of vertical bands, at the same height, and then on the current
  // page itself (the only placement that resets the aggregates).
  void PlaceOnPageAndContinued(const std::vector<int>& Continued,
                               const std::function<void(bool Reset)>& Place);
  // Moves the store to the page that continues the current row of vertical
  // bands: the next page when there is one, else a new page with its page
  // header. The current page is not ended: the flow comes back to it.
  void StepToContinuedPage();
  void AddPageOutline();

  // ---- band output (vlxEngineBands.cpp)
  void ShowBandInternal(TvlxBand* Band);
  void OutputBand(TvlxBand* Band);
  void PrepareBand(TvlxBand* Band);
  void UnprepareBand(TvlxBand* Band);
  void ShiftObjects(TvlxComponent* Parent, Extended Amount);
  void ReevaluateSuppressed(TvlxBand* Band);
  void SplitBand(TvlxBand* Band);
  void StartKeep(TvlxBand* Band, int Position = 0);
  void EndKeep(TvlxBand* Band);
  void ShowSubreportsOnParent(TvlxBand* Band, const std::vector<TvlxComponent*>& Subreports);
  void ShowSideSubreports(TvlxBand* Band);
  void AddBandOutline(TvlxBand* Band);
  void OutlineUp(TvlxBand* Band);
  // Places a band directly (header-list reprints on a new column).
  void ShowBandDirect(TvlxBand* Band);

  // ---- data-band walk (vlxEngineDataWalk.cpp)
  void ShowDataBands(const std::vector<TvlxBand*>& Bands, int Depth);
  void ShowDataBand(TvlxDataBand* Band, int Depth);
  void InitGroups(TvlxDataBand* Band, TvlxGroupHeader* Group, int Index, bool NewRun);
  void CheckGroups(TvlxDataBand* Band, TvlxGroupHeader* Group, int ColumnPosition, Extended SaveCurY);
  void FinishGroups(TvlxDataBand* Band, TvlxGroupHeader* Group, int Index);
  void CheckDrill(TvlxDataBand* Band, TvlxGroupHeader* Group);
  void CheckBandColumns(TvlxDataBand* Band, int ColumnPosition, Extended SaveCurY);
  void ClearMemoLastValues(TvlxBand* Band);
  // True (with an error entry, and the preparation stopped) when data bands
  // are walked deeper than vlxMaxEngineNesting.
  bool NestedTooDeeply(int Depth);
  // Objects in the notify list hear of a printed row of Band.
  void NotifyRow(TvlxDataBand* Band);
  void PumpMessages();

  // ---- vertical bands (vlxEngineVertical.cpp)
  // What the layout of a master band's row of cells keeps until the band is
  // written: the cut points between pages, the master band and the CurX of
  // the band's output.
  struct TvlxVLayout {
    std::vector<int> PageList;
    TvlxBand* Master = nullptr;
    Extended CurX = 0;
  };
  // Lays out the row of vertical cells of a horizontal band before it is prepared.
  TvlxVLayout ShowVBands(TvlxBand* HBand);
  // Prints one vertical band as a column of cells of the master band.
  void ShowVBand(TvlxBand* Band);
  // Writes the master band with its cells, distributed over continuation pages.
  void DrawVBands(TvlxBand* HBand, const TvlxVLayout& Layout);
  // Walks the vertical data bands with their headers, groups, details and footers.
  void ShowVDataBands(const std::vector<TvlxBand*>& Bands, int Depth);

  // ---- aggregates (vlxEngineAggregates.cpp)
  void AggClear();
  void AggAddItems(TvlxReportPage* Page);
  void AggAddValue(TvlxBand* Band, int VColumn);
  void AggDeleteValue(TvlxBand* Band);
  void AggReset(TvlxBand* ParentBand);
  void AggStartKeep();
  void AggEndKeep();
  void AggClearValues();
  void AggCreate();
  void AggDestroy();

  void AddError(const QString& Text);
  TvlxCustomOutline* Outline() const;

 public:
  // ---- state (names as the script sees them)
  TvlxAggregateList* FAggregates = nullptr;
  bool FCallFromAddPage = false;
  bool FCallFromEndPage = false;
  TvlxBand* FCurBand = nullptr;
  TvlxBand* FLastBandOnPage = nullptr;
  bool FDontShowHeaders = false;
  TvlxHeaderList FHeaderList;
  bool FFirstReportPage = false;
  Extended FFirstColumnY = 0;
  bool FIsFirstBand = false;
  bool FIsFirstPage = false;
  bool FIsLastPage = false;
  bool FTitlePrinted = false;
  // The path of data bands being printed: name and running row number.
  std::vector<std::pair<QString, int>> FHBandNamesTree;
  TvlxBand* FKeepBand = nullptr;
  bool FKeepFooter = false;
  bool FKeeping = false;
  bool FKeepHeader = false;
  Extended FKeepCurY = 0;
  TvlxXMLItem* FKeepOutline = nullptr;
  int FKeepPosition = 0;
  int FKeepAnchor = 0;
  Extended FPrevFooterHeight = 0;
  bool FCallFromPHeader = false;
  TvlxNullBand* FOutputTo = nullptr;
  TvlxReportPage* FPage = nullptr;
  Extended FPageCurX = 0;
  TvlxBand* FStartNewPageBand = nullptr;
  std::vector<TvlxBand*> FVHeaderList;
  std::vector<int> FVPageList;
  TvlxBand* FVMasterBand = nullptr;

 private:
  // Bands with an outline item added in the current run of each band.
  std::vector<TvlxBand*> FOutlineBands;
  // Bands that share their position with an earlier one (listed after the
  // band tree is built; the report goes on without them).
  QStringList FSkippedBands;
  // The vertical headers are being printed again at the left of a continuation page.
  bool FVReprinting = false;
  // Pages that carry on rows of vertical bands of the current page; they
  // get their footers when the current page ends.
  std::vector<int> FVContinuedPages;
  // Depth of subreports and detail levels walked inside one another.
  int FNesting = 0;
  // Time since the window messages were last handled.
  QElapsedTimer FPumpTimer;
};

}  // namespace velmora
