// The options dialog of the native workbook export: four pages (general:
// page range, sheet layout, opening the file; document information;
// protection by password; options of the conversion) and OK and Cancel.
// The filter fills it from its options and reads them back
// (TvlxBIFFExport::ShowModal).
#pragma once

#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxBIFFExportDialog : public TForm {
  VELMORA_CLASS(TvlxBIFFExportDialog, TForm)

 public:
  explicit TvlxBIFFExportDialog(TComponent* AOwner);

  // Texts from the string tables; mirrors the form for a right-to-left
  // interface.
  void FormCreate(TObject* Sender);
  // Typing a page list selects "Pages:".
  void PageNumbersEChange(TObject* Sender);
  // The page list takes digits, ",", "-" and backspace; other keys are dropped.
  void PageNumbersEKeyPress(TObject* Sender, QChar& Key);
  // F1 opens the help at the dialog's topic.
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  TPageControl* PageControl1;
  TTabSheet *tsGeneral, *tsInfo, *tsProt, *TabSheet1;
  TGroupBox* GroupPageRange;
  TRadioButton *AllRB, *CurPageRB, *PageNumbersRB;
  TEdit* PageNumbersE;
  TLabel* DescrL;
  TGroupBox* gbGroup;
  TRadioButton *rbOriginal, *rbSingle, *rbChunks;
  TEdit* edChunk;
  TCheckBox *OpenCB, *cbAutoCreateFile;
  TLabel *lbTitle, *lbAuthor, *lbKeywords, *lbRevision, *lbAppName, *lbSubject, *lbCategory, *lbCompany,
      *lbManager, *lbComment;
  TEdit *edTitle, *edAuthor, *edKeywords, *edRevision, *edAppName, *edSubject, *edCategory, *edCompany,
      *edManager, *edComment;
  TLabel *lbPass, *lbPassConf, *lbPassInfo;
  TEdit *edPass1, *edPass2;
  TCheckBox *cbPreciseQuality, *cbPictures, *cbGridLines, *cbFit, *cbDelEmptyRows, *cbFormulas;
  TButton *OkB, *CancelB;
  TSaveDialog* sd;
};

}  // namespace velmora
