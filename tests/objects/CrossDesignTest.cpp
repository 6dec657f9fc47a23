// The cross-tab in the designer: the sample of its field names, its
// drawing with the lines of the sample, objects dropped into its memos,
// lines dragged with the mouse, and styles applied and read.
#include <gtest/gtest.h>

#include <memory>

#include "ObjectPicture.h"
#include "core/vlxMemo.h"
#include "core/vlxStyles.h"
#include "objects/cross/vlxCrossDesign.h"
#include "objects/cross/vlxCrossHeader.h"
#include "objects/cross/vlxCrossView.h"
#include "platform/widgets/ExtCtrls.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class CrossDesign : public ObjectFixture {
 protected:
  void SetUp() override
  {
    ObjectFixture::SetUp();
    cross = Add<TvlxCrossView>(40, 10, 100, 100);
    cross->SetName(QStringLiteral("Cross1"));
  }
  void StartUnits() override { vlxCrossStartup(); }
  void StopUnits() override { vlxCrossShutdown(); }

  // Draws the object at scale 1 as the workspace does.
  void DrawInWorkspace()
  {
    ObjectPicture picture(600, 400);
    picture.Draw(*cross);
  }

  // The right edge of a memo on the page.
  static Extended Right(const TvlxComponent& Memo) { return Memo.AbsLeft() + Memo.Width(); }
  static Extended Bottom(const TvlxComponent& Memo) { return Memo.AbsTop() + Memo.Height(); }

  TvlxCrossView* cross = nullptr;
};

}  // namespace

TEST_F(CrossDesign, TheSampleShowsTheFieldNamesAndTheObjectFitsIt)
{
  DrawInWorkspace();
  const std::vector<TvlxCrossHeader*> rows = cross->RowHeader()->TerminalItems();
  const std::vector<TvlxCrossHeader*> columns = cross->ColumnHeader()->TerminalItems();
  ASSERT_EQ(rows.size(), 2u);  // [Row] and the grand total
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(VarToStr(rows[0]->Value()), QStringLiteral("[Row]"));
  EXPECT_EQ(VarToStr(columns[0]->Value()), QStringLiteral("[Column]"));
  EXPECT_TRUE(rows[1]->IsTotal());
  // The sample starts 20 units in and the object is 20 units wider and
  // higher than it on every side.
  const TvlxPoint size = cross->DrawCross(nullptr, 1, 1, 0, 0);
  EXPECT_GT(size.X, 0);
  EXPECT_DOUBLE_EQ(cross->Width(), size.X + 40);
  EXPECT_DOUBLE_EQ(cross->Height(), size.Y + 40);
  // The template memos keep the place of the last drawing: the data cell
  // sits right of the row header and below the column header, its text
  // the sample value.
  DrawInWorkspace();
  TvlxCustomMemoView* cell = cross->CellMemos()[0];
  EXPECT_DOUBLE_EQ(cell->Left(), cross->AbsLeft() + 20 + cross->RowHeaderWidth());
  EXPECT_DOUBLE_EQ(cell->Top(), cross->AbsTop() + 20 + cross->ColumnHeaderHeight());
  EXPECT_EQ(cell->Text(), QStringLiteral("0\r\n"));
  EXPECT_EQ(cell->Restrictions(), TvlxRestrictions({rfDontDelete, rfDontEdit}));

  // An invalid cross-tab draws nothing and leaves no lines.
  cross->SetCellLevels(0);
  const TvlxPoint none = cross->DrawCross(nullptr, 1, 1, 7, 9);
  EXPECT_EQ(none.X, -7);
  EXPECT_EQ(none.Y, -9);
  EXPECT_EQ(cross->GridX()->Count(), 0);
  EXPECT_TRUE(cross->ContainerObjects().empty());
}

TEST_F(CrossDesign, EdgesCloserThanOneUnitShareALine)
{
  TvlxGridLines lines;
  TvlxMemoView a(nullptr), b(nullptr), c(nullptr);
  lines.Add(&a, 100);
  lines.Add(&b, 100.6);
  lines.Add(&c, 101.7);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines.Items(0).Objects.size(), 2u);
  EXPECT_DOUBLE_EQ(lines.Items(0).Coord, 100.6);

  // The sample of one row and one column: the data column's header and
  // cell end on one line, the row header's memos on another.
  DrawInWorkspace();
  auto lineOf = [&](TvlxComponent* Memo) {
    for (int i = 0; i < cross->GridX()->Count(); ++i) {
      const auto& objects = cross->GridX()->Items(i).Objects;
      if (std::find(objects.begin(), objects.end(), Memo) != objects.end()) return i;
    }
    return -1;
  };
  EXPECT_EQ(lineOf(cross->ColumnMemos()[0]), lineOf(cross->CellMemos()[0]));
  EXPECT_EQ(lineOf(cross->RowMemos()[0]), lineOf(cross->RowTotalMemos()[0]));
  EXPECT_NE(lineOf(cross->RowMemos()[0]), lineOf(cross->CellMemos()[0]));
}

TEST_F(CrossDesign, ObjectsDroppedOntoACellBecomeItsNamedChildren)
{
  DrawInWorkspace();
  TvlxCustomMemoView* cell = cross->CellMemos()[0];
  auto drop = [&](Extended Dx, Extended Dy) {
    auto* text = new TvlxMemoView(band);
    text->SetBounds(cell->Left() + Dx - band->AbsLeft(), cell->Top() + Dy - band->AbsTop(), 10, 10);
    return std::pair{text, cross->ContainerAdd(text)};
  };
  auto [first, added] = drop(2, 3);
  ASSERT_TRUE(added);
  EXPECT_EQ(first->Parent(), cell);
  EXPECT_EQ(first->Owner(), nullptr);
  EXPECT_EQ(first->Name(), QStringLiteral("Cross1Object1"));
  EXPECT_DOUBLE_EQ(first->Left(), 2);
  EXPECT_DOUBLE_EQ(first->Top(), 3);
  auto [second, again] = drop(0, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(second->Name(), QStringLiteral("Cross1Object2"));
  // The drawn memos now list the objects inside them.
  const auto& drawn = cross->ContainerObjects();
  DrawInWorkspace();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), first), drawn.end());

  // Outside every memo, and a cross-tab anywhere, are refused.
  auto [outside, outsideAdded] = drop(-cell->Left() + cross->AbsLeft() + 1, 0);
  EXPECT_FALSE(outsideAdded);
  EXPECT_EQ(outside->Parent(), band);
  auto* inner = new TvlxCrossView(band);
  inner->SetBounds(cell->Left() - band->AbsLeft(), cell->Top() - band->AbsTop(), 10, 10);
  EXPECT_FALSE(cross->ContainerAdd(inner));
}

TEST_F(CrossDesign, DraggingALineWidensEveryMemoOnIt)
{
  for (bool autoSize : {false, true}) {
    SCOPED_TRACE(autoSize ? "auto size" : "fixed size");
    ScriptedUI ui;
    cross->SetAutoSize(autoSize);
    DrawInWorkspace();
    // The right edge of the data column: its header memo and its cell.
    TvlxCustomMemoView* column = cross->ColumnMemos()[0];
    TvlxCustomMemoView* cell = cross->CellMemos()[0];
    ASSERT_DOUBLE_EQ(Right(*column), Right(*cell));
    const Extended columnWidth = column->Width();
    const Extended cellWidth = cell->Width();
    const int x = int(Right(*cell));
    const int y = int(cell->AbsTop() + 2);
    ASSERT_TRUE(cross->ContainerMouseDown(nullptr, x, y));
    cross->ContainerMouseMove(nullptr, x + 10, y);
    cross->ContainerMouseMove(nullptr, x + 30, y);
    EXPECT_DOUBLE_EQ(column->Width(), columnWidth + 30);
    EXPECT_DOUBLE_EQ(cell->Width(), cellWidth + 30);
    cross->ContainerMouseUp(nullptr, x + 30, y);
    // An auto-sized cross-tab tells how to resize it.
    ASSERT_EQ(ui->Requests().size(), autoSize ? 1 : 0);
    if (autoSize) {
      EXPECT_EQ(ui->Requests()[0].Text,
                QStringLiteral("To resize a cross-tab, set its \"AutoSize\" property to False."));
    }
  }
  // Away from every edge nothing is dragged; over a bottom edge the
  // pointer becomes the vertical-split cursor.
  DrawInWorkspace();
  TvlxCustomMemoView* cell = cross->CellMemos()[0];
  EXPECT_FALSE(cross->ContainerMouseDown(nullptr, int(cell->AbsLeft() + 10), int(cell->AbsTop() + 5)));
  cross->ContainerMouseUp(nullptr, int(cell->AbsLeft() + 10), int(cell->AbsTop() + 5));
  TPanel control(nullptr);
  cross->ContainerMouseMove(&control, int(cell->AbsLeft() + 10), int(Bottom(*cell)));
  EXPECT_EQ(control.Cursor(), crVSplit);
  cross->ContainerMouseMove(&control, int(Right(*cell)), int(cell->AbsTop() + 5));
  EXPECT_EQ(control.Cursor(), crHSplit);
}

TEST_F(CrossDesign, StylesGoToTheMemosOfTheirKindAndComeBack)
{
  cross->SetRowLevels(2);
  TvlxStyles style;
  const struct {
    const char* Name;
    TColor Color;
  } items[] = {{"cell", clRed},       {"cellheader", clGray}, {"column", clBlue},
               {"colgrand", clGreen}, {"coltotal", clYellow}, {"row", clNavy},
               {"rowgrand", clLime},  {"rowtotal", clAqua},   {"corner", clSilver}};
  for (const auto& i : items) {
    TvlxStyleItem* item = style.Add();
    item->SetName(QString::fromLatin1(i.Name));
    item->SetColor(i.Color);
  }
  style.Find(QStringLiteral("rowgrand"))->Font()->SetStyle(TFontStyles{fsItalic});
  cross->ApplyStyle(&style);
  EXPECT_EQ(cross->CellMemos().back()->Color(), clRed);
  EXPECT_EQ(cross->CellHeaderMemos()[0]->Color(), clGray);
  EXPECT_EQ(cross->ColumnMemos()[0]->Color(), clBlue);
  EXPECT_EQ(cross->ColumnTotalMemos()[0]->Color(), clGreen);
  EXPECT_EQ(cross->RowMemos()[1]->Color(), clNavy);
  EXPECT_EQ(cross->RowTotalMemos()[0]->Color(), clLime);
  EXPECT_EQ(cross->RowTotalMemos()[0]->Font()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(cross->RowTotalMemos()[1]->Color(), clAqua);
  EXPECT_EQ(cross->CornerMemos()[4]->Color(), clSilver);

  // Read back: one item per kind; "coltotal" only with a second column
  // total memo (one column level here).
  TvlxStyles read;
  cross->GetStyle(&read);
  EXPECT_EQ(read.Count(), 8);
  EXPECT_EQ(read.Find(QStringLiteral("coltotal")), nullptr);
  for (const auto& i : items)
    if (TvlxStyleItem* item = read.Find(QString::fromLatin1(i.Name))) {
      EXPECT_EQ(item->Color(), i.Color) << i.Name;
    }
  EXPECT_EQ(read.Find(QStringLiteral("rowgrand"))->Font()->Style(), TFontStyles{fsItalic});
  // An item of that name is replaced, not added again.
  cross->CellMemos()[0]->SetColor(clMaroon);
  cross->GetStyle(&read);
  EXPECT_EQ(read.Count(), 8);
  EXPECT_EQ(read.Find(QStringLiteral("cell"))->Color(), clMaroon);
}
