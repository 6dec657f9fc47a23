/*
 * Draws report objects (plain views, shapes, lines and pictures) on a canvas and fills them with
 * data. Each Draw first has BeginDraw turn page coordinates into device pixels kept in shared
 * fields; the background, frame, shape, line and picture code reads those fields, so BeginDraw
 * must come first. Around printing, texts are saved, expanded in place and put back afterwards, in
 * that order. For prepared pages the classes write differences, each adding its own properties
 * after those of its base. Drawing may change the object itself, for a while with double-framed
 * shapes and for good with straight lines.
 */
#include "core/vlxView.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/vlxDataSet.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxXML.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Rounding.h"
#include "platform/base/Streams.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

QString Described(const char* Key, const char* English)
{
  const QString key = QString::fromLatin1(Key);
  // A text equal to its key is taken as a missing resource, so the English wording steps in.
  const QString text = vlxGlobalResources().Get(key);
  return text == key ? QString::fromLatin1(English) : text;
}

}  // namespace

// ---- TvlxHighlight / TvlxFormat --------------------------------------------------------

TvlxHighlight::TvlxHighlight() = default;

TvlxHighlight::~TvlxHighlight() = default;

// The font is made on the first request, as red Arial 10, so a highlight that is never asked for
// one carries none. A mere read therefore creates it; test FFont where that matters, as Assign
// does.
TFont* TvlxHighlight::Font() const
{
  if (!FFont) {
    FFont = std::make_unique<TFont>();
    FFont->SetName(QStringLiteral("Arial"));
    FFont->SetPixelsPerInch(96);
    FFont->SetSize(10);
    FFont->SetColor(clRed);
    FFont->SetCharset(DEFAULT_CHARSET);
  }
  return FFont.get();
}

void TvlxHighlight::Assign(TPersistent* Source)
{
  if (auto* other = dynamic_cast<TvlxHighlight*>(Source)) {
    // Two highlights whose fonts were never made keep theirs unmade.
    if (FFont || other->FFont) Font()->Assign(other->Font());
    FColor = other->FColor;
    FCondition = other->FCondition;
    return;
  }
  TPersistent::Assign(Source);
}

void TvlxFormat::Assign(TPersistent* Source)
{
  if (auto* other = dynamic_cast<TvlxFormat*>(Source)) {
    FDecimalSeparator = other->FDecimalSeparator;
    FThousandSeparator = other->FThousandSeparator;
    FFormatStr = other->FFormatStr;
    FKind = other->FKind;
    return;
  }
  TPersistent::Assign(Source);
}

// ---- TvlxView ----------------------------------------------------------------------------

TvlxView::TvlxView(TComponent* AOwner) : TvlxReportComponent(AOwner)
{
  TvlxComponentStyle style = vlComponentStyle();
  style.Include(csDefaultDiff);
  SetvlComponentStyle(style);
}

TvlxView::~TvlxView() = default;

bool TvlxView::IsDataField()
{
  // A name read before its dataset existed binds on first use.
  if (!DataSet() && !FDataSetLink.Name().isEmpty()) FDataSetLink.SetName(FDataSetLink.Name());
  return DataSet() && !FDataField.isEmpty();
}

void TvlxView::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxReportComponent::Notification(AComponent, Operation);
  if (Operation == opRemove) FDataSetLink.Removed(AComponent);
}

void TvlxView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY)
{
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  DrawBackground();
  DrawFrame();
}

void TvlxView::BeginDraw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                         Extended OffsetY)
{
  FCanvas = Canvas;
  FScaleX = ScaleX;
  FScaleY = ScaleY;
  FOffsetX = OffsetX;
  FOffsetY = OffsetY;
  // Both edges are rounded from absolute positions instead of rounding the width, so neighbours
  // that share an edge share its pixel. Left 1, width 1 and scale 1.5 give FX = round(1.5) = 2,
  // FX1 = round(3) = 3 and FDX = 1, although the width alone would round to 2.
  FX = vlxRound(OffsetX + ScaleX * AbsLeft());
  FY = vlxRound(OffsetY + ScaleY * AbsTop());
  FX1 = vlxRound(OffsetX + ScaleX * (AbsLeft() + Width()));
  FY1 = vlxRound(OffsetY + ScaleY * (AbsTop() + Height()));
  // The shadow lies inside the object's bounds, so the body shrinks by it; DrawFrame then paints
  // the shadow in the strip set free.
  if (FFrame.DropShadow()) {
    FX1 -= vlxRound(ScaleX * FFrame.ShadowWidth());
    FY1 -= vlxRound(ScaleY * FFrame.ShadowWidth());
  }
  FDX = FX1 - FX;
  FDY = FY1 - FY;
  FFrameWidth = vlxRound(ScaleX * FFrame.Width());
}

void TvlxView::DrawBackground()
{
  if (!FCanvas) return;
  TBrush* brush = FCanvas->Brush();
  brush->SetStyle(FBrushStyle);
  if (FColor != clTransparent) {
    brush->SetStyle(bsSolid);
    brush->SetColor(FColor);
    FCanvas->FillRect({FX, FY, FX1, FY1});
  }
  if (FBrushStyle >= bsHorizontal && FBrushStyle <= bsDiagCross) {
    brush->SetStyle(FBrushStyle);
    brush->SetColor(FFrame.Color());
    FCanvas->FillRect({FX, FY, FX1 + 1, FY1 + 1});
    brush->SetStyle(bsSolid);
  }
}

std::vector<TvlxSegment> vlxLineStrokes(int X1, int Y1, int X2, int Y2, int W)
{
  if (W <= 0) W = 1;
  const bool horizontal = std::abs(Y2 - Y1) < std::abs(X2 - X1);
  std::vector<TvlxSegment> strokes;
  strokes.reserve(size_t(W));
  // Spreads W parallel strokes around the line: W = 3 gives the offsets -1 to 1, W = 4 gives -2 to
  // 1, so even widths lean to the left or top.
  for (int k = -(W / 2); k <= W - 1 - W / 2; ++k) {
    if (horizontal)
      strokes.push_back({X1, Y1 + k, X2, Y2 + k});
    else
      strokes.push_back({X1 + k, Y1, X2 + k, Y2});
  }
  return strokes;
}

void TvlxView::DrawLine(int X1, int Y1, int X2, int Y2, int W)
{
  if (!FCanvas) return;
  for (const TvlxSegment& s : vlxLineStrokes(X1, Y1, X2, Y2, W)) {
    FCanvas->MoveTo(s.X1, s.Y1);
    FCanvas->LineTo(s.X2, s.Y2);
  }
}

void TvlxView::DrawFrame()
{
  if (!FCanvas) return;
  TPen* pen = FCanvas->Pen();
  // The shadow comes before the test for an empty frame, so an object without border lines still
  // casts one.
  if (FFrame.DropShadow()) {
    pen->SetStyle(psSolid);
    pen->SetWidth(1);
    pen->SetColor(FFrame.ShadowColor());
    const int sx = vlxRound(FFrame.ShadowWidth() * FScaleX);
    DrawLine(FX1 + sx / 2, FY + sx, FX1 + sx / 2, FY1, sx);
    const int sy = vlxRound(FFrame.ShadowWidth() * FScaleY);
    DrawLine(FX + sy, FY1 + sy / 2, FX1 + sy, FY1 + sy / 2, sy);
  }
  if (FFrame.Typ().IsEmpty() || FFrame.Color() == clTransparent || FFrame.Width() == 0) return;
  TBrush* brush = FCanvas->Brush();
  brush->SetStyle(bsSolid);
  if (FFrame.Style() != fsSolid) {
    if (FColor == clTransparent)
      brush->SetStyle(bsClear);
    else
      brush->SetColor(FColor);
  }
  // The order left, right, top, bottom matches the side numbers of DrawSide, which also looks up a
  // side's neighbours in this array.
  const bool drawn[4] = {FFrame.Typ().Contains(ftLeft), FFrame.Typ().Contains(ftRight),
                         FFrame.Typ().Contains(ftTop), FFrame.Typ().Contains(ftBottom)};
  for (int side = 0; side < 4; ++side)
    if (drawn[side]) DrawSide(side, drawn);
  pen->SetEndCap(pecRound);
  pen->SetUserPattern({});
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  brush->SetStyle(bsSolid);
}

void TvlxView::DrawSide(int Side, const bool Drawn[4])
{
  // Sides: 0 left, 1 right, 2 top, 3 bottom.
  TvlxFrameLine* line = Side == 0   ? FFrame.LeftLine()
                        : Side == 1 ? FFrame.RightLine()
                        : Side == 2 ? FFrame.TopLine()
                                    : FFrame.BottomLine();
  const TvlxFrameStyle style = line->Style();
  const int w = vlxRound(line->Width() * FScaleX);
  TPen* pen = FCanvas->Pen();
  pen->SetColor(line->Color());
  pen->SetEndCap(pecRound);
  pen->SetUserPattern({});
  int penWidth = 1;
  if (style == fsSolid || style == fsDouble) {
    pen->SetStyle(psSolid);
    penWidth = std::max(1, w);
  } else {
    // Indexed by the frame style's number: a style added or moved in the enumeration needs the
    // same change here and in the line object's table.
    static const TPenStyle styles[] = {psSolid,      psDash,  psDot,   psDashDot,
                                       psDashDotDot, psSolid, psSolid, psSolid};
    pen->SetStyle(styles[int(style)]);
  }
  pen->SetWidth(penWidth);

  const bool vertical = Side <= 1;
  int x1, y1, x2, y2;
  switch (Side) {
    case 0:
      x1 = FX, y1 = FY, x2 = FX, y2 = FY1;
      if (penWidth == 2 && FFrame.Style() != fsSolid) y1 -= 1;
      break;
    case 1:
      x1 = FX1, y1 = FY, x2 = FX1, y2 = FY1;
      break;
    case 2:
      x1 = FX, y1 = FY, x2 = FX1, y2 = FY;
      break;
    default:
      x1 = FX, y1 = FY1, x2 = FX1, y2 = FY1;
      if (penWidth == 1 && FFrame.Style() != fsSolid) x2 += 1;
      break;
  }
  // The sides at the segment's start and end.
  const bool startDrawn = vertical ? Drawn[2] : Drawn[0];
  const bool endDrawn = vertical ? Drawn[3] : Drawn[1];
  auto along = [&](int& x, int& y, int by) { (vertical ? y : x) += by; };

  if (style == fsSolid || style == fsDouble) {
    if (!startDrawn) along(x1, y1, w / 2);
    if (!endDrawn) along(x2, y2, -(w / 2));
  }
  switch (style) {
    case fsSolid:
      pen->SetEndCap(pecSquare);
      pen->SetWidth(std::max(1, w));
      FCanvas->MoveTo(x1, y1);
      FCanvas->LineTo(x2, y2);
      break;
    case fsDouble: {
      // Two lines at -w and +w across the segment; the outer one (away from
      // the inside) grows by w at ends whose neighbour is drawn, the inner
      // one shrinks there.
      const int outerSign = (Side == 0 || Side == 2) ? -1 : 1;
      // With w = 4 and all sides drawn, the left side gets one line at FX - 4 from FY - 4 to FY1 +
      // 4 and one at FX + 4 from FY + 4 to FY1 - 4, so the corners of both rectangles close.
      for (int pass = 0; pass < 2; ++pass) {
        const int sign = pass == 0 ? -1 : 1;
        const bool outer = sign == outerSign;
        int ax = x1, ay = y1, bx = x2, by = y2;
        const int grow = outer ? w : -w;
        if (startDrawn) along(ax, ay, -grow);
        if (endDrawn) along(bx, by, grow);
        if (vertical)
          ax += sign * w, bx += sign * w;
        else
          ay += sign * w, by += sign * w;
        // Fills the gap between the two lines with the object's colour; the line colour has to
        // return before the second line is drawn.
        if (pass == 1 && FColor != clTransparent) {
          const TColor lineColor = pen->Color();
          pen->SetColor(FColor);
          FCanvas->MoveTo(x1, y1);
          FCanvas->LineTo(x2, y2);
          pen->SetColor(lineColor);
        }
        FCanvas->MoveTo(ax, ay);
        FCanvas->LineTo(bx, by);
      }
      break;
    }
    case fsDash:
    case fsDot:
    case fsDashDot:
    case fsDashDotDot:
      DrawLine(x1, y1, x2, y2, w);
      break;
    case fsAltDot:
    case fsSquare: {
      // The gaps of the pattern would show whatever lies beneath, so an object with a colour gets
      // a solid line in that colour first.
      if (FColor != clTransparent) {
        const TColor lineColor = pen->Color();
        pen->SetStyle(psSolid);
        pen->SetColor(FColor);
        DrawLine(x1, y1, x2, y2, w);
        pen->SetColor(lineColor);
      }
      pen->SetStyle(psSolid);
      if (w <= 1) {
        pen->SetEndCap(pecFlat);
        pen->SetWidth(1);
        pen->SetUserPattern({1, 1});
      } else if (style == fsSquare) {
        pen->SetEndCap(pecFlat);
        pen->SetWidth(w);
        pen->SetUserPattern({w, w});
      } else {
        // A dash of length zero with round caps becomes a dot as wide as the line: at w = 3 the
        // dots are 3 across with their centres 6 apart.
        pen->SetEndCap(pecRound);
        pen->SetWidth(w);
        pen->SetUserPattern({0, 2 * w});
      }
      FCanvas->MoveTo(x1, y1);
      FCanvas->LineTo(x2, y2);
      break;
    }
  }
}

// Keeps the template texts, since GetData replaces them in place. AfterPrint puts this copy back
// and must follow, or the expanded texts would stay in the object.
void TvlxView::BeforePrint()
{
  TvlxReportComponent::BeforePrint();
  FTempTag = FTagStr;
  FTempURL = FURL;
  if (TvlxReport* report = Report()) report->SetSelfValue(this);
}

void TvlxView::GetData()
{
  if (FTagStr.contains(u'[')) ExpandTextExpressions(FTagStr);
  if (FURL.contains(u'[')) ExpandTextExpressions(FURL);
}

void TvlxView::AfterPrint()
{
  TvlxReportComponent::AfterPrint();
  FTagStr = FTempTag;
  FURL = FTempURL;
}

// Replaces bracketed expressions by their values, from left to right. The bracket helper counts
// positions from 1: in "a[x]b" the bracket opens at 2 and closes at 4, so three characters from
// index 1 are replaced, and with x = 12 the text becomes "a12b". Without a report an expression
// gives an empty text.
void TvlxView::ExpandTextExpressions(QString& S)
{
  TvlxReport* report = Report();
  int from = 0;
  for (;;) {
    const int open = int(S.indexOf(u'[', from));
    if (open < 0) return;
    int start = open + 1, end = start;
    const QString inner = vlxExtractBracketed(S, QStringLiteral("["), QStringLiteral("]"), start, end);
    // An unclosed bracket ends the expansion, leaving the rest of the text as it is.
    if (end == start) return;
    const QString value = report ? VarToStr(report->Calc(inner)) : QString();
    S.replace(start - 1, end - start + 1, value);
    // Going on after the inserted value keeps brackets inside it from being evaluated, which also
    // rules out an endless loop when a value contains its own expression.
    from = start - 1 + int(value.size());
  }
}

// Writes a view's property only where it differs from the source object, so a reader has to start
// from that same source. When the source is null or not a view, just the inherited part is
// written.
void TvlxView::WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer)
{
  TvlxReportComponent::WriteDiff(AComponent, Writer);
  // Told by the class registry: dynamic_cast compares type names along the
  // class chain, and every prepared object is compared with its source.
  auto* other = AComponent && AComponent->InheritsFrom(TvlxView::StaticClass())
                    ? static_cast<TvlxView*>(AComponent)
                    : nullptr;
  if (!other) return;
  if (FBrushStyle != other->FBrushStyle) Writer.AddInt(QLatin1String("BrushStyle"), int(FBrushStyle));
  if (FAlign != other->FAlign) Writer.AddInt(QLatin1String("Align"), int(FAlign));
  if (FColor != other->FColor) Writer.AddInt(QLatin1String("Color"), FColor);
  FFrame.WriteDiff(&other->FFrame, Writer);
  if (FCursor != other->FCursor) Writer.AddInt(QLatin1String("Cursor"), FCursor);
  if (FPrintable != other->FPrintable) Writer.AddBool(QLatin1String("Printable"), FPrintable);
  if (FTagStr != other->FTagStr) Writer.AddText(QLatin1String("TagStr"), FTagStr);
  if (FURL != other->FURL) Writer.AddText(QLatin1String("URL"), FURL);
}

// ---- TvlxShapeView -----------------------------------------------------------------------

TvlxShapeView::TvlxShapeView(TComponent* AOwner) : TvlxView(AOwner)
{
  TvlxComponentStyle style = vlComponentStyle();
  style.Exclude(csDefaultDiff);
  SetvlComponentStyle(style);
}

void TvlxShapeView::DesignCreate(quint16 Flags)
{
  TvlxView::DesignCreate(Flags);
  if (Flags <= skDiagonal2) FShape = TvlxShapeKind(Flags);
}

QString TvlxShapeView::GetDescription() const
{
  return Described("obShape", "Shape object");
}

void TvlxShapeView::WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer)
{
  TvlxView::WriteDiff(AComponent, Writer);
  auto* other = dynamic_cast<TvlxShapeView*>(AComponent);
  if (other && FShape != other->FShape) Writer.AddInt(QLatin1String("Shape"), int(FShape));
}

void TvlxShapeView::DrawShape()
{
  TCanvas* C = FCanvas;
  TPen* pen = C->Pen();
  TBrush* brush = C->Brush();
  pen->SetColor(Frame()->Color());
  pen->SetWidth(std::max(1, FFrameWidth));
  pen->SetEndCap(pecRound);
  // The frame style's number is used directly as a pen style, cut off at 6. A double frame does
  // not get here as such, because Draw makes it solid first.
  pen->SetStyle(Frame()->Color() == clTransparent ? psClear : TPenStyle(std::min(int(Frame()->Style()), 6)));
  auto outline = [&](bool fill) {
    switch (FShape) {
      case skRectangle:
        C->Rectangle(FX, FY, FX1 + 1, FY1 + 1);
        break;
      case skRoundRectangle: {
        // Without a curve the corner is a quarter of the shorter side: 100 by 60 pixels give 15.
        // Otherwise it is ten units per curve step, scaled: curve 2 at scale 1.5 gives 30.
        const int corner = FCurve == 0 ? std::min(FDX, FDY) / 4 : vlxRound(FCurve * FScaleX * 10);
        C->RoundRect(FX, FY, FX1 + 1, FY1 + 1, corner, corner);
        break;
      }
      case skEllipse:
        C->Ellipse(FX, FY, FX1 + 1, FY1 + 1);
        break;
      case skTriangle:
        C->Polygon({{FX1, FY1}, {FX, FY1}, {FX + FDX / 2, FY}});
        break;
      case skDiamond:
        C->Polygon({{FX + FDX / 2, FY}, {FX1, FY + FDY / 2}, {FX + FDX / 2, FY1}, {FX, FY + FDY / 2}});
        break;
      case skDiagonal1:
        if (!fill) DrawLine(FX, FY1, FX1, FY, FFrameWidth);
        break;
      case skDiagonal2:
        if (!fill) DrawLine(FX, FY, FX1, FY1, FFrameWidth);
        break;
    }
  };
  const bool line = FShape == skDiagonal1 || FShape == skDiagonal2;
  // A diagonal is built by DrawLine from FFrameWidth strokes; a wide pen would thicken it a second
  // time.
  if (line) pen->SetWidth(1);
  if (BrushStyle() == bsSolid) {
    brush->SetStyle(Color() == clTransparent ? bsClear : bsSolid);
    brush->SetColor(Color());
    outline(false);
  } else {
    // A hatch leaves its gaps open, so a coloured shape is first drawn solid and then once more
    // with the hatch. Diagonals enclose no area and skip this pass.
    if (Color() != clTransparent && !line) {
      brush->SetStyle(bsSolid);
      brush->SetColor(Color());
      outline(true);
    }
    brush->SetStyle(BrushStyle());
    brush->SetColor(Frame()->Color());
    outline(false);
  }
  brush->SetStyle(bsSolid);
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
}

void TvlxShapeView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                         Extended OffsetY)
{
  if (Frame()->Style() != fsDouble) {
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    DrawShape();
    return;
  }
  // A double frame: the shape at its bounds and again shrunk inside.
  const Extended left = Left(), top = Top(), width = Width(), height = Height();
  const Extended W = Frame()->Width();
  // The two passes need the solid style, and the second one other bounds, so the object changes
  // itself for the time being; both exits below must put back bounds and style.
  Frame()->SetStyle(fsSolid);
  try {
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    DrawShape();
    switch (FShape) {
      case skTriangle:
        // Slanted sides take a larger inset than straight ones. With W = 1 the top moves down by
        // 4, while the base moves up by only 2, since 4 is added to the top and 6 taken from the
        // height.
        SetBounds(left + 4 * W, top + 4 * W, width - 8 * W, height - 6 * W);
        break;
      case skDiamond:
        SetBounds(left + 3 * W, top + 3 * W, width - 6 * W, height - 6 * W);
        break;
      case skDiagonal1:
      case skDiagonal2:
        // A line has no inside, so its copy is set beside it, moved right at full size.
        SetBounds(left + 2 * W, top, width, height);
        break;
      default:
        SetBounds(left + 2 * W, top + 2 * W, width - 4 * W, height - 4 * W);
        break;
    }
    // The device coordinates still belong to the outer shape and have to be computed again from
    // the new bounds.
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    DrawShape();
  } catch (...) {
    SetBounds(left, top, width, height);
    Frame()->SetStyle(fsDouble);
    throw;
  }
  SetBounds(left, top, width, height);
  Frame()->SetStyle(fsDouble);
}

// ---- TvlxStretcheable / lines --------------------------------------------------------------

TvlxStretcheable::TvlxStretcheable(TComponent* AOwner) : TvlxView(AOwner) {}

TvlxCustomLineView::TvlxCustomLineView(TComponent* AOwner) : TvlxStretcheable(AOwner)
{
  TvlxComponentStyle style = vlComponentStyle();
  style.Exclude(csDefaultDiff);
  SetvlComponentStyle(style);
  Frame()->SetTyp(TvlxFrameTypes({ftLeft}));
}

void TvlxCustomLineView::DesignCreate(quint16 Flags)
{
  TvlxStretcheable::DesignCreate(Flags);
  // 0 is a straight line and any other number a diagonal one, with an arrow at the end for 2, at
  // the start for 3 and at both for 4.
  FDiagonal = Flags != 0;
  FArrowEnd = Flags == 2 || Flags == 4;
  FArrowStart = Flags == 3 || Flags == 4;
}

QString TvlxCustomLineView::GetDescription() const
{
  return Described("obLine", "Line object");
}

void TvlxCustomLineView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                              Extended OffsetY)
{
  // A straight line keeps just its longer extent, and for good: 100 by 3 becomes 100 by 0 with a
  // top line, and equal extents become vertical. This has to precede BeginDraw, which derives the
  // device coordinates from the size.
  if (!FDiagonal) {
    if (Width() <= Height()) {
      SetWidth(0);
      Frame()->SetTyp(TvlxFrameTypes({ftLeft}));
    } else {
      SetHeight(0);
      Frame()->SetTyp(TvlxFrameTypes({ftTop}));
    }
  }
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  if (!FDiagonal) {
    DrawFrame();
    DrawArrows();
    return;
  }
  // Leaves before the arrows too, so an invisible diagonal line shows no stray arrowheads.
  if (Frame()->Color() == clTransparent || Frame()->Width() == 0) return;
  TBrush* brush = Canvas->Brush();
  brush->SetStyle(Color() == clTransparent ? bsClear : bsSolid);
  brush->SetColor(Color());
  TPen* pen = Canvas->Pen();
  pen->SetColor(Frame()->Color());
  pen->SetWidth(1);
  static const TPenStyle styles[] = {psSolid,      psDash,  psDot,   psDashDot,
                                     psDashDotDot, psSolid, psSolid, psSolid};
  pen->SetStyle(styles[int(Frame()->Style())]);
  DrawLine(FX, FY, FX1, FY1, FFrameWidth);
  pen->SetStyle(psSolid);
  brush->SetStyle(bsSolid);
  DrawArrows();
}

void TvlxCustomLineView::DrawArrows()
{
  if (FArrowStart) DrawArrow(FX, FY, FX1, FY1);
  if (FArrowEnd) DrawArrow(FX1, FY1, FX, FY);
}

void TvlxCustomLineView::DrawArrow(int TipX, int TipY, int OtherX, int OtherY)
{
  const double Lp = FArrowLength * FScaleX, Wp = FArrowWidth * FScaleX;
  double bx, by, c1x, c1y, c2x, c2y;
  // Ends at most 8 pixels apart sideways are treated as vertical. This also keeps the divisions by
  // len from meeting zero, as len is more than 8 in the other branch.
  if (std::abs(TipX - OtherX) <= 8) {
    bx = TipX;
    by = OtherY > TipY ? TipY + Lp : TipY - Lp;
    c1x = bx - Wp, c1y = by, c2x = bx + Wp, c2y = by;
  } else {
    const double dx = OtherX - TipX, dy = OtherY - TipY;
    const double len = std::hypot(dx, dy);
    const double ux = dx / len, uy = dy / len;
    // The base point lies Lp along the line, the corners Wp to either side of it: tip (0, 0),
    // other end (100, 0), Lp = 20 and Wp = 5 give (20, 5) and (20, -5). The head is thus 2 * Wp
    // across.
    bx = TipX + Lp * ux;
    by = TipY + Lp * uy;
    c1x = bx - Wp * uy, c1y = by + Wp * ux;
    c2x = bx + Wp * uy, c2y = by - Wp * ux;
  }
  const TPoint tip{TipX, TipY}, c1{vlxRound(c1x), vlxRound(c1y)}, c2{vlxRound(c2x), vlxRound(c2y)};
  TPen* pen = FCanvas->Pen();
  TBrush* brush = FCanvas->Brush();
  pen->SetColor(Frame()->Color());
  pen->SetStyle(psSolid);
  if (FArrowSolid) {
    pen->SetWidth(1);
    brush->SetStyle(bsSolid);
    brush->SetColor(Frame()->Color());
    FCanvas->Polygon({tip, c1, c2});
  } else {
    pen->SetWidth(std::max(1, vlxRound(Frame()->Width() * FScaleX)));
    FCanvas->Polyline({c1, tip, c2});
  }
  pen->SetWidth(1);
}

// ---- TvlxPictureView -----------------------------------------------------------------------

namespace {
// One limit for the whole process, 67108864 bytes at first; being atomic, it can be changed while
// another thread reads it.
std::atomic<qint64> PictureFileLimit{64 * 1024 * 1024};
}

qint64 vlxPictureFileLimit()
{
  return PictureFileLimit.load();
}

void vlxSetPictureFileLimit(qint64 Bytes)
{
  // Zero does not lift the limit: a file that is not empty is then refused.
  PictureFileLimit.store(Bytes > 0 ? Bytes : 0);
}

TvlxPictureView::TvlxPictureView(TComponent* AOwner)
    : TvlxView(AOwner), FPicture(std::make_unique<TPicture>())
{
  TvlxComponentStyle style = vlComponentStyle();
  style.Exclude(csDefaultDiff);
  SetvlComponentStyle(style);
  SetColor(clWhite);
  FPicture->OnChange = TNotifyEvent(this, &TvlxPictureView::PictureChanged);
}

TvlxPictureView::~TvlxPictureView()
{
  // The picture is destroyed after this body has run; without the handler it cannot call back into
  // an object that is already half gone.
  FPicture->OnChange = TNotifyEvent();
}

QString TvlxPictureView::GetDescription() const
{
  return Described("obPicture", "Picture object");
}

void TvlxPictureView::SetPicture(TPicture* Value)
{
  FPicture->Assign(Value);
}

void TvlxPictureView::PictureChanged(TObject*)
{
  // Setting the same value again makes an auto-sized object take the size of the new picture.
  SetAutoSize(FAutoSize);
  FPictureChanged = true;
}

void TvlxPictureView::SetAutoSize(bool Value)
{
  FAutoSize = Value;
  if (FAutoSize && FPicture->Graphic() && !FPicture->Graphic()->Empty()) {
    SetWidth(FPicture->Width());
    SetHeight(FPicture->Height());
  }
}

void TvlxPictureView::SetTransparent(bool Value)
{
  FTransparent = Value;
  SetColor(Value ? clTransparent : clWhite);
}

void TvlxPictureView::AddError(const QString& Text)
{
  if (TvlxReport* report = Report()) report->Errors()->Add(Text);
}

quint32 TvlxPictureView::LoadPictureFromStream(TStream& S, bool ResetStreamPos)
{
  if (ResetStreamPos) S.SetPosition(0);
  qint64 start = S.Position();
  const qint64 size = S.Size();
  // Looks ahead from start without moving the stream; too few bytes give an empty result, so a
  // signature test fails instead of reading past the end.
  auto peek = [&](qint64 count) {
    QByteArray bytes;
    if (size - start < count) return bytes;
    bytes.resize(count);
    S.SetPosition(start);
    S.ReadBuffer(bytes.data(), count);
    S.SetPosition(start);
    return bytes;
  };
  auto u16 = [](const QByteArray& b, int at) { return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8)); };
  auto u32 = [&](const QByteArray& b, int at) {
    return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16);
  };

  // An 8-byte blob header whose length matches the stream is skipped.
  const QByteArray header = peek(8);
  // An example is a stream of 1008 bytes whose header holds the length 1000. The lambda peek
  // captures start by reference, so the tests below look behind the header.
  if (header.size() == 8 && u16(header, 0) == 1 && u16(header, 2) == 0x0100 &&
      qint64(u32(header, 4)) + 8 == size)
    start += 8;

  // The icon test looks at just two bytes with very common values, so it has to stay last, or it
  // would claim data that a clearer signature identifies.
  TClass graphicClass = nullptr;
  QByteArray b;
  if (!(b = peek(14)).isEmpty() && b.startsWith("BM"))
    graphicClass = TBitmap::StaticClass();
  else if (!(b = peek(2)).isEmpty() && quint8(b[0]) == 0xFF && quint8(b[1]) == 0xD8)
    graphicClass = TJPEGImage::StaticClass();
  else if (!(b = peek(8)).isEmpty() && b == QByteArray::fromHex("89504E470D0A1A0A"))
    graphicClass = TPngImage::StaticClass();
  else if (!(b = peek(22)).isEmpty() && u32(b, 0) == 0x9AC6CDD7u)
    graphicClass = TMetafile::StaticClass();
  else if (!(b = peek(100)).isEmpty() && u32(b, 40) == 0x464D4520u)
    graphicClass = TMetafile::StaticClass();
  else if (!(b = peek(6)).isEmpty() && (u16(b, 2) == 0 || u16(b, 2) == 1))
    graphicClass = TIcon::StaticClass();
  S.SetPosition(start);
  if (!graphicClass) {
    // Clearing keeps the picture loaded before from being shown in place of this one.
    FPicture->Clear();
    return E_INVALIDARG;
  }
  QByteArray data;
  data.resize(size - start);
  if (!data.isEmpty()) S.ReadBuffer(data.data(), data.size());
  // The pointer created keeps ownership: this instance is deleted on return, also when
  // LoadFromData raises.
  std::unique_ptr<TObject> created(graphicClass->Create());
  auto* graphic = dynamic_cast<TGraphic*>(created.get());
  if (!graphic) {
    FPicture->Clear();
    return E_INVALIDARG;
  }
  graphic->LoadFromData(data);
  FPicture->SetGraphic(graphic);
  if (graphicClass == TPngImage::StaticClass()) PictureChanged(this);
  return 0;
}

void TvlxPictureView::LoadPictureFromFile(const QString& FileName)
{
  const QString path = QString(FileName).replace(u'\\', u'/');
  const QFileInfo info(path);
  // These failures end in the report's error list with an empty picture, not in an exception, and
  // quote the name as it was given, before its slashes were changed.
  auto fail = [&](const QString& why) {
    FPicture->Clear();
    AddError(QStringLiteral("Picture file \"%1\": %2").arg(FileName, why));
  };
  if (!info.exists()) return fail(QStringLiteral("not found"));
  // Only regular files: a pipe or a device would block or never end.
  if (!info.isFile()) return fail(QStringLiteral("not a regular file"));
  if (info.size() > vlxPictureFileLimit())
    return fail(QStringLiteral("larger than %1 bytes").arg(vlxPictureFileLimit()));
  // Checked again on the opened file: it may have been swapped meanwhile.
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyWrite);
  } catch (const EFOpenError&) {
    return fail(QStringLiteral("cannot be read"));
  }
  // One byte more than allowed is enough to tell that the file is too large, without reading the
  // rest.
  const QByteArray bytes = file->ReadBytes(vlxPictureFileLimit() + 1);
  if (bytes.size() > vlxPictureFileLimit())
    return fail(QStringLiteral("larger than %1 bytes").arg(vlxPictureFileLimit()));
  TMemoryStream stream;
  if (!bytes.isEmpty()) stream.WriteBuffer(bytes.constData(), bytes.size());
  try {
    if (LoadPictureFromStream(stream, true) != 0) fail(QStringLiteral("unknown picture format"));
  } catch (const Exception& e) {
    fail(e.Message());
  }
}

void TvlxPictureView::GetData()
{
  TvlxView::GetData();
  if (!FFileLink.isEmpty()) {
    // A copy is expanded, so FFileLink keeps its expression for the next record. A link takes
    // precedence over the data field.
    QString name = FFileLink;
    if (name.contains(u'[')) ExpandTextExpressions(name);
    LoadPictureFromFile(name.trimmed());
  } else if (IsDataField() && DataSet()->IsBlobField(DataField())) {
    TMemoryStream stream;
    try {
      DataSet()->AssignBlobTo(DataField(), &stream);
      // The result is not looked at: a blob that is empty or of unknown format leaves the picture
      // cleared, with no error entry.
      LoadPictureFromStream(stream, true);
    } catch (const Exception& e) {
      FPicture->Clear();
      AddError(QStringLiteral("Picture of field \"%1\": %2").arg(DataField(), e.Message()));
    }
  }
}

void TvlxPictureView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                           Extended OffsetY)
{
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  DrawBackground();
  TGraphic* graphic = FPicture->Graphic();
  if (graphic && !graphic->Empty() && graphic->Width() > 0 && graphic->Height() > 0) {
    TRect r{FX, FY, FX1, FY1};
    const int gw = graphic->Width(), gh = graphic->Height();
    bool clipped = false;
    if (FStretched) {
      if (FKeepAspectRatio) {
        // The smaller factor wins, so the whole picture fits: 200 by 100 in a box of 100 by 100
        // has kx = 0.5 and ky = 1, becomes 100 by 50, and is moved down by 25 when centred.
        const double kx = double(FDX) / gw, ky = double(FDY) / gh;
        if (ky > kx)
          r.Bottom = FY + vlxRound(gh * kx);
        else
          r.Right = FX + vlxRound(gw * ky);
        if (FCenter) {
          const int mx = (FDX - r.Width()) / 2, my = (FDY - r.Height()) / 2;
          r = {r.Left + mx, r.Top + my, r.Right + mx, r.Bottom + my};
        }
      }
    } else {
      // At its own size a picture may be larger than the object. The clip keeps it inside, and a
      // centred one then gets negative margins, so its middle shows.
      Canvas->SaveState();
      Canvas->IntersectClipRect({FX, FY, FX1, FY1});
      clipped = true;
      const int w = vlxRound(gw * ScaleX), h = vlxRound(gh * ScaleY);
      r = {FX, FY, FX + w, FY + h};
      if (FCenter) {
        const int mx = (FDX - w) / 2, my = (FDY - h) / 2;
        r = {r.Left + mx, r.Top + my, r.Right + mx, r.Bottom + my};
      }
    }
    try {
      vlxDrawGraphic(*Canvas, r, graphic, FTransparentColor, FTransparent, FHightQuality, IsPrinting());
    } catch (...) {
      if (clipped) Canvas->RestoreState();
      throw;
    }
    if (clipped) Canvas->RestoreState();
  }
  // Comes last, with the clip gone, so that frame lines reaching over the edge are neither covered
  // by the picture nor cut off.
  DrawFrame();
}

void TvlxPictureView::WriteDiff(TvlxComponent* AComponent, TvlxDiffWriter& Writer)
{
  // The prepared pages keep changed pictures in their picture cache and set
  // ImageIndex; until then the flag stays for them to see.
  TvlxView::WriteDiff(AComponent, Writer);
  // Written every time, without comparison; the two properties below are compared with fixed
  // defaults, not with the source object.
  Writer.AddInt(QLatin1String("ImageIndex"), FImageIndex);
  if (FTransparent) Writer.AddBool(QLatin1String("Transparent"), true);
  if (FTransparentColor != clWhite) Writer.AddInt(QLatin1String("TransparentColor"), FTransparentColor);
}

}  // namespace velmora
