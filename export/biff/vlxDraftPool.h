// The draft pool: worker threads that process drafts (the report pages of
// the native workbook export) while the export thread keeps adding the next
// ones. Every worker has its own queue; a draft goes to the worker with the
// fewest drafts in hand, and a worker starts on its queue once 8 drafts wait
// in it, or when the export waits for the pool. The pool knows nothing of
// what a draft holds: it calls the routine it was given with each one.
//
// The pool waits for the drafts actually added, never for a number announced
// in advance, so an export that stops early (the user stopped it, a page
// failed) still ends. Adding blocks while too many drafts wait unprocessed,
// so the memory they hold stays bounded when the workers fall behind; once
// full, the export thread waits until half of them are processed, so that
// it is woken once for many drafts, not for each.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

class TDpDraftPool;

// Base of the drafts: what the routine raised, if anything, and whether it
// is done with the draft (what it wrote into the draft may be read then,
// while the pool goes on with others).
class TDpDraft {
 public:
  virtual ~TDpDraft();
  std::exception_ptr Error;
  bool Processed() const { return FProcessed.load(std::memory_order_acquire); }

 private:
  friend class TDpThread;
  std::atomic<bool> FProcessed{false};
};

using TDpProcessRoutine = std::function<void(TDpDraft& Draft)>;

class TDpThread {
 public:
  // The thread starts at once and waits for work.
  explicit TDpThread(TDpDraftPool& Pool);
  // Wakes the thread and waits for it to end; drafts still queued are left
  // unprocessed.
  ~TDpThread();
  TDpThread(const TDpThread&) = delete;
  TDpThread& operator=(const TDpThread&) = delete;

  // Queues a draft (the 8th in the queue wakes the thread).
  void PushDraft(TDpDraft* Draft);
  // The oldest queued draft, or nullptr: drafts are processed in the order
  // added, so that the export can take the results in that order early.
  TDpDraft* PopDraft();
  // Wakes the thread for good: it works until its queue is empty, then ends.
  void ForceStart();
  // Drafts pushed to this worker and not yet finished.
  int ActiveDrafts() const { return FActiveDrafts.load(); }

  static constexpr size_t BatchSize = 8;

 private:
  void Execute();

  TDpDraftPool& FPool;
  std::mutex FCsDraftSheets;  // guards the queue and the three flags
  std::condition_variable FWake;
  std::deque<TDpDraft*> FDraftSheets;
  bool FEvNewDraft = false;  // manual-reset: work is waiting
  bool FForced = false;      // ForceStart was called: the event stays set
  bool FStopping = false;
  std::atomic<int> FActiveDrafts{0};
  std::thread FThread;  // last: started when everything else exists
};

class TDpDraftPool {
 public:
  // ThreadsCount workers (at least 1), started at once.
  TDpDraftPool(int ThreadsCount, TDpProcessRoutine DraftProcRoutine);
  // Ends the workers (unprocessed drafts stay so), then frees the drafts.
  ~TDpDraftPool();
  TDpDraftPool(const TDpDraftPool&) = delete;
  TDpDraftPool& operator=(const TDpDraftPool&) = delete;

  // Keeps the draft and hands it to the least busy worker (the first one on
  // a tie). When MaxPending() drafts are unprocessed, waits first until no
  // more than half of them are.
  void AddDraft(std::unique_ptr<TDpDraft> Draft);
  // The most drafts added and not yet processed: two batches per worker,
  // so every worker can fill a batch and start while the others work.
  int MaxPending() const { return int(2 * TDpThread::BatchSize * FThreads.size()); }
  // Starts every worker and blocks until every draft added is processed.
  // The workers end afterwards: no draft may be added after it.
  void WaitForThreads();
  // Called by a worker after each draft.
  void DraftProcessed();

  // Every draft added, in the order added.
  const std::vector<std::unique_ptr<TDpDraft>>& Sheets() const { return FSheets; }
  int ThreadsCount() const { return int(FThreads.size()); }
  const TDpProcessRoutine& DraftProcess() const { return FDraftProcess; }

 private:
  std::mutex FCsSheets;
  std::vector<std::unique_ptr<TDpDraft>> FSheets;
  std::mutex FCsDraftSheets;
  std::condition_variable FEvNoDraftSheets;
  std::condition_variable FEvRoom;  // half of MaxPending() are left
  int FDraftSheets = 0;             // added and not yet processed
  TDpProcessRoutine FDraftProcess;
  std::vector<std::unique_ptr<TDpThread>> FThreads;
};

}  // namespace velmora
