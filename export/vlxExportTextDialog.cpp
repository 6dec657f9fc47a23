/*
 * Builds the option dialogs of the text and CSV exports in code and moves page range and file name
 * between them and an export filter. The base constructor places the shared controls; each
 * subclass constructor then adds its own to the options group and calls Mirror last.
 * ShowFilterSettings fills the dialog from the filter, and TakeFilterSettings writes the choices
 * back and runs the save dialog. The subclasses' own check boxes are public, for the filter to
 * read and set.
 */
#include "export/vlxExportTextDialog.h"

#include "core/vlxContracts.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "export/vlxExportDialogs.h"
#include "platform/base/Files.h"

namespace velmora {

namespace {

// Option row n lies at OptionTop + n * OptionStep inside the group, so row 3 is at 20 + 3 * 22 =
// 86. Row 5 holds OpenCB, which leaves rows 0 to 4 to the subclasses.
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
  // The form sees keys before the focused control does, so F1 reaches FormKeyDown even while the
  // page list is being edited.
  SetKeyPreview(true);

  vlxMakePageRangeGroup(this, this, false, GroupPageRange, AllRB, CurPageRB, PageNumbersRB, PageNumbersE,
                        DescrL);
  PageNumbersE->SetOnChange(TNotifyEvent(this, &TvlxMatrixExportDialog::PageNumbersEChange));
  PageNumbersE->SetOnKeyPress(TKeyPressEvent(this, &TvlxMatrixExportDialog::PageNumbersEKeyPress));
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
  GroupQuality->SetCaption(vlxTextById(8302));
  OpenCB->SetCaption(vlxTextById(8706));
  OkB->SetCaption(vlxDialogText(1, "OK"));
  CancelB->SetCaption(vlxDialogText(2, "Cancel"));
  SaveDialog1->SetFilter(vlxTextById(FilterKey));
  SaveDialog1->SetDefaultExt(vlxTextById(FilterKey + 1));
}

// A Key above 100 is an id for vlxTextById and English goes unused, which is why such callers pass
// an empty string; smaller keys go to vlxDialogText together with English.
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
  // A page list takes precedence over CurPage. With neither set, the radio buttons stay as they
  // were built.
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
  // The filter's own name wins. The report's name loses its folder first, with its delimiters
  // normalized so that ExtractFileName can split it.
  if (!Filter.FileName().isEmpty())
    SaveDialog1->SetFileName(Filter.FileName());
  else if (!Filter.SlaveExport && Filter.Report && !Filter.Report->FileName().isEmpty())
    SaveDialog1->SetFileName(ChangeFileExt(
        ExtractFileName(NormalizePathDelimiters(Filter.Report->FileName())), Filter.DefaultExt));
}

TModalResult TvlxMatrixExportDialog::TakeFilterSettings(TvlxCustomExportFilter& Filter)
{
  // Both fields are reset first, because a cleared list with CurPage false is how the filter is
  // told to export all pages.
  Filter.PageNumbers.clear();
  Filter.CurPage = false;
  if (CurPageRB->Checked())
    Filter.CurPage = true;
  else if (PageNumbersRB->Checked())
    Filter.PageNumbers = PageNumbersE->Text();
  if (Filter.SlaveExport) return mrOk;
  if (!Filter.DefaultPath().isEmpty()) SaveDialog1->SetInitialDir(Filter.DefaultPath());
  // Cancelling here leaves FileName untouched, but the page range has already been stored in the
  // filter.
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
  // The separator's label and edit share row 0, the label 3 pixels lower to line up with the
  // edit's text.
  SeparatorLB = vlxMakeControl<TLabel>(this, GroupQuality, "SeparatorLB", 12, OptionTop + 3, 100, 13);
  SeparatorLB->SetCaption(vlxTextById(8853));
  SeparatorE = vlxMakeControl<TEdit>(this, GroupQuality, "SeparatorE", 120, OptionTop, 40, 21);
  OEMCB = AddOption("OEMCB", 2, 8304, "");
  Mirror();
}

}  // namespace velmora
