/*
 * Tests the page store and its outline at the level of their XML items, mostly with bare named
 * items in place of report objects. The store keeps pages, anchors, outline and logical page
 * numbers as sections of one document, and the tests look into these sections to see what a call
 * changed. Much depends on state set from outside: CurPage selects the page being written, and the
 * attached engine supplies CurY for anchors. An engine that is a local variable is detached again
 * before the test ends.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxXML.h"
#include "engine/vlxOutline.h"
#include "engine/vlxPreviewPages.h"

using namespace velmora;

namespace {

// A store of its own report with an outline, as the engine sees it.
struct Store {
  Store()
  {
    // The outline tests cast the store's outline to TvlxOutline, so the factory has to be in place
    // before the store is made.
    previous = vlxSetOutlineFactory([](TvlxCustomPreviewPages* pages) { return new TvlxOutline(pages); });
    pages = std::make_unique<TvlxPreviewPages>(&report);
  }
  ~Store()
  {
    pages.reset();
    vlxSetOutlineFactory(previous);
  }
  // Gives null when the document has no such section, which one test uses to see that a section
  // was removed.
  TvlxXMLItem* section(const char* name) const
  {
    const int i = pages->XMLDoc()->Root()->Find(QString::fromLatin1(name));
    return i < 0 ? nullptr : pages->XMLDoc()->Root()->GetItem(i);
  }
  // Adds a page with `objects` object items named o<page>_<n>.
  void page(int objects)
  {
    // AddPage moves CurPage to the new page, so the names below carry the new index: the first
    // page gets o0_0, o0_1 and so on.
    pages->AddPage(nullptr);
    for (int n = 0; n < objects; ++n)
      pages->PageItem(pages->CurPage)->Add(QStringLiteral("o%1_%2").arg(pages->CurPage).arg(n));
  }

  TvlxReport report;
  TvlxOutlineFactory previous;
  std::unique_ptr<TvlxPreviewPages> pages;
};

}  // namespace

TEST(PreviewPages, PagesLogicalNumbersAndUnloadableMarks)
{
  Store s;
  EXPECT_EQ(s.pages->CurPage, -1);
  EXPECT_EQ(s.pages->Count(), 0);
  s.pages->BeginPass();
  for (int i = 0; i < 4; ++i)
    s.page(1);
  ASSERT_EQ(s.pages->Count(), 4);
  EXPECT_EQ(s.pages->CurPage, 3);
  EXPECT_FALSE(s.pages->PageItem(1)->Unloadable());
  EXPECT_TRUE(s.pages->PageItem(2)->Unloadable());
  // The number in the name is that of the source page, and pages added without one get -1.
  EXPECT_EQ(s.pages->PageItem(0)->Name(), QStringLiteral("page-1"));
  EXPECT_EQ(s.pages->GetLogicalPageNo(), 4);
  // Closes the group: its pages now share the total of 4, and the next page starts again at 1.
  s.pages->ResetLogicalPageNumber();
  EXPECT_EQ(s.pages->GetLogicalTotalPages(), 4);
  // A second group of pages numbers from 1 again.
  s.page(0);
  s.page(0);
  s.pages->ResetLogicalPageNumber();
  EXPECT_EQ(s.pages->GetLogicalPageNo(), 2);
  EXPECT_EQ(s.pages->GetLogicalTotalPages(), 2);
  // Page index 1 lies in the first group, so the total goes back from 2 to 4.
  s.pages->CurPage = 1;
  EXPECT_EQ(s.pages->GetLogicalTotalPages(), 4);
  // Writing over: the next AddPage reuses the existing page.
  s.pages->AddPage(nullptr);
  // AddPage moved on from 1 to 2, where a page already existed, so the count stays at 6.
  EXPECT_EQ(s.pages->CurPage, 2);
  EXPECT_EQ(s.pages->Count(), 6);
  s.pages->Clear();
  EXPECT_EQ(s.pages->CurPage, -1);
  EXPECT_EQ(s.pages->Count(), 0);
}

TEST(PreviewPages, FileCacheUnloadsToAPrivateFileRemovedOnClear)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Store s;
  s.report.EngineOptions()->SetUseFileCache(true);
  // With a limit of 0, any size reported through AddXMLSize is already too much.
  s.report.EngineOptions()->SetMaxMemSize(0);
  s.report.EngineOptions()->SetTempDir(dir.path());
  s.pages->Initialize();
  for (int i = 0; i < 6; ++i) {
    s.page(3);
    s.pages->AddXMLSize(100);
  }
  // The pages are looked at through the section, because PageItem reads an unloaded page back, as
  // the loop further down relies on.
  TvlxXMLItem* pages = s.section("previewpages");
  // Starting a page unloads the pages before the last one, from the third on.
  EXPECT_TRUE(pages->GetItem(1)->Loaded());
  for (int i = 2; i < 4; ++i)
    EXPECT_FALSE(pages->GetItem(i)->Loaded()) << i;
  EXPECT_TRUE(pages->GetItem(4)->Loaded());
  EXPECT_TRUE(pages->GetItem(5)->Loaded());
  const QStringList files = QDir(dir.path()).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  // Neither the group nor others may read the file, as it holds report contents.
  EXPECT_EQ(QFile(dir.filePath(files[0])).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
  // Every page reads back whole.
  for (int i = 0; i < 6; ++i) {
    TvlxXMLItem* page = s.pages->PageItem(i);
    ASSERT_EQ(page->Count(), 3) << i;
    EXPECT_EQ(page->GetItem(2)->Name(), QStringLiteral("o%1_2").arg(i));
  }
  s.pages->Clear();
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(PreviewPages, NothingUnloadsWithoutFileCacheAndLimitsAre64Bit)
{
  Store s;
  // The limit is exceeded from the first page on, but without UseFileCache there is nowhere to
  // unload to.
  s.report.EngineOptions()->SetMaxMemSize(0);
  for (int i = 0; i < 5; ++i) {
    s.page(1);
    s.pages->AddXMLSize(1000);
  }
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(s.section("previewpages")->GetItem(i)->Loaded());
  // The option is in megabytes and the limit in bytes. 4096 shifted by 20 is 4294967296, one more
  // than 32 bits can hold, so the shift must be done in 64 bits. Negative settings count as 0.
  EXPECT_EQ(TvlxPreviewPages::MemoryLimit(4096), std::int64_t(4096) << 20);
  EXPECT_EQ(TvlxPreviewPages::MemoryLimit(2147483647), std::int64_t(2147483647) << 20);
  EXPECT_EQ(TvlxPreviewPages::MemoryLimit(-5), 0);
}

TEST(PreviewPages, TwoPassRollbackKeepsFirstPassAnchorsAndNumbers)
{
  Store s;
  TvlxCustomEngine engine(&s.report);
  s.report.EngineOptions()->SetDoublePass(true);
  s.pages->Engine = &engine;
  s.pages->BeginPass();
  for (int i = 0; i < 3; ++i) {
    s.page(2);
    engine.CurY = 10.5 + i;
    s.pages->AddAnchor(QStringLiteral("A%1").arg(i));
    s.pages->Outline()->LevelRoot();
    s.pages->Outline()->AddItem(QStringLiteral("first pass"), 5);
  }
  // The run's end closes the numbering as the rollback does.
  s.pages->ClearFirstPassPages();
  EXPECT_EQ(s.pages->Count(), 0);
  EXPECT_EQ(s.pages->CurPage, -1);
  EXPECT_EQ(s.section("outline")->Count(), 0);
  ASSERT_EQ(s.section("anchors")->Count(), 3);
  EXPECT_EQ(s.pages->GetAnchorPage(QStringLiteral("a2")), 3);
  // Halves round to the even neighbour: 10.5 becomes 10, and 11.5 on the next page becomes 12.
  EXPECT_EQ(s.pages->FindAnchor(QStringLiteral("A0"))->GetProp(QStringLiteral("top")), QStringLiteral("10"));
  EXPECT_EQ(s.pages->FindAnchor(QStringLiteral("A1"))->GetProp(QStringLiteral("top")), QStringLiteral("12"));

  engine.FinalPass = true;
  s.pages->BeginPass();
  s.page(1);
  s.page(1);
  s.page(1);
  s.pages->ResetLogicalPageNumber();
  ASSERT_EQ(s.pages->Count(), 3);
  // Three entries and not six: the numbers of the first pass are replaced, not added to.
  ASSERT_EQ(s.section("logicalpagenumbers")->Count(), 3);
  s.pages->CurPage = 1;
  EXPECT_EQ(s.pages->GetLogicalPageNo(), 2);
  EXPECT_EQ(s.pages->GetLogicalTotalPages(), 3);
  // An unknown anchor gives page 1, not an error.
  EXPECT_EQ(s.pages->GetAnchorPage(QStringLiteral("missing")), 1);
  s.pages->Engine = nullptr;
}

TEST(PreviewPages, RollbackOnAnAppendedRunKeepsEarlierPages)
{
  Store s;
  s.page(2);
  s.pages->Outline()->LevelRoot();
  s.pages->Outline()->AddItem(QStringLiteral("kept"), 0);
  // BeginPass marks where the new run starts; what was in the store before this call survives the
  // rollback.
  s.pages->BeginPass();
  s.pages->PageItem(0)->Add(QStringLiteral("later"));
  s.page(1);
  s.pages->Outline()->LevelRoot();
  s.pages->Outline()->AddItem(QStringLiteral("dropped"), 0);
  s.pages->ClearFirstPassPages();
  EXPECT_EQ(s.pages->Count(), 1);
  // The page had two objects at BeginPass and "later" made it three. The rollback cuts it back to
  // two, so additions to an earlier page go as well.
  EXPECT_EQ(s.pages->PageItem(0)->Count(), 2);
  EXPECT_EQ(s.section("outline")->Count(), 1);
  EXPECT_EQ(s.pages->CurPage, 0);
}

TEST(PreviewPages, CutPasteAndShiftAnchors)
{
  Store s;
  s.page(0);
  TvlxXMLItem* page = s.pages->PageItem(0);
  page->Add(QStringLiteral("b1"))->SetText(QStringLiteral("l=\"0\" t=\"100\""));
  // The comma in "10,5" is deliberate: a decimal comma has to be read as 10.5.
  page->Add(QStringLiteral("m1"))->SetText(QStringLiteral("l=\"10,5\" t=\"120\""));
  page->Add(QStringLiteral("m2"));
  EXPECT_EQ(s.pages->GetCurPosition(), 3);
  s.pages->CutObjects(1);
  EXPECT_EQ(s.pages->GetCurPosition(), 1);
  ASSERT_EQ(s.section("cutted")->Count(), 2);
  s.page(0);
  s.pages->PasteObjects(20, 30);
  EXPECT_EQ(s.section("cutted"), nullptr);
  TvlxXMLItem* second = s.pages->PageItem(1);
  ASSERT_EQ(second->Count(), 2);
  EXPECT_EQ(second->GetItem(0)->GetProp(QStringLiteral("l")), QStringLiteral("20"));
  EXPECT_EQ(second->GetItem(0)->GetProp(QStringLiteral("t")), QStringLiteral("30"));
  // The first pasted object goes to 20, 30 and the others keep their distance from it. It came
  // from 10.5, 120, so the shift is 9.5 and -90; m2 has no position, counts as 0, 0 and lands on
  // the shift itself.
  EXPECT_EQ(second->GetItem(1)->GetProp(QStringLiteral("l")), QStringLiteral("9.5"));
  EXPECT_EQ(second->GetItem(1)->GetProp(QStringLiteral("t")), QStringLiteral("-90"));

  TvlxCustomEngine engine(&s.report);
  s.pages->Engine = &engine;
  s.pages->CurPage = 0;
  for (int y : {50, 300, 340}) {
    engine.CurY = y;
    s.pages->AddAnchor(QStringLiteral("x"));
  }
  s.pages->ShiftAnchors(5, 0);  // nothing after index 5
  // Anchors after index 0 move to the next page, and the first of them lands at 20. The shift from
  // 300 to 20 is -280, which takes 340 to 60.
  s.pages->ShiftAnchors(0, 20);
  TvlxXMLItem* anchors = s.section("anchors");
  EXPECT_EQ(anchors->GetItem(0)->GetProp(QStringLiteral("page")), QStringLiteral("0"));
  EXPECT_EQ(anchors->GetItem(1)->GetProp(QStringLiteral("page")), QStringLiteral("1"));
  EXPECT_EQ(anchors->GetItem(1)->GetProp(QStringLiteral("top")), QStringLiteral("20"));
  EXPECT_EQ(anchors->GetItem(2)->GetProp(QStringLiteral("top")), QStringLiteral("60"));
  // Only the anchor after index 1 moves, and it stays on its page: its top goes from 60 to 0.
  s.pages->ShiftAnchorsInPage(1, 0);
  EXPECT_EQ(anchors->GetItem(2)->GetProp(QStringLiteral("page")), QStringLiteral("1"));
  EXPECT_EQ(anchors->GetItem(2)->GetProp(QStringLiteral("top")), QStringLiteral("0"));
  EXPECT_EQ(s.pages->GetAnchorCurPosition(), 2);
  s.pages->Engine = nullptr;
}

TEST(PreviewPages, EmptyAndDeletedPages)
{
  Store s;
  s.pages->AddEmptyPage(0);  // nothing without pages
  s.pages->DeletePage(0);
  s.page(1);
  s.pages->DeletePage(0);  // the only page stays
  EXPECT_EQ(s.pages->Count(), 1);
  // The empty page is put in front of index 0 and takes over the name of the page there, which
  // becomes index 1.
  s.pages->AddEmptyPage(0);
  ASSERT_EQ(s.pages->Count(), 2);
  EXPECT_EQ(s.pages->PageItem(0)->Count(), 0);
  EXPECT_EQ(s.pages->PageItem(0)->Name(), s.pages->PageItem(1)->Name());
  s.pages->DeletePage(0);
  EXPECT_EQ(s.pages->PageItem(0)->Count(), 1);
}

TEST(Outline, TreeLevelsAndShifts)
{
  Store s;
  TvlxCustomOutline* outline = s.pages->Outline();
  ASSERT_NE(outline, nullptr);
  s.page(0);
  outline->LevelRoot();
  outline->LevelUp();  // at Root it stays there
  EXPECT_EQ(outline->CurItem, static_cast<TvlxOutline*>(outline)->Root());
  EXPECT_EQ(outline->GetCurPosition(), nullptr);
  outline->AddItem(QStringLiteral("Chapter \"1\" & <more>"), 40);
  outline->AddItem(QStringLiteral("Section"), 60);
  // Two steps up are needed, since each AddItem went one level down: from "Section" to "Chapter",
  // then to the root.
  outline->LevelUp();
  outline->LevelUp();
  TvlxXMLItem* from = outline->GetCurPosition();
  s.page(0);
  outline->AddItem(QStringLiteral("Moved"), 300);
  outline->AddItem(QStringLiteral("Child"), 320);
  outline->LevelRoot();
  ASSERT_EQ(outline->Count(), 2);
  QString text;
  // Values that no item has, so a GetItem that left them untouched would be noticed.
  int page = -7, top = -7;
  outline->GetItem(0, text, page, top);
  EXPECT_EQ(text, QStringLiteral("Chapter \"1\" & <more>"));
  EXPECT_EQ(page, 0);
  EXPECT_EQ(top, 40);

  outline->ShiftItems(nullptr, 0);
  outline->ShiftItems(outline->GetCurPosition(), 0);  // no item after the last
  // Items after "Chapter" go to the next page, here from 1 to 2, with the first at 10. The shift
  // of -290 also applies to its children, so "Child" goes from 320 to 30.
  outline->ShiftItems(from, 10);
  outline->GetItem(1, text, page, top);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(top, 10);
  outline->LevelDown(1);
  outline->GetItem(0, text, page, top);
  EXPECT_EQ(text, QStringLiteral("Child"));
  EXPECT_EQ(page, 2);
  EXPECT_EQ(top, 30);
  outline->LevelRoot();
  // Unlike ShiftItems this keeps the page at 2 and changes only the top.
  static_cast<TvlxOutline*>(outline)->ShiftItemsInPage(from, 0);
  outline->GetItem(1, text, page, top);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(top, 0);

  // An item without page or top leaves the caller's values alone.
  static_cast<TvlxOutline*>(outline)
      ->Root()
      ->Add(QStringLiteral("item"))
      ->SetProp(QStringLiteral("text"), QStringLiteral("bare"));
  page = top = 99;
  outline->GetItem(2, text, page, top);
  EXPECT_EQ(text, QStringLiteral("bare"));
  EXPECT_EQ(page, 99);
  EXPECT_EQ(top, 99);
}
