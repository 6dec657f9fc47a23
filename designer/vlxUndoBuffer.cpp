/*
 * Keeps undo and redo histories as serialized copies of a component and loads them back into it. A
 * state is saved through a memory stream while the picture views write an index, and loading is
 * followed by refilling the pictures from the cache. The newest undo entry stands for the present,
 * so undo loads the one before it. Both lists share one byte count, which every append, drop and
 * clear must adjust. No state passes from one list to the other here: a caller that wants redo
 * adds that state before it undoes.
 */
#include "designer/vlxUndoBuffer.h"

#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxView.h"
#include "engine/vlxPictureCache.h"
#include "platform/base/Finally.h"
#include "platform/base/Streams.h"

namespace velmora {

TvlxPictureIndexGuard::TvlxPictureIndexGuard(TvlxComponent* Root)
{
  // Asked of the class, not by a cast: nearly every object is not a picture.
  auto mark = [this](TvlxComponent* c) {
    if (c->InheritsFrom(TvlxPictureView::StaticClass())) {
      auto* p = static_cast<TvlxPictureView*>(c);
      FViews.push_back(p);
      p->SetIsPictureStored(false);
      p->SetIsImageIndexStored(true);
    }
  };
  mark(Root);
  for (TvlxComponent* c : Root->AllObjects())
    mark(c);
}

TvlxPictureIndexGuard::~TvlxPictureIndexGuard()
{
  // Sets fixed values, not ones remembered from before. The views are held by plain pointer, so
  // they must outlive the guard.
  for (TvlxPictureView* p : FViews) {
    p->SetIsPictureStored(true);
    p->SetIsImageIndexStored(false);
  }
}

void vlxRestorePictures(TvlxComponent* Root, TvlxPictureCache* Cache)
{
  if (!Cache) return;
  auto take = [Cache](TvlxComponent* c) {
    if (c->InheritsFrom(TvlxPictureView::StaticClass())) {
      auto* p = static_cast<TvlxPictureView*>(c);
      Cache->GetPicture(p->ImageIndex(), p->Picture());
    }
  };
  take(Root);
  for (TvlxComponent* c : Root->AllObjects())
    take(c);
}

TvlxUndoBuffer::~TvlxUndoBuffer()
{
  ClearUndo();
  ClearRedo();
}

void TvlxUndoBuffer::SetMaxBytes(std::int64_t Value)
{
  // Zero or a negative value selects the default, and the new bound applies to the stored states
  // at once.
  FMaxBytes = Value > 0 ? Value : kDefaultMaxBytes;
  Trim();
}

QByteArray TvlxUndoBuffer::Snapshot(TvlxComponent* ReportComponent) const
{
  TMemoryStream stream;
  {
    TvlxPictureIndexGuard guard(ReportComponent);
    ReportComponent->SaveToStream(stream, true, false, false);
  }
  return stream.Bytes();
}

void TvlxUndoBuffer::Load(TvlxComponent* ReportComponent, const QByteArray& State) const
{
  TMemoryStream stream;
  stream.Write(State.constData(), State.size());
  // Writing leaves the position at the end, so the load needs it back at the start.
  stream.SetPosition(0);
  // A report with a password takes its own state back without asking for
  // the password again.
  TvlxReportOptions* options = nullptr;
  if (auto* report = dynamic_cast<TvlxReport*>(ReportComponent)) options = report->ReportOptions();
  const QString hidden = options ? options->HiddenPassword() : QString();
  {
    if (options) options->SetHiddenPassword(options->Password());
    // Puts the old hidden password back even when loading throws; without options, as for a page,
    // it does nothing.
    TFinally restore([options, hidden] {
      if (options) options->SetHiddenPassword(hidden);
    });
    ReportComponent->LoadFromStream(stream);
  }
  vlxRestorePictures(ReportComponent, FPictureCache);
}

void TvlxUndoBuffer::AddUndo(TvlxComponent* ReportComponent)
{
  FUndo.push_back(Snapshot(ReportComponent));
  FBytes += FUndo.back().size();
  Trim();
}

void TvlxUndoBuffer::AddRedo(TvlxComponent* ReportComponent)
{
  FRedo.push_back(Snapshot(ReportComponent));
  FBytes += FRedo.back().size();
  Trim();
}

void TvlxUndoBuffer::GetUndo(TvlxComponent* ReportComponent)
{
  // With states A, B, C this loads B and drops C. The drop comes last, so a load that throws
  // leaves the list as it was.
  if (FUndo.size() < 2) return;
  Load(ReportComponent, FUndo[FUndo.size() - 2]);
  FBytes -= FUndo.back().size();
  FUndo.pop_back();
}

void TvlxUndoBuffer::GetRedo(TvlxComponent* ReportComponent)
{
  if (FRedo.empty()) return;
  // A copy, because pop_back destroys the element before its bytes are loaded.
  const QByteArray state = FRedo.back();
  FBytes -= state.size();
  FRedo.pop_back();
  Load(ReportComponent, state);
}

void TvlxUndoBuffer::ClearUndo()
{
  for (const QByteArray& s : FUndo)
    FBytes -= s.size();
  FUndo.clear();
}

void TvlxUndoBuffer::ClearRedo()
{
  for (const QByteArray& s : FRedo)
    FBytes -= s.size();
  FRedo.clear();
}

void TvlxUndoBuffer::Trim()
{
  // The oldest redo states go first (the farthest from the present), then
  // the oldest undo states; the two newest undo states stay.
  while (FBytes > FMaxBytes && !FRedo.empty()) {
    FBytes -= FRedo.front().size();
    FRedo.pop_front();
  }
  // With a bound of 100 and undo states of 40, 40 and 40, one goes and 80 remain; two states of 80
  // both stay, although 160 exceeds the bound.
  while (FBytes > FMaxBytes && FUndo.size() > 2) {
    FBytes -= FUndo.front().size();
    FUndo.pop_front();
  }
}

}  // namespace velmora
