// The paged matrix builds, part by part, the grid one matrix builds for
// all pages at once: the same lines, the same rows and cells, objects with
// the same spans, texts and styles (whose numbers may differ).
#include <gtest/gtest.h>

#include <QStringList>

#include "core/vlxMemo.h"
#include "core/vlxView.h"
#include "export/vlxExportMatrix.h"
#include "export/vlxExportPagedMatrix.h"
#include "platform/graphics/Pictures.h"

using namespace velmora;

namespace {

// The report objects of the pages, kept until the test ends.
struct Pages {
  std::vector<std::unique_ptr<TvlxView>> Views;

  TvlxMemoView* Memo(Extended left, Extended top, Extended width, Extended height, const QString& text)
  {
    auto* memo = new TvlxMemoView(nullptr);
    memo->SetBounds(left, top, width, height);
    memo->SetText(text);
    Views.emplace_back(memo);
    return memo;
  }
  TvlxShapeView* Rect(Extended left, Extended top, Extended width, Extended height, TColor fill)
  {
    auto* shape = new TvlxShapeView(nullptr);
    shape->SetBounds(left, top, width, height);
    shape->SetColor(fill);
    Views.emplace_back(shape);
    return shape;
  }
  TvlxPictureView* Picture(Extended left, Extended top, Extended width, Extended height)
  {
    auto* picture = new TvlxPictureView(nullptr);
    picture->SetBounds(left, top, width, height);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    TBitmap bitmap;
    bitmap.SetImage(image);
    picture->Picture()->Assign(&bitmap);
    Views.emplace_back(picture);
    return picture;
  }
};

// Three pages of objects that exercise every step of the grid building:
// a transparent memo over a filled rectangle, a memo over the middle of a
// larger one (pieces), framed memos stacked across a page end with no gap
// (shared borders), gaps (empty rows), a picture, lines.
std::vector<std::vector<TvlxView*>> BuildPages(Pages& p)
{
  std::vector<std::vector<TvlxView*>> pages(3);
  TvlxFrameTypes all{ftLeft, ftRight, ftTop, ftBottom};
  pages[0].push_back(p.Memo(38, 38, 300, 20, "Title <b>bold</b>"));
  pages[0].push_back(p.Rect(38, 70, 200, 40, clYellow));
  pages[0].push_back(p.Memo(48, 80, 100, 20, "over yellow"));
  pages[0].push_back(p.Memo(38, 140, 300, 100, "big"));
  pages[0].push_back(p.Memo(100, 170, 60, 20, "inside"));
  pages[0].push_back(p.Picture(400, 140, 50, 30));
  TvlxMemoView* last = p.Memo(38, 300, 200, 20, "framed end");
  last->Frame()->SetTyp(all);
  pages[0].push_back(last);
  TvlxMemoView* first = p.Memo(38, 0, 200, 20, "framed start");
  first->Frame()->SetTyp(all);
  pages[1].push_back(first);
  pages[1].push_back(p.Memo(138, 60, 100, 20, "second"));
  auto* line = new TvlxLineView(nullptr);
  line->SetBounds(38, 90, 300, 0);
  p.Views.emplace_back(line);
  pages[1].push_back(line);
  pages[2].push_back(p.Memo(38, 38, 120.2, 20, "third"));
  pages[2].push_back(p.Memo(158.4, 38, 80, 20, "beside"));
  return pages;
}

QString StyleText(const TvlxIEMStyle* s)
{
  if (!s) return QStringLiteral("none");
  return QStringLiteral("%1/%2/%3/%4/%5")
      .arg(s->Color)
      .arg(s->FrameTyp.Contains(ftLeft) * 1 + s->FrameTyp.Contains(ftRight) * 2 +
           s->FrameTyp.Contains(ftTop) * 4 + s->FrameTyp.Contains(ftBottom) * 8)
      .arg(s->FrameWidth)
      .arg(s->Font->Name())
      .arg(s->Font->Size());
}

// One text per row: its height, then per column the object that starts
// there (text, spans, style, picture size), "-" for an empty cell and "^"
// for a cell of an object that started earlier.
QStringList Rows(TvlxIEMatrix& m)
{
  QStringList rows;
  for (int r = 0; r + 1 < m.Height(); ++r) {
    QString row = QStringLiteral("%1:").arg(m.GetYPosById(r + 1) - m.GetYPosById(r));
    for (int c = 0; c + 1 < m.Width(); ++c) {
      const int id = m.GetCell(c, r);
      if (id < 0) {
        row += QStringLiteral(" -");
        continue;
      }
      TvlxIEMObject* o = m.GetObjectById(id);
      if (o->Counter) {
        row += QStringLiteral(" ^");
        continue;
      }
      o->Counter = 1;
      int x, y, dx, dy;
      m.GetObjectPos(id, x, y, dx, dy);
      row += QStringLiteral(" [%1 %2x%3 %4 %5]")
                 .arg(o->Memo().Text().trimmed())
                 .arg(dx)
                 .arg(dy)
                 .arg(StyleText(o->Style))
                 .arg(o->Image() ? QStringLiteral("%1x%2 #%3")
                                       .arg(o->Image()->Width())
                                       .arg(o->Image()->Height())
                                       .arg(o->Image()->Image().pixel(3, 3), 0, 16)
                                 : QString());
    }
    rows << row;
  }
  return rows;
}

void Configure(TvlxIEMatrix& m, bool EmptyLines)
{
  m.Inaccuracy = 0.5;
  m.FramesOptimization = true;
  m.EmptyLines = EmptyLines;
  m.ShowProgress = false;
}

}  // namespace

class PagedMatrix : public ::testing::TestWithParam<bool> {};

TEST_P(PagedMatrix, PartsAreTheWholeGrid)
{
  const bool emptyLines = GetParam();
  Pages objects;
  const auto pages = BuildPages(objects);

  TvlxIEMatrix whole;
  Configure(whole, emptyLines);
  for (size_t i = 0; i < pages.size(); ++i) {
    for (TvlxView* v : pages[i])
      whole.AddObject(v);
    whole.AddPage(poPortrait, 794, 400, 10, 10, 10, 10, false, int(i));
  }
  whole.Prepare();
  const QStringList expected = Rows(whole);

  for (bool fileCache : {true, false}) {
    SCOPED_TRACE(fileCache ? "file cache" : "memory");
    TvlxIEMPagedMatrix paged(fileCache, QString());
    Configure(paged.Matrix(), emptyLines);
    for (size_t i = 0; i < pages.size(); ++i) {
      for (TvlxView* v : pages[i])
        paged.AddObject(v);
      EXPECT_GT(paged.Matrix().ObjectsCount(), 0);
      paged.AddPage(poPortrait, 794, 400, 10, 10, 10, 10, false, int(i));
      EXPECT_EQ(paged.Matrix().ObjectsCount(), 0);  // the page left memory
    }
    paged.Prepare();
    EXPECT_EQ(paged.Width(), whole.Width());
    QStringList rows;
    int parts = 0;
    paged.ForEachPart([&](TvlxIEMatrix& part) {
      ++parts;
      rows += Rows(part);
      return true;
    });
    EXPECT_EQ(parts, 3);
    EXPECT_EQ(rows, expected);
    if (emptyLines) {
      EXPECT_EQ(paged.Height(), whole.Height());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EmptyLines, PagedMatrix, ::testing::Bool());

// A grid without any object, and objects after the last page.
TEST(PagedMatrixEdges, NoObjectsAndObjectsAfterTheLastPage)
{
  TvlxIEMPagedMatrix empty(false, QString());
  empty.AddPage(poPortrait, 794, 400, 10, 10, 10, 10, false, 0);
  empty.Prepare();
  int parts = 0;
  empty.ForEachPart([&](TvlxIEMatrix& part) {
    ++parts;
    EXPECT_LT(part.Height(), 2);
    return true;
  });
  EXPECT_EQ(parts, 1);

  Pages objects;
  TvlxIEMPagedMatrix trailing(false, QString());
  trailing.AddObject(objects.Memo(0, 0, 50, 20, "a"));
  trailing.AddPage(poPortrait, 794, 400, 10, 10, 10, 10, false, 0);
  trailing.AddObject(objects.Memo(0, 10, 50, 20, "b"));
  trailing.Prepare();
  QStringList texts;
  trailing.ForEachPart([&](TvlxIEMatrix& part) {
    for (int i = 0; i < part.ObjectsCount(); ++i)
      texts << part.GetObjectById(i)->Memo().Text().trimmed();
    return true;
  });
  EXPECT_EQ(texts, (QStringList{"a", "b"}));
}
