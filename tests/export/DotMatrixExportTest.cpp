// The dot-matrix export over pages built here by hand, against byte-exact
// printer streams (tests/export/dmp, compared with cmp), and the printer
// definitions.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <functional>
#include <optional>

#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPrinter.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "engine/vlxPrintExport.h"
#include "export/vlxDMPExportDialog.h"
#include "export/vlxExportDotMatrix.h"
#include "platform/base/Files.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Streams.h"
#include "support/ScriptedUI.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::ScriptedUI;

namespace {

// A dot-matrix page of Columns x Rows cells with objects placed by cells.
struct Page {
  // Sizes are given in character cells and turned into pixels, then divided by vl01mm for the
  // paper size. With cells of 9.6 by 17 pixels, the default of 20 by 5 cells is 192 by 85 pixels.
  explicit Page(int Columns = 20, int Rows = 5)
  {
    page.SetPaperWidth(Columns * vl1CharX / vl01mm);
    page.SetPaperHeight(Rows * vl1CharY / vl01mm);
  }
  // Places a memo by cells: Memo(10, 0, 5, 1, ...) starts at pixel 96 and is 48 pixels wide and 17
  // high. The page is its parent, so it appears in page.Objects() and is exported with the rest;
  // the pointer is returned for setting styles and frames.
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
  // The stream is local to this function, so the filter's pointer to it has to be cleared before
  // returning; the caller's filter lives longer.
  TMemoryStream out;
  filter.Stream = &out;
  // Not an ASSERT, since those need a function that returns void.
  EXPECT_TRUE(filter.Start());
  int index = 0;
  for (Page* p : pages) {
    filter.StartPage(&p->page, index);
    for (TvlxComponent* obj : p->page.Objects())
      filter.ExportObject(obj);
    // The index goes up after the call, so StartPage and FinishPage of one page receive the same
    // number.
    filter.FinishPage(&p->page, index++);
  }
  // Finish has to come before the bytes are taken, as the export may still write until then.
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
  // cmp compares files, so the bytes are written out first, into a folder of this call's own.
  SaveFileAtomic(written, Bytes);
  const test::ToolResult cmp = test::runTool(
      QStringLiteral("cmp"), {test::fixturePath(QStringLiteral("export/dmp/%1").arg(Fixture)), written});
  // cmp exits with 0 for identical files. Otherwise the failure shows where cmp found the first
  // difference, followed by the whole stream in hex, since control bytes would be unreadable as
  // text.
  EXPECT_EQ(cmp.exitCode, 0) << cmp.out.toStdString() << Bytes.toHex(' ').toStdString();
}

}  // namespace

// Two runs on one row with five empty columns between them: the style commands belong around the
// second run and not around the first.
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
  // Custom sets of 14 and 16 characters share the fixtures of the cases without one, which shows
  // that the frame setting alone decides the outcome there.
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
    // The frame is drawn in the cells around the text. The memo covers columns 2 to 5 of row 1, so
    // its frame needs columns 1 and 6 and rows 0 and 2.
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
  // Column 0 stays blank, the left side is in column 1 and the text in columns 2 to 5. The page
  // has five rows but nothing below row 2, and the stream goes straight to the form feed after the
  // third line.
  EXPECT_EQ(RunExport(filter, {&p}), QByteArray(" FJJJJL\r\n EabcdE\r\n CJJJJI\r\n\f"));
}

TEST(DotMatrixExport, FormFeedsOnlyWithPageBreaks)
{
  // The same two pages are exported both ways, so the fixtures differ by the page breaks alone.
  for (bool breaks : {true, false}) {
    TvlxDotMatrixExport filter(nullptr);
    filter.SetPageBreaks(breaks);
    Page one, two;
    one.Memo(0, 0, 5, 1, QStringLiteral("one"));
    two.Memo(0, 0, 5, 1, QStringLiteral("two"));
    ExpectSameAsFixture(RunExport(filter, {&one, &two}), breaks ? "pages-breaks.prn" : "pages-nobreaks.prn");
  }
}

// Only dot-matrix objects print: a report of other objects writes empty
// pages, and the error list says why.
TEST(DotMatrixExport, AReportWithoutDotMatrixObjectsIsAnError)
{
  TvlxReport report;
  TvlxDotMatrixExport filter(nullptr);
  filter.Report = &report;
  Page p;
  // An ordinary memo on a dot-matrix page: it is passed to ExportObject like any other object but
  // adds nothing to the output.
  auto* memo = new TvlxMemoView(&p.page);
  memo->SetBounds(0, 0, 100, 20);
  memo->SetText(QStringLiteral("not for a dot-matrix printer"));
  // The page is still ended with its form feed, although no row was written.
  EXPECT_EQ(RunExport(filter, {&p}), QByteArray("\f"));
  // Fatal, because the next check reads the first entry.
  ASSERT_EQ(filter.Errors().size(), 1);
  EXPECT_TRUE(filter.Errors()[0].contains(QStringLiteral("no dot-matrix objects")))
      << filter.Errors()[0].toStdString();
  // The message goes to the filter's own list and to that of the report it is bound to.
  EXPECT_EQ(report.Errors()->Count(), 1);

  // With one, no error.
  TvlxDotMatrixExport other(nullptr);
  // The ordinary memo is still on the page, so one dot-matrix object among others is enough to
  // avoid the error.
  p.Memo(0, 0, 5, 1, QStringLiteral("x"));
  RunExport(other, {&p});
  EXPECT_TRUE(other.Errors().isEmpty());
}

// Exports accented text with the filter's default code page and has iconv decode the bytes
// independently.
TEST(DotMatrixExport, OemCodePageReadsBackWithIconv)
{
  if (!test::haveTool("iconv")) GTEST_SKIP() << "iconv missing";
  TvlxDotMatrixExport filter(nullptr);
  filter.SetPageBreaks(false);
  Page p;
  p.Memo(0, 0, 10, 1, QStringLiteral("é\u00a0Grüße"));
  const QByteArray bytes = RunExport(filter, {&p});
  // The letter é becomes 82, ü becomes 81 and ß becomes E1, while the no-break space turns into a
  // plain blank. The final e is spelled \x65 because a literal e after \xe1 would be read as
  // another hex digit of that escape.
  EXPECT_EQ(bytes, QByteArray("\x82 Gr\x81\xe1\x65\r\n"));
  const test::ToolResult back = test::runTool("iconv", {"-f", "CP437", "-t", "UTF-8"}, bytes);
  // Not quite the input: the no-break space comes back as an ordinary one.
  EXPECT_EQ(QString::fromUtf8(back.out), QStringLiteral("é Grüße\r\n"));
}

// Places text inside a memo of 6 by 3 cells with one blank column to its left. For "ab", right
// alignment gives 1 + (6 - 2) = 5 leading blanks and centring 1 + (6 - 2) / 2 = 3. Bottom
// alignment leaves two empty lines above the text and middle alignment one. An escape byte in the
// text is printed as a blank, so text cannot issue printer commands.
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
    // The cases may leave out trailing empty lines. The export writes one line for each of the
    // memo's three rows, so the expectation is filled up to three line ends.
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
  // The page's style is the base for each row: condensed is switched on at the start of a row and
  // off before its line end, even on the empty row 1.
  p.page.SetFontStyle(TvlxDMPFontStyles{fsxCondensed});
  auto* command = new TvlxDMPCommand(&p.page);
  command->SetLeft(0);
  command->SetTop(2 * vl1CharY);
  // The command is given as decimal character codes, so #27#64 is sent as the two bytes 1B 40 in
  // row 2.
  command->SetCommand(QStringLiteral("#27#64"));
  // The line spans four cells, but its two end cells come out blank, so the row reads " -- ".
  // Italic replaces condensed for the length of the run, and the base style returns after it.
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

// Checks the definitions that need no file, and how a printer takes over commands from another one
// and overrides some of them.
TEST(DotMatrixExport, BuiltInDefinitions)
{
  TvlxDMPrinters printers;
  printers.ReadDefaultPrinters();
  // Fatal, because the checks below index into the list.
  ASSERT_EQ(printers.Count(), 4);
  EXPECT_TRUE(printers.Errors().isEmpty());
  // The position in this list is the number SetEscModel takes, so model 1 in the other tests is
  // Epson Generic.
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
  // A printer without a command for a style has an empty entry, not a missing one.
  EXPECT_TRUE(printers.GetItem(2)->Commands[dcCpi15On].isEmpty());
  // The IBM printer keeps every command of the Epson one but its reset and pitches.
  EXPECT_TRUE(ibm->Commands[dcReset].isEmpty());
  EXPECT_EQ(ibm->Commands[dcCpi12On], QByteArray("\x1b:"));
  EXPECT_EQ(ibm->Commands[dcCpi15Off], QByteArray("\x12"));
  // The enumerators are listed as integers so that one loop can use them as indexes; they are a
  // sample of the commands IBM shares with Epson.
  for (int k : {int(dcBoldOn), int(dcBoldOff), int(dcUnderlineOn), int(dcSubscriptOn), int(dcWideOff)})
    EXPECT_EQ(ibm->Commands[size_t(k)], epson->Commands[size_t(k)]);
}

TEST(DotMatrixExport, DefinitionFiles)
{
  static const char Header[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  // A count of -1 means that the number of printers left after the failure is not checked.
  struct Case {
    const char* what;
    const char* xml;
    bool ok;
    int count;
  };
  // Inherit names a printer by its position among those already read. In the second case A refers
  // to position 1, which is B and not there yet, so no printer is kept. In the third, A was
  // complete before B failed, so one remains.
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
    // The four built-in printers are loaded first, so a count of 2, 0 or 1 afterwards shows that
    // the file replaced them and did not add to them.
    printers.ReadDefaultPrinters();
    EXPECT_EQ(printers.ReadExtPrinters(folder.Path()), c.ok) << printers.Errors().join(u'|').toStdString();
    // The error entry has to be there exactly when reading failed.
    EXPECT_EQ(printers.Errors().contains(QStringLiteral("Error in file printers.xml")), !c.ok);
    if (c.count >= 0) {
      EXPECT_EQ(printers.Count(), c.count);
    }
  }
  TTempFolder folder;
  // Codes may be written in decimal with # or as hex pairs. Printer Two inherits from Mine but
  // gives an empty Reset, so this shows the difference between a command left out and one set to
  // nothing.
  SaveFileAtomic(folder.FilePath(QStringLiteral("printers.xml")),
                 QByteArray(Header) +
                     "<p><a Name=\"Mine\" Reset=\"#27#64\" FormFeed=\"0C\"/>"
                     "<b Inherit=\"0\" Reset=\"\" Name=\"Two\"/></p>");
  TvlxDMPrinters printers;
  ASSERT_TRUE(printers.ReadExtPrinters(folder.Path()));
  // Two does not mention FormFeed, so it has the one from Mine.
  EXPECT_EQ(printers.GetItem(1)->Commands[dcFormFeed], QByteArray("\x0c"));
  // An attribute that is present but empty overrides the inherited command.
  EXPECT_TRUE(printers.GetItem(1)->Commands[dcReset].isEmpty());
  EXPECT_EQ(printers.GetItem(1)->Name(), QStringLiteral("Two"));
  // No file: nothing changes.
  TTempFolder empty;
  EXPECT_TRUE(printers.ReadExtPrinters(empty.Path()));
  EXPECT_EQ(printers.Count(), 2);
}

// Checks that a broken definition file is reported through the export that first needs the
// definitions, while the export itself carries on.
TEST(DotMatrixExport, DefinitionFileErrorIsAnErrorEntryOnFirstUse)
{
  TTempFolder folder;
  SaveFileAtomic(folder.FilePath(QStringLiteral("printers.xml")), QByteArray("<broken"));
  // The folder is process-wide. Setting it makes the next use of the definitions read them again,
  // which is when the broken file is noticed.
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
  // Moves the setting away from the temporary folder for later tests. A folder that does not exist
  // counts as having no definition file, so the error list is empty again.
  vlxSetDMPrintersFolder(QStringLiteral("/nonexistent-velmora-folder"));
  EXPECT_TRUE(vlxDMPrinters().Errors().isEmpty());
}

namespace {

// The printer layer talks to a print server nobody answers: only the
// virtual printer, so no job reaches the test server's queues.
struct NoPrintServer {
  // The printer list is freed after the address changes, because a list built earlier would still
  // hold the printers of the previous server.
  NoPrintServer()
  {
    vlxSetPrintServer(QStringLiteral("127.0.0.1:1"));
    vlxFreeGlobalPrinters();
  }
  // Frees the list a second time, so that later tests do not inherit the one built without a
  // server.
  ~NoPrintServer()
  {
    vlxSetPrintServer(QString());
    vlxFreeGlobalPrinters();
  }
};

}  // namespace

TEST(DotMatrixExport, SavedFileAndTemporaryFiles)
{
  // Declared first and therefore destroyed last, after the filter and the report.
  NoPrintServer noServer;
  TTempFolder folder;
  TvlxReport report;
  report.EngineOptions()->SetTempDir(folder.FilePath(QStringLiteral("")));
  TvlxDotMatrixExport filter(nullptr);
  filter.Report = &report;
  Page p;
  p.Memo(0, 0, 5, 1, QStringLiteral("kept"));

  // A file asked for is written, printer or not.
  const QString kept = folder.FilePath(QStringLiteral("out.prn"));
  // No Stream is set, so Start opens the named file itself, and Finish leaves it in place.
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
  // Removed so that the folder listing at the end of the test can be expected to be empty.
  DeleteFile(kept);

  // Printing goes through a private temporary file in TempDir, removed at the end.
  filter.SetSaveToFile(false);
  // The name has to be cleared, since the filter still holds that of the kept file; Start then
  // chooses a temporary one, which is read back from FileName.
  filter.SetFileName(QString());
  ASSERT_TRUE(filter.Start());
  const QString temp = filter.FileName();
  EXPECT_TRUE(temp.startsWith(folder.Path() + QStringLiteral("vl")));
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(temp).constData(), &st), 0);
  // Only the owner may read or write the file, because it holds the report's printed content while
  // the job is pending.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  filter.StartPage(&p.page, 0);
  filter.FinishPage(&p.page, 0);
  filter.Finish();
  // Finish removes the temporary file, even though there is no physical printer to take the job.
  EXPECT_FALSE(QFile::exists(temp));
  EXPECT_TRUE(QDir(folder.Path()).entryList(QDir::Files).isEmpty());
}

namespace {

// Runs `work` on the print dialog once it shows modally, then presses OK or Cancel.
void WhenDialogShows(const std::function<void(TvlxDMPExportDialog&)>& work, int result, bool& shown)
{
  // Reset on each call, so one flag can serve several dialogs in a test.
  shown = false;
  // A timer is needed because ShowModal blocks: the callback is queued beforehand and runs inside
  // the dialog's own event loop. The work is captured by value, but the flag by reference, so the
  // flag has to outlive the dialog.
  QTimer::singleShot(0, [&shown, work, result] {
    // Another kind of modal window, or none, gives null here; the flag then stays false and the
    // test can tell that the work was not done.
    auto* dialog =
        dynamic_cast<TvlxDMPExportDialog*>(TControl::FromWidget(QApplication::activeModalWidget()));
    if (!dialog) return;
    shown = true;
    // The work comes before the click, so the button's handler sees the changed controls.
    work(*dialog);
    (result == mrOk ? dialog->OK : dialog->Cancel)->Click();
  });
}

}  // namespace

TEST(DotMatrixExport, DialogAndItsSettingsSection)
{
  TTempFolder folder;
  const QString ini = folder.FilePath(QStringLiteral("settings.ini"));
  // Each value differs from what the dialog is later set to or is checked as loaded; PrinterType 7
  // lies beyond the four definitions.
  SaveFileAtomic(ini, QByteArray("[DMP]\nPageBreaks=0\nOEM=0\nGraphFrame=1\nPrinterType=7\n"));
  TvlxReport report;
  report.SetIniFile(ini);
  report.PrintOptions()->SetCopies(3);
  TvlxDotMatrixExport filter(nullptr);
  filter.Report = &report;
  ScriptedUI ui;
  ScriptedUIServices::Answer saveAs;
  saveAs.Files = QStringList{folder.FilePath(QStringLiteral("chosen.prn"))};
  // Queued before the dialog opens: with saving to a file ticked, OK leads to a request for a file
  // name, and this answer is used for it.
  ui->Push(saveAs);

  bool shown = false;
  QString seen;
  WhenDialogShows(
      [&](TvlxDMPExportDialog& d) {
        // From the section; a definition index beyond the list becomes 0.
        seen = QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(d.PageBreaksCB->Checked())
                   .arg(d.OemCB->Checked())
                   .arg(d.PseudoCB->Checked())
                   .arg(d.EscCB->ItemIndex())
                   .arg(d.CopiesE->Text())
                   .arg(d.EscCB->Items()->Count());
        // From here on the lambda acts as the user. The values shown at opening were recorded
        // first, so these changes cannot affect them.
        d.EscCB->SetItemIndex(2);
        d.PageBreaksCB->SetChecked(true);
        d.SaveToFileCB->SetChecked(true);
        d.CopiesUD->Step(-1);  // 3 - 1
        d.RangeE->SetText(QStringLiteral("1-3"));
      },
      mrOk, shown);
  EXPECT_EQ(filter.ShowModal(), mrOk);
  EXPECT_TRUE(shown);
  // Page breaks off, OEM off, graphic frames on, definition 7 brought back to 0, the report's 3
  // copies, and 4 definitions to choose from.
  EXPECT_EQ(seen, QStringLiteral("0 0 1 0 3 4"));
  EXPECT_EQ(filter.EscModel(), 2);
  EXPECT_TRUE(filter.SaveToFile());
  EXPECT_EQ(filter.FileName(), folder.FilePath(QStringLiteral("chosen.prn")));
  EXPECT_EQ(filter.Copies(), 2);
  EXPECT_EQ(filter.PageNumbers, QStringLiteral("1-3"));
  // Typing a range takes the choice away from the current page.
  EXPECT_FALSE(filter.CurPage);
  // Written back to the section.
  TMemIniFile settings(ini);
  // The default passed to each read is the opposite of the expected value, or -1 for the number,
  // so a key that was not written would fail the check.
  EXPECT_TRUE(settings.ReadBool(QStringLiteral("DMP"), QStringLiteral("PageBreaks"), false));
  EXPECT_FALSE(settings.ReadBool(QStringLiteral("DMP"), QStringLiteral("OEM"), true));
  EXPECT_TRUE(settings.ReadBool(QStringLiteral("DMP"), QStringLiteral("GraphFrame"), false));
  EXPECT_EQ(settings.ReadInteger(QStringLiteral("DMP"), QStringLiteral("PrinterType"), -1), 2);

  // Cancel leaves the options and the printer as they were.
  const int printer = vlxGlobalPrinters().PrinterIndex();
  WhenDialogShows(
      [](TvlxDMPExportDialog& d) {
        d.EscCB->SetItemIndex(0);
        // With a single printer there is no other one to choose, so this part applies only where
        // the list has at least two.
        if (d.PrinterCB->Items()->Count() > 1) {
          d.PrinterCB->SetItemIndex(d.PrinterCB->ItemIndex() == 0 ? 1 : 0);
          // Calls the change handler directly, so the dialog reacts as it does to a user's choice
          // before Cancel has to undo it.
          d.PrinterCBChange(nullptr);
        }
      },
      mrCancel, shown);
  EXPECT_EQ(filter.ShowModal(), mrCancel);
  EXPECT_EQ(filter.EscModel(), 2);
  EXPECT_EQ(vlxGlobalPrinters().PrinterIndex(), printer);
}

// Follows the lookup from a report to its export while exports are created and deleted in a chosen
// order, which is why they are on the heap.
TEST(DotMatrixExport, EachReportKeepsItsOwnExport)
{
  TvlxReport first, second;
  auto* a = new TvlxDotMatrixExport(nullptr);
  a->Report = &first;
  auto* b = new TvlxDotMatrixExport(nullptr);
  b->Report = &second;
  EXPECT_EQ(TvlxDotMatrixExport::ForReport(&first), a);
  EXPECT_EQ(TvlxDotMatrixExport::ForReport(&second), b);
  delete b;  // freeing the second instance's export leaves the first as it was
  EXPECT_EQ(TvlxDotMatrixExport::ForReport(&first), a);
  EXPECT_EQ(TvlxDotMatrixExport::ForReport(&second), nullptr);
  auto* unbound = new TvlxDotMatrixExport(nullptr);
  // An export bound to no report serves as the fallback for a report without one of its own.
  EXPECT_EQ(TvlxDotMatrixExport::ForReport(&second), unbound);
  // The fallback does not take precedence over an export bound to the report.
  EXPECT_EQ(TvlxDotMatrixExport::ForReport(&first), a);
  delete unbound;
  delete a;
  EXPECT_EQ(TvlxDotMatrixExport::ForReport(&first), nullptr);
}

TEST(DotMatrixExport, WithoutAPrinterTheJobIsAnErrorAndLeavesNoFile)
{
  // Held in an optional so that the normal printer setup can be restored before the end of the
  // test; in_place builds it there without a temporary, whose destructor would undo the setting at
  // once.
  std::optional<NoPrintServer> noServer(std::in_place);
  TTempFolder folder;
  TvlxReport report;
  report.EngineOptions()->SetTempDir(folder.Path());
  TvlxDotMatrixExport filter(nullptr);
  filter.Report = &report;
  Page p;
  p.Memo(0, 0, 5, 1, QStringLiteral("x"));
  // Start succeeds without a printer; the error is looked for once the whole job has been through
  // Finish.
  ASSERT_TRUE(filter.Start());
  filter.StartPage(&p.page, 0);
  for (TvlxComponent* obj : p.page.Objects())
    filter.ExportObject(obj);
  filter.FinishPage(&p.page, 0);
  filter.Finish();
  noServer.reset();
  EXPECT_EQ(filter.Errors().size(), 1);
  EXPECT_EQ(report.Errors()->Count(), 1);
  // The temporary file is removed on the failing path too.
  EXPECT_TRUE(QDir(folder.Path()).entryList(QDir::Files).isEmpty());
}

// Sends pages to a real queue and compares what the server stored with the file the same export
// writes.
TEST(DotMatrixExport, RawJobsEqualTheFile)
{
  // The variable does double duty: it says that a test server is running, and it names the spool
  // directory read below.
  if (qEnvironmentVariable("VELMORA_TEST_CUPS_SPOOL").isEmpty()) GTEST_SKIP() << "no test print server";
  // Drops a list built earlier, so that the queues are looked up again; the reference is taken
  // afterwards.
  vlxFreeGlobalPrinters();
  TvlxPrinters& printers = vlxGlobalPrinters();
  ASSERT_TRUE(printers.HasPhysicalPrinters());
  TTempFolder folder;
  Page p;
  // Bold text and a frame put style commands and frame characters into the job. The frame reaches
  // from row 1 to row 3 and leaves the text in row 0 alone.
  p.Memo(0, 0, 10, 1, QStringLiteral("Grüße"))->SetFontStyle(TvlxDMPFontStyles{fsxBold});
  p.Memo(2, 2, 4, 1, QStringLiteral("box"))
      ->Frame()
      ->SetTyp(TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom});

  // The file the export keeps ...
  TvlxDotMatrixExport keep(nullptr);
  keep.SetEscModel(1);
  keep.SetSaveToFile(true);
  keep.SetFileName(folder.FilePath(QStringLiteral("job.prn")));
  ASSERT_TRUE(keep.Start());
  keep.StartPage(&p.page, 0);
  for (TvlxComponent* obj : p.page.Objects())
    keep.ExportObject(obj);
  keep.FinishPage(&p.page, 0);
  keep.Finish();
  QFile file(keep.FileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray expected = file.readAll();

  // ... equals the raw job the print server keeps. (The ippeveprinter
  // queue refuses raw data it cannot recognise by its first bytes.)
  for (const char* queue : {"velmora-raw"}) {
    SCOPED_TRACE(queue);
    const int index = printers.IndexOf(QString::fromLatin1(queue));
    ASSERT_GE(index, 0);
    // The export prints to whichever printer is current in the global list, so the queue is chosen
    // there.
    printers.SetPrinterIndex(index);
    TvlxReport report;
    // The server also lists jobs of earlier runs. The process id in the title keeps this run's
    // jobs apart from them.
    const QString title = QStringLiteral("dmp-%1-%2").arg(getpid()).arg(QString::fromLatin1(queue));
    report.ReportOptions()->SetName(title);
    report.PrintOptions()->SetCopies(2);
    report.EngineOptions()->SetTempDir(folder.Path());
    TvlxDotMatrixExport print(nullptr);
    print.Report = &report;
    // Has to match the model used for the kept file, or the command bytes would differ.
    print.SetEscModel(1);
    ASSERT_TRUE(print.Start());
    print.StartPage(&p.page, 0);
    for (TvlxComponent* obj : p.page.Objects())
      print.ExportObject(obj);
    print.FinishPage(&p.page, 0);
    print.Finish();
    EXPECT_TRUE(print.Errors().isEmpty()) << print.Errors().join(u'\n').toStdString();
    ASSERT_GT(printers.Printer()->JobId(), 0);
    // Both copies, found by their title among the queue's jobs.
    cups_job_t* jobs = nullptr;
    // Asks for jobs of all users, finished ones included, since a job may be done before this line
    // runs. On failure the count is negative, the loop is skipped and the check on the copies
    // fails.
    const int count = cupsGetJobs(&jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    int copies = 0;
    for (int i = 0; i < count; ++i) {
      if (QString::fromUtf8(jobs[i].title) != title) continue;
      ++copies;
      // The spool names a job's first document by its number padded to five digits: job 42 is
      // d00042-001.
      const QString stored = QStringLiteral("%1/d%2-001")
                                 .arg(qEnvironmentVariable("VELMORA_TEST_CUPS_SPOOL"))
                                 .arg(jobs[i].id, 5, 10, QLatin1Char('0'));
      QFile spooled(stored);
      EXPECT_TRUE(spooled.open(QIODevice::ReadOnly)) << stored.toStdString();
      // Compared as a condition, so a mismatch does not print two binary streams.
      EXPECT_TRUE(spooled.readAll() == expected);
    }
    cupsFreeJobs(count, jobs);
    // Two copies are two jobs, each holding the full stream.
    EXPECT_EQ(copies, 2);
  }
  // Filtered by the prefix of the temporary files, because job.prn is still in this folder.
  EXPECT_TRUE(QDir(folder.Path()).entryList({QStringLiteral("vl*")}, QDir::Files).isEmpty());
  // Undoes the selection in the global list, so later tests do not print to the raw queue.
  printers.SetPrinterIndex(-1);
}

// Checks the lookup the print driver uses: it answers between startup and shutdown, and separately
// for each report.
TEST(DotMatrixExport, PrintDriverFindsEachReportsExport)
{
  vlxDotMatrixExportStartup();
  TvlxReport report, other;
  TvlxDotMatrixExport mine(nullptr);
  mine.Report = &report;
  EXPECT_EQ(vlxDotMatrixExportOf(&report), &mine);
  // No export is bound to this report and no unbound one exists, so there is nothing to fall back
  // on.
  EXPECT_EQ(vlxDotMatrixExportOf(&other), nullptr);
  vlxDotMatrixExportShutdown();
  // The export still exists and is still bound; the null comes from the lookup having been
  // withdrawn.
  EXPECT_EQ(vlxDotMatrixExportOf(&report), nullptr);
}
