// Report preparation at scale: a list report (page header and footer, one
// data band of five fields, a group with a SUM footer, a summary) over an
// in-memory dataset of N records, prepared into pages with UseFileCache on.
// Prints records per second and the peak resident memory of a fresh process
// per size, so that the sizes can be compared.
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "bench/ListReport.h"
#include "engine/vlxPreviewPages.h"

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

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    const bool ok = report.PrepareReport();
    const double seconds = timer.elapsed() / 1000.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%7d records: %s, %5d pages, %8.0f records/s, peak RSS %ld MB (%ld MB before preparing)\n",
                records, ok ? "prepared" : "FAILED", report.PreviewPages()->Count(),
                records / qMax(seconds, 1e-6), usage.ru_maxrss / 1024, before.ru_maxrss / 1024);
    if (!ok) std::printf("%s\n", qPrintable(report.Errors()->Text()));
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
