// TList: an ordered list of untyped pointers. The list never owns what its
// items point to.
#pragma once

#include <functional>
#include <vector>

#include "platform/base/Object.h"

namespace velmora {

// Sort order of two items: negative, zero or positive.
using TListSortCompare = std::function<int(void* item1, void* item2)>;

class TList : public TObject {
  VELMORA_CLASS(TList, TObject)

 public:
  TList();
  ~TList() override;

  // Appends and returns the new index.
  int Add(void* item);
  // `index` may be 0..Count; items from it on move up.
  void Insert(int index, void* item);
  void Delete(int index);
  // Removes the first occurrence; returns the index it had, or -1.
  int Remove(void* item);
  // Removes the first occurrence and returns it, or nullptr when absent.
  void* Extract(void* item);
  int IndexOf(void* item) const;
  void Exchange(int index1, int index2);
  // Takes the item at `curIndex` out and puts it in at `newIndex`.
  void Move(int curIndex, int newIndex);
  // Removes every nullptr item.
  void Pack();
  // Stable: items that compare equal keep their order.
  void Sort(const TListSortCompare& compare);
  virtual void Clear();

  int Count() const { return static_cast<int>(FList.size()); }
  // Growing appends nullptr items; shrinking drops items from the end.
  void SetCount(int newCount);
  int Capacity() const { return static_cast<int>(FList.capacity()); }
  void SetCapacity(int newCapacity);

  void* Items(int index) const;
  void SetItems(int index, void* item);
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }

  std::vector<void*>::const_iterator begin() const { return FList.begin(); }
  std::vector<void*>::const_iterator end() const { return FList.end(); }

 private:
  void CheckIndex(int index) const;

  std::vector<void*> FList;
};

}  // namespace velmora
