// The HTML export as a host reaches it: options set by property paths,
// DoExport "HTMLEXPORT", and the item of the instance's HTML export in the
// preview window's export menu.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "adapter/Clasevelmora.h"
#include "core/vlxReport.h"
#include "export/html/vlxExportHTML.h"
#include "preview/vlxPreviewForm.h"
#include "velmora.h"

using namespace velmora;

namespace {

// Two pages, so the multi-page export has something to split. The XML entities matter: Memo1's
// text reaches the report as "one <b>bold</b>" and its URL with a plain "&".
const char* const TwoPages =
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxReportTitle Name="Title1" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Memo1" Left="10" Width="200" Height="20" Text="one &lt;b&gt;bold&lt;/b&gt;" URL="https://example.com/a?b=1&amp;c=2"/>
    </TvlxReportTitle>
  </TvlxReportPage>
  <TvlxReportPage Name="Page2">
    <TvlxReportTitle Name="Title2" Top="20" Width="700" Height="30">
      <TvlxMemoView Name="Memo2" Left="10" Width="200" Height="20" Text="two"/>
    </TvlxReportTitle>
  </TvlxReportPage>
</TvlxReport>
)";

// A file that cannot be opened reads as an empty string, so a missing export fails the caller's
// contains() check.
QString Read(const QString& Path)
{
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct HTMLHost : ::testing::Test {
  void SetUp() override
  {
    vl = Init(nullptr, 12, 0);
    ASSERT_NE(vl, nullptr);
    // The same instance seen through the adapter's class; it owns nothing, and Destroy(vl) ends
    // its use too.
    self = reinterpret_cast<THarbourVL*>(vl);
    ASSERT_EQ(LoadFromString(vl, TwoPages), 1);
    ASSERT_EQ(PrepareReport(vl, 0), 1);
  }
  void TearDown() override { Destroy(vl); }
  VlInstance* vl = nullptr;
  THarbourVL* self = nullptr;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(HTMLHost, DoExportWithOptionsSetByTheHost)
{
  ASSERT_NE(dynamic_cast<TvlxHTMLExport*>(self->Filter(1)), nullptr);
  // Text values are passed as quoted literals, unlike True and False. The named array keeps the
  // bytes alive for constData().
  const QByteArray file = "'" + dir.filePath("out.html").toUtf8() + "'";
  EXPECT_EQ(SetProperty(vl, "HTMLExport", "FileName", file.constData()), 1);
  EXPECT_EQ(SetProperty(vl, "HTMLExport", "ShowDialog", "False"), 1);
  EXPECT_EQ(SetProperty(vl, "HTMLExport", "ShowProgress", "False"), 1);
  EXPECT_EQ(SetProperty(vl, "HTMLExport", "Multipage", "True"), 1);
  EXPECT_EQ(SetProperty(vl, "HTMLExport", "Navigator", "True"), 1);
  EXPECT_EQ(SetProperty(vl, "HTMLExport", "URLTarget", "'_blank'"), 1);
  EXPECT_EQ(DoExport(vl, "HTMLEXPORT"), 1);
  // With a null buffer the result is the size of the error text, not a number of errors.
  EXPECT_EQ(GetErrors(vl, nullptr), 1);
  // The bold tags come out as markup, while the URL's "&" is escaped again as "&amp;".
  const QString page1 = Read(dir.filePath("out.files/1.html"));
  EXPECT_TRUE(page1.contains(
      QStringLiteral("<a href=\"https://example.com/a?b=1&amp;c=2\" target=\"_blank\">one <b>bold</b></a>")))
      << page1.toStdString();
  EXPECT_TRUE(Read(dir.filePath("out.files/2.html")).contains(QStringLiteral(">two</td>")));
  EXPECT_TRUE(Read(dir.filePath("out.files/nav.html")).contains(QStringLiteral("var vlPgCnt = 2;")));
  // With Multipage and Navigator on, the named file only refers to the pages, which lie in
  // out.files.
  EXPECT_TRUE(Read(dir.filePath("out.html")).contains(QStringLiteral("src=\"out.files/1.html\"")));
}

TEST_F(HTMLHost, PreviewExportMenuListsTheHTMLExport)
{
  EXPECT_NE(ShowPreparedReport(vl, 0x4000001), -1);
  auto* form = dynamic_cast<TvlxPreviewForm*>(self->EmbeddedForm());
  ASSERT_NE(form, nullptr);
  TMenuItem* menu = form->ExportPopup()->Items();
  const auto filters = form->ExportFilters();
  TMenuItem* htmlItem = nullptr;
  // Menu items and filters share their index. Matching by filter pointer leaves the caption to be
  // checked on its own.
  for (int i = 0; i < menu->Count(); ++i)
    if (filters[size_t(i)] == self->Filter(1)) htmlItem = menu->Items(i);
  ASSERT_NE(htmlItem, nullptr);
  EXPECT_EQ(htmlItem->Caption(), QStringLiteral("HTML file..."));
  // This is the filter behind the menu item, so its options must be set before the click.
  // Multipage stays unset here, and page two's text is expected in menu.html itself.
  auto* html = self->Filter(1);
  html->SetShowDialog(false);
  html->SetShowProgress(false);
  html->SetFileName(dir.filePath("menu.html"));
  htmlItem->Click();
  EXPECT_TRUE(Read(dir.filePath("menu.html")).contains(QStringLiteral(">two</td>")));
}
