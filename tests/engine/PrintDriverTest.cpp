// The print driver of the prepared pages at the private print server
// (scripts/test.sh starts it): what arrives at the ippeveprinter behind the
// queue "velmora" is read back with pdftotext and pdfinfo. Also the sheet
// arithmetic of the split and joined modes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxPrinter.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "core/vlxVariables.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPreviewPages.h"
#include "engine/vlxPrintExport.h"
#include "support/CupsTestSupport.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using namespace velmora::test;

TEST(SheetCount, RuleWithItsToleranceAndTheTurnedSheet)
{
  struct Case {
    Extended L, S;
    int Count;
  };
  const Case cases[] = {
      {420, 297, 2},  // A3 height over A4 height: a rest of 123 mm
      {297, 210, 2},  // 87 mm over
      {305, 297, 1},  // 8 mm over: within the tolerance, rounded
      {308, 297, 2},  // 11 mm over: one more sheet
      {594, 297, 2},  // exact
      {148, 210, 1},  // shorter than the sheet (0 whole, 62 mm short)
      {5, 210, 1},    // tiny: at least one
      {0, 210, 1},    // nothing to print still takes a sheet
      {210, 0, 1},    // no sheet: one
      {1e12, 1e-9, 1000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vlxSheetCount(c.L, c.S), c.Count) << c.L << " over " << c.S;

  // A3 portrait on A4: 2 x 2 upright, 1 x 2 with the sheet turned.
  TvlxSheetGrid grid = vlxSheetGrid(297, 420, 210, 297);
  EXPECT_EQ(grid.X, 1);
  EXPECT_EQ(grid.Y, 2);
  EXPECT_TRUE(grid.Turned);
  // A4 on A4: one sheet, not turned.
  grid = vlxSheetGrid(210, 297, 210, 297);
  EXPECT_EQ(grid.X * grid.Y, 1);
  EXPECT_FALSE(grid.Turned);
}

namespace {

// A report that records the script events it is asked to run ("!" when
// they run also without a running engine).
struct EventReport : TvlxReport {
  void DoNotifyEvent(TObject*, const QString& EventName, bool RunAlways) override
  {
    Events << EventName + (RunAlways ? QStringLiteral("!") : QString());
  }
  QStringList Events;
};

// A report of `count` pages on paper `paper`, each page with a memo
// "Sheet <n> copy [COPYNAME#]", prepared into its store and set to print
// on the test queue without a dialog under a title of its own.
struct PrintReport {
  explicit PrintReport(int count, int paper = 9)
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    title = UniqueTitle("driver");
    report.ReportOptions()->SetName(title);
    report.PrintOptions()->SetPrinter(QStringLiteral("velmora"));
    report.PrintOptions()->SetShowDialog(false);
    report.EngineOptions()->SetNewSilentMode(simSilent);
    auto* page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetPaperSize(paper);
    page->SetLeftMargin(10);
    page->SetTopMargin(10);
    auto* band = new TvlxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 600, 40);
    auto* memo = new TvlxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(0, 0, 500, 30);
    memo->Font()->SetName(QStringLiteral("Arial"));
    memo->Font()->SetSize(14);
    pages = std::make_unique<TvlxPreviewPages>(&report);
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    for (int i = 1; i <= count; ++i) {
      pages->AddPage(page);
      memo->SetText(QStringLiteral("Sheet %1 copy [COPYNAME#]").arg(i));
      pages->AddObject(band);
    }
    pages->Finish();
  }

  TvlxPrintOptions* options() { return report.PrintOptions(); }
  // The document the job delivered at the queue; empty when none arrived.
  QString printed()
  {
    EXPECT_TRUE(pages->Print()) << report.Errors()->Text().toStdString();
    return WaitForIppDocument(title, 240);
  }
  // The document printed to a file instead.
  QString printedToFile()
  {
    const QString file = folder.filePath(QStringLiteral("printed.pdf"));
    options()->SetPrnOutFileName(file);
    const bool ok = pages->Print();
    EXPECT_TRUE(ok) << report.Errors()->Text().toStdString();
    if (vlxGlobalPrinters().Printer()) vlxGlobalPrinters().Printer()->SetFileName(QString());
    return ok ? file : QString();
  }

  QString title;
  QTemporaryDir folder;
  EventReport report;
  std::unique_ptr<TvlxPreviewPages> pages;
};

// Each page of a PDF rendered small in grey (the printer draws text as
// outlines, so pages are told apart by their pixels, not by pdftotext).
QList<QByteArray> renderedPages(const QString& pdf)
{
  QTemporaryDir dir;
  RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"),
                                       pdf, dir.filePath(QStringLiteral("p"))});
  QList<QByteArray> pages;
  const QStringList files = QDir(dir.path()).entryList({QStringLiteral("p*.pgm")}, QDir::Files, QDir::Name);
  for (const QString& name : files) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::ReadOnly);
    pages << file.readAll();
  }
  return pages;
}

// Whether a rendered page has nothing on it.
bool blank(const QByteArray& pgm)
{
  const QImage image = QImage::fromData(pgm);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) return false;
  return true;
}

QString pageSize(const QString& pdf)
{
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
          .match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
  return m.hasMatch() ? QStringLiteral("%1x%2")
                            .arg(qRound(m.captured(1).toDouble()))
                            .arg(qRound(m.captured(2).toDouble()))
                      : QString();
}

int jobId()
{
  return vlxGlobalPrinters().Printer() ? vlxGlobalPrinters().Printer()->JobId() : 0;
}

class PrintDriver : public ::testing::Test {
 protected:
  void SetUp() override
  {
    if (!HaveTestPrintServer()) GTEST_SKIP() << "no test print server (scripts/test.sh starts one)";
  }
};

}  // namespace

TEST_F(PrintDriver, PageSelectionOrderAndParity)
{
  // The five pages in order, as the reference the selections are told by:
  // once through the queue (whose filters rewrite the document) and once
  // into a file.
  QList<QByteArray> queued, filed;
  {
    PrintReport all(5);
    const QString pdf = all.printed();
    ASSERT_FALSE(pdf.isEmpty());
    queued = renderedPages(pdf);
  }
  {
    PrintReport all(5);
    filed = renderedPages(all.printedToFile());
  }
  for (const QList<QByteArray>* sheet : {&queued, &filed}) {
    ASSERT_EQ(sheet->size(), 5);
    for (int i = 1; i < 5; ++i)
      EXPECT_NE(sheet->at(i), sheet->at(0));
  }

  struct Case {
    const char* PageNumbers;
    TvlxPrintPages Parity;
    bool Reverse;
    QList<int> Pages;  // 1-based, as they arrive
  };
  const Case cases[] = {
      {"2,4", ppAll, true, {4, 2}}, {"", ppEven, false, {2, 4}}, {"", ppOdd, true, {5, 3, 1}},
      {"4-", ppAll, false, {4, 5}}, {"3,9", ppAll, false, {3}},  // beyond the last page: skipped
  };
  for (const Case& c : cases) {
    PrintReport r(5);
    r.options()->SetPageNumbers(QString::fromLatin1(c.PageNumbers));
    r.options()->SetPrintPages(c.Parity);
    r.options()->SetReverse(c.Reverse);
    // The first case goes through the queue, the others into files.
    const bool queue = &c == cases;
    const QString pdf = queue ? r.printed() : r.printedToFile();
    ASSERT_FALSE(pdf.isEmpty()) << c.PageNumbers;
    QList<QByteArray> expected;
    for (int n : c.Pages)
      expected << (queue ? queued : filed)[n - 1];
    EXPECT_TRUE(renderedPages(pdf) == expected) << c.PageNumbers << " parity " << int(c.Parity);
    // The options are as they were.
    EXPECT_EQ(r.options()->PageNumbers(), QString::fromLatin1(c.PageNumbers));
    EXPECT_EQ(r.options()->Reverse(), c.Reverse);
  }
}

TEST_F(PrintDriver, CopiesCollatedOrMadeByThePrinter)
{
  TvlxVariables& globals = vlxGlobalVariables();
  for (int i = 1; i <= 3; ++i)
    globals.SetVariables(QStringLiteral("CopyName%1").arg(i), QStringLiteral("Copy name %1").arg(i));
  QList<QByteArray> once;
  {  // Uncollated: each page once, the printer makes the copies.
    PrintReport r(2);
    r.options()->SetCopies(3);
    r.options()->SetCollate(false);
    const QString pdf = r.printed();
    ASSERT_FALSE(pdf.isEmpty());
    once = renderedPages(pdf);
    EXPECT_EQ(once.size(), 2);
    EXPECT_EQ(JobInteger(jobId(), "copies"), 3);
  }
  {  // Collated: the report three times, each copy with its own name.
    PrintReport r(2);
    r.options()->SetCopies(3);
    r.options()->SetCollate(true);
    const QString pdf = r.printed();
    ASSERT_FALSE(pdf.isEmpty());
    const QList<QByteArray> pages = renderedPages(pdf);
    ASSERT_EQ(pages.size(), 6);
    EXPECT_TRUE(pages.mid(0, 2) == once);  // the first copy is copy 1
    EXPECT_NE(pages[2], pages[0]);         // then "Copy name 2"
    EXPECT_NE(pages[4], pages[2]);         // and "Copy name 3"
    EXPECT_NE(pages[4], pages[0]);
    EXPECT_NE(pages[3], pages[2]);
    EXPECT_NE(JobInteger(jobId(), "copies"), 3);
    EXPECT_EQ(r.pages->CopyNo, 0);
  }
  {  // Two-sided, collated, an odd page count: a blank side after each copy.
    PrintReport r(3);
    r.options()->SetCopies(2);
    r.options()->SetDuplex(dmVertical);
    const QString pdf = r.printed();
    ASSERT_FALSE(pdf.isEmpty());
    const QList<QByteArray> pages = renderedPages(pdf);
    ASSERT_EQ(pages.size(), 8);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(blank(pages[i]), i == 3 || i == 7) << i;
    EXPECT_EQ(JobAttribute(jobId(), "sides"), QStringLiteral("two-sided-long-edge"));
  }
  for (int i = 1; i <= 3; ++i)
    globals.DeleteVariable(QStringLiteral("CopyName%1").arg(i));
}

TEST_F(PrintDriver, ScaleSplitAndJoinOntoA4)
{
  // The split sheets: the overlap is the splicing line plus the printer's
  // unprintable margins, and a rest of 11 mm or more takes one more sheet.
  TvlxCustomPrinter* queue =
      vlxGlobalPrinters().Items(vlxGlobalPrinters().IndexOf(QStringLiteral("velmora")));
  ASSERT_NE(queue, nullptr);
  const int splitSheets = 420 - 2 * (210 - 3 - queue->LeftMargin() - queue->RightMargin()) >= 11 ? 3 : 2;
  struct Case {
    TvlxPrintMode Mode;
    int Paper;  // of the report's pages
    int Pages;
    int Sheets;
    const char* Size;  // of the sheets as drawn, points
  };
  const Case cases[] = {
      {pmScale, 8, 2, 2, "595x842"},            // A3 reduced onto A4
      {pmSplit, 8, 1, splitSheets, "842x595"},  // A3 over turned A4 sheets
      {pmJoin, 11, 4, 2, "842x595"},            // A5 two on a turned A4 sheet
  };
  for (const Case& c : cases) {
    PrintReport r(c.Pages, c.Paper);
    r.options()->SetPrintMode(c.Mode);
    r.options()->SetPrintOnSheet(9);
    // Scaling goes through the queue, whose printer gets A4 pages.
    const QString pdf = c.Mode == pmScale ? r.printed() : r.printedToFile();
    ASSERT_FALSE(pdf.isEmpty()) << int(c.Mode);
    const QList<QByteArray> pages = renderedPages(pdf);
    EXPECT_EQ(pages.size(), c.Sheets) << int(c.Mode);
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_FALSE(blank(pages[0])) << int(c.Mode);
    EXPECT_EQ(pageSize(pdf), QString::fromLatin1(c.Size)) << int(c.Mode);
    if (c.Mode == pmScale) {
      EXPECT_NEAR(r.pages->PrintScale, 210.0 / 297, 0.01);
    }
  }
}

TEST_F(PrintDriver, DialogSpoolerFailuresAndPrintingToAFile)
{
  {  // A cancelled dialog prints nothing; a confirmed one keeps its duplex.
    PrintReport r(1);
    r.options()->SetShowDialog(true);
    int shown = 0;
    TvlxPrintDialogFunc previous = vlxSetPrintDialogFunc([&](TvlxReport* report, TvlxDuplexMode& duplex) {
      EXPECT_EQ(report, &r.report);
      duplex = dmHorizontal;
      return ++shown == 1 ? mrCancel : mrOk;
    });
    EXPECT_FALSE(r.pages->Print());
    EXPECT_EQ(r.options()->Duplex(), dmNone);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    r.options()->SetPrnOutFileName(file);
    EXPECT_TRUE(r.pages->Print());
    EXPECT_EQ(r.options()->Duplex(), dmHorizontal);
    EXPECT_EQ(shown, 2);
    vlxSetPrintDialogFunc(previous);
    // Printing to a file writes the document there; short-edge duplex on
    // one page leaves a blank back side.
    const QList<QByteArray> pages = renderedPages(file);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_FALSE(blank(pages[0]));
    EXPECT_TRUE(blank(pages[1]));
    vlxGlobalPrinters().Printer()->SetFileName(QString());
  }
  {  // A host without a user interface: no dialog, the options as set.
    struct NoWindows : ScriptedUIServices {
      bool ModalWindowsAllowed() const override { return false; }
    };
    auto previousUI = SetUIServices(std::make_unique<NoWindows>());
    PrintReport r(1);
    r.options()->SetShowDialog(true);
    int shown = 0;
    TvlxPrintDialogFunc previous = vlxSetPrintDialogFunc([&](TvlxReport*, TvlxDuplexMode&) {
      ++shown;
      return mrCancel;
    });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    r.options()->SetPrnOutFileName(file);
    EXPECT_TRUE(r.pages->Print());
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(renderedPages(file).size(), 1);
    vlxSetPrintDialogFunc(previous);
    vlxGlobalPrinters().Printer()->SetFileName(QString());
    SetUIServices(std::move(previousUI));
  }
  {  // A queue that refuses the job: false and the server's reason.
    ScriptedUI ui;
    PrintReport r(1);
    r.options()->SetPrinter(QStringLiteral("velmora-rejecting"));
    EXPECT_FALSE(r.pages->Print());
    EXPECT_FALSE(r.report.Errors()->Text().trimmed().isEmpty());
  }
}

namespace {

// Host handlers of printing: each page as it starts, and a stop at a page.
struct PageHandlers {
  void Page(TvlxComponent*, int CopyNo)
  {
    Seen << CopyNo;
    if (Seen.size() == StopAt) Report->SetTerminated(true);
  }
  QList<int> Seen;
  qsizetype StopAt = -1;
  TvlxReport* Report = nullptr;
};

}  // namespace

TEST_F(PrintDriver, PagesAreAnnouncedAndAStopAbortsTheJob)
{
  {  // Every page is announced with the copy its memos show.
    PrintReport r(2);
    PageHandlers handlers;
    r.report.OnPrintPage = TvlxReport::TPrintPageEvent(&handlers, &PageHandlers::Page);
    r.options()->SetCopies(2);
    r.report.SetOnReportPrint(QStringLiteral("ReportPrinted"));
    r.report.EngineOptions()->SetDestroyForms(false);
    EXPECT_FALSE(r.printedToFile().isEmpty());
    EXPECT_EQ(handlers.Seen, QList<int>({1, 1, 2, 2}));
    // The report's script event ran, also without a running engine unless
    // the engine destroys its forms.
    r.report.EngineOptions()->SetDestroyForms(true);
    EXPECT_FALSE(r.printedToFile().isEmpty());
    EXPECT_EQ(r.report.Events, QStringList({"ReportPrinted!", "ReportPrinted"}));
  }
  {  // Stopped at the second page: the job is dropped, nothing is written.
    PrintReport r(3);
    PageHandlers handlers;
    handlers.Report = &r.report;
    handlers.StopAt = 2;
    r.report.OnPrintPage = TvlxReport::TPrintPageEvent(&handlers, &PageHandlers::Page);
    const QString file = r.folder.filePath(QStringLiteral("stopped.pdf"));
    r.options()->SetPrnOutFileName(file);
    EXPECT_TRUE(r.pages->Print());
    vlxGlobalPrinters().Printer()->SetFileName(QString());
    EXPECT_EQ(handlers.Seen.size(), 2);
    EXPECT_FALSE(QFile::exists(file));
  }
}

TEST(PrintDriverWithoutPrinters, NoPrinterIsAnErrorNotASuccess)
{
  // A print server nobody answers: only the virtual printer is listed.
  vlxSetPrintServer(QStringLiteral("127.0.0.1:1"));
  vlxFreeGlobalPrinters();
  {
    ScriptedUI ui;
    PrintReport r(1);
    EXPECT_FALSE(r.pages->Print());
    EXPECT_TRUE(r.report.Errors()->Text().contains(QStringLiteral("No printers installed on your system")))
        << r.report.Errors()->Text().toStdString();
  }
  vlxSetPrintServer(QString());
  vlxFreeGlobalPrinters();
}
