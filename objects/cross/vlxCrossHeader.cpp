/*
 * Builds the header trees from key paths and answers questions about their nodes. AddValues walks
 * down from the root, reusing a child that matches and appending one otherwise, and gives new
 * nodes the memos the root holds for their level. Parents own their children, while the links
 * upwards and to the memos are plain pointers. The node lists all start from one pre-order walk
 * that skips nodes without a memo, and Width and Height read the last terminal node, so they need
 * the bounds to be placed first.
 */
#include "objects/cross/vlxCrossHeader.h"

#include "core/vlxMemo.h"
#include "platform/base/VarCompare.h"

namespace velmora {

// CellLevels sizes two arrays and must not be negative.
TvlxCrossHeader::TvlxCrossHeader(int CellLevels)
    : FCounts(size_t(CellLevels)), FCellLevels(CellLevels), FFuncValues(size_t(CellLevels))
{
}

TvlxCrossHeader::~TvlxCrossHeader() = default;

TvlxCrossHeader* TvlxCrossHeader::Root()
{
  TvlxCrossHeader* node = this;
  while (node->FParent)
    node = node->FParent;
  return node;
}

// The returned pointer stays valid as more children are added, since the vector holds pointers to
// the nodes. The caller has to set FValue before the next Find on this node, which indexes the
// child by that text.
TvlxCrossHeader* TvlxCrossHeader::AppendNode()
{
  std::unique_ptr<TvlxCrossHeader> node = NewNode(FCellLevels);
  node->FParent = this;
  node->FLevelsCount = FLevelsCount;
  FItems.push_back(std::move(node));
  return FItems.back().get();
}

bool TvlxCrossHeader::Matches(const Variant& Value) const
{
  return VarToStr(FValue) == VarToStr(Value) && (FIsTotal || VarCompareValue(FValue, Value) == 0);
}

int TvlxCrossHeader::Find(const Variant& Value) const
{
  // Only children added since the last call are indexed, each one once. The stored positions rely
  // on children being appended at the end; inserting or removing one in between would make them
  // wrong.
  for (; FTextsIndexed < Count(); ++FTextsIndexed)
    FChildrenByText[VarToStr(Items(FTextsIndexed)->FValue)].push_back(FTextsIndexed);
  const auto same = FChildrenByText.constFind(VarToStr(Value));
  if (same == FChildrenByText.constEnd()) return -1;
  // Equal text does not yet mean an equal key, so each candidate is compared by value. Positions
  // were stored in ascending order, so the first match is the earliest child.
  for (int i : *same)
    if (Items(i)->FIsTotal || VarCompareValue(Items(i)->FValue, Value) == 0) return i;
  return -1;
}

void TvlxCrossHeader::AddValues(std::span<const Variant> Values, bool Unsorted)
{
  TvlxCrossHeader* root = Root();
  TvlxCrossHeader* node = this;
  for (int i = 0; i < FLevelsCount && i < int(Values.size()); ++i) {
    const Variant& value = Values[size_t(i)];
    int match = -1;
    // Unsorted compares with the last child only, so a key that returns later gets a node of its
    // own: A, B, A gives three nodes, while the search through Find gives two.
    if (Unsorted) {
      if (node->Count() > 0 && node->Items(node->Count() - 1)->Matches(value)) match = node->Count() - 1;
    } else {
      match = node->Find(value);
    }
    if (match >= 0) {
      node = node->Items(match);
      continue;
    }
    TvlxCrossHeader* child = node->AppendNode();
    const QString text = VarToStr(value);
    if (text.startsWith(vlxCrossTotalMark())) {
      // The marker, then the total memo's text ending with its line break.
      QString caption = text.mid(vlxCrossTotalMark().size());
      if (caption.endsWith(QStringLiteral("\r\n"))) caption.chop(2);
      child->FValue = caption;
      child->FIsTotal = true;
      // With no memo for this level the node stays in the tree, but AllItems and the lists made
      // from it leave it out.
      child->FMemo = size_t(i) < root->FTotalMemos.size() ? root->FTotalMemos[size_t(i)] : nullptr;
      // With three levels, a total at level 0 gets 3 and one at level 1 gets 2, so the grand total
      // has the highest index.
      child->FTotalIndex = FLevelsCount - i;
      // A total ends its path; any values after it are ignored.
      return;
    }
    child->FValue = value;
    child->FMemo = size_t(i) < root->FMemos.size() ? root->FMemos[size_t(i)] : nullptr;
    node = child;
  }
}

TvlxCrossHeader* TvlxCrossHeader::AddChild(TvlxCustomMemoView* Memo)
{
  TvlxCrossHeader* child = AppendNode();
  child->FMemo = Memo;
  child->FValue = Memo ? Variant(Memo->Text()) : Variant::Null();
  return child;
}

TvlxCrossHeader* TvlxCrossHeader::AddCellHeader(const std::vector<TvlxCustomMemoView*>& Memos, int Index,
                                                int CellIndex)
{
  TvlxCrossHeader* child = AppendNode();
  child->FIsCellHeader = true;
  child->FIndex = Index;
  child->FCellIndex = CellIndex;
  child->FIsTotal = FIsTotal;
  child->FTotalIndex = FTotalIndex;
  // The memos lie in blocks of FCellLevels, one block per total index. With two cell levels, cell
  // level 1 under a total of index 2 uses memo 1 + 2 * 2 = 5.
  const size_t position = size_t(CellIndex + FTotalIndex * FCellLevels);
  child->FMemo = position < Memos.size() ? Memos[position] : nullptr;
  child->FValue = child->FMemo ? Variant(child->FMemo->Text()) : Variant::Null();
  return child;
}

void TvlxCrossHeader::CollectItems(std::vector<TvlxCrossHeader*>& List)
{
  // A node without a memo is left out, but its children are still visited.
  if (FMemo) List.push_back(this);
  for (const auto& child : FItems)
    child->CollectItems(List);
}

std::vector<TvlxCrossHeader*> TvlxCrossHeader::AllItems()
{
  std::vector<TvlxCrossHeader*> list;
  CollectItems(list);
  return list;
}

std::vector<TvlxCrossHeader*> TvlxCrossHeader::TerminalItems()
{
  std::vector<TvlxCrossHeader*> list = AllItems();
  // A node that has a memo and no children counts as terminal, even if it is the root.
  std::erase_if(list, [](const TvlxCrossHeader* node) { return node->Count() > 0; });
  return list;
}

std::vector<TvlxCrossHeader*> TvlxCrossHeader::IndexItems()
{
  std::vector<TvlxCrossHeader*> list = AllItems();
  std::erase_if(list, [](const TvlxCrossHeader* node) { return !node->FIsIndex; });
  return list;
}

std::vector<const TvlxCrossHeader*> TvlxCrossHeader::Path() const
{
  std::vector<const TvlxCrossHeader*> path;
  // Stops before the root, so entry 0 is the node at level 0 and the root's own path is empty.
  for (const TvlxCrossHeader* node = this; node->FParent; node = node->FParent)
    path.insert(path.begin(), node);
  return path;
}

Variant TvlxCrossHeader::GetIndexes() const
{
  std::vector<Variant> result(size_t(FLevelsCount), Variant::Null());
  const std::vector<const TvlxCrossHeader*> path = Path();
  // A cell header can lie one level below the keys; the second limit drops that extra entry. For
  // the second child of the first node with three levels, the result is 0, 1, Null.
  for (size_t level = 0; level < path.size() && level < result.size(); ++level) {
    const TvlxCrossHeader* node = path[level];
    int position = 0;
    while (node->FParent->Items(position) != node)
      ++position;
    result[level] = position;
  }
  return VarArrayOf(result);
}

Variant TvlxCrossHeader::GetValues() const
{
  std::vector<Variant> result(size_t(FLevelsCount), Variant::Null());
  const std::vector<const TvlxCrossHeader*> path = Path();
  for (size_t level = 0; level < path.size() && level < result.size(); ++level)
    result[level] = path[level]->FValue;
  return VarArrayOf(result);
}

Extended TvlxCrossHeader::Width()
{
  const std::vector<TvlxCrossHeader*> terminals = TerminalItems();
  if (terminals.empty() || !FVisible) return 0;
  // Right holds a width, so a last node at 120 that is 80 wide gives 200.
  return terminals.back()->FBounds.Left + terminals.back()->FBounds.Right;
}

Extended TvlxCrossHeader::Height()
{
  const std::vector<TvlxCrossHeader*> terminals = TerminalItems();
  if (terminals.empty() || !FVisible) return 0;
  return terminals.back()->FBounds.Top + terminals.back()->FBounds.Bottom;
}

}  // namespace velmora
