// The grid's in-place editors and its Move up / Move down menu, and the
// close and minimise buttons of the table windows.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <utility>
#include <vector>

#include "QueryBuilderFixture.h"
#include "data/querybuilder/tvkRes.h"

namespace velmora::test {
namespace {

// What the grid tells of the ends of column resizes, and the edit of its
// button clicks.
struct GridEditorsLog {
  void EndResize(TObject*, int Column, int Width) { Ends.emplace_back(Column, Width); }
  void ButtonClick(TObject*) { ++Clicks; }
  std::vector<std::pair<int, int>> Ends;
  int Clicks = 0;
};

class GridEditors : public QueryBuilderTest {
 protected:
  // Chooses an entry of an in-place list as the user does.
  static void GridEditorsChoose(TComboBox* List, const QString& Text)
  {
    const int index = List->Items()->IndexOf(Text);
    ASSERT_GE(index, 0) << Text.toStdString();
    List->SetItemIndex(index);
    emit List->ComboWidget()->activated(index);
  }
  QStringList GridEditorsSqlite(const QString& Sql)
  {
    const ToolResult r = runTool(QStringLiteral("sqlite3"), {MakeSqlite()}, Sql.toUtf8());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData() << "\n" << Sql.toStdString();
    return QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
  }
  // A mouse event of the left button at a point of the grid.
  void GridEditorsMouse(QEvent::Type Type, int X, int Y)
  {
    const QPointF at(X, Y);
    const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(Type, at, Grid->Widget()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(Grid->Widget(), &event);
  }
  int FieldRow(TtvkTable* Table, const QString& Field)
  {
    for (int i = 0; i < Table->FieldList()->Count(); ++i)
      if (Table->FieldList()->Items(i)->RawFieldName() == Field) return i;
    return -1;
  }
};

// What the editors choose lands in the row's texts and record, and the SQL
// made from them runs in sqlite3.
TEST_F(GridEditors, TheInPlaceEditorsWriteTheSelectedRow)
{
  TtvkTable* customers = Area->InsertTable(10, 10, QStringLiteral("Customers"));
  TtvkTable* orders = Area->InsertTable(200, 10, QStringLiteral("Orders"));
  Link(customers, QStringLiteral("id"), orders, QStringLiteral("cust_id"));
  Check(customers, QStringLiteral("name"));
  Check(orders, QStringLiteral("amount"));
  EXPECT_FALSE(Grid->SortList()->Visible());

  Grid->SetItemIndex(1);
  // Over the row's cells: left at the column's start, one pixel wider, two
  // pixels above the row.
  EXPECT_TRUE(Grid->FunctionList()->Visible());
  const int left = Grid->ColumnWidth(0) + Grid->ColumnWidth(1) + Grid->ColumnWidth(2) + Grid->ColumnWidth(3);
  EXPECT_EQ(Grid->FunctionList()->Left(), left);
  EXPECT_EQ(Grid->FunctionList()->Width(), Grid->ColumnWidth(4) + 1);
  EXPECT_EQ(Grid->FunctionList()->Top(), 2 * Grid->RowHeight() - 2);
  EXPECT_EQ(Grid->FunctionList()->Height(), 19);
  EXPECT_EQ(Grid->WhereEditor()->Height(), 18);
  EXPECT_EQ(Grid->FunctionList()->Text(), QStringLiteral("No"));
  // The row's field is selected in its table window.
  EXPECT_EQ(orders->CheckListBox()->ItemIndex(), FieldRow(orders, QStringLiteral("amount")));

  GridEditorsChoose(Grid->FunctionList(), QStringLiteral("SUM"));
  Grid->WhereEditor()->SetText(QStringLiteral("> 3"));
  EXPECT_EQ(Grid->Column(1)->Func, 5);
  EXPECT_EQ(Grid->SubText(1, 3), QStringLiteral("SUM"));
  EXPECT_EQ(Grid->Column(1)->Where, QStringLiteral("> 3"));
  EXPECT_EQ(Grid->SubText(1, 1), QStringLiteral("> 3"));

  Grid->SetItemIndex(0);
  EXPECT_EQ(Grid->FunctionList()->Text(), QStringLiteral("No"));
  EXPECT_EQ(Grid->WhereEditor()->Text(), QString());
  EXPECT_EQ(customers->CheckListBox()->ItemIndex(), FieldRow(customers, QStringLiteral("name")));
  GridEditorsChoose(Grid->GroupList(), QStringLiteral("Grouping"));
  GridEditorsChoose(Grid->SortList(), QStringLiteral("Descending"));
  GridEditorsChoose(Grid->VisibleList(), QStringLiteral("Not Visible"));
  EXPECT_EQ(Grid->Column(0)->Group, 1);
  EXPECT_EQ(Grid->Column(0)->Sort, 2);
  EXPECT_FALSE(Grid->Column(0)->Visibl);
  EXPECT_EQ(Grid->SubText(0, 0), QStringLiteral("Not Visible"));
  EXPECT_EQ(Grid->SubText(0, 2), QStringLiteral("Descending"));
  EXPECT_EQ(Grid->SubText(0, 4), QStringLiteral("Grouping"));
  // The first entry of a list writes an empty sub-text.
  GridEditorsChoose(Grid->VisibleList(), QStringLiteral("Visible"));
  EXPECT_TRUE(Grid->Column(0)->Visibl);
  EXPECT_EQ(Grid->SubText(0, 0), QString());

  const QString sql = tvkCore()->GenerateSQL();
  EXPECT_EQ(GridEditorsSqlite(sql), (QStringList{"Ann|12.5"})) << sql.toStdString();

  // The Visible list is the string table's.
  tvkGlobalResources().Add(QStringLiteral("1828"), QStringLiteral("Shown"));
  TtvkGrid other(Form.get());
  EXPECT_EQ(other.VisibleList()->Items()->Strings(0), QStringLiteral("Shown"));
  tvkGlobalResources().Add(QStringLiteral("1828"), QStringLiteral("Visible"));
}

TEST_F(GridEditors, MoveUpAndDownExchangeRowsAndKnowTheEnds)
{
  TtvkTable* orders = Area->InsertTable(QStringLiteral("Orders"));
  for (const char* field : {"id", "cust_id", "amount"})
    Check(orders, QLatin1String(field));
  Grid->Column(2)->Sort = 1;
  Grid->UpdateColumn();
  TMenuItem* up = Grid->PopupMenu()->Items()->Items(0);
  TMenuItem* down = Grid->PopupMenu()->Items()->Items(1);
  EXPECT_EQ(up->Caption(), QStringLiteral("Move up"));
  EXPECT_EQ(down->Caption(), QStringLiteral("Move down"));
  EXPECT_FALSE(up->Enabled());
  EXPECT_FALSE(down->Enabled());
  const struct {
    int Row;
    bool Up, Down;
  } ends[] = {{0, false, true}, {1, true, true}, {2, true, false}};
  for (const auto& e : ends) {
    Grid->SetItemIndex(e.Row);
    EXPECT_EQ(up->Enabled(), e.Up) << e.Row;
    EXPECT_EQ(down->Enabled(), e.Down) << e.Row;
  }
  up->Click();
  EXPECT_EQ(Grid->ItemIndex(), 1);
  EXPECT_EQ(Grid->Caption(1), QStringLiteral("amount"));
  EXPECT_EQ(Grid->Caption(2), QStringLiteral("cust_id"));
  EXPECT_EQ(Grid->Column(1)->Sort, 1);
  EXPECT_EQ(Grid->SortList()->Text(), QStringLiteral("Ascending"));
  EXPECT_EQ(Grid->SortList()->Top(), 2 * Grid->RowHeight() - 2);
  Grid->SetItemIndex(0);
  down->Click();
  EXPECT_EQ(Grid->ItemIndex(), 1);
  EXPECT_EQ(Grid->Caption(0), QStringLiteral("amount"));
  EXPECT_EQ(Grid->Caption(1), QStringLiteral("id"));
  EXPECT_EQ(tvkCore()->GenerateSQL().section(QStringLiteral("\r\n"), 0, 0),
            QStringLiteral("SELECT O.amount, O.id, O.cust_id"));
}

TEST_F(GridEditors, TableWindowsMinimiseAndClose)
{
  TtvkTable* orders = Area->InsertTable(QStringLiteral("Orders"));
  TtvkTable* customers = Area->InsertTable(QStringLiteral("Customers"));
  Link(customers, QStringLiteral("id"), orders, QStringLiteral("cust_id"));
  Check(orders, QStringLiteral("amount"));
  Check(customers, QStringLiteral("name"));
  EXPECT_EQ(orders->ButtonClose()->Left(), orders->Width() - 25);
  EXPECT_EQ(orders->ButtonMinimize()->Left(), orders->Width() - 42);
  EXPECT_EQ(orders->ButtonClose()->Width(), 17);
  EXPECT_EQ(orders->ButtonClose()->Height(), 15);

  const int height = orders->Height();
  orders->ButtonMinimize()->Click();
  EXPECT_EQ(orders->Height(), orders->CaptionHeight() + 8);
  orders->ButtonMinimize()->Click();
  EXPECT_EQ(orders->Height(), height);

  // Close frees the window once the click is handled, with its rows and links.
  orders->ButtonClose()->Click();
  EXPECT_EQ(Area->TableCount(), 2);
  QApplication::processEvents();
  ASSERT_EQ(Area->TableCount(), 1);
  EXPECT_EQ(Area->Tables(0), customers);
  ASSERT_EQ(Grid->RowCount(), 1);
  EXPECT_EQ(Grid->Caption(0), QStringLiteral("name"));
  EXPECT_EQ(Area->LinkList()->Count(), 0);
}

// Dragging a column border in the header resizes the column; the editors
// follow and the end of the drag is told with the new width.
TEST_F(GridEditors, AColumnResizeMovesTheEditorsAndIsTold)
{
  TtvkTable* orders = Area->InsertTable(QStringLiteral("Orders"));
  Check(orders, QStringLiteral("amount"));
  Grid->SetItemIndex(0);
  GridEditorsLog log;
  Grid->OnEndColumnResize = TtvkEndColumnResizeEvent(&log, &GridEditorsLog::EndResize);
  const int width = Grid->ColumnWidth(1);
  const int border = Grid->ColumnWidth(0) + width;
  GridEditorsMouse(QEvent::MouseButtonPress, border, 3);
  GridEditorsMouse(QEvent::MouseMove, border + 30, 3);
  GridEditorsMouse(QEvent::MouseButtonRelease, border + 30, 3);
  EXPECT_EQ(Grid->ColumnWidth(1), width + 30);
  ASSERT_EQ(log.Ends.size(), 1u);
  EXPECT_EQ(log.Ends[0], std::make_pair(1, width + 30));
  EXPECT_EQ(Grid->VisibleList()->Width(), width + 31);
  EXPECT_EQ(Grid->SortList()->Left(), Grid->ColumnWidth(0) + width + 30 + Grid->ColumnWidth(2));
  // A release that ends a resize selects no row; a click on a row does.
  Grid->SetItemIndex(-1);
  GridEditorsMouse(QEvent::MouseButtonPress, 10, Grid->RowHeight() + 3);
  GridEditorsMouse(QEvent::MouseButtonRelease, 10, Grid->RowHeight() + 3);
  EXPECT_EQ(Grid->ItemIndex(), 0);
  EXPECT_EQ(log.Ends.size(), 1u);
}

// The edit's button, when shown, stands at its right end, the text ends
// before it, and its clicks are told.
TEST_F(GridEditors, TheEditsButtonEndsTheTextAndTellsItsClick)
{
  TtvkEdit edit(Form.get());
  edit.SetParent(Form.get());
  edit.SetBounds(0, 0, 120, 21);
  EXPECT_FALSE(edit.ShowButton());
  GridEditorsLog log;
  edit.OnButtonClick = TNotifyEvent(&log, &GridEditorsLog::ButtonClick);
  edit.SetShowButton(true);
  EXPECT_EQ(edit.Button()->Width(), 21 - 3);
  EXPECT_EQ(edit.Button()->Parent()->Left(), 120 - 18);
  auto* line = qobject_cast<QLineEdit*>(edit.Widget());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->textMargins().right(), 18);
  edit.SetShowButton(false);
  EXPECT_EQ(line->textMargins().right(), 0);
  edit.SetShowButton(true);
  edit.Button()->Click();
  EXPECT_EQ(log.Clicks, 1);
}

TEST(GridEditorsStartup, TheEditClassesAreFoundByName)
{
  EXPECT_EQ(GetClass(QStringLiteral("TtvkEdit")), nullptr);
  tvkClassStartup();
  EXPECT_EQ(GetClass(QStringLiteral("TtvkEdit")), TtvkEdit::StaticClass());
  EXPECT_EQ(GetClass(QStringLiteral("TComboBox")), TComboBox::StaticClass());
  tvkClassShutdown();
}

}  // namespace
}  // namespace velmora::test
