// The object inspector: its model's rows, tabs, remembered property, keys,
// hit areas and hints, and the window committing typed values (the old
// text back on a bad one), its layout in the settings store, its wheel,
// its edit box's keys and its owner-drawn value lists on the offscreen
// platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWheelEvent>
#include <memory>

#include "EditorFixture.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxObjInsp.h"
#include "designer/vlxObjInspModel.h"
#include "designer/vlxPopupForm.h"
#include "engine/vlxPictureCache.h"
#include "platform/base/Exceptions.h"
#include "platform/base/IniFiles.h"
#include "platform/base/UIServices.h"
#include "platform/graphics/Colors.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/Menus.h"
#include "support/ScriptedUI.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// Exercises the property grid at two levels: the model by itself, and the window around it, whose
// handlers are mostly called directly instead of through real input. Data takes the same path in
// both: the designer selects objects, the test hands SelectedObjects to the model or window, and
// rows are built from their properties. The selection is handed over again after each change. Rows
// are looked up by property name, because their positions depend on the class, the tab and what is
// expanded. The memo and the picture share properties such as Left but differ in others, which the
// remembered-property test needs.
class Inspector : public EditorFixture {
 protected:
  void SetUp() override
  {
    EditorFixture::SetUp();
    Memo = Add<TvlxMemoView>(Page, "Memo1", 96, 10, 96, 20);
    Picture = Add<TvlxPictureView>(Page, "Picture1", 20, 30, 40, 40);
    // In pixel units the grid shows the memo's Left as the plain "96" that the window tests
    // compare with and type over.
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
  // FindRow gives a negative index for a property the current tab does not show. Events are on tab
  // 1 and the other properties on tab 0, so the two checks swap after SetTab.
  EXPECT_LT(model.FindRow(QStringLiteral("OnBeforePrint")), 0);
  EXPECT_GE(model.FindRow(QStringLiteral("Left")), 0);
  ASSERT_TRUE(model.SetTab(1));
  EXPECT_GE(model.FindRow(QStringLiteral("OnBeforePrint")), 0);
  EXPECT_LT(model.FindRow(QStringLiteral("Left")), 0);
  model.SetTab(0);

  // Choosing a row also remembers its property name. When the picture replaces the memo, the row
  // with that name is chosen again, wherever it stands in the new list.
  model.SetItemIndex(model.FindRow(QStringLiteral("Left")));
  EXPECT_EQ(model.PropertyCaption(), QStringLiteral("Left"));
  EXPECT_FALSE(model.Description().isEmpty());
  Designer->Select({Picture});
  model.SetSelectedObjects(Designer->SelectedObjects());
  // Compared by the editor's name and not by index, since Left need not be in the same row for
  // both classes.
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
  // The new rows go directly below the font's row, one level deeper, so rows above it keep their
  // indexes and those after it move down.
  model.Toggle(font);
  EXPECT_GT(model.RowCount(), count);
  EXPECT_EQ(model.Level(font + 1), 1);
  model.SetItemIndex(0);
  EXPECT_EQ(model.RowForKey(VK_UP, 5), 0);
  // The second argument is the page size in rows: Page Down from row 0 goes to 0 + 5 = 5.
  EXPECT_EQ(model.RowForKey(VK_NEXT, 5), 5);
  // From the last row both Down and Page Down stay where they are; the target is limited to
  // RowCount() - 1 and does not wrap round.
  model.SetItemIndex(model.RowCount() - 1);
  EXPECT_EQ(model.RowForKey(VK_DOWN, 5), model.RowCount() - 1);
  EXPECT_EQ(model.RowForKey(VK_NEXT, 5), model.RowCount() - 1);
}

TEST_F(Inspector, HitAreasOfTheGrid)
{
  TvlxInspectorModel model(Designer);
  Designer->Select({Memo});
  model.SetSelectedObjects(Designer->SelectedObjects());
  // With rows 16 pixels high, y = row * 16 + 4 is four pixels below the top edge of that row in
  // the checks below.
  model.SetRowHeight(16);
  model.SetSplitterPos(90, 200);
  // The boundary is at 90, and 88 still counts as the splitter, so it can be grabbed a little
  // beside its line.
  EXPECT_EQ(model.HitTest(88, 5).Kind, TvlxInspectorModel::hkSplitter);
  const int font = model.FindRow(QStringLiteral("Font"));
  // In a row that can expand, x 5 is on the expander while x 40 is on the name and gives a plain
  // row hit.
  EXPECT_EQ(model.HitTest(5, font * 16 + 4).Kind, TvlxInspectorModel::hkExpander);
  EXPECT_EQ(model.HitTest(40, font * 16 + 4).Kind, TvlxInspectorModel::hkRow);
  const int wrap = model.FindRow(QStringLiteral("WordWrap"));
  // 95 is just right of the boundary at 90, at the left end of the value column, where a yes/no
  // property has its check box.
  EXPECT_EQ(model.HitTest(95, wrap * 16 + 4).Kind, TvlxInspectorModel::hkCheckBox);
  // y 10000 would be row 625, far below the last row, so nothing is hit.
  EXPECT_EQ(model.HitTest(95, 10000).Kind, TvlxInspectorModel::hkNone);
  // The grid draws on any canvas.
  TBitmap bitmap;
  // Tall enough for every row at 16 pixels each. The result is not compared; drawing only has to
  // finish without an exception.
  bitmap.SetSize(200, model.RowCount() * 16);
  model.DrawGrid(bitmap.Canvas(), 200);
}

TEST_F(Inspector, TheWindowCommitsAndRestoresTheOldTextOnABadValue)
{
  // The window cannot exist without a designer; the constructor refuses null with an exception.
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
  // The text was set from code, so the test sets the modified mark itself, as typing would have
  // done, before Enter is to commit it.
  inspector->Edit1->SetModified(true);
  quint16 enter = VK_RETURN;
  // The key is passed by reference, and a handler that has used it sets it to 0. That is why it
  // needs a variable, and why enter is loaded again before the second call.
  inspector->Edit1->OnKeyDown()(inspector->Edit1, enter, {});
  EXPECT_EQ(enter, 0);
  EXPECT_DOUBLE_EQ(Memo->Left(), 120);
  EXPECT_EQ(modified, 1);

  // Must exist before the bad value is entered, so that the error message is recorded as a request
  // and can be counted.
  ScriptedUI ui;
  inspector->Edit1->SetText(QStringLiteral("12x"));
  inspector->Edit1->SetModified(true);
  enter = VK_RETURN;
  inspector->Edit1->OnKeyDown()(inspector->Edit1, enter, {});
  // "12x" is no number: one message appears, the box returns to the committed "120", and neither
  // the memo nor the modification count changes.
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

using InspectorWindowPtr = std::unique_ptr<TvlxObjectInspector, TObjectFree>;

TEST_F(Inspector, HintsNameTextsAndValuesWiderThanTheirColumn)
{
  TvlxInspectorModel model(Designer);
  Designer->Select({Memo});
  model.SetSelectedObjects(Designer->SelectedObjects());
  model.SetRowHeight(16);
  // With the boundary at 40 and names starting at about 13, under 30 pixels are left for a name,
  // too few for "BrushStyle".
  model.SetSplitterPos(40);
  TBitmap bitmap;
  TCanvas* canvas = bitmap.Canvas();
  const int brush = model.FindRow(QStringLiteral("BrushStyle"));
  const int name = model.FindRow(QStringLiteral("Name"));
  ASSERT_GE(brush, 0);
  // A name wider than its column, from x 13 on; none at x 12 and below.
  TvlxInspectorModel::THint hint = model.HintAt(canvas, 20, brush * 16 + 5, 200);
  EXPECT_EQ(hint.Text, QStringLiteral("BrushStyle"));
  // The hint lies over the cut-off text itself: it starts where the name starts, one pixel below
  // the top of the row.
  EXPECT_EQ(hint.At.X, model.NameX(brush));
  EXPECT_EQ(hint.At.Y, brush * 16 + 1);
  EXPECT_TRUE(model.HintAt(canvas, 12, brush * 16 + 5, 200).Text.isEmpty());
  // A value wider than the value column; a wide grid shows it whole; the
  // selected row's value is the edit box's.
  model.SetItemIndex(brush);
  // x 45 is in the value column. A grid 50 wide leaves 50 - 40 = 10 pixels for the value, too few
  // for "Memo1"; a width of 400 leaves 360.
  hint = model.HintAt(canvas, 45, name * 16 + 5, 50);
  EXPECT_EQ(hint.Text, QStringLiteral("Memo1"));
  // The value's text starts two pixels right of the boundary: 40 + 2.
  EXPECT_EQ(hint.At.X, 42);
  EXPECT_TRUE(model.HintAt(canvas, 45, name * 16 + 5, 400).Text.isEmpty());
  model.SetItemIndex(name);
  EXPECT_TRUE(model.HintAt(canvas, 45, name * 16 + 5, 50).Text.isEmpty());

  // The window shows the text in its hint window while the pointer is over it.
  InspectorWindowPtr inspector(new TvlxObjectInspector(Designer));
  inspector->SetSelectedObjects(Designer->SelectedObjects());
  inspector->SetSplitterPos(40);
  const int h = inspector->Model()->RowHeight();
  // The row index found in the separate model holds here too, because both show the same selection
  // on the first tab. Half a row height aims at the middle of the row, whatever the window's own
  // row height is.
  inspector->PB->OnMouseMove()(inspector->PB, {}, 20, brush * h + h / 2);
  EXPECT_TRUE(inspector->HintWindow()->isVisible());
  EXPECT_EQ(inspector->HintWindow()->text(), QStringLiteral("BrushStyle"));
  // x 5 is left of where names start, so no text is under the pointer and the window hides its
  // hint.
  inspector->PB->OnMouseMove()(inspector->PB, {}, 5, brush * h + h / 2);
  EXPECT_FALSE(inspector->HintWindow()->isVisible());
}

TEST_F(Inspector, LayoutIsKeptInTheSettingsStore)
{
  Designer->Select({Memo});
  InspectorWindowPtr first(new TvlxObjectInspector(Designer));
  // Its own name lets the designer window store its dock sites.
  EXPECT_EQ(first->Name(), QStringLiteral("vlxObjectInspector"));
  first->SetSelectedObjects(Designer->SelectedObjects());
  first->SetSplitterPos(70);
  first->SetSplitter1Pos(90);
  first->SetTab(1);
  TMemIniFile ini{QString()};
  first->SaveLayout(&ini);
  const QString s = TvlxObjectInspector::LayoutSection();
  // The section and key names are part of the stored format; after a change, layouts already saved
  // would no longer be found.
  EXPECT_EQ(s, QStringLiteral("Form4.TvlxObjectInspector"));
  EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("SplitPos"), 0), 70);
  EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("Split1Pos"), 0), 90);
  // The first window is gone before the second is made, so the values can reach the second only
  // through the store.
  first.reset();

  InspectorWindowPtr second(new TvlxObjectInspector(Designer));
  second->SetSelectedObjects(Designer->SelectedObjects());
  second->RestoreLayout(&ini);
  EXPECT_EQ(second->SplitterPos(), 70);
  EXPECT_EQ(second->Splitter1Pos(), 90);
  EXPECT_EQ(second->Model()->Tab(), 1);
  // Restoring the tab also rebuilds the rows, as an event is now found without a call to SetTab.
  EXPECT_GE(second->Model()->FindRow(QStringLiteral("OnBeforePrint")), 0);

  // A boundary beyond the width less 10 is half the width; a description
  // panel below 10 pixels is 65; nothing stored gives the same.
  const int width = second->Width();
  // One pixel past each limit: with a width of 200 the boundary may be at most 190, so 191 is
  // replaced by 100; the panel height 9 is below 10 and becomes 65.
  ini.WriteInteger(s, QStringLiteral("SplitPos"), width - 9);
  ini.WriteInteger(s, QStringLiteral("Split1Pos"), 9);
  second->RestoreLayout(&ini);
  EXPECT_EQ(second->SplitterPos(), width / 2);
  EXPECT_EQ(second->Splitter1Pos(), 65);
  TMemIniFile empty{QString()};
  // Moved off the default first, so that half the width afterwards shows that restoring from an
  // empty store resets the boundary and does not leave it alone.
  second->SetSplitterPos(70);
  second->RestoreLayout(&empty);
  EXPECT_EQ(second->SplitterPos(), width / 2);
  EXPECT_EQ(second->Splitter1Pos(), 65);
  EXPECT_EQ(second->Model()->Tab(), 0);
}

TEST_F(Inspector, OneWheelNotchScrollsOneRow)
{
  InspectorWindowPtr inspector(new TvlxObjectInspector(Designer));
  Designer->Select({Memo});
  inspector->SetSelectedObjects(Designer->SelectedObjects());
  inspector->SetBounds(0, 0, 198, 300);
  inspector->Show();
  const int h = inspector->Model()->RowHeight();
  // The wheel test goes down three rows. If the content were not more than three rows taller than
  // the box, the scroll bar would stop early and the expected positions would be wrong.
  ASSERT_GT(inspector->Model()->RowCount() * h, inspector->Box->ClientHeight() + 3 * h);
  inspector->Box->VertScrollBar()->SetPosition(0);
  // Sends a real wheel event to the grid's widget and returns the position reached. Qt counts 120
  // to a notch, and negative values scroll down.
  auto wheel = [&](int Delta) {
    QWidget* grid = inspector->PB->Widget();
    const QPointF at(30, 30);
    QWheelEvent event(at, grid->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid, &event);
    return inspector->Box->VertScrollBar()->Position();
  };
  EXPECT_EQ(wheel(-120), h);
  // Positions add up from call to call: h, then two notches more to 3h, then one back to 2h. The
  // last call, three notches up, would give -h and stops at 0.
  EXPECT_EQ(wheel(-240), 3 * h);
  EXPECT_EQ(wheel(120), 2 * h);
  EXPECT_EQ(wheel(360), 0);
}

TEST_F(Inspector, TheBorderlessEditBoxCutsCopiesAndPastesByItsKeys)
{
  InspectorWindowPtr inspector(new TvlxObjectInspector(Designer));
  Designer->Select({Memo});
  inspector->SetSelectedObjects(Designer->SelectedObjects());
  inspector->SetItemIndex(inspector->Model()->FindRow(QStringLiteral("Left")));
  auto* line = qobject_cast<QLineEdit*>(inspector->Edit1->Widget());
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(line->hasFrame());
  EXPECT_EQ(line->contextMenuPolicy(), Qt::NoContextMenu);
  ASSERT_EQ(inspector->PopupMenu1->Items()->Count(), 6);

  // Returns the key as the handler left it: 0 if it was used, otherwise the key that was passed
  // in.
  auto press = [&](quint16 Key, TShiftState Shift) {
    inspector->Edit1->OnKeyDown()(inspector->Edit1, Key, Shift);
    return Key;
  };
  QClipboard* clipboard = QApplication::clipboard();
  struct Case {
    const char* What;
    quint16 Key;
    TShiftState Shift;
    const char* Text;       // after the key, all of "96" selected before it
    const char* Clipboard;  // after the key ("x" before it)
  };
  // Copy, cut and paste each have two key combinations, one with Ctrl and a letter and one with
  // Insert or Delete.
  const Case cases[] = {
      {"Ctrl+C copies", 'C', {ssCtrl}, "96", "96"}, {"Ctrl+Insert copies", VK_INSERT, {ssCtrl}, "96", "96"},
      {"Ctrl+X cuts", 'X', {ssCtrl}, "", "96"},     {"Shift+Delete cuts", VK_DELETE, {ssShift}, "", "96"},
      {"Ctrl+V pastes", 'V', {ssCtrl}, "x", "x"},   {"Shift+Insert pastes", VK_INSERT, {ssShift}, "x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Text, mark, selection and clipboard are set again for each case, so none depends on the one
    // before. The box holds "96" and the clipboard "x", so a copy, a cut and a paste each leave a
    // different pair.
    inspector->Edit1->SetText(QStringLiteral("96"));
    inspector->Edit1->SetModified(false);
    inspector->Edit1->SelectAll();
    clipboard->setText(QStringLiteral("x"));
    EXPECT_EQ(press(c.Key, c.Shift), 0);
    EXPECT_EQ(inspector->Edit1->Text(), QString::fromLatin1(c.Text));
    EXPECT_EQ(clipboard->text(), QString::fromLatin1(c.Clipboard));
  }
  // A paste is typing: Enter commits it.
  inspector->Edit1->SetText(QString());
  clipboard->setText(QStringLiteral("150"));
  press(VK_INSERT, {ssShift});
  EXPECT_TRUE(inspector->Edit1->Modified());
  press(VK_RETURN, {});
  EXPECT_DOUBLE_EQ(Memo->Left(), 150);
  // Other keys reach the box as they are.
  EXPECT_EQ(press('A', {ssCtrl}), 'A');
}

TEST_F(Inspector, OwnerDrawnValueListsDrawTheirEntriesThroughTheEditor)
{
  InspectorWindowPtr inspector(new TvlxObjectInspector(Designer));
  Designer->Select({Memo});
  inspector->SetSelectedObjects(Designer->SelectedObjects());
  inspector->Show();
  inspector->SetItemIndex(inspector->Model()->FindRow(QStringLiteral("Color")));
  ASSERT_TRUE(inspector->ComboBtn->Parent()->Visible());
  // The value list is created by the click, so PopupList can be asked for only after it.
  inspector->ComboBtn->Click();
  ASSERT_NE(inspector->PopupList(), nullptr);
  QListWidget* list = inspector->PopupList()->ListWidget();
  const int h = inspector->Model()->RowHeight();
  // Colours: a swatch of the entry's colour at the entry's left.
  for (const char* name : {"clRed", "clLime", "clBlue"}) {
    SCOPED_TRACE(name);
    const QList<QListWidgetItem*> found = list->findItems(QString::fromLatin1(name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // The entry must be scrolled into view first: visualItemRect is in viewport coordinates, and
    // the grabbed image holds only what the viewport shows.
    list->scrollToItem(found[0]);
    const QRect r = list->visualItemRect(found[0]);
    EXPECT_EQ(r.height(), h);
    const QImage shown = list->viewport()->grab().toImage();
    // The swatch lies in a square of one row height at the entry's left, so half a row height in
    // from the left and the top is its middle.
    const QColor swatch = shown.pixelColor(r.left() + h / 2, r.top() + h / 2);
    EXPECT_EQ(QColorToColor(swatch), *IdentToColor(QString::fromLatin1(name)));
    // The entry's text starts after the swatch, not over it.
    EXPECT_EQ(QColorToColor(shown.pixelColor(r.left() + h + 2, r.top() + h / 2)),
              QColorToColor(shown.pixelColor(r.left() + h + 2, r.top() + 1)));
  }
  inspector->PopupForm()->Close();
}

TEST_F(Inspector, EditedPicturesJoinTheDesignersPictureCache)
{
  TvlxPictureCache cache;
  // Designer belongs to the fixture while the cache is a local, so the pointer is set back to null
  // before the cache goes out of scope.
  Designer->SetPictureCache(&cache);
  Designer->Confirm = true;
  // Takes the place of the user's choice: it is called with the object being edited and fills it
  // with a 4 by 3 bitmap. The cast holds only because the test edits nothing but pictures.
  Designer->Answer = [](TPersistent* Subject) {
    TBitmap bitmap;
    bitmap.SetSize(4, 3);
    static_cast<TPicture*>(Subject)->Assign(&bitmap);
  };
  // The component editor (a double click on the picture) and the
  // inspector's Picture row each add the new picture.
  std::unique_ptr<TvlxComponentEditor, TObjectFree> editor(
      vlxComponentEditorRegistry()->GetComponentEditor(Picture, Designer, nullptr));
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->Edit());
  // Cache numbers start at 1, so the first picture stored is found with GetPicture(1).
  EXPECT_EQ(Picture->ImageIndex(), 1);
  ASSERT_EQ(cache.Count(), 1);
  TPicture stored;
  ASSERT_TRUE(cache.GetPicture(1, &stored));
  EXPECT_EQ(stored.Width(), 4);

  TvlxInspectorModel model(Designer);
  Designer->Select({Picture});
  model.SetSelectedObjects(Designer->SelectedObjects());
  ASSERT_TRUE(model.EditRow(model.FindRow(QStringLiteral("Picture"))));
  // The same answer is stored as a second entry; the cache does not reuse the first one.
  EXPECT_EQ(Picture->ImageIndex(), 2);
  EXPECT_EQ(cache.Count(), 2);
  // Without a cache the picture is still taken.
  Designer->SetPictureCache(nullptr);
  ASSERT_TRUE(editor->Edit());
  // With no cache the index keeps its last value, 2, although the picture itself has been assigned
  // again.
  EXPECT_EQ(Picture->ImageIndex(), 2);
  EXPECT_EQ(Picture->Picture()->Width(), 4);
}

}  // namespace
