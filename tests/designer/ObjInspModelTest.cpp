// The object inspector: its model's rows, tabs, remembered property, keys
// and hit areas, and the window committing typed values (the old text
// back on a bad one) on the offscreen platform.
#include <gtest/gtest.h>

#include <memory>

#include "EditorFixture.h"
#include "designer/vlxObjInspModel.h"
#include "designer/vlxObjInsp.h"
#include "platform/base/Exceptions.h"
#include "platform/base/UIServices.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class Inspector : public EditorFixture {
 protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    Memo = Add<TvlxMemoView>(Page, "Memo1", 96, 10, 96, 20);
    Picture = Add<TvlxPictureView>(Page, "Picture1", 20, 30, 40, 40);
    Designer->SetDesignerUnits(duPixels);
  }
  TvlxMemoView* Memo = nullptr;
  TvlxPictureView* Picture = nullptr;
};

TEST_F(Inspector, RowsEventsAndTheRememberedProperty)
{
  TvlxInspectorModel model(Designer);
  EXPECT_EQ(model.RowCount(), 0);
  Designer->Select({Memo});
  model.SetSelectedObjects(Designer->SelectedObjects());
  ASSERT_GT(model.RowCount(), 10);
  EXPECT_EQ(model.ItemIndex(), 0);
  EXPECT_LT(model.FindRow(QStringLiteral("OnBeforePrint")), 0);
  EXPECT_GE(model.FindRow(QStringLiteral("Left")), 0);
  ASSERT_TRUE(model.SetTab(1));
  EXPECT_GE(model.FindRow(QStringLiteral("OnBeforePrint")), 0);
  EXPECT_LT(model.FindRow(QStringLiteral("Left")), 0);
  model.SetTab(0);

  model.SetItemIndex(model.FindRow(QStringLiteral("Left")));
  EXPECT_EQ(model.PropertyCaption(), QStringLiteral("Left"));
  EXPECT_FALSE(model.Description().isEmpty());
  Designer->Select({Picture});
  model.SetSelectedObjects(Designer->SelectedObjects());
  EXPECT_EQ(model.Row(model.ItemIndex())->Editor()->GetName(), QStringLiteral("Left"));
  // A property the selection lacks: row 0, the name stays remembered.
  model.SetItemIndex(model.FindRow(QStringLiteral("Picture")));
  Designer->Select({Memo});
  model.SetSelectedObjects(Designer->SelectedObjects());
  EXPECT_EQ(model.ItemIndex(), 0);
  EXPECT_EQ(model.LastPosition(), QStringLiteral("Picture"));

  // Expanding the font adds its rows below it; the keys move within bounds.
  const int count = model.RowCount();
  const int font = model.FindRow(QStringLiteral("Font"));
  model.Toggle(font);
  EXPECT_GT(model.RowCount(), count);
  EXPECT_EQ(model.Level(font + 1), 1);
  model.SetItemIndex(0);
  EXPECT_EQ(model.RowForKey(VK_UP, 5), 0);
  EXPECT_EQ(model.RowForKey(VK_NEXT, 5), 5);
  model.SetItemIndex(model.RowCount() - 1);
  EXPECT_EQ(model.RowForKey(VK_DOWN, 5), model.RowCount() - 1);
  EXPECT_EQ(model.RowForKey(VK_NEXT, 5), model.RowCount() - 1);
}

TEST_F(Inspector, HitAreasOfTheGrid)
{
  TvlxInspectorModel model(Designer);
  Designer->Select({Memo});
  model.SetSelectedObjects(Designer->SelectedObjects());
  model.SetRowHeight(16);
  model.SetSplitterPos(90, 200);
  EXPECT_EQ(model.HitTest(88, 5).Kind, TvlxInspectorModel::hkSplitter);
  const int font = model.FindRow(QStringLiteral("Font"));
  EXPECT_EQ(model.HitTest(5, font * 16 + 4).Kind, TvlxInspectorModel::hkExpander);
  EXPECT_EQ(model.HitTest(40, font * 16 + 4).Kind, TvlxInspectorModel::hkRow);
  const int wrap = model.FindRow(QStringLiteral("WordWrap"));
  EXPECT_EQ(model.HitTest(95, wrap * 16 + 4).Kind, TvlxInspectorModel::hkCheckBox);
  EXPECT_EQ(model.HitTest(95, 10000).Kind, TvlxInspectorModel::hkNone);
  // The grid draws on any canvas.
  TBitmap bitmap;
  bitmap.SetSize(200, model.RowCount() * 16);
  model.DrawGrid(bitmap.Canvas(), 200);
}

TEST_F(Inspector, TheWindowCommitsAndRestoresTheOldTextOnABadValue)
{
  EXPECT_THROW(TvlxObjectInspector(nullptr), Exception);
  std::unique_ptr<TvlxObjectInspector, TObjectFree> inspector(new TvlxObjectInspector(Designer));
  int modified = 0;
  struct Counter {
    int* N;
    void Hit(TObject*) { ++*N; }
  } counter{&modified};
  inspector->OnModify = TNotifyEvent(&counter, &Counter::Hit);
  Designer->Select({Memo});
  inspector->SetSelectedObjects(Designer->SelectedObjects());
  EXPECT_EQ(inspector->ObjectsCB->Text(), QStringLiteral("Memo1: TvlxMemoView"));
  inspector->SetItemIndex(inspector->Model()->FindRow(QStringLiteral("Left")));
  EXPECT_EQ(inspector->Edit1->Text(), QStringLiteral("96"));
  EXPECT_EQ(inspector->PropL->Caption(), QStringLiteral("Left"));

  inspector->Edit1->SetText(QStringLiteral("120"));
  inspector->Edit1->SetModified(true);
  quint16 enter = VK_RETURN;
  inspector->Edit1->OnKeyDown()(inspector->Edit1, enter, {});
  EXPECT_EQ(enter, 0);
  EXPECT_DOUBLE_EQ(Memo->Left(), 120);
  EXPECT_EQ(modified, 1);

  ScriptedUI ui;
  inspector->Edit1->SetText(QStringLiteral("12x"));
  inspector->Edit1->SetModified(true);
  enter = VK_RETURN;
  inspector->Edit1->OnKeyDown()(inspector->Edit1, enter, {});
  ASSERT_EQ(ui->Requests().size(), 1);
  EXPECT_FALSE(ui->Requests()[0].Text.isEmpty());
  EXPECT_EQ(inspector->Edit1->Text(), QStringLiteral("120"));
  EXPECT_DOUBLE_EQ(Memo->Left(), 120);
  EXPECT_EQ(modified, 1);

  // Escape takes back the typing; Down moves to the next row.
  inspector->Edit1->SetText(QStringLiteral("7"));
  quint16 escape = VK_ESCAPE;
  inspector->Edit1->OnKeyDown()(inspector->Edit1, escape, {});
  EXPECT_EQ(inspector->Edit1->Text(), QStringLiteral("120"));
  const int row = inspector->ItemIndex();
  quint16 down = VK_DOWN;
  inspector->Edit1->OnKeyDown()(inspector->Edit1, down, {});
  EXPECT_EQ(inspector->ItemIndex(), row + 1);
}

}  // namespace
