// A scope guard: runs a function when the scope ends, also when an
// exception passes through it.
#pragma once

#include <utility>

namespace velmora {

template <class F>
class TFinally {
 public:
  explicit TFinally(F f) : FFunc(std::move(f)) {}
  ~TFinally() { FFunc(); }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

 private:
  F FFunc;
};

}  // namespace velmora
