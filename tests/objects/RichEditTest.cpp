// The rich-edit control layer: RTF written here read by LibreOffice and
// unrtf with the same text and runs, RTF written by LibreOffice read here,
// OLE groups kept byte for byte and their results shown, the reader's
// bounds, the lines, the stream formats and modes, the attribute objects,
// find and replace.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

#include "RichTestSupport.h"
#include "core/vlxGML.h"
#include "core/vlxPrinter.h"
#include "objects/rich/RxRichEd.h"
#include "objects/rich/RxRichRtf.h"
#include "platform/base/Streams.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// "Plain bold italic both", a second paragraph with Greek and Cyrillic,
// formatted through the attribute objects.
void FillSample(TRxRichEdit* Edit)
{
  Edit->Lines()->SetText(
      QStringLiteral("Plain boldrun italicrun plain\r\nSecond \u03b1\u03b2\u03b3 \u0436\u0443\u043a\r\n"));
  Select(Edit, QStringLiteral("boldrun"));
  Edit->SelAttributes()->SetStyle(TFontStyles{fsBold});
  Select(Edit, QStringLiteral("italicrun"));
  Edit->SelAttributes()->SetStyle(TFontStyles{fsItalic});
}

// The CSS of the class of the span of LibreOffice's XHTML that holds Text.
QString SpanStyle(const QString& Xhtml, const QString& Text)
{
  const QRegularExpressionMatch span =
      QRegularExpression(QStringLiteral("<span class=\"(\\w+)\">") + QRegularExpression::escape(Text))
          .match(Xhtml);
  if (!span.hasMatch()) return QStringLiteral("<no span>");
  const QRegularExpressionMatch css =
      QRegularExpression(QStringLiteral("\\.") + span.captured(1) + QStringLiteral(" \\{([^}]*)\\}"))
          .match(Xhtml);
  return css.hasMatch() ? css.captured(1).remove(u' ') : QString();
}

const QByteArray kObjectGroup =
    "{\\object\\objemb\\objw1440\\objh720{\\*\\objclass Package}{\\*\\objdata "
    "0105000002000000080000005061636b"
    "61676500}{\\result {\\rtlch\\b ResultShown}}}";

}  // namespace

TEST(RichEdit, WrittenRtfReadsInUnrtfWithTextAndRuns)
{
  TEditOwner edit;
  FillSample(edit.Edit);
  QTemporaryDir dir;
  const QString file = WriteFile(dir.path(), QStringLiteral("sample.rtf"), SaveLines(edit.Edit));
  const QString html = Unrtf(file);
  EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<b>\\s*boldrun\\s*</b>"))))
      << html.toStdString();
  EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<i>\\s*italicrun\\s*</i>"))))
      << html.toStdString();
  EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("<b>[^<]*Plain"))));
  // unrtf's text mode has no characters outside its code page; its HTML
  // has them as entities.
  QTextDocument decoded;
  decoded.setHtml(html);
  const QString text = Squeezed(decoded.toPlainText());
  EXPECT_TRUE(text.contains(
      QStringLiteral("Plain boldrun italicrun plain Second \u03b1\u03b2\u03b3 \u0436\u0443\u043a")))
      << text.toStdString();
}

TEST(RichEdit, WrittenRtfOpensInLibreOfficeAndLibreOfficeRtfReadsBack)
{
  TEditOwner edit;
  FillSample(edit.Edit);
  QTemporaryDir dir;
  const QString ours = WriteFile(dir.path(), QStringLiteral("ours.rtf"), SaveLines(edit.Edit));
  // An HTML page LibreOffice turns into its own RTF.
  const QString page = WriteFile(dir.path(), QStringLiteral("theirs.html"),
                                 "<html><body><p>Start <b>strong words</b> and <i>slanted</i> end</p>"
                                 "<p>Next \xce\xb1\xce\xb2 paragraph</p></body></html>");
  const QStringList txt = OfficeConvert({ours}, QStringLiteral("txt"), dir.path());
  const QStringList html = OfficeConvert({ours}, QStringLiteral("html"), dir.path());
  const QStringList rtf =
      OfficeConvert({page}, QStringLiteral("rtf"), dir.path(), QStringLiteral("HTML (StarWriter)"));

  const QString text = QString::fromUtf8(ReadFile(txt[0]));
  EXPECT_EQ(Squeezed(text),
            QStringLiteral("Plain boldrun italicrun plain Second \u03b1\u03b2\u03b3 \u0436\u0443\u043a"));
  const QString xhtml = QString::fromUtf8(ReadFile(html[0]));
  // LibreOffice shows the runs as spans whose style classes are bold and
  // italic, and the text around them in neither.
  EXPECT_TRUE(SpanStyle(xhtml, QStringLiteral("boldrun")).contains(QStringLiteral("font-weight:bold")));
  EXPECT_FALSE(SpanStyle(xhtml, QStringLiteral("boldrun")).contains(QStringLiteral("italic")));
  EXPECT_TRUE(SpanStyle(xhtml, QStringLiteral("italicrun")).contains(QStringLiteral("font-style:italic")));
  EXPECT_FALSE(SpanStyle(xhtml, QStringLiteral("Plain ")).contains(QStringLiteral("bold")));

  TEditOwner back;
  const QByteArray theirs = ReadFile(rtf[0]);
  ASSERT_TRUE(vlxIsRtf(theirs));
  LoadRtf(back.Edit, theirs);
  EXPECT_EQ(back->Lines()->Count(), 2);
  EXPECT_EQ(Squeezed(back->Lines()->Strings(0)), QStringLiteral("Start strong words and slanted end"));
  EXPECT_EQ(Squeezed(back->Lines()->Strings(1)), QStringLiteral("Next \u03b1\u03b2 paragraph"));
  Select(back.Edit, QStringLiteral("strong words"));
  EXPECT_EQ(back->SelAttributes()->Style(), TFontStyles{fsBold});
  Select(back.Edit, QStringLiteral("slanted"));
  EXPECT_EQ(back->SelAttributes()->Style(), TFontStyles{fsItalic});
  Select(back.Edit, QStringLiteral("Start"));
  EXPECT_EQ(back->SelAttributes()->Style(), TFontStyles());
}

TEST(RichEdit, ObjectGroupRoundTripsByteForByteAndShowsItsResult)
{
  TEditOwner edit;
  const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Before " + kObjectGroup + " after\\par}";
  LoadRtf(edit.Edit, rtf);
  const QByteArray saved = SaveLines(edit.Edit);
  EXPECT_TRUE(saved.contains(kObjectGroup)) << saved.toStdString();
  // Read again and written again, the group is still the same bytes.
  TEditOwner again;
  LoadRtf(again.Edit, saved);
  EXPECT_TRUE(SaveLines(again.Edit).contains(kObjectGroup));
  // What shows is the result; the object's data is never text.
  EXPECT_EQ(edit->Text().simplified(), QStringLiteral("Before ResultShown after"));
  EXPECT_FALSE(edit->Text().contains(QStringLiteral("Package")));
  // smNoObjects leaves the group out.
  edit->SetStreamMode(TRichStreamModes{smNoObjects});
  EXPECT_FALSE(SaveLines(edit.Edit).contains("\\object"));
}

TEST(RichEdit, ObjectResultIsDrawn)
{
  TEditOwner edit;
  LoadRtf(edit.Edit, "{\\rtf1\\ansi " + kObjectGroup + "}");
  QImage image(200, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TRxFormatRange range;
    range.Rc = range.RcPage = QRect(0, 0, 200 * 15, 60 * 15);
    edit->FormatRange(range, &painter);
  }
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++dark;
  EXPECT_GT(dark, 20);
}

// Objects whose results hold objects: each result is read once, however
// often the document is laid out or drawn, and results deeper than the
// bound show nothing; the innermost text of a shallow nesting still shows.
TEST(RichEdit, ResultsInsideResultsAreReadOnce)
{
  const auto nested = [](int Depth, const QByteArray& Inner) {
    QByteArray group = Inner;
    for (int i = 0; i < Depth; ++i)
      group = "{\\object{\\*\\objdata 00}{\\result " + group + "}}";
    return "{\\rtf1\\ansi " + group + "}";
  };
  const auto draw = [](TRxCustomRichEdit& Edit) {
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TRxFormatRange range;
    range.Rc = range.RcPage = QRect(0, 0, 400 * 15, 100 * 15);
    Edit.FormatRange(range, &painter);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) ++dark;
    return dark;
  };
  TEditOwner shallow;
  LoadRtf(shallow.Edit, nested(3, "\\fs40 WWWW"));
  EXPECT_GT(draw(*shallow.Edit), 20);
  // Forty levels of three groups each: read, laid out, drawn and their
  // plain text taken, which took time growing by a factor per level.
  TEditOwner deep;
  LoadRtf(deep.Edit, nested(40, "x"));
  for (int i = 0; i < 3; ++i)
    draw(*deep.Edit);
  EXPECT_EQ(vlxRichPlainText(*deep.Edit->Document()).size(), 1);
}

// A word far longer than a line is laid out in time linear in its length
// (with invisible break opportunities): it draws as the document does, and
// its lines break where Qt breaks them, give or take the one character a
// glyph's overhang at a line's end may move.
TEST(RichEdit, ALongWordBreaksAndDrawsAsTheDocumentLaysItOut)
{
  TEditOwner edit;
  QByteArray word;
  for (int i = 0; i < 4000; ++i)
    word += char('a' + i % 26);
  LoadRtf(edit.Edit, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello there {\\b " + word.left(1500) +
                         "}" + word.mid(1500) + " and the end.\\par Next paragraph.}");
  const auto render = [&](int Width, int Height, TRxFormatRange& Range, int& Next) {
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Range.Rc = Range.RcPage;
    Next = edit->FormatRange(Range, &painter);
    return image;
  };
  // The document laid out by Qt itself.
  const auto reference = [&](int Width) {
    std::unique_ptr<QTextDocument> doc(edit->Document()->clone());
    doc->setTextWidth(Width);
    doc->documentLayout()->documentSize();
    return doc;
  };

  // One line wide enough for the whole word: the same pixels.
  constexpr int Wide = 30000;
  TRxFormatRange line;
  line.RcPage = QRect(0, 0, Wide * 15, 30 * 15);
  int next = 0;
  const QImage ours = render(Wide, 30, line, next);
  EXPECT_GT(next, 4000);
  QImage theirs(Wide, 30, QImage::Format_RGB32);
  theirs.fill(Qt::white);
  {
    std::unique_ptr<QTextDocument> doc = reference(Wide);
    QPainter painter(&theirs);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, 0.01, Wide, line.Rc.height() / 15.0 - 0.02);
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.setClipRect(context.clip);
    doc->documentLayout()->draw(&painter, context);
  }
  EXPECT_TRUE(ours == theirs);

  // Narrow pages: where Qt's lines start.
  constexpr int Width = 300, Height = 120;
  std::unique_ptr<QTextDocument> narrow = reference(Width);
  QList<int> starts;
  for (QTextBlock b = narrow->begin(); b.isValid(); b = b.next())
    for (int i = 0; i < b.layout()->lineCount(); ++i)
      starts << b.position() + b.layout()->lineAt(i).textStart();
  ASSERT_GT(starts.size(), 80);
  TRxFormatRange range;
  range.RcPage = QRect(0, 0, Width * 15, Height * 15);
  int pages = 0, lines = 0;
  while (range.CpMin < edit->GetTextLen()) {
    render(Width, Height, range, next);
    ASSERT_GT(next, range.CpMin);
    ASSERT_LE(range.Rc.height(), range.RcPage.height());
    if (next < edit->GetTextLen()) {
      EXPECT_TRUE(starts.contains(next) || starts.contains(next - 1) || starts.contains(next + 1)) << next;
    }
    lines +=
        int(std::count_if(starts.begin(), starts.end(), [&](int s) { return s >= range.CpMin && s < next; }));
    range.CpMin = next;
    ++pages;
  }
  EXPECT_GE(lines, starts.size() - 1);
  EXPECT_GT(pages, 8);
}

// Hidden text takes no room and is not drawn: a document with hidden runs
// (short ones, and one inside a word longer than a line) lays out and
// draws page for page as the same document without them, and its pages
// together cover every character.
TEST(RichEdit, HiddenTextIsLaidOutAsNothing)
{
  QByteArray word;
  for (int i = 0; i < 1500; ++i)
    word += char('a' + i % 26);
  const QByteArray head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Shown ";
  const QByteArray shownOnly = head + "text " + word + " and the end.\\par Next one.}";
  const QByteArray withHidden = head + "{\\v HIDDEN WORDS }text " + word.left(700) + "{\\v " +
                                QByteArray(900, 'H') + "}" + word.mid(700) +
                                " and{\\v  more} the end.\\par " + "Next one.{\\v  at the end}}";
  TEditOwner shown, hidden;
  LoadRtf(shown.Edit, shownOnly);
  LoadRtf(hidden.Edit, withHidden);
  ASSERT_EQ(vlxRichPlainText(*shown->Document()), vlxRichPlainText(*hidden->Document()));
  ASSERT_GT(hidden->GetTextLen(), shown->GetTextLen() + 900);
  const auto pages = [](TRxRichEdit* Edit, QList<QImage>& Images) {
    TRxFormatRange range;
    range.RcPage = QRect(0, 0, 300 * 15, 60 * 15);
    QList<int> ends;
    while (range.CpMin < Edit->GetTextLen()) {
      QImage image(300, 60, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      range.Rc = range.RcPage;
      const int next = Edit->FormatRange(range, &painter);
      if (next <= range.CpMin) break;
      Images << image;
      ends << next;
      range.CpMin = next;
    }
    return ends;
  };
  QList<QImage> shownPages, hiddenPages;
  const QList<int> shownEnds = pages(shown.Edit, shownPages);
  const QList<int> hiddenEnds = pages(hidden.Edit, hiddenPages);
  ASSERT_GT(shownPages.size(), 3);
  ASSERT_EQ(hiddenPages.size(), shownPages.size());
  for (int i = 0; i < shownPages.size(); ++i)
    EXPECT_TRUE(hiddenPages[i] == shownPages[i]) << "page " << i;
  EXPECT_EQ(shownEnds.last(), shown->GetTextLen());
  EXPECT_EQ(hiddenEnds.last(), hidden->GetTextLen());
}

TEST(RichEdit, ReaderBoundsNestingAndValues)
{
  QTextDocument doc;
  QTextCursor cursor(&doc);
  // Nesting deeper than the token tree allows is a clean error.
  const QByteArray deep =
      "{\\rtf1 " + QByteArray(vlxGmlMaxDepth + 10, '{') + "x" + QByteArray(vlxGmlMaxDepth + 10, '}') + "}";
  EXPECT_THROW(vlxReadRtf(deep, cursor), Exception);
  // Values far out of range are clamped or ignored.
  QTextDocument wild;
  QTextCursor c(&wild);
  vlxReadRtf(
      "{\\rtf1{\\colortbl;\\red999\\green-5\\blue7;}\\fs2000000000\\cf77\\li-2000000000\\uc2000000 "
      "text\\u-1?\\u65?\\par}",
      c);
  EXPECT_TRUE(wild.toPlainText().startsWith(QStringLiteral("text")));
  QTextCursor first(&wild);
  first.setPosition(1);
  EXPECT_LE(first.charFormat().fontPointSize(), 1638);
  // Not RTF at all.
  EXPECT_THROW(vlxReadRtf("plain words", cursor), ERxRtfError);
}

TEST(RichEdit, LinesAreNotCutAtAFixedBuffer)
{
  TEditOwner edit;
  const QString longLine = QString(20000, u'x') + QStringLiteral("END");
  edit->Lines()->SetText(QStringLiteral("short\r\n") + longLine + QStringLiteral("\r\nlast"));
  ASSERT_EQ(edit->Lines()->Count(), 3);
  EXPECT_EQ(edit->Lines()->Strings(1), longLine);
  edit->Lines()->SetStrings(0, QStringLiteral("first"));
  edit->Lines()->Insert(1, QStringLiteral("inserted"));
  edit->Lines()->Delete(3);
  edit->Lines()->Add(QStringLiteral("added"));
  EXPECT_EQ(edit->Lines()->Text(),
            QStringLiteral("first\r\ninserted\r\n") + longLine + QStringLiteral("\r\nadded\r\n"));
}

TEST(RichEdit, PlainTextLoadsUnderDefaultFormatAndUnicodeStays)
{
  TEditOwner edit;
  TMemoryStream stream;
  stream.WriteBytes(QStringLiteral("\u0416\u0443\u043a and \u00e9t\u00e9\r\nline two").toUtf8());
  stream.SetPosition(0);
  edit->Lines()->LoadFromStream(stream);
  ASSERT_EQ(edit->Lines()->Count(), 2);
  EXPECT_EQ(edit->Lines()->Strings(0), QStringLiteral("\u0416\u0443\u043a and \u00e9t\u00e9"));
  // Written as RTF and read again, the characters are the same.
  TEditOwner again;
  LoadRtf(again.Edit, SaveLines(edit.Edit));
  EXPECT_EQ(again->Lines()->Strings(0), QStringLiteral("\u0416\u0443\u043a and \u00e9t\u00e9"));
  // Plain text out.
  again->SetStreamFormat(sfPlainText);
  EXPECT_EQ(QString::fromUtf8(SaveLines(again.Edit)),
            QStringLiteral("\u0416\u0443\u043a and \u00e9t\u00e9\r\nline two"));
}

TEST(RichEdit, SelectionModeSavesAndReplacesOnlyTheSelection)
{
  TEditOwner edit;
  FillSample(edit.Edit);
  Select(edit.Edit, QStringLiteral("boldrun italicrun"));
  edit->SetStreamMode(TRichStreamModes{smSelection});
  const QByteArray part = SaveLines(edit.Edit);
  TEditOwner other;
  other->Lines()->SetText(QStringLiteral("left MIDDLE right"));
  Select(other.Edit, QStringLiteral("MIDDLE"));
  other->SetStreamMode(TRichStreamModes{smSelection});
  LoadRtf(other.Edit, part);
  other->SetStreamMode(TRichStreamModes());
  EXPECT_EQ(other->Lines()->Strings(0), QStringLiteral("left boldrun italicrun right"));
  Select(other.Edit, QStringLiteral("boldrun"));
  EXPECT_TRUE(other->SelAttributes()->Style().Contains(fsBold));
}

TEST(RichEdit, ParagraphIndentsAndNumbering)
{
  TEditOwner edit;
  edit->Lines()->SetText(QStringLiteral("one paragraph\r\n"));
  TRxParaAttributes* para = edit->Paragraph();
  para->SetFirstIndent(20);
  para->SetLeftIndent(4);
  EXPECT_EQ(para->FirstIndent(), 20);
  EXPECT_EQ(para->LeftIndent(), 4);
  para->SetNumbering(nsBullet);
  EXPECT_EQ(para->Numbering(), nsBullet);
  EXPECT_EQ(para->LeftIndent(), 10);
  para->SetNumbering(nsNone);
  EXPECT_EQ(para->Numbering(), nsNone);
  EXPECT_EQ(para->LeftIndent(), 0);
  para->SetAlignment(paCenter);
  EXPECT_EQ(para->Alignment(), paCenter);
  // The indents and the alignment survive RTF.
  para->SetFirstIndent(30);
  TEditOwner again;
  LoadRtf(again.Edit, SaveLines(edit.Edit));
  EXPECT_EQ(again->Paragraph()->FirstIndent(), 30);
  EXPECT_EQ(again->Paragraph()->Alignment(), paCenter);
}

TEST(RichEdit, FindAndReplace)
{
  TEditOwner edit;
  edit->Lines()->SetText(QStringLiteral("cat Cat dog cat\r\ncatalog cat\r\n"));
  struct TCase {
    TRichSearchTypes Options;
    int Expected;
  };
  for (const TCase& c : {TCase{TRichSearchTypes(), 0}, TCase{TRichSearchTypes{stMatchCase}, 0},
                         TCase{TRichSearchTypes{stBackward}, 4}}) {
    const int found =
        edit->FindText(QStringLiteral("Cat"), c.Options.Contains(stBackward) ? 10 : 0, 10, c.Options);
    EXPECT_EQ(found, c.Options.Contains(stMatchCase) ? 4 : c.Expected);
  }
  int changes = 0, notFound = 0;
  struct TCounter : TObject {
    int* Changes;
    int* NotFound;
    void Change(TObject*) { ++*Changes; }
    void Missing(TObject*, const QString&) { ++*NotFound; }
  } counter;
  counter.Changes = &changes;
  counter.NotFound = &notFound;
  edit->SetOnChange(TNotifyEvent(&counter, &TCounter::Change));
  edit->SetOnTextNotFound(TRichEditFindErrorEvent(&counter, &TCounter::Missing));
  EXPECT_EQ(edit->ReplaceAll(QStringLiteral("cat"), QStringLiteral("bird"), TRichSearchTypes{stWholeWord}),
            4);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(edit->Lines()->Text(), QStringLiteral("bird bird dog bird\r\ncatalog bird\r\n"));
  EXPECT_EQ(edit->ReplaceAll(QStringLiteral("zebra"), QStringLiteral("x"), TRichSearchTypes()), 0);
  EXPECT_EQ(notFound, 1);
  edit->SetSelection(0, 0, false);
  EXPECT_TRUE(edit->FindNextMatch(QStringLiteral("dog"), TRichSearchTypes()));
  EXPECT_EQ(edit->SelStart(), 10);
  EXPECT_FALSE(edit->FindNextMatch(QStringLiteral("dog"), TRichSearchTypes()));
  EXPECT_EQ(notFound, 2);
}

TEST(RichEdit, PlainTextSwitchDropsFormatting)
{
  TEditOwner edit;
  FillSample(edit.Edit);
  edit->SetPlainText(true);
  Select(edit.Edit, QStringLiteral("boldrun"));
  EXPECT_EQ(edit->SelAttributes()->Style(), TFontStyles());
  EXPECT_EQ(edit->Lines()->Count(), 2);
}

// Printing to a file through the test print server: every page of the
// text reaches the document, in order.
TEST(RichEdit, PrintRendersEveryPage)
{
  if (qEnvironmentVariableIsEmpty("CUPS_SERVER") || qEnvironmentVariableIsEmpty("VELMORA_TEST_IPP_SPOOL"))
    GTEST_SKIP() << "no test CUPS server (scripts/test.sh starts one)";
  TvlxCustomPrinter* printer = vlxGlobalPrinters().Printer();
  ASSERT_NE(printer, nullptr);
  TEditOwner edit;
  QStringList lines;
  for (int i = 1; i <= 150; ++i)
    lines << QStringLiteral("Printed line %1").arg(i, 3, 10, QLatin1Char('0'));
  edit->Lines()->SetText(lines.join(QStringLiteral("\r\n")));
  QTemporaryDir dir;
  const QString target = dir.filePath(QStringLiteral("printed.pdf"));
  printer->SetFileName(target);
  edit->Print(QStringLiteral("Rich edit print"));
  printer->SetFileName(QString());
  const ToolResult info = runTool(QStringLiteral("pdfinfo"), {target});
  const QRegularExpressionMatch pages =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.out));
  ASSERT_TRUE(pages.hasMatch()) << info.err.toStdString();
  EXPECT_GE(pages.captured(1).toInt(), 2);
  const QString printed = Squeezed(PdfText(target));
  QString missing;
  for (const QString& line : lines)
    if (!printed.contains(line)) missing += line + u';';
  EXPECT_TRUE(printed.contains(Squeezed(lines.join(u' ')))) << "missing: " << missing.toStdString();
}
