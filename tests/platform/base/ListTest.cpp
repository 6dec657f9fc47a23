/*
 * Exercises the pointer list through its edits, index checks, capacity and sort. P turns a small
 * number into an address inside a shared array, and Indices turns the stored addresses back into
 * numbers, so a whole list can be compared with a literal such as {0, 2, 1}. ListErrorOf does the
 * same for failures, turning a raised list error into its text. The steps within a test build on
 * one another, so changing one edit shifts the expected contents after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/base/Exceptions.h"
#include "platform/base/Lists.h"

using namespace velmora;

namespace {

// Only the addresses of these elements matter; their values are never read.
int item[8];

void* P(int i)
{
  return &item[i];
}

// Pointer subtraction gives the element's position in the array, and a null entry becomes -1, so
// P(3) followed by null reads as {3, -1}.
std::vector<int> Indices(const TList& list)
{
  std::vector<int> result;
  for (void* p : list)
    result.push_back(p ? static_cast<int>(static_cast<int*>(p) - item) : -1);
  return result;
}

// When nothing is raised the placeholder text comes back, so a missing error shows up as a
// readable mismatch. Exceptions of other types pass through.
QString ListErrorOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const EListError& e) {
    return e.Message();
  }
  return QStringLiteral("<no exception>");
}

}  // namespace

TEST(List, AddRemoveExtract)
{
  TList list;
  EXPECT_EQ(list.Add(P(0)), 0);
  list.Add(P(1));
  list.Add(P(2));
  EXPECT_EQ(list.Add(P(1)), 3);
  EXPECT_EQ(list.IndexOf(P(1)), 1);
  EXPECT_EQ(list.Remove(P(1)), 1);  // the first occurrence
  EXPECT_EQ(Indices(list), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(list.Remove(P(5)), -1);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Extract(P(2)), P(2));
  EXPECT_EQ(list.Extract(P(2)), nullptr);
  EXPECT_EQ(Indices(list), (std::vector<int>{0, 1}));
  EXPECT_EQ(list.First(), P(0));
  EXPECT_EQ(list.Last(), P(1));
}

TEST(List, InsertDeleteExchangeMove)
{
  TList list;
  list.Insert(0, P(1));
  list.Insert(0, P(0));
  // An index equal to the count is accepted and appends.
  list.Insert(2, P(3));
  list.Insert(2, P(2));
  EXPECT_EQ(Indices(list), (std::vector<int>{0, 1, 2, 3}));
  // The target is the item's final position, counted after it has been taken out: 0 leaves the
  // front and ends at index 3.
  list.Move(0, 3);
  EXPECT_EQ(Indices(list), (std::vector<int>{1, 2, 3, 0}));
  list.Move(3, 1);
  EXPECT_EQ(Indices(list), (std::vector<int>{1, 0, 2, 3}));
  list.Exchange(0, 3);
  EXPECT_EQ(Indices(list), (std::vector<int>{3, 0, 2, 1}));
  list.Delete(1);
  EXPECT_EQ(Indices(list), (std::vector<int>{3, 2, 1}));
  // The list is now {3, null, 1, null}; packing drops both nulls and keeps the order of the rest.
  list.SetItems(1, nullptr);
  list.Add(nullptr);
  list.Pack();
  EXPECT_EQ(Indices(list), (std::vector<int>{3, 1}));
  list.SetCount(4);
  EXPECT_EQ(Indices(list), (std::vector<int>{3, 1, -1, -1}));
  list.SetCount(1);
  EXPECT_EQ(Indices(list), (std::vector<int>{3}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(List, IndexErrors)
{
  TList list;
  list.Add(P(0));
  list.Add(P(1));
  struct Case {
    std::function<void()> action;
    const char* message;
  };
  // With two items, index 2 is already out of range for access, but Insert first fails at 3
  // because 2 would append. Capacity 1 is refused because it is below the count.
  const Case cases[] = {
      {[&] { list.Items(2); }, "List index out of bounds (2)"},
      {[&] { list.Items(-1); }, "List index out of bounds (-1)"},
      {[&] { list.SetItems(5, nullptr); }, "List index out of bounds (5)"},
      {[&] { list.Insert(3, nullptr); }, "List index out of bounds (3)"},
      {[&] { list.Delete(2); }, "List index out of bounds (2)"},
      {[&] { list.Exchange(0, 2); }, "List index out of bounds (2)"},
      {[&] { list.Move(0, 2); }, "List index out of bounds (2)"},
      {[&] { list.SetCapacity(1); }, "List capacity out of bounds (1)"},
      {[&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ListErrorOf(c.action), QString::fromLatin1(c.message));
  // The refused calls must have changed nothing.
  EXPECT_EQ(Indices(list), (std::vector<int>{0, 1}));
  TList empty;
  EXPECT_EQ(ListErrorOf([&] { empty.First(); }), QStringLiteral("List index out of bounds (0)"));
  // The reported index is count minus one, hence -1 for an empty list.
  EXPECT_EQ(ListErrorOf([&] { empty.Last(); }), QStringLiteral("List index out of bounds (-1)"));
}

TEST(List, CapacityAndStableSort)
{
  TList list;
  list.SetCapacity(100);
  EXPECT_GE(list.Capacity(), 100);
  // Sort by the item's value divided by 2: pairs compare equal and keep order.
  const int order[] = {5, 4, 1, 0, 7, 6, 3, 2};
  for (int i : order)
    list.Add(P(i));
  // The halves of 5, 4, 1, 0, 7, 6, 3, 2 are 2, 2, 0, 0, 3, 3, 1, 1, so an unstable sort could
  // swap 5 and 4, for example.
  list.Sort([](void* a, void* b) {
    return static_cast<int>(static_cast<int*>(a) - item) / 2 -
           static_cast<int>(static_cast<int*>(b) - item) / 2;
  });
  EXPECT_EQ(Indices(list), (std::vector<int>{1, 0, 3, 2, 5, 4, 7, 6}));
  // Shrinking to exactly the count is allowed and loses no items.
  list.SetCapacity(8);
  EXPECT_EQ(list.Count(), 8);
}
