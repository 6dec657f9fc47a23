// A libFuzzer program for one target of fuzz/FuzzTargets.h, named by the
// compile definition VELMORA_FUZZ_TARGET.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTargets.h"

namespace {

const velmora::fuzz::TFuzzTarget* target = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: libFuzzer ends the process through exit(), after Qt's
  // own statics are gone, and a QApplication torn down then crashes.
  static QApplication* app = new QApplication(*argc, *argv);
  (void)app;
  velmora::fuzz::FuzzStartup();
  target = velmora::fuzz::FindFuzzTarget(VELMORA_FUZZ_TARGET);
  if (!target) {
    std::fprintf(stderr, "unknown fuzz target %s\n", VELMORA_FUZZ_TARGET);
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  target->Run(data, size);
  return 0;
}
