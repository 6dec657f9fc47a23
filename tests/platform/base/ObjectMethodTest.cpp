/*
 * Checks method pointers that bind an object and one of its member functions. Calls go to the
 * bound target, comparison looks at both target and member, and an empty pointer raises when
 * called.
 */
#include <gtest/gtest.h>

#include "platform/base/Exceptions.h"
#include "platform/base/Method.h"
#include "platform/base/Object.h"

using namespace velmora;

namespace {

struct Host : TObject {
  int Sum = 0;
  void Add(int Value) { Sum += Value; }
  // Has the same signature as Add, so two events can differ in the member alone.
  void Subtract(int Value) { Sum -= Value; }
  int Twice(int Value) const { return 2 * Value; }
};

struct Base {
  virtual ~Base() = default;
  virtual int Which() const { return 1; }
};
struct Derived : Base {
  int Which() const override { return 2; }
};

using TIntEvent = TMethodPtr<void(int)>;

}  // namespace

TEST(ObjectMethodPtr, CallsTheBoundMember)
{
  Host host;
  TIntEvent add(&host, &Host::Add);
  add(5);
  add(2);
  EXPECT_EQ(host.Sum, 7);
  const TMethodPtr<int(int)> twice(&host, &Host::Twice);
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(add.Target(), &host);
}

TEST(ObjectMethodPtr, EqualityOfTargetAndMember)
{
  Host one, two;
  EXPECT_TRUE(TIntEvent(&one, &Host::Add) == TIntEvent(&one, &Host::Add));
  EXPECT_FALSE(TIntEvent(&one, &Host::Add) == TIntEvent(&two, &Host::Add));
  EXPECT_FALSE(TIntEvent(&one, &Host::Add) == TIntEvent(&one, &Host::Subtract));
  EXPECT_TRUE(TIntEvent() == TIntEvent(nullptr));
  EXPECT_FALSE(TIntEvent() == TIntEvent(&one, &Host::Add));
  // The untyped form keeps everything.
  const TIntEvent bound(&one, &Host::Subtract);
  // Going through the untyped method and back must give an equal pointer, with target and member
  // both kept.
  EXPECT_TRUE(TIntEvent::FromMethod(bound.Method()) == bound);
}

TEST(ObjectMethodPtr, VirtualMembersDispatchOnTheTarget)
{
  Derived derived;
  // The target is passed as Base to match the member's class, yet the call reaches the override
  // and returns 2, not 1.
  const TMethodPtr<int()> which(static_cast<Base*>(&derived), &Base::Which);
  EXPECT_EQ(which(), 2);
}

TEST(ObjectMethodPtr, EmptyPointerRaisesWhenCalled)
{
  TIntEvent empty;
  EXPECT_FALSE(empty);
  EXPECT_FALSE(empty.Assigned());
  // Calling an empty pointer raises a catchable error rather than jumping through null.
  EXPECT_THROW(empty(1), EInvalidOperation);
}
