#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QtEndian>
#include <map>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxMemo.h"
#include "core/vlxReport.h"
#include "core/vlxView.h"
#include "export/vlxExportMatrix.h"

using namespace velmora;

namespace {

// The caller owns the memo and must keep it alive while it is passed to AddObject, which takes a
// plain pointer.
std::unique_ptr<TvlxMemoView> memo(const QString& name, Extended left, Extended top, Extended width,
                                   Extended height, const QString& text = QString())
{
  auto view = std::make_unique<TvlxMemoView>(nullptr);
  view->SetName(name);
  view->SetBounds(left, top, width, height);
  view->SetText(text);
  return view;
}

// Lists the names in index order with repeats kept, so one comparison checks the number, order and
// kind of the objects.
QStringList names(const TvlxIEMatrix& matrix)
{
  QStringList result;
  for (int i = 0; i < matrix.ObjectsCount(); ++i)
    result << matrix.GetObjectById(i)->Name;
  return result;
}

TEST(ExportMatrix, ObjectAtNegativeLeftIsPlacedAtZeroWithItsWidth)
{
  TvlxIEMatrix matrix;
  auto view = memo("M", -10, 5, 100, 20, "abc");
  matrix.AddObject(view.get());
  ASSERT_EQ(matrix.ObjectsCount(), 1);
  TvlxIEMObject* obj = matrix.GetObjectById(0);
  EXPECT_EQ(obj->Left, 0);
  // The object is moved, not clipped: the width stays 100 instead of shrinking to 90, so the
  // extents become 0 + 100 and 5 + 20.
  EXPECT_EQ(obj->Width, 100);
  EXPECT_EQ(obj->Top, 5);
  EXPECT_TRUE(obj->IsText);
  // Text() ends every line with a line break, even when there is only one line.
  EXPECT_EQ(obj->Memo().Text(), QStringLiteral("abc\r\n"));
  EXPECT_EQ(matrix.MaxWidth(), 100);
  EXPECT_EQ(matrix.MaxHeight(), 25);
  EXPECT_EQ(matrix.GetObjectById(1), nullptr);
  EXPECT_EQ(matrix.GetObjectById(-1), nullptr);
}

TEST(ExportMatrix, VerticalLineBecomesOnePixelTextWithLeftSide)
{
  TvlxIEMatrix matrix;
  TvlxLineView line(nullptr);
  line.SetBounds(30, 10, 0, 80);
  line.Frame()->SetColor(clRed);
  matrix.AddObject(&line);
  ASSERT_EQ(matrix.ObjectsCount(), 1);
  TvlxIEMObject* obj = matrix.GetObjectById(0);
  EXPECT_TRUE(obj->IsText);
  // A line has no width of its own. It gets 1 so that it can occupy a column, and the left side of
  // its frame draws the stroke.
  EXPECT_EQ(obj->Width, 1);
  EXPECT_EQ(obj->Height, 80);
  ASSERT_TRUE(obj->Style);
  EXPECT_EQ(obj->Style->FrameTyp, TvlxFrameTypes{ftLeft});
  EXPECT_EQ(obj->Style->FrameColor, clRed);
  EXPECT_EQ(obj->Style->Font->Size(), 1);

  TvlxLineView upward(nullptr);  // a negative height moves the top
  upward.SetBounds(0, 100, 0, -40);
  matrix.AddObject(&upward);
  TvlxIEMObject* second = matrix.GetObjectById(1);
  // The line runs from 100 up to 60, so the top becomes 100 - 40 and the height is turned
  // positive.
  EXPECT_EQ(second->Top, 60);
  EXPECT_EQ(second->Height, 40);
  EXPECT_EQ(second->Width, 1);

  TvlxLineView horizontal(nullptr);
  horizontal.SetBounds(0, 5, 70, 0);
  matrix.AddObject(&horizontal);
  EXPECT_EQ(matrix.GetObjectById(2)->Height, 1);
  EXPECT_EQ(matrix.GetObjectById(2)->Style->FrameTyp, TvlxFrameTypes{ftTop});
}

TEST(ExportMatrix, RectangleShapes)
{
  struct Case {
    TColor Fill;
    QStringList Names;
  };
  // Without a fill the rectangle becomes four separate lines, which leaves its inside free for
  // other objects. With a fill it is one text object with a frame.
  const Case cases[] = {{clNone, {"Line", "Line", "Line", "Line"}}, {clYellow, {"Rect"}}};
  for (const Case& c : cases) {
    TvlxIEMatrix matrix;
    TvlxShapeView shape(nullptr);
    shape.SetBounds(10, 20, 100, 50);
    shape.SetColor(c.Fill);
    // The shape's own frame sides must not count: the filled case below still expects all four.
    shape.Frame()->SetTyp(TvlxFrameTypes{ftLeft});
    matrix.AddObject(&shape);
    EXPECT_EQ(names(matrix), c.Names);
    if (c.Fill == clNone) {
      // Index 2 is the bottom line and 3 the right one. They lie on the far edges, at 20 + 50 = 70
      // and 10 + 100 = 110.
      const TvlxIEMObject* bottom = matrix.GetObjectById(2);
      EXPECT_EQ(bottom->Top, 70);
      EXPECT_EQ(bottom->Width, 100);
      EXPECT_EQ(bottom->Height, 1);
      const TvlxIEMObject* right = matrix.GetObjectById(3);
      EXPECT_EQ(right->Left, 110);
      EXPECT_EQ(right->Height, 50);
    } else {
      const TvlxIEMObject* rect = matrix.GetObjectById(0);
      EXPECT_TRUE(rect->IsText);
      EXPECT_EQ(rect->Style->FrameTyp, (TvlxFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
      EXPECT_EQ(rect->Style->Color, clYellow);
      EXPECT_EQ(rect->Style->Font->Size(), 1);
      EXPECT_EQ(rect->Width, 100);
    }
  }
}

TEST(ExportMatrix, StylesAreSharedWhenTheyMatter)
{
  TvlxIEMatrix matrix;
  struct Case {
    const char* Name;
    int Charset;
    Extended GapY;
    bool FixedPitch;
    int Style;
  };
  // The last field is the expected style index. A new style takes the next free number, and a memo
  // that matches an earlier style gets that one's number, as "Pitch" goes back to 0.
  const Case cases[] = {
      {"Default", 1, 0, false, 0},  // the default set is the font's real set (ANSI here)
      {"Ansi", 0, 0, false, 0},     // so only the font's character set differs: shared
      {"Gap", 0, 3, false, 1},      // a gap tells styles apart
      {"Cyrillic", 204, 0, false, 2}, {"Pitch", 0, 0, true, 0},  // the pitch does not count
  };
  std::vector<std::unique_ptr<TvlxMemoView>> views;
  for (const Case& c : cases) {
    views.push_back(memo(c.Name, 0, 0, 10, 10, "x"));
    views.back()->Font()->SetCharset(c.Charset);
    views.back()->SetGapY(c.GapY);
    if (c.FixedPitch) views.back()->Font()->SetPitch(fpFixed);
    // The style is looked up during this call, so the font and gap must be set before it.
    matrix.AddObject(views.back().get());
    const TvlxIEMObject* obj = matrix.GetObjectById(matrix.ObjectsCount() - 1);
    EXPECT_EQ(obj->StyleIndex, c.Style) << c.Name;
    EXPECT_EQ(obj->Style, matrix.GetStyleById(c.Style)) << c.Name;
  }
  // Five memos need three styles: the plain one, the one with a gap and the Cyrillic one.
  EXPECT_EQ(matrix.StylesCount(), 3);
  EXPECT_EQ(matrix.GetStyleById(2)->Charset, 204);
}

TEST(ExportMatrix, DropShadowGivesThreeObjects)
{
  TvlxIEMatrix matrix;
  auto view = memo("M", 10, 20, 100, 50, "x");
  view->Frame()->SetDropShadow(true);
  view->Frame()->SetShadowWidth(4);
  view->Frame()->SetShadowColor(clGray);
  view->Frame()->SetTyp(TvlxFrameTypes{ftTop});
  matrix.AddObject(view.get());
  ASSERT_EQ(names(matrix), (QStringList{"M", "Shadow", "Shadow"}));
  const TvlxIEMObject* body = matrix.GetObjectById(0);
  // The shadow is taken out of the memo's bounds, not added outside them: 100 - 4 = 96 and 50 - 4
  // = 46.
  EXPECT_EQ(body->Width, 96);
  EXPECT_EQ(body->Height, 46);
  const TvlxIEMObject* right = matrix.GetObjectById(1);
  // The right strip starts where the body ends, 10 + 96 = 106, and one shadow width below the top,
  // 20 + 4 = 24.
  EXPECT_EQ(right->Left, 106);
  EXPECT_EQ(right->Top, 24);
  EXPECT_EQ(right->Width, 4);
  EXPECT_EQ(right->Height, 46);
  EXPECT_EQ(right->Style->Color, clGray);
  EXPECT_EQ(right->Style->Font->Size(), 1);
  // The memo's top side belongs to the body alone; the strips are plain fills.
  EXPECT_TRUE(right->Style->FrameTyp.IsEmpty());
  const TvlxIEMObject* bottom = matrix.GetObjectById(2);
  // The bottom strip runs from 14 to 110 and the right one down to 70, so the two overlap in the 4
  // by 4 corner.
  EXPECT_EQ(bottom->Left, 14);
  EXPECT_EQ(bottom->Top, 66);
  EXPECT_EQ(bottom->Width, 96);
  EXPECT_EQ(bottom->Height, 4);
  // The memo is as it was.
  EXPECT_EQ(view->Width(), 100);
  EXPECT_EQ(view->Height(), 50);
  EXPECT_TRUE(view->Frame()->DropShadow());
}

TEST(ExportMatrix, PageBackgroundRule)
{
  struct Case {
    bool Background, MatrixPrintable, ObjectPrintable;
    int Objects;
  };
  // The background is taken when Background is on, or when the matrix and the object are both not
  // printable. One of the two flags alone is not enough.
  const Case cases[] = {{false, true, true, 0},   {false, true, false, 0}, {false, false, true, 0},
                        {false, false, false, 1}, {true, true, true, 1},   {true, false, false, 1}};
  for (const Case& c : cases) {
    TvlxIEMatrix matrix;
    matrix.Background = c.Background;
    matrix.Printable = c.MatrixPrintable;
    // A graphic object is still recorded when images are off, so the count depends on the three
    // flags and not on a picture.
    matrix.Images = false;
    TvlxPictureView picture(nullptr);
    picture.SetName(QStringLiteral("_pagebackground"));
    picture.SetBounds(0, 0, 200, 300);
    picture.SetPrintable(c.ObjectPrintable);
    matrix.AddObject(&picture);
    EXPECT_EQ(matrix.ObjectsCount(), c.Objects) << c.Background << c.MatrixPrintable << c.ObjectPrintable;
  }
}

TEST(ExportMatrix, GraphicObjectsAreRenderedOrLeftEmpty)
{
  for (bool images : {true, false}) {
    TvlxIEMatrix matrix;
    matrix.Images = images;
    TvlxShapeView ellipse(nullptr);
    ellipse.SetShape(skEllipse);
    ellipse.SetColor(clBlue);
    ellipse.SetBounds(5, 6, 40, 20);
    matrix.AddObject(&ellipse);
    ASSERT_EQ(matrix.ObjectsCount(), 1);
    TvlxIEMObject* obj = matrix.GetObjectById(0);
    if (images) {
      EXPECT_FALSE(obj->IsText);
      ASSERT_TRUE(obj->Image());
      // The image is one pixel larger than the bounds each way, 41 by 21 for 40 by 20, which
      // leaves room for the far edge of the outline.
      EXPECT_EQ(obj->Image()->Width(), 41);
      EXPECT_EQ(obj->Image()->Height(), 21);
      // This is the middle of the ellipse only if it was drawn from 0, 0 and not from its page
      // position 5, 6.
      EXPECT_EQ(obj->Image()->Canvas()->Pixels(20, 10), clBlue);  // drawn at the origin
    } else {
      // With images off the object keeps its place as a text object without lines.
      EXPECT_TRUE(obj->IsText);
      EXPECT_FALSE(obj->Image());
      EXPECT_EQ(obj->Memo().Count(), 0);
    }
  }
}

TEST(ExportMatrix, PagesShiftLaterObjectsAndClearKeepsExtents)
{
  TvlxIEMatrix matrix;
  auto first = memo("A", 0, 10, 50, 30);
  matrix.AddObject(first.get());
  // The page ends at the lowest edge so far, 10 + 30 = 40. That becomes its break and the offset
  // for what is added next, so the same memo lands at 40 + 10 = 50.
  matrix.AddPage(poPortrait, 800, 1100, 10, 20, 30, 40, true, 0);
  matrix.AddObject(first.get());
  EXPECT_EQ(matrix.GetObjectById(1)->Top, 50);  // below the 40 of page one
  matrix.AddPage(poLandscape, 1100, 800, 10, 20, 30, 40, true, 1);
  ASSERT_EQ(matrix.PagesCount(), 2);
  EXPECT_EQ(matrix.GetPageBreak(0), 40);
  EXPECT_EQ(matrix.GetPageBreak(1), 80);
  EXPECT_EQ(matrix.GetPageLMargin(0), 10);
  // Both pages were added with mirroring on, but the flag read back tells whether this page was
  // really mirrored. The first page is not; the second, index 1, has its left and right margins
  // exchanged.
  EXPECT_FALSE(matrix.GetPageMirrorMargin(0));
  EXPECT_EQ(matrix.GetPageLMargin(1), 30);  // mirrored on the second page
  EXPECT_EQ(matrix.GetPageRMargin(1), 10);
  EXPECT_TRUE(matrix.GetPageMirrorMargin(1));
  EXPECT_EQ(matrix.GetPageOrientation(1), poLandscape);
  // An index outside the list is answered with portrait, 0 or a null pointer, so callers need no
  // range check of their own.
  EXPECT_EQ(matrix.GetPageOrientation(2), poPortrait);
  EXPECT_EQ(matrix.GetPageWidth(5), 0);
  EXPECT_EQ(matrix.GetPageLMargin(-1), 0);
  EXPECT_EQ(matrix.GetPage(2), nullptr);

  // Clear treats two related values differently: the greatest height stays at 80, while the offset
  // added to new objects returns to 0.
  matrix.Clear();
  EXPECT_EQ(matrix.ObjectsCount(), 0);
  EXPECT_EQ(matrix.PagesCount(), 0);
  EXPECT_EQ(matrix.MaxHeight(), 80);  // kept: a later AddPage sees the growing offset
  matrix.AddObject(first.get());
  EXPECT_EQ(matrix.GetObjectById(0)->Top, 10);  // the page offset starts again
}

TEST(ExportMatrix, LinesAreComparedWithTheLast100Only)
{
  // Before Prepare the positions are a plain list in order of arrival. Each object adds its left
  // and right edge unless the value is among the last 100 entries, so the list may hold
  // duplicates.
  TvlxIEMatrix matrix;
  std::vector<std::unique_ptr<TvlxMemoView>> views;
  views.push_back(memo("M0", 0, 0, 1, 1));
  matrix.AddObject(views.back().get());
  EXPECT_EQ(matrix.XPosCount(), 2);  // 0 and 1
  views.push_back(memo("M1", 0, 0, 1, 1));
  matrix.AddObject(views.back().get());
  EXPECT_EQ(matrix.XPosCount(), 2);  // both already recorded
  for (int i = 1; i <= 60; ++i) {
    // Each memo brings two new edges, 10 and 15, then 20 and 25, up to 600 and 605. That makes 120
    // entries on top of the first two.
    views.push_back(memo(QStringLiteral("N%1").arg(i), i * 10, 0, 5, 1));
    matrix.AddObject(views.back().get());
  }
  ASSERT_EQ(matrix.XPosCount(), 122);
  views.push_back(memo("Old", 0, 0, 1, 1));
  matrix.AddObject(views.back().get());
  // The search covers entries 22 to 121, while 0 and 1 are entries 0 and 1. Both are therefore
  // appended again, at 122 and 123.
  EXPECT_EQ(matrix.XPosCount(), 124);  // 0 and 1 are older than the last 100
  EXPECT_EQ(matrix.GetXPosById(122), 0);
}

TEST(ExportMatrix, TextOptions)
{
  TvlxIEMatrix matrix;
  auto html = memo("H", 0, 0, 200, 40, "<b>bold</b> text");
  html->SetAllowHTMLTags(true);
  matrix.AddObject(html.get());
  EXPECT_TRUE(matrix.GetObjectById(0)->HTMLTags);
  EXPECT_EQ(matrix.GetObjectById(0)->Memo().Strings(0), QStringLiteral("<b>bold</b> text"));
  // Options apply at the time of the call. The first object keeps its tags, and the same memo
  // added again has them stripped and its HTML flag cleared, so no export would parse the plain
  // text.
  matrix.DeleteHTMLTags = true;
  matrix.AddObject(html.get());
  EXPECT_FALSE(matrix.GetObjectById(1)->HTMLTags);
  EXPECT_EQ(matrix.GetObjectById(1)->Memo().Strings(0), QStringLiteral("bold text"));

  auto rtl = memo("R", 0, 0, 50, 10, "x");
  rtl->SetRTLReading(true);
  matrix.DotMatrix = true;
  matrix.AddObject(rtl.get());
  EXPECT_TRUE(matrix.GetObjectById(2)->RTL);
  EXPECT_EQ(matrix.GetObjectById(2)->Style->Font->Size(), 9);
}

}  // namespace

namespace {

TEST(ExportMatrix, ObjectsOfPageHeaderAndFooterAreMarked)
{
  TvlxPageHeader header(nullptr);
  TvlxPageFooter footer(nullptr);
  header.SetBounds(0, 0, 500, 40);
  footer.SetBounds(0, 500, 500, 40);
  auto inHeader = memo("H", 0, 0, 100, 20, "title");
  auto inFooter = memo("F", 0, 0, 100, 20, "page");
  auto loose = memo("L", 0, 100, 100, 20, "body");
  inHeader->SetParent(&header);
  inFooter->SetParent(&footer);
  TvlxIEMatrix matrix;
  // The bands must be known before the objects are added, since the marks are checked straight
  // after AddObject without a Prepare.
  matrix.SetPageHeader(&header);
  matrix.SetPageFooter(&footer);
  for (TvlxMemoView* view : {inHeader.get(), inFooter.get(), loose.get()})
    matrix.AddObject(view);
  EXPECT_TRUE(matrix.GetObjectById(0)->Header);
  EXPECT_FALSE(matrix.GetObjectById(0)->Footer);
  EXPECT_TRUE(matrix.GetObjectById(1)->Footer);
  EXPECT_EQ(matrix.GetObjectById(1)->Top, 500);  // absolute: below the footer's top
  EXPECT_FALSE(matrix.GetObjectById(2)->Header);
  EXPECT_FALSE(matrix.GetObjectById(2)->Footer);
  // The unique pointers own the memos, so the links to the bands are cut before the locals are
  // destroyed.
  inHeader->SetParent(nullptr);
  inFooter->SetParent(nullptr);
}

}  // namespace

namespace {

// Prepared pages that know one anchor, "total", on page 3.
class AnchorPages : public TvlxCustomPreviewPages {
 public:
  using TvlxCustomPreviewPages::TvlxCustomPreviewPages;
  void Clear() override {}
  // The name arrives without its "#". An unknown anchor answers page 1, which is what the "#other"
  // case expects.
  int GetAnchorPage(const QString& Text) override { return Text == QStringLiteral("total") ? 3 : 1; }
};

// A progress box that counts what it is asked to do.
struct ProgressLog {
  // The value -1 shows that Execute was not called, since a real call stores its maximum here.
  int Max = -1;
  QString Message;
  int Ticks = 0;
  int Freed = 0;
};

// Writes to a log held by reference, because the box itself is gone by the time the test looks at
// the counts. The log must outlive every box.
class CountingProgress : public TvlxCustomProgress {
 public:
  CountingProgress(ProgressLog& Log) : TvlxCustomProgress(nullptr), FLog(Log) {}
  ~CountingProgress() override { ++FLog.Freed; }
  void Execute(int MaxValue, const QString& Msg, bool, bool) override
  {
    FLog.Max = MaxValue;
    FLog.Message = Msg;
  }
  void Tick() override { ++FLog.Ticks; }

 private:
  ProgressLog& FLog;
};

}  // namespace

TEST(ExportMatrix, AnchorLinksBecomePageLinks)
{
  // The factory is global and is needed only while the report is constructed, so it is put back
  // right after that line.
  const TvlxPreviewPagesFactory previous =
      vlxSetPreviewPagesFactory([](TvlxReport* r) { return new AnchorPages(r); });
  TvlxReport report;
  vlxSetPreviewPagesFactory(previous);
  struct Case {
    bool withReport;
    const char* url;
    const char* expected;
  };
  // Only a link that starts with "#" is an anchor; it becomes "@" and the page number. A "#"
  // further on in an address is left alone, and without a report there are no pages to ask, so the
  // link stays as it is.
  for (const Case& c : {Case{true, "#total", "@3"}, Case{true, "#other", "@1"},
                        Case{true, "https://example.org/#total", "https://example.org/#total"},
                        Case{false, "#total", "#total"}}) {
    TvlxIEMatrix matrix;
    if (c.withReport) matrix.Report = &report;
    auto view = memo("M", 0, 0, 50, 20, "link");
    view->SetURL(QString::fromLatin1(c.url));
    matrix.AddObject(view.get());
    EXPECT_EQ(matrix.GetObjectById(0)->URL, QString::fromLatin1(c.expected)) << c.url;
  }
}

TEST(ExportMatrix, PrepareShowsProgressInElevenSteps)
{
  ProgressLog log;
  const TvlxProgressFactory previous =
      vlxSetProgressFactory([&log](TComponent*) { return new CountingProgress(log); });
  // Both passes write to the same log. The second, with progress off, must add nothing, so the
  // totals below are those of a single box.
  for (bool show : {true, false}) {
    TvlxIEMatrix matrix;
    matrix.ShowProgress = show;
    matrix.MaxCellHeight = 10;
    auto a = memo("A", 0, 0, 50, 40, "a");
    auto b = memo("B", 60, 0, 50, 20, "b");
    matrix.AddObject(a.get());
    matrix.AddObject(b.get());
    matrix.Prepare();
  }
  vlxSetProgressFactory(previous);
  EXPECT_EQ(log.Max, 11);
  EXPECT_EQ(log.Message, QStringLiteral("Please wait"));
  // The ticks equal the maximum given to Execute, so the box ends exactly full. A step added to or
  // taken from Prepare must change both numbers.
  EXPECT_EQ(log.Ticks, 11);
  EXPECT_EQ(log.Freed, 1);
}

TEST(ExportMatrix, GraphicObjectsAsMetafiles)
{
  TvlxIEMatrix matrix;
  matrix.EMFPictures = true;
  TvlxShapeView ellipse(nullptr);
  ellipse.SetShape(skEllipse);
  ellipse.SetColor(clBlue);
  ellipse.SetBounds(5, 6, 40, 20);
  matrix.AddObject(&ellipse);
  TvlxIEMObject* obj = matrix.GetObjectById(0);
  EXPECT_FALSE(obj->IsText);
  // The metafile replaces the image; the object does not carry both. Its size is the exact 40 by
  // 20, without the extra pixel of an image.
  EXPECT_FALSE(obj->Image());
  ASSERT_TRUE(obj->Metafile());
  EXPECT_EQ(obj->Metafile()->Width(), 40);
  EXPECT_EQ(obj->Metafile()->Height(), 20);
  EXPECT_FALSE(obj->Metafile()->Empty());
  // Played back, the recording holds the ellipse's fill.
  const QImage picture = obj->Metafile()->ToImage();
  EXPECT_EQ(QColor(picture.pixel(20, 10)), QColor(Qt::blue));
}

// For exports that write .emf pictures the metafile saves the drawing's
// vector records: a rotated text as text records, no picture of it.
TEST(ExportMatrix, MetafilesOfEMFPicturesHoldVectorRecords)
{
  TvlxIEMatrix matrix;
  matrix.EMFPictures = true;
  matrix.EMFRecords = true;
  matrix.RotatedAsImage = true;
  auto turned = memo("Turned", 0, 0, 40, 100, "Upwards");
  turned->SetRotation(90);
  matrix.AddObject(turned.get());
  TvlxIEMObject* obj = matrix.GetObjectById(0);
  ASSERT_TRUE(obj->Metafile());
  const QByteArray emf = obj->Metafile()->SaveToData();
  std::map<quint32, int> types;
  QString text;
  // An EMF file is a chain of records, each starting with a 4-byte type and a 4-byte size, both
  // little-endian. The condition keeps these 8 bytes inside the data, and the size leads to the
  // next record.
  for (qsizetype at = 0; at + 8 <= emf.size();) {
    const auto u32 = [&emf](qsizetype i) { return qFromLittleEndian<quint32>(emf.constData() + i); };
    const quint32 type = u32(at), size = u32(at + 4);
    // A size of 0 would keep the loop at the same place forever, so a record smaller than its own
    // header ends the test.
    ASSERT_GE(size, 8u);
    ++types[type];
    // This is the EMF record for Unicode text. Its character count is stored at byte 44, and byte
    // 48 holds the offset of the string, counted from the start of the record. The pieces are
    // joined because one text may be spread over several records.
    if (type == 84)
      text += QString::fromUtf16(reinterpret_cast<const char16_t*>(emf.constData() + at + u32(at + 48)),
                                 u32(at + 44));
    at += size;
  }
  EXPECT_EQ(text, QStringLiteral("Upwards"));
  // Looking up a type that did not occur inserts it with 0, so a missing record type compares as
  // expected.
  EXPECT_EQ(types[81], 0);  // no EMR_STRETCHDIBITS
}
