// A preview control for tests that only need one to be attached: every
// operation the preview contract leaves abstract does nothing.
#pragma once

#include "core/vlxContracts.h"

namespace velmora::test {

class SilentPreview : public TvlxCustomPreview {
 public:
  using TvlxCustomPreview::TvlxCustomPreview;
  void Init() override {}
  void Lock() override {}
  void Unlock() override {}
  void RefreshReport() override {}
  void InternalOnProgressStart(TvlxReport*, int, int) override {}
  void InternalOnProgress(TvlxReport*, int, int) override {}
  void InternalOnProgressStop(TvlxReport*, int, int) override {}
};

}  // namespace velmora::test
