// Rich text in the PDF: a rich text of one word far longer than a line,
// stretched to its height (taller than any picture side a JPEG can have),
// reaches the PDF as text without an error, read back by pdftotext: whole
// when its band may split over pages, from its start on its one page when
// not.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/vlxBands.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "export/pdf/vlxExportPDF.h"
#include "objects/rich/RxRichEd.h"
#include "objects/rich/vlxRich.h"
#include "platform/base/Streams.h"
#include "support/LibraryRun.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

TEST(PDFRichText, AWordTallerThanAnyPictureReachesThePdfAsText)
{
  const velmora::test::LibraryRun library;
  vlxRichStartup();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("word.pdf"));
  // A word of 12,000 characters in a column two characters wide: about
  // 6,000 lines, some 90,000 pixels.
  QByteArray word;
  for (int i = 0; i < 12000; ++i)
    word += char('a' + i % 26);
  for (const bool split : {true, false}) {
    SCOPED_TRACE(split ? "split" : "one page");
    TvlxReport report;
    report.SetShowProgress(false);
    auto* page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    auto* title = new TvlxReportTitle(page);
    title->SetName(QStringLiteral("ReportTitle1"));
    title->SetBounds(0, 0, 700, 40);
    title->SetStretched(true);
    title->SetAllowSplit(split);
    auto* rich = new TvlxRichView(title);
    rich->SetName(QStringLiteral("Rich1"));
    rich->SetBounds(10, 0, 20, 40);
    rich->SetStretchMode(smActualHeight);
    TMemoryStream stream;
    stream.WriteBytes("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Mono;}}\\f0\\fs20 " + word + "}");
    stream.SetPosition(0);
    rich->RichEdit()->Lines()->LoadFromStream(stream);
    ASSERT_TRUE(report.PrepareReport()) << report.Errors()->Text().toStdString();
    if (split) {
      EXPECT_GT(report.PreviewPages()->Count(), 20);
    }
    TvlxPDFExport filter(nullptr);
    filter.SetShowDialog(false);
    filter.SetShowProgress(false);
    filter.SetFileName(path);
    ASSERT_TRUE(report.Export(&filter)) << report.Errors()->Text().toStdString();
    EXPECT_EQ(report.Errors()->Count(), 0) << report.Errors()->Text().toStdString();
    const velmora::test::ToolResult text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0) << text.err.constData();
    QByteArray letters = text.out;
    letters.removeIf([](char c) { return c < 'a' || c > 'z'; });
    if (split)
      EXPECT_EQ(letters, word);
    else
      EXPECT_TRUE(letters.size() > 100 && word.startsWith(letters)) << letters.left(200).toStdString();
  }

  vlxRichShutdown();
}
