// The symbologies no decoder here reads, checked module by module against
// patterns typed from their standards; the completion of texts (padding,
// check digits) and the refusal of text a symbology cannot carry; the
// element widths; drawing turned by quarter turns.
#include <gtest/gtest.h>

#include <QImage>

#include "BarcodeTestSupport.h"
#include "objects/barcode/vlxBarcod.h"
#include "platform/base/Exceptions.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The message MakeData raises, or "" when it encodes.
QString Failure(TvlxBarcodeType Typ, const QString& Text, bool Checksum = false)
{
  TvlxBarcode barcode(nullptr);
  barcode.SetTyp(Typ);
  barcode.SetChecksum(Checksum);
  barcode.SetText(Text);
  try {
    barcode.MakeData();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QString();
}

QString Completed(TvlxBarcodeType Typ, const QString& Text, bool Checksum)
{
  TvlxBarcode barcode(nullptr);
  barcode.SetTyp(Typ);
  barcode.SetChecksum(Checksum);
  barcode.SetText(Text);
  barcode.MakeData();
  return barcode.Text();
}

QString Modules(TvlxBarcodeType Typ, const QString& Text, bool Checksum = false)
{
  TvlxBarcode barcode(nullptr);
  barcode.SetTyp(Typ);
  barcode.SetChecksum(Checksum);
  barcode.SetText(Text);
  return ModuleRow(barcode, barcode.MakeData());
}

// Bits of a symbol written as narrow ("n") and wide ("w") elements that
// alternate bar and space from a bar, with a wide element two modules.
QString Elements(const char* Pattern)
{
  QString row;
  bool bar = true;
  for (const char* p = Pattern; *p; ++p) {
    if (*p == ' ') continue;
    row += QString(*p == 'w' ? 2 : 1, bar ? u'1' : u'0');
    bar = !bar;
  }
  return row;
}

}  // namespace

// ---- golden patterns of the symbologies no decoder reads

struct GoldenCase {
  const char* Name;
  TvlxBarcodeType Typ;
  const char* Text;
  QString Row;
};

class BarcodeGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(BarcodeGolden, ModulesFollowTheStandard)
{
  const GoldenCase& c = GetParam();
  EXPECT_EQ(Modules(c.Typ, QString::fromLatin1(c.Text)), c.Row);
}

namespace {

// MSI: a bit 0 is a narrow bar and a wide space, 1 a wide bar and a narrow
// space; start a wide bar, stop narrow bar, wide space, narrow bar. The
// modulo-10 check digit of 1234567 is 4, of 123456 it is 6.
QString MsiRow(const char* Bits)
{
  QString row = QStringLiteral("110");
  for (const char* b = Bits; *b; ++b)
    if (*b != ' ') row += *b == '1' ? QStringLiteral("110") : QStringLiteral("100");
  return row + QStringLiteral("1001");
}

// PostNet: full ("1") and half ("h") bars, each followed by a wide space,
// between two full frame bars.
QString PostNetRow(const char* Bars)
{
  QString row = QStringLiteral("100");
  for (const char* b = Bars; *b; ++b)
    if (*b != ' ') row += *b == '1' ? QStringLiteral("100") : QStringLiteral("h00");
  return row + u'1';
}

// EAN add-ons: start guard 1011, the digits' left-hand odd (L) or even (G)
// codes separated by 01.
QString AddOnRow(std::initializer_list<const char*> Codes)
{
  QString row = QStringLiteral("1011");
  bool first = true;
  for (const char* code : Codes) {
    if (!first) row += QStringLiteral("01");
    row += QString::fromLatin1(code);
    first = false;
  }
  return row;
}

const GoldenCase kGolden[] = {
    {"msi_odd", bcCodeMSI, "1234567", MsiRow("0001 0010 0011 0100 0101 0110 0111 0100")},
    {"msi_even", bcCodeMSI, "123456", MsiRow("0001 0010 0011 0100 0101 0110 0110")},
    {"postnet", bcCodePostNet, "1239", PostNetRow("hhh11 hh1h1 hh11h 1h1hh")},
    // Industrial 2 of 5: bars only (wide or narrow), each followed by a
    // narrow space; start wide wide narrow, stop wide narrow wide.
    {"industrial", bcCode_2_5_industrial, "12",
     Elements("w n w n n n") + Elements("wn nn nn nn wn") + Elements("nn wn nn nn wn") +
         Elements("w n n n w n")},
    // EAN-5 12345: check digit (1+3+5)*3 + (2+4)*9 = 81 -> 1, parity GLGLL.
    {"addon5", bcCodeUPC_Supp5, "12345", AddOnRow({"0110011", "0010011", "0100001", "0100011", "0110001"})},
    // EAN-2 34: 34 mod 4 = 2, parity GL.
    {"addon2", bcCodeUPC_Supp2, "34", AddOnRow({"0100001", "0100011"})},
    {"addon2_00", bcCodeUPC_Supp2, "0", AddOnRow({"0001101", "0001101"})},
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Standards, BarcodeGolden, ::testing::ValuesIn(kGolden),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(BarcodeSymbology, MatrixTwoOfFiveDigitsAreBarSpaceBarSpaceBarAndAGap)
{
  // Digit 1 is wide narrow narrow narrow wide, digit 2 narrow wide narrow
  // narrow wide; each ends with a narrow gap.
  const QString empty = Modules(bcCode_2_5_matrix, QString());
  const QString twelve = Modules(bcCode_2_5_matrix, QStringLiteral("12"));
  const qsizetype start = 8;  // the start: a bar of three modules, then n n n n n
  EXPECT_EQ(twelve.mid(start, twelve.size() - empty.size()),
            Elements("w n n n w") + u'0' + Elements("n w n n w") + u'0');
}

// ---- completing the text

TEST(BarcodeSymbology, CheckDigitsCompleteTheText)
{
  const struct {
    TvlxBarcodeType Typ;
    const char* Text;
    bool Checksum;
    const char* Completed;
  } cases[] = {
      {bcCodeEAN13, "123456789012", true, "1234567890128"},
      {bcCodeEAN13, "12345", true, "0000000123457"},
      {bcCodeEAN13, "1234567890128", true, "1234567890128"},
      {bcCodeEAN8, "1234567", true, "12345670"},
      {bcCodeEAN8, "12", true, "00000123"},
      {bcCodeEAN8, "12345670", false, "12345670"},
      {bcCodeUPC_A, "12345678901", true, "123456789012"},
      {bcCodeUPC_A, "123456789019", true, "123456789012"},
      {bcCodeUPC_E0, "123456", true, "1234565"},
      {bcCodeUPC_E0, "654321", true, "6543217"},
      {bcCodeUPC_E1, "123456", true, "1234562"},
      {bcCode_2_5_interleaved, "123", true, "1236"},
      {bcCode_2_5_interleaved, "1234", true, "1234"},
      {bcCodeUPC_Supp5, "12345", true, "123451"},
      {bcCodeUPC_Supp5, "12", false, "00012"},
      {bcCodeUPC_Supp2, "7", false, "07"},
      {bcCodeEAN128C, "0112345678901", true, "01123456789011"},
      {bcCode128C, "123", false, "0123"},
      {bcCodeMSI, " 123 ", false, "123"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Completed(c.Typ, QString::fromLatin1(c.Text), c.Checksum), QString::fromLatin1(c.Completed))
        << BCdata[c.Typ].Name << " " << c.Text;
}

TEST(BarcodeSymbology, EncodingTwiceGivesTheSameTextAndData)
{
  // Measuring and drawing both encode: the text carries one check digit.
  for (TvlxBarcodeType typ : {bcCodeEAN8, bcCodeEAN13, bcCodeUPC_A, bcCodeUPC_E0, bcCodeUPC_Supp5,
                              bcCodeEAN128C, bcCode_2_5_interleaved, bcCode128C}) {
    TvlxBarcode barcode(nullptr);
    barcode.SetTyp(typ);
    barcode.SetChecksum(true);
    barcode.SetText(QStringLiteral("12345"));
    const QString first = barcode.MakeData();
    const QString text = barcode.Text();
    barcode.GetWidth();
    EXPECT_EQ(barcode.MakeData(), first) << BCdata[typ].Name;
    EXPECT_EQ(barcode.Text(), text) << BCdata[typ].Name;
  }
}

TEST(BarcodeSymbology, TextASymbologyCannotCarryIsRefusedWithItsReason)
{
  const struct {
    TvlxBarcodeType Typ;
    const char* Text;
    bool Checksum;
    const char* Message;
  } cases[] = {
      {bcCodeEAN13, "12345678901234", false, "Invalid Text len (EAN13)"},
      {bcCodeEAN13, "1234567890123", false, "Invalid check digit (EAN13)"},
      // Zero-filled, the last digit is no check digit of the others.
      {bcCodeEAN13, "12345", false, "Invalid check digit (EAN13)"},
      {bcCodeEAN8, "123456789", true, "Invalid Text len (EAN8)"},
      {bcCodeEAN8, "12345678", false, "Invalid check digit (EAN8)"},
      {bcCodeUPC_A, "1234567890123", true, "Invalid Text len (UPC_A)"},
      {bcCodeUPC_E0, "1234566", false, "Invalid check digit (UPC_E0)"},
      {bcCodeUPC_E1, "12345678", true, "Invalid Text len (UPC_E1)"},
      {bcCodeUPC_Supp5, "123456", false, "Invalid Text len (UPC Supp5)"},
      {bcCodeUPC_Supp2, "123", false, "Invalid Text len (UPC Supp2)"},
      {bcCode_2_5_interleaved, "12345", false, "Invalid Text len (2_5_interleaved)"},
      {bcCodeEAN13, "12a4", false, "Barcode must be numeric"},
      {bcCodeEAN128C, "01&FNC1;2x", false, "Barcode must be numeric"},
      {bcCode39, "Code", false, "TvlxBarcode:Code39 bad Data <Code>"},
      {bcCode39, "A*B", false, "TvlxBarcode:Code39 bad Data <A*B>"},
      {bcCode39Extended, "caf\u00e9", false, "TvlxBarcode:Code39 Extended bad Data <caf\u00e9>"},
      {bcCode93, "abc", false, "TvlxBarcode:Code93 bad Data <abc>"},
      {bcCode93, "A[B", false, "TvlxBarcode:Code93 bad Data <A[B>"},
      {bcCode128A, "Ab", false, "TvlxBarcode:Code128A bad Data <Ab>"},
      {bcCode128B, "A\tB", false, "TvlxBarcode:Code128B bad Data <A\tB>"},
      {bcCode128C, "12A4", false, "TvlxBarcode:Code128C bad Data <12A4>"},
      {bcCodeCodabar, "12E4", false, "TvlxBarcode:Codebar bad Data <12E4>"},
      {bcCodeEAN128A, "AB", true, "'B' is not a valid integer value"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Failure(c.Typ, QString::fromUtf8(c.Text), c.Checksum), QString::fromUtf8(c.Message))
        << BCdata[c.Typ].Name << " " << c.Text;
  EXPECT_EQ(Failure(TvlxBarcodeType(30), QStringLiteral("1")),
            QStringLiteral("TvlxBarcode: wrong BarcodeType"));
}

TEST(BarcodeSymbology, SequencesAndTokensEncodeAsTheirCharacters)
{
  // Code 39 extended writes a lower-case letter as "+" and the capital.
  EXPECT_EQ(Modules(bcCode39Extended, QStringLiteral("a")), Modules(bcCode39, QStringLiteral("+A")));
  // Code 128 B: A, FNC1 (value 102), B; check (104 + 33 + 2*102 + 3*34) mod 103 = 31.
  TvlxBarcode barcode(nullptr);
  QString widths = QStringLiteral("211214") + QStringLiteral("111323") + QStringLiteral("411131") +
                   QStringLiteral("131123") + QStringLiteral("212321") + QStringLiteral("2331112");
  QString row;
  for (qsizetype i = 0; i < widths.size(); ++i)
    row += QString(widths[i].digitValue(), i % 2 == 0 ? u'1' : u'0');
  EXPECT_EQ(Modules(bcCode128B, QStringLiteral("A&FNC1;B")), row);
  // Code 128 C: "123" is 01 and 23.
  EXPECT_EQ(Modules(bcCode128C, QStringLiteral("123")), Modules(bcCode128C, QStringLiteral("0123")));
}

// ---- element widths

TEST(BarcodeSymbology, RatioIsClampedWhereTheSymbologyLimitsIt)
{
  TvlxBarcode barcode(nullptr);
  barcode.SetRatio(1.5);
  barcode.SetTyp(bcCodeEAN13);
  barcode.MakeModules();
  EXPECT_EQ(barcode.Ratio(), 2.0);
  barcode.SetRatio(1.5);
  barcode.SetTyp(bcCode128B);
  barcode.MakeModules();
  EXPECT_EQ(barcode.Ratio(), 1.5);
  barcode.SetRatio(4);
  barcode.SetTyp(bcCode_2_5_matrix);
  barcode.MakeModules();
  EXPECT_EQ(barcode.Ratio(), 3.0);
  barcode.SetRatio(2.5);
  barcode.SetTyp(bcCode39);
  barcode.SetModul(2);
  barcode.MakeModules();
  EXPECT_EQ(barcode.Modules(), (std::array<int, 4>{2, 5, 7, 10}));
}

TEST(BarcodeSymbology, ModuleSymbologiesKeepWholeModulesWhateverTheRatio)
{
  // EAN, UPC, Code 128 and Code 93 elements are 1 to 4 modules wide by
  // definition; a ratio of 3 must not make them 1, 3, 4 and 6.
  for (TvlxBarcodeType typ : {bcCodeEAN13, bcCode128B, bcCode93, bcCodeUPC_Supp5}) {
    TvlxBarcode barcode(nullptr);
    barcode.SetTyp(typ);
    barcode.SetRatio(3);
    barcode.MakeModules();
    EXPECT_EQ(barcode.Modules(), (std::array<int, 4>{1, 2, 3, 4})) << BCdata[typ].Name;
  }
  if (!haveTool(QStringLiteral("zbarimg"))) GTEST_SKIP() << "zbarimg is not installed";
  TvlxBarcode barcode(nullptr);
  barcode.SetTyp(bcCodeEAN13);
  barcode.SetRatio(3);
  barcode.SetText(QStringLiteral("4006381333931"));
  EXPECT_EQ(ZbarDecode(SavePng(RenderBarcode(barcode, 3), QStringLiteral("ean13-ratio3"))),
            QStringLiteral("4006381333931"));
}

TEST(BarcodeSymbology, OneBarPropsKnowsTheBarAlphabetOnly)
{
  TvlxBarcode barcode(nullptr);
  barcode.SetRatio(2);
  barcode.SetTyp(bcCodeMSI);
  barcode.MakeModules();
  int width = 0;
  TvlxBarLineType type = white;
  barcode.OneBarProps(u'7', width, type);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(type, black);
  barcode.OneBarProps(u'D', width, type);
  EXPECT_EQ(width, 4);
  EXPECT_EQ(type, black_half);
  try {
    barcode.OneBarProps(u'4', width, type);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TvlxBarcode: internal Error"));
  }
}

// ---- drawing

TEST(BarcodeSymbology, QuarterTurnsDrawBarsAcrossAndDecode)
{
  for (int angle : {0, 90, 180, 270}) {
    TvlxBarcode barcode(nullptr);
    barcode.SetTyp(bcCode128B);
    barcode.SetText(QStringLiteral("Turn 123"));
    barcode.SetAngle(angle);
    const int w = barcode.GetWidth();
    const bool across = angle == 90 || angle == 270;
    // A rectangle of 3 pixels a module along the bars, 150 pixels across.
    const int along = 3 * w, height = 150;
    TBitmap bitmap;
    bitmap.SetSize(across ? height + 80 : along + 80, across ? along + 80 : height + 80);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
    const TRect r = across ? TRect{40, 40, 40 + height, 40 + along} : TRect{40, 40, 40 + along, 40 + height};
    barcode.DrawBarcode(bitmap.Canvas(), r, true);
    const QImage image = bitmap.Image();
    // The first bar (of the start character) fills its module column or
    // row along the bar height: the rectangle less the text.
    int dark = 0;
    for (int k = 0; k < height; ++k) {
      const int x = across ? r.Left + k : (angle == 0 ? r.Left + 1 : r.Right - 2);
      const int y = across ? (angle == 90 ? r.Bottom - 2 : r.Top + 1) : r.Top + k;
      if (qGray(image.pixel(x, y)) < 128) ++dark;
    }
    // The bars end where the text's band begins.
    EXPECT_NEAR(dark, barcode.Height() * 3, 1) << angle;
    EXPECT_LT(barcode.Height() * 3, height - 40) << angle;
    if (haveTool(QStringLiteral("zbarimg"))) {
      EXPECT_EQ(ZbarDecode(SavePng(image, QStringLiteral("turn-%1").arg(angle))), QStringLiteral("Turn 123"))
          << angle;
    }
  }
}
