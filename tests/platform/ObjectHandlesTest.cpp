#include <gtest/gtest.h>

#include <limits>

#include "platform/Exceptions.h"
#include "platform/ObjectHandles.h"
#include "platform/Variant.h"

using namespace velmora;

namespace {

// The table never dereferences an object, so distinct addresses of scratch
// storage stand in for objects here.
struct FakeObjects {
  alignas(16) unsigned char Storage[4][16] = {};
  TObject* At(int i) { return reinterpret_cast<TObject*>(Storage[i]); }
};

}  // namespace

TEST(ObjectHandles, NullIsZeroBothWays)
{
  EXPECT_EQ(ObjectToHandle(nullptr), 0);
  EXPECT_EQ(HandleToObject(0), nullptr);
  EXPECT_EQ(TryHandleToObject(0), nullptr);
  ReleaseObjectHandle(nullptr);
}

TEST(ObjectHandles, SameObjectSameHandleAndLookup)
{
  FakeObjects objs;
  const qint64 h1 = ObjectToHandle(objs.At(0));
  const qint64 h2 = ObjectToHandle(objs.At(1));
  EXPECT_GT(h1, 0);
  EXPECT_NE(h1, h2);
  EXPECT_EQ(ObjectToHandle(objs.At(0)), h1);
  EXPECT_EQ(HandleToObject(h1), objs.At(0));
  EXPECT_EQ(TryHandleToObject(h2), objs.At(1));
  ReleaseObjectHandle(objs.At(0));
  ReleaseObjectHandle(objs.At(1));
}

TEST(ObjectHandles, FreedObjectRaisesAndHandlesAreNotReused)
{
  FakeObjects objs;
  const qint64 h = ObjectToHandle(objs.At(2));
  ReleaseObjectHandle(objs.At(2));
  EXPECT_EQ(TryHandleToObject(h), nullptr);
  try {
    HandleToObject(h);
    FAIL() << "a freed object's handle must raise";
  } catch (const EInvalidPointer& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("freed"))) << e.what();
  }
  // The same address registered again (a new object there) gets a new handle.
  const qint64 again = ObjectToHandle(objs.At(2));
  EXPECT_NE(again, h);
  EXPECT_EQ(TryHandleToObject(h), nullptr);
  ReleaseObjectHandle(objs.At(2));
}

TEST(ObjectHandles, UnknownHandleRaises)
{
  EXPECT_THROW(HandleToObject(std::numeric_limits<qint64>::max()), EInvalidPointer);
  EXPECT_THROW(HandleToObject(-5), EInvalidPointer);
  EXPECT_EQ(TryHandleToObject(-5), nullptr);
}

TEST(ObjectHandles, VariantHoldsTheHandleAsAnInteger)
{
  FakeObjects objs;
  const Variant v(objs.At(3));
  EXPECT_EQ(v.VarType(), varInteger);
  EXPECT_EQ(v.AsInt64(), ObjectToHandle(objs.At(3)));
  EXPECT_EQ(v.AsObject(), objs.At(3));
  // An integer of the same number names the same object; no address is ever exposed.
  EXPECT_EQ(Variant(static_cast<int>(v.AsInteger())).AsObject(), objs.At(3));
  EXPECT_EQ(Variant(static_cast<TObject*>(nullptr)).AsInteger(), 0);
  EXPECT_EQ(Variant::Null().AsObject(), nullptr);
  ReleaseObjectHandle(objs.At(3));
  EXPECT_THROW(v.AsObject(), EInvalidPointer);
}
