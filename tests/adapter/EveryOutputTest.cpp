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
#include "objects/RichTestSupport.h"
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
// UPC-E enabled as such; Code 39 full ASCII as its sequences; Codabar
// with its start and stop characters).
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
    {"Code 39 ext", bcCode39Extended, "Ab1", false, "A+B1"},
    {"Code 93", bcCode93, "CODE93", false, "CODE93"},
    {"Code 93 ext", bcCode93Extended, "Co93", false, "Co93"},
    {"Code 128 A", bcCode128A, "C128A", false, "C128A"},
    {"Code 128 B", bcCode128B, "c128b", false, "c128b"},
    {"Code 128 C", bcCode128C, "12345678", false, "12345678"},
    {"EAN-128 A", bcCodeEAN128A, "10ABC", false, "10ABC"},
    {"EAN-128 B", bcCodeEAN128B, "10abc", false, "10abc"},
    {"EAN-128 C", bcCodeEAN128C, "0112345678901231", false, "0112345678901231"},
    {"2 of 5 interleaved", bcCode_2_5_interleaved, "12345678", false, "12345678"},
    {"Codabar", bcCodeCodabar, "1234-5678$:/.+", false, "A1234-5678$:/.+B"},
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

class EveryOutput : public ::testing::Test {
 protected:
  void SetUp() override
  {
    for (const char* tool : {"zbarimg", "pdftoppm", "pdftotext", "tiffinfo", "soffice", "convert"})
      if (!haveTool(QString::fromLatin1(tool))) GTEST_SKIP() << tool << " is not installed";
    vlxLibraryStartup();
    owned = std::make_unique<TvlxReport>();
    artefacts = QDir::current().filePath(QStringLiteral("artefacts/every-output"));
    QDir().mkpath(artefacts);
    Build();
    ASSERT_TRUE(report().PrepareReport()) << report().Errors()->Text().toStdString();
  }

  // Page 1: the barcodes in two columns, Codabar and the QR symbol below
  // them; page 2: the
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
    TvlxBarCodeView* codabar = nullptr;
    for (const TSymbol& s : kSymbols) {
      auto* bc = new TvlxBarCodeView(codes);
      if (s.Typ == bcCodeCodabar) codabar = bc;
      bc->SetName(QStringLiteral("Barcode%1").arg(i));
      bc->SetBarType(s.Typ);
      bc->SetCalcCheckSum(s.Checksum);
      bc->SetText(QString::fromLatin1(s.Text));
      bc->SetZoom(2);
      bc->SetBounds(i % 2 == 0 ? 30 : 400, 10 + (i / 2) * 100, 100, 60);
      ++i;
    }
    // Codabar's wide elements are only twice the narrow ones: zbarimg
    // wants more pixels a module to tell them apart at 150 dots per inch.
    codabar->SetZoom(3);
    codabar->SetBounds(30, 810, 100, 60);
    auto* qr = new TvlxBarCodeView(codes);
    qr->SetName(QStringLiteral("QRCode1"));
    qr->SetBarType(bcCodeQR_4);
    qr->SetZoom(4);
    qr->SetText(QString::fromLatin1(kQRText));
    qr->SetBounds(600, 790, 100, 100);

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

// The blocks of ink of a page from the top: runs of rows holding dark
// pixels (gaps of up to 2 rows inside a block), each with the columns its
// dark pixels span. On page 2 they are the rich text's five lines, the
// Arabic line, the Hebrew line and the gradient.
std::vector<QRect> InkBlocks(const QImage& Picture)
{
  const QImage rgb = Picture.convertToFormat(QImage::Format_RGB32);
  std::vector<QRect> blocks;
  int gap = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    int left = -1, right = -1;
    for (int x = 0; x < rgb.width(); ++x)
      if (qGray(line[x]) < 160) {
        if (left < 0) left = x;
        right = x;
      }
    if (left < 0) {
      ++gap;
      continue;
    }
    const QRect row(left, y, right - left + 1, 1);
    if (!blocks.empty() && gap <= 2)
      blocks.back() |= row;
    else
      blocks.push_back(row);
    gap = 0;
  }
  return blocks;
}

std::string Text(const std::vector<QRect>& Blocks)
{
  std::string out;
  for (const QRect& r : Blocks)
    out +=
        QStringLiteral("[%1,%2 %3x%4] ").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
  return out;
}

// True when the blocks of a render are those of the reference moved by at
// most Tolerance pixels at each edge, after scaling the reference by Scale
// about the top left corner of its last block onto that of the render's.
bool SameBlocks(const std::vector<QRect>& Render, const std::vector<QRect>& Reference, int Tolerance,
                double Scale = 1)
{
  if (Render.size() != Reference.size() || Render.empty()) return false;
  const QPointF from = Reference.back().topLeft(), to = Render.back().topLeft();
  for (size_t i = 0; i < Render.size(); ++i) {
    const QPointF a = to + (QPointF(Reference[i].topLeft()) - from) * Scale;
    const QPointF b = to + (QPointF(Reference[i].bottomRight()) - from) * Scale;
    if (std::abs(Render[i].left() - a.x()) > Tolerance || std::abs(Render[i].top() - a.y()) > Tolerance ||
        std::abs(Render[i].right() - b.x()) > Tolerance || std::abs(Render[i].bottom() - b.y()) > Tolerance)
      return false;
  }
  return true;
}

// The pixels of Area (report pixels scaled to Resolution) that are not
// pure white.
int Speckles(const QImage& Picture, const QRectF& Area, int Resolution)
{
  const double k = Resolution / 96.0;
  const QRect area = QRectF(Area.x() * k, Area.y() * k, Area.width() * k, Area.height() * k).toRect();
  const QImage rgb = Picture.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((rgb.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++count;
  return count;
}

// What zbarimg reads from a picture, sorted, one a line.
QString Decoded(const QString& Path)
{
  const ToolResult run = runTool(QStringLiteral("zbarimg"),
                                 {QStringLiteral("--raw"), QStringLiteral("-q"),
                                  QStringLiteral("-Supca.enable"), QStringLiteral("-Supce.enable"), Path});
  QStringList found = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
  found.sort();
  return found.join(u'\n');
}

QString Expected()
{
  QStringList expected{QString::fromLatin1(kQRText)};
  for (const TSymbol& s : kSymbols)
    expected << QString::fromLatin1(s.Read);
  expected.sort();
  return expected.join(u'\n');
}

// Between the Hebrew line and the gradient (report pixels): paper only.
const QRectF kPaperArea(20, 302, 428, 26);
// Ink block 5 of page 2 is the Arabic line.
constexpr size_t kArabicBlock = 5;

}  // namespace

TEST_F(EveryOutput, EachRenderShowsWhatThePreviewShows)
{
  constexpr int kDpi = 150;
  // The preview's own pictures: the reference every render is held to.
  const QImage preview1 = Preview(0, kDpi), preview2 = Preview(1, kDpi);
  preview1.save(Path(QStringLiteral("preview.1.png")));
  preview2.save(Path(QStringLiteral("preview.2.png")));
  EXPECT_EQ(Decoded(Path(QStringLiteral("preview.1.png"))).toStdString(), Expected().toStdString());
  const std::vector<QRect> reference = InkBlocks(preview2);
  ASSERT_EQ(reference.size(), 8u) << Text(reference);
  // The rich text fills its object's width (428 pixels less the gaps).
  EXPECT_GT(reference[0].width(), 0.8 * 428 * kDpi / 96) << Text(reference);
  // Each render's blocks lie within 6 pixels (1 mm) of the preview's: a
  // line laid out at another width, or Arabic letters drawn apart (wider
  // by a third), falls far outside.
  constexpr int kTolerance = 6;

  // PDF: vector barcodes read at 150 and 300 dots per inch, the rich
  // text's last paragraph found as text, the page as the preview shows it.
  TvlxPDFExport pdf(nullptr);
  ASSERT_TRUE(Export(pdf, QStringLiteral("report.pdf")));
  const QString pdfPath = Path(QStringLiteral("report.pdf"));
  for (int dpi : {150, 300})
    EXPECT_EQ(Decoded(Rasterize(pdfPath, 1, dpi, QStringLiteral("pdf.1.%1").arg(dpi))).toStdString(),
              Expected().toStdString())
        << dpi;
  const ToolResult text = runTool(QStringLiteral("pdftotext"), {pdfPath, QStringLiteral("-")});
  EXPECT_TRUE(QString::fromUtf8(text.out).simplified().contains(QString::fromLatin1(kLastParagraph)))
      << text.out.constData();
  const std::vector<QRect> pdfBlocks =
      InkBlocks(QImage(Rasterize(pdfPath, 2, kDpi, QStringLiteral("pdf.2.%1").arg(kDpi))));
  EXPECT_TRUE(SameBlocks(pdfBlocks, reference, kTolerance)) << Text(pdfBlocks) << "\n" << Text(reference);

  // The pictures, each at the preview's resolution, one file per page.
  struct TPictureCase {
    const char* Extension;
    std::unique_ptr<TvlxCustomImageExport> Filter;
  };
  TPictureCase pictures[] = {{"bmp", std::make_unique<TvlxBMPExport>(nullptr)},
                             {"tif", std::make_unique<TvlxTIFFExport>(nullptr)},
                             {"gif", std::make_unique<TvlxGIFExport>(nullptr)}};
  for (TPictureCase& c : pictures) {
    SCOPED_TRACE(c.Extension);
    c.Filter->SetResolution(kDpi);
    ASSERT_TRUE(Export(*c.Filter, QStringLiteral("report.") + QLatin1String(c.Extension)));
    const QString page1 = Path(QStringLiteral("report.1.") + QLatin1String(c.Extension));
    const QString page2 = Path(QStringLiteral("report.2.") + QLatin1String(c.Extension));
    // ImageMagick reads each picture for zbarimg and for the comparison.
    const QString png1 = Path(QStringLiteral("%1.1.png").arg(QLatin1String(c.Extension)));
    const QString png2 = Path(QStringLiteral("%1.2.png").arg(QLatin1String(c.Extension)));
    ASSERT_EQ(runTool(QStringLiteral("convert"), {page1, png1}).exitCode, 0);
    ASSERT_EQ(runTool(QStringLiteral("convert"), {page2, png2}).exitCode, 0);
    EXPECT_EQ(Decoded(png1).toStdString(), Expected().toStdString());
    const QImage picture(png2);
    const std::vector<QRect> blocks = InkBlocks(picture);
    EXPECT_TRUE(SameBlocks(blocks, reference, kTolerance)) << Text(blocks) << "\n" << Text(reference);
    EXPECT_EQ(Speckles(picture, kPaperArea, kDpi), 0);
    if (QLatin1String(c.Extension) == QLatin1String("tif")) {
      for (const QString& page : {page1, page2}) {
        const ToolResult info = runTool(QStringLiteral("tiffinfo"), {page});
        EXPECT_EQ(info.exitCode, 0);
        EXPECT_TRUE(info.err.trimmed().isEmpty()) << info.err.constData();
      }
    }
  }

  // EMF, as LibreOffice Draw makes a PDF of it: barcodes read, the
  // right-to-left lines found as text in reading order, the page as the
  // preview shows it at the metafile's scale of 0.911 (within 2 % more).
  TvlxEMFExport emf(nullptr);
  ASSERT_TRUE(Export(emf, QStringLiteral("report.emf")));
  const QString emfFolder = Path(QStringLiteral("emf"));
  QDir().mkpath(emfFolder);
  const QStringList converted =
      test::OfficeConvert({Path(QStringLiteral("report.1.emf")), Path(QStringLiteral("report.2.emf"))},
                          QStringLiteral("pdf"), emfFolder, QStringLiteral("draw_emf_import"));
  ASSERT_EQ(converted.size(), 2);
  EXPECT_EQ(Decoded(Rasterize(converted[0], 1, kDpi, QStringLiteral("emf.1.%1").arg(kDpi))).toStdString(),
            Expected().toStdString());
  const QString emfText = test::PdfText(converted[1]).simplified();
  EXPECT_TRUE(emfText.contains(QString::fromUtf8(kArabic))) << emfText.toStdString();
  EXPECT_TRUE(emfText.contains(QString::fromUtf8(kHebrew))) << emfText.toStdString();
  const std::vector<QRect> emfBlocks =
      InkBlocks(QImage(Rasterize(converted[1], 1, kDpi, QStringLiteral("emf.2.%1").arg(kDpi))));
  EXPECT_TRUE(SameBlocks(emfBlocks, reference, kTolerance + int(0.02 * reference[0].width()),
                         TvlxEMFExport::MetafileScale))
      << Text(emfBlocks) << "\n"
      << Text(reference);
  // The Arabic line of each render is joined: as wide as the preview's.
  ASSERT_GT(emfBlocks.size(), kArabicBlock);
  EXPECT_NEAR(emfBlocks[kArabicBlock].width(), reference[kArabicBlock].width() * TvlxEMFExport::MetafileScale,
              0.05 * reference[kArabicBlock].width());
}
