/*
 * Builds small pages of memo views, passes them to a TvlxIEMatrix and checks the grid that Prepare
 * makes of them. Options are set first, then AddObject is called for the views, then Prepare turns
 * their edges into lines and cells. The results are read back by cell (GetCell, GetObject,
 * GetStyle) or by object index (GetObjectPos, GetObjectById), where indexes follow the order of
 * adding. GridPage owns the views and is declared after the matrix, so the views are freed before
 * the matrix is destroyed.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "core/vlxMemo.h"
#include "core/vlxView.h"
#include "export/vlxExportMatrix.h"

using namespace velmora;

namespace {

// Memos of a test page, freed with it.
struct GridPage {
  std::vector<std::unique_ptr<TvlxMemoView>> Views;
  TvlxMemoView* Add(Extended left, Extended top, Extended width, Extended height, const QString& text = "x")
  {
    Views.push_back(std::make_unique<TvlxMemoView>(nullptr));
    // The memo lives on the heap, so this pointer stays valid when a later Add makes the vector
    // grow.
    TvlxMemoView* view = Views.back().get();
    view->SetBounds(left, top, width, height);
    view->SetText(text);
    return view;
  }
};

// Gives the vertical lines of the grid in index order. The closing right edge is among them, so n
// lines bound n - 1 columns that can hold objects.
std::vector<Extended> xLines(const TvlxIEMatrix& m)
{
  std::vector<Extended> lines;
  for (int i = 0; i < m.Width(); ++i)
    lines.push_back(m.GetCellXPos(i));
  return lines;
}

std::vector<Extended> yLines(const TvlxIEMatrix& m)
{
  std::vector<Extended> lines;
  for (int i = 0; i < m.Height(); ++i)
    lines.push_back(m.GetCellYPos(i));
  return lines;
}

TEST(ExportMatrixGrid, InaccuracyMergesCloseLines)
{
  TvlxIEMatrix matrix;
  matrix.Inaccuracy = 0.5;
  GridPage page;
  matrix.AddObject(page.Add(0, 0, 100, 10));
  matrix.AddObject(page.Add(100.3, 0, 99.7, 10));
  matrix.Prepare();
  EXPECT_EQ(xLines(matrix), (std::vector<Extended>{0, 100.3, 200}));
  int x, y, dx, dy;
  matrix.GetObjectPos(0, x, y, dx, dy);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(dx, 1);
  matrix.GetObjectPos(1, x, y, dx, dy);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(dx, 1);
  EXPECT_EQ(matrix.GetCell(0, 0), 0);
  EXPECT_EQ(matrix.GetCell(1, 0), 1);
  EXPECT_EQ(matrix.GetCell(2, 0), -1);  // the last column holds nothing
  // Column -1 and row 5 are outside the grid and answer -1, the same as a cell without an object.
  EXPECT_EQ(matrix.GetCell(-1, 0), -1);
  EXPECT_EQ(matrix.GetCell(0, 5), -1);
}

// Merging close lines never takes its cells from an object: a chain of
// gaps each below the tolerance keeps a line inside every object, and an
// object narrower or lower than the tolerance still gets its own cell.
TEST(ExportMatrixGrid, MergingKeepsACellForEveryObject)
{
  struct Memo {
    Extended Left, Top, Width, Height;
  };
  struct Case {
    const char* Name;
    std::vector<Memo> Memos;
  };
  std::vector<Memo> narrow, chain;
  for (int i = 0; i < 50; ++i)
    narrow.push_back({Extended(3 * i), 0, 3, 18});
  // Ten bands of 40 pixels, each with three memos (0/18, 0/36, 9/18), so
  // the lines of the page lie 9, 9, 9, 9 and 4 pixels apart.
  for (int band = 0; band < 10; ++band) {
    const Extended top = 40 * band;
    chain.push_back({0, top, 100, 18});
    chain.push_back({100, top, 100, 36});
    chain.push_back({200, top + 9, 100, 18});
  }
  const Case cases[] = {{"fifty memos 3 pixels wide", narrow}, {"three offset memos a band", chain}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TvlxIEMatrix matrix;
    // The tolerance is larger than the gap between any two neighbouring lines in both cases, so
    // every line is a candidate for merging.
    matrix.Inaccuracy = 10;
    GridPage page;
    for (size_t i = 0; i < c.Memos.size(); ++i) {
      const Memo& m = c.Memos[i];
      matrix.AddObject(page.Add(m.Left, m.Top, m.Width, m.Height, QStringLiteral("M%1").arg(i)));
    }
    matrix.Prepare();
    // A memo may span several cells and be met more than once. The set counts each of the distinct
    // texts M0, M1 and so on once, so a memo that lost its cells makes the count too small.
    QSet<QString> shown;
    // The last row and column only close the grid, so the walk stops one short of each.
    for (int r = 0; r + 1 < matrix.Height(); ++r)
      for (int col = 0; col + 1 < matrix.Width(); ++col)
        if (const TvlxIEMObject* obj = matrix.GetObject(col, r))
          if (obj->Memo().Count() > 0) shown.insert(obj->Memo().Strings(0));
    EXPECT_EQ(shown.size(), qsizetype(c.Memos.size()));
    for (int i = 0; i < int(c.Memos.size()); ++i) {
      int x, y, dx, dy;
      matrix.GetObjectPos(i, x, y, dx, dy);
      EXPECT_GE(dx, 1) << i;
      EXPECT_GE(dy, 1) << i;
    }
  }
}

TEST(ExportMatrixGrid, MaxCellHeightSplitsTallRows)
{
  struct Case {
    Extended Gap;
    std::vector<Extended> Lines;
  };
  // A height of 120 is cut at 50 and 100, which leaves a row of 20. A height of 100 is an exact
  // multiple of 50 and must not gain an empty row at its end.
  const Case cases[] = {{120, {0, 50, 100, 120}}, {100, {0, 50, 100}}};
  for (const Case& c : cases) {
    TvlxIEMatrix matrix;
    matrix.MaxCellHeight = 50;
    GridPage page;
    matrix.AddObject(page.Add(0, 0, 10, c.Gap));
    matrix.Prepare();
    EXPECT_EQ(yLines(matrix), c.Lines) << c.Gap;
    // Extra lines cut only the grid: the memo is still object 0 with its text.
    EXPECT_EQ(matrix.GetObjectById(0)->Memo().Strings(0), QStringLiteral("x"));
  }
}

TEST(ExportMatrixGrid, CoveredMemoIsCutIntoPieces)
{
  TvlxIEMatrix matrix;
  GridPage page;
  TvlxMemoView* big = page.Add(0, 0, 300, 300, "big");
  big->Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
  matrix.AddObject(big);
  matrix.AddObject(page.Add(100, 100, 100, 100, "small"));
  matrix.Prepare();
  // The edges 0, 100, 200 and 300 give four lines each way, so three by three cells with the small
  // memo in the middle one.
  ASSERT_EQ(matrix.Width(), 4);
  ASSERT_EQ(matrix.Height(), 4);
  // The big memo keeps a record without cells; every piece is a rectangle.
  int x, y, dx, dy;
  matrix.GetObjectPos(1, x, y, dx, dy);
  EXPECT_EQ(matrix.GetObject(1, 1), matrix.GetObjectById(1));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (r != 1 || c != 1) {
        // Index 0 is the big memo and 1 the small one, so the pieces made by Prepare are numbered
        // from 2.
        EXPECT_GE(matrix.GetCell(c, r), 2) << c << "," << r;
      }
  TvlxIEMObject* topLeft = matrix.GetObject(0, 0);
  ASSERT_TRUE(topLeft);
  EXPECT_EQ(topLeft->Parent, matrix.GetObjectById(0));
  EXPECT_EQ(topLeft->Memo().Strings(0), QStringLiteral("big"));
  // The text moves to the first piece. Neither the original record nor the other pieces repeat it,
  // so it would be exported once.
  EXPECT_EQ(matrix.GetObjectById(0)->Memo().Count(), 0);
  // Only the outer edges keep their sides.
  EXPECT_EQ(topLeft->Style->FrameTyp, (TvlxFrameTypes{ftLeft, ftTop, ftRight}));
  const TvlxIEMObject* left = matrix.GetObject(0, 2);
  EXPECT_EQ(left->Memo().Count(), 0);
  EXPECT_EQ(left->Style->FrameTyp, (TvlxFrameTypes{ftLeft, ftBottom}));
  // The cells under the upper row at the left form one piece, two rows high, instead of two.
  EXPECT_EQ(matrix.GetObject(0, 1), left);
  EXPECT_EQ(matrix.GetObject(1, 2)->Style->FrameTyp, TvlxFrameTypes{ftBottom});
  for (int i = 0; i < matrix.ObjectsCount(); ++i) {
    matrix.GetObjectPos(i, x, y, dx, dy);
    // The big memo's own record no longer holds cells, so its position says nothing about the
    // grid.
    if (i == 0) continue;
    for (int r = y; r < y + dy; ++r)
      for (int c = x; c < x + dx; ++c)
        EXPECT_EQ(matrix.GetCell(c, r), i);
  }
}

TEST(ExportMatrixGrid, TransparentMemoTakesTheFillUnderIt)
{
  struct Case {
    TColor UnderFill;
    TColor Expected;
  };
  // The upper memo has no fill of its own and takes yellow from below. A black fill is not taken,
  // since black text would vanish on it.
  const Case cases[] = {{clYellow, clYellow}, {clBlack, clNone}};  // black: the memo's font colour
  for (const Case& c : cases) {
    TvlxIEMatrix matrix;
    GridPage page;
    TvlxMemoView* under = page.Add(0, 0, 100, 100, "");
    under->SetColor(c.UnderFill);
    TvlxMemoView* over = page.Add(0, 0, 50, 50, "t");
    over->Font()->SetColor(clBlack);
    matrix.AddObject(under);
    matrix.AddObject(over);
    matrix.Prepare();
    EXPECT_EQ(matrix.GetObjectById(1)->Style->Color, c.Expected);
    EXPECT_EQ(matrix.GetStyle(0, 0)->Color, c.Expected);
  }
}

TEST(ExportMatrixGrid, EmptyRowsAreDeletedButNotTheLast)
{
  TvlxIEMatrix matrix;
  matrix.EmptyLines = false;
  GridPage page;
  matrix.AddObject(page.Add(0, 0, 10, 10, "a"));
  matrix.AddObject(page.Add(0, 30, 10, 10, "b"));
  matrix.Prepare();
  EXPECT_EQ(yLines(matrix), (std::vector<Extended>{0, 10, 20}));  // 10-30 removed, lower lines up by 20
  EXPECT_EQ(matrix.GetCell(0, 1), 1);
  int x, y, dx, dy;
  matrix.GetObjectPos(1, x, y, dx, dy);
  // The lines were 0, 10, 30 and 40, which put "b" in row 2. Without the row 10-30 it must report
  // row 1.
  EXPECT_EQ(y, 1);             // re-derived after the row went
  matrix.DeleteMatrixLine(7);  // outside: nothing
  EXPECT_EQ(matrix.Height(), 3);
}

TEST(ExportMatrixGrid, ZeroWidthObjectHasNoCells)
{
  TvlxIEMatrix matrix;
  GridPage page;
  // Both side edges fall on the line at 10, so the memo spans no column, yet it still uses up
  // index 0.
  matrix.AddObject(page.Add(10, 0, 0, 10));
  matrix.AddObject(page.Add(20, 0, 10, 10));
  matrix.Prepare();
  for (int c = 0; c < matrix.Width(); ++c)
    EXPECT_NE(matrix.GetCell(c, 0), 0);
}

TEST(ExportMatrixGrid, FramesOptimization)
{
  struct Case {
    TColor LowerColor;
    bool LowerKeepsTop;
  };
  // Both memos have a side on the shared edge at 20. With equal colours the lower one gives up its
  // top side; a red one keeps it, because the upper memo's bottom side would not show that colour.
  const Case cases[] = {{clBlack, false}, {clRed, true}};
  for (const Case& c : cases) {
    TvlxIEMatrix matrix;
    matrix.FramesOptimization = true;
    GridPage page;
    TvlxMemoView* upper = page.Add(0, 0, 50, 20);
    TvlxMemoView* lower = page.Add(0, 20, 50, 20);
    for (TvlxMemoView* m : {upper, lower})
      m->Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
    lower->Frame()->SetColor(c.LowerColor);
    matrix.AddObject(upper);
    matrix.AddObject(lower);
    matrix.Prepare();
    EXPECT_TRUE(matrix.GetStyle(0, 0)->FrameTyp.Contains(ftBottom));
    EXPECT_EQ(matrix.GetStyle(0, 1)->FrameTyp.Contains(ftTop), c.LowerKeepsTop);
  }
}

TEST(ExportMatrixGrid, AreaFillLiesUnderEverything)
{
  TvlxIEMatrix matrix;
  matrix.AreaFill = true;
  GridPage page;
  matrix.AddObject(page.Add(20, 20, 10, 10));
  matrix.Prepare();
  ASSERT_GE(matrix.ObjectsCount(), 2);
  EXPECT_EQ(matrix.GetObjectById(0)->Style->Color, clWhite);
  EXPECT_EQ(matrix.GetStyle(0, 0)->Color, clWhite);  // a piece of the fill
  EXPECT_EQ(matrix.GetObject(0, 0)->Parent, matrix.GetObjectById(0));
  // The fill is object 0, which moves the memo to index 1. The memo starts at 20, so the fill has
  // the first row and column to itself and the memo sits in cell 1, 1.
  EXPECT_EQ(matrix.GetCell(1, 1), 1);
  EXPECT_EQ(xLines(matrix).front(), 0);
}

}  // namespace
