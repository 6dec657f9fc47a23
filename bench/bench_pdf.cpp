// A list report to PDF at scale: 10,000 and 100,000 records, 50 rows of
// four memos per page (about 2,000 pages for 100,000 records), prepared
// into the page store with the file cache on and exported to a PDF file by
// the prepared pages' export driver.
// Prints the seconds of each step, pages per second, the file's bytes and
// the peak resident memory of a fresh process per size, so that the sizes
// can be compared (memory should stay flat).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPreviewPages.h"
#include "export/pdf/vlxExportPDF.h"
#include "export/pdf/vlxPDFFont.h"

using namespace velmora;

namespace {

constexpr int kRowsPerPage = 50;

// The current resident memory in MB.
long residentMB()
{
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
  return -1;
}

void run(int records, int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  vlxPreparedPagesStartup();
  QTemporaryDir dir;
  {
    TvlxReport report;
    report.EngineOptions()->SetUseFileCache(true);
    auto* page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* title = new TvlxPageHeader(page);
    title->SetName(QStringLiteral("PageHeader1"));
    title->SetBounds(0, 0, 700, 30);
    auto* heading = new TvlxMemoView(title);
    heading->SetName(QStringLiteral("Heading"));
    heading->SetBounds(0, 0, 700, 24);
    heading->Font()->SetStyle(TFontStyles{fsBold});
    heading->Font()->SetSize(14);
    auto* band = new TvlxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 40, 700, 18);
    const int widths[] = {80, 320, 120, 120};
    std::vector<TvlxMemoView*> memos;
    int x = 0;
    for (int m = 0; m < 4; ++m) {
      auto* memo = new TvlxMemoView(band);
      memo->SetName(QStringLiteral("Memo%1").arg(m + 1));
      memo->SetBounds(x, 0, widths[m], 18);
      memo->Frame()->SetTyp(TvlxFrameTypes{ftBottom});
      if (m >= 2) memo->SetHAlign(haRight);
      x += widths[m];
      memos.push_back(memo);
    }
    auto* pages = dynamic_cast<TvlxPreviewPages*>(report.PreviewPages());
    QElapsedTimer timer;
    timer.start();
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    int pageCount = 0;
    for (int r = 0; r < records; ++r) {
      const int row = r % kRowsPerPage;
      if (row == 0) {
        pages->AddPage(page);
        ++pageCount;
        heading->SetText(QStringLiteral("Customers, page %1").arg(pageCount));
        pages->AddObject(title);
      }
      band->SetTop(40 + row * 20);
      memos[0]->SetText(QString::number(r + 1));
      memos[1]->SetText(QStringLiteral("Customer %1 of the list").arg(r + 1));
      memos[2]->SetText(QString::number((r * 37) % 10000 / 100.0, 'f', 2));
      memos[3]->SetText(QStringLiteral("2026-%1-%2").arg(r % 12 + 1).arg(r % 28 + 1));
      pages->AddObject(band);
    }
    pages->ResetLogicalPageNumber();
    pages->Finish();
    const double prepare = timer.elapsed() / 1000.0;
    const long afterPrepare = residentMB();

    timer.restart();
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    TvlxPDFExport filter(nullptr);
    filter.Report = &report;
    filter.SetFileName(path);
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    if (!report.Export(&filter)) std::printf("export FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double exportTime = timer.elapsed() / 1000.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // CPU time beside the wall time: a busy machine stretches the latter.
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
    std::printf(
        "%7d records, %5d pages: prepare %6.2f s, export %6.2f s (%6.0f pages/s), total %6.2f s "
        "(process CPU %6.2f s), %9lld bytes, RSS after preparing %ld MB, peak RSS %ld MB\n",
        records, pages->Count(), prepare, exportTime, pages->Count() / qMax(exportTime, 1e-6),
        prepare + exportTime, cpu, qlonglong(QFileInfo(path).size()), afterPrepare, usage.ru_maxrss / 1024);
  }
  vlxObjectModelShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  QList<int> sizes = {10000, 100000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  for (int records : sizes) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      run(records, argc, argv);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  return 0;
}
