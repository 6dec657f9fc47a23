/*
 * Builds the window around one TvlxPreview control: toolbar, status bar, export popup and
 * FRightMenu, whose handlers mostly forward to that control. The constructor creates the widgets,
 * and Init then applies the report's preview options, fills the export menu, copies toolbar
 * buttons into FRightMenu and sets the enabled states, in that order because each step reads what
 * the earlier ones left. Data comes back through PageChanged, which refreshes the page text and
 * the page edit. FExportItems ties menu items to filter objects and is shared by both menus, so
 * rebuilding the export menu calls for rebuilding FRightMenu after it.
 */
#include "preview/vlxPreviewForm.h"

#include <QEvent>
#include <QWheelEvent>
#include <algorithm>

#include "core/vlxBands.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "export/vlxExportDotMatrix.h"
#include "platform/base/Rounding.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

// An index outside the image list gives a null QImage, so a button or menu item can still be
// created when the list holds fewer pictures than the toolbar asks for.
QImage ButtonImage(int Index)
{
  TvlxImageList& images = vlxGlobalResources().PreviewButtonImages();
  return Index >= 0 && Index < images.Count() ? images.Image(Index) : QImage();
}

// The dynamic_cast also accepts classes derived from TvlxDotMatrixExport, and a null filter gives
// false. Init and BuildExportMenu both test for null themselves before relying on the answer.
bool IsDotMatrixExport(const TvlxCustomExportFilter* Filter)
{
  return dynamic_cast<const TvlxDotMatrixExport*>(Filter) != nullptr;
}

}  // namespace

TvlxPreviewForm::TvlxPreviewForm(TComponent* AOwner) : TvlxCustomPreviewForm(AOwner)
{
  SetCaption(vlxTextById(100));
  SetClientSize(803, 584);
  Font()->SetName(QStringLiteral("Tahoma"));
  Font()->SetSize(8);
  SetKeyPreview(true);
  SetShowHint(true);
  SetPosition(poScreenCenter);

  FExportPopup = new TPopupMenu(this);
  FHiddenMenu = new TPopupMenu(this);
  FShowtemplate1 = new TMenuItem(this);
  FShowtemplate1->SetCaption(QStringLiteral("Show template"));
  FShowtemplate1->SetOnClick(TNotifyEvent(this, &TvlxPreviewForm::Showtemplate1Click));
  FHiddenMenu->Items()->Add(FShowtemplate1);
  FRightMenu = new TPopupMenu(this);
  FCollapseMI = new TMenuItem(this);
  FCollapseMI->SetCaption(vlxTextById(601));
  FCollapseMI->SetImage(ButtonImage(13));
  FCollapseMI->SetOnClick(TNotifyEvent(this, &TvlxPreviewForm::CollapseMIClick));
  FExpandMI = new TMenuItem(this);
  FExpandMI->SetCaption(vlxTextById(600));
  FExpandMI->SetImage(ButtonImage(14));
  FExpandMI->SetOnClick(TNotifyEvent(this, &TvlxPreviewForm::ExpandMIClick));
  FN1 = new TMenuItem(this);
  FN1->SetCaption(QStringLiteral("-"));
  // These must stay the first three items: BuildRightMenu keeps exactly three and frees whatever
  // follows them. UpdateControls shows or hides them together, depending on drill-down groups.
  FRightMenu->Items()->Add(FCollapseMI);
  FRightMenu->Items()->Add(FExpandMI);
  FRightMenu->Items()->Add(FN1);

  FToolBar = new TToolBar(this);
  FToolBar->SetName(QStringLiteral("ToolBar"));
  FToolBar->SetParent(this);
  FToolBar->SetBorderWidth(2);
  FToolBar->SetButtonHeight(23);
  FToolBar->SetFlat(true);
  FToolBar->SetWrapable(false);
  FToolBar->SetAutoSize(true);

  using Self = TvlxPreviewForm;
  FPrintB = AddButton(2, TNotifyEvent(this, &Self::PrintBClick));
  FOpenB = AddButton(0, TNotifyEvent(this, &Self::OpenBClick));
  FSaveB = AddButton(1, TNotifyEvent(this, &Self::SaveBClick));
  // The empty event makes AddButton skip SetOnClick, so this button has no click handler of its
  // own. Its exports start from the items of FExportPopup, which BuildExportMenu fills later.
  FExportB = AddButton(3, TNotifyEvent(), tbsDropDown);
  FExportB->SetDropdownMenu(FExportPopup);
  FPdfB = AddButton(24, TNotifyEvent(this, &Self::PdfBClick));
  FPdfB->SetVisible(false);
  FEmailB = AddButton(23, TNotifyEvent(this, &Self::EmailBClick));
  FEmailB->SetVisible(false);
  FFindB = AddButton(4, TNotifyEvent(this, &Self::FindBClick));
  FSep1 = AddSeparator();
  FZoomPlusB = AddButton(15, TNotifyEvent(this, &Self::ZoomPlusBClick));
  FSep3 = new TvlxTBPanel(this);
  FSep3->SetParent(FToolBar);
  // Wider than the classic 56 x 23: the platform's combo box needs room
  // for its frame to show "100%" whole.
  FSep3->SetBounds(0, 0, 70, 23);
  FZoomCB = new TvlxComboBox(this);
  FZoomCB->SetParent(FSep3);
  FZoomCB->SetBounds(3, 1, 64, 21);
  FZoomCB->SetListWidth(100);
  // The order matters: ApplyZoomText recognises page width by index 6 and whole page by index 7.
  // An entry inserted before them would shift both and needs the same change there.
  for (const QString& item : {QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                              QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%"),
                              vlxGlobalResources().Get(QStringLiteral("zmPageWidth")),
                              vlxGlobalResources().Get(QStringLiteral("zmWholePage"))})
    FZoomCB->Items()->Add(item);
  FZoomCB->SetText(QStringLiteral("100%"));
  FZoomCB->SetHint(vlxTextById(119));
  FZoomCB->SetOnSelect(TNotifyEvent(this, &Self::ZoomCBClick));
  FZoomCB->SetOnKeyDown(TKeyEvent(this, &Self::ZoomCBKeyDown));
  FZoomMinusB = AddButton(16, TNotifyEvent(this, &Self::ZoomMinusBClick));
  FFullScreenBtn = AddButton(22, TNotifyEvent(this, &Self::FullScreenBtnClick));
  FSep2 = AddSeparator();
  FOutlineB = AddButton(12, TNotifyEvent(this, &Self::OutlineBClick), tbsCheck);
  // Grouping with AllowAllUp lets the outline and thumbnail buttons release each other while still
  // allowing both to be up, which is the state with neither side panel chosen.
  FOutlineB->SetGrouped(true);
  FOutlineB->SetAllowAllUp(true);
  FThumbB = AddButton(5, TNotifyEvent(this, &Self::ThumbBClick), tbsCheck);
  FThumbB->SetGrouped(true);
  FThumbB->SetAllowAllUp(true);
  FPageSettingsB = AddButton(7, TNotifyEvent(this, &Self::PageSettingsBClick));
  FDesignerB = AddButton(21, TNotifyEvent(this, &Self::DesignerBClick));
  FDesignerB->SetOnMouseUp(TMouseEvent(this, &Self::DesignerBMouseUp));
  FSep5 = AddSeparator();
  FFirstB = AddButton(8, TNotifyEvent(this, &Self::FirstBClick));
  FPriorB = AddButton(9, TNotifyEvent(this, &Self::PriorBClick));
  FSep4 = new TvlxTBPanel(this);
  FSep4->SetParent(FToolBar);
  FSep4->SetBounds(0, 0, 47, 23);
  FPageE = new TEdit(this);
  FPageE->SetParent(FSep4);
  FPageE->SetBounds(5, 4, 37, 15);
  FPageE->SetText(QStringLiteral("1"));
  FPageE->SetHint(vlxTextById(142));
  FPageE->SetOnKeyDown(TKeyEvent(this, &Self::PageEKeyDown));
  FNextB = AddButton(10, TNotifyEvent(this, &Self::NextBClick));
  FLastB = AddButton(11, TNotifyEvent(this, &Self::LastBClick));
  FvlTBPanel1 = new TvlxTBPanel(this);
  FvlTBPanel1->SetParent(FToolBar);
  FvlTBPanel1->SetBounds(0, 0, 35, 23);
  FCancelB = new TSpeedButton(this);
  FCancelB->SetParent(FToolBar);
  FCancelB->SetBounds(0, 0, 68, 23);
  FCancelB->SetFlat(true);
  FCancelB->SetCaption(vlxGlobalResources().Get(QStringLiteral("clClose")));
  FCancelB->SetOnClick(TNotifyEvent(this, &Self::CancelBClick));

  // Captions and hints from the string table.
  const struct {
    TControl* Control;
    int Caption, Hint;
  } texts[] = {{FPrintB, 101, 102},     {FOpenB, 103, 104},    {FSaveB, 105, 106},
               {FExportB, 107, 108},    {FFindB, 109, 110},    {FPageSettingsB, 120, 121},
               {FDesignerB, 132, 133},  {FFirstB, 134, 135},   {FPriorB, 136, 137},
               {FNextB, 138, 139},      {FLastB, 140, 141},    {FFullScreenBtn, 0, 150},
               {FPdfB, 0, 151},         {FEmailB, 0, 152},     {FZoomPlusB, 124, 125},
               {FZoomMinusB, 126, 127}, {FOutlineB, 128, 129}, {FThumbB, 130, 131}};
  // A caption id of 0 means that no caption is set, as for FFullScreenBtn with {0, 150}, which
  // gets only its hint. The hints are needed beyond tooltips: BuildRightMenu uses them as menu
  // captions and passes over a button without one.
  for (const auto& t : texts) {
    if (t.Caption) t.Control->SetCaption(vlxTextById(t.Caption));
    t.Control->SetHint(vlxTextById(t.Hint));
    t.Control->SetShowHint(true);
  }

  FStatusBar = new TStatusBar(this);
  FStatusBar->SetParent(this);
  FStatusBar->AddPanel()->SetWidth(200);
  FStatusBar->AddPanel()->SetWidth(50);
  FStatusBar->AddPanel()->SetWidth(50);
  FStatusBar->Panels(0)->SetText(Format(vlxGlobalResources().Get(QStringLiteral("clPageOf")), {1, 1}));
  if (Screen()->PixelsPerInch() > 96) FStatusBar->SetHeight(24);

  // The preview comes after the toolbar and status bar because its page event leads to
  // PageChanged, which writes to FPageE and to the first status panel without checking that they
  // exist.
  FPreview = new TvlxPreview(this);
  FPreview->SetParent(this);
  FPreview->SetAlign(alClient);
  FPreview->SetBorderStyle(bsNone);
  FPreview->SetOnPageChanged(TvlxPageChangedEvent(this, &Self::PageChanged));
  FPreview->SetOnWorkspaceDblClick(TNotifyEvent(this, &Self::PreviewDblClick));
  SetActiveControl(FPreview);
  SetOnKeyDown(TKeyEvent(this, &Self::FormKeyDown));
  // Sizes the two message panels now that all three panels exist; a Resize arriving before that
  // point returns early and leaves their widths alone.
  Resize();
}

TvlxPreviewForm::~TvlxPreviewForm() = default;

// Gives the button its parent before the click event, and sets the event only when one was passed.
// The image is set both as an index and as a picture; BuildRightMenu later copies the picture to
// the matching menu item.
TToolButton* TvlxPreviewForm::AddButton(int Image, TNotifyEvent Click, TToolButtonStyle Style)
{
  auto* button = new TToolButton(this);
  button->SetStyle(Style);
  button->SetImageIndex(Image);
  button->SetImage(ButtonImage(Image));
  button->SetParent(FToolBar);
  if (Click) button->SetOnClick(Click);
  return button;
}

TToolButton* TvlxPreviewForm::AddSeparator()
{
  auto* button = new TToolButton(this);
  button->SetStyle(tbsSeparator);
  button->SetParent(FToolBar);
  return button;
}

// Keeps the window from using an export filter after it is destroyed; BuildExportMenu asks for
// this call through FreeNotification. FExportItems also holds the copies made for FRightMenu, so
// the loop goes through the whole map instead of stopping at the first match.
void TvlxPreviewForm::Notification(TComponent* AComponent, TOperation Operation)
{
  TvlxCustomPreviewForm::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // A filter that goes leaves the menu with it.
  for (auto it = FExportItems.begin(); it != FExportItems.end();) {
    if (it->second == AComponent) {
      TMenuItem* item = it->first;
      // erase returns the next valid iterator, which is why the loop header does not advance. The
      // item is only hidden here, not freed, and without its map entry ExportMIClick would ignore
      // it.
      it = FExportItems.erase(it);
      item->SetVisible(false);
    } else {
      ++it;
    }
  }
  // The quick buttons keep their own pointers to filters, so these are cleared separately;
  // PdfBClick and EmailBClick do nothing while they are null.
  if (AComponent == FPDFExport) {
    FPDFExport = nullptr;
    FPdfB->SetVisible(false);
  }
  if (AComponent == FEmailExport) {
    FEmailExport = nullptr;
    FEmailB->SetVisible(false);
  }
}

// ---- set-up --------------------------------------------------------------------------------

void TvlxPreviewForm::Init()
{
  FPreview->Init();
  TvlxReport* report = Report();
  // Without a report there are no options to apply, so only the preview control is initialised and
  // the buttons and menus keep the state the constructor gave them.
  if (!report) return;
  TvlxPreviewOptions* options = report->PreviewOptions();
  if (options->Maximized()) SetWindowState(wsMaximized);
  if (options->MDIChild()) SetFormStyle(fsMDIChild);
  // The zoom goes first because SetZoom resets the mode to zmDefault. In the reverse order a mode
  // such as zmPageWidth from the options would be lost at once.
  FPreview->SetZoom(options->Zoom());
  FPreview->SetZoomMode(options->ZoomMode());
  FDesignerB->SetEnabled(options->AllowEdit());
  FPreview->Workspace()->SetRTLLanguage(options->RTLPreview());

  const TvlxPreviewButtons b = options->Buttons();
  FPrintB->SetVisible(b.Contains(pbPrint));
  FOpenB->SetVisible(b.Contains(pbLoad));
  FSaveB->SetVisible(b.Contains(pbSave));
  // Looks for at least one filter that is not dot matrix. BuildExportMenu leaves the dot-matrix
  // filters out, so without this test the export button could open an empty menu.
  bool otherFilter = false;
  TvlxExportFilterCollection* registry = vlxExportFilterRegistry();
  for (int i = 0; i < registry->Count(); ++i)
    if (registry->GetItem(i)->Filter && !IsDotMatrixExport(registry->GetItem(i)->Filter)) otherFilter = true;
  FExportB->SetVisible(b.Contains(pbExport) && otherFilter);
  FFindB->SetVisible(b.Contains(pbFind));
  // Both quick buttons start hidden; BuildExportMenu below shows them again when pbExportQuick is
  // set and a filter of the matching class is registered.
  FPdfB->SetVisible(false);
  FEmailB->SetVisible(false);
  FZoomPlusB->SetVisible(b.Contains(pbZoom));
  FZoomMinusB->SetVisible(b.Contains(pbZoom));
  FSep3->SetVisible(b.Contains(pbZoom));
  FFullScreenBtn->SetVisible(b.Contains(pbZoom) && !b.Contains(pbNoFullScreen));
  if (!b.Contains(pbZoom)) FSep1->SetVisible(false);
  FOutlineB->SetVisible(b.Contains(pbOutline));
  FThumbB->SetVisible(b.Contains(pbOutline));
  FPageSettingsB->SetVisible(b.Contains(pbPageSetup));
  FDesignerB->SetVisible(b.Contains(pbEdit));
  if (!FPageSettingsB->Visible() && !FDesignerB->Visible()) FSep2->SetVisible(false);
  // FSep4 belongs to this group because it is the panel that holds the page edit; hiding it takes
  // the edit away together with the four navigation buttons.
  for (TControl* c : std::initializer_list<TControl*>{FFirstB, FPriorB, FNextB, FLastB, FSep4})
    c->SetVisible(b.Contains(pbNavigator));
  if (!b.Contains(pbNavigator)) FSep5->SetVisible(false);
  FCancelB->SetVisible(!b.Contains(pbNoClose));
  FToolBar->SetShowCaptions(options->ShowCaptions());

  // Must come before BuildRightMenu, which copies the entries of the export popup, and after the
  // visibility settings above, since BuildRightMenu leaves hidden buttons out.
  BuildExportMenu();
  if (!report->ReportOptions()->Name().isEmpty()) SetCaption(report->ReportOptions()->Name());
  BuildRightMenu();
  // The window and the preview control inside it follow the interface's
  // direction: mirrored once for right to left, back for left to right.
  // The control places its side panel again for the pages' direction set
  // above.
  vlxFollowDirection(this, FMirrored);
  FPreview->ApplyRightToLeft();
  // Runs after BuildRightMenu so that the fresh copies in FRightItems receive the same enabled
  // state as their toolbar buttons.
  UpdateControls();
  FToolBar->Realign();
}

// Rebuilds the export popup from the registry. The old notifications are withdrawn first, while
// the map still knows the filters. Clearing the map also drops the entries for the copies in
// FRightMenu, which then do nothing when clicked until BuildRightMenu has run again.
void TvlxPreviewForm::BuildExportMenu()
{
  for (auto& [item, filter] : FExportItems)
    if (filter) filter->RemoveFreeNotification(this);
  FExportItems.clear();
  FExportPopup->Items()->Clear();
  FPDFExport = nullptr;
  FEmailExport = nullptr;
  TvlxExportFilterCollection* registry = vlxExportFilterRegistry();
  // With no report the button set is empty, so the menu is still filled but neither quick button
  // is shown.
  const TvlxPreviewButtons b = Report() ? Report()->PreviewOptions()->Buttons() : TvlxPreviewButtons();
  for (int i = 0; i < registry->Count(); ++i) {
    TvlxCustomExportFilter* filter = registry->GetItem(i)->Filter;
    if (!filter || IsDotMatrixExport(filter)) continue;
    auto* item = new TMenuItem(this);
    item->SetCaption(filter->GetDescription() + QStringLiteral("..."));
    item->SetTag(i);
    item->SetOnClick(TNotifyEvent(this, &TvlxPreviewForm::ExportMIClick));
    FExportPopup->Items()->Add(item);
    // The item holds the filter object itself: registry indexes shift when
    // filters come and go, and other reports have menus of their own.
    FExportItems[item] = filter;
    filter->FreeNotification(this);
    // The filter is recognised by its exact class name, so a derived class with another name does
    // not count. If several filters carry this name, the last one in the registry is kept for the
    // quick button.
    if (filter->ClassName() == QStringLiteral("TvlxPDFExport")) {
      FPDFExport = filter;
      if (b.Contains(pbExportQuick)) FPdfB->SetVisible(true);
    }
    // pbNoEmail wins over pbExportQuick: FEmailExport is never assigned in this run, so
    // EmailBClick has nothing to export with.
    if (b.Contains(pbNoEmail)) {
      FEmailB->SetVisible(false);
    } else if (filter->ClassName() == QStringLiteral("TvlxMailExport")) {
      FEmailExport = filter;
      if (b.Contains(pbExportQuick)) FEmailB->SetVisible(true);
    }
  }
}

// Walks the popup rather than the map, which gives menu order and leaves out the second entries
// that BuildRightMenu adds for the same filters. Items whose filter has gone have no map entry and
// are skipped.
std::vector<TvlxCustomExportFilter*> TvlxPreviewForm::ExportFilters() const
{
  std::vector<TvlxCustomExportFilter*> result;
  for (int i = 0; i < FExportPopup->Items()->Count(); ++i) {
    const auto it = FExportItems.find(FExportPopup->Items()->Items(i));
    if (it != FExportItems.end()) result.push_back(it->second);
  }
  return result;
}

void TvlxPreviewForm::BuildRightMenu()
{
  // The three design-time items stay; the rest is built anew.
  TMenuItem* root = FRightMenu->Items();
  // Frees from the end, and relies on a freed item leaving its parent so that Count falls with
  // each pass.
  while (root->Count() > 3)
    root->Items(root->Count() - 1)->Free();
  // The map points at the items just freed, so it is emptied before UpdateControls can look one
  // up.
  FRightItems.clear();
  int separators = 0;
  for (int i = 0; i < FToolBar->ControlCount(); ++i) {
    auto* button = dynamic_cast<TToolButton*>(FToolBar->Controls(i));
    if (!button) continue;
    // Separators count even when hidden, so the walk ends at the same place whatever buttons the
    // options show. With the toolbar as built, that is FSep2, after the file and zoom buttons. The
    // panel with the zoom box is not a TToolButton and was passed over above.
    if (button->IsSeparator()) {
      auto* line = new TMenuItem(this);
      line->SetCaption(QStringLiteral("-"));
      root->Add(line);
      if (++separators == 2) break;
      continue;
    }
    if (button->Style() == tbsCheck || !button->Visible() || button->Hint().isEmpty()) continue;
    auto* item = new TMenuItem(this);
    item->SetCaption(button->Hint());
    item->SetOnClick(button->OnClick());
    item->SetImage(button->Image());
    root->Add(item);
    // Remembers the pair so that UpdateControls can enable or disable the menu item together with
    // its button.
    FRightItems[button] = item;
    if (button->DropdownMenu()) {
      TMenuItem* drop = button->DropdownMenu()->Items();
      for (int k = 0; k < drop->Count(); ++k) {
        auto* sub = new TMenuItem(this);
        sub->SetCaption(drop->Items(k)->Caption());
        sub->SetTag(drop->Items(k)->Tag());
        sub->SetOnClick(drop->Items(k)->OnClick());
        item->Add(sub);
        // Registers the copy under the same filter as the original. One handler, ExportMIClick,
        // then serves both menus, and Notification hides both items when the filter goes.
        const auto it = FExportItems.find(drop->Items(k));
        if (it != FExportItems.end()) {
          FExportItems[sub] = it->second;
        }
      }
    }
  }
  // The walk stopped at the second separator: the line itself stays out.
  if (root->Count() > 3 && root->Items(root->Count() - 1)->IsLine() && separators >= 2)
    root->Items(root->Count() - 1)->Free();
}

bool TvlxPreviewForm::HasDrillGroups() const
{
  TvlxReport* report = Report();
  if (!report) return false;
  for (TvlxComponent* c : report->AllObjects())
    if (auto* group = dynamic_cast<TvlxGroupHeader*>(c); group && group->DrillDown()) return true;
  return false;
}

// Call this after a run starts or ends, or when the page count changes from or to zero: the
// enabled states are computed here and not kept up to date by themselves.
void TvlxPreviewForm::UpdateControls()
{
  const bool running = FPreview->Running();
  const bool jobs = !running && FPreview->PageCount() > 0;
  // Applies one state to a toolbar button and to its copy in FRightMenu, if it has one;
  // FDesignerB, for instance, lies beyond the separator where the copying stops. The button is
  // also released from a pressed look.
  const auto enable = [this](TToolButton* button, bool value) {
    button->SetEnabled(value);
    button->SetDown(false);
    const auto it = FRightItems.find(button);
    if (it != FRightItems.end()) it->second->SetEnabled(value);
  };
  for (TToolButton* button : {FPrintB, FOpenB, FSaveB, FExportB, FPdfB, FEmailB, FFindB, FPageSettingsB})
    enable(button, jobs);
  TvlxReport* report = Report();
  // Unlike the buttons above, this one does not depend on the page count, only on the run state
  // and the report's AllowEdit option.
  enable(FDesignerB, !running && report && report->PreviewOptions()->AllowEdit());
  const bool drill = !running && HasDrillGroups();
  FExpandMI->SetVisible(drill);
  FCollapseMI->SetVisible(drill);
  FN1->SetVisible(drill);
}

void TvlxPreviewForm::SetMessageText(const QString& Value, bool IsHint)
{
  if (!IsHint) {
    // Ordinary messages go to the second panel and hints to the third; the first is reserved for
    // the page text written by PageChanged.
    FStatusBar->Panels(1)->SetText(Value);
  } else if (!(Value.isEmpty() && FStatusBar->Panels(2)->Text().isEmpty())) {
    FStatusBar->Panels(2)->SetText(Value);
  }
  // Lets the new text be painted during a long job. Pending input is handled here too, so a click
  // or key handler may run before this method returns, and callers must not assume unchanged state
  // afterwards.
  Application()->ProcessMessages();
}

void TvlxPreviewForm::SwitchToFullScreen()
{
  if (!FFullScreen) {
    FStatusBar->Hide();
    FToolBar->Hide();
    // The border style and window state are saved before they are overwritten; read any later they
    // would already be the full-screen values, and switching back would change nothing.
    FOldBS = BorderStyle();
    FOldState = WindowState();
    SetBorderStyle(bsNone);
    SetWindowState(wsMaximized);
    FFullScreen = true;
  } else {
    SetBorderStyle(FOldBS);
    SetWindowState(FOldState);
    FToolBar->Show();
    FStatusBar->Show();
    FFullScreen = false;
  }
}

// Writes the zoom as a whole percentage: 1.25 becomes "125%". An exact half goes to the even
// number, so 0.625 gives 62.5 and shows as "62%".
void TvlxPreviewForm::ShowZoom()
{
  FZoomCB->SetText(QString::number(int(RoundHalfEven(FPreview->Zoom() * 100))) + QStringLiteral("%"));
}

// Serves both a choice from the list and a typed value confirmed with Enter. The two named modes
// need the index and the text to agree, because an index left from an earlier choice must not
// override what was typed since.
void TvlxPreviewForm::ApplyZoomText()
{
  if (FPreview->CanFocus()) FPreview->SetFocus();
  const int index = FZoomCB->ItemIndex();
  if (index == 6 && FZoomCB->Text() == FZoomCB->Items()->Strings(6)) {
    FPreview->SetZoomMode(zmPageWidth);
  } else if (index == 7 && FZoomCB->Text() == FZoomCB->Items()->Strings(7)) {
    FPreview->SetZoomMode(zmWholePage);
  } else {
    QString text = FZoomCB->Text();
    // The first percent sign becomes a space and then all spaces are removed: "150 %" turns into
    // "150", and 150 / 100 sets the zoom to 1.5. Text that ends up empty leaves the zoom alone.
    const qsizetype percent = text.indexOf(QLatin1Char('%'));
    if (percent >= 0) text[percent] = QLatin1Char(' ');
    text.remove(QLatin1Char(' '));
    if (!text.isEmpty()) FPreview->SetZoom(vlxParseFloat(text) / 100);
  }
  // Shows the zoom actually in force instead of the typed text. Typing "10%" asks for 0.1, SetZoom
  // raises that to 0.25, and the box then reads "25%".
  ShowZoom();
}

// The edit works in both directions: its number is sent to the preview here, and PageChanged
// overwrites it with the page number the preview reports.
void TvlxPreviewForm::ApplyPageText()
{
  FPreview->SetPageNo(StrToInt(FPageE->Text()));
  if (FPreview->CanFocus()) FPreview->SetFocus();
}

void TvlxPreviewForm::PageChanged(TvlxPreview*, int PageNo)
{
  TvlxCustomPreviewPages* pages = FPreview->PreviewPages;
  // During a running first pass the status shows the count of pages so far instead of "page of",
  // as the total is still growing. A missing page store or engine counts as not being in a first
  // pass.
  const bool firstPass = pages && pages->Engine && !pages->Engine->FinalPass;
  if (firstPass && FPreview->Running()) {
    FStatusBar->Panels(0)->SetText(vlxGlobalResources().Get(QStringLiteral("clFirstPass")) +
                                   QStringLiteral(" ") + QString::number(FPreview->PageCount()));
  } else {
    FStatusBar->Panels(0)->SetText(
        Format(vlxGlobalResources().Get(QStringLiteral("clPageOf")), {PageNo, FPreview->PageCount()}));
  }
  FPageE->SetText(QString::number(PageNo));
}

// ---- handlers ----------------------------------------------------------------------------------

void TvlxPreviewForm::PrintBClick(TObject*)
{
  FPreview->Print();
  // The window is enabled again in case the print command left it disabled; ExportMIClick does the
  // same after an export.
  SetEnabled(true);
}

void TvlxPreviewForm::OpenBClick(TObject*)
{
  FPreview->LoadFromFile();
  // The report name is read after loading, since the opened file may have changed it; an empty
  // name brings back the default caption.
  TvlxReport* report = Report();
  const QString name = report ? report->ReportOptions()->Name() : QString();
  SetCaption(name.isEmpty() ? vlxTextById(100) : name);
}

void TvlxPreviewForm::SaveBClick(TObject*)
{
  FPreview->SaveToFile();
}

void TvlxPreviewForm::ExportMIClick(TObject* Sender)
{
  // The filter is found through the sending item, not its Tag, so a shifted registry index cannot
  // start the wrong export. An item without an entry is ignored.
  const auto it = FExportItems.find(dynamic_cast<TMenuItem*>(Sender));
  if (it == FExportItems.end() || !it->second) return;
  FPreview->Export(it->second);
  SetEnabled(true);
}

void TvlxPreviewForm::PdfBClick(TObject*)
{
  if (FPDFExport) FPreview->Export(FPDFExport);
}

void TvlxPreviewForm::EmailBClick(TObject*)
{
  if (FEmailExport) FPreview->Export(FEmailExport);
}

void TvlxPreviewForm::FindBClick(TObject*)
{
  FPreview->Find();
}

void TvlxPreviewForm::ZoomPlusBClick(TObject*)
{
  FPreview->SetZoom(FPreview->Zoom() + 0.25);
}

void TvlxPreviewForm::ZoomMinusBClick(TObject*)
{
  // Repeated clicks stop at the lower limit in SetZoom: from 0.25 the request is 0, which becomes
  // 0.25 again.
  FPreview->SetZoom(FPreview->Zoom() - 0.25);
}

void TvlxPreviewForm::ZoomCBClick(TObject*)
{
  ApplyZoomText();
}

void TvlxPreviewForm::ZoomCBKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_RETURN) {
    // A zero key marks Enter as handled, so it gets no further processing after the zoom has been
    // applied.
    Key = 0;
    ApplyZoomText();
  }
}

void TvlxPreviewForm::PageEKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_RETURN) {
    Key = 0;
    ApplyPageText();
  }
}

void TvlxPreviewForm::FullScreenBtnClick(TObject*)
{
  SwitchToFullScreen();
}

void TvlxPreviewForm::PreviewDblClick(TObject*)
{
  // A double click only leaves full screen and never enters it; the toolbar with its button is
  // hidden then, so this and F11 are the ways back.
  if (FFullScreen) SwitchToFullScreen();
}

void TvlxPreviewForm::OutlineBClick(TObject*)
{
  FPreview->SetOutlineVisible(FOutlineB->Down());
}

void TvlxPreviewForm::ThumbBClick(TObject*)
{
  FPreview->SetThumbnailVisible(FThumbB->Down());
}

void TvlxPreviewForm::PageSettingsBClick(TObject*)
{
  FPreview->PageSetupDlg();
}

void TvlxPreviewForm::DesignerBClick(TObject*)
{
  FPreview->Edit();
}

void TvlxPreviewForm::DesignerBMouseUp(TObject*, TMouseButton Button, TShiftState, int, int)
{
  // Only the right button opens the hidden menu, placed at the designer button's top left corner
  // in screen coordinates; a left click goes to DesignerBClick.
  if (Button != mbRight) return;
  const TPoint p = FDesignerB->ClientToScreen(TPoint{0, 0});
  FHiddenMenu->Popup(p.X, p.Y);
}

void TvlxPreviewForm::Showtemplate1Click(TObject*)
{
  FPreview->ShowTemplate();
}

void TvlxPreviewForm::FirstBClick(TObject*)
{
  FPreview->First();
}

void TvlxPreviewForm::PriorBClick(TObject*)
{
  FPreview->Prior();
}

void TvlxPreviewForm::NextBClick(TObject*)
{
  FPreview->Next();
}

void TvlxPreviewForm::LastBClick(TObject*)
{
  FPreview->Last();
}

void TvlxPreviewForm::CancelBClick(TObject*)
{
  // One button has two meanings: it stops a running job, and otherwise closes the window. Escape
  // comes through here as well, so leaving during a run takes one press to cancel and another,
  // after the run has ended, to close.
  if (FPreview->Running())
    FPreview->Cancel();
  else
    Close();
}

void TvlxPreviewForm::NewPageBClick(TObject*)
{
  FPreview->AddPage();
}

void TvlxPreviewForm::DelPageBClick(TObject*)
{
  FPreview->DeletePage();
}

// Sets every drill-down group to the same state and runs the report again. The flags are set and
// DrillState is emptied before RefreshReport, so that the new run starts from the new defaults
// with no earlier entries.
void TvlxPreviewForm::SetDrillExpanded(bool Expanded)
{
  TvlxReport* report = Report();
  if (!report) return;
  FPreview->Lock();
  for (TvlxComponent* c : report->AllObjects())
    if (auto* group = dynamic_cast<TvlxGroupHeader*>(c); group && group->DrillDown())
      group->SetExpandDrillDown(Expanded);
  report->DrillState()->Clear();
  FPreview->RefreshReport();
}

void TvlxPreviewForm::CollapseMIClick(TObject*)
{
  SetDrillExpanded(false);
  // Collapsing can leave far fewer pages than before, so the view returns to the start; expanding
  // makes no such move.
  FPreview->SetPosition(0, 0);
}

void TvlxPreviewForm::ExpandMIClick(TObject*)
{
  SetDrillExpanded(true);
}

// Key preview is switched on in the constructor, so these keys arrive here before the focused
// control gets them. Setting Key to 0 keeps a handled key from reaching that control; other keys
// pass on unchanged.
void TvlxPreviewForm::FormKeyDown(TObject*, quint16& Key, TShiftState Shift)
{
  (void)Shift;
  // Function key codes are consecutive, so ten past F1 is F11.
  if (Key == VK_F1 + 10) {  // F11
    SwitchToFullScreen();
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    CancelBClick(this);
    Key = 0;
  } else if (Key == VK_F1) {
    vlxGlobalResources().Help(this);
    Key = 0;
  }
}

bool TvlxPreviewForm::CloseQuery()
{
  // Refuses to close while the report is running, because the run still uses the preview control
  // that this window owns.
  if (FPreview->Running()) return false;
  return TvlxCustomPreviewForm::CloseQuery();
}

void TvlxPreviewForm::DoClose(TCloseAction& Action)
{
  TvlxCustomPreviewForm::DoClose(Action);
  TvlxReport* report = Report();
  if (report && report->OnClosePreview) report->OnClosePreview(this);
}

void TvlxPreviewForm::Resize()
{
  TvlxCustomPreviewForm::Resize();
  // Resize can be called before the constructor has created the status bar or added its three
  // panels.
  if (!FStatusBar || FStatusBar->PanelCount() < 3) return;
  // The width left beside the first panel is split between the two message panels. At the initial
  // client width of 803 with a first panel of 200, 603 / 2 is 301.5, and rounding half to even
  // gives each panel 302.
  const int half = int(RoundHalfEven((ClientWidth() - FStatusBar->Panels(0)->Width()) / 2.0));
  FStatusBar->Panels(1)->SetWidth(half);
  FStatusBar->Panels(2)->SetWidth(half);
}

bool TvlxPreviewForm::WidgetEvent(QWidget* Source, QEvent* Event)
{
  // A wheel event reaching the window drives the preview, whichever child widget it came from, so
  // scrolling works without focus on the pages. Holding Ctrl asks for zooming instead. Returning
  // true ends the handling, so the wheel does not also act on that child.
  if (Event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(Event);
    Guarded([&] {
      FPreview->MouseWheelScroll(wheel->angleDelta().y(), false,
                                 wheel->modifiers().testFlag(Qt::ControlModifier));
    });
    return true;
  }
  return TvlxCustomPreviewForm::WidgetEvent(Source, Event);
}

}  // namespace velmora
