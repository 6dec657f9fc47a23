// Page content of memos and pictures, checked with poppler's
// tools on the written files and on the content streams themselves.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxView.h"
#include "export/pdf/vlxExportPDF.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/StringList.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::runTool;

namespace {

// A view whose drawing fails half way.
class TFailingView : public TvlxView {
 public:
  using TvlxView::TvlxView;
  void Draw(TCanvas*, Extended, Extended, Extended, Extended) override
  {
    throw std::runtime_error("ink ran out");
  }
};

// One page with the given views, uncompressed into a memory stream; the
// file is also written to `path` when given.
QByteArray exportPage(const std::vector<TvlxView*>& views, const QString& path = {},
                      const std::function<void(TvlxPDFExport&)>& setup = {})
{
  TMemoryStream stream;
  TvlxPDFExport filter(nullptr);
  filter.SetCompressed(false);
  filter.Stream = &stream;
  if (setup) setup(filter);
  EXPECT_TRUE(filter.Start());
  TvlxReportPage page(nullptr);
  filter.StartPage(&page, 0);
  for (TvlxView* view : views)
    filter.ExportObject(view);
  filter.FinishPage(&page, 0);
  filter.Finish();
  if (!path.isEmpty()) SaveFileAtomic(path, stream.Bytes());
  return stream.Bytes();
}

std::unique_ptr<TvlxMemoView> makeMemo(const QString& text, double left, double top, double width,
                                       double height)
{
  auto memo = std::make_unique<TvlxMemoView>(nullptr);
  memo->SetText(text);
  memo->SetLeft(left);
  memo->SetTop(top);
  memo->SetWidth(width);
  memo->SetHeight(height);
  memo->Font()->SetName(QStringLiteral("Arial"));
  memo->Font()->SetSize(10);
  return memo;
}

QStringList nonEmptyLines(const QByteArray& text)
{
  QStringList out;
  for (const QString& line : QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("[\r\n\f]+"))))
    if (!line.trimmed().isEmpty()) out << line.trimmed();
  return out;
}

}  // namespace

// Wrapped lines come out of pdftotext in order, one text object each.
TEST(PDFContent, MemoLinesAreWrappedAsLaidOut)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("memo.pdf");
  auto memo =
      makeMemo(QStringLiteral("The quick brown fox jumps over the lazy dog and runs far away into the "
                              "woods\r\n\r\nЖёлтый текст Ελληνικά"),
               40, 40, 160, 200);
  const QByteArray pdf = exportPage({memo.get()}, path);
  ASSERT_EQ(runTool("qpdf", {"--check", path}).exitCode, 0);

  QStringList expected;
  for (const QString& line : memo->WrapText(true).split(QStringLiteral("\r\n")))
    if (!line.trimmed().isEmpty()) expected << line.trimmed();
  ASSERT_GE(expected.size(), 3);
  const auto text = runTool("pdftotext", {"-layout", path, "-"});
  ASSERT_EQ(text.exitCode, 0) << text.err.constData();
  EXPECT_EQ(nonEmptyLines(text.out), expected);
  // One text object per non-empty line; the empty line writes nothing.
  EXPECT_EQ(pdf.count("BT\r\n"), expected.size());
  EXPECT_EQ(pdf.count(" Tf\r\n"), 1);
  EXPECT_TRUE(pdf.contains("re\r\nW\r\nn\r\n"));  // clipped to the memo
}

// A memo without text writes its clip, background and frame, but no text.
TEST(PDFContent, EmptyMemoWritesNoTextObject)
{
  auto memo = makeMemo(QString(), 10, 10, 100, 30);
  memo->SetColor(0x00FF00);
  memo->Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftTop, ftRight, ftBottom});
  const QByteArray pdf = exportPage({memo.get()});
  const qsizetype start = pdf.indexOf("q\r\n"), end = pdf.lastIndexOf("Q\r\n");
  ASSERT_GE(start, 0);
  ASSERT_GT(end, start);
  const QByteArray content = pdf.mid(start, end - start);
  EXPECT_TRUE(content.contains("0.00 1.00 0.00 rg\r\n"));  // background
  EXPECT_TRUE(content.contains(" l\r\nS\r\n"));            // frame
  for (const char* op : {"BT", "ET", " Tf", " Tj"})
    EXPECT_FALSE(content.contains(op)) << op;
}

// Rotated text is placed around the memo's centre and still extractable;
// styles: simulated bold for the listed faces, alignments and spacing.
TEST(PDFContent, RotatedAndStyledText)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("rot.pdf");
  auto rotated = makeMemo(QStringLiteral("Sideways"), 300, 100, 40, 200);
  rotated->SetRotation(90);
  auto bold = makeMemo(QStringLiteral("Bold face"), 40, 400, 200, 30);
  bold->Font()->SetName(QStringLiteral("MS UI Gothic"));
  bold->Font()->SetStyle(TFontStyles{fsBold, fsItalic});
  auto right = makeMemo(QStringLiteral("Right"), 40, 500, 200, 30);
  right->SetHAlign(haRight);
  right->SetCharSpacing(2);
  right->Font()->SetStyle(TFontStyles{fsUnderline});
  const QByteArray pdf = exportPage({rotated.get(), bold.get(), right.get()}, path);
  ASSERT_EQ(runTool("qpdf", {"--check", path}).exitCode, 0);

  // 90 degrees: cos 0, sin 1, centred on the memo.
  EXPECT_TRUE(pdf.contains("0.00 1.00 -1.00 0.00 " + vlxPDFReal(320 * 0.75 + 0.75 * 0) + " "));
  const auto text = runTool("pdftotext", {path, "-"});
  EXPECT_TRUE(text.out.contains("Sideways")) << text.out.constData();
  EXPECT_TRUE(text.out.contains("Bold face"));
  EXPECT_TRUE(text.out.contains("Right"));

  EXPECT_EQ(pdf.count("2 Tr "), 1);
  EXPECT_EQ(pdf.count("0 Tr\r\n"), 1);
  EXPECT_TRUE(pdf.contains("1 0 0.3333 1 "));  // simulated italic
  EXPECT_TRUE(pdf.contains("1.50 Tc\r\n"));
  // Font names: no style suffix for the simulated face.
  EXPECT_TRUE(pdf.contains("/BaseFont /MS#20UI#20Gothic\r\n") || pdf.contains("/MS#20UI#20Gothic"));
  EXPECT_FALSE(pdf.contains("MS#20UI#20Gothic,Bold"));
}

// A picture drawn three times on one page is one image object used three
// times; the next page writes it again.
TEST(PDFContent, RepeatedPictureIsStoredOncePerPage)
{
  if (!velmora::test::haveTool("pdfimages")) GTEST_SKIP();
  QTemporaryDir dir;
  const QString path = dir.filePath("pics.pdf");
  QImage red(24, 16, QImage::Format_RGB32);
  red.fill(Qt::red);
  TBitmap bitmap;
  bitmap.SetImage(red);
  std::vector<std::unique_ptr<TvlxPictureView>> pictures;
  for (int i = 0; i < 3; ++i) {
    auto picture = std::make_unique<TvlxPictureView>(nullptr);
    picture->Picture()->Assign(&bitmap);
    picture->SetLeft(40 + i * 100);
    picture->SetTop(40);
    picture->SetWidth(48);
    picture->SetHeight(32);
    picture->Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftTop, ftRight, ftBottom});
    picture->Frame()->SetWidth(2);
    pictures.push_back(std::move(picture));
  }
  TMemoryStream stream;
  TvlxPDFExport filter(nullptr);
  filter.SetCompressed(false);
  filter.Stream = &stream;
  ASSERT_TRUE(filter.Start());
  for (int p = 0; p < 2; ++p) {
    TvlxReportPage page(nullptr);
    filter.StartPage(&page, p);
    for (auto& picture : pictures)
      filter.ExportObject(picture.get());
    filter.FinishPage(&page, p);
  }
  filter.Finish();
  SaveFileAtomic(path, stream.Bytes());
  ASSERT_EQ(runTool("qpdf", {"--check", path}).exitCode, 0);
  const QByteArray pdf = stream.Bytes();
  EXPECT_EQ(pdf.count("/Subtype /Image"), 2);  // one per page
  EXPECT_EQ(pdf.count("/Im0 Do"), 3);
  EXPECT_EQ(pdf.count("/Im1 Do"), 3);  // indexes keep growing
  const auto list = runTool("pdfimages", {"-list", path});
  ASSERT_EQ(list.exitCode, 0);
  const QStringList rows = nonEmptyLines(list.out).mid(2);  // header and rule
  ASSERT_EQ(rows.size(), 6) << list.out.constData();
  QStringList objects;
  for (const QString& row : rows) {
    const QStringList f = row.split(QRegularExpression(QStringLiteral("\\s+")));
    EXPECT_EQ(f[2], "image");
    EXPECT_EQ(f[5], "rgb");
    EXPECT_EQ(f[8], "jpeg");
    objects << f[0] + ":" + f[10];
  }
  objects.removeDuplicates();
  EXPECT_EQ(objects.size(), 2) << list.out.constData();  // one object per page
  // The frame stays on the view as it was, and is drawn as vector lines.
  EXPECT_EQ(pictures[0]->Frame()->Width(), 2);
  EXPECT_TRUE(pdf.contains("1.50 w\r\n"));

  // Rendered: red inside the picture.
  const auto r = runTool(
      "pdftoppm", {"-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", path, dir.filePath("pics")});
  ASSERT_EQ(r.exitCode, 0);
  const QImage image(dir.filePath("pics.png"));
  const double left = TvlxReportPage(nullptr).LeftMargin() * 0.05 / 0.75;
  const double top = TvlxReportPage(nullptr).TopMargin() * 0.05 / 0.75;
  const QColor c = image.pixelColor(int(left + 64), int(top + 56));
  EXPECT_GT(c.red(), 200);
  EXPECT_LT(c.green(), 60);
}

// A picture that fails to draw keeps what it drew; the error is listed.
TEST(PDFContent, PictureDrawingErrorsAreListed)
{
  TFailingView view(nullptr);
  view.SetName(QStringLiteral("Broken"));
  view.SetWidth(20);
  view.SetHeight(20);
  TStringList errors;
  const QByteArray pdf = exportPage({&view}, {}, [&](TvlxPDFExport& f) { f.Errors = &errors; });
  ASSERT_EQ(errors.Count(), 1);
  EXPECT_TRUE(errors.Strings(0).contains("Broken")) << errors.Strings(0).toStdString();
  EXPECT_TRUE(errors.Strings(0).contains("ink ran out"));
  EXPECT_EQ(pdf.count("/Subtype /Image"), 1);
}

// ---- text in scripts the memo's font lacks

namespace {

const QString Hebrew = QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd");
const QString Arabic =
    QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
const QString Chinese = QStringLiteral("\u4f60\u597d\u4e16\u754c\u65e5\u672c\u8a9e");

// A line of pdftotext's word boxes: its left and right ends in points.
struct BoxLine {
  double top = 0, left = 1e9, right = -1e9;
};

// The word boxes of page 1 merged into lines (words whose tops agree).
std::vector<BoxLine> boxLines(const QString& path)
{
  const auto bbox = runTool("pdftotext", {"-bbox", path, "-"});
  EXPECT_EQ(bbox.exitCode, 0) << bbox.err.constData();
  static const QRegularExpression word(
      QStringLiteral("<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"[-\\d.]+\">"));
  std::vector<BoxLine> lines;
  for (auto it = word.globalMatch(QString::fromUtf8(bbox.out)); it.hasNext();) {
    const auto m = it.next();
    const double top = m.captured(2).toDouble();
    auto line = std::find_if(lines.begin(), lines.end(),
                             [top](const BoxLine& l) { return std::abs(l.top - top) < 2; });
    if (line == lines.end()) line = lines.insert(lines.end(), BoxLine{top});
    line->left = std::min(line->left, m.captured(1).toDouble());
    line->right = std::max(line->right, m.captured(3).toDouble());
  }
  std::sort(lines.begin(), lines.end(), [](const BoxLine& a, const BoxLine& b) { return a.top < b.top; });
  return lines;
}

// Page 1 rendered by poppler in grey, cut to the part that holds ink.
QImage renderedInk(const QString& path)
{
  const QString stem = path + QStringLiteral(".render");
  const auto render = runTool("pdftoppm", {"-gray", "-r", "150", "-png", "-singlefile", path, stem});
  EXPECT_EQ(render.exitCode, 0) << render.err.constData();
  const QImage page = QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
  QRect box;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 160) box |= QRect(x, y, 1, 1);
  return page.copy(box);
}

// How far two renderings of the same glyphs apart: the mean grey difference
// over their common part (0 to 255); glyphs at another sub-pixel offset
// differ only along their edges.
double meanDifference(const QImage& a, const QImage& b)
{
  const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
  if (w == 0 || h == 0 || std::abs(a.width() - b.width()) > 2 || std::abs(a.height() - b.height()) > 2)
    return 255;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
  return sum / (w * h);
}

}  // namespace

// Hebrew, Arabic and Chinese in the default Arial: each script comes from
// the face font fallback picks (DejaVu Sans, WenQuanYi Micro Hei), which is
// embedded as a subset font of its own with a Unicode map.
TEST(PDFContent, TextTheFontLacksIsDrawnAndEmbeddedInFallbackFonts)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("fallback.pdf");
  auto hebrew = makeMemo(Hebrew, 40, 40, 300, 20);
  hebrew->SetRTLReading(true);
  auto arabic = makeMemo(Arabic, 40, 80, 300, 20);
  arabic->SetRTLReading(true);
  auto chinese = makeMemo(Chinese, 40, 120, 300, 20);
  const QString mixedText = QStringLiteral("Total ") + Chinese.left(2) + QStringLiteral(" 42");
  auto mixed = makeMemo(mixedText, 40, 160, 300, 20);
  const QByteArray pdf = exportPage({hebrew.get(), arabic.get(), chinese.get(), mixed.get()}, path);
  const auto check = runTool("qpdf", {"--check", path});
  EXPECT_EQ(check.exitCode, 0) << check.out.constData() << check.err.constData();
  // Every glyph exists: no glyph 0 is shown.
  static const QRegularExpression shown(QStringLiteral("<([0-9A-F]*)> Tj"));
  int strings = 0;
  for (auto it = shown.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); ++strings) {
    const QString glyphs = it.next().captured(1);
    for (qsizetype g = 0; g < glyphs.size(); g += 4)
      EXPECT_NE(glyphs.mid(g, 4), QStringLiteral("0000")) << glyphs.toStdString();
  }
  EXPECT_GE(strings, 6);  // the mixed line shows three runs

  const auto fonts = runTool("pdffonts", {path});
  ASSERT_EQ(fonts.exitCode, 0) << fonts.err.constData();
  QStringList names;
  for (const QByteArray& row : fonts.out.split('\n').mid(2)) {
    if (row.trimmed().isEmpty()) continue;
    names << QString::fromLatin1(row.left(row.indexOf(' ')));
    EXPECT_TRUE(row.contains("CID TrueType") && row.contains("Identity-H")) << row.constData();
    // emb sub uni: embedded subsets with a Unicode map.
    EXPECT_TRUE(QRegularExpression(" yes +yes +yes ").match(QString::fromLatin1(row)).hasMatch())
        << row.constData();
  }
  ASSERT_EQ(names.size(), 3) << fonts.out.constData();
  const QRegularExpression tagged(QStringLiteral("^[A-Z]{6}\\+"));
  for (const QString& name : names)
    EXPECT_TRUE(tagged.match(name).hasMatch()) << name.toStdString();
  EXPECT_TRUE(fonts.out.contains("+Arial")) << fonts.out.constData();
  EXPECT_TRUE(fonts.out.contains("+DejaVu")) << fonts.out.constData();
  EXPECT_TRUE(fonts.out.contains("+WenQuanYi")) << fonts.out.constData();

  const auto text = runTool("pdftotext", {path, "-"});
  ASSERT_EQ(text.exitCode, 0);
  QString extracted = QString::fromUtf8(text.out);
  extracted.remove(QRegularExpression(QStringLiteral("[\u202A-\u202E\\s]")));
  for (const QString& line : {Hebrew, Arabic, Chinese, mixedText})
    EXPECT_TRUE(extracted.contains(QString(line).remove(u' ')))
        << line.toStdString() << " in " << extracted.toStdString();

  // The page as a picture for a reviewer
  // (tests/artefacts/pdf-font-fallback.png in the build folder).
  const QString artefacts = QDir::current().filePath(QStringLiteral("artefacts"));
  QDir().mkpath(artefacts);
  EXPECT_EQ(runTool("pdftoppm", {"-r", "96", "-png", "-singlefile", "-x", "0", "-y", "0", "-W", "500", "-H",
                                 "260", path, artefacts + QStringLiteral("/pdf-font-fallback")})
                .exitCode,
            0);

  // Rendered, each script shows the glyphs of its fallback face, as a memo
  // in that face shows them, not the empty boxes of glyph 0.
  const struct {
    QString text, face;
  } scripts[] = {{Hebrew, "DejaVu Sans"}, {Chinese, "WenQuanYi Micro Hei"}};
  for (const auto& s : scripts) {
    auto viaArial = makeMemo(s.text, 40, 40, 300, 30);
    auto direct = makeMemo(s.text, 40, 40, 300, 30);
    direct->Font()->SetName(s.face);
    const QString a = dir.filePath("arial.pdf"), b = dir.filePath("direct.pdf");
    exportPage({viaArial.get()}, a);
    exportPage({direct.get()}, b);
    const QImage inkA = renderedInk(a), inkB = renderedInk(b);
    EXPECT_GT(inkA.width(), 60) << s.face.toStdString();
    EXPECT_LT(meanDifference(inkA, inkB), 25) << s.face.toStdString();
  }
}

// Right-aligned and centred lines end and centre where a Latin line does,
// whatever shaping does to the width the layout measured (Arabic joins).
TEST(PDFContent, ShapedLinesAreAlignedByTheirDrawnWidth)
{
  for (const TvlxHAlign align : {haRight, haCenter}) {
    QTemporaryDir dir;
    const QString path = dir.filePath("aligned.pdf");
    auto latin = makeMemo(QStringLiteral("Total 1234"), 40, 40, 300, 20);
    auto tahoma = makeMemo(Arabic, 40, 80, 300, 20);
    tahoma->Font()->SetName(QStringLiteral("Tahoma"));
    tahoma->SetRTLReading(true);
    auto arial = makeMemo(Arabic, 40, 120, 300, 20);
    arial->SetRTLReading(true);
    for (auto* memo : {latin.get(), tahoma.get(), arial.get()})
      memo->SetHAlign(align);
    exportPage({latin.get(), tahoma.get(), arial.get()}, path);
    const std::vector<BoxLine> lines = boxLines(path);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
      if (align == haRight)
        EXPECT_NEAR(lines[i].right, lines[0].right, 1.0) << i;
      else
        EXPECT_NEAR(lines[i].left + lines[i].right, lines[0].left + lines[0].right, 2.0) << i;
    }
  }
}

// The layout measures fallback text with the faces that draw it, so wrapped
// Chinese lines fill the memo and none runs past its right edge.
TEST(PDFContent, FallbackTextWrapsAtItsDrawnWidth)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("wrap.pdf");
  auto memo = makeMemo(Chinese + Chinese + Chinese, 40, 40, 100, 200);
  exportPage({memo.get()}, path);
  QStringList expected;
  for (const QString& line : memo->WrapText(true).split(QStringLiteral("\r\n")))
    if (!line.isEmpty()) expected << line;
  ASSERT_GE(expected.size(), 3);
  const auto text = runTool("pdftotext", {path, "-"});
  EXPECT_EQ(nonEmptyLines(QByteArray(text.out).replace(" ", "")), expected);

  const std::vector<BoxLine> lines = boxLines(path);
  ASSERT_EQ(lines.size(), size_t(expected.size()));
  const double em = 10;  // an ideograph is one em wide, in points
  // The width the layout wraps at: the memo less its gaps.
  const double area = memo->Width() - 2 * memo->GapX() + 1;
  const double right = lines[0].left + area * 0.75;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].right, right + 0.5) << i;
    if (i + 1 < lines.size()) {
      EXPECT_GT(lines[i].right + em, right - 0.5) << i;  // no room for one more
    }
  }
}

// A character no installed face has is shown as glyph 0 and stands for no
// text: its neighbours read as they are.
TEST(PDFContent, GlyphZeroMapsToNoText)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("missing.pdf");
  auto memo = makeMemo(QStringLiteral("a") + QString::fromUcs4(U"\U0010FFFD", 1) + QStringLiteral("b"), 40,
                       40, 200, 20);
  const QByteArray pdf = exportPage({memo.get()}, path);
  const qsizetype begin = pdf.indexOf("beginbfchar"), end = pdf.indexOf("endbfchar");
  ASSERT_GT(end, begin);
  EXPECT_FALSE(pdf.mid(begin, end - begin).contains("<0000> <")) << pdf.mid(begin, end - begin).constData();
  const auto text = runTool("pdftotext", {path, "-"});
  EXPECT_EQ(nonEmptyLines(text.out), QStringList{QStringLiteral("ab")});
}
