// The dot-matrix export over pages built here by hand, against byte-exact
// printer streams (tests/export/dmp, compared with cmp), and the printer
// definitions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "core/vlxDotMatrix.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "export/vlxExportDotMatrix.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// A dot-matrix page of Columns x Rows cells with objects placed by cells.
struct Page {
  explicit Page(int Columns = 20, int Rows = 5)
  {
    page.SetPaperWidth(Columns * vl1CharX / vl01mm);
    page.SetPaperHeight(Rows * vl1CharY / vl01mm);
  }
  TvlxDMPMemoView* Memo(int Column, int Row, int Columns, int Rows, const QString& Text)
  {
    auto* memo = new TvlxDMPMemoView(&page);
    memo->SetBounds(Column * vl1CharX, Row * vl1CharY, Columns * vl1CharX, Rows * vl1CharY);
    memo->SetText(Text);
    return memo;
  }
  TvlxDMPPage page{nullptr};
};

// The stream the export writes for the pages, driven as the prepared pages do.
QByteArray RunExport(TvlxDotMatrixExport& filter, std::initializer_list<Page*> pages)
{
  TMemoryStream out;
  filter.Stream = &out;
  EXPECT_TRUE(filter.Start());
  int index = 0;
  for (Page* p : pages) {
    filter.StartPage(&p->page, index);
    for (TvlxComponent* obj : p->page.Objects())
      filter.ExportObject(obj);
    filter.FinishPage(&p->page, index++);
  }
  filter.Finish();
  filter.Stream = nullptr;
  return out.Bytes();
}

// cmp of the bytes against a fixture of tests/export/dmp.
void ExpectSameAsFixture(const QByteArray& Bytes, const char* Fixture)
{
  SCOPED_TRACE(Fixture);
  TTempFolder folder;
  const QString written = folder.FilePath(QStringLiteral("out.prn"));
  SaveFileAtomic(written, Bytes);
  const test::ToolResult cmp = test::runTool(
      QStringLiteral("cmp"), {test::fixturePath(QStringLiteral("export/dmp/%1").arg(Fixture)), written});
  EXPECT_EQ(cmp.exitCode, 0) << cmp.out.toStdString() << Bytes.toHex(' ').toStdString();
}

}  // namespace

TEST(DotMatrixExport, ResetAndBoldAroundARun)
{
  TvlxDotMatrixExport filter(nullptr);
  filter.SetEscModel(1);  // Epson Generic
  Page p;
  p.Memo(0, 0, 5, 1, QStringLiteral("Plain"));
  p.Memo(10, 0, 5, 1, QStringLiteral("Bold!"))->SetFontStyle(TvlxDMPFontStyles{fsxBold});
  ExpectSameAsFixture(RunExport(filter, {&p}), "bold.prn");
}

TEST(DotMatrixExport, FourSidedFrameInPlainAndGraphicSets)
{
  struct Case {
    bool graphic;
    QString custom;
    const char* fixture;
  };
  const Case cases[] = {
      {false, QString(), "frame-plain.prn"},
      {true, QString(), "frame-graphic.prn"},
      // A custom set of the wrong length is ignored.
      {false, QStringLiteral("ABCDEFGHIJKLMN"), "frame-plain.prn"},
      {true, QStringLiteral("ABCDEFGHIJKLMNOP"), "frame-graphic.prn"},
  };
  for (const Case& c : cases) {
    TvlxDotMatrixExport filter(nullptr);
    filter.SetGraphicFrames(c.graphic);
    filter.SetCustomFrameSet(c.custom);
    Page p;
    p.Memo(2, 1, 4, 1, QStringLiteral("abcd"))
        ->Frame()
        ->SetTyp(TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
    ExpectSameAsFixture(RunExport(filter, {&p}), c.fixture);
  }
  // Fifteen characters replace the set: corners 6, 12, 3, 9; sides 5 and 10.
  TvlxDotMatrixExport filter(nullptr);
  filter.SetCustomFrameSet(QStringLiteral("ABCDEFGHIJKLMNO"));
  Page p;
  p.Memo(2, 1, 4, 1, QStringLiteral("abcd"))
      ->Frame()
      ->SetTyp(TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
  EXPECT_EQ(RunExport(filter, {&p}), QByteArray(" FJJJJL\r\n EabcdE\r\n CJJJJI\r\n\f"));
}

TEST(DotMatrixExport, FormFeedsOnlyWithPageBreaks)
{
  for (bool breaks : {true, false}) {
    TvlxDotMatrixExport filter(nullptr);
    filter.SetPageBreaks(breaks);
    Page one, two;
    one.Memo(0, 0, 5, 1, QStringLiteral("one"));
    two.Memo(0, 0, 5, 1, QStringLiteral("two"));
    ExpectSameAsFixture(RunExport(filter, {&one, &two}), breaks ? "pages-breaks.prn" : "pages-nobreaks.prn");
  }
}

TEST(DotMatrixExport, OemCodePageReadsBackWithIconv)
{
  if (!test::haveTool("iconv")) GTEST_SKIP() << "iconv missing";
  TvlxDotMatrixExport filter(nullptr);
  filter.SetPageBreaks(false);
  Page p;
  p.Memo(0, 0, 10, 1, QStringLiteral("é\u00a0Grüße"));
  const QByteArray bytes = RunExport(filter, {&p});
  EXPECT_EQ(bytes, QByteArray("\x82 Gr\x81\xe1\x65\r\n"));
  const test::ToolResult back = test::runTool("iconv", {"-f", "CP437", "-t", "UTF-8"}, bytes);
  EXPECT_EQ(QString::fromUtf8(back.out), QStringLiteral("é Grüße\r\n"));
}

TEST(DotMatrixExport, TextPlacement)
{
  struct Case {
    const char* what;
    TvlxHAlign h;
    TvlxVAlign v;
    QString text;
    QByteArray out;
  };
  // A memo of 6 columns and 3 rows at column 1, row 0.
  const Case cases[] = {
      {"left top", haLeft, vaTop, "ab", " ab\r\n"},
      {"right", haRight, vaTop, "ab", "     ab\r\n"},
      {"center", haCenter, vaTop, "ab", "   ab\r\n"},
      {"bottom", haLeft, vaBottom, "ab", "\r\n\r\n ab\r\n"},
      {"middle", haLeft, vaCenter, "ab", "\r\n ab\r\n\r\n"},
      {"wrapped at the width", haLeft, vaTop, "abcdef ghi", " abcdef\r\n ghi\r\n\r\n"},
      {"control bytes", haLeft, vaTop,
       "a\x1b"
       "b",
       " a b\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TvlxDotMatrixExport filter(nullptr);
    filter.SetPageBreaks(false);
    Page p;
    TvlxDMPMemoView* memo = p.Memo(1, 0, 6, 3, c.text);
    memo->SetHAlign(c.h);
    memo->SetVAlign(c.v);
    QByteArray expected = c.out;
    while (expected.count("\r\n") < 3)
      expected += "\r\n";
    EXPECT_EQ(RunExport(filter, {&p}), expected);
  }
}

TEST(DotMatrixExport, CommandsLinesAndStyles)
{
  TvlxDotMatrixExport filter(nullptr);
  filter.SetEscModel(1);
  filter.SetPageBreaks(false);
  Page p;
  p.page.SetFontStyle(TvlxDMPFontStyles{fsxCondensed});
  auto* command = new TvlxDMPCommand(&p.page);
  command->SetLeft(0);
  command->SetTop(2 * vl1CharY);
  command->SetCommand(QStringLiteral("#27#64"));
  auto* line = new TvlxDMPLineView(&p.page);
  line->SetBounds(0, 0, 3 * vl1CharX, 0);  // horizontal, columns 0 to 3
  line->SetFontStyle(TvlxDMPFontStyles{fsxItalic});
  const QByteArray out = RunExport(filter, {&p});
  // Reset; row 0: condensed on, then italic for the line, then condensed
  // again; row 1 empty; row 2: the command's bytes.
  EXPECT_EQ(out, QByteArray("\x1b@"
                            "\x0f\x12\x1b\x34 -- \x1b\x35\x0f\x12\r\n"
                            "\x0f\x12\r\n"
                            "\x0f\x1b@\x12\r\n"));
}

TEST(DotMatrixExport, BuiltInDefinitions)
{
  TvlxDMPrinters printers;
  printers.ReadDefaultPrinters();
  ASSERT_EQ(printers.Count(), 4);
  EXPECT_TRUE(printers.Errors().isEmpty());
  const QStringList names{"None", "Epson Generic", "HP Generic", "IBM Generic"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(printers.GetItem(i)->Name(), names[i]);
    EXPECT_EQ(printers.GetItem(i)->Commands[dcFormFeed], QByteArray("\x0c"));  // inherited from printer 0
  }
  const TvlxDMPrinter* epson = printers.GetItem(1);
  const TvlxDMPrinter* ibm = printers.GetItem(3);
  EXPECT_EQ(epson->Commands[dcReset], QByteArray("\x1b@"));
  EXPECT_EQ(epson->Commands[dcSuperscriptOn], QByteArray("\x1bS\x01", 3));
  EXPECT_EQ(epson->Commands[dcSuperscriptOff], QByteArray("\x1bT"));  // #27#84
  EXPECT_EQ(printers.GetItem(2)->Commands[dcPortrait], QByteArray("\x1b&l0O"));
  EXPECT_TRUE(printers.GetItem(2)->Commands[dcCpi15On].isEmpty());
  // The IBM printer keeps every command of the Epson one but its reset and pitches.
  EXPECT_TRUE(ibm->Commands[dcReset].isEmpty());
  EXPECT_EQ(ibm->Commands[dcCpi12On], QByteArray("\x1b:"));
  EXPECT_EQ(ibm->Commands[dcCpi15Off], QByteArray("\x12"));
  for (int k : {int(dcBoldOn), int(dcBoldOff), int(dcUnderlineOn), int(dcSubscriptOn), int(dcWideOff)})
    EXPECT_EQ(ibm->Commands[size_t(k)], epson->Commands[size_t(k)]);
}

TEST(DotMatrixExport, DefinitionFiles)
{
  static const char Header[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  struct Case {
    const char* what;
    const char* xml;
    bool ok;
    int count;
  };
  const Case cases[] = {
      {"replaces the built-in ones",
       "<p><a Name=\"Mine\" Reset=\"#27#64\" BoldOn=\"1B54\"/><b Inherit=\"0\" Reset=\"\" Name=\"Two\"/></p>",
       true, 2},
      {"inherits a later printer", "<p><a Name=\"A\" Inherit=\"1\"/><b Name=\"B\"/></p>", false, 0},
      {"malformed code", "<p><a Name=\"A\"/><b Name=\"B\" BoldOn=\"1BXY\"/></p>", false, 1},
      {"not XML", "<p><a", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    SaveFileAtomic(folder.FilePath(QStringLiteral("printers.xml")), QByteArray(Header) + c.xml);
    TvlxDMPrinters printers;
    printers.ReadDefaultPrinters();
    EXPECT_EQ(printers.ReadExtPrinters(folder.Path()), c.ok) << printers.Errors().join(u'|').toStdString();
    EXPECT_EQ(printers.Errors().contains(QStringLiteral("Error in file printers.xml")), !c.ok);
    if (c.count >= 0) {
      EXPECT_EQ(printers.Count(), c.count);
    }
  }
  TTempFolder folder;
  SaveFileAtomic(folder.FilePath(QStringLiteral("printers.xml")),
                 QByteArray(Header) +
                     "<p><a Name=\"Mine\" Reset=\"#27#64\" FormFeed=\"0C\"/>"
                     "<b Inherit=\"0\" Reset=\"\" Name=\"Two\"/></p>");
  TvlxDMPrinters printers;
  ASSERT_TRUE(printers.ReadExtPrinters(folder.Path()));
  EXPECT_EQ(printers.GetItem(1)->Commands[dcFormFeed], QByteArray("\x0c"));
  EXPECT_TRUE(printers.GetItem(1)->Commands[dcReset].isEmpty());
  EXPECT_EQ(printers.GetItem(1)->Name(), QStringLiteral("Two"));
  // No file: nothing changes.
  TTempFolder empty;
  EXPECT_TRUE(printers.ReadExtPrinters(empty.Path()));
  EXPECT_EQ(printers.Count(), 2);
}

TEST(DotMatrixExport, DefinitionFileErrorIsAnErrorEntryOnFirstUse)
{
  TTempFolder folder;
  SaveFileAtomic(folder.FilePath(QStringLiteral("printers.xml")), QByteArray("<broken"));
  vlxSetDMPrintersFolder(folder.Path());
  TvlxReport report;
  TvlxDotMatrixExport filter(nullptr);
  filter.Report = &report;
  Page p;
  p.Memo(0, 0, 5, 1, QStringLiteral("x"));
  RunExport(filter, {&p});
  EXPECT_TRUE(report.Errors()->IndexOf(QStringLiteral("Error in file printers.xml")) >= 0);
  // The built-in definitions stay when the file cannot be read.
  EXPECT_EQ(vlxDMPrinters().Count(), 4);
  vlxSetDMPrintersFolder(QStringLiteral("/nonexistent-velmora-folder"));
  EXPECT_TRUE(vlxDMPrinters().Errors().isEmpty());
}

TEST(DotMatrixExport, SavedFileAndTemporaryFiles)
{
  TTempFolder folder;
  TvlxReport report;
  report.EngineOptions()->SetTempDir(folder.FilePath(QStringLiteral("")));
  TvlxDotMatrixExport filter(nullptr);
  filter.Report = &report;
  Page p;
  p.Memo(0, 0, 5, 1, QStringLiteral("kept"));

  // A file asked for is written, printer or not.
  const QString kept = folder.FilePath(QStringLiteral("out.prn"));
  filter.SetSaveToFile(true);
  filter.SetFileName(kept);
  ASSERT_TRUE(filter.Start());
  filter.StartPage(&p.page, 0);
  for (TvlxComponent* obj : p.page.Objects())
    filter.ExportObject(obj);
  filter.FinishPage(&p.page, 0);
  filter.Finish();
  QFile file(kept);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("kept\r\n\f"));
  file.close();
  DeleteFile(kept);

  // Printing goes through a private temporary file in TempDir, removed at the end.
  filter.SetSaveToFile(false);
  filter.SetFileName(QString());
  ASSERT_TRUE(filter.Start());
  const QString temp = filter.FileName();
  EXPECT_TRUE(temp.startsWith(folder.Path() + QStringLiteral("vl")));
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(temp).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  filter.StartPage(&p.page, 0);
  filter.FinishPage(&p.page, 0);
  filter.Finish();
  EXPECT_FALSE(QFile::exists(temp));
  EXPECT_TRUE(QDir(folder.Path()).entryList(QDir::Files).isEmpty());
}
