// The cross-tab's matrix: the keyed, ordered collections of rows and
// columns, the chains of cell values, and the matrix built from them with
// its header trees, subtotals, grand totals and total cells.
//
// A key holds one value per level. Keys compare level by level under the
// library's one rule for values (VarCompareValue, platform/VarCompare.h):
// numbers and dates by value, texts by our collation, Null equal to Null
// and before every other value. After Finish a key may hold the marker
// "@@@" at some levels: such a row or column is a total.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "platform/base/TypInfo.h"
#include "platform/base/Variant.h"

namespace velmora {

class TvlxCustomCrossView;
class TvlxCustomMemoView;
class TvlxCrossHeader;
class TvlxCrossColumnHeader;
class TvlxCrossRowHeader;
class TvlxCrossCorner;

VELMORA_ENUM(TvlxCrossSortOrder, soAscending, soDescending, soNone, soGrouping)
VELMORA_ENUM(TvlxCrossFunction, cfNone, cfSum, cfMin, cfMax, cfAvg, cfCount)

// A cross-tab has at most this many row, column and cell levels.
inline constexpr int vlxCrossMaxLevels = 32;
using TvlxSortArray = std::array<TvlxCrossSortOrder, vlxCrossMaxLevels>;
using TvlxFunctionArray = std::array<TvlxCrossFunction, vlxCrossMaxLevels>;
using TvlxVariantArray = std::vector<Variant>;

// The level value of a total row or column.
inline QString vlxCrossTotalMark()
{
  return QStringLiteral("@@@");
}

class TvlxIndexItem {
 public:
  virtual ~TvlxIndexItem() = default;
  // The key; as many values as the collection has levels.
  TvlxVariantArray Indexes;
};

// Items kept in the order of their keys: sorted (level 0 ascending or
// descending, found by binary search), in the order of first appearance
// (soNone) or grouped by their leading values (soGrouping), both found by
// a linear search.
class TvlxIndexCollection {
 public:
  TvlxIndexCollection(int IndexesCount, const TvlxSortArray& SortOrder);
  virtual ~TvlxIndexCollection();
  TvlxIndexCollection(const TvlxIndexCollection&) = delete;
  TvlxIndexCollection& operator=(const TvlxIndexCollection&) = delete;

  int Count() const { return int(FItems.size()); }
  TvlxIndexItem* Items(int Index) const { return FItems[size_t(Index)].get(); }
  int IndexesCount() const { return FIndexesCount; }
  TvlxCrossSortOrder SortOrder(int Level) const { return FSortOrder[size_t(Level)]; }

  // True when an item has the key; Index is its position, or the position
  // where the key belongs.
  bool Find(std::span<const Variant> Values, int& Index) const;
  // A new item with the key at Index (appended when Index is not below the
  // count).
  virtual TvlxIndexItem* InsertItem(int Index, std::span<const Variant> Values);

 protected:
  virtual std::unique_ptr<TvlxIndexItem> NewItem() const;
  // The item with the key: the one found, or a new one where it belongs.
  TvlxIndexItem* FindOrInsert(std::span<const Variant> Values);

 private:
  // Negative when Item comes before the key, 0 when equal; with soGrouping,
  // i + 2 when the first i levels are equal and level i differs.
  int CompareKey(const TvlxIndexItem& Item, std::span<const Variant> Values) const;

  std::vector<std::unique_ptr<TvlxIndexItem>> FItems;
  int FIndexesCount;
  TvlxSortArray FSortOrder;
};

// One value of a cell level. A new cell holds Null and counts 1; a total
// cell counts the data cells it combines.
struct TvlxCrossCell {
  Variant Value = Variant::Null();
  int Count = 1;
};
// The values of one cell, level 0 first.
using TvlxCrossCellChain = std::vector<TvlxCrossCell>;

class TvlxCrossRow : public TvlxIndexItem {
 public:
  explicit TvlxCrossRow(int CellLevels) : FCellLevels(CellLevels) {}

  // The chain of the column slot Index, growing the slots up to it;
  // nullptr for a negative index.
  TvlxCrossCellChain* GetCell(int Index);
  // Null when the slot does not exist or its chain is shorter.
  Variant GetCellValue(int Index1, int Index2) const;
  // Adds Value to the cell (stores it when the cell is Null).
  void SetCellValue(int Index1, int Index2, const Variant& Value);

 private:
  int FCellLevels;
  std::vector<TvlxCrossCellChain> FCells;
};

class TvlxCrossRows : public TvlxIndexCollection {
 public:
  TvlxCrossRows(int IndexesCount, const TvlxSortArray& SortOrder, int CellLevels)
      : TvlxIndexCollection(IndexesCount, SortOrder), FCellLevels(CellLevels)
  {
  }
  TvlxCrossRow* Items(int Index) const
  {
    return static_cast<TvlxCrossRow*>(TvlxIndexCollection::Items(Index));
  }
  TvlxCrossRow* Row(std::span<const Variant> Values)
  {
    return static_cast<TvlxCrossRow*>(FindOrInsert(Values));
  }

 protected:
  std::unique_ptr<TvlxIndexItem> NewItem() const override;

 private:
  int FCellLevels;
};

class TvlxCrossColumn : public TvlxIndexItem {
 public:
  // The column's slot in every row's chains: the number of columns less one
  // when it was created; it never changes.
  int CellIndex = 0;
};

class TvlxCrossColumns : public TvlxIndexCollection {
 public:
  using TvlxIndexCollection::TvlxIndexCollection;
  TvlxCrossColumn* Items(int Index) const
  {
    return static_cast<TvlxCrossColumn*>(TvlxIndexCollection::Items(Index));
  }
  TvlxIndexItem* InsertItem(int Index, std::span<const Variant> Values) override;
  TvlxCrossColumn* Column(std::span<const Variant> Values)
  {
    return static_cast<TvlxCrossColumn*>(FindOrInsert(Values));
  }

 protected:
  std::unique_ptr<TvlxIndexItem> NewItem() const override;
};

// The matrix of one print of a cross-tab: created empty by BeginMatrix,
// fed by AddValue, finished once by EndMatrix (Finish here, then the
// layout). It reads the cross-tab's levels, orders, functions, flags and
// template memos.
class TvlxCrossMatrix {
 public:
  // The empty matrix with its collections and the three header roots.
  explicit TvlxCrossMatrix(TvlxCustomCrossView& Owner);
  ~TvlxCrossMatrix();
  TvlxCrossMatrix(const TvlxCrossMatrix&) = delete;
  TvlxCrossMatrix& operator=(const TvlxCrossMatrix&) = delete;

  // Adds one triple of row, column and cell values (an unfinished matrix
  // only; the caller has checked the cross-tab).
  void AddValue(std::span<const Variant> Rows, std::span<const Variant> Columns,
                std::span<const Variant> Cells);
  // Builds the header trees with subtotals and grand totals, adds the
  // corner captions and computes the total cells.
  void Finish();
  bool Finished() const { return FFinished; }

  // Positions are those of the collections, totals included.
  Variant GetValue(int ARow, int AColumn, int ACell) const;
  int ColCount() const { return FColumns->Count(); }
  int RowCount() const { return FRows->Count(); }
  bool IsGrandTotalColumn(int Index) const { return Index == ColCount() - 1; }
  bool IsGrandTotalRow(int Index) const { return Index == RowCount() - 1; }
  bool IsTotalColumn(int Index) const;
  bool IsTotalRow(int Index) const;
  Variant GetColumnIndexes(int AColumn) const;
  Variant GetRowIndexes(int ARow) const;

  bool NoRows() const { return FNoRows; }
  bool NoColumns() const { return FNoColumns; }
  TvlxCrossRows* Rows() const { return FRows.get(); }
  TvlxCrossColumns* Columns() const { return FColumns.get(); }
  TvlxCrossColumnHeader* ColumnHeader() const { return FColumnHeader.get(); }
  TvlxCrossRowHeader* RowHeader() const { return FRowHeader.get(); }
  TvlxCrossCorner* Corner() const { return FCorner.get(); }

 private:
  void BuildSide(TvlxCrossHeader& H, TvlxIndexCollection& C, bool ShowTotals,
                 const std::vector<TvlxCustomMemoView*>& T);
  void InsertSubtotals(TvlxCrossHeader& H, TvlxIndexCollection& C, const std::vector<TvlxCustomMemoView*>& T,
                       TvlxVariantArray& Prev, const TvlxVariantArray& Cur, int& I, bool Unsorted);
  // Pass 1 (the column header over the rows) or pass 2 (the row header
  // over the columns, with averages divided).
  void CalcTotals(TvlxCrossHeader& H, TvlxIndexCollection& C, bool SecondPass);
  TvlxCrossCellChain* Chain(int Row, int Column);

  TvlxCustomCrossView& FOwner;
  bool FNoRows;
  bool FNoColumns;
  bool FFinished = false;
  std::unique_ptr<TvlxCrossRows> FRows;
  std::unique_ptr<TvlxCrossColumns> FColumns;
  std::unique_ptr<TvlxCrossCorner> FCorner;
  std::unique_ptr<TvlxCrossRowHeader> FRowHeader;
  std::unique_ptr<TvlxCrossColumnHeader> FColumnHeader;
};

}  // namespace velmora
