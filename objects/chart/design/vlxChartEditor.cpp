#include "objects/chart/design/vlxChartEditor.h"

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDBDataset.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Lists.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

QString KeyText(const char* Key, const char* English)
{
  return vlxResourceText(QString::fromLatin1(Key), QString::fromUtf8(English));
}

QString TextById(int Id, const char* English)
{
  return vlxResourceText(QString::number(Id), QString::fromUtf8(English));
}

// The gallery names of the series kinds with a class, in kind order.
QStringList KindNames()
{
  QStringList names;
  for (TClass c : vlxChartSeriesClasses()) {
    std::unique_ptr<TChartSeries, TObjectFree> sample(static_cast<TChartSeries*>(c->Create(nullptr)));
    names << sample->GalleryName();
  }
  return names;
}

}  // namespace

TvlxChartEditorForm::TvlxChartEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer)
    : TForm(AOwner), FDesigner(Designer), FChart(std::make_unique<TvlxChartView>(nullptr))
{
  SetName(QStringLiteral("vlxChartEditorForm"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(640);
  SetClientHeight(436);
  SetKeyPreview(true);
  SetCaption(TextById(4100, "Chart Editor"));

  SeriesTV = vlxPlaceControl<TTreeView>(this, this, 8, 8, 220, 300);
  SeriesTV->SetOnNodeClick(TTVChangedEvent(this, &TvlxChartEditorForm::TreeClick));
  KindCB = vlxPlaceControl<TComboBox>(this, this, 8, 316, 220, 21);
  KindCB->SetStyle(csDropDownList);
  KindCB->Items()->SetText(KindNames().join(QStringLiteral("\r\n")));
  KindCB->SetItemIndex(csBar);
  AddB = vlxPlaceControl<TButton>(this, this, 8, 344, 107, 25);
  AddB->SetCaption(TextById(4101, "Add Series"));
  AddB->SetOnClick(TNotifyEvent(this, &TvlxChartEditorForm::AddClick));
  DeleteB = vlxPlaceControl<TButton>(this, this, 121, 344, 107, 25);
  DeleteB->SetCaption(TextById(4102, "Delete Series"));
  DeleteB->SetOnClick(TNotifyEvent(this, &TvlxChartEditorForm::DeleteClick));
  UpB = vlxPlaceControl<TButton>(this, this, 8, 374, 107, 25);
  UpB->SetCaption(QStringLiteral("\u25B2"));
  UpB->SetOnClick(TNotifyEvent(this, &TvlxChartEditorForm::UpClick));
  DownB = vlxPlaceControl<TButton>(this, this, 121, 374, 107, 25);
  DownB->SetCaption(QStringLiteral("\u25BC"));
  DownB->SetOnClick(TNotifyEvent(this, &TvlxChartEditorForm::DownClick));

  HintL = vlxPlaceControl<TLabel>(this, this, 240, 12, 390, 16);
  HintL->SetCaption(TextById(4109, "Select the chart series or add a new one."));
  SourcePanel = vlxPlaceControl<TPanel>(this, this, 236, 4, 400, 396);
  NameL = vlxPlaceControl<TLabel>(this, SourcePanel, 8, 8, 60, 16);
  NameL->SetCaption(KeyText("prName", "Name"));
  NameE = vlxPlaceControl<TEdit>(this, SourcePanel, 72, 4, 320, 21);
  NameE->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::NameChange));

  SourceGB = vlxPlaceControl<TGroupBox>(this, SourcePanel, 4, 30, 392, 100);
  SourceGB->SetCaption(TextById(4107, "Data Source"));
  DataSetRB = vlxPlaceControl<TRadioButton>(this, SourceGB, 8, 20, 120, 17);
  DataSetRB->SetCaption(TextById(4106, "DataSet"));
  BandRB = vlxPlaceControl<TRadioButton>(this, SourceGB, 8, 46, 120, 17);
  BandRB->SetCaption(TextById(4104, "Band source"));
  FixedRB = vlxPlaceControl<TRadioButton>(this, SourceGB, 8, 72, 120, 17);
  FixedRB->SetCaption(TextById(4105, "Fixed data"));
  for (TRadioButton* rb : {DataSetRB, BandRB, FixedRB})
    rb->SetOnClick(TNotifyEvent(this, &TvlxChartEditorForm::SourceKindChange));
  DataSetCB = vlxPlaceControl<TComboBox>(this, SourceGB, 136, 18, 248, 21);
  DataSetCB->SetStyle(csDropDownList);
  DataSetCB->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::DataSetChange));
  BandCB = vlxPlaceControl<TComboBox>(this, SourceGB, 136, 44, 248, 21);
  BandCB->SetStyle(csDropDownList);
  BandCB->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::BandChange));

  ValuesGB = vlxPlaceControl<TGroupBox>(this, SourcePanel, 4, 136, 392, 170);
  ValuesGB->SetCaption(TextById(4108, "Values"));
  for (int k = 0; k < 6; ++k) {
    ValueL[k] = vlxPlaceControl<TLabel>(this, ValuesGB, 8, 22 + k * 24, 120, 16);
    ValueCB[k] = vlxPlaceControl<TComboBox>(this, ValuesGB, 136, 18 + k * 24, 248, 21);
    ValueCB[k]->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::SettingChange));
  }

  OptionsGB = vlxPlaceControl<TGroupBox>(this, SourcePanel, 4, 314, 392, 78);
  OptionsGB->SetCaption(TextById(4114, "Other options"));
  TopNL = vlxPlaceControl<TLabel>(this, OptionsGB, 8, 22, 80, 16);
  TopNL->SetCaption(TextById(4115, "TopN values"));
  TopNE = vlxPlaceControl<TEdit>(this, OptionsGB, 92, 18, 40, 21);
  TopNE->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::SettingChange));
  TopNUD = vlxPlaceControl<TUpDown>(this, OptionsGB, 132, 18, 16, 21);
  TopNUD->SetMax(1000);
  TopNUD->SetAssociate(TopNE);
  TopNCaptionL = vlxPlaceControl<TLabel>(this, OptionsGB, 160, 22, 90, 16);
  TopNCaptionL->SetCaption(TextById(4116, "TopN caption"));
  TopNCaptionE = vlxPlaceControl<TEdit>(this, OptionsGB, 256, 18, 128, 21);
  TopNCaptionE->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::SettingChange));
  SortL = vlxPlaceControl<TLabel>(this, OptionsGB, 8, 50, 80, 16);
  SortL->SetCaption(TextById(4117, "Sort order"));
  SortCB = vlxPlaceControl<TComboBox>(this, OptionsGB, 92, 46, 90, 21);
  SortCB->SetStyle(csDropDownList);
  for (const auto& [key, english] :
       {std::pair{"chsoNone", "None"}, {"chsoAscending", "Ascending"}, {"chsoDescending", "Descending"}})
    SortCB->Items()->Add(KeyText(key, english));
  SortCB->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::SettingChange));
  XTypeL = vlxPlaceControl<TLabel>(this, OptionsGB, 190, 50, 60, 16);
  XTypeL->SetCaption(TextById(4126, "X Axis"));
  XTypeCB = vlxPlaceControl<TComboBox>(this, OptionsGB, 256, 46, 128, 21);
  XTypeCB->SetStyle(csDropDownList);
  for (const auto& [key, english] :
       {std::pair{"chxtText", "Text"}, {"chxtNumber", "Numeric"}, {"chxtDate", "Date"}})
    XTypeCB->Items()->Add(KeyText(key, english));
  XTypeCB->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::SettingChange));

  OkB = vlxPlaceControl<TButton>(this, this, 476, 404, 75, 25);
  OkB->SetCaption(TextById(1, "OK"));
  OkB->SetDefault(true);
  OkB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, 557, 404, 75, 25);
  CancelB->SetCaption(TextById(2, "Cancel"));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  SetOnCloseQuery(TCloseQueryEvent(this, &TvlxChartEditorForm::FormCloseQuery));
  SetOnKeyDown(TKeyEvent(this, &TvlxChartEditorForm::FormKeyDown));
  vlxMirrorControls({this, SourcePanel, SourceGB, ValuesGB, OptionsGB});
  SourcePanel->SetVisible(false);
}

TvlxChartEditorForm::~TvlxChartEditorForm() = default;

void TvlxChartEditorForm::Load(TvlxChartView* Source)
{
  FChart->SetName(Source->Name());
  // Items point at the source's datasets and bands, which the copy shares.
  FChart->Assign(Source);
  FReportOf = Source->Report();
  DataSetCB->Items()->Clear();
  if (TvlxReport* report = FReportOf)
    for (int i = 0; i < report->DataSets()->Count(); ++i)
      if (TvlxDataSet* ds = report->DataSets()->GetItem(i)->DataSet())
        DataSetCB->Items()->Add(ds->UserName());
  BandCB->Items()->Clear();
  for (TvlxDataBand* band : DataBands())
    BandCB->Items()->Add(band->Name());
  FSelected = -1;
  FillTree();
  SelectSeries(-1);
}

std::vector<TvlxDataBand*> TvlxChartEditorForm::DataBands() const
{
  std::vector<TvlxDataBand*> bands;
  if (FDesigner && FDesigner->Objects()->Count() > 0) {
    for (int i = 0; i < FDesigner->Objects()->Count(); ++i)
      if (auto* band = dynamic_cast<TvlxDataBand*>(static_cast<TObject*>(FDesigner->Objects()->Items(i))))
        bands.push_back(band);
    return bands;
  }
  if (FReportOf)
    for (TvlxComponent* c : FReportOf->AllObjects())
      if (auto* band = dynamic_cast<TvlxDataBand*>(c)) bands.push_back(band);
  return bands;
}

TvlxDataSet* TvlxChartEditorForm::DataSetByName(const QString& Name) const
{
  if (!FReportOf || Name.isEmpty()) return nullptr;
  TvlxDataSetItem* item = FReportOf->DataSets()->Find(Name);
  return item ? item->DataSet() : nullptr;
}

QString TvlxChartEditorForm::NodeText(int Index) const
{
  TChartSeries* series = FChart->Chart()->Series(Index);
  return series->GalleryName() + QStringLiteral(" - ") + series->Name();
}

void TvlxChartEditorForm::FillTree()
{
  SeriesTV->ClearNodes();
  TTreeNode* root = SeriesTV->AddChild(nullptr, FChart->Chart()->Name());
  for (int i = 0; i < FChart->SeriesCount(); ++i)
    SeriesTV->AddChild(root, NodeText(i));
  root->SetExpanded(true);
  SeriesTV->SetSelected(FSelected < 0 ? root : root->Item(FSelected));
}

void TvlxChartEditorForm::SelectSeries(int Index)
{
  if (FModified) WriteItem();
  FSelected = Index >= 0 && Index < FChart->SeriesCount() ? Index : -1;
  TTreeNode* root = SeriesTV->GetFirstNode();
  if (root) SeriesTV->SetSelected(FSelected < 0 ? root : root->Item(FSelected));
  SourcePanel->SetVisible(FSelected >= 0);
  HintL->SetVisible(FSelected < 0);
  if (FSelected >= 0) ShowItem();
}

void TvlxChartEditorForm::ShowItem()
{
  FLoading = true;
  TvlxSeriesItem& item = *FChart->SeriesData()->Items(FSelected);
  TChartSeries& series = *FChart->Chart()->Series(FSelected);
  NameE->SetText(series.Name());
  DataSetRB->SetChecked(item.DataType() == dtDBData);
  BandRB->SetChecked(item.DataType() == dtBandData);
  FixedRB->SetChecked(item.DataType() == dtFixedData);
  DataSetCB->SetItemIndex(DataSetCB->Items()->IndexOf(item.DataSetName()));
  BandCB->SetItemIndex(item.DataBand() ? BandCB->Items()->IndexOf(item.DataBand()->Name()) : -1);
  FillFields(item.DataType() == dtBandData && item.DataBand() ? item.DataBand()->DataSet() : item.DataSet());
  // The value boxes the helper names; the options 8 pixels below the last.
  const QStringList names = vlxCreateSeriesHelper(series)->GetParamNames().split(u';');
  for (int k = 0; k < 6; ++k) {
    const bool shown = k < names.size();
    ValueL[k]->SetVisible(shown);
    ValueCB[k]->SetVisible(shown);
    if (shown) ValueL[k]->SetCaption(names[k]);
    ValueCB[k]->SetText(item.Source(k + 1));
  }
  ValuesGB->SetHeight(28 + int(names.size()) * 24);
  OptionsGB->SetTop(ValuesGB->Top() + ValuesGB->Height() + 8);
  TopNE->SetText(QString::number(item.TopN()));
  TopNCaptionE->SetText(item.TopNCaption());
  SortCB->SetItemIndex(item.SortOrder());
  XTypeCB->SetItemIndex(item.XType());
  FLoading = false;
  FModified = false;
}

void TvlxChartEditorForm::FillFields(TvlxDataSet* DataSet)
{
  QStringList fields;
  if (DataSet) {
    TStringList list;
    DataSet->GetFieldList(list);
    for (int i = 0; i < list.Count(); ++i)
      fields << DataSet->UserName() + QStringLiteral(".\"") + list.Strings(i) + u'"';
  }
  for (TComboBox* box : ValueCB) {
    const QString text = box->Text();
    box->Items()->SetText(fields.join(QStringLiteral("\r\n")));
    box->SetText(text);
  }
}

void TvlxChartEditorForm::WriteItem()
{
  if (FSelected < 0) return;
  TvlxSeriesItem& item = *FChart->SeriesData()->Items(FSelected);
  const int topN = StrToInt(TopNE->Text().trimmed());
  item.SetDataType(DataSetRB->Checked() ? dtDBData : BandRB->Checked() ? dtBandData : dtFixedData);
  TvlxDataBand* band = nullptr;
  for (TvlxDataBand* b : DataBands())
    if (b->Name() == BandCB->Text()) band = b;
  item.SetDataBand(band);
  item.SetDataSet(DataSetByName(DataSetCB->Text()));
  for (int k = 0; k < 6; ++k)
    item.SetSource(k + 1, ValueCB[k]->Visible() ? ValueCB[k]->Text() : QString());
  item.SetSortOrder(TvlxSeriesSortOrder(std::max(0, SortCB->ItemIndex())));
  item.SetTopN(topN);
  item.SetTopNCaption(TopNCaptionE->Text());
  item.SetXType(TvlxSeriesXType(std::max(0, XTypeCB->ItemIndex())));
  FModified = false;
}

void TvlxChartEditorForm::AddSeries(TvlxChartSeries Kind)
{
  if (FModified) WriteItem();
  FChart->AddSeries(Kind);
  FSelected = FChart->SeriesCount() - 1;
  FillTree();
  SelectSeries(FSelected);
}

void TvlxChartEditorForm::DeleteSeries()
{
  if (FSelected < 0) return;
  FModified = false;
  FChart->Chart()->Series(FSelected)->Free();
  FChart->SeriesData()->Delete(FSelected);
  FSelected = std::min(FSelected, FChart->SeriesCount() - 1);
  FillTree();
  SelectSeries(FSelected);
}

void TvlxChartEditorForm::MoveSeries(int Delta)
{
  if (FSelected < 0) return;
  const int to = FSelected + Delta;
  if (to < 0 || to >= FChart->SeriesCount()) return;
  if (FModified) WriteItem();
  FChart->Chart()->MoveSeries(FChart->Chart()->Series(FSelected), to);
  FChart->SeriesData()->Items(FSelected)->SetIndex(to);
  FSelected = to;
  FillTree();
  SelectSeries(to);
}

void TvlxChartEditorForm::RenameSeries(const QString& Name)
{
  if (FSelected < 0 || Name.trimmed().isEmpty()) return;
  FChart->Chart()->Series(FSelected)->SetName(Name.trimmed());
  if (TTreeNode* root = SeriesTV->GetFirstNode()) root->Item(FSelected)->SetText(NodeText(FSelected));
}

void TvlxChartEditorForm::SourceKindChange(TObject*)
{
  if (FLoading) return;
  DataSetCB->SetItemIndex(-1);
  BandCB->SetItemIndex(-1);
  FillFields(nullptr);
  FModified = true;
}

void TvlxChartEditorForm::DataSetChange(TObject*)
{
  if (FLoading) return;
  FillFields(DataSetByName(DataSetCB->Text()));
  FModified = true;
}

void TvlxChartEditorForm::BandChange(TObject*)
{
  if (FLoading) return;
  for (TvlxDataBand* band : DataBands())
    if (band->Name() == BandCB->Text()) FillFields(band->DataSet());
  FModified = true;
}

void TvlxChartEditorForm::SettingChange(TObject*)
{
  if (!FLoading) FModified = true;
}

void TvlxChartEditorForm::NameChange(TObject*)
{
  if (!FLoading) RenameSeries(NameE->Text());
}

void TvlxChartEditorForm::FormCloseQuery(TObject*, bool& CanClose)
{
  if (ModalResult() != mrOk || !FModified) return;
  try {
    WriteItem();
  } catch (const EConvertError& e) {
    vlxShowErrorBox(e.Message());
    CanClose = false;
  }
}

void TvlxChartEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

void TvlxChartEditorForm::TreeClick(TObject*, TTreeNode* Node)
{
  TTreeNode* root = SeriesTV->GetFirstNode();
  int index = -1;
  for (int i = 0; root && i < root->Count(); ++i)
    if (root->Item(i) == Node) index = i;
  if (index != FSelected) SelectSeries(index);
}

void TvlxChartEditorForm::AddClick(TObject*)
{
  AddSeries(TvlxChartSeries(std::max(0, KindCB->ItemIndex())));
}

void TvlxChartEditorForm::DeleteClick(TObject*)
{
  DeleteSeries();
}

void TvlxChartEditorForm::UpClick(TObject*)
{
  MoveSeries(-1);
}

void TvlxChartEditorForm::DownClick(TObject*)
{
  MoveSeries(1);
}

bool vlxEditChart(TvlxChartView* View, TvlxCustomDesigner* Designer)
{
  std::unique_ptr<TvlxChartEditorForm, TObjectFree> form(new TvlxChartEditorForm(Designer, Designer));
  form->Load(View);
  if (form->ShowModal() != mrOk) return false;
  View->Assign(form->Chart());
  return true;
}

bool TvlxChartEditor::Edit()
{
  auto* view = dynamic_cast<TvlxChartView*>(Component());
  return view && vlxEditChart(view, Designer());
}

void TvlxChartEditor::GetMenuItems()
{
  if (auto* view = dynamic_cast<TvlxChartView*>(Component())) {
    AddMenuItem(vlxGlobalResources().Get(QStringLiteral("ch3D")), 1, view->Chart()->View3D());
    AddMenuItem(vlxGlobalResources().Get(QStringLiteral("chAxis")), 2, view->Chart()->AxisVisible());
  }
  TvlxViewEditor::GetMenuItems();
}

bool TvlxChartEditor::Execute(int Tag, bool Checked)
{
  bool result = TvlxViewEditor::Execute(Tag, Checked);
  if (Tag != 1 && Tag != 2) return result;
  for (TvlxComponent* c : vlxEditorSelection(this)) {
    auto* view = dynamic_cast<TvlxChartView*>(c);
    if (!view || view->Restrictions().Contains(rfDontModify)) continue;
    if (Tag == 1)
      view->Chart()->SetView3D(Checked);
    else
      view->Chart()->SetAxisVisible(Checked);
    result = true;
  }
  return result;
}

void vlxChartEditorStartup()
{
  TvlxComponentEditorCollection* editors = vlxComponentEditorRegistry();
  for (int i = 0; i < editors->Count(); ++i)
    if (editors->GetItem(i)->ComponentEditor == TvlxChartEditor::StaticClass()) return;
  editors->Register(TvlxChartView::StaticClass(), TvlxChartEditor::StaticClass());
}

}  // namespace velmora
