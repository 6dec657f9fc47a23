// The option dialogs of the plain text and CSV exports. Both share the page
// range group, the options group with "open after export", OK, Cancel and
// the save dialog (TvlxMatrixExportDialog); the filters fill them and read
// them back (TvlxMatrixLinesExport::ShowModal).
#pragma once

#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxCustomExportFilter;

class TvlxMatrixExportDialog : public TForm {
  VELMORA_CLASS(TvlxMatrixExportDialog, TForm)

 public:
  // Caption from CaptionKey; the save dialog's filter and default extension
  // from FilterKey and FilterKey + 1.
  TvlxMatrixExportDialog(TComponent* AOwner, int CaptionKey, int FilterKey);

  // Typing a page list selects "Pages:".
  void PageNumbersEChange(TObject* Sender);
  // The page list takes digits, ",", "-" and backspace; other keys are dropped.
  void PageNumbersEKeyPress(TObject* Sender, QChar& Key);
  // F1 opens the help at the dialog's topic.
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  // Shows the filter's page range and sets up the save dialog: the
  // overwrite prompt when asked, the file proposed (FileName, else, unless
  // a slave export, the report's file name with the filter's extension).
  void ShowFilterSettings(const TvlxCustomExportFilter& Filter);
  // After OK: the page range back into the filter; then, unless a slave
  // export, the save dialog (in DefaultPath when set) gives FileName. OK, or
  // mrCancel when the save dialog was cancelled.
  TModalResult TakeFilterSettings(TvlxCustomExportFilter& Filter);

  TGroupBox* GroupPageRange;
  TRadioButton *AllRB, *CurPageRB, *PageNumbersRB;
  TEdit* PageNumbersE;
  TLabel* DescrL;
  TGroupBox* GroupQuality;
  TCheckBox* OpenCB;
  TButton *OkB, *CancelB;
  TSaveDialog* SaveDialog1;

 protected:
  // Mirrors the controls for a right-to-left interface (after the subclass
  // placed its own).
  void Mirror();
  // A check box in the options group at row Row.
  TCheckBox* AddOption(const char* Name, int Row, int Key, const char* English);
};

class TvlxSimpleTextExportDialog : public TvlxMatrixExportDialog {
  VELMORA_CLASS(TvlxSimpleTextExportDialog, TvlxMatrixExportDialog)

 public:
  explicit TvlxSimpleTextExportDialog(TComponent* AOwner);

  TCheckBox *PageBreaksCB, *FramesCB, *EmptyLinesCB, *OEMCB;
};

class TvlxCSVExportDialog : public TvlxMatrixExportDialog {
  VELMORA_CLASS(TvlxCSVExportDialog, TvlxMatrixExportDialog)

 public:
  explicit TvlxCSVExportDialog(TComponent* AOwner);

  TLabel* SeparatorLB;
  TEdit* SeparatorE;
  TCheckBox* OEMCB;
};

}  // namespace velmora
