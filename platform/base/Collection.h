// Collections: an ordered set of items of one item class that the
// collection owns. An item joins a collection when it is created for it or
// when its Collection is set, and leaves it when it is freed or moved.
#pragma once

#include <QString>
#include <vector>

#include "platform/base/Object.h"

namespace velmora {

class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollectionItem : public TPersistent {
  VELMORA_CLASS(TCollectionItem, TPersistent)

 public:
  // Joins `Collection` when one is given. Item classes keep this
  // constructor's form, so that a collection can create them by class.
  explicit TCollectionItem(TCollection* Collection = nullptr);
  // Leaves the collection.
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // Leaves the current collection and joins `Value` (none for nullptr).
  // Raises EListError "Invalid property value" when this item is not of the
  // new collection's item class.
  void SetCollection(TCollection* Value);
  // Unique within the collection for its lifetime, counting from 0.
  int ID() const { return FID; }
  // Position in the collection, -1 without one.
  int Index() const;
  // Moves the item; raises EListError for an index outside the collection.
  virtual void SetIndex(int Value);
  QString DisplayName() const { return GetDisplayName(); }
  virtual void SetDisplayName(const QString& Value);
  // The collection's path and the index in square brackets.
  QString GetNamePath() const override;

 protected:
  // The class name unless a descendant names its items.
  virtual QString GetDisplayName() const;
  // Tells the collection: this item changed, or all items when `AllItems`.
  void Changed(bool AllItems);
  TPersistent* GetOwner() const override;

 private:
  friend class TCollection;

  TCollection* FCollection = nullptr;
  int FID = 0;
};

class TCollection : public TPersistent {
  VELMORA_CLASS(TCollection, TPersistent)

 public:
  // `ItemClass` must derive from TCollectionItem (else EInvalidOperation).
  explicit TCollection(TClass ItemClass);
  // Frees the items without update notifications.
  ~TCollection() override;

  TClass ItemClass() const { return FItemClass; }
  // Creates an item of the item class at the end.
  TCollectionItem* Add();
  // Creates an item at `Index` (0..Count).
  TCollectionItem* Insert(int Index);
  // Frees the item at `Index`.
  void Delete(int Index);
  // Frees all items.
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises EListError "List index out of bounds (%d)".
  TCollectionItem* Items(int Index) const;
  // Assigns `Value` to the item at `Index`.
  void SetItems(int Index, TCollectionItem* Value);
  // nullptr when no item has the ID.
  TCollectionItem* FindItemID(int ID) const;
  TPersistent* Owner() const { return GetOwner(); }

  // Update notifications wait until the outermost EndUpdate, which sends one.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  // From another collection: the items are replaced by new items, each
  // assigned from the source's item at the same index.
  void Assign(TPersistent* Source) override;

 protected:
  // A change of `Item`, or of the whole collection when nullptr.
  virtual void Update(TCollectionItem* Item);
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
  void Changed();

 private:
  friend class TCollectionItem;

  void CheckIndex(int Index) const;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);

  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  int FUpdateCount = 0;
  int FNextID = 0;
};

// A collection with an owner (for name paths and the designer).
class TOwnedCollection : public TCollection {
  VELMORA_CLASS(TOwnedCollection, TCollection)

 public:
  TOwnedCollection(TPersistent* AOwner, TClass ItemClass);

 protected:
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

}  // namespace velmora
