/*
 * Checks how tagged text is expanded into one record per character, hyphenated, wrapped, measured,
 * cut at a height and drawn. The tests go through a fixture that sets font, gaps and options, then
 * takes a rectangle and last the text; after a change of options or of the size to wrap in, the
 * text is set again before its lines are read. Layout works at 600 dots per inch, so 6.25 layout
 * pixels make one screen pixel at 96. Wrapping widths are mostly measured on the layout's own
 * canvas rather than written as numbers, and drawing is judged by the ink found in an image.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/vlxDrawText.h"
#include "core/vlxWideStrings.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

using namespace velmora;

namespace {

// A printer-like canvas: 600 dots per inch over an image.
class PrinterCanvas : public TCanvas {
 public:
  PrinterCanvas(int W, int H) : FImage(W, H, QImage::Format_RGB32) { FImage.fill(Qt::white); }
  // The painter made by CreateHandle points at FImage. Members are destroyed before the base class
  // destructor runs, so the handle has to go here, while the image still exists.
  ~PrinterCanvas() override { ReleaseHandle(); }
  int PixelsPerInchX() const override { return 600; }
  int PixelsPerInchY() const override { return 600; }
  bool IsPrinter() const override { return true; }
  QImage& Image()
  {
    ReleaseHandle();
    return FImage;
  }

 protected:
  std::unique_ptr<QPainter> CreateHandle() override { return std::make_unique<QPainter>(&FImage); }

 private:
  QImage FImage;
};

// Members are built in this order and destroyed in reverse, so the guard exists before the text
// object is made and outlives it.
struct Layout {
  TvlxTextLayoutGuard guard;
  TvlxDrawText text;
  TFont font;

  explicit Layout(int size = 10, const QString& name = QStringLiteral("Arial"))
  {
    font.SetName(name);
    font.SetSize(size);
    font.SetColor(clBlack);
    text.SetFont(&font);
    text.SetGaps(0, 0, 2);
    Options();
  }
  // The third argument of SetOptions, fixed to false here, is right-to-left reading. A test that
  // needs it calls SetOptions itself.
  void Options(bool wrap = true, bool tags = true, bool wordBreak = false, int rotation = 0)
  {
    text.SetOptions(wrap, tags, false, wordBreak, true, true, rotation);
  }
  // The first rectangle is the unscaled one that lines wrap in, the second is where the output
  // goes on the device. For 120 by 200 at a scale of 6.25 the second becomes 750 by 1250.
  void Rect(int w, int h, double scaleX = 1, double scaleY = 1, double printScale = 1)
  {
    text.SetDimensions(scaleX, scaleY, printScale, {0, 0, w, h},
                       {0, 0, int(std::lround(w * scaleX)), int(std::lround(h * scaleY))});
  }
  // Call this after Options and Rect, and again when either changes what the wrapping depends on.
  void Set(const QString& source)
  {
    TvlxWideStrings lines;
    lines.SetText(source);
    text.SetText(lines);
  }
  QStringList Lines()
  {
    QStringList result;
    for (int i = 0; i < text.Lines().Count(); ++i)
      result << text.Lines().Strings(i);
    return result;
  }
  // Width of a text on the layout canvas, in screen pixels, rounded up.
  int ScreenWidth(const QString& s) { return int(std::ceil(text.Canvas()->TextWidth(s) / 6.25)); }
};

// The text is what remains once known tags are removed; colour and bold are those expected of its
// last character.
struct TagCase {
  const char* source;
  const char* text;
  // Red sits in the low byte and blue in the high one, the reverse of the HTML notation: "#00ff80"
  // becomes 0x80FF00.
  TColor color;
  bool bold;
};

}  // namespace

TEST(DrawTextTags, ExpandTable)
{
  // A tag that can't be understood stays in the text as it was typed: an unknown name, an unknown
  // colour, a digit that is not hexadecimal, or four digits in place of six. Text that expands to
  // nothing becomes a single blank with default formatting, so a line has at least one record.
  const TagCase cases[] = {
      {"<b>x</b>", "x", clBlack, true},
      {"<xyz>a", "<xyz>a", clBlack, false},
      {"<font color=\"#FF0000\">r</font>", "r", 0x0000FF, false},
      {"<FONT COLOR=\"#00ff80\">g", "g", 0x80FF00, false},
      {"<font color=red>r", "r", clRed, false},
      {"<font color=nosuch>r", "<font color=nosuch>r", clBlack, false},
      {"<font color=\"#GG0000\">r", "<font color=\"#GG0000\">r", clBlack, false},
      {"<font color=\"#FF00\">r", "<font color=\"#FF00\">r", clBlack, false},
      {"a < b", "a < b", clBlack, false},
      {"<b></b>", " ", clBlack, false},
      {"", " ", clBlack, false},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.source);
    TvlxHTMLTagsList parser;
    parser.SetDefaults(clBlack, 10, {});
    QString s = QString::fromUtf8(c.source);
    // The string is rewritten in place, so from here on s holds the text without its tags.
    parser.ExpandHTMLTags(s);
    EXPECT_EQ(s, QString::fromUtf8(c.text));
    // These two checks are fatal because the lookup of the last record below relies on one line
    // with one record per remaining character.
    ASSERT_EQ(parser.Count(), 1);
    ASSERT_EQ(parser.GetItem(0)->Count(), s.size());
    const TvlxHTMLTag* last = parser.GetItem(0)->GetItem(int(s.size()) - 1);
    EXPECT_EQ(last->Color, c.color);
    EXPECT_EQ(last->Style.Contains(fsBold), c.bold);
  }
}

TEST(DrawTextTags, RecordsCarryPositionsSizesAndFlags)
{
  TvlxHTMLTagsList parser;
  parser.SetDefaults(clBlack, 12, {});
  QString s = QStringLiteral("a<sub>2</sub><sup>3</sup><nowrap>b c</nowrap><i><u><strike>d");
  parser.ExpandHTMLTags(s);
  ASSERT_EQ(s, QStringLiteral("a23b cd"));
  const TvlxHTMLTags& line = *parser.GetItem(0);
  // Positions count from 1 in the source, tags included, while records are indexed from 0 in the
  // expanded text.
  EXPECT_EQ(line.GetItem(0)->Position, 1);
  EXPECT_TRUE(line.GetItem(0)->Default);
  EXPECT_EQ(line.GetItem(1)->Position, 7);  // after "a<sub>"
  EXPECT_EQ(line.GetItem(1)->Size, 8);
  // Subscript and superscript share the smaller size and the Small flag; AddY tells them apart, 1
  // for the subscript and 0 for the superscript.
  EXPECT_EQ(line.GetItem(1)->AddY, 1);
  EXPECT_TRUE(line.GetItem(1)->Small);
  EXPECT_FALSE(line.GetItem(1)->Default);
  EXPECT_EQ(line.GetItem(2)->AddY, 0);
  EXPECT_TRUE(line.GetItem(2)->Small);
  // Record 4 is the blank between b and c, the place where a line could otherwise break.
  EXPECT_TRUE(line.GetItem(4)->DontWRAP);
  EXPECT_FALSE(line.GetItem(6)->DontWRAP);
  // The three style tags are never closed, and their styles add up on the character that follows.
  EXPECT_EQ(line.GetItem(6)->Style, TFontStyles({fsItalic, fsUnderline, fsStrikeOut}));
  EXPECT_EQ(line.GetItem(6)->Size, 12);

  // Without tags every character is plain text.
  TvlxHTMLTagsList plain;
  // Tags are switched off before the expansion, since that is the step that would consume them.
  plain.SetAllowTags(false);
  plain.SetDefaults(clBlack, 12, {});
  QString t = QStringLiteral("<b>x");
  plain.ExpandHTMLTags(t);
  EXPECT_EQ(t, QStringLiteral("<b>x"));
  EXPECT_TRUE(plain.GetItem(0)->GetItem(3)->Default);
}

TEST(DrawTextHyphenation, SyllableBreaks)
{
  struct Case {
    const char* word;
    // Each number counts the characters before a break: {2, 4} splits the first word into three
    // syllables of two letters, and {3} splits the second after its first Н.
    std::vector<int> breaks;
  };
  const Case cases[] = {
      {"МОЛОКО", {2, 4}},
      {"ВАННА", {3}},  // the doubled consonant stays with the syllable that follows
                       // a vowel only before a vowel
      {"КЛАССНЫЙ", {3, 4, 5}},
      {"ДОМ", {}},
      {"СЕМЬЯ", {2}},  // no break before the soft sign's vowel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(vlxRussianSyllableBreaks(QString::fromUtf8(c.word)), c.breaks);
  }
  // The breaks of this word lie at 2 and 4. A last argument of 6 yields four characters, 4 yields
  // two, and 3 yields none, so in these cases the prefix ends at least two characters short of the
  // argument.
  EXPECT_EQ(vlxHyphenatePrefix(QStringLiteral("молоко."), 1, 6), QStringLiteral("моло"));
  EXPECT_EQ(vlxHyphenatePrefix(QStringLiteral("молоко"), 1, 4), QStringLiteral("мо"));
  EXPECT_EQ(vlxHyphenatePrefix(QStringLiteral("молоко"), 1, 3), QString());
}

TEST(DrawTextWrap, CyrillicWordBreaksAtTheLastSyllableThatFits)
{
  Layout l;
  l.Options(true, false, true);
  // Five letters fit, but the break after the fourth is the last one usable, and the hyphen then
  // takes the room of the fifth letter.
  l.Rect(l.ScreenWidth(QStringLiteral("молок")), 100);
  l.Set(QStringLiteral("молоко"));
  EXPECT_EQ(l.Lines(), QStringList({QStringLiteral("моло-"), QStringLiteral("ко")}));
  EXPECT_EQ(l.text.Lines().Tag(0), 1u);
  EXPECT_EQ(l.text.Lines().Tag(1), 2u);

  // After a blank: the syllable goes with the line, with its hyphen.
  l.Rect(l.ScreenWidth(QStringLiteral("да ванн")), 100);
  l.Set(QStringLiteral("да ванна"));
  EXPECT_EQ(l.Lines(), QStringList({QStringLiteral("да ван-"), QStringLiteral("на")}));

  // Without WordBreak the word is cut at the last character that fits.
  l.Options(true, false, false);
  l.Rect(l.ScreenWidth(QStringLiteral("молок")), 100);
  l.Set(QStringLiteral("молоко"));
  EXPECT_EQ(l.Lines(), QStringList({QStringLiteral("молок"), QStringLiteral("о")}));
}

TEST(DrawTextWrap, BlanksNowrapAndShortParagraphs)
{
  Layout l;
  l.Rect(l.ScreenWidth(QStringLiteral("aaa bbb")), 100);
  l.Set(QStringLiteral("aaa bbb ccc\r\n\r\nx\r\nshort"));
  // The blank at which a line wraps belongs to neither line, and an empty paragraph is kept as a
  // line holding one blank.
  EXPECT_EQ(l.Lines(), QStringList({QStringLiteral("aaa bbb"), QStringLiteral("ccc"), QStringLiteral(" "),
                                    QStringLiteral("x"), QStringLiteral("short")}));
  EXPECT_EQ(l.text.Lines().Tag(0), 1u);
  EXPECT_EQ(l.text.Lines().Tag(1), 2u);
  EXPECT_EQ(l.text.Lines().Tag(2), 3u);
  // Wrapped lines and paragraph ends look alike here: each line is followed by a line break, the
  // last one too.
  EXPECT_EQ(l.text.WrappedText(), QStringLiteral("aaa bbb\r\nccc\r\n \r\nx\r\nshort\r\n"));

  // A blank inside a nowrap run is no break opportunity.
  l.Set(QStringLiteral("<nowrap>aaa bbb ccc</nowrap>"));
  // With no break allowed the run is cut at the character that no longer fits. That is the blank,
  // so it opens the second line instead of being dropped.
  EXPECT_EQ(l.Lines(), QStringList({QStringLiteral("aaa bbb"), QStringLiteral(" ccc")}));

  // A single character wider than the line is a line of its own.
  l.Rect(1, 100);
  l.Set(QStringLiteral("WW"));
  EXPECT_EQ(l.Lines(), QStringList({QStringLiteral("W"), QStringLiteral("W")}));
  l.Set(QStringLiteral("W"));
  EXPECT_EQ(l.Lines(), QStringList({QStringLiteral("W")}));
}

// One layout serves memo after memo: a text laid out after a longer, tagged
// one has exactly its own records, styled by its own tags.
TEST(DrawTextWrap, LayoutReusedForTheNextTextKeepsNothingOfTheLast)
{
  Layout l;
  l.Rect(l.ScreenWidth(QStringLiteral("aaa bbb")), 100);
  // This text leaves behind a colour, an underline and several lines of records, which the next
  // one must not inherit.
  l.Set(QStringLiteral("<font color=red>aaa bbb ccc</font>\r\n<u>x</u> y\r\nzz"));
  ASSERT_EQ(l.Lines(), QStringList({QStringLiteral("aaa bbb"), QStringLiteral("ccc"), QStringLiteral("x y"),
                                    QStringLiteral("zz")}));
  l.Set(QStringLiteral("ab <u>c</u>"));
  ASSERT_EQ(l.Lines(), QStringList({QStringLiteral("ab c")}));
  TvlxHTMLTagsList& tags = l.text.HTMLTags();
  ASSERT_EQ(tags.Count(), 1);
  const TvlxHTMLTags& line = *tags.GetItem(0);
  ASSERT_EQ(line.Count(), 4);
  // In "ab <u>c</u>" the tag fills positions 4 to 6, so c is at 7.
  const int positions[] = {1, 2, 3, 7};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(line.GetItem(k)->Position, positions[k]);
    EXPECT_EQ(line.GetItem(k)->Style, k == 3 ? TFontStyles({fsUnderline}) : TFontStyles());
    EXPECT_EQ(line.GetItem(k)->Default, k != 3);
  }
  // The text that fits is returned as source, with its tags, not as the expanded characters.
  EXPECT_EQ(l.text.GetInBoundsText(), QStringLiteral("ab <u>c</u>\r\n"));
}

TEST(DrawTextWrap, LongLinesGrowTheBuffers)
{
  Layout l;
  QString word = QStringLiteral("abcdefghij ");
  QString line;
  for (int i = 0; i < 4000; ++i)
    line += word;  // 44,000 characters, more than any fixed buffer
  l.Rect(300, 100);
  l.Set(line);
  EXPECT_GT(l.text.Lines().Count(), 100);
  l.Options(false);
  l.Set(line);
  EXPECT_EQ(l.text.Lines().Count(), 1);
  // With wrapping off the width is that of the whole line, far beyond the 300 pixels of the
  // rectangle.
  EXPECT_GT(l.text.CalcWidth(), 40000);
  QImage image(400, 100, QImage::Format_RGB32);
  TBitmap bmp;
  bmp.SetSize(400, 100);
  // Nothing is compared afterwards; drawing a justified line of 44,000 characters only has to
  // complete.
  l.text.DrawText(bmp.Canvas(), haBlock, vaTop);
}

// One long paragraph keeps records for its characters only, however many
// lines it wraps into; a long word is hyphenated without being read again for
// every line.
TEST(DrawTextWrap, LongParagraphLayoutIsLinear)
{
  struct Case {
    const char* name;
    QString paragraph;
    bool wordBreak;
  };
  const QString words = QStringLiteral("lorem ipsum dolor sit amet ").repeated(3000);  // 81,000 characters
  const QString russian =
      QStringLiteral("а") + QStringLiteral("б").repeated(40000) + QStringLiteral("молоко");
  const QString latin = QStringLiteral("x").repeated(40000);
  // The cases cover many short words with and without hyphenation, then single words of 40,000
  // letters and more that offer no blank to wrap at.
  for (const Case& c : {Case{"words", words, false}, Case{"words hyphenated", words, true},
                        Case{"one russian word", russian, true}, Case{"one latin word", latin, true}}) {
    SCOPED_TRACE(c.name);
    Layout l;
    l.Options(true, true, c.wordBreak);
    l.Rect(200, 100);
    // Taken once the layout is set up, so the difference counts only what setting the text keeps
    // allocated.
    const std::size_t before = velmora::test::heapBytesInUse();
    l.Set(c.paragraph);
    const std::size_t kept = velmora::test::heapBytesInUse() - before;
    EXPECT_GT(l.text.Lines().Count(), 100);
    // At most 200 bytes per character: for 81,000 characters that is 16,200,000 bytes. Records
    // repeated for every wrapped line would go past it.
    EXPECT_LT(kept, std::size_t(c.paragraph.size()) * 200);
    QString joined;
    for (const QString& line : l.Lines())
      joined += line;
    // A wrapped line may drop one blank, so the joined lines can be shorter than the paragraph by
    // at most their count. Hyphens only add to the length.
    EXPECT_GE(joined.size(), c.paragraph.size() - l.text.Lines().Count());
  }
}

TEST(DrawTextMeasures, HeightsAndUnusedSpace)
{
  Layout l(10);
  // Ten points are 83.33 layout pixels, rounded to 83 before the conversion, which gives 13.28
  // screen pixels.
  const double Lh = std::lround(10 * 600.0 / 72) / 6.25;
  EXPECT_DOUBLE_EQ(l.text.TextHeight(), Lh);
  l.text.SetGaps(0, 0, -2);
  l.Rect(500, 100);
  l.Set(QStringLiteral("one\r\ntwo\r\nthree"));
  // Negative spacing applies between lines only, so the last line keeps its full height: 3 * 11.28
  // + 2 = 35.84.
  EXPECT_DOUBLE_EQ(l.text.CalcHeight(), 3 * (Lh - 2) + 2);
  EXPECT_DOUBLE_EQ(l.text.LineHeight(), Lh - 2);

  // 12 points: 100 layout pixels, a 16-pixel line; with spacing 2, 18.
  Layout m(12);
  EXPECT_DOUBLE_EQ(m.text.TextHeight(), 16);
  m.Rect(500, 35);  // 36 = 2 lines exactly
  m.Set(QStringLiteral("a\r\nb\r\nc"));
  // Both results match a height counted one pixel larger: 35 + 1 leaves nothing over two lines of
  // 18, reported as 0.0001 and so distinct from the plain 0 below, and 40 + 1 leaves 5.
  EXPECT_DOUBLE_EQ(m.text.UnusedSpace(), 0.0001);
  m.Rect(500, 40);
  m.Set(QStringLiteral("a\r\nb\r\nc"));
  EXPECT_DOUBLE_EQ(m.text.UnusedSpace(), 5);
  m.Rect(500, 16);
  m.Set(QStringLiteral("a"));
  EXPECT_DOUBLE_EQ(m.text.UnusedSpace(), 0);
  // Positive spacing is counted after the last line too: 16 + 2.
  EXPECT_DOUBLE_EQ(m.text.CalcHeight(), 18);

  // The width of the widest line plus the paragraph gap of a first line.
  m.text.SetGaps(10, 0, 2);
  m.Set(QStringLiteral("abc"));
  // The gap of 10 screen pixels is 62.5 layout pixels, which the layout takes as 62.
  EXPECT_DOUBLE_EQ(m.text.CalcWidth(), (m.text.Canvas()->TextWidth(QStringLiteral("abc")) + 62) / 6.25);
}

TEST(DrawTextMeasures, WrappedTextIsTheSameOnEveryDevice)
{
  const QString source = QStringLiteral(
      "The quick brown fox jumps over the lazy dog, again and again, until the line has to wrap more than "
      "once.\r\nSecond paragraph <b>with bold</b> words in it.");
  QString reference;
  for (double scale : {1.0, 2.0}) {
    Layout l;
    l.Rect(120, 200, scale, scale);
    l.Set(source);
    // The first pass, at scale 1, supplies the reference for the other scale and for the printer.
    if (reference.isEmpty()) reference = l.text.WrappedText();
    EXPECT_EQ(l.text.WrappedText(), reference) << scale;
    TBitmap bmp;
    bmp.SetSize(int(130 * scale), int(210 * scale));
    l.text.DrawText(bmp.Canvas(), haBlock, vaTop);
  }
  Layout p;
  PrinterCanvas printer(1000, 1500);
  p.Rect(120, 200, 600 / 96.0, 600 / 96.0);
  p.Set(source);
  EXPECT_EQ(p.text.WrappedText(), reference);
  p.text.DrawText(&printer, haLeft, vaTop);
  // Unwrapped, the two paragraphs would give just two line breaks. More than three proves that the
  // comparison covered wrapped lines.
  EXPECT_GT(reference.count(QStringLiteral("\r\n")), 3);
}

TEST(DrawTextCut, ParagraphCutInTheMiddle)
{
  Layout l(12);
  // A line takes 16 pixels and the next starts at 18, so a height of 17 holds exactly one.
  l.Rect(l.ScreenWidth(QStringLiteral("aaa bbb")), 17);  // one line fits
  l.Set(QStringLiteral("aaa bbb ccc\r\nddd"));
  bool paraBreak = false;
  const QString rest = l.text.GetOutBoundsText(paraBreak);
  EXPECT_TRUE(paraBreak);
  // The remainder opens with a tag for the colour in force at the cut, so it can be laid out on
  // its own and look the same.
  EXPECT_EQ(rest, QStringLiteral("<font color=\"#000000\">ccc\r\nddd\r\n"));
  // The blank at the cut stays with the first part, and no line break follows because the
  // paragraph goes on. Joining both parts therefore loses no character of the text.
  EXPECT_EQ(l.text.GetInBoundsText(), QStringLiteral("aaa bbb "));
  // The lines that went into the remainder are no longer in the layout.
  EXPECT_EQ(l.Lines(), QStringList({QStringLiteral("aaa bbb")}));

  // Bold at the cut survives as a tag; a cut between paragraphs is no break.
  l.Set(QStringLiteral("x\r\n<i><b>y</b></i>"));
  const QString next = l.text.GetOutBoundsText(paraBreak);
  EXPECT_FALSE(paraBreak);
  EXPECT_EQ(next, QStringLiteral("<font color=\"#000000\"><i><b>y</b></i>\r\n"));

  // Nothing fits: everything is left over.
  l.Rect(200, 10);
  l.Set(QStringLiteral("p q"));
  EXPECT_EQ(l.text.GetOutBoundsText(paraBreak), QStringLiteral("<font color=\"#000000\">p q\r\n"));
  EXPECT_EQ(l.text.GetInBoundsText(), QString());
}

namespace {

// The bounding box of the pixels that are not white.
QRect Ink(const QImage& image, QRgb* sample = nullptr)
{
  // A null rectangle united with a pixel gives just that pixel, so the box starts at the first ink
  // and stays empty on a white image.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // One dark channel is enough, so coloured text counts as ink, while the faint edges of
      // smoothed glyphs do not.
      if (qRed(p) < 160 || qGreen(p) < 160 || qBlue(p) < 160) {
        box = box.united(QRect(x, y, 1, 1));
        // The sample is left alone when no clearly red pixel is found, so the caller's starting
        // value of 0 means none.
        if (sample && qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) *sample = p;
      }
    }
  return box;
}

QImage Draw(Layout& l, int w, int h, TvlxHAlign ha, TvlxVAlign va)
{
  TBitmap bmp;
  bmp.SetSize(w, h);
  // Ink takes whatever is not white for text, so the background has to be painted first.
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect({0, 0, w, h});
  l.text.DrawText(bmp.Canvas(), ha, va);
  return bmp.Image().copy();
}

}  // namespace

TEST(DrawTextOutput, AlignmentColourAndRotation)
{
  Layout l(12);
  l.Rect(200, 100);
  l.Set(QStringLiteral("<font color=\"#FF0000\">Red</font>"));
  QRgb red = 0;
  const QRect left = Ink(Draw(l, 200, 100, haLeft, vaTop), &red);
  // This also guards the byte order of the colour: with red and blue swapped the text would be
  // blue and no sample would be taken.
  EXPECT_NE(red, 0u);
  EXPECT_LT(left.left(), 3);
  EXPECT_LT(left.top(), 8);

  l.Set(QStringLiteral("Red"));
  const QRect right = Ink(Draw(l, 200, 100, haRight, vaBottom));
  EXPECT_GT(right.right(), 194);
  EXPECT_GT(right.bottom(), 90);
  l.Set(QStringLiteral("Red"));
  const QRect center = Ink(Draw(l, 200, 100, haCenter, vaCenter));
  EXPECT_NEAR((center.left() + center.right()) / 2.0, 100, 3);

  // Justified: the first line of a paragraph reaches the right edge.
  l.Set(QStringLiteral("aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss"));
  // Only a line that wraps is expected to be stretched, so the paragraph has to run to a second
  // one.
  ASSERT_GT(l.text.Lines().Count(), 1);
  QImage block = Draw(l, 200, 100, haBlock, vaTop);
  // The strip is 16 rows high, the height of one 12-point line, which keeps the later lines out of
  // the measurement.
  const QRect firstLine = Ink(block.copy(0, 0, 200, 16));
  EXPECT_GT(firstLine.right(), 193);

  // Rotation 90 wraps at the rectangle's height and runs upwards.
  Layout r(12);
  r.Options(true, true, false, 90);
  r.Rect(100, 200);
  r.Set(QStringLiteral("Upwards text"));
  const QRect up = Ink(Draw(r, 100, 200, haLeft, vaTop));
  EXPECT_GT(up.height(), up.width());
  EXPECT_GT(up.bottom(), 190);
}

TEST(DrawTextOutput, EveryRotationStaysInsideItsRectangle)
{
  for (int rotation : {0, 30, 90, 135, 180, 225, 270, 315}) {
    for (TvlxVAlign va : {vaTop, vaCenter, vaBottom}) {
      Layout l(10);
      l.Options(true, true, false, rotation);
      l.Rect(120, 120);
      l.Set(QStringLiteral("Turned text\r\nsecond line"));
      TBitmap bmp;
      bmp.SetSize(200, 200);
      bmp.Canvas()->Brush()->SetColor(clWhite);
      bmp.Canvas()->FillRect({0, 0, 200, 200});
      // Only the output rectangle moves, so the lines already wrapped stay valid. The margin of 40
      // pixels on each side makes ink outside the rectangle visible to the checks.
      l.text.SetDimensions(1, 1, 1, {0, 0, 120, 120}, {40, 40, 160, 160});
      l.text.DrawText(bmp.Canvas(), haLeft, va);
      const QRect ink = Ink(bmp.Image().copy());
      SCOPED_TRACE(rotation);
      SCOPED_TRACE(int(va));
      ASSERT_FALSE(ink.isEmpty());
      // Clipped to the scaled rectangle, and most of it used by text.
      EXPECT_GE(ink.left(), 40);
      EXPECT_GE(ink.top(), 40);
      // QRect::right() is the last inked column itself, so one column beyond 159, the last inside
      // the rectangle, is tolerated.
      EXPECT_LT(ink.right(), 161);
      EXPECT_LT(ink.bottom(), 161);
    }
  }
}

namespace {

// Left-to-right order of the characters of a line drawn one colour each:
// every strongly inked pixel is given to the colour whose ink direction
// (white minus colour) it follows, and characters sort by mean x.
QString InkOrder(const QImage& image, const QString& chars, const std::vector<QColor>& colours)
{
  // Sum of x positions and number of pixels for each colour; their quotient is the mean used for
  // sorting.
  std::vector<double> sum(colours.size(), 0), n(colours.size(), 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const double ink[3] = {255.0 - qRed(p), 255.0 - qGreen(p), 255.0 - qBlue(p)};
      const double strength = std::max({ink[0], ink[1], ink[2]});
      // Skipping weak pixels drops blurred edges, where neighbouring colours may mix, and keeps
      // the division below away from zero.
      if (strength < 150) continue;
      size_t best = 0;
      double bestError = 1e9;
      for (size_t c = 0; c < colours.size(); ++c) {
        const double want[3] = {255.0 - colours[c].red(), 255.0 - colours[c].green(),
                                255.0 - colours[c].blue()};
        const double scale = std::max({want[0], want[1], want[2]});
        double error = 0;
        // Dividing by the strongest channel removes the effect of partial coverage. A paler red
        // pixel (255, 100, 100) has ink (0, 155, 155), which scales to (0, 1, 1), exactly the
        // direction of full red. White can't be used as a colour, for its scale would be 0.
        for (int k = 0; k < 3; ++k)
          error += std::abs(ink[k] / strength - want[k] / scale);
        if (error < bestError) bestError = error, best = c;
      }
      sum[best] += x;
      n[best] += 1;
    }
  std::vector<int> index(colours.size());
  for (size_t c = 0; c < colours.size(); ++c) {
    index[c] = int(c);
    // A character without ink has no mean position to sort by.
    EXPECT_GT(n[c], 0) << c;
  }
  std::sort(index.begin(), index.end(), [&](int a, int b) { return sum[a] / n[a] < sum[b] / n[b]; });
  QString result;
  for (int c : index)
    result += chars.at(c);
  return result;
}

}  // namespace

TEST(DrawTextOutput, RightToLeftReadingDrawsInVisualOrder)
{
  // Characters are in logical order and share their index with the colours, which is how InkOrder
  // turns a colour back into a character.
  const QString chars = QStringLiteral("abc\u05D0\u05D1\u05D2123");
  const std::vector<QColor> colours = {QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 0),
                                       QColor(0, 0, 255),   QColor(0, 255, 0),   QColor(255, 0, 0),
                                       QColor(0, 0, 0),     QColor(0, 128, 255), QColor(255, 128, 0)};
  QString source;
  for (int c = 0; c < chars.size(); ++c) {
    // The blanks that separate the three runs leave no ink, so they don't appear in the expected
    // orders.
    if (c == 3 || c == 6) source += QLatin1Char(' ');
    source += QStringLiteral("<font color=\"%1\">%2</font>").arg(colours[size_t(c)].name(), chars.at(c));
  }
  struct Case {
    bool rtl;
    TvlxHAlign align;
    // The order as seen from left to right. Right-to-left reading swaps the three runs, yet the
    // Latin letters and the digits keep their own direction inside them.
    QString order;
  };
  // A Hebrew word reads right to left in a left-to-right paragraph too, as
  // the PDF export writes it.
  const Case cases[] = {
      {false, haLeft, QStringLiteral("abc\u05D2\u05D1\u05D0123")},
      {true, haLeft, QStringLiteral("123\u05D2\u05D1\u05D0abc")},
      {true, haRight, QStringLiteral("123\u05D2\u05D1\u05D0abc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtl);
    Layout l(20, QStringLiteral("Tahoma"));
    l.text.SetOptions(true, true, c.rtl, false, true, true, 0);
    l.Rect(400, 60);
    l.Set(source);
    // InkOrder looks at x alone, so characters on a second line would be mixed in among those of
    // the first.
    ASSERT_EQ(l.text.Lines().Count(), 1);
    EXPECT_EQ(InkOrder(Draw(l, 400, 60, c.align, vaTop), chars, colours), c.order);
  }
}
