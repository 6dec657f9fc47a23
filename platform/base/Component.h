// TComponent: owned, named objects with free notifications.
//
// Ownership: a component created with an owner is in the owner's
// `Components` list; freeing the owner frees what it owns (the last one
// first). Names are unique among the components of one owner, compared
// without regard to case; an empty name is allowed any number of times.
//
// Free notifications: when a component is freed, every component that asked
// for it with FreeNotification, its owner and the owner's other components
// receive Notification(component, opRemove), so they can clear references
// to it. Free components with Free() (owners do): the notifications then run
// before any destructor, while the component is still whole; a plain
// `delete` sends them from ~TComponent.
#pragma once

#include <QString>
#include <vector>

#include "platform/base/Object.h"
#include "platform/base/TypInfo.h"

namespace velmora {

VELMORA_ENUM(TComponentStateItem, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
             csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance)
VELMORA_SET(TComponentState, TComponentStateItem)
VELMORA_ENUM(TOperation, opInsert, opRemove)

class TComponent : public TPersistent {
  VELMORA_CLASS(TComponent, TPersistent)

 public:
  // Inserts the new component into `AOwner` (none for nullptr).
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  // Published: Name (never stored by the streaming, the element carries it) and Tag.
  static void DeclareProperties(TPublisher& P);

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return int(FComponents.size()); }
  // Raises EListError "List index out of bounds (I)".
  TComponent* Components(int Index) const;
  // Position in the owner's list; -1 without owner.
  int ComponentIndex() const;
  // Moves the component in its owner's list (clamped to the list).
  void SetComponentIndex(int Value);

  const QString& Name() const { return FName; }
  // Raises EComponentError "'X' is not a valid component name" for a name
  // that is not an identifier, and "A component named X already exists" for
  // a name another component of the same owner has (ignoring case). A change
  // of case alone is allowed.
  virtual void SetName(const QString& NewName);
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }

  TComponentState ComponentState() const { return FComponentState; }
  // Sets or clears a state flag (readers and writers mark csLoading,
  // csReading, csWriting, csFixups, csUpdating this way).
  void SetComponentState(TComponentStateItem Item, bool On);
  // csDesigning on this component and, with `SetChildren`, on everything it owns.
  void SetDesigning(bool Value, bool SetChildren = true);
  // csAncestor on this component and everything it owns.
  void SetAncestor(bool Value);
  void SetInline(bool Value);
  // Marks this component and what it owns csDestroying.
  void Destroying();

  // The owned component of that name (ignoring case); nullptr when none or
  // for an empty name.
  TComponent* FindComponent(QStringView AName) const;

  // Takes `AComponent` over (from its previous owner, if any): validates its
  // name, appends it and notifies opInsert. Raises EComponentError when the
  // component would own itself.
  void InsertComponent(TComponent* AComponent);
  // Notifies opRemove and releases `AComponent` (nothing when not owned).
  void RemoveComponent(TComponent* AComponent);
  // Frees every owned component, the last one first.
  void DestroyComponents();

  // `AComponent` receives Notification(this, opRemove) when this component
  // is freed (and the other way round).
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Called on insertion and before removal or destruction of a component
  // that this one owns or asked to be told about. The base version forgets
  // a removed component's free notification and passes the call on to every
  // owned component. During opRemove of a component being freed, that
  // component is still whole when it was freed with Free(). The opInsert
  // sent from TComponent's constructor comes before the derived
  // constructors ran: only the new component's address means anything then.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Called after the component was read; clears csLoading.
  virtual void Loaded();

  void BeforeDestruction() override;
  QString GetNamePath() const override { return FName; }

 protected:
  // Raises when `NewName` is taken among the components of this owner.
  virtual void ValidateRename(TComponent* AComponent, const QString& CurName, const QString& NewName);
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  void RemoveNotification(TComponent* AComponent);
  // Free notifications and the owner's opRemove, once.
  void NotifyDestruction();

  TComponent* FOwner = nullptr;
  QString FName;
  int FTag = 0;
  TComponentState FComponentState;
  bool FDestructionNotified = false;
  std::vector<TComponent*> FComponents;
  TNameMap<TComponent*> FComponentNames;
  std::vector<TComponent*> FFreeNotifies;
};

// True for a component name: a letter or "_", then letters, digits and "_".
bool IsValidComponentName(QStringView Name);

}  // namespace velmora
