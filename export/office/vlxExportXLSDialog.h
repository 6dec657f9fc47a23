// The options dialog of the spreadsheet automation export: page range,
// continuous, pictures, merged cells, page breaks, fast export, WYSIWYG,
// text only, background, grid lines and opening the application after the
// export, with the save dialog. The filter fills it and reads it back
// (TvlxXLSExport::ShowModal).
#pragma once

#include "export/vlxExportTextDialog.h"

namespace velmora {

class TvlxXLSExportDialog : public TvlxMatrixExportDialog {
  VELMORA_CLASS(TvlxXLSExportDialog, TvlxMatrixExportDialog)

 public:
  explicit TvlxXLSExportDialog(TComponent* AOwner);

  TCheckBox *ContinuousCB, *PicturesCB, *MergeCB, *PageBreaksCB, *FastExpCB, *WCB, *AsTextCB, *BackgrCB,
      *GridLinesCB;
};

}  // namespace velmora
