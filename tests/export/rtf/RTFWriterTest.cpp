// The RTF document as written: escaping, rows and cells (vertical merges,
// shading, borders, the left column), tag runs, merged rich text, the
// tables, sections and pictures, checked on the text of the document.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/vlxBands.h"
#include "core/vlxGML.h"
#include "core/vlxMemo.h"
#include "core/vlxView.h"
#include "export/rtf/vlxRTFPictures.h"
#include "export/rtf/vlxRTFRows.h"
#include "export/vlxExportMatrix.h"
#include "platform/base/Rounding.h"
#include "platform/graphics/Pictures.h"
#include "tests/export/rtf/RTFTestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A page without margins holding one band of objects.
struct TestPage {
  TvlxReportPage Page{nullptr};
  TvlxBand* Band;

  TestPage()
  {
    Page.SetName(QStringLiteral("Page1"));
    // With all four margins at 0, an object at left 0 lies on the page's very edge, and no margin
    // adds to the positions the tests expect.
    for (auto set : {&TvlxReportPage::SetLeftMargin, &TvlxReportPage::SetTopMargin,
                     &TvlxReportPage::SetRightMargin, &TvlxReportPage::SetBottomMargin})
      (Page.*set)(0);
    Band = new TvlxMasterData(&Page);
    Band->SetName(QStringLiteral("MasterData1"));
    Band->SetHeight(400);
  }
  TvlxMemoView* Memo(const QString& Text, Extended Left, Extended Top, Extended Width, Extended Height)
  {
    auto* memo = new TvlxMemoView(Band);
    // The number is the band's object count at this moment, which grows with each object, so the
    // memos of a page get different names.
    memo->SetName(QStringLiteral("Memo%1").arg(Band->Objects().size()));
    memo->SetBounds(Left, Top, Width, Height);
    memo->SetText(Text);
    return memo;
  }
  QByteArray Export(TvlxRTFExport& Filter) { return ExportPages(Filter, {&Page}); }
  QByteArray Export()
  {
    TvlxRTFExport filter(nullptr);
    return Export(filter);
  }
};

// The 1-based number of a colour in the document's colour table.
int ColorIndex(const QByteArray& Document, int R, int G, int B)
{
  // The 11 characters skipped are the opening "{\colortbl;" with its empty entry 0. The first
  // colour left is therefore number 1, hence i + 1 below. Line breaks are removed because they may
  // fall between entries.
  const int start = Document.indexOf("{\\colortbl;");
  const int end = Document.indexOf('}', start);
  const QByteArray table = Document.mid(start + 11, end - start - 11).replace("\r\n", "");
  const QList<QByteArray> entries = table.split(';');
  const QByteArray wanted =
      "\\red" + QByteArray::number(R) + "\\green" + QByteArray::number(G) + "\\blue" + QByteArray::number(B);
  for (int i = 0; i < entries.size(); ++i)
    if (entries[i] == wanted) return i + 1;
  // A missing colour gives -1, which then appears in the expected text and makes the caller's
  // comparison fail.
  return -1;
}

// The row definitions ("\trowd" lines) of the body.
QList<QByteArray> RowDefinitions(const QByteArray& Document)
{
  QList<QByteArray> rows;
  // A row's definition is written a second time at the row's end, but there it follows
  // "\pard\intbl{" on the same line. Testing the start of the line counts each row once.
  for (const QByteArray& line : Document.split('\n'))
    if (line.startsWith("\\trowd")) rows << line.trimmed();
  return rows;
}

}  // namespace

TEST(RTFEscape, Characters)
{
  // Each character beyond ASCII is written as a decimal code followed by \'3f, a question mark for
  // readers without Unicode. Codes above 32767 have 65536 subtracted: 0xff21 is 65313 and becomes
  // -223, while 0x6f22 is 28450 and stays. A line break inside the text becomes \line, but one at
  // the very end stays a bare line break, which RTF readers ignore.
  const struct {
    QString In;
    const char* Out;
  } cases[] = {
      {QStringLiteral("plain ASCII"), "plain ASCII"},
      {QStringLiteral("\u00fc\u00df"), "\\u252\\'3f\\u223\\'3f"},
      {QStringLiteral("a\\b{c}"), "a\\\\b\\{c\\}"},
      {QStringLiteral("a\r\n\r\nb"), "a\\line\r\n\\line\r\nb"},
      {QStringLiteral("end\r\n"), "end\r\n"},
      // Above 32767 the signed value readers expect.
      {QStringLiteral("\uff21\u6f22"), "\\u-223\\'3f\\u28450\\'3f"},
      {QString(QChar(0xffff)), "\\u-1\\'3f"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vlxRTFEscape(c.In), QByteArray(c.Out)) << c.In.toStdString();
}

TEST(RTFTables, FontTableSplitsAtEntries)
{
  TvlxRTFTables tables;
  // Numbers are given out in the order of first request, starting at 0; the charset alternates
  // between 0 and 1.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(tables.FontNumber(QStringLiteral("A rather long font family name %1").arg(i), i % 2), i);
  // Font 3 was registered with charset 1 and is asked for here with charset 0, yet keeps its
  // number: the name alone decides whether a font is already known.
  EXPECT_EQ(tables.FontNumber(QStringLiteral("A rather long font family name 3"), 0), 3);
  const QList<QByteArray> lines = tables.FontTableLines();
  ASSERT_GT(lines.size(), 3);
  EXPECT_TRUE(lines.first().startsWith("{\\fonttbl{\\f0\\fcharset0 A rather long font family name 0}"));
  EXPECT_TRUE(lines.last().endsWith("{\\f19\\fcharset1 A rather long font family name 19}}"));
  // Each line must begin with the table's opening or with a whole entry, so a break never falls
  // inside a font name, where it could become part of the text.
  for (const QByteArray& line : lines) {
    EXPECT_LT(line.size(), 255);
    EXPECT_TRUE(line.startsWith("{\\f")) << line.constData();
  }
  // Colours count from 1, since the empty entry at the head of the table takes 0. Asking for red
  // again returns its first number and adds no entry.
  EXPECT_EQ(tables.ColorNumber(clRed), 1);
  EXPECT_EQ(tables.ColorNumber(clBlue), 2);
  EXPECT_EQ(tables.ColorNumber(clRed), 1);
  EXPECT_EQ(tables.ColorTableLines(),
            QList<QByteArray>{"{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"});
}

TEST(RTFTables, FontNamesAreTextOfTheTable)
{
  TvlxRTFTables tables;
  // The semicolon, braces and backslash would end the entry or start a control word, so they are
  // written as hex codes.
  tables.FontNumber(QStringLiteral("A;b}{\\par c"), 0);
  // Charset 204 is Cyrillic: the name is written as bytes of that code page, so the first letter,
  // U+0422, becomes \'d2.
  tables.FontNumber(QStringLiteral("\u0422\u0430\u0445\u043e\u043c\u0430"), 204);
  const QList<QByteArray> lines = tables.FontTableLines();
  EXPECT_EQ(lines.join(),
            QByteArray("{\\fonttbl{\\f0\\fcharset0 A\\'3bb\\'7d\\'7b\\'5cpar c}"
                       "{\\f1\\fcharset204 \\'d2\\'e0\\'f5\\'ee\\'ec\\'e0}}"));
  // Read back, the table is one group of two fonts.
  TGmlRtf rtf("{" + lines.join() + "}");
  EXPECT_EQ(rtf.FontsCount(), 2);
}

TEST(RTFRows, VerticalMergeAndShading)
{
  LibraryRun library;
  TestPage page;
  // The tall memo covers 0 to 40 while its neighbours meet at 20, so the grid has two rows and the
  // left cell spans both. The first row opens the merge with \clvmgf, the second continues it with
  // \clvmrg.
  TvlxMemoView* tall = page.Memo(QStringLiteral("Tall"), 0, 0, 100, 40);
  tall->SetColor(clSilver);
  page.Memo(QStringLiteral("Top"), 100, 0, 100, 20)->SetColor(clWhite);
  page.Memo(QStringLiteral("Bottom"), 100, 20, 100, 20);
  const QByteArray rtf = page.Export();
  const QList<QByteArray> rows = RowDefinitions(rtf);
  ASSERT_EQ(rows.size(), 2) << rtf.constData();
  // The height is 20 pixels x 14.5 = 290 twips; the minus sign makes it exact, so readers do not
  // stretch the row to fit its text.
  const QByteArray grey = "\\clcbpat" + QByteArray::number(ColorIndex(rtf, 192, 192, 192));
  // One page: 14.5 twips a pixel row height.
  EXPECT_TRUE(
      rows[0].startsWith("\\trowd\\trrh-290\\trgaph15\\clvmgf" + grey + "\\clvertalt\\cltxlrtb\\cellx1505"))
      << rows[0].constData();
  // The white memo writes no shading of its own, and neither does the continued half of the tall
  // one.
  EXPECT_EQ(rtf.count("\\clcbpat"), 2) << "only the grey cell, in its row and in the row's end";
  EXPECT_TRUE(rows[1].startsWith("\\trowd\\trrh-290\\trgaph15\\clvmrg\\cltxlrtb\\cellx1505"))
      << rows[1].constData();
  // The continued half of a merged cell still needs its own mark, here with no text. Without it
  // the text of "Bottom" would land in the left column.
  EXPECT_TRUE(rtf.contains("\\pard\\intbl\r\n{\\fs19\\cell}\\ql{")) << rtf.constData();
  EXPECT_EQ(rtf.count(" Tall\\cell}"), 1);
  EXPECT_TRUE(rtf.contains(" Top\\cell}"));
  EXPECT_TRUE(rtf.contains(" Bottom\\cell}"));
}

TEST(RTFRows, TextCellsBordersAndParagraphs)
{
  LibraryRun library;
  TestPage page;
  // The memo starts at 10, 10, so the grid also has cells for the empty space beside and above it.
  // They bring in the default font as number 0 before Arial.
  TvlxMemoView* memo = page.Memo(QStringLiteral("\u00fcber Stra\u00dfe\r\nline\r\n"), 10, 10, 200, 40);
  memo->Font()->SetName(QStringLiteral("Arial"));
  memo->Font()->SetSize(12);
  memo->Font()->SetStyle(TFontStyles{fsBold, fsItalic});
  memo->SetHAlign(haRight);
  memo->Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftBottom});
  memo->Frame()->SetWidth(2);
  memo->Frame()->SetStyle(fsDouble);
  memo->Frame()->SetColor(clRed);
  const QByteArray rtf = page.Export();
  const QByteArray red = QByteArray::number(ColorIndex(rtf, 255, 0, 0));
  // Only the two chosen sides are written. A frame width of 2 becomes 40, that is 20 twips a unit,
  // and the double style follows the colour as \brdrdb.
  EXPECT_TRUE(rtf.contains("\\clbrdrl\\brdrs\\brdrw40\\brdrcf" + red +
                           "\\brdrdb\\clbrdrb\\brdrs\\brdrw40\\brdrcf" + red + "\\brdrdb\\cltxlrtb"))
      << rtf.constData();
  // The text's one trailing line break goes, the one inside becomes \line.
  EXPECT_TRUE(rtf.contains(" \\u252\\'3fber Stra\\u223\\'3fe\\line\r\nline\\cell}")) << rtf.constData();
  // RTF counts font size in half points, so 12 becomes \fs24. Font number, colour, indents and
  // line spacing are left open, because this check is about the order of the control words.
  const QRegularExpression cell(QStringLiteral(
      "\\\\qr\\{\\\\f(\\d+)\\\\fs24\\\\i\\\\b\\\\cf\\d+\\\\sb\\d+\\\\li\\d+\\\\fi0\\\\expnd0\\\\expndtw0"
      "\\\\sl-\\d+\\\\slmult0 "));
  EXPECT_TRUE(cell.match(QString::fromLatin1(rtf)).hasMatch()) << rtf.constData();
  // The background between the objects comes first, in the default font.
  EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fcharset0 MS Sans Serif}{\\f1\\fcharset0 Arial}}"));
}

// A 0-mm left margin puts content into the grid's first column: it is
// written like any other.
TEST(RTFRows, ContentInTheFirstColumn)
{
  LibraryRun library;
  TestPage page;
  page.Memo(QStringLiteral("At the edge"), 0, 0, 100, 20);
  page.Memo(QStringLiteral("Beside"), 100, 0, 100, 20);
  const QByteArray rtf = page.Export();
  EXPECT_TRUE(rtf.contains(" At the edge\\cell}")) << rtf.constData();
  EXPECT_TRUE(rtf.contains(" Beside\\cell}"));
  const QList<QByteArray> rows = RowDefinitions(rtf);
  ASSERT_EQ(rows.size(), 1);
  // Exactly two cells: the grid adds no narrow column for the missing margin, and the first memo
  // is not lost with it.
  EXPECT_EQ(rows[0].count("\\cellx"), 2);
}

TEST(RTFRows, TagRuns)
{
  LibraryRun library;
  TestPage page;
  TvlxMemoView* memo =
      page.Memo(QStringLiteral("a<b>b</b><i>i</i><font color=\"#ff0000\">r</font>{"), 0, 0, 200, 20);
  memo->SetAllowHTMLTags(true);
  // A memo that holds nothing but tags: its cell must go from the paragraph settings straight to
  // \plain, with no character between.
  page.Memo(QStringLiteral("<b></b>"), 0, 20, 200, 20)->SetAllowHTMLTags(true);
  const QByteArray rtf = page.Export();
  const QByteArray black = QByteArray::number(ColorIndex(rtf, 0, 0, 0));
  const QByteArray red = QByteArray::number(ColorIndex(rtf, 255, 0, 0));
  // Only what changes is written: bold and italic are switched off right after their run, and the
  // memo's own black returns after the red. The last brace is text of the memo and comes out
  // escaped.
  EXPECT_TRUE(rtf.contains(" \\cf" + black + " a\\b b\\b0 \\i i\\i0 \\cf" + red + " r\\cf" + black +
                           " \\{\\plain\\cell}"))
      << rtf.constData();
  // Tags alone: no character.
  EXPECT_TRUE(rtf.contains("\\slmult0 \\plain\\cell}") || rtf.contains(" \\plain\\cell}")) << rtf.constData();
}

TEST(RTFRows, RichTextMerged)
{
  LibraryRun library;
  TestPage page;
  // This memo takes a font number first, so the rich text's own numbers 0 and 1 are already in use
  // in the document and have to be translated.
  page.Memo(QStringLiteral("first"), 0, 0, 100, 20)->Font()->SetName(QStringLiteral("Arial"));
  auto* rich = new TvlxRichView(page.Band);
  rich->SetName(QStringLiteral("Rich1"));
  rich->SetBounds(0, 20, 200, 40);
  rich->RTF = QStringLiteral(
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fmodern\\fcharset0 Courier "
      "New;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}\\pard\\f0\\fs20 one \\f1\\cf1 two\\par\\pard\\f0 three\\par}");
  auto* broken = new TvlxRichView(page.Band);
  broken->SetName(QStringLiteral("Rich2"));
  broken->SetBounds(0, 60, 200, 20);
  // The merge looks for \pard to find where the content begins, and there is none here.
  broken->RTF = QStringLiteral("{\\rtf1 no reset here}");
  const QByteArray rtf = page.Export();
  const QByteArray red = QByteArray::number(ColorIndex(rtf, 255, 0, 0));
  EXPECT_TRUE(
      rtf.contains("{\\fonttbl{\\f0\\fcharset0 MS Sans Serif}{\\f1\\fcharset0 Arial}{\\f2\\fcharset0 Times "
                   "New Roman}{\\f3\\fcharset0 Courier New}}"))
      << rtf.constData();
  // Fonts 0 and 1 of the rich text become 2 and 3, and its colour 1 becomes the document's number
  // for red. Its \pard before "three" is gone too, since inside a cell it would reset the
  // paragraph settings the export has written.
  EXPECT_TRUE(rtf.contains(" {\\f2\\fs20 one \\f3\\cf" + red + " two\\par\\f2 three\\par}\\cell}"))
      << rtf.constData();
  // The export goes on; the cell shows why.
  EXPECT_TRUE(rtf.contains(" {RTF text in a memo does not contain \\\\pard tags}\\cell}")) << rtf.constData();
}

TEST(RTFPictures, BitmapInAMetafile)
{
  TvlxIEMObject obj;
  auto* bitmap = new TBitmap;
  bitmap->SetPixelFormat(pf24bit);
  // A row of 42 pixels takes 126 bytes, padded to 128. Eight rows make 1024, and 54 bytes of
  // headers bring the file to 1078. The metafile leaves out the 14-byte file header, so 1064
  // remain.
  bitmap->SetSize(42, 8);  // a BMP file of 1078 bytes
  obj.SetImage(bitmap);
  QByteArray out;
  vlxRTFWritePicture(obj, 100, 50, true, gpBMP, out);
  const QList<QByteArray> lines = out.split('\n');
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines[0], "{\\sb0\\li0\\sl0\\slmult0 {\\pict\\wmetafile8\\picw2530\\pich1265\\picbmp\\picbpp4\r");
  // S = 582, L = 546; the bitmap 8 high and 42 wide.
  const QByteArray size = "08002A00";
  // Numbers are written in hex with the low byte first: 46020000 is 0x246 = 582 and 22020000 is
  // 0x222 = 546. The second counts 16-bit words, 28 bytes of record head plus 1064 of bitmap,
  // halved.
  EXPECT_EQ(lines[1],
            "010009000003"
            "46020000"
            "0000"
            "22020000"
            "0000"
            "050000000b0200000000"
            "050000000c02" +
                size +
                "05000000090200000000"
                "050000000102ffffff00"
                "0400000007010300"
                "22020000"
                "430f2000cc000000" +
                size + "00000000" + size + "00000000\r");
  // 1064 bytes of bitmap: 16 full lines and one of 40 bytes.
  for (int i = 2; i < 18; ++i)
    EXPECT_EQ(lines[i].size(), 129) << i;
  // A full line holds 64 bytes as 128 digits, plus the carriage return that splitting at the line
  // feed leaves behind. The last 40 bytes give 80 + 1.
  EXPECT_EQ(lines[18].size(), 81);
  EXPECT_EQ(lines[19], "030000000000}\\cell}\r");
}

TEST(RTFPictures, BlipsAndEmptyCells)
{
  TvlxIEMObject obj;
  auto* metafile = new TMetafile;
  metafile->SetWidth(38);
  metafile->SetHeight(20);
  {
    // The inner block ends the canvas, and with it the recording, before the metafile is handed to
    // the object.
    TMetafileCanvas canvas(metafile);
    canvas.Brush()->SetColor(clBlue);
    canvas.FillRect(Rect(0, 0, 38, 20));
  }
  obj.SetMetafile(metafile);
  // RTF has no picture type for GIF, so that choice is written as PNG.
  for (const auto& [type, blip] :
       {std::pair{gpPNG, "pngblip"}, {gpJPG, "jpegblip"}, {gpEMF, "emfblip"}, {gpGIF, "pngblip"}}) {
    QByteArray out;
    vlxRTFWritePicture(obj, 37.8, 20, true, type, out);
    // Sizes are pixels x 25.3: 37.8 gives 956 and 20 gives 506.
    EXPECT_TRUE(
        out.startsWith("{\\sb0\\li0\\sl0\\slmult0 {\\pict\\picw956\\pich506\\picscalex98\\picscaley98"
                       "\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\" +
                       QByteArray(blip) + "\r\n"))
        << out.left(200).constData();
    EXPECT_TRUE(out.endsWith("\r\n}\\cell}\r\n"));
    // The slice drops the first line, the closing one and the empty piece after the last line
    // break, which leaves just the hex data.
    for (const QByteArray& line : out.split('\n').mid(1, out.count('\n') - 2))
      EXPECT_LE(line.size(), 129);
  }
  QByteArray off;
  // With pictures off, or with no picture in the object, the cell mark is still written, because
  // the row has already defined the cell.
  vlxRTFWritePicture(obj, 37.8, 20, false, gpPNG, off);
  EXPECT_EQ(off, "{\\cell}");
  TvlxIEMObject none;
  QByteArray empty;
  vlxRTFWritePicture(none, 10, 10, true, gpBMP, empty);
  EXPECT_EQ(empty, "{\\cell}");
}

// A rotated text is a picture; with pictures off its cell is empty, and
// every cell the row defines has its mark.
TEST(RTFPictures, RotatedTextWithoutPictures)
{
  LibraryRun library;
  TestPage page;
  page.Memo(QStringLiteral("Turned"), 0, 0, 40, 100)->SetRotation(90);
  page.Memo(QStringLiteral("Upright"), 40, 0, 100, 100);
  TvlxRTFExport filter(nullptr);
  filter.SetExportPictures(false);
  const QByteArray rtf = page.Export(filter);
  EXPECT_FALSE(rtf.contains("Turned"));
  EXPECT_FALSE(rtf.contains("\\pict"));
  const QList<QByteArray> rows = RowDefinitions(rtf);
  ASSERT_EQ(rows.size(), 1);
  // 13 is the length of "\pard\intbl" with its line break, so the slice starts at the first cell.
  // It stops where the row's end repeats the definition, whose \cellx entries must not be mixed
  // in.
  const int body = rtf.indexOf("\\pard\\intbl\r\n") + 13;
  const QByteArray cells = rtf.mid(body, rtf.indexOf("\\pard\\intbl{\\trowd") - body);
  // One mark for each \cellx: with a mark missing, "Upright" would move into the rotated memo's
  // cell.
  EXPECT_EQ(cells.count("\\cell}"), rows[0].count("\\cellx")) << cells.constData();
  EXPECT_TRUE(cells.startsWith("{\\cell}")) << cells.constData();
}

TEST(RTFDocument, HeaderInfoAndSections)
{
  LibraryRun library;
  TestPage page;
  page.Page.SetOrientation(poLandscape);
  page.Memo(QStringLiteral("x"), 0, 0, 50, 20);
  TvlxRTFExport filter(nullptr);
  filter.SetCreator(QStringLiteral("Me {and} \u00e9"));
  // Date and time add up to one value, the time being a fraction of a day. Month, day, hour and
  // minute are padded to two digits, as in \mo03.
  filter.SetCreationTime(EncodeDate(2024, 3, 7) + EncodeTime(9, 5, 0, 0));
  const QByteArray rtf = page.Export(filter);
  EXPECT_TRUE(
      rtf.startsWith("{\\rtf1\\ansi\r\n{\\fonttbl{\\f0\\fcharset0 MS Sans Serif}{\\f1\\fcharset0 Arial}}\r\n"
                     "{\\colortbl;"))
      << rtf.constData();
  // The page is exported without a report, so the title is empty, but its group is still written.
  // The creator is escaped like any cell text.
  EXPECT_TRUE(rtf.contains(
      "\r\n{\\info{\\title }{\\author Me \\{and\\} \\u233\\'3f}{\\creatim\\yr2024\\mo03\\dy07\\hr09"
      "\\min05}}\r\n"))
      << rtf.constData();
  // The expected sizes are computed from the page after SetOrientation, so they follow whatever
  // width and height it leaves. Page sizes and margins use different factors.
  const QByteArray size = "\\pgwsxn" + QByteArray::number(RoundHalfEven(page.Page.Width() * 15.02)) +
                          "\\pghsxn" + QByteArray::number(RoundHalfEven(page.Page.Height() * 15.02)) +
                          "\\marglsxn" + QByteArray::number(RoundHalfEven(page.Page.LeftMargin() * 56.48));
  EXPECT_TRUE(rtf.contains(size)) << rtf.constData();
  EXPECT_TRUE(rtf.contains("\\margbsxn" +
                           QByteArray::number(RoundHalfEven(page.Page.BottomMargin() * 56.48)) +
                           "\r\n\\lndscpsxn\r\n"));
  // The last page ends with its last row and then the closing brace; no section break follows, as
  // it would start another page.
  EXPECT_TRUE(rtf.endsWith("\\row}\r\n}\r\n"));
}
