// Drawing of the chart component: background, title, legend, then either
// the pie of the first active pie series (when no active series uses axes)
// or the axes with every active axis series over them. Vertical kinds map
// X to the bottom axis and Y to the left one; horizontal bars and Gantt
// bars the other way round. Bars start at zero (or on the bars stacked
// below them); side-by-side bar series share each slot.
//
// With View3D the chart gets depth: the plot is drawn on its front plane as
// when flat, and each series takes a row of the depth behind it (all
// side-by-side and stacked bars share one). Bars and shapes are boxes with
// shaded top and side faces, lines and areas ribbons, a pie a disc with a
// shaded rim; the walls frame the plot at the back, the side and the floor.
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/vlxUtils.h"
#include "objects/chart/vlxChartModel.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"

namespace velmora {

namespace {

constexpr TColor kGridColor = 0xD0D0D0;
constexpr TColor kWallPen = 0x808080;
constexpr TColor kSideWall = 0xF0F0F0;
constexpr TColor kFloor = 0xE4E4E4;

// A value range with "nice" steps for axis labels.
struct TAxisRange {
  double Min = 0;
  double Max = 1;
  double Step = 0.2;

  void Include(double Value)
  {
    if (!std::isfinite(Value)) return;
    if (Empty) {
      Min = Max = Value;
      Empty = false;
    } else {
      Min = std::min(Min, Value);
      Max = std::max(Max, Value);
    }
  }
  // Widens the range to whole steps (about five of them).
  void MakeNice()
  {
    if (Empty) {
      Min = 0;
      Max = 1;
    }
    if (Max - Min < 1e-12) {
      Max = Min + 1;
      if (Min > 0) Min = 0;
    }
    const double raw = (Max - Min) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    Step = (fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10) * magnitude;
    Min = std::floor(Min / Step + 1e-9) * Step;
    Max = std::ceil(Max / Step - 1e-9) * Step;
  }
  bool Empty = true;
};

QString ValueText(double Value)
{
  if (std::fabs(Value) < 1e-12) Value = 0;
  return FloatToStr(Value);
}

// The colour with each channel times Factor (0 .. 1): the shaded faces.
TColor Shade(TColor Color, double Factor)
{
  const TColor rgb = ColorToRGB(Color);
  auto channel = [&](int Shift) { return TColor(std::lround(((rgb >> Shift) & 0xFF) * Factor)) << Shift; };
  return channel(0) | channel(8) | channel(16);
}

constexpr double kTopShade = 0.65;
constexpr double kSideShade = 0.45;

// An angle in degrees as -180 .. 180 (345 is -15).
double SignedRadians(int Degrees)
{
  int d = Degrees % 360;
  if (d < 0) d += 360;
  if (d > 180) d -= 360;
  return d * M_PI / 180;
}

// Where a point at depth Z (0 the front plane, 1 the back) shows: the front
// plane as drawn flat, the back moved by (DX, DY) and shrunk toward the
// centre by Shrink. Flat charts have no depth.
class TChartProjection {
 public:
  TChartProjection() = default;
  // Depth Chart3DPercent per cent of Extent, its direction from the view;
  // none when the chart is not View3D or the depth shows as no offset.
  TChartProjection(const TCustomChart& Chart, int Extent)
  {
    if (!Chart.View3D()) return;
    const double depth = std::clamp(Chart.Chart3DPercent(), 0, 100) / 100.0 * Extent;
    TView3DOptions* view = Chart.View3DOptions();
    if (view->Orthogonal()) {
      FDX = depth * M_SQRT1_2;
      FDY = -depth * M_SQRT1_2;
    } else {
      const double rotation = SignedRadians(view->Rotation()), elevation = SignedRadians(view->Elevation());
      FDX = -depth * std::sin(rotation);
      FDY = depth * std::sin(elevation) * std::cos(rotation);
      FShrink = std::clamp(view->Perspective(), 0, 100) / 100.0 * std::clamp(Chart.Chart3DPercent(), 0, 100) /
                100.0;
    }
    // A depth that shows as less than a pixel draws flat.
    FOn = std::fabs(FDX) >= 1 || std::fabs(FDY) >= 1;
  }
  bool On() const { return FOn; }
  int DX() const { return vlxRound(FDX); }
  int DY() const { return vlxRound(FDY); }
  void SetCentre(double X, double Y)
  {
    FCX = X;
    FCY = Y;
  }
  TPoint Map(double X, double Y, double Z) const
  {
    if (!FOn || Z == 0) return {vlxRound(X), vlxRound(Y)};
    const double f = 1 - FShrink * Z;
    return {vlxRound(FCX + (X - FCX) * f + FDX * Z), vlxRound(FCY + (Y - FCY) * f + FDY * Z)};
  }
  TPoint Map(const TPoint& P, double Z) const { return Map(P.X, P.Y, Z); }
  // Faces further along the depth's direction are drawn first.
  double Order(double X, double Y) const { return X * FDX + Y * FDY; }

 private:
  bool FOn = false;
  double FDX = 0;
  double FDY = 0;
  double FShrink = 0;
  double FCX = 0;
  double FCY = 0;
};

// The part of the depth a series takes: from Z0 to Z1.
struct TDepthRow {
  double Z0 = 0;
  double Z1 = 0;
  double Middle() const { return (Z0 + Z1) / 2; }
};

// Where a bar series stands in its slot and where each of its bars starts
// and ends on the value axis.
struct TBarLayout {
  int Index = 0;
  int Count = 1;
  std::vector<std::pair<double, double>> Spans;
};

class TChartPainter {
 public:
  TChartPainter(TCustomChart& Chart, TCanvas& Canvas, const TRect& Rect) : C(Chart), Cv(Canvas), R(Rect) {}

  void Paint()
  {
    for (int i = 0; i < C.SeriesCount(); ++i) {
      TChartSeries* s = C.Series(i);
      if (!s->Active()) continue;
      (s->UsesAxes() ? FAxisSeries : FPieSeries).push_back(s);
    }
    if (C.Color() != clNone) Fill(R, C.Color());
    FArea = R;
    FArea.Left += 4;
    FArea.Top += 4;
    FArea.Right -= 4;
    FArea.Bottom -= 4;
    DrawTitle();
    DrawLegend();
    if (!FAxisSeries.empty())
      DrawAxisSeries();
    else if (!FPieSeries.empty())
      DrawPie(*FPieSeries.front());
  }

 private:
  void Fill(const TRect& Area, TColor Color)
  {
    Cv.Brush()->SetStyle(bsSolid);
    Cv.Brush()->SetColor(Color);
    Cv.FillRect(Area);
  }
  void SetPen(TColor Color, int Width = 1)
  {
    Cv.Pen()->SetStyle(psSolid);
    Cv.Pen()->SetColor(Color);
    Cv.Pen()->SetWidth(Width);
  }
  void Text(int X, int Y, const QString& S, TFont* Font)
  {
    Cv.Font()->Assign(Font);
    Cv.Brush()->SetStyle(bsClear);
    Cv.TextOut(X, Y, S);
  }
  int TextWidth(const QString& S, TFont* Font)
  {
    Cv.Font()->Assign(Font);
    return Cv.TextWidth(S);
  }
  int TextHeight(TFont* Font)
  {
    Cv.Font()->Assign(Font);
    return Cv.TextHeight(QStringLiteral("Wg"));
  }

  void DrawTitle()
  {
    TChartTitle* title = C.Title();
    if (!title->Visible()) return;
    const QStringList lines = title->Text()->Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
      const int w = TextWidth(line, title->Font());
      Text(FArea.Left + (FArea.Width() - w) / 2, FArea.Top, line, title->Font());
      FArea.Top += TextHeight(title->Font()) + 2;
    }
    if (!lines.isEmpty()) FArea.Top += 4;
  }

  // The legend's entries: the points of a drawn pie, else the series.
  void LegendEntries(QStringList& Texts, std::vector<TColor>& Colors)
  {
    if (FAxisSeries.empty() && !FPieSeries.empty()) {
      TChartSeries& pie = *FPieSeries.front();
      for (int i = 0; i < pie.Count(); ++i) {
        if (pie.Points()[size_t(i)].Null) continue;
        Texts << pie.Points()[size_t(i)].Label;
        Colors.push_back(pie.PointColor(i));
      }
      return;
    }
    for (TChartSeries* s : FAxisSeries) {
      Texts << s->DisplayTitle();
      Colors.push_back(SeriesColorOf(*s));
    }
  }

  void DrawLegend()
  {
    TChartLegend* legend = C.Legend();
    if (!legend->Visible()) return;
    QStringList texts;
    std::vector<TColor> colors;
    LegendEntries(texts, colors);
    if (texts.isEmpty()) return;
    TFont* font = legend->Font();
    const int h = TextHeight(font) + 2;
    int textWidth = 0;
    for (const QString& t : texts)
      textWidth = std::max(textWidth, TextWidth(t, font));
    const int itemWidth = textWidth + 22;
    const bool column = legend->Alignment() == laLeft || legend->Alignment() == laRight;
    const int boxW = column ? itemWidth + 4 : std::min(FArea.Width(), int(texts.size()) * itemWidth + 4);
    const int perRow = column ? 1 : std::max(1, (boxW - 4) / itemWidth);
    const int rows = column ? int(texts.size()) : (int(texts.size()) + perRow - 1) / perRow;
    const int boxH = rows * h + 4;
    TRect box;
    switch (legend->Alignment()) {
      case laLeft:
        box = {FArea.Left, FArea.Top, FArea.Left + boxW, FArea.Top + boxH};
        FArea.Left = box.Right + 6;
        break;
      case laTop:
        box = {FArea.Left + (FArea.Width() - boxW) / 2, FArea.Top, 0, FArea.Top + boxH};
        box.Right = box.Left + boxW;
        FArea.Top = box.Bottom + 6;
        break;
      case laBottom:
        box = {FArea.Left + (FArea.Width() - boxW) / 2, FArea.Bottom - boxH, 0, FArea.Bottom};
        box.Right = box.Left + boxW;
        FArea.Bottom = box.Top - 6;
        break;
      case laRight:
        box = {FArea.Right - boxW, FArea.Top, FArea.Right, FArea.Top + boxH};
        FArea.Right = box.Left - 6;
        break;
    }
    Cv.Brush()->SetStyle(bsSolid);
    Cv.Brush()->SetColor(clWhite);
    SetPen(clBlack);
    Cv.Rectangle(box);
    for (int i = 0; i < int(texts.size()); ++i) {
      const int x = box.Left + 2 + (i % perRow) * itemWidth;
      const int y = box.Top + 2 + (i / perRow) * h;
      Cv.Brush()->SetStyle(bsSolid);
      Cv.Brush()->SetColor(colors[size_t(i)]);
      Cv.Rectangle(x + 2, y + 2, x + 14, y + h - 2);
      Text(x + 18, y + 1, texts[i], font);
    }
  }

  // ---- axis series

  bool Horizontal() const { return FAxisSeries.front()->IsHorizontal(); }
  static bool IsBar(const TChartSeries* S) { return dynamic_cast<const TCustomBarSeries*>(S) != nullptr; }
  static bool InSlot(const TChartSeries* S)
  {
    auto* bar = dynamic_cast<const TCustomBarSeries*>(S);
    return bar && bar->MultiBar() != mbNone;
  }
  TColor SeriesColorOf(TChartSeries& S) const
  {
    return S.SeriesColor() != clTeeColor ? S.SeriesColor() : TCustomChart::PaletteColor(C.IndexOfSeries(&S));
  }

  // The slot of every bar series and the value span of each of its bars:
  // side-by-side series a slot each, the stacked ones (and the ones stacked
  // to 100 per cent) one slot a kind, stacking positive values upward and
  // negative ones downward.
  void LayoutBars()
  {
    int slotCount = 0, stacked = -1, stacked100 = -1;
    std::map<std::pair<int, double>, double> total, up, down;
    for (TChartSeries* s : FAxisSeries) {
      auto* bar = dynamic_cast<TCustomBarSeries*>(s);
      if (!bar) continue;
      TBarLayout& layout = FBars[s];
      switch (bar->MultiBar()) {
        case mbNone:
          layout.Index = -1;
          break;
        case mbSide:
          layout.Index = slotCount++;
          break;
        case mbStacked:
          layout.Index = stacked < 0 ? stacked = slotCount++ : stacked;
          break;
        case mbStacked100:
          layout.Index = stacked100 < 0 ? stacked100 = slotCount++ : stacked100;
          for (const TChartPoint& p : s->Points())
            if (!p.Null) total[{layout.Index, p.X}] += std::fabs(p.Y);
          break;
      }
    }
    for (TChartSeries* s : FAxisSeries) {
      auto found = FBars.find(s);
      if (found == FBars.end()) continue;
      TBarLayout& layout = found->second;
      const TMultiBar mode = static_cast<TCustomBarSeries*>(s)->MultiBar();
      const bool stack = mode == mbStacked || mode == mbStacked100;
      for (const TChartPoint& p : s->Points()) {
        double y = p.Null ? 0 : p.Y;
        if (mode == mbStacked100) {
          const double sum = total[{layout.Index, p.X}];
          y = sum > 0 ? y * 100 / sum : 0;
        }
        double base = 0;
        if (stack && !p.Null) {
          double& level = (y >= 0 ? up : down)[{layout.Index, p.X}];
          base = level;
          level += y;
        }
        layout.Spans.emplace_back(base, base + y);
      }
      if (layout.Index < 0) {
        layout.Index = 0;
        layout.Count = 1;
      } else {
        layout.Count = std::max(slotCount, 1);
      }
    }
  }

  // The category axis runs along X for vertical kinds; values along Y.
  void Ranges(TAxisRange& Category, TAxisRange& Value, bool& Slotted)
  {
    Slotted = false;
    for (TChartSeries* s : FAxisSeries) {
      const bool bar = IsBar(s);
      Slotted = Slotted || bar;
      if (bar) Value.Include(0);
      if (dynamic_cast<TAreaSeries*>(s)) Value.Include(0);
      for (size_t i = 0; i < s->Points().size(); ++i) {
        const TChartPoint& p = s->Points()[i];
        if (p.Null) continue;
        Category.Include(p.X);
        if (bar) {
          Value.Include(FBars[s].Spans[i].second);
          continue;
        }
        Value.Include(p.Y);
        if (dynamic_cast<TArrowSeries*>(s) || dynamic_cast<TChartShape*>(s)) {
          Category.Include(p.X1);
          Value.Include(p.Y1);
        } else if (dynamic_cast<TGanttSeries*>(s)) {
          Category.Include(p.X1);
        } else if (dynamic_cast<TBubbleSeries*>(s)) {
          Value.Include(p.Y - p.Radius);
          Value.Include(p.Y + p.Radius);
        }
      }
    }
  }

  // The depth rows: one for all bars in slots, one for every other series;
  // the first series in front.
  void LayoutRows()
  {
    int rows = 0, slotRow = -1;
    std::map<TChartSeries*, int> index;
    for (TChartSeries* s : FAxisSeries)
      index[s] = InSlot(s) ? (slotRow < 0 ? slotRow = rows++ : slotRow) : rows++;
    for (TChartSeries* s : FAxisSeries)
      FRows[s] = FProj.On() ? TDepthRow{double(index[s]) / rows, double(index[s] + 1) / rows} : TDepthRow{};
  }

  // A Gantt's category axis is its time (horizontal), its value axis the
  // task row (vertical); a horizontal bar's value axis is horizontal.
  void DrawAxisSeries()
  {
    LayoutBars();
    TAxisRange category, value;
    bool slotted = false;
    Ranges(category, value, slotted);
    const bool gantt = dynamic_cast<TGanttSeries*>(FAxisSeries.front()) != nullptr;
    if (slotted || gantt) {
      // Whole slotted around every category (Gantt: every row).
      TAxisRange& rows = gantt ? value : category;
      if (rows.Empty) rows.Include(0);
      rows.Min = std::floor(rows.Min) - 0.5;
      rows.Max = std::ceil(rows.Max) + 0.5;
      rows.Step = 1;
    }
    TAxisRange& numeric = gantt ? category : value;
    TChartAxis* valueAxis = Horizontal() && !gantt ? C.BottomAxis() : C.LeftAxis();
    if (!valueAxis->Automatic() && valueAxis->Maximum() > valueAxis->Minimum()) {
      numeric.Min = valueAxis->Minimum();
      numeric.Max = valueAxis->Maximum();
      numeric.Empty = false;
      numeric.MakeNice();
      numeric.Min = valueAxis->Minimum();
      numeric.Max = valueAxis->Maximum();
    } else {
      numeric.MakeNice();
    }
    if (!slotted && !gantt) {
      if (category.Empty) category.Include(0);
      category.MakeNice();
    }
    // Horizontal kinds: the categories run down the left axis.
    const bool swap = Horizontal() && !gantt;
    FXRange = swap ? value : category;
    FYRange = swap ? category : value;
    FSwap = swap;
    FPlot = FArea;
    if (C.AxisVisible()) ReserveAxisSpace();
    ReserveDepth(std::max(0, std::min(FPlot.Width(), FPlot.Height())));
    if (FPlot.Width() < 2 || FPlot.Height() < 2) return;
    LayoutRows();
    if (FProj.On()) {
      if (C.View3DWalls()) DrawWalls();
    } else if (C.BackWall()->Visible() && C.BackWall()->Color() != clNone) {
      Fill(FPlot, C.BackWall()->Color());
    }
    if (C.AxisVisible()) DrawAxes(slotted, gantt);
    // Back rows first; the bars in slots together, so that their faces overlap rightly.
    std::vector<TChartSeries*> order(FAxisSeries.begin(), FAxisSeries.end());
    std::stable_sort(order.begin(), order.end(),
                     [&](TChartSeries* a, TChartSeries* b) { return FRows[a].Z0 > FRows[b].Z0; });
    bool slotBarsDrawn = false;
    for (TChartSeries* s : order) {
      if (InSlot(s)) {
        if (!slotBarsDrawn) DrawSlotBars();
        slotBarsDrawn = true;
      } else if (auto* bar = dynamic_cast<TCustomBarSeries*>(s)) {
        DrawBars({bar});
      } else if (auto* g = dynamic_cast<TGanttSeries*>(s)) {
        DrawGantt(*g);
      } else if (auto* a = dynamic_cast<TArrowSeries*>(s)) {
        DrawArrows(*a);
      } else if (auto* b = dynamic_cast<TBubbleSeries*>(s)) {
        DrawBubbles(*b);
      } else if (auto* shape = dynamic_cast<TChartShape*>(s)) {
        DrawShape(*shape);
      } else if (auto* area = dynamic_cast<TAreaSeries*>(s)) {
        DrawArea(*area);
      } else {
        DrawLines(*s);
      }
    }
    for (TChartSeries* s : order)
      DrawMarks(*s);
  }

  // The front plane gives the back plane room: it moves away from the
  // depth's direction.
  void ReserveDepth(int Extent)
  {
    FProj = TChartProjection(C, Extent);
    if (!FProj.On()) return;
    const int dx = FProj.DX(), dy = FProj.DY();
    if (dx > 0) FPlot.Right -= dx;
    if (dx < 0) FPlot.Left -= dx;
    if (dy < 0) FPlot.Top -= dy;
    if (dy > 0) FPlot.Bottom -= dy;
    FProj.SetCentre((FPlot.Left + FPlot.Right) / 2.0, (FPlot.Top + FPlot.Bottom) / 2.0);
  }

  void FillPolygon(const std::vector<TPoint>& Points, TColor Color, TColor PenColor)
  {
    Cv.Brush()->SetStyle(bsSolid);
    Cv.Brush()->SetColor(Color);
    SetPen(PenColor);
    Cv.Polygon(Points);
  }
  // The quad of a front edge from A to B and the same edge at the back.
  std::vector<TPoint> Extrude(const TPoint& A, const TPoint& B, const TDepthRow& Row) const
  {
    return {FProj.Map(A, Row.Z0), FProj.Map(B, Row.Z0), FProj.Map(B, Row.Z1), FProj.Map(A, Row.Z1)};
  }

  // The back wall, the side wall away from the depth's direction and the
  // floor (the ceiling when seen from below).
  void DrawWalls()
  {
    const TDepthRow all{0, 1};
    const int side = FProj.DX() >= 0 ? FPlot.Left : FPlot.Right;
    const int floor = FProj.DY() <= 0 ? FPlot.Bottom : FPlot.Top;
    const TColor back = C.BackWall()->Color() != clNone ? C.BackWall()->Color() : C.Color();
    if (C.BackWall()->Visible())
      FillPolygon({FProj.Map(FPlot.Left, FPlot.Top, 1), FProj.Map(FPlot.Right, FPlot.Top, 1),
                   FProj.Map(FPlot.Right, FPlot.Bottom, 1), FProj.Map(FPlot.Left, FPlot.Bottom, 1)},
                  back == clNone ? clWhite : back, kWallPen);
    FillPolygon(Extrude({side, FPlot.Top}, {side, FPlot.Bottom}, all), kSideWall, kWallPen);
    FillPolygon(Extrude({FPlot.Left, floor}, {FPlot.Right, floor}, all), kFloor, kWallPen);
  }

  // A grid line at a horizontal (GridX) or vertical (GridY) position: across
  // the plot when flat, else over the floor or side wall and the back wall.
  void GridX(int X)
  {
    SetPen(kGridColor);
    const int floor = FProj.DY() <= 0 ? FPlot.Bottom : FPlot.Top;
    if (!FProj.On()) {
      Cv.MoveTo(X, FPlot.Top);
      Cv.LineTo(X, FPlot.Bottom);
      return;
    }
    Line(FProj.Map(X, floor, 0), FProj.Map(X, floor, 1));
    Line(FProj.Map(X, FPlot.Top, 1), FProj.Map(X, FPlot.Bottom, 1));
  }
  void GridY(int Y)
  {
    SetPen(kGridColor);
    const int side = FProj.DX() >= 0 ? FPlot.Left : FPlot.Right;
    if (!FProj.On()) {
      Cv.MoveTo(FPlot.Left, Y);
      Cv.LineTo(FPlot.Right, Y);
      return;
    }
    Line(FProj.Map(side, Y, 0), FProj.Map(side, Y, 1));
    Line(FProj.Map(FPlot.Left, Y, 1), FProj.Map(FPlot.Right, Y, 1));
  }
  void Line(const TPoint& A, const TPoint& B)
  {
    Cv.MoveTo(A.X, A.Y);
    Cv.LineTo(B.X, B.Y);
  }

  // Device position of an axis value.
  double PX(double V) const
  {
    return FPlot.Left + (V - FXRange.Min) / (FXRange.Max - FXRange.Min) * FPlot.Width();
  }
  double PY(double V) const
  {
    return FPlot.Bottom - (V - FYRange.Min) / (FYRange.Max - FYRange.Min) * FPlot.Height();
  }
  // A point's category and value positions as (x, y).
  TPoint At(double Category, double Value) const
  {
    return FSwap ? TPoint{vlxRound(PX(Value)), vlxRound(PY(Category))}
                 : TPoint{vlxRound(PX(Category)), vlxRound(PY(Value))};
  }

  // Labels of an axis: its tick values, or the point labels of the slotted.
  QStringList TickLabels(const TAxisRange& Range, std::vector<double>& Ticks, bool Categories)
  {
    QStringList labels;
    if (Categories) {
      const TChartSeries* s = FAxisSeries.front();
      for (int i = int(std::ceil(Range.Min)); i <= int(std::floor(Range.Max)); ++i) {
        Ticks.push_back(i);
        QString label = QString::number(i);
        for (const TChartPoint& p : s->Points())
          if (std::fabs(p.X - i) < 1e-9 && !p.Label.isEmpty()) {
            label = p.Label;
            break;
          }
        labels << label;
      }
      return labels;
    }
    if (Range.Step <= 0) {
      Ticks = {Range.Min, Range.Max};
      return {ValueText(Range.Min), ValueText(Range.Max)};
    }
    for (int i = 0; i <= 1000; ++i) {
      const double v = Range.Min + i * Range.Step;
      if (v > Range.Max + Range.Step * 1e-6) break;
      Ticks.push_back(v);
      labels << ValueText(v);
    }
    return labels;
  }

  void ReserveAxisSpace()
  {
    TChartAxis* left = C.LeftAxis();
    TChartAxis* bottom = C.BottomAxis();
    if (left->Visible()) {
      int w = 0;
      if (left->Labels()) {
        std::vector<double> ticks;
        for (const QString& l : TickLabels(FYRange, ticks, FSwap && FYRange.Step == 1))
          w = std::max(w, TextWidth(l, left->LabelsFont()));
      }
      if (!left->Title()->Caption().isEmpty()) w += TextHeight(left->Title()->Font()) + 4;
      FPlot.Left += w + 6;
    }
    if (bottom->Visible()) {
      int h = bottom->Labels() ? TextHeight(bottom->LabelsFont()) + 4 : 0;
      if (!bottom->Title()->Caption().isEmpty()) h += TextHeight(bottom->Title()->Font()) + 2;
      FPlot.Bottom -= h + 4;
    }
    FPlot.Top += TextHeight(C.LeftAxis()->LabelsFont()) / 2;
    FPlot.Right -= 8;
  }

  void DrawAxes(bool Slotted, bool Gantt)
  {
    TChartAxis* left = C.LeftAxis();
    TChartAxis* bottom = C.BottomAxis();
    const bool xCategories = Slotted && !FSwap;
    const bool yCategories = (Slotted && FSwap) || Gantt;
    if (bottom->Visible()) {
      std::vector<double> ticks;
      const QStringList labels = TickLabels(FXRange, ticks, xCategories);
      for (size_t i = 0; i < ticks.size(); ++i) {
        const int x = vlxRound(PX(ticks[i]));
        if (bottom->Grid() && !xCategories) GridX(x);
        if (bottom->Labels()) {
          const int w = TextWidth(labels[int(i)], bottom->LabelsFont());
          Text(x - w / 2, FPlot.Bottom + 4, labels[int(i)], bottom->LabelsFont());
        }
      }
      const QString& caption = bottom->Title()->Caption();
      if (!caption.isEmpty())
        Text(FPlot.Left + (FPlot.Width() - TextWidth(caption, bottom->Title()->Font())) / 2,
             FPlot.Bottom + 6 + TextHeight(bottom->LabelsFont()), caption, bottom->Title()->Font());
    }
    if (left->Visible()) {
      std::vector<double> ticks;
      const QStringList labels = TickLabels(FYRange, ticks, yCategories);
      for (size_t i = 0; i < ticks.size(); ++i) {
        const int y = vlxRound(PY(ticks[i]));
        if (left->Grid() && !yCategories) GridY(y);
        if (left->Labels()) {
          const int w = TextWidth(labels[int(i)], left->LabelsFont());
          Text(FPlot.Left - 4 - w, y - TextHeight(left->LabelsFont()) / 2, labels[int(i)],
               left->LabelsFont());
        }
      }
      const QString& caption = left->Title()->Caption();
      if (!caption.isEmpty()) Text(R.Left + 4, FPlot.Top, caption, left->Title()->Font());
    }
    SetPen(clBlack);
    if (left->Visible()) {
      Cv.MoveTo(FPlot.Left, FPlot.Top);
      Cv.LineTo(FPlot.Left, FPlot.Bottom + 1);
    }
    if (bottom->Visible()) {
      Cv.MoveTo(FPlot.Left, FPlot.Bottom);
      Cv.LineTo(FPlot.Right + 1, FPlot.Bottom);
    }
  }

  // A box whose front face is Front (right and bottom exclusive) in a
  // depth row: the visible side and top (or bottom) faces shaded, the front
  // face last. Flat: the rectangle.
  void DrawBox(const TRect& Front, const TDepthRow& Row, TColor Color)
  {
    SetPen(clBlack);
    if (FProj.On() && Row.Z1 > Row.Z0) {
      const int right = Front.Right - 1, bottom = Front.Bottom - 1;
      const int x = FProj.DX() >= 0 ? right : Front.Left;
      const int y = FProj.DY() <= 0 ? Front.Top : bottom;
      if (FProj.DX() != 0)
        FillPolygon(Extrude({x, Front.Top}, {x, bottom}, Row), Shade(Color, kSideShade), clBlack);
      if (FProj.DY() != 0)
        FillPolygon(Extrude({Front.Left, y}, {right, y}, Row), Shade(Color, kTopShade), clBlack);
    }
    Cv.Brush()->SetStyle(bsSolid);
    Cv.Brush()->SetColor(Color);
    if (Row.Z0 == 0) {
      Cv.Rectangle(Front);
      return;
    }
    const int right = Front.Right - 1, bottom = Front.Bottom - 1;
    Cv.Polygon({FProj.Map(Front.Left, Front.Top, Row.Z0), FProj.Map(right, Front.Top, Row.Z0),
                FProj.Map(right, bottom, Row.Z0), FProj.Map(Front.Left, bottom, Row.Z0)});
  }

  struct TBox {
    TRect Front;
    TDepthRow Row;
    TColor Color;
  };
  // Boxes in the order that lets nearer faces cover further ones: along
  // the axis their slots run on (vertical bars left to right or right to
  // left, horizontal ones up or down), as the depth runs.
  void DrawBoxes(std::vector<TBox>& Boxes, bool AlongY)
  {
    std::stable_sort(Boxes.begin(), Boxes.end(), [&](const TBox& a, const TBox& b) {
      return AlongY
                 ? FProj.Order(0, a.Front.Top + a.Front.Bottom) < FProj.Order(0, b.Front.Top + b.Front.Bottom)
                 : FProj.Order(a.Front.Left + a.Front.Right, 0) <
                       FProj.Order(b.Front.Left + b.Front.Right, 0);
    });
    for (const TBox& box : Boxes)
      DrawBox(box.Front, box.Row, box.Color);
  }

  // The bars of the series, each in its slot from its span's start to end.
  void DrawBars(const std::vector<TChartSeries*>& Series)
  {
    const double slot = FSwap ? double(FPlot.Height()) / (FYRange.Max - FYRange.Min)
                              : double(FPlot.Width()) / (FXRange.Max - FXRange.Min);
    std::vector<TBox> boxes;
    for (TChartSeries* s : Series) {
      auto& bar = static_cast<TCustomBarSeries&>(*s);
      const TBarLayout& layout = FBars[s];
      const double all = slot * std::clamp(bar.BarWidthPercent(), 1, 100) / 100.0;
      const double one = all / layout.Count;
      for (int i = 0; i < bar.Count(); ++i) {
        const TChartPoint& p = bar.Points()[size_t(i)];
        if (p.Null) continue;
        const auto [from, to] = layout.Spans[size_t(i)];
        const double centre = FSwap ? PY(p.X) : PX(p.X);
        const int a = vlxRound(centre - all / 2 + layout.Index * one);
        const int b = vlxRound(centre - all / 2 + (layout.Index + 1) * one);
        TRect front;
        if (FSwap) {
          const int x0 = vlxRound(PX(from)), x1 = vlxRound(PX(to));
          front = {std::min(x0, x1), a, std::max(x0, x1) + 1, b};
        } else {
          const int y0 = vlxRound(PY(from)), y1 = vlxRound(PY(to));
          front = {a, std::min(y0, y1), b, std::max(y0, y1) + 1};
        }
        boxes.push_back({front, FRows[s], bar.PointColor(i)});
      }
    }
    DrawBoxes(boxes, FSwap);
  }
  void DrawSlotBars()
  {
    std::vector<TChartSeries*> series;
    for (TChartSeries* s : FAxisSeries)
      if (InSlot(s)) series.push_back(s);
    DrawBars(series);
  }

  // Lines break at null points; markers where the pointer is visible. In
  // 3D a line is a ribbon through its row and a fast line runs along the
  // row's middle.
  void DrawLines(TChartSeries& S)
  {
    const TColor color = SeriesColorOf(S);
    auto* custom = dynamic_cast<TCustomSeries*>(&S);
    const bool line = !dynamic_cast<TPointSeries*>(&S);
    const TDepthRow& row = FRows[&S];
    const bool ribbon = FProj.On() && custom && row.Z1 > row.Z0;
    if (line) {
      std::vector<std::vector<TPoint>> runs(1);
      for (const TChartPoint& p : S.Points()) {
        if (p.Null) {
          if (!runs.back().empty()) runs.emplace_back();
          continue;
        }
        runs.back().push_back(At(p.X, p.Y));
      }
      if (ribbon) {
        std::vector<std::pair<TPoint, TPoint>> segments;
        for (const std::vector<TPoint>& run : runs)
          for (size_t i = 1; i < run.size(); ++i)
            segments.emplace_back(run[i - 1], run[i]);
        std::stable_sort(segments.begin(), segments.end(), [&](const auto& a, const auto& b) {
          return FProj.Order(a.first.X + a.second.X, a.first.Y + a.second.Y) <
                 FProj.Order(b.first.X + b.second.X, b.first.Y + b.second.Y);
        });
        for (const auto& [a, b] : segments)
          FillPolygon(Extrude(a, b, row), color, Shade(color, kSideShade));
      } else {
        SetPen(color, 2);
        for (std::vector<TPoint>& run : runs) {
          for (TPoint& p : run)
            p = FProj.Map(p, row.Middle());
          if (run.size() > 1) Cv.Polyline(run);
        }
      }
    }
    if (custom && custom->Pointer()->Visible()) DrawPointers(*custom);
  }

  void DrawPointers(TCustomSeries& S)
  {
    TSeriesPointer* pointer = S.Pointer();
    const int w = std::max(1, pointer->HorizSize()), h = std::max(1, pointer->VertSize());
    const double z = FRows[&S].Z0;
    SetPen(clBlack);
    for (int i = 0; i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null) continue;
      const TPoint c = FProj.Map(At(p.X, p.Y), z);
      Cv.Brush()->SetStyle(bsSolid);
      Cv.Brush()->SetColor(S.PointColor(i));
      switch (pointer->Style()) {
        case psCircle:
          Cv.Ellipse(c.X - w, c.Y - h, c.X + w + 1, c.Y + h + 1);
          break;
        case psTriangle:
          Cv.Polygon({{c.X - w, c.Y + h}, {c.X + w, c.Y + h}, {c.X, c.Y - h}});
          break;
        case psDownTriangle:
          Cv.Polygon({{c.X - w, c.Y - h}, {c.X + w, c.Y - h}, {c.X, c.Y + h}});
          break;
        case psDiamond:
          Cv.Polygon({{c.X, c.Y - h}, {c.X + w, c.Y}, {c.X, c.Y + h}, {c.X - w, c.Y}});
          break;
        case psCross:
        case psStar:
          SetPen(S.PointColor(i));
          Cv.MoveTo(c.X - w, c.Y);
          Cv.LineTo(c.X + w + 1, c.Y);
          Cv.MoveTo(c.X, c.Y - h);
          Cv.LineTo(c.X, c.Y + h + 1);
          if (pointer->Style() == psCross) break;
          [[fallthrough]];
        case psDiagCross:
          SetPen(S.PointColor(i));
          Cv.MoveTo(c.X - w, c.Y - h);
          Cv.LineTo(c.X + w + 1, c.Y + h + 1);
          Cv.MoveTo(c.X + w, c.Y - h);
          Cv.LineTo(c.X - w - 1, c.Y + h + 1);
          SetPen(clBlack);
          break;
        case psSmallDot:
          Cv.SetPixels(c.X, c.Y, S.PointColor(i));
          break;
        case psRectangle:
          Cv.Rectangle(c.X - w, c.Y - h, c.X + w + 1, c.Y + h + 1);
          break;
      }
    }
  }

  // In 3D the area is extruded through its row: the top ribbon and the end
  // face shaded, the front face last.
  void DrawArea(TAreaSeries& S)
  {
    std::vector<TChartPoint> points;
    for (const TChartPoint& p : S.Points())
      if (!p.Null) points.push_back(p);
    if (points.empty()) return;
    std::vector<TPoint> polygon;
    polygon.push_back(At(points.front().X, 0));
    for (const TChartPoint& p : points)
      polygon.push_back(At(p.X, p.Y));
    polygon.push_back(At(points.back().X, 0));
    const TColor color = SeriesColorOf(S);
    const TDepthRow& row = FRows[&S];
    if (FProj.On() && row.Z1 > row.Z0) {
      const size_t last = polygon.size() - 1;
      const bool endRight = (FSwap ? FProj.DY() < 0 : FProj.DX() >= 0) == (polygon[last].X >= polygon[0].X);
      const TPoint& edgeBase = endRight ? polygon[last] : polygon[0];
      const TPoint& edgeTop = endRight ? polygon[last - 1] : polygon[1];
      FillPolygon(Extrude(edgeTop, edgeBase, row), Shade(color, kSideShade), clBlack);
      for (size_t i = 2; i < last; ++i)
        FillPolygon(Extrude(polygon[i - 1], polygon[i], row), Shade(color, kTopShade), clBlack);
      for (TPoint& p : polygon)
        p = FProj.Map(p, row.Z0);
    }
    FillPolygon(polygon, color, clBlack);
    if (S.Pointer()->Visible()) DrawPointers(S);
  }

  void DrawGantt(TGanttSeries& S)
  {
    const double row = double(FPlot.Height()) / (FYRange.Max - FYRange.Min);
    std::vector<TBox> boxes;
    for (int i = 0; i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null) continue;
      const int y = vlxRound(PY(p.Y));
      const int half = std::max(1, vlxRound(row * 0.3));
      boxes.push_back(
          {{vlxRound(PX(std::min(p.X, p.X1))), y - half, vlxRound(PX(std::max(p.X, p.X1))) + 1, y + half},
           FRows[&S],
           S.PointColor(i)});
    }
    DrawBoxes(boxes, true);
    SetPen(clBlack);
    const double z = FRows[&S].Z0;
    for (const TChartPoint& p : S.Points())
      if (!p.Null && p.NextTask >= 0 && p.NextTask < S.Count()) {
        const TChartPoint& next = S.Points()[size_t(p.NextTask)];
        Line(FProj.Map(PX(p.X1), PY(p.Y), z), FProj.Map(PX(next.X), PY(next.Y), z));
      }
  }

  void DrawArrows(TArrowSeries& S)
  {
    const double z = FRows[&S].Middle();
    for (int i = 0; i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null) continue;
      const TPoint a = FProj.Map(At(p.X, p.Y), z), b = FProj.Map(At(p.X1, p.Y1), z);
      const TColor color = S.PointColor(i);
      SetPen(color, 2);
      Cv.MoveTo(a.X, a.Y);
      Cv.LineTo(b.X, b.Y);
      const double angle = std::atan2(double(b.Y - a.Y), double(b.X - a.X));
      const double len = 8, spread = 0.45;
      const TPoint l{vlxRound(b.X - len * std::cos(angle - spread)),
                     vlxRound(b.Y - len * std::sin(angle - spread))};
      const TPoint r{vlxRound(b.X - len * std::cos(angle + spread)),
                     vlxRound(b.Y - len * std::sin(angle + spread))};
      Cv.Brush()->SetStyle(bsSolid);
      Cv.Brush()->SetColor(color);
      SetPen(color);
      Cv.Polygon({b, l, r});
    }
  }

  void DrawBubbles(TBubbleSeries& S)
  {
    const double unit = double(FPlot.Height()) / (FYRange.Max - FYRange.Min);
    const double z = FRows[&S].Middle();
    SetPen(clBlack);
    for (int i = 0; i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null) continue;
      const TPoint c = FProj.Map(At(p.X, p.Y), z);
      const int r = std::max(1, vlxRound(std::fabs(p.Radius) * unit));
      Cv.Brush()->SetStyle(bsSolid);
      Cv.Brush()->SetColor(S.PointColor(i));
      Cv.Ellipse(c.X - r, c.Y - r, c.X + r + 1, c.Y + r + 1);
    }
  }

  void DrawShape(TChartShape& S)
  {
    bool any = false;
    TAxisRange xs, ys;
    for (const TChartPoint& p : S.Points())
      if (!p.Null) {
        xs.Include(p.X);
        ys.Include(p.Y);
        any = true;
      }
    if (!any) return;
    const TPoint a = At(xs.Min, ys.Max), b = At(xs.Max, ys.Min);
    DrawBox({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1},
            FRows[&S], SeriesColorOf(S));
  }

  // The text of a point's mark.
  static QString MarkText(const TChartSeries& S, const TChartPoint& P, double Total)
  {
    const QString value = ValueText(P.Y);
    const QString percent =
        Total != 0 ? FormatFloat(QStringLiteral("0.##"), P.Y * 100 / Total) + u'%' : QString();
    switch (S.Marks()->Style()) {
      case smsValue:
        return value;
      case smsPercent:
      case smsPercentTotal:
        return percent;
      case smsLabelPercent:
      case smsLabelPercentTotal:
        return P.Label + u' ' + percent;
      case smsLabelValue:
        return P.Label + u' ' + value;
      case smsXValue:
        return ValueText(P.X);
      case smsLabel:
      case smsLegend:
        break;
    }
    return P.Label.isEmpty() ? value : P.Label;
  }

  static double Total(const TChartSeries& S)
  {
    double total = 0;
    for (const TChartPoint& p : S.Points())
      if (!p.Null) total += std::fabs(p.Y);
    return total;
  }

  void DrawMarks(TChartSeries& S)
  {
    if (!S.Marks()->Visible()) return;
    const double total = Total(S);
    TFont* font = C.Legend()->Font();
    for (const TChartPoint& p : S.Points()) {
      if (p.Null) continue;
      const TPoint at = FProj.Map(At(p.X, p.Y), FRows[&S].Z0);
      const QString text = MarkText(S, p, total);
      Text(at.X - TextWidth(text, font) / 2, at.Y - TextHeight(font) - 3, text, font);
    }
  }

  // ---- pie

  // The slices lie on a round disc; in 3D the disc has a thickness of
  // Chart3DPercent per cent of its diameter, seen as the view's elevation
  // shows it: a shaded rim under the front half.
  void DrawPie(TChartSeries& S)
  {
    double thickness = 0;
    if (C.View3D()) {
      TView3DOptions* view = C.View3DOptions();
      thickness = std::clamp(C.Chart3DPercent(), 0, 100) / 100.0 *
                  (view->Orthogonal() ? M_SQRT1_2 : std::fabs(std::cos(SignedRadians(view->Elevation()))));
    }
    const int size = std::min(FArea.Width(), int(FArea.Height() / (1 + thickness))) - 4;
    if (size < 4) return;
    const double radius = size / 2.0;
    const double rim = thickness * size;
    const double cx = FArea.Left + FArea.Width() / 2.0, cy = FArea.Top + (FArea.Height() - rim) / 2.0;
    double total = 0;
    for (const TChartPoint& p : S.Points())
      if (!p.Null && p.Y > 0) total += p.Y;
    if (total <= 0) return;
    auto arc = [&](double From, double To, double Down, std::vector<TPoint>& Points) {
      const int steps = std::max(2, int(std::ceil(std::fabs(To - From) / (M_PI / 180))));
      for (int k = 0; k <= steps; ++k) {
        const double a = From + (To - From) * k / steps;
        Points.push_back({vlxRound(cx + radius * std::cos(a)), vlxRound(cy - radius * std::sin(a) + Down)});
      }
    };
    SetPen(clBlack);
    double start = 0;
    for (int i = 0; rim >= 1 && i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null || p.Y <= 0) continue;
      const double sweep = p.Y / total * 2 * M_PI;
      // Only the front half of the rim (angles from 180 to 360 degrees) shows.
      const double from = std::max(start, M_PI), to = std::min(start + sweep, 2 * M_PI);
      start += sweep;
      if (to <= from) continue;
      std::vector<TPoint> polygon;
      arc(from, to, 0, polygon);
      arc(to, from, rim, polygon);
      FillPolygon(polygon, Shade(S.PointColor(i), kSideShade), clBlack);
    }
    start = 0;
    for (int i = 0; i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null || p.Y <= 0) continue;
      const double sweep = p.Y / total * 2 * M_PI;
      std::vector<TPoint> polygon{{vlxRound(cx), vlxRound(cy)}};
      arc(start, start + sweep, 0, polygon);
      FillPolygon(polygon, S.PointColor(i), clBlack);
      start += sweep;
    }
    if (!S.Marks()->Visible()) return;
    start = 0;
    TFont* font = C.Legend()->Font();
    for (const TChartPoint& p : S.Points()) {
      if (p.Null || p.Y <= 0) continue;
      const double sweep = p.Y / total * 2 * M_PI;
      const double a = start + sweep / 2;
      const QString text = MarkText(S, p, total);
      Text(vlxRound(cx + radius * 0.6 * std::cos(a)) - TextWidth(text, font) / 2,
           vlxRound(cy - radius * 0.6 * std::sin(a)) - TextHeight(font) / 2, text, font);
      start += sweep;
    }
  }

  TCustomChart& C;
  TCanvas& Cv;
  TRect R;
  TRect FArea;
  TRect FPlot;
  TAxisRange FXRange;
  TAxisRange FYRange;
  bool FSwap = false;
  TChartProjection FProj;
  std::map<TChartSeries*, TBarLayout> FBars;
  std::map<TChartSeries*, TDepthRow> FRows;
  std::vector<TChartSeries*> FAxisSeries;
  std::vector<TChartSeries*> FPieSeries;
};

}  // namespace

void TCustomChart::Draw(TCanvas* Canvas, const TRect& Rect)
{
  if (!Canvas || Rect.IsEmpty()) return;
  Canvas->SaveState();
  Canvas->IntersectClipRect(Rect);
  TChartPainter(*this, *Canvas, Rect).Paint();
  Canvas->RestoreState();
}

}  // namespace velmora
