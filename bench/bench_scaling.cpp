// Scaling series of the paths that must stay linear in their input:
//   cross    a cross-tab over N records of N different row values (five
//            columns), prepared;
//   emf      a chart whose title is one line of N characters, exported as
//            an EMF picture;
//   richword a rich text of one word of N characters, stretched to its
//            height, prepared and exported to PDF;
//   ole      an OLE object holding N bytes (in MB), prepared (its bytes
//            copied onto the prepared page and kept there).
// Each size runs in a fresh process and prints the process CPU seconds of
// the measured step (a loaded machine stretches wall time, not these) and,
// from the second size on, the ratio to the size before it: linear growth
// doubles the time when the size doubles (the goal: at most 3 times).
//
// bench_scaling                   every series at its default sizes
// bench_scaling SERIES [N...]     one series at the given sizes
// Under valgrind --tool=callgrind --instr-atstart=no only the measured step
// is counted, so instruction counts compare sizes exactly:
//   valgrind --tool=callgrind --instr-atstart=no bench_scaling emf 25000
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VELMORA_MEASURE_START() CALLGRIND_START_INSTRUMENTATION
#define VELMORA_MEASURE_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define VELMORA_MEASURE_START()
#define VELMORA_MEASURE_STOP()
#endif

#include "bench/CrossReport.h"
#include "export/image/vlxExportImage.h"
#include "export/pdf/vlxExportPDF.h"
#include "objects/chart/vlxChart.h"
#include "objects/chart/vlxChartModel.h"
#include "objects/ole/vlxOLE.h"
#include "objects/rich/RxRichEd.h"
#include "objects/rich/vlxRich.h"

using namespace velmora;
using namespace velmora::bench;

namespace {

// The CPU seconds of Step, counted by callgrind when it runs under it.
template <class F>
double MeasureCpu(F&& Step)
{
  const double before = ProcessCpuSeconds();
  VELMORA_MEASURE_START();
  Step();
  VELMORA_MEASURE_STOP();
  return ProcessCpuSeconds() - before;
}

void Export(TvlxReport& Report, TvlxCustomExportFilter& Filter, const QString& Path)
{
  Filter.SetFileName(Path);
  Filter.SetShowDialog(false);
  Filter.SetShowProgress(false);
  if (!Report.Export(&Filter)) std::printf("export FAILED: %s\n", qPrintable(Report.Errors()->Text()));
}

double Cross(int Rows, const QTemporaryDir&)
{
  TClientDataSet data;
  FillCrossData(data, Rows, Rows, 5);
  TvlxReport report;
  BuildCrossReport(report, data);
  bool ok = false;
  const double cpu = MeasureCpu([&] { ok = report.PrepareReport(); });
  if (!ok) std::printf("prepare FAILED: %s\n", qPrintable(report.Errors()->Text()));
  return cpu;
}

double Emf(int Characters, const QTemporaryDir& Dir)
{
  TvlxReport report;
  report.SetShowProgress(false);
  auto* chart = new TvlxChartView(SummaryBand(report, 300));
  chart->SetName(QStringLiteral("Chart1"));
  chart->SetBounds(0, 0, 600, 300);
  QString title;
  title.reserve(Characters);
  for (int i = 0; i < Characters; ++i)
    title += QChar(u'a' + i % 26);
  TStringList text;
  text.Add(title);
  chart->Chart()->Title()->SetText(&text);
  if (!report.PrepareReport()) std::printf("prepare FAILED: %s\n", qPrintable(report.Errors()->Text()));
  TvlxEMFExport filter(nullptr);
  return MeasureCpu([&] { Export(report, filter, Dir.filePath(QStringLiteral("title.emf"))); });
}

double RichWord(int Characters, const QTemporaryDir& Dir)
{
  TvlxReport report;
  report.SetShowProgress(false);
  auto* rich = new TvlxRichView(SummaryBand(report, 40));
  rich->SetName(QStringLiteral("Rich1"));
  rich->SetBounds(0, 0, 300, 40);
  rich->SetStretchMode(smMaxHeight);
  const QByteArray rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + QByteArray(Characters, 'x') + "}";
  TMemoryStream stream;
  stream.WriteBytes(rtf);
  stream.SetPosition(0);
  rich->RichEdit()->Lines()->LoadFromStream(stream);
  TvlxPDFExport filter(nullptr);
  bool ok = false;
  const double cpu = MeasureCpu([&] {
    ok = report.PrepareReport();
    if (ok) Export(report, filter, Dir.filePath(QStringLiteral("word.pdf")));
  });
  if (!ok) std::printf("prepare FAILED: %s\n", qPrintable(report.Errors()->Text()));
  return cpu;
}

double Ole(int Megabytes, const QTemporaryDir&)
{
  TvlxReport report;
  report.SetShowProgress(false);
  auto* ole = new TvlxOLEView(SummaryBand(report, 40));
  ole->SetName(QStringLiteral("Ole1"));
  ole->SetBounds(0, 0, 100, 40);
  QByteArray bytes(qsizetype(Megabytes) << 20, '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i)
    bytes[i] = char(i * 7 + i / 251);
  TBytesStream document(bytes);
  ole->OleContainer()->LoadFromStream(document);
  bool ok = false;
  const double cpu = MeasureCpu([&] { ok = report.PrepareReport(); });
  if (!ok) std::printf("prepare FAILED: %s\n", qPrintable(report.Errors()->Text()));
  return cpu;
}

struct TSeries {
  std::function<double(int, const QTemporaryDir&)> Run;
  QList<int> Sizes;
  const char* Unit;
};

const std::map<std::string, TSeries>& AllSeries()
{
  static const std::map<std::string, TSeries> series{
      {"cross", {Cross, {6000, 12000, 24000}, "row values"}},
      {"emf", {Emf, {25000, 50000, 100000}, "characters"}},
      {"richword", {RichWord, {25000, 50000, 100000, 200000}, "characters"}},
      {"ole", {Ole, {5, 10, 20}, "MB"}},
  };
  return series;
}

// Measures one size in this process; returns the CPU seconds.
double RunOne(const TSeries& Series, int Size, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  QApplication app(argc, argv);
  LibraryStartup();
  vlxCrossStartup();
  vlxChartStartup();
  vlxRichStartup();
  vlxOLEStartup();
  double cpu = 0;
  {
    QTemporaryDir dir;
    cpu = Series.Run(Size, dir);
  }
  vlxOLEShutdown();
  vlxRichShutdown();
  vlxChartShutdown();
  vlxCrossShutdown();
  LibraryShutdown();
  return cpu;
}

// Each size in a child process of its own, which hands its seconds back
// through a pipe for the ratio to the size before.
void RunSeries(const std::string& Name, const TSeries& Series, const QList<int>& Sizes, char** argv)
{
  double previous = 0;
  for (int size : Sizes) {
    std::fflush(stdout);
    int channel[2];
    if (pipe(channel) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
      close(channel[0]);
      const double cpu = RunOne(Series, size, argv);
      const long peak = PeakResidentMB();
      std::printf("%-8s %7d %s: %8.3f s CPU, peak RSS %ld MB", Name.c_str(), size, Series.Unit, cpu, peak);
      std::fflush(stdout);
      (void)!write(channel[1], &cpu, sizeof cpu);
      _exit(0);
    }
    close(channel[1]);
    double cpu = 0;
    const bool got = read(channel[0], &cpu, sizeof cpu) == sizeof cpu;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got && previous > 0) std::printf(", %.2f times the size before", cpu / previous);
    std::printf("%s\n", got ? "" : "FAILED");
    previous = got ? cpu : 0;
  }
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1) {
    const auto found = AllSeries().find(argv[1]);
    if (found == AllSeries().end()) {
      std::fprintf(stderr, "usage: bench_scaling [cross|emf|richword|ole [N...]]\n");
      return 2;
    }
    QList<int> sizes;
    for (int i = 2; i < argc; ++i)
      sizes << std::atoi(argv[i]);
    RunSeries(found->first, found->second, sizes.isEmpty() ? found->second.Sizes : sizes, argv);
    return 0;
  }
  for (const auto& [name, series] : AllSeries())
    RunSeries(name, series, series.Sizes, argv);
  return 0;
}
