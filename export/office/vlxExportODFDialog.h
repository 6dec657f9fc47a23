// The options dialog of the OpenDocument exports: page range, continuous
// (one table), page breaks, WYSIWYG, background and opening the file, with
// the save dialog. The filter fills it and reads it back
// (TvlxODFExport::ShowModal).
#pragma once

#include "export/vlxExportTextDialog.h"

namespace velmora {

class TvlxODFExportDialog : public TvlxMatrixExportDialog {
  VELMORA_CLASS(TvlxODFExportDialog, TvlxMatrixExportDialog)

 public:
  explicit TvlxODFExportDialog(TComponent* AOwner);

  TCheckBox *ContinuousCB, *PageBreaksCB, *WCB, *BackgrCB;
};

}  // namespace velmora
