// The OpenDocument exports through the export driver: the package unzip
// and zipinfo accept, parts xmllint reads, texts LibreOffice finds, number
// cells, spans with their covered cells, pictures, and the private
// temporary folder that never outlives the export.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "OfficeTestSupport.h"
#include "core/vlxView.h"
#include "export/office/vlxExportODF.h"
#include "export/office/vlxExportODFDialog.h"
#include "export/vlxExportStrings.h"
#include "platform/base/Files.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/StdCtrls.h"
#include "support/ModalDialog.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Two pages: a title and names, a number with a decimal comma, a memo of
// two lines, a link and a picture on each.
void FillPage(TvlxBand* Band, int Page)
{
  // The "&", "<" and ">" here and the "&" in the font name must be escaped in the XML; the tests
  // below fail on a part where they are not.
  AddMemo(Band, "Title", 0, 0, 300, 20, QStringLiteral("A & B <page %1>").arg(Page + 1))
      ->Font()
      ->SetName(QStringLiteral("Sans & Serif"));
  // The text has a blank between thousands and a decimal comma. Only with the numeric format and
  // its separator set below can the filter turn it into the value -1234.50.
  TvlxMemoView* amount = AddMemo(Band, "Amount", 320, 0, 100, 20, QStringLiteral("-1 234,50"));
  amount->DisplayFormat()->SetKind(fkNumeric);
  amount->DisplayFormat()->SetDecimalSeparator(QStringLiteral(","));
  amount->DisplayFormat()->SetFormatStr(QStringLiteral("%2.2n"));
  // The double blank and the trailing one would be lost in XML without markup; the spreadsheet
  // test checks how they are written.
  AddMemo(Band, "Lines", 0, 30, 300, 40, QStringLiteral("first line\nsecond  line "));
  AddMemo(Band, "Link", 0, 80, 300, 20, QStringLiteral("site"))
      ->SetURL(QStringLiteral("https://example.com/?a=1&b=2"));
  auto* picture = new TvlxPictureView(Band);
  picture->SetName(QStringLiteral("Picture"));
  picture->SetBounds(320, 30, 40, 40);
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(40, 40);
  bitmap->Canvas()->Brush()->SetColor(clRed);
  bitmap->Canvas()->FillRect(Rect(0, 0, 40, 40));
  picture->Picture()->Assign(bitmap.get());
}

// Lists the names in the order they have in the archive, which the check for the first member
// depends on. The empty piece after the last line break is dropped.
QStringList Members(const QString& Zip)
{
  return QString::fromUtf8(runTool("zipinfo", {"-1", Zip}).out).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

TEST(ODFExport, SpreadsheetPackageReadByRealReaders)
{
  TOfficeReport r(2, FillPage);
  TvlxODSExport filter(nullptr);
  ASSERT_TRUE(r.Export(filter, "report.ods"));
  const QString ods = r.Path("report.ods");
  // "-t" unpacks every member and compares its checksum without writing files.
  const ToolResult test = runTool("unzip", {"-t", ods});
  EXPECT_EQ(test.exitCode, 0) << test.out.constData();

  // mimetype first and stored, whatever order the folder lists.
  const QStringList members = Members(ods);
  ASSERT_FALSE(members.isEmpty());
  EXPECT_EQ(members.front(), "mimetype");
  for (const char* name : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml",
                           "Thumbnails/thumbnail.jpg", "Pictures/Pic0.png", "Pictures/Pic1.png"})
    EXPECT_TRUE(members.contains(name)) << name;
  const QByteArray raw = LoadFileBytes(ods);
  // A ZIP entry starts with a 30-byte header, then the name, here 8 characters. The type text at
  // offset 38 therefore shows that the entry is uncompressed and has no extra field between name
  // and data, so the file type can be read at a fixed place.
  EXPECT_EQ(raw.mid(30, 8), "mimetype");
  EXPECT_EQ(raw.mid(38, 46), "application/vnd.oasis.opendocument.spreadsheet");
  EXPECT_TRUE(runTool("zipinfo", {"-v", ods, "mimetype"}).out.contains("none (stored)"));

  for (const char* part : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"})
    EXPECT_EQ(XmlLintErrors(UnzipMember(ods, part)), QByteArray()) << part;
  const QByteArray content = UnzipMember(ods, "content.xml");
  // The queries match by local-name() and so need no namespace prefixes. The value has a decimal
  // point and no grouping, whatever the displayed text looks like.
  EXPECT_EQ(XPath(content,
                  "string(//*[local-name()='table-cell'][@*[local-name()='value-type']='float']"
                  "/@*[local-name()='value'])"),
            "-1234.50");
  // Each report page becomes a table of its own, named after its number.
  EXPECT_EQ(XPath(content, "count(//*[local-name()='table'])"), "2");
  EXPECT_EQ(XPath(content, "string((//*[local-name()='table'])[2]/@*[local-name()='name'])"), "Page 2");
  // Both pages use this font, but it is declared once.
  EXPECT_EQ(XPath(content, "count(//*[local-name()='font-face'][@*[local-name()='name']='Sans & Serif'])"),
            "1");
  // XPath returns the decoded attribute, so the "&" appears here as it was set.
  EXPECT_EQ(XPath(content, "string((//*[local-name()='a'])[1]/@*[local-name()='href'])"),
            "https://example.com/?a=1&b=2");
  // A memo of two lines is two paragraphs; the run of two blanks keeps
  // its first and the trailing blank becomes markup.
  EXPECT_TRUE(content.contains("<text:p>first line</text:p><text:p>second <text:s/>line<text:s/></text:p>"));
  const QByteArray manifest = UnzipMember(ods, "META-INF/manifest.xml");
  EXPECT_EQ(XPath(manifest,
                  "string(//*[@*[local-name()='full-path']='Pictures/Pic1.png']"
                  "/@*[local-name()='media-type'])"),
            "image/png");
  // The driver stamps the export with the time it starts.
  EXPECT_TRUE(
      QString::fromUtf8(UnzipMember(ods, "meta.xml"))
          .contains(QRegularExpression("<meta:creation-date>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d<")));

  // Everything above has already been checked at this point; without LibreOffice only the
  // conversion is skipped.
  if (!haveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
  const QString csv = QString::fromUtf8(convertWithLibreOffice(ods, "csv", r.Dir));
  EXPECT_TRUE(csv.contains("A & B <page 1>")) << csv.toStdString();
  EXPECT_TRUE(csv.contains("-1234.5")) << csv.toStdString();
}

TEST(ODFExport, TextDocumentReadByLibreOffice)
{
  TOfficeReport r(2, FillPage);
  TvlxODTExport filter(nullptr);
  ASSERT_TRUE(r.Export(filter, "report.odt"));
  const QString odt = r.Path("report.odt");
  EXPECT_EQ(UnzipMember(odt, "mimetype"), "application/vnd.oasis.opendocument.text");
  for (const char* part : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"})
    EXPECT_EQ(XmlLintErrors(UnzipMember(odt, part)), QByteArray()) << part;
  if (!haveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
  const QString text = QString::fromUtf8(convertWithLibreOffice(odt, "txt", r.Dir));
  // Both pages must be present, and "second  line" with two blanks shows that the blank markup is
  // read back as a blank.
  for (const char* expected : {"A & B <page 1>", "A & B <page 2>", "second  line", "site"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

// An object over two rows and three columns: its first row holds the cell
// with both span attributes and two covered cells in one element, its
// second row three covered cells.
TEST(ODFExport, SpanHasItsCoveredCells)
{
  // The three columns below cut the width of "Big" at 100 and 200, and "Up" and "Down" beside it
  // cut its height at 20. That makes a grid in which "Big" covers three columns and two rows.
  TOfficeReport r(1, [](TvlxBand* Band, int) {
    AddMemo(Band, "Big", 0, 0, 300, 40, QStringLiteral("big"));
    for (int i = 0; i < 3; ++i)
      AddMemo(Band, QStringLiteral("Col%1").arg(i), i * 100, 40, 100, 20, QStringLiteral("c%1").arg(i));
    AddMemo(Band, "Up", 300, 0, 50, 20, QStringLiteral("up"));
    AddMemo(Band, "Down", 300, 20, 50, 20, QStringLiteral("down"));
  });
  TvlxODSExport filter(nullptr);
  filter.SetExportPageBreaks(false);
  ASSERT_TRUE(r.Export(filter, "span.ods"));
  const QByteArray content = UnzipMember(r.Path("span.ods"), "content.xml");
  // Finds the cell by its paragraph text; the queries below start from it to reach its neighbours
  // and the next row.
  const QString big = "//*[local-name()='table-cell'][*[local-name()='p']='big']";
  EXPECT_EQ(XPath(content, "string(" + big + "/@*[local-name()='number-columns-spanned'])"), "3");
  EXPECT_EQ(XPath(content, "string(" + big + "/@*[local-name()='number-rows-spanned'])"), "2");
  // Three columns less the cell itself leave two covered cells, written as one element with a
  // repeat count.
  EXPECT_EQ(XPath(content,
                  "string(" + big + "/following-sibling::*[1]/@*[local-name()='number-columns-repeated'])"),
            "2");
  EXPECT_EQ(XPath(content, "string(" + big + "/following-sibling::*[1]/@*[local-name()='style-name'])"),
            "ceb");
  // In the second row the object has no cell of its own, so all three places are covered.
  EXPECT_EQ(XPath(content, "string(" + big +
                               "/../following-sibling::*[1]/*[local-name()='covered-table-cell']"
                               "/@*[local-name()='number-columns-repeated'])"),
            "3");
}

TEST(ODFExport, TextSteps)
{
  // Inside a text the first blank of a run stays and the others become markup: three blanks give
  // one blank and a count of 2. Leading blanks all become markup, as does a single trailing one. A
  // count of one is not written.
  const struct {
    const char* In;
    const char* Out;
  } spaces[] = {{"a   b", "a <text:s text:c=\"2\"/>b"},
                {"  ab", "<text:s text:c=\"2\"/>ab"},
                {"ab ", "ab<text:s/>"},
                {"a b", "a b"},
                {"ab  ", "ab <text:s/>"}};
  for (const auto& c : spaces)
    EXPECT_EQ(TvlxODFExport::ProcessSpaces(QString::fromLatin1(c.In)), QString::fromLatin1(c.Out)) << c.In;
  EXPECT_EQ(TvlxODFExport::ProcessTabs("a\tb"), "a<text:tab/>b");
  // The two control characters vanish and the blank stays. The blank also ends the escape "\x1f"
  // in the source; a "b" directly after it would be read as another hex digit.
  EXPECT_EQ(TvlxODFExport::ProcessControlSymbols(QString("a\x01\x1f b")), "a b");
}

// The package folder is private, made fresh and removed whether the export
// succeeds or fails; removing it never follows a link out of it.
TEST(ODFExport, TemporaryFolderNeverOutlivesTheExport)
{
  TOfficeReport r(1, FillPage);
  const QString temp = r.Dir.filePath("temp/");
  QDir().mkpath(temp);
  // The temporary folder is placed in an empty directory of the test's own, so anything left
  // behind shows up in the listing, hidden entries included.
  r.report.EngineOptions()->SetTempDir(temp);
  TvlxODSExport filter(nullptr);
  ASSERT_TRUE(r.Export(filter, "ok.ods"));
  EXPECT_TRUE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

  // A target that cannot be written: the error is the report's, the folder
  // goes all the same and no file is left.
  r.report.Errors()->Clear();
  QDir().mkpath(r.Dir.filePath("locked"));
  QFile::setPermissions(r.Dir.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Some users, such as root, can write despite the permissions; the export would then succeed, so
  // the failure case is left out for them.
  if (access(r.Dir.filePath("locked").toLocal8Bit().constData(), W_OK) != 0) {
    r.Export(filter, "locked/no.ods");
    EXPECT_GT(r.report.Errors()->Count(), 0);
    EXPECT_FALSE(FileExists(r.Dir.filePath("locked/no.ods")));
    EXPECT_TRUE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  }
  // Write permission is given back so that the folder can be removed at the end of the test.
  QFile::setPermissions(r.Dir.filePath("locked"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  // The link inside the package points to this folder. Deleting the package must remove the link
  // itself and leave keep.txt behind it untouched.
  const QString outside = r.Dir.filePath("outside/");
  QDir().mkpath(outside);
  QFile keep(outside + "keep.txt");
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.close();
  const QString package = r.Dir.filePath("package/");
  QDir().mkpath(package + "Pictures");
  ASSERT_TRUE(QFile::link(outside, package + "Pictures/link"));
  vlxDeleteFolder(package);
  EXPECT_FALSE(DirectoryExists(package));
  EXPECT_TRUE(FileExists(outside + "keep.txt"));
}

TEST(ODFExport, FiltersTextsAndStart)
{
  // Called before the filters are constructed, since the descriptions and the file filter text are
  // compared below.
  vlxExportStringsStartup();
  TvlxODSExport ods(nullptr);
  TvlxODTExport odt(nullptr);
  EXPECT_EQ(ods.ExportType, "spreadsheet");
  EXPECT_EQ(odt.ExportType, "text");
  EXPECT_EQ(ods.DefaultExt, ".ods");
  EXPECT_EQ(odt.DefaultExt, ".odt");
  EXPECT_EQ(ods.GetDescription(), "OpenDocument spreadsheet");
  EXPECT_EQ(odt.GetDescription(), "OpenDocument text");
  EXPECT_EQ(ods.FilterDesc, "OpenDocument spreadsheet (*.ods)|*.ods");
  // A filter fresh from its constructor, with no file name set, does not start.
  EXPECT_FALSE(ods.Start());
  EXPECT_EQ(vlxGetRegistryMimeType(".jpg"), "image/jpeg");
}

TEST(ODFExportDialog, OptionsRoundTrip)
{
  vlxExportStringsStartup();
  ScriptedUI ui;
  TvlxODTExport filter(nullptr);
  filter.SetSingleSheet(true);
  // The answer to the save dialog has to be queued before ShowModal, which asks for the file name.
  // Only the name is used; no file is written.
  ui->Push(SaveAs(QStringLiteral("/tmp/chosen.odt")));
  bool shown = false;
  QString seen;
  WhenDialogShows<TvlxODFExportDialog>(
      [&](TvlxODFExportDialog& d) {
        // Records what the dialog shows before anything is changed. Checked states print as 1 or
        // 0, so "110" means continuous and page breaks on, open off; the first comes from
        // SetSingleSheet(true) above.
        seen = QStringLiteral("%1|%2%3%4|%5")
                   .arg(d.Caption())
                   .arg(d.ContinuousCB->Checked())
                   .arg(d.PageBreaksCB->Checked())
                   .arg(d.OpenCB->Checked())
                   .arg(d.OpenCB->Caption());
        // Changed after the reading above; accepting with mrOk must carry both values back to the
        // filter.
        d.ContinuousCB->SetChecked(false);
        d.BackgrCB->SetChecked(false);
      },
      mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  // Proves that the callback ran; otherwise the dialog's part of the test would have been passed
  // over.
  EXPECT_TRUE(shown);
  EXPECT_EQ(seen, QStringLiteral("OpenDocument text|110|Open after export")) << seen.toStdString();
  EXPECT_FALSE(filter.SingleSheet());
  EXPECT_FALSE(filter.Background());
  EXPECT_GT(filter.CreationTime(), 0);
  EXPECT_EQ(filter.FileName(), QStringLiteral("/tmp/chosen.odt"));
}
