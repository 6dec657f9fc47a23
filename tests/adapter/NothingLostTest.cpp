// Outputs that once lost data or left things behind without a word, called
// as a host calls them: empty dates, an export after a failed preparation,
// exports that fail half way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <string>

#include "adapter/HostErrors.h"
#include "support/CupsTestSupport.h"
#include "support/TestSupport.h"
#include "velmora.h"

namespace {

std::string Quoted(const QString& Path)
{
  return "'" + Path.toStdString() + "'";
}

// Exports through Name into File without dialog or progress window.
void ExportTo(VlInstance* vl, const char* Name, const char* Object, const QString& File)
{
  EXPECT_EQ(SetProperty(vl, Object, "FileName", Quoted(File).c_str()), 1);
  EXPECT_EQ(SetProperty(vl, Object, "ShowDialog", "False"), 1);
  EXPECT_EQ(SetProperty(vl, Object, "ShowProgress", "False"), 1);
  EXPECT_EQ(DoExport(vl, Name), 1);
}

QString ReadText(const QString& Path)
{
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const char* const OneMemoTemplate = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxMasterData Name="MasterData1" Top="20" Width="700" Height="20">
      <TvlxMemoView Name="Memo1" Width="400" Height="18" Text="kept text"/>
    </TvlxMasterData>
  </TvlxReportPage>
</TvlxReport>
)";

// A report of one master band of three rows: Text is its memo's text,
// Script the report's script, Extra more of the report (a second band).
QByteArray ThreeRows(const char* Text, const char* Script = "", const char* Extra = "")
{
  return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport%1>
  <TvlxReportPage Name="Page1">
    <TvlxMasterData Name="MasterData1" Top="20" Width="700" Height="20" RowCount="3">
      <TvlxMemoView Name="Memo1" Width="400" Height="18" Text="%2"/>
    </TvlxMasterData>%3
  </TvlxReportPage>
</TvlxReport>
)")
      .arg(*Script ? QStringLiteral(" ScriptText.Text=\"%1\"").arg(QLatin1String(Script)) : QString(),
           QLatin1String(Text), QLatin1String(Extra))
      .toUtf8();
}

// The workbook's sheets as xlrd and LibreOffice read them (see
// workbook_layout.py): name, rows, columns, cells, texts, pictures.
QJsonArray WorkbookLayout(const QString& Path)
{
  QTemporaryDir work;
  const velmora::test::ToolResult run = velmora::test::runTool(
      velmora::test::SystemPython,
      {velmora::test::fixturePath(QStringLiteral("adapter/workbook_layout.py")), Path, work.path()}, {}, 600000);
  EXPECT_EQ(run.exitCode, 0) << run.err.constData();
  return QJsonDocument::fromJson(run.out).object()[QStringLiteral("sheets")].toArray();
}

}  // namespace

// Regression: a picture reaching from one chunk of rows of the workbook
// into the next was placed in neither sheet, without a word. It is placed
// whole in the sheet that holds its top, where it was without chunks.
TEST(NothingLost, APictureAcrossTwoWorkbookChunksIsPlaced)
{
  VlInstance* vl = Init(nullptr, 69, 0);
  // Eight rows of text, an ellipse (a picture in the workbook) over rows
  // 2 and 3.
  QString bands;
  for (int i = 0; i < 8; ++i)
    bands += QStringLiteral(R"(<TvlxMemoView Name="M%1" Top="%2" Width="150" Height="18" Text="row %1"/>)")
                 .arg(i)
                 .arg(i * 20);
  const QString report = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxReportTitle Name="Title" Top="20" Width="700" Height="200">%1
      <TvlxShapeView Name="Ellipse" Left="200" Top="45" Width="100" Height="30" Shape="skEllipse" Color="255"/>
    </TvlxReportTitle>
  </TvlxReportPage>
</TvlxReport>
)")
                             .arg(bands);
  ASSERT_EQ(LoadFromString(vl, report.toUtf8().constData()), 1) << Errors(vl);
  ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
  QTemporaryDir dir;
  const struct {
    const char* Chunk;
    int Sheets;
  } cases[] = {{"0", 1}, {"3", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Chunk);
    const QString file = dir.filePath(QStringLiteral("chunks%1.xls").arg(QLatin1String(c.Chunk)));
    EXPECT_EQ(SetProperty(vl, "BIFFExport", "ChunkSize", c.Chunk), 1);
    ExportTo(vl, "BIFFEXPORT", "BIFFExport", file);
    EXPECT_EQ(Errors(vl), "");
    const QJsonArray sheets = WorkbookLayout(file);
    ASSERT_EQ(sheets.size(), c.Sheets);
    // The first sheet holds the picture, from the row of "row 2" into
    // that of "row 3" (the first row of the next chunk).
    for (int i = 0; i < sheets.size(); ++i)
      EXPECT_EQ(
          QJsonDocument(sheets[i].toObject()["pictures"].toArray()).toJson(QJsonDocument::Compact).toStdString(),
          i == 0 ? "[[2,2,3,3]]" : "[]")
          << i;
  }
  Destroy(vl);
}

// Regression (from the probe of single objects): a check box 10,000,000
// pixels square made a grid line every 2,000 pixels across and every 546
// down, millions of blank cells for the workbook. A stretch between two
// lines is split into a bounded number of cells, so one object makes a few
// thousand cells at most; every text is kept, and a picture too large to
// be made is named, not the whole workbook lost.
TEST(NothingLost, AHugeObjectMakesABoundedWorkbook)
{
  const struct {
    const char* Label;
    const char* Pictures;
    const char* Error;  // what the error list names; none: empty
  } cases[] = {
      {"check box", "False", nullptr},
      {"check box as a picture", "True", "Sheet \"Page 1\": the picture at A2: "},
  };
  int handle = 70;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    VlInstance* vl = Init(nullptr, handle++, 0);
    const char* const Report = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxReportTitle Name="Title" Top="20" Width="700" Height="10000000">
      <TvlxMemoView Name="Above" Width="150" Height="18" Text="above"/>
      <TvlxCheckBoxView Name="Box" Top="20" Width="9999900" Height="9999900" Checked="True"/>
      <TvlxMemoView Name="Beside" Left="9999920" Top="20" Width="60" Height="18" Text="beside"/>
    </TvlxReportTitle>
  </TvlxReportPage>
</TvlxReport>
)";
    ASSERT_EQ(LoadFromString(vl, Report), 1) << Errors(vl);
    ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
    QTemporaryDir dir;
    const QString file = dir.filePath("huge.xls");
    EXPECT_EQ(SetProperty(vl, "BIFFExport", "Pictures", c.Pictures), 1);
    ExportTo(vl, "BIFFEXPORT", "BIFFExport", file);
    const std::string errors = Errors(vl);
    if (c.Error)
      EXPECT_NE(errors.find(c.Error), std::string::npos) << errors;
    else
      EXPECT_EQ(errors, "");
    const QJsonArray sheets = WorkbookLayout(file);
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets[0].toObject();
    // A few thousand cells, and the text beside the box in the sheet.
    EXPECT_LE(sheet["cells"].toInt(), 10000);
    EXPECT_EQ(QJsonDocument(sheet["texts"].toArray()).toJson(QJsonDocument::Compact).toStdString(),
              R"(["above","beside"])");
    Destroy(vl);
  }
}

// Regression: after a preparation that stopped part way (PrepareReport
// gave 0), DoExport wrote a blank one-page PDF and listed nothing new. The
// pages such a run leaves are no report: nothing is written and the list
// says why. A report that was prepared to its end with errors listed (a
// band the engine skipped) still exports its pages.
TEST(NothingLost, AnExportAfterAPreparationThatStoppedWritesNothing)
{
  const QByteArray twin = R"(
    <TvlxMasterData Name="MasterData2" Top="20" Width="700" Height="20" RowCount="1">
      <TvlxMemoView Name="Memo2" Width="400" Height="18" Text="twin band"/>
    </TvlxMasterData>)";
  const struct {
    const char* Label;
    QByteArray Template;
    bool AppendToGoodPages;  // a good preparation first, the failing one appended
    const char* Printed;     // the text the PDF holds; nullptr: no PDF
  } cases[] = {
      {"an undeclared identifier", ThreeRows("[NOSUCH]"), false, nullptr},
      {"a division by zero", ThreeRows("[1 div 0]"), false, nullptr},
      {"a script that does not compile", ThreeRows("row", "begin x := ; end."), false, nullptr},
      {"appended to a good report", ThreeRows("[NOSUCH]"), true, nullptr},
      {"prepared with a band skipped", ThreeRows("row", "", twin.constData()), false, "row"},
  };
  int handle = 64;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    VlInstance* vl = Init(nullptr, handle++, 0);
    if (c.AppendToGoodPages) {
      ASSERT_EQ(LoadFromString(vl, ThreeRows("good row").constData()), 1) << Errors(vl);
      ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
    }
    ASSERT_EQ(LoadFromString(vl, c.Template.constData()), 1) << Errors(vl);
    EXPECT_EQ(PrepareReport(vl, c.AppendToGoodPages ? 1 : 0), 0);
    const std::string prepared = Errors(vl);
    EXPECT_NE(prepared, "");
    QTemporaryDir dir;
    const QString file = dir.filePath("report.pdf");
    ExportTo(vl, "PDFEXPORT", "PDFExport", file);
    const std::string exported = Errors(vl);
    if (c.Printed) {
      EXPECT_EQ(exported, prepared);
      const velmora::test::ToolResult text =
          velmora::test::runTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
      EXPECT_EQ(text.exitCode, 0) << text.err.constData();
      EXPECT_TRUE(text.out.contains(c.Printed)) << text.out.constData();
    } else {
      EXPECT_FALSE(QFile::exists(file));
      // The export's own entry follows what preparing listed.
      EXPECT_EQ(exported.rfind(prepared, 0), 0u) << exported;
      EXPECT_NE(exported.find("to export"), std::string::npos) << exported;
      EXPECT_GT(exported.size(), prepared.size());
    }
    Destroy(vl);
  }
}

// Regression: the pages a preparation that stopped part way left were
// still printed (a blank or partial job) while exporting them was refused.
// Print refuses them the same way, with an entry in the error list, and no
// job reaches the printer; a report prepared to its end then prints.
TEST(NothingLost, PrintingAfterAPreparationThatStoppedSendsNothing)
{
  if (!velmora::test::HaveTestPrintServer())
    GTEST_SKIP() << "no test print server (scripts/test.sh starts one)";
  // Prepares Template into vl and sets it to print on the test queue,
  // without a dialog, as a job of its own title.
  const auto prepareToPrint = [](VlInstance* vl, const QByteArray& Template, int Append,
                                 const QString& Title) {
    EXPECT_EQ(LoadFromString(vl, Template.constData()), 1) << Errors(vl);
    EXPECT_EQ(SetProperty(vl, "", "ReportOptions.Name", Quoted(Title).c_str()), 1);
    EXPECT_EQ(SetProperty(vl, "", "PrintOptions.Printer", "'velmora'"), 1);
    EXPECT_EQ(SetProperty(vl, "", "PrintOptions.ShowDialog", "False"), 1);
    return PrepareReport(vl, Append);
  };
  const struct {
    const char* Label;
    bool AppendToGoodPages;
  } cases[] = {{"an undeclared identifier", false}, {"appended to a good report", true}};
  QStringList refused;
  int handle = 80;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    VlInstance* vl = Init(nullptr, handle++, 0);
    const QString title = velmora::test::UniqueTitle("stopped");
    refused << title;
    if (c.AppendToGoodPages) {
      ASSERT_EQ(prepareToPrint(vl, ThreeRows("good row"), 0, title), 1) << Errors(vl);
    }
    EXPECT_EQ(prepareToPrint(vl, ThreeRows("[NOSUCH]"), c.AppendToGoodPages ? 1 : 0, title), 0);
    const std::string prepared = Errors(vl);
    EXPECT_NE(prepared, "");
    EXPECT_EQ(Print(vl), 0);
    const std::string printed = Errors(vl);
    // The print's own entry follows what preparing listed.
    EXPECT_EQ(printed.rfind(prepared, 0), 0u) << printed;
    EXPECT_NE(
        printed.find("The preparation of the report stopped before its end: there are no pages to print"),
        std::string::npos)
        << printed;
    Destroy(vl);
  }
  // A job sent after the refused ones arrives after any they would have
  // made: once it is there, none of theirs is.
  VlInstance* vl = Init(nullptr, handle, 0);
  const QString title = velmora::test::UniqueTitle("prepared");
  ASSERT_EQ(prepareToPrint(vl, ThreeRows("good row"), 0, title), 1) << Errors(vl);
  EXPECT_EQ(Print(vl), 1) << Errors(vl);
  EXPECT_NE(velmora::test::WaitForIppDocument(title, 240), QString());
  const QDir spool(qEnvironmentVariable("VELMORA_TEST_IPP_SPOOL"));
  for (const QString& stopped : refused)
    EXPECT_EQ(spool.entryList({QStringLiteral("*-%1.*").arg(stopped)}, QDir::Files), QStringList())
        << stopped.toStdString();
  Destroy(vl);
}

// Regression: an empty date (all zero in AddDataFecha, or never fed)
// printed as 0 in a plain field and as 30.12.1899 under an inline date
// format. It prints as an empty text, as under a bound display format.
TEST(NothingLost, AnEmptyDatePrintsAsEmptyText)
{
  VlInstance* vl = Init(nullptr, 61, 0);
  const int32_t ds = AddVlDataSet(vl, "ROWS");
  AddVlField(vl, ds, "N", 5, 10);
  AddVlField(vl, ds, "D", 3, 8);
  AddVlRecord(vl, ds);
  AddDataC(vl, ds, "N", "zero");
  AddDataFecha(vl, ds, "D", VlSystemTime{});
  AddVlRecord(vl, ds);
  AddDataC(vl, ds, "N", "never");
  AddVlRecord(vl, ds);
  AddDataC(vl, ds, "N", "real");
  AddDataFecha(vl, ds, "D", VlSystemTime{2024, 5, 0, 17, 0, 0, 0, 0});
  SetDBComplete(vl, ds);
  const char* const Template = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvlxReport>
  <TvlxReportPage Name="Page1">
    <TvlxMasterData Name="MasterData1" Top="20" Width="700" Height="20" DataSetName="ROWS">
      <TvlxMemoView Name="M" Width="600" Height="18"
        Text="[ROWS.&#34;N&#34;]|[ROWS.&#34;D&#34;]|[ROWS.&#34;D&#34; #ddd.mm.yyyy]|"/>
    </TvlxMasterData>
  </TvlxReportPage>
</TvlxReport>
)";
  ASSERT_EQ(LoadFromString(vl, Template), 1) << Errors(vl);
  ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
  QTemporaryDir dir;
  const QString file = dir.filePath("dates.txt");
  ExportTo(vl, "SIMPLETEXTEXPORT", "SimpleTextExport", file);
  EXPECT_EQ(Errors(vl), "");
  const QString text = ReadText(file);
  EXPECT_TRUE(text.contains("zero|||")) << text.toStdString();
  EXPECT_TRUE(text.contains("never|||")) << text.toStdString();
  EXPECT_TRUE(text.contains("|17.05.2024|")) << text.toStdString();
  EXPECT_FALSE(text.contains("1899")) << text.toStdString();
  Destroy(vl);
}

// Regression: an image export to a pipe refused the name and then wrote
// the picture next to it with its extension added; an HTML export whose
// document could not be written left its new pictures folder behind. A
// failed export says why and leaves nothing new on disk.
TEST(NothingLost, AFailedExportLeavesNothingNewOnDisk)
{
  VlInstance* vl = Init(nullptr, 63, 0);
  ASSERT_EQ(LoadFromString(vl, OneMemoTemplate), 1) << Errors(vl);
  ASSERT_EQ(PrepareReport(vl, 0), 1) << Errors(vl);
  QTemporaryDir dir;
  const QString pipe = dir.filePath("picture");
  ASSERT_EQ(mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
  const QString blocked = dir.filePath("page.html");
  ASSERT_TRUE(QDir().mkdir(blocked));  // no file can take its name
  const struct {
    const char* Name;
    const char* Object;
    QString File;
  } cases[] = {{"BMPEXPORT", "BMPExport", pipe}, {"HTMLEXPORT", "HTMLExport", blocked}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExportTo(vl, c.Name, c.Object, c.File);
    EXPECT_NE(Errors(vl), "");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name),
              QStringList({"page.html", "picture"}));
  }
  Destroy(vl);
}
