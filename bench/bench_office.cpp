// The list report to the office formats at scale: 10,000 and 100,000
// records of an in-memory dataset (about 2,000 pages for 100,000 records),
// prepared by the engine with the file cache on and exported by the export
// driver as an OpenDocument spreadsheet and as an Excel XML workbook.
// Prints the seconds of each step, pages per second, the process CPU time,
// the bytes written and the resident memory of a fresh process per size and
// format, so that sizes can be compared: time should grow with the pages
// and memory stay flat apart from the dataset itself.
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/ListReport.h"
#include "engine/vlxPreviewPages.h"
#include "export/office/vlxExportODF.h"
#include "export/office/vlxExportXML.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

enum class TFormat { ODS, XML };

void run(int records, TFormat format, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  QApplication app(argc, argv);
  LibraryStartup();
  QTemporaryDir dir;
  {
    PreparedListReport list(records);
    TvlxReport& report = list.Report;
    std::unique_ptr<TvlxCustomExportFilter> filter;
    if (format == TFormat::ODS)
      filter = std::make_unique<TvlxODSExport>(nullptr);
    else
      filter = std::make_unique<TvlxXMLExport>(nullptr);
    const QString file = dir.filePath(format == TFormat::ODS ? "bench.ods" : "bench.xls");
    filter->SetFileName(file);
    filter->SetShowDialog(false);
    filter->SetShowProgress(false);
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    if (!report.Export(filter.get())) std::printf("export FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double exportTime = timer.elapsed() / 1000.0;
    const double exportCpu = ProcessCpuSeconds() - cpuBefore;
    const int pages = report.PreviewPages()->Count();
    std::printf(
        "%-4s %7d records, %5d pages: prepare %6.2f s, export %6.2f s wall, %6.2f s CPU (%6.0f pages/CPU s), "
        "%10lld bytes, RSS with data %ld MB, after preparing %ld MB, peak %ld MB\n",
        format == TFormat::ODS ? "ods" : "xml", records, pages, list.PrepareSeconds, exportTime, exportCpu,
        pages / qMax(exportCpu, 1e-6), qlonglong(QFileInfo(file).size()), list.AfterDataMB,
        list.AfterPrepareMB, PeakResidentMB());
    std::fflush(stdout);
  }
  LibraryShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  QList<int> sizes = {10000, 100000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  int result = 0;
  for (TFormat format : {TFormat::ODS, TFormat::XML})
    result |= RunEachSize(sizes, [&](int records) { run(records, format, argv); });
  return result;
}
