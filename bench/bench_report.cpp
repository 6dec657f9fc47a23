// Report preparation at scale: a list report (page header and footer, one
// data band of five fields, a group with a SUM footer, a summary) over an
// in-memory dataset of N records, prepared into pages with UseFileCache on.
// Prints records per second and the peak resident memory of a fresh process
// per size, so that the sizes can be compared.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "bench/ListReport.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

void run(int records, int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  LibraryStartup();
  {
    TClientDataSet data;
    FillListData(data, records);
    TvlxReport report;
    BuildListReport(report, data);

    PrepareAndMeasure(report, records, "records");
  }
  LibraryShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  // A size on the command line runs only that size, in this process (for
  // heap profilers, which follow no fork).
  if (argc > 1 && std::atoi(argv[1]) > 0) {
    run(std::atoi(argv[1]), 1, argv);
    return 0;
  }
  return RunEachSize({10000, 100000}, [&](int records) { run(records, argc, argv); });
}
