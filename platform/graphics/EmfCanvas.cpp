#include "platform/graphics/EmfCanvas.h"

#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/graphics/Colors.h"
#include "platform/graphics/MetafileWriter.h"
#include "platform/graphics/Pictures.h"
#include "platform/graphics/ScreenMetrics.h"

namespace velmora {

namespace {

// Stock objects of the format.
constexpr std::uint32_t NullBrush = 0x80000005;
constexpr std::uint32_t BlackPen = 0x80000007;
constexpr std::uint32_t NullPen = 0x80000008;
constexpr std::uint32_t SystemFont = 0x8000000D;
// Objects kept at most before they are all deleted and created anew as
// needed (the header counts handles in 16 bits).
constexpr int MaxObjects = 4096;

std::uint32_t ColorRef(const QColor& Color)
{
  return std::uint32_t(Color.red()) | std::uint32_t(Color.green()) << 8 | std::uint32_t(Color.blue()) << 16;
}

int PenStyle(const QPen& Pen)
{
  switch (Pen.style()) {
    case Qt::DashLine:
      return 1;
    case Qt::DotLine:
      return 2;
    case Qt::DashDotLine:
      return 3;
    case Qt::DashDotDotLine:
      return 4;
    case Qt::CustomDashLine: {
      // The canvas's one-pixel styles come as dash patterns.
      const QList<qreal> dashes = Pen.dashPattern();
      if (dashes.size() == 2 && dashes[0] == dashes[1]) return 2;
      if (dashes.size() == 4) return 3;
      if (dashes.size() == 6) return 4;
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace

// Turns painter calls into records. Coordinates are mapped through the
// painter's whole transform here, so the records are in picture units.
class TEmfPaintEngine : public QPaintEngine {
 public:
  TEmfPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

  bool begin(QPaintDevice*) override
  {
    if (!FStarted) {
      // Text cells are transparent and placed by their top left corner.
      Set(EMR_SETBKMODE, 1);
      Set(EMR_SETTEXTALIGN, 0);
      FStarted = true;
    }
    return true;
  }
  bool end() override
  {
    SetClip(std::nullopt);
    return true;
  }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState&) override {}

  void drawRects(const QRectF* Rects, int Count) override
  {
    const QTransform t = Transform();
    Prepare(true, true);
    for (int i = 0; i < Count; ++i) {
      if (t.isRotating()) {
        Polygon(t.map(QPolygonF(Rects[i])), EMR_POLYGON);
        continue;
      }
      // A rectangle record covers its left and top edges but not its right
      // and bottom ones; the painter covers them with an outline.
      const QRect r = t.mapRect(Rects[i]).toRect();
      TEmfFields f;
      for (int v : {r.left(), r.top(), r.left() + r.width() + 1, r.top() + r.height() + 1})
        f.I32(v);
      FRecords.Add(EMR_RECTANGLE, f.Bytes);
    }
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
    if (painter()->pen().style() == Qt::NoPen) return;
    const QTransform t = Transform();
    Prepare(true, false);
    for (int i = 0; i < Count; ++i) {
      const QPoint a = t.map(Lines[i].p1()).toPoint(), b = t.map(Lines[i].p2()).toPoint();
      TEmfFields from, to;
      from.I32(a.x());
      from.I32(a.y());
      to.I32(b.x());
      to.I32(b.y());
      FRecords.Add(EMR_MOVETOEX, from.Bytes);
      FRecords.Add(EMR_LINETO, to.Bytes);
    }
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
    const QPolygonF polygon = Transform().map(QPolygonF(QList<QPointF>(Points, Points + Count)));
    if (Mode == PolylineMode) {
      if (painter()->pen().style() == Qt::NoPen) return;
      Prepare(true, false);
      Polygon(polygon, EMR_POLYLINE);
      return;
    }
    Prepare(true, true);
    FillMode(Mode == WindingMode ? 2 : 1);
    Polygon(polygon, EMR_POLYGON);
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
    const QTransform t = Transform();
    if (painter()->brush().style() != Qt::NoBrush) {
      Prepare(false, true);
      FillMode(Path.fillRule() == Qt::WindingFill ? 2 : 1);
      // One poly-polygon record fills all its polygons together under the
      // fill mode, so the subpaths go in as they are (the holes of glyphs
      // included); grouping overlapping subpaths first costs time
      // quadratic in their number, as in a long text drawn as a path.
      PolyPolygon(Path, t, EMR_POLYPOLYGON);
    }
    if (painter()->pen().style() != Qt::NoPen) {
      Prepare(true, false);
      PolyPolygon(Path, t, EMR_POLYPOLYLINE);
    }
  }
  void drawPixmap(const QRectF& R, const QPixmap& Pixmap, const QRectF& Source) override
  {
    drawImage(R, Pixmap.toImage(), Source, Qt::AutoColor);
  }
  void drawImage(const QRectF& R, const QImage& Image, const QRectF& Source,
                 Qt::ImageConversionFlags) override
  {
    const QRect dest = Transform().mapRect(R).toRect();
    const QRect source = Source.toRect().intersected(Image.rect());
    if (dest.isEmpty() || source.isEmpty()) return;
    // The format has no transparency: transparent pixels show white.
    QImage part(source.size(), QImage::Format_RGB32);
    part.fill(Qt::white);
    {
      QPainter p(&part);
      p.drawImage(QPoint(0, 0), Image, source);
    }
    Prepare(false, false);
    FRecords.Add(EMR_STRETCHDIBITS, vlxStretchDIBitsFields(dest, part));
  }

  // A text run with its advances; Clip (picture units) clips it. A
  // right-to-left run keeps its logical order and the reading flag.
  void Text(int X, int Y, const QString& Text, const std::vector<int>& Advances, const TFont& Font,
            const std::optional<TRect>& Clip, bool RightToLeft)
  {
    if (Text.isEmpty()) return;
    Prepare(false, false);
    TEmfFields font;
    font.I32(Font.Height() != 0 ? Font.Height() : -16);
    font.I32(0);
    font.I32(Font.Orientation());  // escapement and orientation
    font.I32(Font.Orientation());
    font.I32(Font.HasStyle(fsBold) ? 700 : 400);
    font.U8(Font.HasStyle(fsItalic) ? 1 : 0);
    font.U8(0);  // underline and strike-out are drawn as lines
    font.U8(0);
    font.U8(1);  // DEFAULT_CHARSET
    font.U8(0);
    font.U8(0);
    font.U8(0);
    font.U8(0);
    const QString face = Font.Name().left(31);
    for (int i = 0; i < 32; ++i)
      font.U16(i < face.size() ? face.at(i).unicode() : 0);
    Select(FFont, EMR_EXTCREATEFONTINDIRECTW, font.Bytes);
    const std::uint32_t color = ColorRef(ColorToQColor(Font.Color()));
    if (FTextColor != color) {
      Set(EMR_SETTEXTCOLOR, color);
      FTextColor = color;
    }

    const QPoint at = Transform().map(QPoint(X, Y));
    const int count = int(Text.size());
    int width = 0;
    for (int i = 0; i < count; ++i)
      width += size_t(i) < Advances.size() ? Advances[size_t(i)] : 0;
    const QRect cell(at.x(), at.y(), std::max(1, width), std::max(1, std::abs(Font.Height())));
    const QRect clip = Clip ? Clip->ToQRect() : cell;
    const int stringOffset = 76;
    const int stringBytes = (count * 2 + 3) & ~3;
    TEmfFields f;
    f.Rect(Clip ? clip.intersected(cell) : cell);  // bounds
    f.U32(Advanced ? 2 : 1);                       // GM_ADVANCED or GM_COMPATIBLE
    f.Float(0);
    f.Float(0);
    f.I32(at.x());  // reference point
    f.I32(at.y());
    f.U32(std::uint32_t(count));
    f.U32(std::uint32_t(stringOffset));
    f.U32((Clip ? 0x4 : 0) | (RightToLeft ? 0x80 : 0));  // ETO_CLIPPED, ETO_RTLREADING
    for (int v : {clip.left(), clip.top(), clip.left() + clip.width(), clip.top() + clip.height()})
      f.I32(v);
    f.U32(std::uint32_t(stringOffset + stringBytes));
    for (QChar c : Text)
      f.U16(c.unicode());
    if (count % 2) f.U16(0);
    for (int i = 0; i < count; ++i)
      f.I32(size_t(i) < Advances.size() ? Advances[size_t(i)] : 0);
    FRecords.Add(EMR_EXTTEXTOUTW, f.Bytes);
  }

  QPoint Origin;
  bool Advanced = false;  // the records are under a world transform
  TEmfRecords FRecords;
  int FNextHandle = 1;

 private:
  QTransform Transform() const { return painter()->combinedTransform(); }

  void Set(std::uint32_t Type, std::uint32_t Value)
  {
    TEmfFields f;
    f.U32(Value);
    FRecords.Add(Type, f.Bytes);
  }

  void FillMode(std::uint32_t Mode)
  {
    if (FFillMode == Mode) return;
    Set(EMR_SETPOLYFILLMODE, Mode);
    FFillMode = Mode;
  }

  // The painter's clip, pen and brush (or none of them) made current.
  void Prepare(bool WithPen, bool WithBrush)
  {
    QPainter* p = painter();
    std::optional<QRect> clip;
    if (p->hasClipping()) clip = Transform().mapRect(p->clipBoundingRect()).toAlignedRect();
    SetClip(clip);
    const QPen pen = p->pen();
    if (!WithPen || pen.style() == Qt::NoPen) {
      SelectStock(FPen, NullPen);
    } else {
      const QTransform t = Transform();
      const double scale = std::sqrt(std::abs(t.determinant()));
      TEmfFields f;
      f.U32(std::uint32_t(PenStyle(pen)));
      f.I32(pen.isCosmetic() ? std::max(1, pen.width())
                             : std::max(1, int(std::lround(pen.widthF() * scale))));
      f.I32(0);
      f.U32(ColorRef(pen.color()));
      Select(FPen, EMR_CREATEPEN, f.Bytes);
    }
    const QBrush brush = p->brush();
    if (!WithBrush || brush.style() == Qt::NoBrush) {
      SelectStock(FBrush, NullBrush);
    } else {
      TEmfFields f;
      int hatch = -1;
      switch (brush.style()) {
        case Qt::HorPattern:
          hatch = 0;
          break;
        case Qt::VerPattern:
          hatch = 1;
          break;
        case Qt::FDiagPattern:
          hatch = 2;
          break;
        case Qt::BDiagPattern:
          hatch = 3;
          break;
        case Qt::CrossPattern:
          hatch = 4;
          break;
        case Qt::DiagCrossPattern:
          hatch = 5;
          break;
        default:
          break;
      }
      QColor color = brush.color();
      if (brush.gradient() && !brush.gradient()->stops().isEmpty())
        color = brush.gradient()->stops().constFirst().second;
      f.U32(hatch < 0 ? 0 : 2);  // BS_SOLID or BS_HATCHED
      f.U32(ColorRef(color));
      f.U32(std::uint32_t(std::max(0, hatch)));
      Select(FBrush, EMR_CREATEBRUSHINDIRECT, f.Bytes);
    }
  }

  // The clip region of the records: nothing, or one rectangle inside a
  // saved state that restoring drops again.
  void SetClip(const std::optional<QRect>& Clip)
  {
    if (Clip == FClip) return;
    if (FClip) {
      TEmfFields f;
      f.I32(-1);
      FRecords.Add(EMR_RESTOREDC, f.Bytes);
      // Restoring selects again what was selected when the state was saved.
      FPen = FBrush = FFont = 0;
      FTextColor = 0xFFFFFFFF;
      FFillMode = 0;
    }
    FClip = Clip;
    if (!Clip) return;
    FRecords.Add(EMR_SAVEDC, QByteArray());
    TEmfFields f;
    for (int v : {Clip->left(), Clip->top(), Clip->left() + Clip->width(), Clip->top() + Clip->height()})
      f.I32(v);
    FRecords.Add(EMR_INTERSECTCLIPRECT, f.Bytes);
  }

  void SelectStock(std::uint32_t& Current, std::uint32_t Stock)
  {
    if (Current == Stock) return;
    TEmfFields f;
    f.U32(Stock);
    FRecords.Add(EMR_SELECTOBJECT, f.Bytes);
    Current = Stock;
  }

  // Creates the object of Fields once and selects it.
  void Select(std::uint32_t& Current, std::uint32_t CreateType, const QByteArray& Fields)
  {
    const QByteArray key = QByteArray::number(CreateType) + ':' + Fields;
    auto found = FObjects.constFind(key);
    if (found == FObjects.constEnd()) {
      if (FObjects.size() >= MaxObjects) DropObjects();
      TEmfFields f;
      f.U32(std::uint32_t(FNextHandle));
      FRecords.Add(CreateType, f.Bytes + Fields);
      found = FObjects.insert(key, std::uint32_t(FNextHandle++));
    }
    if (Current == *found) return;
    TEmfFields f;
    f.U32(*found);
    FRecords.Add(EMR_SELECTOBJECT, f.Bytes);
    Current = *found;
  }

  void DropObjects()
  {
    const std::optional<QRect> clip = FClip;
    SetClip(std::nullopt);
    SelectStock(FPen, BlackPen);
    SelectStock(FBrush, NullBrush);
    SelectStock(FFont, SystemFont);
    for (std::uint32_t handle : std::as_const(FObjects)) {
      TEmfFields f;
      f.U32(handle);
      FRecords.Add(EMR_DELETEOBJECT, f.Bytes);
    }
    FObjects.clear();
    FNextHandle = 1;
    SetClip(clip);
  }

  void Polygon(const QPolygonF& Points, std::uint32_t Type)
  {
    const QPolygon points = Points.toPolygon();
    TEmfFields f;
    f.Rect(points.boundingRect());
    f.U32(std::uint32_t(points.size()));
    for (const QPoint& point : points) {
      f.I32(point.x());
      f.I32(point.y());
    }
    FRecords.Add(Type, f.Bytes);
  }

  // The subpaths of Path, mapped by T, as one poly-polygon (or
  // poly-polyline) record. Each subpath is flattened on its own and its
  // points go straight into the record, so a path of many subpaths (a long
  // text) holds its points in memory about once; a subpath wholly outside
  // the painter's clip is left out, as the clip would hide it.
  void PolyPolygon(const QPainterPath& Path, const QTransform& T, std::uint32_t Type)
  {
    std::optional<QRectF> shown;
    if (painter()->hasClipping()) {
      const double pen = painter()->pen().widthF() * std::sqrt(std::abs(T.determinant()));
      const double margin = std::max(1.0, pen) + 1;
      shown = T.mapRect(painter()->clipBoundingRect()).adjusted(-margin, -margin, margin, margin);
    }
    std::vector<std::uint32_t> counts;
    QByteArray points;
    QRect bounds;
    QPainterPath subpath;
    const auto add = [&] {
      if (subpath.isEmpty() || (shown && !shown->intersects(T.mapRect(subpath.controlPointRect())))) return;
      for (const QPolygonF& polygon : subpath.toSubpathPolygons(T)) {
        if (polygon.size() < 2) continue;
        const QPolygon part = polygon.toPolygon();
        bounds |= part.boundingRect();
        counts.push_back(std::uint32_t(part.size()));
        TEmfFields f;
        f.Bytes.reserve(part.size() * 8);
        for (const QPoint& point : part) {
          f.I32(point.x());
          f.I32(point.y());
        }
        points += f.Bytes;
      }
    };
    for (int i = 0; i < Path.elementCount(); ++i) {
      const QPainterPath::Element e = Path.elementAt(i);
      if (e.isMoveTo()) {
        add();
        subpath.clear();
        subpath.moveTo(e);
      } else if (e.isLineTo()) {
        subpath.lineTo(e);
      } else if (e.isCurveTo() && i + 2 < Path.elementCount()) {
        subpath.cubicTo(e, Path.elementAt(i + 1), Path.elementAt(i + 2));
        i += 2;
      }
    }
    add();
    if (counts.empty()) return;
    TEmfFields f;
    f.Bytes.reserve(16 + 8 + qsizetype(counts.size()) * 4 + points.size());
    f.Rect(bounds);
    f.U32(std::uint32_t(counts.size()));
    f.U32(std::uint32_t(points.size() / 8));
    for (std::uint32_t count : counts)
      f.U32(count);
    f.Bytes += points;
    points.clear();
    FRecords.Add(Type, f.Bytes);
  }

  bool FStarted = false;
  std::optional<QRect> FClip;
  QHash<QByteArray, std::uint32_t> FObjects;
  std::uint32_t FPen = 0, FBrush = 0, FFont = 0;
  std::uint32_t FTextColor = 0xFFFFFFFF;
  std::uint32_t FFillMode = 0;
};

// ---- TEmfRecording

TEmfRecording::TEmfRecording(int Width, int Height)
    : FWidth(std::max(0, Width)), FHeight(std::max(0, Height)), FEngine(std::make_unique<TEmfPaintEngine>())
{
}

TEmfRecording::~TEmfRecording() = default;

void TEmfRecording::SetSize(int Width, int Height)
{
  FWidth = std::max(0, Width);
  FHeight = std::max(0, Height);
}

void TEmfRecording::SetOrigin(int X, int Y)
{
  FEngine->Origin = QPoint(X, Y);
}

void TEmfRecording::SetFineness(int Value)
{
  FFineness = std::max(1, Value);
  FEngine->Advanced = FFineness > 1;
}

int TEmfRecording::RecordCount() const
{
  return FEngine->FRecords.Count();
}

QByteArray TEmfRecording::SaveToData() const
{
  if (FWidth <= 0 || FHeight <= 0)
    throw EInvalidGraphicOperation(QStringLiteral("Cannot save an empty metafile"));
  // The window origin goes first, so that it moves every record after it.
  TEmfRecords records;
  if (!FEngine->Origin.isNull()) {
    TEmfFields origin;
    origin.I32(FEngine->Origin.x());
    origin.I32(FEngine->Origin.y());
    records.Add(EMR_SETWINDOWORGEX, origin.Bytes);
  }
  if (FFineness > 1) {
    // Records in finer units, mapped back by the world transform.
    TEmfFields mode;
    mode.U32(2);  // GM_ADVANCED
    records.Add(EMR_SETGRAPHICSMODE, mode.Bytes);
    TEmfFields transform;
    for (float v : {1.0f / FFineness, 0.0f, 0.0f, 1.0f / FFineness, 0.0f, 0.0f})
      transform.Float(v);
    records.Add(EMR_SETWORLDTRANSFORM, transform.Bytes);
  }
  records.Append(FEngine->FRecords);
  return records.File(FWidth, FHeight, FEngine->FNextHandle);
}

QPaintEngine* TEmfRecording::paintEngine() const
{
  return FEngine.get();
}

int TEmfRecording::metric(PaintDeviceMetric Metric) const
{
  return ScreenDeviceMetric(Metric, FWidth, FHeight);
}

// ---- TEmfCanvas

TEmfCanvas::TEmfCanvas(TEmfRecording* Recording) : FRecording(Recording) {}

TEmfCanvas::~TEmfCanvas()
{
  ReleaseHandle();
}

std::unique_ptr<QPainter> TEmfCanvas::CreateHandle()
{
  if (!FRecording) return nullptr;
  return std::make_unique<QPainter>(FRecording);
}

std::optional<TRect> TEmfCanvas::DeviceBounds()
{
  if (!FRecording) return std::nullopt;
  const int k = FRecording->Fineness();
  return TRect{0, 0, FRecording->Width() * k, FRecording->Height() * k};
}

bool TEmfCanvas::DrawTextAsText(int X, int Y, const QString& Text, const std::vector<int>& Advances,
                                bool RightToLeft)
{
  if (!FRecording) return false;
  std::optional<TRect> clip = VisibleBounds();
  const std::optional<TRect> device = DeviceBounds();
  // Only a clip of its own clips the text; the picture's edge does not.
  if (clip && device && *clip == *device) clip.reset();
  FRecording->FEngine->Text(X, Y, Text, Advances, *Font(), clip, RightToLeft);
  return true;
}

}  // namespace velmora
