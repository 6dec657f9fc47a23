// Linear barcodes: TvlxBarcode checks and completes a text for one
// symbology (leading zeros, check digits), encodes it into a string of bar
// elements, measures it and draws the bars, rotated by any angle, with the
// human-readable text. The QR types are measured through the QR renderer
// (Qr_pascal.h); the barcode object draws them itself.
//
// The bar alphabet: each character of an encoded string is one element.
// "0" to "3" are spaces, "5" to "8" bars and "A" to "D" half-height bars
// (two fifths of the height, standing on the bottom edge), of the widths
// modules[0] to modules[3].
//
// Text that the chosen symbology cannot carry raises an exception with the
// reason (a character it has no pattern for, a wrong length, a wrong check
// digit); the barcode object shows that message instead of a barcode that
// would encode other data than it prints.
#pragma once

#include <QString>
#include <array>
#include <memory>

#include "platform/base/Component.h"
#include "platform/base/Types.h"
#include "platform/graphics/Graphics.h"

namespace velmora {

class TCanvas;

VELMORA_ENUM(TvlxBarcodeType, bcCode_2_5_interleaved, bcCode_2_5_industrial, bcCode_2_5_matrix, bcCode39,
             bcCode39Extended, bcCode128A, bcCode128B, bcCode128C, bcCode93, bcCode93Extended, bcCodeMSI,
             bcCodePostNet, bcCodeCodabar, bcCodeEAN8, bcCodeEAN13, bcCodeUPC_A, bcCodeUPC_E0, bcCodeUPC_E1,
             bcCodeUPC_Supp2, bcCodeUPC_Supp5, bcCodeEAN128A, bcCodeEAN128B, bcCodeEAN128C, bcCodeQR_4,
             bcCodeQR_8, bcCodeQR_16, bcCodeQR_32)
VELMORA_ENUM(TvlxBarLineType, white, black, black_half)
VELMORA_ENUM(TvlxCheckSumMethod, csmNone, csmModulo10)

// One symbology: the name the editor lists and whether its text must be
// all digits.
struct TBCdata {
  const char* Name;
  bool num;
};
inline constexpr int vlxBarcodeTypeCount = 27;
extern const TBCdata BCdata[vlxBarcodeTypeCount];

// True for the four QR types.
bool vlxIsQRType(TvlxBarcodeType Typ);

// The widest linear symbol drawn, in modules (narrow elements): 10,000 of
// the narrowest module printers make readably (0.1 mm) already span a metre.
inline constexpr int vlxBarcodeMaxModules = 10000;

class TvlxBarcode : public TComponent {
  VELMORA_CLASS(TvlxBarcode, TComponent)

 public:
  explicit TvlxBarcode(TComponent* AOwner);
  ~TvlxBarcode() override;

  static void DeclareProperties(TPublisher& P)
  {
    VELMORA_PROP(Angle);
    VELMORA_PROP(Color).Type(TypeInfo_TColor()).Default(clWhite);
    VELMORA_PROP(ColorBar).Type(TypeInfo_TColor()).Default(clBlack);
    VELMORA_PROP(Checksum).Default(false);
    VELMORA_PROP(CheckSumMethod).Default(csmModulo10);
    VELMORA_PROP(Height).Default(0);
    VELMORA_PROP(Modul).Default(1);
    VELMORA_PROP(Ratio);
    VELMORA_PROP(Text);
    VELMORA_PROP(Typ).Default(bcCodeEAN13);
    VELMORA_PROP(Font);
  }

  // Copies every setting of another barcode except the font.
  void Assign(TPersistent* Source) override;

  // Validates Text for Typ and returns the encoded elements. Completing the
  // text (padding, check digits) starts from the text as it was set, so
  // measuring and drawing encode the same data however often they run. A
  // symbol wider than vlxBarcodeMaxModules modules is refused: no page holds
  // it readably.
  QString MakeData();
  // The QR types: the side of the symbol's bitmap; the others: the sum of
  // the widths of the encoded elements.
  int GetWidth();
  // Read-only: GetWidth.
  int Width() { return GetWidth(); }
  // csmModulo10 appends the modulo-10 check digit to Text (weight 3 for the
  // rightmost digit and every second one to its left); csmNone returns it
  // unchanged. A non-digit raises EConvertError.
  QString DoCheckSumming(const QString& Text) const;
  // Text padded on the left with "0" to N characters.
  static QString SetLen(const QString& Text, int N);
  // The four element widths from Modul and Ratio (Ratio clamped first for
  // the symbologies whose wide elements have limits).
  void MakeModules();
  // The width and line type of one element; any other character raises
  // "TvlxBarcode: internal Error".
  void OneBarProps(QChar Code, int& Width, TvlxBarLineType& LineType) const;
  // Draws the elements of Data, rotated by Angle, with the drawing origin at
  // (FLeft, FTop) and one drawing unit per device pixel.
  void DoLines(const QString& Data, TCanvas* Canvas);
  // Draws the barcode scaled into R, with the human-readable text when
  // ShowText is set.
  void DrawBarcode(TCanvas* Canvas, const TRect& R, bool ShowText);

  Extended Angle() const { return FAngle; }
  void SetAngle(Extended Value) { FAngle = Value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }
  TColor ColorBar() const { return FColorBar; }
  void SetColorBar(TColor Value) { FColorBar = Value; }
  bool Checksum() const { return FCheckSum; }
  void SetChecksum(bool Value) { FCheckSum = Value; }
  TvlxCheckSumMethod CheckSumMethod() const { return FCheckSumMethod; }
  void SetCheckSumMethod(TvlxCheckSumMethod Value) { FCheckSumMethod = Value; }
  int Height() const { return FHeight; }
  void SetHeight(int Value) { FHeight = Value; }
  int Modul() const { return FModul; }
  void SetModul(int Value) { FModul = Value; }
  Extended Ratio() const { return FRatio; }
  void SetRatio(Extended Value) { FRatio = Value; }
  // The text as the last encoding completed it.
  const QString& Text() const { return FText; }
  void SetText(const QString& Value);
  TvlxBarcodeType Typ() const { return FTyp; }
  void SetTyp(TvlxBarcodeType Value) { FTyp = Value; }
  TFont* Font() const { return FFont.get(); }
  void SetFont(TFont* Value) { FFont->Assign(Value); }
  // The element widths MakeModules set.
  const std::array<int, 4>& Modules() const { return FModules; }

  // The drawing origin DoLines starts from.
  int FLeft = 0;
  int FTop = 0;

 private:
  struct TDevice;
  // The elements of Text encoded for Typ.
  QString EncodeText();
  // The sum of the element widths of encoded data (an int once MakeData
  // accepted it).
  qint64 DataWidth(const QString& Data) const;
  void PaintElements(const QString& Data, TCanvas* Canvas, const TDevice& Device) const;
  void PaintText(TCanvas* Canvas, const TDevice& Device, int MW, int MH, int T, int W);
  // Raises "TvlxBarcode:<symbology> bad Data <Text>".
  [[noreturn]] void BadData(const QString& Text) const;
  // Raises "Invalid Text len (<symbology>)".
  [[noreturn]] void BadLength() const;
  // Raises "Invalid check digit (<symbology>)" unless the last digit of
  // Digits is their EAN check digit.
  void CheckEANDigit(const QString& Digits) const;

  QString Code_2_5_interleaved();
  QString Code_2_5_industrial() const;
  QString Code_2_5_matrix() const;
  QString Code_39(const QString& Text) const;
  QString Code_39Extended() const;
  QString Code_93(const QString& Text) const;
  QString Code_93Extended() const;
  QString Code_MSI() const;
  QString Code_PostNet() const;
  QString Code_Codabar() const;
  QString Code_EAN8();
  QString Code_EAN13();
  QString Code_UPC_A();
  QString Code_UPC_E();
  QString Code_Supp5();
  QString Code_Supp2();
  QString Code_128();

  Extended FAngle = 0;
  TColor FColor = clWhite;
  TColor FColorBar = clBlack;
  bool FCheckSum = false;
  TvlxCheckSumMethod FCheckSumMethod = csmModulo10;
  int FHeight = 0;
  int FModul = 1;
  Extended FRatio = 2.0;
  QString FText;
  // The text as set: every encoding completes it anew.
  QString FSourceText;
  TvlxBarcodeType FTyp = bcCodeEAN13;
  std::unique_ptr<TFont> FFont;
  std::array<int, 4> FModules{1, 2, 3, 4};
};

// The standard check digit of a UPC-E symbol: its six digits expanded to the
// UPC-A number of number system NumberSystem (0 or 1).
int vlxUPCECheckDigit(const QString& SixDigits, int NumberSystem);
// The MSI modulo-10 check digit: the digits at odd places counted from the
// right, read as one number and doubled, give their decimal digits; the
// other digits are added as they are.
int vlxMSICheckDigit(const QString& Digits);
// The check digit of the UPC add-ons: weight 3 at odd places and 9 at even
// places counted from the right, modulo 10.
int vlxAddOnCheckDigit(const QString& Digits);

}  // namespace velmora
