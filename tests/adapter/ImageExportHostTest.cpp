// The image exports as a host reaches them: each created by the instance,
// options set by property paths (the public Resolution and SeparateFiles
// too), DoExport with each filter's name, the files read back by
// ImageMagick.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "adapter/Clasevelmora.h"
#include "export/image/vlxExportImage.h"
#include "support/TestSupport.h"
#include "velmora.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Exports a small two-page report through the C functions and judges the files from outside, by
// the format and size that identify reports or by the bytes of the header. The fixture loads and
// prepares the report anew for each test, because exporting needs prepared pages. Options set by
// property path stay on the instance's filter between exports, so the second BMP export reuses the
// file name and the dialog setting of the first.
const char* const ImageTwoPages =
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxReportTitle Name="Title1" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Memo1" Left="100" Top="10" Width="200" Height="20" Text="one"/>
    </TvlxReportTitle>
  </TvlxReportPage>
  <TvlxReportPage Name="Page2">
    <TvlxReportTitle Name="Title2" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Memo2" Left="10" Width="200" Height="20" Text="two"/>
    </TvlxReportTitle>
  </TvlxReportPage>
</TvlxReport>
)";

// When the tool fails its error output is returned instead, so the failed comparison shows the
// reason.
QString Identify(const QString& Path)
{
  const ToolResult r =
      runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h\n"), Path});
  return r.exitCode == 0 ? QString::fromUtf8(r.out).trimmed() : QString::fromUtf8(r.err);
}

struct ImageHost : ::testing::Test {
  void SetUp() override
  {
    vl = Init(nullptr, 13, 0);
    ASSERT_NE(vl, nullptr);
    self = reinterpret_cast<THarbourVL*>(vl);
    ASSERT_EQ(LoadFromString(vl, ImageTwoPages), 1);
    ASSERT_EQ(PrepareReport(vl, 0), 1);
  }
  void TearDown() override { Destroy(vl); }
  VlInstance* vl = nullptr;
  THarbourVL* self = nullptr;
  // Deleted with the fixture object, after TearDown has destroyed the instance.
  QTemporaryDir dir;
};

}  // namespace

TEST_F(ImageHost, DoExportWithEachName)
{
  struct Case {
    int Slot;
    const char* Path;
    const char* Name;
    const char* File;
    const char* Shown;
  };
  // With SeparateFiles off both pages go into one picture, one below the other: 2246 is twice
  // 1123, the height of an A4 page at 96 dots per inch.
  const Case cases[] = {
      {6, "BMPExport", "BMPEXPORT", "out.bmp", "BMP3 794 2246"},
      {7, "JPEGExport", "JPEGEXPORT", "out.jpg", "JPEG 794 2246"},
      {8, "TIFFExport", "TIFFEXPORT", "out.tif", "TIFF 794 2246"},
      {9, "GIFExport", "GIFEXPORT", "out.gif", "GIF 794 2246"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* filter = dynamic_cast<TvlxCustomImageExport*>(self->Filter(c.Slot));
    ASSERT_NE(filter, nullptr);
    // Text values carry their own single quotes, unlike False or 192.
    const QByteArray file = "'" + dir.filePath(QString::fromLatin1(c.File)).toUtf8() + "'";
    EXPECT_EQ(SetProperty(vl, c.Path, "FileName", file.constData()), 1);
    EXPECT_EQ(SetProperty(vl, c.Path, "ShowDialog", "False"), 1);
    EXPECT_EQ(SetProperty(vl, c.Path, "SeparateFiles", "False"), 1);
    // Read from the filter object itself, to prove that the property path reached it.
    EXPECT_FALSE(filter->SeparateFiles());
    EXPECT_EQ(DoExport(vl, c.Name), 1);
    // An empty error list has size 1, not 0.
    EXPECT_EQ(GetErrors(vl, nullptr), 1);
    EXPECT_EQ(Identify(dir.filePath(QString::fromLatin1(c.File))), QString::fromLatin1(c.Shown));
  }
  // Separate files at twice the resolution, cropped.
  EXPECT_EQ(SetProperty(vl, "BMPExport", "SeparateFiles", "True"), 1);
  EXPECT_EQ(SetProperty(vl, "BMPExport", "Resolution", "192"), 1);
  EXPECT_EQ(SetProperty(vl, "BMPExport", "CropImages", "True"), 1);
  EXPECT_EQ(DoExport(vl, "BMPEXPORT"), 1);
  // The page number goes before the extension. Cropping leaves the memo of 200 by 20, doubled to
  // 400 by 40, plus one pixel each way.
  EXPECT_EQ(Identify(dir.filePath("out.1.bmp")), QStringLiteral("BMP3 401 41"));

  auto* emf = dynamic_cast<TvlxEMFExport*>(self->Filter(15));
  ASSERT_NE(emf, nullptr);
  const QByteArray file = "'" + dir.filePath("out.emf").toUtf8() + "'";
  EXPECT_EQ(SetProperty(vl, "EMFExport", "FileName", file.constData()), 1);
  EXPECT_EQ(SetProperty(vl, "EMFExport", "ShowDialog", "False"), 1);
  EXPECT_EQ(DoExport(vl, "EMFEXPORT"), 1);
  EXPECT_EQ(GetErrors(vl, nullptr), 1);
  QFile one(dir.filePath("out.1.emf")), two(dir.filePath("out.2.emf"));
  ASSERT_TRUE(one.open(QIODevice::ReadOnly));
  // An EMF header holds its signature in bytes 40 to 43, so reading 44 bytes and skipping 40
  // leaves just that.
  EXPECT_EQ(one.read(44).mid(40), QByteArray(" EMF"));
  EXPECT_TRUE(two.exists());
}

TEST_F(ImageHost, FiltersListedUnderTheirDescriptions)
{
  QStringList names;
  // FilterDesc already holds a text and a pattern parted by a bar, so each entry has three parts.
  for (int slot : {6, 7, 8, 9, 15})
    names << self->Filter(slot)->GetDescription() + u'|' + self->Filter(slot)->FilterDesc;
  EXPECT_EQ(names, (QStringList{"BMP image|BMP image (*.bmp)|*.bmp", "JPEG image|Jpeg image (*.jpg)|*.jpg",
                                "TIFF image|Tiff image (*.tif)|*.tif", "Gif image|Gif file (*.gif)|*.gif",
                                "EMF image|EMF image (*.emf)|*.emf"}));
}
