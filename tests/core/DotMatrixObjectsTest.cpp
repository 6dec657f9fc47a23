// Dot-matrix report objects: grid snapping, paper in whole cells, the
// screen font of a style, command decoding, difference texts and the
// registration with the report object classes.
#include <gtest/gtest.h>

#include "core/vlxBands.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxXML.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// The members are initialised in this order, each needing the one before it: the report owns the
// page and the page owns the band. Destroying the report thus frees everything a test adds to the
// band.
struct DotMatrixPage {
  TvlxReport report;
  TvlxDMPPage* page = new TvlxDMPPage(&report);
  TvlxBand* band = new TvlxMasterData(page);
};

}  // namespace

// A column is 9.6 units wide and a row 17 high. At 105, which is 10.94 columns, a memo rounds to
// 11 columns (105.6), or is cut to 10 (96) when right-aligned. A line at 100 lands in the middle
// of column 10, at 10.5 * 9.6 = 100.8; right-aligned it goes half a column back from 10, to 91.2.
TEST(DotMatrixObjects, PositionsSnapToTheGrid)
{
  struct Case {
    const char* what;
    TvlxAlign align;
    Extended value;
    Extended memoLeft;
    Extended lineLeft;
  };
  // Memos: whole columns, truncated for right-aligned ones; lines: the
  // middle of their column (rounded columns for right-aligned ones).
  const Case cases[] = {
      {"plain 100", baNone, 100, 96, 100.8},    {"right 100", baRight, 100, 96, 91.2},
      {"plain 105", baNone, 105, 105.6, 100.8}, {"right 105", baRight, 105, 96, 100.8},
      {"negative", baNone, -5, -9.6, -4.8},
  };
  DotMatrixPage p;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* memo = new TvlxDMPMemoView(p.band);
    // SetLeft picks its rounding by the alignment, so the alignment has to be set first.
    memo->SetAlign(c.align);
    memo->SetLeft(c.value);
    EXPECT_NEAR(memo->Left(), c.memoLeft, 1e-9);
    auto* line = new TvlxDMPLineView(p.band);
    line->SetAlign(c.align);
    line->SetLeft(c.value);
    EXPECT_NEAR(line->Left(), c.lineLeft, 1e-9);
  }
  auto* line = new TvlxDMPLineView(p.band);
  // 20 lies in the row from 17 to 34, and a line is drawn through the middle of its row: 17 + 8.5
  // = 25.5.
  line->SetTop(20);
  EXPECT_DOUBLE_EQ(line->Top(), 25.5);
  line->SetWidth(100);
  EXPECT_NEAR(line->Width(), 96, 1e-9);
  line->SetAlign(baWidth);
  // 105 is 10.94 columns but still gives 10, or 96: with baWidth the width is cut down, not
  // rounded.
  line->SetWidth(105);
  EXPECT_NEAR(line->Width(), 96, 1e-9);

  auto* memo = new TvlxDMPMemoView(p.band);
  // In cells this is 1.04, 1.18, 5.2 and 1.76, which round to 1 column, 1 row, 5 columns and 2
  // rows.
  memo->SetBounds(10, 20, 50, 30);
  EXPECT_NEAR(memo->Left(), 9.6, 1e-9);
  EXPECT_DOUBLE_EQ(memo->Top(), 17);
  EXPECT_NEAR(memo->Width(), 48, 1e-9);
  EXPECT_DOUBLE_EQ(memo->Height(), 34);
  // The direct setter skips the grid, so the four values come back unchanged and add up to 10.
  memo->SetBoundsDirect(1, 2, 3, 4);
  EXPECT_DOUBLE_EQ(memo->Left() + memo->Top() + memo->Width() + memo->Height(), 10);

  auto* command = new TvlxDMPCommand(p.band);
  // 14.5 is 1.51 columns and 9 is 0.53 rows; a command rounds to the nearest cell like a plain
  // memo, giving 2 columns and 1 row.
  command->SetLeft(14.5);
  command->SetTop(9);
  EXPECT_NEAR(command->Left(), 19.2, 1e-9);
  EXPECT_DOUBLE_EQ(command->Top(), 17);
}

TEST(DotMatrixObjects, PaperInWholeCells)
{
  TvlxDMPPage page(nullptr);
  page.SetPaperSize(9);
  EXPECT_EQ(page.PaperSize(), 9);
  // Paper sizes are in millimetres, and a column is 2.54 of them: 83 * 2.54 = 210.82.
  EXPECT_NEAR(page.PaperWidth(), 210.82, 0.005);
  EXPECT_NEAR(page.PaperHeight(), 296.86, 0.005);
  // Multiplying by vl01mm turns millimetres into report units, and dividing by the cell size gives
  // columns or rows, which must come out whole.
  EXPECT_NEAR(page.PaperWidth() * vl01mm / vl1CharX, 83, 1e-6);
  EXPECT_NEAR(page.PaperHeight() * vl01mm / vl1CharY, 66, 1e-6);

  page.SetDefaults();
  // The default margins are one cell on each side: a column of 2.54 mm left and right, a row of
  // about 4.498 mm above and below.
  EXPECT_NEAR(page.LeftMargin(), 2.54, 0.001);
  EXPECT_NEAR(page.RightMargin(), 2.54, 0.001);
  EXPECT_NEAR(page.TopMargin(), 4.498, 0.001);
  EXPECT_NEAR(page.BottomMargin(), 4.498, 0.001);
  // The defaults cut the printer's paper down (A4 here: 82 columns, 66 rows).
  EXPECT_NEAR(page.PaperWidth() * vl01mm / vl1CharX, 82, 1e-6);
  EXPECT_NEAR(page.PaperHeight() * vl01mm / vl1CharY, 66, 1e-6);

  page.SetPaperWidth(100);  // 39.37 columns: 39
  EXPECT_NEAR(page.PaperWidth() * vl01mm / vl1CharX, 39, 1e-6);
  // A width set by hand replaces the numbered size chosen before, and PaperSize changes to 256.
  EXPECT_EQ(page.PaperSize(), 256);
  page.SetPaperHeight(100);  // 22.23 rows: 22
  EXPECT_NEAR(page.PaperHeight() * vl01mm / vl1CharY, 22, 1e-6);
}

TEST(DotMatrixObjects, ScreenFontShowsOnlyBoldItalicUnderline)
{
  struct Case {
    TvlxDMPFontStyles style;
    TFontStyles font;
  };
  const Case cases[] = {
      {TvlxDMPFontStyles{fsxCondensed}, TFontStyles()},
      {TvlxDMPFontStyles{fsxBold, fsxWide}, TFontStyles{fsBold}},
      {TvlxDMPFontStyles{fsxItalic, fsxUnderline, fsx15cpi}, TFontStyles{fsItalic, fsUnderline}},
  };
  DotMatrixPage p;
  for (const Case& c : cases) {
    auto* memo = new TvlxDMPMemoView(p.band);
    memo->SetFontStyle(c.style);
    // Setting a style of its own detaches the memo from the parent's font. Name and size are the
    // same in all cases, so condensed, wide and 15 cpi leave no trace on screen.
    EXPECT_FALSE(memo->ParentFont());
    EXPECT_EQ(memo->Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(memo->Font()->Size(), 12);
    EXPECT_EQ(memo->Font()->Style(), c.font);
    EXPECT_EQ(memo->GapX(), 0);
    EXPECT_EQ(memo->LineSpacing(), 1);
  }
  // The bit mask of the styles, bold = 1 ... 15 cpi = 256.
  EXPECT_EQ((TvlxDMPFontStyles{fsxBold, fsx15cpi}.ToInt()), 257u);
}

TEST(DotMatrixObjects, PageStyleReachesObjectsThatFollowTheirParent)
{
  DotMatrixPage p;
  auto* follower = new TvlxDMPMemoView(p.band);
  auto* own = new TvlxDMPMemoView(p.band);
  // Setting its own style, even before the page has one, takes this memo out of the inheritance.
  // The other memo and the line sit in the same band and receive the page's style through it.
  own->SetFontStyle(TvlxDMPFontStyles{fsxItalic});
  auto* line = new TvlxDMPLineView(p.band);
  p.page->SetFontStyle(TvlxDMPFontStyles{fsxBold, fsxCondensed});
  EXPECT_EQ(follower->FontStyle(), (TvlxDMPFontStyles{fsxBold, fsxCondensed}));
  EXPECT_TRUE(follower->ParentFont());
  EXPECT_TRUE(follower->Font()->Style().Contains(fsBold));
  EXPECT_EQ(line->FontStyle(), (TvlxDMPFontStyles{fsxBold, fsxCondensed}));
  EXPECT_EQ(own->FontStyle(), TvlxDMPFontStyles{fsxItalic});
  EXPECT_TRUE(p.page->Font()->Style().Contains(fsBold));
}

TEST(DotMatrixObjects, CommandsDecode)
{
  // A command is written either as decimal bytes, each after a "#", or as pairs of hex digits:
  // #27#64 and 1B40 both mean the bytes 1b 40. On bad input ok is false but the readable parts are
  // kept, so 1BZZ40 still gives 1b 40, while #300 does not fit in a byte and gives nothing.
  struct Case {
    const char* command;
    QByteArray bytes;
    bool ok;
  };
  const Case cases[] = {
      {"#27#64", QByteArray("\x1b\x40"), true},
      {"1B40", QByteArray("\x1b\x40"), true},
      {"1b4", QByteArray("\x1b"), true},  // a last single digit is ignored
      {"#27#84", QByteArray("\x1b\x54"), true},
      {"1B54", QByteArray("\x1b\x54"), true},
      {"#27#83#01", QByteArray("\x1b\x53\x01", 3), true},
      {"0C", QByteArray("\x0c"), true},
      {"", QByteArray(), true},
      {"#27##64", QByteArray("\x1b\x40"), false},
      {"#300", QByteArray(), false},
      {"1BZZ40", QByteArray("\x1b\x40"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Starts as the opposite of the expected result, so the check passes only if the decoder
    // really sets it.
    bool ok = !c.ok;
    EXPECT_EQ(vlxDecodeDMPCommand(QString::fromLatin1(c.command), &ok), c.bytes);
    EXPECT_EQ(ok, c.ok);
    TvlxDMPCommand command(nullptr);
    command.SetCommand(QString::fromLatin1(c.command));
    // ToChr has no ok flag: it returns the same bytes as characters, including what was kept of a
    // faulty command.
    EXPECT_EQ(command.ToChr(), QString::fromLatin1(c.bytes));
  }
}

TEST(DotMatrixObjects, DifferencesCarryStyleAndCommand)
{
  DotMatrixPage p;
  auto* memo = new TvlxDMPMemoView(p.band);
  auto* source = new TvlxDMPMemoView(p.band);
  memo->SetFontStyle(TvlxDMPFontStyles{fsxBold, fsxUnderline});
  source->SetFontStyle(memo->FontStyle());
  EXPECT_FALSE(memo->Diff(source).contains(QStringLiteral("FontStyle")));
  source->SetFontStyle(TvlxDMPFontStyles());
  // The attribute holds the bit mask of the memo's own style, not of the source's: bold 1 plus
  // underline 4 is 5.
  EXPECT_TRUE(memo->Diff(source).contains(QStringLiteral(" FontStyle=\"5\"")));

  TvlxDMPCommand command(nullptr), other(nullptr);
  // The added "<&" has to be escaped to fit in an attribute, so no bare "<" may appear in the
  // difference text.
  command.SetCommand(QStringLiteral("#27#64<&"));
  const QString diff = command.Diff(&other);
  EXPECT_TRUE(diff.contains(QStringLiteral(" Command=\"") + vlxEscapeXMLText(command.Command()) + u'"'))
      << diff.toStdString();
  EXPECT_FALSE(diff.contains(u'<'));
  other.SetCommand(command.Command());
  EXPECT_FALSE(command.Diff(&other).contains(QStringLiteral("Command")));

  EXPECT_EQ(memo->GetDescription(), QStringLiteral("Dot-matrix Text object"));
  EXPECT_EQ(TvlxDMPLineView(nullptr).GetDescription(), QStringLiteral("Dot-matrix Line object"));
  EXPECT_EQ(command.GetDescription(), QStringLiteral("Dot-matrix Command object"));
}

TEST(DotMatrixObjects, OutboundTextKeepsTheGrid)
{
  TvlxDMPMemoView memo(nullptr);
  memo.SetBounds(0, 0, 48, 34);  // 5 columns, 2 rows
  memo.SetText(QStringLiteral("first line\r\nsecond\r\nthird"));
  // Rows are cut at five characters, not wrapped: " line" is dropped and the second row starts
  // with the next line of text. The third line has no row left.
  EXPECT_EQ(memo.GetoutBoundText(), QStringLiteral("first\r\nsecon\r\n"));
}

TEST(DotMatrixObjects, RegisteredForDotMatrixPagesOnly)
{
  // In a child process: other tests of this program register stand-ins
  // under the names of the memo classes.
  const bool ok = test::runInChildProcesses(1, [](int) {
    // Walks from each real class up through its ancestors and removes any other class registered
    // under the same name, so that the GetClass checks below find the real ones.
    for (TClass real : {TvlxDMPMemoView::StaticClass(), TvlxDMPLineView::StaticClass(),
                        TvlxDMPCommand::StaticClass(), TvlxDMPPage::StaticClass()})
      for (TClass c = real; c; c = c->ClassParent())
        if (TClass known = GetClass(c->ClassName()); known && known != c) UnRegisterClass(known);
    vlxRegisterDotMatrixObjects();
    // Expectations recorded in a child process would not reach this one, so a failed check throws
    // instead and the outcome comes back as the returned bool.
    auto check = [](bool condition, const char* what) {
      if (!condition) throw Exception(QString::fromLatin1(what));
    };
    check(GetClass(QStringLiteral("TvlxDMPPage")) == TvlxDMPPage::StaticClass(), "page class");
    struct Case {
      TClass cls;
      int image;
    };
    for (const Case& c : {Case{TvlxDMPMemoView::StaticClass(), 2}, Case{TvlxDMPLineView::StaticClass(), 5},
                          Case{TvlxDMPCommand::StaticClass(), 21}}) {
      const TvlxObjectItem* item = vlxObjectRegistry()->FindExact(c.cls);
      // Comes before the other checks because they read through the pointer; the throw keeps a
      // null from getting that far.
      check(item != nullptr, "registered");
      check(item->ButtonImageIndex == c.image, "image");
      // The category set must hold ctDMP and nothing else, which is what keeps these objects to
      // dot-matrix pages.
      check(item->Category == TvlxObjectCategories{ctDMP}, "category");
      check(item->Flags == 0, "flags");
      check(GetClass(c.cls->ClassName()) == c.cls, "class");
    }
    vlxUnregisterDotMatrixObjects();
    check(vlxObjectRegistry()->FindExact(TvlxDMPMemoView::StaticClass()) == nullptr, "unregistered");
  });
  EXPECT_TRUE(ok);
}
