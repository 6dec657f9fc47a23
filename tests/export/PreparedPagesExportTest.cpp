// Prepared pages exported end to end through a real filter (plain text) by
// the export driver of the store.
#include <gtest/gtest.h>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPreviewPages.h"
#include "export/vlxExportText.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

using namespace velmora;

TEST(PreparedPagesExport, DriverWritesTheChosenPagesWithTheirTexts)
{
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  TvlxReport report;
  auto* page = new TvlxReportPage(&report);
  page->SetName(QStringLiteral("Page1"));
  auto* band = new TvlxMasterData(page);
  band->SetName(QStringLiteral("MasterData1"));
  band->SetBounds(0, 20, 600, 40);
  auto* memo = new TvlxMemoView(band);
  memo->SetName(QStringLiteral("Memo1"));
  memo->SetBounds(10, 0, 400, 30);
  memo->Font()->SetName(QStringLiteral("Arial"));

  TvlxPreviewPages pages(&report);
  pages.Initialize();
  pages.AddSourcePage(page);
  pages.BeginPass();
  for (int i = 1; i <= 4; ++i) {
    pages.AddPage(page);
    // The band and memo are reused for every page, so the text must be set before AddObject takes
    // the band. The macro stays in the text, since the total is unknown while pages are still
    // being added.
    memo->SetText(QStringLiteral("Sheet %1 of [TOTALPAGES#]").arg(i));
    pages.AddObject(band);
  }
  pages.Finish();

  TMemoryStream out;
  TvlxSimpleTextExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.Stream = &out;
  // Pages 1 and 3 are left out, yet the texts below still say "of 4": the macro counts the
  // prepared pages, not the exported ones.
  filter.PageNumbers = QStringLiteral("2,4");
  ASSERT_TRUE(pages.Export(&filter));
  const QString text = QString::fromLatin1(out.Bytes());
  EXPECT_TRUE(text.contains(QStringLiteral("Sheet 2 of 4"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Sheet 4 of 4"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Sheet 1"))) << text.toStdString();
  // Page order must survive the selection, so the text of page 2 comes before that of page 4.
  EXPECT_LT(text.indexOf(QStringLiteral("Sheet 2")), text.indexOf(QStringLiteral("Sheet 4")));
  // Two pages are exported and two form feeds expected, so the last page ends with one too.
  EXPECT_EQ(text.count(QLatin1Char('\f')), 2);
}
