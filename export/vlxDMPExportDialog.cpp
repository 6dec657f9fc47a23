/*
 * Builds the print dialog in code and keeps the global printer choice in step with it. The
 * constructor creates the controls, fills the printer and command type lists, connects the
 * handlers and calls FormCreate last for the texts. The list positions are the indexes the rest of
 * the program uses, so the caller can set and read them directly. The current printer is shared
 * state: PrinterCBChange changes it while the dialog is open, and FormClose puts OldIndex back
 * unless the dialog ended with OK.
 */
#include "export/vlxDMPExportDialog.h"

#include "core/vlxPrinter.h"
#include "core/vlxResources.h"
#include "export/vlxExportDialogs.h"
#include "export/vlxExportDotMatrix.h"

namespace velmora {

TvlxDMPExportDialog::TvlxDMPExportDialog(TComponent* AOwner) : TForm(AOwner)
{
  SetName(QStringLiteral("vlxDMPExportDialog"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(372);
  SetClientHeight(300);
  // With the preview on, the form gets keys before the focused control does, which FormKeyDown
  // needs to catch F1 anywhere in the dialog.
  SetKeyPreview(true);

  // The form owns each control, while the parent decides where it sits: bounds inside a group box
  // count from that box, not from the form.
  GroupBox1 = vlxMakeControl<TGroupBox>(this, this, "GroupBox1", 8, 4, 356, 52);
  PrinterCB = vlxMakeControl<TComboBox>(this, GroupBox1, "PrinterCB", 12, 20, 332, 22);
  PrinterCB->SetStyle(csDropDownList);
  PrinterCB->SetOnChange(TNotifyEvent(this, &TvlxDMPExportDialog::PrinterCBChange));

  GroupBox5 = vlxMakeControl<TGroupBox>(this, this, "GroupBox5", 8, 60, 200, 52);
  EscCB = vlxMakeControl<TComboBox>(this, GroupBox5, "EscCB", 12, 20, 176, 22);
  EscCB->SetStyle(csDropDownList);

  GroupBox3 = vlxMakeControl<TGroupBox>(this, this, "GroupBox3", 216, 60, 148, 52);
  CopiesL = vlxMakeControl<TLabel>(this, GroupBox3, "CopiesL", 12, 24, 80, 13);
  CopiesE = vlxMakeControl<TEdit>(this, GroupBox3, "CopiesE", 96, 20, 40, 21);
  CopiesE->SetText(QStringLiteral("1"));
  CopiesE->SetOnKeyPress(TKeyPressEvent(this, &TvlxDMPExportDialog::CopiesEKeyPress));
  CopiesUD = vlxMakeControl<TUpDown>(this, GroupBox3, "CopiesUD", 136, 20, 16, 21);
  // The arrows stay within 1 to 999, and the edit can also be typed in, so the caller reads the
  // number from the edit's text.
  CopiesUD->SetMin(1);
  CopiesUD->SetMax(999);
  CopiesUD->SetPosition(1);
  CopiesUD->SetAssociate(CopiesE);

  GroupBox2 = vlxMakeControl<TGroupBox>(this, this, "GroupBox2", 8, 116, 200, 140);
  AllRB = vlxMakeControl<TRadioButton>(this, GroupBox2, "AllRB", 12, 20, 176, 17);
  AllRB->SetChecked(true);
  CurPageRB = vlxMakeControl<TRadioButton>(this, GroupBox2, "CurPageRB", 12, 40, 176, 17);
  PageNumbersRB = vlxMakeControl<TRadioButton>(this, GroupBox2, "PageNumbersRB", 12, 60, 70, 17);
  RangeE = vlxMakeControl<TEdit>(this, GroupBox2, "RangeE", 84, 58, 104, 21);
  RangeE->SetOnEnter(TNotifyEvent(this, &TvlxDMPExportDialog::RangeEEnter));
  RangeE->SetOnChange(TNotifyEvent(this, &TvlxDMPExportDialog::RangeEEnter));
  RangeE->SetOnKeyPress(TKeyPressEvent(this, &TvlxDMPExportDialog::RangeEKeyPress));
  DescrL = vlxMakeControl<TLabel>(this, GroupBox2, "DescrL", 12, 84, 176, 52);
  DescrL->SetWordWrap(true);

  GroupBox4 = vlxMakeControl<TGroupBox>(this, this, "GroupBox4", 216, 116, 148, 140);
  SaveToFileCB = vlxMakeControl<TCheckBox>(this, GroupBox4, "SaveToFileCB", 12, 20, 128, 17);
  PageBreaksCB = vlxMakeControl<TCheckBox>(this, GroupBox4, "PageBreaksCB", 12, 44, 128, 17);
  OemCB = vlxMakeControl<TCheckBox>(this, GroupBox4, "OemCB", 12, 68, 128, 17);
  PseudoCB = vlxMakeControl<TCheckBox>(this, GroupBox4, "PseudoCB", 12, 92, 128, 17);

  OK = vlxMakeControl<TButton>(this, this, "OK", 208, 266, 75, 25);
  OK->SetDefault(true);
  // The modal result closes the dialog, and FormClose tests it to decide whether the printer
  // choice stays.
  OK->SetModalResult(mrOk);
  Cancel = vlxMakeControl<TButton>(this, this, "Cancel", 289, 266, 75, 25);
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetName(QStringLiteral("SaveDialog1"));

  TvlxPrinters& printers = vlxGlobalPrinters();
  PrinterCB->Items()->Assign(printers.Printers());
  // Kept before the user can change anything, as FormClose compares with it and restores it.
  OldIndex = printers.PrinterIndex();
  PrinterCB->SetItemIndex(OldIndex);
  // The names are added in list order, so an item's index is the index of its definition, which
  // the export keeps as its printer type.
  TvlxDMPrinters& definitions = vlxDMPrinters();
  for (int i = 0; i < definitions.Count(); ++i)
    EscCB->Items()->Add(definitions.GetItem(i)->Name());
  EscCB->SetItemIndex(definitions.Count() > 0 ? 0 : -1);

  SetOnClose(TCloseEvent(this, &TvlxDMPExportDialog::FormClose));
  SetOnKeyDown(TKeyEvent(this, &TvlxDMPExportDialog::FormKeyDown));
  // Called directly and last, because it uses every group box and the save dialog, which must
  // exist by then.
  FormCreate(this);
}

void TvlxDMPExportDialog::FormCreate(TObject*)
{
  // The numbers are keys of the string table, with the English text as the fallback. Keys below
  // 500 are shared: 3, 4, 5 and 9 also caption the page range group of other export dialogs.
  SetCaption(vlxDialogText(500, "Print"));
  GroupBox1->SetCaption(vlxDialogText(501, "Printer"));
  GroupBox2->SetCaption(vlxDialogText(502, "Pages"));
  GroupBox3->SetCaption(vlxDialogText(503, "Copies"));
  CopiesL->SetCaption(vlxDialogText(504, "Number of copies"));
  GroupBox4->SetCaption(vlxDialogText(505, "Options"));
  GroupBox5->SetCaption(vlxDialogText(506, "Command type"));
  DescrL->SetCaption(
      vlxDialogText(9, "Enter page numbers and/or page ranges, separated by commas. For example, 1,3,5-12"));
  OK->SetCaption(vlxDialogText(1, "OK"));
  Cancel->SetCaption(vlxDialogText(2, "Cancel"));
  SaveToFileCB->SetCaption(vlxDialogText(507, "Print to file"));
  PageBreaksCB->SetCaption(vlxDialogText(6, "Page breaks"));
  OemCB->SetCaption(vlxDialogText(508, "OEM code page"));
  PseudoCB->SetCaption(vlxDialogText(509, "Pseudographic"));
  AllRB->SetCaption(vlxDialogText(3, "All"));
  CurPageRB->SetCaption(vlxDialogText(4, "Current page"));
  PageNumbersRB->SetCaption(vlxDialogText(5, "Pages:"));
  SaveDialog1->SetFilter(vlxDialogText(510, "Printer file (*.prn)|*.prn"));
  SaveDialog1->SetDefaultExt(QStringLiteral("prn"));
  // Lists every container, the form and its five group boxes.
  vlxMirrorControls({this, GroupBox1, GroupBox2, GroupBox3, GroupBox4, GroupBox5});
}

void TvlxDMPExportDialog::PrinterCBChange(TObject*)
{
  // An index of -1 means that nothing is selected, and then the current printer stays.
  if (PrinterCB->ItemIndex() >= 0) vlxGlobalPrinters().SetPrinterIndex(PrinterCB->ItemIndex());
}

void TvlxDMPExportDialog::FormClose(TObject*, TCloseAction&)
{
  // The index is compared first, so an unchanged printer is not set again.
  if (ModalResult() != mrOk && vlxGlobalPrinters().PrinterIndex() != OldIndex)
    vlxGlobalPrinters().SetPrinterIndex(OldIndex);
}

void TvlxDMPExportDialog::RangeEEnter(TObject*)
{
  PageNumbersRB->SetChecked(true);
}

void TvlxDMPExportDialog::CopiesEKeyPress(TObject*, QChar& Key)
{
  // A null character drops the key. Backspace arrives here as a character too and must be let
  // through, or typed digits could not be deleted.
  if (!((Key >= u'0' && Key <= u'9') || Key == QChar(VK_BACK))) Key = QChar();
}

void TvlxDMPExportDialog::RangeEKeyPress(TObject*, QChar& Key)
{
  vlxPageListKeyPress(Key);
}

void TvlxDMPExportDialog::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

}  // namespace velmora
