// The list report to RTF at scale: 10,000 and 100,000 records of an
// in-memory dataset (about 2,000 pages for 100,000 records), prepared by the
// engine with the file cache on and exported by the export driver as one
// RTF document. Prints the seconds of each step, pages per second, the
// process's CPU seconds, the bytes written and the resident memory of a
// fresh process per size, so that sizes can be compared: the time should
// grow with the pages, the memory stay flat apart from the dataset itself.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/ListReport.h"
#include "engine/vlxPreviewPages.h"
#include "export/rtf/vlxExportRTF.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

void run(int records, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  QApplication app(argc, argv);
  LibraryStartup();
  QTemporaryDir dir;
  {
    PreparedListReport list(records);
    TvlxReport& report = list.Report;
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    TvlxRTFExport filter(nullptr);
    filter.SetFileName(dir.filePath(QStringLiteral("bench.rtf")));
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    if (!report.Export(&filter)) std::printf("export FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double exportTime = timer.elapsed() / 1000.0;
    const double exportCpu = ProcessCpuSeconds() - cpuBefore;
    const int pages = report.PreviewPages()->Count();
    std::printf(
        "%7d records, %5d pages: prepare %6.2f s, export %6.2f s (CPU %6.2f s, %6.0f pages per CPU s), "
        "%10lld bytes, RSS with data %ld MB, after preparing %ld MB, peak %ld MB\n",
        records, pages, list.PrepareSeconds, exportTime, exportCpu, pages / qMax(exportCpu, 1e-6),
        qlonglong(QFileInfo(dir.filePath(QStringLiteral("bench.rtf"))).size()), list.AfterDataMB,
        list.AfterPrepareMB, PeakResidentMB());
  }
  LibraryShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  QList<int> sizes = {10000, 100000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  return RunEachSize(sizes, [&](int records) { run(records, argv); });
}
