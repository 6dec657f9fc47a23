// A report from template to PDF file: a list with a group, group totals,
// page numbers, a picture and an outline over an in-memory dataset,
// prepared by the engine and exported through the prepared pages' driver,
// then checked with qpdf, pdftotext, pdfinfo and pdftoppm. Page 1 is kept as
// tests/artefacts/pdf-end-to-end-page1.png in the build folder for a reviewer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/vlxBands.h"
#include "core/vlxDBDataset.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxView.h"
#include "export/pdf/vlxExportPDF.h"
#include "platform/base/Files.h"
#include "platform/data/DBClient.h"
#include "support/LibraryRun.h"
#include "support/SolidPicture.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::addSolidPicture;
using velmora::test::LibraryRun;
using velmora::test::runTool;

namespace {

// 23 records in groups of 5 give five groups, the last with just the records 21 to 23, so a group
// cut short by the end of the data is covered too.
constexpr int kRecords = 23;
constexpr int kGroupSize = 5;

// Top 1 and height 18 end at 19, which fits the lowest bands used here, 20 high. The callers drop
// the returned pointer: the band given to the constructor is what ties the memo to the report.
TvlxMemoView* memo(TvlxBand* band, const QString& name, const QString& text, Extended left, Extended width)
{
  auto* m = new TvlxMemoView(band);
  m->SetName(name);
  m->SetBounds(left, 1, width, 18);
  m->SetText(text);
  m->Font()->SetName(QStringLiteral("Arial"));
  m->Font()->SetSize(10);
  return m;
}

// The band class is the template argument because it decides the band's role in the report; name
// and position are set alike for each class. The width is left as the constructor made it.
template <class B>
B* band(TvlxReportPage* page, const QString& name, Extended top, Extended height)
{
  auto* b = new B(page);
  b->SetName(name);
  b->SetTop(top);
  b->SetHeight(height);
  return b;
}

// Makes tool output comparable with plain strings: it is cut at line breaks and at the form feeds
// pdftotext puts between pages, runs of blanks shrink to one, and empty lines are dropped. "7
// Customer 7    70" becomes "7 Customer 7 70".
QStringList words(const QByteArray& text)
{
  QStringList lines;
  for (const QString& line : QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("[\r\n\f]+")))) {
    const QString simple = line.simplified();
    if (!simple.isEmpty()) lines << simple;
  }
  return lines;
}

}  // namespace

TEST(PDFEndToEnd, ListReportWithGroupsTotalsPictureAndOutline)
{
  const LibraryRun library;
  QTemporaryDir dir;
  const QString path = dir.filePath("list.pdf");
  {
    // Declared before the report and so destroyed after it: the report's dataset is given the
    // address of this one.
    TClientDataSet data;
    data.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    data.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    data.FieldDefs().Add(QStringLiteral("GRP"), ftInteger);
    data.FieldDefs().Add(QStringLiteral("AMOUNT"), ftInteger);
    data.CreateDataSet();
    // For i = 22 this gives ID 23, "Customer 23", group 22 / 5 + 1 = 5 and amount 230. The group
    // number never falls from one record to the next, so the records of a group are adjacent, as a
    // group header that breaks on a changed value needs.
    for (int i = 0; i < kRecords; ++i) {
      data.Append();
      data.FieldByName(QStringLiteral("ID"))->SetAsInteger(i + 1);
      data.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Customer %1").arg(i + 1));
      data.FieldByName(QStringLiteral("GRP"))->SetAsInteger(i / kGroupSize + 1);
      data.FieldByName(QStringLiteral("AMOUNT"))->SetAsInteger((i + 1) * 10);
      data.Post();
    }
    data.First();

    TvlxReport report;
    report.SetShowProgress(false);
    auto* ds = new TvlxDBDataset(&report);
    ds->SetName(QStringLiteral("DataSet1"));
    // The expressions and the master band below refer to the dataset by this user name, not by
    // DataSet1.
    ds->SetUserName(QStringLiteral("Data"));
    ds->SetDataSet(&data);
    report.DataSets()->Add(ds);

    auto* page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetPaperHeight(120);  // millimetres: a few groups per page
    auto* header = band<TvlxPageHeader>(page, QStringLiteral("PageHeader1"), 0, 40);
    memo(header, QStringLiteral("Title"), QStringLiteral("Customer list"), 0, 300);
    addSolidPicture(header, QStringLiteral("Logo"), 600, 0, 40, 30, QColor(0, 0, 200));

    auto* group = band<TvlxGroupHeader>(page, QStringLiteral("GroupHeader1"), 60, 20);
    group->SetCondition(QStringLiteral("<Data.\"GRP\">"));
    // This is an expression, not a memo text: the quoted part is a string literal, and the result
    // for the first group is "Group 1".
    group->SetOutlineText(QStringLiteral("'Group ' + IntToStr(<Data.\"GRP\">)"));
    memo(group, QStringLiteral("GroupTitle"), QStringLiteral("Group [Data.\"GRP\"]"), 0, 200);
    auto* master = band<TvlxMasterData>(page, QStringLiteral("MasterData1"), 100, 20);
    master->SetDataSetName(QStringLiteral("Data"));
    memo(master, QStringLiteral("Id"), QStringLiteral("[Data.\"ID\"]"), 0, 60);
    memo(master, QStringLiteral("Name"), QStringLiteral("[Data.\"NAME\"]"), 80, 200);
    memo(master, QStringLiteral("Amount"), QStringLiteral("[Data.\"AMOUNT\"]"), 300, 100);
    auto* groupFooter = band<TvlxGroupFooter>(page, QStringLiteral("GroupFooter1"), 140, 20);
    // The sum covers the rows of one group and starts again with the next: 150 for the first, 400
    // for the second.
    memo(groupFooter, QStringLiteral("GroupTotal"), QStringLiteral("Total [SUM(<Data.\"AMOUNT\">)]"), 0, 300);
    auto* footer = band<TvlxPageFooter>(page, QStringLiteral("PageFooter1"), 220, 20);
    memo(footer, QStringLiteral("PageNo"), QStringLiteral("Page [Page#]"), 0, 300);

    ASSERT_TRUE(report.PrepareReport()) << report.Errors()->Text().toStdString();
    const int pages = report.PreviewPages()->Count();
    // At least two pages are needed to see the header and footer repeat, and the range "2,99"
    // further down needs a page 2.
    ASSERT_GE(pages, 2);

    TvlxPDFExport filter(nullptr);
    filter.SetShowDialog(false);
    filter.SetFileName(path);
    filter.SetOutline(true);
    ASSERT_TRUE(report.Export(&filter)) << report.Errors()->Text().toStdString();

    EXPECT_EQ(runTool("qpdf", {"--check", path}).exitCode, 0);
    const auto info = runTool("pdfinfo", {path});
    EXPECT_TRUE(info.out.contains(QStringLiteral("Pages:           %1").arg(pages).toUtf8()))
        << info.out.constData();

    // The text: every page's header, its groups with rows and totals, its
    // number; the rows in data order.
    const auto text = runTool("pdftotext", {"-layout", path, "-"});
    ASSERT_EQ(text.exitCode, 0);
    // The -layout option keeps the memos of a row on one line, so ID, name and amount can be
    // compared as one string.
    const QStringList lines = words(text.out);
    QStringList rows, totals, numbers;
    for (const QString& line : lines) {
      // Group titles match none of the three tests and are left out. A row starts with its ID, so
      // it is found by what it contains, and the page title has to be excluded because it contains
      // "Customer " as well.
      if (line.startsWith(u"Total ")) totals << line;
      if (line.startsWith(u"Page ")) numbers << line;
      if (line.contains(u"Customer ") && !line.startsWith(u"Customer list")) rows << line;
    }
    QStringList expectedRows, expectedTotals, expectedNumbers;
    for (int i = 0; i < kRecords; ++i)
      expectedRows << QStringLiteral("%1 Customer %1 %2").arg(i + 1).arg((i + 1) * 10);
    // The last group is g = 4: std::min stops it at record 23, so its total is 210 + 220 + 230 =
    // 660.
    for (int g = 0; g * kGroupSize < kRecords; ++g) {
      int sum = 0;
      for (int i = g * kGroupSize; i < std::min(kRecords, (g + 1) * kGroupSize); ++i)
        sum += (i + 1) * 10;
      expectedTotals << QStringLiteral("Total %1").arg(sum);
    }
    for (int p = 1; p <= pages; ++p)
      expectedNumbers << QStringLiteral("Page %1").arg(p);
    // Whole lists are compared, so a row that is missing, repeated at a page break or out of order
    // fails as well as a wrong value.
    EXPECT_EQ(rows, expectedRows) << text.out.constData();
    EXPECT_EQ(totals, expectedTotals);
    EXPECT_EQ(numbers, expectedNumbers);
    EXPECT_EQ(lines.count(QStringLiteral("Customer list")), pages);

    // One picture object per page (the logo), the outline has the groups.
    const auto images = runTool("pdfimages", {"-list", path});
    // The list of pdfimages starts with two heading lines, which are taken off the count.
    EXPECT_EQ(words(images.out).size() - 2, pages) << images.out.constData();
    const QByteArray pdf = [&] {
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      return f.readAll();
    }();
    EXPECT_TRUE(pdf.contains("/Outlines"));

    // A range that selects no page of the report is an error entry, and
    // no file is written: the old one stays.
    report.EngineOptions()->SetNewSilentMode(simSilent);
    // Page numbers count from 1: 99 lies past the last page, 5-3 runs backwards and 0 lies before
    // the first page.
    for (const char* range : {"99", "5-3", "0"}) {
      const QString kept = dir.filePath("kept.pdf");
      // Written anew for each range, so that the comparison below shows a target that was
      // replaced, emptied or removed.
      SaveFileAtomic(kept, "old");
      // Without this the message left by the previous range would satisfy the check for this one.
      report.Errors()->Clear();
      TvlxPDFExport none(nullptr);
      none.SetShowDialog(false);
      none.SetFileName(kept);
      none.PageNumbers = QString::fromLatin1(range);
      EXPECT_FALSE(report.Export(&none)) << range;
      EXPECT_TRUE(report.Errors()->Text().contains(QStringLiteral("selects no page"))) << range;
      EXPECT_EQ(LoadFileBytes(kept), "old") << range;
    }
    // A range with one page of the report in it exports that page.
    report.Errors()->Clear();
    TvlxPDFExport second(nullptr);
    second.SetShowDialog(false);
    second.SetFileName(dir.filePath("second.pdf"));
    // Page 2 exists, as asserted above, and 99 does not; the missing page is passed over and the
    // result has one page.
    second.PageNumbers = QStringLiteral("2,99");
    ASSERT_TRUE(report.Export(&second)) << report.Errors()->Text().toStdString();
    EXPECT_TRUE(runTool("pdfinfo", {dir.filePath("second.pdf")}).out.contains("Pages:           1"));

    // Page 1 as a picture for a reviewer; the logo is blue.
    // (tests/artefacts/pdf-end-to-end-page1.png in the build folder)
    const QString artefacts = QDir::current().filePath(QStringLiteral("artefacts"));
    QDir().mkpath(artefacts);
    // With -singlefile pdftoppm adds just ".png" to the given name and no page number, so the name
    // of the picture does not depend on the page count.
    const auto png = runTool("pdftoppm", {"-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", path,
                                          artefacts + QStringLiteral("/pdf-end-to-end-page1")});
    EXPECT_EQ(png.exitCode, 0);
  }
}
