/*
 * Tests bands, report and dialog pages, subreports and the start-up cursors, partly on objects
 * built in code and partly on XML templates. The fixture fills the class registry once, which
 * GetClass and the template loader depend on. Load and Save pass templates through memory streams,
 * and Dump turns a loaded report into text so that two reports can be compared. A template holding
 * a TvlxSubreport may only be loaded while a SubreportRegistration is alive. Many tests also check
 * the links between objects: a refused cycle must keep the former link, and freeing one end must
 * clear the other.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "core/vlxBands.h"
#include "core/vlxDataSet.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxStyles.h"
#include "core/vlxSubreport.h"
#include "core/vlxView.h"
#include "platform/base/Streams.h"
#include "platform/base/TypInfo.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Cursors.h"

using namespace velmora;

namespace velmora::bandtest {

// A dot-matrix page as far as bands are concerned: recognised by class name.
class TvlxDMPPage : public TvlxReportPage {
  // Bands go by this class name, so it has to stay TvlxDMPPage for DotMatrixPagesSnapBands to get
  // snapped values.
  VELMORA_CLASS(TvlxDMPPage, TvlxReportPage)

 public:
  explicit TvlxDMPPage(TComponent* AOwner) : TvlxReportPage(AOwner) {}
};

}  // namespace velmora::bandtest

namespace {

// gtest calls SetUpTestSuite once, before the first test of the suite, so the tests share one
// class registry. A test that changes the registry has to restore it, as SubreportRegistration
// does.
class BandsPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vlxObjectModelStartup(); }
};

// Registers the subreport (and so the view base) for one test. The tree
// tests of this executable register stand-in views under the same names:
// a stand-in is put aside meanwhile and registered again afterwards.
class SubreportRegistration {
 public:
  SubreportRegistration() : FStandIn(GetClass(QStringLiteral("TvlxView")))
  {
    if (FStandIn == TvlxView::StaticClass()) FStandIn = nullptr;
    if (FStandIn) UnRegisterClass(FStandIn);
    FRegisteredView = !GetClass(QStringLiteral("TvlxView"));
    RegisterClass(TvlxSubreport::StaticClass());
  }
  ~SubreportRegistration()
  {
    UnRegisterClass(TvlxSubreport::StaticClass());
    if (FRegisteredView) UnRegisterClass(TvlxView::StaticClass());
    if (FStandIn) RegisterClass(FStandIn);
  }

 private:
  // The class put aside, or null when the name was free or already held the real view.
  TClass FStandIn;
  // True when TvlxView was unregistered before the subreport came in, so that the destructor has
  // to remove it.
  bool FRegisteredView = false;
};

// Returns the saved template as text, read from the stream as UTF-8, the encoding Load writes.
QString Save(TvlxReport& Report)
{
  TMemoryStream stream;
  Report.SaveToStream(stream);
  return QString::fromUtf8(stream.Bytes());
}

void Load(TvlxReport& Report, const QString& Xml)
{
  TMemoryStream stream;
  stream.WriteBytes(Xml.toUtf8());
  // Writing leaves the position at the end, so without this step the report would find nothing to
  // read.
  stream.SetPosition(0);
  Report.LoadFromStream(stream);
}

TEST_F(BandsPages, KindTableNamesAndDefaults)
{
  struct Kind {
    const char* Class;
    int Number;
    const char* Name;
  };
  // Class name, expected BandNumber and expected BandName. The last two rows report number 0 just
  // as TvlxReportTitle does, so a number alone doesn't identify a class.
  const Kind kinds[] = {{"TvlxReportTitle", 0, "ReportTitle"},
                        {"TvlxReportSummary", 1, "ReportSummary"},
                        {"TvlxPageHeader", 2, "PageHeader"},
                        {"TvlxPageFooter", 3, "PageFooter"},
                        {"TvlxHeader", 4, "Header"},
                        {"TvlxFooter", 5, "Footer"},
                        {"TvlxMasterData", 6, "MasterData"},
                        {"TvlxDetailData", 7, "DetailData"},
                        {"TvlxSubdetailData", 8, "SubdetailData"},
                        {"TvlxDataBand4", 9, "Data4"},
                        {"TvlxDataBand5", 10, "Data5"},
                        {"TvlxDataBand6", 11, "Data6"},
                        {"TvlxGroupHeader", 12, "GroupHeader"},
                        {"TvlxGroupFooter", 13, "GroupFooter"},
                        {"TvlxChild", 14, "Child"},
                        {"TvlxColumnHeader", 15, "ColumnHeader"},
                        {"TvlxColumnFooter", 16, "ColumnFooter"},
                        {"TvlxOverlay", 17, "Overlay"},
                        {"TvlxNullBand", 0, "Null"},
                        {"TvlxDataBand", 0, "Data"}};
  TvlxReport report;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.Class);
    TClass cls = GetClass(QString::fromLatin1(k.Class));
    // TvlxDataBand is the common base of the data bands, and its class is taken directly instead
    // of relying on the lookup by name.
    if (QByteArray(k.Class) == "TvlxDataBand") cls = TvlxDataBand::StaticClass();
    ASSERT_NE(cls, nullptr);
    // Create is called through the class reference and gives a general object; the cast holds
    // because each row of the table names a band class.
    auto* band = static_cast<TvlxBand*>(cls->Create(&report));
    EXPECT_EQ(band->BandNumber(), k.Number);
    EXPECT_EQ(band->BandName(), QString::fromLatin1(k.Name));
    EXPECT_TRUE(band->ParentFont());
    EXPECT_TRUE(band->Visible());
    EXPECT_FALSE(band->Vertical());
    EXPECT_EQ(band->FOriginalObjectsCount, -1);
    // The description follows the inheritance: whatever derives from TvlxDataBand says "Data
    // band", from MasterData to Data6 and the base itself, while the others keep the general text.
    EXPECT_EQ(band->GetDescription(), dynamic_cast<TvlxDataBand*>(band) ? QStringLiteral("Data band")
                                                                        : QStringLiteral("Band object"));
  }
  // The table above has 20 rows; without TvlxNullBand and TvlxDataBand, 18 kinds remain, numbered
  // 0 to 17.
  EXPECT_EQ(vlxBandKinds().size(), 18u);
  TvlxPageHeader header(nullptr);
  EXPECT_TRUE(header.PrintOnFirstPage());
  TvlxPageFooter footer(nullptr);
  EXPECT_TRUE(footer.PrintOnFirstPage());
  EXPECT_TRUE(footer.PrintOnLastPage());
}

// The published names of a class, in table order, from the given one on.
QStringList PublishedAfter(TClass Class, const QString& First)
{
  QStringList names;
  for (const auto& prop : Class->PropList())
    names << prop->Name();
  // Keeps First itself and drops the names before it, so the lists below needn't repeat what the
  // base classes publish ahead of that point.
  return names.mid(names.indexOf(First));
}

TEST_F(BandsPages, PublishedListsInOrder)
{
  // The part shared by all the band classes checked here. It comes first in each list, and the
  // names a class adds itself follow in the order they are published.
  const QString common = QStringLiteral(
      "Font Height Left ParentFont Restrictions Top Vertical Visible Width OnAfterCalcHeight OnAfterPrint "
      "OnBeforePrint");
  struct Case {
    TClass Class;
    const char* Own;
  };
  const Case cases[] = {
      {TvlxReportTitle::StaticClass(),
       "AllowSplit Child KeepChild PrintChildIfInvisible StartNewPage Stretched"},
      {TvlxPageHeader::StaticClass(), "Child PrintChildIfInvisible PrintOnFirstPage Stretched"},
      {TvlxPageFooter::StaticClass(), "PrintOnFirstPage PrintOnLastPage"},
      {TvlxHeader::StaticClass(),
       "AllowSplit Child KeepChild PrintChildIfInvisible ReprintOnNewPage StartNewPage Stretched"},
      {TvlxFooter::StaticClass(), "AllowSplit Child KeepChild PrintChildIfInvisible Stretched"},
      {TvlxDetailData::StaticClass(),
       "AllowSplit Child Columns ColumnWidth ColumnGap DataSet DataSetName FooterAfterEach KeepChild "
       "KeepFooter "
       "KeepHeader KeepTogether OutlineText PrintChildIfInvisible PrintIfDetailEmpty RowCount StartNewPage "
       "Stretched OnMasterDetail"},
      {TvlxGroupHeader::StaticClass(),
       "AllowSplit Child Condition DrillDown ExpandDrillDown KeepChild KeepTogether ReprintOnNewPage "
       "OutlineText "
       "PrintChildIfInvisible ResetPageNumbers ShowFooterIfDrillDown ShowChildIfDrillDown StartNewPage "
       "Stretched "
       "DrillName"},
      {TvlxGroupFooter::StaticClass(),
       "AllowSplit Child HideIfSingleDataRecord KeepChild PrintChildIfInvisible Stretched"},
      {TvlxColumnHeader::StaticClass(), "Child Stretched"},
      {TvlxColumnFooter::StaticClass(), ""},
      {TvlxOverlay::StaticClass(), "PrintOnTop"},
      {TvlxNullBand::StaticClass(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Class->ClassName().toStdString());
    // For a class that adds nothing, such as TvlxColumnFooter, Own is empty and trimmed() removes
    // the blank left at the end.
    const QString expected = (common + QLatin1Char(' ') + QString::fromLatin1(c.Own)).trimmed();
    EXPECT_EQ(PublishedAfter(c.Class, QStringLiteral("Font")).join(QLatin1Char(' ')), expected);
  }
  EXPECT_EQ(
      PublishedAfter(TvlxReportPage::StaticClass(), QStringLiteral("Orientation")).join(QLatin1Char(' ')),
      QStringLiteral("Orientation PaperWidth PaperHeight PaperSize LeftMargin RightMargin TopMargin "
                     "BottomMargin MirrorMargins Columns ColumnWidth ColumnPositions Bin BinOtherPages "
                     "BackPicture BackPictureVisible BackPicturePrintable PageCount Color DataSet "
                     "DataSetName Duplex Frame EndlessHeight EndlessWidth LargeDesignHeight OutlineText "
                     "PrintIfEmpty PrintOnPreviousPage ResetPageNumbers TitleBeforeHeader HGuides VGuides "
                     "OnAfterPrint OnBeforePrint OnManualBuild"));
  EXPECT_EQ(
      PublishedAfter(TvlxDialogPage::StaticClass(), QStringLiteral("BorderStyle")).join(QLatin1Char(' ')),
      QStringLiteral("BorderStyle Caption Color Height ClientHeight Left Position Top Width ClientWidth "
                     "WindowState OnActivate OnClick OnCloseQuery OnDeactivate OnHide OnKeyDown OnKeyPress "
                     "OnKeyUp OnShow OnResize"));
  // RowCount has no default: always written.
  EXPECT_FALSE(GetPropInfo(TvlxMasterData::StaticClass(), u"RowCount")->HasDefault());
  // PaperSize has no default either, so the 9 of a new page is written out as well.
  EXPECT_FALSE(GetPropInfo(TvlxReportPage::StaticClass(), u"PaperSize")->HasDefault());
}

TEST_F(BandsPages, ChildCyclesAreRefused)
{
  TvlxReport report;
  auto* page = new TvlxReportPage(&report);
  auto* a = new TvlxChild(page);
  auto* b = new TvlxChild(page);
  auto* c = new TvlxChild(page);
  // Tries a link that would close a loop and checks two things: the message, and that the band
  // still has the child it had before. SetChild therefore has to test for a loop before it changes
  // anything.
  auto expectRefused = [](TvlxBand* band, TvlxBand* child, TvlxBand* kept) {
    try {
      band->SetChild(child);
      ADD_FAILURE() << "cycle accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Circular child reference is not allowed"));
    }
    EXPECT_EQ(band->Child(), kept);
  };
  expectRefused(a, a, nullptr);
  a->SetChild(b);
  // a already leads to b, so b leading back to a would make a loop of two.
  expectRefused(b, a, nullptr);
  b->SetChild(c);
  // The chain is now a, b, c. The loop only shows when the search follows every link from a down
  // to c, not just the direct child.
  expectRefused(c, a, nullptr);
  a->SetChild(nullptr);
  c->SetChild(a);  // no loop now: a has no child
  EXPECT_EQ(c->Child(), a);
  // A removed child band clears the reference.
  b->Free();
  EXPECT_EQ(a->Child(), nullptr);
}

TEST_F(BandsPages, DataBandRowCountAndColumns)
{
  TvlxMasterData band(nullptr);
  // RowCount feeds the band's own virtual data set, which lets a band without a real data set run
  // through a fixed number of records.
  band.SetRowCount(5);
  TvlxUserDataSet* ds = band.VirtualDataSet();
  EXPECT_EQ(ds->RecordCount(), 5);
  ds->First();
  int records = 0;
  while (!ds->Eof()) {
    ++records;
    ds->Next();
  }
  EXPECT_EQ(records, 5);
  // With no rows the data set is at its end right after First, so a loop like the one above runs
  // zero times.
  band.SetRowCount(0);
  ds->First();
  EXPECT_TRUE(ds->Eof());

  band.SetColumns(3);
  band.SetColumnWidth(100);
  band.SetColumnGap(10);
  struct Step {
    int Set;
    int Column;
    Extended Left;
  };
  // With width 100 and gap 10 the columns are 110 apart: column 2 starts at 1 * 110 = 110 and
  // column 3 at 2 * 110 = 220. Column 4 is past the three columns and wraps round to column 1 at
  // 0.
  for (const Step s : {Step{2, 2, 110}, Step{3, 3, 220}, Step{4, 1, 0}, Step{1, 1, 0}}) {
    // Set before each step so that a reset shows: going to column 1 starts a new row and puts
    // FMaxY back to 0, while the other columns keep the 50.
    band.FMaxY = 50;
    band.SetCurColumn(s.Set);
    EXPECT_EQ(band.CurColumn(), s.Column);
    EXPECT_EQ(band.Left(), s.Left);
    EXPECT_EQ(band.FMaxY, s.Column == 1 ? 0 : 50);
  }
}

TEST_F(BandsPages, DataBandDataSetByNameAndRemoval)
{
  TvlxReport report;
  auto* data = new TvlxDataPage(&report);
  EXPECT_EQ(data->Width(), 1000);
  auto* ds = new TvlxUserDataSet(data);
  ds->SetName(QStringLiteral("Customers"));
  auto* page = new TvlxReportPage(&report);
  auto* band = new TvlxMasterData(page);
  // The lookup ignores case, so customers finds Customers. While a data set is linked, the name
  // read back comes from the data set itself, not from the text given here.
  band->SetDataSetName(QStringLiteral("customers"));
  EXPECT_EQ(band->DataSet(), ds);
  EXPECT_EQ(band->DataSetName(), QStringLiteral("Customers"));
  band->SetDataSetName(QStringLiteral("Unknown"));
  EXPECT_EQ(band->DataSet(), ds);  // an unknown name keeps the dataset
  page->SetDataSet(ds);
  EXPECT_EQ(page->DataSetName(), QStringLiteral("Customers"));
  // Freeing the data set has to clear the pointers in both the band and the page, or they would
  // point at a destroyed object.
  ds->Free();
  EXPECT_EQ(band->DataSet(), nullptr);
  EXPECT_EQ(page->DataSet(), nullptr);
  EXPECT_EQ(band->DataSetName(), QStringLiteral("Unknown"));  // the name stored last
}

TEST_F(BandsPages, GroupHeaderDiffCarriesTheDrillName)
{
  TvlxGroupHeader a(nullptr), b(nullptr);
  // Even two equal headers give the t attribute, so an empty result isn't the sign of no
  // difference.
  EXPECT_EQ(a.Diff(&b), QStringLiteral(" t=\"0\""));
  a.SetDrillDown(true);
  a.SetDrillName(QStringLiteral("G1"));
  // The drill name is written, but DrillDown, which differs as well, doesn't appear in the text.
  EXPECT_EQ(a.Diff(&b), QStringLiteral(" t=\"0\" DrillName=\"G1\""));
}

TEST_F(BandsPages, DotMatrixPagesSnapBands)
{
  TvlxReport report;
  auto* page = new bandtest::TvlxDMPPage(&report);
  auto* band = new TvlxMasterData(page);
  // Vertical values land on multiples of 17 and horizontal ones on multiples of 9.6: 20 becomes
  // 17, a left of 10 becomes 9.6, and a height of 40 becomes 2 * 17 = 34.
  band->SetTop(20);
  EXPECT_EQ(band->Top(), 17);
  band->SetLeft(10);
  EXPECT_DOUBLE_EQ(band->Left(), 9.6);
  band->SetHeight(40);
  EXPECT_EQ(band->Height(), 34);
  // The same band class on an ordinary page keeps its 20, so the snapping depends on the page and
  // not on the band.
  auto* plain = new TvlxMasterData(new TvlxReportPage(&report));
  plain->SetTop(20);
  EXPECT_EQ(plain->Top(), 20);
}

TEST_F(BandsPages, NewPageIsA4Portrait)
{
  TvlxReport report;
  auto* page = new TvlxReportPage(&report);
  EXPECT_EQ(page->PaperSize(), 9);
  EXPECT_EQ(page->PaperWidth(), 210);
  EXPECT_EQ(page->PaperHeight(), 297);
  // Page sizes in pixels follow from millimetres at 96 pixels per inch, rounded: 210 / 25.4 * 96 =
  // 793.7 gives 794, and 297 / 25.4 * 96 = 1122.5 gives 1123.
  EXPECT_EQ(page->Width(), 794);
  EXPECT_EQ(page->Height(), 1123);
  EXPECT_EQ(page->Orientation(), poPortrait);
  EXPECT_EQ(page->LeftMargin(), 0);
  EXPECT_EQ(page->Bin(), 7);
  EXPECT_EQ(page->BinOtherPages(), 7);
  EXPECT_EQ(page->PageCount(), 1);
  EXPECT_EQ(page->Color(), clTransparent);
  EXPECT_TRUE(page->PrintIfEmpty());
  EXPECT_TRUE(page->TitleBeforeHeader());
  EXPECT_TRUE(page->BackPictureVisible());
  EXPECT_TRUE(page->BackPicturePrintable());
  EXPECT_EQ(page->BaseName(), QStringLiteral("Page"));
  EXPECT_EQ(page->GetDescription(), QStringLiteral("Report page"));
  // A new page has no margins; SetDefaults sets them to 10 and takes the paper from the current
  // printer. The size then depends on the machine, so it is compared with the printer's values and
  // not with fixed numbers.
  page->SetDefaults();
  EXPECT_EQ(page->LeftMargin(), 10);
  EXPECT_EQ(page->BottomMargin(), 10);
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(page->PaperSize(), printer->DefPaper());
  EXPECT_EQ(page->PaperWidth(), printer->DefPaperWidth());
  // The page count doesn't go below 1, so asking for 0 leaves it at 1.
  page->SetPageCount(0);
  EXPECT_EQ(page->PageCount(), 1);
  page->SetPageCount(3);
  EXPECT_EQ(page->PageCount(), 3);
}

TEST_F(BandsPages, BackgroundIsDrawnOverThePrintableArea)
{
  TvlxReportPage page(nullptr);
  // A custom size of 40 x 30 mm is about 151 x 113 pixels, which fits the 160 x 120 bitmap.
  page.SetSizeAndDimensions(256, 40, 30);
  page.SetLeftMargin(10);
  page.SetTopMargin(5);
  page.SetColor(clRed);
  TBitmap bmp;
  bmp.SetSize(160, 120);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect{0, 0, 160, 120});
  page.Draw(bmp.Canvas(), 1, 1, 0, 0);
  // The background covers the paper without its margins: 40 mm less the left margin of 10 leaves
  // 30 mm, the right margin being 0.
  EXPECT_EQ(page.BackPictureView()->Width(), 30 * vl01mm);
  // The left margin of 10 mm is about 38 pixels and the top margin of 5 mm about 19. The point at
  // 20, 10 therefore lies outside the printable area, and the one at 60, 40 inside it.
  EXPECT_EQ(bmp.Canvas()->Pixels(20, 10), clWhite);  // in the left margin
  EXPECT_EQ(bmp.Canvas()->Pixels(60, 40), clRed);
  // Hiding the back picture also turns off the page colour, so the bitmap has to stay white on the
  // second run.
  page.SetBackPictureVisible(false);
  // Draw works on the same canvas and may leave its brush changed, so both style and colour are
  // set again before the bitmap is cleared.
  bmp.Canvas()->Brush()->SetStyle(bsSolid);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(TRect{0, 0, 160, 120});
  page.Draw(bmp.Canvas(), 1, 1, 0, 0);
  EXPECT_EQ(bmp.Canvas()->Pixels(60, 40), clWhite);
}

TEST_F(BandsPages, OrientationTurnsPaperAndMargins)
{
  TvlxReportPage page(nullptr);
  page.SetLeftMargin(10);
  page.SetTopMargin(20);
  page.SetRightMargin(30);
  page.SetBottomMargin(40);
  // The margins turn with the paper, each taking the value of its neighbour. Left gets the old top
  // (20), top the old right (30), right the old bottom (40) and bottom the old left (10).
  page.SetOrientation(poLandscape);
  EXPECT_EQ(page.LeftMargin(), 20);
  EXPECT_EQ(page.TopMargin(), 30);
  EXPECT_EQ(page.RightMargin(), 40);
  EXPECT_EQ(page.BottomMargin(), 10);
  EXPECT_EQ(page.PaperWidth(), 297);
  EXPECT_EQ(page.Width(), 1123);
  page.SetOrientation(poLandscape);  // the same value changes nothing
  EXPECT_EQ(page.LeftMargin(), 20);
  // Turning back has to be the exact inverse. A second turn in the same direction would give a
  // left margin of 30 instead of the original 10.
  page.SetOrientation(poPortrait);
  EXPECT_EQ(page.LeftMargin(), 10);
  EXPECT_EQ(page.TopMargin(), 20);
  EXPECT_EQ(page.RightMargin(), 30);
  EXPECT_EQ(page.BottomMargin(), 40);
  EXPECT_EQ(page.Height(), 1123);
  // A code set while landscape is turned.
  page.SetOrientation(poLandscape);
  // The table holds 148 x 210, so on a landscape page width and height must be swapped while the
  // size is being set.
  page.SetPaperSize(11);  // A5, 148 x 210
  EXPECT_EQ(page.PaperWidth(), 210);
  EXPECT_EQ(page.PaperHeight(), 148);
}

TEST_F(BandsPages, PaperSizesAndCodes)
{
  TvlxReportPage page(nullptr);
  // Millimetres are rounded to eight decimals, which turns ...456789 into ...45679. Setting a
  // width by hand also changes the paper code to 256, as the size no longer follows from a listed
  // paper.
  page.SetPaperWidth(100.123456789);
  EXPECT_DOUBLE_EQ(page.PaperWidth(), 100.12345679);
  EXPECT_EQ(page.PaperSize(), 256);
  EXPECT_EQ(page.Width(), 378);
  page.SetPaperSize(9);
  EXPECT_EQ(page.PaperWidth(), 210);
  page.SetPaperSize(999);  // custom: nothing else changes
  EXPECT_EQ(page.PaperWidth(), 210);
  page.SetPaperSize(200);  // not in the table: the size stays
  EXPECT_EQ(page.PaperSize(), 200);
  EXPECT_EQ(page.PaperWidth(), 210);
  // The 4 in the ninth decimal is rounded away, leaving exactly 50. The height of 60 mm gives 60 /
  // 25.4 * 96 = 226.8, so 227 pixels.
  page.SetSizeAndDimensions(256, 50.000000004, 60);
  EXPECT_DOUBLE_EQ(page.PaperWidth(), 50);
  EXPECT_EQ(page.Height(), 227);
}

TEST_F(BandsPages, ColumnsOverThePrintableWidth)
{
  TvlxReportPage page(nullptr);
  page.SetLeftMargin(10);
  page.SetRightMargin(10);
  page.SetColumns(3);
  // The printable width is 210 - 10 - 10 = 190 mm, and a third of it is 63.33. The columns start
  // at 0, 63.33 and 126.67, kept as text in a string list.
  EXPECT_NEAR(page.ColumnWidth(), 63.3333333333, 1e-9);
  ASSERT_EQ(page.ColumnPositions()->Count(), 3);
  EXPECT_EQ(page.ColumnPositions()->Strings(0), QStringLiteral("0"));
  EXPECT_TRUE(page.ColumnPositions()->Strings(1).startsWith(QStringLiteral("63.333")));
  EXPECT_TRUE(page.ColumnPositions()->Strings(2).startsWith(QStringLiteral("126.666")));
  page.SetColumns(0);
  EXPECT_EQ(page.ColumnPositions()->Count(), 0);
  // A template cannot ask for millions of column positions.
  EXPECT_THROW(page.SetColumns(100000000), EPropertyError);
  // The refused count changes nothing: the 0 set before is still there.
  EXPECT_EQ(page.Columns(), 0);
  // The limit itself is still allowed; only counts above it are refused.
  page.SetColumns(TvlxReportPage::MaxColumns);
  EXPECT_EQ(page.ColumnPositions()->Count(), TvlxReportPage::MaxColumns);
}

TEST_F(BandsPages, AlignChildrenSizesBands)
{
  TvlxReport report;
  auto* page = new TvlxReportPage(&report);
  page->SetLeftMargin(10);
  page->SetRightMargin(10);
  page->SetColumns(2);
  auto* title = new TvlxReportTitle(page);
  auto* data = new TvlxMasterData(page);
  data->SetLeft(5);
  auto* vertical = new TvlxMasterData(page);
  vertical->SetVertical(true);
  vertical->SetTop(100);
  // Sizes the bands by kind. A title spans the whole printable width of 190 mm, a data band one of
  // the two columns, so 95 mm, and a vertical band runs from its own Top down to the end of the
  // paper, as the bottom margin is 0.
  page->AlignChildren();
  EXPECT_DOUBLE_EQ(title->Width(), 190 * vl01mm);
  EXPECT_DOUBLE_EQ(data->Width(), 95 * vl01mm);
  EXPECT_DOUBLE_EQ(vertical->Height(), 297 * vl01mm - 100);
  EXPECT_EQ(page->Width(), 794);
  // FindBand accepts derived classes, so asking for TvlxDataBand finds a TvlxMasterData. Two bands
  // would match here, and the one that isn't vertical is returned; with no match the result is
  // null.
  EXPECT_EQ(page->FindBand(TvlxDataBand::StaticClass()), data);
  EXPECT_EQ(page->FindBand(TvlxOverlay::StaticClass()), nullptr);
}

TEST_F(BandsPages, DialogPageClientSizeAndDefaults)
{
  TvlxReport report;
  auto* dialog = new TvlxDialogPage(&report);
  EXPECT_EQ(dialog->BorderStyle(), bsSizeable);
  EXPECT_EQ(dialog->Position(), poScreenCenter);
  EXPECT_EQ(dialog->WindowState(), wsNormal);
  EXPECT_EQ(dialog->Color(), clBtnFace);
  EXPECT_EQ(dialog->Font()->Name(), QStringLiteral("Tahoma"));
  EXPECT_EQ(dialog->Font()->Size(), 8);
  EXPECT_EQ(dialog->GetDescription(), QStringLiteral("Dialog form"));
  dialog->SetCaption(QStringLiteral("Ask"));
  // Caption and width set on the page show up on the form behind it, so the two have to be kept in
  // step.
  EXPECT_EQ(dialog->DialogForm()->Caption(), QStringLiteral("Ask"));
  dialog->SetWidth(250);
  EXPECT_EQ(dialog->DialogForm()->Width(), 250);

  // Read from a template, the client width decides the outer width.
  TvlxReport loaded;
  Load(loaded,
       QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TvlxReport>"
                      "<TvlxDialogPage Name=\"D1\" Width=\"999\" ClientWidth=\"300\"/></TvlxReport>"));
  auto* d1 = dynamic_cast<TvlxDialogPage*>(loaded.FindObject(QStringLiteral("D1")));
  ASSERT_NE(d1, nullptr);
  EXPECT_EQ(d1->ClientWidth(), 300);
  // The outer width adds whatever frame the window has, which differs between systems. It is
  // therefore compared with the form and with the ignored 999, not with a fixed number.
  EXPECT_EQ(d1->Width(), d1->DialogForm()->Width());
  EXPECT_NE(d1->Width(), 999);
}

// Ends a dialog page's modal run from its OnShow handler and records the events.
class TDialogScriptReport : public TvlxReport {
 public:
  // Handler names in the order they were called, for both kinds of event.
  QStringList Calls;
  // Has to be set before ShowModal, because the DlgShow branch uses it without a check.
  TvlxDialogPage* Dialog = nullptr;
  // Takes the place of the script call, so handler names can be used without any script code in
  // the report. Setting the modal result while the form is being shown ends the modal run without
  // a user.
  void DoNotifyEvent(TObject*, const QString& Handler, bool) override
  {
    Calls << Handler;
    if (Handler == QStringLiteral("DlgShow")) Dialog->SetModalResult(mrOk);
  }
  void DoParamEvent(const QString& Handler, std::vector<Variant>& Params, bool) override
  {
    Calls << Handler;
    // Params is passed by reference, so the value written here goes back to the caller as the
    // answer whether the form may close.
    if (Handler == QStringLiteral("DlgCloseQuery")) Params[1] = Variant(true);
  }
};

TEST_F(BandsPages, DialogPageShowModalRunsTheFormAndRoutesItsEvents)
{
  TDialogScriptReport report;
  auto* dialog = new TvlxDialogPage(&report);
  report.Dialog = dialog;
  dialog->SetOnShow(QStringLiteral("DlgShow"));
  dialog->SetOnCloseQuery(QStringLiteral("DlgCloseQuery"));
  dialog->SetBorderStyle(bsDialog);
  dialog->SetBounds(10, 20, 300, 200);
  // ShowModal only returns once a modal result is set. Without the DlgShow handler nothing here
  // would close the form, and the test would wait for ever.
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_TRUE(report.Calls.contains(QStringLiteral("DlgShow")));
  EXPECT_EQ(dialog->DialogForm()->BorderStyle(), bsDialog);
  EXPECT_EQ(dialog->DialogForm()->FormStyle(), fsStayOnTop);
  // The form is hidden again after the modal run, not left on the screen.
  EXPECT_FALSE(dialog->DialogForm()->Visible());
}

// A template holding every class of these units, written by hand.
const char* const kTemplate = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport EngineOptions.DoublePass="True" PreviewOptions.Zoom="2" PrintOptions.Copies="2" ReportOptions.Author="Me">
  <TvlxDataPage Name="Data" Left="1" Top="2" Width="500" Height="400">
    <TvlxUserDataSet Name="Users" UserName="Users" RangeEnd="reCount" RangeEndCount="4" Fields.Text="A&#13;&#10;B"/>
    <TvlxCustomDBDataSet Name="Db" CloseDataSource="True" FieldAliases.Text="F=Alias" OpenDataSource="False"/>
    <TvlxCustomDatabase Name="Conn"/>
  </TvlxDataPage>
  <TvlxReportPage Name="Page1" Orientation="poLandscape" PaperWidth="297" PaperHeight="210" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" Columns="2" ColumnWidth="138.5" Bin="3" DataSetName="Users" Duplex="dmVertical" Frame.Typ="15" HGuides.Text="5" TitleBeforeHeader="False" OnBeforePrint="PageBefore">
    <TvlxReportTitle Name="Title" Height="30" Top="0" Width="700" Child="Kid" StartNewPage="True"/>
    <TvlxChild Name="Kid" Height="10" Top="40" Width="700" AllowSplit="True"/>
    <TvlxReportSummary Name="Summary" Height="20" Top="60" Width="700"/>
    <TvlxPageHeader Name="PH" Height="20" Top="80" Width="700" PrintOnFirstPage="False"/>
    <TvlxPageFooter Name="PF" Height="20" Top="100" Width="700" PrintOnLastPage="False"/>
    <TvlxHeader Name="Hdr" Height="20" Top="120" Width="700" ReprintOnNewPage="True"/>
    <TvlxFooter Name="Ftr" Height="20" Top="140" Width="700" KeepChild="True"/>
    <TvlxMasterData Name="Master" Height="20" Top="160" Width="700" DataSet="Users" DataSetName="Users" RowCount="3" Columns="2" ColumnWidth="100" ColumnGap="5" OnMasterDetail="MD">
      <TvlxSubreport Name="Sub1" Left="5" Top="2" Width="100" Height="16" Page="Page2" PrintOnParent="True"/>
    </TvlxMasterData>
    <TvlxDetailData Name="Detail" Height="20" Top="180" Width="700" RowCount="1" KeepTogether="True"/>
    <TvlxSubdetailData Name="Sub" Height="20" Top="200" Width="700" RowCount="0"/>
    <TvlxDataBand4 Name="D4" Height="20" Top="220" Width="700" RowCount="0"/>
    <TvlxDataBand5 Name="D5" Height="20" Top="240" Width="700" RowCount="0"/>
    <TvlxDataBand6 Name="D6" Height="20" Top="260" Width="700" RowCount="0" Vertical="True"/>
    <TvlxGroupHeader Name="GH" Height="20" Top="280" Width="700" Condition="[Users.&#34;A&#34;]" DrillDown="True" DrillName="G"/>
    <TvlxGroupFooter Name="GF" Height="20" Top="300" Width="700" HideIfSingleDataRecord="True"/>
    <TvlxColumnHeader Name="CH" Height="20" Top="320" Width="700" Stretched="True"/>
    <TvlxColumnFooter Name="CF" Height="20" Top="340" Width="700" Visible="False"/>
    <TvlxOverlay Name="Ov" Height="20" Top="360" Width="700" PrintOnTop="True"/>
  </TvlxReportPage>
  <TvlxReportPage Name="Page2"/>
  <TvlxDialogPage Name="Dlg" Caption="Question" Height="200" Left="10" Top="20" Width="300" BorderStyle="bsDialog" Position="poDesigned" OnShow="DlgShow"/>
</TvlxReport>
)";

// Every published value of every object, as text.
QStringList Dump(TvlxReport& Report)
{
  QStringList out;
  // The report's own properties, such as its engine options, are to be compared too, so it is put
  // in front of the objects it holds.
  std::vector<TvlxComponent*> all{&Report};
  for (TvlxComponent* c : Report.AllObjects())
    all.push_back(c);
  for (TvlxComponent* c : all) {
    for (const auto& prop : c->ClassType()->PropList()) {
      // Event properties are skipped, so a lost handler name doesn't show here; the comparison of
      // the saved texts has to catch it.
      if (prop->Kind() == tkMethod) continue;
      // A sub-object is opened one level deep: a string list gives its whole text, any other
      // object its simple properties, as in Page1.Frame.Typ=15. A null one adds no line. Names
      // ending in Date or Change are left out, so such values can differ between two reports
      // without failing the comparison.
      if (prop->IsSubObject()) {
        TObject* sub = GetObjectProp(c, prop.get());
        if (auto* list = dynamic_cast<TStrings*>(sub))
          out << c->Name() + u'.' + prop->Name() + u'=' + list->Text();
        else if (sub)
          for (const auto& subProp : sub->ClassType()->PropList())
            if (!subProp->IsSubObject() && subProp->Kind() != tkMethod &&
                !subProp->Name().endsWith(u"Date") && !subProp->Name().endsWith(u"Change"))
              out << c->Name() + u'.' + prop->Name() + u'.' + subProp->Name() + u'=' +
                         GetPropText(sub, subProp.get());
        continue;
      }
      out << c->Name() + u'.' + prop->Name() + u'=' + GetPropText(c, prop.get());
    }
  }
  return out;
}

TEST_F(BandsPages, HandWrittenTemplateLoadsSavesAndLoadsAgainEqual)
{
  // The template holds a TvlxSubreport, and both loads below need the class, so this object has to
  // live until the end of the test.
  SubreportRegistration registration;
  TvlxReport first;
  Load(first, QString::fromUtf8(kTemplate));
  EXPECT_EQ(first.Errors()->Count(), 0) << first.Errors()->Text().toStdString();
  auto* page = dynamic_cast<TvlxReportPage*>(first.FindObject(QStringLiteral("Page1")));
  ASSERT_NE(page, nullptr);
  // Landscape A4: turned, then 297 x 210 stored, then code 9 turned again.
  EXPECT_EQ(page->Orientation(), poLandscape);
  EXPECT_EQ(page->PaperSize(), 9);
  EXPECT_EQ(page->PaperWidth(), 297);
  EXPECT_EQ(page->Width(), 1123);
  auto* master = dynamic_cast<TvlxMasterData*>(first.FindObject(QStringLiteral("Master")));
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->DataSet(), first.FindObject(QStringLiteral("Users")));
  // The template gives the page just a DataSetName, while the master band has both attributes;
  // both ways have to end at the same data set.
  EXPECT_EQ(page->DataSet(), master->DataSet());
  EXPECT_EQ(master->RowCount(), 3);
  auto* title = dynamic_cast<TvlxReportTitle*>(first.FindObject(QStringLiteral("Title")));
  // Kid comes after Title in the template, so the reference can't be resolved while Title itself
  // is being read. The same goes for Sub1, which names Page2 before that page exists.
  EXPECT_EQ(title->Child(), first.FindObject(QStringLiteral("Kid")));
  EXPECT_TRUE(first.EngineOptions()->DoublePass());
  auto* sub = dynamic_cast<TvlxSubreport*>(first.FindObject(QStringLiteral("Sub1")));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Page(), first.FindObject(QStringLiteral("Page2")));
  auto* dlg = dynamic_cast<TvlxDialogPage*>(first.FindObject(QStringLiteral("Dlg")));
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->BorderStyle(), bsDialog);
  EXPECT_EQ(dlg->OnShow(), QStringLiteral("DlgShow"));

  const QString saved = Save(first);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("t.vl3"));
  {
    // The inner block closes the file at its end, so the whole text is on disk before xmllint
    // opens it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(saved.toUtf8());
  }
  QProcess lint;
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
  lint.waitForFinished();
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().constData();

  TvlxReport second;
  Load(second, saved);
  EXPECT_EQ(second.Errors()->Count(), 0) << second.Errors()->Text().toStdString();
  // Comparing the saved texts alone would miss a property that is never written, since it would be
  // absent both times. Dump compares the loaded values instead, where such a property would be
  // back at its default in the second report.
  EXPECT_EQ(Dump(second), Dump(first));
  EXPECT_EQ(Save(second), saved);
}

}  // namespace

namespace {

TEST_F(BandsPages, SubreportLinksPagesAndRefusesCycles)
{
  TvlxReport report;
  auto* page1 = new TvlxReportPage(&report);
  auto* page2 = new TvlxReportPage(&report);
  auto* page3 = new TvlxReportPage(&report);
  auto* sub12 = new TvlxSubreport(new TvlxMasterData(page1));
  EXPECT_FALSE(sub12->vlComponentStyle().Contains(csPreviewVisible));
  EXPECT_EQ(sub12->Frame()->Typ().ToInt(), 15u);
  EXPECT_EQ(sub12->Font()->Name(), QStringLiteral("Tahoma"));
  EXPECT_EQ(sub12->Font()->Size(), 8);
  EXPECT_EQ(sub12->Color(), 12632256);
  EXPECT_EQ(sub12->GetDescription(), QStringLiteral("Subreport object"));
  // Setting the page links both sides: the subreport knows the page, and the page knows its
  // subreport and counts as a subreport page from then on.
  sub12->SetPage(page2);
  EXPECT_EQ(page2->SubReport(), sub12);
  EXPECT_TRUE(page2->IsSubReport());
  auto* sub23 = new TvlxSubreport(new TvlxMasterData(page2));
  sub23->SetPage(page3);
  // Tries a page that would make a loop and checks the message and that the former page is kept,
  // like expectRefused for child bands.
  auto refused = [](TvlxSubreport* sub, TvlxReportPage* page) {
    TvlxReportPage* before = sub->Page();
    try {
      sub->SetPage(page);
      ADD_FAILURE() << "cycle accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Circular child reference is not allowed"));
    }
    EXPECT_EQ(sub->Page(), before);
  };
  // Its own page, and a page that leads back through other subreports.
  auto* sub31 = new TvlxSubreport(new TvlxMasterData(page3));
  // At this point page1 shows page2 and page2 shows page3. From page3, its own page is a loop at
  // once, page2 leads back in one step and page1 in two, so the check has to follow the subreports
  // of each page it reaches.
  refused(sub31, page3);
  refused(sub31, page1);
  refused(sub31, page2);
  // Freeing the subreport clears the page's link; freeing the page the subreport's.
  sub23->Free();
  EXPECT_FALSE(page3->IsSubReport());
  sub31->SetPage(page1);  // no loop any more: page2 shows nothing
  EXPECT_EQ(page1->SubReport(), sub31);
  // sub12 sits on page1 and outlives the page it shows, so its pointer has to be cleared when
  // page2 goes.
  page2->Free();
  EXPECT_EQ(sub12->Page(), nullptr);
}

TEST_F(BandsPages, SubreportCycleInATemplateIsListedAndNotSet)
{
  SubreportRegistration registration;
  TvlxReport report;
  // S1 on P1 shows P2 and S2 on P2 shows P1. Load doesn't throw on this loop: the refused link is
  // reported in Errors, and the rest of the template, such as PrintOnParent of S2, is still read.
  Load(report,
       QStringLiteral(
           "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><TvlxReport>"
           "<TvlxReportPage Name=\"P1\"><TvlxMasterData Name=\"M1\" RowCount=\"1\">"
           "<TvlxSubreport Name=\"S1\" Page=\"P2\"/></TvlxMasterData></TvlxReportPage>"
           "<TvlxReportPage Name=\"P2\"><TvlxMasterData Name=\"M2\" RowCount=\"1\">"
           "<TvlxSubreport Name=\"S2\" Page=\"P1\" PrintOnParent=\"True\"/></TvlxMasterData></TvlxReportPage>"
           "</TvlxReport>"));
  auto* s1 = dynamic_cast<TvlxSubreport*>(report.FindObject(QStringLiteral("S1")));
  auto* s2 = dynamic_cast<TvlxSubreport*>(report.FindObject(QStringLiteral("S2")));
  ASSERT_TRUE(s1 && s2);
  EXPECT_TRUE(s2->PrintOnParent());
  // One of the two references is refused; never both set.
  EXPECT_FALSE(s1->Page() && s2->Page());
  // The test leaves open which of the two links survives, as that depends on the order in which
  // they are resolved.
  EXPECT_TRUE(s1->Page() || s2->Page());
  EXPECT_GE(report.Errors()->IndexOf(QStringLiteral("Circular child reference is not allowed")), 0)
      << report.Errors()->Text().toStdString();
}

}  // namespace

// Start-up installs the library's three cursors under their codes.
TEST_F(BandsPages, StartupInstallsTheLibraryCursors)
{
  // Nothing is installed here: the start-up call in the fixture has already done it, and this only
  // looks at the result.
  for (TCursor cursor : {crHand, crZoom, crFormat}) {
    ASSERT_TRUE(ScreenCursor(cursor).has_value()) << cursor;
    // A bitmap shape with a picture that isn't null shows that a real image was loaded and that no
    // standard shape stands in for it.
    EXPECT_EQ(CursorOf(cursor).shape(), Qt::BitmapCursor);
    EXPECT_FALSE(CursorOf(cursor).pixmap().isNull());
  }
  EXPECT_EQ(crHand, 150);
  EXPECT_EQ(crZoom, 151);
  EXPECT_EQ(crFormat, 152);
}
