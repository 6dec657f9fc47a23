// Prepared pages at scale: N pages of one band with 30 memos go through the
// store with UseFileCache on (MaxMemSize 10 MB), then every 100th page is
// rebuilt. Prints pages per second and the peak resident memory of a fresh
// process per size, so that the sizes can be compared.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QGuiApplication>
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

using namespace velmora;

namespace {

void run(int pageCount, int argc, char** argv)
{
  // Qt reads this variable while the application object is constructed, so it has to be set first;
  // the offscreen platform lets the run work without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  vlxPreparedPagesStartup();
  {
    // The inner block destroys the report, and the page, band and memos it owns, before the object
    // model is shut down below.
    TvlxReport report;
    report.EngineOptions()->SetUseFileCache(true);
    auto* page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* band = new TvlxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 700, 900);
    std::vector<TvlxMemoView*> memos;
    for (int m = 0; m < 30; ++m) {
      auto* memo = new TvlxMemoView(band);
      memo->SetName(QStringLiteral("Memo%1").arg(m + 1));
      // Tops run from 0 to 870, so the last memo ends at 895, inside the band's height of 900.
      memo->SetBounds(10, m * 30, 300, 25);
      memos.push_back(memo);
    }
    auto* pages = dynamic_cast<TvlxPreviewPages*>(report.PreviewPages());
    QElapsedTimer timer;
    timer.start();
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    for (int p = 0; p < pageCount; ++p) {
      pages->AddPage(page);
      for (int m = 0; m < 30; ++m)
        memos[size_t(m)]->SetText(QStringLiteral("Customer %1, line %2").arg(p).arg(m));
      pages->AddObject(band);
    }
    pages->ResetLogicalPageNumber();
    pages->Finish();
    const double prepare = timer.elapsed() / 1000.0;
    timer.restart();
    int rebuilt = 0;
    // 1000 pages give 10 rebuilds (0, 100, up to 900), 10000 give 100; only non-null results count
    // towards the rate.
    for (int p = 0; p < pageCount; p += 100)
      rebuilt += pages->GetPage(p) ? 1 : 0;
    const double read = timer.elapsed() / 1000.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // elapsed() counts whole milliseconds and can be 0, hence the lower bound on each divisor.
    // Linux reports ru_maxrss in kilobytes, so 1024 turns it into MB.
    std::printf("%6d pages x 30 memos: %8.0f pages/s prepared, %6.0f pages/s rebuilt, peak RSS %ld MB\n",
                pageCount, pageCount / qMax(prepare, 1e-6), rebuilt / qMax(read, 1e-6),
                usage.ru_maxrss / 1024);
  }
  vlxObjectModelShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  for (int pageCount : {1000, 10000}) {
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      run(pageCount, argc, argv);
      // _exit does not flush stdio, so the child's result line would be lost without this when
      // stdout is a pipe or file.
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    // Waiting here keeps the sizes from running side by side and disturbing each other's timings.
    waitpid(child, &status, 0);
  }
  return 0;
}
