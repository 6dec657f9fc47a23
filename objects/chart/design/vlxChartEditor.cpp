/*
 * Lets the user edit a chart's series in a dialog, working on a private copy of the chart that
 * goes back to the report object only after OK. The tree, the settings panel and the inspector all
 * follow FSelected, where -1 means the chart itself, and SelectSeries keeps them in step. Changes
 * in the panel only set FModified; WriteItem stores them in the series item and must run before
 * FSelected moves on. Chart series and SeriesData items are parallel lists, matched by index. The
 * component editor at the end opens the dialog and adds two switches to the object's menu.
 */
#include "objects/chart/design/vlxChartEditor.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QWheelEvent>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDBDataset.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxObjInsp.h"
#include "engine/vlxDialogLayout.h"
#include "objects/chart/design/vlxChartGallery.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Lists.h"
#include "platform/base/SysUtils.h"

namespace velmora {

namespace {

QString KeyText(const char* Key, const char* English)
{
  return vlxResourceText(QString::fromLatin1(Key), QString::fromUtf8(English));
}

// The number itself is the resource key, as decimal text: 4100 is looked up as "4100".
QString TextById(int Id, const char* English)
{
  return vlxResourceText(QString::number(Id), QString::fromUtf8(English));
}

// The in-place edit box of a series node: it holds the series' bare name,
// and what is confirmed renames the series (the node then shows gallery
// name, " - ", name again).
class TSeriesNameDelegate : public QStyledItemDelegate {
 public:
  TSeriesNameDelegate(TvlxChartEditorForm* Form, QObject* Parent) : QStyledItemDelegate(Parent), FForm(Form)
  {
  }

  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override
  {
    auto* edit = qobject_cast<QLineEdit*>(Editor);
    // An index without a parent is the chart's root node, which gets the standard treatment. For a
    // series node the row is the series index, because FillTree adds the nodes in series order.
    if (!edit || !Index.parent().isValid()) return QStyledItemDelegate::setEditorData(Editor, Index);
    edit->setText(FForm->Chart()->Chart()->Series(Index.row())->Name());
  }
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override
  {
    auto* edit = qobject_cast<QLineEdit*>(Editor);
    if (!edit || !Index.parent().isValid()) return QStyledItemDelegate::setModelData(Editor, Model, Index);
    // RenameSeries works on the selected series, so the edited row must be selected first. The
    // model is not written here; RenameSeries sets the node's text itself.
    if (FForm->SelectedSeries() != Index.row()) FForm->SelectSeries(Index.row());
    FForm->RenameSeries(edit->text());
  }

 private:
  TvlxChartEditorForm* FForm;
};

// The mouse wheel turned over the dialog where no control took it scrolls
// the inspector.
class TInspectorWheelRoute : public QObject {
 public:
  // The form's widget is the parent, so the filter is destroyed together with it.
  explicit TInspectorWheelRoute(TvlxChartEditorForm* Form) : QObject(Form->Widget()), FForm(Form) {}

  bool eventFilter(QObject* Watched, QEvent* Event) override
  {
    // Returning false lets an event go on its normal way. That also covers the time before Load,
    // which creates the inspector.
    if (Event->type() != QEvent::Wheel || !FForm->Inspector()) return false;
    QWidget* box = FForm->Inspector()->Box->Widget();
    auto* watched = qobject_cast<QWidget*>(Watched);
    if (!box || (watched && (watched == box || box->isAncestorOf(watched)))) return false;
    QCoreApplication::sendEvent(box, Event);
    return true;
  }

 private:
  TvlxChartEditorForm* FForm;
};

}  // namespace

TvlxChartEditorForm::TvlxChartEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer)
    : TForm(AOwner), FDesigner(Designer), FChart(std::make_unique<TvlxChartView>(nullptr))
{
  SetName(QStringLiteral("vlxChartEditorForm"));
  SetBorderStyle(bsSizeable);
  SetPosition(poScreenCenter);
  SetClientWidth(660);
  SetClientHeight(520);
  // The form sees key strokes before the focused control does, which lets FormKeyDown catch F1
  // anywhere in the dialog.
  SetKeyPreview(true);
  SetCaption(TextById(4100, "Chart Editor"));

  SeriesTV = vlxPlaceControl<TTreeView>(this, this, 8, 8, 240, 150);
  SeriesTV->SetOnNodeClick(TTVChangedEvent(this, &TvlxChartEditorForm::TreeClick));
  // A series name is edited with the platform's edit key or by a click on the node already
  // selected. The root stays read-only, since FillTree sets the editable flag on series nodes
  // only.
  SeriesTV->TreeWidget()->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::SelectedClicked);
  // The tree widget does not take ownership of a delegate set on it; the parent passed here is
  // what frees it.
  SeriesTV->TreeWidget()->setItemDelegate(new TSeriesNameDelegate(this, SeriesTV->TreeWidget()));
  AddB = vlxPlaceControl<TButton>(this, this, 8, 164, 117, 25);
  AddB->SetCaption(TextById(4101, "Add Series"));
  AddB->SetOnClick(TNotifyEvent(this, &TvlxChartEditorForm::AddClick));
  DeleteB = vlxPlaceControl<TButton>(this, this, 131, 164, 117, 25);
  DeleteB->SetCaption(TextById(4102, "Delete Series"));
  DeleteB->SetOnClick(TNotifyEvent(this, &TvlxChartEditorForm::DeleteClick));
  UpB = vlxPlaceControl<TButton>(this, this, 8, 194, 117, 25);
  UpB->SetCaption(QStringLiteral("\u25B2"));
  UpB->SetOnClick(TNotifyEvent(this, &TvlxChartEditorForm::UpClick));
  DownB = vlxPlaceControl<TButton>(this, this, 131, 194, 117, 25);
  DownB->SetCaption(QStringLiteral("\u25BC"));
  DownB->SetOnClick(TNotifyEvent(this, &TvlxChartEditorForm::DownClick));
  InspectorPanel = vlxPlaceControl<TPanel>(this, this, 8, 226, 240, 254);
  InspectorPanel->SetBevelOuter(bvNone);

  // The hint and SourcePanel lie over the same area. SelectSeries shows one and hides the other.
  HintL = vlxPlaceControl<TLabel>(this, this, 260, 12, 390, 16);
  HintL->SetCaption(TextById(4109, "Select the chart series or add a new one."));
  SourcePanel = vlxPlaceControl<TPanel>(this, this, 256, 4, 400, 476);

  SourceGB = vlxPlaceControl<TGroupBox>(this, SourcePanel, 4, 4, 392, 100);
  SourceGB->SetCaption(TextById(4107, "Data Source"));
  DataSetRB = vlxPlaceControl<TRadioButton>(this, SourceGB, 8, 20, 120, 17);
  DataSetRB->SetCaption(TextById(4106, "DataSet"));
  BandRB = vlxPlaceControl<TRadioButton>(this, SourceGB, 8, 46, 120, 17);
  BandRB->SetCaption(TextById(4104, "Band source"));
  FixedRB = vlxPlaceControl<TRadioButton>(this, SourceGB, 8, 72, 120, 17);
  FixedRB->SetCaption(TextById(4105, "Fixed data"));
  // The three buttons share one handler, which does not ask which was clicked; WriteItem reads
  // their state later.
  for (TRadioButton* rb : {DataSetRB, BandRB, FixedRB})
    rb->SetOnClick(TNotifyEvent(this, &TvlxChartEditorForm::SourceKindChange));
  DataSetCB = vlxPlaceControl<TComboBox>(this, SourceGB, 136, 18, 248, 21);
  DataSetCB->SetStyle(csDropDownList);
  DataSetCB->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::DataSetChange));
  BandCB = vlxPlaceControl<TComboBox>(this, SourceGB, 136, 44, 248, 21);
  BandCB->SetStyle(csDropDownList);
  BandCB->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::BandChange));

  ValuesGB = vlxPlaceControl<TGroupBox>(this, SourcePanel, 4, 110, 392, 170);
  ValuesGB->SetCaption(TextById(4108, "Values"));
  // Six boxes are made once, 24 pixels apart, for the kinds of series that need the most values.
  // ShowItem shows as many as the selected series has parameters.
  for (int k = 0; k < 6; ++k) {
    ValueL[k] = vlxPlaceControl<TLabel>(this, ValuesGB, 8, 22 + k * 24, 120, 16);
    ValueCB[k] = vlxPlaceControl<TComboBox>(this, ValuesGB, 136, 18 + k * 24, 248, 21);
    ValueCB[k]->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::SettingChange));
  }

  OptionsGB = vlxPlaceControl<TGroupBox>(this, SourcePanel, 4, 288, 392, 78);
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
  // The entries must stand in the order of TvlxSeriesSortOrder: ShowItem uses the stored value as
  // the list index, and WriteItem casts the index back.
  for (const auto& [key, english] :
       {std::pair{"chsoNone", "None"}, {"chsoAscending", "Ascending"}, {"chsoDescending", "Descending"}})
    SortCB->Items()->Add(KeyText(key, english));
  SortCB->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::SettingChange));
  XTypeL = vlxPlaceControl<TLabel>(this, OptionsGB, 190, 50, 60, 16);
  XTypeL->SetCaption(TextById(4126, "X Axis"));
  XTypeCB = vlxPlaceControl<TComboBox>(this, OptionsGB, 256, 46, 128, 21);
  XTypeCB->SetStyle(csDropDownList);
  // The same rule as for the sort order holds here: the position in the list is the value of
  // TvlxSeriesXType.
  for (const auto& [key, english] :
       {std::pair{"chxtText", "Text"}, {"chxtNumber", "Numeric"}, {"chxtDate", "Date"}})
    XTypeCB->Items()->Add(KeyText(key, english));
  XTypeCB->SetOnChange(TNotifyEvent(this, &TvlxChartEditorForm::SettingChange));

  OkB = vlxPlaceControl<TButton>(this, this, 496, 488, 75, 25);
  OkB->SetCaption(TextById(1, "OK"));
  OkB->SetDefault(true);
  // The modal result is what FormCloseQuery and vlxEditChart test to tell OK from other ways of
  // closing.
  OkB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, 577, 488, 75, 25);
  CancelB->SetCaption(TextById(2, "Cancel"));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  // Widening widens the series settings; OK and Cancel stay at the right.
  for (TControl* c : std::initializer_list<TControl*>{HintL, SourcePanel, SourceGB, ValuesGB, OptionsGB,
                                                      DataSetCB, BandCB, TopNCaptionE, XTypeCB})
    c->SetAnchors({akLeft, akTop, akRight});
  for (TComboBox* box : ValueCB)
    box->SetAnchors({akLeft, akTop, akRight});
  OkB->SetAnchors({akRight, akBottom});
  CancelB->SetAnchors({akRight, akBottom});
  // Taken once the controls are laid out at their designed size; FormCanResize does not let the
  // form become narrower than this.
  FMinWidth = Width();
  Widget()->setMinimumWidth(Widget()->width());
  // Equal minimum and maximum heights fix the height, so only the width can be changed by the
  // user.
  Widget()->setMaximumHeight(Widget()->height());
  Widget()->setMinimumHeight(Widget()->height());
  SetOnCanResize(TCanResizeEvent(this, &TvlxChartEditorForm::FormCanResize));
  Widget()->installEventFilter(new TInspectorWheelRoute(this));
  SetOnCloseQuery(TCloseQueryEvent(this, &TvlxChartEditorForm::FormCloseQuery));
  SetOnKeyDown(TKeyEvent(this, &TvlxChartEditorForm::FormKeyDown));
  vlxMirrorControls({this, SourcePanel, SourceGB, ValuesGB, OptionsGB});
  SourcePanel->SetVisible(false);
}

TvlxChartEditorForm::~TvlxChartEditorForm()
{
  // The inspector's rows refer to the chart copy: it goes first.
  if (FInspectorDesigner) FInspectorDesigner->Free();
}

// Fills the dialog from Source and can be called again, since the lists are cleared and the
// inspector is built anew. FReportOf must be set before the lists are filled, because DataBands
// and DataSetByName read it.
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
  // The inspector works on a small designer of its own, not on the report's, so its selection is
  // separate from the one in the report designer.
  if (FInspectorDesigner) FInspectorDesigner->Free();
  FInspectorDesigner = new TvlxCustomDesigner(this, FReportOf, false);
  FInspector = new TvlxObjectInspector(FInspectorDesigner);
  FInspector->SetEvents(TNotifyEvent(this, &TvlxChartEditorForm::InspectorModify),
                        TNotifyEvent(this, &TvlxChartEditorForm::InspectorSelect));
  FInspector->DockTo(InspectorPanel);
  FInspector->SetVisible(true);
  FInspector->SetSplitterPos(FInspector->PB->Width() / 2);
  // Reset before FillTree, which selects the node that FSelected names; an index left from an
  // earlier chart might have no node here.
  FSelected = -1;
  FillTree();
  SelectSeries(-1);
}

// Looks in the designer's object list first and in the report only when there is no designer or
// its list is empty. A filled list without data bands therefore gives an empty result, with no
// second search.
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

// Returns null for an empty name, an unknown name or a missing report, and WriteItem stores that
// null as no data set.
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

// Rebuilds the tree with the chart as root and one child per series. Child i must stand for series
// i, as the other methods go from node to series by position. FSelected has to be -1 or a valid
// index on entry.
void TvlxChartEditorForm::FillTree()
{
  SeriesTV->ClearNodes();
  TTreeNode* root = SeriesTV->AddChild(nullptr, FChart->Chart()->Name());
  for (int i = 0; i < FChart->SeriesCount(); ++i) {
    QTreeWidgetItem* item = SeriesTV->AddChild(root, NodeText(i))->TreeItem();
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  root->SetExpanded(true);
  SeriesTV->SetSelected(FSelected < 0 ? root : root->Item(FSelected));
}

// The one way to change the selection. An index out of range, such as 3 with three series, selects
// the chart. Callers that reorder or remove series settle FModified first, because WriteItem would
// otherwise store the panel's values under an index that now belongs to another series.
void TvlxChartEditorForm::SelectSeries(int Index)
{
  // Stores the pending values while FSelected still names the series they were typed for. If the
  // TopN text is not a number, the conversion error leaves here and the selection does not move.
  if (FModified) WriteItem();
  FSelected = Index >= 0 && Index < FChart->SeriesCount() ? Index : -1;
  TTreeNode* root = SeriesTV->GetFirstNode();
  if (root) SeriesTV->SetSelected(FSelected < 0 ? root : root->Item(FSelected));
  SourcePanel->SetVisible(FSelected >= 0);
  HintL->SetVisible(FSelected < 0);
  if (FSelected >= 0) ShowItem();
  ShowInInspector();
}

// Lists the chart first and then the series, so series i stands at position i + 1. With FSelected
// at -1 the entry selected is 0, the chart; with 2 it is entry 3.
void TvlxChartEditorForm::ShowInInspector()
{
  if (!FInspector) return;
  TList* objects = FInspectorDesigner->Objects();
  objects->Clear();
  objects->Add(FChart->Chart());
  for (int i = 0; i < FChart->SeriesCount(); ++i)
    objects->Add(FChart->Chart()->Series(i));
  TList* selected = FInspectorDesigner->SelectedObjects();
  selected->Clear();
  selected->Add(objects->Items(FSelected + 1));
  FInspector->SetObjects(objects, selected);
}

// A name changed in the inspector also shows in the tree. The loop stops at the shorter of the two
// lists, so a tree not yet rebuilt does no harm.
void TvlxChartEditorForm::InspectorModify(TObject*)
{
  TTreeNode* root = SeriesTV->GetFirstNode();
  if (!root) return;
  root->SetText(FChart->Chart()->Name());
  for (int i = 0; i < root->Count() && i < FChart->SeriesCount(); ++i)
    root->Item(i)->SetText(NodeText(i));
}

void TvlxChartEditorForm::InspectorSelect(TObject*)
{
  TList* selected = FInspectorDesigner->SelectedObjects();
  // The panel can show one series only, so selecting several objects in the inspector leaves it as
  // it is.
  if (selected->Count() != 1) return;
  TObject* object = static_cast<TObject*>(selected->Items(0));
  int index = -1;
  for (int i = 0; i < FChart->SeriesCount(); ++i)
    if (FChart->Chart()->Series(i) == object) index = i;
  // The chart matches no series and gives -1. Stopping at an unchanged index also ends the round
  // trip, should the inspector report the selection that ShowInInspector has just set.
  if (index != FSelected) SelectSeries(index);
}

void TvlxChartEditorForm::ShowItem()
{
  // Filling the controls can raise their change events. While FLoading is set the handlers return
  // at once, so the values being shown neither count as edits nor clear each other.
  FLoading = true;
  TvlxSeriesItem& item = *FChart->SeriesData()->Items(FSelected);
  TChartSeries& series = *FChart->Chart()->Series(FSelected);
  DataSetRB->SetChecked(item.DataType() == dtDBData);
  BandRB->SetChecked(item.DataType() == dtBandData);
  FixedRB->SetChecked(item.DataType() == dtFixedData);
  DataSetCB->SetItemIndex(DataSetCB->Items()->IndexOf(item.DataSetName()));
  BandCB->SetItemIndex(item.DataBand() ? BandCB->Items()->IndexOf(item.DataBand()->Name()) : -1);
  // Band data takes its fields from the data set of the band, the other kinds from the item's own,
  // which may be null and then gives an empty list.
  FillFields(item.DataType() == dtBandData && item.DataBand() ? item.DataBand()->DataSet() : item.DataSet());
  // The value boxes the helper names; the options 8 pixels below the last.
  const QStringList names = vlxCreateSeriesHelper(series)->GetParamNames().split(u';');
  // The boxes count from 0 but the item's sources from 1, so box 0 shows Source(1) and box 5 shows
  // Source(6).
  for (int k = 0; k < 6; ++k) {
    const bool shown = k < names.size();
    ValueL[k]->SetVisible(shown);
    ValueCB[k]->SetVisible(shown);
    if (shown) ValueL[k]->SetCaption(names[k]);
    ValueCB[k]->SetText(item.Source(k + 1));
  }
  // The group shrinks or grows with the number of values: three names give 28 + 72 = 100 pixels,
  // and with the group at 110 the options start at 110 + 100 + 8 = 218.
  ValuesGB->SetHeight(28 + int(names.size()) * 24);
  OptionsGB->SetTop(ValuesGB->Top() + ValuesGB->Height() + 8);
  TopNE->SetText(QString::number(item.TopN()));
  TopNCaptionE->SetText(item.TopNCaption());
  SortCB->SetItemIndex(item.SortOrder());
  XTypeCB->SetItemIndex(item.XType());
  FLoading = false;
  FModified = false;
}

// Offers the fields as expressions: field Price of data set Orders becomes Orders."Price". Null
// empties the lists.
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
    // The text is kept aside and put back, so that exchanging the list does not lose an expression
    // already entered.
    const QString text = box->Text();
    box->Items()->SetText(fields.join(QStringLiteral("\r\n")));
    box->SetText(text);
  }
}

// Stores the panel in the item of the selected series and clears FModified. With the chart
// selected there is nothing to store, and the flag stays as it is.
void TvlxChartEditorForm::WriteItem()
{
  if (FSelected < 0) return;
  TvlxSeriesItem& item = *FChart->SeriesData()->Items(FSelected);
  // Converted before the first setter is called, so a text that is not a number raises its error
  // with the item still unchanged.
  const int topN = StrToInt(TopNE->Text().trimmed());
  item.SetDataType(DataSetRB->Checked() ? dtDBData : BandRB->Checked() ? dtBandData : dtFixedData);
  TvlxDataBand* band = nullptr;
  // The box holds only a name, so the band is searched for again; without a match the item gets
  // null.
  for (TvlxDataBand* b : DataBands())
    if (b->Name() == BandCB->Text()) band = b;
  item.SetDataBand(band);
  item.SetDataSet(DataSetByName(DataSetCB->Text()));
  // Hidden boxes are stored as empty, so no value remains in a source that this kind of series
  // does not name.
  for (int k = 0; k < 6; ++k)
    item.SetSource(k + 1, ValueCB[k]->Visible() ? ValueCB[k]->Text() : QString());
  // A list without a selection has index -1, which is raised to 0, the first entry.
  item.SetSortOrder(TvlxSeriesSortOrder(std::max(0, SortCB->ItemIndex())));
  item.SetTopN(topN);
  item.SetTopNCaption(TopNCaptionE->Text());
  item.SetXType(TvlxSeriesXType(std::max(0, XTypeCB->ItemIndex())));
  FModified = false;
}

void TvlxChartEditorForm::AddSeries(TvlxChartSeries Kind)
{
  // Must come before FSelected changes, or the pending values would end up in the new series.
  if (FModified) WriteItem();
  FChart->AddSeries(Kind);
  // The new series is taken to be the last one, at the end of both lists.
  FSelected = FChart->SeriesCount() - 1;
  FillTree();
  SelectSeries(FSelected);
}

void TvlxChartEditorForm::DeleteSeries()
{
  if (FSelected < 0) return;
  // Pending values belong to the series being deleted. They are dropped here, or SelectSeries
  // would write them into the series that takes over its index.
  FModified = false;
  // Both lists lose the same entry, which keeps series and items matched by index.
  FChart->Chart()->Series(FSelected)->Free();
  FChart->SeriesData()->Delete(FSelected);
  // The next series moves up into the selection. After the last of three is deleted, index 2
  // becomes 1; after the only one, 0 becomes -1, the chart.
  FSelected = std::min(FSelected, FChart->SeriesCount() - 1);
  FillTree();
  // This also rebuilds the inspector's object list, which until now still names the deleted
  // series.
  SelectSeries(FSelected);
}

// Moves the selected series by Delta places; a move past either end does nothing.
void TvlxChartEditorForm::MoveSeries(int Delta)
{
  if (FSelected < 0) return;
  const int to = FSelected + Delta;
  if (to < 0 || to >= FChart->SeriesCount()) return;
  if (FModified) WriteItem();
  // The series and its item move to the same place, and the pending values were written while
  // FSelected still held the old one.
  FChart->Chart()->MoveSeries(FChart->Chart()->Series(FSelected), to);
  FChart->SeriesData()->Items(FSelected)->SetIndex(to);
  FSelected = to;
  FillTree();
  SelectSeries(to);
}

// Blank names are turned down without a message. A name the component refuses is reported in a
// box, and the result is false in both cases.
bool TvlxChartEditorForm::RenameSeries(const QString& Name)
{
  if (FSelected < 0 || Name.trimmed().isEmpty()) return false;
  bool renamed = true;
  try {
    FChart->Chart()->Series(FSelected)->SetName(Name.trimmed());
  } catch (const EComponentError& e) {
    vlxShowErrorBox(e.Message());
    renamed = false;
  }
  // Runs after a refusal too: the text is built from the series' actual name, so the node shows
  // the old name again.
  if (TTreeNode* root = SeriesTV->GetFirstNode()) root->Item(FSelected)->SetText(NodeText(FSelected));
  if (renamed && FInspector) FInspector->UpdateProperties();
  return renamed;
}

void TvlxChartEditorForm::EditSeriesName()
{
  TTreeNode* root = SeriesTV->GetFirstNode();
  if (FSelected < 0 || !root) return;
  // Opens the edit box in the tree; TSeriesNameDelegate fills it and passes the confirmed name to
  // RenameSeries.
  SeriesTV->TreeWidget()->editItem(root->Item(FSelected)->TreeItem());
}

void TvlxChartEditorForm::SourceKindChange(TObject*)
{
  if (FLoading) return;
  // A data set or band chosen for the former kind of source no longer applies. The field lists are
  // emptied with them, but the texts in the value boxes stay.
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

// Covers the controls whose change affects nothing else in the panel; the values wait for
// WriteItem.
void TvlxChartEditorForm::SettingChange(TObject*)
{
  if (!FLoading) FModified = true;
}

void TvlxChartEditorForm::FormCloseQuery(TObject*, bool& CanClose)
{
  // Only OK with pending values needs work here. After Cancel the values are dropped together with
  // the chart copy.
  if (ModalResult() != mrOk || !FModified) return;
  try {
    WriteItem();
  } catch (const EConvertError& e) {
    // A number that cannot be read keeps the dialog open, so the user can correct it without
    // losing the other entries.
    vlxShowErrorBox(e.Message());
    CanClose = false;
  }
}

void TvlxChartEditorForm::FormCanResize(TObject*, int& NewWidth, int& NewHeight, bool&)
{
  NewWidth = std::max(NewWidth, FMinWidth);
  NewHeight = Height();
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
  // The root is found in no child position and gives -1. A click on the node already selected does
  // nothing, so pending values stay in the panel unwritten.
  if (index != FSelected) SelectSeries(index);
}

void TvlxChartEditorForm::AddClick(TObject*)
{
  // The gallery gets a copy of the kind chosen last, so cancelling it leaves FGalleryKind
  // unchanged.
  TvlxChartSeries kind = FGalleryKind;
  if (!vlxChooseChartSeries(this, kind)) return;
  FGalleryKind = kind;
  AddSeries(kind);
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

// Returns true only after OK, when the copy has been assigned back to View; otherwise View is left
// as it was. The form is freed on each way out.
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

// The numbers 1 and 2 come back as Tag in Execute. The check marks show the state of the component
// the editor was opened for, even when several charts are selected.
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
  // The base class handles its own commands first, and for those its result is final.
  bool result = TvlxViewEditor::Execute(Tag, Checked);
  if (Tag != 1 && Tag != 2) return result;
  // The switch is set to the same state in all selected charts rather than toggled in each, so
  // mixed charts end up alike. Other objects and charts locked against changes are passed over,
  // and the result turns true once a chart is set.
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

namespace {

// The descriptions the chart editor's inspector shows under its grid, by
// property and the chart class that has it (descendants find them too).
void AddChartPropertyDescriptions()
{
  // Each row holds the property, the class and the description. The class is needed because names
  // repeat: Title belongs to the chart, to a series and to an axis.
  const char* const descriptions[][3] = {
      {"AxisVisible", "TCustomChart", "Shows the axes of the chart"},
      {"BackWall", "TCustomChart", "The wall behind the series"},
      {"BottomAxis", "TCustomChart", "The horizontal axis"},
      {"Chart3DPercent", "TCustomChart", "The depth of the 3D view, in percent of the chart's size"},
      {"LeftAxis", "TCustomChart", "The vertical axis"},
      {"Legend", "TCustomChart", "The box that names the series or the points"},
      {"Title", "TCustomChart", "The title above the chart"},
      {"View3D", "TCustomChart", "Draws the chart in three dimensions"},
      {"View3DOptions", "TCustomChart", "The angles of the 3D view"},
      {"View3DWalls", "TCustomChart", "Draws the walls of the 3D view"},
      {"Color", "TCustomChart", "The background color of the chart"},
      {"Active", "TChartSeries", "Shows the series"},
      {"ColorEachPoint", "TChartSeries", "Gives every point a color of its own"},
      {"Marks", "TChartSeries", "The labels drawn at the points"},
      {"SeriesColor", "TChartSeries", "The color of the series"},
      {"Title", "TChartSeries", "The name of the series in the legend"},
      {"XValues", "TChartSeries", "The values along the horizontal axis"},
      {"YValues", "TChartSeries", "The values along the vertical axis"},
      {"BarWidthPercent", "TCustomBarSeries", "The width of a bar, in percent of the space it has"},
      {"MultiBar", "TCustomBarSeries", "How the bars of several series stand beside or on each other"},
      {"Font", "TChartTitle", "The font of the title"},
      {"Text", "TChartTitle", "The lines of the title"},
      {"Visible", "TChartTitle", "Shows the title"},
      {"Caption", "TChartAxisTitle", "The title of the axis"},
      {"Font", "TChartAxisTitle", "The font of the axis title"},
      {"Automatic", "TChartAxis", "Takes the axis range from the values"},
      {"Grid", "TChartAxis", "Draws the grid lines of the axis"},
      {"Labels", "TChartAxis", "Draws the labels of the axis"},
      {"LabelsFont", "TChartAxis", "The font of the axis labels"},
      {"Maximum", "TChartAxis", "The largest value of the axis when it is not automatic"},
      {"Minimum", "TChartAxis", "The smallest value of the axis when it is not automatic"},
      {"Title", "TChartAxis", "The title of the axis"},
      {"Visible", "TChartAxis", "Shows the axis"},
      {"Alignment", "TCustomChartLegend", "Where the legend stands beside the chart"},
      {"Font", "TCustomChartLegend", "The font of the legend"},
      {"Visible", "TCustomChartLegend", "Shows the legend"},
      {"Style", "TSeriesMarks", "What the point labels show"},
      {"Visible", "TSeriesMarks", "Shows the point labels"},
      {"HorizSize", "TSeriesPointer", "The width of a point's mark"},
      {"Style", "TSeriesPointer", "The shape of a point's mark"},
      {"VertSize", "TSeriesPointer", "The height of a point's mark"},
      {"Visible", "TSeriesPointer", "Shows the points' marks"},
      {"Color", "TChartWall", "The color of the wall"},
      {"Visible", "TChartWall", "Shows the wall"},
      {"Elevation", "TView3DOptions", "The angle from which the 3D view is seen from above"},
      {"Orthogonal", "TView3DOptions", "Draws the 3D view without turning it"},
      {"Perspective", "TView3DOptions", "The strength of the perspective"},
      {"Rotation", "TView3DOptions", "The angle by which the 3D view is turned"},
      {"DateTime", "TChartValueList", "The values are dates and times"},
      {"Name", "TChartValueList", "The name of the values"},
      {"Order", "TChartValueList", "The order in which the values are sorted"},
  };
  TvlxResources& table = vlxGlobalResources();
  // The key joins both names, as in "propView3D.TCustomChart".
  for (const auto& d : descriptions)
    table.Add(QStringLiteral("prop%1.%2").arg(QLatin1String(d[0]), QLatin1String(d[1])),
              QString::fromUtf8(d[2]));
}

}  // namespace

// Can be called more than once: the descriptions are added again under the same keys, while an
// editor found in the registry ends the call before a second registration.
void vlxChartEditorStartup()
{
  AddChartPropertyDescriptions();
  TvlxComponentEditorCollection* editors = vlxComponentEditorRegistry();
  for (int i = 0; i < editors->Count(); ++i)
    if (editors->GetItem(i)->ComponentEditor == TvlxChartEditor::StaticClass()) return;
  editors->Register(TvlxChartView::StaticClass(), TvlxChartEditor::StaticClass());
}

}  // namespace velmora
