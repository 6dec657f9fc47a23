// The cross-tab editor: fields dragged between the lists, the captions
// they give the template memos, functions, sorts, subtotals and options,
// Cancel giving the object back its state, and the style sheets: the
// built-in one and a saved one read back by xmllint.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "core/vlxBands.h"
#include "core/vlxComponentEditor.h"
#include "core/vlxContracts.h"
#include "core/vlxDBDataset.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "core/vlxStyles.h"
#include "objects/cross/design/vlxCrossEditor.h"
#include "objects/cross/vlxCrossHeader.h"
#include "objects/cross/vlxCrossView.h"
#include "platform/base/Streams.h"
#include "platform/data/DBClient.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A designer whose expression editor answers with a fixed text.
class CrossStubDesigner : public TvlxCustomDesigner {
  VELMORA_CLASS(CrossStubDesigner, TvlxCustomDesigner)

 public:
  explicit CrossStubDesigner(TvlxReport* Report) : TvlxCustomDesigner(nullptr, Report, false) {}
  QString InsertExpression(const QString& Expr) override
  {
    Asked = Expr;
    return Answer;
  }
  QString Asked;
  QString Answer;
};

class CrossEditor : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    static const bool once = [] {
      vlxCrossStartup();
      return true;
    }();
    (void)once;
    report = std::make_unique<TvlxReport>(nullptr);
    data = std::make_unique<TClientDataSet>(nullptr);
    for (const char* name : {"REGION", "YEAR", "AMOUNT", "COUNT"})
      data->FieldDefs().Add(QString::fromLatin1(name), ftInteger);
    data->CreateDataSet();
    auto* ds = new TvlxDBDataset(report.get());
    ds->SetName(QStringLiteral("DataSet1"));
    ds->SetUserName(QStringLiteral("Sales"));
    ds->SetDataSet(data.get());
    report->DataSets()->Add(ds);
    auto* page = new TvlxReportPage(report.get());
    auto* band = new TvlxReportSummary(page);
    cross = new TvlxDBCrossView(band);
    cross->SetName(QStringLiteral("Cross1"));
    cross->SetDataSet(ds);
    cross->RowFields()->SetText(QStringLiteral("REGION"));
    cross->ColumnFields()->SetText(QStringLiteral("YEAR"));
    cross->CellFields()->SetText(QStringLiteral("AMOUNT"));
    form.reset(new TvlxCrossEditorForm(nullptr, cross, nullptr));
    form->StyleSheetFile = dir.filePath(QStringLiteral("crossstyles.xml"));
    form->FormShow(nullptr);
  }
  void TearDown() override
  {
    form.reset();
    report.reset();
  }

  // Drags item Index of Source onto Target (below its items).
  void Drag(TvlxCrossFieldList* Source, int Index, TvlxCrossFieldList* Target)
  {
    Source->SetItemIndex(Index);
    form->LBDragDrop(Target, Source, 2, 1000);
  }
  static QStringList Items(TvlxCrossFieldList* List)
  {
    QStringList items;
    for (int i = 0; i < List->Items()->Count(); ++i)
      items << List->Items()->Strings(i);
    return items;
  }

  QTemporaryDir dir;
  std::unique_ptr<TvlxReport> report;
  std::unique_ptr<TClientDataSet> data;
  TvlxDBCrossView* cross = nullptr;
  std::unique_ptr<TvlxCrossEditorForm, TObjectFree> form;
};

}  // namespace

TEST_F(CrossEditor, FieldsDraggedBetweenListsBecomeTheLevels)
{
  EXPECT_EQ(form->DatasetCB->Text(), QStringLiteral("Sales"));
  EXPECT_EQ(Items(form->FieldsLB), QStringList({"REGION", "YEAR", "AMOUNT", "COUNT"}));
  EXPECT_EQ(Items(form->RowsLB), QStringList({"REGION"}));
  // The same field twice: as a second row level and as a second cell.
  Drag(form->FieldsLB, 1, form->RowsLB);
  Drag(form->FieldsLB, 1, form->CellsLB);
  EXPECT_EQ(Items(form->RowsLB), QStringList({"REGION", "YEAR"}));
  EXPECT_EQ(Items(form->FieldsLB).size(), 4);
  EXPECT_EQ(cross->RowLevels(), 2);
  EXPECT_EQ(cross->CellLevels(), 2);
  EXPECT_EQ(cross->CellFields()->Text(), QStringLiteral("AMOUNT\r\nYEAR\r\n"));
  // Two cells: every row-level block of cell headers shows both names, the
  // corner's top cell is empty and the caption above the cell headers
  // reads "Data"; the row levels are captioned.
  for (int r = 0; r <= 2; ++r) {
    EXPECT_EQ(cross->CellHeaderMemos()[size_t(2 * r)]->Text(), QStringLiteral("AMOUNT\r\n"));
    EXPECT_EQ(cross->CellHeaderMemos()[size_t(2 * r + 1)]->Text(), QStringLiteral("YEAR\r\n"));
  }
  EXPECT_EQ(cross->CornerMemos()[0]->Text(), QString());
  EXPECT_EQ(cross->CornerMemos()[2]->Text(), QStringLiteral("Data\r\n"));
  EXPECT_EQ(cross->CornerMemos()[4]->Text(), QStringLiteral("YEAR\r\n"));
  // Within a list the item changes places with the one under the point.
  form->RowsLB->SetItemIndex(1);
  form->LBDragDrop(form->RowsLB, form->RowsLB, 2, 2);
  EXPECT_EQ(cross->RowFields()->Text(), QStringLiteral("YEAR\r\nREGION\r\n"));
  // Dropped onto the field list, a row leaves the rows only.
  Drag(form->RowsLB, 0, form->FieldsLB);
  EXPECT_EQ(Items(form->RowsLB), QStringList({"REGION"}));
  EXPECT_EQ(Items(form->FieldsLB).size(), 4);
  // One cell again: the corner shows its name.
  Drag(form->CellsLB, 1, form->FieldsLB);
  EXPECT_EQ(cross->CellLevels(), 1);
  EXPECT_EQ(cross->CornerMemos()[0]->Text(), QStringLiteral("AMOUNT\r\n"));
  // The swap button turns rows into columns.
  form->SwapBClick(nullptr);
  EXPECT_EQ(cross->RowFields()->Text(), QStringLiteral("YEAR\r\n"));
  EXPECT_EQ(cross->ColumnFields()->Text(), QStringLiteral("REGION\r\n"));
  EXPECT_EQ(cross->CornerMemos()[1]->Text(), QStringLiteral("REGION\r\n"));
}

TEST_F(CrossEditor, MenusSubtotalsAndOptionsAndCancelRestoresThem)
{
  Drag(form->FieldsLB, 1, form->RowsLB);  // REGION, YEAR
  form->FormShow(nullptr);                // the state Cancel goes back to
  const QString savedTitle = cross->CornerMemos()[1]->Text();

  form->CellsLB->SetItemIndex(0);
  form->FuncMIClick(form->FuncMenu->Items()->Items(4));
  EXPECT_EQ(cross->CellFunctions(0), cfAvg);
  form->LBMouseDown(form->ColumnsLB, mbLeft, TShiftState(), 2, 2);
  form->SortMIClick(form->SortMenu->Items()->Items(1));
  EXPECT_EQ(cross->ColumnSort(0), soDescending);
  // Unticking the subtotal of the first row level hides its subtotals in
  // the preview at once.
  ASSERT_TRUE(cross->RowTotalMemos()[1]->Visible());
  form->LBMouseDown(form->RowsLB, mbLeft, TShiftState(), 125, 5);
  EXPECT_FALSE(cross->RowTotalMemos()[1]->Visible());
  cross->DrawCross(nullptr, 1, 1, 0, 0);
  for (TvlxCrossHeader* row : cross->RowHeader()->TerminalItems())
    EXPECT_TRUE(!row->IsTotal() || row->Level() == 0) << VarToStr(row->Value()).toStdString();
  form->JoinCB->SetChecked(true);
  form->CBClick(form->JoinCB);
  form->BorderCB->SetChecked(false);
  form->CBClick(form->BorderCB);
  EXPECT_TRUE(cross->JoinEqualCells());
  EXPECT_FALSE(cross->Border());
  cross->CornerMemos()[1]->SetText(QStringLiteral("changed"));

  form->SetModalResult(mrCancel);
  form->FormHide(nullptr);
  EXPECT_EQ(cross->CellFunctions(0), cfSum);
  EXPECT_EQ(cross->ColumnSort(0), soAscending);
  EXPECT_TRUE(cross->RowTotalMemos()[1]->Visible());
  EXPECT_FALSE(cross->JoinEqualCells());
  EXPECT_TRUE(cross->Border());
  EXPECT_EQ(cross->CornerMemos()[1]->Text(), savedTitle);
  EXPECT_EQ(cross->RowFields()->Text(), QStringLiteral("REGION\r\nYEAR\r\n"));
}

TEST_F(CrossEditor, BuiltInAndSavedStyleSheets)
{
  // The built-in sheet: ten styles of nine items, well-formed.
  const QString builtIn = dir.filePath(QStringLiteral("builtin.xml"));
  {
    TFileStream file(builtIn, fmCreate);
    file.WriteBytes(vlxCrossBuiltInStyles());
  }
  ToolResult check = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), builtIn});
  EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
  TvlxStyleSheet* sheet = form->StyleSheet();
  ASSERT_EQ(sheet->Count(), 10);
  EXPECT_EQ(sheet->GetItem(7)->Name(), QStringLiteral("Gray and Orange"));
  EXPECT_EQ(sheet->GetItem(7)->GetItem(3)->Name(), QStringLiteral("coltotal"));
  TvlxStyles* blue = sheet->Find(QStringLiteral("Blue and White"));
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(blue->Find(QStringLiteral("column"))->Color(), TColor(16629143));
  EXPECT_EQ(blue->Find(QStringLiteral("cell"))->Frame()->Color(), TColor(14211288));
  EXPECT_EQ(blue->Find(QStringLiteral("rowgrand"))->Font()->Style(), TFontStyles{fsBold});
  // The style menu lists them before its separator and the save item.
  EXPECT_EQ(form->StyleMenu->Items()->Count(), 12);

  // Choosing a style applies it.
  form->StyleMIClick(form->StyleMenu->Items()->Items(sheet->IndexOf(QStringLiteral("Green"))));
  EXPECT_EQ(cross->CellMemos()[0]->Color(), TColor(53918));
  EXPECT_EQ(cross->ColumnMemos()[0]->Color(), TColor(42107));

  // Saved under a new name, then under an existing one (which is replaced).
  ScriptedUI ui;
  cross->CellMemos()[0]->SetColor(clRed);
  ui->PushText(QStringLiteral("Mine"));
  form->SaveStyleMIClick(nullptr);
  ui->PushText(QStringLiteral("Gray"));
  form->SaveStyleMIClick(nullptr);
  ui->PushCancel();
  form->SaveStyleMIClick(nullptr);
  ASSERT_EQ(ui->Requests().size(), 3);
  EXPECT_EQ(ui->Requests()[0].Text, QStringLiteral("Enter the style name:"));
  check = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), form->StyleSheetFile});
  EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
  TvlxStyleSheet read;
  read.LoadFromFile(form->StyleSheetFile);
  EXPECT_EQ(read.Count(), 11);
  EXPECT_EQ(read.Find(QStringLiteral("Mine"))->Find(QStringLiteral("cell"))->Color(), clRed);
  EXPECT_EQ(read.Find(QStringLiteral("Gray"))->Find(QStringLiteral("cell"))->Color(), clRed);
  EXPECT_EQ(form->StyleMenu->Items()->Count(), 13);
}

TEST_F(CrossEditor, RegisteredForBothCrossTabs)
{
  vlxCrossEditorStartup();
  vlxCrossEditorStartup();
  for (TClass c : {TvlxCrossView::StaticClass(), TvlxDBCrossView::StaticClass()}) {
    int found = 0;
    TvlxComponentEditorCollection* editors = vlxComponentEditorRegistry();
    for (int i = 0; i < editors->Count(); ++i)
      found += editors->GetItem(i)->ComponentClass == c &&
               editors->GetItem(i)->ComponentEditor == TvlxCrossEditor::StaticClass();
    EXPECT_EQ(found, 1) << c->ClassName().toStdString();
  }
}

TEST_F(CrossEditor, ADoubleClickEditsAStructureItemAsAnExpression)
{
  std::unique_ptr<CrossStubDesigner, TObjectFree> designer(new CrossStubDesigner(report.get()));
  std::unique_ptr<TvlxCrossEditorForm, TObjectFree> dialog(
      new TvlxCrossEditorForm(nullptr, cross, designer.get()));
  dialog->FormShow(nullptr);
  dialog->RowsLB->SetItemIndex(0);
  // An empty answer keeps the item.
  dialog->LBDblClick(dialog->RowsLB);
  EXPECT_EQ(designer->Asked, QStringLiteral("REGION"));
  EXPECT_EQ(cross->RowFields()->Text(), QStringLiteral("REGION\r\n"));
  designer->Answer = QStringLiteral("<Sales.\"REGION\"> + 1");
  dialog->LBDblClick(dialog->RowsLB);
  EXPECT_EQ(cross->RowFields()->Text(), QStringLiteral("<Sales.\"REGION\"> + 1\r\n"));
  EXPECT_EQ(cross->CornerMemos()[3]->Text(), QStringLiteral("<Sales.\"REGION\"> + 1\r\n"));
  // The field list is no structure list.
  designer->Asked.clear();
  dialog->FieldsLB->SetItemIndex(0);
  dialog->LBDblClick(dialog->FieldsLB);
  EXPECT_TRUE(designer->Asked.isEmpty());
}
