/*
 * Tests owner trees: a component frees what it owns, keeps names unique among its owned
 * components, and passes news of a removal to them. TCmpTestItem writes removals and its own
 * destruction to a shared log, so tests can compare the exact order of events. Removal reaches a
 * component in two ways, through a common owner or through FreeNotification for a component
 * elsewhere. Where a log and an owner both live on the stack, the log has to be declared first to
 * outlive the components that write to it.
 */
#include <gtest/gtest.h>

#include "platform/base/Component.h"
#include "platform/base/Exceptions.h"
#include "platform/base/ObjectHandles.h"
#include "platform/base/Variant.h"

using namespace velmora;

namespace {

// Records what happens to it in a shared log.
class TCmpTestItem : public TComponent {
  VELMORA_CLASS(TCmpTestItem, TComponent)

 public:
  explicit TCmpTestItem(TComponent* AOwner) : TComponent(AOwner) {}
  // Log is set after the base constructor has run, and SetName comes last, so the owner's opInsert
  // sees neither.
  TCmpTestItem(TComponent* AOwner, const QString& name, QStringList* log) : TComponent(AOwner), Log(log)
  {
    SetName(name);
  }
  ~TCmpTestItem() override
  {
    if (Log) *Log << QStringLiteral("free ") + Name();
  }

  // Registration is kept on the watched component, so the old target is released before the new
  // one is stored. Without that, the old target would keep this watcher on its list. Passing null
  // just ends the watch.
  void SetRef(TCmpTestItem* Value)
  {
    if (Ref) Ref->RemoveFreeNotification(this);
    Ref = Value;
    if (Ref) Ref->FreeNotification(this);
  }

  void Notification(TComponent* AComponent, TOperation Operation) override
  {
    // The base call comes first and hands the event on to the components this one owns; siblings
    // learn of a removal that way.
    inherited::Notification(AComponent, Operation);
    if (Operation == opInsert) Inserted << AComponent;
    if (Log && Operation == opRemove && AComponent != this) {
      // The component being removed is still whole here.
      const bool whole = dynamic_cast<TCmpTestItem*>(AComponent) != nullptr;
      *Log << QStringLiteral("%1 remove %2%3")
                  .arg(Name(), AComponent->Name(), whole ? QString() : QStringLiteral(" (partial)"));
    }
    if (Operation == opRemove && AComponent == Ref) Ref = nullptr;
  }

  void Loaded() override
  {
    inherited::Loaded();
    if (Log) *Log << QStringLiteral("loaded ") + Name();
  }

  QStringList* Log = nullptr;
  TCmpTestItem* Ref = nullptr;
  // opInsert arrives from TComponent's constructor, before the derived
  // constructors ran: only the address is meaningful then.
  QList<TComponent*> Inserted;
};

}  // namespace

TEST(ComponentOwnership, OwnerFreesItsComponentsLastFirst)
{
  QStringList log;
  auto* owner = new TCmpTestItem(nullptr, QStringLiteral("Owner"), nullptr);
  auto* a = new TCmpTestItem(owner, QStringLiteral("A"), &log);
  auto* b = new TCmpTestItem(owner, QStringLiteral("B"), &log);
  auto* c = new TCmpTestItem(a, QStringLiteral("C"), &log);
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(b->Owner(), owner);
  EXPECT_EQ(c->Owner(), a);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_EQ(owner->ComponentIndex(), -1);
  EXPECT_THROW(owner->Components(2), EListError);
  try {
    owner->Components(-1);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (-1)"));
  }
  // B was created last and is freed first. No remove lines appear, because nobody asked for free
  // notification.
  owner->Free();
  // A logs in its own destructor, which runs before TComponent's frees C.
  EXPECT_EQ(log, (QStringList{"free B", "free A", "free C"}));
}

TEST(ComponentOwnership, FreeingAComponentTakesItOutOfItsOwner)
{
  QStringList log;
  TCmpTestItem owner(nullptr, QStringLiteral("Owner"), nullptr);
  auto* a = new TCmpTestItem(&owner, QStringLiteral("A"), &log);
  auto* b = new TCmpTestItem(&owner, QStringLiteral("B"), &log);
  a->Free();
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.FindComponent(u"A"), nullptr);
  EXPECT_EQ(owner.Components(0), b);
  // B heard of A's removal through the owner, while A was whole.
  EXPECT_EQ(log, (QStringList{"B remove A", "free A"}));
}

TEST(ComponentOwnership, InsertRemoveAndMoveBetweenOwners)
{
  QStringList log;
  TCmpTestItem first(nullptr, QStringLiteral("First"), &log);
  TCmpTestItem second(nullptr, QStringLiteral("Second"), &log);
  auto* item = new TCmpTestItem(&first, QStringLiteral("Item"), nullptr);
  EXPECT_EQ(first.Inserted, QList<TComponent*>{item});
  // Inserting into a new owner first takes the item out of the old one, which logs the first
  // remove line.
  second.InsertComponent(item);
  EXPECT_EQ(second.Inserted, QList<TComponent*>{item});
  EXPECT_EQ(item->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(first.FindComponent(u"Item"), nullptr);
  EXPECT_EQ(second.FindComponent(u"item"), item);
  // RemoveComponent detaches without freeing; from here the test owns item.
  second.RemoveComponent(item);
  EXPECT_EQ(item->Owner(), nullptr);
  EXPECT_EQ(log, (QStringList{"First remove Item", "Second remove Item"}));
  EXPECT_THROW(item->InsertComponent(item), EComponentError);
  item->InsertComponent(&second);
  EXPECT_THROW(second.InsertComponent(item), EComponentError);  // would own itself
  // second lives on the stack, so item must let go of it before being freed, or Free would delete
  // a stack object.
  item->RemoveComponent(&second);
  item->Free();
}

TEST(ComponentOwnership, ComponentIndexMovesWithinTheOwner)
{
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  auto* c = new TComponent(&owner);
  c->SetComponentIndex(0);
  EXPECT_EQ(owner.Components(0), c);
  EXPECT_EQ(owner.Components(1), a);
  // An index past the end is clamped to the last place. The order goes from a,b,c to c,a,b and
  // then to c,b,a, which leaves b at 1.
  a->SetComponentIndex(99);
  EXPECT_EQ(owner.Components(2), a);
  EXPECT_EQ(b->ComponentIndex(), 1);
}

TEST(ComponentNames, UniquePerOwnerIgnoringCase)
{
  TComponent owner(nullptr);
  auto* memo = new TComponent(&owner);
  memo->SetName(QStringLiteral("Memo1"));
  auto* other = new TComponent(&owner);
  try {
    other->SetName(QStringLiteral("MEMO1"));
    FAIL() << "a duplicate name must raise";
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("A component named MEMO1 already exists"));
  }
  EXPECT_EQ(other->Name(), QString());
  memo->SetName(QStringLiteral("MEMO1"));  // a change of case alone is allowed
  EXPECT_EQ(memo->Name(), QStringLiteral("MEMO1"));
  EXPECT_EQ(owner.FindComponent(u"memo1"), memo);
  memo->SetName(QStringLiteral("Total"));
  // A rename drops the old name from the lookup, which frees Memo1 for the other component.
  EXPECT_EQ(owner.FindComponent(u"Memo1"), nullptr);
  EXPECT_EQ(owner.FindComponent(u"TOTAL"), memo);
  other->SetName(QStringLiteral("Memo1"));
  EXPECT_EQ(owner.FindComponent(u"Memo1"), other);
  EXPECT_EQ(owner.FindComponent(u""), nullptr);
  memo->SetName(QString());
  EXPECT_EQ(owner.FindComponent(u"Total"), nullptr);

  // The same name under another owner is fine; moving it into a clash raises.
  TComponent elsewhere(nullptr);
  auto* twin = new TComponent(&elsewhere);
  twin->SetName(QStringLiteral("Memo1"));
  // The clash is found before the move begins, so twin stays with its old owner.
  EXPECT_THROW(owner.InsertComponent(twin), EComponentError);
  EXPECT_EQ(twin->Owner(), &elsewhere);
}

TEST(ComponentNames, InvalidNamesRaise)
{
  TComponent component(nullptr);
  for (const char* bad : {"1Memo", "Memo 1", "Memo-1", "Memo.1"}) {
    SCOPED_TRACE(bad);
    try {
      component.SetName(QString::fromLatin1(bad));
      ADD_FAILURE() << "no error";
    } catch (const EComponentError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid component name").arg(QLatin1String(bad)));
    }
  }
  // A leading underscore and letters outside ASCII are valid, and so is a digit that does not come
  // first.
  for (const char16_t* good : {u"_memo", u"Memo_1", u"Поле1"}) {
    component.SetName(QString::fromUtf16(good));
    EXPECT_EQ(component.Name(), QString::fromUtf16(good));
  }
  EXPECT_EQ(component.GetNamePath(), QStringLiteral("Поле1"));
}

TEST(ComponentNotifications, FreedReferenceIsClearedAcrossOwners)
{
  QStringList log;
  TCmpTestItem report(nullptr, QStringLiteral("Report"), nullptr);
  TCmpTestItem data(nullptr, QStringLiteral("Data"), nullptr);
  auto* band = new TCmpTestItem(&report, QStringLiteral("Band"), &log);
  auto* dataset = new TCmpTestItem(&data, QStringLiteral("Dataset"), &log);
  // The two have different owners, so this registration is the route by which Band hears of
  // Dataset.
  band->SetRef(dataset);
  EXPECT_TRUE(dataset->ComponentState().Contains(csFreeNotification));
  // Free notifies before the destructor starts: the remove line precedes the free line and lacks
  // the (partial) mark.
  dataset->Free();
  EXPECT_EQ(band->Ref, nullptr);
  EXPECT_EQ(log, (QStringList{"Band remove Dataset", "free Dataset"}));

  // Freeing the watcher first leaves no dangling entry behind.
  auto* other = new TCmpTestItem(&data, QStringLiteral("Other"), nullptr);
  band->SetRef(other);
  band->Free();
  // Would call into the freed band if band's destruction had not removed its entry.
  other->Free();

  // RemoveFreeNotification ends the watch.
  auto* watcher = new TCmpTestItem(&report, QStringLiteral("Watcher"), nullptr);
  auto* target = new TCmpTestItem(&data, QStringLiteral("Target"), nullptr);
  watcher->SetRef(target);
  target->RemoveFreeNotification(watcher);
  watcher->Ref = nullptr;
  target->Free();
  EXPECT_EQ(watcher->Ref, nullptr);
}

TEST(ComponentNotifications, SiblingsHearThroughTheOwnerWhileItDestroys)
{
  QStringList log;
  auto* owner = new TCmpTestItem(nullptr, QStringLiteral("Owner"), nullptr);
  auto* a = new TCmpTestItem(owner, QStringLiteral("A"), &log);
  auto* b = new TCmpTestItem(owner, QStringLiteral("B"), &log);
  a->SetRef(b);  // same owner: the owner passes the notification on
  b->Free();
  EXPECT_EQ(a->Ref, nullptr);
  a->SetRef(nullptr);
  auto* c = new TCmpTestItem(owner, QStringLiteral("C"), &log);
  a->SetRef(c);
  log.clear();
  // C goes first as the newest. B was freed earlier, so A is the one sibling left to hear of it.
  owner->Free();
  // C asked for free notification, so its siblings hear of it before it goes.
  EXPECT_EQ(log, (QStringList{"A remove C", "free C", "free A"}));
}

TEST(ComponentNotifications, FreedComponentLeavesTheHandleTable)
{
  TComponent owner(nullptr);
  auto* item = new TComponent(&owner);
  // The Variant keeps a handle number and not the address, so a freed object can be detected
  // instead of reached.
  const Variant reference(static_cast<TObject*>(item));
  const qint64 handle = reference.AsInt64();
  EXPECT_EQ(reference.AsObject(), item);
  EXPECT_EQ(HandleToObject(handle), item);
  item->Free();
  // The Try form reports a dead handle as null, while AsObject raises.
  EXPECT_EQ(TryHandleToObject(handle), nullptr);
  EXPECT_THROW(reference.AsObject(), EInvalidPointer);

  // Owned components freed with their owner leave it too.
  auto* parent = new TComponent(nullptr);
  auto* child = new TComponent(parent);
  const qint64 childHandle = ObjectToHandle(child);
  delete parent;
  EXPECT_EQ(TryHandleToObject(childHandle), nullptr);
}

TEST(ComponentState, DesigningAncestorLoadingAndDestroying)
{
  QStringList log;
  TComponent owner(nullptr);
  auto* a = new TCmpTestItem(&owner, QStringLiteral("A"), &log);
  owner.SetDesigning(true);
  EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
  // A component created later takes the designing state from its owner.
  auto* b = new TCmpTestItem(&owner, QStringLiteral("B"), nullptr);
  EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
  // The second argument keeps the change from reaching owned components, so A keeps the state.
  owner.SetDesigning(false, false);
  EXPECT_FALSE(owner.ComponentState().Contains(csDesigning));
  EXPECT_TRUE(a->ComponentState().Contains(csDesigning));

  owner.SetAncestor(true);
  EXPECT_TRUE(b->ComponentState().Contains(csAncestor));
  a->SetComponentState(csLoading, true);
  EXPECT_TRUE(a->ComponentState().Contains(csLoading));
  a->Loaded();
  EXPECT_FALSE(a->ComponentState().Contains(csLoading));
  EXPECT_EQ(log.last(), QStringLiteral("loaded A"));

  // Marks the whole tree without freeing it; the objects stay usable for the checks below.
  owner.Destroying();
  EXPECT_TRUE(a->ComponentState().Contains(csDestroying));
  EXPECT_TRUE(b->ComponentState().Contains(csDestroying));
}

TEST(ComponentClasses, VirtualConstructionWithOwnerAndRegistry)
{
  TComponent owner(nullptr);
  RegisterClass(TCmpTestItem::StaticClass());
  // The lookup ignores case, and Create runs the constructor with owner, which then frees the
  // object.
  TObject* made = FindClass(QStringLiteral("tcmptestitem"))->Create(&owner);
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), made);
  EXPECT_EQ(made->ClassName(), QStringLiteral("TCmpTestItem"));
  EXPECT_EQ(GetClass(QStringLiteral("TComponent")), TComponent::StaticClass());
  EXPECT_THROW(FindClass(QStringLiteral("TvlxUnknownView")), EClassNotFound);
  UnRegisterClass(TCmpTestItem::StaticClass());
}
