/*
 * Draws lines, shapes, pictures and text through a QPainter that is made when first needed.
 * Drawing methods get it from Painter(), then set the composition mode, and the pen and brush
 * where they use them, because the painter keeps its settings from one call to the next. The clip
 * lives in FClip rather than in the painter, so it outlasts ReleaseHandle. Text goes through
 * ResolveFont for the font, CharAdvances for the widths and DrawTextRun for the painting; plain
 * text is placed by the same advances it is measured with, so both must choose fallback faces
 * alike.
 */
#include "platform/graphics/Canvas.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/base/Exceptions.h"
#include "platform/base/Rounding.h"
#include "platform/graphics/FontFallback.h"
#include "platform/graphics/FontResolver.h"
#include "platform/graphics/Pictures.h"
#include "platform/graphics/TextShaper.h"

namespace velmora {

namespace {

// Dash patterns of one-pixel styled pens, in pixels (on, off, ...).
QList<qreal> DashPattern(TPenStyle style)
{
  // Every styled pattern repeats after 24 pixels, for example 9 + 6 + 3 + 6 for psDashDot. Qt
  // counts dashes in pen widths, so these are pixels only at width 1. An empty list means a pen
  // without dashes.
  switch (style) {
    case psDash:
      return {18, 6};
    case psDot:
      return {3, 3};
    case psDashDot:
      return {9, 6, 3, 6};
    case psDashDotDot:
      return {9, 3, 3, 3, 3, 3};
    default:
      return {};
  }
}

Qt::BrushStyle HatchStyle(TBrushStyle style)
{
  switch (style) {
    case bsHorizontal:
      return Qt::HorPattern;
    case bsVertical:
      return Qt::VerPattern;
    case bsFDiagonal:
      return Qt::FDiagPattern;
    case bsBDiagonal:
      return Qt::BDiagPattern;
    case bsCross:
      return Qt::CrossPattern;
    case bsDiagCross:
      return Qt::DiagCrossPattern;
    case bsClear:
      return Qt::NoBrush;
    case bsSolid:
      break;
  }
  return Qt::SolidPattern;
}

QPainter::CompositionMode RasterMode(TPenMode mode)
{
  switch (mode) {
    case pmNot:
      return QPainter::RasterOp_NotDestination;
    case pmNotCopy:
      return QPainter::RasterOp_NotSource;
    case pmMergePenNot:
      return QPainter::RasterOp_SourceOrNotDestination;
    case pmMaskPenNot:
      return QPainter::RasterOp_SourceAndNotDestination;
    case pmMergeNotPen:
      return QPainter::RasterOp_NotSourceOrDestination;
    case pmMaskNotPen:
      return QPainter::RasterOp_NotSourceAndDestination;
    case pmMerge:
      return QPainter::RasterOp_SourceOrDestination;
    case pmNotMerge:
      return QPainter::RasterOp_NotSourceAndNotDestination;
    case pmMask:
      return QPainter::RasterOp_SourceAndDestination;
    case pmNotMask:
      return QPainter::RasterOp_NotSourceOrNotDestination;
    case pmXor:
      return QPainter::RasterOp_SourceXorDestination;
    case pmNotXor:
      return QPainter::RasterOp_NotSourceXorDestination;
    // Modes without a raster operation draw plainly; of these ApplyPen handles pmBlack, pmWhite
    // and pmNop by changing the colour or dropping the pen.
    default:
      return QPainter::CompositionMode_SourceOver;
  }
}

}  // namespace

// A font made ready for one call: the raw font, which may be invalid, its em size, and the ascent
// and descent rounded to whole pixels. Ascent is also the distance from the top of the text to its
// baseline.
struct TCanvas::TFontRun {
  QRawFont Raw;
  double EmPixels = 0;
  int Ascent = 0;
  int Descent = 0;
};

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>())
{
}

TCanvas::~TCanvas()
{
  ReleaseHandle();
}

bool TCanvas::OpenHandle()
{
  // A new painter knows nothing of a clip set earlier, so the stored one is applied as soon as it
  // exists. False means CreateHandle gave no painter; the next call tries again.
  if (!FPainter) {
    FPainter = CreateHandle();
    if (!FPainter) return false;
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    FPainter->setRenderHint(QPainter::TextAntialiasing, true);
    ApplyClip();
  }
  return true;
}

QPainter& TCanvas::Painter()
{
  // Changing() runs before the painter is handed out, so it comes ahead of the drawing. Code that
  // only asks for bounds calls OpenHandle instead and so does not report a change.
  if (!OpenHandle()) throw EInvalidOperation(QStringLiteral("Canvas does not allow drawing"));
  Changing();
  return *FPainter;
}

void TCanvas::ReleaseHandle()
{
  if (FPainter) {
    FPainter->end();
    FPainter.reset();
  }
}

// ---- state

bool TCanvas::BackgroundOpaque() const
{
  return FBrush->Style() == bsSolid;
}

void TCanvas::ApplyMode(QPainter& p) const
{
  const QPainter::CompositionMode mode = RasterMode(FPen->Mode());
  // Raster operations exist only on raster devices; elsewhere they draw plainly.
  if (mode == QPainter::CompositionMode_SourceOver ||
      p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
    p.setCompositionMode(mode);
  else
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::ApplyPen(QPainter& p, bool forFill) const
{
  TColor color = FPen->Color();
  // The mode's colour replaces the pen's before the test for clNone, so a pmBlack pen draws even
  // when its own colour is clNone.
  if (FPen->Mode() == pmBlack) color = clBlack;
  if (FPen->Mode() == pmWhite) color = clWhite;
  if (FPen->Style() == psClear || FPen->Mode() == pmNop || color == clNone) {
    p.setPen(Qt::NoPen);
    return;
  }
  const int width = std::max(1, FPen->Width());
  QPen pen(ColorToQColor(color));
  pen.setWidth(width);
  pen.setJoinStyle(Qt::RoundJoin);
  // A plain one-pixel pen gets a flat cap even when round caps are asked for; LineTo relies on
  // that to leave out the end pixel.
  const bool geometric = width > 1 || !FPen->UserPattern().empty();
  switch (FPen->EndCap()) {
    case pecRound:
      pen.setCapStyle(geometric ? Qt::RoundCap : Qt::FlatCap);
      break;
    case pecSquare:
      pen.setCapStyle(Qt::SquareCap);
      break;
    case pecFlat:
      pen.setCapStyle(Qt::FlatCap);
      break;
  }
  if (!FPen->UserPattern().empty()) {
    QList<qreal> pattern;
    // Qt measures dashes in pen widths, hence the division: a length of 6 with a pen 3 wide
    // becomes 2. Negative lengths count as 0.
    for (int length : FPen->UserPattern())
      pattern.append(std::max(0.0, double(length)) / width);
    // Qt wants pairs of dash and gap, so an odd pattern repeats its last entry: {4, 2, 1} becomes
    // {4, 2, 1, 1}.
    if (pattern.size() % 2) pattern.append(pattern.back());
    pen.setDashPattern(pattern);
  } else if (width == 1 && !forFill) {
    // Styled pens exist only one pixel wide; wider ones draw solid.
    const QList<qreal> dashes = DashPattern(FPen->Style());
    if (!dashes.isEmpty()) pen.setDashPattern(dashes);
  }
  p.setPen(pen);
}

void TCanvas::ApplyBrush(QPainter& p) const
{
  const Qt::BrushStyle style = HatchStyle(FBrush->Style());
  if (style == Qt::NoBrush || FBrush->Color() == clNone) {
    p.setBrush(Qt::NoBrush);
    return;
  }
  p.setBrush(QBrush(ColorToQColor(FBrush->Color()), style));
}

void TCanvas::ApplyClip()
{
  // Without a painter there is nothing to do: OpenHandle calls this again. FClip already holds the
  // finished intersection, so the painter's clip is replaced, not intersected once more.
  if (!FPainter) return;
  if (FClip)
    FPainter->setClipRect(*FClip, Qt::ReplaceClip);
  else
    FPainter->setClipping(false);
}

void TCanvas::SaveState()
{
  // Only the clip is saved, including the state of having none; pen, brush, font and pen position
  // are not.
  FSavedClips.push_back(FClip);
}

void TCanvas::RestoreState()
{
  // A call without a matching SaveState changes nothing.
  if (FSavedClips.empty()) return;
  FClip = FSavedClips.back();
  FSavedClips.pop_back();
  ApplyClip();
}

void TCanvas::IntersectClipRect(const TRect& R)
{
  const QRect r = R.ToQRect();
  // No clip counts as unlimited, so the first rectangle is taken whole. Rectangles that do not
  // meet leave an empty clip, which is not the same as no clip.
  FClip = FClip ? FClip->intersected(r) : r;
  ApplyClip();
}

void TCanvas::SetClipRect(const TRect& R)
{
  FClip = R.ToQRect();
  ApplyClip();
}

void TCanvas::ResetClip()
{
  FClip.reset();
  ApplyClip();
}

std::optional<TRect> TCanvas::DeviceBounds()
{
  if (!OpenHandle()) return std::nullopt;
  const QPaintDevice* device = FPainter->device();
  // A QPicture records commands and has no fixed area of its own.
  if (!device || device->devType() == QInternal::Picture) return std::nullopt;
  return TRect{0, 0, device->width(), device->height()};
}

std::optional<TRect> TCanvas::VisibleBounds()
{
  std::optional<QRect> area;
  if (const std::optional<TRect> device = DeviceBounds()) area = device->ToQRect();
  // The clip alone is the answer when the device has no bounds; with neither of them there is no
  // answer.
  if (FClip) area = area ? area->intersected(*FClip) : *FClip;
  if (!area) return std::nullopt;
  // Built from the width and height because QRect::right() is the last pixel inside, while a TRect
  // ends one past it: left 10 and width 5 give a right of 15, where right() says 14.
  return TRect{area->left(), area->top(), area->left() + area->width(), area->top() + area->height()};
}

// ---- lines and shapes

void TCanvas::MoveTo(int X, int Y)
{
  // Only the position is noted, so this neither opens the painter nor reports a change.
  FPenPos = {X, Y};
}

void TCanvas::LineTo(int X, int Y)
{
  QPainter& p = Painter();
  ApplyMode(p);
  // A thin pen has flat caps, which leave the last pixel out as the
  // platform does.
  const QPoint from(FPenPos.X, FPenPos.Y), to(X, Y);
  // Widths of 0 and below count as thin too, since ApplyPen raises them to 1.
  const bool thin = FPen->Width() <= 1 && FPen->UserPattern().empty();
  if (thin && FPen->Style() != psSolid && FPen->Style() != psClear && BackgroundOpaque()) {
    // The gaps of a dashed line show the background colour.
    QPen gaps(ColorToQColor(FBrush->Color()), 1);
    gaps.setCapStyle(Qt::FlatCap);
    p.setPen(gaps);
    p.drawLine(from, to);
  }
  // The dashes go over the solid gap line, so this must come second; it also replaces the pen set
  // for the gaps.
  ApplyPen(p, false);
  if (from != to) p.drawLine(from, to);
  FPenPos = {X, Y};
}

void TCanvas::Polyline(const std::vector<TPoint>& Points)
{
  // Fewer than two points draw nothing and do not even open the painter. The pen position stays
  // where it was.
  if (Points.size() < 2) return;
  QPainter& p = Painter();
  ApplyMode(p);
  ApplyPen(p, false);
  QPolygon polygon;
  for (const TPoint& point : Points)
    polygon << QPoint(point.X, point.Y);
  p.drawPolyline(polygon);
}

void TCanvas::Polygon(const std::vector<TPoint>& Points)
{
  if (Points.size() < 2) return;
  QPainter& p = Painter();
  ApplyMode(p);
  ApplyPen(p, true);
  ApplyBrush(p);
  QPolygon polygon;
  for (const TPoint& point : Points)
    polygon << QPoint(point.X, point.Y);
  // Odd-even filling leaves areas that the outline encloses an even number of times unfilled, such
  // as the middle of a five-pointed star drawn in one stroke.
  p.drawPolygon(polygon, Qt::OddEvenFill);
}

// The rectangle QPainter draws a one-pixel outline on so that the covered
// pixels are Left..Right-1 and Top..Bottom-1.
static QRect OutlineRect(int X1, int Y1, int X2, int Y2)
{
  // Corners may come in either order; they are sorted before the size is taken.
  if (X2 < X1) std::swap(X1, X2);
  if (Y2 < Y1) std::swap(Y1, Y2);
  // QPainter's one-pixel outline covers one pixel more than the rectangle's width. For X1 = 10 and
  // X2 = 15 the width is 4 and the pixels are 10 to 14. The limit of 0 keeps equal corners from
  // giving a negative size.
  return QRect(X1, Y1, std::max(0, X2 - X1 - 1), std::max(0, Y2 - Y1 - 1));
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
  QPainter& p = Painter();
  ApplyMode(p);
  ApplyPen(p, true);
  ApplyBrush(p);
  // The painter's pen is asked, not FPen, because ApplyPen drops the pen for several reasons:
  // style, mode or colour.
  if (p.pen().style() == Qt::NoPen) {
    // Without an outline the fill still leaves the right and bottom edges out.
    p.fillRect(OutlineRect(X1, Y1, X2, Y2), p.brush());
    return;
  }
  p.drawRect(OutlineRect(X1, Y1, X2, Y2));
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3)
{
  QPainter& p = Painter();
  ApplyMode(p);
  ApplyPen(p, true);
  ApplyBrush(p);
  // X3 and Y3 are the full width and height of the corner ellipse, while Qt takes radii: 7 becomes
  // 3.5.
  p.drawRoundedRect(OutlineRect(X1, Y1, X2, Y2), X3 / 2.0, Y3 / 2.0);
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2)
{
  QPainter& p = Painter();
  ApplyMode(p);
  ApplyPen(p, true);
  ApplyBrush(p);
  p.drawEllipse(OutlineRect(X1, Y1, X2, Y2));
}

void TCanvas::FillRect(const TRect& R)
{
  if (R.IsEmpty()) return;
  QPainter& p = Painter();
  ApplyMode(p);
  ApplyBrush(p);
  // Unlike Rectangle this covers R whole, with its last column and row, and uses no pen.
  if (p.brush().style() != Qt::NoBrush) p.fillRect(R.ToQRect(), p.brush());
}

void TCanvas::FrameRect(const TRect& R)
{
  if (R.IsEmpty() || FBrush->Color() == clNone) return;
  QPainter& p = Painter();
  ApplyMode(p);
  // The frame takes the brush's colour, not the pen's, and is always one pixel wide.
  p.setPen(QPen(ColorToQColor(FBrush->Color()), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(OutlineRect(R.Left, R.Top, R.Right, R.Bottom));
}

// ---- pictures

void TCanvas::Draw(int X, int Y, TGraphic* Graphic)
{
  if (!Graphic || Graphic->Empty()) return;
  StretchDraw(Bounds(X, Y, Graphic->Width(), Graphic->Height()), Graphic);
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic)
{
  if (!Graphic || Graphic->Empty() || R.IsEmpty()) return;
  QPainter& p = Painter();
  // An earlier shape may have left a raster operation from its pen mode in the painter; pictures
  // are drawn without it.
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  Graphic->Draw(p, R);
}

void TCanvas::DrawImage(const TRect& Dest, const QImage& Image, const QRect& SourceRect, bool Smooth)
{
  if (Dest.IsEmpty() || Image.isNull()) return;
  QPainter& p = Painter();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
  p.drawImage(Dest.ToQRect(), Image, SourceRect);
  // The hint is switched off again so that pictures drawn later are not smoothed by accident.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect)
{
  // A null source fails this cast as well and so raises the same exception as a canvas of another
  // kind.
  auto* bitmapCanvas = dynamic_cast<TBitmapCanvas*>(Source);
  if (!bitmapCanvas) throw EInvalidOperation(QStringLiteral("CopyRect needs a bitmap canvas as source"));
  const QImage image = bitmapCanvas->Bitmap()->Image();
  DrawImage(Dest, image, SourceRect.ToQRect(), false);
}

TColor TCanvas::Pixels(int, int)
{
  return clNone;
}

void TCanvas::SetPixels(int X, int Y, TColor Color)
{
  QPainter& p = Painter();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Filling a square of one pixel keeps pen width, style and caps out of it.
  p.fillRect(QRect(X, Y, 1, 1), ColorToQColor(Color));
}

// ---- text

namespace {

// The em size of a font height that is not a cell height: -Height, and the
// platform's default for height 0.
bool PlainEmPixels(int Height, double& EmPixels)
{
  // A positive height leaves EmPixels as it was, so callers may use it only after true. A height
  // of -13 gives 13.
  if (Height > 0) return false;
  EmPixels = Height < 0 ? -Height : 16;
  return true;
}

}  // namespace

TCanvas::TFontRun TCanvas::ResolveFont() const
{
  TFontRun run;
  const bool bold = FFont->HasStyle(fsBold), italic = FFont->HasStyle(fsItalic);
  const int height = FFont->Height();
  double em = 0;
  // The font is measured at an em of 100 and scaled in proportion: with an ascent of 93 and a
  // descent of 23 the cell is 116, so a height of 29 gives 29 * 100 / 116 = 25. If that font is
  // invalid or its cell is not positive, the height is taken as the em size.
  if (!PlainEmPixels(height, em)) {
    // A positive height is the cell height: find the em size that gives it.
    const QRawFont unit = RawFontFor(FFont->Name(), bold, italic, 100);
    const double cell = unit.isValid() ? unit.ascent() + unit.descent() : 100;
    em = height * 100.0 / (cell > 0 ? cell : 100);
  }
  run.EmPixels = em;
  run.Raw = RawFontFor(FFont->Name(), bold, italic, em);
  if (run.Raw.isValid()) {
    run.Ascent = int(RoundHalfEven(run.Raw.ascent()));
    run.Descent = int(RoundHalfEven(run.Raw.descent()));
  } else {
    // Without a usable font the em is split 80 to 20, so that text still has a height: 16 gives 13
    // and 3.
    run.Ascent = int(RoundHalfEven(em * 0.8));
    run.Descent = int(RoundHalfEven(em * 0.2));
  }
  return run;
}

namespace {

// Rounded advances of the characters below U+0100 of one font and size,
// filled as they are met. Each character maps to its glyph through the
// character map alone, so its advance does not depend on its neighbours.
struct TLatinAdvances {
  QString Name;
  bool Bold = false, Italic = false;
  double EmPixels = 0;
  // Indexed by character code; -1 marks one not measured yet, as 0 is a valid advance.
  std::array<int, 256> Advance;
};

// Per thread, as the raw fonts are.
thread_local std::vector<std::unique_ptr<TLatinAdvances>> KnownLatinAdvances;
// Points into an entry owned by KnownLatinAdvances. The entries are held by pointer, so they stay
// in place when the vector grows.
thread_local TLatinAdvances* LastLatinAdvances = nullptr;

// The advances of a font and size met before, the last one asked for first;
// nullptr for one not met.
TLatinAdvances* FindLatinAdvances(const QString& Name, bool Bold, bool Italic, double EmPixels)
{
  const auto same = [&](const TLatinAdvances* a) {
    return a->EmPixels == EmPixels && a->Bold == Bold && a->Italic == Italic && a->Name == Name;
  };
  // A reference, so that a hit further down also becomes the entry tried first next time.
  TLatinAdvances*& last = LastLatinAdvances;
  if (last && same(last)) return last;
  for (const auto& a : KnownLatinAdvances)
    if (same(a.get())) return last = a.get();
  return nullptr;
}

TLatinAdvances& LatinAdvancesFor(const QString& Name, bool Bold, bool Italic, double EmPixels)
{
  if (TLatinAdvances* found = FindLatinAdvances(Name, Bold, Italic, EmPixels)) return *found;
  auto& known = KnownLatinAdvances;
  TLatinAdvances*& last = LastLatinAdvances;
  // At 64 fonts and sizes the whole store is dropped, which keeps it bounded. That also frees the
  // entry `last` points to; nothing reads it before the end of this function sets it anew.
  // References returned earlier end here, so callers must not keep them across another call.
  if (known.size() >= 64) known.clear();
  auto entry = std::make_unique<TLatinAdvances>();
  entry->Name = Name;
  entry->Bold = Bold;
  entry->Italic = Italic;
  entry->EmPixels = EmPixels;
  entry->Advance.fill(-1);
  known.push_back(std::move(entry));
  return *(last = known.back().get());
}

}  // namespace

namespace {

// The raw font of a fallback face at the size of the canvas font.
QRawFont FaceFont(const TFontFallback& Fallback, int Face, const QRawFont& Own, double EmPixels)
{
  // Face 0 is the canvas font itself, which the caller has resolved already.
  return Face == 0 ? Own : RawFontForFace(Fallback.Face(Face), EmPixels);
}

// Design advances, rounded, of the characters of one run into Advances.
void RunAdvances(const QRawFont& Font, const QString& Text, const TFontFaceRun& Run,
                 std::vector<int>& Advances)
{
  const QList<quint32> glyphs = Font.glyphIndexesForString(Text.mid(Run.Start, Run.Length));
  const QList<QPointF> design = Font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
  int glyphIndex = 0;
  for (qsizetype i = Run.Start; i < Run.Start + Run.Length; ++i) {
    // A surrogate pair is two units of the text but one glyph. Its advance goes to the first unit
    // and the second keeps the 0 it came with: a letter, a pair and a letter fill entries 0, 1 and
    // 3 from three glyphs.
    if (Text.at(i).isLowSurrogate() && i > 0 && Text.at(i - 1).isHighSurrogate()) continue;
    if (glyphIndex < design.size()) Advances[size_t(i)] = int(RoundHalfEven(design[glyphIndex].x()));
    ++glyphIndex;
  }
}

}  // namespace

std::vector<int> TCanvas::CharAdvances(const QString& Text)
{
  // One entry for each UTF-16 unit, so callers can index it by text position; all 0 when no raw
  // font can be had.
  std::vector<int> advances(Text.size(), 0);
  if (Text.isEmpty()) return advances;
  const bool bold = FFont->HasStyle(fsBold), italic = FFont->HasStyle(fsItalic);
  const bool latin = std::all_of(Text.cbegin(), Text.cend(), [](QChar c) { return c.unicode() < 256; });
  // Characters all measured before in this font and size need neither its
  // raw font nor its fallback chain (the advances were kept only for a
  // valid raw font).
  if (double em = 0; latin && PlainEmPixels(FFont->Height(), em)) {
    if (const TLatinAdvances* cache = FindLatinAdvances(FFont->Name(), bold, italic, em)) {
      qsizetype i = 0;
      for (; i < Text.size(); ++i) {
        const int advance = cache->Advance[Text.at(i).unicode()];
        // One unmeasured character sends the whole text down the full path, which writes every
        // entry again, so the part filled here does no harm.
        if (advance < 0) break;
        advances[size_t(i)] = advance;
      }
      if (i == Text.size()) return advances;
    }
  }
  const TFontRun font = ResolveFont();
  if (!font.Raw.isValid()) return advances;
  // Characters the font lacks are measured in the faces that draw them.
  const TFontFallback& fallback = TFontFallback::For(FFont->Name(), bold, italic);
  if (latin) {
    // Keyed by the resolved em size. Fonts with a positive height share these entries too, though
    // they cannot use the short way above, as their em size needs the raw font.
    TLatinAdvances& cache = LatinAdvancesFor(FFont->Name(), bold, italic, font.EmPixels);
    for (qsizetype i = 0; i < Text.size(); ++i) {
      // A reference into the cache: the assignment below stores the new advance there, and a
      // character repeated in the text is measured once.
      int& advance = cache.Advance[Text.at(i).unicode()];
      if (advance < 0) {
        const int face = fallback.FaceOf(Text.at(i).unicode());
        RunAdvances(FaceFont(fallback, face, font.Raw, font.EmPixels), Text, {i, 1, face}, advances);
        advance = advances[size_t(i)];
      }
      advances[size_t(i)] = advance;
    }
    return advances;
  }
  for (const TFontFaceRun& run : fallback.Runs(Text))
    RunAdvances(FaceFont(fallback, run.Face, font.Raw, font.EmPixels), Text, run, advances);
  return advances;
}

std::vector<int> TCanvas::TextExtents(const QString& Text)
{
  std::vector<int> extents = CharAdvances(Text);
  int sum = 0;
  // Running totals, so entry i is the right edge of character i: advances 5, 7 and 3 become 5, 12
  // and 15.
  for (int& e : extents)
    e = (sum += e);
  return extents;
}

int TCanvas::TextWidth(const QString& Text)
{
  int sum = 0;
  for (int advance : CharAdvances(Text))
    sum += advance;
  return sum;
}

int TCanvas::TextHeight(const QString&)
{
  // The height belongs to the font; the text plays no part, so an empty one has the same height.
  const TFontRun font = ResolveFont();
  return font.Ascent + font.Descent;
}

TSize TCanvas::TextExtent(const QString& Text)
{
  return {TextWidth(Text), TextHeight(Text)};
}

TTextMetric TCanvas::TextMetrics()
{
  const TFontRun font = ResolveFont();
  TTextMetric tm;
  tm.Ascent = font.Ascent;
  tm.Descent = font.Descent;
  tm.Height = font.Ascent + font.Descent;
  // The part of the cell beyond the em size: ascent 15 and descent 4 at an em of 16 leave 3.
  tm.InternalLeading = std::max(0, tm.Height - int(RoundHalfEven(font.EmPixels)));
  if (font.Raw.isValid()) {
    tm.ExternalLeading = std::max(0, int(RoundHalfEven(font.Raw.leading())));
    tm.AveCharWidth = int(RoundHalfEven(font.Raw.averageCharWidth()));
    tm.MaxCharWidth = int(RoundHalfEven(font.Raw.maxCharWidth()));
  }
  return tm;
}

namespace {

// Each stretch of Text of one direction and one face of the chain, shaped:
// Piece(face, start, end, right to left, glyphs, units of the em), the
// stretches in visual order.
template <typename F>
void ForEachShapedPiece(const QString& Text, bool RightToLeft, const TFontFallback& Fallback, F&& Piece)
{
  for (const TShapingPiece& piece : vlxShapingPieces(Text, RightToLeft, Fallback)) {
    TTextShaper* shaper = TTextShaper::ForFace(Fallback.Face(piece.Face));
    // A face without a shaper is passed over, so its piece adds no width and no glyphs.
    if (!shaper) continue;
    Piece(piece.Face, piece.Start, piece.Start + piece.Length, piece.Rtl,
          shaper->Shape(Text, piece.Start, piece.Length, piece.Rtl), shaper->UnitsPerEm());
  }
}

}  // namespace

std::vector<int> TCanvas::ShapedAdvances(const QString& Text, bool RightToLeft, double EmPixels)
{
  std::vector<double> exact(size_t(Text.size()), 0);
  const TFontFallback& fallback =
      TFontFallback::For(FFont->Name(), FFont->HasStyle(fsBold), FFont->HasStyle(fsItalic));
  ForEachShapedPiece(Text, RightToLeft, fallback,
                     [&](int, int, int, bool, const std::vector<TShapedGlyph>& Glyphs, int UnitsPerEm) {
                       // A cluster's glyphs are summed on the character the cluster names; other
                       // characters of a ligature keep 0.
                       for (const TShapedGlyph& g : Glyphs)
                         if (g.Cluster < exact.size()) exact[g.Cluster] += g.Advance * EmPixels / UnitsPerEm;
                     });
  // Rounded so that every partial sum is the rounded exact one.
  std::vector<int> advances(exact.size());
  // Advances of 3.4, 3.4 and 3.4 reach 3.4, 6.8 and 10.2, rounded 3, 7 and 10, so the result is 3,
  // 4 and 3. Rounding each alone would give 9 in total and let the error grow with the text.
  double sum = 0;
  int placed = 0;
  for (size_t i = 0; i < exact.size(); ++i) {
    sum += exact[i];
    const int at = int(std::lround(sum));
    advances[i] = at - placed;
    placed = at;
  }
  return advances;
}

void TCanvas::DrawTextRun(int X, int Y, const QString& Text, const std::vector<int>& Advances,
                          bool RightToLeft, bool Shaped)
{
  if (Text.isEmpty()) return;
  const TFontRun font = ResolveFont();
  QPainter& p = Painter();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const std::vector<int> own = CharAdvances(Text);
  std::vector<int> used(Text.size());
  int width = 0;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    // The caller's advances win as far as they go; the font's own fill in the rest, so an empty
    // list means natural spacing.
    used[i] = size_t(i) < Advances.size() ? Advances[i] : own[i];
    width += used[i];
  }
  // The rectangle reported uses the widths asked for, before joined letters change them below. Its
  // height rounds the exact sum up: 14.3 + 3.9 gives 19, where Ascent + Descent is 18.
  TextDrawn(Text, TRect{X, Y, X + width,
                        Y + (font.Raw.isValid() ? int(std::ceil(font.Raw.ascent() + font.Raw.descent()))
                                                : TextHeight(Text))});

  const bool shaped = Shaped && (RightToLeft || vlxNeedsShaping(Text));
  if (shaped && font.Raw.isValid() && vlxIsCursive(Text)) {
    // Joined letters take their shaped widths; a right-to-left run keeps
    // its right end where the advances put it.
    used = ShapedAdvances(Text, RightToLeft, font.EmPixels);
    int natural = 0;
    for (int advance : used)
      natural += advance;
    // With 50 pixels asked for and 44 needed, X moves right by 6 and the right end stays. Rotated
    // text is left alone, because its line does not run along X.
    if (RightToLeft && FFont->Orientation() == 0) X += width - natural;
    width = natural;
  }
  // When this returns true the glyphs are not painted here, but underline and strike-out still
  // are.
  const bool kept = DrawTextAsText(X, Y, Text, used, shaped && RightToLeft);
  p.save();
  p.translate(X, Y);
  // Orientation is in tenths of a degree counter-clockwise, while QPainter turns clockwise: 900
  // becomes -90. From the translation on, the text starts at 0, 0.
  if (FFont->Orientation() != 0) p.rotate(-FFont->Orientation() / 10.0);
  if (font.Raw.isValid() && !kept) {
    p.setPen(ColorToQColor(FFont->Color()));
    if (shaped) {
      DrawShapedRun(Text, RightToLeft, used, font.EmPixels, font.Ascent, p);
    } else {
      // One glyph run per face: characters the font lacks come from the
      // faces the fallback chain gives them, placed as they were measured.
      std::vector<int> left(Text.size());
      int x = 0;
      for (qsizetype i = 0; i < Text.size(); ++i) {
        left[size_t(i)] = x;
        x += used[size_t(i)];
      }
      const TFontFallback& fallback =
          TFontFallback::For(FFont->Name(), FFont->HasStyle(fsBold), FFont->HasStyle(fsItalic));
      for (const TFontFaceRun& face : fallback.Runs(Text)) {
        const QRawFont raw = FaceFont(fallback, face.Face, font.Raw, font.EmPixels);
        QList<quint32> glyphs = raw.glyphIndexesForString(Text.mid(face.Start, face.Length));
        QList<QPointF> positions;
        for (qsizetype i = face.Start; i < face.Start + face.Length && positions.size() < glyphs.size();
             ++i) {
          const bool trailing = Text.at(i).isLowSurrogate() && i > 0 && Text.at(i - 1).isHighSurrogate();
          // All faces share the canvas font's baseline, so a fallback face with another ascent
          // still lines up.
          if (!trailing) positions.append(QPointF(left[size_t(i)], font.Ascent));
        }
        // A glyph run needs as many positions as glyphs, so surplus glyphs are cut off.
        glyphs.resize(positions.size());
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p.drawGlyphRun(QPointF(0, 0), run);
      }
    }
  }
  // Underline and strike-out lines from the font's own metrics.
  const qreal thickness = font.Raw.isValid() ? std::max<qreal>(1, std::round(font.Raw.lineThickness())) : 1;
  // Underline position is counted down from the baseline: an ascent of 15 and a position of 2 put
  // the line's top at 17.
  if (FFont->HasStyle(fsUnderline)) {
    const qreal position = font.Raw.isValid() ? std::round(font.Raw.underlinePosition()) : 1;
    p.fillRect(QRectF(0, font.Ascent + position, width, thickness), ColorToQColor(FFont->Color()));
  }
  // The strike-out has no metric of its own here and sits at 0.7 of the ascent: 14 pixels down for
  // an ascent of 20.
  if (FFont->HasStyle(fsStrikeOut))
    p.fillRect(QRectF(0, std::round(font.Ascent * 0.7), width, thickness), ColorToQColor(FFont->Color()));
  p.restore();
}

void TCanvas::DrawShapedRun(const QString& Text, bool RightToLeft, const std::vector<int>& Used,
                            double EmPixels, int Ascent, QPainter& Painter)
{
  // Each character's span as the advances lay the text out in visual order.
  std::vector<int> left(size_t(Text.size()), 0);
  int x = 0;
  // Used is indexed by text position but added up in visual order, so in right-to-left text a
  // later character can get a smaller left edge.
  for (int i : vlxVisualOrder(Text, RightToLeft)) {
    left[size_t(i)] = x;
    x += Used[size_t(i)];
  }
  const TFontFallback& fallback =
      TFontFallback::For(FFont->Name(), FFont->HasStyle(fsBold), FFont->HasStyle(fsItalic));
  ForEachShapedPiece(
      Text, RightToLeft, fallback,
      [&](int Face, int Start, int End, bool Rtl, const std::vector<TShapedGlyph>& Shaped, int UnitsPerEm) {
        const double unit = EmPixels / UnitsPerEm;
        int spanLeft = INT_MAX, spanRight = INT_MIN;
        for (int i = Start; i < End; ++i) {
          spanLeft = std::min(spanLeft, left[size_t(i)]);
          spanRight = std::max(spanRight, left[size_t(i)] + Used[size_t(i)]);
        }
        std::vector<std::uint32_t> clusters;
        for (const TShapedGlyph& g : Shaped)
          clusters.push_back(g.Cluster);
        // Right-to-left glyphs can come with falling clusters; the search for the next cluster
        // needs them in rising order.
        std::sort(clusters.begin(), clusters.end());
        // The left end of a cluster's characters (up to the next cluster).
        const auto clusterLeft = [&](std::uint32_t Cluster) {
          // A cluster reaches to the next larger one or to the piece's end: with clusters 0, 0 and
          // 2 in a piece ending at 4, cluster 0 holds characters 0 and 1, and cluster 2 holds 2
          // and 3.
          const auto next = std::upper_bound(clusters.begin(), clusters.end(), Cluster);
          const int last = next == clusters.end() ? End : int(*next);
          int l = INT_MAX;
          for (int i = int(Cluster); i < last; ++i)
            l = std::min(l, left[size_t(i)]);
          return l == INT_MAX ? spanLeft : l;
        };
        // Joined letters go one after another at their own advances, from the
        // edge the run starts at; other clusters each where the advances put
        // their characters.
        const bool cursive = vlxIsCursive(QStringView(Text).mid(Start, End - Start));
        double natural = 0;
        for (const TShapedGlyph& g : Shaped)
          natural += g.Advance * unit;
        // A right-to-left piece is set flush with the right of its span: for a span of 10 to 60
        // and a natural width of 46 the pen starts at 14.
        double pen = Rtl ? spanRight - natural : spanLeft;
        std::uint32_t last = UINT32_MAX;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        for (const TShapedGlyph& g : Shaped) {
          // Only a cluster's first glyph is placed anew; the following ones, such as marks, go on
          // from the pen. The start value of `last` makes the first glyph count as a new cluster.
          if (!cursive && g.Cluster != last) pen = clusterLeft(g.Cluster);
          last = g.Cluster;
          glyphs.append(g.Glyph);
          // Font offsets grow upwards and painter coordinates downwards, so YOffset is subtracted.
          positions.append(QPointF(pen + g.XOffset * unit, Ascent - g.YOffset * unit));
          pen += g.Advance * unit;
        }
        QGlyphRun run;
        run.setRawFont(RawFontForFace(fallback.Face(Face), EmPixels));
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        Painter.drawGlyphRun(QPointF(0, 0), run);
      });
}

void TCanvas::TextOut(int X, int Y, const QString& Text)
{
  // The background is an upright rectangle, so it is left out for rotated text.
  if (BackgroundOpaque() && FBrush->Color() != clNone && FFont->Orientation() == 0) {
    QPainter& p = Painter();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(QRect(X, Y, TextWidth(Text), TextHeight(Text)), ColorToQColor(FBrush->Color()));
  }
  DrawTextRun(X, Y, Text, {}, false, true);
  // The pen moves by the measured width, not by the width shaping may have given joined letters.
  FPenPos = {X + TextWidth(Text), Y};
}

void TCanvas::TextRect(const TRect& R, int X, int Y, const QString& Text)
{
  // The background fills all of R, not just the area behind the text.
  TextOutAdvances(X, Y, Text, {}, &R, BackgroundOpaque());
}

void TCanvas::TextOutAdvances(int X, int Y, const QString& Text, const std::vector<int>& Advances,
                              const TRect* Clip, bool Opaque)
{
  DrawClippedTextRun(X, Y, Text, Advances, false, false, Clip, Opaque);
}

void TCanvas::TextOutRun(int X, int Y, const QString& Text, bool RightToLeft,
                         const std::vector<int>& Advances, const TRect* Clip, bool Opaque)
{
  DrawClippedTextRun(X, Y, Text, Advances, RightToLeft, true, Clip, Opaque);
}

void TCanvas::DrawClippedTextRun(int X, int Y, const QString& Text, const std::vector<int>& Advances,
                                 bool RightToLeft, bool Shaped, const TRect* Clip, bool Opaque)
{
  // Opaque has an effect only together with Clip, which is the area to fill. The clip is narrowed
  // within the one in force, so the fill cannot reach beyond an outer clip, and RestoreState
  // brings that one back.
  if (Clip) {
    SaveState();
    IntersectClipRect(*Clip);
    if (Opaque && FBrush->Color() != clNone) {
      QPainter& p = Painter();
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.fillRect(Clip->ToQRect(), ColorToQColor(FBrush->Color()));
    }
  }
  DrawTextRun(X, Y, Text, Advances, RightToLeft, Shaped);
  if (Clip) RestoreState();
}

}  // namespace velmora
