// Barcodes to PDF at scale: the list report of bench_pdf with a Code 128
// barcode of each record's name under its fields, over 1,000, 10,000 and
// 20,000 records of an in-memory dataset, prepared by the engine and
// exported into a PDF file. Prints the seconds of each step and the microseconds per
// record, which stay flat when preparing and exporting are linear in the
// number of records. Each size runs in a fresh process.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/ListReport.h"
#include "engine/vlxPreviewPages.h"
#include "export/pdf/vlxExportPDF.h"
#include "objects/barcode/vlxBarcode.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

void run(int records, int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  LibraryStartup();
  vlxBarcodeStartup();
  QTemporaryDir dir;
  {
    TClientDataSet data;
    FillListData(data, records);

    TvlxReport report;
    report.SetShowProgress(false);
    BuildListReport(report, data);
    auto* master = static_cast<TvlxBand*>(report.FindObject(QStringLiteral("MasterData1")));
    master->SetHeight(60);
    auto* barcode = new TvlxBarCodeView(master);
    barcode->SetName(QStringLiteral("Code"));
    barcode->SetBarType(bcCode128B);
    barcode->SetBounds(140, 22, 100, 36);
    barcode->SetDataSetName(QStringLiteral("Data"));
    barcode->SetDataField(QStringLiteral("NAME"));

    QElapsedTimer timer;
    timer.start();
    if (!report.PrepareReport()) std::printf("prepare FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double prepare = timer.elapsed() / 1000.0;

    timer.restart();
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    TvlxPDFExport filter(nullptr);
    filter.SetFileName(path);
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    if (!report.Export(&filter)) std::printf("export FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double exportTime = timer.elapsed() / 1000.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
    std::printf(
        "%7d records, %5d pages: prepare %6.2f s (%5.0f us/record), export %6.2f s (%5.0f us/record), "
        "process CPU %6.2f s, %9lld bytes, peak %ld MB\n",
        records, report.PreviewPages()->Count(), prepare, prepare * 1e6 / records, exportTime,
        exportTime * 1e6 / records, cpu, qlonglong(QFileInfo(path).size()), usage.ru_maxrss / 1024);
  }
  vlxBarcodeShutdown();
  LibraryShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  QList<int> sizes = {1000, 10000, 20000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  return RunEachSize(sizes, [&](int records) { run(records, 1, argv); });
}
