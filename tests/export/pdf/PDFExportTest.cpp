#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/vlxPages.h"
#include "export/pdf/vlxExportPDF.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

namespace {

// The driver's quiet stop, known to the filter by its class name.
class EExportTerminatedStandIn : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EExportTerminated"); }
  bool InheritsFrom(const QString& name) const override
  {
    return name == QStringLiteral("EExportTerminated") || Exception::InheritsFrom(name);
  }
};

// Drives the filter as the export driver does, over `pages` report pages.
void runExport(TvlxPDFExport& filter, int pages)
{
  ASSERT_TRUE(filter.Start());
  for (int i = 0; i < pages; ++i) {
    TvlxReportPage page(nullptr);
    filter.StartPage(&page, i);
    filter.ExportObject(&page);
    filter.FinishPage(&page, i);
  }
  filter.Finish();
}

}  // namespace

TEST(PDFExport, DefaultsAndDescription)
{
  TvlxPDFExport filter(nullptr);
  EXPECT_TRUE(filter.Compressed());
  EXPECT_FALSE(filter.EmbeddedFonts());
  EXPECT_TRUE(filter.EmbedFontsIfProtected());
  EXPECT_TRUE(filter.HTMLTags());
  EXPECT_EQ(filter.Quality(), 95);
  EXPECT_EQ(filter.Author(), "Velmora");
  EXPECT_EQ(filter.Subject(), "Velmora PDF export");
  EXPECT_EQ(filter.ProtectionFlags(), vlxPDFAllPermissions);
  // The options are published: the host sets them by name.
  const TPropInfo* flags = GetPropInfo(&filter, u"ProtectionFlags");
  ASSERT_NE(flags, nullptr);
  SetSetProp(&filter, flags, QStringLiteral("[ePrint,eCopy]"));
  EXPECT_EQ(filter.ProtectionFlags(), (TvlxPDFEncBits{ePrint, eCopy}));
  const TPropInfo* title = GetPropInfo(&filter, u"Title");
  ASSERT_NE(title, nullptr);
  SetStrProp(&filter, title, QStringLiteral("Sales"));
  EXPECT_EQ(filter.Title(), "Sales");
  EXPECT_EQ(filter.GetDescription(), "PDF file");
  EXPECT_EQ(filter.DefaultExt, ".pdf");
  EXPECT_EQ(filter.FilterDesc, "Adobe PDF file (*.pdf)|*.pdf");
}

TEST(PDFExport, NothingToWriteToGivesFalse)
{
  TvlxPDFExport filter(nullptr);
  EXPECT_FALSE(filter.Start());
}

TEST(PDFExport, FileNameWithoutFolderTakesTheDefaultPath)
{
  QTemporaryDir dir;
  TvlxPDFExport filter(nullptr);
  filter.SetFileName("report.pdf");
  filter.SetDefaultPath(dir.path());
  runExport(filter, 2);
  const QString path = dir.filePath("report.pdf");
  ASSERT_TRUE(FileExists(path));
  EXPECT_EQ(runTool("qpdf", {"--check", path}).exitCode, 0);
  EXPECT_EQ(runTool("qpdf", {"--show-npages", path}).out.trimmed(), "2");
}

TEST(PDFExport, CallersStreamIsWrittenAndLeftOpen)
{
  TMemoryStream stream;
  TvlxPDFExport filter(nullptr);
  filter.Stream = &stream;
  runExport(filter, 1);
  EXPECT_TRUE(stream.Bytes().startsWith("%PDF-1.5\r\n"));
  EXPECT_TRUE(stream.Bytes().endsWith("%%EOF\r\n"));
  stream.Write("x", 1);  // still usable
}

// What one protected export derives stays in that export.
TEST(PDFExport, OptionsKeepTheCallersValues)
{
  QTemporaryDir dir;
  TvlxPDFExport filter(nullptr);
  filter.SetFileName(dir.filePath("a.pdf"));
  filter.SetUserPassword("user");
  runExport(filter, 1);
  EXPECT_EQ(filter.OwnerPassword(), "");
  EXPECT_FALSE(filter.EmbeddedFonts());
  const auto enc = runTool("qpdf", {"--show-encryption", "--password=user", dir.filePath("a.pdf")});
  EXPECT_TRUE(enc.out.contains("R = 3")) << enc.out.constData() << enc.err.constData();

  // The next export without a password is not protected.
  filter.SetUserPassword("");
  filter.SetFileName(dir.filePath("b.pdf"));
  runExport(filter, 1);
  const auto info = runTool("pdfinfo", {dir.filePath("b.pdf")});
  EXPECT_EQ(info.exitCode, 0) << info.err.constData();
  EXPECT_TRUE(info.out.contains("Encrypted:") && info.out.contains("no")) << info.out.constData();
}

TEST(PDFExport, PageSizeComesFromTheReportPage)
{
  TMemoryStream stream;
  TvlxPDFExport filter(nullptr);
  filter.Stream = &stream;
  ASSERT_TRUE(filter.Start());
  TvlxReportPage page(nullptr);
  filter.StartPage(&page, 0);
  const QByteArray box =
      "/MediaBox [0 0 " + vlxPDFReal(page.Width() * 0.75) + " " + vlxPDFReal(page.Height() * 0.75) + " ]";
  EXPECT_DOUBLE_EQ(filter.PageLeft(), page.LeftMargin() * 0.05);
  filter.FinishPage(&page, 0);
  filter.Finish();
  EXPECT_TRUE(stream.Bytes().contains(box)) << box.constData();
}

// A page that fails leaves no document: Finish, which the driver runs also
// after an error, discards the file instead of completing it.
TEST(PDFExport, FailedExportLeavesTheTargetAlone)
{
  QTemporaryDir dir;
  const QString target = dir.filePath("report.pdf");
  SaveFileAtomic(target, "previous");
  TvlxPDFExport filter(nullptr);
  filter.SetFileName(target);
  ASSERT_TRUE(filter.Start());
  TvlxReportPage page(nullptr);
  filter.StartPage(&page, 0);
  filter.FinishPage(&page, 0);
  EXPECT_THROW(filter.FinishPage(&page, 1), EvlxPDFError);  // no page started
  filter.Finish();
  EXPECT_EQ(LoadFileBytes(target), "previous");

  // The next export of the same filter completes normally.
  runExport(filter, 1);
  EXPECT_TRUE(LoadFileBytes(target).startsWith("%PDF-1.5"));
}

// The driver finishes the filter from its handler of an error raised between
// filter calls: the document is discarded then, but kept after a quiet stop.
TEST(PDFExport, FinishDuringAnErrorDiscardsTheDocument)
{
  QTemporaryDir dir;
  const QString target = dir.filePath("report.pdf");
  SaveFileAtomic(target, "previous");
  const struct {
    const char* raised;
    bool kept;
  } cases[] = {{"EReadError", false}, {"EExportTerminated", true}};
  for (const auto& c : cases) {
    TvlxPDFExport filter(nullptr);
    filter.SetFileName(target);
    ASSERT_TRUE(filter.Start());
    TvlxReportPage page(nullptr);
    filter.StartPage(&page, 0);
    filter.FinishPage(&page, 0);
    try {
      if (QByteArray(c.raised) == "EExportTerminated") throw EExportTerminatedStandIn(QStringLiteral("stop"));
      throw EReadError(QStringLiteral("page store damaged"));
    } catch (...) {
      filter.Finish();
    }
    EXPECT_EQ(LoadFileBytes(target).startsWith("%PDF-1.5"), c.kept) << c.raised;
  }
}
