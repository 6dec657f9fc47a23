/*
 * Builds the options window of the image exports in code. The constructor makes each control,
 * hooks up the handlers and then sets the captions; OK and Cancel carry modal results. The
 * handlers only react to typing, and the values stay in the controls for the caller to read.
 */
#include "export/image/vlxIMGExportDialog.h"

#include "core/vlxResources.h"
#include "export/vlxExportDialogs.h"

namespace velmora {

TvlxIMGExportDialog::TvlxIMGExportDialog(TComponent* AOwner) : TForm(AOwner)
{
  SetName(QStringLiteral("vlxIMGExportDialog"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(260);
  SetClientHeight(330);
  // The form sees a key before the focused control does, so F1 reaches FormKeyDown from within an
  // edit field too.
  SetKeyPreview(true);

  // The helper sets the page range pointers passed to it, so it has to run before the two lines
  // below use PageNumbersE.
  vlxMakePageRangeGroup(this, this, false, GroupPageRange, AllRB, CurPageRB, PageNumbersRB, PageNumbersE,
                        DescrL);
  PageNumbersE->SetOnChange(TNotifyEvent(this, &TvlxIMGExportDialog::PageNumbersEChange));
  PageNumbersE->SetOnKeyPress(TKeyPressEvent(this, &TvlxIMGExportDialog::PageNumbersEKeyPress));
  // The numbers are left, top, width and height within the parent. This group ends at 144 + 146 =
  // 290, which leaves room for the buttons at 298; a taller group means moving them and raising
  // the client height.
  GroupBox1 = vlxMakeControl<TGroupBox>(this, this, "GroupBox1", 4, 144, 252, 146);
  Label2 = vlxMakeControl<TLabel>(this, GroupBox1, "Label2", 12, 23, 140, 13);
  Quality = vlxMakeControl<TEdit>(this, GroupBox1, "Quality", 180, 20, 60, 21);
  Label1 = vlxMakeControl<TLabel>(this, GroupBox1, "Label1", 12, 49, 140, 13);
  Resolution = vlxMakeControl<TEdit>(this, GroupBox1, "Resolution", 180, 46, 60, 21);
  SeparateCB = vlxMakeControl<TCheckBox>(this, GroupBox1, "SeparateCB", 12, 74, 228, 17);
  CropPage = vlxMakeControl<TCheckBox>(this, GroupBox1, "CropPage", 12, 96, 228, 17);
  Mono = vlxMakeControl<TCheckBox>(this, GroupBox1, "Mono", 12, 118, 228, 17);
  OK = vlxMakeControl<TButton>(this, this, "OK", 96, 298, 75, 25);
  OK->SetDefault(true);
  OK->SetModalResult(mrOk);
  Cancel = vlxMakeControl<TButton>(this, this, "Cancel", 180, 298, 75, 25);
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName(QStringLiteral("SaveDialog1"));
  SetOnKeyDown(TKeyEvent(this, &TvlxIMGExportDialog::FormKeyDown));

  SetCaption(vlxDialogText(8600, "Export Settings"));
  SeparateCB->SetCaption(vlxDialogText(8604, "Separate files"));
  GroupBox1->SetCaption(vlxDialogText(8601, " Image settings "));
  Label2->SetCaption(vlxDialogText(8602, "JPEG quality"));
  Label1->SetCaption(vlxDialogText(8603, "Resolution (dpi)"));
  CropPage->SetCaption(vlxDialogText(8605, "Crop pages"));
  Mono->SetCaption(vlxDialogText(8606, "Monochrome"));
  OK->SetCaption(vlxDialogText(1, "OK"));
  Cancel->SetCaption(vlxDialogText(2, "Cancel"));
  // Runs once the controls of both groups and the form are in place.
  vlxMirrorControls({this, GroupPageRange, GroupBox1});
}

void TvlxIMGExportDialog::PageNumbersEChange(TObject*)
{
  PageNumbersRB->SetChecked(true);
}

void TvlxIMGExportDialog::PageNumbersEKeyPress(TObject*, QChar& Key)
{
  vlxPageListKeyPress(Key);
}

void TvlxIMGExportDialog::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

}  // namespace velmora
