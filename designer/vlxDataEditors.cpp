/*
 * Runs the dialogs that edit a report's variables, group headers, data bands, datasets and field
 * aliases, with the list conversions behind them. A form fills its controls or a working copy from
 * the model when it is built or shown, and edits reach the model only when it closes with mrOk: in
 * the OK click, the close query or the hide handler. GroupHeader, DataBand or DataSet must be set
 * before its form is shown, because the show handler reads it at once. The variables tree and the
 * alias list share one in-place edit helper, which hands the new text back through a callback.
 */
#include "designer/vlxDataEditors.h"

#include <QAbstractItemDelegate>
#include <QFileInfo>
#include <QPointer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include "core/vlxBands.h"
#include "core/vlxContracts.h"
#include "core/vlxDataSet.h"
#include "core/vlxReport.h"
#include "core/vlxReportOptions.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "core/vlxVariables.h"
#include "designer/vlxDataTree.h"
#include "designer/vlxEditorForms.h"
#include "engine/vlxDialogLayout.h"
#include "platform/base/Exceptions.h"
#include "platform/base/IniFiles.h"
#include "platform/base/Lists.h"
#include "platform/base/Registry.h"
#include "platform/base/SysUtils.h"
#include "platform/base/UIServices.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ExtCtrls.h"
#include "platform/widgets/Forms.h"

namespace velmora {

namespace {

// The virtual key codes of the function keys are consecutive, so F2 and F5 are VK_F1 plus 1 and
// plus 4.
constexpr quint16 kKeyF2 = VK_F1 + 1;
constexpr quint16 kKeyF5 = VK_F1 + 4;

// The variables list is flat: a name with a leading space opens a category, and the names after
// it, up to the next such name, belong to that category. The space is part of the stored name but
// is cut off for display.
bool IsCategoryName(const QString& Name)
{
  return Name.startsWith(QLatin1Char(' '));
}

// The filters of the open (2909) and the save dialog (2910).
QString DictionaryFilter(int Key)
{
  return vlxTextById(Key);
}

}  // namespace

// ---- list operations ----------------------------------------------------------------

QString vlxFreeName(const QString& Prefix, const std::function<bool(const QString&)>& Taken)
{
  // Counts up from 1 until Taken says no, so a gap is filled first: with "New Variable1" and "New
  // Variable3" taken, the result is "New Variable2". Taken must turn false at some number or the
  // loop does not end.
  int n = 1;
  while (Taken(Prefix + QString::number(n)))
    ++n;
  return Prefix + QString::number(n);
}

// Turns the stored convention round for the text editor: a category " Sales" becomes the line
// "Sales", and a variable "Total" becomes " Total", so variables look indented under their
// category. Values are not written; vlxVariablesFromLines finds them again by name.
QStringList vlxVariablesToLines(const TvlxVariables& Variables)
{
  QStringList lines;
  for (int i = 0; i < Variables.Count(); ++i) {
    const QString name = Variables.Items(i)->Name();
    lines << (IsCategoryName(name) ? name.mid(1) : QLatin1Char(' ') + name);
  }
  return lines;
}

// Reverses vlxVariablesToLines: an indented line is a variable, any other line a category. Values
// are looked up in Source by name, so a line whose name was changed counts as a new variable with
// an empty string as its value, and a removed line drops its variable.
void vlxVariablesFromLines(const QStringList& Lines, const TvlxVariables& Source, TvlxVariables& Variables)
{
  // The new list is built apart and assigned at the end, so Variables keeps its old content until
  // all lines are read.
  TvlxVariables rebuilt;
  for (const QString& line : Lines) {
    // Blank lines would otherwise become categories or variables without a usable name.
    if (line.trimmed().isEmpty()) continue;
    const QString name = IsCategoryName(line) ? line.mid(1) : QLatin1Char(' ') + line;
    // Names are the lookup key everywhere, so of two equal names only the first line counts.
    if (rebuilt.IndexOf(name) >= 0) continue;
    TvlxVariable* item = rebuilt.Add();
    item->SetName(name);
    const int source = Source.IndexOf(name);
    item->SetValue(source >= 0 ? Source.Items(source)->Value() : Variant(QString()));
  }
  Variables.Assign(&rebuilt);
}

// Splits lines of the form Field=Alias, where a leading '-' marks an unchecked field.
// "-Price=Cost" gives field "Price", alias "Cost", unchecked; a line without '=' gives the whole
// line as field and an empty alias.
std::vector<TvlxAliasEntry> vlxAliasEntries(const QStringList& FieldAliases)
{
  std::vector<TvlxAliasEntry> entries;
  for (const QString& line : FieldAliases) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    TvlxAliasEntry entry;
    // Only the first '=' separates, so an alias may itself contain one.
    entry.Field = eq < 0 ? line : line.left(eq);
    entry.Alias = eq < 0 ? QString() : line.mid(eq + 1);
    entry.Checked = !entry.Field.startsWith(QLatin1Char('-'));
    // The '-' is a mark and not part of the name; vlxAliasLines puts it back.
    if (!entry.Checked) entry.Field.remove(0, 1);
    entries.push_back(entry);
  }
  return entries;
}

// Fields decides which entries exist and in what order; FieldAliases only supplies alias texts.
// With the line "Price=Cost" and the fields Price and Qty the result is Price as "Cost" and Qty as
// "Qty". Entries come back checked, and lines for fields not in Fields drop out.
std::vector<TvlxAliasEntry> vlxUpdatedAliasEntries(const QStringList& FieldAliases, const QStringList& Fields)
{
  std::vector<TvlxAliasEntry> entries;
  for (const QString& field : Fields) {
    TvlxAliasEntry entry{field, field, true};
    for (const QString& line : FieldAliases)
      if (line.section(QLatin1Char('='), 0, 0) == field) {
        // Skips the field name and the '=' after it: for "Price=Cost" the alias starts at position
        // 6. The first matching line wins.
        entry.Alias = line.mid(field.size() + 1);
        break;
      }
    entries.push_back(entry);
  }
  return entries;
}

// Reverses vlxAliasEntries. The '=' is written even for an empty alias, so a line "Price" comes
// back as "Price=".
QStringList vlxAliasLines(const std::vector<TvlxAliasEntry>& Entries)
{
  QStringList lines;
  for (const TvlxAliasEntry& entry : Entries)
    lines << (entry.Checked ? QString() : QStringLiteral("-")) + entry.Field + QLatin1Char('=') + entry.Alias;
  return lines;
}

// ---- lines editor -------------------------------------------------------------------

TvlxStringsEditorForm::TvlxStringsEditorForm(TComponent* AOwner) : TForm(AOwner)
{
  SetPosition(poScreenCenter);
  SetClientWidth(360);
  SetClientHeight(280);
  SetCaption(vlxTextById(4800));
  Memo = vlxPlaceControl<TMemo>(this, this, 0, 0, 360, 244);
  Memo->SetWordWrap(false);
  Memo->SetScrollBars(ssBoth);
  Memo->SetOnKeyDown(TKeyEvent(this, &TvlxStringsEditorForm::MemoKeyDown));
  OkB = vlxPlaceOkCancel(this, 250, 360, CancelB);
  // With OK as the default button Enter would close the dialog instead of starting a new line;
  // Ctrl+Enter in MemoKeyDown takes over that role.
  OkB->SetDefault(false);
}

void TvlxStringsEditorForm::MemoKeyDown(TObject*, quint16& Key, TShiftState Shift)
{
  if (Key == VK_RETURN && Shift.Contains(ssCtrl))
    SetModalResult(mrOk);
  else if (Key == VK_ESCAPE)
    SetModalResult(mrCancel);
}

namespace {

// Opens the in-place edit of column 0 of Item. Edited runs once, with the
// new text, when the edit ends with a changed one; the item is editable only
// while the edit is open. The returned object's "open" property tells
// whether the edit still is.
QObject* vlxEditInPlace(QTreeWidget* Tree, QTreeWidgetItem* Item, std::function<void(const QString&)> Edited)
{
  // Serves as the context object of both connections, so deleting it when the editor closes also
  // ends them and no handler is left over for the next edit.
  auto* edit = new QObject(Tree);
  const QString old = Item->text(0);
  // Shared between calls of the handler, which would otherwise run again when Edited itself
  // changes the item's text, for example to put the old one back.
  auto done = std::make_shared<bool>(false);
  // itemChanged is also sent for other data, such as a check state, so only a new text in column 0
  // of this item counts as an edit.
  QObject::connect(Tree, &QTreeWidget::itemChanged, edit, [=](QTreeWidgetItem* Changed, int Column) {
    if (*done || Changed != Item || Column != 0 || Item->text(0) == old) return;
    *done = true;
    Edited(Item->text(0));
  });
  // The delegate commits the text before it closes the editor, so Edited has run by now.
  // closeEditor also comes after a cancelled edit, and then only the clean-up here happens.
  QObject::connect(Tree->itemDelegate(), &QAbstractItemDelegate::closeEditor, edit, [=] {
    Item->setFlags(Item->flags() & ~Qt::ItemIsEditable);
    edit->setProperty("open", false);
    edit->deleteLater();
  });
  edit->setProperty("open", true);
  // editItem opens an editor only on an editable item, so the flag must be set first.
  Item->setFlags(Item->flags() | Qt::ItemIsEditable);
  Tree->editItem(Item, 0);
  return edit;
}

}  // namespace

// ---- variables editor ---------------------------------------------------------------

TvlxVarEditorForm::TvlxVarEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer)
    : TForm(AOwner), FReport(Designer->Report()), FVariables(new TvlxVariables)
{
  // The form works on its own copy. OkBClick assigns it back to the report; closing in any other
  // way simply drops it.
  FVariables->Assign(FReport->Variables());
  vlxInitEditorDialog(this, 520, 380, 2900, true);
  ToolBar = vlxPlaceControl<TToolBar>(this, this, 0, 0, 520, 26);
  ToolBar->SetShowCaptions(true);
  ToolBar->SetButtonWidth(56);
  // Target is the member that receives the button, Key the text used for both caption and hint,
  // and Click the handler.
  struct Button {
    TToolButton** Target;
    int Key;
    void (TvlxVarEditorForm::*Click)(TObject*);
  } buttons[] = {
      {&NewCategoryB, 2901, &TvlxVarEditorForm::NewCategoryBClick},
      {&NewVarB, 2902, &TvlxVarEditorForm::NewVarBClick},
      {&EditB, 2903, &TvlxVarEditorForm::EditBClick},
      {&DeleteB, 2904, &TvlxVarEditorForm::DeleteBClick},
      {&EditListB, 2905, &TvlxVarEditorForm::EditListBClick},
      {&LoadB, 2906, &TvlxVarEditorForm::LoadBClick},
      {&SaveB, 2907, &TvlxVarEditorForm::SaveBClick},
      {&CancelB, 2, &TvlxVarEditorForm::CancelBClick},
      {&OkB, 1, &TvlxVarEditorForm::OkBClick},
  };
  for (const Button& b : buttons) {
    *b.Target = new TToolButton(this);
    (*b.Target)->SetParent(ToolBar);
    (*b.Target)->SetCaption(vlxTextById(b.Key));
    (*b.Target)->SetHint(vlxTextById(b.Key));
    (*b.Target)->SetShowHint(true);
    if (b.Click) (*b.Target)->SetOnClick(TNotifyEvent(this, b.Click));
  }
  ToolBar->Realign();
  ToolBar->SetAlign(alTop);
  // The expression memo across the bottom under its splitter; above it the
  // variables tree and, right of a second splitter, the data tree.
  ExprMemo = vlxPlaceControl<TMemo>(this, this, 0, 304, 520, 76);
  ExprMemo->SetAlign(alBottom);
  ExprMemo->SetWordWrap(false);
  ExprMemo->Font()->SetName(QStringLiteral("Courier New"));
  ExprMemo->Font()->SetHeight(-13);
  ExprMemo->SetOnChange(TNotifyEvent(this, &TvlxVarEditorForm::ExprMemoChange));
  ExprL = vlxPlaceControl<TLabel>(this, this, 0, 288, 520, 16);
  ExprL->SetAlign(alBottom);
  ExprL->SetCaption(QLatin1Char(' ') + vlxTextById(2908));
  Splitter1 = vlxPlaceControl<TSplitter>(this, this, 0, 285, 520, 3);
  Splitter1->SetAlign(alBottom);
  Splitter1->SetHeight(3);
  Panel = vlxPlaceControl<TPanel>(this, this, 120, 26, 400, 259);
  Panel->SetAlign(alRight);
  Panel->SetBevelOuter(bvNone);
  Panel->SetCaption(QString());
  Splitter2 = vlxPlaceControl<TSplitter>(this, this, 117, 26, 3, 259);
  Splitter2->SetAlign(alRight);
  Splitter2->SetWidth(3);
  VarTree = vlxPlaceControl<TTreeView>(this, this, 0, 26, 117, 259);
  VarTree->SetAlign(alClient);
  VarTree->SetOnNodeClick(TTVChangedEvent(this, &TvlxVarEditorForm::VarTreeNodeClick));
  FDataTree = vlxEmbedDataTree(this, Panel, FReport);
  FDataTree->HintPanel->SetHeight(64);
  FDataTree->SetOnDblClick(TNotifyEvent(this, &TvlxVarEditorForm::DataTreeDblClick));
  // Lets fields be dragged from the data tree into the expression, besides the double click that
  // inserts the selected one.
  vlxAcceptDataTreeDrops(FDataTree, ExprMemo);
  SetOnKeyDown(TKeyEvent(this, &TvlxVarEditorForm::FormKeyDown));
  // Comes last because it selects the root, which writes to both VarTree and ExprMemo.
  BuildTree();
}

// One position for the whole process: DoHide stores the data tree's place here and DoShow gives it
// to the next form that opens.
TPoint& TvlxVarEditorForm::LastPosition()
{
  static TPoint position{0, 0};
  return position;
}

void TvlxVarEditorForm::DataTreeDblClick(TObject*)
{
  vlxInsertFieldText(FDataTree, ExprMemo);
}

TvlxVarEditorForm::~TvlxVarEditorForm() = default;

// Restores the window first, then the two splitter sizes, and only then lets the data tree fit
// itself to the panel. The section and key names must match those in DoHide; the defaults 76 and
// 400 are the designed sizes.
void TvlxVarEditorForm::DoShow()
{
  vlxRestoreEditorLayout(FReport, this);
  if (FReport) {
    // The caller owns the ini object that GetIniFile returns, so it is released at the end of this
    // block.
    const std::unique_ptr<TCustomIniFile> ini(FReport->GetIniFile());
    const QString section = QStringLiteral("Form4.") + ClassName();
    ExprMemo->SetHeight(ini->ReadInteger(section, QStringLiteral("Split1Pos"), 76));
    Panel->SetWidth(ini->ReadInteger(section, QStringLiteral("Split2Pos"), 400));
  }
  FDataTree->UpdateSize();
  TForm::DoShow();
  if (VarTree->CanFocus()) VarTree->SetFocus();
  FDataTree->SetLastPosition(LastPosition());
}

// Stores the layout however the dialog was closed, since sizes and positions are not part of the
// edit that Cancel discards.
void TvlxVarEditorForm::DoHide()
{
  vlxSaveEditorLayout(FReport, this);
  if (FReport) {
    const std::unique_ptr<TCustomIniFile> ini(FReport->GetIniFile());
    const QString section = QStringLiteral("Form4.") + ClassName();
    ini->WriteInteger(section, QStringLiteral("Split1Pos"), ExprMemo->Height());
    ini->WriteInteger(section, QStringLiteral("Split2Pos"), Panel->Width());
    ini->UpdateFile();
  }
  LastPosition() = FDataTree->GetLastPosition();
  TForm::DoHide();
}

// Rebuilds all nodes from FVariables and ends with the root selected. Earlier node pointers are
// invalid afterwards, so callers have to find their node again.
void TvlxVarEditorForm::BuildTree()
{
  // Keeps ExprMemoChange from storing anything while nodes and the current variable are being
  // replaced.
  FUpdating = true;
  FCurrentVariable.clear();
  VarTree->ClearNodes();
  TTreeNode* root = VarTree->AddChild(nullptr, QString());
  root->SetImageIndex(66);
  // Found in a pass of its own, because the placing of a variable ahead of the first category
  // depends on whether any category follows.
  FHasCategories = false;
  for (int i = 0; i < FVariables->Count(); ++i)
    FHasCategories = FHasCategories || IsCategoryName(FVariables->Items(i)->Name());
  TTreeNode* category = root;
  for (int i = 0; i < FVariables->Count(); ++i) {
    const QString name = FVariables->Items(i)->Name();
    // Without categories the variables hang directly under the root. As soon as there is one,
    // variables listed ahead of the first category get no node, though they stay in FVariables.
    if (IsCategoryName(name)) {
      category = VarTree->AddChild(root, name.mid(1));
      category->SetImageIndex(66);
    } else if (!FHasCategories || category != root) {
      VarTree->AddChild(category, name)->SetImageIndex(80);
    }
  }
  UpdateRootCaption();
  VarTree->FullExpand();
  VarTree->MakeVisible(root);
  FUpdating = false;
  Select(root);
}

// Depends on whether the root has children, so it must run after nodes are added or removed.
void TvlxVarEditorForm::UpdateRootCaption()
{
  TTreeNode* root = Root();
  root->SetText(
      vlxGlobalResources().Get(root->Count() ? QStringLiteral("vaVar") : QStringLiteral("vaNoVar")));
}

// Looks at the direct children only and compares the text exactly, including case.
TTreeNode* TvlxVarEditorForm::FindNode(TTreeNode* Parent, const QString& Text) const
{
  for (int i = 0; i < Parent->Count(); ++i)
    if (Parent->Item(i)->Text() == Text) return Parent->Item(i);
  return nullptr;
}

// Makes Node current and shows its expression. The root, a category or null clears
// FCurrentVariable and the memo, which other methods use to detach the memo from any variable.
void TvlxVarEditorForm::Select(TTreeNode* Node)
{
  if (Node && VarTree->Selected() != Node) VarTree->SetSelected(Node);
  // Setting the memo's text may fire ExprMemoChange, which must not store the shown text as if the
  // user had typed it.
  FUpdating = true;
  const bool variable = Node && Node != Root() && !IsCategory(Node);
  FCurrentVariable = variable ? Node->Text() : QString();
  ExprMemo->SetText(variable ? VarToStr(FVariables->Variables(FCurrentVariable)) : QString());
  FUpdating = false;
}

void TvlxVarEditorForm::VarTreeNodeClick(TObject*, TTreeNode* Node)
{
  Select(Node);
}

// Needs no separate apply step: when a node is left or OK is pressed, the working copy already
// holds the text.
void TvlxVarEditorForm::ExprMemoChange(TObject*)
{
  // The expression is stored as typed into the variable it belongs to.
  if (FUpdating || FCurrentVariable.isEmpty()) return;
  FVariables->SetVariables(FCurrentVariable, ExprMemo->Text());
}

void TvlxVarEditorForm::NewCategoryBClick(TObject*)
{
  // The prefix's leading space makes the name a category, so the free name is tested in its stored
  // form, while the node shows it without the space.
  const QString name = vlxFreeName(QStringLiteral(" New Category"),
                                   [this](const QString& n) { return FVariables->IndexOf(n) >= 0; });
  FVariables->Add()->SetName(name);
  // The first category changes the shape of the tree, as variables no longer sit under the root.
  // The rebuild replaces the nodes, so the new one is looked up by its text.
  if (!FHasCategories) {
    BuildTree();
    Select(FindNode(Root(), name.mid(1)));
    return;
  }
  TTreeNode* node = VarTree->AddChild(Root(), name.mid(1));
  node->SetImageIndex(66);
  UpdateRootCaption();
  Select(node);
}

// Picks the category for a new variable: the selected one, else the one holding the selected
// variable, else the last in the tree. It is null only when the root has no children.
TTreeNode* TvlxVarEditorForm::TargetCategory() const
{
  TTreeNode* selected = VarTree->Selected();
  if (IsCategory(selected)) return selected;
  if (selected && selected != Root() && IsCategory(selected->Parent())) return selected->Parent();
  return Root()->Count() ? Root()->Item(Root()->Count() - 1) : nullptr;
}

void TvlxVarEditorForm::NewVarBClick(TObject*)
{
  // Variables are added only inside a category. With these two checks passed TargetCategory has at
  // least the last category to return, so its result can be used without a null test.
  if (!Root()->Count() || !FHasCategories) return;
  TTreeNode* category = TargetCategory();
  const QString name = vlxFreeName(QStringLiteral("New Variable"),
                                   [this](const QString& n) { return FVariables->IndexOf(n) >= 0; });
  FVariables->AddVariable(category->Text(), name, QString());
  TTreeNode* node = VarTree->AddChild(category, name);
  node->SetImageIndex(80);
  category->SetExpanded(true);
  Select(node);
}

// Remembers node and old text for NodeEdited, which runs later when the edit ends and gets only
// the new text. The root is a caption and cannot be renamed, and a second edit cannot start while
// one is open.
void TvlxVarEditorForm::EditBClick(TObject*)
{
  TTreeNode* node = VarTree->Selected();
  if (!node || node == Root() || Editing()) return;
  FEditedNode = node;
  FEditedText = node->Text();
  FEdit = vlxEditInPlace(VarTree->TreeWidget(), node->TreeItem(),
                         [this](const QString& Text) { NodeEdited(Text); });
}

// The tree already shows the new text at this point, so a refused name has to be put back, while
// an accepted one still has to be carried into FVariables.
void TvlxVarEditorForm::NodeEdited(const QString& Text)
{
  TTreeNode* node = FEditedNode;
  const QString old = FEditedText;
  const bool category = IsCategory(node);
  // The stored name of a category has the leading space that its node leaves out, so both names
  // are brought to the stored form before the lookup.
  const QString oldName = category ? QLatin1Char(' ') + old : old;
  const QString newName = category ? QLatin1Char(' ') + Text : Text;
  // Names compare ignoring case: only a change of case renames in place.
  const int existing = FVariables->IndexOf(newName);
  // Renaming "Total" to "TOTAL" finds the same index twice and passes; taking the name of another
  // variable finds a different index and is refused.
  const bool taken = existing >= 0 && existing != FVariables->IndexOf(oldName);
  if (Text.isEmpty() || taken) {
    node->SetText(old);
    if (taken) vlxShowErrorBox(vlxGlobalResources().Get(QStringLiteral("vaDupName")));
    return;
  }
  FVariables->Items(FVariables->IndexOf(oldName))->SetName(newName);
  // The memo stores by name, so without this further typing would go to the old name.
  if (!category) FCurrentVariable = Text;
}

// Names go to the delete calls as the node shows them, without a category's leading space. The
// rebuild then removes the nodes and updates FHasCategories, which may change if the last category
// went.
void TvlxVarEditorForm::DeleteBClick(TObject*)
{
  TTreeNode* node = VarTree->Selected();
  if (!node || node == Root()) return;
  if (IsCategory(node))
    FVariables->DeleteCategory(node->Text());
  else
    FVariables->DeleteVariable(node->Text());
  BuildTree();
}

// Edits all names as text, one per line. The values are not shown but survive for each name that
// is still there on return.
void TvlxVarEditorForm::EditListBClick(TObject*)
{
  TvlxStringsEditorForm form(this);
  form.Memo->SetText(vlxVariablesToLines(*FVariables).join(QStringLiteral("\r\n")));
  if (form.ShowModal() != mrOk) return;
  // FVariables is the target of the conversion, so the old values are read from a separate copy.
  TvlxVariables source;
  source.Assign(FVariables.get());
  vlxVariablesFromLines(form.Memo->Text().split(QStringLiteral("\r\n")), source, *FVariables);
  BuildTree();
}

void TvlxVarEditorForm::LoadBClick(TObject*)
{
  TOpenDialog dialog(nullptr);
  dialog.SetFilter(DictionaryFilter(2909));
  dialog.SetDefaultExt(QStringLiteral("vd3"));
  if (!dialog.Execute()) return;
  // Loads into the working copy only, so the report stays as it was until OK.
  FVariables->LoadFromFile(dialog.FileName());
  BuildTree();
}

// Writes the working copy with the edits made so far, whether or not the report ever receives
// them.
void TvlxVarEditorForm::SaveBClick(TObject*)
{
  Select(Root());
  TSaveDialog dialog(nullptr);
  dialog.SetFilter(DictionaryFilter(2910));
  dialog.SetDefaultExt(QStringLiteral("vd3"));
  if (!dialog.Execute()) return;
  QString fileName = dialog.FileName();
  // "vars" becomes "vars.vd3", while "vars.txt" keeps its own suffix.
  if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".vd3");
  FVariables->SaveToFile(fileName);
}

// Replaces the report's whole list with the working copy; this is the one place where the form
// changes the report's variables.
void TvlxVarEditorForm::OkBClick(TObject*)
{
  Select(Root());
  FReport->Variables()->Assign(FVariables.get());
  SetModalResult(mrOk);
}

void TvlxVarEditorForm::CancelBClick(TObject*)
{
  SetModalResult(mrCancel);
}

// The order of the tests matters: Ctrl+Enter must be seen before plain Enter, and the in-place
// edit must be let through before Escape would close the dialog. Key is set to 0 only for handled
// keys; each early return leaves the key to the focused control.
void TvlxVarEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState Shift)
{
  if (Key == VK_RETURN && Shift == TShiftState{ssCtrl}) {
    OkBClick(this);
  } else if (Key == VK_F1) {
    vlxGlobalResources().Help(this);
  } else if (Editing()) {
    // The open in-place edit takes Enter and Escape itself.
    return;
  } else if (Key == VK_ESCAPE) {
    SetModalResult(mrCancel);
  } else if (VarTree->Focused()) {
    // These keys act on the tree only, since in the expression memo Enter, Insert and Delete
    // belong to text editing.
    if (Key == VK_RETURN || Key == kKeyF2)
      EditBClick(this);
    else if (Key == VK_INSERT)
      (Root()->Count() ? NewVarBClick(this) : NewCategoryBClick(this));
    else if (Key == VK_DELETE)
      DeleteBClick(this);
    else
      return;
  } else {
    return;
  }
  Key = 0;
}

// ---- group editor -------------------------------------------------------------------

TvlxGroupEditorForm::TvlxGroupEditorForm(TComponent* AOwner, TvlxCustomDesigner* Designer)
    : TForm(AOwner), FDesigner(Designer)
{
  vlxInitEditorDialog(this, 300, 300, 3200);
  BreakOnL = vlxPlaceGroup(this, 4, 4, 292, 136, 3201);
  DataFieldRB = vlxPlaceControl<TRadioButton>(this, BreakOnL, 8, 18, 276, 17, 3203);
  DataFieldRB->SetChecked(true);
  DataFieldRB->SetOnClick(TNotifyEvent(this, &TvlxGroupEditorForm::ModeClick));
  DataSetCB = vlxPlaceControl<TComboBox>(this, BreakOnL, 24, 38, 126, 21);
  DataSetCB->SetStyle(csDropDownList);
  DataSetCB->SetOnChange(TNotifyEvent(this, &TvlxGroupEditorForm::DataSetCBChange));
  DataFieldCB = vlxPlaceControl<TComboBox>(this, BreakOnL, 156, 38, 128, 21);
  ExpressionRB = vlxPlaceControl<TRadioButton>(this, BreakOnL, 8, 70, 276, 17, 3204);
  ExpressionRB->SetOnClick(TNotifyEvent(this, &TvlxGroupEditorForm::ModeClick));
  ExpressionE = vlxPlaceControl<TvlxComboEdit>(this, BreakOnL, 24, 92, 260, 21);
  ExpressionE->SetOnButtonClick(TNotifyEvent(this, &TvlxGroupEditorForm::ExpressionEButtonClick));
  OptionsL = vlxPlaceGroup(this, 4, 144, 292, 120, 3202);
  KeepGroupTogetherCB = vlxPlaceControl<TCheckBox>(this, OptionsL, 8, 18, 276, 17, 3205);
  StartNewPageCB = vlxPlaceControl<TCheckBox>(this, OptionsL, 8, 38, 276, 17, 3206);
  OutlineCB = vlxPlaceControl<TCheckBox>(this, OptionsL, 8, 58, 276, 17, 3207);
  DrillCB = vlxPlaceControl<TCheckBox>(this, OptionsL, 8, 78, 276, 17);
  DrillCB->SetCaption(vlxGlobalResources().Get(QStringLiteral("bvDrillDown")));
  ResetCB = vlxPlaceControl<TCheckBox>(this, OptionsL, 8, 98, 276, 17);
  ResetCB->SetCaption(vlxGlobalResources().Get(QStringLiteral("bvResetPageNo")));
  OkB = vlxPlaceOkCancel(this, 270, 300, CancelB);
  SetOnShow(TNotifyEvent(this, &TvlxGroupEditorForm::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxGroupEditorForm::FormHide));
  SetOnKeyDown(TKeyEvent(this, &TvlxGroupEditorForm::FormKeyDown));
  vlxMirrorControls({this, BreakOnL, OptionsL});
}

// Shows the condition in one of two modes. If the report can split it into a dataset and a field,
// both lists are set; otherwise the text goes to the expression box as it stands. An empty
// condition starts in field mode with the first dataset.
void TvlxGroupEditorForm::FormShow(TObject*)
{
  FReport = GroupHeader->Report();
  DataSetCB->Items()->Clear();
  if (FReport) FReport->GetDataSetList(*DataSetCB->Items());
  const QString condition = GroupHeader->Condition();
  TvlxDataSet* dataset = nullptr;
  QString field;
  if (FReport) FReport->GetDatasetAndField(condition, dataset, field);
  if (condition.isEmpty()) {
    DataSetCB->SetItemIndex(DataSetCB->Items()->Count() ? 0 : -1);
    DataSetCBChange(this);
    DataFieldRB->SetChecked(true);
  } else if (dataset && !field.isEmpty()) {
    // FReport needs no test here, because dataset can be set only by the report's own lookup
    // above.
    DataSetCB->SetItemIndex(DataSetCB->Items()->IndexOf(FReport->GetAlias(dataset)));
    // Fills the field list for the chosen dataset before the field's name is put in.
    DataSetCBChange(this);
    DataFieldCB->SetText(field);
    DataFieldRB->SetChecked(true);
  } else {
    ExpressionE->SetText(condition);
    ExpressionRB->SetChecked(true);
  }
  // Brings the enabled state of the inputs in line with the radio button chosen above.
  ModeClick(this);
  KeepGroupTogetherCB->SetChecked(GroupHeader->KeepTogether());
  StartNewPageCB->SetChecked(GroupHeader->StartNewPage());
  // The box shows only whether there is any outline text, not which; on OK a checked box stores
  // the group condition as that text.
  OutlineCB->SetChecked(!GroupHeader->OutlineText().trimmed().isEmpty());
  DrillCB->SetChecked(GroupHeader->DrillDown());
  ResetCB->SetChecked(GroupHeader->ResetPageNumbers());
}

// Writes back only after OK; any other way of closing leaves the group header alone.
void TvlxGroupEditorForm::FormHide(TObject*)
{
  if (ModalResult() != mrOk) return;
  // Field mode joins the two boxes in the form that FormShow splits again: dataset Orders and
  // field City give Orders."City".
  const QString condition = DataFieldRB->Checked() ? DataSetCB->Text() + QStringLiteral(".\"") +
                                                         DataFieldCB->Text() + QLatin1Char('"')
                                                   : ExpressionE->Text();
  GroupHeader->SetCondition(condition);
  GroupHeader->SetKeepTogether(KeepGroupTogetherCB->Checked());
  GroupHeader->SetStartNewPage(StartNewPageCB->Checked());
  GroupHeader->SetDrillDown(DrillCB->Checked());
  GroupHeader->SetResetPageNumbers(ResetCB->Checked());
  GroupHeader->SetOutlineText(OutlineCB->Checked() ? condition : QString());
}

void TvlxGroupEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

// Only the inputs of the chosen mode can be used; the others keep their content, so switching back
// loses nothing.
void TvlxGroupEditorForm::ModeClick(TObject*)
{
  DataSetCB->SetEnabled(DataFieldRB->Checked());
  DataFieldCB->SetEnabled(DataFieldRB->Checked());
  ExpressionE->SetEnabled(ExpressionRB->Checked());
}

// An unknown dataset name or a missing report leaves the field list empty.
void TvlxGroupEditorForm::DataSetCBChange(TObject*)
{
  DataFieldCB->Items()->Clear();
  if (TvlxDataSet* dataset = FReport ? FReport->GetDataset(DataSetCB->Text()) : nullptr)
    dataset->GetFieldList(*DataFieldCB->Items());
}

void TvlxGroupEditorForm::ExpressionEButtonClick(TObject*)
{
  vlxEditFieldExpression(FDesigner, ExpressionE);
}

// ---- data band editor ---------------------------------------------------------------

TvlxDataBandEditorForm::TvlxDataBandEditorForm(TComponent* AOwner) : TForm(AOwner)
{
  vlxInitEditorDialog(this, 260, 290, 3100);
  DatasetsLB = vlxPlaceControl<TListBox>(this, this, 4, 4, 252, 210);
  DatasetsLB->SetItemHeight(18);
  DatasetsLB->SetOnClick(TNotifyEvent(this, &TvlxDataBandEditorForm::DatasetsLBClick));
  DatasetsLB->SetOnDblClick(TNotifyEvent(this, &TvlxDataBandEditorForm::DatasetsLBDblClick));
  RecordsL = vlxPlaceControl<TLabel>(this, this, 8, 226, 150, 16, 3101);
  RecordsE = vlxPlaceControl<TEdit>(this, this, 160, 222, 96, 21);
  OkB = vlxPlaceOkCancel(this, 258, 260, CancelB);
  SetOnShow(TNotifyEvent(this, &TvlxDataBandEditorForm::FormShow));
  SetOnCloseQuery(TCloseQueryEvent(this, &TvlxDataBandEditorForm::FormCloseQuery));
  SetOnKeyDown(TKeyEvent(this, &TvlxDataBandEditorForm::FormKeyDown));
  vlxMirrorControls({this});
}

// Row 0 stands for no dataset and carries a null object. It is added after the sort so that it
// stays on top, and the other rows carry their dataset as object.
void TvlxDataBandEditorForm::FormShow(TObject*)
{
  TStringList datasets;
  if (TvlxReport* report = DataBand->Report()) report->GetDataSetList(datasets);
  datasets.Sort();
  DatasetsLB->Items()->Clear();
  DatasetsLB->Items()->AddObject(vlxGlobalResources().Get(QStringLiteral("dbNotAssigned")), nullptr);
  for (int i = 0; i < datasets.Count(); ++i)
    DatasetsLB->Items()->AddObject(datasets.Strings(i), datasets.Objects(i));
  const int index = DatasetsLB->Items()->IndexOfObject(DataBand->DataSet());
  // Falls back to row 0 both when the band has no dataset and when its dataset is not in the
  // report's list.
  DatasetsLB->SetItemIndex(DataBand->DataSet() && index > 0 ? index : 0);
  RecordsE->SetText(QString::number(DataBand->RowCount()));
}

// Checks the count before anything is written, so a refused OK leaves the band unchanged and the
// dialog open. Empty text, letters and values outside 0 to 32767 are refused; blanks around the
// number are not.
void TvlxDataBandEditorForm::FormCloseQuery(TObject*, bool& CanClose)
{
  if (ModalResult() != mrOk) return;
  bool ok = false;
  const int records = RecordsE->Text().trimmed().toInt(&ok);
  if (!ok || records < 0 || records > 32767) {
    vlxShowErrorBox(vlxResourceText(QStringLiteral("prInvProp"), QStringLiteral("Invalid property value")));
    CanClose = false;
    return;
  }
  // No selection (-1) counts as row 0, whose null object clears the band's dataset.
  const int index = std::max(0, DatasetsLB->ItemIndex());
  DataBand->SetDataSet(static_cast<TvlxDataSet*>(DatasetsLB->Items()->Objects(index)));
  DataBand->SetRowCount(records);
}

void TvlxDataBandEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

// Choosing a real dataset resets the fixed record count to 0; choosing row 0 leaves the typed
// count alone.
void TvlxDataBandEditorForm::DatasetsLBClick(TObject*)
{
  if (DatasetsLB->ItemIndex() > 0) RecordsE->SetText(QStringLiteral("0"));
}

// Closes as OK does, so the count still has to pass FormCloseQuery.
void TvlxDataBandEditorForm::DatasetsLBDblClick(TObject*)
{
  SetModalResult(mrOk);
}

// ---- report-data dialog -------------------------------------------------------------

namespace {

// The size the user last gave the report-data dialog, for the rest of the
// process (empty: the designed size).
TSize& ReportDataFormSize()
{
  static TSize size;
  return size;
}

}  // namespace

TvlxReportDataForm::TvlxReportDataForm(TComponent* AOwner, TvlxReport* Report, bool Standalone)
    : TForm(AOwner), FReport(Report), FStandalone(Standalone)
{
  vlxInitEditorDialog(this, 280, 320, FStandalone ? 5800 : 2800, true);
  DatasetsLB = vlxPlaceControl<TCheckListBox>(this, this, 4, 4, 272, 279);
  DatasetsLB->SetOnClickCheck(TNotifyEvent(this, &TvlxReportDataForm::DatasetsLBClickCheck));
  OkB = vlxPlaceOkCancel(this, 291, 280, CancelB);
  SetOnShow(TNotifyEvent(this, &TvlxReportDataForm::FormShow));
  SetOnHide(TNotifyEvent(this, &TvlxReportDataForm::FormHide));
  SetOnResize(TNotifyEvent(this, &TvlxReportDataForm::FormResize));
  SetOnKeyDown(TKeyEvent(this, &TvlxReportDataForm::FormKeyDown));
}

// Fills the list in one of two ways: standalone with the connection names from the registry,
// otherwise with datasets. Standalone rows carry only text, dataset rows carry the dataset as
// object, and FormHide reads them back accordingly.
void TvlxReportDataForm::FormShow(TObject*)
{
  if (const TSize size = ReportDataFormSize(); size.cx > 0 && size.cy > 0) {
    SetWidth(size.cx);
    SetHeight(size.cy);
  }
  DatasetsLB->Items()->Clear();
  if (FStandalone) {
    const QString current = FReport->ReportOptions()->ConnectionName();
    // Machine-wide names come before those of the user. A root without the key is skipped, and a
    // name present under both gets two rows.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      TRegistry registry;
      registry.SetRootKey(root);
      if (!registry.OpenKeyReadOnly(TvlxReportOptions::ConnectionsKey())) continue;
      for (const QString& name : registry.GetValueNames()) {
        const int index = DatasetsLB->Items()->Add(name);
        if (name.compare(current, Qt::CaseInsensitive) != 0) continue;
        DatasetsLB->SetChecked(index, true);
        // DatasetsLBClickCheck needs the row that is already checked to tell it from the one the
        // user checks next.
        FLastChecked = index;
      }
    }
    return;
  }
  TStringList datasets;
  // The enabled datasets, if there are any, limit the choice; only without them are the active
  // ones offered.
  if (FReport->EnabledDataSets()->Count())
    for (int i = 0; i < FReport->EnabledDataSets()->Count(); ++i) {
      if (TvlxDataSet* ds = FReport->EnabledDataSets()->GetItem(i)->DataSet())
        datasets.AddObject(ds->UserName(), ds);
    }
  else
    FReport->GetActiveDataSetList(datasets);
  datasets.Sort();
  const bool designing = FReport->Designer() != nullptr;
  for (int i = 0; i < datasets.Count(); ++i) {
    auto* ds = static_cast<TvlxDataSet*>(datasets.Objects(i));
    TComponent* owner = ds->Owner();
    QString text = ds->UserName();
    // While designing, a dataset that sits on a form or data module also shows where it comes
    // from, as in "Orders  (MainForm.OrdersSet)". A dataset owned by a different report is left
    // out.
    if (designing && (dynamic_cast<TCustomForm*>(owner) || dynamic_cast<TDataModule*>(owner)))
      text += QStringLiteral("  (") + owner->Name() + QLatin1Char('.') + ds->Name() + QLatin1Char(')');
    else if (dynamic_cast<TvlxReport*>(owner) && owner != FReport)
      continue;
    // The dataset travels as the row's object, because the text may carry the owner suffix and
    // could not serve to find it again.
    const int index = DatasetsLB->Items()->AddObject(text, ds);
    DatasetsLB->SetChecked(index, FReport->DataSets()->Find(ds) != nullptr);
  }
}

void TvlxReportDataForm::FormHide(TObject*)
{
  // Stored before the result is tested, so the size is kept after Cancel too.
  ReportDataFormSize() = TSize{Width(), Height()};
  if (ModalResult() != mrOk) return;
  if (FStandalone) {
    // Clearing first means that no checked row leaves the report without a connection name.
    FReport->ReportOptions()->SetConnectionName(QString());
    for (int i = 0; i < DatasetsLB->Count(); ++i)
      if (DatasetsLB->Checked(i))
        FReport->ReportOptions()->SetConnectionName(DatasetsLB->Items()->Strings(i));
    return;
  }
  // The report's list is rebuilt from the checked rows alone, in the order shown.
  FReport->DataSets()->Clear();
  for (int i = 0; i < DatasetsLB->Count(); ++i)
    if (DatasetsLB->Checked(i))
      FReport->DataSets()->Add(static_cast<TvlxDataSet*>(DatasetsLB->Items()->Objects(i)));
}

// Keeps 4 pixels at the edges and between the controls. With a client height of 320 and buttons 25
// high the list is 283 high and ends at 287, and the buttons start at 291.
void TvlxReportDataForm::FormResize(TObject*)
{
  DatasetsLB->SetBounds(4, 4, ClientWidth() - 8, ClientHeight() - OkB->Height() - 12);
  // Cancel is placed first because the position of OK is derived from it.
  CancelB->SetLeft(ClientWidth() - CancelB->Width() - 4);
  OkB->SetLeft(CancelB->Left() - OkB->Width() - 4);
  OkB->SetTop(ClientHeight() - OkB->Height() - 4);
  CancelB->SetTop(OkB->Top());
}

void TvlxReportDataForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1) vlxGlobalResources().Help(this);
}

// Makes the check boxes act like radio buttons that can also be all off; only standalone mode
// needs this, as several datasets may be checked.
void TvlxReportDataForm::DatasetsLBClickCheck(TObject*)
{
  if (!FStandalone) return;
  // With row 2 checked before and row 5 checked now, 5 is found as the new one and 2 is cleared.
  // Unchecking row 5 afterwards finds none, so checked stays -1 and nothing is selected.
  int checked = -1;
  for (int i = 0; i < DatasetsLB->Count(); ++i)
    if (DatasetsLB->Checked(i) && i != FLastChecked) checked = i;
  for (int i = 0; i < DatasetsLB->Count(); ++i)
    if (i != checked) DatasetsLB->SetChecked(i, false);
  FLastChecked = checked;
}

// ---- aliases editor -----------------------------------------------------------------

TvlxAliasesEditorForm::TvlxAliasesEditorForm(TComponent* AOwner) : TForm(AOwner)
{
  vlxInitEditorDialog(this, 320, 340, 3600);
  DSAliasL = vlxPlaceControl<TLabel>(this, this, 8, 8, 300, 16, 3602);
  DSAliasE = vlxPlaceControl<TEdit>(this, this, 8, 26, 304, 21);
  AliasesL = vlxPlaceControl<TLabel>(this, this, 8, 56, 300, 16, 3603);
  AliasesLV = vlxPlaceControl<TTreeView>(this, this, 8, 74, 304, 200);
  // A list of rows: the alias and the field, a check box on each.
  QTreeWidget* list = AliasesLV->TreeWidget();
  list->setRootIsDecorated(false);
  list->setHeaderHidden(false);
  list->setColumnCount(2);
  list->setHeaderLabels({vlxGlobalResources().Get(QStringLiteral("alUserName")),
                         vlxGlobalResources().Get(QStringLiteral("alOriginal"))});
  list->setColumnWidth(0, 150);
  list->setAllColumnsShowFocus(true);
  // The double click selects the row first, and EditAlias then works on the selected row.
  QObject::connect(list, &QTreeWidget::itemDoubleClicked, list, [this] { EditAlias(); });
  HintL = vlxPlaceControl<TLabel>(this, this, 8, 278, 300, 16, 3601);
  ResetB = vlxPlaceControl<TButton>(this, this, 8, 306, 70, 25, 3604);
  ResetB->SetOnClick(TNotifyEvent(this, &TvlxAliasesEditorForm::ResetBClick));
  UpdateB = vlxPlaceControl<TButton>(this, this, 82, 306, 70, 25, 3605);
  UpdateB->SetOnClick(TNotifyEvent(this, &TvlxAliasesEditorForm::UpdateBClick));
  OkB = vlxPlaceOkCancel(this, 306, 320, CancelB);
  SetOnShow(TNotifyEvent(this, &TvlxAliasesEditorForm::FormShow));
  SetOnCloseQuery(TCloseQueryEvent(this, &TvlxAliasesEditorForm::FormCloseQuery));
  SetOnKeyDown(TKeyEvent(this, &TvlxAliasesEditorForm::FormKeyDown));
  vlxMirrorControls({this});
}

// Row i of the tree stands for FEntries[i]. The other methods rely on this, so rows must not be
// sorted, added or removed except here.
void TvlxAliasesEditorForm::ShowEntries(const std::vector<TvlxAliasEntry>& Entries)
{
  FEntries = Entries;
  AliasesLV->ClearNodes();
  for (const TvlxAliasEntry& entry : FEntries) {
    QTreeWidgetItem* item = AliasesLV->AddChild(nullptr, entry.Alias)->TreeItem();
    item->setText(1, entry.Field);
    item->setCheckState(0, entry.Checked ? Qt::Checked : Qt::Unchecked);
  }
  SetAliasIndex(FEntries.empty() ? -1 : 0);
}

int TvlxAliasesEditorForm::AliasCount() const
{
  return AliasesLV->TopCount();
}

bool TvlxAliasesEditorForm::AliasChecked(int Index) const
{
  return AliasesLV->TopItem(Index)->TreeItem()->checkState(0) == Qt::Checked;
}

void TvlxAliasesEditorForm::SetAliasChecked(int Index, bool Value)
{
  AliasesLV->TopItem(Index)->TreeItem()->setCheckState(0, Value ? Qt::Checked : Qt::Unchecked);
}

int TvlxAliasesEditorForm::AliasIndex() const
{
  TTreeNode* node = AliasesLV->Selected();
  for (int i = 0; node && i < AliasesLV->TopCount(); ++i)
    if (AliasesLV->TopItem(i) == node) return i;
  return -1;
}

// An index outside the rows, such as -1 for an empty list, clears the selection.
void TvlxAliasesEditorForm::SetAliasIndex(int Index)
{
  AliasesLV->SetSelected(Index >= 0 && Index < AliasesLV->TopCount() ? AliasesLV->TopItem(Index) : nullptr);
}

// Joins the two halves of the state: alias texts are kept up to date in FEntries by EditAlias,
// while the check marks live only in the tree.
std::vector<TvlxAliasEntry> TvlxAliasesEditorForm::Entries() const
{
  std::vector<TvlxAliasEntry> entries = FEntries;
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i].Checked = AliasChecked(int(i));
  return entries;
}

// Gets the field list with no aliases set, so that it holds the dataset's own names. The aliases
// are saved, cleared for the one call and put back, and the dataset ends as it was.
QStringList TvlxAliasesEditorForm::FieldNames() const
{
  TStringList aliases;
  aliases.Assign(DataSet->FieldAliases());
  DataSet->FieldAliases()->Clear();
  TStringList fields;
  DataSet->GetFieldList(fields);
  DataSet->FieldAliases()->Assign(&aliases);
  QStringList names;
  for (int i = 0; i < fields.Count(); ++i)
    names << fields.Strings(i);
  return names;
}

void TvlxAliasesEditorForm::FormShow(TObject*)
{
  DSAliasE->SetText(DataSet->UserName());
  QStringList lines;
  for (int i = 0; i < DataSet->FieldAliases()->Count(); ++i)
    lines << DataSet->FieldAliases()->Strings(i);
  // A dataset without stored aliases starts with one checked row per field, named after the field.
  if (lines.isEmpty())
    ResetBClick(this);
  else
    ShowEntries(vlxAliasEntries(lines));
}

// With no alias lines to match, each field gets its own name as alias. Only the list shown
// changes; the dataset is written on OK.
void TvlxAliasesEditorForm::ResetBClick(TObject*)
{
  ShowEntries(vlxUpdatedAliasEntries({}, FieldNames()));
}

// Fetches the fields anew and keeps the aliases that still match: new fields appear under their
// own name and vanished ones go. The dataset's stored lines count only while the list is empty.
void TvlxAliasesEditorForm::UpdateBClick(TObject*)
{
  QStringList lines;
  for (int i = 0; i < DataSet->FieldAliases()->Count(); ++i)
    lines << DataSet->FieldAliases()->Strings(i);
  // The aliases as edited so far count as the current ones.
  if (!FEntries.empty()) lines = vlxAliasLines(Entries());
  ShowEntries(vlxUpdatedAliasEntries(lines, FieldNames()));
}

// Edits the alias of the selected row, unless none is selected or an edit is already open.
void TvlxAliasesEditorForm::EditAlias()
{
  const int index = AliasIndex();
  if (index < 0 || Editing()) return;
  QTreeWidgetItem* item = AliasesLV->TopItem(index)->TreeItem();
  FEdit = vlxEditInPlace(AliasesLV->TreeWidget(), item, [this, index, item](const QString& Text) {
    TvlxAliasEntry& entry = FEntries[size_t(index)];
    // An alias may not be left empty, so clearing it brings back the field name, which is then
    // shown in the row as well.
    entry.Alias = Text.isEmpty() ? entry.Field : Text;
    if (Text.isEmpty()) item->setText(0, entry.Alias);
  });
}

// Sets the user name first because that may throw. In that case the message is shown, the dialog
// stays open and the field aliases are not yet touched.
void TvlxAliasesEditorForm::FormCloseQuery(TObject*, bool& CanClose)
{
  if (ModalResult() != mrOk) return;
  try {
    DataSet->SetUserName(DSAliasE->Text());
  } catch (const Exception& e) {
    vlxShowErrorBox(e.Message());
    CanClose = false;
    return;
  }
  TStringList lines;
  for (const QString& line : vlxAliasLines(Entries()))
    lines.Add(line);
  // Replaces all lines at once; unchecked fields are kept too, with a leading '-'.
  DataSet->FieldAliases()->Assign(&lines);
}

// As in the variables form, Key is set to 0 only when the key was handled here. Enter starts an
// edit only while the list has the focus, so elsewhere it can still reach the default button.
void TvlxAliasesEditorForm::FormKeyDown(TObject*, quint16& Key, TShiftState)
{
  if (Key == VK_F1)
    vlxGlobalResources().Help(this);
  else if (Key == kKeyF5)
    UpdateBClick(this);
  else if (Editing())
    // The open in-place edit takes Enter and Escape itself.
    return;
  else if ((Key == VK_RETURN || Key == kKeyF2) && AliasesLV->Focused())
    EditAlias();
  else
    return;
  Key = 0;
}

}  // namespace velmora
