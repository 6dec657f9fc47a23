/*
 * Runs the modal dialog that edits a cross-tab object in place. FormShow first copies the object
 * into FTempCross, then loads the controls from it; handlers write changes straight back, mostly
 * through ApplyLists, and invalidate the preview, which draws the live object. FormHide copies the
 * backup back unless the result is mrOk. FUpdating is shared by the handlers and marks the time
 * when controls are filled by code, so loading is not mistaken for input. The fields are dragged
 * between four self-painted lists, whose painted boxes and mouse ranges have to agree. Styles live
 * in a sheet loaded once by the constructor.
 */
#include "objects/cross/design/vlxCrossEditor.h"

#include <QWidget>
#include <algorithm>
#include <array>

#include "core/vlxContracts.h"
#include "core/vlxDataSet.h"
#include "core/vlxMemo.h"
#include "core/vlxRegistries.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxStyles.h"
#include "core/vlxUtils.h"
#include "engine/vlxDialogLayout.h"
#include "objects/cross/vlxCrossView.h"
#include "platform/base/Files.h"
#include "platform/base/Streams.h"
#include "platform/base/UIServices.h"

namespace velmora {

namespace {

// The string table's text of a numeric key, or English while no table has
// it; a leading "!" is dropped.
QString CrossEditorText(int Id, const char* English)
{
  QString text = vlxResourceText(QString::number(Id), QString::fromUtf8(English));
  if (text.startsWith(QLatin1Char('!'))) text.remove(0, 1);
  return text;
}

// Looks up a named key instead of a numeric one. Unlike CrossEditorText it leaves a leading "!" in
// the text.
QString CrossKeyText(const char* Key, const char* English)
{
  return vlxResourceText(QString::fromLatin1(Key), QString::fromUtf8(English));
}

// Where the subtotal box and the drop-down box of an item sit.
constexpr int SubtotalLeft = 119, SubtotalRight = 132;
// LBMouseDown and LBMouseUp test the pointer against these ranges, while PaintLevelList and
// DrawDropDown paint with their own literal numbers (boxes from 120 to 132 and from 185 to 197).
// Moving a box means changing both places.
constexpr int DropDownLeft = 184, DropDownRight = 197;
// The image of a field among the main buttons.
constexpr int FieldImage = 54;

// One built-in style: the colours of its header items and of its cell item.
struct BuiltInStyle {
  const char* Name;
  int HeaderColor, HeaderFontColor, HeaderFrameColor, CellColor, CellFrameColor;  // -1: no frame colour
};

// The names go into the XML unescaped and as Latin-1, so they must hold no quote, ampersand or
// angle bracket. vlxCrossBuiltInStyles also compares against the literal "Gray and Orange";
// renaming that entry here alone would change its item order.
const BuiltInStyle BuiltInStyles[] = {
    {"White", 16777215, 0, -1, 16777215, -1},
    {"Gray", 14211288, 0, 16777215, 15790320, 16777215},
    {"Orange", 4643583, 0, 16777215, 10218495, 16777215},
    {"Green", 42107, 0, 16777215, 53918, 16777215},
    {"Green and Orange", 52376, 0, 16777215, 52479, 16777215},
    {"Blue", 16629143, 0, 16777215, 16700346, 16777215},
    {"Blue and White", 16629143, 0, 16777215, 536870911, 14211288},
    {"Gray and Orange", 8421504, 16777215, 16777215, 52479, 16777215},
    {"Blue and Orange", 16629143, 0, 16777215, 7000063, 16777215},
    {"Orange and White", 7000063, 0, 16777215, 536870911, 14211288},
};

}  // namespace

// Writes the table as style sheet XML, so the built-in styles pass through the same loader as a
// saved file. Each style gets nine items: "cell" takes the two cell colours, the other eight share
// the header colours.
QByteArray vlxCrossBuiltInStyles()
{
  QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><stylesheet>");
  for (const BuiltInStyle& s : BuiltInStyles) {
    xml += QStringLiteral("<style Name=\"%1\">").arg(QString::fromLatin1(s.Name));
    // This one style lists the total item before the grand item, for columns and for rows. Just
    // the order differs; the attributes are worked out from the item's name and come out the same.
    const bool swapped = QLatin1String(s.Name) == QLatin1String("Gray and Orange");
    QStringList items = {"cellheader", "cell",     "column",   "colgrand", "coltotal",
                         "row",        "rowgrand", "rowtotal", "corner"};
    if (swapped) {
      items.swapItemsAt(3, 4);
      items.swapItemsAt(6, 7);
    }
    for (const QString& item : items) {
      const bool cell = item == QLatin1String("cell");
      // Matches colgrand, coltotal, rowgrand and rowtotal, which are written with Font.Style 1;
      // the others get 0.
      const bool total = item.endsWith(QLatin1String("total")) || item.endsWith(QLatin1String("grand"));
      const int color = cell ? s.CellColor : s.HeaderColor;
      // The cell item has font colour 0 whatever the header uses, so a style with light header
      // text on a dark header still has dark text in its cells.
      const int fontColor = cell ? 0 : s.HeaderFontColor;
      const int frameColor = cell ? s.CellFrameColor : s.HeaderFrameColor;
      xml += QStringLiteral("<item Name=\"%1\" Color=\"%2\" Font.Color=\"%3\" Font.Style=\"%4\"")
                 .arg(item)
                 .arg(color)
                 .arg(fontColor)
                 .arg(total ? 1 : 0);
      // A negative frame colour leaves the attribute out altogether, as in "White"; Frame.Typ is
      // still written.
      if (frameColor >= 0) xml += QStringLiteral(" Frame.Color=\"%1\"").arg(frameColor);
      xml += QStringLiteral(" Frame.Typ=\"15\"/>");
    }
    xml += QStringLiteral("</style>");
  }
  xml += QStringLiteral("</stylesheet>");
  return xml.toUtf8();
}

// ---- the lists

TvlxCrossFieldList::TvlxCrossFieldList(TComponent* AOwner)
    : TPaintBox(AOwner), FItems(std::make_unique<TStringList>())
{
}

// An index outside the items becomes -1, so callers can pass the result of ItemAt unchecked. The
// list is repainted even if the index stays the same.
void TvlxCrossFieldList::SetItemIndex(int Value)
{
  FItemIndex = Value >= 0 && Value < FItems->Count() ? Value : -1;
  Invalidate();
}

int TvlxCrossFieldList::ItemAt(int Y) const
{
  // Integer division rounds towards zero, so Y = -5 would give index 0; the test for Y >= 0 below
  // rules that out. With three items, Y = 35 gives item 2 and Y = 48 gives -1.
  const int index = Y / ItemHeight;
  return Y >= 0 && index < FItems->Count() ? index : -1;
}

// ---- the dialog

TvlxCrossEditorForm::TvlxCrossEditorForm(TComponent* AOwner, TvlxCustomCrossView* Cross,
                                         TvlxCustomDesigner* Designer)
    : TForm(AOwner),
      FCross(Cross),
      FDesigner(Designer),
      FTempCross(new TvlxDBCrossView(nullptr)),
      FStyleSheet(new TvlxStyleSheet)
{
  SetName(QStringLiteral("vlxCrossEditorForm"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(703);
  SetClientHeight(535);
  // With key preview on, the form's FormKeyDown sees F1 whichever control has the focus.
  SetKeyPreview(true);
  SetCaption(CrossEditorText(4300, "Cross-tab Editor"));
  // The sheet is read here, during construction. Setting StyleSheetFile afterwards changes where
  // SaveStyleMIClick writes, but does not load another sheet.
  StyleSheetFile = IncludeTrailingPathDelimiter(ExecutableFolder()) + QStringLiteral("crossstyles.xml");
  if (FileExists(StyleSheetFile)) {
    FStyleSheet->LoadFromFile(StyleSheetFile);
  } else {
    TMemoryStream builtIn;
    builtIn.WriteBytes(vlxCrossBuiltInStyles());
    // Writing leaves the position at the end of the stream; without the rewind the loader would
    // find nothing to read.
    builtIn.SetPosition(0);
    FStyleSheet->LoadFromStream(builtIn);
  }
  // PaintLevelList indexes these names with the numeric value of the cell function, and FuncMenu
  // gives its items tags in the same order. Both must follow the order of TvlxCrossFunction.
  FFuncNames = {CrossKeyText("crNone", "None"), CrossKeyText("crSum", "Sum"),
                CrossKeyText("crMin", "Min"),   CrossKeyText("crMax", "Max"),
                CrossKeyText("crAvg", "Avg"),   CrossKeyText("crCount", "Count")};
  // Indexed by the numeric value of TvlxCrossSortOrder, in the same order as the items of
  // SortMenu. The key "crNone" serves both this list and the function names.
  FSortNames = {CrossKeyText("crAsc", "A-Z"), CrossKeyText("crDesc", "Z-A"), CrossKeyText("crNone", "None"),
                CrossKeyText("crGroup", "Group")};

  const TMouseEvent down(this, &TvlxCrossEditorForm::LBMouseDown);
  const TMouseEvent up(this, &TvlxCrossEditorForm::LBMouseUp);
  // The four lists share one set of handlers, which tell them apart by comparing Sender with the
  // list members.
  auto list = [&](TWinControl* Parent, int Left, int Top, int Width, int Height) {
    auto* l = vlxPlaceControl<TvlxCrossFieldList>(this, Parent, Left, Top, Width, Height);
    l->SetOnPaint(TNotifyEvent(this, &TvlxCrossEditorForm::LBPaint));
    l->SetOnMouseDown(down);
    l->SetOnMouseUp(up);
    l->SetOnDblClick(TNotifyEvent(this, &TvlxCrossEditorForm::LBDblClick));
    return l;
  };

  // This group and DimensionsGB start at the same corner of the form. FormShow makes one of them
  // visible, depending on whether the object is a database cross-tab.
  DatasetGB = vlxPlaceControl<TGroupBox>(this, this, 8, 8, 160, 480);
  DatasetGB->SetCaption(CrossEditorText(4301, "Source data"));
  DatasetCB = vlxPlaceControl<TComboBox>(this, DatasetGB, 8, 20, 144, 21);
  DatasetCB->SetStyle(csDropDownList);
  DatasetCB->SetOnChange(TNotifyEvent(this, &TvlxCrossEditorForm::DatasetCBClick));
  FieldsLB = list(DatasetGB, 8, 48, 144, 424);

  DimensionsGB = vlxPlaceControl<TGroupBox>(this, this, 8, 8, 160, 110);
  DimensionsGB->SetCaption(CrossEditorText(4302, "Dimensions"));
  const char* dimensionNames[] = {"Rows", "Columns", "Cells"};
  TLabel** labels[] = {&RowsL, &ColumnsL, &CellsL};
  TEdit** edits[] = {&RowsE, &ColumnsE, &CellsE};
  // The index i picks the text id (4303 rows, 4304 columns, 4305 cells) and becomes the edit's
  // tag, by which DimensionsChange knows which level count to set.
  for (int i = 0; i < 3; ++i) {
    *labels[i] = vlxPlaceControl<TLabel>(this, DimensionsGB, 8, 24 + 28 * i, 70, 16);
    (*labels[i])->SetCaption(CrossEditorText(4303 + i, dimensionNames[i]));
    *edits[i] = vlxPlaceControl<TEdit>(this, DimensionsGB, 84, 20 + 28 * i, 60, 21);
    (*edits[i])->SetTag(i);
    (*edits[i])->SetOnChange(TNotifyEvent(this, &TvlxCrossEditorForm::DimensionsChange));
  }

  StructureGB = vlxPlaceControl<TGroupBox>(this, this, 176, 8, 250, 480);
  StructureGB->SetCaption(CrossEditorText(4306, "Cross-tab structure"));
  ColumnsLB = list(StructureGB, 8, 20, 234, 130);
  RowsLB = list(StructureGB, 8, 180, 234, 130);
  SwapB = vlxPlaceControl<TButton>(this, StructureGB, 8, 154, 24, 22);
  SwapB->SetCaption(QStringLiteral("\u21c5"));
  SwapB->SetHint(CrossEditorText(4311, "Swap rows/columns"));
  SwapB->SetShowHint(true);
  SwapB->SetOnClick(TNotifyEvent(this, &TvlxCrossEditorForm::SwapBClick));
  CellsLB = list(StructureGB, 8, 316, 234, 156);

  OptionsGB = vlxPlaceControl<TGroupBox>(this, this, 434, 8, 261, 166);
  struct Option {
    TCheckBox** Box;
    int Id;
    const char* English;
  };
  // The order sets the place in a grid of two columns: entry 5, "Row grand total", lands at x = 8
  // + 126 = 134 and y = 12 + 2 * 25 = 62. The loop below counts to a literal 12, so a new entry
  // needs that number changed too.
  const Option options[] = {{&TitleCB, 4314, "Show title"},
                            {&CornerCB, 4315, "Show corner"},
                            {&ColumnHeaderCB, 4308, "Column header"},
                            {&RowHeaderCB, 4307, "Row header"},
                            {&ColumnTotalCB, 4310, "Column grand total"},
                            {&RowTotalCB, 4309, "Row grand total"},
                            {&AutoSizeCB, 4317, "Auto size"},
                            {&BorderCB, 4318, "Border around cells"},
                            {&DownAcrossCB, 4319, "Print down then across"},
                            {&RepeatCB, 4316, "Reprint headers on new page"},
                            {&PlainCB, 4320, "Side-by-side cells"},
                            {&JoinCB, 4321, "Join equal cells"}};
  for (int i = 0; i < 12; ++i) {
    *options[i].Box =
        vlxPlaceControl<TCheckBox>(this, OptionsGB, 8 + (i % 2) * 126, 12 + (i / 2) * 25, 122, 17);
    (*options[i].Box)->SetCaption(CrossEditorText(options[i].Id, options[i].English));
    (*options[i].Box)->SetOnClick(TNotifyEvent(this, &TvlxCrossEditorForm::CBClick));
  }

  StyleB = vlxPlaceControl<TButton>(this, this, 434, 180, 130, 24);
  StyleB->SetCaption(CrossEditorText(4312, "Select style"));
  StyleB->SetOnClick(TNotifyEvent(this, &TvlxCrossEditorForm::StyleBClick));
  PreviewSB = vlxPlaceControl<TScrollBox>(this, this, 434, 210, 261, 278);
  PaintBox = vlxPlaceControl<TPaintBox>(this, PreviewSB, 0, 0, 1000, 1000);
  PaintBox->SetOnPaint(TNotifyEvent(this, &TvlxCrossEditorForm::PaintBoxPaint));

  OkB = vlxPlaceControl<TButton>(this, this, 539, 500, 75, 25);
  OkB->SetCaption(CrossEditorText(1, "OK"));
  OkB->SetDefault(true);
  // FormHide compares the modal result with mrOk, so this button is what keeps the edits.
  OkB->SetModalResult(mrOk);
  CancelB = vlxPlaceControl<TButton>(this, this, 620, 500, 75, 25);
  CancelB->SetCaption(CrossEditorText(2, "Cancel"));
  CancelB->SetCancel(true);
  CancelB->SetModalResult(mrCancel);

  // The tag is the item's position, and the click handlers cast it straight to the enumeration.
  // Items therefore have to be listed in enumeration order, without separators between them.
  auto menu = [this](const std::vector<std::pair<int, const char*>>& Items, const TNotifyEvent& Click) {
    auto* m = new TPopupMenu(this);
    for (size_t i = 0; i < Items.size(); ++i) {
      auto* item = new TMenuItem(m);
      item->SetCaption(CrossEditorText(Items[i].first, Items[i].second));
      item->SetTag(int(i));
      item->SetOnClick(Click);
      m->Items()->Add(item);
    }
    return m;
  };
  FuncMenu =
      menu({{4322, "None"}, {4323, "Sum"}, {4324, "Min"}, {4325, "Max"}, {4326, "Average"}, {4327, "Count"}},
           TNotifyEvent(this, &TvlxCrossEditorForm::FuncMIClick));
  SortMenu =
      menu({{4328, "Ascending (A-Z)"}, {4329, "Descending (Z-A)"}, {4330, "No Sort"}, {4331, "Grouping"}},
           TNotifyEvent(this, &TvlxCrossEditorForm::SortMIClick));
  // This menu is filled by its own method because it is rebuilt after a style is saved. The style
  // sheet has to be loaded before the call.
  StyleMenu = new TPopupMenu(this);
  BuildStyleMenu();

  SetOnShow(TNotifyEvent(this, &TvlxCrossEditorForm::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxCrossEditorForm::FormHide));
  SetOnKeyDown(TKeyEvent(this, &TvlxCrossEditorForm::FormKeyDown));
  vlxMirrorControls({this, DatasetGB, DimensionsGB, StructureGB, OptionsGB});
}

// Defined here because the header merely forward-declares the two classes held by the owning
// pointers, and they must be complete to be destroyed. FCross and FDesigner are plain pointers and
// are not freed.
TvlxCrossEditorForm::~TvlxCrossEditorForm() = default;

std::vector<TvlxCrossFieldList*> TvlxCrossEditorForm::Lists() const
{
  return {FieldsLB, RowsLB, ColumnsLB, CellsLB};
}

// Copies the field lists out of the object, the opposite direction to ApplyLists. Clearing the
// selection also repaints the three lists and keeps an old index from pointing past a shorter
// list.
void TvlxCrossEditorForm::FillStructureLists()
{
  RowsLB->Items()->Assign(FCross->RowFields());
  ColumnsLB->Items()->Assign(FCross->ColumnFields());
  CellsLB->Items()->Assign(FCross->CellFields());
  for (TvlxCrossFieldList* l : {RowsLB, ColumnsLB, CellsLB})
    l->SetItemIndex(-1);
}

void TvlxCrossEditorForm::FormShow(TObject*)
{
  // The backup has to be taken before anything below can touch the object, since FormHide restores
  // from it.
  FTempCross->Assign(FCross);
  // The backup has no report to find the dataset by name in.
  FTempCross->RowFields()->Assign(FCross->RowFields());
  FTempCross->ColumnFields()->Assign(FCross->ColumnFields());
  FTempCross->CellFields()->Assign(FCross->CellFields());
  if (auto* db = dynamic_cast<TvlxDBCrossView*>(FCross)) FTempCross->SetDataSet(db->DataSet());
  // While this is set, DatasetCBClick leaves the structure lists alone and CBClick and
  // DimensionsChange return at once. Otherwise ticking the first check box from code could write
  // the other, not yet loaded boxes into the object.
  FUpdating = true;
  TStringList datasets;
  if (TvlxReport* report = FCross->Report()) report->GetDataSetList(datasets);
  DatasetCB->Items()->Assign(&datasets);
  auto* db = dynamic_cast<TvlxDBCrossView*>(FCross);
  // IndexOfObject looks for the dataset by pointer, not by name. If it is not found, the first
  // dataset is shown, or nothing when the list is empty.
  const int current = db && db->DataSet() ? datasets.IndexOfObject(db->DataSet()) : -1;
  DatasetCB->SetItemIndex(current >= 0 ? current : (datasets.Count() > 0 ? 0 : -1));
  // Called directly to fill the field list for the dataset shown. FUpdating keeps it from emptying
  // the structure lists.
  DatasetCBClick(nullptr);
  FillStructureLists();
  // An object that is not a TvlxDBCrossView has no dataset to pick fields from. It gets level
  // counts to type instead, and dragging and swapping are turned off.
  const bool byScript = !db;
  for (TvlxCrossFieldList* l : {RowsLB, ColumnsLB, CellsLB})
    l->DragEnabled = !byScript;
  SwapB->SetVisible(!byScript);
  DimensionsGB->SetVisible(byScript);
  DatasetGB->SetVisible(!byScript);
  RowsE->SetText(QString::number(FCross->RowLevels()));
  ColumnsE->SetText(QString::number(FCross->ColumnLevels()));
  CellsE->SetText(QString::number(FCross->CellLevels()));
  TitleCB->SetChecked(FCross->ShowTitle());
  CornerCB->SetChecked(FCross->ShowCorner());
  ColumnHeaderCB->SetChecked(FCross->ShowColumnHeader());
  RowHeaderCB->SetChecked(FCross->ShowRowHeader());
  ColumnTotalCB->SetChecked(FCross->ShowColumnTotal());
  RowTotalCB->SetChecked(FCross->ShowRowTotal());
  AutoSizeCB->SetChecked(FCross->AutoSize());
  BorderCB->SetChecked(FCross->Border());
  DownAcrossCB->SetChecked(FCross->DownThenAcross());
  RepeatCB->SetChecked(FCross->RepeatHeaders());
  PlainCB->SetChecked(FCross->PlainCells());
  JoinCB->SetChecked(FCross->JoinEqualCells());
  // A dot-matrix cross-tab is not offered styles.
  StyleB->SetVisible(!FCross->DotMatrix());
  FUpdating = false;
  PaintBox->Invalidate();
}

// Runs however the dialog is closed; a result other than mrOk, including closing the window
// without a button, counts as cancelling.
void TvlxCrossEditorForm::FormHide(TObject*)
{
  if (ModalResult() == mrOk) return;
  // A copy through the template stream leaves out what equals the
  // defaults: what the dialog changes is put back one by one.
  TvlxCustomCrossView& backup = *FTempCross;
  FCross->Assign(&backup);
  if (auto* db = dynamic_cast<TvlxDBCrossView*>(FCross)) {
    db->SetDataSet(backup.DataSet());
    db->RowFields()->Assign(backup.RowFields());
    db->ColumnFields()->Assign(backup.ColumnFields());
    db->CellFields()->Assign(backup.CellFields());
  }
  // The level counts go back before the memos are paired up below, so that the target lists are
  // fetched with the counts already restored.
  FCross->SetRowLevels(backup.RowLevels());
  FCross->SetColumnLevels(backup.ColumnLevels());
  FCross->SetCellLevels(backup.CellLevels());
  for (int i = 0; i < vlxCrossMaxLevels; ++i) {
    FCross->SetCellFunctions(i, backup.CellFunctions(i));
    FCross->SetColumnSort(i, backup.ColumnSort(i));
    FCross->SetRowSort(i, backup.RowSort(i));
  }
  FCross->SetShowTitle(backup.ShowTitle());
  FCross->SetShowCorner(backup.ShowCorner());
  FCross->SetShowColumnHeader(backup.ShowColumnHeader());
  FCross->SetShowRowHeader(backup.ShowRowHeader());
  FCross->SetShowColumnTotal(backup.ShowColumnTotal());
  FCross->SetShowRowTotal(backup.ShowRowTotal());
  FCross->SetAutoSize(backup.AutoSize());
  FCross->SetBorder(backup.Border());
  FCross->SetDownThenAcross(backup.DownThenAcross());
  FCross->SetRepeatHeaders(backup.RepeatHeaders());
  FCross->SetPlainCells(backup.PlainCells());
  FCross->SetJoinEqualCells(backup.JoinEqualCells());
  // Returns the seven memo lists in a fixed order, so that position l means the same kind of memo
  // in the object and in the backup. A list added here must be added to the array size as well.
  auto lists = [](TvlxCustomCrossView& Cross) {
    return std::array<const TvlxCustomCrossView::TvlxMemoList*, 7>{
        &Cross.CellMemos(),   &Cross.CellHeaderMemos(), &Cross.ColumnMemos(),  &Cross.ColumnTotalMemos(),
        &Cross.CornerMemos(), &Cross.RowMemos(),        &Cross.RowTotalMemos()};
  };
  const auto target = lists(*FCross);
  const auto source = lists(backup);
  // Pairs memos by position and stops at the shorter list, so differing sizes never index past an
  // end. Text, visibility, colour, font and frame are copied, which covers what ApplyLists and the
  // subtotal switch alter.
  for (size_t l = 0; l < target.size(); ++l)
    for (size_t i = 0; i < std::min(target[l]->size(), source[l]->size()); ++i) {
      TvlxCustomMemoView& to = *(*target[l])[i];
      const TvlxCustomMemoView& from = *(*source[l])[i];
      to.SetText(from.Text());
      to.SetVisible(from.Visible());
      to.SetColor(from.Color());
      to.Font()->Assign(from.Font());
      to.Frame()->Assign(from.Frame());
    }
}

void TvlxCrossEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

// Refills the field list from the chosen dataset, whose pointer is stored beside its name in the
// combo box; with no selection the list stays empty.
void TvlxCrossEditorForm::DatasetCBClick(TObject*)
{
  FieldsLB->Items()->Clear();
  const int index = DatasetCB->ItemIndex();
  if (auto* ds = index >= 0 ? dynamic_cast<TvlxDataSet*>(DatasetCB->Items()->Objects(index)) : nullptr)
    ds->GetFieldList(*FieldsLB->Items());
  FieldsLB->SetItemIndex(-1);
  // The fields already arranged belong to the previous dataset, so a choice by the user empties
  // the structure lists and applies that to the object.
  if (!FUpdating) {
    for (TvlxCrossFieldList* l : {RowsLB, ColumnsLB, CellsLB})
      l->Items()->Clear();
    ApplyLists(nullptr, true);
  }
}

// Works in two steps: a database cross-tab first takes the dataset, the fields and the level
// counts from all lists, whatever Sender is; then the captions that depend on Sender are written.
// For a script-filled object the first step is skipped and its own level counts are used.
void TvlxCrossEditorForm::ApplyLists(TObject* Sender, bool Captions)
{
  if (auto* db = dynamic_cast<TvlxDBCrossView*>(FCross)) {
    const int index = DatasetCB->ItemIndex();
    db->SetDataSet(index >= 0 ? dynamic_cast<TvlxDataSet*>(DatasetCB->Items()->Objects(index)) : nullptr);
    db->RowFields()->Assign(RowsLB->Items());
    db->ColumnFields()->Assign(ColumnsLB->Items());
    db->CellFields()->Assign(CellsLB->Items());
    db->SetRowLevels(RowsLB->Items()->Count());
    db->SetColumnLevels(ColumnsLB->Items()->Count());
    db->SetCellLevels(CellsLB->Items()->Count());
  }
  // Read back from the object after the lists were applied, because the memo positions below
  // depend on the counts it now has.
  const int cells = FCross->CellLevels();
  const int rows = FCross->RowLevels();
  auto setText = [](TvlxCustomMemoView* Memo, const QString& Value) {
    if (Memo) Memo->SetText(Value);
  };
  // Gives nullptr for a position outside the list, and setText ignores nullptr. The code below can
  // thus compute positions without checking that the memo exists.
  auto at = [](const TvlxCustomCrossView::TvlxMemoList& List, int Index) {
    return Index >= 0 && Index < int(List.size()) ? List[size_t(Index)] : nullptr;
  };
  // The header memos lie in blocks of one memo per cell level, with one block more than there are
  // row levels. With 2 cells and 1 row, block 0 fills memos 0 and 1 and block 1 fills memos 2 and
  // 3.
  auto cellHeaders = [&] {
    for (int r = 0; r <= rows; ++r)
      for (int i = 0; i < cells && i < CellsLB->Items()->Count(); ++i)
        setText(at(FCross->CellHeaderMemos(), i + cells * r), CellsLB->Items()->Strings(i));
  };
  const bool all = Sender == nullptr;
  if (all || Sender == CellsLB || Sender == CellsE) {
    // With a single cell level its name goes into corner memo 0. With another count that memo is
    // emptied and memo 2 reads "Data"; these two texts are set even when Captions is false.
    if (cells == 1) {
      if (Captions && CellsLB->Items()->Count() > 0)
        setText(at(FCross->CornerMemos(), 0), CellsLB->Items()->Strings(0));
    } else {
      setText(at(FCross->CornerMemos(), 0), QString());
      setText(at(FCross->CornerMemos(), 2), QStringLiteral("Data"));
    }
    if (Captions) cellHeaders();
  }
  if (all || Sender == RowsLB || Sender == RowsE) {
    if (Captions) {
      // The number of row levels decides how many blocks of cell headers there are, so a change of
      // rows has to write them again. The row names themselves start at corner memo 3.
      cellHeaders();
      for (int r = 0; r < rows && r < RowsLB->Items()->Count(); ++r)
        setText(at(FCross->CornerMemos(), 3 + r), RowsLB->Items()->Strings(r));
    }
  }
  // All column names share corner memo 1: the fields Year and Month give "Year, Month".
  if (all || Sender == ColumnsLB || Sender == ColumnsE) {
    QStringList names;
    for (int i = 0; i < ColumnsLB->Items()->Count(); ++i)
      names << ColumnsLB->Items()->Strings(i);
    if (Captions) setText(at(FCross->CornerMemos(), 1), names.join(QStringLiteral(", ")));
  }
  PaintBox->Invalidate();
}

// ---- dragging and clicking

TvlxCrossFieldList* TvlxCrossEditorForm::ListAt(QPoint Global) const
{
  // The visibility test matters because FieldsLB sits in a group that is hidden for script-filled
  // objects; a hidden list must not take a drop.
  for (TvlxCrossFieldList* l : Lists()) {
    QWidget* w = l->Widget();
    if (w && w->isVisible() && w->rect().contains(w->mapFromGlobal(Global))) return l;
  }
  return nullptr;
}

void TvlxCrossEditorForm::LBDragDrop(TvlxCrossFieldList* Target, TvlxCrossFieldList* Source, int, int Y)
{
  // Leaves before anything changes if there is no selected item to move.
  if (!Target || !Source || Source->ItemIndex() < 0 || Source->Items()->Count() == 0) return;
  const int selected = Source->ItemIndex();
  if (Target == Source) {
    if (Target == FieldsLB) return;
    // A drop below the items counts as a drop on the last one. The two items change places rather
    // than shifting the rest: dragging A onto C in A, B, C gives C, B, A.
    int under = Target->ItemAt(Y);
    if (under < 0) under = Target->Items()->Count() - 1;
    Target->Items()->Exchange(selected, under);
    Target->SetItemIndex(under);
  } else {
    // The text is copied before the item is deleted from its list. Dropping on the field list just
    // removes the item, and dragging from it leaves the field there, so the same field can be
    // added more than once.
    const QString text = Source->Items()->Strings(selected);
    if (Source != FieldsLB) {
      Source->Items()->Delete(selected);
      Source->SetItemIndex(-1);
    }
    if (Target != FieldsLB) Target->Items()->Add(text);
  }
  // One call per list, so that the captions belonging to both ends of the move are refreshed. For
  // the field list no caption branch matches, but the fields are still applied.
  ApplyLists(Source, true);
  ApplyLists(Target, true);
  Source->Invalidate();
  Target->Invalidate();
}

void TvlxCrossEditorForm::LBMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y)
{
  auto* list = dynamic_cast<TvlxCrossFieldList*>(Sender);
  if (!list || Button != mbLeft) return;
  // Remembered for SortMIClick, whose Sender is the menu item and does not say which list was
  // meant.
  FCurList = list;
  const int index = list->ItemAt(Y);
  list->SetItemIndex(index);
  // At most one of the four lists keeps a selection.
  for (TvlxCrossFieldList* other : Lists())
    if (other != list) other->SetItemIndex(-1);
  FDragSource = index >= 0 && list->DragEnabled ? list : nullptr;
  if (index < 0 || (list != RowsLB && list != ColumnsLB)) return;
  const bool rows = list == RowsLB;
  // The last level has no subtotal box, and the memo belonging to a level is one further on: level
  // 0 switches total memo 1. PaintLevelList uses the same offset for the tick.
  if (X >= SubtotalLeft && X <= SubtotalRight && index < list->Items()->Count() - 1) {
    const auto& totals = rows ? FCross->RowTotalMemos() : FCross->ColumnTotalMemos();
    if (size_t(index + 1) < totals.size())
      totals[size_t(index + 1)]->SetVisible(!totals[size_t(index + 1)]->Visible());
    // The press was used for the box, so releasing the button must not count as a drop.
    FDragSource = nullptr;
  } else if (X >= DropDownLeft && X <= DropDownRight) {
    FDragSource = nullptr;
    const TvlxCrossSortOrder order = rows ? FCross->RowSort(index) : FCross->ColumnSort(index);
    // Menu positions equal the values of the sort order, so the current one can be ticked by
    // comparing numbers.
    for (int i = 0; i < SortMenu->Items()->Count(); ++i)
      SortMenu->Items()->Items(i)->SetChecked(i == int(order));
    const QPoint global = list->Widget()->mapToGlobal(QPoint(X, Y));
    SortMenu->Popup(global.x(), global.y());
  } else {
    return;
  }
  list->Invalidate();
  // Reached after a click on one of the two boxes; a plain selection has already returned. Passing
  // false leaves the captions as they are.
  ApplyLists(list, false);
}

void TvlxCrossEditorForm::LBMouseUp(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y)
{
  auto* list = dynamic_cast<TvlxCrossFieldList*>(Sender);
  if (!list || Button != mbLeft) return;
  // Takes the source and clears the member in one step, so no drag is left pending whichever way
  // this method ends.
  TvlxCrossFieldList* source = std::exchange(FDragSource, nullptr);
  // The event's coordinates belong to the list where the button went down, while the pointer may
  // be over another one. Going through screen coordinates finds that list and the point within it.
  const QPoint global = list->Widget()->mapToGlobal(QPoint(X, Y));
  TvlxCrossFieldList* target = ListAt(global);
  if (source && target) {
    const QPoint local = target->Widget()->mapFromGlobal(global);
    // Releasing over the item that was pressed is a click, not a drop. Within the same list, a
    // release over another item or below the items is passed on as a drop.
    if (target != source || target->ItemAt(local.y()) != source->ItemIndex()) {
      LBDragDrop(target, source, local.x(), local.y());
      return;
    }
  }
  // The function menu opens on release, unlike the sort menu, so a press on this part of a cell
  // item can still begin a drag.
  if (list == CellsLB && list->ItemIndex() >= 0 && X >= DropDownLeft && X <= DropDownRight) {
    const TvlxCrossFunction function = FCross->CellFunctions(list->ItemIndex());
    for (int i = 0; i < FuncMenu->Items()->Count(); ++i)
      FuncMenu->Items()->Items(i)->SetChecked(i == int(function));
    FuncMenu->Popup(global.x(), global.y());
  }
}

// Passes the item's text to the designer's expression editor. Without a designer, a selected item
// or a non-empty result, the list stays unchanged.
void TvlxCrossEditorForm::LBDblClick(TObject* Sender)
{
  auto* list = dynamic_cast<TvlxCrossFieldList*>(Sender);
  if (!list || list == FieldsLB || list->ItemIndex() < 0 || !FDesigner) return;
  const QString result = FDesigner->InsertExpression(list->Items()->Strings(list->ItemIndex()));
  if (result.isEmpty()) return;
  list->Items()->SetStrings(list->ItemIndex(), result);
  ApplyLists(nullptr, true);
}

// Writes all twelve boxes whichever was clicked, so each box must already show the object's state;
// FormShow sees to that before clearing FUpdating.
void TvlxCrossEditorForm::CBClick(TObject*)
{
  if (FUpdating) return;
  FCross->SetShowTitle(TitleCB->Checked());
  FCross->SetShowCorner(CornerCB->Checked());
  FCross->SetShowColumnHeader(ColumnHeaderCB->Checked());
  FCross->SetShowRowHeader(RowHeaderCB->Checked());
  FCross->SetShowColumnTotal(ColumnTotalCB->Checked());
  FCross->SetShowRowTotal(RowTotalCB->Checked());
  FCross->SetAutoSize(AutoSizeCB->Checked());
  FCross->SetBorder(BorderCB->Checked());
  FCross->SetDownThenAcross(DownAcrossCB->Checked());
  FCross->SetRepeatHeaders(RepeatCB->Checked());
  FCross->SetPlainCells(PlainCB->Checked());
  FCross->SetJoinEqualCells(JoinCB->Checked());
  ApplyLists(nullptr, false);
}

// Applies to the cell level still selected in CellsLB. The function is stored in the object itself
// rather than in the lists, so repainting is enough and ApplyLists is not needed.
void TvlxCrossEditorForm::FuncMIClick(TObject* Sender)
{
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || CellsLB->ItemIndex() < 0) return;
  FCross->SetCellFunctions(CellsLB->ItemIndex(), TvlxCrossFunction(item->Tag()));
  CellsLB->Invalidate();
  PaintBox->Invalidate();
}

void TvlxCrossEditorForm::SortMIClick(TObject* Sender)
{
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  // FCurList is null until a list has been pressed. The selection is checked again because it may
  // have been cleared since then.
  if (!item || !FCurList || FCurList->ItemIndex() < 0) return;
  if (FCurList == ColumnsLB)
    FCross->SetColumnSort(FCurList->ItemIndex(), TvlxCrossSortOrder(item->Tag()));
  else if (FCurList == RowsLB)
    FCross->SetRowSort(FCurList->ItemIndex(), TvlxCrossSortOrder(item->Tag()));
  FCurList->Invalidate();
  PaintBox->Invalidate();
}

void TvlxCrossEditorForm::SwapBClick(TObject*)
{
  // LBPaint returns while this is set, so the lists are not painted half swapped; both are
  // invalidated once it is cleared.
  FUpdating = true;
  // A copy is needed because the first Assign overwrites the row fields.
  TStringList rows;
  rows.Assign(RowsLB->Items());
  RowsLB->Items()->Assign(ColumnsLB->Items());
  ColumnsLB->Items()->Assign(&rows);
  FUpdating = false;
  RowsLB->Invalidate();
  ColumnsLB->Invalidate();
  ApplyLists(nullptr, true);
}

void TvlxCrossEditorForm::DimensionsChange(TObject* Sender)
{
  auto* edit = dynamic_cast<TEdit*>(Sender);
  if (FUpdating || !edit) return;
  bool ok = false;
  const int value = edit->Text().trimmed().toInt(&ok);
  // Unfinished input such as an empty box is ignored and the object keeps its last valid count.
  // Valid counts run from 0 to vlxCrossMaxLevels.
  if (!ok || value < 0 || value > vlxCrossMaxLevels) return;
  switch (edit->Tag()) {
    case 0:
      FCross->SetRowLevels(value);
      break;
    case 1:
      FCross->SetColumnLevels(value);
      break;
    default:
      // A cross-tab keeps at least one cell level here: typing 0 sets 1, though the edit still
      // shows 0.
      FCross->SetCellLevels(std::max(value, 1));
      break;
  }
  // The lists are read back from the object before ApplyLists takes captions from them. Sender is
  // the edit, which ApplyLists treats like the list of the same dimension.
  FillStructureLists();
  ApplyLists(Sender, true);
}

// ---- painting

void TvlxCrossEditorForm::DrawDropDown(TCanvas& Canvas, int Top)
{
  Canvas.Pen()->SetColor(clGray);
  Canvas.Brush()->SetColor(clWindow);
  Canvas.Rectangle(185, Top + 3, 197, Top + 15);
  Canvas.Pen()->SetColor(clBlack);
  // Four lines, each a pixel shorter at both ends than the one above, form the arrow: the first
  // runs from 187 to 195, the last from 190 to 192.
  for (int i = 0; i < 4; ++i) {
    Canvas.MoveTo(187 + i, Top + 7 + i);
    Canvas.LineTo(195 - i, Top + 7 + i);
  }
}

// Paints the items of any of the four lists. Sort orders, functions and subtotal ticks are read
// from the object while painting, so a change to them shows after a mere Invalidate.
void TvlxCrossEditorForm::PaintLevelList(TvlxCrossFieldList& List)
{
  TCanvas& canvas = *List.Canvas();
  const bool levels = &List == RowsLB || &List == ColumnsLB;
  const bool cells = &List == CellsLB;
  for (int i = 0; i < List.Items()->Count(); ++i) {
    const int top = i * TvlxCrossFieldList::ItemHeight;
    const bool selected = i == List.ItemIndex();
    canvas.Brush()->SetColor(selected ? clHighlight : clWindow);
    canvas.FillRect(TRect{0, top, List.Width(), top + TvlxCrossFieldList::ItemHeight});
    canvas.Font()->SetColor(selected ? clHighlightText : clWindowText);
    // A clear brush lets the text stand on the row's fill, so the highlight of a selected item
    // shows through. The brush is set back to solid afterwards for the boxes.
    canvas.Brush()->SetStyle(bsClear);
    if (&List == FieldsLB) {
      // The field image of the main buttons left of the name.
      const TvlxImageList& images = vlxGlobalResources().MainButtonImages();
      if (FieldImage < images.Count()) images.Draw(canvas, 0, top + 2, FieldImage);
    }
    canvas.TextOut(&List == FieldsLB ? 20 : 2, top + 1, List.Items()->Strings(i));
    canvas.Brush()->SetStyle(bsSolid);
    if (levels) {
      const bool rows = &List == RowsLB;
      if (i < List.Items()->Count() - 1) {
        const auto& totals = rows ? FCross->RowTotalMemos() : FCross->ColumnTotalMemos();
        // A missing total memo is shown as an unticked box instead of being read past the end.
        const bool visible = size_t(i + 1) < totals.size() && totals[size_t(i + 1)]->Visible();
        canvas.Brush()->SetStyle(bsClear);
        canvas.TextOut(135, top + 1, CrossKeyText("crSubtotal", "Subtotal"));
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Pen()->SetColor(clGray);
        canvas.Brush()->SetColor(clWindow);
        canvas.Rectangle(120, top + 3, 132, top + 15);
        if (visible) {
          canvas.Pen()->SetColor(clBlack);
          // Three strokes, one pixel below the other, make the tick thick enough to see.
          for (int k = 0; k < 3; ++k) {
            canvas.MoveTo(122, top + 7 + k);
            canvas.LineTo(124, top + 9 + k);
            canvas.LineTo(129 + 1, top + 4 + k - 1);
          }
        }
      }
      const int order = int(rows ? FCross->RowSort(i) : FCross->ColumnSort(i));
      canvas.Brush()->SetStyle(bsClear);
      // value() gives an empty string for an order outside the names, where indexing would not
      // tolerate it.
      canvas.TextOut(200, top + 1, FSortNames.value(order));
      canvas.Brush()->SetStyle(bsSolid);
      DrawDropDown(canvas, top);
    } else if (cells) {
      canvas.Brush()->SetStyle(bsClear);
      canvas.TextOut(200, top + 1, FFuncNames.value(int(FCross->CellFunctions(i))));
      canvas.Brush()->SetStyle(bsSolid);
      DrawDropDown(canvas, top);
    }
  }
}

void TvlxCrossEditorForm::LBPaint(TObject* Sender)
{
  auto* list = dynamic_cast<TvlxCrossFieldList*>(Sender);
  if (!list || FUpdating) return;
  TCanvas& canvas = *list->Canvas();
  canvas.Brush()->SetColor(clWindow);
  canvas.FillRect(TRect{0, 0, list->Width(), list->Height()});
  PaintLevelList(*list);
}

void TvlxCrossEditorForm::PaintBoxPaint(TObject*)
{
  TCanvas& canvas = *PaintBox->Canvas();
  canvas.Brush()->SetColor(clWindow);
  canvas.FillRect(TRect{0, 0, PaintBox->Width(), PaintBox->Height()});
  // The preview draws the object being edited, not a copy, so handlers merely invalidate the paint
  // box to show a change.
  FCross->DrawCross(&canvas, 1, 1, 0, 0);
}

// ---- styles

void TvlxCrossEditorForm::BuildStyleMenu()
{
  // Fills the menu from the style sheet and starts by clearing it, because it runs again after
  // each save. The separator and the save command follow the styles.
  TMenuItem* root = StyleMenu->Items();
  root->Clear();
  for (int i = 0; i < FStyleSheet->Count(); ++i) {
    TvlxStyles* style = FStyleSheet->GetItem(i);
    auto* item = new TMenuItem(StyleMenu);
    item->SetCaption(style->Name());
    // The tag is the style's position in the sheet, which StyleMIClick uses to fetch it; the menu
    // has to be rebuilt when the sheet changes.
    item->SetTag(i);
    // The colour of the column item above the colour of the cell item.
    QImage image(16, 16, QImage::Format_RGB32);
    // Fills eight of the 16 rows, so the two calls below cover the whole image, which starts out
    // uninitialised. A missing item, or one with no colour or a transparent one, is shown white.
    // The lowest byte of the colour is red: 255 becomes qRgb(255, 0, 0).
    auto fill = [&image](TvlxStyleItem* Item, int From) {
      const TColor color =
          Item && Item->Color() != clNone && Item->Color() != clTransparent ? Item->Color() : clWhite;
      for (int y = From; y < From + 8; ++y)
        for (int x = 0; x < 16; ++x)
          image.setPixel(x, y, qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    };
    fill(style->Find(QStringLiteral("column")), 0);
    fill(style->Find(QStringLiteral("cell")), 8);
    // Draws a grey edge last, over the fills, so that a white style still stands out from the
    // menu.
    for (int k = 0; k < 16; ++k) {
      image.setPixel(k, 0, qRgb(192, 192, 192));
      image.setPixel(k, 15, qRgb(192, 192, 192));
      image.setPixel(0, k, qRgb(192, 192, 192));
      image.setPixel(15, k, qRgb(192, 192, 192));
    }
    item->SetImage(image);
    item->SetOnClick(TNotifyEvent(this, &TvlxCrossEditorForm::StyleMIClick));
    root->Add(item);
  }
  auto* line = new TMenuItem(StyleMenu);
  line->SetCaption(QStringLiteral("-"));
  root->Add(line);
  auto* save = new TMenuItem(StyleMenu);
  save->SetCaption(CrossEditorText(4313, "Save current style..."));
  save->SetOnClick(TNotifyEvent(this, &TvlxCrossEditorForm::SaveStyleMIClick));
  root->Add(save);
}

void TvlxCrossEditorForm::StyleBClick(TObject*)
{
  // The point under the button's lower left corner, in the screen coordinates that Popup takes.
  const QPoint global = StyleB->Widget()->mapToGlobal(QPoint(0, StyleB->Height()));
  StyleMenu->Popup(global.x(), global.y());
}

void TvlxCrossEditorForm::StyleMIClick(TObject* Sender)
{
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  // The tag is checked against the sheet as it is now before it is used as a position.
  if (!item || item->Tag() < 0 || item->Tag() >= FStyleSheet->Count()) return;
  FCross->ApplyStyle(FStyleSheet->GetItem(item->Tag()));
  PaintBox->Invalidate();
}

void TvlxCrossEditorForm::SaveStyleMIClick(TObject*)
{
  QString name;
  if (!InputQuery(CrossEditorText(4313, "Save current style..."),
                  CrossKeyText("crStName", "Enter the style name:"), name) ||
      name.isEmpty())
    return;
  // An existing style of that name is overwritten; otherwise a new one is added at the first use
  // of the name.
  TvlxStyles* style = FStyleSheet->Find(name);
  if (!style) {
    style = FStyleSheet->Add();
    style->SetName(name);
  }
  FCross->GetStyle(style);
  // Saves the whole sheet, including the built-in styles if those were loaded. From then on the
  // file exists, and the next dialog using that path reads it instead of the built-in table.
  FStyleSheet->SaveToFile(StyleSheetFile);
  BuildStyleMenu();
}

// ---- the component editor

bool TvlxCrossEditor::Edit()
{
  // Returns true if the user pressed OK, and false for a cancelled dialog or a component that is
  // not a cross-tab. The form is freed when the method returns, while the component stays with its
  // owner.
  auto* cross = dynamic_cast<TvlxCustomCrossView*>(Component());
  if (!cross) return false;
  std::unique_ptr<TvlxCrossEditorForm, TObjectFree> form(
      new TvlxCrossEditorForm(Designer(), cross, Designer()));
  return form->ShowModal() == mrOk;
}

void vlxCrossEditorStartup()
{
  TvlxComponentEditorCollection* editors = vlxComponentEditorRegistry();
  // Finding the editor once is taken to mean that both classes are registered, so calling this
  // again adds nothing.
  for (int i = 0; i < editors->Count(); ++i)
    if (editors->GetItem(i)->ComponentEditor == TvlxCrossEditor::StaticClass()) return;
  editors->Register(TvlxCrossView::StaticClass(), TvlxCrossEditor::StaticClass());
  editors->Register(TvlxDBCrossView::StaticClass(), TvlxCrossEditor::StaticClass());
}

}  // namespace velmora
