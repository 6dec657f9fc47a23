// A report over a query on a table of 100,000 rows: the engine prepares it
// through the client data set over the query, and the PDF export writes
// every row (checked with pdfinfo and pdftotext).
#include <QRegularExpression>

#include "DataFixture.h"
#include "export/pdf/vlxExportPDF.h"

using namespace velmora;
using namespace velmora::test;

TEST_F(DataReport, HundredThousandRowsPrepareAndExportToPdf)
{
  constexpr int kRows = 100000;
  const QString file =
      MakeSqlite(QStringLiteral("CREATE TABLE big (N INTEGER, T TEXT);\n"
                                "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                "WHERE n < %1)\n"
                                "INSERT INTO big SELECT n, 'row ' || n FROM c;\n")
                     .arg(kRows)
                     .toUtf8());
  TvlxDBXQuery* query =
      AddSqliteQuery(file, QStringLiteral("SELECT N, T FROM big WHERE N >= :FROM ORDER BY N"));
  query->ParamByName(QStringLiteral("FROM"))->SetExpression(QStringLiteral("1"));
  Report->EngineOptions()->SetUseFileCache(true);
  AddBand(query, QStringLiteral("[Query.\"T\"]"));
  auto* band = dynamic_cast<TvlxBand*>(Report->FindObject(QStringLiteral("MasterData1")));
  ASSERT_NE(band, nullptr);
  band->SetHeight(16);
  dynamic_cast<TvlxMemoView*>(Report->FindObject(QStringLiteral("Memo1")))->SetBounds(0, 0, 200, 16);

  ASSERT_TRUE(Report->PrepareReport()) << Report->Errors()->Text().toStdString();
  const int pages = Report->PreviewPages()->Count();
  ASSERT_GT(pages, 100);

  const QString pdf = Dir.filePath(QStringLiteral("big.pdf"));
  TvlxPDFExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.SetFileName(pdf);
  ASSERT_TRUE(Report->Export(&filter)) << Report->Errors()->Text().toStdString();

  const ToolResult info = runTool(QStringLiteral("pdfinfo"), {pdf});
  EXPECT_TRUE(info.out.contains(QStringLiteral("Pages:           %1").arg(pages).toUtf8()))
      << info.out.constData();
  const ToolResult text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, {}, 600000);
  ASSERT_EQ(text.exitCode, 0) << text.err.constData();
  // Every row once, in order.
  const QStringList rows = QString::fromUtf8(text.out).split(
      QRegularExpression(QStringLiteral("[\\r\\n\\f]+")), Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), kRows);
  EXPECT_EQ(rows.first(), QStringLiteral("row 1"));
  EXPECT_EQ(rows[49999], QStringLiteral("row 50000"));
  EXPECT_EQ(rows.last(), QStringLiteral("row 100000"));
}
