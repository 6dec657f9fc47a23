// The page settings dialog of the preview: paper size, orientation and
// margins of one prepared page, in the units the designer is set to, and
// whether the change is for the current page only or for all pages (which
// makes the preview prepare the report again).
#pragma once

#include <memory>

#include "core/vlxPrinter.h"
#include "platform/base/TypInfo.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class TBitmap;
class TButton;
class TComboBox;
class TEdit;
class TGroupBox;
class TImage;
class TLabel;
class TRadioButton;
class TvlxReport;
class TvlxReportPage;

// The designer's measuring units (its settings keep the ordinal).
VELMORA_ENUM(TvlxDesignerUnits, duCM, duInches, duPixels, duChars)

class TvlxPageSettingsForm : public TForm {
  VELMORA_CLASS(TvlxPageSettingsForm, TForm)

 public:
  explicit TvlxPageSettingsForm(TComponent* AOwner);
  ~TvlxPageSettingsForm() override;

  TGroupBox* SizeL;
  TComboBox* SizeCB;
  TLabel* WidthL;
  TEdit* WidthE;
  TLabel* HeightL;
  TEdit* HeightE;
  TLabel* UnitL1;
  TLabel* UnitL2;
  TGroupBox* OrientationL;
  TRadioButton* PortraitRB;
  TRadioButton* LandscapeRB;
  TImage* PortraitImg;
  TImage* LandscapeImg;
  TGroupBox* MarginsL;
  TLabel* LeftL;
  TLabel* TopL;
  TLabel* RightL;
  TLabel* BottomL;
  TEdit* MarginLeftE;
  TEdit* MarginTopE;
  TEdit* MarginRightE;
  TEdit* MarginBottomE;
  TLabel* UnitL3;
  TLabel* UnitL4;
  TLabel* UnitL5;
  TLabel* UnitL6;
  TGroupBox* OtherL;
  TRadioButton* ApplyToCurRB;
  TRadioButton* ApplyToAllRB;
  TButton* OKB;
  TButton* CancelB;

  // The page edited and its report (set by the caller).
  TvlxReportPage* Page() const { return FPage; }
  void SetPage(TvlxReportPage* Value) { FPage = Value; }
  TvlxReport* Report() const { return FReport; }
  void SetReport(TvlxReport* Value) { FReport = Value; }
  TvlxDesignerUnits Units() const { return FUnits; }
  // True when the change applies to all pages.
  bool NeedRebuild() const;

  // Handlers (also what a test or a host drives).
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void OrientationClick(TObject* Sender);
  void SizeCBClick(TObject* Sender);
  void SizeEChange(TObject* Sender);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);

  // Millimetres as shown in the designer's units, and back.
  QString ToUnits(Extended Millimetres) const;
  Extended FromUnits(const QString& Text) const;

 private:
  TPrinterOrientation ChosenOrientation() const;
  // The paper code of the size list's choice (the first entry's when none).
  int ChosenPaper() const;
  void UpdateOrientationPictures();

  TvlxReportPage* FPage = nullptr;
  TvlxReport* FReport = nullptr;
  TvlxDesignerUnits FUnits = duCM;
  bool FUpdating = false;
};

}  // namespace velmora
