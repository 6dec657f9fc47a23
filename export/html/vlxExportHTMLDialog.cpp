/*
 * Builds the options form on top of the inherited matrix export dialog: the quality group is sized
 * first, the buttons and the client height follow from it, and each option then takes one row of a
 * common grid.
 */
#include "export/html/vlxExportHTMLDialog.h"

#include "core/vlxResources.h"
#include "export/vlxExportDialogs.h"

namespace velmora {

namespace {

constexpr int OptionTop = 20;
constexpr int OptionStep = 22;
// Six check boxes, the picture format in row 1 and the inherited OpenCB in row 7. The group
// height, 20 + 8 * 22 + 8 = 204, is derived from this count.
constexpr int Options = 8;

}  // namespace

TvlxHTMLExportDialog::TvlxHTMLExportDialog(TComponent* AOwner) : TvlxMatrixExportDialog(AOwner, 8200, 8210)
{
  SetName(QStringLiteral("vlxHTMLExportDialog"));
  // Room for eight rows of options.
  const int groupHeight = OptionTop + Options * OptionStep + 8;
  GroupQuality->SetHeight(groupHeight);
  const int buttonsTop = GroupQuality->Top() + groupHeight + 8;
  OkB->SetTop(buttonsTop);
  CancelB->SetTop(buttonsTop);
  SetClientHeight(buttonsTop + OkB->Height() + 7);

  StylesCB = AddOption("StylesCB", 0, 8202, "");
  PicturesL =
      vlxMakeControl<TLabel>(this, GroupQuality, "PicturesL", 12, OptionTop + OptionStep + 3, 120, 13);
  PicturesL->SetCaption(vlxTextById(8203));
  PFormatCB =
      vlxMakeControl<TComboBox>(this, GroupQuality, "PFormatCB", 136, OptionTop + OptionStep, 104, 21);
  PFormatCB->SetStyle(csDropDownList);
  // The order must match the enum PictureNone, PictureJPEG, PictureBMP, PictureGIF, which numbers
  // these entries from 0.
  PFormatCB->Items()->Add(vlxTextById(8313));
  PFormatCB->Items()->Add(QStringLiteral("JPEG"));
  PFormatCB->Items()->Add(QStringLiteral("BMP"));
  PFormatCB->Items()->Add(QStringLiteral("GIF"));
  PicsSameCB = AddOption("PicsSameCB", 2, 8204, "");
  FixWidthCB = AddOption("FixWidthCB", 3, 8205, "");
  NavigatorCB = AddOption("NavigatorCB", 4, 8206, "");
  MultipageCB = AddOption("MultipageCB", 5, 8207, "");
  BackgrCB = AddOption("BackgrCB", 6, 8209, "");
  OpenCB->SetName(QStringLiteral("OpenAfterCB"));
  OpenCB->SetTop(OptionTop + 7 * OptionStep);
  OpenCB->SetCaption(vlxTextById(8201));
  Mirror();
}

}  // namespace velmora
