// Drawing helpers shared by the parts of the PDF page content: the mapping of
// report positions (screen pixels at 96 per inch, y downwards) to PDF points
// (y upwards), colour and dash-pattern operands, frames and the page
// background rectangle.
#pragma once

#include <QByteArray>

#include "core/vlxClass.h"
#include "platform/graphics/Colors.h"

namespace velmora {

class TvlxCheckBoxView;
class TvlxShapeView;
class TvlxCustomLineView;
class TvlxView;

class TvlxPDFPainter {
 public:
  // Sets the page: its height in points and the left and top offsets in
  // points that every position gets.
  void SetPage(double PageHeight, double Left, double Top);

  double X(double x) const { return x * 0.75 + FLeft; }
  double Y(double y) const { return (FPageHeight - FTop) - y * 0.75; }
  // "x y" of a report position.
  QByteArray Point(double x, double y) const;

  // Three components: black "0 0 0", white "1 1 1", else each byte / 255
  // with two decimals; the last colour's text is reused.
  QByteArray PdfColor(TColor Color);
  // A component each: "0", "1" or "0." and c * 100 div 256 as two digits.
  static QByteArray PdfColorComponents(TColor Color);
  // The "d" operator line for a frame style and a width in pixels.
  static QByteArray DashLine(TvlxFrameStyle Style, double Width);

  // The rectangle inside the margins (millimetres) filled and stroked in the
  // page colour; page width and height in points.
  static QByteArray PageBackground(TColor Color, double PageWidth, double PageHeight, double LeftMargin,
                                   double TopMargin, double RightMargin, double BottomMargin);
  // The frame's sides (top, right, bottom, left) around the rectangle of a
  // view at report position (L, T) with size (W, H); nothing when the frame
  // has no side or its colour is clNone.
  QByteArray Frame(const TvlxFrame& Frame, double L, double T, double W, double H);

  // A line view from (L, T) to (L + W, T + H) with its arrows.
  QByteArray Line(const TvlxCustomLineView& View);
  // An arrow (points) with its tip at (x0, y0), pointing away from (x1, y1).
  QByteArray Arrow(double x0, double y0, double x1, double y1, double Length, double HalfWidth, bool Solid,
                   const TvlxFrame& Frame);
  // A shape view by its kind, stroked in the frame colour and filled in the
  // view's colour unless that is clNone.
  QByteArray Shape(const TvlxShapeView& View);
  // A check box as the canvas draws it at 96 pixels per inch: background,
  // the mark of its state (lines of one-pixel strokes, symbols as filled
  // outlines clipped to the box) in its check colour, then its frame.
  QByteArray CheckBox(TvlxCheckBoxView& View);

 private:
  double FPageHeight = 0, FLeft = 0, FTop = 0;
  TColor FLastColor = 0;
  QByteArray FLastColorText = "0 0 0";
};

}  // namespace velmora
