// The native workbook export driven by the prepared pages' export driver:
// its layouts, its options and their checks, the parallel conversion and
// the ways an export ends early. xlrd and LibreOffice read the files.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

#include "BiffTestSupport.h"
#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "engine/vlxOutline.h"
#include "engine/vlxPreviewPages.h"
#include "export/biff/vlxExportBIFF.h"
#include "platform/base/Files.h"
#include "platform/base/StringList.h"
#include "support/SolidPicture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// While it lives, new reports keep their prepared pages in a store of their
// own, as a host's reports do (the export may take pages from it).
struct TBiffReportStore {
  explicit TBiffReportStore(bool Set) : Active(Set)
  {
    if (Active) Previous = vlxSetPreviewPagesFactory([](TvlxReport* r) { return new TvlxPreviewPages(r); });
  }
  ~TBiffReportStore()
  {
    if (Active) vlxSetPreviewPagesFactory(Previous);
  }
  bool Active;
  TvlxPreviewPagesFactory Previous;
};

// What the rows of a prepared report hold besides a name and an amount
// (brePicture: a picture of another colour on each page).
enum TBiffRowExtras { breNone, breLine, breLineAndRectangle, brePicture };

// A report of Pages prepared pages with Rows rows each: a name and an
// amount (numeric display format) per row, and the Extras; in the report's
// own store when ReportStore is set, else in a store beside it.
struct TPreparedReport {
  TPreparedReport(int Pages, int Rows, bool ReportStore = false, TBiffRowExtras Extras = breNone)
      : reportStore(ReportStore)
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    previous = vlxSetOutlineFactory([](TvlxCustomPreviewPages* p) { return new TvlxOutline(p); });
    report.EngineOptions()->SetNewSilentMode(simSilent);
    auto* page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* band = new TvlxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, page->Width(), 20);
    auto* name = new TvlxMemoView(band);
    name->SetName(QStringLiteral("Name"));
    name->SetBounds(0, 0, 200, 20);
    auto* amount = new TvlxMemoView(band);
    amount->SetName(QStringLiteral("Amount"));
    amount->SetBounds(220, 0, 100, 20);
    amount->DisplayFormat()->SetKind(fkNumeric);
    amount->DisplayFormat()->SetDecimalSeparator(QStringLiteral("."));
    amount->DisplayFormat()->SetFormatStr(QStringLiteral("%2.2n"));
    TvlxPictureView* picture =
        Extras == brePicture ? addSolidPicture(band, QStringLiteral("Logo"), 340, 2, 40, 16, Qt::blue) : nullptr;
    if (Extras == breLine || Extras == breLineAndRectangle) {
      auto* line = new TvlxLineView(band);
      line->SetName(QStringLiteral("Underline"));
      line->SetBounds(0, 19, 320, 0);
    }
    if (Extras == breLineAndRectangle) {
      auto* box = new TvlxShapeView(band);
      box->SetName(QStringLiteral("Box"));
      box->SetShape(skRectangle);
      box->SetColor(clYellow);
      box->SetBounds(340, 2, 40, 16);
    }
    if (ReportStore) {
      store = dynamic_cast<TvlxPreviewPages*>(report.PreviewPages());
    } else {
      pages = std::make_unique<TvlxPreviewPages>(&report);
      store = pages.get();
    }
    store->Initialize();
    store->AddSourcePage(page);
    store->BeginPass();
    for (int p = 0; p < Pages; ++p) {
      if (picture) {
        QImage image(40, 16, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(p * 29 % 360, 200, 200));
        TBitmap bitmap;
        bitmap.SetImage(image);
        picture->Picture()->Assign(&bitmap);
      }
      store->AddPage(page);
      for (int r = 0; r < Rows; ++r) {
        band->SetTop(r * 20);
        name->SetText(QStringLiteral("Item %1-%2").arg(p).arg(r));
        amount->SetText(QStringLiteral("%1.5").arg(p * 100 + r));
        store->AddObject(band);
      }
    }
    store->Finish();
  }
  ~TPreparedReport()
  {
    pages.reset();
    vlxSetOutlineFactory(previous);
  }

  // Runs the driver into the file Name; the driver's result.
  bool Export(TvlxBIFFExport& Filter, const QString& Name)
  {
    Filter.SetFileName(Dir.filePath(Name));
    Filter.SetShowDialog(false);
    Filter.SetShowProgress(false);
    return store->Export(&Filter);
  }
  QString Path(const QString& Name) const { return Dir.filePath(Name); }

  TBiffReportStore reportStore;
  TvlxReport report;
  TvlxOutlineFactory previous;
  std::unique_ptr<TvlxPreviewPages> pages;
  TvlxPreviewPages* store = nullptr;
  QTemporaryDir Dir;
};

QStringList sheetNames(const QJsonObject& Book)
{
  QStringList names;
  for (const QJsonValue& sheet : Book["sheets"].toArray())
    names << sheet.toObject()["name"].toString();
  return names;
}

// The names of the sheets of pages First .. First + Count - 1 (from 0):
// numbered from 1, as the report numbers its pages.
QStringList pageNames(int First, int Count)
{
  QStringList names;
  for (int i = First; i < First + Count; ++i)
    names << QStringLiteral("Page %1").arg(i + 1);
  return names;
}

// Fails the conversion of one page on its worker.
class TFailingPageExport : public TvlxBIFFExport {
 public:
  explicit TFailingPageExport(int Index) : TvlxBIFFExport(nullptr), FIndex(Index) {}

 protected:
  void ExportPage(TDpDraft& Draft) override
  {
    if (static_cast<TvlxDraftSheet&>(Draft).Options.PageId == FIndex)
      throw Exception(QStringLiteral("no memory for the page"));
    TvlxBIFFExport::ExportPage(Draft);
  }

 private:
  int FIndex;
};

}  // namespace

TEST(BiffExport, OneSheetPerPageNamedByPage)
{
  TPreparedReport prepared(3, 4);
  TvlxBIFFExport filter(nullptr);
  ASSERT_TRUE(prepared.Export(filter, "pages.xls")) << prepared.report.Errors()->Text().toStdString();
  const QJsonObject book = readJson("xls_read.py", {prepared.Path("pages.xls")});
  EXPECT_EQ(sheetNames(book), pageNames(0, 3));
  const QJsonObject second = book["sheets"].toArray()[1].toObject();
  bool found = false;
  for (const QJsonValue& v : second["cells"].toArray()) {
    const QJsonArray cell = v.toArray();
    if (cell[3].toString() == QStringLiteral("Item 1-2")) {
      found = true;
      // The amount beside it is a number.
      for (const QJsonValue& w : second["cells"].toArray()) {
        if (w.toArray()[0] == cell[0] && w.toArray()[1].toInt() > cell[1].toInt()) {
          EXPECT_EQ(w.toArray()[3].toDouble(), 102.5);
        }
      }
    }
  }
  EXPECT_TRUE(found);
}

TEST(BiffExport, SingleSheetBreaksWherePagesEnd)
{
  TPreparedReport prepared(3, 4);
  TvlxBIFFExport filter(nullptr);
  filter.SetSingleSheet(true);
  ASSERT_TRUE(prepared.Export(filter, "single.xls"));
  const QJsonObject book = readJson("xls_read.py", {prepared.Path("single.xls")});
  EXPECT_EQ(sheetNames(book), pageNames(0, 1));
  const QJsonObject sheet = book["sheets"].toArray()[0].toObject();
  EXPECT_EQ(sheet["hbreaks"].toArray().size(), 2);
}

TEST(BiffExport, ChunksOfFiftyRows)
{
  TPreparedReport prepared(1, 120);
  TvlxBIFFExport filter(nullptr);
  filter.SetChunkSize(50);
  ASSERT_TRUE(prepared.Export(filter, "chunks.xls"));
  const QJsonObject book = readJson("xls_read.py", {prepared.Path("chunks.xls")});
  EXPECT_EQ(sheetNames(book), pageNames(0, 3));
  const QJsonArray sheets = book["sheets"].toArray();
  ASSERT_EQ(sheets.size(), 3);
  EXPECT_EQ(sheets[0].toObject()["nrows"].toInt(), 50);
  EXPECT_EQ(sheets[1].toObject()["nrows"].toInt(), 50);
  EXPECT_LE(sheets[2].toObject()["nrows"].toInt(), 21);
}

TEST(BiffExport, OptionsAreChecked)
{
  TvlxBIFFExport filter(nullptr);
  const struct {
    std::function<void()> Set;
    QString Message;
  } cases[] = {
      {[&] { filter.SetParallelPages(65); }, QStringLiteral("Invalid value of ParallelPages property: 65")},
      {[&] { filter.SetParallelPages(-1); }, QStringLiteral("Invalid value of ParallelPages property: -1")},
      {[&] { filter.SetChunkSize(-1); }, QStringLiteral("Chunk size must be a non negative integer value.")},
      {[&] { filter.SetRowHeightScale(0); }, QStringLiteral("RowHeightScale must be positive")},
      {[&] { filter.SetPassword(QString(300, u'p')); },
       QStringLiteral(
           "Attempting to set a password of 300 characters. The maximum allowed length of a password "
           "is 255 characters.")},
  };
  for (const auto& c : cases)
    try {
      c.Set();
      ADD_FAILURE() << c.Message.toStdString();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  filter.SetParallelPages(64);
  EXPECT_EQ(filter.ParallelPages(), 64);
  EXPECT_FALSE(filter.ExportFormulas());

  TPreparedReport prepared(2, 2);
  filter.SetParallelPages(0);
  filter.SetSingleSheet(true);
  filter.SetChunkSize(10);
  EXPECT_FALSE(prepared.Export(filter, "refused.xls"));
  EXPECT_TRUE(prepared.report.Errors()->Text().contains(QStringLiteral("SingleSheet must be False")));
  EXPECT_FALSE(FileExists(prepared.Path("refused.xls")));
}

// Four workers give the same workbook as the serial export, cell for cell
// and format for format.
TEST(BiffExport, ParallelPagesMatchTheSerialExport)
{
  TPreparedReport prepared(50, 6);
  TvlxBIFFExport serial(nullptr);
  ASSERT_TRUE(prepared.Export(serial, "serial.xls"));
  TvlxBIFFExport parallel(nullptr);
  parallel.SetParallelPages(4);
  ASSERT_TRUE(prepared.Export(parallel, "parallel.xls"));
  const QJsonObject a = readJson("xls_read.py", {prepared.Path("serial.xls")});
  const QJsonObject b = readJson("xls_read.py", {prepared.Path("parallel.xls")});
  EXPECT_EQ(sheetNames(b), pageNames(0, 50));
  EXPECT_EQ(a, b);
}

// Pages of memos handed over by the report's own store are filled into
// their matrices by the workers: the workbook is still the serial one, cell
// for cell, also when the pages are exported a second time.
TEST(BiffExport, PagesFilledByWorkersGiveTheSerialWorkbook)
{
  TPreparedReport prepared(50, 6, true);
  ASSERT_TRUE(prepared.store);
  TvlxBIFFExport serial(nullptr);
  ASSERT_TRUE(prepared.Export(serial, "serial.xls"));
  EXPECT_EQ(serial.PagesFilledByWorkers(), 0);
  const QJsonObject a = readJson("xls_read.py", {prepared.Path("serial.xls")});
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TvlxBIFFExport parallel(nullptr);
    parallel.SetParallelPages(4);
    ASSERT_TRUE(prepared.Export(parallel, "parallel.xls")) << prepared.report.Errors()->Text().toStdString();
    EXPECT_EQ(parallel.PagesFilledByWorkers(), 50);
    const QJsonObject b = readJson("xls_read.py", {prepared.Path("parallel.xls")});
    EXPECT_EQ(sheetNames(b), pageNames(0, 50));
    EXPECT_EQ(a, b);
  }
}

// Lines are filled by the workers too; a page with an object the matrix
// builds from others (a rectangle becomes a memo of its own) is filled on
// the export thread, its objects still in export order. Either way the
// workbook is the serial one.
TEST(BiffExport, PagesWithOtherObjectsAreFilledOnTheExportThread)
{
  const struct {
    TBiffRowExtras Extras;
    int FilledByWorkers;
  } cases[] = {{breLine, 12}, {breLineAndRectangle, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Extras));
    TPreparedReport prepared(12, 4, true, c.Extras);
    TvlxBIFFExport serial(nullptr);
    ASSERT_TRUE(prepared.Export(serial, "serial.xls"));
    TvlxBIFFExport parallel(nullptr);
    parallel.SetParallelPages(3);
    ASSERT_TRUE(prepared.Export(parallel, "parallel.xls"));
    EXPECT_EQ(parallel.PagesFilledByWorkers(), c.FilledByWorkers);
    const QJsonObject a = readJson("xls_read.py", {prepared.Path("serial.xls")});
    const QJsonObject b = readJson("xls_read.py", {prepared.Path("parallel.xls")});
    EXPECT_EQ(sheetNames(b), pageNames(0, 12));
    EXPECT_EQ(a, b);
  }
}

// Pages with a picture on every row, of another colour on each page: any
// number of workers writes the serial export's workbook stream byte for
// byte, the pictures in page order.
TEST(BiffExport, PagesWithPicturesGiveTheSerialWorkbookStream)
{
  TPreparedReport prepared(12, 3, true, brePicture);
  const int workers[] = {0, 2, 3};
  for (int count : workers) {
    TvlxBIFFExport filter(nullptr);
    filter.SetParallelPages(count);
    ASSERT_TRUE(prepared.Export(filter, QStringLiteral("%1.xls").arg(count)));
  }
  const auto workbook = [&prepared](int Count) {
    const QJsonObject read = readJson("ole_read.py", {prepared.Path(QStringLiteral("%1.xls").arg(Count))});
    return read["streams"].toObject()["Workbook"].toObject();
  };
  const QJsonObject serial = workbook(0);
  for (int count : workers) {
    SCOPED_TRACE(count);
    EXPECT_EQ(workbook(count), serial);
  }
  EXPECT_EQ(readJson("xls_read.py", {prepared.Path("3.xls")}), readJson("xls_read.py", {prepared.Path("0.xls")}));
}

TEST(BiffExport, FewPagesOnSeveralWorkersAndManyOnOne)
{
  const struct {
    int Workers, Pages;
  } cases[] = {{3, 5}, {1, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Workers);
    TPreparedReport prepared(c.Pages, 2);
    TvlxBIFFExport filter(nullptr);
    filter.SetParallelPages(c.Workers);
    ASSERT_TRUE(prepared.Export(filter, "pool.xls"));
    EXPECT_EQ(sheetNames(readJson("xls_read.py", {prepared.Path("pool.xls")})), pageNames(0, c.Pages));
  }
}

// Stopped by the user after page 5 of 20: the pages so far are written and
// the export ends (the pool waits only for the drafts it was given). An
// error from the page source ends it too, without a file.
TEST(BiffExport, AnExportEndedEarlyDoesNotHang)
{
  const struct {
    int Workers;
    bool ReportStore;  // the workers take the pages of the report's store
  } cases[] = {{0, false}, {4, false}, {4, true}};
  for (const auto& c : cases) {
    const int workers = c.Workers;
    SCOPED_TRACE(workers);
    SCOPED_TRACE(c.ReportStore);
    TPreparedReport prepared(20, 2, c.ReportStore);
    TStoppingExport stopped(5, false);
    stopped.SetParallelPages(workers);
    EXPECT_TRUE(prepared.Export(stopped, "stopped.xls"));
    EXPECT_EQ(sheetNames(readJson("xls_read.py", {prepared.Path("stopped.xls")})), pageNames(0, 6));

    TStoppingExport failed(5, true);
    failed.SetParallelPages(workers);
    EXPECT_FALSE(prepared.Export(failed, "failed.xls"));
    EXPECT_TRUE(prepared.report.Errors()->Text().contains(QStringLiteral("the page source failed")));
    EXPECT_FALSE(FileExists(prepared.Path("failed.xls")));
  }
}

TEST(BiffExport, APageThatFailsIsListedNotDropped)
{
  TPreparedReport prepared(6, 2);
  TFailingPageExport filter(2);
  filter.SetParallelPages(2);
  EXPECT_FALSE(prepared.Export(filter, "partial.xls"));
  const QString errors = prepared.report.Errors()->Text();
  EXPECT_TRUE(errors.contains(QStringLiteral("Page 3: no memory for the page"))) << errors.toStdString();
  QStringList expected = pageNames(0, 6);
  expected.removeAt(2);
  EXPECT_EQ(sheetNames(readJson("xls_read.py", {prepared.Path("partial.xls")})), expected);
}

TEST(BiffExport, DocumentPropertiesAndPassword)
{
  TPreparedReport prepared(1, 2);
  TvlxBIFFExport filter(nullptr);
  filter.SetTitle(QStringLiteral("Customer list"));
  filter.SetAuthor(QStringLiteral("Ana"));
  filter.SetCompany(QStringLiteral("Velmora Ltd"));
  ASSERT_TRUE(prepared.Export(filter, "props.xls"));
  const QJsonObject ole = readJson("ole_read.py", {prepared.Path("props.xls"), "--metadata"});
  EXPECT_TRUE(ole["warnings"].toArray().isEmpty());
  const QJsonObject meta = ole["metadata"].toObject();
  EXPECT_EQ(meta["title"].toString(), QStringLiteral("Customer list"));
  EXPECT_EQ(meta["author"].toString(), QStringLiteral("Ana"));
  EXPECT_EQ(meta["last_saved_by"].toString(), QStringLiteral("Ana"));
  EXPECT_EQ(meta["company"].toString(), QStringLiteral("Velmora Ltd"));
  EXPECT_EQ(meta["security"].toString(), QStringLiteral("0"));

  filter.SetPassword(QStringLiteral("secret"));
  ASSERT_TRUE(prepared.Export(filter, "locked.xls"));
  const ToolResult plain =
      runBiffScript(QStringLiteral("xls_decrypt.py"),
                    {prepared.Path("locked.xls"), QStringLiteral("secret"), prepared.Path("open.xls")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err.constData();
  EXPECT_EQ(sheetNames(readJson("xls_read.py", {prepared.Path("open.xls")})), pageNames(0, 1));
}
