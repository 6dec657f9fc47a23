// The chart editor dialog on the offscreen platform: the tree of the chart
// and its series, adding, deleting and moving series with their items, the
// value boxes named by the series helper, the dataset and band fields
// offered, the settings written to the item when another node is chosen,
// a TopN that is no integer, and OK and Cancel of the modal dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "objects/chart/design/vlxChartEditor.h"
#include "objects/chart/vlxChart.h"
#include "platform/base/Exceptions.h"
#include "platform/widgets/Menus.h"

using namespace velmora;

namespace {

class ChartEditor : public ::testing::Test {
 protected:
  void SetUp() override
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    report = std::make_unique<TvlxReport>(nullptr);
    auto* ds = new TvlxUserDataSet(report.get());
    ds->SetName(QStringLiteral("UserDataSet1"));
    ds->SetUserName(QStringLiteral("Sales"));
    ds->Fields()->SetText(QStringLiteral("REGION\r\nAMOUNT"));
    report->DataSets()->Add(ds);
    dataSet = ds;
    auto* page = new TvlxReportPage(report.get());
    page->SetName(QStringLiteral("Page1"));
    band = new TvlxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetDataSet(ds);
    view = new TvlxChartView(band);
    view->SetName(QStringLiteral("Chart1"));
    view->AddSeries(csBar);
    view->AddSeries(csPie);
    TvlxSeriesItem& bar = *view->SeriesData()->Items(0);
    bar.SetDataType(dtFixedData);
    bar.SetSource1(QStringLiteral("a;b"));
    bar.SetSource2(QStringLiteral("1;2"));
    TvlxSeriesItem& pie = *view->SeriesData()->Items(1);
    pie.SetDataType(dtBandData);
    pie.SetDataBand(band);
    pie.SetSource2(QStringLiteral("Sales.\"AMOUNT\""));
  }
  std::unique_ptr<TvlxReport> report;
  TvlxUserDataSet* dataSet = nullptr;
  TvlxMasterData* band = nullptr;
  TvlxChartView* view = nullptr;
};

}  // namespace

TEST_F(ChartEditor, ShowsTheChartAndItsSeriesAndTheSlotsOfEachHelper)
{
  TvlxChartEditorForm form(nullptr, nullptr);
  form.Load(view);
  TTreeNode* root = form.SeriesTV->GetFirstNode();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Text(), QStringLiteral("Chart"));
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->Item(0)->Text(), QStringLiteral("Bar - Series1"));
  EXPECT_EQ(root->Item(1)->Text(), QStringLiteral("Pie - Series2"));
  EXPECT_FALSE(form.SourcePanel->Visible());
  EXPECT_EQ(form.DataSetCB->Items()->Text(), QStringLiteral("Sales\r\n"));
  EXPECT_EQ(form.BandCB->Items()->Text(), QStringLiteral("MasterData1\r\n"));

  form.SelectSeries(0);
  EXPECT_TRUE(form.SourcePanel->Visible());
  EXPECT_TRUE(form.FixedRB->Checked());
  EXPECT_EQ(form.ValueL[1]->Caption(), QStringLiteral("Y"));
  EXPECT_TRUE(form.ValueCB[3]->Visible());
  EXPECT_FALSE(form.ValueCB[4]->Visible());
  EXPECT_EQ(form.ValueCB[0]->Text(), QStringLiteral("a;b"));

  form.SelectSeries(1);
  EXPECT_TRUE(form.BandRB->Checked());
  EXPECT_EQ(form.BandCB->Text(), QStringLiteral("MasterData1"));
  EXPECT_EQ(form.ValueL[1]->Caption(), QStringLiteral("Pie"));
  EXPECT_FALSE(form.ValueCB[3]->Visible());
  EXPECT_EQ(form.OptionsGB->Top(), form.ValuesGB->Top() + form.ValuesGB->Height() + 8);
  // The band's dataset gives the field lists.
  EXPECT_EQ(form.ValueCB[1]->Items()->Text(), QStringLiteral("Sales.\"REGION\"\r\nSales.\"AMOUNT\"\r\n"));
}

TEST_F(ChartEditor, SettingsReachTheItemWhenAnotherNodeIsChosen)
{
  TvlxChartEditorForm form(nullptr, nullptr);
  form.Load(view);
  form.SelectSeries(0);
  form.DataSetRB->SetChecked(true);
  form.SourceKindChange(nullptr);
  EXPECT_EQ(form.DataSetCB->ItemIndex(), -1);
  form.DataSetCB->SetItemIndex(0);
  form.DataSetChange(nullptr);
  EXPECT_EQ(form.ValueCB[0]->Items()->Count(), 2);
  form.ValueCB[0]->SetText(QStringLiteral("Sales.\"REGION\""));
  form.ValueCB[1]->SetText(QStringLiteral("Sales.\"AMOUNT\""));
  form.TopNE->SetText(QStringLiteral("4"));
  form.TopNCaptionE->SetText(QStringLiteral("Rest"));
  form.SortCB->SetItemIndex(2);
  form.XTypeCB->SetItemIndex(1);
  form.SettingChange(nullptr);
  form.SelectSeries(-1);
  const TvlxSeriesItem& item = *form.Chart()->SeriesData()->Items(0);
  EXPECT_EQ(item.DataType(), dtDBData);
  EXPECT_EQ(item.DataSet(), dataSet);
  EXPECT_EQ(item.Source1(), QStringLiteral("Sales.\"REGION\""));
  EXPECT_EQ(item.TopN(), 4);
  EXPECT_EQ(item.TopNCaption(), QStringLiteral("Rest"));
  EXPECT_EQ(item.SortOrder(), ssoDescending);
  EXPECT_EQ(item.XType(), xtNumber);
  // The object itself is untouched until OK.
  EXPECT_EQ(view->SeriesData()->Items(0)->DataType(), dtFixedData);

  form.SelectSeries(0);
  form.TopNE->SetText(QStringLiteral("many"));
  form.SettingChange(nullptr);
  EXPECT_THROW(form.WriteItem(), EConvertError);
}

TEST_F(ChartEditor, AddsDeletesMovesAndRenamesSeriesWithTheirItems)
{
  TvlxChartEditorForm form(nullptr, nullptr);
  form.Load(view);
  form.AddSeries(csLine);
  EXPECT_EQ(form.SelectedSeries(), 2);
  EXPECT_EQ(form.Chart()->SeriesCount(), 3);
  EXPECT_EQ(form.Chart()->SeriesData()->Count(), 3);
  EXPECT_EQ(form.SeriesTV->GetFirstNode()->Item(2)->Text(), QStringLiteral("Line - Series3"));

  form.SelectSeries(1);
  form.MoveSeries(-1);
  EXPECT_EQ(form.SelectedSeries(), 0);
  EXPECT_EQ(form.Chart()->Chart()->Series(0)->ClassName(), QStringLiteral("TPieSeries"));
  EXPECT_EQ(form.Chart()->SeriesData()->Items(0)->DataType(), dtBandData);
  EXPECT_EQ(form.SeriesTV->GetFirstNode()->Item(0)->Text(), QStringLiteral("Pie - Series2"));
  form.MoveSeries(-1);
  EXPECT_EQ(form.SelectedSeries(), 0);

  form.RenameSeries(QStringLiteral("Shares"));
  EXPECT_EQ(form.SeriesTV->GetFirstNode()->Item(0)->Text(), QStringLiteral("Pie - Shares"));
  form.DeleteSeries();
  EXPECT_EQ(form.Chart()->SeriesCount(), 2);
  EXPECT_EQ(form.Chart()->SeriesData()->Count(), 2);
  EXPECT_EQ(form.Chart()->SeriesData()->Items(0)->Source1(), QStringLiteral("a;b"));
  EXPECT_EQ(form.SeriesTV->GetFirstNode()->Count(), 2);
}

TEST_F(ChartEditor, OKWritesTheCopyBackAndCancelLeavesTheObject)
{
  for (int result : {mrCancel, mrOk}) {
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TvlxChartEditorForm*>(TControl::FromWidget(w));
            form && w->isVisible()) {
          form->AddSeries(csArea);
          form->ValueCB[1]->SetText(QStringLiteral("3;4"));
          form->FixedRB->SetChecked(true);
          form->SettingChange(nullptr);
          form->SetModalResult(result);
        }
    });
    EXPECT_EQ(vlxEditChart(view, nullptr), result == mrOk);
  }
  ASSERT_EQ(view->SeriesCount(), 3);
  EXPECT_EQ(view->Chart()->Series(2)->ClassName(), QStringLiteral("TAreaSeries"));
  EXPECT_EQ(view->SeriesData()->Items(2)->Source2(), QStringLiteral("3;4"));
  EXPECT_EQ(view->SeriesData()->Items(2)->DataType(), dtFixedData);
  EXPECT_EQ(view->SeriesData()->Items(1)->DataBand(), band);
}

// The component editor: 3D View and Show Axis checked as the chart is,
// before the view items, and both set on every selected chart that may be
// modified.
TEST_F(ChartEditor, TheComponentEditorsMenuAndCommands)
{
  vlxChartEditorStartup();
  vlxChartEditorStartup();
  std::unique_ptr<TvlxCustomDesigner, TObjectFree> designer(
      new TvlxCustomDesigner(nullptr, report.get(), false));
  auto* other = new TvlxChartView(band);
  auto* locked = new TvlxChartView(band);
  locked->SetRestrictions({rfDontModify});
  for (TvlxChartView* c : {view, other, locked})
    designer->SelectedObjects()->Add(c);
  view->Chart()->SetView3D(false);
  view->Chart()->SetAxisVisible(true);
  locked->Chart()->SetAxisVisible(true);
  TPopupMenu menu(nullptr);
  std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
      vlxComponentEditorRegistry()->GetComponentEditor(view, designer.get(), &menu));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->ClassType(), TvlxChartEditor::StaticClass());
  EXPECT_TRUE(editor->HasEditor());
  editor->GetMenuItems();
  ASSERT_GT(menu.Items()->Count(), 2);
  EXPECT_EQ(menu.Items()->Items(0)->Tag(), 1);
  EXPECT_FALSE(menu.Items()->Items(0)->Checked());
  EXPECT_EQ(menu.Items()->Items(1)->Tag(), 2);
  EXPECT_TRUE(menu.Items()->Items(1)->Checked());
  EXPECT_TRUE(editor->Execute(1, true));
  EXPECT_TRUE(view->Chart()->View3D() && other->Chart()->View3D());
  EXPECT_TRUE(editor->Execute(2, false));
  EXPECT_FALSE(view->Chart()->AxisVisible() || other->Chart()->AxisVisible());
  EXPECT_TRUE(locked->Chart()->AxisVisible());
  int registered = 0;
  for (int i = 0; i < vlxComponentEditorRegistry()->Count(); ++i)
    registered += vlxComponentEditorRegistry()->GetItem(i)->ComponentEditor == TvlxChartEditor::StaticClass();
  EXPECT_EQ(registered, 1);
}
