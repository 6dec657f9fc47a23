/*
 * Draws one view at a time on a small bitmap and compares exact pixels, then checks picture
 * loading and bracketed expressions. A drawing test gets its view from MakeView, sets properties
 * and passes it to a ViewPicture. To look at pixels it must call Draw, Save and Pixels in that
 * order, because Pixels reads the saved file and not the bitmap. MakeView's edges lie at 10 and
 * 50, and most sampled points follow from these two numbers. The picture tests feed bytes to Load
 * or a file name to GetData, then look at the graphic and the error list.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/vlxReport.h"
#include "core/vlxView.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::haveTool;
using velmora::test::runTool;

namespace {

// Draws a view at scale 1 on a white bitmap and keeps the picture as a PNG
// file, which ImageMagick reads back.
class ViewPicture {
 public:
  // FPath is built from FDir, which works because FDir is declared first and members are
  // initialised in the order of their declaration.
  ViewPicture(int w, int h) : FPath(FDir.filePath(QStringLiteral("view.png")))
  {
    FBitmap.SetSize(w, h);
    FBitmap.Canvas()->Brush()->SetColor(clWhite);
    FBitmap.Canvas()->FillRect({0, 0, w, h});
  }
  void Draw(TvlxView& view) { view.Draw(FBitmap.Canvas(), 1, 1, 0, 0); }
  // The canvas is released before the image is taken. The ASSERT leaves only this method, so after
  // a failed save the test goes on and fails again where it reads the pixels.
  void Save()
  {
    FBitmap.Canvas()->ReleaseHandle();
    ASSERT_TRUE(FBitmap.Image().save(FPath, "PNG"));
  }
  // "r,g,b" of each point, read by ImageMagick.
  QStringList Pixels(const std::vector<QPoint>& points)
  {
    // One fx term per point, joined with semicolons, lets a single run of convert answer for all
    // points. The answer is split at the same character, so entry k belongs to point k.
    QStringList formats;
    for (const QPoint& p : points)
      formats << QStringLiteral(
                     "%[fx:int(255*p{%1,%2}.r)],%[fx:int(255*p{%1,%2}.g)],%[fx:int(255*p{%1,%2}.b)]")
                     .arg(p.x())
                     .arg(p.y());
    const auto result = runTool(QStringLiteral("convert"), {FPath, QStringLiteral("-format"),
                                                            formats.join(u';'), QStringLiteral("info:")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QString::fromUtf8(result.out).trimmed().split(u';');
  }
  // The rows of column x that are black.
  std::vector<int> BlackRows(int x, int height)
  {
    std::vector<QPoint> points;
    for (int y = 0; y < height; ++y)
      points.push_back({x, y});
    const QStringList pixels = Pixels(points);
    std::vector<int> rows;
    // Points were added from row 0 downwards, so the index in the list is the row number.
    for (int y = 0; y < int(pixels.size()); ++y)
      if (pixels[y] == QStringLiteral("0,0,0")) rows.push_back(y);
    return rows;
  }

 private:
  // Must stay above FPath, which is made from it. The directory and the PNG in it go away with the
  // object.
  QTemporaryDir FDir;
  QString FPath;
  TBitmap FBitmap;
};

const QString kBlack = QStringLiteral("0,0,0");
const QString kWhite = QStringLiteral("255,255,255");

// Creates the view through its class reference, so one helper serves views, shapes, lines and
// pictures; the casts of the callers hold because they pass the matching class. The parent is set
// explicitly after Create. The bounds put the left and top sides at 10 and the right and bottom
// sides at 50.
TvlxView* MakeView(TvlxReport& report, TClass cls = TvlxView::StaticClass())
{
  auto* view = static_cast<TvlxView*>(cls->Create(&report));
  view->SetParent(&report);
  view->SetBounds(10, 10, 40, 40);
  return view;
}

}  // namespace

// A thick left side standing alone is one row shorter at each end than one that has a top and a
// bottom side. Both cases are drawn with width 3, and the black rows of column 10 are compared.
TEST(ViewFrame, ThickLeftSideWithoutNeighboursIsPulledIn)
{
  ASSERT_TRUE(haveTool(QStringLiteral("convert")));
  std::vector<int> alone, joined;
  for (bool neighbours : {false, true}) {
    TvlxReport report;
    TvlxView* view = MakeView(report);
    view->Frame()->SetWidth(3);
    view->Frame()->SetTyp(neighbours ? TvlxFrameTypes({ftLeft, ftTop, ftBottom}) : TvlxFrameTypes({ftLeft}));
    // Neighbours that count as drawn but leave no ink, so that the column
    // shows the left side alone.
    view->Frame()->TopLine()->SetColor(clTransparent);
    view->Frame()->BottomLine()->SetColor(clTransparent);
    ViewPicture picture(80, 80);
    picture.Draw(*view);
    picture.Save();
    (neighbours ? joined : alone) = picture.BlackRows(10, 80);
    // Three pixels wide around x = 10.
    EXPECT_EQ(picture.Pixels({{9, 30}, {10, 30}, {11, 30}, {8, 30}, {12, 30}}),
              QStringList({kBlack, kBlack, kBlack, kWhite, kWhite}));
  }
  // front() and back() on an empty vector are undefined, so the test stops here if no black row
  // was found.
  ASSERT_FALSE(alone.empty());
  ASSERT_FALSE(joined.empty());
  EXPECT_EQ(alone.front(), joined.front() + 1);
  EXPECT_EQ(alone.back(), joined.back() - 1);
  // With neighbours the side covers at least the full height of the view, from row 10 to row 50.
  EXPECT_LE(joined.front(), 10);
  EXPECT_GE(joined.back(), 50);
}

// Width 1 is the narrowest double frame: its two lines take the pixels on either side of the edge,
// and the pixel on the edge itself keeps the fill colour.
TEST(ViewFrame, DoubleFrameOfWidthOneShowsTheFillBetweenItsLines)
{
  TvlxReport report;
  TvlxView* view = MakeView(report);
  view->SetColor(clYellow);
  view->Frame()->SetTyp(TvlxFrameTypes({ftLeft, ftRight, ftTop, ftBottom}));
  view->Frame()->SetStyle(fsDouble);
  view->Frame()->SetWidth(1);
  ViewPicture picture(80, 80);
  picture.Draw(*view);
  picture.Save();
  const QString yellow = QStringLiteral("255,255,0");
  // Left side at x = 10 and top side at y = 10: lines at 9 and 11, fill at 10.
  EXPECT_EQ(picture.Pixels({{9, 30}, {10, 30}, {11, 30}, {12, 30}}),
            QStringList({kBlack, yellow, kBlack, yellow}));
  EXPECT_EQ(picture.Pixels({{30, 9}, {30, 10}, {30, 11}, {30, 12}}),
            QStringList({kBlack, yellow, kBlack, yellow}));
  // The right side follows the same pattern around 10 + 40 = 50: lines at 49 and 51, fill at 50.
  EXPECT_EQ(picture.Pixels({{49, 30}, {50, 30}, {51, 30}}), QStringList({kBlack, yellow, kBlack}));
}

// The view has a hatch but no fill colour, so the white page must show between hatch lines, and
// those take the frame's colour, here blue.
TEST(ViewFrame, HatchOverTransparentFillAndShadow)
{
  TvlxReport report;
  TvlxView* view = MakeView(report);
  view->SetBrushStyle(bsCross);
  view->Frame()->SetColor(clBlue);
  ViewPicture picture(80, 80);
  picture.Draw(*view);
  picture.Save();
  std::vector<QPoint> inside;
  // Runs from 12 to 47, inside the edges at 10 and 50, so that only the hatch is sampled.
  for (int x = 12; x < 48; ++x)
    inside.push_back({x, 30});
  const QStringList row = picture.Pixels(inside);
  EXPECT_TRUE(row.contains(QStringLiteral("0,0,255")));
  EXPECT_TRUE(row.contains(kWhite));
  EXPECT_FALSE(row.contains(kBlack));

  // A separate bitmap keeps the hatched view out of this picture. The last sample, 5,47, lies left
  // of the view at the shadow's height and must stay white.
  TvlxView* shadowed = MakeView(report);
  shadowed->Frame()->SetDropShadow(true);
  shadowed->Frame()->SetTyp(TvlxFrameTypes({ftLeft, ftRight, ftTop, ftBottom}));
  ViewPicture second(80, 80);
  second.Draw(*shadowed);
  second.Save();
  // The shadow: four pixels right of the shrunk right side, below the bottom.
  EXPECT_EQ(second.Pixels({{47, 30}, {46, 30}, {30, 47}, {5, 47}}),
            QStringList({kBlack, kBlack, kBlack, kWhite}));
}

TEST(ViewShapes, FillsAndKinds)
{
  TvlxReport report;
  // Counts through the enumeration as integers, so a kind placed between skRectangle and
  // skDiagonal2 is tested too and has to show its fill at the sampled point unless a branch is
  // added for it.
  for (int kind = skRectangle; kind <= skDiagonal2; ++kind) {
    auto* shape = static_cast<TvlxShapeView*>(MakeView(report, TvlxShapeView::StaticClass()));
    shape->SetShape(TvlxShapeKind(kind));
    shape->SetColor(clRed);
    ViewPicture picture(80, 80);
    picture.Draw(*shape);
    picture.Save();
    // Two pixels below the middle of the view at 30,30. A diagonal passes through the middle and
    // misses this point, so the diagonal kinds need their own expectations, while every other kind
    // shows its red fill.
    const QString center = picture.Pixels({{30, 32}}).value(0);
    if (kind == skDiagonal1)
      EXPECT_EQ(center, kWhite) << kind;
    else if (kind == skDiagonal2)
      EXPECT_EQ(picture.Pixels({{30, 30}}).value(0), kBlack) << kind;
    else
      EXPECT_EQ(center, QStringLiteral("255,0,0")) << kind;
  }
  auto* shape = static_cast<TvlxShapeView*>(MakeView(report, TvlxShapeView::StaticClass()));
  auto* other = static_cast<TvlxShapeView*>(MakeView(report, TvlxShapeView::StaticClass()));
  shape->SetShape(skEllipse);
  // Diff starts its text with a space and writes the shape as its number, 2 for skEllipse, not as
  // a name.
  EXPECT_EQ(shape->Diff(other), QStringLiteral(" Shape=\"2\""));
  EXPECT_FALSE(shape->vlComponentStyle().Contains(csDefaultDiff));
  EXPECT_TRUE(MakeView(report)->vlComponentStyle().Contains(csDefaultDiff));
}

// Drawing changes the line object itself: a line that is not diagonal loses its smaller extent and
// keeps a single frame side. The sizes are therefore checked after Draw.
TEST(ViewLines, StraightenedAndArrows)
{
  TvlxReport report;
  auto* line = static_cast<TvlxLineView*>(MakeView(report, TvlxLineView::StaticClass()));
  line->SetBounds(20, 5, 10, 100);
  line->SetArrowEnd(true);
  line->SetArrowSolid(true);
  ViewPicture picture(80, 120);
  picture.Draw(*line);
  picture.Save();
  EXPECT_EQ(line->Width(), 0);
  // The box is 10 wide and 100 high, so the width becomes 0 and the left side alone is drawn, at x
  // = 20.
  EXPECT_EQ(line->Frame()->Typ(), TvlxFrameTypes({ftLeft}));
  // The arrow at the bottom points down, its base 20 pixels above the tip.
  EXPECT_EQ(picture.Pixels({{20, 50}, {19, 95}, {21, 95}, {30, 95}}),
            QStringList({kBlack, kBlack, kBlack, kWhite}));

  // The same rule the other way round: 100 by 10 loses its height and keeps the top side. Only the
  // object's state is checked, so this picture is not saved.
  auto* wide = static_cast<TvlxLineView*>(MakeView(report, TvlxLineView::StaticClass()));
  wide->SetBounds(5, 5, 100, 10);
  ViewPicture second(120, 40);
  second.Draw(*wide);
  EXPECT_EQ(wide->Height(), 0);
  EXPECT_EQ(wide->Frame()->Typ(), TvlxFrameTypes({ftTop}));

  // DesignCreate with the value 4 yields a diagonal line with arrows at both ends, without any
  // setter being called.
  TvlxView* designed =
      static_cast<TvlxView*>(TvlxComponent::DesignCreate(TvlxLineView::StaticClass(), &report, 4));
  auto* designedLine = static_cast<TvlxLineView*>(designed);
  EXPECT_TRUE(designedLine->Diagonal());
  EXPECT_TRUE(designedLine->ArrowStart());
  EXPECT_TRUE(designedLine->ArrowEnd());
}

namespace {

// ImageMagick picks the format from the file name's ending, so the same gradient becomes a BMP,
// JPEG, PNG or icon. The file stays in dir, where Identify can read it again.
QByteArray MakeImage(const QTemporaryDir& dir, const QString& name, const QString& size)
{
  const QString path = dir.filePath(name);
  const auto made = runTool(QStringLiteral("convert"),
                            {QStringLiteral("-size"), size, QStringLiteral("gradient:red-blue"), path});
  EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// The newline in the format separates the images of a file that holds several, and only the first
// counts. Missing output gives 0 by 0, because value() returns an empty string and toInt() turns
// that into 0.
QSize Identify(const QString& path)
{
  const auto result =
      runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h\n"), path});
  const QStringList parts = QString::fromUtf8(result.out).split(u'\n').value(0).split(u' ');
  return {parts.value(0).toInt(), parts.value(1).toInt()};
}

// Nothing rewinds the stream after the write, so the tests count on LoadPictureFromStream, called
// with true, to read from the start. The result is 0 on success and E_INVALIDARG for bytes that
// are no picture.
quint32 Load(TvlxPictureView& view, const QByteArray& bytes)
{
  TMemoryStream stream;
  stream.WriteBytes(bytes);
  return view.LoadPictureFromStream(stream, true);
}

}  // namespace

// One view loads all formats in turn, so each load must also replace the graphic, and its class,
// left by the one before. No file name is passed: the class has to come from the bytes.
TEST(ViewPictures, FormatsLoadAtTheSizeIdentifyGives)
{
  ASSERT_TRUE(haveTool(QStringLiteral("identify")));
  QTemporaryDir dir;
  TvlxReport report;
  auto* view = static_cast<TvlxPictureView*>(MakeView(report, TvlxPictureView::StaticClass()));
  struct Case {
    const char* name;
    const char* size;
    TClass cls;
  };
  const Case cases[] = {{"a.bmp", "23x17", TBitmap::StaticClass()},
                        {"a.jpg", "31x9", TJPEGImage::StaticClass()},
                        {"a.png", "12x40", TPngImage::StaticClass()},
                        {"a.ico", "16x16", TIcon::StaticClass()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = MakeImage(dir, c.name, c.size);
    EXPECT_EQ(Load(*view, bytes), 0u);
    ASSERT_NE(view->Picture()->Graphic(), nullptr);
    EXPECT_EQ(view->Picture()->Graphic()->ClassType(), c.cls);
    EXPECT_EQ(QSize(view->Picture()->Width(), view->Picture()->Height()), Identify(dir.filePath(c.name)));
  }

  // The blob header is skipped when its length matches, else it is data.
  const QByteArray png = MakeImage(dir, QStringLiteral("b.png"), QStringLiteral("7x5"));
  // The header is eight bytes: these four, then the length of the data with the lowest byte first.
  // A length of 300, for example, is appended as 2C 01 00 00.
  QByteArray header = QByteArray::fromHex("01000001");
  const quint32 length = quint32(png.size());
  for (int k = 0; k < 4; ++k)
    header.append(char((length >> (8 * k)) & 0xFF));
  EXPECT_EQ(Load(*view, header + png), 0u);
  EXPECT_EQ(view->Picture()->Width(), 7);
  // Changes the lowest length byte. Even if it wraps from FF to 00 the length no longer matches,
  // so the header is read as picture data and refused.
  header[4] = char(header[4] + 1);
  EXPECT_EQ(Load(*view, header + png), E_INVALIDARG);
  // A failed load also removes the picture loaded before.
  EXPECT_EQ(view->Picture()->Graphic(), nullptr);
  // Starts like a bitmap but ends after five bytes. The size is given because the literal contains
  // zero bytes.
  EXPECT_EQ(Load(*view, QByteArray("BM\0\0\0", 5)), E_INVALIDARG);

  // Metafiles keep the platform's clear error.
  QByteArray emf(100, '\0');
  // Zeros with this mark at offset 40 are enough to be taken for a metafile. That raises an
  // exception, unlike other unreadable data, which returns a code.
  emf[40] = 0x20, emf[41] = 0x45, emf[42] = 0x4D, emf[43] = 0x46;
  EXPECT_THROW(Load(*view, emf), Exception);

  view->SetTransparent(true);
  EXPECT_EQ(view->Color(), clTransparent);
  // Switching transparency off sets white; the colour is derived from the flag.
  view->SetTransparent(false);
  EXPECT_EQ(view->Color(), clWhite);
}

TEST(ViewPictures, FileLinkOpensOnlyRegularFilesOfBoundedSize)
{
  QTemporaryDir dir;
  TvlxReport report;
  auto* view = static_cast<TvlxPictureView*>(MakeView(report, TvlxPictureView::StaticClass()));
  MakeImage(dir, QStringLiteral("pic.png"), QStringLiteral("9x4"));
  // Setting the link reads nothing yet; the file is opened in GetData, which reports problems in
  // the report's error list instead of raising.
  view->SetFileLink(dir.filePath(QStringLiteral("pic.png")));
  view->GetData();
  EXPECT_EQ(view->Picture()->Width(), 9);
  EXPECT_EQ(report.Errors()->Count(), 0);

  // Opening a pipe that has no writer would block, and /dev/zero never ends, so both must be
  // turned away by their file type rather than by reading them.
  const QString fifo = dir.filePath(QStringLiteral("pipe"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const QString& name :
       {fifo, dir.filePath(QStringLiteral("missing.png")), QStringLiteral("/dev/zero")}) {
    view->SetFileLink(name);
    view->GetData();
    // Each bad link also clears the picture the previous link left, and adds one error, three
    // after the loop.
    EXPECT_EQ(view->Picture()->Graphic(), nullptr) << name.toStdString();
  }
  EXPECT_EQ(report.Errors()->Count(), 3);

  // The limit is global, so it is put back straight after the one call that needs it. The file
  // exceeds 16 bytes because a PNG's signature and first chunk alone take 33.
  const qint64 limit = vlxPictureFileLimit();
  vlxSetPictureFileLimit(16);
  view->SetFileLink(dir.filePath(QStringLiteral("pic.png")));
  view->GetData();
  vlxSetPictureFileLimit(limit);
  EXPECT_EQ(view->Picture()->Graphic(), nullptr);
  EXPECT_EQ(report.Errors()->Count(), 4);
  EXPECT_TRUE(report.Errors()->Text().contains(QStringLiteral("larger than 16 bytes")));
}

namespace {

// Returns the expression between angle brackets, so a result shows exactly which part of a text
// was taken as an expression.
class FixedEvaluator : public TvlxExpressionEvaluator {
 public:
  Variant Calc(const QString& Expression) override
  {
    return Variant(QStringLiteral("<") + Expression + u'>');
  }
  void SetSelfValue(TObject* Value) override { Self = Value; }
  TObject* Self = nullptr;
};

}  // namespace

// Follows the print cycle BeforePrint, GetData, AfterPrint: the first hands the view to the
// evaluator, the second replaces the expressions by their values, the third brings the original
// texts back for the next record.
TEST(ViewData, TagAndUrlExpressionsAreTemporary)
{
  TvlxReport report;
  FixedEvaluator evaluator;
  report.SetEvaluator(&evaluator);
  TvlxView* view = MakeView(report);
  // The inner brackets belong to the expression: [a[1]] has to reach the evaluator as a[1], not
  // end at the first closing bracket.
  view->SetTagStr(QStringLiteral("id=[a[1]] and [b]"));
  view->SetURL(QStringLiteral("http://x/[page]"));
  view->BeforePrint();
  EXPECT_EQ(evaluator.Self, view);
  view->GetData();
  EXPECT_EQ(view->TagStr(), QStringLiteral("id=<a[1]> and <b>"));
  EXPECT_EQ(view->URL(), QStringLiteral("http://x/<page>"));
  TvlxView* templ = MakeView(report);
  const QString diff = view->Diff(templ);
  // In Diff the angle brackets of the value appear as the character references 60 and 62, so the
  // text can be placed in an XML attribute.
  EXPECT_TRUE(diff.contains(QStringLiteral(" TagStr=\"id=&#60;a[1]&#62; and &#60;b&#62;\"")))
      << diff.toStdString();
  // Without this step the view would keep the values of one record and have no expressions left to
  // evaluate.
  view->AfterPrint();
  EXPECT_EQ(view->TagStr(), QStringLiteral("id=[a[1]] and [b]"));
  EXPECT_EQ(view->URL(), QStringLiteral("http://x/[page]"));
}
