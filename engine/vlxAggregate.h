// Aggregate totals of a report run: SUM, AVG, MIN, MAX and COUNT calls found
// in the memos of footers, page footers, column footers, summaries and
// vertical bands. Every call gets one accumulator (an item) that the engine
// feeds as data rows print and resets when the band holding the call has
// printed; the report's script functions read the values back through the
// engine's GetAggregateValue.
//
// How the engine drives the list (FAggregates, owned by the engine):
//   Run start (Initialize):            FAggregates->Clear();
//   per report page, after the band
//   trees are built:                   FAggregates->AddItems(page);
//   between the passes of DoublePass:  FAggregates->ClearValues();
//   ShowBand, after the band and its
//   child, for a data band:            FAggregates->AddValue(band, 0);
//   after a vertical data cell:        FAggregates->AddValue(masterBand, CurVColumn);
//   after every band is output
//   (visible or not), after a column
//   footer, a page footer, a vertical
//   footer or group footer, and for a
//   hidden single-record group footer: FAggregates->Reset(band);
//   keep-together block opens / ends:  FAggregates->StartKeep(); / FAggregates->EndKeep();
//   a moved block that has a footer:   FAggregates->DeleteValue(keepBand); ... AddValue(keepBand, 0);
//   GetAggregateValue(Name, Expr, Band, Flags):
//     return FAggregates->GetValue(FCurBand, CurVColumn, Name, Expr, Band, Flags);
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/base/Variant.h"

namespace velmora {

class TvlxBand;
class TvlxComponent;
class TvlxCustomMemoView;
class TvlxDataBand;
class TvlxReport;
class TvlxReportPage;

enum TvlxAggregateFunction { agSum, agAvg, agMin, agMax, agCount };

// The function a name stands for: SUM, AVG, MIN, MAX (any case); anything
// else counts.
TvlxAggregateFunction vlxAggregateFunctionOf(const QString& Name);

// One aggregate call in one memo.
class TvlxAggregateItem {
 public:
  explicit TvlxAggregateItem(TvlxReport* AReport) : FReport(AReport) {}

  // Takes a value for the current row: the expression evaluated by the
  // report (nothing for COUNT), added to the column's, the kept or the main
  // accumulator.
  void Calc();
  // Forgets the value the last Calc added to the main accumulator.
  void DeleteValue();
  // Starts over, unless a running total has counted rows already.
  void Reset();
  // Page-footer items collect the rows of a keep-together block apart...
  void StartKeep();
  // ...and merge them in when the block ends.
  void EndKeep();
  // The total (AVG divides by the rows with a value); Null gives 0.
  Variant Value() const;

  TvlxAggregateFunction FAggregateFunction = agSum;
  TvlxDataBand* FBand = nullptr;
  bool FCountInvisibleBands = false;
  bool FDontReset = false;
  QString FExpression;
  bool FIsPageFooter = false;
  // Per vertical column (index = column, from 1): values and counts; empty
  // until the first value in column mode.
  std::vector<Variant> FItemsArray;
  std::vector<int> FItemsCountArray;
  int FItemsCount = 0;
  Variant FItemsValue = Variant::Null();
  bool FKeeping = false;
  int FLastCount = 0;
  Variant FLastValue = Variant::Null();
  QString FMemoName;
  QString FOriginalName;
  TvlxBand* FParentBand = nullptr;
  TvlxReport* FReport;
  int FTempItemsCount = 0;
  Variant FTempItemsValue = Variant::Null();
  int FVColumn = 0;

 private:
  // Merges Value into Total by the function's rule (a Null side gives the
  // other side).
  void Combine(Variant& Total, const Variant& Value) const;
  // Adds Value into (Count, Total) by the function's rule.
  void Accumulate(int& Count, Variant& Total, const Variant& Value) const;
};

// The aggregate items of a run.
class TvlxAggregateList {
 public:
  explicit TvlxAggregateList(TvlxReport* AReport);
  ~TvlxAggregateList();
  TvlxAggregateList(const TvlxAggregateList&) = delete;
  TvlxAggregateList& operator=(const TvlxAggregateList&) = delete;

  // Frees every item.
  void Clear();
  // Finds the aggregate calls of the page's footers, page footer, column
  // footer, summary and vertical data bands (the band trees must be built).
  void AddItems(TvlxReportPage* Page);
  // Every item fed by Band takes a value in vertical column VColumn (0:
  // outside vertical bands).
  void AddValue(TvlxBand* Band, int VColumn);
  // Every item fed by Band forgets its last value.
  void DeleteValue(TvlxBand* Band);
  // Every item held by ParentBand starts over (running totals excepted).
  void Reset(TvlxBand* ParentBand);
  void StartKeep();
  void EndKeep();
  // Every item starts over, running totals included.
  void ClearValues();
  // The value of the first item of ParentBand matching the call (function
  // Name, Expression ignoring case and outer blanks, Band when given, the
  // flag bits); Null when none matches.
  Variant GetValue(TvlxBand* ParentBand, int VColumn, const QString& Name, const QString& Expression,
                   TvlxComponent* Band, int Flags);

  int Count() const { return int(FList.size()); }
  TvlxAggregateItem* Items(int Index) const { return FList[size_t(Index)].get(); }

 private:
  class TParser;

  std::vector<std::unique_ptr<TvlxAggregateItem>> FList;
  TvlxReport* FReport;
};

}  // namespace velmora
