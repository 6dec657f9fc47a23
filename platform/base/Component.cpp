/*
 * Keeps a tree of owned components and tells interested ones when another goes. InsertComponent
 * and RemoveComponent check and send notifications, while the private Insert and Remove only
 * update FComponents, FComponentNames and FOwner, which must agree. Destruction marks the whole
 * subtree csDestroying, tells the free-notification partners and then the owner, frees the owned
 * components and at last leaves the owner's list. BeforeDestruction does the first two steps
 * early; the destructor's repeat of them then has no effect, because each is guarded by a flag.
 */
#include "platform/base/Component.h"

#include <algorithm>

#include "platform/base/Exceptions.h"

namespace velmora {

// Letters and digits are Unicode ones, as QChar judges them: "_x1" passes, "1x" and "x-1" do not.
bool IsValidComponentName(QStringView Name)
{
  if (Name.isEmpty()) return false;
  const QChar first = Name.front();
  if (!first.isLetter() && first != u'_') return false;
  return std::all_of(Name.begin(), Name.end(),
                     [](QChar c) { return c.isLetter() || c.isDigit() || c == u'_'; });
}

TComponent::TComponent(TComponent* AOwner)
{
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
  Destroying();
  NotifyDestruction();
  DestroyComponents();
  // Remove, not RemoveComponent: NotifyDestruction has already sent the owner its opRemove.
  if (FOwner) FOwner->Remove(this);
}

void TComponent::DeclareProperties(TPublisher& P)
{
  VELMORA_PROP(Name).Type(TypeInfo_TComponentName()).Stored(false);
  VELMORA_PROP(Tag).Default(0);
}

TComponent* TComponent::Components(int Index) const
{
  if (Index < 0 || Index >= ComponentCount()) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
  }
  return FComponents[size_t(Index)];
}

int TComponent::ComponentIndex() const
{
  if (!FOwner) return -1;
  const auto& list = FOwner->FComponents;
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : int(it - list.begin());
}

void TComponent::SetComponentIndex(int Value)
{
  const int current = ComponentIndex();
  if (current < 0) return;
  auto& list = FOwner->FComponents;
  Value = std::clamp(Value, 0, int(list.size()) - 1);
  if (Value == current) return;
  // Value is the final position, counted after the erase: in A B C, moving A to 1 gives B A C.
  list.erase(list.begin() + current);
  list.insert(list.begin() + Value, this);
}

void TComponent::SetName(const QString& NewName)
{
  if (FName == NewName) return;
  if (!NewName.isEmpty() && !IsValidComponentName(NewName)) {
    throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(NewName));
  }
  if (FOwner) {
    // Runs before anything changes, so a refused name leaves the old one and its map entry in
    // place.
    FOwner->ValidateRename(this, FName, NewName);
    if (!FName.isEmpty() && FOwner->FComponentNames.Value(FName) == this)
      FOwner->FComponentNames.Remove(FName);
    FName = NewName;
    if (!FName.isEmpty()) FOwner->FComponentNames.Insert(FName, this);
  } else {
    // Without an owner there are no siblings to clash with; the null component makes the base
    // check pass.
    ValidateRename(nullptr, FName, NewName);
    FName = NewName;
  }
}

void TComponent::ValidateRename(TComponent* AComponent, const QString& CurName, const QString& NewName)
{
  // SameName lets a change of case through, since the lookup would find the component itself; an
  // empty name passes because FindComponent returns nullptr for it.
  if (AComponent && !SameName(CurName, NewName) && AComponent->FOwner == this && FindComponent(NewName)) {
    throw EComponentError(QStringLiteral("A component named %1 already exists").arg(NewName));
  }
}

void TComponent::SetComponentState(TComponentStateItem Item, bool On)
{
  if (On) {
    FComponentState.Include(Item);
  } else {
    FComponentState.Exclude(Item);
  }
}

void TComponent::SetDesigning(bool Value, bool SetChildren)
{
  SetComponentState(csDesigning, Value);
  if (SetChildren) {
    for (TComponent* child : FComponents)
      child->SetDesigning(Value, true);
  }
}

void TComponent::SetAncestor(bool Value)
{
  SetComponentState(csAncestor, Value);
  for (TComponent* child : FComponents)
    child->SetAncestor(Value);
}

void TComponent::SetInline(bool Value)
{
  SetComponentState(csInline, Value);
}

void TComponent::Destroying()
{
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* child : FComponents)
    child->Destroying();
}

TComponent* TComponent::FindComponent(QStringView AName) const
{
  if (AName.isEmpty()) return nullptr;
  return FComponentNames.Value(AName, nullptr);
}

void TComponent::InsertComponent(TComponent* AComponent)
{
  if (!AComponent) return;
  // Walking up the owners refuses the component itself and its ancestors, which would close a loop
  // in the tree.
  for (const TComponent* c = this; c; c = c->FOwner) {
    if (c == AComponent) throw EComponentError(QStringLiteral("A component cannot own itself"));
  }
  if (TComponent* same = FindComponent(AComponent->FName); same && same != AComponent) {
    throw EComponentError(QStringLiteral("A component named %1 already exists").arg(AComponent->FName));
  }
  // Done only after both checks, so a refusal leaves the component with its old owner.
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
  if (!AComponent || AComponent->FOwner != this) return;
  Notification(AComponent, opRemove);
  // A handler may already have released the component or moved it to another owner.
  if (AComponent->FOwner == this) Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent)
{
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  if (!AComponent->FName.isEmpty()) FComponentNames.Insert(AComponent->FName, AComponent);
}

void TComponent::Remove(TComponent* AComponent)
{
  const auto it = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
  if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
  if (!AComponent->FName.isEmpty() && FComponentNames.Value(AComponent->FName) == AComponent) {
    FComponentNames.Remove(AComponent->FName);
  }
  AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents()
{
  while (!FComponents.empty()) {
    TComponent* instance = FComponents.back();
    // A component with free-notification links leaves with an opRemove sent through this owner;
    // outside the inline design case, others are taken out silently, which spares a pass over the
    // list.
    if (instance->FComponentState.Contains(csFreeNotification) ||
        (FComponentState.Contains(csDesigning) && FComponentState.Contains(csInline))) {
      RemoveComponent(instance);
    }
    // Detached before Free, so the loop ends and the component's NotifyDestruction finds no owner
    // to tell again.
    if (instance->FOwner == this) Remove(instance);
    instance->Free();
  }
}

void TComponent::FreeNotification(TComponent* AComponent)
{
  if (!AComponent || AComponent == this) return;
  // Components of one owner are linked too: while that owner is being
  // destroyed it does not tell every component about every other one (that
  // costs the square of their number), so a reference between two of them
  // is cleared through this link.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    // The entry is added before the call back, which ends the recursion: the partner adds this
    // component, calls here again, and the search then finds the entry.
    FFreeNotifies.push_back(AComponent);
    AComponent->FreeNotification(this);
  }
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent)
{
  const auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
  if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
}

// Overrides must call this version: it drops the link on both sides, without which the receiver
// would keep a pointer to a freed component in FFreeNotifies.
void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // A component of an owner that is being destroyed leaves: the other
  // components are going too, and those that refer to it were told through
  // their free-notification link.
  if (Operation == opRemove && AComponent && AComponent->FOwner == this &&
      FComponentState.Contains(csDestroying))
    return;
  // The same for a component joining an owner that is being loaded: the
  // others are being read and nothing refers to the new one yet.
  if (Operation == opInsert && FComponentState.Contains(csLoading)) return;
  // Handlers may free or add components: re-clamp the index after each call.
  int i = ComponentCount() - 1;
  // Runs from last to first, so removing the component just called does not skip one.
  while (i >= 0) {
    FComponents[size_t(i)]->Notification(AComponent, Operation);
    --i;
    if (i >= ComponentCount()) i = ComponentCount() - 1;
  }
}

void TComponent::Loaded()
{
  FComponentState.Exclude(csLoading);
}

void TComponent::BeforeDestruction()
{
  Destroying();
  NotifyDestruction();
}

void TComponent::NotifyDestruction()
{
  if (FDestructionNotified) return;
  FDestructionNotified = true;
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    // Taken off before the call, so a handler may change the list and the loop still moves on to
    // its end.
    FFreeNotifies.pop_back();
    other->Notification(this, opRemove);
  }
  if (FOwner) FOwner->Notification(this, opRemove);
}

}  // namespace velmora
