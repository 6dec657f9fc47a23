// The options dialog of the RTF export: the page range, where page headers
// and footers go, continuous pages, pictures, page breaks, WYSIWYG and "open
// after export", with the save dialog.
#pragma once

#include "export/vlxExportTextDialog.h"

namespace velmora {

class TComboBox;

class TvlxRTFExportDialog : public TvlxMatrixExportDialog {
  VELMORA_CLASS(TvlxRTFExportDialog, TvlxMatrixExportDialog)

 public:
  explicit TvlxRTFExportDialog(TComponent* AOwner);

  TLabel* HeadFootL;
  // Text, Headers/Footers, None: the order of TvlxHeaderFooterMode.
  TComboBox* PColontitulCB;
  TCheckBox *ContinuousCB, *PicturesCB, *PageBreaksCB, *WCB;
};

}  // namespace velmora
