// The RTF export as a host reaches it: options set by property paths,
// DoExport "RTFEXPORT", and its item in the preview window's export menu.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "adapter/Clasevelmora.h"
#include "core/vlxReport.h"
#include "export/rtf/vlxExportRTF.h"
#include "preview/vlxPreviewForm.h"
#include "velmora.h"

using namespace velmora;

namespace {

// Exports the same one-page landscape report to RTF by two routes: DoExport after options are set
// by property path, and a click on the filter's item in the embedded preview's export menu. The
// fixture loads and prepares the report before each test, so both routes start with pages ready.
// Each test then reads the written file back and checks its raw RTF text.
const char* const RtfOnePage =
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1" Orientation="poLandscape">
    <TvlxReportTitle Name="Title1" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Memo1" Left="10" Width="200" Height="20" Text="one {braced}"/>
    </TvlxReportTitle>
  </TvlxReportPage>
</TvlxReport>
)";

// A file that cannot be opened gives an empty array, so a missing export shows up as a failed text
// check.
QByteArray RtfRead(const QString& Path)
{
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct RTFHost : ::testing::Test {
  void SetUp() override
  {
    vl = Init(nullptr, 14, 0);
    ASSERT_NE(vl, nullptr);
    // The handle the C functions take is the THarbourVL object itself, so the cast reaches the
    // filters and forms behind them.
    self = reinterpret_cast<THarbourVL*>(vl);
    ASSERT_EQ(LoadFromString(vl, RtfOnePage), 1);
    ASSERT_EQ(PrepareReport(vl, 0), 1);
  }
  void TearDown() override { Destroy(vl); }
  VlInstance* vl = nullptr;
  THarbourVL* self = nullptr;
  QTemporaryDir dir;
};

// A null buffer asks for the size only. The size is one more than the text, so 1 means an empty
// error list.
int32_t ErrorsSize(VlInstance* vl)
{
  return GetErrors(vl, nullptr);
}

}  // namespace

TEST_F(RTFHost, DoExportWithOptionsSetByTheHost)
{
  auto* rtf = dynamic_cast<TvlxRTFExport*>(self->Filter(2));
  ASSERT_NE(rtf, nullptr);
  // Property values are evaluated as expressions, so the path needs quotes of its own to be a
  // string.
  const QByteArray file = "'" + dir.filePath("out.rtf").toUtf8() + "'";
  EXPECT_EQ(SetProperty(vl, "RTFExport", "FileName", file.constData()), 1);
  EXPECT_EQ(SetProperty(vl, "RTFExport", "ShowDialog", "False"), 1);
  EXPECT_EQ(SetProperty(vl, "RTFExport", "HeaderFooterMode", "hfNone"), 1);
  EXPECT_EQ(SetProperty(vl, "RTFExport", "Creator", "'Host program'"), 1);
  EXPECT_EQ(SetProperty(vl, "RTFExport", "PictureType", "gpJPG"), 1);
  EXPECT_EQ(rtf->HeaderFooterMode(), hfNone);
  EXPECT_EQ(rtf->PictureType(), gpJPG);
  EXPECT_EQ(DoExport(vl, "RTFEXPORT"), 1);
  EXPECT_EQ(ErrorsSize(vl), 1);
  const QByteArray written = RtfRead(dir.filePath("out.rtf"));
  EXPECT_TRUE(written.startsWith("{\\rtf1\\ansi\r\n")) << written.constData();
  EXPECT_TRUE(written.contains("{\\author Host program}"));
  EXPECT_TRUE(written.contains("\\lndscpsxn\r\n"));
  // The memo text "one {braced}" must have its braces escaped, since bare braces open and close
  // groups in RTF.
  EXPECT_TRUE(written.contains(" one \\{braced\\}\\cell}"));
}

TEST_F(RTFHost, PreviewExportMenuListsTheRTFExport)
{
  EXPECT_NE(ShowPreparedReport(vl, 0x4000001), -1);
  auto* form = dynamic_cast<TvlxPreviewForm*>(self->EmbeddedForm());
  ASSERT_NE(form, nullptr);
  TMenuItem* menu = form->ExportPopup()->Items();
  const auto filters = form->ExportFilters();
  TMenuItem* item = nullptr;
  // Menu items and export filters run in the same order, so index i pairs them. Finding the item
  // by its filter keeps the caption check below meaningful.
  for (int i = 0; i < menu->Count(); ++i)
    if (filters[size_t(i)] == self->Filter(2)) item = menu->Items(i);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption(), QStringLiteral("RTF file..."));
  auto* rtf = self->Filter(2);
  rtf->SetShowDialog(false);
  rtf->SetShowProgress(false);
  rtf->SetFileName(dir.filePath("menu.rtf"));
  item->Click();
  EXPECT_TRUE(RtfRead(dir.filePath("menu.rtf")).contains(" one \\{braced\\}\\cell}"));
}
