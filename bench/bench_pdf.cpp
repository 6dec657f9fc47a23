// The list report to PDF at scale: 10,000 and 100,000 records of an
// in-memory dataset (page header and footer, a group of 50 records with a
// total, five fields per row, a summary: about 2,000 pages for 100,000
// records), prepared by the engine with the file cache on and exported by the
// export driver into a PDF file. Prints the seconds of each step, pages per
// second, the file's bytes and the resident memory of a fresh process per
// size, so that the sizes can be compared (memory should stay flat apart from
// the dataset itself). A second argument keeps the PDF of that size under
// the given path, so that the output of two builds can be compared.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/ListReport.h"
#include "engine/vlxPreviewPages.h"
#include "export/pdf/vlxExportPDF.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

void run(int records, const QString& keep, int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  LibraryStartup();
  QTemporaryDir dir;
  {
    PreparedListReport list(records);
    TvlxReport& report = list.Report;
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = ProcessCpuSeconds();
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    TvlxPDFExport filter(nullptr);
    filter.SetFileName(path);
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    if (!report.Export(&filter)) std::printf("export FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double exportTime = timer.elapsed() / 1000.0;
    const double exportCpu = ProcessCpuSeconds() - cpuBefore;
    const int pages = report.PreviewPages()->Count();
    std::printf(
        "%7d records, %5d pages: prepare %6.2f s, export %6.2f s (%6.0f pages/s; CPU %6.2f s, %6.0f "
        "pages/s), "
        "data to PDF %6.2f s "
        "(process CPU %6.2f s), %9lld bytes, RSS with data %ld MB, after preparing %ld MB, peak %ld MB\n",
        records, pages, list.PrepareSeconds, exportTime, pages / qMax(exportTime, 1e-6), exportCpu,
        pages / qMax(exportCpu, 1e-6), list.PrepareSeconds + exportTime, ProcessCpuSeconds(),
        qlonglong(QFileInfo(path).size()), list.AfterDataMB, list.AfterPrepareMB, PeakResidentMB());
    if (!keep.isEmpty()) {
      QFile::remove(keep);
      QFile::copy(path, keep);
    }
  }
  LibraryShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  QList<int> sizes = {10000, 100000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  const QString keep = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  return RunEachSize(sizes, [&](int records) { run(records, keep, 1, argv); });
}
