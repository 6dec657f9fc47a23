// One report with money, negative money in parentheses, integers,
// percentages, dates, times, codes that only look like numbers, a cross-tab,
// wrapped and rotated text and a gradient, prepared by a console host and
// exported through the spreadsheet, text document and HTML formats, each read
// by the reader people use: xlrd and LibreOffice see numbers and dates that
// show the texts of the PDF; LibreOffice prints the text document where the
// PDF has its texts; Chromium draws the gradient.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "adapter/Clasevelmora.h"
#include "adapter/HostErrors.h"
#include "core/vlxContracts.h"
#include "platform/base/TypInfo.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"
#include "velmora.h"

using namespace velmora;
using namespace velmora::test;

namespace {

const char* const ValuesTemplate = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxReportTitle Name="Title1" Top="20" Width="718" Height="64">
      <TvlxMemoView Name="Caption" Width="300" Height="20" Text="Sales by region"/>
      <TvlxGradientView Name="Gradient1" Left="400" Width="200" Height="40" BeginColor="255" EndColor="16711680"/>
      <TvlxMemoView Name="Wrapped" Top="24" Width="150" Height="36" WordWrap="True" Text="A long paragraph that must wrap over lines"/>
    </TvlxReportTitle>
    <TvlxMasterData Name="MasterData1" Top="100" Width="718" Height="20" DataSetName="SALES">
      <TvlxMemoView Name="Name" Width="70" Height="20" Text="[SALES.&#34;NAME&#34;]"/>
      <TvlxMemoView Name="Qty" Left="80" Width="40" Height="20" HAlign="haRight" Text="[SALES.&#34;QTY&#34;]"/>
      <TvlxMemoView Name="Amount" Left="130" Width="90" Height="20" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2m" Text="[SALES.&#34;AMOUNT&#34;]"/>
      <TvlxMemoView Name="Share" Left="230" Width="60" Height="20" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="0.0%" Text="[SALES.&#34;SHARE&#34;]"/>
      <TvlxMemoView Name="Day" Left="310" Width="90" Height="20" DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="dd mmm yyyy" Text="[SALES.&#34;DAY&#34;]"/>
      <TvlxMemoView Name="Time" Left="410" Width="50" Height="20" DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="hh:nn" Text="[SALES.&#34;DAY&#34;]"/>
      <TvlxMemoView Name="Code" Left="470" Width="60" Height="20" Text="[SALES.&#34;CODE&#34;]"/>
      <TvlxMemoView Name="Price" Left="540" Width="80" Height="20" HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="#,##0.00" Text="[SALES.&#34;PRICE&#34;]"/>
    </TvlxMasterData>
    <TvlxReportSummary Name="Summary1" Top="140" Width="718" Height="120">
      <TvlxMemoView Name="TotalText" Width="110" Height="20" Font.Style="1" ParentFont="False" Text="Grand total"/>
      <TvlxMemoView Name="Total" Left="120" Width="100" Height="20" HAlign="haRight" Font.Style="1" ParentFont="False" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2m" Text="[SUM(&#60;SALES.&#34;AMOUNT&#34;&#62;,MasterData1)]"/>
      <TvlxMemoView Name="Rotated" Left="250" Width="24" Height="90" Rotation="90" Text="Rotated"/>
      <TvlxDBCrossView Name="Cross1" Left="320" Width="300" Height="40" DataSetName="SALES" RowFields.Text="REGION" ColumnFields.Text="YEAR" CellFields.Text="QTY"/>
    </TvlxReportSummary>
  </TvlxReportPage>
</TvlxReport>
)";

// A console host's instance with the report prepared.
VlInstance* ValuesInstance()
{
  VlInstance* vl = Init(nullptr, 61, 0);
  const int32_t ds = AddVlDataSet(vl, "SALES");
  const struct {
    const char* Name;
    int32_t Type, Size;
  } fields[] = {{"NAME", 5, 20}, {"REGION", 5, 20}, {"YEAR", 1, 0},  {"QTY", 1, 0},  {"AMOUNT", 2, 0},
                {"SHARE", 2, 0}, {"DAY", 3, 0},     {"CODE", 5, 10}, {"PRICE", 2, 0}};
  for (const auto& f : fields)
    AddVlField(vl, ds, f.Name, f.Type, f.Size);
  const struct {
    const char *Name, *Region;
    int32_t Year, Qty;
    double Amount, Share;
    VlSystemTime Day;
    const char* Code;
    double Price;
  } records[] = {{"Ann", "North", 2020, 3, 1234.5, 12.5, {2024, 3, 0, 5, 14, 7, 0, 0}, "00123", 1251.2},
                 {"Bob", "South", 2021, 12, -9876.5, 7, {2023, 12, 0, 31, 9, 30, 0, 0}, "12 kg", 855.25},
                 {"Cy", "North", 2021, 1, 0.5, 100, {2024, 1, 0, 1, 0, 0, 0, 0}, "1E5", 0.5}};
  for (const auto& r : records) {
    AddVlRecord(vl, ds);
    AddDataC(vl, ds, "NAME", r.Name);
    AddDataC(vl, ds, "REGION", r.Region);
    AddDataI(vl, ds, "YEAR", r.Year);
    AddDataI(vl, ds, "QTY", r.Qty);
    AddDataD(vl, ds, "AMOUNT", r.Amount);
    AddDataD(vl, ds, "SHARE", r.Share);
    AddDataFecha(vl, ds, "DAY", r.Day);
    AddDataC(vl, ds, "CODE", r.Code);
    AddDataD(vl, ds, "PRICE", r.Price);
  }
  SetDBComplete(vl, ds);
  EXPECT_EQ(LoadFromString(vl, ValuesTemplate), 1) << Errors(vl);
  EXPECT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
  return vl;
}

// Exports through the filter of that name (its option object Object) into
// File, without the filter's dialog.
void ExportTo(VlInstance* vl, const char* Name, const char* Object, const QString& File)
{
  const QByteArray value = ("'" + File + "'").toUtf8();
  ASSERT_EQ(SetProperty(vl, Object, "FileName", value.constData()), 1);
  ASSERT_EQ(SetProperty(vl, Object, "ShowDialog", "False"), 1);
  EXPECT_EQ(DoExport(vl, Name), 1);
  EXPECT_EQ(Errors(vl), "") << Name;
  ASSERT_TRUE(QFileInfo::exists(File)) << Name;
}

// The words of the PDF's text, each as often as it occurs.
QMap<QString, int> PdfWords(const QString& Pdf)
{
  const ToolResult text = runTool(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")});
  EXPECT_EQ(text.exitCode, 0) << text.err.constData();
  QMap<QString, int> words;
  for (const QString& word :
       QString::fromUtf8(text.out).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    ++words[word];
  return words;
}

// LibreOffice's PDF of a file, written as Target; its page count.
int PrintedPages(const QString& File, const QString& Target, const QTemporaryDir& Dir)
{
  QFile out(Target);
  if (!out.open(QIODevice::WriteOnly)) return 0;
  out.write(convertWithLibreOffice(File, QStringLiteral("pdf"), Dir));
  out.close();
  const ToolResult info = runTool(QStringLiteral("pdfinfo"), {Target});
  const QRegularExpressionMatch pages =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.out));
  return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

constexpr int CellText = 1, CellNumber = 2, CellDate = 3;

struct ExportedValuesTest : ::testing::Test {
  void SetUp() override
  {
    vl = ValuesInstance();
    ExportTo(vl, "PDFEXPORT", "PDFExport", Path("values.pdf"));
  }
  void TearDown() override { Destroy(vl); }
  QString Path(const QString& Name) const { return dir.filePath(Name); }

  VlInstance* vl = nullptr;
  QTemporaryDir dir;
};

}  // namespace

// Every value of the report is a number or date cell that LibreOffice shows
// as the PDF does, in the workbook, OpenDocument and Excel XML exports;
// texts that only look like numbers stay text; no cell's words are glued.
TEST_F(ExportedValuesTest, WorkbookCellsAreValuesShownAsInThePDF)
{
  if (!haveTool(QStringLiteral("soffice"))) GTEST_SKIP() << "LibreOffice missing";
  const QMap<QString, int> pdfWords = PdfWords(Path("values.pdf"));
  const struct {
    const char* Shown;
    int Kind;
    double Value;
  } values[] = {
      {"3", CellNumber, 3},
      {"$1,234.50", CellNumber, 1234.5},
      {"($9,876.50)", CellNumber, -9876.5},
      {"$0.50", CellNumber, 0.5},
      {"($8,641.50)", CellNumber, -8641.5},
      {"12.5%", CellNumber, 0.125},
      {"100.0%", CellNumber, 1},
      {"05 Mar 2024", CellDate, 45356},
      {"31 Dec 2023", CellDate, 45291},
      {"14:07", CellDate, (14 * 60 + 7) / 1440.0},
      {"09:30", CellDate, (9 * 60 + 30) / 1440.0},
      {"1,251.20", CellNumber, 1251.2},
      {"855.25", CellNumber, 855.25},
      {"2020", CellNumber, 2020},
      {"16", CellNumber, 16},
      {"00123", CellText, 0},
      {"12 kg", CellText, 0},
      {"1E5", CellText, 0},
      {"A long paragraph that must wrap over lines", CellText, 0},
  };
  const struct {
    const char* Name;
    const char* Object;
    const char* File;
  } exports[] = {{"BIFFEXPORT", "BIFFExport", "values.xls"},
                 {"ODSEXPORT", "ODSExport", "values.ods"},
                 {"XMLEXPORT", "XMLExport", "values-xml.xls"}};
  for (const auto& e : exports) {
    SCOPED_TRACE(e.Name);
    ExportTo(vl, e.Name, e.Object, Path(e.File));
    QTemporaryDir work;
    const ToolResult read = runTool(
        SystemPython, {fixturePath(QStringLiteral("adapter/exported_cells.py")), Path(e.File), work.path()},
        {}, 600000);
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    QMap<QString, QJsonArray> byShown;
    for (const QJsonValue& v : QJsonDocument::fromJson(read.out).array()) {
      const QJsonArray cell = v.toArray();
      const QString shown = cell[4].toString();
      if (shown.isEmpty()) continue;
      byShown.insert(shown, cell);
      // What LibreOffice shows is the PDF's text, word for word.
      for (const QString& word : shown.split(u' ', Qt::SkipEmptyParts))
        EXPECT_TRUE(pdfWords.contains(word)) << "\"" << word.toStdString() << "\" of " << shown.toStdString();
    }
    for (const auto& v : values) {
      const QJsonArray cell = byShown.value(QString::fromUtf8(v.Shown));
      ASSERT_FALSE(cell.isEmpty()) << "no cell shows " << v.Shown;
      EXPECT_EQ(cell[2].toInt(), v.Kind) << v.Shown;
      if (v.Kind != CellText) {
        EXPECT_NEAR(cell[3].toDouble(), v.Value, 1e-9) << v.Shown;
      }
    }
  }

  // The workbook's sheet is named as the report numbers its page.
  const ToolResult book =
      runTool(SystemPython, {fixturePath(QStringLiteral("export/biff/xls_read.py")), Path("values.xls")});
  const QJsonArray sheets = QJsonDocument::fromJson(book.out).object()[QStringLiteral("sheets")].toArray();
  ASSERT_EQ(sheets.size(), 1);
  EXPECT_EQ(sheets[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Page 1"));

  // Each sheet (of the workbook, the OpenDocument and the Excel XML
  // spreadsheet) prints on one page as the report does, its values as wide
  // as in the PDF (a column too narrow prints "###" instead).
  for (const char* file : {"values.xls", "values.ods", "values-xml.xls"}) {
    SCOPED_TRACE(file);
    const QString printed = Path(file) + QStringLiteral(".pdf");
    EXPECT_EQ(PrintedPages(Path(file), printed, dir), 1);
    const QMap<QString, int> printedWords = PdfWords(printed);
    for (const char* value : {"$1,234.50", "($9,876.50)", "($8,641.50)", "1,251.20", "855.25", "12.5%", "Grand"})
      EXPECT_EQ(printedWords.value(QString::fromUtf8(value)), pdfWords.value(QString::fromUtf8(value))) << value;
    EXPECT_FALSE(printedWords.contains(QStringLiteral("###")));
  }
}

// LibreOffice prints the text document as the PDF shows the report: the
// same boxes of ink (texts with their decimals, none clipped or wrapped
// otherwise, the rotated text upright, the gradient), within the tolerances
// compare_render.py states for a printed document.
TEST_F(ExportedValuesTest, TextDocumentPrintsAsThePDF)
{
  if (!haveTool(QStringLiteral("soffice"))) GTEST_SKIP() << "LibreOffice missing";
  ExportTo(vl, "ODTEXPORT", "ODTExport", Path("values.odt"));
  const QString printedPdf = Path("values-odt.pdf");
  ASSERT_EQ(PrintedPages(Path("values.odt"), printedPdf, dir), 1);
  const QMap<QString, int> ours = PdfWords(Path("values.pdf")), theirs = PdfWords(printedPdf);
  for (const char* value : {"$1,234.50", "($9,876.50)", "1,251.20", "855.25", "12.5%", "Rotated", "Total"})
    EXPECT_EQ(theirs.value(QString::fromUtf8(value)), ours.value(QString::fromUtf8(value))) << value;

  // The rotated word stands upright in both: its box is higher than wide.
  for (const QString& pdf : {Path("values.pdf"), printedPdf}) {
    const ToolResult boxes =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                          "yMax=\"([\\d.]+)\">Rotated<"))
            .match(QString::fromUtf8(boxes.out));
    ASSERT_TRUE(m.hasMatch()) << pdf.toStdString();
    EXPECT_GT(m.captured(4).toDouble() - m.captured(2).toDouble(),
              2 * (m.captured(3).toDouble() - m.captured(1).toDouble()))
        << pdf.toStdString();
  }

  const QString artefacts = QDir::current().filePath(QStringLiteral("artefacts"));
  QDir().mkpath(artefacts);
  const ToolResult compared =
      runTool(QStringLiteral("python3"),
              {fixturePath(QStringLiteral("export/html/compare_render.py")), printedPdf, Path("values.pdf"),
               artefacts + QStringLiteral("/odt-values")},
              {}, 600000);
  EXPECT_EQ(compared.exitCode, 0) << compared.out.constData() << compared.err.constData();
}

// Chromium draws the gradient: its start colour at its left end, its end
// colour at its right end (gradient_ends.py states the tolerance).
TEST_F(ExportedValuesTest, BrowserDrawsTheGradient)
{
  if (!haveTool(QStringLiteral("chromium"))) GTEST_SKIP() << "Chromium missing";
  ExportTo(vl, "HTMLEXPORT", "HTMLExport", Path("values.html"));
  const QString artefacts = QDir::current().filePath(QStringLiteral("artefacts"));
  QDir().mkpath(artefacts);
  const ToolResult drawn =
      runTool(QStringLiteral("python3"),
              {fixturePath(QStringLiteral("export/html/gradient_ends.py")), Path("values.html"),
               QStringLiteral("800"), QStringLiteral("400"), QStringLiteral("#ff0000"),
               QStringLiteral("#0000ff"), artefacts + QStringLiteral("/html-gradient")},
              {}, 600000);
  EXPECT_EQ(drawn.exitCode, 0) << drawn.out.constData() << drawn.err.constData();
}

// Exports show progress windows only to a host that shows windows, and only
// when the report wants them: a console host never gets one (whatever the
// filters' own ShowProgress says), nor a report with ShowProgress off.
TEST_F(ExportedValuesTest, ProgressWindowsOnlyWhereTheHostAndTheReportWantThem)
{
  QStringList shown;
  const TvlxProgressFactory previous =
      vlxSetProgressFactory([&shown](TComponent* AOwner) { return new TRecordingProgress(AOwner, shown); });
  const struct {
    bool Windows;         // a user interface that shows windows
    bool ReportProgress;  // the report's own ShowProgress
  } cases[] = {{false, true}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    std::unique_ptr<ScriptedUI> ui;
    if (c.Windows) ui = std::make_unique<ScriptedUI>();
    EXPECT_EQ(SetProperty(vl, "", "ShowProgress", c.ReportProgress ? "True" : "False"), 1);
    const struct {
      const char* Name;
      const char* Object;
      const char* File;
    } exports[] = {{"RTFEXPORT", "RTFExport", "p.rtf"},     {"BIFFEXPORT", "BIFFExport", "p.xls"},
                   {"ODSEXPORT", "ODSExport", "p.ods"},     {"ODTEXPORT", "ODTExport", "p.odt"},
                   {"XMLEXPORT", "XMLExport", "p-xml.xls"}, {"HTMLEXPORT", "HTMLExport", "p.html"}};
    for (const auto& e : exports) {
      shown.clear();
      ExportTo(vl, e.Name, e.Object, Path(e.File));
      EXPECT_EQ(shown.isEmpty(), !(c.Windows && c.ReportProgress))
          << e.Name << " windows " << c.Windows << " report " << c.ReportProgress << ": "
          << shown.join(u'|').toStdString();
    }
  }
  vlxSetProgressFactory(previous);
}

// Each filter takes the options the README lists for it; an option a
// filter lacks changes nothing and is an error that names it.
TEST_F(ExportedValuesTest, AnOptionAFilterLacksIsAnError)
{
  EXPECT_EQ(SetProperty(vl, "XMLExport", "OpenExcelAfterExport", "False"), 1);
  EXPECT_EQ(Errors(vl), "");
  for (const char* object : {"XMLExport", "JPEGExport", "EMFExport", "DotMatrixExport"}) {
    EXPECT_EQ(SetProperty(vl, object, "OpenAfterExport", "False"), 0) << object;
    EXPECT_NE(Errors(vl).find("OpenAfterExport"), std::string::npos) << object << ": " << Errors(vl);
  }
}

// Every option the README's table of exports lists is a published option
// of its filter (the e-mail export's ExportFilter and the PDF export's page
// range are set by SetProperty alone).
TEST_F(ExportedValuesTest, TheReadmeListsRealOptions)
{
  QFile readme(sourcePath(QStringLiteral("README.md")));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  auto* self = reinterpret_cast<THarbourVL*>(vl);
  QMap<QString, QStringList> options;  // DoExport name -> options
  QMap<QString, QString> sameAs;
  const QRegularExpression name(QStringLiteral("`([A-Z][A-Za-z]+)`"));
  for (const QString& line : QString::fromUtf8(readme.readAll()).split(u'\n')) {
    const QStringList cells = line.split(QStringLiteral(" | "));
    if (!line.startsWith(QStringLiteral("| `")) || cells.size() != 5 || !cells[1].startsWith(u'`') ||
        cells[0].contains(QStringLiteral("DoExport")))
      continue;
    QStringList listed;
    for (auto m = name.globalMatch(cells[3]); m.hasNext();)
      listed << m.next().captured(1);
    for (auto m = name.globalMatch(cells[0]); m.hasNext();) {
      const QString exportName = m.next().captured(1);
      if (cells[3].startsWith(QStringLiteral("as `")))
        sameAs[exportName] = listed.value(0).toUpper();
      else
        options[exportName] = listed;
    }
  }
  for (auto it = sameAs.cbegin(); it != sameAs.cend(); ++it)
    options[it.key()] = options.value(it.value());
  ASSERT_EQ(options.size(), 17);
  int checked = 0;
  for (auto it = options.cbegin(); it != options.cend(); ++it) {
    TvlxCustomExportFilter* filter = self->Filter(THarbourVL::FilterSlot(it.key()));
    ASSERT_NE(filter, nullptr) << it.key().toStdString();
    for (const QString& option : it.value()) {
      if (option == QLatin1String("DoExport") || option == QLatin1String("PageNumbers") ||
          option == QLatin1String("ExportFilter"))
        continue;
      // Options the picture filters' row gives to some of them.
      if ((option == QLatin1String("JPEGQuality") && it.key() != QLatin1String("JPEGEXPORT")) ||
          (option == QLatin1String("MultiImage") && it.key() != QLatin1String("TIFFEXPORT")) ||
          (option == QLatin1String("Monochrome") && it.key() == QLatin1String("EMFEXPORT")))
        continue;
      EXPECT_NE(GetPropInfo(filter, option), nullptr)
          << it.key().toStdString() << ": " << option.toStdString();
      ++checked;
    }
  }
  EXPECT_GT(checked, 150);
}
