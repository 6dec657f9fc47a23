/*
 * Builds the options dialog of the Excel XML export in code: the constructor adds this format's
 * choices to the controls of the matrix export dialog, then a box for splitting rows into
 * worksheets, and moves the buttons below it. Vertical positions are derived from the controls
 * above, so the order of the steps matters. Two handlers serve the row count field.
 */
#include "export/office/vlxExportXMLDialog.h"

#include "export/vlxExportDialogs.h"

namespace velmora {

namespace {

constexpr int XmlOptionTop = 20;
constexpr int XmlOptionStep = 22;

}  // namespace

TvlxXMLExportDialog::TvlxXMLExportDialog(TComponent* AOwner) : TvlxMatrixExportDialog(AOwner, 8100, 8105)
{
  SetName(QStringLiteral("vlxXMLExportDialog"));
  ContinuousCB = AddOption("ContinuousCB", 0, 8950, "");
  PageBreaksCB = AddOption("PageBreaksCB", 1, 6, "Page breaks");
  WCB = AddOption("WCB", 2, 8102, "");
  BackgrCB = AddOption("BackgrCB", 3, 8103, "");
  OpenCB->SetName(QStringLiteral("OpenExcelCB"));
  // The four options take rows 0 to 3, so the inherited box moves to row 4, at 20 + 4 * 22 = 108,
  // and the group grows to five rows, 134 pixels.
  OpenCB->SetTop(XmlOptionTop + 4 * XmlOptionStep);
  OpenCB->SetCaption(vlxTextById(8104));
  const int groupHeight = XmlOptionTop + 5 * XmlOptionStep + 4;
  GroupQuality->SetHeight(groupHeight);

  const int splitTop = GroupQuality->Top() + groupHeight + 4;
  SplitToSheetGB = vlxMakeControl<TGroupBox>(this, this, "SplitToSheetGB", 4, splitTop, 252, 112);
  SplitToSheetGB->SetCaption(vlxTextById(9001));
  NotSplitRB = vlxMakeControl<TRadioButton>(this, SplitToSheetGB, "NotSplitRB", 12, 20, 228, 17);
  NotSplitRB->SetCaption(vlxTextById(9002));
  NotSplitRB->SetChecked(true);
  RPagesRB = vlxMakeControl<TRadioButton>(this, SplitToSheetGB, "RPagesRB", 12, 40, 228, 17);
  RPagesRB->SetCaption(vlxTextById(9003));
  PrintOnPrevRB = vlxMakeControl<TRadioButton>(this, SplitToSheetGB, "PrintOnPrevRB", 12, 60, 228, 17);
  PrintOnPrevRB->SetCaption(vlxTextById(9004));
  RowsCountRB = vlxMakeControl<TRadioButton>(this, SplitToSheetGB, "RowsCountRB", 12, 82, 130, 17);
  RowsCountRB->SetCaption(vlxTextById(9000));
  RowsCountE = vlxMakeControl<TEdit>(this, SplitToSheetGB, "RowsCountE", 150, 80, 90, 21);
  RowsCountE->SetOnChange(TNotifyEvent(this, &TvlxXMLExportDialog::RowsCountEChange));
  RowsCountE->SetOnKeyPress(TKeyPressEvent(this, &TvlxXMLExportDialog::RowsCountEKeyPress));

  const int buttonsTop = splitTop + SplitToSheetGB->Height() + 8;
  OkB->SetTop(buttonsTop);
  CancelB->SetTop(buttonsTop);
  SetClientHeight(buttonsTop + OkB->Height() + 7);
  Mirror();
  vlxMirrorControls({SplitToSheetGB});
}

void TvlxXMLExportDialog::RowsCountEChange(TObject*)
{
  RowsCountRB->SetChecked(true);
}

void TvlxXMLExportDialog::RowsCountEKeyPress(TObject*, QChar& Key)
{
  // Backspace arrives here as a character, so it must be let through or typed digits could not be
  // deleted; a null character cancels the key.
  if (!((Key >= u'0' && Key <= u'9') || Key == QChar(VK_BACK))) Key = QChar();
}

}  // namespace velmora
