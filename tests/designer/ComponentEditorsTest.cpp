// The component editors of pages, bands and views: which editor serves an
// object, the menus per object and band kind, Execute on the selection and
// the double-click actions.
#include <gtest/gtest.h>

#include <memory>

#include "EditorFixture.h"
#include "core/vlxDialogControl.h"
#include "core/vlxSubreport.h"
#include "core/vlxView.h"
#include "platform/widgets/Menus.h"

using namespace velmora;
using namespace velmora::test;

namespace {

using TEditorPtr = std::unique_ptr<TvlxComponentEditor, TObjectFree>;

// Each helper asks the registry for a new editor of the given object, then reads its menu or runs
// one tag, so nothing carries over between calls except what the objects and the Designer hold. A
// test therefore selects through the Designer first, calls MenuOf or Click, and checks the result
// on the objects themselves.
class ComponentEditors : public EditorFixture {
 protected:
  TEditorPtr EditorOf(TvlxComponent* Object, TMenu* Menu = nullptr)
  {
    // The caller owns the editor, which TEditorPtr releases through TObjectFree. Click uses the
    // result without a null check, so it needs an object that has an editor.
    return TEditorPtr(vlxComponentEditorRegistry()->GetComponentEditor(Object, Designer, Menu));
  }
  // The menu of the first selected object: "caption=tag" or "caption=tag*"
  // when checked, separators as "-".
  QStringList MenuOf(TvlxComponent* Object)
  {
    // The menu is declared before the editor, so it is destroyed after it and the editor's menu
    // pointer stays valid for the editor's whole life.
    TPopupMenu menu(nullptr);
    TEditorPtr editor = EditorOf(Object, &menu);
    // An object without an editor gives the same empty list as an editor that adds no items.
    if (!editor) return {};
    editor->GetMenuItems();
    QStringList items;
    for (int i = 0; i < menu.Items()->Count(); ++i) {
      TMenuItem* item = menu.Items()->Items(i);
      // A checked item with caption "Shift When Overlapped" and tag 51 becomes "Shift When
      // Overlapped=51*". A separator loses its tag and check state.
      items << (item->IsLine() ? QStringLiteral("-")
                               : item->Caption() + QLatin1Char('=') + QString::number(item->Tag()) +
                                     (item->Checked() ? QStringLiteral("*") : QString()));
    }
    return items;
  }
  // A menu click: a fresh editor runs the tag.
  bool Click(TvlxComponent* Object, int Tag, bool Checked) { return EditorOf(Object)->Execute(Tag, Checked); }
};

TEST_F(ComponentEditors, EachObjectFindsItsEditor)
{
  auto* master = Add<TvlxMasterData>(Page, "MasterData1");
  auto* shape = Add<TvlxShapeView>(master, "Shape1");
  auto* memo = Add<TvlxMemoView>(master, "Memo1");
  const struct {
    TvlxComponent* Object;
    TClass Editor;
  } cases[] = {
      {master, TvlxDataBandEditor::StaticClass()},
      {shape, TvlxViewEditor::StaticClass()},
      {memo, TvlxMemoEditor::StaticClass()},
      {Page, TvlxPageEditor::StaticClass()},
  };
  // ClassType is compared for the exact class, so a memo served by the general view editor would
  // fail here.
  for (const auto& c : cases)
    EXPECT_EQ(EditorOf(c.Object)->ClassType(), c.Editor) << c.Object->Name().toStdString();
  // The insertable objects: the memo for data and report pages, five shapes.
  TvlxObjectCollection* objects = vlxObjectRegistry();
  ASSERT_NE(objects->FindExact(TvlxMemoView::StaticClass()), nullptr);
  EXPECT_EQ(objects->FindExact(TvlxMemoView::StaticClass())->Category,
            (TvlxObjectCategories{ctData, ctReport}));
  EXPECT_EQ(objects->FindExact(TvlxPictureView::StaticClass())->Category, TvlxObjectCategories{ctReport});
  int shapes = 0;
  // Each comparison adds 0 or 1. One class is registered several times, so a class reference alone
  // does not identify a single entry.
  for (int i = 0; i < objects->Count(); ++i)
    shapes += objects->GetItem(i)->ClassRef == TvlxShapeView::StaticClass();
  EXPECT_EQ(shapes, 5);
}

TEST_F(ComponentEditors, ShiftItemsOfAView)
{
  auto* shape = Add<TvlxShapeView>(Page, "Shape1");
  // Items 50 and 51 are two views of one ShiftMode value, so this setting checks 51 and leaves 50
  // unchecked.
  shape->SetShiftMode(smWhenOverlapped);
  Designer->Select({shape});
  EXPECT_EQ(MenuOf(shape),
            (QStringList{"Shift=50", "Shift When Overlapped=51*", "Visible=52*", "Printable=53*"}));
  EXPECT_TRUE(Click(shape, 50, true));
  EXPECT_EQ(shape->ShiftMode(), smAlways);
  // The mode is smAlways by now, not smWhenOverlapped, yet unchecking 51 still ends in
  // smDontShift: unchecking does not depend on which of the two modes was set.
  EXPECT_TRUE(Click(shape, 51, false));
  EXPECT_EQ(shape->ShiftMode(), smDontShift);
  EXPECT_TRUE(Click(shape, 53, false));
  EXPECT_FALSE(shape->Printable());
}

TEST_F(ComponentEditors, TextItemsReachEverySelectedTextObjectThatMayChange)
{
  auto* m1 = Add<TvlxMemoView>(Page, "Memo1");
  auto* m2 = Add<TvlxMemoView>(Page, "Memo2");
  auto* m3 = Add<TvlxMemoView>(Page, "Memo3");
  m3->SetRestrictions({rfDontModify});
  Designer->Select({m1, m2, m3});
  EXPECT_EQ(MenuOf(m1).mid(0, 4),
            (QStringList{"Display Format...=1", "Clear Contents=2", "-", "Auto Width=3"}));
  EXPECT_TRUE(MenuOf(m1).contains(QStringLiteral("Stretch to Max Height=41")));
  // The unchanged WordWrap of the restricted m3 proves something only if it starts out true, so
  // that is asserted before the click.
  ASSERT_TRUE(m3->WordWrap());
  EXPECT_TRUE(Click(m1, 4, false));
  EXPECT_FALSE(m1->WordWrap() || m2->WordWrap());
  EXPECT_TRUE(m3->WordWrap());
  // A cancelled display format changes nothing and reports nothing.
  m1->DisplayFormat()->SetFormatStr(QStringLiteral("#.##"));
  // Confirm set to false plays a cancelled dialog. The format "#.##" sits on m1 alone until a
  // confirmed click copies it to m2, while m3 keeps its empty one.
  Designer->Confirm = false;
  EXPECT_FALSE(Click(m1, 1, false));
  EXPECT_EQ(m2->DisplayFormat()->FormatStr(), QString());
  Designer->Confirm = true;
  EXPECT_TRUE(Click(m1, 1, false));
  EXPECT_EQ(m2->DisplayFormat()->FormatStr(), QStringLiteral("#.##"));
  EXPECT_EQ(m3->DisplayFormat()->FormatStr(), QString());
  EXPECT_TRUE(Click(m1, 40, true));
  EXPECT_EQ(m2->StretchMode(), smActualHeight);
}

TEST_F(ComponentEditors, BandMenusPerKind)
{
  auto* title = Add<TvlxReportTitle>(Page, "ReportTitle1");
  auto* header = Add<TvlxPageHeader>(Page, "PageHeader1");
  auto* footer = Add<TvlxPageFooter>(Page, "PageFooter1");
  auto* master = Add<TvlxMasterData>(Page, "MasterData1");
  auto* group = Add<TvlxGroupHeader>(Page, "GroupHeader1");
  auto* columnFooter = Add<TvlxColumnFooter>(Page, "ColumnFooter1");
  // Tags 10 to 14 mean the same for the bands that have them, but low tags are reused per kind: 0
  // is Print On First Page for a page header and Print If Detail Empty for master data. A tag has
  // meaning only together with its object.
  const struct {
    TvlxComponent* Band;
    QStringList Menu;
  } cases[] = {
      {title,
       {"Stretch=10", "Allow Split=11", "Keep Child Together=12", "Print Child If Invisible=13",
        "Start New Page=14"}},
      {header, {"Stretch=10", "Print Child If Invisible=13", "Print On First Page=0*"}},
      {footer, {"Print On First Page=0*", "Print On Last Page=1*"}},
      {master,
       {"Stretch=10", "Allow Split=11", "Keep Child Together=12", "Print Child If Invisible=13",
        "Start New Page=14", "Print If Detail Empty=0", "Footer After Each Row=1", "Keep Detail Together=2",
        "Keep Footer Together=3", "Keep Header Together=4"}},
      {columnFooter, {}},
  };
  for (const auto& c : cases) {
    // The band has to be the only one selected, because a selection of several yields an empty
    // menu.
    Designer->Select({c.Band});
    EXPECT_EQ(MenuOf(c.Band), c.Menu) << c.Band->Name().toStdString();
  }
  // A vertical data band: no stretch, split, keep child or keep items.
  master->SetVertical(true);
  // Of the ten tags listed for the horizontal band, 10, 11, 12, 2, 3 and 4 drop out, leaving 13,
  // 14, 0 and 1 in their old order.
  Designer->Select({master});
  EXPECT_EQ(MenuOf(master), (QStringList{"Print Child If Invisible=13", "Start New Page=14",
                                         "Print If Detail Empty=0", "Footer After Each Row=1"}));
  // Several objects selected: no band menu.
  Designer->Select({master, title});
  EXPECT_EQ(MenuOf(master), QStringList());
  // Reset Page Numbers also starts a new page; unchecking leaves that.
  Designer->Select({group});
  EXPECT_TRUE(Click(group, 3, true));
  auto* g = static_cast<TvlxGroupHeader*>(group);
  EXPECT_TRUE(g->ResetPageNumbers() && g->StartNewPage());
  EXPECT_TRUE(Click(group, 3, false));
  EXPECT_FALSE(g->ResetPageNumbers());
  EXPECT_TRUE(g->StartNewPage());
  // A band that may not change: false, nothing changes.
  g->SetRestrictions({rfDontModify});
  EXPECT_FALSE(Click(group, 2, true));
  EXPECT_FALSE(g->DrillDown());
  EXPECT_FALSE(Click(columnFooter, 10, true));
}

TEST_F(ComponentEditors, DoubleClicks)
{
  auto* master = Add<TvlxMasterData>(Page, "MasterData1");
  auto* memo = Add<TvlxMemoView>(master, "Memo1");
  memo->SetDataField(QStringLiteral("Name"));
  Designer->Select({memo});
  TEditorPtr editor = EditorOf(memo);
  ASSERT_TRUE(editor->HasEditor());
  Designer->Confirm = false;
  EXPECT_FALSE(editor->Edit());
  EXPECT_EQ(memo->DataField(), QStringLiteral("Name"));
  Designer->Confirm = true;
  // Answer receives the object being edited and changes its text, as typing in the dialog would.
  // With the edit confirmed, DataField goes from "Name" to empty.
  Designer->Answer = [](TPersistent* Subject) {
    static_cast<TvlxCustomMemoView*>(Subject)->SetText(QStringLiteral("Edited"));
  };
  EXPECT_TRUE(editor->Edit());
  EXPECT_EQ(memo->DataField(), QString());
  EXPECT_EQ(Designer->Dialogs.back(), edMemo);

  // A subreport shows its page and does not change the template.
  auto* subreport = Add<TvlxSubreport>(master, "Subreport1");
  auto* subPage = new TvlxReportPage(&Report);
  subreport->SetPage(subPage);
  // False here does not mean that nothing happened: the page is shown, but the result reports only
  // whether the template changed.
  EXPECT_FALSE(EditorOf(subreport)->Edit());
  EXPECT_EQ(Designer->ShownPage(), subPage);
  // A subreport's page has no page dialog.
  const size_t dialogs = Designer->Dialogs.size();
  EXPECT_FALSE(EditorOf(subPage)->HasEditor());
  EXPECT_FALSE(EditorOf(subPage)->Edit());
  // The unchanged count shows that no dialog was opened, which the false result alone cannot tell,
  // since a cancelled dialog returns false as well.
  EXPECT_EQ(Designer->Dialogs.size(), dialogs);
}

}  // namespace
