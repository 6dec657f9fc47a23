// The series gallery of the chart editor: every series kind that has a
// class as a button showing a small chart of sample points, drawn by the
// chart component itself, with the kind's gallery name under it. A check
// box draws the samples in 3D. A click picks a kind, a double click or OK
// chooses it.
#pragma once

#include <vector>

#include "objects/chart/vlxChart.h"
#include "platform/widgets/Buttons.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TBitmap;

class TvlxChartGalleryForm : public TForm {
  VELMORA_CLASS(TvlxChartGalleryForm, TForm)

 public:
  explicit TvlxChartGalleryForm(TComponent* AOwner);

  // The picked kind (its button is down).
  TvlxChartSeries Kind() const { return FKind; }
  void SetKind(TvlxChartSeries Value);
  // The sample chart of a kind drawn over the whole bitmap.
  static void DrawSample(TvlxChartSeries Kind, bool View3D, TBitmap& Bitmap);

  void View3DClick(TObject* Sender);
  void KindClick(TObject* Sender);
  void KindDblClick(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  // One button a kind, in kind order.
  std::vector<TSpeedButton*> KindButtons;
  TCheckBox* View3DCB;
  TButton *OkB, *CancelB;

 private:
  // The samples into the buttons' glyphs.
  void DrawSamples();

  TvlxChartSeries FKind = csBar;
};

// Shows the gallery centred on the screen with Kind picked; true and the
// chosen kind in Kind on OK.
bool vlxChooseChartSeries(TComponent* Owner, TvlxChartSeries& Kind);

}  // namespace velmora
