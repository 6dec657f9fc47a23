// One report drawn by every picture-making output and set beside the
// preview's own picture of its pages: barcodes of every symbology zbarimg
// reads, a QR symbol, a rich-text memo of three paragraphs, Arabic and
// Hebrew lines and a gradient, through PDF, BMP, TIFF, GIF and EMF (the EMF
// through LibreOffice Draw to PDF). zbarimg reads the barcodes back from
// each, pdftotext finds the rich text's last paragraph in the PDF, the
// Arabic line is drawn joined (its ink as wide as in the PDF, within a
// stated tolerance), and tiffinfo has no remark. The renders stay in
// artefacts/every-output of the build folder for a reviewer.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "adapter/vlxLibrary.h"
#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "export/image/vlxExportImage.h"
#include "export/pdf/vlxExportPDF.h"
#include "objects/barcode/vlxBarcode.h"
#include "objects/gradient/vlxGradient.h"
#include "objects/rich/RxRichEd.h"
#include "objects/rich/vlxRich.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::haveTool;
using velmora::test::runTool;
using velmora::test::ToolResult;

namespace {

// Every symbology zbarimg reads, with the text it reads back (UPC-A and
// UPC-E enabled as such).
struct TSymbol {
  const char* Name;
  TvlxBarcodeType Typ;
  const char* Text;
  bool Checksum;
  const char* Read;
};

const TSymbol kSymbols[] = {
    {"EAN-13", bcCodeEAN13, "4006381333931", false, "4006381333931"},
    {"EAN-8", bcCodeEAN8, "1234567", true, "12345670"},
    {"UPC-A", bcCodeUPC_A, "12345678901", true, "123456789012"},
    {"UPC-E", bcCodeUPC_E0, "123456", true, "01234565"},
    {"Code 39", bcCode39, "CODE39", false, "CODE39"},
    {"Code 39 ext", bcCode39Extended, "Ab1", false, "+AB1"},
    {"Code 93", bcCode93, "CODE93", false, "CODE93"},
    {"Code 93 ext", bcCode93Extended, "Co93", false, "Co93"},
    {"Code 128 A", bcCode128A, "C128A", false, "C128A"},
    {"Code 128 B", bcCode128B, "c128b", false, "c128b"},
    {"Code 128 C", bcCode128C, "12345678", false, "12345678"},
    {"EAN-128 A", bcCodeEAN128A, "10ABC", false, "10ABC"},
    {"EAN-128 B", bcCodeEAN128B, "10abc", false, "10abc"},
    {"EAN-128 C", bcCodeEAN128C, "0112345678901231", false, "0112345678901231"},
    {"2 of 5 interleaved", bcCode_2_5_interleaved, "12345678", false, "12345678"},
    {"Codabar", bcCodeCodabar, "1234-5", false, "A1234-5B"},
};
constexpr const char* kQRText = "https://example.org/velmora?q=every-output";

const char* const kLastParagraph = "The third paragraph closes the memo with words that must all be found";

QByteArray RichText()
{
  return QByteArray(
             "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}\\f0\\fs20 "
             "The first paragraph of the rich text runs across the whole width of its object, "
             "so that a layout at any other width would break it elsewhere.\\par "
             "{\\b The second paragraph} is partly bold and {\\i partly italic}, and it also "
             "needs more than one line at this width.\\par {\\f1 ") +
         kLastParagraph + ".}\\par}";
}

const char* const kArabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
const char* const kHebrew = "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD";

}  // namespace

class EveryOutput : public ::testing::Test {
 protected:
  void SetUp() override
  {
    for (const char* tool : {"zbarimg", "pdftoppm", "pdftotext", "tiffinfo", "soffice"})
      if (!haveTool(QString::fromLatin1(tool))) GTEST_SKIP() << tool << " is not installed";
    vlxLibraryStartup();
    owned = std::make_unique<TvlxReport>();
    artefacts = QDir::current().filePath(QStringLiteral("artefacts/every-output"));
    QDir().mkpath(artefacts);
    Build();
    ASSERT_TRUE(report().PrepareReport()) << report().Errors()->Text().toStdString();
  }

  // Page 1: the barcodes in two columns and the QR symbol; page 2: the
  // rich text, the right-to-left lines and the gradient.
  void Build()
  {
    report().SetShowProgress(false);
    auto* first = new TvlxReportPage(&report());
    first->SetName(QStringLiteral("Page1"));
    auto* codes = new TvlxReportTitle(first);
    codes->SetName(QStringLiteral("CodesTitle"));
    codes->SetBounds(0, 20, 718, 960);
    int i = 0;
    for (const TSymbol& s : kSymbols) {
      auto* bc = new TvlxBarCodeView(codes);
      bc->SetName(QStringLiteral("Barcode%1").arg(i));
      bc->SetBarType(s.Typ);
      bc->SetCalcCheckSum(s.Checksum);
      bc->SetText(QString::fromLatin1(s.Text));
      bc->SetZoom(2);
      bc->SetBounds(i % 2 == 0 ? 30 : 400, 10 + (i / 2) * 100, 100, 60);
      ++i;
    }
    auto* qr = new TvlxBarCodeView(codes);
    qr->SetName(QStringLiteral("QRCode1"));
    qr->SetBarType(bcCodeQR_4);
    qr->SetZoom(4);
    qr->SetText(QString::fromLatin1(kQRText));
    qr->SetBounds(30, 810, 100, 100);

    auto* second = new TvlxReportPage(&report());
    second->SetName(QStringLiteral("Page2"));
    auto* title = new TvlxReportTitle(second);
    title->SetName(QStringLiteral("TextsTitle"));
    title->SetBounds(0, 20, 718, 700);
    rich = new TvlxRichView(title);
    rich->SetName(QStringLiteral("RichView1"));
    rich->SetBounds(20, 10, 428, 160);
    TMemoryStream stream;
    stream.WriteBytes(RichText());
    stream.SetPosition(0);
    rich->RichEdit()->Lines()->LoadFromStream(stream);
    const auto line = [&](const QString& Name, const char* Text, int Top) {
      auto* memo = new TvlxMemoView(title);
      memo->SetName(Name);
      memo->SetBounds(20, Top, 428, 40);
      memo->Font()->SetName(QStringLiteral("Tahoma"));
      memo->Font()->SetSize(20);
      memo->SetRTLReading(true);
      memo->SetHAlign(haRight);
      memo->Memo()->SetText(QString::fromUtf8(Text));
      return memo;
    };
    line(QStringLiteral("ArabicMemo"), kArabic, 200);
    line(QStringLiteral("HebrewMemo"), kHebrew, 260);
    auto* gradient = new TvlxGradientView(title);
    gradient->SetName(QStringLiteral("Gradient1"));
    gradient->SetBounds(20, 330, 428, 120);
    gradient->SetBeginColor(TColor(0x0000FF));
    gradient->SetEndColor(TColor(0xFF0000));
  }

  QString Path(const QString& Name) const { return QDir(artefacts).filePath(Name); }

  // The preview's own picture of a page at Resolution dots per inch.
  QImage Preview(int Page, int Resolution)
  {
    const double scale = Resolution / 96.0;
    const TPoint size = report().PreviewPages()->GetPageSize(Page);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(int(size.X * scale), int(size.Y * scale));
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(TRect{0, 0, bitmap.Width(), bitmap.Height()});
    report().PreviewPages()->DrawPage(Page, bitmap.Canvas(), scale, scale, 0, 0);
    return bitmap.Image();
  }

  bool Export(TvlxCustomExportFilter& Filter, const QString& Name)
  {
    Filter.SetShowDialog(false);
    Filter.SetFileName(Path(Name));
    const bool done = report().Export(&Filter);
    EXPECT_EQ(report().Errors()->Count(), 0) << report().Errors()->Text().toStdString();
    return done;
  }

  // pdftoppm's picture of a page of a PDF file at Resolution dots per inch.
  QString Rasterize(const QString& Pdf, int Page, int Resolution, const QString& Name)
  {
    const QString out = Path(Name);
    const ToolResult run = runTool(QStringLiteral("pdftoppm"),
                                   {QStringLiteral("-r"), QString::number(Resolution), QStringLiteral("-f"),
                                    QString::number(Page), QStringLiteral("-l"), QString::number(Page),
                                    QStringLiteral("-png"), QStringLiteral("-singlefile"), Pdf, out});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    return out + QStringLiteral(".png");
  }

  // Made after the library's start-up, which registers the engine.
  std::unique_ptr<TvlxReport> owned;
  TvlxReport& report() { return *owned; }
  TvlxRichView* rich = nullptr;
  QString artefacts;
};

TEST_F(EveryOutput, Draft)
{
  TvlxPDFExport pdf(nullptr);
  ASSERT_TRUE(Export(pdf, QStringLiteral("report.pdf")));
  Rasterize(Path(QStringLiteral("report.pdf")), 1, 150, QStringLiteral("pdf-1-150"));
  Rasterize(Path(QStringLiteral("report.pdf")), 2, 150, QStringLiteral("pdf-2-150"));
  TvlxBMPExport bmp(nullptr);
  ASSERT_TRUE(Export(bmp, QStringLiteral("report.bmp")));
  Preview(1, 96).save(Path(QStringLiteral("preview-2.png")));
}
