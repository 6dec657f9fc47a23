// The designer's dialog for a chart object. It works on a copy of the
// object: a tree of the chart and its series (gallery name, " - ", series
// name; a series is renamed in place in the tree), buttons that add a
// series of a kind chosen in the series gallery, delete the selected one
// and move it up or down (series and item together), an object inspector
// of the chart or the selected series under the tree, and, while a series
// is selected, where its points come from (dataset, data band or fixed
// data), its value boxes named after the series helper's slots, and the top
// N, its caption, the sort order and the x type. The settings of a series
// are written to its item when another node is chosen and on OK.
#pragma once

#include <memory>

#include "designer/vlxDesignerCompEditors.h"
#include "objects/chart/vlxChart.h"
#include "platform/base/Lists.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"
#include "platform/widgets/StdCtrls.h"

namespace velmora {

class TvlxCustomDesigner;
class TvlxObjectInspector;
class TvlxReport;

class TvlxChartEditorForm : public TForm {
  VELMORA_CLASS(TvlxChartEditorForm, TForm)

 public:
  TvlxChartEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer);
  ~TvlxChartEditorForm() override;

  // The form's own chart object; the dialog edits it.
  TvlxChartView* Chart() const { return FChart.get(); }
  // Copies the object into the form's chart and shows its series.
  void Load(TvlxChartView* Source);

  // ---- the tree: -1 is the chart itself
  int SelectedSeries() const { return FSelected; }
  void SelectSeries(int Index);
  // A series of the kind with its item; selected.
  void AddSeries(TvlxChartSeries Kind);
  // The kind the gallery offers first: the one chosen last.
  TvlxChartSeries GalleryKind() const { return FGalleryKind; }
  void DeleteSeries();
  // Moves the selected series and its item by Delta places.
  void MoveSeries(int Delta);
  // Renames the selected series (the node shows gallery name, " - ", name);
  // a name that is no valid component name or is taken is refused with a
  // message and the series keeps its name. False when refused.
  bool RenameSeries(const QString& Name);
  // Opens the in-place edit box on the selected series' node, holding the
  // bare series name; confirming it renames the series.
  void EditSeriesName();
  // The text of the tree node of series Index.
  QString NodeText(int Index) const;

  // The inspector under the tree (it shows the chart while the root is
  // selected, else the selected series).
  TvlxObjectInspector* Inspector() const { return FInspector; }

  // ---- the source of the selected series
  // Clears both selections and the value boxes' field lists.
  void SourceKindChange(TObject* Sender);
  // The fields of the chosen dataset (of the chosen band's dataset) as
  // Alias."Field" in every value box's list.
  void DataSetChange(TObject* Sender);
  void BandChange(TObject* Sender);
  void SettingChange(TObject* Sender);
  // The settings into the selected series' item; raises EConvertError for
  // a TopN that is no integer.
  void WriteItem();

  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // The dialog keeps its height and can only be widened.
  void FormCanResize(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);
  void FormKeyDown(TObject* Sender, quint16& Key, TShiftState Shift);
  void TreeClick(TObject* Sender, TTreeNode* Node);
  void AddClick(TObject* Sender);
  void DeleteClick(TObject* Sender);
  void UpClick(TObject* Sender);
  void DownClick(TObject* Sender);
  // The inspector changed a value: the node texts follow the names.
  void InspectorModify(TObject* Sender);
  // The inspector's objects list chose another object: its node is selected.
  void InspectorSelect(TObject* Sender);

  TTreeView* SeriesTV;
  TButton *AddB, *DeleteB, *UpB, *DownB;
  TPanel* InspectorPanel;
  TLabel* HintL;
  TPanel* SourcePanel;
  TGroupBox* SourceGB;
  TRadioButton *DataSetRB, *BandRB, *FixedRB;
  TComboBox *DataSetCB, *BandCB;
  TGroupBox* ValuesGB;
  TLabel* ValueL[6];
  TComboBox* ValueCB[6];
  TGroupBox* OptionsGB;
  TLabel *TopNL, *TopNCaptionL, *SortL, *XTypeL;
  TEdit *TopNE, *TopNCaptionE;
  TUpDown* TopNUD;
  TComboBox *SortCB, *XTypeCB;
  TButton *OkB, *CancelB;

 private:
  void FillTree();
  void ShowItem();
  // The chart and its series into the inspector, the selected one chosen.
  void ShowInInspector();
  void FillFields(TvlxDataSet* DataSet);
  // The data bands among the designer's objects (the report's without one).
  std::vector<TvlxDataBand*> DataBands() const;
  TvlxDataSet* DataSetByName(const QString& Name) const;

  TvlxCustomDesigner* FDesigner;
  TvlxReport* FReportOf = nullptr;
  std::unique_ptr<TvlxChartView> FChart;
  // The inspector's designer (the inspector belongs to one) has the form's
  // objects as its lists, so the designer's own selection is left alone.
  TvlxCustomDesigner* FInspectorDesigner = nullptr;
  TvlxObjectInspector* FInspector = nullptr;
  TvlxChartSeries FGalleryKind = csBar;
  int FMinWidth = 0;
  int FSelected = -1;
  bool FModified = false;
  bool FLoading = false;
};

// The component editor's Edit: the dialog on a copy of View; on OK the
// copy goes back into View. True when OK was chosen.
bool vlxEditChart(TvlxChartView* View, TvlxCustomDesigner* Designer);

// The chart's component editor: the dialog on a double click, and the menu
// items 3D View (tag 1) and Show Axis (tag 2) before the view items.
class TvlxChartEditor : public TvlxViewEditor {
  VELMORA_CLASS(TvlxChartEditor, TvlxViewEditor)

 public:
  bool Edit() override;
  bool HasEditor() override { return true; }
  void GetMenuItems() override;
  bool Execute(int Tag, bool Checked) override;
};

// Registers the component editor for chart objects (once per registry).
void vlxChartEditorStartup();

}  // namespace velmora
