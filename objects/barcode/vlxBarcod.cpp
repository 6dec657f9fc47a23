/*
 * Turns a text into a linear barcode and paints it. Encoding completes and checks the text for the
 * chosen symbology, looks its characters up in pattern tables and joins the patterns into one
 * string of element characters. Element widths come from a small table that must be rebuilt before
 * the string is measured or drawn, so encoding starts with that step. Drawing encodes first, lays
 * the symbol out in its own units, then maps each corner to device pixels and puts the text over
 * the bars. Encoding also rewrites the displayed text, which the text painter reads afterwards;
 * the text as set is kept apart.
 */
#include "objects/barcode/vlxBarcod.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/vlxUtils.h"
#include "objects/barcode/Qr_pascal.h"
#include "objects/barcode/vlxBarcodTables.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

// Indexed by TvlxBarcodeType, so the rows must stay in the order of the enumeration. A true flag
// makes EncodeText trim the text and refuse anything but digits; EAN128C may hold FNC1 markers
// besides its digits.
const TBCdata BCdata[vlxBarcodeTypeCount] = {
    {"2_5_interleaved", true},
    {"2_5_industrial", true},
    {"2_5_matrix", true},
    {"Code39", false},
    {"Code39 Extended", false},
    {"Code128A", false},
    {"Code128B", false},
    {"Code128C", false},
    {"Code93", false},
    {"Code93 Extended", false},
    {"MSI", true},
    {"PostNet", true},
    {"Codebar", false},
    {"EAN8", true},
    {"EAN13", true},
    {"UPC_A", true},
    {"UPC_E0", true},
    {"UPC_E1", true},
    {"UPC Supp2", true},
    {"UPC Supp5", true},
    {"EAN128A", false},
    {"EAN128B", false},
    {"EAN128C", true},
    {"QR-4", false},
    {"QR-8", false},
    {"QR-16", false},
    {"QR-32", false},
};

namespace {

// Six typed characters that stand for one Code 128 symbol. Code_128 compares and skips exactly six
// characters, so its literals must follow this length. Because six is even, markers do not disturb
// the odd-length test that decides on a leading zero in column C.
const QString FNC1 = QStringLiteral("&FNC1;");

// Accepts ASCII digits only. QChar::isDigit would also accept other Unicode digits, which DigitAt
// would turn into numbers far beyond the pattern tables.
bool IsDigit(QChar C)
{
  return C >= u'0' && C <= u'9';
}

// Does no check of its own: the character must already be known to be a digit, since callers use
// the result as a table index.
int DigitAt(const QString& Text, qsizetype Index)
{
  return Text.at(Index).unicode() - u'0';
}

QChar DigitChar(int Digit)
{
  return QChar(u'0' + Digit);
}

// The modulo-10 check digit of a text of digits: weight 3 for the rightmost
// digit and every second one to its left, 1 for the others. A non-digit
// raises the platform's integer-conversion error.
int Modulo10(const QString& Digits)
{
  int sum = 0;
  int weight = 3;
  for (qsizetype i = Digits.size() - 1; i >= 0; --i) {
    sum += StrToInt(QString(Digits.at(i))) * weight;
    // Switches between 3 and 1. Counting from the right makes the result independent of leading
    // zeros, so padding a text does not change its check digit.
    weight = 4 - weight;
  }
  // The outer modulo turns 10 into 0: "1234567" sums to 21+6+15+4+9+2+3 = 60, and its check digit
  // is 0.
  return (10 - sum % 10) % 10;
}

// Width digits ("1" to "4" modules, bar first) in the bar alphabet: bars at
// even places become "5" to "8", spaces at odd places "0" to "3".
QString FromWidths(const QString& Widths)
{
  // "111141" becomes "505080". Bar or space depends on the place in the whole string, so a pattern
  // followed by another needs an even number of widths, or the colours of the rest would swap.
  QString data(Widths.size(), QChar());
  for (qsizetype i = 0; i < Widths.size(); ++i)
    data[i] = QChar(Widths.at(i).unicode() + (i % 2 == 0 ? 4 : -1));
  return data;
}

// Read backwards, a right-hand EAN pattern (bar first) gives the even-parity left-hand pattern
// (space first), which UPC-E and the add-ons need.
QString Reversed(const char* Pattern)
{
  QString text = QString::fromLatin1(Pattern);
  std::reverse(text.begin(), text.end());
  return text;
}

const TvlxBarChar* FindChar(const TvlxBarChar* Table, int Count, QChar C)
{
  // Without this test the narrowing to char could produce a false match: U+0141 would be cut to
  // 0x41 and found as "A".
  if (C.unicode() > 127) return nullptr;
  for (int i = 0; i < Count; ++i)
    if (Table[i].Ch == char(C.unicode())) return &Table[i];
  return nullptr;
}

// The row is used without a null test, so this serves only characters the table is known to hold;
// Code_39 passes the delimiter "*".
const char* Code39Pattern(char C)
{
  return FindChar(vlxBCCode39, vlxBCCode39Count, QChar(C))->Pattern;
}

const char* CodabarPattern(char C)
{
  return FindChar(vlxBCCodabar, vlxBCCodabarCount, QChar(C))->Pattern;
}

// Relies on these five types being neighbours in the enumeration. The two add-ons are left out, so
// DrawBarcode places their text wholly clear of the bars.
bool IsEANFamily(TvlxBarcodeType Typ)
{
  return Typ >= bcCodeEAN8 && Typ <= bcCodeUPC_E1;
}

// The plain and the EAN variants form two separate runs of the enumeration, hence two ranges.
bool IsCode128(TvlxBarcodeType Typ)
{
  return (Typ >= bcCode128A && Typ <= bcCode128C) || (Typ >= bcCodeEAN128A && Typ <= bcCodeEAN128C);
}

// Symbologies whose elements are whole modules (1 to 4): their wide
// elements do not follow Ratio.
bool IsModuleSymbology(TvlxBarcodeType Typ)
{
  return IsCode128(Typ) || Typ == bcCode93 || Typ == bcCode93Extended ||
         (Typ >= bcCodeEAN8 && Typ <= bcCodeUPC_Supp5);
}

// The angle in [0, 360); exact multiples of 90 stay exact.
double NormalAngle(double Angle)
{
  // fmod of an infinity is NaN, which would spoil every later comparison, so a non-finite angle
  // counts as unrotated.
  if (!std::isfinite(Angle)) return 0;
  double a = std::fmod(Angle, 360.0);
  // fmod keeps the sign of its first argument: -450 gives -90, which becomes 270 here.
  if (a < 0) a += 360;
  return a;
}

}  // namespace

bool vlxIsQRType(TvlxBarcodeType Typ)
{
  return Typ >= bcCodeQR_4 && Typ <= bcCodeQR_32;
}

// Needs six characters that are already known to be digits. Code_UPC_E uses the result both to
// complete or verify the text and to pick the parity row.
int vlxUPCECheckDigit(const QString& SixDigits, int NumberSystem)
{
  // The UPC-A number the six digits stand for (manufacturer, then item).
  const QString d = SixDigits;
  QString upcA = DigitChar(NumberSystem);
  // The last digit tells where the zeros were dropped, and each branch restores eleven digits.
  // With number system 0, "123453" takes the branch for 3 and becomes "01230000045"; its weighted
  // sum is 29, so the check digit is 1.
  switch (DigitAt(d, 5)) {
    case 0:
    case 1:
    case 2:
      upcA += d.mid(0, 2) + d.at(5) + QStringLiteral("0000") + d.mid(2, 3);
      break;
    case 3:
      upcA += d.mid(0, 3) + QStringLiteral("00000") + d.mid(3, 2);
      break;
    case 4:
      upcA += d.mid(0, 4) + QStringLiteral("00000") + d.at(4);
      break;
    default:
      upcA += d.mid(0, 5) + QStringLiteral("0000") + d.at(5);
      break;
  }
  return Modulo10(upcA);
}

int vlxMSICheckDigit(const QString& Digits)
{
  // Doubling a number adds the digit sums of its doubled digits: a carry
  // never meets another.
  int sum = 0;
  const qsizetype n = Digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    const int d = StrToInt(QString(Digits.at(i)));
    // Taking 9 from a two-digit double gives its digit sum: 7 doubles to 14 and counts as 5. For
    // "1234567" the sum is 5+6+1+4+6+2+2 = 26, so the check digit is 4.
    if ((n - i) % 2 == 1)
      sum += 2 * d >= 10 ? 2 * d - 9 : 2 * d;
    else
      sum += d;
  }
  return (10 - sum % 10) % 10;
}

int vlxAddOnCheckDigit(const QString& Digits)
{
  int sum = 0;
  int weight = 3;
  for (qsizetype i = Digits.size() - 1; i >= 0; --i) {
    sum += StrToInt(QString(Digits.at(i))) * weight;
    // Switches between 3 and 9.
    weight = 12 - weight;
  }
  // The remainder itself is the result, not its complement to 10: "51234" gives 12+27+6+9+15 = 69,
  // so 9.
  return sum % 10;
}

// ---- TvlxBarcode ------------------------------------------------------------------------------

// Where drawing units land on the device: x' = Left + x * ScaleX,
// y' = Top + y * ScaleY.
struct TvlxBarcode::TDevice {
  // The defaults map one drawing unit to one pixel, which is what DoLines uses.
  double Left = 0;
  double Top = 0;
  double ScaleX = 1;
  double ScaleY = 1;

  // Positions are rounded, not widths: two neighbouring elements compute their common edge from
  // the same value, so they meet without a gap or an overlap.
  int X(double x) const { return vlxRound(Left + x * ScaleX); }
  int Y(double y) const { return vlxRound(Top + y * ScaleY); }
  TRect Rect(double L, double T, double R, double B) const
  {
    TRect r{X(L), Y(T), X(R), Y(B)};
    // Text bands of turned barcodes arrive with their corners in reverse order; sorting them gives
    // a rectangle with positive sides.
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
  }
};

TvlxBarcode::TvlxBarcode(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>())
{
  // The barcode owns this font. SetFont copies into it, and its height decides how much room
  // DrawBarcode keeps for the text.
  FFont->SetName(QStringLiteral("Arial"));
  FFont->SetSize(9);
}

TvlxBarcode::~TvlxBarcode() = default;

void TvlxBarcode::Assign(TPersistent* Source)
{
  auto* other = dynamic_cast<TvlxBarcode*>(Source);
  // A null source or an object of another class is left to the base class.
  if (!other) {
    TComponent::Assign(Source);
    return;
  }
  // The element widths are not copied: the next encoding rebuilds them from Modul and Ratio. Both
  // texts are taken over, so the copy also completes its text from the one originally set.
  FAngle = other->FAngle;
  FColor = other->FColor;
  FColorBar = other->FColorBar;
  FCheckSum = other->FCheckSum;
  FCheckSumMethod = other->FCheckSumMethod;
  FHeight = other->FHeight;
  FLeft = other->FLeft;
  FModul = other->FModul;
  FRatio = other->FRatio;
  FText = other->FText;
  FSourceText = other->FSourceText;
  FTop = other->FTop;
  FTyp = other->FTyp;
}

// Until the next encoding both texts are equal; after it FText may carry padding and check digits,
// while FSourceText stays as given.
void TvlxBarcode::SetText(const QString& Value)
{
  FText = Value;
  FSourceText = Value;
}

QString TvlxBarcode::SetLen(const QString& Text, int N)
{
  // A longer text comes back uncut, so callers still have to test the length afterwards.
  return Text.size() >= N ? Text : QString(N - Text.size(), u'0') + Text;
}

QString TvlxBarcode::DoCheckSumming(const QString& Text) const
{
  // The text then stays one digit short for a caller that counts on the extra digit; the length
  // tests in the EAN and UPC-A encoders catch this.
  if (FCheckSumMethod == csmNone) return Text;
  return Text + DigitChar(Modulo10(Text));
}

void TvlxBarcode::MakeModules()
{
  // The clamped value is written back, so reading Ratio after an encoding can give another number
  // than was set.
  switch (FTyp) {
    case bcCode_2_5_matrix:
      FRatio = std::clamp(FRatio, 2.25, 3.0);
      break;
    case bcCode_2_5_interleaved:
    case bcCode_2_5_industrial:
    case bcCode39:
    case bcCode39Extended:
    case bcCodeCodabar:
    case bcCodeEAN8:
    case bcCodeEAN13:
    case bcCodeUPC_A:
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
    case bcCodeUPC_Supp2:
    case bcCodeUPC_Supp5:
      FRatio = std::clamp(FRatio, 2.0, 3.0);
      break;
    default:
      break;
  }
  // With a module of 0 all four widths become 0; MakeData and DrawBarcode handle such an empty
  // symbol.
  const int modul = std::clamp(FModul, 0, 255);
  int wide;
  // Here the wide element is exactly two modules, so the table becomes 1, 2, 3 and 4 modules
  // whatever Ratio says. A Ratio that is not finite falls back to the same factor.
  if (IsModuleSymbology(FTyp))
    wide = 2 * modul;
  else
    wide = std::isfinite(FRatio) ? vlxRound(std::clamp(modul * FRatio, 0.0, 255.0)) : 2 * modul;
  // Integer arithmetic: Modul 2 with Ratio 2.5 gives wide 5 and the widths 2, 5, 7 and 10. In a
  // module symbology Modul 2 gives 2, 4, 6 and 8.
  FModules = {modul, std::min(wide, 255), std::min(wide * 3 / 2, 255), std::min(wide * 2, 255)};
}

void TvlxBarcode::OneBarProps(QChar Code, int& Width, TvlxBarLineType& LineType) const
{
  // The offset within each group of four selects the width. "4" and "9" belong to no group and
  // raise the error like any other stray character.
  const char16_t c = Code.unicode();
  if (c >= u'0' && c <= u'3') {
    Width = FModules[c - u'0'];
    LineType = white;
  } else if (c >= u'5' && c <= u'8') {
    Width = FModules[c - u'5'];
    LineType = black;
  } else if (c >= u'A' && c <= u'D') {
    Width = FModules[c - u'A'];
    LineType = black_half;
  } else {
    throw Exception(QStringLiteral("%1: internal Error").arg(ClassName()));
  }
}

qint64 TvlxBarcode::DataWidth(const QString& Data) const
{
  // Summed in 64 bits because MakeData measures the data before it has refused an overlong text.
  qint64 width = 0;
  for (QChar c : Data) {
    int w;
    TvlxBarLineType type;
    OneBarProps(c, w, type);
    width += w;
  }
  return width;
}

int TvlxBarcode::GetWidth()
{
  // Renders the symbol into a temporary bitmap just to measure it, so the angle influences the
  // result. The text is used as it stands, without EncodeText.
  if (vlxIsQRType(FTyp)) {
    TBitmap bitmap;
    ImagenQR(FText, FTyp, 1, FAngle, bitmap);
    return bitmap.Width();
  }
  // Measuring runs the full encoding: it can raise the same exceptions as drawing, and it
  // completes FText. The cast fits, as accepted data is at most about 10000 modules of up to 255
  // units.
  return int(DataWidth(MakeData()));
}

void TvlxBarcode::BadData(const QString& Text) const
{
  throw Exception(
      QStringLiteral("%1:%2 bad Data <%3>").arg(ClassName(), QString::fromLatin1(BCdata[FTyp].Name), Text));
}

void TvlxBarcode::BadLength() const
{
  throw Exception(QStringLiteral("Invalid Text len (%1)").arg(QString::fromLatin1(BCdata[FTyp].Name)));
}

// Works for each length in use because the weights count from the right. Digits must not be empty.
void TvlxBarcode::CheckEANDigit(const QString& Digits) const
{
  const qsizetype last = Digits.size() - 1;
  if (DigitAt(Digits, last) != Modulo10(Digits.left(last)))
    throw Exception(QStringLiteral("Invalid check digit (%1)").arg(QString::fromLatin1(BCdata[FTyp].Name)));
}

QString TvlxBarcode::MakeData()
{
  // Must come before measuring, since it also sets the element widths that DataWidth and the
  // division use.
  const QString data = EncodeText();
  // The lower bound of 1 avoids a division by zero when Modul is 0; the width is then 0 too and
  // passes.
  const qint64 modules = DataWidth(data) / std::max(FModules[0], 1);
  if (modules > vlxBarcodeMaxModules)
    throw Exception(QStringLiteral("The text is too long for %1: %2 characters make a symbol %3 modules wide, "
                                   "more than the %4 a page can hold")
                        .arg(QString::fromLatin1(BCdata[FTyp].Name))
                        .arg(FText.size())
                        .arg(modules)
                        .arg(vlxBarcodeMaxModules));
  return data;
}

QString TvlxBarcode::EncodeText()
{
  MakeModules();
  // Guards the table access below and those in the error helpers, which index BCdata with the
  // type.
  if (FTyp < 0 || FTyp >= vlxBarcodeTypeCount)
    throw Exception(QStringLiteral("%1: wrong BarcodeType").arg(ClassName()));
  // Starting over from the set text keeps repeated encodings equal. Otherwise a five-digit add-on
  // with Checksum would grow from "51234" to "512349" and fail its length test on the second run.
  FText = FSourceText;
  if (BCdata[FTyp].num) {
    FText = FText.trimmed();
    QString digits = FText;
    // Markers are removed only from the copy being tested; FText keeps them for Code_128. An empty
    // text passes the digit test and is left to the encoder, which may pad it with zeros.
    if (FTyp >= bcCodeEAN128A) digits.remove(FNC1);
    if (!std::all_of(digits.begin(), digits.end(), IsDigit))
      throw Exception(QStringLiteral("Barcode must be numeric"));
  }
  // The encoders for a fixed length, interleaved 2 of 5 and Code 128 may change FText; the const
  // ones encode it as it is.
  switch (FTyp) {
    case bcCode_2_5_interleaved:
      return Code_2_5_interleaved();
    case bcCode_2_5_industrial:
      return Code_2_5_industrial();
    case bcCode_2_5_matrix:
      return Code_2_5_matrix();
    case bcCode39:
      return Code_39(FText);
    case bcCode39Extended:
      return Code_39Extended();
    case bcCode93:
      return Code_93(FText);
    case bcCode93Extended:
      return Code_93Extended();
    case bcCodeMSI:
      return Code_MSI();
    case bcCodePostNet:
      return Code_PostNet();
    case bcCodeCodabar:
      return Code_Codabar();
    case bcCodeEAN8:
      return Code_EAN8();
    case bcCodeEAN13:
      return Code_EAN13();
    case bcCodeUPC_A:
      return Code_UPC_A();
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
      return Code_UPC_E();
    case bcCodeUPC_Supp5:
      return Code_Supp5();
    case bcCodeUPC_Supp2:
      return Code_Supp2();
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C:
      return Code_128();
    default:
      // QR symbols are drawn by the barcode object.
      return QStringLiteral("12345");
  }
}

// ---- the 2 of 5 family

QString TvlxBarcode::Code_2_5_interleaved()
{
  // Digits are encoded in pairs, so the check digit is added only to an odd count: "123" becomes
  // "1236", while "1234" stays as it is even with Checksum set.
  if (FCheckSum && FText.size() % 2 == 1) FText = DoCheckSumming(FText);
  // A digit without a partner cannot be encoded.
  if (FText.size() % 2 == 1) BadLength();
  QString data = QStringLiteral("5050");
  // The first digit of a pair sets the widths of five bars, the second those of the five spaces
  // between them. Patterns "10001" and "01001" interleave to "6051505061".
  for (qsizetype i = 0; i + 1 < FText.size(); i += 2) {
    const char* first = vlxBC25Patterns[DigitAt(FText, i)];
    const char* second = vlxBC25Patterns[DigitAt(FText, i + 1)];
    for (int j = 0; j < 5; ++j) {
      data += first[j] == '1' ? u'6' : u'5';
      data += second[j] == '1' ? u'1' : u'0';
    }
  }
  return data + QStringLiteral("605");
}

QString TvlxBarcode::Code_2_5_industrial() const
{
  // Two neighbouring "5" elements touch and read as one bar of two narrow widths, whatever Ratio
  // says.
  QString data = QStringLiteral("55055050");
  for (qsizetype i = 0; i < FText.size(); ++i) {
    const char* pattern = vlxBC25Patterns[DigitAt(FText, i)];
    // Only the bars carry data here; each is followed by a narrow space.
    for (int j = 0; j < 5; ++j)
      data += pattern[j] == '1' ? QStringLiteral("60") : QStringLiteral("50");
  }
  return data + QStringLiteral("55050550");
}

QString TvlxBarcode::Code_2_5_matrix() const
{
  QString data = QStringLiteral("705050");
  for (qsizetype i = 0; i < FText.size(); ++i) {
    const char* pattern = vlxBC25Patterns[DigitAt(FText, i)];
    // Bars and spaces both carry data: five elements starting and ending with a bar, so a narrow
    // space must follow to separate the next digit.
    for (int j = 0; j < 5; ++j) {
      if (j % 2 == 0)
        data += pattern[j] == '1' ? u'6' : u'5';
      else
        data += pattern[j] == '1' ? u'1' : u'0';
    }
    data += u'0';
  }
  return data + QStringLiteral("70505");
}

// ---- Code 39

QString TvlxBarcode::Code_39(const QString& Text) const
{
  // "*" opens and closes the symbol, and a narrow gap follows each character except the last.
  QString data = QString::fromLatin1(Code39Pattern('*')) + u'0';
  int sum = 0;
  for (QChar c : Text) {
    const TvlxBarChar* row = FindChar(vlxBCCode39, vlxBCCode39Count, c);
    // A "*" within the data would end the symbol early for a reader, so it is refused. The message
    // shows FText, not the expanded text of the extended variant.
    if (!row || row->Ch == '*') BadData(FText);
    data += QString::fromLatin1(row->Pattern) + u'0';
    sum += row->Value;
  }
  // This is Code 39's own modulo-43 character, so CheckSumMethod plays no part, and the printed
  // text does not show it.
  if (FCheckSum) {
    const TvlxBarChar* row = vlxBCCode39;
    // The search has no bound of its own: the table must hold a row for every value from 0 to 42.
    while (row->Value != sum % 43)
      ++row;
    data += QString::fromLatin1(row->Pattern) + u'0';
  }
  return data + QString::fromLatin1(Code39Pattern('*'));
}

QString TvlxBarcode::Code_39Extended() const
{
  QString expanded;
  for (QChar c : FText) {
    // Keeps the index within the 128 ASCII codes. The expanded sequences then pass through
    // Code_39, so a check character covers them too.
    if (c.unicode() > 127) BadData(FText);
    expanded += QString::fromLatin1(vlxBCCode39FullAscii[c.unicode()]);
  }
  return Code_39(expanded);
}

// ---- Code 93

QString TvlxBarcode::Code_93(const QString& Text) const
{
  // The shift characters come only from the full-ASCII sequences.
  const bool shifts = FTyp == bcCode93Extended;
  std::vector<int> values;
  values.reserve(size_t(Text.size()));
  for (QChar c : Text) {
    const TvlxBarChar* row = FindChar(vlxBCCode93, vlxBCCode93Count, c);
    // Values above 42 are the shift characters, which plain Code 93 text must not contain.
    if (!row || (!shifts && row->Value > 42)) BadData(FText);
    values.push_back(row->Value);
  }
  // Two check characters, weighted from the right: the first with 1 to 20 repeating, the second
  // with 1 to 15. The second also covers the first at weight 1, so the data starts at 2 and c is
  // added at the end. Values 1 and 2 give c = 2+2 = 4 and k = 4+3 = 7, so the second character is
  // 11.
  int c = 0, k = 0, w1 = 1, w2 = 2;
  for (auto v = values.rbegin(); v != values.rend(); ++v) {
    c = (c + w1 * *v) % 47;
    k = (k + w2 * *v) % 47;
    w1 = w1 == 20 ? 1 : w1 + 1;
    w2 = w2 == 15 ? 1 : w2 + 1;
  }
  values.push_back(c);
  values.push_back((k + c) % 47);
  QString widths = QStringLiteral("111141");
  // Check values have no character to search for, so the table is indexed by value and its rows
  // must lie in value order.
  for (int v : values)
    widths += QString::fromLatin1(vlxBCCode93[v].Pattern);
  // The stop pattern with one more bar; its odd count of widths makes the symbol end in a bar.
  widths += QStringLiteral("1111411");
  return FromWidths(widths);
}

QString TvlxBarcode::Code_93Extended() const
{
  QString expanded;
  for (QChar c : FText) {
    if (c.unicode() > 127) BadData(FText);
    // The sequences may contain shift characters; Code_93 admits them because FTyp is still the
    // extended type.
    expanded += QString::fromLatin1(vlxBCCode93FullAscii[c.unicode()]);
  }
  return Code_93(expanded);
}

// ---- MSI, PostNet, Codabar

QString TvlxBarcode::Code_MSI() const
{
  QString data = QStringLiteral("60");
  for (qsizetype i = 0; i < FText.size(); ++i)
    data += QString::fromLatin1(vlxBCMSI[DigitAt(FText, i)]);
  // The check digit is encoded whether or not Checksum is set, and FText is left alone, so the
  // printed text does not show it.
  data += QString::fromLatin1(vlxBCMSI[vlxMSICheckDigit(FText)]);
  return data + QStringLiteral("515");
}

QString TvlxBarcode::Code_PostNet() const
{
  // A full-height bar frames the digits at either end. No check digit is added, whatever Checksum
  // says.
  QString data = QStringLiteral("51");
  for (qsizetype i = 0; i < FText.size(); ++i)
    data += QString::fromLatin1(vlxBCPostNet[DigitAt(FText, i)]);
  return data + u'5';
}

QString TvlxBarcode::Code_Codabar() const
{
  // The symbol is framed by the characters A and B, which the text need not contain and the
  // printed text does not gain.
  QString data = QString::fromLatin1(CodabarPattern('A')) + u'0';
  for (QChar c : FText) {
    const TvlxBarChar* row = FindChar(vlxBCCodabar, vlxBCCodabarCount, c);
    if (!row) BadData(FText);
    data += QString::fromLatin1(row->Pattern) + u'0';
  }
  return data + QString::fromLatin1(CodabarPattern('B'));
}

// ---- EAN and UPC

QString TvlxBarcode::Code_EAN8()
{
  if (FCheckSum) {
    // Eight digits carry their check digit already.
    if (FText.size() > 8) BadLength();
    // "1234567" becomes "12345670".
    if (FText.size() < 8) FText = DoCheckSumming(SetLen(FText, 7));
  } else {
    // Without Checksum the last digit must already be the check digit: "1234567" is padded to
    // "01234567" and then refused, because "0123456" requires 5.
    FText = SetLen(FText, 8);
  }
  // Also reached with seven digits when the check method is csmNone.
  if (FText.size() != 8) BadLength();
  CheckEANDigit(FText);
  QString data = QStringLiteral("505");
  for (int i = 0; i < 4; ++i)
    data += QString::fromLatin1(vlxBCEanA[DigitAt(FText, i)]);
  // The left-hand digits end in a bar and the right-hand ones begin with a bar, so the centre
  // guard begins and ends with a space.
  data += QStringLiteral("05050");
  for (int i = 4; i < 8; ++i)
    data += QString::fromLatin1(vlxBCEanC[DigitAt(FText, i)]);
  return data + QStringLiteral("505");
}

QString TvlxBarcode::Code_EAN13()
{
  // Thirteen digits are taken as complete even with Checksum set. A shorter text is padded to 13
  // and loses one leading zero to make room for the check digit: "123" becomes "000000000123" and
  // then "0000000001236".
  if (FText.size() != 13) {
    FText = SetLen(FText, 13);
    if (FCheckSum) FText = DoCheckSumming(FText.mid(1));
  }
  if (FText.size() != 13) BadLength();
  CheckEANDigit(FText);
  // The first digit has no bars of its own: it is carried by the choice between sets A and B for
  // the six digits after it.
  const char* parity = vlxBCEan13Parity[DigitAt(FText, 0)];
  QString data = QStringLiteral("505");
  for (int i = 1; i <= 6; ++i) {
    const int d = DigitAt(FText, i);
    data += QString::fromLatin1(parity[i - 1] == 'A' ? vlxBCEanA[d] : vlxBCEanB[d]);
  }
  data += QStringLiteral("05050");
  for (int i = 7; i <= 12; ++i)
    data += QString::fromLatin1(vlxBCEanC[DigitAt(FText, i)]);
  return data + QStringLiteral("505");
}

QString TvlxBarcode::Code_UPC_A()
{
  if (FText.size() > 12) BadLength();
  // With Checksum eleven digits get their check digit (a twelfth is replaced).
  if (FCheckSum)
    FText = DoCheckSumming(SetLen(FText.left(11), 11));
  else
    FText = SetLen(FText, 12);
  // With csmNone and Checksum set only eleven digits are left, which is refused here.
  if (FText.size() != 12) BadLength();
  CheckEANDigit(FText);
  QString data = QStringLiteral("505");
  for (int i = 0; i < 6; ++i)
    data += QString::fromLatin1(vlxBCEanA[DigitAt(FText, i)]);
  data += QStringLiteral("05050");
  for (int i = 6; i < 12; ++i)
    data += QString::fromLatin1(vlxBCEanC[DigitAt(FText, i)]);
  return data + QStringLiteral("505");
}

QString TvlxBarcode::Code_UPC_E()
{
  if (FText.size() > 7) BadLength();
  const int numberSystem = FTyp == bcCodeUPC_E0 ? 0 : 1;
  // Six digits and the check digit; with Checksum six digits get theirs (a
  // seventh is replaced). Without a check method the text's own seventh
  // digit is the check digit.
  if (FCheckSum && FCheckSumMethod == csmModulo10) {
    const QString six = SetLen(FText.left(6), 6);
    FText = six + DigitChar(vlxUPCECheckDigit(six, numberSystem));
  } else {
    FText = SetLen(FText, 7);
  }
  const QString six = FText.left(6);
  const int standard = vlxUPCECheckDigit(six, numberSystem);
  // The check digit is not drawn either; it shows only in the parity of the six digits, so a wrong
  // one would make the symbol stand for another number.
  if (DigitAt(FText, 6) != standard)
    throw Exception(QStringLiteral("Invalid check digit (%1)").arg(QString::fromLatin1(BCdata[FTyp].Name)));
  const char* parity = vlxBCUpcEParity[standard];
  QString data = QStringLiteral("505");
  for (int i = 0; i < 6; ++i) {
    const int d = DigitAt(six, i);
    // Number system 1 uses the same parity rows with the two sets exchanged, which this comparison
    // does.
    const bool even = (parity[i] == 'E') == (numberSystem == 0);
    data += even ? Reversed(vlxBCEanC[d]) : QString::fromLatin1(vlxBCEanA[d]);
  }
  // There is no right half: the closing guard follows the six digits directly.
  return data + QStringLiteral("050505");
}

QString TvlxBarcode::Code_Supp5()
{
  if (FText.size() > 5) BadLength();
  FText = SetLen(FText, 5);
  const int check = vlxAddOnCheckDigit(FText);
  // The six-letter UPC-E rows all begin with E; skipping that letter leaves the parity of the five
  // add-on digits.
  const char* parity = vlxBCUpcEParity[check] + 1;
  QString data = QStringLiteral("506");
  for (int i = 0; i < 5; ++i) {
    // Add-on digits are parted by a narrow space and a narrow bar.
    if (i > 0) data += QStringLiteral("05");
    const int d = DigitAt(FText, i);
    data += parity[i] == 'E' ? Reversed(vlxBCEanC[d]) : QString::fromLatin1(vlxBCEanA[d]);
  }
  // Only the printed text gains this digit; the bars already carry it through their parity.
  if (FCheckSum) FText += DigitChar(check);
  return data;
}

QString TvlxBarcode::Code_Supp2()
{
  if (FText.size() > 2) BadLength();
  FText = SetLen(FText, 2);
  static const char* const parities[4] = {"oo", "oE", "Eo", "EE"};
  // The two-digit number modulo 4 selects the parity: "53" leaves 1, so the first digit uses the
  // odd set and the second the even one.
  const char* parity = parities[(DigitAt(FText, 0) * 10 + DigitAt(FText, 1)) % 4];
  QString data = QStringLiteral("506");
  for (int i = 0; i < 2; ++i) {
    if (i > 0) data += QStringLiteral("05");
    const int d = DigitAt(FText, i);
    data += parity[i] == 'E' ? Reversed(vlxBCEanC[d]) : QString::fromLatin1(vlxBCEanA[d]);
  }
  return data;
}

// ---- Code 128

QString TvlxBarcode::Code_128()
{
  int start;
  switch (FTyp) {
    case bcCode128A:
    case bcCodeEAN128A:
      start = 103;
      break;
    case bcCode128B:
    case bcCodeEAN128B:
      start = 104;
      break;
    case bcCode128C:
    case bcCodeEAN128C:
      start = 105;
      break;
    default:
      throw Exception(QStringLiteral("%1: wrong BarcodeType in Code_128").arg(ClassName()));
  }
  const bool ean = FTyp >= bcCodeEAN128A;
  const bool columnC = start == 105;
  QString widths = QString::fromLatin1(vlxBCCode128[start]);
  // The start character counts in the checksum with weight 1, as does the first character after
  // it. 103, 104 and 105 leave 0, 1 and 2.
  int sum = start % 103;
  int weight = 1;
  if (ean) {
    // Value 102, FNC1, directly after the start character marks the symbol as EAN 128. It takes
    // weight 1, so the text begins at weight 2.
    widths += QString::fromLatin1(vlxBCCode128[102]);
    sum = (sum + 102) % 103;
    weight = 2;
    // Markers are left out of the digit sum. Columns A and B admit letters, on which the summing
    // raises a conversion error. The digit goes on before any leading zero, which would not alter
    // it.
    if (FCheckSum) {
      QString digits = FText;
      digits.remove(FNC1);
      const QString checked = DoCheckSumming(digits);
      if (checked.size() > digits.size()) FText += checked.back();
    }
  }
  // An odd count of digits gets a leading zero, which the text shows too.
  if (columnC && FText.size() % 2 == 1) FText.prepend(u'0');
  qsizetype i = 0;
  while (i < FText.size()) {
    int value;
    // Tested first, in every column, so the marker cannot be encoded as plain characters.
    if (QStringView(FText).mid(i, 6) == FNC1) {
      value = 102;
      i += 6;
    } else if (columnC) {
      // Markers can split the digits unevenly even when the total length is even: in "1&FNC1;234"
      // the 1 has no partner and the text is refused.
      if (i + 1 >= FText.size() || !IsDigit(FText.at(i)) || !IsDigit(FText.at(i + 1))) BadData(FText);
      value = DigitAt(FText, i) * 10 + DigitAt(FText, i + 1);
      i += 2;
    } else {
      // Column A holds the characters 32 to 95, column B 32 to 126.
      const int c = FText.at(i).unicode();
      const int last = start == 103 ? 95 : 126;
      if (c < 32 || c > last) BadData(FText);
      value = c - 32;
      i += 1;
    }
    widths += QString::fromLatin1(vlxBCCode128[value]);
    sum = (sum + weight * value) % 103;
    // Keeps the weight between 1 and 103 so that long texts cannot overflow. After 103 comes 1,
    // which has the same remainder as 104.
    weight = weight % 103 + 1;
  }
  widths += QString::fromLatin1(vlxBCCode128[sum]);
  widths += QString::fromLatin1(vlxBCCode128Stop);
  return FromWidths(widths);
}

// ---- drawing

void TvlxBarcode::DoLines(const QString& Data, TCanvas* Canvas)
{
  PaintElements(Data, Canvas, TDevice{});
}

void TvlxBarcode::PaintElements(const QString& Data, TCanvas* Canvas, const TDevice& Device) const
{
  const double angle = NormalAngle(FAngle);
  // At right angles the elements are upright rectangles and can be filled as such. The exact sines
  // and cosines set below keep rounding noise out of their corners.
  const bool straight = std::fmod(angle, 90.0) == 0;
  double s, c;
  if (angle == 0) {
    s = 0, c = 1;
  } else if (angle == 90) {
    s = 1, c = 0;
  } else if (angle == 180) {
    s = 0, c = -1;
  } else if (angle == 270) {
    s = -1, c = 0;
  } else {
    s = std::sin(qDegreesToRadians(angle)), c = std::cos(qDegreesToRadians(angle));
  }
  const int W = int(DataWidth(Data));
  const int H = std::max(0, FHeight);
  // The offset that keeps the turned W x H rectangle in the positive quadrant.
  double ox, oy;
  // At 90 degrees with W = 95 and H = 50 the offset is (0, 95): the origin lands at (0, 95) and
  // the opposite corner at (50, 0), so the symbol reads upwards.
  if (s >= 0 && c >= 0) {
    ox = 0, oy = vlxRound(W * s);
  } else if (s >= 0) {
    ox = -vlxRound(W * c), oy = vlxRound(W * s - H * c);
  } else if (c >= 0) {
    ox = -vlxRound(H * s), oy = 0;
  } else {
    ox = -vlxRound(W * c) - vlxRound(H * s), oy = -vlxRound(H * c);
  }
  // Added after the rotation, so the origin moves the symbol along the page axes, not along its
  // own.
  ox += FLeft;
  oy += FTop;
  const auto corner = [&](double x, double y) {
    return TPoint{Device.X(ox + c * x + s * y), Device.Y(oy - s * x + c * y)};
  };

  TBrush* brush = Canvas->Brush();
  TPen* pen = Canvas->Pen();
  brush->SetStyle(bsSolid);
  // Without this, Polygon would outline each element and widen the bars.
  pen->SetStyle(psClear);
  int x = 0;
  for (QChar code : Data) {
    int w;
    TvlxBarLineType type;
    OneBarProps(code, w, type);
    // Spaces are painted as well, covering whatever lies beneath, unless their colour is clNone.
    const TColor color = type == white ? FColor : FColorBar;
    if (w > 0 && color != clNone) {
      // Two fifths are cut in whole units: at H = 50 a half bar spans 30 to 50.
      const double top = type == black_half ? H - H * 2 / 5 : 0;
      const std::vector<TPoint> points{corner(x, top), corner(x, H), corner(x + w, H), corner(x + w, top)};
      brush->SetColor(color);
      if (straight) {
        // Which corner is the top left depends on the angle, so the rectangle is gathered from all
        // four.
        TRect r{points[0].X, points[0].Y, points[0].X, points[0].Y};
        for (const TPoint& p : points) {
          r.Left = std::min(r.Left, p.X);
          r.Top = std::min(r.Top, p.Y);
          r.Right = std::max(r.Right, p.X);
          r.Bottom = std::max(r.Bottom, p.Y);
        }
        Canvas->FillRect(r);
      } else {
        Canvas->Polygon(points);
      }
    }
    // Advances for elements that were not painted too, or the following bars would shift.
    x += w;
  }
  pen->SetStyle(psSolid);
}

void TvlxBarcode::DrawBarcode(TCanvas* Canvas, const TRect& R, bool ShowText)
{
  // Comes first because a refused text raises its exception before anything is painted, and
  // because PaintText needs the completed FText.
  const QString data = MakeData();
  const int W = int(DataWidth(data));
  // The origin and, further down, Height are overwritten by the layout; values set by the caller
  // do not survive this call.
  FLeft = 0;
  FTop = 0;
  // The character height in pixels plus 2.
  const int T = 2 - FFont->Height();
  // Both divisions below need a positive W, which is 0 when Modul is 0.
  if (W <= 0 || R.Width() <= 0 || R.Height() <= 0) return;
  const bool ean = IsEANFamily(FTyp);
  // In the EAN family the bars lose only half the text height, and the digit bands are painted
  // over them, so the guard bars reach down between the digits. With T = 14 they lose 7 units;
  // other types lose 16 and clear the text entirely.
  const int reduce = ShowText ? (ean ? T / 2 : T + 2) : 0;
  // At 180 and 270 degrees the text lies at the top or left edge, so the bars are moved away from
  // it.
  const int shift = ShowText ? (ean ? (T + 2) / 2 : T + 2) : 0;
  const double angle = NormalAngle(FAngle);
  int MW, MH;
  if (angle == 0 || angle == 180) {
    // Device pixels per unit along the bars; the height is converted with the same factor. A 190 x
    // 100 rectangle with W = 95 gives z = 2 and MH = 50, so with T = 14 an EAN symbol gets bars of
    // 43 units.
    const double z = double(R.Width()) / W;
    MW = W;
    MH = vlxRound(R.Height() / z);
    FHeight = MH - reduce;
    if (angle == 180) FTop = shift;
  } else {
    // Taken for every angle other than 0 and 180, oblique ones included: the symbol's length is
    // fitted to the height of R.
    const double z = double(R.Height()) / W;
    MW = vlxRound(R.Width() / z);
    MH = W;
    FHeight = MW - reduce;
    if (angle == 270) FLeft = shift;
  }
  if (MW <= 0 || MH <= 0) return;
  // Text taller than the rectangle would otherwise give a negative bar height.
  FHeight = std::max(0, FHeight);
  // The drawing is laid out at MW x MH units and lands scaled in R: every
  // element edge falls on a whole device pixel, so bars stay sharp.
  const TDevice device{double(R.Left), double(R.Top), double(R.Width()) / MW, double(R.Height()) / MH};
  // Bars first: the text bands erase the part of them that lies under the digits.
  PaintElements(data, Canvas, device);
  if (ShowText) PaintText(Canvas, device, MW, MH, T, W);
}

void TvlxBarcode::PaintText(TCanvas* Canvas, const TDevice& Device, int MW, int MH, int T, int W)
{
  // X is where the text starts; X0 to X1 is the stretch cleared behind it. All three are drawing
  // units along the symbol.
  struct TPiece {
    QString Text;
    int X, X0, X1;
  };
  TFont* font = Canvas->Font();
  // Works on a copy, so the scaling and turning below leave the barcode's own font as it was.
  font->Assign(FFont.get());
  font->SetOrientation(0);
  // Measures before the font is scaled, so the text width is in drawing units like W.
  const auto centred = [&](const QString& Text) {
    return TPiece{Text, (W - Canvas->TextWidth(Text)) / 2, 0, W};
  };
  const QString& t = FText;
  std::vector<TPiece> pieces;
  switch (FTyp) {
    case bcCodeEAN8:
      // The offsets equal modules when Modul is 1. In EAN-13 a guard of 3 and six digits of 7 end
      // at 45, so the first band covers 3 to 45 and spares the guards; negative offsets and those
      // beyond W lie outside the bars.
      pieces = {{t.mid(0, 4), 3, 3, 30}, {t.mid(4, 4), 35, 35, W - 4}};
      break;
    case bcCodeEAN13:
      pieces = {{t.mid(0, 1), -8, -8, -2}, {t.mid(1, 6), 3, 3, 44}, {t.mid(7, 6), 49, 49, W - 4}};
      break;
    case bcCodeUPC_A:
      pieces = {{t.mid(0, 1), -8, -8, -2},
                {t.mid(1, 5), 10, 10, 44},
                {t.mid(6, 5), 49, 49, 83},
                {t.mid(11, 1), W + 1, W + 1, W + 8}};
      break;
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
      pieces = {{t.mid(0, 6), 3, 3, 44}, {t.mid(6, 1), W + 1, W + 1, W + 8}};
      break;
    default:
      if (IsCode128(FTyp)) {
        QString plain = t;
        // FNC1 has no printable form, so only the bars carry it.
        plain.remove(FNC1);
        pieces = {centred(plain)};
      } else {
        pieces = {centred(t)};
      }
      break;
  }

  // The outer call catches rounding up to a full turn: 359.6 becomes 360 and then 0.
  const int angle = int(NormalAngle(vlxRound(NormalAngle(FAngle))));
  // Character height runs across the reading direction, which is the device's X axis when the text
  // stands upright on its side.
  const double scale = angle == 90 || angle == 270 ? Device.ScaleX : Device.ScaleY;
  const int height = vlxRound(FFont->Height() * scale);
  // Keeps very small text from reaching a height of zero.
  font->SetHeight(height == 0 ? -1 : height);
  // Orientation counts in tenths of a degree, so 90 degrees is 900; the unrounded angle is used
  // here.
  font->SetOrientation(vlxRound(NormalAngle(FAngle) * 10));
  TBrush* brush = Canvas->Brush();
  for (const TPiece& p : pieces) {
    TRect band;
    int x, y;
    switch (angle) {
      case 90:
        // Text reads upwards here, so positions along the symbol are counted back from MH; Rect
        // puts the reversed edges in order.
        band = Device.Rect(MW - T, MH - p.X0, MW, MH - p.X1 - 1);
        x = Device.X(MW - T), y = Device.Y(MH - p.X);
        break;
      case 180:
        band = Device.Rect(MW - p.X0, 0, MW - p.X1 - 1, T + 2);
        x = Device.X(MW - p.X), y = Device.Y(T);
        break;
      case 270:
        band = Device.Rect(0, p.X0, T, p.X1 + 1);
        x = Device.X(T), y = Device.Y(p.X);
        break;
      default:
        // Serves 0 degrees and also every angle that is not a multiple of 90 after rounding.
        band = Device.Rect(p.X0, MH - T - 2, p.X1 + 1, MH);
        x = Device.X(p.X), y = Device.Y(MH - T);
        break;
    }
    brush->SetStyle(bsSolid);
    brush->SetColor(FColor);
    if (FColor != clNone) Canvas->FillRect(band);
    // The band is already filled, so the text must not paint a background box of its own over
    // neighbouring bars.
    brush->SetStyle(bsClear);
    Canvas->TextOut(x, y, p.Text);
  }
  // Leaves brush style and font orientation in their plain state for whatever is drawn next on
  // this canvas.
  brush->SetStyle(bsSolid);
  font->SetOrientation(0);
}

}  // namespace velmora
