#include "export/vlxExportTextDialog.h"

#include "core/vlxContracts.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "export/vlxExportDialogs.h"
#include "platform/base/Files.h"

namespace velmora {

namespace {

constexpr int OptionTop = 20;
constexpr int OptionStep = 22;

}  // namespace

TvlxMatrixExportDialog::TvlxMatrixExportDialog(TComponent* AOwner, int CaptionKey, int FilterKey)
    : TForm(AOwner)
{
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(260);
  SetClientHeight(330);
  SetKeyPreview(true);

  GroupPageRange = vlxMakeControl<TGroupBox>(this, this, "GroupPageRange", 4, 4, 252, 136);
  AllRB = vlxMakeControl<TRadioButton>(this, GroupPageRange, "AllRB", 12, 20, 228, 17);
  AllRB->SetChecked(true);
  CurPageRB = vlxMakeControl<TRadioButton>(this, GroupPageRange, "CurPageRB", 12, 40, 228, 17);
  PageNumbersRB = vlxMakeControl<TRadioButton>(this, GroupPageRange, "PageNumbersRB", 12, 60, 80, 17);
  PageNumbersE = vlxMakeControl<TEdit>(this, GroupPageRange, "PageNumbersE", 96, 58, 144, 21);
  PageNumbersE->SetOnChange(TNotifyEvent(this, &TvlxMatrixExportDialog::PageNumbersEChange));
  PageNumbersE->SetOnKeyPress(TKeyPressEvent(this, &TvlxMatrixExportDialog::PageNumbersEKeyPress));
  DescrL = vlxMakeControl<TLabel>(this, GroupPageRange, "DescrL", 12, 84, 228, 44);
  DescrL->SetWordWrap(true);
  GroupQuality = vlxMakeControl<TGroupBox>(this, this, "GroupQuality", 4, 144, 252, 146);
  OpenCB = vlxMakeControl<TCheckBox>(this, GroupQuality, "OpenCB", 12, OptionTop + 5 * OptionStep, 228, 17);
  OkB = vlxMakeControl<TButton>(this, this, "OkB", 96, 298, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = vlxMakeControl<TButton>(this, this, "CancelB", 180, 298, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName(QStringLiteral("SaveDialog1"));
  SetOnKeyDown(TKeyEvent(this, &TvlxMatrixExportDialog::FormKeyDown));

  SetCaption(vlxTextById(CaptionKey));
  GroupPageRange->SetCaption(vlxDialogText(7, "Page range"));
  AllRB->SetCaption(vlxDialogText(3, "All"));
  CurPageRB->SetCaption(vlxDialogText(4, "Current page"));
  PageNumbersRB->SetCaption(vlxDialogText(5, "Pages:"));
  DescrL->SetCaption(
      vlxDialogText(9, "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12"));
  GroupQuality->SetCaption(vlxTextById(8302));
  OpenCB->SetCaption(vlxTextById(8706));
  OkB->SetCaption(vlxDialogText(1, "OK"));
  CancelB->SetCaption(vlxDialogText(2, "Cancel"));
  SaveDialog1->SetFilter(vlxTextById(FilterKey));
  SaveDialog1->SetDefaultExt(vlxTextById(FilterKey + 1));
}

TCheckBox* TvlxMatrixExportDialog::AddOption(const char* Name, int Row, int Key, const char* English)
{
  TCheckBox* box =
      vlxMakeControl<TCheckBox>(this, GroupQuality, Name, 12, OptionTop + Row * OptionStep, 228, 17);
  box->SetCaption(Key > 100 ? vlxTextById(Key) : vlxDialogText(Key, English));
  return box;
}

void TvlxMatrixExportDialog::Mirror()
{
  vlxMirrorControls({this, GroupPageRange, GroupQuality});
}

void TvlxMatrixExportDialog::PageNumbersEChange(TObject*)
{
  PageNumbersRB->SetChecked(true);
}

void TvlxMatrixExportDialog::PageNumbersEKeyPress(TObject*, QChar& Key)
{
  vlxPageListKeyPress(Key);
}

void TvlxMatrixExportDialog::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

void TvlxMatrixExportDialog::ShowFilterSettings(const TvlxCustomExportFilter& Filter)
{
  if (!Filter.PageNumbers.isEmpty()) {
    PageNumbersE->SetText(Filter.PageNumbers);
    PageNumbersRB->SetChecked(true);
  } else if (Filter.CurPage) {
    CurPageRB->SetChecked(true);
  }
  if (Filter.OverwritePrompt()) {
    TOpenOptions options = SaveDialog1->Options();
    options.Include(ofOverwritePrompt);
    SaveDialog1->SetOptions(options);
  }
  if (!Filter.FileName().isEmpty())
    SaveDialog1->SetFileName(Filter.FileName());
  else if (!Filter.SlaveExport && Filter.Report && !Filter.Report->FileName().isEmpty())
    SaveDialog1->SetFileName(ChangeFileExt(
        ExtractFileName(NormalizePathDelimiters(Filter.Report->FileName())), Filter.DefaultExt));
}

TModalResult TvlxMatrixExportDialog::TakeFilterSettings(TvlxCustomExportFilter& Filter)
{
  Filter.PageNumbers.clear();
  Filter.CurPage = false;
  if (CurPageRB->Checked())
    Filter.CurPage = true;
  else if (PageNumbersRB->Checked())
    Filter.PageNumbers = PageNumbersE->Text();
  if (Filter.SlaveExport) return mrOk;
  if (!Filter.DefaultPath().isEmpty()) SaveDialog1->SetInitialDir(Filter.DefaultPath());
  if (!SaveDialog1->Execute()) return mrCancel;
  Filter.SetFileName(SaveDialog1->FileName());
  return mrOk;
}

TvlxSimpleTextExportDialog::TvlxSimpleTextExportDialog(TComponent* AOwner)
    : TvlxMatrixExportDialog(AOwner, 8800, 8801)
{
  SetName(QStringLiteral("vlxSimpleTextExportDialog"));
  PageBreaksCB = AddOption("PageBreaksCB", 0, 6, "Page breaks");
  FramesCB = AddOption("FramesCB", 1, 8312, "");
  EmptyLinesCB = AddOption("EmptyLinesCB", 2, 8305, "");
  OEMCB = AddOption("OEMCB", 3, 8304, "");
  Mirror();
}

TvlxCSVExportDialog::TvlxCSVExportDialog(TComponent* AOwner) : TvlxMatrixExportDialog(AOwner, 8850, 8851)
{
  SetName(QStringLiteral("vlxCSVExportDialog"));
  SeparatorLB = vlxMakeControl<TLabel>(this, GroupQuality, "SeparatorLB", 12, OptionTop + 3, 100, 13);
  SeparatorLB->SetCaption(vlxTextById(8853));
  SeparatorE = vlxMakeControl<TEdit>(this, GroupQuality, "SeparatorE", 120, OptionTop, 40, 21);
  OEMCB = AddOption("OEMCB", 2, 8304, "");
  Mirror();
}

}  // namespace velmora
