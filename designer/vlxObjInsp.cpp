/*
 * Shows the properties or events of the selected objects as a grid of rows and lets the user edit
 * the value of the current row in place. FModel holds the selection, the rows, the current row and
 * the splitter position, while the form paints them on PB and lays one shared edit box, with up to
 * two small buttons, over the current row. Typed text travels from Edit1 through CommitPending and
 * Commit into the model, and AfterChange then reports it through OnModify. A change of rows has to
 * be followed by Layout, which sizes the scrolled panel and puts the editor back in place.
 * FUpdatingObjectsCB, FUpdatingPB and FDisableUpdate keep the form's own changes from being taken
 * for the user's.
 */
#include "designer/vlxObjInsp.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

#include "core/vlxContracts.h"
#include "core/vlxMemo.h"
#include "core/vlxPages.h"
#include "core/vlxResources.h"
#include "core/vlxUtils.h"
#include "designer/vlxDesignerCtrls.h"
#include "designer/vlxPopupForm.h"
#include "platform/base/Exceptions.h"
#include "platform/base/IniFiles.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Colors.h"
#include "platform/widgets/ListBoxDraw.h"
#include "platform/widgets/Menus.h"
#include "preview/vlxDock.h"

namespace velmora {

namespace {

// The double-click time of the edit box after a row press.
constexpr qint64 DoubleClickTime = 500;

// Gives the object list its text in the form "Name: ClassName". The cast yields null for a null
// pointer or an object that is no component, and the entry is then empty.
QString ObjectEntry(TObject* Object)
{
  auto* c = dynamic_cast<TComponent*>(Object);
  return c ? c->Name() + QStringLiteral(": ") + c->ClassName() : QString();
}

}  // namespace

// The grid's wheel and the pointer leaving it.
class TInspectorGridEvents : public QObject {
 public:
  explicit TInspectorGridEvents(TvlxObjectInspector* Inspector) : FInspector(Inspector) {}
  // One filter serves the grid, the scroll box, its client widget and the hint window. The pointer
  // is therefore taken from the global cursor and mapped to the grid, since an event's own
  // coordinates would belong to whichever widget received it.
  bool eventFilter(QObject* Watched, QEvent* Event) override
  {
    QWidget* grid = FInspector->PB->Widget();
    const QPoint at = grid->mapFromGlobal(QCursor::pos());
    // The hint window may come up under the pointer: the pointer has left
    // only when it is off the grid.
    if (Event->type() == QEvent::Leave && !grid->rect().contains(at)) FInspector->HideHint();
    // Moves over the hint window are passed on as grid positions, so the hint follows or
    // disappears as if the window were not in the way.
    if (Event->type() == QEvent::MouseMove && Watched == FInspector->HintWindow())
      FInspector->ShowHint(at.x(), at.y());
    if (Event->type() != QEvent::Wheel) return false;
    const int delta = static_cast<QWheelEvent*>(Event)->angleDelta().y();
    // Turns the wheel angle into whole notches, with at least one for a small movement: 120 gives
    // 1, 30 also gives 1 and -240 gives -2. A zero vertical delta, as from a purely horizontal
    // wheel, stays 0 and only hides the hint.
    FInspector->WheelScroll(delta == 0 ? 0 : std::max(std::abs(delta) / 120, 1) * (delta > 0 ? 1 : -1));
    // The wheel event ends here, so the scroll box does not also scroll by itself.
    return true;
  }

 private:
  // Not owned: the inspector holds this filter in FGridEvents and so outlives it.
  TvlxObjectInspector* FInspector;
};

// Builds the controls in code. The model comes first because Layout and PlaceEditor read it, and
// the measurements come last because they need the fonts and the finished controls.
TvlxObjectInspector::TvlxObjectInspector(TComponent* AOwner)
    : TForm(AOwner), FDesigner(dynamic_cast<TvlxCustomDesigner*>(AOwner))
{
  // The model is built on the designer, so an owner of another class, or none, is refused before
  // any control exists.
  if (!FDesigner)
    throw Exception(QStringLiteral("The Owner of the object inspector should be TvlxCustomDesigner"));
  FModel = std::make_unique<TvlxInspectorModel>(FDesigner);
  SetName(QStringLiteral("vlxObjectInspector"));
  SetBorderStyle(bsSizeToolWin);
  SetFormStyle(fsStayOnTop);
  // With key preview on, the form's KeyDown also sees the keys typed into its controls and can
  // hand them to the designer.
  SetKeyPreview(true);
  Font()->SetName(QStringLiteral("Tahoma"));
  Font()->SetSize(8);
  SetBounds(Left(), Top(), 198, 474);

  ObjectsCB = new TComboBox(this);
  ObjectsCB->SetParent(this);
  ObjectsCB->SetStyle(csDropDownList);
  ObjectsCB->SetSorted(true);
  ObjectsCB->SetOnChange(TNotifyEvent(this, &TvlxObjectInspector::ObjectsCBChange));

  Tabs = new TPageControl(this);
  Tabs->SetParent(this);
  // The sheets stay empty and serve only as tabs. Both share the one grid in BackPanel, which is a
  // child of the form and not of a sheet.
  for (const char* key : {"oiProp", "oiEvent"}) {
    auto* sheet = new TTabSheet(Tabs);
    sheet->SetPageControl(Tabs);
    sheet->SetCaption(vlxGlobalResources().Get(QString::fromLatin1(key)));
  }
  Tabs->SetOnChange(TNotifyEvent(this, &TvlxObjectInspector::TabsChange));

  BackPanel = new TPanel(this);
  BackPanel->SetParent(this);
  BackPanel->SetBevelOuter(bvNone);

  HintPanel = new TPanel(this);
  HintPanel->SetParent(BackPanel);
  HintPanel->SetAlign(alBottom);
  HintPanel->SetHeight(65);
  HintPanel->SetBevelOuter(bvNone);
  PropL = new TLabel(this);
  PropL->SetParent(HintPanel);
  PropL->SetAlign(alTop);
  PropL->Font()->SetStyle({fsBold});
  PropL->SetColor(clInfoBk);
  DescrL = new TLabel(this);
  DescrL->SetParent(HintPanel);
  DescrL->SetAlign(alClient);
  DescrL->SetWordWrap(true);
  DescrL->SetColor(clWhite);
  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(BackPanel);
  Splitter1->SetAlign(alBottom);

  // The box scrolls FPanel as a whole, with the grid and the editor controls inside it, so their
  // coordinates count from the first row and not from the visible top. Automatic scrolling is off
  // because Layout sets the range itself.
  Box = new TvlxScrollBox(this);
  Box->SetParent(BackPanel);
  Box->SetAlign(alClient);
  Box->SetColor(clWindow);
  Box->HorzScrollBar()->SetVisible(false);
  Box->SetAutoScroll(false);

  FPanel = new TInspPanel(this);
  FPanel->SetParent(Box);
  FPanel->SetBevelOuter(bvNone);
  PB = new TPaintBox(this);
  PB->SetParent(FPanel);
  PB->SetAlign(alClient);
  PB->SetOnPaint(TNotifyEvent(this, &TvlxObjectInspector::PBPaint));
  PB->SetOnMouseDown(TMouseEvent(this, &TvlxObjectInspector::PBMouseDown));
  PB->SetOnMouseMove(TMouseMoveEvent(this, &TvlxObjectInspector::PBMouseMove));
  PB->SetOnMouseUp(TMouseEvent(this, &TvlxObjectInspector::PBMouseUp));
  PB->SetOnDblClick(TNotifyEvent(this, &TvlxObjectInspector::PBDblClick));
  // Moves without a button: the boundary's cursor and the hints follow the pointer.
  PB->Widget()->setMouseTracking(true);

  Edit1 = new TEdit(this);
  Edit1->SetParent(FPanel);
  Edit1->SetOnKeyDown(TKeyEvent(this, &TvlxObjectInspector::Edit1KeyDown));
  Edit1->SetOnMouseDown(TMouseEvent(this, &TvlxObjectInspector::Edit1MouseDown));
  Edit1->SetOnDblClick(TNotifyEvent(this, &TvlxObjectInspector::Edit1DblClick));
  Edit1->SetOnExit(TNotifyEvent(this, &TvlxObjectInspector::Edit1Exit));
  Edit1->SetVisible(false);
  if (auto* line = qobject_cast<QLineEdit*>(Edit1->Widget())) {
    line->setFrame(false);
    // Its own context menu would open by itself; the window's never does.
    line->setContextMenuPolicy(Qt::NoContextMenu);
  }
  CreatePopupMenu();

  EditPanel = new TPanel(this);
  EditPanel->SetParent(FPanel);
  EditPanel->SetBevelOuter(bvNone);
  EditPanel->SetVisible(false);
  EditBtn = new TSpeedButton(this);
  EditBtn->SetParent(EditPanel);
  EditBtn->SetAlign(alClient);
  EditBtn->SetCaption(QStringLiteral("..."));
  EditBtn->SetOnClick(TNotifyEvent(this, &TvlxObjectInspector::EditBtnClick));

  ComboPanel = new TPanel(this);
  ComboPanel->SetParent(FPanel);
  ComboPanel->SetBevelOuter(bvNone);
  ComboPanel->SetVisible(false);
  ComboBtn = new TSpeedButton(this);
  ComboBtn->SetParent(ComboPanel);
  ComboBtn->SetAlign(alClient);
  ComboBtn->SetCaption(QStringLiteral("v"));
  ComboBtn->SetOnClick(TNotifyEvent(this, &TvlxObjectInspector::ComboBtnClick));

  FHintWindow = std::make_unique<QLabel>(
      nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
  // The hint lies over the text under the pointer: the pointer's moves still
  // reach the grid, which hides the hint when the pointer leaves the text.
  FHintWindow->setAutoFillBackground(true);
  FHintWindow->setMouseTracking(true);
  QPalette palette = FHintWindow->palette();
  palette.setColor(QPalette::Window, ColorToQColor(clInfoBk));
  palette.setColor(QPalette::WindowText, ColorToQColor(clInfoText));
  FHintWindow->setPalette(palette);
  FGridEvents = std::make_unique<TInspectorGridEvents>(this);
  for (QWidget* w :
       {PB->Widget(), Box->Widget(), Box->ClientWidget(), static_cast<QWidget*>(FHintWindow.get())})
    if (w) w->installEventFilter(FGridEvents.get());

  // A row is the height of the text plus 3 pixels. The paint code, the editor, the scroll step and
  // the drop-down list all work from this one value.
  FModel->SetRowHeight(Canvas()->TextHeight(QStringLiteral("Wg")) + 3);
  FModel->SetHighDpi(Screen()->PixelsPerInch() > 96);
  Box->VertScrollBar()->SetIncrement(FModel->RowHeight());
  Layout();
  // Has to follow Layout, which gives the grid its width. The boundary starts in the middle.
  FModel->SetSplitterPos(PB->Width() / 2, PB->Width());
  SetCaption(vlxTextById(2000));
}

// Takes the filter off while the controls still exist. It reads PB and the hint window through the
// inspector, so no event of the teardown may reach it.
TvlxObjectInspector::~TvlxObjectInspector()
{
  for (QWidget* w :
       {PB->Widget(), Box->Widget(), Box->ClientWidget(), static_cast<QWidget*>(FHintWindow.get())})
    if (w) w->removeEventFilter(FGridEvents.get());
}

// The menu serves as a table of shortcuts: Edit1KeyDown compares each item's Tag with the pressed
// combination and clicks the match. An action with two shortcuts therefore has two items.
void TvlxObjectInspector::CreatePopupMenu()
{
  PopupMenu1 = new TPopupMenu(this);
  struct TItem {
    const char* Caption;
    TShortCut ShortCut;
  };
  for (const TItem& item : {TItem{"Cut", scCtrl + 'X'}, TItem{"Cut", scShift + VK_DELETE},
                            TItem{"Paste", scCtrl + 'V'}, TItem{"Paste", scShift + VK_INSERT},
                            TItem{"Copy", scCtrl + 'C'}, TItem{"Copy", scCtrl + VK_INSERT}}) {
    auto* mi = new TMenuItem(this);
    // EditShortCut tells the actions apart by this caption, so the text has to match there if it
    // is changed or translated.
    mi->SetCaption(QString::fromLatin1(item.Caption));
    mi->SetTag(item.ShortCut);
    mi->SetOnClick(TNotifyEvent(this, &TvlxObjectInspector::EditShortCut));
    PopupMenu1->Items()->Add(mi);
  }
}

// Runs the clipboard action of a menu item on the edit box. Copy is handled before the read-only
// test, so a value that cannot be edited can still be copied.
void TvlxObjectInspector::EditShortCut(TObject* Sender)
{
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  auto* line = qobject_cast<QLineEdit*>(Edit1->Widget());
  if (!item || !line || !Edit1->Visible()) return;
  const QString what = item->Caption();
  if (what == QLatin1String("Copy")) {
    line->copy();
    return;
  }
  if (Edit1->ReadOnly()) return;
  what == QLatin1String("Cut") ? line->cut() : line->paste();
  // Cutting and pasting go straight to the line edit, so the change is flagged here; CommitPending
  // ignores text that is not marked as modified.
  Edit1->SetModified(true);
}

void TvlxObjectInspector::WheelScroll(int Notches)
{
  HideHint();
  TControlScrollBar* bar = Box->VertScrollBar();
  // A positive notch count moves towards the first row, one row for each notch. With 16-pixel
  // rows, position 48 and one notch give 32, while position 10 would give -6 and stops at 0.
  bar->SetPosition(std::max(bar->Position() - Notches * FModel->RowHeight(), 0));
}

void TvlxObjectInspector::ShowHint(int X, int Y)
{
  // The paint buffer's canvas is borrowed to measure text. It gets the form's font first, so the
  // widths match those that PBPaint draws.
  TCanvas* canvas = FTempBMP.Canvas();
  canvas->Font()->Assign(Font());
  const TvlxInspectorModel::THint hint = FModel->HintAt(canvas, X, Y, PB->Width());
  if (hint.Text.isEmpty()) {
    HideHint();
    return;
  }
  FHintWindow->setFont(PB->Widget()->font());
  FHintWindow->setText(hint.Text);
  FHintWindow->adjustSize();
  const TPoint at = PB->ClientToScreen(TPoint{hint.At.X - 2, hint.At.Y - 2});
  FHintWindow->move(at.X, at.Y);
  FHintWindow->show();
}

void TvlxObjectInspector::HideHint()
{
  if (FHintWindow) FHintWindow->hide();
}

// Writes the keys that RestoreLayout reads back, in the same section as the form's own layout.
void TvlxObjectInspector::SaveLayout(TCustomIniFile* Ini)
{
  const QString s = LayoutSection();
  vlxSaveFormLayout(Ini, this);
  Ini->WriteInteger(s, QStringLiteral("SplitPos"), FModel->SplitterPos());
  Ini->WriteInteger(s, QStringLiteral("Split1Pos"), Splitter1Pos());
  Ini->WriteInteger(s, QStringLiteral("TabIndex"), FModel->Tab());
}

void TvlxObjectInspector::RestoreLayout(TCustomIniFile* Ini)
{
  const QString s = LayoutSection();
  // Where it docks, its size and whether it shows; docked, it lies above
  // what else the site holds.
  vlxRestoreFormLayout(Ini, this);
  if (dynamic_cast<TvlxDockSite*>(Parent())) SetAlign(alTop);
  // Docked, the window may not have its width yet: the stored one counts.
  const int width = std::max(Width(), Ini->ReadInteger(s, QStringLiteral("Width"), 0));
  int split = Ini->ReadInteger(s, QStringLiteral("SplitPos"), width / 2);
  // A boundary stored for a wider window could leave no room for values. At a width of 198, a
  // stored 195 exceeds 188 and falls back to 99.
  if (split > width - 10) split = width / 2;
  SetSplitterPos(split);
  int split1 = Ini->ReadInteger(s, QStringLiteral("Split1Pos"), 65);
  if (split1 < 10) split1 = 65;
  SetSplitter1Pos(split1);
  const int tab = Ini->ReadInteger(s, QStringLiteral("TabIndex"), 0);
  // Any stored value other than 1 selects the first tab.
  SetTab(tab == 1 ? 1 : 0);
}

// Works out a width at which the longest property name of the two classes and the text for an
// unassigned value both fit. The values already in the fit act as lower limits.
TvlxInspectorFit TvlxObjectInspector::DefaultFit() const
{
  // The rows shown first are a report page's and a text object's
  // properties and events; a top-level name starts NameX pixels in, a
  // value has the drop-down button beside it.
  TBitmap measure;
  TCanvas* canvas = measure.Canvas();
  canvas->Font()->Assign(Font());
  int names = 0;
  for (TClass cls : {TvlxReportPage::StaticClass(), TvlxMemoView::StaticClass()})
    for (const auto& prop : GetPropList(cls))
      names = std::max(names, canvas->TextWidth(prop->Name()));
  TvlxInspectorFit fit;
  const int indent = Screen()->PixelsPerInch() > 96 ? 15 : 13;
  // With names up to 100 pixels wide on a normal-density screen this gives 13 + 100 + 4 = 117.
  fit.SplitPos = std::max(fit.SplitPos, indent + names + 4);
  const int values = canvas->TextWidth(vlxGlobalResources().Get(QStringLiteral("prNotAssigned"))) + 15 + 8;
  // What the window needs beside the grid, taken from the present sizes but never less than 20
  // pixels.
  const int frame = std::max(Width() - PB->Width(), 20);
  fit.Width = std::max(fit.Width, fit.SplitPos + values + frame);
  return fit;
}

// Lists the given objects and selects them all. With more than one object the combo box shows no
// current entry, because SetSelectedObjects picks one only for a single object.
void TvlxObjectInspector::Inspect(std::initializer_list<TObject*> AObjects)
{
  FTempList.Clear();
  for (TObject* o : AObjects)
    FTempList.Add(o);
  SetObjects(&FTempList);
  SetSelectedObjects(&FTempList);
}

// Fills the object list only; the rows stay as they are until SetSelectedObjects. Value must not
// be null, and its entries must be TObject pointers because they are cast without a check.
void TvlxObjectInspector::SetObjects(TList* Value)
{
  FUpdatingObjectsCB = true;
  ObjectsCB->Items()->Clear();
  for (int i = 0; i < Value->Count(); ++i) {
    auto* o = static_cast<TObject*>(Value->Items(i));
    ObjectsCB->Items()->AddObject(ObjectEntry(o), o);
  }
  FUpdatingObjectsCB = false;
}

// Gives the model a new selection and rebuilds everything that depends on it. Value may be null,
// which leaves the combo box without a current entry.
void TvlxObjectInspector::SetSelectedObjects(TList* Value)
{
  // Typing left in the box belongs to the rows that go; leaving the box
  // commits it before a selection changes.
  Edit1->SetModified(false);
  FModel->SetSelectedObjects(Value);
  FUpdatingObjectsCB = true;
  int entry = -1;
  if (Value && Value->Count() == 1) {
    auto* o = static_cast<TObject*>(Value->Items(0));
    entry = ObjectsCB->Items()->IndexOfObject(o);
    // A selected object missing from the list is added to it. The index is looked up again
    // afterwards because the list is sorted.
    if (entry < 0) entry = ObjectsCB->Items()->AddObject(ObjectEntry(o), o);
    entry = ObjectsCB->Items()->IndexOfObject(o);
  }
  ObjectsCB->SetItemIndex(entry);
  FUpdatingObjectsCB = false;
  Layout();
  // Layout has already placed the editor; this call also fills in the name and description of the
  // model's current row.
  SetItemIndex(FModel->ItemIndex());
}

// Empties the inspector and lets go of its objects. The flag is set first, so that hiding the edit
// box, which may take its focus away, commits nothing to rows about to go.
void TvlxObjectInspector::DisableUpdate()
{
  FDisableUpdate = true;
  Edit1->SetModified(false);
  Edit1->SetVisible(false);
  EditPanel->SetVisible(false);
  ComboPanel->SetVisible(false);
  FModel->SetSelectedObjects(nullptr);
  FUpdatingObjectsCB = true;
  ObjectsCB->Items()->Clear();
  ObjectsCB->SetItemIndex(-1);
  FUpdatingObjectsCB = false;
  PropL->SetCaption(QString());
  DescrL->SetCaption(QString());
  Repaint();
}

// Selects the same objects again to reread their rows and values. Text typed but not yet committed
// is dropped on the way.
void TvlxObjectInspector::UpdateProperties()
{
  SetSelectedObjects(FModel->SelectedObjects());
}

void TvlxObjectInspector::SetObjects(TList* Objects, TList* Selected)
{
  SetObjects(Objects);
  SetSelectedObjects(Selected);
}

void TvlxObjectInspector::SetEvents(const TNotifyEvent& Modify, const TNotifyEvent& SelectionChanged)
{
  OnModify = Modify;
  OnSelectionChanged = SelectionChanged;
}

// A null Site takes the window out of its dock, with no alignment left.
void TvlxObjectInspector::DockTo(TWinControl* Site)
{
  SetParent(Site);
  SetAlign(Site ? alClient : alNone);
  Layout();
}

void TvlxObjectInspector::SetTab(int Value)
{
  Tabs->SetActivePageIndex(Value);
  // Called directly so that the model follows the page even if setting it in code raises no change
  // event.
  TabsChange(Tabs);
}

void TvlxObjectInspector::SetColor(TColor Value)
{
  ObjectsCB->SetColor(Value);
  Box->SetColor(Value);
  Repaint();
}

void TvlxObjectInspector::ShowDescription()
{
  PropL->SetCaption(FModel->PropertyCaption());
  DescrL->SetCaption(FModel->Description());
}

// Makes a row current: commits what was typed for the old row, moves the model, then loads the new
// row's value into the editor. With no rows the index becomes -1 and the editor is put away.
void TvlxObjectInspector::SetItemIndex(int Value)
{
  PropL->SetCaption(QString());
  DescrL->SetCaption(QString());
  Edit1->SetVisible(FModel->RowCount() > 0);
  if (FModel->RowCount() == 0) {
    FModel->SetItemIndex(-1);
    PlaceEditor();
    return;
  }
  // Has to come before the model moves, since Commit writes to the model's current row and the
  // text would otherwise land in the new one.
  CommitPending();
  FModel->SetItemIndex(Value);
  ShowDescription();
  PlaceEditor();
}

void TvlxObjectInspector::CommitPending()
{
  if (FModel->ItemIndex() >= 0 && Edit1->Modified()) {
    // Cleared before the commit, so that an Edit1Exit arriving meanwhile, for instance when an
    // error box takes the focus, does not commit the same text again.
    Edit1->SetModified(false);
    Commit(Edit1->Text());
  }
}

// Writes Text to the current row. If the model refuses it, the user sees the reason and the box
// goes back to the value the property still has.
void TvlxObjectInspector::Commit(const QString& Text)
{
  QString error;
  if (FModel->Commit(FModel->ItemIndex(), Text, error)) {
    AfterChange();
  } else {
    vlxShowErrorBox(error);
    if (TvlxPropertyEditor* editor = FModel->Editor()) Edit1->SetText(editor->GetValue());
    Edit1->SetModified(false);
  }
  Repaint();
}

// Follows a successful edit. The edit may have changed the object's name, so its list entry is
// replaced and found again at its sorted place before OnModify is raised.
void TvlxObjectInspector::AfterChange()
{
  TList* selection = FModel->SelectedObjects();
  if (selection && selection->Count() == 1) {
    auto* c = dynamic_cast<TComponent*>(static_cast<TObject*>(selection->Items(0)));
    const int entry = c ? ObjectsCB->Items()->IndexOfObject(c) : -1;
    if (entry >= 0) {
      FUpdatingObjectsCB = true;
      ObjectsCB->Items()->Delete(entry);
      ObjectsCB->Items()->AddObject(ObjectEntry(c), c);
      ObjectsCB->SetItemIndex(ObjectsCB->Items()->IndexOfObject(c));
      FUpdatingObjectsCB = false;
    }
  }
  if (OnModify) OnModify(this);
}

void TvlxObjectInspector::Repaint()
{
  PB->Invalidate();
}

// Sets the outer controls by hand from the client size and the inner ones from the row count. It
// has to run again whenever the number of rows changes.
void TvlxObjectInspector::Layout()
{
  const int tabHeight = Screen()->PixelsPerInch() > 96 ? 26 : 22;
  ObjectsCB->SetBounds(0, 0, ClientWidth(), ObjectsCB->Height());
  const int tabTop = ObjectsCB->Height() + 4;
  Tabs->SetBounds(0, tabTop, ClientWidth(), tabHeight);
  // The panel overlaps the tabs by one pixel. With a combo box 24 high and tabs of 22, the tabs
  // start at 28 and the panel at 49.
  const int backTop = tabTop + tabHeight - 1;
  BackPanel->SetBounds(0, backTop, ClientWidth(), std::max(ClientHeight() - backTop, 0));
  // The box scrolls over the rows (it does not size itself to its panel).
  const int rowsHeight = FModel->RowCount() * FModel->RowHeight();
  Box->VertScrollBar()->SetRange(rowsHeight);
  FPanel->SetBounds(0, 0, Box->ClientWidth(), std::max(rowsHeight, 1));
  PlaceEditor();
}

void TvlxObjectInspector::Resize()
{
  // SetBounds in the constructor can already lead here, and ComboBtn is the last control created
  // that Layout depends on.
  TForm::Resize();
  // The constructor lays out once its controls exist.
  if (ComboBtn) Layout();
}

// Lays the edit box and the buttons the property calls for over the current row, loads its value
// and scrolls the row into view. Loading clears the modified mark, so typing worth keeping must be
// committed before.
void TvlxObjectInspector::PlaceEditor()
{
  if (FDisableUpdate) return;
  TvlxPropertyEditor* editor = FModel->Editor();
  if (!editor) {
    EditPanel->SetVisible(false);
    ComboPanel->SetVisible(false);
    Edit1->SetVisible(false);
    if (auto* line = qobject_cast<QLineEdit*>(Edit1->Widget())) {
      line->setFrame(false);
      // Its own context menu would open by itself; the window's never does.
      line->setContextMenuPolicy(Qt::NoContextMenu);
    }
    CreatePopupMenu();
    return;
  }
  const TvlxPropertyAttributes attributes = editor->GetAttributes();
  const int h = FModel->RowHeight();
  const int row = FModel->ItemIndex();
  const int width = PB->Width();
  int buttons = 0;
  for (auto [panel, visible] : {std::pair{EditPanel, attributes.Contains(paDialog)},
                                std::pair{ComboPanel, attributes.Contains(paValueList)}}) {
    panel->SetVisible(visible);
    if (!visible) continue;
    // Buttons are 15 pixels wide and fill up from the right edge. In a grid of 180 with both
    // shown, the dialog button is at 165 and the list button at 150; with the boundary at 90, the
    // edit box starts at 92 and is 58 wide.
    panel->SetBounds(width - 15 * (buttons + 1), row * h, 15, h - 1);
    panel->BringToFront();
    ++buttons;
  }
  Edit1->SetReadOnly(attributes.Contains(paReadOnly));
  QString value;
  try {
    value = editor->GetValue();
  } catch (const Exception&) {
    // A value the editor cannot read shows empty.
  }
  Edit1->SetText(value);
  Edit1->SetModified(false);
  const int split = FModel->SplitterPos();
  Edit1->SetBounds(split + 2, row * h + 1, std::max(width - split - 2 - 15 * buttons, 0), h - 2);
  Edit1->SetVisible(true);
  Edit1->BringToFront();
  Edit1->SelectAll();
  const int top = row * h;
  const int scroll = Box->VertScrollBar()->Position();
  // Scrolls just far enough to show the whole row. With 16-pixel rows and 100 pixels visible, row
  // 10 ends at 176, so the position becomes 76.
  if (top + h > scroll + Box->ClientHeight())
    Box->VertScrollBar()->SetPosition(top + h - Box->ClientHeight());
  else if (top < scroll)
    Box->VertScrollBar()->SetPosition(top);
  Repaint();
}

// Draws the grid into a bitmap and copies it over in one go, which avoids flicker. The flag turns
// away a nested paint that would reuse the bitmap, and while updates are disabled only the
// background is drawn.
void TvlxObjectInspector::PBPaint(TObject*)
{
  if (FUpdatingPB) return;
  FUpdatingPB = true;
  FTempBMP.SetSize(PB->Width(), PB->Height());
  TCanvas* canvas = FTempBMP.Canvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(Box->Color());
  canvas->FillRect(TRect{0, 0, PB->Width(), PB->Height()});
  canvas->Font()->Assign(Font());
  if (!FDisableUpdate) FModel->DrawGrid(canvas, PB->Width());
  PB->Canvas()->Draw(0, 0, &FTempBMP);
  FUpdatingPB = false;
}

// A press on the boundary starts a drag, one on a check box edits that row without making it
// current, and one on any other part of a row selects it and moves the focus to the edit box.
void TvlxObjectInspector::PBMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
  if (Button != mbLeft) return;
  const TvlxInspectorModel::THit hit = FModel->HitTest(X, Y);
  switch (hit.Kind) {
    case TvlxInspectorModel::hkSplitter:
      FDown = true;
      return;
    case TvlxInspectorModel::hkNone:
      return;
    case TvlxInspectorModel::hkCheckBox:
      if (FModel->EditRow(hit.Row)) AfterChange();
      if (hit.Row == FModel->ItemIndex()) PlaceEditor();
      Repaint();
      return;
    default:
      break;
  }
  // Comes before the toggle, so that pending text is committed while the row indexes still mean
  // the same rows.
  SetItemIndex(hit.Row);
  Edit1->SetFocus();
  // The edit box now lies over the value, so the second press of a double-click lands there.
  // Edit1MouseDown measures the time from this moment.
  FTickCount = vlxTickCount();
  FDisableDblClick = false;
  if (hit.Kind == TvlxInspectorModel::hkExpander) {
    FModel->Toggle(hit.Row);
    // The press has already toggled the row; without this mark the double-click that may follow
    // would toggle it back.
    FDisableDblClick = true;
    Layout();
  }
}

void TvlxObjectInspector::PBMouseMove(TObject*, TShiftState, int X, int Y)
{
  if (FDown) {
    FModel->SetSplitterPos(X, PB->Width());
    // The edit box moves along with the boundary. Reloading it here also drops text that was not
    // committed.
    PlaceEditor();
    return;
  }
  PB->SetCursor(FModel->HitTest(X, Y).Kind == TvlxInspectorModel::hkSplitter ? crHSplit : crDefault);
  ShowHint(X, Y);
}

void TvlxObjectInspector::PBMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
  FDown = false;
}

void TvlxObjectInspector::PBDblClick(TObject*)
{
  if (FDisableDblClick) {
    FDisableDblClick = false;
    return;
  }
  TvlxPropertyItem* item = FModel->Row(FModel->ItemIndex());
  if (item && item->SubProperty()) {
    FModel->Toggle(FModel->ItemIndex());
    Layout();
  }
}

// Tries the clipboard shortcuts first, then Escape and Enter, and last the keys that move between
// rows. Setting Key to 0 marks a key as used up, so neither the edit box nor the designer acts on
// it later.
void TvlxObjectInspector::Edit1KeyDown(TObject*, quint16& Key, TShiftState Shift)
{
  if (FModel->RowCount() == 0) return;
  // Builds the same sum of key code and modifier flags that the menu items keep in Tag, so Ctrl+C
  // becomes scCtrl + 'C'.
  TShortCut shortCut = Key;
  if (Shift.Contains(ssShift)) shortCut += scShift;
  if (Shift.Contains(ssCtrl)) shortCut += scCtrl;
  if (Shift.Contains(ssAlt)) shortCut += scAlt;
  for (int i = 0; i < PopupMenu1->Items()->Count(); ++i) {
    TMenuItem* item = PopupMenu1->Items()->Items(i);
    if (item->Tag() != shortCut || !Edit1->Visible()) continue;
    item->Click();
    Key = 0;
    return;
  }
  if (Key == VK_ESCAPE) {
    if (TvlxPropertyEditor* editor = FModel->Editor()) Edit1->SetText(editor->GetValue());
    Edit1->SetModified(false);
    Edit1->SelectAll();
    Key = 0;
    return;
  }
  if (Key == VK_RETURN) {
    TvlxPropertyEditor* editor = FModel->Editor();
    // For a property with a dialog, Enter opens the dialog; for others it commits the typed text.
    if (editor && editor->GetAttributes().Contains(paDialog))
      EditBtnClick(EditBtn);
    else
      CommitPending();
    Edit1->SelectAll();
    Key = 0;
    return;
  }
  const int pageRows = std::max(Box->ClientHeight() / std::max(FModel->RowHeight(), 1), 1);
  const int row = FModel->RowForKey(Key, pageRows);
  // The value -2 means that the key does not move between rows, so it is left to the edit box.
  if (row == -2) return;
  SetItemIndex(row);
  Key = 0;
}

void TvlxObjectInspector::Edit1MouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
  FEditedOnPress = false;
  // A press at tick 1400 after a row press at 1000 counts as a double-click, as 400 is below 500.
  // The time is then cleared, so a third press does not run the editor again.
  if (FTickCount != 0 && vlxTickCount() - FTickCount < DoubleClickTime) {
    FTickCount = 0;
    FEditedOnPress = true;
    EditBtnClick(EditBtn);
    FFocusAfterEdit = QApplication::focusWidget();
  }
}

void TvlxObjectInspector::Edit1DblClick(TObject*)
{
  // The press that began this double-click already ran the editor: a
  // second run would undo what the first did (an event's new handler
  // would be left for a jump to its first line).
  // Where that run put the focus (the code page for a handler), the
  // second press took it back to the box: it goes there again.
  if (std::exchange(FEditedOnPress, false)) {
    if (FFocusAfterEdit && FFocusAfterEdit != Edit1->Widget()) FFocusAfterEdit->setFocus();
    return;
  }
  EditBtnClick(EditBtn);
}

void TvlxObjectInspector::Edit1Exit(TObject*)
{
  if (!FDisableUpdate) CommitPending();
}

// Runs the property's own editor for the current row. If it reports a change, the row is selected
// again to load the new value, and only then are listeners told; an exception is shown and the old
// value reloaded.
void TvlxObjectInspector::EditBtnClick(TObject*)
{
  const int row = FModel->ItemIndex();
  if (row < 0) return;
  try {
    if (!FModel->EditRow(row)) return;
  } catch (const Exception& e) {
    vlxShowErrorBox(e.Message());
    PlaceEditor();
    return;
  }
  SetItemIndex(row);
  AfterChange();
}

// Opens the list of possible values under the edit box, sized to its content and kept on the
// screen. Nothing opens if the editor offers no values.
void TvlxObjectInspector::ComboBtnClick(TObject*)
{
  TvlxPropertyEditor* editor = FModel->Editor();
  if (!editor) return;
  // A list closed just now by this press is not opened again (a list that
  // never closed counts as long closed).
  const qint64 closedAt = vlxPopupFormClosedAt();
  // The press on the button may itself have closed the open list. Within 100 ms it is taken as
  // that same press, and the focus just returns to the box.
  if (closedAt != 0 && vlxTickCount() - closedAt < 100) {
    Edit1->SetFocus();
    return;
  }
  editor->GetValues();
  if (editor->Values()->Count() == 0) return;
  FPopupForm = new TvlxPopupForm(this);
  FPopupLB = new TListBox(FPopupForm);
  FPopupLB->SetParent(FPopupForm);
  FPopupLB->SetAlign(alClient);
  FPopupLB->SetItemHeight(FModel->RowHeight());
  if (editor->GetAttributes().Contains(paOwnerDraw)) {
    editor->SetItemHeight(FModel->RowHeight());
    SetListBoxDrawItem(FPopupLB, [this](TCanvas* Canvas, int Index, const TRect& Rect, bool Selected) {
      PopupDrawItem(Canvas, Index, Rect, Selected);
    });
  }
  FPopupLB->Items()->Assign(editor->Values());
  FPopupLB->SetItemIndex(FPopupLB->Items()->IndexOf(editor->GetValue()));
  FPopupLB->SetOnClick(TNotifyEvent(this, &TvlxObjectInspector::PopupChosen));
  int width = 0;
  for (int i = 0; i < FPopupLB->Items()->Count(); ++i)
    width = std::max(width, Canvas()->TextWidth(FPopupLB->Items()->Strings(i)) + 8);
  if (editor->GetAttributes().Contains(paOwnerDraw)) width += editor->GetExtraLBSize();
  const int count = FPopupLB->Items()->Count();
  const int visible = std::min(count, 8);
  // At most 8 entries show at once; a longer list gets 16 more pixels for its scroll bar.
  if (count > 8) width += 16;
  const int column = PB->Width() - FModel->SplitterPos();
  TPoint p = Edit1->ClientToScreen(TPoint{0, Edit1->Height()});
  // A narrow list is widened to the value column, and a wide one ends at the grid's right edge and
  // grows to the left. In a grid of 180 with the boundary at 90, entries needing 60 give a list 91
  // wide, while 120 stays 120.
  if (width < column) {
    p.X -= 3;
    width = column + 1;
  } else {
    p.X = PB->ClientToScreen(TPoint{PB->Width(), 0}).X - width;
  }
  const int height = visible * FModel->RowHeight() + 2;
  p.X = std::max(p.X, 0);
  if (p.Y + height > Screen()->Height()) p.Y = Screen()->Height() - height;
  FPopupForm->SetBounds(p.X, p.Y, width, height);
  // Showing the list may take the focus from the edit box. While the flag is set, Edit1Exit
  // commits nothing and PlaceEditor leaves the box as it is.
  FDisableUpdate = true;
  FPopupForm->Show();
  FDisableUpdate = false;
}

// Lets the property editor draw an entry. If the editor is gone, has fewer values or throws, the
// plain text from the list box is drawn instead.
void TvlxObjectInspector::PopupDrawItem(TCanvas* Canvas, int Index, const TRect& Rect, bool Selected)
{
  // The rows may have gone with a new selection while the list shows.
  TvlxPropertyEditor* editor = FModel->Editor();
  try {
    if (editor && Index < editor->Values()->Count()) {
      editor->OnDrawLBItem(Canvas, Index, Rect, Selected);
      return;
    }
  } catch (const Exception&) {
    // An entry the editor cannot draw shows its text.
  }
  Canvas->FillRect(Rect);
  if (FPopupLB && Index < FPopupLB->Items()->Count())
    Canvas->TextOut(Rect.Left + 2, Rect.Top + 1, FPopupLB->Items()->Strings(Index));
}

void TvlxObjectInspector::PopupChosen(TObject*)
{
  if (!FPopupLB || FPopupLB->ItemIndex() < 0) return;
  const QString text = FPopupLB->Items()->Strings(FPopupLB->ItemIndex());
  Edit1->SetText(text);
  TvlxPopupForm* popup = FPopupForm;
  // The members are cleared before the window closes, so a draw or click arriving during the close
  // no longer uses the list.
  FPopupForm = nullptr;
  FPopupLB = nullptr;
  popup->Close();
  Edit1->SetFocus();
  Edit1->SelectAll();
  Edit1->SetModified(false);
  // Committed directly with the copied text, whose list is already closed. PlaceEditor afterwards
  // shows the value as the property reports it, which may differ from the chosen text.
  Commit(text);
  PlaceEditor();
}

// Handles the user's choice of another object. The designer's selection list is changed in place,
// the rows are rebuilt from it, and only then is OnSelectionChanged raised, so its handler finds
// the inspector up to date.
void TvlxObjectInspector::ObjectsCBChange(TObject*)
{
  if (FUpdatingObjectsCB) return;
  const int entry = ObjectsCB->ItemIndex();
  if (entry < 0) return;
  TObject* o = ObjectsCB->Items()->Objects(entry);
  FTempList.Clear();
  FTempList.Add(o);
  if (FDesigner) {
    FDesigner->SelectedObjects()->Clear();
    FDesigner->SelectedObjects()->Add(o);
  }
  SetSelectedObjects(FDesigner ? FDesigner->SelectedObjects() : &FTempList);
  Edit1->SetFocus();
  if (OnSelectionChanged) OnSelectionChanged(this);
}

void TvlxObjectInspector::TabsChange(TObject*)
{
  // The model can refuse the tab; the control then goes back to the first page and the rows stay
  // as they were.
  if (!FModel->SetTab(Tabs->ActivePageIndex())) {
    Tabs->SetActivePageIndex(0);
    return;
  }
  Layout();
  SetItemIndex(0);
}

// The base class goes first, and a key it has set to 0 counts as handled. Others go on to the
// designer's own handler, which may change Key as well.
void TvlxObjectInspector::KeyDown(quint16& Key, TShiftState Shift)
{
  TForm::KeyDown(Key, Shift);
  if (Key != 0 && FDesigner && FDesigner->OnKeyDown()) FDesigner->OnKeyDown()(FDesigner, Key, Shift);
}

}  // namespace velmora
