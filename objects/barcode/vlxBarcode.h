// The barcode object of report templates: a view that shows its text, taken
// from a data field, an expression or a fixed value, as a linear barcode
// (TvlxBarcode) or as a QR symbol, and sizes itself to its content every
// time it is drawn. Text its symbology cannot carry is shown as the reason,
// in red, in place of the barcode.
#pragma once

#include <QString>
#include <memory>

#include "core/vlxDrawText.h"
#include "core/vlxView.h"
#include "objects/barcode/vlxBarcod.h"

namespace velmora {

class TvlxBarCodeView : public TvlxView {
  VELMORA_CLASS(TvlxBarCodeView, TvlxView)

 public:
  explicit TvlxBarCodeView(TComponent* AOwner);
  ~TvlxBarCodeView() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(BarType);
    VELMORA_PROP(BrushStyle).Default(bsSolid);
    VELMORA_PROP(CalcCheckSum).Default(false);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clTransparent);
    VELMORA_PROP(Cursor).Type(TypeInfo_TCursor()).Default(0);
    VELMORA_PROP(DataField);
    VELMORA_PROP(DataSet);
    VELMORA_PROP(DataSetName);
    VELMORA_PROP(Expression);
    VELMORA_PROP(Frame);
    VELMORA_PROP(HAlign).Default(haLeft);
    VELMORA_PROP(Rotation);
    VELMORA_PROP(ShowText).Default(true);
    VELMORA_PROP(TagStr);
    VELMORA_PROP(Text);
    VELMORA_PROP(URL);
    VELMORA_PROP(WideBarRatio);
    VELMORA_PROP(Zoom);
    VELMORA_PROP(Font).Stored(&TvlxBarCodeView::IsFontStored);
  }

  QString GetDescription() const override;
  // The field's value when bound to a data field, else the value of
  // Expression when there is one; otherwise Text stays.
  void GetData() override;
  // Sizes the object to its content, then background, barcode (or the
  // error text) and frame.
  void Draw(TCanvas* Canvas, Extended ScaleX, Extended ScaleY, Extended OffsetX, Extended OffsetY) override;
  // The bounds with the human-readable text that reaches beyond the bars
  // (none for QR symbols and without ShowText).
  TvlxRect GetRealBounds() override;

  // Steps that every drawing starts with: the settings copied into the
  // barcode, the object sized to the encoded text (the size stays and
  // ErrorText is set when the text cannot be encoded) and moved by HAlign.
  void FitToContent();
  // The reason the last sizing could not encode the text; empty when it could.
  const QString& ErrorText() const { return FErrorText; }
  // The margins (drawing units) for the digits EAN-13 and UPC print beside
  // their bars.
  int LeftMargin() const;
  int RightMargin() const;

  TvlxBarcode* BarCode() const { return FBarCode.get(); }
  TvlxBarcodeType BarType() const { return FBarType; }
  void SetBarType(TvlxBarcodeType Value) { FBarType = Value; }
  bool CalcCheckSum() const { return FCalcCheckSum; }
  void SetCalcCheckSum(bool Value) { FCalcCheckSum = Value; }
  const QString& Expression() const { return FExpression; }
  void SetExpression(const QString& Value) { FExpression = Value; }
  TvlxHAlign HAlign() const { return FHAlign; }
  void SetHAlign(TvlxHAlign Value) { FHAlign = Value; }
  int Rotation() const { return FRotation; }
  void SetRotation(int Value) { FRotation = Value; }
  bool ShowText() const { return FShowText; }
  void SetShowText(bool Value) { FShowText = Value; }
  const QString& Text() const { return FText; }
  void SetText(const QString& Value) { FText = Value; }
  Extended WideBarRatio() const { return FWideBarRatio; }
  void SetWideBarRatio(Extended Value) { FWideBarRatio = Value; }
  Extended Zoom() const { return FZoom; }
  void SetZoom(Extended Value) { FZoom = Value; }

 protected:
  // A font larger than 9 points is set back to 9.
  void FontChanged() override;

 private:
  void DrawErrorText();
  void DrawContent();

  std::unique_ptr<TvlxBarcode> FBarCode;
  TvlxBarcodeType FBarType = bcCode39;
  bool FCalcCheckSum = false;
  QString FExpression;
  TvlxHAlign FHAlign = haLeft;
  int FRotation = 0;
  bool FShowText = true;
  QString FText = QStringLiteral("12345678");
  Extended FWideBarRatio = 2.0;
  Extended FZoom = 1.0;
  QString FErrorText;
};

// Text a barcode cannot show instead of its bars: Arial of Points points in
// red, word-wrapped into Area and clipped to it.
void vlxDrawBarcodeError(TCanvas* Canvas, const TRect& Area, const QString& Text, int Points);

// Start-up: registers the barcode object for templates and the designer's
// object bar (image 23) and its script binding; shutdown removes both.
void vlxBarcodeStartup();
void vlxBarcodeShutdown();

}  // namespace velmora
