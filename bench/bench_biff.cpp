// The list report to a native workbook: 100,000 records of an in-memory
// dataset (about 2,000 pages) prepared once, then exported by the export
// driver with ParallelPages 1, 2, 4 and 8 (one sheet per page), each export
// in a fresh process. Prints the seconds of each export, the speed-up
// against one worker, the file's bytes and the peak resident memory, so that
// the scaling with workers and the memory can be compared. A first argument
// sets the record count; further arguments the worker counts. The worker
// counts are run in turn BENCH_BIFF_RUNS times (3 unless set), and the
// speed-ups are given from the best and the median seconds of each count,
// which a machine shared with other work disturbs least. A file name in
// BENCH_BIFF_KEEP keeps the last export's workbook there.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/ListReport.h"
#include "engine/vlxPreviewPages.h"
#include "export/biff/vlxExportBIFF.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

// One export with `workers` threads; its seconds (written to `out`).
void run(int records, int workers, int argc, char** argv, FILE* out)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  LibraryStartup();
  QTemporaryDir dir;
  {
    TClientDataSet data;
    FillListData(data, records);
    TvlxReport report;
    report.SetShowProgress(false);
    BuildListReport(report, data);
    if (!report.PrepareReport()) std::printf("prepare FAILED: %s\n", qPrintable(report.Errors()->Text()));

    const QString path = dir.filePath(QStringLiteral("bench.xls"));
    TvlxBIFFExport filter(nullptr);
    filter.SetFileName(path);
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    filter.SetParallelPages(workers);
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    if (!report.Export(&filter)) std::printf("export FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double seconds = timer.elapsed() / 1000.0;
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "%7d records, %5d pages, %2d workers: export %7.2f s (%6.0f pages/s, CPU %7.2f s), %10lld bytes, "
        "peak RSS %ld MB\n",
        records, report.PreviewPages()->Count(), workers, seconds,
        report.PreviewPages()->Count() / qMax(seconds, 1e-6), cpu, qlonglong(QFileInfo(path).size()),
        usage.ru_maxrss / 1024);
    std::fprintf(out, "%f\n", seconds);
    const QString keep = qEnvironmentVariable("BENCH_BIFF_KEEP");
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
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  QList<int> workers = {1, 2, 4, 8};
  if (argc > 2) {
    workers.clear();
    for (int i = 2; i < argc; ++i)
      workers << std::atoi(argv[i]);
  }
  const int runs =
      qEnvironmentVariableIsSet("BENCH_BIFF_RUNS") ? qEnvironmentVariableIntValue("BENCH_BIFF_RUNS") : 3;
  // Each export in a child process of its own; the seconds come back
  // through a pipe so the speed-up can be printed.
  std::vector<std::vector<double>> seconds(size_t(workers.size()));
  for (int r = 0; r < std::max(1, runs); ++r)
    for (int w = 0; w < workers.size(); ++w) {
      int fds[2];
      if (pipe(fds) != 0) return 1;
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        close(fds[0]);
        FILE* out = fdopen(fds[1], "w");
        run(records, workers[w], 1, argv, out);
        std::fclose(out);
        std::fflush(stdout);
        _exit(0);
      }
      close(fds[1]);
      FILE* in = fdopen(fds[0], "r");
      double value = 0;
      if (std::fscanf(in, "%lf", &value) != 1) value = 0;
      std::fclose(in);
      int status = 0;
      waitpid(child, &status, 0);
      if (value > 0) seconds[size_t(w)].push_back(value);
    }
  auto best = [](std::vector<double> v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); };
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  const double best0 = best(seconds[0]);
  const double median0 = median(seconds[0]);
  for (int w = 0; w < workers.size(); ++w) {
    const double b = best(seconds[size_t(w)]);
    const double m = median(seconds[size_t(w)]);
    if (b > 0 && m > 0)
      std::printf(
          "%2d workers: best %.2f s, median %.2f s; speed-up against %d: %.2f (best), %.2f (median)\n",
          workers[w], b, m, workers[0], best0 / b, median0 / m);
  }
  return 0;
}
