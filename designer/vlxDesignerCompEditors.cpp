/*
 * Supplies the context menus and edit actions of report objects in the designer. GetMenuItems adds
 * items with a tag and a check state read from the edited component; Execute gets the tag and the
 * new state back, so the tags of the two must agree, and an editor's own tags must stay clear of
 * those its base handles. View editors apply an item to every selected object that fits, band
 * editors to their one band. Edit opens a dialog through the editor host or leads to a script or
 * page. The registration at the end ties component classes to these editors.
 */
#include "designer/vlxDesignerCompEditors.h"

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDialogControl.h"
#include "core/vlxDotMatrix.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxSubreport.h"
#include "core/vlxView.h"
#include "designer/vlxEditorHost.h"
#include "designer/vlxScriptSyntax.h"
#include "platform/base/Lists.h"
#include "platform/graphics/Pictures.h"

namespace velmora {

namespace {

QString Res(const char* Key)
{
  return vlxGlobalResources().Get(QString::fromLatin1(Key));
}

bool Modifiable(const TvlxComponent* c)
{
  return !c->Restrictions().Contains(rfDontModify);
}

// Every selected object of class T that may be modified.
template <class T>
std::vector<T*> Targets(const TvlxComponentEditor* Editor)
{
  // Objects of another class, or restricted by rfDontModify, are passed over, so a mixed selection
  // is changed where the item fits. The result may be empty.
  std::vector<T*> result;
  for (TvlxComponent* c : vlxEditorSelection(Editor))
    if (auto* t = dynamic_cast<T*>(c); t && Modifiable(c)) result.push_back(t);
  return result;
}

bool OpenDialog(const TvlxComponentEditor* Editor, TvlxEditorDialog Dialog, TPersistent* Subject)
{
  // A null Subject or a designer without a host counts as a cancelled dialog, so callers can pass
  // the result of a dynamic_cast straight in.
  TvlxEditorHost* host = vlxEditorHost(Editor->Designer());
  return host && Subject && host->ShowEditorDialog(Dialog, Subject);
}

void AddSeparator(TvlxComponentEditor* Editor)
{
  // No Execute here acts on the tag -1.
  Editor->AddMenuItem(QStringLiteral("-"), -1, false);
}

}  // namespace

std::vector<TvlxComponent*> vlxEditorSelection(const TvlxComponentEditor* Editor)
{
  // Without a designer, or with nothing selected, the editor's own component stands in for the
  // selection, so menu items still have something to work on.
  std::vector<TvlxComponent*> result;
  if (TvlxCustomDesigner* designer = Editor->Designer()) {
    TList* selection = designer->SelectedObjects();
    for (int i = 0; i < selection->Count(); ++i)
      if (auto* c = dynamic_cast<TvlxComponent*>(static_cast<TObject*>(selection->Items(i))))
        result.push_back(c);
  }
  if (result.empty() && Editor->Component()) result.push_back(Editor->Component());
  return result;
}

// ---- every view

void TvlxViewEditor::GetMenuItems()
{
  // The check marks show the state of the edited component alone, though Execute changes the whole
  // selection.
  auto* view = dynamic_cast<TvlxView*>(Component());
  if (!view) return;
  AddMenuItem(Res("mvShift"), 50, view->ShiftMode() == smAlways);
  AddMenuItem(Res("mvShiftOver"), 51, view->ShiftMode() == smWhenOverlapped);
  AddMenuItem(Res("mvVisible"), 52, view->Visible());
  AddMenuItem(Res("mvPrintable"), 53, view->Printable());
}

bool TvlxViewEditor::Execute(int Tag, bool Checked)
{
  // Tags outside 50 to 53 are turned away before any object is touched, so derived editors can
  // call this first and then handle their own tags.
  if (Tag < 50 || Tag > 53) return false;
  bool result = false;
  for (TvlxView* v : Targets<TvlxView>(this)) {
    switch (Tag) {
      case 50:
        // Tags 50 and 51 set the same property: ticking one replaces the other, and unticking
        // either gives smDontShift.
        v->SetShiftMode(Checked ? smAlways : smDontShift);
        break;
      case 51:
        v->SetShiftMode(Checked ? smWhenOverlapped : smDontShift);
        break;
      case 52:
        v->SetVisible(Checked);
        break;
      case 53:
        v->SetPrintable(Checked);
        break;
    }
    result = true;
  }
  return result;
}

// ---- text objects

void TvlxCustomMemoEditor::GetMenuItems()
{
  auto* memo = dynamic_cast<TvlxCustomMemoView*>(Component());
  if (!memo) return TvlxViewEditor::GetMenuItems();
  AddMenuItem(Res("mvFormat"), 1, false);
  AddMenuItem(Res("mvClear"), 2, false);
  AddSeparator(this);
  AddMenuItem(Res("mvAutoWidth"), 3, memo->AutoWidth());
  AddMenuItem(Res("mvWWrap"), 4, memo->WordWrap());
  AddMenuItem(Res("mvSuppress"), 5, memo->SuppressRepeated());
  AddMenuItem(Res("mvHideZ"), 6, memo->HideZeros());
  AddMenuItem(Res("mvExpr"), 7, memo->AllowExpressions());
  // Dot-matrix memos share this editor but get no HTML item.
  if (!dynamic_cast<TvlxDMPMemoView*>(memo)) AddMenuItem(Res("mvHTML"), 8, memo->AllowHTMLTags());
  AddSeparator(this);
  AddMenuItem(Res("mvStretch"), 40, memo->StretchMode() == smActualHeight);
  AddMenuItem(Res("mvStretchToMax"), 41, memo->StretchMode() == smMaxHeight);
  TvlxViewEditor::GetMenuItems();
}

bool TvlxCustomMemoEditor::Execute(int Tag, bool Checked)
{
  // The base handles 50 to 53 and the switch below ignores them. The result is true as soon as one
  // memo could be modified, whatever the tag.
  bool result = TvlxViewEditor::Execute(Tag, Checked);
  TvlxFormat format;
  if (Tag == 1) {
    auto* first = dynamic_cast<TvlxCustomMemoView*>(Component());
    if (!first) return result;
    // The dialog works on a copy of the first memo's format and opens once, before the loop.
    // Accepting it gives that one format to all the selected memos; cancelling leaves every memo
    // as it was.
    format.Assign(first->DisplayFormat());
    if (!OpenDialog(this, edDisplayFormat, &format)) return result;
  }
  for (TvlxCustomMemoView* m : Targets<TvlxCustomMemoView>(this)) {
    switch (Tag) {
      case 1:
        m->SetDisplayFormat(&format);
        break;
      case 2:
        m->Memo()->Clear();
        break;
      case 3:
        m->SetAutoWidth(Checked);
        break;
      case 4:
        m->SetWordWrap(Checked);
        break;
      case 5:
        m->SetSuppressRepeated(Checked);
        break;
      case 6:
        m->SetHideZeros(Checked);
        break;
      case 7:
        m->SetAllowExpressions(Checked);
        break;
      case 8:
        m->SetAllowHTMLTags(Checked);
        break;
      case 40:
        // As with the shift items, 40 and 41 share one property, so ticking one clears the other.
        m->SetStretchMode(Checked ? smActualHeight : smDontStretch);
        break;
      case 41:
        m->SetStretchMode(Checked ? smMaxHeight : smDontStretch);
        break;
      default:
        break;
    }
    result = true;
  }
  return result;
}

bool TvlxMemoEditor::Edit()
{
  auto* memo = dynamic_cast<TvlxCustomMemoView*>(Component());
  if (!OpenDialog(this, edMemo, memo)) return false;
  // An accepted edit cuts the memo's tie to a data field; a cancelled one keeps it.
  memo->SetDataField(QString());
  return true;
}

bool TvlxSysMemoEditor::Edit()
{
  return OpenDialog(this, edSysMemo, Component());
}

// ---- lines and pictures

void TvlxLineEditor::GetMenuItems()
{
  auto* line = dynamic_cast<TvlxCustomLineView*>(Component());
  if (!line) return TvlxViewEditor::GetMenuItems();
  // This editor also serves dot-matrix lines, so the diagonal item is added only for a
  // TvlxLineView.
  if (auto* diagonal = dynamic_cast<TvlxLineView*>(line))
    AddMenuItem(Res("lvDiagonal"), 0, diagonal->Diagonal());
  // For a line, stretching means smMaxHeight, where the memo item of the same caption means
  // smActualHeight.
  AddMenuItem(Res("mvStretch"), 1, line->StretchMode() == smMaxHeight);
  TvlxViewEditor::GetMenuItems();
}

bool TvlxLineEditor::Execute(int Tag, bool Checked)
{
  bool result = TvlxViewEditor::Execute(Tag, Checked);
  // In a mixed selection tag 0 reaches only the TvlxLineView objects, while tag 1 applies to every
  // line.
  for (TvlxCustomLineView* l : Targets<TvlxCustomLineView>(this)) {
    if (Tag == 0) {
      if (auto* line = dynamic_cast<TvlxLineView*>(l)) line->SetDiagonal(Checked);
    } else if (Tag == 1) {
      l->SetStretchMode(Checked ? smMaxHeight : smDontStretch);
    }
    result = true;
  }
  return result;
}

bool TvlxPictureEditor::Edit()
{
  auto* view = dynamic_cast<TvlxPictureView*>(Component());
  if (!view) return false;
  // The dialog edits a copy, so cancelling leaves the view's picture untouched.
  TPicture copy;
  copy.Assign(view->Picture());
  if (!OpenDialog(this, edPicture, &copy)) return false;
  view->SetPicture(&copy);
  // The view must already hold the new picture when it is handed to the cache.
  vlxAddToPictureCache(Designer(), view);
  return true;
}

void TvlxPictureEditor::GetMenuItems()
{
  auto* p = dynamic_cast<TvlxPictureView*>(Component());
  if (!p) return TvlxViewEditor::GetMenuItems();
  AddMenuItem(Res("pvAutoSize"), 0, p->AutoSize());
  AddMenuItem(Res("mvStretch"), 1, p->Stretched());
  AddMenuItem(Res("pvCenter"), 2, p->Center());
  AddMenuItem(Res("pvAspect"), 3, p->KeepAspectRatio());
  AddSeparator(this);
  TvlxViewEditor::GetMenuItems();
}

bool TvlxPictureEditor::Execute(int Tag, bool Checked)
{
  bool result = TvlxViewEditor::Execute(Tag, Checked);
  for (TvlxPictureView* p : Targets<TvlxPictureView>(this)) {
    switch (Tag) {
      case 0:
        p->SetAutoSize(Checked);
        break;
      case 1:
        p->SetStretched(Checked);
        break;
      case 2:
        p->SetCenter(Checked);
        break;
      case 3:
        p->SetKeepAspectRatio(Checked);
        break;
      default:
        break;
    }
    result = true;
  }
  return result;
}

// ---- pages

bool TvlxPageEditor::HasEditor()
{
  // The page of a subreport has no options dialog; Edit asks here again, so a direct call is
  // refused too.
  auto* page = dynamic_cast<TvlxReportPage*>(Component());
  return page && !page->IsSubReport();
}

bool TvlxPageEditor::Edit()
{
  return HasEditor() && OpenDialog(this, edPageOptions, Component());
}

// ---- bands

TvlxBand* TvlxBandEditor::Band() const
{
  return dynamic_cast<TvlxBand*>(Component());
}

bool TvlxBandEditor::MenuAllowed() const
{
  // A band item acts on Band() alone, so the menu stays empty while several objects are selected.
  // Without a designer there is no selection to count and the items are allowed.
  return Band() && (!Designer() || Designer()->SelectedObjects()->Count() <= 1);
}

void TvlxBandEditor::AddBandItems()
{
  // Callers must have checked MenuAllowed, since the band is used here without a null test. The
  // band number decides which items appear: a horizontal band with number 3 gets 10, 12 and 13,
  // but neither 11 nor 14. A vertical band with number 5 gets 13 alone.
  TvlxBand* b = Band();
  const int kind = b->BandNumber();
  const bool pageOrColumn = kind == 2 || kind == 3 || kind == 15 || kind == 16;
  if (!b->Vertical()) {
    AddMenuItem(Res("mvStretch"), 10, b->Stretched());
    if (!pageOrColumn) AddMenuItem(Res("bvSplit"), 11, b->AllowSplit());
    if (kind != 2 && kind != 15) AddMenuItem(Res("bvKeepChild"), 12, b->KeepChild());
  }
  AddMenuItem(Res("bvPrintChild"), 13, b->PrintChildIfInvisible());
  if (!pageOrColumn && kind != 5 && kind != 13) AddMenuItem(Res("bvStartPage"), 14, b->StartNewPage());
}

void TvlxBandEditor::GetMenuItems()
{
  if (MenuAllowed()) AddBandItems();
}

void TvlxBandEditor::ExecuteBandItem(int Tag, bool Checked)
{
  TvlxBand* b = Band();
  switch (Tag) {
    case 10:
      b->SetStretched(Checked);
      break;
    case 11:
      b->SetAllowSplit(Checked);
      break;
    case 12:
      b->SetKeepChild(Checked);
      break;
    case 13:
      b->SetPrintChildIfInvisible(Checked);
      break;
    case 14:
      b->SetStartNewPage(Checked);
      break;
    default:
      break;
  }
}

bool TvlxBandEditor::Execute(int Tag, bool Checked)
{
  // True means that the band may be modified, not that the tag was known. Derived editors call
  // this first and go on to their own tags, 0 to 4, only when it is true; tags 10 to 14 belong to
  // ExecuteBandItem.
  if (!Band() || !Modifiable(Band())) return false;
  ExecuteBandItem(Tag, Checked);
  return true;
}

bool TvlxDataBandEditor::Edit()
{
  return OpenDialog(this, edDataBand, Component());
}

void TvlxDataBandEditor::GetMenuItems()
{
  if (!MenuAllowed()) return;
  auto* b = dynamic_cast<TvlxDataBand*>(Band());
  AddBandItems();
  // A band that is no data band keeps the common items only.
  if (!b) return;
  AddMenuItem(Res("bvPrintIfEmpty"), 0, b->PrintIfDetailEmpty());
  AddMenuItem(Res("bvFooterAfterEach"), 1, b->FooterAfterEach());
  // The keep-together items are not offered on vertical bands.
  if (!b->Vertical()) {
    AddMenuItem(Res("bvKeepDetail"), 2, b->KeepTogether());
    AddMenuItem(Res("bvKeepFooter"), 3, b->KeepFooter());
    AddMenuItem(Res("bvKeepHeader"), 4, b->KeepHeader());
  }
}

bool TvlxDataBandEditor::Execute(int Tag, bool Checked)
{
  if (!TvlxBandEditor::Execute(Tag, Checked)) return false;
  if (auto* b = dynamic_cast<TvlxDataBand*>(Band())) switch (Tag) {
      case 0:
        b->SetPrintIfDetailEmpty(Checked);
        break;
      case 1:
        b->SetFooterAfterEach(Checked);
        break;
      case 2:
        b->SetKeepTogether(Checked);
        break;
      case 3:
        b->SetKeepFooter(Checked);
        break;
      case 4:
        b->SetKeepHeader(Checked);
        break;
      default:
        break;
    }
  return true;
}

void TvlxHeaderEditor::GetMenuItems()
{
  if (!MenuAllowed()) return;
  AddBandItems();
  if (auto* h = dynamic_cast<TvlxHeader*>(Band())) AddMenuItem(Res("bvReprint"), 0, h->ReprintOnNewPage());
}

bool TvlxHeaderEditor::Execute(int Tag, bool Checked)
{
  if (!TvlxBandEditor::Execute(Tag, Checked)) return false;
  if (auto* h = dynamic_cast<TvlxHeader*>(Band()); h && Tag == 0) h->SetReprintOnNewPage(Checked);
  return true;
}

void TvlxPageHeaderEditor::GetMenuItems()
{
  if (!MenuAllowed()) return;
  AddBandItems();
  if (auto* h = dynamic_cast<TvlxPageHeader*>(Band()))
    AddMenuItem(Res("bvOnFirst"), 0, h->PrintOnFirstPage());
}

bool TvlxPageHeaderEditor::Execute(int Tag, bool Checked)
{
  if (!TvlxBandEditor::Execute(Tag, Checked)) return false;
  if (auto* h = dynamic_cast<TvlxPageHeader*>(Band()); h && Tag == 0) h->SetPrintOnFirstPage(Checked);
  return true;
}

void TvlxPageFooterEditor::GetMenuItems()
{
  if (!MenuAllowed()) return;
  // A page footer offers its two print items only, without the common ones from AddBandItems.
  if (auto* f = dynamic_cast<TvlxPageFooter*>(Band())) {
    AddMenuItem(Res("bvOnFirst"), 0, f->PrintOnFirstPage());
    AddMenuItem(Res("bvOnLast"), 1, f->PrintOnLastPage());
  }
}

bool TvlxPageFooterEditor::Execute(int Tag, bool Checked)
{
  // The base Execute is not called, so its checks are repeated here and the common tags 10 to 14
  // have no effect.
  if (!Band() || !Modifiable(Band())) return false;
  if (auto* f = dynamic_cast<TvlxPageFooter*>(Band())) {
    if (Tag == 0) f->SetPrintOnFirstPage(Checked);
    if (Tag == 1) f->SetPrintOnLastPage(Checked);
  }
  return true;
}

bool TvlxGroupHeaderEditor::Edit()
{
  return OpenDialog(this, edGroup, Component());
}

void TvlxGroupHeaderEditor::GetMenuItems()
{
  if (!MenuAllowed()) return;
  AddBandItems();
  if (auto* g = dynamic_cast<TvlxGroupHeader*>(Band())) {
    AddMenuItem(Res("bvKeepGroup"), 0, g->KeepTogether());
    AddMenuItem(Res("bvReprint"), 1, g->ReprintOnNewPage());
    AddMenuItem(Res("bvDrillDown"), 2, g->DrillDown());
    AddMenuItem(Res("bvResetPageNo"), 3, g->ResetPageNumbers());
  }
}

bool TvlxGroupHeaderEditor::Execute(int Tag, bool Checked)
{
  if (!TvlxBandEditor::Execute(Tag, Checked)) return false;
  if (auto* g = dynamic_cast<TvlxGroupHeader*>(Band())) switch (Tag) {
      case 0:
        g->SetKeepTogether(Checked);
        break;
      case 1:
        g->SetReprintOnNewPage(Checked);
        break;
      case 2:
        g->SetDrillDown(Checked);
        break;
      case 3:
        g->SetResetPageNumbers(Checked);
        // Ticking the page number reset also makes the group start a new page. Unticking it leaves
        // StartNewPage as it is.
        if (Checked) g->SetStartNewPage(true);
        break;
      default:
        break;
    }
  return true;
}

void TvlxColumnHeaderEditor::GetMenuItems()
{
  // The tag is the one ExecuteBandItem uses for stretching.
  if (MenuAllowed()) AddMenuItem(Res("mvStretch"), 10, Band()->Stretched());
}

// ---- dialog controls and subreports

bool TvlxDialogControlEditor::Edit()
{
  auto* control = dynamic_cast<TvlxDialogControl*>(Component());
  TvlxEditorHost* host = vlxEditorHost(Designer());
  TStrings* code = host ? host->ScriptCode() : nullptr;
  // The code is non-null only when there is a host, so this one test covers both, and nothing has
  // been changed yet when it fails.
  if (!control || !code) return false;
  const QString language = host->ScriptLanguage();
  // A control that already has a handler is only taken to its code; false tells the caller that
  // the report did not change.
  if (!control->OnClick().isEmpty()) {
    const int i = vlxLocateEventHandler(*code, language, control->OnClick());
    host->ShowCodeAt(i + 3, 1);
    return false;
  }
  const QString name = control->Name() + QStringLiteral("OnClick");
  control->SetOnClick(name);
  const int i = vlxLocateEventHandler(*code, language, name);
  const int line = i < 0 ? vlxAddEventHandler(*code, language, TypeInfo_TvlxNotifyEvent(), name) : i + 3;
  host->ShowCodeAt(line, 3);
  return true;
}

bool TvlxSubreportEditor::Edit()
{
  auto* subreport = dynamic_cast<TvlxSubreport*>(Component());
  TvlxEditorHost* host = vlxEditorHost(Designer());
  // Editing a subreport means going to its page. That changes nothing in the report, hence false
  // in every case.
  if (subreport && subreport->Page() && host) host->ShowPage(subreport->Page());
  return false;
}

void TvlxSubreportEditor::GetMenuItems()
{
  if (auto* s = dynamic_cast<TvlxSubreport*>(Component()))
    AddMenuItem(Res("srParent"), 0, s->PrintOnParent());
}

bool TvlxSubreportEditor::Execute(int Tag, bool Checked)
{
  bool result = false;
  // Tag 0 is the only item, so other tags leave the objects alone and give false.
  for (TvlxSubreport* s : Targets<TvlxSubreport>(this))
    if (Tag == 0) {
      s->SetPrintOnParent(Checked);
      result = true;
    }
  return result;
}

// ---- registrations

void vlxRegisterDesignerComponentEditors()
{
  TvlxObjectCollection* objects = vlxObjectRegistry();
  // A registered TvlxMemoView marks the whole job as done, so a second call adds nothing twice.
  // Registering that class elsewhere beforehand would skip everything below, the editors included.
  if (objects->FindExact(TvlxMemoView::StaticClass())) return;
  const TvlxObjectCategories none;
  objects->RegisterObject1(TvlxMemoView::StaticClass(), nullptr, QString(), QString(), 0, 2,
                           {ctData, ctReport});
  objects->RegisterObject1(TvlxPictureView::StaticClass(), nullptr, QString(), QString(), 0, 3, none);
  objects->RegisterObject1(TvlxSubreport::StaticClass(), nullptr, QString(), QString(), 0, 4,
                           {ctReport, ctDMP});
  objects->RegisterObject1(TvlxSysMemoView::StaticClass(), nullptr, QString(), QString(), 0, 32, none);
  // The categories are registered ahead of the objects that name them.
  objects->RegisterCategory(QStringLiteral("Draw"), nullptr, QStringLiteral("obCatDraw"), 6);
  objects->RegisterCategory(QStringLiteral("Other"), nullptr, QStringLiteral("obCatOther"), 66);
  const QString draw = QStringLiteral("Draw");
  objects->RegisterObject1(TvlxLineView::StaticClass(), nullptr, QString(), draw, 0, 5, {ctData, ctReport});
  // Flags 1 to 4 pick their image at flags - 1, so flag 3 gets image 64. The line with flag 0 is
  // registered above with its own image.
  const int lineImages[] = {7, 63, 64, 65};
  for (int flags = 1; flags <= 4; ++flags)
    objects->RegisterObject1(TvlxLineView::StaticClass(), nullptr, QStringLiteral("obDiagLine"), draw, flags,
                             lineImages[flags - 1], none);
  // The position in this table is the flag the shape is registered with: flag 3 is obTrian with
  // image 11. Reordering the rows would therefore change which shape an entry creates.
  const struct {
    const char* Hint;
    int Image;
  } shapes[] = {{"obRect", 8}, {"obRoundRect", 9}, {"obEllipse", 10}, {"obTrian", 11}, {"obDiamond", 31}};
  for (int flags = 0; flags < 5; ++flags)
    objects->RegisterObject1(TvlxShapeView::StaticClass(), nullptr, QString::fromLatin1(shapes[flags].Hint),
                             draw, flags, shapes[flags].Image, none);

  TvlxComponentEditorCollection* editors = vlxComponentEditorRegistry();
  // Several component classes may share an editor, as the memo and line classes do with their
  // dot-matrix counterparts; such an editor has to test the class before it offers an item that
  // only one of them supports.
  const std::pair<TClass, TClass> pairs[] = {
      {TvlxReportPage::StaticClass(), TvlxPageEditor::StaticClass()},
      {TvlxView::StaticClass(), TvlxViewEditor::StaticClass()},
      {TvlxMemoView::StaticClass(), TvlxMemoEditor::StaticClass()},
      {TvlxSysMemoView::StaticClass(), TvlxSysMemoEditor::StaticClass()},
      {TvlxDMPMemoView::StaticClass(), TvlxMemoEditor::StaticClass()},
      {TvlxLineView::StaticClass(), TvlxLineEditor::StaticClass()},
      {TvlxDMPLineView::StaticClass(), TvlxLineEditor::StaticClass()},
      {TvlxPictureView::StaticClass(), TvlxPictureEditor::StaticClass()},
      {TvlxBand::StaticClass(), TvlxBandEditor::StaticClass()},
      {TvlxDataBand::StaticClass(), TvlxDataBandEditor::StaticClass()},
      {TvlxHeader::StaticClass(), TvlxHeaderEditor::StaticClass()},
      {TvlxPageHeader::StaticClass(), TvlxPageHeaderEditor::StaticClass()},
      {TvlxPageFooter::StaticClass(), TvlxPageFooterEditor::StaticClass()},
      {TvlxGroupHeader::StaticClass(), TvlxGroupHeaderEditor::StaticClass()},
      {TvlxColumnHeader::StaticClass(), TvlxColumnHeaderEditor::StaticClass()},
      {TvlxColumnFooter::StaticClass(), TvlxColumnFooterEditor::StaticClass()},
      {TvlxOverlay::StaticClass(), TvlxOverlayEditor::StaticClass()},
      {TvlxDialogControl::StaticClass(), TvlxDialogControlEditor::StaticClass()},
      {TvlxSubreport::StaticClass(), TvlxSubreportEditor::StaticClass()},
  };
  for (const auto& [component, editor] : pairs)
    editors->Register(component, editor);
}

}  // namespace velmora
