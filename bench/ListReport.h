// The list report the report benchmarks measure: page header and footer, a
// group of 50 records with a SUM footer, one data band of five fields and a
// summary, over a dataset of N records; and the loop that runs
// each size in a fresh process, so that peak memory can be compared.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <cstdio>

#include "core/vlxBands.h"
#include "core/vlxDBDataset.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPreviewPages.h"
#include "platform/data/DBClient.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_languages.h"

namespace velmora::bench {

inline void LibraryStartup()
{
  zsRegisterStandardLanguages();
  zsInstallProgramBuilder();
  zsRegisterLibraryBindings();
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  vlxPreparedPagesStartup();
}

inline void LibraryShutdown()
{
  zsUnregisterLibraryBindings();
  vlxObjectModelShutdown();
}

inline void FillListData(TClientDataSet& data, int records)
{
  data.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
  data.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
  data.FieldDefs().Add(QStringLiteral("CITY"), ftString, 20);
  data.FieldDefs().Add(QStringLiteral("GRP"), ftInteger);
  data.FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
  data.CreateDataSet();
  for (int i = 0; i < records; ++i) {
    data.Append();
    data.FieldByName(QStringLiteral("ID"))->SetAsInteger(i + 1);
    data.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Customer %1").arg(i + 1));
    data.FieldByName(QStringLiteral("CITY"))->SetAsString(QStringLiteral("City %1").arg(i % 37));
    data.FieldByName(QStringLiteral("GRP"))->SetAsInteger(i / 50);
    data.FieldByName(QStringLiteral("AMOUNT"))->SetAsFloat((i % 1000) / 10.0);
    data.Post();
  }
  data.First();
}

inline TvlxMemoView* ListMemo(TvlxBand* band, const QString& name, const QString& text, Extended left,
                              Extended width)
{
  auto* m = new TvlxMemoView(band);
  m->SetName(name);
  m->SetBounds(left, 1, width, 18);
  m->SetText(text);
  return m;
}

template <class B>
B* ListBand(TvlxReportPage* page, const QString& name, Extended top, Extended height)
{
  auto* b = new B(page);
  b->SetName(name);
  b->SetTop(top);
  b->SetHeight(height);
  return b;
}

// The list page over the report's dataset "Data", with the file cache on.
inline void BuildListPage(TvlxReport& report)
{
  report.EngineOptions()->SetUseFileCache(true);
  report.EngineOptions()->SetDestroyForms(false);
  auto* page = new TvlxReportPage(&report);
  page->SetName(QStringLiteral("Page1"));
  page->SetLeftMargin(10);
  page->SetRightMargin(10);
  page->SetTopMargin(10);
  page->SetBottomMargin(10);
  auto* header = ListBand<TvlxPageHeader>(page, QStringLiteral("PageHeader1"), 0, 30);
  ListMemo(header, QStringLiteral("Memo1"), QStringLiteral("Customers"), 0, 300);
  auto* group = ListBand<TvlxGroupHeader>(page, QStringLiteral("GroupHeader1"), 60, 20);
  group->SetCondition(QStringLiteral("<Data.\"GRP\">"));
  ListMemo(group, QStringLiteral("Memo2"), QStringLiteral("Group [Data.\"GRP\"]"), 0, 200);
  auto* master = ListBand<TvlxMasterData>(page, QStringLiteral("MasterData1"), 100, 20);
  master->SetDataSetName(QStringLiteral("Data"));
  const char* fields[] = {"ID", "NAME", "CITY", "GRP", "AMOUNT"};
  for (int f = 0; f < 5; ++f)
    ListMemo(master, QStringLiteral("Field%1").arg(f + 1),
             QStringLiteral("[Data.\"%1\"]").arg(QLatin1String(fields[f])), f * 140, 135);
  auto* groupFooter = ListBand<TvlxGroupFooter>(page, QStringLiteral("GroupFooter1"), 140, 20);
  ListMemo(groupFooter, QStringLiteral("Memo3"), QStringLiteral("Total [SUM(<Data.\"AMOUNT\">)]"), 0, 300);
  auto* summary = ListBand<TvlxReportSummary>(page, QStringLiteral("ReportSummary1"), 180, 20);
  ListMemo(summary, QStringLiteral("Memo4"), QStringLiteral("End of report"), 0, 300);
  auto* footer = ListBand<TvlxPageFooter>(page, QStringLiteral("PageFooter1"), 220, 20);
  ListMemo(footer, QStringLiteral("Memo5"), QStringLiteral("Page [Page#]"), 0, 300);
}

// The report over `data` (as "Data").
inline void BuildListReport(TvlxReport& report, TClientDataSet& data)
{
  auto* ds = new TvlxDBDataset(&report);
  ds->SetName(QStringLiteral("DataSet1"));
  ds->SetUserName(QStringLiteral("Data"));
  ds->SetDataSet(&data);
  report.DataSets()->Add(ds);
  BuildListPage(report);
}

// The resident memory of this process in MB; -1 when unknown.
inline long ResidentMB()
{
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
  return -1;
}

// The CPU seconds of this process so far, user and system: a busy machine
// stretches the wall time, not these.
inline double ProcessCpuSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// The peak resident memory of this process in MB.
inline long PeakResidentMB()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// The list report over `records` records, prepared: the seconds preparing
// took and the resident memory with the data and after preparing.
struct PreparedListReport {
  TClientDataSet Data;
  TvlxReport Report;
  long AfterDataMB = 0;
  long AfterPrepareMB = 0;
  double PrepareSeconds = 0;

  explicit PreparedListReport(int records)
  {
    FillListData(Data, records);
    AfterDataMB = ResidentMB();
    Report.SetShowProgress(false);
    BuildListReport(Report, Data);
    QElapsedTimer timer;
    timer.start();
    if (!Report.PrepareReport()) std::printf("prepare FAILED: %s\n", qPrintable(Report.Errors()->Text()));
    PrepareSeconds = timer.elapsed() / 1000.0;
    AfterPrepareMB = ResidentMB();
  }
};

// Prepares the report and prints the figures of one size: pages, `unit`
// (records, rows) per second and the peak resident memory.
inline void PrepareAndMeasure(TvlxReport& report, int count, const char* unit)
{
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const double cpuBefore = ProcessCpuSeconds();
  QElapsedTimer timer;
  timer.start();
  const bool ok = report.PrepareReport();
  const double seconds = timer.elapsed() / 1000.0;
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The rate by process CPU time as well: on a loaded machine it is the
  // figure that compares.
  std::printf(
      "%8d %s: %s, %6d pages, %8.0f %s/s (%8.0f by CPU time), peak RSS %ld MB (%ld MB before preparing)\n",
      count, unit, ok ? "prepared" : "FAILED", report.PreviewPages()->Count(), count / qMax(seconds, 1e-6),
      unit, count / qMax(cpu, 1e-6), usage.ru_maxrss / 1024, before.ru_maxrss / 1024);
  if (!ok) std::printf("%s\n", qPrintable(report.Errors()->Text()));
}

// Runs run(records) for each size in a child process of its own.
template <class F>
int RunEachSize(const QList<int>& sizes, F run)
{
  for (int records : sizes) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      run(records);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  return 0;
}

}  // namespace velmora::bench
