// The list report to HTML at scale: 10,000 and 100,000 records of an
// in-memory dataset (about 2,000 pages for 100,000 records), prepared by the
// engine with the file cache on and exported by the export driver as one
// HTML document and as one file per page. Prints the seconds of each step,
// pages per second, the bytes written and the resident memory of a fresh
// process per size and mode, so that sizes can be compared (memory should
// stay flat apart from the dataset itself). bench_pdf measures the PDF
// export of the same report.
#include <sys/resource.h>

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

void run(int records, bool multipage, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  QApplication app(argc, argv);
  LibraryStartup();
  QTemporaryDir dir;
  {
    TClientDataSet data;
    FillListData(data, records);
    const long afterData = ResidentMB();

    TvlxReport report;
    report.SetShowProgress(false);
    BuildListReport(report, data);

    QElapsedTimer timer;
    timer.start();
    if (!report.PrepareReport()) std::printf("prepare FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double prepare = timer.elapsed() / 1000.0;
    const long afterPrepare = ResidentMB();

    timer.restart();
    TvlxHTMLExport filter(nullptr);
    filter.SetFileName(dir.filePath(QStringLiteral("bench.html")));
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    filter.SetMultipage(multipage);
    if (!report.Export(&filter)) std::printf("export FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double exportTime = timer.elapsed() / 1000.0;
    const int pages = report.PreviewPages()->Count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
    std::printf(
        "%-10s %7d records, %5d pages: prepare %6.2f s, export %6.2f s (%6.0f pages/s), process CPU %6.2f s, "
        "%10lld bytes in %5d files, RSS with data %ld MB, after preparing %ld MB, peak %ld MB\n",
        multipage ? "multipage" : "single", records, pages, prepare, exportTime,
        pages / qMax(exportTime, 1e-6), cpu, qlonglong(bytesBelow(dir.path())), filter.Files->Count(),
        afterData, afterPrepare, usage.ru_maxrss / 1024);
  }
  LibraryShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  QList<int> sizes = {10000, 100000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  for (bool multipage : {false, true})
    RunEachSize(sizes, [&](int records) { run(records, multipage, argv); });
  return 0;
}
