/*
 * Paints one area of the design workspace in layers, back to front: background and grid, the
 * report page, the objects with their band strips and marks, the selection handles, and last the
 * feedback of a running mouse operation. Paint first stores the area, the workspace size and the
 * canvas in fields that the drawing methods read, so those methods work only while Paint is
 * running. Component positions are kept unscaled and pass through Px on their way to the canvas.
 * Drawing is not free of side effects: it realigns the page's children and adjusts band positions
 * and widths.
 */
#include "designer/vlxWorkspacePainter.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/vlxBands.h"
#include "core/vlxDialogControl.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "platform/base/Rounding.h"

namespace velmora {

namespace {

// Caption strips of data bands, horizontal and vertical.
constexpr TColor DataBandCaption = 0x30A7E0;
constexpr TColor VerticalDataBandCaption = 0xEEBB00;
constexpr TColor SelectionTeal = clTeal;

// The three casts are independent, so an object that is both a report component and a dialog
// control is tested for both sets of events. A null Obj fails every cast and gives false.
bool HasEventHandler(const TvlxComponent* Obj)
{
  bool handled = false;
  if (const auto* rc = dynamic_cast<const TvlxReportComponent*>(Obj))
    handled = !rc->OnBeforePrint().isEmpty() || !rc->OnAfterPrint().isEmpty() ||
              !rc->OnAfterData().isEmpty() || !rc->OnPreviewClick().isEmpty();
  if (const auto* control = dynamic_cast<const TvlxDialogControl*>(Obj))
    handled = handled || !control->OnClick().isEmpty() || !control->OnDblClick().isEmpty() ||
              !control->OnEnter().isEmpty() || !control->OnExit().isEmpty() ||
              !control->OnKeyDown().isEmpty() || !control->OnKeyPress().isEmpty() ||
              !control->OnKeyUp().isEmpty() || !control->OnMouseDown().isEmpty() ||
              !control->OnMouseMove().isEmpty() || !control->OnMouseUp().isEmpty();
  if (const auto* band = dynamic_cast<const TvlxBand*>(Obj))
    handled = handled || !band->OnAfterCalcHeight().isEmpty();
  return handled;
}

// Sets all four pen attributes on each call, so a dotted or XOR pen from an earlier step cannot
// leak into the next one.
void SetPen(TCanvas* Canvas, TColor Color, TPenStyle Style = psSolid, TPenMode Mode = pmCopy)
{
  Canvas->Pen()->SetColor(Color);
  Canvas->Pen()->SetStyle(Style);
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetMode(Mode);
}

void Line(TCanvas* Canvas, int X1, int Y1, int X2, int Y2)
{
  Canvas->MoveTo(X1, Y1);
  Canvas->LineTo(X2, Y2);
}

// Draws on a bitmap that holds one area of the workspace, in workspace
// coordinates: the area's top-left point lands on the bitmap's first pixel.
class TAreaCanvas : public TBitmapCanvas {
 public:
  TAreaCanvas(TBitmap* Bitmap, TPoint Origin) : TBitmapCanvas(Bitmap), FOrigin(Origin) {}

 protected:
  // The shift is applied here rather than once in the constructor, so a painter created again
  // after ReleaseHandle gets it too. With Origin (300, 200), workspace point (310, 205) lands on
  // bitmap pixel (10, 5).
  std::unique_ptr<QPainter> CreateHandle() override
  {
    std::unique_ptr<QPainter> painter = TBitmapCanvas::CreateHandle();
    if (painter) painter->translate(-FOrigin.X, -FOrigin.Y);
    return painter;
  }

 private:
  TPoint FOrigin;
};

}  // namespace

// Halves go to the even neighbour: at scale 1.5, 3 report pixels make 4.5 and give 4, while 5 make
// 7.5 and give 8.
int TvlxWorkspacePainter::Px(Extended ReportPixels) const
{
  return int(RoundHalfEven(ReportPixels * FWorkspace->Scale()));
}

// Each edge is rounded by itself, not as a position plus a rounded size, so objects that share an
// edge in report pixels share it on screen. At scale 1.5, edges 1 and 2 give 2 and 3, though a
// width of 1 rounded alone would give 2.
TRect TvlxWorkspacePainter::Scaled(Extended Left, Extended Top, Extended Right, Extended Bottom) const
{
  return {Px(Left), Px(Top), Px(Right), Px(Bottom)};
}

// Touching edges count as visible. R must have its sides in order, which is why DrawObjects sorts
// them before asking.
bool TvlxWorkspacePainter::Visible(const TRect& R) const
{
  return R.Left <= FArea.Right && R.Right >= FArea.Left && R.Top <= FArea.Bottom && R.Bottom >= FArea.Top;
}

void TvlxWorkspacePainter::Paint(TBitmap& Bitmap, const TRect& Area, TSize WorkspaceSize)
{
  FArea = Area;
  FSize = WorkspaceSize;
  // An empty area still gets a bitmap of one pixel, so there is something to open a painter on.
  Bitmap.SetSize(std::max(1, Area.Width()), std::max(1, Area.Height()));
  TAreaCanvas canvas(&Bitmap, {Area.Left, Area.Top});
  FCanvas = &canvas;
  DrawBackground();
  // While updates are disabled, neither the page nor its objects are touched; just the background
  // and the feedback appear.
  if (!FWorkspace->UpdatesDisabled()) {
    const Extended scale = FWorkspace->Scale();
    // Pages of other kinds skip this step and show their objects alone. The offsets are the scaled
    // margins negated: a left margin of 40 at scale 1.5 gives -60.
    if (auto* page = dynamic_cast<TvlxReportPage*>(FWorkspace->Page()))
      page->Draw(FCanvas, scale, scale, -FWorkspace->Margins().Left * scale,
                 -FWorkspace->Margins().Top * scale);
    DrawObjects();
  }
  DrawFeedback();
  // Ends the painter before the caller uses the bitmap. FCanvas is cleared next because it points
  // to a local object.
  canvas.ReleaseHandle();
  FCanvas = nullptr;
}

// ---- background and grid ----------------------------------------------------------------------

void TvlxWorkspacePainter::DrawBackground()
{
  FCanvas->Brush()->SetStyle(bsSolid);
  FCanvas->Brush()->SetColor(FWorkspace->Color());
  SetPen(FCanvas, clBlack);
  FCanvas->FillRect(FArea);
  if (!FWorkspace->ShowGrid()) return;
  const Extended scale = FWorkspace->Scale();
  switch (FWorkspace->GridType()) {
    case TvlxWorkspaceController::gt1cm:
      // The second argument thins the lines out to every fifth step; the inch grid below draws
      // each step.
      DrawLineGrid(vl01cm * scale, true);
      break;
    case TvlxWorkspaceController::gt1in:
      DrawLineGrid(vl01in * scale, false);
      break;
    case TvlxWorkspaceController::gt1pt:
    case TvlxWorkspaceController::gtDialog:
    case TvlxWorkspaceController::gtChar:
      DrawDotGrid();
      break;
    case TvlxWorkspaceController::gtNone:
      break;
  }
}

void TvlxWorkspacePainter::DrawLineGrid(Extended Step, bool HalfSteps)
{
  // A zero step would divide by zero below and the loop would never advance.
  if (Step <= 0) return;
  const TColor base = FWorkspace->GridLCD() ? 0xE2E2E2 : 0xE8E8E8;
  // One loop draws both the vertical and the horizontal lines, so it has to run to the longer side
  // of the workspace.
  const int extent = std::max(FSize.cx, FSize.cy);
  // Only the lines that cross the painted area, in the order of their
  // numbers, so that crossings look as if every line were drawn.
  const Extended first = std::min(FArea.Left, FArea.Top) / Step;
  const Extended last = std::max(FArea.Right, FArea.Bottom) / Step;
  // One extra number on each side makes up for truncation and rounding. With Step 4 and an area of
  // x 100 to 300, y 50 to 200, n runs from 11 to 76. Numbers below 0 are cut off.
  for (qint64 n = std::max<qint64>(0, qint64(first) - 1); n * Step < extent && n <= qint64(last) + 1; ++n) {
    if (n % 10 != 0 && HalfSteps && n % 5 != 0) continue;
    // Every tenth line takes the base colour, the others a lighter one: 0xE8E8E8 becomes 0xF8F8F8.
    FCanvas->Brush()->SetColor(n % 10 == 0 ? base : base + 0x101010);
    const int at = int(RoundHalfEven(n * Step));
    // The same position serves as a column and as a row, and each is tested against the area on
    // its own.
    if (at >= FArea.Left && at < FArea.Right) FCanvas->FillRect({at, FArea.Top, at + 1, FArea.Bottom});
    if (at >= FArea.Top && at < FArea.Bottom) FCanvas->FillRect({FArea.Left, at, FArea.Right, at + 1});
  }
}

void TvlxWorkspacePainter::DrawDotGrid()
{
  const Extended scale = FWorkspace->Scale();
  const Extended stepX = FWorkspace->GridX() * scale, stepY = FWorkspace->GridY() * scale;
  // Dots this close would run together, and the test also keeps zero steps out of the divisions
  // below.
  if (stepX <= 2 || stepY <= 2) return;
  // One row of dots, copied to every grid row.
  QImage row(FArea.Width(), 1, QImage::Format_RGB32);
  // A new QImage has undefined pixels, so the gaps between the dots must be filled with the
  // workspace colour.
  row.fill(ColorToQColor(FWorkspace->Color()));
  const QRgb dot =
      FWorkspace->GridType() == TvlxWorkspaceController::gtDialog ? qRgb(0, 0, 0) : qRgb(0x80, 0x80, 0x80);
  // The index is truncated, so the first dot may fall left of the area and is dropped by the test
  // on x. With a step of 7.5 and Left 100, i starts at 13 and lands on 98, which is x = -2; the
  // next one, 105, gives x = 5.
  for (qint64 i = std::max<qint64>(0, qint64(FArea.Left / stepX)); i * stepX < FArea.Right; ++i) {
    const int x = int(RoundHalfEven(i * stepX)) - FArea.Left;
    if (x >= 0 && x < row.width()) row.setPixel(x, 0, dot);
  }
  for (qint64 j = std::max<qint64>(0, qint64(FArea.Top / stepY)); j * stepY < FArea.Bottom; ++j) {
    const int y = int(RoundHalfEven(j * stepY));
    if (y >= FArea.Top && y < FArea.Bottom)
      FCanvas->DrawImage({FArea.Left, y, FArea.Right, y + 1}, row, row.rect(), false);
  }
}

// ---- objects ----------------------------------------------------------------------------------

void TvlxWorkspacePainter::DrawObjects()
{
  TvlxWorkspaceController* w = FWorkspace;
  auto* reportPage = dynamic_cast<TvlxReportPage*>(w->Page());
  // Runs before any position is read, so the bounds used below are those of the aligned layout.
  if (reportPage) reportPage->AlignChildren();
  const bool dataPage = dynamic_cast<TvlxDataPage*>(w->Page()) != nullptr;
  const Extended scale = w->Scale();
  for (int i = 0; i < w->Objects()->Count(); ++i) {
    auto* obj = dynamic_cast<TvlxReportComponent*>(w->ObjectAt(i));
    if (!obj) continue;
    auto* band = dynamic_cast<TvlxBand*>(obj);
    // Horizontal bands are pinned to the left edge and vertical ones to the top. On a page with
    // several columns, bands numbered 4 to 16 also shrink to the column width.
    if (band && !band->Vertical()) {
      band->SetLeft(0);
      if (reportPage && reportPage->Columns() > 1 && band->BandNumber() >= 4 && band->BandNumber() <= 16)
        band->SetWidth(reportPage->ColumnWidth() * vl01cm);
    } else if (band) {
      band->SetTop(0);
    }
    TRect extent =
        Scaled(obj->AbsLeft(), obj->AbsTop(), obj->AbsLeft() + obj->Width(), obj->AbsTop() + obj->Height());
    // Width and height can be negative, as for a line drawn leftwards, so the sides are sorted
    // first. The 8 pixels allow for drawing just outside the bounds: Left 100 with Width -40 at
    // scale 1 gives 52 to 108.
    extent = {std::min(extent.Left, extent.Right) - 8, std::min(extent.Top, extent.Bottom) - 8,
              std::max(extent.Left, extent.Right) + 8, std::max(extent.Top, extent.Bottom) + 8};
    // A band's caption strip lies outside its own bounds, to the left of a vertical band and above
    // a horizontal one. Without this a band whose strip alone reaches into the area would be
    // skipped.
    if (band) {
      if (band->Vertical())
        extent.Left -= Px(w->BandHeader());
      else
        extent = {0, extent.Top - Px(w->BandHeader()), FSize.cx, extent.Bottom};
    }
    if (!Visible(extent)) continue;

    obj->SetIsDesigning(true);
    // A failure stays with this object: its band strip, edges and markers are still drawn, and the
    // loop goes on.
    try {
      obj->Draw(FCanvas, scale, scale, w->OffsetX(), w->OffsetY());
    } catch (const Exception&) {
      // An object that cannot draw itself leaves its place empty.
    }
    if (band) DrawBand(band);
    auto* view = dynamic_cast<TvlxView*>(obj);
    if (view && !dynamic_cast<TvlxCustomLineView*>(view) && w->ShowEdges() && !dataPage) DrawEdges(view);
    if (HasEventHandler(obj)) DrawEventMarker(obj);
    if (obj->IsAncestor())
      vlxGlobalResources().MainButtonImages().Draw(*FCanvas, Px(obj->AbsLeft() + 2), Px(obj->AbsTop() + 1),
                                                   99);
  }
  // A separate pass after the objects keeps the handles on top of them. They are hidden while the
  // mouse button is down.
  if (!w->IsMouseDown() && w->SelectedCount() > 0) {
    for (int i = 0; i < w->SelectedObjects()->Count(); ++i)
      DrawHandles(w->SelectedAt(i));
  }
}

void TvlxWorkspacePainter::DrawBand(TvlxBand* Band)
{
  FCanvas->Font()->SetName(QStringLiteral("Tahoma"));
  // The caption font follows the zoom: size 8 at scale 1 becomes 12 at 1.5.
  FCanvas->Font()->SetSize(int(RoundHalfEven(8 * FWorkspace->Scale())));
  FCanvas->Font()->SetColor(clBlack);
  FCanvas->Font()->SetStyle(TFontStyles());
  if (Band->Vertical())
    DrawVerticalBand(Band);
  else
    DrawHorizontalBand(Band);
  // A vertical caption leaves the font rotated, and text drawn after it must start upright and
  // plain.
  FCanvas->Font()->SetOrientation(0);
  FCanvas->Font()->SetStyle(TFontStyles());
}

void TvlxWorkspacePainter::DrawHorizontalBand(TvlxBand* Band)
{
  TvlxWorkspaceController* w = FWorkspace;
  const Extended header = w->BandHeader();
  const int right = Px(Band->Width());
  // Band->Top() is where the content starts; the header strip sits above it. With Top 100, header
  // 20 and height 50 at scale 1, the outline is drawn from 80 to 151.
  const int outlineTop = Px(Band->Top() - header);
  SetPen(FCanvas, clGray);
  FCanvas->Brush()->SetStyle(bsClear);
  FCanvas->Rectangle(0, outlineTop, right + 1, Px(Band->Top() + Band->Height()) + 1);
  auto* data = dynamic_cast<TvlxDataBand*>(Band);
  if (w->ShowBandCaptions()) {
    const int stripTop = outlineTop + 1;
    FCanvas->Brush()->SetStyle(bsSolid);
    FCanvas->Brush()->SetColor(data ? DataBandCaption : clBtnFace);
    FCanvas->FillRect({1, stripTop, right, Px(Band->Top())});
    FCanvas->Brush()->SetStyle(bsClear);
    const QString title = vlxResourceText(Band->BandName(), Band->BandName());
    FCanvas->Font()->SetStyle(TFontStyles{fsBold});
    FCanvas->TextOut(6, stripTop + 2, title);
    // Measured while the font is still bold; after the style change the width would no longer
    // match the title as drawn.
    const int after = 6 + FCanvas->TextWidth(title);
    FCanvas->Font()->SetStyle(TFontStyles());
    FCanvas->TextOut(after, stripTop + 2, QStringLiteral(": ") + Band->Name());
    QString note;
    // The note is the alias of the data set, or, failing that, a nonzero row count; for a group
    // header it is the condition. Other bands have none.
    if (data) {
      if (data->DataSet() && Band->Report())
        note = Band->Report()->GetAlias(data->DataSet());
      else if (data->RowCount() != 0)
        note = QString::number(data->RowCount());
    } else if (const auto* group = dynamic_cast<TvlxGroupHeader*>(Band)) {
      note = group->Condition();
    }
    if (!note.isEmpty()) {
      // Right-aligned, ending 3 pixels before the band's right edge. The image goes 24 pixels to
      // the left of the text and is left out at scales of 0.7 and below.
      const int x = right - 3 - FCanvas->TextWidth(note);
      FCanvas->TextOut(x, stripTop + 3, note);
      if (data && w->Scale() > 0.7)
        vlxGlobalResources().MainButtonImages().Draw(*FCanvas, x - 24, stripTop + Px(2), 53);
    }
  }
  if (data && data->Columns() > 1) {
    SetPen(FCanvas, clBlack, psDot);
    FCanvas->Brush()->SetStyle(bsClear);
    for (int i = 1; i <= data->Columns(); ++i) {
      // With a column width of 200 and a gap of 10, the frames span 0 to 200, 210 to 410 and so
      // on.
      const Extended left = (i - 1) * (data->ColumnWidth() + data->ColumnGap());
      FCanvas->Rectangle(Scaled(left, Band->Top(), left + data->ColumnWidth(), Band->Top() + Band->Height()));
    }
  }
  SetPen(FCanvas, clBlack);
}

void TvlxWorkspacePainter::DrawVerticalBand(TvlxBand* Band)
{
  TvlxWorkspaceController* w = FWorkspace;
  // The horizontal layout turned on its side: the strip lies left of the content, and the outline
  // starts at the workspace's top edge.
  const int outlineLeft = Px(Band->Left() - w->BandHeader());
  const int bottom = Px(Band->Height()) + 1;
  SetPen(FCanvas, clGray);
  FCanvas->Brush()->SetStyle(bsClear);
  FCanvas->Rectangle(outlineLeft, 0, Px(Band->Left() + Band->Width()) + 1, bottom);
  if (!w->ShowBandCaptions()) return;
  FCanvas->Brush()->SetStyle(bsSolid);
  FCanvas->Brush()->SetColor(dynamic_cast<TvlxDataBand*>(Band) ? VerticalDataBandCaption : clBtnFace);
  FCanvas->FillRect({outlineLeft + 1, 1, Px(Band->Left()), bottom - 1});
  FCanvas->Brush()->SetStyle(bsClear);
  // Written bottom to top: the name first, then the bold title with ": ".
  FCanvas->Font()->SetOrientation(900);
  const QString name = Band->Name();
  const QString title = vlxResourceText(Band->BandName(), Band->BandName()) + QStringLiteral(": ");
  const int x = outlineLeft + 2;
  // Rotated text advances towards smaller y. The title starts 6 pixels above the lower end and the
  // name continues where it stops: with bottom 201 and a title 40 wide, they start at 195 and 155.
  // The title must be measured while the font is bold.
  int y = bottom - 6;
  FCanvas->Font()->SetStyle(TFontStyles{fsBold});
  FCanvas->TextOut(x, y, title);
  y -= FCanvas->TextWidth(title);
  FCanvas->Font()->SetStyle(TFontStyles());
  FCanvas->TextOut(x, y, name);
}

void TvlxWorkspacePainter::DrawEdges(TvlxView* View)
{
  if (dynamic_cast<TvlxDialogControl*>(static_cast<TvlxComponent*>(View))) return;
  const TvlxFrameTypes sides = View->Frame()->Typ();
  // A view framed on all four sides already shows its bounds, so it needs no corner marks.
  if (sides.Contains(ftLeft) && sides.Contains(ftRight) && sides.Contains(ftTop) && sides.Contains(ftBottom))
    return;
  const TRect r = Scaled(View->AbsLeft(), View->AbsTop(), View->AbsLeft() + View->Width(),
                         View->AbsTop() + View->Height());
  // Lengths of the corner arms, vertical and horizontal. They scale with the zoom and point
  // inwards from each corner.
  const int v = Px(3), h = Px(4);
  SetPen(FCanvas, clBlack);
  Line(FCanvas, r.Left, r.Top, r.Left, r.Top + v);
  Line(FCanvas, r.Left, r.Top, r.Left + h, r.Top);
  Line(FCanvas, r.Right, r.Top, r.Right, r.Top + v);
  Line(FCanvas, r.Right, r.Top, r.Right - h, r.Top);
  Line(FCanvas, r.Left, r.Bottom, r.Left, r.Bottom - v);
  Line(FCanvas, r.Left, r.Bottom, r.Left + h, r.Bottom);
  Line(FCanvas, r.Right, r.Bottom, r.Right, r.Bottom - v);
  Line(FCanvas, r.Right, r.Bottom, r.Right - h, r.Bottom);
}

void TvlxWorkspacePainter::DrawEventMarker(TvlxComponent* Obj)
{
  const Extended left = Obj->AbsLeft();
  Extended top = Obj->AbsTop();
  // For a horizontal band the marker moves up into the header strip, 2 report pixels below its
  // top.
  if (const auto* band = dynamic_cast<TvlxBand*>(Obj); band && !band->Vertical())
    top = top - FWorkspace->BandHeader() + 2;
  SetPen(FCanvas, clRed);
  // Four vertical lines of lengths 7, 5, 3 and 1 in report pixels, side by side, form a triangle
  // pointing right.
  for (int i = 0; i < 4; ++i)
    Line(FCanvas, Px(left + 2 + i), Px(top + 1 + i), Px(left + 2 + i), Px(top + 8 - i));
}

void TvlxWorkspacePainter::DrawHandles(TvlxComponent* Obj)
{
  TvlxWorkspaceController* w = FWorkspace;
  const Extended scale = w->Scale();
  // The sizes are odd, so a square centres on its point: size 5 at x = 100 runs from 98 to 103.
  const int size = scale > 1.7 ? 7 : scale >= 0.7 ? 5 : 3;
  const int half = size / 2;
  const bool line = dynamic_cast<TvlxCustomLineView*>(Obj) != nullptr;
  const Extended l = Obj->AbsLeft(), t = Obj->AbsTop(), r = l + Obj->Width(), b = t + Obj->Height();
  // In a multiple selection, the bottom-right handle of the scale anchor is set apart by colour.
  const bool teal = w->SelectedCount() > 1 && w->ScaleAnchor() == Obj;
  auto handle = [&](Extended X, Extended Y, bool Teal) {
    const int x = Px(X), y = Px(Y);
    const TRect square{x - half, y - half, x - half + size, y - half + size};
    FCanvas->Brush()->SetStyle(bsSolid);
    if (Teal) {
      SetPen(FCanvas, SelectionTeal);
      FCanvas->Brush()->SetColor(SelectionTeal);
    } else {
      SetPen(FCanvas, clWhite, psSolid, pmXor);
      FCanvas->Brush()->SetColor(clWhite);
    }
    FCanvas->FillRect(square);
    SetPen(FCanvas, clBlack);
  };
  handle(l, t, false);
  handle(r, b, teal);
  // A line keeps just the handles at its two ends. Other objects get four corners, plus the
  // middles of the sides when selected alone, eight in total.
  if (!line) {
    handle(r, t, false);
    handle(l, b, false);
  }
  if (w->SelectedCount() == 1 && !line) {
    handle((l + r) / 2, t, false);
    handle((l + r) / 2, b, false);
    handle(l, (t + b) / 2, false);
    handle(r, (t + b) / 2, false);
  }
}

// ---- feedback of the operation under way ------------------------------------------------------

void TvlxWorkspacePainter::DrawFeedback()
{
  TvlxWorkspaceController* w = FWorkspace;
  FCanvas->Brush()->SetStyle(bsClear);
  if (w->Mode() == TvlxWorkspaceController::dmSelectionRect && w->IsMouseDown()) {
    // This rectangle is already in workspace pixels and must not pass through Px, unlike the
    // insertion below. Sorting the sides allows a drag in any direction.
    const TvlxRect& s = w->SelectionRect();
    SetPen(FCanvas, clSilver, psDot, pmXor);
    FCanvas->Rectangle(int(std::min(s.Left, s.Right)), int(std::min(s.Top, s.Bottom)),
                       int(std::max(s.Left, s.Right)), int(std::max(s.Top, s.Bottom)));
  }
  const TvlxInsertion& ins = w->Insertion();
  if (w->DesignMode() == TvlxWorkspaceController::dmInsert && ins.ComponentClass) {
    if (w->Mode() == TvlxWorkspaceController::dmInsertObject) {
      // Dragging left or up makes the size negative: Left 100 with Width -30 gives a frame from 70
      // to 100.
      const Extended l = std::min(ins.Left, ins.Left + ins.Width),
                     r = std::max(ins.Left, ins.Left + ins.Width);
      const Extended t = std::min(ins.Top, ins.Top + ins.Height), b = std::max(ins.Top, ins.Top + ins.Height);
      SetPen(FCanvas, clBlack, psDot);
      FCanvas->Rectangle(Px(l), Px(t), Px(r) + 1, Px(b) + 1);
    } else if (w->Mode() == TvlxWorkspaceController::dmInsertLine) {
      Extended ex = ins.Left + ins.Width, ey = ins.Top + ins.Height;
      // With Flags 0 the line snaps to the axis of its longer side: Width 50 and Height 8 end at
      // the starting height. Equal lengths snap to vertical.
      if (ins.Flags == 0) {
        if (std::abs(ins.Width) > std::abs(ins.Height))
          ey = ins.Top;
        else
          ex = ins.Left;
      }
      const int x = Px(ex), y = Px(ey);
      SetPen(FCanvas, clSilver, psSolid, pmXor);
      // The cross has a fixed size at any zoom and follows the end point even before the button is
      // pressed; the line itself appears once it is down.
      Line(FCanvas, x - 4, y, x + 5, y);
      Line(FCanvas, x, y - 4, x, y + 5);
      if (w->IsMouseDown()) Line(FCanvas, Px(ins.Left), Px(ins.Top), x, y);
    }
  }
  SetPen(FCanvas, clBlack);
  FCanvas->Brush()->SetStyle(bsSolid);
}

}  // namespace velmora
