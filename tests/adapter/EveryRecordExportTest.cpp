// Every record reaches every output: reports whose layouts once lost rows,
// columns or whole pages go through each export that lays pages out as a
// grid (HTML, RTF, OpenDocument spreadsheet and text, Excel XML, workbook,
// plain text, CSV), and the texts each file holds, as the reader people
// use finds them, are the texts of the prepared pages: no more, no less.
// Where a format cannot hold the data, the export says so by name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "adapter/Clasevelmora.h"
#include "adapter/HostErrors.h"
#include "core/vlxClass.h"
#include "core/vlxContracts.h"
#include "core/vlxMemo.h"
#include "core/vlxReport.h"
#include "support/TestSupport.h"
#include "velmora.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A memo of the master band; it prints "c<column>r<record>".
struct TMemoPlace {
  int Left, Top, Width, Height;
};

// A report over the host dataset ROWS (one text field N, the record's
// number), with a master band of BandHeight pixels that holds the memos.
struct TFixture {
  const char* Name;
  std::vector<TMemoPlace> Memos;
  int BandHeight;
  int Records;
  int PaperWidth = 210;          // millimetres
  const char* MemoOptions = "";  // more attributes of every memo
};

QByteArray TemplateOf(const TFixture& F)
{
  QString xml = QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                    "<TvlxReport>\n"
                    "  <TvlxReportPage Name=\"Page1\" PaperWidth=\"%1\">\n"
                    "    <TvlxMasterData Name=\"MasterData1\" Top=\"20\" Width=\"%2\" Height=\"%3\" "
                    "DataSetName=\"ROWS\">\n")
                    .arg(F.PaperWidth)
                    .arg(F.PaperWidth * 96 / 25.4 - 80, 0, 'f', 0)
                    .arg(F.BandHeight);
  for (size_t i = 0; i < F.Memos.size(); ++i) {
    const TMemoPlace& m = F.Memos[i];
    xml += QStringLiteral(
               "      <TvlxMemoView Name=\"M%1\" Left=\"%2\" Top=\"%3\" Width=\"%4\" Height=\"%5\" "
               "Text=\"c%1r[ROWS.&#34;N&#34;]\" %6/>\n")
               .arg(i)
               .arg(m.Left)
               .arg(m.Top)
               .arg(m.Width)
               .arg(m.Height)
               .arg(QLatin1String(F.MemoOptions));
  }
  xml += QStringLiteral("    </TvlxMasterData>\n  </TvlxReportPage>\n</TvlxReport>\n");
  return xml.toUtf8();
}

// The texts of a list, each split at its blanks.
QSet<QString> Words(const QStringList& Texts)
{
  QSet<QString> words;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  for (const QString& text : Texts)
    for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
      words.insert(word);
  return words;
}

// A host instance with the fixture's records and template, prepared.
class THostReport {
 public:
  // An instance without data or template.
  explicit THostReport(int Handle) : vl(Init(nullptr, Handle, 0)) {}
  THostReport(const TFixture& F, int Handle) : THostReport(Handle)
  {
    const int32_t ds = AddVlDataSet(vl, "ROWS");
    AddVlField(vl, ds, "N", 5, 10);
    for (int r = 1; r <= F.Records; ++r) {
      AddVlRecord(vl, ds);
      AddDataC(vl, ds, "N", QByteArray::number(r).constData());
    }
    SetDBComplete(vl, ds);
    EXPECT_EQ(LoadFromString(vl, TemplateOf(F).constData()), 1) << Errors(vl);
    Prepared = PrepareReport(vl, 0) == 1;
    EXPECT_TRUE(Prepared) << Errors(vl);
  }
  ~THostReport() { Destroy(vl); }
  THostReport(const THostReport&) = delete;
  THostReport& operator=(const THostReport&) = delete;

  // The texts of the memos on the prepared pages.
  QStringList PageTexts() const
  {
    QStringList texts;
    TvlxCustomPreviewPages* pages = reinterpret_cast<THarbourVL*>(vl)->Report()->PreviewPages();
    for (int i = 0; pages && i < pages->Count(); ++i)
      for (TvlxComponent* c : pages->GetPage(i)->AllObjects())
        if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(c)) texts << memo->Text();
    return texts;
  }

  // Exports through the filter named Name into File with the options
  // (property, script value); the instance's errors.
  std::string Export(const char* Name, const char* Object, const QString& File,
                     const std::vector<std::pair<const char*, const char*>>& Options = {})
  {
    const QByteArray path = "'" + File.toUtf8() + "'";
    EXPECT_EQ(SetProperty(vl, Object, "FileName", path.constData()), 1);
    EXPECT_EQ(SetProperty(vl, Object, "ShowDialog", "False"), 1);
    EXPECT_EQ(SetProperty(vl, Object, "ShowProgress", "False"), 1);
    for (const auto& [property, value] : Options)
      EXPECT_EQ(SetProperty(vl, Object, property, value), 1) << property;
    EXPECT_EQ(DoExport(vl, Name), 1);
    return Errors(vl);
  }

  VlInstance* vl;
  bool Prepared = false;
};

// How a file is read back.
enum TReader {
  rdXlrd,       // the workbook, every sheet
  rdCsv,        // python's csv module
  rdHtml,       // python's html.parser, the table cells
  rdText,       // the lines of the file
  rdOfficeCsv,  // LibreOffice turns every sheet into CSV
  rdOfficeText  // LibreOffice turns the document into plain text
};

struct TExportCase {
  const char* Label;
  const char* Name;
  const char* Object;
  const char* Extension;
  std::vector<std::pair<const char*, const char*>> Options;
  TReader Reader;
};

const std::vector<TExportCase>& MatrixExports()
{
  static const std::vector<TExportCase> cases = {
      {"html", "HTMLEXPORT", "HTMLExport", "html", {}, rdHtml},
      {"rtf", "RTFEXPORT", "RTFExport", "rtf", {}, rdOfficeText},
      {"rtf-coarse", "RTFEXPORT", "RTFExport", "rtf", {{"Wysiwyg", "False"}}, rdOfficeText},
      {"ods", "ODSEXPORT", "ODSExport", "ods", {}, rdOfficeCsv},
      {"ods-coarse", "ODSEXPORT", "ODSExport", "ods", {{"Wysiwyg", "False"}}, rdOfficeCsv},
      {"odt", "ODTEXPORT", "ODTExport", "odt", {}, rdOfficeText},
      {"odt-coarse", "ODTEXPORT", "ODTExport", "odt", {{"Wysiwyg", "False"}}, rdOfficeText},
      {"excel-xml", "XMLEXPORT", "XMLExport", "xml", {}, rdOfficeCsv},
      {"excel-xml-coarse", "XMLEXPORT", "XMLExport", "xml", {{"Wysiwyg", "False"}}, rdOfficeCsv},
      {"workbook", "BIFFEXPORT", "BIFFExport", "xls", {}, rdXlrd},
      {"workbook-one-sheet", "BIFFEXPORT", "BIFFExport", "xls", {{"SingleSheet", "True"}}, rdXlrd},
      {"text", "SIMPLETEXTEXPORT", "SimpleTextExport", "txt", {}, rdText},
      {"csv", "CSVEXPORT", "CSVExport", "csv", {{"Separator", "','"}}, rdCsv},
  };
  return cases;
}

// The texts the files hold, read by export_texts.py as Kind.
QStringList ReadTexts(const char* Kind, const QStringList& Files)
{
  const ToolResult run = runTool(
      QStringLiteral("/usr/bin/python3"),
      QStringList{fixturePath(QStringLiteral("adapter/export_texts.py")), QString::fromLatin1(Kind)} + Files,
      {}, 600000);
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  return QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
}

// LibreOffice converts the files into Folder: every sheet of a spreadsheet
// into a CSV file of its own (Base-Sheet.csv), a document into UTF-8 text.
void ConvertWithOffice(const QStringList& Files, bool Sheets, const QString& Folder)
{
  if (Files.isEmpty()) return;
  QTemporaryDir profile;
  const QString target = Sheets ? QStringLiteral(
                                      "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                                      "false,false,-1")
                                : QStringLiteral("txt:Text (encoded):UTF8");
  const ToolResult run =
      runTool(QStringLiteral("soffice"),
              QStringList{QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--convert-to"), target, QStringLiteral("--outdir"), Folder} +
                  Files,
              {}, 600000);
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
}

// The files LibreOffice made of File in Folder.
QStringList ConvertedFiles(const QString& File, const QString& Folder)
{
  const QString base = QFileInfo(File).completeBaseName();
  QStringList found;
  for (const QString& name : QDir(Folder).entryList(QDir::Files, QDir::Name))
    if (name == base + QLatin1String(".txt") || name == base + QLatin1String(".csv") ||
        (name.startsWith(base + u'-') && name.endsWith(QLatin1String(".csv"))))
      found << QDir(Folder).filePath(name);
  return found;
}

// Exports the fixture through every case and compares what each file holds
// with the texts of the prepared pages.
void ExpectEveryTextInEveryExport(const TFixture& F, int Handle)
{
  SCOPED_TRACE(F.Name);
  THostReport report(F, Handle);
  ASSERT_TRUE(report.Prepared);
  QStringList expected;
  for (int r = 1; r <= F.Records; ++r)
    for (size_t c = 0; c < F.Memos.size(); ++c)
      expected << QStringLiteral("c%1r%2").arg(c).arg(r);
  const QSet<QString> pages = Words(report.PageTexts());
  ASSERT_EQ(pages, Words(expected));

  QTemporaryDir dir;
  const QString converted = dir.filePath(QStringLiteral("converted"));
  QDir().mkpath(converted);
  std::vector<QString> files;
  QStringList sheets, documents;
  for (const TExportCase& c : MatrixExports()) {
    const QString file = dir.filePath(QStringLiteral("%1.%2").arg(QLatin1String(c.Label), c.Extension));
    EXPECT_EQ(report.Export(c.Name, c.Object, file, c.Options), "") << c.Label;
    files.push_back(file);
    if (c.Reader == rdOfficeCsv) sheets << file;
    if (c.Reader == rdOfficeText) documents << file;
  }
  ConvertWithOffice(sheets, true, converted);
  ConvertWithOffice(documents, false, converted);

  for (size_t i = 0; i < files.size(); ++i) {
    const TExportCase& c = MatrixExports()[i];
    QStringList texts;
    switch (c.Reader) {
      case rdXlrd:
        texts = ReadTexts("xls", {files[i]});
        break;
      case rdCsv:
        texts = ReadTexts("csv", {files[i]});
        break;
      case rdHtml:
        texts = ReadTexts("html", {files[i]});
        break;
      case rdText:
        texts = ReadTexts("text", {files[i]});
        break;
      case rdOfficeCsv:
        texts = ReadTexts("csv", ConvertedFiles(files[i], converted));
        break;
      case rdOfficeText:
        texts = ReadTexts("text", ConvertedFiles(files[i], converted));
        break;
    }
    const QSet<QString> got = Words(texts);
    QStringList missing = (pages - got).values(), extra = (got - pages).values();
    missing.sort();
    extra.sort();
    EXPECT_TRUE(missing.isEmpty() && extra.isEmpty())
        << c.Label << ": " << missing.size() << " texts missing ("
        << missing.mid(0, 10).join(u' ').toStdString() << " ...), " << extra.size()
        << " texts not on the pages (" << extra.mid(0, 10).join(u' ').toStdString() << " ...)";
  }
}

}  // namespace

// The report every matrix export is checked with: a band of memos side by
// side and above each other, on several pages.
TEST(EveryRecordExport, TheTextsOfThePagesInEveryMatrixExport)
{
  ExpectEveryTextInEveryExport(
      {"a table over three pages", {{0, 0, 150, 18}, {160, 0, 150, 18}, {320, 0, 200, 36}}, 40, 60}, 40);
}

// Regression: lines of the grid less than the workbook's tolerance apart
// (10 pixels) were merged one into the next along the whole page, so a band
// of three offset memos gave a sheet without cells, and memos narrower than
// the tolerance vanished side by side.
TEST(EveryRecordExport, LinesCloserThanTheToleranceKeepEveryText)
{
  std::vector<TMemoPlace> narrow;
  for (int i = 0; i < 50; ++i)
    narrow.push_back({3 * i, 0, 3, 18});
  const TFixture fixtures[] = {
      {"three offset memos a band", {{0, 0, 150, 18}, {160, 0, 150, 36}, {320, 9, 150, 18}}, 40, 10},
      // Unwrapped, so that each text stays one line on the page.
      {"fifty memos 3 pixels wide", narrow, 20, 3, 210, "WordWrap=\"False\""},
  };
  int handle = 41;
  for (const TFixture& f : fixtures)
    ExpectEveryTextInEveryExport(f, handle++);
}

// Regression: U+FFFE and U+FFFF in report data passed into the Excel XML,
// .ods and .odt files, which xmllint then refused ("Char 0xFFFE out of
// allowed range"). Characters XML cannot hold are left out; the rest of
// the text stays.
TEST(EveryRecordExport, CharactersXmlCannotHoldAreLeftOut)
{
  THostReport report(44);
  VlInstance* vl = report.vl;
  const char* const Template = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxMasterData Name="MasterData1" Top="20" Width="700" Height="20" DataSetName="ITEMS">
      <TvlxMemoView Name="Item" Width="400" Height="18" Text="[ITEMS.&#34;NAME&#34;]"/>
    </TvlxMasterData>
  </TvlxReportPage>
</TvlxReport>
)";
  const int32_t ds = AddVlDataSet(vl, "ITEMS");
  AddVlField(vl, ds, "NAME", 5, 40);
  AddVlRecord(vl, ds);
  AddDataC(vl, ds, "NAME", "before\xEF\xBF\xBE" "middle\xEF\xBF\xBF\x01" "after");
  SetDBComplete(vl, ds);
  ASSERT_EQ(LoadFromString(vl, Template), 1) << Errors(vl);
  ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
  QTemporaryDir dir;
  const struct {
    const char* Name;
    const char* Object;
    const char* File;
    const char* Member;  // the XML inside the package; none: the file
  } cases[] = {{"XMLEXPORT", "XMLExport", "data.xml", nullptr},
               {"ODSEXPORT", "ODSExport", "data.ods", "content.xml"},
               {"ODTEXPORT", "ODTExport", "data.odt", "content.xml"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(report.Export(c.Name, c.Object, dir.filePath(QLatin1String(c.File))), "");
    QString xml = dir.filePath(QLatin1String(c.File));
    if (c.Member) {
      const ToolResult member = runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xml, c.Member});
      ASSERT_EQ(member.exitCode, 0);
      xml = dir.filePath(QStringLiteral("content-%1.xml").arg(QLatin1String(c.Name)));
      QFile out(xml);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(member.out);
    }
    const ToolResult lint = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml});
    EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
    QFile file(xml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("beforemiddleafter"));
  }
}

// Regression: the workbook export cut what lay past a sheet's last row or
// column without a word (70,000 records on one sheet lost thousands, 300
// memos in a row lost 45). Rows go on in a next sheet; columns no sheet
// has are named in the error list, and every other text is in the file.
TEST(EveryRecordExport, TheWorkbookGoesOnInANextSheetOrNamesWhatItLeavesOut)
{
  QTemporaryDir dir;
  {
    // Lines 9 pixels apart on every page once made 240 of these records
    // the whole workbook.
    SCOPED_TRACE("6,000 records of three offset memos");
    const TFixture f{
        "six thousand records", {{0, 0, 150, 18}, {160, 0, 150, 36}, {320, 9, 150, 18}}, 40, 6000};
    THostReport report(f, 47);
    ASSERT_TRUE(report.Prepared);
    const QString file = dir.filePath(QStringLiteral("offset.xls"));
    EXPECT_EQ(report.Export("BIFFEXPORT", "BIFFExport", file), "");
    const QSet<QString> pages = Words(report.PageTexts());
    EXPECT_EQ(pages.size(), 18000);
    EXPECT_EQ(Words(ReadTexts("xls", {file})), pages);
  }
  {
    SCOPED_TRACE("70,000 records on one sheet");
    const TFixture f{"seventy thousand records", {{0, 0, 150, 18}}, 18, 70000};
    THostReport report(f, 45);
    ASSERT_TRUE(report.Prepared);
    const QString file = dir.filePath(QStringLiteral("rows.xls"));
    EXPECT_EQ(report.Export("BIFFEXPORT", "BIFFExport", file, {{"SingleSheet", "True"}}), "");
    const QSet<QString> got = Words(ReadTexts("xls", {file}));
    const QSet<QString> pages = Words(report.PageTexts());
    EXPECT_EQ(pages.size(), 70000);
    EXPECT_EQ(pages - got, QSet<QString>());
    EXPECT_EQ(got - pages, QSet<QString>());

    // Regression: the Excel XML export wrote all of them into one
    // worksheet, more rows than the format's 65,536. A full worksheet goes
    // on in a next one; LibreOffice reads every record back.
    SCOPED_TRACE("70,000 records as Excel XML");
    const QString xml = dir.filePath(QStringLiteral("rows.xml"));
    EXPECT_EQ(report.Export("XMLEXPORT", "XMLExport", xml), "");
    const QString converted = dir.filePath(QStringLiteral("converted"));
    QDir().mkpath(converted);
    ConvertWithOffice({xml}, true, converted);
    const QStringList sheets = ConvertedFiles(xml, converted);
    EXPECT_EQ(sheets.size(), 2);
    for (const QString& sheet : sheets) {
      QFile file(sheet);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_LE(file.readAll().count('\n'), 65536) << sheet.toStdString();
    }
    EXPECT_EQ(Words(ReadTexts("csv", sheets)), pages);
  }
  {
    SCOPED_TRACE("300 memos in a row");
    std::vector<TMemoPlace> row;
    for (int i = 0; i < 300; ++i)
      row.push_back({3 * i, 0, 3, 18});
    const TFixture f{"three hundred memos in a row", row, 20, 1, 300, "WordWrap=\"False\""};
    THostReport report(f, 46);
    ASSERT_TRUE(report.Prepared);
    const QString file = dir.filePath(QStringLiteral("columns.xls"));
    const std::string errors = report.Export("BIFFEXPORT", "BIFFExport", file);
    static const QRegularExpression place(QStringLiteral("Sheet \"[^\"]+\": columns (\\d+) to (\\d+)"));
    const QRegularExpressionMatch named = place.match(QString::fromStdString(errors));
    ASSERT_TRUE(named.hasMatch()) << errors;
    const QSet<QString> got = Words(ReadTexts("xls", {file}));
    const QSet<QString> pages = Words(report.PageTexts());
    EXPECT_EQ(got - pages, QSet<QString>());
    // What is missing is what the error names, and nothing else.
    EXPECT_EQ((pages - got).size(), named.captured(2).toInt() - named.captured(1).toInt() + 1);
  }
}
