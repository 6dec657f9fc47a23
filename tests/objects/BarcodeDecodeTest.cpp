// Every symbology a real decoder reads is drawn at 4 pixels a module and read
// back by zbarimg (zbar-tools) and by python3-zxing-cpp: each must return
// exactly the data, with the check digits the barcode computed. The
// pictures stay in artefacts/barcodes of the build folder for a reviewer.
#include <gtest/gtest.h>

#include "BarcodeTestSupport.h"
#include "objects/barcode/vlxBarcod.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

struct DecodeCase {
  const char* Name;
  TvlxBarcodeType Typ;
  const char* Text;
  bool Checksum;
  // What the barcode's text becomes, what zbarimg and zxing-cpp read
  // (null: that decoder does not read the symbology).
  const char* Completed;
  const char* Zbar;
  const char* Zxing;
};

// Neither decoder here turns Code 39 full-ASCII sequences back into
// characters: both read the sequences. zbarimg reads Codabar with its
// start and stop characters, zxing-cpp without. UPC-E of number system 1
// is read by zxing-cpp only.
// The check digits below are worked out by hand from the standards:
// EAN-13 1234567890128, EAN-8 12345670, UPC-A 123456789012; UPC-E 123456
// stands for UPC-A 01234500006 (check 5) and in number system 1 for
// 11234500006 (check 2); Code 39 "CODE-39 TEST" sums to 249, 249 mod 43 = 34
// is "Y"; Interleaved 2 of 5 "123456789" gets 5 (weights 3 1 3 ... from
// the right: 9*3+8+7*3+6+5*3+4+3*3+2+1*3 = 95).
// The characters 32 to 126, 32 to 95 and the pairs 00 to 99.
constexpr char kPrintable[] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
constexpr char kUpper[] = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839404142434445464748495051"
    "525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

const DecodeCase kCases[] = {
    {"ean13", bcCodeEAN13, "123456789012", true, "1234567890128", "1234567890128", "1234567890128"},
    {"ean13_given", bcCodeEAN13, "4006381333931", false, "4006381333931", "4006381333931", "4006381333931"},
    {"ean8", bcCodeEAN8, "1234567", true, "12345670", "12345670", "12345670"},
    {"upca", bcCodeUPC_A, "12345678901", true, "123456789012", "123456789012", "123456789012"},
    {"upce0", bcCodeUPC_E0, "123456", true, "1234565", "01234565", "01234565"},
    {"upce1", bcCodeUPC_E1, "123456", true, "1234562", nullptr, "11234562"},
    {"code39", bcCode39, "CODE-39 TEST", true, "CODE-39 TEST", "CODE-39 TESTY", "CODE-39 TESTY"},
    {"code39_plain", bcCode39, "ABC-123 $/+%.", false, "ABC-123 $/+%.", "ABC-123 $/+%.", "ABC-123 $/+%."},
    {"code39ext", bcCode39Extended, "Code 39!", false, "Code 39!", "C+O+D+E 39/A", "C+O+D+E 39/A"},
    {"code93", bcCode93, "CODE 93-$/+%.", false, "CODE 93-$/+%.", "CODE 93-$/+%.", "CODE 93-$/+%."},
    {"code93ext", bcCode93Extended, "Code 93 <ok>!", false, "Code 93 <ok>!", "Code 93 <ok>!",
     "Code 93 <ok>!"},
    {"code128a", bcCode128A, "CODE 128-A", false, "CODE 128-A", "CODE 128-A", "CODE 128-A"},
    {"code128b", bcCode128B, "Code 128 b {ok}", false, "Code 128 b {ok}", "Code 128 b {ok}",
     "Code 128 b {ok}"},
    {"code128c", bcCode128C, "12345678", false, "12345678", "12345678", "12345678"},
    {"code128c_odd", bcCode128C, "12345", false, "012345", "012345", "012345"},
    {"ean128a", bcCodeEAN128A, "10ABC", false, "10ABC", "10ABC", "10ABC"},
    {"ean128b", bcCodeEAN128B, "10abc", false, "10abc", "10abc", "10abc"},
    {"ean128c", bcCodeEAN128C, "0112345678901231", false, "0112345678901231", "0112345678901231",
     "0112345678901231"},
    {"i25", bcCode_2_5_interleaved, "123456789", true, "1234567895", "1234567895", "1234567895"},
    {"i25_even", bcCode_2_5_interleaved, "12345678", false, "12345678", "12345678", "12345678"},
    // Every character of the tables: the rows no other case uses are read too.
    {"code39_all", bcCode39, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", false,
     "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%",
     "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"},
    {"code93_all", bcCode93, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", false,
     "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%",
     "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%"},
    {"code93ext_all", bcCode93Extended, kPrintable, false, kPrintable, kPrintable, kPrintable},
    {"code128a_all", bcCode128A, kUpper, false, kUpper, kUpper, kUpper},
    {"code128b_all", bcCode128B, kPrintable, false, kPrintable, kPrintable, kPrintable},
    {"code128c_all", bcCode128C, kPairs, false, kPairs, kPairs, kPairs},
    {"codabar", bcCodeCodabar, "1234-5678$:/.+", false, "1234-5678$:/.+", "A1234-5678$:/.+B",
     "1234-5678$:/.+"},
};

class BarcodeDecode : public ::testing::TestWithParam<DecodeCase> {};

}  // namespace

TEST_P(BarcodeDecode, DecodersReadExactlyTheData)
{
  if (!haveTool(QStringLiteral("zbarimg"))) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  const DecodeCase& c = GetParam();
  TvlxBarcode barcode(nullptr);
  barcode.SetTyp(c.Typ);
  barcode.SetChecksum(c.Checksum);
  barcode.SetText(QString::fromLatin1(c.Text));
  const QString path = SavePng(RenderBarcode(barcode, 4), QStringLiteral("decode-") + QLatin1String(c.Name));
  EXPECT_EQ(barcode.Text(), QString::fromLatin1(c.Completed));
  if (c.Zbar) {
    EXPECT_EQ(ZbarDecode(path, {QStringLiteral("-Supca.enable"), QStringLiteral("-Supce.enable")}),
              QString::fromLatin1(c.Zbar))
        << path.toStdString();
  }
  QString format;
  const QString zxing = ZxingDecode(path, &format);
  if (format == QLatin1String("unavailable")) GTEST_SKIP() << "python3-zxing-cpp is not installed";
  if (c.Zxing) {
    EXPECT_EQ(zxing, QString::fromLatin1(c.Zxing)) << format.toStdString() << " " << path.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Symbologies, BarcodeDecode, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) {
                           return std::string(info.param.Name);
                         });
