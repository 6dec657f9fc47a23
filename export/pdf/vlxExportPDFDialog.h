// The options dialog of the PDF export: four pages (export settings and
// page range, document information, security, viewer preferences) and the
// OK and Cancel buttons. The filter fills it from its options and reads them
// back (TvlxPDFExport::ShowModal).
#pragma once

#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxPDFExportDialog : public TForm {
  VELMORA_CLASS(TvlxPDFExportDialog, TForm)

 public:
  explicit TvlxPDFExportDialog(TComponent* AOwner);

  // Texts from the string table; mirrors the form for a right-to-left
  // interface.
  void FormCreate(TObject* Sender);
  // Typing a page list selects "Pages:".
  void PageNumbersEChange(TObject* Sender);
  // The page list takes digits, ",", "-" and backspace; other keys are dropped.
  void PageNumbersEKeyPress(TObject* Sender, QChar& Key);
  // F1 opens the help at the dialog's topic.
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  TPageControl* PageControl1;
  TTabSheet *ExportPage, *InfoPage, *SecurityPage, *ViewerPage;
  TCheckBox* OpenCB;
  TGroupBox* GroupQuality;
  TCheckBox *CompressedCB, *EmbeddedCB, *PrintOptCB, *OutlineCB, *BackgrCB;
  TLabel* Label2;
  TEdit* Quality;
  TGroupBox* GroupPageRange;
  TLabel* DescrL;
  TRadioButton *AllRB, *CurPageRB, *PageNumbersRB;
  TEdit* PageNumbersE;
  TGroupBox* DocInfoGB;
  TEdit *TitleE, *AuthorE, *SubjectE, *KeywordsE, *CreatorE, *ProducerE;
  TLabel *TitleL, *AuthorL, *SubjectL, *KeywordsL, *CreatorL, *ProducerL;
  TGroupBox* SecGB;
  TEdit *OwnPassE, *UserPassE;
  TLabel *OwnPassL, *UserPassL;
  TGroupBox* PermGB;
  TCheckBox *PrintCB, *ModCB, *CopyCB, *AnnotCB;
  TGroupBox* ViewerGB;
  TCheckBox *HideToolbarCB, *HideMenubarCB, *HideWindowUICB, *FitWindowCB, *CenterWindowCB, *PrintScalingCB;
  TButton *OkB, *CancelB;
  TSaveDialog* SaveDialog1;
};

}  // namespace velmora
