// The report-page workspace without a control: page guides, the zoom tool,
// fields and variables dropped from the data tree, rulers dropped as guides,
// the field drop-down of data-band memos, and pasting followed by Escape;
// and with its control, offscreen: the field drop-down's list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QWidget>
#include <algorithm>

#include "WorkspaceFixture.h"
#include "core/vlxDataSet.h"
#include "core/vlxResources.h"
#include "designer/vlxPopupForm.h"
#include "designer/vlxReportWorkspace.h"
#include "platform/base/Streams.h"
#include "platform/graphics/Colors.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// What the designer window does for the workspace, recorded.
class DesignerWindow : public TvlxWorkspaceDesigner {
 public:
  bool DropFields() const override { return true; }
  // The value is recorded before the cap at 20, so Scales can hold more than the controller
  // receives. Workspace is dereferenced here, so a fixture has to assign it before a scale change
  // can arrive.
  void SetScale(Extended Value) override
  {
    Scales.push_back(Value);
    Workspace->SetScale(std::min<Extended>(Value, 20));
  }
  bool CanInsertObjects() const override { return true; }
  Extended DefaultObjectHeight() const override { return 18.9; }
  void ApplySample(TvlxCustomMemoView* Memo) override { Memo->Font()->SetSize(14); }
  void ReloadPages(int Index) override { Reloaded.push_back(Index); }
  // The pointers are not owned and go stale once a test frees the objects, so compare only the
  // newest entry, and before it is freed.
  void ObjectInserted(TvlxComponent* Obj) override { Inserted.push_back(Obj); }

  TvlxWorkspaceController* Workspace = nullptr;
  std::vector<Extended> Scales;
  std::vector<int> Reloaded;
  std::vector<TvlxComponent*> Inserted;
};

// Holds the controller without a control. Window and Ws refer to each other: Ws gets the window's
// address when constructed, and SetUp hands the controller back to the window.
class ReportWorkspace : public WorkspaceFixture {
 protected:
  void SetUp() override
  {
    WorkspaceFixture::SetUp();
    Window.Workspace = &Ws;
    Attach(Ws);
    // Without grid alignment a drag moves an object by the exact pixels dragged, which the
    // expected positions count on.
    Ws.SetGridAlign(false);
    Ws.SetShowGuides(true);
    Customers = new TvlxUserDataSet(&Report);
    Customers->SetName(QStringLiteral("Customers"));
    Customers->SetUserName(QStringLiteral("Customers"));
    Customers->Fields()->Add(QStringLiteral("Name"));
    Customers->Fields()->Add(QStringLiteral("City"));
    Report.DataSets()->Add(Customers);
  }

  // Takes a byte image of the report, so two states can be compared with one equality check.
  // QByteArray copies the stream's memory, so the result outlives the stream.
  QByteArray Saved()
  {
    TMemoryStream stream;
    Report.SaveToStream(stream);
    return QByteArray(stream.Memory(), int(stream.Size()));
  }

  // Declared before Ws because Ws is built with its address; destruction runs in reverse, so the
  // window also outlives the controller.
  DesignerWindow Window;
  TDesignerWorkspaceController Ws{&Window};
  TvlxUserDataSet* Customers = nullptr;
};

// From 50.1 the left edge reaches 94.1, 5.9 short of the guide, and lands on 100. From 50 it
// reaches 94, exactly 6 short, and stays. From 20.5 the right edge reaches 20.5 + 30 + 44 = 94.5,
// so it lands on 100 and the left edge on 70.
TEST_F(ReportWorkspace, EdgesSnapToPageGuidesCloserThanSixPixels)
{
  struct Case {
    const char* What;
    Extended Left;
    Extended Expected;
  };
  // A vertical guide at 100; the memo is dragged 44 pixels to the right.
  const Case cases[] = {
      {"left edge 5.9 pixels from the guide snaps", 50.1, 100},
      {"at 6 pixels it does not", 50, 94},
      {"the right edge snaps too", 20.5, 70},
  };
  Page->VGuides()->Add(QStringLiteral("100"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    auto* memo = Add<TvlxMemoView>(Page, c.Left, 300, 30, 20);
    Select({Page});
    // int() cuts the fraction from both ends alike, so the distance is 44 even for 50.1.
    Drag({int(c.Left) + 5, 305}, {int(c.Left) + 49, 305});
    EXPECT_NEAR(memo->Left(), c.Expected, 1e-8);
    memo->Free();
    Select({Page});
    Reload();
  }
}

// A left click steps up and a right click steps down, by uneven steps: 0.5 goes to 0.75 but 1 to
// 2, and 3 goes back to 2 but 1 to 0.75.
TEST_F(ReportWorkspace, ZoomToolClicks)
{
  struct Case {
    const char* What;
    Extended Scale;
    TMouseButton Button;
    Extended Expected;
  };
  const Case cases[] = {
      {"left click at 0.5", 0.5, mbLeft, 0.75},
      {"left click at 1", 1, mbLeft, 2},
      {"right click at 3", 3, mbRight, 2},
      {"right click at 1", 1, mbRight, 0.75},
      {"right click at 0.4 changes nothing", 0.4, mbRight, 0.4},
  };
  Ws.SetTool(dtZoom);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Ws.SetScale(c.Scale);
    Ws.MouseDown(c.Button, {}, 100, 100);
    Ws.MouseUp(c.Button, {}, 100, 100);
    EXPECT_DOUBLE_EQ(Ws.Scale(), c.Expected);
    EXPECT_FALSE(Ws.IsMouseDown());
  }
}

// The selection after a drop is the list of new objects, the field memo first and the caption
// last. With only one of them, front and back are the same object.
TEST_F(ReportWorkspace, DroppedFieldWithCaptionStacksTwoMemos)
{
  struct Case {
    const char* What;
    bool InsertField, InsertCaption;
    int Memos;
  };
  const Case cases[] = {
      {"field and caption", true, true, 2},
      {"caption only", false, true, 1},
      {"field only", true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TvlxWorkspaceDrag drag;
    drag.Kind = TvlxWorkspaceDrag::dkDataTree;
    drag.FieldName = QStringLiteral("[Customers.\"Name\"]");
    drag.IsDataField = true;
    drag.InsertField = c.InsertField;
    drag.InsertCaption = c.InsertCaption;
    ASSERT_TRUE(Ws.DragOver(drag, 100, 100));
    Ws.DragDrop(drag, 100, 100);
    // A copy of the selection, so it can still be walked at the end while its objects are freed.
    const std::vector<TvlxComponent*> made = Selection();
    ASSERT_EQ(int(made.size()), c.Memos);
    EXPECT_EQ(Window.Inserted.back(), made.back());
    // Ten characters of eight pixels, grid-rounded; the frame trails the
    // pointer by 8 pixels.
    for (TvlxComponent* m : made) {
      EXPECT_NEAR(m->Width(), std::round(80 / vl1cm) * vl1cm, 1e-8);
      EXPECT_DOUBLE_EQ(m->Left(), 92);
      EXPECT_EQ(static_cast<TvlxMemoView*>(m)->Font()->Size(), 14);
    }
    if (c.InsertField) {
      auto* field = static_cast<TvlxMemoView*>(made.front());
      EXPECT_EQ(field->DataSet(), Customers);
      EXPECT_EQ(field->DataField(), QStringLiteral("Name"));
      EXPECT_DOUBLE_EQ(field->Top(), 92);
    }
    // Next to a field memo the caption ends where that memo begins, at 92. Alone it takes the
    // field memo's place: its top is 92 and its bottom 92 + 18.9 = 110.9.
    if (c.InsertCaption) {
      auto* caption = static_cast<TvlxMemoView*>(made.back());
      EXPECT_EQ(caption->Text().trimmed(), QStringLiteral("Name"));
      EXPECT_EQ(caption->DataSet(), nullptr);
      // Directly above the field memo.
      EXPECT_DOUBLE_EQ(caption->Top() + caption->Height(), c.InsertField ? 92 : 92 + 18.9);
    }
    EXPECT_EQ(Ws.DesignMode(), TvlxWorkspaceController::dmSelect);
    for (TvlxComponent* m : made)
      m->Free();
    Select({Page});
    Reload();
  }
  // The name is taken from the field text, and made unique when taken.
  TvlxWorkspaceDrag drag;
  drag.Kind = TvlxWorkspaceDrag::dkDataTree;
  drag.FieldName = QStringLiteral("[Customers.\"Name\"]");
  drag.IsDataField = true;
  // The memo of the first pass is not freed, so its name is still taken at the second drop and the
  // digit 1 is appended.
  for (const char* expected : {"CustomersName", "CustomersName1"}) {
    Ws.DragOver(drag, 100, 100);
    Ws.DragDrop(drag, 100, 100);
    EXPECT_EQ(Selection().front()->Name(), QString::fromLatin1(expected));
  }
}

// IsDataField stays at its default here, unlike in the field drops, and the memo gets no dataset.
// The brackets go into the text only, not into the object's name.
TEST_F(ReportWorkspace, DroppedVariableShowsItsNameInBrackets)
{
  TvlxWorkspaceDrag drag;
  drag.Kind = TvlxWorkspaceDrag::dkDataTree;
  drag.FieldName = QStringLiteral("Total");
  ASSERT_TRUE(Ws.DragOver(drag, 60, 60));
  Ws.DragDrop(drag, 60, 60);
  ASSERT_EQ(Selection().size(), 1u);
  auto* memo = static_cast<TvlxMemoView*>(Selection().front());
  EXPECT_EQ(memo->Text().trimmed(), QStringLiteral("[Total]"));
  EXPECT_EQ(memo->DataSet(), nullptr);
  EXPECT_EQ(memo->Name(), QStringLiteral("Total"));
}

// With grid alignment on, the pointer at 100 gives a guide at 2 * vl1cm. The mark shown while
// dragging is rounded to whole pixels, but the stored guide keeps its fraction, hence the two
// different expectations.
TEST_F(ReportWorkspace, RulerDropsGuidesOnGridStepsAndDraggedOffGuidesGo)
{
  TvlxWorkspaceDrag ruler;
  ruler.Kind = TvlxWorkspaceDrag::dkRuler;
  ruler.VerticalRuler = true;
  Ws.SetGridAlign(true);
  ASSERT_TRUE(Ws.DragOver(ruler, 100, 50));
  ASSERT_TRUE(Ws.RulerMark().has_value());
  EXPECT_EQ(Ws.RulerMark()->At, int(std::round(2 * vl1cm)));
  Ws.DragDrop(ruler, 100, 50);
  ASSERT_EQ(Page->VGuides()->Count(), 1);
  EXPECT_NEAR(Page->VGuides()->Strings(0).toDouble(), 2 * vl1cm, 1e-8);
  EXPECT_EQ(Modified, 1);
  // Dragged to within 3 pixels of the left edge, the guide goes.
  Ws.SetGridAlign(false);
  // The mouse works in whole pixels, so the guide is grabbed at its rounded position. The drag
  // shifts it by the pointer's distance and keeps the fraction, so it need not end at exactly 80.
  const int at = int(std::round(2 * vl1cm));
  Ws.MouseMove({}, at, 300);
  EXPECT_EQ(Ws.Mode(), TvlxWorkspaceController::dmMoveGuide);
  Drag({at, 300}, {80, 300});
  ASSERT_EQ(Page->VGuides()->Count(), 1);
  EXPECT_NEAR(Page->VGuides()->Strings(0).toDouble(), 2 * vl1cm - (at - 80), 1e-8);
  // The guide stands within half a pixel of 80, so 78 pixels to the left bring it to about 2,
  // under the limit of 3.
  Drag({80, 300}, {2, 300});
  EXPECT_EQ(Page->VGuides()->Count(), 0);
}

// The memos differ by their place: the first, at 20 to 40, lies in the band's 0 to 100, the
// second, at 200 to 220, lies below it. Only the first may offer the drop-down, and only once the
// band has a dataset.
TEST_F(ReportWorkspace, FieldDropDownOnlyOnDataBandsWithFields)
{
  auto* band = Add<TvlxMasterData>(Page, 0, 0, 700, 100);
  auto* memo = Add<TvlxMemoView>(Page, 100, 20, 100, 20);
  auto* plain = Add<TvlxMemoView>(Page, 100, 200, 100, 20);
  Ws.AdjustBands(true);
  Ws.MouseMove({}, 120, 30);
  EXPECT_EQ(Ws.FieldMemo(), nullptr);  // no dataset yet
  band->SetDataSet(Customers);
  Ws.MouseMove({}, 120, 30);
  EXPECT_EQ(Ws.FieldMemo(), memo);
  Ws.MouseMove({}, 120, 210);
  EXPECT_EQ(Ws.FieldMemo(), nullptr);
  EXPECT_NE(plain, nullptr);
  // The button at the memo's top-right corner opens the list; a choice
  // binds the memo.
  Ws.MouseMove({}, 190, 25);
  // The point is 10 pixels left of the memo's right edge at 200 and 5 below its top at 20. The
  // press belongs to the button, so it must not start a drag.
  Ws.MouseDown(mbLeft, {}, 190, 25);
  EXPECT_FALSE(Ws.IsMouseDown());
  // Only the field name is passed; the dataset comes from the band.
  Ws.FieldChosen(QStringLiteral("City"));
  EXPECT_EQ(memo->DataSet(), Customers);
  EXPECT_EQ(memo->DataField(), QStringLiteral("City"));
  EXPECT_EQ(Modified, 1);
}

// Comparing the saved bytes also catches anything else the cancelled move might leave behind in
// the report, not just the pasted memo.
TEST_F(ReportWorkspace, PasteThenEscapeLeavesTheTemplateAsItWas)
{
  Add<TvlxMemoView>(Page, 10, 10, 50, 20);
  Select({Page});
  const QByteArray before = Saved();
  // What pasting leaves: new objects, selected, on the page.
  auto* pasted = Add<TvlxMemoView>(Page, 100, 100, 50, 20);
  Select({pasted});
  Ws.SimulateMove();
  EXPECT_TRUE(Ws.SimulatingMove());
  Ws.MouseMove({}, 200, 150);
  Ws.MouseMove({}, 260, 170);
  EXPECT_GT(pasted->Left(), 100);
  quint16 key = VK_ESCAPE;
  Ws.KeyDown(key, {});
  Ws.KeyUp(key, {});
  EXPECT_FALSE(Ws.SimulatingMove());
  EXPECT_EQ(Saved(), before);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{Page});
}

// No button is held during the simulated move; the memo follows with its corner 20 pixels left of
// and above the pointer. The pointer at 150, 120 puts it at 130, 100, and the click leaves it
// there.
TEST_F(ReportWorkspace, SimulatedMoveEndsWithAClick)
{
  auto* pasted = Add<TvlxMemoView>(Page, 100, 100, 50, 20);
  Select({pasted});
  Ws.SimulateMove();
  Ws.MouseMove({}, 150, 120);  // 20 pixels inside the top-left corner
  Ws.MouseDown(mbLeft, {}, 150, 120);
  Ws.MouseUp(mbLeft, {}, 150, 120);
  EXPECT_FALSE(Ws.SimulatingMove());
  EXPECT_DOUBLE_EQ(pasted->Left(), 130);
  EXPECT_DOUBLE_EQ(pasted->Top(), 100);
  Ws.MouseMove({}, 300, 300);
  EXPECT_DOUBLE_EQ(pasted->Left(), 130);
}

// What the workspace asks of its control for the text and hand tools: the
// in-place editor and a scroll position clamped to 0..500.
class ToolView : public TvlxWorkspaceView {
 public:
  void InplaceEdit(TvlxCustomMemoView* Memo) override { Edited = Memo; }
  TPoint ScrollPos() override { return Scroll; }
  void SetScrollPos(TPoint Value) override
  {
    // The clamp can let a request through only in part: 510 becomes 500, which the caller learns
    // by reading ScrollPos.
    Scroll = {std::clamp(Value.X, 0, 500), std::clamp(Value.Y, 0, 500)};
  }

  TvlxCustomMemoView* Edited = nullptr;
  TPoint Scroll{100, 100};
};

// A click on a memo opens the editor on it and must not request an insertion. A drawn rectangle
// only makes the request, whose class and bounds are read from Insertion().
TEST_F(ReportWorkspace, TextToolEditsTheMemoClickedOrInsertsTheOneDrawn)
{
  ToolView view;
  Ws.SetView(&view);
  auto* memo = Add<TvlxMemoView>(Page, 10, 10, 50, 20);
  Ws.SetTool(dtText);
  Click({20, 20});
  EXPECT_EQ(view.Edited, memo);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{memo});
  EXPECT_EQ(Inserts, 0);

  // A rectangle of at least 5 x 5 pixels asks for a new memo there; a
  // smaller one over nothing does nothing.
  view.Edited = nullptr;
  Drag({200, 300}, {300, 340});
  EXPECT_EQ(Inserts, 1);
  EXPECT_EQ(Ws.Insertion().ComponentClass, TvlxMemoView::StaticClass());
  EXPECT_DOUBLE_EQ(Ws.Insertion().Left, 200);
  EXPECT_DOUBLE_EQ(Ws.Insertion().Top, 300);
  EXPECT_DOUBLE_EQ(Ws.Insertion().Width, 100);
  EXPECT_DOUBLE_EQ(Ws.Insertion().Height, 40);
  Drag({400, 400}, {403, 403});
  EXPECT_EQ(Inserts, 1);
  // The view ends with this test body while Ws belongs to the fixture and lives on, so the
  // controller must let go of the pointer first.
  Ws.SetView(nullptr);
}

// The selected memo is the source, so the clicks must not change the selection: a further click
// still copies from the sample. The memo with rfDontModify keeps its own font and colour.
TEST_F(ReportWorkspace, FormatToolCopiesTheSampleToTheMemoClicked)
{
  auto* sample = Add<TvlxMemoView>(Page, 10, 10, 50, 20);
  sample->Font()->SetSize(14);
  sample->Font()->SetStyle(TFontStyles{fsBold});
  sample->SetColor(clRed);
  sample->SetHAlign(haCenter);
  auto* target = Add<TvlxMemoView>(Page, 100, 10, 50, 20);
  auto* locked = Add<TvlxMemoView>(Page, 200, 10, 50, 20);
  locked->SetRestrictions(TvlxRestrictions{rfDontModify});
  Select({sample});
  Ws.SetTool(dtFormat);
  Click({110, 20});
  Click({210, 20});
  EXPECT_EQ(target->Font()->Size(), 14);
  EXPECT_TRUE(target->Font()->Style().Contains(fsBold));
  EXPECT_EQ(target->Color(), clRed);
  EXPECT_EQ(target->HAlign(), haCenter);
  EXPECT_NE(locked->Font()->Size(), 14);
  EXPECT_NE(locked->Color(), clRed);
  EXPECT_EQ(Selection(), std::vector<TvlxComponent*>{sample});
}

// Moving the pointer left and up scrolls the page right and down by the same distance: 20 and 10
// pixels take 100, 100 to 120, 110.
TEST_F(ReportWorkspace, HandToolDragsThePageWithinItsScrollRange)
{
  ToolView view;
  Ws.SetView(&view);
  Ws.SetTool(dtHand);
  Drag({50, 50}, {30, 40});
  EXPECT_EQ(view.Scroll.X, 120);
  EXPECT_EQ(view.Scroll.Y, 110);
  // Pointer positions are in workspace coordinates, which move with the
  // page. At the end of the range the page stops and the point grabbed
  // moves with the pointer instead.
  view.Scroll = {490, 100};
  Ws.MouseDown(mbLeft, {}, 50, 50);
  // This asks for 490 + 20 = 510, which the view cuts to 500.
  Ws.MouseMove({}, 30, 50);
  EXPECT_EQ(view.Scroll.X, 500);
  Ws.MouseMove({}, 50, 50);
  EXPECT_EQ(view.Scroll.X, 500);
  // Ten pixels past the point of the press the page scrolls back by those ten, from 500 to 490.
  Ws.MouseMove({}, 60, 50);
  EXPECT_EQ(view.Scroll.X, 490);
  Ws.MouseUp(mbLeft, {}, 60, 50);
  // Another button does not drag.
  Ws.MouseDown(mbRight, {}, 50, 50);
  Ws.MouseMove({}, 10, 10);
  Ws.MouseUp(mbRight, {}, 10, 10);
  EXPECT_EQ(view.Scroll.X, 490);
  Ws.SetView(nullptr);
}

// The report-page workspace as a control on a form, a data band of
// customers with a bound memo on it.
class ReportWorkspaceFieldList : public WorkspaceFixture {
 protected:
  // Uses a real control on a shown form, since the popup's place is checked in screen coordinates.
  // The dataset has to exist before the band refers to it, and the bands are adjusted last, when
  // band and memo are in place.
  void SetUp() override
  {
    WorkspaceFixture::SetUp();
    Form.SetBounds(0, 0, 900, 700);
    Workspace = new TDesignerWorkspace(&Form, &Window);
    Workspace->SetParent(&Form);
    Workspace->SetOrigin({10, 10});
    Window.Workspace = Workspace->Controller();
    Attach(*Workspace->Controller());
    Workspace->Controller()->SetGridAlign(false);
    Form.Show();
    Customers = new TvlxUserDataSet(&Report);
    Customers->SetName(QStringLiteral("Customers"));
    Customers->SetUserName(QStringLiteral("Customers"));
    for (const char* field : {"Name", "City", "Phone"})
      Customers->Fields()->Add(QString::fromLatin1(field));
    Report.DataSets()->Add(Customers);
    auto* band = Add<TvlxMasterData>(Page, 0, 0, 700, 100);
    band->SetDataSet(Customers);
    Memo = Add<TvlxMemoView>(Page, 100, 20, 100, 20);
    // Only the field name is set, not the dataset, so a test can see that a choice from the list
    // supplies both.
    Memo->SetDataField(QStringLiteral("City"));
    Workspace->Controller()->AdjustBands(true);
  }
  // A test may end with the list still open; it is freed here while the workspace still exists.
  void TearDown() override
  {
    if (Workspace->FieldPopup()) Workspace->FieldPopup()->Free();
  }

  // Hovers over the memo's button and presses it.
  void OpenList()
  {
    const int right = int(Memo->Left() + Memo->Width());
    const int top = int(Memo->AbsTop());
    // The hover makes the memo offer its button, so it comes before the press. For the memo of
    // SetUp the point is 200 - 8 = 192, 20 + 6 = 26.
    Workspace->Controller()->MouseMove({}, right - 8, top + 6);
    Workspace->Controller()->MouseDown(mbLeft, {}, right - 8, top + 6);
  }

  TForm Form{nullptr};
  DesignerWindow Window;
  TDesignerWorkspace* Workspace = nullptr;
  TvlxUserDataSet* Customers = nullptr;
  TvlxMemoView* Memo = nullptr;
};

// Follows the list from opening to closing. The memo spans 100 to 200 at top 20, so the popup
// starts at 200 - 140 = 60 and 20 + 18 = 38, converted to screen coordinates.
TEST_F(ReportWorkspaceFieldList, TheListOpensUnderTheMemoDrawsItsRowsAndBindsTheChoice)
{
  OpenList();
  TvlxPopupForm* popup = Workspace->FieldPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->Visible());
  TListBox* list = Workspace->FieldList();
  EXPECT_EQ(list->Items()->CommaText(), QStringLiteral("Name,City,Phone"));
  EXPECT_EQ(list->ItemIndex(), 1);
  // 140 × 162, its top-right corner under the memo's, 18 pixels below its top.
  EXPECT_EQ(popup->Width(), 140);
  EXPECT_EQ(popup->Height(), 162);
  const TPoint corner = Workspace->ClientToScreen({200 - 140, 20 + 18});
  EXPECT_EQ(popup->Left(), corner.X);
  EXPECT_EQ(popup->Top(), corner.Y);

  // Rows of 16 pixels: the field image at the left, the name after it.
  QListWidget* widget = list->ListWidget();
  // Row 2 is Phone while City is selected, so no selection highlight lies over the pixels
  // compared.
  const QRect row = widget->visualItemRect(widget->item(2));
  EXPECT_EQ(row.height(), 16);
  const QImage shot = widget->viewport()->grab().toImage();
  const TvlxImageList& images = vlxGlobalResources().MainButtonImages();
  ASSERT_GT(images.Count(), 54);
  const QImage& image = images.Image(54);
  int opaque = 0, same = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // Partly transparent pixels mix with the row's background and cannot be compared by value,
      // so they are skipped.
      if (qAlpha(image.pixel(x, y)) < 255) continue;
      ++opaque;
      if ((shot.pixel(row.left() + x, row.top() + y) & 0xFFFFFF) == (image.pixel(x, y) & 0xFFFFFF)) ++same;
    }
  // An image without opaque pixels would let the next comparison pass with 0 == 0.
  EXPECT_GT(opaque, 20);
  EXPECT_EQ(same, opaque);
  // Counts dark pixels to the right of the image, in columns 20 to 59 of the row, as a sign of
  // drawn text that does not depend on the font's exact shapes.
  int ink = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left() + 20; x < row.left() + 60; ++x)
      if (qGray(shot.pixel(x, y)) < 100) ++ink;
  EXPECT_GT(ink, 10);

  // A click on a row binds the memo to the band's dataset and that field,
  // closes the list and is one modification.
  list->SetItemIndex(2);
  list->OnClick()(list);
  EXPECT_EQ(Memo->DataSet(), Customers);
  EXPECT_EQ(Memo->DataField(), QStringLiteral("Phone"));
  EXPECT_EQ(Modified, 1);
  // Processing events does not by itself carry out deferred deletions requested at this level, so
  // those are sent explicitly before the popup is expected to be gone.
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Workspace->FieldPopup(), nullptr);
  // Closed, the memo offers its button again.
  Workspace->Controller()->MouseMove({}, 150, 200);
  Workspace->Controller()->MouseMove({}, 150, 30);
  EXPECT_EQ(Workspace->Controller()->FieldMemo(), Memo);
}

// The memo's right edge is 10 + 60 = 70, so a width of 140 would start the list at -70. It starts
// at 0 instead and keeps its width.
TEST_F(ReportWorkspaceFieldList, AListThatWouldStartLeftOfTheWorkspaceStartsAtItsEdge)
{
  Memo->SetBounds(10, 20, 60, 20);
  OpenList();
  TvlxPopupForm* popup = Workspace->FieldPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->Left(), Workspace->ClientToScreen({0, 0}).X);
  EXPECT_EQ(popup->Width(), 140);
}

}  // namespace
