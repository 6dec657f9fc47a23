/*
 * Turns lines, shapes, check boxes, frames and the page background into PDF content operators,
 * handed back as byte strings for the caller to append to a page's stream. SetPage comes first on
 * each page, because X and Y, which Point and most of the drawing go through, use the height and
 * offsets it stores. Outside the check mark's clip nothing is wrapped in q and Q, so pen, dash and
 * colours stay set after a drawing and the next one has to set its own. PdfColor keeps the last
 * colour's text in the painter, so one painter belongs to one thread at a time.
 */
#include "export/pdf/vlxPDFPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/vlxView.h"
#include "export/pdf/vlxPDFWriter.h"
#include "objects/checkbox/vlxCheckBox.h"

namespace velmora {

namespace {

// 72 points to the inch over 25.4 mm: a 10 mm margin becomes 28.35 points.
constexpr double kPointsPerMillimetre = 2.8346456692913384;

QByteArray Component255(int c)
{
  return vlxPDFReal(c / 255.0);
}

// For coordinates that are points already, as Arrow gets them; Point would scale and shift them a
// second time.
QByteArray Pt(double x, double y)
{
  return vlxPDFReal(x) + " " + vlxPDFReal(y);
}

// The bounds may come in either order, since a line can run in either direction; both ends count
// as inside.
bool Between(double v, double a, double b)
{
  return (v >= a && v <= b) || (v >= b && v <= a);
}

// The four-arc Bezier approximation of an ellipse: 1 +/- 0.5522847498.
constexpr double kBezierOut = 1.5522847498, kBezierIn = 0.4477152502;

}  // namespace

void TvlxPDFPainter::SetPage(double PageHeight, double Left, double Top)
{
  // With a height of 842 and a top offset of 20, report y 100 lands at 842 - 20 - 75 = 747 points.
  FPageHeight = PageHeight;
  FLeft = Left;
  FTop = Top;
}

QByteArray TvlxPDFPainter::Point(double x, double y) const
{
  return vlxPDFReal(X(x)) + " " + vlxPDFReal(Y(y));
}

QByteArray TvlxPDFPainter::PdfColor(TColor Color)
{
  if (Color == 0) return QByteArrayLiteral("0 0 0");
  if (Color == 0xFFFFFF) return QByteArrayLiteral("1 1 1");
  // The cache is keyed by the colour as passed in, before ColorToRGB. Its starting value 0 needs
  // no text of its own test, as black has returned above.
  if (Color == FLastColor) return FLastColorText;
  const TColor rgb = ColorToRGB(Color);
  FLastColor = Color;
  // The low byte is red: 0x0080FF gives 255, 128 and 0, each divided by 255, in the red, green,
  // blue order PDF expects.
  FLastColorText =
      Component255(rgb & 0xFF) + " " + Component255(rgb >> 8 & 0xFF) + " " + Component255(rgb >> 16 & 0xFF);
  return FLastColorText;
}

QByteArray TvlxPDFPainter::PdfColorComponents(TColor Color)
{
  const TColor rgb = ColorToRGB(Color);
  auto one = [](int c) -> QByteArray {
    // The division truncates: 128 gives 12800 / 256 = 50, so "0.50", and 5 gives 1, padded to
    // "0.01". Without its own case 255 would come out as "0.99".
    if (c == 0) return "0";
    if (c == 255) return "1";
    return "0." + QByteArray::number(c * 100 / 256).rightJustified(2, '0');
  };
  return one(rgb & 0xFF) + " " + one(rgb >> 8 & 0xFF) + " " + one(rgb >> 16 & 0xFF);
}

QByteArray TvlxPDFPainter::DashLine(TvlxFrameStyle Style, double Width)
{
  if (Style == fsSolid) return "[] 0 d";
  // Lengths grow with the line: at width 2 the long piece is 12 and the short one 4. A pattern
  // alternates drawn and blank, so fsDot draws 4 and skips 12, and fsDash with its single number
  // uses 12 for both.
  const QByteArray d = vlxPDFReal(6 * Width) + " ", p = vlxPDFReal(2 * Width) + " ";
  switch (Style) {
    case fsDash:
      return "[" + d + "] 0 d";
    case fsDot:
      return "[" + p + d + "] 0 d";
    case fsDashDot:
      return "[" + d + d + p + d + "] 0 d";
    case fsDashDotDot:
      return "[" + d + d + p + d + p + d + "] 0 d";
    default:
      return "[] 0 d";
  }
}

QByteArray TvlxPDFPainter::PageBackground(TColor Color, double PageWidth, double PageHeight,
                                          double LeftMargin, double TopMargin, double RightMargin,
                                          double BottomMargin)
{
  const double k = kPointsPerMillimetre;
  // PDF y runs upwards, so the bottom margin gives y1 directly and the top margin is taken off the
  // page height: 842 points less 10 mm is 813.65.
  const QByteArray x1 = vlxPDFReal(LeftMargin * k), y1 = vlxPDFReal(BottomMargin * k);
  const QByteArray x2 = vlxPDFReal(PageWidth - RightMargin * k), y2 = vlxPDFReal(PageHeight - TopMargin * k);
  const QByteArray c = PdfColorComponents(Color);
  return vlxPDFReal(0) + " w\r\n" + c + " RG\r\n" + c + " rg\r\n" + x2 + " " + y2 + " m\r\n" + x2 + " " + y1 +
         " l\r\n" + x1 + " " + y1 + " l\r\n" + x1 + " " + y2 + " l\r\nB\r\n";
}

QByteArray TvlxPDFPainter::Frame(const TvlxFrame& Frame, double L, double T, double W, double H)
{
  const TvlxFrameTypes sides = Frame.Typ();
  if (sides.IsEmpty() || Frame.Color() == clNone) return {};
  // Only the corners the sides use are formatted (most frames have one or
  // two sides, and reports have many framed memos).
  QByteArray left, top, right, bottom;
  // Formats a coordinate on first use; an empty string means not formatted yet. It serves y values
  // as well as x. The references it returns point at the four strings above, which are not changed
  // once filled.
  const auto x = [&](QByteArray& text, double v) -> const QByteArray& {
    if (text.isEmpty()) text = vlxPDFReal(v);
    return text;
  };
  QByteArray out;
  out.reserve(160);
  out += PdfColor(Frame.Color());
  out += " RG\r\n";
  const auto side = [&](TvlxFrameType type, const TvlxFrameLine* line) {
    if (!sides.Contains(type)) return;
    out += PdfColor(line->Color());
    out += " RG\r\n";
    // A double frame is drawn as one solid line.
    out += DashLine(line->Style(), line->Width());
    out += "\r\n";
    out += vlxPDFReal(line->Width() * 0.75);
    out += " w\r\n";
    // Each side picks its two ends from the shared corners: the right side runs from (L + W, T) to
    // (L + W, T + H), the top from (L, T) to (L + W, T).
    const QByteArray& x1 = type == ftRight ? x(right, X(L + W)) : x(left, X(L));
    const QByteArray& y1 = type == ftBottom ? x(bottom, Y(T + H)) : x(top, Y(T));
    const QByteArray& x2 = type == ftLeft ? x(left, X(L)) : x(right, X(L + W));
    const QByteArray& y2 = type == ftTop ? x(top, Y(T)) : x(bottom, Y(T + H));
    out += x1;
    out += ' ';
    out += y1;
    out += " m\r\n";
    out += x2;
    out += ' ';
    out += y2;
    out += " l\r\nS\r\n";
  };
  side(ftTop, Frame.TopLine());
  side(ftRight, Frame.RightLine());
  side(ftBottom, Frame.BottomLine());
  side(ftLeft, Frame.LeftLine());
  return out;
}

QByteArray TvlxPDFPainter::Arrow(double x0, double y0, double x1, double y1, double Length, double HalfWidth,
                                 bool Solid, const TvlxFrame& Frame)
{
  const double e = Length, f = HalfWidth;
  double bx, by, w1x, w1y, w2x, w2y;
  // A vertical line has no slope and would divide by zero here, so it takes the other branch.
  if (x0 != x1) {
    // The point of the line at distance e from the tip, towards the other end.
    const double s = (y0 - y1) / (x0 - x1), q = y0 - s * x0;
    // A step along the line of length e covers e / sqrt(1 + s * s) in x. With slope 0.75 and e = 5
    // that is 5 / 1.25 = 4 across, and so 3 up or down.
    const double u = 1 + s * s;
    bx = x0 + e / std::sqrt(u);
    // The step is tried to the right first and turned to the left when it leaves the line.
    if (!Between(bx, x0, x1)) bx = x0 - e / std::sqrt(u);
    by = s * bx + q;
    // The two wings lie f to either side of the base point, at right angles to the line: on a
    // level line a is 0 and they are at by - f and by + f.
    const double a = std::atan(s);
    w1x = bx + f * std::sin(a);
    w1y = by - f * std::cos(a);
    w2x = bx - f * std::sin(a);
    w2y = by + f * std::cos(a);
  } else {
    bx = x0;
    by = y0 - e;
    if (!Between(by, y0, y1)) by = y0 + e;
    w1x = x0 - f;
    w2x = x0 + f;
    w1y = w2y = by;
  }
  // Stroke colour and line width are not set here; Line has written both before it calls this.
  QByteArray out = DashLine(Frame.Style(), Frame.Width()) + "\r\n";
  out += Pt(w1x, w1y) + " m\r\n" + Pt(x0, y0) + " l\r\n" + Pt(w2x, w2y) + " l\r\n";
  // The b operator closes the two strokes into a triangle, fills and strokes it; S leaves an open
  // V.
  if (Solid)
    out += "1 j\r\n" + PdfColor(Frame.Color()) + " rg\r\nb\r\n";
  else
    out += "S\r\n";
  return out;
}

QByteArray TvlxPDFPainter::Line(const TvlxCustomLineView& View)
{
  const TvlxFrame& frame = *View.Frame();
  const double L = View.AbsLeft(), T = View.AbsTop(), W = View.Width(), H = View.Height();
  QByteArray out = DashLine(frame.Style(), frame.Width()) + "\r\n";
  out += PdfColor(frame.Color()) + " RG\r\n" + vlxPDFReal(frame.Width() * 0.75) + " w\r\n";
  out += Point(L, T) + " m\r\n" + Point(L + W, T + H) + " l\r\nS\r\n";
  // Arrow works in points, so the pixel sizes are scaled here. The second call swaps the ends,
  // because the tip is the first point it takes.
  const double e = View.ArrowLength() * 0.75, f = View.ArrowWidth() * 0.75;
  if (View.ArrowStart()) out += Arrow(X(L), Y(T), X(L + W), Y(T + H), e, f, View.ArrowSolid(), frame);
  if (View.ArrowEnd()) out += Arrow(X(L + W), Y(T + H), X(L), Y(T), e, f, View.ArrowSolid(), frame);
  return out;
}

QByteArray TvlxPDFPainter::Shape(const TvlxShapeView& View)
{
  const TvlxFrame& frame = *View.Frame();
  const double L = View.AbsLeft(), T = View.AbsTop(), W = View.Width(), H = View.Height();
  const double R = L + W, B = T + H;
  const QByteArray lw = vlxPDFReal(frame.Width() * 0.75);
  // The path operator decides about filling: S only strokes, so the fill colour that head writes
  // has no effect when the view's colour is clNone.
  const QByteArray end = View.Color() == clNone ? "S\r\n" : "B\r\n";
  QByteArray out = DashLine(frame.Style(), frame.Width()) + "\r\n";
  const QByteArray stroke = PdfColor(frame.Color()) + " RG\r\n";
  const auto head = [&] { return stroke + lw + " w\r\n" + PdfColor(View.Color()) + " rg\r\n"; };
  switch (View.Shape()) {
    case skRectangle:
      out += head() + Point(L, B) + " \r\n" + vlxPDFReal(W * 0.75) + " " + vlxPDFReal(H * 0.75) + " re\r\n" +
             end;
      break;
    case skRoundRectangle: {
      // A curve of 0 gets the same radius as a curve of 2, 7.48 pixels. The control points sit
      // half a radius from the corner.
      const double r = View.Curve() == 0 ? 7.48 : View.Curve() * 3.74, h = r * 0.5;
      out += head();
      out += Point(L + r, B) + " m\r\n" + Point(R - r, B) + " l\r\n" + Point(R - h, B) + " " +
             Point(R, B - h) + " " + Point(R, B - r) + " c\r\n";
      out += Point(R, T + r) + " l\r\n" + Point(R, T + h) + " " + Point(R - h, T) + " " + Point(R - r, T) +
             " c\r\n";
      out += Point(L + r, T) + " l\r\n" + Point(L + h, T) + " " + Point(L, T + h) + " " + Point(L, T + r) +
             " c\r\n";
      out += Point(L, B - r) + " l\r\n" + Point(L, B - h) + " " + Point(L + h, B) + " " + Point(L + r, B) +
             " c\r\n";
      out += end;
      break;
    }
    case skEllipse: {
      const double a = W / 2, b = H / 2;
      out += head();
      // The arcs run right, bottom, left, top and back. The factors count from the box's left or
      // top edge: with W = 100, kBezierOut * a is 77.6, which is 27.6 past the centre.
      out += Point(L + 2 * a, T + b) + " m\r\n";
      out += Point(L + 2 * a, T + kBezierOut * b) + " " + Point(L + kBezierOut * a, T + 2 * b) + " " +
             Point(L + a, T + 2 * b) + " c\r\n";
      out += Point(L + kBezierIn * a, T + 2 * b) + " " + Point(L, T + kBezierOut * b) + " " +
             Point(L, T + b) + " c\r\n";
      out +=
          Point(L, T + kBezierIn * b) + " " + Point(L + kBezierIn * a, T) + " " + Point(L + a, T) + " c\r\n";
      out += Point(L + kBezierOut * a, T) + " " + Point(L + 2 * a, T + kBezierIn * b) + " " +
             Point(L + 2 * a, T + b) + " c\r\n";
      out += end;
      break;
    }
    case skTriangle:
      out += head() + Point(L + W / 2, T) + " m " + Point(R, B) + " l " + Point(L, B) + " l " +
             Point(L + W / 2, T) + " l\r\n" + end;
      break;
    case skDiamond:
      out += head() + Point(L + W / 2, T) + " m " + Point(R, T + H / 2) + " l " + Point(L + W / 2, B) +
             " l " + Point(L, T + H / 2) + " l " + Point(L + W / 2, T) + " l\r\n" + end;
      break;
    case skDiagonal1:
      out += stroke + lw + " w\r\n" + Point(L, B) + " m\r\n" + Point(R, T) + " l\r\nS\r\n";
      break;
    case skDiagonal2:
      out += stroke + lw + " w\r\n" + Point(L, T) + " m\r\n" + Point(R, B) + " l\r\nS\r\n";
      break;
    default:
      break;
  }
  return out;
}

QByteArray TvlxPDFPainter::CheckBox(TvlxCheckBoxView& View)
{
  // The view's pixel rectangle and frame width at scale 1 give the mark
  // the canvas draws; positions are report pixels.
  View.BeginDraw(nullptr, 1, 1, 0, 0);
  const TvlxCheckMark mark = View.Mark();
  const TRect r{View.FX, View.FY, View.FX1, View.FY1};
  const auto box = [&](const TRect& R) {
    return Point(R.Left, R.Bottom) + " " + vlxPDFReal(R.Width() * 0.75) + " " +
           vlxPDFReal(R.Height() * 0.75) + " re\r\n";
  };
  QByteArray out;
  if (View.Color() != clNone && !r.IsEmpty()) out += PdfColor(View.Color()) + " rg\r\n" + box(r) + "f\r\n";
  if (!mark.Lines.empty()) {
    const QByteArray color = PdfColor(View.CheckColor());
    // Square line ends (2 J) carry each stroke half its width beyond its end points, which the
    // strokes below count on; 0 J puts the default back afterwards.
    out += "[] 0 d\r\n2 J\r\n" + color + " RG\r\n" + color + " rg\r\n";
    for (const TvlxSegment& line : mark.Lines) {
      // A one-pixel line of the canvas has one pixel in each row (column)
      // it crosses: a stroke as wide across the line's main direction,
      // which is narrower across a slanted line.
      const int ldx = std::abs(line.X2 - line.X1), ldy = std::abs(line.Y2 - line.Y1);
      // A line without length would divide by zero in the width below.
      if (ldx == 0 && ldy == 0) continue;
      // A level line gets 0.75 points; one at 45 degrees gets 0.75 / 1.414 = 0.53.
      out += vlxPDFReal(0.75 * std::max(ldx, ldy) / std::hypot(ldx, ldy)) + " w\r\n";
      for (const TvlxSegment& s : vlxLineStrokes(line.X1, line.Y1, line.X2, line.Y2, mark.LineWidth)) {
        // The pixels from the start up to the end, which is left out: a
        // stroke between the centres of the first and the last, its square
        // ends taking both in whole.
        const int dx = s.X2 - s.X1, dy = s.Y2 - s.Y1, n = std::max(std::abs(dx), std::abs(dy));
        if (n == 0) continue;
        // With one pixel the first and last centres coincide and the stroke would have no length,
        // so the pixel is filled as a square.
        if (n == 1) {
          out += box(TRect{s.X1, s.Y1, s.X1 + 1, s.Y1 + 1}) + "f\r\n";
          continue;
        }
        // Steps back one pixel from the excluded end: from x 2 to 8, n is 6 and ex is 7, so the
        // stroke runs from 2.5 to 7.5 and its ends widen it to 2 to 8, pixels 2 to 7.
        const double ex = s.X2 - double(dx) / n, ey = s.Y2 - double(dy) / n;
        out += Point(s.X1 + 0.5, s.Y1 + 0.5) + " m\r\n" + Point(ex + 0.5, ey + 0.5) + " l\r\nS\r\n";
      }
    }
    out += "0 J\r\n";
  }
  const std::vector<std::vector<TvlxPoint>> polygons = mark.SymbolPolygons();
  if (!polygons.empty() && !mark.Clip.IsEmpty()) {
    // The outlines form one path filled by a single f, so overlapping ones are judged together by
    // the winding rule. The q and Q pair keeps the clip from reaching the frame drawn next.
    out += "q\r\n" + box(mark.Clip) + "W\r\nn\r\n" + PdfColor(View.CheckColor()) + " rg\r\n";
    for (const std::vector<TvlxPoint>& polygon : polygons) {
      for (size_t i = 0; i < polygon.size(); ++i)
        out += Point(polygon[i].X, polygon[i].Y) + (i == 0 ? " m\r\n" : " l\r\n");
      out += "h\r\n";
    }
    out += "f\r\nQ\r\n";
  }
  out += Frame(*View.Frame(), View.AbsLeft(), View.AbsTop(), View.Width(), View.Height());
  return out;
}

}  // namespace velmora
