// The HTML page writer over small matrices: the document's exact lines, the
// style sheet, spans, empty cells, row heights, the run conversion of text,
// and escaping wherever report data lands.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/vlxMemo.h"
#include "core/vlxView.h"
#include "export/html/vlxExportHTML.h"
#include "export/html/vlxHTMLPageWriter.h"
#include "export/vlxExportMatrix.h"
#include "platform/base/SysUtils.h"

using namespace velmora;

namespace {

// Holds the memos a test lays out. The vector owns them and callers get plain pointers, which stay
// valid while it grows because only the unique_ptr moves, not the memo. The tests declare it
// before the matrix, so the memos are destroyed after it.
struct Objects {
  std::vector<std::unique_ptr<TvlxMemoView>> Memos;
  TvlxMemoView* Memo(Extended left, Extended top, Extended width, Extended height, const QString& text)
  {
    Memos.push_back(std::make_unique<TvlxMemoView>(nullptr));
    TvlxMemoView* m = Memos.back().get();
    m->SetBounds(left, top, width, height);
    m->SetText(text);
    // Every memo starts with the same font, so a style sheet can be predicted: size 10 comes out
    // as 13px (10 * 96 / 72 = 13.3) and size 12 as 16px.
    m->Font()->SetName(QStringLiteral("Arial"));
    m->Font()->SetSize(10);
    return m;
  }
};

// The document the writer makes of the matrix, as text.
QString Document(TvlxHTMLExport& Filter, TvlxIEMatrix& Matrix)
{
  QByteArray bytes;
  TvlxHTMLOutput out([&bytes](const QByteArray& b) { bytes += b; });
  TvlxHTMLPageWriter(Filter, out).WriteDocument(Matrix);
  // The last bytes may still sit in the output's buffer, so they are flushed before the text is
  // read. Decoding waits until everything is collected, so a UTF-8 character split between two
  // chunks does no harm.
  out.Flush();
  return QString::fromUtf8(bytes);
}

// Splits at CR LF only, so a lone LF stays inside its line. A document ending in two line breaks
// yields two empty strings at the end.
QStringList Lines(const QString& Document)
{
  return Document.split(QStringLiteral("\r\n"));
}

}  // namespace

TEST(HTMLPageWriter, RunConversion)
{
  // Tags are not copied but rebuilt from the style of each run, in a fixed nesting: underline
  // outside italic, italic outside bold, whatever the order in the source. A run without text
  // leaves no tags, only CR LF becomes a break, and a tag the memo does not know is escaped as
  // text.
  const std::pair<const char*, const char*> cases[] = {
      {"plain text", "plain text"},
      {"a <b>bold</b> word", "a <b>bold</b> word"},
      {"<i><u>both</u></i>", "<u><i>both</i></u>"},
      {"<b><i>x</i></b>", "<i><b>x</b></i>"},
      {"<strike>gone</strike>", "<s>gone</s>"},
      {"<font color=\"#FF0000\">red</font> black", "<span style=\"color:#ff0000\">red</span> black"},
      {"line one\r\nline two", "line one<br>line two"},
      {"lone\nfeed", "lone\nfeed"},
      {"<b></b>", ""},
      {"", ""},
      {"5 < 6 & \"q\" > <script>x</script>",
       "5 &lt; 6 &amp; &quot;q&quot; &gt; &lt;script&gt;x&lt;/script&gt;"},
      {" ", " "},
  };
  for (const auto& [text, html] : cases)
    EXPECT_EQ(TvlxHTMLPageWriter::TextToHTML(QString::fromUtf8(text)), QString::fromUtf8(html)) << text;
}

// One memo: every line of the document, as the format has it.
TEST(HTMLPageWriter, WholeDocumentOfOneCell)
{
  Objects o;
  TvlxIEMatrix matrix;
  matrix.ShowProgress = false;
  // The offset of 10 and 20 leaves no trace in the expected lines: no blank column or row precedes
  // the cell. The height 20.6 gives a row of 20px, where the 20 of the other tests gives 19px.
  matrix.AddObject(o.Memo(10, 20, 100, 20.6, "Hello <b>world</b>"));
  // Prepare comes after the last AddObject and before the document is written; each test keeps
  // this order.
  matrix.Prepare();
  TvlxHTMLExport filter(nullptr);
  const QStringList expected = {
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
      "<html><head>",
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
      "<meta name=Generator content=\"Velmora 0.1\">",
      "",
      "<title></title>",
      "<style type=\"text/css\"><!-- ",
      ".page_break {page-break-before: always;}",
      ".s0 {",
      " font-family: Arial;",
      " font-size: 13px;",
      " color: #000000; font-style: normal;",
      " background-color: transparent;",
      " text-align: Left; vertical-align: Top;",
      "}",
      "--></style>",
      "</head>",
      "<body",
      " bgcolor=\"#FFFFFF\" text=\"#000000\">",
      "",
      "<a name=\"PageN1\"></a>",
      "<table width=\"100\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">",
      "<tr style=\"height: 1px\"><td width=\"100\"/></tr>",
      "<tr style=\"height:20px\">",
      "<td class=\"s0\">Hello <b>world</b></td>",
      "</tr>",
      "</table>",
      "</body></html>",
      "",
      "",
  };
  EXPECT_EQ(Lines(Document(filter, matrix)), expected);
}

// The written line of one cell for texts that take each way through the
// cell writer: plain and tagged text, several memo lines, text beyond
// ASCII (UTF-8), blanks at either end (trimmed), and blanks alone.
TEST(HTMLPageWriter, CellLinesAsWritten)
{
  // Trimming also takes a line break at the end, so the third text has one break and not two, and
  // it reaches blanks that stand outside a tag, as in the fourth.
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "<td>plain</td>"},
      {"  Gr\u00fc\u00dfe \u20ac \U0001F600  ", "<td>Gr\u00fc\u00dfe \u20ac \U0001F600</td>"},
      {"first\r\nsecond <i>line</i>\r\n", "<td>first<br>second <i>line</i></td>"},
      {" <b>\u00e9t\u00e9</b> & <font color=\"#FF0000\">red</font> ",
       "<td><b>\u00e9t\u00e9</b> &amp; <span style=\"color:#ff0000\">red</span></td>"},
      {"a<b", "<td>a&lt;b</td>"},
      {"   ", "<td style=\"font-size:1px\">&nbsp;</td>"},
  };
  for (const auto& [text, cell] : cases) {
    Objects o;
    TvlxIEMatrix matrix;
    matrix.ShowProgress = false;
    matrix.AddObject(o.Memo(0, 0, 100, 20, QString::fromUtf8(text)));
    matrix.Prepare();
    TvlxHTMLExport filter(nullptr);
    // Without styles the cell has no class attribute, which leaves just the text handling to
    // compare.
    filter.SetExportStyles(false);
    const QStringList lines = Lines(Document(filter, matrix));
    // A memo 20 high makes a row of 19px, and its cell is on the line after the row's tag. The row
    // that sets the column widths is written with a blank after "height:", so it cannot be taken
    // for this one.
    const int row = int(lines.indexOf(QStringLiteral("<tr style=\"height:19px\">")));
    ASSERT_GE(row, 0) << text;
    EXPECT_EQ(lines.value(row + 1), QString::fromUtf8(cell)) << text;
  }
}

// A cell over 3 x 2 grid cells is written once with its spans; an empty
// text is a non-breaking space in a 1px font; a row that rounds to 0 is 1px
// high; an empty grid position is an empty cell.
TEST(HTMLPageWriter, SpansEmptyCellsAndRowHeights)
{
  Objects o;
  TvlxIEMatrix matrix;
  matrix.ShowProgress = false;
  // The edges of all memos cut the grid: columns at 0, 100, 200, 300 and 350, rows at 0, 20, 40,
  // 60 and 60.4. "big" spans three columns because "d" and "f" cut at 100 and 200, and two rows
  // because "b" ends at 20.
  matrix.AddObject(o.Memo(0, 0, 300, 40, "big"));
  matrix.AddObject(o.Memo(300, 0, 50, 20, "b"));
  matrix.AddObject(o.Memo(300, 20, 50, 20, ""));
  matrix.AddObject(o.Memo(0, 40, 100, 20, "d"));
  matrix.AddObject(o.Memo(200, 40, 100, 20, "f"));
  matrix.AddObject(o.Memo(0, 60, 100, 0.4, "thin"));
  matrix.Prepare();
  TvlxHTMLExport filter(nullptr);
  filter.SetExportStyles(false);
  const QStringList lines = Lines(Document(filter, matrix));
  const int first = int(lines.indexOf(QStringLiteral("<tr style=\"height:19px\">")));
  ASSERT_GE(first, 0) << lines.join(u'\n').toStdString();
  // Four rows of three lines each. The second row holds just the cell of the empty memo, as the
  // span of "big" covers the other three positions. A memo without text and a position without a
  // memo differ: the first gets the 1px space, the second a bare cell.
  EXPECT_EQ(lines.mid(first, 12), (QStringList{
                                      "<tr style=\"height:19px\">",
                                      "<td colspan=\"3\" rowspan=\"2\">big</td><td>b</td>",
                                      "</tr>",
                                      "<tr style=\"height:19px\">",
                                      "<td style=\"font-size:1px\">&nbsp;</td>",
                                      "</tr>",
                                      "<tr style=\"height:19px\">",
                                      "<td>d</td><td/><td>f</td><td/>",
                                      "</tr>",
                                      "<tr style=\"height:1px\">",
                                      "<td>thin</td><td/><td/><td/>",
                                      "</tr>",
                                  }));
  // The widths are the distances between the column edges: 100, 100, 100 and 50.
  EXPECT_TRUE(
      lines.contains("<tr style=\"height: 1px\"><td width=\"100\"/><td width=\"100\"/><td width=\"100\"/><td "
                     "width=\"50\"/></tr>"));
}

// Fonts, fills, frames, alignment and the paragraph gap of a style; numbers
// with "." whatever the format settings say.
TEST(HTMLPageWriter, StyleSheetWithCommaDecimalSettings)
{
  // The separator is global to the process. It is put back right after the document is made and
  // before the first assertion, because a failing ASSERT leaves the test at once and later tests
  // would then run with the comma.
  const QChar saved = FormatSettings().DecimalSeparator;
  FormatSettings().DecimalSeparator = u',';
  Objects o;
  TvlxMemoView* memo = o.Memo(0, 0, 100, 20, "x");
  memo->Font()->SetStyle(TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut});
  // TColor keeps red in the lowest byte, so 0x0000FF is written as #ff0000 and the fill 0x00FFFF
  // as #ffff00.
  memo->Font()->SetColor(TColor(0x0000FF));
  memo->Font()->SetSize(12);
  memo->SetColor(TColor(0x00FFFF));
  memo->Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftTop});
  memo->Frame()->SetWidth(2);
  memo->Frame()->SetColor(TColor(0x008000));
  memo->SetHAlign(haCenter);
  memo->SetVAlign(vaCenter);
  memo->SetParagraphGap(1.5);
  TvlxIEMatrix matrix;
  matrix.ShowProgress = false;
  matrix.AddObject(memo);
  matrix.Prepare();
  TvlxHTMLExport filter(nullptr);
  const QString document = Document(filter, matrix);
  FormatSettings().DecimalSeparator = saved;
  const QStringList lines = Lines(document);
  const int start = int(lines.indexOf(QStringLiteral(".s0 {")));
  ASSERT_GE(start, 0);
  EXPECT_EQ(
      lines.mid(start, 13),
      (QStringList{
          ".s0 {",
          " font-family: Arial;",
          " font-size: 16px;",
          " color: #ff0000; font-weight: bold; font-style: italic; text-decoration: underline line-through;",
          " background-color: #ffff00;",
          "  text-indent: 1.50px;",
          " border-color:#008000; border-style: solid;",
          " border-left-width: 2;",
          " border-right-width: 0px;",
          " border-top-width: 2;",
          " border-bottom-width: 0px;",
          " text-align: Center; vertical-align: Middle;",
          "}",
      }));
}

// Nothing a report holds can end a declaration, a rule or the style
// element, leave an attribute or become a script link.
TEST(HTMLPageWriter, ReportDataIsEscapedAndOnlySafeLinksAreLinks)
{
  Objects o;
  TvlxMemoView* named = o.Memo(0, 0, 100, 20, "a");
  // Each character with a meaning in CSS or HTML must come out as a backslash, its hex code and a
  // blank, such as "\3b " for the semicolon, within a quoted name.
  named->Font()->SetName(QStringLiteral("X;}</style><script>alert(1)</script>"));
  struct LinkCase {
    const char* URL;
    const char* Opening;
  };
  // "@3" leads to the anchor of page 3; "@" before something other than a number gives no link.
  // With an empty Opening the loop below asks just for the cell's text, and the last two checks
  // look for refused schemes in the whole document.
  const LinkCase links[] = {
      {"https://example.com/?a=1&b=2",
       "<a href=\"https://example.com/?a=1&amp;b=2\" target=\"_b&quot; onclick=&quot;x\">"},
      {"mailto:someone@example.com",
       "<a href=\"mailto:someone@example.com\" target=\"_b&quot; onclick=&quot;x\">"},
      {"@3", "<a href=\"#PageN3\" target=\"_b&quot; onclick=&quot;x\">"},
      {"javascript:alert(1)", ""},
      {"@javascript:alert(1)", ""},
      {"file:///etc/passwd", ""},
      {"data:text/html,<script>", ""},
  };
  TvlxIEMatrix matrix;
  matrix.ShowProgress = false;
  matrix.AddObject(named);
  for (int i = 0; i < int(std::size(links)); ++i) {
    TvlxMemoView* m = o.Memo(0, 20 + 20 * i, 100, 20, QStringLiteral("link%1").arg(i));
    m->SetURL(QString::fromUtf8(links[i].URL));
    matrix.AddObject(m);
  }
  matrix.Prepare();
  TvlxHTMLExport filter(nullptr);
  // The quotes in the target must arrive as &quot;, or the value would end early and the rest
  // would become an attribute of its own.
  filter.SetURLTarget(QStringLiteral("_b\" onclick=\"x"));
  const QString document = Document(filter, matrix);
  EXPECT_TRUE(
      document.contains(" font-family: \"X\\3b \\7d \\3c \\2f style\\3e \\3c script\\3e alert\\28 1\\29 \\3c "
                        "\\2f script\\3e \";"))
      << document.toStdString();
  EXPECT_FALSE(document.contains(QStringLiteral("</style><script>")));
  for (int i = 0; i < int(std::size(links)); ++i) {
    // The second arg fills the lowest place marker left, which works because none of the openings
    // contains a percent sign.
    const QString cell = QStringLiteral("%1link%2").arg(QString::fromUtf8(links[i].Opening)).arg(i);
    EXPECT_TRUE(document.contains(cell)) << links[i].URL << "\n" << document.toStdString();
  }
  EXPECT_FALSE(document.contains(QStringLiteral("javascript:")));
  EXPECT_FALSE(document.contains(QStringLiteral("file:")));
}
