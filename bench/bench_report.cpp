// Report preparation at scale: a list report (page header and footer, one
// data band of five fields, a group with a SUM footer, a summary) over an
// in-memory dataset of N records, prepared into pages with UseFileCache on.
// Prints records per second and the peak resident memory of a fresh process
// per size, so that the sizes can be compared.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QGuiApplication>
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
#include "platform/data/DBClient.h"
#include "script/zs_bindings.h"
#include "script/zs_builder.h"
#include "script/zs_languages.h"

using namespace velmora;

namespace {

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
  QGuiApplication app(argc, argv);
  zsRegisterStandardLanguages();
  zsInstallProgramBuilder();
  zsRegisterLibraryBindings();
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  vlxPreparedPagesStartup();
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

    TvlxReport report;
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

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    const bool ok = report.PrepareReport();
    const double seconds = timer.elapsed() / 1000.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%7d records: %s, %5d pages, %8.0f records/s, peak RSS %ld MB (%ld MB before preparing)\n",
                records, ok ? "prepared" : "FAILED", report.PreviewPages()->Count(),
                records / qMax(seconds, 1e-6), usage.ru_maxrss / 1024, before.ru_maxrss / 1024);
    if (!ok) std::printf("%s\n", qPrintable(report.Errors()->Text()));
  }
  zsUnregisterLibraryBindings();
  vlxObjectModelShutdown();
}

}  // namespace

int main(int argc, char** argv)
{
  for (int records : {10000, 100000}) {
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
