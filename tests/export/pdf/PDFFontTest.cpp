/*
 * Checks how text becomes glyph ids and embedded font subsets in a PDF document. The tests share
 * one path: the writer's FontFor gives a font, RemapString turns a line into glyph ids and notes
 * them as used, HexGlyphs puts them into the page content, and Finish completes the document in
 * the stream. Some tests then read the saved file with qpdf, pdffonts, pdftotext or fontTools;
 * others compare glyph lists and names directly and may end with Abort, as they need no document.
 * The results depend on the fonts the system finds for names such as Arial and Tahoma.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "FontToolsSupport.h"
#include "export/pdf/vlxPDFFont.h"
#include "export/pdf/vlxPDFWriter.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/graphics/FontResolver.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

namespace {

// One line of text with the font request it is shown in. The rtl flag is no property of the font:
// it goes to RemapString as the base direction, so lines of both directions can share a font.
struct Line {
  QString face;
  bool bold = false, italic = false, rtl = false;
  QString text;
};

// One page with each line shown in its font, one line under the other.
QByteArray writeText(const QList<Line>& lines, const TvlxPDFWriterOptions& options = {})
{
  // The stream is declared before the writer and so outlives it, since the writer holds its
  // address from Start on.
  TMemoryStream stream;
  TvlxPDFWriter writer;
  writer.Start(options, &stream, QString());
  writer.StartPage(595.5, 842.25);
  double y = 800;
  for (const Line& line : lines) {
    // Glyph ids are valid just for the font that gave them, so the font that remaps the line must
    // be the one named in the Tf operator below.
    TvlxPDFFont& font = writer.FontFor(line.face, line.bold, line.italic);
    const QByteArray glyphs = TvlxPDFFont::HexGlyphs(font.RemapString(line.text, line.rtl));
    // Each BT starts with a fresh text position, so Td places the line absolutely: the first at
    // 800, the next at 780.
    writer.Content() +=
        "BT\r\n" + font.Name + " 12.00 Tf\r\n50.00 " + vlxPDFReal(y) + " Td\r\n" + glyphs + " Tj\r\nET\r\n";
    y -= 20;
  }
  writer.FinishPage();
  writer.Finish();
  // The bytes are complete only after Finish.
  return stream.Bytes();
}

// The default name is the same for each call, so a second document saved in the same folder needs
// a name of its own or it replaces the first.
QString save(const QTemporaryDir& dir, const QByteArray& pdf, const QString& name = "fonts.pdf")
{
  const QString path = dir.filePath(name);
  SaveFileAtomic(path, pdf);
  return path;
}

// The extra options, such as a password, go before the file name. A failed run is reported by
// EXPECT because ASSERT cannot be used in a function that returns a value. Trimming also removes
// the form feed that pdftotext writes after a page.
QStringList extractedLines(const QString& path, const QStringList& extra = {})
{
  const auto text = runTool("pdftotext", extra + QStringList{path, "-"});
  EXPECT_EQ(text.exitCode, 0) << text.err.constData();
  QStringList lines;
  // pdftotext wraps right-to-left text in embedding marks; the text
  // between them is in logical order.
  static const QRegularExpression marks(QStringLiteral("[\u202A-\u202E]"));
  for (QString l : QString::fromUtf8(text.out).split('\n')) {
    l.remove(marks);
    if (!l.trimmed().isEmpty()) lines << l.trimmed();
  }
  return lines;
}

}  // namespace

// The four lines need three fonts: the first two share regular Arial, the third takes its bold and
// the last Tahoma. The Hebrew line is also the one that shows right-to-left text coming back in
// logical order.
TEST(PDFFont, SamplesOfFourScriptsAreEmbeddedAndExtractable)
{
  const QList<Line> lines = {
      {"Arial", false, false, false, QStringLiteral("Hello, World! Grüße")},
      {"Arial", false, false, false, QStringLiteral("Привет, мир")},
      {"Arial", true, false, false, QStringLiteral("Καλημέρα κόσμε")},
      {"Tahoma", false, false, true, QStringLiteral("שלום עולם")},
  };
  QTemporaryDir dir;
  const QString path = save(dir, writeText(lines));
  const auto check = runTool("qpdf", {"--check", path});
  EXPECT_EQ(check.exitCode, 0) << check.out.constData() << check.err.constData();

  const auto fonts = runTool("pdffonts", {path});
  ASSERT_EQ(fonts.exitCode, 0) << fonts.err.constData();
  const QList<QByteArray> rows = fonts.out.split('\n');
  int found = 0;
  QSet<QByteArray> tags;
  // The first two lines of pdffonts are the column titles and a rule.
  for (const QByteArray& row : rows.mid(2)) {
    if (row.trimmed().isEmpty()) continue;
    ++found;
    EXPECT_TRUE(row.contains("CID TrueType")) << row.constData();
    EXPECT_TRUE(row.contains("Identity-H")) << row.constData();
    // emb sub uni: embedded subsets (their names carry a tag) with a
    // Unicode map.
    EXPECT_TRUE(QRegularExpression(" yes +yes +yes ").match(QString::fromLatin1(row)).hasMatch())
        << row.constData();
    // Seven characters are the tag of a subset: six capital letters and the plus sign.
    tags.insert(row.left(7));
  }
  EXPECT_EQ(tags.size(), found);  // each subset has a tag of its own
  EXPECT_EQ(found, 3) << fonts.out.constData();
  EXPECT_TRUE(fonts.out.contains("Arial,Bold")) << fonts.out.constData();
  // The blank after the name shows that no style suffix follows, unlike "Arial,Bold".
  EXPECT_TRUE(fonts.out.contains("Tahoma ")) << fonts.out.constData();

  const QStringList text = extractedLines(path);
  ASSERT_EQ(text.size(), 4) << text.join('|').toStdString();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(text[i], lines[i].text) << i;
}

// The two lines share one font and repeat their letters, so the map must gather the glyphs of both
// lines without listing one twice.
TEST(PDFFont, ToUnicodeNamesEachGlyphOnceAndSubsetKeepsGlyphIds)
{
  QTemporaryDir dir;
  TvlxPDFWriterOptions options;
  // The map is searched as plain text below, which compressed streams would hide.
  options.Compressed = false;
  const QByteArray pdf = writeText(
      {{"Arial", false, false, false, "abcabc aaa"}, {"Arial", false, false, false, "cab"}}, options);
  const qsizetype begin = pdf.indexOf(" beginbfchar\r\n");
  const qsizetype end = pdf.indexOf("endbfchar");
  ASSERT_GT(begin, 0);
  // 14 is the length of " beginbfchar\r\n": a blank, eleven letters and the line break. What
  // remains is one line for each entry.
  const QList<QByteArray> entries = pdf.mid(begin + 14, end - begin - 14).trimmed().split('\n');
  EXPECT_EQ(entries.size(), 4);  // a, b, c and the blank
  QSet<QByteArray> keys;
  // The first six characters are the glyph code in its brackets, four hex digits and "<" and ">";
  // equal keys would merge in the set and make it smaller than the list.
  for (const QByteArray& e : entries)
    keys.insert(e.left(6));
  EXPECT_EQ(keys.size(), entries.size());
  // The code space of the map spans all two-byte codes, matching the two-byte glyph ids in the
  // page content.
  EXPECT_TRUE(pdf.contains("<0000> <FFFF>"));
  EXPECT_FALSE(pdf.contains("/Ordering (Identity)\r\n/Supplement"));

  const QString path = save(dir, pdf);
  const auto text = extractedLines(path);
  ASSERT_EQ(text.size(), 2);
  EXPECT_EQ(text[0], "abcabc aaa");
  EXPECT_EQ(text[1], "cab");
}

// Shaped lines are kept for reuse in two bounded generations: a line
// shaped again after many others gives the same glyphs, in either direction.
TEST(PDFFont, ShapedLinesStayTheSameWhileTheKeptOnesTurnOver)
{
  TMemoryStream stream;
  TvlxPDFWriter writer;
  writer.Start({}, &stream, QString());
  TvlxPDFFont& font = writer.FontFor("Arial", false, false);
  const QStringList samples = {QStringLiteral("Kunde M\u00fcller 17"),
                               QStringLiteral("\u05e9\u05dc\u05d5\u05dd 5")};
  QList<QList<std::uint16_t>> first;
  // The first character chooses the direction: "K" lies below 0x500 and is laid out left to right,
  // the Hebrew letter U+05E9 lies above it and goes right to left.
  for (const QString& sample : samples)
    first << font.RemapString(sample, sample.at(0).unicode() > 0x500);
  // Each pass shapes a new line, as the number differs and the non-ASCII letter keeps it off the
  // direct ASCII mapping. The samples are asked for again at 0, 3000 and 6000 and once more after
  // the loop, so both recently used and long unused lines are compared with the first result.
  for (int i = 0; i < 9000; ++i) {
    font.RemapString(QStringLiteral("Zeile \u00fc %1").arg(i), i % 2 == 1);
    if (i % 3000 == 0) {
      for (int k = 0; k < samples.size(); ++k)
        EXPECT_EQ(font.RemapString(samples[k], samples[k].at(0).unicode() > 0x500), first[k]) << i;
    }
  }
  for (int k = 0; k < samples.size(); ++k)
    EXPECT_EQ(font.RemapString(samples[k], samples[k].at(0).unicode() > 0x500), first[k]);
  // An ASCII line laid out right to left must also give the same glyphs when it is asked for
  // again.
  EXPECT_EQ(font.RemapString(QStringLiteral("Line 17"), true),
            font.RemapString(QStringLiteral("Line 17"), true));
  writer.Finish();
}

// Printable ASCII maps without shaping when the font substitutes nothing;
// the glyphs must be those shaping gives, which a line with one more
// (non-ASCII) character still goes through.
TEST(PDFFont, AsciiLinesGetTheGlyphsShapingGives)
{
  TMemoryStream stream;
  TvlxPDFWriter writer;
  writer.Start({}, &stream, QString());
  QString ascii;
  // 0x20 to 0x7E, 95 characters; 0x7F is a control character and stays out.
  for (char16_t c = 0x20; c < 0x7F; ++c)
    ascii += QChar(c);
  for (const char* face : {"Arial", "Times New Roman", "Courier New", "DejaVu Sans"}) {
    TvlxPDFFont& font = writer.FontFor(QString::fromLatin1(face), false, false);
    const QList<std::uint16_t> plain = font.RemapString(ascii, false);
    const QList<std::uint16_t> shaped = font.RemapString(ascii + QStringLiteral("\u00e9"), false);
    // One glyph for each character: a ligature would make the list shorter and shift the
    // comparison that follows.
    ASSERT_EQ(plain.size(), ascii.size()) << face;
    // The shaped line has one more character at its end, so its first 95 glyphs are compared.
    EXPECT_EQ(plain, shaped.mid(0, plain.size())) << face;
    // Glyph 0 is the missing-glyph shape; two lists full of zeros would otherwise pass as equal.
    EXPECT_FALSE(plain.contains(0)) << face;
  }
  writer.Finish();
}

TEST(PDFFont, RegistryAndNames)
{
  TMemoryStream stream;
  TvlxPDFWriter writer;
  writer.Start({}, &stream, QString());
  TvlxPDFFont& regular = writer.FontFor("Times New Roman", false, false);
  TvlxPDFFont& bold = writer.FontFor("Times New Roman", true, false);
  // The fourth argument asks for an underlined font, which gets an entry and a name of its own
  // beside the regular one.
  TvlxPDFFont& underlined = writer.FontFor("Times New Roman", false, false, true);
  // The addresses are compared: a repeated request must return the same object, or its glyphs
  // would be spread over two fonts.
  EXPECT_EQ(&writer.FontFor("Times New Roman", false, false), &regular);
  EXPECT_EQ(regular.Name, "/F0");
  EXPECT_EQ(bold.Name, "/F1");
  EXPECT_EQ(underlined.Name, "/F2");
  // Blanks and delimiters may not stand in a PDF name and are written as # with their hex code: a
  // blank is #20, "(" is #28 and "[" is #5B.
  EXPECT_EQ(regular.GetFontName(), "Times#20New#20Roman");
  EXPECT_EQ(bold.GetFontName(), "Times#20New#20Roman,Bold");
  EXPECT_EQ(writer.FontFor("Arial", true, true).GetFontName(), "Arial,BoldItalic");
  EXPECT_EQ(writer.FontFor("Arial", false, true).GetFontName(), "Arial,Italic");
  EXPECT_EQ(writer.FontFor("Ar(i)al [x]", false, false).GetFontName(), "Ar#28i#29al#20#5Bx#5D");
  // The listed faces simulate their styles: one font, no suffix.
  const QString gothic = QStringLiteral("MS UI Gothic");
  TvlxPDFFont& plain = writer.FontFor(gothic, false, false);
  // Bold and italic are left out of the lookup for such a face, so this request finds the font
  // made for the plain one.
  EXPECT_EQ(&writer.FontFor(gothic, true, true), &plain);
  EXPECT_EQ(plain.GetFontName(), "MS#20UI#20Gothic");
  EXPECT_TRUE(vlxPDFIsSimulatedStyleFace(QString::fromUtf16(u"\uFF2D\uFF33 \uFF30\u660E\u671D")));
  writer.Abort();
}

TEST(PDFFont, FontsAreNamedOnEveryLaterPageAndWrittenOnce)
{
  TvlxPDFWriterOptions options;
  options.Compressed = false;
  TMemoryStream stream;
  TvlxPDFWriter writer;
  writer.Start(options, &stream, QString());
  // This page is finished before a font exists, so its font resources stay empty.
  writer.StartPage(200, 200);
  writer.FinishPage();
  writer.StartPage(200, 200);
  TvlxPDFFont& font = writer.FontFor("Arial", false, false);
  // The name /F0 can be written out because Arial is the first font of this document.
  writer.Content() += "BT\r\n/F0 10.00 Tf\r\n10.00 10.00 Td\r\n" +
                      TvlxPDFFont::HexGlyphs(font.RemapString("x", false)) + " Tj\r\nET\r\n";
  writer.FinishPage();
  const int reference = font.Reference;
  writer.StartPage(200, 200);
  writer.FinishPage();
  writer.Finish();
  const QByteArray pdf = stream.Bytes();
  // Page 1 has the empty entry. Pages 2 and 3 both name the font, although page 3 shows no text,
  // and both point to the same object, which is written once.
  EXPECT_EQ(pdf.count("/Font << >>"), 1);
  EXPECT_EQ(pdf.count("/Font << /F0 " + QByteArray::number(reference) + " 0 R >>"), 2);
  EXPECT_EQ(pdf.count("/Subtype /Type0"), 1);
  QTemporaryDir dir;
  const QString path = save(dir, pdf);
  EXPECT_EQ(runTool("qpdf", {"--check", path}).exitCode, 0);
  EXPECT_EQ(extractedLines(path), QStringList{"x"});
}

// The text comes back only if the embedded font's Unicode map is decrypted along with the page
// content. The password is passed as --password= to qpdf and as -upw to the other two tools.
TEST(PDFFont, ProtectedDocumentsKeepTheirText)
{
  TvlxPDFWriterOptions options;
  options.UserPassword = "secret";
  QTemporaryDir dir;
  const QString path =
      save(dir, writeText({{"Arial", false, false, false, QStringLiteral("Geschützt")}}, options));
  const auto check = runTool("qpdf", {"--check", "--password=secret", path});
  EXPECT_EQ(check.exitCode, 0) << check.out.constData() << check.err.constData();
  EXPECT_EQ(extractedLines(path, {"-upw", "secret"}), QStringList{QStringLiteral("Geschützt")});
  const auto fonts = runTool("pdffonts", {"-upw", "secret", path});
  EXPECT_TRUE(fonts.out.contains("CID TrueType")) << fonts.out.constData() << fonts.err.constData();
}

TEST(PDFFont, MixedDirectionsComeOutInLogicalOrder)
{
  const QList<Line> lines = {
      {"Tahoma", false, false, true, QStringLiteral("שלום עולם 2026")},
      {"Tahoma", false, false, true, QStringLiteral("אבג abc דה")},
  };
  TMemoryStream stream;
  TvlxPDFWriter writer;
  writer.Start({}, &stream, QString());
  TvlxPDFFont& font = writer.FontFor("Tahoma", false, false);
  // Right-to-left runs are laid out visually: the last letter comes first.
  const QList<std::uint16_t> hebrew = font.RemapString(QStringLiteral("אב"), true);
  // A single letter has no order to change, so it gives the glyph to look for in the pair.
  const QList<std::uint16_t> alef = font.RemapString(QStringLiteral("א"), false);
  ASSERT_EQ(hebrew.size(), 2);
  EXPECT_EQ(hebrew[1], alef[0]);
  // A left-to-right line keeps its Latin and number runs in place and
  // reverses the Hebrew one.
  const QList<std::uint16_t> mixed = font.RemapString(QStringLiteral("Total אב 42"), false);
  // The expected line is put together from three separately mapped parts: "Total " and " 42" in
  // reading order, with the already reversed Hebrew pair between them.
  const QList<std::uint16_t> expected =
      font.RemapString("Total ", false) + hebrew + font.RemapString(" 42", false);
  EXPECT_EQ(mixed, expected);
  writer.Abort();

  QTemporaryDir dir;
  const QString path = save(dir, writeText(lines));
  const QStringList text = extractedLines(path);
  ASSERT_EQ(text.size(), 2) << text.join('|').toStdString();
  EXPECT_EQ(text[0], lines[0].text);
  // pdftotext places the blanks around an embedded Latin run by its own
  // reckoning; the letters come out in logical order.
  EXPECT_EQ(QString(text[1]).remove(' '), QString(lines[1].text).remove(' '));
}

// The embedded subset is read by fontTools: the used glyphs keep their ids,
// names and advances of the installed file, the others have no outline.
TEST(PDFFont, SubsetKeepsTheGlyphIdsOfTheMeasuredFile)
{
  const QString python = velmora::test::fontToolsPython();
  if (python.isEmpty()) GTEST_SKIP() << "fontTools missing";
  TMemoryStream stream;
  TvlxPDFWriter writer;
  writer.Start({}, &stream, QString());
  TvlxPDFFont& font = writer.FontFor("Arial", false, false);
  // The subset is built from the glyphs mapped so far, so the text has to be mapped before
  // GetFontFile is called.
  font.RemapString(QStringLiteral("Жук fjord"), false);
  QTemporaryDir dir;
  const QString subset = dir.filePath("subset.ttf");
  SaveFileAtomic(subset, font.GetFontFile());
  QStringList used;
  for (std::uint16_t g : font.UsedAlphabet())
    used << QString::number(g);
  // The script gets the installed file, the subset and the used ids, and compares glyphs by id. A
  // composite glyph draws others, so the ids to keep are widened by the components, and by theirs
  // in turn, starting from glyph 0. "ok" holds one result for each used glyph: equal advance,
  // contour count and, for simple outlines, coordinates. "empty_other" turns false when a glyph
  // outside the kept set still has contours.
  const auto json = velmora::test::runFontToolsJson(R"(
import json, sys
from fontTools.ttLib import TTFont
full, sub = TTFont(sys.argv[1]), TTFont(sys.argv[2])
used = [int(g) for g in sys.argv[3].split(',')]
fo, so = full.getGlyphOrder(), sub.getGlyphOrder()
fg, sg = full['glyf'], sub['glyf']
out = {'same_count': len(fo) == len(so), 'ok': [], 'empty_other': True}
keep = {0}
todo = list(used)
while todo:
    g = todo.pop()
    if g in keep: continue
    keep.add(g)
    if fg[fo[g]].isComposite():
        todo += [fo.index(c) for c in fg[fo[g]].getComponentNames(fg)]
for g in used:
    a, b = fg[fo[g]], sg[so[g]]
    out['ok'].append(sub['hmtx'][so[g]][0] == full['hmtx'][fo[g]][0]
                     and a.numberOfContours == b.numberOfContours
                     and (a.numberOfContours <= 0 or list(a.coordinates) == list(b.coordinates)))
for g in range(len(so)):
    if g not in keep and sg[so[g]].numberOfContours != 0:
        out['empty_other'] = False
print(json.dumps(out))
)",
                                                    {font.FileName(), subset, used.join(',')});
  const QJsonObject o = json.object();
  // An equal glyph count means that unused glyphs were emptied rather than removed, so the ids of
  // the others did not move.
  EXPECT_TRUE(o["same_count"].toBool());
  for (const auto v : o["ok"].toArray())
    EXPECT_TRUE(v.toBool()) << json.toJson().constData();
  EXPECT_TRUE(o["empty_other"].toBool());
  writer.Abort();
}

// A font without "OS/2" has no outline metrics: its descriptor takes those
// of the font found for Arial, while its name and glyphs stay its own.
TEST(PDFFont, FontWithoutMetricsTakesArialsMetrics)
{
  if (test::fontToolsPython().isEmpty()) GTEST_SKIP() << "python3-fonttools missing";
  QTemporaryDir dir;
  // value(0) gives an empty entry when the list is empty, so the assertion below reports that
  // instead of an access past the end.
  const QString source = test::installedTestFonts().value(0).FileName;
  ASSERT_FALSE(source.isEmpty());
  const QString fixture = dir.filePath(QStringLiteral("nometrics.ttf"));
  // The fixture is cut down to the letters of the test text, loses its "OS/2" table and gets a new
  // name in the family, full and PostScript name records, so that it can be requested by a name no
  // other font has.
  const auto made = runTool(test::fontToolsPython(), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from fontTools.ttLib import TTFont
from fontTools import subset
f = TTFont(sys.argv[1])
options = subset.Options()
options.notdef_outline = True
sub = subset.Subsetter(options)
sub.populate(text='Metrics fromArial ')
sub.subset(f)
del f['OS/2']
for rec in f['name'].names:
    if rec.nameID in (1, 4, 6, 16):
        rec.string = 'VelmoraNoMetrics'
f.save(sys.argv[2])
)"),
                                                      source, fixture});
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();
  // A null configuration means the current one of the process, so the resolver used by the writer
  // can see the font.
  ASSERT_TRUE(
      FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(fixture.toUtf8().constData())));
  // If another font were chosen for the name, the metrics below could agree without the fallback
  // having run.
  ASSERT_EQ(ResolveFontFace(QStringLiteral("VelmoraNoMetrics"), false, false, true).FileName, fixture);

  TvlxPDFWriterOptions options;
  options.Compressed = false;
  const QString text = QStringLiteral("Metrics from Arial");
  const QByteArray pdf = writeText({{"VelmoraNoMetrics", false, false, false, text}}, options);
  const QByteArray arial = writeText({{"Arial", false, false, false, text}}, options);
  // Returns the whole line that starts with the key, without its line breaks: "\r\n/Ascent
  // 905\r\n" gives "/Ascent 905". A missing key gives an empty array.
  const auto entry = [](const QByteArray& bytes, const QByteArray& key) {
    const qsizetype at = bytes.indexOf("\r\n" + key);
    return at < 0 ? QByteArray() : bytes.mid(at + 2, bytes.indexOf("\r\n", at + 2) - at - 2);
  };
  for (const char* key : {"/FontBBox [", "/Ascent ", "/Descent ", "/CapHeight ", "/AvgWidth ", "/MxWidth "}) {
    // Two missing entries would be equal, so presence is checked first.
    EXPECT_FALSE(entry(pdf, key).isEmpty()) << key;
    EXPECT_EQ(entry(pdf, key), entry(arial, key)) << key;
  }
  EXPECT_TRUE(QRegularExpression("^/FontName /[A-Z]{6}\\+VelmoraNoMetrics$")
                  .match(QString::fromLatin1(entry(pdf, "/FontName ")))
                  .hasMatch())
      << entry(pdf, "/FontName ").constData();

  const QString path = save(dir, pdf);
  const auto check = runTool("qpdf", {"--check", path});
  EXPECT_EQ(check.exitCode, 0) << check.out.constData() << check.err.constData();
  const auto fonts = runTool("pdffonts", {path});
  ASSERT_EQ(fonts.exitCode, 0) << fonts.err.constData();
  const QList<QByteArray> rows = fonts.out.split('\n');
  ASSERT_GE(rows.size(), 3) << fonts.out.constData();
  // The row after the two heading lines, the document's single font.
  const QByteArray row = rows[2];
  EXPECT_TRUE(QRegularExpression("^[A-Z]{6}\\+VelmoraNoMetrics ").match(QString::fromLatin1(row)).hasMatch())
      << row.constData();
  EXPECT_TRUE(row.contains("CID TrueType")) << row.constData();
  EXPECT_TRUE(QRegularExpression(" yes +yes +yes ").match(QString::fromLatin1(row)).hasMatch())
      << row.constData();
  EXPECT_EQ(extractedLines(path), QStringList{text});
}
