// The list report to PDF at scale: 10,000 and 100,000 records of an
// in-memory dataset (page header and footer, a group of 50 records with a
// total, five fields per row, a summary: about 2,000 pages for 100,000
// records), prepared by the engine with the file cache on and exported by the
// export driver into a PDF file. Prints the seconds of each step, pages per
// second, the file's bytes and the resident memory of a fresh process per
// size, so that the sizes can be compared (memory should stay flat apart from
// the dataset itself).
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
#include "core/vlxDBDataset.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPreviewPages.h"
#include "export/pdf/vlxExportPDF.h"
#include "export/pdf/vlxPDFFont.h"
#include "platform/data/DBClient.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_languages.h"

using namespace velmora;

namespace {

// The current resident memory in MB.
long residentMB()
{
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
  return -1;
}

TvlxMemoView* memo(TvlxBand* band, const QString& name, const QString& text, Extended left, Extended width)
{
  auto* m = new TvlxMemoView(band);
  m->SetName(name);
  m->SetBounds(left, 1, width, 18);
  m->SetText(text);
  return m;
}

template <class B>
B* band(TvlxReportPage* page, const QString& name, Extended top, Extended height)
{
  auto* b = new B(page);
  b->SetName(name);
  b->SetTop(top);
  b->SetHeight(height);
  return b;
}

void run(int records, int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  zsRegisterStandardLanguages();
  zsInstallProgramBuilder();
  zsRegisterLibraryBindings();
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  vlxPreparedPagesStartup();
  QTemporaryDir dir;
  {
    TClientDataSet data;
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
    const long afterData = residentMB();

    // The list report: page header and footer, a group with a total, one
    // data band of five fields, a summary.
    TvlxReport report;
    report.SetShowProgress(false);
    report.EngineOptions()->SetUseFileCache(true);
    report.EngineOptions()->SetDestroyForms(false);
    auto* ds = new TvlxDBDataset(&report);
    ds->SetName(QStringLiteral("DataSet1"));
    ds->SetUserName(QStringLiteral("Data"));
    ds->SetDataSet(&data);
    report.DataSets()->Add(ds);
    auto* page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetLeftMargin(10);
    page->SetRightMargin(10);
    page->SetTopMargin(10);
    page->SetBottomMargin(10);
    auto* header = band<TvlxPageHeader>(page, QStringLiteral("PageHeader1"), 0, 30);
    memo(header, QStringLiteral("Memo1"), QStringLiteral("Customers"), 0, 300);
    auto* group = band<TvlxGroupHeader>(page, QStringLiteral("GroupHeader1"), 60, 20);
    group->SetCondition(QStringLiteral("<Data.\"GRP\">"));
    memo(group, QStringLiteral("Memo2"), QStringLiteral("Group [Data.\"GRP\"]"), 0, 200);
    auto* master = band<TvlxMasterData>(page, QStringLiteral("MasterData1"), 100, 20);
    master->SetDataSetName(QStringLiteral("Data"));
    const char* fields[] = {"ID", "NAME", "CITY", "GRP", "AMOUNT"};
    for (int f = 0; f < 5; ++f)
      memo(master, QStringLiteral("Field%1").arg(f + 1),
           QStringLiteral("[Data.\"%1\"]").arg(QLatin1String(fields[f])), f * 140, 135);
    auto* groupFooter = band<TvlxGroupFooter>(page, QStringLiteral("GroupFooter1"), 140, 20);
    memo(groupFooter, QStringLiteral("Memo3"), QStringLiteral("Total [SUM(<Data.\"AMOUNT\">)]"), 0, 300);
    auto* summary = band<TvlxReportSummary>(page, QStringLiteral("ReportSummary1"), 180, 20);
    memo(summary, QStringLiteral("Memo4"), QStringLiteral("End of report"), 0, 300);
    auto* footer = band<TvlxPageFooter>(page, QStringLiteral("PageFooter1"), 220, 20);
    memo(footer, QStringLiteral("Memo5"), QStringLiteral("Page [Page#]"), 0, 300);

    QElapsedTimer timer;
    timer.start();
    if (!report.PrepareReport()) std::printf("prepare FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double prepare = timer.elapsed() / 1000.0;
    const long afterPrepare = residentMB();

    timer.restart();
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    TvlxPDFExport filter(nullptr);
    filter.SetFileName(path);
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    if (!report.Export(&filter)) std::printf("export FAILED: %s\n", qPrintable(report.Errors()->Text()));
    const double exportTime = timer.elapsed() / 1000.0;
    const int pages = report.PreviewPages()->Count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // CPU time beside the wall time: a busy machine stretches the latter.
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
    std::printf(
        "%7d records, %5d pages: prepare %6.2f s, export %6.2f s (%6.0f pages/s), data to PDF %6.2f s "
        "(process CPU %6.2f s), %9lld bytes, RSS with data %ld MB, after preparing %ld MB, peak %ld MB\n",
        records, pages, prepare, exportTime, pages / qMax(exportTime, 1e-6), prepare + exportTime, cpu,
        qlonglong(QFileInfo(path).size()), afterData, afterPrepare, usage.ru_maxrss / 1024);
  }
  zsUnregisterLibraryBindings();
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
