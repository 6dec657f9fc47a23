// A prepared report exported to a workbook by one, two and four workers that
// rebuild the pages from the report's store themselves: the workbook stream
// equals the serial one byte for byte, and a stop in the middle ends the
// export with the pages so far. The ThreadSanitizer build runs this test too.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "BiffTestSupport.h"
#include "bench/ListReport.h"
#include "export/biff/vlxExportBIFF.h"
#include "support/LibraryRun.h"
#include "support/SolidPicture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The benchmarks' list report over Records records, its pages moved out to
// the file cache as preparing goes on; the summary (last page) shows a
// picture, which only the export thread adds to a matrix. The page header
// shows the page total.
struct TPreparedList {
  explicit TPreparedList(int Records)
  {
    bench::FillListData(Data, Records);
    Report.SetShowProgress(false);
    Report.EngineOptions()->SetNewSilentMode(simSilent);
    bench::BuildListReport(Report, Data);
    Report.EngineOptions()->SetMaxMemSize(1);
    auto* header = dynamic_cast<TvlxBand*>(Report.FindObject(QStringLiteral("PageHeader1")));
    bench::ListMemo(header, QStringLiteral("Total"), QStringLiteral("of [TOTALPAGES#]"), 320, 200);
    auto* summary = dynamic_cast<TvlxBand*>(Report.FindObject(QStringLiteral("ReportSummary1")));
    addSolidPicture(summary, QStringLiteral("Logo"), 400, 0, 40, 18, QColor(0, 0, 200));
    Prepared = Report.PrepareReport();
  }

  bool Export(TvlxBIFFExport& Filter, const QString& Name)
  {
    Filter.SetFileName(Dir.filePath(Name));
    Filter.SetShowDialog(false);
    Filter.SetShowProgress(false);
    return Report.Export(&Filter);
  }
  QString Path(const QString& Name) const { return Dir.filePath(Name); }
  int Pages() { return Report.PreviewPages()->Count(); }

  LibraryRun Run;
  TClientDataSet Data;
  TvlxReport Report;
  bool Prepared = false;
  QTemporaryDir Dir;
};

}  // namespace

// The workbooks are read only once every export ran: under ThreadSanitizer a
// child process started between two exports (the reader) leaves the
// sanitizer's record of the next pool's locks confused.
TEST(BiffPreparedParallel, WorkersRebuildThePagesAndWriteTheSerialWorkbook)
{
  TPreparedList list(3000);
  ASSERT_TRUE(list.Prepared) << list.Report.Errors()->Text().toStdString();
  const int pages = list.Pages();
  ASSERT_GE(pages, 55);
  // The workers go first: nothing was rebuilt before them.
  TvlxBIFFExport parallel(nullptr);
  parallel.SetParallelPages(4);
  ASSERT_TRUE(list.Export(parallel, "parallel.xls")) << list.Report.Errors()->Text().toStdString();
  // Every page but the one with the picture was done by a worker alone.
  EXPECT_EQ(parallel.PagesFilledByWorkers(), pages - 1);
  EXPECT_TRUE(list.Report.Errors()->Text().isEmpty()) << list.Report.Errors()->Text().toStdString();
  // Stopped once page 20 is handed on: the pages so far are written.
  TStoppingExport stopped(20, false);
  stopped.SetParallelPages(4);
  EXPECT_TRUE(list.Export(stopped, "stopped.xls"));
  EXPECT_EQ(stopped.PagesFilledByWorkers(), 21);
  TvlxBIFFExport serial(nullptr);
  ASSERT_TRUE(list.Export(serial, "serial.xls"));
  // One and two workers too: each page's strings and formats join the
  // workbook in page order, whichever worker converted it.
  for (int workers : {1, 2}) {
    TvlxBIFFExport filter(nullptr);
    filter.SetParallelPages(workers);
    ASSERT_TRUE(list.Export(filter, QStringLiteral("%1.xls").arg(workers)));
  }

  const QJsonObject a = readJson("xls_read.py", {list.Path("serial.xls")});
  const QJsonObject b = readJson("xls_read.py", {list.Path("parallel.xls")});
  EXPECT_EQ(b["sheets"].toArray().size(), pages);
  EXPECT_EQ(a, b);
  const QJsonObject c = readJson("xls_read.py", {list.Path("stopped.xls")});
  const QJsonArray all = a["sheets"].toArray();
  QJsonArray first;
  for (qsizetype i = 0; i < 21 && i < all.size(); ++i)
    first.append(all[i]);
  EXPECT_EQ(c["sheets"].toArray(), first);
  // Any number of workers writes the serial export's workbook stream byte
  // for byte (the document properties hold the time of the export).
  const auto workbook = [&list](const QString& Name) {
    const QJsonObject read = readJson("ole_read.py", {list.Path(Name)});
    return read["streams"].toObject()["Workbook"].toObject();
  };
  const QJsonObject serialStream = workbook("serial.xls");
  EXPECT_GT(serialStream["size"].toInt(), 100000);
  for (const QString name : {"parallel.xls", "1.xls", "2.xls"}) {
    SCOPED_TRACE(qPrintable(name));
    EXPECT_EQ(workbook(name), serialStream);
  }
}
