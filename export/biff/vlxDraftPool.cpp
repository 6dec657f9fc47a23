/*
 * Hands drafts from the adding thread to workers and counts them back. AddDraft puts a draft into
 * FSheets, which owns it, and queues a bare pointer with one worker; that worker runs the routine,
 * marks the draft processed and reports to DraftProcessed, which wakes a blocked AddDraft or
 * WaitForThreads. A queue shorter than a batch may lie idle until WaitForThreads forces it, so
 * that call comes after the last AddDraft.
 */
#include "export/biff/vlxDraftPool.h"

#include <algorithm>

namespace velmora {

TDpDraft::~TDpDraft() = default;

// ---------------------------------------------------------------- TDpThread

TDpThread::TDpThread(TDpDraftPool& Pool) : FPool(Pool), FThread([this] { Execute(); }) {}

TDpThread::~TDpThread()
{
  {
    std::lock_guard lock(FCsDraftSheets);
    FStopping = true;
    FEvNewDraft = true;
  }
  FWake.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TDpThread::PushDraft(TDpDraft* Draft)
{
  // Counted before the draft is queued, so the worker's decrement cannot come first.
  ++FActiveDrafts;
  bool wake = false;
  {
    std::lock_guard lock(FCsDraftSheets);
    FDraftSheets.push_back(Draft);
    if (FDraftSheets.size() == BatchSize) wake = FEvNewDraft = true;
  }
  if (wake) FWake.notify_all();
}

TDpDraft* TDpThread::PopDraft()
{
  std::lock_guard lock(FCsDraftSheets);
  if (FStopping || FDraftSheets.empty()) return nullptr;
  TDpDraft* draft = FDraftSheets.front();
  FDraftSheets.pop_front();
  // After ForceStart the flag stays set: the next wait passes at once, finds no draft, and the
  // thread ends.
  if (FDraftSheets.empty() && !FForced) FEvNewDraft = false;
  return draft;
}

void TDpThread::ForceStart()
{
  {
    std::lock_guard lock(FCsDraftSheets);
    FForced = true;
    FEvNewDraft = true;
  }
  FWake.notify_all();
}

void TDpThread::Execute()
{
  // Idle until work is signalled; then busy until the queue is empty. A
  // wake-up that finds nothing to do ends the thread.
  for (;;) {
    {
      std::unique_lock lock(FCsDraftSheets);
      FWake.wait(lock, [this] { return FEvNewDraft; });
    }
    TDpDraft* draft = PopDraft();
    if (!draft) return;
    for (; draft; draft = PopDraft()) {
      try {
        FPool.DraftProcess()(*draft);
      } catch (...) {
        draft->Error = std::current_exception();
      }
      // The release store comes after Error is set, so whoever sees Processed() return true also
      // sees the error.
      draft->FProcessed.store(true, std::memory_order_release);
      --FActiveDrafts;
      FPool.DraftProcessed();
    }
  }
}

// ------------------------------------------------------------- TDpDraftPool

TDpDraftPool::TDpDraftPool(int ThreadsCount, TDpProcessRoutine DraftProcRoutine)
    : FDraftProcess(std::move(DraftProcRoutine))
{
  for (int i = 0; i < std::max(1, ThreadsCount); ++i)
    FThreads.push_back(std::make_unique<TDpThread>(*this));
}

TDpDraftPool::~TDpDraftPool()
{
  // Joining the workers comes first because they hold bare pointers to the drafts.
  FThreads.clear();
  FSheets.clear();
}

void TDpDraftPool::AddDraft(std::unique_ptr<TDpDraft> Draft)
{
  TDpDraft* draft = Draft.get();
  {
    std::unique_lock lock(FCsDraftSheets);
    // With two workers, adding blocks at 32 pending drafts and resumes at 16.
    if (FDraftSheets >= MaxPending()) FEvRoom.wait(lock, [this] { return FDraftSheets <= MaxPending() / 2; });
    ++FDraftSheets;
  }
  {
    std::lock_guard lock(FCsSheets);
    FSheets.push_back(std::move(Draft));
  }
  TDpThread* target = FThreads.front().get();
  for (const auto& thread : FThreads)
    if (thread->ActiveDrafts() < target->ActiveDrafts()) target = thread.get();
  target->PushDraft(draft);
}

void TDpDraftPool::WaitForThreads()
{
  for (const auto& thread : FThreads)
    thread->ForceStart();
  std::unique_lock lock(FCsDraftSheets);
  FEvNoDraftSheets.wait(lock, [this] { return FDraftSheets <= 0; });
}

void TDpDraftPool::DraftProcessed()
{
  int left = 0;
  {
    std::lock_guard lock(FCsDraftSheets);
    left = --FDraftSheets;
  }
  // The count falls by one under the lock, so it cannot skip the halfway value.
  if (left == MaxPending() / 2) FEvRoom.notify_one();
  if (left <= 0) FEvNoDraftSheets.notify_all();
}

}  // namespace velmora
