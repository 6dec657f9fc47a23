#include "export/pdf/vlxPDFPainter.h"

#include "export/pdf/vlxPDFWriter.h"

namespace velmora {

namespace {

constexpr double kPointsPerMillimetre = 2.8346456692913384;

QByteArray Component255(int c)
{
  return vlxPDFReal(c / 255.0);
}

}  // namespace

void TvlxPDFPainter::SetPage(double PageHeight, double Left, double Top)
{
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
  if (Color == 0) return "0 0 0";
  if (Color == 0xFFFFFF) return "1 1 1";
  if (Color == FLastColor) return FLastColorText;
  const TColor rgb = ColorToRGB(Color);
  FLastColor = Color;
  FLastColorText =
      Component255(rgb & 0xFF) + " " + Component255(rgb >> 8 & 0xFF) + " " + Component255(rgb >> 16 & 0xFF);
  return FLastColorText;
}

QByteArray TvlxPDFPainter::PdfColorComponents(TColor Color)
{
  const TColor rgb = ColorToRGB(Color);
  auto one = [](int c) -> QByteArray {
    if (c == 0) return "0";
    if (c == 255) return "1";
    return "0." + QByteArray::number(c * 100 / 256).rightJustified(2, '0');
  };
  return one(rgb & 0xFF) + " " + one(rgb >> 8 & 0xFF) + " " + one(rgb >> 16 & 0xFF);
}

QByteArray TvlxPDFPainter::DashLine(TvlxFrameStyle Style, double Width)
{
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
  const QByteArray x1 = vlxPDFReal(LeftMargin * k), y1 = vlxPDFReal(BottomMargin * k);
  const QByteArray x2 = vlxPDFReal(PageWidth - RightMargin * k), y2 = vlxPDFReal(PageHeight - TopMargin * k);
  const QByteArray c = PdfColorComponents(Color);
  return vlxPDFReal(0) + " w\r\n" + c + " RG\r\n" + c + " rg\r\n" + x2 + " " + y2 + " m\r\n" + x2 + " " + y1 +
         " l\r\n" + x1 + " " + y1 + " l\r\n" + x1 + " " + y2 + " l\r\nB\r\n";
}

QByteArray TvlxPDFPainter::Frame(const TvlxFrame& Frame, double L, double T, double W, double H)
{
  if (Frame.Typ().IsEmpty() || Frame.Color() == clNone) return {};
  const QByteArray left = vlxPDFReal(X(L)), top = vlxPDFReal(Y(T));
  const QByteArray right = vlxPDFReal(X(L + W)), bottom = vlxPDFReal(Y(T + H));
  QByteArray out = PdfColor(Frame.Color()) + " RG\r\n";
  struct Side {
    TvlxFrameType type;
    const TvlxFrameLine* line;
    QByteArray from, to;
  };
  const Side sides[] = {
      {ftTop, Frame.TopLine(), left + " " + top, right + " " + top},
      {ftRight, Frame.RightLine(), right + " " + top, right + " " + bottom},
      {ftBottom, Frame.BottomLine(), left + " " + bottom, right + " " + bottom},
      {ftLeft, Frame.LeftLine(), left + " " + top, left + " " + bottom},
  };
  for (const Side& side : sides) {
    if (!Frame.Typ().Contains(side.type)) continue;
    out += PdfColor(side.line->Color()) + " RG\r\n";
    // A double frame is drawn as one solid line.
    out += DashLine(side.line->Style(), side.line->Width()) + "\r\n";
    out += vlxPDFReal(side.line->Width() * 0.75) + " w\r\n";
    out += side.from + " m\r\n" + side.to + " l\r\nS\r\n";
  }
  return out;
}

}  // namespace velmora
