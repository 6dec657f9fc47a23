// The character-grid exports (dot-matrix, plain text, CSV) driven by the
// prepared pages' export driver over a two-page report prepared here as the
// engine does, against byte-exact fixtures compared with cmp.
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "core/vlxBands.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxPrinter.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "engine/vlxOutline.h"
#include "engine/vlxPreviewPages.h"
#include "export/vlxExportCSV.h"
#include "export/vlxExportDotMatrix.h"
#include "export/vlxExportText.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// Two pages prepared from one template page: Build places the template's
// objects and returns the memo whose text changes per page.
struct Prepared {
  // Build runs after the page has its parent and name, and before the preview pages exist, so the
  // template is complete when AddSourcePage receives it.
  Prepared(TvlxReportPage* Page, const std::function<TvlxCustomMemoView*(TvlxReportPage*)>& Build)
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    // The outline factory is global; the one it replaces is kept so that the destructor can put it
    // back.
    previous = vlxSetOutlineFactory([](TvlxCustomPreviewPages* p) { return new TvlxOutline(p); });
    report.EngineOptions()->SetNewSilentMode(simSilent);
    Page->SetParent(&report);
    Page->SetName(QStringLiteral("Page1"));
    TvlxCustomMemoView* changing = Build(Page);
    // Read once before the loop, because the first pass overwrites the memo's text and the # would
    // be gone for the second page.
    const QString text = changing->Text().trimmed();
    pages = std::make_unique<TvlxPreviewPages>(&report);
    pages->Initialize();
    pages->AddSourcePage(Page);
    pages->BeginPass();
    for (int i = 1; i <= 2; ++i) {
      pages->AddPage(Page);
      // Replaces in a copy, since QString::replace changes the string it is called on: "Row #"
      // gives "Row 1" on the first page and "Row 2" on the second.
      changing->SetText(QString(text).replace(QStringLiteral("#"), QString::number(i)));
      // Only the page's direct children that are bands are passed on; an object that Build puts
      // straight on the page would not reach the prepared pages.
      for (TvlxComponent* band : Page->Objects())
        if (dynamic_cast<TvlxBand*>(band)) pages->AddObject(band);
    }
    pages->Finish();
  }
  ~Prepared()
  {
    // The pages go first, while the report they point to and the outline factory they were made
    // with are still in place.
    pages.reset();
    vlxSetOutlineFactory(previous);
  }

  // What the filter writes when the driver runs it into a stream.
  QByteArray Export(TvlxCustomExportFilter& Filter)
  {
    TMemoryStream out;
    Filter.Stream = &out;
    Filter.SetShowDialog(false);
    Filter.SetShowProgress(false);
    // EXPECT rather than ASSERT: a fatal assertion cannot be used in a function that returns a
    // value, and Stream must be cleared below even after a failure, as the filter outlives the
    // local stream.
    EXPECT_TRUE(pages->Export(&Filter));
    Filter.Stream = nullptr;
    return out.Bytes();
  }

  TvlxReport report;
  TvlxOutlineFactory previous;
  std::unique_ptr<TvlxPreviewPages> pages;
};

// The band takes its width from the page, so the page's size must be set before this call;
// DotMatrixPage does that before Prepared runs Build.
template <class Band>
Band* AddBand(TvlxReportPage* Page, const char* Name, Extended Top, Extended Height)
{
  auto* band = new Band(Page);
  band->SetName(QString::fromLatin1(Name));
  band->SetBounds(0, Top, Page->Width(), Height);
  return band;
}

// The memo's top is fixed at 0, so it starts at the upper edge of its band; Left counts from the
// band too.
template <class Memo>
Memo* AddMemo(TvlxComponent* Band, const char* Name, Extended Left, Extended Width, Extended Height,
              const QString& Text)
{
  auto* memo = new Memo(Band);
  memo->SetName(QString::fromLatin1(Name));
  memo->SetBounds(Left, 0, Width, Height);
  memo->SetText(Text);
  return memo;
}

// A dot-matrix page of 20 x 5 cells: a title and a reset command in the
// page header, a framed bold row in the data band (its text changes).
TvlxCustomMemoView* BuildDotMatrixPage(TvlxReportPage* p)
{
  // The header takes character row 0 and the data band row 2, which leaves row 1 free between
  // them. The framed memo covers columns 2 to 7.
  TvlxBand* header = AddBand<TvlxPageHeader>(p, "PageHeader1", 0, vl1CharY);
  AddMemo<TvlxDMPMemoView>(header, "Title", 0, 5 * vl1CharX, vl1CharY, QStringLiteral("Title"));
  auto* command = new TvlxDMPCommand(header);
  command->SetName(QStringLiteral("Reset"));
  command->SetLeft(10 * vl1CharX);
  // Character codes in decimal, 27 and 64, which stand for Esc and @.
  command->SetCommand(QStringLiteral("#27#64"));
  TvlxBand* data = AddBand<TvlxMasterData>(p, "MasterData1", 2 * vl1CharY, vl1CharY);
  auto* row = AddMemo<TvlxDMPMemoView>(data, "Row", 2 * vl1CharX, 6 * vl1CharX, vl1CharY, "Row #");
  row->SetFontStyle(TvlxDMPFontStyles{fsxBold});
  row->Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
  return row;
}

TvlxDMPPage* DotMatrixPage()
{
  // Created without an owner; Prepared makes the report its parent. The size is worked out in
  // character cells and divided by vl01mm to get the unit the paper setters take.
  auto* page = new TvlxDMPPage(nullptr);
  page->SetPaperWidth(20 * vl1CharX / vl01mm);
  page->SetPaperHeight(5 * vl1CharY / vl01mm);
  return page;
}

void ExpectSameAsFixture(const QByteArray& Bytes, const QString& Fixture)
{
  SCOPED_TRACE(Fixture.toStdString());
  TTempFolder folder;
  const QString written = folder.FilePath(QStringLiteral("out"));
  SaveFileAtomic(written, Bytes);
  // cmp exits with 0 only for identical files, so both a difference and a fixture it cannot read
  // fail the test. The bytes are printed in hex because printer output holds control characters.
  const test::ToolResult cmp = test::runTool(QStringLiteral("cmp"), {test::fixturePath(Fixture), written});
  EXPECT_EQ(cmp.exitCode, 0) << cmp.out.toStdString() << Bytes.toHex(' ').toStdString();
}

}  // namespace

TEST(ExportThroughDriver, DotMatrixReport)
{
  Prepared prepared(DotMatrixPage(), BuildDotMatrixPage);
  TvlxDotMatrixExport filter(nullptr);
  filter.SetEscModel(1);
  ExpectSameAsFixture(prepared.Export(filter), QStringLiteral("export/dmp/driver.prn"));

  // The same after the prepared report went through its file: styles and
  // commands are kept.
  TMemoryStream file;
  prepared.pages->SaveToStream(file);
  // Saving leaves the position at the end of the stream, so it is rewound before the load.
  file.SetPosition(0);
  // A separate report and separate pages, so the styles and commands can come only from the
  // stream. Prepared::Export would run the original pages, hence the stream is set on the filter
  // by hand; the dialog and progress settings remain from the first export.
  TvlxReport loaded;
  TvlxPreviewPages pages(&loaded);
  pages.LoadFromStream(file, false);
  TMemoryStream out;
  filter.Stream = &out;
  ASSERT_TRUE(pages.Export(&filter));
  filter.Stream = nullptr;
  ExpectSameAsFixture(out.Bytes(), QStringLiteral("export/dmp/driver.prn"));
  EXPECT_EQ(loaded.Errors()->Count(), 0) << loaded.Errors()->Text().toStdString();
}

TEST(ExportThroughDriver, PlainText)
{
  Prepared prepared(new TvlxReportPage(nullptr), [](TvlxReportPage* p) {
    TvlxBand* data = AddBand<TvlxMasterData>(p, "MasterData1", 40, 20);
    auto* row = AddMemo<TvlxMemoView>(data, "Row", 10, 60, 20, "Row #");
    row->Font()->SetSize(10);
    return row;
  });
  TvlxSimpleTextExport filter(nullptr);
  ExpectSameAsFixture(prepared.Export(filter), QStringLiteral("export/text/driver.txt"));
}

TEST(ExportThroughDriver, Csv)
{
  Prepared prepared(new TvlxReportPage(nullptr), [](TvlxReportPage* p) {
    TvlxBand* data = AddBand<TvlxMasterData>(p, "MasterData1", 40, 20);
    // The text holds the separator set below and the other memo holds double quotes, the two cases
    // where a CSV field needs quoting. Only this memo changes: a;1 and then a;2.
    auto* first = AddMemo<TvlxMemoView>(data, "First", 10, 60, 20, "a;#");
    AddMemo<TvlxMemoView>(data, "Second", 80, 60, 20, "say \"hi\"");
    return first;
  });
  TvlxCSVExport filter(nullptr);
  filter.SetSeparator(QStringLiteral(";"));
  ExpectSameAsFixture(prepared.Export(filter), QStringLiteral("export/csv/driver.csv"));
}

TEST(ExportThroughDriver, DotMatrixObjectsSurviveTheTemplate)
{
  // Prepared makes these two calls for the other tests; this one builds its report directly and
  // has to make them itself.
  vlxObjectModelStartup();
  vlxRegisterReportObjects();
  TMemoryStream stream;
  {
    TvlxReport report;
    report.SetDotMatrixReport(true);
    auto* page = new TvlxDMPPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->SetFontStyle(TvlxDMPFontStyles{fsxCondensed});
    TvlxBand* band = AddBand<TvlxMasterData>(page, "MasterData1", vl1CharY, vl1CharY);
    auto* own = AddMemo<TvlxDMPMemoView>(band, "Own", vl1CharX, 4 * vl1CharX, vl1CharY, "own");
    own->SetFontStyle(TvlxDMPFontStyles{fsxBold, fsx12cpi});
    own->SetTruncOutboundText(true);
    // No font style is set here, unlike on Own, so after loading this memo must still follow its
    // parent's font while Own must not.
    AddMemo<TvlxDMPMemoView>(band, "Follower", 6 * vl1CharX, 4 * vl1CharX, vl1CharY, "follows");
    auto* line = new TvlxDMPLineView(band);
    line->SetName(QStringLiteral("Line"));
    line->SetBounds(0, 0, 5 * vl1CharX, 0);
    line->SetFontStyle(TvlxDMPFontStyles{fsxUnderline});
    auto* command = new TvlxDMPCommand(band);
    command->SetName(QStringLiteral("Command"));
    command->SetCommand(QStringLiteral("#27#64"));
    report.SaveToStream(stream);
  }
  stream.SetPosition(0);
  TvlxReport loaded;
  loaded.LoadFromStream(stream);
  EXPECT_TRUE(loaded.DotMatrixReport());
  auto* page = dynamic_cast<TvlxDMPPage*>(loaded.FindObject(QStringLiteral("Page1")));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->FontStyle(), TvlxDMPFontStyles{fsxCondensed});
  auto* own = dynamic_cast<TvlxDMPMemoView*>(loaded.FindObject(QStringLiteral("Own")));
  ASSERT_NE(own, nullptr);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces; the sets with one element do without them.
  EXPECT_EQ(own->FontStyle(), (TvlxDMPFontStyles{fsxBold, fsx12cpi}));
  EXPECT_FALSE(own->ParentFont());
  EXPECT_TRUE(own->TruncOutboundText());
  EXPECT_TRUE(own->Font()->Style().Contains(fsBold));
  auto* follower = dynamic_cast<TvlxDMPMemoView*>(loaded.FindObject(QStringLiteral("Follower")));
  ASSERT_NE(follower, nullptr);
  EXPECT_TRUE(follower->ParentFont());
  auto* line = dynamic_cast<TvlxDMPLineView*>(loaded.FindObject(QStringLiteral("Line")));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->FontStyle(), TvlxDMPFontStyles{fsxUnderline});
  auto* command = dynamic_cast<TvlxDMPCommand*>(loaded.FindObject(QStringLiteral("Command")));
  ASSERT_NE(command, nullptr);
  // ToChr turns the decimal codes into characters: #27 becomes 0x1B and #64 becomes @.
  EXPECT_EQ(command->ToChr(), QStringLiteral("\x1b@"));
  EXPECT_EQ(loaded.Errors()->Count(), 0) << loaded.Errors()->Text().toStdString();
}

TEST(ExportThroughDriver, PrintingADotMatrixReportGoesToItsExport)
{
  if (!vlxGlobalPrinters().HasPhysicalPrinters()) GTEST_SKIP() << "no print server";
  Prepared prepared(DotMatrixPage(), BuildDotMatrixPage);
  // Prepared leaves this flag unset, and the direct export does not need it; here Print has to
  // recognise a dot-matrix report.
  prepared.report.SetDotMatrixReport(true);
  prepared.report.PrintOptions()->SetShowDialog(false);
  vlxDotMatrixExportStartup();
  TTempFolder folder;
  // Print is not handed this filter, yet the output is expected in its file. The model matches the
  // one in DotMatrixReport, so the same fixture serves both routes.
  TvlxDotMatrixExport filter(nullptr);
  filter.Report = &prepared.report;
  filter.SetEscModel(1);
  filter.SetSaveToFile(true);
  filter.SetFileName(folder.FilePath(QStringLiteral("printed.prn")));
  // A non-fatal check, so that the shutdown paired with the startup above still runs when printing
  // fails.
  EXPECT_TRUE(prepared.pages->Print());
  vlxDotMatrixExportShutdown();
  QFile file(filter.FileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ExpectSameAsFixture(file.readAll(), QStringLiteral("export/dmp/driver.prn"));
}
