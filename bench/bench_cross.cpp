// A cross-tab of 1,000 rows by 50 columns over 10,000 and 100,000 records
// of an in-memory dataset (row ROW, column COL, cell AMOUNT), prepared by
// the engine and exported into a PDF file. Filling is linear in the
// records; the table and its memory follow the cells kept (the same 1,000
// x 50 at both sizes), not the records. Prints the process CPU seconds of
// preparing and exporting, the resident memory with the data loaded and
// the peak. Each size runs in a fresh process.
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/CrossReport.h"
#include "export/pdf/vlxExportPDF.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

constexpr int Rows = 1000;
constexpr int Columns = 50;

void run(int records, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  QApplication app(argc, argv);
  LibraryStartup();
  vlxCrossStartup();
  QTemporaryDir dir;
  {
    TClientDataSet data;
    FillCrossData(data, records, Rows, Columns);
    const long dataMB = ResidentMB();

    TvlxReport report;
    BuildCrossReport(report, data);

    const double cpu0 = ProcessCpuSeconds();
    if (!report.PrepareReport()) std::printf("prepare FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double prepare = ProcessCpuSeconds() - cpu0;
    const QString path = dir.filePath(QStringLiteral("cross.pdf"));
    TvlxPDFExport filter(nullptr);
    filter.SetFileName(path);
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    const double cpu1 = ProcessCpuSeconds();
    if (!report.Export(&filter)) std::printf("export FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double exportCpu = ProcessCpuSeconds() - cpu1;
    std::printf(
        "%7d records, %dx%d table, %4d pages: prepare %6.2f s CPU (%5.1f us/record), export %6.2f s CPU, "
        "%9lld bytes, RSS with data %ld MB, peak %ld MB\n",
        records, Rows, Columns, report.PreviewPages()->Count(), prepare, prepare * 1e6 / records, exportCpu,
        qlonglong(QFileInfo(path).size()), dataMB, PeakResidentMB());
  }
  vlxCrossShutdown();
  LibraryShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  QList<int> sizes = {10000, 100000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  return RunEachSize(sizes, [&](int records) { run(records, argv); });
}
