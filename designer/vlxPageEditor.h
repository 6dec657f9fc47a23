// The page settings dialog of the designer: paper size and orientation,
// margins, paper trays, columns and the other options of a report page,
// with the papers and bins the current printer offers. Lengths are shown
// in the designer's units.
#pragma once

#include "engine/vlxPageSettings.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class TCheckBox;
class TComboBox;
class TEdit;
class TLabel;
class TMemo;
class TPageControl;
class TPaintBox;
class TRadioButton;
class TUpDown;
class TvlxCustomDesigner;
class TvlxCustomPrinter;
class TvlxReportPage;

// Runs the page dialog modally on Page; true when OK changed it (the
// designer's page-options dialog, edPageOptions).
bool vlxEditPageSettings(TvlxCustomDesigner* Designer, TvlxReportPage* Page);

// The picture of a portrait or landscape sheet over the whole box (the
// orientation choices of the page dialog and the report wizard).
void vlxPaintSheetImage(TPaintBox* Box);

class TvlxPageEditorForm : public TForm {
  VELMORA_CLASS(TvlxPageEditorForm, TForm)

 public:
  // F1 opens the help topic of the dialog.
  void KeyDown(quint16& Key, TShiftState Shift) override;
  // Edits Page (the designer's current page when nullptr) in the units of
  // the designer's host.
  TvlxPageEditorForm(TvlxCustomDesigner* ADesigner, TvlxReportPage* APage = nullptr);

  TPageControl* Pages;
  TComboBox* SizeCB;
  TEdit* WidthE;
  TEdit* HeightE;
  TRadioButton* PortraitRB;
  TRadioButton* LandscapeRB;
  TPaintBox* PortraitImg;
  TPaintBox* LandscapeImg;
  TEdit* MarginLeftE;
  TEdit* MarginTopE;
  TEdit* MarginRightE;
  TEdit* MarginBottomE;
  TComboBox* Tray1CB;
  TComboBox* Tray2CB;
  TEdit* ColumnsNumberE;
  TUpDown* UpDown1;
  TEdit* ColumnWidthE;
  TMemo* ColumnPositionsM;
  TCheckBox* PrintOnPrevCB;
  TCheckBox* MirrorMarginsCB;
  TCheckBox* LargeHeightCB;
  TCheckBox* EndlessWidthCB;
  TCheckBox* EndlessHeightCB;
  TComboBox* DuplexCB;
  TButton* OkB;
  TButton* CancelB;

 protected:
  void DoShow() override;

 private:
  struct TValues;
  TvlxCustomPrinter* Printer() const;
  QString ToText(Extended mm, bool X) const;
  Extended ToMm(TEdit* Edit, bool X) const;
  // Everything typed, read at once; raises EConvertError for a bad number.
  TValues ReadValues() const;
  void Apply(TvlxReportPage* Page, const TValues& Values) const;
  void UpdateOrientationImages();
  void SizeChange(TObject* Sender);
  void DimensionChange(TObject* Sender);
  void ColumnsChange(TObject* Sender);
  void OkBClick(TObject* Sender);
  void OrientationPaint(TObject* Sender);

  TvlxCustomDesigner* FDesigner;
  TvlxReportPage* FPage;
  TvlxDesignerUnits FUnits;
  bool FUpdating = false;
};

}  // namespace velmora
