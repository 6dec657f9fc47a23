/*
 * Builds small reports in memory, prepares them into a page store and checks what comes back after
 * saving, loading, unloading to disk, appending and drawing. Most tests use one fixture whose
 * run() plays the engine's part: it changes the template objects and hands the band to the store
 * once per page. The store keeps what differs from the template, and GetPage turns that back into
 * objects, so tests set options and template values before run() and compare rebuilt pages after
 * it. The outline factory is global state, so it is swapped and put back around the stores.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>

#include "EngineTestSupport.h"
#include "core/vlxBands.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxStartup.h"
#include "core/vlxView.h"
#include "core/vlxXML.h"
#include "core/vlxXMLSerializer.h"
#include "engine/vlxDictionary.h"
#include "engine/vlxOutline.h"
#include "engine/vlxPictureCache.h"
#include "engine/vlxPreparedStartup.h"
#include "engine/vlxPreviewPages.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Pictures.h"
#include "support/TestSupport.h"

using namespace velmora;
using velmora::test::encodedImage;
using velmora::test::runTool;

namespace {

// No format is passed along, so LoadFromStream has to tell PNG from JPEG by the bytes themselves.
// The picture and its stream end with this call, so SetPicture must take what it needs before it
// returns.
void setPicture(TvlxPictureView* view, const QByteArray& bytes)
{
  TPicture picture;
  TBytesStream stream(bytes);
  picture.LoadFromStream(stream);
  view->SetPicture(&picture);
}

// A template of one page with a data band that holds a memo and a picture,
// prepared into `pages` page by page as the engine does.
struct FilePrepared {
  FilePrepared()
  {
    vlxObjectModelStartup();
    vlxRegisterReportObjects();
    // Installed before the store is created, so that the store finds it whenever it asks for its
    // outline. The factory that was there before is kept for the destructor.
    previous = vlxSetOutlineFactory([](TvlxCustomPreviewPages* p) { return new TvlxOutline(p); });
    // The page, band and views are never deleted here: each is created with the report or its
    // container as parent, and the raw pointers are only handles for changing the template between
    // pages.
    page = new TvlxReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    band = new TvlxMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 20, 700, 60);
    memo = new TvlxMemoView(band);
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetBounds(10, 0, 200, 20);
    picture = new TvlxPictureView(band);
    picture->SetName(QStringLiteral("Picture1"));
    picture->SetBounds(300, 0, 40, 40);
    pages = std::make_unique<TvlxPreviewPages>(&report);
  }
  ~FilePrepared()
  {
    // The store goes while the report and its outline factory are still in place. Left to the
    // member destructor, it would go only after the factory had been put back.
    pages.reset();
    vlxSetOutlineFactory(previous);
  }

  // Every page but the current one goes to a private file in Folder.
  void unloadPagesTo(const QTemporaryDir& Folder)
  {
    report.EngineOptions()->SetUseFileCache(true);
    report.EngineOptions()->SetMaxMemSize(0);
    report.EngineOptions()->SetTempDir(Folder.path());
  }

  // Plays one engine pass. The source page is registered first, while the objects still hold their
  // template values, because later copies are stored as differences from it. For each page the
  // memo, picture and band are then changed in place and the band is added together with its
  // children. The two closing calls end the logical page numbering and the preparation.
  void run(int count)
  {
    pages->Initialize();
    pages->AddSourcePage(page);
    pages->BeginPass();
    for (int i = 0; i < count; ++i) {
      pages->AddPage(page);
      memo->SetText(QStringLiteral("Page %1 & <more>").arg(i));
      if (i == 0) setPicture(picture, encodedImage(12, 8, "PNG"));
      // From the third page on the picture is left as it was, so a run of three or more pages
      // repeats the JPEG and gives the picture cache something to share.
      if (i == 1) setPicture(picture, encodedImage(20, 10, "JPEG"));
      // The template band stands at 20, so page 0 has no difference in its top, while page 2 gets
      // 22.
      band->SetTop(20 + i);
      pages->AddObject(band);
      // AddItem steps down into the item it adds. Without going back to the root each time, every
      // entry would become a child of the one before it instead of a sibling.
      pages->Outline()->LevelRoot();
      pages->Outline()->AddItem(QStringLiteral("Page %1").arg(i), 20);
    }
    pages->ResetLogicalPageNumber();
    pages->Finish();
  }

  TvlxReport report;
  TvlxOutlineFactory previous;
  TvlxReportPage* page;
  TvlxMasterData* band;
  TvlxMemoView* memo;
  TvlxPictureView* picture;
  std::unique_ptr<TvlxPreviewPages> pages;
};

// Gives null both when no object has the name and when the object is of another type. The page
// itself must not be null, as it is used unchecked.
template <class T>
T* find(TvlxComponent* page, const char* name)
{
  return dynamic_cast<T*>(page->FindObject(QString::fromLatin1(name)));
}

QByteArray saved(TvlxPreviewPages& pages)
{
  TMemoryStream stream;
  pages.SaveToStream(stream);
  return stream.Bytes();
}

}  // namespace

TEST(PreparedPages, ObjectsAreStoredAsDifferencesAndRebuilt)
{
  FilePrepared p;
  p.run(3);
  ASSERT_EQ(p.pages->Count(), 3);
  // The store names its source objects with a letter and a number, and the dictionary maps these
  // back to the source page and object. The short names are what the page items carry.
  EXPECT_EQ(p.pages->Dictionary()->GetSourceName(QStringLiteral("b1")), QStringLiteral("Page0.MasterData1"));
  EXPECT_EQ(p.pages->Dictionary()->GetSourceName(QStringLiteral("m1")), QStringLiteral("Page0.Memo1"));
  EXPECT_EQ(p.pages->Dictionary()->GetSourceName(QStringLiteral("p1")), QStringLiteral("Page0.Picture1"));
  EXPECT_EQ(p.pages->PageItem(0)->Name(), QStringLiteral("page0"));
  EXPECT_EQ(p.pages->PageItem(0)->GetItem(0)->Name(), QStringLiteral("b1"));
  // Two pictures stored: the third page repeats the second's.
  EXPECT_EQ(p.pages->PictureCache()->Count(), 2);
  for (int i = 0; i < 3; ++i) {
    TvlxComponent* page = p.pages->GetPage(i);
    ASSERT_NE(page, nullptr);
    auto* memo = find<TvlxMemoView>(page, "Memo1");
    ASSERT_NE(memo, nullptr) << i;
    // The comparison is trimmed, so white space or a line end around the memo text does not count,
    // while the & and < inside it must survive.
    EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Page %1 & <more>").arg(i));
    EXPECT_EQ(find<TvlxBand>(page, "MasterData1")->Top(), 20 + i);
    auto* picture = find<TvlxPictureView>(page, "Picture1");
    ASSERT_NE(picture, nullptr);
    // Width tells the two pictures apart: 12 for the PNG of page 0, 20 for the JPEG that pages 1
    // and 2 share.
    EXPECT_EQ(picture->Picture()->Width(), i == 0 ? 12 : 20) << i;
  }
  EXPECT_EQ(p.pages->GetPageSize(0).X, int(p.page->Width() + 0.5));
  // Index 7 is past the last page: the answer is a zero size, not an error.
  EXPECT_EQ(p.pages->GetPageSize(7).X, 0);
}

TEST(PreparedPages, FileRoundTripIsByteIdenticalAndCheckedByXmllint)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FilePrepared p;
  p.report.SetDotMatrixReport(true);
  // The quotation marks in the name have to be escaped in the attribute and come back unchanged on
  // loading.
  p.report.ReportOptions()->SetName(QStringLiteral("Sales \"2026\""));
  p.run(3);
  const QString first = dir.filePath(QStringLiteral("first.vp3"));
  p.pages->SaveToFile(first);
  // These checks look at the file with an outside parser and are skipped where xmllint is not
  // installed. The rest of the test does not depend on them.
  if (velmora::test::haveTool(QStringLiteral("xmllint"))) {
    EXPECT_EQ(runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), first}).exitCode, 0);
    // XPath counts from 1, so *[3] is the page with index 2. A missing attribute would give an
    // empty string, so "0" shows that the attribute is there, and the count below shows that no
    // other page has it.
    const auto ld = runTool(
        QStringLiteral("xmllint"),
        {QStringLiteral("--xpath"), QStringLiteral("string(/preparedreport/previewpages/*[3]/@ld)"), first});
    EXPECT_EQ(ld.out.trimmed(), QByteArray("0"));
    const auto ld2 = runTool(
        QStringLiteral("xmllint"),
        {QStringLiteral("--xpath"), QStringLiteral("count(/preparedreport/previewpages/*[@ld])"), first});
    EXPECT_EQ(ld2.out.trimmed(), QByteArray("1"));
    const auto order =
        runTool(QStringLiteral("xmllint"),
                {QStringLiteral("--xpath"), QStringLiteral("name(/preparedreport/*[4])"), first});
    EXPECT_EQ(order.out.trimmed(), QByteArray("report"));
  }

  // A second fixture with its own report. Dot matrix mode and the report name were not set on it,
  // so finding them after the load proves that they came from the file.
  FilePrepared q;
  ASSERT_TRUE(q.pages->LoadFromFile(first, false));
  EXPECT_EQ(q.report.Errors()->Count(), 0) << q.report.Errors()->Text().toStdString();
  EXPECT_TRUE(q.report.DotMatrixReport());
  EXPECT_EQ(q.report.ReportOptions()->Name(), QStringLiteral("Sales \"2026\""));
  ASSERT_EQ(q.pages->Count(), 3);
  EXPECT_EQ(q.pages->PictureCache()->Count(), 2);
  auto* memo = find<TvlxMemoView>(q.pages->GetPage(2), "Memo1");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Page 2 & <more>"));
  EXPECT_EQ(find<TvlxPictureView>(q.pages->GetPage(1), "Picture1")->Picture()->Width(), 20);
  // Saving what was just loaded must give the same bytes again. cmp returns 0 only for equal
  // files, so a change in attribute order or number format would show up here.
  const QString second = dir.filePath(QStringLiteral("second.vp3"));
  q.pages->SaveToFile(second);
  EXPECT_EQ(runTool(QStringLiteral("cmp"), {first, second}).exitCode, 0);

  // Partial loading leaves the third page in the stream until it is needed.
  FilePrepared r;
  QFile file(first);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  TBytesStream bytes(file.readAll());
  // For LoadFromStream the second argument asks for partial loading. The stream has to stay alive
  // after the call, because GetPage(2) below still reads the page from it.
  r.pages->LoadFromStream(bytes, true);
  TvlxXMLDocument* doc = r.pages->XMLDoc();
  TvlxXMLItem* pagesItem = doc->Root()->GetItem(doc->Root()->Find(QStringLiteral("previewpages")));
  EXPECT_FALSE(pagesItem->GetItem(2)->Loaded());
  memo = find<TvlxMemoView>(r.pages->GetPage(2), "Memo1");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Page 2 & <more>"));

  // For LoadFromFile the second argument decides how a missing file is reported: false gives a
  // false result, true throws.
  EXPECT_FALSE(q.pages->LoadFromFile(dir.filePath(QStringLiteral("missing.vp3")), false));
  EXPECT_THROW(q.pages->LoadFromFile(dir.filePath(QStringLiteral("missing.vp3")), true), Exception);
}

TEST(PreparedPages, CompactPagesWriteTheSameFileAsTheirItems)
{
  // The pages the engine writes keep their objects in compact form; the
  // file is the same as from the same pages held as XML items, also while
  // pages are moved out to the temporary file.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FilePrepared compact;
  compact.run(6);
  ASSERT_TRUE(compact.pages->PageIsCompact(3));
  // This byte array is the reference for the whole test: the second save, the unloaded store and
  // the store turned into items are all compared with it.
  const QByteArray fromCompact = saved(*compact.pages);
  EXPECT_EQ(saved(*compact.pages), fromCompact);  // saving leaves the pages as they were
  ASSERT_TRUE(compact.pages->PageIsCompact(3));

  FilePrepared unloaded;
  unloaded.report.EngineOptions()->SetUseFileCache(true);
  unloaded.report.EngineOptions()->SetMaxMemSize(0);
  unloaded.report.EngineOptions()->SetTempDir(dir.path());
  unloaded.run(6);
  TvlxXMLItem* root = unloaded.pages->XMLDoc()->Root();
  // Checked through the document root and not through PageItem, since asking the store for a
  // page's item would bring the page into memory.
  EXPECT_FALSE(root->GetItem(root->Find(QStringLiteral("previewpages")))->GetItem(3)->Loaded());
  EXPECT_EQ(saved(*unloaded.pages), fromCompact);
  // Saving must be able to write a page that is out in the file without keeping it in memory
  // afterwards, or a long report would fill memory on its first save.
  EXPECT_FALSE(root->GetItem(root->Find(QStringLiteral("previewpages")))->GetItem(3)->Loaded());

  // Asking for the page items turns the pages into items for good.
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(compact.pages->PageItem(i), nullptr);
    EXPECT_FALSE(compact.pages->PageIsCompact(i));
  }
  // The band was at 20 in the template and at 20 + 2 on this page, and nothing else about it
  // changed, so its top is the only attribute stored.
  EXPECT_EQ(compact.pages->PageItem(2)->GetItem(0)->Text(), QStringLiteral("t=\"22\""));
  EXPECT_EQ(saved(*compact.pages), fromCompact);
  auto* memo = find<TvlxMemoView>(compact.pages->GetPage(4), "Memo1");
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Page 4 & <more>"));
}

TEST(PreparedPages, UnloadedPagesRebuildEqualAndTheFileGoesWithClear)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FilePrepared p;
  p.unloadPagesTo(dir);
  p.report.PreviewOptions()->SetPictureCacheInFile(true);
  // Two cached pages against eight visited: walking from first to last pushes earlier pages out,
  // so the second round has to rebuild them from their stored form.
  p.report.PreviewOptions()->SetPagesInCache(2);
  p.run(8);
  EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 8; ++i) {
      auto* memo = find<TvlxMemoView>(p.pages->GetPage(i), "Memo1");
      ASSERT_NE(memo, nullptr) << i;
      EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Page %1 & <more>").arg(i));
      EXPECT_EQ(find<TvlxPictureView>(p.pages->GetPage(i), "Picture1")->Picture()->Width(), i == 0 ? 12 : 20);
    }
  }
  // Clearing the page cache (the export driver does after every page)
  // sends the pages read back to the file, as eviction does.
  TvlxXMLItem* root = p.pages->XMLDoc()->Root();
  TvlxXMLItem* section = root->GetItem(root->Find(QStringLiteral("previewpages")));
  for (int i = 0; i < 8; ++i) {
    ASSERT_NE(p.pages->GetPage(i), nullptr);
    p.pages->ClearPageCache();
    // Looks again at the pages visited so far, so a page that crept back into memory on a later
    // step is caught too.
    for (int k = 0; k <= i; ++k) {
      const TvlxXMLItem* item = section->GetItem(k);
      // Pages not marked unloadable may stay in memory. For those that are marked, the cleared
      // cache must have sent the objects back to the file.
      EXPECT_TRUE(!item->Unloadable() || !item->Loaded()) << k;
    }
  }
  p.pages->Clear();
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A page handed out (as the workbook export hands pages to its workers)
// belongs to the caller: asked for again, the store rebuilds it, and
// clearing the cache still sends the page's objects back to the file.
TEST(PreparedPages, ATakenPageIsRebuiltAndItsItemStillUnloaded)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FilePrepared p;
  p.unloadPagesTo(dir);
  p.run(3);
  TvlxComponent* page = p.pages->GetPage(1);
  ASSERT_NE(page, nullptr);
  // From here the caller owns the page. Keeping it alive also makes the address comparison below
  // meaningful, since a rebuilt page cannot land on an address still in use.
  const std::unique_ptr<TvlxComponent> taken = p.pages->TakePage(page);
  EXPECT_EQ(taken.get(), page);
  // The store no longer holds this page, so a second request for the same pointer gives null and
  // does not hand out ownership twice.
  EXPECT_EQ(p.pages->TakePage(page), nullptr);
  TvlxComponent* again = p.pages->GetPage(1);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, page);
  for (TvlxComponent* copy : {page, again}) {
    auto* memo = find<TvlxMemoView>(copy, "Memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Page 1 & <more>"));
  }
  // With this copy taken as well, the cache has no built page left for index 1. ClearPageCache
  // must still unload the page's item, which GetPage had read back.
  const std::unique_ptr<TvlxComponent> second = p.pages->TakePage(again);
  EXPECT_EQ(second.get(), again);
  p.pages->ClearPageCache();
  TvlxXMLItem* root = p.pages->XMLDoc()->Root();
  const TvlxXMLItem* item = root->GetItem(root->Find(QStringLiteral("previewpages")))->GetItem(1);
  EXPECT_TRUE(!item->Unloadable() || !item->Loaded());
  EXPECT_EQ(p.pages->TakePage(nullptr), nullptr);
}

TEST(PreparedPages, AddFromAppendsPagesAnchorsAndOutline)
{
  FilePrepared p;
  p.run(2);
  FilePrepared q;
  q.run(3);
  TvlxCustomEngine engine(&q.report);
  // AddAnchor takes its position from the store's current page and the engine's CurY, so both are
  // set by hand, as no engine is running.
  q.pages->Engine = &engine;
  q.pages->CurPage = 2;
  engine.CurY = 40;
  q.pages->AddAnchor(QStringLiteral("Total"));
  // The engine is declared after q and is destroyed before it, so the store must not keep the
  // pointer.
  q.pages->Engine = nullptr;
  p.pages->AddFrom(q.pages.get());
  ASSERT_EQ(p.pages->Count(), 5);
  EXPECT_EQ(p.pages->PageItem(4)->Name(), QStringLiteral("TvlxReportPage"));
  EXPECT_FALSE(p.pages->PageItem(4)->Unloadable());
  // The anchor was on page index 2 of q. Two pages of p come before it, which makes index 4, and
  // GetAnchorPage counts from 1, hence 5. The name is matched without regard to case.
  EXPECT_EQ(p.pages->GetAnchorPage(QStringLiteral("total")), 5);
  EXPECT_EQ(q.pages->CurPage, -1);
  for (int i = 0; i < 5; ++i) {
    auto* memo = find<TvlxMemoView>(p.pages->GetPage(i), "Memo1");
    ASSERT_NE(memo, nullptr) << i;
    // Pages 0 and 1 are p's own, and 2 to 4 are q's pages 0 to 2, so the text starts again at
    // "Page 0".
    EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("Page %1 & <more>").arg(i < 2 ? i : i - 2));
  }
  TvlxCustomOutline* outline = p.pages->Outline();
  outline->LevelRoot();
  ASSERT_EQ(outline->Count(), 5);
  QString text;
  int page = -1, top = -1;
  // The fifth entry is q's third one. Its text still says "Page 2", but its page index has moved
  // from 2 to 4 by the two pages in front.
  outline->GetItem(4, text, page, top);
  EXPECT_EQ(text, QStringLiteral("Page 2"));
  EXPECT_EQ(page, 4);
  // The appended pages survive the file.
  const QByteArray bytes = saved(*p.pages);
  FilePrepared r;
  TBytesStream stream(bytes);
  r.pages->LoadFromStream(stream, false);
  ASSERT_EQ(r.pages->Count(), 5);
  EXPECT_EQ(find<TvlxMemoView>(r.pages->GetPage(3), "Memo1")->Text().trimmed(),
            QStringLiteral("Page 1 & <more>"));
}

TEST(PreparedPages, MirrorMarginsSwapOnEvenPages)
{
  FilePrepared p;
  p.page->SetLeftMargin(30);
  p.page->SetRightMargin(5);
  p.page->SetMirrorMargins(true);
  // With the memo at the left edge of its band, the first red column is exactly where the left
  // margin ends.
  p.memo->SetLeft(0);
  p.memo->SetColor(clRed);
  p.run(2);
  // The leftmost red column: the memo stands at the left margin, 30 mm on
  // the first page and 5 mm on the second.
  int firstRed[2] = {-1, -1};
  for (int i = 0; i < 2; ++i) {
    TBitmap bitmap;
    bitmap.SetWidth(400);
    bitmap.SetHeight(200);
    bitmap.Canvas()->Brush()->SetColor(clWhite);
    bitmap.Canvas()->FillRect(TRect{0, 0, 400, 200});
    p.pages->DrawPage(i, bitmap.Canvas(), 1, 1, 0, 0);
    const QImage image = bitmap.ToImage();
    // Searches column by column from the left. The break leaves only the inner loop, and the loop
    // condition ends the outer one once a column is found. If no red is drawn the value stays -1
    // and the range checks at the end fail.
    for (int x = 0; x < image.width() && firstRed[i] < 0; ++x)
      for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == QColor(Qt::red)) {
          firstRed[i] = x;
          break;
        }
    auto* page = dynamic_cast<TvlxReportPage*>(p.pages->GetPage(i));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->LeftMargin(), 30);  // restored after drawing
    EXPECT_EQ(page->RightMargin(), 5);
  }
  // Millimetres times 3.77953 pixels gives about 113 for the first page and about 19 for the
  // second. The tolerance of 2 pixels absorbs rounding.
  EXPECT_NEAR(firstRed[0], 30 * 3.77953, 2);
  EXPECT_NEAR(firstRed[1], 5 * 3.77953, 2);
}

TEST(PreparedPages, DamagedAndHostileFilesAreData)
{
  FilePrepared p;
  p.run(1);
  const QByteArray good = saved(*p.pages);

  // Truncated anywhere: "Invalid file format", and the store stays usable.
  for (qsizetype cut : {qsizetype(10), good.size() / 3, good.size() / 2, good.size() - 5}) {
    FilePrepared q;
    TBytesStream stream(good.left(cut));
    try {
      q.pages->LoadFromStream(stream, false);
      // Reached only when the load did not throw, which is a failure for each of these lengths.
      ADD_FAILURE() << "loaded a file cut at " << cut;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid file format")) << cut;
    }
    EXPECT_EQ(q.pages->Count(), 0);
  }
  {
    FilePrepared q;
    // Well-formed XML with the wrong root element: it is refused by its content, not by a parse
    // error.
    TBytesStream stream(QByteArray(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?><template/>)"));
    EXPECT_THROW(q.pages->LoadFromStream(stream, false), TvlxInvalidXMLException);
  }

  // A hostile file: a dataset, a report and a dialog object in a source
  // page, a script event and a file link on objects, extra report settings.
  QByteArray hostile = good;
  hostile.replace(
      "<TvlxMasterData ",
      "<TvlxDBDataset Name=\"Evil\"/><TvlxReport Name=\"R\"/><TvlxMasterData OnBeforePrint=\"Evil\" ");
  hostile.replace("<TvlxPictureView ", "<TvlxPictureView FileLink=\"/etc/passwd\" ");
  hostile.replace("ReportOptions.Name=", "EngineOptions.TempDir=\"/tmp/evil\" ReportOptions.Name=");
  hostile.replace("<page0>", "<page0><TvlxReport Name=\"R2\"/>");
  // Guards the patterns above: if none of them occurred in the saved file, the checks below would
  // run on an unchanged one and prove nothing.
  ASSERT_NE(hostile, good);
  FilePrepared q;
  const QString tempDir = q.report.EngineOptions()->TempDir();
  TBytesStream stream(hostile);
  q.pages->LoadFromStream(stream, false);
  EXPECT_EQ(q.report.EngineOptions()->TempDir(), tempDir);
  ASSERT_EQ(q.pages->SourcePageCount(), 1);
  TvlxComponent* source = q.pages->SourcePage(0);
  EXPECT_EQ(source->FindObject(QStringLiteral("Evil")), nullptr);
  EXPECT_EQ(source->FindObject(QStringLiteral("R")), nullptr);
  // The band itself must load; only its event is dropped. The picture and its file link follow the
  // same rule.
  auto* band = dynamic_cast<TvlxBand*>(source->FindObject(QStringLiteral("MasterData1")));
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(band->OnBeforePrint().isEmpty());
  auto* picture = dynamic_cast<TvlxPictureView*>(source->FindObject(QStringLiteral("Picture1")));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->FileLink().isEmpty());
  TvlxComponent* page = q.pages->GetPage(0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->FindObject(QStringLiteral("R2")), nullptr);
  // Counted after GetPage, so that messages from rebuilding the page are included. The refused
  // objects are reported in the error list while the load itself goes through.
  EXPECT_GE(q.report.Errors()->Count(), 2);
}
TEST(PreparedPages, ReportsCreateTheStoreAndOutlineOnceRegistered)
{
  // The startup call replaces both global factories, so they are read first and restored at the
  // end. The report lives in the inner block so that it is gone before that happens.
  const TvlxPreviewPagesFactory pagesBefore = vlxPreviewPagesFactory();
  const TvlxOutlineFactory outlineBefore = vlxOutlineFactory();
  vlxPreparedPagesStartup();
  {
    TvlxReport report;
    auto* pages = dynamic_cast<TvlxPreviewPages*>(report.PreviewPages());
    ASSERT_NE(pages, nullptr);
    EXPECT_NE(dynamic_cast<TvlxOutline*>(pages->Outline()), nullptr);
    EXPECT_EQ(pages->Report(), &report);
  }
  vlxSetPreviewPagesFactory(pagesBefore);
  vlxSetOutlineFactory(outlineBefore);
}

namespace {
// Writes the events down as short words in the order of their arrival, so one string comparison
// checks kind, page number and order together.
struct ProgressLog {
  void Start(TvlxReport*, TvlxProgressType Type, int) { events << QStringLiteral("start%1").arg(int(Type)); }
  void Step(TvlxReport*, TvlxProgressType Type, int Page)
  {
    events << QStringLiteral("%1:%2").arg(int(Type)).arg(Page);
  }
  void Stop(TvlxReport*, TvlxProgressType Type, int) { events << QStringLiteral("stop%1").arg(int(Type)); }
  QStringList events;
};
}  // namespace

TEST(PreparedPages, PreparationReportsProgressPerPage)
{
  FilePrepared p;
  ProgressLog log;
  p.report.OnProgressStart = TvlxReport::TProgressEvent(&log, &ProgressLog::Start);
  p.report.OnProgress = TvlxReport::TProgressEvent(&log, &ProgressLog::Step);
  p.report.OnProgressStop = TvlxReport::TProgressEvent(&log, &ProgressLog::Stop);
  p.run(3);
  // Type 0 throughout, and the steps count pages from 1 although page indexes start at 0.
  EXPECT_EQ(log.events.join(u' '), QStringLiteral("start0 0:1 0:2 0:3 stop0"));
}

// Each copy of a source object is rebuilt with the values it was prepared
// with, over every kind of value its differences carry, and several copies
// of one class on a page each get their own.
TEST(PreparedPages, RebuiltCopiesCarryTheirOwnValuesOfEveryKind)
{
  FilePrepared p;
  // The changes add up, because they are applied to the same memo one after the other: copy 3 has
  // the new left, alignment, rotation and colour together. The last two undo or replace earlier
  // ones, so a value left over from a previous copy would show.
  const std::vector<std::function<void(TvlxMemoView*)>> changes{
      [](TvlxMemoView* m) { m->SetLeft(15.5); },                          // float
      [](TvlxMemoView* m) { m->SetHAlign(haRight); },                     // enumeration
      [](TvlxMemoView* m) { m->SetRotation(90); },                        // integer
      [](TvlxMemoView* m) { m->SetColor(255); },                          // integer
      [](TvlxMemoView* m) { m->Font()->SetStyle(TFontStyles{fsBold}); },  // nested set
      [](TvlxMemoView* m) {
        m->Frame()->SetTyp(TvlxFrameTypes{ftLeft, ftTop});
      },                                                                           // nested set
      [](TvlxMemoView* m) { m->Font()->SetName(QStringLiteral("Courier New")); },  // nested string
      [](TvlxMemoView* m) { m->SetTagStr(QStringLiteral("a \"b\" & <c>")); },      // string
      [](TvlxMemoView* m) { m->DisplayFormat()->SetKind(fkNumeric); },             // a class property's
      [](TvlxMemoView* m) { m->DisplayFormat()->SetDecimalSeparator(QStringLiteral(",")); },
      [](TvlxMemoView* m) { m->SetLeft(3); },  // changed back
      [](TvlxMemoView* m) { m->Font()->SetStyle(TFontStyles{}); },
  };
  TMemoryStream unused;
  // Only ObjToXML is used, which returns its text; the stream is there because the constructor
  // wants one.
  TvlxXMLSerializer writer(unused);
  std::vector<QString> expected;
  p.pages->Initialize();
  p.pages->AddSourcePage(p.page);
  p.pages->BeginPass();
  for (size_t i = 0; i < changes.size(); ++i) {
    // Two copies of the band on each page.
    if (i % 2 == 0) p.pages->AddPage(p.page);
    changes[i](p.memo);
    p.memo->SetText(QStringLiteral("copy %1").arg(i));
    p.pages->AddObject(p.band);
    // Taken at once, before the next change alters the memo, so each entry describes the memo just
    // as it was added.
    expected.push_back(writer.ObjToXML(p.memo));
  }
  p.pages->Finish();
  // Twelve changes at two copies a page make six pages.
  ASSERT_EQ(p.pages->Count(), int(changes.size() / 2));
  // The second pass runs after the page cache was cleared, so its pages are rebuilt anew and must
  // match the same texts.
  for (int pass = 0; pass < 2; ++pass) {
    size_t copy = 0;
    for (int i = 0; i < p.pages->Count(); ++i) {
      TvlxComponent* page = p.pages->GetPage(i);
      ASSERT_NE(page, nullptr);
      for (TvlxComponent* band : page->Objects()) {
        for (TvlxComponent* child : band->Objects()) {
          auto* memo = dynamic_cast<TvlxMemoView*>(child);
          // The band also holds the picture, which has no entry in the expected list.
          if (!memo) continue;
          ASSERT_LT(copy, expected.size());
          EXPECT_EQ(writer.ObjToXML(memo), expected[copy]) << "copy " << copy << " pass " << pass;
          ++copy;
        }
      }
    }
    EXPECT_EQ(copy, expected.size());
    p.pages->ClearPageCache();
  }
}
