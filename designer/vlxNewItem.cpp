/*
 * Lets the user start a report from a registered wizard or a template file, and asks how to settle
 * an inheritance conflict. Showing the gallery fills two list boxes whose rows run parallel to the
 * wizard registry and to the sorted template list, so a selected row number is all that links a
 * choice to its source. Closing with OK only sets the modal result; the work happens in
 * CreateItem, which picks its source by the active tab. The inherit-error dialog is separate: its
 * static query is hooked into the core by the startup function and unhooked by the shutdown
 * function.
 */
#include "designer/vlxNewItem.h"

#include <QDir>

#include "core/vlxContracts.h"
#include "core/vlxInheritError.h"
#include "core/vlxRegistries.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "designer/vlxEditorForms.h"
#include "designer/vlxReportEditor.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/Files.h"
#include "platform/base/Finally.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

namespace {
// The wizard image of a template file.
constexpr int kTemplateImage = 5;
}  // namespace

// ---- the gallery ----------------------------------------------------------------------

TvlxNewItemForm::TvlxNewItemForm(TvlxCustomDesigner* ADesigner)
    : TForm(ADesigner), FDesigner(ADesigner), FTemplates(std::make_unique<TStringList>())
{
  // Lets the form see keys before the focused list does, so F1 reaches KeyDown from either tab.
  SetKeyPreview(true);
  FTemplates->SetSorted(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(vlxTextById(5300));
  SetClientWidth(329);
  SetClientHeight(334);

  Pages = vlxPlaceControl<TPageControl>(this, this, 4, 4, 321, 290);
  ItemsTab = new TTabSheet(this);
  ItemsTab->SetPageControl(Pages);
  ItemsTab->SetCaption(vlxTextById(5301));
  TemplatesTab = new TTabSheet(this);
  TemplatesTab->SetPageControl(Pages);
  TemplatesTab->SetCaption(vlxTextById(5302));
  ItemsLV = vlxPlaceControl<TListBox>(this, ItemsTab, 4, 4, 305, 252);
  ItemsLV->SetOnDblClick(TNotifyEvent(this, &TvlxNewItemForm::ListDblClick));
  // This list is 24 pixels shorter than the one on the other tab, which leaves room for the
  // checkbox: 238 + 18 = 256, the same bottom edge as 4 + 252.
  TemplateLV = vlxPlaceControl<TListBox>(this, TemplatesTab, 4, 4, 305, 228);
  TemplateLV->SetOnDblClick(TNotifyEvent(this, &TvlxNewItemForm::ListDblClick));
  InheritCB = vlxPlaceControl<TCheckBox>(this, TemplatesTab, 4, 238, 305, 18, 5303);

  OkB = vlxPlaceControl<TButton>(this, this, 169, 302, 75, 25, 1);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, 250, 302, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  vlxMirrorControls({this, ItemsTab, TemplatesTab});
}

void TvlxNewItemForm::KeyDown(quint16& Key, TShiftState Shift)
{
  vlxHelpOnF1(this, Key);
  TForm::KeyDown(Key, Shift);
}

TvlxNewItemForm::~TvlxNewItemForm() = default;

void TvlxNewItemForm::DoShow()
{
  ItemsLV->Clear();
  TvlxWizardCollection* wizards = vlxWizardRegistry();
  TvlxImageList& images = vlxGlobalResources().WizardImages();
  for (int i = 0; i < wizards->Count(); ++i) {
    TvlxWizardItem* item = wizards->GetItem(i);
    // A bitmap registered with the wizard joins the wizard images once.
    if (item->ButtonBmp && item->ButtonImageIndex < 0) {
      // The strip's first picture will get the current count as its index: with 12 images present,
      // it becomes 12. If slicing adds nothing, the index stays negative and the next showing
      // tries again.
      const int next = images.Count();
      vlxSliceImageStrip(*item->ButtonBmp, images.Width(), images.Height(), images, nullptr);
      if (images.Count() > next) item->ButtonImageIndex = next;
    }
    // The wizard is created only to ask for its description and is freed at the end of each pass;
    // RunWizard creates its own instance.
    std::unique_ptr<TvlxCustomWizard, TObjectFree> wizard(
        static_cast<TvlxCustomWizard*>(item->ClassRef->Create(FDesigner)));
    ItemsLV->Items()->Add(wizard->GetDescription());
    vlxShowWizardImage(ItemsLV, i, item->ButtonImageIndex);
  }
  vlxGetTemplateList(FDesigner, TemplatePath, *FTemplates);
  TemplateLV->Clear();
  for (int i = 0; i < FTemplates->Count(); ++i) {
    // Only the bare name is shown; CreateItem takes the complete entry from FTemplates by the same
    // row number.
    TemplateLV->Items()->Add(ExtractFileName(FTemplates->Strings(i)));
    vlxShowWizardImage(TemplateLV, i, kTemplateImage);
  }
  TForm::DoShow();
}

void TvlxNewItemForm::ListDblClick(TObject*)
{
  SetModalResult(mrOk);
}

// Returns false when no row is selected (index -1), when the wizard is not carried through or when
// loading the template fails.
bool TvlxNewItemForm::CreateItem()
{
  if (Pages->ActivePage() == ItemsTab) {
    const int index = ItemsLV->ItemIndex();
    return index >= 0 && index < vlxWizardRegistry()->Count() && RunWizard(index);
  }
  const int index = TemplateLV->ItemIndex();
  if (index < 0 || index >= FTemplates->Count()) return false;
  return LoadTemplate(FTemplates->Strings(index));
}

bool TvlxNewItemForm::RunWizard(int Index)
{
  std::unique_ptr<TvlxCustomWizard, TObjectFree> wizard(
      static_cast<TvlxCustomWizard*>(vlxWizardRegistry()->GetItem(Index)->ClassRef->Create(FDesigner)));
  if (!wizard->Execute()) return false;
  // Reached only after Execute succeeds, so a cancelled wizard does not set the modified flag
  // here.
  if (FDesigner) FDesigner->SetModified(true);
  return true;
}

bool TvlxNewItemForm::LoadTemplate(const QString& FileName)
{
  TvlxReport* report = FDesigner->Report();
  FDesigner->Lock();
  // Runs on every way out, after the return value is computed, so the designer is reloaded even if
  // loading fails. Emptying the file name keeps the new report from being tied to the template's
  // file.
  const TFinally reload([&] {
    report->SetFileName(QString());
    FDesigner->ReloadReport();
  });
  report->Clear();
  // Inheriting takes precedence over a load handler. The parent is stored relative to the
  // application folder: with /app as that folder, /app/tpl/a becomes tpl/a.
  if (InheritCB->Checked())
    report->SetParentReport(QDir(report->GetApplicationFolder()).relativeFilePath(FileName));
  else if (report->OnLoadTemplate)
    report->OnLoadTemplate(report, FileName);
  else
    return report->LoadFromFile(FileName, true);
  return true;
}

// ---- the inherit-error dialog ---------------------------------------------------------

TvlxInheritErrorForm::TvlxInheritErrorForm(TComponent* AOwner) : TForm(AOwner)
{
  SetKeyPreview(true);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(vlxTextById(6000));
  SetClientWidth(256);
  SetClientHeight(152);
  Image = vlxPlaceControl<TPaintBox>(this, this, 8, 8, 32, 32);
  Image->SetOnPaint(TNotifyEvent(this, &TvlxInheritErrorForm::ImagePaint));
  MessageL = vlxPlaceControl<TLabel>(this, this, 48, 8, 200, 44, 6001);
  MessageL->SetWordWrap(true);
  DeleteRB = vlxPlaceControl<TRadioButton>(this, this, 48, 60, 200, 18, 6002);
  // Preselected, so pressing Enter at once answers imDelete.
  DeleteRB->SetChecked(true);
  RenameRB = vlxPlaceControl<TRadioButton>(this, this, 48, 82, 200, 18, 6003);
  OkB = vlxPlaceControl<TButton>(this, this, 92, 118, 75, 25, 1);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, 173, 118, 75, 25, 2);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  vlxMirrorControls({this});
}

void TvlxInheritErrorForm::KeyDown(quint16& Key, TShiftState Shift)
{
  vlxHelpOnF1(this, Key);
  TForm::KeyDown(Key, Shift);
}

// Cancelling or closing the dialog gives imDefault. The radio buttons are read while the local
// form still exists.
TvlxInheriteMode TvlxInheritErrorForm::Ask()
{
  TvlxInheritErrorForm form(nullptr);
  if (form.ShowModal() != mrOk) return imDefault;
  return form.DeleteRB->Checked() ? imDelete : imRename;
}

void TvlxInheritErrorForm::ImagePaint(TObject*)
{
  // A warning sign: a yellow triangle with an exclamation mark.
  TCanvas* canvas = Image->Canvas();
  canvas->Brush()->SetColor(Color());
  canvas->FillRect(TRect{0, 0, 32, 32});
  canvas->Brush()->SetColor(clYellow);
  canvas->Pen()->SetColor(clBlack);
  canvas->Polygon({TPoint{16, 2}, TPoint{30, 29}, TPoint{2, 29}});
  canvas->Brush()->SetColor(clBlack);
  // The stroke ends at y = 22 and the dot starts at 24, leaving a yellow gap between them.
  canvas->Rectangle(15, 11, 18, 22);
  canvas->Rectangle(15, 24, 18, 27);
}

void vlxNewItemStartup()
{
  vlxSetInheritErrorQuery(&TvlxInheritErrorForm::Ask);
}

void vlxNewItemShutdown()
{
  // Clears the hook so that the core no longer calls into this dialog.
  vlxSetInheritErrorQuery(nullptr);
}

}  // namespace velmora
