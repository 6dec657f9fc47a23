// Barcodes from template to PDF: a list with one Code 128 barcode per
// record (from a field) and a QR symbol (from an expression), prepared by
// the engine and exported to PDF; pdftoppm draws the first page and
// zbarimg reads the barcodes back from it. The page stays as
// artefacts/barcode-pdf-page1.png in the build folder for a reviewer.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "adapter/vlxLibrary.h"
#include "core/vlxBands.h"
#include "core/vlxDBDataset.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "export/pdf/vlxExportPDF.h"
#include "objects/barcode/vlxBarcode.h"
#include "platform/data/DBClient.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::haveTool;
using velmora::test::runTool;

// Both lists are sorted before they are compared, so the order in which the symbols are found on
// the page does not matter, while a missing, repeated or misread one fails the test.
TEST(BarcodePDF, BarcodesOfEveryRecordAreReadBackFromThePage)
{
  if (!haveTool(QStringLiteral("zbarimg")) || !haveTool(QStringLiteral("pdftoppm")))
    GTEST_SKIP() << "zbarimg (zbar-tools) or pdftoppm (poppler-utils) is not installed";
  vlxLibraryStartup();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("barcodes.pdf"));
  constexpr int kRecords = 5;
  // Declared before the report and therefore destroyed after it, since the report's dataset is
  // given its address.
  TClientDataSet data;
  data.FieldDefs().Add(QStringLiteral("CODE"), ftString, 20);
  data.CreateDataSet();
  for (int i = 0; i < kRecords; ++i) {
    data.Append();
    data.FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("ITEM-%1").arg(1000 + i));
    data.Post();
  }
  data.First();

  TvlxReport report;
  report.SetShowProgress(false);
  auto* ds = new TvlxDBDataset(&report);
  ds->SetName(QStringLiteral("DataSet1"));
  // The band, the linear barcode and the expression refer to the dataset by this user name, not by
  // "DataSet1".
  ds->SetUserName(QStringLiteral("Data"));
  ds->SetDataSet(&data);
  report.DataSets()->Add(ds);
  auto* page = new TvlxReportPage(&report);
  page->SetName(QStringLiteral("Page1"));
  auto* master = new TvlxMasterData(page);
  master->SetName(QStringLiteral("MasterData1"));
  // Only the first page is drawn, so the five bands of height 110, 550 together, have to fit on
  // it.
  master->SetBounds(0, 40, 700, 110);
  master->SetDataSetName(QStringLiteral("Data"));
  auto* linear = new TvlxBarCodeView(master);
  linear->SetName(QStringLiteral("Code"));
  linear->SetBarType(bcCode128B);
  linear->SetBounds(20, 10, 100, 80);
  linear->SetDataSetName(QStringLiteral("Data"));
  linear->SetDataField(QStringLiteral("CODE"));
  auto* qr = new TvlxBarCodeView(master);
  qr->SetName(QStringLiteral("Symbol"));
  qr->SetBarType(bcCodeQR_4);
  qr->SetZoom(3);
  qr->SetBounds(400, 0, 99, 99);
  // The prefix tells the two symbols of a record apart: "ITEM-1000" can only come from the linear
  // one, "QR ITEM-1000" only from the QR code.
  qr->SetExpression(QStringLiteral("'QR ' + <Data.\"CODE\">"));

  ASSERT_TRUE(report.PrepareReport()) << report.Errors()->Text().toStdString();
  TvlxPDFExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.SetFileName(path);
  ASSERT_TRUE(report.Export(&filter)) << report.Errors()->Text().toStdString();
  EXPECT_EQ(report.Errors()->Count(), 0) << report.Errors()->Text().toStdString();

  const QString artefacts = QDir::current().filePath(QStringLiteral("artefacts"));
  QDir().mkpath(artefacts);
  const QString png = artefacts + QStringLiteral("/barcode-pdf-page1");
  // With -singlefile pdftoppm adds just ".png" to the given name and no page number, which is the
  // name zbarimg gets below.
  ASSERT_EQ(
      runTool("pdftoppm", {"-r", "200", "-f", "1", "-l", "1", "-png", "-singlefile", path, png}).exitCode, 0);
  // With --raw each symbol's text is printed without its barcode type, one per line, so splitting
  // at line ends yields the plain values.
  const auto read = runTool("zbarimg", {"--raw", "-q", png + QStringLiteral(".png")});
  QStringList found = QString::fromUtf8(read.out).split(u'\n', Qt::SkipEmptyParts);
  found.sort();
  // Two texts per record, ten in all, from ITEM-1000 to QR ITEM-1004.
  QStringList expected;
  for (int i = 0; i < kRecords; ++i)
    expected << QStringLiteral("ITEM-%1").arg(1000 + i) << QStringLiteral("QR ITEM-%1").arg(1000 + i);
  expected.sort();
  EXPECT_EQ(found, expected) << read.out.constData();
}
