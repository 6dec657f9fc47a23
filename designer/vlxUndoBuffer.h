// The designer's history: complete snapshots of the report (or, in a
// designer of a prepared page, of the page) in the template format, one per
// change, restored for Undo and Redo. Pictures stay out of the snapshots:
// picture views store their index in the window's picture cache instead.
// The history is bounded by bytes: past MaxBytes the oldest undo states
// go, the two newest always stay (the current state and the one Undo
// returns to).
#pragma once

#include <QByteArray>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/base/Object.h"

namespace velmora {

class TvlxComponent;
class TvlxPictureCache;
class TvlxPictureView;

class TvlxUndoBuffer : public TObject {
  VELMORA_CLASS(TvlxUndoBuffer, TObject)

 public:
  TvlxUndoBuffer() = default;
  ~TvlxUndoBuffer() override;

  TvlxPictureCache* PictureCache() const { return FPictureCache; }
  void SetPictureCache(TvlxPictureCache* Value) { FPictureCache = Value; }
  int UndoCount() const { return int(FUndo.size()); }
  int RedoCount() const { return int(FRedo.size()); }
  // The bytes both lists hold.
  std::int64_t Bytes() const { return FBytes; }
  std::int64_t MaxBytes() const { return FMaxBytes; }
  void SetMaxBytes(std::int64_t Value);

  // Appends a state of the component to the undo or the redo list.
  void AddUndo(TvlxComponent* ReportComponent);
  void AddRedo(TvlxComponent* ReportComponent);
  // Loads the second-newest undo state into the component and drops the
  // newest (needs two undo states; nothing happens with fewer).
  void GetUndo(TvlxComponent* ReportComponent);
  // Loads the newest redo state into the component and drops it.
  void GetRedo(TvlxComponent* ReportComponent);
  void ClearUndo();
  void ClearRedo();

  // The default bound: 256 MiB.
  static constexpr std::int64_t kDefaultMaxBytes = std::int64_t(256) << 20;

 private:
  QByteArray Snapshot(TvlxComponent* ReportComponent) const;
  void Load(TvlxComponent* ReportComponent, const QByteArray& State) const;
  void Trim();

  TvlxPictureCache* FPictureCache = nullptr;
  std::deque<QByteArray> FRedo;
  std::deque<QByteArray> FUndo;
  std::int64_t FBytes = 0;
  std::int64_t FMaxBytes = kDefaultMaxBytes;
};

// Picture views below Root store their cache index instead of their
// picture while the guard lives (also when writing fails).
class TvlxPictureIndexGuard {
 public:
  explicit TvlxPictureIndexGuard(TvlxComponent* Root);
  ~TvlxPictureIndexGuard();
  TvlxPictureIndexGuard(const TvlxPictureIndexGuard&) = delete;
  TvlxPictureIndexGuard& operator=(const TvlxPictureIndexGuard&) = delete;

 private:
  // The views marked, each set back when the guard goes.
  std::vector<TvlxPictureView*> FViews;
};

// Every picture view below Root (and Root itself) takes its picture from
// the cache by its index.
void vlxRestorePictures(TvlxComponent* Root, TvlxPictureCache* Cache);

}  // namespace velmora
