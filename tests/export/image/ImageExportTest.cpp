// The image exports through the export driver: stacked and separate
// pictures, cropping, resolution, monochrome, the slave export, the pages
// a stacked picture cannot hold, and the metafile export, read back by
// ImageMagick, tiffinfo and LibreOffice with poppler.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include "core/vlxUtils.h"
#include "export/image/vlxExportImage.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Pictures.h"
#include "tests/export/image/ImageTestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class ImageExportTest : public ::testing::Test {
 protected:
  LibraryRun Library;
  QTemporaryDir Dir;
  QString Path(const QString& Name) const { return Dir.filePath(Name); }

  template <class F>
  bool Export(PagesReport& Report, F& Filter, const QString& Name)
  {
    Filter.SetShowDialog(false);
    Filter.SetFileName(Path(Name));
    return Report.Report.Export(&Filter);
  }
};

quint32 U32(const QByteArray& B, int At)
{
  return qFromLittleEndian<quint32>(B.constData() + At);
}

}  // namespace

TEST_F(ImageExportTest, TwoPagesStackedInOnePicture)
{
  PagesReport report(2);
  ASSERT_TRUE(report.Prepare());
  ASSERT_EQ(report.Pages(), 2);
  TvlxBMPExport bmp(nullptr);
  bmp.SetSeparateFiles(false);
  ASSERT_TRUE(Export(report, bmp, "out.bmp")) << report.Errors().toStdString();
  EXPECT_EQ(report.Errors(), QString());
  EXPECT_EQ(Identify(Path("out.bmp")), QStringLiteral("794 2246"));
  EXPECT_EQ(bmp.Files->Count(), 1);
  // The second page's memo lies one page lower in the picture.
  EXPECT_EQ(Identify(Path("out.bmp"), QStringLiteral("%[pixel:p{5,5}]")),
            QStringLiteral("srgb(255,255,255)"));
}

TEST_F(ImageExportTest, SeparateFilesNumberedByPage)
{
  PagesReport report(2);
  ASSERT_TRUE(report.Prepare());
  TvlxJPEGExport jpeg(nullptr);
  jpeg.SetJPEGQuality(50);
  ASSERT_TRUE(Export(report, jpeg, "out.jpg")) << report.Errors().toStdString();
  EXPECT_FALSE(FileExists(Path("out.jpg")));
  EXPECT_EQ(Identify(Path("out.1.jpg"), QStringLiteral("%m %w %h %Q")), QStringLiteral("JPEG 794 1123 50"));
  EXPECT_EQ(Identify(Path("out.2.jpg"), QStringLiteral("%m %w %h")), QStringLiteral("JPEG 794 1123"));
  ASSERT_EQ(jpeg.Files->Count(), 2);
  EXPECT_EQ(jpeg.Files->Strings(1), Path("out.2.jpg"));
}

TEST_F(ImageExportTest, CropToTheObjectsAndResolution)
{
  PagesReport report(1);
  // The page background (a picture view over the whole page) never widens
  // the cropped area.
  report.Page->SetColor(clYellow);
  ASSERT_TRUE(report.Prepare());
  TvlxGIFExport gif(nullptr);
  gif.SetCropImages(true);
  ASSERT_TRUE(Export(report, gif, "crop.gif")) << report.Errors().toStdString();
  EXPECT_EQ(Identify(Path("crop.1.gif"), QStringLiteral("%m %w %h")), QStringLiteral("GIF 201 101"));

  TvlxBMPExport bmp(nullptr);
  bmp.SetCropImages(true);
  bmp.SetResolution(192);
  ASSERT_TRUE(Export(report, bmp, "crop.bmp"));
  EXPECT_EQ(Identify(Path("crop.1.bmp")), QStringLiteral("401 201"));
}

TEST_F(ImageExportTest, MonochromeAndTIFF)
{
  PagesReport report(2);
  ASSERT_TRUE(report.Prepare());
  TvlxBMPExport bmp(nullptr);
  bmp.SetMonochrome(true);
  ASSERT_TRUE(Export(report, bmp, "mono.bmp"));
  EXPECT_EQ(Identify(Path("mono.1.bmp"), QStringLiteral("%w %h %z %k")), QStringLiteral("794 1123 1 2"));

  TvlxTIFFExport tiff(nullptr);
  tiff.SetSeparateFiles(false);
  tiff.SetMonochrome(true);
  tiff.SetResolution(150);
  ASSERT_TRUE(Export(report, tiff, "pages.tif")) << report.Errors().toStdString();
  const ToolResult info = TiffInfo(Path("pages.tif"));
  EXPECT_EQ(info.exitCode, 0) << info.err.constData();
  EXPECT_TRUE(info.out.contains("Image Width: 1241 Image Length: 3509")) << info.out.constData();
  EXPECT_TRUE(info.out.contains("Resolution: 150, 150 pixels/inch")) << info.out.constData();
  EXPECT_TRUE(info.out.contains("Bits/Sample: 1")) << info.out.constData();

  // With MultiImage the stacked picture goes back to one image per page.
  TvlxTIFFExport multi(nullptr);
  multi.SetSeparateFiles(false);
  multi.SetMultiImage(true);
  ASSERT_TRUE(Export(report, multi, "multi.tif"));
  EXPECT_EQ(Identify(Path("multi.tif"), QStringLiteral("%w %h\n")), QStringLiteral("794 1123\n794 1123"));
}

TEST_F(ImageExportTest, SlaveExportWritesOneFileInTheTemporaryFolder)
{
  PagesReport report(2);
  ASSERT_TRUE(report.Prepare());
  report.Report.SetFileName(Path("monthly.vl3"));
  TvlxBMPExport bmp(nullptr);
  bmp.SlaveExport = true;
  bmp.SetShowDialog(false);
  ASSERT_TRUE(report.Report.Export(&bmp));
  EXPECT_FALSE(bmp.SeparateFiles());
  EXPECT_EQ(bmp.FileName(), vlxSystemTempFolder() + QStringLiteral("monthly.bmp"));
  ASSERT_EQ(bmp.Files->Count(), 1);
  EXPECT_EQ(Identify(bmp.FileName()), QStringLiteral("794 2246"));
  DeleteFile(bmp.FileName());
}

TEST_F(ImageExportTest, ACallersStreamGetsThePicture)
{
  PagesReport report(1);
  ASSERT_TRUE(report.Prepare());
  TMemoryStream stream;
  TvlxGIFExport gif(nullptr);
  gif.Stream = &stream;
  gif.SetShowDialog(false);
  ASSERT_TRUE(report.Report.Export(&gif));
  EXPECT_TRUE(stream.Bytes().startsWith("GIF89a"));
  EXPECT_EQ(gif.Files->Count(), 0);
}

// Regression: a stacked picture taller than 30,000 pixels lost the pages
// below without a word; they are named in an error now.
TEST_F(ImageExportTest, PagesBeyondTheHighestPictureAreNamed)
{
  // Narrow pages keep the picture small: 30 pages of 1123 pixels.
  PagesReport report(30);
  report.Page->SetPaperWidth(20);
  ASSERT_TRUE(report.Prepare());
  ASSERT_EQ(report.Pages(), 30);
  TvlxBMPExport bmp(nullptr);
  bmp.SetSeparateFiles(false);
  ASSERT_TRUE(Export(report, bmp, "tall.bmp"));
  // (beyond what identify's policy lets it open: the header tells)
  QFile tall(Path("tall.bmp"));
  ASSERT_TRUE(tall.open(QIODevice::ReadOnly));
  const QByteArray header = tall.read(26);
  EXPECT_EQ(U32(header, 18), 76u);
  EXPECT_EQ(U32(header, 22), 30000u);
  EXPECT_EQ(
      report.Errors(),
      QStringLiteral("Pages 27-30 do not fit into the picture (at most 30000 pixels a side) and are cut "
                     "off; export them with separate files or at a lower resolution\r\n"));
  // Within the limit nothing is reported.
  report.Report.Errors()->Clear();
  bmp.PageNumbers = QStringLiteral("1-26");
  ASSERT_TRUE(Export(report, bmp, "fits.bmp"));
  EXPECT_EQ(report.Errors(), QString());
}

// Regression: a stacked picture wider than 3,333 pixels failed whole ("Not
// enough memory for an image of 4962 x 30000 pixels"). A wide picture is
// less tall, so that it stays within the pixels a bitmap may have, and the
// pages it cannot hold are named.
TEST_F(ImageExportTest, AWideStackedPictureHoldsWhatFitsAndNamesTheRest)
{
  PagesReport report(20);
  ASSERT_TRUE(report.Prepare());
  ASSERT_EQ(report.Pages(), 20);
  TvlxBMPExport bmp(nullptr);
  bmp.SetSeparateFiles(false);
  bmp.SetResolution(600);
  ASSERT_TRUE(Export(report, bmp, "wide.bmp")) << report.Errors().toStdString();
  QFile wide(Path("wide.bmp"));
  ASSERT_TRUE(wide.open(QIODevice::ReadOnly));
  const QByteArray header = wide.read(26);
  const quint32 width = U32(header, 18), height = U32(header, 22);
  EXPECT_GT(width, 4900u);
  EXPECT_LT(height, 30000u);
  EXPECT_LE(qint64(width) * height, kMaxImagePixels);
  // A page is 7,016 pixels high at 600 dpi: two fit whole.
  EXPECT_GE(height, 2 * 7016u);
  EXPECT_EQ(
      report.Errors(),
      QStringLiteral("Pages 3-20 do not fit into the picture (at most %1 pixels high at its width of %2) "
                     "and are cut off; export them with separate files or at a lower resolution\r\n")
          .arg(height)
          .arg(width));
}

TEST_F(ImageExportTest, ExportNotPrintableIsTheFiltersOwn)
{
  PagesReport report(1);
  auto* memo = dynamic_cast<TvlxView*>(report.Report.FindObject(QStringLiteral("Text")));
  ASSERT_NE(memo, nullptr);
  memo->SetPrintable(false);
  ASSERT_TRUE(report.Prepare());
  TvlxBMPExport bmp(nullptr);
  bmp.SetCropImages(true);
  // The option set by name reaches the filter contract, not the export.
  bmp.TvlxCustomExportFilter::SetExportNotPrintable(true);
  ASSERT_TRUE(Export(report, bmp, "hidden.bmp"));
  EXPECT_EQ(Identify(Path("hidden.1.bmp")), QStringLiteral("794 1123"));
  bmp.SetExportNotPrintable(true);
  ASSERT_TRUE(Export(report, bmp, "shown.bmp"));
  EXPECT_EQ(Identify(Path("shown.1.bmp")), QStringLiteral("201 101"));
}

TEST_F(ImageExportTest, MetafileRecordsThePageAsVectors)
{
  PagesReport report(2);
  ASSERT_TRUE(report.Prepare());
  TvlxEMFExport emf(nullptr);
  emf.SetSeparateFiles(false);
  ASSERT_TRUE(Export(report, emf, "pages.emf")) << report.Errors().toStdString();
  QFile file(Path("pages.emf"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray b = file.readAll();
  // Two pages stacked: 2 x 1123 x 0.911 units high.
  EXPECT_EQ(U32(b, 40), 0x464D4520u);
  EXPECT_EQ(qint32(U32(b, 16)), 722);   // right, inclusive
  EXPECT_EQ(qint32(U32(b, 20)), 2045);  // bottom, inclusive
  EXPECT_EQ(U32(b, 48), quint32(b.size()));
  // The records: the texts as characters, no picture of the page.
  std::map<quint32, int> types;
  QStringList texts;
  for (int at = 0; at + 8 <= b.size();) {
    const quint32 type = U32(b, at), size = U32(b, at + 4);
    ASSERT_GE(size, 8u);
    ASSERT_EQ(size % 4, 0u);
    ++types[type];
    if (type == 84) {
      const quint32 count = U32(b, at + 44), offset = U32(b, at + 48);
      texts << QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + at + offset), count);
    }
    at += int(size);
  }
  EXPECT_EQ(texts.join('|'), QStringLiteral("Record 1|Record 2"));
  EXPECT_EQ(types[1], 1);
  EXPECT_EQ(types[14], 1);
  EXPECT_EQ(types[81], 0);
  EXPECT_GE(types[82], 1);

  // LibreOffice Draw reads it; its PDF shows the page's text.
  const ToolResult converted =
      runTool("soffice",
              {"-env:UserInstallation=file://" + Dir.filePath("profile"), "--headless", "--norestore",
               "--convert-to", "pdf", "--outdir", Dir.path(), Path("pages.emf")},
              {}, 300000);
  ASSERT_EQ(converted.exitCode, 0) << converted.err.constData();
  const ToolResult text = runTool("pdftotext", {Path("pages.pdf"), "-"});
  ASSERT_EQ(text.exitCode, 0) << text.err.constData();
  const QString shown = QString::fromUtf8(text.out).simplified();
  EXPECT_TRUE(shown.contains(QStringLiteral("Record 1"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Record 2"))) << shown.toStdString();
}

// A right-to-left memo's text is recorded in logical order with the
// right-to-left reading flag (ETO_RTLREADING), so a reader shows and finds
// it as written; LibreOffice's PDF of it holds the words in reading order.
TEST_F(ImageExportTest, MetafileKeepsRightToLeftTextInLogicalOrder)
{
  PagesReport report(1);
  auto* memo = dynamic_cast<TvlxMemoView*>(report.Report.FindObject(QStringLiteral("Text")));
  ASSERT_NE(memo, nullptr);
  const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
  memo->Memo()->SetText(hebrew);
  memo->SetRTLReading(true);
  ASSERT_TRUE(report.Prepare());
  TvlxEMFExport emf(nullptr);
  ASSERT_TRUE(Export(report, emf, "rtl.emf"));
  QFile file(Path("rtl.1.emf"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray b = file.readAll();
  QStringList texts;
  for (int at = 0; at + 8 <= b.size();) {
    const quint32 type = U32(b, at), size = U32(b, at + 4);
    ASSERT_GE(size, 8u);
    if (type == 84) {
      const quint32 count = U32(b, at + 44), offset = U32(b, at + 48), options = U32(b, at + 52);
      texts << QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + at + offset), count);
      EXPECT_EQ(options & 0x80, 0x80u) << texts.back().toStdString();
    }
    at += int(size);
  }
  EXPECT_EQ(texts.join(u'|'), hebrew);
  const ToolResult converted =
      runTool("soffice",
              {"-env:UserInstallation=file://" + Dir.filePath("profile"), "--headless", "--norestore",
               "--convert-to", "pdf", "--outdir", Dir.path(), Path("rtl.1.emf")},
              {}, 300000);
  ASSERT_EQ(converted.exitCode, 0) << converted.err.constData();
  const QString shown = QString::fromUtf8(runTool("pdftotext", {Path("rtl.1.pdf"), "-"}).out);
  EXPECT_TRUE(shown.contains(hebrew)) << shown.toStdString();
}

TEST_F(ImageExportTest, MetafileCropMovesTheDrawing)
{
  PagesReport report(1);
  ASSERT_TRUE(report.Prepare());
  TvlxEMFExport emf(nullptr);
  emf.SetCropImages(true);
  ASSERT_TRUE(Export(report, emf, "crop.emf"));
  QFile file(Path("crop.1.emf"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray b = file.readAll();
  // (100, 50) - (300, 150) at 0.911: 91, 46 to 274, 138 (one past).
  EXPECT_EQ(qint32(U32(b, 16)), 274 - 91 - 1);
  EXPECT_EQ(qint32(U32(b, 20)), 138 - 46 - 1);
  EXPECT_EQ(U32(b, 108), 10u);  // EMR_SETWINDOWORGEX first
  EXPECT_EQ(qint32(U32(b, 116)), 91);
  EXPECT_EQ(qint32(U32(b, 120)), 46);
  const ToolResult converted =
      runTool("soffice",
              {"-env:UserInstallation=file://" + Dir.filePath("profile"), "--headless", "--norestore",
               "--convert-to", "pdf", "--outdir", Dir.path(), Path("crop.1.emf")},
              {}, 300000);
  ASSERT_EQ(converted.exitCode, 0) << converted.err.constData();
  EXPECT_TRUE(QString::fromUtf8(runTool("pdftotext", {Path("crop.1.pdf"), "-"}).out).contains("Record 1"));
}
