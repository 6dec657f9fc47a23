// The designer's report wizards: the standard and the dot-matrix report
// wizard (both drive the five-step dialog TvlxStdWizardForm and build a
// banded report over one database dataset), and the two wizards that start
// an empty standard or dot-matrix report.
//
// The report is built by vlxBuildWizardReport from the choices the dialog
// gathered, so the build can be run and checked without the dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "core/vlxContracts.h"
#include "platform/widgets/Forms.h"

namespace velmora {

class TButton;
class TCheckBox;
class TComboBox;
class TLabel;
class TListBox;
class TPageControl;
class TPaintBox;
class TRadioButton;
class TTabSheet;
class TvlxCustomDBDataSet;
class TvlxReport;
class TvlxReportSnapshot;
class TvlxStyleSheet;
class TvlxStyles;

// What the wizard dialog gathered.
struct TvlxWizardChoice {
  TvlxCustomDBDataSet* DataSet = nullptr;
  // The chosen fields in order, and those of them that group the records.
  QStringList Fields;
  QStringList Groups;
  bool Landscape = false;
  bool Tabular = true;
  bool FitWidth = true;
  bool DotMatrix = false;
  // The style set the memos take (none in dot-matrix mode).
  TvlxStyles* Style = nullptr;
};

// Clears the report and gives it a data page "Data" and a report page (a
// dot-matrix page) "Page1" with its defaults.
void vlxWizardNewReport(TvlxReport* Report, bool DotMatrix);
// Builds the report's bands and memos on its page at index 1 (the one
// vlxWizardNewReport made) from the choice.
void vlxBuildWizardReport(TvlxReport* Report, const TvlxWizardChoice& Choice);
// The wizard's style sheet: "wizstyle.xml" in the host program's folder
// when it exists, otherwise the built-in sheet of four sets.
void vlxLoadWizardStyleSheet(TvlxStyleSheet& Sheet);
void vlxBuiltInWizardStyleSheet(TvlxStyleSheet& Sheet);

class TvlxStdWizardForm : public TForm {
  VELMORA_CLASS(TvlxStdWizardForm, TForm)

 public:
  // F1 opens the help topic of the dialog.
  void KeyDown(quint16& Key, TShiftState Shift) override;
  TvlxStdWizardForm(TComponent* AOwner, TvlxCustomDesigner* ADesigner, TvlxReport* AReport, bool ADotMatrix);
  ~TvlxStdWizardForm() override;

  // The choice the controls hold now.
  TvlxWizardChoice Choice() const;
  TvlxStyleSheet* StyleSheet() const { return FStyleSheet.get(); }
  TvlxReport* LayoutReport() const { return FLayoutReport.get(); }
  TvlxReport* StyleReport() const { return FStyleReport.get(); }

  TPageControl* Pages;
  TTabSheet* DataTab;
  TTabSheet* FieldsTab;
  TTabSheet* GroupsTab;
  TTabSheet* LayoutTab;
  TTabSheet* StyleTab;
  TLabel* StepL;
  TComboBox* DatasetsCB;
  TButton* NewTableB;
  TButton* NewQueryB;
  TListBox* FieldsLB;
  TListBox* SelectedFieldsLB;
  TButton* AddFieldB;
  TButton* AddAllFieldsB;
  TButton* RemoveFieldB;
  TButton* RemoveAllFieldsB;
  TButton* FieldUpB;
  TButton* FieldDownB;
  TListBox* AvailableFieldsLB;
  TListBox* GroupsLB;
  TButton* AddGroupB;
  TButton* RemoveGroupB;
  TButton* GroupUpB;
  TButton* GroupDownB;
  TRadioButton* PortraitRB;
  TRadioButton* LandscapeRB;
  TPaintBox* PortraitImg;
  TPaintBox* LandscapeImg;
  TRadioButton* TabularRB;
  TRadioButton* ColumnarRB;
  TCheckBox* FitWidthCB;
  TPaintBox* LayoutPB;
  TListBox* StyleLB;
  TPaintBox* StylePB;
  TButton* BackB;
  TButton* NextB;
  TButton* FinishB;
  TButton* CancelB;

 protected:
  void DoShow() override;
  void DoHide() override;

 private:
  // The designer shows the report as the wizard has made it.
  void ShowReport();
  TTabSheet* AddTab(int TextId);
  TButton* AddButton(TWinControl* Parent, int Left, int Top, int Width, int TextId,
                     void (TvlxStdWizardForm::*Click)(TObject*));
  void UpdateButtons();
  void FillDatasets();
  void ListFields();
  void ChosenFieldsChanged();
  void MoveSelected(TListBox* From, TListBox* To);
  void Exchange(TListBox* List, int Delta);
  void RunDatabaseWizard(const char* ClassName);
  void BuildLayoutSample();
  void BuildStyleSample();
  void PaintSample(TPaintBox* Box, TvlxReport* Sample);

  void PagesChange(TObject* Sender);
  void BackBClick(TObject* Sender);
  void NextBClick(TObject* Sender);
  void FinishBClick(TObject* Sender);
  void DatasetsCBClick(TObject* Sender);
  void NewTableBClick(TObject* Sender);
  void NewQueryBClick(TObject* Sender);
  void AddFieldBClick(TObject* Sender);
  void AddAllFieldsBClick(TObject* Sender);
  void RemoveFieldBClick(TObject* Sender);
  void RemoveAllFieldsBClick(TObject* Sender);
  void FieldUpBClick(TObject* Sender);
  void FieldDownBClick(TObject* Sender);
  void AddGroupBClick(TObject* Sender);
  void RemoveGroupBClick(TObject* Sender);
  void GroupUpBClick(TObject* Sender);
  void GroupDownBClick(TObject* Sender);
  void OrientationClick(TObject* Sender);
  void LayoutClick(TObject* Sender);
  void StyleLBClick(TObject* Sender);
  void LayoutPBPaint(TObject* Sender);
  void StylePBPaint(TObject* Sender);
  void OrientationPaint(TObject* Sender);

  TvlxCustomDesigner* FDesigner;
  TvlxReport* FReport;
  bool FDotMatrix;
  // The report as it was when the wizard opened, until Finish.
  std::unique_ptr<TvlxReportSnapshot> FBefore;
  std::unique_ptr<TvlxReport, TObjectFree> FStyleReport;
  std::unique_ptr<TvlxReport, TObjectFree> FLayoutReport;
  std::unique_ptr<TvlxStyleSheet> FStyleSheet;
};

class TvlxStdWizard : public TvlxCustomWizard {
  VELMORA_CLASS(TvlxStdWizard, TvlxCustomWizard)

 public:
  explicit TvlxStdWizard(TComponent* AOwner) : TvlxCustomWizard(AOwner) {}
  QString GetDescription() override;
  bool Execute() override;

 protected:
  virtual bool DotMatrix() const { return false; }
};

class TvlxDotMatrixWizard : public TvlxStdWizard {
  VELMORA_CLASS(TvlxDotMatrixWizard, TvlxStdWizard)

 public:
  explicit TvlxDotMatrixWizard(TComponent* AOwner) : TvlxStdWizard(AOwner) {}
  QString GetDescription() override;

 protected:
  bool DotMatrix() const override { return true; }
};

class TvlxStdEmptyWizard : public TvlxCustomWizard {
  VELMORA_CLASS(TvlxStdEmptyWizard, TvlxCustomWizard)

 public:
  explicit TvlxStdEmptyWizard(TComponent* AOwner) : TvlxCustomWizard(AOwner) {}
  QString GetDescription() override;
  bool Execute() override;

 protected:
  virtual bool DotMatrix() const { return false; }
};

class TvlxDMPEmptyWizard : public TvlxStdEmptyWizard {
  VELMORA_CLASS(TvlxDMPEmptyWizard, TvlxStdEmptyWizard)

 public:
  explicit TvlxDMPEmptyWizard(TComponent* AOwner) : TvlxStdEmptyWizard(AOwner) {}
  QString GetDescription() override;

 protected:
  bool DotMatrix() const override { return true; }
};

// Registers the four wizards (standard, standard empty, dot-matrix,
// dot-matrix empty) with the wizard registry; the shutdown removes them.
void vlxStdWizardStartup();
void vlxStdWizardShutdown();

}  // namespace velmora
