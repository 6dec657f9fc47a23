// Paragraph numbering, line spacing and headings, and the run attributes
// beyond the font (character set, disabled, revision author) of the
// rich-edit control: set through the attribute objects, read back, kept
// through the control's RTF, and read by LibreOffice and unrtf from it; RTF
// lists written by LibreOffice read back as numbering.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <functional>

#include "RichTestSupport.h"
#include "objects/rich/RxRichEd.h"
#include "objects/rich/RxRichRtf.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// One attribute: what sets it on the selection and what reads it.
struct TParaCase {
  // Goes into the trace of a failure, so that one case can be told from the others of the loop.
  const char* Name;
  // Runs with "middle" selected, so it goes through the attribute objects of the selection and
  // needs no positions.
  std::function<void(TRxRichEdit*)> Set;
  // Gives a text whatever the attribute's type is, so that one comparison serves them all. It runs
  // on three controls: the edited one, the one loaded from its RTF and an untouched one.
  std::function<QString(TRxRichEdit*)> Read;
  QString Expected;
};

// Takes enum values and booleans too, which turn into int on the way in: Disabled() being true
// reads as "1".
QString Num(int Value)
{
  return QString::number(Value);
}

// The expected texts hold the numeric values of the enums. "3/0" is nsLoCaseLetter as 3 and
// nsParenthesis as 0, "4/2" is nsUpCaseLetter and nsEnclosed. Reordering either enum makes these
// texts wrong even when setting and reading still agree.
std::vector<TParaCase> ParaCases()
{
  auto numbering = [](TRxNumbering Kind, TRxNumberingStyle Style) {
    // Captures by value: the kind and the style are parameters of the outer lambda, which has
    // returned long before the setter runs, so references to them would dangle.
    return [=](TRxRichEdit* E) {
      E->Paragraph()->SetNumbering(Kind);
      E->Paragraph()->SetNumberingStyle(Style);
    };
  };
  auto readNumbering = [](TRxRichEdit* E) {
    return Num(E->Paragraph()->Numbering()) + u'/' + Num(E->Paragraph()->NumberingStyle());
  };
  // The value goes with the rule. Under lsSpecified and lsSpecifiedOrMore it is in points, under
  // lsMultiple it counts lines, and the two cases with a fixed factor pass 0 and expect 0 back.
  auto spacing = [](TLineSpacingRule Rule, int Value) {
    return [=](TRxRichEdit* E) {
      E->Paragraph()->SetLineSpacingRule(Rule);
      E->Paragraph()->SetLineSpacing(Value);
    };
  };
  auto readSpacing = [](TRxRichEdit* E) {
    return Num(E->Paragraph()->LineSpacingRule()) + u'/' + Num(E->Paragraph()->LineSpacing());
  };
  return {
      {"bullet", numbering(nsBullet, nsPeriod), readNumbering, QStringLiteral("1/1")},
      {"arabic period", numbering(nsArabicNumbers, nsPeriod), readNumbering, QStringLiteral("2/1")},
      {"lower letter parenthesis", numbering(nsLoCaseLetter, nsParenthesis), readNumbering,
       QStringLiteral("3/0")},
      {"upper letter enclosed", numbering(nsUpCaseLetter, nsEnclosed), readNumbering, QStringLiteral("4/2")},
      {"lower roman simple", numbering(nsLoCaseRoman, nsSimple), readNumbering, QStringLiteral("5/3")},
      {"upper roman period", numbering(nsUpCaseRoman, nsPeriod), readNumbering, QStringLiteral("6/1")},
      {"numbering tab",
       [](TRxRichEdit* E) {
         E->Paragraph()->SetNumbering(nsArabicNumbers);
         E->Paragraph()->SetNumberingTab(18);
       },
       [](TRxRichEdit* E) { return Num(E->Paragraph()->NumberingTab()); }, QStringLiteral("18")},
      {"one and a half lines", spacing(lsOneAndHalf, 0), readSpacing, QStringLiteral("1/0")},
      {"double", spacing(lsDouble, 0), readSpacing, QStringLiteral("2/0")},
      {"at least 18 points", spacing(lsSpecifiedOrMore, 18), readSpacing, QStringLiteral("3/18")},
      {"exactly 9 points", spacing(lsSpecified, 9), readSpacing, QStringLiteral("4/9")},
      {"three lines", spacing(lsMultiple, 3), readSpacing, QStringLiteral("5/3")},
      {"heading 2", [](TRxRichEdit* E) { E->Paragraph()->SetHeadingStyle(2); },
       [](TRxRichEdit* E) { return Num(E->Paragraph()->HeadingStyle()); }, QStringLiteral("2")},
      {"charset", [](TRxRichEdit* E) { E->SelAttributes()->SetCharset(204); },
       [](TRxRichEdit* E) { return Num(E->SelAttributes()->Charset()); }, QStringLiteral("204")},
      {"disabled", [](TRxRichEdit* E) { E->SelAttributes()->SetDisabled(true); },
       [](TRxRichEdit* E) { return Num(E->SelAttributes()->Disabled()); }, QStringLiteral("1")},
      {"revision author", [](TRxRichEdit* E) { E->SelAttributes()->SetRevAuthorIndex(3); },
       [](TRxRichEdit* E) { return Num(E->SelAttributes()->RevAuthorIndex()); }, QStringLiteral("3")},
  };
}

// "before", "middle" and "after" paragraphs, "middle" selected.
void FillThree(TRxRichEdit* Edit)
{
  // Leaves the selection on the middle paragraph, which the setters and the first Assign of the
  // tests rely on. The neighbours are there to show whether a change spreads.
  Edit->Lines()->SetText(QStringLiteral("before\r\nmiddle\r\nafter\r\n"));
  Select(Edit, QStringLiteral("middle"));
}

// The element of LibreOffice's XHTML that holds Text, with its opening tag
// and the CSS of its class.
struct TXhtmlElement {
  QString Tag;
  QString Css;
};

TXhtmlElement ElementOf(const QString& Xhtml, const QString& Text)
{
  // Takes the first occurrence, so the words looked for must not appear earlier in the page. A
  // text that is not found gives an empty element, on which the callers' checks fail without a
  // crash.
  const qsizetype at = Xhtml.indexOf(Text);
  if (at < 0) return {};
  // Searches backwards from the text for the nearest opening p, h1 to h9 or li. The blank or
  // bracket after the name keeps longer tag names that begin with the same letter, such as
  // "<pre>", from matching.
  const qsizetype open = Xhtml.lastIndexOf(QRegularExpression(QStringLiteral("<(p|h\\d|li)[ >]")), at);
  if (open < 0) return {};
  const QString tag = Xhtml.mid(open, Xhtml.indexOf(u'>', open) - open + 1);
  // With class="P3" in the tag, the rule looked up next is ".P3 {...}". The blank and the brace
  // belong to the pattern, so P3 does not pick up the rule of P31.
  const QRegularExpressionMatch cls = QRegularExpression(QStringLiteral("class=\"([\\w-]+)\"")).match(tag);
  QString css;
  if (cls.hasMatch()) {
    const QRegularExpressionMatch rule =
        QRegularExpression(QStringLiteral("\\.") + cls.captured(1) + QStringLiteral(" \\{([^}]*)\\}"))
            .match(Xhtml);
    // The blanks go so that callers can look for "line-height:200%" however the style sheet is
    // spaced. CssPoints needs this form too, since its pattern allows no blank after the colon.
    if (rule.hasMatch()) css = rule.captured(1).remove(u' ');
  }
  return {tag, css};
}

// A length of the CSS in points ("30pt", "0.4166in", "1.2cm"); -1 when
// the property is not there.
double CssPoints(const QString& Css, const QString& Property)
{
  // Only lengths in the four units match. A percentage such as "line-height:200%" gives -1, just
  // as a missing property does.
  const QRegularExpressionMatch m =
      QRegularExpression(QRegularExpression::escape(Property) + QStringLiteral(":([0-9.]+)(pt|in|cm|mm)"))
          .match(Css);
  if (!m.hasMatch()) return -1;
  const double value = m.captured(1).toDouble();
  const QString unit = m.captured(2);
  // A point is 1/72 inch, and an inch is 2.54 cm. "0.4166in" gives 0.4166 * 72 = 29.995, which is
  // why the caller compares with a tolerance.
  return unit == u"in"   ? value * 72
         : unit == u"cm" ? value * 72 / 2.54
         : unit == u"mm" ? value * 72 / 25.4
                         : value;
}

}  // namespace

// Takes each case through two controls: set and read in the first, then save its lines as RTF,
// load them into the second and read there. A failure at the first read points to the attribute
// object, one at the second alone to writing or reading the RTF.
TEST(RichParagraph, EachAttributeReadsBackAndKeepsThroughRtf)
{
  for (const TParaCase& c : ParaCases()) {
    SCOPED_TRACE(c.Name);
    // A new control for each case, so that no attribute of the case before is left in the text.
    TEditOwner edit;
    FillThree(edit.Edit);
    c.Set(edit.Edit);
    EXPECT_EQ(c.Read(edit.Edit), c.Expected);
    TEditOwner again;
    LoadRtf(again.Edit, SaveLines(edit.Edit));
    Select(again.Edit, QStringLiteral("middle"));
    EXPECT_EQ(c.Read(again.Edit), c.Expected);
    // The paragraphs around it stay as they were.
    TEditOwner plain;
    // An untouched control supplies the default values, so the table need not state them for each
    // attribute.
    plain->Lines()->SetText(QStringLiteral("x\r\n"));
    Select(again.Edit, QStringLiteral("after"));
    Select(plain.Edit, QStringLiteral("x"));
    // In RTF, formatting carries on to the text that follows until it is reset. A writer that
    // leaves out the reset shows up in the paragraph after the changed one.
    EXPECT_EQ(c.Read(again.Edit), c.Read(plain.Edit));
  }
}

TEST(RichParagraph, NumberedParagraphsFormOneListAndCountOn)
{
  TEditOwner edit;
  edit->Lines()->SetText(QStringLiteral("title\r\nfirst\r\nsecond\r\nthird\r\nend\r\n"));
  // In the raw text a paragraph break is one character, so its indexes serve as selection
  // positions. "first" is at 6 and "third" at 19; adding its 5 letters ends the selection at 24.
  const int from = int(edit->Document()->toRawText().indexOf(u"first"));
  const int to = int(edit->Document()->toRawText().indexOf(u"third")) + 5;
  edit->SetSelection(from, to, false);
  // Set once over three paragraphs. They must come out as one list: a list for each paragraph
  // would count "I)" three times.
  edit->Paragraph()->SetNumbering(nsUpCaseRoman);
  edit->Paragraph()->SetNumberingStyle(nsParenthesis);
  const QByteArray rtf = SaveLines(edit.Edit);
  // Readers without numbering see the numbers as text.
  QTemporaryDir dir;
  const QString text = Unrtf(WriteFile(dir.path(), QStringLiteral("list.rtf"), rtf), "--text");
  // The number and the words are matched with any white space between them, as the width of the
  // gap is up to the reader's rendering.
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("I\\)\\s+first"))));
  EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("III\\)\\s+third")))) << text.toStdString();

  TEditOwner again;
  LoadRtf(again.Edit, rtf);
  Select(again.Edit, QStringLiteral("third"));
  const QTextList* list = again->Cursor().currentList();
  // Stops the test here when the paragraph is in no list, since the next lines use the pointer.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 3);
  // The text of the third item proves three things together: the Roman kind, the parenthesis style
  // and the count going on across the paragraphs.
  EXPECT_EQ(list->itemText(again->Cursor().block()), QStringLiteral("III)"));
  Select(again.Edit, QStringLiteral("end"));
  EXPECT_EQ(again->Paragraph()->Numbering(), nsNone);
}

TEST(RichParagraph, LibreOfficeReadsNumberingSpacingAndHeadings)
{
  TEditOwner edit;
  edit->Lines()->SetText(
      QStringLiteral("Chapter words\r\nbullet one\r\nbullet two\r\nnumber one\r\nnumber two\r\nwide "
                     "lines\r\nexact lines\r\n"));
  Select(edit.Edit, QStringLiteral("Chapter words"));
  edit->Paragraph()->SetHeadingStyle(1);
  // Ends 3 characters into "bullet two". A paragraph attribute holds for a whole paragraph, so
  // touching the second one is enough to make it part of the list.
  edit->SetSelection(int(edit->Document()->toRawText().indexOf(u"bullet one")),
                     int(edit->Document()->toRawText().indexOf(u"bullet two")) + 3, false);
  edit->Paragraph()->SetNumbering(nsBullet);
  edit->SetSelection(int(edit->Document()->toRawText().indexOf(u"number one")),
                     int(edit->Document()->toRawText().indexOf(u"number two")) + 3, false);
  // No style is set here, so the default one applies. The labels "a." and "b." looked for below
  // depend on it being nsPeriod.
  edit->Paragraph()->SetNumbering(nsLoCaseLetter);
  Select(edit.Edit, QStringLiteral("wide lines"));
  edit->Paragraph()->SetLineSpacingRule(lsDouble);
  Select(edit.Edit, QStringLiteral("exact lines"));
  edit->Paragraph()->SetLineSpacingRule(lsSpecified);
  // The rule alone gives no height: lsSpecified takes it from this value, 30 points, which is the
  // number looked for in the CSS below.
  edit->Paragraph()->SetLineSpacing(30);

  QTemporaryDir dir;
  const QString ours = WriteFile(dir.path(), QStringLiteral("ours.rtf"), SaveLines(edit.Edit));
  const QStringList html = OfficeConvert({ours}, QStringLiteral("html"), dir.path());
  // OfficeConvert names one result for each input even when the conversion fails, so the first
  // entry is there. A missing file reads as empty bytes, and the checks below then fail with the
  // empty page.
  const QString xhtml = QString::fromUtf8(ReadFile(html[0]));
  EXPECT_TRUE(ElementOf(xhtml, QStringLiteral("Chapter words")).Tag.startsWith(QStringLiteral("<h1")))
      << xhtml.toStdString();
  EXPECT_TRUE(xhtml.contains(QRegularExpression(QStringLiteral("<ul[^>]*>\\s*<li[^>]*>.*bullet one"),
                                                QRegularExpression::DotMatchesEverythingOption)));
  // The numbers are LibreOffice's own: its labels count in letters.
  EXPECT_TRUE(
      xhtml.contains(QRegularExpression(QStringLiteral("<ol[^>]*>\\s*<li[^>]*>(?:(?!</li>).)*>a\\.</span>"
                                                       "(?:(?!</li>).)*number one"),
                                        QRegularExpression::DotMatchesEverythingOption)))
      << xhtml.toStdString();
  // The repeated group with the look-ahead passes over any character that does not begin "</li>".
  // The match thus stays inside one item, and the label "b." found is that of "number two" and not
  // of another item.
  EXPECT_TRUE(xhtml.contains(QRegularExpression(QStringLiteral(">b\\.</span>(?:(?!</li>).)*number two"),
                                                QRegularExpression::DotMatchesEverythingOption)));
  // The paragraphs after the lists are in none.
  const QString tail = xhtml.mid(xhtml.indexOf(QStringLiteral("number two")));
  // Starts at the first "</ol>" after the last numbered item, so the items of the two real lists
  // are behind it. Any "<li" from there on would mean that the numbering ran on into the spacing
  // paragraphs.
  EXPECT_FALSE(tail.mid(tail.indexOf(QStringLiteral("</ol>"))).contains(QStringLiteral("<li")));
  EXPECT_TRUE(ElementOf(xhtml, QStringLiteral("wide lines")).Css.contains(QStringLiteral("line-height:200%")))
      << ElementOf(xhtml, QStringLiteral("wide lines")).Css.toStdString();
  // An exact height may come back in another unit and rounded, hence the conversion to points and
  // the tolerance of 0.1.
  EXPECT_NEAR(CssPoints(ElementOf(xhtml, QStringLiteral("exact lines")).Css, QStringLiteral("line-height")),
              30, 0.1);
}

TEST(RichParagraph, ListsAndSpacingWrittenByLibreOfficeReadBack)
{
  QTemporaryDir dir;
  const QString page = WriteFile(dir.path(), QStringLiteral("theirs.html"),
                                 "<html><body><h2>Part title</h2><ul><li>dot one</li><li>dot two</li></ul>"
                                 "<ol type=\"I\"><li>roman one</li><li>roman two</li></ol>"
                                 "<p style=\"line-height:150%\">airy text</p><p>close</p></body></html>");
  // The import filter is named so that the page is read as a Writer text document, not by a type
  // guessed from its extension.
  const QStringList rtf =
      OfficeConvert({page}, QStringLiteral("rtf"), dir.path(), QStringLiteral("HTML (StarWriter)"));
  TEditOwner edit;
  const QByteArray theirs = ReadFile(rtf[0]);
  // A failed conversion leaves nothing to read. Stopping here reports that, where the checks below
  // would only report missing words.
  ASSERT_TRUE(vlxIsRtf(theirs));
  LoadRtf(edit.Edit, theirs);
  Select(edit.Edit, QStringLiteral("Part title"));
  EXPECT_EQ(edit->Paragraph()->HeadingStyle(), 2);
  Select(edit.Edit, QStringLiteral("dot two"));
  EXPECT_EQ(edit->Paragraph()->Numbering(), nsBullet);
  // The second item is the one to look at: "II." shows that both items share a list, while "I."
  // would also come from a list of its own.
  Select(edit.Edit, QStringLiteral("roman two"));
  EXPECT_EQ(edit->Paragraph()->Numbering(), nsUpCaseRoman);
  ASSERT_NE(edit->Cursor().currentList(), nullptr);
  EXPECT_EQ(edit->Cursor().currentList()->itemText(edit->Cursor().block()), QStringLiteral("II."));
  Select(edit.Edit, QStringLiteral("airy text"));
  // The 150% of the page has to be recognised as the named rule, not kept as a plain multiple or a
  // height in points.
  EXPECT_EQ(edit->Paragraph()->LineSpacingRule(), lsOneAndHalf);
  EXPECT_EQ(edit->Paragraph()->Numbering(), nsNone);
  // LibreOffice's body text has its own spacing, never that one.
  Select(edit.Edit, QStringLiteral("close"));
  EXPECT_NE(edit->Paragraph()->LineSpacingRule(), lsOneAndHalf);
}

TEST(RichParagraph, TableStyleTellsWhereAParagraphIsInARow)
{
  TEditOwner edit;
  LoadRtf(edit.Edit,
          "{\\rtf1\\ansi outside\\par\\trowd\\cellx1000\\cellx2000\\pard\\intbl cellA1\\par cellA2\\cell"
          "\\pard\\intbl cellB\\cell\\row\\pard after\\par}");
  // The first cell has two paragraphs, to tell the kinds apart. "cellA1" is followed by more text
  // in its cell, so it is tsTableCell; "cellA2" ends a cell that is not the row's last, so it is
  // tsTableCellEnd; "cellB" ends the last cell, and with it the row, so it is tsTableRow.
  const std::pair<const char*, TParaTableStyle> cases[] = {{"outside", tsNone},
                                                           {"cellA1", tsTableCell},
                                                           {"cellA2", tsTableCellEnd},
                                                           {"cellB", tsTableRow},
                                                           {"after", tsNone}};
  for (const auto& [text, style] : cases) {
    Select(edit.Edit, QString::fromLatin1(text));
    EXPECT_EQ(edit->Paragraph()->TableStyle(), style) << text;
  }
}

// Setting TableStyle: paragraphs outside a table become one row (a cell
// each, or one cell for tsTableCell); rows at a table's start or end leave
// it as paragraphs; rows in the middle, and changes between the kinds of a
// table paragraph, leave the table as it is. The result reads back the
// same from our RTF.
TEST(RichParagraph, SettingTableStyleMakesOrLeavesATableRow)
{
  const QByteArray paragraphs = "{\\rtf1\\ansi before\\par one\\par two\\par after\\par}";
  // Builds one table of Count rows with two cells each, between the paragraphs "before" and
  // "after". rows(2) holds a1 and b1 in the first row, a2 and b2 in the second, so a word names
  // its row and its cell.
  const auto rows = [](int Count) {
    QByteArray rtf = "{\\rtf1\\ansi before\\par";
    for (int i = 1; i <= Count; ++i)
      rtf += "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a" + QByteArray::number(i) + "\\cell b" +
             QByteArray::number(i) + "\\cell\\row";
    return rtf + "\\pard after\\par}";
  };
  struct TCase {
    QByteArray Rtf;
    // The selection runs from the start of this word to the end of the next field's word. Both may
    // be the same word, which selects within one paragraph.
    const char* From;
    const char* To;
    TParaTableStyle Value;
    // The expected text: a tab stands between the cells of a row, a line break between rows and
    // between paragraphs, also those inside one cell.
    const char* Plain;
    // Words and the style expected at each. Not all words of the text are listed in every case.
    std::vector<std::pair<const char*, TParaTableStyle>> Styles;
  };
  // With "one" to "two" selected, tsTableRow gives two cells, "one\ttwo", while tsTableCell gives
  // one cell with two paragraphs, so the line break stays. Taking a2 out of rows(2) frees b2 as
  // well, since the whole row goes. In rows(3) the same call changes nothing, because a2 is in the
  // middle row.
  const TCase cases[] = {
      {paragraphs,
       "one",
       "two",
       tsTableRow,
       "before\r\none\ttwo\r\nafter",
       {{"before", tsNone}, {"one", tsTableCellEnd}, {"two", tsTableRow}, {"after", tsNone}}},
      {paragraphs,
       "one",
       "two",
       tsTableCellEnd,
       "before\r\none\ttwo\r\nafter",
       {{"one", tsTableCellEnd}, {"two", tsTableRow}}},
      {paragraphs,
       "one",
       "two",
       tsTableCell,
       "before\r\none\r\ntwo\r\nafter",
       {{"before", tsNone}, {"one", tsTableCell}, {"two", tsTableRow}, {"after", tsNone}}},
      {paragraphs,
       "before",
       "before",
       tsTableRow,
       "before\r\none\r\ntwo\r\nafter",
       {{"before", tsTableRow}, {"one", tsNone}}},
      {rows(2),
       "a2",
       "a2",
       tsNone,
       "before\r\na1\tb1\r\na2\r\nb2\r\nafter",
       {{"a1", tsTableCellEnd}, {"b1", tsTableRow}, {"a2", tsNone}, {"b2", tsNone}, {"after", tsNone}}},
      {rows(2),
       "a1",
       "b1",
       tsNone,
       "before\r\na1\r\nb1\r\na2\tb2\r\nafter",
       {{"before", tsNone}, {"a1", tsNone}, {"b1", tsNone}, {"a2", tsTableCellEnd}, {"b2", tsTableRow}}},
      {rows(1), "a1", "a1", tsNone, "before\r\na1\r\nb1\r\nafter", {{"a1", tsNone}, {"b1", tsNone}}},
      {rows(3),
       "a2",
       "a2",
       tsNone,
       "before\r\na1\tb1\r\na2\tb2\r\na3\tb3\r\nafter",
       {{"a2", tsTableCellEnd}, {"b2", tsTableRow}}},
      {rows(1), "a1", "a1", tsTableRow, "before\r\na1\tb1\r\nafter", {{"a1", tsTableCellEnd}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Rtf.toStdString() + " " + c.From + ".." + c.To);
    TEditOwner edit;
    LoadRtf(edit.Edit, c.Rtf);
    const QString raw = edit->Document()->toRawText();
    const int from = int(raw.indexOf(QLatin1String(c.From)));
    // The length of the word is added to reach its end. In the plain paragraphs "one" is at 7 and
    // "two" at 11, so the selection is 7 to 14.
    const int to = int(raw.indexOf(QLatin1String(c.To))) + int(qstrlen(c.To));
    // A word that is not found gives -1, which must not reach SetSelection as a position.
    ASSERT_GE(from, 0);
    edit->SetSelection(from, to, false);
    edit->Paragraph()->SetTableStyle(c.Value);
    TEditOwner again;
    LoadRtf(again.Edit, SaveLines(edit.Edit));
    // The same expectations hold for the edited control and for the one loaded from its RTF, so a
    // row that looks right but is written wrongly fails in the second round.
    for (TRxRichEdit* e : {edit.Edit, again.Edit}) {
      // Trimmed, so that a line break at the very end of the text makes no difference.
      EXPECT_EQ(vlxRichPlainText(*e->Document()).trimmed(), QString::fromLatin1(c.Plain));
      for (const auto& [word, style] : c.Styles) {
        Select(e, QString::fromLatin1(word));
        EXPECT_EQ(e->Paragraph()->TableStyle(), style) << word;
      }
    }
  }
}

TEST(RichParagraph, ConsistentAttributesOverASelection)
{
  TEditOwner edit;
  edit->Lines()->SetText(QStringLiteral("plain BOLD plain\r\n"));
  Select(edit.Edit, QStringLiteral("BOLD"));
  edit->SelAttributes()->SetStyle(TFontStyles{fsBold});
  // The set tells which attributes have one value over the whole selection, not which are switched
  // on. Here all of "BOLD" is bold, so caBold is in it.
  const TRxConsistentAttributes all = edit->SelAttributes()->ConsistentAttributes();
  EXPECT_TRUE(all.Contains(caBold));
  EXPECT_TRUE(all.Contains(caFace));
  // Positions 0 to 10 cover "plain BOLD", half of it bold. Weight and boldness then differ within
  // the selection and drop out together; italic stays in, being off throughout.
  edit->SetSelection(0, 10, false);
  const TRxConsistentAttributes mixed = edit->SelAttributes()->ConsistentAttributes();
  EXPECT_FALSE(mixed.Contains(caBold));
  EXPECT_FALSE(mixed.Contains(caWeight));
  EXPECT_TRUE(mixed.Contains(caItalic));
  EXPECT_TRUE(mixed.Contains(caSize));
  // The default attributes belong to no selection, and their set is expected to be empty.
  EXPECT_EQ(edit->DefAttributes()->ConsistentAttributes(), TRxConsistentAttributes());
}

TEST(RichParagraph, OldParagraphNumberingReadsAsLists)
{
  // Numbering as older writers give it: a {\*\pn} group per paragraph, the
  // number as {\pntext} for readers without numbering.
  TEditOwner edit;
  // "dot two" has no {\*\pn} group of its own and keeps the one before it, as no \pard comes
  // between. "letter two" repeats the group and must still join the list of "letter one". The
  // \pnlvlcont paragraph is expected to read as one without numbering.
  LoadRtf(edit.Edit,
          "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}"
          "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-200\\li200 "
          "dot one\\par"
          "{\\pntext\\f1\\'b7\\tab}dot two\\par"
          "\\pard{\\pntext\\f0 (a)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pnlcltr"
          "{\\pntxtb (}{\\pntxta )}}\\fi-200\\li200 letter one\\par"
          "{\\pntext\\f0 (b)\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pnlcltr"
          "{\\pntxtb (}{\\pntxta )}}letter two\\par"
          "\\pard{\\*\\pn\\pnlvlcont}continued\\par"
          "\\pard plain\\par}");
  const struct {
    const char* Text;
    TRxNumbering Kind;
    TRxNumberingStyle Style;
    // Null means that the paragraph is in no list. A bullet paragraph is in a list, but its item
    // has no number text.
    const char* Number;
  } cases[] = {{"dot one", nsBullet, nsPeriod, ""},
               {"dot two", nsBullet, nsPeriod, ""},
               {"letter one", nsLoCaseLetter, nsEnclosed, "(a)"},
               {"letter two", nsLoCaseLetter, nsEnclosed, "(b)"},
               {"continued", nsNone, nsPeriod, nullptr},
               {"plain", nsNone, nsPeriod, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Select(edit.Edit, QString::fromLatin1(c.Text));
    EXPECT_EQ(edit->Paragraph()->Numbering(), c.Kind);
    EXPECT_EQ(edit->Paragraph()->NumberingStyle(), c.Style);
    const QTextList* list = edit->Cursor().currentList();
    // Compares being in a list with having an expected number. Past this line a list implies a
    // number that is not null, which the conversion below needs.
    ASSERT_EQ(list != nullptr, c.Number != nullptr);
    if (list) {
      EXPECT_EQ(list->itemText(edit->Cursor().block()), QString::fromLatin1(c.Number));
      // Both kinds come as two paragraphs, so a count of 1 would mean that a new list was begun
      // for the second one.
      EXPECT_EQ(list->count(), 2);
    }
  }
  // The number text is not part of the paragraphs.
  EXPECT_EQ(edit->Lines()->Strings(0), QStringLiteral("dot one"));
  // Lines count from 0, so this is the third paragraph. Its {\pntext} group holds "(a)" and a tab,
  // which would stand before the words if it were read as text.
  EXPECT_EQ(edit->Lines()->Strings(2), QStringLiteral("letter one"));
}

TEST(RichParagraph, AssigningAnotherControlsParagraphCopiesItsNumberingAndSpacing)
{
  // The source has a table and two lists before its paragraph, so its
  // list's object is one the other document does not have.
  TEditOwner source;
  // The paragraph "numbered" has \sl360 with \slmult1: a single line is 240 there, and 360 / 240 =
  // 1.5 is what the test later expects as lsOneAndHalf.
  LoadRtf(source.Edit,
          "{\\rtf1\\ansi\\trowd\\cellx1000\\pard\\intbl cell\\cell\\row"
          "\\pard{\\*\\pn\\pnlvlblt}dot\\par\\pard{\\*\\pn\\pnlvlbody\\pndec{\\pntxta )}}\\sl360\\slmult1 "
          "numbered\\par"
          "\\pard{\\*\\pn\\pnlvlbody\\pnucrm{\\pntxta .}}\\li400\\fi-200 roman\\par}");
  Select(source.Edit, QStringLiteral("roman"));
  // Makes sure that the source was read as meant; without it a failed load would look like a fault
  // of Assign.
  ASSERT_EQ(source->Paragraph()->Numbering(), nsUpCaseRoman);

  TEditOwner target;
  FillThree(target.Edit);
  // Copies between the paragraphs selected in the two controls, from "roman" to "middle".
  target->Paragraph()->Assign(source->Paragraph());
  EXPECT_EQ(target->Paragraph()->Numbering(), nsUpCaseRoman);
  EXPECT_EQ(target->Paragraph()->NumberingStyle(), nsPeriod);
  // Compared with the source and not with fixed numbers, so the check does not depend on the unit
  // the indents are read in.
  EXPECT_EQ(target->Paragraph()->FirstIndent(), source->Paragraph()->FirstIndent());
  EXPECT_EQ(target->Paragraph()->LeftIndent(), source->Paragraph()->LeftIndent());
  ASSERT_NE(target->Cursor().currentList(), nullptr);
  // The number is "I.": the paragraph is the first item of a list in the target's own document.
  EXPECT_EQ(target->Cursor().currentList()->itemText(target->Cursor().block()), QStringLiteral("I."));

  // Moving the source's selection changes what its Paragraph() stands for. The target still has
  // "middle" selected, so the second Assign must replace the Roman numbering there.
  Select(source.Edit, QStringLiteral("numbered"));
  target->Paragraph()->Assign(source->Paragraph());
  EXPECT_EQ(target->Paragraph()->Numbering(), nsArabicNumbers);
  EXPECT_EQ(target->Paragraph()->NumberingStyle(), nsParenthesis);
  EXPECT_EQ(target->Paragraph()->LineSpacingRule(), lsOneAndHalf);

  // A paragraph without numbering takes the numbering away.
  TEditOwner plain;
  plain->Lines()->SetText(QStringLiteral("x\r\n"));
  target->Paragraph()->Assign(plain->Paragraph());
  EXPECT_EQ(target->Paragraph()->Numbering(), nsNone);
  // Checks the document as well as the attribute: the paragraph has to leave its list, not merely
  // report no numbering.
  EXPECT_EQ(target->Cursor().currentList(), nullptr);
  Select(target.Edit, QStringLiteral("before"));
  EXPECT_EQ(target->Paragraph()->Numbering(), nsNone);
}
