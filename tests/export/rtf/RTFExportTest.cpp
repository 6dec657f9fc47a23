// The RTF export through the export driver, and its documents read by the
// readers people use: LibreOffice (to text, PDF and HTML) and unrtf.
#include <gtest/gtest.h>

#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxView.h"
#include "engine/vlxPreviewPages.h"
#include "support/ScriptedUI.h"
#include "support/SolidPicture.h"
#include "tests/export/rtf/RTFTestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

QStringList AllPageTexts(ListReport& List)
{
  QStringList texts;
  for (int i = 0; i < List.Pages(); ++i)
    texts += PageTexts(List.Report, i);
  return texts;
}

// Blanks simplified: readers lay cells out with tabs and line breaks.
QString Simplified(const QString& Text)
{
  return Text.simplified();
}

class RTFExportTest : public ::testing::Test {
 protected:
  LibraryRun Library;
  QTemporaryDir Dir;
  QString Path(const QString& Name) const { return Dir.filePath(Name); }

  QByteArray Export(ListReport& List, TvlxRTFExport& Filter, const QString& Name)
  {
    Filter.SetShowDialog(false);
    Filter.SetShowProgress(false);
    Filter.SetFileName(Path(Name));
    EXPECT_TRUE(List.Report.Export(&Filter)) << List.Report.Errors()->Text().toStdString();
    EXPECT_EQ(List.Report.Errors()->Count(), 0) << List.Report.Errors()->Text().toStdString();
    return ReadAll(Path(Name));
  }
};

}  // namespace

TEST_F(RTFExportTest, SectionsPerPage)
{
  ListReport list(40);
  ASSERT_TRUE(list.Prepare());
  const int pages = list.Pages();
  ASSERT_GE(pages, 3);
  TvlxRTFExport filter(nullptr);
  const QByteArray rtf = Export(list, filter, QStringLiteral("list.rtf"));
  EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\r\n{\\fonttbl"));
  EXPECT_TRUE(rtf.contains("{\\info{\\title Customer list}{\\author Velmora}{\\creatim\\yr"));
  EXPECT_EQ(rtf.count("\\pard\\sect\r\n"), pages - 1);
  EXPECT_EQ(rtf.count("\\pgwsxn"), pages);
  // Pictures as PNG by default.
  EXPECT_EQ(rtf.count("\\pngblip"), pages);

  TvlxRTFExport continuous(nullptr);
  continuous.SetExportPageBreaks(false);
  const QByteArray one = Export(list, continuous, QStringLiteral("one.rtf"));
  EXPECT_EQ(one.count("\\sect"), 0);
  EXPECT_EQ(one.count("\\pgwsxn"), 1);
}

// Page headers and footers as the document's header and footer; with the
// inherited option only the first page's header and the last's footer.
TEST_F(RTFExportTest, HeadersAndFootersPrinted)
{
  ListReport list(40);
  ASSERT_TRUE(list.Prepare());
  const int pages = list.Pages();
  TvlxRTFExport filter(nullptr);
  filter.SetHeaderFooterMode(hfPrint);
  filter.SuppressPageHeadersFooters = true;
  const QByteArray rtf = Export(list, filter, QStringLiteral("hf.rtf"));
  const int header = rtf.indexOf("{\\header \r\n");
  const int footer = rtf.indexOf("}\r\n{\\footer \r\n");
  ASSERT_GE(header, 0);
  ASSERT_GT(footer, header);
  const int bodyStart = rtf.indexOf("}\r\n", footer + 14);
  const QByteArray headerGroup = rtf.mid(header, footer - header);
  const QByteArray footerGroup = rtf.mid(footer, bodyStart - footer);
  const QByteArray body = rtf.mid(bodyStart);
  EXPECT_EQ(headerGroup.count(" Customer list\\cell}"), 1) << headerGroup.constData();
  EXPECT_EQ(footerGroup.count(" Page "), 1) << footerGroup.constData();
  EXPECT_TRUE(footerGroup.contains(" Page " + QByteArray::number(pages) + "\\cell}"));
  EXPECT_FALSE(body.contains("Customer list\\cell}"));
  EXPECT_FALSE(body.contains(" Page 1\\cell}"));
  EXPECT_TRUE(body.contains(" Customer 1\\cell}"));

  TvlxRTFExport none(nullptr);
  none.SetHeaderFooterMode(hfNone);
  const QByteArray without = Export(list, none, QStringLiteral("none.rtf"));
  EXPECT_FALSE(without.contains("\\header"));
  EXPECT_FALSE(without.contains("Customer list\\cell}"));
  EXPECT_TRUE(without.contains(" Customer 40\\cell}"));
}

TEST_F(RTFExportTest, ToACallersStream)
{
  ListReport list(20);
  ASSERT_TRUE(list.Prepare());
  TvlxRTFExport filter(nullptr);
  TMemoryStream stream;
  filter.Stream = &stream;
  filter.SetShowDialog(false);
  filter.SetShowProgress(false);
  ASSERT_TRUE(list.Report.Export(&filter));
  EXPECT_TRUE(stream.Bytes().startsWith("{\\rtf1\\ansi"));
  EXPECT_TRUE(stream.Bytes().endsWith("}\r\n"));

  // No file name and no stream: nothing to do.
  TvlxRTFExport nowhere(nullptr);
  nowhere.SetShowDialog(false);
  EXPECT_TRUE(nowhere.Start() == false);
}

// Every memo text of the list report, in order, as LibreOffice and unrtf
// read the document; a picture of 100 x 50 pixels arrives as one in the
// PDF LibreOffice makes of it; merged rich text keeps its colour; text
// beyond code 32767 and a column at the page's very left edge survive.
TEST_F(RTFExportTest, RealReaders)
{
  ListReport list(40);
  ASSERT_TRUE(list.Prepare());
  TvlxRTFExport filter(nullptr);
  Export(list, filter, QStringLiteral("list.rtf"));
  const QStringList expected = AllPageTexts(list);

  // A page without left margin: a picture of 100 x 50, rich text in red, a
  // memo at the page's edge with characters above 32767.
  TvlxReportPage page(nullptr);
  page.SetName(QStringLiteral("Page1"));
  page.SetLeftMargin(0);
  auto* band = new TvlxMasterData(&page);
  band->SetName(QStringLiteral("MasterData1"));
  band->SetHeight(300);
  auto* edge = new TvlxMemoView(band);
  edge->SetName(QStringLiteral("Edge"));
  edge->SetBounds(0, 0, 200, 20);
  edge->SetText(QStringLiteral("Edge \uff21\u6f22 text"));
  addSolidPicture(band, QStringLiteral("Picture"), 0, 30, 100, 50, QColor(0, 160, 0));
  auto* rich = new TvlxRichView(band);
  rich->SetName(QStringLiteral("Rich"));
  rich->SetBounds(0, 100, 300, 30);
  rich->RTF = QStringLiteral(
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
      "\\pard\\f0\\fs20 plain \\cf1 crimson\\cf0  words\\par}");
  TvlxRTFExport pageFilter(nullptr);
  WriteFile(Path("page.rtf"), ExportPages(pageFilter, {&page}));
  const QByteArray pageRtf = ReadAll(Path("page.rtf"));
  EXPECT_TRUE(pageRtf.contains("\\u-223\\'3f\\u28450\\'3f")) << pageRtf.constData();

  const QStringList texts =
      ConvertWithOffice({Path("list.rtf"), Path("page.rtf")}, QStringLiteral("txt"), Path("txt"));
  const QString listText = Simplified(QString::fromUtf8(ReadAll(texts[0])));
  EXPECT_EQ(MissingInOrder(listText, expected), QString()) << listText.toStdString();
  const QString pageText = Simplified(QString::fromUtf8(ReadAll(texts[1])));
  EXPECT_EQ(MissingInOrder(pageText,
                           {QStringLiteral("Edge \uff21\u6f22 text"), QStringLiteral("plain crimson words")}),
            QString())
      << pageText.toStdString();

  const QString unrtfList = Simplified(Unrtf(Path("list.rtf")));
  EXPECT_EQ(MissingInOrder(unrtfList, expected), QString()) << unrtfList.toStdString();
  const QString unrtfPage = Simplified(Unrtf(Path("page.rtf")));
  EXPECT_EQ(MissingInOrder(unrtfPage, {QStringLiteral("Edge"), QStringLiteral("text"),
                                       QStringLiteral("plain crimson words")}),
            QString())
      << unrtfPage.toStdString();
  // unrtf's text mode has no characters beyond its code page; its HTML
  // shows what it read.
  EXPECT_TRUE(Unrtf(Path("page.rtf"), "--html").contains(QStringLiteral("Edge &#65313;&#28450; text")));

  // The picture, as LibreOffice puts it into a PDF.
  const QStringList pdf = ConvertWithOffice({Path("page.rtf")}, QStringLiteral("pdf"), Path("pdf"));
  const ToolResult images = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf[0]});
  EXPECT_EQ(images.exitCode, 0) << images.err.constData();
  EXPECT_TRUE(QString::fromUtf8(images.out).contains(QRegularExpression(QStringLiteral("\\s100\\s+50\\s"))))
      << images.out.constData();

  // The rich text's colour, as LibreOffice and unrtf show it.
  const QStringList html = ConvertWithOffice({Path("page.rtf")}, QStringLiteral("html"), Path("html"));
  const QString office = QString::fromUtf8(ReadAll(html[0])).toLower();
  EXPECT_TRUE(office.contains(QRegularExpression(QStringLiteral("color=\"#ff0000\">(<[^>]*>)*\\s*crimson"))))
      << office.toStdString();
  const QString unrtfHtml = Unrtf(Path("page.rtf"), "--html").toLower();
  EXPECT_TRUE(
      unrtfHtml.contains(QRegularExpression(QStringLiteral("color=\"#ff0000\">(<[^>]*>)*\\s*crimson"))))
      << unrtfHtml.toStdString();
}

// A font name from the template is text of the font table: it can neither
// close the table nor write RTF of its own.
TEST_F(RTFExportTest, AFontNameWritesNoRtf)
{
  TvlxReportPage page(nullptr);
  page.SetName(QStringLiteral("Page1"));
  auto* band = new TvlxMasterData(&page);
  band->SetName(QStringLiteral("MasterData1"));
  band->SetHeight(40);
  auto* memo = new TvlxMemoView(band);
  memo->SetName(QStringLiteral("Memo1"));
  memo->SetBounds(0, 0, 300, 20);
  memo->SetText(QStringLiteral("Harmless text"));
  memo->Font()->SetName(QStringLiteral("Evil;}}{\\rtf1\\par INJECTED\\par}{\\fonttbl{\\f9 X;}"));
  TvlxRTFExport filter(nullptr);
  WriteFile(Path("font.rtf"), ExportPages(filter, {&page}));
  const QByteArray rtf = ReadAll(Path("font.rtf"));
  EXPECT_TRUE(rtf.contains("Evil\\'3b\\'7d\\'7d\\'7b\\'5crtf1")) << rtf.constData();
  const QString text = Unrtf(Path("font.rtf"));
  EXPECT_TRUE(text.contains(QStringLiteral("Harmless text"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("INJECTED"))) << text.toStdString();
}
