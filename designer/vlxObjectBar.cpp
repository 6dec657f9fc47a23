/*
 * Fills the designer window's upright bar with tool, band, object and category buttons and turns
 * clicks on them into objects and bands on the page. The constructor makes the fixed buttons and
 * the menus, Build adds the buttons of the registry, and ShowFor shows those that suit the page.
 * An object takes two steps: EntryClick arms the workspace controller with a class and size, and
 * Insert later reads that back and creates it; a band is created straight from its menu click.
 * Buttons and category entries carry registry indexes as tags, so the registry's order has to hold
 * after Build.
 */
#include "designer/vlxObjectBar.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/vlxBands.h"
#include "core/vlxComponentEditor.h"
#include "core/vlxContracts.h"
#include "core/vlxDialogControl.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxSubreport.h"
#include "designer/vlxDesigner.h"
#include "designer/vlxDesignerCommands.h"
#include "designer/vlxDesignerForm.h"
#include "designer/vlxSampleFormat.h"
#include "platform/graphics/Pictures.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Menus.h"

namespace velmora {

// An index outside the list gives nullptr, which CreateBand takes as a refusal.
TClass vlxBandClass(int Index)
{
  const std::vector<TClass>& kinds = vlxBandKinds();
  return Index >= 0 && Index < int(kinds.size()) ? kinds[size_t(Index)] : nullptr;
}

namespace {

// A position in vlxBandKinds, like the tags of the band menu, so it has to follow that order.
constexpr int ChildBandTag = 14;

// The object bar stands on the window's left edge: its buttons one below
// the other, hidden ones taking no room.
class TvlxObjectToolBar : public TToolBar {
  VELMORA_CLASS(TvlxObjectToolBar, TToolBar)

 public:
  explicit TvlxObjectToolBar(TComponent* AOwner) : TToolBar(AOwner) {}

 protected:
  // A control already in place is left alone, so laying out a settled bar changes nothing. Hidden
  // controls do not advance y, and the next visible one closes the gap.
  void AlignControls() override
  {
    int y = BorderWidth();
    for (int i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (!c->Visible()) continue;
      if (c->Left() != 2 || c->Top() != y || c->Width() != ButtonWidth() || c->Height() != ButtonHeight())
        c->SetBounds(2, y, ButtonWidth(), ButtonHeight());
      y += ButtonHeight();
    }
  }
};

// Passes the index on unchecked; EntryClick, which gets it from a tag, tests the range first.
TvlxObjectItem* Entry(int Index)
{
  return vlxObjectRegistry()->GetItem(Index);
}

// A null image is a normal answer: AddButton then shows the start of the hint instead.
QImage ImageAt(const TvlxImageList& Images, int Index)
{
  return Index >= 0 && Index < Images.Count() ? Images.Image(Index) : QImage();
}

QImage ObjectImage(int Index)
{
  return ImageAt(vlxGlobalResources().ObjectImages(), Index);
}

// The select, hand, zoom, edit-text, copy-format and band buttons take their
// pictures from the designer's button images, not the objects' ones.
QImage DesignerImage(int Index)
{
  return ImageAt(vlxGlobalResources().MainButtonImages(), Index);
}

// The categories of an entry as the bar filters it: a category entry
// takes those of the first class entry of its category.
TvlxObjectCategories CategoriesOf(int Index)
{
  TvlxObjectItem* item = Entry(Index);
  if (item->ClassRef) return item->Category;
  // The first class entry decides alone; later ones of the same category do not widen the set. A
  // category without any class gets the empty set and shows on no page.
  for (int i = 0; i < vlxObjectRegistry()->Count(); ++i)
    if (Entry(i)->ClassRef && Entry(i)->CategoryName == item->CategoryName) return Entry(i)->Category;
  return {};
}

}  // namespace

TvlxObjectBar::TvlxObjectBar(TvlxDesignerForm* Form, TWinControl* Parent)
    : FForm(Form),
      FBar(new TvlxObjectToolBar(Form)),
      FBandMenu(new TPopupMenu(Form)),
      FCategoryMenu(new TPopupMenu(Form)),
      FPagePopup(new TPopupMenu(Form))
{
  // The buttons, menus and menu items are created with the form as owner, so the pointers kept in
  // this class are not deleted by it.
  FBar->SetName(QStringLiteral("ObjectsTB1"));
  FBar->SetParent(Parent);
  FBar->SetAlign(alLeft);
  FBar->SetWidth(27);
  FBar->SetFlat(true);
  // Select, hand, zoom, edit text, copy format: hints 2372 to 2376.
  const int images[] = {0, 27, 28, 29, 30};
  // A button's place in FToolButtons is its TvlxDesignTool value, which ToolClick gets by a cast,
  // so this order must match the enumeration.
  for (int tool = 0; tool < 5; ++tool) {
    TToolButton* b = AddButton(ToolTag, DesignerImage(images[tool]), vlxTextById(2372 + tool));
    b->SetOnClick(TNotifyEvent(this, &TvlxObjectBar::ToolClick));
    FToolButtons.push_back(b);
  }
  FToolButtons[0]->SetDown(true);
  FBandButton = AddButton(ToolTag, DesignerImage(1), vlxTextById(2377));
  // AddButton makes a checkable button of a group. This one only opens a menu, so both are undone,
  // and pressing it does not release the current tool.
  FBandButton->SetStyle(tbsButton);
  FBandButton->SetGrouped(false);
  FBandButton->SetOnClick(TNotifyEvent(this, &TvlxObjectBar::BandButtonClick));

  // These items come first and in index order, because UpdateBandMenu finds them by position,
  // taking the position to be the tag.
  for (int i = 0; i < vlxBandClassCount; ++i) {
    auto* item = new TMenuItem(Form);
    item->SetCaption(vlxTextById(2429 + i));
    item->SetTag(i);
    item->SetOnClick(TNotifyEvent(this, &TvlxObjectBar::BandClick));
    FBandMenu->Items()->Add(item);
  }
  auto* vertical = new TMenuItem(Form);
  vertical->SetCaption(vlxTextById(2447));
  FBandMenu->Items()->Add(vertical);
  int text = 2448;
  // 100 plus the band's index asks for the vertical form: 104 is band 4 set upright. The captions
  // run from 2448 to 2455 in the order of this list.
  for (int tag : {104, 105, 106, 107, 108, 112, 113, 114}) {
    auto* item = new TMenuItem(Form);
    item->SetCaption(vlxTextById(text++));
    item->SetTag(tag);
    item->SetOnClick(TNotifyEvent(this, &TvlxObjectBar::BandClick));
    vertical->Add(item);
  }
  // Both menus share one handler, which tells them apart by the sender.
  FBandMenu->SetOnPopup(TNotifyEvent(this, &TvlxObjectBar::PagePopupShow));

  // The page pop-up: the editor's entries go on top.
  FEditorSeparator = new TMenuItem(Form);
  FEditorSeparator->SetCaption(QStringLiteral("-"));
  // The separator goes in first, so entries inserted later at positions 0, 1 and on stand above it
  // and the fixed commands below.
  FPagePopup->Items()->Add(FEditorSeparator);
  // Each number is both the caption's text id and the tag that CommandEntryClick switches on, so a
  // new one needs a case there too.
  for (int id : {2415, 2407, 2408, 2409, 2412, 2414}) {
    auto* item = new TMenuItem(Form);
    item->SetCaption(vlxTextById(id));
    item->SetTag(id);
    item->SetOnClick(TNotifyEvent(this, &TvlxObjectBar::CommandEntryClick));
    FPagePopup->Items()->Add(item);
    if (id == 2415) FEditMI = item;
  }
  FChildBandMI = new TMenuItem(Form);
  FChildBandMI->SetCaption(vlxTextById(2478));
  FChildBandMI->SetOnClick(TNotifyEvent(this, &TvlxObjectBar::ChildBandClick));
  FPagePopup->Items()->Add(FChildBandMI);
  FPagePopup->SetOnPopup(TNotifyEvent(this, &TvlxObjectBar::PagePopupShow));
}

TToolButton* TvlxObjectBar::AddButton(int Tag, const QImage& Image, const QString& Hint)
{
  auto* b = new TToolButton(FForm);
  b->SetParent(FBar);
  b->SetTag(Tag);
  b->SetStyle(tbsCheck);
  // Grouped check buttons release each other, so one tool or object is down at a time.
  b->SetGrouped(true);
  b->SetHint(Hint);
  b->SetShowHint(true);
  // Without a picture the first two characters of the hint stand in, so the button can still be
  // told apart.
  if (Image.isNull()) {
    b->SetCaption(Hint.left(2));
    b->SetShowCaption(true);
  } else {
    b->SetImage(Image);
  }
  return b;
}

// Takes the registered hint if there is one, then the category's name, and last the description of
// a throwaway instance, created without an owner and freed on return. A class that is no
// TvlxComponent gives an empty text.
QString TvlxObjectBar::EntryHint(int Index) const
{
  TvlxObjectItem* item = Entry(Index);
  if (!item->ButtonHint.isEmpty()) return vlxGlobalResources().Get(item->ButtonHint);
  if (!item->ClassRef) return item->CategoryName;
  std::unique_ptr<TObject, TObjectFree> instance(item->ClassRef->Create(nullptr));
  auto* c = dynamic_cast<TvlxComponent*>(instance.get());
  return c ? c->GetDescription() : QString();
}

void TvlxObjectBar::Build()
{
  // Runs once; a class registered afterwards gets no button.
  if (FBuilt) return;
  FBuilt = true;
  TvlxObjectCollection* registry = vlxObjectRegistry();
  for (int i = 0; i < registry->Count(); ++i) {
    TvlxObjectItem* item = registry->GetItem(i);
    // The first pass adds the classes that stand alone, the second the categories below them. A
    // class inside a category gets no button and is reached through the menu of CategoryClick.
    if (!item->ClassRef || !item->CategoryName.isEmpty()) continue;
    TToolButton* b = AddButton(i, ObjectImage(item->ButtonImageIndex), EntryHint(i));
    b->SetOnClick(TNotifyEvent(this, &TvlxObjectBar::EntryClick));
    FEntryButtons.emplace_back(b, i);
  }
  for (int i = 0; i < registry->Count(); ++i) {
    TvlxObjectItem* item = registry->GetItem(i);
    if (item->ClassRef) continue;
    // A category shows only with a class registered under it.
    bool used = false;
    for (int j = 0; j < registry->Count(); ++j)
      used = used ||
             (registry->GetItem(j)->ClassRef && registry->GetItem(j)->CategoryName == item->CategoryName);
    if (!used) continue;
    TToolButton* b = AddButton(i, ObjectImage(item->ButtonImageIndex), EntryHint(i));
    b->SetOnClick(TNotifyEvent(this, &TvlxObjectBar::EntryClick));
    FEntryButtons.emplace_back(b, i);
  }
  FBandButton->SetEnabled(!FForm->IsPreviewDesigner());
  // The new buttons have no place yet; this runs the bar's own layout over them.
  FBar->Realign();
}

void TvlxObjectBar::BuildExtraTools(TToolBar* ExtraTools)
{
  // A toolbar that has buttons already is taken as filled, so calling this again adds no
  // duplicates.
  if (ExtraTools->ButtonCount() > 0) return;
  TvlxWizardCollection* wizards = vlxWizardRegistry();
  TvlxImageList& images = vlxGlobalResources().MainButtonImages();
  for (int i = 0; i < wizards->Count(); ++i) {
    TvlxWizardItem* item = wizards->GetItem(i);
    if (!item->IsToolbarWizard || !item->ClassRef) continue;
    // A bitmap joins the button images on first use; its bottom-left pixel
    // is the transparent colour.
    if (item->ButtonImageIndex < 0 && item->ButtonBmp && item->ButtonBmp->Height() > 0)
      item->ButtonImageIndex = images.AddMasked(
          *item->ButtonBmp, item->ButtonBmp->Canvas()->Pixels(0, item->ButtonBmp->Height() - 1));
    // Created only to read its description and freed at the end of the pass; WizardClick creates
    // another to run.
    std::unique_ptr<TvlxCustomWizard, TObjectFree> wizard(
        static_cast<TvlxCustomWizard*>(item->ClassRef->Create(FForm)));
    auto* b = new TToolButton(FForm);
    b->SetParent(ExtraTools);
    // The tag is the registry index, not the place on the toolbar, because entries skipped above
    // leave gaps.
    b->SetTag(i);
    b->SetHint(wizard->GetDescription());
    b->SetShowHint(true);
    if (item->ButtonImageIndex >= 0 && item->ButtonImageIndex < images.Count())
      b->SetImage(images.Image(item->ButtonImageIndex));
    else
      b->SetCaption(b->Hint());
    // A button without a picture shows its hint as the caption, whether it had no index or the
    // image came back null.
    b->SetShowCaption(b->Image().isNull());
    b->SetOnClick(TNotifyEvent(this, &TvlxObjectBar::WizardClick));
  }
  ExtraTools->SetHeight(27);
}

// Each click runs a fresh wizard and frees it afterwards; the report counts as modified only when
// Execute returns true.
void TvlxObjectBar::WizardClick(TObject* Sender)
{
  const int index = static_cast<TComponent*>(Sender)->Tag();
  if (index < 0 || index >= vlxWizardRegistry()->Count()) return;
  std::unique_ptr<TvlxCustomWizard, TObjectFree> wizard(
      static_cast<TvlxCustomWizard*>(vlxWizardRegistry()->GetItem(index)->ClassRef->Create(FForm)));
  if (wizard->Execute()) FForm->SetModified(true);
}

// Gives nullptr for an entry without a button, such as a class inside a category.
TToolButton* TvlxObjectBar::EntryButton(int Index) const
{
  for (const auto& [button, index] : FEntryButtons)
    if (index == Index) return button;
  return nullptr;
}

// With no page everything but the select tool is hidden. The page's class picks one category,
// report unless a test below says otherwise, and an entry shows when its categories contain it.
void TvlxObjectBar::ShowFor(TvlxComponent* Page)
{
  TvlxObjectCategory kind = ctReport;
  const bool dialog = dynamic_cast<TvlxDialogPage*>(Page) != nullptr;
  const bool data = dynamic_cast<TvlxDataPage*>(Page) != nullptr;
  const bool dmp = dynamic_cast<TvlxDMPPage*>(Page) != nullptr;
  if (dialog) kind = ctDialog;
  if (data) kind = ctData;
  if (dmp) kind = ctDMP;
  // The other tools and the band button go with any page that is neither a dialog nor a data page,
  // dot-matrix pages included.
  const bool fixed = Page && !dialog && !data;
  for (size_t i = 1; i < FToolButtons.size(); ++i)
    FToolButtons[i]->SetVisible(fixed);
  FBandButton->SetVisible(fixed);
  for (const auto& [button, index] : FEntryButtons)
    button->SetVisible(Page && CategoriesOf(index).Contains(kind));
  // The select tool.
  FForm->Workspace()->Controller()->SetInsertion(nullptr, 0, 0, 0);
  FForm->Workspace()->SetTool(dtSelect);
  FToolButtons[0]->Click();
  // Select has to end up pressed whatever Click did to its state.
  if (!FToolButtons[0]->Down()) FToolButtons[0]->SetDown(true);
  // The hand, zoom and edit-text tools need a report page.
  const bool reportPage = dynamic_cast<TvlxReportPage*>(Page) != nullptr;
  for (TvlxDesignTool tool : {dtHand, dtZoom, dtText})
    ToolButton(tool)->SetEnabled(reportPage);
  // Comes after all the visibility changes, so the shown buttons move together.
  FBar->Realign();
}

// Turns the button's position into the tool and drops a picked object; a sender outside the tool
// buttons is ignored.
void TvlxObjectBar::ToolClick(TObject* Sender)
{
  const auto at = std::find(FToolButtons.begin(), FToolButtons.end(), Sender);
  if (at == FToolButtons.end()) return;
  FForm->Workspace()->Controller()->SetInsertion(nullptr, 0, 0, 0);
  FForm->Workspace()->SetTool(TvlxDesignTool(at - FToolButtons.begin()));
}

// Serves the bar's buttons and the entries of the category menu alike, since both carry a registry
// index. A category button only opens its menu; a class is armed for insertion, and nothing is
// created on the page yet.
void TvlxObjectBar::EntryClick(TObject* Sender)
{
  const int index = static_cast<TComponent*>(Sender)->Tag();
  if (index < 0 || index >= vlxObjectRegistry()->Count() || !FForm->Page()) return;
  TvlxObjectItem* item = Entry(index);
  if (!item->ClassRef) {
    if (auto* b = dynamic_cast<TToolButton*>(Sender)) CategoryClick(b, item->CategoryName);
    return;
  }
  // The size of the class's own new instance, else the default object size.
  Extended width = 0, height = 0;
  {
    std::unique_ptr<TObject, TObjectFree> instance(item->ClassRef->Create(nullptr));
    if (auto* c = dynamic_cast<TvlxComponent*>(instance.get())) {
      width = c->Width();
      height = c->Height();
    }
  }
  // The default applies only when both sizes are 0; a class with a width and no height keeps its
  // own.
  if (width == 0 && height == 0) {
    const TvlxPoint size = FForm->GetDefaultObjectSize();
    width = size.X;
    height = size.Y;
  }
  FForm->Workspace()->SetTool(dtSelect);
  FForm->Workspace()->Controller()->SetInsertion(item->ClassRef, width, height, item->Flags);
}

void TvlxObjectBar::CategoryClick(TToolButton* Button, const QString& Category)
{
  // Refilled on each click because the choice depends on the current page.
  FCategoryMenu->Items()->Clear();
  const bool dmp = dynamic_cast<TvlxDMPPage*>(FForm->Page()) != nullptr;
  for (int i = 0; i < vlxObjectRegistry()->Count(); ++i) {
    TvlxObjectItem* item = Entry(i);
    if (!item->ClassRef || item->CategoryName != Category) continue;
    const QString name = item->ClassRef->ClassName();
    // On a dot-matrix page only the two cross views and the dialog components of the category are
    // offered.
    if (dmp && name != QStringLiteral("TvlxCrossView") && name != QStringLiteral("TvlxDBCrossView") &&
        !item->ClassRef->InheritsFrom(TvlxDialogComponent::StaticClass()))
      continue;
    auto* entry = new TMenuItem(FForm);
    entry->SetCaption(EntryHint(i));
    entry->SetTag(i);
    entry->SetImage(ObjectImage(item->ButtonImageIndex));
    entry->SetOnClick(TNotifyEvent(this, &TvlxObjectBar::EntryClick));
    FCategoryMenu->Items()->Add(entry);
  }
  // The menu opens at the button's top right corner, beside the bar.
  const TPoint at = Button->ClientToScreen(TPoint{Button->Width(), 0});
  FCategoryMenu->Popup(at.X, at.Y);
}

// ---- insertion ------------------------------------------------------------------------------

void TvlxObjectBar::Finish(TvlxComponent* Obj)
{
  // The closing steps shared by objects and bands. SelectionChanged comes last, when the selection
  // is set and the bands have been adjusted.
  TDesignerWorkspaceController* w = FForm->Workspace()->Controller();
  w->SelectOnly(Obj);
  w->AdjustBands(true);
  FForm->SetModified(true);
  w->SelectionChanged();
}

void TvlxObjectBar::Insert(TObject*)
{
  TDesignerWorkspaceController* w = FForm->Workspace()->Controller();
  // A copy, because selectTool clears the controller's insertion while the size and flags are
  // still needed below.
  const TvlxInsertion ins = w->Insertion();
  TvlxPage* page = FForm->Page();
  auto selectTool = [&] {
    w->SetInsertion(nullptr, 0, 0, 0);
    // The text tool stays on after an insertion; with any other the bar goes back to select and
    // the entry buttons are released.
    if (FForm->Workspace()->Tool() != dtText) {
      FForm->Workspace()->SetTool(dtSelect);
      FToolButtons[0]->SetDown(true);
      for (const auto& entry : FEntryButtons)
        entry.first->SetDown(false);
    }
  };
  // A forbidden insertion or a negative top creates nothing and puts the picked object away.
  if (!FForm->CheckOp(drDontInsertObject) || ins.Top < 0) {
    selectTool();
    return;
  }
  // Only a size of 0 both ways is turned down, so a level or upright line passes. The picked
  // object stays armed here.
  if (!ins.ComponentClass || (ins.Width == 0 && ins.Height == 0) || !page) return;
  TvlxComponent* obj = TvlxComponent::DesignCreate(ins.ComponentClass, page, ins.Flags);
  obj->SetBounds(ins.Left, ins.Top, ins.Width, ins.Height);
  obj->CreateUniqueName();
  // A line stays armed so that several can be drawn in a row, with the size first picked rather
  // than the one just drawn.
  if (obj->ClassType()->InheritsFrom(TvlxCustomLineView::StaticClass()))
    w->SetInsertion(ins.ComponentClass, ins.OriginalWidth, ins.OriginalHeight, ins.Flags);
  else
    selectTool();
  if (auto* memo = dynamic_cast<TvlxCustomMemoView*>(obj)) {
    // A new memo starts out with the designer's sample format; on a data page WYSIWYG is switched
    // off as well.
    FForm->SampleFormat()->ApplySample(memo);
    if (dynamic_cast<TvlxDataPage*>(page)) memo->SetWysiwyg(false);
  }
  // A container whose rectangle holds the new object adopts it.
  bool adopted = false;
  TList* objects = FForm->Objects();
  // Absolute positions are compared, and touching edges count as inside: in a container from 10 to
  // 110 an object at 20 may be 90 wide, not 91. If a container declines the object, the search
  // goes on to the next.
  for (int i = 0; i < objects->Count() && !adopted; ++i) {
    auto* c = static_cast<TvlxComponent*>(objects->Items(i));
    if (c == obj || !c->vlComponentStyle().Contains(csContainer)) continue;
    if (obj->AbsLeft() >= c->AbsLeft() && obj->AbsTop() >= c->AbsTop() &&
        obj->AbsLeft() + obj->Width() <= c->AbsLeft() + c->Width() &&
        obj->AbsTop() + obj->Height() <= c->AbsTop() + c->Height())
      adopted = c->ContainerAdd(obj);
  }
  // An adopted object is left to its container and not added here.
  if (!adopted) objects->Add(obj);
  w->SelectOnly(obj);
  // The handler meets the object named, placed and selected, but before bands are adjusted or an
  // editor opens.
  if (TvlxDesigner* d = vlxDesignerFor(FForm->Report()); d && d->OnInsertObject) d->OnInsertObject(obj);
  if (auto* subreport = dynamic_cast<TvlxSubreport*>(obj)) {
    TvlxReport* report = FForm->Report();
    // A subreport needs a page of its own, of the same kind as the report. The designer then
    // reloads with the index of the last page instead of going through Finish, so no editor opens.
    TvlxReportPage* sub = report->DotMatrixReport() ? new TvlxDMPPage(report) : new TvlxReportPage(report);
    sub->CreateUniqueName();
    sub->SetDefaults();
    subreport->SetPage(sub);
    FForm->Lock();
    FForm->ReloadPages(report->PagesCount() - 1);
    FForm->SetModified(true);
  } else {
    Finish(obj);
    // Dialog controls and dialog components are left out, even when editing after insertion is on.
    if (FForm->EditAfterInsert && !dynamic_cast<TvlxDialogControl*>(obj) &&
        !dynamic_cast<TvlxDialogComponent*>(obj))
      FForm->EditCmd();
  }
  FForm->Workspace()->BringToFront();
}

// ---- bands ------------------------------------------------------------------------------------

void TvlxObjectBar::UpdateBandMenu()
{
  TvlxComponent* page = FForm->Page();
  // These bands may stand on a page once, so their entries go grey while one is there. Classes are
  // compared exactly: a descendant does not block the entry. Without a page all six are enabled.
  for (int tag : {0, 1, 2, 3, 15, 16}) {
    bool present = false;
    if (page)
      for (TvlxComponent* c : page->Objects())
        present = present || c->ClassType() == vlxBandClass(tag);
    FBandMenu->Items()->Items(tag)->SetEnabled(!present);
  }
}

void TvlxObjectBar::BandButtonClick(TObject*)
{
  // Released before the menu opens, so the button does not stay down as a tool would.
  FBandButton->SetDown(false);
  const TPoint at = FBandButton->ClientToScreen(TPoint{FBandButton->Width(), 0});
  FBandMenu->Popup(at.X, at.Y);
}

void TvlxObjectBar::BandClick(TObject* Sender)
{
  InsertBand(static_cast<TMenuItem*>(Sender)->Tag());
}

// Creates and places the band but leaves selecting and adjusting to Finish, which both callers
// run. Returns nullptr, with nothing created, when the page is no report page, the tag has no
// class or insertion is forbidden.
TvlxBand* TvlxObjectBar::CreateBand(int Tag)
{
  auto* page = dynamic_cast<TvlxReportPage*>(FForm->Page());
  const TClass bandClass = vlxBandClass(Tag >= 100 ? Tag - 100 : Tag);
  if (!page || !bandClass || !FForm->CheckOp(drDontInsertObject)) return nullptr;
  TDesignerWorkspaceController* w = FForm->Workspace()->Controller();
  const Extended size = vlxNewReportBandHeight(FForm->Units());
  // The lowest horizontal band so far, for bands placed freely.
  Extended bottom = 0;
  // Measured before the new band exists, so it does not count itself; vertical bands are left out.
  for (TvlxComponent* c : page->Objects())
    if (auto* b = dynamic_cast<TvlxBand*>(c); b && !b->Vertical())
      bottom = std::max(bottom, b->Top() + b->Height());
  auto* band = static_cast<TvlxBand*>(TvlxComponent::DesignCreate(bandClass, page, 0));
  band->CreateUniqueName();
  if (Tag >= 100) {
    band->SetVertical(true);
    band->SetLeft(size);
    band->SetWidth(size);
  } else {
    Extended top = 10000;
    // Placed freely, the band goes below the lowest one: bottom 100, header 20 and 4 more make
    // 124, which a grid of 8 rounds to 128. A grid of 0 skips the rounding and so the division by
    // it. Otherwise the top stays 10000 until Finish has the bands adjusted.
    if (w->FreeBandsPlacement()) {
      top = bottom + w->BandHeader() + 4;
      if (w->GridY() > 0) top = std::round(top / w->GridY()) * w->GridY();
      top = vlxRoundTo8Places(top);
    }
    band->SetTop(top);
    band->SetHeight(size);
  }
  FForm->Objects()->Add(band);
  return band;
}

// A refusal from CreateBand returns before the selection, the tool or the modified state is
// touched.
TvlxBand* TvlxObjectBar::InsertBand(int Tag)
{
  TvlxBand* band = CreateBand(Tag);
  if (!band) return nullptr;
  Finish(band);
  FForm->Workspace()->SetTool(dtSelect);
  if (FForm->EditAfterInsert) FForm->EditCmd();
  return band;
}

// Puts a new child band between the first selected band and its present child. Other selected
// objects do not matter, and a first one that is no band ends the call.
TvlxBand* TvlxObjectBar::AddChildBand()
{
  if (FForm->SelectedObjects()->Count() == 0) return nullptr;
  auto* parent = dynamic_cast<TvlxBand*>(static_cast<TvlxComponent*>(FForm->SelectedObjects()->Items(0)));
  if (!parent) return nullptr;
  // Read before SetChild replaces it. A band with child A becomes band, new child, A; without a
  // child the new one gets nullptr.
  TvlxBand* remembered = parent->Child();
  TvlxBand* child = CreateBand(ChildBandTag);
  if (!child) return nullptr;
  parent->SetChild(child);
  child->SetChild(remembered);
  Finish(child);
  FForm->Workspace()->SetTool(dtSelect);
  if (FForm->EditAfterInsert) FForm->EditCmd();
  return child;
}

void TvlxObjectBar::ChildBandClick(TObject*)
{
  AddChildBand();
}

// ---- the page pop-up --------------------------------------------------------------------------

void TvlxObjectBar::PagePopupShow(TObject* Sender)
{
  if (Sender == FBandMenu)
    UpdateBandMenu();
  else
    UpdatePagePopup();
}

void TvlxObjectBar::UpdatePagePopup()
{
  // The entries made for the previous selection go first, or they would pile up each time the menu
  // opens.
  for (TMenuItem* item : FEditorItems)
    delete item;
  FEditorItems.clear();
  TvlxComponent* first = FForm->SelectedObjects()->Count() > 0
                             ? static_cast<TvlxComponent*>(FForm->SelectedObjects()->Items(0))
                             : nullptr;
  // Any band can take a child band here except a column footer and an overlay.
  FChildBandMI->SetVisible(dynamic_cast<TvlxBand*>(first) && !dynamic_cast<TvlxColumnFooter*>(first) &&
                           !dynamic_cast<TvlxOverlay*>(first));
  // The component's editor writes its entries into this menu, which lasts only for this call, so
  // they are copied. It is declared before the editor and so destroyed after it.
  TPopupMenu temporary(nullptr);
  std::unique_ptr<TvlxComponentEditor> editor(
      first ? vlxComponentEditorRegistry()->GetComponentEditor(first, FForm, &temporary) : nullptr);
  // No selection, or no editor for the object, leaves the edit entry grey and the temporary menu
  // empty.
  FEditMI->SetEnabled(editor != nullptr);
  if (editor) editor->GetMenuItems();
  const TMenuItem* added = temporary.Items();
  for (int i = 0; i < added->Count(); ++i) {
    const TMenuItem* from = added->Items(i);
    auto* copy = new TMenuItem(FForm);
    copy->SetCaption(from->Caption());
    // The tag is how EditorEntryClick tells the editor which entry was chosen, so it has to come
    // along with the caption.
    copy->SetTag(from->Tag());
    copy->SetChecked(from->Checked());
    copy->SetImage(from->Image());
    // A dividing line gets no handler.
    if (!copy->IsLine()) copy->SetOnClick(TNotifyEvent(this, &TvlxObjectBar::EditorEntryClick));
    // Inserting at i keeps the editor's order and pushes the separator and the fixed commands
    // down.
    FPagePopup->Items()->Insert(i, copy);
    FEditorItems.push_back(copy);
  }
  FEditorSeparator->SetVisible(!FEditorItems.empty());
}

// The editor that filled the menu is gone by now, so another is made for the first selected object
// and handed the tag. It gets the opposite of the entry's check mark, the state the click asks
// for.
void TvlxObjectBar::EditorEntryClick(TObject* Sender)
{
  auto* item = static_cast<TMenuItem*>(Sender);
  if (FForm->SelectedObjects()->Count() == 0) return;
  auto* first = static_cast<TvlxComponent*>(FForm->SelectedObjects()->Items(0));
  std::unique_ptr<TvlxComponentEditor> editor(
      vlxComponentEditorRegistry()->GetComponentEditor(first, FForm, nullptr));
  // Only a true result marks the report as modified.
  if (editor && editor->Execute(item->Tag(), !item->Checked())) FForm->SetModified(true);
}

// The tags are the text ids given in the constructor; any other does nothing.
void TvlxObjectBar::CommandEntryClick(TObject* Sender)
{
  switch (static_cast<TMenuItem*>(Sender)->Tag()) {
    case 2415:
      FForm->EditCmd();
      break;
    case 2407:
      FForm->CutCmd();
      break;
    case 2408:
      FForm->CopyCmd();
      break;
    case 2409:
      FForm->PasteCmd();
      break;
    case 2412:
      FForm->DeleteCmd();
      break;
    case 2414:
      FForm->SelectAllCmd();
      break;
  }
}

}  // namespace velmora
