// The designer window's object bar and insertion: the buttons of the
// object registry by page kind, objects inserted through the workspace
// (the format sample, the line tool kept, a container adopting a memo, the
// insertion restriction), the band menu with child bands, and the page
// pop-up with the component editor's entries.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "DesignerWindowFixture.h"
#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStartup.h"
#include "core/vlxSubreport.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerCompEditors.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxDesignerStrings.h"
#include "designer/vlxObjectBar.h"
#include "designer/vlxReportWorkspace.h"
#include "designer/vlxUndoBuffer.h"
#include "platform/base/Streams.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Menus.h"
#include "support/TestSupport.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// A frame that takes in what is dropped inside it.
class ObjectBarBox : public TvlxView {
  VELMORA_CLASS(ObjectBarBox, TvlxView)

 public:
  explicit ObjectBarBox(TComponent* AOwner) : TvlxView(AOwner)
  {
    // Adds to the styles the base constructor has set; plain assignment of the one style would
    // drop them.
    SetvlComponentStyle(vlComponentStyle() + TvlxComponentStyle{csContainer});
  }
  bool ContainerAdd(TvlxComponent* Obj) override
  {
    // Taking the object in means becoming its parent; the true result reports that it was
    // accepted.
    Obj->SetParent(this);
    return true;
  }
};

// A wizard of the extra-tools bar that adds a page.
class ObjectBarPageWizard : public TvlxCustomWizard {
  VELMORA_CLASS(ObjectBarPageWizard, TvlxCustomWizard)

 public:
  explicit ObjectBarPageWizard(TComponent* AOwner) : TvlxCustomWizard(AOwner) {}
  QString GetDescription() override { return QStringLiteral("Page wizard"); }
  bool Execute() override
  {
    // The new page gets the report as its owner, and that alone adds it to the report's pages, so
    // the pointer need not be kept.
    new TvlxReportPage(Report);
    return true;
  }
};

// Works the designer window as a user would: an entry of the object registry is chosen on the bar,
// mouse events go to the workspace's controller, and the results are read from the report, the
// selection and the undo buffer. An entry's index in the registry is what ties it to its button.
class ObjectBarDesigner : public DesignerWindowFixture {
 protected:
  static void SetUpTestSuite()
  {
    // This static method hides the base class's one, and GoogleTest calls only the hiding one, so
    // the shared set-up must be called by hand.
    DesignerWindowFixture::SetUpTestSuite();
    vlxRegisterDesignerComponentEditors();
  }
  void SetUp() override
  {
    DesignerWindowFixture::SetUp();
    // Each test starts from a new default report, from which it takes MasterData1 and Memo1 by
    // name and the report page as page 1.
    Form->NewReportCmd();
    // At scale 1 the mouse coordinates equal the page's own, so Draw can use an object's Top
    // without converting it.
    Form->SetScale(1);
    // Insertion alone: the default layout opens each new object's editor
    // (a modal dialog) after insertion.
    Form->EditAfterInsert = false;
  }
  TvlxObjectBar* Bar() const { return Form->ObjectBar(); }
  TDesignerWorkspaceController* W() const { return Form->Workspace()->Controller(); }
  // Both class and flags must match, as a class can have several entries that differ only in their
  // flags. The result is -1 when there is none.
  int IndexOf(TClass Class, quint16 Flags = 0) const
  {
    for (int i = 0; i < vlxObjectRegistry()->Count(); ++i)
      if (vlxObjectRegistry()->GetItem(i)->ClassRef == Class &&
          vlxObjectRegistry()->GetItem(i)->Flags == Flags)
        return i;
    return -1;
  }
  // The class's registry entry chosen (on its button or in its category's
  // pop-up), then a drag on the page.
  void Draw(TClass Class, TPoint From, TPoint To)
  {
    // Without a class the drag uses whatever tool is still active, which is how the line test
    // shows that its tool stays.
    if (Class) {
      // EntryClick reads the registry index from its sender's tag. A temporary menu item therefore
      // serves for entries with a button of their own and for those reached only through a
      // category's pop-up.
      TMenuItem entry(nullptr);
      entry.SetTag(IndexOf(Class));
      Bar()->EntryClick(&entry);
    }
    // The pointer is moved to the start before the button goes down, as it would be with a real
    // mouse.
    W()->MouseMove({}, From.X, From.Y);
    W()->MouseDown(mbLeft, {}, From.X, From.Y);
    W()->MouseMove({}, To.X, To.Y);
    W()->MouseUp(mbLeft, {}, To.X, To.Y);
  }
  TvlxComponent* Band(const char* Name) const { return Report->FindObject(QString::fromLatin1(Name)); }
};

TEST_F(ObjectBarDesigner, TheButtonsFollowTheKindOfTheShownPage)
{
  // Checked once before the loop, which uses this button without testing it for null.
  ASSERT_NE(Bar()->EntryButton(IndexOf(TvlxMemoView::StaticClass())), nullptr);
  struct Case {
    int Page;
    bool Memo, Tools;
  };
  Form->NewDialogCmd();
  const int dialog = Report->PagesCount() - 1;
  // Memos go on report pages and the data page, not on dialog pages.
  for (const Case& c : {Case{1, true, true}, Case{0, true, false}, Case{dialog, false, false}}) {
    SCOPED_TRACE(c.Page);
    // Page 1 is the report page, 0 the data page, and the new dialog page is the last one.
    Form->ReloadPages(c.Page);
    EXPECT_EQ(Bar()->EntryButton(IndexOf(TvlxMemoView::StaticClass()))->Visible(), c.Memo);
    EXPECT_EQ(Bar()->ToolButton(dtHand)->Visible(), c.Tools);
    EXPECT_EQ(Bar()->InsertBandButton()->Visible(), c.Tools);
    EXPECT_TRUE(Bar()->ToolButton(dtSelect)->Visible());
    // The select tool is offered on every kind of page and is the active one after each change of
    // page.
    EXPECT_TRUE(Bar()->ToolButton(dtSelect)->Down());
  }
  // The "Draw" category has its lines and shapes under one button.
  int draw = -1;
  // A category entry has no class of its own, so it is recognised by its null ClassRef together
  // with its name.
  for (int i = 0; i < vlxObjectRegistry()->Count(); ++i)
    if (!vlxObjectRegistry()->GetItem(i)->ClassRef && vlxObjectRegistry()->GetItem(i)->CategoryName == "Draw")
      draw = i;
  ASSERT_GE(draw, 0);
  // The loop ended on the dialog page, so the report page must be shown again before the
  // visibility of the drawing button is checked.
  Form->ReloadPages(1);
  EXPECT_TRUE(Bar()->EntryButton(draw)->Visible());
  // An entry inside a category has no button, and EntryButton returns null for it.
  EXPECT_EQ(Bar()->EntryButton(IndexOf(TvlxLineView::StaticClass())), nullptr);
}

// The tool buttons and the band button show the designer's button pictures
// (the objects' pictures at those places are other objects' or blank).
TEST_F(ObjectBarDesigner, TheToolButtonsShowTheDesignersPictures)
{
  const TvlxImageList& images = vlxGlobalResources().MainButtonImages();
  struct Case {
    TToolButton* Button;
    int Image;
  };
  for (const Case& c : {Case{Bar()->ToolButton(dtSelect), 0}, Case{Bar()->ToolButton(dtHand), 27},
                        Case{Bar()->ToolButton(dtZoom), 28}, Case{Bar()->ToolButton(dtText), 29},
                        Case{Bar()->ToolButton(dtFormat), 30}, Case{Bar()->InsertBandButton(), 1}}) {
    SCOPED_TRACE(c.Image);
    EXPECT_FALSE(c.Button->ShowCaption());
    EXPECT_EQ(c.Button->Image(), images.Image(c.Image));
  }
}

TEST_F(ObjectBarDesigner, ACategoryWithoutRegisteredClassesShowsNoButton)
{
  vlxObjectRegistry()->RegisterCategory(QStringLiteral("ObjectBarEmpty"), nullptr, QString(), 6);
  // The new entry is appended to the registry, so it has the last index.
  const int index = vlxObjectRegistry()->Count() - 1;
  // A second window is made after the registration, since the fixture's window already had its
  // bar.
  auto* other = new TvlxDesignerForm(nullptr, Report.get(), false);
  other->ObjectBar()->Build();
  EXPECT_EQ(other->ObjectBar()->EntryButton(index), nullptr);
  // The window is deleted first, while the registry entry it was built from still exists.
  delete other;
  delete vlxObjectRegistry()->GetItem(index);
}

TEST_F(ObjectBarDesigner, ADrawnMemoJoinsItsBandTakesTheSampleAndIsOneUndoStep)
{
  TvlxFormatValue bold;
  bold.Down = true;
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(Report->FindObject(QStringLiteral("Memo1")));
  // Making Memo1 bold also changes the sample that new memos take. The drawn memo is never
  // formatted itself, so its bold font can come only from there.
  Form->FormatCmd(2, bold);
  // Taken after the formatting, so that the bold step is not counted and undoing the insertion
  // must lead back to a report with Memo1 still bold.
  const QByteArray before = Xml();
  const int undo = Form->UndoBuffer()->UndoCount();
  TvlxComponent* data = Band("MasterData1");
  // Two pixels below the band's top edge, so that the drag starts inside the band and the band
  // becomes the memo's parent.
  const int top = int(data->Top()) + 2;
  Draw(TvlxMemoView::StaticClass(), {100, top}, {200, top + 12});
  ASSERT_EQ(Form->SelectedObjects()->Count(), 1);
  auto* memo = dynamic_cast<TvlxMemoView*>(static_cast<TvlxComponent*>(Form->SelectedObjects()->Items(0)));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Name(), QStringLiteral("Memo2"));
  EXPECT_EQ(memo->Parent(), data);
  EXPECT_TRUE(memo->Font()->HasStyle(fsBold));
  EXPECT_GE(Form->Objects()->IndexOf(memo), 0);
  // The memo tool returns to select; one undo step.
  EXPECT_EQ(W()->Insertion().ComponentClass, nullptr);
  EXPECT_TRUE(Bar()->ToolButton(dtSelect)->Down());
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo + 1);
  Form->UndoCmd();
  // Comparing the whole XML shows that the undo leaves no trace of the memo.
  EXPECT_EQ(Xml(), before);
}

TEST_F(ObjectBarDesigner, TheLineToolStaysAndTheRestrictionDropsTheInsertion)
{
  TvlxComponent* data = Band("MasterData1");
  const int top = int(data->Top()) + 4;
  Draw(TvlxLineView::StaticClass(), {50, top}, {150, top});
  // Six pixels lower and without choosing a tool again; a second line appears only if the first
  // did not end the line tool.
  Draw(nullptr, {50, top + 6}, {150, top + 6});
  int lines = 0;
  for (TvlxComponent* c : Form->Page()->AllObjects())
    lines += dynamic_cast<TvlxLineView*>(c) != nullptr;
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(W()->Insertion().ComponentClass, TvlxLineView::StaticClass());

  // The window is not told of this component; its restrictions take effect through the report set
  // on it.
  TvlxDesigner designer(nullptr);
  designer.SetReport(Report.get());
  designer.Restrictions = {drDontInsertObject};
  const QByteArray before = Xml();
  // The memo can still be chosen on the bar. The restriction acts on the insertion: the report
  // stays the same and the tool returns to select.
  Draw(TvlxMemoView::StaticClass(), {300, top}, {380, top + 10});
  EXPECT_EQ(Xml(), before);
  EXPECT_EQ(W()->Insertion().ComponentClass, nullptr);
  EXPECT_EQ(Form->Workspace()->Tool(), dtSelect);
}

TEST_F(ObjectBarDesigner, AMemoDrawnInsideAContainerBelongsToIt)
{
  auto* box = new ObjectBarBox(Form->Page());
  box->SetName(QStringLiteral("Box1"));
  box->SetBounds(300, 300, 200, 100);
  // The box was added directly to the page, not through the window, so the page is loaded again to
  // make the window aware of it.
  Form->ReloadPages(1);
  // The drag runs from (320, 320) to (400, 340), wholly inside the box, which covers 300 to 500
  // across and 300 to 400 down.
  Draw(TvlxMemoView::StaticClass(), {320, 320}, {400, 340});
  auto* memo = static_cast<TvlxComponent*>(Form->SelectedObjects()->Items(0));
  EXPECT_EQ(memo->Parent(), box);
  // Unlike a memo on a band, one inside a container is not in the window's own list of objects.
  EXPECT_LT(Form->Objects()->IndexOf(memo), 0);
}

TEST_F(ObjectBarDesigner, TheBandMenuDisablesPresentPageBandsAndAddsBandsAndChildBands)
{
  // The enabled states are worked out only on this call, so it is repeated after the summary has
  // been added.
  Bar()->UpdateBandMenu();
  TMenuItem* items = Bar()->BandMenu()->Items();
  EXPECT_FALSE(items->Items(0)->Enabled());  // report title
  EXPECT_FALSE(items->Items(3)->Enabled());  // page footer
  EXPECT_TRUE(items->Items(1)->Enabled());   // report summary
  // The submenu of vertical bands follows the entries for the band classes, so its index equals
  // their count.
  TMenuItem* vertical = items->Items(vlxBandClassCount);
  for (int i = 0; i < vertical->Count(); ++i)
    EXPECT_TRUE(vertical->Items(i)->Enabled());

  const int undo = Form->UndoBuffer()->UndoCount();
  // The argument is the same index as the entry's place in the menu: 1 is the report summary in
  // both.
  TvlxBand* summary = Bar()->InsertBand(1);
  ASSERT_NE(summary, nullptr);
  EXPECT_TRUE(dynamic_cast<TvlxReportSummary*>(summary));
  EXPECT_NEAR(summary->Height(), 6 * 3.77953, 1e-6);
  EXPECT_EQ(Form->SelectedObjects()->Items(0), summary);
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo + 1);
  Bar()->UpdateBandMenu();
  EXPECT_FALSE(items->Items(1)->Enabled());

  // This number gives a vertical band of the class that also serves for horizontal master data, so
  // both the class and the Vertical flag are checked.
  TvlxBand* column = Bar()->InsertBand(106);
  ASSERT_NE(column, nullptr);
  EXPECT_TRUE(column->Vertical());
  EXPECT_TRUE(dynamic_cast<TvlxMasterData*>(column));

  // A child band goes between the data band and its child.
  auto* data = static_cast<TvlxBand*>(Band("MasterData1"));
  // AddChildBand works on the selected band, and an insertion selects the new one. The data band
  // is therefore selected again before the second call; otherwise the new child would hang below
  // the first.
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(data);
  TvlxBand* first = Bar()->AddChildBand();
  Form->SelectedObjects()->Clear();
  Form->SelectedObjects()->Add(data);
  TvlxBand* second = Bar()->AddChildBand();
  ASSERT_TRUE(first && second);
  // The second child is put directly under the data band and takes over the first, giving
  // MasterData1, second, first.
  EXPECT_EQ(data->Child(), second);
  EXPECT_EQ(second->Child(), first);
  EXPECT_TRUE(dynamic_cast<TvlxChild*>(second));
}

TEST_F(ObjectBarDesigner, ThePagePopupOffersAddChildBandForBandsOnly)
{
  struct Case {
    const char* Object;
    bool ChildBand;
  };
  for (const Case& c : {Case{"MasterData1", true}, {"Memo1", false}}) {
    Form->SelectedObjects()->Clear();
    Form->SelectedObjects()->Add(Report->FindObject(QString::fromLatin1(c.Object)));
    // The entries depend on the selection, so the menu is updated after each change of it.
    Bar()->UpdatePagePopup();
    bool shown = false;
    TMenuItem* items = Bar()->PagePopup()->Items();
    // The entry is found by its caption. If it is missing, shown stays false, so for a memo it may
    // be either absent or hidden.
    for (int i = 0; i < items->Count(); ++i)
      if (items->Items(i)->Caption() == vlxTextById(2478)) shown = items->Items(i)->Visible();
    EXPECT_EQ(shown, c.ChildBand) << c.Object;
  }
}

TEST_F(ObjectBarDesigner, AToolBarWizardGetsAnExtraToolsButtonThatRunsIt)
{
  // The last argument is true for a wizard of the tool bar; the gallery test registers its wizard
  // with false.
  vlxWizardRegistry()->Register(ObjectBarPageWizard::StaticClass(), nullptr, true);
  auto* form = new TvlxDesignerForm(nullptr, Report.get(), false);
  form->ObjectBar()->BuildExtraTools(form->ExtraToolsTB());
  TToolButton* button = nullptr;
  for (int i = 0; i < form->ExtraToolsTB()->ButtonCount(); ++i)
    if (form->ExtraToolsTB()->Buttons(i)->Hint() == QStringLiteral("Page wizard"))
      button = form->ExtraToolsTB()->Buttons(i);
  delete form;
  // Only whether a button was found matters here. The button went with its window, so the pointer
  // must not be used for anything more.
  ASSERT_NE(button, nullptr);
  // The window's own bar runs it: one page more, one modification.
  Form->ObjectBar()->BuildExtraTools(Form->ExtraToolsTB());
  const int pages = Report->PagesCount();
  const int undo = Form->UndoBuffer()->UndoCount();
  for (int i = 0; i < Form->ExtraToolsTB()->ButtonCount(); ++i)
    if (Form->ExtraToolsTB()->Buttons(i)->Hint() == QStringLiteral("Page wizard"))
      Form->ExtraToolsTB()->Buttons(i)->Click();
  // Taken out again because the registry is shared by every window and test of the process.
  vlxWizardRegistry()->Unregister(ObjectBarPageWizard::StaticClass());
  EXPECT_EQ(Report->PagesCount(), pages + 1);
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo + 1);
}

TEST_F(ObjectBarDesigner, ASubreportGetsAPageOfItsOwnWhichIsShownAndTheInsertionIsOneUndoStep)
{
  const int pages = Report->PagesCount();
  const int undo = Form->UndoBuffer()->UndoCount();
  TvlxComponent* data = Band("MasterData1");
  const int top = int(data->Top()) + 2;
  Draw(TvlxSubreport::StaticClass(), {100, top}, {220, top + 12});
  ASSERT_EQ(Report->PagesCount(), pages + 1);
  auto* subreport = dynamic_cast<TvlxSubreport*>(Report->FindObject(QStringLiteral("Subreport1")));
  ASSERT_NE(subreport, nullptr);
  // The page count from before the insertion is the index of the added page: with two pages, 0 and
  // 1, the new one is page 2.
  EXPECT_EQ(subreport->Page(), Report->Pages(pages));
  EXPECT_EQ(static_cast<TvlxComponent*>(Form->Page()), Report->Pages(pages));
  // Adding the subreport, its page and the change of the shown page count as one step, so a single
  // undo must remove both the object and the page.
  EXPECT_EQ(Form->UndoBuffer()->UndoCount(), undo + 1);
  Form->UndoCmd();
  EXPECT_EQ(Report->PagesCount(), pages);
  EXPECT_EQ(Report->FindObject(QStringLiteral("Subreport1")), nullptr);
}

}  // namespace
