// The chart editor dialog on the offscreen platform: the tree of the chart
// and its series, adding, deleting and moving series with their items, the
// value boxes named by the series helper, the dataset and band fields
// offered, the settings written to the item when another node is chosen,
// a TopN that is no integer, OK and Cancel of the modal dialog, the series
// gallery with its drawn samples, renaming in place in the tree and the
// inspector of the chart and its series.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWidget>
#include <functional>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxStartup.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxObjInsp.h"
#include "objects/chart/design/vlxChartEditor.h"
#include "objects/chart/design/vlxChartGallery.h"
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

// The shown gallery window, if any.
TvlxChartGalleryForm* ChartEditorShownGallery()
{
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* gallery = dynamic_cast<TvlxChartGalleryForm*>(TControl::FromWidget(w));
        gallery && w->isVisible())
      return gallery;
  return nullptr;
}

// Types Text into the open in-place edit box of the tree and presses Enter.
void ChartEditorTypeName(TvlxChartEditorForm& Form, const QString& Text, QString* Shown = nullptr)
{
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* edit = Form.SeriesTV->TreeWidget()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  if (Shown) *Shown = edit->text();
  edit->setText(Text);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  // The edit box commits through a queued call.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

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

// The gallery: a button a kind with the kind's gallery name and a sample
// drawn by the chart itself, every sample its own picture, 3D samples
// other than flat ones; a click picks a kind.
TEST_F(ChartEditor, TheGalleryShowsADrawnSampleOfEveryKind)
{
  TvlxChartGalleryForm gallery(nullptr);
  ASSERT_EQ(gallery.KindButtons.size(), vlxChartSeriesClasses().size());
  EXPECT_EQ(gallery.KindButtons[csPie]->Caption(), QStringLiteral("Pie"));
  EXPECT_EQ(gallery.KindButtons[csHorizBar]->Caption(), QStringLiteral("Horiz. Bar"));
  EXPECT_EQ(gallery.Kind(), csBar);
  EXPECT_TRUE(gallery.KindButtons[csBar]->Down());
  std::vector<QImage> samples;
  for (size_t kind = 0; kind < gallery.KindButtons.size(); ++kind) {
    SCOPED_TRACE(kind);
    TBitmap sample;
    TvlxChartGalleryForm::DrawSample(TvlxChartSeries(kind), false, sample);
    const QImage image = sample.Image().convertToFormat(QImage::Format_RGB32);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        drawn += image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(drawn, 150);
    for (const QImage& other : samples)
      EXPECT_NE(image, other);
    samples.push_back(image);
    EXPECT_EQ(gallery.KindButtons[kind]->Glyph()->Image().convertToFormat(QImage::Format_RGB32), image);
  }
  gallery.View3DCB->SetChecked(true);
  gallery.View3DClick(nullptr);
  EXPECT_NE(gallery.KindButtons[csBar]->Glyph()->Image().convertToFormat(QImage::Format_RGB32),
            samples[csBar]);
  gallery.KindClick(gallery.KindButtons[csArea]);
  EXPECT_EQ(gallery.Kind(), csArea);
  EXPECT_TRUE(gallery.KindButtons[csArea]->Down());
  EXPECT_FALSE(gallery.KindButtons[csBar]->Down());
}

// Add Series opens the gallery on the kind chosen last; a double click
// adds a series of that kind, Cancel adds none.
TEST_F(ChartEditor, AddSeriesTakesTheKindFromTheGallery)
{
  TvlxChartEditorForm form(nullptr, nullptr);
  form.Load(view);
  TvlxChartSeries offered = csLine;
  QTimer::singleShot(0, [&] {
    TvlxChartGalleryForm* gallery = ChartEditorShownGallery();
    ASSERT_NE(gallery, nullptr);
    offered = gallery->Kind();
    gallery->KindDblClick(gallery->KindButtons[csGantt]);
  });
  form.AddClick(nullptr);
  EXPECT_EQ(offered, csBar);
  ASSERT_EQ(form.Chart()->SeriesCount(), 3);
  EXPECT_EQ(form.Chart()->Chart()->Series(2)->ClassName(), QStringLiteral("TGanttSeries"));
  EXPECT_EQ(form.Chart()->SeriesData()->Count(), 3);
  EXPECT_EQ(form.SelectedSeries(), 2);

  QTimer::singleShot(0, [&] {
    TvlxChartGalleryForm* gallery = ChartEditorShownGallery();
    ASSERT_NE(gallery, nullptr);
    offered = gallery->Kind();
    gallery->SetModalResult(mrCancel);
  });
  form.AddClick(nullptr);
  EXPECT_EQ(offered, csGantt);
  EXPECT_EQ(form.Chart()->SeriesCount(), 3);
}

// The tree's edit box holds the bare name and renames the series; a name
// that is taken or no valid name is refused with a message (it used to
// raise out of the edit) and the series keeps its name.
TEST_F(ChartEditor, SeriesAreRenamedInPlaceInTheTree)
{
  TvlxChartEditorForm form(nullptr, nullptr);
  form.Load(view);
  form.Show();
  form.SelectSeries(0);
  form.EditSeriesName();
  QString shown;
  ChartEditorTypeName(form, QStringLiteral("Revenue"), &shown);
  EXPECT_EQ(shown, QStringLiteral("Series1"));
  EXPECT_EQ(form.Chart()->Chart()->Series(0)->Name(), QStringLiteral("Revenue"));
  EXPECT_EQ(form.SeriesTV->GetFirstNode()->Item(0)->Text(), QStringLiteral("Bar - Revenue"));
  for (const char* refused : {"Series2", "Two words"}) {
    SCOPED_TRACE(refused);
    form.EditSeriesName();
    ChartEditorTypeName(form, QString::fromLatin1(refused), &shown);
    EXPECT_EQ(shown, QStringLiteral("Revenue"));
    EXPECT_EQ(form.Chart()->Chart()->Series(0)->Name(), QStringLiteral("Revenue"));
    EXPECT_EQ(form.SeriesTV->GetFirstNode()->Item(0)->Text(), QStringLiteral("Bar - Revenue"));
    bool renamed = true;
    EXPECT_NO_THROW(renamed = form.RenameSeries(QString::fromLatin1(refused)));
    EXPECT_FALSE(renamed);
  }
  // The chart's node is not renamed in place.
  EXPECT_FALSE(form.SeriesTV->GetFirstNode()->TreeItem()->flags() & Qt::ItemIsEditable);
  form.Close();
}

// The inspector under the tree shows the chart while the root is selected
// and the selected series otherwise, edits the form's copy (the object
// changes only on OK), and choosing a series in its objects list selects
// that series' node; the designer's own selection stays as it was.
TEST_F(ChartEditor, TheInspectorShowsTheChartOrTheSelectedSeries)
{
  std::unique_ptr<TvlxCustomDesigner, TObjectFree> designer(
      new TvlxCustomDesigner(nullptr, report.get(), false));
  designer->SelectedObjects()->Add(view);
  TvlxChartEditorForm form(nullptr, designer.get());
  form.Load(view);
  TvlxObjectInspector* inspector = form.Inspector();
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(inspector->Parent(), form.InspectorPanel);
  EXPECT_TRUE(inspector->Visible());
  EXPECT_NEAR(inspector->SplitterPos(), inspector->PB->Width() / 2, 2);
  EXPECT_EQ(inspector->ObjectsCB->Items()->Count(), 3);
  ASSERT_EQ(inspector->SelectedObjects()->Count(), 1);
  EXPECT_EQ(inspector->SelectedObjects()->Items(0), form.Chart()->Chart());

  TvlxInspectorModel* model = inspector->Model();
  QString error;
  const int percent = model->FindRow(QStringLiteral("Chart3DPercent"));
  ASSERT_GE(percent, 0);
  EXPECT_TRUE(model->Commit(percent, QStringLiteral("40"), error)) << error.toStdString();
  EXPECT_EQ(form.Chart()->Chart()->Chart3DPercent(), 40);
  EXPECT_EQ(view->Chart()->Chart3DPercent(), 15);

  form.SelectSeries(0);
  TChartSeries* bar = form.Chart()->Chart()->Series(0);
  EXPECT_EQ(inspector->SelectedObjects()->Items(0), bar);
  const int multiBar = model->FindRow(QStringLiteral("MultiBar"));
  ASSERT_GE(multiBar, 0);
  EXPECT_TRUE(model->Commit(multiBar, QStringLiteral("mbStacked"), error)) << error.toStdString();
  EXPECT_EQ(static_cast<TCustomBarSeries*>(bar)->MultiBar(), mbStacked);

  TChartSeries* pie = form.Chart()->Chart()->Series(1);
  inspector->ObjectsCB->SetItemIndex(inspector->ObjectsCB->Items()->IndexOfObject(pie));
  inspector->ObjectsCB->OnChange()(inspector->ObjectsCB);
  EXPECT_EQ(form.SelectedSeries(), 1);
  EXPECT_TRUE(form.SourcePanel->Visible());
  EXPECT_EQ(form.ValueL[1]->Caption(), QStringLiteral("Pie"));
  ASSERT_EQ(designer->SelectedObjects()->Count(), 1);
  EXPECT_EQ(designer->SelectedObjects()->Items(0), view);

  // Deleting the shown series leaves the inspector on the next one.
  form.DeleteSeries();
  EXPECT_EQ(inspector->SelectedObjects()->Items(0), form.Chart()->Chart()->Series(0));
  EXPECT_EQ(inspector->ObjectsCB->Items()->Count(), 2);
}

// The wheel turned over a part of the dialog that takes no wheel goes to
// the inspector's grid (which scrolls by it); the inspector's own wheel
// turns are not sent twice.
TEST_F(ChartEditor, TheWheelOverTheDialogGoesToTheInspector)
{
  struct WheelCounter : QObject {
    int Count = 0;
    bool eventFilter(QObject*, QEvent* Event) override
    {
      Count += Event->type() == QEvent::Wheel;
      return false;
    }
  };
  TvlxChartEditorForm form(nullptr, nullptr);
  form.Load(view);
  form.Show();
  TvlxObjectInspector* inspector = form.Inspector();
  ASSERT_NE(inspector, nullptr);
  WheelCounter counter;
  inspector->Box->Widget()->installEventFilter(&counter);
  auto turn = [](QWidget* Target) {
    QWheelEvent wheel(QPointF(5, 5), Target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Target, &wheel);
  };
  // A turn no control took reaches the dialog itself (Qt hands it up).
  turn(form.Widget());
  EXPECT_EQ(counter.Count, 1);
  turn(inspector->Box->Widget());
  EXPECT_EQ(counter.Count, 2);
  form.Close();
}

// The dialog keeps its height and can only be widened; widening widens the
// series settings and keeps OK and Cancel at the right.
TEST_F(ChartEditor, TheDialogKeepsItsHeightAndOnlyWidens)
{
  TvlxChartEditorForm form(nullptr, nullptr);
  form.Load(view);
  const int width = form.Width(), height = form.Height();
  const int panel = form.SourcePanel->Width(), values = form.ValueCB[0]->Width();
  const int okRight = form.ClientWidth() - form.OkB->Left();
  form.SetBounds(form.Left(), form.Top(), width + 100, height + 80);
  EXPECT_EQ(form.Width(), width + 100);
  EXPECT_EQ(form.Height(), height);
  EXPECT_EQ(form.SourcePanel->Width(), panel + 100);
  EXPECT_EQ(form.ValueCB[0]->Width(), values + 100);
  EXPECT_EQ(form.ClientWidth() - form.OkB->Left(), okRight);
  form.SetBounds(form.Left(), form.Top(), width - 200, height - 80);
  EXPECT_EQ(form.Width(), width);
  EXPECT_EQ(form.Height(), height);
}
