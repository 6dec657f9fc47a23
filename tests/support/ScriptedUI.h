// Scripted UI services installed for the length of one test: what the test
// scripted answers the dialogs, and the services that were installed before
// are put back when it ends.
#pragma once

#include <memory>

#include "platform/base/UIServices.h"

namespace velmora::test {

class ScriptedUI {
 public:
  ScriptedUI()
      : FServices(new ScriptedUIServices), FPrevious(SetUIServices(std::unique_ptr<UIServices>(FServices)))
  {
  }
  ~ScriptedUI() { SetUIServices(std::move(FPrevious)); }
  ScriptedUI(const ScriptedUI&) = delete;
  ScriptedUI& operator=(const ScriptedUI&) = delete;

  ScriptedUIServices& operator*() const { return *FServices; }
  ScriptedUIServices* operator->() const { return FServices; }

 private:
  ScriptedUIServices* FServices;
  std::unique_ptr<UIServices> FPrevious;
};

}  // namespace velmora::test
