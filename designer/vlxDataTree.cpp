/*
 * Shows the contents of a report in four trees (data, variables, functions, classes) and turns the
 * selected entry into text for an expression. The report has to be set first; UpdateItems then
 * fills the data and variables trees, while the other two are filled when their tab is first
 * shown, both from one XML document built out of the report's script. Two maps lead from tree
 * nodes back to what they stand for: FDataRefs to datasets, FRefs to XML items. GetFieldName reads
 * the active tree's selection through these maps, and both the double-click and the drag-and-drop
 * helpers at the end rely on it. The tabs and panels can live in this form or be moved into a
 * dialog's panel, with the form still handling their events.
 */
#include "designer/vlxDataTree.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>

#include "core/vlxContracts.h"
#include "core/vlxDataSet.h"
#include "core/vlxReport.h"
#include "core/vlxResources.h"
#include "core/vlxVariables.h"
#include "designer/vlxDesignerForm.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Finally.h"
#include "platform/widgets/ComCtrls.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/StdCtrls.h"
#include "script/zs_iinterpreter.h"
#include "script/zs_typeutils.h"
#include "script/zs_xml.h"

namespace velmora {

namespace {

QString Res(const char* Key)
{
  return vlxGlobalResources().Get(QString::fromLatin1(Key));
}

// The images of the main button list the nodes carry.
enum : int {
  imgDataRoot = 53,
  imgField = 54,
  imgFunction = 52,
  imgFolder = 66,
  imgDataset = 72,
  imgProperty = 73,
  imgMethod = 74,
  imgClass = 78,
  imgEvent = 79,
  imgVariable = 80
};

// Entries can be dragged out but not renamed in place, so a double click is free to mean "insert
// this entry".
TTreeView* NewTree(TComponent* Owner, TWinControl* Parent, const char* Name)
{
  auto* tree = new TTreeView(Owner);
  tree->SetName(QString::fromLatin1(Name));
  tree->SetParent(Parent);
  tree->SetAlign(alClient);
  QTreeWidget* w = tree->TreeWidget();
  w->setRootIsDecorated(false);
  w->setIndentation(19);
  w->setEditTriggers(QAbstractItemView::NoEditTriggers);
  w->setDragEnabled(true);
  return tree;
}

TPanel* NewPanel(TComponent* Owner, TWinControl* Parent, const char* Name)
{
  auto* panel = new TPanel(Owner);
  panel->SetName(QString::fromLatin1(Name));
  panel->SetParent(Parent);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption(QString());
  return panel;
}

// A null Parent makes a top node; the fill methods create one such root per tree and later reach
// it with GetFirstNode.
TTreeNode* AddNode(TTreeView* Tree, TTreeNode* Parent, const QString& Text, int Image)
{
  TTreeNode* node = Tree->AddChild(Parent, Text);
  node->SetImageIndex(Image);
  return node;
}

// The nodes of a tree, depth first.
void ListNodes(TTreeNode* Node, std::vector<TTreeNode*>& List)
{
  List.push_back(Node);
  for (int i = 0; i < Node->Count(); ++i)
    ListNodes(Node->Item(i), List);
}

// A parent comes before its children, and children of collapsed nodes are counted too, so an index
// into this list does not depend on what is expanded. GetLastPosition and SetLastPosition exchange
// such indexes.
std::vector<TTreeNode*> AllNodes(const TTreeView* Tree)
{
  std::vector<TTreeNode*> nodes;
  for (int i = 0; i < Tree->TopCount(); ++i)
    ListNodes(Tree->TopItem(i), nodes);
  return nodes;
}

// The system variables every report offers.
const char* const kSystemVariables[] = {"Date",        "Time", "Page",  "Page#",    "TotalPages",
                                        "TotalPages#", "Line", "Line#", "CopyName#"};

}  // namespace

// Builds a call with room for the arguments by counting separators: n is one for the opening
// parenthesis plus one for each comma and semicolon. "Copy(s: String; from, count: Integer):
// String" gives n = 3 and so "Copy(,,)"; one parameter or an empty list gives "Name()". Without
// any of these characters the name before the colon is returned, so "Now: TDateTime" becomes
// "Now"; if the colon is missing too, left(-1) keeps the whole text.
QString vlxFunctionInsertText(const QString& Declaration)
{
  int n = Declaration.contains(QLatin1Char('(')) ? 1 : 0;
  n += int(Declaration.count(QLatin1Char(','))) + int(Declaration.count(QLatin1Char(';')));
  if (n == 0) return Declaration.left(Declaration.indexOf(QLatin1Char(':'))).trimmed();
  return Declaration.left(Declaration.indexOf(QLatin1Char('(')) + 1) + QString(n - 1, QLatin1Char(',')) +
         QLatin1Char(')');
}

// One list for the whole process, in the form CollapsedText produces: aliases each followed by a
// comma. The destructor of a designer's window writes it and the first FillData of a new window
// reads it.
QString& TvlxDataTreeForm::CollapsedDatasets()
{
  static QString collapsed;
  return collapsed;
}

// Creates the controls without any report data, as the report is set only afterwards. The form's
// own size is set before the tabs and panels exist, so UpdateSize has to cope with being called
// early.
TvlxDataTreeForm::TvlxDataTreeForm(TComponent* AOwner) : TForm(AOwner), FXML(new TzsXMLDocument)
{
  SetName(QStringLiteral("vlxDataTreeForm"));
  // Known now: while the designer frees its windows it is no designer any more.
  FOwnedByDesigner = dynamic_cast<TvlxCustomDesigner*>(AOwner) != nullptr;
  SetCaption(vlxTextById(2100));
  SetKeyPreview(true);
  SetBounds(0, 0, 200, 400);
  FTabs = new TvlxDesignerTabs(this);
  FTabs->SetName(QStringLiteral("FTabs"));
  FTabs->SetParent(this);
  FTabs->SetTabs({vlxTextById(2101), vlxTextById(2102), vlxTextById(2103), vlxTextById(2106)});
  FTabs->OnChange = TMethodPtr<void(int)>(this, &TvlxDataTreeForm::TabChange);

  DataPn = NewPanel(this, this, "DataPn");
  VariablesPn = NewPanel(this, this, "VariablesPn");
  FunctionsPn = NewPanel(this, this, "FunctionsPn");
  ClassesPn = NewPanel(this, this, "ClassesPn");

  // Three boxes of 18 pixels at 2, 20 and 38 end at 56, which fits the height of 60. The panel
  // starts hidden, but SortCB is read by FillData whether it is visible or not.
  CBPanel = NewPanel(this, DataPn, "CBPanel");
  CBPanel->SetAlign(alBottom);
  CBPanel->SetHeight(60);
  CBPanel->SetVisible(false);
  auto box = [this](const char* Name, const QString& Caption, int Top) {
    auto* cb = new TCheckBox(this);
    cb->SetName(QString::fromLatin1(Name));
    cb->SetParent(CBPanel);
    cb->SetBounds(4, Top, CBPanel->Width(), 18);
    cb->SetCaption(Caption);
    return cb;
  };
  InsFieldCB = box("InsFieldCB", vlxTextById(2104), 2);
  InsFieldCB->SetChecked(true);
  InsCaptionCB = box("InsCaptionCB", vlxTextById(2105), 20);
  SortCB = box("SortCB", vlxTextById(6004), 38);
  SortCB->SetOnClick(TNotifyEvent(this, &TvlxDataTreeForm::SortClick));
  DataTree = NewTree(this, DataPn, "DataTree");
  NoDataPn = NewPanel(this, DataPn, "NoDataPn");
  NoDataPn->SetVisible(false);
  NoDataL = new TLabel(this);
  NoDataL->SetName(QStringLiteral("NoDataL"));
  NoDataL->SetParent(NoDataPn);
  NoDataL->SetAlign(alClient);
  NoDataL->SetWordWrap(true);
  NoDataL->SetAlignment(taCenter);
  // The message lies in place of an empty tree, and a double click on it is reported like one on a
  // tree; GetFieldName then finds no selected node and returns an empty text.
  NoDataL->SetOnDblClick(TNotifyEvent(this, &TvlxDataTreeForm::TreeDblClick));

  VariablesTree = NewTree(this, VariablesPn, "VariablesTree");
  HintPanel = NewPanel(this, FunctionsPn, "HintPanel");
  HintPanel->SetAlign(alBottom);
  HintPanel->SetHeight(96);
  FunctionNameL = new TLabel(this);
  FunctionNameL->SetName(QStringLiteral("FunctionNameL"));
  FunctionNameL->SetParent(HintPanel);
  FunctionNameL->SetAlign(alTop);
  FunctionNameL->SetHeight(42);
  FunctionNameL->SetWordWrap(true);
  FunctionNameL->Font()->SetStyle(TFontStyles{fsBold});
  FunctionDescL = new TLabel(this);
  FunctionDescL->SetName(QStringLiteral("FunctionDescL"));
  FunctionDescL->SetParent(HintPanel);
  FunctionDescL->SetAlign(alClient);
  FunctionDescL->SetWordWrap(true);
  auto* splitter = new TSplitter(this);
  splitter->SetParent(FunctionsPn);
  splitter->SetAlign(alBottom);
  FunctionsTree = NewTree(this, FunctionsPn, "FunctionsTree");
  FunctionsTree->SetOnNodeClick(TTVChangedEvent(this, &TvlxDataTreeForm::FunctionsNodeClick));
  ClassesTree = NewTree(this, ClassesPn, "ClassesTree");
  // The tree widget is also the context object of the connection, so Qt drops the connection
  // together with the widget.
  QObject::connect(ClassesTree->TreeWidget(), &QTreeWidget::itemExpanded, ClassesTree->TreeWidget(),
                   [this](QTreeWidgetItem* Item) { ClassExpanded(Item); });
  for (TTreeView* tree : {DataTree, VariablesTree, FunctionsTree, ClassesTree})
    QObject::connect(tree->TreeWidget(), &QTreeWidget::itemDoubleClicked, tree->TreeWidget(),
                     [this](QTreeWidgetItem*, int) { TreeDblClick(this); });
  UpdateSize();
  // Comes last because it needs all four panels. Tab 0 triggers no filling, so this works before a
  // report is set.
  ShowTab(0);
}

// A tree embedded in a dialog leaves the shared list alone, because its owner is no designer. The
// text is read from DataTree's nodes, so the tree must still exist here.
TvlxDataTreeForm::~TvlxDataTreeForm()
{
  // The datasets the user collapsed stay collapsed in the next window.
  if (FOwnedByDesigner) CollapsedDatasets() = CollapsedText();
}

void TvlxDataTreeForm::Resize()
{
  TForm::Resize();
  UpdateSize();
}

// Moves the tabs and the four panels into another control, for instance a panel of an editor
// dialog; the trees go along as children of their panels.
void TvlxDataTreeForm::SetControlsParent(TWinControl* Parent)
{
  static_cast<TControl*>(FTabs)->SetParent(Parent);
  for (TPanel* panel : {DataPn, VariablesPn, FunctionsPn, ClassesPn})
    panel->SetParent(Parent);
  // The moved controls no longer follow this form's own Resize, so the new parent's resizing has
  // to lead to UpdateSize.
  Parent->SetOnResize(TNotifyEvent(this, &TvlxDataTreeForm::ParentResize));
  UpdateSize();
}

// Lays out the tabs and panels by hand within whatever control currently holds the tabs, which may
// not be this form.
void TvlxDataTreeForm::UpdateSize()
{
  const TWinControl* parent = FTabs ? FTabs->Parent() : nullptr;
  // A resize can arrive while the constructor is still running. NoDataPn is created after the
  // panels and check boxes used below, so its presence means they exist as well; a control added
  // to this layout must be created before it.
  if (!parent || !NoDataPn) return;
  const int tabHeight = Screen() && Screen()->PixelsPerInch() > 96 ? 26 : 22;
  FTabs->SetBounds(0, 0, parent->ClientWidth(), tabHeight);
  // The panels start one pixel inside the tab row and still end at the parent's bottom edge: with
  // tabs of 22 and a height of 400 they run from 21 for 379 pixels. The heights and widths
  // computed by subtraction are held at zero or more for a very small parent.
  for (TPanel* panel : {DataPn, VariablesPn, FunctionsPn, ClassesPn})
    panel->SetBounds(0, tabHeight - 1, parent->ClientWidth(),
                     std::max(0, parent->ClientHeight() - tabHeight + 1));
  NoDataPn->SetBounds(10, 20, std::max(0, DataPn->Width() - 20), 140);
  for (TCheckBox* cb : {InsFieldCB, InsCaptionCB, SortCB})
    cb->SetWidth(DataPn->Width());
}

void TvlxDataTreeForm::SetColor_(TColor Value)
{
  for (TTreeView* tree : {DataTree, VariablesTree, FunctionsTree, ClassesTree})
    tree->SetColor(Value);
}

// ---- tabs ---------------------------------------------------------------------------------------

void TvlxDataTreeForm::TabChange(int Index)
{
  ShowTab(Index);
}

int TvlxDataTreeForm::GetActivePage() const
{
  return FTabs->TabIndex();
}

void TvlxDataTreeForm::ShowTab(int Index)
{
  // An index outside 0 to 3 changes nothing, so a stored position can be passed in unchecked.
  if (Index < 0 || Index > 3) return;
  FTabs->SetTabIndex(Index);
  TPanel* panels[] = {DataPn, VariablesPn, FunctionsPn, ClassesPn};
  for (int i = 0; i < 4; ++i)
    panels[i]->SetVisible(i == Index);
  // Building the script's contents is put off until someone looks at one of these tabs, and the
  // flags keep it from being repeated on each tab change. The report has to be set by then, since
  // BuildContents does nothing without one.
  if (Index == 2 && !FFunctionsFilled) FillFunctions();
  if (Index == 3 && !FClassesFilled) FillClasses();
}

TTreeView* TvlxDataTreeForm::ActiveTree() const
{
  switch (GetActivePage()) {
    case 0:
      return DataTree;
    case 1:
      return VariablesTree;
    case 2:
      return FunctionsTree;
    default:
      return ClassesTree;
  }
}

// X is the page and Y the depth-first index of the node at the top edge of the view. With a root,
// a dataset with two fields and then a second dataset, that second dataset has index 4. An empty
// tree gives 0.
TPoint TvlxDataTreeForm::GetLastPosition() const
{
  const TTreeView* tree = ActiveTree();
  const QTreeWidgetItem* top = tree->TreeWidget()->itemAt(0, 0);
  const std::vector<TTreeNode*> nodes = AllNodes(tree);
  int index = 0;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i]->TreeItem() == top) index = int(i);
  return TPoint{GetActivePage(), index};
}

void TvlxDataTreeForm::SetLastPosition(const TPoint& Value)
{
  // The tab is switched first: that makes ActiveTree return the right tree and fills the functions
  // or classes tree, without which there would be no nodes to index.
  ShowTab(Value.X);
  const TTreeView* tree = ActiveTree();
  const std::vector<TTreeNode*> nodes = AllNodes(tree);
  // The tree may have fewer nodes than when the position was taken; an index past the end leaves
  // the scroll position as it is. The node is scrolled to, not selected.
  if (Value.Y >= 0 && size_t(Value.Y) < nodes.size())
    tree->TreeWidget()->scrollToItem(nodes[size_t(Value.Y)]->TreeItem(), QAbstractItemView::PositionAtTop);
}

// ---- filling ------------------------------------------------------------------------------------

void TvlxDataTreeForm::UpdateItems()
{
  FillData();
  FillVariables();
  // Cleared only after FillData, which takes the collapsed datasets from the shared list while
  // this is set and from the tree itself afterwards.
  FFirstTime = false;
}

// Aliases of the datasets that are not expanded, for example "Customers,Orders,". An empty tree
// gives an empty text, and FillData skips the empty part after the last comma.
QString TvlxDataTreeForm::CollapsedText() const
{
  QString text;
  if (TTreeNode* root = DataTree->GetFirstNode())
    for (int i = 0; i < root->Count(); ++i)
      if (!root->Item(i)->Expanded()) text += root->Item(i)->Text() + QLatin1Char(',');
  return text;
}

// Rebuilds the data tree from the report and keeps collapsed datasets collapsed across the
// rebuild, matching them by alias because the nodes themselves are replaced.
void TvlxDataTreeForm::FillData()
{
  if (!FReport) return;
  TStringList datasets;
  FReport->GetDataSetList(datasets);
  datasets.SetSorted(SortCB->Checked());
  // Must be read before ClearNodes, which destroys the nodes that hold the expanded state.
  const QString collapsed = FFirstTime ? CollapsedDatasets() : CollapsedText();
  const QStringList collapsedAliases = collapsed.split(QLatin1Char(','), Qt::SkipEmptyParts);
  FUpdating = true;
  // Resets the flag on every way out, including the early return for a report without datasets and
  // an exception.
  TFinally done([this] { FUpdating = false; });
  // The keys are node pointers, so the map has to be emptied together with the tree; otherwise a
  // new node at a reused address could be taken for an old one.
  FDataRefs.clear();
  DataTree->ClearNodes();
  if (datasets.Count() == 0) {
    NoDataL->SetCaption(Res("dtNoData") + QStringLiteral("\r\n\r\n") + Res("dtNoData1"));
    NoDataPn->SetVisible(true);
    return;
  }
  NoDataPn->SetVisible(false);
  TTreeNode* root = AddNode(DataTree, nullptr, Res("dtData"), imgDataRoot);
  for (int i = 0; i < datasets.Count(); ++i) {
    auto* ds = static_cast<TvlxDataSet*>(datasets.Objects(i));
    TStringList fields;
    // A dataset whose fields cannot be read, for instance because opening it fails, stays in the
    // tree without fields and does not keep the other datasets from being listed. A partly read
    // list is dropped.
    try {
      ds->GetFieldList(fields);
    } catch (const Exception&) {
      fields.Clear();
    }
    fields.SetSorted(SortCB->Checked());
    TTreeNode* node = AddNode(DataTree, root, FReport->GetAlias(ds), imgDataset);
    FDataRefs[node] = ds;
    // A field's node refers to its dataset, not to the field: GetFieldName needs the dataset for
    // the alias and takes the field name from the node's text.
    for (int f = 0; f < fields.Count(); ++f)
      FDataRefs[AddNode(DataTree, node, fields.Strings(f), imgField)] = ds;
  }
  root->SetExpanded(true);
  // A dataset that is not in the list, such as one added since the last fill, comes up expanded.
  for (int i = 0; i < root->Count(); ++i)
    root->Item(i)->SetExpanded(!collapsedAliases.contains(root->Item(i)->Text()));
}

void TvlxDataTreeForm::FillVariables()
{
  if (!FReport) return;
  VariablesTree->ClearNodes();
  TTreeNode* root = AddNode(VariablesTree, nullptr, Res("dtVar"), imgFolder);
  TvlxVariables* variables = FReport->Variables();
  TStringList categories;
  variables->GetCategoriesList(categories);
  auto addVariables = [&](TTreeNode* Parent, const QString& Category) {
    TStringList names;
    variables->GetVariablesList(Category, names);
    for (int i = 0; i < names.Count(); ++i)
      AddNode(VariablesTree, Parent, names.Strings(i), imgVariable);
  };
  // Without categories the variables hang directly under the root; otherwise each category gets a
  // folder of its own. The folder of system variables follows in both cases.
  if (categories.Count() == 0) addVariables(root, QString());
  for (int i = 0; i < categories.Count(); ++i)
    addVariables(AddNode(VariablesTree, root, categories.Strings(i), imgFolder), categories.Strings(i));
  TTreeNode* system = AddNode(VariablesTree, root, Res("dtSysVar"), imgFolder);
  for (const char* name : kSystemVariables)
    AddNode(VariablesTree, system, QString::fromLatin1(name), imgVariable);
  VariablesTree->FullExpand();
  VariablesTree->MakeVisible(root);
}

// Runs once per window: the functions and classes tabs share the result, and whichever is opened
// first pays for it. FRefs points into this document, so its items must stay in place as long as
// the trees use them.
void TvlxDataTreeForm::BuildContents()
{
  if (!FReport || FXML->Root()->Count() > 0) return;
  TzsScript* script = FReport->Script();
  // The script may have been prepared already by someone else, so its type information is added
  // only when it is lacking.
  if (!script->HasRTTI()) script->AddRTTI();
  zsBuildContentsTree(script, FXML->Root(), false);
}

// Copies the XML items into the tree recursively. An item with children is a category whose text
// is a resource key; an item without children is a function and is entered in FRefs. Folders are
// left out of that map, which is how the click handler tells them from functions.
void TvlxDataTreeForm::AddFunctions(TTreeNode* Parent, TzsXMLItem* Item)
{
  for (int i = 0; i < Item->Count(); ++i) {
    TzsXMLItem* child = Item->Items(i);
    const QString text = child->Prop(QStringLiteral("text"));
    if (child->Count() > 0) {
      const QString caption = vlxGlobalResources().Get(text);
      // A category whose caption resolves to "hidden" is left out with everything below it, since
      // the recursion is never entered.
      if (caption.compare(QLatin1String("hidden"), Qt::CaseInsensitive) == 0) continue;
      AddFunctions(AddNode(FunctionsTree, Parent, caption, imgFolder), child);
    } else {
      // Cuts the leading word, so "function Pos(a, b: String): Integer" becomes "Pos(a, b:
      // String): Integer", the form vlxFunctionInsertText expects. A text without a blank is kept
      // whole, as indexOf returns -1 and mid starts at 0.
      const QString declaration = text.mid(text.indexOf(QLatin1Char(' ')) + 1);
      if (declaration.compare(QLatin1String("hidden"), Qt::CaseInsensitive) == 0) continue;
      FRefs[AddNode(FunctionsTree, Parent, declaration, imgFunction)] = child;
    }
  }
}

void TvlxDataTreeForm::FillFunctions()
{
  BuildContents();
  FFunctionsFilled = true;
  FunctionsTree->ClearNodes();
  TTreeNode* root = AddNode(FunctionsTree, nullptr, Res("dtFunc"), imgFolder);
  if (TzsXMLItem* functions = FXML->Root()->FindItem(QStringLiteral("Functions")))
    AddFunctions(root, functions);
  FunctionsTree->FullExpand();
  FunctionsTree->MakeVisible(root);
}

void TvlxDataTreeForm::FillClasses()
{
  BuildContents();
  FClassesFilled = true;
  ClassesTree->ClearNodes();
  TTreeNode* root = AddNode(ClassesTree, nullptr, vlxTextById(2106), imgFolder);
  if (TzsXMLItem* classes = FXML->Root()->FindItem(QStringLiteral("Classes")))
    for (int i = 0; i < classes->Count(); ++i) {
      TzsXMLItem* item = classes->Items(i);
      TTreeNode* node = AddNode(ClassesTree, root, item->Prop(QStringLiteral("text")), imgClass);
      // A class node with a non-null reference has not been filled yet; ClassExpanded sets the
      // reference to null when it adds the members.
      FRefs[node] = item;
      // A placeholder makes the class expandable; expanding fills it.
      FRefs[AddNode(ClassesTree, node, QStringLiteral("more..."), -1)] = nullptr;
    }
  root->SetExpanded(true);
}

// Fills a class with its members the first time it is expanded, so opening the tab need not create
// nodes for the members of every class. Qt reports the expansion of any item, the root included,
// so the item is first looked up among the class nodes.
void TvlxDataTreeForm::ClassExpanded(QTreeWidgetItem* Item)
{
  TTreeNode* root = ClassesTree->GetFirstNode();
  TTreeNode* node = nullptr;
  for (int i = 0; root && i < root->Count() && !node; ++i)
    if (root->Item(i)->TreeItem() == Item) node = root->Item(i);
  // Goes on only for a class that still has its reference and nothing but the placeholder below
  // it; a second expansion stops here.
  if (!node || !FRefs[node] || node->Count() != 1) return;
  auto* item = static_cast<TzsXMLItem*>(FRefs[node]);
  // Cleared before the members are added, so a class without members also counts as filled.
  FRefs[node] = nullptr;
  auto image = [](const QString& Text) {
    if (Text.startsWith(QLatin1String("property"))) return int(imgProperty);
    if (Text.startsWith(QLatin1String("event"))) return int(imgEvent);
    return int(imgMethod);
  };
  // The placeholder becomes the first member.
  TTreeNode* placeholder = node->Item(0);
  // A class without members keeps the placeholder with a blank text.
  if (item->Count() == 0) {
    placeholder->SetText(QString());
    return;
  }
  for (int i = 0; i < item->Count(); ++i) {
    const QString text = item->Items(i)->Prop(QStringLiteral("text"));
    // With three members the placeholder takes the first and two nodes are added. The text is set
    // again below because the reused node still says "more...".
    TTreeNode* member = i == 0 ? placeholder : AddNode(ClassesTree, node, text, -1);
    member->SetText(text);
    member->SetImageIndex(image(text));
  }
}

// ---- events -------------------------------------------------------------------------------------

void TvlxDataTreeForm::SortClick(TObject*)
{
  // Sorting is applied while the lists are read, so a change of the box means a full rebuild.
  FillData();
}

void TvlxDataTreeForm::ParentResize(TObject*)
{
  UpdateSize();
}

void TvlxDataTreeForm::TreeDblClick(TObject*)
{
  // The form raises its own double-click event with itself as sender; the handler can then ask
  // GetFieldName what was chosen. Without a handler nothing happens.
  if (OnDblClick()) OnDblClick()(this);
}

void TvlxDataTreeForm::FunctionsNodeClick(TObject*, TTreeNode* Node)
{
  const auto ref = FRefs.find(Node);
  // Folders and the root have no entry in FRefs, so clicking them clears both labels instead of
  // leaving the previous function's description.
  auto* item = ref != FRefs.end() && Node->Count() == 0 ? static_cast<TzsXMLItem*>(ref->second) : nullptr;
  FunctionNameL->SetCaption(item ? Node->Text() : QString());
  FunctionDescL->SetCaption(item ? vlxGlobalResources().Get(item->Prop(QStringLiteral("description")))
                                 : QString());
}

// Makes the data tree follow the designer: when exactly one object is selected there and it is a
// dataset, its node is selected. In all other cases the selection is just cleared. Does nothing on
// the other tabs.
void TvlxDataTreeForm::UpdateSelection()
{
  if (GetActivePage() != 0 || !FReport) return;
  DataTree->SetSelected(nullptr);
  const TvlxCustomDesigner* designer = FReport->Designer();
  if (!designer || designer->SelectedObjects()->Count() != 1) return;
  void* selected = designer->SelectedObjects()->Items(0);
  // The list holds untyped pointers, so the way to the dataset type leads through TObject; a
  // dynamic_cast cannot start from void.
  if (!dynamic_cast<TvlxDataSet*>(static_cast<TObject*>(selected))) return;
  TTreeNode* root = DataTree->GetFirstNode();
  for (int i = 0; root && i < root->Count(); ++i)
    if (FDataRefs[root->Item(i)] == selected) {
      DataTree->SetSelected(root->Item(i));
      return;
    }
}

// The text to insert for the selected entry, or an empty one when there is nothing to insert. A
// field gives <Customers."Name">, a variable <Page#>, a function its call as built by
// vlxFunctionInsertText, and the classes tab gives nothing. A node with children is never an
// entry. Callers take the empty text as a refusal, both for a double click and for a drag.
QString TvlxDataTreeForm::GetFieldName() const
{
  const TTreeNode* node = ActiveTree()->Selected();
  if (!node || node->Count() > 0) return QString();
  const std::map<const TTreeNode*, void*>& refs = GetActivePage() == 0 ? FDataRefs : FRefs;
  // Looked up with find because the method is const and a missing node must not be added; the root
  // and the folders have no entry.
  const auto ref = refs.find(node);
  void* target = ref != refs.end() ? ref->second : nullptr;
  switch (GetActivePage()) {
    case 0: {
      // A field: a leaf under a dataset's node (a dataset without fields is no field).
      if (!target || !node->Parent() || !node->Parent()->Parent()) return QString();
      auto* ds = static_cast<TvlxDataSet*>(target);
      return QLatin1Char('<') + FReport->GetAlias(ds) + QStringLiteral(".\"") + node->Text() +
             QStringLiteral("\">");
    }
    case 1:
      // A leaf without a parent is the root itself, which is not a variable.
      return node->Parent() ? QLatin1Char('<') + node->Text() + QLatin1Char('>') : QString();
    case 2:
      return target ? vlxFunctionInsertText(node->Text()) : QString();
    default:
      return QString();
  }
}

TvlxDataTreeForm* vlxEmbedDataTree(TComponent* Owner, TWinControl* Parent, TvlxReport* Report)
{
  // The report must be set before UpdateItems, whose fill methods return at once without one. The
  // new form is only the holder of the controls; what the user sees are the tabs and panels placed
  // in Parent.
  auto* tree = new TvlxDataTreeForm(Owner);
  tree->SetReport(Report);
  tree->SetControlsParent(Parent);
  tree->UpdateItems();
  return tree;
}

// False means the selected entry has no text, and the edit box is then left untouched, its
// selection included. Otherwise the text replaces the selection or goes in at the caret.
bool vlxInsertFieldText(TvlxDataTreeForm* Tree, TCustomEdit* Edit)
{
  const QString text = Tree->GetFieldName();
  if (text.isEmpty()) return false;
  Edit->SetSelText(text);
  if (Edit->CanFocus()) Edit->SetFocus();
  return true;
}

namespace {

// Whether a drag comes from one of Tree's trees.
bool DragFromDataTree(const TvlxDataTreeForm* Tree, const QDropEvent* Event)
{
  // Qt names no source widget for a drag that began outside this application; then the data format
  // of Qt's item views is the only thing to go by.
  const QObject* source = Event->source();
  if (!source)
    return Event->mimeData()->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"));
  for (TTreeView* view : {Tree->DataTree, Tree->VariablesTree, Tree->FunctionsTree, Tree->ClassesTree})
    if (source == view->TreeWidget() || source == view->TreeWidget()->viewport()) return true;
  return false;
}

// The drags of a data tree's entries over an edit box of a dialog.
class TDataTreeDropFilter : public QObject {
 public:
  // The filter keeps plain pointers, so the tree and the edit box must both live as long as the
  // widget the filter is installed on.
  TDataTreeDropFilter(TvlxDataTreeForm* Tree, TCustomEdit* Edit, QObject* Parent)
      : QObject(Parent), FTree(Tree), FEdit(Edit)
  {
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override
  {
    // While the drag moves, the callback only asks whether the selected entry has a text, so the
    // cursor shows beforehand whether a drop would work; the drop itself inserts it. The text
    // comes from the tree's current selection, not from the dragged data.
    const bool taken = vlxFilterDataTreeDrag(FTree, Event, [this](const QDropEvent&, bool Dropped) {
      // Exceptions must not pass through Qt's event dispatch. They are reported here for the edit
      // box, and the drag is then refused.
      try {
        return Dropped ? vlxInsertFieldText(FTree, FEdit) : !FTree->GetFieldName().isEmpty();
      } catch (...) {
        HandleEventException(FEdit);
        return false;
      }
    });
    return taken || QObject::eventFilter(Watched, Event);
  }

 private:
  TvlxDataTreeForm* FTree;
  TCustomEdit* FEdit;
};

}  // namespace

// Returns whether the event was a drag from the data tree and is now dealt with, not whether it
// was accepted: a refused drag also gives true, which keeps the edit box from handling it in its
// own way. Other events and foreign drags give false and go on to the widget.
bool vlxFilterDataTreeDrag(const TvlxDataTreeForm* Tree, QEvent* Event,
                           const std::function<bool(const QDropEvent& Drop, bool Dropped)>& Accept)
{
  const QEvent::Type type = Event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  // Valid for all three types, since Qt derives the enter and move events from QDropEvent.
  auto* drop = static_cast<QDropEvent*>(Event);
  if (!DragFromDataTree(Tree, drop)) return false;
  if (Accept(*drop, type == QEvent::Drop))
    drop->acceptProposedAction();
  else
    drop->ignore();
  return true;
}

void vlxAcceptDataTreeDrops(TvlxDataTreeForm* Tree, TCustomEdit* Edit)
{
  // A scrolling edit box takes drops on its viewport.
  QWidget* target = Edit->Widget();
  if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) target = area->viewport();
  target->setAcceptDrops(true);
  // The filter is a child of the widget it watches and is deleted with it.
  target->installEventFilter(new TDataTreeDropFilter(Tree, Edit, target));
}

}  // namespace velmora
