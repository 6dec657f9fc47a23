/*
 * Checks the table that gives objects integer handles and finds them again. A handle is made on
 * the first request, stays the same while the object lives and is dead once the object is
 * destroyed. HandleToObject raises for a dead or unknown number, where TryHandleToObject returns
 * null. Variant stores objects through the same handles, so it follows the same lifetime rules.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Object.h"
#include "platform/base/ObjectHandles.h"
#include "platform/base/Variant.h"

using namespace velmora;

TEST(ObjectHandles, NullIsZeroBothWays)
{
  EXPECT_EQ(ObjectToHandle(nullptr), 0);
  EXPECT_EQ(HandleToObject(0), nullptr);
  EXPECT_EQ(TryHandleToObject(0), nullptr);
  // Releasing null is accepted and does nothing that needs checking.
  ReleaseObjectHandle(nullptr);
}

TEST(ObjectHandles, SameObjectSameHandleAndLookup)
{
  TObject a;
  TObject b;
  const qint64 h1 = ObjectToHandle(&a);
  const qint64 h2 = ObjectToHandle(&b);
  EXPECT_GT(h1, 0);
  EXPECT_NE(h1, h2);
  EXPECT_EQ(ObjectToHandle(&a), h1);
  EXPECT_EQ(HandleToObject(h1), &a);
  EXPECT_EQ(TryHandleToObject(h2), &b);
}

TEST(ObjectHandles, FreedObjectRaisesAndHandlesAreNotReused)
{
  auto obj = std::make_unique<TObject>();
  // Kept just to compare addresses in the failure message; it is never dereferenced after the
  // object is gone.
  const TObject* address = obj.get();
  const qint64 h = ObjectToHandle(obj.get());
  obj.reset();  // the destructor takes the object out of the table
  EXPECT_EQ(TryHandleToObject(h), nullptr);
  try {
    HandleToObject(h);
    FAIL() << "a freed object's handle must raise";
  } catch (const EInvalidPointer& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid object reference %1: the object has been freed").arg(h));
  }
  // New objects, even one at the freed address, get new handles.
  for (int i = 0; i < 8; ++i) {
    auto next = std::make_unique<TObject>();
    const qint64 again = ObjectToHandle(next.get());
    // A greater number, rather than merely a different one, shows that handles count upwards and
    // an old one cannot come to name a new object.
    EXPECT_GT(again, h) << (next.get() == address ? "same address" : "other address");
    EXPECT_EQ(TryHandleToObject(h), nullptr);
  }
}

TEST(ObjectHandles, UnknownHandleRaises)
{
  EXPECT_THROW(HandleToObject(std::numeric_limits<qint64>::max()), EInvalidPointer);
  EXPECT_THROW(HandleToObject(-5), EInvalidPointer);
  EXPECT_EQ(TryHandleToObject(-5), nullptr);
}

TEST(ObjectHandles, VariantHoldsTheHandleAsAnInteger)
{
  auto obj = std::make_unique<TObject>();
  const Variant v(obj.get());
  EXPECT_EQ(v.VarType(), varInteger);
  EXPECT_EQ(v.AsInt64(), ObjectToHandle(obj.get()));
  EXPECT_EQ(v.AsObject(), obj.get());
  // An integer of the same number names the same object; no address is ever exposed.
  EXPECT_NE(v.AsInt64(), static_cast<qint64>(reinterpret_cast<quintptr>(obj.get())));
  // Going through a plain integer and back loses nothing, because the number itself is the handle.
  EXPECT_EQ(Variant(v.AsInteger()).AsObject(), obj.get());
  EXPECT_EQ(Variant(static_cast<TObject*>(nullptr)).AsInteger(), 0);
  EXPECT_EQ(Variant(0).AsObject(), nullptr);
  EXPECT_EQ(Variant::Null().AsObject(), nullptr);
  EXPECT_EQ(Variant().AsObject(), nullptr);
  obj.reset();
  // The variant does not keep its object alive, so reading it after the reset raises instead of
  // returning a stale pointer.
  EXPECT_THROW(v.AsObject(), EInvalidPointer);
  // A number nobody was given cannot reach memory either.
  EXPECT_THROW(Variant(123456789).AsObject(), EInvalidPointer);
}

TEST(ObjectHandles, ObjectsComeAndGoOnSeveralThreads)
{
  std::vector<std::thread> threads;
  // One counter per thread, so the threads need no lock here; the counters are read after all
  // joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop variable changes while the thread runs.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; ++i) {
        auto obj = std::make_unique<TObject>();
        const qint64 h = ObjectToHandle(obj.get());
        if (TryHandleToObject(h) != obj.get()) ++failures[t];
        obj.reset();
        // Another thread may already have an object at the same address, yet this handle must
        // still find nothing.
        if (TryHandleToObject(h) != nullptr) ++failures[t];
      }
    });
  }
  for (std::thread& th : threads)
    th.join();
  for (int f : failures)
    EXPECT_EQ(f, 0);
}
