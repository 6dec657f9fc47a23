// The HTML export through the export driver, in its three modes (one
// document, one file per page, the frame set with its navigator) and to a
// caller's stream. Every page is read back by tidy and by python3's
// html.parser, whose text must be the report's; pictures by pngcheck.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "engine/vlxPreviewPages.h"
#include "export/html/vlxExportHTML.h"
#include "export/html/vlxHTMLNavigator.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "support/ScriptedUI.h"
#include "tests/export/html/HTMLTestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Joins the texts of all prepared pages in page order. Page indexes start at 0 here, while page
// files and anchors are numbered from 1. The result is compared as a list, so a cell that is lost,
// doubled or out of order fails the test.
QStringList AllPageTexts(ListReport& List)
{
  QStringList texts;
  for (int i = 0; i < List.Pages(); ++i)
    texts += PageTexts(List.Report, i);
  return texts;
}

// Gives the filter's file list relative to the folder and in its own order, so the tests check the
// order in which files are listed as well as their names.
QStringList FileNames(const TvlxHTMLExport& Filter, const QString& Folder)
{
  QStringList names;
  for (int i = 0; i < Filter.Files->Count(); ++i)
    names << QDir(Folder).relativeFilePath(Filter.Files->Strings(i));
  return names;
}

// Googletest builds a new fixture for each test, so every test gets an empty folder that is
// deleted with it. Library is declared first and therefore outlives Dir.
class HTMLExportTest : public ::testing::Test {
 protected:
  LibraryRun Library;
  QTemporaryDir Dir;
  QString Path(const QString& Name) const { return Dir.filePath(Name); }
};

}  // namespace

TEST_F(HTMLExportTest, SingleDocumentWithPicturesAndLinks)
{
  ListReport list(40);
  ASSERT_TRUE(list.Prepare());
  const int pages = list.Pages();
  // Three pages give at least one with a break on both sides, and more than one picture number to
  // check.
  ASSERT_GE(pages, 3);
  TvlxHTMLExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.SetFileName(Path("list.html"));
  ASSERT_TRUE(list.Report.Export(&filter)) << list.Report.Errors()->Text().toStdString();
  EXPECT_EQ(list.Report.Errors()->Count(), 0) << list.Report.Errors()->Text().toStdString();

  // The document is listed first, then one picture for each page, numbered from 0: three pages
  // give img0.png to img2.png.
  QStringList expectedFiles{QStringLiteral("list.html")};
  for (int i = 0; i < pages; ++i)
    expectedFiles << QStringLiteral("list.files/img%1.png").arg(i);
  EXPECT_EQ(FileNames(filter, Dir.path()), expectedFiles);

  EXPECT_EQ(TidyErrors(Path("list.html")), QString());
  EXPECT_EQ(ParsedCellTexts(Path("list.html")), AllPageTexts(list));

  const QString html = QString::fromUtf8(ReadAll(Path("list.html")));
  EXPECT_TRUE(html.contains(QStringLiteral("<title>Customer list</title>")));
  // Breaks stand between pages, so three pages have two.
  EXPECT_EQ(html.count(QStringLiteral("class=\"page_break\"")), pages - 1);
  for (int p = 1; p <= pages; ++p)
    EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"PageN%1\"></a>").arg(p))) << p;
  // The ampersand in the address has to be escaped inside the attribute.
  EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://example.com/list?a=1&amp;b=2\">Our site</a>")));
  EXPECT_TRUE(
      html.contains(QStringLiteral("<img src=\"list.files/img0.png\" width=\"41\" height=\"31\" alt=\"\">")));
  const ToolResult png = runTool("pngcheck", {"-v", Path("list.files/img0.png")});
  EXPECT_EQ(png.exitCode, 0) << png.out.constData();
  // In a PNG, tRNS is the chunk that holds transparency, so finding it shows that the picture did
  // not lose its transparent parts.
  EXPECT_TRUE(png.out.contains("chunk tRNS"));
}

TEST_F(HTMLExportTest, OneFilePerPage)
{
  ListReport list(40);
  ASSERT_TRUE(list.Prepare());
  const int pages = list.Pages();
  // Takes the place of the real user interface, so that opening the result is recorded for the
  // check at the end instead of starting a program.
  ScriptedUI ui;
  TvlxHTMLExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.SetMultipage(true);
  filter.SetOpenAfterExport(true);
  filter.SetPictureType(gpGIF);
  filter.SetFileName(Path("list.html"));
  // What an export killed midway left: its pages' temporary files go.
  ASSERT_TRUE(QDir().mkpath(Path("list.files")));
  // The stale names are built from files this export writes itself, 1.html and img0.gif, with a
  // dot in front and a .vl suffix behind. The folder must exist before they can be planted.
  SaveFileAtomic(Path("list.files/.1.html.vlAbC123"), "stale");
  SaveFileAtomic(Path("list.files/.img0.gif.vlXyZ987"), "stale");
  ASSERT_TRUE(list.Report.Export(&filter));
  EXPECT_FALSE(QFile::exists(Path("list.files/.1.html.vlAbC123")));
  EXPECT_FALSE(QFile::exists(Path("list.files/.img0.gif.vlXyZ987")));
  // Each page is followed by its own picture, whose number is one lower. The navigator and the
  // named file close the list, so three pages give 1.html, img0.gif, 2.html, img1.gif, 3.html,
  // img2.gif, nav.html and list.html. The navigator was not asked for: multipage alone brings it.
  QStringList expectedFiles;
  for (int p = 1; p <= pages; ++p)
    expectedFiles << QStringLiteral("list.files/%1.html").arg(p)
                  << QStringLiteral("list.files/img%1.gif").arg(p - 1);
  // The named file shows the pages: a frame set with the page navigator.
  expectedFiles << QStringLiteral("list.files/nav.html") << QStringLiteral("list.html");
  EXPECT_EQ(FileNames(filter, Dir.path()), expectedFiles);
  const QString frames = QString::fromUtf8(ReadAll(Path("list.html")));
  EXPECT_TRUE(frames.contains(QStringLiteral("src=\"list.files/nav.html\""))) << frames.toStdString();
  EXPECT_TRUE(frames.contains(QStringLiteral("src=\"list.files/1.html\""))) << frames.toStdString();
  EXPECT_TRUE(QString::fromUtf8(ReadAll(Path("list.files/nav.html")))
                  .contains(QStringLiteral("var vlPgCnt = %1;").arg(pages)));
  for (int p = 1; p <= pages; ++p) {
    const QString page = Path(QStringLiteral("list.files/%1.html").arg(p));
    EXPECT_EQ(TidyErrors(page), QString());
    // File p holds prepared page p - 1, and its text alone.
    EXPECT_EQ(ParsedCellTexts(page), PageTexts(list.Report, p - 1)) << p;
    const QString html = QString::fromUtf8(ReadAll(page));
    // The closing quote limits the search to the class attribute; a style rule of the same name
    // would not match.
    EXPECT_FALSE(html.contains(QStringLiteral("page_break\"")));
    // The page lies in list.files beside its picture, so the link has no folder, unlike the one in
    // a single document.
    EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"img%1.gif\"").arg(p - 1)));
    const ToolResult gif = runTool("giftext", {Path(QStringLiteral("list.files/img%1.gif").arg(p - 1))});
    EXPECT_EQ(gif.exitCode, 0);
  }
  // Of all the files written, just the frame set is opened, and once.
  EXPECT_EQ(ui->Opened(), QStringList{Path("list.html")});
}

TEST_F(HTMLExportTest, FrameSetWithNavigator)
{
  ListReport list(40);
  ASSERT_TRUE(list.Prepare());
  const int pages = list.Pages();
  // The navigator shows this name in encoded form; it is set after the report was prepared and
  // still counts for the export.
  list.Report.SetFileName(QStringLiteral("/reports/my list.vl3"));
  for (bool multipage : {false, true}) {
    SCOPED_TRACE(multipage ? "multipage" : "one document");
    // A folder for each mode, so that files left by the first round cannot satisfy the checks of
    // the second.
    QTemporaryDir dir;
    TvlxHTMLExport filter(nullptr);
    filter.SetShowDialog(false);
    filter.SetNavigator(true);
    filter.SetMultipage(multipage);
    filter.SetServer(true);
    filter.SetFileName(dir.filePath("list.html"));
    ASSERT_TRUE(list.Report.Export(&filter));
    const QString frames = QString::fromUtf8(ReadAll(dir.filePath("list.html")));
    EXPECT_TRUE(
        frames.startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
                                         "\"http://www.w3.org/TR/html4/frameset.dtd\">\r\n")));
    EXPECT_TRUE(frames.contains(QStringLiteral(
        "<frame name=\"topFrame\" src=\"list.files/nav.html\" noresize scrolling=\"no\">\r\n")));
    // With a file per page the main frame starts on 1.html; otherwise it shows the whole report
    // from main.html.
    EXPECT_TRUE(
        frames.contains(QStringLiteral("<frame name=\"mainFrame\" src=\"list.files/%1\">\r\n")
                            .arg(multipage ? QStringLiteral("1.html") : QStringLiteral("main.html"))));
    const QString nav = QString::fromUtf8(ReadAll(dir.filePath("list.files/nav.html")));
    EXPECT_TRUE(nav.contains(QStringLiteral("var vlPgCnt = %1;").arg(pages)));
    // No report path is set, so the whole name is kept: each slash becomes %2F, the space %20 and
    // the dot %2E.
    EXPECT_TRUE(nav.contains(QStringLiteral("var vlRepName = \"%2Freports%2Fmy%20list%2Evl3\";")));
    EXPECT_TRUE(nav.contains(QStringLiteral("var vlMultipage = %1;").arg(multipage ? 1 : 0)));
    for (const char* button : {"bFirst", "bPrev", "bNext", "bLast", "bRefresh", "bPrint"})
      EXPECT_TRUE(nav.contains(QStringLiteral("name=\"%1\"").arg(QLatin1String(button)))) << button;
    EXPECT_TRUE(nav.contains(QStringLiteral("Total pages: ")));
    // The frame set and the navigator exist in both modes; the page files or main.html are added
    // according to the mode, and tidy then reads them all.
    QStringList documents{dir.filePath("list.html"), dir.filePath("list.files/nav.html")};
    if (multipage)
      for (int p = 1; p <= pages; ++p)
        documents << dir.filePath(QStringLiteral("list.files/%1.html").arg(p));
    else
      documents << dir.filePath("list.files/main.html");
    for (const QString& document : documents)
      EXPECT_EQ(TidyErrors(document), QString());
    if (!multipage) {
      EXPECT_EQ(ParsedCellTexts(dir.filePath("list.files/main.html")), AllPageTexts(list));
    }
  }
}

TEST_F(HTMLExportTest, NavigatorWithPicturesBesideTheDocument)
{
  ListReport list(12);
  ASSERT_TRUE(list.Prepare());
  TvlxHTMLExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.SetNavigator(true);
  // With this setting the names carry the prefix "report." in place of a folder: what would be
  // report.files/nav.html becomes report.nav.html. The links in the frames and in the page must
  // change in the same way, and the navigator's script gets the prefix to build page names from.
  filter.SetPicsInSameFolder(true);
  filter.SetFileName(Path("report.html"));
  ASSERT_TRUE(list.Report.Export(&filter));
  EXPECT_TRUE(QFile::exists(Path("report.main.html")));
  EXPECT_TRUE(QFile::exists(Path("report.nav.html")));
  EXPECT_TRUE(QFile::exists(Path("report.img0.png")));
  // The folder must not even be created empty.
  EXPECT_FALSE(QDir(Path("report.files")).exists());
  const QString frames = QString::fromUtf8(ReadAll(Path("report.html")));
  EXPECT_TRUE(frames.contains(QStringLiteral("src=\"report.nav.html\"")));
  EXPECT_TRUE(frames.contains(QStringLiteral("src=\"report.main.html\"")));
  EXPECT_TRUE(QString::fromUtf8(ReadAll(Path("report.main.html")))
                  .contains(QStringLiteral("src=\"report.img0.png\"")));
  EXPECT_TRUE(QString::fromUtf8(ReadAll(Path("report.nav.html")))
                  .contains(QStringLiteral("var vlPrefix = \"report.\";")));
}

// A caller's stream gets the one document and nothing else; no dialog.
TEST_F(HTMLExportTest, CallersStream)
{
  ListReport list(12);
  ASSERT_TRUE(list.Prepare());
  TMemoryStream stream;
  TvlxHTMLExport filter(nullptr);
  // The stream takes the place of a file name, and none is set.
  filter.Stream = &stream;
  // Both options need several files, which one stream cannot hold. The export turns them off on
  // the filter itself, together with the pictures, as the checks after it show.
  filter.SetNavigator(true);
  filter.SetMultipage(true);
  // Nothing here could answer a dialog, so with a stream set the call has to return mrOk by
  // itself.
  EXPECT_EQ(filter.ShowModal(), mrOk);
  ASSERT_TRUE(list.Report.Export(&filter));
  EXPECT_FALSE(filter.Navigator());
  EXPECT_FALSE(filter.Multipage());
  EXPECT_FALSE(filter.ExportPictures());
  EXPECT_EQ(filter.Files->Count(), 0);
  const QString html = QString::fromUtf8(stream.Bytes());
  EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC")));
  EXPECT_TRUE(html.endsWith(QStringLiteral("</body></html>\r\n\r\n")));
  EXPECT_FALSE(html.contains(QStringLiteral("<img")));
  // The parser reads from a path, so the bytes are written out first and the file is closed before
  // it is read. The folder listing at the end then finds this file alone, which shows that the
  // export put nothing beside it.
  QFile file(Path("stream.html"));
  file.open(QIODevice::WriteOnly);
  file.write(stream.Bytes());
  file.close();
  EXPECT_EQ(ParsedCellTexts(Path("stream.html")), AllPageTexts(list));
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"stream.html"});
}

// The host's own pages: created empty without handlers, else what the
// handlers give, which get the encoded name, the prefix and the page count.
TEST_F(HTMLExportTest, TemplatesFromTheHost)
{
  ListReport list(12);
  ASSERT_TRUE(list.Prepare());
  list.Report.SetFileName(QStringLiteral("/srv/reports/Ärger 1.vl3"));
  TvlxHTMLExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.SetNavigator(true);
  filter.SetUseTemplates(true);
  // This folder is cut from the front of the report's name before it is encoded, so the handler
  // sees the bare file name.
  filter.SetReportPath(QStringLiteral("/srv/reports/"));
  filter.SetFileName(Path("t.html"));
  ASSERT_TRUE(list.Report.Export(&filter));
  // Existence is checked apart from the content, since empty content alone does not prove that the
  // file was written.
  EXPECT_TRUE(QFile::exists(Path("t.html")));
  EXPECT_EQ(ReadAll(Path("t.html")), QByteArray());
  EXPECT_EQ(ReadAll(Path("t.files/nav.html")), QByteArray());

  // Stands in for the host program. Each handler appends its arguments to Seen, ended by a
  // semicolon, and hands back a template, so one comparison covers the arguments, the number of
  // calls and their order.
  struct Host {
    QString Seen;
    void Nav(const QString& Name, bool Multipage, bool Same, const QString& Prefix, int Total,
             QString& Template)
    {
      Seen +=
          QStringList{Name, QString::number(Multipage), QString::number(Same), Prefix, QString::number(Total)}
              .join(u'|') +
          u';';
      Template = QStringLiteral("nav ") + QChar(0x263A);
    }
    void Main(const QString& Title, const QString& Folder, bool Multipage, QString& Template)
    {
      Seen += QStringList{Title, Folder, QString::number(Multipage)}.join(u'|') + u';';
      Template = QStringLiteral("main");
    }
  } host;
  // The handlers are bound to the local host object, which must stay alive until the second export
  // is done.
  filter.OnGetNavTemplate = TvlxHTMLExportGetNavTemplate(&host, &Host::Nav);
  filter.OnGetMainTemplate = TvlxHTMLExportGetMainTemplate(&host, &Host::Main);
  ASSERT_TRUE(list.Report.Export(&filter));
  // The navigator's handler runs first and the main page's second, once each. The letter Ä is
  // U+00C4 and becomes %C4. The navigator gets the prefix "t." and the main page the folder
  // "t.files/", both taken from t.html.
  EXPECT_EQ(host.Seen, QStringLiteral("%C4rger%201%2Evl3|0|0|t.|") + QString::number(list.Pages()) +
                           QStringLiteral(";Customer list|t.files/|0;"));
  EXPECT_EQ(ReadAll(Path("t.html")), QByteArray("main"));
  // The template's text is written as UTF-8, so the character U+263A takes three bytes in the
  // file.
  EXPECT_EQ(ReadAll(Path("t.files/nav.html")),
            QStringLiteral("nav ").toUtf8() + QString(QChar(0x263A)).toUtf8());
}

TEST(HTMLNavigatorNames, PercentEncoding)
{
  // Letters and digits of ASCII stay as they are; a space becomes %20 and a dot %2E, and an empty
  // name stays empty.
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("my report.vl3"), QStringLiteral("my%20report%2Evl3")},
      {QStringLiteral("Ab9"), QStringLiteral("Ab9")},
      {QStringLiteral("\u00E9\u0414"), QStringLiteral("%E9%14")},
      {QString(), QString()},
  };
  for (const auto& [name, encoded] : cases)
    EXPECT_EQ(vlxHTMLEncodeReportName(name), encoded) << name.toStdString();
}

// The page background as a picture of the body (the last page's in one
// document), and the script that prints the document when it loads.
TEST_F(HTMLExportTest, BackgroundPictureAndPrintScript)
{
  ListReport list(12);
  auto* page = static_cast<TvlxReportPage*>(list.Report.FindObject(QStringLiteral("Page1")));
  // Stops the test before a missing page is used through the pointer.
  ASSERT_NE(page, nullptr);
  // The colour has to be set before the report is prepared, because the export works from the
  // prepared pages.
  page->SetColor(clYellow);
  ASSERT_TRUE(list.Prepare());
  TvlxHTMLExport filter(nullptr);
  filter.SetShowDialog(false);
  filter.SetBackground(true);
  filter.SetPrint(true);
  filter.SetFileName(Path("bg.html"));
  ASSERT_TRUE(list.Report.Export(&filter));
  const QString html = QString::fromUtf8(ReadAll(Path("bg.html")));
  EXPECT_TRUE(html.contains(QStringLiteral("<body\r\n background=\"bg.files/backgrnd.png\"\r\n bgcolor=")));
  EXPECT_TRUE(html.contains(QStringLiteral(
      "<script language=\"javascript\" type=\"text/javascript\"> parent.focus(); parent.print();</script>")));
  // The list holds full paths, so the picture is looked up by its full path and not by the link in
  // the page.
  EXPECT_TRUE(filter.Files->IndexOf(Path("bg.files/backgrnd.png")) >= 0);
  // Reads one pixel away from the edge; yellow has full red and green and no blue, and an alpha of
  // 1 means opaque.
  const ToolResult colour =
      runTool("convert", {Path("bg.files/backgrnd.png"), "-format", "%[pixel:p{10,10}]", "info:"});
  EXPECT_EQ(colour.out, "srgba(255,255,0,1)") << colour.out.constData();
  EXPECT_EQ(TidyErrors(Path("bg.html")), QString());
  // The background and the script must add nothing to the text of the cells.
  EXPECT_EQ(ParsedCellTexts(Path("bg.html")), AllPageTexts(list));
}
