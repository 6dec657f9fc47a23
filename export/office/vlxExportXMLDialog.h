// The options dialog of the Excel XML export: page range, the export
// settings (continuous, page breaks, WYSIWYG, background, opening the file)
// and how rows are split into worksheets, with the save dialog. The filter
// fills it and reads it back (TvlxXMLExport::ShowModal).
#pragma once

#include "export/vlxExportTextDialog.h"

namespace velmora {

class TvlxXMLExportDialog : public TvlxMatrixExportDialog {
  VELMORA_CLASS(TvlxXMLExportDialog, TvlxMatrixExportDialog)

 public:
  explicit TvlxXMLExportDialog(TComponent* AOwner);

  // Typing a row count selects "Rows count:".
  void RowsCountEChange(TObject* Sender);
  // The row count takes digits and backspace; other keys are dropped.
  void RowsCountEKeyPress(TObject* Sender, QChar& Key);

  TCheckBox *ContinuousCB, *PageBreaksCB, *WCB, *BackgrCB;
  TGroupBox* SplitToSheetGB;
  TRadioButton *NotSplitRB, *RPagesRB, *PrintOnPrevRB, *RowsCountRB;
  TEdit* RowsCountE;
};

}  // namespace velmora
