#include "export/office/vlxExportODFDialog.h"

#include "export/vlxExportDialogs.h"

namespace velmora {

namespace {

constexpr int OptionTop = 20;
constexpr int OptionStep = 22;

}  // namespace

// The caption and the save dialog's filter are the filter's (spreadsheet
// or text); the keys given here stand until it sets them.
TvlxODFExportDialog::TvlxODFExportDialog(TComponent* AOwner) : TvlxMatrixExportDialog(AOwner, 8100, 8105)
{
  SetName(QStringLiteral("vlxODFExportDialog"));
  ContinuousCB = AddOption("ContinuousCB", 0, 8950, "");
  PageBreaksCB = AddOption("PageBreaksCB", 1, 6, "Page breaks");
  WCB = AddOption("WCB", 2, 8102, "");
  BackgrCB = AddOption("BackgrCB", 3, 8103, "");
  OpenCB->SetTop(OptionTop + 4 * OptionStep);
  const int groupHeight = OptionTop + 5 * OptionStep + 4;
  GroupQuality->SetHeight(groupHeight);
  const int buttonsTop = GroupQuality->Top() + groupHeight + 8;
  OkB->SetTop(buttonsTop);
  CancelB->SetTop(buttonsTop);
  SetClientHeight(buttonsTop + OkB->Height() + 7);
  Mirror();
}

}  // namespace velmora
