// Page content of memos, pictures and check boxes, checked with poppler's
// tools on the written files and on the content streams themselves.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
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

namespace velmora {

// A check box as the objects library publishes it: only its class name and
// its Checked property matter to the PDF export.
class TvlxCheckBoxView : public TvlxView {
  VELMORA_CLASS(TvlxCheckBoxView, TvlxView)

 public:
  explicit TvlxCheckBoxView(TComponent* AOwner) : TvlxView(AOwner) {}
  static void DeclareProperties(TPublisher& P) { VELMORA_PROP(Checked).Default(true); }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }

 private:
  bool FChecked = true;
};

}  // namespace velmora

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

// Check boxes: a checked one draws its mark, an unchecked one nothing.
TEST(PDFContent, CheckBoxes)
{
  TvlxCheckBoxView box(nullptr);
  box.SetLeft(10);
  box.SetTop(10);
  box.SetWidth(16);
  box.SetHeight(16);
  const auto content = [](const QByteArray& pdf) {
    const qsizetype s = pdf.indexOf("stream\r\n") + 8;
    return pdf.mid(s, pdf.indexOf("endstream", s) - s);
  };
  box.SetChecked(false);
  const QByteArray none = content(exportPage({&box}));
  box.SetChecked(true);
  const QByteArray mark = content(exportPage({&box}));
  const QByteArray empty = content(exportPage({}));
  EXPECT_EQ(none, empty);
  ASSERT_EQ(empty.trimmed(), "");  // the page adds nothing of its own
  const QByteArray added = mark;
  EXPECT_TRUE(added.startsWith("[] 0 d\r\n0 0 0 RG\r\n1.50 w\r\n")) << added.constData();
  EXPECT_EQ(added.count(" m "), 1);      // the mark; no box without four frame sides
  EXPECT_TRUE(added.endsWith("S\r\n"));  // no fill colour: stroked only
}
