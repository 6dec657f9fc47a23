// The header trees of the cross-tab: nodes that mirror the keys of the
// rows or the columns level by level, each printed by a template memo. The
// matrix has three roots: the column header, the row header and the corner
// (the captions at the top left). For every side, the terminal nodes in
// pre-order correspond one to one, in order, to the items of the side's
// collection; the layout and the page output rely on this.
//
// The measuring and placing of the nodes (CalcSizes, CalcBounds) is in
// vlxCrossLayout.cpp.
#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <span>
#include <vector>

#include "core/vlxClass.h"
#include "objects/cross/vlxCrossMatrix.h"

namespace velmora {

class TvlxCustomMemoView;

class TvlxCrossHeader {
 public:
  explicit TvlxCrossHeader(int CellLevels);
  virtual ~TvlxCrossHeader();
  TvlxCrossHeader(const TvlxCrossHeader&) = delete;
  TvlxCrossHeader& operator=(const TvlxCrossHeader&) = delete;

  // Places the nodes of the tree from their measured sizes.
  virtual void CalcBounds() = 0;
  // Measures the nodes that have a memo.
  virtual void CalcSizes(int MaxWidth, int MinWidth, bool AutoSize) = 0;

  int Count() const { return int(FItems.size()); }
  TvlxCrossHeader* Items(int Index) const { return FItems[size_t(Index)].get(); }
  TvlxCrossHeader* Parent() const { return FParent; }
  // -1 for a root, one more than the parent otherwise.
  int Level() const { return FParent ? FParent->Level() + 1 : -1; }
  const Variant& Value() const { return FValue; }
  TvlxCustomMemoView* Memo() const { return FMemo; }
  bool IsTotal() const { return FIsTotal; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  bool HasCellHeaders() const { return FHasCellHeaders; }
  const TvlxRect& Bounds() const { return FBounds; }
  // The right edge of the last terminal node (0 without terminal nodes or
  // when the root is hidden); Height likewise the bottom edge.
  Extended Width();
  Extended Height();

  // The first child whose value reads as the same text as Value and is
  // the same key (Null and an empty text are two keys); -1. The children
  // are looked up by their text, so finding is not a walk over them.
  int Find(const Variant& Value) const;
  // Adds the path of a key below this root (see vlxCrossHeader.cpp).
  void AddValues(std::span<const Variant> Values, bool Unsorted);
  // A new last child of this node's class printed by Memo, whose text is
  // its value.
  TvlxCrossHeader* AddChild(TvlxCustomMemoView* Memo);
  // A new last child showing cell level CellIndex of the terminal node at
  // position Index, printed by the cell header memo of that level and this
  // node's total kind.
  TvlxCrossHeader* AddCellHeader(const std::vector<TvlxCustomMemoView*>& Memos, int Index, int CellIndex);

  // The nodes with a memo, in pre-order (this node first).
  std::vector<TvlxCrossHeader*> AllItems();
  // Those of them without children.
  std::vector<TvlxCrossHeader*> TerminalItems();
  // Those of them marked as terminal positions by the layout.
  std::vector<TvlxCrossHeader*> IndexItems();
  // One entry per key level: the positions among their siblings (GetIndexes)
  // or the values (GetValues) of the ancestors from level 0 down to this
  // node; Null below the node's level.
  Variant GetIndexes() const;
  Variant GetValues() const;

  // The fields the layout and the page output read and write.
  TvlxRect FBounds;                              // Left, Top; width in Right, height in Bottom
  std::vector<TvlxCustomMemoView*> FMemos;       // on a root: the memos of the levels
  std::vector<TvlxCustomMemoView*> FTotalMemos;  // on a root: the total memos of the levels
  TvlxVariantArray FCounts;                      // per cell level, for averages
  int FCellIndex = 0;                            // on a cell-header node: its cell level
  int FCellLevels;
  TvlxVariantArray FFuncValues;  // per cell level, while totals are computed
  bool FHasCellHeaders = false;  // on a root: cell levels shown as an extra level
  int FIndex = 0;                // terminal position (a cell header: its parent's)
  bool FIsCellHeader = false;
  bool FIsIndex = false;
  bool FIsTotal = false;
  int FLevelsCount = 1;  // key levels of this side; every node carries the root's
  TvlxCustomMemoView* FMemo = nullptr;
  bool FNoLevels = false;  // on a root: the side has no fields
  TvlxPoint FSize;         // measured width (X) and height (Y)
  int FTotalIndex = 0;     // a total: levels count less its level; 0 otherwise
  Variant FValue = Variant::Null();
  bool FVisible = true;

 protected:
  // A new node of this node's class.
  virtual std::unique_ptr<TvlxCrossHeader> NewNode(int CellLevels) const = 0;
  // The root of the tree.
  TvlxCrossHeader* Root();
  // Appends a node of this class with the root's levels.
  TvlxCrossHeader* AppendNode();

 private:
  // The node's value reads as the same text as Value and is the same key;
  // a total matches by its text.
  bool Matches(const Variant& Value) const;
  void CollectItems(std::vector<TvlxCrossHeader*>& List);
  // The ancestors from level 0 down to this node.
  std::vector<const TvlxCrossHeader*> Path() const;

  TvlxCrossHeader* FParent = nullptr;
  std::vector<std::unique_ptr<TvlxCrossHeader>> FItems;
  // The positions of the children by the text of their values, in order;
  // the children from FTextsIndexed on are not in it yet (a child gets its
  // value after it is added).
  mutable QHash<QString, std::vector<int>> FChildrenByText;
  mutable int FTextsIndexed = 0;
};

class TvlxCrossColumnHeader : public TvlxCrossHeader {
 public:
  using TvlxCrossHeader::TvlxCrossHeader;
  void CalcBounds() override;
  void CalcSizes(int MaxWidth, int MinWidth, bool AutoSize) override;

  // The corner of the matrix (not owned; none on the corner itself).
  TvlxCrossHeader* FCorner = nullptr;

 protected:
  std::unique_ptr<TvlxCrossHeader> NewNode(int CellLevels) const override
  {
    return std::make_unique<TvlxCrossColumnHeader>(CellLevels);
  }
};

class TvlxCrossRowHeader : public TvlxCrossHeader {
 public:
  using TvlxCrossHeader::TvlxCrossHeader;
  void CalcBounds() override;
  void CalcSizes(int MaxWidth, int MinWidth, bool AutoSize) override;

  // The corner of the matrix (not owned).
  TvlxCrossHeader* FCorner = nullptr;

 protected:
  std::unique_ptr<TvlxCrossHeader> NewNode(int CellLevels) const override
  {
    return std::make_unique<TvlxCrossRowHeader>(CellLevels);
  }
};

// The corner: measured and placed like a column header.
class TvlxCrossCorner : public TvlxCrossColumnHeader {
 public:
  using TvlxCrossColumnHeader::TvlxCrossColumnHeader;

 protected:
  std::unique_ptr<TvlxCrossHeader> NewNode(int CellLevels) const override
  {
    return std::make_unique<TvlxCrossCorner>(CellLevels);
  }
};

}  // namespace velmora
