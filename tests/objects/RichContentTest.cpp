// Pictures and tables inside the rich-edit control's RTF: PNG and JPEG
// pictures become images of the document at their goal size and scale and
// are written back with the same bytes, which LibreOffice shows at the
// same size (pdfimages lists them); table rows become real tables, which
// LibreOffice reads as tables, and LibreOffice's own tables read back as
// tables. Picture data is taken only as strict hexadecimal of a bounded
// picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include "RichTestSupport.h"
#include "objects/rich/RxRichEd.h"
#include "objects/rich/RxRichRtf.h"
#include "platform/base/Streams.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A 40 × 20 picture: red, a blue square at the left.
QByteArray ContentPicture(const char* Format)
{
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter(&image).fillRect(2, 2, 10, 10, Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, Format);
  return bytes;
}

QByteArray ContentPict(const QByteArray& Kind, const QByteArray& Words, const QByteArray& Data)
{
  return "{\\pict\\" + Kind + "blip" + Words + "\r\n" + Data.toHex() + "}";
}

// The image formats of the document, in order.
QList<QTextImageFormat> ContentImages(const QTextDocument& Doc)
{
  QList<QTextImageFormat> images;
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) images << it.fragment().charFormat().toImageFormat();
  return images;
}

QByteArray ContentRtf(const QTextDocument& Doc)
{
  return vlxWriteRtf(Doc);
}

void ContentRead(QTextDocument& Doc, const QByteArray& Rtf)
{
  QTextCursor cursor(&Doc);
  vlxReadRtf(Rtf, cursor);
}

QTextTable* ContentTable(const QTextDocument& Doc)
{
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next())
    if (QTextTable* t = QTextCursor(b).currentTable()) return t;
  return nullptr;
}

QString CellText(QTextTable* Table, int Row, int Column)
{
  QTextCursor c = Table->cellAt(Row, Column).firstCursorPosition();
  c.setPosition(Table->cellAt(Row, Column).lastPosition(), QTextCursor::KeepAnchor);
  return c.selectedText();
}

const QByteArray kContentTable =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Before\\par\r\n"
    "\\trowd\\trgaph108\\clbrdrt\\brdrs\\cellx1500\\cellx4500\r\n"
    "\\pard\\intbl Name\\cell {\\b Amount}\\cell\\row\r\n"
    "\\trowd\\trgaph108\\cellx1500\\cellx4500\r\n"
    "\\pard\\intbl Apples\\cell 12\\par more\\cell\\row\r\n"
    "\\pard After\\par}";

}  // namespace

TEST(RichContent, PicturesReadAtTheirSizeAndWriteBackTheSameBytes)
{
  struct Case {
    const char* Format;
    QByteArray Kind;
    QByteArray Words;
    double Width, Height;
  } cases[] = {
      {"PNG", "png", "\\picw40\\pich20\\picwgoal1200\\pichgoal600", 80, 40},
      {"JPEG", "jpeg", "\\picw40\\pich20", 40, 20},
      {"PNG", "png", "\\picwgoal1200\\pichgoal600\\picscalex50\\picscaley200", 40, 80},
      {"JPEG", "jpeg", "", 40, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Words.constData());
    const QByteArray bytes = ContentPicture(c.Format);
    QTextDocument doc;
    ContentRead(doc, "{\\rtf1\\ansi Before " + ContentPict(c.Kind, c.Words, bytes) + " after\\par}");
    const QList<QTextImageFormat> images = ContentImages(doc);
    ASSERT_EQ(images.size(), 1);
    EXPECT_DOUBLE_EQ(images[0].width(), c.Width);
    EXPECT_DOUBLE_EQ(images[0].height(), c.Height);
    const QImage shown = doc.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
    EXPECT_EQ(shown.size(), QSize(40, 20));
    EXPECT_EQ(vlxRichPlainText(doc), QStringLiteral("Before  after"));
    // Written back: the same bytes, the shown size as the goal.
    const QByteArray written = ContentRtf(doc);
    EXPECT_TRUE(written.contains("\\" + c.Kind + "blip\\picw40\\pich20\\picwgoal" +
                                 QByteArray::number(qRound(c.Width * 15)) + "\\pichgoal" +
                                 QByteArray::number(qRound(c.Height * 15))));
    EXPECT_TRUE(QByteArray(written).replace("\r\n", "").contains(bytes.toHex()));
    QTextDocument again;
    ContentRead(again, written);
    ASSERT_EQ(ContentImages(again).size(), 1);
    EXPECT_EQ(ContentImages(again)[0].property(RxPictureDataProperty).toByteArray(), bytes);
    EXPECT_DOUBLE_EQ(ContentImages(again)[0].width(), c.Width);
  }
}

TEST(RichContent, PictureDataOnlyAsStrictHexadecimalOfABoundedPicture)
{
  const QByteArray png = ContentPicture("PNG");
  QImage wide(vlxRxRtfMaxPictureSide + 1, 1, QImage::Format_Mono);
  wide.fill(0);
  QByteArray wideBytes;
  QBuffer buffer(&wideBytes);
  buffer.open(QIODevice::WriteOnly);
  wide.save(&buffer, "PNG");
  QByteArray broken = png;
  broken.truncate(png.size() / 2);
  const struct {
    const char* Name;
    QByteArray Group;
  } cases[] = {
      {"odd digit count", "{\\pict\\pngblip " + png.toHex() + "a}"},
      {"not a digit", "{\\pict\\pngblip " + png.toHex().replace(8, 1, "g") + "}"},
      {"escaped byte", "{\\pict\\pngblip " + png.toHex().left(8) + "\\'41" + png.toHex().mid(8) + "}"},
      {"binary data", "{\\pict\\pngblip\\bin4 " + png.left(4) + "}"},
      {"metafile", "{\\pict\\wmetafile8 " + png.toHex() + "}"},
      {"no kind", "{\\pict " + png.toHex() + "}"},
      {"too wide", "{\\pict\\pngblip " + wideBytes.toHex() + "}"},
      {"cut short", "{\\pict\\pngblip " + broken.toHex() + "}"},
      {"wrong kind", "{\\pict\\jpegblip " + png.toHex() + "}"},
  };
  for (const auto& c : cases) {
    QTextDocument doc;
    ContentRead(doc, "{\\rtf1\\ansi left " + c.Group + " right}");
    EXPECT_TRUE(ContentImages(doc).isEmpty()) << c.Name;
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("left  right")) << c.Name;
  }
  // Blanks and line ends between the digits are fine; so is a picture
  // inside {\*\shppict}, with its {\nonshppict} stand-in left out.
  QTextDocument doc;
  QByteArray spaced = png.toHex();
  for (qsizetype i = spaced.size() - 2; i > 0; i -= 16)
    spaced.insert(i, i % 32 == 0 ? "\r\n" : " ");
  ContentRead(doc, "{\\rtf1\\ansi {\\*\\shppict{\\pict{\\*\\picprop\\shplid1}\\pngblip " + spaced +
                       "}}{\\nonshppict{\\pict\\wmetafile8 00}}}");
  EXPECT_EQ(ContentImages(doc).size(), 1);
}

// Our RTF through LibreOffice into a PDF: the pictures are there, with
// their pixels and at their size (pdfimages lists them).
TEST(RichContent, LibreOfficeShowsOurPictures)
{
  QTextDocument doc;
  ContentRead(doc,
              "{\\rtf1\\ansi First " +
                  ContentPict("png", "\\picw40\\pich20\\picwgoal1200\\pichgoal600", ContentPicture("PNG")) +
                  " second " + ContentPict("jpeg", "\\picw40\\pich20", ContentPicture("JPEG")) + "\\par}");
  QTemporaryDir dir;
  const QString ours = WriteFile(dir.path(), QStringLiteral("pictures.rtf"), ContentRtf(doc));
  const QStringList pdf = OfficeConvert({ours}, QStringLiteral("pdf"), dir.path());
  const ToolResult list = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf[0]});
  ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
  // page num type width height color comp bpc enc interp object ID x-ppi y-ppi ...
  QList<QStringList> rows;
  for (const QString& line : QString::fromUtf8(list.out).split(u'\n', Qt::SkipEmptyParts).mid(2))
    rows << line.split(u' ', Qt::SkipEmptyParts);
  ASSERT_EQ(rows.size(), 2) << list.out.toStdString();
  for (const QStringList& row : rows) {
    EXPECT_EQ(row[3], QStringLiteral("40"));
    EXPECT_EQ(row[4], QStringLiteral("20"));
  }
  // 40 pixels shown 80 pixels wide (1200 twips) is 48 per inch; 40 at
  // their own size, 96 per inch.
  EXPECT_EQ(rows[0][12].toInt(), 48);
  EXPECT_EQ(rows[1][12].toInt(), 96);
  // LibreOffice's RTF of the same (pictures in {\*\shppict}) reads back.
  const QStringList odt = OfficeConvert({ours}, QStringLiteral("odt"), dir.path());
  QTemporaryDir back;
  const QStringList theirs = OfficeConvert({odt[0]}, QStringLiteral("rtf"), back.path());
  QTextDocument again;
  ContentRead(again, ReadFile(theirs[0]));
  const QList<QTextImageFormat> images = ContentImages(again);
  ASSERT_EQ(images.size(), 2);
  EXPECT_NEAR(images[0].width(), 80, 1);
  EXPECT_NEAR(images[1].width(), 40, 1);
  EXPECT_EQ(Squeezed(vlxRichPlainText(again)), QStringLiteral("First second"));
}

TEST(RichContent, TableRowsReadAsATableAndWriteBack)
{
  QTextDocument doc;
  ContentRead(doc, kContentTable);
  QTextTable* table = ContentTable(doc);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 2);
  EXPECT_EQ(CellText(table, 0, 0), QStringLiteral("Name"));
  EXPECT_EQ(CellText(table, 0, 1), QStringLiteral("Amount"));
  EXPECT_EQ(CellText(table, 1, 0), QStringLiteral("Apples"));
  EXPECT_EQ(CellText(table, 1, 1), QStringLiteral("12\u2029more"));
  const QList<QTextLength> widths = table->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 2);
  EXPECT_DOUBLE_EQ(widths[0].rawValue(), 100);
  EXPECT_DOUBLE_EQ(widths[1].rawValue(), 200);
  EXPECT_EQ(table->format().border(), 1);
  QTextCursor bold(table->cellAt(0, 1).firstCursorPosition());
  bold.movePosition(QTextCursor::NextCharacter);
  EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(vlxRichPlainText(doc), QStringLiteral("Before\r\nName\tAmount\r\nApples\t12\r\nmore\r\nAfter"));

  // Written and read again: the same table.
  const QByteArray written = ContentRtf(doc);
  EXPECT_TRUE(written.contains("\\cellx1500\\"));
  EXPECT_TRUE(written.contains("\\cellx4500\r\n"));
  QTextDocument again;
  ContentRead(again, written);
  QTextTable* back = ContentTable(again);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->rows(), 2);
  EXPECT_EQ(back->columns(), 2);
  EXPECT_EQ(CellText(back, 1, 1), QStringLiteral("12\u2029more"));
  EXPECT_EQ(vlxRichPlainText(again), vlxRichPlainText(doc));
  EXPECT_EQ(ContentRtf(again), written);
}

TEST(RichContent, RowsBeyondTheColumnsAndRowsWithoutDefinitionsStayBounded)
{
  // More cells than edges, no edges at all, and more than 63 cells.
  QByteArray many = "{\\rtf1\\ansi\\trowd\\intbl ";
  for (int i = 0; i < 70; ++i)
    many += QByteArray::number(i) + "\\cell ";
  many += "\\row}";
  QTextDocument doc;
  ContentRead(doc, many);
  QTextTable* table = ContentTable(doc);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->columns(), 63);
  EXPECT_EQ(CellText(table, 0, 62), QStringLiteral("62\t63\t64\t65\t66\t67\t68\t69"));
  QTextDocument grown;
  ContentRead(grown, "{\\rtf1\\ansi\\trowd\\cellx1000\\intbl a\\cell b\\cell c\\cell\\row\\pard end}");
  ASSERT_NE(ContentTable(grown), nullptr);
  EXPECT_EQ(ContentTable(grown)->columns(), 3);
  EXPECT_TRUE(grown.toPlainText().endsWith(QStringLiteral("end")));
}

// Our table through LibreOffice: its HTML has the table with the cells in
// order; LibreOffice's RTF of an HTML table reads here as a table.
TEST(RichContent, LibreOfficeReadsOurTablesAndWeReadItsTables)
{
  QTextDocument doc;
  ContentRead(doc, kContentTable);
  QTemporaryDir dir;
  const QString ours = WriteFile(dir.path(), QStringLiteral("table.rtf"), ContentRtf(doc));
  const QString page =
      WriteFile(dir.path(), QStringLiteral("theirs.html"),
                "<html><body><p>Top</p><table border=1><tr><td>x1</td><td>y1</td><td>z1</td></tr>"
                "<tr><td>x2</td><td><b>y2</b></td><td>z2</td></tr></table><p>Bottom</p>"
                "</body></html>");
  const QStringList html = OfficeConvert({ours}, QStringLiteral("html"), dir.path());
  const QStringList rtf =
      OfficeConvert({page}, QStringLiteral("rtf"), dir.path(), QStringLiteral("HTML (StarWriter)"));

  const QString xhtml = QString::fromUtf8(ReadFile(html[0]));
  EXPECT_EQ(xhtml.count(QStringLiteral("<table")), 1) << xhtml.toStdString();
  EXPECT_EQ(xhtml.count(QStringLiteral("<tr")), 2);
  QTextDocument shown;
  shown.setHtml(xhtml);
  EXPECT_EQ(Squeezed(shown.toPlainText()), QStringLiteral("Before Name Amount Apples 12 more After"));

  QTextDocument theirs;
  ContentRead(theirs, ReadFile(rtf[0]));
  QTextTable* table = ContentTable(theirs);
  ASSERT_NE(table, nullptr) << ReadFile(rtf[0]).left(3000).toStdString();
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 3);
  EXPECT_EQ(CellText(table, 0, 0), QStringLiteral("x1"));
  EXPECT_EQ(CellText(table, 1, 1), QStringLiteral("y2"));
  EXPECT_EQ(CellText(table, 1, 2), QStringLiteral("z2"));
  const QString plain = vlxRichPlainText(theirs);
  EXPECT_TRUE(plain.startsWith(QStringLiteral("Top"))) << plain.toStdString();
  EXPECT_TRUE(plain.trimmed().endsWith(QStringLiteral("Bottom"))) << plain.toStdString();
}

namespace {

// The hidden characters of the document, runs apart by '|'.
QString HiddenText(const QTextDocument& Doc)
{
  QStringList runs;
  for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().boolProperty(RxHiddenProperty)) runs << it.fragment().text();
  return runs.join(u'|');
}

}  // namespace

// Hidden text (\v) is kept as hidden runs, written back as hidden and read
// again the same; it is never part of the text shown.
TEST(RichContent, HiddenTextSurvivesSaveAndLoadOutOfSight)
{
  struct TCase {
    const char* Rtf;
    const char* Shown;
    const char* Hidden;
  };
  const TCase cases[] = {
      {"{\\rtf1\\ansi shown {\\v secret} after}", "shown  after", "secret"},
      {"{\\rtf1\\ansi a\\v b\\v0 c}", "ac", "b"},
      {"{\\rtf1\\ansi a\\v b\\plain c}", "ac", "b"},
      {"{\\rtf1\\ansi one{\\v x\\par y}two}", "one\r\ntwo", "x|y"},
      {"{\\rtf1\\ansi {\\v\\b\\u8364?uro} end}", " end", "\u20ACuro"},
      {"{\\rtf1\\ansi {\\v all hidden}}", "", "all hidden"},
  };
  for (const TCase& c : cases) {
    QTextDocument doc;
    ContentRead(doc, c.Rtf);
    EXPECT_EQ(vlxRichPlainText(doc), QString::fromUtf8(c.Shown)) << c.Rtf;
    EXPECT_EQ(HiddenText(doc), QString::fromUtf8(c.Hidden)) << c.Rtf;
    const QByteArray written = ContentRtf(doc);
    EXPECT_TRUE(written.contains("\\v")) << written.toStdString();
    QTextDocument again;
    ContentRead(again, written);
    EXPECT_EQ(vlxRichPlainText(again), QString::fromUtf8(c.Shown)) << written.toStdString();
    EXPECT_EQ(HiddenText(again), QString::fromUtf8(c.Hidden)) << written.toStdString();
  }
}

// Other readers take our hidden text as hidden: LibreOffice keeps it in a
// run it does not display, unrtf (which shows every run) still has it.
TEST(RichContent, ReadersKeepOurHiddenTextHidden)
{
  QTextDocument doc;
  ContentRead(doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 shown {\\v secret} after\\par}");
  QTemporaryDir dir;
  const QString file = WriteFile(dir.path(), QStringLiteral("hidden.rtf"), ContentRtf(doc));
  const QString xhtml =
      QString::fromUtf8(ReadFile(OfficeConvert({file}, QStringLiteral("html"), dir.path())[0]));
  const QRegularExpressionMatch span =
      QRegularExpression(QStringLiteral("<span class=\"(\\w+)\">secret</span>")).match(xhtml);
  ASSERT_TRUE(span.hasMatch()) << xhtml.toStdString();
  const QRegularExpressionMatch style =
      QRegularExpression(QStringLiteral("\\.%1 \\{([^}]*)\\}").arg(span.captured(1))).match(xhtml);
  ASSERT_TRUE(style.hasMatch()) << xhtml.toStdString();
  EXPECT_TRUE(style.captured(1).contains(QStringLiteral("display:none"))) << style.captured(1).toStdString();
  EXPECT_EQ(Squeezed(Unrtf(file, "--text").section(QStringLiteral("-----------------"), -1)),
            QStringLiteral("shown secret after"));
}
