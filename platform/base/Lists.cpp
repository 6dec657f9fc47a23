/*
 * Keeps an ordered run of untyped pointers in one vector and works on the pointers alone, not on
 * the objects behind them. Index and size checks run before the vector is touched, so a call that
 * raises EListError leaves the list as it was. Removal by value is layered: Extract uses Remove,
 * which finds the position with IndexOf and then calls Delete.
 */
#include "platform/base/Lists.h"

#include <algorithm>

#include "platform/base/Exceptions.h"

namespace velmora {

namespace {

[[noreturn]] void RaiseListError(const char* format, int value)
{
  throw EListError(QString::fromLatin1(format).arg(value));
}

}  // namespace

TList::TList() = default;

TList::~TList() = default;

void TList::CheckIndex(int index) const
{
  // Last() on an empty list asks for index -1 and is stopped here.
  if (index < 0 || index >= Count()) RaiseListError("List index out of bounds (%1)", index);
}

int TList::Add(void* item)
{
  FList.push_back(item);
  return Count() - 1;
}

void TList::Insert(int index, void* item)
{
  // Count itself is allowed here, unlike in CheckIndex, and makes the insert an append.
  if (index < 0 || index > Count()) RaiseListError("List index out of bounds (%1)", index);
  FList.insert(FList.begin() + index, item);
}

void TList::Delete(int index)
{
  CheckIndex(index);
  FList.erase(FList.begin() + index);
}

int TList::Remove(void* item)
{
  const int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* item)
{
  return Remove(item) >= 0 ? item : nullptr;
}

int TList::IndexOf(void* item) const
{
  const auto found = std::find(FList.begin(), FList.end(), item);
  return found == FList.end() ? -1 : static_cast<int>(found - FList.begin());
}

void TList::Exchange(int index1, int index2)
{
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(FList[index1], FList[index2]);
}

void TList::Move(int curIndex, int newIndex)
{
  // Equal indexes return before the range checks, so they do not raise.
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  const auto from = FList.begin() + curIndex;
  const auto to = FList.begin() + newIndex;
  // Rotating only the span between the two positions shifts the items there by one. With A B C D,
  // Move(0, 2) gives B C A D and Move(3, 1) gives A D B C.
  if (curIndex < newIndex)
    std::rotate(from, from + 1, to + 1);
  else
    std::rotate(to, from, from + 1);
}

void TList::Pack()
{
  FList.erase(std::remove(FList.begin(), FList.end(), nullptr), FList.end());
}

void TList::Sort(const TListSortCompare& compare)
{
  std::stable_sort(FList.begin(), FList.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::Clear()
{
  FList.clear();
  FList.shrink_to_fit();
}

void TList::SetCount(int newCount)
{
  if (newCount < 0) RaiseListError("List count out of bounds (%1)", newCount);
  FList.resize(static_cast<size_t>(newCount), nullptr);
}

void TList::SetCapacity(int newCapacity)
{
  if (newCapacity < Count()) RaiseListError("List capacity out of bounds (%1)", newCapacity);
  if (newCapacity > Capacity()) {
    FList.reserve(static_cast<size_t>(newCapacity));
  } else if (newCapacity < Capacity()) {
    // The smaller buffer is reserved before the copy, so the copy fits without growing; after the
    // swap the old buffer is freed with `smaller`.
    std::vector<void*> smaller;
    smaller.reserve(static_cast<size_t>(newCapacity));
    smaller.assign(FList.begin(), FList.end());
    FList.swap(smaller);
  }
}

void* TList::Items(int index) const
{
  CheckIndex(index);
  return FList[index];
}

void TList::SetItems(int index, void* item)
{
  CheckIndex(index);
  FList[index] = item;
}

}  // namespace velmora
