// The options dialog of the image exports: the page range, separate
// files, JPEG quality, resolution, cropping and monochrome, with the save
// dialog. The filters fill it and read it back
// (TvlxCustomImageExport::ShowModal).
#pragma once

#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxIMGExportDialog : public TForm {
  VELMORA_CLASS(TvlxIMGExportDialog, TForm)

 public:
  explicit TvlxIMGExportDialog(TComponent* AOwner);

  // Typing a page list selects "Pages:".
  void PageNumbersEChange(TObject* Sender);
  // The page list takes digits, ",", "-" and backspace; other keys are dropped.
  void PageNumbersEKeyPress(TObject* Sender, QChar& Key);
  // F1 opens the help at the dialog's topic.
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  TGroupBox* GroupPageRange;
  TRadioButton *AllRB, *CurPageRB, *PageNumbersRB;
  TEdit* PageNumbersE;
  TLabel* DescrL;
  TCheckBox* SeparateCB;
  TGroupBox* GroupBox1;
  TLabel *Label2, *Label1;
  TEdit *Quality, *Resolution;
  TCheckBox *CropPage, *Mono;
  TButton *OK, *Cancel;
  TSaveDialog* SaveDialog1;
};

}  // namespace velmora
