/*
 * Turns a stream of row, column and cell values into the finished grid of a cross-tab. AddValue
 * finds or inserts the row and the column for each key and adds the values to the row's chain at
 * the column's slot, a number that stays fixed while columns shift position. Finish then walks
 * both ordered collections, inserting total items there and matching nodes in the header trees.
 * Last, CalcTotals fills the total columns and then the total rows, with header nodes as
 * accumulators; it relies on terminal j of a header tree standing for item j of its collection.
 */
#include "objects/cross/vlxCrossMatrix.h"

#include <algorithm>

#include "core/vlxMemo.h"
#include "objects/cross/vlxCrossHeader.h"
#include "objects/cross/vlxCrossView.h"
#include "platform/base/VarCompare.h"

namespace velmora {

namespace {

// The key of Count levels: the first values, Null where there are fewer.
TvlxVariantArray Key(std::span<const Variant> Values, int Count)
{
  // The fixed length lets CompareKey and InsertSubtotals index each level of a stored key
  // directly.
  TvlxVariantArray key(size_t(std::max(Count, 0)), Variant::Null());
  for (size_t i = 0; i < key.size() && i < Values.size(); ++i)
    key[i] = Values[i];
  return key;
}

bool IsTotalKey(const TvlxVariantArray& Key)
{
  // One marked level is enough, since a subtotal key such as (A, @@@) keeps real values at its
  // outer levels. The whole text must equal the mark, so the collections store it without a
  // caption.
  return std::any_of(Key.begin(), Key.end(),
                     [](const Variant& v) { return VarToStr(v) == vlxCrossTotalMark(); });
}

bool IsMemoVisible(const std::vector<TvlxCustomMemoView*>& Memos, int Index)
{
  return Index >= 0 && size_t(Index) < Memos.size() && Memos[size_t(Index)]->Visible();
}

QString MemoText(const std::vector<TvlxCustomMemoView*>& Memos, int Index)
{
  return Index >= 0 && size_t(Index) < Memos.size() ? Memos[size_t(Index)]->Text() : QString();
}

}  // namespace

// ---- collections

TvlxIndexCollection::TvlxIndexCollection(int IndexesCount, const TvlxSortArray& SortOrder)
    : FIndexesCount(IndexesCount), FSortOrder(SortOrder)
{
}

TvlxIndexCollection::~TvlxIndexCollection() = default;

std::unique_ptr<TvlxIndexItem> TvlxIndexCollection::NewItem() const
{
  return std::make_unique<TvlxIndexItem>();
}

int TvlxIndexCollection::CompareKey(const TvlxIndexItem& Item, std::span<const Variant> Values) const
{
  // Stays 1 only until a level matches; at a later difference, 0 means that the levels before it
  // were equal.
  int result = 1;
  for (int i = 0; i < FIndexesCount; ++i) {
    const Variant& searched = size_t(i) < Values.size() ? Values[size_t(i)] : Variant();
    const int c = VarCompareValue(Item.Indexes[size_t(i)], searched);
    if (c == 0) {
      result = 0;
      continue;
    }
    // With grouping the result tells how long the shared prefix is: (A, 1) and (A, 2) differ at i
    // = 1 and give 3. A difference at level 0 falls through to 1 or -1, so a result above 2 means
    // a shared prefix.
    if (result == 0 && FSortOrder[0] == soGrouping) return i + 2;
    const int sign = c < 0 ? -1 : 1;
    return FSortOrder[size_t(i)] == soAscending ? sign : -sign;
  }
  return result;
}

bool TvlxIndexCollection::Find(std::span<const Variant> Values, int& Index) const
{
  // Level 0 alone selects the search method; the deeper orders only affect the sign that
  // CompareKey returns.
  if (FSortOrder[0] == soAscending || FSortOrder[0] == soDescending) {
    bool found = false;
    int low = 0;
    int high = Count() - 1;
    // Without a match low ends where the key belongs: for 25 among ascending 10, 20, 30 it moves
    // from 0 to 2, high drops to 1 and Index is 2. On a match low is set to middle, above the new
    // high, which ends the loop.
    while (low <= high) {
      const int middle = (low + high) / 2;
      const int c = CompareKey(*Items(middle), Values);
      if (c < 0) {
        low = middle + 1;
      } else {
        high = middle - 1;
        if (c == 0) {
          found = true;
          low = middle;
        }
      }
    }
    Index = low;
    return found;
  }
  Index = Count();
  int best = 0;
  for (int i = 0; i < Count(); ++i) {
    const int c = CompareKey(*Items(i), Values);
    if (c == 0) {
      Index = i;
      return true;
    }
    // Puts a grouped key after the last item that shares its longest prefix: (A, 2) goes between
    // (A, 1) and (B, 1), at index 1. With soNone no result exceeds 1, so Index stays at the end.
    if (c > 2 && c >= best) {
      Index = i + 1;
      best = c;
    }
  }
  return false;
}

TvlxIndexItem* TvlxIndexCollection::InsertItem(int Index, std::span<const Variant> Values)
{
  std::unique_ptr<TvlxIndexItem> item = NewItem();
  item->Indexes = Key(Values, FIndexesCount);
  TvlxIndexItem* result = item.get();
  // A negative index appends too. The vector holds pointers, so items handed out earlier stay
  // valid when it grows or shifts.
  if (Index >= 0 && Index < Count())
    FItems.insert(FItems.begin() + Index, std::move(item));
  else
    FItems.push_back(std::move(item));
  return result;
}

TvlxIndexItem* TvlxIndexCollection::FindOrInsert(std::span<const Variant> Values)
{
  int index = 0;
  if (Find(Values, index)) return Items(index);
  // The call is virtual, so a new column also gets its slot number here.
  return InsertItem(index, Values);
}

// ---- rows and columns

TvlxCrossCellChain* TvlxCrossRow::GetCell(int Index)
{
  if (Index < 0) return nullptr;
  // Slots appear on first use, so a row may have fewer of them than there are columns. Growing can
  // move the chains, which invalidates pointers from earlier calls on this row.
  while (int(FCells.size()) <= Index)
    FCells.emplace_back(size_t(std::max(FCellLevels, 0)));
  return &FCells[size_t(Index)];
}

Variant TvlxCrossRow::GetCellValue(int Index1, int Index2) const
{
  // Reading does not grow the row: a row and column that never met give Null.
  if (Index1 < 0 || size_t(Index1) >= FCells.size()) return Variant::Null();
  const TvlxCrossCellChain& chain = FCells[size_t(Index1)];
  if (Index2 < 0 || size_t(Index2) >= chain.size()) return Variant::Null();
  return chain[size_t(Index2)].Value;
}

void TvlxCrossRow::SetCellValue(int Index1, int Index2, const Variant& Value)
{
  TvlxCrossCellChain* chain = GetCell(Index1);
  if (!chain || Index2 < 0 || size_t(Index2) >= chain->size()) return;
  Variant& cell = (*chain)[size_t(Index2)].Value;
  cell = cell.IsNull() ? Value : cell + Value;
}

std::unique_ptr<TvlxIndexItem> TvlxCrossRows::NewItem() const
{
  return std::make_unique<TvlxCrossRow>(FCellLevels);
}

TvlxIndexItem* TvlxCrossColumns::InsertItem(int Index, std::span<const Variant> Values)
{
  auto* column = static_cast<TvlxCrossColumn*>(TvlxIndexCollection::InsertItem(Index, Values));
  // Taken after the insertion, so it equals the number of columns before it. A third column that
  // sorts to position 0 still gets slot 2, and the chains already filled need no reordering.
  column->CellIndex = Count() - 1;
  return column;
}

std::unique_ptr<TvlxIndexItem> TvlxCrossColumns::NewItem() const
{
  return std::make_unique<TvlxCrossColumn>();
}

// ---- the matrix

TvlxCrossMatrix::TvlxCrossMatrix(TvlxCustomCrossView& Owner)
    : FOwner(Owner), FNoRows(Owner.RowLevels() == 0), FNoColumns(Owner.ColumnLevels() == 0)
{
  // A side without levels still gets one, which holds the single Null key that AddValue uses for
  // it.
  const int rowLevels = std::max(Owner.RowLevels(), 1);
  const int columnLevels = std::max(Owner.ColumnLevels(), 1);
  const int cellLevels = std::max(Owner.CellLevels(), 0);
  FRows = std::make_unique<TvlxCrossRows>(rowLevels, Owner.RowSortOrders(), cellLevels);
  FColumns = std::make_unique<TvlxCrossColumns>(columnLevels, Owner.ColumnSortOrders());

  const std::vector<TvlxCustomMemoView*>& corner = Owner.CornerMemos();
  FCorner = std::make_unique<TvlxCrossCorner>(1);
  // The corner list must hold at least two memos here, and a third when Finish adds the caption
  // for row-side cell headers.
  FCorner->FMemo = corner[0];
  FCorner->FValue = corner[0]->Text();
  FCorner->FLevelsCount = 1;

  FRowHeader = std::make_unique<TvlxCrossRowHeader>(cellLevels);
  FRowHeader->FMemos = Owner.RowMemos();
  FRowHeader->FTotalMemos = Owner.RowTotalMemos();
  FRowHeader->FLevelsCount = rowLevels;
  // Cell headers belong to one side only: the column side with plain cells, the row side
  // otherwise, and neither with fewer than two cell levels.
  FRowHeader->FHasCellHeaders = Owner.CellLevels() >= 2 && !Owner.PlainCells();
  FRowHeader->FCorner = FCorner.get();
  FRowHeader->FNoLevels = FNoRows;

  FColumnHeader = std::make_unique<TvlxCrossColumnHeader>(cellLevels);
  FColumnHeader->FMemos = Owner.ColumnMemos();
  FColumnHeader->FTotalMemos = Owner.ColumnTotalMemos();
  FColumnHeader->FMemo = corner[1];
  FColumnHeader->FValue = corner[1]->Text();
  FColumnHeader->FLevelsCount = columnLevels;
  FColumnHeader->FHasCellHeaders = Owner.CellLevels() > 1 && Owner.PlainCells();
  FColumnHeader->FCorner = FCorner.get();
  FColumnHeader->FNoLevels = FNoColumns;
}

// Defined here because the header file only forward-declares the header tree classes, and
// unique_ptr needs complete types to delete them.
TvlxCrossMatrix::~TvlxCrossMatrix() = default;

void TvlxCrossMatrix::AddValue(std::span<const Variant> Rows, std::span<const Variant> Columns,
                               std::span<const Variant> Cells)
{
  if (FFinished) return;
  if (FOwner.SuppressNullRecords()) {
    // An empty span counts as all Null.
    auto allNull = [](std::span<const Variant> Values) {
      return std::all_of(Values.begin(), Values.end(), [](const Variant& v) { return v.IsNull(); });
    };
    if (allNull(Rows) && allNull(Columns) && allNull(Cells)) return;
  }
  // A side without levels ignores the caller's values, so that all records meet in its one row or
  // column.
  const Variant none[] = {Variant::Null()};
  const TvlxVariantArray columnKey = Key(FNoColumns ? none : Columns, FColumns->IndexesCount());
  const TvlxVariantArray rowKey = Key(FNoRows ? none : Rows, FRows->IndexesCount());
  TvlxCrossColumn* column = FColumns->Column(columnKey);
  TvlxCrossRow* row = FRows->Row(rowKey);

  const int slot = column->CellIndex;
  // This call grows the row up to slot; the later calls with the same slot add nothing, so the
  // reference stays valid through the loop.
  const TvlxCrossCellChain& chain = *row->GetCell(slot);
  const QString lineBreak = QStringLiteral("\r\n");
  for (int i = 0; size_t(i) < chain.size() && size_t(i) < Cells.size(); ++i) {
    Variant v = Cells[size_t(i)];
    // Null becomes 0 before the Null test below, so a counted cell that met only Nulls holds 0
    // instead of Null.
    if (FOwner.CellFunctions(i) == cfCount) v = v.IsNull() ? 0 : 1;
    // A Null value adds nothing: the values before it stay.
    if (v.IsNull()) continue;
    const Variant& cell = chain[size_t(i)].Value;
    if (!cell.IsString()) {
      row->SetCellValue(slot, i, v);
      continue;
    }
    // Once a cell holds text, further values are appended as lines instead of being added.
    const QString text = VarToStr(v);
    // The line breaks around both texts make whole lines match: "1" is not taken for a duplicate
    // in a cell that holds "10".
    if (FOwner.AllowDuplicates() ||
        !(lineBreak + VarToStr(cell) + lineBreak).contains(lineBreak + text + lineBreak))
      row->GetCell(slot)->at(size_t(i)).Value = VarToStr(cell) + lineBreak + text;
  }
}

void TvlxCrossMatrix::Finish()
{
  if (FFinished) return;
  // Both sides must be complete before any total is computed, because CalcTotals needs the total
  // items in the collections and their nodes in the trees.
  BuildSide(*FColumnHeader, *FColumns, !FNoColumns, FOwner.ColumnTotalMemos());
  BuildSide(*FRowHeader, *FRows, !FNoRows, FOwner.RowTotalMemos());
  const std::vector<TvlxCustomMemoView*>& corner = FOwner.CornerMemos();
  for (int k = 0; k < FOwner.RowLevels() && size_t(3 + k) < corner.size(); ++k)
    FCorner->AddChild(corner[size_t(3 + k)]);
  if (FRowHeader->FHasCellHeaders) FCorner->AddChild(corner[2]);
  // The column pass leaves averages as sums with counts, and the row pass divides. With rows (10,
  // 20) and (30, Null) the row totals are 30 over 2 and 30 over 1, so the grand average is 60 / 3
  // = 20, not the mean of 15 and 30. The row pass also overwrites what the first pass put where
  // total rows cross total columns.
  CalcTotals(*FColumnHeader, *FRows, false);
  CalcTotals(*FRowHeader, *FColumns, true);
  FFinished = true;
}

void TvlxCrossMatrix::BuildSide(TvlxCrossHeader& H, TvlxIndexCollection& C, bool ShowTotals,
                                const std::vector<TvlxCustomMemoView*>& T)
{
  if (C.Count() == 0) return;
  const int n = C.IndexesCount();
  const bool unsorted = C.SortOrder(0) == soNone;
  // Starting with the first key makes the first comparison equal, so no subtotal precedes the
  // first item.
  TvlxVariantArray prev = C.Items(0)->Indexes;
  int i = 0;
  while (i < C.Count()) {
    const TvlxVariantArray cur = C.Items(i)->Indexes;
    // Totals go in before item i and move i forward with them, so i still points at the item of
    // cur afterwards.
    InsertSubtotals(H, C, T, prev, cur, i, unsorted);
    H.AddValues(cur, unsorted);
    prev = cur;
    ++i;
  }
  // Closes the groups of the last item by comparing its key with Nulls: after (B, 2) the
  // difference is at level 0, and the subtotal of B follows.
  InsertSubtotals(H, C, T, prev, TvlxVariantArray(size_t(n), Variant::Null()), i, unsorted);
  if (ShowTotals && IsMemoVisible(T, 0)) {
    // The header node gets the mark with the caption, the collection the bare mark that IsTotalKey
    // looks for. By now i equals the count, so the grand total comes last.
    prev[0] = vlxCrossTotalMark() + MemoText(T, 0);
    H.AddValues(prev, unsorted);
    prev[0] = vlxCrossTotalMark();
    C.InsertItem(i, prev);
  }
}

void TvlxCrossMatrix::InsertSubtotals(TvlxCrossHeader& H, TvlxIndexCollection& C,
                                      const std::vector<TvlxCustomMemoView*>& T, TvlxVariantArray& Prev,
                                      const TvlxVariantArray& Cur, int& I, bool Unsorted)
{
  const int n = C.IndexesCount();
  int k = 0;
  while (k < n && VarCompareValue(Prev[size_t(k)], Cur[size_t(k)]) == 0)
    ++k;
  if (k == n) return;
  // Closes the finished groups from the innermost outward. From (A, x, 1) to (B, x, 1) k is 0,
  // which gives (A, x, @@@) and then (A, @@@, @@@); to (A, y, 1) k is 1 and only the first is
  // added, as group A goes on.
  for (int idx = n - 1; idx > k; --idx) {
    if (!IsMemoVisible(T, idx)) continue;
    QString s = MemoText(T, idx);
    const qsizetype at = s.indexOf(QStringLiteral("[VALUE]"), 0, Qt::CaseInsensitive);
    // Fills in the value of the group being closed. Level idx - 1 still has its real value,
    // because the marks are set from the inside out.
    if (at >= 0) s.replace(at, 7, VarToStr(Prev[size_t(idx - 1)]));
    Prev[size_t(idx)] = vlxCrossTotalMark() + s;
    H.AddValues(Prev, Unsorted);
    Prev[size_t(idx)] = vlxCrossTotalMark();
    C.InsertItem(I, Prev);
    ++I;
  }
}

TvlxCrossCellChain* TvlxCrossMatrix::Chain(int Row, int Column)
{
  if (Row < 0 || Row >= RowCount() || Column < 0 || Column >= ColCount()) return nullptr;
  // Translates the column's position to its slot; the row grows if it has no chain there yet, so
  // total cells get their storage here.
  return FRows->Items(Row)->GetCell(FColumns->Items(Column)->CellIndex);
}

void TvlxCrossMatrix::CalcTotals(TvlxCrossHeader& H, TvlxIndexCollection& C, bool SecondPass)
{
  const std::vector<TvlxCrossHeader*> terminals = H.TerminalItems();
  const int levels = std::max(FOwner.CellLevels(), 0);
  auto function = [this](int Level) { return FOwner.CellFunctions(Level); };
  for (int r = 0; r < C.Count(); ++r) {
    // Clears the accumulators from each terminal up to the root for the new line. Sums, averages
    // and counts start at 0, minimum and maximum at Null, so a total over no values shows 0 or
    // Null accordingly.
    for (TvlxCrossHeader* t : terminals)
      for (TvlxCrossHeader* node = t; node; node = node->Parent())
        for (int l = 0; l < levels; ++l) {
          const TvlxCrossFunction f = function(l);
          node->FFuncValues[size_t(l)] =
              f == cfSum || f == cfAvg || f == cfCount ? Variant(0) : Variant::Null();
          node->FCounts[size_t(l)] = 0;
        }
    for (size_t j = 0; j < terminals.size(); ++j) {
      TvlxCrossHeader* t = terminals[j];
      TvlxCrossCellChain* chain = SecondPass ? Chain(int(j), r) : Chain(r, int(j));
      if (!chain) continue;
      // A total takes what its parent has gathered so far, which is why it must follow its group's
      // data. It then skips the accumulation below, so that outer totals do not count it again.
      if (t->FIsTotal) {
        const TvlxCrossHeader* p = t->Parent();
        for (int l = 0; l < levels && size_t(l) < chain->size(); ++l) {
          TvlxCrossCell& cell = (*chain)[size_t(l)];
          cell.Value = p->FFuncValues[size_t(l)];
          cell.Count = p->FCounts[size_t(l)].AsInteger();
          if (SecondPass && function(l) == cfAvg)
            cell.Value = cell.Count != 0 ? cell.Value / Variant(cell.Count) : Variant(0);
        }
        continue;
      }
      TvlxVariantArray values(size_t(levels), Variant::Null());
      std::vector<int> counts(size_t(levels), 0);
      for (int l = 0; l < levels && size_t(l) < chain->size(); ++l) {
        TvlxCrossCell& cell = (*chain)[size_t(l)];
        // Value and count are saved before the division below, so the accumulators receive the
        // undivided sum.
        values[size_t(l)] = cell.Value;
        counts[size_t(l)] = cell.Count;
        if (SecondPass && function(l) == cfAvg && cell.Count != 0 && cell.Value.IsNumeric())
          cell.Value = cell.Value / Variant(cell.Count);
      }
      for (TvlxCrossHeader* node = t; node; node = node->Parent())
        for (int l = 0; l < levels; ++l) {
          const Variant& v = values[size_t(l)];
          // Empty cells add neither a value nor a count, so they do not lower an average.
          if (v.IsNull()) continue;
          Variant& F = node->FFuncValues[size_t(l)];
          switch (function(l)) {
            case cfSum:
            case cfCount:
              F = F + v;
              break;
            case cfMin:
              // Null sorts before every other value, so without the Null test no value would
              // replace the initial minimum.
              if (F.IsNull() || VarCompareValue(v, F) < 0) F = v;
              break;
            case cfMax:
              if (F.IsNull() || VarCompareValue(v, F) > 0) F = v;
              break;
            case cfAvg:
              F = F + v;
              node->FCounts[size_t(l)] = node->FCounts[size_t(l)] + Variant(counts[size_t(l)]);
              break;
            case cfNone:
              break;
          }
        }
    }
  }
}

Variant TvlxCrossMatrix::GetValue(int ARow, int AColumn, int ACell) const
{
  if (ARow < 0 || ARow >= RowCount() || AColumn < 0 || AColumn >= ColCount()) return Variant::Null();
  return FRows->Items(ARow)->GetCellValue(FColumns->Items(AColumn)->CellIndex, ACell);
}

bool TvlxCrossMatrix::IsTotalColumn(int Index) const
{
  return Index >= 0 && Index < ColCount() && IsTotalKey(FColumns->Items(Index)->Indexes);
}

bool TvlxCrossMatrix::IsTotalRow(int Index) const
{
  return Index >= 0 && Index < RowCount() && IsTotalKey(FRows->Items(Index)->Indexes);
}

Variant TvlxCrossMatrix::GetColumnIndexes(int AColumn) const
{
  if (AColumn < 0 || AColumn >= ColCount()) return Variant::Null();
  return VarArrayOf(FColumns->Items(AColumn)->Indexes);
}

Variant TvlxCrossMatrix::GetRowIndexes(int ARow) const
{
  if (ARow < 0 || ARow >= RowCount()) return Variant::Null();
  return VarArrayOf(FRows->Items(ARow)->Indexes);
}

}  // namespace velmora
