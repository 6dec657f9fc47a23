/*
 * Stretches the inherited dialog's settings group to hold the RTF options, gives each option a row
 * and moves the buttons below, while TvlxRTFExport::ShowModal loads the values and reads them
 * back.
 */
#include "export/rtf/vlxExportRTFDialog.h"

#include "core/vlxResources.h"
#include "export/vlxExportDialogs.h"

namespace velmora {

namespace {

constexpr int OptionTop = 20;
constexpr int OptionStep = 22;
// Rows run from 0, the combo box, to 5, OpenCB. Another row needs a higher count, or the group
// stays too short for it.
constexpr int Options = 6;

}  // namespace

TvlxRTFExportDialog::TvlxRTFExportDialog(TComponent* AOwner) : TvlxMatrixExportDialog(AOwner, 8500, 8504)
{
  SetName(QStringLiteral("vlxRTFExportDialog"));
  // Gives 20 + 6 * 22 + 8 = 160.
  const int groupHeight = OptionTop + Options * OptionStep + 8;
  GroupQuality->SetHeight(groupHeight);
  GroupQuality->SetCaption(vlxDialogText(8, "Export settings"));
  const int buttonsTop = GroupQuality->Top() + groupHeight + 8;
  OkB->SetTop(buttonsTop);
  CancelB->SetTop(buttonsTop);
  SetClientHeight(buttonsTop + OkB->Height() + 7);

  HeadFootL = vlxMakeControl<TLabel>(this, GroupQuality, "HeadFootL", 12, OptionTop + 3, 120, 13);
  HeadFootL->SetCaption(vlxDialogText(8951, "Page Header/Footer"));
  PColontitulCB = vlxMakeControl<TComboBox>(this, GroupQuality, "PColontitulCB", 136, OptionTop, 104, 21);
  PColontitulCB->SetStyle(csDropDownList);
  // ShowModal casts the selected index to TvlxHeaderFooterMode, so the items must stay in the
  // enum's order.
  PColontitulCB->Items()->Add(vlxDialogText(8952, "Text"));
  PColontitulCB->Items()->Add(vlxDialogText(8953, "Headers/Footers"));
  PColontitulCB->Items()->Add(vlxDialogText(8954, "None"));
  PColontitulCB->SetItemIndex(0);
  ContinuousCB = AddOption("ContinuousCB", 1, 8950, "");
  PicturesCB = AddOption("PicturesCB", 2, 0, "");
  PicturesCB->SetCaption(vlxDialogText(8501, "Pictures"));
  PageBreaksCB = AddOption("PageBreaksCB", 3, 6, "Page breaks");
  WCB = AddOption("WCB", 4, 8502, "");
  OpenCB->SetTop(OptionTop + 5 * OptionStep);
  OpenCB->SetCaption(vlxDialogText(8503, "Open after export"));
  Mirror();
}

}  // namespace velmora
