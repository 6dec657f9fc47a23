// The list report to HTML at scale: 10,000 and 100,000 records of an
// in-memory dataset (about 2,000 pages for 100,000 records), prepared by the
// engine with the file cache on and exported by the export driver as one
// HTML document and as one file per page. Prints the seconds of each step,
// pages per second, the bytes written and the resident memory of a fresh
// process per size and mode, so that sizes can be compared (memory should
// stay flat apart from the dataset itself). bench_pdf measures the PDF
// export of the same report.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/ListReport.h"
#include "engine/vlxPreviewPages.h"
#include "export/html/vlxExportHTML.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

qint64 bytesBelow(const QString& folder)
{
  qint64 total = 0;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    total += QFileInfo(it.next()).size();
  return total;
}

void run(int records, bool multipage, const QString& keepIn, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  QApplication app(argc, argv);
  LibraryStartup();
  QTemporaryDir dir;
  const QString folder =
      keepIn.isEmpty() ? dir.path()
                       : keepIn + (multipage ? QStringLiteral("/multipage") : QStringLiteral("/single"));
  QDir().mkpath(folder);
  {
    PreparedListReport list(records);
    TvlxReport& report = list.Report;
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = ProcessCpuSeconds();
    TvlxHTMLExport filter(nullptr);
    filter.SetFileName(folder + QStringLiteral("/bench.html"));
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    filter.SetMultipage(multipage);
    if (!report.Export(&filter)) std::printf("export FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double exportTime = timer.elapsed() / 1000.0;
    const double exportCpu = ProcessCpuSeconds() - cpuBefore;
    const int pages = report.PreviewPages()->Count();
    std::printf(
        "%-10s %7d records, %5d pages: prepare %6.2f s, export %6.2f s (%6.0f pages/s; CPU %6.2f s, %6.0f "
        "pages/s), "
        "process CPU %6.2f s, "
        "%10lld bytes in %5d files, RSS with data %ld MB, after preparing %ld MB, peak %ld MB\n",
        multipage ? "multipage" : "single", records, pages, list.PrepareSeconds, exportTime,
        pages / qMax(exportTime, 1e-6), exportCpu, pages / qMax(exportCpu, 1e-6), ProcessCpuSeconds(),
        qlonglong(bytesBelow(folder)), filter.Files->Count(), list.AfterDataMB, list.AfterPrepareMB,
        PeakResidentMB());
  }
  LibraryShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  QList<int> sizes = {10000, 100000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  const QString keepIn = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  int result = 0;
  for (bool multipage : {false, true})
    result |= RunEachSize(sizes, [&](int records) { run(records, multipage, keepIn, argv); });
  return result;
}
