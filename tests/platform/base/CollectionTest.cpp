/*
 * Drives an item collection through a logging subclass and compares the log strings as well as the
 * contents. TTestItem supplies a name to tell items apart, and TLoggingCollection turns Notify and
 * Update calls into short marks, so the order and the number of callbacks are part of what is
 * checked. An item joins by being built with a collection or by being moved with SetCollection.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/base/Collection.h"
#include "platform/base/Exceptions.h"

using namespace velmora;

namespace {

class TTestItem : public TCollectionItem {
  VELMORA_CLASS(TTestItem, TCollectionItem)

 public:
  explicit TTestItem(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}

  QString FName;

  void Assign(TPersistent* Source) override
  {
    if (auto* item = dynamic_cast<TTestItem*>(Source)) {
      FName = item->FName;
      return;
    }
    TCollectionItem::Assign(Source);
  }
  void SetDisplayName(const QString& Value) override
  {
    FName = Value;
    // FName is set first, because the base call triggers the collection's Update and a listener
    // should see the new name.
    TCollectionItem::SetDisplayName(Value);
  }

 protected:
  QString GetDisplayName() const override
  {
    return FName.isEmpty() ? TCollectionItem::GetDisplayName() : FName;
  }
};

class TOtherItem : public TCollectionItem {
  VELMORA_CLASS(TOtherItem, TCollectionItem)

 public:
  explicit TOtherItem(TCollection* Collection = nullptr) : TCollectionItem(Collection) {}
};

// Logs the notifications it receives: "+ID" added, "-ID" extracting,
// "xID" deleting, "u" update of all items, "uID" update of one item.
class TLoggingCollection : public TCollection {
 public:
  TLoggingCollection() : TCollection(TTestItem::StaticClass()) {}
  QString FLog;

 protected:
  void Update(TCollectionItem* Item) override
  {
    FLog += Item ? QStringLiteral("u%1 ").arg(Item->ID()) : QStringLiteral("u ");
  }
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override
  {
    const char* mark = Action == cnAdded ? "+" : Action == cnExtracting ? "-" : "x";
    FLog += QStringLiteral("%1%2 ").arg(QLatin1String(mark)).arg(Item->ID());
  }
};

QString Names(const TCollection& collection)
{
  QString result;
  for (int i = 0; i < collection.Count(); ++i) {
    if (i) result += QLatin1Char(',');
    result += collection.Items(i)->DisplayName();
  }
  return result;
}

// Writes FName directly, bypassing SetDisplayName, so naming an item adds no u entry to the log.
// The cast is unchecked: the item must be a TTestItem.
TTestItem* Named(TCollectionItem* item, const char* name)
{
  auto* test = static_cast<TTestItem*>(item);
  test->FName = QString::fromLatin1(name);
  return test;
}

}  // namespace

TEST(Collection, AddInsertDeleteAndNotifications)
{
  TLoggingCollection c;
  Named(c.Add(), "a");
  Named(c.Add(), "b");
  Named(c.Insert(0), "first");
  EXPECT_EQ(Names(c), QStringLiteral("first,a,b"));
  // Insert(0) reports twice: item 2 is added at the end with one update, then moved to the front
  // with another.
  EXPECT_EQ(c.FLog, QStringLiteral("+0 u +1 u +2 u u "));
  EXPECT_EQ(c.Items(0)->ID(), 2);
  EXPECT_EQ(c.Items(0)->Index(), 0);
  EXPECT_EQ(c.Items(0)->ClassName(), QStringLiteral("TTestItem"));
  EXPECT_EQ(c.Items(0)->Collection(), &c);
  EXPECT_EQ(c.FindItemID(1), c.Items(2));
  EXPECT_EQ(c.FindItemID(7), nullptr);

  c.FLog.clear();
  c.Delete(1);
  EXPECT_EQ(c.FLog, QStringLiteral("x0 -0 u "));
  EXPECT_EQ(Names(c), QStringLiteral("first,b"));
  // IDs are never reused.
  c.FLog.clear();
  auto* item = new TTestItem(&c);
  EXPECT_EQ(item->ID(), 3);
  EXPECT_EQ(item->Index(), 2);
  item->SetDisplayName(QStringLiteral("late"));
  EXPECT_EQ(c.FLog, QStringLiteral("+3 u u3 "));
  c.FLog.clear();
  // Freeing the item itself gives just the extracting mark; Delete above gave x0 before it.
  item->Free();
  EXPECT_EQ(c.FLog, QStringLiteral("-3 u "));
  EXPECT_EQ(c.Count(), 2);

  c.FLog.clear();
  // Update calls are held until the outermost EndUpdate and merged into one, but Notify still
  // fires at once. The add turns first,b into first,b,TTestItem, and moving index 0 to 2 gives the
  // order checked below.
  c.BeginUpdate();
  c.BeginUpdate();
  c.Add();
  c.Items(0)->SetIndex(2);
  c.EndUpdate();
  EXPECT_EQ(c.FLog, QStringLiteral("+4 "));
  c.EndUpdate();
  EXPECT_EQ(c.FLog, QStringLiteral("+4 u "));
  EXPECT_EQ(Names(c), QStringLiteral("b,TTestItem,first"));

  c.FLog.clear();
  c.Clear();
  // Clear goes from the last item to the first: the order b, TTestItem, first has IDs 1, 4, 2.
  EXPECT_EQ(c.FLog, QStringLiteral("-2 -4 -1 u "));
  EXPECT_EQ(c.Count(), 0);
}

TEST(Collection, IndexAndMovesBetweenCollections)
{
  TLoggingCollection c1;
  TLoggingCollection c2;
  for (const char* name : {"a", "b", "c", "d"})
    Named(c1.Add(), name);
  TCollectionItem* a = c1.Items(0);
  a->SetIndex(3);
  EXPECT_EQ(Names(c1), QStringLiteral("b,c,d,a"));
  a->SetIndex(1);
  EXPECT_EQ(Names(c1), QStringLiteral("b,a,c,d"));
  // With four items the highest index is 3; the failed move must leave the order alone.
  EXPECT_THROW(a->SetIndex(4), EListError);
  EXPECT_EQ(Names(c1), QStringLiteral("b,a,c,d"));

  c1.FLog.clear();
  a->SetCollection(&c2);
  EXPECT_EQ(c1.FLog, QStringLiteral("-0 u "));
  EXPECT_EQ(c2.FLog, QStringLiteral("+0 u "));
  EXPECT_EQ(Names(c1), QStringLiteral("b,c,d"));
  EXPECT_EQ(Names(c2), QStringLiteral("a"));
  EXPECT_EQ(a->Collection(), &c2);

  // A free-standing item has no index and no collection.
  TTestItem loose;
  EXPECT_EQ(loose.Index(), -1);
  EXPECT_EQ(loose.GetNamePath(), QStringLiteral("TTestItem"));
  // Without a collection there is nothing to reorder, and the call must not raise.
  loose.SetIndex(0);
  // An item of another class is refused.
  TOtherItem other;
  EXPECT_THROW(other.SetCollection(&c1), EListError);
  EXPECT_EQ(other.Collection(), nullptr);
  EXPECT_EQ(c1.Count(), 3);
  // Leaving a collection hands the item to the caller.
  TCollectionItem* b = c1.Items(0);
  b->SetCollection(nullptr);
  EXPECT_EQ(c1.Count(), 2);
  b->Free();
}

TEST(Collection, ErrorsAssignAndOwner)
{
  TLoggingCollection c;
  Named(c.Add(), "x");
  Named(c.Add(), "y");
  struct Case {
    std::function<void()> action;
    const char* message;
  };
  // With two items Insert accepts 0 to 2, since 2 appends, so 3 is its first bad index.
  const Case cases[] = {
      {[&] { c.Items(2); }, "List index out of bounds (2)"},
      {[&] { c.Delete(-1); }, "List index out of bounds (-1)"},
      {[&] { c.Insert(3); }, "List index out of bounds (3)"},
      {[&] { c.SetItems(5, nullptr); }, "List index out of bounds (5)"},
  };
  for (const Case& e : cases) {
    try {
      e.action();
      ADD_FAILURE() << e.message;
    } catch (const EListError& error) {
      EXPECT_EQ(error.Message(), QString::fromLatin1(e.message));
    }
  }
  EXPECT_EQ(c.Count(), 2);
  // The item class is checked in the constructor: TPersistent is no item class, and null is
  // refused alike.
  EXPECT_THROW(TCollection bad(TPersistent::StaticClass()), EInvalidOperation);
  EXPECT_THROW(TCollection none(nullptr), EInvalidOperation);

  TLoggingCollection copy;
  Named(copy.Add(), "old");
  copy.FLog.clear();
  copy.Assign(&c);
  EXPECT_EQ(Names(copy), QStringLiteral("x,y"));
  // The old item goes and the copies take IDs 1 and 2, as 0 is not reused; the whole replacement
  // gives one update.
  EXPECT_EQ(copy.FLog, QStringLiteral("-0 +1 +2 u "));
  copy.SetItems(0, c.Items(1));
  EXPECT_EQ(Names(copy), QStringLiteral("y,y"));
  // Assigning to itself must not clear first, or the source would be lost.
  copy.Assign(&copy);
  EXPECT_EQ(copy.Count(), 2);
  TPersistent plain;
  EXPECT_THROW(copy.Assign(&plain), EConvertError);

  TPersistent owner;
  TOwnedCollection owned(&owner, TTestItem::StaticClass());
  EXPECT_EQ(owned.Owner(), &owner);
  EXPECT_EQ(c.Owner(), nullptr);
  TCollectionItem* item = owned.Add();
  EXPECT_EQ(item->GetNamePath(), owned.GetNamePath() + QStringLiteral("[0]"));
  EXPECT_EQ(owned.ClassName(), QStringLiteral("TOwnedCollection"));
  EXPECT_TRUE(owned.InheritsFrom(TCollection::StaticClass()));
}
