/*
 * Keeps items and their collection pointing at each other. Every join passes through InsertItem
 * and every departure through RemoveItem, whether it starts from Add, SetCollection, Clear or an
 * item's destructor; both call Notify and then Changed. Changed reaches the virtual Update only
 * while FUpdateCount is zero, so a batch between BeginUpdate and EndUpdate gives one Update at its
 * end. Freeing an item is what takes it out of the list, so Delete and Clear do not erase from
 * FItems themselves.
 */
#include "platform/base/Collection.h"

#include <algorithm>

#include "platform/base/Exceptions.h"

namespace velmora {

// TCollectionItem

TCollectionItem::TCollectionItem(TCollection* Collection)
{
  // The dynamic type is not complete yet, so the item class is not checked
  // here; C++ typing already made the item of a class the caller chose.
  if (Collection) Collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem()
{
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value)
{
  if (Value == FCollection) return;
  // Checked before the item leaves its old collection, so a refused move changes nothing.
  if (Value && !InheritsFrom(Value->FItemClass)) throw EListError(QStringLiteral("Invalid property value"));
  if (FCollection) FCollection->RemoveItem(this);
  if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const
{
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  const auto found = std::find(items.begin(), items.end(), this);
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

void TCollectionItem::SetIndex(int Value)
{
  const int current = Index();
  if (current < 0 || current == Value) return;
  FCollection->CheckIndex(Value);
  auto& items = FCollection->FItems;
  const auto from = items.begin() + current;
  const auto to = items.begin() + Value;
  // Only the items between the two positions shift: in A B C D, moving index 1 to 3 gives A C D B,
  // and moving 3 to 1 gives A D B C.
  if (current < Value)
    std::rotate(from, from + 1, to + 1);
  else
    std::rotate(to, from, from + 1);
  Changed(true);
}

void TCollectionItem::SetDisplayName(const QString&)
{
  Changed(false);
}

QString TCollectionItem::GetDisplayName() const
{
  return ClassName();
}

QString TCollectionItem::GetNamePath() const
{
  if (!FCollection) return ClassName();
  return QStringLiteral("%1[%2]").arg(FCollection->GetNamePath()).arg(Index());
}

void TCollectionItem::Changed(bool AllItems)
{
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() const
{
  return FCollection;
}

// TCollection

TCollection::TCollection(TClass ItemClass) : FItemClass(ItemClass)
{
  if (!ItemClass || !ItemClass->InheritsFrom(TCollectionItem::StaticClass()))
    throw EInvalidOperation(QStringLiteral("Collection item class must derive from TCollectionItem"));
}

TCollection::~TCollection()
{
  // Held above zero so that Clear, which takes the count to 2 and back to 1, does not reach
  // Update. Clear must run here, while FItems still exists, because each item's destructor calls
  // RemoveItem.
  FUpdateCount = 1;
  Clear();
}

void TCollection::CheckIndex(int Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

TCollectionItem* TCollection::Add()
{
  TObject* created = FItemClass->Create();
  auto* item = static_cast<TCollectionItem*>(created);
  // If a Notify or Update override throws, the item may already be in the list; Free then takes it
  // out through its destructor.
  try {
    item->SetCollection(this);
  } catch (...) {
    created->Free();
    throw;
  }
  return item;
}

TCollectionItem* TCollection::Insert(int Index)
{
  // Checked first, so that a bad index leaves no new item behind.
  if (Index < 0 || Index > Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  TCollectionItem* item = Add();
  // Add has made the list one longer, so the old Count is a valid target here.
  item->SetIndex(Index);
  return item;
}

void TCollection::Delete(int Index)
{
  CheckIndex(Index);
  TCollectionItem* item = FItems[Index];
  // Freeing the item adds cnExtracting from RemoveItem, so handlers see cnDeleting first; Clear
  // sends cnExtracting alone.
  Notify(item, cnDeleting);
  item->Free();
}

void TCollection::Clear()
{
  if (FItems.empty()) return;
  BeginUpdate();
  try {
    while (!FItems.empty())
      FItems.back()->Free();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::Items(int Index) const
{
  CheckIndex(Index);
  return FItems[Index];
}

void TCollection::SetItems(int Index, TCollectionItem* Value)
{
  Items(Index)->Assign(Value);
}

TCollectionItem* TCollection::FindItemID(int ID) const
{
  const auto found =
      std::find_if(FItems.begin(), FItems.end(), [ID](TCollectionItem* item) { return item->FID == ID; });
  return found == FItems.end() ? nullptr : *found;
}

void TCollection::BeginUpdate()
{
  ++FUpdateCount;
}

void TCollection::EndUpdate()
{
  if (FUpdateCount <= 0) return;
  --FUpdateCount;
  Changed();
}

void TCollection::Changed()
{
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::InsertItem(TCollectionItem* Item)
{
  FItems.push_back(Item);
  Item->FCollection = this;
  // Numbers are not reused, and an item that moves in from another collection gets a new one.
  Item->FID = FNextID++;
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item)
{
  Notify(Item, cnExtracting);
  const auto found = std::find(FItems.rbegin(), FItems.rend(), Item);
  // std::next(found).base() is the forward iterator to the same element; searching from the back
  // suits Clear, which frees the last item first.
  if (found != FItems.rend()) FItems.erase(std::next(found).base());
  Item->FCollection = nullptr;
  Changed();
}

void TCollection::Assign(TPersistent* Source)
{
  auto* source = dynamic_cast<TCollection*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  // Clear would otherwise destroy the very items about to be copied.
  if (source == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : source->FItems)
      Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// TOwnedCollection

TOwnedCollection::TOwnedCollection(TPersistent* AOwner, TClass ItemClass)
    : TCollection(ItemClass), FOwner(AOwner)
{
}

}  // namespace velmora
