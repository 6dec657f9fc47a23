// The cross-tab on prepared pages: a table wider than the page is cut into
// column pieces and one longer than the page into row pieces, printed
// across then down or down then across, with or without repeated headers;
// top-level row groups kept together, equal neighbouring cells joined, the
// border around the cells, the cross-tab printed beside another one, and
// the row and column positions the cells' objects read. The prepared
// pages are saved as a prepared-report file and read back before they are
// looked at.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "ObjectPicture.h"
#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxVariables.h"
#include "engine/vlxPreviewPages.h"
#include "objects/cross/vlxCrossView.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// One text object of a prepared page.
struct Printed {
  int Page = 0;
  QString Text;
  Extended Left = 0;
  Extended Top = 0;
  Extended Width = 0;
  TvlxHAlign HAlign = haLeft;
  TvlxFrameTypes Frame;
};

class CrossPages : public ObjectFixture {
 protected:
  void SetUp() override
  {
    ObjectFixture::SetUp();
    report->SetShowProgress(false);
    // A4 with 10 mm margins: 718 by 1047 units inside.
    page->SetLeftMargin(10);
    page->SetRightMargin(10);
    page->SetTopMargin(10);
    page->SetBottomMargin(10);
    summary = new TvlxReportSummary(page);
    summary->SetName(QStringLiteral("ReportSummary1"));
    summary->SetBounds(0, 300, 700, 40);
    AddCross(QStringLiteral("Cross1"));
  }
  void StartUnits() override { vlxCrossStartup(); }
  void StopUnits() override { vlxCrossShutdown(); }

  // A cross-tab on the summary band whose columns are all 90 wide.
  TvlxCrossView* AddCross(const QString& Name)
  {
    auto* c = new TvlxCrossView(summary);
    c->SetName(Name);
    c->SetBounds(0, 0, 300, 40);
    c->SetMinWidth(90);
    c->SetMaxWidth(90);
    c->SetOnBeforePrint(Name + QStringLiteral("Fill"));
    return c;
  }

  // Prepares the report with the script procedures "<cross>Fill" whose
  // bodies are given, saves the prepared pages as a file, reads them back
  // and returns their text objects.
  std::vector<Printed> Prepare(const std::vector<std::pair<QString, QString>>& Fills)
  {
    QString script;
    for (const auto& [name, body] : Fills)
      script += QStringLiteral(
                    "procedure %1Fill(Sender: TObject);\r\nvar i, j: Integer;\r\nbegin\r\n%2\r\nend;\r\n\r\n")
                    .arg(name, body);
    report->ScriptText()->SetText(script + QStringLiteral("begin\r\nend."));
    EXPECT_TRUE(report->PrepareReport()) << report->Errors()->Text().toStdString();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cross.vp3"));
    report->PreviewPages()->SaveToFile(file);
    TvlxReport reader(nullptr);
    EXPECT_TRUE(reader.PreviewPages()->LoadFromFile(file, true));
    pages = reader.PreviewPages()->Count();
    std::vector<Printed> result;
    std::function<void(TvlxComponent*, int)> collect = [&](TvlxComponent* Parent, int Page) {
      for (TvlxComponent* obj : Parent->Objects()) {
        if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(obj); memo && memo->Visible())
          result.push_back({Page, memo->Text().trimmed(), memo->AbsLeft(), memo->AbsTop(), memo->Width(),
                            memo->HAlign(), memo->Frame()->Typ()});
        collect(obj, Page);
      }
    };
    for (int p = 0; p < pages; ++p)
      collect(reader.PreviewPages()->GetPage(p), p);
    return result;
  }

  static const Printed* Find(const std::vector<Printed>& List, const QString& Text, int Page = -1)
  {
    for (const Printed& p : List)
      if (p.Text == Text && (Page < 0 || p.Page == Page)) return &p;
    return nullptr;
  }

  // The first cross-tab (preparing reloads the template: objects are
  // looked up again after each run).
  TvlxCrossView* Cross()
  {
    return dynamic_cast<TvlxCrossView*>(report->FindObject(QStringLiteral("Cross1")));
  }

  TvlxReportSummary* summary = nullptr;
  int pages = 0;
};

// Row "North" with eleven columns C11 .. C21 (values 1 .. 11) and the
// grand total: 90 + 12 x 90 units, about one and a half pages wide.
const QString WideRow =
    QStringLiteral("for i := 1 to 11 do Cross1.AddValue(['North'], ['C' + IntToStr(i + 10)], [i]);");

}  // namespace

TEST_F(CrossPages, AWideTableIsCutIntoColumnPiecesAcrossPages)
{
  const struct {
    bool Repeat;
    bool RowHeaderOnSecondPage;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Repeat ? "RepeatHeaders" : "headers once");
    Cross()->SetRepeatHeaders(c.Repeat);
    const std::vector<Printed> printed = Prepare({{QStringLiteral("Cross1"), WideRow}});
    ASSERT_EQ(pages, 2);
    // The first piece holds what fits the page; the second starts with
    // the first column that did not fit, at the left edge of the page or
    // right of the repeated row header.
    const Printed* last = Find(printed, QStringLiteral("C16"));
    const Printed* next = Find(printed, QStringLiteral("C17"));
    ASSERT_TRUE(last && next);
    EXPECT_EQ(last->Page, 0);
    EXPECT_EQ(next->Page, 1);
    EXPECT_NE(Find(printed, QStringLiteral("Grand Total"), 1), nullptr);
    const Printed* header = Find(printed, QStringLiteral("North"), 1);
    EXPECT_EQ(header != nullptr, c.RowHeaderOnSecondPage);
    EXPECT_DOUBLE_EQ(next->Left, c.Repeat ? header->Width : 0);
    // Both pieces carry the column header: there is one row piece.
    EXPECT_NE(Find(printed, QStringLiteral("6"), 0), nullptr);
    EXPECT_NE(Find(printed, QStringLiteral("66"), 1), nullptr);
  }
}

TEST_F(CrossPages, PageOrderOfPiecesAcrossThenDownOrDownThenAcross)
{
  // Twenty rows 60 high and eleven columns: two row pieces by two column
  // pieces.
  Cross()->SetDefHeight(60);
  const QString fill = QStringLiteral(
      "for j := 10 to 29 do for i := 1 to 11 do Cross1.AddValue(['R' + IntToStr(j)], ['C' + IntToStr(i + "
      "10)], [i]);");
  const struct {
    bool DownThenAcross;
    int PageOfLastRowFirstColumns;  // row R29, column C11
    int PageOfFirstRowLastColumns;  // row R10, column C21
  } cases[] = {{false, 2, 1}, {true, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DownThenAcross ? "down then across" : "across then down");
    Cross()->SetDownThenAcross(c.DownThenAcross);
    const std::vector<Printed> printed = Prepare({{QStringLiteral("Cross1"), fill}});
    ASSERT_EQ(pages, 4);
    const Printed* last = Find(printed, QStringLiteral("R29"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Page, c.PageOfLastRowFirstColumns);
    // The row header repeats on each column piece, the column header on
    // each row piece.
    EXPECT_NE(Find(printed, QStringLiteral("R29"), 3), nullptr);
    EXPECT_NE(Find(printed, QStringLiteral("C11"), c.PageOfLastRowFirstColumns), nullptr);
    const Printed* r10 = Find(printed, QStringLiteral("R10"), c.PageOfFirstRowLastColumns);
    EXPECT_NE(r10, nullptr);
    EXPECT_NE(Find(printed, QStringLiteral("C21"), c.PageOfFirstRowLastColumns), nullptr);
  }
}

TEST_F(CrossPages, KeepRowsTogetherMovesAGroupThatFitsOnePage)
{
  // Group A: ten rows and its subtotal; group B: six rows and its
  // subtotal, which do not fit below A but fit on a page.
  Cross()->SetRowLevels(2);
  Cross()->SetDefHeight(60);
  const QString fill = QStringLiteral(
      "for j := 10 to 19 do Cross1.AddValue(['A', 'a' + IntToStr(j)], ['C'], [1]);\r\n"
      "for j := 10 to 15 do Cross1.AddValue(['B', 'b' + IntToStr(j)], ['C'], [2]);");
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept together" : "not kept");
    Cross()->SetKeepRowsTogether(keep);
    const std::vector<Printed> printed = Prepare({{QStringLiteral("Cross1"), fill}});
    ASSERT_EQ(pages, 2);
    const Printed* first = Find(printed, QStringLiteral("b10"));
    const Printed* last = Find(printed, QStringLiteral("b15"));
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->Page, keep ? 1 : 0);
    EXPECT_EQ(last->Page, 1);
  }
}

TEST_F(CrossPages, JoinEqualCellsMakesOneCentredMemoAndNeverJoinsTotals)
{
  Cross()->SetJoinEqualCells(true);
  Cross()->SetShowRowTotal(false);
  // Row r: 5, 5, 5, 7 (total 22); row s: only 7 in the last column, so its
  // grand total 7 stands right of an equal cell.
  const std::vector<Printed> printed =
      Prepare({{QStringLiteral("Cross1"),
                QStringLiteral("Cross1.AddValue(['r'], ['a'], [5]); Cross1.AddValue(['r'], ['b'], [5]);\r\n"
                               "Cross1.AddValue(['r'], ['c'], [5]); Cross1.AddValue(['r'], ['d'], [7]);\r\n"
                               "Cross1.AddValue(['s'], ['d'], [7]);")}});
  auto all = [&](const char* Text) {
    std::vector<const Printed*> found;
    for (const Printed& p : printed)
      if (p.Text == QString::fromLatin1(Text)) found.push_back(&p);
    return found;
  };
  const std::vector<const Printed*> fives = all("5");
  ASSERT_EQ(fives.size(), 1u);
  EXPECT_DOUBLE_EQ(fives[0]->Width, 270);
  EXPECT_EQ(fives[0]->HAlign, haCenter);
  EXPECT_DOUBLE_EQ(Find(printed, QStringLiteral("a"))->Left, fives[0]->Left);
  const std::vector<const Printed*> sevens = all("7");
  ASSERT_EQ(sevens.size(), 3u);
  for (const Printed* p : sevens) {
    EXPECT_DOUBLE_EQ(p->Width, 90);
    EXPECT_EQ(p->HAlign, haRight);
  }
}

TEST_F(CrossPages, BorderFramesTheOuterEdgesOfTheCells)
{
  for (TvlxCustomMemoView* memo : Cross()->CellMemos())
    memo->Frame()->SetTyp(TvlxFrameTypes());
  // Rows r, s and the grand total by columns a, b and the grand total.
  const QString fill = QStringLiteral(
      "Cross1.AddValue(['r'], ['a'], [1]); Cross1.AddValue(['r'], ['b'], [2]);\r\n"
      "Cross1.AddValue(['s'], ['a'], [4]); Cross1.AddValue(['s'], ['b'], [8]);");
  const struct {
    const char* Cell;
    TvlxFrameTypes Sides;
  } cells[] = {{"1", {ftLeft, ftTop}},
               {"2", {ftTop}},
               {"3", {ftTop, ftRight}},
               {"4", {ftLeft}},
               {"8", {}},
               {"5", {ftLeft, ftBottom}},
               {"15", {ftRight, ftBottom}}};
  for (bool border : {true, false}) {
    SCOPED_TRACE(border ? "border" : "no border");
    Cross()->SetBorder(border);
    const std::vector<Printed> printed = Prepare({{QStringLiteral("Cross1"), fill}});
    for (const auto& c : cells) {
      const Printed* p = Find(printed, QString::fromLatin1(c.Cell));
      ASSERT_NE(p, nullptr) << c.Cell;
      EXPECT_EQ(p->Frame, border ? c.Sides : TvlxFrameTypes()) << c.Cell;
    }
  }
}

TEST_F(CrossPages, NextCrossPrintsBesideTheFirstAndCellsReadTheirPositions)
{
  TvlxCrossView* second = AddCross(QStringLiteral("Cross2"));
  Cross()->SetNextCross(second);
  Cross()->SetNextCrossGap(20);
  // The positions every cell of the second cross-tab (its cell memos carry
  // the tag 7) is printed with, as its before-print processing sees them.
  for (TvlxCustomMemoView* memo : second->CellMemos())
    memo->SetTag(7);
  struct Positions {
    std::set<std::pair<int, int>> Seen;
    void BeforePrint(TvlxReportComponent* Sender)
    {
      if (Sender->Tag() == 7)
        Seen.insert({vlxGlobalVariables().Variables(QStringLiteral("RowIndex")).AsInteger(),
                     vlxGlobalVariables().Variables(QStringLiteral("ColumnIndex")).AsInteger()});
    }
  } positions;
  report->OnBeforePrint = TvlxReport::TBeforePrintEvent(&positions, &Positions::BeforePrint);
  const std::vector<Printed> printed =
      Prepare({{QStringLiteral("Cross1"), QStringLiteral("Cross1.AddValue(['r'], ['a'], [1]);")},
               {QStringLiteral("Cross2"),
                QStringLiteral("Cross2.AddValue(['x'], ['p'], [2]); Cross2.AddValue(['y'], ['q'], [3]);")}});
  const Printed* total = nullptr;
  for (const Printed& p : printed)
    if (p.Text == QStringLiteral("1") && (!total || p.Left > total->Left)) total = &p;
  const Printed* x = Find(printed, QStringLiteral("x"));
  ASSERT_TRUE(total && x);
  // Cross2 starts right of Cross1's rightmost cell plus the gap, at the
  // same height as Cross1.
  EXPECT_DOUBLE_EQ(x->Left, total->Left + total->Width + 20);
  EXPECT_DOUBLE_EQ(Find(printed, QStringLiteral("p"))->Top, Find(printed, QStringLiteral("a"))->Top);
  // Rows x, y and the grand total by columns p, q and the grand total.
  std::set<std::pair<int, int>> expected;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      expected.insert({r, c});
  EXPECT_EQ(positions.Seen, expected);
}
