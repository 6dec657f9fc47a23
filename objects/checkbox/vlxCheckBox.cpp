/*
 * Loads, measures and paints a check box. GetData settles the Boolean state; drawing then turns
 * state, styles and the current pixel rectangle into a TvlxCheckMark, which holds either line
 * segments or one symbol cell. Lines are stroked directly, while a symbol is scaled from a fixed
 * outline to polygons and filled. Mark depends on the rectangle BeginDraw computes, so BeginDraw
 * has to run before it. Start-up and shutdown add and remove the object and its script binding.
 */
#include "objects/checkbox/vlxCheckBox.h"

#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "objects/checkbox/vlxCheckBoxRTTI.h"
#include "platform/graphics/Canvas.h"

namespace velmora {

namespace {

// The symbols' outlines in thousandths of the cell height, x from the
// cell's left edge, y from its top; each symbol advances kSymbolAdvance.
constexpr int kSymbolAdvance = 800;

// A corner in outline units, scaled to pixels only in SymbolPolygons.
struct TOutlinePoint {
  int X, Y;
};

// A ballot cross: two bars crossing at the cell's centre, their ends cut
// square to the bars.
constexpr TOutlinePoint kCross[] = {
    {100, 310}, {210, 200}, {400, 390}, {590, 200}, {700, 310}, {510, 500},
    {700, 690}, {590, 800}, {400, 610}, {210, 800}, {100, 690}, {290, 500},
};

// A check mark: a short stroke down to the right, a long one up to the
// right from its foot.
constexpr TOutlinePoint kCheck[] = {
    {80, 540}, {180, 450}, {310, 610}, {630, 190}, {730, 270}, {330, 800},
};

}  // namespace

// ---------------------------------------------------------------- TvlxCheckMark

TvlxCheckMark TvlxCheckMark::Of(bool Checked, TvlxCheckStyle CheckStyle, TvlxUncheckStyle UncheckStyle,
                                const TRect& R, int LineWidth)
{
  TvlxCheckMark mark;
  mark.LineWidth = std::max(1, LineWidth);
  mark.Clip = R;
  // Halving the extent and adding it to the edge truncates to a whole pixel: for Left 10 and Right
  // 29 the middle is 10 + 19 / 2 = 19.
  const int midX = R.Left + (R.Right - R.Left) / 2;
  const int midY = R.Top + (R.Bottom - R.Top) / 2;
  const auto diagonals = [&] {
    mark.Lines.push_back({R.Left, R.Top, R.Right, R.Bottom});
    mark.Lines.push_back({R.Left, R.Bottom, R.Right, R.Top});
  };
  // The insets keep plus and minus off the box edges. In a rectangle from 0 to 20 the bar runs
  // from 3 to 18 at height 10.
  const auto across = [&] { mark.Lines.push_back({R.Left + 3, midY, R.Right - 2, midY}); };
  const auto symbol = [&](TvlxCheckSymbol Symbol) {
    mark.Symbol = Symbol;
    const int height = R.Bottom - R.Top;
    const int width = vlxCheckSymbolWidth(Symbol, height);
    // Centres the cell across R. For a 20 by 20 box the width is 16 and the cell starts 2 pixels
    // in. In a box 10 wide and 20 high the offset is (10 - 16) / 2 = -3, so the cell overhangs
    // both sides, which is why Clip is kept with the mark.
    const int left = R.Left + (R.Right - R.Left - width) / 2;
    mark.SymbolCell = TRect{left, R.Top, left + width, R.Top + height};
  };
  if (Checked) {
    switch (CheckStyle) {
      case csCross:
        symbol(TvlxCheckSymbol::Cross);
        break;
      case csCheck:
        symbol(TvlxCheckSymbol::Check);
        break;
      case csLineCross:
        diagonals();
        break;
      case csPlus:
        across();
        mark.Lines.push_back({midX, R.Top + 3, midX, R.Bottom - 2});
        break;
    }
  } else {
    switch (UncheckStyle) {
      // Leaves both Lines and Symbol unset, so nothing is painted for the mark.
      case usEmpty:
        break;
      case usCross:
        symbol(TvlxCheckSymbol::Cross);
        break;
      case usLineCross:
        diagonals();
        break;
      case usMinus:
        across();
        break;
    }
  }
  return mark;
}

std::vector<std::vector<TvlxPoint>> TvlxCheckMark::SymbolPolygons() const
{
  std::vector<std::vector<TvlxPoint>> polygons;
  // Line marks and empty marks end here with no polygons, as does a cell without height. Past this
  // test the symbol is Cross or Check, which lets the choice below use a plain else.
  if (Symbol == TvlxCheckSymbol::None || SymbolCell.Height() <= 0) return polygons;
  // Pixels per outline unit. With a cell 20 high the scale is 0.02, and the cross's first corner
  // (100, 310) lands 2 pixels right and 6 down from the cell's corner, 6.2 being rounded.
  const Extended scale = SymbolCell.Height() / 1000.0;
  std::vector<TvlxPoint> polygon;
  const auto add = [&](const auto& Outline) {
    for (const TOutlinePoint& p : Outline)
      polygon.push_back({Extended(vlxRound(SymbolCell.Left + p.X * scale)),
                         Extended(vlxRound(SymbolCell.Top + p.Y * scale))});
  };
  if (Symbol == TvlxCheckSymbol::Cross)
    add(kCross);
  else
    add(kCheck);
  polygons.push_back(std::move(polygon));
  return polygons;
}

int vlxCheckSymbolWidth(TvlxCheckSymbol Symbol, int Height)
{
  if (Symbol == TvlxCheckSymbol::None || Height <= 0) return 0;
  // The advance is a share of the height, so a symbol keeps its proportions: height 20 gives 20 *
  // 800 / 1000 = 16.
  return MulDiv(Height, kSymbolAdvance, 1000);
}

// ---------------------------------------------------------------- TvlxCheckBoxView

TvlxCheckBoxView::TvlxCheckBoxView(TComponent* AOwner) : TvlxView(AOwner)
{
  SetWidth(5 * vl01cm);
  SetHeight(5 * vl01cm);
}

QString TvlxCheckBoxView::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obChBox"), QStringLiteral("CheckBox object"));
}

void TvlxCheckBoxView::GetData()
{
  TvlxView::GetData();
  // A bound field takes precedence, and the expression is then not evaluated. With neither, or
  // with an expression but no report, FChecked keeps its present value.
  if (IsDataField()) {
    const Variant value = DataSet()->Value(DataField());
    FChecked = !value.IsNull() && value.AsBoolean();
  } else if (!FExpression.isEmpty()) {
    if (TvlxReport* report = Report()) FChecked = report->Calc(FExpression).AsBoolean();
  }
}

TvlxCheckMark TvlxCheckBoxView::Mark() const
{
  // The frame width doubles as the stroke width of line marks, raised to 1 when smaller; symbols
  // take their size from the rectangle alone.
  return TvlxCheckMark::Of(FChecked, FCheckStyle, FUncheckStyle, TRect{FX, FY, FX1, FY1}, FFrameWidth);
}

void TvlxCheckBoxView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                            Extended OffsetY)
{
  // Sets the pixel rectangle that Mark reads, so it must come first. The later steps paint over
  // the earlier ones, leaving the frame on top of the mark.
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  DrawBackground();
  DrawMark();
  DrawFrame();
}

void TvlxCheckBoxView::DrawMark()
{
  const TvlxCheckMark mark = Mark();
  TPen* pen = FCanvas->Pen();
  pen->SetStyle(psSolid);
  pen->SetMode(pmCopy);
  pen->SetWidth(1);
  pen->SetColor(FCheckColor);
  for (const TvlxSegment& line : mark.Lines)
    DrawLine(line.X1, line.Y1, line.X2, line.Y2, mark.LineWidth);
  const std::vector<std::vector<TvlxPoint>> polygons = mark.SymbolPolygons();
  // Nothing to fill for line marks, so the canvas state and clipping stay untouched.
  if (polygons.empty()) return;
  // Confines the clipping to the symbol; each path from here must reach RestoreState, or later
  // drawing would stay clipped to this box.
  FCanvas->SaveState();
  FCanvas->IntersectClipRect(mark.Clip);
  // Without an outline only the interior is filled, so the pen adds no extra width to the symbol.
  pen->SetStyle(psClear);
  TBrush* brush = FCanvas->Brush();
  brush->SetStyle(bsSolid);
  brush->SetColor(FCheckColor);
  for (const std::vector<TvlxPoint>& polygon : polygons) {
    std::vector<TPoint> points;
    points.reserve(polygon.size());
    // The corners were already rounded to whole pixels, so the conversion to int loses nothing.
    for (const TvlxPoint& p : polygon)
      points.push_back({int(p.X), int(p.Y)});
    FCanvas->Polygon(points);
  }
  FCanvas->RestoreState();
  pen->SetStyle(psSolid);
}

// ---------------------------------------------------------------- start-up

void vlxCheckBoxStartup()
{
  vlxObjectRegistry()->RegisterObject1(TvlxCheckBoxView::StaticClass(), nullptr, QString(), QString(), 0, 24,
                                       TvlxObjectCategories());
  vlxRegisterCheckBoxBindings();
}

void vlxCheckBoxShutdown()
{
  // Undoes start-up in reverse: the script binding goes before the class it describes is
  // unregistered.
  vlxUnregisterCheckBoxBindings();
  vlxObjectRegistry()->Unregister(TvlxCheckBoxView::StaticClass());
}

}  // namespace velmora
