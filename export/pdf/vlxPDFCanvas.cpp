/*
 * Turns QPainter and canvas drawing into PDF content operators. The canvas opens a QPainter on a
 * TvlxPDFDrawing, whose paint engine appends operators to the writer's current content. Text drawn
 * through DrawTextAsText goes straight to the engine, while rich text laid out by Qt arrives
 * through drawTextItem. The engine remembers the clip, fill and stroke it last wrote, so repeated
 * settings are not written again. A clip is an open "q" that the next change of clip or the end of
 * painting closes, so the painter has to end before other content follows.
 */
#include "export/pdf/vlxPDFCanvas.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <cmath>
#include <optional>

#include "export/pdf/vlxPDFFont.h"
#include "export/pdf/vlxPDFPainter.h"
#include "export/pdf/vlxPDFWriter.h"
#include "platform/graphics/FontFallback.h"
#include "platform/graphics/ScreenMetrics.h"

namespace velmora {

namespace {

// TColor keeps red in the lowest byte and blue in the third: red 255, green 128, blue 0 gives 255
// + 128 * 256 = 33023. Alpha is dropped.
TColor ColorOf(const QColor& Color)
{
  return TColor(Color.red() | Color.green() << 8 | Color.blue() << 16);
}

// The colours of a picture that has at most two, darker first; nothing
// for a picture of more.
std::optional<std::pair<QRgb, QRgb>> TwoColours(const QImage& Image)
{
  std::optional<QRgb> a, b;
  for (int y = 0; y < Image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(Image.constScanLine(y));
    for (int x = 0; x < Image.width(); ++x) {
      // The top byte of an RGB32 pixel carries no colour, so it is set to opaque before comparing.
      // The rows are read as 32-bit pixels, which the caller ensures by passing an RGB32 image.
      const QRgb c = line[x] | 0xFF000000u;
      if (!a || *a == c) {
        a = c;
      } else if (!b || *b == c) {
        b = c;
      } else {
        // A third colour ends the scan at once, so photographs cost little here.
        return std::nullopt;
      }
    }
  }
  if (!a) return std::nullopt;
  // A picture of a single colour returns it twice, so callers get a full pair.
  if (!b) b = a;
  if (qGray(*a) > qGray(*b)) std::swap(a, b);
  return std::make_pair(*a, *b);
}

}  // namespace

// Turns painter calls into content operators. Every position goes through
// the painter's transform to device pixels and then to page points.
class TvlxPDFPaintEngine : public QPaintEngine {
 public:
  // AllFeatures makes QPainter hand over transforms, clips and brushes unchanged instead of
  // emulating them. Writer and Painter are kept by reference and must outlive the engine.
  TvlxPDFPaintEngine(TvlxPDFWriter& Writer, TvlxPDFPainter& Painter, double Scale)
      : QPaintEngine(QPaintEngine::AllFeatures), FWriter(Writer), FPainter(Painter), FScale(Scale)
  {
  }

  bool begin(QPaintDevice*) override { return true; }
  // Closes the clip still open. Without it the "q" would have no "Q", and the clip would also cut
  // whatever is written to the page next.
  bool end() override
  {
    SetClip(std::nullopt);
    return true;
  }
  Type type() const override { return QPaintEngine::User; }
  // Nothing to record: each drawing call reads the pen, brush, clip and transform from the painter
  // itself.
  void updateState(const QPaintEngineState&) override {}

  void drawRects(const QRectF* Rects, int Count) override
  {
    const QTransform t = painter()->combinedTransform();
    // The "re" operator only makes upright rectangles, so rotated ones go through a path whose
    // corners are mapped one by one.
    if (t.isRotating()) {
      QPainterPath path;
      for (int i = 0; i < Count; ++i)
        path.addRect(Rects[i]);
      drawPath(path);
      return;
    }
    // Begin comes before the path because PDF allows no colour or state operators between building
    // a path and painting it.
    const char* op = Begin(true, true, false);
    if (!op) return;
    for (int i = 0; i < Count; ++i) {
      const QRectF r = t.mapRect(Rects[i]);
      // Qt's y axis points down and PDF's up; the bottom left corner is the one "re" starts from,
      // with positive width and height.
      const QPointF a = Page(r.bottomLeft()), b = Page(r.topRight());
      Real(a.x()).Real(a.y()).Real(b.x() - a.x()).Real(b.y() - a.y());
      Out() += "re\r\n";
    }
    Out() += op;
  }
  void drawRects(const QRect* Rects, int Count) override
  {
    for (int i = 0; i < Count; ++i) {
      const QRectF r(Rects[i]);
      drawRects(&r, 1);
    }
  }
  void drawLines(const QLineF* Lines, int Count) override
  {
    QPainterPath path;
    for (int i = 0; i < Count; ++i) {
      path.moveTo(Lines[i].p1());
      path.lineTo(Lines[i].p2());
    }
    // The segments are collected into one path and stroked with a single operator; they are never
    // filled.
    Stroke(path);
  }
  void drawLines(const QLine* Lines, int Count) override
  {
    for (int i = 0; i < Count; ++i) {
      const QLineF line(Lines[i]);
      drawLines(&line, 1);
    }
  }
  void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode Mode) override
  {
    if (Count < 2) return;
    QPainterPath path(Points[0]);
    for (int i = 1; i < Count; ++i)
      path.lineTo(Points[i]);
    // A polyline stays open and unfilled, whatever brush is set.
    if (Mode == PolylineMode) {
      Stroke(path);
      return;
    }
    path.closeSubpath();
    // Convex polygons fall under the even-odd rule as well, which fills them the same way as the
    // winding rule.
    path.setFillRule(Mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    drawPath(path);
  }
  void drawPolygon(const QPoint* Points, int Count, PolygonDrawMode Mode) override
  {
    QList<QPointF> points;
    for (int i = 0; i < Count; ++i)
      points.append(QPointF(Points[i]));
    drawPolygon(points.constData(), Count, Mode);
  }
  void drawPath(const QPainterPath& Path) override
  {
    const char* op = Begin(true, true, Path.fillRule() == Qt::OddEvenFill);
    if (!op) return;
    AppendPath(Path);
    Out() += op;
  }
  void drawPixmap(const QRectF& R, const QPixmap& Pixmap, const QRectF& Source) override
  {
    drawImage(R, Pixmap.toImage(), Source, Qt::AutoColor);
  }
  void drawImage(const QRectF& R, const QImage& Image, const QRectF& Source,
                 Qt::ImageConversionFlags) override
  {
    // The source is rounded to whole pixels and cut to the image; when nothing is left, not a
    // single operator is written.
    const QRect source = Source.toRect().intersected(Image.rect());
    if (source.isEmpty() || R.isEmpty()) return;
    // The format keeps no transparency here: transparent pixels show white.
    QImage part(source.size(), QImage::Format_RGB32);
    part.fill(Qt::white);
    {
      QPainter p(&part);
      p.drawImage(QPoint(0, 0), Image, source);
    }
    // Must precede the "q" below: changing the clip may write a "Q", which would otherwise close
    // the wrong state.
    SetClip(Clip());
    // The picture's top left corner and the steps of one source pixel
    // to the right and down, in points.
    const QTransform t = painter()->combinedTransform();
    const QPointF o = Page(t.map(R.topLeft()));
    // Taken from mapped corners, the steps also carry a rotation or a mirroring of the painter.
    const QPointF u = (Page(t.map(R.topRight())) - o) / part.width();
    const QPointF v = (Page(t.map(R.bottomLeft())) - o) / part.height();
    Out() += "q\r\n";
    const bool smooth = painter()->renderHints().testFlag(QPainter::SmoothPixmapTransform);
    const auto colours = smooth ? std::nullopt : TwoColours(part);
    // A 29 by 29 symbol qualifies from a 58 by 58 target upwards, measured before the painter's
    // transform. With smooth scaling asked for, the picture is placed as an image in any case.
    if (colours && R.width() >= 2 * part.width() && R.height() >= 2 * part.height()) {
      // An enlarged two-colour picture (a QR symbol): its cells as
      // rectangles in source pixels, the lighter colour under all.
      Real(u.x()).Real(u.y()).Real(v.x()).Real(v.y()).Real(o.x()).Real(o.y());
      Out() += "cm\r\n" + FPainter.PdfColor(ColorOf(QColor(colours->second))) + " rg\r\n0 0 ";
      Real(part.width()).Real(part.height());
      Out() += "re\r\nf\r\n" + FPainter.PdfColor(ColorOf(QColor(colours->first))) + " rg\r\n";
      for (int y = 0; y < part.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
        for (int x = 0; x < part.width();) {
          if ((line[x] | 0xFF000000u) != colours->first) {
            ++x;
            continue;
          }
          // Neighbouring dark cells in a row become one rectangle: cells 2 to 4 of row 0 give "2 0
          // 3 1 re". All of them are filled together by the one "f" after the loops.
          int end = x + 1;
          while (end < part.width() && (line[end] | 0xFF000000u) == colours->first)
            ++end;
          Out() += QByteArray::number(x) + ' ' + QByteArray::number(y) + ' ' + QByteArray::number(end - x) +
                   " 1 re\r\n";
          x = end;
        }
      }
      Out() += "f\r\n";
    } else {
      // The image space's unit square: from the bottom left corner.
      const QPointF w = u * part.width(), h = v * part.height();
      // An image's top edge lies at y = 1 in its unit square. The y axis is therefore -h and the
      // origin o + h, so the point (0, 1) lands on o, the top left corner.
      Real(w.x()).Real(w.y()).Real(-h.x()).Real(-h.y()).Real(o.x() + h.x()).Real(o.y() + h.y());
      Out() += "cm\r\n/Im" + QByteArray::number(FWriter.AddImage(part)) + " Do\r\n";
    }
    Out() += "Q\r\n";
    // The colours were written directly and ended with the "Q", so the remembered operators are
    // dropped and the next drawing writes its own.
    FFill.clear();
    FStroke.clear();
  }

  // Text laid out by Qt (rich text): its characters in the document's
  // fonts, starting at the item's left end on its baseline; the words
  // are spread so that the text takes the width Qt laid it out with.
  void drawTextItem(const QPointF& P, const QTextItem& Item) override
  {
    const QString text = Item.text();
    if (text.trimmed().isEmpty()) return;
    const QFont font = Item.font();
    const QTransform t = painter()->combinedTransform();
    // The square root of the determinant is the average enlargement: scaling by 2 both ways gives
    // 4 and thus 2, a pure rotation gives 1.
    const double stretch = std::sqrt(std::abs(t.determinant()));
    // pixelSize is -1 for a font set in points, which is then converted at 96 dpi: 12 points are
    // 16 pixels.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    // One pixel at 96 dpi is 0.75 points, so 16 pixels become 12 points when stretch and FScale
    // are 1.
    const double size = pixels * stretch * 0.75 / FScale;
    const double width = Item.width() * stretch * 0.75 / FScale;
    if (size <= 0) return;
    const bool bold = font.weight() >= QFont::DemiBold, italic = font.italic();
    TvlxPDFFont& pdfFont = FWriter.FontFor(font.family(), bold, italic);
    const TFontFallback& chain = TFontFallback::For(font.family(), bold, italic);
    const bool rtl = Item.renderFlags().testFlag(QTextItem::RightToLeft);
    // The words of a left-to-right item, each placed on its own; a
    // right-to-left one is shaped whole.
    QStringList words = rtl ? QStringList{text} : text.split(u' ');
    std::vector<std::vector<TvlxPDFGlyphRun>> shaped;
    double natural = 0;
    for (const QString& word : words) {
      shaped.push_back(FWriter.ShapeLine(pdfFont, chain, word, rtl));
      natural += Width(shaped.back(), size);
    }
    const double space = pdfFont.GlyphWidth(SpaceGlyph(pdfFont)) * size / 1000;
    // Splitting keeps empty words between consecutive spaces, so the number of gaps equals the
    // number of spaces.
    natural += space * double(words.size() - 1);
    // Three words measuring 94 points in a width of 100 get 3 points more per gap. The value is
    // negative when the PDF font runs wider than Qt's layout, which draws the words together. A
    // single word or a right-to-left item is not adjusted.
    const double extra = words.size() > 1 ? (width - natural) / double(words.size() - 1) : 0;
    SetClip(Clip());
    SetFill(painter()->pen().color());
    const QPointF origin = t.map(P);
    const QPointF along = t.map(P + QPointF(1, 0)) - origin;
    // The sign of y is turned because device y grows downwards, while PDF angles run
    // counterclockwise with y up.
    const double angle = std::atan2(-along.y(), along.x());
    double x = 0;
    for (size_t i = 0; i < shaped.size(); ++i) {
      const QPointF at = Page(origin) + QPointF(std::cos(angle), std::sin(angle)) * x;
      Show(shaped[i], at, angle, size, {});
      x += Width(shaped[i], size) + space + extra;
    }
  }

  // A text run of the canvas: its cell's top left corner, the advance of
  // each UTF-16 unit in device pixels, the font's em size and ascent in
  // device pixels.
  void Text(int X, int Y, const QString& Text, const std::vector<int>& Advances, const TFont& Font,
            double EmPixels, int Ascent, bool RightToLeft)
  {
    const QTransform t = painter()->combinedTransform();
    // Orientation is in tenths of a degree, counterclockwise: 900 is a quarter turn.
    const double angle = Font.Orientation() / 10.0 * M_PI / 180;
    // PDF places text by its baseline, so the start moves from the cell's corner by the ascent,
    // turned with the text: to (X, Y + Ascent) at 0 degrees and (X + Ascent, Y) at 90.
    const QPointF origin = t.map(QPointF(X + Ascent * std::sin(angle), Y + Ascent * std::cos(angle)));
    const double stretch = std::sqrt(std::abs(t.determinant()));
    const double size = EmPixels * stretch * 0.75 / FScale;
    if (size <= 0) return;
    const TFontStyles style = Font.Style();
    const bool bold = style.Contains(fsBold), italic = style.Contains(fsItalic);
    TvlxPDFFont& pdfFont =
        FWriter.FontFor(Font.Name(), bold, italic, style.Contains(fsUnderline), style.Contains(fsStrikeOut));
    const std::vector<TvlxPDFGlyphRun> runs =
        FWriter.ShapeLine(pdfFont, TFontFallback::For(Font.Name(), bold, italic), Text, RightToLeft);
    // One glyph a character: each goes where the canvas measured it.
    size_t glyphs = 0;
    for (const TvlxPDFGlyphRun& run : runs)
      glyphs += size_t(run.Glyphs.size());
    std::vector<double> place;
    // The measured advances only fit when glyphs and characters pair up. With ligatures or
    // right-to-left text, place stays empty and the glyphs keep their own widths.
    if (!RightToLeft && glyphs == size_t(Text.size()) && Advances.size() == glyphs)
      for (int advance : Advances)
        place.push_back(advance * stretch * 0.75 / FScale);
    // The clip comes first, since a change of clip forgets the fill and would make SetFill's work
    // void.
    SetClip(Clip());
    SetFill(QColor(ColorToQColor(Font.Color())));
    Show(runs, Page(origin), angle, size, place);
  }

 private:
  QByteArray& Out() { return FWriter.Content(); }
  TvlxPDFPaintEngine& Real(double Value)
  {
    vlxPDFAppendReal(Out(), Value);
    Out() += ' ';
    return *this;
  }
  // Device pixels to page points.
  QPointF Page(const QPointF& Device) const
  {
    return {FPainter.X(Device.x() / FScale), FPainter.Y(Device.y() / FScale)};
  }
  // In device pixels. A clip of another shape, or a rotated one, is widened to its upright
  // bounding box.
  std::optional<QRectF> Clip() const
  {
    if (!painter()->hasClipping()) return std::nullopt;
    return painter()->combinedTransform().mapRect(painter()->clipBoundingRect());
  }

  // The clip as a saved state around the drawing it applies to.
  void SetClip(const std::optional<QRectF>& Clip)
  {
    if (Clip == FClip) return;
    // At most one clip state is open at a time: the old one is closed before a new one starts, so
    // clips never nest.
    if (FClip) Out() += "Q\r\n";
    FClip = Clip;
    // The "Q" brings back the colours and pen from before the clip, so what was remembered no
    // longer holds.
    FFill.clear();
    FStroke.clear();
    if (!Clip) return;
    const QPointF a = Page(Clip->bottomLeft()), b = Page(Clip->topRight());
    Out() += "q\r\n";
    Real(a.x()).Real(a.y()).Real(b.x() - a.x()).Real(b.y() - a.y());
    // "W" makes the rectangle the clip and "n" ends the path without painting it.
    Out() += "re\r\nW\r\nn\r\n";
  }

  // The finished operator text is what gets compared, so the same colour in a row is written once.
  // Alpha is not written.
  void SetFill(const QColor& Color)
  {
    const QByteArray fill = FPainter.PdfColor(ColorOf(Color)) + " rg\r\n";
    if (fill == FFill) return;
    Out() += fill;
    FFill = fill;
  }

  void SetStroke(const QPen& Pen)
  {
    const double stretch = std::sqrt(std::abs(painter()->combinedTransform().determinant()));
    // A cosmetic pen keeps its width under any transform. Widths below 1, including Qt's 0, count
    // as 1: a pen of 2 stretched by 1.5 is 3 pixels, or 2.25 points at an FScale of 1.
    const double pixels =
        Pen.isCosmetic() ? std::max(1.0, Pen.widthF()) : std::max(1.0, Pen.widthF()) * stretch;
    const double width = pixels * 0.75 / FScale;
    QByteArray stroke = FPainter.PdfColor(ColorOf(Pen.color())) + " RG\r\n" + vlxPDFReal(width) + " w\r\n";
    stroke += Pen.capStyle() == Qt::FlatCap    ? "0 J\r\n"
              : Pen.capStyle() == Qt::RoundCap ? "1 J\r\n"
                                               : "2 J\r\n";
    stroke += Pen.joinStyle() == Qt::RoundJoin   ? "1 j\r\n"
              : Pen.joinStyle() == Qt::BevelJoin ? "2 j\r\n"
                                                 : "0 j\r\n";
    // Qt gives dashes in multiples of the pen width, PDF wants them in points. A solid pen writes
    // the empty array "[]", which cancels an earlier dash.
    stroke += '[';
    if (Pen.style() != Qt::SolidLine)
      for (qreal dash : Pen.dashPattern())
        stroke += vlxPDFReal(dash * width) + ' ';
    stroke += "] 0 d\r\n";
    if (stroke == FStroke) return;
    Out() += stroke;
    FStroke = stroke;
  }

  // Sets the clip and what the painter fills and strokes with; the
  // operator that ends the path, or nullptr when nothing would show.
  const char* Begin(bool CanFill, bool CanStroke, bool EvenOdd)
  {
    const QBrush brush = painter()->brush();
    QColor fill;
    if (CanFill && brush.style() == Qt::SolidPattern) fill = brush.color();
    // A gradient is reduced to the colour of its first stop. Brushes that are neither solid nor
    // gradient leave fill invalid and count as unfilled.
    if (CanFill && brush.gradient() && !brush.gradient()->stops().isEmpty())
      fill = brush.gradient()->stops().constFirst().second;
    const bool filled = fill.isValid() && fill.alpha() > 0;
    const bool stroked =
        CanStroke && painter()->pen().style() != Qt::NoPen && painter()->pen().color().alpha() > 0;
    if (!filled && !stroked) return nullptr;
    // Clip before colours: SetClip clears the remembered fill and stroke, and its "Q" would undo
    // operators written earlier.
    SetClip(Clip());
    if (filled) SetFill(fill);
    if (stroked) SetStroke(painter()->pen());
    if (filled && stroked) return EvenOdd ? "B*\r\n" : "B\r\n";
    if (filled) return EvenOdd ? "f*\r\n" : "f\r\n";
    return "S\r\n";
  }

  void Stroke(const QPainterPath& Path)
  {
    // Filling is ruled out here, so a non-null result can only be "S", the operator written below.
    if (!Begin(false, true, false)) return;
    AppendPath(Path);
    Out() += "S\r\n";
  }

  // Maps each point by the painter's transform first, so curves and lines follow rotation and
  // shear.
  void AppendPath(const QPainterPath& Path)
  {
    const QTransform t = painter()->combinedTransform();
    QPointF start;
    for (int i = 0; i < Path.elementCount(); ++i) {
      const QPainterPath::Element& e = Path.elementAt(i);
      const QPointF p = Page(t.map(QPointF(e.x, e.y)));
      if (e.isMoveTo()) {
        start = p;
        Real(p.x()).Real(p.y());
        Out() += "m\r\n";
      } else if (e.isLineTo()) {
        Real(p.x()).Real(p.y());
        Out() += "l\r\n";
      } else if (e.isCurveTo() && i + 2 < Path.elementCount()) {
        // Qt stores a curve as three elements: the first control point, then the second and the
        // end point as data. Both are read here and skipped by the step of 2 below.
        const QPointF c2 = Page(t.map(QPointF(Path.elementAt(i + 1).x, Path.elementAt(i + 1).y)));
        const QPointF e2 = Page(t.map(QPointF(Path.elementAt(i + 2).x, Path.elementAt(i + 2).y)));
        Real(p.x()).Real(p.y()).Real(c2.x()).Real(c2.y()).Real(e2.x()).Real(e2.y());
        Out() += "c\r\n";
        i += 2;
      }
    }
  }

  // Falls back to glyph 0 when the font returns no glyph for the space.
  static std::uint16_t SpaceGlyph(TvlxPDFFont& Font)
  {
    const QList<std::uint16_t> glyphs = Font.RemapString(QStringLiteral(" "), false);
    return glyphs.isEmpty() ? 0 : glyphs.front();
  }

  // Glyph widths are thousandths of the em, so 500 at size 12 is 6 points. Each run is measured
  // with its own font, since fallback can change the font within a word.
  static double Width(const std::vector<TvlxPDFGlyphRun>& Runs, double Size)
  {
    double width = 0;
    for (const TvlxPDFGlyphRun& run : Runs)
      for (std::uint16_t glyph : run.Glyphs)
        width += run.Font->GlyphWidth(glyph) * Size / 1000;
    return width;
  }

  // One text object: the runs from At (points) along Angle; with Place,
  // glyph i advances Place[i] points instead of its own width.
  void Show(const std::vector<TvlxPDFGlyphRun>& Runs, const QPointF& At, double Angle, double Size,
            const std::vector<double>& Place)
  {
    if (Runs.empty()) return;
    const double c = std::cos(Angle), s = std::sin(Angle);
    Out() += "BT\r\n";
    // The matrix carries both size and rotation, which is why the font is selected at size 1
    // below. Upright text of size 12 gives "12 0 0 12 x y".
    Real(c * Size).Real(s * Size).Real(-s * Size).Real(c * Size).Real(At.x()).Real(At.y());
    Out() += "Tm\r\n";
    // Counts on across the runs, as Place is indexed over the whole text.
    size_t k = 0;
    for (const TvlxPDFGlyphRun& run : Runs) {
      Out() += run.Font->Name + " 1 Tf\r\n[";
      for (std::uint16_t glyph : run.Glyphs) {
        Out() += TvlxPDFFont::HexGlyphs({glyph});
        if (k < Place.size()) {
          // Thousandths of the em by which the next glyph moves back.
          const int back = int(std::lround(run.Font->GlyphWidth(glyph) - Place[k] * 1000 / Size));
          // TJ subtracts its numbers: a glyph of width 600 at size 10 with a place of 6.5 points
          // gives 600 - 650 = -50, moving the next glyph half a point further on.
          if (back != 0) Out() += ' ' + QByteArray::number(back) + ' ';
        }
        ++k;
      }
      Out() += "] TJ\r\n";
    }
    Out() += "ET\r\n";
  }

  TvlxPDFWriter& FWriter;
  TvlxPDFPainter& FPainter;
  // Device pixels per 1/96 inch; lengths are divided by it before the 0.75 that turns them into
  // points.
  double FScale;
  // In device pixels; a value here means that one "q" is open in the content.
  std::optional<QRectF> FClip;
  QByteArray FFill, FStroke;  // the operators in effect; empty after a state change
};

// ---- TvlxPDFDrawing

TvlxPDFDrawing::TvlxPDFDrawing(TvlxPDFWriter& Writer, TvlxPDFPainter& Painter, double Scale, int Width,
                               int Height)
    : FWidth(std::max(1, Width)),
      FHeight(std::max(1, Height)),
      FEngine(std::make_unique<TvlxPDFPaintEngine>(Writer, Painter, Scale))
{
}

// Defined here, where the engine's class is complete, as the unique_ptr needs that to delete it.
TvlxPDFDrawing::~TvlxPDFDrawing() = default;

QPaintEngine* TvlxPDFDrawing::paintEngine() const
{
  return FEngine.get();
}

int TvlxPDFDrawing::metric(PaintDeviceMetric Metric) const
{
  return ScreenDeviceMetric(Metric, FWidth, FHeight);
}

// ---- TvlxPDFCanvas

TvlxPDFCanvas::TvlxPDFCanvas(TvlxPDFWriter& Writer, TvlxPDFPainter& Painter, double Scale, int Width,
                             int Height)
    : FDrawing(Writer, Painter, Scale, Width, Height)
{
}

// The painter has to end while FDrawing still exists: ending it calls the engine, which may write
// the closing "Q". Members are destroyed only after this body.
TvlxPDFCanvas::~TvlxPDFCanvas()
{
  ReleaseHandle();
}

std::unique_ptr<QPainter> TvlxPDFCanvas::CreateHandle()
{
  return std::make_unique<QPainter>(&FDrawing);
}

std::optional<TRect> TvlxPDFCanvas::DeviceBounds()
{
  return TRect{0, 0, FDrawing.FWidth, FDrawing.FHeight};
}

bool TvlxPDFCanvas::DrawTextAsText(int X, int Y, const QString& Text, const std::vector<int>& Advances,
                                   bool RightToLeft)
{
  const TTextMetric metrics = TextMetrics();
  const int height = Font()->Height();
  // A negative font height is the em size itself, so -16 gives 16, and 0 stands for 16. A positive
  // height is that of the whole cell, from which the internal leading is taken off: 20 less 4
  // gives 16.
  const double em = height < 0 ? -height : height == 0 ? 16 : metrics.Height - metrics.InternalLeading;
  FDrawing.FEngine->Text(X, Y, Text, Advances, *Font(), em, metrics.Ascent, RightToLeft);
  return true;
}

}  // namespace velmora
