#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/vlxMemo.h"
#include "core/vlxView.h"
#include "export/vlxExportStrings.h"
#include "export/vlxExportText.h"
#include "platform/base/Streams.h"
#include "tests/support/TestSupport.h"

using namespace velmora;

namespace {

struct TextPage {
  std::vector<std::unique_ptr<TvlxView>> Views;
  TvlxMemoView* Memo(Extended left, Extended top, Extended width, Extended height, const QString& text)
  {
    auto view = std::make_unique<TvlxMemoView>(nullptr);
    view->SetBounds(left, top, width, height);
    view->SetText(text);
    view->Font()->SetSize(10);
    Views.push_back(std::move(view));
    return static_cast<TvlxMemoView*>(Views.back().get());
  }
};

// Runs the filter over one page of views into a memory stream.
QByteArray exportPage(TvlxSimpleTextExport& filter, const TextPage& page, Extended width, Extended height)
{
  TMemoryStream out;
  filter.Stream = &out;
  EXPECT_TRUE(filter.Start());
  filter.StartPage(nullptr, 0);
  for (const auto& view : page.Views)
    filter.ExportObject(view.get());
  out.WriteBytes(filter.PageText(width, height));
  filter.Finish();
  filter.Stream = nullptr;
  return out.Bytes();
}

TEST(TextExport, RightAlignedTextInItsField)
{
  TvlxSimpleTextExport filter(nullptr);
  filter.SetPageBreaks(false);
  filter.SetDeleteEmptyColumns(false);
  TextPage page;
  // 100 pixels for 10 characters of a 10-point font: 6 pixels per column,
  // so the 72-pixel memo has 12 columns, a field of 10.
  page.Memo(0, 0, 72, 20, "abc")->SetHAlign(haRight);
  page.Memo(0, 40, 100, 20, "0123456789");
  EXPECT_EQ(exportPage(filter, page, 100, 60), QByteArray("       abc\r\n"
                                                          "0123456789\r\n"));
}

// Columns count characters as the output shows them, not bytes: right-
// aligned values of accented, Greek and Chinese text end in one column of
// the text iconv reads back (an East Asian wide character takes two).
TEST(TextExport, FieldsAlignByDisplayColumnsInTheOutputEncoding)
{
  if (!test::haveTool("iconv")) GTEST_SKIP() << "iconv missing";
  struct Case {
    bool Oem;
    const char* Encoding;
    QStringList Values;
    QStringList Expected;  // the lines as iconv gives them back
  };
  const Case cases[] = {
      // A letter with a combining accent is one character.
      {false,
       "UTF-8",
       {"abc", "Gr\u00fc\u00dfe", "\u03b1\u03b2\u03b3", "\u65e5\u672c", "e\u0301t\u00e9"},
       {"       abc", "     Gr\u00fc\u00dfe", "       \u03b1\u03b2\u03b3", "      \u65e5\u672c",
        "       e\u0301t\u00e9"}},
      // Cyrillic has no CP437 form: one "?" each.
      {true,
       "CP437",
       {"abc", "Gr\u00fc\u00dfe", "\u0436\u0443\u043a", "\u00c4\u00d6"},
       {"       abc", "     Gr\u00fc\u00dfe", "       ???", "        \u00c4\u00d6"}},
  };
  for (const Case& c : cases) {
    TvlxSimpleTextExport filter(nullptr);
    filter.SetPageBreaks(false);
    filter.SetDeleteEmptyColumns(false);
    filter.SetOEMCodepage(c.Oem);
    TextPage page;
    // 6 pixels per column: 12 columns for each memo, a field of 10.
    page.Memo(0, 120, 100, 20, "0123456789");
    for (int i = 0; i < c.Values.size(); ++i)
      page.Memo(0, 20 * i, 72, 20, c.Values[i])->SetHAlign(haRight);
    const QByteArray text = exportPage(filter, page, 100, 140);
    const test::ToolResult back = test::runTool("iconv", {"-f", c.Encoding, "-t", "UTF-8"}, text);
    ASSERT_EQ(back.exitCode, 0) << c.Encoding;
    QStringList lines = QString::fromUtf8(back.out).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), c.Expected.size() + 2) << QString::fromUtf8(back.out).toStdString();
    EXPECT_EQ(lines.mid(0, c.Expected.size()), c.Expected) << c.Encoding;
    EXPECT_EQ(lines[c.Expected.size()], QStringLiteral("0123456789"));
  }
}

// Regression: a text longer than its memo ran into its neighbours' and the
// later one wrote over it. A line never writes over another memo's text: it
// starts a blank after it (its own blanks erase nothing), and a line that
// reaches past the page's last column is kept whole.
TEST(TextExport, TextsNeverWriteOverEachOther)
{
  struct Memo {
    Extended Left, Width;
    const char* Text;
  };
  struct Case {
    const char* Name;
    std::vector<Memo> Memos;
    QByteArray Text;
  };
  const Case cases[] = {
      {"side by side, each longer than its memo",
       {{0, 4, "first"}, {4, 4, "second"}, {8, 4, "third"}},
       "first second third\r\n"},
      {"a right-aligned neighbour's blanks", {{0, 4, "left-text"}, {4, 4, "r"}}, "left-text r\r\n"},
      {"past the last column", {{0, 10, "a"}, {90, 10, "the end of it"}}, "a  the end of it\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TvlxSimpleTextExport filter(nullptr);
    filter.SetPageBreaks(false);
    TextPage page;
    for (const Memo& m : c.Memos) {
      TvlxMemoView* memo = page.Memo(m.Left, 0, m.Width, 20, QString::fromLatin1(m.Text));
      memo->SetWordWrap(false);
      if (QLatin1String(m.Text) == QLatin1String("r")) memo->SetHAlign(haRight);
    }
    EXPECT_EQ(exportPage(filter, page, 100, 20), c.Text);
  }
}

TEST(TextExport, PageWithoutTextWritesOnlyTheFormFeed)
{
  TvlxSimpleTextExport filter(nullptr);
  TextPage page;
  EXPECT_EQ(exportPage(filter, page, 800, 1000), QByteArray("\f"));
}

TEST(TextExport, FramesDropSidesOutsideTheGrid)
{
  TvlxSimpleTextExport filter(nullptr);
  filter.SetFrames(true);
  filter.SetPageBreaks(false);
  filter.SetDeleteEmptyColumns(false);
  TextPage page;
  TvlxMemoView* memo = page.Memo(0, 0, 120, 20, QStringLiteral("abc"));
  memo->Frame()->SetTyp(TvlxFrameTypes{ftLeft});
  const QByteArray text = exportPage(filter, page, 120, 20);
  // The left and top sides would fall in column and row -1 and are dropped.
  EXPECT_EQ(text, QByteArray("abc|\r\n----\r\n"));
}

TEST(TextExport, TinyMemoWithManyLinesStaysSmall)
{
  TvlxSimpleTextExport filter(nullptr);
  filter.SetPageBreaks(false);
  TextPage page;
  QStringList lines;
  for (int i = 0; i < 5000; ++i)
    lines << QStringLiteral("x");
  page.Memo(0, 0, 10, 4, lines.join(QStringLiteral("\r\n")));
  page.Memo(0, 10, 10, 4, QStringLiteral("y"))->Font()->SetSize(0);  // no division by zero
  const QByteArray text = exportPage(filter, page, 100, 100);
  EXPECT_LE(text.count('\n'), 100);
}

// The grid reaches as far as the objects on the page, not the paper, and
// blank columns are squeezed in one pass: huge pages with little on them are
// quick; a page whose objects would need too many cells is refused.
TEST(TextExport, HugePagesAreSizedByTheirObjects)
{
  struct Case {
    const char* name;
    Extended page;  // width and height
    Extended left, top, size;
    bool frames, emptyLines;
    QByteArray text;  // empty: refused
  };
  const Case cases[] = {
      {"840 mm page, one tiny memo", 3175, 3000, 3000, 1, false, false, "  x\r\n"},
      {"paper of 1e9 units", 1e9, 0, 0, 1, false, false, "x\r\n"},
      {"paper of 1e9 units with empty lines", 1e9, 0, 0, 1, false, true, {}},
      {"framed memo of 1e9 units", 1e9, 0, 0, 1e9, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TvlxSimpleTextExport filter(nullptr);
    filter.SetPageBreaks(false);
    filter.SetFrames(c.frames);
    filter.SetEmptyLines(c.emptyLines);
    TextPage page;
    page.Memo(c.left, c.top, c.size, c.size, QStringLiteral("x"));  // one column and row a pixel
    if (c.frames) {
      EXPECT_THROW(exportPage(filter, page, c.page, c.page), Exception);
      continue;
    }
    const QByteArray text = exportPage(filter, page, c.page, c.page);
    if (c.emptyLines) {
      EXPECT_TRUE(text.startsWith("x\r\n\r\n"));
      EXPECT_LE(text.size(), 2 * 100001 + 1);  // at most 100,000 rows of the page
    } else {
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(TextExport, OemOutputReadsBackAsCp437)
{
  if (!test::haveTool("iconv")) GTEST_SKIP() << "iconv missing";
  TvlxSimpleTextExport filter(nullptr);
  filter.SetOEMCodepage(true);
  filter.SetPageBreaks(false);
  TextPage page;
  page.Memo(0, 0, 300, 20, QStringLiteral("Grüße ÄÖ"));
  const QByteArray text = exportPage(filter, page, 300, 20);
  const test::ToolResult back = test::runTool("iconv", {"-f", "CP437", "-t", "UTF-8"}, text);
  EXPECT_EQ(back.exitCode, 0);
  EXPECT_EQ(QString::fromUtf8(back.out).trimmed(), QStringLiteral("Grüße ÄÖ"));
}

TEST(TextExport, FileIsWrittenAtFinish)
{
  QTemporaryDir dir;
  TvlxSimpleTextExport filter(nullptr);
  filter.SetFileName(dir.filePath("out.txt"));
  ASSERT_TRUE(filter.Start());
  TvlxMemoView memo(nullptr);
  memo.SetBounds(0, 0, 60, 20);
  memo.SetText("hello");
  memo.Font()->SetSize(10);
  TvlxMemoView page(nullptr);  // stands in for the report page: its size
  page.SetBounds(0, 0, 60, 20);
  filter.StartPage(&page, 0);
  filter.ExportObject(&memo);
  filter.FinishPage(&page, 0);
  EXPECT_FALSE(QFile::exists(dir.filePath("out.txt")));
  filter.Finish();
  QFile file(dir.filePath("out.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("hello\r\n\f"));

  TvlxSimpleTextExport none(nullptr);
  EXPECT_FALSE(none.Start());
  none.SetFileName(dir.filePath("missing/folder/out.txt"));
  EXPECT_FALSE(none.Start());
  vlxExportStringsStartup();
  TvlxSimpleTextExport described(nullptr);
  EXPECT_EQ(described.GetDescription(), QStringLiteral("Text file"));
  EXPECT_EQ(described.DefaultExt, QStringLiteral(".txt"));
  EXPECT_EQ(described.FilterDesc, QStringLiteral("Text file (*.txt)|*.txt"));
}

}  // namespace
