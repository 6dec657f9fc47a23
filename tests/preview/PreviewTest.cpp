#include <gtest/gtest.h>

#include <QWidget>

#include "PreviewTestSupport.h"
#include "core/vlxXML.h"
#include "platform/graphics/Pictures.h"
#include "preview/vlxPreview.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using velmora::test::PreparedReport;

TEST(PageList, RowsAreCentredAndOffset)
{
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> sizes;  // page sizes at zoom 1
    Extended zoom;
    int clientWidth;
    std::vector<std::pair<int, int>> offsets;  // (OffsetX, OffsetY) per page
    int maxWidth;
  } cases[] = {
      // One A4 page centred: shift (1000 - 804 + 10) / 2 + 10.
      {"one page", {{794, 1123}}, 1, 1000, {{113, 10}}, 804},
      // Narrower than the page: alone in its row, 10 from the left.
      {"narrow", {{794, 1123}}, 1, 300, {{10, 10}}, 804},
      // Half size: two pages share a row, the next row below the taller.
      {"two per row",
       {{794, 1123}, {794, 1123}, {794, 600}},
       0.5,
       900,
       {{58, 10}, {465, 10}, {261, 582}},
       814},
      // Rows of different heights: the row's tallest page sets the next row.
      {"mixed", {{200, 100}, {200, 300}, {200, 50}}, 1, 430, {{20, 10}, {230, 10}, {125, 320}}, 420},
  };
  for (const Case& c : cases) {
    TvlxPageList list;
    list.Zoom = c.zoom;
    for (auto [w, h] : c.sizes)
      list.AddPage(w, h);
    list.CalcBounds(c.clientWidth);
    ASSERT_EQ(list.Count(), int(c.offsets.size())) << c.name;
    for (int i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list.Items(i).OffsetX, c.offsets[size_t(i)].first) << c.name << " page " << i;
      EXPECT_EQ(list.Items(i).OffsetY, c.offsets[size_t(i)].second) << c.name << " page " << i;
    }
    EXPECT_EQ(list.FMaxWidth, c.maxWidth) << c.name;
  }
}

TEST(PageList, BoundsAndFindPage)
{
  TvlxPageList empty;
  EXPECT_EQ(empty.GetMaxBounds().X, 0);
  EXPECT_EQ(empty.FindPage(100), -1);
  // Outside the list: a centred A4 box at the scale.
  const TRect box = empty.GetPageBounds(3, 1000, 0.5, false);
  EXPECT_EQ(box.Left, 302);  // (1000 - 397) / 2 rounded half to even
  EXPECT_EQ(box.Top, 5);
  EXPECT_EQ(box.Width(), 397);
  EXPECT_EQ(box.Bottom, 5 + 562);
  EXPECT_EQ(empty.GetPageBounds(0, 100, 1, false).Left, 10);

  TvlxPageList list;
  for (int i = 0; i < 3; ++i)
    list.AddPage(794, 1123);
  list.CalcBounds(900);
  EXPECT_EQ(list.GetMaxBounds().X, 804);
  EXPECT_EQ(list.GetMaxBounds().Y, 10 + 3 * 1133 - 10);
  const TRect r = list.GetPageBounds(1, 900, 1, false);
  EXPECT_EQ(r.Left, list.Items(1).OffsetX);
  EXPECT_EQ(r.Top, 1143);
  const TRect rtl = list.GetPageBounds(1, 900, 1, true);
  EXPECT_EQ(rtl.Left, 900 - 794 - list.Items(1).OffsetX);

  struct Case {
    int y, x, page;
  } cases[] = {
      {0, 0, 0},     {1142, 0, 1},  // the fifth-of-a-page bias counts by height alone
      {930, 0, 1},   {900, 0, 0},
      {1150, 70, 1}, {1139, 60, 0},  // by point: outside every page the height decides
      {5000, 0, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.FindPage(c.y, c.x), c.page) << c.y << "," << c.x;
}

namespace {

// A preview control in a shown window over a prepared report.
struct Previewed : PreparedReport {
  explicit Previewed(const QStringList& texts, const QStringList& urls = {})
  {
    run(texts, urls);
    preview = test::PreviewInWindow(form);
    report->SetPreview(preview);
  }
  ~Previewed() { form->Free(); }
  TForm* form;
  TvlxPreview* preview;
};

}  // namespace

TEST(Preview, PageNumbersAreClamped)
{
  Previewed p({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
  ASSERT_EQ(p.preview->PageCount(), 3);
  int changes = 0, lastPage = 0;
  struct Sink {
    int* changes;
    int* last;
    void Changed(TvlxPreview*, int PageNo) { ++*changes, *last = PageNo; }
  } sink{&changes, &lastPage};
  p.preview->SetOnPageChanged(TvlxPageChangedEvent(&sink, &Sink::Changed));
  struct Case {
    int set, expected;
  } cases[] = {{5, 3}, {2, 2}, {0, 1}, {-4, 1}, {3, 3}};
  for (const Case& c : cases) {
    p.preview->SetPageNo(c.set);
    EXPECT_EQ(p.preview->PageNo(), c.expected) << c.set;
    EXPECT_EQ(p.preview->Workspace()->PageNo(), c.expected);
    EXPECT_EQ(lastPage, c.expected);
  }
  EXPECT_EQ(changes, 5);
  p.preview->First();
  p.preview->Next();
  EXPECT_EQ(p.preview->PageNo(), 2);
  p.preview->Last();
  EXPECT_EQ(p.preview->PageNo(), 3);
  p.preview->Prior();
  EXPECT_EQ(p.preview->PageNo(), 2);
  // The workspace scrolled to the page's top less 10 pixels.
  EXPECT_EQ(p.preview->Workspace()->VertPosition(), p.preview->Workspace()->PageList().Items(1).OffsetY - 10);

  // Without pages the number becomes 0.
  p.preview->Clear();
  EXPECT_EQ(p.preview->PageCount(), 0);
  p.preview->SetPageNo(5);
  EXPECT_EQ(p.preview->PageNo(), 0);
}

TEST(Preview, ZoomFloorsAndModes)
{
  Previewed p({QStringLiteral("one"), QStringLiteral("two")});
  p.preview->SetZoomMode(zmPageWidth);
  const Extended pageWidth = p.preview->Zoom();
  EXPECT_NEAR(pageWidth,
              Extended(p.preview->Workspace()->Width() - p.preview->Workspace()->ScrollBarSize() - 26) / 794,
              1e-9);
  p.preview->SetZoom(0.1);
  EXPECT_EQ(p.preview->Zoom(), 0.25);
  EXPECT_EQ(p.preview->ZoomMode(), zmDefault);
  EXPECT_EQ(p.preview->Workspace()->Zoom(), 0.25);
  // The wheel with Ctrl zooms by 0.1 and never below 0.3 by itself.
  p.preview->SetZoom(1);
  p.preview->MouseWheelScroll(120, false, true);
  EXPECT_NEAR(p.preview->Zoom(), 1.1, 1e-9);
  p.preview->SetZoom(0.35);
  p.preview->MouseWheelScroll(-120, false, true);
  EXPECT_NEAR(p.preview->Zoom(), 0.3, 1e-9);
  p.preview->MouseWheelScroll(-120, false, true);
  EXPECT_NEAR(p.preview->Zoom(), 0.3, 1e-9);
  // Without Ctrl the wheel scrolls 20 pixels against its direction.
  p.preview->SetZoom(1);
  p.preview->Workspace()->SetVertPosition(100);
  p.preview->MouseWheelScroll(-120, false, false);
  EXPECT_EQ(p.preview->Workspace()->VertPosition(), 120);
  p.preview->MouseWheelScroll(0, false, false);
  EXPECT_EQ(p.preview->Workspace()->VertPosition(), 120);
  // Whole page: the page fits the height.
  p.preview->SetZoomMode(zmWholePage);
  EXPECT_LT(p.preview->Zoom(), pageWidth);
}

TEST(Preview, FindContinuesAfterTheLastMatch)
{
  test::ScriptedUI ui;
  Previewed p({QStringLiteral("Intro\r\nnothing here"), QStringLiteral("Total one\r\nand Total two"),
               QStringLiteral("no match")});
  ASSERT_TRUE(p.preview->FindText(QStringLiteral("total"), true, false));
  EXPECT_EQ(p.preview->PageNo(), 2);
  const TvlxSearchState first = vlxPreviewSearch();
  p.preview->FindNext();
  ASSERT_TRUE(p.preview->FindTextFound());
  EXPECT_EQ(p.preview->PageNo(), 2);
  const TvlxSearchState second = vlxPreviewSearch();
  EXPECT_GT(second.Top, first.Top);
  EXPECT_GT(second.LastFoundRecord, first.LastFoundRecord);
  // Case-sensitive: "total" is nowhere; the user is told.
  EXPECT_FALSE(p.preview->FindText(QStringLiteral("total"), true, true));
  ASSERT_FALSE(ui->Requests().isEmpty());
  EXPECT_EQ(ui->Requests().last().Text, QStringLiteral("Text not found"));
  // Find next after a change of zoom does nothing until searching again.
  p.preview->FindText(QStringLiteral("Total"), true, true);
  p.preview->SetZoom(0.5);
  const int requests = int(ui->Requests().size());
  p.preview->FindNext();
  EXPECT_EQ(int(ui->Requests().size()), requests);
  p.preview->FindTextClear();
  EXPECT_FALSE(p.preview->FindTextFound());
}

TEST(Preview, SetPositionAndTopPosition)
{
  Previewed p({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
  p.preview->SetZoom(1);
  const int pageTop = p.preview->Workspace()->PageList().Items(2).OffsetY;
  p.preview->SetPosition(3, 0);
  EXPECT_EQ(p.preview->PageNo(), 3);
  p.preview->SetPosition(2, 40);
  EXPECT_EQ(p.preview->PageNo(), 2);
  const int top2 = p.preview->Workspace()->PageList().Items(1).OffsetY;
  // Top margin 10 mm: 10 x 3.77953 + 40 = 77.7953, rounded 78.
  EXPECT_EQ(p.preview->Workspace()->VertPosition(), top2 + 78 - 10);
  EXPECT_EQ(p.preview->GetTopPosition(), 40);
  // A page number beyond the pages is taken as the last.
  p.preview->SetPosition(9, 0);
  EXPECT_EQ(p.preview->PageNo(), 3);
  EXPECT_EQ(p.preview->Workspace()->VertPosition(),
            std::min(pageTop - 10, p.preview->Workspace()->VertRange() - p.preview->Workspace()->VertPage()));
}

TEST(Preview, OutlineTreeFollowsTheStore)
{
  Previewed p({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
  TTreeView* tree = p.preview->OutlineTree();
  ASSERT_EQ(tree->TopCount(), 3);
  EXPECT_EQ(tree->TopItem(1)->Text(), QStringLiteral("Page 2"));
  EXPECT_EQ(tree->TopItem(1)->ImageIndex(), 2);
  EXPECT_EQ(tree->TopItem(1)->StateIndex(), 20);
  p.preview->SetOutlineVisible(true);
  EXPECT_TRUE(p.preview->OutlineVisible());
  EXPECT_TRUE(p.preview->Splitter()->Visible());
  p.preview->SetThumbnailVisible(true);
  EXPECT_FALSE(p.preview->OutlineVisible());
  EXPECT_TRUE(p.preview->Splitter()->Visible());
  EXPECT_EQ(p.preview->Thumbnail()->PageList().Count(), 3);
  p.preview->SetThumbnailVisible(false);
  EXPECT_FALSE(p.preview->Splitter()->Visible());
}

TEST(Preview, DeletingTheLastPageMakesThePreviousCurrent)
{
  Previewed p({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
  p.preview->Last();
  p.preview->DeletePage();
  EXPECT_EQ(p.preview->PageCount(), 2);
  EXPECT_EQ(p.preview->PageNo(), 2);
  p.preview->First();
  p.preview->AddPage();
  EXPECT_EQ(p.preview->PageCount(), 3);
}

// A page that fails to draw shows an error through the UI services; the
// exception never reaches the event loop and the window stays usable.
TEST(Preview, PaintFailureIsReportedNotThrown)
{
  test::ScriptedUI ui;
  Previewed p({QStringLiteral("one")});
  struct Broken : TvlxPreviewPages {
    using TvlxPreviewPages::TvlxPreviewPages;
    int Count() override { return 1; }
    TPoint GetPageSize(int) override { return TPoint{200, 100}; }
    void DrawPage(int, TCanvas*, Extended, Extended, Extended, Extended) override
    {
      throw Exception(QStringLiteral("page cannot be rebuilt"));
    }
  } broken(p.report);
  p.preview->PreviewPages = &broken;
  p.preview->Init();
  // Shown on the screen first, then painted.
  Application()->ProcessMessages();
  p.preview->Workspace()->Widget()->repaint();
  bool reported = false;
  for (const auto& request : ui->Requests())
    if (request.Text.contains(QStringLiteral("page cannot be rebuilt"))) reported = true;
  EXPECT_TRUE(reported);
  // Keys and clicks go on working.
  quint16 key = VK_END;
  p.preview->PreviewKeyDown(key, {});
  EXPECT_EQ(p.preview->PageNo(), 1);
  p.preview->PreviewPages = p.report->PreviewPages();
  p.preview->Init();
}

TEST(Preview, KeysNavigateAndScroll)
{
  Previewed p({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
  struct Case {
    quint16 key;
    TShiftState shift;
    int page;
  } cases[] = {{VK_END, {}, 3}, {VK_HOME, {}, 1}, {VK_NEXT, {ssCtrl}, 2}, {VK_PRIOR, {ssCtrl}, 1}};
  for (const Case& c : cases) {
    quint16 key = c.key;
    p.preview->PreviewKeyDown(key, c.shift);
    EXPECT_EQ(p.preview->PageNo(), c.page) << c.key;
  }
  const int before = p.preview->Workspace()->VertPosition();
  quint16 down = VK_DOWN;
  p.preview->PreviewKeyDown(down, {});
  EXPECT_EQ(p.preview->Workspace()->VertPosition(), before + 8);
  quint16 pageDown = VK_NEXT;
  p.preview->PreviewKeyDown(pageDown, {});
  EXPECT_EQ(p.preview->Workspace()->VertPosition(), before + 308);
}

// Clicks on objects go to the store's hit test: "@3" shows page 3, "#Total"
// the anchor's page at its top.
TEST(Preview, ClicksOnPageAndAnchorLinks)
{
  Previewed p({QStringLiteral("to page 3"), QStringLiteral("to the total"), QStringLiteral("Total")},
              {QStringLiteral("@3"), QStringLiteral("#Total")});
  if (!p.report->Engine()) GTEST_SKIP() << "no engine: anchors have no top";
  TvlxPreviewWorkspace* ws = p.preview->Workspace();
  p.preview->SetZoom(1);
  const auto clickMemo = [&](int page) {
    p.preview->SetPageNo(page);
    const TRect r = ws->ScreenPageBounds(page - 1);
    const int x = r.Left + int(10 + p.page->LeftMargin() * 3.77953) + 5;
    const int y = r.Top + int(20 + p.page->TopMargin() * 3.77953) + 5;
    ws->WorkspaceMouseDown(mbLeft, {}, x, y);
    ws->WorkspaceMouseUp(mbLeft, {}, x, y);
  };
  clickMemo(1);
  EXPECT_EQ(p.preview->PageNo(), 3);
  clickMemo(2);
  EXPECT_EQ(p.preview->PageNo(), 3);
  EXPECT_EQ(p.preview->GetTopPosition(), 300);
  // A right-button click never reaches the objects.
  p.preview->SetPageNo(1);
  const TRect r = ws->ScreenPageBounds(0);
  const int x = r.Left + int(10 + p.page->LeftMargin() * 3.77953) + 5;
  const int y = r.Top + int(20 + p.page->TopMargin() * 3.77953) + 5;
  ws->WorkspaceMouseUp(mbRight, {}, x, y);
  EXPECT_EQ(p.preview->PageNo(), 1);
}
