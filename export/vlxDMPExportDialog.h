// The print dialog of the dot-matrix export: the printer (chosen at once),
// the printer definition, copies, pages and the export's options. The
// export fills it and reads it back (TvlxDotMatrixExport::ShowModal).
#pragma once

#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxDMPExportDialog : public TForm {
  VELMORA_CLASS(TvlxDMPExportDialog, TForm)

 public:
  // Lists the installed printers with the current one selected, and the
  // names of the printer definitions.
  explicit TvlxDMPExportDialog(TComponent* AOwner);

  // Texts from the string table; mirrors the form for a right-to-left
  // interface.
  void FormCreate(TObject* Sender);
  // Choosing a printer makes it the current printer at once.
  void PrinterCBChange(TObject* Sender);
  // Closing without OK restores the printer current when the dialog opened.
  void FormClose(TObject* Sender, TCloseAction& Action);
  // Entering or typing in the page list selects "Pages:".
  void RangeEEnter(TObject* Sender);
  // The copies take digits only; the page list digits, ",", "-".
  void CopiesEKeyPress(TObject* Sender, QChar& Key);
  void RangeEKeyPress(TObject* Sender, QChar& Key);
  // F1 opens the help at the dialog's topic.
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5;
  TComboBox *PrinterCB, *EscCB;
  TLabel *CopiesL, *DescrL;
  TEdit *CopiesE, *RangeE;
  TUpDown* CopiesUD;
  TRadioButton *AllRB, *CurPageRB, *PageNumbersRB;
  TCheckBox *SaveToFileCB, *PageBreaksCB, *OemCB, *PseudoCB;
  TButton *OK, *Cancel;
  TSaveDialog* SaveDialog1;
  // The printer index when the dialog opened.
  int OldIndex = -1;
};

}  // namespace velmora
