/*
 * Builds the PDF export's options dialog in code, without a form resource. The constructor creates
 * the controls page by page, a container before what it holds, then attaches the key and change
 * handlers and ends by calling FormCreate, which sets the captions and does the mirroring. Nothing
 * here reads or stores the export's options: the controls are public members through which the
 * caller fills and reads them.
 */
#include "export/pdf/vlxExportPDFDialog.h"

#include "core/vlxResources.h"
#include "export/vlxExportDialogs.h"

namespace velmora {

// The form is passed as the first argument for each control and the container as the second, so a
// group box has to exist before its check boxes. The four numbers are left, top, width and height
// inside that container.
TvlxPDFExportDialog::TvlxPDFExportDialog(TComponent* AOwner) : TForm(AOwner)
{
  SetName(QStringLiteral("vlxPDFExportDialog"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(340);
  SetClientHeight(380);
  // The form sees key presses before the focused control does, so FormKeyDown catches F1 from
  // inside an edit field too.
  SetKeyPreview(true);

  // With 4 pixels on each side, 332 fills the client width of 340. The bottom edge is at 4 + 334 =
  // 338, which leaves the strip below it for the buttons at 348.
  PageControl1 = vlxMakeControl<TPageControl>(this, this, "PageControl1", 4, 4, 332, 334);
  ExportPage = vlxMakeTabSheet(this, PageControl1, "ExportPage");
  InfoPage = vlxMakeTabSheet(this, PageControl1, "InfoPage");
  SecurityPage = vlxMakeTabSheet(this, PageControl1, "SecurityPage");
  ViewerPage = vlxMakeTabSheet(this, PageControl1, "ViewerPage");

  // Export
  vlxMakePageRangeGroup(this, ExportPage, true, GroupPageRange, AllRB, CurPageRB, PageNumbersRB, PageNumbersE,
                        DescrL);
  // PageNumbersE gets its control from the page range call above, so the handlers can only be
  // attached after it.
  PageNumbersE->SetOnChange(TNotifyEvent(this, &TvlxPDFExportDialog::PageNumbersEChange));
  PageNumbersE->SetOnKeyPress(TKeyPressEvent(this, &TvlxPDFExportDialog::PageNumbersEKeyPress));
  GroupQuality = vlxMakeControl<TGroupBox>(this, ExportPage, "GroupQuality", 4, 132, 316, 140);
  CompressedCB = vlxMakeControl<TCheckBox>(this, GroupQuality, "CompressedCB", 12, 20, 140, 17);
  EmbeddedCB = vlxMakeControl<TCheckBox>(this, GroupQuality, "EmbeddedCB", 12, 40, 140, 17);
  PrintOptCB = vlxMakeControl<TCheckBox>(this, GroupQuality, "PrintOptCB", 12, 60, 140, 17);
  // Second column of check boxes: 164 + 140 = 304 stays inside the group's width of 316.
  OutlineCB = vlxMakeControl<TCheckBox>(this, GroupQuality, "OutlineCB", 164, 20, 140, 17);
  BackgrCB = vlxMakeControl<TCheckBox>(this, GroupQuality, "BackgrCB", 164, 40, 140, 17);
  Label2 = vlxMakeControl<TLabel>(this, GroupQuality, "Label2", 12, 92, 90, 13);
  Label2->SetCaption(QStringLiteral("JPEG Quality"));
  Quality = vlxMakeControl<TEdit>(this, GroupQuality, "Quality", 110, 88, 50, 21);
  // Only the text the field starts with; nothing in this class ties it to the filter's Quality
  // option.
  Quality->SetText(QStringLiteral("100"));
  OpenCB = vlxMakeControl<TCheckBox>(this, ExportPage, "OpenCB", 12, 280, 200, 17);

  // Information
  DocInfoGB = vlxMakeControl<TGroupBox>(this, InfoPage, "DocInfoGB", 4, 4, 316, 200);
  // Each row holds the addresses of the two member pointers, so the loop below can create the
  // controls and store them in the members. The order of the rows is the order on the page.
  const struct {
    TLabel** Label;
    TEdit** Edit;
    const char* LabelName;
    const char* EditName;
  } info[] = {
      {&TitleL, &TitleE, "TitleL", "TitleE"},         {&AuthorL, &AuthorE, "AuthorL", "AuthorE"},
      {&SubjectL, &SubjectE, "SubjectL", "SubjectE"}, {&KeywordsL, &KeywordsE, "KeywordsL", "KeywordsE"},
      {&CreatorL, &CreatorE, "CreatorL", "CreatorE"}, {&ProducerL, &ProducerE, "ProducerL", "ProducerE"}};
  // Rows start at 22 and step by 28, so the sixth lies at 162 and its edit ends at 183, inside the
  // group's height of 200. Another row would need a taller group.
  int y = 22;
  for (const auto& row : info) {
    *row.Label = vlxMakeControl<TLabel>(this, DocInfoGB, row.LabelName, 12, y + 3, 80, 13);
    *row.Edit = vlxMakeControl<TEdit>(this, DocInfoGB, row.EditName, 100, y, 204, 21);
    y += 28;
  }

  // Security
  SecGB = vlxMakeControl<TGroupBox>(this, SecurityPage, "SecGB", 4, 4, 316, 84);
  OwnPassL = vlxMakeControl<TLabel>(this, SecGB, "OwnPassL", 12, 25, 110, 13);
  OwnPassE = vlxMakeControl<TEdit>(this, SecGB, "OwnPassE", 130, 22, 174, 21);
  UserPassL = vlxMakeControl<TLabel>(this, SecGB, "UserPassL", 12, 53, 110, 13);
  UserPassE = vlxMakeControl<TEdit>(this, SecGB, "UserPassE", 130, 50, 174, 21);
  // Both password fields show asterisks for what is typed; the Text property still holds the real
  // characters.
  OwnPassE->SetPasswordChar(u'*');
  UserPassE->SetPasswordChar(u'*');
  PermGB = vlxMakeControl<TGroupBox>(this, SecurityPage, "PermGB", 4, 92, 316, 108);
  PrintCB = vlxMakeControl<TCheckBox>(this, PermGB, "PrintCB", 12, 20, 292, 17);
  ModCB = vlxMakeControl<TCheckBox>(this, PermGB, "ModCB", 12, 40, 292, 17);
  CopyCB = vlxMakeControl<TCheckBox>(this, PermGB, "CopyCB", 12, 60, 292, 17);
  AnnotCB = vlxMakeControl<TCheckBox>(this, PermGB, "AnnotCB", 12, 80, 292, 17);

  // Viewer
  ViewerGB = vlxMakeControl<TGroupBox>(this, ViewerPage, "ViewerGB", 4, 4, 316, 148);
  HideToolbarCB = vlxMakeControl<TCheckBox>(this, ViewerGB, "HideToolbarCB", 12, 20, 292, 17);
  HideMenubarCB = vlxMakeControl<TCheckBox>(this, ViewerGB, "HideMenubarCB", 12, 40, 292, 17);
  HideWindowUICB = vlxMakeControl<TCheckBox>(this, ViewerGB, "HideWindowUICB", 12, 60, 292, 17);
  FitWindowCB = vlxMakeControl<TCheckBox>(this, ViewerGB, "FitWindowCB", 12, 80, 292, 17);
  CenterWindowCB = vlxMakeControl<TCheckBox>(this, ViewerGB, "CenterWindowCB", 12, 100, 292, 17);
  PrintScalingCB = vlxMakeControl<TCheckBox>(this, ViewerGB, "PrintScalingCB", 12, 120, 292, 17);

  // The modal results close the dialog without click handlers. Enter triggers OK through Default,
  // and Esc triggers Cancel.
  OkB = vlxMakeControl<TButton>(this, this, "OkB", 176, 348, 75, 25);
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = vlxMakeControl<TButton>(this, this, "CancelB", 260, 348, 75, 25);
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName(QStringLiteral("SaveDialog1"));
  PageControl1->SetActivePage(ExportPage);
  SetOnKeyDown(TKeyEvent(this, &TvlxPDFExportDialog::FormKeyDown));
  // Called directly and last, because it uses nearly every control created above without testing
  // the pointers.
  FormCreate(this);
}

// Each text is asked for by its number, with the English wording beside it. The sender is not
// used, so the constructor can pass the form itself.
void TvlxPDFExportDialog::FormCreate(TObject*)
{
  SetCaption(vlxDialogText(8700, "Export to PDF"));
  OkB->SetCaption(vlxDialogText(1, "OK"));
  CancelB->SetCaption(vlxDialogText(2, "Cancel"));
  GroupQuality->SetCaption(vlxDialogText(8, "Export settings"));
  CompressedCB->SetCaption(vlxDialogText(8701, "Compressed"));
  EmbeddedCB->SetCaption(vlxDialogText(8702, "Embedded fonts"));
  PrintOptCB->SetCaption(vlxDialogText(8703, "Print optimized"));
  OutlineCB->SetCaption(vlxDialogText(8704, "Outline"));
  BackgrCB->SetCaption(vlxDialogText(8705, "Background"));
  OpenCB->SetCaption(vlxDialogText(8706, "Open after export"));
  ExportPage->SetCaption(vlxDialogText(107, "Export"));
  DocInfoGB->SetCaption(vlxDialogText(8971, "Document information"));
  InfoPage->SetCaption(vlxDialogText(8972, "Information"));
  TitleL->SetCaption(vlxDialogText(8973, "Title"));
  AuthorL->SetCaption(vlxDialogText(8974, "Author"));
  SubjectL->SetCaption(vlxDialogText(8975, "Subject"));
  KeywordsL->SetCaption(vlxDialogText(8976, "Keywords"));
  CreatorL->SetCaption(vlxDialogText(8977, "Creator"));
  ProducerL->SetCaption(vlxDialogText(8978, "Producer"));
  SecurityPage->SetCaption(vlxDialogText(8962, "Security"));
  SecGB->SetCaption(vlxDialogText(8979, "Authentification"));
  PermGB->SetCaption(vlxDialogText(8980, "Permissions"));
  OwnPassL->SetCaption(vlxDialogText(8964, "Owner password"));
  UserPassL->SetCaption(vlxDialogText(8965, "User password"));
  PrintCB->SetCaption(vlxDialogText(8966, "Print the document"));
  ModCB->SetCaption(vlxDialogText(8967, "Modify the document"));
  CopyCB->SetCaption(vlxDialogText(8968, "Copy of text and graphics"));
  AnnotCB->SetCaption(vlxDialogText(8969, "Add or modify text annotations"));
  ViewerPage->SetCaption(vlxDialogText(8981, "Viewer"));
  ViewerGB->SetCaption(vlxDialogText(8982, "Viewer preferences"));
  HideToolbarCB->SetCaption(vlxDialogText(8983, "Hide toolbar"));
  HideMenubarCB->SetCaption(vlxDialogText(8984, "Hide menubar"));
  HideWindowUICB->SetCaption(vlxDialogText(8985, "Hide window user interface"));
  FitWindowCB->SetCaption(vlxDialogText(8986, "Fit window"));
  CenterWindowCB->SetCaption(vlxDialogText(8987, "Center window"));
  PrintScalingCB->SetCaption(vlxDialogText(8988, "Print scaling"));
  // The part before the bar is what the user sees, the part after it is the file pattern. A
  // translated text has to keep that form.
  SaveDialog1->SetFilter(vlxDialogText(8707, "Adobe PDF file (*.pdf)|*.pdf"));
  SaveDialog1->SetDefaultExt(vlxDialogText(8708, ".pdf"));
  // Mirror the form's direct children and every page's content.
  vlxMirrorControls({this});
  // The width passed for the pages is 332 - 12 = 320, exactly where their group boxes end (4 +
  // 316).
  vlxMirrorControls({ExportPage, InfoPage, SecurityPage, ViewerPage}, PageControl1->Width() - 12);
}

// Runs on every change of the text, including clearing it, and does not look at what was typed.
void TvlxPDFExportDialog::PageNumbersEChange(TObject*)
{
  PageNumbersRB->SetChecked(true);
}

// Key is passed on by reference, so the shared helper can alter it and thereby drop the character.
void TvlxPDFExportDialog::PageNumbersEKeyPress(TObject*, QChar& Key)
{
  vlxPageListKeyPress(Key);
}

// Key is left as it is, so F1 and all other keys continue on their normal way after this handler.
void TvlxPDFExportDialog::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

}  // namespace velmora
