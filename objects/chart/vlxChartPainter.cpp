// Drawing of the chart component: background, title, legend, then either
// the pie of the first active pie series (when no active series uses axes)
// or the axes with every active axis series over them. Vertical kinds map
// X to the bottom axis and Y to the left one; horizontal bars and Gantt
// bars the other way round. Bars start at zero; side-by-side bar series
// share each slot.
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/vlxUtils.h"
#include "objects/chart/vlxChartModel.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"

namespace velmora {

namespace {

constexpr TColor kGridColor = 0xD0D0D0;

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
      Colors.push_back(s->SeriesColor() != clTeeColor ? s->SeriesColor()
                                                      : TCustomChart::PaletteColor(C.IndexOfSeries(s)));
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

  // The category axis runs along X for vertical kinds; values along Y.
  void Ranges(TAxisRange& Category, TAxisRange& Value, bool& Slotted)
  {
    Slotted = false;
    for (TChartSeries* s : FAxisSeries) {
      const bool bar = IsBar(s);
      Slotted = Slotted || bar;
      if (bar) Value.Include(0);
      if (dynamic_cast<TAreaSeries*>(s)) Value.Include(0);
      for (const TChartPoint& p : s->Points()) {
        if (p.Null) continue;
        Category.Include(p.X);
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

  // A Gantt's category axis is its time (horizontal), its value axis the
  // task row (vertical); a horizontal bar's value axis is horizontal.
  void DrawAxisSeries()
  {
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
    if (FPlot.Width() < 2 || FPlot.Height() < 2) return;
    if (C.BackWall()->Visible() && C.BackWall()->Color() != clNone) Fill(FPlot, C.BackWall()->Color());
    if (C.AxisVisible()) DrawAxes(slotted, gantt);
    int barIndex = 0;
    const int bars = int(std::count_if(FAxisSeries.begin(), FAxisSeries.end(), [](TChartSeries* s) {
      return IsBar(s) && static_cast<TCustomBarSeries*>(s)->MultiBar() != mbNone;
    }));
    for (TChartSeries* s : FAxisSeries) {
      if (auto* bar = dynamic_cast<TCustomBarSeries*>(s)) {
        const bool side = bar->MultiBar() != mbNone;
        DrawBars(*bar, side ? barIndex : 0, side ? std::max(bars, 1) : 1);
        if (side) ++barIndex;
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
      DrawMarks(*s);
    }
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
        if (bottom->Grid() && !xCategories) {
          SetPen(kGridColor);
          Cv.MoveTo(x, FPlot.Top);
          Cv.LineTo(x, FPlot.Bottom);
        }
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
        if (left->Grid() && !yCategories) {
          SetPen(kGridColor);
          Cv.MoveTo(FPlot.Left, y);
          Cv.LineTo(FPlot.Right, y);
        }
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

  void DrawBars(TCustomBarSeries& S, int Index, int Count)
  {
    const double slot = FSwap ? double(FPlot.Height()) / (FYRange.Max - FYRange.Min)
                              : double(FPlot.Width()) / (FXRange.Max - FXRange.Min);
    const double all = slot * std::clamp(S.BarWidthPercent(), 1, 100) / 100.0;
    const double one = all / Count;
    SetPen(clBlack);
    for (int i = 0; i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null) continue;
      const double centre = FSwap ? PY(p.X) : PX(p.X);
      const int a = vlxRound(centre - all / 2 + Index * one);
      const int b = vlxRound(centre - all / 2 + (Index + 1) * one);
      Cv.Brush()->SetStyle(bsSolid);
      Cv.Brush()->SetColor(S.PointColor(i));
      if (FSwap) {
        const int x0 = vlxRound(PX(0)), x1 = vlxRound(PX(p.Y));
        Cv.Rectangle(std::min(x0, x1), a, std::max(x0, x1) + 1, b);
      } else {
        const int y0 = vlxRound(PY(0)), y1 = vlxRound(PY(p.Y));
        Cv.Rectangle(a, std::min(y0, y1), b, std::max(y0, y1) + 1);
      }
    }
  }

  // Lines break at null points; markers where the pointer is visible.
  void DrawLines(TChartSeries& S)
  {
    const TColor color =
        S.SeriesColor() != clTeeColor ? S.SeriesColor() : TCustomChart::PaletteColor(C.IndexOfSeries(&S));
    auto* custom = dynamic_cast<TCustomSeries*>(&S);
    const bool line = !dynamic_cast<TPointSeries*>(&S);
    if (line) {
      SetPen(color, 2);
      std::vector<TPoint> run;
      auto flush = [&] {
        if (run.size() > 1) Cv.Polyline(run);
        run.clear();
      };
      for (const TChartPoint& p : S.Points()) {
        if (p.Null) {
          flush();
          continue;
        }
        run.push_back(At(p.X, p.Y));
      }
      flush();
    }
    if (custom && custom->Pointer()->Visible()) DrawPointers(*custom);
  }

  void DrawPointers(TCustomSeries& S)
  {
    TSeriesPointer* pointer = S.Pointer();
    const int w = std::max(1, pointer->HorizSize()), h = std::max(1, pointer->VertSize());
    SetPen(clBlack);
    for (int i = 0; i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null) continue;
      const TPoint c = At(p.X, p.Y);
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
    Cv.Brush()->SetStyle(bsSolid);
    Cv.Brush()->SetColor(S.SeriesColor() != clTeeColor ? S.SeriesColor()
                                                       : TCustomChart::PaletteColor(C.IndexOfSeries(&S)));
    SetPen(clBlack);
    Cv.Polygon(polygon);
    if (S.Pointer()->Visible()) DrawPointers(S);
  }

  void DrawGantt(TGanttSeries& S)
  {
    const double row = double(FPlot.Height()) / (FYRange.Max - FYRange.Min);
    SetPen(clBlack);
    for (int i = 0; i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null) continue;
      const int y = vlxRound(PY(p.Y));
      const int half = std::max(1, vlxRound(row * 0.3));
      Cv.Brush()->SetStyle(bsSolid);
      Cv.Brush()->SetColor(S.PointColor(i));
      Cv.Rectangle(vlxRound(PX(std::min(p.X, p.X1))), y - half, vlxRound(PX(std::max(p.X, p.X1))) + 1,
                   y + half);
      if (p.NextTask >= 0 && p.NextTask < S.Count()) {
        const TChartPoint& next = S.Points()[size_t(p.NextTask)];
        SetPen(clBlack);
        Cv.MoveTo(vlxRound(PX(p.X1)), y);
        Cv.LineTo(vlxRound(PX(next.X)), vlxRound(PY(next.Y)));
      }
    }
  }

  void DrawArrows(TArrowSeries& S)
  {
    for (int i = 0; i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null) continue;
      const TPoint a = At(p.X, p.Y), b = At(p.X1, p.Y1);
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
    SetPen(clBlack);
    for (int i = 0; i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null) continue;
      const TPoint c = At(p.X, p.Y);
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
    Cv.Brush()->SetStyle(bsSolid);
    Cv.Brush()->SetColor(S.SeriesColor() != clTeeColor ? S.SeriesColor()
                                                       : TCustomChart::PaletteColor(C.IndexOfSeries(&S)));
    SetPen(clBlack);
    Cv.Rectangle(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1);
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
      const TPoint at = At(p.X, p.Y);
      const QString text = MarkText(S, p, total);
      Text(at.X - TextWidth(text, font) / 2, at.Y - TextHeight(font) - 3, text, font);
    }
  }

  // ---- pie

  void DrawPie(TChartSeries& S)
  {
    const int size = std::min(FArea.Width(), FArea.Height()) - 4;
    if (size < 4) return;
    const double radius = size / 2.0;
    const double cx = FArea.Left + FArea.Width() / 2.0, cy = FArea.Top + FArea.Height() / 2.0;
    double total = 0;
    for (const TChartPoint& p : S.Points())
      if (!p.Null && p.Y > 0) total += p.Y;
    if (total <= 0) return;
    SetPen(clBlack);
    double start = 0;
    for (int i = 0; i < S.Count(); ++i) {
      const TChartPoint& p = S.Points()[size_t(i)];
      if (p.Null || p.Y <= 0) continue;
      const double sweep = p.Y / total * 2 * M_PI;
      std::vector<TPoint> polygon{{vlxRound(cx), vlxRound(cy)}};
      const int steps = std::max(2, int(std::ceil(sweep / (M_PI / 180))));
      for (int k = 0; k <= steps; ++k) {
        const double a = start + sweep * k / steps;
        polygon.push_back({vlxRound(cx + radius * std::cos(a)), vlxRound(cy - radius * std::sin(a))});
      }
      Cv.Brush()->SetStyle(bsSolid);
      Cv.Brush()->SetColor(S.PointColor(i));
      Cv.Polygon(polygon);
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
