// The draft pool on real threads. The suite also runs these tests under
// ThreadSanitizer (a build of this folder alone, see scripts/test.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "export/biff/vlxDraftPool.h"

using namespace velmora;

namespace {

struct TNumberedDraft : TDpDraft {
  explicit TNumberedDraft(int Number) : Number(Number) {}
  int Number;
  int Result = 0;
};

// Records the order drafts are processed in; their results are written
// by the workers and read by the test thread after the pool is waited for.
struct TRecorder {
  std::mutex Lock;
  std::vector<int> Order;
  std::atomic<int> Count{0};

  TDpProcessRoutine Routine()
  {
    return [this](TDpDraft& Draft) {
      auto& draft = static_cast<TNumberedDraft&>(Draft);
      draft.Result = draft.Number * draft.Number;
      {
        std::lock_guard lock(Lock);
        Order.push_back(draft.Number);
      }
      ++Count;
    };
  }
};

void addDrafts(TDpDraftPool& Pool, int Count, int First = 0)
{
  for (int i = First; i < First + Count; ++i)
    Pool.AddDraft(std::make_unique<TNumberedDraft>(i));
}

void expectAllProcessedInOrder(const TDpDraftPool& Pool, int Count)
{
  ASSERT_EQ(int(Pool.Sheets().size()), Count);
  for (int i = 0; i < Count; ++i) {
    const auto& draft = static_cast<const TNumberedDraft&>(*Pool.Sheets()[size_t(i)]);
    EXPECT_EQ(draft.Number, i);
    EXPECT_EQ(draft.Result, i * i);
    EXPECT_FALSE(draft.Error);
  }
}

}  // namespace

TEST(DraftPool, ThreeWorkersFivePagesStartOnlyWhenWaitedFor)
{
  TRecorder recorder;
  TDpDraftPool pool(3, recorder.Routine());
  addDrafts(pool, 5);
  // No queue reaches 8 drafts: nothing runs before the export waits.
  EXPECT_EQ(recorder.Count.load(), 0);
  pool.WaitForThreads();
  EXPECT_EQ(recorder.Count.load(), 5);
  expectAllProcessedInOrder(pool, 5);
}

TEST(DraftPool, OneWorkerStartsAtTheEighthDraftOldestFirst)
{
  TRecorder recorder;
  TDpDraftPool pool(1, recorder.Routine());
  addDrafts(pool, 7);
  EXPECT_EQ(recorder.Count.load(), 0);
  addDrafts(pool, 13, 7);
  pool.WaitForThreads();
  // One worker takes the drafts in the order they were added, so that the
  // export can take each result as soon as those before it are done.
  std::vector<int> added(20);
  std::iota(added.begin(), added.end(), 0);
  EXPECT_EQ(recorder.Order, added);
  expectAllProcessedInOrder(pool, 20);
}

// The export reads each draft's result as soon as it is processed, while
// the workers go on with the next ones (ThreadSanitizer checks the hand-over).
TEST(DraftPool, AProcessedDraftIsReadWhileThePoolGoesOn)
{
  TRecorder recorder;
  TDpDraftPool pool(2, recorder.Routine());
  size_t read = 0;
  const auto readProcessed = [&] {
    for (; read < pool.Sheets().size() && pool.Sheets()[read]->Processed(); ++read)
      EXPECT_EQ(static_cast<const TNumberedDraft&>(*pool.Sheets()[read]).Result, int(read * read));
  };
  for (int i = 0; i < 200; ++i) {
    pool.AddDraft(std::make_unique<TNumberedDraft>(i));
    readProcessed();
  }
  pool.WaitForThreads();
  readProcessed();
  EXPECT_EQ(read, 200u);
}

TEST(DraftPool, ManyWorkersProcessEveryDraftOnce)
{
  TRecorder recorder;
  TDpDraftPool pool(8, recorder.Routine());
  addDrafts(pool, 500);
  pool.WaitForThreads();
  ASSERT_EQ(recorder.Order.size(), 500u);
  std::vector<int> seen(500, 0);
  for (int number : recorder.Order)
    ++seen[size_t(number)];
  for (int i = 0; i < 500; ++i)
    EXPECT_EQ(seen[size_t(i)], 1) << i;
  expectAllProcessedInOrder(pool, 500);
}

// An export that stops early has added fewer drafts than the report has
// pages: the wait ends with the drafts that were added.
TEST(DraftPool, WaitsForTheDraftsAddedNotMore)
{
  TRecorder recorder;
  TDpDraftPool pool(4, recorder.Routine());
  addDrafts(pool, 3);
  pool.WaitForThreads();
  EXPECT_EQ(recorder.Count.load(), 3);
  TDpDraftPool empty(2, recorder.Routine());
  empty.WaitForThreads();
}

TEST(DraftPool, AFailingDraftKeepsItsErrorAndTheOthersGoOn)
{
  std::atomic<int> done{0};
  TDpDraftPool pool(2, [&done](TDpDraft& Draft) {
    if (static_cast<TNumberedDraft&>(Draft).Number == 3) throw std::runtime_error("page 3 failed");
    ++done;
  });
  addDrafts(pool, 10);
  pool.WaitForThreads();
  EXPECT_EQ(done.load(), 9);
  for (const auto& draft : pool.Sheets()) {
    const bool failed = static_cast<TNumberedDraft&>(*draft).Number == 3;
    EXPECT_EQ(bool(draft->Error), failed);
  }
  try {
    std::rethrow_exception(pool.Sheets()[3]->Error);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "page 3 failed");
  }
}

TEST(DraftPool, FreedWhileWorkersWaitEndsThem)
{
  TRecorder recorder;
  {
    TDpDraftPool pool(4, recorder.Routine());
    addDrafts(pool, 6);
  }
  // Nothing was started: the drafts were freed unprocessed.
  EXPECT_EQ(recorder.Count.load(), 0);
  {
    // Freed while a worker is busy with a batch.
    TDpDraftPool pool(1, recorder.Routine());
    addDrafts(pool, 40);
  }
  EXPECT_LE(recorder.Count.load(), 40);
}

// Workers slower than the export: adding waits, so no more than two batches
// per worker are ever held unprocessed (the pages' memory stays bounded).
TEST(DraftPool, AddingWaitsWhileTooManyDraftsArePending)
{
  std::atomic<int> processed{0};
  TDpDraftPool pool(2, [&processed](TDpDraft&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++processed;
  });
  ASSERT_EQ(pool.MaxPending(), 32);
  int most = 0;
  for (int added = 1; added <= 200; ++added) {
    pool.AddDraft(std::make_unique<TNumberedDraft>(added - 1));
    most = std::max(most, added - processed.load());
  }
  EXPECT_LE(most, pool.MaxPending());
  EXPECT_GE(most, int(TDpThread::BatchSize));
  pool.WaitForThreads();
  EXPECT_EQ(processed.load(), 200);
}
