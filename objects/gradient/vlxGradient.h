// The gradient object: a rectangle filled from BeginColor to EndColor in
// one of six styles, then framed. Its Color reads as the colour halfway
// between the two ends.
#pragma once

#include <QString>

#include "core/vlxView.h"

namespace velmora {

VELMORA_ENUM(TvlxGradientStyle, gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter,
             gsHorizCenter)

// The colour of step I of N from Begin to End: each byte channel (red the
// low byte, then green and blue; system colours are not translated) moves
// by MulDiv(I, End - Begin, N), kept to the low byte; a plain RGB value.
TColor vlxGradientColor(TColor Begin, TColor End, int I, int N);

class TvlxGradientView : public TvlxView {
  VELMORA_CLASS(TvlxGradientView, TvlxView)

 public:
  // White to gray, horizontal.
  explicit TvlxGradientView(TComponent* AOwner);

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(BeginColor).Type(TypeInfo_TColor()).Default(clWhite);
    VELMORA_PROP(EndColor).Type(TypeInfo_TColor()).Default(clGray);
    VELMORA_PROP(Style);
    VELMORA_PROP(Frame);
    VELMORA_PROP(Color).Type(TypeInfo_TColor());
  }

  QString GetDescription() const override;
  // Geometry, the gradient over the whole rectangle, the frame (no
  // background: the gradient covers it).
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;

  TColor BeginColor() const { return FBeginColor; }
  void SetBeginColor(TColor Value) { FBeginColor = Value; }
  TColor EndColor() const { return FEndColor; }
  void SetEndColor(TColor Value) { FEndColor = Value; }
  TvlxGradientStyle Style() const { return FStyle; }
  void SetStyle(TvlxGradientStyle Value) { FStyle = Value; }
  // The middle colour: step 127 of 255. Writing keeps the value in the
  // view's own colour, which the drawing does not use.
  TColor Color() const;

 private:
  TColor StepColor(int I, int N) const { return vlxGradientColor(FBeginColor, FEndColor, I, N); }
  void Fill(const TRect& R, TColor Color);
  void DrawBands(bool Horizontal);
  void DrawCentred(bool Horizontal);
  void DrawRectangles();
  void DrawEllipses();

  TColor FBeginColor = clWhite;
  TColor FEndColor = clGray;
  TvlxGradientStyle FStyle = gsHorizontal;
};

// Start-up: registers the gradient for templates and the designer's object
// bar (image 50) and its script binding; shutdown removes both.
void vlxGradientStartup();
void vlxGradientShutdown();

}  // namespace velmora
