/*
 * Builds a modal dialog with one speed button for each class in vlxChartSeriesClasses(). A class's
 * index in that list is also its button's index, its tag and its series kind, so the three must
 * stay in step. The constructor places the controls, draws the samples and then picks csBar.
 * Clicks pass through SetKind, and toggling the 3D box redraws each glyph. vlxChooseChartSeries
 * runs the dialog and hands the picked kind back to its caller.
 */
#include "objects/chart/design/vlxChartGallery.h"

#include <memory>

#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "engine/vlxDialogLayout.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

namespace {

constexpr int kSampleWidth = 96;
constexpr int kSampleHeight = 64;
constexpr int kColumns = 4;

// A few points that show the kind's shape.
void AddSamplePoints(TChartSeries& Series)
{
  // Kinds whose points need more than one value have their own add calls and are tested first;
  // whatever matches none of the casts gets plain values through Add.
  if (auto* gantt = dynamic_cast<TGanttSeries*>(&Series)) {
    gantt->AddGantt(0, 3, 0, QString());
    gantt->AddGantt(2, 6, 1, QString());
    gantt->AddGantt(5, 8, 2, QString());
  } else if (auto* arrow = dynamic_cast<TArrowSeries*>(&Series)) {
    arrow->AddArrow(0, 0, 3, 4, QString(), clTeeColor);
    arrow->AddArrow(1, 4, 4, 1, QString(), clTeeColor);
  } else if (auto* bubble = dynamic_cast<TBubbleSeries*>(&Series)) {
    bubble->AddBubble(1, 2, 0.8, QString(), clTeeColor);
    bubble->AddBubble(2, 4, 1.2, QString(), clTeeColor);
    bubble->AddBubble(3, 2.5, 0.6, QString(), clTeeColor);
  } else if (dynamic_cast<TChartShape*>(&Series)) {
    Series.AddXY(1, 1);
    Series.AddXY(3, 4);
  } else if (dynamic_cast<TPieSeries*>(&Series)) {
    for (double v : {3, 2, 4, 1})
      Series.Add(v);
  } else {
    for (double v : {3, 5, 2, 6, 4})
      Series.Add(v);
    // Marks the points, so that a line looks other than a fast line.
    if (auto* line = dynamic_cast<TLineSeries*>(&Series)) line->Pointer()->SetVisible(true);
  }
}

}  // namespace

TvlxChartGalleryForm::TvlxChartGalleryForm(TComponent* AOwner) : TForm(AOwner)
{
  SetName(QStringLiteral("vlxChartGalleryForm"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  // With key preview the form sees keys before the focused control, which FormKeyDown relies on
  // for F1.
  SetKeyPreview(true);
  SetCaption(vlxResourceText(QStringLiteral("4101"), QStringLiteral("Add Series")));
  const int cellW = kSampleWidth + 12, cellH = kSampleHeight + 28;
  const int count = int(vlxChartSeriesClasses().size());
  // Rounds up, so that a part-filled last row gets its height: 9 kinds give (9 + 3) / 4 = 3 rows.
  const int rows = (count + kColumns - 1) / kColumns;
  for (int i = 0; i < count; ++i) {
    // Cells are 108 by 92 and buttons 4 less each way, which leaves the gaps. Button 5 is in
    // column 1, row 1, so at 116, 100.
    auto* button = vlxPlaceControl<TSpeedButton>(this, this, 8 + (i % kColumns) * cellW,
                                                 8 + (i / kColumns) * cellH, cellW - 4, cellH - 4);
    // A shared group other than 0 lets one button at a time stay down.
    button->SetGroupIndex(1);
    button->SetLayout(blGlyphTop);
    button->SetTag(i);
    // This series has no owner and exists only to be asked for its gallery name; it is freed at
    // the end of each pass.
    std::unique_ptr<TChartSeries, TObjectFree> series(
        static_cast<TChartSeries*>(vlxChartSeriesClasses()[size_t(i)]->Create(nullptr)));
    button->SetCaption(series->GalleryName());
    button->SetOnClick(TNotifyEvent(this, &TvlxChartGalleryForm::KindClick));
    button->SetOnDblClick(TNotifyEvent(this, &TvlxChartGalleryForm::KindDblClick));
    KindButtons.push_back(button);
  }
  const int bottom = 8 + rows * cellH;
  // Gives 444, which leaves 8 pixels to the right of the last column, ending at 8 + 3 * 108 + 104
  // = 436. Cancel ends at 436 too.
  SetClientWidth(16 + kColumns * cellW - 4);
  SetClientHeight(bottom + 36);
  View3DCB = vlxPlaceControl<TCheckBox>(this, this, 8, bottom + 10, 80, 17);
  View3DCB->SetCaption(vlxResourceText(QStringLiteral("ch3D"), QStringLiteral("3D View")));
  View3DCB->SetOnClick(TNotifyEvent(this, &TvlxChartGalleryForm::View3DClick));
  OkB = vlxPlaceControl<TButton>(this, this, ClientWidth() - 164, bottom + 6, 75, 25);
  OkB->SetCaption(vlxTextById(1));
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, ClientWidth() - 83, bottom + 6, 75, 25);
  CancelB->SetCaption(vlxTextById(2));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  SetOnKeyDown(TKeyEvent(this, &TvlxChartGalleryForm::FormKeyDown));
  vlxMirrorControls({this});
  // Must follow the creation of the buttons and of View3DCB, because it fills the glyphs and reads
  // the check box.
  DrawSamples();
  SetKind(csBar);
}

void TvlxChartGalleryForm::SetKind(TvlxChartSeries Value)
{
  // A kind without a button is ignored and the earlier pick stays.
  if (Value < 0 || size_t(Value) >= KindButtons.size()) return;
  FKind = Value;
  KindButtons[size_t(Value)]->SetDown(true);
}

void TvlxChartGalleryForm::DrawSample(TvlxChartSeries Kind, bool View3D, TBitmap& Bitmap)
{
  std::unique_ptr<TChart, TObjectFree> chart(new TChart(nullptr));
  // The chart owns the series, so freeing the chart frees both. A kind beyond the class list makes
  // at() throw std::out_of_range.
  auto* series = static_cast<TChartSeries*>(vlxChartSeriesClasses().at(size_t(Kind))->Create(chart.get()));
  series->SetParentChart(chart.get());
  AddSamplePoints(*series);
  // A kind that uses no axes is treated as a pie: axes and walls are hidden and the view is not
  // orthogonal.
  const bool pie = !series->UsesAxes();
  chart->Legend()->SetVisible(false);
  chart->Title()->SetVisible(false);
  chart->LeftAxis()->SetLabels(false);
  chart->BottomAxis()->SetLabels(false);
  chart->SetAxisVisible(!pie);
  chart->SetView3D(View3D);
  chart->SetChart3DPercent(25);
  chart->View3DOptions()->SetOrthogonal(!pie);
  chart->View3DOptions()->SetRotation(0);
  chart->SetView3DWalls(!pie);
  Bitmap.SetSize(kSampleWidth, kSampleHeight);
  Bitmap.Canvas()->Brush()->SetStyle(bsSolid);
  Bitmap.Canvas()->Brush()->SetColor(clWhite);
  Bitmap.Canvas()->FillRect({0, 0, kSampleWidth, kSampleHeight});
  chart->Draw(Bitmap.Canvas(), {0, 0, kSampleWidth, kSampleHeight});
  Bitmap.Canvas()->ReleaseHandle();
}

void TvlxChartGalleryForm::DrawSamples()
{
  for (size_t i = 0; i < KindButtons.size(); ++i) {
    TBitmap sample;
    DrawSample(TvlxChartSeries(i), View3DCB->Checked(), sample);
    KindButtons[i]->SetGlyph(&sample);
  }
}

void TvlxChartGalleryForm::View3DClick(TObject*)
{
  DrawSamples();
}

void TvlxChartGalleryForm::KindClick(TObject* Sender)
{
  if (auto* button = dynamic_cast<TSpeedButton*>(Sender)) SetKind(TvlxChartSeries(button->Tag()));
}

void TvlxChartGalleryForm::KindDblClick(TObject* Sender)
{
  // The pick comes first, so that Kind() already returns the double-clicked kind when the dialog
  // closes.
  KindClick(Sender);
  SetModalResult(mrOk);
}

void TvlxChartGalleryForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

bool vlxChooseChartSeries(TComponent* Owner, TvlxChartSeries& Kind)
{
  std::unique_ptr<TvlxChartGalleryForm, TObjectFree> gallery(new TvlxChartGalleryForm(Owner));
  gallery->SetKind(Kind);
  // On cancel Kind keeps the value the caller passed in.
  if (gallery->ShowModal() != mrOk) return false;
  Kind = gallery->Kind();
  return true;
}

}  // namespace velmora
