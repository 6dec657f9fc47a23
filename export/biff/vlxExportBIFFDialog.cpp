/*
 * Builds the options form of the workbook export in code, with fixed pixel coordinates, and
 * handles the few events it needs itself. The constructor creates the controls, stores them in
 * public fields, connects the handlers and, as its last step, calls FormCreate, which needs the
 * controls in place because it gives them their captions and then mirrors them. No option is kept
 * apart from the controls: the caller sets them before showing the form and reads them after it
 * closes with mrOk.
 */
#include "export/biff/vlxExportBIFFDialog.h"

#include "core/vlxResources.h"
#include "export/vlxExportDialogs.h"

namespace velmora {

TvlxBIFFExportDialog::TvlxBIFFExportDialog(TComponent* AOwner) : TForm(AOwner)
{
  SetName(QStringLiteral("vlxBIFFExportDialog"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(340);
  SetClientHeight(400);
  // Lets the form see keys before the focused control does; FormKeyDown needs this to get F1 while
  // an edit box has the focus.
  SetKeyPreview(true);

  PageControl1 = vlxMakeControl<TPageControl>(this, this, "PageControl1", 4, 4, 332, 354);
  tsGeneral = vlxMakeTabSheet(this, PageControl1, "tsGeneral");
  tsInfo = vlxMakeTabSheet(this, PageControl1, "tsInfo");
  tsProt = vlxMakeTabSheet(this, PageControl1, "tsProt");
  TabSheet1 = vlxMakeTabSheet(this, PageControl1, "TabSheet1");

  // General
  vlxMakePageRangeGroup(this, tsGeneral, true, GroupPageRange, AllRB, CurPageRB, PageNumbersRB, PageNumbersE,
                        DescrL);
  PageNumbersE->SetOnChange(TNotifyEvent(this, &TvlxBIFFExportDialog::PageNumbersEChange));
  PageNumbersE->SetOnKeyPress(TKeyPressEvent(this, &TvlxBIFFExportDialog::PageNumbersEKeyPress));
  gbGroup = vlxMakeControl<TGroupBox>(this, tsGeneral, "gbGroup", 4, 132, 316, 92);
  rbOriginal = vlxMakeControl<TRadioButton>(this, gbGroup, "rbOriginal", 12, 20, 292, 17);
  rbOriginal->SetChecked(true);
  rbSingle = vlxMakeControl<TRadioButton>(this, gbGroup, "rbSingle", 12, 40, 292, 17);
  rbChunks = vlxMakeControl<TRadioButton>(this, gbGroup, "rbChunks", 12, 62, 220, 17);
  edChunk = vlxMakeControl<TEdit>(this, gbGroup, "edChunk", 240, 60, 64, 21);
  edChunk->SetText(QStringLiteral("50"));
  OpenCB = vlxMakeControl<TCheckBox>(this, tsGeneral, "OpenCB", 12, 236, 292, 17);
  cbAutoCreateFile = vlxMakeControl<TCheckBox>(this, tsGeneral, "cbAutoCreateFile", 12, 258, 292, 17);

  // Information
  const struct {
    // The rows hold the addresses of the form's fields, so the loop can store the new controls in
    // them; the fields are not read before that.
    TLabel** Label;
    TEdit** Edit;
    const char* LabelName;
    const char* EditName;
  } info[] = {{&lbTitle, &edTitle, "lbTitle", "edTitle"},
              {&lbAuthor, &edAuthor, "lbAuthor", "edAuthor"},
              {&lbKeywords, &edKeywords, "lbKeywords", "edKeywords"},
              {&lbRevision, &edRevision, "lbRevision", "edRevision"},
              {&lbAppName, &edAppName, "lbAppName", "edAppName"},
              {&lbSubject, &edSubject, "lbSubject", "edSubject"},
              {&lbCategory, &edCategory, "lbCategory", "edCategory"},
              {&lbCompany, &edCompany, "lbCompany", "edCompany"},
              {&lbManager, &edManager, "lbManager", "edManager"},
              {&lbComment, &edComment, "lbComment", "edComment"}};
  int y = 10;
  // Rows are 28 pixels apart from 10 on, so the tenth starts at 10 + 9 * 28 = 262 and its 21-pixel
  // edit box ends at 283, inside the 354-pixel page control.
  for (const auto& row : info) {
    *row.Label = vlxMakeControl<TLabel>(this, tsInfo, row.LabelName, 12, y + 3, 90, 13);
    *row.Edit = vlxMakeControl<TEdit>(this, tsInfo, row.EditName, 110, y, 200, 21);
    y += 28;
  }

  // Protection
  lbPass = vlxMakeControl<TLabel>(this, tsProt, "lbPass", 12, 15, 120, 13);
  edPass1 = vlxMakeControl<TEdit>(this, tsProt, "edPass1", 140, 12, 170, 21);
  lbPassConf = vlxMakeControl<TLabel>(this, tsProt, "lbPassConf", 12, 43, 120, 13);
  edPass2 = vlxMakeControl<TEdit>(this, tsProt, "edPass2", 140, 40, 170, 21);
  edPass1->SetPasswordChar(u'*');
  edPass2->SetPasswordChar(u'*');
  lbPassInfo = vlxMakeControl<TLabel>(this, tsProt, "lbPassInfo", 12, 72, 298, 60);
  lbPassInfo->SetWordWrap(true);

  // Options
  const struct {
    TCheckBox** Box;
    const char* Name;
  } options[] = {{&cbPreciseQuality, "cbPreciseQuality"}, {&cbPictures, "cbPictures"},
                 {&cbGridLines, "cbGridLines"},           {&cbFit, "cbFit"},
                 {&cbDelEmptyRows, "cbDelEmptyRows"},     {&cbFormulas, "cbFormulas"}};
  // Back to the top, since y still holds the end of the information rows; six boxes 24 pixels
  // apart put the last at 12 + 5 * 24 = 132.
  y = 12;
  for (const auto& row : options) {
    *row.Box = vlxMakeControl<TCheckBox>(this, TabSheet1, row.Name, 12, y, 292, 17);
    y += 24;
  }

  OkB = vlxMakeControl<TButton>(this, this, "OkB", 176, 368, 75, 25);
  // Enter presses OK and Esc presses Cancel; the modal results close the form without a click
  // handler, so checking the input is up to the caller.
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = vlxMakeControl<TButton>(this, this, "CancelB", 260, 368, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  sd = new TSaveDialog(this);
  sd->SetName(QStringLiteral("sd"));
  PageControl1->SetActivePage(tsGeneral);
  SetOnKeyDown(TKeyEvent(this, &TvlxBIFFExportDialog::FormKeyDown));
  // Called directly, since it works on controls that exist only now; a control created below this
  // line would get no caption and no mirroring.
  FormCreate(this);
}

// A captioned control that the constructor creates itself also needs a line here; those of the
// page-range group get none in this method. Sender is not used, so the constructor may pass the
// form.
void TvlxBIFFExportDialog::FormCreate(TObject*)
{
  SetCaption(vlxDialogText(9182, "Export to Excel 97/2000/XP"));
  tsGeneral->SetCaption(vlxDialogText(9173, "General"));
  gbGroup->SetCaption(vlxDialogText(9157, "Data Grouping"));
  rbOriginal->SetCaption(vlxDialogText(9158, "Like the report"));
  rbSingle->SetCaption(vlxDialogText(9156, "All in one page"));
  rbChunks->SetCaption(vlxDialogText(9159, "Chunks. Each chunk has (rows):"));
  OpenCB->SetCaption(vlxDialogText(8706, "Open after export"));
  cbAutoCreateFile->SetCaption(vlxDialogText(9152, "Auto create file"));
  tsInfo->SetCaption(vlxDialogText(9174, "Information"));
  lbTitle->SetCaption(vlxDialogText(9171, "Title"));
  lbAuthor->SetCaption(vlxDialogText(9162, "Author"));
  lbKeywords->SetCaption(vlxDialogText(9164, "Keywords"));
  lbRevision->SetCaption(vlxDialogText(9165, "Revision"));
  lbAppName->SetCaption(vlxDialogText(9167, "Application name"));
  lbSubject->SetCaption(vlxDialogText(9168, "Subject"));
  lbCategory->SetCaption(vlxDialogText(9169, "Category"));
  lbCompany->SetCaption(vlxDialogText(9170, "Company"));
  lbManager->SetCaption(vlxDialogText(9172, "Manager"));
  lbComment->SetCaption(vlxDialogText(9163, "Comment"));
  tsProt->SetCaption(vlxDialogText(9175, "Protection"));
  lbPass->SetCaption(vlxDialogText(9176, "Password"));
  lbPassConf->SetCaption(vlxDialogText(9178, "Confirm password"));
  lbPassInfo->SetCaption(vlxDialogText(9177, "Leave the password empty for a file without protection"));
  TabSheet1->SetCaption(vlxDialogText(9153, "Options"));
  cbPreciseQuality->SetCaption(vlxDialogText(8502, "WYSIWYG"));
  cbPictures->SetCaption(vlxDialogText(8002, "Pictures"));
  cbGridLines->SetCaption(vlxDialogText(9155, "Grid Lines"));
  cbFit->SetCaption(vlxDialogText(9181, "Adjust page size"));
  cbDelEmptyRows->SetCaption(vlxDialogText(9183, "Delete empty rows"));
  cbFormulas->SetCaption(vlxDialogText(9184, "Export formulas"));
  OkB->SetCaption(vlxDialogText(1, "OK"));
  CancelB->SetCaption(vlxDialogText(2, "Cancel"));
  sd->SetFilter(QStringLiteral("Microsoft Excel 97/2000/XP (*.xls)|*.xls|All files|*.*"));
  sd->SetDefaultExt(QStringLiteral(".xls"));
  vlxMirrorControls({this});
  // The pages are passed apart from the form, with an explicit width of 332 - 12 = 320 pixels
  // derived from the page control.
  vlxMirrorControls({tsGeneral, tsInfo, tsProt, TabSheet1}, PageControl1->Width() - 12);
}

// Runs on every change of the text, clearing it included; checking this button unchecks the other
// two of its group.
void TvlxBIFFExportDialog::PageNumbersEChange(TObject*)
{
  PageNumbersRB->SetChecked(true);
}

void TvlxBIFFExportDialog::PageNumbersEKeyPress(TObject*, QChar& Key)
{
  vlxPageListKeyPress(Key);
}

void TvlxBIFFExportDialog::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  // Key is left as it is, so F1 still goes on to the focused control.
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

}  // namespace velmora
