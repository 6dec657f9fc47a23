// Page 1 of the benchmark's list report in a real browser: headless
// Chromium shows the HTML export's text where pdftoppm shows the PDF
// export's (tests/export/html/compare_render.py says how close, and why).
// Both pictures stay in the build folder's artefacts/ for a reviewer.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "bench/ListReport.h"
#include "engine/vlxPreviewPages.h"
#include "export/html/vlxExportHTML.h"
#include "export/pdf/vlxExportPDF.h"
#include "tests/export/html/HTMLTestSupport.h"

using namespace velmora;
using namespace velmora::test;

TEST(HTMLBrowser, ListReportPageOneMatchesThePDF)
{
  LibraryRun library;
  QTemporaryDir dir;
  TClientDataSet data;
  bench::FillListData(data, 300);
  TvlxReport report;
  report.SetShowProgress(false);
  bench::BuildListReport(report, data);
  ASSERT_TRUE(report.PrepareReport()) << report.Errors()->Text().toStdString();

  TvlxPDFExport pdf(nullptr);
  pdf.SetShowDialog(false);
  pdf.PageNumbers = QStringLiteral("1");
  pdf.SetFileName(dir.filePath("list.pdf"));
  ASSERT_TRUE(report.Export(&pdf));
  TvlxHTMLExport html(nullptr);
  html.SetShowDialog(false);
  html.PageNumbers = QStringLiteral("1");
  html.SetFileName(dir.filePath("list.html"));
  ASSERT_TRUE(report.Export(&html));
  EXPECT_EQ(TidyErrors(dir.filePath("list.html")), QString());

  const QString artefacts = QDir::current().filePath(QStringLiteral("artefacts"));
  QDir().mkpath(artefacts);
  const ToolResult compared =
      runTool(QStringLiteral("python3"),
              {fixturePath(QStringLiteral("export/html/compare_render.py")), dir.filePath("list.html"),
               dir.filePath("list.pdf"), artefacts + QStringLiteral("/html-list-page1")},
              {}, 600000);
  EXPECT_EQ(compared.exitCode, 0) << compared.out.constData() << compared.err.constData();
}
