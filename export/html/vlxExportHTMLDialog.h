// The options dialog of the HTML export: the page range, styles, the
// picture format, pictures beside the document, fixed width, navigator,
// one file per page, page background and "open after export" (named
// OpenAfterCB here), with the save dialog.
#pragma once

#include "export/vlxExportTextDialog.h"

namespace velmora {

class TComboBox;

class TvlxHTMLExportDialog : public TvlxMatrixExportDialog {
  VELMORA_CLASS(TvlxHTMLExportDialog, TvlxMatrixExportDialog)

 public:
  explicit TvlxHTMLExportDialog(TComponent* AOwner);

  // The entries of PFormatCB.
  enum { PictureNone, PictureJPEG, PictureBMP, PictureGIF };

  TCheckBox* StylesCB;
  TLabel* PicturesL;
  TComboBox* PFormatCB;
  TCheckBox *PicsSameCB, *FixWidthCB, *NavigatorCB, *MultipageCB, *BackgrCB;
};

}  // namespace velmora
