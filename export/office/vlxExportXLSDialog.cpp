/*
 * Lays out the option boxes of the spreadsheet export dialog inside the group it gets from the
 * matrix dialog, then resizes that group and moves the buttons below it. The boxes are only
 * created here; their values are filled in and read elsewhere.
 */
#include "export/office/vlxExportXLSDialog.h"

#include "export/vlxExportDialogs.h"

namespace velmora {

namespace {

constexpr int XlsOptionTop = 20;
constexpr int XlsOptionStep = 22;

}  // namespace

TvlxXLSExportDialog::TvlxXLSExportDialog(TComponent* AOwner) : TvlxMatrixExportDialog(AOwner, 8000, 8009)
{
  SetName(QStringLiteral("vlxXLSExportDialog"));
  ContinuousCB = AddOption("ContinuousCB", 0, 8950, "");
  PicturesCB = AddOption("PicturesCB", 1, 8002, "");
  MergeCB = AddOption("MergeCB", 2, 8003, "");
  PageBreaksCB = AddOption("PageBreaksCB", 3, 6, "Page breaks");
  FastExpCB = AddOption("FastExpCB", 4, 8004, "");
  WCB = AddOption("WCB", 5, 8005, "");
  AsTextCB = AddOption("AsTextCB", 6, 8006, "");
  BackgrCB = AddOption("BackgrCB", 7, 8007, "");
  GridLinesCB = AddOption("GridLinesCB", 8, 9155, "");
  OpenCB->SetName(QStringLiteral("OpenExcelCB"));
  // This box takes the row after options 0 to 8, so its top is 20 + 9 * 22 = 218. A further option
  // has to raise this 9 and the 10 in the group height together.
  OpenCB->SetTop(XlsOptionTop + 9 * XlsOptionStep);
  OpenCB->SetCaption(vlxTextById(8008));
  const int groupHeight = XlsOptionTop + 10 * XlsOptionStep + 4;
  GroupQuality->SetHeight(groupHeight);
  const int buttonsTop = GroupQuality->Top() + groupHeight + 8;
  OkB->SetTop(buttonsTop);
  CancelB->SetTop(buttonsTop);
  SetClientHeight(buttonsTop + OkB->Height() + 7);
  Mirror();
}

}  // namespace velmora
