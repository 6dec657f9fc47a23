/*
 * Draws a report object that shows a text as a linear barcode or a QR symbol. GetData fetches the
 * text; FitToContent copies the settings into the owned TvlxBarcode, measures it and sets the
 * object's size. Draw and GetRealBounds both start with FitToContent, so even asking for the
 * bounds can resize and move the object. A failure to encode is kept as text in FErrorText, and
 * Draw then prints it in place of the bars.
 */
#include "objects/barcode/vlxBarcode.h"

#include <cmath>

#include "core/vlxDataSet.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "objects/barcode/Qr_pascal.h"
#include "objects/barcode/vlxBarcodeRTTI.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Variant.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

// The text of a failure as the object shows it.
QString Reason(const std::exception& E)
{
  // The platform's Exception carries its message as a QString; other exceptions give bytes, read
  // here as UTF-8.
  if (const auto* e = dynamic_cast<const Exception*>(&E)) return e->Message();
  return QString::fromUtf8(E.what());
}

}  // namespace

TvlxBarCodeView::TvlxBarCodeView(TComponent* AOwner)
    : TvlxView(AOwner), FBarCode(std::make_unique<TvlxBarcode>(nullptr))
{
  Font()->SetName(QStringLiteral("Arial"));
  Font()->SetSize(9);
}

TvlxBarCodeView::~TvlxBarCodeView() = default;

QString TvlxBarCodeView::GetDescription() const
{
  return vlxResourceText(QStringLiteral("obBarC"), QStringLiteral("Barcode object"));
}

void TvlxBarCodeView::FontChanged()
{
  TvlxView::FontChanged();
  if (Font()->Size() > 9) Font()->SetSize(9);
}

int TvlxBarCodeView::LeftMargin() const
{
  return FBarType == bcCodeEAN13 || FBarType == bcCodeUPC_A ? 8 : 0;
}

int TvlxBarCodeView::RightMargin() const
{
  return FBarType == bcCodeUPC_A || FBarType == bcCodeUPC_E0 || FBarType == bcCodeUPC_E1 ? 9 : 0;
}

void TvlxBarCodeView::GetData()
{
  TvlxView::GetData();
  // A data field wins over an expression. With neither, or with an expression but no report to
  // calculate it, FText keeps its value.
  if (IsDataField()) {
    FText = VarToStr(DataSet()->Value(DataField()));
  } else if (!FExpression.isEmpty()) {
    if (TvlxReport* report = Report()) FText = VarToStr(report->Calc(FExpression));
  }
}

void TvlxBarCodeView::FitToContent()
{
  TvlxBarcode& bc = *FBarCode;
  bc.SetAngle(FRotation);
  bc.SetFont(Font());
  bc.SetChecksum(FCalcCheckSum);
  bc.SetTyp(FBarType);
  bc.SetRatio(FWideBarRatio);
  bc.SetColor(Color() == clTransparent ? clWhite : Color());
  bc.SetText(FText);
  const Extended oldWidth = Width();
  // The negated test also catches NaN, which fails the comparison; zero, negative, tiny and
  // infinite zooms become 1 too.
  if (!(FZoom >= 0.0001) || !std::isfinite(FZoom)) FZoom = 1.0;
  FErrorText.clear();
  try {
    if (vlxIsQRType(FBarType)) {
      const int side = bc.GetWidth();
      SetWidth(side * FZoom);
      SetHeight(side * FZoom);
    } else {
      // If the bars are 95 units wide, UPC-A gets 95 + 8 + 9 = 112 units, times the zoom. Turned
      // by 90 or 270 degrees, this length becomes the height and the width stays.
      const int w = bc.GetWidth() + LeftMargin() + RightMargin();
      if (FRotation != 0 && FRotation != 180)
        SetHeight(w * FZoom);
      else
        SetWidth(w * FZoom);
    }
  } catch (const std::exception& e) {
    // The barcode gets plain digits in place of the refused text, while FText keeps what was set.
    bc.SetText(QStringLiteral("12345678"));
    FErrorText = Reason(e);
  }
  // Keeps the right edge or the centre in place when the width changes: with Left 100 and a width
  // going from 120 to 80, right alignment moves Left to 140 and centring moves it to 120.
  if (FHAlign == haRight)
    SetLeft(Left() + (oldWidth - Width()));
  else if (FHAlign == haCenter)
    SetLeft(Left() + (oldWidth - Width()) / 2);
}

void TvlxBarCodeView::Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX,
                           Extended OffsetY)
{
  FitToContent();
  BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
  DrawBackground();
  if (FErrorText.isEmpty()) {
    try {
      DrawContent();
    } catch (const std::exception& e) {
      FErrorText = Reason(e);
    }
  }
  if (!FErrorText.isEmpty()) DrawErrorText();
  DrawFrame();
}

void TvlxBarCodeView::DrawContent()
{
  TvlxBarcode& bc = *FBarCode;
  if (vlxIsQRType(FBarType)) {
    // The symbol is made at scale 1 and stretched over the whole rectangle. ImagenQR gets the
    // angle, so nothing is turned here.
    TBitmap symbol;
    ImagenQR(bc.Text(), FBarType, 1, bc.Angle(), symbol);
    FCanvas->DrawImage(TRect{FX, FY, FX1, FY1}, symbol.Image(), symbol.Image().rect(), false);
    return;
  }
  // The margins hold the digits printed beside the bars; they grow with
  // the zoom like the bars do.
  const int lm = vlxRound(LeftMargin() * FZoom * FScaleX);
  const int rm = vlxRound(RightMargin() * FZoom * FScaleX);
  TRect r{FX, FY, FX1, FY1};
  // The margins turn with the bars: the left one lies at the bottom at 90 degrees, at the right at
  // 180 and at the top at 270. At zoom 2 and scale 1.5 it is 8 * 2 * 1.5 = 24 wide.
  switch (FRotation) {
    case 90:
      r = TRect{FX, FY + rm, FX1, FY1 - lm};
      break;
    case 180:
      r = TRect{FX + rm, FY, FX1 - lm, FY1};
      break;
    case 270:
      r = TRect{FX, FY + lm, FX1, FY1 - rm};
      break;
    default:
      r = TRect{FX + lm, FY, FX1 - rm, FY1};
      break;
  }
  bc.DrawBarcode(FCanvas, r, FShowText);
}

void TvlxBarCodeView::DrawErrorText()
{
  vlxDrawBarcodeError(FCanvas, TRect{FX + 2, FY + 2, FX1, FY1}, FErrorText,
                      std::max(1, vlxRound(FScaleY * 8)));
}

TvlxRect TvlxBarCodeView::GetRealBounds()
{
  FitToContent();
  TvlxRect r = TvlxView::GetRealBounds();
  Extended left = 0, right = 0;
  // Only a drawn text reaches beyond the bars: QR symbols have none.
  if ((FRotation == 0 || FRotation == 180) && FShowText && !vlxIsQRType(FBarType)) {
    TBitmap scratch;
    scratch.SetSize(1, 1);
    scratch.Canvas()->Font()->Assign(Font());
    const int textWidth = scratch.Canvas()->TextWidth(FBarCode->Text());
    // Half the overhang goes to each side, with 2 units to spare: a text 100 wide over an object
    // 60 wide gives 20 + 2 = 22.
    if (textWidth > Width()) left = right = vlxRound((textWidth - Width()) / 2) + 2;
  }
  if (FBarType == bcCodeEAN13 || FBarType == bcCodeUPC_A) left = 8;
  if (FBarType == bcCodeUPC_A || FBarType == bcCodeUPC_E0 || FBarType == bcCodeUPC_E1) right = 8;
  switch (FRotation) {
    case 0:
      r.Left -= left;
      r.Right += right;
      break;
    case 90:
      r.Bottom += left;
      r.Top -= right;
      break;
    case 180:
      r.Left -= right;
      r.Right += left;
      break;
    case 270:
      r.Bottom += right;
      r.Top -= left;
      break;
    default:
      break;
  }
  return r;
}

void vlxDrawBarcodeError(TCanvas* Canvas, const TRect& Area, const QString& Text, int Points)
{
  TFont* font = Canvas->Font();
  font->SetName(QStringLiteral("Arial"));
  font->SetPixelsPerInch(96);
  font->SetSize(Points);
  font->SetStyle(TFontStyles());
  font->SetColor(clRed);
  font->SetOrientation(0);
  Canvas->Brush()->SetStyle(bsClear);
  // As many words a line as fit; a longer word stands alone.
  QStringList lines;
  QString line;
  for (const QString& word : Text.split(u' ', Qt::SkipEmptyParts)) {
    const QString longer = line.isEmpty() ? word : line + u' ' + word;
    // The check for an empty line keeps a first word wider than the area from putting a blank line
    // above itself.
    if (!line.isEmpty() && Canvas->TextWidth(longer) > Area.Width()) {
      lines << line;
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.isEmpty()) lines << line;
  // The saved state limits the clipping to this text, so that the frame Draw adds afterwards is
  // not cut to the area.
  Canvas->SaveState();
  Canvas->IntersectClipRect(Area);
  int y = Area.Top;
  for (const QString& text : lines) {
    Canvas->TextOut(Area.Left, y, text);
    y += Canvas->TextHeight(text);
  }
  Canvas->RestoreState();
  Canvas->Brush()->SetStyle(bsSolid);
}

// ---- start-up

void vlxBarcodeStartup()
{
  vlxObjectRegistry()->RegisterObject1(TvlxBarCodeView::StaticClass(), nullptr, QString(), QString(), 0, 23,
                                       TvlxObjectCategories());
  vlxRegisterBarcodeBindings();
}

void vlxBarcodeShutdown()
{
  vlxUnregisterBarcodeBindings();
  vlxObjectRegistry()->Unregister(TvlxBarCodeView::StaticClass());
}

}  // namespace velmora
